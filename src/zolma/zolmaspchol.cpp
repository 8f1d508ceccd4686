// Exported sparse Cholesky functions: order, analyse, load and factor a
// symmetric matrix given by its lower triangle column by column and hand
// back the permutation, the pivot perturbations and L column by column in
// arrays the caller frees; and the dense in-place solve with such a factor.
//
// Response codes: 0; 1051 memory; 1060 no environment; 1650 a pivot not
// acceptable; 1050 another failure of the factorization; 7019 a malformed
// input matrix; 7002 a malformed factor. No message is reported.
#include <algorithm>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "cpub/bufenv.h"
#include "cpub/cotton.h"
#include "math/mathenv.h"
#include "math/spchol/spchol.h"
#include "zolma.h"
#include "zolma/zolmaenv.h"
#include "zolma/zolmasys.h"

namespace {

// Builds and uses sparse Cholesky factors. A factorjob carries the state of one factorization
// through factorize, which checks the columns, builds the full pattern, orders it, analyses the
// permuted pattern, loads the values, factors and copies L out. The order is fixed: the analysis
// and the load need job.perm from the ordering, and the copy needs the numeric panels. Whichever
// step returns, the exported function calls release once and then hands over what the job still
// holds. The dense solve is independent of all this and works on the caller's arrays. This
// constant is the floor for the pivot tolerance.
constexpr double kMinPivotTol = 2.220446049250313e-16;

// Status of the sparse Cholesky object as a response code.
int32_t spchol_rescode(int32_t status)
{
  // Maps a status to a response code; a status without a case of its own becomes
  // ZLM_RES_ERR_UNKNOWN, so a new status needs a case here to be told apart.
  switch (status) {
    case SPCHOL_OK:
      return ZLM_RES_OK;
    case SPCHOL_ERR_SPACE:
      return ZLM_RES_ERR_SPACE;
    case SPCHOL_ERR_PIVOT:
      return ZLM_RES_ERR_FACTOR;
    default:
      return ZLM_RES_ERR_UNKNOWN;
  }
}

// Rows of column j strictly increasing from j on and below n; a count
// beyond the n - j rows that can hold them is refused before a row is read.
bool valid_column(int32_t n, int32_t j, int32_t count, const int32_t *rows)
{
  // A negative count means an empty column, as in the loops below that run k from 0 to the count.
  if (count <= 0) return true;
  if (count > n - j) return false;
  // Checking the two ends is enough for the range: with the strict increase tested next, every row
  // in between lies within j..n-1. With n = 5 and j = 2, rows {2, 4} pass, {1, 4} fails at the
  // front and {2, 5} at the back.
  if (rows[0] < j || rows[count - 1] >= n) return false;
  for (int32_t k = 1; k < count; ++k)
    if (rows[k] <= rows[k - 1]) return false;
  return true;
}

// Everything one factorization holds; released by release().
struct factorjob {
  // The pointers start out null so that release can run after a failure at any step, when only
  // some of the arrays exist.
  zlmenvt *env = nullptr;
  sysenvt *sys = nullptr;
  cottont *cotton = nullptr;
  spcholt *chol = nullptr;
  int32_t n = 0;
  // Number of stored entries below the diagonal, counted by factorize while it checks the columns.
  // The sizes of the pattern, analysis and load arrays derive from it, so it must be final before
  // full_pattern runs.
  int64_t offdiag = 0;
  // Outputs.
  int32_t *perm = nullptr;
  double *diag = nullptr;
  // Column k of L takes lnzc[k] entries of lsubc and lvalc from position lptrc[k] on, its diagonal
  // first.
  int32_t *lnzc = nullptr;
  int64_t *lptrc = nullptr;
  int32_t *lsubc = nullptr;
  double *lvalc = nullptr;
  int64_t factorsize = 0;
  // Ordering outputs.
  int32_t npanels = 0, nblocks = 0;
  int32_t *width = nullptr, *panelrows = nullptr, *toend = nullptr, *blockfirst = nullptr,
          *blockparent = nullptr;
  // The full symmetric pattern with self entries.
  int32_t *fcnt = nullptr;
  // The neighbours of node j, itself included, are fidx[fstart[j]] up to fidx[fstart[j] + fcnt[j]
  // - 1].
  int64_t *fstart = nullptr;
  int32_t *fidx = nullptr;
};

void *env_calloc(sysenvt *sys, int64_t count, size_t size)
{
  // A count of zero still asks for one item, so that a null result can be read as out of memory.
  // The zero fill matters too: full_pattern counts in fcnt without clearing it first.
  return sysenv_calloc(sys, __FILE__, __LINE__, static_cast<size_t>(count > 0 ? count : 1), size);
}

void free_pattern(factorjob &job)
{
  // Runs twice on the successful path, once after the analysis and again from release; clearing
  // the pointers keeps the second run from freeing the same blocks again.
  SYSENV_FREE(job.sys, job.fidx);
  SYSENV_FREE(job.sys, job.fstart);
  SYSENV_FREE(job.sys, job.fcnt);
  job.fidx = nullptr;
  job.fstart = nullptr;
  job.fcnt = nullptr;
}

void release(factorjob &job, bool keepoutputs)
{
  // The Cholesky object was created with job.cotton, so it goes first and the threading context
  // last.
  spchol_free(&job.chol);
  free_pattern(job);
  SYSENV_FREE(job.sys, job.blockparent);
  SYSENV_FREE(job.sys, job.blockfirst);
  SYSENV_FREE(job.sys, job.toend);
  SYSENV_FREE(job.sys, job.panelrows);
  SYSENV_FREE(job.sys, job.width);
  // On success the output arrays stay allocated and pass to the caller. On failure they are freed
  // and nulled, because the exported function copies these fields to its results in either case.
  if (!keepoutputs) {
    SYSENV_FREE(job.sys, job.lvalc);
    SYSENV_FREE(job.sys, job.lsubc);
    SYSENV_FREE(job.sys, job.lptrc);
    SYSENV_FREE(job.sys, job.lnzc);
    SYSENV_FREE(job.sys, job.diag);
    SYSENV_FREE(job.sys, job.perm);
    job.lvalc = nullptr;
    job.lsubc = nullptr;
    job.lptrc = nullptr;
    job.lnzc = nullptr;
    job.diag = nullptr;
    job.perm = nullptr;
    job.factorsize = 0;
  }
  zolmasys_destroycotton(&job.cotton);
}

// Full symmetric pattern of the lower triangle with every node in its own
// list; the lists come out sorted.
int32_t full_pattern(factorjob &job, const int32_t *anzc, const int64_t *aptrc,
                     const int32_t *asubc)
{
  const int32_t n = job.n;
  job.fcnt = static_cast<int32_t *>(env_calloc(job.sys, n, sizeof(int32_t)));
  job.fstart = static_cast<int64_t *>(env_calloc(job.sys, n, sizeof(int64_t)));
  // Each off-diagonal entry appears in the lists of both its nodes and each node once in its own,
  // hence n + 2 * offdiag.
  job.fidx = static_cast<int32_t *>(env_calloc(job.sys, n + 2 * job.offdiag, sizeof(int32_t)));
  if (!job.fcnt || !job.fstart || !job.fidx) return ZLM_RES_ERR_SPACE;
  // First pass: list lengths only. An entry on the diagonal is skipped because the self entry is
  // counted whether or not the matrix stores one.
  for (int32_t j = 0; j < n; ++j) {
    job.fcnt[j] += 1;
    for (int32_t k = 0; k < anzc[j]; ++k) {
      const int32_t i = asubc[aptrc[j] + k];
      if (i == j) continue;
      ++job.fcnt[j];
      ++job.fcnt[i];
    }
  }
  int64_t pos = 0;
  for (int32_t j = 0; j < n; ++j) {
    job.fstart[j] = pos;
    pos += job.fcnt[j];
    // The count goes back to zero to serve as the fill position of the second pass, which brings
    // it up to the same length again.
    job.fcnt[j] = 0;
  }
  // Node j first receives the smaller nodes as their columns pass, then itself, then its own
  // larger rows, which is why no sort is needed. For n = 2 with columns {0, 1} and {1}, the starts
  // are 0 and 2 and fidx becomes 0, 1, 0, 1.
  for (int32_t j = 0; j < n; ++j) {
    job.fidx[job.fstart[j] + job.fcnt[j]++] = j;
    for (int32_t k = 0; k < anzc[j]; ++k) {
      const int32_t i = asubc[aptrc[j] + k];
      if (i == j) continue;
      job.fidx[job.fstart[i] + job.fcnt[i]++] = j;
      job.fidx[job.fstart[j] + job.fcnt[j]++] = i;
    }
  }
  return ZLM_RES_OK;
}

// The permuted strict lower pattern, then the analysis.
int32_t analyze(factorjob &job)
{
  const int32_t n = job.n;
  // The work arrays come from the environment's buffer allocator and are given back in reverse
  // order of allocation, also when one of them could not be had.
  bufenv *buf = job.env->bufa;
  int32_t *inv = static_cast<int32_t *>(bufenv_alloc(__FILE__, __LINE__, buf, sizeof(int32_t) * n));
  int32_t *cnt = static_cast<int32_t *>(bufenv_alloc(__FILE__, __LINE__, buf, sizeof(int32_t) * n));
  int64_t *start =
      static_cast<int64_t *>(bufenv_alloc(__FILE__, __LINE__, buf, sizeof(int64_t) * n));
  int32_t *idx = static_cast<int32_t *>(
      bufenv_alloc(__FILE__, __LINE__, buf, sizeof(int32_t) * static_cast<size_t>(job.offdiag)));
  int32_t code = ZLM_RES_ERR_SPACE;
  if (inv && cnt && start && idx) {
    // perm maps new positions to old nodes and inv the other way: perm = {2, 0, 1} gives inv = {1,
    // 2, 0}.
    for (int32_t k = 0; k < n; ++k) inv[job.perm[k]] = k;
    int64_t pos = 0;
    // Column k of the permuted matrix is old node perm[k]. Its list holds neighbours on both
    // sides, and only those placed after k are kept. The strict comparison also drops the self
    // entry. The rows within a column come out in no particular order.
    for (int32_t k = 0; k < n; ++k) {
      const int32_t j = job.perm[k];
      start[k] = pos;
      for (int64_t t = job.fstart[j]; t < job.fstart[j] + job.fcnt[j]; ++t)
        if (inv[job.fidx[t]] > k) idx[pos++] = inv[job.fidx[t]];
      cnt[k] = static_cast<int32_t>(pos - start[k]);
    }
    // Each off-diagonal pair stands in two lists but passes the comparison in just one of them, so
    // the total must equal offdiag.
    SYSENV_ASSERT(job.sys, pos == job.offdiag);
    const int32_t status =
        job.chol->ops.analyze(job.chol, n, cnt, start, idx, job.npanels, job.width,
                              job.panelrows, job.toend, job.nblocks, job.blockfirst,
                              job.blockparent);
    // Statuses 2 and above 3 are reported as ZLM_RES_ERR_UNKNOWN whatever spchol_rescode would
    // make of them.
    code = status == 2 || status > 3 ? ZLM_RES_ERR_UNKNOWN : spchol_rescode(status);
  }
  bufenv_free(__FILE__, __LINE__, buf, reinterpret_cast<void **>(&idx));
  bufenv_free(__FILE__, __LINE__, buf, reinterpret_cast<void **>(&start));
  bufenv_free(__FILE__, __LINE__, buf, reinterpret_cast<void **>(&cnt));
  bufenv_free(__FILE__, __LINE__, buf, reinterpret_cast<void **>(&inv));
  return code;
}

// Every stored entry (i, j) goes to the list of max(inv i, inv j) with index
// min(inv i, inv j): the rows of the permuted lower triangle.
int32_t load(factorjob &job, const int32_t *anzc, const int64_t *aptrc, const int32_t *asubc,
             const double *avalc)
{
  const int32_t n = job.n;
  sysenvt *sys = job.sys;
  mathenvt *menv = job.env->math;
  // Room for a full diagonal; a matrix that leaves out diagonal entries uses less, which is why
  // the check further down is pos <= total and not an equality.
  const int64_t total = n + job.offdiag;
  int32_t *inv = SYSENV_ALLOC(sys, n, int32_t);
  int32_t *cnt = SYSENV_CALLOC(sys, n, int32_t);
  int64_t *start = SYSENV_ALLOC(sys, n, int64_t);
  int32_t *idx = SYSENV_ALLOC(sys, total, int32_t);
  double *val = static_cast<double *>(menv->k.alloc(menv, __FILE__, __LINE__, total));
  int32_t code = ZLM_RES_ERR_SPACE;
  if (inv && cnt && start && idx && val) {
    for (int32_t k = 0; k < n; ++k) inv[job.perm[k]] = k;
    // Counts the entries of each permuted row. The permutation can carry an entry across the
    // diagonal, so the larger of the two new positions is taken as the row. With inv = {1, 2, 0},
    // entry (2, 0) has positions 0 and 1 and goes to row 1, column 0.
    for (int32_t j = 0; j < n; ++j)
      for (int32_t k = 0; k < anzc[j]; ++k)
        ++cnt[std::max(inv[asubc[aptrc[j] + k]], inv[j])];
    int64_t pos = 0;
    for (int32_t k = 0; k < n; ++k) {
      start[k] = pos;
      pos += cnt[k];
      // Reused as the fill position below, after which it holds the row length that loadvalues
      // receives.
      cnt[k] = 0;
    }
    SYSENV_ASSERT(sys, pos <= total);
    for (int32_t j = 0; j < n; ++j)
      for (int32_t k = 0; k < anzc[j]; ++k) {
        const int32_t a = inv[asubc[aptrc[j] + k]], b = inv[j];
        const int32_t row = std::max(a, b);
        const int64_t at = start[row] + cnt[row]++;
        SYSENV_ASSERT(sys, at < total);
        idx[at] = std::min(a, b);
        val[at] = avalc[aptrc[j] + k];
      }
    code = spchol_rescode(job.chol->ops.loadvalues(job.chol, 0, cnt, start, idx, val));
  }
  // The kernel allocator frees through a void pointer's address, so val is copied to one of that
  // type. This block came from menv and must go back there, not through SYSENV_FREE.
  void *block = val;
  if (val) menv->k.freebuf(menv, __FILE__, __LINE__, &block);
  SYSENV_FREE(sys, idx);
  SYSENV_FREE(sys, start);
  SYSENV_FREE(sys, cnt);
  SYSENV_FREE(sys, inv);
  return code;
}

// L column by column from the panels.
int32_t copy_factor(factorjob &job)
{
  int32_t np = 0;
  int32_t *width = nullptr, *rows = nullptr, *rowidx = nullptr;
  int64_t *rowoff = nullptr, *valoff = nullptr;
  double *values = nullptr;
  // The structure arrays are read in place and not freed here, so the copy has to be finished
  // before release frees the Cholesky object.
  job.chol->ops.getstructure(job.chol, nullptr, &np, &width, &rows, nullptr, &rowoff, &rowidx,
                             &valoff, &values);
  int64_t total = 0;
  int32_t col = 0;
  // Column l of a panel starts at its own row l, so it has rows[p] - l entries. A panel of width 2
  // with 4 rows gives columns of 4 and 3 entries, 7 in all.
  for (int32_t p = 0; p < np; ++p)
    for (int32_t l = 0; l < width[p]; ++l, ++col) {
      job.lptrc[col] = total;
      // Zero for now; the copy loop below advances it to the column's length.
      job.lnzc[col] = 0;
      total += rows[p] - l;
    }
  job.factorsize = total;
  job.lsubc = static_cast<int32_t *>(env_calloc(job.sys, total, sizeof(int32_t)));
  job.lvalc = static_cast<double *>(env_calloc(job.sys, total, sizeof(double)));
  if (!job.lsubc || !job.lvalc) {
    SYSENV_FREE(job.sys, job.lvalc);
    SYSENV_FREE(job.sys, job.lsubc);
    job.lvalc = nullptr;
    job.lsubc = nullptr;
    return ZLM_RES_ERR_SPACE;
  }
  col = 0;
  for (int32_t p = 0; p < np; ++p) {
    const int32_t w = width[p], r = rows[p];
    const int32_t *R = rowidx + rowoff[p];
    const double *V = values + valoff[p];
    // Panel values lie row by row, w to a row. Row m has min(m + 1, w) entries in the lower
    // triangle; the rest of a top row is above the diagonal and is skipped. Going down the rows
    // gives each column its diagonal first, since column l gets its first entry at m = l.
    for (int32_t m = 0; m < r; ++m)
      for (int32_t l = 0; l < std::min(m + 1, w); ++l) {
        const int64_t at = job.lptrc[col + l] + job.lnzc[col + l]++;
        SYSENV_ASSERT(job.sys, at < total);
        job.lsubc[at] = R[m];
        job.lvalc[at] = V[static_cast<int64_t>(m) * w + l];
      }
    col += w;
  }
  return ZLM_RES_OK;
}

// Runs the whole sequence and returns at the first failure without cleaning up; the caller must
// follow with release.
int32_t factorize(factorjob &job, int32_t threads, int32_t ordering, double pivottol,
                  const int32_t *anzc, const int64_t *aptrc, const int32_t *asubc,
                  const double *avalc)
{
  const int32_t n = job.n;
  if (const int32_t r = zolmasys_createcotton(job.env, threads, &job.cotton)) return r;
  job.perm = static_cast<int32_t *>(env_calloc(job.sys, n, sizeof(int32_t)));
  job.diag = static_cast<double *>(env_calloc(job.sys, n, sizeof(double)));
  job.lnzc = static_cast<int32_t *>(env_calloc(job.sys, n, sizeof(int32_t)));
  job.lptrc = static_cast<int64_t *>(env_calloc(job.sys, n, sizeof(int64_t)));
  if (!job.perm || !job.diag || !job.lnzc || !job.lptrc) return ZLM_RES_ERR_SPACE;
  // The columns are checked before anything uses their rows as indices, since full_pattern and
  // load index with them unchecked.
  for (int32_t j = 0; j < n; ++j) {
    const int32_t count = anzc[j];
    if (count <= 0) continue;
    const int32_t *rows = asubc + aptrc[j];
    if (!valid_column(n, j, count, rows)) return ZLM_RES_ERR_LAU_INVALID_SPARSE_SYMMETRIC_MATRIX;
    // The rows increase from j on, so a diagonal entry can only be the first one. Column 1 with
    // rows {1, 3} adds 1, with rows {2, 3} it adds 2.
    job.offdiag += rows[0] == j ? count - 1 : count;
  }
  job.width = SYSENV_ALLOC(job.sys, n, int32_t);
  job.panelrows = SYSENV_ALLOC(job.sys, n, int32_t);
  job.toend = SYSENV_ALLOC(job.sys, n, int32_t);
  job.blockfirst = SYSENV_ALLOC(job.sys, n + 1, int32_t);
  job.blockparent = SYSENV_ALLOC(job.sys, n, int32_t);
  if (!job.width || !job.panelrows || !job.toend || !job.blockfirst || !job.blockparent)
    return ZLM_RES_ERR_SPACE;
  if (const int32_t r = full_pattern(job, anzc, aptrc, asubc)) return r;
  int32_t status = 0;
  job.chol = spchol_create(job.sys, job.cotton, job.env->bufa, job.env->bufb, job.env->math,
                           cotton_getnumchunks(job.cotton), n, 0, &status);
  // A null object whose status still says success is taken as out of memory, so that the failure
  // is not returned as code 0.
  if (!job.chol) return spchol_rescode(status == 0 ? SPCHOL_ERR_SPACE : status);
  spcholt *chol = job.chol;
  // Written so that a NaN tolerance also fails the comparison and falls back to the floor, as
  // 1e-20 or a negative value does.
  chol->ops.putdouparam(chol, SPCHOL_DPAR_PIVOTTOL,
                        pivottol >= kMinPivotTol ? pivottol : kMinPivotTol);
  status = chol->ops.order(chol, job.cotton, ordering != 0 ? 4 : 0, 0, n, 0, job.fcnt,
                           job.fstart, job.fidx, job.perm, &job.npanels, job.width,
                           job.panelrows, job.toend, &job.nblocks, job.blockfirst,
                           job.blockparent);
  if (status != SPCHOL_OK) return spchol_rescode(status);
  if (const int32_t r = analyze(job)) return r;
  // The full pattern has served the ordering and the analysis; it is freed before load allocates
  // its own arrays, which lowers the peak memory.
  free_pattern(job);
  if (const int32_t r = load(job, anzc, aptrc, asubc, avalc)) return r;
  status = chol->ops.factor(chol, job.cotton, nullptr, job.diag);
  if (status != SPCHOL_OK) return spchol_rescode(status);
  return copy_factor(job);
}

}  // namespace

ZLMrescodee ZLM_computesparsecholesky(ZLMenv_t env, ZLMint32t numthreads, ZLMint32t ordermethod,
                                      ZLMrealt tolsingular, ZLMint32t n, const ZLMint32t *anzc,
                                      const ZLMint64t *aptrc, const ZLMint32t *asubc,
                                      const ZLMrealt *avalc, ZLMint32t **perm, ZLMrealt **diag,
                                      ZLMint32t **lnzc, ZLMint64t **lptrc,
                                      ZLMint64t *lensubnval, ZLMint32t **lsubc,
                                      ZLMrealt **lvalc)
{
  // The results are left untouched by the early returns. Once factorize has run they are all
  // written, as null and 0 if it failed.
  if (const int32_t r = zolmaenv_resolveenv(&env)) return r;
  if (n <= 0) return ZLM_RES_OK;
  // The arrays the factorization reads and the places of its results.
  if (!anzc || !aptrc || !perm || !diag || !lnzc || !lptrc || !lensubnval || !lsubc || !lvalc)
    return ZLM_RES_ERR_NULL_POINTER;
  int64_t total = 0;
  // Negative counts add nothing. A matrix without any stored entry may come with null asubc and
  // avalc.
  for (int32_t j = 0; j < n; ++j) total += std::max(anzc[j], 0);
  if (total > 0 && (!asubc || !avalc)) return ZLM_RES_ERR_NULL_POINTER;
  factorjob job;
  job.env = env;
  job.sys = env->sys;
  job.n = n;
  const int32_t code =
      factorize(job, numthreads, ordermethod, tolsingular, anzc, aptrc, asubc, avalc);
  release(job, code == ZLM_RES_OK);
  *perm = job.perm;
  *diag = job.diag;
  *lnzc = job.lnzc;
  *lptrc = job.lptrc;
  *lensubnval = job.factorsize;
  *lsubc = job.lsubc;
  *lvalc = job.lvalc;
  return code;
}

ZLMrescodee ZLM_sparsetriangularsolvedense(ZLMenv_t env, ZLMtranspose_enum transposed,
                                           ZLMint32t n, const ZLMint32t *lnzc,
                                           const ZLMint64t *lptrc, ZLMint64t lensubnval,
                                           const ZLMint32t *lsubc, const ZLMrealt *lvalc,
                                           ZLMrealt *b)
{
  // Solves with L, or with its transpose when transposed is 1, and overwrites b with the solution.
  // The whole factor is checked first, so a malformed one leaves b unchanged.
  if (const int32_t r = zolmaenv_resolveenv(&env)) return r;
  if (n <= 0) return ZLM_RES_OK;
  if (!lnzc || !lptrc || !b || (lensubnval > 0 && (!lsubc || !lvalc)))
    return ZLM_RES_ERR_NULL_POINTER;
  // Every column: its diagonal first, increasing rows below n, and its
  // entries inside the factor's lensubnval entries.
  for (int32_t k = 0; k < n; ++k) {
    const int32_t count = lnzc[k];
    const int64_t p = lptrc[k];
    // The tests run in this order so that lsubc is read only at a position inside the factor. With
    // 10 entries and a count of 3, p may be at most 7. Comparing p with the difference avoids an
    // overflow of p + count for a huge p.
    if (count < 1 || p < 0 || p > lensubnval - count || lsubc[p] != k ||
        !valid_column(n, k, count, lsubc + p))
      return ZLM_RES_ERR_LAU_INVALID_LOWER_TRIANGULAR_MATRIX;
  }
  mathenvt *menv = env->math;
  if (static_cast<int32_t>(transposed) == 1) {
    // Backward, because row k of the transpose refers to the later unknowns, which must already be
    // solved. With columns (2, 1) and (3) and b = (5, 3), b[1] becomes 3 / 3 = 1 and b[0] becomes
    // (5 - 1) / 2 = 2.
    for (int32_t k = n - 1; k >= 0; --k) {
      const int64_t p = lptrc[k];
      const double s = menv->k.doti(lnzc[k] - 1, lvalc + p + 1, lsubc + p + 1, b);
      b[k] = (b[k] - s) / lvalc[p];
    }
  } else {
    // Forward: each solved unknown is at once subtracted from the later rows its column touches.
    // With columns (2, 1) and (3) and b = (4, 8), b[0] becomes 2, b[1] drops to 8 - 2 = 6 and then
    // becomes 2.
    for (int32_t k = 0; k < n; ++k) {
      const int64_t p = lptrc[k];
      b[k] = b[k] / lvalc[p];
      menv->k.axpyi(lnzc[k] - 1, -b[k], lvalc + p + 1, lsubc + p + 1, b);
    }
  }
  return ZLM_RES_OK;
}
