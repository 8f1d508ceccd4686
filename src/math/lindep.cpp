// Linear dependency detection: the check's frame, the pivot stage that
// examines the rows one transposed solve at a time, the basis factorization
// with its column callbacks, and the scratch size and LU statistics.
//
// Inputs: A by rows and by columns (spmat), the right-hand sides, the row
// status. Scratch comes from the caller's buffer environment and is returned
// on every path; the LU object lives for one call. Failures are result codes
// (lindep.h); stores that disagree are fatal assertions.
#include "math/lindep.h"

#include <algorithm>
#include <cmath>

#include "cpub/ivec.h"
#include "cpub/rvector.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "math/lindep_impl.h"

namespace {

// Finds rows of A that depend linearly on other rows, by trying to replace the artificial column
// of each row in a basis with a column of A. lindep_check creates the LU object and calls
// find_dependencies, which starts from an all-artificial heading, lets the crash improve it and
// then runs the pivot stage. For each remaining artificial, solve_row, combine_rows and then
// either record_dependency or enter_column work in that order on one shared set of arrays, which
// must be zero again before the next row. lindep_refactor rebuilds the factor from the heading
// whenever an update asks for it.
constexpr const char *SRC = "src/math/lindep";

// The progress function's value as a stop code: 0, 1, 2, 3 give 0, 3, 4, 5;
// anything else breaks the function's contract.
int32_t progress_stop(lindepstate *s, void *handle, lindep_progressfunc progress, int32_t stage)
{
  if (!progress) return 0;
  int32_t r = progress(handle, stage);
  static const int32_t codes[] = {0, 3, 4, 5};
  // The range is asserted before the value is used as an index into codes.
  sysenv_assert(s->sys, SRC, __LINE__, r >= 0 && r <= 3);
  return codes[r];
}

// A rank below m counts as success when fillsingular is set. numart then holds the number of
// missing pivots, for example 3 for rank 97 and m = 100, and the caller must complete the factor.
// In the other cases numart is left as it was.
int32_t map_factor_result(sysenvt *sys, int32_t loglevel, int32_t r, int32_t fillsingular,
                          int32_t m, lut *lu, int32_t *numart)
{
  switch (r) {
    case LU_RES_OK: {
      int32_t rank = 0;
      ludat_getrank(lu, &rank);
      if (loglevel != 0)
        sysenv_printf(sys, "%s(%d): rank: %d numcon: %d\n", SRC, __LINE__, rank, m);
      if (rank >= m) return LINDEP_OK;
      if (!fillsingular) return LINDEP_RANKDEFICIENT;
      *numart = m - rank;
      return 0;  // completed by the caller
    }
    case LU_RES_SPACE:
      return LINDEP_ERR_SPACE;
    case LU_RES_STORAGE:
    case LU_RES_CALLBACKCOUNTS:
      return LINDEP_ERR_STORAGE;
    case LU_RES_STOPPED:
      return 5;
    case LU_RES_WORKLIMIT:
      return LINDEP_PROBINGLIMIT;
    default:
      return LINDEP_ERR_LU;
  }
}

// Entries of the basis as the callbacks will hand it over.
int64_t basis_entries(const lindepviewt &view, int32_t *counts)
{
  // Uses the same callback as the factorization, so the total matches what it will be given. The
  // cast only fits the callback's signature, as the view is just read. counts keeps the result by
  // position.
  lindep_countcolumns(const_cast<lindepviewt *>(&view), counts);
  int64_t nnz = 0;
  for (int32_t p = 0; p < view.m; ++p) nnz += counts[p];
  return nnz;
}

}  // namespace

void lindep_initsettings(lindepsett *s)
{
  s->loglevel = 0;
  s->tolaij = 1e-6;
  s->tolcrash = 1e-6;
  s->tolreserve = 1e-6;
  s->tolabsdep = 1e-6;
  s->tolreldep = 1e-6;
  // Both numbers steer the early exit of the pivot stage: chkwrkrel decides whether probing
  // applies, chkwrkabs how many rows are tried before giving up.
  s->chkwrkabs = 5;
  s->chkwrkrel = 100;
}

void lindep_countcolumns(void *handle, int32_t *counts)
{
  const lindepviewt *v = static_cast<const lindepviewt *>(handle);
  for (int32_t p = 0; p < v->m; ++p) {
    int32_t h = v->heading[p];
    // A heading below m names the artificial of that row, and m + j names column j of A: with m =
    // 3, the value 4 is column 1. Any other value gives an empty column.
    if (h < v->m) {
      // Rows outside the test keep their artificial even when inclart is 0. Their entries are
      // skipped in the columns of A, so the unit entry is all that such a row has in the basis.
      counts[p] = v->inclart || v->status[h] != 0 ? 1 : 0;
    } else if (h < v->m + v->n) {
      const spmatt *a = v->cols;
      int32_t j = h - v->m, c = 0;
      for (int64_t q = a->begin[j]; q < a->end[j]; ++q)
        if (v->status[a->index[q]] == 0) ++c;
      counts[p] = c;
    } else {
      counts[p] = 0;
    }
  }
}

void lindep_fillcolumns(void *handle, const int32_t *starts, int32_t *rowidx, double *values)
{
  const lindepviewt *v = static_cast<const lindepviewt *>(handle);
  for (int32_t p = 0; p < v->m; ++p) {
    // The conditions must match lindep_countcolumns exactly, since starts was laid out from those
    // counts; one entry more would run into the next column.
    int32_t h = v->heading[p], at = starts[p];
    if (h < v->m) {
      if (v->inclart || v->status[h] != 0) {
        rowidx[at] = h;
        // Artificials are −1, not +1. solve_row and the completion of a deficient factor rely on
        // this sign.
        values[at] = -1.0;
      }
    } else if (h < v->m + v->n) {
      const spmatt *a = v->cols;
      int32_t j = h - v->m;
      for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
        if (v->status[a->index[q]] != 0) continue;
        rowidx[at] = a->index[q];
        values[at++] = a->value[q];
      }
    }
  }
}

int32_t lindep_refactor(sysenvt *sys, bufenv *buffers, int32_t loglevel, int32_t includeart,
                        int32_t fillsingular, int32_t m, int32_t n, const spmatt *cols,
                        const int32_t *status, const int32_t *heading, lut *lu, int32_t *numart)
{
  if (loglevel >= 3)
    sysenv_printf(sys, "%s(%d): lindep_refactor: Include artificials in factor: %d\n", SRC,
                  __LINE__, includeart);
  *numart = 0;
  ludat_invalidate(lu);
  int64_t ws1 = 0, ws2 = 0;
  lufac_worksizes64(m, m, &ws1, &ws2);
  // One block serves two uses: ws1 integers of work for the factorization, followed by m column
  // counts.
  void *iblock = bufenv_alloc(__FILE__, __LINE__, buffers, sizeof(int32_t) * (ws1 + m));
  void *dblock = bufenv_alloc(__FILE__, __LINE__, buffers, sizeof(double) * (ws2 > 0 ? ws2 : 1));
  int32_t result = LINDEP_ERR_SPACE;
  if (iblock && dblock) {
    int32_t *iwork = static_cast<int32_t *>(iblock), *counts = iwork + ws1;
    double *dwork = static_cast<double *>(dblock);
    lindepviewt view = {includeart, sys, m, n, status, heading, cols};
    int64_t nnz = basis_entries(view, counts);
    // Room for three times the entries, but never less than 3m + 1. For m = 100, 250 entries ask
    // for 750 and 80 entries ask for 301.
    int64_t need = nnz > m ? 3 * nnz : 3 * static_cast<int64_t>(m) + 1;
    int64_t capacity = ludat_getcapacity(lu);
    int32_t r = LU_RES_OK;
    if (need > capacity || ludat_getresizeflag(lu))
      r = ludat_resize(SRC, __LINE__, lu, static_cast<int32_t>(std::max(need, 2 * capacity)));
    ludat_putcallbacks(lu, &view, lindep_countcolumns, lindep_fillcolumns);
    while (r == LU_RES_OK) {
      // Input is started anew on each round, because a round that ran out of storage has to read
      // the whole basis again.
      r = ludat_startinput(lu);
      if (r != LU_RES_OK) break;
      r = lufac_factor(lu, nullptr, ws1, iwork, ws2, dwork);
      if (r != LU_RES_STORAGE && r != LU_RES_CALLBACKCOUNTS) break;
      // Storage too small: enlarge and factor again. Room beyond what the
      // store can count is as good as no memory.
      nnz = basis_entries(view, counts);
      capacity = ludat_getcapacity(lu);
      // At least doubles the capacity, so repeated rounds either succeed or pass the 32-bit limit,
      // which ends the loop as out of space.
      const int64_t grow = std::max({5 * nnz, 3 * static_cast<int64_t>(m), 2 * capacity});
      r = grow > INT32_MAX ? LU_RES_SPACE
                           : ludat_resize(SRC, __LINE__, lu, static_cast<int32_t>(grow));
    }
    // The view is a local variable, so the LU object must not keep a pointer to it after this
    // call.
    ludat_putcallbacks(lu, nullptr, nullptr, nullptr);
    result = map_factor_result(sys, loglevel, r, fillsingular, m, lu, numart);
    // numart is positive here only for a deficient factor that the caller agreed to have
    // completed. counts is free by now and serves as work space.
    if (result == LINDEP_OK && *numart > 0) {
      // Complete the rank-deficient factor with unit columns.
      if (lufac_fillsingular(lu, -1.0, counts) != LU_RES_OK) result = LINDEP_ERR_CRASH;
    }
  }
  if (iblock) bufenv_free(__FILE__, __LINE__, buffers, &iblock);
  if (dblock) bufenv_free(__FILE__, __LINE__, buffers, &dblock);
  if (loglevel >= 3) sysenv_printf(sys, "%s(%d): lindep_refactor: done\n", SRC, __LINE__);
  return result;
}

void lindep_worksize(int32_t m, int32_t n, int64_t *bytes)
{
  // Widened first, so that products such as 44m cannot overflow 32 bits.
  int64_t M = m, N = n;
  int64_t ws1 = 11 * M + 2, ws2 = 3 * M;
  int64_t ints = std::max(M, N) + (N + 2 * M) + std::max(2 * M, N) + std::max(4 * ws1, M);
  // Four bytes are counted per integer and eight per double. For m = 10 and n = 20, ws1 = 112 and
  // ws2 = 30 give 528 integers and 50 doubles, so the result is 2112 + 400 = 2512 bytes.
  int64_t dbls = std::max(ws2, N + 2 * M) + M;
  *bytes = std::max({4 * M, 12 * N, 4 * ints + 8 * dbls});
}

void lindep_printlustats(sysenvt *sys, int32_t loglevel, lut *lu, int32_t level)
{
  // Prints only above the given level: level 0 needs a loglevel of at least 1, level 1 at least 2.
  if (loglevel <= level) return;
  const lustatt *st = ludat_getworkcounters(lu);
  sysenv_printf(sys, "%-8s: %-10d  %-8s: %-10d  %-8s: %-10d\n", "nnz(bas)", st->nzbas, "nnz(l)",
                st->nzl, "nnz(u)", st->nzu);
  double minpiv = 0, maxpiv = 0, lmax = 0, umax = 0;
  lufac_diagstatsfull(lu, &minpiv, &maxpiv, &lmax, &umax);
  sysenv_printf(sys, "%-8s: %-10.2e  %-8s: %-10.2e\n", "max(l)", lmax, "max(u)", umax);
  sysenv_printf(sys, "%-8s: %-10.2e  %-8s: %-10.2e\n", "min(dii)", minpiv, "max(dii)", maxpiv);
}

namespace {

// Work arrays of the pivot stage.
struct pivotwork {
  // marks, y, c, x and acc are zero between rows. Each user resets just the places named by its
  // index list, which keeps the cost near the number of entries touched instead of m or n.
  int32_t *iwork, *marks, *ylist, *xlist, *touched;
  double *y;      // the combination, by row
  double *c;      // the right-hand side e_p, by basis position
  double *x;      // the entering column, by row
  double *dense;  // the solves' double work
  double *acc;    // y^T A over the touched columns
  int32_t isize, msize, dsize;
};

bool get_pivotwork(lindepstate *s, pivotwork *w)
{
  int32_t m = s->m, n = s->n, w1 = 0, w2 = 0, w3 = 0;
  lu_worksizes(m, m, &w1, &w2, &w3);
  // The column replacement asks for 3m integers, 3m marks and 2m doubles.
  w->isize = std::max({2 * m, w1, 3 * m});
  // marks is indexed by row in the solves and by column in combine_rows, hence the n beside the
  // sizes the LU code asks for.
  w->msize = std::max({n, w2, 3 * m});
  w->dsize = std::max({n, m, w3, 2 * m});
  w->iwork = lindep_get<int32_t>(s, w->isize);
  w->marks = lindep_get<int32_t>(s, w->msize);
  w->y = lindep_get<double>(s, m);
  w->dense = lindep_get<double>(s, w->dsize);
  w->x = lindep_get<double>(s, m);
  w->c = lindep_get<double>(s, m);
  w->acc = lindep_get<double>(s, n);
  w->ylist = lindep_get<int32_t>(s, m);
  w->xlist = lindep_get<int32_t>(s, m);
  w->touched = lindep_get<int32_t>(s, n);
  // Tested only after all requests. On failure the blocks already obtained stay in w, and
  // pivot_stage hands them back through put_pivotwork.
  if (!w->iwork || !w->marks || !w->y || !w->dense || !w->x || !w->c || !w->acc || !w->ylist ||
      !w->xlist || !w->touched)
    return false;
  std::fill(w->marks, w->marks + w->msize, 0);
  std::fill(w->y, w->y + m, 0.0);
  std::fill(w->x, w->x + m, 0.0);
  std::fill(w->c, w->c + m, 0.0);
  std::fill(w->acc, w->acc + n, 0.0);
  std::fill(w->dense, w->dense + w->dsize, 0.0);
  return true;
}

void put_pivotwork(lindepstate *s, pivotwork *w)
{
  // Returned in the exact reverse of the order in which get_pivotwork took them.
  lindep_put(s, &w->touched);
  lindep_put(s, &w->xlist);
  lindep_put(s, &w->ylist);
  lindep_put(s, &w->acc);
  lindep_put(s, &w->c);
  lindep_put(s, &w->x);
  lindep_put(s, &w->dense);
  lindep_put(s, &w->y);
  lindep_put(s, &w->marks);
  lindep_put(s, &w->iwork);
}

// The positions whose artificial belongs to a row under test with entries,
// rows by increasing entry count (decreasing row index within a count).
int32_t *examination_order(lindepstate *s, int32_t *em)
{
  int32_t m = s->m, n = s->n;
  int32_t *key = lindep_get<int32_t>(s, m), *head = lindep_get<int32_t>(s, n + 1);
  int32_t *next = lindep_get<int32_t>(s, m), *where = lindep_get<int32_t>(s, m);
  int32_t *list = lindep_get<int32_t>(s, m);
  bool ok = key && head && next && where && list;
  *em = 0;
  if (ok) {
    for (int32_t i = 0; i < m; ++i) {
      // n + 1 lies beyond the counts 1 … n walked below, which keeps out rows that are not under
      // test. Rows without entries have key 0 and are passed over as well.
      key[i] = s->status[i] == 0 ? lindep_veclen(s->rows, i) : n + 1;
      where[i] = -1;
    }
    // Inverts the heading for artificials. A row keeps −1 when its artificial is no longer in the
    // basis, and such a row needs no examination.
    for (int32_t p = 0; p < m; ++p)
      if (s->heading[p] < m) where[s->heading[p]] = p;
    ivec_buildbuckets32(m, n, key, head, next);
    for (int32_t k = 1; k <= n; ++k)
      for (int32_t i = head[k]; i != m; i = next[i]) {
        int32_t p = where[i];
        if (p < 0) continue;
        sysenv_assert(s->sys, SRC, __LINE__, i < m && s->heading[p] == i);
        list[(*em)++] = p;
      }
  }
  lindep_put(s, &where);
  lindep_put(s, &next);
  lindep_put(s, &head);
  lindep_put(s, &key);
  // On success the list belongs to the caller, who returns it after the last row.
  if (!ok) lindep_put(s, &list);
  return list;
}

// y with yᵀB = e_pᵀ, by row, with its index list; the artificial of row i
// in position p makes y_i = -1.
int32_t solve_row(lindepstate *s, pivotwork *w, int32_t p, int32_t i)
{
  int32_t clist[1] = {p}, ylen = 0;
  // The right-hand side is a single 1, set here and removed right after the solve so that c is
  // zero for the next row.
  w->c[p] = 1.0;
  int64_t work = 0;
  lubslv_solvesparse(0.0, s->lu, w->c, 1, clist, w->y, &ylen, w->ylist, w->marks, w->isize,
                     w->iwork, w->dsize, w->dense, &work);
  w->c[p] = 0.0;
  // Only the marks are reset here. y itself must survive for combine_rows and record_dependency,
  // and pivot_stage clears it afterwards.
  for (int32_t t = 0; t < ylen; ++t) w->marks[w->ylist[t]] = 0;
  sysenv_assert(s->sys, SRC, __LINE__, ylen >= 1);
  sysenv_assert(s->sys, SRC, __LINE__, std::fabs(1.0 + w->y[i]) <= 1e-14);
  // A single nonzero means that no other row takes part, so the combination is just row i with its
  // sign changed.
  if (ylen == 1) sysenv_assert(s->sys, SRC, __LINE__, w->ylist[0] == i);
  return ylen;
}

// r = sum over k != i of y_k (row k) - row i over the touched columns, then
// the largest |r_j| over the columns outside the basis and its first column.
// Clears the dense work and the marks.
int32_t combine_rows(lindepstate *s, pivotwork *w, int32_t i, int32_t ylen, double *W, int32_t *X,
                     bool *anyfree)
{
  const spmatt *rows = s->rows;
  double *r = w->acc;
  int32_t nt = 0;
  // Adds f times row k and lists each column on first contact. touched thus has no duplicates and
  // never needs more than n places.
  auto add_row = [&](int32_t k, double f) {
    for (int64_t q = rows->begin[k]; q < rows->end[k]; ++q) {
      int32_t j = rows->index[q];
      if (!w->marks[j]) {
        w->marks[j] = 1;
        w->touched[nt++] = j;
      }
      r[j] += f * rows->value[q];
    }
    bigint_addint64(&s->stats->work, lindep_veclen(rows, k));
  };
  for (int32_t t = 0; t < ylen; ++t)
    if (w->ylist[t] != i) add_row(w->ylist[t], w->y[w->ylist[t]]);
  // Row i enters with exactly −1 instead of the computed value, which may differ by the rounding
  // that solve_row tolerates.
  add_row(i, -1.0);
  bigint_addint64(&s->stats->work, nt);
  *W = 0.0;
  *X = -1;
  *anyfree = false;
  for (int32_t t = 0; t < nt; ++t) {
    int32_t j = w->touched[t];
    double a = std::fabs(r[j]);
    // The first column outside the basis is taken even when its value is 0, so X is valid whenever
    // anyfree is true. Later ones must be strictly larger: with 0.2, 0.7, 0.7 the second wins.
    if (!s->used[j] && (!*anyfree || a > *W)) {
      *W = a;
      *X = j;
      *anyfree = true;
    }
    // Columns of the basis are reset as well, since they were touched too, though they cannot be
    // chosen.
    r[j] = 0.0;
    w->marks[j] = 0;
  }
  return nt;
}

// Must run before y is cleared. If row i is the sum of two rows with right-hand sides 3 and 4,
// both multipliers are 1 and b = 7, the value that row i would need for the system to be
// consistent.
void record_dependency(lindepstate *s, pivotwork *w, int32_t p, int32_t i, int32_t ylen, double W)
{
  double b = 0.0, ymax = 0.0;
  for (int32_t t = 0; t < ylen; ++t) {
    int32_t k = w->ylist[t];
    ymax = std::max(ymax, std::fabs(w->y[k]));
    if (k == i) continue;
    // Rows outside the test have no entries in the basis columns of A, so a nonzero multiplier for
    // one would mean a wrong basis.
    sysenv_assert(s->sys, SRC, __LINE__, s->status[k] == 0);
    b += w->y[k] * s->rhs[k];
  }
  if (s->bv) s->bv[i] = b;
  if (s->set->loglevel >= 2) {
    sysenv_printf(s->sys, "%s(%d): A linear dependency is located. Eliminate row: %d\n", SRC,
                  __LINE__, p);
    sysenv_printf(s->sys, "||a_{i:}||_inf: %e  ||cer||: %e  bv: %e nz(cer):%d\n", W, ymax,
                  s->bv ? s->bv[i] : 0.0, ylen);
  }
  s->deplist[(*s->numdep)++] = i;
}

// Column X (its entries in the rows under test) replaces position p. 0, or
// the failure of a refactorization that the update asked for.
int32_t enter_column(lindepstate *s, pivotwork *w, int32_t p, int32_t X)
{
  const spmatt *cols = s->cols;
  int32_t k = 0;
  for (int64_t q = cols->begin[X]; q < cols->end[X]; ++q) {
    int32_t r = cols->index[q];
    // Drops the same rows as lindep_fillcolumns, so that the updated factor and a later
    // refactorization describe the same basis.
    if (s->status[r] != 0) continue;
    w->x[r] = cols->value[q];
    w->xlist[k++] = r;
  }
  int32_t r = luupd_replacecol(s->lu, p, p, &k, w->x, w->xlist, nullptr, w->isize, w->iwork,
                               w->msize, w->marks, w->dsize, w->dense);
  for (int32_t t = 0; t < k; ++t) w->x[w->xlist[t]] = 0.0;
  // The heading and used are left untouched, so the artificial stays at position p and column X
  // remains available for other rows.
  if (r == LU_RES_UNSTABLE) return 0;
  // Set before a possible refactorization, because lindep_refactor reads the basis from the
  // heading.
  s->heading[p] = s->m + X;
  s->used[X] = 1;
  if (r != LU_RES_NOROOM && r != LU_RES_REFACTOR) return 0;
  int32_t loglevel = s->set->loglevel, numart = 0;
  int32_t f = lindep_refactor(s->sys, s->buffers, loglevel, 1, 1, s->m, s->n, s->cols, s->status,
                              s->heading, s->lu, &numart);
  if (f != 0) return f;
  int32_t rank = 0;
  ludat_getrank(s->lu, &rank);
  // Missing pivots were filled with unit columns, so the rank must be full here.
  sysenv_assert(s->sys, SRC, __LINE__, rank == s->m);
  if (numart > 0 && loglevel >= 1)
    sysenv_printf(s->sys, "Number of artificial variables inserted during factor: %d\n", numart);
  // The square root raises a tolerance between 0 and 1, and the cap stops it at 0.5: 0.01 becomes
  // 0.1 after one refactorization, then about 0.32, then 0.5.
  ludat_puttol(s->lu, LU_TOL_RELPIV, std::min(std::sqrt(ludat_gettol(s->lu, LU_TOL_RELPIV)), 0.5));
  double minu = 0, maxu = 0;
  lufac_diagstats(s->lu, &minu, &maxu, nullptr, nullptr);
  // The ratio leads only to a message. With minu = 1e-7 and maxu = 1e6 the test reads 1e5 ≤ 1e6
  // and the line is printed.
  if (minu * 1e12 <= maxu && loglevel >= 1)
    sysenv_printf(s->sys, "Refactor due to numerical instability. minu: %e maxu: %e\n", minu, maxu);
  return 0;
}

// The pivot stage: every row whose artificial is basic, in order of
// increasing entry count, is found dependent or gets a column of A.
int32_t pivot_stage(lindepstate *s, void *handle, lindep_progressfunc progress)
{
  const lindepsett *set = s->set;
  int32_t m = s->m;
  sysenv_printbegin(s->sys, "Pivot", 1, set->loglevel);
  int32_t result = LINDEP_ERR_SPACE, em = 0;
  int32_t *list = examination_order(s, &em);
  if (list) {
    if (set->loglevel >= 3) {
      sysenv_printf(s->sys, "%-8s: %-d\n", "Outer it.", 0);
      sysenv_printf(s->sys, "%-8s: %-d\n", "numcon", m);
      sysenv_printf(s->sys, "%-8s: %-d\n", "rsze", em);
    }
    // Below two rows the logarithm is set to 0 without calling the helper.
    int32_t lg = m < 2 ? 0 : ivec_log2ceil32(m);
    // Probing allows giving up early when many rows are waiting. With the default settings and m =
    // 2048 the logarithm is 11, so more than 1100 rows must remain; a negative chkwrkrel turns
    // probing on for any number.
    bool probing = set->chkwrkrel < 0 ||
                   (static_cast<int64_t>(em) > static_cast<int64_t>(set->chkwrkrel) * lg &&
                    em > set->chkwrkabs);
    // Starts with null pointers because put_pivotwork runs below even when no row is left to
    // examine and nothing was obtained.
    pivotwork w = {};
    if (em < 1) {
      result = 0;
    } else if (get_pivotwork(s, &w)) {
      int32_t found = 0, R = 0;
      result = 0;
      for (int32_t S = 0; S < em; ++S) {
        s->stats->numexamined += 1;
        int32_t p = list[S], i = s->heading[p];
        sysenv_assert(s->sys, SRC, __LINE__, i >= 0 && i < m && s->status[i] == 0);
        int32_t ylen = solve_row(s, &w, p, i);
        double W = 0.0;
        int32_t X = -1;
        bool anyfree = false;
        int32_t nt = combine_rows(s, &w, i, ylen, &W, &X, &anyfree);
        double ainf = rvec_maxabs(lindep_veclen(s->rows, i), s->rows->value + s->rows->begin[i]);
        // The limit grows with the largest entry of the row: with both tolerances at 1e-6 and an
        // entry of 1000 it is 1e-3, and for entries up to 1 it stays 1e-6.
        double threshold = std::fmax(set->tolabsdep, set->tolreldep * ainf);
        // Without a touched column outside the basis there is nothing to pivot on, so the row is
        // dependent whatever the tolerances are.
        bool dependent = nt == 0 || !anyfree || W <= threshold;
        if (dependent) {
          record_dependency(s, &w, p, i, ylen, W);
          ++found;
        }
        // Done for both outcomes and only after record_dependency, which still needs the
        // multipliers.
        for (int32_t t = 0; t < ylen; ++t) w.y[w.ylist[t]] = 0.0;
        if (!dependent) {
          int32_t f = enter_column(s, &w, p, X);
          if (f != 0) {
            result = f;
            break;
          }
        }
        R = progress_stop(s, handle, progress, 1);
        // Applies only while no dependency has been found and no stop was requested. With
        // chkwrkabs = 5 it triggers at S = 500, after 501 rows. A single dependency found earlier
        // keeps the search going to the end.
        if (R == 0 && probing && set->chkwrkabs >= 0 && found == 0 &&
            static_cast<int64_t>(S) >= 100 * static_cast<int64_t>(set->chkwrkabs)) {
          if (set->loglevel >= 1)
            sysenv_printf(s->sys,
                          "No linear dependencies located during the probing.  t: %d Threshold: "
                          "%d\n",
                          S, 100 * set->chkwrkabs);
          result = LINDEP_PROBINGLIMIT;
          break;
        }
        result = R;
        if (R != 0) break;
      }
    }
    put_pivotwork(s, &w);
    lindep_printlustats(s->sys, set->loglevel, s->lu, 0);
    lindep_put(s, &list);
  }
  sysenv_printend(s->sys, "Pivot", 1, set->loglevel, nullptr);
  return result;
}

void print_settings(sysenvt *sys, const lindepsett *set, int32_t m, int32_t n)
{
  if (set->loglevel < 2) return;
  sysenv_printf(sys, "%-16s: %-10d  %-16s: %-10d\n", "numcon", m, "numvar", n);
  sysenv_printf(sys, "%-16s: %-10.1e  %-16s: %-10e\n", "tolaij", set->tolaij, "tolabsdep",
                set->tolabsdep);
  sysenv_printf(sys, "%-16s: %-10d  %-16s: %-10d\n", "Chk. wrk. rel", set->chkwrkrel,
                "Chl. wrk. abs.", set->chkwrkabs);
}

// Steps 5 to 9: the basis from the crash, the pivot stage, the triangular
// pivots into the heading.
int32_t find_dependencies(lindepstate *s, void *handle, lindep_progressfunc progress)
{
  int32_t m = s->m, loglevel = s->set->loglevel;
  sysenv_printbegin(s->sys, "Find dependencies", 1, loglevel);
  for (int32_t i = 0; i < m; ++i) {
    // Every nonzero status becomes 1, so that values of 10 and more after the crash can only be
    // its own marks.
    if (s->status[i] != 0) s->status[i] = 1;
    s->heading[i] = i;
  }
  int32_t result = LINDEP_ERR_SPACE;
  s->used = lindep_get<int32_t>(s, s->n);
  if (s->used) {
    std::fill(s->used, s->used + s->n, 0);
    result = lindep_crash(s);
    if (result == 0) result = pivot_stage(s, handle, progress);
    // Runs after failures too, so the caller's status array never keeps the marks of the crash.
    for (int32_t i = 0; i < m; ++i)
      if (s->status[i] >= 10) {
        sysenv_assert(s->sys, SRC, __LINE__, s->heading[i] == i);
        // The mark is 10 plus the column number: status 13 stands for column 3, giving heading m +
        // 3. The row then counts as under test again.
        s->heading[i] = s->status[i] - 10 + m;
        s->status[i] = 0;
      }
    lindep_put(s, &s->used);
  }
  sysenv_printend(s->sys, "Find dependencies", 1, loglevel, nullptr);
  lindep_printlustats(s->sys, loglevel, s->lu, 1);
  if (loglevel >= 6) lu_printworkstats(s->lu);
  return result;
}

}  // namespace

int32_t lindep_check(sysenvt *sys, bufenv *buffers, const lindepsett *settings, lindepstatt *stats,
                     int32_t m, int32_t n, const spmatt *rows, const spmatt *cols,
                     const double *rhs, int32_t *status, int32_t *heading, int32_t *numdep,
                     int32_t *deplist, double *bv, void *handle, lindep_progressfunc progress)
{
  lindepstate s = {sys, buffers, settings, stats,   m,       n,      rows,    cols,
                   rhs, status,  heading,  nullptr, nullptr, numdep, deplist, bv};
  const char *title = "Checking for linearly dependent constraints";
  sysenv_printbegin(sys, title, 0, settings->loglevel);
  int32_t result = progress_stop(&s, handle, progress, 0);
  stats->numexamined = 0;
  // The counters are reset before any early exit, so they are valid even with m = 0.
  bigint_zero(&stats->work);
  print_settings(sys, settings, m, n);
  *numdep = 0;
  if (m >= 1) {
    int32_t r = ludat_create(sys, m, m, &s.lu);
    if (r != LU_RES_OK) {
      // Running out of memory is reported as such; every other creation failure becomes the
      // general LU error.
      result = r == LU_RES_SPACE ? LINDEP_ERR_SPACE : LINDEP_ERR_LU;
    } else {
      ludat_putstatsflag(s.lu, 0);
      ludat_putpivotrule(s.lu, 1);
      // A stop requested by the first progress call skips the search, but the LU object is still
      // released below.
      if (result == 0) result = find_dependencies(&s, handle, progress);
    }
    ludat_free(&s.lu);
  }
  int32_t last = progress_stop(&s, handle, progress, 2);
  // The last progress call is made whatever happened before, but its stop code counts only when
  // there is no earlier result to report.
  if (result == 0) result = last;
  sysenv_printend(sys, title, 0, settings->loglevel, nullptr);
  return result;
}
