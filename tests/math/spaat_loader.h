// A block-column store of the lower triangle of M = A·D·Aᵀ + paired terms,
// filled by running a compiled product program through spaat_evaluate: the
// per-block and global functions below carry out the program's operations
// with plain loops. Block k keeps its row list R_k (its own rows, then the
// rows below that its columns reach, ascending) and a column-major panel of
// |R_k| x w_k values. Used by the product tests and the product benchmark.
#ifndef ZOLMA_TESTS_MATH_SPAAT_LOADER_H
#define ZOLMA_TESTS_MATH_SPAAT_LOADER_H

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "math/spaat.h"

// A sparse matrix by columns plus optional paired terms (u_x, v_x).
struct ProductInput {
  // m must be set by hand before finish_terms() or a PanelStore uses it; the add functions count n
  // and nterms but do not touch m or check rows against it.
  int32_t m = 0, n = 0;
  // Column c occupies rowidx and values from colstart[c] for colcount[c] entries. There is no
  // closing entry after the last start, so the count is needed to find the end of a column.
  std::vector<int32_t> colcount;
  std::vector<int64_t> colstart;
  std::vector<int32_t> rowidx;
  std::vector<double> values;
  // Paired terms: first lists (count1, start1, rows1, vals1), second lists.
  int32_t nterms = 0;
  std::vector<int32_t> count1, rows1, count2, rows2;
  std::vector<int64_t> start1, start2;
  std::vector<double> vals1, vals2;
  // Transposes: per row, the terms whose first (second) list holds it.
  std::vector<int32_t> t1count, t1list, t2count, t2list;
  std::vector<int64_t> t1start, t2start;
  // Bit c & 31 of word c >> 5 belongs to column c: set means +1, clear means -1. Column 37 is bit
  // 5 of word 1.
  std::vector<int32_t> signbits;  // empty: every column positive

  // Rows must be distinct and ascending: the loaders stop at the first row past a block and take
  // every later entry as lying below the diagonal. An empty column is allowed and still uses up an
  // index.
  void add_column(const std::vector<int32_t> &rows, const std::vector<double> &vals)
  {
    colcount.push_back(static_cast<int32_t>(rows.size()));
    colstart.push_back(static_cast<int64_t>(rowidx.size()));
    rowidx.insert(rowidx.end(), rows.begin(), rows.end());
    values.insert(values.end(), vals.begin(), vals.end());
    ++n;
  }

  // Each list must be ascending by itself; a row may occur in both lists. The starts are taken
  // before the rows are appended, so they point at the new term's first entry.
  void add_term(const std::vector<int32_t> &r1, const std::vector<double> &v1,
                const std::vector<int32_t> &r2, const std::vector<double> &v2)
  {
    count1.push_back(static_cast<int32_t>(r1.size()));
    start1.push_back(static_cast<int64_t>(rows1.size()));
    rows1.insert(rows1.end(), r1.begin(), r1.end());
    vals1.insert(vals1.end(), v1.begin(), v1.end());
    count2.push_back(static_cast<int32_t>(r2.size()));
    start2.push_back(static_cast<int64_t>(rows2.size()));
    rows2.insert(rows2.end(), r2.begin(), r2.end());
    vals2.insert(vals2.end(), v2.begin(), v2.end());
    ++nterms;
  }

  // Builds the per-row transposes of the term lists.
  void finish_terms()
  {
    // A counting sort by row: count, prefix sums, then placement. Row counts {1, 0, 2} give starts
    // {0, 1, 1}. As terms are visited in ascending order, the list of each row ascends too.
    auto transpose = [&](const std::vector<int32_t> &cnt, const std::vector<int64_t> &st,
                         const std::vector<int32_t> &rows, std::vector<int32_t> &tc,
                         std::vector<int64_t> &ts, std::vector<int32_t> &tl) {
      tc.assign(m, 0);
      ts.assign(m, 0);
      for (int32_t r : rows) tc[r] += 1;
      int64_t s = 0;
      for (int32_t r = 0; r < m; ++r) {
        ts[r] = s;
        s += tc[r];
      }
      tl.assign(rows.size(), 0);
      // The placement advances these copies, so the starts in ts stay intact.
      std::vector<int64_t> fill(ts);
      for (int32_t x = 0; x < nterms; ++x)
        for (int32_t p = 0; p < cnt[x]; ++p) tl[fill[rows[st[x] + p]]++] = x;
    };
    transpose(count1, start1, rows1, t1count, t1start, t1list);
    transpose(count2, start2, rows2, t2count, t2start, t2list);
  }

  double sign(int32_t c) const
  {
    if (signbits.empty()) return 1.0;
    return (signbits[c >> 5] >> (c & 31)) & 1 ? 1.0 : -1.0;
  }

  template <typename T>
  static const T *ptr(const std::vector<T> &v)
  {
    // Gives a definite null for an empty vector, whose data() may be null or not. An input without
    // signs or terms thus hands over null pointers.
    return v.empty() ? nullptr : v.data();
  }
};

// Row lists and panel sizes are fixed in the constructor, while values are read from the input at
// each evaluation. The input must therefore outlive the store, and its pattern must not grow after
// construction.
class PanelStore {
 public:
  // Blocks of the given sizes; row lists from the pattern of the input.
  PanelStore(const ProductInput &in, const std::vector<int32_t> &blocksize)
      : in_(in), blocksize_(blocksize)
  {
    nblocks_ = static_cast<int32_t>(blocksize.size());
    begin_.assign(nblocks_ + 1, 0);
    // The sizes must add up to in.m, because rowblock_ has one entry per row and is filled up to
    // the last boundary. A block of size 0 has equal boundaries and owns no row.
    for (int32_t k = 0; k < nblocks_; ++k) begin_[k + 1] = begin_[k] + blocksize[k];
    rowblock_.assign(in.m, 0);
    for (int32_t k = 0; k < nblocks_; ++k)
      for (int32_t r = begin_[k]; r < begin_[k + 1]; ++r) rowblock_[r] = k;
    // Must come last, since it reads begin_ and rowblock_.
    build_row_lists();
  }

  int32_t nblocks() const { return nblocks_; }
  const std::vector<int32_t> &blocksize() const { return blocksize_; }
  const int32_t *rowcount() const { return rowcount_.data(); }
  const int64_t *rowstart() const { return rowstart_.data(); }
  const int32_t *rows() const { return rows_.data(); }
  // Zeroes the values and keeps the row lists, so the store can take another evaluation of the
  // same pattern.
  void clear() { std::fill(val_.begin(), val_.end(), 0.0); }

  // Entry (i, j), i >= j, of the loaded lower triangle; 0 outside the lists.
  double entry(int32_t i, int32_t j) const
  {
    int32_t k = rowblock_[j];
    int64_t p = find(k, i);
    // Column-major offset: with 5 listed rows, position 3 in the block's second column is 3 + 1 *
    // 5 = 8. The product is taken in 64 bits because a panel can exceed the 32-bit range.
    return p < 0 ? 0.0 : val_[valstart_[k] + p + (j - begin_[k]) * int64_t(rowcount_[k])];
  }
  bool listed(int32_t i, int32_t j) const { return find(rowblock_[j], i) >= 0; }

  // Adds to the panels without clearing them: two calls with no clear() between them leave twice
  // the product.
  int32_t evaluate(const spaatt *rec, cottont *cotton, int32_t nthreads)
  {
    return spaat_evaluate(
        rec, cotton, nthreads, 0, ProductInput::ptr(in_.signbits), in_.colcount.data(),
        in_.colstart.data(), in_.rowidx.data(), in_.values.data(), ProductInput::ptr(in_.count1),
        ProductInput::ptr(in_.start1), ProductInput::ptr(in_.rows1), ProductInput::ptr(in_.vals1),
        ProductInput::ptr(in_.count2), ProductInput::ptr(in_.start2), ProductInput::ptr(in_.rows2),
        ProductInput::ptr(in_.vals2), this, block_function, global_function, nullptr);
  }

  static int32_t block_function(void *user, cottont *, int32_t, int32_t k, int32_t,
                                const int32_t *program, const int32_t *, const int32_t *,
                                const int64_t *, const int32_t *, const double *, int32_t,
                                int32_t termcount, const int32_t *triples, const int32_t *,
                                const int64_t *, const int32_t *, const double *, const int32_t *,
                                const int64_t *, const int32_t *, const double *)
  {
    // The matrix arrays passed to the callback are ignored, as the store reads the same data
    // through in_. Panel k is the one panel written here, so calls for different blocks write to
    // no common value.
    static_cast<PanelStore *>(user)->load_block(k, program, termcount, triples);
    return 0;
  }

  static int32_t global_function(void *user, cottont *, int32_t, int32_t, int32_t nglobal,
                                 const int64_t *globalpos, const int32_t *program, const int32_t *,
                                 const int32_t *, const int64_t *, const int32_t *, const double *)
  {
    PanelStore *ps = static_cast<PanelStore *>(user);
    // Global operations may write to several panels, so they run one after another within this
    // call.
    for (int32_t g = 0; g < nglobal; ++g) ps->load_global(program + globalpos[g]);
    return 0;
  }

 private:
  void build_row_lists()
  {
    std::vector<std::set<int32_t>> below(nblocks_);
    // Rows below block k of every column with an entry in block k.
    auto reach = [&](const int32_t *r, int32_t cnt) {
      int32_t last = -1;
      for (int32_t a = 0; a < cnt; ++a) {
        int32_t k = rowblock_[r[a]];
        // Rows ascend, so those of one block are adjacent and its first entry already sees all
        // rows that follow. With blocks of two rows, the column {0, 4, 5} adds 4 and 5 to block 0
        // and nothing to block 2.
        if (k == last) continue;
        last = k;
        for (int32_t b = a; b < cnt; ++b)
          if (r[b] >= begin_[k + 1]) below[k].insert(r[b]);
      }
    };
    for (int32_t j = 0; j < in_.n; ++j) reach(&in_.rowidx[in_.colstart[j]], in_.colcount[j]);
    for (int32_t x = 0; x < in_.nterms; ++x) {
      // The two lists are merged and treated as one column, since either can supply the row or the
      // column of an entry. The result may list more than the product fills: u on {0, 4} and v on
      // {5} list row 4 under column 0, where the value stays 0.
      std::vector<int32_t> u(in_.rows1.begin() + in_.start1[x],
                             in_.rows1.begin() + in_.start1[x] + in_.count1[x]);
      u.insert(u.end(), in_.rows2.begin() + in_.start2[x],
               in_.rows2.begin() + in_.start2[x] + in_.count2[x]);
      std::sort(u.begin(), u.end());
      u.erase(std::unique(u.begin(), u.end()), u.end());
      reach(u.data(), static_cast<int32_t>(u.size()));
    }
    int64_t total = 0;
    for (int32_t k = 0; k < nblocks_; ++k) {
      rowstart_.push_back(static_cast<int64_t>(rows_.size()));
      // Own rows come first and are all listed, even without entries, so row r of the block sits
      // at position r - begin_[k]. The set below them is sorted and starts past the block, which
      // keeps the list ascending for find().
      for (int32_t r = begin_[k]; r < begin_[k + 1]; ++r) rows_.push_back(r);
      rows_.insert(rows_.end(), below[k].begin(), below[k].end());
      rowcount_.push_back(static_cast<int32_t>(rows_.size() - rowstart_[k]));
      valstart_.push_back(total);
      // The panel is a full rectangle, including the part above the diagonal, which the loaders
      // leave at zero. A block of width 2 with 3 rows below takes 5 * 2 = 10 values.
      total += int64_t(rowcount_[k]) * blocksize_[k];
    }
    val_.assign(total, 0.0);
  }

  // Position of row in R_k by binary search, or -1 if it is not listed.
  int64_t find(int32_t k, int32_t row) const
  {
    const int32_t *b = rows_.data() + rowstart_[k], *e = b + rowcount_[k];
    const int32_t *p = std::lower_bound(b, e, row);
    return p != e && *p == row ? p - b : -1;
  }

  // Precondition: row i is in the list of j's block. Unlike entry(), this does not test for -1, so
  // callers must pass pairs that the pattern really couples.
  double *at(int32_t i, int32_t j)
  {
    int32_t k = rowblock_[j];
    int64_t p = find(k, i);
    return &val_[valstart_[k] + p + (j - begin_[k]) * int64_t(rowcount_[k])];
  }

  const int32_t *col_rows(int32_t c) const { return &in_.rowidx[in_.colstart[c]]; }
  const double *col_vals(int32_t c) const { return &in_.values[in_.colstart[c]]; }

  // Block k's columns of sign_c a_c a_cᵀ from position p on; map gives the
  // position of every row of R_k.
  void load_column(int32_t k, int32_t c, int32_t p, const std::vector<int32_t> &map)
  {
    const int32_t *r = col_rows(c);
    const double *v = col_vals(c);
    int32_t cnt = in_.colcount[c];
    double s = in_.sign(c);
    int64_t ld = rowcount_[k];
    double *panel = &val_[valstart_[k]];
    const int32_t *pos = map.data();
    // Position p must not lie before the block's first row. Each entry inside the block picks a
    // panel column, and the entries from it onwards fill that column's lower part. Rows {2, 3, 5}
    // with block {2, 3} update (2,2), (3,2), (5,2), (3,3) and (5,3); (5,5) is left to the block
    // that holds row 5.
    for (int32_t q = p; q < cnt && r[q] < begin_[k + 1]; ++q) {
      double *col = panel + (r[q] - begin_[k]) * ld;
      double vq = s * v[q];
      for (int32_t q2 = q; q2 < cnt; ++q2) col[pos[r[q2]]] += vq * v[q2];
    }
  }

  // Block k's columns of u vᵀ + v uᵀ from the term's cursors on.
  void load_term(int32_t k, int32_t x, int32_t p1, int32_t p2)
  {
    // Adds one of the two products: rj chooses panel columns within the block, ri the rows on or
    // below the diagonal. Entries before the cursors can be left out, because their rows lie above
    // every column of this block.
    auto half = [&](const int32_t *rj, const double *vj, int32_t cj, const int32_t *ri,
                    const double *vi, int32_t ci) {
      for (int32_t a = 0; a < cj && rj[a] < begin_[k + 1]; ++a)
        for (int32_t b = 0; b < ci; ++b)
          if (ri[b] >= rj[a]) *at(ri[b], rj[a]) += vi[b] * vj[a];
    };
    const int32_t *r1 = &in_.rows1[in_.start1[x] + p1], *r2 = &in_.rows2[in_.start2[x] + p2];
    const double *v1 = &in_.vals1[in_.start1[x] + p1], *v2 = &in_.vals2[in_.start2[x] + p2];
    int32_t c1 = in_.count1[x] - p1, c2 = in_.count2[x] - p2;
    // Both halves are needed. For u = 1 at row 1 and v = 3 at row 0, the first half gives (1,0) +=
    // 3 and the second skips the mirrored entry. Where both lists hold the same row, each half
    // adds once, giving 2uv on the diagonal.
    half(r2, v2, c2, r1, v1, c1);
    half(r1, v1, c1, r2, v2, c2);
  }

  void load_block(int32_t k, const int32_t *op, int32_t termcount, const int32_t *triples)
  {
    // Row-to-position map, one per thread and reused across calls. Between calls each entry is -1,
    // which the last loop restores by visiting R_k alone instead of all m rows.
    thread_local std::vector<int32_t> pos;
    if (pos.size() < static_cast<size_t>(in_.m)) pos.assign(in_.m, -1);
    const int32_t *rk = rows_.data() + rowstart_[k];
    for (int32_t i = 0; i < rowcount_[k]; ++i) pos[rk[i]] = i;
    // The program starts with its number of operations. Each operation must advance op by its
    // exact length, or the next kind is read from the wrong place.
    int32_t nops = *op++;
    for (int32_t o = 0; o < nops; ++o) {
      if (op[0] == SB_COLUMNS) {
        // Pairs of column and starting position. The program {1, SB_COLUMNS, 2, 0, 0, 4, 0} is one
        // operation that loads columns 0 and 4, both from position 0.
        for (int32_t i = 0; i < op[1]; ++i) load_column(k, op[2 + 2 * i], op[3 + 2 * i], pos);
        op += 2 + 2 * op[1];
      } else if (op[0] == SB_DENSE) {
        for (int32_t i = 0; i < op[1]; ++i) {
          int32_t c = op[3 + i];
          // The operation stores one common tail length, op[2], instead of positions. A column of
          // 10 entries with tail length 4 starts at 10 - 4 = 6.
          load_column(k, c, in_.colcount[c] - op[2], pos);
        }
        op += 3 + op[1];
      } else {
        // Each run carries its own column count and tail length ahead of its columns, so op moves
        // run by run.
        int32_t runs = op[1];
        op += 2;
        for (int32_t r = 0; r < runs; ++r) {
          for (int32_t i = 0; i < op[0]; ++i) {
            int32_t c = op[2 + i];
            load_column(k, c, in_.colcount[c] - op[1], pos);
          }
          op += 2 + op[0];
        }
      }
    }
    for (int32_t t = 0; t < termcount; ++t)
      load_term(k, triples[3 * t], triples[3 * t + 1], triples[3 * t + 2]);
    for (int32_t i = 0; i < rowcount_[k]; ++i) pos[rk[i]] = -1;
  }

  // The whole lower triangle of sign_c a_c a_cᵀ over c's rows from p on,
  // formed densely over the rows R (a superset) and scattered.
  struct colpart {
    int32_t c, p;
  };
  // R must be ascending and contain each row of the given column parts: the lower_bound results
  // are used as positions without checking for a match. Memory grows with the square of R's
  // length.
  void load_dense(const std::vector<int32_t> &R, const std::vector<colpart> &cols)
  {
    size_t L = R.size();
    std::vector<double> T(L * L, 0.0);
    std::vector<size_t> idx;
    for (const colpart &pc : cols) {
      const int32_t *r = col_rows(pc.c);
      const double *v = col_vals(pc.c);
      int32_t cnt = in_.colcount[pc.c];
      double s = in_.sign(pc.c);
      idx.resize(cnt - pc.p);
      for (int32_t q = pc.p; q < cnt; ++q)
        idx[q - pc.p] = std::lower_bound(R.begin(), R.end(), r[q]) - R.begin();
      // Positions in idx ascend as the rows do, so starting at q fills the lower triangle of T
      // alone.
      for (int32_t q = pc.p; q < cnt; ++q) {
        double *col = &T[idx[q - pc.p] * L];
        double vq = s * v[q];
        for (int32_t q2 = q; q2 < cnt; ++q2) col[idx[q2 - pc.p]] += vq * v[q2];
      }
    }
    for (size_t j = 0; j < L; ++j)
      for (size_t i = j; i < L; ++i)
        if (T[j * L + i] != 0.0) *at(R[i], R[j]) += T[j * L + i];
  }

  std::vector<int32_t> rows_from(int32_t c, int32_t p) const
  {
    return std::vector<int32_t>(col_rows(c) + p, col_rows(c) + in_.colcount[c]);
  }

  void load_singletons(const int32_t *op)
  {
    // After the three header values come ns pairs, then for each of nb blocks its index, a count
    // and that many entries. The second value of a pair or entry is stepped over unread.
    int32_t ns = op[1], nb = op[2];
    const int32_t *e = op + 3;
    for (int32_t i = 0; i < ns; ++i, e += 2) {
      int32_t c = e[0], r = col_rows(c)[0];
      *at(r, r) += in_.sign(c) * col_vals(c)[0] * col_vals(c)[0];
    }
    for (int32_t b = 0; b < nb; ++b) {
      int32_t k = e[0], q = e[1];
      e += 2;
      // In a one-row block the first row is at position 0, so the entry omits that position and
      // has 3 values instead of 4. The block sizes must match those the program was compiled with,
      // or e loses its place.
      int32_t width = blocksize_[k] == 1 ? 3 : 4;
      int64_t ld = rowcount_[k];
      double *panel = &val_[valstart_[k]];
      for (int32_t t = 0; t < q; ++t, e += width) {
        int32_t c = e[0];
        const int32_t *r = col_rows(c);
        const double *v = col_vals(c);
        double s = in_.sign(c);
        // Example: rows {0, 4} with values 1 and 2, where R_0 = {0, 4}, have p1 = 0 and p2 = 1.
        // They add 1 at (0,0), 2 at (4,0) and 4 at (4,4). The last goes through at() because row 4
        // may belong to another block.
        int64_t p2 = e[2], p1 = width == 4 ? e[3] : 0;
        // Column of the first row: its diagonal and the entry of the second
        // row, at the positions the program names.
        panel[p1 + p1 * ld] += s * v[0] * v[0];
        panel[p2 + p1 * ld] += s * v[0] * v[1];
        *at(r[1], r[1]) += s * v[1] * v[1];
      }
    }
  }

  void load_global(const int32_t *op)
  {
    switch (op[0]) {
      case SB_DENSE: {
        std::vector<colpart> cols;
        for (int32_t i = 0; i < op[1]; ++i)
          cols.push_back({op[3 + i], in_.colcount[op[3 + i]] - op[2]});
        // The first column's tail serves as the row set for all, so the columns must share the
        // same last op[2] rows and there must be at least one column.
        load_dense(rows_from(cols[0].c, cols[0].p), cols);
        break;
      }
      case SB_TAILRUNS: {
        const int32_t *run = op + 2;
        for (int32_t r = 0; r < op[1]; ++r) {
          std::vector<colpart> cols;
          for (int32_t i = 0; i < run[0]; ++i) cols.push_back({run[2 + 2 * i], run[3 + 2 * i]});
          // Tails within a run can differ in length, so their rows are merged; the set also gives
          // the ascending order load_dense() needs. The run's stored length, run[1], is not read.
          std::set<int32_t> u;
          for (const colpart &pc : cols)
            for (int32_t row : rows_from(pc.c, pc.p)) u.insert(row);
          load_dense(std::vector<int32_t>(u.begin(), u.end()), cols);
          // A run of 3 columns takes 2 + 2 * 3 = 8 values.
          run += 2 + 2 * run[0];
        }
        break;
      }
      case SB_DENSECOLS: {
        std::vector<int32_t> R(op + 3, op + 3 + op[2]);
        std::vector<colpart> cols;
        // The row list sits between the header and the column pairs: with 2 rows, the columns are
        // at op[5], op[7] and so on. Whole columns are loaded, hence position 0.
        for (int32_t i = 0; i < op[1]; ++i) cols.push_back({op[3 + op[2] + 2 * i], 0});
        load_dense(R, cols);
        break;
      }
      case SB_SINGLETONS:
        load_singletons(op);
        break;
      default:
        break;
    }
  }

  // Held by reference and not copied, unlike the block sizes.
  const ProductInput &in_;
  std::vector<int32_t> blocksize_;
  int32_t nblocks_ = 0;
  // begin_ has nblocks_ + 1 boundaries, rowblock_ maps each row to its block, and rows_ joins all
  // row lists end to end.
  std::vector<int32_t> begin_, rowblock_, rowcount_, rows_;
  // rowstart_ indexes rows_ and valstart_ indexes val_; the two differ as soon as a block is not
  // one column wide.
  std::vector<int64_t> rowstart_, valstart_;
  std::vector<double> val_;
};

#endif
