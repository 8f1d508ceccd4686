// Estimate of ‖B⁻¹‖₁ for the factored lu object by at most five forward and
// five backward dense solves (Hager's method): starting from x = (1/n, …, 1/n),
// v = B⁻¹x, e = ‖v‖₁, z = B⁻ᵀ·sign(v), and x moves to the unit vector of the
// largest |z_g| until e stops growing.
//
// Result: 0 with the estimate; 25 when the object is not square; 15 when it is
// not factored or empty; 18 when a forward solve reached 1e24 times a pivot.
// The estimate is −1 on every failure.
#include <cmath>

#include "cpub/sysenv.h"
#include "lu/lu.h"

namespace {

constexpr const char *SRC = "src/lu/lucond";

}  // namespace

int32_t lucond_estimate(lut *o, double *estimate, double *v, int64_t wsize, double *w)
{
  *estimate = -1;
  if (o->nrow != o->ncol) return LU_RES_NOTSQUARE;
  if (o->factormode != 3 || o->nrow <= 0) return LU_RES_NOTFACTORED;
  const int32_t n = o->nrow;
  sysenv_assert(o->env, SRC, __LINE__, n > 0 && wsize >= 2 * static_cast<int64_t>(n));
  double *x = w, *s = w + n;
  for (int32_t i = 0; i < n; ++i) {
    x[i] = 1.0 / n;
    s[i] = 0;
  }
  double d = 0, e = 0;
  for (int32_t it = 0;;) {
    if (lufslv_solvedenseguarded(o, 1e24, x, v) == LU_RES_BOUND) {
      for (int32_t i = 0; i < 2 * n; ++i) w[i] = 0;
      return LU_RES_OVERFLOW;
    }
    e = 0;
    for (int32_t j = 0; j < n; ++j) {
      e += std::fabs(v[j]);
      s[j] = v[j] > 0 ? 1.0 : (v[j] < 0 ? -1.0 : 0.0);
    }
    if (e <= d) break;
    lubslv_solvedense(o, s, x);
    int32_t g = 0;
    for (int32_t i = 1; i < n; ++i)
      if (std::fabs(x[i]) > std::fabs(x[g])) g = i;
    if (it > 0 && e >= std::fabs(x[g])) break;
    for (int32_t i = 0; i < n; ++i) x[i] = 0;
    x[g] = 1;
    if (++it > 4) break;
    d = e;
  }
  for (int32_t i = 0; i < 2 * n; ++i) w[i] = 0;
  *estimate = e;
  return LU_RES_OK;
}
