// Refinement of the basic values and duals against the factored basis, all
// reduced costs from the duals, and gathering of the basic values. Too little
// work space is the fatal space error; nothing else fails.
#include "simplex/simplexvalues.h"

#include "cpub/rvector.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"

namespace {

void book(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t slot, int32_t k,
          const systimert *start)
{
  // A slot outside 0 to SIMPLEX_SLOTS - 1 books nothing. The callers fill start only while timing
  // is on, so par->timing has to be tested before start is used.
  if (par->timing && slot >= 0 && slot < SIMPLEX_SLOTS)
    simplex_timer_add(sys, par, stat, slot, k, start);
}

}  // namespace

void simplex_refine_xb(sysenvt *sys, const simplexparamt *par, int32_t slot, double tol,
                       simplexstatt *stat, int32_t m, int32_t n, const spmatt *a,
                       const spmatt *at, double *xc, double *xx, const int32_t *heading,
                       double *xb, lut *lu, double *resnorm, double *corrnorm, int64_t dsz,
                       double *dwork)
{
  (void)n;
  systimert start;
  if (par->timing) sysenv_timerstart(sys, &start);
  // dwork is split into the residual r and the correction d, m doubles each. A negative dsz counts
  // as no space instead of wrapping to a huge unsigned size.
  sysenv_checkspace(sys, __FILE__, __LINE__, 2 * static_cast<uint64_t>(m),
                    static_cast<uint64_t>(dsz < 0 ? 0 : dsz));
  SYSENV_ASSERT(sys, xc != nullptr || m == 0);
  if (resnorm) *resnorm = 0.0;
  if (corrnorm) *corrnorm = 0.0;
  if (m > 0) {
    double *r = dwork, *d = dwork + m;
    // The residual reads the basic values from xc and xx, not from xb, so both must hold the
    // current xb first.
    usimplex_scatter_xb(sys, m, heading, xc, xx, xb);
    rvec_copy(m, xc, r);
    spmat_mulvec(0, -1.0, a, at, xx, 1.0, r);
    const double rn = rvec_maxabs(m, r);
    if (resnorm) *resnorm = rn;
    // The norm reported is that of the residual before the correction; it is not measured again
    // afterwards. Below tol, xb stays as it is and corrnorm stays 0.
    if (rn >= tol) {
      lufslv_solvedense(lu, r, d);
      if (corrnorm) *corrnorm = rvec_maxabs(m, d);
      rvec_axpy(m, 1.0, d, xb);
      usimplex_scatter_xb(sys, m, heading, xc, xx, xb);
    }
  }
  book(sys, par, stat, slot, SIMPLEX_TIMER_FORMXB, &start);
}

void simplex_refine_y(sysenvt *sys, const simplexparamt *par, int32_t slot, double tol,
                      simplexstatt *stat, int32_t m, int32_t n, const double *cs, const double *c,
                      const spmatt *a, double *y, const double *sc, const double *sx,
                      const int32_t *heading, lut *lu, double *resnorm, double *corrnorm,
                      int64_t dsz, double *dwork)
{
  (void)n;
  sysenv_checkspace(sys, __FILE__, __LINE__, 2 * static_cast<uint64_t>(m),
                    static_cast<uint64_t>(dsz < 0 ? 0 : dsz));
  systimert start;
  if (par->timing) sysenv_timerstart(sys, &start);
  double *r = dwork, *dy = dwork + m;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t k = heading[i];
    // A logical has column -e_k, so its reduced cost is cs + y. With cs = 0, sc = 3 and y = 2, r
    // is -1; for a basis of that logical alone -dy = -1, so y becomes 3 and matches sc.
    if (k < m)
      r[i] = cs[k] - sc[k] + y[k];
    else
      r[i] = c[k - m] - sx[k - m] - spmat_dotvec(a, k - m, y);
  }
  const double rn = m > 0 ? rvec_maxabs(m, r) : 0.0;
  if (resnorm) *resnorm = rn;
  if (corrnorm) *corrnorm = 0.0;
  if (m > 0 && rn >= tol) {
    lubslv_solvedense(lu, r, dy);
    if (corrnorm) *corrnorm = rvec_maxabs(m, dy);
    // Only y moves here; sc and sx are the targets and stay untouched.
    rvec_axpy(m, 1.0, dy, y);
  }
  book(sys, par, stat, slot, SIMPLEX_TIMER_FORMS, &start);
}

void simplex_dual_slacks(sysenvt *sys, const simplexparamt *par, int32_t m, int32_t n,
                         const double *cs, const double *c, const spmatt *a, const spmatt *at,
                         const double *y, double *sc, double *sx)
{
  (void)sys;
  (void)par;
  rvec_copy(m, cs, sc);
  rvec_axpy(m, 1.0, y, sc);
  rvec_copy(n, c, sx);
  if (at) {
    for (int32_t i = 0; i < m; ++i) {
      // Row i of A adds -y[i] * a_ij to sx[j], which already holds c[j], so the copy of c must
      // come first.
      const int64_t b = at->begin[i];
      rvec_axpysparse(static_cast<int32_t>(at->end[i] - b), -y[i], at->value + b, at->index + b,
                      sx);
    }
  } else {
    // Without the row-wise matrix each sx[j] is computed whole from its column.
    for (int32_t j = 0; j < n; ++j) sx[j] = c[j] - spmat_dotvec(a, j, y);
  }
}

void simplex_gather_xb(sysenvt *sys, int32_t m, const int32_t *heading, const double *xc,
                       const double *xx, double *xb)
{
  (void)sys;
  for (int32_t i = 0; i < m; ++i) {
    // With m = 2 and heading {1, 4}, xb becomes {xc[1], xx[2]}.
    const int32_t k = heading[i];
    xb[i] = k < m ? xc[k] : xx[k - m];
  }
}
