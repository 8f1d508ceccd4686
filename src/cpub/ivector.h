// Allocation and release of integer vectors through the system environment,
// tagged with the caller's source file and line. Every allocator returns null
// when memory is short (or for an empty request); the caller reports it.
#ifndef ZOLMA_CPUB_IVECTOR_H
#define ZOLMA_CPUB_IVECTOR_H

#include "cpub/sysenv.h"

#include <cstdint>

// n zeroed int64 entries; n >= 0 is asserted.
int64_t *ivector_alloc64(const char *file, int line, sysenvt *env, int64_t n);
void ivector_free(const char *file, int line, sysenvt *env, int64_t **vector);

// n 8-byte entries, zeroed or not (for int64 or double arrays).
void *ivector_calloc8(sysenvt *env, const char *file, int line, int64_t n);
void *ivector_alloc8(sysenvt *env, const char *file, int line, int64_t n);

// Frees the block held by *vector and sets the pointer to null.
template <class T>
void ivector_freep(sysenvt *env, const char *file, int line, T **vector)
{
  if (!vector) return;
  sysenv_free(env, file, line, *vector);
  *vector = nullptr;
}

#endif
