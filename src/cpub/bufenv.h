// Buffer environment: the small-block allocator for scratch arrays. Freed
// blocks are kept in power-of-two size classes and handed out again without
// going back to the system environment. The creating thread uses bucket 0
// without a lock; every other thread uses one of 512 locked buckets chosen by
// its thread id. A block goes to the bucket of the thread that frees it.
#ifndef ZOLMA_CPUB_BUFENV_H
#define ZOLMA_CPUB_BUFENV_H

#include <cstddef>
#include <cstdint>

#include "cpub/sysenv.h"

enum { BUFENV_NUMCLASSES = 65, BUFENV_NUMBUCKETS = 513 };

struct bufenv_bucket {
  syslockt lock;
  void *heads[BUFENV_NUMCLASSES];  // class k holds blocks of 2^k bytes
};

struct bufenv {
  sysenvt *env;
  uint64_t anchor;  // its address answers zero-byte requests; never written
  uint64_t owner;   // id of the creating thread
  uint64_t alignment;
  int32_t zeroed;  // new blocks are obtained zero-filled
  int32_t numbuckets;
  bufenv_bucket *buckets;
};

bufenv *bufenv_create(sysenvt *env, uint64_t alignment, int32_t zeroed);
void bufenv_destroy(bufenv **buffers);
// A reused block is handed out as it was left, also in a zeroed environment.
void *bufenv_alloc(const char *file, int line, bufenv *buffers, size_t bytes);
// Returns a block and sets the caller's pointer to none. A block of the other
// zeroed kind is fatal.
void bufenv_free(const char *file, int line, bufenv *buffers, void **address);
// Gives the kept blocks of at least minbytes back to the system environment,
// so that a long run's stages do not hold each other's scratch space; called
// between stages, when no other thread uses the buffers.
void bufenv_trim(bufenv *buffers, size_t minbytes);

#endif
