// Normal form of quadratic and rotated quadratic cones: member order and
// signs of the successor, merged and dropped constants, the root bound, cones
// of constants, and the duals mapped back through the restoration.
#include <gtest/gtest.h>

#include <cmath>

#include "conic_fixture.h"
#include "zolma.h"

namespace {

// Lists the members of cone k in cone order: the variable and coefficient of each are appended to
// the two output vectors, the constant is returned. Callers pass empty vectors, as nothing is
// cleared here.
std::vector<double> memberrows(conict *rec, int32_t k, std::vector<int32_t> *vars,
                               std::vector<double> *coefs)
{
  std::vector<double> vals;
  for (int32_t i = 0; i < conic_getconesize(rec, k); ++i) {
    // Preset so that a member without a variable does not carry over the values of the member
    // before it.
    int32_t j = -1;
    double a = 0, v;
    conic_classifyfrow(rec, conic_getconemembers(rec, k)[i], &j, &a, &v);
    vars->push_back(j);
    coefs->push_back(a);
    vals.push_back(v);
  }
  return vals;
}

// A tail member enters the cone only through its square, so its sign may be flipped. Here x1 <= 3
// becomes -x1 >= -3, a lower bound like that of other members.
TEST(ConicNormalize, BoundedAboveTailMemberIsNegated)
{
  ConicProblem p;
  p.var = {{0.0, kInf}, {-kInf, 3.0}, {-kInf, kInf}};
  int32_t k = p.cone(CONIC_QUAD, {p.frow({0}, {1.0}, 0), p.frow({1}, {1.0}, 0), p.frow({2}, {1.0}, 0)});
  p.create();
  ASSERT_EQ(conic_normalizequadratic(p.rec, k), 0);
  // The pass does not edit cone 0 in place but appends a successor, which is why the members are
  // read from cone 1.
  ASSERT_EQ(p.rec->numcone, 2);
  std::vector<int32_t> vars;
  std::vector<double> coefs;
  memberrows(p.rec, 1, &vars, &coefs);
  EXPECT_EQ(vars, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(coefs, (std::vector<double>{1.0, -1.0, 1.0}));
  // Normalising the successor changes nothing.
  ASSERT_EQ(conic_normalizequadratic(p.rec, 1), 0);
  // The successor is already in normal form, so a second pass must not append yet another cone.
  EXPECT_EQ(p.rec->numcone, 2);
  ASSERT_EQ(conic_allocsolution(p.rec), 0);
  conic_resetsolution(p.rec);
  double u[] = {2.0, 1.0, -1.5};
  // Duals are set on the successor through its memberstart, since its members do not begin at the
  // start of the array.
  for (int i = 0; i < 3; ++i) p.rec->memberdual[conic_getcone(p.rec, 1)->memberstart + i] = u[i];
  ConicProblem::Restored s = p.undo();
  EXPECT_EQ(s.memberdual[0], 2.0);
  // The flipped member returns its dual with the sign changed, 1 to -1, so that the product of
  // member and dual is unchanged.
  EXPECT_EQ(s.memberdual[1], -1.0);
  EXPECT_EQ(s.memberdual[2], -1.5);
}

TEST(ConicNormalize, ConstantsMergeIntoTheirNormAndZerosDrop)
{
  ConicProblem p;
  p.var = {{-kInf, kInf}, {-kInf, kInf}};
  // The constants 3, 4 and 0 contribute 9 + 16 + 0 = 25 to the squared norm, the same as a single
  // constant 5. Five members shrink to three.
  int32_t k = p.cone(CONIC_QUAD, {p.frow({0}, {1.0}, 0), p.frow({1}, {1.0}, 0), p.frow({}, {}, 3.0),
                                  p.frow({}, {}, 4.0), p.frow({}, {}, 0.0)});
  p.create();
  ASSERT_EQ(conic_normalizequadratic(p.rec, k), 0);
  ASSERT_EQ(p.rec->numcone, 2);
  std::vector<int32_t> vars;
  std::vector<double> coefs;
  std::vector<double> vals = memberrows(p.rec, 1, &vars, &coefs);
  ASSERT_EQ(vals.size(), 3u);
  EXPECT_EQ(vals[2], 5.0);
  ASSERT_EQ(conic_allocsolution(p.rec), 0);
  conic_resetsolution(p.rec);
  // Dual of the merged constant 5 is split as value * g / 5.
  double u[] = {1.0, 0.2, -0.5};
  for (int i = 0; i < 3; ++i) p.rec->memberdual[conic_getcone(p.rec, 1)->memberstart + i] = u[i];
  ConicProblem::Restored s = p.undo();
  EXPECT_EQ(s.memberdual[1], 0.2);
  // The shares are -0.5 * 3 / 5 = -0.3 and -0.5 * 4 / 5 = -0.4. Together they give 3 * -0.3 + 4 *
  // -0.4 = -2.5, the same as 5 * -0.5 on the merged member.
  EXPECT_DOUBLE_EQ(s.memberdual[2], -0.3);
  EXPECT_DOUBLE_EQ(s.memberdual[3], -0.4);
  // The dropped zero still has a place in the caller's cone and must receive a dual of 0 there.
  EXPECT_EQ(s.memberdual[4], 0.0);

  // One nonzero constant last: nothing happens.
  ConicProblem q;
  q.var = {{-kInf, kInf}, {-kInf, kInf}};
  q.cone(CONIC_QUAD, {q.frow({0}, {1.0}, 0), q.frow({1}, {1.0}, 0), q.frow({}, {}, 3.0)});
  q.create();
  ASSERT_EQ(conic_normalizequadratic(q.rec, 0), 0);
  // A single nonzero constant at the end is already the normal form, so no successor and no change
  // record arise.
  EXPECT_EQ(stkrec_numrecords(q.rec->changes), 0);
}

TEST(ConicNormalize, ConeOfConstantsIsDroppedOrCertified)
{
  ConicProblem p;
  // Boundary case: 5 equals the norm of (3, 4) exactly. It must count as satisfied, and the cone
  // goes away without setting a problem status.
  p.cone(CONIC_QUAD, {p.frow({}, {}, 5.0), p.frow({}, {}, 3.0), p.frow({}, {}, 4.0)});
  p.create();
  ASSERT_EQ(conic_normalizequadratic(p.rec, 0), 0);
  EXPECT_TRUE(conic_bit(p.rec->coneremoved, 0));
  EXPECT_EQ(p.rec->prosta, 0);

  ConicProblem q;
  // Here 3 < 4, so no choice of variables can help. The pass still returns 0; infeasibility is
  // reported through prosta and solsta, not as an error code.
  q.cone(CONIC_QUAD, {q.frow({}, {}, 3.0), q.frow({}, {}, 4.0)});
  q.create();
  ASSERT_EQ(conic_normalizequadratic(q.rec, 0), 0);
  EXPECT_EQ(q.rec->prosta, ZLM_PRO_STA_PRIM_INFEAS);
  EXPECT_EQ(q.rec->solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  // The certificate y lies in the (self-dual) cone and separates: <y, c> < 0.
  double y0 = q.rec->memberdual[0], y1 = q.rec->memberdual[1];
  EXPECT_GE(y0, std::fabs(y1) - 1e-12);
  EXPECT_LT(3.0 * y0 + 4.0 * y1, 0.0);
}

TEST(ConicNormalize, RootBoundedAboveGetsTheImpliedLowerBound)
{
  ConicProblem p;
  p.var = {{-kInf, 7.0}, {-kInf, kInf}, {0.0, kInf}};
  // The rows are listed in another order than the members, so that a member
  // position and an F-row index differ.
  int64_t r2 = p.frow({2}, {1.0}, 0), r1 = p.frow({1}, {1.0}, 0), r0 = p.frow({0}, {2.0}, -1.0);
  int32_t k = p.cone(CONIC_QUAD, {r0, r1, r2});
  p.create();
  ASSERT_EQ(conic_normalizequadratic(p.rec, k), 0);
  // A root can never be negative, so the cone itself implies a lower bound on its variable. The
  // bound is added although only the upper bound 7 was given.
  EXPECT_TRUE(conic_haslo(p.rec->bkx, 0));
  EXPECT_EQ(p.rec->blx[0], 0.5);  // 2 x - 1 >= 0
  ASSERT_EQ(p.rec->numcone, 2);
  std::vector<int32_t> vars;
  std::vector<double> coefs;
  memberrows(p.rec, 1, &vars, &coefs);
  // The root stays first; in the tail the variable with a lower bound goes ahead of the free one.
  EXPECT_EQ(vars, (std::vector<int32_t>{0, 2, 1}));
  ASSERT_EQ(conic_allocsolution(p.rec), 0);
  conic_resetsolution(p.rec);
  // The solver's solution may put a dual on the implied bound, which the caller's problem does not
  // have. Undo must move it elsewhere and clear it.
  p.rec->slx[0] = 3.0;
  p.rec->skx[0] = ZLM_SK_LOW;
  p.rec->memberdual[conic_getcone(p.rec, 1)->memberstart] = 1.0;
  ConicProblem::Restored s = p.undo();
  EXPECT_EQ(s.skx[0], ZLM_SK_SUPBAS);
  EXPECT_EQ(s.slx[0], 0.0);
  // The root row is 2 x - 1, so a bound dual of 3 is worth 3 / 2 = 1.5 on the member: 2 * 1.5 = 3
  // keeps dual feasibility for x. It is added to the 1.0 already there.
  EXPECT_EQ(s.memberdual[0], 1.0 + 1.5);
}

TEST(ConicNormalize, NegatedRootGetsTheImpliedUpperBound)
{
  // Root -x + 1 >= 0 with x >= -5 only: x <= 1; the bound's dual returns
  // onto the root member as -sux/a.
  ConicProblem p;
  p.var = {{-5.0, kInf}, {-kInf, kInf}, {0.0, kInf}};
  int32_t k = p.cone(CONIC_QUAD, {p.frow({0}, {-1.0}, 1.0), p.frow({1}, {1.0}, 0), p.frow({2}, {1.0}, 0)});
  p.create();
  ASSERT_EQ(conic_normalizequadratic(p.rec, k), 0);
  EXPECT_TRUE(conic_hasup(p.rec->bkx, 0));
  EXPECT_EQ(p.rec->bux[0], 1.0);
  ASSERT_EQ(conic_allocsolution(p.rec), 0);
  conic_resetsolution(p.rec);
  // Member duals stay at zero after the reset, so the result below shows the moved part alone: -2
  // / -1 = 2, which is nonnegative as a root dual has to be.
  p.rec->sux[0] = 2.0;
  p.rec->skx[0] = ZLM_SK_UPR;
  ConicProblem::Restored s = p.undo();
  // The status key changes along with the dual, as x would otherwise be reported at an upper bound
  // the caller never gave.
  EXPECT_EQ(s.skx[0], ZLM_SK_SUPBAS);
  EXPECT_EQ(s.sux[0], 0.0);
  EXPECT_EQ(s.memberdual[0], 2.0);
}

// With both roots constant, the product 2 * u * v equals ((u + v) / sqrt 2)^2 - ((u - v) / sqrt
// 2)^2. The sum becomes the root of a quadratic cone and the difference an ordinary constant tail
// member.
TEST(ConicNormalize, RotatedConeWithConstantRootsBecomesQuadratic)
{
  ConicProblem p;
  p.var = {{-kInf, kInf}, {-kInf, kInf}};
  int32_t k = p.cone(CONIC_RQUAD, {p.frow({}, {}, 2.0), p.frow({}, {}, 8.0), p.frow({0}, {1.0}, 0),
                                   p.frow({1}, {1.0}, 0)});
  p.create();
  ASSERT_EQ(conic_normalizerotatedquadratic(p.rec, k), 0);
  ASSERT_EQ(p.rec->numcone, 2);
  EXPECT_EQ(conic_conetype(p.rec, 1), CONIC_QUAD);
  std::vector<int32_t> vars;
  std::vector<double> coefs;
  std::vector<double> vals = memberrows(p.rec, 1, &vars, &coefs);
  EXPECT_DOUBLE_EQ(vals[0], 10.0 / 1.4142135623730951);
  // The difference member is placed last, after z and w, in line with the normal form of quadratic
  // cones. Numerically (2 - 8) / sqrt 2 is about -4.243, and 50 - 18 = 32 as checked below.
  EXPECT_DOUBLE_EQ(vals[3], -6.0 / 1.4142135623730951);
  // Same set: 2*2*8 >= z^2 + w^2 exactly when the quadratic cone holds.
  double r0 = vals[0], r3 = vals[3];
  EXPECT_NEAR(r0 * r0 - r3 * r3, 32.0, 1e-12);
  // Duals rotate back: (v0 + v3, v0 - v3)/sqrt 2 on the roots, v1, v2 on z, w.
  ASSERT_EQ(conic_allocsolution(p.rec), 0);
  conic_resetsolution(p.rec);
  double v[] = {3.0, 1.0, -1.0, 0.5};
  for (int i = 0; i < 4; ++i) p.rec->memberdual[conic_getcone(p.rec, 1)->memberstart + i] = v[i];
  // The status of the successor is to be reported for the cone it replaced, so it is set on cone 1
  // and expected at index 0.
  p.rec->conesta[1] = 1;
  ConicProblem::Restored s = p.undo();
  EXPECT_DOUBLE_EQ(s.memberdual[0], 3.5 / 1.4142135623730951);
  EXPECT_DOUBLE_EQ(s.memberdual[1], 2.5 / 1.4142135623730951);
  EXPECT_EQ(s.memberdual[2], 1.0);
  EXPECT_EQ(s.memberdual[3], -1.0);
  EXPECT_EQ(s.conesta[0], 1);
  // Free rotated cone: nothing.
  ConicProblem q;
  q.var = std::vector<ConicBound>(3, {-kInf, kInf});
  q.cone(CONIC_RQUAD, {q.frow({0}, {1.0}, 0), q.frow({1}, {1.0}, 0), q.frow({2}, {1.0}, 0)});
  q.create();
  ASSERT_EQ(conic_normalizerotatedquadratic(q.rec, 0), 0);
  // Neither the roots nor the tail offer anything to reorder, negate or merge, so the cone is left
  // as it is.
  EXPECT_EQ(stkrec_numrecords(q.rec->changes), 0);
}

TEST(ConicNormalize, RotatedRootsOrderedConstantLowerRangedGeneral)
{
  ConicProblem p;
  p.var = {{-kInf, kInf}, {0.0, 1.0}, {0.0, kInf}, {-kInf, kInf}};
  // Roots are given as free, ranged and the tail as free, lower bounded, so both parts are in the
  // wrong order.
  int32_t k = p.cone(CONIC_RQUAD, {p.frow({0}, {1.0}, 0), p.frow({1}, {1.0}, 0), p.frow({3}, {1.0}, 0),
                                   p.frow({2}, {1.0}, 0)});
  p.create();
  ASSERT_EQ(conic_normalizerotatedquadratic(p.rec, k), 0);
  ASSERT_EQ(p.rec->numcone, 2);
  std::vector<int32_t> vars;
  std::vector<double> coefs;
  memberrows(p.rec, 1, &vars, &coefs);
  // The two roots may change places because their product is symmetric, but no member crosses
  // between roots and tail. The ranged variable 1 precedes the free 0, then the lower bounded 2
  // precedes the free 3.
  EXPECT_EQ(vars, (std::vector<int32_t>{1, 0, 2, 3}));
}

}  // namespace
