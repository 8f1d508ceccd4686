// Block store: a growable byte store made of chunks of one fixed block size
// with a growing table of chunk pointers. Bytes are appended at a fill
// position and read back from any byte offset, across chunk borders. Byte p
// lives in chunk p / blocksize at offset p mod blocksize; chunks never move
// once allocated, so the address of a stored byte stays valid until the store
// is destroyed. Allocation failures are results (false or null) and leave the
// store usable with its fill position unchanged.
#ifndef ZOLMA_CPUB_BSTO_H
#define ZOLMA_CPUB_BSTO_H

#include <cstdint>

struct sysenvt;

struct bstot {
  sysenvt *env;
  int64_t tablecapacity;  // entries of the chunk table
  int64_t numchunks;
  int64_t blocksize;      // bytes per chunk, at least 1
  char **chunks;          // numchunks blocks of blocksize bytes, not zeroed
  int64_t fillpos;        // bytes appended so far
};

// Block sizes 0 and 1 both give 1; a negative one is asserted against.
bstot *bsto_create(sysenvt *env, int64_t blocksize);
void bsto_destroy(bstot **store);
// A store under env with a copy of every chunk of source; its fill position
// is the source's capacity (whole chunks are copied), not its fill position.
bstot *bsto_clone(sysenvt *env, const bstot *source);
// Room for n more bytes after the fill position.
bool bsto_reserve(bstot *store, int64_t n);
bool bsto_append(bstot *store, int64_t n, const void *source);
// Copies n bytes from the offset; the offset is not checked against the fill position.
void bsto_read(const bstot *store, int64_t offset, int64_t n, void *destination);
int64_t bsto_capacity(const bstot *store);  // chunks x block size
int64_t bsto_fillpos(const bstot *store);

#endif
