// The event dispatcher (see event.h).
#include "cmio/include/event.h"

#include <new>

#include "cmio/include/miores.h"

namespace {

// Calls the type's handlers in order, reading the list again after each
// call, so that handlers subscribed meanwhile are called too.
int32_t dispatch(ZLMI_eventdispatcher *d, const ZLMI_event &ev)
{
  const std::vector<ZLMI_eventhandler *> &list = d->lists[ev.type];
  for (size_t i = 0; i < list.size(); ++i) {
    ZLMI_eventhandler *h = list[i];
    if (int32_t r = h->callback(h->user, &ev)) return r;
  }
  return ZLMI_RES_OK;
}

}  // namespace

int32_t ZLMI_event_gettype(const ZLMI_event *ev) { return ev->type; }

int32_t ZLMI_event_getcon(const ZLMI_event *ev)
{
  // This is a range test, so it relies on the numeric order of the event types: every type from
  // the first to the last named here must keep its con in first. Other types give -1.
  return ev->type >= ZLMI_EVENTTYPE_CONMODIFIED && ev->type <= ZLMI_EVENTTYPE_CONFLICT ? ev->first
                                                                                       : -1;
}

int32_t ZLMI_event_getvar(const ZLMI_event *ev)
{
  // The slot depends on the type: where first already holds the con, the var sits in secondvar,
  // while bound changes keep it in first. A raiselbchanged for var 7 stores {7, -1}, so 7 is
  // returned here.
  switch (ev->type) {
  case ZLMI_EVENTTYPE_DOMREDUCTION:
  case ZLMI_EVENTTYPE_CONFLICT: return ev->secondvar;
  case ZLMI_EVENTTYPE_LBCHANGED:
  case ZLMI_EVENTTYPE_UBCHANGED: return ev->first;
  default: return -1;
  }
}

// For bound changes this is the old value given to the raise call; the other raise functions store
// 0.0.
double ZLMI_event_getvalue(const ZLMI_event *ev) { return ev->secondvalue; }

int32_t ZLMI_eventhandler_create(ZLMI_eventcallback callback, void *user, const char *name,
                                 ZLMI_eventhandler **out)
{
  *out = nullptr;
  try {
    auto *h = new ZLMI_eventhandler;
    // A null name is stored as an empty one.
    h->name = name ? name : "";
    h->callback = callback;
    h->user = user;
    *out = h;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

void ZLMI_eventhandler_free(ZLMI_eventhandler **handler)
{
  // Deleting null does nothing, so an empty handle may be passed. The lists are not searched here,
  // so unsubscribe the handler first.
  delete *handler;
  *handler = nullptr;
}

int32_t ZLMI_eventdispatcher_create(ZLMI_eventdispatcher **out)
{
  *out = new (std::nothrow) ZLMI_eventdispatcher;
  return *out ? ZLMI_RES_OK : ZLMI_RES_ERR_SPACE;
}

void ZLMI_eventdispatcher_free(ZLMI_eventdispatcher **dispatcher)
{
  delete *dispatcher;
  *dispatcher = nullptr;
}

int32_t ZLMI_eventdispatcher_subscribe(ZLMI_eventdispatcher *d, ZLMI_eventhandler *handler,
                                       int32_t type)
{
  try {
    // The list keeps the bare pointer, so the handler must outlive its subscription. Duplicates
    // are not filtered: a handler subscribed twice is called twice per event.
    d->lists[type].push_back(handler);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

void ZLMI_eventdispatcher_unsubscribe(ZLMI_eventdispatcher *d, ZLMI_eventhandler *handler,
                                      int32_t type)
{
  std::vector<ZLMI_eventhandler *> &list = d->lists[type];
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == handler) {
      // The last entry fills the gap, which avoids shifting but changes the call order: removing A
      // from [A, B, C] leaves [C, B]. Only the first match goes, and an absent handler is ignored.
      list[i] = list.back();
      list.pop_back();
      return;
    }
}

int32_t ZLMI_eventdispatcher_getnumhandlers(const ZLMI_eventdispatcher *d, int32_t type)
{
  return static_cast<int32_t>(d->lists[type].size());
}

ZLMI_eventhandler *const *ZLMI_eventdispatcher_gethandlers(const ZLMI_eventdispatcher *d,
                                                           int32_t type)
{
  // The pointer is valid only until the list next grows or shrinks, and may be null for an empty
  // list, so pair it with the count.
  return d->lists[type].data();
}

int32_t ZLMI_eventdispatcher_raiseconmodified(ZLMI_eventdispatcher *d, int32_t con)
{
  if (d->lists[ZLMI_EVENTTYPE_CONMODIFIED].empty()) return ZLMI_RES_OK;
  return dispatch(d, {ZLMI_EVENTTYPE_CONMODIFIED, con, -1, 0.0});
}

int32_t ZLMI_eventdispatcher_raiseconmodifiedlist(ZLMI_eventhandler *const *handlers, int32_t count,
                                                  int32_t con)
{
  const ZLMI_event ev{ZLMI_EVENTTYPE_CONMODIFIED, con, -1, 0.0};
  // Unlike dispatch, this walks a fixed count of the caller's array, and a nonzero result likewise
  // skips the remaining handlers.
  for (int32_t i = 0; i < count; ++i)
    if (int32_t r = handlers[i]->callback(handlers[i]->user, &ev)) return r;
  return ZLMI_RES_OK;
}

int32_t ZLMI_eventdispatcher_raisedomreduction(ZLMI_eventdispatcher *d, int32_t con, int32_t var)
{
  if (d->lists[ZLMI_EVENTTYPE_DOMREDUCTION].empty()) return ZLMI_RES_OK;
  return dispatch(d, {ZLMI_EVENTTYPE_DOMREDUCTION, con, var, 0.0});
}

int32_t ZLMI_eventdispatcher_raiseconflict(ZLMI_eventdispatcher *d, int32_t con, int32_t var)
{
  if (d->lists[ZLMI_EVENTTYPE_CONFLICT].empty()) return ZLMI_RES_OK;
  return dispatch(d, {ZLMI_EVENTTYPE_CONFLICT, con, var, 0.0});
}

int32_t ZLMI_eventdispatcher_raiselbchanged(ZLMI_eventdispatcher *d, int32_t var, double old)
{
  if (d->lists[ZLMI_EVENTTYPE_LBCHANGED].empty()) return ZLMI_RES_OK;
  // The var goes into first and secondvar stays -1, matching what the getters read.
  return dispatch(d, {ZLMI_EVENTTYPE_LBCHANGED, var, -1, old});
}

int32_t ZLMI_eventdispatcher_raiseubchanged(ZLMI_eventdispatcher *d, int32_t var, double old)
{
  if (d->lists[ZLMI_EVENTTYPE_UBCHANGED].empty()) return ZLMI_RES_OK;
  return dispatch(d, {ZLMI_EVENTTYPE_UBCHANGED, var, -1, old});
}
