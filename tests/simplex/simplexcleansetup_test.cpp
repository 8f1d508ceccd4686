// The set-up of the clean-up run's first dual simplex: the breakpoints of
// one item, the one-row test (a move to zero, a blocked row, a
// certificate) and the passes over whole small problems.
#include "simplex/simplexcleansetup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "columns.h"
#include "cpub/sysenv.h"
#include "rowproblem.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

constexpr double kInf = 1e30;

using simplextest::Env;

// The default settings and fresh statistics of a run of the set-up, and
// the problem and solution statuses it reports.
struct SetupRun {
  simplexparamt par;
  simplexstatt stat;
  int32_t prosta = -1, solsta = -1;
  explicit SetupRun(sysenvt *sys)
  {
    simplex_default_settings(&par);
    simplex_stat_init(sys, &stat);
  }
};

TEST(SimplexCleanBreakpoint, AddsSlopeRateAndBreakpointByCase)
{
  struct Case {
    int32_t bk, sk;
    double d, e, a;
    double step, slope, rate;  // after one call from (-1, 0, 0)
  };
  const Case cases[] = {
      // g = 1 (a = -1, up), d >= 0 at a lower bound 2: slope 2, no breakpoint.
      {ZLM_BK_LO, ZLM_SK_LOW, 0.5, 1.0, -1.0, -1.0, 2.0, 0.0},
      // The same superbasic: the rate as well.
      {ZLM_BK_RA, ZLM_SK_SUPBAS, 0.5, 1.0, -1.0, -1.0, 2.0, 1.0},
      // g = 1, d < 0 pressing on the upper bound 5: breakpoint at 0.5.
      {ZLM_BK_RA, ZLM_SK_UPR, -0.5, 1.0, -1.0, 0.5, 5.0, 0.0},
      // g = -2 (a = 2, up), d > 0 at the lower bound: breakpoint d / 2.
      {ZLM_BK_LO, ZLM_SK_LOW, 1.0, 1.0, 2.0, 0.5, -4.0, 0.0},
      // g = -1, d <= 0 without an upper bound: the step becomes 0.
      {ZLM_BK_LO, ZLM_SK_LOW, -0.5, -1.0, -1.0, 0.0, -2.0, 1.0},
      // A fixed status in a case that names statuses adds nothing.
      {ZLM_BK_RA, ZLM_SK_FIX, 0.5, 1.0, -1.0, -1.0, 0.0, 0.0},
      // A zero coefficient adds nothing.
      {ZLM_BK_LO, ZLM_SK_LOW, 0.5, 1.0, 0.0, -1.0, 0.0, 0.0},
  };
  for (const Case &c : cases) {
    double step = -1.0, slope = 0.0, rate = 0.0;
    simplex_cleanbreakpoint(c.bk, 2.0, 5.0, c.sk, c.d, c.e, c.a, &step, &slope, &rate);
    EXPECT_DOUBLE_EQ(step, c.step) << c.bk << " " << c.sk << " " << c.d;
    EXPECT_DOUBLE_EQ(slope, c.slope) << c.bk << " " << c.sk << " " << c.d;
    EXPECT_DOUBLE_EQ(rate, c.rate) << c.bk << " " << c.sk << " " << c.d;
  }
  // A later breakpoint keeps the nearer one.
  double step = 0.25, slope = 0.0, rate = 0.0;
  simplex_cleanbreakpoint(ZLM_BK_RA, 2.0, 5.0, ZLM_SK_UPR, -0.5, 1.0, -1.0, &step, &slope, &rate);
  EXPECT_DOUBLE_EQ(step, 0.25);
}

// One row, one column: row 0 reads x0 (key and bounds per case), x0 itself
// has the column bounds; the slack is basic, x0 at a bound.
struct OneRow {
  Env env;
  Columns a, at;
  int32_t bkc, bkx;
  double blc, buc, blx, bux;
  int32_t skc = ZLM_SK_BAS, skx, skc0 = ZLM_SK_BAS, skx0;
  double y, slc, slx;
  SetupRun run;
  OneRow(int32_t bkc_, double blc_, double buc_, int32_t bkx_, double blx_, double bux_,
         int32_t skx_, double y_, double cost)
      : a(env.sys, 1, {{{0, 1.0}}}),
        at(env.sys, 1, {{{0, 1.0}}}),
        bkc(bkc_),
        bkx(bkx_),
        blc(blc_),
        buc(buc_),
        blx(blx_),
        bux(bux_),
        skx(skx_),
        skx0(skx_),
        y(y_),
        slc(y_),
        slx(cost - y_),
        run(env.sys)
  {}
  int32_t setup(int32_t *prosta, int32_t *solsta, int32_t *head)
  {
    double xc = 0.0, xx = skx == ZLM_SK_UPR ? bux : blx;
    return simplex_cleansetup(env.sys, &run.par, &run.stat, prosta, solsta, 1, 1, a.a, at.a, &bkc,
                              &blc, &buc, &bkx, &blx, &bux, &skc, &skx, &skc0, &skx0, &y, &slc,
                              &slx, &xc, &xx, head);
  }
};

// x0 >= 1 with 0 <= x0 and cost 1, y = -0.5: the slack's own breakpoint is
// the nearest one upwards, so the first pass moves y by exactly 0.5 and the
// slack's dual value becomes 0; the basis stays.
TEST(SimplexCleanSetup, MovesALoneSlackToDualZero)
{
  OneRow r(ZLM_BK_LO, 1.0, kInf, ZLM_BK_LO, 0.0, kInf, ZLM_SK_LOW, -0.5, 1.0);
  int32_t dir = 0;
  double step = 0.0, slope = 0.0, rate = 0.0;
  simplex_cleanrowstep(r.env.sys, 1e-9, 0, r.at.a, &r.bkc, &r.blc, &r.buc, &r.bkx, &r.blx, &r.bux,
                       &r.skc, &r.skx, &r.skc0, &r.skx0, &r.slc, &r.slx, 0, &dir, &step, &slope,
                       &rate);
  EXPECT_EQ(dir, 1);
  EXPECT_DOUBLE_EQ(step, 0.5);
  int32_t prosta = -1, solsta = -1, head = 0;
  EXPECT_EQ(r.setup(&prosta, &solsta, &head), 0);
  EXPECT_DOUBLE_EQ(r.y, 0.0);
  EXPECT_DOUBLE_EQ(r.slc, 0.0);
  EXPECT_DOUBLE_EQ(r.slx, 1.0);
  EXPECT_EQ(head, 0);
  EXPECT_EQ(prosta, -1);
  EXPECT_EQ(solsta, -1);
}

// Nothing away from dual value 0 (or only saved superbasic items): the
// set-up changes nothing.
TEST(SimplexCleanSetup, LeavesAStartWithoutDualsAlone)
{
  OneRow r(ZLM_BK_LO, 1.0, kInf, ZLM_BK_LO, 0.0, kInf, ZLM_SK_LOW, 0.0, 0.0);
  int32_t prosta = -1, solsta = -1, head = 0;
  EXPECT_EQ(r.setup(&prosta, &solsta, &head), 0);
  EXPECT_EQ(r.y, 0.0);
  EXPECT_EQ(r.skc, ZLM_SK_BAS);
  EXPECT_EQ(r.skx, ZLM_SK_LOW);
  EXPECT_EQ(head, 0);
  EXPECT_EQ(solsta, -1);
}

// A column that was superbasic with a dual value near 0 blocks its row:
// both steps are 0 and nothing moves.
TEST(SimplexCleanSetup, ABlockedRowDoesNotMove)
{
  OneRow r(ZLM_BK_LO, 1.0, kInf, ZLM_BK_LO, 0.0, kInf, ZLM_SK_LOW, -0.5, -0.5);
  r.skx0 = ZLM_SK_SUPBAS;
  int32_t dir = 0;
  double step = 7.0, slope = 0.0, rate = 0.0;
  simplex_cleanrowstep(r.env.sys, 1e-9, 0, r.at.a, &r.bkc, &r.blc, &r.buc, &r.bkx, &r.blx, &r.bux,
                       &r.skc, &r.skx, &r.skc0, &r.skx0, &r.slc, &r.slx, 0, &dir, &step, &slope,
                       &rate);
  EXPECT_EQ(step, 0.0);
  int32_t prosta = -1, solsta = -1, head = 0;
  // The duals stay (x0, whose dual value is 0, may still replace the
  // slack in the final pass).
  r.setup(&prosta, &solsta, &head);
  EXPECT_EQ(r.y, -0.5);
  EXPECT_EQ(r.slc, -0.5);
}

// x0 >= 2 with 0 <= x0 <= 1: duals that fit the sign rules and a row
// whose upward move has no breakpoint and a positive slope give a
// certificate on the row; the same duals breaking a sign rule do not.
TEST(SimplexCleanSetup, CertifiesAnInfeasibleRow)
{
  {
    OneRow r(ZLM_BK_LO, 2.0, kInf, ZLM_BK_RA, 0.0, 1.0, ZLM_SK_UPR, 0.5, 0.0);
    int32_t prosta = -1, solsta = -1, head = 0;
    r.setup(&prosta, &solsta, &head);
    EXPECT_EQ(prosta, ZLM_PRO_STA_PRIM_INFEAS);
    ASSERT_EQ(solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
    EXPECT_DOUBLE_EQ(r.y, 1.0);
    EXPECT_DOUBLE_EQ(r.slc, 1.0);
    EXPECT_DOUBLE_EQ(r.slx, -1.0);
    // The ray's dual objective: 2 * 1 - 1 * 1 > 0.
    EXPECT_GT(r.blc * r.slc + r.bux * r.slx, 0.0);
  }
  {
    // A free column with a nonzero dual value breaks its sign rule.
    OneRow r(ZLM_BK_LO, 2.0, kInf, ZLM_BK_FR, -kInf, kInf, ZLM_SK_SUPBAS, 0.5, 0.0);
    r.skx0 = ZLM_SK_LOW;
    int32_t prosta = -1, solsta = -1, head = 0;
    r.setup(&prosta, &solsta, &head);
    EXPECT_NE(solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  }
}

// Two rows, two columns: row 0 reads x0 >= 1 with its slack basic and alone
// in the row, x0 at zero with dual value 0 (a candidate); row 1 reads
// x1 <= 4 with x1 basic. No dual move brings the slack's dual value 2 to
// zero (x0's breakpoint at 0 stops the move up, the downward move loses),
// so the final pass exchanges the slack for x0, which leaves it at its
// lower bound.
TEST(SimplexCleanSetup, ExchangesASlackForAColumnNearDualZero)
{
  Env env;
  Columns a(env.sys, 2, {{{0, 1.0}}, {{1, 1.0}}});
  Columns at(env.sys, 2, {{{0, 1.0}}, {{1, 1.0}}});
  const int32_t bkc[] = {ZLM_BK_LO, ZLM_BK_UP}, bkx[] = {ZLM_BK_LO, ZLM_BK_LO};
  const double blc[] = {1.0, -kInf}, buc[] = {kInf, 4.0}, blx[] = {0.0, 0.0}, bux[] = {kInf, kInf};
  int32_t skc[] = {ZLM_SK_BAS, ZLM_SK_UPR}, skx[] = {ZLM_SK_LOW, ZLM_SK_BAS};
  const int32_t skc0[] = {ZLM_SK_BAS, ZLM_SK_UPR}, skx0[] = {ZLM_SK_LOW, ZLM_SK_BAS};
  // y = (2, 0) with costs c = (2, 0): slc0 = 2, slx0 = 0, slx1 = 0.
  double y[] = {2.0, 0.0}, slc[] = {2.0, 0.0}, slx[] = {0.0, 0.0};
  double xc[] = {0.0, 4.0}, xx[] = {0.0, 4.0};
  int32_t head[] = {0, 3};
  SetupRun run(env.sys);
  EXPECT_EQ(simplex_cleansetup(env.sys, &run.par, &run.stat, &run.prosta, &run.solsta, 2, 2, a.a,
                               at.a, bkc, blc, buc, bkx, blx, bux, skc, skx, skc0, skx0, y, slc,
                               slx, xc, xx, head),
            1);
  EXPECT_EQ(run.solsta, -1);
  EXPECT_EQ(head[0], 2);
  EXPECT_EQ(head[1], 3);
  EXPECT_EQ(skx[0], ZLM_SK_BAS);
  EXPECT_EQ(skc[0], ZLM_SK_LOW);
  EXPECT_DOUBLE_EQ(xc[0], 1.0);
  EXPECT_DOUBLE_EQ(y[0], 2.0);
}

// Row 0 reads x0 + a x1 >= 1 with its slack at the lower bound; x0 is basic
// with dual value 0.5, x1 at zero with dual value 0. x1 takes x0's place,
// which leaves at its lower bound, unless its entry is too small to pivot
// on (then the basis stays).
TEST(SimplexCleanSetup, ReplacesABasicColumnAwayFromDualZero)
{
  for (double coef : {1.0, 1e-9}) {
    Env env;
    Columns a(env.sys, 1, {{{0, 1.0}}, {{0, coef}}});
    Columns at(env.sys, 2, {{{0, 1.0}, {1, coef}}});
    const int32_t bkc[] = {ZLM_BK_LO}, bkx[] = {ZLM_BK_LO, ZLM_BK_LO};
    const double blc[] = {1.0}, buc[] = {kInf}, blx[] = {0.0, 0.0}, bux[] = {kInf, kInf};
    int32_t skc[] = {ZLM_SK_LOW}, skx[] = {ZLM_SK_BAS, ZLM_SK_LOW};
    const int32_t skc0[] = {ZLM_SK_LOW}, skx0[] = {ZLM_SK_BAS, ZLM_SK_LOW};
    double y[] = {1.0}, slc[] = {1.0}, slx[] = {0.5, 0.0};
    double xc[] = {1.0}, xx[] = {1.0, 0.0};
    int32_t head[] = {1};
    SetupRun run(env.sys);
    const int32_t changed = simplex_cleansetup(
        env.sys, &run.par, &run.stat, &run.prosta, &run.solsta, 1, 2, a.a, at.a, bkc, blc, buc, bkx,
        blx, bux, skc, skx, skc0, skx0, y, slc, slx, xc, xx, head);
    EXPECT_EQ(run.solsta, -1);
    if (coef == 1.0) {
      EXPECT_EQ(changed, 1);
      EXPECT_EQ(head[0], 2);
      EXPECT_EQ(skx[0], ZLM_SK_LOW);
      EXPECT_EQ(skx[1], ZLM_SK_BAS);
      EXPECT_EQ(xx[0], 0.0);
    } else {
      EXPECT_EQ(changed, 0);
      EXPECT_EQ(head[0], 1);
      EXPECT_EQ(skx[0], ZLM_SK_BAS);
      EXPECT_EQ(skx[1], ZLM_SK_LOW);
    }
  }
}

// Row 0 reads 1e-9 x0 + 1e-9 x2 >= 1 with its slack basic, alone in the
// row and away from dual value 0; row 1 reads x1 + x2 <= 4 with x1 basic.
// Both candidates' entries in row 0 are below the pivot tolerance of the
// replacement, so the refinement (which has none) takes the shorter x0,
// where the final pass would have taken the longer x2.
TEST(SimplexCleanSetup, RefinementTakesTheShortestCandidate)
{
  Env env;
  Columns a(env.sys, 2, {{{0, 1e-9}}, {{1, 1.0}}, {{0, 1e-9}, {1, 1.0}}});
  Columns at(env.sys, 3, {{{0, 1e-9}, {2, 1e-9}}, {{1, 1.0}, {2, 1.0}}});
  const int32_t bkc[] = {ZLM_BK_LO, ZLM_BK_UP}, bkx[] = {ZLM_BK_LO, ZLM_BK_LO, ZLM_BK_LO};
  const double blc[] = {1.0, -kInf}, buc[] = {kInf, 4.0}, blx[] = {0.0, 0.0, 0.0},
               bux[] = {kInf, kInf, kInf};
  int32_t skc[] = {ZLM_SK_BAS, ZLM_SK_UPR}, skx[] = {ZLM_SK_LOW, ZLM_SK_BAS, ZLM_SK_LOW};
  const int32_t skc0[] = {ZLM_SK_BAS, ZLM_SK_UPR}, skx0[] = {ZLM_SK_LOW, ZLM_SK_BAS, ZLM_SK_LOW};
  double y[] = {2.0, 0.0}, slc[] = {2.0, 0.0}, slx[] = {0.0, 0.0, 0.0};
  double xc[] = {0.0, 4.0}, xx[] = {0.0, 4.0, 0.0};
  int32_t head[] = {0, 3};
  SetupRun run(env.sys);
  EXPECT_EQ(simplex_cleansetup(env.sys, &run.par, &run.stat, &run.prosta, &run.solsta, 2, 3, a.a,
                               at.a, bkc, blc, buc, bkx, blx, bux, skc, skx, skc0, skx0, y, slc,
                               slx, xc, xx, head),
            1);
  EXPECT_EQ(head[0], 2);
  EXPECT_EQ(head[1], 3);
  EXPECT_EQ(skx[0], ZLM_SK_BAS);
  EXPECT_EQ(skx[2], ZLM_SK_LOW);
  EXPECT_EQ(skc[0], ZLM_SK_LOW);
  EXPECT_DOUBLE_EQ(xc[0], 1.0);
}

}  // namespace
