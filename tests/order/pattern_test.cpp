// Pattern transposes, product patterns and the graph file.
#include <zstd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "order/symord.h"
#include "ordfixture.h"

namespace {

// Checks the pattern routines on small inputs with known or brute-force results. make turns plain
// column lists into a ColPattern and has symord_transposepattern fill in its transpose, so the
// product tests depend on the transpose being right. Those tests run symord_normalcount first and
// pass its counts to symord_normalfill, the order in which the two must be called. p() and t()
// return bare pointers into the vectors, valid while the ColPattern lives and its vectors keep
// their storage. The last test writes a graph file, unpacks it and compares every integer.
struct ColPattern {
  int32_t rows = 0;
  std::vector<int32_t> cnt, idx;
  std::vector<int64_t> start;
  std::vector<int32_t> tcnt, tidx;
  std::vector<int64_t> tstart;
  symord_pattern p() const { return {cnt.data(), start.data(), idx.data()}; }
  symord_pattern t() const { return {tcnt.data(), tstart.data(), tidx.data()}; }
};

ColPattern make(int32_t rows, const std::vector<std::vector<int32_t>> &cols) {
  ColPattern c;
  c.rows = rows;
  for (auto &col : cols) {
    c.start.push_back(static_cast<int64_t>(c.idx.size()));
    c.cnt.push_back(static_cast<int32_t>(col.size()));
    for (int32_t r : col) c.idx.push_back(r);
  }
  // The transpose has one column per row of the pattern and as many entries as the pattern itself,
  // so its arrays are sized before the call.
  c.tcnt.resize(rows);
  c.tstart.resize(rows);
  c.tidx.resize(c.idx.size());
  symord_transposepattern(nullptr, rows, static_cast<int32_t>(cols.size()), c.cnt.data(),
                          c.start.data(), c.idx.data(), c.tcnt.data(), c.tstart.data(),
                          c.tidx.data());
  return c;
}

// Each row enters a column with a chance of perc in 100. Rows are visited in ascending order, so
// the columns are increasing and free of duplicates.
std::vector<std::vector<int32_t>> randomcols(int32_t rows, int32_t ncols, int32_t perc,
                                             uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::vector<int32_t>> c(ncols);
  for (auto &col : c)
    for (int32_t r = 0; r < rows; ++r)
      if (static_cast<int32_t>(rng() % 100) < perc) col.push_back(r);
  return c;
}

// Strictly lower pattern of B B^T + C D^T + D C^T by brute force.
std::vector<std::set<int32_t>> productreference(int32_t n, const std::vector<std::vector<int32_t>> &b,
                                                const std::vector<std::vector<int32_t>> &c,
                                                const std::vector<std::vector<int32_t>> &d) {
  std::vector<std::set<int32_t>> lower(n);
  // Files each pair under its smaller index and drops the diagonal: for i = 4 and j = 1 the entry
  // 4 goes into lower[1]. Both triangles fold into one, so a single call with C and D covers C D^T
  // and D C^T.
  auto add = [&](const std::vector<int32_t> &x, const std::vector<int32_t> &y) {
    for (int32_t i : x)
      for (int32_t j : y)
        if (j > i) lower[i].insert(j);
        else if (i > j) lower[j].insert(i);
  };
  for (auto &col : b) add(col, col);
  for (size_t k = 0; k < c.size(); ++k) add(c[k], d[k]);
  return lower;
}

TEST(SymordPattern, TransposesKeepIncreasingColumns) {
  ColPattern a = make(4, {{1, 3}, {}, {0, 1, 2}, {3}});
  EXPECT_EQ(a.tcnt, (std::vector<int32_t>{1, 2, 1, 2}));
  // Row by row: row 0 is in column 2, row 1 in columns 0 and 2, row 2 in column 2, row 3 in
  // columns 0 and 3.
  EXPECT_EQ(a.tidx, (std::vector<int32_t>{2, 0, 2, 2, 0, 3}));
  std::vector<int32_t> cnt2(4), idx2(6);
  std::vector<int64_t> start2(4);
  symord_transposepatternskip(nullptr, 4, 4, a.cnt.data(), a.start.data(), a.idx.data(),
                              cnt2.data(), start2.data(), idx2.data());
  EXPECT_EQ(cnt2, a.tcnt);
  EXPECT_EQ(idx2, a.tidx);

  // Rows 0,1 form group 0, rows 2,3 group 1; column 2 holds two rows of group 0.
  std::vector<int32_t> group = {0, 0, 1, 1}, gcnt(2), gcol(6);
  std::vector<int64_t> gstart(2);
  symord_groupedtranspose(nullptr, 2, 4, a.cnt.data(), a.start.data(), a.idx.data(), group.data(),
                          gcnt.data(), gstart.data(), gcol.data());
  EXPECT_EQ(gcnt, (std::vector<int32_t>{3, 3}));
  // Column 2 appears twice in group 0, once for each of its rows there: repeats are kept, not
  // merged.
  EXPECT_EQ(gcol, (std::vector<int32_t>{0, 2, 2, 0, 2, 3}));
}

TEST(SymordPattern, ProductMatchesBruteForce) {
  // The last two cases leave out B, or C and D, so each part of the product is also tested without
  // the other.
  struct Case {
    int32_t n, nb, nc, perc;
  } cases[] = {{12, 5, 3, 20}, {30, 20, 8, 10}, {40, 0, 12, 8}, {25, 15, 0, 15}};
  for (const Case &k : cases)
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      auto bc = randomcols(k.n, k.nb, k.perc, seed), cc = randomcols(k.n, k.nc, k.perc, seed + 9),
           dc = randomcols(k.n, k.nc, k.perc, seed + 17);
      ColPattern b = make(k.n, bc), c = make(k.n, cc), d = make(k.n, dc);
      auto ref = productreference(k.n, bc, cc, dc);
      std::vector<int32_t> count(k.n), work(2 * k.n + k.nb + 2 * k.nc + 4);
      symord_normalcount(nullptr, k.n, k.nb, k.nc, b.p(), b.t(), c.p(), c.t(), d.p(), d.t(),
                         count.data(), 0, work.size(), work.data());
      // The counts set the size of the index array for the fill, so they are checked and summed
      // before it runs.
      int64_t total = 0;
      for (int32_t i = 0; i < k.n; ++i) {
        EXPECT_EQ(count[i], static_cast<int32_t>(ref[i].size())) << "row " << i;
        total += count[i];
      }
      std::vector<int64_t> mstart(k.n);
      // The extra entry keeps the vector non-empty when the product has no entries below the
      // diagonal.
      std::vector<int32_t> midx(total + 1);
      symord_normalfill(nullptr, k.n, k.nb, k.nc, b.p(), b.t(), c.p(), c.t(), d.p(), d.t(),
                        count.data(), mstart.data(), midx.data(), 0, work.size(), work.data());
      for (int32_t i = 0; i < k.n; ++i) {
        // The set ignores the order within a row, but a duplicate would leave it smaller than
        // count[i] and fail the comparison.
        std::set<int32_t> got(midx.begin() + mstart[i], midx.begin() + mstart[i] + count[i]);
        EXPECT_EQ(got, ref[i]) << "row " << i;
      }
    }
}

TEST(SymordPattern, ADenseColumnFillsEveryRow) {
  const int32_t n = 6;
  ColPattern b = make(n, {{1, 4}, {0, 1, 2, 3, 4, 5}}), none = make(n, {});
  std::vector<int32_t> count(n), work(3 * n + 8);
  symord_normalcount(nullptr, n, 2, 0, b.p(), b.t(), none.p(), none.t(), none.p(), none.t(),
                     count.data(), 0, work.size(), work.data());
  // The full column joins every pair of rows, giving 5, 4, 3, 2, 1, 0. The pairs of {1, 4} are
  // already among them and must not be counted twice.
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(count[i], n - i - 1);
  std::vector<int64_t> mstart(n);
  std::vector<int32_t> midx(n * (n - 1) / 2);
  symord_normalfill(nullptr, n, 2, 0, b.p(), b.t(), none.p(), none.t(), none.p(), none.t(),
                    count.data(), mstart.data(), midx.data(), 0, work.size(), work.data());
  // Compared in sequence, so this row has to be ascending, and row 3 has to start right where row
  // 2 ends.
  EXPECT_EQ(std::vector<int32_t>(midx.begin() + mstart[2], midx.begin() + mstart[3]),
            (std::vector<int32_t>{3, 4, 5}));
}

TEST(SymordPattern, GraphFileLayoutAndName) {
  OrdEnv e;
  char name[128];
  symord_graphfilename("task/../x y_1-2", "-gp", sizeof name, name);
  // Slashes, dots and the space are dropped from the task name; letters, digits, underscores and
  // hyphens stay.
  EXPECT_STREQ(name, "sgb-taskxy_1-2-gp.sgb.zst");
  const char *tmp = std::getenv("ZOLMA_TEST_TMP");
  std::string path = std::string(tmp ? tmp : "/tmp") + "/" + name;
  // Node 0 is joined to nodes 1 and 2, so its two entries come first and the other nodes have one
  // each.
  std::vector<int32_t> cnt = {2, 1, 1}, adj = {1, 2, 0, 0}, w = {1, 2, 3};
  std::vector<int64_t> start = {0, 2, 3};
  ASSERT_EQ(symord_writegraph(e.sys, path.c_str(), 3, cnt.data(), start.data(), adj.data(),
                              w.data()),
            0);
  FILE *f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<char> packed(4096);
  size_t got = std::fread(packed.data(), 1, packed.size(), f);
  std::fclose(f);
  std::vector<int32_t> out(64);
  size_t n = ZSTD_decompress(out.data(), out.size() * 4, packed.data(), got);
  // ZSTD_decompress returns errors in the same size_t as the length, so n means a length only
  // after this check.
  ASSERT_FALSE(ZSTD_isError(n));
  EXPECT_EQ(n, 4u * (1 + 2 * 3 + 4));
  // The file holds the node count 3, the weights 1 2 3, the list lengths 2 1 1 and the neighbours
  // 1 2 0 0, which makes 11 integers or 44 bytes. The start offsets are not stored.
  EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + 11),
            (std::vector<int32_t>{3, 1, 2, 3, 2, 1, 1, 1, 2, 0, 0}));
}

}  // namespace
