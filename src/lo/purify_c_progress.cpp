// Progress of the pushes of basis identification: their work units are
// counted, the caller's function is asked every interval of them (and
// given a heartbeat every heartbeat interval), and its answer becomes the
// code the push stops with. Calls are spaced by work rather than by time,
// so that a run makes the same calls in the same order on every machine.
#include "lo/purify.h"

int32_t purify_progresscode(int32_t answer)
{
  switch (answer) {
  case 0: return PURIFY_RES_OK;
  case 1: return PURIFY_RES_TIME_LIMIT;
  case 2: return PURIFY_RES_TICK_LIMIT;
  default: return PURIFY_RES_STOPPED;
  }
}

namespace {

// Asks the function for event; the first stop's code is kept.
void ask(purify_progressstate *prog, int32_t event)
{
  const int32_t code = purify_progresscode(prog->fn(prog->handle, event));
  if (prog->status == 0) prog->status = code;
}

}  // namespace

bool purify_progress(purify_progressstate *prog, int32_t event, int64_t work)
{
  if (!prog) return false;
  prog->work += work;
  prog->beat += work;
  if (!prog->fn || prog->stopped()) return prog->stopped();
  if (prog->work >= prog->interval) {
    prog->work = 0;
    ask(prog, event);
  }
  if (!prog->stopped() && prog->beat >= prog->heartbeat) {
    prog->beat = 0;
    ask(prog, PURIFY_EVENT_HEARTBEAT);
  }
  return prog->stopped();
}

int32_t purify_luxprogress(void *handle, int32_t, int64_t *)
{
  auto *prog = static_cast<purify_progressstate *>(handle);
  if (!prog || !prog->fn) return 0;
  if (prog->stopped()) {
    if (prog->status == PURIFY_RES_TICK_LIMIT) return 0;
    return prog->status == PURIFY_RES_TIME_LIMIT ? 1 : 3;
  }
  const int32_t code = purify_progresscode(prog->fn(prog->handle, PURIFY_EVENT_HEARTBEAT));
  switch (code) {
  case PURIFY_RES_OK: return 0;
  case PURIFY_RES_TICK_LIMIT:
    // Seen by the next check outside the factorization.
    prog->status = code;
    return 0;
  case PURIFY_RES_TIME_LIMIT: prog->status = code; return 1;
  default: prog->status = code; return 3;
  }
}
