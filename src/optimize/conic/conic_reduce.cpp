// Cones with at most two non-constant members: a variable bound that a root
// already implies is dropped; a cone whose single non-constant member is
// bounded by the constants becomes one-member bound cones (>=, <=, = 0) on
// that member; a cone that no point satisfies ends the run with a primal
// infeasibility (or ill-posedness) certificate; other cones stay. A power
// cone with one left member is the quadratic cone on the same members.
#include <algorithm>
#include <cmath>
#include <vector>

#include "math/mathenv.h"
#include "math/mathext.h"
#include "optimize/conic/conic_internal.h"
#include "zolma.h"

namespace {

constexpr double kSqrt2 = 1.4142135623730951;

int64_t row(conict *rec, int32_t k, int32_t i) { return conic_getconemembers(rec, k)[i]; }

// A member a x_j + v that the cone requires nonnegative: a bound of x_j on
// the same side that adds nothing is dropped (change record 17 or 18).
int32_t impliedbound(conict *rec, const conic_membert &m)
{
  if (m.kind != 1) return 0;
  int32_t j = m.var;
  if (m.coef > 0.0 && conic_haslo(rec->bkx, j) && rec->blx[j] <= -m.value / m.coef) {
    CONIC_ASSERT(rec, !conic_isfixed(rec->bkx, j));
    return conic_droplowerbound(rec, j);
  }
  if (m.coef < 0.0 && conic_hasup(rec->bkx, j) && rec->bux[j] >= -m.value / m.coef) {
    CONIC_ASSERT(rec, !conic_isfixed(rec->bkx, j));
    conic_chg chg(rec, 16, CHG_DROP_UPPER_BOUND);
    chg.put(j);
    chg.put(rec->bux[j]);
    if (chg.commit()) return 1;
    conic_clearbit(rec->bkx, 3 * static_cast<int64_t>(j) + 1);
  }
  return 0;
}

// Change record of a one-non-constant rewrite: (k, p, new cone, values).
int32_t pushvalues(conict *rec, int32_t type, int32_t k, int32_t p,
                   const std::vector<conic_membert> &m)
{
  conic_chg chg(rec, 16 + 8 * static_cast<int64_t>(m.size()), type);
  chg.put(k);
  chg.put(p);
  chg.put(rec->numcone);
  for (const conic_membert &x : m) chg.put(x.value);
  return chg.commit();
}

int32_t pushints(conict *rec, int32_t type, std::initializer_list<int32_t> v)
{
  conic_chg chg(rec, 4 + 4 * static_cast<int64_t>(v.size()), type);
  for (int32_t x : v) chg.put(x);
  return chg.commit();
}

// Bound cones -sqrt(D) <= member <= sqrt(D), or member = 0 when D is within
// the tolerance.
void boundpair(conict *rec, int64_t r, double D)
{
  if (rec->tolcon >= 2.0 * D) {
    conic_appendzerocone(rec, r);
  } else {
    conic_appendgreater(rec, r, -std::sqrt(D));
    conic_appendless(rec, r, std::sqrt(D));
  }
}

// Constants that pin the one non-constant member at zero (D within the
// tolerance) with a root constant away from zero: the cone's dual at that
// point lies on the ray opposite the constants and has no entry at the
// member, so an optimum's dual gives the member none, while a zero cone in
// its place takes any. A reduced answer that gave it one (-2.83 beside the
// rotated roots 0 and 2.01) came back only along that ray, with root duals
// of 5.7e8 that spread through the rows and left the answer unknown, or
// optimal with entries of 1e7. Such a cone stays for the optimizer, whose
// duals keep the cone's own complementarity. At the apex the zero cone is
// exact: the roots' duals meet zero constants.
bool pinnedoffapex(const conict *rec, double root, double D)
{
  return rec->tolcon >= 2.0 * D && root > rec->tolzero;
}

int32_t illposed(conict *rec, int32_t k, int32_t q)
{
  double y[3] = {0.0, 0.0, 0.0};
  y[q] = 1.0;
  return conic_certificate(rec, k, y, ZLM_PRO_STA_ILL_POSED, ZLM_SOL_STA_PRIM_ILLPOSED_CER);
}

int32_t nonconstants(const std::vector<conic_membert> &m, int32_t *last)
{
  int32_t r = 0;
  for (size_t i = 0; i < m.size(); ++i)
    if (m[i].kind != 0) {
      ++r;
      *last = static_cast<int32_t>(i);
    }
  return r;
}

}  // namespace

static int32_t reduceinf(conict *rec, int32_t k)
{
  CONIC_ASSERT(rec, conic_getconesize(rec, k) > 0);
  std::vector<conic_membert> m = conic_classifycone(rec, k);
  return impliedbound(rec, m[0]);
}

int32_t conic_reducepinf(conict *rec, int32_t k)
{
  CONIC_ASSERT(rec, conic_conetype(rec, k) == CONIC_PINF);
  return reduceinf(rec, k);
}

int32_t conic_reducedinf(conict *rec, int32_t k)
{
  CONIC_ASSERT(rec, conic_conetype(rec, k) == CONIC_DINF);
  return reduceinf(rec, k);
}

int32_t conic_reducequad(conict *rec, int32_t k)
{
  CONIC_ASSERT(rec, conic_conetype(rec, k) == CONIC_QUAD);
  int32_t d = conic_getconesize(rec, k);
  CONIC_ASSERT(rec, d > 0);
  std::vector<conic_membert> m = conic_classifycone(rec, k);
  if (impliedbound(rec, m[0])) return 1;
  m = conic_classifycone(rec, k);
  int32_t w = -1, r = nonconstants(m, &w);
  if (r == 0) return conic_normalizequadratic(rec, k);
  if (r >= 2) return 0;
  if (w == 0) {
    if (conic_reserve(rec, 1, 1, 0, 0)) return 1;
    std::vector<double> tail;
    for (int32_t i = 1; i < d; ++i) tail.push_back(m[i].value);
    double n = d > 1 ? rec->mathenv->k.nrm2(d - 1, tail.data(), 1) : 0.0;
    if (n <= 0.0 ? pushints(rec, CHG_QUADRATIC_ROOT_ONLY, {k, rec->numcone})
                 : pushvalues(rec, CHG_QUADRATIC_ONE_NONCONSTANT, k, 0, m))
      return 1;
    conic_appendgreater(rec, row(rec, k, 0), n <= 0.0 ? 0.0 : n);
    conic_setbit(rec->coneremoved, k);
    return 0;
  }
  std::vector<double> t(d), proj(d), polar(d);
  for (int32_t i = 0; i < d; ++i) t[i] = i == w ? 0.0 : m[i].value;
  double dist = 0.0;
  mathext_projquadcone(rec->mathenv, d, t.data(), proj.data(), polar.data(), &dist);
  if (dist > rec->toldist) {
    for (double &p : polar) p = -p;
    if (conic_certificate(rec, k, polar.data(), ZLM_PRO_STA_PRIM_INFEAS,
                          ZLM_SOL_STA_PRIM_INFEAS_CER))
      return 1;
    rec->conesta[k] = 8;
    conic_certstatuskeys(rec);
    return 0;
  }
  double D = t[0] * t[0] - rec->mathenv->k.sumsq(d - 1, t.data() + 1, 1);
  if (pinnedoffapex(rec, t[0], D)) return 0;
  if (conic_reserve(rec, 2, 2, 0, 0)) return 1;
  if (pushvalues(rec, CHG_QUADRATIC_ONE_NONCONSTANT, k, w, m)) return 1;
  boundpair(rec, row(rec, k, w), D);
  conic_setbit(rec->coneremoved, k);
  return 0;
}

int32_t conic_reducerquad(conict *rec, int32_t k)
{
  CONIC_ASSERT(rec, conic_conetype(rec, k) == CONIC_RQUAD);
  int32_t d = conic_getconesize(rec, k);
  CONIC_ASSERT(rec, d > 1);
  for (int32_t p = 0; p < 2 && rec->prosta == 0; ++p) {
    std::vector<conic_membert> m = conic_classifycone(rec, k);
    if (impliedbound(rec, m[p])) return 1;
  }
  std::vector<conic_membert> m = conic_classifycone(rec, k);
  int32_t w = -1, r = nonconstants(m, &w);
  bool c0 = m[0].kind == 0, c1 = m[1].kind == 0, tailconst = true, tailzero = true;
  for (int32_t i = 2; i < d; ++i) {
    if (m[i].kind != 0) tailconst = false;
    if (m[i].kind != 0 || m[i].value != 0.0) tailzero = false;
  }
  if (r == 1 && c0 && c1) {
    std::vector<double> t(d), proj(d), polar(d);
    t[0] = (m[0].value + m[1].value) / kSqrt2;
    t[1] = (m[0].value - m[1].value) / kSqrt2;
    for (int32_t i = 2; i < d; ++i) t[i] = i == w ? 0.0 : m[i].value;
    double dist = 0.0;
    mathext_projquadcone(rec->mathenv, d, t.data(), proj.data(), polar.data(), &dist);
    if (dist > rec->tolzero) {
      std::vector<double> y(d);
      y[0] = -(polar[0] + polar[1]) / kSqrt2;
      y[1] = -(polar[0] - polar[1]) / kSqrt2;
      for (int32_t i = 2; i < d; ++i) y[i] = -polar[i];
      if (conic_certificate(rec, k, y.data(), ZLM_PRO_STA_PRIM_INFEAS,
                            ZLM_SOL_STA_PRIM_INFEAS_CER))
        return 1;
      rec->conesta[k] = 8;
      return 0;
    }
    double J = t[0] * t[0] - rec->mathenv->k.sumsq(d - 1, t.data() + 1, 1);
    if (pinnedoffapex(rec, t[0], J)) return 0;
    if (conic_reserve(rec, 2, 2, 0, 0)) return 1;
    if (pushvalues(rec, CHG_ROTATED_QUADRATIC_ONE_NONCONSTANT, k, w, m)) return 1;
    boundpair(rec, row(rec, k, w), J);
    conic_setbit(rec->coneremoved, k);
    return 0;
  }
  if (r == 1 && c0 != c1 && tailconst) {
    int32_t q = c0 ? 0 : 1, p = 1 - q;
    double Q = m[q].value, H = 0.0;
    for (int32_t i = 2; i < d; ++i) H += m[i].value * m[i].value;
    // Constants within rounding of zero are the zeros they stand for, as for
    // the power cone's left constants: beside a zero root constant, a tail
    // constant of -2.2e-16 from the sums of fixed members gave a certificate
    // of infeasibility worth 5e-32, which proves nothing.
    if (Q < 0.0 && Q >= -rec->tolvar) Q = 0.0;
    if (std::sqrt(H) <= rec->tolzero) H = 0.0;
    if (Q < 0.0 || (Q == 0.0 && H > 0.0)) {
      std::vector<double> y(d, 0.0);
      if (Q < 0.0) {
        y[q] = 1.0;
      } else {
        y[p] = rec->tolcert;
        y[q] = H / rec->tolcert;
        for (int32_t i = 2; i < d; ++i) y[i] = -m[i].value;
      }
      if (conic_certificate(rec, k, y.data(), ZLM_PRO_STA_PRIM_INFEAS,
                            ZLM_SOL_STA_PRIM_INFEAS_CER))
        return 1;
      rec->conesta[k] = 7;
      return 0;
    }
    if (conic_reserve(rec, 1, 1, 0, 0)) return 1;
    double bound = 0.0;
    int32_t fail;
    if (Q > 0.0 && H > 0.0) {
      fail = pushvalues(rec, CHG_ROTATED_QUADRATIC_ONE_NONCONSTANT, k, p, m);
      bound = H / (2.0 * Q);
    } else if (Q > 0.0) {
      fail = pushints(rec, CHG_ROTATED_QUADRATIC_ONLY_ONE_LOWER, {k, p, rec->numcone});
    } else {
      fail = pushints(rec, CHG_ROTATED_QUADRATIC_ZERO_ROOT, {k, q, rec->numcone});
    }
    if (fail) return 1;
    conic_appendgreater(rec, row(rec, k, p), bound);
    conic_setbit(rec->coneremoved, k);
    return 0;
  }
  if (r == 2 && !c0 && !c1 && tailzero) {
    if (conic_reserve(rec, 2, 2, 0, 0)) return 1;
    if (pushints(rec, CHG_ROTATED_QUADRATIC_ZERO_TAIL, {k, rec->numcone})) return 1;
    conic_appendgreater(rec, row(rec, k, 0), 0.0);
    conic_appendgreater(rec, row(rec, k, 1), 0.0);
    conic_setbit(rec->coneremoved, k);
  }
  return 0;
}

int32_t conic_reducepexp(conict *rec, int32_t k)
{
  CONIC_ASSERT(rec, conic_conetype(rec, k) == CONIC_PEXP && conic_getconesize(rec, k) == 3);
  for (int32_t p = 0; p < 2; ++p) {
    std::vector<conic_membert> m = conic_classifycone(rec, k);
    if (impliedbound(rec, m[p])) return 1;
  }
  return 0;
}

int32_t changeprimalpowertoquadratic(conict *rec, int32_t k)
{
  int32_t n = conic_getconesize(rec, k);
  CONIC_ASSERT(rec, k < rec->numcone && n > 1 && conic_getcone(rec, k)->nleft == 1);
  int64_t fnz = 0;
  for (int32_t i = 0; i < n; ++i) fnz += conic_getfrowlen(__LINE__, rec, row(rec, k, i));
  if (conic_reserve(rec, 1, n, 2, fnz)) return 1;
  conic_scratch<int64_t> scratch(rec, n);
  int64_t *list = scratch.get();
  if (!list) return 1;
  int32_t c = rec->numcone;
  int32_t fail = pushints(rec, CHG_PRIMAL_POWER_TO_QUADRATIC, {k, c});
  if (!fail) {
    conic_setbit(rec->coneremoved, k);
    for (int32_t i = 0; i < n; ++i) list[i] = row(rec, k, i);
    conic_appendquadcone(rec, n, list);
    CONIC_ASSERT(rec, !conic_bit(rec->coneremoved, c));
  }
  return fail;
}

int32_t conic_powertolower(conict *rec, int32_t k, const std::vector<conic_membert> &m)
{
  CONIC_ASSERT(rec, m.size() == 3 && m[2].kind == 0 && (m[0].kind == 0) != (m[1].kind == 0));
  int32_t q = m[0].kind == 0 ? 0 : 1, p = 1 - q;
  const double *alpha = conic_getcone(rec, k)->alpha;
  double vq = m[q].value, z = m[2].value;
  // A right member within rounding of zero is the zero it stands for: with
  // the left constant 0 the cone then only asks the other left member to be
  // nonnegative, where a right member of 3.6e-16 from the sums of fixed
  // members gave a certificate of ill-posedness.
  if (std::fabs(z) <= rec->tolzero) z = 0.0;
  if (!(vq > 0.0 || z == 0.0)) return illposed(rec, k, q);
  if (conic_reserve(rec, 1, 1, 0, 0)) return 1;
  conic_chg chg(rec, 32, CHG_PRIMAL_POWER_TO_LOWER);
  chg.put(k);
  chg.put(p);
  chg.put(rec->numcone);
  chg.put(vq);
  chg.put(z);
  if (chg.commit()) return 1;
  double f = std::pow(std::fabs(z) / std::pow(std::max(vq, 1e-14), alpha[q]), 1.0 / alpha[p]);
  conic_appendgreater(rec, row(rec, k, p), f);
  conic_setbit(rec->coneremoved, k);
  return 0;
}

int32_t conic_powertorange(conict *rec, int32_t k, const std::vector<conic_membert> &m)
{
  CONIC_ASSERT(rec, m.size() == 3 && m[0].kind == 0 && m[1].kind == 0 && m[2].kind != 0);
  double v0 = m[0].value, v1 = m[1].value;
  // Both left constants zero leave the right member zero, a zero cone whose
  // dual u the cone's dual (a0 |u|, a1 |u|, u) carries. One zero beside a
  // positive one pins it at zero away from the apex, where the cone's dual
  // has no right entry (pinnedoffapex): the cone stays for the optimizer,
  // as the problem may have an optimum whose duals need none there.
  bool zero = v0 <= rec->tolvar && v1 <= rec->tolvar;
  if (!zero && (v0 <= 0.0 || v1 <= 0.0)) return 0;
  const double *alpha = conic_getcone(rec, k)->alpha;
  double b = std::pow(v0, alpha[0]) * std::pow(v1, alpha[1]);
  if (conic_reserve(rec, zero ? 1 : 2, zero ? 1 : 2, 0, 0)) return 1;
  conic_chg chg(rec, 28, CHG_PRIMAL_POWER_TO_RANGE);
  chg.put(k);
  chg.put(rec->numcone);
  chg.put(v0);
  chg.put(v1);
  if (chg.commit()) return 1;
  if (zero) {
    conic_appendzerocone(rec, row(rec, k, 2));
  } else {
    conic_appendgreater(rec, row(rec, k, 2), -b);
    conic_appendless(rec, row(rec, k, 2), b);
  }
  conic_setbit(rec->coneremoved, k);
  return 0;
}

int32_t conic_reduceppow(conict *rec, int32_t k)
{
  CONIC_ASSERT(rec, conic_conetype(rec, k) == CONIC_PPOW);
  const conicconet *cone = conic_getcone(rec, k);
  int32_t d = cone->size, nleft = cone->nleft;
  if (d == 0) return conic_removecone(rec, k);
  CONIC_ASSERT(rec, !(nleft == 2 && cone->alpha[0] == 0.5));
  if (nleft == 1) return changeprimalpowertoquadratic(rec, k);
  std::vector<conic_membert> m = conic_classifycone(rec, k);
  int32_t nconstleft = 0;
  std::vector<double> y(d, 0.0);
  bool negative = false;
  // A constant left member proves infeasibility only when it is negative
  // beyond the tolerance: the constants of a dualized problem carry
  // rounding, and -2.2e-16 gave a certificate of that objective, which
  // proves nothing. Within the tolerance it counts as the zero it is.
  for (int32_t i = 0; i < nleft; ++i)
    if (m[i].kind == 0) {
      ++nconstleft;
      if (m[i].value < -rec->tolvar) {
        y[i] = 1.0;
        negative = true;
      }
    }
  if (negative)
    return conic_certificate(rec, k, y.data(), ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_PRIM_INFEAS_CER);
  int32_t c = 0;
  for (int32_t i = 0; i < std::min(d, 3); ++i) c += m[i].kind == 0;
  if (c == 2 && d == 3 && nleft == 2) {
    CONIC_ASSERT(rec, nconstleft > 0);
    return nconstleft == 2 ? conic_powertorange(rec, k, m) : conic_powertolower(rec, k, m);
  }
  int32_t w = -1;
  if (nonconstants(m, &w) == 0) {
    std::vector<double> v(d), proj(d), polar(d);
    for (int32_t i = 0; i < d; ++i) v[i] = m[i].value;
    double dist = 0.0;
    mathext_projpowcone(rec->env, rec->mathenv, d, nleft, cone->alpha, v.data(), proj.data(),
                        polar.data(), &dist);
    if (dist <= rec->tolvar) return conic_removecone(rec, k);
    for (int32_t i = 0; i < d; ++i) y[i] = -polar[i];
    return conic_certificate(rec, k, y.data(), ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_PRIM_INFEAS_CER);
  }
  return 0;
}
