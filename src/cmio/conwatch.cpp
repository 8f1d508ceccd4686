// Row watchers and the propagation loop (see conwatch.h).
#include "cmio/include/conwatch.h"

#include <new>

#include "cmio/include/miores.h"

namespace {

// Collects the rows of a problem that change and propagates them until none is left, infeasibility
// shows up or a budget runs out. A watcher subscribes to modification events and pushes the
// reported rows into its queue; the propagation loop pops them and runs optional stages between
// rounds, whose changes can queue more rows. Queue and modified flags go together: popping a row
// here also clears its flag.
constexpr const char *handlername = "Presolve event handler";

int32_t runstage(const ZLMI_propstage &stage, ZLMI_propbox *box, char *infeasible)
{
  return stage.run ? stage.run(stage.user, box, infeasible) : ZLMI_RES_OK;
}

// Pops the queue's rows and clears their flags.
void drain(ZLMI_propbox *box, ZLMI_intqueue *queue)
{
  int32_t row = -1;
  while (ZLMI_intqueue_pop(queue, &row)) ZLMI_con_setmodified(box, row, 0);
}

}  // namespace

int32_t ZLMI_conwatch_create(ZLMI_propbox *box, ZLMI_conwatch **out)
{
  *out = new (std::nothrow) ZLMI_conwatch;
  if (!*out) return ZLMI_RES_ERR_SPACE;
  ZLMI_conwatch *w = *out;
  w->problem = box;
  // From here on *out holds the watcher, so after a failed step the caller can still hand it to
  // ZLMI_conwatch_free, as ZLMI_propagate_marked does.
  if (int32_t r = ZLMI_queue_create(&w->queue)) return r;
  if (int32_t r = ZLMI_eventhandler_create(ZLMI_conwatch_onmodified, w, handlername, &w->handler))
    return r;
  return ZLMI_eventdispatcher_subscribe(&box->events, w->handler, ZLMI_EVENTTYPE_CONMODIFIED);
}

void ZLMI_conwatch_free(ZLMI_conwatch **watch)
{
  ZLMI_conwatch *w = *watch;
  if (!w) return;
  // Unsubscribing comes first, while the handler and the watcher it carries as user data still
  // exist.
  if (w->handler)
    ZLMI_eventdispatcher_unsubscribe(&w->problem->events, w->handler, ZLMI_EVENTTYPE_CONMODIFIED);
  ZLMI_queue_free(&w->queue);
  ZLMI_eventhandler_free(&w->handler);
  delete w;
  *watch = nullptr;
}

int32_t ZLMI_conwatch_onmodified(void *user, const ZLMI_event *ev)
{
  ZLMI_conwatch *w = static_cast<ZLMI_conwatch *>(user);
  const int32_t row = ZLMI_event_getcon(ev);
  // A flagged row counts as queued already, so repeated changes do not add it twice.
  if (w->problem->modified[row]) return ZLMI_RES_OK;
  return ZLMI_queue_push(w->queue, row);
}

void ZLMI_conwatch_drain(ZLMI_conwatch *watch) { drain(watch->problem, watch->queue); }

int32_t ZLMI_conwatch_propagate(ZLMI_conwatch *watch, const ZLMI_settings &s,
                                const ZLMI_propstages *stages, char *infeasible, int64_t *work)
{
  if (int32_t r = ZLMI_propagate_queue(s, watch->problem, watch->queue, stages, infeasible, work,
                                       nullptr, -1))
    return r;
  // Infeasibility ends the loop with rows still queued; a flag left set would make the handler
  // ignore that row's next change.
  ZLMI_conwatch_drain(watch);
  return ZLMI_RES_OK;
}

int32_t ZLMI_propagate_queue(const ZLMI_settings &s, ZLMI_propbox *box, ZLMI_intqueue *queue,
                             const ZLMI_propstages *stages, char *infeasible, int64_t *work,
                             int64_t *changes, int64_t budget)
{
  *infeasible = 0;
  const ZLMI_propstages none;
  const ZLMI_propstages &st = stages ? *stages : none;
  for (;;) {
    int32_t row = -1;
    // A negative budget is unlimited. With budget 2 and five queued rows, two are propagated and
    // the function returns before the stages, leaving the rest queued.
    while (!*infeasible && budget != 0 && ZLMI_intqueue_pop(queue, &row)) {
      if (budget > 0) --budget;
      // Cleared before propagating, so that a change to this same row during the call can queue it
      // again.
      ZLMI_con_setmodified(box, row, 0);
      if (int32_t r = ZLMI_con_propagate(box, row, s, infeasible, changes, work, true)) return r;
    }
    if (budget == 0 && !ZLMI_queue_empty(queue)) return ZLMI_RES_OK;
    if (!*infeasible)
      if (int32_t r = runstage(st.cones, box, infeasible)) return r;
    // Unlike cones and implications, this stage and objcutoff run even once infeasibility is
    // known.
    if (int32_t r = runstage(st.symmetry, box, infeasible)) return r;
    if (!*infeasible)
      if (int32_t r = runstage(st.implications, box, infeasible)) return r;
    if (int32_t r = runstage(st.objcutoff, box, infeasible)) return r;
    if (*infeasible || ZLMI_queue_empty(queue)) return ZLMI_RES_OK;
  }
}

int32_t ZLMI_propagate_marked(const ZLMI_settings &s, ZLMI_propbox *box,
                              const ZLMI_propstages *stages, char *infeasible, int64_t *changes,
                              int64_t budget)
{
  ZLMI_conwatch *w = nullptr;
  int32_t r = ZLMI_conwatch_create(box, &w);
  const int32_t n = ZLMI_propbox_numrows(*box);
  for (int32_t i = 0; i < n && r == ZLMI_RES_OK; ++i)
    if (box->modified[i]) {
      // The flag is dropped and set again so that the handler sees an unflagged row and queues it.
      ZLMI_con_setmodified(box, i, 0);
      r = ZLMI_con_setmodified(box, i, 1);
    }
  if (r == ZLMI_RES_OK)
    r = ZLMI_propagate_queue(s, box, w->queue, stages, infeasible, nullptr, changes, budget);
  // Rows the budget left over keep their modified flags, so a later call finds them again.
  ZLMI_conwatch_free(&w);
  return r;
}
