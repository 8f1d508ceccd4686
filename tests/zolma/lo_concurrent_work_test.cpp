// The work by which the members of a concurrent run are compared: the same
// run does the same work every time, and a member that has not finished
// stops once its work passes the winner's. The interior point (the first
// member) stops only past it, so that with exactly the winner's work it
// still finishes and wins the tie; a simplex member stops on reaching it.
#include "task_fixture.h"

#include "cpub/cotton.h"
#include "simng/task.h"
#include "zolma/drivers/zolmalo.h"

#include <limits>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// minimize x0 + 2 x1 + 3 x2 − x3 subject to
//   x0 + x1 + x2      = 4
//   x0 − x1      + x3 = 1
// 0 ≤ x0 ≤ 3, x1, x2 ≥ 0, 0 ≤ x3 ≤ 2; optimum −1 at x0 = 3, x1 = 1, x3 = 0.
loproblem problem()
{
  loproblem p;
  p.m = 2;
  p.n = 4;
  p.c = {1.0, 2.0, 3.0, -1.0};
  p.b = {4.0, 1.0};
  p.bl = {0.0, 0.0, 0.0, 0.0};
  p.bu = {3.0, inf, inf, 2.0};
  p.colptr = {0, 2, 4, 5, 6};
  p.sub = {0, 1, 0, 1, 0, 1};
  p.val = {1.0, 1.0, 1.0, -1.0, 1.0, 1.0};
  return p;
}

// One run of the interior point as a secondary member of a concurrent run
// against the record's work limit (−1: none): its response and work.
struct Outcome {
  int32_t response;
  int64_t work;
  bool solution;
};

Outcome member(zlmtaskt *task, int64_t limit)
{
  lo_stoprec rec;
  lo_stoprec_init(rec);
  if (limit >= 0) lo_stoprec_lowerlimit(task->sys, rec, limit);
  lo_progressctx pc{task, nullptr, 1, 0};
  pc.rec = &rec;
  losolt itr;
  const int32_t r = lo_intpnt_run(task, problem(), itr, &pc);
  return {r, pc.work, itr.xx.size() == 4u};
}

TEST_F(TaskTest, InteriorPointMemberStopsOnlyPastTheWinnersWork)
{
  // The run's parallel-loop context, as the optimize call gives it.
  struct Context {
    zlmtaskt *task;
    explicit Context(zlmtaskt *t) : task(t) { task->cotton = cotton_create(task->sys, 1); }
    ~Context() { cotton_destroy(&task->cotton); }
  } context(task);
  ASSERT_NE(task->cotton, nullptr);
  const Outcome alone = member(task, -1);
  ASSERT_EQ(alone.response, ZLM_RES_OK);
  ASSERT_TRUE(alone.solution);
  ASSERT_GT(alone.work, 0);
  // The same run measures the same work.
  EXPECT_EQ(member(task, -1).work, alone.work);
  // A winner with exactly this work lets the member finish: a tie.
  const Outcome tie = member(task, alone.work);
  EXPECT_EQ(tie.response, ZLM_RES_OK);
  EXPECT_EQ(tie.work, alone.work);
  // One unit less, and the member stops as beaten, without its answer
  // counting: it ends with the user's stop, which the winner scan ignores.
  const Outcome beaten = member(task, alone.work - 1);
  EXPECT_EQ(beaten.response, ZLM_RES_TRM_USER_CALLBACK);
  EXPECT_LT(beaten.work, alone.work + 1);
}

// A simplex member stops once its work reaches the winner's (a tie stops
// it: the earlier member that set the limit wins it). It stops alone: the
// record's stop code, which would stop every member, stays clear.
TEST_F(TaskTest, SimplexMemberStopsAtTheWinnersWork)
{
  lo_stoprec rec;
  lo_stoprec_init(rec);
  lo_stoprec_lowerlimit(task->sys, rec, 5000);
  lo_progressctx pc{task, nullptr, 1, 0};
  pc.rec = &rec;
  EXPECT_EQ(lo_simplex_progress(&pc, SIM_CB_POLL, 4999, nullptr), 0);
  EXPECT_EQ(lo_simplex_progress(&pc, SIM_CB_POLL, 5000, nullptr), 3);
  EXPECT_EQ(rec.stop.load(), 0);
  EXPECT_EQ(pc.stop, 3);
}

}  // namespace
