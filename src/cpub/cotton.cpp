// Parallel-loop layer on oneTBB. Each context owns a task arena of fixed
// concurrency with one slot reserved for the calling thread; the loops run
// inside it with parallel_for (grain 1, automatic partitioner) and
// parallel_invoke. Every operation runs its work under one guard that turns
// an escaping exception into a result code, so a failing body never ends the
// process.
//
// The scheduler starts its worker threads where it sees fit, also from
// worker threads, and a failing thread creation there ends the process; so
// under an address-space limit the number of workers is capped for the whole
// process (global_control's maximum allowed parallelism) before any loop runs.
//
// The global scheduler handle used by cotton_shutdown is public API in oneTBB
// 2021.6 and later (no preview macro): attach a handle, then finalize it,
// which waits for the worker threads when no arena or other handle is alive
// and raises unsafe_wait otherwise.
#include "cpub/cotton.h"

#include "cpub/ivec.h"
#include "cpub/sysenv.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_invoke.h>
#include <oneapi/tbb/task_arena.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>

struct cotton_arena {
  tbb::task_arena arena;
  explicit cotton_arena(int concurrency)
      : arena(concurrency, 1, tbb::task_arena::priority::normal)
  {
  }
};

namespace {

void report(const cottont *cotton, const char *operation, const char *what)
{
  if (cotton) sysenv_printf(cotton->env, "%s: exception in a parallel loop: %s\n", operation, what);
}

// Runs work and turns an exception that leaves it into the operation's result.
template <class Work>
int32_t guarded(const cottont *cotton, const char *operation, Work &&work)
{
  try {
    work();
    return COTTON_OK;
  } catch (const std::bad_alloc &) {
    report(cotton, operation, "out of memory");
    return COTTON_ERR_SPACE;
  } catch (const std::exception &e) {
    report(cotton, operation, e.what());
    return COTTON_ERR_EXCEPTION;
  } catch (...) {
    report(cotton, operation, "unknown exception");
    return COTTON_ERR_EXCEPTION;
  }
}

template <class Work>
void in_arena(cottont *cotton, Work &&work)
{
  cotton->arena->arena.execute(work);
}

[[noreturn]] void null_context(const char *file, int line)
{
  std::printf("%s(%d) cotton==NULL\n", file, line);
  std::fflush(stdout);
  std::exit(-1);
}

// Iterations first, first + step, ... below last, for first < last and
// step > 0; computed unsigned so that wide ranges cannot overflow.
template <class T>
uint64_t iteration_count(T first, T last, T step)
{
  using U = std::make_unsigned_t<T>;
  return static_cast<uint64_t>((U(last) - U(first) - 1) / U(step)) + 1;
}

template <class T, class Body>
int32_t stepped_loop(cottont *cotton, bool parallel, T first, T last, T step, Body body,
                     void *user, const char *operation)
{
  if (first >= last) return COTTON_OK;
  if (step <= 0) return COTTON_ERR_ARGUMENT;
  using U = std::make_unsigned_t<T>;
  uint64_t count = iteration_count(first, last, step);
  auto index = [first, step](uint64_t k) { return T(U(first) + U(k) * U(step)); };
  return guarded(cotton, operation, [&] {
    if (!parallel || count < 2) {
      for (uint64_t k = 0; k < count; ++k) body(index(k), user);
      return;
    }
    in_arena(cotton, [&] {
      tbb::parallel_for(
          tbb::blocked_range<uint64_t>(0, count, 1),
          [&](const tbb::blocked_range<uint64_t> &r) {
            for (uint64_t k = r.begin(); k != r.end(); ++k) body(index(k), user);
          },
          tbb::auto_partitioner());
    });
  });
}

// Recursive halving: a range is split while the context has several threads,
// depth is left and it holds at least 2 * grain indices. The split point is
// (first + last) / 2 rounded toward zero, formed in 128 bits so that it
// cannot overflow.
template <class T>
bool splits(const cottont *cotton, int32_t depth, T first, T last, T grain)
{
  return cotton && cotton->numthreads > 1 && depth > 0 &&
         static_cast<__int128>(last) - first >= 2 * static_cast<__int128>(grain);
}

template <class T>
T midpoint(T first, T last)
{
  return static_cast<T>((static_cast<__int128>(first) + last) / 2);
}

template <class T, class Leaf>
void halve(cottont *cotton, int32_t depth, T first, T last, T grain, const Leaf &leaf)
{
  if (!splits(cotton, depth, first, last, grain)) {
    leaf(depth, first, last);
    return;
  }
  T mid = midpoint(first, last);
  tbb::parallel_invoke([&] { halve(cotton, depth - 1, first, mid, grain, leaf); },
                       [&] { halve(cotton, depth - 1, mid, last, grain, leaf); });
}

template <class T, class Leaf>
int32_t recursive_loop(cottont *cotton, int32_t depth, T first, T last, T grain, const Leaf &leaf,
                       const char *operation)
{
  return guarded(cotton, operation, [&] {
    if (!splits(cotton, depth, first, last, grain))
      leaf(depth, first, last);
    else
      in_arena(cotton, [&] { halve(cotton, depth, first, last, grain, leaf); });
  });
}

// The process's virtual size in bytes, -1 when unknown.
int64_t virtual_size()
{
  std::FILE *f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  long long pages = -1;
  if (std::fscanf(f, "%lld", &pages) != 1) pages = -1;
  std::fclose(f);
  long page = sysconf(_SC_PAGESIZE);
  return pages < 0 || page <= 0 ? -1 : pages * page;
}

// The threads (the caller's included) that half the address space left
// allows, INT_MAX without a limit.
int thread_room()
{
  int64_t room = cotton_addressroom();
  if (room < 0) return INT_MAX;
  return static_cast<int>(std::clamp<int64_t>(room / 2 / COTTON_THREAD_BYTES, 1, INT_MAX));
}

// Lowers the process-wide cap on the scheduler's threads to cap; a cap is
// never raised. The previous control goes only once the new one is in force.
void cap_scheduler(int cap)
{
  static std::mutex guard;
  static std::unique_ptr<tbb::global_control> control;
  static int current = INT_MAX;
  std::lock_guard<std::mutex> lock(guard);
  if (cap >= current) return;
  auto lower = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                     static_cast<size_t>(cap));
  control.swap(lower);
  current = cap;
}

}  // namespace

int64_t cotton_addressroom()
{
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
  int64_t size = virtual_size();
  if (size < 0) return -1;
  int64_t cap = limit.rlim_cur > static_cast<rlim_t>(INT64_MAX)
                    ? INT64_MAX
                    : static_cast<int64_t>(limit.rlim_cur);
  return std::max<int64_t>(0, cap - size);
}

cottont *cotton_create(sysenvt *env, int32_t threads)
{
  SYSENV_ASSERT(env, threads >= 0);
  cottont *cotton = SYSENV_CALLOC(env, 1, cottont);
  if (!cotton) return nullptr;
  cotton->env = env;
  int concurrency = threads == 0 ? tbb::task_arena::automatic : threads;
  int room = thread_room();
  if (room < INT_MAX) {
    if (concurrency == tbb::task_arena::automatic)
      concurrency = tbb::this_task_arena::max_concurrency();
    concurrency = std::min(concurrency, room);
    if (threads > 1) threads = concurrency;
  }
  try {
    if (room < INT_MAX) cap_scheduler(room);
    // The scheduler has no more threads than its process-wide cap (the
    // machine's by default): an arena asked for more gets that many, without
    // the scheduler's warning on standard error. The count the loops split
    // their work by stays the one asked for.
    const size_t most =
        tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
    if (concurrency != tbb::task_arena::automatic && static_cast<size_t>(concurrency) > most)
      concurrency = static_cast<int>(most);
    cotton->arena = new cotton_arena(concurrency);
    cotton->arena->arena.initialize();
  } catch (...) {
    delete cotton->arena;
    SYSENV_FREE(env, cotton);
    return nullptr;
  }
  cotton->numthreads = threads > 1 ? threads : cotton->arena->arena.max_concurrency();
  return cotton;
}

void cotton_destroy(cottont **cotton)
{
  if (!cotton || !*cotton) return;
  cottont *c = *cotton;
  if (c->arena) {
    if (c->arena->arena.is_active()) c->arena->arena.terminate();
    delete c->arena;
  }
  SYSENV_FREE(c->env, c);
  *cotton = nullptr;
}

void cotton_shutdown()
{
  try {
    tbb::task_scheduler_handle handle{tbb::attach{}};
    try {
      tbb::finalize(handle);
    } catch (const tbb::unsafe_wait &) {
      // Contexts are still alive: their threads stay, and the handle goes.
    }
    handle.release();
  } catch (...) {
    // Attaching failed (out of memory): there is nothing to finalize.
  }
}

int32_t cotton_getnumthreads(const cottont *cotton)
{
  if (!cotton) null_context(__FILE__, __LINE__);
  return cotton->numthreads;
}

int32_t cotton_getnumchunks(const cottont *cotton)
{
  if (!cotton) null_context(__FILE__, __LINE__);
  return cotton->numthreads == 1 ? 1 : 2 * cotton->numthreads;
}

int32_t cotton_getlog2chunks(const cottont *cotton)
{
  if (!cotton) null_context(__FILE__, __LINE__);
  return cotton->numthreads == 1 ? 0 : ivec_log2ceil32(2 * cotton->numthreads);
}

int32_t cotton_for32(cottont *cotton, int32_t parallel, int32_t first, int32_t last, int32_t step,
                     cotton_body32 body, void *user)
{
  bool spread = cotton && cotton->numthreads >= 2 && parallel != 0;
  return stepped_loop(cotton, spread, first, last, step, body, user, "cotton_for32");
}

int32_t cotton_for64(cottont *cotton, int32_t parallel, int64_t first, int64_t last, int64_t step,
                     cotton_body64 body, void *user)
{
  bool spread = cotton && parallel != 0;
  return stepped_loop(cotton, spread, first, last, step, body, user, "cotton_for64");
}

int32_t cotton_recursivefor(cottont *cotton, int32_t depth, int32_t first, int32_t last,
                            int32_t grain, cotton_rangebody32 body, void *user)
{
  auto leaf = [body, user](int32_t d, int32_t f, int32_t l) { body(d, f, l, user); };
  return recursive_loop(cotton, depth, first, last, grain, leaf, "cotton_recursivefor");
}

int32_t cotton_recursivefor64(cottont *cotton, int32_t depth, int64_t first, int64_t last,
                              int64_t grain, cotton_rangebody64 body, void *user)
{
  auto leaf = [body, user](int32_t, int64_t f, int64_t l) { body(f, l, user); };
  return recursive_loop(cotton, depth, first, last, grain, leaf, "cotton_recursivefor64");
}

int32_t cotton_recursivefor_wrap(cottont *cotton, int32_t first, int32_t last, int32_t grain,
                                 int32_t depth, cotton_rangebody32 body, void *user)
{
  return cotton_recursivefor(cotton, depth, first, last, grain, body, user);
}

int32_t cotton_recursivefor64_wrap(cottont *cotton, int64_t first, int64_t last, int64_t grain,
                                   int32_t depth, cotton_rangebody64 body, void *user)
{
  return cotton_recursivefor64(cotton, depth, first, last, grain, body, user);
}

int32_t cotton_invoke32(cottont *cotton, int32_t n, const cotton_job *jobs, void *const *data)
{
  if (n <= 0) return COTTON_OK;
  return guarded(cotton, "cotton_invoke32", [&] {
    if (!cotton || cotton->numthreads <= 1 || n == 1) {
      for (int32_t i = 0; i < n; ++i) jobs[i](data[i]);
      return;
    }
    in_arena(cotton, [&] {
      tbb::parallel_for(
          tbb::blocked_range<int32_t>(0, n, 1),
          [&](const tbb::blocked_range<int32_t> &r) {
            for (int32_t i = r.begin(); i != r.end(); ++i) jobs[i](data[i]);
          },
          tbb::auto_partitioner());
    });
  });
}
