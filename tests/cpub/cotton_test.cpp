/*
 * Tests loops, recursive splits and job lists that run on worker threads through a context. Bodies
 * are plain functions with a user pointer, so the tests pass a small struct that records visits or
 * pieces, or decides where to throw, and inspect it once the call has returned. A null context, a
 * context with one thread and a parallel flag of 0 take the serial path and must cover the same
 * indices. The last two tests fork, because they change the address-space limit or standard error
 * of a whole process.
 */
#include "cpub/cotton.h"

#include "cpub/sysenv.h"
#include "fatal_expect.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

struct EnvDeleter {
  // The pointer arrives by value, so the destroy call gets the address of this local copy.
  void operator()(sysenvt *env) const { sysenv_destroy(&env); }
};
using EnvPtr = std::unique_ptr<sysenvt, EnvDeleter>;

EnvPtr make_env() { return EnvPtr(sysenv_create(1, 0, -1, 4, nullptr, nullptr, nullptr, nullptr, nullptr)); }

struct CottonDeleter {
  void operator()(cottont *c) const { cotton_destroy(&c); }
};
using CottonPtr = std::unique_ptr<cottont, CottonDeleter>;

// The environment is a member while the contexts are locals of the test bodies, so each context is
// destroyed before the environment it was created from.
class Cotton : public ::testing::Test {
 protected:
  EnvPtr env = make_env();
  CottonPtr make(int32_t threads)
  {
    cottont *c = cotton_create(env.get(), threads);
    EXPECT_NE(c, nullptr);
    return CottonPtr(c);
  }
};

// Counts visits per index of a window [lo, lo + size).
struct Visits {
  int64_t lo = 0;
  std::vector<std::atomic<int>> count;
  std::mutex mutex;
  std::vector<int64_t> order;
  // The counters are sized once here, since a vector of atomics cannot grow. An index passed to
  // visit must lie inside the window; nothing checks it.
  Visits(int64_t lo_, int64_t size) : lo(lo_), count(static_cast<size_t>(size)) {}
  void visit(int64_t i)
  {
    // The counter is atomic and needs no lock, but appending to the shared vector does. In a
    // serial loop the vector shows the true order of the visits.
    count[i - lo]++;
    std::lock_guard<std::mutex> lock(mutex);
    order.push_back(i);
  }
};

void visit32(int32_t i, void *user) { static_cast<Visits *>(user)->visit(i); }
void visit64(int64_t i, void *user) { static_cast<Visits *>(user)->visit(i); }

void expect_stepped(const Visits &v, int64_t first, int64_t last, int64_t step)
{
  for (size_t k = 0; k < v.count.size(); ++k) {
    int64_t i = v.lo + static_cast<int64_t>(k);
    // For 0..10 with step 3 the hits are 0, 3, 6 and 9. The other indices in the window must have
    // a count of 0, which also catches visits just outside the range. Testing i >= first before
    // the remainder keeps the remainder from being taken of a negative number.
    bool hit = i >= first && i < last && (i - first) % step == 0;
    ASSERT_EQ(v.count[k].load(), hit ? 1 : 0) << "index " << i;
  }
}

struct Range {
  int32_t first, last, step;
};

// {5, 5, 1} is empty and {9, 2, 1} is reversed; neither may visit anything. {-7, 100, 7} starts
// below zero and its last index is 98, since 105 would pass the end.
const Range kRanges[] = {
    {0, 10, 3}, {0, 1, 1}, {5, 5, 1}, {9, 2, 1}, {-7, 100, 7}, {0, 20000, 1}, {3, 5000, 13},
};

TEST_F(Cotton, SteppedLoopsVisitEveryIndexExactlyOnce)
{
  for (int32_t threads : {1, 4, 8}) {
    CottonPtr c = make(threads);
    for (int32_t parallel : {0, 1}) {
      for (const Range &r : kRanges) {
        SCOPED_TRACE(testing::Message() << "threads " << threads << " parallel " << parallel
                                        << " range " << r.first << ".." << r.last << " step "
                                        << r.step);
        // The window covers -10 to 20009, a few indices more on both sides than the widest range
        // uses.
        Visits v32(-10, 20020);
        EXPECT_EQ(cotton_for32(c.get(), parallel, r.first, r.last, r.step, visit32, &v32),
                  COTTON_OK);
        expect_stepped(v32, r.first, r.last, r.step);
        Visits v64(-10, 20020);
        EXPECT_EQ(cotton_for64(c.get(), parallel, r.first, r.last, r.step, visit64, &v64),
                  COTTON_OK);
        expect_stepped(v64, r.first, r.last, r.step);
      }
    }
  }
}

TEST_F(Cotton, SerialLoopsRunInIncreasingOrderOnTheCaller)
{
  CottonPtr one = make(1);
  CottonPtr many = make(4);
  struct Case {
    cottont *cotton;
    int32_t parallel;
  } cases[] = {{nullptr, 1}, {one.get(), 1}, {many.get(), 0}};
  for (const Case &k : cases) {
    Visits v(0, 1000);
    std::thread::id caller = std::this_thread::get_id();
    // The body must convert to a function pointer and so cannot capture; a static variable is how
    // it learns the caller's thread.
    static std::thread::id seen;
    seen = caller;
    auto body = [](int32_t i, void *user) {
      EXPECT_EQ(std::this_thread::get_id(), seen);
      visit32(i, user);
    };
    EXPECT_EQ(cotton_for32(k.cotton, k.parallel, 0, 1000, 7, body, &v), COTTON_OK);
    std::vector<int64_t> expected;
    for (int64_t i = 0; i < 1000; i += 7) expected.push_back(i);
    // The vector must equal 0, 7, ..., 994 without sorting, which checks the order as well as the
    // coverage.
    EXPECT_EQ(v.order, expected);
  }
}

TEST_F(Cotton, ParallelLoopsUseSeveralThreads)
{
  CottonPtr c = make(4);
  struct Meeting {
    std::atomic<int> arrived{0};
    std::mutex mutex;
    std::vector<std::thread::id> ids;
  } m;
  // Each body waits (bounded) until a second body runs at the same time.
  auto body = [](int32_t, void *user) {
    auto *m = static_cast<Meeting *>(user);
    {
      std::lock_guard<std::mutex> lock(m->mutex);
      m->ids.push_back(std::this_thread::get_id());
    }
    m->arrived++;
    // Without the wait one quick thread could finish all 64 bodies before another joins in. If the
    // loop ran serially, the first body would give up after 10 seconds and the later ones would
    // not wait, so the test fails instead of hanging.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m->arrived.load() < 2 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
  };
  EXPECT_EQ(cotton_for32(c.get(), 1, 0, 64, 1, body, &m), COTTON_OK);
  // std::unique only drops neighbours that are equal, so the ids are sorted first.
  std::sort(m.ids.begin(), m.ids.end());
  EXPECT_GE(std::unique(m.ids.begin(), m.ids.end()) - m.ids.begin(), 2);
}

TEST_F(Cotton, WideRangesDoNotOverflow)
{
  CottonPtr c = make(4);
  for (int32_t parallel : {0, 1}) {
    std::vector<int64_t> got32, got64;
    std::mutex mutex;
    struct Sink {
      std::vector<int64_t> *out;
      std::mutex *mutex;
    } s32{&got32, &mutex}, s64{&got64, &mutex};
    auto body32 = [](int32_t i, void *u) {
      auto *s = static_cast<Sink *>(u);
      std::lock_guard<std::mutex> lock(*s->mutex);
      s->out->push_back(i);
    };
    auto body64 = [](int64_t i, void *u) {
      auto *s = static_cast<Sink *>(u);
      std::lock_guard<std::mutex> lock(*s->mutex);
      s->out->push_back(i);
    };
    // The width of this range, 2^32 - 1, does not fit in 32 bits, and the step after 2^30 would
    // reach 2^31, past INT32_MAX. A loop that computes either in int32_t would go wrong.
    EXPECT_EQ(cotton_for32(c.get(), parallel, INT32_MIN, INT32_MAX, 1 << 30, body32, &s32),
              COTTON_OK);
    EXPECT_EQ(cotton_for64(c.get(), parallel, INT64_MIN + 1, INT64_MAX, int64_t{1} << 62, body64,
                           &s64),
              COTTON_OK);
    // The parallel loop fixes no order, so the results are sorted before they are compared.
    std::sort(got32.begin(), got32.end());
    std::sort(got64.begin(), got64.end());
    EXPECT_EQ(got32, (std::vector<int64_t>{INT32_MIN, -(1 << 30), 0, 1 << 30}));
    // The start is 1 - 2^63, so steps of 2^62 give 1 - 2^63, 1 - 2^62, 1 and 1 + 2^62. One more
    // step would pass INT64_MAX.
    int64_t q = int64_t{1} << 62;
    EXPECT_EQ(got64, (std::vector<int64_t>{INT64_MIN + 1, 1 - q, 1, 1 + q}));
  }
}

TEST_F(Cotton, NonPositiveStepIsAnArgumentError)
{
  CottonPtr c = make(4);
  for (int32_t parallel : {0, 1}) {
    Visits v(0, 10);
    EXPECT_EQ(cotton_for32(c.get(), parallel, 0, 10, 0, visit32, &v), COTTON_ERR_ARGUMENT);
    EXPECT_EQ(cotton_for64(c.get(), parallel, 0, 10, -2, visit64, &v), COTTON_ERR_ARGUMENT);
    EXPECT_TRUE(v.order.empty());
    // An empty range is accepted even with step 0; the step is an error only when there is
    // something to run.
    EXPECT_EQ(cotton_for32(c.get(), parallel, 10, 10, 0, visit32, &v), COTTON_OK);
  }
}

// Pieces handed to the recursive bodies, with the depth each one was given.
struct Pieces {
  std::mutex mutex;
  std::vector<std::tuple<int64_t, int64_t, int32_t>> got;
  void add(int64_t f, int64_t l, int32_t d)
  {
    std::lock_guard<std::mutex> lock(mutex);
    got.emplace_back(f, l, d);
  }
  // Sorts in place without taking the lock, so it may be called only after the loop has returned.
  // Pieces arrive in no fixed order, and sorting by start makes them comparable.
  std::vector<std::tuple<int64_t, int64_t, int32_t>> sorted()
  {
    std::sort(got.begin(), got.end());
    return got;
  }
};

void piece32(int32_t depth, int32_t first, int32_t last, void *user)
{
  static_cast<Pieces *>(user)->add(first, last, depth);
}

void piece64(int64_t first, int64_t last, void *user)
{
  // The 64-bit body is not told its depth, so -1 fills that place.
  static_cast<Pieces *>(user)->add(first, last, -1);
}

using PieceList = std::vector<std::tuple<int64_t, int64_t, int32_t>>;

TEST_F(Cotton, RecursiveHalvingSplitsAsSpecified)
{
  CottonPtr c = make(4);
  CottonPtr one = make(1);
  // The depth in a piece is what was left when splitting stopped. With grain 30 the halves of 50
  // are not split, since 25 would fall below the grain, so they report depth 1. For -7..7 the
  // split of -7..0 is at -3, because the midpoint (-7 + 0) / 2 rounds towards zero. One thread or
  // a null context gives a single piece with the full depth of 2.
  struct Case {
    cottont *cotton;
    int32_t depth, first, last, grain;
    PieceList expected;
  } cases[] = {
      {c.get(), 0, 0, 100, 10, {{0, 100, 0}}},
      {c.get(), 2, 0, 100, 10, {{0, 25, 0}, {25, 50, 0}, {50, 75, 0}, {75, 100, 0}}},
      {c.get(), 2, 0, 100, 30, {{0, 50, 1}, {50, 100, 1}}},
      {c.get(), 2, -7, 7, 1, {{-7, -3, 0}, {-3, 0, 0}, {0, 3, 0}, {3, 7, 0}}},
      {one.get(), 2, 0, 100, 10, {{0, 100, 2}}},
      {nullptr, 2, 0, 100, 10, {{0, 100, 2}}},
  };
  for (Case &k : cases) {
    Pieces p;
    EXPECT_EQ(cotton_recursivefor(k.cotton, k.depth, k.first, k.last, k.grain, piece32, &p),
              COTTON_OK);
    EXPECT_EQ(p.sorted(), k.expected) << "depth " << k.depth << " grain " << k.grain;
    Pieces w;
    // The wrapper takes the depth after the grain, while the plain function takes it first. All
    // are integers, so the compiler would not catch a swap.
    EXPECT_EQ(
        cotton_recursivefor_wrap(k.cotton, k.first, k.last, k.grain, k.depth, piece32, &w),
        COTTON_OK);
    EXPECT_EQ(w.sorted(), k.expected);
  }

  Pieces p64;
  EXPECT_EQ(cotton_recursivefor64(c.get(), 1, -7, 7, 1, piece64, &p64), COTTON_OK);
  EXPECT_EQ(p64.sorted(), (PieceList{{-7, 0, -1}, {0, 7, -1}}));
  Pieces w64;
  // The length of this range does not fit in int64_t, but the sum of its ends is -1, and -1 / 2
  // rounds to the expected split at 0.
  EXPECT_EQ(cotton_recursivefor64_wrap(c.get(), INT64_MIN, INT64_MAX, 1, 1, piece64, &w64),
            COTTON_OK);
  EXPECT_EQ(w64.sorted(), (PieceList{{INT64_MIN, 0, -1}, {0, INT64_MAX, -1}}));
}

TEST_F(Cotton, RecursiveHalvingCoversTheRangeWithoutOverlap)
{
  CottonPtr c = make(8);
  std::mt19937 rng(7);
  for (int trial = 0; trial < 50; ++trial) {
    int64_t first = static_cast<int64_t>(rng() % 2001) - 1000;
    int64_t last = first + static_cast<int64_t>(rng() % 5000);
    int32_t depth = static_cast<int32_t>(rng() % 7);
    int64_t grain = 1 + static_cast<int64_t>(rng() % 50);
    Pieces p;
    ASSERT_EQ(cotton_recursivefor64(c.get(), depth, first, last, grain, piece64, &p), COTTON_OK);
    PieceList got = p.sorted();
    // Each level at most doubles the number of pieces, so depth d allows no more than 2^d of them.
    ASSERT_LE(got.size(), size_t{1} << depth);
    int64_t at = first;
    for (auto &[f, l, d] : got) {
      ASSERT_EQ(f, at);
      ASSERT_LE(f, l);
      // A range that was never split may itself be shorter than the grain; once it is split, each
      // piece must reach it.
      if (got.size() > 1) {
        ASSERT_GE(l - f, grain);
      }
      // Every piece must start where the one before ended, and the last must end at the range's
      // end, so gaps and overlaps both fail.
      at = l;
    }
    ASSERT_EQ(at, last);
  }
}

TEST_F(Cotton, InvokeRunsEveryJob)
{
  CottonPtr c = make(4);
  CottonPtr one = make(1);
  auto job = [](void *data) { ++*static_cast<std::atomic<int> *>(data); };
  for (cottont *ctx : {c.get(), one.get(), static_cast<cottont *>(nullptr)}) {
    for (int32_t n : {0, 1, 2, 17}) {
      // One counter more than there are jobs: the spare must stay 0, which shows that no job past
      // the count was started.
      std::vector<std::atomic<int>> counts(static_cast<size_t>(n) + 1);
      // The unary plus turns the lambda into the function pointer that the job type holds.
      std::vector<cotton_job> jobs(static_cast<size_t>(n), +job);
      std::vector<void *> data;
      for (int32_t i = 0; i < n; ++i) data.push_back(&counts[i]);
      EXPECT_EQ(cotton_invoke32(ctx, n, jobs.data(), data.data()), COTTON_OK);
      for (int32_t i = 0; i <= n; ++i) EXPECT_EQ(counts[i].load(), i < n ? 1 : 0);
    }
  }
}

TEST_F(Cotton, ThreadCountsAndChunks)
{
  struct Case {
    // One thread gives one chunk, more give two per thread. The logarithm is rounded up: 6 threads
    // make 12 chunks, which needs 2^4 = 16.
    int32_t threads, numthreads, chunks, log2chunks;
  } cases[] = {{1, 1, 1, 0}, {2, 2, 4, 2}, {4, 4, 8, 3}, {6, 6, 12, 4}};
  for (const Case &k : cases) {
    CottonPtr c = make(k.threads);
    EXPECT_EQ(cotton_getnumthreads(c.get()), k.numthreads);
    EXPECT_EQ(cotton_getnumchunks(c.get()), k.chunks);
    EXPECT_EQ(cotton_getlog2chunks(c.get()), k.log2chunks);
  }
  CottonPtr machine = make(0);
  EXPECT_GE(cotton_getnumthreads(machine.get()), 1);
}

TEST_F(Cotton, CountQueryOnNullContextIsFatal)
{
  // Loops accept a null context, but this query stops the program. The pattern leaves the source
  // line number open.
  EXPECT_FATAL(cotton_getnumchunks(nullptr), "cotton\\.cpp\\([0-9]+\\) cotton==NULL");
}

// Bodies that throw at one index; the loop reports the failure as a result.
struct Thrower {
  int64_t at;
  bool bad_alloc;
  void maybe_throw(int64_t i) const
  {
    // Throws at one chosen index only, so the other bodies of the same loop finish normally.
    if (i != at) return;
    if (bad_alloc) throw std::bad_alloc();
    throw std::runtime_error("body failed");
  }
};

TEST_F(Cotton, ExceptionInABodyBecomesAnErrorResult)
{
  CottonPtr many = make(4);
  CottonPtr one = make(1);
  auto b32 = [](int32_t i, void *u) { static_cast<Thrower *>(u)->maybe_throw(i); };
  auto b64 = [](int64_t i, void *u) { static_cast<Thrower *>(u)->maybe_throw(i); };
  auto r32 = [](int32_t, int32_t f, int32_t l, void *u) {
    auto *t = static_cast<Thrower *>(u);
    // A recursive body gets a whole piece, so it throws when the chosen index lies inside. This
    // works for any split, including the single piece of a serial run.
    if (t->at >= f && t->at < l) t->maybe_throw(t->at);
  };
  auto r64 = [](int64_t f, int64_t l, void *u) {
    auto *t = static_cast<Thrower *>(u);
    if (t->at >= f && t->at < l) t->maybe_throw(t->at);
  };
  auto job = [](void *u) { static_cast<Thrower *>(u)->maybe_throw(0); };
  for (cottont *ctx : {many.get(), one.get(), static_cast<cottont *>(nullptr)}) {
    for (bool bad_alloc : {false, true}) {
      // Running out of memory has its own result code; the other exception thrown here gives the
      // general one. Neither may leave the loop call as an exception.
      int32_t expected = bad_alloc ? COTTON_ERR_SPACE : COTTON_ERR_EXCEPTION;
      Thrower t{37, bad_alloc};
      EXPECT_EQ(cotton_for32(ctx, 1, 0, 1000, 1, b32, &t), expected);
      EXPECT_EQ(cotton_for64(ctx, 1, 0, 1000, 1, b64, &t), expected);
      EXPECT_EQ(cotton_recursivefor(ctx, 4, 0, 1000, 1, r32, &t), expected);
      EXPECT_EQ(cotton_recursivefor64(ctx, 4, 0, 1000, 1, r64, &t), expected);
      // The job always asks about index 0, so the entry set to -1 never throws and only the second
      // job fails.
      Thrower first{0, bad_alloc}, never{-1, bad_alloc};
      cotton_job jobs[2] = {+job, +job};
      void *data[2] = {&never, &first};
      EXPECT_EQ(cotton_invoke32(ctx, 2, jobs, data), expected);
    }
  }
  // The context stays usable after a failed loop.
  Visits v(0, 500);
  EXPECT_EQ(cotton_for32(many.get(), 1, 0, 500, 1, visit32, &v), COTTON_OK);
  expect_stepped(v, 0, 500, 1);
}

TEST_F(Cotton, BodiesMayRunNestedLoopsOnTheSameContext)
{
  CottonPtr c = make(4);
  struct Outer {
    cottont *cotton;
    Visits *visits;
  };
  // Outer index i and inner index j visit 100 * i + j, so 8 outer and 100 inner steps cover 0 to
  // 799 exactly once.
  Visits v(0, 800);
  Outer outer{c.get(), &v};
  auto body = [](int32_t i, void *u) {
    auto *o = static_cast<Outer *>(u);
    // This struct lives on the stack of the outer body. That works because the inner loop returns
    // only after its bodies have finished with it.
    struct Inner {
      Visits *visits;
      int32_t base;
    } inner{o->visits, 100 * i};
    auto inner_body = [](int32_t j, void *w) {
      auto *in = static_cast<Inner *>(w);
      in->visits->visit(in->base + j);
    };
    EXPECT_EQ(cotton_for32(o->cotton, 1, 0, 100, 1, inner_body, &inner), COTTON_OK);
  };
  EXPECT_EQ(cotton_for32(c.get(), 1, 0, 8, 1, body, &outer), COTTON_OK);
  expect_stepped(v, 0, 800, 1);
}

// On Linux /proc/self/task holds one directory per thread of the process; the names starting with
// a dot are skipped. If it cannot be opened the result is 0.
int thread_count()
{
  int n = 0;
  if (DIR *d = opendir("/proc/self/task")) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

TEST_F(Cotton, ShutdownEndsWorkersAndLoopsRunAgainAfterwards)
{
  {
    CottonPtr c = make(4);
    Visits v(0, 100000);
    EXPECT_EQ(cotton_for32(c.get(), 1, 0, 100000, 1, visit32, &v), COTTON_OK);
    // A live context keeps the pool: shutdown returns without waiting.
    cotton_shutdown();
    Visits again(0, 100);
    EXPECT_EQ(cotton_for32(c.get(), 1, 0, 100, 1, visit32, &again), COTTON_OK);
    expect_stepped(again, 0, 100, 1);
  }
  // The context is gone by now, yet workers may still be alive, so this count is the one that
  // shutdown has to lower.
  int busy = thread_count();
  cotton_shutdown();
  int after = thread_count();
  // With a single thread, or no thread list to read, there is nothing that could drop.
  if (busy > 1) {
    EXPECT_LT(after, busy);
  }

  CottonPtr c = make(4);
  Visits v(0, 1000);
  // A loop after the shutdown must bring up what it needs again and still visit each index once.
  EXPECT_EQ(cotton_for64(c.get(), 1, 0, 1000, 1, visit64, &v), COTTON_OK);
  expect_stepped(v, 0, 1000, 1);
}

}  // namespace

namespace {

// Adding gives the same total in any order, so it suits a loop spread over threads. The total for
// 0 to 99999 is 4999950000, which needs 64 bits.
void visit_sum(int32_t i, void *user) { static_cast<std::atomic<int64_t> *>(user)->fetch_add(i); }

// Child of the limited-address-space test: 0 when the contexts kept to the
// room and their loops ran, else the number of the failed check.
int limited_child()
{
  EnvPtr env = make_env();
  const int64_t room = cotton_addressroom();
  // A negative room would mean that no limit is in force. The limit was set 1 GiB above the size
  // in use, so more than that cannot be left.
  if (room < 0 || room > (int64_t{1} << 30)) return 1;
  cottont *c = cotton_create(env.get(), 32);
  if (!c) return 2;
  // Half the room at a thread's cost each: two threads at most.
  const int32_t threads = cotton_getnumthreads(c);
  if (threads < 1 || threads > 2) return 3;
  std::atomic<int64_t> sum{0};
  if (cotton_for32(c, 1, 0, 100000, 1, visit_sum, &sum) != COTTON_OK) return 4;
  if (sum.load() != int64_t{100000} * 99999 / 2) return 5;
  cotton_destroy(&c);
  // A context asking for the machine's threads is capped the same way.
  c = cotton_create(env.get(), 0);
  if (!c || cotton_getnumthreads(c) > 2) return 6;
  cotton_destroy(&c);
  return 0;
}

}  // namespace

// Under RLIMIT_AS (ulimit -v) a context keeps to the threads the room left
// allows; without the cap the scheduler's thread creation failing on a
// worker once ended the process.
TEST(CottonLimit, ContextsKeepToTheAddressSpaceLeft)
{
  if (cotton_addressroom() >= 0) GTEST_SKIP() << "the test sets its own address-space limit";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The limit is set in a child so that the test process keeps its own. The child leaves through
  // _exit, which skips the exit handlers copied from the parent.
  if (child == 0) {
    std::FILE *f = std::fopen("/proc/self/statm", "r");
    long long pages = 0;
    if (!f || std::fscanf(f, "%lld", &pages) != 1) _exit(100);
    std::fclose(f);
    // The first field of statm is the size of the address space in pages, so it is multiplied by
    // the page size.
    const rlim_t size = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    struct rlimit limit {
      size + (rlim_t{1} << 30), size + (rlim_t{1} << 30)
    };
    // Codes 100 and 101 mean the setup failed; the codes from 1 to 6 come from the checks
    // themselves.
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(101);
    _exit(limited_child());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Checked before the exit code, so a child ended by a signal is reported with its number.
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A context asking for more threads than the machine has runs with the
// machine's, keeps the count asked for its loops' split, and leaves standard
// error alone (the scheduler used to warn there that it ignores the extra
// workers). In a child: the scheduler warns once per process.
TEST(CottonLimit, MoreThreadsThanTheMachineHasAreQuiet)
{
  std::FILE *log = std::tmpfile();
  ASSERT_NE(log, nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Has to come before the context is created, so that a warning printed at that point or later
    // lands in the file.
    if (dup2(fileno(log), STDERR_FILENO) < 0) _exit(1);
    EnvPtr env = make_env();
    // On a machine with 8 hardware threads this asks for 33, more than it can run at once.
    const int32_t asked = 4 * static_cast<int32_t>(std::thread::hardware_concurrency()) + 1;
    cottont *c = cotton_create(env.get(), asked);
    if (!c) _exit(2);
    // The count reported is the one asked for, not the number of threads that run.
    if (cotton_getnumthreads(c) != asked) _exit(3);
    std::atomic<int64_t> sum{0};
    if (cotton_for32(c, 1, 0, 100000, 1, visit_sum, &sum) != COTTON_OK) _exit(4);
    if (sum.load() != int64_t{100000} * 99999 / 2) _exit(5);
    cotton_destroy(&c);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Parent and child share the open file, so after the child has ended its length shows whether
  // anything was written to standard error.
  std::fseek(log, 0, SEEK_END);
  EXPECT_EQ(std::ftell(log), 0L);
  std::fclose(log);
}
