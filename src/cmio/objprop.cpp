// The objective cutoff row in bound propagation (see objprop.h).
//
// For the row c'x <= r with minimal activity m (c_j l_j for c_j > 0, c_j u_j
// for c_j < 0), a variable with c_j > 0 obeys x_j <= l_j + (r - m) / c_j, one
// with c_j < 0 obeys x_j >= u_j - (r - m) / |c_j|. With one infinite term
// only that variable is limited, by the finite rest of the activity.
#include "cmio/include/objprop.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "cmio/include/miores.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr const char *handlername = "Objective cutoff event handler";

double scale(double v) { return std::max(1.0, std::fabs(v)); }

// The term of variable j in the minimal activity at bounds l, u.
double term(double c, double l, double u) { return c > 0 ? c * l : c * u; }

void addterm(ZLMI_objprop *op, double t, int32_t count)
{
  if (std::isinf(t)) {
    op->ninf += count;
  } else {
    op->finite += count * t;
    op->magnitude += count * std::fabs(t);
  }
}

void recompute(ZLMI_objprop *op)
{
  const ZLMI_propbox &box = *op->box;
  op->finite = op->magnitude = 0.0;
  op->ninf = 0;
  for (int32_t j : op->ind) addterm(op, term(box.prob->c[j], box.lb[j], box.ub[j]), 1);
}

// A bound of the minimal activity's side changed: the old term leaves, the
// new one comes in.
int32_t onbound(void *user, const ZLMI_event *ev)
{
  ZLMI_objprop *op = static_cast<ZLMI_objprop *>(user);
  const int32_t j = ZLMI_event_getvar(ev);
  const double c = op->box->prob->c[j];
  const bool lower = ZLMI_event_gettype(ev) == ZLMI_EVENTTYPE_LBCHANGED;
  if (c == 0.0 || lower != (c > 0)) return ZLMI_RES_OK;
  const double now = lower ? op->box->lb[j] : op->box->ub[j];
  addterm(op, c * ZLMI_event_getvalue(ev), -1);
  addterm(op, c * now, 1);
  op->moved = true;
  return ZLMI_RES_OK;
}

}  // namespace

int32_t ZLMI_objprop_make(ZLMI_propbox *box, const ZLMI_settings &s, double cutoff,
                          ZLMI_objprop **out)
{
  *out = nullptr;
  const ZLMI_prob &p = *box->prob;
  if (!std::isfinite(cutoff) || p.quadobj) return ZLMI_RES_OK;
  *out = new (std::nothrow) ZLMI_objprop;
  if (!*out) return ZLMI_RES_ERR_SPACE;
  ZLMI_objprop *op = *out;
  op->box = box;
  op->s = &s;
  op->side = cutoff - p.cfix;
  try {
    for (int32_t j = 0; j < p.numvar; ++j)
      if (p.c[j] != 0.0) op->ind.push_back(j);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  recompute(op);
  if (int32_t r = ZLMI_eventhandler_create(onbound, op, handlername, &op->handler)) return r;
  if (int32_t r =
          ZLMI_eventdispatcher_subscribe(&box->events, op->handler, ZLMI_EVENTTYPE_LBCHANGED))
    return r;
  return ZLMI_eventdispatcher_subscribe(&box->events, op->handler, ZLMI_EVENTTYPE_UBCHANGED);
}

void ZLMI_objprop_free(ZLMI_objprop **op)
{
  ZLMI_objprop *o = *op;
  if (!o) return;
  if (o->handler) {
    ZLMI_eventdispatcher_unsubscribe(&o->box->events, o->handler, ZLMI_EVENTTYPE_LBCHANGED);
    ZLMI_eventdispatcher_unsubscribe(&o->box->events, o->handler, ZLMI_EVENTTYPE_UBCHANGED);
  }
  ZLMI_eventhandler_free(&o->handler);
  delete o;
  *op = nullptr;
}

ZLMI_propstage ZLMI_objprop_stage(ZLMI_objprop *op)
{
  ZLMI_propstage st;
  if (op) st = {ZLMI_objprop_run, op};
  return st;
}

int32_t ZLMI_objprop_run(void *user, ZLMI_propbox *box, char *infeasible)
{
  ZLMI_objprop *op = static_cast<ZLMI_objprop *>(user);
  if (*infeasible || !op->moved || op->ninf > 1) return ZLMI_RES_OK;
  // The incremental slack, less a margin for its drift, still covers every
  // term of the last look: nothing can tighten.
  const double drift = 1e-9 * (op->magnitude + std::fabs(op->side));
  if (op->ninf == 0 && op->side - op->finite - drift >= op->maxterm) return ZLMI_RES_OK;
  op->moved = false;
  ++op->looks;
  recompute(op);
  if (op->ninf > 1) return ZLMI_RES_OK;
  const ZLMI_settings &s = *op->s;
  const double *c = box->prob->c.data();
  // The rounding error of the sums is far below 1e-12 of their terms' size.
  const double err = 1e-12 * (op->magnitude + std::fabs(op->side));
  if (op->ninf == 0 && op->finite > op->side + s.feastol * scale(op->side) + err) {
    *infeasible = 1;
    return ZLMI_RES_OK;
  }
  op->maxterm = 0.0;
  for (int32_t j : op->ind) {
    const double a = c[j], t = term(a, box->lb[j], box->ub[j]);
    // The rest of the activity without j's term.
    double rest = inf;
    if (std::isinf(t))
      rest = op->finite;
    else if (op->ninf == 0)
      rest = op->finite - t;
    if (std::isfinite(rest)) {
      bool crossed = false;
      if (int32_t r = ZLMI_propbox_tighten(box, s, j, (op->side - rest) / a, err / std::fabs(a),
                                           a > 0, -1, &crossed, &op->changes))
        return r;
      if (crossed) {
        *infeasible = 1;
        return ZLMI_RES_OK;
      }
    }
    op->maxterm = std::max(op->maxterm, std::fabs(a) * (box->ub[j] - box->lb[j]));
  }
  // The bounds tightened here are those opposite to the activity's, which
  // stays as it is.
  return ZLMI_RES_OK;
}
