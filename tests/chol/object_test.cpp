// The sparse Cholesky object itself: creation and release, settings, the
// ordering step's panel split and relaxed supernodes, the sort of row
// lists, and the statistics, report and dumps.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "chol/chol_fixture.h"
#include "cpub/fatal_expect.h"
#include "math/spchol/spchol_detail.h"

namespace {

TEST(Object, CreateFreeAndSettings)
{
  CholEnv ce(1);
  int32_t status = -1;
  spcholt *o = spchol_create(ce.env(), ce.cotton(), ce.bufa(), ce.bufb(), ce.menv(), 1, 0, 0,
                             &status);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(o->ops.getintparam(o, SPCHOL_IPAR_PIVOTMODE), 1);
  EXPECT_EQ(o->ops.getdouparam(o, SPCHOL_DPAR_PIVOTTOL), 1e-12);
  EXPECT_EQ(o->ops.putdouparam(o, SPCHOL_DPAR_ABSREG, 2.5), SPCHOL_DPAR_ABSREG);
  EXPECT_EQ(o->ops.getdouparam(o, SPCHOL_DPAR_ABSREG), 2.5);
  EXPECT_EQ(o->ops.unset16, nullptr);
  // Nothing is asked for: nothing is written.
  o->ops.getstructure(o, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr);
  o->reset(o);
  o->reset(o);
  spchol_free(&o);
  EXPECT_EQ(o, nullptr);
  spchol_free(&o);
}

// Memory refused at every allocation: status 1 and no object, until the
// limit lets creation through.
TEST(Object, CreationWithoutMemory)
{
  for (int64_t limit = 0;; ++limit) {
    sysenvt *env = sysenv_create(1, 1, limit, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!env) continue;
    CholEnv ce(1);
    int32_t status = -1;
    spcholt *o =
        spchol_create(env, nullptr, ce.bufa(), ce.bufb(), ce.menv(), 1, 100, 2, &status);
    if (o) {
      EXPECT_EQ(status, 0);
      spchol_free(&o);
      EXPECT_EQ(sysenv_destroy(&env), 0);
      break;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(sysenv_destroy(&env), 0);
  }
}

// An analysis after a failed one, and a second analysis of another pattern
// on the same object.
TEST(Object, AnalyseAgain)
{
  CholEnv ce(2);
  SymMatrix A = laplacian(12, 2), B = random_spd(144, 3, 5);
  Factor f(ce, A.n);
  ASSERT_EQ(f.run(A, 4), 0);
  EXPECT_LT(f.dense_error(A), 1e-13);
  ASSERT_EQ(f.run(B, 4, 8), 0);
  EXPECT_LT(f.dense_error(B), 1e-13);
}

// ---- Ordering step ---------------------------------------------------------------------------

struct Split {
  std::vector<int32_t> width, rows, toend, bfirst, bparent;
  int32_t npanels = 0, nblocks = 0;
};

Split dense_order(int32_t n, int32_t maxwidth)
{
  CholEnv ce(1);
  Factor f(ce, n);
  Split s;
  s.width.resize(n);
  s.rows.resize(n);
  s.toend.resize(n);
  s.bfirst.resize(n + 1);
  s.bparent.resize(n);
  std::vector<int32_t> perm(n, -1);
  spcholt *o = f.get();
  EXPECT_EQ(o->ops.order(o, ce.cotton(), 0, maxwidth, n, 0, nullptr, nullptr, nullptr,
                         perm.data(), &s.npanels, s.width.data(), s.rows.data(), s.toend.data(),
                         &s.nblocks, s.bfirst.data(), s.bparent.data()),
            0);
  for (int32_t k = 0; k < n; ++k) EXPECT_EQ(perm[k], k);
  s.width.resize(s.npanels);
  s.rows.resize(s.npanels);
  s.toend.resize(s.npanels);
  return s;
}

TEST(Order, DenseMatrixPanels)
{
  Split s = dense_order(1000, 256);
  EXPECT_EQ(s.width, (std::vector<int32_t>{256, 256, 256, 128, 64, 32, 8}));
  EXPECT_EQ(s.rows, (std::vector<int32_t>{1000, 744, 488, 232, 104, 40, 8}));
  EXPECT_EQ(s.toend, (std::vector<int32_t>{7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(s.nblocks, 1);
  EXPECT_EQ(s.bfirst[0], 0);
  EXPECT_EQ(s.bfirst[1], 7);
  EXPECT_EQ(s.bparent[0], 1);
  s = dense_order(257, 0);
  EXPECT_EQ(s.width, (std::vector<int32_t>{256, 1}));
  EXPECT_EQ(s.rows, (std::vector<int32_t>{257, 1}));
  s = dense_order(1, 0);
  EXPECT_EQ(s.width, (std::vector<int32_t>{1}));
}

// A dense matrix ordered with no pattern, analysed and factored: the
// second object of the interior-point factorization.
TEST(Order, DenseMatrixFactor)
{
  CholEnv ce(4);
  SymMatrix A = aat(70, 90, 70, 1.0, 3);
  const int32_t n = A.n;
  Factor f(ce, n, 2);
  spcholt *o = f.get();
  ASSERT_EQ(f.analyze_dense(n, 16), 0);
  EXPECT_EQ(o->iinf[2], n - 1);
  ASSERT_EQ(f.load(A), 0);
  ASSERT_EQ(f.factor(), 0);
  EXPECT_LT(f.dense_error(A), 1e-13);
  EXPECT_LT(f.solve_residual(A, 4, 3), 1e-14);
}

TEST(OrderDeathTest, OddPanelWidthIsFatal)
{
  EXPECT_FATAL(dense_order(10, 3), "Assertion failed");
}

TEST(Order, NoColumns)
{
  CholEnv ce(1);
  Factor f(ce, 0);
  spcholt *o = f.get();
  int32_t np = -1;
  EXPECT_EQ(o->ops.order(o, ce.cotton(), 4, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, &np,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(np, 0);
}

// Supernodes of width w and r rows split into panels of at most a columns.
TEST(Order, PanelsOfASupernode)
{
  struct Row {
    int32_t a, w;
    std::vector<int32_t> widths, toend;
  };
  const Row table[] = {{64, 70, {6, 64}, {2, 1}},
                       {64, 67, {1, 1, 1, 64}, {4, 3, 2, 1}},
                       {64, 64, {64}, {1}},
                       {64, 3, {1, 1, 1}, {3, 2, 1}},
                       {8, 20, {4, 8, 8}, {3, 2, 1}}};
  for (const Row &r : table) {
    CholEnv ce(1);
    Factor f(ce, r.w);
    std::vector<int32_t> order(r.w), parent(r.w), width(r.w), rows(r.w), toend(r.w),
        bfirst(r.w + 1), bparent(r.w);
    for (int32_t j = 0; j < r.w; ++j) {
      order[j] = j;
      parent[j] = j + 1;
    }
    const int32_t sw[] = {r.w}, sr[] = {r.w + 5};
    int32_t np = 0, nb = 0;
    ASSERT_EQ(spchol_buildapts(f.get(), r.a, r.w, order.data(), parent.data(), 1, sw, sr, &np,
                               width.data(), rows.data(), toend.data(), &nb, bfirst.data(),
                               bparent.data()),
              0);
    width.resize(np);
    toend.resize(np);
    EXPECT_EQ(width, r.widths);
    EXPECT_EQ(toend, r.toend);
    EXPECT_EQ(rows[0], r.w + 5);
    EXPECT_EQ(nb, 1);
    EXPECT_EQ(bparent[0], 1);
  }
}

// Chains of preferred children: a child joins its parent's chain when its
// count equals the parent's relaxed row count or 9 c >= 8 R; chains of four
// or more columns become one supernode.
TEST(Order, RelaxedSupernodes)
{
  struct Row {
    std::vector<int32_t> counts;  // a path 0 -> 1 -> ... -> 4 (root)
    std::vector<int32_t> widths, rows;
  };
  const Row table[] = {
      // 9 * 8 = 8 * 9: the child of the root joins; all five form one.
      {{11, 10, 9, 8, 8}, {5}, {13}},
      // 9 * 7 < 8 * 9: the root stays alone, the rest chain.
      {{10, 9, 8, 7, 8}, {4, 1}, {11, 9}},
      // A chain is broken under column 3; chains of two and three columns
      // stay single columns.
      {{2, 1, 0, 8, 8}, {1, 1, 1, 1, 1}, {3, 2, 1, 9, 9}},
      // A chain of exactly four forms one supernode.
      {{3, 2, 1, 0, 8}, {4, 1}, {4, 9}},
  };
  for (const Row &r : table) {
    CholEnv ce(1);
    Factor f(ce, 5);
    const int32_t perm[] = {0, 1, 2, 3, 4}, parent[] = {1, 2, 3, 4, 5};
    std::vector<int32_t> newperm(5), newparent(5), sw(5), sr(5);
    int32_t ns = 0;
    ASSERT_EQ(spchol_supernodes(f.get(), 2, 5, perm, r.counts.data(), parent, newperm.data(),
                                newparent.data(), &ns, sw.data(), sr.data()),
              0);
    sw.resize(ns);
    sr.resize(ns);
    EXPECT_EQ(sw, r.widths);
    EXPECT_EQ(sr, r.rows);
    EXPECT_EQ(newperm, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  }
}

TEST(Order, SortColumns)
{
  CholEnv ce(1);
  Factor f(ce, 1);
  std::vector<int32_t> entries{1, 2, 3, 9, 4, 0, 7, 5, 5, 8};
  const int32_t cnt[] = {3, 3, 0, 4};
  const int64_t start[] = {0, 3, 6, 6};
  ASSERT_EQ(spchol_sortcolumns(f.get(), 4, 10, cnt, start, entries.data()), 0);
  EXPECT_EQ(entries, (std::vector<int32_t>{1, 2, 3, 0, 4, 9, 5, 5, 7, 8}));
}

// ---- Statistics and dumps --------------------------------------------------------------------

// Collects what the object prints.
class Printed {
 public:
  explicit Printed(sysenvt *env) : env_(env) { sysenv_setprintfunc(env, 0, &text_, append); }
  ~Printed() { sysenv_setprintfunc(env_, 0, nullptr, test_env_print); }
  Printed(const Printed &) = delete;
  Printed &operator=(const Printed &) = delete;
  const std::string &text() const { return text_; }
  int count(const std::string &what) const
  {
    int c = 0;
    for (size_t p = text_.find(what); p != std::string::npos; p = text_.find(what, p + 1)) ++c;
    return c;
  }

 private:
  static void append(void *handle, const char *s) { static_cast<std::string *>(handle)->append(s); }
  sysenvt *env_;
  std::string text_;
};

TEST(Statistics, FreshSummary)
{
  CholEnv ce(1);
  Factor f(ce, 3);
  Printed out(ce.env());
  spcholt *o = f.get();
  o->ops.summary(o);
  EXPECT_EQ(out.count("\n*"), 7);
  EXPECT_EQ(out.count("\n"), 7 * 2 + 3 + 6);
  EXPECT_EQ(out.count("# L nz                                       : 0\n"), 1);
  EXPECT_EQ(out.count("Factor flops total                           : 0.00e+00    \n"), 1);
  EXPECT_EQ(out.count("[Gflops]"), 0);
}

TEST(Statistics, LabelsOfTimersAndTicks)
{
  CholEnv ce(1);
  Factor f(ce, 3);
  spcholt *o = f.get();
  char label[256];
  EXPECT_STREQ(spchol_ptinflabel(1, label), "Factor");
  EXPECT_STREQ(spchol_ptinflabel(60, label), "solve dense matrix");
  EXPECT_STREQ(spchol_ptinflabel(61, label), "");
  EXPECT_STREQ(spchol_ptinflabel(4, label), "");
  // Timer 23 has no label and prints as its number; tick counter 4 prints
  // an empty label.
  o->tinfcount[23] = 1;
  o->ptinfcount[4] = 2;
  o->iinf[13] = 5;
  Printed out(ce.env());
  o->ops.summary(o);
  EXPECT_EQ(out.count("\n23" + std::string(43, ' ') + ": 0.000        (1)\n"), 1);
  EXPECT_EQ(out.count("\n" + std::string(45, ' ') + ":      0.0e+00 (2)\n"), 1);
  EXPECT_EQ(out.count("# super" + std::string(38, ' ') + ": 5" + std::string(11, ' ') + "\n"), 1);
}

// Timers run when their level is below the profiling level.
TEST(Statistics, ProfilingLevel)
{
  CholEnv ce(1);
  Factor f(ce, 3);
  spcholt *o = f.get();
  systimert t;
  t.ticks = 12345;
  spchol_tinfstart(o, 0, &t);
  EXPECT_EQ(t.ticks, 0);
  spchol_tinfstop(o, 0, 7, &t);
  EXPECT_EQ(o->ops.gettinfcount(o, 7), 0);
  o->ops.putintparam(o, SPCHOL_IPAR_PROFILE, 1);
  spchol_tinfstart(o, 0, &t);
  EXPECT_NE(t.ticks, 0);
  spchol_tinfstop(o, 0, 7, &t);
  EXPECT_EQ(o->ops.gettinfcount(o, 7), 1);
  spchol_tinfstart(o, 1, &t);
  EXPECT_EQ(t.ticks, 0);
  // A factorization counts itself in tick counter 1 and the flops.
  SymMatrix A = laplacian(6, 2);
  Factor g(ce, A.n);
  ASSERT_EQ(g.run(A, 4), 0);
  spcholt *p = g.get();
  EXPECT_EQ(p->ops.getptinfcount(p, 1), 1);
  EXPECT_EQ(bigint_compare(p->ops.getflopcounter(p, 6), p->ops.getflopcounter(p, 1)), 0);
  EXPECT_EQ(p->ops.getiinf(p, 1), A.n);
  EXPECT_EQ(p->ops.getliinf(p, 1), static_cast<int64_t>(A.rows.size()) - A.n);
}

TEST(Statistics, PrintDigestAndFactorFile)
{
  CholEnv ce(1);
  std::map<std::pair<int32_t, int32_t>, double> e;
  e[{0, 0}] = 4.0;
  e[{1, 0}] = 2.0;
  e[{1, 1}] = 3.0;
  SymMatrix A = from_entries(2, e);
  Factor f(ce, 2);
  ASSERT_EQ(f.run(A, 0), 0);
  spcholt *o = f.get();
  {
    Printed out(ce.env());
    o->ops.print(o);
    EXPECT_EQ(out.text(),
              "L. numpanels: 2 nc: 0\n0,0: 2.000000e+00[0] 1.000000e+00[1]\n"
              "1,1: 1.414214e+00[1]\n");
  }
  int32_t d1[15], d2[15];
  const int32_t last = o->ops.digest(o, d1);
  EXPECT_EQ(last, d1[14]);
  o->values[o->valoffset[1]] += 1e-15;
  o->ops.digest(o, d2);
  EXPECT_NE(std::memcmp(d1, d2, sizeof d1), 0);
  const char *tmp = std::getenv("ZOLMA_TEST_TMP");
  const std::string path = std::string(tmp ? tmp : "/tmp") + "/spchol_factor.bin";
  EXPECT_EQ(o->ops.writefactor(o, 0, 1, path.c_str()), 0);
  std::ifstream in(path, std::ios::binary);
  int32_t head[3 + 2 + 3];
  in.read(reinterpret_cast<char *>(head), sizeof head);
  EXPECT_EQ(head[0], 0);
  EXPECT_EQ(head[1], 2);
  EXPECT_EQ(head[2], 2);
  EXPECT_EQ(head[3], 2);
  EXPECT_EQ(head[4], 1);
  EXPECT_EQ(head[5], 0);
  EXPECT_EQ(head[6], 1);
  EXPECT_EQ(head[7], 1);
  double vals[3];
  in.read(reinterpret_cast<char *>(vals), sizeof vals);
  EXPECT_EQ(vals[0], 2.0);
  EXPECT_EQ(vals[1], 1.0);
  EXPECT_NEAR(vals[2], std::sqrt(2.0), 1e-9);
  in.close();
  // Dropping zeros leaves out the explicit zero and keeps the NaN.
  o->values[o->valoffset[0] + 1] = 0.0;
  o->values[o->valoffset[1]] = std::nan("");
  EXPECT_EQ(o->ops.writefactor(o, 1, 1, path.c_str()), 0);
  std::ifstream dropped(path, std::ios::binary);
  int32_t head2[3 + 2 + 2];
  dropped.read(reinterpret_cast<char *>(head2), sizeof head2);
  EXPECT_EQ(head2[3], 1);
  EXPECT_EQ(head2[4], 1);
  EXPECT_EQ(head2[5], 0);
  EXPECT_EQ(head2[6], 1);
  double vals2[2];
  dropped.read(reinterpret_cast<char *>(vals2), sizeof vals2);
  EXPECT_EQ(vals2[0], 2.0);
  EXPECT_TRUE(std::isnan(vals2[1]));
}

}  // namespace
