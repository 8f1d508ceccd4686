// Row watchers and the propagation loop: the containers' order and growth,
// the watcher's queue (first in, first out, each row once), the stages of
// the loop, and propagation and probing through the queue of changed rows
// against a dense reference that sweeps every row to a fixpoint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cmio/include/array.h"
#include "cmio/include/conwatch.h"
#include "cmio/include/mioopt.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"
#include "cmio/mioload.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

using mioload::makeprob;

const ZLMI_settings settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);

TEST(MioArray, QueueIsFirstInFirstOutAndArraysDoubleTheirCapacity)
{
  ZLMI_intqueue *q = nullptr;
  ASSERT_EQ(ZLMI_queue_create(&q), 0);
  std::vector<int32_t> out;
  int32_t v = -1;
  for (int32_t i : {1, 2, 3}) ASSERT_EQ(ZLMI_queue_push(q, i), 0);
  ASSERT_TRUE(ZLMI_intqueue_pop(q, &v));
  out.push_back(v);
  ASSERT_EQ(ZLMI_queue_push(q, 4), 0);
  while (ZLMI_intqueue_pop(q, &v)) out.push_back(v);
  EXPECT_EQ(out, (std::vector<int32_t>{1, 2, 3, 4}));
  v = -7;
  EXPECT_FALSE(ZLMI_intqueue_pop(q, &v));
  EXPECT_EQ(v, -7);
  EXPECT_TRUE(ZLMI_queue_empty(q));
  ZLMI_queue_free(&q);
  EXPECT_EQ(q, nullptr);

  ZLMI_array *a = nullptr;
  ASSERT_EQ(ZLMI_array_create(&a), 0);
  EXPECT_EQ(a->capacity, 0);
  std::vector<int32_t> caps;
  int32_t items[5];
  for (int32_t &item : items) {
    ASSERT_EQ(ZLMI_array_push(a, static_cast<void *>(&item)), 0);
    caps.push_back(a->capacity);
  }
  EXPECT_EQ(caps, (std::vector<int32_t>{1, 2, 4, 4, 8}));
  EXPECT_EQ(a->items[4], &items[4]);
  ZLMI_array_free(&a);

  ZLMI_queue *pq = nullptr;
  ASSERT_EQ(ZLMI_queue_create(&pq), 0);
  ASSERT_EQ(ZLMI_queue_push(pq, static_cast<void *>(&items[1])), 0);
  ASSERT_EQ(ZLMI_queue_push(pq, static_cast<void *>(&items[0])), 0);
  void *p = nullptr;
  ASSERT_TRUE(ZLMI_ptrqueue_pop(pq, &p));
  EXPECT_EQ(p, &items[1]);
  ZLMI_queue_free(&pq);
}

// Four rows over four variables: x0 + x1 <= 3, x1 + x2 <= 3, x2 + x3 <= 3,
// x0 + x3 >= 0, integers in [0, 5].
ZLMI_prob chain()
{
  return makeprob({{1, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 1}, {1, 0, 0, 1}}, {-inf, -inf, -inf, 0},
                  {3, 3, 3, inf}, {0, 0, 0, 0}, {5, 5, 5, 5}, {1, 1, 1, 1});
}

std::vector<int32_t> popall(ZLMI_conwatch *w)
{
  std::vector<int32_t> rows;
  int32_t row = -1;
  while (ZLMI_intqueue_pop(w->queue, &row)) rows.push_back(row);
  return rows;
}

TEST(MioConwatch, QueuesEachModifiedRowOnceInTheOrderFirstMarked)
{
  ZLMI_prob p = chain();
  std::vector<double> lb(p.lb), ub(p.ub);
  ZLMI_propbox box;
  ASSERT_EQ(ZLMI_propbox_init(&box, p, nullptr, lb.data(), ub.data()), 0);
  box.modified[3] = 1;  // marked before the watcher exists
  ZLMI_conwatch *w = nullptr;
  ASSERT_EQ(ZLMI_conwatch_create(&box, &w), 0);
  EXPECT_EQ(w->handler->name, "Presolve event handler");
  ASSERT_EQ(ZLMI_eventdispatcher_getnumhandlers(&box.events, ZLMI_EVENTTYPE_CONMODIFIED), 1);
  for (int32_t row : {2, 0, 2, 3, 1, 0}) ASSERT_EQ(ZLMI_con_setmodified(&box, row, 1), 0);
  EXPECT_TRUE(box.changed);
  EXPECT_EQ(popall(w), (std::vector<int32_t>{2, 0, 1}));

  // A bound change marks its column's rows in column order; rows marked
  // already are not queued again.
  for (int32_t i = 0; i < p.numcon; ++i) box.modified[i] = 0;
  box.modified[1] = 1;
  ASSERT_EQ(ZLMI_propbox_setbound(&box, 2, 1.0, true, -1), 0);  // x2's rows are 1 and 2
  ASSERT_EQ(ZLMI_propbox_setbound(&box, 3, 1.0, true, -1), 0);  // x3's rows are 2 and 3
  EXPECT_EQ(ub[2], 1.0);
  EXPECT_EQ(popall(w), (std::vector<int32_t>{2, 3}));

  // Draining clears the flags of the rows it pops.
  for (int32_t i = 0; i < p.numcon; ++i) box.modified[i] = 0;
  ASSERT_EQ(ZLMI_con_setmodified(&box, 0, 1), 0);
  ZLMI_conwatch_drain(w);
  EXPECT_TRUE(ZLMI_queue_empty(w->queue));
  EXPECT_EQ(box.modified[0], 0);
  ZLMI_conwatch_free(&w);
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(ZLMI_eventdispatcher_getnumhandlers(&box.events, ZLMI_EVENTTYPE_CONMODIFIED), 0);
}

TEST(MioConwatch, AMarkRefusedByAWatcherLeavesTheRowUnmarked)
{
  ZLMI_prob p = chain();
  std::vector<double> lb(p.lb), ub(p.ub);
  ZLMI_propbox box;
  ASSERT_EQ(ZLMI_propbox_init(&box, p, nullptr, lb.data(), ub.data()), 0);
  // A watcher that answers 7 for row 1 and sees whether the row was marked.
  struct seen {
    std::vector<std::pair<int32_t, bool>> calls;
    const ZLMI_propbox *box;
  } log{{}, &box};
  const auto watch = [](void *user, const ZLMI_event *ev) -> int32_t {
    auto *l = static_cast<seen *>(user);
    const int32_t row = ZLMI_event_getcon(ev);
    l->calls.push_back({row, ZLMI_con_ismodified(*l->box, row)});
    return row == 1 ? 7 : 0;
  };
  ZLMI_eventhandler *h = nullptr;
  ASSERT_EQ(ZLMI_eventhandler_create(watch, &log, "watch", &h), 0);
  ASSERT_EQ(ZLMI_eventdispatcher_subscribe(&box.events, h, ZLMI_EVENTTYPE_CONMODIFIED), 0);
  EXPECT_EQ(ZLMI_con_setmodified(&box, 0, 1), 0);
  EXPECT_EQ(ZLMI_con_setmodified(&box, 0, 1), 0);
  EXPECT_EQ(ZLMI_con_setmodified(&box, 1, 1), 7);
  EXPECT_TRUE(ZLMI_con_ismodified(box, 0));
  EXPECT_FALSE(ZLMI_con_ismodified(box, 1));
  EXPECT_TRUE(box.changed);
  // Clearing raises nothing.
  EXPECT_EQ(ZLMI_con_setmodified(&box, 0, 0), 0);
  EXPECT_FALSE(ZLMI_con_ismodified(box, 0));
  EXPECT_EQ(log.calls, (std::vector<std::pair<int32_t, bool>>{{0, false}, {0, true}, {1, false}}));
  ZLMI_eventdispatcher_unsubscribe(&box.events, h, ZLMI_EVENTTYPE_CONMODIFIED);
  ZLMI_eventhandler_free(&h);
}

TEST(MioConwatch, PropagationThroughTheWatcherLeavesNoRowMarked)
{
  ZLMI_prob p = chain();
  std::vector<double> lb(p.lb), ub(p.ub);
  ZLMI_propbox box;
  ASSERT_EQ(ZLMI_propbox_init(&box, p, nullptr, lb.data(), ub.data()), 0);
  ZLMI_conwatch *w = nullptr;
  ASSERT_EQ(ZLMI_conwatch_create(&box, &w), 0);
  // x1 >= 2 gives x0 <= 1 and x2 <= 1, and the rows of x0 and x2 come
  // after: x1 <= 3 and x3 <= 3.
  ASSERT_EQ(ZLMI_propbox_setbound(&box, 1, 2.0, false, -1), 0);
  char infeasible = 1;
  int64_t work = 0;
  ASSERT_EQ(ZLMI_conwatch_propagate(w, settings, nullptr, &infeasible, &work), 0);
  EXPECT_EQ(infeasible, 0);
  EXPECT_GT(work, 0);
  EXPECT_EQ(ub, (std::vector<double>{1, 3, 1, 3}));
  EXPECT_TRUE(ZLMI_queue_empty(w->queue));
  EXPECT_EQ(std::count(box.modified.begin(), box.modified.end(), 1), 0);
  ZLMI_conwatch_free(&w);

  // propagate_marked picks up rows marked without a watcher, in position
  // order, and leaves no handler behind.
  std::fill(box.modified.begin(), box.modified.end(), 0);
  ASSERT_EQ(ZLMI_propbox_setbound(&box, 2, 1.0, false, -1), 0);
  ASSERT_EQ(ZLMI_propagate_marked(settings, &box, nullptr, &infeasible, nullptr, -1), 0);
  EXPECT_EQ(infeasible, 0);
  EXPECT_EQ(ub[3], 2.0);
  EXPECT_EQ(ZLMI_eventdispatcher_getnumhandlers(&box.events, ZLMI_EVENTTYPE_CONMODIFIED), 0);
}

// Counts the calls of each stage and sees the flag at each call.
struct stagelog {
  std::string calls;
  std::string flags;
  int32_t tightenonce = -1;  // the variable whose upper bound the implication stage lowers once
};

template <char name>
int32_t logstage(void *user, ZLMI_propbox *box, char *infeasible)
{
  stagelog *log = static_cast<stagelog *>(user);
  log->calls += name;
  log->flags += *infeasible ? '1' : '0';
  if (name == 'i' && log->tightenonce >= 0) {
    const int32_t j = log->tightenonce;
    log->tightenonce = -1;
    return ZLMI_propbox_setbound(box, j, box->ub[j] - 1.0, true, -1);
  }
  return 0;
}

ZLMI_propstages logstages(stagelog *log)
{
  ZLMI_propstages st;
  st.cones = {logstage<'c'>, log};
  st.symmetry = {logstage<'s'>, log};
  st.implications = {logstage<'i'>, log};
  st.objcutoff = {logstage<'o'>, log};
  return st;
}

TEST(MioConwatch, LoopStagesRunInOrderAndAConflictSkipsSome)
{
  ZLMI_prob p = chain();
  struct scenario {
    const char *name;
    int32_t tightenonce;  // -1: none
    double x0lower;       // a lower bound set before the loop
    const char *calls, *flags;
  } cases[] = {
      // An empty queue still runs every stage once.
      {"empty queue", -1, 0.0, "csio", "0000"},
      // A stage that queues rows gives a second pass.
      {"stage queues rows", 3, 0.0, "csiocsio", "00000000"},
      // x0 >= 4 with x0 + x1 <= 3 and x1 >= 0 is a conflict in the row
      // stage: symmetry and objective cutoff see it, the others are skipped.
      {"conflict", -1, 4.0, "so", "11"},
  };
  for (const scenario &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> lb(p.lb), ub(p.ub);
    ZLMI_propbox box;
    ASSERT_EQ(ZLMI_propbox_init(&box, p, nullptr, lb.data(), ub.data()), 0);
    if (c.x0lower > 0) ASSERT_EQ(ZLMI_propbox_setbound(&box, 0, c.x0lower, false, -1), 0);
    stagelog log;
    log.tightenonce = c.tightenonce;
    ZLMI_propstages st = logstages(&log);
    char infeasible = 0;
    ASSERT_EQ(ZLMI_propagate_marked(settings, &box, &st, &infeasible, nullptr, -1), 0);
    EXPECT_EQ(log.calls, c.calls);
    EXPECT_EQ(log.flags, c.flags);
    EXPECT_EQ(infeasible, c.x0lower > 0 ? 1 : 0);
  }
}

// The dense reference: every row swept in turn until a sweep changes no
// bound, on integer rows with integer coefficients (exact arithmetic).
// false when a row's activity range misses its sides or a domain empties.
bool densesweep(const ZLMI_prob &p, std::vector<double> &lb, std::vector<double> &ub)
{
  for (bool again = true; again;) {
    again = false;
    for (int32_t i = 0; i < p.numcon; ++i) {
      double mn = 0, mx = 0;
      auto activities = [&]() {
        mn = mx = 0;
        for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
          const double a = p.rowval[k];
          mn += a * (a > 0 ? lb[p.rowind[k]] : ub[p.rowind[k]]);
          mx += a * (a > 0 ? ub[p.rowind[k]] : lb[p.rowind[k]]);
        }
      };
      activities();
      if (mn > p.rup[i] || mx < p.rlo[i]) return false;
      for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
        const int32_t j = p.rowind[k];
        const double a = p.rowval[k];
        const double restmin = mn - a * (a > 0 ? lb[j] : ub[j]);
        const double restmax = mx - a * (a > 0 ? ub[j] : lb[j]);
        double nl = lb[j], nu = ub[j];
        if (std::isfinite(p.rup[i])) {
          const double b = (p.rup[i] - restmin) / a;
          if (a > 0)
            nu = std::min(nu, std::floor(b));
          else
            nl = std::max(nl, std::ceil(b));
        }
        if (std::isfinite(p.rlo[i])) {
          const double b = (p.rlo[i] - restmax) / a;
          if (a > 0)
            nl = std::max(nl, std::ceil(b));
          else
            nu = std::min(nu, std::floor(b));
        }
        if (nl > nu) return false;
        if (nl != lb[j] || nu != ub[j]) {
          again = true;
          lb[j] = nl;
          ub[j] = nu;
          // The activities follow the new bounds for the rest of the row.
          activities();
        }
      }
    }
  }
  return true;
}

// A random sparse problem of integer rows over integer variables in small
// boxes; its last rows (none to two) also form the second row set of a box
// (learned rows), whose propagation must agree with the whole problem's.
struct randomcase {
  ZLMI_prob whole, first, second;
};

randomcase randomprob(std::mt19937 &rng)
{
  std::uniform_int_distribution<int32_t> nvar(4, 9), ncon(2, 8), coef(-4, 4), side(-3, 12),
      width(1, 5);
  const int32_t n = nvar(rng), m = ncon(rng);
  std::vector<std::vector<double>> rows(m, std::vector<double>(n, 0.0));
  std::vector<double> rlo(m), rup(m), lb(n), ub(n);
  for (int32_t i = 0; i < m; ++i) {
    for (int32_t j = 0; j < n; ++j)
      if (rng() % 3 == 0) rows[i][j] = coef(rng);
    const double a = side(rng), b = side(rng);
    const int32_t kind = static_cast<int32_t>(rng() % 3);
    rlo[i] = kind == 0 ? -inf : std::min(a, b);
    rup[i] = kind == 1 ? inf : std::max(a, b);
  }
  for (int32_t j = 0; j < n; ++j) {
    lb[j] = static_cast<double>(static_cast<int32_t>(rng() % 3)) - 1.0;
    ub[j] = lb[j] + width(rng);
  }
  const std::vector<char> isint(n, 1);
  const int32_t k = std::min<int32_t>(m - 1, static_cast<int32_t>(rng() % 3));
  auto part = [&](int32_t from, int32_t to) {
    return makeprob({rows.begin() + from, rows.begin() + to},
                    {rlo.begin() + from, rlo.begin() + to}, {rup.begin() + from, rup.begin() + to},
                    lb, ub, isint);
  };
  return {makeprob(rows, rlo, rup, lb, ub, isint), part(0, m - k), part(m - k, m)};
}

TEST(MioConwatch, QueueOfChangedRowsReachesTheFullSweepsBounds)
{
  std::mt19937 rng(20261219);
  int32_t compared = 0, infeasible = 0;
  for (int32_t trial = 0; trial < 1500; ++trial) {
    SCOPED_TRACE(trial);
    const randomcase rc = randomprob(rng);
    const ZLMI_prob &p = rc.whole;
    // The stable box: every row propagated to a fixpoint.
    std::vector<double> slb(p.lb), sub(p.ub);
    if (!ZLMI_prob_propagate(p, settings, slb.data(), sub.data(), nullptr)) continue;
    {
      std::vector<double> dl(p.lb), du(p.ub);
      ASSERT_TRUE(densesweep(p, dl, du));
      ASSERT_EQ(dl, slb);
      ASSERT_EQ(du, sub);
    }
    // A few branching changes on the stable box, then only the rows of the
    // changed columns are propagated, the problem's and the second set's.
    std::vector<double> lb(slb), ub(sub);
    const int32_t changes = 1 + static_cast<int32_t>(rng() % 4);
    for (int32_t c = 0; c < changes; ++c) {
      const int32_t j = static_cast<int32_t>(rng() % p.numvar);
      if (lb[j] == ub[j]) continue;
      const double split =
          lb[j] + static_cast<double>(rng() % static_cast<uint32_t>(ub[j] - lb[j]));
      if (rng() % 2)
        ub[j] = split;
      else
        lb[j] = split + 1.0;
    }
    std::vector<double> dl(lb), du(ub);
    const bool densefeasible = densesweep(p, dl, du);
    ZLMI_propbox box;
    ASSERT_EQ(ZLMI_propbox_init(&box, rc.first, &rc.second, lb.data(), ub.data()), 0);
    ASSERT_EQ(ZLMI_propbox_numrows(box), p.numcon);
    for (int32_t j = 0; j < p.numvar; ++j)
      if (lb[j] != slb[j] || ub[j] != sub[j]) ASSERT_EQ(ZLMI_propbox_markcolumn(&box, j), 0);
    char flag = 0;
    ASSERT_EQ(ZLMI_propagate_marked(settings, &box, nullptr, &flag, nullptr, -1), 0);
    ASSERT_EQ(flag == 0, densefeasible);
    if (!densefeasible) {
      ++infeasible;
      continue;
    }
    EXPECT_EQ(lb, dl);
    EXPECT_EQ(ub, du);
    EXPECT_EQ(std::count(box.modified.begin(), box.modified.end(), 1), 0);
    ++compared;
  }
  // The random problems reach both outcomes often.
  EXPECT_GT(compared, 200);
  EXPECT_GT(infeasible, 10);
}

// Probing by dense sweeps: each binary of the box set to 0 and to 1 with
// every row swept to a fixpoint; a failed side fixes the binary, two
// feasible sides leave the hull of their boxes, and the box is swept again.
bool denseprobe(const ZLMI_prob &p, std::vector<double> &lb, std::vector<double> &ub)
{
  if (!densesweep(p, lb, ub)) return false;
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (lb[j] != 0.0 || ub[j] != 1.0) continue;
    std::vector<double> l0(lb), u0(ub), l1(lb), u1(ub);
    u0[j] = 0.0;
    l1[j] = 1.0;
    const bool down = densesweep(p, l0, u0), up = densesweep(p, l1, u1);
    if (!down && !up) return false;
    if (!down || !up) {
      lb[j] = ub[j] = down ? 0.0 : 1.0;
    } else {
      for (int32_t k = 0; k < p.numvar; ++k) {
        lb[k] = std::max(lb[k], std::min(l0[k], l1[k]));
        ub[k] = std::min(ub[k], std::max(u0[k], u1[k]));
      }
    }
    if (!densesweep(p, lb, ub)) return false;
  }
  return true;
}

TEST(MioConwatch, ProbingThroughTheColumnQueueMatchesDenseProbing)
{
  std::mt19937 rng(1219);
  int32_t feasible = 0, infeasible = 0;
  for (int32_t trial = 0; trial < 1000; ++trial) {
    SCOPED_TRACE(trial);
    const ZLMI_prob p = randomprob(rng).whole;
    std::vector<double> lb(p.lb), ub(p.ub);
    for (int32_t j = 0; j < p.numvar; j += 2) lb[j] = 0.0, ub[j] = 1.0;
    std::vector<double> dl(lb), du(ub);
    const bool dense = denseprobe(p, dl, du);
    ASSERT_EQ(ZLMI_prob_probe(p, settings, lb.data(), ub.data(), 1000000, nullptr), dense);
    if (!dense) {
      ++infeasible;
      continue;
    }
    ++feasible;
    EXPECT_EQ(lb, dl);
    EXPECT_EQ(ub, du);
  }
  EXPECT_GT(feasible, 100);
  EXPECT_GT(infeasible, 100);
}

TEST(MioConwatch, GlobalBoundChangesPropagateTheRowsOfTheirColumns)
{
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  std::mt19937 rng(2026);
  int32_t compared = 0;
  for (int32_t trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    ZLMI_prob p = randomprob(rng).whole;
    auto o = std::make_unique<ZLMI_zlmi>(task, settings, p);
    // The propagated global box against the dense sweep of the global
    // bounds; a box that propagation empties is given up.
    auto agrees = [&]() {
      std::vector<double> dl(o->glb), du(o->gub);
      const bool feasible = densesweep(p, dl, du);
      zlmi_propagate_global(o.get());
      EXPECT_EQ(o->propbase.valid, feasible);
      if (!feasible || !o->propbase.valid) return false;
      EXPECT_EQ(o->propbase.lb, dl);
      EXPECT_EQ(o->propbase.ub, du);
      return true;
    };
    if (!agrees()) continue;
    // Tightened global bounds (as by reduced-cost fixing), then one
    // loosened (as after a restart), which makes the box anew.
    for (int32_t step = 0; step < 3; ++step) {
      const int32_t j = static_cast<int32_t>(rng() % p.numvar);
      if (step == 2)
        o->glb[j] = p.lb[j];
      else if (o->propbase.lb[j] < o->propbase.ub[j])
        o->gub[j] = o->propbase.ub[j] - 1.0;
      if (!agrees()) break;
      ++compared;
    }
  }
  EXPECT_GT(compared, 100);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

}  // namespace
