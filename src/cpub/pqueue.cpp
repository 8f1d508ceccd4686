// Indexed bucket queue with one overflow list (see pqueue.h). The arrays are
// the caller's; nothing allocates.
#include "cpub/pqueue.h"

#include "cpub/sysenv.h"

#include <algorithm>

void pqueue_init(sysenvt *env, int32_t n, int32_t nbuckets, int32_t *heads, int32_t *flags,
                 int32_t *priorities, int32_t *prev, int32_t *next, pqueuet *q)
{
  q->env = env;
  q->n = n;
  q->nbuckets = nbuckets;
  q->heads = heads;
  q->queued = flags;
  q->priority = priorities;
  q->prev = prev;
  q->next = next;
  for (int32_t b = 0; b < nbuckets; ++b) heads[b] = n;
  q->cursor = 0;
  q->overflow = n;
}

namespace {

int32_t *listhead(pqueuet *q, int32_t p) { return p < q->nbuckets ? &q->heads[p] : &q->overflow; }

// Joins the neighbours of a queued element and clears its priority and links.
void unlink(pqueuet *q, int32_t e)
{
  const int32_t before = q->prev[e], after = q->next[e];
  if (before != q->n)
    q->next[before] = after;
  else
    *listhead(q, q->priority[e]) = after;
  if (after != q->n) q->prev[after] = before;
  q->priority[e] = 0;
  q->prev[e] = q->next[e] = q->n;
}

}  // namespace

void pqueue_insert(pqueuet *q, int32_t e, int32_t p)
{
  if (p < 0) sysenv_fatal(q->env, __FILE__, __LINE__, "e: %d p: %d<0", e, p);
  q->cursor = std::min(q->cursor, p);
  if (q->queued[e]) unlink(q, e);
  int32_t *head = listhead(q, p);
  q->next[e] = *head;
  q->prev[e] = q->n;
  if (*head != q->n) q->prev[*head] = e;
  *head = e;
  q->queued[e] = 1;
  q->priority[e] = p;
}

void pqueue_remove(pqueuet *q, int32_t e)
{
  SYSENV_ASSERT(q->env, q->queued[e]);
  unlink(q, e);
  q->queued[e] = 0;
}

int32_t pqueue_head(const pqueuet *q, int32_t p, int32_t *e)
{
  if (p < 0 || p >= q->nbuckets || q->heads[p] == q->n) return 0;
  *e = q->heads[p];
  return 1;
}

int32_t pqueue_peekmin(pqueuet *q, int32_t *e, int32_t *p)
{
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
    if (q->priority[x] < q->priority[best]) best = x;
  if (q->priority[best] < q->cursor) sysenv_fatal(q->env, __FILE__, __LINE__, "p error");
  q->cursor = q->priority[best];
  *e = best;
  *p = q->priority[best];
  return 1;
}

int32_t pqueue_next(const pqueuet *q, int32_t e, int32_t *next)
{
  if (q->next[e] == q->n) return 0;
  *next = q->next[e];
  return 1;
}
