// Sparse vector set (see spmat.h): creation, shape, storage, per-vector
// operations, copies, extraction, transposition, compaction and products.
//
// Storage is requested once per build; a vector that grows moves to the end
// of the used storage and leaves a gap that only compaction, a copy or a
// rebuild reclaims. Builders count first and then write every entry once.
#include "cpub/spmat.h"

#include "cpub/sort.h"
#include "cpub/spmat_kernels.h"
#include "cpub/spmat_layout.h"
#include "cpub/sysenv.h"

#include <algorithm>

namespace {

// Covers only the current nvec vectors; slots above are zeroed by spmat_setnvec when they come
// into use.
void emptyall(spmatt *m)
{
  std::fill(m->begin, m->begin + m->nvec, int64_t{0});
  std::fill(m->end, m->end + m->nvec, int64_t{0});
}

// Frees the entry arrays only when the set owns them and otherwise just drops the pointers. Size,
// limit and used are left alone, so a caller that keeps the set must put them right.
void releasestorage(spmatt *m)
{
  if (m->owned) {
    if (m->index) SYSENV_FREE(m->sysenv, m->index);
    spmat_kernels::freevalues(m, __FILE__, __LINE__, &m->value);
  }
  m->index = nullptr;
  m->value = nullptr;
  m->owned = 0;
}

int32_t veclen(const spmatt *m, int32_t j) { return static_cast<int32_t>(m->end[j] - m->begin[j]); }

// Appends a copy of the entries [from, from + n) of src to dst's storage as
// vector j of dst (dst has room: its capacity covers the copy).
void appendcopy(spmatt *dst, int32_t j, const spmatt *src, int64_t from, int32_t n)
{
  // The target vector is still empty here, so a positive n places it at the end of the used
  // storage and successive calls pack the vectors without gaps.
  int32_t ok = spmat_reservevec(dst, j, n);
  SYSENV_ASSERT(dst->sysenv, ok);
  std::copy(src->index + from, src->index + from + n, dst->index + dst->begin[j]);
  spmat_kernels::copyvalues(n, src->value + from, dst->value + dst->begin[j]);
}

}  // namespace

// Makes the vector table but no entry storage, which spmat_alloc supplies later. The table starts
// uninitialised; with nvec at 0 nothing reads it before spmat_setnvec zeroes the slots it opens.
spmatt *spmat_create(sysenvt *sysenv, mathenvt *mathenv, int32_t maxnvec, int32_t maxvlen)
{
  spmatt *m = SYSENV_CALLOC(sysenv, 1, spmatt);
  if (!m) return nullptr;
  m->sysenv = sysenv;
  m->mathenv = mathenv;
  m->maxnvec = maxnvec;
  m->maxvlen = maxvlen;
  if (maxnvec > 0) {
    m->begin = SYSENV_ALLOC(sysenv, maxnvec, int64_t);
    // The second array is tried only after the first succeeded, so one test of end covers both
    // failures.
    m->end = m->begin ? SYSENV_ALLOC(sysenv, maxnvec, int64_t) : nullptr;
    if (!m->end) {
      spmat_destroy(&m);
      return nullptr;
    }
  }
  return m;
}

spmatt *spmat_createover(sysenvt *sysenv, mathenvt *mathenv, int32_t maxnvec, int32_t maxvlen,
                         int32_t nvec, int32_t vlen, int64_t base, int64_t size, int64_t *begin,
                         int64_t *end, int32_t *index, double *value)
{
  if (nvec > maxnvec || vlen > maxvlen) sysenv_fatal(sysenv, __FILE__, __LINE__, "nvec=%d", nvec);
  SYSENV_ASSERT(sysenv, size >= base);
  spmatt *m = SYSENV_CALLOC(sysenv, 1, spmatt);
  if (!m) return nullptr;
  m->sysenv = sysenv;
  m->mathenv = mathenv;
  m->maxnvec = maxnvec;
  m->maxvlen = maxvlen;
  m->nvec = nvec;
  m->vlen = vlen;
  m->base = base;
  m->size = size;
  m->limit = size;
  // Marks begin and end as the caller's. The entry arrays have their own flag, owned, which stays
  // 0 here; the two are separate because a later spmat_alloc can give such a set entry storage of
  // its own while its vector table remains borrowed.
  m->borrowed = 1;
  m->begin = begin;
  m->end = end;
  m->index = index;
  m->value = value;
  // Used becomes the highest end of the given vectors, so a vector that grows later is placed
  // behind all existing entries, in whatever order they lie.
  for (int32_t j = 0; j < nvec; ++j) m->used = std::max(m->used, end[j]);
  return m;
}

void spmat_destroy(spmatt **m)
{
  spmatt *p = *m;
  if (!p) return;
  if (!p->borrowed) {
    if (p->begin) SYSENV_FREE(p->sysenv, p->begin);
    if (p->end) SYSENV_FREE(p->sysenv, p->end);
  }
  releasestorage(p);
  SYSENV_FREE(p->sysenv, p);
  *m = nullptr;
}

int32_t spmat_getnvec(const spmatt *m) { return m->nvec; }

int32_t spmat_getvlen(const spmatt *m) { return m->vlen; }

void spmat_setnvec(spmatt *m, int32_t n)
{
  if (n > m->maxnvec)
    sysenv_fatal(m->sysenv, __FILE__, __LINE__, "nvec=%d  maxnvec=%d", n, m->maxnvec);
  // Slots that come into use may hold old or uninitialised positions, so they are made empty.
  // Going from 2 to 4 vectors clears slots 2 and 3; shrinking frees no storage.
  for (int32_t j = m->nvec; j < n; ++j) m->begin[j] = m->end[j] = 0;
  m->nvec = n;
}

// Stored indexes are not compared with the new length, so lowering it is for sets whose entries
// already fit.
void spmat_setvlen(spmatt *m, int32_t v)
{
  if (v > m->maxvlen) sysenv_fatal(m->sysenv, __FILE__, __LINE__, "%s", "");
  m->vlen = v;
}

// Replaces the entry storage; the old arrays are released first, so their contents are lost
// whether or not the request succeeds. With reset 0 the vector positions and used survive, for a
// caller that will fill the same layout again, which requires a capacity of at least used.
int32_t spmat_alloc(spmatt *m, int64_t capacity, int32_t reset)
{
  m->base = 0;
  releasestorage(m);
  double *value = spmat_kernels::allocvalues(m, __FILE__, __LINE__, capacity);
  int32_t *index = capacity > 0 ? SYSENV_ALLOC(m->sysenv, capacity, int32_t) : nullptr;
  if (capacity > 0 && (!value || !index)) {
    if (index) SYSENV_FREE(m->sysenv, index);
    spmat_kernels::freevalues(m, __FILE__, __LINE__, &value);
    m->size = m->limit = m->used = 0;
    emptyall(m);  // the old entries are gone with the old storage
    return 0;
  }
  m->index = index;
  m->value = value;
  m->owned = 1;
  m->size = m->limit = capacity;
  if (reset) {
    m->used = 0;
    emptyall(m);
  }
  return 1;
}

int32_t spmat_reservennz(const char *file, int line, spmatt *m, int64_t capacity)
{
  SYSENV_ASSERT(m->sysenv, capacity >= 0);
  return spmat_alloc(m, capacity, 1);
}

// Keeps the storage and its limit, so the set can be refilled without a new request.
void spmat_clear(spmatt *m)
{
  m->used = 0;
  emptyall(m);
}

// Takes vectors packed back to back, each starting where the one before ends: ends 2, 2, 5 give
// lengths 2, 0 and 3, with used at 5. The set's storage must already hold that many entries, as
// nothing is requested here.
void spmat_load(spmatt *m, const int64_t *ends, const int32_t *index, const double *value)
{
  int64_t from = 0;
  for (int32_t j = 0; j < m->nvec; ++j) {
    m->begin[j] = from;
    m->end[j] = ends[j];
    from = ends[j];
  }
  m->used = m->nvec > 0 ? ends[m->nvec - 1] : 0;
  std::copy(index, index + m->used, m->index);
  spmat_kernels::copyvalues(m->used, value, m->value);
}

int64_t spmat_free_room(const spmatt *m) { return m->limit - m->used; }

// The limit caps how far vectors may grow without changing the storage itself; it can be neither
// below what is used nor above the allocated size.
int32_t spmat_setlimit(spmatt *m, int64_t l)
{
  if (l < m->used || l > m->size) return 0;
  m->limit = l;
  return 1;
}

int64_t spmat_nnz(const spmatt *m)
{
  int64_t n = 0;
  for (int32_t j = 0; j < m->nvec; ++j) n += m->end[j] - m->begin[j];
  return n;
}

// Makes vector j exactly a entries long. Shrinking happens in place; growing moves it to the end
// of the used storage, where the entries beyond the old length are left for the caller to write. A
// move invalidates positions previously read from begin[j].
int32_t spmat_reservevec(spmatt *m, int32_t j, int32_t a)
{
  int32_t old = veclen(m, j);
  if (old >= a) {
    m->end[j] = m->begin[j] + a;
    return 1;
  }
  // The whole new length must fit, not just the increase, since the old place is given up even for
  // the last vector. With used 10 and limit 14, growing from 3 to 5 entries fails because 15
  // exceeds 14.
  if (m->used + a > m->limit) return 0;
  int64_t from = m->begin[j];
  std::copy(m->index + from, m->index + from + old, m->index + m->used);
  spmat_kernels::copyvalues(old, m->value + from, m->value + m->used);
  m->begin[j] = m->used;
  m->end[j] = m->used + a;
  m->used += a;
  return 1;
}

// Can only shorten: a length above the current one returns 0 and leaves the vector unchanged. The
// entries cut off become a gap.
int32_t spmat_truncvec(spmatt *m, int32_t j, int32_t a)
{
  if (veclen(m, j) < a) return 0;
  m->end[j] = m->begin[j] + a;
  return 1;
}

void spmat_getvecnnz(const spmatt *m, int32_t j, int32_t *n) { *n = veclen(m, j); }

// Exchanges positions only, no entries move. Afterwards storage order need not follow vector
// order, which is why spmat_compact sorts by begin.
void spmat_swapvec(spmatt *m, int32_t i, int32_t j)
{
  std::swap(m->begin[i], m->begin[j]);
  std::swap(m->end[i], m->end[j]);
}

// Vector i becomes vector perm[i]: with perm = 2, 0, 1 the old vector 0 ends up as vector 2. Perm
// must be a permutation of 0..nvec-1, or unset elements of work would be copied back; work needs
// nvec entries.
void spmat_permutevecs(spmatt *m, const int32_t *perm, int32_t n, int64_t *work)
{
  SYSENV_ASSERT(m->sysenv, n >= m->nvec);
  for (int32_t i = 0; i < m->nvec; ++i) work[perm[i]] = m->begin[i];
  std::copy(work, work + m->nvec, m->begin);
  for (int32_t i = 0; i < m->nvec; ++i) work[perm[i]] = m->end[i];
  std::copy(work, work + m->nvec, m->end);
}

void spmat_axpyvec(double alpha, const spmatt *m, int32_t j, double *y)
{
  int64_t b = m->begin[j];
  spmat_kernels::axpysparse(veclen(m, j), alpha, m->value + b, m->index + b, y);
}

double spmat_dotvec(const spmatt *m, int32_t j, const double *x)
{
  int64_t b = m->begin[j];
  return spmat_kernels::sparsedot(veclen(m, j), m->value + b, m->index + b, x);
}

double spmat_maxabsvec(const spmatt *m, int32_t j)
{
  return spmat_kernels::maxabs(veclen(m, j), m->value + m->begin[j]);
}

// The largest absolute value over the vectors, 0 for a set without entries; values lying in gaps
// do not count.
double spmat_maxabs(const spmatt *m)
{
  double r = 0.0;
  for (int32_t j = 0; j < m->nvec; ++j) r = std::max(r, spmat_maxabsvec(m, j));
  return r;
}

void spmat_scalevec(double alpha, spmatt *m, int32_t j)
{
  spmat_kernels::scale(veclen(m, j), alpha, m->value + m->begin[j]);
}

void spmat_printvec(const char *name, const spmatt *m, int32_t j)
{
  sysenv_printf(m->sysenv, "%s[%d] nz: %d:", name, j, veclen(m, j));
  for (int64_t p = m->begin[j]; p < m->end[j]; ++p)
    sysenv_printf(m->sysenv, " %e[%d]", m->value[p], m->index[p]);
  sysenv_printf(m->sysenv, "\n");
}

spmatt *spmat_copy(const spmatt *m, int64_t capacity)
{
  SYSENV_ASSERT(m->sysenv, capacity >= spmat_nnz(m));
  spmatt *c = spmat_create(m->sysenv, m->mathenv, m->maxnvec, m->maxvlen);
  if (!c) return nullptr;
  // Must come before the copying loop, because appendcopy reads the current length of each target
  // vector and relies on it being 0.
  spmat_setnvec(c, m->nvec);
  spmat_setvlen(c, m->vlen);
  if (!spmat_reservennz(__FILE__, __LINE__, c, capacity)) {
    spmat_destroy(&c);
    return nullptr;
  }
  for (int32_t j = 0; j < m->nvec; ++j) appendcopy(c, j, m, m->begin[j], veclen(m, j));
  return c;
}

spmatt *spmat_copycompact(const spmatt *m, int64_t extra)
{
  SYSENV_ASSERT(m->sysenv, extra >= 0);
  return spmat_copy(m, spmat_nnz(m) + extra);
}

// Keeps the vectors with vmark[i] below nvec2 and, in them, the entries whose mapped index is
// below vlen2. The first pass only counts, so that the storage can be requested once. With imap =
// 0, 5, 1 and vlen2 = 2, index 1 is dropped and index 2 becomes 1.
spmatt *spmat_extract(const spmatt *m, int32_t nvec2, int32_t vlen2, const int32_t *vmark,
                      const int32_t *imap, int64_t extra)
{
  int64_t kept = 0;
  int32_t keptvecs = 0;
  for (int32_t i = 0; i < m->nvec; ++i) {
    if (vmark[i] >= nvec2) continue;
    ++keptvecs;
    for (int64_t p = m->begin[i]; p < m->end[i]; ++p) kept += imap[m->index[p]] < vlen2;
  }
  SYSENV_ASSERT(m->sysenv, keptvecs <= nvec2 && extra >= 0);
  spmatt *c = spmat_create(m->sysenv, m->mathenv, nvec2, vlen2);
  if (!c) return nullptr;
  spmat_setnvec(c, nvec2);
  spmat_setvlen(c, vlen2);
  if (!spmat_reservennz(__FILE__, __LINE__, c, kept + extra)) {
    spmat_destroy(&c);
    return nullptr;
  }
  // Kept vectors are numbered in the order they are met; vmark only selects and does not give the
  // new number. If fewer than nvec2 are kept, the remaining vectors stay empty as spmat_setnvec
  // left them.
  int32_t r = 0;
  for (int32_t i = 0; i < m->nvec; ++i) {
    if (vmark[i] >= nvec2) continue;
    c->begin[r] = c->used;
    for (int64_t p = m->begin[i]; p < m->end[i]; ++p) {
      int32_t k = imap[m->index[p]];
      if (k >= vlen2) continue;
      c->index[c->used] = k;
      c->value[c->used] = m->value[p];
      ++c->used;
    }
    c->end[r++] = c->used;
  }
  return c;
}

int32_t spmat_transpose(const spmatt *a, const int32_t *order, int32_t bypos, int32_t keep,
                        spmatt **at)
{
  sysenvt *env = a->sysenv;
  if (a->nvec > a->maxnvec || a->vlen > a->maxvlen) sysenv_fatal(env, __FILE__, __LINE__, "%s", "");
  spmatt *t = *at;
  if (!t) {
    t = spmat_create(env, a->mathenv, a->maxvlen, a->maxnvec);
    if (!t) return 0;
    if (!spmat_reservennz(__FILE__, __LINE__, t, a->limit)) {
      spmat_destroy(&t);
      return 0;
    }
    // A new set has no layout to keep, so the flag is overridden and the positions are computed
    // from counts.
    keep = 0;
  }
  SYSENV_ASSERT(env, t != a);
  if (keep) {
    if (a->vlen != t->nvec)
      sysenv_fatal(env, __FILE__, __LINE__, "%s", "spmat_getvlen(a)!=spmat_getnvec(at)");
    if (a->nvec != t->vlen)
      sysenv_fatal(env, __FILE__, __LINE__, "%s", "spmat_getnvec(a)!=spmat_getvlen(at)");
    // Reuses the positions of an earlier transpose. Used must be taken from the old ends before
    // they are reset to the begins; the new entries of each vector have to fit in its existing
    // place.
    t->used = 0;
    for (int32_t k = 0; k < t->nvec; ++k) {
      t->used = std::max(t->used, t->end[k]);
      t->end[k] = t->begin[k];
    }
  } else {
    SYSENV_ASSERT(env, a->vlen <= t->maxnvec && a->nvec <= t->maxvlen);
    t->nvec = a->vlen;
    t->vlen = a->nvec;
    // The ends serve as counters for now: each entry of a adds one to the vector of t named by its
    // index, and the counts then become positions starting from base.
    spmat_layout::zerocounts(t);
    for (int64_t p = 0; p < a->nvec; ++p)
      for (int64_t q = a->begin[p]; q < a->end[p]; ++q) ++t->end[a->index[q]];
    spmat_layout::fromcounts(t, t->base);
  }
  for (int32_t p = 0; p < a->nvec; ++p) {
    int32_t i = order ? order[p] : p;
    // Order sets the sequence in which the vectors of a are visited; bypos decides whether an
    // entry records its place in that sequence or its original number. With order = 2, 0, 1 the
    // first visit is to vector 2, recorded as 0 with bypos and as 2 without.
    int32_t stored = order && bypos ? p : i;
    for (int64_t q = a->begin[i]; q < a->end[i]; ++q)
      spmat_layout::append(t, a->index[q], stored, a->value[q]);
  }
  *at = t;
  return 1;
}

// Closes the gaps in place by moving vectors in storage order, so that each moves towards the
// front and overwrites nothing still to be moved, provided the vectors do not overlap. Begins 7
// and 0 with lengths 2 and 3 leave vector 1 at 0, move vector 0 to 3 and set used to 5. Work needs
// 2n entries, n for the keys and n for the sort's stack.
void spmat_compact(spmatt *m, int32_t *perm, int64_t *work)
{
  int32_t n = m->nvec;
  int64_t *keys = work;
  for (int32_t j = 0; j < n; ++j) {
    keys[j] = m->begin[j];
    perm[j] = j;
  }
  sort_int64keys(m->sysenv, n, keys, perm, work + n);
  int64_t pos = 0;
  for (int32_t p = 0; p < n; ++p) {
    int32_t j = perm[p];
    int32_t len = veclen(m, j);
    int64_t from = m->begin[j];
    if (from != pos) {
      std::copy(m->index + from, m->index + from + len, m->index + pos);
      spmat_kernels::copyvalues(len, m->value + from, m->value + pos);
    }
    m->begin[j] = pos;
    m->end[j] = pos + len;
    pos += len;
  }
  m->used = pos;
}

// Uses whichever stored form suits: a holds the matrix and at its transpose, so given both they
// must describe the same matrix. With neither, y is left as it is, without scaling by beta.
void spmat_mulvec(int32_t trans, double alpha, const spmatt *a, const spmatt *at, const double *x,
                  double beta, double *y)
{
  const spmatt *m = a;
  int32_t form = trans;
  if (!a) {
    if (!at) return;
    m = at;
    // Multiplying by the matrix is a transposed product with at, and the reverse, so the flag
    // flips with the form.
    form = !trans;
  } else if (trans == 0 && a->vlen >= a->nvec && at) {
    m = at;
    form = 1;
  }
  spmat_kernels::matvec(form, alpha, m->nvec, m->vlen, m->begin, m->end, m->index, m->value, x,
                        beta, y);
}
