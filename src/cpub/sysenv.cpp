// System environment. This first form passes allocations straight to the C
// library; the memory manager with its debug mode replaces it.
#include "cpub/sysenv.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

struct sysenvt {
  int32_t flags;
  int32_t numthreads;
};

sysenvt *sysenv_create(int32_t flags, int32_t memdebug, int64_t alloclimit, int32_t numthreads,
                       void *handle, sysenv_malloccb alloc, sysenv_calloccb calloc,
                       sysenv_realloccb realloc, sysenv_freecb free)
{
  auto *env = static_cast<sysenvt *>(std::calloc(1, sizeof(sysenvt)));
  if (!env) return nullptr;
  env->flags = flags;
  env->numthreads = numthreads < 0 ? 1 : numthreads;
  return env;
}

int32_t sysenv_destroy(sysenvt **env)
{
  if (env && *env) {
    std::free(*env);
    *env = nullptr;
  }
  return 0;
}

int32_t sysenv_getnumthreads(const sysenvt *env) { return env ? env->numthreads : -1; }

void *sysenv_alloc(sysenvt *, const char *, int, size_t count, size_t size)
{
  if (count == 0 || size == 0) return nullptr;
  return std::malloc(count * size);
}

void *sysenv_calloc(sysenvt *, const char *, int, size_t count, size_t size)
{
  if (count == 0 || size == 0) return nullptr;
  return std::calloc(count, size);
}

void *sysenv_allocalign(sysenvt *, const char *, int, size_t bytes, size_t alignment)
{
  if (bytes == 0) return nullptr;
  return std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment);
}

void *sysenv_realloc(sysenvt *, const char *, int, void *block, size_t bytes)
{
  return std::realloc(block, bytes);
}

void sysenv_free(sysenvt *, const char *, int, void *block) { std::free(block); }
void sysenv_freealign(sysenvt *, const char *, int, void *block) { std::free(block); }

char *sysenv_strdup(sysenvt *env, const char *file, int line, const char *text)
{
  if (!text) text = "";
  size_t n = std::strlen(text) + 1;
  auto *copy = static_cast<char *>(sysenv_alloc(env, file, line, n, 1));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

void sysenv_assert(sysenvt *env, const char *file, int line, int condition)
{
  if (!condition) sysenv_fatal(env, file, line, "Assertion failed at %s(%d).", file, line);
}

void sysenv_fatal(sysenvt *, const char *file, int line, const char *format, ...)
{
  char message[2048];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(message, sizeof message, format, ap);
  va_end(ap);
  std::printf("\n\nFatal error\nFile : %s\nLine : %d\nMsg. : %s\n", file, line, message);
  std::fflush(stdout);
  std::exit(-1);
}

uint64_t sysenv_checkspace(sysenvt *env, const char *file, int line, uint64_t demand,
                           uint64_t supply)
{
  if (supply < demand)
    sysenv_fatal(env, file, line, " %s(%d): Space. demand: %llu supply: %llu.\n", file, line,
                 static_cast<unsigned long long>(demand), static_cast<unsigned long long>(supply));
  return supply;
}

void sysenv_printf(sysenvt *, const char *, ...) {}
