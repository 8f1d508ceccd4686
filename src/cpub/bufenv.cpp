// Buffer environment: power-of-two free lists over a system environment.
//
// A block of class k is a raw block of 2^k bytes from the system environment
// holding f filler bytes (1 <= f <= alignment), a 24-byte header and the
// caller's bytes; k is the smallest with 2^k >= n + alignment + 24, so the
// caller's address is a multiple of the alignment. Blocks are given back to
// the system environment when the buffer environment is destroyed or
// trimmed.
#include "cpub/bufenv.h"

namespace {

// Hands out aligned scratch blocks and keeps freed ones for reuse. An allocation pops the head of
// its size class in the calling thread's bucket and goes to the system environment only when that
// list is empty; a free reads the class from the header in front of the address and pushes the
// block there. List heads and links hold callers' addresses, so each walk steps back to the header
// to find the next link and the raw pointer.
struct blockheader {
  int16_t sizeclass;
  int16_t zeroed;
  int32_t reserved;
  void *raw;
  void *link;
};
static_assert(sizeof(blockheader) == 24, "the block header is 24 bytes");

blockheader *headerof(void *p)
{
  return reinterpret_cast<blockheader *>(static_cast<char *>(p) - sizeof(blockheader));
}

// Smallest k with 2^k >= bytes: 188 gives 8, and 0 or 1 gives 0. Above 2^63 it stops at 64, before
// a shift by the full width, which would be undefined.
int32_t sizeclass(uint64_t bytes)
{
  int32_t k = 0;
  while (k < 64 && (uint64_t{1} << k) < bytes) ++k;
  return k;
}

// The calling thread's bucket; other threads' buckets are returned locked.
bufenv_bucket *enterbucket(const char *file, int line, bufenv *b)
{
  uint64_t id = sys_thread_id();
  if (id == b->owner) return &b->buckets[0];
  // Yields 1 to 512, so bucket 0 stays the owner's alone and needs no lock. Ids equal modulo 512
  // share a bucket, hence the lock.
  bufenv_bucket *bucket = &b->buckets[1 + id % (BUFENV_NUMBUCKETS - 1)];
  sysenv_assert(b->env, file, line, sysenv_lock(&bucket->lock) == 0);
  return bucket;
}

void leavebucket(const char *file, int line, bufenv *b, bufenv_bucket *bucket)
{
  if (bucket != &b->buckets[0]) sysenv_assert(b->env, file, line, sysenv_unlock(&bucket->lock) == 0);
}

}  // namespace

bufenv *bufenv_create(sysenvt *env, uint64_t alignment, int32_t zeroed)
{
  bufenv *b = SYSENV_CALLOC(env, 1, bufenv);
  if (!b) return nullptr;
  b->env = env;
  b->owner = sys_thread_id();
  b->alignment = alignment;
  b->zeroed = zeroed;
  SYSENV_ASSERT(env, alignment > 0);
  b->buckets = SYSENV_ALLOC(env, BUFENV_NUMBUCKETS, bufenv_bucket);
  if (!b->buckets) {
    bufenv_destroy(&b);
    return nullptr;
  }
  // Set only once the array exists: after a failed allocation the count is still 0 and
  // bufenv_destroy visits no bucket.
  b->numbuckets = BUFENV_NUMBUCKETS;
  for (int32_t i = 0; i < b->numbuckets; ++i) {
    sysenv_initlock(&b->buckets[i].lock, 0);
    for (void *&head : b->buckets[i].heads) head = nullptr;
  }
  return b;
}

// Takes no locks and reaches only blocks already given back, so no thread may still be using the
// buffers.
void bufenv_destroy(bufenv **buffers)
{
  if (!buffers || !*buffers) return;
  bufenv *b = *buffers;
  for (int32_t i = 0; i < b->numbuckets; ++i) {
    for (void *block : b->buckets[i].heads) {
      while (block) {
        blockheader *h = headerof(block);
        // The header lies inside the raw block, so the link must be read before the block is
        // freed.
        block = h->link;
        sysenv_free(b->env, __FILE__, __LINE__, h->raw);
      }
    }
    sysenv_deletelock(&b->buckets[i].lock);
  }
  SYSENV_FREE(b->env, b->buckets);
  SYSENV_FREE(b->env, b);
  *buffers = nullptr;
}

void *bufenv_alloc(const char *file, int line, bufenv *b, size_t bytes)
{
  if (bytes == 0) return &b->anchor;
  uint64_t total;
  if (__builtin_add_overflow(bytes, b->alignment + sizeof(blockheader), &total)) return nullptr;
  int32_t k = sizeclass(total);
  if (k >= 64) return nullptr;

  bufenv_bucket *bucket = enterbucket(file, line, b);
  void *p = bucket->heads[k];
  if (p) bucket->heads[k] = headerof(p)->link;
  leavebucket(file, line, b, bucket);
  if (p) return p;

  size_t rawbytes = size_t{1} << k;
  auto *raw = static_cast<char *>(b->zeroed ? sysenv_calloc(b->env, file, line, rawbytes, 1)
                                            : sysenv_alloc(b->env, file, line, rawbytes, 1));
  if (!raw) return nullptr;
  uint64_t at = reinterpret_cast<uintptr_t>(raw) + sizeof(blockheader);
  // With alignment 64 and raw at 4096, at is 4120 and the remainder 24, so the filler is 40 and
  // the caller gets 4160 = 65 * 64.
  char *header = raw + (b->alignment - at % b->alignment);
  auto *h = reinterpret_cast<blockheader *>(header);
  h->sizeclass = static_cast<int16_t>(k);
  h->zeroed = static_cast<int16_t>(b->zeroed);
  h->reserved = 0;
  h->raw = raw;
  h->link = nullptr;
  return header + sizeof(blockheader);
}

void bufenv_free(const char *file, int line, bufenv *b, void **address)
{
  void *p = *address;
  *address = nullptr;
  if (!p || p == &b->anchor) return;
  blockheader *h = headerof(p);
  if ((h->zeroed != 0) != (b->zeroed != 0))
    sysenv_fatal(b->env, file, line, "Not allocated from a zeroed environment");
  bufenv_bucket *bucket = enterbucket(file, line, b);
  h->link = bucket->heads[h->sizeclass];
  bucket->heads[h->sizeclass] = p;
  leavebucket(file, line, b, bucket);
}

void bufenv_trim(bufenv *b, size_t minbytes)
{
  if (!b) return;
  for (int32_t i = 0; i < b->numbuckets; ++i) {
    bufenv_bucket *bucket = &b->buckets[i];
    if (i > 0) SYSENV_ASSERT(b->env, sysenv_lock(&bucket->lock) == 0);
    for (int32_t k = 0; k < BUFENV_NUMCLASSES; ++k) {
      // Compares the raw size, not the bytes once requested: minbytes 1000 keeps class 9 (512) and
      // releases class 10 (1024).
      if (k < 64 && (uint64_t{1} << k) < minbytes) continue;
      void *block = bucket->heads[k];
      bucket->heads[k] = nullptr;
      while (block) {
        blockheader *h = headerof(block);
        block = h->link;
        sysenv_free(b->env, __FILE__, __LINE__, h->raw);
      }
    }
    if (i > 0) SYSENV_ASSERT(b->env, sysenv_unlock(&bucket->lock) == 0);
  }
}
