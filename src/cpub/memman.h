// Memory manager under every system environment. Plain mode passes requests
// to mimalloc. Debug mode keeps a registry of live blocks (serial number,
// call site, call stack, sizes), puts a 32-byte end guard after each block
// and checks it on release, can log every allocation and release to a file,
// can make every allocation after a given number fail (the allocation limit),
// and reports the blocks still live when it is deleted. Corrupted or foreign
// blocks are fatal errors.
#ifndef ZOLMA_CPUB_MEMMAN_H
#define ZOLMA_CPUB_MEMMAN_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "cpub/sysenv.h"

struct memtablet;

struct memman {
  char begin[8];  // "begin": checked by the scan
  char name[64];  // printed in fatal messages
  int32_t lockvalid;
  syslockt *lock;
  void *handle;  // allocator handle and callbacks: recorded and handed back
  sysenv_malloccb alloccb;
  sysenv_calloccb calloccb;
  sysenv_realloccb realloccb;
  sysenv_freecb freecb;
  void *fatalhandle;
  sysenv_fatalfunc fatalfunc;
  memtablet *table;
  uint64_t maximum;  // highest value of current after an allocation
  uint64_t current;  // summed raw sizes of the live blocks (debug mode)
  int32_t debug;
  int64_t alloclimit;  // debug mode: allocations after this many fail; < 0 none
  char logname[2048];
  FILE *log;
};

memman *memman_create(int32_t debug, int64_t alloclimit, void *handle, sysenv_malloccb alloc,
                      sysenv_calloccb calloc, sysenv_realloccb realloc, sysenv_freecb free);
// Returns the number of blocks still allocated (0 in plain mode).
int64_t memman_delete(const char *file, int line, memman **manager);

void *memman_allocex(const char *file, int line, memman *mm, size_t count, size_t size,
                     size_t alignment, int zero);
void *memman_alloc(const char *file, int line, memman *mm, size_t count, size_t size);
void *memman_calloc(const char *file, int line, memman *mm, size_t count, size_t size);
void *memman_allocalign(const char *file, int line, memman *mm, size_t count, size_t size,
                        size_t alignment);
char *memman_strdup(const char *file, int line, memman *mm, const char *text);
void memman_free(const char *file, int line, memman *mm, void *address);
void *memman_realloc(const char *file, int line, memman *mm, void *address, size_t bytes);

// Checks every live block's guard (debug mode); level is not used.
void memman_scan(const char *file, int line, memman *mm, int32_t level);

void memman_openlog(memman *mm, const char *filename, const char *header);
void memman_closelog(memman *mm);
void memman_setfatalfunc(memman *mm, sysenv_fatalfunc function, void *handle);
int32_t memman_getdebug(const memman *mm);
void memman_processmemory(const memman *mm, uint64_t *current, uint64_t *peak);

[[noreturn]] void memman_fatal(const char *file, int line, memman *mm, const char *text);

#endif
