// Services the orderings and the graph partitioner take from subsystems 1
// and 2: scratch allocator, timers and tick counts, exact work counter,
// sorts, random generator, parallel loop, duplicate-vector classes, the
// indexed bucket queue, grouping by 64-bit keys and the sparse vector-set
// record.
//
// LOCAL STAND-INS (temporary): the owning modules were not in the main line
// when the orderings were written. Everything in namespace `ordshim` below
// is a narrow local version with the owner's name and contract, to be
// replaced by the owner's header as it lands. Nothing outside src/order and
// tests/order sees these definitions.
#ifndef ZOLMA_ORDER_ORDSVC_H
#define ZOLMA_ORDER_ORDSVC_H

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "cpub/sysenv.h"

namespace ordshim {

// ---- scratch allocator (owner: buffer environment) -----------------------
struct bufenv {
  sysenvt *env;
  int32_t zeroed;
};

inline bufenv *bufenv_create(sysenvt *env, uint64_t alignment, int32_t zeroed) {
  bufenv *b = SYSENV_ALLOC(env, 1, bufenv);
  if (b) {
    b->env = env;
    b->zeroed = zeroed;
  }
  return b;
}
inline void bufenv_destroy(bufenv **b) {
  if (b && *b) {
    SYSENV_FREE((*b)->env, *b);
    *b = nullptr;
  }
}
inline void *bufenv_alloc(const char *file, int line, bufenv *b, size_t bytes) {
  static uint64_t anchor;
  if (bytes == 0) return &anchor;
  return b->zeroed ? sysenv_calloc(b->env, file, line, bytes, 1)
                   : sysenv_alloc(b->env, file, line, bytes, 1);
}
inline void bufenv_free(const char *file, int line, bufenv *b, void **address) {
  static_cast<void>(file);
  static_cast<void>(line);
  if (!address || !*address) return;
  if (b) sysenv_free(b->env, file, line, *address);
  *address = nullptr;
}

// ---- timers, ticks and level printing (owner: system environment) -------
struct systimert {
  int64_t ticks;
  uint32_t milliseconds;
};

inline int64_t osutil_now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
inline void osutil_zeroticks(int64_t *t) { *t = 0; }
inline int64_t osutil_elapsed(int64_t start) { return osutil_now() - start; }
inline double osutil_tickstosec(int64_t ticks) { return static_cast<double>(ticks) * 1e-9; }
inline void osutil_accumelapsed(int64_t *total, int64_t start) {
  std::atomic_ref<int64_t>(*total).fetch_add(osutil_now() - start);
}
inline void sysenv_timerzero(const sysenvt *, systimert *t) { *t = {0, 0}; }
inline void sysenv_timerstart(const sysenvt *, systimert *t) { *t = {osutil_now(), 0}; }
inline int64_t sysenv_timeraccum(const sysenvt *, systimert *total, const systimert *end,
                                 const systimert *start) {
  int64_t d = (end ? end->ticks : osutil_now()) - start->ticks;
  std::atomic_ref<int64_t>(total->ticks).fetch_add(d);
  return d / 1000000;
}
inline double sysenv_timersec(const sysenvt *, const systimert *t) {
  return osutil_tickstosec(t->ticks);
}

inline void sysenv_vprintf(sysenvt *env, const char *format, va_list args) {
  char text[1048];
  vsnprintf(text, sizeof text, format, args);
  sysenv_printf(env, "%s", text);
}
inline void sysenv_printflevel(sysenvt *env, int32_t level, int32_t threshold, const char *format,
                               ...) {
  if (level >= threshold) return;
  va_list args;
  va_start(args, format);
  sysenv_vprintf(env, format, args);
  va_end(args);
}
inline void sysenv_printbegin(sysenvt *env, const char *name, int32_t level, int32_t threshold) {
  if (level < threshold) sysenv_printf(env, "--- BEGIN %s\n", name);
}
inline void sysenv_printend(sysenvt *env, const char *name, int32_t level, int32_t threshold,
                            const systimert *timer) {
  if (level >= threshold) return;
  if (timer)
    sysenv_printf(env, "--- END %s [%.2f]\n", name, osutil_tickstosec(timer->ticks));
  else
    sysenv_printf(env, "--- END %s []\n", name);
}

// ---- exact work counter (owner: bigint) -----------------------------------
struct bigint {
  unsigned __int128 value;
};
inline void bigint_zero(bigint *x) { x->value = 0; }
inline void bigint_adduint64(bigint *x, uint64_t v) { x->value += v; }
inline void bigint_addprodint32(bigint *x, int32_t a, int32_t b) {
  x->value += static_cast<unsigned __int128>(static_cast<int64_t>(a) * b);
}
inline double bigint_todouble(const bigint *x) { return static_cast<double>(x->value); }
inline int32_t bigint_log2(const bigint *x) {
  if (x->value == 0) return -1;
  uint64_t hi = static_cast<uint64_t>(x->value >> 64);
  uint64_t lo = static_cast<uint64_t>(x->value);
  return hi ? 127 - __builtin_clzll(hi) : 63 - __builtin_clzll(lo);
}

// ---- sorts (owner: sorting utilities) ------------------------------------
template <typename K>
inline void sortwithcompanion(int64_t n, K *keys, int32_t *comp) {
  if (n <= 1) return;
  if (!comp) {
    std::sort(keys, keys + n);
    return;
  }
  std::vector<std::pair<K, int32_t>> v(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) v[i] = {keys[i], comp[i]};
  std::sort(v.begin(), v.end(),
            [](const auto &a, const auto &b) { return a.first < b.first; });
  for (int64_t i = 0; i < n; ++i) {
    keys[i] = v[i].first;
    comp[i] = v[i].second;
  }
}
inline void sort_intkeys(sysenvt *sys, int32_t n, int32_t *keys, int32_t *comp, int64_t off,
                         int64_t size, int32_t *work) {
  SYSENV_ASSERT(sys, off + n <= size);
  sortwithcompanion(n, keys, comp);
}
inline void sort_doublekeys(sysenvt *sys, int32_t n, double *keys, int32_t *comp, int64_t off,
                            int64_t size, int32_t *work) {
  sortwithcompanion(n, keys, comp);
}
inline void sort_identityperm(int32_t n, const int32_t *keys, int32_t *perm, int32_t *stack) {
  for (int32_t i = 0; i < n; ++i) perm[i] = i;
  std::stable_sort(perm, perm + n, [keys](int32_t a, int32_t b) { return keys[a] < keys[b]; });
}

// ---- random generator (owner: random generator) ---------------------------
struct randomgen {
  sysenvt *sys;
  std::mt19937 engine;
};
inline randomgen *randomgen_createseeded(sysenvt *sys, uint32_t k0, uint32_t k1, uint32_t k2,
                                         uint32_t k3) {
  randomgen *g = SYSENV_ALLOC(sys, 1, randomgen);
  if (!g) return nullptr;
  new (g) randomgen();
  g->sys = sys;
  std::seed_seq seq{k0, k1, k2, k3};
  g->engine.seed(seq);
  return g;
}
inline randomgen *randomgen_create(sysenvt *sys) {
  return randomgen_createseeded(sys, 0x123, 0x234, 0x345, 0x456);
}
inline uint32_t randomgen_next(randomgen *g) { return g->engine() >> 1; }
inline void randomgen_destroy(randomgen **g) {
  if (g && *g) {
    sysenvt *sys = (*g)->sys;
    (*g)->~randomgen();
    SYSENV_FREE(sys, *g);
    *g = nullptr;
  }
}

// ---- parallel loop (owner: parallel-loop layer) ----------------------------
struct cottont {
  sysenvt *env;
  int32_t numthreads;
};
typedef void (*cotton_body32)(int32_t index, void *user);
inline int32_t cotton_for32(cottont *, int32_t, int32_t first, int32_t last, int32_t step,
                            cotton_body32 body, void *user) {
  for (int32_t i = first; i < last; i += step) body(i, user);
  return 0;
}
inline int32_t cotton_getnumthreads(const cottont *c) { return c ? c->numthreads : 1; }

// ---- duplicate-vector classes (owner: subsystem 2, dupsub) ----------------
// Partitions the candidate vectors in list[0..*classes) into classes with
// identical sequences of counted indexes (mask value 0 skips an index).
// On return list[0..*classes) holds one head per class and link chains the
// members, ended by n. mark (m entries) is zero on entry and on return.
inline void dupsub_find(sysenvt *env, int32_t n, int32_t m, const int64_t *starts,
                        const int32_t *lengths, const int32_t *indexes, const int32_t *mask,
                        int32_t *classes, int32_t *list, int32_t *link, int64_t wsize1,
                        int32_t *cursor, int64_t wsize2, int32_t *mark) {
  int32_t ncand = *classes, top = 0, fin = n;
  // Splits the chain from head by the next counted index of each member;
  // pushes the new groups and returns the head of the members left without
  // a counted index (n when none).
  auto split = [&](int32_t head, bool fromlist, int32_t count) {
    int32_t base = top, empty = n;
    auto place = [&](int32_t v) {
      const int32_t *idx = indexes + starts[v];
      while (cursor[v] < lengths[v] && mask && mask[idx[cursor[v]]] == 0) ++cursor[v];
      if (cursor[v] >= lengths[v]) {
        link[v] = empty;
        empty = v;
        return;
      }
      int32_t i = idx[cursor[v]++];
      if (mark[i] == 0) list[top++] = i;
      link[v] = mark[i] ? n - mark[i] : n;
      mark[i] = n - v;
    };
    if (fromlist) {
      for (int32_t k = 0; k < count; ++k) {
        int32_t v = list[k];
        cursor[v] = 0;
        place(v);
      }
    } else {
      for (int32_t v = head; v != n;) {
        int32_t nxt = link[v];
        place(v);
        v = nxt;
      }
    }
    for (int32_t s = base; s < top; ++s) {
      int32_t i = list[s];
      list[s] = n - mark[i];
      mark[i] = 0;
    }
    return empty;
  };
  for (int32_t k = 0; k < ncand; ++k) link[list[k]] = n;
  int32_t empty = split(n, true, ncand);
  if (empty != n) list[--fin] = empty;
  while (top > 0) {
    int32_t head = list[--top];
    list[top] = n;
    if (head == n) sysenv_fatal(env, __FILE__, __LINE__, "i==nil");
    if (link[head] == n) {
      list[--fin] = head;
      continue;
    }
    empty = split(head, false, 0);
    if (empty != n) list[--fin] = empty;
  }
  int32_t k = n - fin;
  std::memmove(list, list + fin, sizeof(int32_t) * (size_t)k);
  *classes = k;
}

// ---- grouping by 64-bit keys (owner: integer vector kernels) --------------
inline void ivec_groupbykey64(sysenvt *env, int32_t n, const void *keys, int32_t *ngroups,
                              int32_t *heads, int32_t *next, int32_t *work) {
  const int64_t *k = static_cast<const int64_t *>(keys);
  std::vector<int32_t> order(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [k](int32_t a, int32_t b) { return k[a] < k[b]; });
  int32_t g = 0;
  for (int32_t s = 0; s < n;) {
    int32_t e = s;
    while (e + 1 < n && k[order[e + 1]] == k[order[s]]) ++e;
    heads[g++] = order[s];
    for (int32_t t = s; t < e; ++t) next[order[t]] = order[t + 1];
    next[order[e]] = n;
    s = e + 1;
  }
  *ngroups = g;
}

// ---- indexed bucket queue (owner: subsystem 2, pqueue) --------------------
struct pqueue {
  sysenvt *env;
  int32_t n;
  int32_t nbuckets;
  int32_t *heads;
  int32_t *inqueue;
  int32_t *prio;
  int32_t *prev;
  int32_t *next;
  int32_t cursor;
  int32_t overflow;
};
inline void pqueue_init(sysenvt *env, int32_t n, int32_t nbuckets, int32_t *heads,
                        int32_t *flags, int32_t *prio, int32_t *prev, int32_t *next, pqueue *q) {
  *q = {env, n, nbuckets, heads, flags, prio, prev, next, 0, n};
  for (int32_t b = 0; b < nbuckets; ++b) heads[b] = n;
}
inline void pqueue_unlink(pqueue *q, int32_t e) {
  int32_t pr = q->prev[e], nx = q->next[e];
  if (pr != q->n)
    q->next[pr] = nx;
  else if (q->prio[e] < q->nbuckets)
    q->heads[q->prio[e]] = nx;
  else
    q->overflow = nx;
  if (nx != q->n) q->prev[nx] = pr;
  q->prio[e] = 0;
  q->prev[e] = q->next[e] = q->n;
  q->inqueue[e] = 0;
}
inline void pqueue_insert(pqueue *q, int32_t e, int32_t p) {
  if (p < 0) sysenv_fatal(q->env, __FILE__, __LINE__, "e: %d p: %d<0", e, p);
  q->cursor = std::min(q->cursor, p);
  if (q->inqueue[e]) pqueue_unlink(q, e);
  int32_t *head = p < q->nbuckets ? &q->heads[p] : &q->overflow;
  q->next[e] = *head;
  q->prev[e] = q->n;
  if (*head != q->n) q->prev[*head] = e;
  *head = e;
  q->prio[e] = p;
  q->inqueue[e] = 1;
}
inline void pqueue_remove(pqueue *q, int32_t e) { pqueue_unlink(q, e); }
inline int32_t pqueue_head(pqueue *q, int32_t p, int32_t *e) {
  if (p >= q->nbuckets || q->heads[p] == q->n) return 0;
  *e = q->heads[p];
  return 1;
}
inline int32_t pqueue_peekmin(pqueue *q, int32_t *e, int32_t *p) {
  for (int32_t b = q->cursor; b < q->nbuckets; ++b) {
    if (q->heads[b] != q->n) {
      q->cursor = b;
      *e = q->heads[b];
      *p = b;
      return 1;
    }
  }
  if (q->overflow == q->n) return 0;
  int32_t best = q->overflow;
  for (int32_t x = q->next[best]; x != q->n; x = q->next[x])
    if (q->prio[x] < q->prio[best]) best = x;
  if (q->prio[best] < q->cursor) sysenv_fatal(q->env, __FILE__, __LINE__, "p error");
  q->cursor = q->prio[best];
  *e = best;
  *p = q->prio[best];
  return 1;
}
inline int32_t pqueue_next(pqueue *q, int32_t e, int32_t *next) {
  if (q->next[e] == q->n) return 0;
  *next = q->next[e];
  return 1;
}

// ---- sparse vector-set record (owner: subsystem 2, spmat) -----------------
// Only the fields the block orderings read.
struct spmat {
  int32_t nvec;
  int32_t vlen;
  int64_t *begin;
  int64_t *end;
  int32_t *index;
};

}  // namespace ordshim

using namespace ordshim;

// Scratch allocation with the call site, as the core does it.
#define ORD_BUFALLOC(b, count, type) \
  static_cast<type *>(bufenv_alloc(__FILE__, __LINE__, (b), sizeof(type) * (size_t)(count)))
#define ORD_BUFFREE(b, ptr) \
  bufenv_free(__FILE__, __LINE__, (b), reinterpret_cast<void **>(&(ptr)))

#endif
