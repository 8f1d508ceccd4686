// The Newton system of the conic interior point: the reduced and refined
// solves must invert the operator defined by the Newton residual. A dense
// normal-equation back end stands in for the factorization; a random
// problem with bounded linear variables, quadratic and rotated cones and a
// semidefinite block is solved for a random right-hand side, and the
// operator applied to the solution must give the right-hand side back.
#include "conic_fixture.h"
#include "cpub/spm32.h"

namespace {

struct NewtonCase {
  Layout layout;
  ConicEnv *ce = nullptr;
  spmatt *A = nullptr;
  mosmt *bara = nullptr, *barc = nullptr;
  DenseBackend dense;
  Vec c, b, bz, objx, objX, scale, bndscale, eta, wpoint, G, colsol[5];
  Vec nediag, lru, lrv, conework, lrcoef, lrcoefinv, fixval;
  std::vector<int32_t> fixidx, fixofs;

  // With bounded, the first quadratic cone has a lower-bounded head and the
  // rotated cone a ranged tail entry, both in product form.
  // With fixed as well, the second quadratic cone's last entry and the
  // rotated cone's first head are fixed entries.
  explicit NewtonCase(uint32_t seed, bool bounded = false, bool fixed = false) {
    layout.numbnd1 = 2;
    layout.numbnd2 = 1;
    layout.quad = {3, 2};
    layout.rot = {3};
    layout.sdp = {2};
    layout.m = 4;
    ce = new ConicEnv(layout);
    intpntcot &st = ce->st;
    if (bounded) {
      ce->cnt1[0] = 1;
      ce->cnt3[2 * 2 + 1] = 1;
      ce->firstslack[0] = 4;
      ce->firstslack[1] = 5;
      ce->firstslack[2] = 5;
      st.numbnd4 = 3;
      st.densequad = 0;
      st.denserot = 0;
    }
    if (fixed) {
      ce->cnt4[2 * 1 + 1] = 1;
      ce->cnt4[2 * 2] = 1;
      fixidx = {ce->conestart[1] + 1, ce->conestart[2]};
      fixofs = {0, 0, 1};
      fixval = {0.7, -0.4};
      st.numfix = 2;
      st.fixidx = fixidx.data();
      st.conefixofs = fixofs.data();
      st.fixval = fixval.data();
    }
    sysenvt *sys = ce->env.get();
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0), pos(0.5, 2.0);
    const int32_t m = st.numcon, n = st.numvar, nl = ce->nl();
    const int32_t nb = intpntco_nbnd(&st);
    Vec adense(static_cast<size_t>(m) * n);
    for (auto &a : adense) a = u(g);
    // Fixed entries carry no constraint coefficients (their values are part
    // of the right-hand sides).
    for (int32_t j : fixidx)
      for (int32_t i = 0; i < m; ++i) adense[i + static_cast<size_t>(j) * m] = 0.0;
    A = makespmat(sys, ce->menv, m, n, adense);
    st.amat = A;
    // One data matrix per row in the 2x2 block, and an objective.
    bara = mosm_create(sys, ce->menv, m, 1, m, 3 * m);
    mosm_addrows(bara, m);
    mosm_beginblock(bara, 2);
    for (int32_t r = 0; r < m; ++r) {
      const int32_t rows[3] = {0, 1, 1}, cols[3] = {0, 0, 1};
      const double vals[3] = {u(g), u(g), u(g)};
      mosm_addmat(bara, r, 3, rows, cols, vals);
    }
    mosm_endblock(bara);
    barc = mosm_create(sys, ce->menv, 1, 1, 1, 3);
    mosm_addrows(barc, 1);
    mosm_beginblock(barc, 2);
    {
      const int32_t rows[2] = {0, 1}, cols[2] = {0, 1};
      const double vals[2] = {1.0, 2.0};
      mosm_addmat(barc, 0, 2, rows, cols, vals);
    }
    mosm_endblock(barc);
    st.sdpcon = bara;
    st.sdpobj = barc;
    randomproblemdata(st, g, c, b, bz);
    // Scaling.
    intpntco_iter &sc = ce->sc;
    bndscale.resize(nb);
    for (auto &a : bndscale) a = pos(g);
    scale.assign(n, 1.0);
    scale[0] = 1.0 / bndscale[0];
    scale[1] = 1.0 / bndscale[1];
    scale[2] = 1.0 / std::sqrt(bndscale[2] * bndscale[2] + bndscale[3] * bndscale[3]);
    const int32_t nqr = intpntco_nqr(&st);
    nediag.assign(n, 0.0);
    lru.assign(n - nl, 0.0);
    lrv.assign(n - nl, 0.0);
    conework.assign(2 * (n - nl), 0.0);
    lrcoef.assign(2 * st.numcone, 0.0);
    lrcoefinv.assign(2 * st.numcone, 0.0);
    sc.nediag = nediag.data();
    sc.lru = lru.data();
    sc.lrv = lrv.data();
    sc.conework = conework.data();
    sc.lrcoef = lrcoef.data();
    sc.lrcoefinv = lrcoefinv.data();
    eta.resize(nqr);
    wpoint.resize(n - nl);
    for (int32_t k = 0; k < nqr; ++k) {
      eta[k] = pos(g);
      const int32_t p = ce->conestart[k] - nl, len = ce->conestart[k + 1] - ce->conestart[k];
      Vec h = hyperpoint(g, len);
      std::copy(h.begin(), h.end(), wpoint.begin() + p);
    }
    G = {1.2, 0.3, -0.2, 0.9};
    sc.scale = scale.data();
    sc.bndscale = bndscale.data();
    sc.eta = eta.data();
    sc.wpoint = wpoint.data();
    sc.sdpscaling = G.data();
    sc.tauscale = 1.3;
    if (bounded) intpntco_nescale(&st, &sc);
    // objx = T c (W^-1 on the cones), objX = R' C R.
    objx = c;
    intpntco_applyqscaling(&st, sc.eta, sc.wpoint, objx.data() + nl, 1);
    objX.assign(st.sdplen, 0.0);
    const double one = 1.0;
    mosm_multy(barc, 0.0, objX.data(), 1.0, &one);
    intpntco_applysdpscaling(&st, G.data(), objX.data(), objX.data(), 1, ce->w());
    sc.objx = objx.data();
    sc.objX = objX.data();
    attachcolsol(sc, colsol, n, st.sdplen, nb, 3, m);
    st.backend = densebackend();
    st.backenddata = &dense;
  }
  ~NewtonCase() {
    mosm_free(&bara);
    mosm_free(&barc);
    spmat_destroy(&A);
    delete ce;
  }
};

TEST(ConicNewton, RefinedSolveInvertsTheOperator) {
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u}) {
    NewtonCase nc(seed, seed > 3, seed > 5);
    ASSERT_EQ(nc.ce->st.runstatus, 0);
    intpntcot &st = nc.ce->st;
    intpntco_iter &sc = nc.ce->sc;
    ASSERT_EQ(DenseBackend::factor(&st, &sc, &nc.dense), 0);
    const int32_t m = st.numcon, n = st.numvar, nb = intpntco_nbnd(&st);
    const int64_t nbar = st.sdplen;
    std::mt19937 g(seed + 100);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int32_t nfx = st.numfix;
    Vec rx(n + nbar), rz(nb), rf(nfx + 1), ry(m);
    for (auto &a : rx) a = u(g);
    for (auto &a : rz) a = u(g);
    for (auto &a : ry) a = u(g);
    for (auto &a : rf) a = u(g);
    const double rg = u(g);
    // The tau column from the data (the column of the operator that multiplies dtau).
    Vec gx(n + nbar), gz(nb), gf(nfx + 1), gy(m);
    for (int32_t i = 0; i < nfx; ++i) gf[i] = st.fixval[i] / sc.tauscale;
    for (int32_t i = 0; i < n; ++i) gx[i] = -sc.objx[i] / sc.tauscale;
    for (int64_t i = 0; i < nbar; ++i) gx[n + i] = -sc.objX[i] / sc.tauscale;
    for (int32_t i = 0; i < nb; ++i) gz[i] = st.bndval[i] * sc.bndscale[i] / sc.tauscale;
    for (int32_t i = 0; i < m; ++i) gy[i] = st.rhsb[i] / sc.tauscale;
    for (int32_t refine : {0, 1}) {
      Vec x(n), X(nbar), z(nb), f(nfx + 1), y(m);
      double dtau = 0.0;
      intpntco_refinedsolve(&st, &sc, x.data(), X.data(), z.data(), f.data(), y.data(), &dtau,
                            gx.data(), gz.data(), gf.data(), gy.data(), rx.data(), rz.data(),
                            rf.data(), ry.data(), &rg, 1, refine, nc.ce->w());
      ASSERT_EQ(st.status, 0);
      Vec ey(m), ez(nb), ef(nfx + 1), ex(n + nbar);
      double eg = 0.0;
      intpntco_newtonresidual(&st, &sc, x.data(), X.data(), z.data(), y.data(), f.data(), dtau,
                              rx.data(), rz.data(), rf.data(), ry.data(), &rg, ey.data(),
                              ez.data(), ef.data(), ex.data(), &eg, true, nc.ce->w());
      for (double e : ey) EXPECT_NEAR(e, 0.0, 1e-9) << "seed " << seed;
      for (double e : ez) EXPECT_NEAR(e, 0.0, 1e-9) << "seed " << seed;
      for (int32_t i = 0; i < nfx; ++i) EXPECT_NEAR(ef[i], 0.0, 1e-9) << "seed " << seed;
      for (double e : ex) EXPECT_NEAR(e, 0.0, 1e-9) << "seed " << seed;
      EXPECT_NEAR(eg, 0.0, 1e-9) << "seed " << seed;
    }
  }
}

TEST(ConicNewton, ResidualOfZeroDirectionIsMinusRightHandSide) {
  NewtonCase nc(9);
  intpntcot &st = nc.ce->st;
  intpntco_iter &sc = nc.ce->sc;
  const int32_t m = st.numcon, n = st.numvar, nb = intpntco_nbnd(&st);
  const int64_t nbar = st.sdplen;
  Vec zx(n), zX(nbar), zz(nb), zf(1), zy(m);
  Vec rx(n + nbar, 0.5), rz(nb, -0.25), rf(1), ry(m, 2.0);
  const double rg = 3.0;
  Vec ey(m), ez(nb), ef(1), ex(n + nbar);
  double eg = 0.0;
  intpntco_newtonresidual(&st, &sc, zx.data(), zX.data(), zz.data(), zy.data(), zf.data(), 0.0,
                          rx.data(), rz.data(), rf.data(), ry.data(), &rg, ey.data(), ez.data(),
                          ef.data(), ex.data(), &eg, true, nc.ce->w());
  for (double e : ey) EXPECT_DOUBLE_EQ(e, -2.0);
  for (double e : ez) EXPECT_DOUBLE_EQ(e, 0.25);
  for (double e : ex) EXPECT_DOUBLE_EQ(e, -0.5);
  EXPECT_DOUBLE_EQ(eg, -3.0);
}

// At a point that satisfies every linear equation of the homogeneous model
// (primal, bound, fixed and dual residuals zero, bound duals summing to
// zero, kappa + cx - by = 0) the residual right-hand side holds only f times
// the scaled complementarity points: lambda on the cones (the heads of the
// rotated cone turned back) and the eigenvalues on the diagonal of the
// semidefinite block. A gap of the objectives shows in the gap row alone.
TEST(ConicNewton, ResidualRightHandSideAtAConsistentPoint)
{
  for (double f : {0.0, 0.4, 1.0}) {
    SCOPED_TRACE(f);
    NewtonCase nc(11, true, true);
    intpntcot &st = nc.ce->st;
    intpntco_iter &sc = nc.ce->sc;
    const int32_t m = st.numcon, n = st.numvar, nb = intpntco_nbnd(&st), nfx = st.numfix;
    const int32_t nl = intpntco_nlin(&st);
    const int64_t nbar = st.sdplen;
    std::mt19937 g(77);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    sc.taulambda = 0.8;
    const double tau = sc.taulambda / sc.tauscale, kappa = sc.taulambda * sc.tauscale;
    Vec x(n), yb(nb), yf(nfx), zt(nb), t(nb), p(m), q(n), qbar(nbar), lambda(n - nl);
    Vec lambdasdp(st.sdpvecofs[st.numsdp]);
    for (auto *v : {&x, &yb, &yf, &lambda, &lambdasdp})
      for (auto &a : *v) a = u(g);
    for (int32_t i = 0; i < nfx; ++i) x[st.fixidx[i]] = tau * st.fixval[i];
    for (int32_t i = 0; i < m; ++i) p[i] = tau * st.rhsb[i];
    for (int32_t i = 0; i < nb; ++i) {
      t[i] = tau * st.bndval[i];
      zt[i] = -yb[i];
    }
    intpntco_bndmap(&st, -1.0, x.data(), t.data(), 0);
    for (int32_t i = 0; i < n; ++i) q[i] = tau * st.objc[i];
    intpntco_bndmap(&st, -1.0, yb.data(), q.data(), 1);
    for (int32_t i = 0; i < nfx; ++i) q[st.fixidx[i]] -= yf[i];
    const double one = 1.0;
    mosm_multy(st.sdpobj, 0.0, qbar.data(), tau, &one);
    st.xpoint = x.data();
    st.bndslack = t.data();
    st.bnddual = yb.data();
    st.fixdual = yf.data();
    st.bndslackdual = zt.data();
    sc.auxprimal = p.data();
    sc.auxdual = q.data();
    sc.auxdualsdp = qbar.data();
    sc.lambda = lambda.data();
    sc.lambdasdp = lambdasdp.data();
    sc.cx = 0.3;
    sc.by = 0.3 + kappa;
    Vec ry(m, 9.0), rz(nb, 9.0), rf(nfx, 9.0), rx(n + nbar, 9.0), rw(nb, 9.0);
    double rg = 9.0;
    double gap = intpntco_residualrhs(&st, &sc, f, ry.data(), rz.data(), rf.data(), rx.data(),
                                      rw.data(), &rg, nc.ce->w());
    EXPECT_DOUBLE_EQ(-kappa, gap);
    EXPECT_NEAR(0.0, rg, 1e-14);
    for (auto *v : {&ry, &rz, &rf, &rw})
      for (double a : *v) EXPECT_NEAR(0.0, a, 1e-13);
    Vec want(n + nbar, 0.0);
    for (int32_t i = nl; i < n; ++i) want[i] = f * lambda[i - nl];
    const int32_t r = st.conestart[st.numquad] - nl;
    want[nl + r] = f * (lambda[r] + lambda[r + 1]) / std::sqrt(2.0);
    want[nl + r + 1] = f * (lambda[r] - lambda[r + 1]) / std::sqrt(2.0);
    for (int32_t c = 0, pos = 0; c < st.sdpdim[0]; pos += st.sdpdim[0] - c, ++c)
      want[n + pos] = f * lambdasdp[c];
    for (int64_t i = 0; i < n + nbar; ++i) EXPECT_NEAR(want[i], rx[i], 1e-12) << "entry " << i;
    // An objective gap enters the gap row only.
    sc.cx += 0.25;
    gap = intpntco_residualrhs(&st, &sc, f, ry.data(), rz.data(), rf.data(), rx.data(), rw.data(),
                               &rg, nc.ce->w());
    EXPECT_DOUBLE_EQ(0.25 - kappa, gap);
    EXPECT_NEAR(-f * 0.25, rg, 1e-14);
    for (double a : ry) EXPECT_NEAR(0.0, a, 1e-13);
  }
}

}  // namespace

namespace {

// The normal-equation data of the simple cones (the diagonal plus the
// weighted low-rank columns) equals the product of the scaling callbacks
// S00 S01 = W^-2 that the solve applies, cone by cone.
TEST(ConicNewton, NormalScalingMatchesCallbacks) {
  Layout l;
  l.numbnd1 = 1;
  l.quad = {3, 4, 1};
  l.rot = {3, 2};
  ConicEnv ce(l);
  intpntcot &st = ce.st;
  intpntco_iter &sc = ce.sc;
  std::mt19937 g(4);
  std::uniform_real_distribution<double> pos(0.5, 2.0);
  const int32_t n = st.numvar, nl = ce.nl(), nqr = intpntco_nqr(&st);
  Vec scale(n), nediag(n), bndscale = {1.5}, eta(nqr), wpoint(n - nl);
  for (int32_t k = 0; k < nqr; ++k) {
    eta[k] = pos(g);
    const int32_t p = ce.conestart[k] - nl, len = ce.conestart[k + 1] - ce.conestart[k];
    Vec h = hyperpoint(g, len);
    std::copy(h.begin(), h.end(), wpoint.begin() + p);
  }
  sc.scale = scale.data();
  sc.nediag = nediag.data();
  sc.bndscale = bndscale.data();
  sc.eta = eta.data();
  sc.wpoint = wpoint.data();
  // Two columns per cone over all its entries (the second's values are
  // written only at its head entries).
  spm32t *W = spm32_create(ce.env.get(), ce.menv, 2 * nqr, n, 2 * (n - nl));
  int64_t p = 0;
  for (int32_t k = 0; k < nqr; ++k) {
    const int32_t s = ce.conestart[k], len = ce.conestart[k + 1] - s;
    const int32_t heads = k < st.numquad ? 1 : 2;
    W->colstart[2 * k] = p;
    W->colnnz[2 * k] = len;
    for (int32_t i = 0; i < len; ++i) W->rowidx[p++] = s + i;
    W->colstart[2 * k + 1] = p;
    W->colnnz[2 * k + 1] = heads;
    for (int32_t i = 0; i < heads; ++i) W->rowidx[p++] = s + i;
  }
  Vec weight(2 * nqr);
  st.lrcols = W;
  st.lrweight = weight.data();
  intpntco_nescale(&st, &sc);
  ASSERT_EQ(st.runstatus, 0);
  EXPECT_NEAR(nediag[0], 1.0 / (1.5 * 1.5), 1e-15);
  intpntco_cbcontext ctx{&st, &sc, sc.scale};
  for (int32_t j = 0; j < n; ++j) {
    Vec e(n, 0.0);
    e[j] = 1.0;
    double *v = e.data();
    intpntco_mulscaling_cb(&ctx, 0, 1, 1, &v);
    intpntco_mulscaling_cb(&ctx, 0, 0, 1, &v);
    Vec ref(n, 0.0);
    ref[j] = nediag[j];
    for (int32_t c = 0; c < 2 * nqr; ++c) {
      const double *vals = W->values + W->colstart[c];
      const int32_t *rows = W->rowidx + W->colstart[c];
      double wj = 0.0;
      for (int32_t q = 0; q < W->colnnz[c]; ++q)
        if (rows[q] == j) wj = vals[q];
      for (int32_t q = 0; q < W->colnnz[c]; ++q) ref[rows[q]] += weight[c] * vals[q] * wj;
    }
    for (int32_t i = 0; i < n; ++i) EXPECT_NEAR(e[i], ref[i], 1e-12) << i << "," << j;
  }
  spm32_destroy(&W);
}

}  // namespace

namespace {

// The scaling record over the test's vectors.
void attach(intpntco_iter &sc, Vec &scale, Vec &nediag, Vec &bndscale, Vec &eta, Vec &wpoint,
            Vec &lru, Vec &lrv, Vec &conework, Vec &lrcoef, Vec &lrcoefinv)
{
  sc.scale = scale.data();
  sc.nediag = nediag.data();
  sc.bndscale = bndscale.data();
  sc.eta = eta.data();
  sc.wpoint = wpoint.data();
  sc.lru = lru.data();
  sc.lrv = lrv.data();
  sc.conework = conework.data();
  sc.lrcoef = lrcoef.data();
  sc.lrcoefinv = lrcoefinv.data();
}

// Dense inverse of a small symmetric positive definite matrix.
Mat inverse(Mat A, int32_t n) {
  Mat I(static_cast<size_t>(n) * n, 0.0);
  for (int32_t i = 0; i < n; ++i) I[i + i * n] = 1.0;
  for (int32_t c = 0; c < n; ++c) {
    const double piv = A[c + c * n];
    for (int32_t j = 0; j < n; ++j) {
      A[c + j * n] /= piv;
      I[c + j * n] /= piv;
    }
    for (int32_t r = 0; r < n; ++r) {
      if (r == c) continue;
      const double f = A[r + c * n];
      for (int32_t j = 0; j < n; ++j) {
        A[r + j * n] -= f * A[c + j * n];
        I[r + j * n] -= f * I[c + j * n];
      }
    }
  }
  return I;
}

// Bounded cones: the product form applied by the scaling callbacks and the
// normal-equation data both equal the inverse of the cone's block
// H = W^2 + B' diag(v^2) B (the NT scaling plus its bound slacks).
TEST(ConicNewton, BoundedConeScalingIsInverseOfItsBlock) {
  Layout l;
  l.numbnd1 = 1;
  l.quad = {4};
  l.rot = {4};
  ConicEnv ce(l);
  intpntcot &st = ce.st;
  intpntco_iter &sc = ce.sc;
  st.densequad = 0;
  st.denserot = 0;
  ce.cnt1[0] = 1;  // quadratic head: one slack
  ce.cnt3[1] = 1;  // quadratic tail: one ranged entry
  ce.cnt1[3] = 1;  // rotated tail: one slack
  ce.firstslack[0] = 1;
  ce.firstslack[1] = 4;
  st.numbnd4 = 4;
  std::mt19937 g(8);
  std::uniform_real_distribution<double> pos(0.5, 2.0);
  const int32_t n = st.numvar, nl = ce.nl(), nb = intpntco_nbnd(&st);
  Vec scale(n), nediag(n), bndscale(nb), eta = {pos(g), pos(g)}, wpoint(n - nl);
  for (auto &v : bndscale) v = pos(g);
  for (int32_t k = 0; k < 2; ++k) {
    Vec h = hyperpoint(g, 4);
    std::copy(h.begin(), h.end(), wpoint.begin() + 4 * k);
  }
  Vec lru(n - nl), lrv(n - nl), conework(2 * (n - nl)), lrcoef(4), lrcoefinv(4);
  attach(sc, scale, nediag, bndscale, eta, wpoint, lru, lrv, conework, lrcoef, lrcoefinv);
  spm32t *W = spm32_create(ce.env.get(), ce.menv, 4, n, 16);
  for (int32_t c = 0; c < 4; ++c) {
    const int32_t s = ce.conestart[c / 2];
    W->colstart[c] = 4 * c;
    W->colnnz[c] = 4;
    for (int32_t i = 0; i < 4; ++i) W->rowidx[4 * c + i] = s + i;
  }
  Vec weight(4);
  st.lrcols = W;
  st.lrweight = weight.data();
  intpntco_nescale(&st, &sc);
  ASSERT_EQ(st.runstatus, 0);
  // The dense block of each cone and its inverse.
  const double extra[2][4] = {
      {bndscale[1] * bndscale[1], bndscale[2] * bndscale[2] + bndscale[3] * bndscale[3], 0, 0},
      {0, 0, bndscale[4] * bndscale[4], 0}};
  intpntco_cbcontext ctx{&st, &sc, sc.scale};
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t s = ce.conestart[k];
    Mat Wm(16, 0.0);
    for (int32_t j = 0; j < 4; ++j) {
      Vec e(n, 0.0);
      e[s + j] = 1.0;
      intpntco_applyqscaling(&st, sc.eta, sc.wpoint, e.data() + nl, 0);
      for (int32_t i = 0; i < 4; ++i) Wm[i + 4 * j] = e[s + i];
    }
    Mat H = matmul(Wm, Wm, 4);
    for (int32_t i = 0; i < 4; ++i) H[i + 4 * i] += extra[k][i];
    const Mat Hi = inverse(H, 4);
    for (int32_t j = 0; j < 4; ++j) {
      Vec e(n, 0.0);
      e[s + j] = 1.0;
      double *v = e.data();
      intpntco_mulscaling_cb(&ctx, 0, 1, 1, &v);
      intpntco_mulscaling_cb(&ctx, 0, 0, 1, &v);
      Vec ref(4, 0.0);
      ref[j] = nediag[s + j];
      for (int32_t c = 2 * k; c < 2 * k + 2; ++c) {
        const double *vals = W->values + W->colstart[c];
        for (int32_t i = 0; i < 4; ++i) ref[i] += weight[c] * vals[i] * vals[j];
      }
      for (int32_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(e[s + i], Hi[i + 4 * j], 1e-10) << "cone " << k << " (" << i << "," << j << ")";
        EXPECT_NEAR(ref[i], Hi[i + 4 * j], 1e-10) << "cone " << k << " (" << i << "," << j << ")";
      }
    }
  }
  spm32_destroy(&W);
}

}  // namespace

namespace {

// Cones with skipped (fixed) entries: on the participating entries the
// scaling callbacks and the normal-equation data (diagonal, low-rank
// columns, the column pair of a rotated cone with a fixed first head) equal
// the inverse of the principal block of H = W^2 + B' diag(v^2) B.
TEST(ConicNewton, SkippedEntriesUseThePrincipalBlock) {
  Layout l;
  l.quad = {4};
  l.rot = {4, 5};
  ConicEnv ce(l);
  intpntcot &st = ce.st;
  intpntco_iter &sc = ce.sc;
  st.densequad = 0;
  st.denserot = 0;
  ce.cnt4[0] = 1;  // quadratic: head and last entry fixed
  ce.cnt4[1] = 1;
  ce.cnt4[2] = 1;  // rotated 1: first head fixed, nothing else
  ce.cnt4[4] = 1;  // rotated 2: first head fixed, one lower-bounded tail entry
  ce.cnt1[5] = 1;
  ce.firstslack[0] = ce.firstslack[1] = ce.firstslack[2] = 0;
  st.numbnd3 = 1;
  std::mt19937 g(12);
  std::uniform_real_distribution<double> pos(0.5, 2.0);
  const int32_t n = st.numvar, nb = intpntco_nbnd(&st);
  Vec scale(n), nediag(n), bndscale = {pos(g)}, eta = {pos(g), pos(g), pos(g)}, wpoint(n);
  for (int32_t k = 0; k < 3; ++k) {
    const int32_t len = ce.conestart[k + 1] - ce.conestart[k];
    Vec h = hyperpoint(g, len);
    std::copy(h.begin(), h.end(), wpoint.begin() + ce.conestart[k]);
  }
  ASSERT_EQ(nb, 1);
  Vec lru(n), lrv(n), conework(2 * n), lrcoef(6), lrcoefinv(6);
  attach(sc, scale, nediag, bndscale, eta, wpoint, lru, lrv, conework, lrcoef, lrcoefinv);
  // W: one column over entries 1..2 of the quadratic cone, two over entries
  // 1..4 of the second rotated cone; the pair of the first rotated cone.
  const int32_t q0 = ce.conestart[0], r1 = ce.conestart[1], r2 = ce.conestart[2];
  spm32t *W = spm32_create(ce.env.get(), ce.menv, 3, n, 10);
  W->colstart[0] = 0;
  W->colnnz[0] = 2;
  W->rowidx[0] = q0 + 1;
  W->rowidx[1] = q0 + 2;
  for (int32_t c = 1; c < 3; ++c) {
    W->colstart[c] = 2 + 4 * (c - 1);
    W->colnnz[c] = 4;
    for (int32_t i = 0; i < 4; ++i) W->rowidx[W->colstart[c] + i] = r2 + 1 + i;
  }
  spm32t *P = spm32_create(ce.env.get(), ce.menv, 1, n, 3);
  spm32t *Q = spm32_create(ce.env.get(), ce.menv, 1, n, 1);
  P->colnnz[0] = 3;
  for (int32_t i = 0; i < 3; ++i) P->rowidx[i] = r1 + 1 + i;
  Q->colnnz[0] = 1;
  Q->rowidx[0] = r1 + 1;
  Vec weight(3);
  st.lrcols = W;
  st.lrweight = weight.data();
  st.pairp = P;
  st.pairq = Q;
  intpntco_nescale(&st, &sc);
  ASSERT_EQ(st.runstatus, 0);
  // Dense normal data.
  Mat N(static_cast<size_t>(n) * n, 0.0);
  for (int32_t i = 0; i < n; ++i) N[i + static_cast<size_t>(i) * n] = nediag[i];
  for (int32_t c = 0; c < 3; ++c)
    for (int32_t a = 0; a < W->colnnz[c]; ++a)
      for (int32_t b = 0; b < W->colnnz[c]; ++b)
        N[W->rowidx[W->colstart[c] + a] + static_cast<size_t>(W->rowidx[W->colstart[c] + b]) * n] +=
            weight[c] * W->values[W->colstart[c] + a] * W->values[W->colstart[c] + b];
  for (int32_t a = 0; a < 3; ++a) {
    const int32_t ra = P->rowidx[a], rq = Q->rowidx[0];
    const double v = P->values[a] * Q->values[0];
    N[ra + static_cast<size_t>(rq) * n] += v;
    N[rq + static_cast<size_t>(ra) * n] += v;
  }
  intpntco_cbcontext ctx{&st, &sc, sc.scale};
  struct Part {
    int32_t start, from, to;  // participating entries [from, to) of the cone at start
    double extra[5];
  };
  const Part parts[] = {{q0, 1, 3, {0, 0, 0, 0, 0}},
                        {r1, 1, 4, {0, 0, 0, 0, 0}},
                        {r2, 1, 5, {0, 0, bndscale[0] * bndscale[0], 0, 0}}};
  for (const Part &pt : parts) {
    const int32_t k = pt.start == q0 ? 0 : (pt.start == r1 ? 1 : 2);
    const int32_t len = ce.conestart[k + 1] - pt.start;
    Mat Wm(static_cast<size_t>(len) * len);
    for (int32_t j = 0; j < len; ++j) {
      Vec e(n, 0.0);
      e[pt.start + j] = 1.0;
      intpntco_applyqscaling(&st, sc.eta, sc.wpoint, e.data(), 0);
      for (int32_t i = 0; i < len; ++i) Wm[i + static_cast<size_t>(j) * len] = e[pt.start + i];
    }
    const Mat H = matmul(Wm, Wm, len);
    const int32_t r = pt.to - pt.from;
    Mat Hr(static_cast<size_t>(r) * r);
    for (int32_t i = 0; i < r; ++i)
      for (int32_t j = 0; j < r; ++j)
        Hr[i + static_cast<size_t>(j) * r] =
            H[(pt.from + i) + static_cast<size_t>(pt.from + j) * len] + (i == j ? pt.extra[pt.from + i] : 0.0);
    const Mat Hi = inverse(Hr, r);
    for (int32_t j = 0; j < r; ++j) {
      Vec e(n, 0.0);
      e[pt.start + pt.from + j] = 1.0;
      double *v = e.data();
      intpntco_mulscaling_cb(&ctx, 0, 1, 1, &v);
      intpntco_mulscaling_cb(&ctx, 0, 0, 1, &v);
      for (int32_t i = 0; i < r; ++i) {
        const int32_t gi = pt.start + pt.from + i, gj = pt.start + pt.from + j;
        EXPECT_NEAR(e[gi], Hi[i + static_cast<size_t>(j) * r], 1e-10) << "cone " << k;
        EXPECT_NEAR(N[gi + static_cast<size_t>(gj) * n], Hi[i + static_cast<size_t>(j) * r], 1e-10)
            << "cone " << k << " normal data";
      }
    }
  }
  spm32_destroy(&W);
  spm32_destroy(&P);
  spm32_destroy(&Q);
}

}  // namespace
