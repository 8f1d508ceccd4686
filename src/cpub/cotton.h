// Parallel-loop layer: the one way the C-style numerical core runs work in
// parallel. A context (cottont) owns a task arena of a fixed concurrency; the
// loop operations run a caller's plain function over an index range, over a
// recursively halved range, or over a list of independent jobs inside that
// arena, and run serially on the calling thread when the context is missing,
// has one thread, or the caller asks for serial execution.
//
// Bodies run concurrently on the arena's threads (the calling thread
// included) and must keep their writes disjoint or atomic. A body may call the
// loop operations again on the same context.
//
// Failures: the loop operations return COTTON_OK when every iteration ran. An
// exception that leaves a body or the scheduler is caught in the operation and
// returned as COTTON_ERR_SPACE (out of memory) or COTTON_ERR_EXCEPTION (any
// other); the remaining iterations may then not have run. A non-positive step
// over a non-empty range is COTTON_ERR_ARGUMENT and runs nothing.
#ifndef ZOLMA_CPUB_COTTON_H
#define ZOLMA_CPUB_COTTON_H

#include <cstdint>

struct sysenvt;
struct cotton_arena;  // the scheduler's task arena, private to the layer

struct cottont {
  sysenvt *env;         // where the record was allocated
  int32_t numthreads;   // the concurrency the loops may use
  cotton_arena *arena;  // owned; allocated on the general heap
};

enum : int32_t {
  COTTON_OK = 0,
  COTTON_ERR_SPACE = 1,
  COTTON_ERR_ARGUMENT = 2,
  COTTON_ERR_EXCEPTION = 3,
};

typedef void (*cotton_body32)(int32_t index, void *user);
typedef void (*cotton_body64)(int64_t index, void *user);
typedef void (*cotton_rangebody32)(int32_t depth, int32_t first, int32_t last, void *user);
typedef void (*cotton_rangebody64)(int64_t first, int64_t last, void *user);
typedef void (*cotton_job)(void *data);

// Address space a thread costs: its stack, the allocator arena it gets at
// its first allocation and the 128 MiB buffer OpenBLAS maps for a thread
// that calls it.
constexpr int64_t COTTON_THREAD_BYTES = int64_t{200} << 20;

// Bytes of address space left under the soft limit RLIMIT_AS (the limit less
// the process's current size, at least 0); -1 when there is no limit.
int64_t cotton_addressroom();

// threads >= 0 (asserted). The arena has maximum concurrency threads (0: the
// machine's), one slot reserved for the caller. The context's thread count is
// threads, or the arena's concurrency for 0 and 1. Null when out of memory.
//
// Under an address-space limit the threads the scheduler may start are kept
// to what half the room left allows at COTTON_THREAD_BYTES each (for the
// whole process, from then on), and the context's concurrency with them: a
// thread the system cannot start would otherwise end the process from inside
// the scheduler.
cottont *cotton_create(sysenvt *env, int32_t threads);
void cotton_destroy(cottont **cotton);
// Finalizes the scheduler's global thread pool, waiting for its worker
// threads to end when no context is alive; otherwise only lets go of it.
void cotton_shutdown();

// A null context is fatal: "<file>(<line>) cotton==NULL", exit status -1.
int32_t cotton_getnumthreads(const cottont *cotton);
// Pieces callers split work into: 1 for one thread, else twice the threads.
int32_t cotton_getnumchunks(const cottont *cotton);
// 0 for one thread, else the smallest k with 2^k >= 2 * threads.
int32_t cotton_getlog2chunks(const cottont *cotton);

// body(i, user) for i = first, first + step, ... below last. Parallel when the
// context exists with at least two threads, parallel is non-zero and there
// are at least two iterations; otherwise in increasing order on the caller.
int32_t cotton_for32(cottont *cotton, int32_t parallel, int32_t first, int32_t last, int32_t step,
                     cotton_body32 body, void *user);
// The same over 64-bit values, except that a one-thread context also runs
// the loop through its arena.
int32_t cotton_for64(cottont *cotton, int32_t parallel, int64_t first, int64_t last, int64_t step,
                     cotton_body64 body, void *user);

// Recursive halving: with a null or one-thread context, depth <= 0 or
// last - first < 2 * grain, body(depth, first, last, user) runs once;
// otherwise [first, mid) and [mid, last), mid = (first + last) / 2, are
// handled the same way in parallel with depth - 1.
int32_t cotton_recursivefor(cottont *cotton, int32_t depth, int32_t first, int32_t last,
                            int32_t grain, cotton_rangebody32 body, void *user);
// The same over 64-bit values with mid = first / 2 + last / 2 and
// body(first, last, user).
int32_t cotton_recursivefor64(cottont *cotton, int32_t depth, int64_t first, int64_t last,
                              int64_t grain, cotton_rangebody64 body, void *user);
int32_t cotton_recursivefor_wrap(cottont *cotton, int32_t first, int32_t last, int32_t grain,
                                 int32_t depth, cotton_rangebody32 body, void *user);
int32_t cotton_recursivefor64_wrap(cottont *cotton, int64_t first, int64_t last, int64_t grain,
                                   int32_t depth, cotton_rangebody64 body, void *user);

// jobs[i](data[i]) for i < n: in array order on the caller with a null or
// one-thread context or n = 1, else in parallel. n <= 0 does nothing.
int32_t cotton_invoke32(cottont *cotton, int32_t n, const cotton_job *jobs, void *const *data);

#endif
