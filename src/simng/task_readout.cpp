// Read-out of a simplex task's state: solution status, column statuses,
// basis, x, y, s and the split of s, the quality measures, the solves with
// the basis factor and the solution summary request. Values refer to the
// caller's unscaled problem; the basis solves undo the engine's scaling.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "cpub/sysenv.h"
#include "simng/task.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// The target type decides the path: a T of double's size takes the value narrowed by tov, so a
// double-double state can be read into a double array, while a wider T is constructed from v
// directly and keeps the state's digits.
template <class T, class R>
T convert(const R &v)
{
  if constexpr (sizeof(T) == sizeof(double))
    return tov(v);
  else
    return T(v);
}

// Indices from lp.n on denote the unit columns of the rows. Their scale is the reciprocal of the
// row scale, so the scaled unit entry stays rscale[i] * 1 / rscale[i] = 1. With lp.n = 5, j = 7
// gives 1 / rscale[2].
double column_scale(const lopro &lp, int32_t j)
{
  return j < lp.n ? lp.cscale[j] : 1.0 / lp.rscale[j - lp.n];
}

// The pointers are tested before lux_isfactored is called, so a state without an engine or without
// a factor simply counts as unfactored. The solves below dereference st.alg unchecked and rely on
// their callers having asked this first.
template <class R>
bool factored(const simtask_state<R> &st)
{
  return st.alg && st.alg->fac.lu && lux_isfactored(st.alg->fac.lu);
}

// Dense solve with the caller's unscaled basis B = R⁻¹ B̃ C⁻¹ (B̃ the
// engine's factored basis, R and C the row and basic-column scales):
// B z = r gives z = C B̃⁻¹ (R r), Bᵀ z = r gives z = R B̃⁻ᵀ (C r).
template <class R>
void basis_solve(simtask_state<R> &st, bool transpose, std::vector<R> &v)
{
  // The vector changes its meaning in place. Without transpose it enters indexed by row and leaves
  // indexed by basis position; with transpose it is the other way round. That is why the
  // head-based scales and the row scales swap ends between the two branches.
  const lopro &lp = st.view;
  simstate<R> &alg = *st.alg;
  const int32_t m = lp.m;
  if (transpose) {
    // Position k of the basis holds column head[k], so the column scale must be looked up through
    // the head and not by k itself.
    for (int32_t k = 0; k < m; ++k) v[k] *= R(column_scale(lp, alg.head[k]));
    alg.fac.btran(v.data());
    for (int32_t i = 0; i < m; ++i) v[i] *= R(lp.rscale[i]);
  } else {
    for (int32_t i = 0; i < m; ++i) v[i] *= R(lp.rscale[i]);
    alg.fac.ftran(v.data());
    for (int32_t k = 0; k < m; ++k) v[k] *= R(column_scale(lp, alg.head[k]));
  }
}

// Hager's estimate of ‖B⁻¹‖₁ (a lower bound, exact in most cases).
template <class R>
double invnorm_estimate(simtask_state<R> &st)
{
  // Each pass measures ‖B⁻¹v‖₁ for a v of 1-norm 1, which can't exceed the true norm. Take B =
  // diag(1, 4) without scaling: v = (0.5, 0.5) gives y = (0.5, 0.125) and est = 0.625; then z =
  // (1, 0.25) selects column 0, and v = (1, 0) gives est = 1, the exact value. In that second pass
  // zmax = 1 equals ztv = 1 and the loop ends.
  const int32_t m = st.view.m;
  if (m == 0) return 0.0;
  std::vector<R> v(m, R(1.0 / m)), z(m);
  double est = 0.0;
  int32_t last = -1;
  for (int32_t it = 0; it < 5; ++it) {
    // A copy is solved because v is still needed below for the product with z.
    std::vector<R> y = v;
    basis_solve(st, false, y);
    est = 0.0;
    for (const R &a : y) est += std::fabs(tov(a));
    // z starts as the sign vector of y, with zero counted as positive. After the transposed solve
    // it is the gradient of the estimate with respect to v, so its largest component names the
    // unit vector that promises the greatest increase.
    for (int32_t k = 0; k < m; ++k) z[k] = R(tov(y[k]) < 0.0 ? -1.0 : 1.0);
    basis_solve(st, true, z);
    int32_t jmax = 0;
    double zmax = -1.0, ztv = 0.0;
    for (int32_t i = 0; i < m; ++i) {
      const double a = std::fabs(tov(z[i]));
      if (a > zmax) {
        zmax = a;
        jmax = i;
      }
      ztv += tov(z[i]) * tov(v[i]);
    }
    // No component beats the current v once zmax <= ztv, and returning to the same unit vector
    // would only repeat the last pass. The first test is skipped for the uniform start vector, so
    // one unit vector is tried even if the start already looks stationary; five passes bound the
    // work.
    if ((it > 0 && zmax <= ztv) || jmax == last) break;
    last = jmax;
    std::fill(v.begin(), v.end(), R(0.0));
    v[jmax] = 1.0;
  }
  return est;
}

// The largest 1-norm of a basic column of the caller's basis (unit columns
// of the rows count 1).
template <class R>
double basic_colnorm(const simtask_state<R> &st, const simlp_input &in)
{
  // The entries come from the caller's unscaled matrix, to match the unscaled inverse that
  // basis_solve applies. A problem column without entries contributes 0, and an empty head gives
  // 0.
  double big = 0.0;
  for (int32_t j : st.head) {
    double sum = 1.0;
    if (j < in.n) {
      sum = 0.0;
      for (int64_t k = in.colptr[j]; k < in.colptr[j + 1]; ++k) sum += std::fabs(in.val[k]);
    }
    big = std::max(big, sum);
  }
  return big;
}

// Returns false and leaves *value untouched when the state lacks what the measure needs or the
// code is unknown. Apart from the condition estimate, each measure is a largest absolute violation
// that starts from 0, so a point without violation yields 0 and not a negative slack.
template <class R>
bool measure_value(simtask_state<R> &st, const simlp_input &in, int32_t measure, double *value)
{
  const int32_t n = in.n, m = in.m;
  double v = 0.0;
  auto sv = [&](int32_t j) { return tov(st.s[j]); };
  auto xv = [&](int32_t j) { return tov(st.x[j]); };
  switch (measure) {
  case SIM_MEASURE_BASIS_COND:
    if (!factored(st)) return false;
    // The product of ‖B‖₁ and a lower bound of ‖B⁻¹‖₁, hence itself a lower estimate of the 1-norm
    // condition number, apart from rounding. The factor test must come first because the estimate
    // solves with the factor.
    v = basic_colnorm(st, in) * invnorm_estimate(st);
    break;
  case SIM_MEASURE_DUAL_INFEAS:
    if (st.dual_status != 3) return false;
    for (int32_t j = 0; j < n; ++j) {
      // A positive s needs a finite lower bound to rest on and a negative s a finite upper one. A
      // free column passes both tests, so it counts with |s|: s = -0.3 adds 0.3 through the second
      // line.
      if (in.bl[j] == -INF) v = std::max(v, sv(j));
      if (in.bu[j] == INF) v = std::max(v, -sv(j));
    }
    break;
  case SIM_MEASURE_BASIC_S:
    if (st.dual_status == 0) return false;
    for (int32_t j = 0; j < n; ++j) {
      const uint8_t k = st.colsta[j];
      if (k == SIM_COLSTA_NONE || !sim_colsta_basic(k)) continue;
      // Only the sign of s that the status doesn't cover counts for a basic column. One marked at
      // its lower bound may have s > 0 but is charged for s < 0; one with neither mark is charged
      // |s|.
      if (!sim_colsta_atlower(k)) v = std::max(v, sv(j));
      if (!sim_colsta_atupper(k)) v = std::max(v, -sv(j));
    }
    break;
  case SIM_MEASURE_DUAL_RESIDUAL:
    if (st.dual_status != 3) return false;
    for (int32_t j = 0; j < n; ++j) {
      // The residual c - s - Aᵀy is accumulated in the state's own number type and narrowed only
      // for the maximum, so cancellation doesn't cost the extra digits of a double-double state.
      R d = R(in.c[j]) - st.s[j];
      for (int64_t k = in.colptr[j]; k < in.colptr[j + 1]; ++k) d -= R(in.val[k]) * st.y[in.sub[k]];
      v = std::max(v, std::fabs(tov(d)));
    }
    break;
  case SIM_MEASURE_PRIMAL_INFEAS:
    if (st.primal_status != 3) return false;
    for (int32_t j = 0; j < n; ++j) {
      if (in.bl[j] > -INF) v = std::max(v, in.bl[j] - xv(j));
      if (in.bu[j] < INF) v = std::max(v, xv(j) - in.bu[j]);
    }
    break;
  case SIM_MEASURE_NONBASIC_X:
    if (st.primal_status == 0) return false;
    for (int32_t j = 0; j < n; ++j) {
      const uint8_t k = st.colsta[j];
      if (k == SIM_COLSTA_NONE || sim_colsta_basic(k)) continue;
      // The lower mark wins when a column has both, so x is then compared with bl alone. A
      // nonbasic column with neither mark has no bound to sit on, and only its distance outside
      // the finite bounds counts.
      if (sim_colsta_atlower(k))
        v = std::max(v, std::fabs(in.bl[j] - xv(j)));
      else if (sim_colsta_atupper(k))
        v = std::max(v, std::fabs(xv(j) - in.bu[j]));
      else {
        if (in.bl[j] > -INF) v = std::max(v, in.bl[j] - xv(j));
        if (in.bu[j] < INF) v = std::max(v, xv(j) - in.bu[j]);
      }
    }
    break;
  case SIM_MEASURE_PRIMAL_RESIDUAL: {
    if (st.primal_status != 3) return false;
    // r begins as b and loses A x column by column, as the matrix is stored by columns. The
    // maximum can be taken only after all columns are through, since a row's partial sums mean
    // nothing.
    std::vector<R> r(in.b, in.b + m);
    for (int32_t j = 0; j < n; ++j)
      for (int64_t k = in.colptr[j]; k < in.colptr[j + 1]; ++k)
        r[in.sub[k]] -= R(in.val[k]) * st.x[j];
    for (const R &a : r) v = std::max(v, std::fabs(tov(a)));
    break;
  }
  default: return false;
  }
  *value = v;
  return true;
}

}  // namespace

// Returns the stored status weakened to what the task's present information still supports; the
// stored value itself is not changed.
int32_t simtask::get_solsta_impl()
{
  if (!holder.has_state()) SIM_RAISE(env.sysenv, SIM_RES_MISSING_STATE);
  check_type();
  int32_t s = holder.s64 ? holder.s64->solsta : holder.s128->solsta;
  const bool nop = info.iinf[SIM_IINF_TASKCOMPATIBILITY_PRIMAL] == 0 ||
                   info.iinf[SIM_IINF_TASKINFOSOURCE_PRIMAL_COLSTAFEAS] != 4;
  const bool nod = info.iinf[SIM_IINF_TASKCOMPATIBILITY_DUAL] == 0 ||
                   info.iinf[SIM_IINF_TASKINFOSOURCE_DUAL_COLSTAFEAS] != 1;
  // The primal side is tested first, so an optimal status that lost it becomes unknown even when
  // the dual side is intact. If only the dual side is lost, primal feasibility remains.
  if (s == SIM_SOLSTA_OPTIMAL && nop) return SIM_SOLSTA_UNKNOWN;
  if (s == SIM_SOLSTA_OPTIMAL && nod) return SIM_SOLSTA_PRIMAL_FEAS;
  // These two statuses rest on x alone, the dual infeasibility certificate included, so losing the
  // primal side leaves nothing to report. The pair below rests on y and s in the same way.
  if ((s == SIM_SOLSTA_PRIMAL_FEAS || s == SIM_SOLSTA_DUAL_INFEAS_CER) && nop)
    return SIM_SOLSTA_UNKNOWN;
  if ((s == SIM_SOLSTA_PRIMAL_INFEAS_CER || s == SIM_SOLSTA_DUAL_FEAS) && nod)
    return SIM_SOLSTA_UNKNOWN;
  return s;
}

// As in the other int32_t entry points that use try, exceptions end here and become a response
// code; the _impl methods raise instead, so that they can be combined inside one try block.
int32_t simtask::get_solsta(int32_t *solsta)
{
  try {
    if (!solsta) SIM_RAISE(env.sysenv, SIM_RES_INVALID_PARAM);
    *solsta = get_solsta_impl();
    return SIM_RES_OK;
  } catch (...) {
    return sim_res_from_exception();
  }
}

// Column statuses remain readable while at least one of the primal and dual sides is compatible;
// only the loss of both raises. The caller provides numvar bytes.
void simtask::get_colsta_impl(uint8_t *colsta)
{
  if (!holder.has_state()) SIM_RAISE(env.sysenv, SIM_RES_MISSING_STATE);
  check_type();
  if (info.iinf[SIM_IINF_TASKCOMPATIBILITY_PRIMAL] == 0 &&
      info.iinf[SIM_IINF_TASKCOMPATIBILITY_DUAL] == 0)
    SIM_RAISE(env.sysenv, SIM_RES_MISSING_SOLUTION);
  const std::vector<uint8_t> &sta = holder.s64 ? holder.s64->colsta : holder.s128->colsta;
  std::copy(sta.begin(), sta.begin() + problem.numvar, colsta);
  info.ticks += 2 * static_cast<int64_t>(problem.numvar);
}

int32_t simtask::get_colsta(uint8_t *colsta)
{
  try {
    // A null array is accepted when there is nothing to write, that is for a problem without
    // columns. The other array getters follow the same rule with their own dimension.
    if (!colsta && problem.numvar > 0) SIM_RAISE(env.sysenv, SIM_RES_INVALID_PARAM);
    get_colsta_impl(colsta);
    return SIM_RES_OK;
  } catch (...) {
    return sim_res_from_exception();
  }
}

void simtask::get_basis_impl(int32_t *basis)
{
  if (!holder.has_state()) SIM_RAISE(env.sysenv, SIM_RES_MISSING_STATE);
  check_type();
  if (info.iinf[SIM_IINF_TASKCOMPATIBILITY_PRIMAL] == 0 &&
      info.iinf[SIM_IINF_TASKCOMPATIBILITY_DUAL] == 0)
    SIM_RAISE(env.sysenv, SIM_RES_MISSING_SOLUTION);
  const std::vector<int32_t> &head = holder.s64 ? holder.s64->head : holder.s128->head;
  // A head of another length doesn't describe a basis of the present rows, and the loop below
  // would read past its end if it were shorter.
  if (static_cast<int32_t>(head.size()) != problem.numcon)
    SIM_RAISE(env.sysenv, SIM_RES_MISSING_SOLUTION);
  // A row's unit column has no index among the caller's columns and is reported as -1, which loses
  // the row it belongs to. With numvar = 4, the head {2, 5, 0} becomes {2, -1, 0}.
  for (int32_t i = 0; i < problem.numcon; ++i) basis[i] = head[i] < problem.numvar ? head[i] : -1;
  info.ticks += 8 * static_cast<int64_t>(problem.numcon);
}

int32_t simtask::get_basis(int32_t *basis)
{
  try {
    if (!basis && problem.numcon > 0) SIM_RAISE(env.sysenv, SIM_RES_INVALID_PARAM);
    get_basis_impl(basis);
    return SIM_RES_OK;
  } catch (...) {
    return sim_res_from_exception();
  }
}

// x counts as present with primal status 3 or as a certificate of dual infeasibility. The length
// test matters to get_x_impl, which copies the whole vector into an array the caller sized by
// numvar.
bool simtask::has_primal_impl() const
{
  if (!holder.has_state() || info.iinf[SIM_IINF_TASKCOMPATIBILITY_PRIMAL] == 0) return false;
  auto test = [this](const auto &st) {
    return static_cast<int32_t>(st.x.size()) == problem.numvar &&
           (st.primal_status == 3 || st.solsta == SIM_SOLSTA_DUAL_INFEAS_CER);
  };
  return holder.s64 ? test(*holder.s64) : test(*holder.s128);
}

// y and s are offered together or not at all: both lengths must fit, even if the caller goes on to
// read only one of them.
bool simtask::has_dual_impl() const
{
  if (!holder.has_state() || info.iinf[SIM_IINF_TASKCOMPATIBILITY_DUAL] == 0) return false;
  auto test = [this](const auto &st) {
    return static_cast<int32_t>(st.y.size()) == problem.numcon &&
           static_cast<int32_t>(st.s.size()) == problem.numvar &&
           (st.dual_status == 3 || st.solsta == SIM_SOLSTA_PRIMAL_INFEAS_CER);
  };
  return holder.s64 ? test(*holder.s64) : test(*holder.s128);
}

// The state is checked before the solution so that a task without a state gets its own response
// code instead of the one for a missing solution. T is the caller's number type and may differ
// from the state's; convert bridges the two.
template <class T>
void simtask::get_x_impl(T *x)
{
  if (!holder.has_state()) SIM_RAISE(env.sysenv, SIM_RES_MISSING_STATE);
  check_type();
  if (!has_primal_impl()) SIM_RAISE(env.sysenv, SIM_RES_MISSING_SOLUTION);
  auto copy = [x](const auto &v) {
    for (size_t j = 0; j < v.size(); ++j) x[j] = convert<T>(v[j]);
  };
  if (holder.s64) copy(holder.s64->x);
  if (holder.s128) copy(holder.s128->x);
  info.ticks += 16 * static_cast<int64_t>(problem.numvar);
}

template <class T>
void simtask::get_y_impl(T *y)
{
  if (!holder.has_state()) SIM_RAISE(env.sysenv, SIM_RES_MISSING_STATE);
  check_type();
  if (!has_dual_impl()) SIM_RAISE(env.sysenv, SIM_RES_MISSING_SOLUTION);
  auto copy = [y](const auto &v) {
    for (size_t i = 0; i < v.size(); ++i) y[i] = convert<T>(v[i]);
  };
  if (holder.s64) copy(holder.s64->y);
  if (holder.s128) copy(holder.s128->y);
  info.ticks += 16 * static_cast<int64_t>(problem.numcon);
}

template <class T>
void simtask::get_s_impl(T *s)
{
  if (!holder.has_state()) SIM_RAISE(env.sysenv, SIM_RES_MISSING_STATE);
  check_type();
  if (!has_dual_impl()) SIM_RAISE(env.sysenv, SIM_RES_MISSING_SOLUTION);
  auto copy = [s](const auto &v) {
    for (size_t j = 0; j < v.size(); ++j) s[j] = convert<T>(v[j]);
  };
  if (holder.s64) copy(holder.s64->s);
  if (holder.s128) copy(holder.s128->s);
  info.ticks += 16 * static_cast<int64_t>(problem.numvar);
}

// The template bodies are in this source file, so other translation units can link only to the
// instantiations named here. A further number type needs its own lines.
template void simtask::get_x_impl<double>(double *);
template void simtask::get_x_impl<R128>(R128 *);
template void simtask::get_y_impl<double>(double *);
template void simtask::get_y_impl<R128>(R128 *);
template void simtask::get_s_impl<double>(double *);
template void simtask::get_s_impl<R128>(R128 *);

int32_t simtask::get_x(double *x)
{
  try {
    if (!x && problem.numvar > 0) SIM_RAISE(env.sysenv, SIM_RES_INVALID_PARAM);
    get_x_impl(x);
    return SIM_RES_OK;
  } catch (...) {
    return sim_res_from_exception();
  }
}

int32_t simtask::get_y(double *y)
{
  try {
    if (!y && problem.numcon > 0) SIM_RAISE(env.sysenv, SIM_RES_INVALID_PARAM);
    get_y_impl(y);
    return SIM_RES_OK;
  } catch (...) {
    return sim_res_from_exception();
  }
}

int32_t simtask::get_s(double *s)
{
  try {
    if (!s && problem.numvar > 0) SIM_RAISE(env.sysenv, SIM_RES_INVALID_PARAM);
    get_s_impl(s);
    return SIM_RES_OK;
  } catch (...) {
    return sim_res_from_exception();
  }
}

// Splits s so that s = slx - sux wherever the status names a bound. What can't be assigned to a
// bound is left out of both parts, and its largest size is returned through the optional maxfree.
int32_t simtask::get_slx_sux(double *slx, double *sux, double *maxfree)
{
  try {
    if ((!slx || !sux) && problem.numvar > 0) SIM_RAISE(env.sysenv, SIM_RES_INVALID_PARAM);
    const int32_t n = problem.numvar;
    std::vector<double> s(n);
    // This call also makes the state and solution checks, so it has to precede the access to the
    // holder's statuses below.
    get_s_impl(s.data());
    const std::vector<uint8_t> &sta = holder.s64 ? holder.s64->colsta : holder.s128->colsta;
    double big = 0.0;
    for (int32_t j = 0; j < n; ++j) {
      const bool lo = sim_colsta_atlower(sta[j]) && sta[j] != SIM_COLSTA_NONE;
      const bool up = sim_colsta_atupper(sta[j]) && sta[j] != SIM_COLSTA_NONE;
      // With both marks the sign decides: s = -2.5 gives slx = 0 and sux = 2.5. The -0.0 stored
      // for s >= 0 compares equal to zero and differs only in its sign bit.
      if (lo && up) {
        slx[j] = s[j] > 0.0 ? s[j] : 0.0;
        sux[j] = s[j] < 0.0 ? -s[j] : -0.0;
      } else if (lo) {
        // The sign isn't tested when a single bound is marked, so s = -1e-9 at the lower bound
        // gives slx = -1e-9. Clipping it would break s = slx - sux.
        slx[j] = s[j];
        sux[j] = 0.0;
      } else if (up) {
        slx[j] = 0.0;
        sux[j] = -s[j];
      } else {
        slx[j] = sux[j] = 0.0;
        big = std::max(big, std::fabs(s[j]));
      }
    }
    if (maxfree) *maxfree = big;
    // Comes on top of the 16 ticks per column that get_s_impl has already charged, 41 per column
    // in total.
    info.ticks += 25 * static_cast<int64_t>(n);
    return SIM_RES_OK;
  } catch (...) {
    return sim_res_from_exception();
  }
}

// A measure that can't be computed is no error: the call returns OK with *unavailable = 1 and
// *value unwritten, so callers must look at the flag first. Without a state this happens before
// the code is checked, so even an unknown measure returns OK then.
int32_t simtask::get_measure(int32_t measure, uint8_t *unavailable, double *value)
{
  try {
    if (!unavailable || !value) SIM_RAISE(env.sysenv, SIM_RES_INVALID_PARAM);
    *unavailable = 1;
    if (!holder.has_state()) return SIM_RES_OK;
    check_type();
    // The range test relies on the measure codes running from 0 with SIM_MEASURE_PRIMAL_RESIDUAL
    // as the last. A measure added behind it has to move this limit as well as extend the switch
    // in measure_value.
    if (measure < 0 || measure > SIM_MEASURE_PRIMAL_RESIDUAL)
      SIM_RAISE(env.sysenv, SIM_RES_MISSING_INFO);
    const simlp_input in = problem.input();
    const bool ok = holder.s64 ? measure_value(*holder.s64, in, measure, value)
                               : measure_value(*holder.s128, in, measure, value);
    *unavailable = ok ? 0 : 1;
    return SIM_RES_OK;
  } catch (...) {
    return sim_res_from_exception();
  }
}

// Moves the result from the work vector to the request and leaves the work vector zero for the
// next solve. It is noexcept because it also runs inside a catch handler, just before the
// exception is rethrown.
template <class R>
void simstate_factor_solve_narrow(simfactor_solve_request &req, simtask_state<R> &st, bool ok,
                                  const int32_t *list, int32_t count,
                                  const std::vector<double> &scale) noexcept
{
  std::vector<R> &v = st.solve_work;
  // After a failure the lists can't be relied on to name the touched positions, so the whole
  // vector is cleared, and no result is passed on.
  if (!ok) {
    std::fill(v.begin(), v.end(), R(0.0));
    return;
  }
  for (int32_t k = 0; k < count; ++k) {
    const int32_t i = list[k];
    // The value is narrowed to double first and scaled afterwards. out_val is indexed by position
    // while out_idx lists the nonzeros, so entries that are exactly zero appear in neither.
    const double a = tov(v[i]) * (scale.empty() ? 1.0 : scale[i]);
    v[i] = 0.0;
    if (a == 0.0) continue;
    req.out_idx[*req.out_nz] = i;
    req.out_val[i] = a;
    ++*req.out_nz;
  }
  // Right-hand side positions that aren't in the result list may still hold input. The range test
  // is needed because the request's list is taken as given, including the indices that the loading
  // loop skipped.
  for (int32_t k = 0; k < req.rhs_nz; ++k) {
    const int32_t i = req.rhs_idx[k];
    if (i >= 0 && i < static_cast<int32_t>(v.size())) v[i] = 0.0;
  }
}

// Solves with the basis for a sparse right-hand side: rhs_idx lists positions in the dense
// rhs_val, and the result returns in the same form. st.solve_work must be zero on entry and is
// zero again on every way out, including an exception.
template <class R>
int32_t simstate_factor_solve(simfactor_solve_request &req, simtask_state<R> &st)
{
  int32_t code = SIM_TRM_OK;
  const lopro &lp = st.view;
  const int32_t m = lp.m;
  *req.out_nz = 0;
  // An empty basis is reported like a missing factor, with no result entries.
  if (!factored(st) || m == 0) {
    code = SIM_TRM_NOFACTOR;
  } else {
    // The caller's unscaled basis B = R⁻¹ B̃ C⁻¹ (B̃ the engine's factored
    // basis, R and C the row and basic-column scales): B z = r gives
    // z = C B̃⁻¹ (R r), Bᵀ z = r gives z = R B̃⁻ᵀ (C r).
    simstate<R> &alg = *st.alg;
    const bool transpose = req.transpose != 0;
    // Input and output scales swap roles with the direction. For B z = r the rows scale the input
    // and the basic columns the output; for the transposed system it is the reverse.
    std::vector<double> inscale(static_cast<size_t>(m)), outscale(static_cast<size_t>(m));
    for (int32_t k = 0; k < m; ++k) {
      const double cs = column_scale(lp, alg.head[k]);
      (transpose ? inscale : outscale)[k] = cs;
      (transpose ? outscale : inscale)[k] = lp.rscale[k];
    }
    std::vector<R> &v = st.solve_work;
    // Only a change of size refills the vector; otherwise it relies on the zeros the previous
    // solve left behind.
    if (static_cast<int32_t>(v.size()) != m) v.assign(static_cast<size_t>(m), R(0.0));
    std::vector<int32_t> list;
    list.reserve(static_cast<size_t>(req.rhs_nz));
    for (int32_t k = 0; k < req.rhs_nz; ++k) {
      const int32_t i = req.rhs_idx[k];
      // A nonzero v[i] marks an index that is already loaded, so {3, 1, 3} loads position 3 once.
      // Nothing is lost, since both occurrences refer to the same rhs_val[3]. Leftovers of an
      // earlier solve would be mistaken for such duplicates, which is why the vector has to be
      // cleared each time.
      if (i < 0 || i >= m || v[i] != R(0.0) || req.rhs_val[i] == 0.0) continue;
      v[i] = R(req.rhs_val[i]) * R(inscale[i]);
      list.push_back(i);
    }
    // Two stages with the intermediate in the factor's own work vector
    // (all zero between solves). Doubles: the general sparse solve of the
    // first part (U transposed, or L), then the other part through its
    // column storage; double-double: both parts through their column
    // storage (the forward solve as the factor's own simfactor_ftran).
    simfactor<R> &fac = alg.fac;
    const double tol = simfactor_solve_drop<R>();
    std::vector<int32_t> outlist(static_cast<size_t>(m));
    int32_t nb = static_cast<int32_t>(list.size()), nmid = 0, nout = 0;
    int64_t ticks = 0;
    simfactor_clearguard<R> guard{fac.mid, fac.midlist, nmid};
    bool ok = false;
    try {
      using V = typename simfactor<R>::V;
      if constexpr (sizeof(R) == sizeof(double)) {
        int64_t w = 0;
        // With B̃ = LU the forward solve takes L and then U, while B̃ᵀ = UᵀLᵀ starts with U
        // transposed and ends with L transposed.
        auto first = transpose ? lux_usolve<V> : lux_lsolve<V>;
        const int32_t r =
            first(fac.lu, transpose ? 0 : 1, tol, nb, reinterpret_cast<const V *>(v.data()),
                  list.data(), &nmid, reinterpret_cast<V *>(fac.mid.data()), fac.midlist.data(),
                  fac.iwork.size(), fac.iwork.data(), fac.acc.size(), fac.acc.data(), &w);
        fac.work += w;
        ticks += w;
        // The second stage writes its result into this same v, so the input has to go first or it
        // would mix with the output. It is cleared before the code is examined, hence after a
        // failed first stage too.
        for (int32_t k = 0; k < nb; ++k) v[list[k]] = 0.0;
        nb = 0;
        code = simfactor_trmcode(r, fac.sys, __FILE__, __LINE__);
        if (code == SIM_TRM_OK)
          code = transpose
                     ? simfactor_lstage(fac, 0, tol, &nmid, fac.mid.data(), fac.midlist.data(),
                                        &nout, v.data(), outlist.data(), &ticks)
                     : simfactor_ustage(fac, 1, tol, &nmid, fac.mid.data(), fac.midlist.data(),
                                        &nout, v.data(), outlist.data(), &ticks);
      } else if (transpose) {
        // v holds the input and later the output, with fac.mid in between, so the second stage can
        // reuse v. It runs only if the first returned SIM_TRM_OK.
        code = simfactor_ustage(fac, 0, tol, &nb, v.data(), list.data(), &nmid, fac.mid.data(),
                                fac.midlist.data(), &ticks);
        if (code == SIM_TRM_OK)
          code = simfactor_lstage(fac, 0, tol, &nmid, fac.mid.data(), fac.midlist.data(), &nout,
                                  v.data(), outlist.data(), &ticks);
      } else {
        code = simfactor_ftran(fac, tol, &nb, v.data(), list.data(), &nout, v.data(),
                               outlist.data(), &ticks);
      }
      ok = code == SIM_TRM_OK;
    } catch (...) {
      // Clears v before the exception leaves, as the state outlives this call and its next solve
      // expects zeros.
      simstate_factor_solve_narrow(req, st, false, nullptr, 0, outscale);
      throw;
    }
    simstate_factor_solve_narrow(req, st, ok, outlist.data(), ok ? nout : 0, outscale);
  }
  if (req.result) *req.result = code;
  return code;
}

template int32_t simstate_factor_solve<R64>(simfactor_solve_request &, simtask_state<R64> &);
template int32_t simstate_factor_solve<R128>(simfactor_solve_request &, simtask_state<R128> &);

int32_t simtask_factor_solve(simtask &task, simfactor_solve_request &req)
{
  // The work the factor reports for the solve goes to the task's tick
  // counter.
  auto solve = [&](auto &st) {
    // fac.work is a running total over the factor's life, so the solve is charged the difference:
    // from 1000 to 1240 adds 240 ticks. A state without an engine has no counter, hence both tests
    // of st.alg.
    const int64_t work0 = st.alg ? st.alg->fac.work : 0;
    const int32_t code = simstate_factor_solve(req, st);
    if (st.alg) task.info.ticks += st.alg->fac.work - work0;
    return code;
  };
  if (task.holder.s64) return solve(*task.holder.s64);
  if (task.holder.s128) return solve(*task.holder.s128);
  // Without a state of either number type the request still gets a defined answer: no entries and
  // the code for a missing factor.
  if (req.out_nz) *req.out_nz = 0;
  if (req.result) *req.result = SIM_TRM_NOFACTOR;
  return SIM_TRM_NOFACTOR;
}

namespace {

// Gathers what the state holds in its own number type and prints it.
template <class R>
void simsummary_collect(simtask &task, simtask_state<R> &st, int32_t solsta,
                        const std::vector<uint8_t> &colsta, const std::vector<int32_t> &basis)
{
  // Availability is asked beforehand because the getters raise when a side is missing. The summary
  // should still print then, with null pointers in place of the missing vectors.
  const bool hx = task.has_primal_impl(), hd = task.has_dual_impl();
  std::vector<R> x, y, s;
  if (hx) {
    x.resize(task.problem.numvar);
    task.get_x_impl(x.data());
  }
  if (hd) {
    y.resize(task.problem.numcon);
    s.resize(task.problem.numvar);
    task.get_y_impl(y.data());
    task.get_s_impl(s.data());
  }
  simsummary_basis fb;
  fb.factored = factored(st);
  // The norm estimate and the factor statistic need a live factor; fb.factored tells the printer
  // whether they were filled in.
  if (fb.factored) {
    fb.invnorm = invnorm_estimate(st);
    fb.lux_remaining = lux_getstat(st.alg->fac.lu, 8);
  }
  // The state's own heads: a row's unit column keeps its row, so that the
  // fingerprint and the singleton rows see which unit columns are basic.
  const int32_t *head = basis.data();
  if (static_cast<int32_t>(st.head.size()) == task.problem.numcon) head = st.head.data();
  task.problem.print_solution_summary<R>(task.env.sysenv, &task.info, solsta, &fb, colsta.data(),
                                         head, hx, hd, hx ? x.data() : nullptr,
                                         hd ? y.data() : nullptr, hd ? s.data() : nullptr);
}

}  // namespace

// The three getters run before anything is printed, so a missing state, solution or basis raises
// without partial output. Exceptions pass through to the caller; print_solution_summary is the
// variant that turns them into a code.
void simtask::print_summary()
{
  const int32_t solsta = get_solsta_impl();
  std::vector<uint8_t> colsta(problem.numvar);
  std::vector<int32_t> basis(problem.numcon);
  get_colsta_impl(colsta.data());
  get_basis_impl(basis.data());
  if (holder.s64) simsummary_collect(*this, *holder.s64, solsta, colsta, basis);
  if (holder.s128) simsummary_collect(*this, *holder.s128, solsta, colsta, basis);
}

int32_t simtask::print_solution_summary()
{
  try {
    print_summary();
    return SIM_RES_OK;
  } catch (...) {
    return sim_res_from_exception();
  }
}
