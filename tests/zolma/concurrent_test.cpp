// The concurrent optimizer and the free simplex on Netlib problems with one,
// two and three threads: the members run side by side, the first finished
// answer is kept, its basic solution is judged by the shared checker, and
// only the calling member's thread reaches the user's callback.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

struct Instance {
  const char *file;
  double optimum;
};

std::ostream &operator<<(std::ostream &os, const Instance &c) { return os << c.file; }

class Concurrent : public EnvTaskTest {
protected:
  void read(const char *file)
  {
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/" + file;
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  }
  void setup(ZLMint32t optimizer, ZLMint32t threads, ZLMint32t deterministic = 0)
  {
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, optimizer), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, threads), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_CONCURRENT_DETERMINISTIC, deterministic), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_NONE), 0);
  }
  bool defined(ZLMint32t whichsol)
  {
    ZLMbooleant d = 0;
    EXPECT_EQ(ZLM_solutiondef(task, whichsol, &d), 0);
    return d != 0;
  }
  ZLMint32t winner()
  {
    ZLMint32t w = -1;
    EXPECT_EQ(ZLM_getintinf(task, ZLM_IINF_CONCURRENT_WINNING_OPTIMIZER, &w), 0);
    return w;
  }
};

class ConcurrentRuns
    : public ::testing::WithParamInterface<std::tuple<Instance, ZLMint32t, ZLMint32t>>,
      public Concurrent {};

// Every run reaches the published optimum with a valid basic solution; the
// winner is one of the members the thread count allows.
TEST_P(ConcurrentRuns, ReachThePublishedOptimumWithABasis)
{
  const Instance &c = std::get<0>(GetParam());
  const ZLMint32t optimizer = std::get<1>(GetParam());
  const ZLMint32t threads = std::get<2>(GetParam());
  read(c.file);
  setup(optimizer, threads);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_EQ(trm, ZLM_RES_OK);
  ASSERT_TRUE(defined(ZLM_SOL_BAS));
  const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check r = zolmatest::check(p, s, 1.0, 1e-6);
  const double scale = 1.0 + std::fabs(c.optimum);
  EXPECT_NEAR(r.pobj, c.optimum, 1e-7 * scale);
  EXPECT_NEAR(r.dobj, c.optimum, 1e-7 * scale);
  EXPECT_LE(r.pviol, 1e-5 * scale);
  EXPECT_LE(r.dviol, 1e-5 * scale);
  std::vector<ZLMint32t> skc(p.blc.size()), skx(p.blx.size());
  ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0);
  ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
  EXPECT_EQ(zolmatest::check_basis(p, skc, skx, s, 1e-6), "");
  if (optimizer == ZLM_OPTIMIZER_CONCURRENT) {
    const ZLMint32t members[3] = {ZLM_OPTIMIZER_INTPNT, ZLM_OPTIMIZER_DUAL_SIMPLEX,
                                  ZLM_OPTIMIZER_PRIMAL_SIMPLEX};
    const ZLMint32t w = winner();
    bool allowed = false;
    for (ZLMint32t i = 0; i < threads && i < 3; ++i) allowed = allowed || w == members[i];
    EXPECT_TRUE(allowed) << w;
    // One thread runs the interior point alone.
    if (threads == 1) EXPECT_EQ(w, ZLM_OPTIMIZER_INTPNT);
  }
}

const Instance kInstances[] = {
    {"afiro.mps.gz", -4.6475314286e+02},
    {"adlittle.mps.gz", 2.2549496316e+05},
    {"sc50a.mps.gz", -6.4575077059e+01},
    {"e226.mps.gz", -11.6389290724},
};

INSTANTIATE_TEST_SUITE_P(
    Netlib, ConcurrentRuns,
    ::testing::Combine(::testing::ValuesIn(kInstances),
                       ::testing::Values(ZLM_OPTIMIZER_CONCURRENT, ZLM_OPTIMIZER_FREE_SIMPLEX),
                       ::testing::Values(1, 2, 3)),
    [](const auto &info) {
      std::string n = std::string(std::get<0>(info.param).file);
      n = n.substr(0, n.find('.'));
      n += std::get<1>(info.param) == ZLM_OPTIMIZER_CONCURRENT ? "_concurrent" : "_freesimplex";
      return n + "_" + std::to_string(std::get<2>(info.param));
    });

// In the deterministic setting repeated runs pick the same winner and give
// the same basic solution.
TEST_F(Concurrent, DeterministicRepeatsGiveTheSameWinnerAndAnswer)
{
  for (ZLMint32t optimizer : {ZLM_OPTIMIZER_CONCURRENT, ZLM_OPTIMIZER_FREE_SIMPLEX}) {
    SCOPED_TRACE(optimizer);
    read("e226.mps.gz");
    setup(optimizer, 3, 1);
    const zolmatest::Problem p = zolmatest::gather(task);
    ZLMint32t first = -1;
    std::vector<double> xx;
    std::vector<ZLMint32t> skx(p.blx.size());
    for (int k = 0; k < 4; ++k) {
      ASSERT_EQ(ZLM_optimize(task), 0);
      ASSERT_TRUE(defined(ZLM_SOL_BAS));
      const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
      std::vector<ZLMint32t> sk(p.blx.size());
      ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, sk.data()), 0);
      if (optimizer == ZLM_OPTIMIZER_CONCURRENT) {
        if (k == 0) first = winner();
        EXPECT_EQ(winner(), first);
      }
      if (k == 0) {
        xx = s.xx;
        skx = sk;
      } else {
        EXPECT_EQ(sk, skx);
        for (size_t j = 0; j < xx.size(); ++j) EXPECT_NEAR(s.xx[j], xx[j], 1e-9) << j;
      }
      // The next run starts from scratch, not from the basis just found.
      ASSERT_EQ(ZLM_deletesolution(task, ZLM_SOL_BAS), 0);
      ASSERT_EQ(ZLM_deletesolution(task, ZLM_SOL_ITR), 0);
    }
  }
}

// The threads the user's callback was called on.
struct Calls {
  std::mutex lock;
  std::set<std::thread::id> threads;
  std::atomic<int> count{0};
  int stopafter = -1;  // stop at this call (negative: never)
};

ZLMint32t record(ZLMtask_t, void *handle, ZLMint32t, const double *, const ZLMint32t *,
                 const int64_t *)
{
  auto *calls = static_cast<Calls *>(handle);
  {
    std::lock_guard<std::mutex> hold(calls->lock);
    calls->threads.insert(std::this_thread::get_id());
  }
  const int n = calls->count.fetch_add(1);
  return calls->stopafter >= 0 && n >= calls->stopafter;
}

// The members run on several threads, but the user's callback is called
// from the calling thread only, also once the first member has ended and
// another watches the limits (in the deterministic setting the others run
// on to the winner's work; that happened in about half the runs).
TEST_F(Concurrent, OnlyTheCallingThreadCallsTheUserCallback)
{
  for (ZLMint32t optimizer : {ZLM_OPTIMIZER_CONCURRENT, ZLM_OPTIMIZER_FREE_SIMPLEX})
    for (ZLMint32t deterministic : {0, 1})
      for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(testing::Message()
                     << optimizer << " deterministic " << deterministic << " run " << run);
        read("e226.mps.gz");
        setup(optimizer, 3, deterministic);
        Calls calls;
        ASSERT_EQ(ZLM_putcallbackfunc(task, record, &calls), 0);
        ASSERT_EQ(ZLM_optimize(task), 0);
        EXPECT_GT(calls.count.load(), 0);
        EXPECT_EQ(calls.threads, std::set<std::thread::id>{std::this_thread::get_id()});
        ASSERT_EQ(ZLM_putcallbackfunc(task, nullptr, nullptr), 0);
      }
}

// A user stop reaches every member: no member wins and the task is left
// without a solution of the run.
ZLMint32t stopatbegin(ZLMtask_t, void *, ZLMint32t code, const double *, const ZLMint32t *,
                      const int64_t *)
{
  return code == ZLM_CALLBACK_BEGIN_CONCURRENT;
}

TEST_F(Concurrent, UserStopEndsEveryMemberWithoutAnAnswer)
{
  for (ZLMint32t threads : {1, 3}) {
    SCOPED_TRACE(threads);
    read("e226.mps.gz");
    setup(ZLM_OPTIMIZER_CONCURRENT, threads);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
    ASSERT_EQ(ZLM_putcallbackfunc(task, stopatbegin, nullptr), 0);
    ZLMint32t trm = -1;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    EXPECT_EQ(trm, ZLM_RES_TRM_USER_CALLBACK);
    // A stopped member hands back no partial result.
    EXPECT_FALSE(defined(ZLM_SOL_BAS));
    EXPECT_FALSE(defined(ZLM_SOL_ITR));
    ASSERT_EQ(ZLM_putcallbackfunc(task, nullptr, nullptr), 0);
  }
}

}  // namespace
