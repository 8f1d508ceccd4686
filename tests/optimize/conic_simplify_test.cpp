// Cone simplification pass: one-member bound cones become bounds, fixings or
// certificates; fixings make cones constant and feed the work list; the
// second pass rewrites exponential-cone bounds, two-member infinity-norm
// cones and power cones; the solutions map back through the restoration.
#include <gtest/gtest.h>

#include <cmath>

#include "conic_fixture.h"
#include "zolma.h"

namespace {


TEST(ConicSimplify, NoConesNothingPushed)
{
  ConicProblem p;
  p.var = {{0.0, 1.0}};
  p.create();
  EXPECT_EQ(conic_infnormandbounds(p.rec), 0);
  EXPECT_EQ(stkrec_numrecords(p.rec->changes), 0);
}

TEST(ConicSimplify, LessConeOnOneVariable)
{
  struct Case {
    ConicBound x;
    std::vector<int32_t> chg;
    double up;
    int32_t prosta;
  } cases[] = {
      {{0.0, kInf}, {CHG_LESS_CONE_TO_UPPER_BOUND}, 5.0, 0},
      {{0.0, 3.0}, {CHG_REMOVE_REDUNDANT_BOUND_CONE}, 3.0, 0},
      {{5.0 - 5e-9, kInf}, {CHG_LESS_CONE_TO_UPPER_BOUND, CHG_FIX_VARIABLE}, 0.5 * 5.0 + (5.0 - 5e-9) * 0.5, 0},
      {{6.0, kInf}, {}, kInf, ZLM_PRO_STA_PRIM_INFEAS},
  };
  for (const Case &t : cases) {
    ConicProblem p;
    p.var = {t.x, {-kInf, kInf}};
    int64_t r = p.frow({0}, {1.0}, 0.0);
    p.cone(CONIC_QUAD, {p.frow({1}, {1.0}, 0.0), r, p.frow({1}, {1.0}, 0.0)});
    p.cone(CONIC_LESS, {r});
    p.cones.back().value = 5.0;
    p.create();
    ASSERT_EQ(conic_infnormandbounds(p.rec), 0);
    EXPECT_EQ(p.rec->prosta, t.prosta);
    if (t.prosta) {
      EXPECT_EQ(p.rec->solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
      EXPECT_EQ(p.rec->skx[0], ZLM_SK_LOW);
      EXPECT_EQ(p.rec->skx[1], ZLM_SK_SUPBAS);
      EXPECT_EQ(p.rec->conesta[0], 7);
      EXPECT_EQ(p.rec->conesta[1], 8);
      EXPECT_EQ(p.rec->memberdual[3], -1.0);
      EXPECT_EQ(p.rec->slx[0], 1.0);
      continue;
    }
    std::vector<int32_t> types = conic_changetypes(p.rec);
    ASSERT_GE(types.size(), t.chg.size());
    for (size_t q = 0; q < t.chg.size(); ++q) EXPECT_EQ(types[q], t.chg[q]);
    EXPECT_EQ(p.rec->bux[0], t.up);
    EXPECT_TRUE(conic_bit(p.rec->coneremoved, 1));
  }
}

TEST(ConicSimplify, GreaterConeMeetingTheUpperBoundFixesTheVariable)
{
  ConicProblem p;
  p.var = {{-kInf, 1.0 + 1e-9}};
  p.cone(CONIC_GREATER, {p.frow({0}, {2.0}, 0.0)});
  p.cones.back().value = 2.0;
  p.create();
  ASSERT_EQ(conic_infnormandbounds(p.rec), 0);
  EXPECT_TRUE(conic_isfixed(p.rec->bkx, 0));
  EXPECT_EQ(p.rec->blx[0], 0.5 * 1.0 + 0.5 * (1.0 + 1e-9));
  EXPECT_EQ(conic_changetypes(p.rec), std::vector<int32_t>{CHG_GREATER_CONE_TO_FIXED_VARIABLE});
  // Undo: the fixed variable's duals become the cone's dual.
  ASSERT_EQ(conic_allocsolution(p.rec), 0);
  conic_resetsolution(p.rec);
  p.rec->slx[0] = 4.0;
  p.rec->sux[0] = 1.0;
  ConicProblem::Restored s = p.undo();
  EXPECT_EQ(s.memberdual[0], 2.0);
  EXPECT_EQ(s.conesta[0], 8);
  EXPECT_EQ(s.skx[0], ZLM_SK_SUPBAS);
  EXPECT_EQ(s.sux[0], 1.0);
  EXPECT_EQ(s.slx[0], 0.0);
}

TEST(ConicSimplify, ZeroConeOnConstants)
{
  struct Case {
    double v;
    int32_t prosta;
  } cases[] = {{1e-13, 0}, {1e-11, ZLM_PRO_STA_PRIM_INFEAS}};
  for (const Case &t : cases) {
    ConicProblem p;
    p.var = {{-kInf, kInf}};
    p.cone(CONIC_EQZERO, {p.frow({}, {}, t.v)});
    p.create();
    ASSERT_EQ(conic_infnormandbounds(p.rec), 0);
    EXPECT_EQ(p.rec->prosta, t.prosta);
    if (t.prosta) EXPECT_EQ(p.rec->memberdual[0], 1.0);
    else EXPECT_EQ(conic_changetypes(p.rec), std::vector<int32_t>{CHG_REMOVE_CONSTANT_ZERO_CONE});
  }
}

TEST(ConicSimplify, ConstantBoundConesAreCheckedAgainstTheirValue)
{
  // A constant member below the cone's value is no point of the cone, even
  // when it is above zero; one at or above it holds.
  struct Case {
    uint32_t type;
    double value, constant;
    int32_t prosta;
    double dual;
  } cases[] = {{CONIC_GREATER, 5.0, 3.0, ZLM_PRO_STA_PRIM_INFEAS, 1.0},
               {CONIC_GREATER, 5.0, 5.0, 0, 0.0},
               {CONIC_LESS, 2.0, 3.0, ZLM_PRO_STA_PRIM_INFEAS, -1.0},
               {CONIC_LESS, 2.0, 1.0, 0, 0.0}};
  for (const Case &t : cases) {
    ConicProblem p;
    p.var = {{-kInf, kInf}};
    p.cone(t.type, {p.frow({}, {}, t.constant)});
    p.cones.back().value = t.value;
    p.create();
    ASSERT_EQ(conic_infnormandbounds(p.rec), 0);
    EXPECT_EQ(p.rec->prosta, t.prosta);
    if (t.prosta) {
      EXPECT_EQ(p.rec->memberdual[0], t.dual);
      // The certificate separates: dual * (constant - value) < 0.
      EXPECT_LT(t.dual * (t.constant - t.value), 0.0);
    } else {
      EXPECT_TRUE(conic_bit(p.rec->coneremoved, 0));
    }
  }
}

TEST(ConicSimplify, FixingPropagatesIntoQuadraticCone)
{
  // x = 0 from a zero cone makes the quadratic cone (t, x, 3) one with a
  // single non-constant member: t >= 3.
  ConicProblem p;
  p.var = {{-kInf, kInf}, {-kInf, kInf}};
  int64_t rt = p.frow({0}, {1.0}, 0.0), rx = p.frow({1}, {1.0}, 0.0);
  p.cone(CONIC_QUAD, {rt, rx, p.frow({}, {}, 3.0)});
  p.cone(CONIC_EQZERO, {rx});
  p.create();
  ASSERT_EQ(conic_infnormandbounds(p.rec), 0);
  EXPECT_TRUE(conic_isfixed(p.rec->bkx, 1));
  EXPECT_TRUE(conic_bit(p.rec->coneremoved, 0));
  EXPECT_TRUE(conic_haslo(p.rec->bkx, 0));
  EXPECT_DOUBLE_EQ(p.rec->blx[0], 3.0);
  for (int32_t k = 0; k < p.rec->numcone; ++k) EXPECT_TRUE(conic_bit(p.rec->coneremoved, k)) << k;
  // A solution t = 4 with the bound inactive restores to the original cones.
  ASSERT_EQ(conic_allocsolution(p.rec), 0);
  conic_resetsolution(p.rec);
  p.rec->xx[0] = 4.0;
  p.rec->xx[1] = 0.0;
  p.rec->skx[0] = ZLM_SK_SUPBAS;
  ConicProblem::Restored s = p.undo();
  EXPECT_EQ(s.xx[0], 4.0);
  EXPECT_EQ(s.xx[1], 0.0);
  EXPECT_GE(s.xx[0], std::hypot(s.xx[1], 3.0));
}

TEST(ConicSimplify, ConeTakenBeforeTheFixingIsTakenAgain)
{
  // The quadratic cone (t, x, 3) is handled first (two non-constant
  // members, nothing to do), then x = 0 leaves it with one: it must be
  // reduced to t >= 3 rather than reach the normalisation as a singleton.
  ConicProblem p;
  p.var = {{-kInf, kInf}, {-kInf, kInf}};
  int64_t rt = p.frow({0}, {1.0}, 0.0), rx = p.frow({1}, {1.0}, 0.0);
  p.cone(CONIC_EQZERO, {rx});
  p.cone(CONIC_QUAD, {rt, rx, p.frow({}, {}, 3.0)});
  p.create();
  ASSERT_EQ(conic_infnormandbounds(p.rec), 0);
  EXPECT_TRUE(conic_bit(p.rec->coneremoved, 1));
  EXPECT_DOUBLE_EQ(p.rec->blx[0], 3.0);
}

TEST(ConicSimplify, RotatedConeLeftWithTwoRootsByAFixing)
{
  // z = 0 leaves the rotated cone (x, y, z) with its two roots only: x, y >= 0.
  ConicProblem p;
  p.var = std::vector<ConicBound>(3, {-kInf, kInf});
  int64_t rz = p.frow({2}, {1.0}, 0.0);
  p.cone(CONIC_RQUAD, {p.frow({0}, {1.0}, 0.0), p.frow({1}, {1.0}, 0.0), rz});
  p.cone(CONIC_EQZERO, {rz});
  p.create();
  ASSERT_EQ(conic_infnormandbounds(p.rec), 0);
  EXPECT_TRUE(conic_bit(p.rec->coneremoved, 0));
  EXPECT_TRUE(conic_haslo(p.rec->bkx, 0));
  EXPECT_TRUE(conic_haslo(p.rec->bkx, 1));
  EXPECT_EQ(p.rec->blx[0], 0.0);
  EXPECT_TRUE(conic_isfixed(p.rec->bkx, 2));
}

TEST(ConicSimplify, NegativeCoefficientBoundConesBoundTheOtherSide)
{
  // -x <= 2 is x >= -2 and -x >= -3 is x <= 3; the duals come back with the
  // cones' signs: a less-than cone's dual is <= 0, a greater-than's >= 0.
  ConicProblem p;
  p.var = {{-kInf, kInf}};
  int64_t r = p.frow({0}, {-1.0}, 0.0);
  p.cone(CONIC_LESS, {r});
  p.cones.back().value = 2.0;
  p.cone(CONIC_GREATER, {r});
  p.cones.back().value = -3.0;
  p.create();
  ASSERT_EQ(conic_infnormandbounds(p.rec), 0);
  EXPECT_EQ(p.rec->blx[0], -2.0);
  EXPECT_EQ(p.rec->bux[0], 3.0);
  ASSERT_EQ(conic_allocsolution(p.rec), 0);
  conic_resetsolution(p.rec);
  p.rec->slx[0] = 0.5;
  p.rec->sux[0] = 0.25;
  p.rec->skx[0] = ZLM_SK_LOW;
  ConicProblem::Restored s = p.undo();
  EXPECT_EQ(s.memberdual[0], -0.5);
  EXPECT_EQ(s.memberdual[1], 0.25);
  EXPECT_EQ(s.conesta[0], 8);
  EXPECT_EQ(s.slx[0], 0.0);
  EXPECT_EQ(s.sux[0], 0.0);
  // x >= 4 contradicts -x >= -3: a certificate, x's key on the upper side.
  ConicProblem q;
  q.var = {{4.0, kInf}};
  q.cone(CONIC_GREATER, {q.frow({0}, {-1.0}, 0.0)});
  q.cones.back().value = -3.0;
  q.create();
  ASSERT_EQ(conic_infnormandbounds(q.rec), 0);
  EXPECT_EQ(q.rec->prosta, ZLM_PRO_STA_PRIM_INFEAS);
  EXPECT_EQ(q.rec->skx[0], ZLM_SK_LOW);
}

TEST(ConicSimplify, ExponentialBoundsBecomeConstraintsAndTwoMemberNormsQuadratic)
{
  ConicProblem p;
  p.var = {{0.0, kInf}, {1.0, 2.0}, {-kInf, kInf}, {-kInf, kInf}, {-kInf, kInf}};
  int64_t r0 = p.frow({0}, {1.0}, 0), r1 = p.frow({1}, {1.0}, 0), r2 = p.frow({2}, {1.0}, 0);
  p.cone(CONIC_PEXP, {r0, r1, r2});
  p.cone(CONIC_PINF, {p.frow({3}, {1.0}, 0), p.frow({4}, {1.0}, 0)});
  p.cone(CONIC_PEXP, {p.frow({}, {}, 1.0), p.frow({}, {}, 1.0), p.frow({}, {}, 0.0)});
  p.create();
  ASSERT_EQ(conic_infnormandbounds(p.rec), 0);
  conict *rec = p.rec;
  EXPECT_EQ(rec->numcon, 3);
  EXPECT_EQ(rec->numextra, 3);
  for (int32_t j = 0; j < 2; ++j) EXPECT_TRUE(conic_isfree(rec->bkx, j));
  EXPECT_EQ(rec->blc[0], 0.0);
  EXPECT_EQ(rec->blc[1], 1.0);
  EXPECT_EQ(rec->buc[2], 2.0);
  EXPECT_TRUE(conic_bit(rec->coneremoved, 1));
  EXPECT_TRUE(conic_bit(rec->coneremoved, 2));
  ASSERT_EQ(rec->numcone, 4);
  EXPECT_EQ(conic_conetype(rec, 3), CONIC_QUAD);
  // Undo: the constraint duals come back as bound duals.
  ASSERT_EQ(conic_allocsolution(rec), 0);
  conic_resetsolution(rec);
  rec->slc[1] = 0.5;
  rec->skc[1] = ZLM_SK_LOW;
  rec->suc[2] = 0.25;
  ConicProblem::Restored s = p.undo();
  EXPECT_EQ(s.slx[1], 0.5);
  EXPECT_EQ(s.sux[1], 0.25);
  EXPECT_EQ(s.skx[1], ZLM_SK_LOW);
  EXPECT_EQ(s.conesta[2], 7);
}

}  // namespace
