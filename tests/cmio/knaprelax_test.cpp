// Binary and knapsack relaxations of rows: hand-made cases, and seeded rows
// over binaries and bounded continuous variables with variable-bound
// relations whose every feasible grid point must meet the knapsack.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "cmio/include/knaprelax.h"
#include "cmio/include/miomem.h"
#include "cmio/include/miorel.h"
#include "cmio/include/miosett.h"
#include "cmio/mioload.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

using mioload::makeprob;

const ZLMI_settings settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);

// The caller's arrays of a knapsack over n positions, and a private
// buffer store.
struct Knap {
  explicit Knap(int32_t n) : coef(n, 0.0), complemented(n, 0), list(n + 8, -1)
  {
    EXPECT_EQ(ZLMI_bufferstore_create(nullptr, &store), 0);
  }
  ~Knap() { ZLMI_bufferstore_free(nullptr, &store); }
  Knap(const Knap &) = delete;
  Knap &operator=(const Knap &) = delete;

  // Coefficient by position over the listed entries (0 elsewhere).
  std::vector<double> dense() const
  {
    std::vector<double> d(coef.size(), 0.0);
    for (int32_t q = 0; q < count; ++q) d[list[q]] = coef[list[q]];
    return d;
  }
  // sum a y over the listed entries at the 0/1 point x.
  double lhs(const std::vector<double> &x) const
  {
    double v = 0.0;
    for (int32_t q = 0; q < count; ++q) {
      const int32_t j = list[q];
      v += coef[j] * (complemented[j] ? 1.0 - x[j] : x[j]);
    }
    return v;
  }

  std::vector<double> coef;
  std::vector<char> complemented;
  std::vector<int32_t> list;
  int32_t count = 0;
  double beta = 0.0;
  bool success = false;
  int64_t work = 0;
  ZLMI_bufferstore *store = nullptr;
};

int32_t binaryrelax(const ZLMI_prob &p, const ZLMI_relations *rels, int32_t row, int32_t side,
                    Knap *k)
{
  return ZLMI_con_binaryrelax(p, rels, p.lb.data(), p.ub.data(), row, k->store, side,
                              k->list.data(), k->coef.data(), k->complemented.data(), &k->beta,
                              &k->count, &k->success, &k->work);
}

int32_t coverrelax(const ZLMI_prob &p, const ZLMI_relations *rels, int32_t row, bool negate,
                   const double *point, bool scale, Knap *k, std::vector<ZLMI_bndchg> *fixings)
{
  bool sorted = false;
  return ZLMI_con_knapsackrelax(settings, k->store, p, rels, p.lb.data(), p.ub.data(), row, negate,
                                nullptr, &sorted, point, nullptr, k->coef.data(),
                                k->complemented.data(), k->list.data(), &k->count, &k->beta, scale,
                                100000, 1e-14, 10000, fixings, &k->work, &k->success);
}

}  // namespace

TEST(KnapRelax, BinaryRowIsComplementedWhereItsCoefficientIsNegative)
{
  // 2x + 3y - 4z <= 5 over binaries: 2x + 3y + 4(1 - z) <= 9.
  ZLMI_prob p = makeprob({{2, 3, -4}}, {-inf}, {5}, {0, 0, 0}, {1, 1, 1}, {1, 1, 1});
  for (bool cover : {false, true}) {
    SCOPED_TRACE(cover);
    Knap k(p.numvar);
    ASSERT_EQ(cover ? coverrelax(p, nullptr, 0, false, nullptr, false, &k, nullptr)
                    : binaryrelax(p, nullptr, 0, 1, &k),
              0);
    ASSERT_TRUE(k.success);
    EXPECT_EQ(k.dense(), (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(k.complemented, (std::vector<char>{0, 0, 1}));
    EXPECT_EQ(k.beta, 9.0);
    EXPECT_GT(k.work, 0);
    // The membership scratch went back zeroed to its pool.
    int32_t *member = nullptr;
    ASSERT_EQ(ZLMI_bufferstore_getarray(k.store, &member, p.numvar, true), 0);
    for (int32_t j = 0; j < p.numvar; ++j) EXPECT_EQ(member[j], 0);
    ZLMI_bufferstore_putarray(k.store, &member, true);
  }
  // The lower side of 1 <= 2x - y: -2x + y <= -1, so 2(1 - x) + y <= 1.
  ZLMI_prob q = makeprob({{2, -1}}, {1}, {inf}, {0, 0}, {1, 1}, {1, 1});
  Knap k(q.numvar);
  ASSERT_EQ(binaryrelax(q, nullptr, 0, -1, &k), 0);
  ASSERT_TRUE(k.success);
  EXPECT_EQ(k.dense(), (std::vector<double>{2, 1}));
  EXPECT_EQ(k.complemented, (std::vector<char>{1, 0}));
  EXPECT_EQ(k.beta, 1.0);
}

TEST(KnapRelax, ContinuousVariablesGoThroughRelationsOrBounds)
{
  // Row x + 2y + w <= 4, y binary, x continuous in [0, 10] with x >= 3z
  // (z binary), w continuous in [1, 5] without relations: 3z + 2y <= 3.
  ZLMI_prob p = makeprob({{1, 2, 0, 1}}, {-inf}, {4}, {0, 0, 0, 1}, {10, 1, 1, 5}, {0, 1, 1, 0});
  ZLMI_relations rels;
  ZLMI_relations_reset(&rels, p.numvar);
  ASSERT_EQ(ZLMI_var_addvlb(&rels, 0, 3.0, 2, 0.0, 0), 0);
  {
    Knap k(p.numvar);
    ASSERT_EQ(binaryrelax(p, &rels, 0, 1, &k), 0);
    ASSERT_TRUE(k.success);
    EXPECT_EQ(k.dense(), (std::vector<double>{0, 2, 3, 0}));
    EXPECT_EQ(k.beta, 3.0);
    EXPECT_EQ(k.count, 2);
  }
  // Without the relation x goes to its lower bound 0: 2y <= 3.
  {
    Knap k(p.numvar);
    ASSERT_EQ(binaryrelax(p, nullptr, 0, 1, &k), 0);
    ASSERT_TRUE(k.success);
    EXPECT_EQ(k.dense(), (std::vector<double>{0, 2, 0, 0}));
    EXPECT_EQ(k.beta, 3.0);
  }
  // With a free x and no relation neither relaxation exists.
  p.lb[0] = -inf;
  for (bool cover : {false, true}) {
    Knap k(p.numvar);
    ASSERT_EQ(cover ? coverrelax(p, nullptr, 0, false, nullptr, false, &k, nullptr)
                    : binaryrelax(p, nullptr, 0, 1, &k),
              0);
    EXPECT_FALSE(k.success);
  }
  // The cover path at a point takes the simple bound where it is tighter
  // than the relation there: at z = 0.1 the relation gives 0.3 < lb 1.
  p.lb[0] = 1.0;
  const double point[] = {2.0, 0.5, 0.1, 1.0};
  Knap k(p.numvar);
  ASSERT_EQ(coverrelax(p, &rels, 0, false, point, false, &k, nullptr), 0);
  ASSERT_TRUE(k.success);
  EXPECT_EQ(k.dense(), (std::vector<double>{0, 2, 0, 0}));
  EXPECT_EQ(k.beta, 2.0);
}

TEST(KnapRelax, CoverPathFixesBinariesThatCannotBeOneAndDropsFixedOnes)
{
  // 6x + 2y - 7z + 2v <= 1 over binaries, v fixed at 1: with z
  // complemented 6x + 2y + 7(1 - z) + 2 <= 8, so 6x + 2y + 7(1 - z) <= 6:
  // 1 - z = 1 is impossible (z >= 1), x stays (6 <= 6).
  ZLMI_prob p = makeprob({{6, 2, -7, 2}}, {-inf}, {1}, {0, 0, 0, 1}, {1, 1, 1, 1}, {1, 1, 1, 1});
  for (bool scale : {false, true}) {
    SCOPED_TRACE(scale);
    Knap k(p.numvar);
    std::vector<ZLMI_bndchg> fixings;
    ASSERT_EQ(coverrelax(p, nullptr, 0, false, nullptr, scale, &k, &fixings), 0);
    ASSERT_TRUE(k.success);
    // The integral scale of (6, 2, -7, 2) is 1: scaling changes nothing.
    EXPECT_EQ(k.beta, 6.0);
    EXPECT_EQ(k.dense(), (std::vector<double>{6, 2, 0, 0}));
    ASSERT_EQ(fixings.size(), 1u);
    EXPECT_EQ(fixings[0].j, 2);
    EXPECT_EQ(fixings[0].lo, 1.0);
  }
  // x itself exceeding beta: 8x + y <= 5 fixes x at 0.
  ZLMI_prob q = makeprob({{8, 1}}, {-inf}, {5}, {0, 0}, {1, 1}, {1, 1});
  Knap k(q.numvar);
  std::vector<ZLMI_bndchg> fixings;
  ASSERT_EQ(coverrelax(q, nullptr, 0, false, nullptr, false, &k, &fixings), 0);
  ASSERT_EQ(fixings.size(), 1u);
  EXPECT_EQ(fixings[0].j, 0);
  EXPECT_EQ(fixings[0].up, 0.0);
  EXPECT_EQ(k.count, 1);
}

TEST(KnapRelax, LongRowsStayUnsortedAndSkipTheirBinaries)
{
  // 600 binaries and, first, a continuous x in [2, 3] with coefficient 1:
  // the row is not sorted, the binaries are passed over and x still goes
  // to its bound.
  const int32_t n = 601;
  std::vector<double> row(n, 1.0), lb(n, 0.0), ub(n, 1.0);
  std::vector<char> isint(n, 1);
  lb[0] = 2;
  ub[0] = 3;
  isint[0] = 0;
  row[0] = 1.0;
  std::swap(row[0], row[300]);
  std::swap(lb[0], lb[300]);
  std::swap(ub[0], ub[300]);
  std::swap(isint[0], isint[300]);
  ZLMI_prob p = makeprob({row}, {-inf}, {100}, lb, ub, isint);
  Knap k(n);
  ASSERT_EQ(coverrelax(p, nullptr, 0, false, nullptr, false, &k, nullptr), 0);
  ASSERT_TRUE(k.success);
  EXPECT_EQ(k.count, 600);
  EXPECT_EQ(k.beta, 98.0);
  EXPECT_EQ(k.coef[300], 0.0);
}

TEST(KnapRelax, EveryFeasiblePointMeetsTheKnapsack)
{
  // Seeded rows over three binaries (0..2) and two continuous variables
  // (3, 4) with variable-bound relations on binaries; every grid point
  // that meets the row side, the bounds and the relations meets the
  // knapsack of both relaxations.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> a(-4, 4), bnd(-2, 2);
  int32_t checked = 0;
  for (int trial = 0; trial < 60; ++trial) {
    std::vector<double> row(5);
    for (double &v : row) v = a(rng);
    const double l3 = bnd(rng), l4 = bnd(rng);
    ZLMI_prob p =
        makeprob({row}, {static_cast<double>(bnd(rng)) - 3}, {static_cast<double>(a(rng)) + 2},
                 {0, 0, 0, l3, l4}, {1, 1, 1, l3 + 3, l4 + 3}, {1, 1, 1, 0, 0});
    ZLMI_relations rels;
    ZLMI_relations_reset(&rels, p.numvar);
    // x3 >= c z + l3 with c in 0..2 and x4 <= u4 - c z: valid over the box
    // for some points only, which the enumeration filters.
    const double c3 = trial % 3, c4 = (trial / 3) % 3;
    ASSERT_EQ(ZLMI_var_addvlb(&rels, 3, c3, trial % 3, l3, 0), 0);
    ASSERT_EQ(ZLMI_var_addvub(&rels, 4, -c4, (trial + 1) % 3, l4 + 3, 0), 0);
    ASSERT_EQ(ZLMI_var_addvub(&rels, 3, c3, (trial + 2) % 3, l3 + 3 - c3, 0), 0);
    for (int32_t side : {1, -1}) {
      Knap kb(p.numvar), kc(p.numvar);
      ASSERT_EQ(binaryrelax(p, &rels, 0, side, &kb), 0);
      ASSERT_EQ(coverrelax(p, &rels, 0, side < 0, nullptr, true, &kc, nullptr), 0);
      for (int m = 0; m < 8; ++m)
        for (double x3 = l3; x3 <= l3 + 3; x3 += 0.5)
          for (double x4 = l4; x4 <= l4 + 3; x4 += 0.5) {
            const std::vector<double> x = {double(m & 1), double((m >> 1) & 1),
                                           double((m >> 2) & 1), x3, x4};
            double act = 0;
            for (int32_t j = 0; j < 5; ++j) act += row[j] * x[j];
            const double b = side > 0 ? p.rup[0] : p.rlo[0];
            if (side * act > side * b + 1e-9) continue;
            if (x3 < c3 * x[trial % 3] + l3 || x3 > c3 * x[(trial + 2) % 3] + l3 + 3 - c3 ||
                x4 > -c4 * x[(trial + 1) % 3] + l4 + 3)
              continue;
            ++checked;
            if (kb.success) EXPECT_LE(kb.lhs(x), kb.beta + 1e-9) << trial << " " << side;
            if (kc.success) EXPECT_LE(kc.lhs(x), kc.beta + 1e-9) << trial << " " << side;
          }
      for (int32_t q = 0; q < kb.count; ++q) EXPECT_GT(kb.coef[kb.list[q]], 0.0);
      for (int32_t q = 0; q < kc.count; ++q) EXPECT_GT(kc.coef[kc.list[q]], 0.0);
    }
  }
  EXPECT_GT(checked, 1000);
}

namespace {

// The caller's arrays of an aggregation over a problem: scores all 1 (e),
// 0 (f, g, o, t, u, v, w), no marks.
struct Aggr {
  explicit Aggr(const ZLMI_prob &p)
      : n(p.numvar),
        m(p.numcon),
        coef(n, 0.0),
        list(n),
        member(n, 0),
        e(3 * n, 1.0),
        f(3 * n, 0.0),
        g(n, 0.0),
        h(n, 0),
        elim(n, 0),
        tried(n, 0),
        elimlist(n),
        triedlist(n),
        o(2 * m, 0.0),
        t(2 * m, 0.0),
        u(m, 0.0),
        v(m, 0.0),
        w(2 * m, 0.0),
        F(2 * m, 0),
        used(2 * m, 0),
        usedlist(2 * m)
  {
    agg.coef = coef.data();
    agg.list = list.data();
    sc.e = e.data();
    sc.f = f.data();
    sc.g = g.data();
    sc.h = h.data();
    sc.eliminated = elim.data();
    sc.tried = tried.data();
    sc.eliminatedlist = elimlist.data();
    sc.triedlist = triedlist.data();
    sc.o = o.data();
    sc.t = t.data();
    sc.u = u.data();
    sc.v = v.data();
    sc.w = w.data();
    sc.F = F.data();
    sc.used = used.data();
    sc.usedlist = usedlist.data();
  }
  int32_t step(const ZLMI_prob &p, int32_t start, const ZLMI_aggrsettings &as, bool *aggregated)
  {
    return ZLMI_con_aggregatestep(settings, p, p.lb.data(), p.ub.data(), start, false, &agg,
                                  member.data(), &sorted, nullptr, &sc, as, aggregated, &work);
  }
  double lhs(const std::vector<double> &x) const
  {
    double s = 0.0;
    for (int32_t q = 0; q < agg.count; ++q) s += coef[list[q]] * x[list[q]];
    return s;
  }

  int32_t n, m;
  std::vector<double> coef;
  std::vector<int32_t> list, member;
  std::vector<double> e, f, g;
  std::vector<int32_t> h;
  std::vector<char> elim, tried;
  std::vector<int32_t> elimlist, triedlist;
  std::vector<double> o, t, u, v, w;
  std::vector<int32_t> F;
  std::vector<char> used;
  std::vector<int32_t> usedlist;
  ZLMI_aggrvec agg;
  ZLMI_aggrscores sc;
  bool sorted = false;
  int64_t work = 0;
};

}  // namespace

TEST(KnapRelax, AggregationStepCancelsTheCandidateWithAnUnusedRowSide)
{
  // Start x + y <= 4 (x continuous, y binary), row 1: x - 2z >= -1 (z
  // binary). Candidates among the unflagged only: x, cancelled by the
  // lower side of row 1 (-x + 2z <= 1) with multiplier 1: y + 2z <= 5.
  ZLMI_prob p =
      makeprob({{1, 1, 0}, {1, 0, -2}}, {-inf, -1}, {4, inf}, {0, 0, 0}, {10, 1, 1}, {0, 1, 1});
  Aggr a(p);
  ZLMI_aggrsettings as;
  as.I = as.J = true;
  bool aggregated = false;
  ASSERT_EQ(a.step(p, 0, as, &aggregated), 0);
  ASSERT_TRUE(aggregated);
  EXPECT_EQ(a.coef[0], 0.0);
  EXPECT_EQ(a.coef[1], 1.0);
  EXPECT_EQ(a.coef[2], 2.0);
  EXPECT_EQ(a.agg.beta, 5.0);
  EXPECT_EQ(a.agg.count, 3);
  EXPECT_EQ(a.sc.nused, 1);
  EXPECT_EQ(a.usedlist[0], 1 + p.numcon);
  EXPECT_EQ(a.sc.neliminated, 1);
  EXPECT_EQ(a.elimlist[0], 0);
  EXPECT_EQ(a.h[0], 1);
  EXPECT_EQ(a.sc.maxmult, 1.0);
  EXPECT_EQ(a.sc.minmult, 1.0);
  // The scores of the candidate decayed (finite ones only).
  EXPECT_DOUBLE_EQ(a.e[3 + 0], 0.9);
  EXPECT_DOUBLE_EQ(a.e[6 + 0], 0.9);
  // Nothing left: the only unflagged variable has coefficient 0 now.
  ASSERT_EQ(a.step(p, -1, as, &aggregated), 0);
  EXPECT_FALSE(aggregated);
}

TEST(KnapRelax, AggregationStepTriesTheNextCandidateWhenRowsAreUsed)
{
  // Start x + y <= 4 with both x and y continuous; x's only other row is
  // used already, y has one: the first attempt marks x tried (x has the
  // larger score), the second aggregates y's row.
  ZLMI_prob p =
      makeprob({{1, 1}, {1, 0}, {0, 1}}, {-inf, 0, 0}, {4, inf, inf}, {0, 0}, {5, 5}, {0, 0});
  Aggr a(p);
  a.e[2 + 0] = 5.0;  // lower-side score of x
  a.used[1 + p.numcon] = 1;
  ZLMI_aggrsettings as;
  as.J = true;
  bool aggregated = false;
  ASSERT_EQ(a.step(p, 0, as, &aggregated), 0);
  ASSERT_TRUE(aggregated);
  EXPECT_EQ(a.tried[0], 1);
  EXPECT_EQ(a.sc.ntried, 1);
  EXPECT_EQ(a.coef[1], 0.0);
  EXPECT_EQ(a.coef[0], 1.0);
  EXPECT_EQ(a.agg.beta, 4.0);
  // With M = 1 the tried x ends the step without a row.
  Aggr b(p);
  b.e[2 + 0] = 5.0;
  b.used[1 + p.numcon] = 1;
  as.M = 1;
  ASSERT_EQ(b.step(p, 0, as, &aggregated), 0);
  EXPECT_FALSE(aggregated);
  EXPECT_EQ(b.tried[0], 1);
}

TEST(KnapRelax, AggregatedRowsHoldAtEveryFeasiblePoint)
{
  // Seeded problems over small integer boxes: a few steps from row 0, with
  // and without scaled elimination; every integer point meeting the rows
  // meets the aggregated row.
  std::mt19937 rng(17);
  std::uniform_int_distribution<int> coef(-3, 3), bit(0, 1);
  int32_t steps = 0;
  for (int trial = 0; trial < 40; ++trial) {
    const int32_t n = 4, m = 4;
    std::vector<std::vector<double>> rows(m, std::vector<double>(n));
    for (auto &r : rows)
      for (double &v : r) v = coef(rng);
    std::vector<double> rlo(m), rup(m);
    for (int32_t i = 0; i < m; ++i) {
      rlo[i] = bit(rng) ? -inf : -coef(rng) - 3;
      rup[i] = bit(rng) && std::isfinite(rlo[i]) ? inf : coef(rng) + 3;
    }
    ZLMI_prob p = makeprob(rows, rlo, rup, {0, 0, 0, 0}, {1, 1, 2, 2}, {1, 1, 0, 0});
    std::vector<std::vector<double>> points;
    for (int32_t k = 0; k < 36; ++k) {
      const std::vector<double> x = {double(k % 2), double((k / 2) % 2), double((k / 4) % 3),
                                     double((k / 12) % 3)};
      std::vector<double> act(m);
      ZLMI_prob_activities(p, x.data(), act.data());
      bool ok = true;
      for (int32_t i = 0; i < m; ++i) ok = ok && act[i] >= rlo[i] - 1e-9 && act[i] <= rup[i] + 1e-9;
      if (ok) points.push_back(x);
    }
    for (bool scaled : {false, true}) {
      Aggr a(p);
      for (double &s : a.e) s = coef(rng);
      ZLMI_aggrsettings as;
      as.J = scaled;
      as.H = trial % 2;
      bool aggregated = true;
      for (int32_t k = 0; k < 4 && aggregated; ++k) {
        ASSERT_EQ(a.step(p, k == 0 ? 0 : -1, as, &aggregated), 0);
        steps += aggregated;
        for (const auto &x : points) EXPECT_LE(a.lhs(x), a.agg.beta + 1e-9) << trial;
      }
    }
  }
  EXPECT_GT(steps, 40);
}
