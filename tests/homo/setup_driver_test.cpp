// The whole symbolic set-up on small LP and conic structures and on seeded
// random sparse A with dense columns, low-rank columns, pairs and
// semidefinite blocks: the flags, the permutation, the product column
// structure, the dense-column record reproducing A·D·Aᵀ, the semidefinite
// Schur blocks added into the factor, the ordering-method codes and the
// progress function.
#include <cmath>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "cpub/ivec.h"
#include "cpub/memman.h"
#include "homo/ipfacbarschur.h"
#include "homo_fixture.h"
#include "math/spchol/spchol.h"

namespace {

bool ispermutation(const int32_t *perm, int32_t m) {
  std::vector<int32_t> seen(m, 0);
  for (int32_t i = 0; i < m; ++i) {
    if (perm[i] < 0 || perm[i] >= m || seen[perm[i]]) return false;
    seen[perm[i]] = 1;
  }
  return true;
}

// The whole set-up through the object's frame, which makes its own per-row
// index of the semidefinite store.
int32_t runsetup(Fac &s) {
  s.f->sdprowstart = nullptr;
  s.f->sdprowcount = nullptr;
  s.f->sdprowblock = nullptr;
  s.f->sdprowpos = s.f->sdprownnz = nullptr;
  return ipfac_setup(s.f, s.diag(), nullptr, s.prob.exempt.empty() ? nullptr : s.prob.exempt.data(),
                     s.W, s.P, s.Q, s.A, s.At, s.bara, nullptr, nullptr);
}

// x += w·v·vᵀ over the nonzeros of v.
void addouter(std::vector<double> &x, int32_t m, const std::vector<double> &v, double w) {
  std::vector<int32_t> nz;
  for (int32_t a = 0; a < m; ++a)
    if (v[a] != 0.0) nz.push_back(a);
  for (int32_t a : nz)
    for (int32_t b : nz) x[static_cast<size_t>(a) * m + b] += w * v[a] * v[b];
}

// The image A·h of column j of a pair half.
std::vector<double> image(const Fac &s, const spm32t *half, int32_t j) {
  std::vector<double> v(s.prob.m, 0.0);
  for (int32_t q = 0; q < half->colnnz[j]; ++q) {
    int32_t c = half->rowidx[half->colstart[j] + q];
    for (int64_t e = s.A->begin[c]; e < s.A->end[c]; ++e)
      v[s.A->index[e]] += half->values[half->colstart[j] + q] * s.A->value[e];
  }
  return v;
}

// x += p qᵀ + q pᵀ of pair j.
void addpair(std::vector<double> &x, const Fac &s, int32_t j) {
  int32_t m = s.prob.m;
  auto a = image(s, s.P, j), b = image(s, s.Q, j);
  for (int32_t r = 0; r < m; ++r)
    for (int32_t c = 0; c < m; ++c)
      x[static_cast<size_t>(r) * m + c] += a[r] * b[c] + b[r] * a[c];
}

// Full A·(D + Σ w_k W_k W_kᵀ)·Aᵀ + Σ (P Qᵀ + Q Pᵀ) terms of the pairs, dense.
std::vector<double> fullnormal(const Fac &s, const std::vector<double> &d,
                               const std::vector<double> &wt) {
  const Problem &p = s.prob;
  int32_t m = p.m;
  std::vector<double> n(static_cast<size_t>(m) * m, 0.0);
  auto column = [&](int32_t j) {
    std::vector<double> v(m, 0.0);
    for (int64_t e = s.A->begin[j]; e < s.A->end[j]; ++e) v[s.A->index[e]] += s.A->value[e];
    return v;
  };
  auto outer = [&](const std::vector<double> &v, double w) { addouter(n, m, v, w); };
  for (int32_t j = 0; j < p.n(); ++j)
    if (p.diag.empty() || p.diag[j] != 0) outer(column(j), d[j]);
  for (int32_t k = 0; k < p.nw(); ++k) {
    std::vector<double> v(m, 0.0);
    for (int32_t q = 0; q < s.W->colnnz[k]; ++q) {
      auto c = column(s.W->rowidx[s.W->colstart[k] + q]);
      for (int32_t r = 0; r < m; ++r) v[r] += s.W->values[s.W->colstart[k] + q] * c[r];
    }
    outer(v, wt[k]);
  }
  for (int32_t j = 0; j < p.np(); ++j) addpair(n, s, j);
  return n;
}

// The same matrix from the set-up's structure: product columns (with the
// duplicates of their heads), sparse low-rank images and the dense items
// of the dense-column record; every contribution must be accounted for
// exactly once.
std::vector<double> fromrecord(const Fac &s, const std::vector<double> &d,
                               const std::vector<double> &wt) {
  const ipfact *f = s.f;
  const Problem &p = s.prob;
  int32_t m = p.m, n = p.n();
  std::vector<double> out(static_cast<size_t>(m) * m, 0.0);
  auto column = [&](int32_t j, double scale, std::vector<double> &v) {
    for (int64_t e = s.A->begin[j]; e < s.A->end[j]; ++e) v[s.A->index[e]] += scale * s.A->value[e];
  };
  auto outer = [&](const std::vector<double> &v, double w) { addouter(out, m, v, w); };
  auto firstvalue = [&](int32_t j) { return s.A->value[s.A->begin[j]]; };
  std::vector<int32_t> accounted(n, 0), pairsdone(p.np(), 0);
  // Sparse part: the product columns, and the duplicates through their heads.
  for (int32_t j = 0; j < n; ++j) {
    if (f->prodcnt[j] > 0) {
      std::vector<double> v(m, 0.0);
      column(j, 1.0, v);
      outer(v, d[j]);
      ++accounted[j];
      // The product pattern: the column's rows as positions, increasing.
      std::vector<int32_t> want;
      for (int64_t e = s.A->begin[j]; e < s.A->end[j]; ++e) want.push_back(f->invperm[s.A->index[e]]);
      std::sort(want.begin(), want.end());
      EXPECT_EQ(want, std::vector<int32_t>(f->prodidx + f->prodstart[j],
                                           f->prodidx + f->prodstart[j] + f->prodcnt[j]));
    } else if (f->dupcol && f->dupcol[j] != n) {
      int32_t h = f->dupcol[j];
      EXPECT_GT(f->prodcnt[h], 0);
      std::vector<double> v(m, 0.0);
      column(h, firstvalue(j) / firstvalue(h), v);
      outer(v, d[j]);
      ++accounted[j];
    }
  }
  for (int32_t k = 0; k < p.nw(); ++k)
    if (f->wdense[k] == 0) {
      std::vector<double> v(m, 0.0);
      for (int32_t q = 0; q < s.W->colnnz[k]; ++q)
        column(s.W->rowidx[s.W->colstart[k] + q], s.W->values[s.W->colstart[k] + q], v);
      outer(v, wt[k]);
      int32_t nz = 0;
      for (double x : v) nz += x != 0.0;
      EXPECT_LE(nz, f->prodcnt[n + k]);
    }
  // Sparse pairs: their image patterns (positions) cover the images.
  for (int32_t j = 0; j < p.np(); ++j) {
    if (f->pdense[j] != 0) continue;
    auto a = image(s, s.P, j);
    for (int32_t t = 0; t < f->grp2.colcnt[j]; ++t) a[f->perm[f->grp2.colrows[f->grp2.colstart[j] + t]]] = 0.0;
    for (double x : a) EXPECT_EQ(0.0, x);
    addpair(out, s, j);
    ++pairsdone[j];
  }
  // Dense part: every dense item from its A columns.
  const ipfacnextgen2t *r = f->ng2;
  if (r) {
    for (int32_t c = 0; c < r->ncomp; ++c)
      for (int32_t t = 0; t < r->itemcount[c]; ++t) {
        int32_t i = r->itemstart[c] + t, item = r->items[i];
        std::vector<double> v(m, 0.0);
        if (item < n) {
          int32_t pos = r->posinv[i];
          if (pos < r->sum2) {
            // A duplicate: its head's column times the ratio.
            int32_t k = r->dupstart[c], hi = r->posmap[r->duphead[k]], h = r->items[hi];
            column(h, r->dupratio[k], v);
            EXPECT_EQ(0, r->itemcolcnt[2 * i] + r->itemcolcnt[2 * i + 1]);
          } else {
            column(item, 1.0, v);
          }
          outer(v, d[item]);
          ++accounted[item];
        } else if (item < n + p.nw()) {
          int32_t k = item - n;
          int32_t cnt = r->itemcolcnt[2 * i] + r->itemcolcnt[2 * i + 1];
          EXPECT_EQ(s.W->colnnz[k], cnt);
          for (int32_t q = 0; q < s.W->colnnz[k]; ++q)
            column(s.W->rowidx[s.W->colstart[k] + q], s.W->values[s.W->colstart[k] + q], v);
          outer(v, wt[k]);
        } else {
          // A pair as two vectors: all columns of p, then p without q's column.
          int32_t j = (item - n - p.nw()) / 2, second = (item - n - p.nw()) % 2;
          std::set<int32_t> want(p.P[j].begin(), p.P[j].end()), got;
          if (second) want.erase(p.Q[j][0]);
          int32_t cnt = r->itemcolcnt[2 * i] + r->itemcolcnt[2 * i + 1];
          got.insert(r->itemcols + r->itemcolstart[i], r->itemcols + r->itemcolstart[i] + cnt);
          EXPECT_EQ(want, got);
          if (!second) {
            addpair(out, s, j);
            ++pairsdone[j];
          }
        }
      }
  }
  for (int32_t j = 0; j < n; ++j)
    if (p.diag.empty() || p.diag[j] != 0) EXPECT_EQ(1, accounted[j]) << "A column " << j;
  for (int32_t j = 0; j < p.np(); ++j) EXPECT_EQ(1, pairsdone[j]) << "pair " << j;
  return out;
}

void checkrecord(Fac &s, uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(0.1, 2.0);
  std::vector<double> d(s.prob.n()), wt(s.prob.nw());
  for (double &x : d) x = u(gen);
  for (double &x : wt) x = u(gen);
  auto want = fullnormal(s, d, wt), got = fromrecord(s, d, wt);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(want[i], got[i], 1e-9 * (1 + std::fabs(want[i])));
}

// Factor entries: the normal matrix's pattern under the final order is
// inside the analysed factor.
void checkfactor(const Fac &s) {
  const ipfact *f = s.f;
  int32_t m = s.prob.m;
  std::vector<int32_t> a(std::max(s.prob.n(), 1)), w(std::max(s.prob.nw(), 1)), q(std::max(s.prob.np(), 1));
  std::copy(f->adense, f->adense + s.prob.n(), a.begin());
  std::copy(f->wdense, f->wdense + s.prob.nw(), w.begin());
  std::copy(f->pdense, f->pdense + s.prob.np(), q.begin());
  auto adj = normalpattern(s.prob, a, w, q);
  std::vector<int32_t> order(f->perm, f->perm + m);
  int64_t brute = sum(eliminate(adj, order)) + m;
  EXPECT_LE(brute, spchol_getliinf(f->chol, 3));
}

TEST(SetupDriver, SmallLinearProgram) {
  // min cᵀx, Ax = b with a column over every row: one dense column.
  Problem p;
  p.m = 6;
  p.acols = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {0, 5}, {0, 1, 2, 3, 4, 5}, {2, 4}};
  Fac s(p);
  ipfac_putintparam(s.f, IPFAC_IPAR_PROFILE, 1);
  ASSERT_EQ(0, runsetup(s));
  EXPECT_TRUE(ispermutation(s.f->perm, p.m));
  for (int32_t i = 0; i < p.m; ++i) EXPECT_EQ(i, s.f->invperm[s.f->perm[i]]);
  // Profiled phases: the whole set-up, the patterns, the driver, the ordering.
  for (int32_t t : {58, 59, 60, 91}) EXPECT_EQ(1, s.f->timercounts[t]) << t;
  EXPECT_EQ(p.m, s.f->counts[6]);
  checkrecord(s, 1);
  checkfactor(s);
  EXPECT_GT(bigint_todouble(ipfac_getworkcounter(s.f, 2)), 0.0);
  EXPECT_EQ(1, s.f->numchunks);
  EXPECT_EQ(p.n(), s.f->colchunks[1]);
}

TEST(SetupDriver, RandomProblemsWithDenseColumnsLowRankColumnsAndBlocks) {
  struct Case {
    uint64_t seed;
    int32_t m, n, ndense, nw, np, nb, threads;
  } cases[] = {{61, 300, 600, 3, 0, 0, 0, 1}, {62, 400, 700, 4, 6, 3, 0, 1},
               {63, 250, 400, 2, 5, 4, 3, 4}, {64, 700, 1400, 6, 10, 5, 2, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.seed);
    Problem p = randomproblem(c.seed, c.m, c.n, 4, c.ndense, c.nw, c.np, c.nb);
    // A pair and a low-rank column over a dense column.
    p.P.push_back({0, 7});
    p.Q.push_back({7});
    p.W.push_back({1, 8});
    // Twins of the dense columns: one dense group, one duplicate.
    p.acols.push_back(p.acols[0]);
    p.acols.push_back(p.acols[5]);
    Fac s(p, c.threads);
    ASSERT_EQ(0, runsetup(s));
    ASSERT_TRUE(ispermutation(s.f->perm, p.m));
    int32_t ndense = 0;
    for (int32_t j = 0; j < p.n(); ++j) ndense += s.f->adense[j] != 0;
    EXPECT_GE(ndense, c.ndense);  // the long columns are found
    EXPECT_EQ(s.f->adense[0], s.f->adense[p.n() - 2]);  // twins dense together
    EXPECT_EQ(ndense, s.f->counts[14]);
    checkrecord(s, c.seed);
    checkfactor(s);
  }
}

TEST(SetupDriver, SemidefiniteSchurBlocksLandInTheFactor) {
  Problem p = randomproblem(71, 40, 60, 3, 0, 0, 0, 4);
  p.blockdim = 3;
  Fac s(p);
  ASSERT_EQ(0, runsetup(s));
  spchol_clearvalues(s.f->chol);
  std::mt19937_64 gen(3);
  std::vector<double> w;
  std::vector<int64_t> wstart(p.nb() + 1, 0);
  for (int32_t j = 0; j < p.nb(); ++j) {
    for (int32_t c = 0; c < 3; ++c)
      for (int32_t r = c; r < 3; ++r) w.push_back(r == c ? 2.0 + j : 0.25 * (r + c + j));
    wstart[j + 1] = static_cast<int64_t>(w.size());
  }
  // The dense sum of every block's S_j at its rows, in factor positions.
  std::vector<double> want(static_cast<size_t>(p.m) * p.m, 0.0);
  for (int32_t j = 0; j < p.nb(); ++j) {
    int32_t b = mosm_getnummat(s.bara, j);
    std::vector<double> sj(static_cast<size_t>(b) * (b + 1) / 2 + 1);
    ASSERT_EQ(0, ipfac_sdpschurblock(s.f, w.data(), wstart.data(), s.bara, j, sj.data()));
    ipfac_sdpschuradd(s.f, s.bara, j, sj.data());
    for (int32_t k = 0; k < b; ++k)
      for (int32_t l = 0; l <= k; ++l) {
        int32_t rk, rl;
        int64_t nz;
        mosm_getmat(s.bara, j, k, &rk, &nz);
        mosm_getmat(s.bara, j, l, &rl, &nz);
        int32_t pk = s.f->invperm[rk], pl = s.f->invperm[rl];
        want[static_cast<size_t>(std::min(pk, pl)) * p.m + std::max(pk, pl)] += sj[static_cast<size_t>(k) * (k + 1) / 2 + l];
      }
  }
  int32_t n = 0, np = 0, *width, *prows, *colpanel, *rowidx;
  int64_t *rowoff, *valoff;
  double *values;
  spchol_getstructure(s.f->chol, &n, &np, &width, &prows, &colpanel, &rowoff, &rowidx, &valoff, &values);
  for (int32_t c = 0; c < p.m; ++c) {
    int32_t sn = colpanel[c], first = rowidx[rowoff[sn]];
    for (int32_t q = 0; q < prows[sn]; ++q) {
      int32_t r = rowidx[rowoff[sn] + q];
      if (r < c) continue;
      EXPECT_DOUBLE_EQ(want[static_cast<size_t>(c) * p.m + r],
                       values[valoff[sn] + static_cast<int64_t>(q) * width[sn] + (c - first)]);
      want[static_cast<size_t>(c) * p.m + r] = 0.0;
    }
  }
  for (double x : want) EXPECT_EQ(0.0, x);  // nothing outside the factor's pattern
}

TEST(SetupDriver, OrderingMethodCodes) {
  Problem p = randomproblem(81, 400, 700, 4, 3, 4, 0, 0);
  for (int32_t code : {IPFAC_ORDER_FREE, IPFAC_ORDER_APPMINLOC, IPFAC_ORDER_TRYGRAPHPAR,
                       IPFAC_ORDER_FORCEGRAPHPAR, IPFAC_ORDER_NONE}) {
    SCOPED_TRACE(code);
    Fac s(p, 2);
    ipfac_putordermethod(s.f, code);
    ASSERT_EQ(0, runsetup(s));
    ASSERT_TRUE(ispermutation(s.f->perm, p.m));
    checkrecord(s, 5);
    checkfactor(s);
    if (code == IPFAC_ORDER_NONE) EXPECT_EQ(0, s.f->counts[13]);  // no dense column at all
    if (code == IPFAC_ORDER_FORCEGRAPHPAR) EXPECT_EQ(1, s.f->counts[11]);
    if (code == IPFAC_ORDER_TRYGRAPHPAR) EXPECT_EQ(1, s.f->counts[10]);
  }
  // Dense-column handling off: no flag at all.
  Fac s(p);
  ipfac_putintparam(s.f, IPFAC_IPAR_DENSECOLS, 0);
  ASSERT_EQ(0, runsetup(s));
  for (int32_t j = 0; j < p.n(); ++j) EXPECT_EQ(0, s.f->adense[j]);
  EXPECT_EQ(nullptr, s.f->ng2);
}

// A long low-rank column (a long cone's) over most of A's columns reaches
// nearly every row. Both dense modes keep it out of the sparse factor; the
// low-rank-only mode leaves A's long columns in the factor, the full mode
// takes them out as well. The factor is right either way.
TEST(SetupDriver, LowRankOnlyModeKeepsTheColumnsOfAInTheFactor)
{
  Problem p = randomproblem(97, 300, 500, 3, 3, 0, 0, 0);
  std::vector<int32_t> cone;
  for (int32_t j = 3; j < p.n(); ++j) cone.push_back(j);
  p.W.push_back(cone);
  for (int32_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    Fac s(p);
    ipfac_putintparam(s.f, IPFAC_IPAR_DENSECOLS, mode);
    ASSERT_EQ(0, runsetup(s));
    int32_t ndense = 0;
    for (int32_t j = 0; j < p.n(); ++j) ndense += s.f->adense[j] != 0;
    EXPECT_NE(0, s.f->wdense[0]);
    if (mode == 1)
      EXPECT_GE(ndense, 3);
    else
      EXPECT_EQ(0, ndense);
    checkrecord(s, 97);
    checkfactor(s);
  }
}

struct StopAt {
  int32_t phase, answer, calls = 0;
};

void stopper(void *handle, int32_t phase, bigint *, int32_t *, int64_t *, systimert *, int32_t *,
             int64_t *, int64_t *, int32_t *stop) {
  StopAt *s = static_cast<StopAt *>(handle);
  ++s->calls;
  if (phase == s->phase) *stop = s->answer;
}

TEST(SetupDriver, ProgressFunctionStops) {
  Problem p = randomproblem(91, 300, 500, 4, 2, 0, 0, 0);
  {
    Fac s(p);
    StopAt st{0, 7};
    ipfac_putprogressfunc(s.f, &st, stopper);
    EXPECT_EQ(7, runsetup(s));
    EXPECT_EQ(nullptr, s.f->chol);  // no set-up work done
    EXPECT_EQ(2, st.calls);         // phases 0 and 1
  }
  {
    Fac s(p);
    ipfac_putordermethod(s.f, IPFAC_ORDER_FORCEGRAPHPAR);
    StopAt st{10, 3};
    ipfac_putprogressfunc(s.f, &st, stopper);
    EXPECT_EQ(3, runsetup(s));
  }
}

TEST(SetupPartition, SeedCount)
{
  Problem p = randomproblem(5, 20, 30, 3, 0, 0, 0, 0);
  struct Case {
    int32_t threads, setting, seeds;
  } cases[] = {{1, 0, 1}, {8, 0, 4}, {3, -1, 3}, {8, 2, 2}, {1, 6, 6}};
  for (const Case &c : cases) {
    Fac s(p, c.threads);
    ipfac_putintparam(s.f, IPFAC_IPAR_GPSEEDS, c.setting);
    EXPECT_EQ(c.seeds, ipfacsetup_gpseeds(s.f)) << c.threads << " threads, setting " << c.setting;
  }
}

// Labels of the compressed graph: every supernode gets one, also when the
// supernodes are isolated (no edge for the partitioner); a stop asked by
// the progress function is result 2.
TEST(SetupPartition, LabelsOfTheCompressedGraph)
{
  Problem isolated;
  isolated.m = 5;
  isolated.acols = {{0}, {1}, {2}, {3}, {4}};
  Problem random = randomproblem(92, 300, 500, 4, 2, 0, 0, 0);
  for (const Problem *p : {&isolated, &random})
    for (int32_t threads : {1, 4}) {
      Fac s(*p, threads);
      s.patterns();
      ipfacsetup_data d = s.data();
      auto a = flags(p->n()), w = flags(0), q = flags(0);
      ipfacgrapht g{};
      ASSERT_EQ(0, ipfacsetup_normalgraph(s.f, &d, a.data(), w.data(), q.data(), 1, &g));
      ASSERT_GT(g.ncomp, 0);
      std::vector<int32_t> labels(g.ncomp, -1);
      EXPECT_EQ(0, ipfacsetup_gppartition(s.f, threads > 1, &g, labels.data()));
      for (int32_t c = 0; c < g.ncomp; ++c) EXPECT_GE(labels[c], 0) << c;
      if (p == &random) {
        StopAt st{9, 1};
        ipfac_putprogressfunc(s.f, &st, stopper);
        EXPECT_EQ(2, ipfacsetup_gppartition(s.f, threads > 1, &g, labels.data()));
        EXPECT_GT(st.calls, 0);
      }
      ipfacsetup_freegraph(s.sys, &g);
    }
  // No supernode: nothing to label.
  Problem none = randomproblem(5, 20, 30, 3, 0, 0, 0, 0);
  Fac s(none);
  ipfacgrapht empty{};
  EXPECT_EQ(0, ipfacsetup_gppartition(s.f, 0, &empty, nullptr));
}

TEST(SetupDriver, NoRows) {
  Problem p;
  p.m = 0;
  p.acols = {{}, {}};
  Fac s(p);
  ASSERT_EQ(0, runsetup(s));
  EXPECT_NE(nullptr, s.f->chol);
}

}  // namespace

namespace {

TEST(SetupChunks, LastChunkTakesTheTrailingEmptyColumns) {
  // n = 2^18 columns, 2^19 entries in all (an exact multiple of the chunk
  // size 2^18), the last column empty.
  Problem p;
  p.m = 4;
  int32_t n = 1 << 18;
  p.acols.assign(n, {});
  for (int32_t j = 0; j + 2 < n; ++j) p.acols[j] = {j % 3, j % 3 + 1};
  p.acols[n - 2] = {0, 1, 2, 3};
  Fac s(p);
  ASSERT_EQ(0, ipfac_chunks(s.f, s.A, s.At));
  ASSERT_EQ(2, s.f->numchunks);
  EXPECT_EQ(0, s.f->colchunks[0]);
  EXPECT_EQ(n / 2, s.f->colchunks[1]);
  EXPECT_EQ(n, s.f->colchunks[2]);
  EXPECT_LE(s.f->rowchunks[1], p.m);
  EXPECT_EQ(p.m, s.f->rowchunks[2]);
}

}  // namespace

namespace {

TEST(SetupDriver, EveryAllocationFailureEndsTheSetUpCleanly) {
  Problem p = randomproblem(97, 300, 500, 3, 2, 3, 2, 2);
  p.acols.push_back(p.acols[0]);
  int32_t last = -1;
  for (int64_t k = 0; k < 100000 && last != 0; ++k) {
    Fac s(p);
    int64_t base = nextserial(s.sys);
    ASSERT_GE(base, 0);
    s.sys->mm->alloclimit = base + k;
    last = runsetup(s);
    s.sys->mm->alloclimit = -1;
    ASSERT_TRUE(last == 0 || last == 1) << k << ": " << last;
  }
  EXPECT_EQ(0, last);
}

}  // namespace

namespace {

TEST(SetupDriver, GraphDumpsAreWrittenUnderTheSanitizedName) {
  const char *dir = std::getenv("ZOLMA_TEST_TMP");
  char made[] = "/tmp/ipfacdumpXXXXXX";
  if (!dir) dir = mkdtemp(made);
  ASSERT_NE(nullptr, dir);
  char cwd[4096];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
  ASSERT_EQ(0, chdir(dir));
  Problem p = randomproblem(101, 300, 500, 4, 2, 0, 0, 0);
  for (const char *name : {static_cast<const char *>(nullptr), "../up"}) {
    Fac s(p);
    ipfac_putname(s.f, name);
    ipfac_putordermethod(s.f, IPFAC_ORDER_FORCEGRAPHPAR);
    for (int32_t k : {IPFAC_IPAR_DUMPML, IPFAC_IPAR_DUMPGP, IPFAC_IPAR_DUMPFINAL})
      ipfac_putintparam(s.f, k, 1);
    EXPECT_EQ(0, runsetup(s));
  }
  for (const char *file : {"sgb-order.sgb.zst", "sgb-order-gp.sgb.zst", "sgb-order-ml.sgb.zst",
                           "sgb-up.sgb.zst", "sgb-up-gp.sgb.zst"}) {
    FILE *fp = std::fopen(file, "rb");
    EXPECT_NE(nullptr, fp) << file;
    if (fp) std::fclose(fp);
    std::remove(file);
  }
  std::remove("sgb-up-ml.sgb.zst");
  ASSERT_EQ(0, chdir(cwd));
  if (dir == made) rmdir(made);
}

}  // namespace

// The dual of a transportation problem with S sources and T sinks: a row
// per route, a column per source and per sink over its T or S routes, and
// a slack per route. The degree rule keeps the S + T columns (their
// degree is far below the average plus 20·log2 k), the normal matrix of the
// rows is then a product of cliques, and graph partitioning proposes dense
// columns instead. The set-up keeps whichever of the two sets has the
// smaller predicted work, the dense-column part's work included.
TEST(SetupDriver, TransportDualKeepsTheCheaperDenseSet)
{
  for (int32_t side : {24, 40}) {
    SCOPED_TRACE(side);
    Problem p;
    p.m = side * side;
    for (int32_t i = 0; i < side; ++i) {
      std::vector<int32_t> rows;
      for (int32_t j = 0; j < side; ++j) rows.push_back(i * side + j);
      p.acols.push_back(rows);
    }
    for (int32_t j = 0; j < side; ++j) {
      std::vector<int32_t> rows;
      for (int32_t i = 0; i < side; ++i) rows.push_back(i * side + j);
      p.acols.push_back(rows);
    }
    for (int32_t r = 0; r < p.m; ++r) p.acols.push_back({r});
    const int32_t n = p.n();
    std::vector<int32_t> chosen;
    {
      Fac s(p);
      ASSERT_EQ(0, runsetup(s));
      chosen.assign(s.f->adense, s.f->adense + n);
    }
    // The two sets and their predicted work, step by step as the set-up
    // defines them (no duplicate columns here, so every column heads its
    // own group).
    Fac s(p);
    s.patterns();
    ipfacsetup_data d = s.data();
    std::vector<int32_t> rep(n, n);
    auto w = flags(0), q = flags(0);
    auto predict = [&](std::vector<int32_t> &a, int64_t *fnnz) {
      ipfacgrapht g{};
      EXPECT_EQ(0, ipfacsetup_normalgraph(s.f, &d, a.data(), w.data(), q.data(), 1, &g));
      std::vector<int32_t> perm(p.m + 1);
      ipfacsetup_prediction pred{};
      EXPECT_EQ(0, ipfacsetup_evalorder(s.f, &d, rep.data(), a.data(), w.data(), q.data(), &g,
                                        nullptr, perm.data(), &pred));
      ipfacsetup_freegraph(s.f->env, &g);
      *fnnz = pred.fnnz;
      ipfacsetup_densework(p.m, std::count(a.begin(), a.end(), 1), pred.fnnz, &pred.work);
      return bigint_todouble(&pred.work);
    };
    auto degree = flags(n);
    ASSERT_EQ(0, ipfacsetup_degreedense(s.f, &d, degree.data(), w.data()));
    EXPECT_EQ(0, std::count(degree.begin(), degree.begin() + 2 * side, 1));
    int64_t fnnz = 0, unused = 0;
    const double degreework = predict(degree, &fnnz);
    auto proposal = flags(n);
    ASSERT_EQ(0, ipfacsetup_gpdense(s.f, &d, rep.data(), proposal.data(), w.data(), q.data(),
                                    ivec_sqrtceil(2 * fnnz)));
    EXPECT_GT(std::count(proposal.begin(), proposal.end(), 1), 0);
    const double proposalwork = predict(proposal, &unused);
    std::vector<int32_t> want(degreework >= proposalwork ? proposal : degree);
    want.resize(n);
    EXPECT_EQ(want, chosen);
    // Columns of the proposal are the long ones only.
    for (int32_t j = 2 * side; j < n; ++j) EXPECT_EQ(0, chosen[j]);
  }
}
