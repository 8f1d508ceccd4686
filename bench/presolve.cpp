// Presolve on generated sparse linear problems: prints, per instance, the
// answer code, the problem status, the time of prslv_reduce, the records on
// the reduction stack, the eliminations and doubleton blocks, and the
// constraints and variables left active.
//
// Instances "random-M": M rows and M columns, one to four entries per
// column with small integer values, a planted point, rows placed around
// their activity there (equalities or one unit away), a quarter of the
// columns free with cost 0 and the others bounded below by 0 with
// nonnegative costs, so that every instance is feasible and bounded.
//
// Usage: bench_presolve [M ...] (default 2000 20000 100000).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "cpub/bufenv.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "math/mathenv.h"
#include "prslv/reduce.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Problem {
  std::vector<int32_t> bkc, bkx;
  std::vector<double> blc, buc, cc, blx, bux, cx;
  std::vector<int64_t> ends;
  std::vector<int32_t> rows;
  std::vector<double> vals;
};

Problem generate(int32_t m, uint32_t seed)
{
  uint32_t s = seed;
  auto next = [&s]() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  };
  int32_t n = m;
  Problem pr;
  std::vector<double> x(n), act(m, 0.0);
  for (int32_t j = 0; j < n; ++j) {
    x[j] = static_cast<double>(next() % 3);
    int32_t kind = static_cast<int32_t>(next() % 4);
    pr.bkx.push_back(kind == 0 ? BK_FR : kind == 1 ? BK_LO : BK_RA);
    pr.blx.push_back(kind == 0 ? -kInf : 0.0);
    pr.bux.push_back(kind >= 2 ? 5.0 : kInf);
    pr.cx.push_back(kind == 0 ? 0.0 : static_cast<double>(next() % 4));
    int32_t count = 1 + static_cast<int32_t>(next() % 4);
    size_t first = pr.rows.size();
    for (int32_t c = 0; c < count; ++c) {
      int32_t i = static_cast<int32_t>(next() % m);
      bool dup = false;
      for (size_t q = first; q < pr.rows.size(); ++q) dup = dup || pr.rows[q] == i;
      if (dup) continue;
      double v = static_cast<double>(static_cast<int32_t>(next() % 7) - 3);
      if (v == 0.0) v = 1.0;
      pr.rows.push_back(i);
      pr.vals.push_back(v);
      act[i] += v * x[j];
    }
    pr.ends.push_back(static_cast<int64_t>(pr.rows.size()));
  }
  for (int32_t i = 0; i < m; ++i) {
    int32_t kind = static_cast<int32_t>(next() % 3);
    pr.bkc.push_back(kind == 0 ? BK_FX : kind == 1 ? BK_LO : BK_UP);
    pr.blc.push_back(kind == 2 ? -kInf : kind == 0 ? act[i] : act[i] - 1.0);
    pr.buc.push_back(kind == 1 ? kInf : kind == 0 ? act[i] : act[i] + 1.0);
    pr.cc.push_back(0.0);
  }
  return pr;
}

void run(sysenvt *env, int32_t m)
{
  Problem pr = generate(m, 12345u + static_cast<uint32_t>(m));
  int32_t n = m;
  bufenv *buffers = bufenv_create(env, 64, 0);
  mathenvt *menv = mathenv_create(env, buffers);
  spmatt *a = spmat_create(env, menv, n, m);
  spmat_setnvec(a, n);
  spmat_setvlen(a, m);
  spmat_reservennz(__FILE__, __LINE__, a, 2 * static_cast<int64_t>(pr.rows.size()) + 1);
  spmat_load(a, pr.ends.data(), pr.rows.data(), pr.vals.data());
  prslv *p = prslv_create(env, buffers, buffers, menv, m, n);
  p->numcon = m;
  p->numvar = n;
  p->cc = pr.cc.data();
  p->cx = pr.cx.data();
  p->a = a;
  p->bkc = pr.bkc.data();
  p->blc = pr.blc.data();
  p->buc = pr.buc.data();
  p->bkx = pr.bkx.data();
  p->blx = pr.blx.data();
  p->bux = pr.bux.data();
  prslv_settings settings{};
  prslv_init_settings(&settings);
  settings.lindep_new = 0;
  prslv_sol sol{};
  prslv_stats stats{};
  auto t0 = std::chrono::steady_clock::now();
  int32_t code = prslv_reduce(&settings, p, &sol, &stats, nullptr, nullptr, 0, nullptr, 0, nullptr);
  double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("random-%d code %d status %d time %.3f records %lld eliminations %d blocks %d "
              "rows %d cols %d\n",
              m, code, stats.status, sec, static_cast<long long>(p->stk_num), stats.eliminations,
              stats.doubleton_blocks, stats.numcon_after - stats.free_con_after,
              stats.numvar_after - stats.fixed_var_after);
  prslv_restore_problem(&settings, p);
  prslv_free(&p);
  spmat_destroy(&a);
  mathenv_free(&menv);
  bufenv_destroy(&buffers);
}

}  // namespace

int main(int argc, char **argv)
{
  sysenvt *env = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  std::vector<int32_t> sizes;
  for (int k = 1; k < argc; ++k) sizes.push_back(std::atoi(argv[k]));
  if (sizes.empty()) sizes = {2000, 20000, 100000};
  for (int32_t m : sizes)
    if (m > 0) run(env, m);
  sysenv_destroy(&env);
  return 0;
}
