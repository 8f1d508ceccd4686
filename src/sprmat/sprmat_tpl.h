// Generic body of the constraint-matrix store (see sprmat.h), written once
// over the index type I and instantiated by sprmat_c_32.cpp and
// sprmat_c_64.cpp. Included only by those two files.
//
// This part holds the record's life cycle, the recording of pending changes,
// the merge, compaction, repacking and the in-place orientation switch, and
// the whole-matrix changes. The reading operations are in sprmat_tpl_read.h.
#ifndef ZOLMA_SPRMAT_SPRMAT_TPL_H
#define ZOLMA_SPRMAT_SPRMAT_TPL_H

#include "sprmat/sprmat.h"

#include "cpub/ivec.h"
#include "cpub/sort.h"
#include "cpub/sysenv.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sprmat_tpl {

template <class I>
using store = sprmatt<I>;

// ---- small helpers ---------------------------------------------------------

template <class I>
void checkorient(const store<I> *s)
{
  if (s->orient != SPRMAT_COLWISE && s->orient != SPRMAT_ROWWISE)
    sysenv_fatal(s->sysenv, __FILE__, __LINE__, "%s", "");
}

// Vectors of the current orientation and their dimension.
template <class I>
I numvec(const store<I> *s)
{
  checkorient(s);
  return s->orient == SPRMAT_COLWISE ? s->numcols : s->numrows;
}

template <class I>
I vecdim(const store<I> *s)
{
  checkorient(s);
  return s->orient == SPRMAT_COLWISE ? s->numrows : s->numcols;
}

template <class I>
int64_t maxvec(const store<I> *s)
{
  return std::max<int64_t>(s->maxrows, s->maxcols);
}

template <class I>
int64_t veclen(const store<I> *s, int64_t j)
{
  return s->end[j] - s->begin[j];
}

template <class I>
int64_t countentries(const store<I> *s)
{
  int64_t total = 0;
  const I n = numvec(s);
  for (I j = 0; j < n; ++j) total += veclen(s, j);
  return total;
}

// An allocation of count elements; a zero count is not a failure.
template <class T>
bool allocok(const T *p, int64_t count)
{
  return p != nullptr || count <= 0;
}

template <class I>
void freepending(store<I> *s)
{
  SYSENV_FREE(s->sysenv, s->heads);
  SYSENV_FREE(s->sysenv, s->links);
  s->heads = nullptr;
  s->links = nullptr;
  s->pending = 0;
}

// ---- life cycle ------------------------------------------------------------

template <class I>
void destroy(store<I> **handle)
{
  if (!handle || !*handle) return;
  store<I> *s = *handle;
  sysenvt *env = s->sysenv;
  if (s->pending) freepending(s);
  SYSENV_FREE(env, s->begin);
  SYSENV_FREE(env, s->end);
  SYSENV_FREE(env, s->index);
  SYSENV_FREE(env, s->value);
  SYSENV_FREE(env, s);
  *handle = nullptr;
}

template <class I>
store<I> *create(sysenvt *env, I maxrows, I maxcols)
{
  store<I> *s = SYSENV_CALLOC(env, 1, store<I>);
  if (!s) return nullptr;
  s->sysenv = env;
  s->orient = SPRMAT_COLWISE;
  s->maxrows = maxrows;
  s->maxcols = maxcols;
  const int64_t nv = maxvec(s);
  s->begin = SYSENV_CALLOC(env, nv, int64_t);
  s->end = SYSENV_CALLOC(env, nv, int64_t);
  if (!allocok(s->begin, nv) || !allocok(s->end, nv)) destroy(&s);
  return s;
}

// ---- merge -----------------------------------------------------------------

// Scratch of a merge over the vector dimension: the indices met, a state per
// index and a value per index. States: absent, settled entry, already taken
// from the pending list.
enum : int8_t { MARK_NONE = 0, MARK_EXISTING = 1, MARK_DONE = 2 };

template <class I>
struct mergework {
  I *list;
  int8_t *mark;
  double *val;
};

template <class I>
void freemergework(sysenvt *env, mergework<I> *w)
{
  SYSENV_FREE(env, w->list);
  SYSENV_FREE(env, w->mark);
  SYSENV_FREE(env, w->val);
}

template <class I>
bool allocmergework(sysenvt *env, int64_t dim, mergework<I> *w)
{
  const int64_t n = std::max<int64_t>(dim, 1);
  w->list = SYSENV_ALLOC(env, n, I);
  w->mark = SYSENV_CALLOC(env, n, int8_t);
  w->val = SYSENV_CALLOC(env, n, double);
  if (w->list && w->mark && w->val) return true;
  freemergework(env, w);
  return false;
}

// Steps 1 and 2 of merging vector j: the settled entries in storage order,
// then the pending list from the newest record, each index taken once (the
// newest record wins). Returns the number of indices listed; their merged
// values are in w->val.
template <class I>
int64_t gathervector(const store<I> *s, int64_t j, int64_t dim, mergework<I> *w)
{
  int64_t cnt = 0;
  for (int64_t p = s->begin[j]; p < s->end[j]; ++p) {
    const I idx = s->index[p];
    if (w->mark[idx] != MARK_NONE) continue;  // a repeated settled index: the first stays
    w->list[cnt++] = idx;
    w->mark[idx] = MARK_EXISTING;
    w->val[idx] = s->value[p];
  }
  for (int64_t p = s->heads[j]; p != 0; p = s->links[p]) {
    const I idx = s->index[p];
    switch (w->mark[idx]) {
      case MARK_DONE:
        break;
      case MARK_EXISTING:
        w->val[idx] = s->value[p];
        w->mark[idx] = MARK_DONE;
        break;
      case MARK_NONE:
        SYSENV_ASSERT(s->sysenv, cnt < dim);
        w->list[cnt++] = idx;
        w->val[idx] = s->value[p];
        w->mark[idx] = MARK_DONE;
        break;
      default:
        sysenv_fatal(s->sysenv, __FILE__, __LINE__, "map[%lld]: %d", static_cast<long long>(idx),
                     static_cast<int>(w->mark[idx]));
    }
  }
  return cnt;
}

// Entries of a gathered vector that survive: every value but an exact zero
// (NaN stays).
template <class I>
int64_t countkept(const mergework<I> *w, int64_t cnt)
{
  int64_t k = 0;
  for (int64_t q = 0; q < cnt; ++q)
    if (w->val[w->list[q]] != 0.0) ++k;
  return k;
}

// Step 3: writes the surviving entries in list order from position pos of
// the given arrays and clears the scratch. Returns the number written.
template <class I>
int64_t emitvector(mergework<I> *w, int64_t cnt, I *index, double *value, int64_t pos)
{
  int64_t k = 0;
  for (int64_t q = 0; q < cnt; ++q) {
    const I idx = w->list[q];
    const double v = w->val[idx];
    w->mark[idx] = MARK_NONE;
    w->val[idx] = 0.0;
    if (v != 0.0) {
      index[pos + k] = idx;
      value[pos + k] = v;
      ++k;
    }
  }
  return k;
}

template <class I>
void clearvector(mergework<I> *w, int64_t cnt)
{
  for (int64_t q = 0; q < cnt; ++q) {
    w->mark[w->list[q]] = MARK_NONE;
    w->val[w->list[q]] = 0.0;
  }
}

// Merges every vector with pending entries in place where it fits (its own
// range, else the free space above ause). Returns the number of entries the
// vectors left behind will have; *left tells whether there are any.
template <class I>
int64_t mergeinplace(store<I> *s, mergework<I> *w, bool *left)
{
  const I n = numvec(s);
  const I dim = vecdim(s);
  int64_t lefttotal = 0;
  *left = false;
  for (I j = 0; j < n; ++j) {
    if (s->heads[j] == 0) continue;
    const int64_t cnt = gathervector(s, j, dim, w);
    const int64_t k = countkept(w, cnt);
    int64_t pos = -1;
    if (k <= veclen(s, j)) {
      pos = s->begin[j];
    } else if (s->ause + k < s->maxsize - s->cuse) {
      pos = s->ause;
      s->ause += k;
    }
    if (pos < 0) {
      clearvector(w, cnt);
      lefttotal += k;
      *left = true;
      continue;
    }
    emitvector(w, cnt, s->index, s->value, pos);
    s->begin[j] = pos;
    s->end[j] = pos + k;
    s->heads[j] = 0;
  }
  return lefttotal;
}

// Packs every vector in vector order from position 0, merging the vectors
// still left with pending entries.
template <class I>
int rebuild(store<I> *s, mergework<I> *w, int64_t lefttotal)
{
  sysenvt *env = s->sysenv;
  const I n = numvec(s);
  const I dim = vecdim(s);
  int64_t total = lefttotal;
  for (I j = 0; j < n; ++j)
    if (s->heads[j] == 0) total += veclen(s, j);
  I *nidx = SYSENV_ALLOC(env, total, I);
  double *nval = SYSENV_ALLOC(env, total, double);
  if (!allocok(nidx, total) || !allocok(nval, total)) {
    SYSENV_FREE(env, nidx);
    SYSENV_FREE(env, nval);
    return SPRMAT_ERR_SPACE;
  }
  int64_t pos = 0;
  for (I j = 0; j < n; ++j) {
    int64_t k;
    if (s->heads[j] != 0) {
      k = emitvector(w, gathervector(s, j, dim, w), nidx, nval, pos);
      s->heads[j] = 0;
    } else {
      k = veclen(s, j);
      if (k > 0) {
        std::memcpy(nidx + pos, s->index + s->begin[j], k * sizeof(I));
        std::memcpy(nval + pos, s->value + s->begin[j], k * sizeof(double));
      }
    }
    s->begin[j] = pos;
    s->end[j] = pos + k;
    pos += k;
  }
  SYSENV_ASSERT(env, pos == total);
  if (total > 0) {
    std::memcpy(s->index, nidx, total * sizeof(I));
    std::memcpy(s->value, nval, total * sizeof(double));
  }
  s->ause = total;
  SYSENV_FREE(env, nidx);
  SYSENV_FREE(env, nval);
  return SPRMAT_OK;
}

// Merge of the pending changes. Pending mode stays on with empty lists; a
// merge that finds no pending entries ends it.
template <class I>
int flush(store<I> *s)
{
  if (!s->pending) return SPRMAT_OK;
  if (s->cuse == 0) {
    freepending(s);
    return SPRMAT_OK;
  }
  SYSENV_ASSERT(s->sysenv, s->heads != nullptr && s->links != nullptr);
  s->nflush += 1;
  mergework<I> w;
  if (!allocmergework(s->sysenv, vecdim(s), &w)) return SPRMAT_ERR_SPACE;
  bool left = false;
  const int64_t lefttotal = mergeinplace(s, &w, &left);
  int status = left ? rebuild(s, &w, lefttotal) : SPRMAT_OK;
  freemergework(s->sysenv, &w);
  if (status == SPRMAT_OK) s->cuse = 0;
  return status;
}

// Merge and end the pending mode.
template <class I>
int settle(store<I> *s)
{
  const int status = flush(s);
  if (status != SPRMAT_OK) return status;
  if (s->pending) freepending(s);
  return SPRMAT_OK;
}

// ---- storage ---------------------------------------------------------------

// Moves the non-empty vectors down back to back in the order of their
// positions; empty vectors are reset to position 0.
template <class I>
int compact(store<I> *s)
{
  sysenvt *env = s->sysenv;
  const I n = numvec(s);
  int64_t *keys = SYSENV_ALLOC(env, n, int64_t);
  int64_t *vecs = SYSENV_ALLOC(env, n, int64_t);
  int64_t *stack = SYSENV_ALLOC(env, n, int64_t);
  if (!allocok(keys, n) || !allocok(vecs, n) || !allocok(stack, n)) {
    SYSENV_FREE(env, keys);
    SYSENV_FREE(env, vecs);
    SYSENV_FREE(env, stack);
    return SPRMAT_ERR_SPACE;
  }
  int64_t m = 0;
  bool ordered = true;
  for (I j = 0; j < n; ++j) {
    if (veclen(s, j) == 0) {
      s->begin[j] = s->end[j] = 0;
    } else {
      ordered = ordered && (m == 0 || s->begin[j] > keys[m - 1]);
      keys[m] = s->begin[j];
      vecs[m] = j;
      ++m;
    }
  }
  // Vectors appended one after another already lie in the order of their
  // positions (distinct, as the vectors do not overlap): no sort needed.
  if (!ordered) sort_int64keysb(env, m, keys, vecs, stack);
  int64_t pos = 0;
  for (int64_t q = 0; q < m; ++q) {
    const int64_t j = vecs[q];
    const int64_t len = veclen(s, j);
    if (s->begin[j] != pos) {
      std::memmove(s->index + pos, s->index + s->begin[j], len * sizeof(I));
      std::memmove(s->value + pos, s->value + s->begin[j], len * sizeof(double));
    }
    s->begin[j] = pos;
    s->end[j] = pos + len;
    pos += len;
  }
  s->ause = pos;
  SYSENV_ASSERT(env, s->cuse == 0);
  SYSENV_ASSERT(env, s->maxsize - s->cuse >= s->ause);
  SYSENV_FREE(env, keys);
  SYSENV_FREE(env, vecs);
  SYSENV_FREE(env, stack);
  return SPRMAT_OK;
}

template <class I>
int setmaxsize(store<I> *s, int64_t size)
{
  int status = settle(s);
  if (status != SPRMAT_OK) return status;
  const int64_t count = countentries(s);
  if (size < count) return SPRMAT_ERR_MAXSIZE;
  if (size == s->maxsize) return SPRMAT_OK;
  sysenvt *env = s->sysenv;
  const int64_t newsize = size + s->reserve;
  // The room past the entries is written before it is read: it is not
  // filled, and its pages are not touched until then.
  I *nidx = SYSENV_ALLOC(env, newsize, I);
  double *nval = SYSENV_ALLOC(env, newsize, double);
  if (!allocok(nidx, newsize) || !allocok(nval, newsize)) {
    SYSENV_FREE(env, nidx);
    SYSENV_FREE(env, nval);
    return SPRMAT_ERR_SPACE;
  }
  // Vectors that lie back to back (as appended ones do) move as one run.
  const auto move = [&](int64_t from, int64_t to, int64_t len) {
    if (len == 0) return;
    std::memcpy(nidx + to, s->index + from, len * sizeof(I));
    std::memcpy(nval + to, s->value + from, len * sizeof(double));
  };
  const I n = numvec(s);
  int64_t pos = 0, runfrom = 0, runto = 0, runlen = 0;
  for (I j = 0; j < n; ++j) {
    const int64_t len = veclen(s, j);
    if (len > 0) {
      if (s->begin[j] != runfrom + runlen) {
        move(runfrom, runto, runlen);
        runfrom = s->begin[j];
        runto = pos;
        runlen = 0;
      }
      runlen += len;
    }
    s->begin[j] = pos;
    s->end[j] = pos + len;
    pos += len;
  }
  move(runfrom, runto, runlen);
  SYSENV_FREE(env, s->index);
  SYSENV_FREE(env, s->value);
  s->index = nidx;
  s->value = nval;
  s->maxsize = newsize;
  s->ause = count;
  s->cuse = 0;
  return SPRMAT_OK;
}

template <class I>
int reserve(store<I> *s, int64_t n)
{
  if (s->ause + n < s->maxsize - s->cuse) return SPRMAT_OK;
  int status = flush(s);
  if (status == SPRMAT_OK) status = compact(s);
  if (status != SPRMAT_OK) return status;
  if (s->ause + n + 1 >= s->maxsize)
    return setmaxsize(s, std::max(2 * s->maxsize, s->ause + n + 1) + 1);
  return SPRMAT_OK;
}

// ---- orientation -----------------------------------------------------------

// Transposes the store in place: counts per index, running starts, and a
// fill that visits the old vectors in increasing order, so every new vector
// lists its indices ascending. The storage is neither grown nor shrunk.
template <class I>
int reorient(store<I> *s)
{
  checkorient(s);
  int status = settle(s);
  if (status != SPRMAT_OK) return status;
  s->nreorient += 1;
  s->crosswork = 0;
  sysenvt *env = s->sysenv;
  const I nold = numvec(s);
  const I nnew = vecdim(s);
  const int64_t count = countentries(s);
  int64_t *cnt = SYSENV_CALLOC(env, nnew, int64_t);
  int64_t *pos = SYSENV_ALLOC(env, nnew, int64_t);
  I *nidx = SYSENV_ALLOC(env, count, I);
  double *nval = SYSENV_ALLOC(env, count, double);
  if (!allocok(cnt, nnew) || !allocok(pos, nnew) || !allocok(nidx, count) ||
      !allocok(nval, count)) {
    SYSENV_FREE(env, cnt);
    SYSENV_FREE(env, pos);
    SYSENV_FREE(env, nidx);
    SYSENV_FREE(env, nval);
    return SPRMAT_ERR_SPACE;
  }
  for (I j = 0; j < nold; ++j)
    for (int64_t p = s->begin[j]; p < s->end[j]; ++p) cnt[s->index[p]] += 1;
  int64_t run = 0;
  for (I i = 0; i < nnew; ++i) {
    pos[i] = run;
    run += cnt[i];
  }
  for (I j = 0; j < nold; ++j) {
    for (int64_t p = s->begin[j]; p < s->end[j]; ++p) {
      const int64_t q = pos[s->index[p]]++;
      nidx[q] = static_cast<I>(j);
      nval[q] = s->value[p];
    }
  }
  for (I i = 0; i < nnew; ++i) {
    s->end[i] = pos[i];
    s->begin[i] = pos[i] - cnt[i];
  }
  if (count > 0) {
    std::memcpy(s->index, nidx, count * sizeof(I));
    std::memcpy(s->value, nval, count * sizeof(double));
  }
  s->ause = count;
  s->orient = s->orient == SPRMAT_COLWISE ? SPRMAT_ROWWISE : SPRMAT_COLWISE;
  SYSENV_FREE(env, cnt);
  SYSENV_FREE(env, pos);
  SYSENV_FREE(env, nidx);
  SYSENV_FREE(env, nval);
  return SPRMAT_OK;
}

// Flush, then switch to the wanted orientation when the store is held the
// other way.
template <class I>
int needorient(store<I> *s, int32_t orient)
{
  int status = flush(s);
  if (status != SPRMAT_OK) return status;
  checkorient(s);
  return s->orient == orient ? SPRMAT_OK : reorient(s);
}

inline int32_t orientof(int32_t rowflag) { return rowflag ? SPRMAT_ROWWISE : SPRMAT_COLWISE; }

// ---- shape -------------------------------------------------------------------

// n new empty vectors at position 0 (without pending entries) when the
// appended dimension is the vector dimension.
template <class I>
void addvectors(store<I> *s, I from, I n)
{
  for (I j = from; j < from + n; ++j) {
    s->begin[j] = s->end[j] = 0;
    if (s->pending) s->heads[j] = 0;
  }
}

template <class I>
int appendrows(store<I> *s, I n)
{
  if (n <= 0) return SPRMAT_OK;
  if (static_cast<int64_t>(s->numrows) + n > s->maxrows) return SPRMAT_ERR_TOOMANYROWS;
  if (s->orient == SPRMAT_ROWWISE) addvectors(s, s->numrows, n);
  s->numrows += n;
  return SPRMAT_OK;
}

template <class I>
int appendcols(store<I> *s, I n)
{
  if (n <= 0) return SPRMAT_OK;
  if (static_cast<int64_t>(s->numcols) + n > s->maxcols) return SPRMAT_ERR_TOOMANYCOLS;
  if (s->orient == SPRMAT_COLWISE) addvectors(s, s->numcols, n);
  s->numcols += n;
  return SPRMAT_OK;
}

// New begin and end arrays of len entries holding the first n vectors.
template <class I>
int regrowvectors(store<I> *s, int64_t len, int64_t n)
{
  sysenvt *env = s->sysenv;
  // The first n ranges are copied over, the rest start empty: only those
  // are zero-filled.
  int64_t *nb = SYSENV_ALLOC(env, len, int64_t);
  int64_t *ne = SYSENV_ALLOC(env, len, int64_t);
  if (!allocok(nb, len) || !allocok(ne, len)) {
    SYSENV_FREE(env, nb);
    SYSENV_FREE(env, ne);
    return SPRMAT_ERR_SPACE;
  }
  const int64_t kept = std::max<int64_t>(std::min(n, len), 0);
  if (kept > 0) {
    std::memcpy(nb, s->begin, kept * sizeof(int64_t));
    std::memcpy(ne, s->end, kept * sizeof(int64_t));
  }
  std::fill(nb + kept, nb + len, int64_t{0});
  std::fill(ne + kept, ne + len, int64_t{0});
  SYSENV_FREE(env, s->begin);
  SYSENV_FREE(env, s->end);
  s->begin = nb;
  s->end = ne;
  return SPRMAT_OK;
}

template <class I>
int setmaxrows(store<I> *s, I m)
{
  SYSENV_ASSERT(s->sysenv, s->maxrows >= s->numrows);
  if (m == s->maxrows) return SPRMAT_OK;
  if (m < s->numrows) return SPRMAT_ERR_MAXROWS;
  if (m <= maxvec(s)) {
    s->maxrows = m;
    return SPRMAT_OK;
  }
  int status = settle(s);
  if (status == SPRMAT_OK && s->orient == SPRMAT_ROWWISE) status = reorient(s);
  if (status == SPRMAT_OK) status = regrowvectors(s, std::max<int64_t>(s->maxcols, m), s->numcols);
  if (status != SPRMAT_OK) return status;
  s->maxrows = m;
  SYSENV_ASSERT(s->sysenv, s->maxrows >= s->numrows);
  return SPRMAT_OK;
}

template <class I>
int setmaxcols(store<I> *s, I m)
{
  if (m == s->maxcols) return SPRMAT_OK;
  if (m < s->numcols) return SPRMAT_ERR_MAXCOLS;
  if (m <= maxvec(s)) {
    s->maxcols = m;
    return SPRMAT_OK;
  }
  int status = settle(s);
  if (status == SPRMAT_OK)
    status = regrowvectors(s, std::max<int64_t>(s->maxrows, m), numvec(s));
  if (status != SPRMAT_OK) return status;
  s->maxcols = m;
  return SPRMAT_OK;
}

// ---- recording changes -------------------------------------------------------

template <class I>
int beginpending(store<I> *s)
{
  const int64_t nv = maxvec(s);
  s->heads = SYSENV_CALLOC(s->sysenv, nv, int64_t);
  s->links = SYSENV_ALLOC(s->sysenv, s->maxsize, int64_t);
  if (!allocok(s->heads, nv) || !allocok(s->links, s->maxsize)) {
    freepending(s);
    return SPRMAT_ERR_SPACE;
  }
  s->pending = 1;
  return SPRMAT_OK;
}

template <class I>
int putlist(store<I> *s, double tol, int64_t n, const I *rows, const I *cols, const double *values)
{
  if (n <= 0) return SPRMAT_OK;
  int status = reserve(s, n);
  if (status == SPRMAT_OK && !s->pending) status = beginpending(s);
  if (status != SPRMAT_OK) return status;
  checkorient(s);
  const bool colwise = s->orient == SPRMAT_COLWISE;
  const int64_t top = s->maxsize - s->cuse;
  for (int64_t k = 0; k < n; ++k) {
    const int64_t p = top - 1 - k;
    const I vec = colwise ? cols[k] : rows[k];
    s->index[p] = colwise ? rows[k] : cols[k];
    s->value[p] = std::fabs(values[k]) <= tol ? 0.0 : values[k];
    s->links[p] = s->heads[vec];
    s->heads[vec] = p;
  }
  s->cuse += n;
  if (s->ause >= s->maxsize - s->cuse)
    sysenv_fatal(s->sysenv, __FILE__, __LINE__, "maxsize: %lld ause: %lld cuse: %lld",
                 static_cast<long long>(s->maxsize), static_cast<long long>(s->ause),
                 static_cast<long long>(s->cuse));
  return SPRMAT_OK;
}

// Room for n entries in vector j: its own range when long enough, else a new
// range at ause. Returns the first position.
template <class I>
int64_t placevector(store<I> *s, int64_t j, int64_t n)
{
  if (veclen(s, j) < n) {
    s->begin[j] = s->ause;
    s->ause += n;
  }
  s->end[j] = s->begin[j] + n;
  return s->begin[j];
}

template <class I>
int putvec(store<I> *s, int32_t rowflag, I j, I n, const I *indices, const double *values)
{
  int status = flush(s);
  if (status == SPRMAT_OK) status = reserve(s, n);
  if (status == SPRMAT_OK) status = needorient(s, orientof(rowflag));
  if (status != SPRMAT_OK) return status;
  const int64_t pos = placevector(s, j, std::max<I>(n, 0));
  if (n > 0) {
    std::memcpy(s->index + pos, indices, n * sizeof(I));
    std::memcpy(s->value + pos, values, n * sizeof(double));
  }
  return SPRMAT_OK;
}

// As putvec, storing only values that compare below or above zero.
template <class I>
int putvecnz(store<I> *s, int32_t rowflag, I j, I n, const I *indices, const double *values)
{
  int status = flush(s);
  SYSENV_ASSERT(s->sysenv, status != SPRMAT_OK || s->cuse == 0);
  if (status == SPRMAT_OK) status = reserve(s, n);
  if (status == SPRMAT_OK) status = needorient(s, orientof(rowflag));
  if (status != SPRMAT_OK) return status;
  int64_t k = 0;
  for (I q = 0; q < n; ++q)
    if (values[q] < 0.0 || values[q] > 0.0) ++k;
  SYSENV_ASSERT(s->sysenv, s->ause <= s->maxsize);
  const int64_t pos = placevector(s, j, k);
  SYSENV_ASSERT(s->sysenv, pos + k <= s->maxsize);
  k = 0;
  for (I q = 0; q < n; ++q) {
    if (values[q] < 0.0 || values[q] > 0.0) {
      s->index[pos + k] = indices[q];
      s->value[pos + k] = values[q];
      ++k;
    }
  }
  return SPRMAT_OK;
}

template <class I>
int putrowsnz(store<I> *s, I n, const I *rows, const I *lengths, const I *starts, const I *indices,
              const double *values)
{
  int64_t total = 0;
  for (I k = 0; k < n; ++k) total += lengths[k];
  int status = needorient(s, SPRMAT_ROWWISE);
  if (status == SPRMAT_OK) status = reserve(s, total);
  if (status != SPRMAT_OK) return status;
  for (I k = 0; k < n; ++k) {
    status = putvecnz(s, 1, rows[k], lengths[k], indices + starts[k], values + starts[k]);
    SYSENV_ASSERT(s->sysenv, status == SPRMAT_OK);
  }
  return SPRMAT_OK;
}

template <class I>
int clearvecs(store<I> *s, int32_t rowflag, I n, const I *list)
{
  const int status = needorient(s, orientof(rowflag));
  if (status != SPRMAT_OK) return status;
  for (I k = 0; k < n; ++k) s->end[list[k]] = s->begin[list[k]];
  return SPRMAT_OK;
}

// Keeps, in order, the entries of vector j for which keep(index, value) holds.
template <class I, class Keep>
void filtervector(store<I> *s, int64_t j, Keep keep)
{
  // The leading run of kept entries stays where it is.
  int64_t out = s->begin[j];
  while (out < s->end[j] && keep(s->index[out], s->value[out])) ++out;
  for (int64_t p = out; p < s->end[j]; ++p) {
    if (!keep(s->index[p], s->value[p])) continue;
    s->index[out] = s->index[p];
    s->value[out] = s->value[p];
    ++out;
  }
  s->end[j] = out;
}

template <class I>
int truncate(store<I> *s, double tol)
{
  const int status = flush(s);
  if (status != SPRMAT_OK) return status;
  const double limit = std::fabs(tol);
  const I n = numvec(s);
  for (I j = 0; j < n; ++j)
    filtervector(s, j, [limit](I, double v) { return !(std::fabs(v) <= limit); });
  return SPRMAT_OK;
}

// ---- whole-matrix changes ----------------------------------------------------

inline void gatherpositions(int64_t n, int64_t *x, const int32_t *perm, int64_t *work)
{
  ivec_permute64(static_cast<int32_t>(n), x, perm, work);
}

inline void gatherpositions(int64_t n, int64_t *x, const int64_t *perm, int64_t *work)
{
  ivec_permute64by64(n, x, perm, work);
}

template <class I>
int permutecols(store<I> *s, const I *perm, int64_t *work)
{
  const int status = needorient(s, SPRMAT_COLWISE);
  if (status != SPRMAT_OK) return status;
  gatherpositions(s->numcols, s->begin, perm, work);
  gatherpositions(s->numcols, s->end, perm, work);
  return SPRMAT_OK;
}

template <class I>
int renumberrows(store<I> *s, const I *map)
{
  const int status = flush(s);
  if (status != SPRMAT_OK) return status;
  SYSENV_ASSERT(s->sysenv, s->orient == SPRMAT_COLWISE);
  for (I j = 0; j < s->numcols; ++j)
    for (int64_t p = s->begin[j]; p < s->end[j]; ++p) s->index[p] = map[s->index[p]];
  return SPRMAT_OK;
}

// Removal of vectors of one dimension (rows when rowflag is set) whose
// indices from first on are reordered: index r >= first becomes first +
// map[r - first] (map covers count - first entries), and the indices that
// land at or beyond keep go.
//
// In the orientation whose vectors are removed, only the slots of the
// vectors from first on move: the entries stay where they are and those of
// the removed vectors become a gap. Nothing is allocated but by the switch
// (which falls back to the visit when short of space), so once the store is
// flushed the removal cannot fail. Across it, every entry is visited and
// those from first on are renumbered or dropped (the leading entries below
// first are read, not written). That visit is counted in crosswork; once
// the count since the last orientation switch reaches the cost of a switch,
// the removal switches first, so that a run of removals of one kind costs
// at most about twice what it would had the store been held its way.
// The kept vectors move forward in place: the k-th kept one from first on
// lands at first + q with q <= k, read before any later one writes there.
template <class I>
void movevectors(store<I> *s, I first, const I *map, I keep, I count)
{
  for (I k = 0; k < count - first; ++k) {
    const I to = first + map[k];
    if (to >= keep) continue;
    s->begin[to] = s->begin[first + k];
    s->end[to] = s->end[first + k];
  }
  for (I j = keep; j < count; ++j) s->begin[j] = s->end[j] = 0;
}

template <class I>
void renumberacross(store<I> *s, I first, const I *map, I keep)
{
  const I n = numvec(s);
  int64_t visited = n;
  for (I j = 0; j < n; ++j) {
    const int64_t e = s->end[j];
    int64_t p = s->begin[j];
    visited += e - p;
    while (p < e && s->index[p] < first) ++p;
    int64_t out = p;
    for (; p < e; ++p) {
      I r = s->index[p];
      if (r >= first) {
        r = first + map[r - first];
        if (r >= keep) continue;
      }
      s->index[out] = r;
      s->value[out] = s->value[p];
      ++out;
    }
    s->end[j] = out;
  }
  s->crosswork += visited;
}

template <class I>
int removevectors(store<I> *s, int32_t rowflag, I first, const I *map, I keep)
{
  const int status = flush(s);
  if (status != SPRMAT_OK) return status;
  I *count = rowflag ? &s->numrows : &s->numcols;
  SYSENV_ASSERT(s->sysenv, first >= 0 && first <= keep && keep <= *count);
  if (first == *count) return SPRMAT_OK;
  const int32_t own = orientof(rowflag);
  const int64_t switchcost = s->ause + s->numrows + s->numcols;
  // A switch that finds no space leaves the store as it was: the visit
  // across still works.
  if (s->orient != own && s->crosswork >= switchcost) reorient(s);
  if (s->orient == own)
    movevectors(s, first, map, keep, *count);
  else
    renumberacross(s, first, map, keep);
  *count = keep;
  return SPRMAT_OK;
}

// Removes the last n vectors of one dimension (rows when rowflag is set).
// Removing all of them drops the pending changes without merging them.
template <class I>
int removelast(store<I> *s, int32_t rowflag, I n)
{
  if (n <= 0) return SPRMAT_OK;
  I *count = rowflag ? &s->numrows : &s->numcols;
  if (n == *count && s->pending) {
    s->cuse = 0;
    freepending(s);
  }
  const int status = flush(s);
  if (status != SPRMAT_OK) return status;
  SYSENV_ASSERT(s->sysenv, n <= *count);
  const I keep = *count - n;
  if (s->orient == orientof(rowflag)) {
    for (I j = keep; j < *count; ++j) s->end[j] = s->begin[j];
  } else {
    const I nv = numvec(s);
    for (I j = 0; j < nv; ++j) filtervector(s, j, [keep](I idx, double) { return idx < keep; });
  }
  *count = keep;
  return SPRMAT_OK;
}

}  // namespace sprmat_tpl

#endif
