// Timer values of the system environment.
//
// A timer value holds performance-counter ticks (nanoseconds of the monotonic
// clock, frequency 1e9) and a millisecond tick count. The environment's timer
// mode chooses the field the operations work on: mode 0, the one every
// environment is made with, uses ticks and carries the millisecond field
// along; any other mode uses the milliseconds. Differences are taken field by
// field, and the operations return the millisecond difference.
#include <ctime>

#include "cpub/sysenv.h"

namespace {

constexpr int64_t kFrequency = 1000000000;

uint32_t milliseconds_now()
{
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
}

systimert timer_now() { return systimert{osutil_now(), milliseconds_now()}; }

bool tickcount_mode(const sysenvt *env) { return env && env->timermode != 0; }

}  // namespace

int64_t sysenv_qpcnow(int64_t *out)
{
  int64_t now = osutil_now();
  if (out) *out = now;
  return now;
}

int64_t sysenv_qpcfreq(int64_t *out)
{
  if (out) *out = kFrequency;
  return kFrequency;
}

void sysenv_timerzero(const sysenvt *, systimert *t)
{
  t->ticks = 0;
  t->milliseconds = 0;
}

void sysenv_timerstart(const sysenvt *env, systimert *t)
{
  if (tickcount_mode(env))
    t->milliseconds = milliseconds_now();
  else
    t->ticks = osutil_now();
}

void sysenv_timercopy(const sysenvt *, systimert *to, const systimert *from) { *to = *from; }

int64_t sysenv_timerelapsed(const sysenvt *env, systimert *out, const systimert *end,
                            const systimert *start)
{
  systimert stop = end ? *end : timer_now();
  out->ticks = stop.ticks - start->ticks;
  out->milliseconds = stop.milliseconds - start->milliseconds;
  return static_cast<int64_t>(out->milliseconds);
}

int64_t sysenv_timeraccum(const sysenvt *env, systimert *total, const systimert *end,
                          const systimert *start)
{
  systimert elapsed;
  sysenv_timerelapsed(env, &elapsed, end, start);
  total->ticks += elapsed.ticks;
  total->milliseconds += elapsed.milliseconds;
  return static_cast<int64_t>(elapsed.milliseconds);
}

double sysenv_timersec(const sysenvt *env, const systimert *t)
{
  if (tickcount_mode(env)) return t->milliseconds / 1000.0;
  int64_t frequency = env && env->frequency > 0 ? env->frequency : kFrequency;
  return static_cast<double>(t->ticks) / static_cast<double>(frequency);
}

void sysenv_timeradd(const sysenvt *, systimert *total, const systimert *t)
{
  total->ticks += t->ticks;
  total->milliseconds += t->milliseconds;
}
