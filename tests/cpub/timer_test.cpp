/*
 * Exercises tick arithmetic, timed sections, shared counters and re-entrant locks. The tests that
 * need an environment make their own and hand it to the calls under test, while the lock test and
 * the first atomic test run without one. Timing checks spin for a known number of ticks and then
 * test lower bounds, so a slow machine does not fail them. The threaded tests join their workers
 * before they look at the shared results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "cpub/osutil.h"
#include "cpub/sysatomic.h"
#include "cpub/sysenv.h"
#include "cpub/timeit.h"

namespace {

sysenvt *make_env()
{
  return sysenv_create(1, 1, -1, 2, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Busy-waits until at least the given ticks have passed; at the 1000000000 ticks per second
// asserted below, 2000000 is 2 ms.
void spin_for_ticks(int64_t ticks)
{
  int64_t start = osutil_now();
  while (osutil_elapsed(start) < ticks) {
  }
}

}  // namespace

TEST(Timer, ValuesAreDifferencesOfTicks)
{
  sysenvt *env = make_env();
  EXPECT_EQ(sysenv_qpcfreq(nullptr), 1000000000);

  systimert start{400, 10}, end{1000, 25}, out{};
  sysenv_timerelapsed(env, &out, &end, &start);
  EXPECT_EQ(out.ticks, 600);
  EXPECT_EQ(out.milliseconds, 15u);

  systimert total;
  // The total is declared without a value, so it must be zeroed before anything is added. Each
  // accumulation adds end minus start, 600 ticks, giving 1200, and adding the earlier result makes
  // 1800.
  sysenv_timerzero(env, &total);
  sysenv_timeraccum(env, &total, &end, &start);
  sysenv_timeraccum(env, &total, &end, &start);
  EXPECT_EQ(total.ticks, 1200);
  sysenv_timeradd(env, &total, &out);
  EXPECT_EQ(total.ticks, 1800);
  const systimert seconds{1500000000, 0};
  EXPECT_DOUBLE_EQ(sysenv_timersec(env, &seconds), 1.5);

  systimert t;
  sysenv_timerstart(env, &t);
  spin_for_ticks(2000000);
  // A null end measures up to the moment of the call, so the result covers at least the whole
  // spin.
  sysenv_timerelapsed(env, &out, nullptr, &t);
  EXPECT_GE(out.ticks, 2000000);
  EXPECT_LT(sysenv_timersec(env, &out), 10.0);
  sysenv_destroy(&env);
}

TEST(Timer, TimedSectionsChargeSlots)
{
  sysenvt *env = make_env();
  uint64_t work = 100;
  systimert times[3] = {};
  // Slot 0 starts with 5 units of work to show that charges add to what the arrays already hold.
  uint64_t slotwork[3] = {5, 0, 0}, calls[3] = {};
  timeitt section;
  timeit_init(&section, env, &work, times, slotwork, calls, 0);

  timeit_start(&section);
  for (int i = 0; i < 3; ++i) {
    work += 10;
    timeit_update(&section);
  }
  EXPECT_EQ(slotwork[0], 5u + 30u);  // updates do not count twice
  EXPECT_EQ(section.running, 1);
  spin_for_ticks(1000000);
  work += 7;
  // The switch charges slot 0 with the 7 units since the last update, 35 + 7 = 42, and leaves slot
  // 2 running. Its call count is already 1 here, before slot 2 is stopped.
  timeit_switch(&section, 2);
  EXPECT_EQ(slotwork[0], 42u);
  EXPECT_GE(times[0].ticks, 1000000);
  EXPECT_EQ(calls[0], 1u);
  EXPECT_EQ(calls[2], 1u);
  EXPECT_EQ(section.slot, 2);
  EXPECT_EQ(section.running, 1);

  work += 3;
  timeit_stop(&section);
  EXPECT_EQ(slotwork[2], 3u);
  EXPECT_EQ(section.running, 0);
  int64_t charged = times[0].ticks;
  timeit_stop(&section);  // a stopped section changes nothing
  EXPECT_EQ(times[0].ticks, charged);
  EXPECT_EQ(slotwork[1], 0u);

  timeitt bare;  // without arrays only the running state is kept
  timeit_init(&bare, env, nullptr, nullptr, nullptr, nullptr, 1);
  timeit_switch(&bare, 0);
  timeit_stop(&bare);
  sysenv_destroy(&env);
}

TEST(Timer, StartingARunningSectionIsFatal)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        sysenvt *env = make_env();
        timeitt section;
        timeit_init(&section, env, nullptr, nullptr, nullptr, nullptr, 0);
        timeit_start(&section);
        timeit_start(&section);
      },
      testing::ExitedWithCode(255), "");
  // One start is enough here: a slot of -1 must also end the process with status 255.
  EXPECT_EXIT(
      {
        sysenvt *env = make_env();
        timeitt section;
        timeit_init(&section, env, nullptr, nullptr, nullptr, nullptr, -1);
        timeit_start(&section);
      },
      testing::ExitedWithCode(255), "");
}

TEST(Atomic, SharedTotalsLoseNoAddition)
{
  constexpr int kThreads = 8, kAdds = 20000;
  int64_t total = 0, elapsed = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      int64_t start = osutil_now();
      for (int i = 0; i < kAdds; ++i) osutil_atomicadd(&total, 3);
      osutil_accumelapsed(&elapsed, start);
    });
  for (auto &t : threads) t.join();
  EXPECT_EQ(osutil_atomicread(&total), int64_t{3} * kThreads * kAdds);
  EXPECT_GT(elapsed, 0);

  int64_t word = 5;
  // The new value comes before the expected one, and the old value is returned either way.
  // Expecting 4 leaves the 5 in place; expecting 5 stores 9.
  EXPECT_EQ(osutil_cas64(&word, 9, 4), 5);
  EXPECT_EQ(word, 5);
  EXPECT_EQ(osutil_cas64(&word, 9, 5), 5);
  EXPECT_EQ(word, 9);
}

TEST(Atomic, CountdownsHandOutEveryValueOnce)
{
  constexpr int kThreads = 8, kEach = 5000;
  sysenvt *env = make_env();
  sysatomict *counters = sysatomic_create(env, 3);
  ASSERT_NE(counters, nullptr);
  const int32_t start[3] = {0, kThreads * kEach, 2};
  // The range is half-open and start is indexed by counter number: counters 1 and 2 get 40000 and
  // 2, and counter 0 is left alone.
  sysatomic_setrange(counters, 1, 3, start);
  EXPECT_EQ(counters->counters[0], 0);

  std::vector<std::vector<int32_t>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread appends only to its own list, so the lists need no lock. The decrement returns
      // the value after the step, hence 39999 down to 0.
      for (int i = 0; i < kEach; ++i) seen[t].push_back(sysatomic_decrement(counters, 1));
    });
  for (auto &t : threads) t.join();
  std::vector<int32_t> all;
  for (auto &s : seen) all.insert(all.end(), s.begin(), s.end());
  std::sort(all.begin(), all.end());
  for (int32_t i = 0; i < kThreads * kEach; ++i) ASSERT_EQ(all[i], i);

  int32_t a = 0, b = 0;
  std::thread first([&] { a = sysatomic_decrement(counters, 2); });
  std::thread second([&] { b = sysatomic_decrement(counters, 2); });
  first.join();
  second.join();
  EXPECT_EQ(std::min(a, b), 0);
  EXPECT_EQ(std::max(a, b), 1);
  EXPECT_EQ(sysatomic_getflag(), 0);

  // The counters were made from the environment, so they go first.
  sysatomic_destroy(&counters);
  EXPECT_EQ(counters, nullptr);
  EXPECT_EQ(sysenv_destroy(&env), 0);
}

TEST(Lock, CriticalSectionsAreReentrant)
{
  syslockt lock;
  EXPECT_EQ(sysenv_initlock(&lock, 0), 0);
  EXPECT_EQ(sysenv_lock(&lock), 0);
  EXPECT_EQ(sysenv_lock(&lock), 0);
  bool entered = true;
  // The owning thread could take the lock again, so only another thread can show that it is held.
  std::thread other([&] {
    entered = pthread_mutex_trylock(&lock.mutex) == 0;
    if (entered) pthread_mutex_unlock(&lock.mutex);
  });
  other.join();
  EXPECT_FALSE(entered);
  EXPECT_EQ(sysenv_unlock(&lock), 0);
  EXPECT_EQ(sysenv_unlock(&lock), 0);
  EXPECT_EQ(sysenv_deletelock(&lock), 0);
  for (int rc : {sysenv_initlock(nullptr, 0), sysenv_lock(nullptr), sysenv_unlock(nullptr),
                 sysenv_deletelock(nullptr)})
    EXPECT_EQ(rc, 1);

  sys_loadinitlock();
  EXPECT_EQ(sys_loadflag(), 0);
  EXPECT_EQ(osutil_enterlock(sys_loadlock()), 0);
  osutil_leavelock(sys_loadlock());

  uint64_t mine = sys_thread_id(), theirs = 0;
  std::thread([&] { theirs = sys_thread_id(); }).join();
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(mine, sys_thread_id());
}
