// Power-family pass: dual exponential, dual power and geometric-mean cones,
// power chains, split right members, zero and free domains; the rewritten
// cones are checked at points of the original cones, and the member duals
// are mapped back through the restoration.
#include <gtest/gtest.h>

#include <cmath>

#include "conic_fixture.h"
#include "zolma.h"

namespace {

// Builds small cone problems whose rows each hold one variable, runs the rewriting pass on them
// and inspects the cones it leaves. The primal checks evaluate a cone's members at chosen points
// and test membership by cone type. The dual checks need a fixed order: allocate the solution
// arrays, reset them, write recognisable values into the slots of the new cones, then undo. The
// undo returns duals and statuses numbered by the original cones, so each expected value states
// how one rewrite carries its duals back.
double rowvalue(conict *rec, int64_t r, const std::vector<double> &x)
{
  int32_t len;
  const int32_t *var;
  const double *val;
  double constant;
  conic_getfrow(__LINE__, rec, r, &len, &var, &val, &constant);
  double s = constant;
  for (int32_t e = 0; e < len; ++e) s += val[e] * x[var[e]];
  return s;
}

// Member values of cone k at x.
std::vector<double> conevalues(conict *rec, int32_t k, const std::vector<double> &x)
{
  std::vector<double> v;
  for (int32_t i = 0; i < conic_getconesize(rec, k); ++i)
    v.push_back(rowvalue(rec, conic_getconemembers(rec, k)[i], x));
  return v;
}

// Membership with a relative slack, for the cone types the set-up accepts.
bool incone(conict *rec, int32_t k, const std::vector<double> &x)
{
  std::vector<double> m = conevalues(rec, k, x);
  const conicconet *cone = conic_getcone(rec, k);
  double tol = 1e-9;
  switch (cone->type) {
    case CONIC_QUAD: {
      double s = 0;
      for (size_t i = 1; i < m.size(); ++i) s += m[i] * m[i];
      return m[0] >= std::sqrt(s) - tol;
    }
    case CONIC_RQUAD: {
      double s = 0;
      for (size_t i = 2; i < m.size(); ++i) s += m[i] * m[i];
      return m[0] >= -tol && m[1] >= -tol && 2 * m[0] * m[1] >= s - tol;
    }
    case CONIC_PEXP:
      // The strict test on m[1] comes first and guards the division, so points with m[1] = 0 count
      // as outside.
      return m[1] > 0 && m[0] >= m[1] * std::exp(m[2] / m[1]) - tol;
    case CONIC_PPOW: {
      double p = 1, s = 0;
      for (int32_t i = 0; i < cone->nleft; ++i) {
        if (m[i] < -tol) return false;
        p *= std::pow(m[i], cone->alpha[i]);
      }
      for (size_t i = cone->nleft; i < m.size(); ++i) s += m[i] * m[i];
      return p >= std::sqrt(s) - tol;
    }
    default:
      // A type without a case counts as outside, so a cone left in dual form fails a membership
      // check instead of passing unseen.
      return false;
  }
}


std::vector<int32_t> activecones(conict *rec)
{
  std::vector<int32_t> a;
  // Replaced cones keep their index and only have a bit set, so new cones are numbered after the
  // original ones.
  for (int32_t k = 0; k < rec->numcone; ++k)
    if (!conic_bit(rec->coneremoved, k)) a.push_back(k);
  return a;
}

TEST(ConicPower, DualExponentialBecomesPrimalAndDualsMapBack)
{
  ConicProblem p;
  p.var = {{-kInf, kInf}, {-kInf, kInf}, {-kInf, kInf}};
  int64_t r0 = p.frow({0}, {1.0}, 0.0), r1 = p.frow({1}, {1.0}, 0.0), r2 = p.frow({2}, {1.0}, 0.5);
  p.cone(CONIC_DEXP, {r0, r1, r2});
  p.create();
  ASSERT_EQ(conic_changecones(p.rec), 0);
  ASSERT_EQ(activecones(p.rec), std::vector<int32_t>{1});
  EXPECT_EQ(conic_conetype(p.rec, 1), CONIC_PEXP);
  // s3 = x2 + 0.5 < 0 and s1 >= -s3 exp(s2/s3 - 1) exactly when the new
  // members lie in the primal cone.
  struct Pt {
    std::vector<double> x;
    bool in;
  } pts[] = {{{1.0, 0.3, -1.5}, true}, {{0.1, 0.3, -1.5}, false}, {{5.0, -4.0, -3.0}, true}};
  // For the first two points s3 = -1 and s2 = 0.3, so s1 must reach exp(-1.3), about 0.27: 1.0
  // does and 0.1 does not. The third has s3 = -2.5 and needs 2.5 exp(0.6), about 4.56, which is
  // below 5.
  for (const Pt &t : pts) {
    double s1 = t.x[0], s2 = t.x[1], s3 = t.x[2] + 0.5;
    bool dual = s3 < 0 && s1 >= -s3 * std::exp(s2 / s3 - 1.0);
    EXPECT_EQ(dual, t.in);
    EXPECT_EQ(incone(p.rec, 1, t.x), t.in);
  }
  ASSERT_EQ(conic_allocsolution(p.rec), 0);
  conic_resetsolution(p.rec);
  // The new members are (e s1, -s3, -s2), so the duals return by the transposed map: (1, 2, 3)
  // becomes (e, -3, -2), with the last two swapped and negated.
  double u[] = {1.0, 2.0, 3.0};
  for (int i = 0; i < 3; ++i) p.rec->memberdual[conic_getcone(p.rec, 1)->memberstart + i] = u[i];
  p.rec->conesta[1] = 4;
  ConicProblem::Restored s = p.undo();
  EXPECT_DOUBLE_EQ(s.memberdual[0], 2.718281828459045);
  EXPECT_EQ(s.memberdual[1], -3.0);
  EXPECT_EQ(s.memberdual[2], -2.0);
  EXPECT_EQ(s.conesta[0], 4);
}

TEST(ConicPower, FourLeftMembersBecomeAChainEndingInARotatedCone)
{
  ConicProblem p;
  p.var = std::vector<ConicBound>(5, {-kInf, kInf});
  std::vector<int64_t> rows;
  for (int32_t j = 0; j < 5; ++j) rows.push_back(p.frow({j}, {1.0}, 0.0));
  p.cone(CONIC_PPOW, rows, {0.25, 0.25, 0.25, 0.25});
  p.create();
  ASSERT_EQ(conic_changecones(p.rec), 0);
  conict *rec = p.rec;
  EXPECT_EQ(conic_changetypes(rec), (std::vector<int32_t>{CHG_POWER_TO_TWO_LEFT,
                                                    CHG_PRIMAL_POWER_TO_ROTATED_QUADRATIC}));
  // Cone 3, the last link of the chain with weights one half each, was itself replaced by the
  // rotated cone 4, hence the gap.
  ASSERT_EQ(activecones(rec), (std::vector<int32_t>{1, 2, 4}));
  EXPECT_EQ(conic_getcone(rec, 1)->alpha[0], 0.25);
  EXPECT_DOUBLE_EQ(conic_getcone(rec, 2)->alpha[0], 1.0 / 3.0);
  EXPECT_EQ(conic_conetype(rec, 4), CONIC_RQUAD);
  ASSERT_EQ(rec->numvar, 7);
  // A point of the original cone, with the chain variables set as the
  // partial geometric means: every new cone holds.
  double x0 = 1, x1 = 2, x2 = 3, x3 = 4, z = 0.95 * std::pow(24.0, 0.25);
  // u2 = sqrt(12) and u1 = cbrt(24) make cones 4 and 2 hold with equality, up to the slack in
  // incone. Cone 1 then asks for |z| <= 1^0.25 * u1^0.75 = 24^0.25, so z alone decides, with 5
  // percent to either side.
  double u2 = std::sqrt(x2 * x3), u1 = std::cbrt(x1 * x2 * x3);
  std::vector<double> x = {x0, x1, x2, x3, z, u1, u2};
  for (int32_t k : activecones(rec)) EXPECT_TRUE(incone(rec, k, x)) << k;
  x[4] = 1.05 * std::pow(24.0, 0.25);
  EXPECT_FALSE(incone(rec, 1, x));

  ASSERT_EQ(conic_allocsolution(rec), 0);
  conic_resetsolution(rec);
  auto setu = [&](int32_t k, std::vector<double> u) {
    for (size_t i = 0; i < u.size(); ++i) rec->memberdual[conic_getcone(rec, k)->memberstart + i] = u[i];
  };
  setu(1, {10, 11, 12});
  setu(2, {20, 21, 22});
  // The roots carry a factor sqrt(2) because undoing the rotated cone divides them by it, which
  // gives 40 and 41.
  setu(4, {40 * 1.4142135623730951, 41 * 1.4142135623730951, 42});
  rec->conesta[0] = 0;
  ConicProblem::Restored s = p.undo();
  // The duals at the chain variables, 11, 21, 22 and 42, belong to no original member and are
  // dropped.
  std::vector<double> expect = {10, 20, 40, 41, 12};
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(s.memberdual[i], expect[i]) << i;
}

TEST(ConicPower, ThreeLeftMembersWeights)
{
  ConicProblem p;
  p.var = std::vector<ConicBound>(4, {0.0, kInf});
  std::vector<int64_t> rows;
  for (int32_t j = 0; j < 4; ++j) rows.push_back(p.frow({j}, {1.0}, 0.0));
  p.cone(CONIC_PPOW, rows, {0.2, 0.3, 0.5});
  p.create();
  ASSERT_EQ(conic_changecones(p.rec), 0);
  ASSERT_EQ(activecones(p.rec), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(p.rec->numvar, 5);
  // The first cone keeps 0.2 for x0 and gives 0.3 + 0.5 = 0.8 to the chain variable. Dividing by
  // 0.8 leaves 0.375 and 0.625, not halves, so the last cone stays a power cone.
  EXPECT_DOUBLE_EQ(conic_getcone(p.rec, 1)->alpha[1], 0.8);
  EXPECT_DOUBLE_EQ(conic_getcone(p.rec, 2)->alpha[0], 0.3 / 0.8);
  EXPECT_DOUBLE_EQ(conic_getcone(p.rec, 2)->alpha[1], 0.5 / 0.8);
  EXPECT_EQ(conic_getconemembers(p.rec, 2)[2], conic_getconemembers(p.rec, 1)[1]);
}

TEST(ConicPower, HalfWeightsOrSplitRightMembers)
{
  // With exact halves all seven members fit one rotated cone. An offset of 1e-13 already counts as
  // unequal: the five right members then move to a quadratic cone under a new root, size 6, and
  // the power cone keeps two left members and that root, size 3.
  struct Case {
    double a0;
    std::vector<uint32_t> types;
    std::vector<int32_t> sizes;
  } cases[] = {{0.5, {CONIC_RQUAD}, {7}}, {0.5 + 1e-13, {CONIC_PPOW, CONIC_QUAD}, {3, 6}}};
  for (const Case &t : cases) {
    ConicProblem p;
    p.var = std::vector<ConicBound>(7, {-kInf, kInf});
    std::vector<int64_t> rows;
    for (int32_t j = 0; j < 7; ++j) rows.push_back(p.frow({j}, {1.0}, 0.0));
    p.cone(CONIC_PPOW, rows, {t.a0, 1.0 - t.a0});
    p.create();
    ASSERT_EQ(conic_changecones(p.rec), 0);
    std::vector<int32_t> act = activecones(p.rec);
    ASSERT_EQ(act.size(), t.types.size());
    for (size_t q = 0; q < act.size(); ++q) {
      EXPECT_EQ(conic_conetype(p.rec, act[q]), t.types[q]);
      EXPECT_EQ(conic_getconesize(p.rec, act[q]), t.sizes[q]);
    }
    ASSERT_EQ(conic_allocsolution(p.rec), 0);
    conic_resetsolution(p.rec);
    for (int32_t k : act)
      for (int32_t i = 0; i < conic_getconesize(p.rec, k); ++i)
        p.rec->memberdual[conic_getcone(p.rec, k)->memberstart + i] = 100 * k + i;
    ConicProblem::Restored s = p.undo();
    // The split copies duals unchanged, while the rotated cone scales its roots, so exact values
    // are compared for the split alone. Position 0 of the quadratic cone is the new root, hence
    // the shift: original member 4 reads position 3.
    if (act.size() == 2)
      for (int i = 0; i < 7; ++i)
        EXPECT_EQ(s.memberdual[i], i < 2 ? 100 * act[0] + i : 100 * act[1] + i - 1) << i;
  }
  // At most two left members and one right member: unchanged.
  ConicProblem q;
  q.var = std::vector<ConicBound>(3, {-kInf, kInf});
  q.cone(CONIC_PPOW, {q.frow({0}, {1.0}, 0), q.frow({1}, {1.0}, 0), q.frow({2}, {1.0}, 0)}, {0.3, 0.7});
  q.create();
  ASSERT_EQ(conic_changecones(q.rec), 0);
  EXPECT_EQ(stkrec_numrecords(q.rec->changes), 0);
}

TEST(ConicPower, DualGeometricMeanEndsAsRotatedQuadratic)
{
  ConicProblem p;
  p.var = std::vector<ConicBound>(3, {-kInf, kInf});
  p.cone(CONIC_DGEO, {p.frow({0}, {1.0}, 0), p.frow({1}, {1.0}, 0), p.frow({2}, {1.0}, 0)});
  p.create();
  ASSERT_EQ(conic_changecones(p.rec), 0);
  EXPECT_EQ(conic_changetypes(p.rec),
            (std::vector<int32_t>{CHG_DUAL_GEO_MEAN_TO_DUAL_POW, CHG_DUAL_POWER_TO_PRIMAL_POWER,
                                  CHG_PRIMAL_POWER_TO_ROTATED_QUADRATIC}));
  std::vector<int32_t> act = activecones(p.rec);
  ASSERT_EQ(act.size(), 1u);
  EXPECT_EQ(conic_conetype(p.rec, act[0]), CONIC_RQUAD);
  // 2 sqrt(s0 s1) >= |t| is the dual geometric mean of order 3.
  struct Pt {
    std::vector<double> x;
    bool in;
  } pts[] = {{{1.0, 4.0, 3.9}, true}, {{1.0, 4.0, 4.1}, false}, {{2.0, 2.0, -3.9}, true}};
  // At (1, 4) the limit for |t| is 2 sqrt(4) = 4, so 3.9 and 4.1 fall on either side; the last
  // point tests a negative t.
  for (const Pt &t : pts) EXPECT_EQ(incone(p.rec, act[0], t.x), t.in);
  ASSERT_EQ(conic_allocsolution(p.rec), 0);
  conic_resetsolution(p.rec);
  for (int i = 0; i < 3; ++i) p.rec->memberdual[conic_getcone(p.rec, act[0])->memberstart + i] = 1.0;
  ConicProblem::Restored s = p.undo();
  // Through 33 (1/sqrt 2), 29 (divided by 1/2) and 39 (copied).
  EXPECT_DOUBLE_EQ(s.memberdual[0], 2.0 * 0.7071067811865475);
  EXPECT_DOUBLE_EQ(s.memberdual[1], 2.0 * 0.7071067811865475);
  EXPECT_EQ(s.memberdual[2], 1.0);
}

TEST(ConicPower, ZeroDomainsSplitAndFreeDomainsDrop)
{
  ConicProblem p;
  p.var = std::vector<ConicBound>(2, {-kInf, kInf});
  int64_t r0 = p.frow({0}, {1.0}, 0), r1 = p.frow({1}, {1.0}, 0);
  p.cone(CONIC_ZERO, {r0, r1});
  p.cone(CONIC_FREE, {r1});
  p.cone(CONIC_ZERO, {});
  p.create();
  ASSERT_EQ(conic_changecones(p.rec), 0);
  // The empty zero domain has no member to split, so cone 2 stays; the two members of cone 0
  // become cones 3 and 4.
  EXPECT_EQ(activecones(p.rec), (std::vector<int32_t>{2, 3, 4}));
  EXPECT_EQ(conic_conetype(p.rec, 3), CONIC_EQZERO);
  EXPECT_EQ(conic_getconemembers(p.rec, 4)[0], r1);
  EXPECT_EQ(p.rec->numfrow, 2);
  ASSERT_EQ(conic_allocsolution(p.rec), 0);
  conic_resetsolution(p.rec);
  // A zero domain puts no sign on its dual, so one value of each sign is used and both must come
  // back unchanged.
  p.rec->memberdual[conic_getcone(p.rec, 3)->memberstart] = 5.0;
  p.rec->memberdual[conic_getcone(p.rec, 4)->memberstart] = -6.0;
  ConicProblem::Restored s = p.undo();
  EXPECT_EQ(s.conesta[0], 8);
  EXPECT_EQ(s.conesta[1], 7);
  EXPECT_EQ(s.memberdual[0], 5.0);
  EXPECT_EQ(s.memberdual[1], -6.0);
  EXPECT_EQ(s.memberdual[2], 0.0);
}

TEST(ConicPower, AStatusStopsThePass)
{
  ConicProblem p;
  p.var = std::vector<ConicBound>(1, {-kInf, kInf});
  p.cone(CONIC_FREE, {p.frow({0}, {1.0}, 0)});
  p.create();
  // Without a status this free cone would be dropped and recorded, as in the test above, so an
  // empty record shows that the pass held back.
  p.rec->prosta = ZLM_PRO_STA_PRIM_INFEAS;
  ASSERT_EQ(conic_changecones(p.rec), 0);
  EXPECT_EQ(stkrec_numrecords(p.rec->changes), 0);
}

}  // namespace
