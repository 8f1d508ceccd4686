// End-to-end runs of the `ipo` optimizer on small linear, quadratic-cone
// and rotated-cone problems with known answers, checked by an independent
// checker of residuals, gap and certificates computed from the problem
// data. The factorization object's factor and solve operations are served
// by a dense solve of the documented homogeneous system (the object's
// operation table of the test), so that the optimizer is tested on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

// An LP or conic problem min cᵀx s.t. A·x = b, x ∈ K (main block only).
struct Model {
  std::vector<Group> groups;
  int32_t m;
  std::vector<Triple> A;
  Vec c, b;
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
  Vec x(p.x, p.x + n), s(p.s, p.s + n), y(p.y1, p.y1 + md.m);
  for (auto &v : x) v /= p.tau;
  for (auto &v : s) v /= p.tau;
  for (auto &v : y) v /= p.tau;
  Vec ax(md.m, 0.0), aty(n, 0.0);
  for (const Triple &t : md.A) {
    ax[t.r] += t.v * x[t.c];
    aty[t.c] += t.v * y[t.r];
  }
  for (int32_t i = 0; i < md.m; ++i) r.pres = std::fmax(r.pres, std::fabs(ax[i] - md.b[i]));
  for (int32_t j = 0; j < n; ++j) r.dres = std::fmax(r.dres, std::fabs(aty[j] + s[j] - md.c[j]));
  for (int32_t j = 0; j < n; ++j) r.pobj += md.c[j] * x[j];
  for (int32_t i = 0; i < md.m; ++i) r.dobj += md.b[i] * y[i];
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
  explicit IpoRun(IpoEnv &e, const Model &md)
      : pb(e, md.groups, 0, md.m, 0, 0, md.A, {}, {}, md.c, md.b)
  {
    table = densetable();
    fac = ipfac_create(e.sys, e.cotton, e.buf, e.buf, e.menv, 1, md.m, pb.p.n, 0, 0, 0, 1);
    fac->ops = &table;
    pb.p.ipfac = fac;
    gsys = DenseSystem{};
  }
  ~IpoRun() { ipfac_free(&fac); }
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

}  // namespace
