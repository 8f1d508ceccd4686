// Undo of the changes to quadratic, rotated quadratic, infinity-norm and
// domain cones on the restoration working set: the member duals of the
// replaced cone are rebuilt from those of its replacements, and the
// replacements are dropped from the end of the working set's cones.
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

void undo_normalize(conic_restoret *w, int32_t type)
{
  conict *rec = w->rec;
  stkrect *st = rec->changes;
  int32_t k = conic_read<int32_t>(st), c = conic_read<int32_t>(st);
  int32_t d = conic_getconesize(rec, k);
  std::vector<int32_t> perm(d);
  std::vector<double> scale(d);
  if (d > 0) {
    stkrec_read(st, sizeof(int32_t) * d, perm.data());
    stkrec_read(st, sizeof(double) * d, scale.data());
  }
  int32_t nconst = conic_read<int32_t>(st), nzero = conic_read<int32_t>(st);
  int32_t m = d - nconst;
  w->conesta[k] = w->conesta[c];
  for (int32_t v = 0; v < m; ++v) conic_u(w, k, perm[v]) = scale[v] * conic_u(w, c, v);
  double norm = 0.0;
  std::vector<double> value(d, 0.0);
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
}

}  // namespace

int32_t conic_undoquadratic(conic_restoret *w, int32_t type)
{
  conict *rec = w->rec;
  stkrect *st = rec->changes;
  switch (type) {
    case CHG_NORMALIZE_QUADRATIC:
    case CHG_NORMALIZE_ROTATED_QUADRATIC:
      undo_normalize(w, type);
      return 0;
    case CHG_ROOT_LOWER_BOUND: {
      int32_t k = conic_read<int32_t>(st), p = conic_read<int32_t>(st), j = conic_read<int32_t>(st);
      double a = conic_read<double>(st);
      conic_read<double>(st);
      if (w->skx[j] == ZLM_SK_LOW) w->skx[j] = ZLM_SK_SUPBAS;
      // x_j >= -v/a is a x_j + v >= 0: the bound's dual moves onto the root
      // member's dual, divided by the coefficient.
      conic_u(w, k, p) += w->slx[j] / a;
      w->slx[j] = 0.0;
      conic_clearbit(w->bkx, 3 * static_cast<int64_t>(j));
      return 0;
    }
    case CHG_ROTATED_QUADRATIC_TO_QUADRATIC: {
      int32_t k = conic_read<int32_t>(st), c = conic_read<int32_t>(st);
      int32_t d = conic_getconesize(rec, k);
      CONIC_ASSERT(rec, conic_getconesize(rec, c) == d && w->conesta[c] >= 0 && w->conesta[c] < 11);
      w->conesta[k] = w->conesta[c];
      std::vector<double> v(d);
      for (int32_t i = 0; i < d; ++i) v[i] = conic_u(w, c, i);
      conic_u(w, k, 0) = (v[0] + v[d - 1]) / kSqrt2;
      conic_u(w, k, 1) = (v[0] - v[d - 1]) / kSqrt2;
      for (int32_t i = 2; i < d; ++i) conic_u(w, k, i) = v[i - 1];
      plainscatter(w, memberrow(w, k, 0), conic_u(w, k, 0));
      plainscatter(w, memberrow(w, k, 1), conic_u(w, k, 1));
      conic_clearbit(w->coneremoved, k);
      conic_setbit(w->coneremoved, c);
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
    case CHG_2D_DUAL_INF_NORM_TO_QUADRATIC: {
      int32_t k = conic_read<int32_t>(st), c = conic_read<int32_t>(st);
      CONIC_ASSERT(rec, k >= 0 && k < w->numcone && c == w->numcone - 1 &&
                            conic_bit(rec->coneremoved, k));
      w->conesta[k] = w->conesta[c];
      for (int32_t i = 0; i < conic_getconesize(rec, k); ++i) conic_u(w, k, i) = conic_u(w, c, i);
      conic_clearbit(w->coneremoved, k);
      --w->numcone;
      return 0;
    }
    default:
      sysenv_fatal(rec->env, __FILE__, __LINE__, "No undo for change type %d\n", type);
  }
}
