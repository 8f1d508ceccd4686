// Bucket queue with a cursor over caller work space (see prque.h). Only the
// record is allocated.
#include "cpub/prque.h"

#include "cpub/sysenv.h"

#include <algorithm>

prquet *prque_create(sysenvt *env)
{
  prquet *q = SYSENV_CALLOC(env, 1, prquet);
  if (q) q->env = env;
  return q;
}

void prque_destroy(prquet **q)
{
  if (!q || !*q) return;
  SYSENV_FREE((*q)->env, *q);
  *q = nullptr;
}

int32_t prque_init(prquet *q, int32_t maxe, int32_t maxp, int64_t worksize, int32_t *work)
{
  q->maxe = maxe;
  q->maxp = maxp;
  if (worksize < static_cast<int64_t>(maxp) + 3 * static_cast<int64_t>(maxe) + 1) return 0;
  SYSENV_ASSERT(q->env, work != nullptr);
  q->notqueued = maxp + 1;
  q->heads = work;
  q->priority = q->heads + (maxp + 1);
  q->next = q->priority + maxe;
  q->prev = q->next + maxe;
  std::fill(q->heads, q->heads + (maxp + 1), maxe);
  std::fill(q->priority, q->priority + maxe, maxp + 1);
  std::fill(q->next, q->next + maxe, maxe);
  std::fill(q->prev, q->prev + maxe, maxe);
  q->cursor = maxe;
  q->lowest = maxp + 1;
  q->count = 0;
  return 1;
}

namespace {

// First element of the first non-empty bucket above p, or maxe.
int32_t firstabove(const prquet *q, int32_t p)
{
  for (int32_t b = p + 1; b <= q->maxp; ++b)
    if (q->heads[b] != q->maxe) return q->heads[b];
  return q->maxe;
}

// Takes the queued element e out of its bucket; the caller has moved the
// cursor and the count. Keeps the lowest recorded priority.
void detach(prquet *q, int32_t e)
{
  const int32_t p = q->priority[e];
  const int32_t before = q->prev[e], after = q->next[e];
  if (before != q->maxe)
    q->next[before] = after;
  else
    q->heads[p] = after;
  if (after != q->maxe) q->prev[after] = before;
  q->next[e] = q->prev[e] = q->maxe;
  q->priority[e] = q->notqueued;
  if (q->heads[p] == q->maxe && p == q->lowest) {
    q->lowest = q->notqueued;
    if (q->count > 0) {
      const int32_t f = firstabove(q, p);
      if (f != q->maxe) q->lowest = q->priority[f];
    }
  }
}

}  // namespace

void prque_remove(prquet *q, int32_t e)
{
  if (q->priority[e] == q->notqueued) return;
  if (q->count <= 0) sysenv_fatal(q->env, __FILE__, __LINE__, "Neg. ele");
  q->count -= 1;
  if (q->cursor == e) {
    if (q->count == 0)
      q->cursor = q->maxe;
    else if (q->next[e] != q->maxe)
      q->cursor = q->next[e];
    else
      q->cursor = firstabove(q, q->priority[e]);
  }
  detach(q, e);
}

void prque_unlink(prquet *q, int32_t e)
{
  if (q->priority[e] == q->notqueued) return;
  q->count -= 1;
  if (q->cursor == e) q->cursor = q->next[e];
  detach(q, e);
}

void prque_insert(prquet *q, int32_t e, int32_t p)
{
  if (e < 0 || e >= q->maxe || p < 0 || p > q->maxp)
    sysenv_fatal(q->env, __FILE__, __LINE__, "0 <= e=%d <= maxe=%d  && 0 <= p=%d <= maxp=%d\n", e,
                 q->maxe, p, q->maxp);
  prque_remove(q, e);
  const int32_t head = q->heads[p];
  q->next[e] = head;
  q->prev[e] = q->maxe;
  if (head != q->maxe) q->prev[head] = e;
  q->heads[p] = e;
  q->priority[e] = p;
  q->count += 1;
  q->lowest = std::min(q->lowest, p);
}

void prque_decrease(prquet *q, int32_t e, int32_t d) { prque_insert(q, e, q->priority[e] - d); }

int32_t prque_first(prquet *q)
{
  if (q->lowest == q->notqueued) {
    if (q->count != 0) sysenv_fatal(q->env, __FILE__, __LINE__, "%s", "");
    q->cursor = q->maxe;
    return 0;
  }
  if (q->count <= 0) sysenv_fatal(q->env, __FILE__, __LINE__, "nume: %d", q->count);
  q->cursor = q->heads[q->lowest];
  return 1;
}

int32_t prque_headof(prquet *q, int32_t p)
{
  if (p < 0 || p > q->maxp)
    sysenv_fatal(q->env, __FILE__, __LINE__, "p is out of bound. p: %d maxp: %d\n", p, q->maxp);
  if (q->heads[p] == q->maxe) return 0;
  q->cursor = q->heads[p];
  return 1;
}

int32_t prque_next(prquet *q)
{
  if (q->cursor == q->maxe) return 0;
  q->cursor = q->next[q->cursor];
  return 1;
}

int32_t prque_current(const prquet *q, int32_t *e, int32_t *p)
{
  if (q->cursor == q->maxe) return 0;
  *e = q->cursor;
  *p = q->priority[q->cursor];
  return 1;
}
