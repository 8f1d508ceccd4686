// Stack buffer: aligned scratch buffers handed out in strict last-in-first-out
// order from one arena allocated at creation. Every push and pop names the
// caller's source file and line; misuse (a pop out of order, a foreign
// pointer, an alignment above the limit, an exhausted arena, an exceeded size
// limit, buffers left at destruction) is a fatal error reported at that call
// site. There is no recoverable error path.
#ifndef ZOLMA_CPUB_STKBUF_H
#define ZOLMA_CPUB_STKBUF_H

#include <cstdint>

struct sysenvt;

struct stkbuft {
  sysenvt *env;
  int64_t maxbufs;     // buffers held at once
  int64_t alignlimit;  // largest alignment a push may ask for
  int64_t maxchecks;   // capacity of the size-limit table
  int64_t arenasize;   // extra + maxbufs * alignlimit + 1 bytes
  int32_t option1;     // kept for the owner, not read here
  int32_t printlevel;  // above 5 every pop prints a trace line
  int32_t option2;     // kept for the owner, not read here
  int32_t separate;    // kept; buffers always come from the arena
  int64_t arenapos;    // bytes of the arena in use, padding included
  int64_t stackuse;    // requested bytes of the buffers held, padding excluded
  int64_t numbufs;     // buffers held
  char *arena;
  char **bufaddr;      // maxbufs + 1 entries
  int64_t numchecks;   // size limits registered
  int64_t *checklimit; // maxchecks + 1 entries
  int32_t *checkid;    // maxchecks + 1 entries
  int64_t *bufsize;    // requested size per buffer, maxbufs + 1 entries
  int64_t *bufpadded;  // size including the padding in front, maxbufs + 1 entries
};

// Null when memory is short (everything obtained is freed again).
stkbuft *stkbuf_create(sysenvt *env, int64_t maxbufs, int64_t extra, int64_t alignlimit,
                       int64_t maxchecks, int32_t option1, int32_t printlevel, int32_t option2,
                       int32_t separate);
// Fatal "Buffers left" while buffers are held; a null handle is accepted.
void stkbuf_destroy(stkbuft **stkbuf);
void *stkbuf_push(stkbuft *stkbuf, const char *file, int line, int64_t size, int64_t alignment);
// Gives back the top buffer, which *buffer must address, and nulls *buffer.
void stkbuf_pop(stkbuft *stkbuf, const char *file, int line, void **buffer);

template <class T>
void stkbuf_pop(stkbuft *stkbuf, const char *file, int line, T **buffer)
{
  void *held = *buffer;
  stkbuf_pop(stkbuf, file, line, &held);
  *buffer = nullptr;
}

// Size limits: while a limit is registered, a push whose size plus the stack
// use exceeds it is fatal. Limits nest; the most recent is removed first.
void stkbuf_pushsizecheck(stkbuft *stkbuf, const char *file, int line, int32_t id, int64_t limit);
void stkbuf_popsizecheck(stkbuft *stkbuf, const char *file, int line);

#define STKBUF_PUSH(sb, count, type) \
  static_cast<type *>(stkbuf_push((sb), __FILE__, __LINE__, (count) * sizeof(type), alignof(type)))
#define STKBUF_POP(sb, buffer) stkbuf_pop((sb), __FILE__, __LINE__, &(buffer))

#endif
