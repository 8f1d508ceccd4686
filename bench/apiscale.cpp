// Cost of the task-level calls on a large linear problem built through the
// interface one row at a time: a banded problem of m rows and n variables
// (row i holds x_i, x_{i+3}, ..., five entries, its bound a unit below the
// activity of a random point in the box 0 <= x <= 10, costs in [0, 1)),
// then every solution item, the sensitivity of every bound and cost (with
// and without the log's tables), both analyses, rows removed one call each
// and at once, and an infeasible row with its report.
//
// One line per step: step, items, seconds, response code. A step whose time
// grows faster than its items from one size to the next is a per-call rescan.
//
// Usage: bench_apiscale [ROWS [VARIABLES]]   (default 100000 each)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "randomlp.h"
#include "zolma.h"

namespace {

double seconds()
{
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// The log goes nowhere; the tables are built all the same.
void discard(void *, const char *) {}

benchlp::xorshift next;

// Times one step and prints its line; the step returns its response code.
template <class Step>
ZLMrescodee step(const char *name, int64_t items, Step &&run)
{
  const double t0 = seconds();
  const ZLMrescodee r = run();
  std::printf("%-36s %10lld %10.3f %6d\n", name, static_cast<long long>(items), seconds() - t0, r);
  std::fflush(stdout);
  return r;
}

ZLMrescodee build(ZLMtask_t task, int32_t m, int32_t n)
{
  return benchlp::build(task, m, n, benchlp::columns::banded, next);
}

ZLMrescodee items(ZLMtask_t task, int32_t m, int32_t n)
{
  std::vector<double> dm(static_cast<size_t>(m)), dn(static_cast<size_t>(n));
  std::vector<int32_t> km(static_cast<size_t>(m)), kn(static_cast<size_t>(n));
  const int32_t s = ZLM_SOL_BAS;
  ZLMrescodee r = ZLM_getxx(task, s, dn.data());
  if (!r) r = ZLM_getxc(task, s, dm.data());
  if (!r) r = ZLM_gety(task, s, dm.data());
  if (!r) r = ZLM_getslc(task, s, dm.data());
  if (!r) r = ZLM_getsuc(task, s, dm.data());
  if (!r) r = ZLM_getslx(task, s, dn.data());
  if (!r) r = ZLM_getsux(task, s, dn.data());
  if (!r) r = ZLM_getskc(task, s, km.data());
  if (!r) r = ZLM_getskx(task, s, kn.data());
  for (int32_t j = 0; !r && j < n; ++j) r = ZLM_getxxslice(task, s, j, j + 1, dn.data() + j);
  for (int32_t i = 0; !r && i < m; ++i) r = ZLM_getyslice(task, s, i, i + 1, dm.data() + i);
  return r;
}

// Sensitivity of every constraint's and variable's bound, then of every
// cost.
ZLMrescodee sensitivity(ZLMtask_t task, int32_t m, int32_t n)
{
  std::vector<int32_t> subi(static_cast<size_t>(m)), marki(static_cast<size_t>(m), ZLM_MARK_LO);
  std::vector<int32_t> subj(static_cast<size_t>(n)), markj(static_cast<size_t>(n), ZLM_MARK_UP);
  for (int32_t i = 0; i < m; ++i) subi[i] = i;
  for (int32_t j = 0; j < n; ++j) subj[j] = j;
  std::vector<double> wi(4 * static_cast<size_t>(m)), wj(4 * static_cast<size_t>(n));
  double *pi = wi.data(), *pj = wj.data();
  const ZLMrescodee r =
      ZLM_primalsensitivity(task, m, subi.data(), marki.data(), n, subj.data(), markj.data(), pi,
                            pi + m, pi + 2 * m, pi + 3 * m, pj, pj + n, pj + 2 * n, pj + 3 * n);
  if (r) return r;
  return ZLM_dualsensitivity(task, n, subj.data(), pj, pj + n, pj + 2 * n, pj + 3 * n);
}

}  // namespace

int main(int argc, char **argv)
{
  const int32_t m = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int32_t n = argc > 2 ? std::atoi(argv[2]) : m;
  if (m < 2000 || n < 1) {
    std::fprintf(stderr, "usage: bench_apiscale [ROWS >= 2000 [VARIABLES]]\n");
    return 2;
  }
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  if (ZLM_makeenv(&env, nullptr) || ZLM_maketask(env, 0, 0, &task)) return 1;
  for (int32_t s : {ZLM_STREAM_LOG, ZLM_STREAM_MSG, ZLM_STREAM_WRN})
    ZLM_linkfunctotaskstream(task, s, nullptr, discard);
  std::printf("%-36s %10s %10s %6s\n", "step", "items", "seconds", "code");
  int32_t rows = m;
  bool ok = step("build, rows one at a time", m, [&] { return build(task, m, n); }) == 0;
  ZLMrescodee trm = 0;
  ok = ok && step("optimize", m, [&] { return ZLM_optimizetrm(task, &trm); }) == 0;
  ZLMbooleant basic = 0;
  ZLM_solutiondef(task, ZLM_SOL_BAS, &basic);
  if (ok && basic) {
    step("every solution item, whole and singly", m + n, [&] { return items(task, m, n); });
    step("sensitivity, every bound and cost", 2 * n + m, [&] { return sensitivity(task, m, n); });
    ZLM_putintparam(task, ZLM_IPAR_LOG_SENSITIVITY, 2);
    step("sensitivity with the log's tables", 2 * n + m, [&] { return sensitivity(task, m, n); });
    ZLM_putintparam(task, ZLM_IPAR_LOG_SENSITIVITY, 1);
    step("analyzeproblem", m, [&] { return ZLM_analyzeproblem(task, ZLM_STREAM_LOG); });
    step("analyzesolution", m,
         [&] { return ZLM_analyzesolution(task, ZLM_STREAM_LOG, ZLM_SOL_BAS); });
  }
  if (ok) {
    ok = step("removecons, 2000 calls of one row", 2000, [&] {
           for (int32_t k = 0; k < 2000; ++k, --rows) {
             const int32_t i = rows - 1 - static_cast<int32_t>(next() % 10);
             if (ZLMrescodee r = ZLM_removecons(task, 1, &i)) return r;
           }
           return ZLMrescodee{ZLM_RES_OK};
         }) == 0;
  }
  if (ok) {
    std::vector<int32_t> half(static_cast<size_t>(rows / 2));
    for (size_t k = 0; k < half.size(); ++k) half[k] = static_cast<int32_t>(2 * k);
    ok = step("removecons, half the rows at once", static_cast<int64_t>(half.size()), [&] {
           return ZLM_removecons(task, static_cast<int32_t>(half.size()), half.data());
         }) == 0;
    rows -= static_cast<int32_t>(half.size());
  }
  if (ok && n >= 2) {
    // x_0 + x_1 >= 25 with both at most 10.
    const int32_t sub[] = {0, 1};
    const double val[] = {1.0, 1.0};
    ok = ZLM_appendcons(task, 1) == 0 && ZLM_putarow(task, rows, 2, sub, val) == 0 &&
         ZLM_putconbound(task, rows, ZLM_BK_LO, 25.0, 1e30) == 0;
    ok = ok && step("optimize, infeasible", rows, [&] { return ZLM_optimizetrm(task, &trm); }) == 0;
    if (ok) {
      ZLM_solutiondef(task, ZLM_SOL_BAS, &basic);
      const int32_t s = basic ? ZLM_SOL_BAS : ZLM_SOL_ITR;
      step("infeasibilityreport", rows,
           [&] { return ZLM_infeasibilityreport(task, ZLM_STREAM_LOG, s); });
    }
  }
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
  return ok ? 0 : 1;
}
