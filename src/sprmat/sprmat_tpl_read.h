// Generic reading operations of the constraint-matrix store (see sprmat.h):
// counts, single entries, vectors, slices and triplets in the surplus form,
// and column arrays handed out to the numerical code. Included only by
// sprmat_c_32.cpp and sprmat_c_64.cpp, after sprmat_tpl.h.
//
// Surplus form: the caller gives the size of its output arrays (maxnumnz)
// and the places still free at their end (surp); the next item goes to
// maxnumnz - surp and surp shrinks by what was written, so consecutive calls
// fill the arrays from the front. An item that does not fit ends the call
// with status 7.
#ifndef ZOLMA_SPRMAT_SPRMAT_TPL_READ_H
#define ZOLMA_SPRMAT_SPRMAT_TPL_READ_H

#include "sprmat/sprmat_tpl.h"

namespace sprmat_tpl {

template <class I>
int getnnz(store<I> *s, int64_t *n)
{
  *n = 0;
  if (!s) return SPRMAT_OK;
  const int status = flush(s);
  if (status != SPRMAT_OK) return status;
  *n = countentries(s);
  return SPRMAT_OK;
}

// Entries with row in [firstrow, lastrow) and column in [firstcol, lastcol),
// counted in the current orientation: whole vectors when the index range
// covers the vector dimension, entry by entry otherwise.
template <class I>
int getpiecennz(store<I> *s, I firstrow, I lastrow, I firstcol, I lastcol, int64_t *n)
{
  *n = 0;
  const int status = flush(s);
  if (status != SPRMAT_OK) return status;
  const bool colwise = s->orient == SPRMAT_COLWISE;
  const I firstvec = colwise ? firstcol : firstrow;
  const I lastvec = colwise ? lastcol : lastrow;
  const I firstidx = colwise ? firstrow : firstcol;
  const I lastidx = colwise ? lastrow : lastcol;
  const I nv = numvec(s);
  const bool wholeidx = firstidx <= 0 && lastidx >= vecdim(s);
  if (wholeidx && firstvec <= 0 && lastvec >= nv) {
    *n = countentries(s);
    return SPRMAT_OK;
  }
  int64_t total = 0;
  for (I j = std::max<I>(firstvec, 0); j < std::min(lastvec, nv); ++j) {
    if (wholeidx) {
      total += veclen(s, j);
      continue;
    }
    for (int64_t p = s->begin[j]; p < s->end[j]; ++p)
      if (s->index[p] >= firstidx && s->index[p] < lastidx) ++total;
  }
  *n = total;
  return SPRMAT_OK;
}

// The newest pending record of the position wins (its value may be 0);
// otherwise the first settled entry with the index; 0 when there is none.
template <class I>
int getentry(const store<I> *s, I row, I col, double *v)
{
  checkorient(s);
  const bool colwise = s->orient == SPRMAT_COLWISE;
  const I vec = colwise ? col : row;
  const I idx = colwise ? row : col;
  *v = 0.0;
  if (s->pending) {
    for (int64_t p = s->heads[vec]; p != 0; p = s->links[p]) {
      if (s->index[p] == idx) {
        *v = s->value[p];
        return SPRMAT_OK;
      }
    }
  }
  for (int64_t p = s->begin[vec]; p < s->end[vec]; ++p) {
    if (s->index[p] == idx) {
      *v = s->value[p];
      break;
    }
  }
  return SPRMAT_OK;
}

template <class I>
int getvecnnz(store<I> *s, int32_t rowflag, I j, int32_t *n)
{
  *n = 0;
  const int status = needorient(s, orientof(rowflag));
  if (status != SPRMAT_OK) return status;
  *n = static_cast<int32_t>(veclen(s, j));
  return SPRMAT_OK;
}

template <class I>
int getvec(store<I> *s, int32_t rowflag, I j, I *n, I *indices, double *values)
{
  *n = 0;
  const int status = needorient(s, orientof(rowflag));
  if (status != SPRMAT_OK) return status;
  const int64_t len = veclen(s, j);
  if (len > 0 && indices) std::memcpy(indices, s->index + s->begin[j], len * sizeof(I));
  if (len > 0 && values) std::memcpy(values, s->value + s->begin[j], len * sizeof(double));
  *n = static_cast<I>(len);
  return SPRMAT_OK;
}

// Vectors first .. last-1 in the surplus form, with position type P.
template <class I, class P>
int getslice(store<I> *s, int32_t rowflag, I first, I last, P maxnumnz, P *surp, P *ptrb, P *ptre,
             I *sub, double *val)
{
  const int status = needorient(s, orientof(rowflag));
  if (status != SPRMAT_OK) return status;
  for (I i = first; i < last; ++i) {
    const int64_t len = veclen(s, i);
    if (len > *surp) return SPRMAT_ERR_SURPLUS;
    const P at = maxnumnz - *surp;
    *surp -= static_cast<P>(len);
    // An output the caller leaves out (null) is skipped.
    if (ptrb) ptrb[i - first] = at;
    if (ptre) ptre[i - first] = maxnumnz - *surp;
    if (len > 0 && sub) std::memcpy(sub + at, s->index + s->begin[i], len * sizeof(I));
    if (len > 0 && val) std::memcpy(val + at, s->value + s->begin[i], len * sizeof(double));
  }
  return SPRMAT_OK;
}

// Triplets of vectors first .. last-1 of the current orientation.
template <class I>
int writetrip(const store<I> *s, I first, I last, int64_t maxnumnz, int64_t *surp, I *subi,
              I *subj, double *val)
{
  const bool colwise = s->orient == SPRMAT_COLWISE;
  for (I j = first; j < last; ++j) {
    for (int64_t p = s->begin[j]; p < s->end[j]; ++p) {
      if (*surp <= 0) return SPRMAT_ERR_SURPLUS;
      const int64_t at = maxnumnz - *surp;
      if (subi) subi[at] = colwise ? s->index[p] : j;
      if (subj) subj[at] = colwise ? j : s->index[p];
      if (val) val[at] = s->value[p];
      *surp -= 1;
    }
  }
  return SPRMAT_OK;
}

template <class I>
int getslicetrip(store<I> *s, int32_t colflag, I first, I last, int64_t maxnumnz, int64_t *surp,
                 I *subi, I *subj, double *val)
{
  const int status = needorient(s, colflag ? SPRMAT_COLWISE : SPRMAT_ROWWISE);
  if (status != SPRMAT_OK) return status;
  return writetrip(s, first, last, maxnumnz, surp, subi, subj, val);
}

template <class I>
int gettrip(store<I> *s, int64_t maxnumnz, int64_t *surp, I *subi, I *subj, double *val)
{
  const int status = flush(s);
  if (status != SPRMAT_OK) return status;
  return writetrip(s, I{0}, numvec(s), maxnumnz, surp, subi, subj, val);
}

template <class I>
void freearrays(store<I> *s, int64_t **ptrb, int64_t **ptre, I **sub, double **val)
{
  SYSENV_FREE(s->sysenv, *ptrb);
  SYSENV_FREE(s->sysenv, *ptre);
  SYSENV_FREE(s->sysenv, *sub);
  SYSENV_FREE(s->sysenv, *val);
  *ptrb = *ptre = nullptr;
  *sub = nullptr;
  *val = nullptr;
}

template <class I>
int getcolarrays(store<I> *s, I ncols, int64_t extra, int64_t *total, int64_t *surplus,
                 int64_t **ptrb, int64_t **ptre, I **sub, double **val)
{
  sysenvt *env = s->sysenv;
  *ptrb = *ptre = nullptr;
  *sub = nullptr;
  *val = nullptr;
  *total = *surplus = 0;
  SYSENV_ASSERT(env, ncols >= s->numcols);
  int status = needorient(s, SPRMAT_COLWISE);
  if (status == SPRMAT_OK) status = settle(s);
  if (status != SPRMAT_OK) return status;
  const int64_t room = countentries(s) + extra;
  *ptrb = SYSENV_ALLOC(env, ncols, int64_t);
  *ptre = SYSENV_ALLOC(env, ncols, int64_t);
  *sub = SYSENV_ALLOC(env, room, I);
  *val = SYSENV_ALLOC(env, room, double);
  if (!allocok(*ptrb, ncols) || !allocok(*ptre, ncols) || !allocok(*sub, room) ||
      !allocok(*val, room)) {
    freearrays(s, ptrb, ptre, sub, val);
    return SPRMAT_ERR_SPACE;
  }
  int64_t left = room;
  status = getslice<I, int64_t>(s, 0, I{0}, s->numcols, room, &left, *ptrb, *ptre, *sub, *val);
  SYSENV_ASSERT(env, status == SPRMAT_OK);
  *total = room;
  *surplus = left;
  return SPRMAT_OK;
}

template <class I>
int colview(store<I> *s, const int64_t **begin, const int64_t **end, const I **index,
            const double **value)
{
  *begin = *end = nullptr;
  *index = nullptr;
  *value = nullptr;
  const int status = needorient(s, SPRMAT_COLWISE);
  if (status != SPRMAT_OK) return status;
  *begin = s->begin;
  *end = s->end;
  *index = s->index;
  *value = s->value;
  return SPRMAT_OK;
}

template <class I>
int countvecindexes(store<I> *s, int32_t rowflag, I j, int64_t *counts)
{
  const int status = needorient(s, orientof(rowflag));
  if (status != SPRMAT_OK) return status;
  for (int64_t p = s->begin[j]; p < s->end[j]; ++p) counts[s->index[p]] += 1;
  return SPRMAT_OK;
}

template <class I>
void axpyvec(const store<I> *s, double alpha, I j, double *y)
{
  for (int64_t p = s->begin[j]; p < s->end[j]; ++p) y[s->index[p]] += alpha * s->value[p];
}

template <class I>
double dotvec(const store<I> *s, I j, const double *x)
{
  double sum = 0.0;
  for (int64_t p = s->begin[j]; p < s->end[j]; ++p) sum += s->value[p] * x[s->index[p]];
  return sum;
}

}  // namespace sprmat_tpl

#endif
