// Reductions that remove, compress or force affine conic constraints, and
// the shared ACC edits: each history is mapped back by the interior
// postsolve and checked against the conic optimality conditions of the
// problem as handed in (acc_check.h).
#include <gtest/gtest.h>

#include "acc_check.h"
#include "cpub/fatal_expect.h"
#include "prslv/prlog_acc.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"

namespace {

// Columns with keys, bounds and costs; rows are added to an empty free one
// (which keeps the work record's row arrays in place).
void add_row(Lp &lp, int32_t bk, double bl, double bu, std::vector<std::pair<int32_t, double>> e)
{
  int32_t i = lp.m();
  lp.bkc.push_back(bk);
  lp.blc.push_back(bl);
  lp.buc.push_back(bu);
  lp.cc.push_back(0.0);
  for (auto [j, a] : e) lp.cols[j].push_back({i, a});
}

const double inf = kInf;

TEST(AccEdits, RemoveAndAppendKeepTheMembersCounts)
{
  Lp lp = acc_columns({{BK_FR, -inf, inf, 0}, {BK_FR, -inf, inf, 0}, {BK_FR, -inf, inf, 0}});
  PresolveFixture f(lp);
  AccList list(f, {{AFCOCO_TYPE_QUAD, {0, 1}}, {AFCOCO_TYPE_QUAD, {0, 2}}});
  prslv_accremove(f.p(), &f.work(), 0);
  EXPECT_EQ(f.work().varacc[0], 1);
  EXPECT_EQ(f.work().varok[0], 0);
  EXPECT_EQ(f.work().varok[1], 1);
  prslv_accremove(f.p(), &f.work(), 1);
  EXPECT_EQ(f.work().varok[0], 1);
  ASSERT_EQ(prslv_accroom(f.p(), &f.sol(), 2), 0);
  const int64_t members[2] = {1, 2};
  prslv_accappend(__LINE__, &f.settings(), f.p(), &f.work(), 2, AFCOCO_TYPE_QUAD, nullptr, members);
  EXPECT_EQ(list.get()->count, 3);
  EXPECT_EQ(f.work().varacc[1], 1);
  EXPECT_EQ(f.work().varok[2], 0);
  EXPECT_EQ(f.work().marks.nvar, 3);
  EXPECT_FATAL(prslv_accremove(f.p(), &f.work(), 0), "Assertion failed");
}

TEST(AccRemove, FixedMembersAndZeroRightPartsLeaveTheProblem)
{
  struct Case {
    const char *label;
    Lp lp;
    Cone cone;
    int32_t type;
  };
  // All members fixed on the cone's boundary, a row beside them.
  Lp fixed = acc_columns({{BK_FX, 5, 5, 1}, {BK_FX, 3, 3, 0}, {BK_FX, 4, 4, 0}, {BK_RA, 0, 4, -1}});
  add_row(fixed, BK_UP, -inf, 3, {{3, 1}});
  // A rotated cone whose right member is fixed at 0: x0 >= 0, x1 in [0, 5].
  Lp zeroright = acc_columns({{BK_FR, -inf, inf, 1}, {BK_RA, -2, 5, 2}, {BK_FX, 0, 0, 3}});
  add_row(zeroright, BK_LO, 1, inf, {{0, 1}, {1, 1}});
  Case cases[] = {
      {"all fixed", fixed, {AFCOCO_TYPE_QUAD, {0, 1, 2}}, ACCALLFIXED},
      {"zero right part", zeroright, {AFCOCO_TYPE_RQUAD, {0, 1, 2}}, ACCZERORIGHT},
  };
  for (const Case &c : cases) {
    PresolveFixture f(c.lp);
    AccList list(f, {c.cone});
    if (c.type == ACCALLFIXED)
      ASSERT_EQ(prslv_accallfixed(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0), 0);
    else
      ASSERT_EQ(prslv_acczeroright(__FILE__, __LINE__, &f.settings(), f.p(), &f.sol(), &f.stats(),
                                   &f.work(), 0),
                0);
    EXPECT_EQ(f.work().varacc[0], 0);
    ConicResult r;
    expect_conic_recovers(f, c.lp, {c.cone}, c.label, &r);
    if (c.type == ACCALLFIXED) {
      EXPECT_EQ(r.a.status[0], 7);
      EXPECT_EQ(r.a.block(0, 3), (std::vector<double>{0, 0, 0}));
    } else {
      EXPECT_EQ(f.lp().bkx[0], BK_LO);
      EXPECT_EQ(f.lp().blx[0], 0.0);
      EXPECT_EQ(f.lp().bkx[1], BK_RA);
    }
  }
}

TEST(AccRemove, CompressionKeepsTheNewAccsDuals)
{
  // min x0 with (x0, x1, x2) quadratic, x1 in [3, 4], x2 fixed at 1e-9:
  // the ACC becomes (x0, x1); its optimum x = (3, 3), dual (1, -1).
  Lp lp = acc_columns({{BK_FR, -inf, inf, 1}, {BK_RA, 3, 4, 0}, {BK_FX, 1e-9, 1e-9, 0}});
  Cone cone{AFCOCO_TYPE_QUAD, {0, 1, 2}};
  PresolveFixture f(lp);
  AccList list(f, {cone});
  ASSERT_EQ(prslv_acccompress(__FILE__, __LINE__, &f.settings(), f.p(), &f.sol(), &f.stats(),
                              &f.work(), 0),
            0);
  ASSERT_EQ(list.get()->count, 2);
  EXPECT_FALSE(afcoco_isactive(list.get(), 0));
  EXPECT_EQ(list.get()->dim[1], 2);
  EXPECT_EQ(f.work().varacc[2], 0);
  Solution s(1, 3);
  s.xx = {3, 3, 1e-9};
  s.skx = {ZLM_SK_SUPBAS, ZLM_SK_LOW, ZLM_SK_FIX};
  s.slx = {0, 1, 0};
  AccPart a(list.get());
  a.doty = {0, 0, 0, 1, -1};
  int32_t prosta = 1, solsta = 1;
  ASSERT_EQ(run_postsolve_acc(f, s, a, &prosta, &solsta), 0);
  EXPECT_EQ(a.block(0, 3), (std::vector<double>{1, -1, 0}));
  EXPECT_LE(conic_kkt_violation(f, lp, {cone}, s, a), 1e-7);
}

TEST(AccRemove, DualRedundancyMovesTheFreeMemberIntoTheCone)
{
  // x0 free at no cost in no row: the ACC (x0, x1) always holds.
  Lp lp = acc_columns({{BK_FR, -inf, inf, 0}, {BK_RA, -3, 2, 1}});
  Cone cone{AFCOCO_TYPE_QUAD, {0, 1}};
  PresolveFixture f(lp);
  AccList list(f, {cone});
  const double v[2] = {1, 0};
  ASSERT_EQ(prslv_accdualredundant(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0, v), 0);
  ConicResult r;
  expect_conic_recovers(f, lp, {cone}, "redundant", &r);
  // x1 = -3: the root rises just to the cone's boundary, not to the step of
  // the doubling search (4).
  EXPECT_GE(r.s.xx[0], 3.0);
  EXPECT_LE(r.s.xx[0], 3.0 * (1.0 + 2e-3));
  EXPECT_EQ(r.a.status[0], 7);
}

TEST(AccForcing, PrimalForcingFixesTheBoxPointAndRebuildsTheDual)
{
  // x0 <= 5, x1 >= 3, x2 >= 4: the cone leaves (5, 3, 4); costs 1 each, and
  // a row tying x1 to another column.
  Lp lp = acc_columns({{BK_UP, -inf, 5, 1}, {BK_LO, 3, inf, 1}, {BK_LO, 4, inf, 1}, {BK_RA, 0, 2, -1}});
  add_row(lp, BK_UP, -inf, 6, {{1, 1}, {3, 1}});
  Cone cone{AFCOCO_TYPE_QUAD, {0, 1, 2}};
  PresolveFixture f(lp);
  AccList list(f, {cone});
  const int32_t s[3] = {ZLM_SK_UPR, ZLM_SK_LOW, ZLM_SK_LOW};
  const double d[3] = {5, -3, -4};
  ASSERT_EQ(prslv_accprimalforcing(__FILE__, __LINE__, &f.settings(), f.p(), &f.sol(), &f.stats(),
                                   &f.work(), 0, s, d),
            0);
  EXPECT_EQ(f.lp().bkx[0], BK_FX);
  EXPECT_EQ(f.lp().blx[0], 5.0);
  EXPECT_DOUBLE_EQ(f.lp().buc[1], 3.0);  // x1 = 3 left its row
  ConicResult r;
  expect_conic_recovers(f, lp, {cone}, "primal forcing", &r);
  EXPECT_EQ(r.a.status[0], 8);
  EXPECT_EQ(r.s.skx[0], ZLM_SK_UPR);
  EXPECT_EQ(r.s.skx[1], ZLM_SK_LOW);
}

TEST(AccForcing, FixedTailMemberOfEitherSignKeepsItsReducedCost)
{
  // Rotated (x0, x1, x2) with x0 = 1 and x2 = -1 fixed, x1 <= 0.5 at cost
  // -1: the cone leaves (1, 0.5, -1), on its boundary. x2's reduced cost 1
  // has the sign of the dual direction's tail entry, so the cone has no
  // room for it; x2's bounds hold it whatever the sign of its value (once
  // the repair found no step and answered an ill-posedness certificate).
  Lp lp = acc_columns({{BK_FX, 1, 1, 0}, {BK_UP, -inf, 0.5, -1}, {BK_FX, -1, -1, 1}});
  Cone cone{AFCOCO_TYPE_RQUAD, {0, 1, 2}};
  PresolveFixture f(lp);
  AccList list(f, {cone});
  const int32_t s[3] = {ZLM_SK_FIX, ZLM_SK_UPR, ZLM_SK_FIX};
  const double d[3] = {0.5, 1, 1};
  ASSERT_EQ(prslv_accprimalforcing(__FILE__, __LINE__, &f.settings(), f.p(), &f.sol(), &f.stats(),
                                   &f.work(), 0, s, d),
            0);
  ConicResult r;
  expect_conic_recovers(f, lp, {cone}, "rotated forcing", &r);
  EXPECT_EQ(r.s.skx[2], ZLM_SK_FIX);
}

TEST(AccForcing, PrimalForcingRefusesAWrongSignedDirection)
{
  Lp lp = acc_columns({{BK_UP, -inf, 5, 1}, {BK_LO, 3, inf, 1}, {BK_LO, 4, inf, 1}});
  Cone cone{AFCOCO_TYPE_QUAD, {0, 1, 2}};
  PresolveFixture f(lp);
  AccList list(f, {cone});
  const int32_t s[3] = {ZLM_SK_UPR, ZLM_SK_LOW, ZLM_SK_LOW};
  const double d[3] = {5, 3, -4};
  ASSERT_EQ(prslv_accprimalforcing(__FILE__, __LINE__, &f.settings(), f.p(), &f.sol(), &f.stats(),
                                   &f.work(), 0, s, d),
            0);
  Solution sol(1, 3);
  sol.xx = {5, 3, 4};
  sol.skx = {ZLM_SK_FIX, ZLM_SK_FIX, ZLM_SK_FIX};
  AccPart a(list.get());
  int32_t prosta = 1, solsta = 1;
  EXPECT_FATAL(run_postsolve_acc(f, sol, a, &prosta, &solsta), "SK_LOW: ds\\[1\\]=3");
}

TEST(AccForcing, DualForcingLeavesTheFreeMemberToMeetTheCone)
{
  struct Case {
    const char *label;
    double bl1, c1, c2;
  } cases[] = {
      // x1 in [1, 4]: x2 = -2 needs x0 x1 >= 4.
      {"bounded away from 0", 1, 0.5, 1},
      // x1 in [-1, 4] made nonnegative; its lower-bound dual moves into the ACC.
      {"raised lower bound", -1, 0.5, 0},
  };
  for (const Case &c : cases) {
    Lp lp = acc_columns({{BK_FR, -inf, inf, 0}, {BK_RA, c.bl1, 4, c.c1}, {BK_RA, -2, 2, c.c2}});
    Cone cone{AFCOCO_TYPE_PPOW, {0, 1, 2}, {0.5, 0.5}};
    PresolveFixture f(lp);
    AccList list(f, {cone});
    const int32_t flags[3] = {1, 0, 0};
    const double d[3] = {1, 0, 0};
    ASSERT_EQ(prslv_accdualforcing(__FILE__, __LINE__, &f.settings(), f.p(), &f.sol(), &f.stats(),
                                   &f.work(), 0, flags, d),
              0);
    EXPECT_EQ(f.lp().bkx[0], BK_FR);
    EXPECT_EQ(f.lp().blx[1], std::max(c.bl1, 0.0));
    ConicResult r;
    expect_conic_recovers(f, lp, {cone}, c.label, &r);
    EXPECT_EQ(r.a.status[0], 7);
  }
}

}  // namespace
