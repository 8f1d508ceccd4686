// Cost of the allocation paths of the core: the system environment in plain
// and debug mode against mimalloc itself, and the buffer environment from its
// owner thread (no lock) and from other threads (locked buckets).
#include <benchmark/benchmark.h>

#include "cpub/bufenv.h"
#include "cpub/mialloc.h"
#include "cpub/sysenv.h"

namespace {

sysenvt *make_env(int32_t memdebug)
{
  return sysenv_create(1, memdebug, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void mimalloc_direct(benchmark::State &state)
{
  for (auto _ : state) {
    void *p = mialloc().malloc(static_cast<size_t>(state.range(0)));
    benchmark::DoNotOptimize(p);
    mialloc().free(p);
  }
}

void sysenv_plain(benchmark::State &state)
{
  sysenvt *env = make_env(0);
  for (auto _ : state) {
    void *p = sysenv_alloc(env, __FILE__, __LINE__, static_cast<size_t>(state.range(0)), 1);
    benchmark::DoNotOptimize(p);
    sysenv_free(env, __FILE__, __LINE__, p);
  }
  sysenv_destroy(&env);
}

void sysenv_debug(benchmark::State &state)
{
  sysenvt *env = make_env(1);
  for (auto _ : state) {
    void *p = sysenv_alloc(env, __FILE__, __LINE__, static_cast<size_t>(state.range(0)), 1);
    benchmark::DoNotOptimize(p);
    sysenv_free(env, __FILE__, __LINE__, p);
  }
  sysenv_destroy(&env);
}

sysenvt *g_env;
bufenv *g_buffers;

void bufenv_setup(const benchmark::State &)
{
  g_env = make_env(0);
  g_buffers = bufenv_create(g_env, 64, 0);
}

void bufenv_teardown(const benchmark::State &)
{
  bufenv_destroy(&g_buffers);
  sysenv_destroy(&g_env);
}

void bufenv_roundtrip(benchmark::State &state)
{
  for (auto _ : state) {
    void *p = bufenv_alloc(__FILE__, __LINE__, g_buffers, static_cast<size_t>(state.range(0)));
    benchmark::DoNotOptimize(p);
    bufenv_free(__FILE__, __LINE__, g_buffers, &p);
  }
}

}  // namespace

BENCHMARK(mimalloc_direct)->Arg(64)->Arg(4096);
BENCHMARK(sysenv_plain)->Arg(64)->Arg(4096);
BENCHMARK(sysenv_debug)->Arg(64)->Arg(4096);
// Thread 0 of the first run creates the buffer environment and owns it; with
// several threads the others go through the locked buckets.
BENCHMARK(bufenv_roundtrip)->Arg(64)->Arg(4096)->Setup(bufenv_setup)->Teardown(bufenv_teardown);
BENCHMARK(bufenv_roundtrip)->Arg(64)->Threads(4)->Setup(bufenv_setup)->Teardown(bufenv_teardown);

BENCHMARK_MAIN();
