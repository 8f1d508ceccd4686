// Minimum local fill orderings on the quotient-graph workspace.
#include "order/minlocf.h"
#include "ordfixture.h"

namespace {

// Checks the orderings against a brute-force elimination of the same graph. A builder makes a
// Graph, load copies it into an sgrapht, and a small runner calls one ordering entry and hands
// back the order with the fill and flops it reports. The tests then compare these with
// ispermutation, bruteforcesymbolic and flopsof. A second group writes quotient-graph states
// straight into the workspace to compare two ways of scoring a class, and the last tests probe the
// workspace itself. Each workspace is created from the allocators of an OrdEnv, so the environment
// is declared first and outlives it.
struct Loaded {
  sgrapht *g = nullptr;
  ~Loaded() { sgraph_free(&g); }
};

// The ASSERT_NE inside needs a function returning void, so the workspace comes back through l.
void load(OrdEnv &e, Loaded &l, const Graph &gr, int64_t extrafactor = 2) {
  std::vector<int32_t> deg(gr.n);
  int64_t s = 0;
  for (int32_t v = 0; v < gr.n; ++v) s += deg[v] = static_cast<int32_t>(gr.nb[v].size());
  // s counts each edge from both ends, so a 12-cycle has s = 24 and gets a store of 48 entries at
  // the default factor. A factor of 1 leaves no spare entries for lists that grow.
  l.g = sgraph_create(e.sys, e.buf, gr.n, extrafactor * s);
  ASSERT_NE(l.g, nullptr);
  sgraph_init(l.g, gr.n, deg.data());
  // Each edge is handed over once, from its larger end, although the degrees above count it at
  // both ends.
  for (int32_t v = 0; v < gr.n; ++v)
    for (int32_t u : gr.nb[v])
      if (u < v) sgraph_addedge(l.g, v, u);
}

// The counts start at -1, which no real result can equal, so a value the ordering failed to write
// shows up in the comparisons.
struct PriorityResult {
  std::vector<int32_t> order;
  int64_t nnzl = -1;
  double flops = -1;
};

PriorityResult priority(OrdEnv &e, const Graph &gr, const std::vector<int32_t> &cls,
                        int64_t extrafactor = 2) {
  Loaded l;
  load(e, l, gr, extrafactor);
  PriorityResult r;
  // ispermutation rejects negative entries, so a position left unwritten fails the test.
  r.order.assign(gr.n, -1);
  // Five entries more than sgraph_worksize asks for, matching the 5 passed ahead of the array
  // length; densefirst passes 0 there and adds none.
  std::vector<int32_t> work(sgraph_worksize(l.g) + 5);
  bigint flops;
  EXPECT_EQ(minlocf_priorityorder(l.g, cls.data(), r.order.data(), &r.nnzl, &flops, 5,
                                  work.size(), work.data()),
            0);
  r.flops = bigint_todouble(&flops);
  return r;
}

// The count of dense nodes is read from the workspace statistics, so it has to be copied out
// before l goes out of scope and frees them.
std::vector<int32_t> densefirst(OrdEnv &e, const Graph &gr, int64_t *ndense) {
  Loaded l;
  load(e, l, gr);
  std::vector<int32_t> order(gr.n, -1), work(sgraph_worksize_unconstrained(l.g));
  EXPECT_EQ(minlocf_densefirst(l.g, order.data(), 0, work.size(), work.data()), 0);
  *ndense = l.g->stat.val[SYMORD_STAT_NDENSE];
  return order;
}

// A column with c entries below the diagonal costs c * (c + 1): the path 0-1-2 eliminated in that
// order has counts 1, 1, 0 and gives 2 + 2 + 0 = 4. The terms are whole numbers, which a double
// holds exactly at these sizes, so tests may compare with EXPECT_EQ.
double flopsof(const Symbolic &s) {
  double f = 0;
  for (int32_t c : s.counts) f += static_cast<double>(c) * (c + 1);
  return f;
}

// Complete bipartite graph: side a is 0 .. a-1, side b follows.
Graph bipartite(int32_t a, int32_t b) {
  Graph g(a + b);
  for (int32_t i = 0; i < a; ++i)
    for (int32_t j = 0; j < b; ++j) g.edge(i, a + j);
  return g;
}

// Every node of g becomes a clique of k indistinguishable nodes (v, v + n,
// ...), with the map that merges them into v.
Graph blownup(const Graph &g, int32_t k, std::vector<int32_t> *map) {
  // Copy a of node v is number a * n + v, so copy 0 keeps the old number and serves as the target
  // of the map. With k = 3, a node of the 4-cycle ends up with 2 + 2 * 3 = 8 neighbours.
  Graph b(g.n * k);
  map->resize(g.n * k);
  for (int32_t v = 0; v < g.n; ++v)
    for (int32_t a = 0; a < k; ++a) {
      (*map)[a * g.n + v] = v;
      for (int32_t c = 0; c < a; ++c) b.edge(a * g.n + v, c * g.n + v);
      // The walk meets each edge of g from both ends and adds its copies twice; the neighbour sets
      // absorb the repeats.
      for (int32_t u : g.nb[v])
        for (int32_t c = 0; c < k; ++c) b.edge(a * g.n + v, c * g.n + u);
    }
  return b;
}

// Every node of g gets copies-1 twins: nodes with its neighbours (and their
// twins) but not adjacent to it.
Graph withtwins(const Graph &g, int32_t copies) {
  // Copies of v are v, v + n, v + 2n and so on. They are never joined to each other, because a
  // Graph holds no self entries and so v is not in nb[v].
  Graph t(g.n * copies);
  for (int32_t v = 0; v < g.n; ++v)
    for (int32_t u : g.nb[v])
      for (int32_t a = 0; a < copies; ++a)
        for (int32_t b = 0; b < copies; ++b) t.edge(a * g.n + v, b * g.n + u);
  return t;
}

// Both counts are compared exactly, with one class and with several. The last graph has no edges,
// so fill and flops of 0 are expected there.
TEST(Minlocf, ReportedFillMatchesTheSymbolicFactorOfTheOrder) {
  OrdEnv e;
  struct Case {
    Graph g;
    int32_t nclasses;
  } cases[] = {{gridgraph(12, 9), 1},  {randomgraph(90, 250, 3), 1}, {randomgraph(120, 900, 4), 3},
               {gridgraph(15, 15), 4}, {randomtree(80, 5), 1},       {Graph(7), 2}};
  for (Case &c : cases) {
    std::vector<int32_t> cls(c.g.n);
    // Seeding with the node count makes the classes the same on every run.
    std::mt19937 rng(c.g.n);
    for (int32_t &x : cls) x = static_cast<int32_t>(rng() % c.nclasses);
    PriorityResult r = priority(e, c.g, cls);
    ASSERT_TRUE(ispermutation(r.order, c.g.n));
    Symbolic s = bruteforcesymbolic(c.g, r.order);
    EXPECT_EQ(r.nnzl, s.nnzl) << "n=" << c.g.n;
    EXPECT_EQ(r.flops, flopsof(s)) << "n=" << c.g.n;
    // Classes are ordered in increasing value, so the class may stay equal or rise along the order
    // but never fall.
    for (int32_t k = 1; k < c.g.n; ++k) EXPECT_LE(cls[r.order[k - 1]], cls[r.order[k]]);
  }
}

// A quotient-graph state as a newly activated class meets it: elements
// (some absorbed) with member lists, waiting and dead nodes, supervariable
// weights, and class variables whose element parts share a few elements.
struct ClassState {
  int32_t n = 0;
  std::vector<int32_t> status, ssize;
  // elements[v] is filled for SG_ELEMENT nodes alone and variables[v] for SG_VARIABLE nodes alone.
  // A variable's list starts with the elements drawn from the pool, which is the layout loadstate
  // expects when it counts inel.
  std::vector<std::vector<int32_t>> elements, variables;  // per node
  std::vector<int32_t> classlist;
};

// Statuses are drawn first, since the lists built afterwards depend on the status of the nodes
// they name. The raw generator output is used with a modulus, so a seed gives the same state on
// every platform.
ClassState randomclassstate(int32_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  ClassState st;
  st.n = n;
  st.status.resize(n);
  st.ssize.resize(n);
  st.elements.resize(n);
  st.variables.resize(n);
  // Repeats set the odds: of eight draws, three are variables, two elements, two waiting and one
  // dead.
  const int32_t kinds[] = {SG_VARIABLE, SG_VARIABLE, SG_VARIABLE, SG_ELEMENT,
                           SG_ELEMENT,  SG_WAITING,  SG_WAITING,  SG_DEAD};
  for (int32_t v = 0; v < n; ++v) {
    st.status[v] = kinds[rng() % 8];
    st.ssize[v] = st.status[v] == SG_DEAD ? 0 : static_cast<int32_t>(rng() % 3);
  }
  std::vector<int32_t> pool, live;
  for (int32_t v = 0; v < n; ++v) {
    // Live elements join only while the pool has fewer than six entries, so that several variables
    // draw the same ones; dead nodes always join.
    if (st.status[v] == SG_ELEMENT && pool.size() < 6) pool.push_back(v);
    if (st.status[v] == SG_DEAD) pool.push_back(v);  // absorbed elements
  }
  // Appends x unless the list has it already, which keeps the lists free of duplicates and in
  // order of insertion.
  auto distinct = [&](std::vector<int32_t> &l, int32_t x) {
    if (std::find(l.begin(), l.end(), x) == l.end()) l.push_back(x);
  };
  for (int32_t e = 0; e < n; ++e)
    if (st.status[e] == SG_ELEMENT)
      for (int32_t k = 0, len = static_cast<int32_t>(rng() % (n / 2)); k < len; ++k) {
        int32_t x = static_cast<int32_t>(rng() % n);
        if (st.status[x] != SG_ELEMENT) distinct(st.elements[e], x);
      }
  for (int32_t v = 0; v < n; ++v) {
    if (st.status[v] != SG_VARIABLE) continue;
    st.classlist.push_back(v);
    // The test for an empty pool also guards the modulus in the body against a zero divisor.
    for (int32_t k = 0, len = static_cast<int32_t>(rng() % 4); k < len && !pool.empty(); ++k) {
      int32_t e = pool[rng() % pool.size()];
      distinct(st.variables[v], e);
      // A live element and its variable must name each other; an absorbed one has no member list
      // to update.
      if (st.status[e] == SG_ELEMENT) distinct(st.elements[e], v);
    }
    for (int32_t k = 0, len = static_cast<int32_t>(rng() % 6); k < len; ++k) {
      int32_t x = static_cast<int32_t>(rng() % n);
      // Only live elements are refused, so x may be a variable, waiting, dead or even v itself.
      // The entry goes one way: x does not get v in return.
      if (st.status[x] != SG_ELEMENT) distinct(st.variables[v], x);
    }
  }
  return st;
}

// w is set up over l.g and the storage of work, so work must not be resized after loadstate. head
// and next form the linked list of the class, and the value n ends it.
struct LoadedState {
  Loaded l;
  std::vector<int32_t> work, next;
  minlocf_work w{};
  int32_t head = 0;
};

// Writes the lists directly into the store instead of going through sgraph_addedge, since
// elements, dead nodes and one-way entries are not plain edges.
void loadstate(OrdEnv &e, const ClassState &st, LoadedState &ls) {
  int32_t n = st.n;
  std::vector<int32_t> deg(n);
  for (int32_t v = 0; v < n; ++v)
    deg[v] = static_cast<int32_t>(st.status[v] == SG_ELEMENT ? st.elements[v].size()
                                                            : st.variables[v].size());
  // A list holds distinct nodes below n, hence at most n entries, so n * n has room for all of
  // them.
  ls.l.g = sgraph_create(e.sys, e.buf, n, n * static_cast<int64_t>(n));
  sgraph_init(ls.l.g, n, deg.data());
  sgrapht *g = ls.l.g;
  ls.work.assign(22 * static_cast<size_t>(n), 0);
  ls.w.g = g;
  ls.w.n = n;
  // Setup has to come before the loop, which then replaces the status, weight and mark of each
  // node with those of the state.
  minlocf_setupwork(&ls.w, g, ls.work.data(), SG_VARIABLE);
  for (int32_t v = 0; v < n; ++v) {
    ls.w.status[v] = st.status[v];
    ls.w.ssize[v] = st.ssize[v];
    ls.w.mark[v] = st.status[v] == SG_DEAD;
    const std::vector<int32_t> &list = st.status[v] == SG_ELEMENT ? st.elements[v] : st.variables[v];
    std::copy(list.begin(), list.end(), g->ilist + g->ifir[v]);
    g->iuse[v] = static_cast<int32_t>(list.size());
    g->inel[v] = 0;
    // inel is the length of the leading run of live or dead elements. For a list of dead, element,
    // waiting, dead it is 2: the last entry lies behind a waiting node and counts with the
    // variables.
    if (st.status[v] == SG_VARIABLE)
      while (g->inel[v] < g->iuse[v] && (st.status[list[g->inel[v]]] == SG_ELEMENT ||
                                         st.status[list[g->inel[v]]] == SG_DEAD))
        ++g->inel[v];
  }
  ls.next.assign(n, n);
  ls.head = n;
  // Linking from the back makes the walk follow classlist. With n = 20 and classlist {2, 5}, head
  // is 2, next[2] is 5 and next[5] is 20. An empty class leaves head at n.
  for (size_t k = st.classlist.size(); k-- > 0;) {
    ls.next[st.classlist[k]] = ls.head;
    ls.head = st.classlist[k];
  }
}

// Loads the same state twice, scores one copy node by node with minlocf_score and the other in a
// single minlocf_scoreclass call, then requires equal lists, priorities, marks and queue order.
TEST(Minlocf, ClassScoringAgreesWithScoringEachNode) {
  OrdEnv e;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    // The sizes cycle through 20, 35, 50, 65 and 80, eight seeds for each.
    ClassState st = randomclassstate(20 + static_cast<int32_t>(seed % 5) * 15, seed);
    LoadedState one, all;
    loadstate(e, st, one);
    loadstate(e, st, all);
    for (int32_t x = one.head; x != st.n; x = one.next[x]) {
      int64_t degree;
      pqueue_insert(&one.w.queue, x, minlocf_score(&one.w, x, &degree));
    }
    // Scratch that goes in as zeros and must come back as zeros, as must emark; both are checked
    // for every node below.
    std::vector<int32_t> zeroed(st.n, 0);
    EXPECT_EQ(minlocf_scoreclass(&all.w, all.head, all.next.data(), zeroed.data()),
              static_cast<int32_t>(st.classlist.size()));
    for (int32_t v = 0; v < st.n; ++v) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " node " << v);
      sgrapht *a = one.l.g, *b = all.l.g;
      // Equal lengths have to be asserted first, because the std::equal below reads a's number of
      // entries from b's list as well.
      ASSERT_EQ(a->iuse[v], b->iuse[v]);
      EXPECT_EQ(a->inel[v], b->inel[v]);
      EXPECT_TRUE(std::equal(a->ilist + a->ifir[v], a->ilist + a->ifir[v] + a->iuse[v],
                             b->ilist + b->ifir[v]));
      EXPECT_EQ(one.w.queue.priority[v], all.w.queue.priority[v]);
      EXPECT_EQ(one.w.mark[v], all.w.mark[v]);
      EXPECT_EQ(all.w.emark[v], 0);
      EXPECT_EQ(zeroed[v], 0);
    }
    // Ties leave the queue in the same order: the class is queued in list order.
    for (int32_t p = 0; p < st.n; ++p) {
      int32_t x, y;
      bool hx = pqueue_head(&one.w.queue, p, &x), hy = pqueue_head(&all.w.queue, p, &y);
      ASSERT_EQ(hx, hy);
      // hx and hy are asserted equal before every turn, so testing hx alone ends the walk of both
      // queues.
      while (hx) {
        ASSERT_EQ(x, y);
        hx = pqueue_next(&one.w.queue, x, &x);
        hy = pqueue_next(&all.w.queue, y, &y);
        ASSERT_EQ(hx, hy);
      }
    }
  }
}

// Classes of a nested dissection of an nx x ny grid: blocks of at most 6
// nodes first, each separator line after the two halves it splits.
int32_t dissectgrid(int32_t nx, int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t next,
                    std::vector<int32_t> &cls) {
  // Ranges are half open. The return value is the next unused class, so a 3 x 3 grid started at 0
  // gives its left column class 0, its right column 1, the middle column 2, and returns 3.
  int32_t w = x1 - x0, h = y1 - y0;
  if (w * h <= 6) {
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) cls[y * nx + x] = next;
    return next + 1;
  }
  // Here w * h is at least 7, so the longer side is at least 3 and neither half is empty: a width
  // of 3 splits at x0 + 1 with one column on each side.
  if (w >= h) {
    int32_t xm = x0 + w / 2;
    next = dissectgrid(nx, x0, xm, y0, y1, next, cls);
    next = dissectgrid(nx, xm + 1, x1, y0, y1, next, cls);
    // next has already passed the classes of both halves, so the separator is numbered above them
    // and is ordered after them.
    for (int32_t y = y0; y < y1; ++y) cls[y * nx + xm] = next;
  } else {
    int32_t ym = y0 + h / 2;
    next = dissectgrid(nx, x0, x1, y0, ym, next, cls);
    next = dissectgrid(nx, x0, x1, ym + 1, y1, next, cls);
    for (int32_t x = x0; x < x1; ++x) cls[ym * nx + x] = next;
  }
  return next + 1;
}

TEST(Minlocf, DissectionClassesGiveTheSameOrderWhateverTheStoreMargin) {
  OrdEnv e;
  // A tight store compacts often, a wide one seldom; compaction only drops
  // entries that no step reads, so the order must not change.
  Graph grid = gridgraph(23, 19);
  std::vector<int32_t> gridcls(grid.n);
  dissectgrid(23, 0, 23, 0, 19, 0, gridcls);
  Graph mesh = withtwins(gridgraph(9, 8), 2);
  for (int32_t v = 0; v < mesh.n; ++v)  // diagonals make larger elements
    if (v + 10 < mesh.n) mesh.edge(v, v + 10);
  std::vector<int32_t> basecls(72), meshcls(mesh.n);
  dissectgrid(9, 0, 9, 0, 8, 0, basecls);
  // Both twins take the class of their base node: nodes 3 and 75 share class basecls[3].
  for (int32_t v = 0; v < mesh.n; ++v) meshcls[v] = basecls[v % 72];
  struct Case {
    const Graph &g;
    const std::vector<int32_t> &cls;
  } cases[] = {{grid, gridcls}, {mesh, meshcls}};
  for (const Case &c : cases) {
    // The wide run is checked against the brute force; the tight run then only needs to equal it.
    PriorityResult wide = priority(e, c.g, c.cls, 6);
    ASSERT_TRUE(ispermutation(wide.order, c.g.n));
    EXPECT_EQ(wide.nnzl, bruteforcesymbolic(c.g, wide.order).nnzl);
    for (int32_t k = 1; k < c.g.n; ++k) EXPECT_LE(c.cls[wide.order[k - 1]], c.cls[wide.order[k]]);
    // With factor 1 the store is exactly as large as the loaded lists.
    PriorityResult tight = priority(e, c.g, c.cls, 1);
    EXPECT_EQ(tight.order, wide.order);
    EXPECT_EQ(tight.nnzl, wide.nnzl);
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
  // Six nodes joined pairwise have 6 * 5 / 2 = 15 entries below the diagonal in any order.
  EXPECT_EQ(r.nnzl, k * (k - 1) / 2);
  // Different class values keep identical neighbourhoods apart.
  Graph pair(2);
  pair.edge(0, 1);
  // Node 1 has the lower class and must come first, although the two nodes are otherwise alike.
  PriorityResult q = priority(e, pair, {1, 0});
  EXPECT_EQ(q.order, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(q.nnzl, 1);
}

// With no nodes the ordering must still succeed and write both counts, since nnzl starts at -1.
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
  // Eliminating leaves first creates no fill, so the best result for a tree is its n - 1 = 149
  // edges.
  EXPECT_EQ(fillof(t, order), t.n - 1);
  EXPECT_EQ(ndense, 0);

  Graph grid = gridgraph(25, 25);
  order = densefirst(e, grid, &ndense);
  ASSERT_TRUE(ispermutation(order, grid.n));
  std::vector<int32_t> natural(grid.n);
  for (int32_t i = 0; i < grid.n; ++i) natural[i] = i;
  // Row by row, the factor fills a band 25 wide; a useful ordering has to need less than half of
  // that.
  EXPECT_LT(fillof(grid, order), fillof(grid, natural) / 2);

  EXPECT_EQ(densefirst(e, Graph(1), &ndense), (std::vector<int32_t>{0}));
}

struct UnconstrainedResult {
  std::vector<int32_t> order;
  int64_t nnzl = -1;
  double flops = -1;
};

// An empty map is passed as null, meaning no merging. Otherwise map[v] names the node that v
// merges into, as blownup builds it.
UnconstrainedResult unconstrained(OrdEnv &e, const Graph &gr,
                                  const std::vector<int32_t> &map = {}) {
  Loaded l;
  load(e, l, gr);
  UnconstrainedResult r;
  r.order.assign(gr.n, -1);
  std::vector<int32_t> work(19 * static_cast<size_t>(gr.n));
  bigint flops;
  EXPECT_EQ(minlocf_unconstrained(l.g, map.empty() ? nullptr : map.data(), r.order.data(),
                                  &r.nnzl, &flops, work.size(), work.data()),
            0);
  r.flops = bigint_todouble(&flops);
  return r;
}

TEST(Minlocf, BatchesOfTwinsKeepTheReportedFillExact) {
  OrdEnv e;
  Graph cycle12(12);
  for (int32_t v = 0; v < 12; ++v) cycle12.edge(v, (v + 1) % 12);
  Graph planted = randomgraph(60, 120, 7);
  // Node 50 + k is first removed from its neighbours' sets and then cleared, so the graph stays
  // symmetric before it takes over the neighbours of k.
  for (int32_t k = 0; k < 10; ++k) {
    // node 50 + k becomes a twin of node k
    for (int32_t u : std::set<int32_t>(planted.nb[50 + k])) {
      planted.nb[u].erase(50 + k);
    }
    planted.nb[50 + k].clear();
    // edge inserts into the sets of 50 + k and u. Neither is nb[k], the set being walked, because
    // k is not its own neighbour.
    for (int32_t u : planted.nb[k])
      if (u != 50 + k) planted.edge(50 + k, u);
  }
  struct Case {
    const char *name;
    Graph g;
  } cases[] = {{"4-cycle", bipartite(2, 2)},
               {"K3,4", bipartite(3, 4)},
               {"K5,5", bipartite(5, 5)},
               {"12-cycle (equal degrees, no twins)", cycle12},
               {"grid with twins", withtwins(gridgraph(6, 5), 3)},
               {"tree with twins", withtwins(randomtree(30, 2), 2)},
               {"random graph with planted twins", planted}};
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    UnconstrainedResult r = unconstrained(e, c.g);
    ASSERT_TRUE(ispermutation(r.order, c.g.n));
    Symbolic s = bruteforcesymbolic(c.g, r.order);
    EXPECT_EQ(r.nnzl, s.nnzl);
    EXPECT_EQ(r.flops, flopsof(s));
  }
  // Twins that are supervariables of weight 3 with neighbours of weight 3.
  for (Graph base : {bipartite(2, 2), bipartite(3, 4), withtwins(gridgraph(4, 3), 2)}) {
    std::vector<int32_t> map;
    Graph g = blownup(base, 3, &map);
    // The graph is passed merged, yet the order must list all g.n nodes and the counts must match
    // the factor of the full, unmerged graph.
    UnconstrainedResult r = unconstrained(e, g, map);
    ASSERT_TRUE(ispermutation(r.order, g.n));
    Symbolic s = bruteforcesymbolic(g, r.order);
    EXPECT_EQ(r.nnzl, s.nnzl) << "n=" << g.n;
    EXPECT_EQ(r.flops, flopsof(s)) << "n=" << g.n;
  }
}

TEST(Minlocf, BatchOrdersTwinsTogetherWithoutRescoring) {
  OrdEnv e;
  // 4-cycle 0-2-1-3-0: {0, 1} and {2, 3} are twins, all of score 1. One at
  // a time, 3 goes first and rescoring puts 1 ahead of 3's twin 2; the
  // batch orders 3 and its twin together, which leaves 0 and 1 adjacent to
  // the new element alone (eliminated with it).
  UnconstrainedResult r = unconstrained(e, bipartite(2, 2));
  ASSERT_TRUE(ispermutation(r.order, 4));
  // Halving sends 0 and 1 to 0, and 2 and 3 to 1, so the check holds whichever twin pair goes
  // first.
  EXPECT_EQ(r.order[0] / 2, r.order[1] / 2);
  // Four edges plus one fill entry: the column counts are 2, 2, 1, 0.
  EXPECT_EQ(r.nnzl, 5);
  // K3,4: the four twins of side b (score 2, below side a's 3) are ordered
  // first, each with side a below it; side a then follows as one clique.
  r = unconstrained(e, bipartite(3, 4));
  ASSERT_TRUE(ispermutation(r.order, 7));
  for (int32_t k = 0; k < 4; ++k) EXPECT_GE(r.order[k], 3);
  // Each of the four twins has the 3 nodes of side a below it, and the clique of side a adds 2 + 1
  // + 0.
  EXPECT_EQ(r.nnzl, 4 * 3 + 3);
}

TEST(Minlocf, StarCentreIsDenseFrom363Nodes) {
  OrdEnv e;
  // The centre has n - 1 neighbours, 361 and then 362, which puts the two sizes on either side of
  // the limit.
  for (int32_t n : {362, 363}) {
    Graph star(n);
    for (int32_t v = 1; v < n; ++v) star.edge(0, v);
    int64_t ndense = -1;
    std::vector<int32_t> order = densefirst(e, star, &ndense);
    ASSERT_TRUE(ispermutation(order, n));
    EXPECT_EQ(ndense, n == 363 ? 1 : 0);
    // A dense node is put at the end of the order. Below the limit the position of the centre is
    // left open, and only the fill is checked.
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
  // nnz is the store size given to sgraph_create, not the degree sum of 4.
  EXPECT_EQ(g->nnz, 8);
  EXPECT_EQ(g->isze[1], 1);  // a node of degree 0 owns a place for itself
  sgraph_addedge(g, 0, 2);
  sgraph_addedge(g, 3, 3);  // a self edge changes nothing
  EXPECT_EQ(g->iuse[0], 1);
  EXPECT_EQ(g->iuse[3], 0);
  // 22 entries per node, the same amount loadstate allocates.
  EXPECT_EQ(sgraph_worksize(g), 88);
  // Initialising with no nodes must neither read the null degrees nor change the node count.
  sgraph_init(g, 0, nullptr);
  EXPECT_EQ(g->n, 4);
  sgraph_free(&g);
  EXPECT_EQ(g, nullptr);
  sgrapht *empty = sgraph_create(e.sys, e.buf, 0, 0);
  ASSERT_NE(empty, nullptr);
  // The unconstrained entry asks for at least one entry even without nodes, while sgraph_worksize
  // goes down to 0.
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
  // A result of 1 reports the refusal. The list of node 0 must survive it, so its length and
  // content are checked next, through ifir rather than a remembered position.
  EXPECT_EQ(sgraph_ensurespace(g, status.data(), 0, 50), 1);
  EXPECT_EQ(g->iuse[0], 1);
  EXPECT_EQ(g->ilist[g->ifir[0]], 1);
  sgraph_free(&g);
}

}  // namespace
