// The task's typed buffer pool and scratch blocks: reuse by size and clean
// state, the running result that lets several requests be tested once, and
// the release of idle and in-use buffers when the task is cleared.
#include <gtest/gtest.h>

#include "task_fixture.h"
#include "zolma/zolmabuf.h"

namespace {

using WorkBuffers = TaskTest;

TEST_F(WorkBuffers, ReuseFollowsSizeAndCleanState)
{
  int32_t r = 0;
  int32_t *big = nullptr;
  ZOLMABUF_GET(task, 20, 0, &big, &r);
  ASSERT_EQ(r, 0);
  ASSERT_NE(big, nullptr);
  big[19] = 7;
  zolmabuf_releaset(task, 0, &big);
  EXPECT_EQ(big, nullptr);

  // A clean request is not served by a buffer that is not known to be zero.
  int32_t *clean = nullptr;
  ZOLMABUF_GET(task, 10, 1, &clean, &r);
  ASSERT_NE(clean, nullptr);
  for (int32_t k = 0; k < 10; ++k) EXPECT_EQ(clean[k], 0);
  int32_t *plain = nullptr;
  ZOLMABUF_GET(task, 10, 0, &plain, &r);
  ASSERT_NE(plain, nullptr);
  EXPECT_NE(plain, clean);
  EXPECT_EQ(plain[19], 7);  // the buffer of 20 again
  zolmabuf_releaset(task, 1, &clean);
  zolmabuf_releaset(task, 0, &plain);

  // The 8-byte class is a pool of its own.
  double *d = nullptr;
  ZOLMABUF_GET(task, 10, 1, &d, &r);
  ASSERT_NE(d, nullptr);
  zolmabuf_releaset(task, 1, &d);
  EXPECT_EQ(r, 0);
}

TEST_F(WorkBuffers, RunningResultStopsLaterRequests)
{
  int32_t r = ZLM_RES_ERR_SPACE;
  int32_t *p = reinterpret_cast<int32_t *>(&r);
  ZOLMABUF_GET(task, 4, 0, &p, &r);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(ZOLMABUF_ALLOC(task, 4, double, &r), nullptr);
  EXPECT_EQ(r, ZLM_RES_ERR_SPACE);

  // A failed allocation reports and sets the result; later requests do nothing.
  r = 0;
  failallocations(task->sys, true);
  int32_t *a = nullptr, *b = nullptr;
  ZOLMABUF_GET(task, 1000, 0, &a, &r);
  failallocations(task->sys, false);
  ZOLMABUF_GET(task, 10, 0, &b, &r);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(r, ZLM_RES_ERR_SPACE);
}

// Clearing frees idle buffers now and buffers in use when they come back;
// the fixture's leak check at deletion confirms it.
TEST_F(WorkBuffers, ReleaseAllFreesIdleAndLaterReturnedBuffers)
{
  int32_t r = 0;
  int64_t *held = nullptr, *idle = nullptr;
  ZOLMABUF_GET(task, 5, 0, &held, &r);
  ZOLMABUF_GET(task, 6, 0, &idle, &r);
  zolmabuf_releaset(task, 0, &idle);
  zolmabuf_releaseall(task);
  EXPECT_EQ(task->pool->heads[8].next, nullptr);
  zolmabuf_releaset(task, 0, &held);
  EXPECT_EQ(task->pool->heads[8].next, nullptr);

  auto *scratch = ZOLMABUF_ALLOC2(task, 16, int32_t, &r);
  ASSERT_NE(scratch, nullptr);
  for (int32_t k = 0; k < 16; ++k) EXPECT_EQ(scratch[k], 0);
  ZOLMABUF_FREE2(task, scratch);
  EXPECT_EQ(scratch, nullptr);
}

}  // namespace
