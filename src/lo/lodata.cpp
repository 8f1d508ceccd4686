// The LO problem record, written once for double and double-double values
// and instantiated for both, and the packed double-double copy.
#include "lo/lodata.h"

#include "cpub/mialloc.h"
#include "cpub/sysenv.h"

namespace {

// An empty vector is null without being a failure, so the result alone can't tell the two apart
// and ok does. The flag is only ever cleared here, so one flag set to true beforehand can gather a
// whole series of allocations.
template <class T>
T *vec(sysenvt *sys, int64_t n, bool *ok)
{
  if (n <= 0) return nullptr;
  T *p = SYSENV_ALLOC(sys, static_cast<size_t>(n), T);
  if (!p) *ok = false;
  return p;
}

template <class T>
void release(lodatat<T> **rec)
{
  if (!rec || !*rec) return;
  lodatat<T> *r = *rec;
  sysenvt *sys = r->sys;
  lo_vec_free(sys, &r->c);
  lo_vec_free(sys, &r->acolnz);
  lo_vec_free(sys, &r->acolptr);
  lo_vec_free(sys, &r->acolsub);
  lo_vec_free(sys, &r->acolval);
  lo_vec_free(sys, &r->arownz);
  lo_vec_free(sys, &r->arowptr);
  lo_vec_free(sys, &r->arowsub);
  lo_vec_free(sys, &r->arowval);
  lo_vec_free(sys, &r->b);
  lo_vec_free(sys, &r->blx);
  lo_vec_free(sys, &r->bux);
  lo_vec_free(sys, &r->slackcol);
  SYSENV_FREE(sys, r);
  *rec = nullptr;
  // At a million columns a record is a few hundred megabytes, which the
  // memory manager would otherwise keep while basis identification, the
  // next step, allocates its own copies beside them.
  mialloc().collect();
}

template <class T>
lodatat<T> *create(sysenvt *sys, int32_t m, int32_t n, int64_t nnz, bool rowwise)
{
  // Zero-filled memory makes every vector pointer null, which is what lets release run on a record
  // whose allocations stopped halfway. The sizes m and n are used for the allocations only; numcon
  // and numvar stay 0.
  lodatat<T> *r = SYSENV_CALLOC(sys, 1, lodatat<T>);
  if (!r) return nullptr;
  r->sys = sys;
  bool ok = true;
  r->c = vec<T>(sys, n, &ok);
  r->acolnz = vec<int32_t>(sys, n, &ok);
  r->acolptr = vec<int64_t>(sys, n, &ok);
  r->acolsub = vec<int32_t>(sys, nnz, &ok);
  r->acolval = vec<T>(sys, nnz, &ok);
  if (rowwise) {
    r->arownz = vec<int32_t>(sys, m, &ok);
    r->arowptr = vec<int64_t>(sys, m, &ok);
    r->arowsub = vec<int32_t>(sys, nnz, &ok);
    r->arowval = vec<T>(sys, nnz, &ok);
  }
  r->b = vec<T>(sys, m, &ok);
  r->blx = vec<T>(sys, n, &ok);
  r->bux = vec<T>(sys, n, &ok);
  r->slackcol = vec<int32_t>(sys, m, &ok);
  // Also sets r to null, so the return below reports the failure.
  if (!ok) release(&r);
  return r;
}

}  // namespace

template <class T>
void lo_vec_free(sysenvt *sys, T **p)
{
  if (*p) SYSENV_FREE(sys, *p);
  *p = nullptr;
}

// The header only declares the template, so other sources link against these instantiations; a
// vector of another element type needs its own line here.
template void lo_vec_free<double>(sysenvt *, double **);
template void lo_vec_free<ddnum>(sysenvt *, ddnum **);
template void lo_vec_free<int32_t>(sysenvt *, int32_t **);
template void lo_vec_free<int64_t>(sysenvt *, int64_t **);

double *lo_vec_alloc(sysenvt *sys, int64_t n)
{
  // At least one element is requested, so null from here means failure even for n = 0, unlike vec
  // above.
  return SYSENV_ALLOC(sys, static_cast<size_t>(n > 0 ? n : 1), double);
}

ddnum *lo_vec_alloc_dd(sysenvt *sys, int64_t n)
{
  return SYSENV_ALLOC(sys, static_cast<size_t>(n > 0 ? n : 1), ddnum);
}

lodata *lodata_create(sysenvt *sys, int32_t numcon, int32_t numvar, int64_t nnz)
{
  return create<double>(sys, numcon, numvar, nnz, true);
}

lodata *lodata_create_bycols(sysenvt *sys, int32_t numcon, int32_t numvar, int64_t nnz)
{
  return create<double>(sys, numcon, numvar, nnz, false);
}

lodata_dd *lodata_create_dd(sysenvt *sys, int32_t numcon, int32_t numvar, int64_t nnz)
{
  return create<ddnum>(sys, numcon, numvar, nnz, true);
}

void lodata_free(lodata **rec) { release(rec); }
void lodata_free_dd(lodata_dd **rec) { release(rec); }

// A counting sort of the entries by row: one pass over the columns counts, a second one places,
// with no comparison of indices.
bool lodata_buildrows(lodata *rec)
{
  sysenvt *sys = rec->sys;
  const int32_t m = rec->numcon, n = rec->numvar;
  // Summed from the counts because the columns may lie with gaps between them, so no start tells
  // the number of entries.
  int64_t nnz = 0;
  for (int32_t j = 0; j < n; ++j) nnz += rec->acolnz[j];
  lo_vec_free(sys, &rec->arownz);
  lo_vec_free(sys, &rec->arowptr);
  lo_vec_free(sys, &rec->arowsub);
  lo_vec_free(sys, &rec->arowval);
  bool ok = true;
  rec->arownz = vec<int32_t>(sys, m, &ok);
  rec->arowptr = vec<int64_t>(sys, m, &ok);
  rec->arowsub = vec<int32_t>(sys, nnz, &ok);
  rec->arowval = vec<double>(sys, nnz, &ok);
  if (!ok) {
    // The former copy is already gone at this point; dropping the vectors that did succeed keeps
    // arownz a valid sign of whether rows are present.
    lo_vec_free(sys, &rec->arownz);
    lo_vec_free(sys, &rec->arowptr);
    lo_vec_free(sys, &rec->arowsub);
    lo_vec_free(sys, &rec->arowval);
    return false;
  }
  // vec doesn't clear its memory, and the counts below are increments.
  for (int32_t i = 0; i < m; ++i) rec->arownz[i] = 0;
  for (int32_t j = 0; j < n; ++j)
    for (int64_t k = rec->acolptr[j]; k < rec->acolptr[j] + rec->acolnz[j]; ++k)
      ++rec->arownz[rec->acolsub[k]];
  // Row counts 2, 0, 3 give the starts 0, 2, 2; an empty row shares its start with the next one.
  int64_t start = 0;
  for (int32_t i = 0; i < m; ++i) {
    rec->arowptr[i] = start;
    start += rec->arownz[i];
  }
  // The starts advance while the rows fill and are set back afterwards.
  for (int32_t j = 0; j < n; ++j)
    for (int64_t k = rec->acolptr[j]; k < rec->acolptr[j] + rec->acolnz[j]; ++k) {
      // Takes the row's next unfilled place. Since j runs upwards, each row receives its entries
      // by increasing column.
      const int64_t at = rec->arowptr[rec->acolsub[k]]++;
      rec->arowsub[at] = j;
      rec->arowval[at] = rec->acolval[k];
    }
  // Each start has moved by exactly its row's count: with counts 2, 0, 3 the starts stand at 2, 2,
  // 5 and return to 0, 2, 2.
  for (int32_t i = 0; i < m; ++i) rec->arowptr[i] -= rec->arownz[i];
  return true;
}

lodata_dd *lodata_to_dd(const lodata *src)
{
  const int32_t m = src->numcon, n = src->numvar;
  // lodata_to_dd takes the row counts as the sign of a row-wise copy; they are also null when
  // there are no rows, and then there is nothing to copy.
  const bool rowwise = src->arownz != nullptr;
  int64_t nnz = 0;
  for (int32_t j = 0; j < n; ++j) nnz += src->acolnz[j];
  lodata_dd *d = create<ddnum>(src->sys, m, n, nnz, rowwise);
  if (!d) return nullptr;
  // create leaves both sizes at 0.
  d->numcon = m;
  d->numvar = n;
  int64_t k = 0;
  for (int32_t j = 0; j < n; ++j) {
    ddnum_make(&d->c[j], src->c[j]);
    ddnum_make(&d->blx[j], src->blx[j]);
    ddnum_make(&d->bux[j], src->bux[j]);
    d->acolnz[j] = src->acolnz[j];
    // Source columns with counts 3 and 2 starting at 0 and 5 get the starts 0 and 3 here, so the
    // source's starts can't be reused.
    d->acolptr[j] = k;
    for (int32_t t = 0; t < src->acolnz[j]; ++t, ++k) {
      d->acolsub[k] = src->acolsub[src->acolptr[j] + t];
      ddnum_make(&d->acolval[k], src->acolval[src->acolptr[j] + t]);
    }
  }
  SYSENV_ASSERT(src->sys, k == nnz);
  // The row-wise copy is packed on its own, again from 0.
  k = 0;
  for (int32_t i = 0; i < m; ++i) {
    d->slackcol[i] = src->slackcol[i];
    ddnum_make(&d->b[i], src->b[i]);
    if (!rowwise) continue;
    d->arownz[i] = src->arownz[i];
    d->arowptr[i] = k;
    for (int32_t t = 0; t < src->arownz[i]; ++t, ++k) {
      d->arowsub[k] = src->arowsub[src->arowptr[i] + t];
      ddnum_make(&d->arowval[k], src->arowval[src->arowptr[i] + t]);
    }
  }
  // The row vectors were sized from the column counts, so both forms of the matrix must hold
  // equally many entries.
  SYSENV_ASSERT(src->sys, !rowwise || k == nnz);
  return d;
}
