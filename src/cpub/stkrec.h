// Record stack: a write-once sequence of variable-length byte records kept in
// a block store. A record is declared with its length (stkrec_begin), written
// piecewise into a staging buffer (stkrec_write) and stored (stkrec_commit);
// any committed record can later be loaded by number (stkrec_open), read back
// piecewise (stkrec_read) and released (stkrec_close). Records are never
// changed or removed. Misuse (wrong state, a number out of range, writing past
// the declared length) is an assertion failure; reading past the loaded
// record is the fatal error "Reading %llu".
#ifndef ZOLMA_CPUB_STKREC_H
#define ZOLMA_CPUB_STKREC_H

#include <cstdint>

struct sysenvt;
struct bstot;

struct stkrect {
  sysenvt *env;
  int64_t numrecords;     // committed records
  int64_t tablecapacity;  // records the offset table can describe
  int64_t *offsets;       // tablecapacity + 1 entries: record k spans [offsets[k], offsets[k+1])
  int64_t stagecapacity;  // bytes of the staging buffer
  int64_t stagepos;       // bytes written to or read from the staging buffer
  char *stage;
  bstot *store;           // 32000-byte blocks
  int32_t writing;        // a record is begun and not yet committed
  int32_t reading;        // a record is loaded for reading
  int64_t reclength;      // length of the record being written or read
};

stkrect *stkrec_create(sysenvt *env);
void stkrec_destroy(stkrect **stack);
// 0 when a record of length bytes is open for writing; 1 when memory is short.
int32_t stkrec_begin(stkrect *stack, int64_t length);
void stkrec_write(stkrect *stack, int64_t n, const void *source);
// Stores the open record (its declared length from the staging buffer); 0.
int32_t stkrec_commit(stkrect *stack);
void stkrec_open(stkrect *stack, int64_t record);
void stkrec_read(stkrect *stack, int64_t n, void *destination);
void stkrec_close(stkrect *stack);
int64_t stkrec_numrecords(const stkrect *stack);

#endif
