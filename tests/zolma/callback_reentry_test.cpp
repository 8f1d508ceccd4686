// Callbacks that call back into the task they are called for (its progress
// callback above all, also a function linked to its log channel and its
// response handler): every call that could change the task (data,
// parameters, solutions, the task's life, a nested optimize) is refused with
// ZLM_RES_ERR_INVALID_TASK and leaves the run alone, while the reading calls
// answer as usual. The run then ends with the answer of the unchanged
// problem, judged by the checker, and the task takes changes again
// afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "common/checker.h"
#include "task_fixture.h"

namespace {

using call = std::function<ZLMrescodee(ZLMtask_t)>;

struct Attempt {
  const char *name;
  call run;
};

// Calls that change the task; each must be refused inside the callback.
std::vector<Attempt> changes()
{
  static const int32_t zero[] = {0};
  static const double one[] = {1.0};
  static double values[8] = {};
  return {
      {"appendcons", [](ZLMtask_t t) { return ZLM_appendcons(t, 50); }},
      {"appendvars", [](ZLMtask_t t) { return ZLM_appendvars(t, 50); }},
      {"removecons", [](ZLMtask_t t) { return ZLM_removecons(t, 1, zero); }},
      {"removevars", [](ZLMtask_t t) { return ZLM_removevars(t, 1, zero); }},
      {"putcj", [](ZLMtask_t t) { return ZLM_putcj(t, 0, 5.0); }},
      {"putaij", [](ZLMtask_t t) { return ZLM_putaij(t, 0, 0, 7.0); }},
      {"putarow", [](ZLMtask_t t) { return ZLM_putarow(t, 0, 1, zero, one); }},
      {"putconbound", [](ZLMtask_t t) { return ZLM_putconbound(t, 0, ZLM_BK_FX, 1.0, 1.0); }},
      {"putvarbound", [](ZLMtask_t t) { return ZLM_putvarbound(t, 0, ZLM_BK_FX, 0.0, 0.0); }},
      {"putobjsense", [](ZLMtask_t t) { return ZLM_putobjsense(t, ZLM_OBJECTIVE_SENSE_MAXIMIZE); }},
      {"putintparam",
       [](ZLMtask_t t) {
         return ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX);
       }},
      {"putdouparam",
       [](ZLMtask_t t) { return ZLM_putdouparam(t, ZLM_DPAR_INTPNT_TOL_PFEAS, 0.5); }},
      {"appendafes", [](ZLMtask_t t) { return ZLM_appendafes(t, 3); }},
      {"appendsparsesymmat",
       [](ZLMtask_t t) { return ZLM_appendsparsesymmat(t, 1, 1, zero, zero, one, nullptr); }},
      {"putvarname", [](ZLMtask_t t) { return ZLM_putvarname(t, 0, "renamed"); }},
      {"putxx", [](ZLMtask_t t) { return ZLM_putxx(t, ZLM_SOL_ITR, values); }},
      {"deletesolution", [](ZLMtask_t t) { return ZLM_deletesolution(t, ZLM_SOL_ITR); }},
      {"resizetask", [](ZLMtask_t t) { return ZLM_resizetask(t, 100, 100, 0, 0, 0); }},
      {"optimize", [](ZLMtask_t t) { return ZLM_optimize(t); }},
      {"deletetask",
       [](ZLMtask_t t) {
         ZLMtask_t copy = t;
         return ZLM_deletetask(&copy);
       }},
  };
}

// Calls that only read the task; none may be refused inside the callback.
std::vector<Attempt> reads()
{
  static double d = 0.0;
  static int32_t i = 0;
  static int64_t l = 0;
  static char name[ZLM_MAX_STR_LEN];
  return {
      {"getnumcon", [](ZLMtask_t t) { return ZLM_getnumcon(t, &i); }},
      {"getmaxnumvar", [](ZLMtask_t t) { return ZLM_getmaxnumvar(t, &i); }},
      {"getcj", [](ZLMtask_t t) { return ZLM_getcj(t, 0, &d); }},
      {"getaij", [](ZLMtask_t t) { return ZLM_getaij(t, 0, 0, &d); }},
      {"getintparam", [](ZLMtask_t t) { return ZLM_getintparam(t, ZLM_IPAR_OPTIMIZER, &i); }},
      {"getdouinf", [](ZLMtask_t t) { return ZLM_getdouinf(t, ZLM_DINF_OPTIMIZER_TIME, &d); }},
      {"getvarname", [](ZLMtask_t t) { return ZLM_getvarname(t, 0, sizeof name, name); }},
      {"getnumbarcnz", [](ZLMtask_t t) { return ZLM_getnumbarcnz(t, &l); }},
      {"getnumsymmat", [](ZLMtask_t t) { return ZLM_getnumsymmat(t, &l); }},
      {"echotask", [](ZLMtask_t t) { return ZLM_echotask(t, ZLM_STREAM_LOG, "in callback\n"); }},
  };
}

// The callback's record: per attempted call the codes it got.
struct Probe {
  std::vector<Attempt> changes, reads;
  std::vector<std::vector<ZLMrescodee>> changecodes, readcodes;
  int64_t calls = 0;

  static ZLMint32t callback(ZLMtask_t task, void *handle, ZLMint32t, const ZLMrealt *,
                            const ZLMint32t *, const ZLMint64t *)
  {
    auto *p = static_cast<Probe *>(handle);
    ++p->calls;
    for (size_t k = 0; k < p->changes.size(); ++k)
      p->changecodes[k].push_back(p->changes[k].run(task));
    for (size_t k = 0; k < p->reads.size(); ++k) p->readcodes[k].push_back(p->reads[k].run(task));
    return 0;
  }
};

class CallbackReentry : public TaskTest {
protected:
  void SetUp() override
  {
    TaskTest::SetUp();
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  }

  // Runs the optimizer with the probing callback and checks the record.
  void optimizewithprobe()
  {
    probe.changes = changes();
    probe.reads = reads();
    probe.changecodes.assign(probe.changes.size(), {});
    probe.readcodes.assign(probe.reads.size(), {});
    probe.calls = 0;
    ASSERT_EQ(ZLM_putcallbackfunc(task, Probe::callback, &probe), 0);
    ZLMrescodee trm = -1;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    EXPECT_EQ(trm, 0);
    ASSERT_GT(probe.calls, 0);
    for (size_t k = 0; k < probe.changes.size(); ++k) {
      SCOPED_TRACE(probe.changes[k].name);
      EXPECT_EQ(probe.changecodes[k],
                std::vector<ZLMrescodee>(probe.calls, ZLM_RES_ERR_INVALID_TASK));
    }
    for (size_t k = 0; k < probe.reads.size(); ++k) {
      SCOPED_TRACE(probe.reads[k].name);
      EXPECT_EQ(probe.readcodes[k], std::vector<ZLMrescodee>(probe.calls, ZLM_RES_OK));
    }
    ASSERT_EQ(ZLM_putcallbackfunc(task, nullptr, nullptr), 0);
  }

  // The solution of the given kind judged against the task's data.
  void expectoptimal(const zolmatest::Problem &p, int32_t whichsol, double objective)
  {
    int32_t solsta = -1;
    ASSERT_EQ(ZLM_getsolsta(task, whichsol, &solsta), 0);
    EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Solution s = zolmatest::fetch(task, p, whichsol);
    const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-7);
    const zolmatest::Relative rel = zolmatest::relative(p, c);
    EXPECT_LT(rel.primal, 1e-7);
    EXPECT_LT(rel.dual, 1e-7);
    EXPECT_NEAR(c.pobj, objective, 1e-6);
  }

  Probe probe;
};

// maximize x0 + 2 x1 subject to x0 + x1 <= 4, x0 + 3 x1 <= 6, x >= 0: the
// optimum 5 at (3, 1).
void buildlp(ZLMtask_t task)
{
  ASSERT_EQ(ZLM_appendvars(task, 2), 0);
  ASSERT_EQ(ZLM_appendcons(task, 2), 0);
  const int32_t sub[] = {0, 1};
  const double row0[] = {1.0, 1.0}, row1[] = {1.0, 3.0};
  ASSERT_EQ(ZLM_putarow(task, 0, 2, sub, row0), 0);
  ASSERT_EQ(ZLM_putarow(task, 1, 2, sub, row1), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -1e30, 4.0), 0);
  ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_UP, -1e30, 6.0), 0);
  for (int32_t j = 0; j < 2; ++j) ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_LO, 0.0, 1e30), 0);
  ASSERT_EQ(ZLM_putcj(task, 0, 1.0), 0);
  ASSERT_EQ(ZLM_putcj(task, 1, 2.0), 0);
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
}

TEST_F(CallbackReentry, LinearRunsRefuseChangesAndAnswerReads)
{
  buildlp(task);
  const zolmatest::Problem p = zolmatest::gather(task);
  const struct {
    const char *name;
    int32_t optimizer;
    int32_t whichsol;
  } runs[] = {
      {"interior point", ZLM_OPTIMIZER_INTPNT, ZLM_SOL_ITR},
      {"dual simplex", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_SOL_BAS},
      {"primal simplex", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_SOL_BAS},
  };
  for (const auto &run : runs) {
    SCOPED_TRACE(run.name);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, run.optimizer), 0);
    optimizewithprobe();
    expectoptimal(p, run.whichsol, 5.0);
    int32_t numcon = 0, numvar = 0;
    ASSERT_EQ(ZLM_getnumcon(task, &numcon), 0);
    ASSERT_EQ(ZLM_getnumvar(task, &numvar), 0);
    EXPECT_EQ(numcon, 2);
    EXPECT_EQ(numvar, 2);
    int32_t optimizer = -1;
    ASSERT_EQ(ZLM_getintparam(task, ZLM_IPAR_OPTIMIZER, &optimizer), 0);
    EXPECT_EQ(optimizer, run.optimizer);
  }
  // Outside the callback the task changes again.
  EXPECT_EQ(ZLM_putcj(task, 0, 3.0), 0);
  EXPECT_EQ(ZLM_appendcons(task, 1), 0);
}

// minimize t subject to x1 + x2 = 2 and (t, x1, x2) in the quadratic cone:
// the optimum sqrt(2) at x1 = x2 = 1.
TEST_F(CallbackReentry, ConicRunRefusesChangesAndAnswersReads)
{
  ASSERT_EQ(ZLM_appendvars(task, 3), 0);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  for (int32_t j = 0; j < 3; ++j) ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_FR, -1e30, 1e30), 0);
  const int32_t sub[] = {1, 2};
  const double ones[] = {1.0, 1.0};
  ASSERT_EQ(ZLM_putarow(task, 0, 2, sub, ones), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_FX, 2.0, 2.0), 0);
  ASSERT_EQ(ZLM_putcj(task, 0, 1.0), 0);
  ASSERT_EQ(ZLM_appendafes(task, 3), 0);
  const int64_t afe[] = {0, 1, 2};
  const int32_t var[] = {0, 1, 2};
  const double val[] = {1.0, 1.0, 1.0};
  ASSERT_EQ(ZLM_putafefentrylist(task, 3, afe, var, val), 0);
  int64_t dom = -1;
  ASSERT_EQ(ZLM_appendquadraticconedomain(task, 3, &dom), 0);
  ASSERT_EQ(ZLM_appendacc(task, dom, 3, afe, nullptr), 0);
  const zolmatest::Problem p = zolmatest::gather(task);

  optimizewithprobe();
  expectoptimal(p, ZLM_SOL_ITR, std::sqrt(2.0));
  int64_t numafe = 0;
  ASSERT_EQ(ZLM_getnumafe(task, &numafe), 0);
  EXPECT_EQ(numafe, 3);
}

// The task's other callbacks are held to the same rule: a function linked to
// its log channel while the optimizer writes, and its response handler while
// a refusal is reported.
struct Listener {
  ZLMtask_t task = nullptr;
  std::vector<ZLMrescodee> changes, reads;

  void attempt()
  {
    changes.push_back(ZLM_putcj(task, 0, 9.0));
    changes.push_back(ZLM_appendcons(task, 3));
    int32_t n = 0;
    reads.push_back(ZLM_getnumcon(task, &n));
  }
  static void text(void *handle, const char *) { static_cast<Listener *>(handle)->attempt(); }
  static ZLMrescodee response(void *handle, ZLMrescodee code, const char *)
  {
    static_cast<Listener *>(handle)->attempt();
    return code;
  }
  void expectonlyreads() const
  {
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes, std::vector<ZLMrescodee>(changes.size(), ZLM_RES_ERR_INVALID_TASK));
    EXPECT_EQ(reads, std::vector<ZLMrescodee>(reads.size(), ZLM_RES_OK));
  }
};

TEST_F(CallbackReentry, StreamFunctionAndResponseHandlerOnlyRead)
{
  buildlp(task);
  const zolmatest::Problem p = zolmatest::gather(task);
  Listener log{task, {}, {}};
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 10), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
  ASSERT_EQ(ZLM_linkfunctotaskstream(task, ZLM_STREAM_LOG, &log, Listener::text), 0);
  ZLMrescodee trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  ASSERT_EQ(ZLM_linkfunctotaskstream(task, ZLM_STREAM_LOG, nullptr, nullptr), 0);
  log.expectonlyreads();
  expectoptimal(p, ZLM_SOL_BAS, 5.0);

  Listener handler{task, {}, {}};
  ASSERT_EQ(ZLM_putresponsefunc(task, Listener::response, &handler), 0);
  EXPECT_EQ(ZLM_putcj(task, 7, 1.0), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  ASSERT_EQ(ZLM_putresponsefunc(task, nullptr, nullptr), 0);
  handler.expectonlyreads();
  double c0 = 0.0;
  ASSERT_EQ(ZLM_getcj(task, 0, &c0), 0);
  EXPECT_EQ(c0, 1.0);
  int32_t numcon = 0;
  ASSERT_EQ(ZLM_getnumcon(task, &numcon), 0);
  EXPECT_EQ(numcon, 2);
}

}  // namespace
