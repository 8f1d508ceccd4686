// Numeric kernels of the dense-column part: V written into Y's row-wise
// value storage before the factorization turns it into Y = L⁻¹V, and the
// product C = YᵀY of the G dense vectors accumulated from Y's rows through
// the operation lists of the product set-up: per column block (one row, rows
// with common trailing ranks, runs of such rows) and, outside the block
// loop, groups of dense rows (runs, tail runs, dense rows by rank) with
// their Gram updates. Also the map of the math environment's status after
// the dense steps.
//
// C is G x G, column-major over the ranks, lower triangle: (i, j), i >= j,
// at j·G + i. Failure: 1 when scratch cannot be had or a dense kernel runs
// out of memory; other kernel statuses and unknown operations are fatal.
#include <algorithm>
#include <cstring>

#include "cpub/bitvec.h"
#include "cpub/bufenv.h"
#include "cpub/osutil.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfacnextgen2.h"
#include "homo/ipfacsetup.h"
#include "math/mathenv.h"
#include "math/spaat.h"

// Turns a status of the math environment into this module's result code: 0 and 1 pass through and
// 3 becomes 4. Anything else is fatal, reported under the line number the caller hands in.
int32_t ipfacnextgen2_mapmres(int32_t line, ipfact *f, int32_t status) {
  switch (status) {
    case 0:
    case 1:
      return status;
    case 3:
      return 4;
    default:
      sysenv_fatal(f->env, __FILE__, line, "mres: %d\n", status);
  }
}

// Works in two passes over disjoint sets of vectors: those with one A column go through the map
// built by scattermap, those with several are summed densely. The pattern and ranks of
// ipfacnextgen2_solvepattern must be in place. Returns 1, with yval untouched, when scratch cannot
// be had.
int32_t ipfacnextgen2_assemblev(ipfact *f, const spmatt *A) {
  ipfacnextgen2t *r = f->ng2;
  int32_t m = f->m, g = r->nvec;
  systimert t0;
  ipfac_phasebegin(f, &t0);
  int32_t failed = 0;
  int64_t *cursor = IPFAC_SCRATCH(f, m + 1, int64_t, &failed);
  // One array serves two uses in turn, first indexed by rank (g entries) and then by factor row (m
  // entries), hence the larger of the two sizes.
  double *work = IPFAC_SCRATCH(f, std::max(g, m) + 1, double, &failed);
  if (failed) {
    IPFAC_SCRATCHFREE(f, work);
    IPFAC_SCRATCHFREE(f, cursor);
    return 1;
  }
  // The pattern is that of L⁻¹V and can hold more slots than V has entries; slots that neither
  // pass writes must start at zero.
  f->mathenv->k.zero(r->ynnz, r->yval, 1);
  auto item = [&](int32_t rank) { return r->posmap[r->sum2 + r->vecorder[rank]]; };
  // Vectors whose sparse part is one A column: values through the scatter map.
  for (int32_t i = 0; i < g; ++i) {
    int32_t it = item(i);
    work[i] = r->itemcolcnt[2 * it] == 1 ? r->itemcoef[r->itemcolstart[it]] : 0.0;
  }
  if (r->separate == 0)
    for (int32_t p = 0; p < m; ++p)
      for (int64_t e = r->scatterstart[p]; e < r->scatterstart[p + 1]; ++e) {
        // scatterslot counts from the start of the row. For a row starting at 40 and slot 2,
        // yrowranks[42] names the vector and yval[42] receives its coefficient times the A value.
        // That value is the copy taken at set-up, not read from the A passed in.
        int64_t slot = r->yrowstart[p] + r->scatterslot[e];
        r->yval[slot] = work[r->yrowranks[slot]] * r->scatterval[e];
      }
  // Vectors over several A columns: formed densely on their rows of Y.
  for (int32_t p = 0; p < m; ++p) cursor[p] = r->yrowstart[p];
  for (int32_t i = 0; i < g; ++i) {
    int32_t it = item(i), c = r->itemcolcnt[2 * it];
    if (c <= 1) continue;
    const int32_t *rows = r->ycolrows + r->ycolstart[i];
    int32_t u = r->ycolcnt[i];
    // Clearing the vector's own rows is enough, since its pattern in Y contains every row its A
    // columns touch. Other entries of work may hold leftovers.
    for (int32_t q = 0; q < u; ++q) work[rows[q]] = 0.0;
    for (int32_t t = 0; t < c; ++t) {
      int32_t j = r->itemcols[r->itemcolstart[it] + t];
      double x = r->itemcoef[r->itemcolstart[it] + t];
      for (int64_t e = A->begin[j]; e < A->end[j]; ++e) work[f->invperm[A->index[e]]] += A->value[e] * x;
    }
    for (int32_t q = 0; q < u; ++q) {
      int32_t p = rows[q];
      // A row's cursor only moves forward and is kept from vector to vector. That works because
      // ranks ascend within a row and i ascends in the outer loop. Reaching the end would mean
      // that the pattern lacks this vector, which the assertion catches.
      int64_t end = r->yrowstart[p] + r->yrowcnt[p];
      while (cursor[p] < end && r->yrowranks[cursor[p]] != i) ++cursor[p];
      SYSENV_ASSERT(f->env, cursor[p] < end);
      r->yval[cursor[p]++] = work[p];
    }
  }
  IPFAC_SCRATCHFREE(f, work);
  IPFAC_SCRATCHFREE(f, cursor);
  ipfac_phaseend(f, 110, &t0, 2);
  return 0;
}

namespace {

// Adds the lower triangle of a buffer (rows and columns on the given ranks,
// the first q columns) into C.
void addintoc(const ipfacnextgen2_prodctx *ctx, int32_t n, int32_t q, const int32_t *ranks,
              const double *buf, int32_t ld) {
  // With ranks ascending, i >= j gives ranks[i] >= ranks[j], so entries stay in the lower triangle
  // of C. For g = 5 and ranks {1, 4}, buffer entry (1, 0) goes to C at 1·5 + 4 = 9.
  int64_t g = ctx->g;
  for (int32_t j = 0; j < q; ++j)
    for (int32_t i = j; i < n; ++i)
      ctx->c[ranks[j] * g + ranks[i]] += buf[static_cast<int64_t>(j) * ld + i];
}

// Gram update with the sign alpha: C(ranks, ranks) += alpha · V Vᵀ.
int32_t gram(const ipfacnextgen2_prodctx *ctx, cottont *cotton, int32_t threads, int32_t nrow,
             int32_t ncol, const int32_t *ranks, const double *values, int32_t ld, double alpha) {
  // The product is formed in a zeroed buffer and then scattered, because the ranks need not be
  // consecutive. C changes only when the kernel reports 0; an empty shape counts as success and
  // leaves C alone.
  ipfact *f = ctx->f;
  if (nrow <= 0 || ncol <= 0) return 0;
  int32_t ldb = f->mathenv->k.padld(f->mathenv, nrow), failed = 0;
  double *buf = IPFAC_SCRATCH(f, static_cast<int64_t>(ldb) * nrow, double, &failed);
  if (failed) return 1;
  int32_t status = 0;
  f->mathenv->k.gezero(f->mathenv, nrow, nrow, buf, ldb);
  f->mathenv->k.psyrk(f->mathenv, cotton, threads, MATHENV_COLMAJOR, MATHENV_LOWER,
                      MATHENV_NOTRANS, nrow, ncol, alpha, values, ld, 1.0, buf, ldb, &status);
  SYSENV_ASSERT(f->env, status <= 1);
  if (status == 0) addintoc(ctx, nrow, nrow, ranks, buf, ldb);
  IPFAC_SCRATCHFREE(f, buf);
  return status;
}

// Gathers the trailing values of k rows of Y into a right-aligned column
// block: row t of the list gives column t, its last `take` values placed
// at the bottom of `width` rows (zeros above).
void gathertrailing(const int32_t *ycnt, const int64_t *ystart, const double *yval,
                    const int32_t *rows, const int32_t *offsets, int32_t k, int32_t width,
                    double *buf, int32_t ld) {
  // With offsets, a row gives everything from its offset on, and the caller must ensure that this
  // fits in width. Without them the last min(count, width) values are taken: for width 3, a row of
  // five values gives its last three, a row of two gives one zero followed by its two values.
  for (int32_t t = 0; t < k; ++t) {
    int32_t r = rows[t], from = offsets ? offsets[t] : 0;
    int32_t take = ycnt[r] - from;
    if (!offsets) take = std::min(take, width);
    double *col = buf + static_cast<int64_t>(t) * ld;
    std::fill(col, col + width - take, 0.0);
    std::memcpy(col + width - take, yval + ystart[r] + ycnt[r] - take,
                sizeof(double) * static_cast<size_t>(take));
  }
}

}  // namespace

int32_t ipfacnextgen2_trapezoidupdate(const ipfacnextgen2_prodctx *ctx, cottont *cotton,
                                      int32_t threads, int32_t b, const int32_t *localmap,
                                      int32_t n, int32_t k, const int32_t *ranks,
                                      const double *values, int32_t ld) {
  // Adds the part of V Vᵀ that falls in the columns of block b. The ranks must ascend, because the
  // search for the block's columns stops at the first rank outside. Ranks past the block
  // contribute rows here, but their own columns are not touched.
  ipfact *f = ctx->f;
  // q counts the leading ranks inside the block. With z = 64 and local positions {3, 60, 70}, q is
  // 2: two columns are updated over three rows.
  int32_t z = ctx->blocksize[b], q = 0;
  while (q < n && localmap[ranks[q]] < z) ++q;
  if (q == 0) return 0;
  int64_t g = ctx->g;
  // A single vector is applied straight to C, without scratch or a kernel call. With g = 8, ranks
  // {2, 5} both in the block and values {3, 4}, C gains 9 at 18, 12 at 21 and 16 at 45.
  if (k == 1) {
    for (int32_t j = 0; j < q; ++j) {
      double xj = values[j];
      double *col = ctx->c + ranks[j] * g;
      for (int32_t i = j; i < n; ++i) col[ranks[i]] += values[i] * xj;
    }
    return 0;
  }
  int32_t ldb = f->mathenv->k.padld(f->mathenv, n), failed = 0;
  double *buf = IPFAC_SCRATCH(f, static_cast<int64_t>(ldb) * q, double, &failed);
  if (failed) return 1;
  f->mathenv->k.gezero(f->mathenv, n, q, buf, ldb);
  int32_t status = 0;
  f->mathenv->k.psyrktrap(f->mathenv, cotton, threads, MATHENV_COLMAJOR, MATHENV_LOWER,
                          MATHENV_NOTRANS, n, k, q, 1.0, values, ld, 1.0, buf, ldb, &status);
  SYSENV_ASSERT(f->env, status <= 1);
  if (status == 0) addintoc(ctx, n, q, ranks, buf, ldb);
  IPFAC_SCRATCHFREE(f, buf);
  return status;
}

int32_t ipfacnextgen2_blockops(const ipfacnextgen2_prodctx *ctx, cottont *cotton, int32_t threads,
                               int32_t b, const int32_t *ops, int32_t layout,
                               const int32_t *ycnt, const int64_t *ystart, const int32_t *yranks,
                               const double *yval, int32_t flag) {
  SYSENV_ASSERT(ctx->f->env, ctx != nullptr && layout == 0 && flag == 0);
  ipfact *f = ctx->f;
  // ops[0] is the number of operations and the records follow back to back. Each case must
  // therefore advance op by the exact length of its record, or the next type code is read from the
  // wrong place.
  int32_t nops = ops[0];
  if (nops == 0) return 0;
  int32_t g = ctx->g, sb = static_cast<int32_t>(ctx->blockstart[b]), failed = 0;
  int32_t eb = ctx->blocksize[b] + sb;
  int32_t *map = IPFAC_SCRATCH(f, g + 1, int32_t, &failed);
  if (failed) return 1;
  // Ranks from the block's start on get their position relative to that start; earlier ones stay
  // unset. An operation list for block b must thus refer to no rank below sb.
  for (int32_t i = 0; i < g - sb; ++i) map[ctx->identity[sb + i]] = i;
  const int32_t *op = ops + 1;
  int32_t result = 0;
  double *buf = nullptr;
  // Packs the last len values of k rows as columns and applies them in one update. The values are
  // copied without a look at their ranks, so the ranks passed in must hold for all listed rows.
  auto gatherupdate = [&](const int32_t *rows, int32_t k, int32_t len, const int32_t *ranks) {
    int32_t ld = f->mathenv->k.padld(f->mathenv, len);
    buf = IPFAC_SCRATCH(f, static_cast<int64_t>(ld) * k, double, &failed);
    if (failed) return 1;
    gathertrailing(ycnt, ystart, yval, rows, nullptr, k, len, buf, ld);
    int32_t r = ipfacnextgen2_trapezoidupdate(ctx, cotton, threads, b, map, len, k, ranks, buf, ld);
    IPFAC_SCRATCHFREE(f, buf);
    return r;
  };
  for (int32_t o = 0; o < nops && result == 0; ++o) {
    switch (op[0]) {
      case SB_COLUMNS: {
        // Record: type, k, then k pairs of row and offset. Each row updates by itself from its
        // offset to its end; ycnt 10 and offset 7 make a vector of length 3.
        int32_t k = op[1];
        for (int32_t t = 0; t < k && result == 0; ++t) {
          int32_t row = op[2 + 2 * t], off = op[3 + 2 * t];
          int64_t s = ystart[row] + off;
          result = ipfacnextgen2_trapezoidupdate(ctx, cotton, threads, b, map, ycnt[row] - off, 1,
                                                 yranks + s, yval + s, ycnt[row] - off);
        }
        op += 2 + 2 * k;
        break;
      }
      case SB_DENSE: {
        // Record: type, k, len, then k rows. The ranks are read from the first row only, so all
        // rows must end in the same len ranks.
        int32_t k = op[1], len = op[2];
        const int32_t *rows = op + 3;
        result = gatherupdate(rows, k, len, yranks + ystart[rows[0]] + ycnt[rows[0]] - len);
        op += 3 + k;
        break;
      }
      case SB_RUNS: {
        // Record: type, number of groups, then k, len and k rows per group. The first row of the
        // first group is the reference: its last len0 ranks serve all groups, so a shorter group
        // must match the end of that tail.
        int32_t ngroup = op[1];
        const int32_t *grp = op + 2;
        int32_t len0 = grp[1], r0 = grp[2];
        const int32_t *t = yranks + ystart[r0] + ycnt[r0] - len0;
        int32_t below = 0;
        while (below < len0 && t[below] < eb) ++below;
        for (int32_t q = 0; q < ngroup && result == 0; ++q) {
          int32_t k = grp[0], len = grp[1];
          const int32_t *rows = grp + 2;
          // A group starts len0 - len places into the reference tail and must still begin inside
          // the block, or it would have no column to update. With len0 = 6 and below = 3, len = 4
          // starts at place 2 and covers one block column; len = 3 would trip the assertion.
          SYSENV_ASSERT(f->env, len0 - len >= 0 && len0 - len < below);
          if (k == 1) {
            int64_t s = ystart[rows[0]] + ycnt[rows[0]] - len;
            result = ipfacnextgen2_trapezoidupdate(ctx, cotton, threads, b, map, len, 1,
                                                   t + (len0 - len), yval + s, len);
          } else {
            result = gatherupdate(rows, k, len, t + (len0 - len));
          }
          grp += 2 + k;
        }
        op = grp;
        break;
      }
      case SB_DENSECOLS:
        SYSENV_ASSERT(f->env, false);
        break;
      default:
        sysenv_fatal(f->env, __FILE__, __LINE__, "Unhandled type: %d", op[0]);
    }
  }
  IPFAC_SCRATCHFREE(f, map);
  return result;
}

int32_t ipfacnextgen2_gramupdate(const ipfacnextgen2_prodctx *ctx, cottont *cotton,
                                 int32_t threads, int32_t colmajor, int32_t nrow, int32_t ncol,
                                 int32_t ncol2, const int32_t *ranks, const double *values,
                                 int32_t ld) {
  SYSENV_ASSERT(nullptr, ctx != nullptr);
  if (colmajor == 0) {
    sysenv_printf(ctx->f->env, "cmo: %d nrow: %d ncol: %d\n", 0, nrow, ncol);
    SYSENV_ASSERT(ctx->f->env, false);
  }
  SYSENV_ASSERT(ctx->f->env, ncol == ncol2);
  return gram(ctx, cotton, threads, nrow, ncol, ranks, values, ld, 1.0);
}

int32_t ipfacnextgen2_gramupdatecb(const ipfacnextgen2_prodctx *ctx, cottont *cotton,
                                   int32_t threads, int32_t, int32_t colmajor, int32_t nrow,
                                   int32_t ncol, int32_t ncol2, const int32_t *ranks,
                                   const double *values, int32_t ld) {
  return ipfacnextgen2_gramupdate(ctx, cotton, threads, colmajor, nrow, ncol, ncol2, ranks, values,
                                  ld);
}

namespace {

bool negative(const int32_t *signbits, int32_t row) {
  // Without sign bits every row counts as positive.
  return signbits && bitvec_get(signbits, row);
}

// Runs and tail runs over dense rows: one width x width buffer aligned on
// the reference row's last `width` ranks, one rank-k update per group.
int32_t denseruns(const ipfacnextgen2_prodctx *ctx, cottont *cotton, int32_t threads,
                  const int32_t *op, bool withoffsets, const int32_t *signbits,
                  const int32_t *ycnt, const int64_t *ystart, const int32_t *yranks,
                  const double *yval) {
  ipfact *f = ctx->f;
  // A group is k, len and then k rows, or k pairs of row and offset for tail runs. In both forms
  // the first group sets the buffer width and its first row supplies the ranks, so no later group
  // may be longer.
  int32_t ngroup = op[1];
  const int32_t *grp = op + 2;
  int32_t width = grp[1], ref = grp[2];
  const int32_t *ranks = yranks + ystart[ref] + ycnt[ref] - width;
  int32_t ld = f->mathenv->k.padld(f->mathenv, width), failed = 0;
  double *acc = IPFAC_SCRATCH(f, static_cast<int64_t>(ld) * width, double, &failed);
  int32_t maxk = 0;
  for (int32_t q = 0, stride = withoffsets ? 2 : 1; q < ngroup; ++q) {
    maxk = std::max(maxk, grp[0]);
    grp += 2 + stride * grp[0];
  }
  double *blk = IPFAC_SCRATCH(f, static_cast<int64_t>(ld) * (maxk + 1), double, &failed);
  int32_t *rows = IPFAC_SCRATCH(f, maxk + 1, int32_t, &failed);
  int32_t *offs = IPFAC_SCRATCH(f, maxk + 1, int32_t, &failed);
  int32_t status = 0;
  if (!failed) {
    f->mathenv->k.gezero(f->mathenv, width, width, acc, ld);
    grp = op + 2;
    for (int32_t q = 0; q < ngroup; ++q) {
      int32_t k = grp[0], len = grp[1];
      SYSENV_ASSERT(f->env, len <= width);
      // A rank-k update has a single sign, so each group is split: pass 0 adds the positive rows,
      // pass 1 subtracts the negative ones.
      for (int pass = 0; pass < 2; ++pass) {
        int32_t kk = 0;
        for (int32_t t = 0; t < k; ++t) {
          int32_t row = withoffsets ? grp[2 + 2 * t] : grp[2 + t];
          if (negative(signbits, row) != (pass == 1)) continue;
          rows[kk] = row;
          // Plain runs derive the offset from len, so each row must have at least len entries.
          // Tail-run rows may give fewer and are then padded with zeros on top.
          offs[kk] = withoffsets ? grp[3 + 2 * t] : ycnt[row] - len;
          SYSENV_ASSERT(f->env, ycnt[row] - offs[kk] <= len);
          ++kk;
        }
        if (kk == 0) continue;
        gathertrailing(ycnt, ystart, yval, rows, offs, kk, len, blk, ld);
        // Groups are aligned to the bottom right corner. With width 5 and len 3 the update starts
        // at row 2, column 2 of acc, where the last three reference ranks sit.
        double *tail = acc + static_cast<int64_t>(width - len) * ld + (width - len);
        f->mathenv->k.psyrk(f->mathenv, cotton, threads, MATHENV_COLMAJOR, MATHENV_LOWER,
                            MATHENV_NOTRANS, len, kk, pass == 0 ? 1.0 : -1.0, blk, ld, 1.0, tail,
                            ld, &status);
      }
      grp += 2 + (withoffsets ? 2 : 1) * k;
    }
    SYSENV_ASSERT(f->env, status <= 1);
    if (status == 0) addintoc(ctx, width, width, ranks, acc, ld);
  }
  IPFAC_SCRATCHFREE(f, offs);
  IPFAC_SCRATCHFREE(f, rows);
  IPFAC_SCRATCHFREE(f, blk);
  IPFAC_SCRATCHFREE(f, acc);
  return failed ? 1 : status;
}

// Whole dense rows scattered by rank into dense columns, then their Gram
// matrices (positive rows, then negative ones).
int32_t denserows(const ipfacnextgen2_prodctx *ctx, cottont *cotton, int32_t threads,
                  const int32_t *op, const int32_t *signbits, const int32_t *ycnt,
                  const int64_t *ystart, const int32_t *yranks, const double *yval) {
  ipfact *f = ctx->f;
  int32_t k = op[1], nrank = op[2];
  const int32_t *ranks = op + 3, *pairs = op + 3 + nrank;
  int32_t ld = f->mathenv->k.padld(f->mathenv, nrank), failed = 0;
  int32_t *map = IPFAC_SCRATCH(f, ctx->g + 1, int32_t, &failed);
  double *buf = IPFAC_SCRATCH(f, static_cast<int64_t>(ld) * (k + 1), double, &failed);
  int32_t result = failed;
  if (!failed) {
    // Only the listed ranks get a map entry, so every rank of a row from its offset on must be in
    // the list. With ranks {2, 5, 9}, a row holding only 5 and 9 becomes a column with a zero on
    // top.
    for (int32_t i = 0; i < nrank; ++i) map[ranks[i]] = i;
    for (int pass = 0; pass < 2 && result == 0; ++pass) {
      int32_t kk = 0;
      for (int32_t t = 0; t < k; ++t) {
        int32_t row = pairs[2 * t], off = pairs[2 * t + 1];
        if (negative(signbits, row) != (pass == 1)) continue;
        // kk restarts in each pass, so negative rows overwrite the columns of the positive ones,
        // whose Gram update is done by then.
        double *col = buf + static_cast<int64_t>(kk++) * ld;
        std::fill(col, col + nrank, 0.0);
        for (int64_t e = ystart[row] + off; e < ystart[row] + ycnt[row]; ++e)
          col[map[yranks[e]]] = yval[e];
      }
      if (kk > 0) result = gram(ctx, cotton, threads, nrank, kk, ranks, buf, ld, pass == 0 ? 1.0 : -1.0);
    }
  }
  IPFAC_SCRATCHFREE(f, buf);
  IPFAC_SCRATCHFREE(f, map);
  return result;
}

}  // namespace

int32_t ipfacnextgen2_denserowops(const ipfacnextgen2_prodctx *ctx, cottont *cotton,
                                  int32_t threads, int32_t, int32_t nops, const int64_t *opstart,
                                  const int32_t *opdata, const int32_t *signbits,
                                  const int32_t *ycnt, const int64_t *ystart,
                                  const int32_t *yranks, const double *yval) {
  ipfact *f = ctx->f;
  int32_t result = 0;
  for (int32_t o = 0; o < nops && result == 0; ++o) {
    // Operations are found through opstart, not by walking, so the cases need not work out where a
    // record ends.
    const int32_t *op = opdata + opstart[o];
    switch (op[0]) {
      case SB_DENSE: {
        int32_t k = op[1], len = op[2], failed = 0;
        const int32_t *rows = op + 3;
        // Dense groups are added with a plus sign only, so a negative row is refused here; the
        // other types handle both signs.
        for (int32_t t = 0; t < k; ++t) SYSENV_ASSERT(f->env, !negative(signbits, rows[t]));
        int32_t ld = f->mathenv->k.padld(f->mathenv, len);
        double *buf = IPFAC_SCRATCH(f, static_cast<int64_t>(ld) * k, double, &failed);
        if (failed) return 1;
        gathertrailing(ycnt, ystart, yval, rows, nullptr, k, len, buf, ld);
        result = ipfacnextgen2_gramupdate(ctx, cotton, threads, 1, len, k, k,
                                          yranks + ystart[rows[0]] + ycnt[rows[0]] - len, buf, ld);
        IPFAC_SCRATCHFREE(f, buf);
        break;
      }
      case SB_RUNS:
      case SB_TAILRUNS:
        result = denseruns(ctx, cotton, threads, op, op[0] == SB_TAILRUNS, signbits, ycnt, ystart,
                           yranks, yval);
        break;
      case SB_DENSECOLS:
        result = denserows(ctx, cotton, threads, op, signbits, ycnt, ystart, yranks, yval);
        break;
      default:
        SYSENV_ASSERT(f->env, false);
    }
  }
  return result;
}

int32_t ipfac_densecb_a(void *user, cottont *cotton, int32_t threads, int32_t k, int32_t,
                        const int32_t *program, const int32_t *, const int32_t *ycnt,
                        const int64_t *ystart, const int32_t *yranks, const double *yval, int32_t,
                        int32_t, const int32_t *, const int32_t *, const int64_t *, const int32_t *,
                        const double *, const int32_t *, const int64_t *, const int32_t *,
                        const double *)
{
  // The layout and flag arguments are fixed at 0, the only values ipfacnextgen2_blockops accepts;
  // k selects the column block.
  return ipfacnextgen2_blockops(static_cast<const ipfacnextgen2_prodctx *>(user), cotton, threads,
                                k, program, 0, ycnt, ystart, yranks, yval, 0);
}

int32_t ipfac_densecb_b(void *user, cottont *cotton, int32_t threads, int32_t, int32_t nglobal,
                        const int64_t *globalpos, const int32_t *program, const int32_t *signbits,
                        const int32_t *ycnt, const int64_t *ystart, const int32_t *yranks,
                        const double *yval)
{
  return ipfacnextgen2_denserowops(static_cast<const ipfacnextgen2_prodctx *>(user), cotton,
                                   threads, 0, nglobal, globalpos, program, signbits, ycnt, ystart,
                                   yranks, yval);
}

int32_t ipfac_densecb_c(void *user, cottont *cotton, int32_t threads, int32_t unused,
                        int32_t colmajor, int32_t nrow, int32_t ncol, int32_t ncol2,
                        const int32_t *ranks, const double *values, int32_t ld)
{
  return ipfacnextgen2_gramupdatecb(static_cast<const ipfacnextgen2_prodctx *>(user), cotton,
                                    threads, unused, colmajor, nrow, ncol, ncol2, ranks, values,
                                    ld);
}
