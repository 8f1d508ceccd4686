// Cone kernels of the conic interior point against closed forms and dense
// references: the Nesterov-Todd scaling of quadratic and rotated cones, the
// bound map, the semidefinite congruence, Jordan product, projection and
// eigenvalue map, the step to the cone boundary and the termination
// classification.
#include <algorithm>
#include <limits>

#include "conic_fixture.h"

namespace {

// The dense NT matrix W = eta [[w0, wr'], [wr, I + wr wr'/(1 + w0)]].
Mat ntmatrix(const Vec &w, double eta) {
  const int32_t n = static_cast<int32_t>(w.size());
  Mat W(static_cast<size_t>(n) * n, 0.0);
  W[0] = eta * w[0];
  for (int32_t i = 1; i < n; ++i) {
    W[i] = W[i * n] = eta * w[i];
    for (int32_t j = 1; j < n; ++j)
      W[i + j * n] = eta * ((i == j ? 1.0 : 0.0) + w[i] * w[j] / (1.0 + w[0]));
  }
  return W;
}

TEST(ConicKernels, QuadraticScalingMatchesMatrixAndInverts) {
  std::mt19937 g(7);
  for (int32_t n : {1, 2, 3, 5, 9}) {
    const Vec w = hyperpoint(g, n);
    const double eta = 1.7;
    const Mat W = ntmatrix(w, eta);
    // W J W = eta^2 J for a point of the hyperboloid.
    Mat J(static_cast<size_t>(n) * n, 0.0);
    for (int32_t i = 0; i < n; ++i) J[i + i * n] = i == 0 ? 1.0 : -1.0;
    const Mat WJW = matmul(matmul(W, J, n), W, n);
    for (int32_t i = 0; i < n * n; ++i) EXPECT_NEAR(WJW[i], eta * eta * J[i], 1e-10);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Vec v(n);
    for (auto &x : v) x = u(g);
    Vec fw = v;
    intpntco_qconescale(eta, w.data(), fw.data(), n, 0);
    for (int32_t i = 0; i < n; ++i) {
      double s = 0.0;
      for (int32_t k = 0; k < n; ++k) s += W[i + k * n] * v[k];
      EXPECT_NEAR(fw[i], s, 1e-12) << "n=" << n;
    }
    intpntco_qconescale(eta, w.data(), fw.data(), n, 1);
    for (int32_t i = 0; i < n; ++i) EXPECT_NEAR(fw[i], v[i], 1e-12);
  }
}

// The scaling after a step, from the scaled pair: the new scaling takes the
// stepped pair x+ = W^-1 x^, s+ = W s^ to one scaled point (W+ x+ = W+^-1 s+
// = lambda+), also from a scaling far from the identity, and its w stays on
// the hyperboloid. A scaled point outside its cone gives 6.
TEST(ConicKernels, QuadraticScalingUpdateFromTheScaledPair)
{
  std::mt19937 g(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int32_t n : {1, 2, 3, 6}) {
    for (const double spread : {1.0, 1e6}) {  // 1e6: a scaling far from the identity
      Vec w = hyperpoint(g, n);
      for (int32_t i = 1; i < n; ++i) w[i] *= spread;
      double wr = 0.0;
      for (int32_t i = 1; i < n; ++i) wr += w[i] * w[i];
      w[0] = std::sqrt(1.0 + wr);
      const double theta = 0.3;
      Vec lam(n), dx(n), ds(n);
      double r = 0.0;
      for (int32_t i = 1; i < n; ++i) {
        lam[i] = 0.4 * u(g);
        r += lam[i] * lam[i];
      }
      lam[0] = std::sqrt(r) + 0.5;
      for (int32_t i = 0; i < n; ++i) {
        dx[i] = 0.3 * u(g);
        ds[i] = 0.3 * u(g);
      }
      Vec xh(n), sh(n);
      for (int32_t i = 0; i < n; ++i) {
        xh[i] = lam[i] + 0.8 * dx[i];
        sh[i] = lam[i] + 0.8 * ds[i];
      }
      Vec wn(n), ln(n), v(n);
      double tn = 0.0, det = 0.0;
      ASSERT_EQ(intpntco_qupdate(xh.data(), sh.data(), n, theta, w.data(), &tn, wn.data(),
                                 ln.data(), &det, v.data()),
                0);
      double h = wn[0] * wn[0];
      for (int32_t i = 1; i < n; ++i) h -= wn[i] * wn[i];
      EXPECT_NEAR(h, 1.0, 1e-9 * wn[0] * wn[0]) << n;
      Vec xp = xh, sp = sh;
      intpntco_qconescale(theta, w.data(), xp.data(), n, 1);
      intpntco_qconescale(theta, w.data(), sp.data(), n, 0);
      intpntco_qconescale(tn, wn.data(), xp.data(), n, 0);
      intpntco_qconescale(tn, wn.data(), sp.data(), n, 1);
      // The check's own products with W^-1 and W+ lose digits as the square
      // of the scaling's spread.
      const double tol = std::max(1e-12, 1e-15 * spread * spread);
      double lr = 0.0, ln2 = 0.0;
      for (int32_t i = 0; i < n; ++i) {
        EXPECT_NEAR(xp[i], ln[i], tol) << n << " " << spread;
        EXPECT_NEAR(sp[i], ln[i], tol) << n << " " << spread;
        if (i > 0) lr += ln[i] * ln[i];
        ln2 += ln[i] * ln[i];
      }
      EXPECT_NEAR(det, ln[0] * ln[0] - lr, 1e-12 * ln2);
      EXPECT_GT(det, 0.0);
    }
  }
  // Outside the cone.
  const Vec w = {1.0, 0.0, 0.0}, xh = {1.0, 2.0, 0.0}, sh = {1.0, 0.0, 0.0};
  Vec wn(3), ln(3), v(3);
  double tn = 0.0, det = 0.0;
  EXPECT_EQ(intpntco_qupdate(xh.data(), sh.data(), 3, 1.0, w.data(), &tn, wn.data(), ln.data(),
                             &det, v.data()),
            6);
}

TEST(ConicKernels, ConeRunsApplyScalingPerCone) {
  Layout l;
  l.numbnd1 = 1;
  l.quad = {3, 2};
  l.rot = {2, 4};
  ConicEnv ce(l);
  std::mt19937 g(3);
  const int32_t nl = ce.nl(), nc = ce.st.numvar - nl;
  Vec w(nc), eta(4), v(nc);
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t p = ce.conestart[k] - nl, n = ce.conestart[k + 1] - ce.conestart[k];
    Vec h = hyperpoint(g, n);
    std::copy(h.begin(), h.end(), w.begin() + p);
    eta[k] = 0.5 + k;
  }
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (auto &x : v) x = u(g);
  Vec x = v;
  intpntco_applyqscaling(&ce.st, eta.data(), w.data(), x.data(), 0);
  // The rotated cone of order 2 with w = (1, 0) and eta 1 is the identity;
  // here check against rotation, dense product, rotation.
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t p = ce.conestart[k] - nl, n = ce.conestart[k + 1] - ce.conestart[k];
    Vec y(v.begin() + p, v.begin() + p + n);
    const bool rot = k >= 2;
    auto rotate = [&](Vec &z) {
      const double a = z[0], b = z[1];
      z[0] = (a + b) * 0.7071067811865475;
      z[1] = (a - b) * 0.7071067811865475;
    };
    if (rot) rotate(y);
    const Mat W = ntmatrix(Vec(w.begin() + p, w.begin() + p + n), eta[k]);
    Vec z(n, 0.0);
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < n; ++j) z[i] += W[i + j * n] * y[j];
    if (rot) rotate(z);
    for (int32_t i = 0; i < n; ++i) EXPECT_NEAR(x[p + i], z[i], 1e-12) << "cone " << k;
  }
  intpntco_applyqscaling(&ce.st, eta.data(), w.data(), x.data(), 1);
  for (int32_t i = 0; i < nc; ++i) EXPECT_NEAR(x[i], v[i], 1e-12);
  // Each range kernel is undone by its inverse twin on its own run, and
  // leaves the cones outside the run alone.
  const int32_t *cs = ce.st.conestart;
  for (int32_t run = 0; run < 2; ++run) {
    const int32_t first = 2 * run, end = first + 2;
    Vec z = v;
    using range = void (*)(sysenvt *, const int32_t *, const double *, const double *, double *,
                           int32_t, int32_t, const int32_t *);
    (run ? range(intpntco_rscale) : range(intpntco_qscale))(ce.env.get(), cs, eta.data(), w.data(),
                                                            z.data(), first, end, nullptr);
    const int32_t lo = cs[first] - nl, hi = cs[end] - nl;
    for (int32_t i = 0; i < nc; ++i)
      if (i < lo || i >= hi) EXPECT_EQ(z[i], v[i]) << "outside the run";
    (run ? intpntco_rinvscale : intpntco_qinvscale)(ce.env.get(), cs, eta.data(), w.data(),
                                                    z.data(), first, end, nullptr);
    for (int32_t i = 0; i < nc; ++i) EXPECT_NEAR(z[i], v[i], 1e-12) << "run " << run;
  }
  // Identity scaling of an order-2 rotated cone.
  Vec id = {1.0, 0.0}, r = {0.3, -2.0};
  const int32_t st2[2] = {0, 2};
  const double one = 1.0;
  intpntco_rscale(ce.env.get(), st2, &one, id.data(), r.data(), 0, 1, nullptr);
  EXPECT_NEAR(r[0], 0.3, 1e-15);
  EXPECT_NEAR(r[1], -2.0, 1e-15);
}

TEST(ConicKernels, ConeAxpyTurnsRotatedHeads)
{
  // out += x·R·in with R the identity except on the heads of rotated cones,
  // which take ((u + v)/√2, (u − v)/√2); R is its own inverse, so a second
  // pass with 1/x returns the input.
  Layout l;
  l.numbnd1 = 1;
  l.quad = {3};
  l.rot = {2, 3};
  ConicEnv ce(l);
  const int32_t nl = ce.nl(), nc = ce.st.numvar - nl;
  ASSERT_EQ(nc, 8);
  const Vec in = {1.0, -2.0, 3.0, 0.5, 1.5, 4.0, -1.0, 2.5};
  Vec once(nc, 0.0), twice(nc, 0.0);
  intpntco_coneaxpy(&ce.st, 2.0, in.data(), once.data());
  const double r = 1.4142135623730951;
  const Vec expect = {2.0,
                      -4.0,
                      6.0,
                      2.0 * (0.5 + 1.5) / r,
                      2.0 * (0.5 - 1.5) / r,
                      2.0 * (4.0 - 1.0) / r,
                      2.0 * (4.0 + 1.0) / r,
                      5.0};
  for (int32_t i = 0; i < nc; ++i) EXPECT_NEAR(once[i], expect[i], 1e-14) << i;
  intpntco_coneaxpy(&ce.st, 0.5, once.data(), twice.data());
  for (int32_t i = 0; i < nc; ++i) EXPECT_NEAR(twice[i], in[i], 1e-14) << i;
}

TEST(ConicKernels, ScaledPointInnerProduct)
{
  // One linear variable with a bound row, a quadratic cone of order 2 and
  // blocks of order 1 and 2: only the diagonal of a packed block meets its
  // scaled eigenvalues, and the pair enters as taulambda (ptau + qtau).
  Layout l;
  l.numbnd1 = 1;
  l.quad = {2};
  l.sdp = {1, 2};
  ConicEnv ce(l);
  Vec lambda = {2.0, 0.5}, lambdab = {3.0}, lambdasdp = {5.0, 7.0, 11.0};
  ce.sc.lambda = lambda.data();
  ce.sc.lambdab = lambdab.data();
  ce.sc.lambdasdp = lambdasdp.data();
  ce.sc.taulambda = 13.0;
  const Vec p = {100.0, 1.0, 2.0}, q = {3.0, 4.0};  // p by primal position, q over the cone part
  const Vec P = {1.0, 2.0, 100.0, 3.0}, Q = {-1.0, 1.0, 100.0, 1.0};  // packed blocks
  const Vec pz = {0.25}, qz = {0.75};
  double out = 0.0;
  intpntco_lambdadot(&ce.st, &ce.sc, p.data(), P.data(), q.data(), Q.data(), pz.data(), qz.data(),
                     0.5, 1.5, &out);
  const double cones = 2.0 * (1.0 + 3.0) + 0.5 * (2.0 + 4.0);
  const double blocks = 5.0 * (1.0 - 1.0) + 7.0 * (2.0 + 1.0) + 11.0 * (3.0 + 1.0);
  EXPECT_DOUBLE_EQ(out, cones + blocks + 3.0 * (0.25 + 0.75) + 13.0 * (0.5 + 1.5));
}

TEST(ConicKernels, BoundMapIsTransposePair) {
  Layout l;
  l.numbnd1 = 2;
  l.numbnd2 = 1;
  l.quad = {3};
  l.rot = {3};
  ConicEnv ce(l);
  // Quadratic cone: head lower-bounded, one ranged tail entry; rotated:
  // one lower-bounded tail entry.
  ce.cnt1[0] = 1;
  ce.cnt3[1] = 1;
  ce.cnt1[3] = 1;
  ce.firstslack[0] = 4;
  ce.firstslack[1] = 7;
  ce.st.numbnd4 = 4;  // bounded cone entries: 1 + 2 + 1 slacks
  const int32_t nb = intpntco_nbnd(&ce.st);
  ASSERT_EQ(nb, 2 + 2 + 4);
  std::mt19937 g(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec x(ce.st.numvar), z(nb);
  for (auto &a : x) a = u(g);
  for (auto &a : z) a = u(g);
  Vec Bx(nb, 0.0), Btz(ce.st.numvar, 0.0);
  intpntco_bndmap(&ce.st, 1.0, x.data(), Bx.data(), 0);
  intpntco_bndmap(&ce.st, 1.0, z.data(), Btz.data(), 1);
  double a = 0.0, b = 0.0;
  for (int32_t i = 0; i < nb; ++i) a += Bx[i] * z[i];
  for (int32_t i = 0; i < ce.st.numvar; ++i) b += x[i] * Btz[i];
  EXPECT_NEAR(a, b, 1e-14);
  // Slack order: linear one-sided, ranged pair, quadratic head, quadratic
  // ranged tail entry (position s+1), rotated tail entry (position s+2).
  const int32_t q = ce.conestart[0], r = ce.conestart[1];
  const Vec expect = {-x[0], -x[1], -x[2], x[2], -x[q], -x[q + 1], x[q + 1], -x[r + 2]};
  for (int32_t i = 0; i < nb; ++i) EXPECT_DOUBLE_EQ(Bx[i], expect[i]) << i;
}

TEST(ConicKernels, SemidefiniteCongruenceAllOrders) {
  Layout l;
  l.sdp = {1, 2, 3, 4};
  ConicEnv ce(l, 2);
  std::mt19937 g(11);
  Vec R(ce.fullofs.back()), X(ce.st.sdplen);
  std::vector<Mat> Xs;
  for (size_t j = 0; j < l.sdp.size(); ++j) {
    const int32_t n = l.sdp[j];
    Mat A = randsym(g, n), B = randsym(g, n);
    std::copy(B.begin(), B.end(), R.begin() + ce.fullofs[j]);
    Vec p = packed(A, n);
    std::copy(p.begin(), p.end(), X.begin() + ce.packofs[j]);
    Xs.push_back(A);
  }
  for (int32_t mode : {0, 1}) {
    Vec out(ce.st.sdplen);
    intpntco_applysdpscaling(&ce.st, R.data(), X.data(), out.data(), mode, ce.w());
    ASSERT_EQ(ce.st.status, 0);
    for (size_t j = 0; j < l.sdp.size(); ++j) {
      const int32_t n = l.sdp[j];
      Mat Rj(R.begin() + ce.fullofs[j], R.begin() + ce.fullofs[j] + n * n);
      Mat ref = mode == 0 ? matmul(matmul(Rj, Xs[j], n), Rj, n, false, true)
                          : matmul(matmul(Rj, Xs[j], n, true), Rj, n);
      Vec pr = packed(ref, n);
      for (size_t i = 0; i < pr.size(); ++i)
        EXPECT_NEAR(out[ce.packofs[j] + i], pr[i], 1e-12) << "order " << n << " mode " << mode;
    }
  }
}

TEST(ConicKernels, SemidefiniteTrialBodyGivesTheNesterovToddFactor)
{
  // From a packed pair (mode 1) the body forms λ̄, G and G⁻¹ with
  // G·diag(λ̄)·Gᵀ = X, Gᵀ·S·G = diag(λ̄), G⁻¹·G = I and W·S·W = X; a step of
  // length 0 from that scaling (mode 0) gives back X, S and λ̄; an X that is
  // not positive definite stops the block with status 3.
  Layout l;
  l.sdp = {1, 3, 4};
  ConicEnv ce(l);
  std::mt19937 g(17);
  const int64_t full = ce.fullofs.back(), len = ce.st.sdplen;
  const int64_t vec = ce.st.sdpvecofs[ce.st.numsdp];
  Vec X(len), S(len);
  std::vector<Mat> Xs, Ss;
  for (size_t j = 0; j < l.sdp.size(); ++j) {
    const int32_t n = l.sdp[j];
    Mat A = randsym(g, n), B = randsym(g, n);
    Mat XA = matmul(A, A, n, false, true), SB = matmul(B, B, n, false, true);
    for (int32_t i = 0; i < n; ++i) {
      XA[i + i * n] += 0.5;
      SB[i + i * n] += 0.25;
    }
    Vec px = packed(XA, n), ps = packed(SB, n);
    std::copy(px.begin(), px.end(), X.begin() + ce.packofs[j]);
    std::copy(ps.begin(), ps.end(), S.begin() + ce.packofs[j]);
    Xs.push_back(XA);
    Ss.push_back(SB);
  }
  Vec lam(vec), G(full), Gi(full), W(len), scratch(4 * full), dX(len, 0.3), dS(len, -0.2);
  intpntco_sdptrialframe f{&ce.st,         0.0,       dX.data(),    dS.data(), lam.data(),
                           G.data(),       Gi.data(), X.data(),     S.data(),  W.data(),
                           scratch.data(), 1,         &ce.st.status};
  for (int32_t j = 0; j < ce.st.numsdp; ++j) intpntco_sdptrialbody(j, &f);
  ASSERT_EQ(ce.st.status, 0);
  for (size_t j = 0; j < l.sdp.size(); ++j) {
    const int32_t n = l.sdp[j];
    const double *lj = lam.data() + ce.st.sdpvecofs[j];
    Mat Gj(G.begin() + ce.fullofs[j], G.begin() + ce.fullofs[j] + n * n);
    Mat Gij(Gi.begin() + ce.fullofs[j], Gi.begin() + ce.fullofs[j] + n * n);
    Mat GL = Gj;
    for (int32_t c = 0; c < n; ++c)
      for (int32_t r = 0; r < n; ++r) GL[r + c * n] *= lj[c];
    Mat rx = matmul(GL, Gj, n, false, true), rs = matmul(matmul(Gj, Ss[j], n, true), Gj, n);
    Mat id = matmul(Gij, Gj, n);
    Mat Wj = unpacked(W.data() + ce.packofs[j], n);
    Mat wsw = matmul(matmul(Wj, Ss[j], n), Wj, n);
    for (int32_t r = 0; r < n; ++r)
      for (int32_t c = 0; c < n; ++c) {
        const int32_t k = r + c * n;
        EXPECT_NEAR(rx[k], Xs[j][k], 1e-10) << "order " << n;
        EXPECT_NEAR(rs[k], r == c ? lj[r] : 0.0, 1e-10) << "order " << n;
        EXPECT_NEAR(id[k], r == c ? 1.0 : 0.0, 1e-10) << "order " << n;
        EXPECT_NEAR(wsw[k], Xs[j][k], 1e-9) << "order " << n;
      }
  }
  // A step of length 0 from that scaling.
  Vec lam0 = lam, X0(len), S0(len);
  f.X = X0.data();
  f.S = S0.data();
  f.mode = 0;
  for (int32_t j = 0; j < ce.st.numsdp; ++j) intpntco_sdptrialbody(j, &f);
  ASSERT_EQ(ce.st.status, 0);
  for (int64_t i = 0; i < len; ++i) {
    EXPECT_NEAR(X0[i], X[i], 1e-10) << i;
    EXPECT_NEAR(S0[i], S[i], 1e-10) << i;
  }
  for (size_t j = 0; j < l.sdp.size(); ++j) {
    const int64_t o = ce.st.sdpvecofs[j];
    Vec a(lam.begin() + o, lam.begin() + o + l.sdp[j]),
        b(lam0.begin() + o, lam0.begin() + o + l.sdp[j]);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-10);
  }
  // Not positive definite: −X on the order-3 block.
  for (int64_t i = ce.packofs[1]; i < ce.packofs[2]; ++i) X[i] = -X[i];
  f.X = X.data();
  f.S = S.data();
  f.mode = 1;
  for (int32_t j = 0; j < ce.st.numsdp; ++j) intpntco_sdptrialbody(j, &f);
  EXPECT_EQ(ce.st.status, 3);
  ce.st.status = 0;
}

TEST(ConicKernels, JordanProductOfBlocks) {
  Layout l;
  l.sdp = {3};
  ConicEnv ce(l);
  const Vec I = {1, 0, 0, 1, 0, 1};
  Vec R(6);
  EXPECT_EQ(intpntco_sdpjordan(&ce.st, I.data(), I.data(), R.data(), 3, ce.w()), 0);
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(R[i], I[i]);
  const Vec P = {2, 0, 0, 3, 0, 5}, Q = {7, 0, 0, 11, 0, 13};
  EXPECT_EQ(intpntco_sdpjordan(&ce.st, P.data(), Q.data(), R.data(), 3, ce.w()), 0);
  const Vec d = {14, 0, 0, 33, 0, 65};
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(R[i], d[i]);
  std::mt19937 g(2);
  Mat A = randsym(g, 3), B = randsym(g, 3);
  Vec pa = packed(A, 3), pb = packed(B, 3);
  Mat AB = matmul(A, B, 3), BA = matmul(B, A, 3);
  for (auto i = 0; i < 9; ++i) AB[i] = 0.5 * (AB[i] + BA[i]);
  EXPECT_EQ(intpntco_sdpjordan(&ce.st, pa.data(), pb.data(), pa.data(), 3, ce.w()), 0);
  Vec ref = packed(AB, 3);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(pa[i], ref[i], 1e-14);
}

TEST(ConicKernels, ProjectionOntoSemidefiniteCone) {
  Layout l;
  l.sdp = {1, 2, 3};
  ConicEnv ce(l, 2);
  // Block 0: -3 -> 0; block 1: PSD stays; block 2: negative definite -> 0.
  Vec P = {-3.0, 2.0, 1.0, 2.0, -1.0, 0.0, 0.0, -2.0, 0.0, -3.0};
  const Vec orig = P;
  Vec W(ce.fullofs.back()), V(ce.fullofs.back()), L(ce.vecofs.back());
  EXPECT_EQ(intpntco_sdpproject(&ce.st, P.data(), W.data(), V.data(), L.data()), 0);
  EXPECT_DOUBLE_EQ(P[0], 0.0);
  for (int i = 1; i < 4; ++i) EXPECT_NEAR(P[i], orig[i], 1e-13);
  for (int i = 4; i < 10; ++i) EXPECT_NEAR(P[i], 0.0, 1e-15);
  // An indefinite 2x2 block [[1, 2], [2, 1]] (eigenvalues 3, -1) becomes
  // 1.5 [[1, 1], [1, 1]].
  Layout l2;
  l2.sdp = {2};
  ConicEnv c2(l2);
  Vec Q = {1.0, 2.0, 1.0};
  EXPECT_EQ(intpntco_sdpproject(&c2.st, Q.data(), W.data(), V.data(), L.data()), 0);
  EXPECT_NEAR(Q[0], 1.5, 1e-13);
  EXPECT_NEAR(Q[1], 1.5, 1e-13);
  EXPECT_NEAR(Q[2], 1.5, 1e-13);
}

TEST(ConicKernels, EigenvalueMapIntoInterval) {
  Layout l;
  l.sdp = {1, 2};
  ConicEnv ce(l);
  // Block 0: 0.5 below lo = 1 gives 0.5; block 1: diag(2, 20) in [1, 10]
  // except 20, which maps to -10.
  Vec P = {0.5, 2.0, 0.0, 20.0};
  EXPECT_EQ(intpntco_sdpeigmap(&ce.st, P.data(), 1.0, 10.0, ce.w()), 0);
  EXPECT_NEAR(P[0], 0.5, 1e-15);
  EXPECT_NEAR(P[1], 0.0, 1e-14);
  EXPECT_NEAR(P[2], 0.0, 1e-14);
  EXPECT_NEAR(P[3], -10.0, 1e-13);
}

TEST(ConicKernels, MaximumStepToConeBoundaries) {
  Layout l;
  l.numbnd1 = 1;
  l.quad = {3};
  l.sdp = {2};
  ConicEnv ce(l);
  ce.st.numbnd4 = 0;
  Vec lambda = {2.0, 1.0, 0.0}, lambdab = {1.0}, lsdp = {1.0, 1.0};
  Vec conedet = {3.0}, lin(1), quad(1), px(1), pds(1), xx(1), ss(1), sl(1), sq(1);
  ce.sc.lambda = lambda.data();
  ce.sc.lambdab = lambdab.data();
  ce.sc.lambdasdp = lsdp.data();
  ce.sc.conedet = conedet.data();
  ce.sc.conelin = lin.data();
  ce.sc.conequad = quad.data();
  ce.sc.conepx = px.data();
  ce.sc.coneds = pds.data();
  ce.sc.conexx = xx.data();
  ce.sc.coness = ss.data();
  ce.sc.sdplin = sl.data();
  ce.sc.sdpquad = sq.data();
  ce.sc.taulambda = 1.0;
  // Primal: the bound allows 1, the cone 0.5 and the block (smallest
  // eigenvalue -4) 0.25; dual: the cone step from (2,1,0) along (-2,0,0) is
  // 0.5.
  Vec dx = {0.0, -2.0, 0.0, 0.0}, ds = {-2.0, 0.0, 0.0};
  Vec dxb = {-1.0}, dzb = {0.0};
  Vec dX = {-4.0, 0.0, 1.0}, dS = {1.0, 0.0, 1.0};
  double dtau = 0.0, dkappa = 0.0, ap = 0.0, ad = 0.0;
  intpntco_dirproducts(&ce.st, &ce.sc, dx.data(), dX.data(), dxb.data(), ds.data(), dS.data(),
                       dzb.data(), dtau, dkappa);
  intpntco_maxstep(&ce.st, &ce.sc, dx.data(), dX.data(), dxb.data(), ds.data(), nullptr,
                   dS.data(), dzb.data(), &dtau, &dkappa, &ap, &ad, ce.w());
  EXPECT_NEAR(ap, 0.25, 1e-14);
  EXPECT_NEAR(ad, 0.5, 1e-14);
  // Primal cone alone: (2,1,0) + a(-2,0,0) hits the boundary at a = 0.5.
  dX = {1.0, 0.0, 1.0};
  dxb = {0.0};
  intpntco_dirproducts(&ce.st, &ce.sc, dx.data(), dX.data(), dxb.data(), ds.data(), dS.data(),
                       dzb.data(), dtau, dkappa);
  intpntco_maxstep(&ce.st, &ce.sc, dx.data(), dX.data(), dxb.data(), ds.data(), nullptr,
                   dS.data(), dzb.data(), &dtau, &dkappa, &ap, &ad, ce.w());
  EXPECT_NEAR(ap, 0.5, 1e-14);
  // The tau-kappa pair limits the step.
  dtau = -4.0;
  intpntco_maxstep(&ce.st, &ce.sc, dx.data(), dX.data(), dxb.data(), ds.data(), nullptr,
                   dS.data(), dzb.data(), &dtau, &dkappa, &ap, &ad, ce.w());
  EXPECT_NEAR(ap, 0.25, 1e-14);
}

TEST(ConicKernels, ExponentialConeStepByBisection) {
  Layout l;
  l.numexp = 1;
  ConicEnv ce(l);
  Vec xpt = {std::exp(1.0) + 2.0, 1.0, 1.0}, spt = {1.0, 0.5, -1.0};
  ce.st.xpoint = xpt.data();
  ce.st.spoint = spt.data();
  Vec I = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  ce.sc.mat3dir = I.data();
  ce.sc.taulambda = 1.0;
  Vec dx = {-1.0, 0.0, 0.0}, dsc = {0.0, 0.0, 0.0};
  double dtau = 0.0, dkappa = 0.0, ap = 0.0, ad = 0.0;
  intpntco_maxstep(&ce.st, &ce.sc, dx.data(), nullptr, nullptr, nullptr, dsc.data(), nullptr,
                   nullptr, &dtau, &dkappa, &ap, &ad, ce.w());
  // x0 - a >= e for every a <= 1: the full step.
  EXPECT_EQ(ap, 1.0);
  dx = {-4.0, 0.0, 0.0};
  intpntco_maxstep(&ce.st, &ce.sc, dx.data(), nullptr, nullptr, nullptr, dsc.data(), nullptr,
                   nullptr, &dtau, &dkappa, &ap, &ad, ce.w());
  EXPECT_NEAR(ap, 0.5, 1e-5);
  EXPECT_LE(ap, 0.5);
  EXPECT_EQ(ad, 1.0);
}

struct ClassifyCase {
  double tau, cx, by, pfeas, dfeas, pfeasinf, dfeasinf, nrmx, nrms, omega;
  int32_t prosta, solsta;
};

TEST(ConicKernels, TerminationClassification) {
  intpntsettingst s;
  optdat_setdefaults(&s);
  s.tolpfeas = s.toldfeas = 1e-8;
  s.tolrelgap = 1e-8;
  s.tolinfeas = 1e-10;
  const ClassifyCase cases[] = {
      // optimal: small residuals and gap
      {1.0, 5.0, 5.0, 1e-12, 1e-12, 1.0, 1.0, 5.0, 1.0, 1.0, 1, 1},
      // tau = 0 with by > 0 and tiny dfeasinf: primal infeasible
      {0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1e-14, 1.0, 1.0, 1.0, 4, 5},
      // cx < 0 and a tiny pfeasinf: dual infeasible
      {0.0, -1.0, 0.0, 0.0, 0.0, 1e-14, 0.0, 1.0, 1.0, 1.0, 5, 6},
      // a gap too large: unknown with omega 1, optimal with omega 10
      {1.0, 0.0, -2e-8, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 0, 0},
      {1.0, 0.0, -2e-8, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 10.0, 1, 1},
      // large norms with tiny residuals and objectives: ill-posed, dual kind on ties
      {1e-30, 1e-7, -1e-7, 1e-9, 1e-9, 1e-9, 1e-9, 1e6, 1e6, 1.0, 7, 8},
      {1e-30, 1e-7, -1e-7, 1e-9, 1e-9, 1e-9, 1e-9, 1e6, 2e6, 1.0, 7, 7},
  };
  for (const auto &c : cases) {
    int32_t p = -1, q = -1;
    intpntco_classify(&s, c.nrmx, c.nrms, 0.5, 0.5, 0.5, c.cx, c.by, c.pfeas, c.dfeas, 0.0,
                      c.pfeasinf, c.dfeasinf, c.tau, c.omega, &p, &q);
    EXPECT_EQ(p, c.prosta) << "cx=" << c.cx << " by=" << c.by << " tau=" << c.tau;
    EXPECT_EQ(q, c.solsta);
  }
}

// Tolerances of 0, NaN measures and tiny norms, each case with its own
// primal and gap tolerances (dual 1e-8, infeasibility 1e-10, omega 1 unless
// given).
TEST(ConicKernels, TerminationClassificationEdgeCases)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct EdgeCase {
    const char *what;
    double ep, eg, tau, cx, by, pfeas, dfeas, pfeasinf, dfeasinf, nrmx, nrms, omega;
    int32_t prosta, solsta;
  };
  const EdgeCase cases[] = {
      {"a primal tolerance of 0 is met by any primal residual", 0.0, 1e-8, 1.0, 5.0, 5.0, 1.0,
       1e-12, 1.0, 1.0, 5.0, 1.0, 1.0, 1, 1},
      {"a NaN primal residual is not within its tolerance", 1e-8, 1e-8, 1.0, 5.0, 5.0, nan, 1e-12,
       1.0, 1.0, 5.0, 1.0, 1.0, 0, 0},
      {"a NaN dual residual is not within its tolerance", 1e-8, 1e-8, 1.0, 5.0, 5.0, 1e-12, nan,
       1.0, 1.0, 5.0, 1.0, 1.0, 0, 0},
      {"a NaN objective is no gap", 1e-8, 1e-8, 1.0, nan, 5.0, 1e-12, 1e-12, 1.0, 1.0, 5.0, 1.0,
       1.0, 0, 0},
      {"relaxed: still not optimal with a NaN residual", 1e-8, 1e-8, 1.0, 5.0, 5.0, nan, 1e-12, 1.0,
       1.0, 5.0, 1.0, 1e6, 0, 0},
      {"a gap tolerance of 0 refuses any gap, even relaxed", 1e-8, 0.0, 1.0, 5.0, 5.000001, 1e-12,
       1e-12, 1.0, 1.0, 5.0, 1.0, 10.0, 0, 0},
      {"a gap tolerance of 0 accepts a zero gap", 1e-8, 0.0, 1.0, 5.0, 5.0, 1e-12, 1e-12, 1.0, 1.0,
       5.0, 1.0, 1.0, 1, 1},
      {"a NaN tau reads as tau 0: primal infeasible", 1e-8, 1e-8, nan, 0.0, 1.0, 0.0, 0.0, 0.0,
       1e-14, 1.0, 1.0, 1.0, 4, 5},
      {"norms of 1e-11 are never ill-posed", 1e-8, 1e-8, 1e-30, 1e-20, -1e-20, 1e-20, 1e-20, 1e-20,
       1e-20, 1e-11, 1e-11, 1.0, 0, 0},
      {"norms of 1e-9 with smaller measures are", 1e-8, 1e-8, 1e-30, 1e-20, -1e-20, 1e-20, 1e-20,
       1e-20, 1e-20, 1e-9, 1e-9, 1.0, 7, 8},
  };
  for (const EdgeCase &c : cases) {
    intpntsettingst s;
    optdat_setdefaults(&s);
    s.tolpfeas = c.ep;
    s.toldfeas = 1e-8;
    s.tolrelgap = c.eg;
    s.tolinfeas = 1e-10;
    int32_t p = -1, q = -1;
    intpntco_classify(&s, c.nrmx, c.nrms, 0.5, 0.5, 0.5, c.cx, c.by, c.pfeas, c.dfeas, 0.0,
                      c.pfeasinf, c.dfeasinf, c.tau, c.omega, &p, &q);
    EXPECT_EQ(p, c.prosta) << c.what;
    EXPECT_EQ(q, c.solsta) << c.what;
  }
}

}  // namespace

namespace {

// The scaling of exponential and power cones: Minv M = I, M M' x = s, the
// first column of M is s/sqrt(x's) and the first row of Minv x/sqrt(x's).
TEST(ConicKernels, ExponentialAndPowerScalingIdentities) {
  struct Pair {
    bool power;
    double alpha;
    Vec x, s;
  };
  const double e = std::exp(1.0);
  const Pair pairs[] = {
      {false, 0.0, {e + 1.0, 1.0, 0.5}, {1.0, 0.3, -0.6}},
      {false, 0.0, {1.290927709856958, 0.8051020015847954, -0.8278383990656787},
       {1.290927709856958, 0.8051020015847954, -0.8278383990656787}},
      {false, 0.0, {3.0, 0.5, -2.0}, {2.0, 1.0, -0.2}},
      {true, 0.3, {1.2, 2.0, 0.4}, {1.0, 1.5, -0.3}},
      {true, 0.5, {std::sqrt(1.5), std::sqrt(1.5), 0.0}, {std::sqrt(1.5), std::sqrt(1.5), 0.0}},
  };
  for (const auto &p : pairs) {
    double M[9], Mi[9], work[21];
    const int32_t rc = p.power ? intpntco_powscaling(p.alpha, p.x.data(), p.s.data(), M, Mi, work)
                               : intpntco_expscaling(p.x.data(), p.s.data(), M, Mi, work);
    ASSERT_EQ(rc, 0);
    for (int32_t i = 0; i < 3; ++i)
      for (int32_t j = 0; j < 3; ++j) {
        double v = 0.0;
        for (int32_t k = 0; k < 3; ++k) v += Mi[3 * i + k] * M[3 * k + j];
        EXPECT_NEAR(v, i == j ? 1.0 : 0.0, 1e-9) << (p.power ? "pow" : "exp");
      }
    // M M' x = s.
    double t[3], h[3];
    for (int32_t i = 0; i < 3; ++i) t[i] = M[i] * p.x[0] + M[3 + i] * p.x[1] + M[6 + i] * p.x[2];
    for (int32_t i = 0; i < 3; ++i) h[i] = M[3 * i] * t[0] + M[3 * i + 1] * t[1] + M[3 * i + 2] * t[2];
    for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(h[i], p.s[i], 1e-9);
  }
  // A dual point with z = 1 in the exponential conjugate gradient stays finite.
  double out[3];
  intpntco_expconjgrad(1.0, -1.0, -1.0, 1.0, out);
  for (double v : out) EXPECT_TRUE(std::isfinite(v));
  // The power conjugate gradient with w = 0 needs no iteration.
  EXPECT_EQ(intpntco_powconjgrad(0.4, 2.0, 3.0, 0.0, 1.0, out), 0);
  EXPECT_DOUBLE_EQ(out[2], 0.0);
  EXPECT_DOUBLE_EQ(out[0], 1.4 / 2.0);
}

}  // namespace

namespace {

// The third-order term: zero for a zero dual (or primal) direction, and
// divided by t when the point is scaled by t (s, dx, ds fixed).
TEST(ConicKernels, ExponentialAndPowerCorrectorTerm) {
  const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const Vec x = {std::exp(1.0) + 1.0, 1.0, 0.5}, s = {1.0, 0.3, -0.6};
  const Vec xp = {1.2, 2.0, 0.4}, sp = {1.0, 1.5, -0.3};
  for (int32_t power : {0, 1}) {
    const Vec &px = power ? xp : x, &ps = power ? sp : s;
    Vec dx = {0.3, -0.2, 0.1}, ds = {0.0, 0.0, 0.0};
    intpntco_expowcorrector(power, 0.3, px.data(), ps.data(), I, I, dx.data(), ds.data());
    for (double v : dx) EXPECT_EQ(v, 0.0);
    Vec d1 = {0.3, -0.2, 0.1}, e1 = {0.1, 0.2, -0.1};
    intpntco_expowcorrector(power, 0.3, px.data(), ps.data(), I, I, d1.data(), e1.data());
    Vec tx = px;
    for (auto &v : tx) v *= 2.0;
    Vec d2 = {0.3, -0.2, 0.1};
    intpntco_expowcorrector(power, 0.3, tx.data(), ps.data(), I, I, d2.data(), e1.data());
    for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(d2[i], d1[i] / 2.0, 1e-10 * (1.0 + std::fabs(d1[i])));
    bool nonzero = false;
    for (double v : d1) nonzero |= v != 0.0;
    EXPECT_TRUE(nonzero);
  }
}

}  // namespace

namespace {

TEST(ConicKernels, CenteringParameterFollowsAffineStep)
{
  struct Case {
    double aalpha;
    int32_t centering;
    double gamma;
  };
  const Case cases[] = {
      {0.5, 1, 0.125}, {0.0, 1, 0.25},           {0.75, 1, 0.015625}, {0.2, 1, 0.2},
      {1.0, 1, 1e-16}, {std::nan(""), 1, 1e-16}, {0.3, 0, 0.0},       {1.0, 0, 0.0},
  };
  for (const Case &c : cases)
    EXPECT_DOUBLE_EQ(intpntco_centering(c.aalpha, c.centering), c.gamma)
        << "aalpha " << c.aalpha << " centering " << c.centering;
}

TEST(ConicKernels, QuadraticJordanProduct)
{
  // Dimension 1: the product of the heads only.
  double p1[1] = {3.0};
  const double q1[1] = {-2.0};
  intpntco_qjordan(p1, q1, 1);
  EXPECT_DOUBLE_EQ(p1[0], -6.0);
  // p o q = (<p, q>, p0 q_rest + q0 p_rest), symmetric in p and q.
  double p[3] = {2.0, 1.0, -1.0}, pq[3] = {2.0, 1.0, -1.0};
  const double q[3] = {3.0, 0.5, 2.0};
  intpntco_qjordan(p, q, 3);
  EXPECT_DOUBLE_EQ(p[0], 6.0 + 0.5 - 2.0);
  EXPECT_DOUBLE_EQ(p[1], 2.0 * 0.5 + 3.0 * 1.0);
  EXPECT_DOUBLE_EQ(p[2], 2.0 * 2.0 + 3.0 * -1.0);
  double qp[3] = {3.0, 0.5, 2.0};
  intpntco_qjordan(qp, pq, 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(qp[i], p[i]);
  // An empty cone writes nothing.
  double guard[1] = {7.0};
  intpntco_qjordan(guard, q, 0);
  EXPECT_DOUBLE_EQ(guard[0], 7.0);
}

TEST(ConicKernels, CorrectorLimitFromFlopEstimates)
{
  struct Case {
    double T, M;
    int32_t maxnumcor, expow, limit;
  };
  const double T = 4000.0;
  const Case cases[] = {
      {T, std::nextafter(T / 40.0, 0.0), -1, 0, 10},  // just below T/40
      {T, T / 40.0, -1, 0, 3},                        // exactly T/40
      {T, 200.0, -1, 0, 3},
      {T, 300.0, -1, 0, 1},
      {T, std::nextafter(0.15 * T, 0.0), -1, 0, 1},
      {T, 0.15 * T, -1, 0, 0},
      {T, 1.0, 0, 0, 0},  // maxnumcor 0 disables even when 10 would fit
      {T, T, 5, 0, 5},
      {T, 1.0, -1, 1, 0},  // exponential or power cones: never
      {T, 1.0, 4, 1, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(intpntco_correctorlimit(c.T, c.M, c.maxnumcor, c.expow), c.limit)
        << "M " << c.M << " maxnumcor " << c.maxnumcor << " expow " << c.expow;
}

}  // namespace
