// The worker driver and the task store, run against the stand-in worker:
// greeting and load failures, the status machine of one task, the log ring,
// check-out and check-in rules, job tokens, the task limit, size limits,
// expiry and the update path.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "base/io.h"
#include "tasks/taskmap.h"

namespace {

using namespace std::chrono_literals;
using tasks::TaskPtr;

const std::vector<std::string> kWorker = {QVL_TEST_WORKER};

// Has to equal the worker's solution byte for byte. The four leading letters are always there, so
// n below 4 still gives 4 bytes.
std::string payload(size_t n) {
  std::string p = "ZLMB";
  for (size_t i = 4; i < n; ++i) p += static_cast<char>((i * 7) & 0xff);
  return p;
}

// The stand-in worker's log text of one run.
std::string worker_log(size_t n, const std::string &threads = "none") {
  std::string text = "thread-limit=" + threads + "\n";
  while (text.size() < n) text += "log line " + std::to_string(text.size()) + "\n";
  text.resize(n);
  return text;
}

// Makes the task with serial 0 in state INITIAL. No process runs yet; the tests call StartProcess
// themselves and check its result.
TaskPtr started_task(const std::vector<std::string> &cmd) {
  auto [t, err] = tasks::newWrappedTask(0, cmd);
  EXPECT_FALSE(err);
  EXPECT_EQ(t->t.status(), tasks::TaskStatus_INITIAL);
  return t;
}

TEST(TaskItem, WrongGreetingIsRefused) {
  // One greeting differs only in case, the other is cut short.
  for (const char *greeting : {"READY", "rea"}) {
    TaskPtr t = started_task({QVL_TEST_WORKER, "--greeting", greeting});
    EXPECT_TRUE(t->t.StartProcess().is(msgio::ReadyError)) << greeting;
    // A refused greeting does not end the worker or fail the task. The process is still there, and
    // it is the Cancel below that kills it and collects its exit result.
    EXPECT_EQ(t->t.status(), tasks::TaskStatus_PROCESS);
    EXPECT_EQ(t->t.Cancel().text(), "signal: killed");
    EXPECT_FALSE(t->t.Cancel()) << "the exit result is handed out once";
  }
}

// Two callers that end the same task at once (the store's dispenser and the
// shutdown clean-up) both return; the exit result goes to one of them.
TEST(TaskItem, ConcurrentCancelsBothReturn) {
  // The overlap of the two calls depends on timing, so one round would prove little.
  for (int round = 0; round < 20; ++round) {
    // The threads are detached and each holds a shared pointer to this. If a Cancel hangs, the
    // test fails and returns while the thread still uses these fields, which therefore must not
    // live on the test's stack.
    struct Shared {
      TaskPtr t;
      std::atomic<int> done{0};
      std::mutex m;
      std::vector<std::string> results;
    };
    auto sh = std::make_shared<Shared>();
    sh->t = started_task(kWorker);
    ASSERT_FALSE(sh->t->t.StartProcess());
    for (int k = 0; k < 2; ++k) {
      std::thread([sh] {
        std::string text = sh->t->t.Cancel().text();
        std::lock_guard l(sh->m);
        // The result is stored before done goes up, so once the count is 2 both texts are in the
        // vector.
        sh->results.push_back(text);
        ++sh->done;
      }).detach();
    }
    // Bounded: a caller left waiting for a result that the other one took
    // would never return.
    for (int i = 0; i < 1000 && sh->done.load() < 2; ++i) std::this_thread::sleep_for(10ms);
    // The loop above gives the two calls 1000 waits of 10 ms, about ten seconds, before the round
    // counts as hung.
    ASSERT_EQ(sh->done.load(), 2) << "round " << round << ": a Cancel never returned";
    std::lock_guard l(sh->m);
    // Either thread may get the exit result, so the order is fixed by sorting. "<nil>" is the text
    // of the call that got no error.
    std::sort(sh->results.begin(), sh->results.end());
    EXPECT_EQ(sh->results, (std::vector<std::string>{"<nil>", "signal: killed"})) << "round " << round;
  }
}

TEST(TaskItem, ProgramThatCannotStart) {
  // Creating the task does not look for the program; a missing file is first noticed by
  // StartProcess.
  TaskPtr t = started_task({"/nonexistent/zolmapipe"});
  base::Error err = t->t.StartProcess();
  EXPECT_NE(err.text().find("No such file"), std::string::npos);
  EXPECT_EQ(t->t.status(), tasks::TaskStatus_FAIL);
  EXPECT_EQ(t->t.snapshot().msg, "Failed to start task process");
  // No process was started, so there is nothing to kill and no exit result to report.
  EXPECT_FALSE(t->t.Cancel());
}

TEST(TaskItem, RefusedTaskFile) {
  TaskPtr t = started_task(kWorker);
  ASSERT_FALSE(t->t.StartProcess());
  // Other tests load this same body without trouble, so the refusal comes from the content type
  // alone. In contrast to a bad greeting, it moves the task to FAIL.
  base::StringReader body("log 1\n");
  base::Error err = t->t.Load("application/x-zolma-foo", body);
  ASSERT_TRUE(err.is(tasks::TaskReadError));
  EXPECT_EQ(err.res(), "ZLM_RES_ERR_UNKNOWN");
  EXPECT_EQ(err.text(), "Missing or unrecognized file format");
  EXPECT_EQ(t->t.status(), tasks::TaskStatus_FAIL);
}

TEST(TaskItem, LoadSolveCopyAndUpdate) {
  TaskPtr t = started_task(kWorker);
  base::StringReader body("log 300\nsolution-bytes 40000\nstats 75 4096\n");
  ASSERT_FALSE(t->t.StartProcess());
  // The early start is refused without harm to the task, and Load still works afterwards.
  EXPECT_TRUE(t->t.StartAndWait(nullptr, 0).is(tasks::TaskStatusError)) << "not loaded yet";
  ASSERT_FALSE(t->t.Load("application/x-zolma-lp+zstd", body));
  EXPECT_EQ(t->t.status(), tasks::TaskStatus_LOADED);
  EXPECT_FALSE(t->t.Stop()) << "a loaded task has no solve to stop";

  // The 4 is the thread limit handed to the worker. It comes back as "thread-limit=4" in the log
  // checked below; 0 gives "none".
  ASSERT_FALSE(t->t.StartAndWait(nullptr, 4));
  EXPECT_EQ(t->t.status(), tasks::TaskStatus_SOLUTION_ALVL);
  tasks::TaskItem::Snapshot s = t->t.snapshot();
  EXPECT_EQ(s.res, "ZLM_RES_OK");
  EXPECT_EQ(s.trm, "ZLM_RES_OK");
  EXPECT_EQ(s.content_type, "application/x-zolma-b+zstd");
  EXPECT_EQ(t->t.last_cpusepct(), 75) << "from the worker's stats";
  EXPECT_EQ(t->t.last_memusekb(), 0) << "dropped when the solve ends";
  EXPECT_FALSE(t->t.StartAndWait(nullptr, 0)) << "a solved task is not solved again";

  base::StringWriter log;
  t->t.CopyLog(0, log, nullptr);
  EXPECT_EQ(log.data, worker_log(300, "4"));

  base::StringWriter out;
  base::CopyResult c = t->t.CopyResult(out);
  EXPECT_FALSE(c.err);
  EXPECT_EQ(out.data, payload(40000));
  EXPECT_EQ(t->t.status(), tasks::TaskStatus_DONE);
  // The first copy moved the task to DONE, and a solution can be fetched only once.
  EXPECT_TRUE(t->t.CopyResult(out).err.is(tasks::TaskResultNotAvailable));

  base::StringReader update("x");
  EXPECT_TRUE(t->t.UpdateAndWait("application/x-zolma-task", update, 0).is(tasks::FormatNotAcceptedError));
  // The refused update has still moved the task from DONE to LOADED, so the status alone does not
  // tell whether an update was accepted.
  EXPECT_EQ(t->t.status(), tasks::TaskStatus_LOADED);
}

TEST(TaskItem, LogRingKeepsTheLast8192Bytes) {
  TaskPtr t = started_task(kWorker);
  base::StringReader body("log 10000\n");
  ASSERT_FALSE(t->t.StartProcess());
  ASSERT_FALSE(t->t.Load("application/x-zolma-ptf", body));
  ASSERT_FALSE(t->t.StartAndWait(nullptr, 0));
  // Of 10000 bytes the ring keeps the last 8192, so the oldest offset left is 10000 - 8192 = 1808.
  const std::string text = worker_log(10000);
  struct Case {
    int64_t offset;
    std::string expect;
  };
  // An offset before the oldest kept byte gives nothing at all, not the part that is still there.
  // The offset at the very end gives nothing either, as no newer bytes exist.
  const Case cases[] = {
      {0, ""},                     // overwritten
      {1807, ""},                  // one byte before the oldest kept
      {1808, text.substr(1808)},   // wraps around the ring's end
      {9000, text.substr(9000)},
      {10000, ""},
  };
  for (const Case &c : cases) {
    base::StringWriter w;
    base::CopyResult r = t->t.CopyLog(c.offset, w, nullptr);
    EXPECT_EQ(w.data, c.expect) << c.offset;
    EXPECT_EQ(r.n, static_cast<int64_t>(c.expect.size()));
  }
}

TEST(TaskItem, WorkerDyingDuringTheSolveFailsTheTask) {
  TaskPtr t = started_task(kWorker);
  // Loading works with this script. The worker goes down only once the solve has begun, so
  // StartAndWait is the call that reports it.
  base::StringReader body("die-in-run\n");
  ASSERT_FALSE(t->t.StartProcess());
  ASSERT_FALSE(t->t.Load("application/x-zolma-ptf", body));
  EXPECT_TRUE(t->t.StartAndWait(nullptr, 0));
  EXPECT_EQ(t->t.status(), tasks::TaskStatus_FAIL);
  EXPECT_EQ(t->t.snapshot().msg, "Job was cancelled");
}

// A size_limit of 0 means no limit. The timeout is the one after which a checked-in task may be
// disposed of.
std::shared_ptr<tasks::TaskMap> new_store(int maxnum, int64_t size_limit, base::Duration timeout) {
  return tasks::TaskMap::NewTaskMap(maxnum, size_limit, timeout, base::Duration(0), kWorker, 0);
}

TaskPtr submit(tasks::TaskMap &m, const std::string &task, base::Error *err_out = nullptr) {
  base::StringReader body(task);
  // This context is never cancelled, so submit blocks for as long as the store has no free place.
  // Callers must leave room, or free some, before they call it. The task comes back checked out.
  base::Context never;
  auto [t, err] = m.CreateAndLoadTask("application/x-zolma-lp", body, &never);
  if (err_out) *err_out = err;
  return t;
}

TEST(TaskStore, CheckoutAndCheckinRules) {
  auto m = new_store(2, 0, 60s);
  TaskPtr t = submit(*m, "log 10\n");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->t.id(), 0);
  const int64_t tok = t->token;
  // A checked-out task exists but is not handed out a second time. Checkin makes it available
  // again, and a second Checkin is refused because the task is no longer out.
  EXPECT_TRUE(m->GetTask(tok).second.is(tasks::TaskExistance)) << "still checked out";
  ASSERT_FALSE(m->Checkin(t, true));
  EXPECT_TRUE(m->Checkin(t, true).is(tasks::TaskExistance));
  EXPECT_TRUE(m->CheckoutIfStatus(tok, tasks::TaskStatus_SOLUTION_ALVL).second.is(tasks::TaskStatusError));
  // Flipping the lowest bit gives a token right next to the real one that names no task. That is
  // told apart from a known task in the wrong status, the case above.
  EXPECT_TRUE(m->CheckoutIfStatus(tok ^ 1, tasks::TaskStatus_LOADED).second.is(tasks::TaskExistance));
  // The update call needs a reader it can refer to, and the temporary made here lives until the
  // whole statement is done. A task that is only LOADED cannot be updated.
  EXPECT_TRUE(m->CheckoutAndUpdateTask(tok, *std::make_unique<base::StringReader>("u"), "application/x-zolma-b")
                  .second.is(tasks::TaskStatusError));

  // Check-out and the step from LOADED to STARTED happen in one call, so a second request cannot
  // start the same task in between.
  auto [same, err] = m->CheckoutAndUpdateStatus(tok, tasks::TaskStatus_LOADED, tasks::TaskStatus_STARTED);
  ASSERT_FALSE(err);
  EXPECT_TRUE(m->CheckoutIfStatus(tok, tasks::TaskStatus_STARTED).second.is(tasks::TaskExistance));
  EXPECT_EQ(m->Status(tok).first.Status, tasks::TaskStatus_STARTED) << "Status sees checked-out tasks";
  EXPECT_TRUE(m->Stop(tok ^ 1).is(tasks::TaskExistance)) << "an unknown token stops nothing";
  // Takes the checked-out task back and returns only when the solve is over, so the status below
  // needs no waiting.
  ASSERT_FALSE(m->CheckinAndSolveForeground(same));
  EXPECT_EQ(m->Status(tok).first.Status, tasks::TaskStatus_SOLUTION_ALVL);
  EXPECT_EQ(m->GetStats(), std::make_pair(50, int64_t{0}));

  auto [fetched, ferr] = m->CheckoutIfStatus(tok, tasks::TaskStatus_SOLUTION_ALVL);
  ASSERT_FALSE(ferr);
  base::StringWriter out;
  m->CheckinAndCopyResult(fetched, out);
  // The script has no solution-bytes line, and 40000 is the size the worker then uses.
  EXPECT_EQ(out.data.size(), 40000u);
  EXPECT_EQ(m->Status(tok).first.Status, tasks::TaskStatus_DONE);
  EXPECT_FALSE(m->GetTask(tok).second) << "checked in again";
}

TEST(TaskStore, JobTokensAreRandomAndNameOneTaskEach) {
  auto m = new_store(4, 0, 60s);
  std::vector<TaskPtr> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(submit(*m, "log 1\n"));
    ASSERT_TRUE(held.back());
    ASSERT_FALSE(m->Checkin(held.back(), true));
  }
  for (int i = 0; i < 4; ++i) {
    const int64_t tok = held[i]->token;
    EXPECT_EQ(held[i]->t.id(), i) << "serials still count the tasks";
    EXPECT_GT(tok, 0);
    // A number drawn from all positive 63-bit values falls below 2^20 with a chance of about 1 in
    // 2^43, so a failure here points to a narrowed range or a counter.
    EXPECT_GT(tok, int64_t{1} << 20) << "drawn from the whole positive range";
    EXPECT_EQ(m->GetTask(tok).first, held[i]);
    // Neighbours of a token, and the serial, name nothing.
    for (int64_t guess : {tok - 1, tok + 1, int64_t{i}}) {
      EXPECT_TRUE(m->Status(guess).second.is(tasks::TaskExistance)) << guess;
      EXPECT_TRUE(m->GetTask(guess).second.is(tasks::TaskExistance)) << guess;
    }
    // Compares with the earlier tokens only, which covers each pair once.
    for (int j = 0; j < i; ++j) EXPECT_NE(held[j]->token.load(), tok);
  }
}

TEST(TaskStore, FullStoreMakesSubmissionsWait) {
  // A limit of 0 behaves like 1: the first task gets in and the second has to wait.
  for (int maxnum : {0, 1}) {
    auto m = new_store(maxnum, 0, 60s);
    ASSERT_TRUE(submit(*m, "log 1\n"));
    base::StringReader body("log 1\n");
    // The wait ends through this timeout. The lower bound checked below is 50 ms shorter, to leave
    // room for timer inaccuracy.
    auto cancel = base::Context::with_timeout(300ms);
    auto started = base::Clock::now();
    EXPECT_TRUE(m->CreateAndLoadTask("application/x-zolma-lp", body, cancel.get()).second.is(tasks::TaskCreateCancelled));
    EXPECT_GE(base::Clock::now() - started, 250ms);
  }
}

TEST(TaskStore, SizeLimitOfTaskFiles) {
  auto m = new_store(1, 10, 60s);
  base::Error err;
  TaskPtr ok = submit(*m, "log 12345\n", &err);  // exactly 10 bytes
  ASSERT_TRUE(ok) << err.text();
  // The store has a single place, and without this the next submit would wait forever.
  m->DeleteTask(ok);
  // One digit more makes 11 bytes, one over the limit.
  submit(*m, "log 123456\n", &err);
  EXPECT_TRUE(err.is(tasks::ReadCheckedSizeExceeded));
  EXPECT_TRUE(submit(*m, "log 1\n")) << "refused tasks give their place back";
}

TEST(TaskStore, ExpiredTasksAreDisposedOfOnceTheStoreIsFull) {
  // With a free place the dispenser is busy offering the next task.
  auto m = new_store(2, 0, 100ms);
  TaskPtr t = submit(*m, "log 1\n");
  const int64_t tok = t->token;
  m->Checkin(t, true);
  std::this_thread::sleep_for(1500ms);
  // Fifteen times the timeout has passed and the task is still known, because the store has a free
  // place.
  EXPECT_FALSE(m->Status(tok).second);
  // Full: the next tick disposes of the expired task, and a new one is made.
  TaskPtr second = submit(*m, "log 1\n");
  EXPECT_EQ(second->t.id(), 1);
  // Disposal happens at some later tick, so the status is polled, for five seconds at most.
  auto deadline = base::Clock::now() + 5s;
  while (!m->Status(tok).second && base::Clock::now() < deadline) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(m->Status(tok).second.is(tasks::TaskExistance));
  // Returns only if the expired task gave its place back: the second task is still checked out and
  // holds the other one.
  EXPECT_TRUE(submit(*m, "log 1\n"));
}

TEST(TaskStore, UpdateAfterARelayedSolve) {
  auto m = new_store(1, 0, 60s);
  TaskPtr t = submit(*m, "solution-bytes 10\n");
  base::StringWriter stream;
  // Solves the task while it stays checked out and writes the worker's framed messages to the
  // stream. The solution has gone out that way, so the task is DONE and not waiting for a fetch.
  ASSERT_FALSE(m->StartWithCallbacks(t, 0, stream));
  EXPECT_EQ(t->t.status(), tasks::TaskStatus_DONE);
  // Skips the two header bytes of the first frame to reach the message title.
  EXPECT_EQ(stream.data.substr(2, 3), "ok\n");
  ASSERT_FALSE(m->Checkin(t, true));
  const int64_t old_token = t->token;

  base::StringReader update("solution-bytes 20\n");
  // Keeps the task object but renames it: from here on the old token names nothing, and a client
  // needs the new one.
  auto [u, err] = m->CheckoutAndUpdateTask(old_token, update, "application/x-zolma-b");
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(u->t.id(), 1) << "a new serial";
  const int64_t new_token = u->token;
  EXPECT_GT(new_token, 0);
  EXPECT_NE(new_token, old_token) << "and a new token";
  EXPECT_EQ(u->t.status(), tasks::TaskStatus_LOADED);
  EXPECT_TRUE(m->Status(old_token).second.is(tasks::TaskExistance));
  // The updated task stays out of the sweep's reach until its solve ends.
  EXPECT_TRUE(m->GetTask(new_token).second.is(tasks::TaskExistance));
  ASSERT_FALSE(m->CheckinAndSolveForeground(u));
  auto [st, serr] = m->Status(new_token);
  EXPECT_EQ(st.Status, tasks::TaskStatus_SOLUTION_ALVL);

  // A refused update disposes of the task and frees its place.
  auto [fetched, ferr] = m->CheckoutIfStatus(new_token, tasks::TaskStatus_SOLUTION_ALVL);
  base::StringWriter out;
  m->CheckinAndCopyResult(fetched, out);
  // Twenty bytes, where the first script asked for 10, show that the solve used the updated file.
  EXPECT_EQ(out.data, payload(20));
  base::StringReader bad("x");
  EXPECT_TRUE(m->CheckoutAndUpdateTask(new_token, bad, "text/plain").second.is(tasks::FormatNotAcceptedError));
  // With a limit of 1, this submit would never return if the refused task still held its place.
  EXPECT_TRUE(submit(*m, "log 1\n"));
}

}  // namespace
