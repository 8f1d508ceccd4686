// Reshaping a sparse vector set together with the matrix that holds its
// transpose: refreshing marked vectors of a transpose, selected and mapped
// transposes, shrinking a pair to a renumbered submatrix while parking the
// removed entries (split and unsplit), and selections that hand the removed
// entries out as triplets or keep them inside the vectors' own ranges.
//
// Maps send old numbers to new ones; a value at or above the new count
// removes the element. Allocation failures return 0 and leave both matrices
// as they were; disagreeing shapes are fatal errors.
#include "cpub/spmat.h"

#include "cpub/spmat_layout.h"
#include "cpub/sysenv.h"

#include <algorithm>
#include <utility>

namespace {

[[noreturn]] void shapefault(const spmatt *m, int line)
{
  sysenv_fatal(m->sysenv, __FILE__, line, "%s", "");
}

void checkpair(const spmatt *a, const spmatt *at, int line)
{
  if (a->nvec != at->vlen || a->vlen != at->nvec) shapefault(a, line);
}

// Rebuilds a as the transpose of t with the shape nvec x vlen (its own
// storage, laid out from its base).
void rebuildfrom(spmatt *a, const spmatt *t)
{
  spmat_setnvec(a, t->vlen);
  spmat_setvlen(a, t->nvec);
  spmatt *target = a;
  spmat_transpose(t, nullptr, 0, 0, &target);
}

// Entries that a selection removes from a, in old numbering and vector
// order: whole vectors with vmap[i] >= nvec2, and entries with
// imap[index] >= vlen2 in the others.
int64_t countremoved(const spmatt *a, int32_t nvec2, int32_t vlen2, const int32_t *vmap,
                     const int32_t *imap)
{
  int64_t n = 0;
  for (int32_t i = 0; i < a->nvec; ++i) {
    if (vmap[i] >= nvec2) {
      n += a->end[i] - a->begin[i];
      continue;
    }
    for (int64_t p = a->begin[i]; p < a->end[i]; ++p) n += imap[a->index[p]] >= vlen2;
  }
  return n;
}

// The removed entries as three arrays of the caller (vector, index, value);
// 0 when they cannot be allocated (none handed out).
int32_t takeremoved(sysenvt *env, const spmatt *a, int32_t nvec2, int32_t vlen2,
                    const int32_t *vmap, const int32_t *imap, int64_t *count, int32_t **vec,
                    int32_t **idx, double **val)
{
  int64_t n = countremoved(a, nvec2, vlen2, vmap, imap);
  int32_t *v = n > 0 ? SYSENV_ALLOC(env, n, int32_t) : nullptr;
  int32_t *x = n > 0 ? SYSENV_ALLOC(env, n, int32_t) : nullptr;
  double *w = n > 0 ? SYSENV_ALLOC(env, n, double) : nullptr;
  if (n > 0 && (!v || !x || !w)) {
    if (w) SYSENV_FREE(env, w);
    if (x) SYSENV_FREE(env, x);
    if (v) SYSENV_FREE(env, v);
    return 0;
  }
  int64_t k = 0;
  for (int32_t i = 0; i < a->nvec; ++i) {
    bool whole = vmap[i] >= nvec2;
    for (int64_t p = a->begin[i]; p < a->end[i]; ++p) {
      if (!whole && imap[a->index[p]] < vlen2) continue;
      v[k] = i;
      x[k] = a->index[p];
      w[k] = a->value[p];
      ++k;
    }
  }
  *count = n;
  *vec = v;
  *idx = x;
  *val = w;
  return 1;
}

int64_t *copyranges(sysenvt *env, int32_t n, const int64_t *from)
{
  if (n <= 0) return nullptr;
  int64_t *c = SYSENV_ALLOC(env, n, int64_t);
  if (c) std::copy(from, from + n, c);
  return c;
}

// Vector k of m (old number) becomes vector vmap[k] over its saved range
// [begin[k], end[k]); entries with imap[index] < keepbelow stay with the new
// index, the others are swapped behind the shrinking end with their old
// index.
void selectrange(spmatt *m, int32_t j, int64_t b, int64_t e, const int32_t *imap,
                 int32_t keepbelow)
{
  int64_t p = b;
  while (p < e) {
    int32_t k = imap[m->index[p]];
    if (k < keepbelow) {
      m->index[p++] = k;
      continue;
    }
    --e;
    std::swap(m->index[p], m->index[e]);
    std::swap(m->value[p], m->value[e]);
  }
  m->begin[j] = b;
  m->end[j] = e;
}

}  // namespace

void spmat_retransposevecs(spmatt *at, const int32_t *mark, const spmatt *a)
{
  SYSENV_ASSERT(at->sysenv, at->nvec == a->vlen && at->vlen == a->nvec);
  for (int32_t k = 0; k < at->nvec; ++k)
    if (mark[k]) at->end[k] = at->begin[k];
  for (int32_t i = 0; i < a->nvec; ++i)
    for (int64_t p = a->begin[i]; p < a->end[i]; ++p)
      if (mark[a->index[p]]) spmat_layout::append(at, a->index[p], i, a->value[p]);
}

void spmat_seltranspose(const spmatt *a, int32_t tvlen, int32_t tnvec, const int32_t *vmap,
                        const int32_t *imap, spmatt *t)
{
  spmat_setnvec(t, tnvec);
  spmat_setvlen(t, tvlen);
  spmat_layout::zerocounts(t);
  for (int32_t i = 0; i < a->nvec; ++i) {
    if (vmap[i] >= tvlen) continue;
    for (int64_t p = a->begin[i]; p < a->end[i]; ++p) {
      int32_t k = imap[a->index[p]];
      if (k < tnvec) ++t->end[k];
    }
  }
  spmat_layout::fromcounts(t, t->base);
  for (int32_t i = 0; i < a->nvec; ++i) {
    if (vmap[i] >= tvlen) continue;
    for (int64_t p = a->begin[i]; p < a->end[i]; ++p) {
      int32_t k = imap[a->index[p]];
      if (k < tnvec) spmat_layout::append(t, k, vmap[i], a->value[p]);
    }
  }
}

void spmat_transposemapped(spmatt *a, spmatt *t, int32_t nvec_a, int32_t nvec_t,
                           const int32_t *vmap, const int32_t *imap, int32_t extra_n,
                           const int32_t *extra_index, const int32_t *extra_vec,
                           const double *extra_value)
{
  spmat_setnvec(t, nvec_t);
  spmat_setvlen(t, nvec_a);
  spmat_layout::zerocounts(t);
  auto kept = [&](int32_t i, int64_t p) { return vmap[i] < nvec_a && imap[a->index[p]] < nvec_t; };
  for (int32_t i = 0; i < a->nvec; ++i)
    for (int64_t p = a->begin[i]; p < a->end[i]; ++p)
      if (kept(i, p)) ++t->end[imap[a->index[p]]];
  for (int32_t k = 0; k < extra_n; ++k) ++t->end[extra_vec[k]];
  spmat_layout::fromcounts(t, t->base);
  for (int32_t i = 0; i < a->nvec; ++i)
    for (int64_t p = a->begin[i]; p < a->end[i]; ++p)
      if (kept(i, p)) spmat_layout::append(t, imap[a->index[p]], vmap[i], a->value[p]);
  for (int32_t k = 0; k < extra_n; ++k)
    spmat_layout::append(t, extra_vec[k], extra_index[k], extra_value[k]);
  rebuildfrom(a, t);
}

int32_t spmat_split(spmatt *a, spmatt *at, int32_t nvec2, int32_t vlen2, const int32_t *vmap,
                    const int32_t *imap, spmat_savedt **saved)
{
  checkpair(a, at, __LINE__);
  if (a->nvec < nvec2 || a->vlen < vlen2) shapefault(a, __LINE__);
  sysenvt *env = a->sysenv;
  spmat_savedt *s = SYSENV_CALLOC(env, 1, spmat_savedt);
  if (!s) return 0;
  if (a->nvec > 0) {
    s->pos = SYSENV_CALLOC(env, a->nvec, int64_t);
    if (!s->pos) {
      SYSENV_FREE(env, s);
      return 0;
    }
  }
  s->limit = a->limit;
  s->nvec = a->nvec;
  s->vlen = a->vlen;

  // Removed count of every old vector (kept in pos for now) and in total.
  for (int32_t i = 0; i < a->nvec; ++i) {
    int64_t r = 0;
    if (vmap[i] >= nvec2)
      r = a->end[i] - a->begin[i];
    else
      for (int64_t p = a->begin[i]; p < a->end[i]; ++p) r += imap[a->index[p]] >= vlen2;
    s->pos[i] = r;
    s->removed += r;
  }

  // New ranges of the kept vectors from the base; parked ranges below the
  // old limit. A kept vector's new number is at most its old one, so every
  // begin and end is read before its slot is rewritten.
  int64_t running = a->base;
  int64_t parked = s->limit - s->removed;
  int32_t next = 0;
  for (int32_t i = 0; i < a->nvec; ++i) {
    int64_t r = s->pos[i];
    s->pos[i] = parked;
    parked += r;
    if (vmap[i] >= nvec2) continue;
    SYSENV_ASSERT(env, vmap[i] == next);
    int64_t keptcount = a->end[i] - a->begin[i] - r;
    a->begin[next] = a->end[next] = running;
    running += keptcount;
    ++next;
  }
  SYSENV_ASSERT(env, next == nvec2 && running <= s->limit - s->removed);
  a->limit = s->limit - s->removed;

  // Redistribute from the old transpose; pos[v] serves as the fill cursor of
  // v's parked range and ends at the start of the next range.
  for (int32_t i = 0; i < at->nvec; ++i) {
    int32_t ki = imap[i];
    for (int64_t p = at->begin[i]; p < at->end[i]; ++p) {
      int32_t v = at->index[p];
      if (vmap[v] < nvec2 && ki < vlen2) {
        spmat_layout::append(a, vmap[v], ki, at->value[p]);
      } else {
        int64_t q = s->pos[v]++;
        a->index[q] = i;
        a->value[q] = at->value[p];
      }
    }
  }
  for (int32_t i = a->nvec - 1; i > 0; --i) s->pos[i] = s->pos[i - 1];
  if (a->nvec > 0) s->pos[0] = a->limit;

  a->nvec = nvec2;
  a->vlen = vlen2;
  a->used = nvec2 > 0 ? a->end[nvec2 - 1] : 0;
  spmat_transpose(a, nullptr, 0, 0, &at);
  *saved = s;
  return 1;
}

int32_t spmat_unsplit(spmatt *a, spmatt *at, const int32_t *vmapback, const int32_t *imapback,
                      spmat_savedt **saved)
{
  spmat_savedt *s = *saved;
  if (!s) return 1;
  checkpair(a, at, __LINE__);
  if (at->maxnvec < s->vlen) shapefault(a, __LINE__);
  // The parked range of old vector v ends where the next one starts.
  auto parkedend = [&](int32_t v) { return v + 1 < s->nvec ? s->pos[v + 1] : s->limit; };

  // at = the old transpose: kept entries (new numbers mapped back) merged
  // with the parked ones in increasing old vector number.
  int32_t newnvec = a->nvec;
  at->nvec = s->vlen;
  at->vlen = s->nvec;
  spmat_layout::zerocounts(at);
  for (int32_t j = 0; j < newnvec; ++j)
    for (int64_t p = a->begin[j]; p < a->end[j]; ++p) ++at->end[imapback[a->index[p]]];
  for (int32_t v = 0; v < s->nvec; ++v)
    for (int64_t p = s->pos[v]; p < parkedend(v); ++p) ++at->end[a->index[p]];
  spmat_layout::fromcounts(at, 0);
  int32_t j = 0;
  for (int32_t v = 0; v < s->nvec; ++v) {
    if (j < newnvec && vmapback[j] == v) {
      for (int64_t p = a->begin[j]; p < a->end[j]; ++p)
        spmat_layout::append(at, imapback[a->index[p]], v, a->value[p]);
      ++j;
    }
    for (int64_t p = s->pos[v]; p < parkedend(v); ++p)
      spmat_layout::append(at, a->index[p], v, a->value[p]);
  }
  SYSENV_ASSERT(a->sysenv, j == newnvec);

  a->limit = s->limit;
  rebuildfrom(a, at);
  sysenvt *env = a->sysenv;
  if (s->pos) SYSENV_FREE(env, s->pos);
  SYSENV_FREE(env, s);
  *saved = nullptr;
  return 1;
}

int32_t spmat_selectsub(sysenvt *sysenv, spmatt *a, spmatt *t, int32_t nvec2, int32_t vlen2,
                        const int32_t *vmap, const int32_t *imap, int64_t *count, int32_t **vec,
                        int32_t **idx, double **val)
{
  if (!takeremoved(sysenv, a, nvec2, vlen2, vmap, imap, count, vec, idx, val)) return 0;
  spmat_seltranspose(a, nvec2, vlen2, vmap, imap, t);
  rebuildfrom(a, t);
  return 1;
}

int32_t spmat_selectinplace(sysenvt *sysenv, spmatt *a, spmatt *t, int32_t nvec2, int32_t vlen2,
                            const int32_t *vmap, const int32_t *imap, int64_t **abegin,
                            int64_t **aend, int64_t **tbegin, int64_t **tend, int64_t *count,
                            int32_t **vec, int32_t **idx, double **val)
{
  checkpair(a, t, __LINE__);
  int64_t *ab = copyranges(sysenv, a->nvec, a->begin);
  int64_t *ae = copyranges(sysenv, a->nvec, a->end);
  int64_t *tb = copyranges(sysenv, t->nvec, t->begin);
  int64_t *te = copyranges(sysenv, t->nvec, t->end);
  bool ok = (a->nvec <= 0 || (ab && ae)) && (t->nvec <= 0 || (tb && te));
  if (!ok || !takeremoved(sysenv, a, nvec2, vlen2, vmap, imap, count, vec, idx, val)) {
    for (int64_t *c : {te, tb, ae, ab})
      if (c) SYSENV_FREE(sysenv, c);
    return 0;
  }
  for (int32_t k = 0; k < a->nvec; ++k)
    if (vmap[k] < nvec2) selectrange(a, vmap[k], ab[k], ae[k], imap, vlen2);
  for (int32_t k = 0; k < t->nvec; ++k)
    if (imap[k] < vlen2) selectrange(t, imap[k], tb[k], te[k], vmap, nvec2);
  spmat_setnvec(a, nvec2);
  spmat_setvlen(a, vlen2);
  spmat_setnvec(t, vlen2);
  spmat_setvlen(t, nvec2);
  *abegin = ab;
  *aend = ae;
  *tbegin = tb;
  *tend = te;
  return 1;
}

void spmat_restoreselect(spmatt *a, spmatt *t, int32_t nvec, int32_t vlen,
                         const int32_t *vmapback, const int32_t *imapback, const int64_t *abegin,
                         const int64_t *aend, const int64_t *tbegin, const int64_t *tend)
{
  SYSENV_ASSERT(a->sysenv, t != nullptr);
  for (int32_t j = 0; j < a->nvec; ++j)
    for (int64_t p = a->begin[j]; p < a->end[j]; ++p) a->index[p] = imapback[a->index[p]];
  for (int32_t j = 0; j < t->nvec; ++j)
    for (int64_t p = t->begin[j]; p < t->end[j]; ++p) t->index[p] = vmapback[t->index[p]];
  spmat_setnvec(a, nvec);
  spmat_setvlen(a, vlen);
  spmat_setnvec(t, vlen);
  spmat_setvlen(t, nvec);
  std::copy(abegin, abegin + nvec, a->begin);
  std::copy(aend, aend + nvec, a->end);
  std::copy(tbegin, tbegin + vlen, t->begin);
  std::copy(tend, tend + vlen, t->end);
}
