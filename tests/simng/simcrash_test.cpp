// Crash bases of the simplex engine: the singleton column each row gets
// from the dual rule (small cost, then wide clipped bounds) and from the
// primal rule (large coefficient beyond the slack prefix), the basis
// installed from one candidate per row in each mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "common/simlpinput.h"
#include "cpub/test_env.h"
#include "simng/factor.h"
#include "simng/lopro.h"
#include "simng/simcodes.h"
#include "simng/siminit.h"
#include "task_fixture.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// A column-wise problem whose arrays live beside the view built from it.
struct crash_data {
  int32_t m = 0;
  std::vector<int64_t> ptr{0};
  std::vector<int32_t> sub;
  std::vector<double> val, c, b, bl, bu;

  int32_t column(std::vector<std::pair<int32_t, double>> entries, double cost, double lo, double up)
  {
    for (const auto &[i, v] : entries) {
      sub.push_back(i);
      val.push_back(v);
    }
    ptr.push_back(static_cast<int64_t>(sub.size()));
    c.push_back(cost);
    bl.push_back(lo);
    bu.push_back(up);
    return static_cast<int32_t>(c.size()) - 1;
  }
  simlp_input input()
  {
    b.resize(m, 0.0);
    return zolmatest::simlpinput(m, ptr, sub, val, c, b, bl, bu);
  }
  lopro build()
  {
    lopro lp;
    EXPECT_TRUE(lopro_build(lp, input(), false));
    return lp;
  }
};

std::vector<int32_t> dual_rows(const lopro &lp)
{
  std::vector<int32_t> rows(lp.m, -7);
  int64_t ticks = 0;
  siminit_dual_crash_rows(lp, lp.c.data(), lp.l.data(), lp.u.data(), rows.data(), &ticks);
  EXPECT_GT(ticks, 0);
  return rows;
}

std::vector<int32_t> primal_rows(const lopro &lp)
{
  std::vector<int32_t> rows(lp.m, -7);
  int64_t ticks = 0;
  siminit_primal_crash_rows(lp, rows.data(), &ticks);
  EXPECT_GT(ticks, 0);
  return rows;
}

TEST(SimCrashDual, SmallestCostThenWidestClippedRangeThenFirst)
{
  crash_data d;
  d.m = 6;
  // The rows are equations with right-hand side 0: each logical competes
  // with cost 0 and the width of a fixed column.
  // Row 0: the slack and a structural singleton of equal |cost|; the
  // structural one's range clipped to [−1e6, 1e6] times |a| is wider.
  d.column({{0, 1.0}}, 0.0, 0.0, 10.0);
  const int32_t wide = d.column({{0, 0.5}}, 0.0, -INF, INF);
  // Row 1: a complete tie keeps the earlier column; a larger |cost| loses
  // whatever its width.
  const int32_t first = d.column({{1, 2.0}}, 0.0, 0.0, 1.0);
  d.column({{1, -1.0}}, 0.0, 0.0, 2.0);
  d.column({{1, 1.0}}, 4.0, -INF, INF);
  // Row 2: the smaller |cost| wins over a wider range.
  d.column({{2, 1.0}}, 5.0, -INF, INF);
  const int32_t cheap = d.column({{2, 1.0}}, 0.0, 0.0, 1.0);
  // Row 3: a fixed singleton is a candidate too (it ties with the logical
  // and comes first).
  const int32_t fixed = d.column({{3, 1.0}}, 0.0, 2.0, 2.0);
  // Row 4 has only entries of longer columns: its logical stands in.
  d.column({{4, 1.0}, {3, 1.0}}, 0.0, 0.0, 1.0);
  // Row 5: a singleton of non-zero cost loses to the logical's cost 0.
  d.column({{5, 1.0}}, -2.0, -INF, INF);
  const lopro lp = d.build();
  EXPECT_EQ(dual_rows(lp), (std::vector<int32_t>{wide, first, cheap, fixed, lp.n + 4, lp.n + 5}));
}

TEST(SimCrashPrimal, LargestCoefficientBeyondTheSlackPrefixElseTheSlack)
{
  crash_data d;
  d.m = 4;
  // Columns 0 and 1 are the identity-ordered slack prefix (−e_0, −e_1).
  d.column({{0, -1.0}}, 0.0, 0.0, INF);
  d.column({{1, -1.0}}, 0.0, 0.0, INF);
  const int32_t big = d.column({{0, 4.0}}, 1.0, 0.0, 1.0);
  d.column({{0, -4.0}}, 1.0, 0.0, 1.0);  // a tie keeps the first
  d.column({{2, 1.0}}, 0.0, 0.0, 1.0);
  const int32_t larger = d.column({{2, -3.0}}, 0.0, 5.0, 5.0);
  d.column({{1, 1.0}, {3, 2.0}}, 0.0, 0.0, 1.0);
  const lopro lp = d.build();
  ASSERT_EQ(lp.idslack, 2);
  // Row 1 has no singleton beyond the prefix (its slack is column 1),
  // row 3 none at all (its logical).
  EXPECT_EQ(primal_rows(lp), (std::vector<int32_t>{big, 1, larger, lp.n + 3}));

  // Without singleton columns every row takes its slack column.
  crash_data e;
  e.m = 2;
  e.column({{0, -1.0}}, 0.0, 0.0, INF);
  e.column({{0, 1.0}, {1, 1.0}}, 0.0, 0.0, 1.0);
  const lopro lq = e.build();
  ASSERT_EQ(lq.idslack, 1);
  EXPECT_EQ(primal_rows(lq), (std::vector<int32_t>{0, lq.n + 1}));
}

// Columns: 0 boxed [−3, 3], 1 boxed [−3, 4], 2 fixed, 3 free, 4 lower
// bound only, 5 upper bound only; two rows.
crash_data basis_data()
{
  crash_data d;
  d.m = 2;
  d.column({{0, 1.0}}, 0.0, -3.0, 3.0);
  d.column({{1, 2.0}}, 0.0, -3.0, 4.0);
  d.column({{0, 1.0}, {1, 1.0}}, 0.0, 1.0, 1.0);
  d.column({{0, 1.0}}, 0.0, -INF, INF);
  d.column({{1, 1.0}}, 0.0, 0.0, INF);
  d.column({{0, 1.0}, {1, -1.0}}, 0.0, -INF, 0.0);
  return d;
}

TEST(SimCrashBasis, ModesGiveStatusesAndInstallTheCandidates)
{
  TestEnv env = make_test_env();
  crash_data d = basis_data();
  const lopro lp = d.build();
  const int32_t nt = lp.ntot;
  struct mode_case {
    int32_t mode;
    std::vector<uint8_t> want;  // the n columns then the two logicals
  };
  const std::vector<int32_t> cand{5, 1};
  const mode_case cases[] = {
      {0, {SIM_UL, SIM_BS, SIM_EQ, SIM_SB, SIM_LL, SIM_BS, SIM_EQ, SIM_EQ}},
      {1, {SIM_SB, SIM_BS, SIM_EQ, SIM_SB, SIM_SB, SIM_BS, SIM_EQ, SIM_EQ}},
      {3, {SIM_UL, SIM_BS, SIM_EQ, SIM_SB, SIM_LL, SIM_BS, SIM_EQ, SIM_EQ}},
  };
  for (const mode_case &k : cases) {
    std::vector<int32_t> head(lp.m, -9), where(nt, -9);
    std::vector<uint8_t> sta(nt, 99);
    int64_t nnz = -1, ticks = 0;
    siminit_basis(env.get(), lp, lp.l.data(), lp.u.data(), k.mode, cand.data(), 0, head.data(),
                  where.data(), sta.data(), &nnz, &ticks);
    EXPECT_EQ(head, cand) << "mode " << k.mode;
    EXPECT_EQ(sta, k.want) << "mode " << k.mode;
    EXPECT_EQ(nnz, 3) << "mode " << k.mode;
    for (int32_t j = 0; j < nt; ++j)
      EXPECT_EQ(where[j], j == 5 ? 0 : j == 1 ? 1 : -1) << "mode " << k.mode << " column " << j;
    EXPECT_GE(ticks, 264 * lp.m);
  }

  // A row without a candidate takes its logical.
  std::vector<int32_t> head(lp.m), where(nt);
  std::vector<uint8_t> sta(nt);
  int64_t nnz = 0, ticks = 0;
  const std::vector<int32_t> none{-1, 3};
  siminit_basis(env.get(), lp, lp.l.data(), lp.u.data(), 3, none.data(), 0, head.data(),
                where.data(), sta.data(), &nnz, &ticks);
  EXPECT_EQ(head, (std::vector<int32_t>{lp.n, 3}));
  EXPECT_EQ(sta[lp.n], SIM_BS);
  EXPECT_EQ(nnz, 2);

  // Mode 4 is refused; a mode above 5 leaves everything as it was.
  EXPECT_THROW(siminit_basis(env.get(), lp, lp.l.data(), lp.u.data(), 4, cand.data(), 0,
                             head.data(), where.data(), sta.data(), &nnz, &ticks),
               sim_res_errorbase);
  const std::vector<int32_t> head0 = head;
  const std::vector<uint8_t> sta0 = sta;
  siminit_basis(env.get(), lp, lp.l.data(), lp.u.data(), 6, cand.data(), 0, head.data(),
                where.data(), sta.data(), &nnz, &ticks);
  EXPECT_EQ(head, head0);
  EXPECT_EQ(sta, sta0);
}

TEST(SimCrashBasis, RandomModeIsASetOfRowsManyColumnsAndSeedZeroIsAllBits)
{
  TestEnv env = make_test_env();
  crash_data d = basis_data();
  const lopro lp = d.build();
  const int32_t nt = lp.ntot;
  auto random_basis = [&](int64_t seed) {
    std::vector<int32_t> head(lp.m), where(nt);
    std::vector<uint8_t> sta(nt);
    int64_t nnz = 0, ticks = 0;
    siminit_basis(env.get(), lp, lp.l.data(), lp.u.data(), 5, nullptr, seed, head.data(),
                  where.data(), sta.data(), &nnz, &ticks);
    int32_t basic = 0;
    int64_t count = 0;
    for (int32_t j = 0; j < nt; ++j) {
      if (where[j] < 0) {
        EXPECT_LT(sta[j], SIM_BS) << "column " << j;
        continue;
      }
      EXPECT_EQ(head[where[j]], j);
      EXPECT_EQ(sta[j], SIM_BS);
      count += lopro_colnnz(lp, j);
      ++basic;
    }
    EXPECT_EQ(basic, lp.m);
    EXPECT_EQ(nnz, count);
    return head;
  };
  EXPECT_EQ(random_basis(0), random_basis(4294967295));
  EXPECT_EQ(random_basis(17), random_basis(17));
}

// The hot-start basis: requested statuses tested against the bounds,
// replacements from the point or from the reduced costs, the four counts,
// surplus basic columns demoted, and the completion and repair of a
// singular or short basis with logicals.
TEST(SimCrashHotStart, StatusesTestedCountedAndTheBasisCompleted)
{
  TestEnv env = make_test_env();
  crash_data d = basis_data();
  const lopro lp = d.build();
  const int32_t nt = lp.ntot, n = lp.n;
  const std::vector<double> x{0.0, 0.0, 1.0, 0.5, 0.0, 0.0, 0.0, 0.0};
  const std::vector<double> s{0.0, -1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  auto input = [&](std::vector<uint8_t> &sta) {
    siminit_hotstart_input<R64> in;
    in.lp = &lp;
    in.l = lp.l.data();
    in.u = lp.u.data();
    in.tol_x = 1e-6;
    in.tol_s = 1e-6;
    in.sta = sta.data();
    in.x = x.data();
    in.s = s.data();
    return in;
  };
  constexpr uint8_t NONE = SIM_COLSTA_NONE;
  {
    // UL kept; B- kept (upper bound, finite s); LL on a fixed column
    // becomes EQ (counted); UL on a free column becomes SB; BS kept; the
    // columns without a request take the status from the point.
    std::vector<uint8_t> sta{SIM_UL, SIM_BM, SIM_LL, SIM_UL, SIM_BS, NONE, NONE, NONE};
    std::vector<int32_t> head(lp.m, -9);
    siminit_stats st;
    int64_t ticks = 0;
    siminit_hotstart_basis<R64>(env.get(), input(sta), head.data(), nullptr, &st, &ticks);
    EXPECT_EQ(sta, (std::vector<uint8_t>{SIM_UL, SIM_BM, SIM_EQ, SIM_SB, SIM_BS, SIM_UL, SIM_EQ,
                                         SIM_EQ}));
    EXPECT_EQ(head, (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(st.examined, 5);
    EXPECT_EQ(st.accepted, 4);
    EXPECT_EQ(st.basic, 2);
    EXPECT_EQ(st.placed, 2);
    EXPECT_EQ(ticks, 5 * 192);
  }
  {
    // More basic columns than rows: the third in column order is demoted;
    // a B+ without a lower bound takes the basic status of its s.
    std::vector<uint8_t> sta{SIM_BS, NONE, NONE, SIM_BS, SIM_BS, SIM_BP, NONE, NONE};
    std::vector<int32_t> head(lp.m, -9);
    siminit_stats st;
    siminit_hotstart_basis<R64>(env.get(), input(sta), head.data(), nullptr, &st, nullptr);
    EXPECT_EQ(head, (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(sta[4], SIM_LL);
    EXPECT_EQ(sta[5], SIM_UL);  // BS from s = 0, then beyond the rows
    EXPECT_EQ(st.basic, 4);
    EXPECT_EQ(st.placed, 2);
  }
  {
    // Columns 0 and 3 cover row 0 only: the factorization puts the
    // logical of row 1 in, and the column it replaces leaves the basis.
    std::vector<uint8_t> sta{SIM_BS, NONE, NONE, SIM_BS, NONE, NONE, NONE, NONE};
    std::vector<int32_t> head(lp.m, -9);
    simfactor<R64> fac;
    fac.create(env.get(), lp.m);
    siminit_stats st;
    siminit_hotstart_basis<R64>(env.get(), input(sta), head.data(), &fac, &st, nullptr);
    ASSERT_TRUE(head[0] == n + 1 || head[1] == n + 1);
    EXPECT_TRUE(head[0] == 0 || head[1] == 3);
    EXPECT_EQ(sta[n + 1], SIM_BS);
    int32_t basic = 0;
    for (int32_t j = 0; j < nt; ++j) basic += sim_colsta_basic(sta[j]);
    EXPECT_EQ(basic, lp.m);
    EXPECT_EQ(st.basic, 2);
    EXPECT_EQ(st.placed, 1);
  }
  {
    // One basic column for two rows: the strict factorization leaves the
    // empty position to the logical of row 0; no column leaves.
    std::vector<uint8_t> sta{NONE, SIM_BS, NONE, NONE, NONE, NONE, NONE, NONE};
    std::vector<int32_t> head(lp.m, -9);
    simfactor<R64> fac;
    fac.create(env.get(), lp.m);
    siminit_stats st;
    siminit_hotstart_basis<R64>(env.get(), input(sta), head.data(), &fac, &st, nullptr);
    EXPECT_EQ(head, (std::vector<int32_t>{1, n}));
    EXPECT_EQ(sta[n], SIM_BS);
    EXPECT_EQ(st.placed, 1);
    std::vector<double> rhs{1.0, 2.0}, sol(lp.m);
    EXPECT_EQ(fac.ftran_dense(lp.m, rhs.data(), sol.data()), SIM_TRM_OK);
    EXPECT_EQ(sol[0], 1.0);  // column 1 is 2·e_1
    EXPECT_EQ(sol[1], 1.0);
  }
}

}  // namespace

// The dual crash step of a run: each row's basic column is its singleton
// of smallest |cost|, then widest range (the first singleton with a range
// would be the costly a, then b). That basis is optimal here, so the run
// ends on it without a basis change.
TEST(SimCrashDualStep, TheRunStartsFromTheCheapestWidestSingletons)
{
  simtask_test::Env env;
  simtask_test::TaskPtr t(env.sys);
  ASSERT_NE(t.t, nullptr);
  t->set_iparam(SIM_IPAR_OPTIMIZER, 1);
  ASSERT_EQ(t->new_problem(2, 6, 0, 8), SIM_RES_OK);
  const double b[2] = {4.0, 1.0};
  ASSERT_EQ(t->append_cons(2, b), SIM_RES_OK);
  const int32_t rows[2] = {0, 1};
  const double x0[2] = {1.0, 1.0}, x1[2] = {1.0, -1.0}, one = 1.0;
  // x0, x1; a (row 0, cost 5), s0 (row 0, cost 0), b (row 1, cost 0,
  // [0, 10]), f (row 1, cost 0, free).
  ASSERT_EQ(t->append_var(1.0, 2, rows, x0, 1, 0.0, 0, 0.0, 0, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t->append_var(2.0, 2, rows, x1, 1, 0.0, 0, 0.0, 0, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t->append_var(5.0, 1, &rows[0], &one, 1, 0.0, 0, 0.0, 1, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t->append_var(0.0, 1, &rows[0], &one, 1, 0.0, 0, 0.0, 1, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t->append_var(0.0, 1, &rows[1], &one, 1, 0.0, 1, 10.0, 1, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t->append_var(0.0, 1, &rows[1], &one, 0, 0.0, 0, 0.0, 1, 0, 1), SIM_RES_OK);
  int32_t stop = -1;
  ASSERT_EQ(t->optimize(&stop), SIM_RES_OK);
  EXPECT_EQ(stop, SIM_TRME_OK);
  int32_t solsta = -1;
  ASSERT_EQ(t->get_solsta(&solsta), SIM_RES_OK);
  EXPECT_EQ(solsta, SIM_SOLSTA_OPTIMAL);
  std::vector<int32_t> basis(2, -1);
  ASSERT_EQ(t->get_basis(basis.data()), SIM_RES_OK);
  EXPECT_EQ(basis, (std::vector<int32_t>{3, 5}));
  simtask_infoout out;
  t->get_info(out);
  EXPECT_LE(out.linf[SIM_OLINF_ITER], 1);
}
