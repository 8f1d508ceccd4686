// Cones with few non-constant members: the bound cones that replace them,
// the certificates for cones that no point satisfies, and the member duals
// mapped back through the restoration.
#include <gtest/gtest.h>

#include <cmath>

#include "conic_fixture.h"
#include "math/mathext.h"
#include "zolma.h"

namespace {

// One-member cones appended after cone k: (type, value) each.
std::vector<std::pair<uint32_t, double>> boundcones(conict *rec, int32_t from)
{
  std::vector<std::pair<uint32_t, double>> b;
  for (int32_t c = from; c < rec->numcone; ++c) {
    const conicconet *k = conic_getcone(rec, c);
    b.push_back({k->type, k->type == CONIC_EQZERO ? 0.0 : k->value});
  }
  return b;
}

// A cone member: a constant, or the single variable x_j with coefficient 1.
struct Member {
  bool isconst;
  double value;  // the constant, or the variable index
};

int32_t addcone(ConicProblem &p, uint32_t type, std::vector<Member> ms, std::vector<double> alpha = {})
{
  std::vector<int64_t> rows;
  for (const Member &m : ms)
    rows.push_back(m.isconst ? p.frow({}, {}, m.value) : p.frow({int32_t(m.value)}, {1.0}, 0.0));
  return p.cone(type, rows, alpha);
}

Member V(int j) { return {false, double(j)}; }
Member C(double v) { return {true, v}; }

TEST(ConicReduce, QuadraticConesWithOneNonConstantMember)
{
  struct Case {
    std::vector<Member> ms;
    ConicBound xb;
    std::vector<std::pair<uint32_t, double>> cones;
    int32_t chg;
  } cases[] = {
      {{V(0), C(3), C(4)}, {0.0, kInf}, {{CONIC_GREATER, 5.0}}, CHG_QUADRATIC_ONE_NONCONSTANT},
      {{V(0), C(0), C(0)}, {-kInf, kInf}, {{CONIC_GREATER, 0.0}}, CHG_QUADRATIC_ROOT_ONLY},
      {{C(5), V(0), C(3)},
       {-kInf, kInf},
       {{CONIC_GREATER, -4.0}, {CONIC_LESS, 4.0}},
       CHG_QUADRATIC_ONE_NONCONSTANT},
      {{C(0), V(0), C(0)}, {-kInf, kInf}, {{CONIC_EQZERO, 0.0}}, CHG_QUADRATIC_ONE_NONCONSTANT},
  };
  for (const Case &t : cases) {
    ConicProblem p;
    p.var = {t.xb};
    addcone(p, CONIC_QUAD, t.ms);
    p.create();
    ASSERT_EQ(conic_reducequad(p.rec, 0), 0);
    EXPECT_TRUE(conic_bit(p.rec->coneremoved, 0));
    EXPECT_EQ(boundcones(p.rec, 1), t.cones);
    // The implied lower bound 0 of the root was dropped.
    EXPECT_FALSE(conic_haslo(p.rec->bkx, 0));
    int64_t n = stkrec_numrecords(p.rec->changes);
    stkrec_open(p.rec->changes, n - 1);
    EXPECT_EQ(conic_read<int32_t>(p.rec->changes), t.chg);
    stkrec_close(p.rec->changes);
  }
}

TEST(ConicReduce, BoundPairDualsMapBackOntoTheQuadraticCone)
{
  // (1, x, 0): -1 <= x <= 1; with duals g (>=) and l (<=) the cone's duals
  // are (g - l, g + l, 0) by the constants (w0 = 1, B = 1).
  ConicProblem p;
  p.var = {{-kInf, kInf}};
  addcone(p, CONIC_QUAD, {C(1), V(0), C(0)});
  p.create();
  ASSERT_EQ(conic_reducequad(p.rec, 0), 0);
  ASSERT_EQ(p.rec->numcone, 3);
  ASSERT_EQ(conic_allocsolution(p.rec), 0);
  conic_resetsolution(p.rec);
  p.rec->memberdual[conic_getcone(p.rec, 1)->memberstart] = 0.75;
  p.rec->memberdual[conic_getcone(p.rec, 2)->memberstart] = 0.25;
  p.rec->conesta[1] = p.rec->conesta[2] = 7;
  ConicProblem::Restored s = p.undo();
  EXPECT_EQ(s.memberdual[0], 0.5);
  EXPECT_EQ(s.memberdual[1], 1.0);
  EXPECT_EQ(s.memberdual[2], 0.0);
  EXPECT_EQ(s.conesta[0], 7);
}

TEST(ConicReduce, QuadraticOutsideTheConeIsCertified)
{
  ConicProblem p;
  p.var = {{-kInf, kInf}};
  addcone(p, CONIC_QUAD, {C(3), V(0), C(4)});
  p.create();
  ASSERT_EQ(conic_reducequad(p.rec, 0), 0);
  EXPECT_EQ(p.rec->prosta, ZLM_PRO_STA_PRIM_INFEAS);
  EXPECT_EQ(p.rec->solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  EXPECT_EQ(p.rec->conesta[0], 8);
  // y in the cone, zero on the free member, and <y, constants> < 0.
  double *y = p.rec->memberdual;
  EXPECT_GE(y[0], std::hypot(y[1], y[2]) - 1e-12);
  EXPECT_NEAR(y[1], 0.0, 1e-12);
  EXPECT_LT(3 * y[0] + 4 * y[2], 0.0);
}

TEST(ConicReduce, RotatedConesWithOneNonConstantMember)
{
  {
    ConicProblem p;
    p.var = {{-kInf, kInf}};
    addcone(p, CONIC_RQUAD, {C(2), V(0), C(3)});
    p.create();
    ASSERT_EQ(conic_reducerquad(p.rec, 0), 0);
    EXPECT_EQ(boundcones(p.rec, 1), (std::vector<std::pair<uint32_t, double>>{{CONIC_GREATER, 2.25}}));
    // Undo: the greater cone's dual y maps to (L^2/(2 wo^2)) y, y, -w y / wo.
    ASSERT_EQ(conic_allocsolution(p.rec), 0);
    conic_resetsolution(p.rec);
    p.rec->memberdual[conic_getcone(p.rec, 1)->memberstart] = 2.0;
    ConicProblem::Restored s = p.undo();
    EXPECT_DOUBLE_EQ(s.memberdual[1], 2.0);
    EXPECT_DOUBLE_EQ(s.memberdual[0], (9.0 / 4.0) * 2.0 * 0.5);
    EXPECT_DOUBLE_EQ(s.memberdual[2], -3.0 * 2.0 / 2.0);
    // The restored dual lies in the rotated cone: 2 u0 u1 >= u2^2.
    EXPECT_GE(2 * s.memberdual[0] * s.memberdual[1], s.memberdual[2] * s.memberdual[2] - 1e-12);
  }
  {
    ConicProblem p;
    p.var = {{-kInf, kInf}};
    addcone(p, CONIC_RQUAD, {C(0), V(0), C(3)});
    p.create();
    ASSERT_EQ(conic_reducerquad(p.rec, 0), 0);
    EXPECT_EQ(p.rec->prosta, ZLM_PRO_STA_PRIM_INFEAS);
    EXPECT_EQ(p.rec->memberdual[1], 1e-8);
    EXPECT_DOUBLE_EQ(p.rec->memberdual[0], 9e8);
    EXPECT_EQ(p.rec->memberdual[2], -3.0);
  }
  {
    ConicProblem p;
    p.var = {{-kInf, kInf}, {-kInf, kInf}};
    addcone(p, CONIC_RQUAD, {V(0), V(1), C(0), C(0)});
    p.create();
    ASSERT_EQ(conic_reducerquad(p.rec, 0), 0);
    EXPECT_EQ(boundcones(p.rec, 1),
              (std::vector<std::pair<uint32_t, double>>{{CONIC_GREATER, 0.0}, {CONIC_GREATER, 0.0}}));
  }
}

TEST(ConicReduce, RotatedConeConstantsWithinRoundingOfZero)
{
  // One root constant, the other root the one non-constant member, a
  // constant tail: constants within rounding of zero are zeros (the other
  // root becomes nonnegative), beyond it they prove infeasibility.
  struct Case {
    std::vector<Member> ms;
    bool infeasible;
  } cases[] = {
      {{C(0), V(0), C(-2.2e-16)}, false},
      {{C(-1e-12), V(0), C(0)}, false},
      {{V(0), C(-1e-12), C(3e-16), C(0)}, false},
      {{C(0), V(0), C(1e-6)}, true},
      {{C(-1e-4), V(0), C(0)}, true},
  };
  for (const Case &t : cases) {
    ConicProblem p;
    p.var = {{-kInf, kInf}};
    addcone(p, CONIC_RQUAD, t.ms);
    p.create();
    ASSERT_EQ(conic_reducerquad(p.rec, 0), 0);
    SCOPED_TRACE(testing::Message() << "root " << t.ms[0].value << " " << t.ms[1].value);
    if (t.infeasible) {
      EXPECT_EQ(p.rec->prosta, ZLM_PRO_STA_PRIM_INFEAS);
      continue;
    }
    EXPECT_EQ(p.rec->prosta, 0);
    if (p.rec->prosta != 0) continue;
    EXPECT_EQ(boundcones(p.rec, 1),
              (std::vector<std::pair<uint32_t, double>>{{CONIC_GREATER, 0.0}}));
    int64_t n = stkrec_numrecords(p.rec->changes);
    stkrec_open(p.rec->changes, n - 1);
    EXPECT_EQ(conic_read<int32_t>(p.rec->changes), CHG_ROTATED_QUADRATIC_ZERO_ROOT);
    stkrec_close(p.rec->changes);
  }
}

// Distance of u from the quadratic cone, or from the rotated one through
// the rotation of its two roots.
double conedistance(conict *rec, uint32_t type, std::vector<double> u)
{
  if (type == CONIC_RQUAD) {
    double a = u[0], b = u[1];
    u[0] = (a + b) / std::sqrt(2.0);
    u[1] = (a - b) / std::sqrt(2.0);
  }
  std::vector<double> proj(u.size()), polar(u.size());
  double dist = 0.0;
  mathext_projquadcone(rec->mathenv, int32_t(u.size()), u.data(), proj.data(), polar.data(), &dist);
  return dist;
}

TEST(ConicReduce, ZeroConeDualsMapIntoTheDualCone)
{
  // Constants at the apex pin the one non-constant member at zero: the zero
  // cone's dual u comes back on that member, sign included, and the cone's
  // dual lies in the (self-dual) cone with no product with the constants,
  // also for a root constant that is zero up to rounding.
  struct Case {
    uint32_t type;
    std::vector<Member> ms;
    int32_t p;
  } cases[] = {
      {CONIC_QUAD, {C(0), V(0), C(0)}, 1},
      {CONIC_QUAD, {C(1e-17), V(0), C(0)}, 1},
      {CONIC_RQUAD, {C(0), C(0), V(0)}, 2},
      {CONIC_RQUAD, {C(7.5e-18), C(0), V(0)}, 2},
  };
  for (const Case &t : cases)
    for (double u : {1.25, -1.25}) {
      ConicProblem p;
      p.var = {{-kInf, kInf}};
      addcone(p, t.type, t.ms);
      p.create();
      ASSERT_EQ(t.type == CONIC_QUAD ? conic_reducequad(p.rec, 0) : conic_reducerquad(p.rec, 0), 0);
      ASSERT_EQ(boundcones(p.rec, 1),
                (std::vector<std::pair<uint32_t, double>>{{CONIC_EQZERO, 0.0}}));
      ASSERT_EQ(conic_allocsolution(p.rec), 0);
      conic_resetsolution(p.rec);
      p.rec->memberdual[conic_getcone(p.rec, 1)->memberstart] = u;
      ConicProblem::Restored s = p.undo();
      std::vector<double> dual(s.memberdual.begin(), s.memberdual.begin() + 3);
      SCOPED_TRACE(testing::Message()
                   << "type " << t.type << " root " << t.ms[0].value << " u " << u);
      EXPECT_EQ(dual[t.p], u);
      EXPECT_LE(conedistance(p.rec, t.type, dual), 1e-8 * std::fabs(u));
      double gap = 0.0;
      for (int32_t i = 0; i < 3; ++i)
        if (t.ms[i].isconst) gap += dual[i] * t.ms[i].value;
      EXPECT_LE(std::fabs(gap), 1e-8);
    }
}

TEST(ConicReduce, ConstantsPinningAMemberAwayFromTheApexKeepTheCone)
{
  // The cone's dual there lies on the ray that the constants leave it, with
  // no entry at the pinned member: no bound cone replaces it, nothing is
  // recorded and no certificate is given.
  struct Case {
    uint32_t type;
    std::vector<Member> ms;
  } cases[] = {
      {CONIC_QUAD, {C(3), V(0), C(3)}},        {CONIC_QUAD, {C(5), C(3), V(0), C(4)}},
      {CONIC_RQUAD, {C(2), C(0), V(0)}},       {CONIC_RQUAD, {C(0), C(2.01), V(0)}},
      {CONIC_RQUAD, {C(1), C(2), V(0), C(2)}}, {CONIC_PPOW, {C(0), C(9), V(0)}},
      {CONIC_PPOW, {C(1.98), C(0), V(0)}},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(testing::Message() << "type " << t.type << " size " << t.ms.size());
    ConicProblem p;
    p.var = {{-kInf, kInf}};
    if (t.type == CONIC_PPOW)
      addcone(p, t.type, t.ms, {0.3, 0.7});
    else
      addcone(p, t.type, t.ms);
    p.create();
    int64_t records = stkrec_numrecords(p.rec->changes);
    int32_t r = t.type == CONIC_QUAD    ? conic_reducequad(p.rec, 0)
                : t.type == CONIC_RQUAD ? conic_reducerquad(p.rec, 0)
                                        : conic_reduceppow(p.rec, 0);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(p.rec->prosta, ZLM_PRO_STA_UNKNOWN);
    EXPECT_FALSE(conic_bit(p.rec->coneremoved, 0));
    EXPECT_EQ(p.rec->numcone, 1);
    EXPECT_EQ(stkrec_numrecords(p.rec->changes), records);
  }
}

TEST(ConicReduce, PowerConesWithConstantMembers)
{
  {
    ConicProblem p;
    p.var = {{-kInf, kInf}};
    addcone(p, CONIC_PPOW, {C(4), V(0), C(2)}, {0.25, 0.75});
    p.create();
    ASSERT_EQ(conic_reduceppow(p.rec, 0), 0);
    auto b = boundcones(p.rec, 1);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_DOUBLE_EQ(b[0].second, std::pow(2.0, 2.0 / 3.0));
  }
  {
    ConicProblem p;
    p.var = {{-kInf, kInf}};
    addcone(p, CONIC_PPOW, {C(4), C(9), V(0)}, {0.25, 0.75});
    p.create();
    ASSERT_EQ(conic_reduceppow(p.rec, 0), 0);
    auto b = boundcones(p.rec, 1);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_DOUBLE_EQ(b[1].second, std::sqrt(54.0));
    EXPECT_DOUBLE_EQ(b[0].second, -std::sqrt(54.0));
    ASSERT_EQ(conic_allocsolution(p.rec), 0);
    conic_resetsolution(p.rec);
    p.rec->memberdual[conic_getcone(p.rec, 1)->memberstart] = 0.5;
    p.rec->memberdual[conic_getcone(p.rec, 2)->memberstart] = 0.5;
    ConicProblem::Restored s = p.undo();
    EXPECT_DOUBLE_EQ(s.memberdual[0], 0.25 * std::sqrt(54.0) / 4);
    EXPECT_DOUBLE_EQ(s.memberdual[1], 0.75 * std::sqrt(54.0) / 9);
    EXPECT_EQ(s.memberdual[2], 1.0);
  }
  {
    // Both left constants zero: the right member is zero, and the zero
    // cone's dual u comes back as (0.25 |u|, 0.75 |u|, u), in the dual cone.
    ConicProblem p;
    p.var = {{-kInf, kInf}};
    addcone(p, CONIC_PPOW, {C(0), C(0), V(0)}, {0.25, 0.75});
    p.create();
    ASSERT_EQ(conic_reduceppow(p.rec, 0), 0);
    EXPECT_EQ(p.rec->prosta, ZLM_PRO_STA_UNKNOWN);
    auto b = boundcones(p.rec, 1);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].first, uint32_t(CONIC_EQZERO));
    ASSERT_EQ(conic_allocsolution(p.rec), 0);
    conic_resetsolution(p.rec);
    p.rec->memberdual[conic_getcone(p.rec, 1)->memberstart] = -0.5;
    ConicProblem::Restored s = p.undo();
    EXPECT_DOUBLE_EQ(s.memberdual[0], 0.125);
    EXPECT_DOUBLE_EQ(s.memberdual[1], 0.375);
    EXPECT_EQ(s.memberdual[2], -0.5);
  }
  {
    // A right member of 3.6e-16, the rounding of sums of fixed members,
    // beside the left constant 0 is the zero it stands for: x0 >= 0.
    ConicProblem p;
    p.var = {{-kInf, kInf}};
    addcone(p, CONIC_PPOW, {C(0), V(0), C(3.6e-16)}, {0.25, 0.75});
    p.create();
    ASSERT_EQ(conic_reduceppow(p.rec, 0), 0);
    EXPECT_EQ(p.rec->prosta, ZLM_PRO_STA_UNKNOWN);
    auto b = boundcones(p.rec, 1);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0], std::make_pair(uint32_t(CONIC_GREATER), 0.0));
    ASSERT_EQ(conic_allocsolution(p.rec), 0);
    conic_resetsolution(p.rec);
    p.rec->memberdual[conic_getcone(p.rec, 1)->memberstart] = 0.5;
    ConicProblem::Restored s = p.undo();
    EXPECT_EQ(s.memberdual[0], 0.0);
    EXPECT_EQ(s.memberdual[1], 0.5);
    EXPECT_EQ(s.memberdual[2], 0.0);
  }
  {
    ConicProblem p;
    p.var = {{-kInf, kInf}, {-kInf, kInf}};
    addcone(p, CONIC_PPOW, {C(-1), V(0), V(1)}, {0.25, 0.75});
    p.create();
    ASSERT_EQ(conic_reduceppow(p.rec, 0), 0);
    EXPECT_EQ(p.rec->prosta, ZLM_PRO_STA_PRIM_INFEAS);
    EXPECT_EQ(p.rec->memberdual[0], 1.0);
  }
  {
    ConicProblem p;
    p.var = std::vector<ConicBound>(3, {-kInf, kInf});
    addcone(p, CONIC_PPOW, {V(0), V(1), V(2)}, {1.0});
    p.create();
    ASSERT_EQ(conic_reduceppow(p.rec, 0), 0);
    EXPECT_EQ(conic_conetype(p.rec, 1), CONIC_QUAD);
    EXPECT_EQ(conic_getconesize(p.rec, 1), 3);
  }
}

TEST(ConicReduce, ExponentialConeDropsImpliedBounds)
{
  ConicProblem p;
  p.var = {{0.0, kInf}, {-1.0, kInf}, {-kInf, kInf}};
  int64_t r0 = p.frow({0}, {1.0}, 0), r1 = p.frow({1}, {1.0}, 0), r2 = p.frow({2}, {1.0}, 0);
  p.cone(CONIC_PEXP, {r0, r1, r2});
  p.create();
  ASSERT_EQ(conic_reducepexp(p.rec, 0), 0);
  EXPECT_FALSE(conic_haslo(p.rec->bkx, 0));
  EXPECT_FALSE(conic_haslo(p.rec->bkx, 1));
  ASSERT_EQ(conic_allocsolution(p.rec), 0);
  conic_resetsolution(p.rec);
  ConicProblem::Restored s = p.undo();
  EXPECT_EQ(s.slx[0], 0.0);
}

}  // namespace
