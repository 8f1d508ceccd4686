// Integer vector allocation: thin wrappers over the system environment's
// allocator that carry the caller's call site into its records.
#include "cpub/ivector.h"

int64_t *ivector_alloc64(const char *file, int line, sysenvt *env, int64_t n)
{
  sysenv_assert(env, __FILE__, __LINE__, n >= 0);
  return static_cast<int64_t *>(
      sysenv_calloc(env, file, line, static_cast<size_t>(n), sizeof(int64_t)));
}

void ivector_free(const char *file, int line, sysenvt *env, int64_t **vector)
{
  ivector_freep(env, file, line, vector);
}

void *ivector_calloc8(sysenvt *env, const char *file, int line, int64_t n)
{
  if (n <= 0) return nullptr;
  return sysenv_calloc(env, file, line, static_cast<size_t>(n), 8);
}

void *ivector_alloc8(sysenvt *env, const char *file, int line, int64_t n)
{
  if (n <= 0) return nullptr;
  return sysenv_alloc(env, file, line, static_cast<size_t>(n), 8);
}
