// End-to-end runs of the `ipo` optimizer on small linear, quadratic-cone
// and rotated-cone problems with known answers, checked by an independent
// checker of residuals, gap and certificates computed from the problem
// data. The factorization object's factor and solve operations are served
// by a dense solve of the documented homogeneous system (the object's
// operation table of the test), so that the optimizer is tested on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <tuple>
#include <vector>

#include "cpub/memman.h"
#include "cpub/sysenvstr.h"
#include "homo/ipfac.h"
#include "homo/ipfacops.h"
#include "ipo_fixture.h"

namespace {

using Vec = std::vector<double>;

// The dense homogeneous system of the last factorization:
//   −D·x + Aᵀy + s(g − c)τ = r_x, A·x − s·h·τ = r_y,
//   −s(c + g)ᵀx + s·hᵀy + (1 + s²β²)τ = s(r_τ + τ₂).
struct DenseSystem {
  int32_t n = 0, m = 0;
  std::vector<Vec> K;
  double s = 0;
  Vec c, h;
  const spmatt *A = nullptr;
  int32_t factors = 0;

  int32_t solve(const double *tau2, double *x, double *y, double *tau, double *z) const
  {
    int32_t N = n + m + 1;
    std::vector<Vec> M = K;
    Vec r(N);
    for (int32_t i = 0; i < n; ++i) r[i] = x[i];
    for (int32_t i = 0; i < m; ++i) r[n + i] = y[i];
    r[n + m] = s * (*tau + *tau2);
    for (int32_t k = 0; k < N; ++k) {
      int32_t piv = k;
      for (int32_t i = k + 1; i < N; ++i)
        if (std::fabs(M[i][k]) > std::fabs(M[piv][k])) piv = i;
      if (!(std::fabs(M[piv][k]) > 1e-300)) return 4;
      std::swap(M[k], M[piv]);
      std::swap(r[k], r[piv]);
      for (int32_t i = k + 1; i < N; ++i) {
        double f = M[i][k] / M[k][k];
        if (f == 0.0) continue;
        for (int32_t j = k; j < N; ++j) M[i][j] -= f * M[k][j];
        r[i] -= f * r[k];
      }
    }
    for (int32_t k = N - 1; k >= 0; --k) {
      double v = r[k];
      for (int32_t j = k + 1; j < N; ++j) v -= M[k][j] * r[j];
      r[k] = v / M[k][k];
    }
    for (int32_t i = 0; i < n; ++i) x[i] = r[i];
    for (int32_t i = 0; i < m; ++i) y[i] = r[n + i];
    *tau = r[n + m];
    if (z)
      for (int32_t j = 0; j < n; ++j) {
        double v = s * *tau * c[j];
        for (int64_t k = A->begin[j]; k < A->end[j]; ++k) v -= A->value[k] * y[A->index[k]];
        z[j] = v;
      }
    return 0;
  }
};

DenseSystem gsys;

int32_t densefactor(ipfact *f, int32_t, const double *, const spm32t *, const double *, const spm32t *,
                    const spm32t *, void *, void *cbhandle, ipfac_scalefunc scalefunc, ipfac_barfunc,
                    double betatau, double, double scaltau, const spmatt *Acol, const spmatt *, void *,
                    const double *tauxdense, void *, int32_t tauxnnz, const int32_t *tauxidx,
                    const double *tauxval, const double *tauy, int32_t rhsflag, double *rhsaux, int32_t,
                    double *rhsx, double *, double *rhsy, double *rhstau, double *rhswork, int64_t)
{
  DenseSystem &d = gsys;
  d.n = f->n;
  d.m = f->m;
  d.s = scaltau;
  d.A = Acol;
  d.factors += 1;
  int32_t n = d.n, m = d.m, N = n + m + 1;
  d.K.assign(N, Vec(N, 0.0));
  // D = F·Fᵀ of the regularised scaling, column by column.
  for (int32_t j = 0; j < n; ++j) {
    Vec e(n, 0.0);
    e[j] = 1.0;
    scalefunc(cbhandle, 1, 1, 1, e.data());
    scalefunc(cbhandle, 1, 1, 0, e.data());
    for (int32_t i = 0; i < n; ++i) d.K[i][j] = -e[i];
  }
  d.c.assign(tauxdense, tauxdense + n);
  Vec g(n, 0.0);
  for (int32_t k = 0; k < tauxnnz; ++k) g[tauxidx[k]] += tauxval[k];
  d.h.assign(tauy, tauy + m);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t k = Acol->begin[j]; k < Acol->end[j]; ++k) {
      int32_t i = Acol->index[k];
      d.K[n + i][j] += Acol->value[k];
      d.K[j][n + i] += Acol->value[k];
    }
  for (int32_t j = 0; j < n; ++j) {
    d.K[j][n + m] = d.s * (g[j] - d.c[j]);
    d.K[n + m][j] = -d.s * (d.c[j] + g[j]);
  }
  for (int32_t i = 0; i < m; ++i) {
    d.K[n + i][n + m] = -d.s * d.h[i];
    d.K[n + m][n + i] = d.s * d.h[i];
  }
  d.K[n + m][n + m] = 1.0 + d.s * d.s * betatau * betatau;
  if (!rhsflag) return 0;
  return d.solve(rhsaux, rhsx, rhsy, rhstau, rhswork);
}

int32_t densesolve(ipfact *, const double *tau2, int32_t, double *x, double *, double *y, double *tau,
                   double *z, double *)
{
  return gsys.solve(tau2, x, y, tau, z);
}

ipfac_optable densetable()
{
  ipfac_optable t = *ipfac_getoptable(nullptr);
  t.factor = densefactor;
  t.solve = densesolve;
  return t;
}

// A problem min cᵀx s.t. A₁·x[main] = b, B₂·x = b₂, A₃·x = b₃, x ∈ K.
struct Model {
  Model() = default;
  Model(std::vector<Group> gr, int32_t rows, std::vector<Triple> a, Vec cv, Vec bv)
      : groups(std::move(gr)), m(rows), A(std::move(a)), c(std::move(cv)), b(std::move(bv))
  {
  }
  std::vector<Group> groups;
  int32_t m = 0;
  std::vector<Triple> A;  // columns of the main block
  Vec c, b;
  int32_t g0 = 0, m2 = 0, m3 = 0;
  std::vector<Triple> B2, A3;  // columns of all entries
  Vec b2, b3;
};

// Independent check of a returned point, scaled back by τ.
struct Check {
  double pres = 0, dres = 0, gap = 0, pobj = 0, dobj = 0, conex = 0, cones = 0;
};

double conemargin(const Model &md, const Vec &v, int32_t off, const Group &g, int32_t j)
{
  const double *x = v.data() + off + j * g.dim;
  if (g.type == IPO_CONE_LINEAR) return x[0];
  if (g.type == IPO_CONE_FREE) return 0.0;
  double body = 0;
  int32_t from = g.type == IPO_CONE_QUAD ? 1 : 2;
  for (int32_t i = from; i < g.dim; ++i) body += x[i] * x[i];
  (void)md;
  return g.type == IPO_CONE_QUAD ? x[0] - std::sqrt(body) : 2 * x[0] * x[1] - body;
}

Check check(const Model &md, const ipoprobt &p)
{
  Check r;
  int32_t n = p.n;
  Vec x(p.x, p.x + n), s(p.s, p.s + n);
  for (auto &v : x) v /= p.tau;
  for (auto &v : s) v /= p.tau;
  Vec aty(n, 0.0);
  auto block = [&](const std::vector<Triple> &A, int32_t m, int32_t shift, const Vec &b, const double *yv) {
    Vec ax(m, 0.0);
    for (const Triple &t : A) {
      ax[t.r] += t.v * x[t.c + shift];
      aty[t.c + shift] += t.v * yv[t.r] / p.tau;
    }
    for (int32_t i = 0; i < m; ++i) {
      r.pres = std::fmax(r.pres, std::fabs(ax[i] - b[i]));
      r.dobj += b[i] * yv[i] / p.tau;
    }
  };
  block(md.A, md.m, md.m2, md.b, p.y1);
  block(md.B2, md.m2, 0, md.b2, p.y2);
  block(md.A3, md.m3, 0, md.b3, p.y3);
  for (int32_t j = 0; j < n; ++j) r.dres = std::fmax(r.dres, std::fabs(aty[j] + s[j] - md.c[j]));
  for (int32_t j = 0; j < n; ++j) r.pobj += md.c[j] * x[j];
  r.gap = std::fabs(r.pobj - r.dobj);
  r.conex = r.cones = INFINITY;
  int32_t off = 0;
  for (const Group &g : md.groups) {
    for (int32_t j = 0; j < g.count; ++j) {
      if (g.type == IPO_CONE_FREE) continue;
      r.conex = std::fmin(r.conex, conemargin(md, x, off, g, j));
      r.cones = std::fmin(r.cones, conemargin(md, s, off, g, j));
    }
    off += g.count * g.dim;
  }
  return r;
}

struct IpoRun {
  // With real set, the factorization object's own operations serve the run
  // after its symbolic set-up; otherwise the dense solve of the test.
  explicit IpoRun(IpoEnv &e, const Model &md, bool real = false)
      : pb(e, md.groups, md.g0, md.m, md.m2, md.m3, md.A, md.B2, md.A3, md.c, md.b, md.b2, md.b3)
  {
    table = densetable();
    fac = pb.attachfac();
    if (real) {
      EXPECT_EQ(0, ipfac_setup(fac, nullptr, nullptr, nullptr, pb.R1, pb.R2, pb.R3, pb.A1, pb.A1t,
                               nullptr, nullptr, nullptr));
      return;
    }
    fac->ops = &table;
    gsys = DenseSystem{};
  }
  IpoRun(const IpoRun &) = delete;
  IpoRun &operator=(const IpoRun &) = delete;
  IpoProblem pb;
  ipfac_optable table;
  ipfact *fac = nullptr;
};

Model lp1()
{
  // min x₁ + 2x₂ s.t. x₁ + x₂ − x₃ = 1, x ≥ 0: x = (1, 0, 0), objective 1.
  return {{{IPO_CONE_LINEAR, 3, 1, {}}}, 1, {{0, 0, 1}, {0, 1, 1}, {0, 2, -1}}, {1, 2, 0}, {1}};
}

TEST(IpoOptimize, SmallLpIsSolved)
{
  IpoEnv e;
  Model md = lp1();
  IpoRun run(e, md);
  int32_t resp = ipo_optimize(&run.pb.p);
  ASSERT_EQ(IPO_RESP_OK, resp);
  EXPECT_EQ(IPO_SOLSTA_OPTIMAL, run.pb.p.solsta);
  Check c = check(md, run.pb.p);
  EXPECT_LT(c.pres, 1e-6);
  EXPECT_LT(c.dres, 1e-6);
  EXPECT_NEAR(1.0, c.pobj, 1e-6);
  EXPECT_LT(c.gap, 1e-6);
  EXPECT_GE(c.conex, -1e-8);
  EXPECT_GE(c.cones, -1e-8);
  EXPECT_GT(run.pb.p.counters[2], 0);
  EXPECT_EQ(4, run.pb.p.counters[4]);
  EXPECT_EQ(1, run.pb.p.counters[0]);
  EXPECT_EQ(3, run.pb.p.counters[1]);
  EXPECT_GT(run.pb.p.profentries[IPO_SEC_ITER], 0);
  EXPECT_EQ(1, run.pb.p.profentries[IPO_SEC_RUN]);
  EXPECT_NEAR(run.pb.p.info[0], run.pb.p.info[1], 1e-6);
}


struct OptCase {
  const char *name;
  Model md;
  int32_t solsta;
  double obj;  // the optimal objective (optimal cases)
  int32_t startkind;
};

class IpoSolves : public ::testing::TestWithParam<std::tuple<OptCase, bool>> {};

TEST_P(IpoSolves, StatusAndCheckedPoint)
{
  const OptCase &oc = std::get<0>(GetParam());
  IpoEnv e;
  bool real = std::get<1>(GetParam());
  IpoRun run(e, oc.md, real);
  run.pb.p.param.ipar[IPO_IPAR_STARTKIND] = oc.startkind;
  int32_t resp = ipo_optimize(&run.pb.p);
  ASSERT_EQ(IPO_RESP_OK, resp) << e.printed;
  ASSERT_EQ(oc.solsta, run.pb.p.solsta);
  const ipoprobt &p = run.pb.p;
  const Model &md = oc.md;
  // A third block always starts from the central point, with a warning.
  EXPECT_EQ(md.m3 > 0, e.printed.find("hatm>0 use central path starting point") != std::string::npos);
  if (oc.solsta == IPO_SOLSTA_OPTIMAL) {
    Check c = check(md, p);
    double scale = 1.0 + std::fabs(oc.obj);
    EXPECT_LT(c.pres, 1e-6 * scale);
    EXPECT_LT(c.dres, 1e-6 * scale);
    EXPECT_NEAR(oc.obj, c.pobj, 1e-6 * scale);
    EXPECT_NEAR(oc.obj, c.dobj, 1e-6 * scale);
    EXPECT_GE(c.conex, -1e-7);
    EXPECT_GE(c.cones, -1e-7);
  } else if (oc.solsta == IPO_SOLSTA_PRIMAL_INFEAS) {
    // Certificate: bᵀy > 0, Aᵀy + s = 0 with s in the dual cone.
    double by = 0;
    for (int32_t i = 0; i < md.m; ++i) by += md.b[i] * p.y1[i];
    ASSERT_GT(by, 0);
    Vec r(p.n, 0.0);
    for (const Triple &t : md.A) r[t.c] += t.v * p.y1[t.r];
    for (int32_t j = 0; j < p.n; ++j) EXPECT_LT(std::fabs(r[j] + p.s[j]) / by, 1e-6);
    EXPECT_GE(check(md, p).cones, -1e-8 * by / p.tau);
  } else {
    // Certificate: cᵀx < 0, A·x = 0 with x in the cone.
    double cx = 0;
    for (int32_t j = 0; j < p.n; ++j) cx += md.c[j] * p.x[j];
    ASSERT_LT(cx, 0);
    Vec r(md.m, 0.0);
    for (const Triple &t : md.A) r[t.r] += t.v * p.x[t.c];
    for (int32_t i = 0; i < md.m; ++i) EXPECT_LT(std::fabs(r[i]) / -cx, 1e-6);
    EXPECT_GE(check(md, p).conex, -1e-8 * -cx / p.tau);
  }
}

Model socp()
{
  // min x₀ s.t. x₁ = 3, x₂ = 4, (x₀, x₁, x₂) ∈ Q³: x₀ = 5.
  return {{{IPO_CONE_QUAD, 1, 3, {}}}, 2, {{0, 1, 1}, {1, 2, 1}}, {1, 0, 0}, {3, 4}};
}

Model rotated()
{
  // min t s.t. u = 1, x = 2, 2·t·u ≥ x²: t = 2.
  return {{{IPO_CONE_ROTQ, 1, 3, {}}}, 2, {{0, 1, 1}, {1, 2, 1}}, {1, 0, 0}, {1, 2}};
}

Model boundedlp(bool slackform)
{
  // min x₁ + 2x₂ s.t. x₁ + x₂ − x₃ = 1, x₁ ≤ 0.6 through a leading slack l
  // with l + x₁ = 0.6: x = (0.6, 0.4, 0), objective 1.4. With the slack form
  // x₁ is a group of its own, so that the links form an identity.
  Model md;
  md.groups = {{IPO_CONE_LINEAR, 1, 1, {}}};
  if (slackform) md.groups.insert(md.groups.end(), {{IPO_CONE_LINEAR, 1, 1, {}}, {IPO_CONE_LINEAR, 2, 1, {}}});
  else md.groups.push_back({IPO_CONE_LINEAR, 3, 1, {}});
  md.m = 1;
  md.A = {{0, 0, 1}, {0, 1, 1}, {0, 2, -1}};
  md.c = {0, 1, 2, 0};
  md.b = {1};
  md.g0 = 1;
  md.m2 = 1;
  md.B2 = {{0, 0, 1}, {0, 1, 1}};
  md.b2 = {0.6};
  return md;
}

Model thirdblock(uint32_t type, std::vector<int32_t> list)
{
  // min x₀ s.t. x₁ = 3, x₂ = 4 (quadratic) or x₀·… (rotated: min x₁ s.t.
  // x₀ = 1, x₂ = 2), the fixing rows on the listed positions as the third
  // block.
  Model md;
  md.groups = {{type, 1, 3, list}};
  md.m = 0;
  md.m3 = 2;
  if (type == IPO_CONE_QUAD) {
    md.c = {1, 0, 0};
    md.A3 = {{0, 1, 1}, {1, 2, 1}};
    md.b3 = {3, 4};
  } else {
    md.c = {0, 1, 0};
    md.A3 = {{0, 0, 1}, {1, 2, 1}};
    md.b3 = {1, 2};
  }
  return md;
}

Model mixed()
{
  // min t + 2·z s.t. (t, x₁, x₂) ∈ Q³, x₁ + z = 1, x₂ = 1, z ≥ 0:
  // t = √((1 − z)² + 1) + 2z is least at z = 0, objective √2.
  return {{{IPO_CONE_QUAD, 1, 3, {}}, {IPO_CONE_LINEAR, 1, 1, {}}},
          2,
          {{0, 1, 1}, {0, 3, 1}, {1, 2, 1}},
          {1, 0, 0, 2},
          {1, 1}};
}

std::vector<OptCase> allcases()
{
  return {
        OptCase{"Lp", lp1(), IPO_SOLSTA_OPTIMAL, 1.0, 0},
        OptCase{"LpCentralStart", lp1(), IPO_SOLSTA_OPTIMAL, 1.0, 1},
        OptCase{"LpPrimalInfeasible",
                {{{IPO_CONE_LINEAR, 3, 1, {}}}, 1, {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}}, {1, 1, 1}, {-1}},
                IPO_SOLSTA_PRIMAL_INFEAS, 0, 0},
        OptCase{"LpDualInfeasible",
                {{{IPO_CONE_LINEAR, 2, 1, {}}}, 1, {{0, 0, 1}, {0, 1, -1}}, {-1, 0}, {0}},
                IPO_SOLSTA_DUAL_INFEAS, 0, 0},
        OptCase{"LpTwoRows",
                // max x + y s.t. x + 2y + s₁ = 4, x + s₂ = 3: x = 3, y = 0.5.
                {{{IPO_CONE_LINEAR, 4, 1, {}}}, 2,
                 {{0, 0, 1}, {0, 1, 2}, {0, 2, 1}, {1, 0, 1}, {1, 3, 1}}, {-1, -1, 0, 0}, {4, 3}},
                IPO_SOLSTA_OPTIMAL, -3.5, 0},
        OptCase{"Socp", socp(), IPO_SOLSTA_OPTIMAL, 5.0, 0},
        OptCase{"SocpCentralStart", socp(), IPO_SOLSTA_OPTIMAL, 5.0, 1},
        OptCase{"Rotated", rotated(), IPO_SOLSTA_OPTIMAL, 2.0, 0},
        OptCase{"QuadAndLinear", mixed(), IPO_SOLSTA_OPTIMAL, std::sqrt(2.0), 0},
        OptCase{"FreeVariable",
                // min x s.t. x − y = 1, x free, y ≥ 0: x = 1.
                {{{IPO_CONE_FREE, 1, 1, {}}, {IPO_CONE_LINEAR, 1, 1, {}}}, 1, {{0, 0, 1}, {0, 1, -1}}, {1, 0}, {1}},
                IPO_SOLSTA_OPTIMAL, 1.0, 0},
        OptCase{"UpperBoundGeneralLinks", boundedlp(false), IPO_SOLSTA_OPTIMAL, 1.4, 0},
        OptCase{"UpperBoundSlackForm", boundedlp(true), IPO_SOLSTA_OPTIMAL, 1.4, 0},
        OptCase{"QuadThirdBlock", thirdblock(IPO_CONE_QUAD, {1, 2}), IPO_SOLSTA_OPTIMAL, 5.0, 0},
        OptCase{"RotatedThirdBlock", thirdblock(IPO_CONE_ROTQ, {0, 2}), IPO_SOLSTA_OPTIMAL, 2.0, 0}};
}

INSTANTIATE_TEST_SUITE_P(Problems, IpoSolves, ::testing::Combine(::testing::ValuesIn(allcases()), ::testing::Bool()),
                         [](const auto &info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "WithFactorization" : "WithDenseSolve");
                         });

TEST(IpoOptimize, IterationLimitAndCallbackStops)
{
  IpoEnv e;
  struct {
    int32_t maxiter;
    int32_t answer;  // callback answer at code 3
    int32_t resp;
  } cases[] = {{0, 0, IPO_RESP_MAXITER}, {100, 1, IPO_RESP_CALLBACK_STOP}, {100, 3, IPO_RESP_STOP},
               {100, 2, IPO_RESP_STOP}};
  for (auto &c : cases) {
    IpoRun run(e, lp1());
    run.pb.p.param.ipar[IPO_IPAR_MAXITER] = c.maxiter;
    std::vector<int32_t> codes;
    struct Ctx {
      std::vector<int32_t> *codes;
      int32_t answer;
    } ctx{&codes, c.answer};
    run.pb.p.cbhandle = &ctx;
    run.pb.p.callback = [](void *h, int32_t code, const int32_t *, const double *, const int64_t *,
                           const int64_t *, const int64_t *) -> int32_t {
      Ctx *x = static_cast<Ctx *>(h);
      x->codes->push_back(code);
      return code == IPO_CB_ITERATION ? x->answer : 1;
    };
    EXPECT_EQ(c.resp, ipo_optimize(&run.pb.p)) << c.maxiter << " " << c.answer;
    EXPECT_EQ((std::vector<int32_t>{IPO_CB_BEGIN, IPO_CB_ITERATION, IPO_CB_END}), codes);
    EXPECT_EQ(0, run.pb.p.counters[2]);
    EXPECT_EQ(0, run.pb.p.profentries[IPO_SEC_ITER]);
  }
}

TEST(IpoOptimize, CorrectorLimitsAndSummary)
{
  IpoEnv e;
  for (int32_t maxcor : {0, 2}) {
    IpoRun run(e, lp1());
    run.pb.p.param.ipar[IPO_IPAR_MAXCOR] = maxcor;
    ASSERT_EQ(IPO_RESP_OK, ipo_optimize(&run.pb.p));
    EXPECT_EQ(IPO_SOLSTA_OPTIMAL, run.pb.p.solsta);
    EXPECT_EQ(maxcor, run.pb.p.counters[4]);
    if (maxcor == 0) {
      EXPECT_EQ(0, run.pb.p.counters[5]);
      EXPECT_EQ(0, run.pb.p.counters[6]);
    }
    EXPECT_LE(run.pb.p.counters[6], run.pb.p.counters[5]);
    e.printed.clear();
    ipo_printsummary(&run.pb.p);
    EXPECT_NE(std::string::npos, e.printed.find("# iterations"));
  }
}


// A factorization that fails its first calls: the boosts raise the pivot
// threshold first, then the regularization level, and the run still ends
// optimal; one that always fails ends with response 2.
int32_t gfailures = 0;
int32_t failingfactor(ipfact *f, int32_t a1, const double *a2, const spm32t *a3, const double *a4,
                      const spm32t *a5, const spm32t *a6, void *a7, void *cb, ipfac_scalefunc sf,
                      ipfac_barfunc bf, double bt, double r13, double st, const spmatt *Ac,
                      const spmatt *Ar, void *r17, const double *td, void *r19, int32_t tn,
                      const int32_t *ti, const double *tv, const double *ty, int32_t rf, double *ra,
                      int32_t rm, double *rx, double *rb, double *ry, double *rt, double *rw, int64_t u)
{
  if (gfailures != 0) {
    if (gfailures > 0) --gfailures;
    return 4;
  }
  return densefactor(f, a1, a2, a3, a4, a5, a6, a7, cb, sf, bf, bt, r13, st, Ac, Ar, r17, td, r19, tn,
                     ti, tv, ty, rf, ra, rm, rx, rb, ry, rt, rw, u);
}

TEST(IpoOptimize, FactorizationFailuresBoostTheRegularization)
{
  IpoEnv e;
  {
    IpoRun run(e, lp1());
    run.table.factor = failingfactor;
    gfailures = 6;
    ASSERT_EQ(IPO_RESP_OK, ipo_optimize(&run.pb.p));
    EXPECT_EQ(IPO_SOLSTA_OPTIMAL, run.pb.p.solsta);
    // Threshold 0 → 1e-14 → 1e-12 → 1e-10 → 1e-8 → 1e-6, then k = 2.
    EXPECT_GT(ipfac_getdouparam(run.fac, 3), 1e-8);
    EXPECT_NEAR(1.0, check(lp1(), run.pb.p).pobj, 1e-6);
  }
  {
    IpoRun run(e, lp1());
    run.table.factor = failingfactor;
    gfailures = -1;
    EXPECT_EQ(IPO_RESP_FACTOR, ipo_optimize(&run.pb.p));
    EXPECT_EQ(IPO_SOLSTA_NONE, run.pb.p.solsta);
  }
  gfailures = 0;
}

// A factorization that is unstable while the pivot threshold is 0: from
// its third call on its solve comes back a thousand times too long. The
// predictor test rejects that predictor at level 0; the run answers it as a
// failed factorization, with a raised threshold, and never regularizes
// (once it raised the level, whose directions carry a dual error, and the
// unstable solves went on).
int32_t gunstablecalls = 0;
bool gboostedfactor = false;
int32_t unstablefactor(ipfact *f, int32_t a1, const double *a2, const spm32t *a3, const double *a4,
                       const spm32t *a5, const spm32t *a6, void *a7, void *cb, ipfac_scalefunc sf,
                       ipfac_barfunc bf, double bt, double r13, double st, const spmatt *Ac,
                       const spmatt *Ar, void *r17, const double *td, void *r19, int32_t tn,
                       const int32_t *ti, const double *tv, const double *ty, int32_t rf,
                       double *ra, int32_t rm, double *rx, double *rb, double *ry, double *rt,
                       double *rw, int64_t u)
{
  gboostedfactor = gboostedfactor || a1 != 0;
  int32_t r = densefactor(f, a1, a2, a3, a4, a5, a6, a7, cb, sf, bf, bt, r13, st, Ac, Ar, r17, td,
                          r19, tn, ti, tv, ty, rf, ra, rm, rx, rb, ry, rt, rw, u);
  if (r == 0 && rf && ++gunstablecalls >= 3 && ipfac_getdouparam(f, 3) == 0.0) {
    for (int32_t i = 0; i < f->n; ++i) rx[i] *= 1e3;
    for (int32_t i = 0; i < f->m; ++i) ry[i] *= 1e3;
    *rt *= 1e3;
  }
  return r;
}

TEST(IpoOptimize, RejectedPredictorRaisesThePivotThresholdFirst)
{
  IpoEnv e;
  IpoRun run(e, lp1());
  run.table.factor = unstablefactor;
  gunstablecalls = 0;
  gboostedfactor = false;
  ASSERT_EQ(IPO_RESP_OK, ipo_optimize(&run.pb.p));
  EXPECT_EQ(IPO_SOLSTA_OPTIMAL, run.pb.p.solsta);
  EXPECT_GE(gunstablecalls, 3);
  EXPECT_DOUBLE_EQ(1e-14, ipfac_getdouparam(run.fac, 3));
  EXPECT_FALSE(gboostedfactor);
  EXPECT_NEAR(1.0, check(lp1(), run.pb.p).pobj, 1e-6);
}

TEST(IpoOptimize, CallersPointStarts)
{
  IpoEnv e;
  for (int32_t kind : {2, 3, 4}) {
    IpoRun run(e, socp());
    ipoprobt &p = run.pb.p;
    double x[3] = {6, 3, 4}, s[3] = {1, -0.5, -0.6}, y[2] = {0.5, 0.6};
    for (int i = 0; i < 3; ++i) {
      p.x[i] = x[i];
      p.s[i] = s[i];
    }
    p.y1[0] = y[0];
    p.y1[1] = y[1];
    p.tau = p.kappa = 1.0;
    p.param.ipar[IPO_IPAR_STARTKIND] = kind;
    ASSERT_EQ(IPO_RESP_OK, ipo_optimize(&p)) << kind;
    EXPECT_EQ(IPO_SOLSTA_OPTIMAL, p.solsta);
    EXPECT_NEAR(5.0, check(socp(), p).pobj, 1e-6);
    EXPECT_NE(std::string::npos, e.printed.find("initial point: pviol="));
    EXPECT_NE(std::string::npos, e.printed.find("alpha: "));
  }
}


// The serial number of the memory manager's next block, found with probe
// allocations under limits (a refused probe changes nothing); afterwards
// the next allocation has exactly this number.
int64_t serialnow(sysenvt *env)
{
  auto probe = [&](int64_t limit) {
    env->mm->alloclimit = limit;
    void *b = sysenv_alloc(env, __FILE__, __LINE__, 1, 1);
    env->mm->alloclimit = -1;
    if (b) sysenv_free(env, __FILE__, __LINE__, b);
    return b != nullptr;
  };
  int64_t hi = 1;
  while (!probe(hi)) hi *= 2;
  int64_t l = hi / 2 + 1;
  while (!probe(l)) ++l;
  return l;
}

TEST(IpoOptimize, OutOfMemoryAtEveryAllocation)
{
  IpoEnv e;
  int32_t resp = IPO_RESP_SPACE;
  int32_t steps = 0;
  for (int64_t k = 0; resp == IPO_RESP_SPACE && k < 2000; ++k, ++steps) {
    IpoRun run(e, socp());
    e.sys->mm->alloclimit = serialnow(e.sys) + k;
    resp = ipo_optimize(&run.pb.p);
    e.sys->mm->alloclimit = -1;
    if (resp == IPO_RESP_SPACE) EXPECT_EQ(IPO_SOLSTA_NONE, run.pb.p.solsta) << k;
  }
  EXPECT_EQ(IPO_RESP_OK, resp);
  EXPECT_GT(steps, 5);
}



TEST(IpoOptimize, ThreadsGiveTheSameIterates)
{
  for (const Model &md : {lp1(), socp(), boundedlp(true)}) {
    std::vector<double> x[2];
    int32_t iters[2];
    for (int32_t t = 0; t < 2; ++t) {
      IpoEnv e(t == 0 ? 1 : 4);
      IpoRun run(e, md, true);
      ASSERT_EQ(IPO_RESP_OK, ipo_optimize(&run.pb.p));
      x[t].assign(run.pb.p.x, run.pb.p.x + run.pb.p.n);
      iters[t] = run.pb.p.counters[2];
    }
    EXPECT_EQ(iters[0], iters[1]);
    EXPECT_EQ(x[0], x[1]);
  }
}

TEST(IpoOptimizeDeath, ParametersOutOfRangeAreInternalErrors)
{
  struct {
    int32_t startkind;
    double nearfactor;
  } cases[] = {{6, 1.0}, {-1, 1.0}, {0, 0.5}};
  for (auto &c : cases) {
    EXPECT_DEATH(
        {
          IpoEnv e;
          sysenv_setprintfunc(e.sys, 0, nullptr, [](void *, const char *t) { std::fputs(t, stderr); });
          IpoRun run(e, lp1());
          run.pb.p.param.ipar[IPO_IPAR_STARTKIND] = c.startkind;
          run.pb.p.param.dpar[IPO_DPAR_NEARFACTOR] = c.nearfactor;
          ipo_optimize(&run.pb.p);
        },
        "Assertion failed at .*ipo_param");
  }
}


// A seeded random problem with a planted primal-dual pair: x* and s* are
// complementary in every cone, y* is random, b = A·x* and c = Aᵀy* + s*, so
// the optimal objective is cᵀx*.
struct Planted {
  Model md;
  double obj;
};

Planted planted(uint32_t seed, bool cones)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0), pos(0.5, 2.0);
  Planted pl;
  Model &md = pl.md;
  md.groups = {{IPO_CONE_LINEAR, 6, 1, {}}};
  if (cones) md.groups.insert(md.groups.end(), {{IPO_CONE_QUAD, 2, 3, {}}, {IPO_CONE_ROTQ, 1, 4, {}}});
  int32_t n = 0;
  for (const Group &g : md.groups) n += g.count * g.dim;
  md.m = 4;
  Vec x(n, 0.0), s(n, 0.0), y(md.m);
  for (int32_t i = 0; i < 6; ++i) (i % 2 ? s[i] : x[i]) = pos(rng);
  if (cones) {
    // A quadratic pair on the boundary: x = a(1, v), s = b(1, −v), ‖v‖ = 1.
    double t = u(rng) * 3.14159, a = pos(rng), b = pos(rng);
    x[6] = a, x[7] = a * std::cos(t), x[8] = a * std::sin(t);
    s[6] = b, s[7] = -b * std::cos(t), s[8] = -b * std::sin(t);
    // An interior x with s = 0.
    x[9] = 2.0, x[10] = 0.3 * u(rng), x[11] = 0.3 * u(rng);
    // A rotated pair: x = (a, a, v√2·a…) on the boundary, s = J-reflected.
    double r = pos(rng);
    x[12] = r, x[13] = r, x[14] = r * std::sqrt(2.0) * std::cos(t), x[15] = r * std::sqrt(2.0) * std::sin(t);
    s[12] = 1.0, s[13] = 1.0, s[14] = -std::sqrt(2.0) * std::cos(t), s[15] = -std::sqrt(2.0) * std::sin(t);
  }
  for (auto &v : y) v = u(rng);
  md.b.assign(md.m, 0.0);
  md.c = s;
  for (int32_t i = 0; i < md.m; ++i)
    for (int32_t j = 0; j < n; ++j) {
      double v = std::round(4.0 * u(rng)) / 2.0;
      if (v == 0.0) continue;
      md.A.push_back({i, j, v});
      md.b[i] += v * x[j];
      md.c[j] += v * y[i];
    }
  pl.obj = 0;
  for (int32_t j = 0; j < n; ++j) pl.obj += md.c[j] * x[j];
  return pl;
}

TEST(IpoOptimize, PlantedRandomProblems)
{
  // With the factorization object the conic ones need a tau pivot free of
  // cancellation near μ = 1e-8, and the dual slack of their cones from the
  // dual equation once the cone scaling's rounding leaves a dual error above
  // the dual residual: without it seed 5 with the normal equations, and seed
  // 1 with the FMA kernels of the dense library, undo step after step until
  // the boosts run out.
  for (uint32_t seed = 1; seed <= 6; ++seed)
    for (bool cones : {false, true})
      for (bool real : {false, true}) {
        Planted pl = planted(seed, cones);
        IpoEnv e;
        IpoRun run(e, pl.md, real);
        int32_t rr = ipo_optimize(&run.pb.p);
        ASSERT_EQ(IPO_RESP_OK, rr) << seed << cones << real;
        ASSERT_EQ(IPO_SOLSTA_OPTIMAL, run.pb.p.solsta) << seed << cones << real;
        Check c = check(pl.md, run.pb.p);
        double scale = 1.0 + std::fabs(pl.obj);
        EXPECT_LT(c.pres, 1e-6 * scale) << seed << cones << real;
        EXPECT_LT(c.dres, 1e-6 * scale) << seed << cones << real;
        EXPECT_NEAR(pl.obj, c.pobj, 1e-6 * scale) << seed << cones << real;
        EXPECT_GE(c.conex, -1e-7);
        EXPECT_GE(c.cones, -1e-7);
      }
}

}  // namespace
