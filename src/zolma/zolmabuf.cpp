// Work buffers of a task (see zolmabuf.h): the typed pool with its sorted
// free lists and in-use stacks, and the scratch blocks of the task's two
// buffer environments. Failures are ZLM_RES_ERR_SPACE, reported on the task
// and stored in the caller's running result; the pool stays consistent.
#include "zolma/zolmabuf.h"

#include "cpub/bufenv.h"
#include "cpub/sysenv.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmatask.h"

namespace {

zolmabuf_header *freehead(zolmabuf_pool *pool, int32_t elemsize) { return &pool->heads[elemsize]; }

zolmabuf_header *usehead(zolmabuf_pool *pool, int32_t elemsize)
{
  return &pool->heads[ZOLMABUF_NUMCLASSES + elemsize];
}

// Inserts a buffer into a free list before the first one of greater or
// equal size.
void insertfree(zolmabuf_header *head, zolmabuf_header *b)
{
  zolmabuf_header *at = head;
  while (at->next && at->next->size < b->size) at = at->next;
  b->next = at->next;
  at->next = b;
}

void freebuffer(sysenvt *sys, zolmabuf_header *b)
{
  SYSENV_FREE(sys, b->data);
  SYSENV_FREE(sys, b);
}

// Takes the first fitting buffer of the free list onto the in-use stack.
void *takefree(zolmabuf_pool *pool, int32_t elemsize, int64_t n, int32_t clean)
{
  for (zolmabuf_header *at = freehead(pool, elemsize); at->next; at = at->next) {
    zolmabuf_header *b = at->next;
    if (b->size < n || b->clean != clean) continue;
    at->next = b->next;
    zolmabuf_header *use = usehead(pool, elemsize);
    b->next = use->next;
    use->next = b;
    return b->data;
  }
  return nullptr;
}

}  // namespace

int32_t zolmabuf_create(zlmtaskt *task)
{
  task->pool = SYSENV_CALLOC(task->sys, 1, zolmabuf_pool);
  return task->pool ? ZLM_RES_OK : ZLM_RES_ERR_SPACE;
}

void zolmabuf_destroy(zlmtaskt *task)
{
  zolmabuf_pool *pool = task->pool;
  if (!pool) return;
  for (int32_t k = 0; k < ZOLMABUF_NUMCLASSES; ++k) {
    zolmabuf_header *head = freehead(pool, k);
    while (zolmabuf_header *b = head->next) {
      head->next = b->next;
      freebuffer(task->sys, b);
    }
  }
  SYSENV_FREE(task->sys, pool);
  task->pool = nullptr;
}

void zolmabuf_get(const char *file, int line, zlmtaskt *task, int64_t n, int32_t elemsize,
                  int32_t clean, void **out, int32_t *result)
{
  *out = nullptr;
  if (*result != ZLM_RES_OK || n <= 0 || elemsize <= 0) return;
  if (!task->pool) sysenv_fatal(task->sys, file, line, "No buffers is available");
  SYSENV_ASSERT(task->sys, elemsize < ZOLMABUF_NUMCLASSES);
  clean = clean ? 1 : 0;
  if ((*out = takefree(task->pool, elemsize, n, clean))) return;

  auto *b = SYSENV_CALLOC(task->sys, 1, zolmabuf_header);
  void *data = b ? sysenv_calloc(task->sys, file, line, static_cast<size_t>(n),
                                 static_cast<size_t>(elemsize))
                 : nullptr;
  if (!data) {
    if (b) SYSENV_FREE(task->sys, b);
    *result = resreport_err_space(file, line, task);
    return;
  }
  b->size = n;
  b->clean = clean;
  b->data = data;
  insertfree(freehead(task->pool, elemsize), b);
  *out = takefree(task->pool, elemsize, n, clean);
}

void zolmabuf_get2d(const char *file, int line, zlmtaskt *task, int32_t rows, int32_t cols,
                    int32_t elemsize, int32_t clean, void **out, int32_t *result)
{
  const int64_t n = int64_t{rows} * task->maxnumcon + int64_t{cols} * task->maxnumvar;
  zolmabuf_get(file, line, task, n, elemsize, clean, out, result);
}

int32_t zolmabuf_release(zlmtaskt *task, int32_t elemsize, int32_t clean, void **buffer)
{
  if (!*buffer) return ZLM_RES_OK;
  zolmabuf_header *at = usehead(task->pool, elemsize);
  while (at->next && at->next->data != *buffer) at = at->next;
  SYSENV_ASSERT(task->sys, at->next != nullptr);
  zolmabuf_header *b = at->next;
  at->next = b->next;
  *buffer = nullptr;
  if (b->oneoff) {
    freebuffer(task->sys, b);
    return ZLM_RES_OK;
  }
  b->clean = clean ? 1 : 0;
  insertfree(freehead(task->pool, elemsize), b);
  return ZLM_RES_OK;
}

void zolmabuf_releaseall(zlmtaskt *task)
{
  zolmabuf_pool *pool = task->pool;
  if (!pool) return;
  for (int32_t k = 0; k < ZOLMABUF_NUMCLASSES; ++k) {
    for (zolmabuf_header *b = usehead(pool, k)->next; b; b = b->next) b->oneoff = 1;
    zolmabuf_header *head = freehead(pool, k);
    while (zolmabuf_header *b = head->next) {
      head->next = b->next;
      freebuffer(task->sys, b);
    }
  }
}

// ---- Scratch blocks -------------------------------------------------------------------

namespace {

void *scratch(const char *file, int line, zlmtaskt *task, bufenv *from, int64_t size,
              int64_t count, int32_t *result)
{
  if (*result != ZLM_RES_OK) return nullptr;
  uint64_t bytes = 0;
  void *p = nullptr;
  if (size >= 0 && count >= 0 &&
      !__builtin_mul_overflow(static_cast<uint64_t>(size), static_cast<uint64_t>(count), &bytes))
    p = bufenv_alloc(file, line, from, bytes);
  if (!p) *result = resreport_err_space(file, line, task);
  return p;
}

}  // namespace

void *zolmabuf_alloc(const char *file, int line, zlmtaskt *task, int64_t size, int64_t count,
                     int32_t *result)
{
  return scratch(file, line, task, task->bufa, size, count, result);
}

void *zolmabuf_alloc2(const char *file, int line, zlmtaskt *task, int64_t size, int64_t count,
                      int32_t *result)
{
  return scratch(file, line, task, task->bufb, size, count, result);
}

void zolmabuf_free(const char *file, int line, zlmtaskt *task, void **block)
{
  bufenv_free(file, line, task->bufa, block);
}

void zolmabuf_free2(const char *file, int line, zlmtaskt *task, void **block)
{
  bufenv_free(file, line, task->bufb, block);
}
