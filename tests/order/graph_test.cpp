// Graph record, multilevel bisection, separator refinement and nested
// dissection.
#include "order/graph.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "ordfixture.h"

namespace {

struct OwnedGraph {
  // Owns one graph for the length of a scope and releases it through `graph_free` in the
  // destructor. Holders are declared after the `OrdEnv`, so reverse destruction frees the graphs
  // while the environment that created them still exists. Two holders must not share a pointer, or
  // it would be freed twice.
  grapht *g = nullptr;
  ~OwnedGraph() { graph_free(&g); }
};

// Turns a fixture graph into a `grapht` with edge weight 1. The length of each neighbour list is
// that node's capacity, so the insertions below fill each adjacency range exactly. Without
// `weights` the nodes weigh 1, which several tests rely on when they count nodes by weight.
grapht *build(OrdEnv &e, const Graph &gr, const std::vector<int32_t> *weights = nullptr) {
  std::vector<int32_t> cap(gr.n);
  for (int32_t v = 0; v < gr.n; ++v) cap[v] = static_cast<int32_t>(gr.nb[v].size());
  grapht *g = weights ? graph_createweighted(e.sys, e.buf, gr.n, cap.data(), weights->data())
                      : graph_create(e.sys, e.buf, gr.n, cap.data());
  for (int32_t v = 0; v < gr.n; ++v)
    for (int32_t u : gr.nb[v]) graph_addedge(g, v, u, 1);
  return g;
}

// One target serves the subgraphs of several node sets in turn, as the
// segment search of the set-up uses it: each must equal the induced
// subgraph built afresh, whatever the previous set left in the target.
TEST(Graph, SubgraphIntoAReusedTargetEqualsTheInducedSubgraph)
{
  OrdEnv e;
  Graph gr = randomgraph(60, 240, 7);
  OwnedGraph g, target;
  g.g = build(e, gr);
  target.g = graph_createlike(g.g);
  ASSERT_NE(target.g, nullptr);
  std::mt19937 rng(11);
  // `pos` maps a source node to its new number plus one, with 0 for a node left out, so it must
  // start at zero.
  std::vector<int32_t> pos(gr.n, 0), map(2 * gr.n);
  // The sizes shrink and grow again on purpose: after 60 nodes, a set of 3 leaves old entries
  // beyond its end, and the following 30 must overwrite them. 60 is the whole graph, merely
  // renumbered.
  for (int32_t k : {60, 45, 3, 30, 1, 59}) {
    std::vector<int32_t> nodes(gr.n);
    for (int32_t v = 0; v < gr.n; ++v) nodes[v] = v;
    std::shuffle(nodes.begin(), nodes.end(), rng);
    nodes.resize(k);
    for (int32_t i = 0; i < k; ++i) pos[nodes[i]] = i + 1;
    graph_subgraph(g.g, k, nodes.data(), pos.data(), target.g);
    // Clears only the marks just set. A mark left behind would make the next round take a dropped
    // node for a kept one.
    for (int32_t i = 0; i < k; ++i) pos[nodes[i]] = 0;
    OwnedGraph fresh;
    fresh.g = graph_inducedsubgraph(g.g, k, nodes.data(), map.data());
    ASSERT_NE(fresh.g, nullptr);
    ASSERT_EQ(graph_getnumnodes(target.g), k);
    EXPECT_EQ(target.g->nentries, fresh.g->nentries) << k;
    for (int32_t i = 0; i < k; ++i) {
      // Fatal on a mismatch, because the loop below reads both adjacency lists up to this degree.
      ASSERT_EQ(target.g->deg[i], fresh.g->deg[i]) << k << " node " << i;
      EXPECT_EQ(target.g->nodewgt[i], 1);
      for (int32_t q = 0; q < fresh.g->deg[i]; ++q) {
        // Compares through each graph's own `start`, so the ranges may lie at different offsets,
        // but the neighbours must come in the same order.
        EXPECT_EQ(target.g->adj[target.g->start[i] + q], fresh.g->adj[fresh.g->start[i] + q]);
        EXPECT_EQ(target.g->edgewgt[target.g->start[i] + q],
                  fresh.g->edgewgt[fresh.g->start[i] + q]);
      }
    }
  }
}

graphparamt defaults() {
  graphparamt p;
  graph_setdefaultparams(&p);
  return p;
}

// No edge joins side 0 and side 1, and the weights are the part sums.
void expectseparates(const grapht *g, const std::vector<int32_t> &part, const partweightt &w) {
  int32_t sums[3] = {0, 0, 0};
  for (int32_t v = 0; v < g->n; ++v) {
    ASSERT_GE(part[v], 0);
    ASSERT_LE(part[v], 2);
    sums[part[v]] += g->nodewgt[v];
    for (int64_t q = g->start[v]; q < g->start[v] + g->deg[v]; ++q) {
      if (part[v] < 2) {
        // `1 - part[v]` is the opposite side. Separator nodes are skipped, since they may touch
        // anything.
        EXPECT_NE(part[g->adj[q]], 1 - part[v]) << v << "-" << g->adj[q];
      }
    }
  }
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(sums[k], w.w[k]);
}

TEST(Graph, CreationAndQueries) {
  OrdEnv e;
  OwnedGraph empty;
  // A graph without nodes is valid and needs no capacity array.
  empty.g = graph_create(e.sys, e.buf, 0, nullptr);
  ASSERT_NE(empty.g, nullptr);
  EXPECT_EQ(graph_getnumnodes(empty.g), 0);

  // With zero capacity everywhere no adjacency array exists, so `adj` is null and code walking it
  // must go by `deg`.
  std::vector<int32_t> zero(3, 0), w = {4, 5, 6};
  OwnedGraph iso;
  iso.g = graph_createweighted(e.sys, e.buf, 3, zero.data(), w.data());
  ASSERT_NE(iso.g, nullptr);
  EXPECT_EQ(iso.g->adj, nullptr);
  EXPECT_EQ(iso.g->nodewgt[2], 6);
  std::vector<int32_t> label(3), stack(3), part = {2, 2, 2};
  EXPECT_EQ(graph_components(iso.g, label.data(), stack.data()), 3);
  EXPECT_EQ(label, (std::vector<int32_t>{0, 1, 2}));
  // Nodes whose part equals the given value, here 2, are left out and labelled -1. As that is
  // every node, no component is counted.
  EXPECT_EQ(graph_componentsexcept(iso.g, label.data(), part.data(), 2, stack.data()), 0);
  EXPECT_EQ(label, (std::vector<int32_t>{-1, -1, -1}));

  Graph path(4);
  path.edge(0, 1);
  path.edge(1, 2);
  path.edge(2, 3);
  OwnedGraph p;
  p.g = build(e, path);
  EXPECT_EQ(p.g->nodewgt[0], 1);
  std::vector<int32_t> order(4), mark(4), map(8);
  // The search starts at node 2 and returns the number of nodes reached: first 2, then its
  // neighbours 1 and 3, then 0 through 1.
  EXPECT_EQ(graph_bfs(p.g, order.data(), 2, mark.data()), 4);
  EXPECT_EQ(order, (std::vector<int32_t>{2, 1, 3, 0}));
  std::vector<int32_t> list = {0, 3};
  OwnedGraph sub;
  sub.g = graph_inducedsubgraph(p.g, 2, list.data(), map.data());
  ASSERT_NE(sub.g, nullptr);
  // The ends of the path are not adjacent, so the degree drops to 0, while the capacity keeps the
  // degree 1 that node 0 had in the source.
  EXPECT_EQ(sub.g->cap[0], 1);
  EXPECT_EQ(sub.g->deg[0], 0);
  EXPECT_EQ(sub.g->nentries, 0);

  // Nodes 3 and 2 of the path become nodes 0 and 1; the others are dropped.
  OwnedGraph like;
  like.g = graph_createlike(p.g);
  // Node 1 is a neighbour of the kept node 2 but carries 5, which lies beyond the two kept nodes.
  // Such a mark must count as dropped, just as 0 does.
  std::vector<int32_t> keep = {3, 2}, pos = {0, 5, 2, 1};
  graph_subgraph(p.g, 2, keep.data(), pos.data(), like.g);
  EXPECT_EQ(like.g->n, 2);
  EXPECT_EQ(like.g->nentries, 2);
  std::vector<int32_t> nb(4);
  int32_t count = 0;
  // New node 1 is path node 2, and its one remaining neighbour, path node 3, is new node 0.
  graph_getneighbours(like.g, 1, &count, nb.data());
  EXPECT_EQ(count, 1);
  EXPECT_EQ(nb[0], 0);
}

TEST(Graph, DumpWritesEachEdgeOnceOrTwice) {
  OrdEnv e;
  Graph one(2);
  one.edge(0, 1);
  OwnedGraph g;
  g.g = build(e, one);
  const char *tmp = std::getenv("ZOLMA_TEST_TMP");
  std::string name = std::string(tmp ? tmp : "/tmp") + "/graphdump.gz";
  // With `all` 0 the edge appears once, from the higher node to the lower, and the second header
  // number is 1; with `all` 1 both directions are written and it is 2.
  for (int32_t all : {0, 1}) {
    graph_dump(name.c_str(), g.g, all);
    gzFile f = gzopen(name.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char text[256] = {0};
    // Reading one byte less than the buffer holds keeps the final zero, so `text` is a terminated
    // string.
    int len = gzread(f, text, sizeof text - 1);
    gzclose(f);
    ASSERT_GT(len, 0);
    EXPECT_EQ(std::string(text), all ? "2\r\n2\r\n0 1 1\r\n1 0 1\r\n1\r\n1\r\n"
                                     : "2\r\n1\r\n1 0 1\r\n1\r\n1\r\n");
  }
  char safe[64];
  // Dots, slashes and the blank are dropped, while letters, the hyphen and the underscore stay.
  graph_safename("../a b/c-d_e.f", sizeof safe, safe);
  EXPECT_STREQ(safe, "abc-d_ef");
}

// A single node and a complete graph on four nodes have no separator that leaves both sides
// filled, so the whole weight goes to part 2 and the call still returns 0.
TEST(GraphBisect, TrivialGraphsGoToTheSeparator) {
  OrdEnv e;
  graphparamt p = defaults();
  graphstatt s;
  graph_initstats(e.sys, &s);
  Graph k4(4);
  for (int32_t i = 0; i < 4; ++i)
    for (int32_t j = 0; j < i; ++j) k4.edge(i, j);
  for (const Graph &gr : {Graph(1), k4}) {
    OwnedGraph g;
    g.g = build(e, gr);
    std::vector<int32_t> part(gr.n, -1);
    partweightt w{};
    EXPECT_EQ(graphpar_bisect(nullptr, g.g, &s, &p, part.data(), &w, 0), 0);
    EXPECT_EQ(w.w[0] + w.w[1], 0);
    EXPECT_EQ(w.w[2], gr.n);
    for (int32_t x : part) EXPECT_EQ(x, 2);
  }
}

TEST(GraphBisect, SeparatorsSeparateAndAreSmall) {
  OrdEnv e;
  cottont *cotton = cotton_create(e.sys, 4);
  graphparamt p = defaults();
  p.parallel = 1;
  p.numtries = 3;
  // `maxsep` is a loose bound: a straight line across the 20 by 20 grid has 20 nodes against 40
  // allowed, and across the 60 by 40 grid 40 against 120. For the random graph the bound equals
  // the node count and excludes nothing.
  struct Case {
    Graph g;
    int32_t maxsep;
  } cases[] = {{gridgraph(20, 20), 40}, {gridgraph(60, 40), 120}, {gridgraph(110, 100), 300},
               {randomgraph(300, 900, 3), 300}};
  for (Case &c : cases) {
    graphstatt s;
    graph_initstats(e.sys, &s);
    OwnedGraph g;
    g.g = build(e, c.g);
    std::vector<int32_t> label(c.g.n), stack(c.g.n);
    // The checks below expect one connected graph; a case with more components is passed over
    // without a failure.
    if (graph_components(g.g, label.data(), stack.data()) != 1) continue;
    std::vector<int32_t> part(c.g.n, -1);
    partweightt w{};
    ASSERT_EQ(graphpar_bisect(cotton, g.g, &s, &p, part.data(), &w, 1), 0);
    expectseparates(g.g, part, w);
    EXPECT_GT(w.w[0], 0);
    EXPECT_GT(w.w[1], 0);
    EXPECT_LE(w.w[2], c.maxsep) << "n=" << c.g.n;
    EXPECT_GT(s.kliterations, 0);
  }
  cotton_destroy(&cotton);
}

TEST(GraphRefine, BetterRuleBalanceAndComponents) {
  OrdEnv e;
  // The weights read side 0, side 1, separator. `deg` loses despite its small separator because
  // side 0 is empty; `b` beats `a` with separator 2 against 3; `skew` has separator 1, but its
  // sides differ by 28, far above the 5 passed, so `a` beats it.
  partweightt deg{{0, 5, 1}}, a{{10, 10, 3}}, b{{10, 11, 2}}, skew{{30, 2, 1}};
  EXPECT_FALSE(graphpar_better(deg, a, 5));
  EXPECT_TRUE(graphpar_better(b, a, 5));
  EXPECT_FALSE(graphpar_better(a, b, 5));
  EXPECT_TRUE(graphpar_better(a, skew, 5));
  EXPECT_TRUE(graphpar_better(skew, deg, 5));

  // Three components of weights 5, 3 and 3 around a separator node.
  Graph gr(12);
  for (int32_t v = 1; v < 5; ++v) gr.edge(v, v + 1);  // 1..5
  gr.edge(6, 7);
  gr.edge(7, 8);  // 6..8
  gr.edge(9, 10);
  gr.edge(10, 11);  // 9..11
  for (int32_t v : {1, 6, 9}) gr.edge(0, v);
  OwnedGraph g;
  g.g = build(e, gr);
  std::vector<int32_t> part = {2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1};
  partweightt w{{8, 3, 1}};
  // The workspace holds six integers per node plus one per adjacency entry; the 11 edges, stored
  // in both directions, make it 72 + 22 = 94.
  std::vector<int32_t> work(6 * 12 + g.g->nentries);
  graphstatt s;
  graph_initstats(e.sys, &s);
  // Components touch only through separator node 0, so one can change sides whole. Moving 6..8
  // turns the sides from 8 and 3 into 5 and 6 without touching the separator.
  graphpar_rebalancecomponents(g.g, &s, part.data(), &w, work.data());
  EXPECT_EQ(part, (std::vector<int32_t>{2, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(w.w[0], 5);
  EXPECT_EQ(w.w[1], 6);

  // Without separator nodes refinement changes nothing.
  graphparamt p = defaults();
  randomgen *gen = randomgen_create(e.sys);
  Graph two(4);
  two.edge(0, 1);
  two.edge(2, 3);
  OwnedGraph t;
  t.g = build(e, two);
  std::vector<int32_t> tp = {0, 0, 1, 1};
  partweightt tw{};
  EXPECT_EQ(graphpar_refine(t.g, &s, &p, gen, tp.data(), &tw), 0);
  EXPECT_EQ(tp, (std::vector<int32_t>{0, 0, 1, 1}));
  EXPECT_EQ(tw.w[2], 0);
  randomgen_destroy(&gen);
}

// Gains map to logarithmic buckets (a lower index for a larger gain), the
// entry filed last comes first in its bucket, and minbucket follows filing.
TEST(GraphRefine, GainBucketsFileByLogarithmOfTheGain)
{
  OrdEnv e;
  graphstatt s;
  graph_initstats(e.sys, &s);
  Graph gr(8);
  OwnedGraph g;
  g.g = build(e, gr);
  gainbuckett *b = graphpar_createbuckets(e.sys, 8, &s);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->nbuckets, 128);
  EXPECT_EQ(b->minbucket[0], 2147483647);
  // Two buckets cover each doubling of a positive gain: 1 goes to 63, 2 to 61 and 4 to 59, with 3
  // between at 60 and 5 sharing 59. Gains 0 and 1 share 63, and negative gains continue upward
  // from 64.
  const struct {
    int32_t gain, bucket;
  } cases[] = {{0, 63}, {1, 63}, {2, 61}, {3, 60}, {4, 59}, {5, 59}, {-1, 64}, {-2, 66}};
  int32_t v = 0;
  for (const auto &c : cases) {
    // Arrays interleave the two sides as `2 * v + side`. The gain must be stored before the
    // insertion, which derives the bucket from it.
    b->gain[2 * v] = c.gain;
    graphpar_bucketinsert(b, v, 0);
    EXPECT_EQ(b->heads[2 * c.bucket].first, b->where[2 * v]) << c.gain;
    EXPECT_EQ(b->heads[2 * c.bucket].first->node, v) << c.gain;
    ++v;
  }
  // The lowest filled index holds the largest gains, here 4 and 5.
  EXPECT_EQ(b->minbucket[0], 59);
  EXPECT_EQ(b->heads[2 * 63].count, 2);
  EXPECT_EQ(b->heads[2 * 63].first->node, 1);
  EXPECT_EQ(b->heads[2 * 63].first->next->node, 0);
  // Removing takes the bucket from the stored gain; a second removal is a no-op.
  graphpar_bucketremove(b, 1, 0);
  graphpar_bucketremove(b, 1, 0);
  // A null `where` entry means the node is not filed for that side; index 2 is node 1, side 0.
  EXPECT_EQ(b->where[2], nullptr);
  EXPECT_EQ(b->heads[2 * 63].count, 1);
  EXPECT_EQ(b->heads[2 * 63].first->node, 0);
  graphpar_freebuckets(g.g, &b);
  EXPECT_EQ(b, nullptr);
}

// A move into side 1 pulls the side-0 neighbours into the separator, locks
// the moved node for both sides and keeps the weights as part sums.
TEST(GraphRefine, MoveKeepsWeightsGainsAndLocks)
{
  OrdEnv e;
  graphstatt s;
  graph_initstats(e.sys, &s);
  // Path 0 - 1 - 2 - 3 - 4 with separator node 2.
  Graph gr(5);
  for (int32_t v = 0; v < 4; ++v) gr.edge(v, v + 1);
  OwnedGraph g;
  g.g = build(e, gr);
  std::vector<int32_t> part = {0, 0, 2, 1, 1};
  partweightt w{{2, 2, 1}};
  gainbuckett *b = graphpar_createbuckets(e.sys, 5, &s);
  ASSERT_NE(b, nullptr);
  // Side -1 updates both directions. Moving node 2 takes weight 1 out of the separator and brings
  // one neighbour of weight 1 in, so each gain is 1 - 1 = 0.
  graphpar_updategain(g.g, &s, b, part.data(), 2, -1);
  EXPECT_EQ(b->gain[2 * 2 + 0], 0);  // into side 0: node 3 joins the separator
  EXPECT_EQ(b->gain[2 * 2 + 1], 0);
  // Each node has two lock bits, at `2 * v + side`, so five nodes need 10 bits and fit one word.
  std::vector<uint32_t> lock(1, 0);
  graphpar_move(g.g, &s, b, part.data(), 2, 1, &w, lock.data());
  EXPECT_EQ(part, (std::vector<int32_t>{0, 2, 1, 1, 1}));
  expectseparates(g.g, part, w);
  EXPECT_EQ(lock[0] & (1u << 4), 1u << 4);  // node 2, side 0
  EXPECT_EQ(lock[0] & (1u << 5), 1u << 5);  // node 2, side 1
  EXPECT_EQ(lock[0] & (1u << 2), 1u << 2);  // node 1 may not go back to side 0
  // Node 2 has left the separator and so must leave the buckets; node 1, now in the separator, is
  // filed in its place.
  EXPECT_EQ(b->where[2 * 2], nullptr);
  EXPECT_EQ(b->where[2 * 2 + 1], nullptr);
  ASSERT_NE(b->where[2 * 1 + 1], nullptr);
  EXPECT_EQ(b->gain[2 * 1 + 1], 0);  // node 1 into side 1 pulls node 0 in
  EXPECT_EQ(s.klmoved, 1);
  graphpar_freebuckets(g.g, &b);
}

TEST(GraphNestedDissection, OrdersAreValidAndCutFill) {
  OrdEnv e;
  cottont *cotton = cotton_create(e.sys, 4);
  Graph grid = gridgraph(40, 40);
  OwnedGraph g;
  g.g = build(e, grid);
  for (int32_t parallel : {0, 1}) {
    graphparamt p = defaults();
    p.parallel = parallel;
    graphstatt s;
    graph_initstats(e.sys, &s);
    std::vector<int32_t> out(grid.n, -1);
    ASSERT_EQ(graphpar_nesteddissection(cotton, g.g, &s, &p, out.data()), 0);
    ASSERT_TRUE(ispermutation(out, grid.n));
    std::vector<int32_t> natural(grid.n);
    for (int32_t i = 0; i < grid.n; ++i) natural[i] = i;
    // The ordering must at least halve the fill of the natural numbering, so a merely valid
    // permutation is not enough.
    EXPECT_LT(fillof(grid, out), fillof(grid, natural) / 2);
    EXPECT_EQ(s.numcomp, 1);
    EXPECT_GT(s.topsep[2], 0);
    EXPECT_LE(s.topsep[2], 60);
  }
  // The groups: every separator group comes after both of its halves, so
  // the top-level separator (the highest group) separates the rest.
  graphparamt p = defaults();
  // With `constrainedmd` at 0 the output holds group numbers, which nodes can share, in place of a
  // permutation.
  p.constrainedmd = 0;
  graphstatt s;
  graph_initstats(e.sys, &s);
  std::vector<int32_t> groups(grid.n);
  ASSERT_EQ(graphpar_nesteddissection(cotton, g.g, &s, &p, groups.data()), 0);
  int32_t top = *std::max_element(groups.begin(), groups.end());
  std::vector<int32_t> label(grid.n), stack(grid.n), part(grid.n);
  for (int32_t v = 0; v < grid.n; ++v) part[v] = groups[v] == top ? 1 : 0;
  EXPECT_GE(graph_componentsexcept(g.g, label.data(), part.data(), 1, stack.data()), 2);
  cotton_destroy(&cotton);
}

TEST(GraphNestedDissection, DisconnectedAndSmallGraphs) {
  OrdEnv e;
  graphparamt p = defaults();
  p.constrainedmd = 0;
  graphstatt s;
  graph_initstats(e.sys, &s);
  OwnedGraph iso;
  iso.g = build(e, Graph(5));
  std::vector<int32_t> groups(5, -1);
  ASSERT_EQ(graphpar_nesteddissection(nullptr, iso.g, &s, &p, groups.data()), 0);
  EXPECT_EQ(groups, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(s.numcomp, 5);
  // -1 marks that no top-level separator was computed, as opposed to an empty one of weight 0.
  EXPECT_EQ(s.topsep[2], -1);
  std::string printed;
  sysenv_setprintfunc(e.sys, 0, &printed, [](void *h, const char *text) {
    *static_cast<std::string *>(h) += text;
  });
  graphpar_printseparator(e.sys, &s);
  EXPECT_EQ(printed, "Graph is not connected. numcomp:      5, max compsz: 1\n");
  // The print function holds a pointer to `printed`, which is destroyed before `e`, so it is
  // detached here.
  sysenv_setprintfunc(e.sys, 0, nullptr, nullptr);

  // A large component beside a single node, a pair, a path and a triangle.
  Graph gr(250 + 1 + 2 + 3 + 3);
  Graph big = gridgraph(25, 10);
  for (int32_t v = 0; v < 250; ++v)
    for (int32_t u : big.nb[v]) gr.edge(v, u);
  gr.edge(251, 252);
  gr.edge(253, 254);
  gr.edge(254, 255);
  gr.edge(256, 257);
  gr.edge(257, 258);
  gr.edge(256, 258);
  OwnedGraph g;
  g.g = build(e, gr);
  graph_initstats(e.sys, &s);
  groups.assign(gr.n, -1);
  ASSERT_EQ(graphpar_nesteddissection(nullptr, g.g, &s, &p, groups.data()), 0);
  // The small components are numbered after all groups of the large one, so their expected values
  // are taken relative to its highest group plus one.
  int32_t base = *std::max_element(groups.begin(), groups.begin() + 250) + 1;
  EXPECT_EQ(groups[250], base);
  EXPECT_EQ(groups[252], base + 1);  // equal weights: the second node first
  EXPECT_EQ(groups[251], base + 2);
  EXPECT_EQ(groups[253], base + 3);
  EXPECT_EQ(groups[254], base + 4);
  EXPECT_EQ(groups[255], base + 5);
  // Unlike the path, whose nodes get a group each, the triangle's nodes checked here share one.
  EXPECT_EQ(groups[256], base + 6);
  EXPECT_EQ(groups[258], base + 6);

  // The progress callback can stop the ordering before it starts.
  p.constrainedmd = 1;
  graph_initstats(e.sys, &s);
  // Set after `graph_initstats`, so the initialization cannot overwrite it. A nonzero return stops
  // the run: the call returns 1, and the -7 in `out` shows that the output was not touched.
  s.callback = [](void *, int32_t) -> int32_t { return 1; };
  std::vector<int32_t> out(gr.n, -7);
  EXPECT_EQ(graphpar_nesteddissection(nullptr, g.g, &s, &p, out.data()), 1);
  EXPECT_EQ(out[0], -7);
}

}  // namespace
