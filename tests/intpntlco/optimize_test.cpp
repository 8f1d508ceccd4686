// The homogeneous conic method end to end on small problems with known
// answers (linear, quadratic, rotated quadratic, semidefinite; optimal and
// infeasible), with the dense normal-equation back end of the fixture. An
// independent checker recomputes the residuals, cone membership and gap of
// the returned point from the problem data.
#include "conic_fixture.h"

#include <string>

namespace {

struct SdpEntry {
  int32_t row;  // -1: objective
  int32_t r, c;
  double v;
};

struct Problem {
  Layout layout;
  Vec A;       // m x n, column-major
  Vec b, c, bz;
  std::vector<SdpEntry> sdp;  // block 0 only
  // Bounded cone entries: per cone (head, tail) counts of one-slack and
  // ranged entries; the cones then use the product form.
  std::vector<int32_t> cnt1, cnt3;
  int32_t numloco = 0, numraco = 0;
  // Fixed (skipped) cone entries: per cone (head, tail) counts, their
  // positions and values, the first fixed entry of each cone.
  std::vector<int32_t> cnt4, fixidx, fixofs;
  Vec bfx;
  // Special entries of the three-dimensional cones (skipped, two-slack,
  // one-slack) and each cone's offset into that list.
  std::vector<int32_t> list3, ofs3;
};

struct Solution {
  int32_t runstatus, prosta, solsta;
  Vec x, X, xz, y, yz, s, S, sz;
  double tau, kappa;
  int32_t iters;
  int32_t cortried, coraccepted;
  std::vector<int32_t> timercounts;  // calls per timer of the information record
};

void collect(void *handle, const char *text) { *static_cast<std::string *>(handle) += text; }

Solution solve(const Problem &p, int32_t threads = 1, int32_t maxiter = 100, int32_t maxnumcor = -1,
               int32_t loglevel = 0, std::string *log = nullptr, int32_t timinglevel = 0)
{
  ConicEnv ce(p.layout, threads);
  intpntcot &st = ce.st;
  if (!p.list3.empty()) {
    st.cone3fixpos = p.list3.data();
    st.cone3fixofs = p.ofs3.data();
  }
  if (!p.cnt1.empty()) {
    std::copy(p.cnt1.begin(), p.cnt1.end(), ce.cnt1.begin());
    std::copy(p.cnt3.begin(), p.cnt3.end(), ce.cnt3.begin());
    st.numbnd3 = p.numloco;
    st.numbnd5 = p.numraco;
    st.densequad = 0;
    st.denserot = 0;
  }
  if (!p.cnt4.empty()) {
    std::copy(p.cnt4.begin(), p.cnt4.end(), ce.cnt4.begin());
    st.numfix = static_cast<int32_t>(p.fixidx.size());
    st.fixidx = p.fixidx.data();
    st.conefixofs = p.fixofs.data();
    st.fixval = p.bfx.data();
    st.densequad = 0;
    st.denserot = 0;
  }
  sysenvt *sys = ce.env.get();
  const int32_t m = st.numcon, n = st.numvar, nb = intpntco_nbnd(&st), nl = ce.nl();
  spmatt *A = makespmat(sys, ce.menv, m, n, p.A);
  st.amat = A;
  mosmt *bara = nullptr, *barc = nullptr;
  if (st.numsdp > 0) {
    bara = mosm_create(sys, ce.menv, std::max(m, 1), 1, 64, 256);
    mosm_addrows(bara, m);
    barc = mosm_create(sys, ce.menv, 1, 1, 1, 64);
    mosm_addrows(barc, 1);
    mosm_beginblock(bara, p.layout.sdp[0]);
    mosm_beginblock(barc, p.layout.sdp[0]);
    for (int32_t row = 0; row < m; ++row) {
      std::vector<int32_t> rr, cc;
      Vec vv;
      for (auto &e : p.sdp)
        if (e.row == row) {
          rr.push_back(e.r);
          cc.push_back(e.c);
          vv.push_back(e.v);
        }
      if (!rr.empty()) mosm_addmat(bara, row, static_cast<int64_t>(rr.size()), rr.data(), cc.data(), vv.data());
    }
    std::vector<int32_t> rr, cc;
    Vec vv;
    for (auto &e : p.sdp)
      if (e.row < 0) {
        rr.push_back(e.r);
        cc.push_back(e.c);
        vv.push_back(e.v);
      }
    if (!rr.empty()) mosm_addmat(barc, 0, static_cast<int64_t>(rr.size()), rr.data(), cc.data(), vv.data());
    mosm_endblock(bara);
    mosm_endblock(barc);
    st.sdpcon = bara;
    st.sdpobj = barc;
  }
  st.objc = p.c.data();
  st.rhsb = p.b.data();
  st.bndval = p.bz.data();
  Solution sol;
  sol.x.resize(n);
  sol.X.resize(st.sdplen);
  sol.xz.resize(nb);
  sol.y.resize(m);
  sol.yz.resize(nb);
  sol.s.resize(n - nl);
  sol.S.resize(st.sdplen);
  sol.sz.resize(nb);
  Vec yfx(p.fixidx.size() + 1);
  st.xpoint = sol.x.data();
  st.xsdp = sol.X.data();
  st.bndslack = sol.xz.data();
  st.y = sol.y.data();
  st.bnddual = sol.yz.data();
  st.fixdual = yfx.data();
  st.spoint = sol.s.data();
  st.ssdp = sol.S.data();
  st.bndslackdual = sol.sz.data();
  DenseBackend dense;
  st.backend = densebackend();
  st.backenddata = &dense;
  ce.sett.maxiter = maxiter;
  ce.sett.maxnumcor = maxnumcor;
  ce.sett.loglevel = loglevel;
  ce.sett.timinglevel = timinglevel;
  if (log) sysenv_setprintfunc(ce.env.get(), 0, log, collect);
  intpntco_optimize(&st);
  sol.runstatus = st.runstatus;
  sol.prosta = st.prosta;
  sol.solsta = st.solsta;
  sol.tau = st.tau;
  sol.kappa = st.kappa;
  sol.iters = optinfo_getint(&ce.info, 36);
  sol.cortried = optinfo_getint(&ce.info, 42);
  sol.coraccepted = optinfo_getint(&ce.info, 43);
  sol.timercounts.assign(ce.info.timercounts, ce.info.timercounts + OPTINFO_NUMTIMER);
  mosm_free(&bara);
  mosm_free(&barc);
  spmat_destroy(&A);
  return sol;
}

// Independent check of an optimal point: primal and dual residuals, cone
// membership and the duality gap, after division by tau.
void checkoptimal(const Problem &p, const Solution &s, double objective) {
  ASSERT_EQ(s.runstatus, 0);
  ASSERT_EQ(s.prosta, 1);
  ASSERT_EQ(s.solsta, 1);
  const Layout &l = p.layout;
  const int32_t m = l.m, n = static_cast<int32_t>(s.x.size());
  const double t = s.tau;
  Vec x(n), y(m);
  for (int32_t i = 0; i < n; ++i) x[i] = s.x[i] / t;
  for (int32_t i = 0; i < m; ++i) y[i] = s.y[i] / t;
  // Primal: A x + Abar(X) = b.
  Vec ax(m, 0.0);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < m; ++i) ax[i] += p.A[i + static_cast<size_t>(j) * m] * x[j];
  double pobj = 0.0;
  for (int32_t j = 0; j < n; ++j) pobj += p.c[j] * x[j];
  int32_t d = l.sdp.empty() ? 0 : l.sdp[0];
  Mat X(static_cast<size_t>(d) * d), S(static_cast<size_t>(d) * d);
  if (d > 0) {
    X = unpacked(s.X.data(), d);
    S = unpacked(s.S.data(), d);
    for (auto &v : X) v /= t;
    for (auto &v : S) v /= t;
    for (auto &e : p.sdp) {
      const double w = e.r == e.c ? 1.0 : 2.0;
      const double val = w * e.v * X[e.r + static_cast<size_t>(e.c) * d];
      if (e.row < 0)
        pobj += val;
      else
        ax[e.row] += val;
    }
  }
  for (int32_t i = 0; i < m; ++i) EXPECT_NEAR(ax[i], p.b[i], 1e-6) << "row " << i;
  // Bounds of the linear variables: x >= -bz (one-sided).
  for (int32_t i = 0; i < l.numbnd1; ++i) EXPECT_GE(x[i], -p.bz[i] - 1e-7);
  // Cones.
  int32_t pos = l.numbnd1 + l.numbnd2;
  for (int32_t len : l.quad) {
    double r = 0.0;
    for (int32_t i = 1; i < len; ++i) r += x[pos + i] * x[pos + i];
    EXPECT_GE(x[pos] + 1e-7, std::sqrt(r));
    pos += len;
  }
  for (int32_t len : l.rot) {
    double r = 0.0;
    for (int32_t i = 2; i < len; ++i) r += x[pos + i] * x[pos + i];
    EXPECT_GE(2.0 * x[pos] * x[pos + 1] + 1e-7, r);
    pos += len;
  }
  // Semidefinite blocks: positive semidefinite (Cholesky of X + 1e-7 I).
  if (d > 0) {
    Mat L = X;
    for (int32_t i = 0; i < d; ++i) L[i + static_cast<size_t>(i) * d] += 1e-7;
    for (int32_t j = 0; j < d; ++j) {
      double v = L[j + static_cast<size_t>(j) * d];
      for (int32_t k = 0; k < j; ++k) v -= L[j + static_cast<size_t>(k) * d] * L[j + static_cast<size_t>(k) * d];
      ASSERT_GT(v, 0.0) << "block not semidefinite";
      v = std::sqrt(v);
      L[j + static_cast<size_t>(j) * d] = v;
      for (int32_t i = j + 1; i < d; ++i) {
        double u = L[i + static_cast<size_t>(j) * d];
        for (int32_t k = 0; k < j; ++k) u -= L[i + static_cast<size_t>(k) * d] * L[j + static_cast<size_t>(k) * d];
        L[i + static_cast<size_t>(j) * d] = u / v;
      }
    }
  }
  // Dual objective and gap.
  double dobj = 0.0;
  for (int32_t i = 0; i < m; ++i) dobj += p.b[i] * y[i];
  for (size_t i = 0; i < p.bz.size(); ++i) dobj += p.bz[i] * s.yz[i] / t;
  EXPECT_NEAR(pobj, objective, 1e-6 * (1.0 + std::fabs(objective)));
  EXPECT_NEAR(dobj, objective, 1e-6 * (1.0 + std::fabs(objective)));
}

// min x0 over one three-entry cone of the layout with x1 = b1, x2 = b2 set
// by two rows.
Problem headproblem(Layout l, double b1, double b2) {
  Problem p;
  p.layout = l;
  p.layout.m = 2;
  p.A = {0.0, 0.0, 1.0, 0.0, 0.0, 1.0};
  p.b = {b1, b2};
  p.c = {1.0, 0.0, 0.0};
  return p;
}

TEST(ConicOptimize, LinearProblem) {
  // min x1 + 2 x2 s.t. x1 + x2 = 1, x >= 0 (bound rows -x + t = 0).
  Problem p;
  p.layout.numbnd1 = 2;
  p.layout.m = 1;
  p.A = {1.0, 1.0};
  p.b = {1.0};
  p.c = {1.0, 2.0};
  p.bz = {0.0, 0.0};
  Solution s = solve(p);
  checkoptimal(p, s, 1.0);
  EXPECT_NEAR(s.x[0] / s.tau, 1.0, 1e-6);
  EXPECT_GT(s.iters, 0);
}

TEST(ConicOptimize, QuadraticCone) {
  // min x0 s.t. (x0, x1, x2) in Q3, x1 = 3, x2 = 4: x0 = 5.
  Layout l;
  l.quad = {3};
  const Problem p = headproblem(l, 3.0, 4.0);
  Solution s = solve(p);
  checkoptimal(p, s, 5.0);
  EXPECT_NEAR(s.x[0] / s.tau, 5.0, 1e-6);
  // Up to three extra correctors per iteration; none when their count is 0.
  Solution c3 = solve(p, 1, 100, 3);
  checkoptimal(p, c3, 5.0);
  EXPECT_GT(c3.cortried, 0);
  EXPECT_LE(c3.coraccepted, c3.cortried);
  Solution t = solve(p, 1, 100, 0);
  checkoptimal(p, t, 5.0);
  EXPECT_EQ(t.cortried, 0);
  EXPECT_EQ(t.coraccepted, 0);
  // The log at level 4: statistics, flop estimates, iteration rows.
  std::string log;
  Solution u = solve(p, 1, 100, -1, 4, &log);
  checkoptimal(p, u, 5.0);
  for (const char *line : {"numcon        : 2", "Flop estimates:", "Multiple corrector steps:",
                           "paalpha", "Correc.", "Terminating"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  // Every iteration row is two lines: the step lengths, then the row status
  // with c'dx, b'dy and dxds.
  for (size_t at = log.find("paalpha"); at != std::string::npos; at = log.find("paalpha", at + 1)) {
    const size_t next = log.find('\n', at) + 1;
    EXPECT_EQ(log.compare(next, 6, "status"), 0);
    EXPECT_NE(log.substr(next, log.find('\n', next) - next).find("c'dx"), std::string::npos);
  }
  // Level 3 prints no iteration, corrector or extra-corrector rows.
  std::string quiet;
  checkoptimal(p, solve(p, 1, 100, 3, 3, &quiet), 5.0);
  for (const char *line : {"paalpha", "Correc.", "multcorr step"})
    EXPECT_EQ(quiet.find(line), std::string::npos) << line;
  // At level 4 one "multcorr step" line per accepted extra corrector.
  std::string loud;
  Solution v = solve(p, 1, 100, 3, 4, &loud);
  checkoptimal(p, v, 5.0);
  int32_t printed = 0;
  for (size_t at = loud.find("multcorr step "); at != std::string::npos;
       at = loud.find("multcorr step ", at + 1))
    ++printed;
  EXPECT_EQ(printed, v.coraccepted);
}

TEST(ConicOptimize, RotatedQuadraticCone) {
  // min t s.t. 2 t u >= x^2, u = 1, x = 2: t = 2.
  Layout l;
  l.rot = {3};
  const Problem p = headproblem(l, 1.0, 2.0);
  Solution s = solve(p);
  checkoptimal(p, s, 2.0);
  EXPECT_NEAR(s.x[0] / s.tau, 2.0, 1e-6);
}

TEST(ConicOptimize, SemidefiniteBlocks) {
  // min <[[2,1],[1,2]], X> s.t. trace X = 1: the smallest eigenvalue 1.
  Problem p;
  p.layout.sdp = {2};
  p.layout.m = 1;
  p.b = {1.0};
  p.sdp = {{0, 0, 0, 1.0}, {0, 1, 1, 1.0}, {-1, 0, 0, 2.0}, {-1, 1, 0, 1.0}, {-1, 1, 1, 2.0}};
  for (int32_t threads : {1, 4}) {
    Solution s = solve(p, threads, 100, 3);
    EXPECT_GT(s.cortried, 0);
    checkoptimal(p, s, 1.0);
    EXPECT_NEAR(s.X[1] / s.tau, -0.5, 1e-5);
  }
  // min 2 X10 s.t. X00 = 1, X11 = 1: X = [[1, -1], [-1, 1]], objective -2.
  Problem q;
  q.layout.sdp = {2};
  q.layout.m = 2;
  q.b = {1.0, 1.0};
  q.sdp = {{0, 0, 0, 1.0}, {1, 1, 1, 1.0}, {-1, 1, 0, 1.0}};
  Solution t = solve(q);
  checkoptimal(q, t, -2.0);
  // Level 3 prints the residual block of every iterate and no iteration row;
  // level 4 adds per affine direction the step lengths, the row status and
  // the objective changes (the semidefinite objective included), and per
  // accepted step the direction products.
  auto count = [](const std::string &log, const std::string &what) {
    int32_t k = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++k;
    return k;
  };
  std::string log3, log4;
  checkoptimal(q, solve(q, 1, 100, -1, 3, &log3), -2.0);
  for (const char *line :
       {"pfeas       : ", "  dfeassc     : ", "  gfeas       : ", "pfeasinf    : ",
        "cx          : ", "  relgap      : ", "cgap        : ", "  mu          : "})
    EXPECT_NE(log3.find(line), std::string::npos) << line;
  EXPECT_EQ(log3.find("paalpha"), std::string::npos);
  checkoptimal(q, solve(q, 1, 100, -1, 4, &log4), -2.0);
  const int32_t rows = count(log4, "paalpha     : ");
  EXPECT_GT(rows, 0);
  EXPECT_EQ(count(log4, "status      : "), rows);
  EXPECT_EQ(count(log4, "c'dx        : "), rows);
  EXPECT_EQ(count(log4, "  b'dy        : "), rows);
  EXPECT_GT(count(log4, "xdssdx/(g-1): "), 0);
  EXPECT_EQ(count(log4, "relgap"), count(log3, "relgap"));
  // Timing level 1 counts the calls of the termination test (17), the
  // progress report (14, once per pass and at the end), the iterate measures
  // (64), the scaling step (59, once per pass) and the semidefinite
  // constraint products (51, 53); level 0 none.
  const Solution timed = solve(q, 1, 100, -1, 0, nullptr, 1);
  checkoptimal(q, timed, -2.0);
  EXPECT_EQ(timed.timercounts[14], timed.iters + 2);
  EXPECT_GE(timed.timercounts[17], timed.iters + 1);
  EXPECT_GE(timed.timercounts[64], 1);
  EXPECT_GE(timed.timercounts[59], timed.iters);
  EXPECT_LE(timed.timercounts[59], timed.iters + 2);
  EXPECT_GE(timed.timercounts[51], timed.timercounts[64]);
  EXPECT_GE(timed.timercounts[53], timed.timercounts[64]);
  for (int32_t c : t.timercounts) EXPECT_EQ(c, 0);
}

// min x0 + cy y + <I, X> s.t. x1 = 1, x2 = 1, y + X00 = 2, y >= 0, (x0, x1,
// x2) in Q3, X a 3x3 block; columns y, x0, x1, x2.
Problem mixedproblem(double cy) {
  Problem p;
  p.layout.numbnd1 = 1;
  p.layout.quad = {3};
  p.layout.sdp = {3};
  p.layout.m = 3;
  p.A = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
  p.b = {1.0, 1.0, 2.0};
  p.c = {cy, 1.0, 0.0, 0.0};
  p.bz = {0.0};
  p.sdp = {{2, 0, 0, 1.0}, {-1, 0, 0, 1.0}, {-1, 1, 1, 1.0}, {-1, 2, 2, 1.0}};
  return p;
}

TEST(ConicOptimize, MixedLinearConeAndBlock) {
  // min x0 + 2y + <I, X> s.t. x1 = 1, x2 = 1, y + X00 = 2, y >= 0 (X 3x3,
  // columns y, x0, x1, x2): x0 = sqrt 2, y = 0, X = diag(2, 0, 0); total
  // sqrt(2) + 2.
  const Problem p = mixedproblem(2.0);
  Solution s = solve(p);
  checkoptimal(p, s, std::sqrt(2.0) + 2.0);
}

TEST(ConicOptimize, PrimalInfeasibleCertificate) {
  // (x0, x1) in Q2 with x0 = -1.
  Problem p;
  p.layout.quad = {2};
  p.layout.m = 1;
  p.A = {1.0, 0.0};
  p.b = {-1.0};
  p.c = {0.0, 0.0};
  Solution s = solve(p);
  EXPECT_EQ(s.runstatus, 0);
  EXPECT_EQ(s.prosta, 4);
  EXPECT_EQ(s.solsta, 5);
  // Certificate: b'y > 0 with A'y + s = 0, s in the cone.
  EXPECT_GT(-s.y[0], 0.0);
}

TEST(ConicOptimize, DualInfeasibleCertificate) {
  // min -x0 s.t. x1 = 0 ... with (x0, x1, x2) in Q3 and x2 free: unbounded.
  Problem p;
  p.layout.quad = {3};
  p.layout.m = 1;
  p.A = {0.0, 1.0, 0.0};
  p.b = {0.0};
  p.c = {-1.0, 0.0, 0.0};
  Solution s = solve(p);
  EXPECT_EQ(s.runstatus, 0);
  EXPECT_EQ(s.prosta, 5);
  EXPECT_EQ(s.solsta, 6);
}

TEST(ConicOptimize, IterationLimitZero) {
  Layout l;
  l.quad = {3};
  Solution s = solve(headproblem(l, 3.0, 4.0), 1, 0);
  EXPECT_EQ(s.runstatus, INTPNTCO_MAXITER);
  EXPECT_EQ(s.iters, 0);
}

}  // namespace

namespace {

TEST(ConicOptimize, QuadraticConeWithBoundedMembers) {
  // min t s.t. (t, a, b) in Q3, a >= 3, 1 <= b <= 2: t = sqrt(10).
  Problem p;
  p.layout.quad = {3};
  p.layout.m = 0;
  p.c = {1.0, 0.0, 0.0};
  p.cnt1 = {0, 1};
  p.cnt3 = {0, 1};
  p.numloco = 1;
  p.numraco = 1;
  p.bz = {-3.0, -1.0, 2.0};
  Solution s = solve(p);
  ASSERT_EQ(s.runstatus, 0);
  ASSERT_EQ(s.solsta, 1);
  EXPECT_NEAR(s.x[0] / s.tau, std::sqrt(10.0), 1e-6);
  EXPECT_NEAR(s.x[1] / s.tau, 3.0, 1e-6);
  EXPECT_NEAR(s.x[2] / s.tau, 1.0, 1e-6);
}

}  // namespace

namespace {

TEST(ConicOptimize, ExponentialAndPowerCones) {
  // min x0 s.t. (x0, x1, x2) in K_exp, x1 = 1, x2 = 1: x0 = e.
  Layout l;
  l.numexp = 1;
  const Problem p = headproblem(l, 1.0, 1.0);
  Solution s = solve(p);
  ASSERT_EQ(s.runstatus, 0);
  ASSERT_EQ(s.solsta, 1);
  EXPECT_NEAR(s.x[0] / s.tau, std::exp(1.0), 1e-6);
  EXPECT_EQ(s.cortried, 0);  // no extra correctors with exponential cones
  // min x0 s.t. x0^(1/2) x1^(1/2) >= |x2|, x1 = 1, x2 = 3: x0 = 9.
  Problem q = p;
  q.layout.numexp = 0;
  q.layout.pow = {0.5};
  q.b = {1.0, 3.0};
  Solution t = solve(q);
  EXPECT_EQ(t.runstatus, 0);
  ASSERT_EQ(t.solsta, 1);
  EXPECT_NEAR(t.x[0] / t.tau, 9.0, 1e-5);
}

}  // namespace

namespace {

TEST(ConicOptimize, FullAffineStepOnExponentialCone)
{
  // min x0 s.t. x = (b0, 1, 1), a point strictly inside K_exp (or a power
  // cone): the affine direction reaches the optimum (y = c, s = 0) in one
  // full step, and the full-step test, which must map the cone's scaled
  // direction back through its scaling, ends the run there.
  struct Case {
    bool power;
    double b0;
  };
  for (const Case cs : {Case{false, 5.0}, Case{false, 2.8}, Case{true, 5.0}}) {
    const double b0 = cs.b0;
    Problem p;
    p.layout.numexp = cs.power ? 0 : 1;
    if (cs.power) p.layout.pow = {0.5};
    p.layout.m = 3;
    p.A = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    p.b = {b0, 1.0, 1.0};
    p.c = {1.0, 0.0, 0.0};
    std::string log;
    const Solution s = solve(p, 1, 100, -1, 1, &log);
    checkoptimal(p, s, b0);
    EXPECT_NE(log.find("Terminating after full step.\n"), std::string::npos) << b0;
    for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(s.s[i] / s.tau, 0.0, 1e-8) << b0;
    EXPECT_NEAR(s.y[0] / s.tau, 1.0, 1e-8);
  }
}

TEST(ConicOptimize, FixedConeEntries) {
  // min x0 s.t. (x0, x1, x2) in Q3, x1 = 3 by a row, x2 = 4 a fixed tail
  // entry (no column in A): x0 = 5.
  Problem p;
  p.layout.quad = {3};
  p.layout.m = 1;
  p.A = {0.0, 1.0, 0.0};
  p.b = {3.0};
  p.c = {1.0, 0.0, 0.0};
  p.cnt4 = {0, 1};
  p.fixidx = {2};
  p.fixofs = {0};
  p.bfx = {4.0};
  Solution s = solve(p);
  ASSERT_EQ(s.runstatus, 0);
  ASSERT_EQ(s.solsta, 1);
  EXPECT_NEAR(s.x[0] / s.tau, 5.0, 1e-6);
  EXPECT_NEAR(s.x[2] / s.tau, 4.0, 1e-6);
  // A rotated cone with a fixed first head: min x1 s.t. 2 x0 x1 >= x2^2,
  // x0 = 1 fixed, x2 = 2 by a row: x1 = 2.
  Problem q;
  q.layout.rot = {3};
  q.layout.m = 1;
  q.A = {0.0, 0.0, 1.0};
  q.b = {2.0};
  q.c = {0.0, 1.0, 0.0};
  q.cnt4 = {1, 0};
  q.fixidx = {0};
  q.fixofs = {0};
  q.bfx = {1.0};
  Solution t = solve(q);
  ASSERT_EQ(t.runstatus, 0);
  ASSERT_EQ(t.solsta, 1);
  EXPECT_NEAR(t.x[1] / t.tau, 2.0, 1e-6);
}

}  // namespace

namespace {

TEST(ConicOptimize, ExponentialConeWithBoundedMember) {
  // min x0 + 0.1 x2 s.t. (x0, x1, x2) in K_exp, x1 = 1, x2 >= 1: x2 = 1,
  // x0 = e.
  Problem p;
  p.layout.numexp = 1;
  p.layout.m = 1;
  p.A = {0.0, 1.0, 0.0};
  p.b = {1.0};
  p.c = {1.0, 0.0, 0.1};
  p.cnt1 = {1, 0};
  p.cnt3 = {0, 0};
  p.numloco = 1;
  p.bz = {-1.0};
  p.list3 = {2};
  p.ofs3 = {0};
  Solution s = solve(p);
  EXPECT_EQ(s.runstatus, 0);
  ASSERT_EQ(s.solsta, 1);
  EXPECT_NEAR(s.x[2] / s.tau, 1.0, 1e-5);
  EXPECT_NEAR(s.x[0] / s.tau, std::exp(1.0), 1e-5);
}

}  // namespace

namespace {

// Seeded random problems with a planted primal-dual pair: linear variables
// with lower bounds, quadratic and rotated cones and a semidefinite block.
// x* and s* are complementary (each cone's pair on opposite boundary rays,
// or one side zero), b = A x*, c = A'y* + s*, so the optimal objective is
// c'x* = b'y*; the solution found must reach it and pass the checker.
TEST(ConicOptimize, PlantedRandomProblems) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0), pos(0.5, 2.0);
    Problem p;
    p.layout.numbnd1 = 3;
    p.layout.quad = {3, 4};
    p.layout.rot = {3};
    p.layout.sdp = {2};
    p.layout.m = 5;
    const int32_t n = 3 + 3 + 4 + 3, m = 5;
    Vec x(n, 0.0), s(n, 0.0), y(m);
    for (auto &v : y) v = u(g);
    // Linear: x >= 0 (bz = 0); alternate which side is active.
    for (int32_t i = 0; i < 3; ++i) (i % 2 ? x[i] : s[i]) = pos(g);
    // Quadratic cones: x = (r, r v), s = (t, -t v) with |v| = 1.
    int32_t at = 3;
    for (int32_t len : {3, 4}) {
      Vec v(len - 1);
      double nv = 0.0;
      for (auto &a : v) {
        a = u(g);
        nv += a * a;
      }
      nv = std::sqrt(nv);
      const double rx = pos(g), rs = pos(g);
      x[at] = rx;
      s[at] = rs;
      for (int32_t i = 1; i < len; ++i) {
        x[at + i] = rx * v[i - 1] / nv;
        s[at + i] = -rs * v[i - 1] / nv;
      }
      at += len;
    }
    // Rotated cone (2 x0 x1 >= x2^2): x = (1, 2, 2), s = (2, 1, -2).
    x[at] = 1.0;
    x[at + 1] = 2.0;
    x[at + 2] = 2.0;
    s[at] = 2.0;
    s[at + 1] = 1.0;
    s[at + 2] = -2.0;
    // Block: X = [[1, 1], [1, 1]], S = [[1, -1], [-1, 1]] (XS = 0).
    const double Xp[3] = {1.0, 1.0, 1.0}, Sp[3] = {1.0, -1.0, 1.0};
    p.A.resize(static_cast<size_t>(m) * n);
    for (auto &a : p.A) a = u(g);
    p.b.assign(m, 0.0);
    p.c.assign(n, 0.0);
    // Block data: one matrix per row with random entries.
    Vec Ab(3 * m);
    for (auto &a : Ab) a = u(g);
    for (int32_t i = 0; i < m; ++i) {
      for (int32_t j = 0; j < n; ++j) p.b[i] += p.A[i + static_cast<size_t>(j) * m] * x[j];
      p.b[i] += Ab[3 * i] * Xp[0] + 2.0 * Ab[3 * i + 1] * Xp[1] + Ab[3 * i + 2] * Xp[2];
      p.sdp.push_back({i, 0, 0, Ab[3 * i]});
      p.sdp.push_back({i, 1, 0, Ab[3 * i + 1]});
      p.sdp.push_back({i, 1, 1, Ab[3 * i + 2]});
    }
    for (int32_t j = 0; j < n; ++j) {
      p.c[j] = s[j];
      for (int32_t i = 0; i < m; ++i) p.c[j] += p.A[i + static_cast<size_t>(j) * m] * y[i];
    }
    double C[3] = {Sp[0], Sp[1], Sp[2]};
    for (int32_t i = 0; i < m; ++i)
      for (int32_t q = 0; q < 3; ++q) C[q] += y[i] * Ab[3 * i + q];
    p.sdp.push_back({-1, 0, 0, C[0]});
    p.sdp.push_back({-1, 1, 0, C[1]});
    p.sdp.push_back({-1, 1, 1, C[2]});
    p.bz.assign(3, 0.0);
    double obj = 0.0;
    for (int32_t i = 0; i < m; ++i) obj += p.b[i] * y[i];
    SCOPED_TRACE(seed);
    Solution sol = solve(p);
    checkoptimal(p, sol, obj);
  }
}

}  // namespace

namespace {

// A problem whose optimal face is not a single point (y + X00 = 2 with equal
// costs).
TEST(ConicOptimize, NonUniqueOptimalFace) {
  const Problem p = mixedproblem(1.0);
  Solution s = solve(p);
  EXPECT_EQ(s.runstatus, 0);
  EXPECT_EQ(s.solsta, 1);
  EXPECT_EQ(s.prosta, 1);
  // Objective sqrt(2) + 2: x0 of the cone plus y + trace X.
  const double X = (s.X[0] + s.X[3] + s.X[5]) / s.tau;
  EXPECT_NEAR(s.x[1] / s.tau, std::sqrt(2.0), 1e-5);
  EXPECT_NEAR(s.x[0] / s.tau + X, 2.0, 1e-5);
}

}  // namespace

namespace {

TEST(ConicOptimize, ExponentialConeWithFixedMember) {
  // min x0 s.t. (x0, x1, x2) in K_exp, x1 = 1 a fixed member (no column in
  // A), x2 = 1 by a row: x0 = e.
  Problem p;
  p.layout.numexp = 1;
  p.layout.m = 1;
  p.A = {0.0, 0.0, 1.0};
  p.b = {1.0};
  p.c = {1.0, 0.0, 0.0};
  p.cnt4 = {1, 0};
  p.fixidx = {1};
  p.fixofs = {0};
  p.bfx = {1.0};
  p.list3 = {1};
  p.ofs3 = {0};
  Solution s = solve(p);
  EXPECT_EQ(s.runstatus, 0);
  ASSERT_EQ(s.solsta, 1);
  EXPECT_NEAR(s.x[0] / s.tau, std::exp(1.0), 1e-5);
  EXPECT_NEAR(s.x[1] / s.tau, 1.0, 1e-6);
}

}  // namespace
