// System environment: the record every object of the numerical core carries
// as its first field. Through it the core allocates (naming the call site),
// raises assertions and fatal errors, prints through sinks and learns the
// processor class and the thread count.
#ifndef ZOLMA_CPUB_SYSENV_H
#define ZOLMA_CPUB_SYSENV_H

#include <cstddef>
#include <cstdint>

typedef void *(*sysenv_malloccb)(void *handle, size_t bytes);
typedef void *(*sysenv_calloccb)(void *handle, size_t count, size_t size);
typedef void *(*sysenv_realloccb)(void *handle, void *block, size_t bytes);
typedef void (*sysenv_freecb)(void *handle, void *block);
typedef void (*sysenv_printfunc)(void *handle, const char *text);
typedef int (*sysenv_fatalfunc)(void *handle, const char *file, int line, const char *message,
                                int code);

struct sysenvt;

// Creation and teardown. Thread count -1 asks for detection; allocation limit
// -1 means none. A missing allocator callback replaces all four by built-ins.
sysenvt *sysenv_create(int32_t flags, int32_t memdebug, int64_t alloclimit, int32_t numthreads,
                       void *handle, sysenv_malloccb alloc, sysenv_calloccb calloc,
                       sysenv_realloccb realloc, sysenv_freecb free);
// Returns 0, or 8 when blocks were still allocated (debug mode).
int32_t sysenv_destroy(sysenvt **env);

int32_t sysenv_getnumthreads(const sysenvt *env);

// Memory. A request of zero bytes gives none without a failure.
void *sysenv_alloc(sysenvt *env, const char *file, int line, size_t count, size_t size);
void *sysenv_calloc(sysenvt *env, const char *file, int line, size_t count, size_t size);
void *sysenv_allocalign(sysenvt *env, const char *file, int line, size_t bytes, size_t alignment);
void *sysenv_realloc(sysenvt *env, const char *file, int line, void *block, size_t bytes);
void sysenv_free(sysenvt *env, const char *file, int line, void *block);
void sysenv_freealign(sysenvt *env, const char *file, int line, void *block);
char *sysenv_strdup(sysenvt *env, const char *file, int line, const char *text);

// Assertions and fatal errors: the process ends unless the fatal callback
// ends it first.
void sysenv_assert(sysenvt *env, const char *file, int line, int condition);
[[noreturn]] void sysenv_fatal(sysenvt *env, const char *file, int line, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
uint64_t sysenv_checkspace(sysenvt *env, const char *file, int line, uint64_t demand,
                           uint64_t supply);

void sysenv_printf(sysenvt *env, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Call-site helpers used throughout the core.
#define SYSENV_ALLOC(env, count, type) \
  static_cast<type *>(sysenv_alloc((env), __FILE__, __LINE__, (count), sizeof(type)))
#define SYSENV_CALLOC(env, count, type) \
  static_cast<type *>(sysenv_calloc((env), __FILE__, __LINE__, (count), sizeof(type)))
#define SYSENV_REALLOC(env, block, count, type) \
  static_cast<type *>(sysenv_realloc((env), __FILE__, __LINE__, (block), (count) * sizeof(type)))
#define SYSENV_FREE(env, block) sysenv_free((env), __FILE__, __LINE__, (block))
#define SYSENV_STRDUP(env, text) sysenv_strdup((env), __FILE__, __LINE__, (text))
#define SYSENV_ASSERT(env, condition) sysenv_assert((env), __FILE__, __LINE__, (condition) ? 1 : 0)

#endif
