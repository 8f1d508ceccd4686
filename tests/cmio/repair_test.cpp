// The repair search: a point that meets the rows is kept as it is, points of
// covering and mixed problems are repaired into boxes that meet every row
// (judged here row by row), a search that cannot succeed ends, and a work
// limit of 0 makes no step.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"
#include "cmio/include/repair.h"
#include "cmio/mioload.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

using mioload::makeprob;

// Whether the box lb, ub meets every row and bound within tol.
bool boxmeetsrows(const ZLMI_prob &p, const std::vector<double> &lb, const std::vector<double> &ub,
                  double tol)
{
  for (int32_t j = 0; j < p.numvar; ++j)
    if (lb[j] < p.lb[j] - tol || ub[j] > p.ub[j] + tol) return false;
  for (int32_t i = 0; i < p.numcon; ++i) {
    double mn = 0.0, mx = 0.0;
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
      const double c = p.rowval[k];
      mn += c > 0 ? c * lb[p.rowind[k]] : c * ub[p.rowind[k]];
      mx += c > 0 ? c * ub[p.rowind[k]] : c * lb[p.rowind[k]];
    }
    if (mn < p.rlo[i] - tol || mx > p.rup[i] + tol) return false;
  }
  return true;
}

// A set covering problem: each element in three random sets.
ZLMI_prob cover(std::mt19937 &rng, int32_t sets, int32_t elements)
{
  std::uniform_int_distribution<int> pick(0, sets - 1);
  std::vector<std::vector<double>> rows;
  for (int32_t e = 0; e < elements; ++e) {
    std::vector<double> a(sets, 0.0);
    for (int k = 0; k < 3; ++k) a[pick(rng)] = 1.0;
    rows.push_back(a);
  }
  return makeprob(rows, std::vector<double>(elements, 1.0), std::vector<double>(elements, inf),
                  std::vector<double>(sets, 0.0), std::vector<double>(sets, 1.0),
                  std::vector<char>(sets, 1));
}

TEST(Repair, SatisfiedPointNeedsNoStep)
{
  const ZLMI_prob p = makeprob({{1, 1}}, {-inf}, {4}, {0, 0}, {3, 3}, {1, 1});
  ZLMI_settings s;
  ZLMI_auxprob rs;
  ZLMI_auxprob_init(&rs, s);
  ZLMI_auxprob_attach(&rs, p, p.lb.data(), p.ub.data());
  std::vector<double> lb{1, 2}, ub{1, 2};
  bool satisfied = false;
  ZLMI_auxprob_repair(&rs, &lb, &ub, &satisfied, -1);
  EXPECT_TRUE(satisfied);
  EXPECT_EQ(rs.steps, 0);
  EXPECT_EQ(lb, (std::vector<double>{1, 2}));
}

TEST(Repair, CoveringAndMixedPointsAreRepaired)
{
  // The zero point of covering problems, and random points of problems
  // with general integers, continuous variables and two-sided rows built
  // around a known solution: most are repaired, each repaired box meets
  // every row, and integer variables stay integral.
  std::mt19937 rng(5);
  ZLMI_settings s;
  int32_t tried = 0, repaired = 0;
  for (int t = 0; t < 40; ++t) {
    SCOPED_TRACE(t);
    ZLMI_prob p;
    std::vector<double> x;
    if (t % 2 == 0) {
      p = cover(rng, 30, 40);
      x.assign(p.numvar, 0.0);
    } else {
      const int32_t n = 12, m = 6;
      std::uniform_int_distribution<int> coef(-4, 4), val(-3, 3);
      std::vector<double> sol(n);
      for (double &v : sol) v = val(rng);
      std::vector<char> isint(n, 1);
      for (int32_t j = 9; j < n; ++j) isint[j] = 0;
      std::vector<std::vector<double>> rows(m, std::vector<double>(n));
      std::vector<double> rlo(m), rup(m);
      for (int32_t i = 0; i < m; ++i) {
        double act = 0.0;
        for (int32_t j = 0; j < n; ++j) act += (rows[i][j] = coef(rng)) * sol[j];
        rlo[i] = i % 3 == 0 ? act : act - 2.0;
        rup[i] = i % 3 == 1 ? inf : act + 1.0;
      }
      p = makeprob(rows, rlo, rup, std::vector<double>(n, -3.0), std::vector<double>(n, 3.0),
                   isint);
      x.resize(n);
      for (double &v : x) v = val(rng);
    }
    ZLMI_auxprob rs;
    ZLMI_auxprob_init(&rs, s);
    ZLMI_auxprob_attach(&rs, p, p.lb.data(), p.ub.data());
    std::vector<double> lb(x), ub(x);
    bool satisfied = false;
    ZLMI_auxprob_repair(&rs, &lb, &ub, &satisfied, -1);
    ++tried;
    EXPECT_LE(rs.steps, 200);
    if (!satisfied) continue;
    ++repaired;
    EXPECT_TRUE(boxmeetsrows(p, lb, ub, 1e-6));
    for (int32_t j = 0; j < p.numvar; ++j)
      if (p.isint[j]) EXPECT_EQ(lb[j], std::nearbyint(lb[j]));
  }
  EXPECT_GE(2 * repaired, tried);
}

TEST(Repair, HopelessSearchEndsAndRepeats)
{
  // x + y >= 3 with x, y in [0, 1] cannot be met: the propagation of the
  // auxiliary domain fails, no alternative is left, and the search stops
  // and reports it; a second run repeats the first.
  const ZLMI_prob p =
      makeprob({{1, 1, 0}, {0, 1, 1}}, {3, 2}, {inf, 2}, {0, 0, 0}, {1, 1, 5}, {1, 1, 1});
  ZLMI_settings s;
  ZLMI_auxprob rs;
  ZLMI_auxprob_init(&rs, s);
  ZLMI_auxprob_attach(&rs, p, p.lb.data(), p.ub.data());
  std::vector<double> lb{0, 0, 0}, ub{0, 0, 0};
  bool satisfied = true;
  ZLMI_auxprob_repair(&rs, &lb, &ub, &satisfied, -1);
  EXPECT_FALSE(satisfied);
  EXPECT_LE(rs.steps, 200);
  const int64_t work = rs.work;
  const int32_t steps = rs.steps;
  std::vector<double> lb2{0, 0, 0}, ub2{0, 0, 0};
  ZLMI_auxprob_repair(&rs, &lb2, &ub2, &satisfied, -1);
  EXPECT_FALSE(satisfied);
  EXPECT_EQ(rs.steps, steps);
  EXPECT_EQ(rs.work, work);
  // A work limit of 0 makes no step.
  ZLMI_auxprob_repair(&rs, &lb2, &ub2, &satisfied, 0);
  EXPECT_EQ(rs.steps, 0);
}

}  // namespace
