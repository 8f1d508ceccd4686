// Normal form of quadratic and rotated quadratic cones: root member(s)
// first, then the members bounded on one side (negated so that the bound is
// a lower bound), then ranged members, then free and multi-variable members,
// and at most one constant member carrying the Euclidean norm of the
// nonzero constants (zero constants dropped). A cone not in that form is
// removed and its normalised successor appended with one change record. A
// root bounded only above gets the lower bound that the cone implies; a
// cone of constants is removed when it holds, else certifies primal
// infeasibility; a rotated cone with two constant roots becomes quadratic.
#include <cmath>
#include <cstring>
#include <vector>

#include "math/mathenv.h"
#include "math/mathext.h"
#include "optimize/conic/conic_internal.h"
#include "zolma.h"

namespace {

constexpr double kSqrt2 = 1.4142135623730951;

using member = conic_membert;
constexpr int32_t CAT_CONST = CONIC_CAT_CONST, CAT_GENERAL = CONIC_CAT_GENERAL,
                  CAT_LOWER = CONIC_CAT_LOWER, CAT_UPPER = CONIC_CAT_UPPER,
                  CAT_RANGED = CONIC_CAT_RANGED;

std::vector<member> classify(conict *rec, int32_t k) { return conic_classifycone(rec, k); }

// Appends the tail members from position first on in normal order to perm
// and sign; counts the constants and the zero constants.
void tailorder(const std::vector<member> &m, int32_t first, std::vector<int32_t> &perm,
               std::vector<double> &sign, int32_t *kc, int32_t *kz)
{
  int32_t d = static_cast<int32_t>(m.size());
  *kc = *kz = 0;
  for (int32_t i = first; i < d; ++i)
    if (m[i].cat == CAT_LOWER || m[i].cat == CAT_UPPER) {
      perm.push_back(i);
      sign.push_back(m[i].cat == CAT_UPPER ? -1.0 : 1.0);
    }
  for (int32_t pass = 0; pass < 4; ++pass)
    for (int32_t i = first; i < d; ++i) {
      bool take = (pass == 0 && m[i].cat == CAT_RANGED) || (pass == 1 && m[i].cat == CAT_GENERAL) ||
                  (pass == 2 && m[i].cat == CAT_CONST && m[i].value != 0.0) ||
                  (pass == 3 && m[i].cat == CAT_CONST && m[i].value == 0.0);
      if (!take) continue;
      perm.push_back(i);
      sign.push_back(1.0);
      if (pass >= 2) ++*kc;
      if (pass == 3) ++*kz;
    }
}

bool isidentity(const std::vector<int32_t> &perm, const std::vector<double> &sign)
{
  for (size_t i = 0; i < perm.size(); ++i)
    if (perm[i] != static_cast<int32_t>(i) || sign[i] != 1.0) return false;
  return true;
}

int32_t rebuild(conict *rec, int32_t k, const int32_t *perm, const double *value,
                const double *sign, int32_t kc, int32_t kz, bool rotated)
{
  int32_t d = conic_getconesize(rec, k);
  int32_t dk = d - kc, e = kc > kz ? 1 : 0;
  CONIC_ASSERT(rec, !rotated || dk + e > 1);
  int64_t nrows = e, nnz = 0;
  for (int32_t i = 0; i < dk; ++i)
    if (sign[i] != 1.0) {
      ++nrows;
      nnz += conic_getfrowlen(__LINE__, rec, conic_getconemembers(rec, k)[perm[i]]);
    }
  if (conic_reserve(rec, 1, dk + e, nrows, nnz)) return 1;
  conic_scratch<int64_t> scratch(rec, dk + e);
  int64_t *list = scratch.get();
  if (!list) return 1;
  conic_chg chg(rec, 12 * static_cast<int64_t>(d) + 20,
                rotated ? CHG_NORMALIZE_ROTATED_QUADRATIC : CHG_NORMALIZE_QUADRATIC);
  chg.put(k);
  chg.put(rec->numcone);
  chg.putn(d, perm);
  chg.putn(d, sign);
  chg.put(kc);
  chg.put(kz);
  if (chg.commit()) return 1;
  conic_setbit(rec->coneremoved, k);
  for (int32_t i = 0; i < dk; ++i) {
    int64_t r = conic_getconemembers(rec, k)[perm[i]];
    if (sign[i] == 1.0) {
      list[i] = r;
    } else {
      int32_t len;
      const int32_t *var;
      const double *val;
      double constant;
      conic_getfrow(__LINE__, rec, r, &len, &var, &val, &constant);
      list[i] = rec->numfrow;
      conic_appendrow(rec, sign[i], len, var, val, constant);
    }
  }
  if (e) {
    double s = 0.0;
    for (int32_t i = dk; i < d - kz; ++i) s += value[perm[i]] * value[perm[i]];
    list[dk] = rec->numfrow;
    conic_appendrow(rec, 1.0, 0, nullptr, nullptr, std::sqrt(s));
  }
  if (rotated)
    conic_appendrquadcone(rec, dk + e, list);
  else
    conic_appendquadcone(rec, dk + e, list);
  return 0;
}

std::vector<double> values(const std::vector<member> &m)
{
  std::vector<double> v;
  for (const member &x : m) v.push_back(x.value);
  return v;
}

// Every member constant: the cone is dropped when the constants lie in it,
// else a primal infeasibility certificate from the polar part.
int32_t allconstant(conict *rec, int32_t k, const std::vector<member> &m)
{
  int32_t d = static_cast<int32_t>(m.size());
  std::vector<double> c = values(m), proj(d), polar(d);
  double dist = 0.0;
  mathext_projquadcone(rec->mathenv, d, c.data(), proj.data(), polar.data(), &dist);
  if (dist <= rec->tolvar) return conic_removecone(rec, k);
  std::vector<double> y(d);
  for (int32_t i = 0; i < d; ++i) y[i] = -polar[i];
  return conic_certificate(rec, k, y.data(), ZLM_PRO_STA_PRIM_INFEAS,
                           ZLM_SOL_STA_PRIM_INFEAS_CER);
}

// A root member a x_j + v >= 0 whose variable is bounded only on the side
// the cone does not bound: x_j gets the bound -v/a that the cone implies
// (from below for a > 0, from above for a < 0).
int32_t rootbound(conict *rec, int32_t k, int32_t p, member &x)
{
  // Both roots on one variable: the first gave it its bound already.
  bool has = x.coef >= 0.0 ? conic_haslo(rec->bkx, x.var) : conic_hasup(rec->bkx, x.var);
  if (!has && conic_setrootlowerbound(rec, k, p, x.var, x.coef, -x.value / x.coef)) return 1;
  x.cat = CAT_RANGED;
  return 0;
}

int32_t changerotatedquadratictoquadratic(conict *rec, int32_t k, double c0, double c1)
{
  int32_t d = conic_getconesize(rec, k);
  CONIC_ASSERT(rec, k < rec->numcone && d > 1);
  if (conic_reserve(rec, 1, d, 2, 0)) return 1;
  conic_scratch<int64_t> scratch(rec, d);
  int64_t *list = scratch.get();
  if (!list) return 1;
  conic_chg chg(rec, 12, CHG_ROTATED_QUADRATIC_TO_QUADRATIC);
  chg.put(k);
  chg.put(rec->numcone);
  if (chg.commit()) return 1;
  conic_setbit(rec->coneremoved, k);
  list[0] = rec->numfrow;
  conic_appendrow(rec, 1.0, 0, nullptr, nullptr, (c0 + c1) / kSqrt2);
  for (int32_t i = 2; i < d; ++i) list[i - 1] = conic_getconemembers(rec, k)[i];
  list[d - 1] = rec->numfrow;
  conic_appendrow(rec, 1.0, 0, nullptr, nullptr, (c0 - c1) / kSqrt2);
  conic_appendquadcone(rec, d, list);
  return 0;
}

}  // namespace

std::vector<conic_membert> conic_classifycone(conict *rec, int32_t k)
{
  int32_t d = conic_getconesize(rec, k);
  std::vector<conic_membert> m(d);
  const int64_t *rows = conic_getconemembers(rec, k);
  for (int32_t i = 0; i < d; ++i) {
    conic_membert &x = m[i];
    x.var = -1;
    x.coef = 0.0;
    x.kind = conic_classifyfrow(rec, rows[i], &x.var, &x.coef, &x.value);
    if (x.kind == 0) {
      x.cat = CAT_CONST;
    } else if (x.kind == 2) {
      x.cat = CAT_GENERAL;
    } else {
      bool lo = conic_haslo(rec->bkx, x.var), up = conic_hasup(rec->bkx, x.var);
      if (lo && up)
        x.cat = CAT_RANGED;
      else if (!lo && !up)
        x.cat = CAT_GENERAL;
      else if (lo)
        x.cat = x.coef >= 0.0 ? CAT_LOWER : CAT_UPPER;
      else
        x.cat = x.coef >= 0.0 ? CAT_UPPER : CAT_LOWER;
    }
  }
  return m;
}

int32_t conic_certificate(conict *rec, int32_t k, const double *y, int32_t prosta, int32_t solsta)
{
  if (conic_allocsolution(rec)) return 1;
  conic_resetsolution(rec);
  const conicconet *cone = conic_getcone(rec, k);
  for (int32_t i = 0; i < cone->size; ++i) {
    rec->memberdual[cone->memberstart + i] = y[i];
    conic_scatterdual(rec, conic_getconemembers(rec, k)[i], y[i], rec->slx, rec->sux);
  }
  rec->prosta = prosta;
  rec->solsta = solsta;
  return 0;
}

int32_t conic_setrootlowerbound(conict *rec, int32_t k, int32_t p, int32_t j, double a, double v)
{
  bool lower = a >= 0.0;
  CONIC_ASSERT(rec, lower ? !conic_haslo(rec->bkx, j) : !conic_hasup(rec->bkx, j));
  conic_chg chg(rec, 32, CHG_ROOT_LOWER_BOUND);
  chg.put(k);
  chg.put(p);
  chg.put(j);
  chg.put(a);
  chg.put(v);
  if (chg.commit()) return 1;
  conic_setbit(rec->bkx, 3 * static_cast<int64_t>(j) + (lower ? 0 : 1));
  (lower ? rec->blx[j] : rec->bux[j]) = v;
  return 0;
}

int32_t conic_rebuildquadratic(conict *rec, int32_t k, const int32_t *perm, const double *value,
                               const double *sign, int32_t kc, int32_t kz)
{
  return rebuild(rec, k, perm, value, sign, kc, kz, false);
}

int32_t conic_rebuildrotated(conict *rec, int32_t k, const int32_t *perm, const double *value,
                             const double *sign, int32_t kc, int32_t kz)
{
  return rebuild(rec, k, perm, value, sign, kc, kz, true);
}

int32_t conic_normalizequadratic(conict *rec, int32_t k)
{
  CONIC_ASSERT(rec, conic_conetype(rec, k) == CONIC_QUAD);
  int32_t d = conic_getconesize(rec, k);
  if (d == 0) return conic_removecone(rec, k);
  std::vector<member> m = classify(rec, k);
  if (m[0].cat == CAT_UPPER && rootbound(rec, k, 0, m[0])) return 1;
  int32_t nonconst = m[0].cat == CAT_CONST ? 0 : 1, tailspecial = 0;
  for (int32_t i = 1; i < d; ++i) {
    if (m[i].cat != CAT_CONST) ++nonconst;
    if (m[i].cat != CAT_GENERAL) ++tailspecial;
  }
  // One non-constant member in the tail is a cone whose constants pin it
  // at zero away from the apex, which the reduction leaves as it is.
  if (nonconst == 1 && m[0].cat != CAT_CONST) {
    sysenv_printf(rec->env, "Singleton in normalize quadratic k: %d d: %d\n", k, d);
    CONIC_ASSERT(rec, false);
  }
  if (nonconst == 0) return allconstant(rec, k, m);
  if (tailspecial == 0) return 0;
  std::vector<int32_t> perm = {0};
  std::vector<double> sign = {1.0};
  int32_t kc, kz;
  tailorder(m, 1, perm, sign, &kc, &kz);
  CONIC_ASSERT(rec, static_cast<int32_t>(perm.size()) == d);
  if (kc <= 1 && kz == 0 && isidentity(perm, sign)) return 0;
  std::vector<double> v = values(m);
  return conic_rebuildquadratic(rec, k, perm.data(), v.data(), sign.data(), kc, kz);
}

int32_t conic_normalizerotatedquadratic(conict *rec, int32_t k)
{
  CONIC_ASSERT(rec, conic_conetype(rec, k) == CONIC_RQUAD);
  int32_t d = conic_getconesize(rec, k);
  if (d == 0) return conic_removecone(rec, k);
  CONIC_ASSERT(rec, d > 1);
  std::vector<member> m = classify(rec, k);
  for (int32_t p = 0; p < 2; ++p)
    if (m[p].cat == CAT_UPPER && rootbound(rec, k, p, m[p])) return 1;
  if (m[0].cat == CAT_CONST && m[1].cat == CAT_CONST)
    return changerotatedquadratictoquadratic(rec, k, m[0].value, m[1].value);
  int32_t s = 0, general = 0, constroots = 0, upperroots = 0;
  for (int32_t i = 0; i < d; ++i) {
    bool root = i < 2;
    if (m[i].cat == CAT_GENERAL) ++general;
    if (root && m[i].cat == CAT_CONST) ++constroots;
    if (root && m[i].cat == CAT_UPPER) ++upperroots;
    if (m[i].cat != CAT_CONST && !(root && m[i].cat == CAT_UPPER)) ++s;
  }
  CONIC_ASSERT(rec, s > 0);
  bool tailzero = true;
  for (int32_t i = 2; i < d; ++i)
    if (m[i].cat == CAT_CONST && m[i].value != 0.0) tailzero = false;
  CONIC_ASSERT(rec, !(s == 2 && constroots == 0 && tailzero));
  if (general == d) return 0;
  CONIC_ASSERT(rec, upperroots == 0 && constroots < 2);
  std::vector<int32_t> perm;
  std::vector<double> sign;
  const int32_t rootorder[] = {CAT_CONST, CAT_LOWER, CAT_RANGED, CAT_GENERAL};
  for (int32_t cat : rootorder)
    for (int32_t p = 0; p < 2; ++p)
      if (m[p].cat == cat) {
        perm.push_back(p);
        sign.push_back(1.0);
      }
  int32_t kc, kz;
  tailorder(m, 2, perm, sign, &kc, &kz);
  CONIC_ASSERT(rec, static_cast<int32_t>(perm.size()) == d);
  if (kc <= 1 && kz == 0 && isidentity(perm, sign)) return 0;
  std::vector<double> v = values(m);
  return conic_rebuildrotated(rec, k, perm.data(), v.data(), sign.data(), kc, kz);
}
