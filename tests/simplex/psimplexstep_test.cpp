// The step of the classic primal simplex: the ratio test in its three modes
// (own bound, free items, blocking by infeasible basics, the long step of
// phase one with its pivot rejection), the long step of phase two over
// groups of parallel columns and the
// update of values, statuses and basis list after a flip or an exchange.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <vector>

#include "cpub/test_env.h"
#include "simplex/psimplexdupvec.h"
#include "simplex/psimplexstep.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

constexpr double kTol = 1e-9;

// Basic row activities only (head[p] = p), so that the bound arrays of the
// rows describe every basic item; q is variable 0.
struct Row {
  int32_t bk;
  double bl, bu, xb, d, cost;
};
struct Entering {
  int32_t dir;
  double x;
  int32_t bk;
  double bl, bu, c;
};
struct RatioCase {
  std::vector<Row> rows;
  Entering q;
  int32_t mode;
  double slope;  // the reference slope of mode 0
  int32_t kind, r;
  double step;
};

struct RatioOut {
  int32_t kind, r;
  double step, dq, norm2;
};

RatioOut run(sysenvt *env, simplexstatt *stat, const RatioCase &c)
{
  const int32_t m = static_cast<int32_t>(c.rows.size());
  std::vector<int32_t> head(m), list, bkc(m);
  std::vector<double> blc(m), buc(m), xb(m), d(m), cc(m);
  for (int32_t p = 0; p < m; ++p) {
    const Row &w = c.rows[p];
    head[p] = p;
    bkc[p] = w.bk;
    blc[p] = w.bl;
    buc[p] = w.bu;
    xb[p] = w.xb;
    d[p] = w.d;
    cc[p] = w.cost;
    if (w.d != 0.0) list.push_back(p);
  }
  const int32_t bkx[] = {c.q.bk};
  const double blx[] = {c.q.bl}, bux[] = {c.q.bu}, cx[] = {c.q.c};
  std::vector<int32_t> iwork(6 * m + 1);
  std::vector<double> dwork(6 * m + 1);
  RatioOut o{};
  o.dq = c.slope;
  psimplex_ratiotest(env, nullptr, kTol, 1e-9, 1e-9, 1e-12, stat, m, cc.data(), cx, bkc.data(),
                     blc.data(), buc.data(), bkx, blx, bux, c.q.dir, c.q.c,
                     static_cast<int32_t>(list.size()), d.data(), list.data(), c.q.x, c.q.bk,
                     c.q.bl, c.q.bu, c.mode, head.data(), xb.data(), &o.kind, &o.r, &o.step, &o.dq,
                     &o.norm2, static_cast<int64_t>(iwork.size()), iwork.data(),
                     static_cast<int64_t>(dwork.size()), dwork.data());
  return o;
}

TEST(PsimplexRatiotest, Table)
{
  TestEnv env = make_test_env();
  simplexstatt stat{};
  simplex_stat_init(env.get(), &stat);
  const int32_t LO = ZLM_BK_LO, UP = ZLM_BK_UP, FR = ZLM_BK_FR, RA = ZLM_BK_RA;
  const double inf = 1e30;
  const Row idle{LO, 0, inf, 1, 0, 0};  // a position the direction does not touch
  const RatioCase cases[] = {
      // An empty direction: q's own bound, a free q towards zero, or a ray.
      {{idle}, {+1, 2.0, RA, 0.0, 5.0, 4.0}, 1, 0, 1, 1, 3.0},
      {{idle}, {-1, 2.0, RA, 0.0, 5.0, 4.0}, 2, 0, 0, 1, -2.0},
      {{idle}, {+1, -3.0, FR, -inf, inf, 4.0}, 1, 0, 1, 1, 3.0},
      {{idle}, {-1, 3.0, FR, -inf, inf, 4.0}, 2, 0, 0, 1, -3.0},
      {{idle}, {+1, 0.0, FR, -inf, inf, 4.0}, 1, 0, 2, 1, 0.0},
      {{idle}, {+1, 0.0, LO, 0.0, inf, 4.0}, 0, 0, 2, 1, 0.0},
      // The smaller ratio leaves, at the bound it moves to.
      {{{LO, 0, inf, 4, 2, 0}, {UP, -inf, 10, 6, -1, 0}}, {+1, 0, LO, 0, inf, -1}, 1, 0, 3, 0, 2},
      {{{LO, 0, inf, 4, 2, 0}, {UP, -inf, 10, 9, -1, 0}}, {+1, 0, LO, 0, inf, -1}, 1, 0, 4, 1, 1},
      // dir = -1: the step is negative, alpha = -d.
      {{{LO, 0, inf, 4, -2, 0}}, {-1, 0, UP, -inf, 0, 1}, 1, 0, 3, 0, -2.0},
      // Own bound within 1e-12 of the best ratio: the flip wins.
      {{{LO, 0, inf, 2, 1, 0}}, {+1, 0, RA, 0, 2.0, -1}, 1, 0, 1, 1, 2.0},
      // A basic item 1 below its lower bound, moving down: mode 1 ignores it,
      // mode 2 stops at step 0.
      {{{LO, 0, inf, -1, 1, 0}, {LO, 0, inf, 3, 1, 0}}, {+1, 0, LO, 0, inf, -1}, 1, 0, 3, 1, 3},
      {{{LO, 0, inf, -1, 1, 0}, {LO, 0, inf, 3, 1, 0}}, {+1, 0, LO, 0, inf, -1}, 2, 0, 3, 0, 0},
      // Phase one: an infeasible item becomes feasible at 2, a feasible one
      // reaches its bound at 5. A slope of 1 is spent at the first, a slope
      // of 3 carries the step to the second.
      {{{LO, 0, inf, -2, -1, 0}, {LO, 0, inf, 5, 1, 0}}, {+1, 0, LO, 0, inf, -1}, 0, 1, 3, 0, 2},
      {{{LO, 0, inf, -2, -1, 0}, {LO, 0, inf, 5, 1, 0}}, {+1, 0, LO, 0, inf, -3}, 0, 3, 3, 1, 5},
      // Phase one with a ranged leaving item: it stops at the nearer bound.
      {{{RA, 0, 4, 1, -1, 0}}, {+1, 0, LO, 0, inf, -1}, 0, 1, 4, 0, 3.0},
      // Phase one: an item above its range [0, 1] becomes feasible at 2 and
      // reaches its lower bound at 3; a slope of 1.5 outlasts the first.
      {{{RA, 0, 1, 3, 1, 0}}, {+1, 0, LO, 0, inf, -0.5}, 0, 0.5, 4, 0, 2.0},
      {{{RA, 0, 1, 3, 1, 0}}, {+1, 0, LO, 0, inf, -1.5}, 0, 1.5, 3, 0, 3.0},
      // Phase one with no breakpoint and no own bound: unbounded.
      {{idle}, {+1, 0, LO, 0, inf, -1}, 0, 1, 2, 1, 0.0},
  };
  int32_t n = 0;
  for (const RatioCase &c : cases) {
    SCOPED_TRACE(n++);
    const RatioOut o = run(env.get(), &stat, c);
    EXPECT_EQ(o.kind, c.kind);
    EXPECT_EQ(o.r, c.r);
    EXPECT_NEAR(o.step, c.step, 1e-9);
    // Along an empty direction the reduced cost is the entering cost.
    bool empty = true;
    for (const Row &w : c.rows) empty = empty && w.d == 0.0;
    if (empty) EXPECT_EQ(o.dq, c.q.c);
  }
}

TEST(PsimplexRatiotest, ReducedCostAndNorm)
{
  TestEnv env = make_test_env();
  simplexstatt stat{};
  simplex_stat_init(env.get(), &stat);
  const double inf = 1e30;
  // c_q - sum cost(head[p]) d[p] = 5 - (2 * 3 + 1 * -1) = 0 for either
  // direction, and sum alpha^2 = 10.
  for (int32_t dir : {+1, -1}) {
    const RatioCase c{{{ZLM_BK_LO, 0, inf, 10, 3, 2}, {ZLM_BK_LO, 0, inf, 10, -1, 1}},
                      {dir, 0.0, ZLM_BK_FR, -inf, inf, 5.0},
                      1,
                      0,
                      3,
                      0,
                      0.0};
    const RatioOut o = run(env.get(), &stat, c);
    EXPECT_DOUBLE_EQ(o.dq, 0.0);
    EXPECT_DOUBLE_EQ(o.norm2, 10.0);
  }
}

TEST(PsimplexRatiotest, NearTiesPreferTheLargerPivot)
{
  TestEnv env = make_test_env();
  simplexstatt stat{};
  simplex_stat_init(env.get(), &stat);
  const double inf = 1e30;
  const int32_t LO = ZLM_BK_LO;
  // Three items reach their bound at the same step; the pivot 4 is more
  // than twice either other, so it is taken whatever the draws.
  const RatioCase c{{{LO, 0, inf, 1, 1, 0}, {LO, 0, inf, 4, 4, 0}, {LO, 0, inf, 1.5, 1.5, 0}},
                    {+1, 0, LO, 0, inf, -1},
                    1,
                    0,
                    PSIMPLEX_STEP_LEAVELOWER,
                    1,
                    1.0};
  for (int32_t k = 0; k < 20; ++k) {
    const RatioOut o = run(env.get(), &stat, c);
    EXPECT_EQ(o.kind, c.kind);
    EXPECT_EQ(o.r, c.r);
    EXPECT_DOUBLE_EQ(o.step, c.step);
  }
}

// Two rows, both basic; variable 0 enters.
struct UpdateFixture {
  int32_t m = 2, n = 1;
  std::vector<int32_t> bkc{ZLM_BK_LO, ZLM_BK_RA}, bkx{ZLM_BK_FR};
  std::vector<double> blc{0, 0}, buc{1e30, 4}, blx{-1e30}, bux{1e30};
  std::vector<int32_t> skc{ZLM_SK_BAS, ZLM_SK_BAS}, skx{ZLM_SK_SUPBAS}, head{0, 1};
  std::vector<double> xc{2, 3}, xx{0}, xb{2, 3}, d{1, -1};
  std::vector<int32_t> list{0, 1};
  int32_t nartif = 0, last = -1;
  simplexparamt par{};
  simplexstatt stat{};

  UpdateFixture(sysenvt *env, int32_t slot)
  {
    simplex_default_settings(&par);
    simplex_stat_init(env, &stat);
    stat.slot = slot;
  }

  void update(sysenvt *env, int32_t kind, int32_t r, double step)
  {
    psimplex_update(env, &par, 1e-9, &stat, 1, nullptr, m, n, bkc.data(), blc.data(), buc.data(),
                    bkx.data(), blx.data(), bux.data(), skc.data(), skx.data(), xx.data(),
                    xc.data(), head.data(), xb.data(), nullptr, nullptr, 0, m + 0, 2, d.data(),
                    list.data(), kind, r, step, nullptr, &nartif, &last, 0, nullptr);
  }
};

TEST(PsimplexUpdate, ExchangeClampsTheLeavingValueAndKeepsTheCounters)
{
  TestEnv env = make_test_env();
  UpdateFixture f(env.get(), 1);
  f.stat.iter[1] = 7;
  // Step 2.5 overshoots row 0's lower bound by 0.5: it is stored at its
  // bound minus the tolerance, and q takes position 0.
  f.update(env.get(), PSIMPLEX_STEP_LEAVELOWER, 0, 2.5);
  EXPECT_DOUBLE_EQ(f.xc[0], -1e-9);
  EXPECT_EQ(f.skc[0], ZLM_SK_LOW);
  EXPECT_EQ(f.head[0], f.m + 0);
  EXPECT_EQ(f.skx[0], ZLM_SK_BAS);
  EXPECT_DOUBLE_EQ(f.xb[0], 2.5);
  EXPECT_DOUBLE_EQ(f.xb[1], 5.5);
  EXPECT_EQ(f.last, 7);
  EXPECT_EQ(f.stat.degiter[1], 0);
}

TEST(PsimplexUpdate, FlipsOfAFreeItemLeaveItSuperbasicAndCountAsDegenerate)
{
  TestEnv env = make_test_env();
  UpdateFixture f(env.get(), 2);
  f.xx[0] = -1.0;
  f.update(env.get(), PSIMPLEX_STEP_TOUPPER, f.m, 1.0);
  EXPECT_DOUBLE_EQ(f.xx[0], 0.0);
  EXPECT_EQ(f.skx[0], ZLM_SK_SUPBAS);
  EXPECT_EQ(f.stat.boundswaps[2], 1);
  EXPECT_EQ(f.stat.degiter[2], 1);
  EXPECT_EQ(f.head, (std::vector<int32_t>{0, 1}));
  EXPECT_DOUBLE_EQ(f.xb[0], 1.0);
  EXPECT_DOUBLE_EQ(f.xb[1], 4.0);
}

TEST(PsimplexUpdate, UnboundedKindIsFatal)
{
  TestEnv env = make_test_env();
  UpdateFixture f(env.get(), 0);
  EXPECT_DEATH(
      {
        sysenv_setprintfunc(env.get(), 0, nullptr,
                            [](void *, const char *text) { std::fputs(text, stderr); });
        f.update(env.get(), PSIMPLEX_STEP_UNBOUNDED, f.m, 0.0);
      },
      "Unbound model");
}

TEST(PsimplexPerturbbounds, RelaxesZeroBoundsAndLeavesDistinctOnes)
{
  TestEnv env = make_test_env();
  simplexstatt stat{};
  simplex_stat_init(env.get(), &stat);
  const double inf = 1e30, tols = 1e-6;
  {
    // Zero bounds move outwards by less than 0.01 tols; a fixed variable and
    // the infinite bounds stay.
    std::vector<int32_t> bkx{ZLM_BK_LO, ZLM_BK_RA, ZLM_BK_UP, ZLM_BK_FX};
    std::vector<double> blx{0, 0, -inf, 0}, bux{inf, 0.5, 0, 0}, c{1, 1, 1, 1};
    const int32_t moved = psimplex_perturbbounds(env.get(), &stat, 0, 4, nullptr, nullptr, 1.0,
                                                 nullptr, c.data(), nullptr, nullptr, nullptr,
                                                 bkx.data(), blx.data(), bux.data(), tols, 1);
    EXPECT_EQ(moved, 3);
    for (int32_t j : {0, 1}) {
      EXPECT_LE(blx[j], 0.0);
      EXPECT_GT(blx[j], -0.01 * tols);
    }
    EXPECT_GE(bux[2], 0.0);
    EXPECT_LT(bux[2], 0.01 * tols);
    EXPECT_EQ(bux[0], inf);
    EXPECT_EQ(blx[2], -inf);
    EXPECT_EQ(bux[1], 0.5);
    EXPECT_EQ(blx[3], 0.0);
    EXPECT_EQ(bux[3], 0.0);
  }
  {
    // Nonzero bounds, all apart: nothing moves.
    std::vector<int32_t> bkx(3, ZLM_BK_RA);
    std::vector<double> blx{1, 3, 5}, bux{2, 4, 6}, c{1, 1, 1};
    const std::vector<double> lo0 = blx, up0 = bux;
    EXPECT_EQ(psimplex_perturbbounds(env.get(), &stat, 0, 3, nullptr, nullptr, 1.0, nullptr,
                                     c.data(), nullptr, nullptr, nullptr, bkx.data(), blx.data(),
                                     bux.data(), tols, 1),
              0);
    EXPECT_EQ(blx, lo0);
    EXPECT_EQ(bux, up0);
  }
}

TEST(PsimplexPerturbbounds, CostsAreMeasuredThroughTheScales)
{
  // Rows first (m = 2), then variables; the scales are those the problem
  // was scaled with, and an objective scale 0 counts as 1.
  const double cc[] = {-3, 5}, c[] = {200, -8};
  const double rowscale[] = {2, 4}, colscale[] = {4, 0.5};
  struct Case {
    int32_t k;
    bool scaled;
    double objscale, cost;
  };
  const Case cases[] = {
      {0, false, 2, 3}, {1, false, 2, 5}, {2, false, 2, 200}, {3, false, 2, 8}, {0, true, 2, 12},
      {1, true, 2, 40}, {2, true, 2, 25}, {3, true, 2, 8},    {2, true, 0, 50},
  };
  for (const Case &t : cases)
    EXPECT_EQ(psimplex_perturbcost(t.k, 2, cc, c, t.scaled ? rowscale : nullptr,
                                   t.scaled ? colscale : nullptr, t.objscale),
              t.cost)
        << t.k << " " << t.scaled << " " << t.objscale;
  EXPECT_EQ(psimplex_perturbcost(0, 2, nullptr, c, rowscale, colscale, 1), 0.0);

  // Zero lower bounds of variables of cost 200: costly as given (moves
  // below 1e-4 tols), cheap through a column scale of 4 (moves up to
  // 0.01 tols).
  TestEnv env = make_test_env();
  const double tols = 1e-6;
  for (bool scaled : {false, true}) {
    simplexstatt stat{};
    simplex_stat_init(env.get(), &stat);
    std::vector<int32_t> bkx(4, ZLM_BK_LO);
    std::vector<double> blx(4, 0.0), bux(4, 1e30), cost(4, 200.0), scale(4, 4.0);
    EXPECT_EQ(
        psimplex_perturbbounds(env.get(), &stat, 0, 4, nullptr, scaled ? scale.data() : nullptr,
                               1.0, nullptr, cost.data(), nullptr, nullptr, nullptr, bkx.data(),
                               blx.data(), bux.data(), tols, 1),
        4);
    const double largest = -*std::min_element(blx.begin(), blx.end());
    if (scaled) {
      EXPECT_GT(largest, 1e-4 * tols);
      EXPECT_LT(largest, 0.01 * tols);
    } else {
      EXPECT_GT(largest, 0.0);
      EXPECT_LT(largest, 1e-4 * tols);
    }
  }
}

}  // namespace

namespace {

// One basic row activity (item 0, column -e_0, at position 0) grouped with
// three boxed column singletons of its row (items m + 1 to m + 3, entry
// +1, so that B^-1 a_k = -e_0) and a second basic row outside the groups;
// q is variable 0 with d = (1, 0.1), the step at position 0. Moving q up lowers row 0 from 2
// towards its lower bound 0; each singleton at its lower bound, raised to
// its upper one, gives it back its range.
struct GroupCase {
  const char *what;
  double slope, limit;
  std::vector<double> costs;  // of the three singletons
  std::vector<int32_t> status;
  int32_t flips, r;
  double step;
  std::vector<int32_t> order;  // the items flipped, in turn
};

}  // namespace

TEST(PsimplexGrouplongstep, PassesTheCheapestMembersWhileTheSlopeLasts)
{
  constexpr int32_t m = 2, n = 4;
  const int32_t lo = ZLM_SK_LOW, up = ZLM_SK_UPR;
  const GroupCase cases[] = {
      // Every member is cheaper than the slope (ranges 1, 2, 3): all three
      // flip, cheapest first, and the row leaves at 2 + 6.
      {"all", 1.0, DBL_MAX, {0.5, 0.25, 0.75}, {lo, lo, lo}, 3, 0, 8.0, {m + 2, m + 1, m + 3}},
      // A slope of 0.6 pays for the two cheaper ones only: the row leaves
      // at the third breakpoint.
      {"slope", 0.6, DBL_MAX, {0.5, 0.25, 0.75}, {lo, lo, lo}, 2, 0, 5.0, {m + 2, m + 1}},
      // The item outside the group blocks at 4, before the third
      // breakpoint: the step ends there (r = m, the caller's own result)
      // after the two flips that gain by themselves.
      {"limit", 1.0, 4.0, {-0.5, -0.25, 0.75}, {lo, lo, lo}, 2, m, 0.0, {m + 1, m + 2}},
      // With costly flips a limit that keeps the row basic would leave
      // them dual infeasible: the row leaves at the first costly one (2),
      // where nothing has flipped.
      {"costly limit", 1.0, 4.5, {0.5, 0.25, 0.75}, {lo, lo, lo}, 0, -1, 0.0, {}},
      {"costly limit after a gain", 1.0, 4.5, {0.5, -0.25, 0.75}, {lo, lo, lo}, 1, 0, 4.0, {m + 2}},
      // Members at the upper bound cannot give room; none flips.
      {"upper", 1.0, DBL_MAX, {0.5, 0.25, 0.75}, {up, up, up}, 0, -1, 0.0, {}},
      // A member that costs more than the slope is not passed at all.
      {"dear", 0.1, DBL_MAX, {0.5, 0.25, 0.75}, {lo, lo, lo}, 0, -1, 0.0, {}},
  };
  for (const GroupCase &c : cases) {
    const int32_t head[m] = {0, 1};
    const double xb[m] = {2.0, 5.0};
    const int32_t bkc[m] = {ZLM_BK_RA, ZLM_BK_FR};
    const double blc[m] = {0.0, -1e30}, buc[m] = {10.0, 1e30};
    const int32_t bkx[n] = {ZLM_BK_LO, ZLM_BK_RA, ZLM_BK_RA, ZLM_BK_RA};
    const double blx[n] = {0.0, 0.0, 0.0, 0.0}, bux[n] = {1e30, 1.0, 2.0, 3.0};
    const double cc[m] = {0.0, 0.0};
    const double cx[n] = {-1.0, c.costs[0], c.costs[1], c.costs[2]};
    const int32_t skc[m] = {ZLM_SK_BAS, ZLM_SK_BAS};
    const int32_t skx[n] = {ZLM_SK_LOW, c.status[0], c.status[1], c.status[2]};
    const int32_t groupof[m + n] = {0, -1, -1, 0, 0, 0};
    const double factor[m + n] = {-1.0, 0.0, 0.0, 1.0, 1.0, 1.0};
    const int32_t begin[1] = {0}, end[1] = {4}, member[4] = {0, m + 1, m + 2, m + 3};
    const simplex_dupgroups g{4, 1, begin, end, member};
    const double d[m] = {1.0, 0.1};
    int32_t kind = -1, r = -1, items[4] = {};
    double step = 0.0, deltas[4] = {};
    const int32_t flips = psimplex_grouplongstep(
        m, &g, groupof, factor, cc, cx, bkc, blc, buc, bkx, blx, bux, skc, skx, m, 1, c.slope, 1e-9,
        1e-9, 0, d, head, xb, c.limit, &kind, &r, &step, items, deltas);
    EXPECT_EQ(flips, c.flips) << c.what;
    if (flips != c.flips) continue;
    for (int32_t t = 0; t < flips; ++t) {
      EXPECT_EQ(items[t], c.order[t]) << c.what;
      EXPECT_DOUBLE_EQ(deltas[t], bux[items[t] - m]) << c.what;
    }
    if (flips == 0) {
      EXPECT_EQ(r, -1) << c.what;
      continue;
    }
    EXPECT_EQ(r, c.r) << c.what;
    if (r == 0) {
      EXPECT_EQ(kind, PSIMPLEX_STEP_LEAVELOWER) << c.what;
      EXPECT_NEAR(step, c.step, kTol) << c.what;
    }
  }
}
