// The constrained approximate minimum fill ordering and its entries.
#include "order/symordcore.h"
#include "ordfixture.h"

namespace {

// Orders the whole graph with unit weights; without iparam the defaults apply. stat is passed on
// without symord_initstat, unlike in ordercore, and callers read it afterwards.
std::vector<int32_t> orderplain(OrdEnv &e, const Graph &g, symord_stat *stat,
                                const int32_t *iparam = nullptr) {
  Lists l = tolists(g, true);
  std::vector<int32_t> w(g.n, 1), perm(g.n, -1);
  symord_iparam def;
  symord_initiparam(def);
  EXPECT_EQ(symord_computepermutation(e.sys, e.buf, e.buf2, iparam ? iparam : def, g.n,
                                      l.len.data(), l.start.data(), l.adj.data(), w.data(),
                                      perm.data(), stat),
            0);
  return perm;
}

// Nodes are numbered part by part, and those from ncol to nrow - 1 belong to no part. Such
// external nodes may appear in the lists and have a weight, but get no place in perm.
std::vector<int32_t> ordercore(OrdEnv &e, const Graph &g, const std::vector<int32_t> &parts,
                               int32_t nrow) {
  Lists l = tolists(g, true);
  std::vector<int32_t> w(nrow, 1);
  int32_t ncol = 0;
  for (int32_t s : parts) ncol += s;
  // Only the ordered nodes have lists.
  l.len.resize(ncol);
  l.start.resize(ncol);
  std::vector<int32_t> perm(ncol, -1);
  symord_iparam ip;
  symord_initiparam(ip);
  symord_stat stat;
  symord_initstat(e.sys, &stat);
  EXPECT_EQ(symord_computepermutationcore(e.sys, e.buf, e.buf2, ip, nrow, ncol,
                                          static_cast<int32_t>(parts.size()), parts.data(),
                                          l.len.data(), l.start.data(), l.adj.data(), w.data(),
                                          perm.data(), &stat),
            0);
  return perm;
}

TEST(SymordCore, CompleteGraphIsOneMassElimination) {
  OrdEnv e;
  Graph k4(4);
  for (int32_t i = 0; i < 4; ++i)
    for (int32_t j = 0; j < i; ++j) k4.edge(i, j);
  // Every order of a complete graph gives the same fill, so this pins the tie-breaking: node 3 is
  // the first pivot and the others follow in ascending order.
  EXPECT_EQ(ordercore(e, k4, {4}, 4), (std::vector<int32_t>{3, 0, 1, 2}));
}

TEST(SymordCore, EmptyAndIsolatedNodes) {
  OrdEnv e;
  EXPECT_TRUE(ordercore(e, Graph(0), {}, 0).empty());
  // Nodes without neighbours in their part are ordered at set-up, ascending.
  EXPECT_EQ(ordercore(e, Graph(5), {5}, 5), (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST(SymordCore, TreesAreOrderedWithoutFill) {
  OrdEnv e;
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    Graph t = randomtree(60 + 37 * seed, seed);
    std::vector<int32_t> perm = ordercore(e, t, {t.n}, t.n);
    ASSERT_TRUE(ispermutation(perm, t.n));
    // fillof includes the graph's own edges, so n - 1 means that nothing was added. Such an order
    // exists for every tree, as a leaf can always be eliminated next.
    EXPECT_EQ(fillof(t, perm), t.n - 1) << "seed " << seed;
  }
}

TEST(SymordCore, PartsAreOrderedOneAfterTheOther) {
  OrdEnv e;
  // The part sizes and external add up to n, and parts of a single node are included. In {60, 150,
  // {20, 20, 10}, 10} nodes 50 to 59 are external, so perm has 50 entries.
  struct Case {
    int32_t n, m;
    std::vector<int32_t> parts;
    int32_t external;
  } cases[] = {{30, 70, {10, 20}, 0},
               {50, 200, {1, 24, 1, 24}, 0},
               {60, 150, {20, 20, 10}, 10},
               {200, 700, {50, 50, 50, 50}, 0},
               {200, 2000, {100, 60}, 40}};
  for (const Case &c : cases) {
    Graph g = randomgraph(c.n, c.m, c.n + c.m);
    std::vector<int32_t> perm = ordercore(e, g, c.parts, c.n);
    int32_t ncol = c.n - c.external;
    ASSERT_TRUE(ispermutation(perm, ncol));
    int32_t begin = 0;
    for (int32_t s : c.parts) {
      // Positions and nodes of a part share the same range. For parts {10, 20}, positions 0 to 9
      // must hold nodes 0 to 9 and positions 10 to 29 nodes 10 to 29; ispermutation alone would
      // accept a mix.
      for (int32_t k = begin; k < begin + s; ++k) {
        EXPECT_GE(perm[k], begin);
        EXPECT_LT(perm[k], begin + s);
      }
      begin += s;
    }
  }
}

TEST(SymordCore, FillIsFarBelowTheNaturalOrderOnGrids) {
  OrdEnv e;
  Graph g = gridgraph(30, 30);
  symord_stat stat;
  std::vector<int32_t> perm = orderplain(e, g, &stat);
  ASSERT_TRUE(ispermutation(perm, g.n));
  std::vector<int32_t> natural(g.n);
  for (int32_t i = 0; i < g.n; ++i) natural[i] = i;
  int64_t fill = fillof(g, perm), band = fillof(g, natural);
  EXPECT_LT(fill, band / 2) << fill << " vs " << band;
  EXPECT_EQ(stat.calls[27], 1);
  EXPECT_EQ(stat.val[SYMORD_STAT_NDENSE], 0);
}

TEST(SymordCore, RandomGraphsGiveValidOrdersForEveryScore) {
  OrdEnv e;
  for (int32_t method : {0, 1, 2})
    for (uint32_t seed = 1; seed <= 12; ++seed) {
      // Sizes run from 51 to 392 and the requested edges from n to 5n (seed 5 gives n, seed 4
      // gives 5n). Only validity is checked, since the scores may lead to different orders.
      int32_t n = 20 + 31 * seed;
      Graph g = randomgraph(n, n * (1 + seed % 5), seed);
      symord_iparam ip;
      symord_initiparam(ip);
      ip[SYMORD_IPAR_ORDER_METHOD] = method;
      ip[SYMORD_IPAR_TIMING] = 1;
      symord_stat stat;
      std::vector<int32_t> perm = orderplain(e, g, &stat, ip);
      ASSERT_TRUE(ispermutation(perm, n)) << "seed " << seed << " method " << method;
    }
}

TEST(SymordEntry, DenseCentreOfAStarGoesLast) {
  OrdEnv e;
  // The two sizes lie on either side of the dense limit: a centre with 1023 neighbours among 1024
  // nodes is set aside, one with 127 among 128 is not.
  struct Case {
    int32_t leaves;
    bool dense;
  } cases[] = {{1023, true}, {127, false}};
  for (const Case &c : cases) {
    Graph star(c.leaves + 1);
    for (int32_t v = 1; v <= c.leaves; ++v) star.edge(0, v);
    symord_stat stat;
    std::vector<int32_t> perm = orderplain(e, star, &stat);
    ASSERT_TRUE(ispermutation(perm, star.n));
    EXPECT_EQ(stat.val[SYMORD_STAT_NDENSE], c.dense ? 1 : 0);
    if (c.dense) {
      for (int32_t k = 0; k < c.leaves; ++k) EXPECT_EQ(perm[k], k + 1);
      EXPECT_EQ(perm[c.leaves], 0);
    }
    // The star's own edges make up the whole count, so nothing was added. Eliminating the centre
    // with k leaves left would join them in k(k - 1)/2 pairs, so at most one leaf can come after
    // it.
    EXPECT_EQ(fillof(star, perm), c.leaves);
  }
  // With the dense step switched off nothing is set aside.
  Graph star(1024);
  for (int32_t v = 1; v < 1024; ++v) star.edge(0, v);
  symord_iparam ip;
  symord_initiparam(ip);
  ip[SYMORD_IPAR_NO_DENSE] = 1;
  symord_stat stat;
  std::vector<int32_t> perm = orderplain(e, star, &stat, ip);
  EXPECT_EQ(stat.val[SYMORD_STAT_NDENSE], 0);
  EXPECT_EQ(fillof(star, perm), 1023);
}

TEST(SymordEntry, ZeroNodesCountsTheCall) {
  OrdEnv e;
  symord_stat stat;
  EXPECT_TRUE(orderplain(e, Graph(0), &stat).empty());
  EXPECT_EQ(stat.calls[27], 1);
}

TEST(SymordCompress, IdenticalColumnsBecomeOneSupervariable) {
  OrdEnv e;
  // Columns 0 and 1 hold rows {0,1,2}; column 2 holds {0,1,2,3}; row 3 is
  // beyond the columns; the pattern is 4 x 3.
  std::vector<int32_t> cnt = {3, 3, 4}, rows = {0, 1, 2, 0, 1, 2, 0, 1, 2, 3};
  std::vector<int64_t> start = {0, 3, 6};
  int32_t nnode, nvar, *ccnt, *idx, *wgt, *head, *next;
  int64_t *cstart;
  ASSERT_EQ(symord_compress(e.sys, e.buf, e.buf2, 4, 3, cnt.data(), start.data(), rows.data(),
                            &nnode, &nvar, &ccnt, &cstart, &idx, &wgt, &head, &next),
            0);
  // Supervariables come first, then the rows beyond the columns: {0, 1}, {2} and row 3 give three
  // nodes with weights 2, 1 and 1, which add up to the four rows.
  EXPECT_EQ(nvar, 2);
  EXPECT_EQ(nnode, 3);
  EXPECT_EQ(wgt[0], 2);
  EXPECT_EQ(wgt[1], 1);
  EXPECT_EQ(wgt[2], 1);
  std::vector<int32_t> chain;
  // The list ends at 3, the number of columns. The members are sorted because their order within
  // the chain is not part of this check.
  for (int32_t x = head[0]; x != 3; x = next[x]) chain.push_back(x);
  std::sort(chain.begin(), chain.end());
  EXPECT_EQ(chain, (std::vector<int32_t>{0, 1}));
  std::vector<int32_t> cperm = {1, 0}, perm(3);
  EXPECT_EQ(symord_expandperm(e.sys, 3, nvar, head, next, cperm.data(), perm.data()), 0);
  EXPECT_EQ(perm[0], 2);
  EXPECT_EQ(std::min(perm[1], perm[2]), 0);
  EXPECT_EQ(std::max(perm[1], perm[2]), 1);
  // The caller owns the six arrays. They are freed after symord_expandperm has read head and next,
  // and before the next symord_compress call overwrites the pointers.
  for (void *p : {(void *)ccnt, (void *)cstart, (void *)idx, (void *)wgt, (void *)head,
                  (void *)next})
    SYSENV_FREE(e.sys, p);

  // Every column at least 80 per cent full: one supervariable, chain in order.
  std::vector<int32_t> dcnt = {5, 4, 5}, drows = {0, 1, 2, 3, 4, 0, 1, 2, 3, 0, 1, 2, 3, 4};
  std::vector<int64_t> dstart = {0, 5, 9};
  ASSERT_EQ(symord_compress(e.sys, e.buf, e.buf2, 5, 3, dcnt.data(), dstart.data(), drows.data(),
                            &nnode, &nvar, &ccnt, &cstart, &idx, &wgt, &head, &next),
            0);
  // Column 1 has 4 of 5 rows, exactly 80 per cent, so the limit itself counts as full. Rows 3 and
  // 4 lie beyond the columns, hence 1 + 2 nodes.
  EXPECT_EQ(nvar, 1);
  EXPECT_EQ(nnode, 3);
  EXPECT_EQ(wgt[0], 3);
  chain.clear();
  for (int32_t x = head[0]; x != 3; x = next[x]) chain.push_back(x);
  EXPECT_EQ(chain, (std::vector<int32_t>{0, 1, 2}));
  for (void *p : {(void *)ccnt, (void *)cstart, (void *)idx, (void *)wgt, (void *)head,
                  (void *)next})
    SYSENV_FREE(e.sys, p);
}

TEST(SymordCompress, SplitComponentsAndBucketSort) {
  OrdEnv e;
  // Path 0-1-2 (weights 1,1,1) and path 3-4 (weights 1,5), all label 0.
  Graph g(5);
  g.edge(0, 1);
  g.edge(1, 2);
  g.edge(3, 4);
  Lists l = tolists(g, true);
  std::vector<int32_t> wgt = {1, 1, 1, 1, 5}, label = {0, 0, 7, 0, 0};
  int32_t ncomp, lo, hi;
  ASSERT_EQ(symord_splitcomponents(e.sys, e.buf, 5, l.len.data(), l.start.data(), l.adj.data(),
                                   wgt.data(), &ncomp, &lo, &hi, label.data()),
            0);
  EXPECT_EQ(ncomp, 2);
  EXPECT_EQ(lo, 3);
  EXPECT_EQ(hi, 6);
  // The lighter component first; inside it old labels 0 then 7.
  EXPECT_EQ(label, (std::vector<int32_t>{0, 0, 1, 2, 2}));

  Graph path(3);
  path.edge(0, 1);
  path.edge(1, 2);
  Lists pl = tolists(path, true);
  std::vector<int32_t> keep = {4, 5, 4};
  // A connected graph keeps its labels: 4 and 5 are not renumbered from 0. The three results may
  // be null.
  ASSERT_EQ(symord_splitcomponents(e.sys, e.buf, 3, pl.len.data(), pl.start.data(),
                                   pl.adj.data(), wgt.data(), nullptr, nullptr, nullptr,
                                   keep.data()),
            0);
  EXPECT_EQ(keep, (std::vector<int32_t>{4, 5, 4}));

  std::vector<int32_t> keys = {1, 0, 1}, count(2), order(3);
  ASSERT_EQ(symord_bucketsort(e.sys, e.buf, 3, keys.data(), count.data(), order.data()), 0);
  EXPECT_EQ(count, (std::vector<int32_t>{1, 2}));
  // Key 0 belongs to item 1; items 0 and 2 share key 1 and come out with the higher index first.
  // count needs one entry per key value.
  EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 0}));
}

}  // namespace

namespace {

// Two unknowns per grid node, coupled like their nodes: every pair of
// twins becomes one supervariable of weight 2.
TEST(SymordCompress, CompressedWeightedOrderExpandsToAGoodOrder) {
  OrdEnv e;
  Graph base = gridgraph(12, 10);
  Graph g(2 * base.n);
  for (int32_t v = 0; v < base.n; ++v) {
    // Joining the twins gives both the same closed neighbourhood, and the four edges per grid edge
    // below keep them equal, so compression must find 120 pairs.
    g.edge(2 * v, 2 * v + 1);
    for (int32_t u : base.nb[v])
      for (int32_t a = 0; a < 2; ++a)
        for (int32_t b = 0; b < 2; ++b) g.edge(2 * v + a, 2 * u + b);
  }
  Lists l = tolists(g, true);
  int32_t nnode, nvar, *cnt, *idx, *wgt, *head, *next;
  int64_t *start;
  ASSERT_EQ(symord_compress(e.sys, e.buf, e.buf2, g.n, g.n, l.len.data(), l.start.data(),
                            l.adj.data(), &nnode, &nvar, &cnt, &start, &idx, &wgt, &head, &next),
            0);
  EXPECT_EQ(nvar, base.n);
  for (int32_t s = 0; s < nvar; ++s) EXPECT_EQ(wgt[s], 2);
  for (int32_t method : {0, 1, 2}) {
    symord_iparam ip;
    symord_initiparam(ip);
    ip[SYMORD_IPAR_ORDER_METHOD] = method;
    symord_stat stat;
    std::vector<int32_t> cperm(nvar), perm(g.n);
    // The compressed arrays are used again for each method, so they may be freed only after the
    // loop. Weight 2 tells the ordering that a node stands for two columns.
    ASSERT_EQ(symord_computepermutation(e.sys, e.buf, e.buf2, ip, nvar, cnt, start, idx, wgt,
                                        cperm.data(), &stat),
              0);
    ASSERT_EQ(symord_expandperm(e.sys, g.n, nvar, head, next, cperm.data(), perm.data()), 0);
    ASSERT_TRUE(ispermutation(perm, g.n));
    std::vector<int32_t> natural(g.n);
    for (int32_t i = 0; i < g.n; ++i) natural[i] = i;
    EXPECT_LT(fillof(g, perm), fillof(g, natural)) << "method " << method;
  }
  for (void *p : {(void *)cnt, (void *)start, (void *)idx, (void *)wgt, (void *)head,
                  (void *)next})
    SYSENV_FREE(e.sys, p);
}

}  // namespace
