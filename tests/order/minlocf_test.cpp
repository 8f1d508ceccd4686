// Minimum local fill orderings on the quotient-graph workspace.
#include "order/minlocf.h"
#include "ordfixture.h"

namespace {

struct Loaded {
  sgrapht *g = nullptr;
  ~Loaded() { sgraph_free(&g); }
};

void load(OrdEnv &e, Loaded &l, const Graph &gr, int64_t extrafactor = 2) {
  std::vector<int32_t> deg(gr.n);
  int64_t s = 0;
  for (int32_t v = 0; v < gr.n; ++v) s += deg[v] = static_cast<int32_t>(gr.nb[v].size());
  l.g = sgraph_create(e.sys, e.buf, gr.n, extrafactor * s);
  ASSERT_NE(l.g, nullptr);
  sgraph_init(l.g, gr.n, deg.data());
  for (int32_t v = 0; v < gr.n; ++v)
    for (int32_t u : gr.nb[v])
      if (u < v) sgraph_addedge(l.g, v, u);
}

struct PriorityResult {
  std::vector<int32_t> order;
  int64_t nnzl = -1;
  double flops = -1;
};

PriorityResult priority(OrdEnv &e, const Graph &gr, const std::vector<int32_t> &cls) {
  Loaded l;
  load(e, l, gr);
  PriorityResult r;
  r.order.assign(gr.n, -1);
  std::vector<int32_t> work(sgraph_worksize(l.g) + 5);
  bigint flops;
  EXPECT_EQ(minlocf_priorityorder(l.g, cls.data(), r.order.data(), &r.nnzl, &flops, 5,
                                  work.size(), work.data()),
            0);
  r.flops = bigint_todouble(&flops);
  return r;
}

std::vector<int32_t> densefirst(OrdEnv &e, const Graph &gr, int64_t *ndense) {
  Loaded l;
  load(e, l, gr);
  std::vector<int32_t> order(gr.n, -1), work(sgraph_worksize_unconstrained(l.g));
  EXPECT_EQ(minlocf_densefirst(l.g, order.data(), 0, work.size(), work.data()), 0);
  *ndense = l.g->stat.val[SYMORD_STAT_NDENSE];
  return order;
}

double flopsof(const Symbolic &s) {
  double f = 0;
  for (int32_t c : s.counts) f += static_cast<double>(c) * (c + 1);
  return f;
}

TEST(Minlocf, ReportedFillMatchesTheSymbolicFactorOfTheOrder) {
  OrdEnv e;
  struct Case {
    Graph g;
    int32_t nclasses;
  } cases[] = {{gridgraph(12, 9), 1},  {randomgraph(90, 250, 3), 1}, {randomgraph(120, 900, 4), 3},
               {gridgraph(15, 15), 4}, {randomtree(80, 5), 1},       {Graph(7), 2}};
  for (Case &c : cases) {
    std::vector<int32_t> cls(c.g.n);
    std::mt19937 rng(c.g.n);
    for (int32_t &x : cls) x = static_cast<int32_t>(rng() % c.nclasses);
    PriorityResult r = priority(e, c.g, cls);
    ASSERT_TRUE(ispermutation(r.order, c.g.n));
    Symbolic s = bruteforcesymbolic(c.g, r.order);
    EXPECT_EQ(r.nnzl, s.nnzl) << "n=" << c.g.n;
    EXPECT_EQ(r.flops, flopsof(s)) << "n=" << c.g.n;
    for (int32_t k = 1; k < c.g.n; ++k) EXPECT_LE(cls[r.order[k - 1]], cls[r.order[k]]);
  }
}

TEST(Minlocf, CompleteGraphCollapsesIntoOneSupervariable) {
  OrdEnv e;
  const int32_t k = 6;
  Graph g(k);
  for (int32_t i = 0; i < k; ++i)
    for (int32_t j = 0; j < i; ++j) g.edge(i, j);
  PriorityResult r = priority(e, g, std::vector<int32_t>(k, 0));
  ASSERT_TRUE(ispermutation(r.order, k));
  EXPECT_EQ(r.nnzl, k * (k - 1) / 2);
  // Different class values keep identical neighbourhoods apart.
  Graph pair(2);
  pair.edge(0, 1);
  PriorityResult q = priority(e, pair, {1, 0});
  EXPECT_EQ(q.order, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(q.nnzl, 1);
}

TEST(Minlocf, EmptyGraph) {
  OrdEnv e;
  PriorityResult r = priority(e, Graph(0), {});
  EXPECT_EQ(r.nnzl, 0);
  EXPECT_EQ(r.flops, 0.0);
}

TEST(Minlocf, TreesAndGridsOfTheUnconstrainedEntry) {
  OrdEnv e;
  int64_t ndense = -1;
  Graph t = randomtree(150, 9);
  std::vector<int32_t> order = densefirst(e, t, &ndense);
  ASSERT_TRUE(ispermutation(order, t.n));
  EXPECT_EQ(fillof(t, order), t.n - 1);
  EXPECT_EQ(ndense, 0);

  Graph grid = gridgraph(25, 25);
  order = densefirst(e, grid, &ndense);
  ASSERT_TRUE(ispermutation(order, grid.n));
  std::vector<int32_t> natural(grid.n);
  for (int32_t i = 0; i < grid.n; ++i) natural[i] = i;
  EXPECT_LT(fillof(grid, order), fillof(grid, natural) / 2);

  EXPECT_EQ(densefirst(e, Graph(1), &ndense), (std::vector<int32_t>{0}));
}

TEST(Minlocf, StarCentreIsDenseFrom363Nodes) {
  OrdEnv e;
  for (int32_t n : {362, 363}) {
    Graph star(n);
    for (int32_t v = 1; v < n; ++v) star.edge(0, v);
    int64_t ndense = -1;
    std::vector<int32_t> order = densefirst(e, star, &ndense);
    ASSERT_TRUE(ispermutation(order, n));
    EXPECT_EQ(ndense, n == 363 ? 1 : 0);
    if (n == 363) {
      EXPECT_EQ(order[n - 1], 0);
    }
    EXPECT_EQ(fillof(star, order), n - 1);
  }
}

TEST(Minlocf, WorkspaceLoadingAndSizes) {
  OrdEnv e;
  sgrapht *g = sgraph_create(e.sys, e.buf, 4, 8);
  ASSERT_NE(g, nullptr);
  std::vector<int32_t> deg = {2, 0, 1, 1};
  sgraph_init(g, 4, deg.data());
  EXPECT_EQ(g->nnz, 8);
  EXPECT_EQ(g->isze[1], 1);  // a node of degree 0 owns a place for itself
  sgraph_addedge(g, 0, 2);
  sgraph_addedge(g, 3, 3);  // a self edge changes nothing
  EXPECT_EQ(g->iuse[0], 1);
  EXPECT_EQ(g->iuse[3], 0);
  EXPECT_EQ(sgraph_worksize(g), 88);
  sgraph_init(g, 0, nullptr);
  EXPECT_EQ(g->n, 4);
  sgraph_free(&g);
  EXPECT_EQ(g, nullptr);
  sgrapht *empty = sgraph_create(e.sys, e.buf, 0, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(sgraph_worksize_unconstrained(empty), 1);
  EXPECT_EQ(sgraph_worksize(empty), 0);
  sgraph_free(&empty);
}

TEST(Minlocf, MovedListBeyondTheStoreFailsCleanly) {
  OrdEnv e;
  // No margin beyond the loaded graph: a list that must grow past the store
  // is refused instead of written past its end.
  sgrapht *g = sgraph_create(e.sys, e.buf, 3, 2);
  std::vector<int32_t> deg = {1, 1, 0};
  sgraph_init(g, 3, deg.data());
  sgraph_addedge(g, 0, 1);
  std::vector<int32_t> status = {SG_VARIABLE, SG_VARIABLE, SG_VARIABLE};
  EXPECT_EQ(sgraph_ensurespace(g, status.data(), 2, 3), 0);
  EXPECT_EQ(sgraph_ensurespace(g, status.data(), 0, 50), 1);
  EXPECT_EQ(g->iuse[0], 1);
  EXPECT_EQ(g->ilist[g->ifir[0]], 1);
  sgraph_free(&g);
}

}  // namespace
