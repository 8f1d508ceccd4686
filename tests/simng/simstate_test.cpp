// The algorithm state: its random generator (three words from the setting
// RANDOMSEED, a seed of 0 starting from all bits set so that the draws
// never stick at 0, or copied from another generator, whose sequence then
// continues) and the entry count of the installed basis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <vector>

#include "common/simlpinput.h"
#include "cpub/test_env.h"
#include "simng/lopro.h"
#include "simng/simstate.h"
#include "simng/simtransform.h"

namespace {

lopro one_row_view()
{
  const std::vector<int64_t> ptr{0, 1, 2};
  const std::vector<int32_t> sub{0, 0};
  const std::vector<double> val{1.0, 1.0}, c{1.0, 2.0}, b{1.0};
  const std::vector<double> bl{0.0, 0.0}, bu{2.0, 3.0};
  lopro lp;
  EXPECT_TRUE(lopro_build(lp, zolmatest::simlpinput(1, ptr, sub, val, c, b, bl, bu), false));
  return lp;
}

TEST(SimStateRandom, WordsFromTheSeedOrCopied)
{
  TestEnv env = make_test_env();
  const lopro lp = one_row_view();
  struct Case {
    int64_t seed;
    uint64_t word;
  };
  for (const Case &k : {Case{0, ~0ull}, Case{1, 1}, Case{12345, 12345}}) {
    simtask_settings set;
    set.lpar[SIM_LPAR_RANDOMSEED] = k.seed;
    simstate<R64> st(lp, set, env.get());
    EXPECT_EQ(st.rand_state[0], k.word) << k.seed;
    EXPECT_EQ(st.rand_state[1], k.word) << k.seed;
    EXPECT_EQ(st.rand_state[2], 1u) << k.seed;
    // The draws move (none sticks at a fixed word) and stay in [0, 1);
    // only the running word advances.
    std::set<double> seen;
    for (int32_t d = 0; d < 100; ++d) {
      const double u = st.rand01();
      EXPECT_GE(u, 0.0);
      EXPECT_LT(u, 1.0);
      seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 100u) << k.seed;
    EXPECT_EQ(st.rand_state[0], k.word);
    EXPECT_EQ(st.rand_state[2], 1u);
  }
}

TEST(SimStateRandom, ACopiedGeneratorContinuesTheSequence)
{
  TestEnv env = make_test_env();
  const lopro lp = one_row_view();
  simtask_settings set;
  set.lpar[SIM_LPAR_RANDOMSEED] = 7;
  simstate<R64> a(lp, set, env.get());
  for (int32_t d = 0; d < 5; ++d) a.rand01();
  simstate<R128> b(lp, set, env.get());
  b.seed_random(a.rand_state);
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(b.rand_state[k], a.rand_state[k]);
  for (int32_t d = 0; d < 20; ++d) EXPECT_EQ(a.rand01(), b.rand01()) << d;
}

// Two rows; column 0 and its multiple column 1 have two entries each,
// column 2 is a singleton of row 1.
lopro parallel_view()
{
  const std::vector<int64_t> ptr{0, 2, 4, 5};
  const std::vector<int32_t> sub{0, 1, 0, 1, 1};
  const std::vector<double> val{1.0, 1.0, 2.0, 2.0, 1.0}, c{1.0, 1.0, 0.0}, b{1.0, 2.0};
  const std::vector<double> bl{0.0, 0.0, 0.0}, bu{4.0, 4.0, 3.0};
  lopro lp;
  EXPECT_TRUE(lopro_build(lp, zolmatest::simlpinput(2, ptr, sub, val, c, b, bl, bu), false));
  return lp;
}

int64_t entries_of_head(const simstate<R64> &st)
{
  int64_t nz = 0;
  for (int32_t i = 0; i < st.m; ++i) nz += lopro_colnnz(st.lp, st.head[i]);
  return nz;
}

TEST(SimStateBasis, EntryCountFollowsEachInstalledBasis)
{
  TestEnv env = make_test_env();
  const lopro lp = parallel_view();
  simtask_settings set;
  simstate<R64> st(lp, set, env.get());
  // The crash basis: row 0's logical and the singleton column 2.
  st.crash_basis();
  EXPECT_EQ(st.basis_nnz, 2);
  EXPECT_EQ(st.basis_nnz, entries_of_head(st));
  // Columns 0 and 2 given as basic.
  std::vector<uint8_t> sta(static_cast<size_t>(st.nt), SIM_LL);
  sta[0] = sta[2] = SIM_BS;
  ASSERT_TRUE(st.load_basis(sta.data()));
  EXPECT_EQ(st.basis_nnz, 3);
  st.refactor();
  EXPECT_EQ(st.basis_nnz, 3);
  // Columns 0 and 1 are parallel: the repair puts a logical in one place
  // and the count follows it.
  sta.assign(static_cast<size_t>(st.nt), SIM_LL);
  sta[0] = sta[1] = SIM_BS;
  ASSERT_TRUE(st.load_basis(sta.data()));
  EXPECT_EQ(st.basis_nnz, 4);
  st.refactor();
  EXPECT_EQ(st.basis_nnz, 3);
  EXPECT_EQ(st.basis_nnz, entries_of_head(st));
}

// More basic columns than rows, the first two (in column order) parallel:
// the basis keeps column 2 and one of the pair, never a logical, and with a
// point the one of the pair that sits on a bound leaves, to that bound.
TEST(SimStateBasis, SurplusBasicColumnsLeaveARegularBasis)
{
  TestEnv env = make_test_env();
  const lopro lp = parallel_view();
  simtask_settings set;
  simstate<R64> st(lp, set, env.get());
  std::vector<uint8_t> sta(static_cast<size_t>(st.nt), SIM_LL);
  sta[0] = sta[1] = sta[2] = SIM_BS;
  const struct {
    std::vector<double> point;  // of the three columns; empty for none
    int32_t leaves;             // -1: either of the pair
    uint8_t status;             // of the column that leaves
  } cases[] = {{{}, -1, SIM_LL}, {{0.0, 0.5, 0.0}, 0, SIM_LL}, {{1.0, 3.9, 0.0}, 1, SIM_UL}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.leaves);
    ASSERT_TRUE(st.load_basis(sta.data(), k.point.empty() ? nullptr : k.point.data()));
    st.refactor();
    ASSERT_TRUE(st.basis_consistent());
    EXPECT_GE(st.where[2], 0);
    EXPECT_NE(st.where[0] >= 0, st.where[1] >= 0);
    const int32_t out = st.where[0] >= 0 ? 1 : 0;
    if (k.leaves >= 0) EXPECT_EQ(out, k.leaves);
    EXPECT_EQ(st.colsta[out], k.status);
    // The basic values solve the rows with the column that left at its
    // bound.
    std::vector<double> ax(static_cast<size_t>(st.m), 0.0);
    for (int32_t j = 0; j < st.nt; ++j) lopro_addcol(lp, j, tov(st.x[j]), ax.data());
    for (int32_t i = 0; i < st.m; ++i) EXPECT_NEAR(ax[i], lp.b[i], 1e-12) << i;
  }
}

TEST(SimStateBasis, StatusesFromReducedCostsByMode)
{
  TestEnv env = make_test_env();
  const lopro lp = parallel_view();
  simtask_settings set;
  simstate<R64> st(lp, set, env.get());
  st.crash_basis();  // row 0's logical and column 2 basic
  const int32_t logical0 = st.head[0];
  ASSERT_EQ(st.head[1], 2);
  for (int32_t j = 0; j < st.nt; ++j) st.s[j] = 0.0;
  st.s[0] = 1e-12;  // within the tolerance
  st.s[1] = -1e-3;
  st.s[2] = 1e-3;  // basic and boxed: it belongs at its lower bound
  // Positions and the entry count are rebuilt from the heads.
  std::fill(st.where.begin(), st.where.end(), -1);
  st.basis_nnz = -1;
  basis_status_from_s(st, 1);
  EXPECT_EQ(st.colsta[0], SIM_LL);  // by bounds [0, 4]
  EXPECT_EQ(st.colsta[1], SIM_UL);
  EXPECT_EQ(st.colsta[2], SIM_BP);
  EXPECT_EQ(st.colsta[logical0], SIM_BS);
  EXPECT_EQ(st.where[2], 1);
  EXPECT_EQ(st.where[logical0], 0);
  EXPECT_EQ(st.where[0], -1);
  EXPECT_EQ(st.basis_nnz, entries_of_head(st));
  // Mode 2 leaves a column between the tolerances SB; a basic column with
  // a negative reduced cost belongs at its upper bound.
  st.s[2] = -1e-3;
  basis_status_from_s(st, 2);
  EXPECT_EQ(st.colsta[0], SIM_SB);
  EXPECT_EQ(st.colsta[1], SIM_UL);
  EXPECT_EQ(st.colsta[2], SIM_BM);
}

// One row over a boxed, a lower-bounded, an upper-bounded and a free column.
lopro four_kinds_view()
{
  const std::vector<int64_t> ptr{0, 1, 2, 3, 4};
  const std::vector<int32_t> sub{0, 0, 0, 0};
  const std::vector<double> val{1.0, 1.0, -1.0, 2.0}, c{1.0, 1.0, -1.0, 0.0}, b{3.0};
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> bl{0.0, 1.0, -inf, -inf}, bu{2.0, inf, 5.0, inf};
  lopro lp;
  EXPECT_TRUE(lopro_build(lp, zolmatest::simlpinput(1, ptr, sub, val, c, b, bl, bu), false));
  return lp;
}

TEST(SimStateTransforms, BoundedRayBoxesEveryColumnAndPopsBack)
{
  TestEnv env = make_test_env();
  const lopro lp = four_kinds_view();
  simtask_settings set;
  simstate<R64> st(lp, set, env.get());
  st.crash_basis();
  st.refactor();
  const std::vector<double> lo = st.lo, up = st.up, rhs = st.rhs;
  simtask_info info{};
  info.iinf[SIM_IINF_TASKCOMPATIBILITY_PRIMAL] = 1;
  info.iinf[SIM_IINF_TASKINFOSOURCE_DUAL_OBJ] = 1;
  info.iinf[SIM_IINF_TASKINFOSOURCE_PRIMAL_OBJ] = 5;
  for (int32_t kind :
       {SIM_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_FEAS, SIM_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_REPAIR}) {
    simtransform *tr = simtransform_push(env.get(), st, info, kind);
    ASSERT_NE(tr, nullptr);
    // A finite bound becomes 0, a missing one ±1; the free column keeps
    // its two sides ±1000 apart.
    const double want_lo[4] = {0.0, 0.0, -1.0, -1000.0}, want_up[4] = {0.0, 1.0, 0.0, 1000.0};
    for (int32_t j = 0; j < 4; ++j) {
      EXPECT_EQ(st.lo[j], want_lo[j]) << kind << " " << j;
      EXPECT_EQ(st.up[j], want_up[j]) << kind << " " << j;
    }
    EXPECT_EQ(st.rhs[0], 0.0);
    EXPECT_EQ(tr->colsta.empty(), kind == SIM_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_FEAS);
    // Only the dual objective survives, as the bounded negative one.
    EXPECT_EQ(info.iinf[SIM_IINF_TASKINFOSOURCE_DUAL_OBJ], 3);
    EXPECT_EQ(info.iinf[SIM_IINF_TASKINFOSOURCE_PRIMAL_OBJ], 0);
    EXPECT_EQ(info.iinf[SIM_IINF_TASKCOMPATIBILITY_PRIMAL], 0);
    simtransform_pop(&st, &info, kind, &tr, false);
    EXPECT_EQ(tr, nullptr);
    EXPECT_EQ(st.lo, lo);
    EXPECT_EQ(st.up, up);
    EXPECT_EQ(st.rhs, rhs);
    EXPECT_EQ(info.iinf[SIM_IINF_TASKINFOSOURCE_DUAL_OBJ], 1);
    EXPECT_EQ(info.iinf[SIM_IINF_TASKINFOSOURCE_PRIMAL_OBJ], 5);
    EXPECT_EQ(info.iinf[SIM_IINF_TASKCOMPATIBILITY_PRIMAL], 1);
  }
  // Kinds outside 1..6 make and undo nothing; DUALBOUNDEDRAY has no form.
  const int32_t stamp = info.iinf[SIM_IINF_TASKINFOSOURCE_STAMP];
  for (int32_t kind : {-1, 0, 7}) {
    simtransform *tr = simtransform_push(env.get(), st, info, kind);
    EXPECT_EQ(tr, nullptr) << kind;
    simtransform_pop(&st, &info, kind, &tr, true);
  }
  EXPECT_EQ(info.iinf[SIM_IINF_TASKINFOSOURCE_STAMP], stamp);
  EXPECT_EQ(st.lo, lo);
  try {
    simtransform_push(env.get(), st, info, SIM_TRANSFORM_DUALBOUNDEDRAY);
    ADD_FAILURE() << "DUALBOUNDEDRAY pushed";
  } catch (const sim_res_errorbase &e) {
    EXPECT_EQ(e.res_code(), SIM_RES_INTERNAL);
  }
  // Undoing a record as DUALBOUNDEDRAY raises too; the record is freed
  // and the slot cleared all the same, and the problem stays as it was.
  simtransform *tr =
      simtransform_push(env.get(), st, info, SIM_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_FEAS);
  ASSERT_NE(tr, nullptr);
  const std::vector<double> boxed_lo = st.lo;
  try {
    simtransform_pop(&st, &info, SIM_TRANSFORM_DUALBOUNDEDRAY, &tr, true);
    ADD_FAILURE() << "DUALBOUNDEDRAY popped";
  } catch (const sim_res_errorbase &e) {
    EXPECT_EQ(e.res_code(), SIM_RES_INTERNAL);
  }
  EXPECT_EQ(tr, nullptr);
  EXPECT_EQ(st.lo, boxed_lo);
}

// Three rows; columns 0 and 1 are the slacks −e_0, −e_1 (the identity
// prefix), then six ordinary columns 2..7 with entries spread over the
// rows: row 0 holds 2, 3, 6; row 1 holds 4, 5, 7; row 2 holds 2, 5, 6, 7.
lopro blocked_view()
{
  const std::vector<int64_t> ptr{0, 1, 2, 4, 5, 6, 8, 10, 12};
  const std::vector<int32_t> sub{0, 1, 0, 2, 0, 1, 1, 2, 0, 2, 1, 2};
  const std::vector<double> val{-1, -1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::vector<double> c(8, 1.0), b{1.0, 1.0, 1.0}, bl(8, 0.0), bu(8, 5.0);
  lopro lp;
  EXPECT_TRUE(lopro_build(lp, zolmatest::simlpinput(3, ptr, sub, val, c, b, bl, bu), false));
  return lp;
}

int32_t raised_code(const std::function<void()> &f)
{
  try {
    f();
  } catch (const sim_res_errorbase &e) {
    return e.res_code();
  }
  return SIM_RES_OK;
}

// The partition of the partial pricing: block starts from the first
// ordinary column, and per row the offsets that make a row's entries in a
// range of blocks one contiguous stretch of its row-wise entries.
TEST(SimStatePartialPricing, PartitionOffsetsBoundEachBlocksEntries)
{
  TestEnv env = make_test_env();
  const lopro lp = blocked_view();
  ASSERT_EQ(lp.idslack, 2);
  simtask_settings set;
  struct Case {
    int32_t nb, bs;
    std::vector<int32_t> start, cols;
  };
  // Row 0's entries are columns 0, 2, 3, 6; row 1's 1, 4, 5, 7; row 2's
  // 2, 5, 6, 7 (the slacks first, then by column).
  const std::vector<Case> cases{
      {3, 2, {0, 2, 4, 6}, {1, 3, 3, 4, /**/ 1, 1, 3, 4, /**/ 0, 1, 2, 4}},
      {2, 2, {0, 2, 6}, {1, 3, 4, /**/ 1, 1, 4, /**/ 0, 1, 4}},
      {1, 0, {0, 6}, {1, 4, /**/ 1, 4, /**/ 0, 4}},
  };
  for (const Case &k : cases) {
    simstate<R64> st(lp, set, env.get());
    int64_t ticks = 0;
    psim_pricing_sections(st, k.nb, k.bs, 1, 0, ticks);
    EXPECT_TRUE(st.partpric_valid);
    EXPECT_EQ(st.partpric_start, k.start) << k.nb;
    EXPECT_EQ(st.partpric_cols, k.cols) << k.nb;
    // The view has no terms: one empty term block, every offset 0.
    EXPECT_EQ(st.partpric_rowstart, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(st.partpric_rows, (std::vector<int32_t>(6, 0)));
    // Every entry between two offsets lies in its block.
    const size_t w = static_cast<size_t>(k.nb) + 1;
    for (int32_t r = 0; r < lp.m; ++r)
      for (int32_t b = 0; b < k.nb; ++b)
        for (int32_t e = st.partpric_cols[r * w + b]; e < st.partpric_cols[r * w + b + 1]; ++e) {
          const int32_t j = lp.ridx[lp.rbeg[r] + e];
          EXPECT_GE(j, lp.idslack + k.start[b]) << r << " " << b;
          EXPECT_LT(j, lp.idslack + k.start[b + 1]) << r << " " << b;
        }
    // 4 per block start, 12 per row and table, 64 per row and block, 4 per
    // entry up to a row's last offset (4 entries in each of the 3 rows).
    EXPECT_EQ(ticks, 4 * (k.nb + 3) + 3 * (24 + 64 * (k.nb + 1)) + 4 * 12);
    // Built once: the same shape again does nothing, another one is an
    // internal error and leaves the partition as it was.
    psim_pricing_sections(st, k.nb, k.bs, 1, 0, ticks);
    EXPECT_EQ(raised_code([&] { psim_pricing_sections(st, k.nb + 1, k.bs, 1, 0, ticks); }),
              SIM_RES_INTERNAL);
    EXPECT_EQ(raised_code([&] { psim_pricing_sections(st, k.nb, k.bs, 1, 1, ticks); }),
              SIM_RES_INTERNAL);
    EXPECT_EQ(st.partpric_start, k.start);
    EXPECT_EQ(st.partpric_nblocks, k.nb);
  }
}

// Shapes the columns cannot hold are refused before anything is built
// (no blocks, more blocks than columns, a block start past the last
// column, negative sizes, term blocks on a view without terms), as is a
// view without its row-wise copy.
TEST(SimStatePartialPricing, ShapesThatDoNotFitAreInternalErrors)
{
  TestEnv env = make_test_env();
  lopro lp = blocked_view();
  simtask_settings set;
  struct Case {
    int32_t nb, bs, nbp, bsp;
  };
  for (const Case &k :
       {Case{0, 2, 1, 0}, Case{7, 1, 1, 0}, Case{5, 2, 1, 0}, Case{2, -1, 1, 0}, Case{-1, 2, 1, 0},
        Case{2, 2, 2, 0}, Case{2, 2, 0, 0}, Case{2, 2, 1, -1}, Case{1 << 30, 0, 1, 0}}) {
    simstate<R64> st(lp, set, env.get());
    int64_t ticks = 0;
    EXPECT_EQ(raised_code([&] { psim_pricing_sections(st, k.nb, k.bs, k.nbp, k.bsp, ticks); }),
              SIM_RES_INTERNAL)
        << k.nb << " " << k.bs << " " << k.nbp << " " << k.bsp;
    EXPECT_FALSE(st.partpric_valid);
    EXPECT_TRUE(st.partpric_cols.empty());
    EXPECT_EQ(ticks, 0);
  }
  lp.rowwise_built = 0;
  simstate<R128> st(lp, set, env.get());
  int64_t ticks = 0;
  EXPECT_EQ(raised_code([&] { psim_pricing_sections(st, 3, 2, 1, 0, ticks); }), SIM_RES_INTERNAL);
}

// The singleton columns of the rows are saved once per state.
TEST(SimStatePartialPricing, RowSingletonsSavedOnce)
{
  TestEnv env = make_test_env();
  const lopro lp = blocked_view();
  simtask_settings set;
  simstate<R64> st(lp, set, env.get());
  EXPECT_FALSE(st.consingleton_copy_valid);
  const std::vector<int32_t> first{0, 1, -1}, later{4, 4, 4};
  int64_t ticks = 0;
  simstate_save_rowlist(st, first.data(), ticks);
  EXPECT_TRUE(st.consingleton_copy_valid);
  EXPECT_EQ(st.consingleton_copy, first);
  EXPECT_EQ(ticks, 24);
  simstate_save_rowlist(st, later.data(), ticks);
  EXPECT_EQ(st.consingleton_copy, first);
  EXPECT_EQ(ticks, 24);
}

// A Hilbert basis: one solve of Bᵀy = c_B leaves a residual that grows
// with the order and the size of the costs. The point a check asks for
// (refine) takes one more solve when that residual is above tol_dsys and
// comes out closer to the costs; below it the point is the plain one.
lopro hilbert_view(int32_t n, double scale)
{
  std::vector<int64_t> ptr{0};
  std::vector<int32_t> sub;
  std::vector<double> val, c, b(static_cast<size_t>(n), 1.0);
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < n; ++i) {
      sub.push_back(i);
      val.push_back(1.0 / (i + j + 1.0));
    }
    ptr.push_back(static_cast<int64_t>(sub.size()));
    c.push_back(scale * (1.0 + 0.37 * j * j - 0.11 * j));
  }
  const std::vector<double> bl(static_cast<size_t>(n), -1e30), bu(static_cast<size_t>(n), 1e30);
  lopro lp;
  EXPECT_TRUE(lopro_build(lp, zolmatest::simlpinput(n, ptr, sub, val, c, b, bl, bu), false));
  return lp;
}

TEST(SimStateDualPoint, RefinedWhenTheResidualExceedsTheTolerance)
{
  TestEnv env = make_test_env();
  struct Case {
    int32_t n;
    double scale;
    bool above;  // the plain residual exceeds tol_dsys (1e-9)
  };
  for (const Case &k : {Case{5, 1.0, false}, Case{6, 1.0, false}, Case{8, 1.0, true},
                        Case{7, 100.0, true}, Case{8, 1e4, true}}) {
    const lopro lp = hilbert_view(k.n, k.scale);
    simtask_settings set;
    simstate<R64> st(lp, set, env.get());
    std::vector<uint8_t> sta(static_cast<size_t>(st.nt), SIM_LL);
    for (int32_t j = 0; j < k.n; ++j) sta[j] = SIM_BS;
    ASSERT_TRUE(st.load_basis(sta.data()));
    st.refactor();
    const double plain = st.dual_residual();
    const std::vector<R64> y0 = st.y;
    ASSERT_EQ(plain > st.tol_dsys, k.above) << k.n << " " << plain;
    // The refactorization of the checks hands on the refined point.
    st.refactor(true);
    const double refined = st.dual_residual();
    if (k.above) {
      EXPECT_LE(refined, 0.6 * plain) << k.n << " " << k.scale;
    } else {
      EXPECT_EQ(st.y, y0) << k.n;
    }
    for (int32_t i = 0; i < k.n; ++i) EXPECT_EQ(st.s[st.head[i]], 0.0);
  }
}

}  // namespace
