// Loading the product M = sum_j s_j a_j a_j^T (+ paired terms x y^T + y x^T)
// into the cleared factor storage of the sparse Cholesky object, from the
// compiled product program: the per-panel operations (single columns from a
// position on, dense tail blocks, runs of columns sharing trailing rows)
// and the global operations (dense tail blocks, tail runs, dense columns,
// singletons and doubletons). a_j is column j of the scaled matrix; s_j is
// +1 when bit j of the sign vector is set or no sign vector is given.
//
// Status 0, 1 when scratch memory is missing, 4 when a dense kernel failed.
// A malformed program is fatal.
#include <algorithm>

#include "cpub/cotton.h"
#include "math/spaat.h"
#include "math/spchol/spchol_detail.h"

namespace {

// Widens the row before multiplying, so an offset such as row 50000 in a panel of width 50000
// (2.5e9) does not wrap in 32 bits. The column-major blocks use it too, with the slot as first
// argument and the leading dimension as second.
inline int64_t at(int32_t row, int32_t w) { return static_cast<int64_t>(row) * w; }

// A borrowed view of the scaled matrix that owns none of its arrays. Entries of column c sit at
// start[c] up to start[c] + cnt[c]. Rows within a column must ascend, because the code below takes
// the tail of a column by count and stops scanning at the first row past a panel.
struct acols {
  const int32_t *signs;
  const int32_t *cnt;
  const int64_t *start;
  const int32_t *rows;
  const double *vals;
  double sign(int32_t c) const
  {
    // Bit c of a packed array: column 37 is read from word 1, bit 5. The unsigned cast keeps the
    // right shift from smearing the sign of the word.
    return (!signs || ((static_cast<uint32_t>(signs[c >> 5]) >> (c & 31)) & 1u)) ? 1.0 : -1.0;
  }
  const int32_t *r(int32_t c) const { return rows + start[c]; }
  const double *v(int32_t c) const { return vals + start[c]; }
};

// Length of an operation of a block program.
int64_t op_length(const int32_t *op)
{
  switch (op[0]) {
    case SB_COLUMNS:
      // Kind and count, then a (column, position) pair for each column: three columns take 2 + 6 =
      // 8 integers.
      return 2 + 2 * static_cast<int64_t>(op[1]);
    case SB_DENSE:
      // Kind, count and tail length, then the column numbers: four columns take 7 integers.
      return 3 + static_cast<int64_t>(op[1]);
    case SB_RUNS: {
      int64_t len = 2;
      // Each run begins with its column count and its tail length, so op[len] is read at the head
      // of the current run. Runs of 2 and 3 columns give 2 + 4 + 5 = 11.
      for (int32_t k = 0; k < op[1]; ++k) len += 2 + op[len];
      return len;
    }
    default:
      // Not a usable step; both callers assert the kind before they advance by this value.
      return -1;
  }
}

// ---- Panels of one column ------------------------------------------------------------------

void column_program(spcholt *o, int32_t k, const int32_t *program, const acols &A, double *x)
{
  // The panel's only column is f, so the used part of each listed column has to begin exactly at
  // row f. The first value then serves as the multiplier for the whole part.
  const int32_t f = spchol_pfirst(o, k);
  const int32_t *op = program + 1;
  for (int32_t i = 0; i < program[0]; ++i) {
    if (op[0] == SB_DENSE) {
      const int32_t w = op[1], L = op[2];
      for (int32_t m = 0; m < w; ++m) {
        const int32_t c = op[3 + m];
        // The last L entries begin here; a column with fewer than L entries would make this
        // negative.
        const int32_t p0 = A.cnt[c] - L;
        const int32_t *rr = A.r(c) + p0;
        const double *vv = A.v(c) + p0;
        SYSENV_ASSERT(o->env, p0 >= 0 && rr[0] == f);
        // Column f of s a a^T is s a_f times a from row f on. With values 2 and 3 at rows f and f
        // + 4 and sign -1, x[f] loses 4 and x[f + 4] loses 6.
        const double z = A.sign(c) * vv[0];
        for (int32_t t = 0; t < L; ++t) x[rr[t]] += z * vv[t];
      }
    } else {
      SYSENV_ASSERT(o->env, op[0] == SB_COLUMNS);
      for (int32_t m = 0; m < op[1]; ++m) {
        const int32_t c = op[2 + 2 * m], p = op[3 + 2 * m];
        const int32_t *rr = A.r(c) + p;
        const double *vv = A.v(c) + p;
        const int32_t len = A.cnt[c] - p;
        SYSENV_ASSERT(o->env, len > 0 && rr[0] == f);
        const double z = A.sign(c) * vv[0];
        // With ascending distinct rows the two ends decide whether there are gaps: rows 5, 6, 7
        // satisfy 7 == 5 + 2. The update can then run without the row lookup.
        if (rr[len - 1] == rr[0] + len - 1) {
          double *xx = x + rr[0];
          for (int32_t t = 0; t < len; ++t) xx[t] += z * vv[t];
        } else {
          for (int32_t t = 0; t < len; ++t) x[rr[t]] += z * vv[t];
        }
      }
    }
    op += op_length(op);
  }
}

// The paired terms of a panel: x y^T + y x^T over the rows of the panel's
// columns, added through add(row, column, value) with row >= column.
struct termlists {
  // List 1 of term t holds x and list 2 holds y, each sparse with its own rows; the two patterns
  // need not agree.
  const int32_t *cnt1, *rows1, *cnt2, *rows2;
  const int64_t *start1, *start2;
  const double *vals1, *vals2;
};

template <class Add>
void paired_terms(spcholt *o, int32_t f, int32_t w, int32_t ntriples, const int32_t *triples,
                  const termlists &T, Add add)
{
  for (int32_t i = 0; i < ntriples; ++i) {
    // A triple names a term and the positions in its two lists where rows from f on begin. A
    // position equal to the list length means that list has nothing left, and the loops then add
    // nothing for it.
    const int32_t t = triples[3 * i], p = triples[3 * i + 1], q = triples[3 * i + 2];
    const int32_t n1 = T.cnt1[t], n2 = T.cnt2[t];
    const int32_t *r1 = T.rows1 + T.start1[t], *r2 = T.rows2 + T.start2[t];
    const double *v1 = T.vals1 + T.start1[t], *v2 = T.vals2 + T.start2[t];
    SYSENV_ASSERT(o->env, p <= n1 && q <= n2);
    SYSENV_ASSERT(o->env, (p == n1 || r1[p] >= f) && (q == n2 || r2[q] >= f));
    // Column l of the panel gets x_l y + y_l x (from row l on).
    for (int32_t a = q; a < n2 && r2[a] < f + w; ++a)
      for (int32_t b = p; b < n1; ++b)
        if (r1[b] >= r2[a]) add(r1[b], r2[a], v2[a] * v1[b]);
    // The mirrored half, with columns taken from x. A row r present in both lists is met by both
    // loops, so its diagonal correctly gets 2 x_r y_r: for x_r = 3 and y_r = 2 it is 6 + 6 = 12.
    for (int32_t a = p; a < n1 && r1[a] < f + w; ++a)
      for (int32_t b = q; b < n2; ++b)
        if (r2[b] >= r1[a]) add(r2[b], r1[a], v1[a] * v2[b]);
  }
}

// ---- Panels of several columns ---------------------------------------------------------

struct widepanel {
  // Context shared by the operations on one panel wider than a single column. The pointers refer
  // to buffers and a status held by spchol_loadproduct, so the struct must not outlive that call.
  spcholt *o;
  cottont *cotton;
  int32_t threads;
  int32_t k, f, w, n;
  // Set just for rows in the panel's own list; a row outside that list has no meaningful position
  // here.
  int32_t *map;   // row -> position in the panel's list
  // Overwritten by add_trapezoid and by the negative branch of op_columns, so nothing may be kept
  // in it between operations.
  int32_t *map2;  // scratch positions
  // Row-major with w values per row, one row for each entry of the panel's row list.
  double *S;      // the panel's values
  int32_t *status;
};

// Copies the last L entries of the listed columns into a row-major L x
// count block (leading dimension ld): positive columns from the left,
// negative ones from the right. Returns the number of positive columns.
int32_t copy_block(const widepanel &wp, const acols &A, const int32_t *cols, int32_t count,
                   int32_t L, double *block, int32_t ld)
{
  mathenvt *menv = wp.o->menv;
  int32_t left = 0, right = count;
  for (int32_t m = 0; m < count; ++m) {
    const int32_t c = cols[m];
    // A column with fewer than L entries would make the copy begin inside the data of a preceding
    // column, so a bad program ends here.
    if (A.cnt[c] < L)
      sysenv_fatal(wp.o->env, __FILE__, __LINE__, "panel: %d j: %d dstaircase: %d anzc: %d\n",
                   wp.k, c, L, A.cnt[c]);
    // Filling from both ends separates the signs in one pass without counting first. Signs +, -, +
    // get slots 0, 2, 1 and the result is 2, so the negative group begins at block + 2. The
    // negative columns end up reversed, which does not matter for a sum of outer products.
    const int32_t slot = A.sign(c) > 0.0 ? left++ : --right;
    menv->k.copy(L, A.v(c) + (A.cnt[c] - L), 1, block + slot, ld);
  }
  return left;
}

// Adds the lower trapezoid of the row-major D x t work block T into the
// panel over the rows R (the last D rows of a column), t of them inside.
void add_trapezoid(const widepanel &wp, const int32_t *R, int32_t D, int32_t t, const double *T)
{
  int32_t *pos = wp.map2;
  for (int32_t i = 0; i < D; ++i) pos[i] = wp.map[R[i]];
  // At least one of the rows must be a column of this panel, and the first t positions must index
  // columns of S.
  SYSENV_ASSERT(wp.o->env, t >= 1 && t <= wp.w && pos[t - 1] < wp.w);
  // Positions ascend, so comparing the ends is enough. Only the t column positions need to be
  // adjacent; the target row is looked up for each i in either case.
  const bool consecutive = pos[t - 1] == pos[0] + t - 1;
  for (int32_t i = 0; i < D; ++i) {
    const double *trow = T + at(i, t);
    double *srow = wp.S + at(pos[i], wp.w);
    // Row i of the lower trapezoid has i + 1 entries, capped at t: for D = 4 and t = 2 the rows
    // add 1, 2, 2 and 2 values. What T holds above the diagonal is never read.
    const int32_t last = std::min(i + 1, t);
    if (consecutive) {
      double *s = srow + pos[0];
      for (int32_t j = 0; j < last; ++j) s[j] += trow[j];
    } else {
      for (int32_t j = 0; j < last; ++j) srow[pos[j]] += trow[j];
    }
  }
}

// Counts the leading rows that are columns of the panel. It relies on ascending rows that start at
// f or later: with f = 10 and w = 4, rows 11, 13, 20 give 2.
int32_t rows_inside(const widepanel &wp, const int32_t *R, int32_t D)
{
  int32_t t = 0;
  while (t < D && R[t] < wp.f + wp.w) ++t;
  return t;
}

void op_runs(const widepanel &wp, const acols &A, const int32_t *op)
{
  spcholt *o = wp.o;
  mathenvt *menv = o->menv;
  const int64_t t53 = osutil_now();
  const int32_t nruns = op[1];
  // The first run sets the frame: its tail length is D and its first column supplies the row list
  // R. Later runs may be shorter but must end on the same rows, since they are placed by length
  // alone.
  const int32_t D = op[3];
  const int32_t c0 = op[4];
  const int32_t *R = A.r(c0) + (A.cnt[c0] - D);
  const int32_t t = rows_inside(wp, R, D);
  double *T = SPCHOL_BUF(o, static_cast<int64_t>(D) * std::max(t, 1), double);
  if (!T) {
    spchol_fail(wp.status, SPCHOL_ERR_SPACE);
    return;
  }
  menv->k.zero(static_cast<int64_t>(D) * t, T, 1);
  const int32_t *run = op + 2;
  for (int32_t r = 0; r < nruns && spchol_status(wp.status) == 0; ++r) {
    const int32_t nm = run[0], L = run[1];
    const int32_t *cols = run + 2;
    // Runs are aligned at the bottom. With D = 6 and L = 4 the offset is 2, so the block's first
    // row belongs to row 2 of T.
    const int32_t offset = D - L;
    if (offset < 0)
      sysenv_fatal(o->env, __FILE__, __LINE__,
                   "n: %d panel: %d numstaircases: %d staircase: %d offset: %d ddelta: %d >= "
                   "dstaircase: %d wstaircase: %d",
                   wp.n, wp.k, nruns, r, offset, D, L, nm);
    // Each run must still reach a column of the panel; otherwise the update below would have no
    // columns.
    SYSENV_ASSERT(o->env, offset < t);
    const int32_t ld = menv->k.padld(menv, nm);
    double *block = SPCHOL_BUF(o, static_cast<int64_t>(L) * ld, double);
    if (!block) {
      spchol_fail(wp.status, SPCHOL_ERR_SPACE);
      break;
    }
    const int32_t npos = copy_block(wp, A, cols, nm, L, block, ld);
    // Moves down and right by the offset to a diagonal element of T: for t = 3 and offset 2 this
    // is T + 8, leaving t - offset = 1 column to update.
    double *C = T + at(offset, t) + offset;
    spchol_partialsyrk(o, wp.cotton, wp.threads, 0, npos, L, t - offset, 1.0, block, ld, C, t,
                       wp.status);
    spchol_partialsyrk(o, wp.cotton, wp.threads, 0, nm - npos, L, t - offset, -1.0,
                       block + npos, ld, C, t, wp.status);
    SPCHOL_BUFFREE(o, block);
    run += 2 + nm;
  }
  // The panel is touched once, after the last run, so a failure in any run leaves this operation's
  // contribution out of S entirely.
  if (spchol_status(wp.status) == 0) add_trapezoid(wp, R, D, t, T);
  SPCHOL_BUFFREE(o, T);
  spchol_tick(o, 53, t53);
}

void op_dense(const widepanel &wp, const acols &A, const int32_t *op)
{
  spcholt *o = wp.o;
  mathenvt *menv = o->menv;
  const int64_t t51 = osutil_now();
  const int32_t nm = op[1], L = op[2];
  const int32_t *cols = op + 3;
  // The listed columns must share their last L rows, because the first column's rows stand for the
  // whole group.
  const int32_t *R = A.r(cols[0]) + (A.cnt[cols[0]] - L);
  const int32_t t = rows_inside(wp, R, L);
  const int32_t ld = menv->k.padld(menv, nm);
  double *T = SPCHOL_BUF(o, static_cast<int64_t>(L) * std::max(t, 1), double);
  double *block = SPCHOL_BUF(o, static_cast<int64_t>(L) * ld, double);
  if (T && block) {
    menv->k.zero(static_cast<int64_t>(L) * t, T, 1);
    const int64_t t52 = osutil_now();
    const int32_t npos = copy_block(wp, A, cols, nm, L, block, ld);
    spchol_tick(o, 52, t52);
    // Both signed updates accumulate in the same T, which is why it is zeroed beforehand and
    // scattered into the panel only once.
    spchol_partialsyrk(o, wp.cotton, wp.threads, 0, npos, L, t, 1.0, block, ld, T, t, wp.status);
    spchol_partialsyrk(o, wp.cotton, wp.threads, 0, nm - npos, L, t, -1.0, block + npos, ld, T, t,
                       wp.status);
    if (spchol_status(wp.status) == 0) add_trapezoid(wp, R, L, t, T);
  } else {
    spchol_fail(wp.status, SPCHOL_ERR_SPACE);
  }
  SPCHOL_BUFFREE(o, block);
  SPCHOL_BUFFREE(o, T);
  spchol_tick(o, 51, t51);
}

void op_columns(const widepanel &wp, const acols &A, const int32_t *op)
{
  spcholt *o = wp.o;
  const int64_t t50 = osutil_now();
  // Panels of width one go through column_program instead.
  SYSENV_ASSERT(o->env, wp.w > 1);
  for (int32_t m = 0; m < op[1] && spchol_status(wp.status) == 0; ++m) {
    const int32_t c = op[2 + 2 * m], p = op[3 + 2 * m];
    const int32_t *rr = A.r(c) + p;
    const double *vv = A.v(c) + p;
    const int32_t len = A.cnt[c] - p;
    const int32_t in = rows_inside(wp, rr, len);
    SYSENV_ASSERT(o->env, in >= 1);
    // Each column is added as its own outer product. Positive ones are written here in two parts,
    // the triangle over the panel's columns and the rows below it; negative ones have their
    // positions listed in map2 first and go to spchol_scattercolupdate.
    if (A.sign(c) > 0.0) {
      const int32_t p0 = wp.map[rr[0]];
      // Without gaps among the rows inside the panel, their triangle is a dense block on the
      // diagonal at (p0, p0) and one rank-1 kernel call covers it.
      if (rr[in - 1] == rr[0] + in - 1) {
        o->menv->k.syr(o->menv, MATHENV_ROWMAJOR, MATHENV_LOWER, in, 1.0, vv, 1,
                       wp.S + at(p0, wp.w) + p0, wp.w);
      } else {
        for (int32_t i = 0; i < in; ++i)
          for (int32_t l = 0; l <= i; ++l)
            wp.S[at(wp.map[rr[i]], wp.w) + wp.map[rr[l]]] += vv[i] * vv[l];
      }
      // Rows past the panel's columns lie wholly below the diagonal, so they take the full set of
      // inside columns.
      for (int32_t i = in; i < len; ++i) {
        double *srow = wp.S + at(wp.map[rr[i]], wp.w);
        for (int32_t l = 0; l < in; ++l) srow[wp.map[rr[l]]] += vv[i] * vv[l];
      }
    } else {
      for (int32_t i = 0; i < len; ++i) wp.map2[i] = wp.map[rr[i]];
      spchol_scattercolupdate(o, len, in, vv, wp.map2, wp.S, wp.w, wp.status);
    }
  }
  spchol_tick(o, 50, t50);
}

}  // namespace

// Adds the contributions to panel k to what its storage already holds. A single-column panel is
// updated through a dense vector indexed by row; a wider one is updated in place through a
// row-to-position map.
int32_t spchol_loadproduct(spcholt *chol, cottont *cotton, int32_t threads, int32_t k,
                           int32_t n, const int32_t *program, const int32_t *signs,
                           const int32_t *acnt, const int64_t *astart, const int32_t *arows,
                           const double *avals, int32_t nterms, int32_t ntriples,
                           const int32_t *triples, const int32_t *cnt1, const int64_t *start1,
                           const int32_t *rows1, const double *vals1, const int32_t *cnt2,
                           const int64_t *start2, const int32_t *rows2, const double *vals2)
{
  (void)n;
  (void)nterms;
  // An empty panel returns before any scratch memory is requested or any timer is recorded.
  if (program[0] == 0 && ntriples == 0) return SPCHOL_OK;
  const int64_t t47 = osutil_now();
  mathenvt *menv = chol->menv;
  const acols A{signs, acnt, astart, arows, avals};
  const termlists T{cnt1, rows1, cnt2, rows2, start1, start2, vals1, vals2};
  const int32_t dim = chol->n;
  const int32_t f = spchol_pfirst(chol, k), w = chol->width[k], r = chol->rows[k];
  const int32_t *rl = spchol_prows(chol, k);
  double *S = spchol_pvals(chol, k);
  int32_t status = 0;
  if (w == 1) {
    double *x = SPCHOL_BUF(chol, dim, double);
    if (!x) return SPCHOL_ERR_SPACE;
    // Only the panel's own rows are scattered into x, and only those are gathered back after the
    // updates. A contribution to a row missing from the list would therefore be lost without
    // notice.
    menv->k.sctr(r, S, rl, x);
    column_program(chol, k, program, A, x);
    paired_terms(chol, f, 1, ntriples, triples, T,
                 [x](int32_t row, int32_t, double v) { x[row] += v; });
    menv->k.gthr(r, x, S, rl);
    SPCHOL_BUFFREE(chol, x);
    spchol_tick(chol, 48, t47);
  } else {
    // One allocation serves both maps: the first half is the row map and the second is map2, so a
    // single release covers both.
    int32_t *map = SPCHOL_BUF(chol, 2 * static_cast<int64_t>(dim), int32_t);
    if (!map) return SPCHOL_ERR_SPACE;
    for (int32_t i = 0; i < r; ++i) map[rl[i]] = i;
    widepanel wp{chol, cotton, threads, k, f, w, dim, map, map + dim, S, &status};
    const int32_t *op = program + 1;
    for (int32_t i = 0; i < program[0] && spchol_status(&status) == 0; ++i) {
      switch (op[0]) {
        case SB_RUNS:
          op_runs(wp, A, op);
          break;
        case SB_DENSE:
          op_dense(wp, A, op);
          break;
        case SB_COLUMNS:
          op_columns(wp, A, op);
          break;
        default:
          SYSENV_ASSERT(chol->env, false);
      }
      op += op_length(op);
    }
    // The row goes through the map but the column is just col - f. This relies on the panel's own
    // columns heading its row list in order.
    if (spchol_status(&status) == 0)
      paired_terms(chol, f, w, ntriples, triples, T, [&](int32_t row, int32_t col, double v) {
        S[at(map[row], w) + (col - f)] += v;
      });
    SPCHOL_BUFFREE(chol, map);
    spchol_tick(chol, 49, t47);
  }
  spchol_tick(chol, 47, t47);
  return spchol_status(&status);
}

// ---- Global operations ------------------------------------------------------------------------

namespace {

// Dense tail block: the last L entries of the positive and of the negative
// columns, each group added as one signed rank-k update.
int32_t global_dense(spcholt *o, cottont *cotton, int32_t threads, const acols &A,
                     const int32_t *op)
{
  mathenvt *menv = o->menv;
  const int64_t t55 = osutil_now();
  const int32_t nm = op[1], L = op[2];
  const int32_t *cols = op + 3;
  const int32_t *R = A.r(cols[0]) + (A.cnt[cols[0]] - L);
  // Column-major here, unlike the panel operations: each copied tail is contiguous and the padding
  // applies to its length L.
  const int32_t ld = menv->k.padld(menv, L);
  double *block = SPCHOL_BUF(o, static_cast<int64_t>(ld) * std::max(nm, 1), double);
  if (!block) return SPCHOL_ERR_SPACE;
  int32_t status = SPCHOL_OK;
  // Positive columns first, then negative, reusing the same block. An error in the first pass
  // skips the second.
  for (int32_t sign = 1; sign >= -1 && status == SPCHOL_OK; sign -= 2) {
    const int64_t t56 = osutil_now();
    int32_t count = 0, expected = 0;
    for (int32_t m = 0; m < nm; ++m) {
      const int32_t c = cols[m];
      if ((A.sign(c) > 0.0) != (sign > 0)) continue;
      ++expected;
      SYSENV_ASSERT(o->env, A.cnt[c] >= L);
      menv->k.copy(L, A.v(c) + (A.cnt[c] - L), 1, block + at(count++, ld), 1);
    }
    SYSENV_ASSERT(o->env, count == expected);
    spchol_tick(o, 56, t56);
    if (count == 0) continue;
    const int64_t t57 = osutil_now();
    // The group has a single sign, carried by the scale argument, so the total and the positive
    // count passed are the same number. global_densecols mixes signs in one call and passes
    // different counts.
    status = spchol_adddense(o, cotton, threads, sign, 1, L, count, count, R, block, ld);
    spchol_tick(o, 57, t57);
  }
  SPCHOL_BUFFREE(o, block);
  spchol_tick(o, 55, t55);
  return status;
}

int32_t global_tailruns(spcholt *o, cottont *cotton, int32_t threads, const acols &A,
                        const int32_t *op)
{
  mathenvt *menv = o->menv;
  const int32_t nruns = op[1];
  // The first run again sets the frame: its length v sizes the work matrix, and its first (column,
  // position) pair yields the shared rows R.
  const int32_t v = op[3];
  const int32_t c0 = op[4], p0 = op[5];
  SYSENV_ASSERT(o->env, A.cnt[c0] - p0 == v);
  const int32_t *R = A.r(c0) + (A.cnt[c0] - v);
  const int32_t ldw = menv->k.padld(menv, v);
  int32_t maxn = 0;
  {
    const int32_t *run = op + 2;
    for (int32_t r = 0; r < nruns; ++r) {
      // One block is reused by the runs, so it is sized for the run with the most columns.
      maxn = std::max(maxn, run[0]);
      run += 2 + 2 * run[0];
    }
  }
  double *W = SPCHOL_BUF(o, static_cast<int64_t>(ldw) * v, double);
  double *block = SPCHOL_BUF(o, static_cast<int64_t>(ldw) * std::max(maxn, 1), double);
  if (!W || !block) {
    SPCHOL_BUFFREE(o, block);
    SPCHOL_BUFFREE(o, W);
    return SPCHOL_ERR_SPACE;
  }
  menv->k.gezero(menv, v, v, W, ldw);
  int32_t status;
  mathenv_statusinit(menv, 0, &status);
  const int32_t *run = op + 2;
  for (int32_t r = 0; r < nruns; ++r) {
    const int32_t nm = run[0], L0 = run[1];
    SYSENV_ASSERT(o->env, L0 <= v && nm <= maxn);
    const int32_t ldb = ldw;
    int32_t left = 0, right = nm;
    for (int32_t m = 0; m < nm; ++m) {
      const int32_t c = run[2 + 2 * m], p = run[3 + 2 * m];
      const int32_t len = A.cnt[c] - p;
      SYSENV_ASSERT(o->env, len <= L0 && len >= 0);
      const int32_t slot = A.sign(c) > 0.0 ? left++ : --right;
      double *col = block + at(slot, ldb);
      // Columns of a run may be shorter than L0 and are aligned at the bottom: for L0 = 5 and len
      // = 3, two zeros precede the three values. Without them, data from an earlier run would
      // enter the update.
      menv->k.zero(L0 - len, col, 1);
      menv->k.copy(len, A.v(c) + p, 1, col + (L0 - len), 1);
    }
    // A step of ldw + 1 moves one place down the diagonal. For v = 6, L0 = 4 and ldw = 8 the
    // offset is 18, which is row 2 of column 2.
    double *Wt = W + static_cast<int64_t>(v - L0) * (ldw + 1);
    for (int32_t sign = 1; sign >= -1; sign -= 2) {
      const int32_t count = sign > 0 ? left : nm - left;
      // After the copy loop left and right have met, so the negative columns begin at slot left.
      const double *Bk = sign > 0 ? block : block + at(left, ldb);
      if (count == 1)
        menv->k.syr(menv, MATHENV_COLMAJOR, MATHENV_LOWER, L0, sign, Bk, 1, Wt, ldw);
      else if (count > 1)
        menv->k.psyrk(menv, cotton, threads, MATHENV_COLMAJOR, MATHENV_LOWER, MATHENV_NOTRANS, L0,
                      count, sign, Bk, ldb, 1.0, Wt, ldw, &status);
    }
    run += 2 + 2 * nm;
  }
  int32_t result = SPCHOL_OK;
  // W reaches the factor only when the kernels reported no error; on failure this operation adds
  // nothing.
  if (mathenv_statusget(menv, &status) != 0)
    result = SPCHOL_ERR_KERNEL;
  else
    spchol_adddenseblock(o, v, R, W, ldw);
  SPCHOL_BUFFREE(o, block);
  SPCHOL_BUFFREE(o, W);
  return result;
}

int32_t global_densecols(spcholt *o, cottont *cotton, int32_t threads, const acols &A,
                         const int32_t *op)
{
  mathenvt *menv = o->menv;
  const int32_t nd = op[1], M = op[2];
  // The row list is stored in the program itself, followed by one pair per column, of which only
  // the first number is used here.
  const int32_t *R = op + 3;
  const int32_t *pairs = op + 3 + M;
  const int32_t ld = menv->k.padld(menv, M);
  double *block = SPCHOL_BUF(o, static_cast<int64_t>(ld) * std::max(nd, 1), double);
  int32_t *pos = SPCHOL_BUF(o, o->n, int32_t);
  if (!block || !pos) {
    SPCHOL_BUFFREE(o, pos);
    SPCHOL_BUFFREE(o, block);
    return SPCHOL_ERR_SPACE;
  }
  // Only rows in R receive a position, so R must contain each row that occurs in the listed
  // columns.
  for (int32_t i = 0; i < M; ++i) pos[R[i]] = i;
  // The columns need not fill R, and the rows they lack must count as zero. With R = 3, 7, 9, a
  // column having rows 3 and 9 writes positions 0 and 2 and leaves position 1 at zero.
  menv->k.gezero(menv, M, nd, block, ld);
  int32_t left = 0, right = nd;
  for (int32_t m = 0; m < nd; ++m) {
    const int32_t c = pairs[2 * m];
    const int32_t slot = A.sign(c) > 0.0 ? left++ : --right;
    double *col = block + at(slot, ld);
    for (int32_t t = 0; t < A.cnt[c]; ++t) col[pos[A.r(c)[t]]] = A.v(c)[t];
  }
  // Positive columns from the left, negative ones from the right.
  const int32_t status = spchol_adddense(o, cotton, threads, 1.0, 1, M, nd, left, R, block, ld);
  SPCHOL_BUFFREE(o, pos);
  SPCHOL_BUFFREE(o, block);
  return status;
}

// One block of the doubleton part: its entries from e on, the first of them
// in the global entry order.
struct doubletonblock {
  const int32_t *e;
  int32_t k, q;
  // Blocks own separate ranges of drow and dval starting here, so parallel bodies do not write to
  // the same entries.
  int64_t first;
};

struct doubletonwork {
  spcholt *o;
  const acols *A;
  const doubletonblock *blocks;
  int32_t *drow;  // per entry: the second row and
  double *dval;   // its diagonal term
};

// The panel writes of one block (panels of different blocks are disjoint),
// with the diagonal terms of its second rows kept for the ordered sum.
void doubletonbody(int32_t b, void *user)
{
  const doubletonwork &dw = *static_cast<const doubletonwork *>(user);
  const acols &A = *dw.A;
  const doubletonblock &blk = dw.blocks[b];
  const int32_t k = blk.k, w = dw.o->width[k], f = spchol_pfirst(dw.o, k);
  double *S = spchol_pvals(dw.o, k);
  // An entry holds the column in e[0] and the panel position of its second row in e[2]. Wider
  // panels append the position of the first row; in a panel of width one that is always 0 and is
  // not stored.
  const int32_t step = w == 1 ? 3 : 4;
  const int32_t *e = blk.e;
  for (int32_t m = 0; m < blk.q; ++m, e += step) {
    const int32_t c = e[0], pos2 = e[2], pos1 = w == 1 ? 0 : e[3];
    const int32_t first = A.r(c)[0];
    const double a = A.v(c)[0], bb = A.v(c)[1], s = A.sign(c);
    dw.drow[blk.first + m] = A.r(c)[1];
    // The second row's diagonal may belong to a panel that another block is writing, so the term
    // is set aside instead of added here.
    dw.dval[blk.first + m] = s * bb * bb;
    // For values 2 and 3 with sign +1, the first row's diagonal gets 4, the entry below it gets 6,
    // and the 9 for the second row is the term kept above.
    S[at(pos1, w) + (first - f)] += s * a * a;
    S[at(pos2, w) + (first - f)] += s * a * bb;
  }
}

// Singletons and doubletons. The blocks write their panels in parallel when
// there are enough doubletons; the diagonal terms are then summed in the
// program's order, so the result does not depend on the thread count.
int32_t global_singletons(spcholt *o, cottont *cotton, int32_t threads, const acols &A,
                          const int32_t *op)
{
  const int32_t n = o->n;
  const int32_t ns = op[1], nblocks = op[2];
  double *d = SPCHOL_BUF(o, n, double);
  doubletonblock *blocks = SPCHOL_BUF(o, std::max(nblocks, 1), doubletonblock);
  if (!d || !blocks) {
    SPCHOL_BUFFREE(o, blocks);
    SPCHOL_BUFFREE(o, d);
    return SPCHOL_ERR_SPACE;
  }
  o->menv->k.zero(n, d, 1);
  const int32_t *e = op + 3;
  for (int32_t m = 0; m < ns; ++m, e += 2) {
    const int32_t c = e[0];
    const double v = A.v(c)[0];
    // A column with one entry only touches a diagonal, so it is collected in d together with the
    // doubletons' deferred terms.
    d[A.r(c)[0]] += A.sign(c) * v * v;
  }
  int64_t count = 0;
  for (int32_t b = 0; b < nblocks; ++b) {
    const int32_t k = e[0], q = e[1];
    e += 2;
    // The entry pointer is already past the two-integer header. The running count gives each block
    // its range: blocks of 5 and 3 doubletons start at 0 and 5, for a total of 8.
    blocks[b] = {e, k, q, count};
    count += q;
    // The step must match the entry size used in doubletonbody, which depends on the panel width
    // in the same way.
    e += static_cast<int64_t>(q) * (o->width[k] == 1 ? 3 : 4);
  }
  int32_t *drow = SPCHOL_BUF(o, std::max<int64_t>(count, 1), int32_t);
  double *dval = SPCHOL_BUF(o, std::max<int64_t>(count, 1), double);
  if (!drow || !dval) {
    SPCHOL_BUFFREE(o, dval);
    SPCHOL_BUFFREE(o, drow);
    SPCHOL_BUFFREE(o, blocks);
    SPCHOL_BUFFREE(o, d);
    return SPCHOL_ERR_SPACE;
  }
  doubletonwork dw{o, &A, blocks, drow, dval};
  int32_t status = SPCHOL_OK;
  // About four operations per doubleton: a quarter of a million of them are
  // worth waking the other threads.
  const int32_t parallel = threads >= 2 && mathenv_spread(4.0 * count) ? 1 : 0;
  if (cotton_for32(cotton, parallel, 0, nblocks, 1, doubletonbody, &dw) != COTTON_OK)
    status = SPCHOL_ERR_SPACE;
  if (status == SPCHOL_OK) {
    // Serial on purpose: floating-point sums depend on their order, and several doubletons may
    // share a second row.
    for (int64_t t = 0; t < count; ++t) d[drow[t]] += dval[t];
    for (int32_t j = 0; j < n; ++j) {
      // Column j has the same offset j - f as row and as column of its panel: with f = 10, w = 4
      // and j = 12 the diagonal is value 2 * 4 + 2 = 10.
      const int32_t p = o->colpanel[j], f = spchol_pfirst(o, p), w = o->width[p];
      spchol_pvals(o, p)[at(j - f, w) + (j - f)] += d[j];
    }
  }
  SPCHOL_BUFFREE(o, dval);
  SPCHOL_BUFFREE(o, drow);
  SPCHOL_BUFFREE(o, blocks);
  SPCHOL_BUFFREE(o, d);
  return status;
}

}  // namespace

// Runs the global operations one after another, each adding to the factor storage. The first error
// stops the loop, and what earlier operations added stays there, so the storage is incomplete
// whenever the result is nonzero.
int32_t spchol_loadcolumns(spcholt *chol, cottont *cotton, int32_t threads, int32_t n,
                           int32_t nglobal, const int64_t *globalpos, const int32_t *program,
                           const int32_t *signs, const int32_t *acnt, const int64_t *astart,
                           const int32_t *arows, const double *avals)
{
  (void)n;
  const int64_t t54 = osutil_now();
  const acols A{signs, acnt, astart, arows, avals};
  int32_t status = SPCHOL_OK;
  for (int32_t g = 0; g < nglobal && status == SPCHOL_OK; ++g) {
    // Operations are found through their stored offsets, so unlike the panel programs no length
    // has to be computed to reach the next one.
    const int32_t *op = program + globalpos[g];
    SYSENV_ASSERT(chol->env, op[0] >= 0 && op[0] <= 6);
    switch (op[0]) {
      case SB_DENSE:
        status = global_dense(chol, cotton, threads, A, op);
        break;
      case SB_TAILRUNS:
        status = global_tailruns(chol, cotton, threads, A, op);
        break;
      case SB_DENSECOLS:
        status = global_densecols(chol, cotton, threads, A, op);
        break;
      case SB_SINGLETONS: status = global_singletons(chol, cotton, threads, A, op); break;
      default:
        SYSENV_ASSERT(chol->env, false);
    }
  }
  spchol_tick(chol, 54, t54);
  return status;
}
