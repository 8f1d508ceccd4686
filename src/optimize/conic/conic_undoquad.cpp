// Undo of the changes to quadratic, rotated quadratic, infinity-norm and
// domain cones on the restoration working set: the member duals of the
// replaced cone are rebuilt from those of its replacements, and the
// replacements are dropped from the end of the working set's cones.
#include <algorithm>
#include <cmath>
#include <vector>

#include "optimize/conic/conic_undo.h"
#include "zolma.h"

namespace {

constexpr double kSqrt2 = 1.4142135623730951;

// The scatter without the fixed-bit test: onto every variable of F row r.
void plainscatter(conic_restoret *w, int64_t r, double u)
{
  conic_scatterdual(w->rec, r, u, w->slx, w->sux);
}

int64_t memberrow(conic_restoret *w, int32_t k, int32_t i)
{
  return conic_getconemembers(w->rec, k)[i];
}

// Value of F row r with the bounds the reformulation left.
double rowvalue(conict *rec, int64_t r)
{
  int32_t len;
  const int32_t *var;
  const double *val;
  double constant;
  conic_getfrow(__LINE__, rec, r, &len, &var, &val, &constant);
  for (int32_t e = 0; e < len; ++e) constant += val[e] * rec->blx[var[e]];
  return constant;
}

int32_t undo_normalize(conic_restoret *w, int32_t type)
{
  conict *rec = w->rec;
  stkrect *st = rec->changes;
  int32_t k = conic_read<int32_t>(st), c = conic_read<int32_t>(st);
  int32_t d = conic_getconesize(rec, k);
  conic_scratch<int32_t> permblock(rec, d);
  conic_scratch<double> scaleblock(rec, d), valueblock(rec, d);
  int32_t *perm = permblock.get();
  double *scale = scaleblock.get(), *value = valueblock.get();
  if (d > 0 && (!perm || !scale || !value)) return 1;
  if (d > 0) {
    stkrec_read(st, sizeof(int32_t) * d, perm);
    stkrec_read(st, sizeof(double) * d, scale);
  }
  int32_t nconst = conic_read<int32_t>(st), nzero = conic_read<int32_t>(st);
  int32_t m = d - nconst;
  w->conesta[k] = w->conesta[c];
  for (int32_t v = 0; v < m; ++v) conic_u(w, k, perm[v]) = scale[v] * conic_u(w, c, v);
  double norm = 0.0;
  for (int32_t v = 0; v < d; ++v) value[v] = 0.0;
  for (int32_t v = m; v < m + nconst - nzero; ++v) {
    value[v] = rowvalue(rec, memberrow(w, k, perm[v]));
    norm += value[v] * value[v];
  }
  norm = std::sqrt(norm);
  double g = 0.0;
  if (nzero < nconst)
    g = conic_u(w, c, m);
  else
    CONIC_ASSERT(rec, conic_getconesize(rec, c) == m);
  for (int32_t v = m; v < m + nconst - nzero; ++v) {
    double u = value[v] * g / norm;
    conic_u(w, k, perm[v]) = u;
    plainscatter(w, memberrow(w, k, perm[v]), u);
  }
  for (int32_t v = m + nconst - nzero; v < d; ++v) conic_u(w, k, perm[v]) = 0.0;
  if (type == CHG_NORMALIZE_QUADRATIC)
    for (int32_t i = 0; i < d; ++i) conic_getfrowlen(__LINE__, rec, memberrow(w, k, i));
  conic_setbit(w->coneremoved, c);
  conic_clearbit(w->coneremoved, k);
  --w->numcone;
  return 0;
}

// The fixed-variable scatter of member i of cone k.
void scatter(conic_restoret *w, int32_t k, int32_t i)
{
  conic_undoscatterdual(w->rec, w, memberrow(w, k, i), conic_u(w, k, i));
}

double sumsq(const double *v, int32_t d, int32_t from, int32_t skip)
{
  double s = 0.0;
  for (int32_t i = from; i < d; ++i)
    if (i != skip) s += v[i] * v[i];
  return s;
}

// Status of cone k from a greater/less pair at c and c + 1.
int32_t pairstatus(conic_restoret *w, int32_t c)
{
  return w->conesta[c] == 7 && w->conesta[c + 1] == 7 ? 7 : 8;
}

// The root's dual of a cone of size d whose other members' duals are set:
// the scaled root constant v, raised to the norm of the others where it
// falls short of it, so that the dual lies in the dual cone. The scaled
// constants alone miss the cone by about |u| / (2e8 w0) for a member dual u
// and a root constant w0: nothing for a root of 1, everything for a root
// that is zero up to the rounding of fixed members (7.5e-18 left the roots'
// duals at 1e-9 beside a member dual of 1.25).
double rootdual(conic_restoret *w, int32_t k, int32_t d, double v)
{
  double n = 0.0;
  for (int32_t i = 1; i < d; ++i) n += conic_u(w, k, i) * conic_u(w, k, i);
  return std::max(v, std::sqrt(n));
}

// Payload of a one-non-constant rewrite: cone k, position p of the
// non-constant member, first new cone c, and the d member constants.
struct oneconst {
  int32_t k, p, c, d;
  conic_scratch<double> values;
  oneconst(conict *rec, stkrect *st)
      : k(conic_read<int32_t>(st)), p(conic_read<int32_t>(st)), c(conic_read<int32_t>(st)),
        d(conic_getconesize(rec, k)), values(rec, d)
  {
    if (values.get()) stkrec_read(st, sizeof(double) * d, values.get());
  }
  bool ok() { return d == 0 || values.get(); }
};

int32_t undo_quadoneconst(conic_restoret *w)
{
  conict *rec = w->rec;
  oneconst r(rec, rec->changes);
  if (!r.ok()) return 1;
  int32_t k = r.k, p = r.p, c = r.c, d = r.d;
  double *wv = r.values.get();
  if (p == 0) {
    CONIC_ASSERT(rec, c == w->numcone - 1);
    w->conesta[k] = w->conesta[c];
    double y = conic_u(w, c, 0);
    conic_u(w, k, 0) = y;
    scatter(w, k, 0);
    double N = std::sqrt(sumsq(wv, d, 1, -1));
    for (int32_t i = 1; i < d; ++i) {
      conic_u(w, k, i) = -wv[i] * y / N;
      scatter(w, k, i);
    }
    --w->numcone;
  } else {
    CONIC_ASSERT(rec, p < d);
    double S = sumsq(wv, d, 1, p);
    if (conic_conetype(rec, c) == CONIC_EQZERO) {
      CONIC_ASSERT(rec, c == w->numcone - 1);
      w->conesta[k] = 8;
      // The zero cone's dual u is the member's own dual, sign included (the
      // member's reduced cost rests on it); the constants take a large
      // multiple of |u|.
      double u = conic_u(w, c, 0), f = std::fabs(u);
      for (int32_t i = 1; i < d; ++i) conic_u(w, k, i) = i == p ? u : -wv[i] * f * 1e8;
      conic_u(w, k, 0) = rootdual(w, k, d, wv[0] * f * 1e8);
      --w->numcone;
    } else {
      CONIC_ASSERT(rec, c + 1 == w->numcone - 1);
      double B = std::sqrt(std::max(wv[0] * wv[0] - S, 0.0));
      if (B <= 0.0) {
        sysenv_printf(rec->env, "All fixed but one ill posed case\n");
        CONIC_ASSERT(rec, false);
      }
      w->conesta[k] = pairstatus(w, c);
      double delta = conic_u(w, c, 0) - conic_u(w, c + 1, 0);
      conic_u(w, k, 0) = wv[0] * delta / B;
      for (int32_t i = 1; i < d; ++i)
        conic_u(w, k, i) = i == p ? conic_u(w, c, 0) + conic_u(w, c + 1, 0) : -wv[i] * delta / B;
      w->numcone -= 2;
    }
    for (int32_t i = 0; i < d; ++i) scatter(w, k, i);
  }
  conic_clearbit(w->coneremoved, k);
  return 0;
}

int32_t undo_rquadoneconst(conic_restoret *w)
{
  conict *rec = w->rec;
  oneconst r(rec, rec->changes);
  if (!r.ok()) return 1;
  int32_t k = r.k, p = r.p, c = r.c, d = r.d;
  double *wv = r.values.get();
  if (p <= 1) {
    double L = std::sqrt(sumsq(wv, d, 2, -1)), wo = wv[1 - p];
    w->conesta[k] = w->conesta[c];
    double y = conic_u(w, c, 0);
    conic_u(w, k, p) = y;
    scatter(w, k, p);
    conic_u(w, k, 1 - p) = (L / wo) * (L / wo) * y * 0.5;
    scatter(w, k, 1 - p);
    for (int32_t i = 2; i < d; ++i) {
      conic_u(w, k, i) = -wv[i] * y / wo;
      scatter(w, k, i);
    }
    --w->numcone;
  } else {
    CONIC_ASSERT(rec, p < d);
    double r0 = (wv[0] + wv[1]) / kSqrt2, r1 = (wv[0] - wv[1]) / kSqrt2;
    if (conic_conetype(rec, c) == CONIC_EQZERO) {
      // As for the quadratic cone, on the rotated roots.
      w->conesta[k] = 8;
      double f = std::fabs(conic_u(w, c, 0)) * 1e8;
      conic_u(w, k, 1) = -r1 * f;
      for (int32_t i = 2; i < d; ++i) conic_u(w, k, i) = i == p ? conic_u(w, c, 0) : -wv[i] * f;
      conic_u(w, k, 0) = rootdual(w, k, d, r0 * f);
      --w->numcone;
    } else {
      double B = std::sqrt(std::max(r0 * r0 - r1 * r1 - sumsq(wv, d, 2, p), 0.0));
      w->conesta[k] = pairstatus(w, c);
      double delta = conic_u(w, c, 0) - conic_u(w, c + 1, 0);
      conic_u(w, k, 0) = r0 * delta / B;
      conic_u(w, k, 1) = -r1 * delta / B;
      for (int32_t i = 2; i < d; ++i)
        conic_u(w, k, i) = i == p ? conic_u(w, c, 0) + conic_u(w, c + 1, 0) : -wv[i] * delta / B;
      conic_setbit(w->coneremoved, c);
      conic_setbit(w->coneremoved, c + 1);
      w->numcone -= 2;
    }
    double a = conic_u(w, k, 0), b = conic_u(w, k, 1);
    conic_u(w, k, 0) = (a + b) / kSqrt2;
    conic_u(w, k, 1) = (a - b) / kSqrt2;
    for (int32_t i = 0; i < d; ++i) scatter(w, k, i);
  }
  conic_clearbit(w->coneremoved, k);
  return 0;
}

}  // namespace

int32_t conic_undoquadratic(conic_restoret *w, int32_t type)
{
  conict *rec = w->rec;
  stkrect *st = rec->changes;
  switch (type) {
    case CHG_NORMALIZE_QUADRATIC:
    case CHG_NORMALIZE_ROTATED_QUADRATIC:
      return undo_normalize(w, type);
    case CHG_ROOT_LOWER_BOUND: {
      int32_t k = conic_read<int32_t>(st), p = conic_read<int32_t>(st), j = conic_read<int32_t>(st);
      double a = conic_read<double>(st);
      conic_read<double>(st);
      // The bound x_j >= -v/a (x_j <= -v/a for a < 0) is a x_j + v >= 0: its
      // dual moves onto the root member's dual, divided by the coefficient.
      bool lower = a >= 0.0;
      int32_t key = lower ? ZLM_SK_LOW : ZLM_SK_UPR;
      double &dual = lower ? w->slx[j] : w->sux[j];
      if (w->skx[j] == key) w->skx[j] = ZLM_SK_SUPBAS;
      conic_u(w, k, p) += lower ? dual / a : -dual / a;
      dual = 0.0;
      conic_clearbit(w->bkx, 3 * static_cast<int64_t>(j) + (lower ? 0 : 1));
      return 0;
    }
    case CHG_ROTATED_QUADRATIC_TO_QUADRATIC: {
      int32_t k = conic_read<int32_t>(st), c = conic_read<int32_t>(st);
      int32_t d = conic_getconesize(rec, k);
      CONIC_ASSERT(rec, conic_getconesize(rec, c) == d && w->conesta[c] >= 0 && w->conesta[c] < 11);
      w->conesta[k] = w->conesta[c];
      double first = conic_u(w, c, 0), last = conic_u(w, c, d - 1);
      // Members 1 .. d-2 of c move one place up in k (k's positions 2 .. d-1).
      for (int32_t i = d - 1; i >= 2; --i) conic_u(w, k, i) = conic_u(w, c, i - 1);
      conic_u(w, k, 0) = (first + last) / kSqrt2;
      conic_u(w, k, 1) = (first - last) / kSqrt2;
      plainscatter(w, memberrow(w, k, 0), conic_u(w, k, 0));
      plainscatter(w, memberrow(w, k, 1), conic_u(w, k, 1));
      conic_clearbit(w->coneremoved, k);
      conic_setbit(w->coneremoved, c);
      --w->numcone;
      return 0;
    }
    case CHG_QUADRATIC_ROOT_ONLY: {
      int32_t k = conic_read<int32_t>(st), c = conic_read<int32_t>(st);
      // A status other than 7 or 8 from the optimizer is taken unchanged.
      w->conesta[k] = w->conesta[c];
      conic_u(w, k, 0) = conic_u(w, c, 0);
      scatter(w, k, 0);
      for (int32_t i = 1; i < conic_getconesize(rec, k); ++i) conic_u(w, k, i) = 0.0;
      conic_clearbit(w->coneremoved, k);
      --w->numcone;
      return 0;
    }
    case CHG_QUADRATIC_ONE_NONCONSTANT:
      return undo_quadoneconst(w);
    case CHG_ROTATED_QUADRATIC_ZERO_ROOT: {
      int32_t k = conic_read<int32_t>(st), q = conic_read<int32_t>(st), c = conic_read<int32_t>(st);
      w->conesta[k] = w->conesta[c];
      conic_u(w, k, q) = 0.0;
      conic_u(w, k, 1 - q) = conic_u(w, c, 0);
      for (int32_t i = 2; i < conic_getconesize(rec, k); ++i) conic_u(w, k, i) = 0.0;
      conic_clearbit(w->coneremoved, k);
      --w->numcone;
      return 0;
    }
    case CHG_ROTATED_QUADRATIC_ONE_NONCONSTANT:
      return undo_rquadoneconst(w);
    case CHG_ROTATED_QUADRATIC_ZERO_TAIL: {
      int32_t k = conic_read<int32_t>(st), c = conic_read<int32_t>(st);
      w->conesta[k] = w->conesta[c];
      conic_u(w, k, 0) = conic_u(w, c, 0);
      conic_u(w, k, 1) = conic_u(w, c + 1, 0);
      scatter(w, k, 0);
      scatter(w, k, 1);
      for (int32_t i = 2; i < conic_getconesize(rec, k); ++i) conic_u(w, k, i) = 0.0;
      conic_clearbit(w->coneremoved, k);
      w->numcone -= 2;
      return 0;
    }
    case CHG_ROTATED_QUADRATIC_ONLY_ONE_LOWER: {
      int32_t k = conic_read<int32_t>(st), p = conic_read<int32_t>(st), c = conic_read<int32_t>(st);
      CONIC_ASSERT(rec, p == 0 || p == 1);
      w->conesta[k] = w->conesta[c];
      conic_u(w, k, 1 - p) = 0.0;
      conic_u(w, k, p) = conic_u(w, c, 0);
      scatter(w, k, p);
      for (int32_t i = 2; i < conic_getconesize(rec, k); ++i) conic_u(w, k, i) = 0.0;
      conic_clearbit(w->coneremoved, k);
      --w->numcone;
      return 0;
    }
    case CHG_SPLIT_ZERO_DOMAIN: {
      int32_t k = conic_read<int32_t>(st), c = conic_read<int32_t>(st);
      int32_t n = conic_getconesize(rec, k);
      w->conesta[k] = 8;
      for (int32_t i = 0; i < n; ++i) {
        conic_u(w, k, i) = conic_u(w, c + i, 0);
        conic_setbit(w->coneremoved, c + i);
      }
      w->numcone -= n;
      return 0;
    }
    case CHG_REMOVE_FREE_DOMAIN: {
      int32_t k = conic_read<int32_t>(st);
      w->conesta[k] = 7;
      for (int32_t i = 0; i < conic_getconesize(rec, k); ++i) conic_u(w, k, i) = 0.0;
      return 0;
    }
    case CHG_2D_PRIMAL_INF_NORM_TO_QUADRATIC:
    case CHG_2D_DUAL_INF_NORM_TO_QUADRATIC:
      // A replacement on the same members: the duals are copied.
      return conic_undopower(w, type);
    default:
      sysenv_fatal(rec->env, __FILE__, __LINE__, "No undo for change type %d\n", type);
  }
}
