// Arrays of 32-bit atomic counters shared by the threads of one parallel
// phase (the countdowns of the parallel sparse Cholesky), and the process-wide
// flag that the parallel dense kernels test.
#ifndef ZOLMA_CPUB_SYSATOMIC_H
#define ZOLMA_CPUB_SYSATOMIC_H

#include <cstdint>

#include "cpub/sysenv.h"

struct sysatomict {
  sysenvt *env;
  int32_t n;
  int32_t *counters;  // n counters, 4-byte aligned
  void *storage;
};

// n counters set to 0, or none when the storage cannot be obtained.
sysatomict *sysatomic_create(sysenvt *env, int32_t n);
void sysatomic_destroy(sysatomict **array);
// counters[i] = values[i] for start <= i < end; not atomic: done before the
// counters are shared.
void sysatomic_setrange(sysatomict *array, int32_t start, int32_t end, const int32_t *values);
// Atomic decrement with full ordering; returns the new value.
int32_t sysatomic_decrement(sysatomict *array, int32_t i);
// A full memory fence, then the process-wide flag (nothing sets it: 0).
int32_t sysatomic_getflag();

#endif
