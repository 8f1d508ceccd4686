// The factorizations of the pushes of basis identification: when to factor
// the basis anew, and the factorization itself with the pushes' progress
// reaching the lux object while it factors; the factor's results as
// responses, and one step of iterative refinement of the primal values and
// of the duals through the factor, in double and double-double.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

#include "cpub/sysenv.h"
#include "lo/purify.h"
#include "lo/purify_subbasis.h"
#include "simng/factor.h"
#include "simng/lopro.h"
#include "simng/simcodes.h"

// Starts a new cycle after a factorization: its cost w opens the running total that
// purify_checkrefactor spreads over the updates. The NaN marks that no average exists yet; the
// first check replaces it.
void purify_factored(purify_refactor *r, uint64_t w)
{
  r->work = w;
  r->updates = 0;
  r->least = std::numeric_limits<double>::quiet_NaN();
}

// True when the basis should be factored anew: the total work, factorization included, per update
// has risen too far above the least average seen. With w = 100 from the factorization and updates
// of 10, the least average falls from 110 to 60 to 43.3; an update of 100 then gives 230, not
// below 3 · 1.5 · 43.3 = 195, so the answer is true. After a true the counts stay until
// purify_factored resets them.
bool purify_checkrefactor(purify_refactor *r, bool force, uint64_t w)
{
  r->work += w;
  const double work = static_cast<double>(r->work);
  // The first update after a factorization is accepted even with force, since there is no earlier
  // average to compare with.
  if (r->updates == 0) {
    r->updates = 1;
    r->least = work;
    return false;
  }
  if (!force) {
    // Up to ten updates the average may exceed the least by half, later only by a fifth.
    const double f = r->updates < 11 ? 1.5 : 1.2;
    if (work < static_cast<double>(r->updates) * f * r->least) {
      ++r->updates;
      const double avg = work / static_cast<double>(r->updates);
      r->least = std::isnan(r->least) ? avg : std::fmin(avg, r->least);
      return false;
    }
  }
  return true;
}

namespace {

// ‖B‖₁ (the largest absolute column sum, in R) times the lux estimate of
// ‖B⁻¹‖₁; work 12 per entry (20 in double-double).
template <class R>
int32_t estcond(simfactor<R> &fac, const lopro &lp, const int32_t *head, R *estimate, int64_t *work)
{
  *estimate = -1.0;
  *work = 0;
  // The codes 8, 3 and 5 returned here are this function's own and must not go through
  // purify_luxresp, which reads 3 as unstable and has no case for 5. The estimate stays −1 on each
  // of them.
  if (!fac.lu || !lux_isfactored(fac.lu) || lux_getdim(fac.lu) != lp.m) return 8;
  const int64_t per = std::is_same_v<R, double> ? 12 : 20;
  R norm = 0.0;
  for (int32_t p = 0; p < lp.m; ++p) {
    const int32_t j = head[p];
    R sum = 1.0;  // a row logical
    // Indices from lp.n on are row logicals, whose single entry has size one, so they need no
    // matrix access and count no work.
    if (j < lp.n) {
      sum = 0.0;
      for (int64_t e = lp.cbeg[j]; e < lp.cbeg[j + 1]; ++e) sum += std::fabs(lp.cval[e]);
      *work += per * (lp.cbeg[j + 1] - lp.cbeg[j]);
    }
    norm = std::max(norm, sum);
  }
  // Byte buffers, sized by the factor itself; the sizes can be asked only after the check above
  // has found a factor.
  std::vector<unsigned char> vwork, iwork;
  try {
    vwork.resize(static_cast<size_t>(lux_conddworksize(fac.lu)));
    iwork.resize(static_cast<size_t>(lux_condiworksize(fac.lu)));
  } catch (const std::bad_alloc &) {
    return 3;
  }
  // The estimate of the inverse is a plain double in both number types; only the norm of B is
  // summed in R.
  double inv = 0.0;
  int64_t w = 0;
  const int32_t r =
      lux_estcond(fac.lu, &inv, vwork.size(), vwork.data(), iwork.size(), iwork.data(), &w);
  *work += w;
  if (r != 0) return 5;
  *estimate = norm * R(inv);
  return 0;
}

}  // namespace

int32_t purify_lux_estcond(simfactor<double> &fac, const lopro &lp, const int32_t *head,
                           double *estimate, int64_t *work)
{
  return estcond(fac, lp, head, estimate, work);
}

int32_t purify_condest_dd(simfactor<R128> &fac, const lopro &lp, const int32_t *head,
                          R128 *estimate, int64_t *work)
{
  return estcond(fac, lp, head, estimate, work);
}

// Both counts stay −1 without a factor of the right dimension; otherwise each falls back to −1 on
// its own when its query fails.
void purify_factornnz(const simfactor<double> &fac, int64_t *lnnz, int64_t *unnz)
{
  *lnnz = -1;
  *unnz = -1;
  if (!fac.lu || !lux_isfactored(fac.lu) || lux_getdim(fac.lu) != fac.m) return;
  if (lux_getlnnz(fac.lu, lnnz) != 0) *lnnz = -1;
  if (lux_getunnz(fac.lu, unnz) != 0) *unnz = -1;
}

// One unknown count makes the sum unknown: adding it would turn 500 and −1 into a plausible 499.
void purify_lux_getnnz(const simfactor<double> &fac, int64_t *count)
{
  int64_t lnnz = -1, unnz = -1;
  purify_factornnz(fac, &lnnz, &unnz);
  *count = lnnz < 0 || unnz < 0 ? -1 : lnnz + unnz;
}

int32_t purify_luxresp(sysenvt *sys, int32_t lux_resp)
{
  switch (lux_resp) {
  case 0: return PURIFY_RES_OK;
  case 1: return PURIFY_RES_SPACE;
  case 2: return PURIFY_RES_SINGULAR;
  case 3: return PURIFY_RES_UNSTABLE;
  case 6: return PURIFY_RES_TIME_LIMIT;
  case 7: return PURIFY_RES_STOPPED;
  case 8: return PURIFY_RES_LUX_OTHER;
  default: break;
  }
  // No return follows, so this call must not come back.
  sysenv_fatal(sys, __FILE__, __LINE__, "lux_resp: %d\n", lux_resp);
}

namespace {

// Installs the pushes' progress relay on a lux object for its lifetime,
// keeping what the owner had installed.
struct relay {
  // Not owned: the lux object has to outlive the relay.
  luxt<double> *lu;
  lux_progressfunc fn = nullptr;
  void *handle = nullptr;
  relay(luxt<double> *l, purify_progressstate *prog) : lu(l)
  {
    // The owner's function is read before ours goes in; the other way round the destructor would
    // put back the relay itself.
    lux_getprogressfunc(lu, &fn, &handle);
    if (prog && prog->fn) lux_putprogressfunc(lu, purify_luxprogress, static_cast<void *>(prog));
  }
  // Runs also when the factorization throws, so the lux object never keeps a pointer to a progress
  // state that is gone.
  ~relay() { lux_putprogressfunc(lu, fn, handle); }
  relay(const relay &) = delete;
  relay &operator=(const relay &) = delete;
};

}  // namespace

// Without a lux object there is nothing to install the relay on, so that factorization runs
// without the pushes' progress. Errors thrown by the factor pass on to the caller.
void purify_factor(simfactor<double> &fac, const lopro &lp, int32_t *head,
                   std::vector<int32_t> *dropped, purify_progressstate *prog)
{
  if (!fac.lu) {
    fac.factor(lp, head, dropped);
    return;
  }
  const relay r(fac.lu, prog);
  fac.factor(lp, head, dropped);
}

namespace {

constexpr double PURIFY_INF = std::numeric_limits<double>::infinity();

template <class R>
R refine_abs(const R &a)
{
  return a < R(0.0) ? -a : a;
}

// Work per row of a refinement step in the number type R.
template <class R>
constexpr int64_t refine_rowwork()
{
  return std::is_same_v<R, double> ? 76 : 84;
}

// The null test has to come first, and the dimension must match because the solves work on vectors
// of lp.m entries.
template <class R>
bool refine_hasfactor(const simfactor<R> &fac, const lopro &lp)
{
  return fac.lu && lux_isfactored(fac.lu) && fac.m == lp.m;
}

// max |b − A x| over the rows of lp.
template <class R>
R refine_residual(const lopro &lp, const R *x)
{
  std::vector<R> r(static_cast<size_t>(lp.m), R(0.0));
  for (int32_t i = 0; i < lp.m; ++i) r[i] = lp.b[i];
  // Columns at exactly zero add nothing and are skipped; written this way, a NaN still reaches the
  // residual.
  for (int32_t j = 0; j < lp.ntot; ++j)
    if (!(x[j] == R(0.0))) lopro_addcol(lp, j, -x[j], r.data());
  R big = 0.0;
  for (int32_t i = 0; i < lp.m; ++i) big = std::max(big, refine_abs(r[i]));
  return big;
}

// The largest distance of an at-bound nonbasic column from its finite
// bound, and the largest violation of a finite bound.
template <class R>
R refine_bounddist(int32_t ntot, const uint8_t *status, const double *l, const double *u,
                   const R *x)
{
  R big = 0.0;
  for (int32_t j = 0; j < ntot; ++j) {
    // A fixed column is measured from its lower bound; infinite bounds are left out, as they would
    // make the maximum infinite.
    if ((status[j] == SIM_LL || status[j] == SIM_EQ) && l[j] > -PURIFY_INF)
      big = std::max(big, refine_abs(R(l[j]) - x[j]));
    else if (status[j] == SIM_UL && u[j] < PURIFY_INF)
      big = std::max(big, refine_abs(x[j] - R(u[j])));
  }
  return big;
}

// Covers basic columns too, unlike refine_bounddist. Starting from zero drops the negative
// differences: with bounds 0 and 10, x = 12 gives 2 and x = 4 gives 0.
template <class R>
R refine_violation(int32_t ntot, const double *l, const double *u, const R *x)
{
  R big = 0.0;
  for (int32_t j = 0; j < ntot; ++j) {
    if (l[j] > -PURIFY_INF) big = std::max(big, R(l[j]) - x[j]);
    if (u[j] < PURIFY_INF) big = std::max(big, x[j] - R(u[j]));
  }
  return big;
}

}  // namespace

// One step for the duals: the error of c_j − s_j − a_jᵀy over the basic columns is solved through
// Bᵀ and added to y. resid is the error before the step, corr the largest change of y. The basic
// reduced costs are taken as given; the nonbasic ones follow from the new y.
template <class R>
int32_t purify_refinedual(simfactor<R> &fac, const lopro &lp, const int32_t *head,
                          const uint8_t *status, R *y, R *s, double *resid, double *corr,
                          int64_t *work)
{
  *work = 0;
  if (!refine_hasfactor(fac, lp)) return PURIFY_RES_NO_FACTOR;
  std::vector<R> d(static_cast<size_t>(lp.m), R(0.0));
  R big = 0.0;
  for (int32_t k = 0; k < lp.m; ++k) {
    const int32_t j = head[k];
    d[k] = R(lp.c[j]) - s[j] - lopro_dot(lp, j, y);
    big = std::max(big, refine_abs(d[k]));
  }
  *resid = tov(big);
  // When the solve fails, y and s are still untouched; resid is already set, corr is not.
  try {
    fac.btran(d.data());
  } catch (const simfactor_error &e) {
    return purify_luxresp(fac.sys, e.code);
  }
  big = 0.0;
  // The solve turned d from one entry per basis position into one per row, hence the index i here
  // and k above.
  for (int32_t i = 0; i < lp.m; ++i) {
    y[i] += d[i];
    big = std::max(big, refine_abs(d[i]));
  }
  *corr = tov(big);
  for (int32_t j = 0; j < lp.ntot; ++j)
    if (status[j] != SIM_BS) s[j] = R(lp.c[j]) - lopro_dot(lp, j, y);
  *work = refine_rowwork<R>() * int64_t{lp.m};
  return PURIFY_RES_OK;
}

// One step for the primal values: the residual b − A x is solved through B and added to the basic
// columns, so that they absorb what the nonbasic ones leave over.
template <class R>
int32_t purify_refineprimal(simfactor<R> &fac, const lopro &lp, const int32_t *head,
                            const uint8_t *status, bool snap, R *x, purify_refinestats *out,
                            int64_t *work)
{
  *out = purify_refinestats{};
  *work = 0;
  if (!refine_hasfactor(fac, lp)) return PURIFY_RES_NO_FACTOR;
  // Snapping comes before the residual, so the basic columns make up for these moves too. It needs
  // finite bounds where the status names one; SIM_SB columns keep their values.
  if (snap)
    for (int32_t j = 0; j < lp.ntot; ++j) {
      if (status[j] == SIM_LL || status[j] == SIM_EQ) x[j] = lp.l[j];
      if (status[j] == SIM_UL) x[j] = lp.u[j];
    }
  std::vector<R> d(static_cast<size_t>(lp.m), R(0.0));
  for (int32_t i = 0; i < lp.m; ++i) d[i] = lp.b[i];
  for (int32_t j = 0; j < lp.ntot; ++j)
    if (!(x[j] == R(0.0))) lopro_addcol(lp, j, -x[j], d.data());
  R big = 0.0;
  for (int32_t i = 0; i < lp.m; ++i) big = std::max(big, refine_abs(d[i]));
  out->before = tov(big);
  try {
    // On failure x keeps the snapped values, and of the statistics only before is filled.
    fac.ftran(d.data());
  } catch (const simfactor_error &e) {
    return purify_luxresp(fac.sys, e.code);
  }
  big = 0.0;
  for (int32_t k = 0; k < lp.m; ++k) {
    // After the solve d goes by basis position, so head leads to the column.
    x[head[k]] += d[k];
    big = std::max(big, refine_abs(d[k]));
  }
  out->correction = tov(big);
  out->interior = 0;
  // Counts columns left between bounds; free ones, with both bounds infinite, are no deviation
  // from a basic solution and do not count.
  for (int32_t j = 0; j < lp.ntot; ++j)
    if (status[j] == SIM_SB && (lp.l[j] > -PURIFY_INF || lp.u[j] < PURIFY_INF)) ++out->interior;
  const double *l = lp.l.data(), *u = lp.u.data();
  // Measured afresh from the updated x, not from the solve, so the figures include the rounding of
  // the step.
  if constexpr (std::is_same_v<R, double>) {
    out->distance = refine_bounddist(lp.ntot, status, l, u, x);
    out->violation = refine_violation(lp.ntot, l, u, x);
    out->after = purify_primalresidual(lp, x);
  } else {
    int32_t flag = 0;
    purify_nonbasicbounddist_dd(lp.ntot, status, l, u, x, &out->distance, &flag);
    purify_boundviolation_dd(lp.ntot, l, u, x, &out->violation);
    out->after = tov(purify_primalresidual_dd(lp, x));
  }
  *work = refine_rowwork<R>() * int64_t{lp.m};
  return PURIFY_RES_OK;
}

// The template bodies live in this source file, so other files can link only to the number types
// instantiated here.
template int32_t purify_refinedual<double>(simfactor<double> &, const lopro &, const int32_t *,
                                           const uint8_t *, double *, double *, double *, double *,
                                           int64_t *);
template int32_t purify_refinedual<R128>(simfactor<R128> &, const lopro &, const int32_t *,
                                         const uint8_t *, R128 *, R128 *, double *, double *,
                                         int64_t *);
template int32_t purify_refineprimal<double>(simfactor<double> &, const lopro &, const int32_t *,
                                             const uint8_t *, bool, double *, purify_refinestats *,
                                             int64_t *);
template int32_t purify_refineprimal<R128>(simfactor<R128> &, const lopro &, const int32_t *,
                                           const uint8_t *, bool, R128 *, purify_refinestats *,
                                           int64_t *);

// Distances are formed in double-double and only the largest is rounded, so gaps far below the
// rounding of x still show.
void purify_nonbasicbounddist_dd(int32_t ntot, const uint8_t *status, const double *l,
                                 const double *u, const R128 *x, double *dist, int32_t *flag)
{
  *flag = 0;
  *dist = tov(refine_bounddist(ntot, status, l, u, x));
}

void purify_boundviolation_dd(int32_t ntot, const double *l, const double *u, const R128 *x,
                              double *violation)
{
  *violation = tov(refine_violation(ntot, l, u, x));
}

// v is packed and p gives the target of each entry; a repeated target accumulates.
void purify_scatteraxpy_dd(int32_t count, const R128 &alpha, const R128 *v, const int32_t *p,
                           R128 *x)
{
  for (int32_t i = 0; i < count; ++i) x[p[i]] += alpha * v[i];
}

R128 purify_primalresidual_dd(const lopro &lp, const R128 *x) { return refine_residual(lp, x); }
