// Compressed vector sets in caller arrays (see sparsematrix.h): the order
// check, a bucket sort of the unsorted vectors' entries by index, and the
// search for duplicate vectors through the duplicate-class search.
//
// Scratch memory comes from buffer environments; a missing block makes the
// routine give everything back and return 1 before any caller array changes.
#include "math/sparsematrix.h"

#include "cpub/bufenv.h"
#include "cpub/dupsub.h"
#include "cpub/ivec.h"
#include "cpub/sysenv.h"

#include <algorithm>

namespace {

template <class T>
T *scratch(bufenv *buffers, int64_t count)
{
  size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  return static_cast<T *>(bufenv_alloc(__FILE__, __LINE__, buffers, n * sizeof(T)));
}

template <class T>
void release(bufenv *buffers, T *&block)
{
  void *p = block;
  bufenv_free(__FILE__, __LINE__, buffers, &p);
  block = nullptr;
}

// Whether vector j strictly increases; *examined grows by the entries read.
bool vecsorted(int32_t len, const int32_t *idx, int64_t *examined)
{
  for (int32_t k = 1; k < len; ++k)
    if (idx[k] <= idx[k - 1]) {
      *examined += k + 1;
      return false;
    }
  *examined += len;
  return true;
}

// Scratch of the bucket sort: per vector a write position, per index a
// count and a bucket cursor, per sorted entry its vector and value.
struct bucketwork {
  int32_t *wpos = nullptr;
  int32_t *counts = nullptr;
  int64_t *cursor = nullptr;
  int32_t *vec = nullptr;
  double *val = nullptr;

  bool take(bufenv *b, int32_t nvec, int32_t dim, int64_t g)
  {
    wpos = scratch<int32_t>(b, nvec);
    counts = scratch<int32_t>(b, dim);
    cursor = scratch<int64_t>(b, dim);
    vec = scratch<int32_t>(b, g);
    val = scratch<double>(b, g);
    return wpos && counts && cursor && vec && val;
  }

  void give(bufenv *b)
  {
    release(b, val);
    release(b, vec);
    release(b, cursor);
    release(b, counts);
    release(b, wpos);
  }
};

// Sorts the entries of the vectors not flagged as sorted (g entries in all)
// by bucketing them on their index and writing the buckets back in index
// order.
void bucketsort(sysenvt *env, const bucketwork &w, int32_t dim, int32_t nvec,
                const int32_t *lengths, const int64_t *starts, const char *sorted,
                int32_t *indices, double *values, int64_t g)
{
  std::fill(w.counts, w.counts + dim, 0);
  for (int32_t j = 0; j < nvec; ++j)
    if (!sorted[j]) ivec_countindexed32(lengths[j], w.counts, indices + starts[j]);
  int64_t total = 0;
  for (int32_t i = 0; i < dim; ++i) {
    w.cursor[i] = total;
    total += w.counts[i];
  }
  SYSENV_ASSERT(env, total == g);
  for (int32_t j = 0; j < nvec; ++j) {
    if (sorted[j]) continue;
    w.wpos[j] = 0;
    for (int64_t p = starts[j]; p < starts[j] + lengths[j]; ++p) {
      int64_t q = w.cursor[indices[p]]++;
      w.vec[q] = j;
      w.val[q] = values[p];
    }
  }
  for (int32_t i = 0; i < dim; ++i)
    for (int64_t q = w.cursor[i] - w.counts[i]; q < w.cursor[i]; ++q) {
      int32_t j = w.vec[q];
      int64_t p = starts[j] + w.wpos[j]++;
      indices[p] = i;
      values[p] = w.val[q];
    }
}

}  // namespace

int32_t sparsematrix_issorted(sysenvt *sysenv, bufenv *unused, int32_t nvec,
                              const int32_t *lengths, const int64_t *starts,
                              const int32_t *indices, int64_t *work)
{
  int64_t examined = 0;
  int32_t result = 1;
  for (int32_t j = 0; j < nvec && result; ++j)
    result = vecsorted(lengths[j], indices + starts[j], &examined);
  *work = 4 * examined;
  return result;
}

int32_t sparsematrix_sortvecs(sysenvt *sysenv, bufenv *buffers, int32_t dim, int32_t nvec,
                              const int32_t *lengths, const int64_t *starts, int32_t *indices,
                              double *values, int64_t *work)
{
  *work = 0;
  char *sorted = scratch<char>(buffers, nvec);
  if (!sorted) return 1;
  int64_t g = 0;
  int64_t examined = 0;
  for (int32_t j = 0; j < nvec; ++j) {
    sorted[j] = vecsorted(lengths[j], indices + starts[j], &examined);
    if (!sorted[j]) g += lengths[j];
  }
  if (g == 0) {
    release(buffers, sorted);
    *work = 5 * static_cast<int64_t>(nvec);
    return 0;
  }
  bucketwork w;
  int32_t result = 1;
  if (w.take(buffers, nvec, dim, g)) {
    bucketsort(sysenv, w, dim, nvec, lengths, starts, sorted, indices, values, g);
    *work = 24 * static_cast<int64_t>(dim) + 11 * static_cast<int64_t>(nvec) + 320 * g;
    result = 0;
  }
  w.give(buffers);
  release(buffers, sorted);
  return result;
}

int32_t sparsematrix_findduplicates(sysenvt *sysenv, bufenv *buffers1, bufenv *buffers2,
                                    double tol, int32_t dim, int32_t nvec,
                                    const int32_t *lengths, const int64_t *starts,
                                    const int32_t *indices, const double *values,
                                    int32_t *ngroups, int32_t *list, int32_t *next,
                                    int64_t *work)
{
  *work = 0;
  int32_t *cursor = scratch<int32_t>(buffers1, nvec);
  int32_t *mark = scratch<int32_t>(buffers2, dim);
  int32_t result = 1;
  if (cursor && mark) {
    std::fill(mark, mark + std::max(dim, 0), 0);
    *ngroups = nvec;
    for (int32_t v = 0; v < nvec; ++v) list[v] = v;
    dupsub_find(sysenv, nvec, dim, starts, lengths, indices, nullptr, ngroups, list, next, nvec,
                cursor, dim, mark);
    if (dupsub_refine(sysenv, buffers1, tol, nvec, dim, starts, lengths, indices, values,
                      ngroups, list, next))
      result = 0;
  }
  release(buffers2, mark);
  release(buffers1, cursor);
  return result;
}
