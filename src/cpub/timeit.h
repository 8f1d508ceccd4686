// Timed sections: time, work and calls charged to one of several slots. A
// section is started in a slot, may be brought up to date any number of times
// while it runs, and is stopped or switched to another slot. The slot totals
// are rebuilt from the values saved at the start, so nothing counts twice.
#ifndef ZOLMA_CPUB_TIMEIT_H
#define ZOLMA_CPUB_TIMEIT_H

#include <cstdint>

#include "cpub/sysenv.h"

struct timeitt {
  sysenvt *env;
  const uint64_t *worksource;  // a running work counter owned by the caller
  systimert *times;            // total time per slot, or none
  uint64_t *work;              // total work per slot, or none
  uint64_t *calls;             // number of starts per slot, or none
  int32_t slot;
  int32_t running;
  systimert starttime;
  systimert timeatstart;
  uint64_t workatstart;
  uint64_t slotworkatstart;
};

void timeit_init(timeitt *record, sysenvt *env, const uint64_t *worksource, systimert *times,
                 uint64_t *work, uint64_t *calls, int32_t slot);
void timeit_start(timeitt *record);
void timeit_stop(timeitt *record);
void timeit_update(timeitt *record);
void timeit_switch(timeitt *record, int32_t slot);

#endif
