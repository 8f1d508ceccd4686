// Upkeep of the algorithm state: moving columns to the side their reduced
// cost asks for, the exact weights of listed rows, and the release of
// everything a state owns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "cpub/test_env.h"
#include "simng/factor.h"
#include "simng/lopro.h"
#include "simng/simcodes.h"
#include "simng/simstate.h"
#include "simng/task.h"
#include "simng/task_fixture.h"

namespace {

using simtask_test::Env;
using simtask_test::load_packing;
using simtask_test::TaskPtr;

// Checks operations that rework a simplex state in place, comparing them with hand-written results
// or with a second computation of the same values. The status checks need no solve: they work on a
// one-row model built from column arrays. The weight and release checks first optimize a packing
// problem, because they use the engine state, basis head and factors which that run leaves in the
// task's holder. The template checks take the number type as parameter and run for both R64 and
// R128, so the task's state type has to be set before the run creates the state.
constexpr double INF = std::numeric_limits<double>::infinity();

// One row over columns of every bound kind: boxed [1, 3], fixed at 2,
// lower only 0, upper only 5, free.
lopro bounds_view()
{
  // Each column has one entry, in row 0. The row's own variable follows the five columns, so
  // status and reduced cost arrays have six entries, with index 5 for the row.
  const std::vector<int64_t> ptr{0, 1, 2, 3, 4, 5};
  const std::vector<int32_t> sub{0, 0, 0, 0, 0};
  const std::vector<double> val(5, 1.0), c(5, 0.0), b{1.0};
  const std::vector<double> lo{1.0, 2.0, 0.0, -INF, -INF}, up{3.0, 2.0, INF, 5.0, INF};
  return simtask_test::view_from_columns(1, ptr, sub, val, c, b, lo, up);
}

// Each case lists one column on fresh arrays, so a changed status, list or objective can come from
// that column alone. A last call covers several columns with the optional outputs left null.
template <class R>
void check_restatus()
{
  const lopro lp = bounds_view();
  struct Case {
    int32_t j;
    uint8_t from;
    double s;
    uint8_t to;
    int32_t list;     // 0 none, 1 the lower list, 2 the upper list
    // A column without a bound in force counts as being at 0. Column 0 going from UL to LL with s
    // = 2 gives 2·(1 − 3) = −4, while from BS to BP it gives 2·(1 − 0) = 2.
    double objdelta;  // s·(new bound − old bound)
  };
  const double tol = 1e-6;
  // A reduced cost above the tolerance asks for the lower bound, one below minus the tolerance for
  // the upper bound. Basic columns express the side as BP or BM and enter no list. If the bound on
  // that side is infinite, the status stays as it was and the objective does not move.
  const Case cases[] = {
      {0, SIM_UL, 2.0, SIM_LL, 1, 2.0 * (1.0 - 3.0)},  // boxed, to its lower bound
      {0, SIM_LL, -1.0, SIM_UL, 2, -1.0 * (3.0 - 1.0)},
      {0, SIM_LL, 2.0, SIM_LL, 0, 0.0},   // already there
      {0, SIM_UL, 1e-7, SIM_UL, 0, 0.0},  // within the tolerance
      {0, SIM_BS, 2.0, SIM_BP, 0, 2.0 * 1.0},
      {0, SIM_BS, -2.0, SIM_BM, 0, -2.0 * 3.0},
      {0, SIM_BP, -2.0, SIM_BM, 0, -2.0 * (3.0 - 1.0)},
      {1, SIM_UL, 3.0, SIM_EQ, 0, 0.0},   // fixed: EQ, listed nowhere
      {2, SIM_SB, -4.0, SIM_SB, 0, 0.0},  // no upper bound: s projected to 0
      {2, SIM_SB, 4.0, SIM_LL, 1, 0.0},   // from no bound (0) to 0
      {3, SIM_SB, 4.0, SIM_SB, 0, 0.0},   // no lower bound
      {3, SIM_SB, -4.0, SIM_UL, 2, -4.0 * 5.0},
      {4, SIM_SB, 4.0, SIM_SB, 0, 0.0},  // free
      {4, SIM_BS, -4.0, SIM_BS, 0, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.j << " from " << int(c.from) << " s " << c.s);
    std::vector<uint8_t> colsta(lp.ntot, SIM_BS);
    colsta[c.j] = c.from;
    std::vector<R> s(lp.ntot, R(0.0));
    s[c.j] = c.s;
    std::vector<int32_t> lolist(4, -1), uplist(4, -1);
    // The counts start at 9 so that an expected 0 or 1 shows the call setting them itself, not
    // adding to what was there.
    int32_t nlo = 9, nup = 9;
    // Starting from 0.5 shows that the change is added to the objective instead of replacing it.
    R obj = 0.5;
    int64_t ticks = 0;
    lp.restatus_by_s(tol, colsta.data(), 1, &c.j, s.data(), &nlo, lolist.data(), &nup,
                     uplist.data(), &obj, ticks);
    EXPECT_EQ(colsta[c.j], c.to);
    EXPECT_EQ(nlo, c.list == 1 ? 1 : 0);
    EXPECT_EQ(nup, c.list == 2 ? 1 : 0);
    if (c.list == 1) EXPECT_EQ(lolist[0], c.j);
    if (c.list == 2) EXPECT_EQ(uplist[0], c.j);
    EXPECT_DOUBLE_EQ(tov(obj), 0.5 + c.objdelta);
    // The charge has a floor: even a call that leaves its one column unchanged costs at least 256
    // ticks.
    EXPECT_GE(ticks, 256);
  }
  // Several columns at once, without lists or objective change: the other
  // columns keep their statuses.
  std::vector<uint8_t> colsta{SIM_UL, SIM_LL, SIM_SB, SIM_SB, SIM_SB, SIM_BS};
  const std::vector<R> s{R(1.0), R(-1.0), R(1.0), R(-1.0), R(1.0), R(0.0)};
  // Column 1 is left out although it is fixed, a kind that turned to EQ in the table above. Its
  // staying at LL shows that unlisted columns are not visited.
  const std::vector<int32_t> cols{0, 2, 3};
  int64_t ticks = 0;
  lp.restatus_by_s(1e-6, colsta.data(), 3, cols.data(), s.data(), nullptr, nullptr, nullptr,
                   nullptr, static_cast<R *>(nullptr), ticks);
  EXPECT_EQ(colsta, (std::vector<uint8_t>{SIM_LL, SIM_LL, SIM_LL, SIM_UL, SIM_SB, SIM_BS}));
}

TEST(LoproRestatus, MovesColumnsToTheSideTheirReducedCostAsksFor)
{
  check_restatus<R64>();
  check_restatus<R128>();
}

TEST(LoproRestatus, DoubleDoubleReducedCostsAreComparedExactly)
{
  // s = 1e-6 + 1e-30 exceeds the tolerance 1e-6 only through its low part.
  const lopro lp = bounds_view();
  std::vector<uint8_t> colsta(lp.ntot, SIM_BS);
  colsta[0] = SIM_UL;
  std::vector<R128> s(lp.ntot, R128(0.0));
  // Doubles near 1e-6 lie about 2e-22 apart, so in plain double this sum would round back to 1e-6
  // and the column would stay at UL.
  s[0] = R128(1e-6) + R128(1e-30);
  const int32_t j = 0;
  int64_t ticks = 0;
  lp.restatus_by_s(1e-6, colsta.data(), 1, &j, s.data(), nullptr, nullptr, nullptr, nullptr,
                   static_cast<R128 *>(nullptr), ticks);
  EXPECT_EQ(colsta[0], SIM_LL);
}

// The all-rows computation gives the reference for the same basis and factors. The listed
// computation then writes into arrays filled with markers, which must survive in the rows not
// listed.
template <class R>
void check_listed_rowweights()
{
  const int32_t m = 12;
  Env env;
  TaskPtr t(env.sys);
  t->set_iparam(SIM_IPAR_STATETYPE,
                sizeof(R) == sizeof(double) ? SIM_STATETYPE_R64 : SIM_STATETYPE_R128);
  load_packing(*t, m);
  int32_t stop = -1;
  ASSERT_EQ(t->optimize(&stop), SIM_RES_OK);
  simtask_state<R> *st = nullptr;
  // The two holders point to different types, so the branch not taken must be discarded at compile
  // time for the assignment to compile.
  if constexpr (sizeof(R) == sizeof(double))
    st = t->holder.s64.get();
  else
    st = t->holder.s128.get();
  ASSERT_TRUE(st && st->alg);
  simstate<R> &alg = *st->alg;
  const lopro &lp = st->view;
  std::vector<int64_t> nnz(m, -1), nnz_all(m, -1);
  std::vector<R> w(m, R(-1.0)), w_all(m, R(-1.0));
  std::vector<int32_t> counts(m, 1000), counts_all(m, 1000);
  int64_t ticks_all = 0, ticks = 0;
  ASSERT_EQ(sim_exact_allrowweights(lp, alg.fac, alg.head.data(), nnz_all.data(), w_all.data(), 2,
                                    counts_all.data(), 500, ticks_all),
            SIM_TRM_OK);
  // The rows are out of order on purpose: results belong at the row's own index, so row 7 lands in
  // w[7] and not in w[0].
  const std::vector<int32_t> rows{7, 2, 11};
  ASSERT_EQ(sim_exact_rowweights(lp, alg.fac, alg.head.data(), 3, rows.data(), nnz.data(), w.data(),
                                 2, counts.data(), 500, ticks),
            SIM_TRM_OK);
  for (int32_t r = 0; r < m; ++r) {
    const bool listed = r == 2 || r == 7 || r == 11;
    SCOPED_TRACE(r);
    if (listed) {
      EXPECT_EQ(nnz[r], nnz_all[r]);
      // Equality without a tolerance requires both routines to reach identical values, not merely
      // close ones.
      EXPECT_EQ(w[r], w_all[r]);
      EXPECT_EQ(counts[r], counts_all[r]);
      EXPECT_GT(tov(w[r]), 0.0);
    } else {
      EXPECT_EQ(nnz[r], -1);
      EXPECT_EQ(w[r], R(-1.0));
      EXPECT_EQ(counts[r], 1000);
    }
  }
  EXPECT_GT(ticks, 0);
  EXPECT_LT(ticks, ticks_all);
  // A count is not raised outside mode 2.
  std::vector<int32_t> low(m, 0);
  // The count and weight outputs may be null. With a null weight pointer nothing gives away the
  // number type, hence the explicit template argument.
  ASSERT_EQ(sim_exact_rowweights<R>(lp, alg.fac, alg.head.data(), 3, rows.data(), nullptr, nullptr,
                                    0, low.data(), 500, ticks),
            SIM_TRM_OK);
  for (int32_t r : rows) EXPECT_EQ(low[r], 0);
}

TEST(SimExactRowWeights, ListedRowsMatchTheAllRowsComputation)
{
  check_listed_rowweights<R64>();
  check_listed_rowweights<R128>();
}

// The returned reference points into the state the task owns, so it must not be used after the
// task drops that state or goes away.
template <class R>
simstate<R> &optimized_state(simtask &t, int32_t m)
{
  t.set_iparam(SIM_IPAR_STATETYPE,
               sizeof(R) == sizeof(double) ? SIM_STATETYPE_R64 : SIM_STATETYPE_R128);
  load_packing(t, m);
  int32_t stop = -1;
  EXPECT_EQ(t.optimize(&stop), SIM_RES_OK);
  if constexpr (sizeof(R) == sizeof(double))
    return *t.holder.s64->alg;
  else
    return *t.holder.s128->alg;
}

// Compares whole words, including the bits past the last row: with 12 rows, an all-stale word must
// have its upper 20 bits set too. An empty vector passes.
bool all_marks(const std::vector<uint32_t> &stale, uint32_t word)
{
  return std::all_of(stale.begin(), stale.end(), [&](uint32_t w) { return w == word; });
}

// Applies recipes 1, 3 and 2 in turn to one engine state, so each must overwrite the values the
// one before it left.
template <class R>
void check_init_weights()
{
  const int32_t m = 12;
  Env env;
  TaskPtr t(env.sys);
  simstate<R> &alg = optimized_state<R>(*t, m);
  alg.count_basis_nnz();
  // A basis with one entry per column gets exact values even from the estimating recipe, as the
  // next test shows, so this check needs a denser one.
  ASSERT_GT(alg.basis_nnz, m);  // the optimal basis of the packing problem is dense
  const lopro &lp = alg.lp;
  int64_t ticks = 0;
  // The cap from the columns beyond the rows: max(0.4·(24 − 12), 1).
  simstate_init_weights(alg, 1, true, true, ticks);
  EXPECT_TRUE(alg.sprint_valid && alg.gsw_valid);
  // 0.4·12 is 4.8, cut down to 4.
  EXPECT_EQ(alg.sprint_count, 4);
  EXPECT_EQ(alg.sprint_rowcount, std::vector<int32_t>(m, 1));
  EXPECT_EQ(alg.gsw, std::vector<double>(m, 1.0));
  EXPECT_TRUE(all_marks(alg.gsw_marks, 0u));
  // Exact: the weights of the basis inverse's rows.
  std::vector<R> w(m, R(0.0));
  std::vector<int32_t> counts(m, 0);
  int64_t t0 = 0;
  // This must follow the first recipe call, which set the sprint_count passed here as the cap.
  ASSERT_EQ(sim_exact_allrowweights(lp, alg.fac, alg.head.data(), nullptr, w.data(), 2,
                                    counts.data(), alg.sprint_count, t0),
            SIM_TRM_OK);
  simstate_init_weights(alg, 3, true, true, ticks);
  for (int32_t r = 0; r < m; ++r) {
    // The engine keeps these weights as doubles for both number types, so the R128 reference is
    // converted before comparing.
    EXPECT_EQ(alg.gsw[r], tov(w[r])) << r;
    EXPECT_EQ(alg.sprint_rowcount[r], counts[r]) << r;
  }
  EXPECT_TRUE(all_marks(alg.gsw_marks, 0u));
  // Estimates: every weight stale, from the norm of the column of the
  // row's index; a count from the shortest row of the basic column.
  simstate_init_weights(alg, 2, true, true, ticks);
  EXPECT_TRUE(all_marks(alg.gsw_marks, ~0u));
  std::vector<double> norm;
  lp.make_colnorm(norm);
  for (int32_t r = 0; r < m; ++r) {
    // A norm of 2 gives 1/4; a norm of 200 would give 2.5e-5 and is raised to the floor of 1e-4.
    EXPECT_DOUBLE_EQ(alg.gsw[r], std::max(1.0 / (norm[r] * norm[r]), 1e-4)) << r;
    const int32_t q = alg.head[r];
    int64_t shortest = INT64_MAX;
    // Searches the rows where the basic column has a nonzero. If the shortest of them stores 5
    // entries, shortest becomes 6 and the expected count is 5.
    for (int32_t i = 0; i < m; ++i)
      if (lopro_entry(lp, i, q) != 0.0)
        shortest = std::min<int64_t>(shortest, lp.rbeg[i + 1] - lp.rbeg[i] + 1);
    EXPECT_EQ(alg.sprint_rowcount[r], shortest - 1) << r;
  }
  // Nothing wanted, or a recipe beyond 3: nothing changes.
  const std::vector<double> before = alg.gsw;
  simstate_init_weights(alg, 2, false, false, ticks);
  simstate_init_weights(alg, 7, false, true, ticks);
  EXPECT_EQ(alg.gsw, before);
  EXPECT_GT(ticks, 0);
  // Out-of-range recipes are treated differently at the two ends: 7 is ignored, 0 raises an
  // internal error.
  EXPECT_THROW(simstate_init_weights(alg, 0, false, true, ticks), sim_res_error<SIM_RES_INTERNAL>);
}

TEST(SimstateInitWeights, RecipesGiveUnitEstimatedAndExactValues)
{
  check_init_weights<R64>();
  check_init_weights<R128>();
}

TEST(SimstateInitWeights, AOneEntryBasisGetsItsExactValuesUnderEveryRecipe)
{
  const int32_t m = 6;
  Env env;
  TaskPtr t(env.sys);
  simstate<R64> &alg = optimized_state<R64>(*t, m);
  // The slack basis: every basic column has one entry.
  for (int32_t i = 0; i < m; ++i) alg.head[i] = m + i;
  // The head was overwritten by hand, so the stored entry count is stale until taken again; six
  // columns of one entry make 6.
  alg.count_basis_nnz();
  ASSERT_EQ(alg.basis_nnz, m);
  std::vector<double> w(m, 0.0);
  std::vector<int32_t> counts(m, 0);
  int64_t ticks = 0;
  for (int32_t recipe : {2, 3}) {
    alg.sprint_valid = alg.gsw_valid = false;
    simstate_init_weights(alg, recipe, true, true, ticks);
    sim_slack_rowweights(alg.lp, alg.head.data(), nullptr, w.data(), counts.data(),
                         alg.sprint_count, ticks);
    EXPECT_EQ(alg.gsw, w);
    EXPECT_EQ(alg.sprint_rowcount, counts);
    EXPECT_TRUE(all_marks(alg.gsw_marks, 0u));
  }
}

TEST(TaskFactorSolveTicks, TheSolveChargesTheTasksTickCounter)
{
  const int32_t m = 10;
  for (int32_t statetype : {SIM_STATETYPE_R64, SIM_STATETYPE_R128}) {
    SCOPED_TRACE(statetype);
    Env env;
    TaskPtr t(env.sys);
    t->set_iparam(SIM_IPAR_STATETYPE, statetype);
    load_packing(*t, m);
    int32_t stop = -1;
    ASSERT_EQ(t->optimize(&stop), SIM_RES_OK);
    std::vector<int32_t> idx{4}, outidx(m);
    std::vector<double> rhs(m, 0.0), out(m, 0.0);
    // The value array is indexed by row, not packed: the single entry listed in idx has its value
    // at position 4, not 0.
    rhs[4] = 1.0;
    int32_t nz = 0, code = -1;
    simfactor_solve_request req;
    req.transpose = 1;
    req.result = &code;
    req.rhs_nz = 1;
    req.rhs_idx = idx.data();
    req.rhs_val = rhs.data();
    req.out_nz = &nz;
    req.out_idx = outidx.data();
    req.out_val = out.data();
    // Taken after the run, which charges the same counter, so the increase below comes from the
    // solve.
    const int64_t ticks0 = t->info.ticks;
    ASSERT_EQ(simtask_factor_solve(*t, req), SIM_TRM_OK);
    // A transposed solve with a unit vector gives a row of the basis inverse, which has at least
    // one nonzero.
    EXPECT_GT(nz, 0);
    EXPECT_GT(t->info.ticks, ticks0);
  }
}

TEST(SimstateDestroy, ReleasesEverythingAndMayBeRepeated)
{
  const int32_t m = 8;
  Env env;
  TaskPtr t(env.sys);
  load_packing(*t, m);
  // A run that stops early leaves its steps planned.
  t->set_lparam(SIM_LPAR_MAX_ITER, 1);
  int32_t stop = -1;
  ASSERT_EQ(t->optimize(&stop), SIM_RES_OK);
  ASSERT_TRUE(t->holder.s64);
  simtask_state<R64> &st = *t->holder.s64;
  ASSERT_TRUE(st.alg);
  // Without planned steps left over, the emptiness check after the release would prove nothing.
  ASSERT_FALSE(simstep_is_empty(st.steps));
  // The holder still owns the object after the release, so the reference stays valid and the
  // second round meets a state that is already empty.
  for (int32_t round = 0; round < 2; ++round) {
    simstate_destroy(env.sys, st);
    EXPECT_TRUE(simstep_is_empty(st.steps));
    EXPECT_FALSE(st.alg);
    EXPECT_EQ(st.view.m, 0);
    EXPECT_TRUE(st.colsta.empty() && st.head.empty() && st.x.empty() && st.y.empty() &&
                st.s.empty() && st.solve_work.empty());
    EXPECT_EQ(st.solsta, SIM_SOLSTA_UNKNOWN);
    EXPECT_EQ(st.primal_status, 0);
    EXPECT_EQ(st.dual_status, 0);
    EXPECT_FALSE(st.has_basis);
  }
  // The task then drops the destroyed state as any other, and a new run
  // solves the problem again.
  t->drop_state();
  EXPECT_FALSE(t->holder.has_state());
  // With the limit still at 1, the new run would stop early again and not reach the optimum.
  t->set_lparam(SIM_LPAR_MAX_ITER, -1);
  ASSERT_EQ(t->optimize(&stop), SIM_RES_OK);
  int32_t solsta = -1;
  ASSERT_EQ(t->get_solsta(&solsta), SIM_RES_OK);
  EXPECT_EQ(solsta, SIM_SOLSTA_OPTIMAL);
}

}  // namespace
