// The Newton system of the conic interior point: the reduced and refined
// solves must invert the operator defined by the Newton residual. A dense
// normal-equation back end stands in for the factorization; a random
// problem with bounded linear variables, quadratic and rotated cones and a
// semidefinite block is solved for a random right-hand side, and the
// operator applied to the solution must give the right-hand side back.
#include "conic_fixture.h"

namespace {

struct NewtonCase {
  Layout layout;
  ConicEnv *ce = nullptr;
  spmatt *A = nullptr;
  mosmt *bara = nullptr, *barc = nullptr;
  DenseBackend dense;
  Vec c, b, bz, objx, objX, scale, bndscale, eta, wpoint, G, colsol[5];

  explicit NewtonCase(uint32_t seed) {
    layout.numbnd1 = 2;
    layout.numbnd2 = 1;
    layout.quad = {3, 2};
    layout.rot = {3};
    layout.sdp = {2};
    layout.m = 4;
    ce = new ConicEnv(layout);
    intpntcot &st = ce->st;
    sysenvt *sys = ce->env.get();
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0), pos(0.5, 2.0);
    const int32_t m = st.numcon, n = st.numvar, nl = ce->nl();
    const int32_t nb = intpntco_nbnd(&st);
    Vec adense(static_cast<size_t>(m) * n);
    for (auto &a : adense) a = u(g);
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
    c.resize(n);
    b.resize(m);
    bz.resize(nb);
    for (auto &a : c) a = u(g);
    for (auto &a : b) a = u(g);
    for (auto &a : bz) a = u(g);
    st.objc = c.data();
    st.rhsb = b.data();
    st.bndval = bz.data();
    // Scaling.
    intpntco_scalingt &sc = ce->sc;
    bndscale.resize(nb);
    for (auto &a : bndscale) a = pos(g);
    scale.assign(n, 1.0);
    scale[0] = 1.0 / bndscale[0];
    scale[1] = 1.0 / bndscale[1];
    scale[2] = 1.0 / std::sqrt(bndscale[2] * bndscale[2] + bndscale[3] * bndscale[3]);
    const int32_t nqr = intpntco_nqr(&st);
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
    // objx = T c (W^-1 on the cones), objX = R' C R.
    objx = c;
    intpntco_mulqcones(&st, sc.eta, sc.wpoint, objx.data() + nl, 1);
    objX.assign(st.sdplen, 0.0);
    const double one = 1.0;
    mosm_multy(barc, 0.0, objX.data(), 1.0, &one);
    intpntco_sdpscale(&st, G.data(), objX.data(), objX.data(), 1, ce->w());
    sc.objx = objx.data();
    sc.objX = objX.data();
    colsol[0].resize(n);
    colsol[1].resize(st.sdplen);
    colsol[2].resize(nb);
    colsol[3].resize(1);
    colsol[4].resize(m);
    sc.colsolx = colsol[0].data();
    sc.colsolX = colsol[1].data();
    sc.colsolz = colsol[2].data();
    sc.colsolf = colsol[3].data();
    sc.colsoly = colsol[4].data();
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
  for (uint32_t seed : {1u, 2u, 3u}) {
    NewtonCase nc(seed);
    intpntcot &st = nc.ce->st;
    intpntco_scalingt &sc = nc.ce->sc;
    ASSERT_EQ(DenseBackend::factor(&st, &sc, &nc.dense), 0);
    const int32_t m = st.numcon, n = st.numvar, nb = intpntco_nbnd(&st);
    const int64_t nbar = st.sdplen;
    std::mt19937 g(seed + 100);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Vec rx(n + nbar), rz(nb), rf(1), ry(m);
    for (auto &a : rx) a = u(g);
    for (auto &a : rz) a = u(g);
    for (auto &a : ry) a = u(g);
    const double rg = u(g);
    // The tau column from the data (the column of the operator that multiplies dtau).
    Vec gx(n + nbar), gz(nb), gf(1), gy(m);
    for (int32_t i = 0; i < n; ++i) gx[i] = -sc.objx[i] / sc.tauscale;
    for (int64_t i = 0; i < nbar; ++i) gx[n + i] = -sc.objX[i] / sc.tauscale;
    for (int32_t i = 0; i < nb; ++i) gz[i] = st.bndval[i] * sc.bndscale[i] / sc.tauscale;
    for (int32_t i = 0; i < m; ++i) gy[i] = st.rhsb[i] / sc.tauscale;
    for (int32_t refine : {0, 1}) {
      Vec x(n), X(nbar), z(nb), f(1), y(m);
      double dtau = 0.0;
      intpntco_refinedsolve(&st, &sc, x.data(), X.data(), z.data(), f.data(), y.data(), &dtau,
                            gx.data(), gz.data(), gf.data(), gy.data(), rx.data(), rz.data(),
                            rf.data(), ry.data(), &rg, 1, refine, nc.ce->w());
      ASSERT_EQ(st.status, 0);
      Vec ey(m), ez(nb), ef(1), ex(n + nbar);
      double eg = 0.0;
      intpntco_newtonresidual(&st, &sc, x.data(), X.data(), z.data(), y.data(), f.data(), dtau,
                              rx.data(), rz.data(), rf.data(), ry.data(), &rg, ey.data(),
                              ez.data(), ef.data(), ex.data(), &eg, true, nc.ce->w());
      for (double e : ey) EXPECT_NEAR(e, 0.0, 1e-9) << "seed " << seed;
      for (double e : ez) EXPECT_NEAR(e, 0.0, 1e-9) << "seed " << seed;
      for (double e : ex) EXPECT_NEAR(e, 0.0, 1e-9) << "seed " << seed;
      EXPECT_NEAR(eg, 0.0, 1e-9) << "seed " << seed;
    }
  }
}

TEST(ConicNewton, ResidualOfZeroDirectionIsMinusRightHandSide) {
  NewtonCase nc(9);
  intpntcot &st = nc.ce->st;
  intpntco_scalingt &sc = nc.ce->sc;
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

}  // namespace
