// Constraint-block products, the work record's derived data (link
// detection, listed entries, group modes), the residual kernels and the
// corrector weight program of the `ipo` optimizer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ipo_fixture.h"

namespace {

using Vec = std::vector<double>;

// Three leading linear entries tied one-to-one to rows of B₂, then a
// structural linear group of 5 entries whose last three carry the links.
struct LinkProblem {
  explicit LinkProblem(IpoEnv &e, double linkval = 1.0, int32_t wrongrow = -1)
      : pb(e, {{IPO_CONE_LINEAR, 3, 1, {}}, {IPO_CONE_LINEAR, 1, 2, {}}, {IPO_CONE_LINEAR, 3, 1, {}}},
           1, 1, 3, 0, {{0, 0, 1.0}, {0, 1, 2.0}, {0, 4, 3.0}},
           {{0, 0, 1.0}, {1, 1, 1.0}, {2, 2, 1.0}, {0, 5, linkval}, {wrongrow < 0 ? 1 : wrongrow, 6, 1.0}, {2, 7, 1.0}},
           {}, {1, 2, 3, 4, 5, 6, 7, 8}, {1.0}, {1, 2, 3})
  {
  }
  IpoProblem pb;
};

TEST(IpoWork, LinkDetectionAndSlackProducts)
{
  IpoEnv e;
  struct {
    double val;
    int32_t row;
    bool flag;
    Vec bp;  // B₂·p for p = (1, 2, 3, 10, 20, 30, 40, 50)
  } cases[] = {{1.0, -1, true, {31, 42, 53}}, {-1.0, -1, false, {-29, 42, 53}}, {1.0, 2, false, {31, 2, 93}}};
  for (auto &c : cases) {
    LinkProblem lp(e, c.val, c.row);
    ipoauxt *w = nullptr;
    ASSERT_EQ(0, ipo_aux_create(&lp.pb.p, &w));
    EXPECT_EQ(c.flag, w->linkflag != 0) << c.val << " " << c.row;
    EXPECT_EQ(c.flag ? 2 : -1, w->linkgroup);
    // The main groups' entries with links are listed (no coordinate lists).
    EXPECT_EQ(3, w->listedcount);
    EXPECT_EQ(2, w->listedpos[0]);
    EXPECT_DOUBLE_EQ(9.0, w->nu1);  // 1 + 3 + 2 + 3
    Vec p = {1, 2, 3, 10, 20, 30, 40, 50};
    Vec q(3, 7.0);
    ipo_mul_b2(w, 0, 1.0, p.data(), 0.0, q.data());
    EXPECT_EQ(c.bp, q);
    Vec qt(8, 1.0), y = {1, 2, 3};
    ipo_mul_b2(w, 1, 2.0, y.data(), 1.0, qt.data());
    if (c.flag) {
      EXPECT_EQ(Vec({3, 5, 7, 1, 1, 3, 5, 7}), qt);
      Vec qs(5, 1.0);
      ipo_mul_b2struct(w, 1, -1.0, y.data(), 1.0, qs.data());
      EXPECT_EQ(Vec({1, 1, 0, -1, -2}), qs);
    }
    // Both forms give B₂·p = (p₀ + p₅, p₁ + p₆, p₂ + p₇) for the identity links.
    Vec pp = {1, 2, 3, 4, 5, 6, 7, 8}, r(3, 0.0);
    ipo_mul_b2(w, 0, 1.0, pp.data(), 0.0, r.data());
    if (c.flag) EXPECT_EQ(Vec({7, 9, 11}), r);
    ipo_aux_free(&w);
  }
}

TEST(IpoWork, EmptyDescriptionAndScratch)
{
  IpoEnv e;
  IpoProblem pb(e, {}, 0, 0, 0, 0, {}, {}, {}, {}, {});
  pb.offset.assign(1, 0);
  pb.p.offset = pb.offset.data();
  ipoauxt *w = nullptr;
  ASSERT_EQ(0, ipo_aux_create(&pb.p, &w));
  EXPECT_EQ(1.0, w->nu1);
  EXPECT_EQ(0, w->linkflag);
  EXPECT_EQ(0.0, ipo_cones_identdot(w, nullptr));
  EXPECT_EQ(INFINITY, ipo_cones_mincompl(w, nullptr, nullptr));
  EXPECT_EQ(3.0, ipo_cones_maxstep(w, 3.0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_TRUE(ipo_cones_nbhdtest(w, 1.0, nullptr, nullptr, nullptr, nullptr, 1.0));
  EXPECT_EQ(0, ipo_cones_takestep(w, 1.0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  int32_t status = 1;
  EXPECT_EQ(nullptr, ipo_scratch_alloc(&pb.p, 10, &status));
  status = 0;
  double *a = ipo_scratch_alloc(&pb.p, 10, &status);
  EXPECT_NE(nullptr, a);
  ipo_scratch_free(&pb.p, &a);
  EXPECT_EQ(nullptr, a);
  ipo_aux_free(&w);
  ipo_aux_free(&w);
}

TEST(IpoWork, GroupModesCfactorAndThirdBlock)
{
  IpoEnv e;
  // A free entry, a quadratic cone of 3 listing position 1 (A₃ column),
  // a rotated cone of 3 listing position 0.
  IpoProblem pb(e, {{IPO_CONE_FREE, 1, 1, {}}, {IPO_CONE_QUAD, 1, 3, {1}}, {IPO_CONE_ROTQ, 1, 3, {0}}},
                0, 1, 0, 2, {{0, 1, 1.0}}, {}, {{0, 2, 2.0}, {1, 4, -1.0}},
                {1, 2, 3, 4, 5, 6, 7}, {1.0}, {}, {1.0, 2.0});
  ipoauxt *w = nullptr;
  ASSERT_EQ(0, ipo_aux_create(&pb.p, &w));
  EXPECT_EQ(2u, w->groupmode[1]);
  EXPECT_EQ(1u, w->groupmode[2]);
  EXPECT_EQ(Vec({1, 2, 0, 4, 0, 6, 7}), Vec(w->cfactor, w->cfactor + 7));
  EXPECT_EQ(6, w->listedcount);  // every entry of the listed cone groups
  EXPECT_EQ(-1, w->firstcone[0]);
  EXPECT_EQ(1, w->firstcone[2]);
  EXPECT_DOUBLE_EQ(5.0, w->nu1);
  // A₃ products: q = A₃·p, the transposed product, the structural form.
  Vec p = {1, 1, 1, 1, 1, 1, 1}, q(2, 0.0);
  ipo_mul_a3(w, 0, 1.0, p.data(), 0.0, q.data());
  EXPECT_EQ(Vec({2, -1}), q);
  Vec y = {1, 1}, t(7, 1.0);
  ipo_mul_a3(w, 1, 1.0, y.data(), 1.0, t.data());
  EXPECT_EQ(Vec({1, 1, 3, 1, 0, 1, 1}), t);
  Vec ts(7, 5.0);
  ipo_mul_a3struct(w, 1, 1.0, y.data(), 0.0, ts.data());
  EXPECT_EQ(Vec({0, 0, 2, 0, -1, 0, 0}), ts);
  // Scaling at x = s = e: W² = I on the cones, so the listed products reduce
  // to the A₃ columns.
  for (int i = 0; i < 7; ++i) pb.x[i] = pb.s[i] = 0;
  pb.x[1] = pb.s[1] = std::sqrt(2.0);
  pb.x[4] = pb.x[5] = pb.s[4] = pb.s[5] = 1.0;
  ipo_cones_setscaling(w, pb.p.x, pb.p.s, w->eta, w->w, w->lambda);
  EXPECT_NEAR(4.0 + 1.0, ipo_a3_listnorm(w, y.data()), 1e-14);
  EXPECT_NEAR(4.0 + (1.0 + 1.0 - 1.0), ipo_a3_normaldot(w, y.data()), 1e-14);
  Vec v(7, 0.0);
  ipo_mul_a3listdiag(w, 2.0, y.data(), v.data());
  EXPECT_EQ(Vec({0, 0, 4, 0, -2, 0, 0}), v);
  ipo_zero_listed(w, v.data());
  EXPECT_EQ(Vec(7, 0.0), v);
  ipo_aux_free(&w);
}

TEST(IpoResiduals, KernelEdgeCases)
{
  IpoEnv e;
  IpoProblem pb(e, {{IPO_CONE_LINEAR, 2, 1, {}}}, 0, 1, 0, 0, {{0, 0, 1.0}, {0, 1, 1.0}}, {}, {},
                {1.0, 2.0}, {1.0});
  pb.attachfac();
  ipoauxt *w = nullptr;
  ASSERT_EQ(0, ipo_aux_create(&pb.p, &w));
  pb.p.tau = 2.0;
  pb.p.kappa = 0.5;
  w->Ax1[0] = 3.0;
  Vec r = {9.0};
  ipo_res_primal1(w, 0.0, 0.0, r.data());
  EXPECT_EQ(0.0, r[0]);
  ipo_res_primal1(w, 1.0, 0.0, r.data());
  EXPECT_EQ(1.0, r[0]);  // Ax − τb = 3 − 2
  w->Aty[0] = 1;
  w->Aty[1] = 1;
  pb.s[0] = 2;
  pb.s[1] = 3;
  Vec v = {NAN, NAN};
  ipo_res_dual(w, 1.0, 0.0, v.data());
  EXPECT_EQ(Vec({3, 4}), v);
  ipo_res_dualtau(w, 1.0, v.data());
  EXPECT_EQ(Vec({1, 0}), v);
  Vec dx = {1, 1}, ds = {0, 0}, dy1 = {1}, none = {0};
  ipodirt D = {dx.data(), dy1.data(), none.data(), none.data(), ds.data(), 0.0, 2.0};
  EXPECT_EQ(2.0, ipo_res_tkdir(w, &D));
  D.dtau = 1.0;
  EXPECT_DOUBLE_EQ(0.25 + 2.0, ipo_res_tkdir(w, &D));
  EXPECT_DOUBLE_EQ(1.0 - 3.0 - 2.0, ipo_res_gapdir(w, &D));
  Vec p1 = {0.0};
  ipo_res_primal1dir(w, 1.0, &D, 0.0, p1.data());
  EXPECT_DOUBLE_EQ(2.0 - 1.0, p1[0]);
  Vec rd(2, 0.0);
  ipo_res_dualdir(w, 1.0, &D, 0.0, rd.data());
  EXPECT_EQ(Vec({1 - 1, 1 - 2}), rd);
  Vec q = {5, 5};
  pb.x[0] = pb.x[1] = 1.0;
  ipo_cones_setscaling(w, pb.p.x, pb.p.s, w->eta, w->w, w->lambda);
  ipo_res_compl(w, 0.0, 0.0, 0.0, nullptr, 0.0, q.data());
  EXPECT_EQ(Vec({0, 0}), q);
  w->mu = 2.0;
  ipo_res_compl(w, 1.0, 1.0, 1.0, dx.data(), 0.0, q.data());
  EXPECT_EQ(Vec({2 - 2 - 1, 2 - 3 - 1}), q);
  ipo_aux_free(&w);
}

TEST(IpoMulcor, TwoVariableProgram)
{
  IpoEnv e;
  IpoProblem pb(e, {{IPO_CONE_FREE, 1, 1, {}}, {IPO_CONE_LINEAR, 3, 1, {}}}, 0, 0, 0, 0, {}, {}, {},
                {}, {});
  ipoauxt *w = nullptr;
  ASSERT_EQ(0, ipo_aux_create(&pb.p, &w));
  double a, b;
  ipo_mulcor_simplex(w, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &a, &b);
  EXPECT_EQ(1.0, a);
  EXPECT_EQ(0.0, b);
  int32_t counts[2] = {0, 1}, starts[2] = {0, 0}, items[1] = {0};
  pb.x = {0, 1, 1, 1};
  pb.s = {0, 1, 1, 1};
  pb.p.x = pb.x.data();
  pb.p.s = pb.s.data();
  Vec dx = {0, -2, 0, 0}, zero(4, 0.0), dxc = {0, 1, 0, 0};
  ipo_mulcor_simplex(w, 1, counts, starts, items, dx.data(), zero.data(), zero.data(), zero.data(), &a, &b);
  EXPECT_DOUBLE_EQ(0.5, a);
  EXPECT_DOUBLE_EQ(0.0, b);
  // The corrector lets the full step through: α = 1 with β > 0.
  ipo_mulcor_simplex(w, 1, counts, starts, items, dx.data(), zero.data(), dxc.data(), zero.data(), &a, &b);
  EXPECT_DOUBLE_EQ(1.0, a);
  EXPECT_GE(1.0 - 2.0 * a + b, -1e-6);
  // A corrector that keeps everything nonnegative at (1, 0).
  Vec up = {0, 1, 1, 1};
  ipo_mulcor_simplex(w, 1, counts, starts, items, up.data(), up.data(), zero.data(), zero.data(), &a, &b);
  EXPECT_EQ(1.0, a);
  EXPECT_EQ(0.0, b);
  // No combination with α ≥ 0 keeps x₁ = −1 nonnegative: (0, 0).
  pb.x[1] = -1.0;
  Vec neg = {0, -1, 0, 0};
  ipo_mulcor_simplex(w, 1, counts, starts, items, zero.data(), zero.data(), neg.data(), zero.data(), &a, &b);
  EXPECT_EQ(0.0, a);
  EXPECT_EQ(0.0, b);
  ipo_aux_free(&w);
}

}  // namespace
