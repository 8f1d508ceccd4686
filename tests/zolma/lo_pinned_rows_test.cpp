// Rows that pin a column and agree only to the digits they were written
// with, through the LO driver: each simplex, presolve on and off.
//
// pinned_digits_single: 3 x0 + 10000 x1 = -20003.00000002 with x1 fixed at
// -2 puts x0 6.7e-9 below its lower bound -1, a miss of 2e-8 in a row whose
// terms are 2e4; the primal simplex ended with status unknown at -9.
//
// pinned_digits_chain: seven rows, one of them 240000 x10 + 7 x11 =
// -480000.00000004796 with x10 fixed at -2, which holds x11 at -6.85e-9
// below its upper bound 0; through a second row x11 pins x3 9.7e-9 (in the
// simplex's units) below its bound 0, which no pivot serves and no
// certificate proves. The dual and the primal simplex ended with status
// unknown, presolve on and off; the optimum is -10 (exact arithmetic).
//
// pinned_digits_ray: 240000 x1 = 480000.00000048004 with x1 fixed at 2,
// beside x0 <= 3 of cost 1.5 in no row: infeasible by 1e-12 of the row's
// terms, which no certificate proves, and unbounded along -x0. The primal
// simplex ended its phase 1 on the row with status unknown; the dual
// simplex gives the ray.
//
// pinned_digits_infeasible: 143 x1 = 715.000000715 with x1 fixed at 5
// misses by 1e-9 of its side, and 0.001 x0 + 6770 x1 = 33850.00000000001
// beside -0.001 x0 = 0 pins x0 7.3e-9 above 0 by the row's digits. The
// primal simplex's phase 1 ended on both rows; since the second could not
// widen, the first did not either, the phase-1 duals combined both, their
// certificate failed and the run ended with status unknown. Each pinned
// column widens on its own now: the first row alone proves infeasibility.
//
// pinned_fixed_row_hair: 143 x0 − 143 x4 = −429.00000004862 over two
// fixed columns is missed by 4.9e-8 (1.1e-10 of its side; the LP is
// infeasible by that hair), beyond the room the LO driver allows the row
// but within the feasibility tolerance. The primal simplex without
// presolve ended its phase 1 on the row and claimed infeasibility, which
// the check on the data refused: status unknown. The optimum without the
// miss is −23.75.
//
// pinned_box_hair: 0.037 x5 − 0.001 x3 = 0.07400000001 with x5 fixed at 2
// holds x3 1e-8 below its bound 0 (infeasible by that hair), beside x0 in
// a box 2e-9 wide. Every simplex, presolve on and off, froze the row (no
// certificate holds) until its loop stalled and ended with status unknown
// at −35.24999986; the optimum without the hair is −35.25.
//
// pinned_row_whole_side: -240000 x2 = 0 and 240000 x2 + 0.037 x3 =
// 8.16e-5 with x3 fixed at 0 (infeasible by the second row's whole side).
// The primal simplex without presolve ended optimal at 8.5 each time,
// missing that row by 8.16e-5 within its scaled tolerance, which the
// check on the task refused: status unknown. The dual simplex proves the
// infeasibility, and takes the problem when the primal's answer fails.
//
// Every run ends with an answer that holds on the checker: an optimum
// within the tolerances with a basis that holds, its objective within 1e-7
// of the optimum where one is known (the rows' misses move it by no more
// than their size times their duals), or a certificate. So do the LPs of a
// small generator of such rows (pinnedlp), for a table of seeds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

const double TOL = 1e-6;

struct Case {
  const char *file;
  double optimum;  // NaN: unbounded; infinite: any answer that holds
};

const Case CASES[] = {
    {"pinned_digits_single.mps", -9.0},      {"pinned_digits_chain.mps", -10.0},
    {"pinned_digits_ray.mps", NAN},          {"pinned_digits_infeasible.mps", INFINITY},
    {"pinned_fixed_row_hair.mps", -23.75},   {"pinned_box_hair.mps", -35.25},
    {"pinned_row_whole_side.mps", INFINITY},
};

// The answer of t's basic solution holds on the checker: an optimum within
// TOL with a basis that holds and, when optimum is finite, its objective
// within 1e-7 of it; else a certificate of either kind that holds, the
// kind given by optimum when it is NaN (unbounded) or by nothing when
// it is infinite (either certificate may be).
void expectanswer(ZLMtask_t t, double optimum)
{
  const zolmatest::Problem p = zolmatest::gather(t);
  const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_BAS);
  if (s.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER && std::isinf(optimum)) {
    const zolmatest::Check c = zolmatest::check(p, s, 0.0, TOL);
    const double sign = p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
    EXPECT_GT(sign * c.dobj, 0.0);
    EXPECT_LE(c.dviol, TOL * (1.0 + std::fabs(c.dobj)));
    return;
  }
  if (s.solsta == ZLM_SOL_STA_DUAL_INFEAS_CER && !std::isfinite(optimum)) {
    const zolmatest::Check c = zolmatest::check(p, s, 0.0, TOL);
    EXPECT_LT(c.pobj, -1e-6);
    EXPECT_LE(c.pviol, TOL * std::fabs(c.pobj));
    return;
  }
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check c = zolmatest::check(p, s, 1.0, TOL);
  const zolmatest::Relative rel = zolmatest::relative(p, c);
  EXPECT_LE(std::fmax(rel.primal, std::fmax(rel.dual, rel.gap)), TOL);
  if (std::isfinite(optimum)) EXPECT_NEAR(c.pobj, optimum, 1e-7 * std::fabs(optimum));
  std::vector<ZLMint32t> skc(p.blc.size()), skx(p.blx.size());
  ASSERT_EQ(ZLM_getskc(t, ZLM_SOL_BAS, skc.data()), 0);
  ASSERT_EQ(ZLM_getskx(t, ZLM_SOL_BAS, skx.data()), 0);
  EXPECT_EQ(zolmatest::check_basis(p, skc, skx, s, 1e-6), "");
}

// Runs t with each simplex, presolve on and off, and judges each answer.
void expectanswers(ZLMtask_t t, double optimum)
{
  for (const int32_t optimizer :
       {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_OPTIMIZER_FREE_SIMPLEX})
    for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
      SCOPED_TRACE("optimizer " + std::to_string(optimizer) + " presolve " +
                   std::to_string(presolve));
      ZLMtask_t run = nullptr;
      ASSERT_EQ(ZLM_clonetask(t, &run), 0);
      ASSERT_EQ(ZLM_putintparam(run, ZLM_IPAR_OPTIMIZER, optimizer), 0);
      ASSERT_EQ(ZLM_putintparam(run, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
      ASSERT_EQ(ZLM_putintparam(run, ZLM_IPAR_NUM_THREADS, 1), 0);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(run, &trm), ZLM_RES_OK);
      EXPECT_EQ(trm, ZLM_RES_OK);
      expectanswer(run, optimum);
      ZLM_deletetask(&run);
    }
}

TEST(LoPinnedRows, RowsThatAgreeToTheirDigitsEndOptimal)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const Case &k : CASES) {
    SCOPED_TRACE(k.file);
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
    ASSERT_EQ(ZLM_readdata(t, (std::string(ZOLMA_TEST_DATA_DIR) + "/simng/" + k.file).c_str()), 0);
    expectanswers(t, k.optimum);
    ZLM_deletetask(&t);
  }
  ZLM_deleteenv(&env);
}

// A small generator of LPs with pinned columns, from a seed: a sparse
// system of small entries around an integer point x̂, each column boxed
// around it, each row's sides at or beside its activity there; then one to
// four columns pinned by rows in scales from 4.87e-5 to 2.4e5, which agree
// to a relative delta from 0 to 1e-9: twice by rows, one beside a fixed
// column; a fixed column that a row fixes again; a box narrower than the
// tolerance; an equality row that presolve turns into a fixed column and a
// second one through a fixed column. A delta leaves the LP feasible or
// infeasible by a hair, so any answer that holds will do.
struct Rng {
  uint64_t s;
  uint64_t next()
  {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s * 0x2545F4914F6CDD1DULL;
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
  template <size_t N>
  double pick(const double (&v)[N])
  {
    return v[below(static_cast<int>(N))];
  }
};

const double COEFS[] = {1.0, -1.0, 2.0, -2.0, 0.5, -0.5, 3.0, -3.0, 7.0, -7.0, 0.25, -0.25};
const double SCALES[] = {4.87e-5, 1e-3, 0.037, 1.0, 3.0, 143.0, 6770.0, 1e4, 2.4e5};
const double DELTAS[] = {0.0, 0.0, 0.0, 1e-12, 3e-11, 3.4e-10, 1e-9, -3.4e-10, -1e-9};
const double WIDTHS[] = {1e-12, 1e-10, 1e-9, 5e-9, 1e-8, 1e-7};

ZLMtask_t pinnedlp(ZLMenv_t env, uint64_t seed)
{
  Rng r{0x9E3779B97F4A7C15ULL * (seed + 1)};
  for (int k = 0; k < 4; ++k) r.next();
  ZLMtask_t t = nullptr;
  EXPECT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
  EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
  const int m = 3 + r.below(10), n = 3 + r.below(10);
  std::vector<double> x(static_cast<size_t>(n)), act(static_cast<size_t>(m), 0.0);
  EXPECT_EQ(ZLM_appendvars(t, n), 0);
  EXPECT_EQ(ZLM_appendcons(t, m), 0);
  for (int j = 0; j < n; ++j) {
    x[j] = r.below(6) - 2;
    const int lo = r.below(3), up = r.below(3);
    EXPECT_EQ(ZLM_putvarbound(t, j, ZLM_BK_RA, x[j] - lo, x[j] + up), 0);
    EXPECT_EQ(ZLM_putcj(t, j, r.below(7) - 3), 0);
  }
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j)
      if (r.below(4) == 0) {
        const double a = r.pick(COEFS);
        EXPECT_EQ(ZLM_putaij(t, i, j, a), 0);
        act[i] += a * x[j];
      }
  for (int i = 0; i < m; ++i) {
    const int kind = r.below(3), slack = r.below(3);
    if (kind == 0) EXPECT_EQ(ZLM_putconbound(t, i, ZLM_BK_LO, act[i] - slack, 1e30), 0);
    if (kind == 1) EXPECT_EQ(ZLM_putconbound(t, i, ZLM_BK_UP, -1e30, act[i] + slack), 0);
    if (kind == 2) EXPECT_EQ(ZLM_putconbound(t, i, ZLM_BK_FX, act[i], act[i]), 0);
  }
  // A new column fixed at an integer, for a row to pin another one beside.
  const auto fixedcolumn = [&]() {
    ZLMint32t k = 0;
    EXPECT_EQ(ZLM_getnumvar(t, &k), 0);
    const double v = r.below(7) - 3;
    EXPECT_EQ(ZLM_appendvars(t, 1), 0);
    EXPECT_EQ(ZLM_putvarbound(t, k, ZLM_BK_FX, v, v), 0);
    EXPECT_EQ(ZLM_putcj(t, k, r.below(7) - 3), 0);
    return std::pair<ZLMint32t, double>(k, v);
  };
  const auto row = [&](std::vector<ZLMint32t> sub, std::vector<double> val, ZLMint32t bk, double bl,
                       double bu) {
    ZLMint32t i = 0;
    EXPECT_EQ(ZLM_getnumcon(t, &i), 0);
    EXPECT_EQ(ZLM_appendcons(t, 1), 0);
    EXPECT_EQ(ZLM_putarow(t, i, static_cast<ZLMint32t>(sub.size()), sub.data(), val.data()), 0);
    EXPECT_EQ(ZLM_putconbound(t, i, bk, bl, bu), 0);
  };
  for (int pins = 1 + r.below(4); pins > 0; --pins) {
    const ZLMint32t j = r.below(n);
    const double v = x[j], d = r.pick(DELTAS), s = r.pick(SCALES) * (r.below(2) ? 1.0 : -1.0);
    // s·v moved by the relative delta (by s·delta at v = 0)
    const double moved = s * v * (1.0 + d) + (v == 0.0 ? s * d : 0.0);
    switch (r.below(4)) {
    case 0: {
      const auto [k, vk] = fixedcolumn();
      const double a = r.pick(SCALES), b = r.pick(COEFS);
      row({j, k}, {a, b}, ZLM_BK_FX, a * v + b * vk, a * v + b * vk);
      row({j}, {s}, ZLM_BK_FX, moved, moved);
      break;
    }
    case 1:
      EXPECT_EQ(ZLM_putvarbound(t, j, ZLM_BK_FX, v, v), 0);
      row({j}, {s}, ZLM_BK_FX, moved, moved);
      break;
    case 2: {
      const double w = r.pick(WIDTHS) * std::fmax(1.0, std::fabs(v));
      if (r.below(2))
        EXPECT_EQ(ZLM_putvarbound(t, j, ZLM_BK_RA, v, v + w), 0);
      else
        EXPECT_EQ(ZLM_putvarbound(t, j, ZLM_BK_RA, v - w, v), 0);
      break;
    }
    default: {
      row({j}, {s}, ZLM_BK_FX, s * v, s * v);
      const auto [k, vk] = fixedcolumn();
      const double b = r.pick(SCALES);
      row({j, k}, {-s, b}, ZLM_BK_FX, b * vk - moved, b * vk - moved);
    }
    }
  }
  return t;
}

// Seeds of the generator: 164, 216, 276 and 300 ended a run with status
// unknown where the rows that pin a column agree to their digits but not
// to the engine's tolerance and no certificate holds.
const uint64_t SEEDS[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,   9,   10,  11,
                          12, 13, 14, 15, 16, 17, 18, 19, 164, 216, 276, 300};

TEST(LoPinnedRows, GeneratedPinnedRowsEndWithAnAnswer)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const uint64_t seed : SEEDS) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ZLMtask_t t = pinnedlp(env, seed);
    expectanswers(t, INFINITY);
    ZLM_deletetask(&t);
  }
  ZLM_deleteenv(&env);
}

}  // namespace
