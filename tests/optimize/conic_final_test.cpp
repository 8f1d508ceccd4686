// Final reformulation passes: inequalities to equalities with slacks, free
// variables gathered into one quadratic cone, and semidefinite variables of
// order 1 and 2 as plain variables; each checked through the restoration
// against the problem as handed in.
#include <gtest/gtest.h>

#include <cmath>

#include "conic_fixture.h"
#include "zolma.h"

namespace {

// Activity of constraint i in the rewritten problem from the added entries.
double extra_activity(const conict *rec, int32_t i)
{
  // The added entries are unsorted (constraint, variable, value) triplets, so the whole list is
  // scanned and repeated pairs add up. Only the added part of row i is summed; entries of the
  // original A do not enter.
  double s = 0.0;
  for (int64_t e = 0; e < rec->numextra; ++e)
    if (rec->extracon[e] == i) s += rec->extraval[e] * rec->xx[rec->extravar[e]];
  return s;
}

// Runs one row of each bound type through the pass. The problem starts without variables, so the
// slacks of the three inequality rows get indices 0, 1 and 2 in row order.
TEST(ConicFinal, InequalitiesBecomeEqualitiesAndAreRestored)
{
  ConicProblem p;
  // In order: lower only, upper only, ranged, fixed, free. Only the first three need a slack.
  p.con = {{3.0, kInf}, {-kInf, 3.0}, {1.0, 4.0}, {2.0, 2.0}, {-kInf, kInf}};
  p.create();
  p.rec->cc[0] = 2.0;
  p.rec->cc[1] = 2.0;
  p.rec->cc[2] = 0.5;
  ASSERT_EQ(conic_inequalitiestoequalities(p.rec), 0);
  conict *rec = p.rec;
  // The costs move from the rows to the slacks by substitution. Row 0 equals 3 + s0, so 2 * row
  // gives 6 + 2 s0. Row 1 equals 3 - s1, giving 6 - 2 s1. Row 2 equals s2 and adds no constant.
  // Hence cfix = 6 + 6 = 12.
  EXPECT_EQ(rec->cfix, 12.0);
  ASSERT_EQ(rec->numvar, 3);
  EXPECT_EQ(rec->c[0], 2.0);
  EXPECT_EQ(rec->c[1], -2.0);
  EXPECT_EQ(rec->c[2], 0.5);
  // A ranged row hands its range to the slack: row - s = 0 with s in [1, 4]. This is why its
  // right-hand side becomes 0 and not one of the old bounds.
  EXPECT_EQ(rec->blx[2], 1.0);
  EXPECT_EQ(rec->bux[2], 4.0);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(conic_isfixed(rec->bkc, i));
    EXPECT_EQ(rec->blc[i], rec->buc[i]);
    EXPECT_EQ(rec->cc[i], 0.0);
  }
  EXPECT_EQ(rec->blc[0], 3.0);
  EXPECT_EQ(rec->blc[1], 3.0);
  EXPECT_EQ(rec->blc[2], 0.0);
  // The sign follows the finite side: row - s = 3 for a lower bound, row + s = 3 for an upper one,
  // so that both slacks measure a nonnegative distance.
  EXPECT_EQ(rec->extraval[0], -1.0);
  EXPECT_EQ(rec->extraval[1], 1.0);
  EXPECT_EQ(rec->extraval[2], -1.0);

  // A solution of the rewritten problem: slacks 2, 1, 2.5 and the row
  // activities that satisfy the equalities.
  ASSERT_EQ(conic_allocsolution(rec), 0);
  conic_resetsolution(rec);
  double s[] = {2.0, 1.0, 2.5};
  for (int j = 0; j < 3; ++j) {
    rec->xx[j] = s[j];
    rec->skx[j] = ZLM_SK_SUPBAS;
  }
  // Dual of the lower bound of slack 0. Undo has to hand it to the lower side of constraint 0,
  // where that bound came from.
  rec->slx[0] = 0.75;
  for (int i = 0; i < 3; ++i) rec->xc[i] = rec->blc[i];
  for (int i = 0; i < 3; ++i) rec->skc[i] = ZLM_SK_FIX;
  rec->prosta = ZLM_PRO_STA_PRIM_AND_DUAL_FEAS;
  rec->solsta = ZLM_SOL_STA_OPTIMAL;
  // row_i + extra_i = blc_i in the rewritten problem: row_i = blc_i - extra_i.
  double row[3];
  // With slacks 2, 1 and 2.5 this gives 3 + 2 = 5, 3 - 1 = 2 and 0 + 2.5 = 2.5, each inside the
  // bounds of its original row.
  for (int i = 0; i < 3; ++i) row[i] = rec->blc[i] - extra_activity(rec, i);
  ConicProblem::Restored r = p.undo();
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(r.xc[i], row[i]) << i;
  EXPECT_GE(r.xc[0], 3.0);
  EXPECT_LE(r.xc[1], 3.0);
  EXPECT_GE(r.xc[2], 1.0);
  EXPECT_LE(r.xc[2], 4.0);
  EXPECT_EQ(r.slc[0], 0.75);
  EXPECT_EQ(r.suc[0], 0.0);
  // The free row takes no part in the pass: it gets neither a slack nor an equality key.
  EXPECT_FALSE(conic_isfixed(rec->bkc, 4));
}

TEST(ConicFinal, EqualitiesOnlyPushNothing)
{
  ConicProblem p;
  p.con = {{2.0, 2.0}, {-kInf, kInf}};
  p.create();
  ASSERT_EQ(conic_inequalitiestoequalities(p.rec), 0);
  // An empty change stack means that undo has nothing to revert for this pass.
  EXPECT_EQ(stkrec_numrecords(p.rec->changes), 0);
}

// Variable 0 is free but already a cone member, and variable 2 is bounded, which leaves 1, 3 and 4
// to be gathered.
TEST(ConicFinal, FreeVariablesOutsideConesFormOneQuadraticCone)
{
  ConicProblem p;
  p.var = {{-kInf, kInf}, {-kInf, kInf}, {0.0, kInf}, {-kInf, kInf}, {-kInf, kInf}};
  int64_t r0 = p.frow({0}, {1.0}, 0.0), r2 = p.frow({2}, {1.0}, 0.0);
  p.cone(CONIC_QUAD, {r2, r0});
  p.create();
  ASSERT_EQ(conic_freevarstoquadratic(p.rec), 0);
  conict *rec = p.rec;
  ASSERT_EQ(rec->numcone, 2);
  EXPECT_EQ(conic_conetype(rec, 1), CONIC_QUAD);
  // Three gathered variables plus a new root variable. Each member needs its own F row, so the two
  // rows of the start grow to 6.
  EXPECT_EQ(conic_getconesize(rec, 1), 4);
  EXPECT_EQ(rec->numvar, 6);
  EXPECT_EQ(rec->numfrow, 6);
  // Variable 5 is the added root and must come first, since it bounds the norm of the others.
  int32_t expect[] = {5, 1, 3, 4};
  for (int q = 0; q < 4; ++q) {
    int32_t j;
    double a, v;
    EXPECT_EQ(conic_classifyfrow(rec, conic_getconemembers(rec, 1)[q], &j, &a, &v), 1);
    EXPECT_EQ(j, expect[q]);
  }
  ASSERT_EQ(conic_allocsolution(rec), 0);
  rec->solsta = ZLM_SOL_STA_OPTIMAL;
  ConicProblem::Restored s = p.undo();
  EXPECT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  // A second run finds nothing more to gather.
  ConicProblem q;
  // The only free variable belongs to a cone from the start, so no cone is added.
  q.var = {{-kInf, kInf}};
  q.cone(CONIC_QUAD, {q.frow({0}, {1.0}, 0.0)});
  q.create();
  ASSERT_EQ(conic_freevarstoquadratic(q.rec), 0);
  EXPECT_EQ(q.rec->numcone, 1);
}

TEST(ConicFinal, SmallSemidefiniteVariablesBecomeVariables)
{
  ConicProblem p;
  p.con = {{1.0, 1.0}, {2.0, 2.0}};
  p.bardim = {1, 2, 3};
  p.barc = mosm_create(p.me.env(), p.me.menv(), 1, 3, 3, 10);
  mosm_addrows(p.barc, 1);
  p.bara = mosm_create(p.me.env(), p.me.menv(), 2, 3, 6, 20);
  mosm_addrows(p.bara, 2);
  // Blocks are counted from 1 here, while the semidefinite variables in bardim and barvarremoved
  // are counted from 0.
  int32_t r0[] = {0}, c0[] = {0};
  double five[] = {5.0}, a1[] = {3.0}, a2[] = {-1.0};
  mosm_beginblock(p.barc, 1);
  mosm_addmat(p.barc, 0, 1, r0, c0, five);
  mosm_endblock(p.barc);
  mosm_beginblock(p.bara, 1);
  mosm_addmat(p.bara, 0, 1, r0, c0, a1);
  mosm_addmat(p.bara, 1, 1, r0, c0, a2);
  mosm_endblock(p.bara);
  // Objective [[1,2],[2,3]]; constraint 1 holds [[1,0.5],[0.5,-2]].
  int32_t lr[] = {0, 1, 1}, lc[] = {0, 0, 1};
  double cobj[] = {1.0, 2.0, 3.0}, acon[] = {1.0, 0.5, -2.0};
  mosm_beginblock(p.barc, 2);
  mosm_addmat(p.barc, 0, 3, lr, lc, cobj);
  mosm_endblock(p.barc);
  mosm_beginblock(p.bara, 2);
  mosm_addmat(p.bara, 1, 3, lr, lc, acon);
  mosm_endblock(p.bara);
  // The order 3 variable has no coefficients, yet its block is still opened and closed in both
  // matrices.
  mosm_beginblock(p.barc, 3);
  mosm_endblock(p.barc);
  mosm_beginblock(p.bara, 3);
  mosm_endblock(p.bara);
  p.create();
  ASSERT_EQ(conic_smallbarvars(p.rec), 0);
  conict *rec = p.rec;
  // One variable for order 1 and three for order 2; the order 3 variable stays semidefinite.
  ASSERT_EQ(rec->numvar, 4);
  EXPECT_EQ(rec->c[0], 5.0);
  EXPECT_TRUE(conic_haslo(rec->bkx, 0));
  EXPECT_EQ(rec->c[1], 1.0);
  EXPECT_EQ(rec->c[2], 3.0);
  // Variable 3 is z = sqrt(2) * x21. The off-diagonal cost counts twice, 2 * 2 * x21 = 4 z /
  // sqrt(2) = 2 sqrt(2) z. The scaling turns x11 * x22 >= x21^2 into 2 * x11 * x22 >= z^2, the
  // rotated cone.
  EXPECT_DOUBLE_EQ(rec->c[3], 2.0 * 1.4142135623730951);
  EXPECT_TRUE(conic_isfree(rec->bkx, 3));
  EXPECT_TRUE(conic_bit(rec->barvarremoved, 0));
  EXPECT_TRUE(conic_bit(rec->barvarremoved, 1));
  EXPECT_FALSE(conic_bit(rec->barvarremoved, 2));
  ASSERT_EQ(rec->numcone, 1);
  EXPECT_EQ(conic_conetype(rec, 0), CONIC_RQUAD);

  // A point of the rotated cone: 2 x11 x22 >= z^2.
  ASSERT_EQ(conic_allocsolution(rec), 0);
  conic_resetsolution(rec);
  // Order is the 1x1 block, x11, x22, z. The point lies inside the cone: 2 * 2 * 0.5 = 2 against
  // 1.2^2 = 1.44.
  double x[] = {0.25, 2.0, 0.5, 1.2};
  for (int j = 0; j < 4; ++j) rec->xx[j] = x[j];
  double u[] = {0.7, 0.3, -0.4};
  for (int i = 0; i < 3; ++i) rec->memberdual[conic_getcone(rec, 0)->memberstart + i] = u[i];
  rec->slx[0] = 1.25;
  rec->solsta = ZLM_SOL_STA_OPTIMAL;
  double act0 = extra_activity(rec, 0), act1 = extra_activity(rec, 1);
  ConicProblem::Restored s = p.undo();
  EXPECT_EQ(s.barx[0], 0.25);
  EXPECT_EQ(s.bars[0], 1.25);
  // Independent residuals: <A_i, X> over the restored packed blocks.
  const double *X2 = s.barx.data() + 1;  // x11, x21, x22
  double lhs0 = 3.0 * s.barx[0];
  // The off-diagonal term carries the factor 2 for the two symmetric positions. With x21 = 1.2 /
  // sqrt(2) the sum is -0.25 + 2 + 0.849 - 1, about 1.599.
  double lhs1 = -1.0 * s.barx[0] + 1.0 * X2[0] + 2.0 * 0.5 * X2[1] - 2.0 * X2[2];
  EXPECT_DOUBLE_EQ(lhs0, act0);
  EXPECT_DOUBLE_EQ(lhs1, act1);
  // The restored 2x2 block is positive semidefinite.
  EXPECT_GE(X2[0] * X2[2] - X2[1] * X2[1], 0.0);
  // The dual is scaled like the primal: 2 * s21 * x21 equals u * z only if s21 = u / sqrt(2).
  // Index 2 is s21, after the 1x1 block and s11.
  EXPECT_DOUBLE_EQ(s.bars[2], -0.4 / 1.4142135623730951);
}

}  // namespace
