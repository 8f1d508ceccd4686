// The LP folding with bound keys: the stops (fold-factor limit, too many
// distinct coefficients, too small), the splits by bound key, the linked
// form, and for every form that a folded problem solved by the interior
// point and lifted back is an optimal solution of the given problem, judged
// by the checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "common/checker.h"
#include "common/planted_symmetry.h"
#include "prslv/foldlo.h"
#include "prslv/lpfold.h"
#include "zolma.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A problem by columns, owning the arrays an lpfoldprobt points at.
struct Lp {
  int32_t m = 0, n = 0;
  std::vector<int32_t> bkc, bkx;
  std::vector<double> blc, buc, blx, bux, c;
  double cfix = 0.0;
  std::vector<int32_t> count, sub;
  std::vector<int64_t> start;
  std::vector<double> val;

  void addrow(int32_t bk, double bl, double bu)
  {
    bkc.push_back(bk);
    blc.push_back(bl);
    buc.push_back(bu);
    ++m;
  }
  void addcol(int32_t bk, double bl, double bu, double cj, const std::vector<int32_t> &s,
              const std::vector<double> &v)
  {
    bkx.push_back(bk);
    blx.push_back(bl);
    bux.push_back(bu);
    c.push_back(cj);
    start.push_back(static_cast<int64_t>(sub.size()));
    count.push_back(static_cast<int32_t>(s.size()));
    sub.insert(sub.end(), s.begin(), s.end());
    val.insert(val.end(), v.begin(), v.end());
    ++n;
  }
  lpfoldprobt record() const
  {
    lpfoldprobt r;
    r.n = n;
    r.m = m;
    r.bkc = bkc.data();
    r.bkx = bkx.data();
    r.blx = blx.data();
    r.bux = bux.data();
    r.blc = blc.data();
    r.buc = buc.data();
    r.c = c.data();
    r.cfix = cfix;
    r.count = count.data();
    r.start = start.data();
    r.sub = sub.data();
    r.val = val.data();
    return r;
  }
};

// Dense m x n problem: rows a·x ≤ 1, columns in [0, 1], cost -1.
Lp dense(int32_t m, int32_t n, const std::vector<std::vector<double>> &a)
{
  Lp p;
  for (int32_t i = 0; i < m; ++i) p.addrow(ZLM_BK_UP, -kInf, 1.0);
  for (int32_t j = 0; j < n; ++j) {
    std::vector<int32_t> s;
    std::vector<double> v;
    for (int32_t i = 0; i < m; ++i)
      if (a[i][j] != 0.0) {
        s.push_back(i);
        v.push_back(a[i][j]);
      }
    p.addcol(ZLM_BK_RA, 0.0, 1.0, -1.0, s, v);
  }
  return p;
}

struct Folding {
  lpfoldsett sett;
  lpfoldprobt rec;
  lpfoldedt folded;
  lpfoldstatt stat;
  int32_t status = -1;
  int32_t fold(const Lp &p)
  {
    rec = p.record();
    return lpfold_fold(&sett, &rec, &status, &folded, &stat, nullptr, nullptr);
  }
  Folding() { lpfold_init_settings(&sett); }
  ~Folding() { lpfold_freefolded(&sett, &folded); }
};

TEST(LpFold, StopsAndOutcomes)
{
  std::mt19937 rng(3);
  std::uniform_int_distribution<int32_t> digit(1, 9);
  {
    // 20 x 30, every row and column nonempty and all different: more than
    // trunc(50 · 0.8) + 1 = 41 cells stop the refinement.
    std::vector<std::vector<double>> a(20, std::vector<double>(30, 0.0));
    for (int32_t i = 0; i < 20; ++i)
      for (int32_t j = 0; j < 30; ++j) a[i][j] = digit(rng);
    Folding f;
    EXPECT_EQ(f.fold(dense(20, 30, a)), 0);
    EXPECT_EQ(f.status, FOLDLO_STATUS_FACTOR_TOO_BIG);
    EXPECT_GT(f.stat.work[3], 0);
    // Without the limits the same problem refines to the end.
    Folding g;
    g.sett.ignorelimits = 1;
    EXPECT_EQ(g.fold(dense(20, 30, a)), 0);
    EXPECT_EQ(g.status, FOLDLO_STATUS_APPLIED);
    EXPECT_GT(g.stat.colcells + g.stat.rowcells, 41);
  }
  {
    // 1000 nonzeros with 151 distinct values apart from 0: U = 152 keys.
    for (const int32_t distinct : {151, 150}) {
      SCOPED_TRACE(distinct);
      std::vector<std::vector<double>> a(10, std::vector<double>(100, 0.0));
      for (int32_t t = 0; t < 1000; ++t) a[t % 10][t / 10] = 1.0 + t % distinct;
      Folding f;
      f.sett.uniquecheck = 1;
      EXPECT_EQ(f.fold(dense(10, 100, a)), 0);
      if (distinct == 151) {
        EXPECT_EQ(f.status, FOLDLO_STATUS_TOO_MANY_UNIQUE);
        EXPECT_EQ(f.stat.uniqueratio, -1.0);
      } else {
        EXPECT_NE(f.status, FOLDLO_STATUS_TOO_MANY_UNIQUE);
        EXPECT_DOUBLE_EQ(f.stat.uniqueratio, 151.0 / 1001.0);
      }
    }
  }
  {
    Lp empty;
    empty.addrow(ZLM_BK_UP, -kInf, 1.0);
    empty.addcol(ZLM_BK_LO, 0.0, kInf, 1.0, {}, {});
    Folding f;
    EXPECT_EQ(f.fold(empty), 0);
    EXPECT_EQ(f.status, FOLDLO_STATUS_TOO_SMALL);
  }
  {
    // A progress reply of 3 at the start stops with result 4 and status 7.
    const Lp keep = dense(1, 1, {{1.0}});
    Folding f;
    f.rec = keep.record();
    std::vector<int32_t> phases;
    auto progress = [](void *data, int32_t phase, const lpfoldstatt *) -> int32_t {
      static_cast<std::vector<int32_t> *>(data)->push_back(phase);
      return phase == 0 ? 3 : 0;
    };
    EXPECT_EQ(lpfold_fold(&f.sett, &f.rec, &f.status, &f.folded, &f.stat, &phases, progress), 4);
    EXPECT_EQ(f.status, FOLDLO_STATUS_ERROR);
    EXPECT_EQ(phases, (std::vector<int32_t>{0, 2}));
  }
}

TEST(LpFold, BoundKeysSplitAndTheLinkedFormTiesCellMembers)
{
  // Eight interchangeable columns over one row, except that column 1 has
  // key RA with the same lower bound as the LO columns, and column 4 has a
  // different cost. Linked form: the cell {0, 2, 3, 5, 6, 7} gets x_k - x_0
  // = 0 for each further member.
  Lp p;
  p.addrow(ZLM_BK_UP, -kInf, 4.0);
  for (int32_t j = 0; j < 8; ++j)
    p.addcol(j == 1 ? ZLM_BK_RA : ZLM_BK_LO, 0.0, j == 1 ? 3.0 : kInf, j == 4 ? -2.0 : -1.0, {0},
             {1.0});
  p.cfix = 2.5;
  Folding f;
  f.sett.form = 4;
  f.sett.ignorelimits = 1;
  ASSERT_EQ(f.fold(p), 0);
  ASSERT_EQ(f.status, FOLDLO_STATUS_APPLIED);
  const lpfoldedt &d = f.folded;
  EXPECT_NE(d.colcell[0], d.colcell[1]);
  EXPECT_NE(d.colcell[0], d.colcell[4]);
  EXPECT_EQ(d.colcellsize[d.colcell[0]], 6);
  ASSERT_EQ(d.n, 8);
  ASSERT_EQ(d.m, 1 + 5);
  EXPECT_EQ(d.nz, 8 + 2 * 5);
  EXPECT_EQ(d.cfix, 2.5);
  std::set<int32_t> linked;
  for (int32_t i = 1; i < d.m; ++i) {
    EXPECT_EQ(d.bkc[i], ZLM_BK_FX);
    EXPECT_EQ(d.blc[i], 0.0);
    EXPECT_EQ(d.buc[i], 0.0);
  }
  // Each link row has -1 in column 0 and +1 in one further member.
  std::vector<std::vector<std::pair<int32_t, double>>> rows(d.m);
  for (int32_t j = 0; j < d.n; ++j)
    for (int64_t k = d.start[j]; k < d.end[j]; ++k) rows[d.sub[k]].emplace_back(j, d.val[k]);
  for (int32_t i = 1; i < d.m; ++i) {
    ASSERT_EQ(rows[i].size(), 2u);
    EXPECT_EQ(rows[i][0], std::make_pair(0, -1.0));
    EXPECT_EQ(rows[i][1].second, 1.0);
    linked.insert(rows[i][1].first);
  }
  EXPECT_EQ(linked, (std::set<int32_t>{2, 3, 5, 6, 7}));
  // A take-part flag of 0 keeps column 3 in a cell of its own.
  const std::vector<int32_t> take = {1, 1, 1, 0, 1, 1, 1, 1};
  Folding g;
  g.sett.ignorelimits = 1;
  g.rec = p.record();
  g.rec.coltake = take.data();
  ASSERT_EQ(lpfold_fold(&g.sett, &g.rec, &g.status, &g.folded, &g.stat, nullptr, nullptr), 0);
  ASSERT_EQ(g.status, FOLDLO_STATUS_APPLIED);
  EXPECT_EQ(g.folded.colcellsize[g.folded.colcell[3]], 1);
  EXPECT_EQ(g.folded.colcellsize[g.folded.colcell[0]], 5);
  EXPECT_EQ(g.folded.n, 4);
  // Form 3: the cell of five columns sums their values and bounds.
  EXPECT_EQ(g.folded.bux[g.folded.colcell[0]], kInf);
  EXPECT_EQ(g.folded.c[g.folded.colcell[0]], -1.0);
  EXPECT_GE(g.stat.work[4], 8);
}

// A problem with a planted cyclic symmetry and mixed row keys, data per
// orbit.
Lp planted(std::mt19937 &rng, int32_t m0, int32_t n0, int32_t t)
{
  std::uniform_int_distribution<int32_t> coef(0, 4), cost(-5, 1), key(0, 2);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  zolmatest::CyclicProblem cp = zolmatest::cyclic_problem(
      rng, m0, n0, t, [&] { return unit(rng) < 0.4 ? double(coef(rng)) : 0.0; });
  // No empty row: a nonzero on the orbit diagonal of column orbit 0.
  for (int32_t i = 0; i < m0; ++i) {
    const double v = 1.0 + coef(rng);
    for (int32_t s = 0; s < t; ++s) cp.a[cp.row[i * t + s]][cp.col[s]] = v;
  }
  std::vector<int32_t> bkc(cp.m);
  std::vector<double> blc(cp.m), buc(cp.m);
  for (int32_t i = 0; i < m0; ++i) {
    const int32_t k = key(rng);
    const int32_t bk = k == 0 ? ZLM_BK_UP : (k == 1 ? ZLM_BK_RA : ZLM_BK_FR);
    const double bu = 3.0 + coef(rng);
    for (int32_t s = 0; s < t; ++s) {
      const int32_t row = cp.row[i * t + s];
      bkc[row] = bk;
      blc[row] = bk == ZLM_BK_RA ? 0.5 : -kInf;
      buc[row] = bk == ZLM_BK_FR ? kInf : bu;
    }
  }
  Lp p;
  for (int32_t i = 0; i < cp.m; ++i) p.addrow(bkc[i], blc[i], buc[i]);
  std::vector<double> cj(cp.n), uj(cp.n);
  for (int32_t j = 0; j < n0; ++j) {
    const double c = cost(rng), u = 1.0 + coef(rng);
    for (int32_t s = 0; s < t; ++s) {
      cj[cp.col[j * t + s]] = c;
      uj[cp.col[j * t + s]] = u;
    }
  }
  for (int32_t j = 0; j < cp.n; ++j) {
    std::vector<int32_t> s;
    std::vector<double> v;
    for (int32_t i = 0; i < cp.m; ++i)
      if (cp.a[i][j] != 0.0) {
        s.push_back(i);
        v.push_back(cp.a[i][j]);
      }
    p.addcol(ZLM_BK_RA, 0.0, uj[j], cj[j], s, v);
  }
  p.cfix = 1.25;
  return p;
}

// Loads a problem given by columns into a fresh task.
void load(ZLMtask_t task, int32_t m, int32_t n, const int32_t *bkc, const double *blc,
          const double *buc, const int32_t *bkx, const double *blx, const double *bux,
          const double *c, double cfix, const int64_t *start, const int32_t *count,
          const int32_t *sub, const double *val)
{
  ASSERT_EQ(ZLM_appendcons(task, m), 0);
  ASSERT_EQ(ZLM_appendvars(task, n), 0);
  ASSERT_EQ(ZLM_putcfix(task, cfix), 0);
  auto fin = [](double b) { return std::isfinite(b) ? b : (b < 0 ? -1e30 : 1e30); };
  for (int32_t i = 0; i < m; ++i)
    ASSERT_EQ(ZLM_putconbound(task, i, bkc[i], fin(blc[i]), fin(buc[i])), 0);
  for (int32_t j = 0; j < n; ++j) {
    ASSERT_EQ(ZLM_putvarbound(task, j, bkx[j], fin(blx[j]), fin(bux[j])), 0);
    ASSERT_EQ(ZLM_putcj(task, j, c[j]), 0);
    ASSERT_EQ(ZLM_putacol(task, j, count[j], sub + start[j], val + start[j]), 0);
  }
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_FOLDING_USE, ZLM_FOLDING_MODE_OFF), 0);
}

class LpFoldSolve : public ::testing::Test {
protected:
  ZLMenv_t env = nullptr;
  void SetUp() override { ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0); }
  void TearDown() override { ZLM_deleteenv(&env); }
};

TEST_F(LpFoldSolve, EveryFormLiftsBackToAnOptimumOfTheGivenProblem)
{
  std::mt19937 rng(5);
  const struct {
    int32_t m0, n0, t;
  } shapes[] = {{2, 3, 4}, {3, 4, 5}, {4, 3, 6}};
  for (const auto &sh : shapes) {
    const Lp p = planted(rng, sh.m0, sh.n0, sh.t);
    SCOPED_TRACE(testing::Message() << p.m << "x" << p.n);
    ZLMtask_t plain = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &plain), 0);
    load(plain, p.m, p.n, p.bkc.data(), p.blc.data(), p.buc.data(), p.bkx.data(), p.blx.data(),
         p.bux.data(), p.c.data(), p.cfix, p.start.data(), p.count.data(), p.sub.data(),
         p.val.data());
    const zolmatest::Problem prob = zolmatest::gather(plain);
    ASSERT_EQ(ZLM_optimize(plain), ZLM_RES_OK);
    const zolmatest::Solution ps = zolmatest::fetch(plain, prob);
    ZLM_deletetask(&plain);
    ASSERT_EQ(ps.solsta, ZLM_SOL_STA_OPTIMAL);
    const double optimum = zolmatest::check(prob, ps, 1.0, 1e-7).pobj;
    for (const int32_t form : {0, 2, 3, 4}) {
      SCOPED_TRACE(form);
      Folding f;
      f.sett.form = form;
      f.sett.keepsol[0] = 1;
      ASSERT_EQ(f.fold(p), 0);
      ASSERT_EQ(f.status, FOLDLO_STATUS_APPLIED);
      const lpfoldedt &d = f.folded;
      if (form != 4) {
        EXPECT_LE(d.m, sh.m0);
        EXPECT_LE(d.n, sh.n0);
      }
      ZLMtask_t task = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      load(task, d.m, d.n, d.bkc.data(), d.blc.data(), d.buc.data(), d.bkx.data(), d.blx.data(),
           d.bux.data(), d.c.data(), d.cfix, d.start.data(), d.count.data(), d.sub.data(),
           d.val.data());
      ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
      lpfoldsolt &fs = f.folded.sol[0];
      std::vector<double> snx(d.n);
      std::vector<ZLMint32t> skn(d.n);
      ZLMint32t prosta = 0, solsta = 0;
      ASSERT_EQ(
          ZLM_getsolution(task, ZLM_SOL_ITR, &prosta, &solsta, fs.rowsta.data(), fs.colsta.data(),
                          skn.data(), fs.xc.data(), fs.xx.data(), fs.y.data(), fs.slc.data(),
                          fs.suc.data(), fs.slx.data(), fs.sux.data(), snx.data()),
          0);
      ZLM_deletetask(&task);
      ASSERT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
      ASSERT_EQ(lpfold_unfold(&f.sett, &f.rec, &f.folded, 0), 0);
      const lpfoldsolt &u = f.rec.sol[0];
      zolmatest::Solution s;
      s.xc = u.xc;
      s.xx = u.xx;
      s.y = u.y;
      s.slc = u.slc;
      s.suc = u.suc;
      s.slx = u.slx;
      s.sux = u.sux;
      s.snx.assign(p.n, 0.0);
      const zolmatest::Check r = zolmatest::check(prob, s, 1.0, 1e-7);
      EXPECT_NEAR(r.pobj, optimum, 1e-6 * (1.0 + std::fabs(optimum)));
      EXPECT_LE(r.pviol, 1e-6);
      // The linked form drops the duals of its link rows: only the merged
      // forms lift a dual solution.
      if (form != 4) {
        EXPECT_LE(r.dviol, 1e-6);
        EXPECT_NEAR(r.dobj, optimum, 1e-6 * (1.0 + std::fabs(optimum)));
      }
    }
  }
}

}  // namespace
