// Work buffers of a task: a typed pool of reusable arrays and two scratch
// block allocators (the task's buffer environments).
//
// The pool keeps, per element size (class 4 for int32, 8 for int64 and
// double), a free list sorted by capacity and an in-use stack. A buffer is
// either known to hold zeros only ("clean") or not; a request for a clean
// buffer is served only by clean ones and a plain request only by buffers not
// marked clean, so that a caller asking for zeros never has to clear.
//
// Every function that hands something out takes the caller's running
// response code: when it is non-zero on entry nothing is done (a getter
// hands out null), and a failure stores ZLM_RES_ERR_SPACE there after
// reporting it, so that several requests in a row are tested once.
#ifndef ZOLMA_ZOLMA_ZOLMABUF_H
#define ZOLMA_ZOLMA_ZOLMABUF_H

#include <cstdint>

struct zlmtaskt;

constexpr int32_t ZOLMABUF_NUMCLASSES = 9;

struct zolmabuf_header {
  int64_t size;     // capacity in elements
  int32_t oneoff;   // freed instead of pooled when given back
  int32_t clean;    // holds zeros only
  void *data;
  zolmabuf_header *next;
};

// The pool: heads 0-8 start the free lists of the classes 0-8, heads 9-17
// their in-use lists.
struct zolmabuf_pool {
  zolmabuf_header heads[2 * ZOLMABUF_NUMCLASSES];
};

// 0, or ZLM_RES_ERR_SPACE without a report.
int32_t zolmabuf_create(zlmtaskt *task);
void zolmabuf_destroy(zlmtaskt *task);

// A pool buffer of at least n elements of the class (4 or 8 bytes), clean
// or not as asked; null for n * class = 0.
void zolmabuf_get(const char *file, int line, zlmtaskt *task, int64_t n, int32_t elemsize,
                  int32_t clean, void **out, int32_t *result);
// zolmabuf_get with n = rows * maxnumcon + cols * maxnumvar.
void zolmabuf_get2d(const char *file, int line, zlmtaskt *task, int32_t rows, int32_t cols,
                    int32_t elemsize, int32_t clean, void **out, int32_t *result);
// Gives a pool buffer back; clean states whether the caller left it all zero.
// A null buffer does nothing. Returns 0.
int32_t zolmabuf_release(zlmtaskt *task, int32_t elemsize, int32_t clean, void **buffer);
// Frees every idle buffer; buffers in use are freed when they come back.
void zolmabuf_releaseall(zlmtaskt *task);

// Typed forms of the pool functions.
template <class T>
void zolmabuf_gett(const char *file, int line, zlmtaskt *task, int64_t n, int32_t clean, T **out,
                   int32_t *result)
{
  static_assert(sizeof(T) == 4 || sizeof(T) == 8);
  void *p = nullptr;
  zolmabuf_get(file, line, task, n, static_cast<int32_t>(sizeof(T)), clean, &p, result);
  *out = static_cast<T *>(p);
}
template <class T>
void zolmabuf_releaset(zlmtaskt *task, int32_t clean, T **buffer)
{
  void *p = *buffer;
  zolmabuf_release(task, static_cast<int32_t>(sizeof(T)), clean, &p);
  *buffer = nullptr;
}

// Scratch blocks of size * count bytes from the first buffer environment
// (contents undefined) or the second (zero-filled; must come back zero).
void *zolmabuf_alloc(const char *file, int line, zlmtaskt *task, int64_t size, int64_t count,
                     int32_t *result);
void *zolmabuf_alloc2(const char *file, int line, zlmtaskt *task, int64_t size, int64_t count,
                      int32_t *result);
void zolmabuf_free(const char *file, int line, zlmtaskt *task, void **block);
void zolmabuf_free2(const char *file, int line, zlmtaskt *task, void **block);

template <class T>
void zolmabuf_freet(const char *file, int line, zlmtaskt *task, T **block)
{
  void *p = *block;
  zolmabuf_free(file, line, task, &p);
  *block = nullptr;
}
template <class T>
void zolmabuf_free2t(const char *file, int line, zlmtaskt *task, T **block)
{
  void *p = *block;
  zolmabuf_free2(file, line, task, &p);
  *block = nullptr;
}

#define ZOLMABUF_GET(task, n, clean, out, result) \
  zolmabuf_gett(__FILE__, __LINE__, (task), (n), (clean), (out), (result))
#define ZOLMABUF_ALLOC(task, count, type, result)                                            \
  static_cast<type *>(zolmabuf_alloc(__FILE__, __LINE__, (task), sizeof(type), (count), \
                                     (result)))
#define ZOLMABUF_ALLOC2(task, count, type, result)                                            \
  static_cast<type *>(zolmabuf_alloc2(__FILE__, __LINE__, (task), sizeof(type), (count), \
                                      (result)))

#define ZOLMABUF_FREE(task, block) zolmabuf_freet(__FILE__, __LINE__, (task), &(block))
#define ZOLMABUF_FREE2(task, block) zolmabuf_free2t(__FILE__, __LINE__, (task), &(block))

#endif
