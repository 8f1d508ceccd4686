// Operating-system services of the numerical core: critical sections
// (reentrant for their owning thread), the performance counter as plain tick
// counts with atomic accumulation into shared totals, the timer value that
// the system environment's timer operations work on, and thread ids.
#ifndef ZOLMA_CPUB_OSUTIL_H
#define ZOLMA_CPUB_OSUTIL_H

#include <pthread.h>

#include <cstdint>

// A critical section: the owning thread may enter it again.
struct syslockt {
  pthread_mutex_t mutex;
};

// Timer value: performance-counter ticks and a millisecond tick count (used
// only in the tick-count timer mode of a system environment).
struct systimert {
  int64_t ticks;
  uint32_t milliseconds;
};

// Plain critical-section wrappers: unlike sysenv_initlock and kin they do not
// accept a none lock.
int32_t osutil_initlock(syslockt *lock);
int32_t osutil_enterlock(syslockt *lock);
void osutil_leavelock(syslockt *lock);
int32_t osutil_deletelock(syslockt *lock);

// Tick counts of the performance counter (nanoseconds of the monotonic clock).
void osutil_zeroticks(int64_t *ticks);
int64_t osutil_now();
int64_t osutil_elapsed(int64_t start);
double osutil_tickstosec(int64_t ticks);

// Atomic operations on shared 64-bit totals.
int64_t osutil_cas64(int64_t *word, int64_t newvalue, int64_t expected);
int64_t osutil_atomicadd(int64_t *total, int64_t amount);
void osutil_accumelapsed(int64_t *total, int64_t start);
int64_t osutil_atomicread(int64_t *value);

// The calling thread's id (unique among the process's living threads).
uint64_t sys_thread_id();

// Process-wide flag and critical section set up when the library is loaded.
void sys_loadinitlock();
syslockt *sys_loadlock();
int32_t sys_loadflag();

#endif
