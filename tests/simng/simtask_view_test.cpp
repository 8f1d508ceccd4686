// The simplex task's problem view: entry totals and the room of the entry
// store, the data derived on demand (magnitudes, column norms, the basis
// entry bound) and when it is marked stale, changes of bounds and
// right-hand sides and their refusal while a state exists, the check of a
// point against the bounds its column statuses name, and the solution
// summary's basis figures, rays and work accounting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "simng/simcodes.h"
#include "simng/task.h"
#include "simng/task_fixture.h"

namespace {

using simtask_test::Env;
using simtask_test::load_packing;
using simtask_test::TaskPtr;

constexpr double kInf = std::numeric_limits<double>::infinity();

// The largest violation of A x = b and of the bounds by the task's x.
double violation(simtask &t)
{
  const simtask_problem &p = t.problem;
  std::vector<double> x(p.numvar), r(p.b);
  EXPECT_EQ(t.get_x(x.data()), SIM_RES_OK);
  double v = 0.0;
  for (int32_t j = 0; j < p.numvar; ++j) {
    for (int64_t k = p.colptr[j]; k < p.colptr[j + 1]; ++k) r[p.subi[k]] -= p.val[k] * x[j];
    v = std::max({v, p.blx[j] - x[j], x[j] - p.bux[j]});
  }
  for (double ri : r) v = std::max(v, std::fabs(ri));
  return v;
}

double objective(simtask &t)
{
  const simtask_problem &p = t.problem;
  std::vector<double> x(p.numvar);
  EXPECT_EQ(t.get_x(x.data()), SIM_RES_OK);
  double obj = p.cfix;
  for (int32_t j = 0; j < p.numvar; ++j) obj += p.c[j] * x[j];
  return obj;
}

int32_t solve(simtask &t, int32_t *stop = nullptr)
{
  int32_t reason = -1, solsta = -1;
  EXPECT_EQ(t.optimize(&reason), SIM_RES_OK);
  if (stop) *stop = reason;
  EXPECT_EQ(t.get_solsta(&solsta), SIM_RES_OK);
  return solsta;
}

TEST(TaskView, EntryTotalsFollowTheAppendsAndRoomBoundsThem)
{
  Env env;
  TaskPtr t(env.sys);
  ASSERT_EQ(t->new_problem(2, 4, 0, 5), SIM_RES_OK);
  EXPECT_EQ(t->problem.anzroom, 5);
  const double b[2] = {1.0, 2.0};
  ASSERT_EQ(t->append_cons(2, b), SIM_RES_OK);
  const int32_t rows[2] = {0, 1};
  const double vals[2] = {3.0, -4.0};
  ASSERT_EQ(t->append_var(1.0, 2, rows, vals, 1, 0.0, 0, 0.0, 0, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t->append_var(1.0, 2, rows, vals, 1, 0.0, 0, 0.0, 0, 0, 1), SIM_RES_OK);
  const simtask_problem &p = t->problem;
  EXPECT_EQ(p.numanz, 4);
  EXPECT_EQ(p.numanz_trm, 4);
  EXPECT_EQ(p.numanz_pwl, 0);
  EXPECT_EQ(p.anzroom, 1);
  EXPECT_EQ(p.colnz(1), 2);
  // Two entries do not fit in the room of one; the view is unchanged.
  EXPECT_EQ(t->append_var(1.0, 2, rows, vals, 1, 0.0, 0, 0.0, 0, 0, 1), SIM_RES_MAXNUMANZ);
  EXPECT_EQ(p.numvar, 2);
  EXPECT_EQ(p.anzroom, 1);
  // The room is checked after the singleton check.
  EXPECT_EQ(t->append_var(1.0, 2, rows, vals, 1, 0.0, 0, 0.0, 1, 0, 1), SIM_RES_INVALID_SINGLETON);
  // One entry fills it exactly; an empty column still fits.
  ASSERT_EQ(t->append_var(1.0, 1, rows, vals, 1, 0.0, 0, 0.0, 1, 0, 1), SIM_RES_OK);
  EXPECT_EQ(p.anzroom, 0);
  EXPECT_EQ(p.consingleton[0], 2);
  ASSERT_EQ(t->append_var(1.0, 0, nullptr, nullptr, 0, 0.0, 0, 0.0, 0, 0, 1), SIM_RES_OK);
  EXPECT_EQ(p.numanz, 5);
}

TEST(TaskView, DerivedDataIsBuiltOnDemandAndMarkedStaleByChanges)
{
  Env env;
  TaskPtr t(env.sys);
  ASSERT_EQ(t->new_problem(3, 4, 0, 10), SIM_RES_OK);
  const double b[3] = {1.0, -7.0, 2.0};
  ASSERT_EQ(t->append_cons(3, b), SIM_RES_OK);
  const int32_t rows[3] = {0, 1, 2};
  const double big[2] = {3e200, 4e200}, small[3] = {3.0, -4.0, 12.0}, one = 1.0;
  ASSERT_EQ(t->append_var(5.0, 2, rows, big, 1, -2.0, 1, 9.0, 0, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t->append_var(-6.0, 3, rows, small, 0, -1e30, 1, -3.0, 0, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t->append_var(0.0, 1, &rows[2], &one, 1, -8.0, 0, 1e30, 1, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t->append_var(1.0, 0, nullptr, nullptr, 0, 0.0, 0, 0.0, 0, 0, 1), SIM_RES_OK);
  simtask_problem &p = t->problem;

  // Magnitudes: only finite bounds count; the data figure omits costs.
  p.make_magnitudes();
  EXPECT_EQ(p.maxabs_state, 2);
  EXPECT_EQ(p.maxabs_b, 7.0);
  EXPECT_EQ(p.maxabs_c, 6.0);
  EXPECT_EQ(p.maxabs_blx, 8.0);
  EXPECT_EQ(p.maxabs_bux, 9.0);
  EXPECT_EQ(p.maxabs_data, 9.0);

  // Norms without overflow for huge entries; 0 for an empty column.
  p.make_colnorms(&t->info);
  ASSERT_EQ(p.colnorm_state, 2);
  EXPECT_DOUBLE_EQ(p.colnorm[0], 5e200);
  EXPECT_DOUBLE_EQ(p.colnorm[1], 13.0);
  EXPECT_EQ(p.colnorm[2], 1.0);
  EXPECT_EQ(p.colnorm[3], 0.0);
  // Built norms are kept by a copy; stale ones are replaced through the map.
  const double other[2] = {0.5, 0.25};
  const int32_t map[4] = {1, 0, 1, 0};
  p.copy_colnorms(other, map, &t->info);
  EXPECT_DOUBLE_EQ(p.colnorm[0], 5e200);
  p.colnorm_state = 0;
  const int64_t before = t->info.ticks;
  p.copy_colnorms(other, map, &t->info);
  EXPECT_EQ((std::vector<double>{0.25, 0.5, 0.25, 0.5}), p.colnorm);
  EXPECT_EQ(t->info.ticks - before, 76 * 4);

  // The three largest column counts: 3 + 2 + 1.
  p.make_basis_nzbound();
  EXPECT_EQ(p.basis_nzbound_state, 2);
  EXPECT_EQ(p.basis_nzbound, 6);

  // A bound change marks the magnitudes stale before its checks, so also
  // when it is refused.
  struct {
    int32_t j;
    uint8_t hl;
    double l;
    uint8_t hu;
    double u;
    int32_t expect;
  } cases[] = {
      {0, 1, 3.0, 1, 2.0, SIM_RES_INCONSISTENT_BOUND},
      {4, 1, 0.0, 1, 1.0, SIM_RES_INVALID_INDEX},
      {-1, 1, 0.0, 1, 1.0, SIM_RES_INVALID_INDEX},
      {0, 1, kInf, 0, 0.0, SIM_RES_INCONSISTENT_BOUND},
      {0, 0, 0.0, 1, std::nan(""), SIM_RES_INCONSISTENT_BOUND},
      {0, 1, 2.0, 1, 2.0, SIM_RES_OK},
      {0, 1, -20.0, 0, 0.0, SIM_RES_OK},
  };
  for (const auto &c : cases) {
    p.make_magnitudes();
    EXPECT_EQ(t->put_bound(c.j, c.hl, c.l, c.hu, c.u), c.expect) << c.j << ' ' << c.l;
    EXPECT_NE(p.maxabs_state, 2);
  }
  p.make_magnitudes();
  EXPECT_EQ(p.maxabs_blx, 20.0);
  EXPECT_EQ(p.maxabs_bux, 3.0);
  EXPECT_EQ(p.maxabs_data, 20.0);
  EXPECT_EQ(p.bux[0], kInf);

  // A right-hand side: the index must name a constraint.
  EXPECT_EQ(t->put_rhs(3, 1.0), SIM_RES_INVALID_INDEX);
  EXPECT_EQ(t->put_rhs(0, kInf), SIM_RES_INVALID_PARAM);
  const int64_t ticks = t->info.ticks;
  EXPECT_EQ(t->put_rhs(1, 30.0), SIM_RES_OK);
  EXPECT_EQ(t->info.ticks - ticks, 64);
  EXPECT_NE(p.maxabs_state, 2);
  p.make_magnitudes();
  EXPECT_EQ(p.maxabs_b, 30.0);
  EXPECT_EQ(p.maxabs_data, 30.0);
}

TEST(TaskView, ChangesWaitUntilTheStateIsDropped)
{
  Env env;
  TaskPtr t(env.sys);
  load_packing(*t, 12);
  // A run stopped by its iteration limit stays open: the change would
  // meet a run under way.
  t->set_lparam(SIM_LPAR_MAX_ITER, 1);
  int32_t stop = -1;
  ASSERT_EQ(t->optimize(&stop), SIM_RES_OK);
  ASSERT_EQ(stop, SIM_TRME_MAX_ITERATIONS);
  ASSERT_GT(t->step_depth(), 0);
  EXPECT_EQ(t->put_bound(0, 1, 0.0, 1, 1.0), SIM_RES_LOCKED_JOB);
  EXPECT_EQ(t->put_rhs(0, 5.0), SIM_RES_LOCKED_JOB);
  // Finished, the state still holds the problem's solution.
  t->set_lparam(SIM_LPAR_MAX_ITER, -1);
  ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
  EXPECT_EQ(t->step_depth(), 0);
  EXPECT_EQ(t->put_bound(0, 1, 0.0, 1, 1.0), SIM_RES_IMMUTABLE);
  EXPECT_EQ(t->put_rhs(0, 5.0), SIM_RES_IMMUTABLE);
  const double first = objective(*t);
  EXPECT_LT(violation(*t), 1e-9);
  // Dropped, the changes go through and the next run solves the new
  // problem: halving every right-hand side halves the optimum.
  t->drop_state();
  for (int32_t i = 0; i < 12; ++i) ASSERT_EQ(t->put_rhs(i, 0.5 * (10.0 + i)), SIM_RES_OK);
  ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
  EXPECT_LT(violation(*t), 1e-9);
  EXPECT_NEAR(objective(*t), 0.5 * first, 1e-9);
  // A bound that cuts the optimum off: x0 fixed at 0 costs something or
  // nothing, but never gains.
  t->drop_state();
  ASSERT_EQ(t->put_bound(0, 1, 0.0, 1, 0.0), SIM_RES_OK);
  ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
  EXPECT_LT(violation(*t), 1e-9);
  EXPECT_GE(objective(*t), 0.5 * first - 1e-9);
}

TEST(TaskView, NonbasicCheckMeasuresAgainstTheNamedBound)
{
  Env env;
  TaskPtr t(env.sys);
  ASSERT_EQ(t->new_problem(0, 4, 0, 0), SIM_RES_OK);
  // x0 in [0, 4], x1 in [-1, 2], x2 free, x3 ≥ 1.
  ASSERT_EQ(t->append_var(0.0, 0, nullptr, nullptr, 1, 0.0, 1, 4.0, 0, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t->append_var(0.0, 0, nullptr, nullptr, 1, -1.0, 1, 2.0, 0, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t->append_var(0.0, 0, nullptr, nullptr, 0, 0.0, 0, 0.0, 0, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t->append_var(0.0, 0, nullptr, nullptr, 1, 1.0, 0, 0.0, 0, 0, 1), SIM_RES_OK);
  const struct {
    uint8_t sta[4];
    double x[4];
    double expect;
  } cases[] = {
      // Inside every bound, basic and superbasic: no violation.
      {{SIM_BS, SIM_SB, SIM_SB, SIM_BS}, {2.0, 0.0, -1e9, 5.0}, 0.0},
      // UL names the upper bound: 1 away from it.
      {{SIM_UL, SIM_BS, SIM_BS, SIM_BS}, {3.0, 0.0, 0.0, 1.0}, 1.0},
      // EQ names the lower bound first.
      {{SIM_EQ, SIM_BS, SIM_BS, SIM_BS}, {0.5, 0.0, 0.0, 1.0}, 0.5},
      // B+ carries the lower-bound bit: distance from −1.
      {{SIM_BS, SIM_BP, SIM_BS, SIM_BS}, {0.0, 1.0, 0.0, 1.0}, 2.0},
      // Without a bound bit only the finite bounds' violations count.
      {{SIM_BS, SIM_BS, SIM_SB, SIM_BS}, {0.0, 0.0, 7.0, -2.0}, 3.0},
      {{SIM_SB, SIM_BS, SIM_BS, SIM_BS}, {4.25, 0.0, 0.0, 1.0}, 0.25},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(t->problem.check_nonbasic<R64>(c.sta, c.x), c.expect);
    R128 xx[4];
    for (int32_t j = 0; j < 4; ++j) xx[j] = R128(c.x[j]);
    EXPECT_EQ(tov(t->problem.check_nonbasic<R128>(c.sta, xx)), c.expect);
  }
}

// Two rows, columns x0 = e_0 (a singleton), x1 = e_0 + e_1, x2 = 2·e_1;
// b = (1, 2), cfix 5.
void load_two_rows(simtask &t)
{
  ASSERT_EQ(t.new_problem(2, 3, 0, 4), SIM_RES_OK);
  const double b[2] = {1.0, 2.0};
  ASSERT_EQ(t.append_cons(2, b), SIM_RES_OK);
  const int32_t r0 = 0, r01[2] = {0, 1}, r1 = 1;
  const double one = 1.0, ones[2] = {1.0, 1.0}, two = 2.0;
  ASSERT_EQ(t.append_var(1.0, 1, &r0, &one, 1, 0.0, 1, 4.0, 0, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t.append_var(-1.0, 2, r01, ones, 1, 0.0, 0, 0.0, 0, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t.append_var(3.0, 1, &r1, &two, 0, 0.0, 0, 0.0, 0, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t.put_cfix(5.0), SIM_RES_OK);
}

std::string field(const std::string &text, const std::string &label)
{
  const size_t at = text.find(label);
  if (at == std::string::npos) return "<missing " + label + ">";
  const size_t from = at + label.size();
  return text.substr(from, text.find(' ', from) - from);
}

TEST(TaskSummaryBasis, UnitColumnsCountInTheirOwnRow)
{
  Env env;
  TaskPtr t(env.sys);
  load_two_rows(*t);
  const simtask_problem &p = t->problem;
  simsummary_basis fb;
  fb.factored = true;
  fb.invnorm = 0.5;
  // Row 1's unit column (column 3 + 1) at position 0 and x0 at position 1:
  // each row occurs once, both columns are singletons.
  const int32_t head[2] = {4, 0};
  p.print_solution_summary<R64>(env.sys, nullptr, SIM_SOLSTA_OPTIMAL, &fb, nullptr, head, false,
                                false, nullptr, nullptr, nullptr);
  EXPECT_EQ(field(env.text, "sirow: "), "100.0%") << env.text;
  EXPECT_EQ(field(env.text, "sicol: "), "100.0%") << env.text;
  EXPECT_EQ(field(env.text, "cond: "), "5e-01") << env.text;
  const std::string hash = field(env.text, "hash: ");
  EXPECT_EQ(hash.size(), 11u);
  // Row 0's unit column beside x0: row 0 twice, row 1 never; another
  // basis, another fingerprint.
  env.text.clear();
  const int32_t other[2] = {3, 0};
  p.print_solution_summary<R64>(env.sys, nullptr, SIM_SOLSTA_OPTIMAL, &fb, nullptr, other, false,
                                false, nullptr, nullptr, nullptr);
  EXPECT_EQ(field(env.text, "sirow: "), "0ppm") << env.text;
  EXPECT_NE(field(env.text, "hash: "), hash);
  // x1 and x2: row 0 once, row 1 twice, x2 the one singleton column; a
  // failed estimate prints NA.
  env.text.clear();
  fb.invnorm = -1.0;
  const int32_t cols[2] = {1, 2};
  p.print_solution_summary<R64>(env.sys, nullptr, SIM_SOLSTA_OPTIMAL, &fb, nullptr, cols, false,
                                false, nullptr, nullptr, nullptr);
  EXPECT_EQ(field(env.text, "sirow: "), "50.0%") << env.text;
  EXPECT_EQ(field(env.text, "sicol: "), "50.0%") << env.text;
  EXPECT_EQ(field(env.text, "cond: "), "NA") << env.text;
}

TEST(TaskSummaryBasis, RaysLeaveOutTheConstantAndTheRightHandSides)
{
  Env env;
  TaskPtr t(env.sys);
  load_two_rows(*t);
  const simtask_problem &p = t->problem;
  const int32_t head[2] = {0, 1};
  // A primal ray: cᵀx = 1 − 2 + 3 = 2 without cfix, A x = (3, 4).
  const double x[3] = {1.0, 2.0, 1.0}, y[2] = {0.0, 0.0}, s[3] = {0.0, 0.0, 0.0};
  p.print_solution_summary<R64>(env.sys, nullptr, SIM_SOLSTA_DUAL_INFEAS_CER, nullptr, nullptr,
                                head, true, true, x, y, s);
  EXPECT_EQ(field(env.text, "Primal.  obj: "), "2.000000e+00") << env.text;
  EXPECT_EQ(field(env.text, "con: "), "4e+00") << env.text;
  EXPECT_EQ(env.text.find("Dual."), std::string::npos);
  // The same x as a point: cfix counts, con = max |b − A x| = 2.
  env.text.clear();
  p.print_solution_summary<R64>(env.sys, nullptr, SIM_SOLSTA_PRIMAL_FEAS, nullptr, nullptr, head,
                                true, false, x, y, s);
  EXPECT_EQ(field(env.text, "Primal.  obj: "), "7.000000e+00") << env.text;
  EXPECT_EQ(field(env.text, "con: "), "2e+00") << env.text;
  // A dual ray y = (1, 1), s = −Aᵀy = (−1, −2, −2) leaves a_jᵀy + s_j = 0.
  // Its objective, without cfix, is bᵀy = 3 plus the bound terms: x0's
  // s < 0 takes its upper bound (4 · −1), x1 has no upper bound and x2 no
  // bound for a negative s (0 each): −1.
  env.text.clear();
  const double ry[2] = {1.0, 1.0}, rs[3] = {-1.0, -2.0, -2.0};
  p.print_solution_summary<R64>(env.sys, nullptr, SIM_SOLSTA_PRIMAL_INFEAS_CER, nullptr, nullptr,
                                head, false, true, x, ry, rs);
  EXPECT_EQ(field(env.text, "Dual.    obj: "), "-1.000000e+00") << env.text;
  EXPECT_EQ(field(env.text, "Viol.  con: "), "0e+00") << env.text;
  EXPECT_EQ(env.text.find("Primal."), std::string::npos);
  EXPECT_EQ(env.text.find("Optima."), std::string::npos);
}

TEST(TaskSummaryBasis, WorkIsChargedByTheNumbersRead)
{
  Env env;
  TaskPtr t(env.sys);
  load_two_rows(*t);
  const simtask_problem &p = t->problem;
  const int64_t m = 2, n = 3, nz = 4;
  const int32_t head[2] = {0, 1};
  const double x[3] = {0.0, 1.0, 0.5}, y[2] = {1.0, 1.0}, s[3] = {-1.0, -2.0, -2.0};
  R128 xx[3], yy[2], ss[3];
  for (int32_t j = 0; j < 3; ++j) {
    xx[j] = R128(x[j]);
    ss[j] = R128(s[j]);
  }
  for (int32_t i = 0; i < 2; ++i) yy[i] = R128(y[i]);
  // A dual ray without statuses: |y| and |s|, con of the ray, bᵀy and the
  // bound terms with their share of CHECK_DUAL.
  for (const int64_t w : {8, 16}) {
    simtask_info &info = t->info;
    const int64_t ticks = info.ticks, dual = info.tickstot[SIM_TIMING_CHECK_DUAL];
    if (w == 8)
      p.print_solution_summary<R64>(env.sys, &info, SIM_SOLSTA_PRIMAL_INFEAS_CER, nullptr, nullptr,
                                    head, false, true, x, y, s);
    else
      p.print_solution_summary<R128>(env.sys, &info, SIM_SOLSTA_PRIMAL_INFEAS_CER, nullptr, nullptr,
                                     head, false, true, xx, yy, ss);
    EXPECT_EQ(info.ticks - ticks, w * (m + n) + 76 * nz + 20 * n + 16 * m + 288 * n) << w;
    EXPECT_EQ(info.tickstot[SIM_TIMING_CHECK_DUAL] - dual, 136 * n) << w;
  }
  // A point with statuses: the residual check (76 per entry of the row
  // activity, 24 per row) and the nonbasic check (25 per column and 128
  // more for each of the two without a bound bit) charge CHECK_PRIMAL.
  const uint8_t sta[3] = {SIM_BS, SIM_BS, SIM_LL};
  const int64_t primal = t->info.tickstot[SIM_TIMING_CHECK_PRIMAL];
  p.print_solution_summary<R64>(env.sys, &t->info, SIM_SOLSTA_PRIMAL_FEAS, nullptr, sta, head, true,
                                false, x, y, s);
  EXPECT_EQ(t->info.tickstot[SIM_TIMING_CHECK_PRIMAL] - primal,
            76 * nz + 24 * m + 25 * n + 128 * 2);
  // A primal ray without statuses: |x|, its objective, the row activity
  // with 8 per row and the bound test, none of it primal checking.
  const int64_t ticks = t->info.ticks, primal2 = t->info.tickstot[SIM_TIMING_CHECK_PRIMAL];
  p.print_solution_summary<R64>(env.sys, &t->info, SIM_SOLSTA_DUAL_INFEAS_CER, nullptr, nullptr,
                                head, true, false, x, y, s);
  EXPECT_EQ(t->info.ticks - ticks, 8 * n + 16 * n + 76 * nz + 8 * m + 136 * n);
  EXPECT_EQ(t->info.tickstot[SIM_TIMING_CHECK_PRIMAL], primal2);
}

// A task's made state: the problem as the state builder gives it, no basis
// yet, and after every run (finished or stopped by its limit) a basis kept
// consistently in both number types and both algorithms.
TEST(TaskState, MadeEmptyAndItsBasisKeptConsistent)
{
  Env env;
  for (const int32_t type : {SIM_STATETYPE_R64, SIM_STATETYPE_R128}) {
    for (const int32_t optimizer : {0, 2}) {
      TaskPtr t(env.sys);
      load_packing(*t, 25);
      // Rows 2 and 3 as equalities (their slacks fixed at 0): fixed
      // columns and the rows' logicals take part.
      ASSERT_EQ(t->put_bound(25 + 2, 1, 0.0, 1, 0.0), SIM_RES_OK);
      ASSERT_EQ(t->put_bound(25 + 3, 1, 0.0, 1, 0.0), SIM_RES_OK);
      t->set_iparam(SIM_IPAR_STATETYPE, type);
      t->set_iparam(SIM_IPAR_OPTIMIZER, optimizer);
      t->make_state();
      ASSERT_EQ(t->holder.statetype, type);
      auto check = [&](const auto &st, bool run) {
        EXPECT_EQ(st.view.m, 25);
        EXPECT_EQ(st.view.n, 50);
        EXPECT_EQ(static_cast<int32_t>(st.colsta.size()), 75);
        if (!run) {
          EXPECT_EQ(st.alg, nullptr);
          EXPECT_FALSE(st.has_basis);
          EXPECT_EQ(st.solsta, SIM_SOLSTA_UNKNOWN);
          for (uint8_t k : st.colsta) EXPECT_EQ(k, SIM_COLSTA_NONE);
          return;
        }
        ASSERT_NE(st.alg, nullptr);
        EXPECT_TRUE(st.alg->basis_consistent()) << type << ' ' << optimizer;
      };
      auto check_holder = [&](bool run) {
        if (type == SIM_STATETYPE_R64)
          check(*t->holder.s64, run);
        else
          check(*t->holder.s128, run);
      };
      check_holder(false);
      t->set_lparam(SIM_LPAR_MAX_ITER, 3);
      int32_t stop = -1;
      ASSERT_EQ(t->optimize(&stop), SIM_RES_OK);
      EXPECT_EQ(stop, SIM_TRME_MAX_ITERATIONS);
      check_holder(true);
      t->set_lparam(SIM_LPAR_MAX_ITER, -1);
      ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
      check_holder(true);
      EXPECT_LT(violation(*t), 1e-9);
      // Freed, the holder is empty and the problem can change again.
      t->drop_state();
      EXPECT_FALSE(t->holder.has_state());
      EXPECT_EQ(t->put_rhs(0, 1.0), SIM_RES_OK);
    }
  }
}

// A scaled state's view is the one the scaling builds, also where its
// passes are skipped for a matrix of entries of magnitude 1 (every factor
// then 1); entries of another common magnitude are scaled.
TEST(TaskState, ScaledViewIsTheScalingsOwn)
{
  Env env;
  struct Case {
    const char *name;
    std::vector<double> val;  // the 3 x 3 matrix by columns
    bool unit;
  };
  const Case cases[] = {
      {"signs of 1", {1, -1, 1, -1, 1, 1, 1, 1, -1}, true},
      {"all 2", {2, 2, -2, 2, 2, 2, -2, 2, 2}, false},
      {"one 1.5", {1, -1, 1, -1, 1.5, 1, 1, 1, -1}, false},
  };
  for (const Case &cs : cases) {
    TaskPtr t(env.sys);
    ASSERT_EQ(t->new_problem(3, 3, 0, 9), SIM_RES_OK);
    const double b[3] = {4.0, 6.0, 8.0};
    ASSERT_EQ(t->append_cons(3, b), SIM_RES_OK);
    const int32_t rows[3] = {0, 1, 2};
    for (int32_t j = 0; j < 3; ++j)
      ASSERT_EQ(t->append_var(1.0 + j, 3, rows, &cs.val[3 * j], 1, 0.0, 1, 10.0, 0, 0, 1),
                SIM_RES_OK);
    t->make_state();
    ASSERT_NE(t->holder.s64, nullptr);
    const lopro &v = t->holder.s64->view;
    lopro want;
    ASSERT_TRUE(lopro_build(want, t->problem.input(), true));
    EXPECT_EQ(v.cval, want.cval) << cs.name;
    EXPECT_EQ(v.rscale, want.rscale) << cs.name;
    EXPECT_EQ(v.cscale, want.cscale) << cs.name;
    EXPECT_EQ(v.c, want.c) << cs.name;
    EXPECT_EQ(v.l, want.l) << cs.name;
    EXPECT_EQ(v.u, want.u) << cs.name;
    EXPECT_EQ(v.b, want.b) << cs.name;
    const auto one = [](double f) { return f == 1.0; };
    const bool ones = std::all_of(v.rscale.begin(), v.rscale.end(), one) &&
                      std::all_of(v.cscale.begin(), v.cscale.end(), one);
    EXPECT_EQ(ones, cs.unit) << cs.name;
  }
}

// One appended column of a term test: cost, entry count, bounds (absent
// as infinite), singleton flag, position and term size, expected code.
struct Piece {
  double cost;
  int32_t nz;
  double lower, upper;
  uint8_t singleton;
  int32_t position, termsize;
  int32_t expect;
};

void append_pieces(simtask &t, const std::vector<Piece> &pieces)
{
  const int32_t rows[4] = {0, 1, 2, 3};
  const double vals[4] = {1.0, 2.0, 3.0, 4.0};
  for (size_t k = 0; k < pieces.size(); ++k) {
    const Piece &q = pieces[k];
    EXPECT_EQ(t.append_var(q.cost, q.nz, rows, vals, q.lower > -kInf, q.lower, q.upper < kInf,
                           q.upper, q.singleton, q.position, q.termsize),
              q.expect)
        << "piece " << k;
  }
}

TEST(TaskView, TermsAreCheckedPieceByPiece)
{
  const struct {
    const char *what;
    std::vector<Piece> pieces;
  } cases[] = {
      {"costs 1, 1, 2",
       {{1, 1, 0, 1, 0, 0, 3, SIM_RES_OK},
        {1, 0, 0, 1, 0, 1, 3, SIM_RES_OK},
        {2, 0, 0, kInf, 0, 2, 3, SIM_RES_OK}}},
      {"costs 1, 2, 1",
       {{1, 1, 0, 1, 0, 0, 3, SIM_RES_OK},
        {2, 0, 0, 1, 0, 1, 3, SIM_RES_OK},
        {1, 0, 0, 1, 0, 2, 3, SIM_RES_INVALID_PWL}}},
      // Equal slopes scaled by the pieces' own column scales may differ in
      // their last bits (a dualized random LP's term came so): a few
      // roundings below the piece before pass, more do not.
      {"costs 3, 3 less a rounding",
       {{3, 1, 0, 1, 0, 0, 2, SIM_RES_OK},
        {std::nextafter(3.0, 0.0), 0, 0, 1, 0, 1, 2, SIM_RES_OK}}},
      {"costs 3, 3 less 1e-12",
       {{3, 1, 0, 1, 0, 0, 2, SIM_RES_OK}, {3.0 - 1e-12, 0, 0, 1, 0, 1, 2, SIM_RES_INVALID_PWL}}},
      {"a continuation with entries",
       {{1, 1, 0, 1, 0, 0, 2, SIM_RES_OK}, {2, 1, 0, 1, 0, 1, 2, SIM_RES_INVALID_PWL}}},
      {"a continuation without a lower bound",
       {{1, 1, 0, 1, 0, 0, 2, SIM_RES_OK}, {2, 0, -kInf, 1, 0, 1, 2, SIM_RES_INVALID_PWL}}},
      {"a middle piece without an upper bound",
       {{1, 1, 0, 1, 0, 0, 3, SIM_RES_OK}, {2, 0, 0, kInf, 0, 1, 3, SIM_RES_INVALID_PWL}}},
      {"a column outside terms before the term is complete",
       {{1, 1, 0, 1, 0, 0, 2, SIM_RES_OK}, {2, 1, 0, 1, 0, 0, 1, SIM_RES_INVALID_PWL}}},
      {"a free first piece", {{1, 1, -kInf, kInf, 0, 0, 2, SIM_RES_INVALID_PWL}}},
      {"a free column outside terms", {{1, 1, -kInf, kInf, 0, 0, 1, SIM_RES_OK}}},
      {"a continuation without a term", {{1, 0, 0, 1, 0, 1, 2, SIM_RES_INVALID_PWL}}},
      {"a continuation out of place",
       {{1, 1, 0, 1, 0, 0, 3, SIM_RES_OK}, {1, 0, 0, 1, 0, 2, 3, SIM_RES_INVALID_PWL}}},
      {"a continuation of another size",
       {{1, 1, 0, 1, 0, 0, 3, SIM_RES_OK}, {1, 0, 0, 1, 0, 1, 2, SIM_RES_INVALID_PWL}}},
      {"a singleton term of two entries", {{1, 2, 0, 1, 1, 0, 2, SIM_RES_INVALID_SINGLETON}}},
      {"more terms than room",
       {{1, 1, 0, 1, 0, 0, 2, SIM_RES_OK},
        {1, 0, 0, 1, 0, 1, 2, SIM_RES_OK},
        {1, 1, 0, 1, 0, 0, 2, SIM_RES_MAXNUMPWL}}},
  };
  Env env;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TaskPtr t(env.sys);
    ASSERT_EQ(t->new_problem(4, 4, 1, 16), SIM_RES_OK);
    const double b[4] = {1, 1, 1, 1};
    ASSERT_EQ(t->append_cons(4, b), SIM_RES_OK);
    append_pieces(*t, c.pieces);
    int32_t ok = 0;
    for (const Piece &q : c.pieces) ok += q.expect == SIM_RES_OK;
    EXPECT_EQ(t->get_numvar(), ok);
    // A piece's cost is never below the one before it.
    for (int32_t j = 1; j < t->get_numvar(); ++j)
      if (t->problem.varpwl[j] >= 0 && t->problem.varpwl[j] == t->problem.varpwl[j - 1])
        EXPECT_GE(t->problem.c[j], t->problem.c[j - 1]) << "column " << j;
  }
}

TEST(TaskView, TermPiecesShareTheirEntriesAndBounds)
{
  Env env;
  TaskPtr t(env.sys);
  ASSERT_EQ(t->new_problem(4, 6, 2, 6), SIM_RES_OK);
  const double b[4] = {1, 1, 1, 1};
  ASSERT_EQ(t->append_cons(4, b), SIM_RES_OK);
  // A term of three pieces on four entries, then a singleton term of two
  // pieces on one entry (row 0).
  append_pieces(*t, {{1, 4, 0, 1, 0, 0, 3, SIM_RES_OK},
                     {1, 0, 0, 1, 0, 1, 3, SIM_RES_OK},
                     {2, 0, 0, kInf, 0, 2, 3, SIM_RES_OK},
                     {0, 1, -kInf, 0, 1, 0, 2, SIM_RES_OK},
                     {0, 0, 0, kInf, 1, 1, 2, SIM_RES_OK}});
  const simtask_problem &p = t->problem;
  EXPECT_EQ(p.numanz, 14);
  EXPECT_EQ(p.numanz_pwl, 5);
  EXPECT_EQ(p.numanz_trm, 0);
  EXPECT_EQ(p.anzroom, 1);
  EXPECT_EQ(p.numpwl, 2);
  EXPECT_EQ(p.numpwlvar, 5);
  EXPECT_EQ(p.colnz(2), 4);
  EXPECT_EQ(p.trmnz(2), 0);
  EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 1, 1}), p.varpwl);
  // The singleton term registers its last piece.
  EXPECT_EQ(p.consingleton[0], 4);
  // A piece keeps the finite bounds its place in the term needs.
  EXPECT_EQ(t->put_bound(1, 1, 0.0, 0, 0.0), SIM_RES_INCONSISTENT_BOUND);
  EXPECT_NE(p.maxabs_state, 2);
  EXPECT_EQ(t->put_bound(1, 0, 0.0, 1, 1.0), SIM_RES_INCONSISTENT_BOUND);
  EXPECT_EQ(t->put_bound(2, 1, 0.5, 0, 0.0), SIM_RES_OK);
  EXPECT_EQ(t->put_bound(0, 0, 0.0, 1, 1.0), SIM_RES_OK);
}

// min f(u) + 3 s over u + s = 5, s ≥ 0, f convex piecewise linear with
// slopes 1 on [0, 2], 2 on [2, 4] and 4 above 4: u = 4, s = 1, cost 9;
// with the right-hand side 3: u = 3 at cost 4.
TEST(TaskView, ATermSolvesAsItsConvexFunction)
{
  Env env;
  for (const int32_t type : {SIM_STATETYPE_R64, SIM_STATETYPE_R128}) {
    TaskPtr t(env.sys);
    t->set_iparam(SIM_IPAR_STATETYPE, type);
    ASSERT_EQ(t->new_problem(1, 4, 1, 2), SIM_RES_OK);
    const double b = 5.0, one = 1.0;
    const int32_t row = 0;
    ASSERT_EQ(t->append_cons(1, &b), SIM_RES_OK);
    ASSERT_EQ(t->append_var(1.0, 1, &row, &one, 1, 0.0, 1, 2.0, 0, 0, 3), SIM_RES_OK);
    ASSERT_EQ(t->append_var(2.0, 0, nullptr, nullptr, 1, 0.0, 1, 2.0, 0, 1, 3), SIM_RES_OK);
    ASSERT_EQ(t->append_var(4.0, 0, nullptr, nullptr, 1, 0.0, 0, 0.0, 0, 2, 3), SIM_RES_OK);
    ASSERT_EQ(t->append_var(3.0, 1, &row, &one, 1, 0.0, 0, 0.0, 1, 0, 1), SIM_RES_OK);
    for (const double rhs : {5.0, 3.0}) {
      t->drop_state();
      ASSERT_EQ(t->put_rhs(0, rhs), SIM_RES_OK);
      ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
      std::vector<double> x(4);
      ASSERT_EQ(t->get_x(x.data()), SIM_RES_OK);
      const double u = x[0] + x[1] + x[2];
      EXPECT_NEAR(u + x[3], rhs, 1e-9);
      EXPECT_NEAR(u, std::min(rhs, 4.0), 1e-9);
      EXPECT_NEAR(objective(*t), rhs == 5.0 ? 9.0 : 4.0, 1e-9);
      for (int32_t j = 0; j < 4; ++j) {
        EXPECT_GE(x[j], -1e-9);
        if (j < 2) EXPECT_LE(x[j], 2.0 + 1e-9);
      }
    }
  }
}

}  // namespace
