// Cone simplification pass. First pass: a work list of the cones with at most
// two non-constant members and of the one-member bound cones; a bound cone
// on one variable becomes a bound or a fixing of that variable (or a
// certificate when it contradicts the bounds), other cones go to the
// handlers for few non-constant members. A fixing makes F rows constant, and
// the cones that are thereby left with one non-constant member join the
// list. Second pass, by type: quadratic cones are normalised, the bounds of
// exponential-cone member variables move into linear constraints, power
// cones with one left member or half weights become quadratic cones, and
// two-member infinity-norm cones become two-member quadratic cones.
// 0 when the pass completed (also with a status), 1 when memory or the
// change stack ran out.
#include <cmath>
#include <vector>

#include "math/mathext.h"
#include "optimize/conic/conic_internal.h"
#include "zolma.h"

namespace {

// Work structures of the first pass.
struct firstpass {
  conict *rec;
  std::vector<int32_t> constcount, worklist;
  std::vector<char> inlist, counted;
  std::vector<int64_t> occstart, occrows;
  std::vector<int32_t> freecount;
  std::vector<std::vector<int32_t>> rowcones;
  int32_t fixed = -1;  // the variable that the last one-member step fixed

  explicit firstpass(conict *r) : rec(r) {}
  void grow()
  {
    size_t n = static_cast<size_t>(rec->numcone);
    if (constcount.size() < n) {
      constcount.resize(n, 0);
      inlist.resize(n, 0);
      counted.resize(n, 0);
    }
  }
  void push(int32_t k) { worklist.push_back(k); }
};

int64_t memberrow(conict *rec, int32_t k) { return conic_getconemembers(rec, k)[0]; }

uint8_t flags(conict *rec, int32_t j) { return conic_boundflags(rec->bkx, j); }

void setallbits(conict *rec, int32_t j)
{
  for (int64_t b = 0; b < 3; ++b) conic_setbit(rec->bkx, 3 * static_cast<int64_t>(j) + b);
}

// Certificate of a bound cone on x_j that contradicts j's other bound:
// member dual y (+1 for a greater-than cone, -1 for a less-than cone), x_j's
// key the contradicted side; a less-than cone also sets every other key
// superbasic and every other cone status 7.
int32_t boundcertificate(conict *rec, int32_t k, int32_t j, bool greater, int32_t key)
{
  if (conic_allocsolution(rec)) return 1;
  conic_resetsolution(rec);
  rec->prosta = ZLM_PRO_STA_PRIM_INFEAS;
  rec->solsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
  if (!greater) conic_certsupbas(rec);
  rec->conesta[k] = 8;
  rec->skx[j] = key;
  double y = greater ? 1.0 : -1.0;
  rec->memberdual[conic_getcone(rec, k)->memberstart] = y;
  conic_scatterdual(rec, memberrow(rec, k), y, rec->slx, rec->sux);
  return 0;
}

// Certificate of a one-member cone whose member is the constant v that the
// cone excludes: y = +1 when the member must grow, -1 when it must shrink.
int32_t constcertificate(conict *rec, int32_t k, double y)
{
  return conic_certificate(rec, k, &y, ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_PRIM_INFEAS_CER);
}

// Change record of a bound cone k that became a bound or fixing of x_j:
// (k, j, flag byte, the old bound values named by lower and upper).
int32_t pushbound(conict *rec, int32_t type, int32_t k, int32_t j, bool lower, bool upper)
{
  conic_chg chg(rec, 13 + (lower ? 8 : 0) + (upper ? 8 : 0), type);
  chg.put(k);
  chg.put(j);
  chg.put(flags(rec, j));
  if (lower) chg.put(rec->blx[j]);
  if (upper) chg.put(rec->bux[j]);
  return chg.commit();
}

int32_t pushcone(conict *rec, int32_t type, int32_t k)
{
  conic_chg chg(rec, 8, type);
  chg.put(k);
  if (chg.commit()) return 1;
  conic_setbit(rec->coneremoved, k);
  return 0;
}

// A greater-than or less-than cone on a x_j + v: a bound t = (V - v)/a on
// x_j, from below when the cone and the sign of a agree, else from above.
int32_t boundcone(firstpass &fp, int32_t k, bool greater)
{
  conict *rec = fp.rec;
  int32_t j = -1;
  double a = 0.0, v = 0.0, V = conic_getcone(rec, k)->value;
  int32_t kind = conic_classifyfrow(rec, memberrow(rec, k), &j, &a, &v);
  if (kind == 2) return 0;
  if (kind == 0 || a == 0.0) {
    // A constant member (the cone's value, not zero, is the test): the cone
    // holds, or no point satisfies it.
    bool holds = greater ? v >= V - rec->tolzero : v <= V + rec->tolzero;
    if (holds) return pushcone(rec, CHG_REMOVE_CONSTANT_GREATER_CONE, k);
    return constcertificate(rec, k, greater ? 1.0 : -1.0);
  }
  double t = (V - v) / a;
  bool lower = greater == (a > 0.0);
  int64_t ownbit = 3 * static_cast<int64_t>(j) + (lower ? 0 : 1);
  double &own = lower ? rec->blx[j] : rec->bux[j];
  double &other = lower ? rec->bux[j] : rec->blx[j];
  bool hasown = conic_bit(rec->bkx, ownbit);
  bool hasother = lower ? conic_hasup(rec->bkx, j) : conic_haslo(rec->bkx, j);
  auto tighter = [&](double x, double y) { return lower ? x > y : x < y; };
  if (hasother && tighter(t, lower ? other + rec->tolvar : other - rec->tolvar))
    return boundcertificate(rec, k, j, greater, lower ? ZLM_SK_UPR : ZLM_SK_LOW);
  if (greater) {
    if (hasother && std::fabs(other - t) <= rec->tolvar) {
      sysenv_printf(rec->env, "1. Fixing j: %d\n", j);
      if (pushbound(rec, CHG_GREATER_CONE_TO_FIXED_VARIABLE, k, j, true, true)) return 1;
      double mid = 0.5 * t + 0.5 * other;
      rec->blx[j] = rec->bux[j] = mid;
      setallbits(rec, j);
      conic_setbit(rec->coneremoved, k);
      fp.fixed = j;
      return 0;
    }
    if (hasown && !tighter(t, own)) return conic_dropredundantcone(rec, k);
    if (pushbound(rec, CHG_GREATER_CONE_TO_LOWER_BOUND, k, j, lower, !lower)) return 1;
  } else {
    if (hasown && !tighter(t, own)) return conic_dropredundantcone(rec, k);
    if (pushbound(rec, CHG_LESS_CONE_TO_UPPER_BOUND, k, j, lower, !lower)) return 1;
  }
  own = t;
  conic_setbit(rec->bkx, ownbit);
  conic_setbit(rec->coneremoved, k);
  if (!greater && hasother && std::fabs(rec->bux[j] - rec->blx[j]) <= rec->tolvar) {
    if (conic_fixvarmidpoint(rec, j)) return 1;
    fp.fixed = j;
  }
  return 0;
}

int32_t eqzerocone(firstpass &fp, int32_t k)
{
  conict *rec = fp.rec;
  int32_t j = -1;
  double a = 0.0, v = 0.0;
  int32_t kind = conic_classifyfrow(rec, memberrow(rec, k), &j, &a, &v);
  if (kind == 2) return 0;
  if (kind == 0) {
    if (std::fabs(v) <= rec->tolzero) {
      return pushcone(rec, CHG_REMOVE_CONSTANT_ZERO_CONE, k);
    }
    return constcertificate(rec, k, v > 0.0 ? 1.0 : -1.0);
  }
  double t = -v / a;
  // A value outside the bounds: no point satisfies the cone.
  if (conic_haslo(rec->bkx, j) && rec->blx[j] - rec->tolvar > t)
    return boundcertificate(rec, k, j, false, ZLM_SK_LOW);
  if (conic_hasup(rec->bkx, j) && t > rec->tolvar + rec->bux[j])
    return boundcertificate(rec, k, j, true, ZLM_SK_UPR);
  if (pushbound(rec, CHG_ZERO_CONE_TO_FIXED_VARIABLE, k, j, true, true)) return 1;
  rec->blx[j] = rec->bux[j] = t;
  setallbits(rec, j);
  conic_setbit(rec->coneremoved, k);
  fp.fixed = j;
  return 0;
}

void setup(firstpass &fp)
{
  conict *rec = fp.rec;
  int64_t nf = rec->numfrow;
  fp.occstart.assign(rec->numvar + 1, 0);
  fp.freecount.assign(nf, 0);
  for (int64_t r = 0; r < nf; ++r) {
    int32_t len;
    const int32_t *var;
    const double *val;
    double constant;
    conic_getfrow(__LINE__, rec, r, &len, &var, &val, &constant);
    CONIC_ASSERT(rec, len >= 0);
    for (int32_t e = 0; e < len; ++e) {
      if (val[e] == 0.0) continue;  // as in the classification of rows
      ++fp.occstart[var[e] + 1];
      if (!conic_isfixed(rec->bkx, var[e])) ++fp.freecount[r];
    }
  }
  for (int32_t j = 0; j < rec->numvar; ++j) fp.occstart[j + 1] += fp.occstart[j];
  fp.occrows.assign(fp.occstart[rec->numvar], 0);
  std::vector<int64_t> fill(fp.occstart.begin(), fp.occstart.end() - 1);
  for (int64_t r = 0; r < nf; ++r) {
    int32_t len;
    const int32_t *var;
    const double *val;
    double constant;
    conic_getfrow(__LINE__, rec, r, &len, &var, &val, &constant);
    for (int32_t e = 0; e < len; ++e)
      if (val[e] != 0.0) fp.occrows[fill[var[e]]++] = r;
  }
  fp.rowcones.assign(nf, {});
  for (int32_t k = 0; k < rec->numcone; ++k) {
    if (conic_bit(rec->coneremoved, k)) continue;
    for (int32_t i = 0; i < conic_getconesize(rec, k); ++i)
      fp.rowcones[conic_getconemembers(rec, k)[i]].push_back(k);
  }
}

// Cones appended by a handler join the row lists and, with at most one
// non-constant member, the work list.
void adopt(firstpass &fp, int32_t from)
{
  conict *rec = fp.rec;
  fp.grow();
  for (int32_t c = from; c < rec->numcone; ++c) {
    fp.inlist[c] = 0;
    if (conic_bit(rec->coneremoved, c)) continue;
    int32_t size = conic_getconesize(rec, c), count = 0;
    for (int32_t i = 0; i < size; ++i) {
      int64_t r = conic_getconemembers(rec, c)[i];
      std::vector<int32_t> &list = fp.rowcones[r];
      std::vector<int32_t> kept;
      for (int32_t q : list)
        if (!conic_bit(rec->coneremoved, q)) kept.push_back(q);
      kept.push_back(c);
      list.swap(kept);
      if (fp.freecount[r] == 0) ++count;
    }
    fp.constcount[c] = count;
    fp.counted[c] = 1;
    if (size <= count + 1) {
      fp.inlist[c] = 1;
      fp.push(c);
    }
  }
}

void propagate(firstpass &fp, int32_t j)
{
  conict *rec = fp.rec;
  CONIC_ASSERT(rec, conic_isfixed(rec->bkx, j));
  for (int64_t q = fp.occstart[j]; q < fp.occstart[j + 1]; ++q) {
    int64_t r = fp.occrows[q];
    CONIC_ASSERT(rec, fp.freecount[r] > 0);
    if (--fp.freecount[r] > 0) continue;
    for (int32_t c : fp.rowcones[r]) {
      if (conic_bit(rec->coneremoved, c) || !fp.counted[c]) continue;
      ++fp.constcount[c];
      CONIC_ASSERT(rec, fp.constcount[c] < conic_getconesize(rec, c) + 1);
      // A cone left with two or one non-constant members is taken (again):
      // one that the list held before is otherwise met unchanged later.
      int32_t left = conic_getconesize(rec, c) - fp.constcount[c];
      if (left == 1 || left == 2) fp.push(c);
    }
  }
}

int32_t handler(conict *rec, int32_t k)
{
  switch (conic_conetype(rec, k)) {
    case CONIC_QUAD: return conic_reducequad(rec, k);
    case CONIC_RQUAD: return conic_reducerquad(rec, k);
    case CONIC_PEXP: return conic_reducepexp(rec, k);
    case CONIC_PPOW: return conic_reduceppow(rec, k);
    case CONIC_PINF: return conic_reducepinf(rec, k);
    case CONIC_DINF: return conic_reducedinf(rec, k);
    default: CONIC_ASSERT(rec, false); return 1;
  }
}

int32_t runfirstpass(firstpass &fp)
{
  conict *rec = fp.rec;
  setup(fp);
  while (rec->prosta == 0 && !fp.worklist.empty()) {
    int32_t k = fp.worklist.back();
    fp.worklist.pop_back();
    if (conic_bit(rec->coneremoved, k)) continue;
    uint32_t type = conic_conetype(rec, k);
    fp.fixed = -1;
    int32_t r;
    if (type == CONIC_LESS || type == CONIC_GREATER || type == CONIC_EQZERO) {
      CONIC_ASSERT(rec, conic_getconesize(rec, k) == 1);
      int32_t cap = rec->maxnumcone;
      r = type == CONIC_EQZERO ? eqzerocone(fp, k) : boundcone(fp, k, type == CONIC_GREATER);
      CONIC_ASSERT(rec, cap == rec->maxnumcone);
      if (r) return 1;
      if (fp.fixed >= 0 && rec->prosta == 0) propagate(fp, fp.fixed);
    } else {
      int64_t nf = rec->numfrow;
      int32_t before = rec->numcone;
      r = handler(rec, k);
      CONIC_ASSERT(rec, nf == rec->numfrow);
      if (r) return 1;
      if (rec->prosta == 0) adopt(fp, before);
    }
  }
  return 0;
}

int32_t boundtoconstraint(conict *rec, int32_t j, bool lower)
{
  if (conic_reserveconstraint(rec)) return 1;
  int32_t i = rec->numcon;
  double old = lower ? rec->blx[j] : rec->bux[j];
  conic_chg chg(rec, 20, lower ? CHG_LOWER_BOUND_TO_GREATER_THAN : CHG_UPPER_BOUND_TO_LESS_THAN);
  chg.put(j);
  chg.put(i);
  chg.put(old);
  if (chg.commit()) return 1;
  conic_clearbit(rec->bkx, 3 * static_cast<int64_t>(j) + (lower ? 0 : 1));
  CONIC_ASSERT(rec, i < rec->maxnumcon);
  rec->cc[i] = 0.0;
  conic_putbit(rec->bkc, 3 * static_cast<int64_t>(i), lower);
  conic_putbit(rec->bkc, 3 * static_cast<int64_t>(i) + 1, !lower);
  conic_clearbit(rec->bkc, 3 * static_cast<int64_t>(i) + 2);
  rec->blc[i] = lower ? old : 0.0;
  rec->buc[i] = lower ? 0.0 : old;
  rec->extracon[rec->numextra] = i;
  rec->extravar[rec->numextra] = j;
  rec->extraval[rec->numextra] = 1.0;
  ++rec->numextra;
  ++rec->numcon;
  return 0;
}

int32_t exponential(conict *rec, int32_t k)
{
  int32_t d = conic_getconesize(rec, k);
  if (d == 0) return conic_removecone(rec, k);
  CONIC_ASSERT(rec, d == 3);
  std::vector<conic_membert> m = conic_classifycone(rec, k);
  if (m[0].kind == 0 && m[1].kind == 0 && m[2].kind == 0) {
    double v[3] = {m[0].value, m[1].value, m[2].value}, proj[3], polar[3], dist = 0.0;
    mathext_projexpcone(rec->env, v, proj, polar, &dist);
    if (dist <= rec->tolvar) return conic_removecone(rec, k);
    double y[3] = {-polar[0], -polar[1], -polar[2]};
    return conic_certificate(rec, k, y, ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_PRIM_INFEAS_CER);
  }
  for (int32_t i = 0; i < 3; ++i) {
    if (m[i].kind != 1) continue;
    int32_t j = m[i].var;
    if (conic_haslo(rec->bkx, j) && boundtoconstraint(rec, j, true)) return 1;
    if (conic_hasup(rec->bkx, j) && boundtoconstraint(rec, j, false)) return 1;
  }
  return 0;
}

int32_t infnormtoquadratic(conict *rec, int32_t k, int32_t type)
{
  if (conic_reserve(rec, 1, 2, 0, 0)) return 1;
  int64_t list[2] = {conic_getconemembers(rec, k)[0], conic_getconemembers(rec, k)[1]};
  conic_chg chg(rec, 12, type);
  chg.put(k);
  chg.put(rec->numcone);
  if (chg.commit()) return 1;
  conic_appendquadcone(rec, 2, list);
  conic_setbit(rec->coneremoved, k);
  return 0;
}

// Infinity-norm cones other than of size 0 or 2 are taken unchanged: a
// bounded or constant member gets its own column tied to its F row when
// the optimizer problem is set up. For a dual cone the member classes are
// printed.
void infnormcheck(conict *rec, int32_t k, bool dual)
{
  if (!dual) return;
  std::vector<conic_membert> m = conic_classifycone(rec, k);
  int32_t d = static_cast<int32_t>(m.size());
  int32_t n[5] = {0, 0, 0, 0, 0};  // lower, upper, ranged, free, constant
  for (int32_t i = 1; i < d; ++i) {
    switch (m[i].cat) {
      case CONIC_CAT_LOWER: ++n[0]; break;
      case CONIC_CAT_UPPER: ++n[1]; break;
      case CONIC_CAT_RANGED: ++n[2]; break;
      case CONIC_CAT_GENERAL: ++n[3]; break;
      default: ++n[4]; break;
    }
  }
  sysenv_printf(rec->env, "nonroots. d: %d numlo: %d numup: %d numra: %d numfr: %d numfx: %d\n", d,
                n[0], n[1], n[2], n[3], n[4]);
}

int32_t secondstep(conict *rec, int32_t k)
{
  uint32_t type = conic_conetype(rec, k);
  int32_t d = conic_getconesize(rec, k);
  switch (type) {
    case CONIC_QUAD: return conic_normalizequadratic(rec, k);
    case CONIC_RQUAD: return conic_normalizerotatedquadratic(rec, k);
    case CONIC_PEXP: return exponential(rec, k);
    case CONIC_PPOW: {
      if (d == 0) return conic_removecone(rec, k);
      const conicconet *cone = conic_getcone(rec, k);
      if (cone->nleft == 2 && std::fabs(cone->alpha[0] + cone->alpha[0] - 1.0) <= 1e-14)
        return conic_powertorquad(rec, k);
      if (cone->nleft == 1) return changeprimalpowertoquadratic(rec, k);
      CONIC_ASSERT(rec, d != cone->nleft);
      return 0;
    }
    case CONIC_PGEO:
    case CONIC_ZERO:
      CONIC_ASSERT(rec, d == 0);
      return conic_removecone(rec, k);
    case CONIC_PINF:
    case CONIC_DINF:
      if (d == 0) return conic_removecone(rec, k);
      if (d == 2)
        return infnormtoquadratic(rec, k, type == CONIC_PINF ? CHG_2D_PRIMAL_INF_NORM_TO_QUADRATIC
                                                             : CHG_2D_DUAL_INF_NORM_TO_QUADRATIC);
      infnormcheck(rec, k, type == CONIC_DINF);
      return 0;
    case CONIC_LESS:
      sysenv_fatal(rec->env, __FILE__, __LINE__, "normalize less than k: %d\n", k);
    default:
      sysenv_fatal(rec->env, __FILE__, __LINE__, "type = %d d: %d\n", static_cast<int>(type), d);
  }
}

}  // namespace

int32_t change2dprimalinfnormtoquadratic(conict *rec, int32_t k)
{
  CONIC_ASSERT(rec, conic_conetype(rec, k) == CONIC_PINF && conic_getconesize(rec, k) == 2);
  return infnormtoquadratic(rec, k, CHG_2D_PRIMAL_INF_NORM_TO_QUADRATIC);
}

int32_t change2ddualinfnormtoquadratic(conict *rec, int32_t k)
{
  CONIC_ASSERT(rec, conic_conetype(rec, k) == CONIC_DINF && conic_getconesize(rec, k) == 2);
  return infnormtoquadratic(rec, k, CHG_2D_DUAL_INF_NORM_TO_QUADRATIC);
}

int32_t changelowerboundtogreaterthan(conict *rec, int32_t j)
{
  CONIC_ASSERT(rec, conic_haslo(rec->bkx, j));
  return boundtoconstraint(rec, j, true);
}

int32_t changeupperboundtolessthan(conict *rec, int32_t j)
{
  CONIC_ASSERT(rec, conic_hasup(rec->bkx, j));
  return boundtoconstraint(rec, j, false);
}

namespace {

// A cone that the second pass meets with too few non-constant members for
// its normal form (or a bound cone that a rewrite made): the first pass
// must take it in another round.
bool needsfirstpass(conict *rec, int32_t k)
{
  uint32_t t = conic_conetype(rec, k);
  if (t == CONIC_LESS || t == CONIC_EQZERO || t == CONIC_GREATER) return true;
  if (t != CONIC_QUAD && t != CONIC_RQUAD) return false;
  std::vector<conic_membert> m = conic_classifycone(rec, k);
  int32_t d = static_cast<int32_t>(m.size()), nonconst = 0;
  for (const conic_membert &x : m) nonconst += x.kind != 0;
  if (t == CONIC_QUAD) return d > 0 && nonconst <= 1;
  bool tailzero = true;
  for (int32_t i = 2; i < d; ++i) tailzero = tailzero && m[i].kind == 0 && m[i].value == 0.0;
  return nonconst <= 1 || (nonconst == 2 && m[0].kind != 0 && m[1].kind != 0 && tailzero);
}

// One round: the work-list pass over the cones that need it, then the pass
// by type. *again is set when the second pass left a cone for another round.
int32_t round(conict *rec, bool last, bool *again)
{
  *again = false;
  int32_t n = rec->numcone;
  firstpass fp(rec);
  fp.grow();
  for (int32_t k = 0; k < n; ++k) {
    if (conic_bit(rec->coneremoved, k)) continue;
    uint32_t t = conic_conetype(rec, k);
    int32_t d = conic_getconesize(rec, k);
    if (d <= 0) continue;
    CONIC_ASSERT(rec, t != CONIC_ZERO);
    if (t == CONIC_LESS || t == CONIC_EQZERO || t == CONIC_GREATER || (t == CONIC_QUAD && d == 1) ||
        (t == CONIC_RQUAD && d == 2)) {
      fp.push(k);
      continue;
    }
    std::vector<conic_membert> m = conic_classifycone(rec, k);
    int32_t c = 0;
    for (const conic_membert &x : m) c += x.kind == 0;
    fp.constcount[k] = c;
    fp.counted[k] = 1;
    if (d - c <= 2) {
      fp.inlist[k] = 1;
      fp.push(k);
    }
  }
  if (!fp.worklist.empty() && runfirstpass(fp)) return 1;
  for (int32_t k = 0; k < rec->numcone && rec->prosta == 0; ++k) {
    if (conic_bit(rec->coneremoved, k)) continue;
    if (!last && needsfirstpass(rec, k)) {
      *again = true;
      continue;
    }
    if (secondstep(rec, k)) return 1;
  }
  return 0;
}

}  // namespace

int32_t conic_infnormandbounds(conict *rec)
{
  if (rec->numcone < 1) return 0;
  const int32_t maxrounds = 8;
  bool again = true;
  for (int32_t r = 0; r < maxrounds && again && rec->prosta == 0; ++r)
    if (round(rec, r + 1 == maxrounds, &again)) return 1;
  return 0;
}
