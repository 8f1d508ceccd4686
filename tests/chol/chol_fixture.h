// Shared set-up of the sparse Cholesky tests: an environment with scratch
// allocators, a math environment and a parallel-loop context; symmetric
// test matrices given by their lower triangle column by column (grid
// Laplacians, random sparse SPD, A A^T); a driver that orders, analyses,
// loads and factors them through the object's operation table; and dense
// references (the factor as a dense matrix, products, residuals).
#ifndef ZOLMA_TESTS_CHOL_CHOL_FIXTURE_H
#define ZOLMA_TESTS_CHOL_CHOL_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "cpub/bufenv.h"
#include "cpub/cotton.h"
#include "cpub/sysenv.h"
#include "cpub/test_env.h"
#include "math/mathenv.h"
#include "math/spchol/spchol.h"

// System environment (in memory-debug mode: its destruction checks that
// nothing is left allocated), scratch allocators, math environment and a
// context.
class CholEnv {
 public:
  explicit CholEnv(int32_t threads = 1)
  {
    env_ = sysenv_create(1, 1, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    sysenv_setprintfunc(env_, 0, nullptr, test_env_print);
    bufa_ = bufenv_create(env_, 64, 0);
    bufb_ = bufenv_create(env_, 64, 1);
    menv_ = mathenv_create(env_, bufa_);
    cotton_ = cotton_create(env_, threads);
  }
  ~CholEnv()
  {
    cotton_destroy(&cotton_);
    mathenv_free(&menv_);
    bufenv_destroy(&bufb_);
    bufenv_destroy(&bufa_);
    EXPECT_EQ(sysenv_destroy(&env_), 0) << "memory left allocated";
  }
  CholEnv(const CholEnv &) = delete;
  CholEnv &operator=(const CholEnv &) = delete;

  sysenvt *env() const { return env_; }
  bufenv *bufa() const { return bufa_; }
  bufenv *bufb() const { return bufb_; }
  mathenvt *menv() const { return menv_; }
  cottont *cotton() const { return cotton_; }
  int32_t threads() const { return cotton_getnumthreads(cotton_); }

 private:
  sysenvt *env_ = nullptr;
  bufenv *bufa_ = nullptr;
  bufenv *bufb_ = nullptr;
  mathenvt *menv_ = nullptr;
  cottont *cotton_ = nullptr;
};

// A symmetric matrix by its lower triangle, column by column, rows strictly
// increasing, diagonal first when present.
struct SymMatrix {
  int32_t n = 0;
  std::vector<int32_t> cnt;
  std::vector<int64_t> start;
  std::vector<int32_t> rows;
  std::vector<double> vals;

  double at(int32_t i, int32_t j) const
  {
    if (i < j) std::swap(i, j);
    for (int64_t p = start[j]; p < start[j] + cnt[j]; ++p)
      if (rows[p] == i) return vals[p];
    return 0.0;
  }
  std::vector<double> dense() const
  {
    std::vector<double> D(static_cast<size_t>(n) * n, 0.0);
    for (int32_t j = 0; j < n; ++j)
      for (int64_t p = start[j]; p < start[j] + cnt[j]; ++p) {
        D[rows[p] + static_cast<size_t>(j) * n] = vals[p];
        D[j + static_cast<size_t>(rows[p]) * n] = vals[p];
      }
    return D;
  }
  // y = A x.
  std::vector<double> multiply(const std::vector<double> &x) const
  {
    std::vector<double> y(n, 0.0);
    for (int32_t j = 0; j < n; ++j)
      for (int64_t p = start[j]; p < start[j] + cnt[j]; ++p) {
        const int32_t i = rows[p];
        y[i] += vals[p] * x[j];
        if (i != j) y[j] += vals[p] * x[i];
      }
    return y;
  }
  double maxabs() const
  {
    double m = 0.0;
    for (double v : vals) m = std::max(m, std::fabs(v));
    return m;
  }
};

// From a map of lower entries (row >= column).
inline SymMatrix from_entries(int32_t n, const std::map<std::pair<int32_t, int32_t>, double> &e)
{
  SymMatrix A;
  A.n = n;
  A.cnt.assign(n, 0);
  A.start.assign(n, 0);
  for (const auto &kv : e) ++A.cnt[kv.first.second];
  int64_t pos = 0;
  for (int32_t j = 0; j < n; ++j) {
    A.start[j] = pos;
    pos += A.cnt[j];
  }
  // std::map orders by (row, column); regroup by column.
  std::vector<std::pair<std::pair<int32_t, int32_t>, double>> byc(e.begin(), e.end());
  std::sort(byc.begin(), byc.end(), [](const auto &a, const auto &b) {
    return a.first.second != b.first.second ? a.first.second < b.first.second
                                            : a.first.first < b.first.first;
  });
  for (const auto &kv : byc) {
    A.rows.push_back(kv.first.first);
    A.vals.push_back(kv.second);
  }
  return A;
}

// Five-point (2-D) or seven-point (3-D) Laplacian of a k^d grid.
inline SymMatrix laplacian(int32_t k, int32_t dims)
{
  const int32_t n = dims == 2 ? k * k : k * k * k;
  std::map<std::pair<int32_t, int32_t>, double> e;
  for (int32_t v = 0; v < n; ++v) {
    e[{v, v}] = 2.0 * dims;
    const int32_t x = v % k, y = (v / k) % k, z = v / (k * k);
    if (x + 1 < k) e[{v + 1, v}] = -1.0;
    if (y + 1 < k) e[{v + k, v}] = -1.0;
    if (dims == 3 && z + 1 < k) e[{v + k * k, v}] = -1.0;
  }
  return from_entries(n, e);
}

// A random sparse symmetric matrix made positive definite by a dominant
// diagonal; about per entries per column below the diagonal.
inline SymMatrix random_spd(int32_t n, int32_t per, uint64_t seed)
{
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  std::uniform_int_distribution<int32_t> row(0, std::max(n - 1, 0));
  std::map<std::pair<int32_t, int32_t>, double> e;
  std::vector<double> rowsum(n, 0.0);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t t = 0; t < per; ++t) {
      const int32_t i = row(gen);
      if (i == j) continue;
      const auto key = std::make_pair(std::max(i, j), std::min(i, j));
      if (e.count(key)) continue;
      const double v = val(gen);
      e[key] = v;
      rowsum[i] += std::fabs(v);
      rowsum[j] += std::fabs(v);
    }
  for (int32_t j = 0; j < n; ++j) e[{j, j}] = rowsum[j] + 1.0 + 0.5 * std::fabs(val(gen));
  return from_entries(n, e);
}

// G G^T + shift I for a random sparse m x cols G with per entries per column.
inline SymMatrix aat(int32_t m, int32_t cols, int32_t per, double shift, uint64_t seed)
{
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  std::uniform_int_distribution<int32_t> row(0, m - 1);
  std::map<std::pair<int32_t, int32_t>, double> e;
  for (int32_t i = 0; i < m; ++i) e[{i, i}] = shift;
  for (int32_t c = 0; c < cols; ++c) {
    std::map<int32_t, double> col;
    for (int32_t t = 0; t < per; ++t) col[row(gen)] = val(gen);
    for (const auto &a : col)
      for (const auto &b : col)
        if (a.first >= b.first) e[{a.first, b.first}] += a.second * b.second;
  }
  return from_entries(m, e);
}

// The full symmetric pattern without diagonal (the ordering step's input).
struct Pattern {
  std::vector<int32_t> cnt;
  std::vector<int64_t> start;
  std::vector<int32_t> rows;
};

inline Pattern full_pattern(const SymMatrix &A)
{
  Pattern P;
  const int32_t n = A.n;
  std::vector<std::vector<int32_t>> adj(n);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t p = A.start[j]; p < A.start[j] + A.cnt[j]; ++p)
      if (A.rows[p] != j) {
        adj[j].push_back(A.rows[p]);
        adj[A.rows[p]].push_back(j);
      }
  for (int32_t j = 0; j < n; ++j) {
    P.start.push_back(static_cast<int64_t>(P.rows.size()));
    P.cnt.push_back(static_cast<int32_t>(adj[j].size()));
    P.rows.insert(P.rows.end(), adj[j].begin(), adj[j].end());
  }
  return P;
}

// Ordered, analysed, loaded and factored object; the permutation maps a
// factor position to the matrix's index.
class Factor {
 public:
  Factor(const CholEnv &ce, int32_t capacity, int32_t maxnc = 0, int32_t threads = -1)
      : ce_(ce)
  {
    int32_t status = -1;
    chol_ = spchol_create(ce.env(), ce.cotton(), ce.bufa(), ce.bufb(), ce.menv(),
                          threads > 0 ? threads : cotton_getnumchunks(ce.cotton()), capacity,
                          maxnc, &status);
    EXPECT_EQ(status, 0);
  }
  ~Factor() { spchol_free(&chol_); }
  Factor(const Factor &) = delete;
  Factor &operator=(const Factor &) = delete;

  spcholt *get() const { return chol_; }
  const std::vector<int32_t> &perm() const { return perm_; }

  // Order (method as the object takes it) and analyse A's pattern.
  int32_t analyze(const SymMatrix &A, int32_t method, int32_t maxwidth = 0,
                  const std::vector<int32_t> *initial = nullptr)
  {
    const int32_t n = A.n;
    Pattern P = full_pattern(A);
    perm_.resize(n);
    for (int32_t k = 0; k < n; ++k) perm_[k] = initial ? (*initial)[k] : k;
    std::vector<int32_t> width(n), prow(n), toend(n), bfirst(n + 1), bparent(n);
    int32_t npanels = 0, nblocks = 0;
    int32_t status = chol_->ops.order(chol_, ce_.cotton(), method, maxwidth, n, 0, P.cnt.data(),
                                      P.start.data(), P.rows.data(), perm_.data(), &npanels,
                                      width.data(), prow.data(), toend.data(), &nblocks,
                                      bfirst.data(), bparent.data());
    if (status != 0) return status;
    inv_.assign(n, 0);
    for (int32_t k = 0; k < n; ++k) inv_[perm_[k]] = k;
    Pattern L;
    for (int32_t k = 0; k < n; ++k) {
      L.start.push_back(static_cast<int64_t>(L.rows.size()));
      const int32_t j = perm_[k];
      for (int64_t p = P.start[j]; p < P.start[j] + P.cnt[j]; ++p)
        if (inv_[P.rows[p]] > k) L.rows.push_back(inv_[P.rows[p]]);
      L.cnt.push_back(static_cast<int32_t>(L.rows.size() - L.start.back()));
    }
    return chol_->ops.analyze(chol_, n, L.cnt.data(), L.start.data(), L.rows.data(), npanels,
                              width.data(), prow.data(), toend.data(), nblocks, bfirst.data(),
                              bparent.data());
  }

  // A dense matrix: no pattern, the natural order.
  int32_t analyze_dense(int32_t n, int32_t maxwidth)
  {
    perm_.resize(n);
    inv_.resize(n);
    for (int32_t k = 0; k < n; ++k) perm_[k] = inv_[k] = k;
    std::vector<int32_t> perm(n), width(n), prow(n), toend(n), bfirst(n + 1), bparent(n);
    int32_t npanels = 0, nblocks = 0;
    int32_t status = chol_->ops.order(chol_, ce_.cotton(), 0, maxwidth, n, 0, nullptr, nullptr,
                                      nullptr, perm.data(), &npanels, width.data(), prow.data(),
                                      toend.data(), &nblocks, bfirst.data(), bparent.data());
    if (status != 0) return status;
    EXPECT_EQ(perm, perm_);
    return chol_->ops.analyze(chol_, n, nullptr, nullptr, nullptr, npanels, width.data(),
                              prow.data(), toend.data(), nblocks, bfirst.data(), bparent.data());
  }

  // Rows of the permuted lower triangle (the loading operation's input).
  void rows_of(const SymMatrix &A, Pattern &R, std::vector<double> &vals) const
  {
    const int32_t n = A.n;
    std::vector<std::vector<std::pair<int32_t, double>>> rowlists(n);
    for (int32_t j = 0; j < n; ++j)
      for (int64_t p = A.start[j]; p < A.start[j] + A.cnt[j]; ++p) {
        const int32_t a = inv_[A.rows[p]], b = inv_[j];
        rowlists[std::max(a, b)].push_back({std::min(a, b), A.vals[p]});
      }
    R = Pattern{};
    vals.clear();
    for (int32_t k = 0; k < n; ++k) {
      R.start.push_back(static_cast<int64_t>(R.rows.size()));
      for (const auto &e : rowlists[k]) {
        R.rows.push_back(e.first);
        vals.push_back(e.second);
      }
      R.cnt.push_back(static_cast<int32_t>(rowlists[k].size()));
    }
  }

  int32_t load(const SymMatrix &A)
  {
    Pattern R;
    std::vector<double> vals;
    rows_of(A, R, vals);
    return chol_->ops.loadvalues(chol_, 0, R.cnt.data(), R.start.data(), R.rows.data(),
                                 vals.data());
  }

  int32_t factor(std::vector<double> *perturbation = nullptr)
  {
    if (perturbation) perturbation->assign(chol_->n, 0.0);
    return chol_->ops.factor(chol_, ce_.cotton(), nullptr,
                             perturbation ? perturbation->data() : nullptr);
  }

  // All of it; the status of the first step that fails.
  int32_t run(const SymMatrix &A, int32_t method, int32_t maxwidth = 0)
  {
    if (int32_t r = analyze(A, method, maxwidth)) return r;
    if (int32_t r = load(A)) return r;
    return factor();
  }

  // L as a dense column-major n x n matrix.
  std::vector<double> dense_l() const
  {
    const int32_t n = chol_->n;
    std::vector<double> L(static_cast<size_t>(n) * n, 0.0);
    for (int32_t p = 0; p < chol_->npanels; ++p) {
      const int32_t w = chol_->width[p], r = chol_->rows[p];
      const int32_t *rl = chol_->rowidx + chol_->rowoffset[p];
      const double *V = chol_->values + chol_->valoffset[p];
      for (int32_t k = 0; k < r; ++k)
        for (int32_t l = 0; l < std::min(k + 1, w); ++l)
          L[rl[k] + static_cast<size_t>(rl[l]) * n] = V[static_cast<int64_t>(k) * w + l];
    }
    return L;
  }

  // max |P A P^T - L L^T| / max |A| over the lower triangle, with L L^T
  // accumulated column by column from the sparse factor.
  double dense_error(const SymMatrix &A) const
  {
    const int32_t n = A.n;
    std::vector<double> M(static_cast<size_t>(n) * n, 0.0);
    for (int32_t p = 0; p < chol_->npanels; ++p) {
      const int32_t w = chol_->width[p], r = chol_->rows[p];
      const int32_t *rl = chol_->rowidx + chol_->rowoffset[p];
      const double *V = chol_->values + chol_->valoffset[p];
      for (int32_t l = 0; l < w; ++l)
        for (int32_t b = l; b < r; ++b) {
          const double vb = V[static_cast<int64_t>(b) * w + l];
          for (int32_t a = b; a < r; ++a)
            M[rl[a] + static_cast<size_t>(rl[b]) * n] += V[static_cast<int64_t>(a) * w + l] * vb;
        }
    }
    for (int32_t j = 0; j < n; ++j)
      for (int64_t t = A.start[j]; t < A.start[j] + A.cnt[j]; ++t) {
        int32_t a = inv_[A.rows[t]], b = inv_[j];
        if (a < b) std::swap(a, b);
        M[a + static_cast<size_t>(b) * n] -= A.vals[t];
      }
    double err = 0.0;
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = j; i < n; ++i) err = std::max(err, std::fabs(M[i + static_cast<size_t>(j) * n]));
    return err / A.maxabs();
  }

  // Solves A x = b through the factor's solves (threads t) and returns the
  // relative residual |A x - b| / (|A| |x| + |b|) in the max norm.
  double solve_residual(const SymMatrix &A, int32_t t, uint64_t seed) const
  {
    const int32_t n = A.n;
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> val(-1.0, 1.0);
    std::vector<double> b(n), y(n);
    for (double &v : b) v = val(gen);
    for (int32_t k = 0; k < n; ++k) y[k] = b[perm_[k]];
    EXPECT_EQ(chol_->ops.solvel(chol_, ce_.cotton(), t, y.data()), 0);
    EXPECT_EQ(chol_->ops.solvelt(chol_, ce_.cotton(), t, y.data()), 0);
    std::vector<double> x(n);
    for (int32_t k = 0; k < n; ++k) x[perm_[k]] = y[k];
    const std::vector<double> Ax = A.multiply(x);
    double r = 0.0, xn = 0.0, bn = 0.0;
    for (int32_t i = 0; i < n; ++i) {
      r = std::max(r, std::fabs(Ax[i] - b[i]));
      xn = std::max(xn, std::fabs(x[i]));
      bn = std::max(bn, std::fabs(b[i]));
    }
    return r / (A.maxabs() * xn + bn);
  }

 private:
  const CholEnv &ce_;
  spcholt *chol_ = nullptr;
  std::vector<int32_t> perm_, inv_;
};

#endif
