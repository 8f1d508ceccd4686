// Critical sections, tick counts, atomic totals and thread ids.
//
// Critical sections are recursive POSIX mutexes: the thread that holds one may
// enter it again (the memory manager's fatal path relies on it). Ticks are
// nanoseconds of CLOCK_MONOTONIC, so the counter frequency is 1e9. The shared
// totals are updated by compare-and-exchange loops and never lose an addition.
#include "cpub/osutil.h"

#include <sched.h>
#include <unistd.h>

#include <ctime>

namespace {

int init_recursive(pthread_mutex_t *mutex)
{
  pthread_mutexattr_t attr;
  if (pthread_mutexattr_init(&attr) != 0) return 1;
  int rc = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  if (rc == 0) rc = pthread_mutex_init(mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  return rc == 0 ? 0 : 1;
}

syslockt g_loadlock;
int32_t g_loadflag;

}  // namespace

int32_t osutil_initlock(syslockt *lock) { return init_recursive(&lock->mutex); }

int32_t osutil_enterlock(syslockt *lock) { return pthread_mutex_lock(&lock->mutex) == 0 ? 0 : 1; }

void osutil_leavelock(syslockt *lock) { pthread_mutex_unlock(&lock->mutex); }

int32_t osutil_deletelock(syslockt *lock)
{
  return pthread_mutex_destroy(&lock->mutex) == 0 ? 0 : 1;
}

void osutil_zeroticks(int64_t *ticks) { *ticks = 0; }

int64_t osutil_now()
{
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t osutil_elapsed(int64_t start) { return osutil_now() - start; }

double osutil_tickstosec(int64_t ticks) { return static_cast<double>(ticks) / 1e9; }

int64_t osutil_cas64(int64_t *word, int64_t newvalue, int64_t expected)
{
  __atomic_compare_exchange_n(word, &expected, newvalue, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  return expected;
}

int64_t osutil_atomicadd(int64_t *total, int64_t amount)
{
  int64_t seen = __atomic_load_n(total, __ATOMIC_RELAXED);
  for (;;) {
    int64_t found = osutil_cas64(total, seen + amount, seen);
    if (found == seen) return seen;
    seen = found;
  }
}

void osutil_accumelapsed(int64_t *total, int64_t start)
{
  osutil_atomicadd(total, osutil_elapsed(start));
}

int64_t osutil_atomicread(int64_t *value) { return osutil_cas64(value, 0, 0); }

namespace {

// The id is cached per thread; a forked child's thread has a new id, so the
// cache of the forking thread is cleared in the child.
thread_local uint64_t t_threadid;

void forget_threadid() { t_threadid = 0; }

}  // namespace

uint64_t sys_thread_id()
{
  static const int registered = pthread_atfork(nullptr, nullptr, forget_threadid);
  (void)registered;
  if (t_threadid == 0) t_threadid = static_cast<uint64_t>(gettid());
  return t_threadid;
}

void sys_loadinitlock()
{
  g_loadflag = 0;
  osutil_initlock(&g_loadlock);
}

syslockt *sys_loadlock() { return &g_loadlock; }

int32_t sys_loadflag() { return g_loadflag; }
