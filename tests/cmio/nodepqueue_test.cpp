// The node queue's orderings and the node store built on it, checked
// against brute-force minima.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "cmio/include/miosett.h"
#include "cmio/include/miotree.h"
#include "cmio/include/nodepqueue.h"
#include "cmio/include/nodesel.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

ZLMI_node makenode(int64_t id, double bound, int32_t dir, int32_t depth, double estimate = inf)
{
  ZLMI_node n;
  n.id = id;
  n.bound = bound;
  n.branchdir = dir;
  n.branchvar = static_cast<int32_t>(id % 7);
  n.depth = depth;
  n.estimate = estimate;
  return n;
}

TEST(MioNodeQueue, OrderingsFollowTheirRules)
{
  ZLMI_nodepqueue *q = nullptr;
  ASSERT_EQ(ZLMI_nodepqueue_create(5, &q), 0);
  EXPECT_EQ(ZLMI_nodepqueue_pop(q, 0), nullptr);
  EXPECT_EQ(ZLMI_nodepqueue_addordering(q, 2), 0);
  EXPECT_EQ(ZLMI_nodepqueue_getslot(q, 2), 1);
  EXPECT_EQ(ZLMI_nodepqueue_addordering(q, 1), 10);  // two slots only
  ZLMI_node only = makenode(1, 3.0, 0, 1);
  ASSERT_EQ(ZLMI_nodepqueue_insert(q, &only), 0);
  ZLMI_nodepqueue_remove(q, &only);
  EXPECT_EQ(ZLMI_nodepqueue_getsize(q), 0);
  EXPECT_EQ(only.qpos[0], -1);
  EXPECT_EQ(only.qpos[1], -1);
  ZLMI_nodepqueue_free(&q);

  // Best bound: no finite bound first, then the bound, then the up child.
  ZLMI_node root = makenode(0, -inf, 0, 0), a = makenode(1, 2.0, 0, 3), b = makenode(2, 2.0, 1, 3),
            c = makenode(3, 1.0, 0, 9);
  EXPECT_LT(ZLMI_nodepqueue_compare(&root, &c, 0, 0), 0);
  EXPECT_LT(ZLMI_nodepqueue_compare(&c, &a, 0, 0), 0);
  EXPECT_LT(ZLMI_nodepqueue_compare(&b, &a, 0, 0), 0);
  EXPECT_EQ(ZLMI_nodepqueue_compare(&a, &a, 0, 0), 0);
  // Equal bounds and directions without estimates: the seed decides, never
  // a tie, and some seed reverses the order.
  ZLMI_node d = makenode(4, 2.0, 0, 3), e = makenode(5, 2.0, 0, 4);
  bool reversed = false;
  const int32_t first = ZLMI_nodepqueue_compare(&d, &e, 0, 0);
  for (int32_t seed = 0; seed < 50; ++seed) {
    const int32_t r = ZLMI_nodepqueue_compare(&d, &e, seed, 0);
    EXPECT_NE(r, 0);
    reversed = reversed || r != first;
  }
  EXPECT_TRUE(reversed);
  // Best estimate, and depth first with the preferred child at equal depth.
  ZLMI_node f = makenode(6, 0.0, 0, 2, 5.0), g = makenode(7, 0.0, 0, 2, 4.0);
  EXPECT_LT(ZLMI_nodepqueue_compare(&g, &f, 0, 1), 0);
  EXPECT_LT(ZLMI_nodepqueue_compare(&c, &a, 0, 2), 0);
  a.preferred = 1;
  EXPECT_LT(ZLMI_nodepqueue_compare(&a, &b, 0, 2), 0);
  EXPECT_EQ(ZLMI_nodepqueue_compare(&b, &d, 0, 2), 0);
}

TEST(MioNodeQueue, PopsTheMinimumOfEitherOrderingAndKeepsPositions)
{
  for (int32_t second : {1, 2}) {
    ZLMI_nodepqueue *q = nullptr;
    ASSERT_EQ(ZLMI_nodepqueue_create(3, &q), 0);
    std::mt19937 gen(second);
    std::vector<ZLMI_node> nodes;
    for (int64_t i = 0; i < 300; ++i)
      nodes.push_back(makenode(i, static_cast<double>(gen() % 10), static_cast<int32_t>(gen() % 2),
                               static_cast<int32_t>(gen() % 8), static_cast<double>(gen() % 20)));
    std::vector<ZLMI_node *> open;
    for (int64_t i = 0; i < 150; ++i) {
      ASSERT_EQ(ZLMI_nodepqueue_insert(q, &nodes[i]), 0);
      open.push_back(&nodes[i]);
    }
    // The second ordering added late takes the nodes already queued.
    ASSERT_EQ(ZLMI_nodepqueue_addordering(q, second), 0);
    for (int64_t i = 150; i < 300; ++i) {
      ASSERT_EQ(ZLMI_nodepqueue_insert(q, &nodes[i]), 0);
      open.push_back(&nodes[i]);
    }
    for (int step = 0; !open.empty(); ++step) {
      const int32_t ord = step % 3 == 0 ? 0 : second;
      ZLMI_node *top = ZLMI_nodepqueue_pop(q, ord);
      ASSERT_NE(top, nullptr);
      // No open node comes strictly before the top (nodes that tie on every
      // key may come in any order).
      for (ZLMI_node *n : open) EXPECT_GE(ZLMI_nodepqueue_compare(n, top, q->seed, ord), 0);
      EXPECT_EQ(top->qpos[0], -1);
      EXPECT_EQ(top->qpos[1], -1);
      std::erase(open, top);
      ASSERT_EQ(ZLMI_nodepqueue_getsize(q), static_cast<int64_t>(open.size()));
      for (int32_t o : {0, second})
        for (int64_t p = 0; p < static_cast<int64_t>(open.size()); ++p)
          ASSERT_EQ(ZLMI_nodepqueue_getelement(q, o, p)->qpos[ZLMI_nodepqueue_getslot(q, o)], p);
    }
    ZLMI_nodepqueue_free(&q);
  }
}

TEST(MioNodeStore, SelectsTakesAndPrunesByTheRule)
{
  for (int32_t sel : {ZLMI_NODESEL_BEST, ZLMI_NODESEL_PSEUDO, ZLMI_NODESEL_DEPTH}) {
    ZLMI_nodestore store(sel, 0);
    EXPECT_EQ(ZLMI_nodestore_minbound(&store), inf);
    EXPECT_EQ(ZLMI_nodestore_select(&store, ZLMI_nodeselctx{}, nullptr), nullptr);
    const double bounds[5] = {4.0, 1.0, 3.0, 2.0, 5.0};
    for (int64_t i = 0; i < 5; ++i)
      ZLMI_nodestore_push(&store, std::make_unique<ZLMI_node>(makenode(
                                      i, bounds[i], 0, static_cast<int32_t>(i), 10.0 - bounds[i])));
    EXPECT_EQ(ZLMI_nodestore_minbound(&store), 1.0);
    EXPECT_EQ(ZLMI_nodestore_take(&store, 1)->id, 1);
    EXPECT_EQ(ZLMI_nodestore_take(&store, 1), nullptr);
    EXPECT_EQ(ZLMI_nodestore_minbound(&store), 2.0);
    EXPECT_EQ(ZLMI_nodestore_prune(&store, 4.0), 2);  // the nodes of bounds 4 and 5
    EXPECT_EQ(ZLMI_nodestore_count(&store), 2);
    // Left: ids 2 (bound 3, estimate 7, depth 2) and 3 (bound 2, estimate 8, depth 3).
    const int64_t expect = sel == ZLMI_NODESEL_PSEUDO ? 2 : 3;
    EXPECT_EQ(ZLMI_nodestore_select(&store, ZLMI_nodeselctx{}, nullptr)->id, expect);
    EXPECT_EQ(store.sel->calls, 2);
  }
}

// A store with four nodes: id, bound, depth, estimate.
void fill(ZLMI_nodestore *store)
{
  const double rows[4][3] = {{5.0, 1, 2.0}, {1.0, 2, 9.0}, {3.0, 6, 4.0}, {4.0, 3, 1.0}};
  for (int64_t i = 0; i < 4; ++i)
    ZLMI_nodestore_push(
        store, std::make_unique<ZLMI_node>(
                   makenode(i, rows[i][0], 0, static_cast<int32_t>(rows[i][1]), rows[i][2])));
}

TEST(MioNodeSelector, RulesAndPlunges)
{
  ZLMI_nodestore store(ZLMI_NODESEL_BEST, 0);
  fill(&store);
  ZLMI_nodeselctx ctx;
  ctx.numint = 10;
  ctx.cutoff = inf;
  ctx.maxdepth = 4;
  const auto pick = [&](ZLMI_nodesel *sel) {
    const ZLMI_node *n = nullptr;
    EXPECT_EQ(ZLMI_nodesel_select(sel, &store, ctx, &n), 0);
    return n ? n->id : -1;
  };
  ZLMI_nodesel *df = nullptr, *bound = nullptr, *estimate = nullptr, *plunge = nullptr,
               *ratio = nullptr;
  ASSERT_EQ(ZLMI_nodesel_df_create(&df), 0);
  ASSERT_EQ(ZLMI_nodesel_interleaved_create(-1, 1, 1, &bound), 0);
  ASSERT_EQ(ZLMI_nodesel_interleaved_create(-1, 0, 0, &estimate), 0);
  ASSERT_EQ(ZLMI_nodesel_interleaved_create(1, 1, 1, &plunge), 0);
  ASSERT_EQ(ZLMI_nodesel_ratio_create(1, 0.5, -1.0, 2.0, &ratio), 0);
  EXPECT_EQ(df->name, "NODESEL_Df");
  EXPECT_EQ(pick(df), 2);  // the deepest
  ZLMI_nodestore_setpending(&store, {0, 3});
  ZLMI_nodestore_take(&store, 3)->preferred = 0;  // a pending node that left the store is skipped
  EXPECT_EQ(ZLMI_nodestore_bestpending(&store)->id, 0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(pick(bound), 1);     // best bound, pending nodes or not
    EXPECT_EQ(pick(estimate), 0);  // best estimate of the three left
  }
  // Countdown 1: the first selection is a best-bound one and starts the
  // plunge; the plunge takes the pending node, then ends when none is left.
  EXPECT_EQ(pick(plunge), 1);
  EXPECT_EQ(pick(plunge), 0);
  ZLMI_nodestore_setpending(&store, {});
  EXPECT_EQ(pick(plunge), 1);
  // Ratio: the pending node is at (5 - 1) / (cutoff - 1) of the gap; it
  // is taken while that is below 0.5, else the
  // best-bound node.
  ZLMI_nodestore_setpending(&store, {0});
  ctx.cutoff = 5.0;
  EXPECT_EQ(pick(ratio), 1);
  ctx.cutoff = 100.0;
  EXPECT_EQ(pick(ratio), 0);
  EXPECT_EQ(ratio->calls, 2);
  for (ZLMI_nodesel *sel : {df, bound, estimate, plunge, ratio}) ZLMI_nodesel_free(&sel);
  EXPECT_GE(ZLMI_timer_elapsed(ZLMI_timer_now()), 0.0);
}

// The selector and queue orderings a store builds per node selection code.
TEST(MioNodeStore, SelectorPerCode)
{
  struct row {
    int32_t code;
    const char *name;
    int32_t second;  // the ordering besides the bound one
  };
  const row rows[] = {{ZLMI_NODESEL_BEST, "NODESEL_INTERLEAVED", ZLMI_NODEORDER_ESTIMATE},
                      {ZLMI_NODESEL_PSEUDO, "NODESEL_INTERLEAVED", ZLMI_NODEORDER_ESTIMATE},
                      {ZLMI_NODESEL_DEPTH, "NODESEL_Df", ZLMI_NODEORDER_DEPTH},
                      {ZLMI_NODESEL_AUTO, "NODESEL_INTERLEAVED", ZLMI_NODEORDER_ESTIMATE},
                      {ZLMI_NODESEL_RATIO, "NODESEL_RATIO", ZLMI_NODEORDER_ESTIMATE}};
  ZLMI_nodeselctx ctx;
  ctx.numint = 10;
  ctx.cutoff = inf;
  ctx.maxdepth = 4;
  for (const row &r : rows) {
    SCOPED_TRACE(r.code);
    ZLMI_nodestore store(r.code, 0);
    ASSERT_NE(store.sel, nullptr);
    EXPECT_EQ(store.sel->name, r.name);
    fill(&store);
    // Twelve selections of the nodes (bound, estimate): the best-bound node
    // is 1, the best-estimate node 3, the deepest 2.
    std::vector<int64_t> picks;
    for (int k = 0; k < 12; ++k) {
      const ZLMI_node *n = nullptr;
      ASSERT_EQ(ZLMI_nodesel_select(store.sel, &store, ctx, &n), 0);
      picks.push_back(n->id);
    }
    std::vector<int64_t> expect(12, 1);
    if (r.code == ZLMI_NODESEL_PSEUDO) expect.assign(12, 3);
    if (r.code == ZLMI_NODESEL_DEPTH) expect.assign(12, 2);
    // Best bound on every fifth selection, best estimate otherwise; the
    // plunge that starts after ten finds no pending node and ends at once
    // with a best-estimate node.
    if (r.code == ZLMI_NODESEL_AUTO) expect = {1, 3, 3, 3, 3, 1, 3, 3, 3, 3, 3, 3};
    // Best bound on every tenth queue selection.
    if (r.code == ZLMI_NODESEL_RATIO) expect = {3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 3, 3};
    EXPECT_EQ(picks, expect);
    const ZLMI_nodepqueue *q = ZLMI_nodestore_getqueue(&store);
    for (int32_t o : {ZLMI_NODEORDER_BOUND, ZLMI_NODEORDER_ESTIMATE, ZLMI_NODEORDER_DEPTH})
      EXPECT_EQ(ZLMI_nodepqueue_getslot(q, o) >= 0, o == ZLMI_NODEORDER_BOUND || o == r.second);
  }
}

// A ratio selector with infinite factors dives through the pending nodes.
// Without a cutoff no dive node is ever cut off, so the plunge ends after
// 2n + 1 pending nodes and the best-bound node follows; with a cutoff the
// plunge goes on.
TEST(MioNodeSelector, UnlimitedRatioPlungeEndsWithoutCutoff)
{
  ZLMI_nodestore store(ZLMI_NODESEL_BEST, 0);
  ZLMI_nodesel *sel = nullptr;
  ASSERT_EQ(ZLMI_nodesel_ratio_create(1, inf, inf, inf, &sel), 0);
  fill(&store);
  ZLMI_nodestore_setpending(&store, {0});
  ZLMI_nodeselctx ctx;
  ctx.numint = 2;
  ctx.maxdepth = 4;
  const auto pick = [&] {
    const ZLMI_node *n = nullptr;
    EXPECT_EQ(ZLMI_nodesel_select(sel, &store, ctx, &n), 0);
    return n ? n->id : -1;
  };
  for (double cutoff : {inf, 100.0}) {
    SCOPED_TRACE(cutoff);
    ctx.cutoff = cutoff;
    std::vector<int64_t> picks;
    for (int k = 0; k < 12; ++k) picks.push_back(pick());
    std::vector<int64_t> expect(12, 0);  // the pending node, gap ratio 4/99 with the cutoff
    if (cutoff == inf) expect[5] = expect[11] = 1;
    EXPECT_EQ(picks, expect);
  }
  ZLMI_nodesel_free(&sel);
}

}  // namespace
