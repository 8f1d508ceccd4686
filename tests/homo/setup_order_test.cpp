// Orderings of the set-up and their predicted cost, checked against a
// brute-force elimination of the normal-matrix pattern and of the augmented
// system with its column nodes.
#include "homo_fixture.h"

namespace {

// True exactly when the m entries are distinct and lie in 0..m-1, so m = 0 passes. The range tests
// stand before seen[perm[i]] because the short circuit keeps a bad entry from indexing outside the
// vector.
bool ispermutation(const int32_t *perm, int32_t m) {
  std::vector<int32_t> seen(m, 0);
  for (int32_t i = 0; i < m; ++i) {
    if (perm[i] < 0 || perm[i] >= m || seen[perm[i]]) return false;
    seen[perm[i]] = 1;
  }
  return true;
}

// The augmented system of the named node classes, rows in the order perm.
std::vector<std::set<int32_t>> augmented(const Problem &p, const std::vector<int32_t> &adense,
                                         const std::vector<int32_t> &wdense,
                                         const std::vector<int32_t> &pdense,
                                         const std::vector<int32_t> &perm) {
  // perm[i] is the row at position i and pos is its inverse. Edges below go through pos, so the
  // result is already in elimination order and changes whenever perm does.
  std::vector<int32_t> pos(p.m);
  for (int32_t i = 0; i < p.m; ++i) pos[perm[i]] = i;
  std::vector<std::set<int32_t>> extra, dense;
  auto indiag = [&](int32_t j) { return p.diag.empty() || p.diag[j] != 0; };
  // A sparse column of one entry gets no node, since it would couple its row to no other. Blocks,
  // low-rank images and dense columns have no such size test and get a node at any length. A
  // column with diag 0 gets none, dense or not.
  for (int32_t j = 0; j < p.n(); ++j)
    if (indiag(j) && adense[j] == 0 && p.acols[j].size() >= 2)
      extra.emplace_back(p.acols[j].begin(), p.acols[j].end());
  for (auto &b : p.blocks) extra.emplace_back(b.begin(), b.end());
  for (int32_t k = 0; k < p.nw(); ++k)
    if (wdense[k] == 0) extra.push_back(imagerows(p, p.W[k], &adense));
  for (int32_t j = 0; j < p.n(); ++j)
    if (indiag(j) && adense[j] != 0) dense.emplace_back(p.acols[j].begin(), p.acols[j].end());
  for (int32_t k = 0; k < p.nw(); ++k)
    if (wdense[k] != 0) dense.push_back(imagerows(p, p.W[k], &adense));
  // Node numbers run extra nodes, rows by position, dense nodes. With 5 extra nodes, 4 rows and 2
  // dense nodes, the extras are 0..4, the rows 5..8, the dense nodes 9..10 and total is 11.
  int32_t w = static_cast<int32_t>(extra.size()), total = w + p.m + static_cast<int32_t>(dense.size());
  std::vector<std::set<int32_t>> adj(total);
  auto edge = [&](int32_t a, int32_t b) {
    // A row lying in both images of a pair would otherwise become its own neighbour; the lists
    // here leave the diagonal out.
    if (a == b) return;
    adj[a].insert(b);
    adj[b].insert(a);
  };
  for (int32_t e = 0; e < w; ++e)
    for (int32_t r : extra[e]) edge(e, w + pos[r]);
  for (size_t e = 0; e < dense.size(); ++e)
    for (int32_t r : dense[e]) edge(w + p.m + static_cast<int32_t>(e), w + pos[r]);
  // Pairs have no node of their own: they join rows directly, each p row with each q row. Images
  // {0,1,2,3} and {2,3} give the edges 0-2, 0-3, 1-2, 1-3 and 2-3 but not 0-1. A dense pair adds
  // nothing.
  for (int32_t j = 0; j < p.np(); ++j) {
    if (pdense[j] != 0) continue;
    for (int32_t a : imagerows(p, p.P[j], &adense))
      for (int32_t b : imagerows(p, p.Q[j], &adense)) edge(w + pos[a], w + pos[b]);
  }
  return adj;
}

std::vector<int32_t> identity(int32_t n) {
  std::vector<int32_t> v(n);
  for (int32_t i = 0; i < n; ++i) v[i] = i;
  return v;
}

TEST(SetupOrder, OrderCostCountsTheFactorOfAPermutation) {
  Problem p = randomproblem(21, 60, 90, 4, 0, 5, 4, 2);
  Fac s(p);
  s.patterns();
  ipfacsetup_data d = s.data();
  auto a = flags(p.n()), w = flags(p.nw()), q = flags(p.np());
  ipfacgrapht g{};
  // The 1 asks for the compressed graph too; the check of cfirst and cnext further down depends on
  // it.
  ASSERT_EQ(0, ipfacsetup_normalgraph(s.f, &d, a.data(), w.data(), q.data(), 1, &g));
  std::mt19937_64 gen(3);
  std::vector<int32_t> perm = identity(p.m);
  for (int pass = 0; pass < 3; ++pass) {
    std::shuffle(perm.begin(), perm.end(), gen);
    std::vector<int32_t> parent(p.m), counts(p.m);
    // Starts at a value no count can have, so a call that left it unset would fail the comparison.
    int64_t fnnz = -1;
    bigint work;
    ASSERT_EQ(0, ipfacsetup_ordercost(s.sys, s.buf, &g, perm.data(), parent.data(), counts.data(),
                                      &fnnz, &work));
    auto want = eliminate(normalpattern(p, a, w, q), perm);
    EXPECT_EQ(sum(want), fnnz);
    EXPECT_EQ(flops(want), bigint_todouble(&work));
  }
  // The fill-reducing order keeps the rows of a compressed node together.
  std::vector<int32_t> perm2(p.m);
  int32_t aside = -1;
  ASSERT_EQ(0, ipfacsetup_mlorder(s.f, &g, perm2.data(), &aside));
  ASSERT_TRUE(ispermutation(perm2.data(), p.m));
  std::vector<int32_t> pos(p.m);
  for (int32_t i = 0; i < p.m; ++i) pos[perm2[i]] = i;
  // A compressed node is a chain from cfirst through cnext that ends at the value m. Its rows must
  // take consecutive positions in chain order: a head at position 5 with two followers needs 5, 6,
  // 7.
  for (int32_t c = 0; c < g.ncomp; ++c) {
    int32_t at = pos[g.cfirst[c]];
    for (int32_t x = g.cfirst[c]; x != p.m; x = g.cnext[x]) EXPECT_EQ(at++, pos[x]);
  }
  ipfacsetup_freegraph(s.sys, &g);

  // No rows: nothing to count.
  ipfacgrapht empty{};
  // The nonzero start shows that the call writes the zero itself, even with an empty graph and
  // null arrays.
  int64_t fnnz = 7;
  bigint work;
  EXPECT_EQ(0, ipfacsetup_ordercost(s.sys, s.buf, &empty, nullptr, nullptr, nullptr, &fnnz, &work));
  EXPECT_EQ(0, fnnz);
  EXPECT_EQ(0.0, bigint_todouble(&work));
}

// Evaluates the plain candidate of a problem and checks the prediction.
void checkevaluation(const Problem &p, const std::vector<int32_t> &a, const std::vector<int32_t> &w,
                     const std::vector<int32_t> &q) {
  Fac s(p);
  s.patterns();
  ipfacsetup_data d = s.data();
  auto rep = s.identityrepmap();
  ipfacgrapht g{};
  ASSERT_EQ(0, ipfacsetup_normalgraph(s.f, &d, a.data(), w.data(), q.data(), 1, &g));
  std::vector<int32_t> perm(p.m);
  ipfacsetup_prediction pred;
  // The null argument is the place of the row labels, so the order comes from the graph g. perm is
  // output here, and the brute-force counts below must use this very order to be comparable.
  ASSERT_EQ(0, ipfacsetup_evalorder(s.f, &d, rep.data(), a.data(), w.data(), q.data(), &g,
                                    nullptr, perm.data(), &pred));
  ASSERT_TRUE(ispermutation(perm.data(), p.m));
  // One flag in any of the three classes switches the expected prediction from the graph of the
  // rows to the augmented system.
  bool anydense = std::count(a.begin(), a.end(), 1) + std::count(w.begin(), w.end(), 1) +
                      std::count(q.begin(), q.end(), 1) > 0;
  if (!anydense) {
    // Graph alone: the simple measure plus the factor of the graph.
    int64_t simple = 0;
    // One unit per row of each item that forms the matrix: column {0,1} adds 2, column {3} adds 0
    // because it reaches only the diagonal. This sum is both the expected lower count and the part
    // of fnnz that comes on top of the factor.
    for (int32_t j = 0; j < p.n(); ++j)
      if (p.acols[j].size() >= 2) simple += static_cast<int64_t>(p.acols[j].size());
    for (auto &b : p.blocks) simple += static_cast<int64_t>(b.size());
    for (auto &x : p.W) simple += static_cast<int64_t>(imagerows(p, x).size());
    auto want = eliminate(normalpattern(p, a, w, q), perm);
    EXPECT_EQ(simple, pred.lower);
    EXPECT_EQ(simple + sum(want), pred.fnnz);
    EXPECT_EQ(flops(want) + bigint_todouble(&g.work), bigint_todouble(&pred.work));
    EXPECT_EQ(p.m + 1, pred.nodes);
  } else {
    // Augmented system in its given order: extra nodes, rows, dense nodes.
    auto adj = augmented(p, a, w, q, perm);
    // The rows already sit at their places from perm, so eliminating in index order is enough;
    // applying perm again would permute twice.
    auto want = eliminate(adj, identity(static_cast<int32_t>(adj.size())));
    int64_t degsum = 0;
    for (auto &x : adj) degsum += static_cast<int64_t>(x.size());
    EXPECT_EQ(static_cast<int32_t>(adj.size()), pred.nodes);
    // Each edge is stored in the lists of both its ends, hence the half.
    EXPECT_EQ(degsum / 2, pred.lower);
    EXPECT_EQ(sum(want), pred.fnnz);
    EXPECT_EQ(flops(want), bigint_todouble(&pred.work));
  }
  EXPECT_GE(pred.roots, 1);
  EXPECT_GE(pred.height, 1);
  ipfacsetup_freegraph(s.sys, &g);
}

TEST(SetupOrder, PredictionMatchesTheBruteForceFactor) {
  struct Case {
    uint64_t seed;
    int32_t m, n, nw, np, nb;
  } cases[] = {{31, 40, 60, 0, 0, 0}, {32, 80, 120, 6, 4, 3}, {33, 120, 90, 10, 5, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.seed);
    Problem p = randomproblem(c.seed, c.m, c.n, 4, 2, c.nw, c.np, c.nb);
    checkevaluation(p, flags(p.n()), flags(p.nw()), flags(p.np()));
    // The second run marks A columns 0 and 1 dense, so it takes the augmented branch even in the
    // first case, which has no low-rank columns or pairs to flag.
    auto a = flags(p.n(), {0, 1});
    auto w = flags(p.nw());
    if (p.nw() > 0) w[0] = 1;
    auto q = flags(p.np());
    if (p.np() > 1) q[1] = 1;
    checkevaluation(p, a, w, q);
  }
}

// Each column leaves out one row, k % 10, so columns 10 and 11 repeat 0 and 1. Rows 0 and 1 are
// missing from two columns each and still share 8 of the 12; no two rows share fewer, so all rows
// are connected.
TEST(SetupOrder, NearlyCompleteGraphKeepsTheNaturalOrder) {
  Problem p;
  p.m = 10;
  for (int32_t k = 0; k < 12; ++k) {
    std::vector<int32_t> c;
    for (int32_t r = 0; r < p.m; ++r)
      if (r != k % p.m) c.push_back(r);
    p.acols.push_back(c);
  }
  checkevaluation(p, flags(p.n()), flags(0), flags(0));
  Fac s(p);
  s.patterns();
  ipfacsetup_data d = s.data();
  auto a = flags(p.n()), none = flags(0), rep = s.identityrepmap();
  ipfacgrapht g{};
  ASSERT_EQ(0, ipfacsetup_normalgraph(s.f, &d, a.data(), none.data(), none.data(), 1, &g));
  std::vector<int32_t> perm(p.m);
  ipfacsetup_prediction pred;
  ASSERT_EQ(0, ipfacsetup_evalorder(s.f, &d, rep.data(), a.data(), none.data(), none.data(), &g,
                                    nullptr, perm.data(), &pred));
  // checkevaluation accepts any permutation whose cost is predicted correctly, so the natural
  // order needs this check of its own.
  EXPECT_EQ(identity(p.m), perm);
  ipfacsetup_freegraph(s.sys, &g);
}

TEST(SetupOrder, LabelledRowsStayInLabelOrder) {
  Problem p = randomproblem(41, 60, 80, 3, 1, 4, 2, 2);
  Fac s(p);
  s.patterns();
  ipfacsetup_data d = s.data();
  auto a = flags(p.n(), {0}), w = flags(p.nw()), q = flags(p.np()), rep = s.identityrepmap();
  std::vector<int32_t> labels(p.m), perm(p.m);
  // Rows 0, 1, 2, 3 get labels 0, 3, 2, 1, and so on in fours. The natural order breaks the label
  // order already at row 2, so an untouched identity would fail. Within a label the order is left
  // free.
  for (int32_t r = 0; r < p.m; ++r) labels[r] = (r * 7) % 4;
  ipfacsetup_borderedorder(s.f, &d, rep.data(), a.data(), w.data(), q.data(), labels.data(),
                           perm.data());
  ASSERT_TRUE(ispermutation(perm.data(), p.m));
  for (int32_t i = 1; i < p.m; ++i) EXPECT_LE(labels[perm[i - 1]], labels[perm[i]]);

  // The augmented system from labels: groups and sorted symmetric lists.
  ipfacsetup_augmented aug{};
  ASSERT_EQ(0, ipfacsetup_augmentedgraph(s.f, &d, rep.data(), a.data(), w.data(), q.data(),
                                         labels.data(), perm.data(), &aug));
  ASSERT_EQ(3 + 3, aug.ngroups);  // extra nodes, labels 0..3, dense nodes
  for (int32_t i = 1; i < p.m; ++i) EXPECT_LE(labels[perm[i - 1]], labels[perm[i]]);
  // Has to follow the call above: the row nodes are numbered from perm as that call leaves it.
  auto adj = augmented(p, a, w, q, perm);
  int32_t total = static_cast<int32_t>(adj.size()), sizes = 0;
  for (int32_t k = 0; k < aug.ngroups; ++k) sizes += aug.groupsize[k];
  EXPECT_EQ(total, sizes);
  for (int32_t v = 0; v < total; ++v) {
    std::set<int32_t> l = adj[v];
    // The lists of the library hold the node itself in its sorted place, while augmented() leaves
    // it out.
    l.insert(v);
    EXPECT_EQ(std::vector<int32_t>(l.begin(), l.end()),
              std::vector<int32_t>(aug.adj + aug.start[v], aug.adj + aug.start[v] + aug.cnt[v]));
  }
  ipfacsetup_freeaugmented(s.sys, &aug);

  // The candidate ordered from the labels alone.
  ipfacsetup_prediction pred;
  // No graph is passed this time, only labels, and perm is written anew. The earlier total still
  // holds for the node count, as it depends on the flags and not on the order of the rows.
  ASSERT_EQ(0, ipfacsetup_evalorder(s.f, &d, rep.data(), a.data(), w.data(), q.data(), nullptr,
                                    labels.data(), perm.data(), &pred));
  ASSERT_TRUE(ispermutation(perm.data(), p.m));
  for (int32_t i = 1; i < p.m; ++i) EXPECT_LE(labels[perm[i - 1]], labels[perm[i]]);
  EXPECT_EQ(total, pred.nodes);
}

}  // namespace
