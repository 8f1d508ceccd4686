// Settings and information records of the conic front end: defaults, the
// conversion into the optimizer's settings (tolerance swap for the dual),
// the settings a task's parameters give, and the progress adapters' copy
// tables in primal and dual layout.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "common/envtask.h"
#include "cpub/sysenv.h"
#include "intpntlco/intpntco.h"
#include "math/math_fixture.h"
#include "optimize/optconic.h"
#include "zolma.h"
#include "zolma/drivers/zolmacoutil.h"

namespace {

// Each test fills a source record or task with values chosen to be told apart, runs one conversion
// and checks where each value lands. The settings tests go from defaults or task parameters to the
// optimizer's settings, and reuse one settings record between calls, so later checks depend on
// what earlier ones left in it. The progress tests hand an optimizer record to an adapter whose
// context names the target record, the callback and its handle; the copy comes first and the
// callback's answer is returned. The last test clears a used optimizer record.
TEST(OptconicSettings, DefaultsReachTheOptimizerAndDualSwapsTolerances)
{
  optsett s;
  EXPECT_EQ(optconic_setdefaults(&s), 0);
  EXPECT_EQ(s.max_iterations, 200);
  EXPECT_EQ(s.solve_form, 1);
  EXPECT_EQ(s.presolve_max_num_reductions, -1);
  // The four values differ, so a swap that is missing or goes to the wrong field shows up.
  s.tol_pfeas = 1e-5;
  s.tol_dfeas = 2e-5;
  s.tol_psafe = 3.0;
  s.tol_dsafe = 4.0;
  // The flag has the opposite sense of the result: 0 here becomes startmode 1 below.
  s.start_not_constant = 0;

  intpntsettingst primal, dual;
  optconic_tooptdat(&s, 0, &primal);
  optconic_tooptdat(&s, 1, &dual);
  EXPECT_EQ(primal.tolpfeas, 1e-5);
  EXPECT_EQ(primal.toldfeas, 2e-5);
  EXPECT_EQ(primal.startpsafe, 3.0);
  // The primal residual of the dual problem is the dual residual of the original, so 2e-5 moves to
  // tolpfeas and 1e-5 to toldfeas; the safety factors 3 and 4 trade places likewise.
  EXPECT_EQ(dual.tolpfeas, 2e-5);
  EXPECT_EQ(dual.toldfeas, 1e-5);
  EXPECT_EQ(dual.startpsafe, 4.0);
  EXPECT_EQ(dual.startdsafe, 3.0);
  EXPECT_EQ(primal.startmode, 1);
  EXPECT_EQ(primal.maxiter, 200);
  EXPECT_EQ(primal.tolrelstep, 0.9999);

  // 0, 1 and 5 pass through unchanged, while 6 and -3 fall back to 0.
  struct {
    int32_t in, out;
  } orders[] = {{5, 5}, {1, 1}, {0, 0}, {6, 0}, {-3, 0}};
  for (auto o : orders) {
    s.order_method = o.in;
    optconic_tooptdat(&s, 0, &primal);
    EXPECT_EQ(primal.ordermethod, o.out) << o.in;
  }
}

using Task = EnvTask;

TEST(OptconicSettings, DriverFillsFromParameters)
{
  Task t;
  ASSERT_EQ(ZLM_putintparam(t.task, ZLM_IPAR_INTPNT_ORDER_METHOD, ZLM_ORDER_METHOD_EXPERIMENTAL), 0);
  ASSERT_EQ(ZLM_putintparam(t.task, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_DUAL), 0);
  ASSERT_EQ(ZLM_putintparam(t.task, ZLM_IPAR_PRESOLVE_MAX_NUM_REDUCTIONS, -1), 0);
  ASSERT_EQ(ZLM_putintparam(t.task, ZLM_IPAR_INTPNT_SCALING, ZLM_SCALING_NONE), 0);
  // The conic and quadratic tolerances differ, so the value read back tells which parameter family
  // a filler used.
  ASSERT_EQ(ZLM_putdouparam(t.task, ZLM_DPAR_INTPNT_CO_TOL_PFEAS, 1e-7), 0);
  ASSERT_EQ(ZLM_putdouparam(t.task, ZLM_DPAR_INTPNT_QO_TOL_PFEAS, 1e-6), 0);
  optsett s;
  zolmaco_fillsettings(t.task, &s);
  EXPECT_EQ(s.order_method, 5);
  EXPECT_EQ(s.solve_form, -1);
  EXPECT_EQ(s.presolve_max_num_reductions, -1);
  EXPECT_EQ(s.scaling, 0);
  EXPECT_EQ(s.tol_pfeas, 1e-7);
  EXPECT_EQ(s.num_chunks, 1);
  // Refilling the same record must overwrite the 1e-7 left by the conic filler.
  zolmaqo_fillsettings(t.task, &s);
  EXPECT_EQ(s.tol_pfeas, 1e-6);

  // Semidefinite variables force the primal form.
  const int32_t dim = 2;
  ASSERT_EQ(ZLM_appendbarvars(t.task, 1, &dim), 0);
  // The task still asks for the dual, which gave -1 above, so the 1 can only come from the
  // appended matrix variable.
  zolmaco_fillsettings(t.task, &s);
  EXPECT_EQ(s.solve_form, 1);
}

struct Callback {
  int32_t calls = 0, lastcode = -1, answer = 0;
  static int32_t fn(void *h, int32_t code, optconicinfot *)
  {
    // The handle is the object itself, passed through the context as an untyped pointer.
    auto *c = static_cast<Callback *>(h);
    ++c->calls;
    c->lastcode = code;
    return c->answer;
  }
};

TEST(OptconicInfo, ProgressCopiesInPrimalAndDualLayout)
{
  MathEnv me;
  auto opt = std::make_unique<optinfot>();
  std::memset(opt.get(), 0, sizeof(optinfot));
  // Each value encodes its index: a 16.0 found in the target came from source item 6.
  for (int i = 0; i < OPTINFO_NUMDOU; ++i) opt->douitems[i] = 10.0 + i;
  opt->intitems[36] = 17;
  opt->intitems[44] = 1;
  opt->intitems[45] = 0;
  opt->intitems[32] = 5;
  opt->lintitems[3] = 99;
  bigint_setuint64(&opt->work[3], 1000);
  opt->ticks[4] = 7;

  for (int32_t dual = 0; dual < 2; ++dual) {
    auto info = std::make_unique<optconicinfot>();
    std::memset(info.get(), 0, sizeof(optconicinfot));
    info->solvedual = dual;
    // Starts nonzero so that the 0 expected after the call proves the item was written.
    info->intitems[6] = 3;
    Callback cb;
    cb.answer = 2;
    optconic_progressctx ctx{me.env(), info.get(), &cb, Callback::fn};
    EXPECT_EQ(optconic_progress(&ctx, 11, opt.get()), 2);
    EXPECT_EQ(cb.lastcode, 11);
    EXPECT_EQ(info->intitems[6], 0);
    EXPECT_EQ(info->intitems[36], 17);
    EXPECT_EQ(info->intitems[18], 5);
    EXPECT_EQ(info->lintitems[4], 99);
    EXPECT_EQ(bigint_todouble(&info->work[9]), 1000.0);
    EXPECT_EQ(info->ticks[4], 7);
    // Items 5 to 7 come from source items 6, 7 and 3 in both layouts.
    EXPECT_EQ(info->douitems[5], 16.0);
    EXPECT_EQ(info->douitems[6], 17.0);
    EXPECT_EQ(info->douitems[7], 13.0);
    if (!dual) {
      EXPECT_EQ(info->douitems[1], 11.0);
      EXPECT_EQ(info->douitems[2], 12.0);
      EXPECT_EQ(info->douitems[3], 14.0);
      EXPECT_EQ(info->douitems[4], 15.0);
      EXPECT_EQ(info->intitems[42], 1);
      EXPECT_EQ(info->intitems[43], 0);
    } else {
      // Source items 1 and 2 are exchanged and negated, 12 giving -12 in item 1; items 3 and 4 are
      // exchanged with their signs kept.
      EXPECT_EQ(info->douitems[1], -12.0);
      EXPECT_EQ(info->douitems[2], -11.0);
      EXPECT_EQ(info->douitems[3], 15.0);
      EXPECT_EQ(info->douitems[4], 14.0);
      EXPECT_EQ(info->intitems[42], 0);
      EXPECT_EQ(info->intitems[43], 1);
    }
  }
}

TEST(OptconicInfo, NullContextRecordOrCallback)
{
  MathEnv me;
  auto info = std::make_unique<optconicinfot>();
  std::memset(info.get(), 0, sizeof(optconicinfot));
  info->intitems[6] = 3;
  // Without a context there is no callback to ask, and the answer is 0.
  EXPECT_EQ(optconic_progress(nullptr, 1, nullptr), 0);
  EXPECT_EQ(optconic_presolveprogress(nullptr, 1, nullptr), 0);

  Callback cb;
  cb.answer = 3;
  optconic_progressctx ctx{me.env(), info.get(), &cb, Callback::fn};
  EXPECT_EQ(optconic_progress(&ctx, 4, nullptr), 3);
  EXPECT_EQ(info->intitems[6], 3);  // no optimizer record: nothing copied
  EXPECT_EQ(optconic_presolveprogress(&ctx, 9, nullptr), 3);
  EXPECT_EQ(cb.lastcode, 9);

  optconic_progressctx nocb{me.env(), info.get(), nullptr, nullptr};
  auto opt = std::make_unique<optinfot>();
  std::memset(opt.get(), 0, sizeof(optinfot));
  // A missing callback does not stop the copy: item 6 goes from 3 to 0 although the answer is 0.
  EXPECT_EQ(optconic_progress(&nocb, 4, opt.get()), 0);
  EXPECT_EQ(info->intitems[6], 0);
}

TEST(OptconicInfo, ResetKeepsTheResultAndTheTimeMarks)
{
  MathEnv me;
  auto opt = std::make_unique<optinfot>();
  std::memset(opt.get(), 0, sizeof(optinfot));
  opt->result = 6;
  sysenv_timerstart(me.env(), &opt->marks[0]);
  // Copied before the reset, as the reference for the byte comparison below.
  const systimert mark = opt->marks[0];
  opt->intitems[45] = 3;
  opt->douitems[7] = 1.5;
  // One entry in each of several groups is made nonzero, so that clearing it can be seen.
  bigint_setuint64(optinfo_getwork(opt.get(), 25), 77);
  opt->tickcounts[10] = 4;
  optinfo_reset(me.env(), opt.get());
  EXPECT_EQ(opt->result, 6);
  EXPECT_EQ(std::memcmp(&opt->marks[0], &mark, sizeof mark), 0);
  EXPECT_EQ(optinfo_getint(opt.get(), 45), 0);
  EXPECT_EQ(optinfo_getdouble(opt.get(), 7), 0.0);
  EXPECT_EQ(bigint_todouble(optinfo_getwork(opt.get(), 25)), 0.0);
  EXPECT_EQ(opt->tickcounts[10], 0);
}

}  // namespace
