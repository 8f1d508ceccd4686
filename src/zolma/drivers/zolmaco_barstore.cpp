// Semidefinite data stores of the conic driver's problem: the objective
// store (one row) and the constraint store, block after block, each block a
// list of sparse symmetric matrices tied to rows. An entry's matrix is the
// weighted sum of its terms' stored matrices, lower triangle, equal
// positions merged. Off-diagonal positions count for both triangles.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "cpub/hyposm.h"
#include "cpub/sossm.h"
#include "cpub/sysenv.h"
#include "math/mosm.h"
#include "zolma.h"
#include "zolma/drivers/zolmaco.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmaafe.h"
#include "zolma/zolmabarcnbara.h"
#include "zolma/zolmabarf.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadomain.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Counts positions before merging: an id listed twice is counted twice, and positions shared by
// two matrices count once per matrix. The result is therefore an upper bound on what
// zolmaco_addentrymatrix stores, which is what sizing needs.
int64_t termnnz(zlmtaskt *task, int64_t numterm, const int64_t *ids)
{
  int64_t nnz = 0;
  for (int64_t t = 0; t < numterm; ++t) {
    zolmasys_assert(task, __FILE__, __LINE__, ids[t] >= 0 && ids[t] < sossm_getnum(task->symmat));
    nnz += sossm_getnnz(task->symmat, ids[t]);
  }
  return nnz;
}

// Scratch of the entry-matrix step and of the entry readers.
struct scratch {
  zlmtaskt *task;
  // Both sizes must be final before alloc runs, since the buffers are not grown later. They are
  // raised by measure and, for barF entries, by zolmaco_buildconbarstore.
  int64_t maxnnz = 0, maxterms = 0;
  int32_t *iw = nullptr;
  double *dw = nullptr;
  int64_t *ids = nullptr;
  double *weights = nullptr;
  explicit scratch(zlmtaskt *t) : task(t) {}
  int32_t alloc()
  {
    // Sizes are lifted to 1 so that a task without entries does not ask for zero bytes, whose null
    // result would look like a failed allocation. The factors 5 and 2 match the way
    // zolmaco_addentrymatrix cuts up its scratch.
    const int64_t n = std::max<int64_t>(maxnnz, 1), k = std::max<int64_t>(maxterms, 1);
    iw = SYSENV_ALLOC(task->sys, 5 * n, int32_t);
    dw = SYSENV_ALLOC(task->sys, 2 * n, double);
    ids = SYSENV_ALLOC(task->sys, k, int64_t);
    weights = SYSENV_ALLOC(task->sys, k, double);
    // On a partial failure the buffers already obtained stay in the members, and the destructor
    // frees them.
    return iw && dw && ids && weights ? ZLM_RES_OK : resreport_err_space(__FILE__, __LINE__, task);
  }
  ~scratch()
  {
    for (void *p : {static_cast<void *>(iw), static_cast<void *>(dw), static_cast<void *>(ids),
                    static_cast<void *>(weights)})
      if (p) SYSENV_FREE(task->sys, p);
  }
};

// The deduplicated entries of a barC or barA store grouped by variable.
struct colindex {
  // The store is borrowed, while the two arrays are owned. They are freed through the store's own
  // environment, unlike the scratch, which goes through the task's.
  const hyposmt *store;
  int64_t *starts = nullptr, *order = nullptr;
  colindex(const hyposmt *s) : store(s) {}
  int32_t build(zlmtaskt *task)
  {
    // A null store is a valid input and leaves an index without entries: begin, end and count then
    // give 0.
    if (!store) return ZLM_RES_OK;
    return hyposm_buildcolindex(store, &starts, &order) == HYPOSM_OK
               ? ZLM_RES_OK
               : resreport_err_space(__FILE__, __LINE__, task);
  }
  // The store may have fewer columns than the task has semidefinite variables. For a variable past
  // its last column begin and end are both 0, so a loop over the range does nothing.
  int64_t begin(int32_t j) const { return store && j < store->numcols ? starts[j] : 0; }
  int64_t end(int32_t j) const { return store && j < store->numcols ? starts[j + 1] : 0; }
  int64_t count() const { return store ? starts[store->numcols] : 0; }
  ~colindex()
  {
    if (starts) SYSENV_FREE(store->env, starts);
    if (order) SYSENV_FREE(store->env, order);
  }
};

// Sizes of the entries of a column index into the scratch and the totals.
void measure(zlmtaskt *task, const colindex &ci, scratch &sc, int64_t *nnz)
{
  if (!ci.store) return;
  const int64_t len = std::max<int64_t>(hyposm_maxlen(ci.store), 1);
  // The longest entry of the store decides how many ids and weights one call of hyposm_getentry
  // may write in addcolumn.
  sc.maxterms = std::max(sc.maxterms, len);
  int64_t *ids = SYSENV_ALLOC(task->sys, len, int64_t);
  zolmasys_assert(task, __FILE__, __LINE__, ids != nullptr || len == 0);
  // Two sizes come out of the one pass: the sum over the entries goes into the total for the new
  // store, and the largest single entry into the scratch, which is reused from entry to entry.
  // Entries of 3 and 5 nonzeros add 8 to the total and need a maxnnz of at least 5.
  for (int64_t q = 0; q < ci.count(); ++q) {
    int64_t n = 0;
    hyposm_getentry(ci.store, ci.order[q], nullptr, nullptr, &n, ids, nullptr);
    const int64_t e = termnnz(task, n, ids);
    *nnz += e;
    sc.maxnnz = std::max(sc.maxnnz, e);
  }
  SYSENV_FREE(task->sys, ids);
}

// Adds every entry of variable j of the column index at its row (or, for
// the objective, at row 0).
int32_t addcolumn(zlmtaskt *task, mosmt *store, const colindex &ci, scratch &sc, int32_t j,
                  bool objective)
{
  for (int64_t q = ci.begin(j); q < ci.end(j); ++q) {
    int32_t row = 0, col = 0;
    int64_t n = 0;
    hyposm_getentry(ci.store, ci.order[q], &row, &col, &n, sc.ids, sc.weights);
    // The index must file an entry under the variable it belongs to; a mismatch would put its
    // matrix into the wrong open block, so it stops the run.
    if (col != j)
      zolmasys_fatalstop(task, __FILE__, __LINE__,
                         objective ? "%lld barj: %d jdummy: %d\n" : "%lld j: %d jdummy: %d\n",
                         static_cast<long long>(q), j, col);
    if (const int32_t r = zolmaco_addentrymatrix(task, store, objective ? 0 : row, n, sc.ids,
                                                 sc.weights, sc.maxnnz, sc.iw, sc.dw))
      return r;
  }
  return ZLM_RES_OK;
}

int32_t newstore(zlmtaskt *task, int32_t rows, int32_t blocks, int64_t mats, int64_t nnz,
                 mosmt **out)
{
  *out = mosm_create(task->sys, task->math, rows, blocks, mats, nnz);
  if (!*out) return resreport_err_space(__FILE__, __LINE__, task);
  mosm_addrows(*out, rows);
  return ZLM_RES_OK;
}

// Walks the semidefinite ACCs: f(dimension) for each in ACC order.
template <class F>
void eachsvecacc(zlmtaskt *task, F f)
{
  // The callback runs for every ACC, with a flag telling whether its domain is semidefinite.
  // Callers that number rows need the other ACCs too, to step over their dimensions.
  const int64_t numacc = zolmaacc_getnumacc(task);
  for (int64_t i = 0; i < numacc; ++i) {
    const int64_t d = zolmaacc_getdomidx(task, i);
    f(zolmadomain_gettype(task, d) == ZLM_DOMAIN_SVEC_PSD_CONE, zolmaacc_getdim(task, i));
  }
}

}  // namespace

int32_t zolmaco_addentrymatrix(zlmtaskt *task, mosmt *store, int32_t row, int64_t numterm,
                               const int64_t *ids, const double *weights, int64_t maxnnz,
                               int32_t *iscratch, double *dscratch)
{
  const int64_t total = termnnz(task, numterm, ids);
  // The arrays below are cut from the scratch at multiples of maxnnz, so a longer entry would run
  // from one into the next.
  zolmasys_assert(task, __FILE__, __LINE__, total <= maxnnz);
  int32_t *rows = iscratch, *cols = iscratch + maxnnz, *perm = iscratch + 2 * maxnnz;
  int32_t *orows = iscratch + 3 * maxnnz, *ocols = iscratch + 4 * maxnnz;
  double *vals = dscratch, *ovals = dscratch + maxnnz;
  int64_t pos = 0;
  for (int64_t t = 0; t < numterm; ++t) {
    int64_t nz = 0;
    sossm_get(task->symmat, ids[t], &nz, rows + pos, cols + pos, vals + pos);
    for (int64_t e = pos; e < pos + nz; ++e) {
      vals[e] *= weights[t];
      // Moves a position of the upper triangle to its mirror image below the diagonal: (1, 3)
      // becomes (3, 1) with the value unchanged. Without this the two forms of one position would
      // not meet in the merge.
      if (rows[e] < cols[e]) std::swap(rows[e], cols[e]);
    }
    pos += nz;
  }
  // An entry without nonzeros adds no matrix, so the store can end up with fewer matrices than
  // were counted for it.
  if (pos == 0) return ZLM_RES_OK;
  // One term has nothing to be merged with, so its scaled matrix goes in as stored, without the
  // sort.
  if (numterm < 2) {
    mosm_addmat(store, row, pos, rows, cols, vals);
    return ZLM_RES_OK;
  }
  // Sorts a permutation by row and then column, leaving the three parallel arrays in place. Equal
  // positions become neighbours, so the merge needs to compare with the last output position
  // alone.
  std::iota(perm, perm + pos, 0);
  std::sort(perm, perm + pos, [&](int32_t a, int32_t b) {
    return rows[a] != rows[b] ? rows[a] < rows[b] : cols[a] < cols[b];
  });
  int64_t n = 0;
  for (int64_t e = 0; e < pos; ++e) {
    const int32_t k = perm[e];
    if (n > 0 && orows[n - 1] == rows[k] && ocols[n - 1] == cols[k]) {
      // With weights 2 and -1 and the values 3 and 4 at the same position, the merged value is 6 -
      // 4 = 2. A sum that cancels to 0 is kept as an explicit position.
      ovals[n - 1] += vals[k];
    } else {
      orows[n] = rows[k];
      ocols[n] = cols[k];
      ovals[n++] = vals[k];
    }
  }
  mosm_addmat(store, row, n, orows, ocols, ovals);
  return ZLM_RES_OK;
}

int32_t zolmaco_buildbarstore(zlmtaskt *task, const hyposmt *entries, int32_t extrarows,
                              int32_t extrablocks, mosmt **out)
{
  *out = nullptr;
  colindex ci(entries);
  scratch sc(task);
  if (const int32_t r = ci.build(task)) return r;
  int64_t nnz = 0;
  // Measuring comes before sc.alloc and newstore because it supplies the sizes of both.
  measure(task, ci, sc, &nnz);
  if (const int32_t r = sc.alloc()) return r;
  const int32_t rows = entries ? hyposm_getnumrows(entries) : 0;
  const int32_t blocks = task->numbarvar;
  if (const int32_t r = newstore(task, rows + extrarows, blocks + extrablocks, ci.count(), nnz, out))
    return r;
  const int32_t *dims = zolmadat_getbarvardims(task);
  // Opens blocks for the task's own variables; the extra blocks are reserved in the store but left
  // for the caller to open, as the extra rows are left without matrices.
  for (int32_t j = 0; j < blocks; ++j) {
    mosm_beginblock(*out, dims[j]);
    if (const int32_t r = addcolumn(task, *out, ci, sc, j, false)) return r;
    mosm_endblock(*out);
  }
  return ZLM_RES_OK;
}

int32_t zolmaco_barstore(zlmtaskt *task, const hyposmt *entries, mosmt **out)
{
  *out = nullptr;
  if (task->numbarvar == 0) return ZLM_RES_OK;
  return zolmaco_buildbarstore(task, entries, 0, 0, out);
}

int32_t zolmaco_buildobjbarstore(zlmtaskt *task, int32_t q, mosmt **out)
{
  *out = nullptr;
  colindex ci(zolmabarcnbara_getbarcstore(task));
  scratch sc(task);
  if (const int32_t r = ci.build(task)) return r;
  int64_t nnz = 0;
  measure(task, ci, sc, &nnz);
  if (const int32_t r = sc.alloc()) return r;
  if (const int32_t r = newstore(task, 1, q, ci.count(), nnz, out)) return r;
  const int32_t *dims = zolmadat_getbarvardims(task);
  for (int32_t j = 0; j < task->numbarvar; ++j) {
    // The objective has a single row, so a variable can have at most one entry in it.
    zolmasys_assert(task, __FILE__, __LINE__, ci.end(j) - ci.begin(j) <= 1);
    mosm_beginblock(*out, dims[j]);
    if (const int32_t r = addcolumn(task, *out, ci, sc, j, true)) return r;
    mosm_endblock(*out);
  }
  // These blocks carry no objective term but must exist, in ACC order after the task's variables,
  // so that a block number means the same here as in the constraint store.
  eachsvecacc(task, [&](bool svec, int64_t dim) {
    if (!svec) return;
    mosm_beginblock(*out, zolmaco_svecorder(task, dim));
    mosm_endblock(*out);
  });
  return ZLM_RES_OK;
}

namespace {

// barF entries filed by semidefinite variable, each with its ACC row.
struct barffile {
  zlmtaskt *task;
  // Two indexes: afestart and afeentries list the barF entries by affine expression, while start,
  // entry and row list them by semidefinite variable, which is the order in which blocks are
  // filled.
  int64_t *afestart = nullptr, *afeentries = nullptr;
  int64_t *start = nullptr, *entry = nullptr;
  int32_t *row = nullptr;
  explicit barffile(zlmtaskt *t) : task(t) {}
  ~barffile()
  {
    for (void *p : {static_cast<void *>(afestart), static_cast<void *>(afeentries),
                    static_cast<void *>(start), static_cast<void *>(entry),
                    static_cast<void *>(row)})
      if (p) SYSENV_FREE(task->sys, p);
  }
  // Calls f(entry, row) for the barF entries met along the ACC rows, with r going up by one per
  // row. An expression used in two ACC rows has its entries visited twice, with different rows;
  // one used in no ACC is skipped. Needs afestart and afeentries to be filled.
  template <class F>
  void walk(int32_t accrowbase, F f)
  {
    const int64_t numacc = zolmaacc_getnumacc(task);
    int32_t r = accrowbase;
    for (int64_t i = 0; i < numacc; ++i) {
      const int64_t *afe = zolmaacc_getafeidx(task, i);
      for (int64_t t = 0; t < zolmaacc_getdim(task, i); ++t, ++r)
        for (int64_t q = afestart[afe[t]]; q < afestart[afe[t] + 1]; ++q) f(afeentries[q], r);
    }
  }
  int32_t build(int32_t accrowbase)
  {
    const int64_t numafe = zolmaafe_getnumafe(task);
    int64_t total = 0;
    if (const int32_t r = zolmabarf_getnumentries(task, &total)) return r;
    const int32_t nb = task->numbarvar;
    // Zeroed because the row index is not built when there are no barF entries; all ranges are
    // then empty and walk finds nothing.
    afestart = SYSENV_CALLOC(task->sys, numafe + 1, int64_t);
    afeentries = SYSENV_ALLOC(task->sys, std::max<int64_t>(total, 1), int64_t);
    start = SYSENV_CALLOC(task->sys, nb + 1, int64_t);
    if (!afestart || !afeentries || !start) return resreport_err_space(__FILE__, __LINE__, task);
    if (total > 0)
      if (const int32_t r = zolmabarf_rowindex(task, afestart, afeentries)) return r;
    // First pass of a counting sort. Counts are stored one place up so that the running sum turns
    // them into starts: counts 2, 0, 3 give start = 0, 2, 2, 5. The last value sizes entry and
    // row, since it may differ from total when expressions are shared or unused.
    walk(accrowbase, [&](int64_t e, int32_t) { ++start[zolmabarf_getentrybarvar(task, e) + 1]; });
    for (int32_t j = 0; j < nb; ++j) start[j + 1] += start[j];
    entry = SYSENV_ALLOC(task->sys, std::max<int64_t>(start[nb], 1), int64_t);
    row = SYSENV_ALLOC(task->sys, std::max<int64_t>(start[nb], 1), int32_t);
    int64_t *fill = SYSENV_ALLOC(task->sys, std::max(nb, 1), int64_t);
    if (!entry || !row || !fill) {
      if (fill) SYSENV_FREE(task->sys, fill);
      return resreport_err_space(__FILE__, __LINE__, task);
    }
    // The second pass advances a copy, so that start still marks where the variables' ranges
    // begin. Both passes must walk the same rows, or the ranges would not fit.
    std::copy(start, start + nb, fill);
    walk(accrowbase, [&](int64_t e, int32_t r) {
      const int64_t at = fill[zolmabarf_getentrybarvar(task, e)]++;
      entry[at] = e;
      row[at] = r;
    });
    SYSENV_FREE(task->sys, fill);
    return ZLM_RES_OK;
  }
  int64_t count() const { return start[task->numbarvar]; }
};

}  // namespace

int32_t zolmaco_buildconbarstore(zlmtaskt *task, int32_t m, int32_t accrowbase, int32_t q,
                                 mosmt **out)
{
  *out = nullptr;
  colindex ci(zolmabarcnbara_getbarastore(task));
  scratch sc(task);
  barffile bf(task);
  if (const int32_t r = ci.build(task)) return r;
  if (const int32_t r = bf.build(accrowbase)) return r;
  int64_t nnz = 0, svecrows = 0;
  measure(task, ci, sc, &nnz);
  // Counts a barF entry once per ACC row that uses it, as it is added to the store once for each
  // such row.
  for (int64_t k = 0; k < bf.count(); ++k) {
    const int64_t e = bf.entry[k];
    const int64_t n = zolmabarf_getentrynumterm(task, e);
    const int64_t z = termnnz(task, n, zolmabarf_getentrytermidx(task, e));
    nnz += z;
    sc.maxnnz = std::max(sc.maxnnz, z);
    sc.maxterms = std::max(sc.maxterms, n);
  }
  eachsvecacc(task, [&](bool svec, int64_t dim) { svecrows += svec ? dim : 0; });
  // A row of a semidefinite ACC gets one matrix with one nonzero in the ACC's own block, hence the
  // same number is added to the nonzeros here and to the matrices below.
  nnz += svecrows;
  sc.maxnnz = std::max<int64_t>(sc.maxnnz, 1);
  if (const int32_t r = sc.alloc()) return r;
  if (const int32_t r = newstore(task, m, q, ci.count() + bf.count() + svecrows, nnz, out))
    return r;
  const int32_t *dims = zolmadat_getbarvardims(task);
  for (int32_t j = 0; j < task->numbarvar; ++j) {
    mosm_beginblock(*out, dims[j]);
    if (const int32_t r = addcolumn(task, *out, ci, sc, j, false)) return r;
    // The barF matrices go into the same open block as the barA ones of variable j, so they must
    // be added before the block is closed.
    for (int64_t k = bf.start[j]; k < bf.start[j + 1]; ++k) {
      const int64_t e = bf.entry[k];
      if (const int32_t r = zolmaco_addentrymatrix(
              task, *out, bf.row[k], zolmabarf_getentrynumterm(task, e),
              zolmabarf_getentrytermidx(task, e), zolmabarf_getentrytermweight(task, e),
              sc.maxnnz, sc.iw, sc.dw))
        return r;
    }
    mosm_endblock(*out);
  }
  // Next ACC row. It also moves over ACCs that are not semidefinite, because their rows lie in
  // between.
  int64_t w = accrowbase;
  int32_t blocks = task->numbarvar;
  eachsvecacc(task, [&](bool svec, int64_t dim) {
    if (!svec) {
      w += dim;
      return;
    }
    const int32_t d = zolmaco_svecorder(task, dim);
    mosm_beginblock(*out, d);
    // Takes the lower triangle column by column, the order of the scaled vector's entries. For d =
    // 3 the rows meet (0,0), (1,0), (2,0), (1,1), (2,1), (2,2).
    for (int32_t j = 0; j < d; ++j)
      for (int32_t i = j; i < d; ++i) {
        // An off-diagonal position counts for both triangles, so -1/sqrt(2) contributes -2/sqrt(2)
        // = -sqrt(2) times the matrix element, which is minus the scaled vector's entry. An
        // element of 3 gives about -4.243; a diagonal one gives -3.
        const double v = i == j ? -1.0 : -1.0 / std::sqrt(2.0);
        mosm_addmat(*out, static_cast<int32_t>(w++), 1, &i, &j, &v);
      }
    mosm_endblock(*out);
    ++blocks;
  });
  // Holds when the ACC rows are the last rows of the problem and q is the number of semidefinite
  // variables plus that of semidefinite ACCs.
  zolmasys_assert(task, __FILE__, __LINE__, w == m && blocks == q);
  return ZLM_RES_OK;
}
