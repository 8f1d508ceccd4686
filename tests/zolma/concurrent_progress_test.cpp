// What the linear optimizer's runs report and share: the interior-point
// run's statistics, the free simplex's concurrent frame and tick table, the
// members' work in one unit (so that in the deterministic setting any
// member can win, and always the same), and the primal-dual simplex run's
// progress function, which stops at the shared stop record.
#include "task_fixture.h"

#include "lo/purify.h"
#include "prslv/lo.h"
#include "zolma/drivers/zolmalo.h"
#include "zolma/drivers/zolmalo_private.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/zolmainfo_private.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

class ConcurrentProgress : public TaskTest {
protected:
  void read(const char *file)
  {
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/" + file;
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  }
  void setup(ZLMint32t optimizer, ZLMint32t threads, ZLMint32t deterministic)
  {
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, optimizer), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, threads), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_CONCURRENT_DETERMINISTIC, deterministic), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_NONE), 0);
  }
  ZLMint32t iinf(ZLMint32t item)
  {
    ZLMint32t v = -1;
    EXPECT_EQ(ZLM_getintinf(task, item, &v), 0);
    return v;
  }
  double dinf(ZLMint32t item)
  {
    double v = -1.0;
    EXPECT_EQ(ZLM_getdouinf(task, item, &v), 0);
    return v;
  }
};

// The number of the last row of the interior point's iteration log.
int lastlogiteration(const std::string &log)
{
  std::istringstream in(log);
  std::string line;
  bool table = false;
  int last = -1;
  while (std::getline(in, line)) {
    if (line.rfind("ITE ", 0) == 0) {
      table = true;
      continue;
    }
    if (!table) continue;
    if (line.empty() || line[0] < '0' || line[0] > '9') {
      table = false;
      continue;
    }
    last = std::stoi(line);
  }
  return last;
}

// After an interior-point run the items hold the run's statistics: the
// iteration count is the log's, the form solved is the one asked for, and
// the optimizer's own times and corrector counts are set and consistent.
TEST_F(ConcurrentProgress, InteriorPointRunStoresItsStatistics)
{
  struct Case {
    const char *file;
    ZLMint32t form;
  };
  const Case cases[] = {{"afiro.mps.gz", ZLM_SOLVE_PRIMAL},
                        {"e226.mps.gz", ZLM_SOLVE_PRIMAL},
                        {"e226.mps.gz", ZLM_SOLVE_DUAL},
                        {"perold.mps.gz", ZLM_SOLVE_PRIMAL}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.form == ZLM_SOLVE_DUAL ? " dual" : " primal"));
    TearDown();
    SetUp();
    read(c.file);
    setup(ZLM_OPTIMIZER_INTPNT, 1, 1);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, c.form), 0);
    Sink sink;
    ASSERT_EQ(ZLM_linkfunctotaskstream(task, ZLM_STREAM_LOG, &sink, Sink::receive), 0);
    ZLMint32t trm = -1;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    ASSERT_EQ(trm, ZLM_RES_OK);
    const int logged = lastlogiteration(sink.all());
    ASSERT_GT(logged, 0) << sink.all();
    EXPECT_EQ(iinf(ZLM_IINF_INTPNT_ITER), logged);
    EXPECT_EQ(iinf(ZLM_IINF_INTPNT_SOLVE_DUAL), c.form == ZLM_SOLVE_DUAL ? 1 : 0);
    const double run = task->dinfprivate[ZOLMA_PDINF_INTPNT_TIME];
    EXPECT_GT(run, 0.0);
    EXPECT_LE(run, dinf(ZLM_DINF_INTPNT_TIME));
    for (const int32_t part : {ZOLMA_PDINF_INTPNT_FACTOR_TIME, ZOLMA_PDINF_INTPNT_SOLVE_TIME,
                               ZOLMA_PDINF_INTPNT_CORRECTOR_TIME}) {
      EXPECT_GE(task->dinfprivate[part], 0.0) << part;
      EXPECT_LE(task->dinfprivate[part], run) << part;
    }
    EXPECT_GT(task->dinfprivate[ZOLMA_PDINF_INTPNT_SOLVE_TIME], 0.0);
    EXPECT_GE(task->iinfprivate[ZOLMA_PIINF_INTPNT_MAX_NUM_CORRECTORS], 0);
    EXPECT_LE(task->iinfprivate[ZOLMA_PIINF_INTPNT_NUM_CORRECTORS_EMPLOYED],
              task->iinfprivate[ZOLMA_PIINF_INTPNT_NUM_CORRECTORS_COMPUTED]);
    // The factorization's set-up figures.
    EXPECT_GT(task->iinfprivate[ZOLMA_PIINF_INTPNT_FACTOR_DIM], 0);
    EXPECT_GT(dinf(ZLM_DINF_INTPNT_FACTOR_NUM_FLOPS), 0.0);
  }
}

// The codes a callback received, in order.
struct Codes {
  std::vector<ZLMint32t> seen;
  static ZLMint32t record(ZLMtask_t, void *handle, ZLMint32t code, const double *,
                          const ZLMint32t *, const int64_t *)
  {
    static_cast<Codes *>(handle)->seen.push_back(code);
    return 0;
  }
  int64_t count(ZLMint32t code) const { return std::count(seen.begin(), seen.end(), code); }
  ptrdiff_t at(ZLMint32t code) const
  {
    return std::find(seen.begin(), seen.end(), code) - seen.begin();
  }
};

// The free simplex frames its members with the concurrent begin and end
// codes, once each, on one thread and on several; the members' simplex
// codes fall between them.
TEST_F(ConcurrentProgress, FreeSimplexWritesTheConcurrentBeginAndEndCodes)
{
  for (const ZLMint32t threads : {1, 3}) {
    SCOPED_TRACE(threads);
    TearDown();
    SetUp();
    read("e226.mps.gz");
    setup(ZLM_OPTIMIZER_FREE_SIMPLEX, threads, 1);
    Codes codes;
    ASSERT_EQ(ZLM_putcallbackfunc(task, Codes::record, &codes), 0);
    ASSERT_EQ(ZLM_optimize(task), 0);
    EXPECT_EQ(codes.count(ZLM_CALLBACK_BEGIN_CONCURRENT), 1);
    EXPECT_EQ(codes.count(ZLM_CALLBACK_END_CONCURRENT), 1);
    const ptrdiff_t begin = codes.at(ZLM_CALLBACK_BEGIN_CONCURRENT);
    const ptrdiff_t end = codes.at(ZLM_CALLBACK_END_CONCURRENT);
    const ptrdiff_t simplex = codes.at(ZLM_CALLBACK_BEGIN_SIMPLEX);
    EXPECT_LT(begin, simplex);
    EXPECT_LT(simplex, end);
    EXPECT_LT(codes.at(ZLM_CALLBACK_END_SIMPLEX), end);
    EXPECT_GT(dinf(ZLM_DINF_CONCURRENT_TIME), 0.0);
    ASSERT_EQ(ZLM_putcallbackfunc(task, nullptr, nullptr), 0);
  }
}

// At ZLM_IPAR_LOG_CONCURRENT 2 both runs write the tick table with a row
// per member and the winner marked; at 1 they write none.
TEST_F(ConcurrentProgress, TickTableAtLogLevelTwo)
{
  struct Case {
    ZLMint32t optimizer, threads, level;
    std::vector<std::string> rows;  // empty: no table
  };
  const Case cases[] = {
      {ZLM_OPTIMIZER_FREE_SIMPLEX, 3, 2, {"dual simplex", "primal simplex"}},
      {ZLM_OPTIMIZER_FREE_SIMPLEX, 1, 2, {"dual simplex"}},
      {ZLM_OPTIMIZER_CONCURRENT, 3, 2, {"interior-point", "dual simplex", "primal simplex"}},
      {ZLM_OPTIMIZER_FREE_SIMPLEX, 3, 1, {}},
      {ZLM_OPTIMIZER_CONCURRENT, 3, 1, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.optimizer) + " threads " + std::to_string(c.threads) + " level " +
                 std::to_string(c.level));
    TearDown();
    SetUp();
    read("e226.mps.gz");
    setup(c.optimizer, c.threads, 1);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_CONCURRENT, c.level), 0);
    Sink sink;
    ASSERT_EQ(ZLM_linkfunctotaskstream(task, ZLM_STREAM_LOG, &sink, Sink::receive), 0);
    ASSERT_EQ(ZLM_optimize(task), 0);
    const std::string log = sink.all();
    const size_t at = log.find("Concurrent optimizer summary\n");
    if (c.rows.empty()) {
      EXPECT_EQ(at, std::string::npos);
      continue;
    }
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find("Concurrent optimizer mode: deterministic"), std::string::npos);
    std::istringstream in(log.substr(at));
    std::string line;
    std::getline(in, line);  // the title
    std::getline(in, line);  // the heading
    EXPECT_NE(line.find("Optimizer"), std::string::npos) << line;
    EXPECT_NE(line.find("Ticks"), std::string::npos) << line;
    EXPECT_NE(line.find("/Time(s)"), std::string::npos) << line;
    int winners = 0;
    for (const std::string &name : c.rows) {
      ASSERT_TRUE(std::getline(in, line));
      EXPECT_EQ(line.find("  " + name), 0u) << line;
      if (line.find("yes") != std::string::npos) ++winners;
    }
    EXPECT_EQ(winners, 1);
  }
}

// In the deterministic setting the members' work compares in one unit: on
// e226 the dual simplex does less work than the interior point, on perold
// the interior point less than either simplex; repeats pick the same
// winner.
TEST_F(ConcurrentProgress, DeterministicWinnerIsTheMemberWithLeastWork)
{
  struct Case {
    const char *file;
    ZLMint32t winner;
  };
  const Case cases[] = {{"e226.mps.gz", ZLM_OPTIMIZER_DUAL_SIMPLEX},
                        {"perold.mps.gz", ZLM_OPTIMIZER_INTPNT}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    TearDown();
    SetUp();
    read(c.file);
    setup(ZLM_OPTIMIZER_CONCURRENT, 3, 1);
    for (int k = 0; k < 3; ++k) {
      ZLMint32t trm = -1;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
      EXPECT_EQ(trm, ZLM_RES_OK);
      EXPECT_EQ(iinf(ZLM_IINF_CONCURRENT_WINNING_OPTIMIZER), c.winner) << k;
      ASSERT_EQ(ZLM_deletesolution(task, ZLM_SOL_BAS), 0);
      ASSERT_EQ(ZLM_deletesolution(task, ZLM_SOL_ITR), 0);
    }
  }
}

// On one thread the concurrent optimizer is its interior point alone and
// answers as that optimizer does, also when the interior point ends on a
// soft termination (greenbea's stalls near the optimum; its last iterate
// still leads to an optimal basis).
TEST_F(ConcurrentProgress, OneThreadAnswersAsTheInteriorPointAlone)
{
  struct Answer {
    ZLMrescodee trm = -1;
    ZLMbooleant itr = 0, bas = 0;
    ZLMint32t itrsta = -1, bassta = -1;
  };
  const auto solve = [&](const char *file, ZLMint32t optimizer) {
    TearDown();
    SetUp();
    read(file);
    setup(optimizer, 1, 1);
    Answer a;
    EXPECT_EQ(ZLM_optimizetrm(task, &a.trm), 0);
    EXPECT_EQ(ZLM_solutiondef(task, ZLM_SOL_ITR, &a.itr), 0);
    EXPECT_EQ(ZLM_solutiondef(task, ZLM_SOL_BAS, &a.bas), 0);
    if (a.itr) EXPECT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &a.itrsta), 0);
    if (a.bas) EXPECT_EQ(ZLM_getsolsta(task, ZLM_SOL_BAS, &a.bassta), 0);
    return a;
  };
  for (const char *file : {"e226.mps.gz", "greenbea.mps.gz"}) {
    SCOPED_TRACE(file);
    const Answer alone = solve(file, ZLM_OPTIMIZER_INTPNT);
    const Answer concurrent = solve(file, ZLM_OPTIMIZER_CONCURRENT);
    EXPECT_EQ(iinf(ZLM_IINF_CONCURRENT_WINNING_OPTIMIZER), ZLM_OPTIMIZER_INTPNT);
    EXPECT_EQ(concurrent.trm, alone.trm);
    EXPECT_EQ(concurrent.itr, alone.itr);
    EXPECT_EQ(concurrent.bas, alone.bas);
    EXPECT_EQ(concurrent.itrsta, alone.itrsta);
    EXPECT_EQ(concurrent.bassta, alone.bassta);
    EXPECT_EQ(concurrent.bassta, ZLM_SOL_STA_OPTIMAL);
  }
}

// The interior-point run's work grows with its factorizations and, per
// iteration, with the sizes of the factor, the matrix and the problem.
TEST(LoIntpntWork, CountsFactorWorkAndEntriesPerIteration)
{
  EXPECT_EQ(lo_intpnt_itercost(0, 0, 0, 0), 0);
  const int64_t per = lo_intpnt_itercost(3000, 2500, 200, 300);
  EXPECT_EQ(lo_intpnt_itercost(6000, 5000, 400, 600), 2 * per);
  EXPECT_EQ(lo_intpnt_work(0, 0, per), 0);
  EXPECT_EQ(lo_intpnt_work(1000, 0, per), 1000);
  EXPECT_EQ(lo_intpnt_work(1000, 13, per), 1000 + 13 * per);
}

// The primal-dual simplex run's progress function answers as the stop
// record says: the code set there, or a stop of its own once its work
// exceeds the record's limit (strictly), and 0 without a closure.
TEST_F(ConcurrentProgress, PdsProgressStopsAtTheStopRecord)
{
  struct Case {
    int32_t stop;   // preset stop code of the record
    int64_t limit;  // the record's work limit (-1: none)
    int64_t work;   // the run's work at the report
    int32_t want;
    bool shared;  // the answer is the record's stop code afterwards
  };
  const Case cases[] = {
      {0, -1, 5, ZOLMALOG_GO_ON, false},
      {ZOLMALOG_STOP_CALLBACK, -1, 5, ZOLMALOG_STOP_CALLBACK, true},
      {ZOLMALOG_STOP_TIME, -1, 5, ZOLMALOG_STOP_TIME, true},
      {0, 5, 5, ZOLMALOG_GO_ON, false},
      // Past the winner's work the member stops alone.
      {0, 5, 6, ZOLMALOG_STOP_CALLBACK, false},
      {0, 0, 1, ZOLMALOG_STOP_CALLBACK, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.stop) + " " + std::to_string(c.limit) + " " +
                 std::to_string(c.work));
    lo_stoprec rec;
    lo_stoprec_init(rec);
    if (c.stop) lo_stoprec_setstop(rec, c.stop);
    if (c.limit >= 0) lo_stoprec_lowerlimit(task->sys, rec, c.limit);
    // A secondary member: it reads the record but leaves the task alone.
    lo_progressctx pc{task, nullptr, 1, 0};
    pc.rec = &rec;
    purify_pds_progress st;
    st.event = PURIFY_EVENT_HEARTBEAT;
    st.work = c.work;
    EXPECT_EQ(lo_pds_progress(&pc, st), c.want);
    // A stop already set answers before the work is looked at.
    EXPECT_EQ(pc.work, c.stop ? 0 : c.work);
    EXPECT_EQ(rec.stop.load(), c.shared ? c.want : 0);
    EXPECT_EQ(lo_pds_progress(nullptr, st), ZOLMALOG_GO_ON);
  }
}

// A run whose stop record holds a stop ends at its first report without a
// solution; the same run with the record clear solves the problem.
TEST_F(ConcurrentProgress, PdsRunEndsAtTheStopRecordsCode)
{
  const double inf = std::numeric_limits<double>::infinity();
  // min x0 + 2x1 with x0 + x1 = 1, x ≥ 0.
  loproblem p;
  p.m = 1;
  p.n = 2;
  p.c = {1.0, 2.0};
  p.b = {1.0};
  p.bl = {0.0, 0.0};
  p.bu = {inf, inf};
  p.colptr = {0, 1, 2};
  p.sub = {0, 0};
  p.val = {1.0, 1.0};
  for (const int32_t stop : {int32_t{0}, int32_t{ZOLMALOG_STOP_CALLBACK}}) {
    SCOPED_TRACE(stop);
    lo_stoprec rec;
    lo_stoprec_init(rec);
    if (stop) lo_stoprec_setstop(rec, stop);
    lo_progressctx pc{task, nullptr, 1, 0};
    pc.rec = &rec;
    losolt bas;
    const int32_t r = lo_pds_run(task, p, bas, pc);
    if (stop) {
      EXPECT_EQ(r, ZLM_RES_TRM_USER_CALLBACK);
      EXPECT_TRUE(bas.xx.empty());
    } else {
      ASSERT_EQ(r, ZLM_RES_OK);
      ASSERT_EQ(bas.xx.size(), 2u);
      EXPECT_EQ(bas.status, LO_SOL_STA_OPTIMAL);
      EXPECT_NEAR(bas.xx[0], 1.0, 1e-12);
      EXPECT_NEAR(bas.xx[1], 0.0, 1e-12);
    }
    losol_free(task, bas);
  }
}

}  // namespace
