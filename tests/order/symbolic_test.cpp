// Elimination tree, postorder, column counts and the tree utilities against
// a brute-force symbolic factorization.
#include "order/symord.h"

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "ordfixture.h"

namespace {

// Lower (rows > column) and upper (rows < column) patterns of P A P^T.
struct Permuted {
  Lists lower, upper;
};

// New index k stands for old node perm[k], and inv turns an old node into its new index. With perm
// = {2, 0, 1}, inv is {1, 2, 0}, so an old edge 0-2 becomes 1-0 and shows up as row 1 in lower
// column 0 and as row 0 in upper column 1.
Permuted permuted(const Graph &g, const std::vector<int32_t> &perm) {
  int32_t n = g.n;
  std::vector<int32_t> inv(n);
  for (int32_t k = 0; k < n; ++k) inv[perm[k]] = k;
  Graph h(n);
  for (int32_t v = 0; v < n; ++v)
    for (int32_t u : g.nb[v]) h.edge(inv[v], inv[u]);
  Permuted p;
  for (int32_t j = 0; j < n; ++j) {
    // Starts are taken before the column's entries are appended and lengths after, so an empty
    // column keeps a valid start with length 0.
    p.lower.start.push_back(static_cast<int64_t>(p.lower.adj.size()));
    p.upper.start.push_back(static_cast<int64_t>(p.upper.adj.size()));
    for (int32_t i : h.nb[j]) (i > j ? p.lower.adj : p.upper.adj).push_back(i);
    p.lower.len.push_back(static_cast<int32_t>(p.lower.adj.size() - p.lower.start[j]));
    p.upper.len.push_back(static_cast<int32_t>(p.upper.adj.size() - p.upper.start[j]));
  }
  return p;
}

// std::shuffle may give different permutations under different standard libraries, so tests must
// compare with a reference computed from the same permutation, not with stored results.
std::vector<int32_t> shuffled(int32_t n, uint32_t seed) {
  std::vector<int32_t> p(n);
  for (int32_t i = 0; i < n; ++i) p[i] = i;
  std::shuffle(p.begin(), p.end(), std::mt19937(seed));
  return p;
}

TEST(SymordSymbolic, TreeAndCountsMatchBruteForceOnRandomPatterns) {
  OrdEnv e;
  struct Case {
    int32_t n, m;
  } cases[] = {{1, 0}, {2, 1}, {10, 0}, {12, 30}, {40, 60}, {80, 400}, {150, 300}};
  for (const Case &c : cases)
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      Graph g = randomgraph(c.n, c.m, seed * 7 + c.n);
      std::vector<int32_t> perm = shuffled(c.n, seed);
      Symbolic ref = bruteforcesymbolic(g, perm);
      Permuted p = permuted(g, perm);
      std::vector<int32_t> parent(c.n), counts(c.n), work(8 * c.n + 3);
      symord_symbolic(e.sys, c.n, p.lower.len.data(), p.lower.start.data(), p.lower.adj.data(),
                      p.upper.len.data(), p.upper.start.data(), p.upper.adj.data(),
                      parent.data(), counts.data(), 3, work.size(), work.data());
      EXPECT_EQ(parent, ref.parent) << "n=" << c.n << " seed=" << seed;
      EXPECT_EQ(counts, ref.counts) << "n=" << c.n << " seed=" << seed;

      // The permuted forms take the full pattern and the permutation.
      Lists full = tolists(g, true);
      std::vector<int32_t> inv(c.n);
      for (int32_t k = 0; k < c.n; ++k) inv[perm[k]] = k;
      std::vector<int32_t> parent2(c.n), counts2(c.n);
      ASSERT_EQ(symord_symbolicperm(e.sys, c.n, full.len.data(), full.start.data(),
                                    full.adj.data(), perm.data(), inv.data(), parent2.data(),
                                    counts2.data(), 0, work.size(), work.data()),
                0);
      EXPECT_EQ(counts2, ref.counts);
      // Starting at -1 makes a count that was not written show up, since the reference is at least
      // 0.
      int64_t nnzl = -1;
      bigint flops;
      ASSERT_EQ(symord_symbolicinvperm(e.sys, c.n, full.len.data(), full.start.data(),
                                       full.adj.data(), inv.data(), nullptr, &nnzl, &flops, 0,
                                       work.size(), work.data()),
                0);
      EXPECT_EQ(nnzl, ref.nnzl);
      // Counts leave out the diagonal, and a column with x entries adds x(x + 1): counts {2, 1, 0}
      // give 6 + 2 + 0 = 8. With n at most 150 the sum is an integer that a double holds exactly,
      // so the test can ask for equality.
      double f = 0;
      for (int32_t x : ref.counts) f += static_cast<double>(x) * (x + 1);
      EXPECT_EQ(bigint_todouble(&flops), f);
    }
}

TEST(SymordSymbolic, DiagonalAndDensePatterns) {
  OrdEnv e;
  const int32_t n = 6;
  std::vector<int32_t> parent(n), counts(n), post(n), work(7 * n);
  std::vector<int32_t> identity(n);
  for (int32_t i = 0; i < n; ++i) identity[i] = i;

  // Without edges every node is a root, marked by parent n, and a forest of roots only keeps its
  // natural order as postorder.
  Graph diag(n);
  Permuted d = permuted(diag, identity);
  int64_t nnzl = -1;
  bigint flops;
  symord_symbolicflops(e.sys, n, d.lower.len.data(), d.lower.start.data(), d.lower.adj.data(),
                       d.upper.len.data(), d.upper.start.data(), d.upper.adj.data(),
                       parent.data(), &nnzl, &flops, 0, work.size(), work.data());
  EXPECT_EQ(nnzl, 0);
  EXPECT_EQ(bigint_todouble(&flops), 0.0);
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(parent[i], n);
  symord_postorder(e.sys, n, parent.data(), post.data(), 0, work.size(), work.data());
  EXPECT_EQ(post, identity);

  // In the dense pattern the first entry below each diagonal is the next row, so the tree is the
  // path from 0 to 5 and the counts are 5, 4, 3, 2, 1, 0.
  Graph full(n);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < i; ++j) full.edge(i, j);
  Permuted f = permuted(full, identity);
  symord_etree(e.sys, n, f.upper.len.data(), f.upper.start.data(), f.upper.adj.data(),
               parent.data(), 0, work.size(), work.data());
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(parent[i], i + 1 < n ? i + 1 : n);
  // The natural order of a path is a postorder, so no postorder is needed.
  symord_colcounts(e.sys, n, f.lower.len.data(), f.lower.start.data(), f.lower.adj.data(),
                   parent.data(), nullptr, counts.data(), 0, work.size(), work.data());
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(counts[i], n - 1 - i);

  std::vector<int32_t> ccnt(n), cstart(n), clist(n), super(n);
  symord_treechildren(e.sys, n, n, parent.data(), ccnt.data(), cstart.data(), clist.data());
  ASSERT_EQ(symord_treechains(e.sys, e.buf, n, parent.data(), ccnt.data(), cstart.data(),
                              clist.data(), counts.data(), super.data()),
            0);
  // Counts drop by one at each step up the path, so all six nodes share chain 0. The height below
  // counts nodes, not edges, and is therefore 6.
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(super[i], 0);
  int32_t roots = 0, height = 0;
  symord_etreestats(e.sys, n, parent.data(), &roots, &height, 0, work.size(), work.data());
  EXPECT_EQ(roots, 1);
  EXPECT_EQ(height, n);
}

// Chains of elimination forests: every chain is a path up the tree along
// which the column count drops by one per step, the longest such path
// below a node continues its chain, and no chain could be extended
// downwards by a child it left out.
void checkchains(OrdEnv &e, const std::vector<int32_t> &parent, const std::vector<int32_t> &counts)
{
  int32_t n = static_cast<int32_t>(parent.size());
  // Chain labels start at -1 so that a node left without a chain fails the check below.
  std::vector<int32_t> ccnt(n), cstart(n), clist(n), chain(n, -1);
  symord_treechildren(e.sys, n, n, parent.data(), ccnt.data(), cstart.data(), clist.data());
  ASSERT_EQ(symord_treechains(e.sys, e.buf, n, parent.data(), ccnt.data(), cstart.data(),
                              clist.data(), counts.data(), chain.data()),
            0);
  // below[v]: the child of v in v's chain, n when v is the chain's bottom.
  std::vector<int32_t> below(n, n);
  int32_t nchain = 0;
  for (int32_t v = 0; v < n; ++v) {
    ASSERT_GE(chain[v], 0);
    nchain = std::max(nchain, chain[v] + 1);
    int32_t p = parent[v];
    if (p == n || chain[p] != chain[v]) continue;
    EXPECT_EQ(counts[p] + 1, counts[v]) << v;
    EXPECT_EQ(below[p], n) << "two children of " << p << " in its chain";
    below[p] = v;
  }
  // Each chain has exactly one top (a root, or a node whose parent is in
  // another chain), so the chains are paths.
  std::vector<int32_t> tops(nchain, 0);
  for (int32_t v = 0; v < n; ++v)
    if (parent[v] == n || chain[parent[v]] != chain[v]) ++tops[chain[v]];
  for (int32_t k = 0; k < nchain; ++k) EXPECT_EQ(tops[k], 1) << "chain " << k;
  std::vector<int32_t> length(n, 0);  // nodes of v's chain from v down
  // Zero means not computed yet, as a real length is at least 1. The recursion follows below
  // towards the leaves and ends at a node whose below is n; stored lengths spare repeated walks.
  std::function<int32_t(int32_t)> len = [&](int32_t v) {
    if (length[v] == 0) length[v] = 1 + (below[v] == n ? 0 : len(below[v]));
    return length[v];
  };
  for (int32_t v = 0; v < n; ++v) {
    // Lengths are compared, not child numbers, so ties may be broken either way. If v has count 2
    // and children with counts 3, 3 and 4 whose chains have lengths 4, 2 and 6, the best is 4,
    // because the last child's count is not one above v's.
    int32_t best = 0;
    for (int32_t q = cstart[v]; q < cstart[v] + ccnt[v]; ++q) {
      int32_t x = clist[q];
      if (counts[x] == counts[v] + 1) best = std::max(best, len(x));
    }
    EXPECT_EQ(below[v] == n ? 0 : len(below[v]), best) << v;
  }
}

TEST(SymordSymbolic, ChainsOfEliminationForests)
{
  OrdEnv e;
  // Forests of symbolic factorizations of random graphs.
  struct Case {
    int32_t n, edges;
    uint32_t seed;
  } cases[] = {{1, 0, 1}, {12, 0, 2}, {30, 25, 3}, {40, 60, 4}, {60, 200, 5}, {80, 90, 6}};
  for (const Case &c : cases) {
    // checkchains does not print its case, so the trace names the seed when one of its checks
    // fails.
    SCOPED_TRACE(c.seed);
    std::vector<int32_t> identity(c.n);
    for (int32_t i = 0; i < c.n; ++i) identity[i] = i;
    Symbolic sym = bruteforcesymbolic(randomgraph(c.n, c.edges, c.seed), identity);
    checkchains(e, sym.parent, sym.counts);
  }
  // Bushy forests where many siblings could continue their parent's chain.
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    int32_t n = 5 + static_cast<int32_t>(rng() % 60);
    std::vector<int32_t> parent(n, n), counts(n, 0);
    // Parents have a higher index than their children, and the last node stays a root. For n = 10
    // and v = 7 the parent is 8 or 9; about one node in ten becomes an extra root.
    for (int32_t v = 0; v + 1 < n; ++v)
      if (rng() % 10 != 0) parent[v] = v + 1 + static_cast<int32_t>(rng() % std::min(4, n - 1 - v));
    // Going down from the last node sets a parent's count before its children need it. A step of 1
    // allows the child to continue the chain and a step of 2 forbids it.
    for (int32_t v = n - 1; v >= 0; --v)
      counts[v] = parent[v] == n ? static_cast<int32_t>(rng() % 5)
                                 : counts[parent[v]] + (rng() % 3 == 0 ? 2 : 1);
    checkchains(e, parent, counts);
  }
}

TEST(SymordSymbolic, ChildListsHeightAndComponentsOfAForest) {
  OrdEnv e;
  // Forest: 0,1 -> 2 -> 4 (root); 3 -> 4; 5 alone.
  const int32_t n = 6;
  std::vector<int32_t> parent = {2, 2, 4, 4, n, n};
  std::vector<int32_t> cnt(n), start(n), list(n);
  symord_treechildren(e.sys, n, n, parent.data(), cnt.data(), start.data(), list.data());
  EXPECT_EQ(cnt, (std::vector<int32_t>{0, 0, 2, 0, 2, 0}));
  // Each start is the sum of the counts before it, so childless nodes get one too: node 4 starts
  // at 2, after the two children of node 2.
  EXPECT_EQ(start, (std::vector<int32_t>{0, 0, 0, 2, 2, 4}));
  EXPECT_EQ(std::vector<int32_t>(list.begin(), list.begin() + 4),
            (std::vector<int32_t>{0, 1, 2, 3}));
  std::vector<int32_t> work(3 * n), post(n);
  int32_t roots = 0, height = 0;
  symord_etreestats(e.sys, n, parent.data(), &roots, &height, 0, work.size(), work.data());
  EXPECT_EQ(roots, 2);
  EXPECT_EQ(height, 3);
  symord_postorder(e.sys, n, parent.data(), post.data(), 0, work.size(), work.data());
  EXPECT_EQ(post, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));

  std::vector<int32_t> roots_only(n, n);
  symord_treechildren(e.sys, n, n, roots_only.data(), cnt.data(), start.data(), list.data());
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(cnt[i] + start[i], 0);

  Graph g(n);
  g.edge(0, 2);
  g.edge(2, 4);
  g.edge(1, 3);
  Lists l = tolists(g, false);
  std::vector<int32_t> comp(n);
  ASSERT_EQ(symord_components(e.sys, n, e.buf, l.len.data(), l.start.data(), l.adj.data(),
                              comp.data()),
            0);
  // Components are numbered by their lowest node: {0, 2, 4}, then {1, 3}, then the lone 5.
  EXPECT_EQ(comp, (std::vector<int32_t>{0, 1, 0, 1, 0, 2}));
}

TEST(SymordSymbolicDeath, ShortWorkArrayIsFatal) {
  OrdEnv e;
  // The forest test gives symord_postorder 3n entries; here 8 is one short of 3 * 3. EXPECT_DEATH
  // runs the call in a child process, and the empty pattern accepts whatever message it prints.
  std::vector<int32_t> parent = {1, 2, 3}, post(3), work(8);
  EXPECT_DEATH(symord_postorder(e.sys, 3, parent.data(), post.data(), 0, work.size(), work.data()),
               "");
}

}  // namespace
