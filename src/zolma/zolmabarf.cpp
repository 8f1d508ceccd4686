// The barF store of a task (see zolmabarf.h): one matrix-variable term
// store whose rows are AFEs and whose columns are matrix variables, its
// life cycle, puts and reads, the matrices of single entries, and the
// evaluation <barF, barX> and its adjoint over packed symmetric matrices.
//
// Hooks that follow the task's dimensions (appendafes, appendbarvars) are
// called before the task's counts grow; a store created late takes the
// task's current AFEs and matrix variables.
#include "zolma/zolmabarf.h"

#include <algorithm>

#include "cpub/smov.h"
#include "cpub/sort.h"
#include "cpub/sossm.h"
#include "cpub/symmat.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmabuf.h"
#include "zolma/zolmadef.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Creates the store when absent, with the task's current rows and columns.
int32_t ensure(zlmtaskt *task, int64_t rows, int64_t cols)
{
  // An existing store is kept and the requested sizes are ignored, so callers that need a given
  // capacity compare it afterwards.
  if (task->barfstore) return ZLM_RES_OK;
  const int64_t numafe = task->numafe, numbarvar = task->numbarvar;
  // Capacities are at least the current counts, since those rows and columns are appended right
  // away: a request for 8 rows with 5 AFEs gives room for 8, with 5 in use.
  smovt *s = smov_create(task->sys, task->bufa, task->bufb, std::max(rows, numafe),
                         std::max(cols, numbarvar), 0, 0);
  if (!s) return resreport_err_space(__FILE__, __LINE__, task);
  smov_appendrows(s, numafe);
  smov_appendcols(s, numbarvar);
  task->barfstore = s;
  return ZLM_RES_OK;
}

// The store of a task that has matrix variables; its absence then breaks
// the task's consistency.
smovt *storeof(zlmtaskt *task)
{
  // Functions that may run with no matrix variables test numbarvar before coming here, since such
  // a task may have no store.
  if (!task->barfstore)
    zolmasys_fatalstop(task, __FILE__, __LINE__, "numbarvar: %d barf==NULL", task->numbarvar);
  return task->barfstore;
}

int32_t symres(zlmtaskt *task, int32_t result)
{
  return zolmadef_symmatresult(__FILE__, __LINE__, task, result);
}

// Copies of the given arrays in memory of the task (ZLM_freetask frees
// them); false when memory runs out (then nothing stays allocated).
bool allocoutputs(zlmtaskt *task, int64_t n, int32_t **subi, int32_t **subj, double **values)
{
  *subi = SYSENV_ALLOC(task->sys, n, int32_t);
  *subj = SYSENV_ALLOC(task->sys, n, int32_t);
  if (values) *values = SYSENV_ALLOC(task->sys, n, double);
  // Both callers ask for at least one element, so a null pointer means a failed allocation. The
  // memory does not come from the scratch buffers because it outlives the call.
  if (*subi && *subj && (!values || *values)) return true;
  SYSENV_FREE(task->sys, *subi);
  SYSENV_FREE(task->sys, *subj);
  if (values) SYSENV_FREE(task->sys, *values);
  *subi = *subj = nullptr;
  if (values) *values = nullptr;
  return false;
}

// The triplets of every term matrix of an entry gathered in three scratch
// arrays of L entries, the values times the term weights when wanted.
struct gathered {
  // Stays zero until gatherterms has copied everything, while the pointers may already hold
  // memory, so freegathered has to run after a failed gather too.
  int64_t len = 0;
  int32_t *rows = nullptr;
  int32_t *cols = nullptr;
  double *vals = nullptr;
};

// Counts in a first pass and copies in a second: terms with 3 and 2 nonzeros give total = 5, the
// second written from position 3. Positions shared by several terms stay repeated; merging them is
// left to the callers.
int32_t gatherterms(zlmtaskt *task, int64_t entry, bool withvalues, gathered *g)
{
  const sossm *mats = task->symmat;
  const int64_t m = zolmabarf_getentrynumterm(task, entry);
  const int64_t *k = zolmabarf_getentrytermidx(task, entry);
  const double *w = zolmabarf_getentrytermweight(task, entry);
  int64_t total = 0;
  for (int64_t t = 0; t < m; ++t) {
    // Checked in the counting pass, before any allocation, so the copying pass meets only matrices
    // that passed.
    if (!sossm_hasstatus(mats, k[t], 'E'))
      return resreport_err_internal(__FILE__, __LINE__, task, "symmetric matrix status");
    total += sossm_getnnz(mats, k[t]);
  }
  int32_t result = 0;
  g->rows = ZOLMABUF_ALLOC(task, total, int32_t, &result);
  g->cols = ZOLMABUF_ALLOC(task, total, int32_t, &result);
  if (withvalues) g->vals = ZOLMABUF_ALLOC(task, total, double, &result);
  if (result) return result;
  int64_t pos = 0;
  for (int64_t t = 0; t < m; ++t) {
    int64_t nz = 0;
    sossm_get(mats, k[t], &nz, g->rows + pos, g->cols + pos, withvalues ? g->vals + pos : nullptr);
    if (withvalues)
      for (int64_t p = pos; p < pos + nz; ++p) g->vals[p] *= w[t];
    pos += nz;
  }
  g->len = total;
  return ZLM_RES_OK;
}

void freegathered(zlmtaskt *task, gathered *g)
{
  ZOLMABUF_FREE(task, g->rows);
  ZOLMABUF_FREE(task, g->cols);
  ZOLMABUF_FREE(task, g->vals);
}

// Sorts the gathered pairs by row, then column, and keeps each distinct
// pair once, in place; returns their number.
int32_t sortdistinct(zlmtaskt *task, int32_t dim, gathered *g, int64_t *count)
{
  const int64_t n = g->len;
  // Four pairs in dimension 3 give 5 * 4 + 2 * 3 = 26 elements; the sort is told the same size.
  const int64_t worksize = 5 * n + 2 * static_cast<int64_t>(dim);
  int32_t result = 0;
  int64_t *q = ZOLMABUF_ALLOC(task, n, int64_t, &result);
  int32_t *work = ZOLMABUF_ALLOC(task, worksize, int32_t, &result);
  if (result == 0) {
    for (int64_t p = 0; p < n; ++p) q[p] = p;
    sort_intkeyspairs(task->sys, dim, dim, n, g->rows, g->cols, q, 0, worksize, work);
    int64_t out = 0;
    // Writing in place works because out never runs ahead of p. Equal pairs are neighbours after
    // the sort, so comparing with the last kept pair is enough: (1,0), (1,0), (2,1) leave two
    // pairs.
    for (int64_t p = 0; p < n; ++p) {
      if (out > 0 && g->rows[out - 1] == g->rows[p] && g->cols[out - 1] == g->cols[p]) continue;
      g->rows[out] = g->rows[p];
      g->cols[out] = g->cols[p];
      ++out;
    }
    *count = out;
  }
  ZOLMABUF_FREE(task, q);
  ZOLMABUF_FREE(task, work);
  return result;
}

}  // namespace

// Lack of space is the one store error the callers can pass on, and it comes back as a bare code
// with no message reported here. Any other error is treated as fatal.
int32_t zolmabarf_storeres(const char *file, int line, zlmtaskt *task, int32_t result)
{
  if (result == SMOV_OK) return ZLM_RES_OK;
  if (result == SMOV_ERR_SPACE) return ZLM_RES_ERR_SPACE;
  zolmasys_fatalstop(task, file, line, "sr: %d", result);
  return ZLM_RES_ERR_INTERNAL;
}

int32_t zolmabarf_putmaxnumafe(zlmtaskt *task, int64_t n)
{
  // A first call creates the store with room for the current maximum of matrix variables too. If
  // creation already gave n rows, the comparison below skips the resize.
  if (const int32_t r = ensure(task, n, task->maxnumbarvar)) return r;
  if (n == task->barfstore->maxrows) return ZLM_RES_OK;
  return zolmabarf_storeres(__FILE__, __LINE__, task, smov_setmaxrows(task->barfstore, n));
}

int32_t zolmabarf_putmaxnumbarvar(zlmtaskt *task, int64_t n)
{
  if (const int32_t r = ensure(task, task->maxnumafe, n)) return r;
  if (n == task->barfstore->maxcols) return ZLM_RES_OK;
  return zolmabarf_storeres(__FILE__, __LINE__, task, smov_setmaxcols(task->barfstore, n));
}

void zolmabarf_destroy(zlmtaskt *task) { smov_destroy(&task->barfstore); }

// Without a store there is nothing to extend: a store made later takes the
// task's counts.
void zolmabarf_appendafes(zlmtaskt *task, int64_t n)
{
  // The task's count must still be the old one here. With 5 AFEs and n = 3, a store made after the
  // count reached 8 would already hold 8 rows, and this call would bring it to 11.
  if (n > 0 && task->barfstore) smov_appendrows(task->barfstore, n);
}

void zolmabarf_appendbarvars(zlmtaskt *task, int64_t n)
{
  if (n > 0 && task->barfstore) smov_appendcols(task->barfstore, n);
}

void zolmabarf_removelastbarvars(zlmtaskt *task, int64_t n)
{
  if (n > 0 && task->barfstore) smov_removelastcols(task->barfstore, n);
}

void zolmabarf_emptyrow(zlmtaskt *task, int64_t afe)
{
  if (task->barfstore) smov_clearrow(task->barfstore, afe);
}

int32_t zolmabarf_putentry(zlmtaskt *task, int64_t afe, int32_t barvar, int64_t numterm,
                           const int64_t *termidx, const double *termweight)
{
  return zolmabarf_storeres(
      __FILE__, __LINE__, task,
      smov_putentry(storeof(task), afe, barvar, numterm, termidx, termweight));
}

int32_t zolmabarf_putentrylist(zlmtaskt *task, int64_t num, const int64_t *afeidx,
                               const int32_t *barvaridx, const int64_t *numterm,
                               const int64_t *ptrterm, const int64_t *termidx,
                               const double *termweight)
{
  // An empty list returns before storeof, so it is accepted for a task without a store.
  if (num <= 0) return ZLM_RES_OK;
  int32_t result = 0;
  // The store takes 64-bit column numbers, so the 32-bit indexes are widened into a scratch copy.
  int64_t *cols = ZOLMABUF_ALLOC(task, num, int64_t, &result);
  if (result) return result;
  for (int64_t k = 0; k < num; ++k) cols[k] = barvaridx[k];
  result = zolmabarf_storeres(
      __FILE__, __LINE__, task,
      smov_putentrylist(storeof(task), num, afeidx, cols, numterm, ptrterm, termidx, termweight));
  ZOLMABUF_FREE(task, cols);
  return result;
}

int32_t zolmabarf_putrow(zlmtaskt *task, int64_t afe, int32_t numentr, const int32_t *barvaridx,
                         const int64_t *numterm, const int64_t *ptrterm, const int64_t *termidx,
                         const double *termweight)
{
  smovt *s = storeof(task);
  // Room for all entries and terms is reserved before the row is cleared, so a lack of space
  // returns with the old row intact. Entries with 2 and 1 terms reserve 3 pairs; numentr = 0 just
  // empties the row.
  int64_t pairs = 0;
  for (int32_t k = 0; k < numentr; ++k) pairs += numterm[k];
  if (const int32_t r = zolmabarf_storeres(__FILE__, __LINE__, task,
                                           smov_reserve(s, std::max(numentr, 0), pairs)))
    return r;
  smov_clearrow(s, afe);
  for (int32_t k = 0; k < numentr; ++k) {
    const int32_t r = smov_putentry(s, afe, barvaridx[k], numterm[k], termidx + ptrterm[k],
                                    termweight + ptrterm[k]);
    // The old row is already gone and the space was reserved, so a failure here cannot be returned
    // as an ordinary error.
    if (r != SMOV_OK) zolmasys_fatalstop(task, __FILE__, __LINE__, "putrow after reserve: %d", r);
  }
  return ZLM_RES_OK;
}

int32_t zolmabarf_getrowinfo(zlmtaskt *task, int64_t afe, int32_t *numentr, int64_t *numterm)
{
  int64_t count = 0, pairs = 0;
  if (task->numbarvar > 0) {
    const int32_t r = smov_getrowinfo(storeof(task), afe, &count, &pairs);
    if (const int32_t c = zolmabarf_storeres(__FILE__, __LINE__, task, r)) return c;
  }
  if (numentr) *numentr = static_cast<int32_t>(count);
  if (numterm) *numterm = pairs;
  return ZLM_RES_OK;
}

// The arrays barvars and entries are filled in parallel. The evaluation functions below give each
// numbarvar elements, which relies on a row having at most one entry per matrix variable.
int32_t zolmabarf_getrow(zlmtaskt *task, int64_t afe, int64_t *count, int64_t *barvars,
                         int64_t *entries)
{
  *count = 0;
  if (task->numbarvar == 0) return ZLM_RES_OK;
  return zolmabarf_storeres(__FILE__, __LINE__, task,
                            smov_getrow(storeof(task), afe, count, barvars, entries));
}

int32_t zolmabarf_countrowbarvars(zlmtaskt *task, int64_t afe, int64_t *tallies)
{
  // Without a store the tallies are left as they are, not zeroed, so the caller has to initialise
  // them.
  if (!task->barfstore) return ZLM_RES_OK;
  return zolmabarf_storeres(__FILE__, __LINE__, task,
                            smov_countrowcols(task->barfstore, afe, tallies));
}

int32_t zolmabarf_rowindex(zlmtaskt *task, int64_t *starts, int64_t *entries)
{
  if (!task->barfstore) {
    // Starts take one element more than there are rows: 3 AFEs give four zeros, which describe
    // three empty rows.
    std::fill_n(starts, task->numafe + 1, 0);
    return ZLM_RES_OK;
  }
  return zolmabarf_storeres(__FILE__, __LINE__, task,
                            smov_rowindex(task->barfstore, 1, starts, entries));
}

int32_t zolmabarf_colindex(zlmtaskt *task, int64_t *starts, int64_t *entries)
{
  if (!task->barfstore) {
    // Widening before the addition keeps the largest 32-bit count from overflowing.
    std::fill_n(starts, static_cast<int64_t>(task->numbarvar) + 1, 0);
    return ZLM_RES_OK;
  }
  return zolmabarf_storeres(__FILE__, __LINE__, task,
                            smov_colindex(task->barfstore, 1, starts, entries));
}

int32_t zolmabarf_getnumentries(zlmtaskt *task, int64_t *total)
{
  *total = 0;
  if (task->numbarvar == 0) return ZLM_RES_OK;
  smovt *s = storeof(task);
  int64_t sum = 0;
  // The sum reaches total only after the last row, so a failure leaves zero there and not a
  // partial count.
  for (int64_t r = 0; r < task->numafe; ++r) {
    int64_t count = 0;
    const int32_t res = smov_getrowinfo(s, r, &count, nullptr);
    if (const int32_t c = zolmabarf_storeres(__FILE__, __LINE__, task, res)) return c;
    sum += count;
  }
  *total = sum;
  return ZLM_RES_OK;
}

// This and the four accessors after it need an existing store and a valid entry number, such as
// one from zolmabarf_getrow.
int64_t zolmabarf_getentryafe(const zlmtaskt *task, int64_t entry)
{
  return smov_getentryrow(task->barfstore, entry);
}

int32_t zolmabarf_getentrybarvar(const zlmtaskt *task, int64_t entry)
{
  return static_cast<int32_t>(smov_getentrycol(task->barfstore, entry));
}

int64_t zolmabarf_getentrynumterm(const zlmtaskt *task, int64_t entry)
{
  return smov_getcount(task->barfstore, entry);
}

const int64_t *zolmabarf_getentrytermidx(const zlmtaskt *task, int64_t entry)
{
  return smov_getindexes(task->barfstore, entry);
}

const double *zolmabarf_getentrytermweight(const zlmtaskt *task, int64_t entry)
{
  return smov_getweights(task->barfstore, entry);
}

int32_t zolmabarf_entrypattern(zlmtaskt *task, int64_t entry, int64_t *len, int32_t **subi,
                               int32_t **subj)
{
  *len = 0;
  *subi = *subj = nullptr;
  gathered g;
  int32_t result = gatherterms(task, entry, false, &g);
  int64_t count = g.len;
  // A single term keeps its order; only several terms are sorted and reduced. Weights are not
  // looked at, so a position stays in the pattern even if its values would cancel.
  if (result == 0 && zolmabarf_getentrynumterm(task, entry) > 1 && g.len > 0) {
    // The first term's matrix stands for all, which relies on the terms of an entry sharing one
    // dimension.
    const int32_t dim = sossm_getdim(task->symmat, zolmabarf_getentrytermidx(task, entry)[0]);
    result = sortdistinct(task, dim, &g, &count);
  }
  if (result == 0 && count > 0) {
    if (allocoutputs(task, count, subi, subj, nullptr)) {
      std::copy_n(g.rows, count, *subi);
      std::copy_n(g.cols, count, *subj);
      *len = count;
    } else {
      result = resreport_err_space(__FILE__, __LINE__, task);
    }
  }
  freegathered(task, &g);
  return result;
}

int32_t zolmabarf_entrymatrix(zlmtaskt *task, int64_t entry, int64_t *len, int32_t **subi,
                              int32_t **subj, double **values)
{
  *len = 0;
  *subi = *subj = nullptr;
  *values = nullptr;
  gathered g;
  int32_t result = gatherterms(task, entry, true, &g);
  int64_t count = g.len;
  if (result == 0 && zolmabarf_getentrynumterm(task, entry) > 1 && g.len > 0) {
    // Equal positions are added, not dropped as in the pattern: values 2 and 3 at (1,0) become 5.
    // The merged count then sizes the output.
    if (!symmat_sortsum(task->sys, task->bufa, task->math, 0, g.len, g.rows, g.cols, g.vals,
                        &count))
      result = resreport_err_space(__FILE__, __LINE__, task);
  }
  if (result == 0 && count > 0) {
    if (allocoutputs(task, count, subi, subj, values)) {
      std::copy_n(g.rows, count, *subi);
      std::copy_n(g.cols, count, *subj);
      std::copy_n(g.vals, count, *values);
      *len = count;
    } else {
      result = resreport_err_space(__FILE__, __LINE__, task);
    }
  }
  freegathered(task, &g);
  return result;
}

int32_t zolmabarf_evalrows(zlmtaskt *task, int64_t num, const int64_t *afeidx,
                           const int64_t *barvaroffset, const double *barx, double *values)
{
  // Every row evaluates to zero without matrix variables; the clamp turns a negative num into an
  // empty fill.
  if (task->numbarvar == 0) {
    std::fill_n(values, std::max<int64_t>(num, 0), 0.0);
    return ZLM_RES_OK;
  }
  int32_t result = 0;
  int64_t *cols = ZOLMABUF_ALLOC(task, task->numbarvar, int64_t, &result);
  int64_t *entries = ZOLMABUF_ALLOC(task, task->numbarvar, int64_t, &result);
  for (int64_t i = 0; i < num && result == 0; ++i) {
    int64_t count = 0;
    result = zolmabarf_getrow(task, afeidx[i], &count, cols, entries);
    double sum = 0.0;
    for (int64_t e = 0; e < count && result == 0; ++e) {
      // Each offset is where a matrix variable's packed data starts. Packed triangles of
      // dimensions 3 and 2 take 6 and 3 elements, so laid end to end they start at 0 and 6.
      const double *x = barx + barvaroffset[cols[e]];
      const int64_t m = zolmabarf_getentrynumterm(task, entries[e]);
      const int64_t *k = zolmabarf_getentrytermidx(task, entries[e]);
      const double *w = zolmabarf_getentrytermweight(task, entries[e]);
      for (int64_t t = 0; t < m && result == 0; ++t) {
        double dot = 0.0;
        result = symres(task, sossm_dotpacked(task->symmat, k[t], x, &dot));
        if (result == 0) sum += w[t] * dot;
      }
    }
    values[i] = sum;
  }
  ZOLMABUF_FREE(task, cols);
  ZOLMABUF_FREE(task, entries);
  return result;
}

// Adds to bars without clearing it, so the caller sets the starting values, and a row listed twice
// contributes twice. With w = 0.5, x = 2 and y[i] = 3 a term adds 3 times its matrix. After a
// failure, earlier contributions remain in bars.
int32_t zolmabarf_addrowsadjoint(zlmtaskt *task, int64_t num, const int64_t *afeidx, double x,
                                 const double *y, const int64_t *barvaroffset, double *bars)
{
  if (task->numbarvar == 0 || num <= 0) return ZLM_RES_OK;
  int32_t result = 0;
  int64_t *cols = ZOLMABUF_ALLOC(task, task->numbarvar, int64_t, &result);
  int64_t *entries = ZOLMABUF_ALLOC(task, task->numbarvar, int64_t, &result);
  for (int64_t i = 0; i < num && result == 0; ++i) {
    int64_t count = 0;
    result = zolmabarf_getrow(task, afeidx[i], &count, cols, entries);
    for (int64_t e = 0; e < count && result == 0; ++e) {
      double *s = bars + barvaroffset[cols[e]];
      const int64_t m = zolmabarf_getentrynumterm(task, entries[e]);
      const int64_t *k = zolmabarf_getentrytermidx(task, entries[e]);
      const double *w = zolmabarf_getentrytermweight(task, entries[e]);
      for (int64_t t = 0; t < m && result == 0; ++t)
        result = symres(task, sossm_axpypacked(task->symmat, k[t], w[t] * x * y[i], s));
    }
  }
  ZOLMABUF_FREE(task, cols);
  ZOLMABUF_FREE(task, entries);
  return result;
}

int32_t zolmabarf_getstats(zlmtaskt *task, int64_t *rows, int64_t *entries, int64_t *terms,
                           int64_t *maxentries, int64_t *maxterms)
{
  *rows = *entries = *terms = *maxentries = *maxterms = 0;
  // Rows with 2, 0 and 3 entries give rows = 2, entries = 5 and maxentries = 3. The outputs grow
  // row by row, so after a failure they cover just the rows already read.
  for (int64_t r = 0; r < task->numafe; ++r) {
    int32_t n = 0;
    int64_t t = 0;
    if (const int32_t c = zolmabarf_getrowinfo(task, r, &n, &t)) return c;
    if (n > 0) *rows += 1;
    *entries += n;
    *terms += t;
    *maxentries = std::max<int64_t>(*maxentries, n);
    *maxterms = std::max(*maxterms, t);
  }
  return ZLM_RES_OK;
}
