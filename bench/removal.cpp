// Cost of removing constraints and variables from a large task: a banded
// problem of m = n = nnz / 5 rows and variables (row i holds x_i, x_{i+3},
// ..., five entries), with names, bounds, costs and a basic solution, its
// matrix put by rows (a row-wise store) or by columns (a column-wise one).
// From each fresh task k items are removed, either in one call or in k
// calls of one item, at positions drawn over the whole range ("any") or
// from the last items ("end"), where only a short tail is renumbered.
//
// One line per case: family, store orientation, nonzeros, k, positions,
// calls, seconds and microseconds per removed item. A removal whose time
// grows with the task rather than with k and the tail rescans the task.
//
// Usage: bench_removal [MAXNNZ]   (default 1000000; sizes 1e4 up to it)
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

benchlp::xorshift next;

constexpr int32_t kPer = 5;

// The banded task; bycols puts A column by column, else row by row.
ZLMrescodee build(ZLMtask_t task, int32_t n, bool bycols)
{
  if (ZLMrescodee r = ZLM_appendvars(task, n)) return r;
  if (ZLMrescodee r = ZLM_appendcons(task, n)) return r;
  std::vector<int32_t> ptrb(static_cast<size_t>(n)), ptre(static_cast<size_t>(n));
  std::vector<int32_t> sub(static_cast<size_t>(n) * kPer);
  std::vector<double> val(sub.size());
  for (int32_t v = 0; v < n; ++v) {
    ptrb[v] = v * kPer;
    ptre[v] = ptrb[v] + kPer;
    for (int32_t k = 0; k < kPer; ++k) {
      // Row i touches columns i + 3k; column j is touched by rows j - 3k.
      const int64_t at = bycols ? static_cast<int64_t>(v) - 3 * k + 3LL * n : v + 3LL * k;
      sub[ptrb[v] + k] = static_cast<int32_t>(at % n);
      val[ptrb[v] + k] = 1.0 + (next() % 1000) / 1000.0;
    }
  }
  ZLMrescodee r =
      bycols ? ZLM_putacolslice(task, 0, n, ptrb.data(), ptre.data(), sub.data(), val.data())
             : ZLM_putarowslice(task, 0, n, ptrb.data(), ptre.data(), sub.data(), val.data());
  if (r) return r;
  char name[32];
  for (int32_t i = 0; i < n && r == ZLM_RES_OK; ++i) {
    std::snprintf(name, sizeof name, "c%d", i);
    r = ZLM_putconname(task, i, name);
    std::snprintf(name, sizeof name, "x%d", i);
    if (r == ZLM_RES_OK) r = ZLM_putvarname(task, i, name);
    if (r == ZLM_RES_OK) r = ZLM_putvarbound(task, i, ZLM_BK_RA, 0.0, 10.0);
    if (r == ZLM_RES_OK) r = ZLM_putconbound(task, i, ZLM_BK_LO, 1.0, 1e30);
    if (r == ZLM_RES_OK) r = ZLM_putcj(task, i, (next() % 1000) / 1000.0);
  }
  if (r) return r;
  std::vector<double> xx(static_cast<size_t>(n), 1.0);
  return ZLM_putsolution(task, ZLM_SOL_BAS, nullptr, nullptr, nullptr, nullptr, xx.data(), nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr);
}

// k distinct indices below n: anywhere, or among the last max(4k, 100).
std::vector<int32_t> positions(int32_t n, int32_t k, bool end)
{
  const int32_t span = end ? std::min(n, std::max(4 * k, 100)) : n;
  std::vector<char> taken(static_cast<size_t>(span), 0);
  std::vector<int32_t> out;
  while (static_cast<int32_t>(out.size()) < k) {
    const auto p = static_cast<int32_t>(next() % static_cast<uint32_t>(span));
    if (taken[p]) continue;
    taken[p] = 1;
    out.push_back(n - span + p);
  }
  return out;
}

struct scenario {
  bool vars;
  bool bycols;
  int64_t nnz;
  int32_t k;
  bool end;
  bool single;
};

// One fresh task, the removals timed; -1 on a failure.
double run(ZLMenv_t env, const scenario &c)
{
  const auto n = static_cast<int32_t>(c.nnz / kPer);
  ZLMtask_t task = nullptr;
  if (ZLM_maketask(env, n, n, &task) != ZLM_RES_OK) return -1.0;
  double elapsed = -1.0;
  if (build(task, n, c.bycols) == ZLM_RES_OK) {
    const std::vector<int32_t> list = positions(n, c.k, c.end);
    auto remove = [&](int32_t num, const int32_t *sub) {
      return c.vars ? ZLM_removevars(task, num, sub) : ZLM_removecons(task, num, sub);
    };
    ZLMrescodee r = ZLM_RES_OK;
    const double t0 = seconds();
    if (c.single) {
      // Each call removes the item now at the drawn position (the items
      // behind earlier removals have moved down by one each).
      for (int32_t q = 0; q < c.k && r == ZLM_RES_OK; ++q) {
        const int32_t at = std::min(list[q], n - 1 - q);
        r = remove(1, &at);
      }
    } else {
      r = remove(c.k, list.data());
    }
    if (r == ZLM_RES_OK) elapsed = seconds() - t0;
  }
  ZLM_deletetask(&task);
  return elapsed;
}

}  // namespace

int main(int argc, char **argv)
{
  const int64_t maxnnz = argc > 1 ? std::atoll(argv[1]) : 1000000;
  ZLMenv_t env = nullptr;
  if (ZLM_makeenv(&env, nullptr) != ZLM_RES_OK) return 1;
  std::printf("%-5s %-4s %9s %5s %-4s %-6s %10s %12s\n", "items", "A", "nnz", "k", "at", "calls",
              "seconds", "us/item");
  for (const bool vars : {false, true})
    for (const bool bycols : {false, true})
      for (int64_t nnz = 10000; nnz <= maxnnz; nnz *= 10)
        for (const int32_t k : {1, 10, 1000})
          for (const bool end : {false, true})
            for (const bool single : {false, true}) {
              if (k == 1 && single) continue;
              const scenario c{vars, bycols, nnz, k, end, single};
              const double t = run(env, c);
              std::printf("%-5s %-4s %9lld %5d %-4s %-6s %10.6f %12.2f\n", vars ? "vars" : "cons",
                          bycols ? "cols" : "rows", static_cast<long long>(nnz), k,
                          end ? "end" : "any", single ? "k" : "one", t, 1e6 * t / k);
              std::fflush(stdout);
            }
  ZLM_deleteenv(&env);
  return 0;
}
