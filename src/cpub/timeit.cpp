// Timed sections charging time, work and calls to slots.
//
// At a start the slot's totals are saved; stop and update set
// total = saved total + (now - start), and work = saved work + (work source
// now - work source at start). Starting a running section or a negative slot
// is a failed assertion.
#include "cpub/timeit.h"

void timeit_init(timeitt *record, sysenvt *env, const uint64_t *worksource, systimert *times,
                 uint64_t *work, uint64_t *calls, int32_t slot)
{
  *record = timeitt{};
  record->env = env;
  record->worksource = worksource;
  record->times = times;
  record->work = work;
  record->calls = calls;
  record->slot = slot;
}

void timeit_start(timeitt *r)
{
  SYSENV_ASSERT(r->env, r->slot >= 0 && !r->running);
  r->running = 1;
  if (r->times) {
    sysenv_timerstart(r->env, &r->starttime);
    r->timeatstart = r->times[r->slot];
  }
  if (r->work) {
    r->workatstart = *r->worksource;
    r->slotworkatstart = r->work[r->slot];
  }
  if (r->calls) r->calls[r->slot] += 1;
}

void timeit_update(timeitt *r)
{
  if (!r->running) return;
  if (r->times) {
    r->times[r->slot] = r->timeatstart;
    sysenv_timeraccum(r->env, &r->times[r->slot], nullptr, &r->starttime);
  }
  if (r->work) r->work[r->slot] = r->slotworkatstart + *r->worksource - r->workatstart;
}

void timeit_stop(timeitt *r)
{
  if (!r->running) return;
  timeit_update(r);
  r->running = 0;
}

void timeit_switch(timeitt *r, int32_t slot)
{
  timeit_stop(r);
  r->slot = slot;
  timeit_start(r);
}
