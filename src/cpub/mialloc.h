// The allocator under the memory manager, reached without letting it replace
// the host process's allocator.
//
// The shared mimalloc library exports malloc, free and operator new as
// replacements; linked as a dependency it could take them over for the
// whole program that loads this library (and then make operator new abort
// instead of throwing std::bad_alloc when memory runs out). It is therefore
// loaded privately (dlopen with RTLD_LOCAL) and only its own mi_ functions
// are called. When the library cannot be loaded, the C library's allocator
// serves instead, with the same contracts.
#ifndef ZOLMA_CPUB_MIALLOC_H
#define ZOLMA_CPUB_MIALLOC_H

#include <cstddef>

struct mialloc_api {
  void *(*malloc)(size_t bytes);
  void *(*calloc)(size_t count, size_t size);
  void *(*zalloc)(size_t bytes);
  void *(*realloc)(void *block, size_t bytes);
  void *(*malloc_aligned)(size_t bytes, size_t alignment);
  void *(*calloc_aligned)(size_t count, size_t size, size_t alignment);
  void *(*realloc_aligned)(void *block, size_t bytes, size_t alignment);
  char *(*strdup)(const char *text);
  void (*free)(void *block);
  // Elapsed, user and system milliseconds, current and peak resident bytes,
  // current and peak committed bytes, page faults.
  void (*process_info)(size_t *elapsed, size_t *user, size_t *system, size_t *rss,
                       size_t *peakrss, size_t *commit, size_t *peakcommit, size_t *faults);
  // Returns the memory of freed blocks that the allocator still holds to the
  // system, as far as it can.
  void (*collect)();
  bool private_mimalloc;  // false when the C library's allocator serves
};

// The allocator's functions; loaded once, on first use, from any thread.
// Every request passes mialloc_fits first: a block the machine cannot hold
// is refused with null (mimalloc reserves its memory without the kernel's
// accounting, so such a block would be granted and end the process once
// its pages are touched).
const mialloc_api &mialloc();

// True when count blocks of size bytes each can be held at all: their total
// does not overflow and stays within the physical memory plus swap of the
// machine and within the process's address-space limit. The answer does
// not depend on what is in use; it only rules out requests that can never
// be met.
bool mialloc_fits(size_t count, size_t size);

#endif
