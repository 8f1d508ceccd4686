// Cost of the constraint-matrix store's editing paths: recording single
// entries as pending changes (constant work per entry), merging them, and a
// full orientation switch, on a square matrix with a few entries per column.
#include <benchmark/benchmark.h>

#include "cpub/sysenv.h"
#include "sprmat/sprmat.h"

#include <random>
#include <vector>

namespace {

struct Fixture {
  sysenvt *env = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  sprmat32t *s = nullptr;
  std::vector<int32_t> rows, cols;
  std::vector<double> vals;

  explicit Fixture(int32_t n, int64_t entries)
  {
    s = sprmat32_create(env, n, n);
    sprmat32_appendrows(s, n);
    sprmat32_appendcols(s, n);
    std::mt19937 rng(1);
    for (int64_t k = 0; k < entries; ++k) {
      rows.push_back(static_cast<int32_t>(rng() % n));
      cols.push_back(static_cast<int32_t>(rng() % n));
      vals.push_back(1.0 + rng() % 100);
    }
  }
  ~Fixture()
  {
    sprmat32_destroy(&s);
    sysenv_destroy(&env);
  }
};

// Single-entry puts followed by one merge.
void put_then_merge(benchmark::State &state)
{
  const int32_t n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Fixture f(n, 5 * static_cast<int64_t>(n));
    state.ResumeTiming();
    for (size_t k = 0; k < f.rows.size(); ++k)
      sprmat32_putentry(f.s, 0.0, f.rows[k], f.cols[k], f.vals[k]);
    sprmat32_flush(f.s);
  }
  state.SetItemsProcessed(state.iterations() * 5 * state.range(0));
}

// Alternating row and column reads: each pays a full transposition.
void alternate_orientation(benchmark::State &state)
{
  const int32_t n = static_cast<int32_t>(state.range(0));
  Fixture f(n, 5 * static_cast<int64_t>(n));
  sprmat32_putlist(f.s, 0.0, static_cast<int64_t>(f.rows.size()), f.rows.data(), f.cols.data(),
                   f.vals.data());
  int32_t len = 0;
  for (auto _ : state) {
    sprmat32_getrownnz(f.s, 0, &len);
    sprmat32_getcolnnz(f.s, 0, &len);
    benchmark::DoNotOptimize(len);
  }
}

}  // namespace

BENCHMARK(put_then_merge)->Arg(1000)->Arg(100000);
BENCHMARK(alternate_orientation)->Arg(1000)->Arg(100000);
BENCHMARK_MAIN();
