// The conflict store's history kept from a box's events: on seeded
// problems propagated until a fixpoint or a conflict, it must read exactly
// as the box's own trail, reasons and conflict included.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "cmio/include/conflict.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"
#include "cmio/mioload.h"

namespace {

// Gives one propagation box two recorders and requires them to agree: the box writes one trail
// itself through its trail pointer, while a conflict store's history builds the other from the
// box's events. Both must be connected before the first bound change, or the trails start at
// different points. The tests then check that resetting, detaching or freeing the store ends the
// recording and leaves no handler on the box.
constexpr double inf = std::numeric_limits<double>::infinity();

using mioload::makeprob;

const ZLMI_settings settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);

void expectsametrail(const ZLMI_proptrail &a, const ZLMI_proptrail &b)
{
  // Sizes must match before the loop, which indexes b by a's length. Bounds are then compared
  // exactly, since both trails should hold the very same doubles.
  ASSERT_EQ(a.entries.size(), b.entries.size());
  for (size_t k = 0; k < a.entries.size(); ++k) {
    EXPECT_EQ(a.entries[k].j, b.entries[k].j) << k;
    EXPECT_EQ(a.entries[k].oldbound, b.entries[k].oldbound) << k;
    EXPECT_EQ(a.entries[k].newbound, b.entries[k].newbound) << k;
    EXPECT_EQ(a.entries[k].islower, b.entries[k].islower) << k;
    EXPECT_EQ(a.entries[k].reason, b.entries[k].reason) << k;
  }
  EXPECT_EQ(a.conflictrow, b.conflictrow);
  EXPECT_EQ(a.conflictvar, b.conflictvar);
}

}  // namespace

TEST(ConflictHistory, EventsGiveTheBoxsOwnTrail)
{
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> coef(-3, 3), side(-2, 4);
  int32_t conflicts = 0, reasons = 0;
  for (int trial = 0; trial < 40; ++trial) {
    const int32_t n = 6, m = 5;
    std::vector<std::vector<double>> rows(m, std::vector<double>(n));
    for (auto &r : rows)
      for (double &a : r) a = coef(rng);
    std::vector<double> rlo(m, -inf), rup(m);
    for (int32_t i = 0; i < m; ++i) rup[i] = side(rng);
    // Row 0 gets both sides. When its drawn upper side is below 1, say -2, no point can satisfy
    // it, which helps the trials reach conflicts.
    rlo[0] = 1;
    std::vector<char> isint(n);
    for (int32_t j = 0; j < n; ++j) isint[j] = j % 2;
    ZLMI_prob p =
        makeprob(rows, rlo, rup, std::vector<double>(n, 0.0), std::vector<double>(n, 3.0), isint);
    // The box works on these arrays through raw pointers, so they must outlive it and not be
    // resized; p keeps the original bounds.
    std::vector<double> lb = p.lb, ub = p.ub;
    ZLMI_propbox box;
    ASSERT_EQ(ZLMI_propbox_init(&box, p, nullptr, lb.data(), ub.data()), 0);
    ZLMI_proptrail own;
    box.trail = &own;
    // Odd trials use a nonzero row offset, so the two recorders must also agree on reasons and
    // conflict row under an offset.
    box.rowoffset = trial % 2 ? 7 : 0;
    ZLMI_conflictstore store;
    ZLMI_conflictstore_init(&store, p);
    ASSERT_EQ(ZLMI_conflicthist_attach(&store.history, &box), 0);
    EXPECT_EQ(ZLMI_eventdispatcher_getnumhandlers(&box.events, ZLMI_EVENTTYPE_DOMREDUCTION), 1);
    EXPECT_EQ(ZLMI_eventdispatcher_gethandlers(&box.events, ZLMI_EVENTTYPE_CONFLICT)[0]->name,
              "Domprop conflict event handler");
    // A branching change first (no reason), then rounds of propagation.
    ASSERT_EQ(ZLMI_var_setub(&box, trial % n, 1.0), 0);
    char infeasible = 0;
    // A round without changes is a fixpoint. The cap of 10 bounds the work, and the trails must
    // agree even if it is reached first.
    for (int round = 0; round < 10 && !infeasible; ++round) {
      int64_t changes = 0;
      for (int32_t i = 0; i < m && !infeasible; ++i)
        ASSERT_EQ(ZLMI_con_propagate(&box, i, settings, &infeasible, &changes, nullptr, true), 0);
      if (changes == 0) break;
    }
    expectsametrail(store.history.trail, own);
    EXPECT_EQ(store.history.trail.entries[0].reason, -1);
    conflicts += infeasible ? 1 : 0;
    for (const ZLMI_conflictentry &e : store.history.trail.entries) reasons += e.reason >= 0;

    // Reset and detach: nothing recorded after either.
    ZLMI_conflictstore_resethistory(&store);
    EXPECT_TRUE(store.history.trail.entries.empty());
    EXPECT_EQ(store.history.trail.conflictrow, -1);
    EXPECT_EQ(store.history.trail.conflictvar, -1);
    ZLMI_conflicthist_detach(&store.history);
    for (int32_t t = 2; t <= 5; ++t)
      EXPECT_EQ(ZLMI_eventdispatcher_getnumhandlers(&box.events, t), 0);
    ASSERT_EQ(ZLMI_var_setlb(&box, 0, 0.5), 0);
    EXPECT_TRUE(store.history.trail.entries.empty());
  }
  // The seeds reach both conflicts and reductions by rows.
  EXPECT_GT(conflicts, 0);
  EXPECT_GT(reasons, 20);
}

TEST(ConflictHistory, FreeingTheStoreDetachesItsHistory)
{
  ZLMI_prob p = makeprob({{1, 1}}, {-inf}, {1}, {0, 0}, {1, 1}, {1, 1});
  std::vector<double> lb = p.lb, ub = p.ub;
  ZLMI_propbox box;
  ASSERT_EQ(ZLMI_propbox_init(&box, p, nullptr, lb.data(), ub.data()), 0);
  ZLMI_conflictstore *store = nullptr;
  ASSERT_EQ(ZLMI_conflictstore_create(p, &store), 0);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(ZLMI_conflictstore_getnumrows(*store), 0);
  ASSERT_EQ(ZLMI_conflicthist_attach(&store->history, &box), 0);
  // With x0 + x1 <= 1, raising x0 to 1 leaves x1 <= 0, so propagating row 0 adds exactly one more
  // entry, for x1 with reason 0.
  ASSERT_EQ(ZLMI_var_setlb(&box, 0, 1.0), 0);
  char infeasible = 0;
  ASSERT_EQ(ZLMI_con_propagate(&box, 0, settings, &infeasible, nullptr, nullptr, true), 0);
  ASSERT_EQ(store->history.trail.entries.size(), 2u);
  EXPECT_EQ(store->history.trail.entries[1].j, 1);
  EXPECT_EQ(store->history.trail.entries[1].reason, 0);
  // The box outlives the store here, so a handler left subscribed would point into freed memory.
  ZLMI_conflictstore_free(&store);
  EXPECT_EQ(store, nullptr);
  for (int32_t t = 2; t <= 5; ++t)
    EXPECT_EQ(ZLMI_eventdispatcher_getnumhandlers(&box.events, t), 0);
  // The pointer is null by now, and a second free must be harmless.
  ZLMI_conflictstore_free(&store);
}
