// The step to the cone boundary for the families the other kernel tests
// leave out: the power cone on both sides by bisection, a current step
// already below the bisection tolerance that an exponential cone refuses
// (exactly 0), and a status word left set by an earlier failure, which keeps
// the semidefinite block results out of the step and stays set.
#include "conic_fixture.h"

namespace {

TEST(ConicMaxStep, PowerConeAndTinySteps)
{
  Layout l;
  l.numbnd1 = 1;
  l.numexp = 1;
  l.pow = {0.5};
  ConicEnv ce(l);
  const int32_t nl = ce.nl();
  ASSERT_EQ(nl, 1);
  // Positions: 0 linear, 1..3 exponential, 4..6 power.
  Vec xpt = {0.0, std::exp(1.0) + 2.0, 1.0, 1.0, 1.0, 1.0, 0.5};
  Vec spt = {1.0, 0.5, -1.0, 1.0, 1.0, 0.5};  // cone part
  ce.st.xpoint = xpt.data();
  ce.st.spoint = spt.data();
  Vec I = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  ce.sc.mat3dir = I.data();
  ce.sc.taulambda = 1.0;
  Vec lambdab = {1.0};
  ce.sc.lambdab = lambdab.data();
  double dtau = 0.0, dkappa = 0.0, ap = 0.0, ad = 0.0;
  // Power cone: (1, 1, 0.5 + a) leaves the cone at a = 0.5; the dual
  // (1, 1, 0.5 + 3a) with ((s0/0.5)^0.5 (s1/0.5)^0.5 = 2) at a = 0.5.
  Vec dx = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0};
  Vec dsc = {0.0, 0.0, 0.0, 0.0, 0.0, 3.0};
  Vec dxb = {0.0}, dzb = {0.0};
  intpntco_maxstep(&ce.st, &ce.sc, dx.data(), nullptr, dxb.data(), nullptr, dsc.data(), nullptr,
                   dzb.data(), &dtau, &dkappa, &ap, &ad, ce.w());
  EXPECT_NEAR(ap, 0.5, 1e-5);
  EXPECT_LE(ap, 0.5);
  EXPECT_NEAR(ad, 0.5, 1e-5);
  EXPECT_LE(ad, 0.5);
  // The bound row cuts the primal step to 1e-6; the exponential cone fails
  // there (x0 - 10 < e), and below the tolerance no bisection runs: 0.
  dx = {0.0, -1e7, 0.0, 0.0, 0.0, 0.0, 0.0};
  dsc.assign(6, 0.0);
  dxb = {-1e6};
  intpntco_maxstep(&ce.st, &ce.sc, dx.data(), nullptr, dxb.data(), nullptr, dsc.data(), nullptr,
                   dzb.data(), &dtau, &dkappa, &ap, &ad, ce.w());
  EXPECT_EQ(ap, 0.0);
  EXPECT_EQ(ad, 1.0);
  // A step of 1e-4 that the cone accepts stands: the rule of 0 is for a
  // refused step only.
  dx[1] = -1.0;
  dxb = {-1e4};
  intpntco_maxstep(&ce.st, &ce.sc, dx.data(), nullptr, dxb.data(), nullptr, dsc.data(), nullptr,
                   dzb.data(), &dtau, &dkappa, &ap, &ad, ce.w());
  EXPECT_DOUBLE_EQ(ap, 1e-4);
}

TEST(ConicMaxStep, StatusLeftSetKeepsBlocksOut)
{
  Layout l;
  l.numbnd1 = 1;
  l.sdp = {2};
  ConicEnv ce(l);
  Vec lambdab = {1.0}, lsdp = {1.0, 1.0};
  ce.sc.lambdab = lambdab.data();
  ce.sc.lambdasdp = lsdp.data();
  ce.sc.taulambda = 1.0;
  Vec dx = {0.0}, dxb = {-2.0}, dzb = {0.0};
  Vec dX = {-4.0, 0.0, 1.0}, dS = {1.0, 0.0, 1.0};  // primal block step 0.25
  double dtau = 0.0, dkappa = 0.0, ap = 0.0, ad = 0.0;
  intpntco_maxstep(&ce.st, &ce.sc, dx.data(), dX.data(), dxb.data(), nullptr, nullptr, dS.data(),
                   dzb.data(), &dtau, &dkappa, &ap, &ad, ce.w());
  ASSERT_EQ(ce.st.status, 0);
  EXPECT_NEAR(ap, 0.25, 1e-14);
  EXPECT_EQ(ad, 1.0);
  ce.st.status = 7;
  intpntco_maxstep(&ce.st, &ce.sc, dx.data(), dX.data(), dxb.data(), nullptr, nullptr, dS.data(),
                   dzb.data(), &dtau, &dkappa, &ap, &ad, ce.w());
  EXPECT_EQ(ap, 0.5);  // the bound row alone
  EXPECT_EQ(ad, 1.0);
  EXPECT_EQ(ce.st.status, 7);
  ce.st.status = 0;
}

}  // namespace
