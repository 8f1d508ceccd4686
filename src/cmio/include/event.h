// The event dispatcher: code that changes a problem's rows or bounds tells
// the code that watches them. Watchers register named handlers for the
// event types they need and remove them when done; dispatch is synchronous,
// on the changing thread, before the changing operation returns.
//
// Event types and their payloads (rows and variables by position):
//   1 row modified              the row
//   2 domain reduction by a row the row, the variable
//   3 propagation conflict      the row, the variable or -1
//   4 variable lower bound changed  the variable, the old lower bound
//   5 variable upper bound changed  the variable, the old upper bound
// (type 0 has a list that no event uses).
//
// A handler's nonzero answer (a ZLMI_res_e) stops the dispatch and is
// returned to the changing operation. Handlers subscribed during a dispatch
// are called in the same dispatch. The dispatcher does not own its
// handlers and has no lock: a problem, and so its dispatcher, is used by
// one thread at a time.
#ifndef ZOLMA_CMIO_EVENT_H
#define ZOLMA_CMIO_EVENT_H

#include <cstdint>
#include <string>
#include <vector>

enum ZLMI_eventtype_e : int32_t {
  ZLMI_EVENTTYPE_CONMODIFIED = 1,
  ZLMI_EVENTTYPE_DOMREDUCTION = 2,
  ZLMI_EVENTTYPE_CONFLICT = 3,
  ZLMI_EVENTTYPE_LBCHANGED = 4,
  ZLMI_EVENTTYPE_UBCHANGED = 5,
  ZLMI_EVENTTYPE_NUM = 6,
};

// The event record, valid during the call only: first is the row (types 1
// to 3) or the variable (4, 5); second the variable (2, 3) or the old bound
// (4, 5).
struct ZLMI_event {
  int32_t type = 0;
  int32_t first = -1;
  int32_t secondvar = -1;
  double secondvalue = 0.0;
};

int32_t ZLMI_event_gettype(const ZLMI_event *ev);
// The row for types 1 to 3, -1 otherwise.
int32_t ZLMI_event_getcon(const ZLMI_event *ev);
// The variable of types 2 and 3 (second field) and 4 and 5 (first), -1
// otherwise.
int32_t ZLMI_event_getvar(const ZLMI_event *ev);
// The old bound of types 4 and 5.
double ZLMI_event_getvalue(const ZLMI_event *ev);

using ZLMI_eventcallback = int32_t (*)(void *user, const ZLMI_event *ev);

struct ZLMI_eventhandler {
  std::string name;
  ZLMI_eventcallback callback = nullptr;
  void *user = nullptr;  // not owned
};

// Makes a handler with a copy of the name; 1 when out of space.
int32_t ZLMI_eventhandler_create(ZLMI_eventcallback callback, void *user, const char *name,
                                 ZLMI_eventhandler **out);
// Frees the handler (a null one is ignored) and nulls the pointer.
void ZLMI_eventhandler_free(ZLMI_eventhandler **handler);

struct ZLMI_eventdispatcher {
  std::vector<ZLMI_eventhandler *> lists[ZLMI_EVENTTYPE_NUM];
};

// Makes an empty dispatcher; 1 when out of space.
int32_t ZLMI_eventdispatcher_create(ZLMI_eventdispatcher **out);
// Frees the dispatcher (not its handlers) and nulls the pointer.
void ZLMI_eventdispatcher_free(ZLMI_eventdispatcher **dispatcher);
// Appends the handler to the type's list; 1 when out of space.
int32_t ZLMI_eventdispatcher_subscribe(ZLMI_eventdispatcher *d, ZLMI_eventhandler *handler,
                                       int32_t type);
// Removes the handler's first entry in the type's list, the last entry
// taking its place; a handler not in the list changes nothing.
void ZLMI_eventdispatcher_unsubscribe(ZLMI_eventdispatcher *d, ZLMI_eventhandler *handler,
                                      int32_t type);
int32_t ZLMI_eventdispatcher_getnumhandlers(const ZLMI_eventdispatcher *d, int32_t type);
ZLMI_eventhandler *const *ZLMI_eventdispatcher_gethandlers(const ZLMI_eventdispatcher *d,
                                                           int32_t type);
// Dispatches the events; 0 when every handler answered 0, else the first
// nonzero answer.
int32_t ZLMI_eventdispatcher_raiseconmodified(ZLMI_eventdispatcher *d, int32_t con);
// Type 1 to a list taken beforehand, with a fixed count.
int32_t ZLMI_eventdispatcher_raiseconmodifiedlist(ZLMI_eventhandler *const *handlers, int32_t count,
                                                  int32_t con);
int32_t ZLMI_eventdispatcher_raisedomreduction(ZLMI_eventdispatcher *d, int32_t con, int32_t var);
int32_t ZLMI_eventdispatcher_raiseconflict(ZLMI_eventdispatcher *d, int32_t con, int32_t var);
int32_t ZLMI_eventdispatcher_raiselbchanged(ZLMI_eventdispatcher *d, int32_t var, double old);
int32_t ZLMI_eventdispatcher_raiseubchanged(ZLMI_eventdispatcher *d, int32_t var, double old);

#endif
