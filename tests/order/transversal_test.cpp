// Maximum transversals, block triangular form, block orderings and the
// small utilities.
#include <cmath>
#include <functional>
#include <limits>

#include "order/blkord.h"
#include "order/ordc.h"
#include "ordfixture.h"

namespace {

// A sparse vector-set record over the test's arrays (pattern only).
spmatt view(int32_t nvec, int32_t vlen, int64_t *begin, int64_t *end, int32_t *index) {
  // The record borrows the caller's arrays, which must outlive it; value-initialization leaves the
  // fields not set here zero or null.
  spmatt s{};
  s.nvec = s.maxnvec = nvec;
  s.vlen = s.maxvlen = vlen;
  s.begin = begin;
  s.end = end;
  s.index = index;
  return s;
}

// Column-wise m x n pattern and its row-wise copy.
struct Rect {
  int32_t m, n;
  std::vector<std::vector<int32_t>> cols;
  std::vector<int32_t> cnt, idx, rcnt, ridx;
  std::vector<int64_t> start, rstart;
  std::vector<int64_t> begin, end, rbegin, rend;
  spmatt colstore{}, rowstore{};
  // Going through the columns in ascending order makes each row list ascending too. The views are
  // taken last, since push_back may move the vectors' storage; they point into this object's own
  // vectors and hold while those stay unchanged.
  Rect(int32_t rows, std::vector<std::vector<int32_t>> c) : m(rows), n((int32_t)c.size()), cols(c) {
    std::vector<std::vector<int32_t>> rows_(m);
    for (int32_t j = 0; j < n; ++j) {
      start.push_back((int64_t)idx.size());
      begin.push_back((int64_t)idx.size());
      for (int32_t r : cols[j]) {
        idx.push_back(r);
        rows_[r].push_back(j);
      }
      cnt.push_back((int32_t)cols[j].size());
      end.push_back((int64_t)idx.size());
    }
    for (int32_t r = 0; r < m; ++r) {
      rstart.push_back((int64_t)ridx.size());
      rbegin.push_back((int64_t)ridx.size());
      for (int32_t c : rows_[r]) ridx.push_back(c);
      rcnt.push_back((int32_t)rows_[r].size());
      rend.push_back((int64_t)ridx.size());
    }
    colstore = view(n, m, begin.data(), end.data(), idx.data());
    rowstore = view(m, n, rbegin.data(), rend.data(), ridx.data());
  }
  bool has(int32_t r, int32_t c) const {
    return std::find(cols[c].begin(), cols[c].end(), r) != cols[c].end();
  }
};

Rect randomrect(int32_t m, int32_t n, int32_t perc, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::vector<int32_t>> c(n);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t r = 0; r < m; ++r)
      if (static_cast<int32_t>(rng() % 100) < perc) c[j].push_back(r);
  return Rect(m, c);
}

// Kuhn's augmenting paths: the size of a maximum matching.
int32_t referencematching(const Rect &a) {
  std::vector<int32_t> rowof(a.m, -1);
  int32_t size = 0;
  for (int32_t j = 0; j < a.n; ++j) {
    // seen is cleared for each starting column, so one search tries a row at most once and must
    // end.
    std::vector<char> seen(a.m, 0);
    std::function<bool(int32_t)> augment = [&](int32_t c) {
      for (int32_t r : a.cols[c]) {
        if (seen[r]) continue;
        seen[r] = 1;
        // A taken row can still be won if its column finds another one. With columns {0, 1} and
        // {0}, column 0 takes row 0; column 1 then wants it, column 0 moves to row 1 and both are
        // matched.
        if (rowof[r] < 0 || augment(rowof[r])) {
          rowof[r] = c;
          return true;
        }
      }
      return false;
    };
    if (augment(j)) ++size;
  }
  return size;
}

std::vector<int32_t> iota(int32_t n) {
  std::vector<int32_t> v(n);
  for (int32_t i = 0; i < n; ++i) v[i] = i;
  return v;
}

TEST(Transversal, MatchesAReferenceOnRandomPatterns) {
  OrdEnv e;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    // Densities run from 3 to 11 per cent (seed 8 gives 11) and m differs from n, so unmatched
    // rows or columns are part of the test.
    int32_t m = 5 + seed * 3, n = 4 + (seed * 7) % 25, perc = 3 + seed % 9;
    Rect a = randomrect(m, n, perc, seed);
    int32_t ref = referencematching(a);

    std::vector<int32_t> rows = iota(m), cols = iota(n);
    int32_t matched = -1;
    int64_t work = -1;
    ASSERT_EQ(ordc_maxtran(e.sys, e.buf, m, a.cnt.data(), a.start.data(), a.idx.data(), m,
                           rows.data(), n, cols.data(), &matched, &work),
              0);
    EXPECT_EQ(matched, ref) << "seed " << seed;
    // The call permutes both lists in place, with matched pairs at equal positions at the front.
    // The size could be right with wrong pairs, so each pair must be an actual entry.
    for (int32_t t = 0; t < matched; ++t) EXPECT_TRUE(a.has(rows[t], cols[t]));
    EXPECT_TRUE(ispermutation(rows, m));
    EXPECT_TRUE(ispermutation(cols, n));

    // The same on 32-bit starts.
    std::vector<int32_t> start32(a.start.begin(), a.start.end());
    std::vector<int32_t> rows32 = iota(m), cols32 = iota(n);
    ASSERT_EQ(ordc_maxtran(e.sys, e.buf, m, a.cnt.data(), start32.data(), a.idx.data(), m,
                           rows32.data(), n, cols32.data(), &matched, &work),
              0);
    EXPECT_EQ(matched, ref);

    std::vector<int32_t> rset = iota(m), inv = iota(m), cset = iota(n);
    std::vector<int32_t> wk(4 * m + a.m + n + 1);
    int32_t mt = blkord_maxtran(e.sys, &a.colstore, m, rset.data(), inv.data(), n, cset.data(),
                                nullptr, wk.size(), wk.data());
    EXPECT_EQ(mt, ref) << "seed " << seed;
    for (int32_t t = 0; t < mt; ++t) EXPECT_TRUE(a.has(rset[t], cset[t]));
    // inv must still give each row's position in rset after the rows have been moved.
    for (int32_t i = 0; i < m; ++i) EXPECT_EQ(inv[rset[i]], i);
    EXPECT_TRUE(ispermutation(cset, n));

    std::vector<int32_t> gr = iota(m), gi = iota(m), gc = iota(n);
    int32_t g = blkord_greedymatch(e.sys, &a.colstore, m, gr.data(), gi.data(), n, gc.data(),
                                   nullptr, wk.size(), wk.data());
    // A greedy matching is valid but need not be maximum, so the reference is only an upper bound.
    EXPECT_LE(g, ref);
    EXPECT_TRUE(ispermutation(gr, m));
  }
}

TEST(Transversal, SplitsAndBlocks) {
  OrdEnv e;
  // Full diagonal: everything matched, nothing split off.
  Rect diag(4, {{0}, {1}, {2}, {3}});
  std::vector<int32_t> rset = iota(4), inv = iota(4), cset = iota(4), invc(4, 0),
                       wk(64);
  int32_t mt = -1;
  EXPECT_EQ(blkord_colsplit(e.sys, &diag.colstore, 4, rset.data(), inv.data(), 4, cset.data(),
                            nullptr, &mt, wk.size(), wk.data()),
            4);
  EXPECT_EQ(mt, 4);
  EXPECT_EQ(blkord_rowsplit(e.sys, 4, &diag.rowstore, &diag.colstore, 4, rset.data(), inv.data(),
                            4, cset.data(), nullptr, wk.size(), wk.data(), 4, invc.data()),
            4);
  // A column without entries in the active rows is set aside at the end.
  Rect aside(3, {{2}, {0}, {1}});
  // The calls may rearrange these arrays, so they are reset. Only rows 0 and 1 are active; column
  // 0 has just row 2, so it cannot be matched and goes to the last place.
  rset = iota(3);
  inv = iota(3);
  cset = iota(3);
  EXPECT_EQ(blkord_maxtran(e.sys, &aside.colstore, 2, rset.data(), inv.data(), 3, cset.data(),
                           nullptr, wk.size(), wk.data()),
            2);
  EXPECT_EQ(cset[2], 0);

  // Block diagonal: one block per diagonal block, in order of first rows.
  Rect bd(5, {{0, 1}, {0, 1}, {2}, {3, 4}, {3, 4}});
  rset = iota(5);
  inv = iota(5);
  cset = iota(5);
  invc = {5, 4, 3, 2, 1};
  std::vector<int32_t> brows(5), bcols(5);
  // Rows and columns 0-1, 2 and 3-4 share no entries with each other, giving three blocks of 2, 1
  // and 2 rows.
  EXPECT_EQ(blkord_blocks(e.sys, 5, &bd.rowstore, &bd.colstore, 5, rset.data(), inv.data(), 5,
                          cset.data(), invc.data(), brows.data(), bcols.data()),
            3);
  EXPECT_EQ(brows[0], 2);
  EXPECT_EQ(bcols[0], 2);
  EXPECT_EQ(brows[1], 1);
  EXPECT_EQ(brows[2], 2);
}

TEST(BlockTriangular, FormsAndWork) {
  OrdEnv e;
  const int32_t n = 6;
  // Permuted diagonal: n blocks of one.
  std::vector<std::vector<int32_t>> pc(n);
  std::vector<int32_t> p = {3, 0, 5, 1, 4, 2};
  for (int32_t j = 0; j < n; ++j) pc[j] = {p[j]};
  // Cyclic permutation plus diagonal: one block.
  std::vector<std::vector<int32_t>> cc(n);
  // Each column links row j with the next and the last one closes the cycle, so no smaller block
  // can be split off.
  for (int32_t j = 0; j < n; ++j) cc[j] = {j, (j + 1) % n};
  std::sort(cc[n - 1].begin(), cc[n - 1].end());
  // A zero row: singular.
  std::vector<std::vector<int32_t>> zc = {{0}, {0, 1}, {1}, {3}, {4}, {5}};
  // In the third pattern columns 0, 1 and 2 have entries only in rows 0 and 1, so at most two of
  // them can be matched. The call must then return 2, and its output is not looked at.
  struct Case {
    Rect a;
    int32_t result, blocks;
  } cases[] = {{Rect(n, pc), 0, n}, {Rect(n, cc), 0, 1}, {Rect(n, zc), 2, 0}};
  for (Case &c : cases) {
    std::vector<int32_t> rows = iota(n), cols = iota(n), bstart(n + 1), rout(n), cout_(n);
    int32_t nb = -1;
    int64_t work = 0;
    ASSERT_EQ(ordc_btf(e.sys, e.buf, e.buf2, n, n, c.a.cnt.data(), c.a.start.data(),
                       c.a.idx.data(), c.a.rcnt.data(), c.a.rstart.data(), c.a.ridx.data(), n,
                       rows.data(), cols.data(), &nb, bstart.data(), rout.data(), cout_.data(),
                       &work),
              c.result);
    if (c.result != 0) continue;
    EXPECT_EQ(nb, c.blocks);
    // Block lower triangular: an entry in column block i lies in a row block >= i.
    std::vector<int32_t> rb(n), cb(n);
    // Block b covers positions bstart[b] to bstart[b + 1] - 1, which is why bstart has n + 1
    // entries. rout and cout_ give the row and column at each position, here inverted to block
    // numbers.
    for (int32_t b = 0; b < nb; ++b)
      for (int32_t t = bstart[b]; t < bstart[b + 1]; ++t) {
        rb[rout[t]] = b;
        cb[cout_[t]] = b;
      }
    for (int32_t j = 0; j < n; ++j)
      for (int32_t r : c.a.cols[j]) EXPECT_GE(rb[r], cb[j]);
    if (c.blocks == n) {
      std::vector<int32_t> r2 = iota(n), c2 = iota(n);
      int32_t matched;
      int64_t mw;
      ordc_maxtran(e.sys, e.buf, n, c.a.cnt.data(), c.a.start.data(), c.a.idx.data(), n,
                   r2.data(), n, c2.data(), &matched, &mw);
      // Running the matching alone gives its share of the work; the rest of ordc_btf is expected
      // to add 140 per row, 840 for n = 6.
      EXPECT_EQ(work, mw + 132 * n + 8 * n);
    }
  }
}

TEST(SmallUtilities, SortedNameLookup) {
  const char *names[] = {"alpha", "beta", "delta", "gamma", "omega"};
  // n limits the search to the first n names, which must be sorted. The misses cover an empty
  // list, a name before the first ("a"), between two ("epsilon") and after the last ("carbon" with
  // n = 2, "zeta").
  struct Case {
    int32_t n;
    const char *name;
    int32_t expect;
  } cases[] = {{0, "alpha", -1}, {1, "alpha", 0}, {2, "beta", 1},  {2, "carbon", -1},
               {5, "alpha", 0},  {5, "beta", 1},  {5, "delta", 2}, {5, "gamma", 3},
               {5, "omega", 4},  {5, "epsilon", -1}, {5, "zeta", -1}, {3, "a", -1}};
  for (const Case &c : cases) EXPECT_EQ(strarray_find(c.n, names, c.name), c.expect) << c.name;
}

TEST(SmallUtilities, DualObjectiveAndBasisScatter) {
  // Constraints: fixed (kind 2) at 3 with y 2; ranged at upper 5 with y -1.
  int32_t ck[] = {2, 4}, cs[] = {5, 4};
  double clo[] = {3, 1}, cup[] = {3, 5}, y[] = {2, -1};
  // Variables: at upper 4 (s 1.5); at lower 2 (s 0.5); status 0 lower-bounded
  // with s 2 and lower 1; status 0 upper-bounded with s -1 and upper 7.
  int32_t vk[] = {4, 0, 0, 1}, vs[] = {4, 3, 0, 0};
  double vlo[] = {0, 2, 1, 0}, vup[] = {4, 9, 9, 7}, s[] = {1.5, 0.5, 2, -1};
  // Written out, this is 10 + 6 + 5 + 6 - 1 - 2 - 7 = 17, with one term for each constraint and
  // variable after the constant.
  double expect = 10 + (3 * 2) - (5 * -1) + (4 * 1.5) - (2 * 0.5) - (1 * 2) + (7 * -1);
  EXPECT_DOUBLE_EQ(dualobj_sum(2, 4, 10, ck, clo, cup, vk, vlo, vup, cs, vs, y, s), expect);
  // Without kinds every constraint adds lower * y; missing arrays read 0.
  EXPECT_DOUBLE_EQ(dualobj_sum(2, 0, 0, nullptr, nullptr, nullptr, vk, nullptr, nullptr, cs, vs,
                               y, s),
                   0.0);

  // heads holds pairs: the first number picks v0 (0) or v1 (1), the second the position. The
  // values 1, 2 and 4 go to v0[2], v1[0] and v1[1]; the pair {7, 1} names neither array, so 3 is
  // expected to be dropped.
  int32_t heads[] = {0, 2, 1, 0, 7, 1, 1, 1};
  double v0[3] = {0, 0, 0}, v1[2] = {0, 0}, vals[] = {1, 2, 3, 4};
  basis_scatter(4, heads, v0, v1, vals);
  EXPECT_EQ(v0[2], 1);
  EXPECT_EQ(v1[0], 2);
  EXPECT_EQ(v1[1], 4);
  EXPECT_EQ(v0[1], 0);
}

}  // namespace
