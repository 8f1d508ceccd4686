// The column scaling of the mixed-integer presolve: rows and continuous
// columns scaled by powers of two (rows over integers to integral
// coefficients) before the first round of a solve's first run, when the
// settings ask for it. A small problem shows the scaled data and the way
// back; random problems with badly scaled continuous columns keep their
// optimum, judged by enumeration and by the postsolve of every reduced
// solution; through the optimizer's runs only a solve's first run scales.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"
#include "cmio/include/presolve.h"
#include "cmio/presolvecase.h"
#include "zolma.h"

namespace {

using namespace presolvecase;

// The coefficient of variable j in row i of a problem (0 when absent).
double coef(const ZLMI_prob &p, int32_t i, int32_t j)
{
  for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k)
    if (p.rowind[k] == j) return p.rowval[k];
  return 0.0;
}

// A presolve object for the scaling alone: every reduction kind off.
ZLMI_presolve scalingonly(bool firstrun)
{
  ZLMI_presolve pre;
  ZLMI_presolve_create(ZLMI_settings{}, &pre);
  for (int32_t k = 1; k < ZLMI_PRESOLVETYPE_NUM; ++k) ZLMI_presolve_setenabled(&pre, k, false);
  pre.firstrun = firstrun;
  return pre;
}

}  // namespace

// x, w integer; y, z continuous. y's column 0.003, -0.004 gets the scale
// 256: coefficients 0.768 and -1.024, its cost times 256, its bounds
// divided by 256. z's largest coefficient is 1: it stays. The rows holding
// continuous variables have 1 as their largest continuous coefficient and
// stay; 0.5 x + 1.5 w <= 2.2 becomes x + 3 w <= 4. Without the switch, or
// in a run that is not its solve's first, nothing is scaled.
TEST(MioColumnScaling, ScalesRowsAndContinuousColumnsByPowersOfTwo)
{
  Dense d;
  const int32_t x = d.addvar(1, 0, 3, true);
  const int32_t y = d.addvar(0.5, -1, 2, false);
  const int32_t z = d.addvar(-1, 0, 5, false);
  const int32_t w = d.addvar(-1, 0, 2, true);
  d.addrow({1, 0.003, 1, 0}, -inf, 4);
  d.addrow({-1, -0.004, 1, 0}, -1, inf);
  d.addrow({0.5, 0, 0, 1.5}, -inf, 2.2);
  const ZLMI_prob p = toprob(d);
  ZLMI_settings s;
  s.presolvescalecolumns = true;
  ZLMI_presolve pre = scalingonly(true);
  ZLMI_presolve_result res;
  ZLMI_presolve_reduce(p, s, &res, inf, &pre);
  ASSERT_FALSE(res.infeasible);
  const ZLMI_prob &r = res.reduced;
  ASSERT_EQ(r.numcon, 3);
  EXPECT_EQ(coef(r, 0, y), 0.768);
  EXPECT_EQ(coef(r, 1, y), -1.024);
  EXPECT_EQ(r.c[y], 128.0);
  EXPECT_EQ(r.lb[y], -1.0 / 256);
  EXPECT_EQ(r.ub[y], 2.0 / 256);
  EXPECT_EQ(coef(r, 0, z), 1.0);
  EXPECT_EQ(coef(r, 1, z), 1.0);
  EXPECT_EQ(r.c[z], -1.0);
  EXPECT_EQ(r.ub[z], 5.0);
  EXPECT_EQ(coef(r, 0, x), 1.0);
  EXPECT_EQ(coef(r, 2, x), 1.0);
  EXPECT_EQ(coef(r, 2, w), 3.0);
  EXPECT_EQ(r.rup[2], 4.0);
  EXPECT_TRUE(res.rowschanged);
  // One record, y = 256 y', takes reduced points back.
  ASSERT_EQ(res.stack.size(), 1u);
  EXPECT_EQ(res.stack[0].j, y);
  for (double yr : {-1.0 / 256, 0.0, 1.0 / 256, 2.0 / 256}) {
    std::vector<double> pt{1, yr, 2, 1};
    const double obj = ZLMI_prob_linobj(r, pt.data());
    ZLMI_presolve_expand(res.stack, pt.data());
    EXPECT_EQ(pt[y], 256 * yr);
    EXPECT_NEAR(ZLMI_prob_linobj(p, pt.data()), obj, 1e-12);
    EXPECT_EQ(ZLMI_prob_maxviol(p, pt.data()), 0.0);
  }

  struct off {
    const char *what;
    bool sw, firstrun;
  };
  for (const off &c : {off{"switch off", false, true}, off{"not the first run", true, false}}) {
    SCOPED_TRACE(c.what);
    ZLMI_settings t;
    t.presolvescalecolumns = c.sw;
    ZLMI_presolve q = scalingonly(c.firstrun);
    ZLMI_presolve_result plain;
    ZLMI_presolve_reduce(p, t, &plain, inf, &q);
    EXPECT_TRUE(plain.stack.empty());
    EXPECT_EQ(coef(plain.reduced, 0, y), 0.003);
    EXPECT_EQ(coef(plain.reduced, 2, w), 1.5);
    EXPECT_EQ(plain.reduced.rup[2], 2.2);
  }
}

// Random problems whose continuous variables sit in equations over
// integers with coefficients far from 1 (so that the enumeration completes
// them; bounds kept small for the enumeration of a continuous variable
// that the presolve finds integral), and in inequalities with the integers: with the scaling and
// every reduction on, the reduced problem keeps the optimum and every reduced solution expands into
// an original one with the same objective.
TEST(MioColumnScaling, ScaledProblemsKeepTheOptimum)
{
  std::mt19937 rng(61);
  std::uniform_int_distribution<int> small(-3, 3), pick(0, 9);
  const double scales[] = {0.003, 0.01, 0.3, 0.7, 3, 6};
  ZLMI_settings s;
  s.presolvescalecolumns = true;
  int64_t scaled = 0;
  for (int t = 0; t < 200; ++t) {
    SCOPED_TRACE(t);
    Dense d;
    for (int j = 0; j < 3; ++j) d.addvar(small(rng), -1, 1 + pick(rng) % 2, true);
    const int ny = 1 + pick(rng) % 2;
    std::vector<int32_t> ys;
    for (int k = 0; k < ny; ++k) {
      const double a = scales[rng() % 6];
      const int32_t y = d.addvar(0.5 * small(rng) / a, -4, 4, false);
      ys.push_back(y);
      std::vector<double> row(d.c.size(), 0.0);
      row[rng() % 3] = small(rng);
      row[rng() % 3] = 1;
      row[static_cast<size_t>(y)] = a;
      const double side = 0.5 * small(rng);
      d.addrow(row, side, side);
      if (pick(rng) < 6) {  // y also bounded through an inequality
        std::vector<double> f(d.c.size(), 0.0);
        f[rng() % 3] = small(rng);
        f[static_cast<size_t>(y)] = a * (1 + pick(rng) % 3);
        d.addrow(f, -inf, 2 + pick(rng) % 3);
      }
    }
    for (int r = 0; r < 2; ++r) {
      std::vector<double> a(d.c.size(), 0.0);
      for (int j = 0; j < 3; ++j) a[static_cast<size_t>(j)] = 0.5 * small(rng);
      d.addrow(a, -inf, 1 + pick(rng) % 3);
    }
    const ZLMI_prob p = toprob(d);
    const Enumerated orig = enumerate(p);
    ASSERT_TRUE(orig.determined);
    ZLMI_presolve pre;
    ZLMI_presolve_create(s, &pre);
    pre.firstrun = true;
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(p, s, &res, inf, &pre);
    expectkeepsoptimum(p, res, orig);
    for (const ZLMI_presolve_record &r : res.stack)
      scaled += r.ind.size() == 1 && r.ind[0] == r.j && r.rhs == 0.0 && !p.isint[r.j];
  }
  // The rows' scaling comes first and brings most continuous columns to a
  // largest coefficient near 1; some still get a scale of their own.
  EXPECT_GT(scaled, 0);
}

class MioColumnScalingTask : public TaskFixture {};

// Through the optimizer's presolve runs: the first run of a solve scales
// y's column (one record y = 256 y'), and the reduced task holds the
// reduced problem's rows. A second run, on a problem whose continuous
// column z was made small in between, scales nothing more: its records
// are those of reductions, none a scale.
TEST_F(MioColumnScalingTask, OnlyTheFirstRunScales)
{
  Dense d;
  d.addvar(1, 0, 3, true);
  d.addvar(0.5, -1, 2, false);
  d.addvar(-1, 0, 5, false);
  d.addrow({1, 0.003, 1}, -inf, 4);
  d.addrow({-1, -0.004, 1}, -1, 1);
  load(d, ZLM_OBJECTIVE_SENSE_MINIMIZE);
  ZLMI_prob prob;
  ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
  ZLMI_settings s;
  s.presolvescalecolumns = true;
  ZLMI_presolved pre;
  bool infeasible = false;
  auto isscale = [](const ZLMI_presolve_record &r) {
    return r.kind == ZLMI_presolve_record::SUBSTITUTION && r.ind.size() == 1 && r.ind[0] == r.j &&
           r.rhs == 0.0 && r.aj == 1.0;
  };
  ASSERT_EQ(ZLMI_presolve_reduceinplace(task, s, &prob, &pre, &infeasible), 0);
  ASSERT_FALSE(infeasible);
  ASSERT_FALSE(pre.stack.empty());
  EXPECT_TRUE(isscale(pre.stack[0]));
  EXPECT_EQ(pre.stack[0].j, 1);
  EXPECT_EQ(pre.stack[0].val[0], -256.0);
  ZLMtask_t reduced = pre.task ? pre.task : task;
  int32_t numcon = 0;
  ASSERT_EQ(ZLM_getnumcon(reduced, &numcon), 0);
  ASSERT_EQ(numcon, prob.numcon);
  for (int32_t i = 0; i < numcon; ++i) {
    int32_t nz = 0;
    std::vector<int32_t> sub(static_cast<size_t>(prob.numvar));
    std::vector<double> val(static_cast<size_t>(prob.numvar));
    ASSERT_EQ(ZLM_getarow(reduced, i, &nz, sub.data(), val.data()), 0);
    for (int32_t k = 0; k < nz; ++k) EXPECT_EQ(val[k], coef(prob, i, sub[k]));
  }
  const size_t first = pre.stack.size();
  for (int64_t k = 0; k < static_cast<int64_t>(prob.rowind.size()); ++k)
    if (prob.rowind[k] == 2) prob.rowval[k] *= 1.0 / 1024;
  ZLMI_prob_buildcolumns(&prob);
  ASSERT_EQ(ZLMI_presolve_reduceinplace(task, s, &prob, &pre, &infeasible), 0);
  for (size_t k = first; k < pre.stack.size(); ++k) EXPECT_FALSE(isscale(pre.stack[k])) << k;
}
