// The primal loop's cheap pricing score and what surrounds it: the score
// multiplier from bit patterns, the score of a column by its status, the
// weight scale from the factor's fill, the queue rebuild with its weight
// and factor refreshes, the rule of when to rebuild, and whole primal runs
// priced by the score (judged by the shared checker).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/checker.h"
#include "common/simlpinput.h"
#include "cpub/test_env.h"
#include "simng/import/bqueue.h"
#include "simng/lopro.h"
#include "zolma.h"

#include "simng/psim.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The multiplier is 0.875·f/√W exactly at powers of four with f = 1, and
// within the error of its linear interpolation of the exponent elsewhere;
// its binary exponent, which is all the bucket reads, is never more than
// one off that of the true value.
TEST(PsimScore, RatioApproximatesInverseRoot)
{
  EXPECT_EQ(psim_score_ratio(1.0f, 1.0), 0.875);
  EXPECT_EQ(psim_score_ratio(1.0f, 4.0), 0.4375);
  EXPECT_EQ(psim_score_ratio(1.0f, 0.25), 1.75);
  EXPECT_EQ(psim_score_ratio(0.0625f, 1.0), 0.875 * 0.0625);
  double lo = 10.0, hi = 0.0;
  for (const float f : {1.0f, 0.7f, 0.0625f, 3e-20f})
    for (double w = 1e-6; w < 1e12; w *= 1.37) {
      const double exact = 0.875 * f / std::sqrt(w);
      const double r = psim_score_ratio(f, w);
      lo = std::min(lo, r / exact);
      hi = std::max(hi, r / exact);
      EXPECT_LE(std::abs(bqueue::key_of(r) - bqueue::key_of(exact)), 1) << f << " " << w;
    }
  EXPECT_GT(lo, 0.8);
  EXPECT_LT(hi, 1.25);
}

// A column is a candidate only in a direction its status allows and only
// beyond the tolerance; its score is the violation times the multiplier of
// its effective weight ((n + w)/w)²·ω.
TEST(PsimScore, ColumnScoreByStatus)
{
  const double tol = 1e-7;
  psim_pricentry e;
  e.weight = 2.0;
  e.count = 3;
  e.scale = 0.5f;
  const double winv = 0.5;  // w = 2: (3 + 2)/2 = 2.5
  const double r = psim_score_ratio(0.5f, 2.5 * 2.5 * 2.0);
  struct Case {
    uint8_t sta;
    double s;
    double d;  // the expected violation, -1: no candidate
  } const cases[] = {
      {SIM_LL, -2 * tol, 2 * tol}, {SIM_LL, 2 * tol, -1},   {SIM_LL, -0.5 * tol, -1},
      {SIM_UL, 2 * tol, 2 * tol},  {SIM_UL, -2 * tol, -1},  {SIM_SB, 3.0, 3.0},
      {SIM_SB, -3.0, 3.0},         {SIM_SB, 0.5 * tol, -1}, {SIM_EQ, 5.0, -1},
      {SIM_EQ, -5.0, -1},          {SIM_BS, -5.0, -1},      {SIM_BM, 5.0, -1},
      {SIM_BP, -5.0, -1},          {SIM_SB, NaN, -1},       {SIM_LL, NaN, -1},
  };
  for (const Case &c : cases) {
    const double g = psim_column_score(c.s, c.sta, tol, e, winv);
    if (c.d < 0)
      EXPECT_EQ(g, -1.0) << int(c.sta) << " " << c.s;
    else
      EXPECT_DOUBLE_EQ(g, c.d * r) << int(c.sta) << " " << c.s;
  }
  // A huge and a tiny score land in the two outer buckets.
  e.scale = 1.0f;
  EXPECT_EQ(bqueue::bucket_of(bqueue::key_of(psim_column_score(-1e300, SIM_LL, tol, e, 1.0))),
            bqueue::TOP_BUCKET);
  EXPECT_EQ(bqueue::bucket_of(bqueue::key_of(psim_column_score(-1e-200, SIM_LL, 0, e, 1.0))), 0);
}

// The two problems of the state tests: x0 + x1 + s0 = 2, x0 − x1 + s1 = 0
// (columns 0 and 1 dense on both rows, 2 and 3 the slacks).
lopro two_rows()
{
  const std::vector<int64_t> ptr{0, 2, 4, 5, 6};
  const std::vector<int32_t> sub{0, 1, 0, 1, 0, 1};
  const std::vector<double> val{1.0, 1.0, 1.0, -1.0, 1.0, 1.0}, c{-1.0, -2.0, 0.0, 0.0};
  const std::vector<double> b{2.0, 0.0}, bl(4, 0.0), bu(4, 10.0);
  lopro lp;
  EXPECT_TRUE(lopro_build(lp, zolmatest::simlpinput(2, ptr, sub, val, c, b, bl, bu), false));
  return lp;
}

// The weight scale is 1.5·q·a^¼ without a factor and for a diagonal basis,
// and grows with the fill of the factor of a denser one.
TEST(PsimScore, WeightScaleFollowsFactorFill)
{
  TestEnv env = make_test_env();
  const lopro lp = two_rows();
  simtask_settings set;
  simstate<R64> st(lp, set, env.get());
  EXPECT_DOUBLE_EQ(psim_weight_scale(st, 1.0, 0.2), 1.5 * 0.2);
  EXPECT_DOUBLE_EQ(psim_weight_scale(st, 16.0, 1.0), 1.5 * 2.0);
  std::vector<uint8_t> sta(st.nt, SIM_EQ);
  sta[0] = sta[1] = SIM_LL;
  sta[2] = sta[3] = SIM_BS;
  ASSERT_TRUE(st.load_basis(sta.data()));
  st.refactor();
  EXPECT_DOUBLE_EQ(psim_weight_scale(st, 1.0, 1.0), 1.5);
  // The dense 2×2 basis {x0, x1}: one entry below and one above the
  // diagonal, (2 + 2 + 2 − 2)/2 = 2 per row.
  sta[0] = sta[1] = SIM_BS;
  sta[2] = sta[3] = SIM_LL;
  ASSERT_TRUE(st.load_basis(sta.data()));
  st.refactor();
  EXPECT_DOUBLE_EQ(psim_weight_scale(st, 1.0, 1.0), 3.0);
  // The complexity factor of the view: 1.5 entries per column outside the
  // slack prefix, or none.
  const double l = std::log10(1.5) + 1.0;
  EXPECT_NEAR(psim_complexity(lp), 0.15 * l * l * l, 1e-12);
}

// The static weights grow with the column's entries against the weight
// scale of a fresh run, and are made once per state.
TEST(PsimScore, ColumnWeightsOncePerState)
{
  TestEnv env = make_test_env();
  const lopro lp = two_rows();
  simtask_settings set;
  simstate<R64> st(lp, set, env.get());
  int64_t ticks = 0;
  psim_column_weights(st, ticks);
  EXPECT_EQ(ticks, 12 * st.nt);
  ASSERT_EQ(static_cast<int32_t>(st.colweights.size()), st.nt);
  const double d = 1.5 * psim_complexity(lp);
  for (int32_t j = 0; j < st.nt; ++j)
    EXPECT_DOUBLE_EQ(st.colweights[j], std::sqrt((lopro_colnnz(lp, j) + d) / d)) << j;
  EXPECT_GT(st.colweights[0], st.colweights[2]);
  st.colweights[0] = 7.0;
  psim_column_weights(st, ticks);
  EXPECT_EQ(st.colweights[0], 7.0);
  EXPECT_EQ(ticks, 12 * st.nt);
}

// The rebuild refreshes the entries of the nonbasic unfixed columns only
// (factor reset to 1 or square-rooted, weight re-estimated on request),
// queues exactly the candidates, and never moves an entry down a bucket.
TEST(PsimScore, RescoreRebuildsQueue)
{
  TestEnv env = make_test_env();
  const lopro lp = two_rows();
  simtask_settings set;
  simstate<R64> st(lp, set, env.get());
  ASSERT_EQ(st.nt, 6);
  // Columns: 0 LL (s < 0: candidate), 1 UL (s < 0: not), 2 and 3 basic,
  // 4 SB (s > 0: candidate), 5 EQ (never).
  std::vector<uint8_t> sta{SIM_LL, SIM_UL, SIM_BS, SIM_BS, SIM_EQ, SIM_EQ};
  ASSERT_TRUE(st.load_basis(sta.data()));
  st.refactor();
  st.colsta[4] = SIM_SB;  // the rebuild reads the statuses only
  const double tol = 1e-6;
  st.s = {-2 * tol, -1.0, 0.0, 0.0, 0.5, 7.0};
  std::vector<psim_pricentry> units(st.nt);
  for (int32_t j = 0; j < st.nt; ++j) {
    units[j].weight = 4.0;
    units[j].count = 2;
    units[j].scale = 0.25f;
  }
  int64_t ticks = 0, qticks = 0;
  uint32_t word = 1;
  bqueue queue;
  queue.init(env.get(), st.nt, &qticks, &word);
  const double q = 0.5, a = 1.0;
  const double w = psim_weight_scale(st, a, q);
  EXPECT_EQ(psim_rescore(st, tol, nullptr, units, queue, false, false, q, a, st.nt, nullptr, ticks),
            2);
  EXPECT_GT(ticks, 0);
  for (int32_t j : {0, 1, 4}) EXPECT_EQ(units[j].scale, 0.5f) << j;
  for (int32_t j : {2, 3, 5}) EXPECT_EQ(units[j].scale, 0.25f) << j;
  for (int32_t j = 0; j < st.nt; ++j) EXPECT_EQ(units[j].weight, 4.0);
  EXPECT_TRUE(queue.linked(0));
  EXPECT_TRUE(queue.linked(4));
  for (int32_t j : {1, 2, 3, 5}) EXPECT_FALSE(queue.linked(j)) << j;
  EXPECT_EQ(queue.nodes[0].key,
            bqueue::key_of(psim_column_score(-2 * tol, SIM_LL, tol, units[0], 1.0 / w)));
  // With the factor reset and the weight re-estimate: f = 1 and
  // ω = ((n + w)·ω³/w)^¼.
  ticks = 0;
  EXPECT_EQ(psim_rescore(st, tol, nullptr, units, queue, true, true, q, a, st.nt, nullptr, ticks),
            2);
  const double om = std::sqrt(std::sqrt((2 + w) * 64.0 / w));
  for (int32_t j : {0, 1, 4}) {
    EXPECT_EQ(units[j].scale, 1.0f);
    EXPECT_DOUBLE_EQ(units[j].weight, om);
  }
  EXPECT_EQ(units[5].weight, 4.0);
  // A lower score keeps the bucket with the lower key; a candidate that
  // stops being one is marked, and the count falls once the queue is walked.
  const int16_t bucket = queue.nodes[4].bucket;
  st.s[4] = 0.5e-3;
  st.s[0] = 2 * tol;
  psim_rescore(st, tol, nullptr, units, queue, false, true, q, a, st.nt, nullptr, ticks);
  EXPECT_EQ(queue.nodes[4].bucket, bucket);
  EXPECT_LT(queue.nodes[4].key, bucket);
  EXPECT_EQ(queue.nodes[0].key, bqueue::NONE);
  EXPECT_EQ(queue.top(), 4);
  // Per-column tolerances and a column list: only the listed columns.
  std::vector<double> coltol(st.nt, 1.0);
  st.s[0] = -2 * tol;
  queue.init(env.get(), st.nt, &qticks, &word);
  const std::vector<int32_t> order{4};
  EXPECT_EQ(
      psim_rescore(st, tol, coltol.data(), units, queue, false, true, q, a, 1, order.data(), ticks),
      0);
  coltol[4] = 1e-4;
  EXPECT_EQ(
      psim_rescore(st, tol, coltol.data(), units, queue, false, true, q, a, 1, order.data(), ticks),
      1);
  EXPECT_FALSE(queue.linked(0));
}

// When the weights and factors are rebuilt: a table of the stamps, the
// work counter and the drift sums, and what the rule does.
TEST(PsimScore, ResetRule)
{
  using A = psim_gradreset;
  struct Case {
    int64_t t0, t1, c, now;
    double d1, d2;
    A::action want;
  } const cases[] = {
      {0, 0, 1000, 100000, 1.0, 100.0, A::COUNTED},  // 1% of the work is 1000: not yet
      {0, 0, 1000, 100001, 1.0, 100.0, A::FULL},     // drift beyond 10
      {0, 0, 1000, 100001, 1.0, 10.0, A::NONE},      // drift 10, the light rule not due
      {0, 0, 1000, 200001, 1.0, 10.0, A::LIGHT},     // 0.5% of the work since t1 beyond c
      {0, 150000, 1000, 300000, 1.0, 1.0, A::NONE},  // a recent light rebuild
      {0, 0, 0, 1, 0.0, 0.0, A::LIGHT},              // no drift sums
  };
  for (const Case &c : cases) {
    A r;
    r.t0 = c.t0;
    r.t1 = c.t1;
    r.c = c.c;
    double d1 = c.d1, d2 = c.d2;
    bool reset = false;
    EXPECT_EQ(r.due(c.now, 2000, d1, d2, reset), c.want) << c.now << " " << c.d2;
    EXPECT_EQ(r.d_iter, c.want == A::COUNTED ? 1 : 0);
    EXPECT_EQ(d1, c.want == A::FULL ? std::sqrt(c.d1) : c.d1);
    EXPECT_EQ(d2, c.want == A::FULL ? std::sqrt(c.d2) : c.d2);
    const bool rebuild = c.want == A::FULL || c.want == A::LIGHT;
    EXPECT_EQ(reset, rebuild);
    EXPECT_EQ(r.reset_iter, rebuild ? 2000 : 0);
  }
  // Factor resets at least 1001 iterations apart; the stamps of a light
  // and of a full rebuild.
  A r;
  r.reset_iter = 500;
  double d1 = 1.0, d2 = 100.0;
  bool reset = true;
  EXPECT_EQ(r.due(10, 1500, d1, d2, reset), A::FULL);
  EXPECT_FALSE(reset);
  EXPECT_EQ(r.due(10, 1501, d1, d2, reset), A::LIGHT);
  EXPECT_TRUE(reset);
  EXPECT_EQ(r.reset_iter, 1501);
  r.d_iter = 5;
  r.rebuilt(A::LIGHT, 40, 7);
  EXPECT_EQ(r.t0, 0);
  EXPECT_EQ(r.t1, 40);
  EXPECT_EQ(r.c, 0);
  EXPECT_EQ(r.d_iter, 5);
  r.rebuilt(A::FULL, 50, 9);
  EXPECT_EQ(r.t0, 50);
  EXPECT_EQ(r.t1, 50);
  EXPECT_EQ(r.c, 9);
  EXPECT_EQ(r.d_iter, 0);
}

// Whole primal runs priced by the score (approximate steepest edge) reach
// the references, in double and double-double.
TEST(PsimScore, PrimalRunsPricedByScore)
{
  struct Instance {
    const char *file;
    double reference;
    int32_t precision;
  } const instances[] = {
      {"public/afiro.mps.gz", -4.6475314286e+02, ZLM_SIM_PRECISION_NORMAL},
      {"public/adlittle.mps.gz", 2.2549496316e+05, ZLM_SIM_PRECISION_NORMAL},
      {"simng/e226.mps.gz", -11.6389290724, ZLM_SIM_PRECISION_NORMAL},
      {"simng/scfxm1.mps.gz", 1.8416759028e+04, ZLM_SIM_PRECISION_NORMAL},
      {"public/sc50a.mps.gz", -6.4575077059e+01, ZLM_SIM_PRECISION_EXTENDED},
  };
  for (const Instance &inst : instances) {
    SCOPED_TRACE(inst.file);
    ZLMenv_t env = nullptr;
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/" + inst.file;
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_PRIMAL_SIMPLEX), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_PRECISION, inst.precision), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_PRIMAL_SELECTION, ZLM_SIM_SELECTION_ASE), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    int32_t trm = -1, solsta = -1;
    EXPECT_EQ(ZLM_optimizetrm(task, &trm), 0);
    EXPECT_EQ(trm, ZLM_RES_OK);
    EXPECT_EQ(ZLM_getsolsta(task, ZLM_SOL_BAS, &solsta), 0);
    EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
    const zolmatest::Check r = zolmatest::check(p, s, 1.0, 1e-6);
    const double scale = 1e-9 * std::fabs(inst.reference) + 1e-9;
    EXPECT_NEAR(r.pobj, inst.reference, scale);
    EXPECT_NEAR(r.dobj, inst.reference, scale);
    EXPECT_LE(r.pviol, 1e-6);
    EXPECT_LE(r.dviol, 1e-6);
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

}  // namespace

namespace {

// The first plan of partial pricing: sections grow as (2r)^(3/4) with the
// columns per row r beyond the slack block, at least 100 columns each, one
// section without rows or with fewer than two columns per row; the fine
// blocks and their density thresholds follow the section count.
TEST(PsimSections, FirstPlan)
{
  struct Case {
    int32_t numvar, numpwl, npiece, slack, slackid, first, numcon;
    psim_sections want;
  } const cases[] = {
      // r = 9: γ = ⌊18^¾⌋ = 8 sections of 1125; 64 blocks of 140.
      {10000, 0, 0, 1000, 1000, 1000, 1000, {8, 64, 140, 1, 0, 8, 2}},
      // r = 2: γ = ⌊4^¾⌋ = 2, sections of 100; 16 blocks of 12.
      {300, 0, 0, 100, 100, 100, 100, {2, 16, 12, 1, 0, 3, 2}},
      // r = 0: one section.
      {150, 0, 0, 100, 100, 100, 100, {1, 6, 8, 1, 0, 2, 2}},
      // r = 199: γ = 89, but 100 columns a section allow only 19.
      {2000, 0, 0, 10, 10, 10, 10, {19, 153, 13, 1, 0, 3, 2}},
      // Groups: 40 of them in 5 blocks of 8.
      {1120, 40, 120, 100, 100, 220, 100, {8, 64, 14, 5, 8, 3, 2}},
      // No rows.
      {50, 0, 0, 5, 5, 5, 0, {1, 5, 9, 1, 0, 2, 2}},
  };
  for (const Case &c : cases) {
    const psim_sections p =
        psim_sections::plan(c.numvar, c.numpwl, c.npiece, c.slack, c.slackid, c.first, c.numcon);
    SCOPED_TRACE(c.numvar);
    EXPECT_EQ(p.k, c.want.k);
    EXPECT_EQ(p.nb, c.want.nb);
    EXPECT_EQ(p.len, c.want.len);
    EXPECT_EQ(p.nbp, c.want.nbp);
    EXPECT_EQ(p.lenp, c.want.lenp);
    EXPECT_EQ(p.dense, c.want.dense);
    EXPECT_EQ(p.densep, c.want.densep);
  }
}

// The sections cover the ordinary positions after the slack block and the
// groups exactly once, in order, the last one taking the rest.
TEST(PsimSections, RangesCoverEveryColumnOnce)
{
  psim_sections p;
  p.k = 3;
  const int32_t numvar = 130, numpwl = 8, npiece = 20, slack = 9;
  int32_t next = npiece + slack, nextg = 0;
  for (int32_t c = 0; c < p.k; ++c) {
    int32_t a, b, ga, gb;
    p.range(c, numvar, numpwl, npiece, slack, a, b, ga, gb);
    EXPECT_EQ(a, next);
    EXPECT_EQ(ga, nextg);
    EXPECT_EQ(b - a, c + 1 < p.k ? 33 : 35);
    EXPECT_EQ(gb - ga, c + 1 < p.k ? 2 : 4);
    next = b;
    nextg = gb;
  }
  EXPECT_EQ(next, numvar);
  EXPECT_EQ(nextg, numpwl);
}

}  // namespace

namespace {

// two_rows with columns 0 and 1 as the two pieces of one term (the same
// entries, costs −2 and −1).
lopro two_rows_term()
{
  const std::vector<int64_t> ptr{0, 2, 4, 5, 6};
  const std::vector<int32_t> sub{0, 1, 0, 1, 0, 1};
  const std::vector<double> val(6, 1.0), c{-2.0, -1.0, 0.0, 0.0};
  const std::vector<double> b{2.0, 0.0}, bl(4, 0.0), bu(4, 10.0);
  lopro lp;
  EXPECT_TRUE(lopro_build(lp, zolmatest::simlpinput(2, ptr, sub, val, c, b, bl, bu), false));
  const std::vector<int32_t> first{0}, size{2};
  int64_t t = 0;
  EXPECT_TRUE(lopro_set_groups(lp, 1, first.data(), size.data(), t));
  return lp;
}

}  // namespace

// A term prices as one unit: its pieces share the entry of its first
// piece, which the rebuild refreshes once (and not at all while a piece is
// basic); every piece is scored by it.
TEST(PsimScore, RescoreTreatsATermAsOneUnit)
{
  TestEnv env = make_test_env();
  const lopro lp = two_rows_term();
  for (const auto &[j, u] : {std::pair{0, 0}, {1, 0}, {2, 2}, {3, 3}, {4, 4}, {5, 5}})
    EXPECT_EQ(psim_unit(lp, j), u) << j;
  simtask_settings set;
  const double tol = 1e-6, q = 0.5, a = 1.0;
  struct term_case {
    std::vector<uint8_t> sta;
    float scale0;  // the term's factor after the rebuild
  };
  const term_case cases[] = {
      {{SIM_LL, SIM_LL, SIM_BS, SIM_BS, SIM_EQ, SIM_EQ}, 0.5f},  // √0.25 once
      {{SIM_LL, SIM_BS, SIM_LL, SIM_BS, SIM_EQ, SIM_EQ}, 0.25f}  // a basic piece
  };
  for (const term_case &c : cases) {
    simstate<R64> st(lp, set, env.get());
    ASSERT_TRUE(st.load_basis(c.sta.data()));
    st.refactor();
    st.s = {-1.0, -0.5, -2.0, 0.0, 0.0, 0.0};
    std::vector<psim_pricentry> units(st.nt);
    for (psim_pricentry &e : units) {
      e.weight = 4.0;
      e.count = 2;
      e.scale = 0.25f;
    }
    int64_t ticks = 0, qticks = 0;
    uint32_t word = 1;
    bqueue queue;
    queue.init(env.get(), st.nt, &qticks, &word);
    psim_rescore(st, tol, nullptr, units, queue, false, false, q, a, st.nt, nullptr, ticks);
    EXPECT_EQ(units[0].scale, c.scale0);
    EXPECT_EQ(units[1].scale, 0.25f);  // no unit of its own
    const double winv = 1.0 / psim_weight_scale(st, a, q);
    for (int32_t j = 0; j < 3; ++j) {
      if (c.sta[j] != SIM_LL) continue;
      const psim_pricentry &e = units[psim_unit(lp, j)];
      EXPECT_EQ(queue.nodes[j].key,
                bqueue::key_of(psim_column_score(st.s[j], SIM_LL, tol, e, winv)))
          << j;
    }
  }
}
