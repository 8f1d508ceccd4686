// Doubleton chains: the root row rebuilt from the links, the costs and
// bounds moved onto it, cancellation in the root, and a history of an
// equality link and an inequality link postsolved by both drivers (the
// reduced matrix written as the caller would).
#include <gtest/gtest.h>

#include "cpub/stkbuf.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "reduction_history.h"

namespace {

// The caller's side of one chain elimination: the row view, the dense root
// row with its pattern and bit mask, and the scratch stack.
struct ChainCall {
  std::vector<int32_t> pattern;
  std::vector<double> q;
  std::vector<int32_t> bits;
  int32_t count = 0;
  int32_t status = -1;

  int32_t run(PresolveFixture &f, int32_t root, const std::vector<int32_t> &rows,
              const std::vector<int32_t> &cols)
  {
    prslv *p = f.p();
    prslv_work &w = f.work();
    pattern.assign(p->numvar, -1);
    q.assign(p->numvar, 0.0);
    bits.assign(p->numvar / 32 + 1, 0);
    prslv_gatherview view{f.env(), w.conz, w.varnz, p->bkc, p->bkx, p->a, f.acolt()};
    stkbuft *stk = stkbuf_create(f.env(), 8, 1 << 16, 64, 4, 0, 0, 0, 0);
    int32_t r = prslv_elimdoubletonchain(
        &f.settings(), p, &f.sol(), &f.stats(), w.conz, w.varnz, w.minninf, w.maxninf, w.actmin,
        w.actmax, &view, prslv_gather_row, root, static_cast<int32_t>(rows.size()), rows.data(),
        cols.data(), &count, &status, pattern.data(), q.data(), bits.data(), &w.marks, stk);
    stkbuf_destroy(&stk);
    return r;
  }

  // The root row as (column, value) pairs.
  std::vector<std::pair<int32_t, double>> root() const
  {
    std::vector<std::pair<int32_t, double>> row;
    for (int32_t z = 0; z < count; ++z) row.emplace_back(pattern[z], q[pattern[z]]);
    return row;
  }
};

// Root c0: x0 + 2 x1 in [0, 10]; link 0: c1: x1 + x2 = 3 eliminates x1;
// link 1: c2: -x2 + x3 <= 4 eliminates x2 (whose root entry came from c1).
// x0 in [0, 10], x1 and x2 free, x3 in [0, 5]; min x0 + x1 + 2 x2 + x3.
// Optimum x = (0, 5, -2, 0), y = (-0.5, 2, 0).
Lp chain_lp()
{
  Lp lp;
  lp.bkc = {BK_RA, BK_FX, BK_UP};
  lp.blc = {0.0, 3.0, -kInf};
  lp.buc = {10.0, 3.0, 4.0};
  lp.cc = {0.0, 0.0, 0.0};
  lp.bkx = {BK_RA, BK_FR, BK_FR, BK_RA};
  lp.blx = {0.0, -kInf, -kInf, 0.0};
  lp.bux = {10.0, kInf, kInf, 5.0};
  lp.cx = {1.0, 1.0, 2.0, 1.0};
  lp.cols = {{{0, 1.0}}, {{0, 2.0}, {1, 1.0}}, {{1, 1.0}, {2, -1.0}}, {{2, 1.0}}};
  return lp;
}

TEST(PrslvDoubletonChain, RootRowAbsorbsTheLinks)
{
  PresolveFixture f(chain_lp());
  ChainCall call;
  ASSERT_EQ(call.run(f, 0, {1, 2}, {1, 2}), 0);
  EXPECT_EQ(call.status, 0);
  EXPECT_EQ(stack_types(f.p()), std::vector<int32_t>{DOUBLETONCHAIN});
  // Root: x0 - 2 x2 after the equality, then x2 stands for -x2 + x3 and
  // the root reads x0 + 2 x2' - 2 x3, its bounds moved by -2 * 3.
  EXPECT_EQ(call.root(),
            (std::vector<std::pair<int32_t, double>>{{0, 1.0}, {2, 2.0}, {3, -2.0}}));
  for (int32_t word : call.bits) EXPECT_EQ(word, 0);
  const Lp &lp = f.lp();
  EXPECT_EQ(lp.blc[0], -6.0);
  EXPECT_EQ(lp.buc[0], 4.0);
  EXPECT_EQ(lp.bkc[1], BK_FR);
  EXPECT_EQ(lp.bkc[2], BK_FR);
  EXPECT_EQ(lp.bkx[1], BK_FX);
  EXPECT_EQ(lp.bkx[2], BK_UP);
  EXPECT_EQ(lp.bux[2], 4.0);
  EXPECT_EQ(lp.cx, (std::vector<double>{1.0, 0.0, -1.0, 2.0}));
  EXPECT_EQ(f.p()->cfix, 3.0);
  const prslv_work &w = f.work();
  EXPECT_EQ(w.conz[0], 3);
  EXPECT_EQ(w.varnz[0], 1);
  EXPECT_EQ(w.varnz[2], 1);
  EXPECT_EQ(w.varnz[3], 1);
  // Activity bounds of x0 + 2 x2' - 2 x3 with x2' <= 4, x3 in [0, 5].
  EXPECT_EQ(w.minninf[0], 1);
  EXPECT_EQ(w.actmin[0], -10.0);
  EXPECT_EQ(w.maxninf[0], 0);
  EXPECT_EQ(w.actmax[0], 18.0);
}

TEST(PrslvDoubletonChain, HistoryRecoversTheOptimum)
{
  for (bool basic : {false, true}) {
    Lp original = chain_lp();
    PresolveFixture f(original);
    ChainCall call;
    ASSERT_EQ(call.run(f, 0, {1, 2}, {1, 2}), 0);
    Lp red = reduced(f);
    red.cols[2] = {{0, 2.0}};
    red.cols[3] = {{0, -2.0}};
    Solution s = complete(red, {0.0, 0.0, 2.0, 0.0}, {-0.5, 0.0, 0.0}, basic);
    ASSERT_LE(kkt_violation(red, s), 1e-12);
    EXPECT_DOUBLE_EQ(f.objective({0.0, 0.0, 2.0, 0.0}), 1.0);
    expect_problem_restored(f, s, basic, original);
    ASSERT_EQ(run_postsolve(f, s, basic), 0);
    EXPECT_LE(kkt_violation(original, s), 1e-12) << "basic " << basic;
    EXPECT_EQ(s.xx, (std::vector<double>{0.0, 5.0, -2.0, 0.0}));
    EXPECT_EQ(s.y, (std::vector<double>{-0.5, 2.0, 0.0}));
    EXPECT_EQ(s.xc, (std::vector<double>{10.0, 3.0, 2.0}));
    EXPECT_EQ(s.skc[1], ZLM_SK_FIX);
    int32_t b = basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS;
    EXPECT_EQ(s.skx[1], b);
    EXPECT_EQ(s.skx[2], b);
    EXPECT_EQ(s.skc[2], b);
    if (basic) EXPECT_EQ(count_basic(s), 3);
  }
}

// Root x0 + x1 + x2 <= 10 with link x1 + x2 = 2: x2 cancels out of the root.
TEST(PrslvDoubletonChain, CancelledEntryLeavesTheRoot)
{
  Lp lp;
  lp.bkc = {BK_UP, BK_FX};
  lp.blc = {-kInf, 2.0};
  lp.buc = {10.0, 2.0};
  lp.cc = {0.0, 0.0};
  lp.bkx = {BK_RA, BK_FR, BK_RA};
  lp.blx = {0.0, -kInf, 0.0};
  lp.bux = {10.0, kInf, 10.0};
  lp.cx = {1.0, 1.0, 1.0};
  lp.cols = {{{0, 1.0}}, {{0, 1.0}, {1, 1.0}}, {{0, 1.0}, {1, 1.0}}};
  PresolveFixture f(lp);
  ChainCall call;
  ASSERT_EQ(call.run(f, 0, {1}, {1}), 0);
  EXPECT_EQ(call.root(), (std::vector<std::pair<int32_t, double>>{{0, 1.0}}));
  EXPECT_EQ(f.work().varnz[2], 0);
  EXPECT_EQ(f.work().conz[0], 1);
  EXPECT_EQ(f.lp().buc[0], 8.0);
}

TEST(PrslvDoubletonChain, RefusedPushChangesNothing)
{
  PresolveFixture f(chain_lp());
  f.settings().max_num_reductions = 0;
  ChainCall call;
  EXPECT_EQ(call.run(f, 0, {1, 2}, {1, 2}), PRSLV_MAXREDUCTIONS);
  EXPECT_EQ(f.lp().bkc, chain_lp().bkc);
  EXPECT_EQ(f.lp().cx, chain_lp().cx);
  f.expect_consistent();
}

}  // namespace
