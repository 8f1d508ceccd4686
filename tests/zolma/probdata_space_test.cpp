// Out of memory at every step: a sequence of problem-data calls runs with
// the task's allocations failing from the k-th one on, for growing k. A
// call that fails must answer ZLM_RES_ERR_SPACE and leave what it was
// changing as it was; the call is then repeated without the limit, and in
// the end the task must be deleted without a leaked block.
#include "probdata_fixture.h"

#include "cpub/memman.h"

#include <functional>

namespace {

struct Step {
  const char *what;
  std::function<ZLMrescodee(ZLMtask_t)> call;
  std::function<std::vector<double>(ZLMtask_t)> state;
};

std::vector<double> frow0(ZLMtask_t t)
{
  std::vector<double> v(3, 0.0);
  if (t->numafe == 0) return v;
  ZLMint32t n = 0, idx[3];
  double val[3];
  EXPECT_EQ(ZLM_getafefrow(t, 0, &n, idx, val), 0);
  for (int32_t k = 0; k < n; ++k) v[idx[k]] = val[k];
  return v;
}

std::vector<double> arow1(ZLMtask_t t)
{
  std::vector<double> v(3, 0.0);
  for (int32_t j = 0; j < 3; ++j) EXPECT_EQ(ZLM_getaij(t, 1, j, &v[j]), 0);
  return v;
}

std::vector<double> counts(ZLMtask_t t)
{
  ZLMint64t afe = 0, dom = 0, acc = 0, djc = 0, djcafe = 0;
  EXPECT_EQ(ZLM_getnumafe(t, &afe), 0);
  EXPECT_EQ(ZLM_getnumdomain(t, &dom), 0);
  EXPECT_EQ(ZLM_getnumacc(t, &acc), 0);
  EXPECT_EQ(ZLM_getnumdjc(t, &djc), 0);
  if (djc > 0) {
    EXPECT_EQ(ZLM_getdjcnumafe(t, 0, &djcafe), 0);
  }
  return {double(afe), double(dom), double(acc), double(djc), double(djcafe)};
}

// The number of blocks the memory manager has handed out so far, found by
// raising the allocation limit until a probe block is granted.
int64_t blocksmade(memman *mm)
{
  for (int64_t limit = 0;; ++limit) {
    mm->alloclimit = limit;
    if (void *p = memman_alloc(__FILE__, __LINE__, mm, 1, 1)) {
      memman_free(__FILE__, __LINE__, mm, p);
      mm->alloclimit = -1;
      return limit;
    }
  }
}

class SpaceTest : public ProbTest {};

TEST_F(SpaceTest, EveryFailedAllocationLeavesTheDataAsItWas)
{
  const ZLMint32t var[2] = {2, 0};
  const double fval[2] = {1.5, -2.0};
  const ZLMint64t afes[3] = {0, 1, 2};
  const double b[3] = {1, 2, 3};
  const ZLMint64t dom[1] = {0};
  const ZLMint64t terms[1] = {1};
  const ZLMint32t ptrb[1] = {0}, ptre[1] = {3};
  const ZLMint32t acol[3] = {2, 0, 1};
  const double aval[3] = {4, 5, 1e-13};
  const std::vector<Step> steps = {
      {"appendafes", [](ZLMtask_t t) { return ZLM_appendafes(t, 5); }, counts},
      {"putafefrow", [&](ZLMtask_t t) { return ZLM_putafefrow(t, 0, 2, var, fval); }, frow0},
      {"domain", [](ZLMtask_t t) { return ZLM_appendquadraticconedomain(t, 3, nullptr); }, counts},
      {"appendacc", [&](ZLMtask_t t) { return ZLM_appendacc(t, 0, 3, afes, b); }, counts},
      {"appenddjcs", [](ZLMtask_t t) { return ZLM_appenddjcs(t, 2); }, counts},
      {"putdjc", [&](ZLMtask_t t) { return ZLM_putdjc(t, 0, 1, dom, 3, afes, b, 1, terms); },
       counts},
      {"putarowslice",
       [&](ZLMtask_t t) { return ZLM_putarowslice(t, 1, 2, ptrb, ptre, acol, aval); }, arow1},
      {"putaij", [](ZLMtask_t t) { return ZLM_putaij(t, 1, 1, 8.0); }, arow1},
  };
  // Step i runs with k allocations granted, after steps 0 .. i-1 ran
  // freely on a new task; k grows until the step needs no more.
  for (size_t i = 0; i < steps.size(); ++i) {
    bool failed = true;
    int64_t k = 0;
    for (; failed && k < 200; ++k) {
      ZLMtask_t t = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
      std::swap(t, task);
      appendcons(2);
      appendvars(3);
      std::swap(t, task);
      for (size_t p = 0; p < i; ++p) ASSERT_EQ(steps[p].call(t), 0) << steps[p].what;
      const std::vector<double> before = steps[i].state(t);
      memman *mm = t->sys->mm;
      mm->alloclimit = blocksmade(mm) + k;
      ZLMrescodee r = steps[i].call(t);
      mm->alloclimit = -1;
      failed = r == ZLM_RES_ERR_SPACE;
      if (failed) {
        EXPECT_EQ(steps[i].state(t), before) << steps[i].what << " with " << k;
        r = steps[i].call(t);
      }
      EXPECT_EQ(r, 0) << steps[i].what << " with " << k;
      EXPECT_EQ(ZLM_deletetask(&t), 0) << steps[i].what << " with " << k;
    }
    EXPECT_FALSE(failed) << steps[i].what;
    EXPECT_GT(k, 1) << steps[i].what << " never ran out of memory";
  }
  reports.clear();
}

}  // namespace
