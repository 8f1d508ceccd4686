// The algorithm state: its random generator (three words from the setting
// RANDOMSEED, a seed of 0 starting from all bits set so that the draws
// never stick at 0, or copied from another generator, whose sequence then
// continues) and the entry count of the installed basis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

}  // namespace
