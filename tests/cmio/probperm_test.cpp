// Orders of the problem: variables and rows exchanged, permuted by keys,
// normalized with the integer variables first and sorted; empty free rows
// dropped. A permuted problem must be the same problem read through the
// permutation: every point's objective and row activities agree.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miorel.h"
#include "cmio/mioload.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

using mioload::makeprob;

ZLMI_prob seeded(std::mt19937 *rng, int32_t n, int32_t m)
{
  std::uniform_int_distribution<int> coef(-3, 3), bit(0, 1);
  std::vector<std::vector<double>> rows(m, std::vector<double>(n));
  for (auto &r : rows)
    for (double &a : r) a = coef(*rng);
  std::vector<double> rlo(m), rup(m), lb(n), ub(n);
  std::vector<char> isint(n);
  for (int32_t i = 0; i < m; ++i) {
    rlo[i] = -coef(*rng) - 4;
    rup[i] = bit(*rng) ? inf : coef(*rng) + 4;
  }
  for (int32_t j = 0; j < n; ++j) {
    lb[j] = -bit(*rng);
    ub[j] = 2 + bit(*rng);
    isint[j] = static_cast<char>(bit(*rng));
  }
  ZLMI_prob p = makeprob(rows, rlo, rup, lb, ub, isint);
  for (double &c : p.c) c = coef(*rng);
  p.cfix = 1.5;
  p.cones.push_back({ZLMI_PROBCONE_QUAD, {}, {n - 1, 0, 1}});
  return p;
}

// The permuted problem q (varperm[new] = old, rowperm likewise) is p: the
// bounds, types and objective by variable, the rows' bounds and activities
// at a point, the columns and the cone members.
void expectsameproblem(const ZLMI_prob &p, const ZLMI_prob &q, const std::vector<int32_t> &vperm,
                       const std::vector<int32_t> &rperm, std::mt19937 *rng)
{
  ASSERT_EQ(q.numvar, p.numvar);
  ASSERT_EQ(q.numcon, p.numcon);
  for (int32_t k = 0; k < q.numvar; ++k) {
    EXPECT_EQ(q.lb[k], p.lb[vperm[k]]);
    EXPECT_EQ(q.ub[k], p.ub[vperm[k]]);
    EXPECT_EQ(q.isint[k], p.isint[vperm[k]]);
    EXPECT_EQ(q.c[k], p.c[vperm[k]]);
  }
  std::uniform_int_distribution<int> value(-2, 2);
  std::vector<double> x(p.numvar), y(p.numvar);
  for (double &v : x) v = value(*rng);
  for (int32_t k = 0; k < q.numvar; ++k) y[k] = x[vperm[k]];
  std::vector<double> ap(p.numcon), aq(q.numcon);
  ZLMI_prob_activities(p, x.data(), ap.data());
  ZLMI_prob_activities(q, y.data(), aq.data());
  for (int32_t r = 0; r < q.numcon; ++r) {
    EXPECT_DOUBLE_EQ(aq[r], ap[rperm[r]]);
    EXPECT_EQ(q.rlo[r], p.rlo[rperm[r]]);
    EXPECT_EQ(q.rup[r], p.rup[rperm[r]]);
  }
  EXPECT_DOUBLE_EQ(ZLMI_prob_linobj(q, y.data()), ZLMI_prob_linobj(p, x.data()));
  for (int32_t k = 0; k < q.numvar; ++k) {
    EXPECT_EQ(ZLMI_var_getnumnz(q, k), ZLMI_var_getnumnz(p, vperm[k]));
    for (int64_t e = 0; e < ZLMI_var_getnumnz(q, k); ++e) {
      const int32_t r = ZLMI_var_getcon(q, k, e);
      double a = 0.0;
      for (int64_t f = 0; f < ZLMI_con_getnumnz(q, r); ++f)
        if (ZLMI_con_getvarpos(q, r, f) == k) a += ZLMI_con_getcoef(q, r, f);
      EXPECT_EQ(ZLMI_var_getcoef(q, k, e), a);
    }
  }
  for (size_t c = 0; c < q.cones.size(); ++c)
    for (size_t m = 0; m < q.cones[c].members.size(); ++m)
      EXPECT_EQ(vperm[q.cones[c].members[m]], p.cones[c].members[m]);
  // Ids go with their variables and rows, and find them again.
  for (int32_t k = 0; k < q.numvar; ++k) {
    EXPECT_EQ(ZLMI_prob_getvarid(q, k), ZLMI_prob_getvarid(p, vperm[k]));
    EXPECT_EQ(ZLMI_prob_getvarbyid(q, ZLMI_prob_getvarid(q, k)), k);
  }
  for (int32_t r = 0; r < q.numcon; ++r) {
    EXPECT_EQ(ZLMI_prob_getconid(q, r), ZLMI_prob_getconid(p, rperm[r]));
    EXPECT_EQ(ZLMI_prob_getconbyid(q, ZLMI_prob_getconid(q, r)), r);
  }
  EXPECT_EQ(ZLMI_prob_getnumvarids(q), ZLMI_prob_getnumvarids(p));
  EXPECT_EQ(ZLMI_prob_getnumconids(q), ZLMI_prob_getnumconids(p));
}

std::vector<int32_t> identity(int32_t n)
{
  std::vector<int32_t> perm(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) perm[k] = k;
  return perm;
}

}  // namespace

TEST(ProbOrder, PermutedProblemsAreTheSameProblem)
{
  std::mt19937 rng(3);
  for (int trial = 0; trial < 20; ++trial) {
    const ZLMI_prob p = seeded(&rng, 7, 5);
    // Exchanges.
    {
      ZLMI_prob q = p;
      ZLMI_prob_swapvars(&q, 0, 5);
      ZLMI_prob_swapcons(&q, 1, 4);
      std::vector<int32_t> vp = identity(7), rp = identity(5);
      std::swap(vp[0], vp[5]);
      std::swap(rp[1], rp[4]);
      expectsameproblem(p, q, vp, rp, &rng);
      ZLMI_prob_swapvars(&q, 3, 3);
      expectsameproblem(p, q, vp, rp, &rng);
    }
    // Keys.
    {
      ZLMI_prob q = p;
      std::vector<int64_t> vk(7), rk(5);
      for (int64_t &k : vk) k = rng() % 4;
      for (int64_t &k : rk) k = rng() % 10;
      std::vector<int32_t> vp, rp;
      ZLMI_prob_permute(&q, vk.data(), rk.data(), &vp, &rp);
      for (int32_t k = 1; k < 7; ++k) {
        EXPECT_LE(vk[vp[k - 1]], vk[vp[k]]);
        if (vk[vp[k - 1]] == vk[vp[k]]) EXPECT_LT(vp[k - 1], vp[k]);
      }
      for (int32_t k = 1; k < 5; ++k) EXPECT_LE(rk[rp[k - 1]], rk[rp[k]]);
      expectsameproblem(p, q, vp, rp, &rng);
    }
    // Integer first, by the pointer walk and by the stable sort.
    for (bool bysort : {false, true}) {
      ZLMI_prob q = p;
      std::vector<int32_t> vp;
      if (bysort)
        ZLMI_prob_sort(&q, true, true, true, &vp);
      else
        ZLMI_prob_normalize(&q, &vp);
      const int32_t nint = p.numint();
      for (int32_t k = 0; k < q.numvar; ++k) EXPECT_EQ(q.isint[k] != 0, k < nint) << k;
      expectsameproblem(p, q, vp, identity(5), &rng);
      if (bysort) {
        for (int32_t k = 1; k < 7; ++k)
          if ((k < nint) == (k - 1 < nint)) EXPECT_LT(vp[k - 1], vp[k]);
        for (int32_t i = 0; i < q.numcon; ++i)
          for (int32_t f = 1; f < ZLMI_con_getnumnz(q, i); ++f)
            EXPECT_LT(ZLMI_con_getvarpos(q, i, f - 1), ZLMI_con_getvarpos(q, i, f));
      }
    }
  }
  // Sorting by id undoes exchanges; with integer first, ids ascend within
  // each group.
  {
    ZLMI_prob q = seeded(&rng, 7, 5);
    ZLMI_prob_swapvars(&q, 1, 6);
    ZLMI_prob_swapvars(&q, 0, 3);
    for (bool intfirst : {false, true}) {
      ZLMI_prob r = q;
      ZLMI_prob_sort(&r, true, false, intfirst, nullptr);
      for (int32_t k = 1; k < r.numvar; ++k) {
        const bool group = !intfirst || r.isint[k - 1] == r.isint[k];
        if (group) EXPECT_LT(ZLMI_prob_getvarid(r, k - 1), ZLMI_prob_getvarid(r, k));
        if (intfirst) EXPECT_GE(r.isint[k - 1], r.isint[k]);
      }
    }
  }
  // The pointer walk over types 0 1 0 1 1 (integer count 3): the
  // continuous variables 0 and 2 exchange with the integers 3 and 4.
  ZLMI_prob p =
      makeprob({{1, 2, 3, 4, 5}}, {-inf}, {9}, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, {0, 1, 0, 1, 1});
  std::vector<int32_t> vp;
  ZLMI_prob_normalize(&p, &vp);
  EXPECT_EQ(vp, (std::vector<int32_t>{3, 1, 4, 0, 2}));
}

TEST(ProbOrder, EmptyFreeRowsLeaveAndEmptyBoundedRowsStayLast)
{
  // Rows: x + y <= 2; empty free; empty in [1, 1]; y >= 0; empty free.
  ZLMI_prob p = makeprob({{1, 1}, {0, 0}, {0, 0}, {0, 1}, {0, 0}}, {-inf, -inf, 1, 0, -inf},
                         {2, inf, 1, inf, inf}, {0, 0}, {1, 1}, {0, 0});
  std::vector<int32_t> origin;
  EXPECT_EQ(ZLMI_prob_removeemptyfreecons(&p, &origin), 2);
  EXPECT_EQ(origin, (std::vector<int32_t>{0, 3, 2}));
  ASSERT_EQ(p.numcon, 3);
  EXPECT_EQ(ZLMI_con_getnumnz(p, 0), 2);
  EXPECT_EQ(ZLMI_con_getnumnz(p, 1), 1);
  EXPECT_EQ(ZLMI_con_getnumnz(p, 2), 0);
  EXPECT_EQ(ZLMI_con_getlb(p, 2), 1.0);
  EXPECT_EQ(ZLMI_con_getub(p, 2), 1.0);
  EXPECT_EQ(ZLMI_con_getlb(p, 1), 0.0);
  EXPECT_EQ(ZLMI_var_getcon(p, 1, 1), 1);
}

TEST(ProbOrder, RowFiguresAndObjectiveIntegrality)
{
  ZLMI_prob p = makeprob({{1, -4, 0}, {0, 0, 0}, {0.5, 0, 2}}, {-inf, -inf, 0}, {1, 1, 1},
                         {0, -inf, 0}, {1, 1, 3}, {1, 1, 0});
  std::vector<double> widths(3), maxcoefs(3);
  ZLMI_prob_updatedomwidths(p, p.lb.data(), p.ub.data(), widths.data());
  ZLMI_prob_updatemaxcoefs(p, maxcoefs.data());
  EXPECT_EQ(widths, (std::vector<double>{inf, -inf, 3}));
  EXPECT_EQ(maxcoefs, (std::vector<double>{4, -1, 2}));
  struct Case {
    std::vector<double> c;
    double cfix;
    bool integral;
  };
  const Case cases[] = {
      {{2, -3, 0}, 4, true},    // integer coefficients on integers only
      {{2, 0, 1}, 0, false},    // a continuous variable in the objective
      {{2.5, 0, 0}, 0, false},  // a fractional coefficient
      {{1, 1, 0}, 0.5, false},  // a fractional constant
      {{0, 0, 0}, -7, true},
  };
  for (const Case &cs : cases) {
    p.c = cs.c;
    p.cfix = cs.cfix;
    EXPECT_EQ(ZLMI_prob_updateobjintegral(p), cs.integral) << cs.c[0] << " " << cs.cfix;
  }
}

TEST(ProbOrder, NonzerosAddedFromADenseVector)
{
  // Row 0: x <= 3; x2 and x3 appended from a dense vector, zero kept.
  ZLMI_prob p = makeprob({{1, 0, 0, 0}}, {-inf}, {3}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0});
  const std::vector<double> dense = {9, 9, 2.5, 0};
  const int32_t listed[] = {3, 2};
  ZLMI_con_addnzs(&p, 0, dense.data(), listed, 2);
  ASSERT_EQ(ZLMI_con_getnumnz(p, 0), 3);
  EXPECT_EQ(ZLMI_con_getvarpos(p, 0, 1), 3);
  EXPECT_EQ(ZLMI_con_getcoef(p, 0, 1), 0.0);
  EXPECT_EQ(ZLMI_con_getvarpos(p, 0, 2), 2);
  EXPECT_EQ(ZLMI_con_getcoef(p, 0, 2), 2.5);
  EXPECT_EQ(ZLMI_var_getnumnz(p, 2), 1);
  EXPECT_EQ(ZLMI_var_getcoef(p, 2, 0), 2.5);
  EXPECT_EQ(ZLMI_var_getnumnz(p, 1), 0);
}

TEST(ProbOrder, VariablesAndConesAddedAndRemoved)
{
  std::mt19937 rng(9);
  const ZLMI_prob p = seeded(&rng, 6, 4);
  ZLMI_prob q = p;
  // A new variable comes last, empty; a removed one leaves its rows and
  // the last variable takes its place.
  EXPECT_EQ(ZLMI_prob_newvar(&q, -1, 4, 2.5, 1), 6);
  EXPECT_EQ(q.numvar, 7);
  EXPECT_EQ(ZLMI_var_getnumnz(q, 6), 0);
  EXPECT_EQ(q.lb[6], -1.0);
  EXPECT_EQ(q.isint[6], 1);
  ZLMI_con_addnz(&q, 2, 6, 3.0);
  ZLMI_prob_removevar(&q, 6);
  // Variable 2 is in no cone (the cone holds 5, 0, 1): removed, 5 takes its
  // place.
  ZLMI_prob_removevar(&q, 2);
  ASSERT_EQ(q.numvar, 5);
  const std::vector<int32_t> vp = {0, 1, 5, 3, 4};
  // The rows less variable 2's terms are the rows of q.
  ZLMI_prob r = p;
  for (int32_t i = 0; i < r.numcon; ++i)
    for (int64_t k = ZLMI_con_getnumnz(r, i) - 1; k >= 0; --k)
      if (ZLMI_con_getvarpos(r, i, k) == 2) ZLMI_con_setcoef(&r, i, k, 0.0, ZLMI_settings{});
  std::vector<double> x(6, 0.0), y(5);
  for (int trial = 0; trial < 5; ++trial) {
    for (double &v : x) v = static_cast<double>(rng() % 5) - 2;
    x[2] = 0.0;
    for (int32_t k = 0; k < 5; ++k) y[k] = x[vp[k]];
    std::vector<double> ar(r.numcon), aq(q.numcon);
    ZLMI_prob_activities(r, x.data(), ar.data());
    ZLMI_prob_activities(q, y.data(), aq.data());
    for (int32_t i = 0; i < q.numcon; ++i) EXPECT_DOUBLE_EQ(aq[i], ar[i]);
  }
  EXPECT_EQ(q.cones[0].members, (std::vector<int32_t>{2, 0, 1}));
  // Cones: a new one marks its members conic; a removed one is handed
  // over, the last cone taking its place.
  const double alpha[] = {0.3};
  const int32_t members[] = {3, 4, 0};
  EXPECT_EQ(ZLMI_prob_newcone(&q, ZLMI_PROBCONE_PRIMAL_POW, alpha, 1, members, 3), 1);
  EXPECT_EQ(q.incone[3], 1);
  EXPECT_TRUE(q.conic);
  ZLMI_probcone removed;
  ZLMI_prob_removecone(&q, 0, &removed);
  ASSERT_EQ(q.cones.size(), 1u);
  EXPECT_EQ(q.cones[0].type, ZLMI_PROBCONE_PRIMAL_POW);
  EXPECT_EQ(q.cones[0].params, (std::vector<double>{0.3}));
  EXPECT_EQ(removed.members, (std::vector<int32_t>{2, 0, 1}));
}

TEST(ProbOrder, IdsOutliveRemovalsAndAreNeverGivenTwice)
{
  // x0 + x1 <= 2; x1 + x2 >= 1; x0 - x2 in [-1, 1]; x2 <= 5.
  ZLMI_prob p = makeprob({{1, 1, 0}, {0, 1, 1}, {1, 0, -1}, {0, 0, 1}}, {-inf, 1, -1, -inf},
                         {2, inf, 1, 5}, {0, 0, 0}, {1, 1, 9}, {1, 1, 0});
  // A problem built from arrays numbers its variables and rows in order.
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(ZLMI_prob_getconid(p, i), i);
  EXPECT_EQ(ZLMI_prob_getnumvarids(p), 3);
  EXPECT_EQ(ZLMI_prob_getconbyid(p, 4), -1);
  EXPECT_EQ(ZLMI_prob_getconbyid(p, -1), -1);
  // Removing row 1: the last row (id 3) takes position 1, id 1 is gone and
  // the id space keeps its size.
  ZLMI_prob_removecon(&p, 1);
  EXPECT_EQ(ZLMI_prob_getconid(p, 1), 3);
  EXPECT_EQ(ZLMI_prob_getconbyid(p, 3), 1);
  EXPECT_EQ(ZLMI_prob_getconbyid(p, 1), -1);
  EXPECT_EQ(ZLMI_prob_getnumconids(p), 4);
  // A copy carries the ids and the counters: the same new row takes the
  // same id in both.
  ZLMI_prob q;
  ASSERT_EQ(ZLMI_prob_clone(p, &q), 0);
  const int32_t ind[] = {0, 2};
  const double val[] = {1, 1};
  EXPECT_EQ(ZLMI_prob_getconid(p, ZLMI_prob_addcon(&p, ind, val, 2, -inf, 3)), 4);
  EXPECT_EQ(ZLMI_prob_getconid(q, ZLMI_prob_addcon(&q, ind, val, 2, -inf, 3)), 4);
  // Rows appended to the arrays directly take the next ids in order, which
  // the model's next operation makes their own.
  q.rowind.push_back(1);
  q.rowval.push_back(2.0);
  q.rowbeg.push_back(static_cast<int64_t>(q.rowind.size()));
  q.rlo.push_back(0.0);
  q.rup.push_back(inf);
  q.rowlinear.push_back(1);
  ++q.numcon;
  ZLMI_prob_buildcolumns(&q);
  EXPECT_EQ(ZLMI_prob_getconid(q, 4), 5);
  EXPECT_EQ(ZLMI_prob_getconbyid(q, 5), 4);
  EXPECT_EQ(ZLMI_prob_getnumconids(q), 6);
  ZLMI_prob_swapcons(&q, 0, 4);
  EXPECT_EQ(ZLMI_prob_getconbyid(q, 5), 0);
  EXPECT_EQ(ZLMI_prob_getconbyid(q, 0), 4);
  EXPECT_EQ(ZLMI_prob_nextconid(&q), 6);
  // Removing every row keeps the counter: a new row gets the next id.
  while (q.numcon > 0) ZLMI_prob_removecon(&q, 0);
  for (int32_t id = 0; id < 7; ++id) EXPECT_EQ(ZLMI_prob_getconbyid(q, id), -1);
  EXPECT_EQ(ZLMI_prob_getconid(q, ZLMI_prob_addcon(&q, ind, val, 2, -inf, 3)), 7);

  // Variables: a removed variable's id is gone, the last variable takes its
  // place with its id, and a new variable gets a fresh id.
  ZLMI_prob_removevar(&p, 0);
  EXPECT_EQ(ZLMI_prob_getvarid(p, 0), 2);
  EXPECT_EQ(ZLMI_prob_getvarbyid(p, 0), -1);
  EXPECT_EQ(ZLMI_prob_getvarbyid(p, 1), 1);
  const int32_t j = ZLMI_prob_newvar(&p, 0, 1, 0, 1);
  EXPECT_EQ(ZLMI_prob_getvarid(p, j), 3);
  EXPECT_EQ(ZLMI_prob_getvarbyid(p, 3), j);
}

TEST(ProbOrder, ObjectiveRowIsRebuiltWithAFreshIdWhenStale)
{
  ZLMI_prob p = makeprob({{1, 1, 1}}, {-inf}, {2}, {0, 0, 0}, {1, 1, 1}, {1, 0, 1});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  p.c = {2, 0, nan};
  // Every nonzero (NaN too) in position order, free bounds; its id comes
  // from the row counter although it is not a row of the problem.
  const ZLMI_objcon &o = ZLMI_prob_getobjcon(&p);
  EXPECT_EQ(o.id, 1);
  EXPECT_EQ(o.ind, (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(o.val[0], 2.0);
  EXPECT_TRUE(std::isnan(o.val[1]));
  EXPECT_EQ(o.lower, -inf);
  EXPECT_EQ(o.upper, inf);
  EXPECT_EQ(p.numcon, 1);
  EXPECT_EQ(ZLMI_prob_getconbyid(p, 1), -1);
  // Unchanged: the same row.
  EXPECT_EQ(ZLMI_prob_getobjcon(&p).id, 1);
  // A coefficient set through the model marks it stale; one written
  // directly is found out all the same.
  ZLMI_var_setobj(&p, 1, -1.0);
  EXPECT_EQ(ZLMI_prob_getobjcon(&p).id, 2);
  EXPECT_EQ(ZLMI_prob_getobjcon(&p).ind, (std::vector<int32_t>{0, 1, 2}));
  p.c[0] = 0.0;
  EXPECT_EQ(ZLMI_prob_getobjcon(&p).id, 3);
  EXPECT_EQ(ZLMI_prob_getobjcon(&p).ind, (std::vector<int32_t>{1, 2}));
  ZLMI_prob_setobjchanged(&p, true);
  EXPECT_EQ(ZLMI_prob_getobjcon(&p).id, 4);
  // Reordering the variables rebuilds it in the new positions.
  ZLMI_prob_swapvars(&p, 0, 2);
  EXPECT_EQ(ZLMI_prob_getobjcon(&p).ind, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(ZLMI_prob_getobjcon(&p).val[1], -1.0);
  EXPECT_EQ(ZLMI_prob_getnumconids(p), 6);
  // A copy builds its own, with the next id of its own counter.
  ZLMI_prob q;
  ASSERT_EQ(ZLMI_prob_clone(p, &q), 0);
  EXPECT_EQ(q.objcon.id, -1);
  EXPECT_EQ(ZLMI_prob_getobjcon(&q).id, 6);
  EXPECT_EQ(ZLMI_prob_getobjcon(&q).ind, ZLMI_prob_getobjcon(&p).ind);
  EXPECT_EQ(ZLMI_prob_getobjcon(&p).id, 5);
}

TEST(ProbOrder, LoadedFromArraysWithConesAndModelImplications)
{
  // Rows by offsets that need not follow each other: row 0 is x0 + 2 x2
  // <= 4 (offsets 3..5), row 1 is -x1 >= -1 (offsets 0..1); a quadratic
  // cone x2 >= |(x0, x1)|; x0 = 0 forces x1 <= 0.
  const int64_t start[] = {3, 0}, end[] = {5, 1};
  const int32_t ind[] = {1, 9, 9, 0, 2};
  const double val[] = {-1, 0, 0, 1, 2};
  const double obj[] = {1, 0, -2}, rlo[] = {-inf, -1}, rup[] = {4, inf};
  const double lb[] = {0, 0, 0}, ub[] = {1, 5, inf};
  const int32_t types[] = {1, 0, 0};
  const std::vector<ZLMI_probcone> cones = {{ZLMI_PROBCONE_QUAD, {}, {2, 0, 1}}};
  const std::vector<ZLMI_modelimpl> impls = {{0, 1, 0, 0.0, 1}};
  ZLMI_prob p;
  ZLMI_relations rels;
  ASSERT_EQ(ZLMI_prob_load(&p, &rels, 2, 3, obj, 1.5, start, end, ind, val, rlo, rup, lb, ub, cones,
                           impls, types),
            0);
  ASSERT_EQ(p.numcon, 2);
  ASSERT_EQ(p.numvar, 3);
  EXPECT_EQ(ZLMI_con_getnumnz(p, 0), 2);
  EXPECT_EQ(ZLMI_con_getvarpos(p, 0, 1), 2);
  EXPECT_EQ(ZLMI_con_getcoef(p, 0, 1), 2.0);
  EXPECT_EQ(ZLMI_con_getnumnz(p, 1), 1);
  EXPECT_EQ(ZLMI_var_getcon(p, 1, 0), 1);  // the columns follow
  EXPECT_EQ(ZLMI_var_getcoef(p, 2, 0), 2.0);
  EXPECT_EQ(ZLMI_prob_getobjconst(p), 1.5);
  EXPECT_EQ(ZLMI_prob_getnumintvars(p), 1);
  EXPECT_TRUE(p.conic);
  EXPECT_TRUE(ZLMI_var_hascone(p, 1));
  const std::vector<double> x = {1, 1, 2};
  EXPECT_EQ(ZLMI_prob_linobj(p, x.data()), -1.5);  // the constant included
  EXPECT_EQ(ZLMI_prob_getconid(p, 1), 1);
  // The implication is a model one: x0 locked downwards, x1 counted.
  EXPECT_EQ(ZLMI_prob_getnumimplvars(rels), 1);
  EXPECT_EQ(ZLMI_var_getnumimpls(rels, 0, 1, 0, 1), 1);
  EXPECT_EQ(rels.vars[0].downlocks, 1);
  EXPECT_EQ(rels.vars[1].implin, 1);
  EXPECT_FALSE(ZLMI_var_checkimpls(rels, 0, std::vector<double>{0, 1, 0}.data(), 1e-6, 1e-5));

  // A position outside the variables, or offsets running backwards, leave
  // an empty problem.
  const int32_t bad[] = {1, 9, 9, 0, 3};
  EXPECT_EQ(ZLMI_prob_load(&p, nullptr, 2, 3, obj, 0, start, end, bad, val, rlo, rup, lb, ub, {},
                           {}, types),
            ZLMI_RES_ERR_MIO_INTERNAL);
  EXPECT_EQ(p.numvar, 0);
  const int64_t back[] = {5, 0};
  EXPECT_EQ(ZLMI_prob_load(&p, nullptr, 2, 3, obj, 0, back, start, ind, val, rlo, rup, lb, ub, {},
                           {}, types),
            ZLMI_RES_ERR_MIO_INTERNAL);
  EXPECT_EQ(ZLMI_prob_load(&p, nullptr, 2, 3, obj, 0, start, end, ind, val, rlo, rup, lb, ub, {},
                           {{0, 3, 0, 0.0, 0}}, types),
            ZLMI_RES_ERR_MIO_INTERNAL);
}
