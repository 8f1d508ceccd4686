// The processor seconds of every thread of this process so far: the measure
// for a test that bounds how soon a run stops, which other load on the
// machine does not stretch as it does wall time.
#ifndef ZOLMA_TESTS_COMMON_CPUTIME_H
#define ZOLMA_TESTS_COMMON_CPUTIME_H

#include <ctime>

inline double processcpuseconds()
{
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

#endif
