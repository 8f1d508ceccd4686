// The search-direction assembly of the conic interior point: whatever the
// solve returns, the primal and dual parts of the direction it hands back
// meet the linearized complementarity of every family in the scaled space,
// lambda o (dx + ds) = sigma e - d - lambda o lambda (full mode) or -d
// (corrector mode), o the Jordan product of the family; with the keep flag
// clear and in corrector mode the whole direction is zero.
#include "conic_fixture.h"

namespace {

struct DirCase {
  Layout layout;
  ConicEnv *ce = nullptr;
  spmatt *A = nullptr;
  DenseBackend dense;
  Vec c, b, bz, scale, bndscale, eta, wpoint, lambda, lambdab, objx, colsol[5];
  Vec xpoint, bndslack, bnddual, bndslackdual, auxprimal, auxdual;

  DirCase()
  {
    layout.numbnd1 = 2;
    layout.quad = {3, 1};
    layout.rot = {3};
    layout.m = 2;
    ce = new ConicEnv(layout);
    intpntcot &st = ce->st;
    intpntco_iter &sc = ce->sc;
    std::mt19937 g(17);
    std::uniform_real_distribution<double> u(-1.0, 1.0), pos(0.5, 2.0);
    const int32_t m = st.numcon, n = st.numvar, nl = ce->nl(), nc = n - nl;
    const int32_t nb = intpntco_nbnd(&st), nqr = intpntco_nqr(&st);
    Vec adense(static_cast<size_t>(m) * n);
    for (auto &a : adense) a = u(g);
    A = makespmat(ce->env.get(), ce->menv, m, n, adense);
    st.amat = A;
    randomproblemdata(st, g, c, b, bz);
    bndscale.resize(nb);
    for (auto &a : bndscale) a = pos(g);
    scale.assign(n, 1.0);
    for (int32_t i = 0; i < nl; ++i) scale[i] = 1.0 / bndscale[i];
    eta.resize(nqr);
    wpoint.resize(nc);
    lambda.resize(nc);
    for (int32_t k = 0; k < nqr; ++k) {
      eta[k] = pos(g);
      const int32_t p = st.conestart[k] - nl, len = st.conestart[k + 1] - st.conestart[k];
      const Vec h = hyperpoint(g, len), l = hyperpoint(g, len);
      std::copy(h.begin(), h.end(), wpoint.begin() + p);
      const double r = pos(g);
      for (int32_t i = 0; i < len; ++i) lambda[p + i] = r * l[i];
    }
    lambdab.resize(nb);
    for (auto &a : lambdab) a = pos(g);
    sc.scale = scale.data();
    sc.bndscale = bndscale.data();
    sc.eta = eta.data();
    sc.wpoint = wpoint.data();
    sc.lambda = lambda.data();
    sc.lambdab = lambdab.data();
    sc.taulambda = 0.8;
    sc.tauscale = 1.3;
    sc.mu = 0.6;
    objx = c;
    intpntco_mulqcones(&st, sc.eta, sc.wpoint, objx.data() + nl, 1);
    sc.objx = objx.data();
    // The current point, read by the residual part only.
    xpoint.resize(n);
    bndslack.resize(nb);
    bnddual.resize(nb);
    bndslackdual.resize(nb);
    auxprimal.resize(m);
    auxdual.resize(n);
    for (Vec *v : {&xpoint, &bndslack, &bnddual, &bndslackdual, &auxprimal, &auxdual})
      for (auto &a : *v) a = u(g);
    st.xpoint = xpoint.data();
    st.bndslack = bndslack.data();
    st.bnddual = bnddual.data();
    st.bndslackdual = bndslackdual.data();
    sc.auxprimal = auxprimal.data();
    sc.auxdual = auxdual.data();
    sc.cx = 0.3;
    sc.by = -0.2;
    attachcolsol(sc, colsol, n, 1, nb, 1, m);
    st.backend = densebackend();
    st.backenddata = &dense;
  }
  ~DirCase()
  {
    spmat_destroy(&A);
    delete ce;
  }
};

TEST(ConicSearchDirection, LinearizedComplementarityOfEveryFamily)
{
  DirCase dc;
  intpntcot &st = dc.ce->st;
  intpntco_iter &sc = dc.ce->sc;
  ASSERT_EQ(DenseBackend::factor(&st, &sc, &dc.dense), 0);
  const int32_t m = st.numcon, n = st.numvar, nl = dc.ce->nl(), nc = n - nl;
  const int32_t nb = intpntco_nbnd(&st), nqr = intpntco_nqr(&st);
  // The tau column solve the assembly reuses.
  {
    Vec x(n), X(1), z(nb), f(1), y(m), gx(n), gz(nb), gf(1), gy(m), rz(nb), ry(m);
    for (int32_t i = 0; i < n; ++i) gx[i] = -sc.objx[i] / sc.tauscale;
    for (int32_t i = 0; i < nb; ++i) gz[i] = st.bndval[i] * sc.bndscale[i] / sc.tauscale;
    for (int32_t i = 0; i < m; ++i) gy[i] = st.rhsb[i] / sc.tauscale;
    double dtau = 0.0, rg = 0.0;
    intpntco_refinedsolve(&st, &sc, x.data(), X.data(), z.data(), f.data(), y.data(), &dtau,
                          gx.data(), gz.data(), gf.data(), gy.data(), x.data(), rz.data(), f.data(),
                          ry.data(), &rg, 1, 0, dc.ce->w());
  }
  std::mt19937 g(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const double gamma = 0.3, sig = sc.mu * gamma, lt = sc.taulambda;
  struct Mode {
    int32_t corrector;
    int32_t keep;
  };
  for (const Mode mode : {Mode{0, 1}, Mode{1, 1}, Mode{0, 0}, Mode{1, 0}}) {
    Vec dx(n), ds(nc), dxb(nb), dy(m), dzbu(nb), dfix(1), dzb(nb), dsc(nc, 42.0), dX(1), dS(1);
    for (Vec *v : {&dx, &ds, &dxb, &dy, &dzbu, &dzb})
      for (auto &a : *v) a = u(g);
    const Vec d = dx, db = dxb;  // the correction terms given (cone part of dx, all of dxb)
    double dtau = u(g), dkappa = 0.0;
    const double ctk = mode.keep ? dtau : 0.0;
    intpntco_searchdir(&st, &sc, gamma, dx.data(), dX.data(), ds.data(), dsc.data(), dS.data(),
                       dxb.data(), dy.data(), dzbu.data(), dfix.data(), dzb.data(), &dtau, &dkappa,
                       0, 1, mode.keep, mode.corrector, dc.ce->w());
    ASSERT_EQ(st.status, 0);
    const double full = mode.corrector ? 0.0 : 1.0;
    // Cones: lambda o (dx + ds) = r with r = -d, plus sigma e - lambda o
    // lambda in full mode; lambda o z = (lambda'z, lambda0 z_i + z0 lambda_i).
    for (int32_t k = 0; k < nqr; ++k) {
      const int32_t p = st.conestart[k] - nl, len = st.conestart[k + 1] - st.conestart[k];
      const double *l = sc.lambda + p;
      Vec z(len), r(len);
      double ll = 0.0;
      for (int32_t i = 0; i < len; ++i) {
        z[i] = dx[nl + p + i] + ds[p + i];
        r[i] = mode.keep ? -d[nl + p + i] : 0.0;
        ll += l[i] * l[i];
      }
      r[0] += full * (sig - ll);
      for (int32_t i = 1; i < len; ++i) r[i] -= full * 2.0 * l[0] * l[i];
      double j0 = 0.0;
      for (int32_t i = 0; i < len; ++i) j0 += l[i] * z[i];
      EXPECT_NEAR(j0, r[0], 1e-10) << "cone " << k << " corrector " << mode.corrector;
      for (int32_t i = 1; i < len; ++i)
        EXPECT_NEAR(l[0] * z[i] + z[0] * l[i], r[i], 1e-10) << "cone " << k << " entry " << i;
    }
    // Bound pairs and the tau-kappa pair.
    for (int32_t i = 0; i < nb; ++i) {
      const double r = (mode.keep ? -db[i] : 0.0) + full * (sig - sc.lambdab[i] * sc.lambdab[i]);
      EXPECT_NEAR(sc.lambdab[i] * (dxb[i] + dzb[i]), r, 1e-10) << "bound " << i;
    }
    EXPECT_NEAR(lt * (dtau + dkappa), -ctk + full * (sig - lt * lt), 1e-12);
    // Without exponential or power cones dsc is not written.
    for (double v : dsc) EXPECT_EQ(v, 42.0);
    if (mode.corrector && !mode.keep) {
      for (double v : dx) EXPECT_EQ(v, 0.0);
      for (double v : ds) EXPECT_EQ(v, 0.0);
      for (double v : dxb) EXPECT_EQ(v, 0.0);
      for (double v : dzb) EXPECT_EQ(v, 0.0);
      for (double v : dy) EXPECT_EQ(v, 0.0);
      EXPECT_EQ(dtau, 0.0);
      EXPECT_EQ(dkappa, 0.0);
    }
  }
}

}  // namespace
