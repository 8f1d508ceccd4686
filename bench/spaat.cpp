// Evaluation of the compiled sparse product A·D·Aᵀ on random sparse matrices
// of 5,000 to 50,000 rows: each column's rows lie in a window around a random
// centre (a banded product, as after a fill-reducing ordering), a few long
// columns and groups of columns sharing their tails are mixed in, and the
// row blocks are panels of 48 rows. The block and global operations are
// carried out by the plain loops of the tests' panel store.
//
// Prints one line per instance: rows, columns, entries of A, threads, set-up
// seconds, evaluation seconds (best of several) and GFLOP/s of the program's
// exact work count. Usage: bench_spaat [threads] [largest rows]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "../tests/math/spaat_loader.h"
#include "cpub/cotton.h"
#include "cpub/sysenv.h"
#include "math/spaat.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t0)
{
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

double best_seconds(const std::function<void()> &call)
{
  double best = 1e30, total = 0.0;
  for (int rep = 0; rep < 3 || (total < 1.0 && rep < 50); ++rep) {
    auto t0 = clock_type::now();
    call();
    double s = seconds_since(t0);
    best = std::min(best, s);
    total += s;
  }
  return best;
}

ProductInput random_banded(int32_t m, int32_t n, int32_t window, uint64_t seed)
{
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int32_t> centre(0, m - 1), count(4, 30);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  std::vector<std::vector<int32_t>> cols;
  auto window_rows = [&](int32_t c, int32_t k, int32_t w) {
    std::vector<int32_t> r;
    int32_t lo = std::max(0, c - w), hi = std::min(m - 1, c + w);
    std::uniform_int_distribution<int32_t> pick(lo, hi);
    while (static_cast<int32_t>(r.size()) < std::min(k, hi - lo + 1)) {
      int32_t x = pick(rng);
      if (std::find(r.begin(), r.end(), x) == r.end()) r.push_back(x);
    }
    std::sort(r.begin(), r.end());
    return r;
  };
  for (int32_t j = 0; j < n; ++j) cols.push_back(window_rows(centre(rng), count(rng), window));
  // Groups of 40 columns sharing suffixes of a common 160-row tail.
  for (int32_t g = 0; g < m / 2000; ++g) {
    std::vector<int32_t> common = window_rows(centre(rng), 160, window);
    for (int32_t j = 0; j < 40; ++j)
      cols.emplace_back(common.begin() + static_cast<int32_t>(rng() % 40), common.end());
  }
  // A few long columns.
  for (int32_t j = 0; j < 8; ++j) cols.push_back(window_rows(centre(rng), 400, 2 * window));
  ProductInput in;
  in.m = m;
  for (const auto &r : cols) {
    std::vector<double> v(r.size());
    for (double &x : v) x = val(rng);
    in.add_column(r, v);
  }
  in.finish_terms();
  return in;
}

}  // namespace

int main(int argc, char **argv)
{
  int32_t threads = argc > 1 ? std::atoi(argv[1]) : 8;
  int32_t largest = argc > 2 ? std::atoi(argv[2]) : 50000;
  sysenvt *env = sysenv_create(1, 0, -1, threads, nullptr, nullptr, nullptr, nullptr, nullptr);
  cottont *cotton = cotton_create(env, threads);
  std::printf("%-8s %-8s %-9s %-7s %-9s %-10s %-8s\n", "rows", "cols", "nnz(A)", "threads",
              "setup_s", "eval_s", "GFLOP/s");
  for (int32_t m : {5000, 20000, 50000}) {
    if (m > largest) break;
    ProductInput in = random_banded(m, 2 * m, 400, m);
    std::vector<int32_t> blocks;
    for (int32_t left = m; left > 0; left -= 48) blocks.push_back(std::min(left, 48));
    PanelStore ps(in, blocks);
    for (int32_t t : {1, threads}) {
      auto t0 = clock_type::now();
      spaatt *rec = spaat_create(
          env, nullptr, nullptr, nullptr, 0, t, in.m, in.n, in.colcount.data(), in.colstart.data(),
          in.rowidx.data(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
          nullptr, nullptr, nullptr, nullptr, nullptr, static_cast<int32_t>(blocks.size()),
          blocks.data(), ps.rowcount(), ps.rowstart(), ps.rows());
      double setup = seconds_since(t0);
      if (!rec) {
        std::printf("%-8d set-up failed\n", m);
        continue;
      }
      double flops = bigint_todouble(spaat_getworkcounter(rec, 1));
      int32_t status = 0;
      double eval = best_seconds([&] { status |= ps.evaluate(rec, cotton, t); });
      std::printf("%-8d %-8d %-9zu %-7d %-9.3f %-10.4f %-8.2f%s\n", m, in.n, in.rowidx.size(), t,
                  setup, eval, flops / eval * 1e-9, status ? " failed" : "");
      spaat_free(&rec);
    }
  }
  cotton_destroy(&cotton);
  sysenv_destroy(&env);
  return 0;
}
