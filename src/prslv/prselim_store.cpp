// The eliminator's entry store: linked lists of entries per row and per
// column over the two static copies of the matrix, and the merged vectors
// read through them. A merged vector is its list (newest first, the first
// entry met for an index wins) followed by its stored entries not yet met,
// without entries of free rows (columns) or fixed columns (rows) and without
// list entries of value exactly 0 (a zero in the list hides a stored entry).
// Its result goes back into the vector's storage as far as it fits; the
// rest stays in the list.
#include <algorithm>

#include "cpub/bitvec.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/prselim.h"

namespace {

inline void setbit(int32_t *words, int64_t i)
{
  words[i >> 5] = static_cast<int32_t>(static_cast<uint32_t>(words[i >> 5]) | (1u << (i & 31)));
}
inline void clearbit(int32_t *words, int64_t i)
{
  words[i >> 5] = static_cast<int32_t>(static_cast<uint32_t>(words[i >> 5]) & ~(1u << (i & 31)));
}

// Takes a slot and puts (index, value) at the head of the list *head.
void take_slot(sysenvt *env, prselim_store *s, int64_t *head, int32_t index, double value,
               bool rowlist)
{
  if (s->nfree < 1) {
    if (rowlist)
      sysenv_fatal(env, __FILE__, __LINE__, "numfree: %llu",
                   static_cast<unsigned long long>(s->nfree));
    SYSENV_ASSERT(env, false);
  }
  int64_t slot;
  if (s->freehead == s->capacity) {
    SYSENV_ASSERT(env, s->fresh > 0);
    slot = s->capacity - s->fresh;
    s->fresh -= 1;
  } else {
    slot = s->freehead;
    s->freehead = s->next[slot];
  }
  s->nfree -= 1;
  s->index[slot] = index;
  s->value[slot] = value;
  s->next[slot] = *head;
  *head = slot;
}

// Gives the list *head back to the free list.
void give_list(prselim_store *s, int64_t *head)
{
  if (*head == s->capacity) return;
  int64_t last = *head, len = 1;
  while (s->next[last] != s->capacity) {
    last = s->next[last];
    ++len;
  }
  s->next[last] = s->freehead;
  s->freehead = *head;
  *head = s->capacity;
  s->nfree += len;
}

// Writes the first entries of the list into vector j of m (as many as its
// current length holds) and the others into the vector's store list.
void write_vector(sysenvt *env, spmatt *m, prselim_store *s, int64_t *head, int32_t j,
                  int32_t count, const int32_t *list, const double *dense, bool rowlist)
{
  give_list(s, head);
  int64_t len = m->end[j] - m->begin[j];
  int32_t fit = static_cast<int32_t>(std::min<int64_t>(count, len));
  for (int32_t q = 0; q < fit; ++q) {
    m->index[m->begin[j] + q] = list[q];
    m->value[m->begin[j] + q] = dense[list[q]];
  }
  SYSENV_ASSERT(env, spmat_truncvec(m, j, fit) == 1);
  if (!rowlist) SYSENV_ASSERT(env, s->nfree >= count - fit);
  for (int32_t q = fit; q < count; ++q) take_slot(env, s, head, list[q], dense[list[q]], rowlist);
}

// The merge of vector j of m whose list starts at *head; drop(index) tells
// the entries that are not active.
template <class Drop>
void merge_vector(prslv *p, prslv_stats *stats, spmatt *m, prselim_store *s, int64_t *head,
                  int32_t j, int32_t *count, int32_t *list, double *dense, int32_t *marks,
                  bool rowlist, Drop drop)
{
  sysenvt *env = p->sysenv;
  int32_t n = 0;
  if (*head == s->capacity) {
    int64_t put = m->begin[j];
    for (int64_t q = m->begin[j]; q < m->end[j]; ++q) {
      int32_t k = m->index[q];
      if (drop(k)) continue;
      double v = m->value[q];
      m->index[put] = k;
      m->value[put] = v;
      ++put;
      setbit(marks, k);
      dense[k] = v;
      list[n++] = k;
    }
    SYSENV_ASSERT(env, spmat_truncvec(m, j, static_cast<int32_t>(put - m->begin[j])) == 1);
    *count = n;
    return;
  }
  int64_t visited = 0;
  for (int64_t slot = *head; slot != s->capacity; slot = s->next[slot]) {
    ++visited;
    int32_t k = s->index[slot];
    if (bitvec_get(marks, k) || drop(k)) continue;
    setbit(marks, k);
    dense[k] = s->value[slot];
    list[n++] = k;
  }
  for (int64_t q = m->begin[j]; q < m->end[j]; ++q) {
    int32_t k = m->index[q];
    if (bitvec_get(marks, k) || drop(k)) continue;
    setbit(marks, k);
    dense[k] = m->value[q];
    list[n++] = k;
  }
  prslv_add_work(p, stats, 0, 8 * visited + 6 * (m->end[j] - m->begin[j]) + 4 * int64_t{n});
  int32_t kept = 0;
  for (int32_t q = 0; q < n; ++q) {
    int32_t k = list[q];
    if (dense[k] == 0.0) {
      clearbit(marks, k);
      continue;
    }
    list[kept++] = k;
  }
  *count = kept;
  write_vector(env, m, s, head, j, kept, list, dense, rowlist);
}

}  // namespace

prselim_store *prselim_store_create(prslv *p, int64_t capacity)
{
  sysenvt *env = p->sysenv;
  prselim_store *s = SYSENV_CALLOC(env, 1, prselim_store);
  if (!s) return nullptr;
  s->capacity = capacity;
  s->rowhead = SYSENV_ALLOC(env, std::max(p->numcon, 1), int64_t);
  s->colhead = SYSENV_ALLOC(env, std::max(p->numvar, 1), int64_t);
  s->next = SYSENV_ALLOC(env, std::max<int64_t>(capacity, 1), int64_t);
  s->index = SYSENV_ALLOC(env, std::max<int64_t>(capacity, 1), int32_t);
  s->value = SYSENV_ALLOC(env, std::max<int64_t>(capacity, 1), double);
  if (!s->rowhead || !s->colhead || !s->next || !s->index || !s->value) {
    prselim_store_free(p, &s);
    return nullptr;
  }
  prselim_store_reset(p, s);
  return s;
}

void prselim_store_free(prslv *p, prselim_store **store)
{
  prselim_store *s = *store;
  if (!s) return;
  sysenvt *env = p->sysenv;
  SYSENV_FREE(env, s->rowhead);
  SYSENV_FREE(env, s->colhead);
  SYSENV_FREE(env, s->next);
  SYSENV_FREE(env, s->index);
  SYSENV_FREE(env, s->value);
  SYSENV_FREE(env, s);
  *store = nullptr;
}

void prselim_store_reset(const prslv *p, prselim_store *s)
{
  std::fill(s->rowhead, s->rowhead + p->numcon, s->capacity);
  std::fill(s->colhead, s->colhead + p->numvar, s->capacity);
  s->freehead = s->capacity;
  s->fresh = s->nfree = s->capacity;
}

void prselim_merge_col(prslv *p, prslv_stats *stats, prselim_store *s, int32_t j, int32_t *count,
                       int32_t *list, double *dense, int32_t *marks)
{
  const int32_t *bkc = p->bkc;
  merge_vector(p, stats, p->a, s, &s->colhead[j], j, count, list, dense, marks, false,
               [bkc](int32_t i) { return bkc[i] == BK_FR; });
}

void prselim_merge_row(prslv *p, prslv_stats *stats, spmatt *acolt, const int32_t *conz,
                       prselim_store *s, int32_t i, int32_t *count, int32_t *list, double *dense,
                       int32_t *marks)
{
  sysenvt *env = p->sysenv;
  if (p->bkc[i] == BK_FR) SYSENV_ASSERT(env, conz[i] == 0);
  SYSENV_ASSERT(env, p->bkc[i] != BK_FR);
  const int32_t *bkx = p->bkx;
  merge_vector(p, stats, acolt, s, &s->rowhead[i], i, count, list, dense, marks, true,
               [bkx](int32_t j) { return bkx[j] == BK_FX; });
}

void prselim_write_row(prslv *p, spmatt *acolt, prselim_store *s, int32_t i, int32_t count,
                       const int32_t *list, const double *dense)
{
  write_vector(p->sysenv, acolt, s, &s->rowhead[i], i, count, list, dense, true);
}

void prselim_write_col(prslv *p, prselim_store *s, int32_t j, int32_t count, const int32_t *list,
                       const double *dense)
{
  write_vector(p->sysenv, p->a, s, &s->colhead[j], j, count, list, dense, false);
}

void prselim_insert_block(int line, sysenvt *env, prselim_store *s, int32_t ni, int32_t nk,
                          const int32_t *rows, const int32_t *cols, const double *values)
{
  int64_t need = 2 * int64_t{ni} * nk;
  if (s->nfree < need)
    sysenv_fatal(env, __FILE__, __LINE__,
                 "line: %d numi: %d numj: %d numfree: %d numfree>=2*numi*numj", line, ni, nk,
                 static_cast<int32_t>(s->nfree));
  for (int32_t q = 0; q < ni; ++q)
    for (int32_t t = 0; t < nk; ++t)
      take_slot(env, s, &s->rowhead[rows[q]], cols[t], values[q + int64_t{t} * ni], true);
  for (int32_t t = 0; t < nk; ++t)
    for (int32_t q = 0; q < ni; ++q)
      take_slot(env, s, &s->colhead[cols[t]], rows[q], values[q + int64_t{t} * ni], false);
}

void prselim_put_row(sysenvt *env, prselim_store *s, int32_t i, int32_t j, double value)
{
  take_slot(env, s, &s->rowhead[i], j, value, true);
}

void prselim_compact(prslv *p, prslv_stats *stats, const int32_t *conz, const int32_t *varnz,
                     spmatt *acolt, prselim_store *s, prselim_scratch *scratch)
{
  sysenvt *env = p->sysenv;
  spmatt *a = p->a;
  int32_t *cnt = scratch->count;
  int32_t *list = scratch->list2;
  double *dense = scratch->dense2;
  int32_t *marks = scratch->marks2;
  // Merged rows, counted per column; the merge leaves each row's entries in
  // its storage and list, so a second merge reads the same entries. A row
  // without a list merges to its stored entries less those of fixed
  // columns: those leave its storage here, and the second pass reads the
  // storage as it is.
  std::fill(cnt, cnt + p->numvar, 0);
  const int32_t *bkx = p->bkx;
  for (int32_t i = 0; i < p->numcon; ++i) {
    if (conz[i] <= 0 || p->bkc[i] == BK_FR) continue;
    if (s->rowhead[i] == s->capacity) {
      int64_t put = acolt->begin[i];
      for (int64_t q = acolt->begin[i]; q < acolt->end[i]; ++q) {
        const int32_t k = acolt->index[q];
        if (bkx[k] == BK_FX) continue;
        acolt->index[put] = k;
        acolt->value[put++] = acolt->value[q];
        cnt[k] += 1;
      }
      acolt->end[i] = put;
      continue;
    }
    int32_t n = 0;
    prselim_merge_row(p, stats, acolt, conz, s, i, &n, list, dense, marks);
    bitvec_clearlisted(n, marks, list);
    for (int32_t q = 0; q < n; ++q) cnt[list[q]] += 1;
  }
  spmat_clear(a);
  for (int32_t j = 0; j < p->numvar; ++j) {
    SYSENV_ASSERT(env, cnt[j] >= varnz[j] || p->bkx[j] == BK_FX);
    SYSENV_ASSERT(env, spmat_reservevec(a, j, cnt[j]) == 1);
    a->end[j] = a->begin[j];
  }
  for (int32_t i = 0; i < p->numcon; ++i) {
    if (conz[i] <= 0 || p->bkc[i] == BK_FR) continue;
    if (s->rowhead[i] == s->capacity) {
      for (int64_t q = acolt->begin[i]; q < acolt->end[i]; ++q) {
        const int64_t pos = a->end[acolt->index[q]]++;
        a->index[pos] = i;
        a->value[pos] = acolt->value[q];
      }
      continue;
    }
    int32_t n = 0;
    prselim_merge_row(p, stats, acolt, conz, s, i, &n, list, dense, marks);
    bitvec_clearlisted(n, marks, list);
    for (int32_t q = 0; q < n; ++q) {
      int32_t k = list[q];
      int64_t pos = a->end[k]++;
      a->index[pos] = i;
      a->value[pos] = dense[k];
    }
  }
  spmatt *at = acolt;
  SYSENV_ASSERT(env, spmat_transpose(a, nullptr, 0, 0, &at) == 1);
  prselim_store_reset(p, s);
}
