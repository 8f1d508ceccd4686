// Shared set-up of the interior-point factorization tests: environments, a
// problem description (A by column row lists, diag, low-rank columns,
// pairs, semidefinite blocks by the rows of their matrices) built into the
// stores the set-up reads, seeded random problems, and brute-force
// references: the pattern of the normal matrix and a symbolic elimination.
#ifndef ZOLMA_TESTS_HOMO_HOMO_FIXTURE_H
#define ZOLMA_TESTS_HOMO_HOMO_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "cpub/bufenv.h"
#include "cpub/cotton.h"
#include "cpub/memman.h"
#include "cpub/spm32.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "cpub/test_env.h"
#include "homo/ipfac.h"
#include "homo/ipfacnextgen2.h"
#include "homo/ipfacsetup.h"
#include "math/mathenv.h"
#include "math/mosm.h"
#include "math/spchol/spchol.h"

using IntLists = std::vector<std::vector<int32_t>>;

// Fatal errors also go to standard error, where the death tests read them.
inline int fataltostderr(void *, const char *file, int line, const char *message, int) {
  std::fprintf(stderr, "%s(%d): %s\n", file, line, message);
  return 0;
}

// A problem of the set-up. Low-rank columns and pair halves list A columns;
// a block lists the constraint row of each of its matrices.
struct Problem {
  int32_t m = 0;
  IntLists acols;               // rows of each A column, ascending
  std::vector<double> avals;    // per entry in acols order (empty: derived)
  std::vector<int32_t> diag;    // empty: none
  std::vector<int32_t> exempt;  // empty: none
  IntLists W, P, Q;
  IntLists blocks;
  int32_t blockdim = 2;

  int32_t n() const { return static_cast<int32_t>(acols.size()); }
  int32_t nw() const { return static_cast<int32_t>(W.size()); }
  int32_t np() const { return static_cast<int32_t>(P.size()); }
  int32_t nb() const { return static_cast<int32_t>(blocks.size()); }
};

// A system environment in the memory manager's debug mode: block guards are
// checked on release, and the fixture checks that nothing is left.
inline sysenvt *debugenv() {
  sysenvt *env = sysenv_create(1, 1, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (env) sysenv_setprintfunc(env, 0, nullptr, test_env_print);
  return env;
}

// Environments, stores and the object of one problem.
class Fac {
 public:
  explicit Fac(const Problem &p, int32_t threads = 1) : prob(p) {
    sys = debugenv();
    sysenv_putfatalfunc(sys, nullptr, fataltostderr);
    buf = bufenv_create(sys, 64, 0);
    buf2 = bufenv_create(sys, 64, 0);
    menv = mathenv_create(sys, buf);
    cotton = cotton_create(sys, threads);
    build();
    f = ipfac_create(sys, cotton, buf, buf2, menv, threads, p.m, p.n(), p.nb(), p.nw(), p.np(), 0);
    rowindex();
  }
  ~Fac() {
    ipfac_free(&f);
    mosm_free(&bara);
    spm32_destroy(&W);
    spm32_destroy(&P);
    spm32_destroy(&Q);
    spmat_destroy(&A);
    spmat_destroy(&At);
    cotton_destroy(&cotton);
    mathenv_free(&menv);
    bufenv_destroy(&buf2);
    bufenv_destroy(&buf);
    EXPECT_EQ(0, sysenv_destroy(&sys)) << "memory left allocated";
  }
  Fac(const Fac &) = delete;
  Fac &operator=(const Fac &) = delete;

  ipfacsetup_data data() const {
    return ipfacsetup_data{prob.diag.empty() ? nullptr : prob.diag.data(),
                           prob.exempt.empty() ? nullptr : prob.exempt.data(), W, P, Q, A, At,
                           bara};
  }
  const int32_t *diag() const { return prob.diag.empty() ? nullptr : prob.diag.data(); }

  // Row patterns of W, P and Q as the object keeps them (full, no masks).
  void patterns() {
    ASSERT_EQ(0, ipfacsetup_setpatterns(sys, prob.m, prob.nw(), W, A, &f->grp1));
    ASSERT_EQ(0, ipfacsetup_setpatterns(sys, prob.m, prob.np(), P, A, &f->grp2));
    ASSERT_EQ(0, ipfacsetup_setpatterns(sys, prob.m, prob.np(), Q, A, &f->grp3));
  }

  // The object without the per-row index of the semidefinite store (a
  // problem without semidefinite blocks).
  void nosdprows()
  {
    f->sdprowstart = nullptr;
    f->sdprowcount = nullptr;
    f->sdprowblock = nullptr;
    f->sdprowpos = f->sdprownnz = nullptr;
  }

  std::vector<int32_t> identityrepmap() const { return std::vector<int32_t>(prob.n(), prob.n()); }

  Problem prob;
  sysenvt *sys = nullptr;
  bufenv *buf = nullptr, *buf2 = nullptr;
  mathenvt *menv = nullptr;
  cottont *cotton = nullptr;
  spmatt *A = nullptr, *At = nullptr;
  spm32t *W = nullptr, *P = nullptr, *Q = nullptr;
  mosmt *bara = nullptr;
  ipfact *f = nullptr;
  std::vector<int64_t> sdpstart, sdppos, sdpnnz;
  std::vector<int32_t> sdpcount, sdpblock;

 private:
  spm32t *columnset(const IntLists &lists) {
    int64_t total = 0;
    for (auto &l : lists) total += static_cast<int64_t>(l.size());
    spm32t *s = spm32_create(sys, menv, static_cast<int32_t>(lists.size()), prob.n(), total + 1);
    int64_t pos = 0;
    for (size_t i = 0; i < lists.size(); ++i) {
      s->colstart[i] = pos;
      s->colnnz[i] = static_cast<int32_t>(lists[i].size());
      for (size_t t = 0; t < lists[i].size(); ++t) {
        s->rowidx[pos] = lists[i][t];
        s->values[pos] = 1.0 + 0.25 * static_cast<double>(t);
        ++pos;
      }
    }
    return s;
  }

  void build() {
    int32_t n = prob.n(), m = prob.m;
    std::vector<int64_t> ends(n);
    std::vector<int32_t> idx;
    std::vector<double> val;
    for (int32_t j = 0; j < n; ++j) {
      for (size_t t = 0; t < prob.acols[j].size(); ++t) {
        idx.push_back(prob.acols[j][t]);
        val.push_back(prob.avals.empty() ? 1.0 + 0.5 * ((j + 3 * t) % 5) : prob.avals[idx.size() - 1]);
      }
      ends[j] = static_cast<int64_t>(idx.size());
    }
    A = spmat_create(sys, menv, std::max(n, 1), std::max(m, 1));
    spmat_setnvec(A, n);
    spmat_setvlen(A, m);
    spmat_alloc(A, static_cast<int64_t>(idx.size()) + 1, 1);
    if (n > 0) spmat_load(A, ends.data(), idx.data(), val.data());
    spmat_transpose(A, nullptr, 0, 0, &At);
    W = columnset(prob.W);
    P = columnset(prob.P);
    Q = columnset(prob.Q);
    if (prob.nb() > 0) {
      int64_t nmat = 0;
      for (auto &b : prob.blocks) nmat += static_cast<int64_t>(b.size());
      bara = mosm_create(sys, menv, m, prob.nb(), nmat + 1, 3 * nmat + 1);
      mosm_addrows(bara, m);
      for (int32_t b = 0; b < prob.nb(); ++b) {
        mosm_beginblock(bara, prob.blockdim);
        for (size_t k = 0; k < prob.blocks[b].size(); ++k) {
          int32_t r[2] = {0, 1}, c[2] = {0, 0};
          double v[2] = {1.0 + k, 0.5};
          mosm_addmat(bara, prob.blocks[b][k], prob.blockdim > 1 ? 2 : 1, r, c, v);
        }
        mosm_endblock(bara);
      }
    }
  }

  // The per-row index of the semidefinite store that the set-up frame makes.
  void rowindex() {
    int32_t m = prob.m;
    sdpstart.assign(m + 1, 0);
    sdpcount.assign(m + 1, 0);
    int64_t nmat = 0;
    for (auto &b : prob.blocks) nmat += static_cast<int64_t>(b.size());
    sdpblock.assign(nmat + 1, 0);
    sdppos.assign(nmat + 1, 0);
    sdpnnz.assign(nmat + 1, 0);
    if (bara)
      mosm_byrow(bara, sdpstart.data(), sdpcount.data(), sdpblock.data(), sdppos.data(),
                 sdpnnz.data());
    f->sdprowstart = sdpstart.data();
    f->sdprowcount = sdpcount.data();
    f->sdprowblock = sdpblock.data();
    f->sdprowpos = sdppos.data();
    f->sdprownnz = sdpnnz.data();
  }
};

// The serial number the memory manager gives the next allocation, read from
// its log of one probe allocation.
inline int64_t nextserial(sysenvt *sys) {
  const char *dir = std::getenv("ZOLMA_TEST_TMP");
  std::string path =
      std::string(dir ? dir : "/tmp") + "/ipfac_serial." + std::to_string(getpid()) + ".log";
  sysenv_openmemlog(sys, path.c_str(), "probe");
  void *probe = SYSENV_ALLOC(sys, 1, char);
  SYSENV_FREE(sys, probe);
  memman_closelog(sys->mm);
  FILE *fp = std::fopen(path.c_str(), "r");
  char line[512];
  long long serial = -1;
  while (fp && std::fgets(line, sizeof line, fp))
    if (std::strncmp(line, "Alloc", 5) == 0 && std::strchr(line, '#'))
      serial = std::atoll(std::strchr(line, '#') + 1);
  if (fp) std::fclose(fp);
  return serial + 1;
}

// Backward error of a solve M·x = b (M dense, m × m, row-major): the
// largest |M·x - b| over the product of M's largest row sum and |x|'s
// largest entry.
inline double backwarderror(const std::vector<double> &M, const std::vector<double> &b,
                            const std::vector<double> &x, int32_t m)
{
  double mnorm = 0.0, xnorm = 0.0, res = 0.0;
  for (int32_t i = 0; i < m; ++i) {
    double r = -b[i], row = 0.0;
    for (int32_t j = 0; j < m; ++j) {
      r += M[static_cast<size_t>(i) * m + j] * x[j];
      row += std::fabs(M[static_cast<size_t>(i) * m + j]);
    }
    mnorm = std::max(mnorm, row);
    xnorm = std::max(xnorm, std::fabs(x[i]));
    res = std::max(res, std::fabs(r));
  }
  return res / (mnorm * xnorm);
}

// Gaussian elimination with partial pivoting: solves K·x = b (K is n × n,
// column-major).
inline std::vector<double> densesolve(std::vector<double> K, std::vector<double> b)
{
  int32_t n = static_cast<int32_t>(b.size());
  auto at = [&](int32_t i, int32_t j) -> double & { return K[i + static_cast<size_t>(j) * n]; };
  for (int32_t c = 0; c < n; ++c) {
    int32_t p = c;
    for (int32_t i = c + 1; i < n; ++i)
      if (std::fabs(at(i, c)) > std::fabs(at(p, c))) p = i;
    for (int32_t j = 0; j < n; ++j) std::swap(at(c, j), at(p, j));
    std::swap(b[c], b[p]);
    for (int32_t i = c + 1; i < n; ++i) {
      double l = at(i, c) / at(c, c);
      for (int32_t j = c; j < n; ++j) at(i, j) -= l * at(c, j);
      b[i] -= l * b[c];
    }
  }
  std::vector<double> x(n);
  for (int32_t i = n - 1; i >= 0; --i) {
    double s = b[i];
    for (int32_t j = i + 1; j < n; ++j) s -= at(i, j) * x[j];
    x[i] = s / at(i, i);
  }
  return x;
}

// Loads into the object's Cholesky factor, after its set-up, a positive
// definite matrix on its pattern (the sparse product columns' Gram matrix
// with weight 1/2, plus m on the diagonal), factors it and returns it
// dense (m × m, factor positions).
inline std::vector<double> loadnormal(Fac &s)
{
  const int32_t m = s.prob.m;
  std::vector<double> dense(static_cast<size_t>(m) * m, 0.0);
  for (int32_t j = 0; j < s.f->prodncol; ++j) {
    const int32_t *rows = s.f->prodidx + s.f->prodstart[j];
    for (int32_t a = 0; a < s.f->prodcnt[j]; ++a)
      for (int32_t b = 0; b < s.f->prodcnt[j]; ++b)
        dense[static_cast<size_t>(rows[a]) * m + rows[b]] += 0.5;
  }
  for (int32_t q = 0; q < m; ++q) dense[static_cast<size_t>(q) * m + q] += m;
  std::vector<int32_t> cnt(m);
  std::vector<int64_t> start(m);
  std::vector<int32_t> idx;
  std::vector<double> val;
  for (int32_t row = 0; row < m; ++row) {
    start[row] = static_cast<int64_t>(idx.size());
    for (int32_t col = 0; col <= row; ++col)
      if (dense[static_cast<size_t>(row) * m + col] != 0.0) {
        idx.push_back(col);
        val.push_back(dense[static_cast<size_t>(row) * m + col]);
      }
    cnt[row] = static_cast<int32_t>(idx.size() - start[row]);
  }
  spchol_clearvalues(s.f->chol);
  EXPECT_EQ(0, spchol_loadvalues(s.f->chol, 0, cnt.data(), start.data(), idx.data(), val.data()));
  EXPECT_EQ(0, spchol_factor(s.f->chol, s.cotton, nullptr, nullptr));
  return dense;
}

// Lower Cholesky factor (row-major, m × m) of a dense positive definite
// matrix.
inline std::vector<double> densecholesky(const std::vector<double> &a, int32_t m)
{
  std::vector<double> l = a;
  auto at = [&](int32_t r, int32_t c) -> double & { return l[static_cast<size_t>(r) * m + c]; };
  for (int32_t c = 0; c < m; ++c) {
    double d = at(c, c);
    for (int32_t k = 0; k < c; ++k) d -= at(c, k) * at(c, k);
    d = std::sqrt(d);
    at(c, c) = d;
    for (int32_t row = c + 1; row < m; ++row) {
      double x = at(row, c);
      for (int32_t k = 0; k < c; ++k) x -= at(row, k) * at(c, k);
      at(row, c) = x / d;
    }
    for (int32_t row = 0; row < c; ++row) at(row, c) = 0.0;
  }
  return l;
}

// min(len, m) distinct rows of 0..m-1 drawn from gen, in increasing order.
inline std::vector<int32_t> randomrows(std::mt19937_64 &gen, int32_t m, int32_t len)
{
  std::set<int32_t> s;
  while (static_cast<int32_t>(s.size()) < std::min(len, m))
    s.insert(static_cast<int32_t>(gen() % static_cast<uint64_t>(m)));
  return std::vector<int32_t>(s.begin(), s.end());
}

// Seeded random problem: sparse columns of 1..maxlen rows, some long ones,
// low-rank columns over a few A columns, pairs with a single-column q half.
inline Problem randomproblem(uint64_t seed, int32_t m, int32_t n, int32_t maxlen, int32_t ndense,
                             int32_t nw, int32_t np, int32_t nb) {
  std::mt19937_64 gen(seed);
  Problem p;
  p.m = m;
  auto rows = [&](int32_t len) { return randomrows(gen, m, len); };
  for (int32_t j = 0; j < n; ++j) {
    bool dense = j < ndense;
    int32_t len = dense ? m * 3 / 4 : 1 + static_cast<int32_t>(gen() % static_cast<uint64_t>(maxlen));
    p.acols.push_back(rows(len));
  }
  auto cols = [&](int32_t len) {
    std::set<int32_t> s;
    while (static_cast<int32_t>(s.size()) < std::min(len, n))
      s.insert(static_cast<int32_t>(gen() % static_cast<uint64_t>(n)));
    return std::vector<int32_t>(s.begin(), s.end());
  };
  for (int32_t k = 0; k < nw; ++k) p.W.push_back(cols(1 + static_cast<int32_t>(gen() % 3)));
  for (int32_t k = 0; k < np; ++k) {
    std::vector<int32_t> pc = cols(2 + static_cast<int32_t>(gen() % 2));
    p.Q.push_back({pc[0]});
    p.P.push_back(pc);
  }
  for (int32_t b = 0; b < nb; ++b) p.blocks.push_back(rows(2 + static_cast<int32_t>(gen() % 4)));
  return p;
}

// Rows of the image A·w of a column over A's columns, skipping masked ones.
inline std::set<int32_t> imagerows(const Problem &p, const std::vector<int32_t> &w,
                                   const std::vector<int32_t> *amask = nullptr) {
  std::set<int32_t> s;
  for (int32_t j : w)
    if (!amask || (*amask)[j] == 0) s.insert(p.acols[j].begin(), p.acols[j].end());
  return s;
}

// Adjacency sets of the sparse part of the normal matrix under the flags.
inline std::vector<std::set<int32_t>> normalpattern(const Problem &p,
                                                   const std::vector<int32_t> &adense,
                                                   const std::vector<int32_t> &wdense,
                                                   const std::vector<int32_t> &pdense) {
  std::vector<std::set<int32_t>> adj(p.m);
  auto clique = [&](const std::set<int32_t> &s) {
    for (int32_t a : s)
      for (int32_t b : s)
        if (a != b) adj[a].insert(b);
  };
  for (int32_t j = 0; j < p.n(); ++j)
    if ((p.diag.empty() || p.diag[j] != 0) && adense[j] == 0)
      clique(std::set<int32_t>(p.acols[j].begin(), p.acols[j].end()));
  for (int32_t k = 0; k < p.nw(); ++k)
    if (wdense[k] == 0) clique(imagerows(p, p.W[k], &adense));
  for (int32_t j = 0; j < p.np(); ++j) {
    if (pdense[j] != 0) continue;
    auto a = imagerows(p, p.P[j], &adense), b = imagerows(p, p.Q[j], &adense);
    for (int32_t x : a)
      for (int32_t y : b)
        if (x != y) {
          adj[x].insert(y);
          adj[y].insert(x);
        }
  }
  for (auto &b : p.blocks) clique(std::set<int32_t>(b.begin(), b.end()));
  return adj;
}

// Elimination of a graph in the given order: strictly lower column counts.
inline std::vector<int64_t> eliminate(std::vector<std::set<int32_t>> adj,
                                      const std::vector<int32_t> &order) {
  int32_t n = static_cast<int32_t>(adj.size());
  std::vector<int32_t> pos(n);
  for (int32_t i = 0; i < n; ++i) pos[order[i]] = i;
  std::vector<int64_t> counts(n);
  for (int32_t i = 0; i < n; ++i) {
    int32_t v = order[i];
    std::vector<int32_t> later;
    for (int32_t u : adj[v])
      if (pos[u] > i) later.push_back(u);
    counts[i] = static_cast<int64_t>(later.size());
    for (int32_t a : later)
      for (int32_t b : later)
        if (a != b) adj[a].insert(b);
  }
  return counts;
}

inline int64_t sum(const std::vector<int64_t> &c) {
  int64_t s = 0;
  for (int64_t x : c) s += x;
  return s;
}

inline double flops(const std::vector<int64_t> &c) {
  double s = 0;
  for (int64_t x : c) s += static_cast<double>(x) * static_cast<double>(x + 1);
  return s;
}

inline std::vector<int32_t> flags(int32_t n, std::initializer_list<int32_t> set = {}) {
  std::vector<int32_t> v(std::max(n, 1), 0);
  for (int32_t j : set) v[j] = 1;
  return v;
}

#endif
