// The purification object: its defaults, and the set-up's starting basis
// from a trial factorization of the candidates, its statuses, counts,
// refusals and the progress function's say at its begin and end; and the
// primal-dual simplex run from the set-up's basis and factor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/simlpinput.h"
#include "cpub/ddnum.h"
#include "cpub/sysenv.h"
#include "lo/purify_object.h"
#include "prslv/lo.h"
#include "simng/factor.h"
#include "simng/lopro.h"
#include "simng/simtask.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// The progress function: a stop at the begin skips the set-up (its end is
// still sent), a stop at the end turns success into that stop; a failure
// keeps its response whatever the end's answer.
struct Answers {
  int32_t atbegin = 0, atend = 0;
  std::vector<int32_t> events;
};
int32_t answer(void *handle, int32_t code, const double *, const int64_t *, const int64_t *,
               const int64_t *, const int64_t *)
{
  Answers *a = static_cast<Answers *>(handle);
  a->events.push_back(code);
  return code == 0 ? a->atbegin : a->atend;
}

// A = [1 2 1; 1 2 0]: columns 0 and 1 parallel, column 2 e_0; the view
// adds the logicals 3 and 4 (the rows' slacks, fixed at 0).
struct PurifySetup : ::testing::Test {
  sysenvt *sys = nullptr;
  const std::vector<int64_t> colptr{0, 2, 4, 5};
  const std::vector<int32_t> sub{0, 1, 0, 1, 0};
  const std::vector<double> val{1.0, 1.0, 2.0, 2.0, 1.0};
  const std::vector<double> c{1.0, 1.0, 1.0}, b{1.0, 1.0};
  const std::vector<double> bl{0.0, 0.0, 0.0}, bu{INF, 10.0, 5.0};
  lopro lp;
  std::unique_ptr<simfactor<double>> owned = std::make_unique<simfactor<double>>();
  simfactor<double> &fac = *owned;
  purifyt *p = nullptr;
  void SetUp() override
  {
    sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(sys, nullptr);
    ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(2, colptr, sub, val, c, b, bl, bu), false));
    ASSERT_EQ(lp.ntot, 5);
    fac.create(sys, 2);
    p = purify_create(sys, 2, 5);
    ASSERT_NE(p, nullptr);
  }
  void TearDown() override
  {
    purify_free(&p);
    EXPECT_EQ(p, nullptr);
    owned.reset();
    sysenv_destroy(&sys);
  }
  std::vector<int32_t> statuses() const
  {
    std::vector<int32_t> s(5, -1);
    purify_getactstatus(p, s.data());
    return s;
  }
};

TEST_F(PurifySetup, DefaultsOfANewObject)
{
  EXPECT_EQ(p->iparam[2], -1);
  EXPECT_EQ(p->iparam[3], 1000000);
  EXPECT_EQ(p->iparam[4], 1000000000);
  EXPECT_EQ(p->progress_threshold, 1000000000);
  EXPECT_EQ(p->heartbeat_threshold, 1000000);
  EXPECT_EQ(p->dparam[0], 1e-7);
  EXPECT_EQ(p->dparam[2], -INF);
  EXPECT_EQ(p->dparam[6], 0.0001220703125);
  EXPECT_EQ(p->dparam[10], 67108864.0);
  EXPECT_EQ(p->dparam[12], 27271342415.357616);
  EXPECT_EQ(p->iinf[0], 64);
  EXPECT_EQ(p->iinf[1], 0);
  EXPECT_EQ(p->lo, nullptr);
  EXPECT_EQ(p->lux, nullptr);
  // The settings do not move the thresholds.
  purify_putiparam(p, 4, 5);
  purify_putdparam(p, 0, 1e-9);
  EXPECT_EQ(p->iparam[4], 5);
  EXPECT_EQ(p->progress_threshold, 1000000000);
  EXPECT_EQ(p->dparam[0], 1e-9);
  purify_free(static_cast<purifyt **>(nullptr));
}

// The starting basis by case: the candidates the trial factor pivots on,
// in pivot order, then the slacks of the rows left, in row order.
TEST_F(PurifySetup, CrashBasisFromTheCandidates)
{
  const std::vector<int32_t> codes{4, 4, 0, 2, 2};
  // Every code-4 column: the two parallel ones give one pivot, row 1 or
  // row 0 stays and takes its slack.
  ASSERT_EQ(purify_initialize(p, lp, codes.data(), nullptr, 0, &fac), PURIFY_RES_OK);
  std::vector<int32_t> s = statuses();
  EXPECT_TRUE(p->basis[0] == 0 || p->basis[0] == 1) << p->basis[0];
  EXPECT_TRUE(p->basis[1] == 3 || p->basis[1] == 4) << p->basis[1];
  EXPECT_EQ(s[p->basis[0]], LO_ACT_STA_BASIC);
  EXPECT_EQ(s[1 - p->basis[0]], LO_ACT_STA_PRIMAL_INTERIOR);
  EXPECT_EQ(s[2], LO_ACT_STA_ON_LOW);
  EXPECT_EQ(s[p->basis[1]], LO_ACT_STA_BASIC);
  EXPECT_EQ(s[7 - p->basis[1]], LO_ACT_STA_FIXED);
  EXPECT_EQ(p->iinf[8], 0);  // no repair of the first factor
  EXPECT_EQ(p->iinf[9], 0);
  EXPECT_EQ(p->iinf[10], 1);  // the slack, fixed
  EXPECT_EQ(p->iinf[1], 2);
  EXPECT_EQ(p->iinf[2], 5);
  EXPECT_EQ(p->iinf[3], 2);  // the fixed logicals
  EXPECT_EQ(p->iinf[4], 3);  // column 2 and the logicals have one entry
  EXPECT_EQ(p->iinf[5], 2);
  EXPECT_GT(p->dinf[0], 0.0);
  EXPECT_EQ(p->dinf[0], p->dinf[1]);
  EXPECT_GE(p->iinf[11], 2);
  EXPECT_EQ(p->nnz, 7);
  EXPECT_EQ(p->lo, &lp);
  EXPECT_EQ(p->sec_calls[0], 1);
  EXPECT_EQ(p->sec_calls[4], 1);

  // More candidates than rows: two of the three pivot, independent ones
  // (the factor needs no repair); the third keeps its code's status.
  const std::vector<int32_t> cand{0, 1, 2};
  ASSERT_EQ(purify_initialize(p, lp, codes.data(), cand.data(), 3, &fac), PURIFY_RES_OK);
  s = statuses();
  EXPECT_EQ(p->iinf[8], 0);
  EXPECT_NE(p->basis[0], p->basis[1]);
  EXPECT_LT(p->basis[0], 3);
  EXPECT_LT(p->basis[1], 3);
  EXPECT_FALSE(std::min(p->basis[0], p->basis[1]) == 0 && std::max(p->basis[0], p->basis[1]) == 1);
  EXPECT_EQ(std::count(s.begin(), s.end(), LO_ACT_STA_BASIC), 2);
  // The counts said to accumulate do.
  EXPECT_EQ(p->iinf[3], 4);
  EXPECT_EQ(p->sec_calls[0], 2);

  // No candidate and no code 4: the slack basis.
  const std::vector<int32_t> none{0, 1, 0, 2, 2};
  ASSERT_EQ(purify_initialize(p, lp, none.data(), nullptr, 0, &fac), PURIFY_RES_OK);
  EXPECT_EQ(p->basis[0], 3);
  EXPECT_EQ(p->basis[1], 4);
  EXPECT_EQ(statuses(),
            (std::vector<int32_t>{LO_ACT_STA_ON_LOW, LO_ACT_STA_ON_UP, LO_ACT_STA_ON_LOW,
                                  LO_ACT_STA_BASIC, LO_ACT_STA_BASIC}));
  EXPECT_EQ(p->dinf[0], 1.0);
  EXPECT_EQ(p->dinf[1], 1.0);
}

// The double-double copy takes the set-up's state and values; its basis
// rebuilt from the statuses factors unchanged when regular, and a
// singular one has its dependent column replaced by a slack, the column
// going between its bounds.
TEST_F(PurifySetup, DoubleDoubleCopyAndRebuiltBasis)
{
  const std::vector<int32_t> codes{4, 4, 0, 2, 2};
  const std::vector<int32_t> cand{0, 2};
  Answers a;
  purify_putcallback(p, answer, &a);
  purify_putdparam(p, 4, 1e-10);
  ASSERT_EQ(purify_initialize(p, lp, codes.data(), cand.data(), 2, &fac), PURIFY_RES_OK);
  const std::vector<double> x{0.5, 0.25, 0.125, 0.0, 0.0}, y{1.0, -1.0}, s{0.0, 0.0, 3.0, 1.0, 2.0};
  purifyt_dd *d = nullptr;
  std::unique_ptr<simfactor<R128>> ddfac;
  std::vector<R128> xd, yd, sd;
  ASSERT_EQ(purify_todd(p, x.data(), y.data(), s.data(), &d, &ddfac, &xd, &yd, &sd), PURIFY_RES_OK);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(ddfac, nullptr);
  EXPECT_EQ(d->lux, ddfac.get());
  EXPECT_EQ(d->iinf[0], 128);
  EXPECT_EQ(d->dparam[4], 1e-10);
  EXPECT_EQ(d->progress_fn, p->progress_fn);
  EXPECT_EQ(d->progress_handle, p->progress_handle);
  EXPECT_EQ(d->lo, &lp);
  EXPECT_EQ(d->basis, p->basis);
  EXPECT_EQ(d->var_act_sta, p->var_act_sta);
  EXPECT_EQ(d->var_domain, p->var_domain);
  ASSERT_EQ(xd.size(), 5u);
  ASSERT_EQ(yd.size(), 2u);
  EXPECT_EQ(xd[2].v.hi, 0.125);
  EXPECT_EQ(xd[2].v.lo, 0.0);
  EXPECT_EQ(tov(yd[1]), -1.0);
  EXPECT_EQ(tov(sd[4]), 2.0);
  EXPECT_EQ(tov(d->slack_piv[1]), 1.0);
  // Columns 0 and 2 basic: regular, nothing changes but the order.
  const std::vector<int32_t> kept = d->var_act_sta;
  ASSERT_EQ(purify_rebuildbasis_dd(d), PURIFY_RES_OK);
  EXPECT_EQ(d->var_act_sta, kept);
  EXPECT_EQ(d->basis, (std::vector<int32_t>{0, 2}));
  // Columns 0 and 1 (parallel) basic: one of them gives way to a slack.
  d->var_act_sta = {LO_ACT_STA_BASIC, LO_ACT_STA_BASIC, LO_ACT_STA_ON_LOW, LO_ACT_STA_FIXED,
                    LO_ACT_STA_FIXED};
  ASSERT_EQ(purify_rebuildbasis_dd(d), PURIFY_RES_OK);
  const std::vector<int32_t> &st = d->var_act_sta;
  EXPECT_EQ((st[0] == LO_ACT_STA_BASIC) + (st[1] == LO_ACT_STA_BASIC), 1);
  EXPECT_EQ((st[0] == LO_ACT_STA_PRIMAL_INTERIOR) + (st[1] == LO_ACT_STA_PRIMAL_INTERIOR), 1);
  EXPECT_EQ((st[3] == LO_ACT_STA_BASIC) + (st[4] == LO_ACT_STA_BASIC), 1);
  EXPECT_EQ(st[2], LO_ACT_STA_ON_LOW);
  for (int32_t k = 0; k < 2; ++k) EXPECT_EQ(st[d->basis[k]], LO_ACT_STA_BASIC);
  purify_free(&d);
  EXPECT_EQ(d, nullptr);
}

// Refusals before any status is set: a finite lower bound above the upper
// one (never an upper bound below a missing lower one), and the
// double-double repetition where the platform cannot give it.
TEST_F(PurifySetup, RefusalsLeaveTheStatuses)
{
  const std::vector<int32_t> codes{4, 4, 0, 2, 2};
  lp.l[2] = 6.0;
  EXPECT_EQ(purify_initialize(p, lp, codes.data(), nullptr, 0, &fac), PURIFY_RES_INVALID);
  EXPECT_EQ(p->var_act_sta, std::vector<int32_t>(5, 0));
  lp.l[2] = -INF;
  lp.u[2] = -1e30;
  EXPECT_EQ(purify_initialize(p, lp, codes.data(), nullptr, 0, &fac), PURIFY_RES_OK);
  lp.l[2] = 0.0;
  lp.u[2] = 5.0;
  purify_putiparam(p, 1, 1);
  const int32_t want = ddnum_hasfma(sys) ? PURIFY_RES_OK : 1;
  EXPECT_EQ(purify_initialize(p, lp, codes.data(), nullptr, 0, &fac), want);
}

// The answers at the begin and the end of the set-up, by case.
TEST_F(PurifySetup, ProgressAtBeginAndEnd)
{
  const std::vector<int32_t> codes{4, 4, 0, 2, 2};
  const struct {
    int32_t atbegin, atend, resp;
    bool setup;
  } cases[] = {{0, 0, PURIFY_RES_OK, true},          {1, 0, PURIFY_RES_TIME_LIMIT, false},
               {2, 0, PURIFY_RES_TICK_LIMIT, false}, {3, 0, PURIFY_RES_STOPPED, false},
               {0, 3, PURIFY_RES_STOPPED, true},     {0, 1, PURIFY_RES_TIME_LIMIT, true}};
  for (const auto &k : cases) {
    purifyt *q = purify_create(sys, 2, 5);
    ASSERT_NE(q, nullptr);
    Answers a;
    a.atbegin = k.atbegin;
    a.atend = k.atend;
    purify_putcallback(q, answer, &a);
    EXPECT_EQ(purify_initialize(q, lp, codes.data(), nullptr, 0, &fac), k.resp) << k.atbegin;
    EXPECT_EQ(a.events, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(q->lo != nullptr, k.setup) << k.atbegin << " " << k.atend;
    purify_free(&q);
  }
  lp.l[2] = 6.0;
  Answers a;
  a.atend = 3;
  purify_putcallback(p, answer, &a);
  EXPECT_EQ(purify_initialize(p, lp, codes.data(), nullptr, 0, &fac), PURIFY_RES_INVALID);
}

// The conditioning improvement: B = [1 1; 1 0.999] has entries of about
// 1000 in B⁻¹ (condition about 4000). Above the threshold one slack takes
// the position of such an entry, and the basis it leaves is well
// conditioned; at or below it nothing changes.
// The primal-dual simplex from the set-up: the run takes the view and the
// factor over (released when it ends, also when stopped at its begin) and
// reaches the optimum the run from the slack basis reaches, x = (0, ½, 0)
// of value ½; section 3 counts the run.
int32_t stopatbegin(void *, const purify_pds_progress &st)
{
  return st.event == PURIFY_EVENT_BEGIN_PDS ? 3 : 0;
}
TEST_F(PurifySetup, PrimalDualSimplexFromTheSetUp)
{
  const simlp_input in = zolmatest::simlpinput(2, colptr, sub, val, c, b, bl, bu);
  const std::vector<int32_t> codes{0, 0, 0, 2, 2};
  const std::vector<int32_t> cand{0, 2};
  purify_pds_settings set;
  set.scale = 0;
  simtask_result plain;
  purify_pds_stats plainstats;
  ASSERT_EQ(purify_optimize_pds(sys, in, set, plain, plainstats), PURIFY_RES_OK);
  ASSERT_EQ(plain.solsta, SIM_SOLSTA_OPTIMAL);

  ASSERT_EQ(purify_initialize(p, lp, codes.data(), cand.data(), 2, &fac), PURIFY_RES_OK);
  simtask_result res;
  purify_pds_stats stats;
  ASSERT_EQ(purify_optimize_pds(p, in, set, res, stats, lp, owned), PURIFY_RES_OK);
  EXPECT_EQ(owned, nullptr);
  EXPECT_EQ(p->lux, nullptr);
  EXPECT_EQ(p->lo, nullptr);
  EXPECT_EQ(lp.ntot, 0);
  ASSERT_EQ(res.solsta, SIM_SOLSTA_OPTIMAL);
  ASSERT_EQ(res.x.size(), 3u);
  EXPECT_NEAR(res.pobj, plain.pobj, 1e-12);
  EXPECT_NEAR(res.pobj, 0.5, 1e-12);
  EXPECT_NEAR(res.x[1], 0.5, 1e-12);
  EXPECT_EQ(p->sec_calls[3], 1);
  EXPECT_EQ(p->sec_work[3], stats.work);

  // Stopped at its begin: no solution, view and factor released all the
  // same.
  ASSERT_TRUE(lopro_build(lp, in, false));
  owned = std::make_unique<simfactor<double>>();
  owned->create(sys, 2);
  ASSERT_EQ(purify_initialize(p, lp, codes.data(), cand.data(), 2, owned.get()), PURIFY_RES_OK);
  set.progress = stopatbegin;
  EXPECT_EQ(purify_optimize_pds(p, in, set, res, stats, lp, owned), PURIFY_RES_STOPPED);
  EXPECT_EQ(owned, nullptr);
  EXPECT_EQ(lp.ntot, 0);
  EXPECT_TRUE(res.x.empty());
  EXPECT_EQ(p->sec_calls[3], 2);
}

TEST(PurifyObject, ConditioningPutsASlackIntoTheBasis)
{
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sys, nullptr);
  {
    const std::vector<int64_t> colptr{0, 2, 4};
    const std::vector<int32_t> sub{0, 1, 0, 1};
    const std::vector<double> val{1.0, 1.0, 1.0, 0.999};
    const std::vector<double> c{0.0, 0.0}, b{1.0, 1.0}, bl{0.0, 0.0}, bu{INF, 3.0};
    lopro lp;
    ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(2, colptr, sub, val, c, b, bl, bu), false));
    const std::vector<int32_t> codes{4, 4, 2, 2};
    for (const double threshold : {100.0, 1e6}) {
      simfactor<double> fac;
      fac.create(sys, 2);
      purifyt *p = purify_create(sys, 2, 4);
      ASSERT_NE(p, nullptr);
      purify_putdparam(p, 10, threshold);
      ASSERT_EQ(purify_initialize(p, lp, codes.data(), nullptr, 0, &fac), PURIFY_RES_OK);
      EXPECT_GT(p->dinf[0], 3000.0);
      std::vector<int32_t> s(4, -1);
      purify_getactstatus(p, s.data());
      EXPECT_EQ(std::count(s.begin(), s.end(), LO_ACT_STA_BASIC), 2);
      if (threshold < p->dinf[0]) {
        EXPECT_EQ(p->iinf[88], 1);
        EXPECT_EQ(p->iinf[89], 1);
        EXPECT_LT(p->dinf[1], 10.0);
        EXPECT_EQ((s[2] == LO_ACT_STA_BASIC) + (s[3] == LO_ACT_STA_BASIC), 1);
        EXPECT_EQ((s[0] == LO_ACT_STA_BASIC) + (s[1] == LO_ACT_STA_BASIC), 1);
        // The column that left takes its code's status.
        EXPECT_EQ((s[0] == LO_ACT_STA_PRIMAL_INTERIOR) + (s[1] == LO_ACT_STA_PRIMAL_INTERIOR), 1);
        EXPECT_EQ(p->sec_calls[7], 1);
      } else {
        EXPECT_EQ(p->iinf[88], 0);
        EXPECT_EQ(p->dinf[1], p->dinf[0]);
        EXPECT_EQ(s[0], LO_ACT_STA_BASIC);
        EXPECT_EQ(s[1], LO_ACT_STA_BASIC);
        EXPECT_EQ(p->sec_calls[7], 0);
      }
      purify_free(&p);
    }
  }
  sysenv_destroy(&sys);
}

TEST(PurifyObject, OrderingResults)
{
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sys, nullptr);
  purifyt *p = purify_create(sys, 1, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(purify_ordresp(p, 0), PURIFY_RES_OK);
  EXPECT_EQ(purify_ordresp(p, 1), PURIFY_RES_SPACE);
  sysenv_putfatalfunc(sys, nullptr, [](void *, const char *, int, const char *message, int) {
    std::fputs(message, stderr);
    return 0;
  });
  EXPECT_DEATH(purify_ordresp(p, 2), "ord_resp: 2");
  purify_free(&p);
  sysenv_destroy(&sys);
}

}  // namespace
