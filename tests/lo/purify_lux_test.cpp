// The pushes' factorizations and progress: the refactorization rule, the
// work-driven progress checks with their stop codes, and the relay through
// which a stop reaches the lux object while it factors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "common/simlpinput.h"
#include "cpub/sysenv.h"
#include "lo/purify.h"
#include "lo/purify_subbasis.h"
#include "simng/factor.h"
#include "simng/lopro.h"
#include "simng/simcodes.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// The first check after a factorization never asks for a new one, even
// forced; it sets A = W. Then W ≥ k·f·A with f = 1.5 below 11 checks and
// 1.2 from 11 on decides, and A follows the least W/k.
TEST(PurifyRefactor, RuleByAverageWorkPerUpdate)
{
  purify_refactor r;
  purify_factored(&r, 1000);
  EXPECT_FALSE(purify_checkrefactor(&r, true, 0));
  EXPECT_EQ(r.updates, 1u);
  EXPECT_EQ(r.least, 1000.0);
  // Now forced: at once.
  EXPECT_TRUE(purify_checkrefactor(&r, true, 0));

  // Cheap updates lower the average; an expensive one raises W past
  // k·1.5·A.
  purify_factored(&r, 1000);
  EXPECT_FALSE(purify_checkrefactor(&r, false, 0));  // k = 1, A = 1000
  EXPECT_FALSE(purify_checkrefactor(&r, false, 0));  // 1000 < 1.5·1000: k = 2, A = 500
  EXPECT_EQ(r.updates, 2u);
  EXPECT_EQ(r.least, 500.0);
  EXPECT_FALSE(purify_checkrefactor(&r, false, 400));  // 1400 < 2·1.5·500: k = 3, A = 466.7
  EXPECT_NEAR(r.least, 1400.0 / 3.0, 1e-9);
  EXPECT_TRUE(purify_checkrefactor(&r, false, 701));  // 2101 ≥ 3·1.5·466.7 = 2100
  EXPECT_EQ(r.work, 2101u);

  // The factor of the threshold: 1.5 at k = 10, 1.2 at k = 11. With
  // A = 100, W = 1400 stays below 10·1.5·100 = 1500 at k = 10 but passes
  // 11·1.2·100 = 1320 at k = 11.
  struct Case {
    uint64_t k, w;
    bool refactor;
  };
  for (const Case c :
       {Case{10, 1400, false}, Case{10, 1500, true}, Case{11, 1319, false}, Case{11, 1400, true}}) {
    purify_refactor s;
    s.updates = c.k;
    s.least = 100.0;
    s.work = 0;
    EXPECT_EQ(purify_checkrefactor(&s, false, c.w), c.refactor) << c.k << " " << c.w;
    if (!c.refactor) EXPECT_EQ(s.updates, c.k + 1);
  }
}

struct Answers {
  std::vector<int32_t> events;
  int32_t answer = 0;
};

int32_t answer(void *h, int32_t event)
{
  auto *a = static_cast<Answers *>(h);
  a->events.push_back(event);
  return a->answer;
}

// The checks: the function is asked once an interval of work is full and
// gets the heartbeat once a heartbeat interval is; its answers become the
// stop codes, the first of which is kept; without a function the work is
// only counted.
TEST(PurifyProgress, ChecksAndStopCodes)
{
  EXPECT_EQ(purify_progresscode(0), PURIFY_RES_OK);
  EXPECT_EQ(purify_progresscode(1), PURIFY_RES_TIME_LIMIT);
  EXPECT_EQ(purify_progresscode(2), PURIFY_RES_TICK_LIMIT);
  EXPECT_EQ(purify_progresscode(3), PURIFY_RES_STOPPED);
  EXPECT_EQ(purify_progresscode(7), PURIFY_RES_STOPPED);

  purify_progressstate none;
  none.interval = 1;
  EXPECT_FALSE(purify_progress(&none, PURIFY_EVENT_DUAL, 10));
  EXPECT_EQ(none.work, 10);
  EXPECT_EQ(none.status, 0);
  EXPECT_FALSE(purify_progress(nullptr, PURIFY_EVENT_DUAL, 10));

  Answers a;
  purify_progressstate p;
  p.fn = answer;
  p.handle = &a;
  p.interval = 100;
  p.heartbeat = 250;
  EXPECT_FALSE(purify_progress(&p, PURIFY_EVENT_PRIMAL, 99));
  EXPECT_TRUE(a.events.empty());
  EXPECT_FALSE(purify_progress(&p, PURIFY_EVENT_PRIMAL, 1));
  EXPECT_EQ(a.events, (std::vector<int32_t>{PURIFY_EVENT_PRIMAL}));
  EXPECT_FALSE(purify_progress(&p, PURIFY_EVENT_PRIMAL, 150));
  EXPECT_EQ(a.events, (std::vector<int32_t>{PURIFY_EVENT_PRIMAL, PURIFY_EVENT_PRIMAL,
                                            PURIFY_EVENT_HEARTBEAT}));
  // A tick limit stops; a later answer does not overwrite it, and the
  // function is not asked again.
  a.answer = 2;
  EXPECT_TRUE(purify_progress(&p, PURIFY_EVENT_PRIMAL, 100));
  EXPECT_EQ(p.status, PURIFY_RES_TICK_LIMIT);
  a.answer = 0;
  const size_t asked = a.events.size();
  EXPECT_TRUE(purify_progress(&p, PURIFY_EVENT_PRIMAL, 1000));
  EXPECT_EQ(a.events.size(), asked);
  EXPECT_EQ(p.status, PURIFY_RES_TICK_LIMIT);
}

// The relay gives lux 0 for going on and for the tick limit (recorded for
// the next check), 1 for the time limit and 3 for a stop.
TEST(PurifyProgress, RelayAnswersForTheFactorization)
{
  EXPECT_EQ(purify_luxprogress(nullptr, 0, nullptr), 0);
  purify_progressstate nofn;
  EXPECT_EQ(purify_luxprogress(&nofn, 0, nullptr), 0);
  struct Case {
    int32_t answer, lux, status;
  };
  for (const Case c :
       {Case{0, 0, 0}, Case{1, 1, PURIFY_RES_TIME_LIMIT}, Case{2, 0, PURIFY_RES_TICK_LIMIT},
        Case{3, 3, PURIFY_RES_STOPPED}, Case{5, 3, PURIFY_RES_STOPPED}}) {
    Answers a;
    a.answer = c.answer;
    purify_progressstate p;
    p.fn = answer;
    p.handle = &a;
    EXPECT_EQ(purify_luxprogress(&p, 3, nullptr), c.lux) << c.answer;
    EXPECT_EQ(p.status, c.status) << c.answer;
    EXPECT_EQ(a.events, (std::vector<int32_t>{PURIFY_EVENT_HEARTBEAT})) << c.answer;
  }
}

int32_t ownprogress(void *, int32_t, int64_t *) { return 0; }

// A factorization with the relay installed: a stop or time limit asked
// for while lux factors ends it as a failure of the factor, with the code
// in the budget; a tick limit lets it finish. Either way the lux object's
// own progress function is back afterwards.
TEST(PurifyProgress, FactorizationStopsThroughTheRelay)
{
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sys, nullptr);
  {
    // A dense 3×3 basis of structural columns (no singletons to pivot
    // away), and the three row logicals.
    const std::vector<int64_t> colptr{0, 3, 6, 9};
    const std::vector<int32_t> sub{0, 1, 2, 0, 1, 2, 0, 1, 2};
    const std::vector<double> val{4.0, 1.0, 2.0, 1.0, 5.0, 1.0, 2.0, 1.0, 6.0};
    const std::vector<double> c(3, 0.0), b(3, 1.0), bl(3, 0.0), bu(3, INF);
    lopro lp;
    ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(3, colptr, sub, val, c, b, bl, bu), false));
    struct Case {
      int32_t answer;
      bool factored;
      int32_t status;
    };
    for (const Case k :
         {Case{0, true, 0}, Case{2, true, PURIFY_RES_TICK_LIMIT},
          Case{1, false, PURIFY_RES_TIME_LIMIT}, Case{3, false, PURIFY_RES_STOPPED}}) {
      simfactor<double> fac;
      fac.create(sys, 3);
      // Every progress point of the factorization calls the function.
      lux_putdparam(fac.lu, 10, -1.0);
      lux_putprogressfunc(fac.lu, ownprogress, nullptr);
      Answers a;
      a.answer = k.answer;
      purify_progressstate p;
      p.fn = answer;
      p.handle = &a;
      std::vector<int32_t> head{0, 1, 2}, dropped;
      bool threw = false;
      try {
        purify_factor(fac, lp, head.data(), &dropped, &p);
      } catch (const simfactor_error &) {
        threw = true;
      }
      EXPECT_EQ(!threw, k.factored) << k.answer;
      EXPECT_EQ(p.status, k.status) << k.answer;
      if (k.answer != 0) EXPECT_FALSE(a.events.empty()) << k.answer;
      for (int32_t e : a.events) EXPECT_EQ(e, PURIFY_EVENT_HEARTBEAT);
      lux_progressfunc fn = nullptr;
      void *h = &a;
      lux_getprogressfunc(fac.lu, &fn, &h);
      EXPECT_EQ(fn, &ownprogress) << k.answer;
      EXPECT_EQ(h, nullptr) << k.answer;
      if (k.factored) {
        EXPECT_TRUE(dropped.empty());
        // B x = a_0 gives the first unit vector.
        std::vector<double> x{4.0, 1.0, 2.0};
        fac.ftran(x.data());
        EXPECT_NEAR(x[0], 1.0, 1e-14);
        EXPECT_NEAR(x[1], 0.0, 1e-14);
        EXPECT_NEAR(x[2], 0.0, 1e-14);
      }
    }
  }
  sysenv_destroy(&sys);
}

// The condition estimate: 8 and −1 without a factor; on a factored basis
// ‖B‖₁·‖B⁻¹‖₁, exact for a diagonal basis and for one with a logical.
TEST(PurifyFactor, ConditionEstimateOfTheBasis)
{
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sys, nullptr);
  {
    // Columns 2e_0, e_0 + 0.5e_1 and the logicals.
    const std::vector<int64_t> colptr{0, 1, 3};
    const std::vector<int32_t> sub{0, 0, 1};
    const std::vector<double> val{2.0, 1.0, 0.5};
    const std::vector<double> c(2, 0.0), b(2, 1.0), bl(2, 0.0), bu(2, INF);
    lopro lp;
    ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(2, colptr, sub, val, c, b, bl, bu), false));
    simfactor<double> fac;
    double est = 0.0;
    int64_t work = 1;
    std::vector<int32_t> head{0, 3};
    EXPECT_EQ(purify_lux_estcond(fac, lp, head.data(), &est, &work), 8);
    EXPECT_EQ(est, -1.0);
    EXPECT_EQ(work, 0);
    fac.create(sys, 2);
    EXPECT_EQ(purify_lux_estcond(fac, lp, head.data(), &est, &work), 8);
    int64_t lnnz = 0, unnz = 0;
    purify_factornnz(fac, &lnnz, &unnz);
    EXPECT_EQ(lnnz, -1);
    EXPECT_EQ(unnz, -1);
    int64_t total = 0;
    purify_lux_getnnz(fac, &total);
    EXPECT_EQ(total, -1);
    struct Case {
      std::vector<int32_t> head;
      double cond;
    };
    // diag(2, 1): 2·1; [2 1; 0 0.5]: ‖B‖₁ = 2 (both columns), B⁻¹ =
    // [0.5 −1; 0 2], ‖B⁻¹‖₁ = 3.
    for (const Case &k : {Case{{0, 3}, 2.0}, Case{{0, 1}, 6.0}}) {
      std::vector<int32_t> h = k.head, dropped;
      fac.factor(lp, h.data(), &dropped);
      ASSERT_TRUE(dropped.empty());
      EXPECT_EQ(purify_lux_estcond(fac, lp, h.data(), &est, &work), 0);
      EXPECT_NEAR(est, k.cond, 1e-12 * k.cond) << k.cond;
      EXPECT_GT(work, 0);
      purify_factornnz(fac, &lnnz, &unnz);
      EXPECT_GE(lnnz, 0);
      EXPECT_GE(unnz, 2);
      purify_lux_getnnz(fac, &total);
      EXPECT_EQ(total, lnnz + unnz);
      // The double-double estimate of the same basis.
      simfactor<R128> dd;
      R128 estdd = 0.0;
      int64_t wdd = 1;
      EXPECT_EQ(purify_condest_dd(dd, lp, h.data(), &estdd, &wdd), 8);
      EXPECT_EQ(tov(estdd), -1.0);
      EXPECT_EQ(wdd, 0);
      dd.create(sys, 2);
      std::vector<int32_t> hd = k.head;
      dd.factor(lp, hd.data(), &dropped);
      ASSERT_TRUE(dropped.empty());
      EXPECT_EQ(purify_condest_dd(dd, lp, hd.data(), &estdd, &wdd), 0);
      EXPECT_NEAR(tov(estdd), k.cond, 1e-12 * k.cond) << k.cond;
      EXPECT_GT(wdd, 0);
    }
  }
  sysenv_destroy(&sys);
}

// The factor's results as purification responses; results the factor
// should never give are fatal internal errors naming the result.
TEST(PurifyFactor, FactorResultsAsResponses)
{
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sys, nullptr);
  const struct {
    int32_t lux, resp;
  } cases[] = {{LUX_OK, PURIFY_RES_OK},
               {LUX_SPACE, PURIFY_RES_SPACE},
               {LUX_RANKDEF, PURIFY_RES_SINGULAR},
               {LUX_REFUSED, PURIFY_RES_UNSTABLE},
               {LUX_STOP1, PURIFY_RES_TIME_LIMIT},
               {LUX_STOP3, PURIFY_RES_STOPPED},
               {LUX_STOP4, PURIFY_RES_LUX_OTHER}};
  for (const auto &c : cases) EXPECT_EQ(purify_luxresp(sys, c.lux), c.resp) << c.lux;
  sysenv_putfatalfunc(sys, nullptr, [](void *, const char *, int, const char *message, int) {
    std::fputs(message, stderr);
    return 0;
  });
  for (const int32_t bad : {4, 5, int32_t{LUX_BADOPTION}, int32_t{LUX_BADSTATE}, -1})
    EXPECT_DEATH(purify_luxresp(sys, bad), "lux_resp: " + std::to_string(bad)) << bad;
  sysenv_destroy(&sys);
}

// One refinement step through the factor, in double and double-double:
// from a primal point and duals spoilt by an error of 1e-3, it meets the
// equations again (to the rounding of its number type), moves only the
// basic values, leaves basic reduced costs as they were, and reports the
// residual before, the correction and the measures after. Without a
// factor it answers 8 and changes nothing.
template <class R>
class PurifyRefine : public ::testing::Test {};
using RefineTypes = ::testing::Types<double, R128>;
TYPED_TEST_SUITE(PurifyRefine, RefineTypes);

TYPED_TEST(PurifyRefine, OneStepRestoresTheEquations)
{
  using R = TypeParam;
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sys, nullptr);
  {
    // A = [2 1 1; 0 0.5 1], b = (3, 1); x2 between −1 and 1.
    const std::vector<int64_t> colptr{0, 1, 3, 5};
    const std::vector<int32_t> sub{0, 0, 1, 0, 1};
    const std::vector<double> val{2.0, 1.0, 0.5, 1.0, 1.0};
    const std::vector<double> c{1.0, 2.0, -1.0}, b{3.0, 1.0};
    const std::vector<double> bl{0.0, 0.0, -1.0}, bu{10.0, INF, 1.0};
    lopro lp;
    ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(2, colptr, sub, val, c, b, bl, bu), false));
    ASSERT_EQ(lp.ntot, 5);
    std::vector<int32_t> head{0, 1};
    // x2 at its upper bound, x0 and x1 basic, the logicals fixed at 0.
    const std::vector<uint8_t> status{SIM_BS, SIM_BS, SIM_UL, SIM_EQ, SIM_EQ};
    simfactor<R> fac;
    std::vector<R> x(5, R(0.0)), y(2, R(0.0)), s(5, R(0.0));
    purify_refinestats st;
    int64_t work = 1;
    double resid = 0.0, corr = 0.0;
    EXPECT_EQ(purify_refineprimal(fac, lp, head.data(), status.data(), true, x.data(), &st, &work),
              PURIFY_RES_NO_FACTOR);
    EXPECT_EQ(st.before, -1.0);
    EXPECT_EQ(purify_refinedual(fac, lp, head.data(), status.data(), y.data(), s.data(), &resid,
                                &corr, &work),
              PURIFY_RES_NO_FACTOR);
    EXPECT_EQ(work, 0);
    fac.create(sys, 2);
    std::vector<int32_t> dropped;
    fac.factor(lp, head.data(), &dropped);
    ASSERT_TRUE(dropped.empty());
    // Exact: x2 = 1, x1 = (1 − 1)/0.5 = 0, x0 = (3 − 0 − 1)/2 = 1. The
    // start is off by 1e-3 in x0 and has x2 off its bound (snapped).
    x = {R(1.001), R(0.0), R(0.5), R(0.0), R(0.0)};
    ASSERT_EQ(purify_refineprimal(fac, lp, head.data(), status.data(), true, x.data(), &st, &work),
              PURIFY_RES_OK);
    EXPECT_NEAR(st.before, 0.002, 1e-15);
    EXPECT_NEAR(st.correction, 0.001, 1e-15);
    EXPECT_LE(st.after, 1e-15);
    EXPECT_EQ(tov(x[2]), 1.0);
    EXPECT_NEAR(tov(x[0]), 1.0, 1e-15);
    EXPECT_NEAR(tov(x[1]), 0.0, 1e-15);
    EXPECT_EQ(st.interior, 0);
    EXPECT_EQ(st.distance, 0.0);
    EXPECT_LE(st.violation, 1e-15);
    const int64_t rowwork = std::is_same_v<R, double> ? 76 : 84;
    EXPECT_EQ(work, 2 * rowwork);
    // Without snap a nonbasic value off its bound stays and is measured;
    // one between its bounds with a bound is counted.
    std::vector<uint8_t> between = status;
    between[2] = SIM_SB;
    x = {R(1.0), R(0.0), R(0.25), R(0.0), R(0.0)};
    ASSERT_EQ(purify_refineprimal(fac, lp, head.data(), status.data(), false, x.data(), &st, &work),
              PURIFY_RES_OK);
    EXPECT_EQ(tov(x[2]), 0.25);
    EXPECT_NEAR(st.distance, 0.75, 1e-15);
    ASSERT_EQ(
        purify_refineprimal(fac, lp, head.data(), between.data(), false, x.data(), &st, &work),
        PURIFY_RES_OK);
    EXPECT_EQ(st.interior, 1);
    EXPECT_EQ(st.distance, 0.0);
    // x1 = (1 − 0.25)/0.5 = 1.5, x0 = (3 − 1.5 − 0.25)/2 = 0.625: feasible.
    EXPECT_NEAR(tov(x[1]), 1.5, 1e-15);
    EXPECT_LE(st.violation, 1e-15);
    // Duals: Bᵀy = c_B gives y0 = 0.5, y1 = (2 − 0.5)/0.5 = 3. Start off by
    // 1e-3, with basic reduced costs that stay as given.
    y = {R(0.501), R(2.999)};
    s = {R(0.0), R(0.0), R(7.0), R(7.0), R(7.0)};
    ASSERT_EQ(purify_refinedual(fac, lp, head.data(), status.data(), y.data(), s.data(), &resid,
                                &corr, &work),
              PURIFY_RES_OK);
    EXPECT_NEAR(resid, 0.002, 1e-14);
    EXPECT_NEAR(corr, 0.001, 1e-14);
    EXPECT_NEAR(tov(y[0]), 0.5, 1e-15);
    EXPECT_NEAR(tov(y[1]), 3.0, 1e-15);
    EXPECT_EQ(tov(s[0]), 0.0);
    // s2 = −1 − (0.5 + 3), the logicals' −y.
    EXPECT_NEAR(tov(s[2]), -4.5, 1e-14);
    EXPECT_NEAR(tov(s[3]), -0.5, 1e-15);
    EXPECT_NEAR(tov(s[4]), -3.0, 1e-14);
    EXPECT_EQ(work, 2 * rowwork);
    // Basic reduced costs that are not zero enter the residual and stay.
    s[1] = R(0.5);
    ASSERT_EQ(purify_refinedual(fac, lp, head.data(), status.data(), y.data(), s.data(), &resid,
                                &corr, &work),
              PURIFY_RES_OK);
    EXPECT_NEAR(resid, 0.5, 1e-14);
    EXPECT_EQ(tov(s[1]), 0.5);
    EXPECT_NEAR(tov(y[1]), 2.0, 1e-14);
  }
  sysenv_destroy(&sys);
}

// The double-double kernels: exact differences however close the values.
TEST(PurifyRefineKernels, DoubleDoubleMeasuresAndScatter)
{
  const std::vector<double> l{0.0, -INF, 1.0}, u{2.0, 5.0, 1.0};
  const std::vector<uint8_t> status{SIM_LL, SIM_UL, SIM_EQ};
  // x0 = 1e-20 above its lower bound, x1 = 5 − 1e-20, x2 = 1 exactly.
  std::vector<R128> x{R128(ddnum{1e-20, 0.0}), R128(5.0) - R128(1e-20), R128(1.0)};
  double dist = -1.0, viol = -1.0;
  int32_t flag = 7;
  purify_nonbasicbounddist_dd(3, status.data(), l.data(), u.data(), x.data(), &dist, &flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(dist, 1e-20);
  purify_boundviolation_dd(3, l.data(), u.data(), x.data(), &viol);
  EXPECT_EQ(viol, 0.0);
  x[0] = -R128(1e-30);
  purify_boundviolation_dd(3, l.data(), u.data(), x.data(), &viol);
  EXPECT_EQ(viol, 1e-30);
  const std::vector<R128> v{R128(1.0), R128(3.0)};
  const std::vector<int32_t> p{2, 0};
  purify_scatteraxpy_dd(2, R128(1e-20), v.data(), p.data(), x.data());
  EXPECT_EQ(x[2].v.hi, 1.0);
  EXPECT_EQ(x[2].v.lo, 1e-20);
  EXPECT_DOUBLE_EQ(tov(x[0]), 3e-20 - 1e-30);
}

// A pattern by columns (row lists) as a view with m rows.
struct Pattern {
  std::vector<int64_t> colptr{0};
  std::vector<int32_t> sub;
  std::vector<double> val, c, b, bl, bu;
  lopro lp;
  Pattern(int32_t m, const std::vector<std::vector<int32_t>> &columns) : b(m, 1.0)
  {
    for (const auto &col : columns) {
      for (int32_t i : col) {
        sub.push_back(i);
        val.push_back(1.0 + static_cast<double>(sub.size() % 3));
      }
      colptr.push_back(static_cast<int64_t>(sub.size()));
    }
    const size_t n = columns.size();
    c.assign(n, 0.0);
    bl.assign(n, 0.0);
    bu.assign(n, INF);
    EXPECT_TRUE(lopro_build(lp, zolmatest::simlpinput(m, colptr, sub, val, c, b, bl, bu), true));
  }
};

// Checks that the blocks pair every row with a basic column once, and,
// when lower is set, that every column's entries lie in its own block's
// rows or in later blocks'.
void checkblocks(const lopro &lp, const std::vector<int32_t> &heading, int32_t nb,
                 const std::vector<int32_t> &start, const std::vector<int32_t> &rows,
                 const std::vector<int32_t> &cols, bool lower)
{
  const int32_t m = lp.m;
  ASSERT_EQ(static_cast<int32_t>(start.size()), nb + 1);
  EXPECT_EQ(start[0], 0);
  EXPECT_EQ(start[nb], m);
  std::vector<int32_t> rowblock(static_cast<size_t>(m), -1);
  std::vector<int32_t> colblock(static_cast<size_t>(lp.ntot), -1);
  for (int32_t b = 0; b < nb; ++b) {
    EXPECT_LT(start[b], start[b + 1]);
    for (int32_t t = start[b]; t < start[b + 1]; ++t) {
      EXPECT_EQ(rowblock[rows[t]], -1);
      EXPECT_EQ(colblock[cols[t]], -1);
      rowblock[rows[t]] = b;
      colblock[cols[t]] = b;
    }
  }
  for (int32_t j : heading) EXPECT_GE(colblock[j], 0) << j;
  if (!lower) return;
  for (int32_t j : heading) {
    if (j >= lp.n) {
      EXPECT_GE(rowblock[j - lp.n], colblock[j]) << j;
      continue;
    }
    for (int64_t e = lp.cbeg[j]; e < lp.cbeg[j + 1]; ++e)
      EXPECT_GE(rowblock[lp.cidx[e]], colblock[j]) << j << " " << lp.cidx[e];
  }
}

// The block triangular form: a slack basis is m blocks of one; a bump of
// two coupled 2×2 blocks splits into them, the one whose column reaches
// the other's rows first; a bump without a perfect matching stays one
// block; a random nonsingular pattern is block lower triangular.
TEST(PurifyBlocks, BlockTriangularFormOfTheBasis)
{
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sys, nullptr);
  {
    struct Case {
      const char *name;
      int32_t m;
      std::vector<std::vector<int32_t>> columns;
      std::vector<int32_t> heading;  // logicals from m columns on
      std::vector<int32_t> sizes;    // block sizes
      bool lower;
    };
    const std::vector<Case> cases{
        {"slack basis", 3, {{0, 1}}, {1, 2, 3}, {1, 1, 1}, true},
        // a, b on rows 0, 1; c, d on rows 2, 3, c also in row 1.
        {"two coupled blocks", 4, {{0, 1}, {0, 1}, {1, 2, 3}, {2, 3}}, {0, 1, 2, 3}, {2, 2}, true},
        // a, b, c on rows 0, 1 only; d on rows 2, 3: d is a head pair, the
        // rest has no perfect matching.
        {"no matching", 4, {{0, 1}, {0, 1}, {0, 1}, {2, 3}}, {0, 1, 2, 3}, {1, 3}, false},
    };
    for (const Case &k : cases) {
      const Pattern pat(k.m, k.columns);
      std::vector<int32_t> start, rows(static_cast<size_t>(k.m)), cols(static_cast<size_t>(k.m));
      int32_t nb = 0;
      int64_t work = 0;
      ASSERT_EQ(purify_blocktriangular(sys, pat.lp, k.heading.data(), &nb, start, rows.data(),
                                       cols.data(), &work),
                0)
          << k.name;
      std::vector<int32_t> sizes;
      for (int32_t b = 0; b < nb; ++b) sizes.push_back(start[b + 1] - start[b]);
      EXPECT_EQ(sizes, k.sizes) << k.name;
      EXPECT_GT(work, 0) << k.name;
      checkblocks(pat.lp, k.heading, nb, start, rows, cols, k.lower);
    }
    // Random: a diagonal (nonsingular structure) and a few entries more.
    uint64_t seed = 12345;
    auto next = [&]() {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      return static_cast<int32_t>(seed >> 33);
    };
    constexpr int32_t M = 60;
    std::vector<std::vector<int32_t>> columns(M);
    for (int32_t j = 0; j < M; ++j) {
      columns[j].push_back(j);
      for (int32_t t = 0; t < 2; ++t) {
        const int32_t i = next() % M;
        if (i != j && std::find(columns[j].begin(), columns[j].end(), i) == columns[j].end())
          columns[j].push_back(i);
      }
      std::sort(columns[j].begin(), columns[j].end());
    }
    const Pattern pat(M, columns);
    std::vector<int32_t> heading(M);
    for (int32_t j = 0; j < M; ++j) heading[j] = j;
    std::vector<int32_t> start, rows(M), cols(M);
    int32_t nb = 0;
    int64_t work = 0;
    ASSERT_EQ(purify_blocktriangular(sys, pat.lp, heading.data(), &nb, start, rows.data(),
                                     cols.data(), &work),
              0);
    EXPECT_GT(nb, 1);
    checkblocks(pat.lp, heading, nb, start, rows, cols, true);
  }
  sysenv_destroy(&sys);
}

// The block order of the dual push: a block comes after the blocks whose
// columns reach its rows; among the ready ones the fewest columns reached
// go first, then flagged blocks (the last readied first), then the others
// as they became ready; a cycle among the blocks leaves the order alone.
TEST(PurifyBlocks, OrderOfTheBlocksForTheDualPush)
{
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sys, nullptr);
  {
    struct Case {
      const char *name;
      int32_t m;
      std::vector<std::vector<int32_t>> columns;
      std::vector<int32_t> rows, cols;  // blocks of one each
      std::vector<int32_t> flagged;
      std::vector<int32_t> order;  // the blocks' new order
    };
    const std::vector<Case> cases{
        // a = col 0 (rows 0, 2), b = col 1 (row 1), c = col 2 (row 2); x, y
        // in row 0. Keys 4, 2, 3 (logicals included); block 2 waits for 0.
        {"keys and a dependency",
         3,
         {{0, 2}, {1}, {2}, {0}, {0}},
         {0, 1, 2},
         {0, 1, 2},
         {},
         {1, 0, 2}},
        {"equal keys, plain", 2, {{0}, {1}}, {0, 1}, {0, 1}, {}, {0, 1}},
        {"equal keys, one flagged", 2, {{0}, {1}}, {0, 1}, {0, 1}, {1}, {1, 0}},
        {"equal keys, both flagged", 2, {{0}, {1}}, {0, 1}, {0, 1}, {0, 1}, {1, 0}},
        // Each block's column reaches the other's row.
        {"cycle", 2, {{0, 1}, {0, 1}}, {0, 1}, {0, 1}, {}, {0, 1}},
    };
    for (const Case &k : cases) {
      const Pattern pat(k.m, k.columns);
      std::vector<uint8_t> flag(static_cast<size_t>(pat.lp.ntot), 0);
      for (int32_t j : k.flagged) flag[j] = 1;
      const int32_t nb = static_cast<int32_t>(k.rows.size());
      std::vector<int32_t> start(static_cast<size_t>(nb) + 1), rows = k.rows, cols = k.cols;
      for (int32_t b = 0; b <= nb; ++b) start[b] = b;
      int64_t work = 0;
      ASSERT_EQ(
          purify_orderblocks(sys, pat.lp, flag.data(), nb, start, rows.data(), cols.data(), &work),
          0)
          << k.name;
      std::vector<int32_t> order;
      for (int32_t b = 0; b < nb; ++b) {
        ASSERT_EQ(start[b + 1] - start[b], 1) << k.name;
        order.push_back(rows[start[b]]);
        EXPECT_EQ(cols[start[b]], k.cols[rows[start[b]]]) << k.name;
      }
      EXPECT_EQ(order, k.order) << k.name;
      EXPECT_GT(work, 0) << k.name;
    }
    // On a block triangular form of a random basis, the new order keeps
    // every column's entries in its own or later blocks' rows.
    uint64_t seed = 777;
    auto next = [&]() {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      return static_cast<int32_t>(seed >> 33);
    };
    constexpr int32_t M = 80;
    std::vector<std::vector<int32_t>> columns(M);
    for (int32_t j = 0; j < M; ++j) {
      columns[j].push_back(j);
      const int32_t i = next() % M;
      if (i != j) columns[j].push_back(i);
      std::sort(columns[j].begin(), columns[j].end());
    }
    const Pattern pat(M, columns);
    std::vector<int32_t> heading(M);
    for (int32_t j = 0; j < M; ++j) heading[j] = j;
    std::vector<int32_t> start, rows(M), cols(M);
    int32_t nb = 0;
    int64_t work = 0;
    ASSERT_EQ(purify_blocktriangular(sys, pat.lp, heading.data(), &nb, start, rows.data(),
                                     cols.data(), &work),
              0);
    std::vector<uint8_t> flag(static_cast<size_t>(pat.lp.ntot), 0);
    for (int32_t j = 0; j < M; j += 3) flag[j] = 1;
    const std::vector<int32_t> before = rows;
    ASSERT_EQ(
        purify_orderblocks(sys, pat.lp, flag.data(), nb, start, rows.data(), cols.data(), &work),
        0);
    EXPECT_NE(rows, before);
    checkblocks(pat.lp, heading, nb, start, rows, cols, true);
  }
  sysenv_destroy(&sys);
}

}  // namespace
