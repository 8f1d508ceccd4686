// Basis identification of the deprecated interior-point path on problems
// with a large optimal face: K transportation problems side by side (4
// suppliers and 8 demands each), whose flows all cost 1 so that every
// feasible flow is optimal, and whose direct columns cost 3. The interior
// point converges to the centre of that face, where every flow lies
// strictly between its bounds, so the crash leaves some 21 superbasic
// columns per problem for the primal phase to move.
//
// Per K the table gives the size, our status and objective, the primal,
// dual and clean iterations of the basis identification, its primal-phase
// and whole time and the optimizer's time; beside it Debian's `clp
// -barrier` (never linked; its crossover gives the basis) on the same
// problem written as an MPS file, with its objective, iterations and wall
// time.
//
// Usage: bench_purification [-nopeer] [K ...]   (default K: 500 1500 3000)
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "peer.h"
#include "zolma.h"

namespace {

constexpr int32_t S = 4, D = 8;
constexpr double kSupply[S] = {1, 2, 3, 4};
constexpr double kDemand[D] = {0.5, 1, 1.5, 2, 0.5, 1.5, 1, 2};

bool build(ZLMtask_t task, int32_t k)
{
  const int32_t per = S * D + D, n = k * per, m = k * (S + D);
  if (ZLM_appendvars(task, n) != 0 || ZLM_appendcons(task, m) != 0) return false;
  for (int32_t j = 0; j < n; ++j)
    if (ZLM_putvarbound(task, j, ZLM_BK_RA, 0.0, 10.0) != 0 ||
        ZLM_putcj(task, j, j % per < S * D ? 1.0 : 3.0) != 0)
      return false;
  std::vector<int32_t> sub;
  std::vector<double> val;
  const auto row = [&](int32_t i, double b) {
    val.assign(sub.size(), 1.0);
    return ZLM_putarow(task, i, static_cast<int32_t>(sub.size()), sub.data(), val.data()) == 0 &&
           ZLM_putconbound(task, i, ZLM_BK_FX, b, b) == 0;
  };
  for (int32_t b = 0; b < k; ++b) {
    const int32_t base = b * per, first = b * (S + D);
    for (int32_t i = 0; i < S; ++i) {
      sub.clear();
      for (int32_t j = 0; j < D; ++j) sub.push_back(base + i * D + j);
      if (i == 0)
        for (int32_t j = 0; j < D; ++j) sub.push_back(base + S * D + j);
      if (!row(first + i, kSupply[i])) return false;
    }
    for (int32_t j = 0; j < D; ++j) {
      sub.clear();
      for (int32_t i = 0; i < S; ++i) sub.push_back(base + i * D + j);
      sub.push_back(base + S * D + j);
      if (!row(first + S + j, kDemand[j])) return false;
    }
  }
  return true;
}

struct Ours {
  int32_t solsta = -1;
  double objective = NAN, bitime = 0.0, primaltime = 0.0, time = 0.0;
  int64_t primal = 0, dual = 0, clean = 0;
};

struct Peer {
  bool ok = false;
  double objective = NAN, seconds = 0.0;
  long iterations = 0;
};

Peer clp(const std::string &path)
{
  Peer r;
  const auto t0 = std::chrono::steady_clock::now();
  const std::string text = runpeer("clp " + path + " -barrier 2>&1");
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.ok = clpoptimal(text, &r.objective, &r.iterations);
  return r;
}

}  // namespace

int main(int argc, char **argv)
{
  bool peer = peeronpath("clp");
  std::vector<int32_t> sizes;
  for (int a = 1; a < argc; ++a) {
    if (std::strcmp(argv[a], "-nopeer") == 0)
      peer = false;
    else
      sizes.push_back(std::atoi(argv[a]));
  }
  if (sizes.empty()) sizes = {500, 1500, 3000};
  std::printf("%-6s %7s %7s %-8s %18s %7s %6s %6s %9s %8s %8s | %-12s %18s %6s %8s\n", "K", "rows",
              "cols", "status", "objective", "primal", "dual", "clean", "primal s", "BI s",
              "total s", "peer", "objective", "iter", "seconds");
  for (const int32_t k : sizes) {
    ZLMenv_t env = nullptr;
    ZLMtask_t task = nullptr;
    if (ZLM_makeenv(&env, nullptr) != 0 || ZLM_maketask(env, 0, 0, &task) != 0 || !build(task, k))
      return 1;
    const std::string path = "/tmp/bench_purification_" + std::to_string(getpid()) + ".mps";
    if (peer && ZLM_writedata(task, path.c_str()) != 0) return 1;
    ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DEPRECATED_INTPNT);
    ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
    Ours r;
    ZLMrescodee trm = ZLM_RES_OK;
    if (ZLM_optimizetrm(task, &trm) == 0) {
      ZLM_getsolsta(task, ZLM_SOL_BAS, &r.solsta);
      ZLM_getprimalobj(task, ZLM_SOL_BAS, &r.objective);
      ZLM_getlintinf(task, ZLM_LIINF_BI_PRIMAL_ITER, &r.primal);
      ZLM_getlintinf(task, ZLM_LIINF_BI_DUAL_ITER, &r.dual);
      ZLM_getlintinf(task, ZLM_LIINF_BI_CLEAN_ITER, &r.clean);
      ZLM_getdouinf(task, ZLM_DINF_BI_PRIMAL_TIME, &r.primaltime);
      ZLM_getdouinf(task, ZLM_DINF_BI_TIME, &r.bitime);
      ZLM_getdouinf(task, ZLM_DINF_OPTIMIZER_TIME, &r.time);
    }
    int32_t m = 0, n = 0;
    ZLM_getnumcon(task, &m);
    ZLM_getnumvar(task, &n);
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
    std::printf("%-6d %7d %7d %-8s %18.10e %7lld %6lld %6lld %9.3f %8.3f %8.3f", k, m, n,
                r.solsta == ZLM_SOL_STA_OPTIMAL ? "OPTIMAL" : "other", r.objective,
                static_cast<long long>(r.primal), static_cast<long long>(r.dual),
                static_cast<long long>(r.clean), r.primaltime, r.bitime, r.time);
    if (peer) {
      const Peer p = clp(path);
      std::remove(path.c_str());
      std::printf(" | %-12s %18.10e %6ld %8.3f\n", p.ok ? "clp OPTIMAL" : "clp fail", p.objective,
                  p.iterations, p.seconds);
    } else {
      std::printf(" |\n");
    }
    std::fflush(stdout);
  }
  return 0;
}
