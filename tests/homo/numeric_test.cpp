// The numeric side of the interior-point factorization on small problems,
// against dense references computed here: the products with A, the
// normal-equation solve with low-rank columns, pairs, duplicate and dense
// columns and semidefinite blocks, the homogeneous solve with its tau row
// (through ipfac_solve and through the factor call's own right-hand side),
// the tau pivot fallback, iterative refinement and the progress stops.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "homo/ipfacblkschur.h"
#include "homo/ipfacnumeric.h"
#include "homo/ipfacops.h"
#include "homo/ipfacsupport.h"
#include "homo_fixture.h"
#include "math/spchol/spchol.h"

namespace {

using Dense = std::vector<double>;  // column-major

// Largest difference; NaN anywhere gives infinity.
double maxdiff(const Dense &a, const Dense &b) {
  double d = 0.0;
  for (size_t i = 0; i < a.size(); ++i) {
    double e = std::fabs(a[i] - b[i]);
    d = std::isnan(e) ? HUGE_VAL : std::max(d, e);
  }
  return d;
}

// The problem with a unit column per row appended (A of full row rank).
Problem withslacks(Problem p) {
  for (int32_t i = 0; i < p.m; ++i) p.acols.push_back({i});
  if (!p.diag.empty()) p.diag.resize(p.acols.size(), 1);
  return p;
}

double maxabs(const Dense &a) {
  double d = 0.0;
  for (double v : a) d = std::max(d, std::fabs(v));
  return d;
}

// A of the fixture as a dense m × n matrix (row order of A).
Dense densea(const Fac &s) {
  int32_t m = s.prob.m, n = s.prob.n();
  Dense a(static_cast<size_t>(m) * n, 0.0);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t e = s.A->begin[j]; e < s.A->end[j]; ++e)
      a[s.A->index[e] + static_cast<size_t>(j) * m] = s.A->value[e];
  return a;
}

// The image A·h of column k of a column set over A's columns.
Dense image(const Fac &s, const spm32t *set, int32_t k) {
  Dense v(s.prob.m, 0.0);
  for (int64_t q = set->colstart[k]; q < set->colstart[k] + set->colnnz[k]; ++q) {
    int32_t c = set->rowidx[q];
    for (int64_t e = s.A->begin[c]; e < s.A->end[c]; ++e)
      v[s.A->index[e]] += set->values[q] * s.A->value[e];
  }
  return v;
}

// Diagonal scaling D = F·Fᵀ, F = diag(√d): the caller's scaling functions.
struct Scaling {
  Dense d;
  static void apply(void *h, int32_t, int32_t direction, int32_t, double *v) {
    const Scaling *s = static_cast<const Scaling *>(h);
    for (size_t j = 0; j < s->d.size(); ++j)
      v[j] = direction ? v[j] * std::sqrt(s->d[j]) : v[j] / std::sqrt(s->d[j]);
  }
  // S_ab of the solve with callbacks: F⁻¹ for every flag pair.
  static void applycb(void *h, int32_t, int32_t, int32_t count, double **v) {
    for (int32_t i = 0; i < count; ++i) apply(h, 0, 0, 0, v[i]);
  }
  static void bar(void *, int32_t, int32_t, double **, int64_t, void *, double *) {}
};

// One set-up object in homogeneous mode with its normal-matrix data.
struct Num {
  explicit Num(const Problem &p, int32_t threads = 1, int32_t densecols = 0) : s(p, threads) {
    s.f->keepscratch = 1;
    s.f->sdprowstart = nullptr;
    s.f->sdprowcount = nullptr;
    s.f->sdprowblock = nullptr;
    s.f->sdprowpos = s.f->sdprownnz = nullptr;
    ipfac_putintparam(s.f, IPFAC_IPAR_DENSECOLS, densecols);
    std::mt19937_64 gen(17);
    std::uniform_real_distribution<double> u(0.5, 2.0);
    int32_t n = p.n();
    sc.d.resize(n);
    for (double &v : sc.d) v = u(gen);
    colscale.resize(n);
    for (int32_t j = 0; j < n; ++j) colscale[j] = 1.0 / sc.d[j];
    weight.assign(p.nw(), 0.0);
    for (int32_t k = 0; k < p.nw(); ++k) weight[k] = (k % 3 == 2 ? -0.05 : 1.0) * u(gen);
  }
  int32_t setup(int32_t *permout = nullptr) {
    return s.f->ops->setup(s.f, s.diag(), nullptr, nullptr, s.W, s.P, s.Q, s.A, s.At, s.bara,
                           nullptr, permout);
  }
  // Factor with the homogeneous data of the system; rhs solved when given.
  int32_t factor(double *rx = nullptr, double *ry = nullptr, double *rt = nullptr,
                 double *tau2 = nullptr, double *z = nullptr) {
    return ipfac_factor(s.f, 0, colscale.data(), s.W, weight.data(), s.P, s.Q, nullptr, &sc,
                        Scaling::apply, nullptr, beta, 0.0, scaltau, s.A, s.At, nullptr,
                        c.empty() ? nullptr : c.data(), nullptr,
                        static_cast<int32_t>(gidx.size()), gidx.data(), gval.data(),
                        h.empty() ? nullptr : h.data(), rx ? 1 : 0, tau2, 0, rx, nullptr, ry, rt,
                        z, 0);
  }
  // Normal matrix A·(D⁻¹ + Σ w W Wᵀ + P Qᵀ + Q Pᵀ)·Aᵀ, dense, row order.
  Dense normal() const {
    int32_t m = s.prob.m, n = s.prob.n();
    Dense a = densea(s), M(static_cast<size_t>(m) * m, 0.0);
    auto outer = [&](const Dense &u, const Dense &v, double w) {
      for (int32_t i = 0; i < m; ++i)
        for (int32_t j = 0; j < m; ++j) M[i + static_cast<size_t>(j) * m] += w * u[i] * v[j];
    };
    for (int32_t j = 0; j < n; ++j)
      if (s.prob.diag.empty() || s.prob.diag[j] != 0)
        outer(Dense(a.begin() + static_cast<size_t>(j) * m, a.begin() + static_cast<size_t>(j + 1) * m),
              Dense(a.begin() + static_cast<size_t>(j) * m, a.begin() + static_cast<size_t>(j + 1) * m),
              colscale[j]);
    for (int32_t k = 0; k < s.prob.nw(); ++k) outer(image(s, s.W, k), image(s, s.W, k), weight[k]);
    for (int32_t k = 0; k < s.prob.np(); ++k) {
      outer(image(s, s.P, k), image(s, s.Q, k), 1.0);
      outer(image(s, s.Q, k), image(s, s.P, k), 1.0);
    }
    for (size_t i = 0; i < extra.size(); ++i) M[i] += extra[i];
    return M;
  }
  // The homogeneous system (x, y, τ) of ipfacops.h, dense.
  Dense system() const {
    int32_t m = s.prob.m, n = s.prob.n(), N = n + m + 1;
    Dense a = densea(s), K(static_cast<size_t>(N) * N, 0.0);
    auto at = [&](int32_t i, int32_t j) -> double & { return K[i + static_cast<size_t>(j) * N]; };
    Dense g(n, 0.0);
    for (size_t t = 0; t < gidx.size(); ++t) g[gidx[t]] = gval[t];
    for (int32_t j = 0; j < n; ++j) {
      at(j, j) = -sc.d[j];
      for (int32_t i = 0; i < m; ++i) {
        at(j, n + i) = a[i + static_cast<size_t>(j) * m];
        at(n + i, j) = a[i + static_cast<size_t>(j) * m];
      }
      at(j, N - 1) = scaltau * (g[j] - c[j]);
      at(N - 1, j) = -scaltau * (c[j] + g[j]);
    }
    for (int32_t i = 0; i < m; ++i) {
      at(n + i, N - 1) = -scaltau * h[i];
      at(N - 1, n + i) = scaltau * h[i];
    }
    at(N - 1, N - 1) = 1.0 + scaltau * scaltau * beta * beta;
    return K;
  }
  void randomtau(uint64_t seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    int32_t n = s.prob.n(), m = s.prob.m;
    c.resize(n);
    for (double &v : c) v = 0.3 * u(gen);
    h.resize(m);
    for (double &v : h) v = 0.3 * u(gen);
    gidx.clear();
    gval.clear();
    for (int32_t j = 1; j < n; j += std::max(1, n / 3)) {
      gidx.push_back(j);
      gval.push_back(0.2 * u(gen));
    }
  }
  Fac s;
  Scaling sc;
  Dense colscale, weight, c, h, gval;
  Dense extra;  // added to the normal matrix (row order) when given
  std::vector<int32_t> gidx;
  double scaltau = 0.7, beta = 0.3;
};

// Captures the print sink of a system environment.
struct Capture {
  explicit Capture(sysenvt *env) {
    sysenv_setprintfunc(env, 0, &text, [](void *h, const char *t) {
      static_cast<std::string *>(h)->append(t);
    });
  }
  std::string text;
};

Dense randomvec(int32_t n, uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Dense v(n);
  for (double &x : v) x = u(gen);
  return v;
}

// Solves the normal equations through the solve with callbacks (F⁻¹ scaling
// on both sides, no semidefinite part): y = M⁻¹(y_in + A·D⁻¹... ) is checked
// by the residual of M·y against the dense normal matrix.
void checknormalsolve(Num &u, uint64_t seed, double tol) {
  int32_t m = u.s.prob.m, n = u.s.prob.n();
  Dense xin = randomvec(n, seed), yin = randomvec(m, seed + 1), x(n), y(m), xbar(1);
  double *xi = xin.data(), *yi = yin.data(), *xo = x.data(), *yo = y.data(), *xb = xbar.data();
  // Scaling F⁻¹ applied twice (S₀₀ = F⁻¹, S₀₁ = F⁻¹): rhs_y = y_in + A·F⁻¹x_in.
  ASSERT_EQ(0, ipfac_solvewithcallbacks(u.s.f, 1, u.s.A, u.s.At, u.s.bara, &u.sc,
                                        Scaling::applycb, Scaling::bar, 1, &xi, &xb, &yi, &xo,
                                        &xb, &yo, 0, nullptr, nullptr));
  Dense a = densea(u.s), M = u.normal(), rhs = yin, fx = xin;
  for (int32_t j = 0; j < n; ++j) fx[j] /= std::sqrt(u.sc.d[j]);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < m; ++i) rhs[i] += a[i + static_cast<size_t>(j) * m] * fx[j];
  Dense ref = densesolve(M, rhs);
  EXPECT_LT(maxdiff(y, ref), tol * (1.0 + maxabs(ref)));
  // x = F⁻¹·Aᵀy − x_in.
  for (int32_t j = 0; j < n; ++j) {
    double s = 0.0;
    for (int32_t i = 0; i < m; ++i) s += a[i + static_cast<size_t>(j) * m] * ref[i];
    EXPECT_NEAR(x[j], s / std::sqrt(u.sc.d[j]) - xin[j], tol * (1.0 + std::fabs(x[j])));
  }
}

TEST(IpfacProducts, MatchDenseProductsForEveryCountAndForm) {
  Problem p = randomproblem(5, 40, 70, 5, 0, 0, 0, 0);
  for (int32_t threads : {1, 3}) {
    Num u(p, threads);
    ASSERT_EQ(0, u.setup());
    EXPECT_EQ(1, u.s.f->numchunks);
    EXPECT_EQ(u.s.f->colchunks[1], p.n());
    EXPECT_EQ(u.s.f->rowchunks[1], p.m);
    int32_t m = p.m, n = p.n();
    Dense a = densea(u.s);
    for (int32_t k : {0, 1, 2, 3, 4}) {
      Dense X = randomvec(n * std::max(k, 1), 7 + k), Y = randomvec(m * std::max(k, 1), 9 + k);
      for (const spmatt *acol : {static_cast<const spmatt *>(u.s.A), static_cast<const spmatt *>(nullptr)}) {
        Dense got = Y;
        ASSERT_EQ(0, ipfac_mulmatrix(u.s.f, acol, u.s.At, k, 0.5, X.data(), n, -2.0, got.data(), m));
        for (int32_t r = 0; r < k; ++r)
          for (int32_t i = 0; i < m; ++i) {
            double s = 0.0;
            for (int32_t j = 0; j < n; ++j) s += a[i + static_cast<size_t>(j) * m] * X[j + r * n];
            EXPECT_NEAR(got[i + r * m], -2.0 * Y[i + r * m] + 0.5 * s, 1e-12);
          }
      }
      Dense Xt = randomvec(m * std::max(k, 1), 11 + k), Yt = randomvec(n * std::max(k, 1), 13 + k);
      Dense got = Yt;
      ipfac_mulblock(u.s.f, u.s.A, k, 1.5, Xt.data(), m, 0.0, got.data(), n);
      for (int32_t r = 0; r < k; ++r)
        for (int32_t j = 0; j < n; ++j) {
          double s = 0.0;
          for (int32_t i = 0; i < m; ++i) s += a[i + static_cast<size_t>(j) * m] * Xt[i + r * m];
          EXPECT_NEAR(got[j + r * n], 1.5 * s, 1e-12);
        }
    }
    Dense x0 = randomvec(n, 21), x1 = randomvec(n, 22), y0(m, 1.0), y1(m, 2.0);
    const double *xs[2] = {x0.data(), x1.data()};
    double *ys[2] = {y0.data(), y1.data()};
    // Counts: mulvecs one per call (also for no vector), the others k.
    int32_t c142 = u.s.f->timercounts[142], c143 = u.s.f->timercounts[143];
    ipfac_mulvecs(u.s.f, u.s.At, 0, 1.0, xs, 1.0, ys);
    Dense sink(n, 0.0);
    ipfac_mulblock(u.s.f, u.s.A, 3, 1.0, x0.data(), 0, 1.0, sink.data(), 0);
    EXPECT_EQ(c142 + 1, u.s.f->timercounts[142]);
    EXPECT_EQ(c143 + 3, u.s.f->timercounts[143]);
    ipfac_mulvecs(u.s.f, u.s.At, 2, 1.0, xs, 1.0, ys);
    for (int32_t i = 0; i < m; ++i) {
      double s0 = 1.0, s1 = 2.0;
      for (int32_t j = 0; j < n; ++j) {
        s0 += a[i + static_cast<size_t>(j) * m] * x0[j];
        s1 += a[i + static_cast<size_t>(j) * m] * x1[j];
      }
      EXPECT_NEAR(y0[i], s0, 1e-12);
      EXPECT_NEAR(y1[i], s1, 1e-12);
    }
  }
}

// On one thread the product over the rows of A (each in increasing column
// order) gives the column scatter's values bit for bit, zero and negative
// zero entries of x and y included.
TEST(IpfacProducts, RowFormOnOneThreadMatchesColumnScatterExactly)
{
  Problem p = randomproblem(6, 40, 70, 5, 0, 0, 0, 0);
  Num u(p, 1);
  ASSERT_EQ(0, u.setup());
  EXPECT_EQ(u.s.At, u.s.f->orderedrows);
  int32_t m = p.m, n = p.n();
  Dense x = randomvec(n, 31), y = randomvec(m, 32);
  for (int32_t j = 0; j < n; j += 3) x[j] = j % 2 ? -0.0 : 0.0;
  for (int32_t i = 0; i < m; i += 4) y[i] = -0.0;
  for (double alpha : {0.5, -1.0, 0.0})
    for (double beta : {1.0, -2.0, 0.0}) {
      Dense rows = y, cols = y;
      ASSERT_EQ(0,
                ipfac_mulmatrix(u.s.f, u.s.A, u.s.At, 1, alpha, x.data(), n, beta, rows.data(), m));
      ASSERT_EQ(
          0, ipfac_mulmatrix(u.s.f, u.s.A, nullptr, 1, alpha, x.data(), n, beta, cols.data(), m));
      EXPECT_EQ(0, std::memcmp(rows.data(), cols.data(), sizeof(double) * static_cast<size_t>(m)))
          << "alpha " << alpha << " beta " << beta;
    }
}

// Normal-equation solves on the sparse factor alone, with low-rank columns
// of both signs, column pairs and duplicate columns, and with dense columns
// carried by the Schur complement.
TEST(IpfacFactor, NormalEquationSolveMatchesDenseReference) {
  // The pairs make the normal matrix indefinite unless A·D·Aᵀ dominates:
  // scale gives D⁻¹ its size.
  struct Case {
    const char *name;
    Problem p;
    int32_t densecols;
    double scale = 1.0;
    bool nonnegative = false;  // every third low-rank weight 0, the others positive
  };
  Problem dup = randomproblem(3, 25, 40, 4, 0, 0, 0, 0);
  dup.acols[7] = dup.acols[3];
  dup.acols[9] = dup.acols[3];
  Problem lowrank = randomproblem(8, 30, 50, 4, 0, 4, 3, 0);
  Problem dense = randomproblem(131, 300, 500, 3, 5, 4, 0, 0);
  Problem diag0 = randomproblem(12, 20, 45, 4, 0, 0, 0, 0);
  diag0.diag.assign(45, 1);
  diag0.diag[5] = diag0.diag[6] = 0;
  // A pair over a dense A column becomes dense too.
  Problem densepairs = randomproblem(131, 300, 500, 3, 5, 3, 2, 0);
  densepairs.P[0] = {0, 7};
  densepairs.Q[0] = {0};
  // More dense vectors than one block of the orthonormalization takes at
  // once, and than one of its outer blocks (over rows enough for the dense
  // part to be the cheaper way).
  Problem manydense = randomproblem(17, 800, 1200, 3, 40, 4, 0, 0);
  Problem outerdense = randomproblem(19, 950, 400, 3, 260, 0, 0, 0);
  for (Problem *p : {&dup, &lowrank, &dense, &diag0, &densepairs, &manydense, &outerdense})
    *p = withslacks(*p);
  // Single-entry columns beside the slacks: duplicates of one another with
  // other values, one of them kept out of the product.
  Problem singles = withslacks(randomproblem(5, 30, 40, 4, 0, 0, 0, 0));
  for (int32_t r : {2, 2, 7, 7, 11}) singles.acols.push_back({r});
  singles.diag.assign(singles.acols.size(), 1);
  singles.diag[singles.acols.size() - 2] = 0;
  std::vector<Case> cases = {{"plain", withslacks(randomproblem(1, 30, 60, 4, 0, 0, 0, 0)), 0},
                             {"duplicates", dup, 0},
                             {"lowrank and pairs", lowrank, 0, 50.0},
                             {"lowrank weights of one sign and zero", lowrank, 0, 50.0, true},
                             {"dense columns", dense, 1, 50.0},
                             {"dense pairs", densepairs, 1, 50.0},
                             {"many dense columns", manydense, 1, 50.0},
                             {"dense columns past an outer block", outerdense, 1, 50.0},
                             {"columns out of the product", diag0, 0},
                             {"single-entry columns", singles, 0}};
  for (Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    for (int32_t threads : {1, 2}) {
      Num u(cs.p, threads, cs.densecols);
      for (double &v : u.colscale) v *= cs.scale;
      if (cs.nonnegative)
        for (size_t k = 0; k < u.weight.size(); ++k)
          u.weight[k] = k % 3 == 2 ? 0.0 : std::fabs(u.weight[k]);
      if (!cs.p.diag.empty())
        for (int32_t j = 0; j < cs.p.n(); ++j)
          if (cs.p.diag[j] == 0) u.colscale[j] = 0.0;
      ASSERT_EQ(0, u.setup());
      u.randomtau(4);
      ASSERT_EQ(0, u.factor());
      if (cs.densecols) EXPECT_GT(ipfac_getcount(u.s.f, 13), 3);
      if (cs.p.np() > 0 && cs.densecols) EXPECT_NE(0, u.s.f->pdense[0]);
      checknormalsolve(u, 31, 1e-8);
    }
  }
}

// The place in the factor's value array of its lower-triangle entry at
// factor positions (r, c), r >= c (-1 off the pattern), and the entry.
int64_t factorplace(spcholt *chol, int32_t r, int32_t c, double **values = nullptr)
{
  int32_t n = 0, np = 0, *width, *prows, *colpanel, *rowidx;
  int64_t *rowoff, *valoff;
  double *v;
  spchol_getstructure(chol, &n, &np, &width, &prows, &colpanel, &rowoff, &rowidx, &valoff, &v);
  if (values) *values = v;
  int32_t sn = colpanel[c], first = rowidx[rowoff[sn]];
  for (int32_t q = 0; q < prows[sn]; ++q)
    if (rowidx[rowoff[sn] + q] == r)
      return valoff[sn] + static_cast<int64_t>(q) * width[sn] + (c - first);
  return -1;
}
double *factorentry(spcholt *chol, int32_t r, int32_t c)
{
  double *values = nullptr;
  int64_t place = factorplace(chol, r, c, &values);
  return place < 0 ? nullptr : values + place;
}

// Direct diagonal additions of the set-up's lists enter the normal matrix
// after the product with the scaling of their column as merged with its
// duplicates (single-entry columns on one row are duplicates of the row's
// unit column), and only while they are switched on.
TEST(IpfacFactor, DirectDiagonalAdditionsUseTheMergedScaling)
{
  Problem p = withslacks(randomproblem(5, 30, 40, 4, 0, 0, 0, 0));
  p.acols.push_back({2});
  p.acols.push_back({2});
  Num u(p);
  ASSERT_EQ(0, u.setup());
  u.randomtau(4);
  ipfact *f = u.s.f;
  int32_t m = p.m, n = p.n();
  // The head of the duplicates on row 2, and a column without duplicates.
  int32_t head = -1, plain = -1;
  for (int32_t j = 0; j < n; ++j)
    if (f->dupcol[j] != n) head = f->dupcol[j];
  for (int32_t j = 0; j < n && plain < 0; ++j) {
    bool reached = false;
    for (int32_t q = 0; q < n; ++q) reached = reached || f->dupcol[q] == j;
    if (f->dupcol[j] == n && !reached) plain = j;
  }
  ASSERT_GE(head, 0);
  ASSERT_GE(plain, 0);
  ASSERT_EQ(n, f->dupcol[head]);
  auto first = [&](int32_t j) { return u.s.A->value[u.s.A->begin[j]]; };
  double merged = u.colscale[head];
  for (int32_t j = 0; j < n; ++j)
    if (f->dupcol[j] == head) merged += std::pow(first(j) / first(head), 2) * u.colscale[j];
  ASSERT_EQ(0, u.factor());
  Dense before(m);
  for (int32_t i = 0; i < m; ++i) before[i] = *factorentry(f->chol, i, i);
  // Additions at three diagonal places, one of them twice.
  std::vector<int32_t> at = {0, m / 2, m - 1, m / 2}, col = {head, plain, head, plain};
  std::vector<double> coef = {0.7, 1.3, 2.0, 0.4};
  f->diagadd_count = static_cast<int64_t>(at.size());
  f->diagadd_pos = SYSENV_ALLOC(u.s.sys, at.size(), int64_t);
  f->diagadd_coef = SYSENV_ALLOC(u.s.sys, at.size(), double);
  f->diagadd_col = SYSENV_ALLOC(u.s.sys, at.size(), int32_t);
  u.extra.assign(static_cast<size_t>(m) * m, 0.0);
  for (size_t k = 0; k < at.size(); ++k) {
    f->diagadd_pos[k] = factorplace(f->chol, at[k], at[k]);
    f->diagadd_coef[k] = coef[k];
    f->diagadd_col[k] = col[k];
    int32_t r = f->perm[at[k]];
    u.extra[r + static_cast<size_t>(r) * m] +=
        coef[k] * (col[k] == head ? merged : u.colscale[plain]);
  }
  // Switched off: the lists are not read.
  ASSERT_EQ(0, u.factor());
  for (int32_t i = 0; i < m; ++i) EXPECT_EQ(before[i], *factorentry(f->chol, i, i));
  f->diagadd_on = 1;
  for (int32_t threads : {1, 2}) {
    SCOPED_TRACE(threads);
    f->numthreads = threads;
    ASSERT_EQ(0, u.factor());
    checknormalsolve(u, 31, 1e-8);
  }
  f->numthreads = 1;
}

// The dense-update callback of the product adds α·(V₁V₁ᵀ − V₂V₂ᵀ) over its
// rows into the factor's lower triangle; the statuses of the Cholesky's
// loading and factoring operations map to the object's codes.
TEST(IpfacFactor, DenseUpdateCallbackLoadsTheFactor)
{
  Problem p = withslacks(randomproblem(7, 6, 3, 2, 0, 0, 0, 0));
  p.acols.push_back({0, 1, 2, 3, 4, 5});  // a full normal matrix
  Num u(p, 1, 0);
  ASSERT_EQ(0, u.setup());
  spchol_clearvalues(u.s.f->chol);
  std::vector<int32_t> rows = {0, 2, 3, 5};
  Dense V = {1.0, -2.0, 0.5, 3.0, 0.25, 1.5, -1.0, 2.0, 4.0, 0.0, 1.0, -0.5};  // 4 × 3, ld 4
  ipfac_aatcbrec rec{u.s.sys, u.s.f->chol};
  ASSERT_EQ(0, ipfac_aatcb_c(&rec, u.s.cotton, 1, 2.0, 1, 4, 3, 2, rows.data(), V.data(), 4));
  int32_t m = p.m;
  for (int32_t c = 0; c < m; ++c)
    for (int32_t r = c; r < m; ++r) {
      double want = 0.0;
      auto ir = std::find(rows.begin(), rows.end(), r), ic = std::find(rows.begin(), rows.end(), c);
      if (ir != rows.end() && ic != rows.end()) {
        size_t a = ir - rows.begin(), b = ic - rows.begin();
        want = 2.0 * (V[a] * V[b] + V[4 + a] * V[4 + b] - V[8 + a] * V[8 + b]);
      }
      double *e = factorentry(u.s.f->chol, r, c);
      ASSERT_NE(nullptr, e) << r << " " << c;
      EXPECT_DOUBLE_EQ(want, *e) << r << " " << c;
    }
  EXPECT_EQ(0, ipfac_mapspcholfactor(u.s.sys, SPCHOL_OK));
  EXPECT_EQ(1, ipfac_mapspcholfactor(u.s.sys, SPCHOL_ERR_SPACE));
  EXPECT_EQ(3, ipfac_mapspcholfactor(u.s.sys, SPCHOL_ERR_PIVOT));
  EXPECT_EQ(2, ipfac_mapspcholfactor(u.s.sys, SPCHOL_ERR_KERNEL));
  EXPECT_DEATH(ipfac_mapspcholfactor(u.s.sys, 2), "spcholr: 2");
  EXPECT_DEATH(ipfac_mapspcholfactor(u.s.sys, 5), "spcholr: 5");
}

// Dense columns are kept out of the sparse factor only where that is
// cheaper: with g of them beside m rows the dense-column part costs, on its
// dense route, about 2·m·g² + g³, more than factoring the whole normal
// matrix (m³/6) when g is a large share of m. 260 columns over three
// quarters of 560 rows, and 5 such columns among 300 rows, are decided both
// ways.
TEST(IpfacFactor, DenseColumnsOnlyWhereTheirPartIsCheaper)
{
  struct Case {
    const char *name;
    Problem p;
    bool dense;
  };
  const Case cases[] = {
      {"many long columns over few rows", withslacks(randomproblem(19, 560, 800, 3, 260, 0, 0, 0)),
       false},
      {"a few long columns", withslacks(randomproblem(131, 300, 500, 3, 5, 0, 0, 0)), true},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    Num u(cs.p, 1, 1);
    for (double &v : u.colscale) v *= 50.0;
    ASSERT_EQ(0, u.setup());
    u.randomtau(4);
    ASSERT_EQ(0, u.factor());
    if (cs.dense)
      EXPECT_GT(ipfac_getcount(u.s.f, 13), 3);
    else
      EXPECT_EQ(ipfac_getcount(u.s.f, 13), 0);
    checknormalsolve(u, 31, 1e-8);
  }
}

// Dense A columns and dense low-rank columns through the block-Schur record
// (objects without tau columns, the conic interior point's): the record's
// layout, and the normal-equation solve with callbacks against the dense
// normal matrix, for few and many dense columns, low-rank columns of both
// signs over dense columns, serial and parallel, and over member scales
// spread apart (past the record's accuracy check the dense-column kernel
// takes the factorization).
TEST(IpfacBlockSchur, DenseColumnSolveMatchesDenseReference)
{
  Problem lowrank = randomproblem(8, 300, 500, 3, 5, 4, 0, 0);
  for (int32_t k = 0; k < 4; ++k) lowrank.W[k] = {k, 10 + k};
  struct Case {
    const char *name;
    Problem p;
    double spread;  // member scales d_j·spread^(j mod 3)
    bool record;    // the record takes the factorization
  };
  const Case cases[] = {
      {"a few dense columns", withslacks(randomproblem(131, 300, 500, 3, 5, 0, 0, 0)), 1.0, true},
      {"many dense columns", withslacks(randomproblem(17, 800, 1200, 3, 40, 0, 0, 0)), 1.0, true},
      {"spread member scales", withslacks(randomproblem(131, 300, 500, 3, 5, 0, 0, 0)), 1e2, true},
      {"member scales spread past the check",
       withslacks(randomproblem(131, 300, 500, 3, 5, 0, 0, 0)), 1e3, false},
      {"dense low-rank columns of both signs", withslacks(lowrank), 1.0, true},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    for (int32_t threads : {1, 2}) {
      Num u(cs.p, threads, 1);
      u.s.f->keepscratch = 0;
      ipfac_putintparam(u.s.f, IPFAC_IPAR_BLKSCHUR, 1);
      for (double &v : u.colscale) v *= 50.0;
      ASSERT_EQ(0, u.setup());
      const blkschur *r = u.s.f->blkschur;
      ASSERT_NE(nullptr, r);
      int32_t na = 0, nw = 0;
      for (int32_t j = 0; j < cs.p.n(); ++j) na += u.s.f->adense[j] != 0;
      for (int32_t k = 0; k < cs.p.nw(); ++k) nw += u.s.f->wdense[k] != 0;
      ASSERT_GT(na, 3);
      EXPECT_EQ(cs.p.nw(), nw);
      EXPECT_EQ(na + nw, r->nblock);
      EXPECT_EQ(na, r->p2);
      EXPECT_EQ(nw, r->p3);
      EXPECT_EQ(0, r->p1 + r->p4);
      for (int32_t b = 0; b < na; ++b) {
        const int32_t j = r->blkmem[r->blkmemstart[b]];
        EXPECT_EQ(BLKSCHUR_KIND_SINGLE, r->blkkind[b]);
        EXPECT_NE(0, u.s.f->adense[j]);
        EXPECT_EQ(j, r->xentcol[r->blkxstart[b]]);
        if (b > 0) EXPECT_LT(r->blkmem[r->blkmemstart[b - 1]], j);
      }
      for (int32_t b = na; b < r->nblock; ++b) {
        EXPECT_EQ(BLKSCHUR_KIND_EXTRA, r->blkkind[b]);
        EXPECT_EQ(cs.p.n() + b - na, r->xentcol[r->blkxstart[b]]);
      }
      for (int32_t j = 0; j < cs.p.n(); ++j)
        if (u.s.f->adense[j] != 0) u.colscale[j] *= std::pow(cs.spread, j % 3);
      ASSERT_EQ(0, u.factor());
      ASSERT_EQ(cs.record ? 1 : 0, r->active);
      EXPECT_EQ(na + nw, ipfac_getcount(u.s.f, 13));
      for (int32_t b = 0; b < na; ++b)
        EXPECT_DOUBLE_EQ(std::sqrt(u.colscale[r->blkmem[b]]), r->dvec[b]);
      int32_t negative = 0;
      for (int32_t k = 0; k < cs.p.nw(); ++k) negative += u.weight[k] < 0.0;
      if (cs.record) EXPECT_EQ(negative, r->nneg);
      checknormalsolve(u, 31, 1e-8);
    }
  }
}

// The record is made only where its route applies: not when dense pairs
// share the dense part, not without dense columns and not by default; the
// dense-column kernel then solves as before.
TEST(IpfacBlockSchur, RecordOnlyWhereItsRouteApplies)
{
  Problem dense = withslacks(randomproblem(131, 300, 500, 3, 5, 0, 0, 0));
  Problem densepairs = withslacks(randomproblem(131, 300, 500, 3, 5, 3, 2, 0));
  densepairs.P[0] = {0, 7};
  densepairs.Q[0] = {0};
  struct Case {
    const char *name;
    Problem p;
    int32_t keepscratch, setting, densecols;
  };
  const Case cases[] = {
      {"dense pairs", densepairs, 0, 1, 1},
      {"no dense columns", dense, 0, 1, 0},
      {"default setting", dense, 0, 0, 1},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    Num u(cs.p, 1, cs.densecols);
    u.s.f->keepscratch = cs.keepscratch;
    ipfac_putintparam(u.s.f, IPFAC_IPAR_BLKSCHUR, cs.setting);
    for (double &v : u.colscale) v *= 50.0;
    ASSERT_EQ(0, u.setup());
    EXPECT_EQ(nullptr, u.s.f->blkschur);
    u.randomtau(4);
    ASSERT_EQ(0, u.factor());
    checknormalsolve(u, 31, 1e-8);
  }
}

// A member scale that is negative or not finite makes the record's
// factorization fail (result 4); the factor kernel then takes the
// dense-column kernel for that factorization, which solves the same normal
// matrix (here still positive definite), and for the later ones of the
// object even with valid scales.
TEST(IpfacBlockSchur, FailedRecordFallsBackToTheDenseKernel)
{
  Num u(withslacks(randomproblem(131, 300, 500, 3, 5, 0, 0, 0)), 1, 1);
  u.s.f->keepscratch = 0;
  ipfac_putintparam(u.s.f, IPFAC_IPAR_BLKSCHUR, 1);
  for (double &v : u.colscale) v *= 50.0;
  ASSERT_EQ(0, u.setup());
  blkschur *r = u.s.f->blkschur;
  ASSERT_NE(nullptr, r);
  ASSERT_EQ(0, u.factor());
  ASSERT_EQ(1, r->active);
  const int32_t j = r->blkmem[0];
  std::vector<double> bad = u.colscale;
  bad[j] = NAN;
  EXPECT_EQ(4, ipfac_blkschur_factor(u.s.f, bad.data(), u.weight.data()));
  EXPECT_EQ(0, r->active);
  const double saved = u.colscale[j];
  u.colscale[j] = -1e-3;
  ASSERT_EQ(0, u.factor());
  EXPECT_EQ(0, r->active);
  checknormalsolve(u, 31, 1e-8);
  EXPECT_EQ(1, r->retired);
  u.colscale[j] = saved;
  ASSERT_EQ(0, u.factor());
  EXPECT_EQ(0, r->active);
  checknormalsolve(u, 31, 1e-8);
}

// Every allocation of the record's set-up, of a factorization through it and
// of a solve with callbacks may fail: the set-up then leaves no record, the
// others return 1, and the object factors and solves right afterwards.
TEST(IpfacBlockSchur, EveryAllocationFailureEndsCleanly)
{
  Problem p = withslacks(randomproblem(8, 300, 500, 3, 5, 2, 0, 0));
  for (int32_t k = 0; k < 2; ++k) p.W[k] = {k, 10 + k};
  Num u(p, 1, 1);
  u.s.f->keepscratch = 0;
  ipfac_putintparam(u.s.f, IPFAC_IPAR_BLKSCHUR, 1);
  for (double &v : u.colscale) v *= 50.0;
  ASSERT_EQ(0, u.setup());
  int32_t last = 1, failures = 0;
  for (int64_t k = 0; k < 1000 && last != 0; ++k) {
    int64_t base = nextserial(u.s.sys);
    ASSERT_GE(base, 0);
    u.s.sys->mm->alloclimit = base + k;
    last = ipfac_blkschur_setup(u.s.f);
    u.s.sys->mm->alloclimit = -1;
    ASSERT_TRUE(last == 0 || last == 1) << k;
    if (last != 0) EXPECT_EQ(nullptr, u.s.f->blkschur);
    failures += last;
  }
  EXPECT_EQ(0, last);
  EXPECT_GT(failures, 3);
  ASSERT_NE(nullptr, u.s.f->blkschur);
  const int32_t m = p.m, n = p.n();
  Dense xin = randomvec(n, 3), yin = randomvec(m, 4), x(n), y(m), xbar(1);
  double *xi = xin.data(), *yi = yin.data(), *xo = x.data(), *yo = y.data(), *xb = xbar.data();
  last = 1;
  failures = 0;
  for (int64_t k = 0; k < 100000 && last != 0; ++k) {
    int64_t base = nextserial(u.s.sys);
    ASSERT_GE(base, 0);
    u.s.sys->mm->alloclimit = base + k;
    last = u.factor();
    if (last == 0)
      last = ipfac_solvewithcallbacks(u.s.f, 1, u.s.A, u.s.At, u.s.bara, &u.sc, Scaling::applycb,
                                      Scaling::bar, 1, &xi, &xb, &yi, &xo, &xb, &yo, 0, nullptr,
                                      nullptr);
    u.s.sys->mm->alloclimit = -1;
    ASSERT_TRUE(last == 0 || last == 1) << k << ": " << last;
    failures += last;
  }
  EXPECT_EQ(0, last);
  EXPECT_GT(failures, 3);
  EXPECT_EQ(1, u.s.f->blkschur->active);
  checknormalsolve(u, 31, 1e-8);
}

// The dense solution (x, y, τ) of the homogeneous system for the right-hand
// side (rx, ry, scaltau·(rt + tau2)).
Dense densehomogeneous(const Num &u, const Dense &rx, const Dense &ry, double rt, double tau2) {
  int32_t m = u.s.prob.m, n = u.s.prob.n(), N = n + m + 1;
  Dense rhs(N);
  for (int32_t j = 0; j < n; ++j) rhs[j] = rx[j];
  for (int32_t i = 0; i < m; ++i) rhs[n + i] = ry[i];
  rhs[N - 1] = u.scaltau * (rt + tau2);
  return densesolve(u.system(), rhs);
}

// The homogeneous solve against the dense (n + m + 1) system, through the
// solve operation and through the factor call's own right-hand side, for
// several copy-out settings and both scaling back-ends of the tau column,
// with and without the sparse part g of the tau column (the kept columns
// then hold f alone).
TEST(IpfacSolve, HomogeneousSolveMatchesDenseSystem) {
  Problem p = withslacks(randomproblem(131, 300, 500, 3, 5, 0, 0, 0));
  for (int32_t cs = 0; cs < 4; ++cs) {
    const int32_t densecols = cs & 1;
    const bool sparseg = cs < 2;
    SCOPED_TRACE(cs);
    Num u(p, 1 + densecols, densecols);
    ASSERT_EQ(0, u.setup());
    u.randomtau(6);
    if (!sparseg) {
      u.gidx.clear();
      u.gval.clear();
    }
    ipfac_putintparam(u.s.f, IPFAC_IPAR_PROFILE, densecols);
    int32_t m = p.m, n = p.n(), N = n + m + 1;
    Dense rx = randomvec(n, 41), ry = randomvec(m, 42);
    double rt = 0.4, tau2 = -0.25;
    Dense ref = densehomogeneous(u, rx, ry, rt, tau2);
    Dense Dx = rx, Dy = ry, z(n);
    double Dt = rt;
    ASSERT_EQ(0, u.factor(Dx.data(), Dy.data(), &Dt, &tau2, z.data()));
    EXPECT_GT(ipfac_gettaupivot(u.s.f), 0.0);
    EXPECT_EQ(densecols != 0, ipfac_getcount(u.s.f, 13) > 0);
    Dense x = rx, y = ry, z2(n);
    double t = rt;
    ASSERT_EQ(0, ipfac_solve(u.s.f, &tau2, 0, x.data(), nullptr, y.data(), &t, z2.data(), nullptr));
    for (const Dense *xs : {&x, &Dx}) {
      for (int32_t j = 0; j < n; ++j) EXPECT_NEAR((*xs)[j], ref[j], 1e-8);
    }
    for (int32_t i = 0; i < m; ++i) {
      EXPECT_NEAR(y[i], ref[n + i], 1e-8);
      EXPECT_NEAR(Dy[i], ref[n + i], 1e-8);
    }
    EXPECT_NEAR(t, ref[N - 1], 1e-8);
    EXPECT_NEAR(Dt, ref[N - 1], 1e-8);
    // Atomic profile entries only while profiling: factorizations, solves.
    EXPECT_EQ(densecols, ipfac_getatomiccount(u.s.f, 8));
    EXPECT_EQ(densecols, ipfac_getatomiccount(u.s.f, 34));
    EXPECT_EQ(1, u.s.f->timercounts[1]);
    // z = −Aᵀy + scaltau·τ·c.
    Dense a = densea(u.s);
    for (int32_t j = 0; j < n; ++j) {
      double s = u.scaltau * ref[N - 1] * u.c[j];
      for (int32_t i = 0; i < m; ++i) s -= a[i + static_cast<size_t>(j) * m] * ref[n + i];
      EXPECT_NEAR(z2[j], s, 1e-8);
      EXPECT_NEAR(z[j], s, 1e-8);
    }
    // Copy-out flag without scaling back: x returned in the F-scaled form.
    Dense xm = rx, ym = ry, zm(n);
    double tm = rt;
    ASSERT_EQ(0, ipfac_solve(u.s.f, &tau2, 1, xm.data(), nullptr, ym.data(), &tm, zm.data(), nullptr));
    for (int32_t j = 0; j < n; ++j) EXPECT_NEAR(xm[j] / std::sqrt(u.sc.d[j]), ref[j], 1e-8);
  }
}

// The homogeneous mode through the record: the tau columns are eliminated
// through the record's stage, and the tau pivot, the factor call's own
// right-hand side and the solve operation (with and without refinement)
// match the dense (n + m + 1) system and the dense-column kernel, for few
// and many dense columns, spread member scales and low-rank columns of
// both signs, with and without the sparse part g of the tau column.
TEST(IpfacBlockSchur, HomogeneousSolveThroughTheRecordMatchesDenseSystem)
{
  Problem lowrank = withslacks(randomproblem(8, 300, 500, 3, 5, 3, 0, 0));
  for (int32_t k = 0; k < 3; ++k) lowrank.W[k] = {k, 10 + k};
  struct Case {
    const char *name;
    Problem p;
    double spread;  // member scales d_j·spread^(j mod 3)
    bool sparseg;
    // The dense (n + m + 1) system is the reference: not for the low-rank
    // columns, which only the factor holds, nor for the large case.
    bool reference;
  };
  const Case cases[] = {
      {"a few dense columns", withslacks(randomproblem(131, 300, 500, 3, 5, 0, 0, 0)), 1.0, true,
       true},
      {"no sparse tau part", withslacks(randomproblem(131, 300, 500, 3, 5, 0, 0, 0)), 1.0, false,
       true},
      {"spread member scales", withslacks(randomproblem(131, 300, 500, 3, 5, 0, 0, 0)), 1e2, true,
       true},
      {"dense low-rank columns of both signs", lowrank, 1.0, true, false},
      {"many dense columns", withslacks(randomproblem(17, 800, 1200, 3, 40, 0, 0, 0)), 1.0, true,
       false},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    const Problem &p = cs.p;
    const int32_t m = p.m, n = p.n(), N = n + m + 1;
    const Dense rx = randomvec(n, 41), ry = randomvec(m, 42);
    const double rt = 0.4;
    Dense ref;
    for (int32_t steps : {0, 3}) {
      SCOPED_TRACE(steps);
      double pivot[2] = {0.0, 0.0};
      Dense out[2];
      for (int32_t record : {0, 1}) {
        Num u(p, 1 + record, 1);
        ipfac_putintparam(u.s.f, IPFAC_IPAR_BLKSCHUR, record);
        ipfac_putintparam(u.s.f, IPFAC_IPAR_REFINE, steps);
        for (int32_t j = 0; j < n; ++j) {
          u.colscale[j] *= 50.0 * (j % 7 == 0 ? std::pow(cs.spread, j % 3) : 1.0);
          u.sc.d[j] = 1.0 / u.colscale[j];
        }
        ASSERT_EQ(0, u.setup());
        ASSERT_EQ(record != 0, u.s.f->blkschur != nullptr);
        u.randomtau(6);
        if (!cs.sparseg) {
          u.gidx.clear();
          u.gval.clear();
        }
        double tau2 = -0.25;
        if (cs.reference && ref.empty()) ref = densehomogeneous(u, rx, ry, rt, tau2);
        Dense Dx = rx, Dy = ry, z(n);
        double Dt = rt;
        ASSERT_EQ(0, u.factor(Dx.data(), Dy.data(), &Dt, &tau2, z.data()));
        ASSERT_EQ(record, u.s.f->blkschur ? u.s.f->blkschur->active : 0);
        pivot[record] = ipfac_gettaupivot(u.s.f);
        EXPECT_GT(pivot[record], 0.0);
        Dense x = rx, y = ry, z2(n);
        double t = rt;
        ASSERT_EQ(
            0, ipfac_solve(u.s.f, &tau2, 0, x.data(), nullptr, y.data(), &t, z2.data(), nullptr));
        if (!ref.empty()) {
          double err = 0.0;
          for (int32_t j = 0; j < n; ++j)
            err = std::max({err, std::fabs(x[j] - ref[j]), std::fabs(Dx[j] - ref[j])});
          for (int32_t i = 0; i < m; ++i)
            err = std::max({err, std::fabs(y[i] - ref[n + i]), std::fabs(Dy[i] - ref[n + i])});
          err = std::max({err, std::fabs(t - ref[N - 1]), std::fabs(Dt - ref[N - 1])});
          EXPECT_LT(err, 1e-7 * (1.0 + maxabs(ref)));
        }
        out[record] = x;
        out[record].insert(out[record].end(), y.begin(), y.end());
        out[record].insert(out[record].end(), z2.begin(), z2.end());
        out[record].push_back(t);
      }
      EXPECT_NEAR(pivot[0], pivot[1], 1e-9 * pivot[0]);
      EXPECT_LT(maxdiff(out[0], out[1]), 1e-7 * (1.0 + maxabs(out[0])));
    }
  }
}

// The solve operation through the record, whose dense columns leave the x
// elimination for the record's extended unknowns, against the dense normal
// system (y = M⁻¹(r_y + A·D·r_x), x = D·(Aᵀy − r_x), z = −Aᵀy) and
// against the dense-column kernel on the same object kind (without tau
// columns): few and many dense columns, member scales spread apart,
// low-rank columns of both signs, serial and parallel, with and without
// refinement steps.
TEST(IpfacBlockSchur, SolveAndRefinementMatchTheDenseKernel)
{
  Problem lowrank = withslacks(randomproblem(8, 300, 500, 3, 5, 3, 0, 0));
  for (int32_t k = 0; k < 3; ++k) lowrank.W[k] = {k, 10 + k};
  struct Case {
    const char *name;
    Problem p;
    double spread;  // member scales d_j·spread^(j mod 3)
  };
  const Case cases[] = {
      {"dense low-rank columns of both signs", lowrank, 1.0},
      {"many dense columns", withslacks(randomproblem(17, 800, 1200, 3, 40, 0, 0, 0)), 1.0},
      {"spread member scales", withslacks(randomproblem(131, 300, 500, 3, 5, 0, 0, 0)), 1e2},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    const Problem &p = cs.p;
    const int32_t m = p.m, n = p.n();
    Dense rx = randomvec(n, 41), ry = randomvec(m, 42), ref, aty;
    for (int32_t threads : {1, 2})
      for (int32_t steps : {0, 3}) {
        SCOPED_TRACE(threads * 10 + steps);
        Dense out[2];
        for (int32_t record : {0, 1}) {
          Num u(p, threads, 1);
          u.s.f->keepscratch = 0;
          ipfac_putintparam(u.s.f, IPFAC_IPAR_BLKSCHUR, record);
          // The caller's scaling F = D^½ of the same D that is factored.
          for (int32_t j = 0; j < n; ++j) {
            u.colscale[j] *= 50.0 * (j % 7 == 0 ? std::pow(cs.spread, j % 3) : 1.0);
            u.sc.d[j] = 1.0 / u.colscale[j];
          }
          ASSERT_EQ(0, u.setup());
          ASSERT_EQ(0, u.factor());
          ASSERT_EQ(record, u.s.f->blkschur ? u.s.f->blkschur->active : 0);
          ipfac_putintparam(u.s.f, IPFAC_IPAR_REFINE, steps);
          Dense x = rx, y = ry, z(n, 7.0);
          double t = 0.3, tau2 = -0.2;
          ASSERT_EQ(
              0, ipfac_solve(u.s.f, &tau2, 0, x.data(), nullptr, y.data(), &t, z.data(), nullptr));
          EXPECT_EQ(0.0, t);
          // The refinement's residual is that of the system without the
          // low-rank columns, which only the factor holds.
          if (record == 1 && (steps == 0 || p.nw() == 0)) {
            if (ref.empty()) {
              Dense a = densea(u.s), rhs = ry;
              for (int32_t j = 0; j < n; ++j)
                for (int32_t i = 0; i < m; ++i)
                  rhs[i] += a[i + static_cast<size_t>(j) * m] * u.colscale[j] * rx[j];
              ref = densesolve(u.normal(), rhs);
              aty.assign(n, 0.0);
              for (int32_t j = 0; j < n; ++j)
                for (int32_t i = 0; i < m; ++i)
                  aty[j] += a[i + static_cast<size_t>(j) * m] * ref[i];
            }
            const double tol = 1e-8 * (1.0 + maxabs(ref));
            EXPECT_LT(maxdiff(y, ref), tol);
            double xerr = 0.0, zerr = 0.0;
            for (int32_t j = 0; j < n; ++j) {
              xerr = std::max(xerr, std::fabs(x[j] - u.colscale[j] * (aty[j] - rx[j])) /
                                        (1.0 + std::fabs(x[j])));
              zerr = std::max(zerr, std::fabs(z[j] + aty[j]));
            }
            EXPECT_LT(xerr, 1e-8);
            EXPECT_LT(zerr, tol);
          }
          out[record] = x;
          out[record].insert(out[record].end(), y.begin(), y.end());
          out[record].insert(out[record].end(), z.begin(), z.end());
        }
        EXPECT_LT(maxdiff(out[0], out[1]), 1e-8 * (1.0 + maxabs(out[0])));
      }
  }
}

// A hand-made record with every block kind the member operations walk:
// kind 6 coupled (p1 part) and alone, kind 3 and kind 4 with extra entries
// after their leading member (kind 3's two at swapped sorted positions,
// kind 4's second in the p4 part), kind 7 with its members all in x.
struct HandRecord {
  std::vector<int32_t> kind{6, 6, 3, 4, 7}, cnt{1, 1, 3, 2, 2}, first{1, 0, 0, 0, 0},
      lead{1, 1, 1, 1, 0}, memstart{0, 1, 2, 5, 7}, mem{2, 5, 0, 1, 7, 3, 8, 4, 9},
      xcnt{1, 1, 3, 3, 0}, xstart{0, 1, 2, 5, 8}, rec{0, 3, 6, 11, 15},
      xentpos{0, 1, 2, 6, 7, 3, 8, 9}, dotxinv{0, 1, 2, 3, 4, 6, 5, 7},
      // per entry: first-part length, second-part length; start; columns
      xentcnt{0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 0, 0, 2, 0, 1, 0}, xentstart{0, 0, 0, 0, 2, 3, 3, 5},
      xentidx{1, 7, 0, 3, 8, 8};
  std::vector<double> xentval{2.0, -1.0, 0.5, 1.5, 4.0, -2.0}, val;
  blkschur r{};
  HandRecord()
  {
    for (int32_t i = 0; i < 17; ++i) val.push_back(1.5 + 0.25 * i);
    r.nblock = 5;
    r.nxent = 8;
    r.blkkind = kind.data();
    r.blkcnt = cnt.data();
    r.blkxcnt = xcnt.data();
    r.blkfirst = first.data();
    r.blklead = lead.data();
    r.blkmemstart = memstart.data();
    r.blkxstart = xstart.data();
    r.blkmem = mem.data();
    r.xentcnt = xentcnt.data();
    r.xentstart = xentstart.data();
    r.xentidx = xentidx.data();
    r.xentval = xentval.data();
    r.blkrec = rec.data();
    r.blkval = val.data();
    r.xentpos = xentpos.data();
    r.dotxinv = dotxinv.data();
    r.p1 = 1;
    r.p2 = 5;
    r.p3 = 3;
    r.p4 = 1;
  }
};

// The member operations of the x elimination with a record against the
// values worked out by hand for every kind, and the kinds a walk does not
// take as a failed consistency check.
TEST(IpfacBlockSchur, MemberOperationsWalkEveryBlockKind)
{
  Num u(withslacks(randomproblem(61, 10, 12, 3, 0, 0, 0, 0)));
  HandRecord h;
  ipfact *f = u.s.f;
  blkschur *saved = f->blkschur;
  f->blkschur = &h.r;
  const Dense x = randomvec(10, 5);
  // Zeroing: every member of every block, nothing else (column 6).
  Dense v = x;
  ipfac_blkschur_zero(f, v.data());
  for (int32_t j = 0; j < 10; ++j) EXPECT_EQ(j == 6 ? x[6] : 0.0, v[j]) << j;
  // Copying the non-leading members scaled: 1 and 7 (kind 3), 8 (kind 4),
  // 4 and 9 (kind 7, none leading).
  Dense out(10, 9.0);
  ipfac_blkschur_copyscaled(f, -2.0, x.data(), out.data());
  for (int32_t j = 0; j < 10; ++j) {
    const bool copied = j == 1 || j == 7 || j == 8 || j == 4 || j == 9;
    EXPECT_EQ(copied ? -2.0 * x[j] : 9.0, out[j]) << j;
  }
  // The block scale on the members from blkfirst on: not the coupled
  // kind-6 member 2; each by its own slot of the block record.
  const std::pair<int32_t, int32_t> slots[] = {{5, 3},  {0, 6},  {1, 7},  {7, 8},
                                               {3, 11}, {8, 12}, {4, 15}, {9, 16}};
  for (int32_t divide : {0, 1}) {
    v = x;
    ipfac_blkschur_diagscale(f, divide, v.data());
    Dense want = x;
    for (const auto &[j, slot] : slots) want[j] = divide ? x[j] / h.val[slot] : x[j] * h.val[slot];
    EXPECT_EQ(want, v) << divide;
  }
  // Expanding: the leading members at their block positions (the coupled
  // one in the p1 part), the extra entries' dot products at their sorted
  // positions, kind 4's second in the p4 part; kind 7 only advances.
  Dense dotx(10, 7.0);
  ipfac_blkschur_expand(f, 3.0, x.data(), dotx.data());
  const Dense want = {3.0 * x[2],
                      3.0 * x[5],
                      3.0 * x[0],
                      3.0 * x[3],
                      0.0,
                      0.0,
                      3.0 * 0.5 * x[0],
                      3.0 * (2.0 * x[1] - x[7]),
                      3.0 * (1.5 * x[3] + 4.0 * x[8]),
                      3.0 * -2.0 * x[8]};
  EXPECT_LT(maxdiff(dotx, want), 1e-14);
  // Contracting without the kind-7 block: the leading members only.
  h.r.nblock = 4;
  v = x;
  ipfac_blkschur_contract(u.s.sys, &h.r, 0.5, dotx.data(), v.data());
  Dense back = x;
  back[2] = 0.5 * dotx[0];
  back[5] = 0.5 * dotx[1];
  back[0] = 0.5 * dotx[2];
  back[3] = 0.5 * dotx[3];
  EXPECT_EQ(back, v);
  h.r.nblock = 5;
  EXPECT_DEATH(ipfac_blkschur_contract(u.s.sys, &h.r, 1.0, dotx.data(), v.data()),
               "Assertion failed");
  h.kind[3] = 2;
  EXPECT_DEATH(ipfac_blkschur_expand(f, 1.0, x.data(), dotx.data()), "Assertion failed");
  f->blkschur = saved;
}

// A pivot of the tau row at most 1e-12 leaves the tau direction 0 and says
// so at log level 2.
TEST(IpfacSolve, NonPositiveTauPivotGivesZeroTau) {
  Problem p = withslacks(randomproblem(23, 15, 25, 3, 0, 0, 0, 0));
  Num u(p);
  ASSERT_EQ(0, u.setup());
  u.randomtau(8);
  // With c = 0, h = 0 and β = 0: diagtau = 1 + s²·G, G = −‖F⁻¹g‖² plus its
  // projection on the range of F⁻¹Aᵀ, made very negative by a large g.
  u.beta = 0.0;
  for (double &v : u.h) v = 0.0;
  u.scaltau = 1.0;
  u.c.assign(p.n(), 0.0);
  u.gidx = {0, 1, 2, 3, 4, 5, 6, 7};
  u.gval.assign(8, 50.0);
  ipfac_putintparam(u.s.f, IPFAC_IPAR_LOGLEVEL, 2);
  Capture log(u.s.sys);
  ASSERT_EQ(0, u.factor());
  EXPECT_EQ(-1.0, ipfac_gettaupivot(u.s.f));
  EXPECT_NE(std::string::npos, log.text.find("Negative diagtau"));
  Dense x = randomvec(p.n(), 3), y = randomvec(p.m, 4), z(p.n());
  double t = 0.9, tau2 = 0.1;
  ASSERT_EQ(0, ipfac_solve(u.s.f, &tau2, 0, x.data(), nullptr, y.data(), &t, z.data(), nullptr));
  EXPECT_EQ(0.0, t);
}

// A zero scaling (a free column without links) gives an infinite or
// not-a-number entry of D⁻¹: the factorization fails as with a
// non-positive pivot, and a finite D⁻¹ afterwards factors again.
TEST(IpfacFactor, NonFiniteScalingIsAFailedFactorization) {
  Problem p = withslacks(randomproblem(23, 15, 25, 3, 0, 0, 0, 0));
  for (double bad : {INFINITY, NAN}) {
    Num u(p);
    ASSERT_EQ(0, u.setup());
    u.randomtau(8);
    double keep = u.colscale[3];
    u.colscale[3] = bad;
    EXPECT_EQ(4, u.factor());
    u.colscale[3] = keep;
    ASSERT_EQ(0, u.factor());
    EXPECT_GT(ipfac_gettaupivot(u.s.f), 0.0);
  }
}

// Near the end of a run D⁻¹ is large (here 1e8 on every column), c lies
// almost in the range of Aᵀ and scaltau is large: the squares ‖F⁻¹c‖² and
// ‖L⁻¹A·D⁻¹c‖² of the tau column are about 1e8 and cancel, while the exact
// tau pivot 1 + s²·(β² + ‖(I − P)F⁻¹c‖² + hᵀM⁻¹h) stays near 2. The pivot
// and the solution must match the dense system (the textbook difference of
// squares made the pivot non-positive and tau 0 here).
TEST(IpfacSolve, TauPivotWithoutCancellationNearTheEnd) {
  Problem p = withslacks(randomproblem(23, 15, 25, 3, 0, 0, 0, 0));
  int32_t n = p.n(), m = p.m, N = n + m + 1;
  for (double scale : {1.0, 1e8}) {
    SCOPED_TRACE(scale);
    Num u(p);
    ASSERT_EQ(0, u.setup());
    u.randomtau(8);
    u.gidx.clear();
    u.gval.clear();
    for (int32_t j = 0; j < n; ++j) {
      u.sc.d[j] = 1.0 / scale;
      u.colscale[j] = scale;
    }
    // c = Aᵀy₀ + 1e-9·e: nearly dual feasible.
    Dense a = densea(u.s), y0 = randomvec(m, 5);
    for (int32_t j = 0; j < n; ++j) {
      u.c[j] = 1e-9;
      for (int32_t i = 0; i < m; ++i) u.c[j] += a[i + static_cast<size_t>(j) * m] * y0[i];
    }
    u.scaltau = scale == 1.0 ? 0.7 : 1e4;
    Dense rx = randomvec(n, 6), ry = randomvec(m, 7);
    double rt = 0.4, tau2 = -0.25;
    Dense ref = densehomogeneous(u, rx, ry, rt, tau2);
    ASSERT_EQ(0, u.factor());
    EXPECT_GT(ipfac_gettaupivot(u.s.f), 1.0);
    Dense x = rx, y = ry, z(n);
    double t = rt;
    ASSERT_EQ(0, ipfac_solve(u.s.f, &tau2, 0, x.data(), nullptr, y.data(), &t, z.data(), nullptr));
    EXPECT_NEAR(t, ref[N - 1], 1e-8 * (1.0 + std::fabs(ref[N - 1])));
    Dense yref(ref.begin() + n, ref.begin() + n + m);
    EXPECT_LT(maxdiff(y, yref), 1e-6 * (1.0 + maxabs(yref)));
  }
}

// A factor made inexact by a large absolute regularization: refinement
// brings the solution back to the dense reference; without it the error
// stays large.
TEST(IpfacRefine, RefinementRepairsAnInexactFactor) {
  Problem p = withslacks(randomproblem(31, 30, 50, 4, 0, 0, 0, 0));
  Num u(p);
  ASSERT_EQ(0, u.setup());
  u.randomtau(9);
  ipfac_putdouparam(u.s.f, 2, 1e-2);
  ASSERT_EQ(0, u.factor());
  int32_t m = p.m, n = p.n(), N = n + m + 1;
  Dense rx = randomvec(n, 51), ry = randomvec(m, 52);
  double rt = 0.2, tau2 = 0.0;
  Dense rhs(N);
  for (int32_t j = 0; j < n; ++j) rhs[j] = rx[j];
  for (int32_t i = 0; i < m; ++i) rhs[n + i] = ry[i];
  rhs[N - 1] = u.scaltau * rt;
  Dense ref = densesolve(u.system(), rhs);
  auto run = [&](int32_t steps) {
    ipfac_putintparam(u.s.f, 4, steps);
    Dense x = rx, y = ry, z(n);
    double t = rt;
    EXPECT_EQ(0, ipfac_solve(u.s.f, &tau2, 0, x.data(), nullptr, y.data(), &t, z.data(), nullptr));
    Dense all = x;
    all.insert(all.end(), y.begin(), y.end());
    all.push_back(t);
    return maxdiff(all, ref);
  };
  double plain = run(0);
  ipfac_putintparam(u.s.f, IPFAC_IPAR_LOGLEVEL, 1);
  Capture log(u.s.sys);
  double refined = run(30);
  EXPECT_GT(plain, 1e-6);
  EXPECT_LT(refined, 1e-3 * plain);
  EXPECT_NE(std::string::npos, log.text.find("Refine(  )"));
  EXPECT_NE(std::string::npos, log.text.find("||x||:"));
  EXPECT_GE(u.s.f->timercounts[137], 1);
  // The refinement may work in a vector the caller lends (here full of
  // junk): the solution and z come out the same to the last bit.
  auto solution = [&](double *work) {
    Dense x = rx, y = ry, z(n);
    double t = rt;
    EXPECT_EQ(0, ipfac_solve(u.s.f, &tau2, 0, x.data(), nullptr, y.data(), &t, z.data(), work));
    x.insert(x.end(), y.begin(), y.end());
    x.insert(x.end(), z.begin(), z.end());
    x.push_back(t);
    return x;
  };
  Dense junk(n, std::nan(""));
  EXPECT_EQ(solution(nullptr), solution(junk.data()));
  // With an exact factor the first correction is negligible: accepted and
  // the refinement ends at once.
  ipfac_putdouparam(u.s.f, 2, 0.0);
  ASSERT_EQ(0, u.factor());
  log.text.clear();
  EXPECT_LT(run(5), 1e-9);
  EXPECT_NE(std::string::npos, log.text.find("Termination is reached."));
  EXPECT_EQ(std::string::npos, log.text.find("Refine( 1)"));
  // No steps: nothing is done and nothing is counted.
  int32_t runs = u.s.f->timercounts[137];
  log.text.clear();
  EXPECT_LT(run(0), 1e-9);
  EXPECT_EQ(runs, u.s.f->timercounts[137]);
  EXPECT_TRUE(log.text.empty());
}

// Progress stops: at the kernel's start no numeric work is done but the end
// call still comes; at its end a finished factorization reports the stop.
TEST(IpfacFactor, ProgressStopsAtBeginAndEnd) {
  Problem p = randomproblem(41, 12, 20, 3, 0, 0, 0, 0);
  for (int32_t stopat : {11, 13}) {
    Num u(p);
    ASSERT_EQ(0, u.setup());
    u.randomtau(2);
    struct Log {
      std::vector<int32_t> phases;
      int32_t stopat;
    } log{{}, stopat};
    ipfac_putprogressfunc(
        u.s.f, &log,
        [](void *h, int32_t phase, bigint *, int32_t *, int64_t *, systimert *, int32_t *,
           int64_t *, int64_t *, int32_t *stop) {
          Log *l = static_cast<Log *>(h);
          l->phases.push_back(phase);
          if (phase == l->stopat) *stop = 7;
        });
    int32_t before = u.s.f->timercounts[26];
    EXPECT_EQ(7, u.factor());
    EXPECT_EQ((std::vector<int32_t>{11, 13}), log.phases);
    EXPECT_EQ(stopat == 11 ? before : before + 1, u.s.f->timercounts[26]);
  }
}

// Semidefinite blocks: the Schur terms of the blocks with identity scaling
// enter the normal matrix as Ā·Āᵀ, solved through the solve with callbacks.
TEST(IpfacSolveWithCallbacks, SemidefiniteBlocksEnterTheNormalMatrix) {
  Problem p = withslacks(randomproblem(51, 12, 18, 3, 0, 0, 0, 3));
  // Scaling W = w·I of every block: S_j = w²·⟨A_k, A_l⟩.
  for (int32_t threads : {1, 2})
    for (double w : {1.0, 2.0}) {
      Num u(p, threads);
      u.s.f->keepscratch = 0;
      ASSERT_EQ(0, u.setup());
      int32_t m = p.m, n = p.n();
      int64_t nbarnz = u.s.f->nbarnz;
      ASSERT_EQ(3 * p.nb(), nbarnz);
      Dense barscale(nbarnz, 0.0);
      for (int64_t off = 0; off < nbarnz; off += 3) barscale[off] = barscale[off + 2] = w;
      ASSERT_EQ(0, ipfac_factorkernel(u.s.f, u.colscale.data(), u.s.W, u.weight.data(), u.s.P,
                                      u.s.Q, barscale.data(), u.s.A, nullptr, u.s.bara, 0,
                                      nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
      // Ā·Āᵀ through the store's own products (the trace form).
      Dense M = u.normal();
      for (int32_t r = 0; r < m; ++r) {
        Dense e(m, 0.0), x(nbarnz, 0.0), col(m, 0.0);
        e[r] = 1.0;
        mosm_multy(u.s.bara, 0.0, x.data(), 1.0, e.data());
        mosm_mulx(u.s.bara, 0.0, col.data(), 1.0, x.data());
        for (int32_t i = 0; i < m; ++i) M[i + static_cast<size_t>(r) * m] += w * w * col[i];
      }
      Dense xin(n, 0.0), yin = randomvec(m, 61), xbarin(nbarnz, 0.0), x(n), y(m), xbar(nbarnz);
      double *xi = xin.data(), *yi = yin.data(), *bi = xbarin.data(), *xo = x.data(),
             *yo = y.data(), *bo = xbar.data();
      Dense work(m + 16);
      ASSERT_EQ(0, ipfac_solvewithcallbacks(u.s.f, threads, u.s.A, u.s.At, u.s.bara, &u.sc,
                                            Scaling::applycb, Scaling::bar, 1, &xi, &bi, &yi,
                                            &xo, &bo, &yo, 3, nullptr, work.data()));
      Dense ref = densesolve(M, yin);
      EXPECT_LT(maxdiff(y, ref), 1e-8 * (1.0 + maxabs(ref)));
      // x̄ = Āᵀ·y − x̄_in with the identity semidefinite operation.
      Dense xr(nbarnz, 0.0);
      mosm_multy(u.s.bara, 0.0, xr.data(), 1.0, ref.data());
      EXPECT_LT(maxdiff(xbar, xr), 1e-8 * (1.0 + maxabs(xr)));
    }
}

// Every allocation failure of a factorization (with dense columns and its
// own right-hand side) and of the solve after it ends with status 1 and
// leaves nothing allocated; the caller's vectors of a failed solve are
// untouched.
TEST(IpfacFactor, EveryAllocationFailureEndsCleanly) {
  Problem p = withslacks(randomproblem(131, 300, 500, 3, 5, 2, 0, 0));
  int32_t last = -1, failures = 0;
  for (int64_t k = 0; k < 100000 && last != 0; ++k) {
    Num u(p, 1, 1);
    ASSERT_EQ(0, u.setup());
    u.randomtau(3);
    int32_t n = p.n(), m = p.m;
    Dense rx = randomvec(n, 5), ry = randomvec(m, 6), z(n);
    double rt = 0.5, tau2 = 0.0;
    ipfac_putintparam(u.s.f, 4, 2);
    int64_t base = nextserial(u.s.sys);
    ASSERT_GE(base, 0);
    u.s.sys->mm->alloclimit = base + k;
    last = u.factor(rx.data(), ry.data(), &rt, &tau2, z.data());
    if (last == 0) {
      Dense x = rx, y = ry;
      double t = rt;
      last = ipfac_solve(u.s.f, &tau2, 0, x.data(), nullptr, y.data(), &t, z.data(), nullptr);
      if (last != 0) EXPECT_EQ(0.0, maxdiff(x, rx));
    }
    u.s.sys->mm->alloclimit = -1;
    ASSERT_TRUE(last == 0 || last == 1) << k << ": " << last;
    failures += last;
  }
  EXPECT_EQ(0, last);
  EXPECT_GT(failures, 3);
}

// Misuse that is an internal fault: a Cholesky variant other than 0 or 1,
// a solve before any factorization, a Cholesky status outside its codes.
TEST(IpfacFactor, MisuseIsFatal) {
  Problem p = withslacks(randomproblem(61, 10, 12, 3, 0, 0, 0, 0));
  Num u(p);
  ASSERT_EQ(0, u.setup());
  u.randomtau(1);
  Dense x(p.n()), y(p.m), z(p.n());
  double t = 0.0;
  EXPECT_DEATH(ipfac_solve(u.s.f, nullptr, 0, x.data(), nullptr, y.data(), &t, z.data(), nullptr),
               "Assertion failed");
  ipfac_putintparam(u.s.f, 6, 2);
  EXPECT_DEATH(u.factor(), "Assertion failed");
  EXPECT_DEATH(ipfac_srcode(u.s.sys, 5), "sr: 5");
  // The dense kernels' statuses: space and a non-positive pivot are results,
  // anything else (an argument rejected) an internal fault.
  EXPECT_EQ(0, ipfac_mresmap(__LINE__, u.s.f, 0));
  EXPECT_EQ(1, ipfac_mresmap(__LINE__, u.s.f, 1));
  EXPECT_EQ(4, ipfac_mresmap(__LINE__, u.s.f, 3));
  EXPECT_DEATH(ipfac_mresmap(__LINE__, u.s.f, 2), "mres: 2");
}

}  // namespace

// The long-vector loops of the solves cut a vector into pieces that run on
// four threads: copy, updates, negation and zeroing give exactly the
// one-pass values, and every entry is visited once, also for a length that
// is not a multiple of the piece.
TEST(IpfacNumeric, LongVectorPiecesMatchOnePass)
{
  Problem p;
  p.m = 1;
  p.acols = {{0}};
  Fac fac(p, 4);
  const int64_t n = 9 * IPFAC_PIECE + 7;
  Dense x = randomvec(static_cast<int32_t>(n), 61), y = randomvec(static_cast<int32_t>(n), 62);
  Dense c(n, 0.0);
  ipfac_copy(fac.f, n, x.data(), c.data());
  EXPECT_EQ(x, c);
  Dense sum = y, ref = y;
  ipfac_addto(fac.f, n, x.data(), sum.data());
  for (int64_t i = 0; i < n; ++i) ref[i] += x[i];
  EXPECT_EQ(ref, sum);
  ipfac_negate(fac.f, n, sum.data());
  for (int64_t i = 0; i < n; ++i) ref[i] = -ref[i];
  EXPECT_EQ(ref, sum);
  for (double alpha : {0.3, -1.0, 0.0}) {
    ipfac_axpy(fac.f, n, alpha, x.data(), sum.data());
    for (int64_t i = 0; i < n; ++i) ref[i] += alpha * x[i];
    EXPECT_EQ(ref, sum) << alpha;
  }
  ipfac_zero(fac.f, n, sum.data());
  EXPECT_EQ(Dense(n, 0.0), sum);
  std::vector<int32_t> visits(n, 0);
  int32_t *v = visits.data();
  ipfac_forpieces(fac.f, n, [=](int64_t first, int64_t last) {
    for (int64_t i = first; i < last; ++i) ++v[i];
  });
  EXPECT_EQ(std::vector<int32_t>(n, 1), visits);
}
