// The factorization and the statistics of the purification object, in
// double and in the double-double copy: the factor of the basis head with
// its sections and refactorization bookkeeping, the triangular structure
// of the basis, the primal residual, bound violation and distance, the dual
// residual and infeasibility, the counts by status and the factor's size
// and condition.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "common/simlpinput.h"
#include "cpub/ddnum.h"
#include "cpub/sysenv.h"
#include "lo/purify_object.h"
#include "prslv/lo.h"
#include "simng/factor.h"
#include "simng/lopro.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// A = [1 2 1; 1 2 0] with the logicals 3 and 4 (fixed at 0); the basis
// {0, 2} factored by the set-up, column 1 between its bounds [0, 10], the
// logicals fixed.
struct PurifyStats : ::testing::Test {
  sysenvt *sys = nullptr;
  const std::vector<int64_t> colptr{0, 2, 4, 5};
  const std::vector<int32_t> sub{0, 1, 0, 1, 0};
  const std::vector<double> val{1.0, 1.0, 2.0, 2.0, 1.0};
  const std::vector<double> c{1.0, 1.0, 1.0}, b{1.0, 1.0};
  const std::vector<double> bl{0.0, 0.0, 0.0}, bu{INF, 10.0, 5.0};
  lopro lp;
  std::unique_ptr<simfactor<double>> fac = std::make_unique<simfactor<double>>();
  purifyt *p = nullptr;
  purifyt_dd *d = nullptr;
  std::unique_ptr<simfactor<R128>> ddfac;
  void SetUp() override
  {
    sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(sys, nullptr);
    ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(2, colptr, sub, val, c, b, bl, bu), false));
    fac->create(sys, 2);
    p = purify_create(sys, 2, 5);
    ASSERT_NE(p, nullptr);
    const std::vector<int32_t> codes{4, 4, 0, 2, 2}, cand{0, 2};
    ASSERT_EQ(purify_initialize(p, lp, codes.data(), cand.data(), 2, fac.get()), PURIFY_RES_OK);
    ASSERT_EQ(p->basis.size(), 2u);
    ASSERT_EQ(p->basis[0] + p->basis[1], 2);  // columns 0 and 2, in pivot order
    p->var_act_sta = {LO_ACT_STA_BASIC, LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_BASIC,
                      LO_ACT_STA_FIXED, LO_ACT_STA_FIXED};
    const std::vector<double> zero(5, 0.0);
    std::vector<R128> xd, yd, sd;
    ASSERT_EQ(purify_todd(p, zero.data(), zero.data(), zero.data(), &d, &ddfac, &xd, &yd, &sd),
              PURIFY_RES_OK);
    ASSERT_EQ(purify_rebuildbasis_dd(d), PURIFY_RES_OK);
    ASSERT_EQ(d->basis, (std::vector<int32_t>{0, 2}));
  }
  void TearDown() override
  {
    purify_free(&d);
    ddfac.reset();
    purify_free(&p);
    fac.reset();
    sysenv_destroy(&sys);
  }
};

std::vector<R128> todd(const std::vector<double> &v) { return {v.begin(), v.end()}; }

// The double instances among their overloads.
auto purify_factor_fn()
{
  return static_cast<int32_t (*)(purifyt *, int32_t, int32_t, std::vector<int32_t> *, int64_t *)>(
      purify_factor);
}
auto purify_checkrefactor_fn()
{
  return static_cast<int32_t (*)(purifyt *, bool, int32_t, int32_t, uint64_t, int32_t *,
                                 std::vector<int32_t> *, int64_t *)>(purify_checkrefactor);
}

// The factor of the head charges both sections and restarts the
// refactorization bookkeeping; a singular head (the parallel columns 0 and
// 1) has one of them replaced by a row slack and handed back. The first
// check after a factorization never refactors, even forced; a forced one
// after it does.
template <class Obj, class Factor, class Check>
void factorandcheck(Obj *o, Factor factor, Check check)
{
  std::vector<int32_t> dropped{7};
  int64_t work = 0;
  const int64_t calls5 = o->sec_calls[5], work6 = o->sec_work[6];
  ASSERT_EQ(factor(o, 5, 6, &dropped, &work), PURIFY_RES_OK);
  EXPECT_TRUE(dropped.empty());
  EXPECT_GT(work, 0);
  EXPECT_EQ(o->sec_calls[5], calls5 + 1);
  EXPECT_EQ(o->sec_work[6], work6 + work);
  EXPECT_EQ(o->refactor.updates, 0u);
  EXPECT_EQ(o->refactor.work, static_cast<uint64_t>(work));
  int32_t refactored = -1;
  ASSERT_EQ(check(o, true, 66, 67, 10, &refactored, &dropped, &work), PURIFY_RES_OK);
  EXPECT_EQ(refactored, 0);
  EXPECT_EQ(work, 0);
  EXPECT_EQ(o->sec_calls[67], 0);
  ASSERT_EQ(check(o, false, 66, 67, 0, &refactored, &dropped, &work), PURIFY_RES_OK);
  EXPECT_EQ(refactored, 0);
  ASSERT_EQ(check(o, true, 66, 67, 0, &refactored, &dropped, &work), PURIFY_RES_OK);
  EXPECT_EQ(refactored, 1);
  EXPECT_GT(work, 0);
  EXPECT_EQ(o->sec_calls[66], 1);
  EXPECT_EQ(o->sec_work[67], work);
  o->basis = {0, 1};
  ASSERT_EQ(factor(o, 5, 6, &dropped, &work), PURIFY_RES_OK);
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_TRUE(dropped[0] == 0 || dropped[0] == 1);
  EXPECT_EQ((o->basis[0] >= 3) + (o->basis[1] >= 3), 1);
  EXPECT_NE(o->basis[0], dropped[0]);
  EXPECT_NE(o->basis[1], dropped[0]);
}

TEST_F(PurifyStats, FactorAndRefactorizationCheck)
{
  factorandcheck(p, purify_factor_fn(), purify_checkrefactor_fn());
  factorandcheck(d, purify_factor_dd, purify_checkrefactor_dd);
}

// Without a repair: a regular head factors (response 0, both sections
// charged); the singular head of the parallel columns 0 and 1 is response
// 5 and keeps its columns, and the repair completes the factor with the
// unit column of the unpivoted row at the unpivoted position, the row's
// slack coefficient as its pivot: B⁻¹ of that coefficient times the unit
// vector is the unit vector of the position.
template <class Obj, class Factor, class Repair>
void factorandrepair(Obj *o, Factor factor, Repair repair)
{
  using R = std::remove_reference_t<decltype(o->slack_piv[0])>;
  int64_t work = 0;
  const int64_t calls5 = o->sec_calls[5], calls6 = o->sec_calls[6];
  ASSERT_EQ(factor(o, 5, 6, &work), PURIFY_RES_OK);
  EXPECT_GT(work, 0);
  EXPECT_EQ(o->sec_calls[5], calls5 + 1);
  EXPECT_EQ(o->sec_calls[6], calls6 + 1);
  EXPECT_EQ(o->refactor.work, static_cast<uint64_t>(work));
  o->basis = {0, 1};
  ASSERT_EQ(factor(o, 5, 6, &work), PURIFY_RES_SINGULAR);
  EXPECT_EQ(o->basis, (std::vector<int32_t>{0, 1}));
  o->slack_piv = {R(4.0), R(4.0)};
  int32_t count = -1, rows[2] = {-1, -1}, positions[2] = {-1, -1};
  ASSERT_EQ(repair(o, &count, rows, positions, &work), PURIFY_RES_OK);
  ASSERT_EQ(count, 1);
  ASSERT_TRUE(rows[0] == 0 || rows[0] == 1);
  ASSERT_TRUE(positions[0] == 0 || positions[0] == 1);
  std::vector<R> v(2, R(0.0));
  v[rows[0]] = R(4.0);
  o->lux->ftran(v.data());
  EXPECT_NEAR(tov(v[positions[0]]), 1.0, 1e-14);
  EXPECT_NEAR(tov(v[1 - positions[0]]), 0.0, 1e-14);
}

TEST_F(PurifyStats, SingularFactorAndItsRepairBySlacks)
{
  factorandrepair(p, purify_lux_factor, purify_lux_repair);
  factorandrepair(d, purify_lux_factor_dd, purify_lux_repair_dd);
  // With the heading and the statuses brought into line: the column that
  // gave way leaves with the status of its code (4: between its bounds),
  // the slack of its row is basic.
  p->slack_piv = {1.0, 1.0};
  p->basis = {0, 1};
  p->var_act_sta = {LO_ACT_STA_BASIC, LO_ACT_STA_BASIC, LO_ACT_STA_ON_LOW, LO_ACT_STA_FIXED,
                    LO_ACT_STA_FIXED};
  int64_t work = 0;
  ASSERT_EQ(purify_lux_factor(p, 5, 6, &work), PURIFY_RES_SINGULAR);
  int32_t count = -1;
  ASSERT_EQ(purify_lux_repairbasis(p, &count, &work), PURIFY_RES_OK);
  EXPECT_EQ(count, 1);
  const std::vector<int32_t> &st = p->var_act_sta;
  EXPECT_EQ((st[0] == LO_ACT_STA_BASIC) + (st[1] == LO_ACT_STA_BASIC), 1);
  EXPECT_EQ((st[0] == LO_ACT_STA_PRIMAL_INTERIOR) + (st[1] == LO_ACT_STA_PRIMAL_INTERIOR), 1);
  EXPECT_EQ((st[3] == LO_ACT_STA_BASIC) + (st[4] == LO_ACT_STA_BASIC), 1);
  for (int32_t k = 0; k < 2; ++k) EXPECT_EQ(st[p->basis[k]], LO_ACT_STA_BASIC);
}

// Both instances give the same statistics; the values worked by hand.
TEST_F(PurifyStats, PrimalStatisticsInBothInstances)
{
  // Residual b − A x = (1 − 0.75, 1 − 2) = (0.25, −1) with the logical 3
  // at 0.25 (its distance from its fixed value), column 2 below its lower
  // bound by 0.5.
  const std::vector<double> x{1.0, 0.5, -0.5, 0.25, 0.0};
  const std::vector<R128> xd = todd(x);
  ASSERT_EQ(purify_primalstats(p, x.data()), PURIFY_RES_OK);
  ASSERT_EQ(purify_primalstats_dd(d, xd.data()), PURIFY_RES_OK);
  for (const auto *info : {&p->iinf, &d->iinf}) {
    EXPECT_EQ((*info)[15], 1);  // column 2: one entry
    EXPECT_EQ((*info)[16], 2);  // row 1 peels column 0, then row 0 column 2
    EXPECT_EQ((*info)[17], 0);
    EXPECT_EQ((*info)[37], 1);  // column 1, bounded
    EXPECT_EQ((*info)[38], 0);
    EXPECT_GE((*info)[33], 0);
    EXPECT_GE((*info)[34], 0);
  }
  for (const auto *info : {&p->dinf, &d->dinf}) {
    EXPECT_DOUBLE_EQ((*info)[5], 1.0);
    EXPECT_DOUBLE_EQ((*info)[6], 0.5);
    EXPECT_DOUBLE_EQ((*info)[7], 0.25);
    EXPECT_GE((*info)[9], 1.0);
    EXPECT_LT((*info)[9], INF);
  }
}

TEST_F(PurifyStats, DualStatisticsInBothInstances)
{
  // Aᵀy = (0, 0, 1, 1, −1) for y = (1, −1): the residuals Aᵀy + s − c are
  // (−0.5, 1, 0, 0, 0).
  const std::vector<double> y{1.0, -1.0}, s{0.5, 2.0, 0.0, -1.0, 1.0};
  const std::vector<R128> yd = todd(y), sd = todd(s);
  ASSERT_EQ(purify_dualstats(p, y.data(), s.data()), PURIFY_RES_OK);
  ASSERT_EQ(purify_dualstats_dd(d, yd.data(), sd.data()), PURIFY_RES_OK);
  EXPECT_EQ(p->iinf[66], 1);
  for (const auto *info : {&p->iinf, &d->iinf}) {
    EXPECT_EQ((*info)[65], 2);
    EXPECT_EQ((*info)[67], 1);
    EXPECT_EQ((*info)[68], 1);  // column 0, basic with s = 0.5
    EXPECT_EQ((*info)[69], 0);
    EXPECT_GE((*info)[70], 0);
    EXPECT_GE((*info)[71], 0);
  }
  EXPECT_EQ(d->iinf[66], 1);
  for (const auto *info : {&p->dinf, &d->dinf}) {
    EXPECT_DOUBLE_EQ((*info)[13], 1.0);
    EXPECT_DOUBLE_EQ((*info)[17], 1.0);
    EXPECT_DOUBLE_EQ((*info)[18], 2.0);  // column 1 between its bounds
    EXPECT_DOUBLE_EQ((*info)[19], 0.5);
    EXPECT_LT((*info)[21], INF);
  }
  // The count of one-entry basis columns accumulates over calls.
  ASSERT_EQ(purify_dualstats(p, y.data(), s.data()), PURIFY_RES_OK);
  EXPECT_EQ(p->iinf[66], 2);
}

// The dual infeasibility by status: a column without status counts and
// weighs with |s|, a nonbasic one at a bound by the sign it needs, a basic
// one with equal bounds never; without a factor the factor's size and
// condition are unknown.
TEST_F(PurifyStats, DualInfeasibilityByStatus)
{
  struct Case {
    int32_t status1;
    double s1;
    double infeas;
    int64_t nostatus;
  };
  const Case cases[] = {
      {LO_ACT_STA_ON_LOW, -3.0, 3.0, 0}, {LO_ACT_STA_ON_LOW, 3.0, 0.5, 0},
      {LO_ACT_STA_ON_UP, 3.0, 3.0, 0},   {LO_ACT_STA_ON_UP, -3.0, 0.5, 0},
      {LO_ACT_STA_FIXED, 9.0, 0.5, 0},   {LO_ACT_STA_UNKNOWN, -4.0, 4.0, 1},
  };
  const std::vector<double> y{1.0, -1.0};
  for (const Case &k : cases) {
    p->var_act_sta[1] = k.status1;
    std::vector<double> s{0.5, k.s1, 0.0, -1.0, 1.0};
    ASSERT_EQ(purify_dualstats(p, y.data(), s.data()), PURIFY_RES_OK) << k.status1;
    EXPECT_DOUBLE_EQ(p->dinf[18], k.infeas) << k.status1 << " " << k.s1;
    EXPECT_EQ(p->iinf[69], k.nostatus) << k.status1;
  }
  // A basic logical with equal bounds and a large reduced cost adds
  // nothing to the infeasibility (it still counts beyond the tolerance).
  p->var_act_sta = {LO_ACT_STA_BASIC, LO_ACT_STA_ON_LOW, LO_ACT_STA_FIXED, LO_ACT_STA_BASIC,
                    LO_ACT_STA_FIXED};
  p->basis = {0, 3};
  const std::vector<double> s{0.0, 0.0, 0.0, 7.0, 1.0};
  p->lux = nullptr;
  ASSERT_EQ(purify_dualstats(p, y.data(), s.data()), PURIFY_RES_OK);
  EXPECT_DOUBLE_EQ(p->dinf[18], 0.0);
  EXPECT_DOUBLE_EQ(p->dinf[19], 7.0);
  EXPECT_EQ(p->iinf[68], 1);
  EXPECT_EQ(p->iinf[70], -1);
  EXPECT_EQ(p->iinf[71], -1);
  EXPECT_EQ(p->dinf[21], INF);
}

// The triangular order of a slack basis is all front; the ordered basis is
// block lower triangular in both instances.
TEST_F(PurifyStats, TriangularOrder)
{
  struct Case {
    std::vector<int32_t> basis;
    int32_t front, back;
  };
  const Case cases[] = {{{3, 4}, 2, 0}, {{0, 2}, 2, 0}, {{0, 4}, 2, 0}, {{4, 0}, 2, 0}};
  for (const Case &k : cases) {
    int32_t front = -1, back = -1;
    std::vector<int32_t> rows(2, -1), cols(2, -1);
    int64_t work = 0;
    ASSERT_EQ(
        purify_triangularorder(p, k.basis.data(), &front, &back, rows.data(), cols.data(), &work),
        PURIFY_RES_OK);
    EXPECT_EQ(front, k.front);
    EXPECT_EQ(back, k.back);
    EXPECT_GT(work, 0);
    int32_t frontdd = -1, backdd = -1;
    std::vector<int32_t> rowsdd(2, -1), colsdd(2, -1);
    ASSERT_EQ(purify_triangularorder_dd(d, k.basis.data(), &frontdd, &backdd, rowsdd.data(),
                                        colsdd.data(), &work),
              PURIFY_RES_OK);
    EXPECT_EQ(frontdd, front);
    EXPECT_EQ(rowsdd, rows);
    EXPECT_EQ(colsdd, cols);
    // Column cols[t] has no entry in a row placed before position t.
    for (int32_t t = 0; t < 2; ++t) {
      const int32_t j = cols[t];
      for (int32_t u = 0; u < t; ++u) {
        const int32_t i = rows[u];
        bool has = j >= lp.n ? j - lp.n == i : false;
        for (int64_t e = j < lp.n ? lp.cbeg[j] : 0; j < lp.n && e < lp.cbeg[j + 1]; ++e)
          has = has || lp.cidx[e] == i;
        EXPECT_FALSE(has) << j << " " << i;
      }
    }
  }
}

}  // namespace
