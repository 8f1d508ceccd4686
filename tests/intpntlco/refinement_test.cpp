// Iterative refinement of the refined Newton-system solve: when residuals
// are measured and printed, how many steps are taken and counted, and that
// refinement brings an inexact reduced solve back to the solution of the
// operator, also when the reduced solve is poor in a few directions. A small
// problem of lower-bounded linear variables and two
// constraints runs on the dense back end, optionally made inexact by a
// relative error on every reduced solve.
#include <string>

#include "conic_fixture.h"

namespace {

struct Capture {
  std::string text;
};

void capture(void *handle, const char *text) { static_cast<Capture *>(handle)->text += text; }

int32_t countof(const std::string &s, const std::string &what)
{
  int32_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// The dense back end with every reduced solution scaled by 1 + error; with
// `lifted` the solution is instead wrong along the constraints only (a
// hundred times too small along the first, mixed into the second), as after
// a pivot that the Cholesky lifted to its tolerance: poor in a few directions
// and exact elsewhere.
struct SloppyBackend {
  DenseBackend dense;
  double error = 0.0;
  bool lifted = false;
  static int32_t factor(intpntcot *st, intpntco_iter *sc, void *data)
  {
    return DenseBackend::factor(st, sc, &static_cast<SloppyBackend *>(data)->dense);
  }
  static int32_t solve(intpntcot *st, intpntco_cbcontext *ctx, const double *xin, const double *Xin,
                       const double *yin, double *xout, double *Xout, double *yout,
                       intpntco_work *w, void *data)
  {
    SloppyBackend *b = static_cast<SloppyBackend *>(data);
    const int32_t r = DenseBackend::solve(st, ctx, xin, Xin, yin, xout, Xout, yout, w, &b->dense);
    for (int32_t i = 0; i < st->numvar; ++i) xout[i] *= 1.0 + b->error;
    for (int32_t i = 0; i < st->numcon; ++i) yout[i] *= 1.0 + b->error;
    if (b->lifted) {
      const double y0 = yout[0];
      yout[0] = 0.01 * y0 + 0.3 * yout[1];
      yout[1] += 2.0 * y0;
    }
    return r;
  }
};

const intpntco_backend *sloppybackend()
{
  static const intpntco_backend b{SloppyBackend::factor, SloppyBackend::solve};
  return &b;
}

// Three lower-bounded variables and two constraints on the sloppy back end,
// with a fixed right-hand side; `solve` runs the refined solve and returns
// the largest entry of the operator's residual at its solution.
struct SmallSystem {
  static Layout layout()
  {
    Layout l;
    l.numbnd1 = 3;
    l.m = 2;
    return l;
  }
  ConicEnv ce{layout()};
  intpntcot &st = ce.st;
  intpntco_iter &sc = ce.sc;
  const int32_t m = st.numcon, n = st.numvar, nb = intpntco_nbnd(&st);
  spmatt *A = nullptr;
  Vec c = {1.0, -0.5, 2.0}, b = {0.3, -1.2}, bz = {0.5, -0.25, 1.0};
  Vec bndscale = {0.8, 1.5, 1.1}, scale, colsol[5];
  Vec gx, gz, gy, gf{0.0};
  const Vec rx = {0.4, -1.0, 0.7}, rz = {1.0, 0.2, -0.6}, ry = {-0.3, 0.9}, rf{0.0};
  const double rg = 0.45;
  SloppyBackend backend;

  SmallSystem()
  {
    const Vec adense = {1.0, 0.5, -2.0, 1.0, 0.25, 3.0};  // 2 x 3, column-major
    A = makespmat(ce.env.get(), ce.menv, m, n, adense);
    st.amat = A;
    scale.resize(n);
    for (int32_t i = 0; i < n; ++i) scale[i] = 1.0 / bndscale[i];
    st.objc = c.data();
    st.rhsb = b.data();
    st.bndval = bz.data();
    sc.scale = scale.data();
    sc.bndscale = bndscale.data();
    sc.tauscale = 1.3;
    sc.objx = c.data();  // linear entries are unscaled
    attachcolsol(sc, colsol, n, 1, nb, 1, m);
    st.backend = sloppybackend();
    st.backenddata = &backend;
    const double th = sc.tauscale;
    gx.resize(n);
    gz.resize(nb);
    gy.resize(m);
    for (int32_t i = 0; i < n; ++i) gx[i] = -c[i] / th;
    for (int32_t i = 0; i < nb; ++i) gz[i] = bz[i] * bndscale[i] / th;
    for (int32_t i = 0; i < m; ++i) gy[i] = b[i] / th;
  }
  ~SmallSystem() { spmat_destroy(&A); }

  double solve(int32_t refine)
  {
    Vec x(n), z(nb), y(m), f(1), X(1);
    double dtau = 0.0;
    intpntco_refinedsolve(&st, &sc, x.data(), X.data(), z.data(), f.data(), y.data(), &dtau,
                          gx.data(), gz.data(), gf.data(), gy.data(), rx.data(), rz.data(),
                          rf.data(), ry.data(), &rg, 1, refine, ce.w());
    EXPECT_EQ(st.status, 0);
    Vec ey(m), ez(nb), ef(1), ex(n);
    double eg = 0.0;
    intpntco_newtonresidual(&st, &sc, x.data(), X.data(), z.data(), y.data(), f.data(), dtau,
                            rx.data(), rz.data(), rf.data(), ry.data(), &rg, ey.data(), ez.data(),
                            ef.data(), ex.data(), &eg, true, ce.w());
    double worst = std::fabs(eg);
    for (double e : ey) worst = std::fmax(worst, std::fabs(e));
    for (double e : ez) worst = std::fmax(worst, std::fabs(e));
    for (double e : ex) worst = std::fmax(worst, std::fabs(e));
    return worst;
  }
};

struct Case {
  int32_t refine;
  int32_t loglevel;
  double error;
  int32_t steps;  // refinement steps counted; -1: between 1 and 3
  int32_t lines;  // "Itref step" lines printed; -1: steps + 1
};

TEST(ConicRefinement, StepsLinesAndAccuracy)
{
  SmallSystem sys;
  ASSERT_NE(sys.A, nullptr);
  ASSERT_EQ(sys.nb, 3);
  ConicEnv &ce = sys.ce;
  ASSERT_EQ(SloppyBackend::factor(&sys.st, &sys.sc, &sys.backend), 0);
  Capture cap;
  sysenv_setprintfunc(ce.env.get(), 0, &cap, capture);
  const Case cases[] = {
      {0, 1, 0.0, 0, 0},    // no refinement, nothing measured or printed
      {0, 2, 0.0, 0, 1},    // the step-0 line only
      {0, 0, 1e-3, 0, 0},   // an inexact solve left as it is
      {1, 0, 1e-3, 3, 0},   // refined: three steps, the cap without 3x3 cones
      {1, 2, 1e-3, 3, -1},  // the same with one line per step
      {1, 0, 0.0, -1, 0},   // an exact solve: at least one step, at most three
  };
  for (const Case &k : cases) {
    sys.backend.error = k.error;
    ce.sett.loglevel = k.loglevel;
    cap.text.clear();
    const int32_t before = optinfo_getint(&ce.info, OPTINFO_INT_REFINESTEPS);
    // The operator applied to the solution gives the right-hand side back:
    // at once for an exact solve, after refinement for an inexact one.
    const double worst = sys.solve(k.refine);
    const int32_t steps = optinfo_getint(&ce.info, OPTINFO_INT_REFINESTEPS) - before;
    if (k.steps >= 0)
      EXPECT_EQ(steps, k.steps) << "refine " << k.refine << " error " << k.error;
    else
      EXPECT_TRUE(steps >= 1 && steps <= 3) << steps;
    const int32_t lines = k.lines >= 0 ? k.lines : steps + 1;
    EXPECT_EQ(countof(cap.text, "Itref step"), lines) << cap.text;
    EXPECT_EQ(countof(cap.text, "Red. ratio"), lines > 0 ? lines - 1 : 0) << cap.text;
    if (lines > 0) EXPECT_EQ(cap.text.rfind("Itref step: 0  pres   : ", 0), 0u) << cap.text;
    EXPECT_LT(worst, k.error == 0.0 || k.refine ? 1e-9 : 1.0) << "refine " << k.refine;
    if (k.error > 0.0 && !k.refine) EXPECT_GT(worst, 1e-6);
  }
  sysenv_setprintfunc(ce.env.get(), 0, nullptr, test_env_print);
}

TEST(ConicRefinement, SolvePoorInOneDirectionIsMended)
{
  SmallSystem sys;
  ASSERT_NE(sys.A, nullptr);
  sys.backend.lifted = true;
  ASSERT_EQ(SloppyBackend::factor(&sys.st, &sys.sc, &sys.backend), 0);
  // Without refinement the solve is far off; the three refinement steps
  // allowed without 3x3 cones bring it to the rounding level (one correction
  // at a time along the residual, as a plain refinement does, stalls).
  EXPECT_GT(sys.solve(0), 1e-3);
  EXPECT_LT(sys.solve(1), 1e-9);
}

}  // namespace
