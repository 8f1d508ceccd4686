// Row watchers and the propagation loop: bound propagation driven by the
// rows that changed.
//
// A watcher listens to the row-modified event of a propagation box
// (mioprob.h) with the handler "Presolve event handler" and keeps the rows
// newly marked modified in a first-in first-out queue, each row at most
// once: a row is in the queue only while its modified flag is set, and the
// flag is cleared when the row leaves the queue. It does so from its
// creation to its freeing, also outside propagation; its owner decides when
// to propagate or drain.
//
// The loop (ZLMI_propagate_queue) takes rows from a queue and propagates
// them; the bound changes mark the rows of the changed columns, which come
// back to the same queue unless they are in it already. Then the further
// stages run in this order: cones, symmetry, implications of fixed
// variables and the objective cutoff, and the loop repeats while rows have
// been queued and no conflict was found. The row, cone and implication
// stages are not entered once the infeasible flag is set in a pass; the
// symmetry and objective stages are (they see the flag and do nothing).
// With an empty queue at the start the other stages still run once.
//
// All operations answer 0 or the first error (1, out of space, or a
// handler's or stage's error). A conflict is reported only through the
// infeasible flag (one byte, set to 1). After an error the queue may still
// hold rows whose flags are set; the owner frees or drains the watcher.
// A watcher belongs to one box and the one thread that uses it.
#ifndef ZOLMA_CMIO_CONWATCH_H
#define ZOLMA_CMIO_CONWATCH_H

#include <cstdint>

#include "cmio/include/array.h"
#include "cmio/include/event.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"

struct ZLMI_conwatch {
  ZLMI_intqueue *queue = nullptr;  // rows by their number in the box
  ZLMI_eventhandler *handler = nullptr;
  ZLMI_propbox *problem = nullptr;  // not owned
};

// A stage of the loop after the rows: it tightens bounds through
// ZLMI_propbox_setbound (or marks the changed columns), so that the rows
// it touches are queued, and sets *infeasible when it proves the box empty.
struct ZLMI_propstage {
  int32_t (*run)(void *user, ZLMI_propbox *box, char *infeasible) = nullptr;
  void *user = nullptr;
};

// The stages a caller has; an absent one (run null) is passed over. The
// cone stage is ZLMI_conestage_run (miocone.h); the objective cutoff stage
// is the cutoff row of objprop.h.
struct ZLMI_propstages {
  ZLMI_propstage cones, symmetry, implications, objcutoff;
};

// Builds the watcher with its queue and handler and subscribes it to the
// box's row-modified event. On failure the partly built watcher is left in
// out for ZLMI_conwatch_free.
int32_t ZLMI_conwatch_create(ZLMI_propbox *box, ZLMI_conwatch **out);
// Unsubscribes and frees the handler, the queue and the record; null
// accepted.
void ZLMI_conwatch_free(ZLMI_conwatch **watch);
// The handler's callback (user is the watcher): a row whose flag is set is
// queued already; any other row is pushed onto the queue. 1 when the
// queue cannot grow.
int32_t ZLMI_conwatch_onmodified(void *user, const ZLMI_event *ev);
// Pops every row left in the queue and clears its flag.
void ZLMI_conwatch_drain(ZLMI_conwatch *watch);
// The loop on the watcher's queue and box with the given stages (or none),
// then the queue drained; an error of the loop is answered undrained.
int32_t ZLMI_conwatch_propagate(ZLMI_conwatch *watch, const ZLMI_settings &s,
                                const ZLMI_propstages *stages, char *infeasible, int64_t *work);

// The propagation loop on the rows of queue (their flags set) and the box.
// changes, when given, grows by the bounds tightened by rows, work by the
// row entries visited. budget, when not negative, limits the rows taken
// from the queue in all: when it is used up the loop ends and the rows
// still queued keep their flags.
int32_t ZLMI_propagate_queue(const ZLMI_settings &s, ZLMI_propbox *box, ZLMI_intqueue *queue,
                             const ZLMI_propstages *stages, char *infeasible, int64_t *work,
                             int64_t *changes, int64_t budget);
// One propagation of every row of the box marked modified: a temporary
// watcher queues them in position order, the loop runs, and the watcher
// goes (on every way out). Rows still queued when a conflict or the budget
// ended the loop keep their flags.
int32_t ZLMI_propagate_marked(const ZLMI_settings &s, ZLMI_propbox *box,
                              const ZLMI_propstages *stages, char *infeasible, int64_t *changes,
                              int64_t budget);

#endif
