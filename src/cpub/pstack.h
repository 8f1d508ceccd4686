// Profiling stack: a stack of open timed sections, each of a numbered
// section id, with per id a record of calls, ticks and work. Ticks are those
// of the performance counter. Work given when a section closes is added to
// the total, to the section and to the section that encloses it, so an id's
// work includes that of the sections nested in it. Misuse (an id out of
// range, a full or empty stack) is an assertion failure.
#ifndef ZOLMA_CPUB_PSTACK_H
#define ZOLMA_CPUB_PSTACK_H

#include <cstdint>

struct sysenvt;

struct pstack_record {
  int64_t calls;
  int64_t ticks;
  int64_t work;
};

struct pstackt {
  sysenvt *env;
  int64_t startelapsed;  // added by pstack_elapsedtotal
  int64_t startwork;     // added by pstack_gettotal
  int64_t created;       // tick of creation
  int64_t totalwork;
  int32_t numids;
  pstack_record *records;  // numids records
  int32_t maxdepth;
  int32_t depth;
  int32_t *openid;     // maxdepth entries each
  int64_t *openstart;
  int64_t *openwork;
};

pstackt *pstack_create(sysenvt *env, int32_t numids, int32_t maxdepth, int64_t startelapsed,
                       int64_t startwork);
void pstack_destroy(pstackt **stack);
void pstack_push(pstackt *stack, int32_t id);
// Closes the innermost section, crediting work; returns its elapsed ticks.
int64_t pstack_pop(pstackt *stack, int64_t work);
// Ticks since the innermost open section started; 0 when none is open.
int64_t pstack_elapsedtop(const pstackt *stack);
// Ticks since creation plus the start value.
int64_t pstack_elapsedtotal(const pstackt *stack);
// The start work plus all work credited.
int64_t pstack_gettotal(const pstackt *stack);

#endif
