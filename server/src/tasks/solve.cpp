// The plain solve: "start" to the worker, its log kept in a ring of 8192
// bytes, its load figures, the result kept for one later copy, and a watchdog
// that asks the worker to stop when the solve timeout fires and kills it when
// it has not stopped 2 seconds later.
#include <chrono>
#include <cstdint>
#include <thread>

#include "serverlog/serverlog.h"
#include "tasks/taskitem.h"

namespace tasks {

using base::Error;
using base::IoResult;

// Moves a loaded task to STARTED and runs the solve. A task that already has a result or has
// failed returns without error and without a second run; in a state before LOADED the call is
// refused.
Error TaskItem::StartAndWait(base::Context *ctx, int threads) {
  int st = status();
  if (st == TaskStatus_LOADED) {
    set_status(TaskStatus_STARTED);
    st = TaskStatus_STARTED;
  }
  if (st == TaskStatus_STARTED) {
    SRVLOG_DEBUGF("StartAndWait -> STARTED");
    return startandwait(ctx, threads);
  }
  if (st == TaskStatus_SOLUTION_ALVL || st == TaskStatus_DONE || st == TaskStatus_FAIL) return {};
  return TaskStatusError;
}

// Sends one complete "start" message. The lock is held from opening to end, so that a "stop" from
// the watchdog cannot land inside it. On an error `failed_step` tells the caller how far it got:
// "open", "title" or "header".
Error TaskItem::send_start(const std::vector<std::pair<std::string, std::string>> &headers,
                           std::string &failed_step) {
  std::lock_guard l(msgw_mux_);
  Error err = msgw_->NextMessage();
  if (err) {
    failed_step = "open";
    return err;
  }
  auto mw = msgio::MessageWriter::NewMessageWriter(msgw_.get(), "start", err);
  if (err) {
    failed_step = "title";
    return err;
  }
  for (auto &[k, v] : headers) {
    if ((err = mw->AddHeader(k, v))) {
      failed_step = "header";
      return err;
    }
  }
  mw->EndMessage();
  msgw_->EndMessage();
  return {};
}

Error TaskItem::startandwait(base::Context *ctx, int threads) {
  // Stands in as the load figure until the first "stats" message brings a measured one: 4 threads
  // give 400.
  last_cpusepct_.store(threads * 100);
  SRVLOG_DEBUGF("Task %lld: Start and wait", static_cast<long long>(id()));
  std::vector<std::pair<std::string, std::string>> headers = {{"stream", "LOG"}, {"callback", "STATS"}};
  if (threads > 0) headers.emplace_back("thread-limit", std::to_string(threads));
  std::string step;
  if (Error err = send_start(headers, step)) {
    // A message that could not be opened is returned without failing the task; the later steps do
    // fail it.
    if (step == "open") return err;
    if (step == "title") {
      SRVLOG_DEBUGF("Fail NewMessageWriter : %s", err.text().c_str());
    } else {
      SRVLOG_DEBUGF("Fail AddHeader : %s", err.text().c_str());
    }
    fail("ZOLMA closed communication pipe");
    return err;
  }

  // The watchdog holds a reference to this event, so it has to outlive the thread. From here on
  // every return must go through finish(): destroying a thread that is still joinable would
  // terminate the server.
  base::Event done;
  std::thread dog;
  try {
    dog = std::thread([this, ctx, &done] { watchdog(ctx, done); });
  } catch (const std::exception &e) {
    // Without its watchdog the solve could outlive every time limit: the
    // job fails now and its worker ends.
    SRVLOG_ERRORF("Task %lld: no thread for the solve watchdog: %s", static_cast<long long>(id()),
                  e.what());
    fail("Failed to start the solve");
    return Error::system(std::string("no thread for the solve watchdog: ") + e.what());
  }
  auto start = base::Clock::now();
  // Sets the event before joining; the other way round, the join would last until the solve
  // timeout fired. The memory figure returns to 0 because no solve is running any more.
  auto finish = [&] {
    last_memusekb_.store(0);
    SRVLOG_DEBUGF("END startandwait(), terminate = %s", "false");
    done.set();
    dog.join();
  };
  auto elapsed_ms = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(base::Clock::now() - start).count();
  };

  for (;;) {
    SRVLOG_DEBUGF("Next message");
    if (Error err = msgr_->NextMessage()) {
      SRVLOG_DEBUGF("Next message failed: %s", err.text().c_str());
      fail("Job was cancelled");
      finish();
      return err;
    }
    // Made on the heap because "ok" hands the reader over to resreader_ with the message body
    // still unread; for other titles it goes away with the loop pass.
    auto mrp = std::make_unique<msgio::MessageReader>(msgr_.get());
    msgio::MessageReader &mr = *mrp;
    std::string title;
    if (Error err = mr.GetTitle(title)) {
      SRVLOG_DEBUGF("Next message err: %s", err.text().c_str());
      fail("ZOLMA closed communication pipe");
      finish();
      return err;
    }
    SRVLOG_DEBUGF("Message: %s", title.c_str());
    std::string key, value;
    if (title == "ok") {
      process_time_ms_.store(elapsed_ms());
      std::string trm = "ZLM_RES_OK", ct;
      Error err;
      for (bool more = true; more;) {
        if ((err = mr.NextHeader(key, value, more))) break;
        if (!more) break;
        SRVLOG_DEBUGF(" %s:%s", key.c_str(), value.c_str());
        if (key == "trm") trm = value;
        if (key == "content-type") ct = value;
      }
      {
        // One lock for the three fields, so that snapshot() cannot see the new result code beside
        // an old termination code or content type.
        std::lock_guard l(fields_mux_);
        res_ = "ZLM_RES_OK";
        trm_ = trm;
        content_type_ = ct;
      }
      if (err) {
        SRVLOG_DEBUGF(" Cancel!");
        Cancel();
        set_field(&TaskItem::msg_, "Failed to communicate");
        set_status(TaskStatus_FAIL);
        finish();
        return err;
      }
      // The body stays in the pipe until CopyResult streams it, so the loop must not read another
      // message after this. The reader is stored before the status changes, because CopyResult
      // looks for it once it sees SOLUTION_ALVL.
      resreader_ = std::move(mrp);
      set_status(TaskStatus_SOLUTION_ALVL);
      SRVLOG_DEBUGF("Success, solution is available");
      SRVLOG_DEBUGF("Solution status = %s", TaskStatus2str(status()));
      finish();
      return {};
    }
    if (title == "log") {
      if (Error err = append_log(mr)) {
        fail("Failed to communicate");
        finish();
        return err;
      }
      continue;
    }
    if (title == "fail") {
      process_time_ms_.store(elapsed_ms());
      Error err;
      for (bool more = true; more;) {
        if ((err = mr.NextHeader(key, value, more))) break;
        if (!more) break;
        SRVLOG_DEBUGF("Message hdr: %s:%s", key.c_str(), value.c_str());
        if (key == "res") set_field(&TaskItem::res_, value);
      }
      if (err) {
        fail("Failed to communicate");
        finish();
        return err;
      }
      // The text has to be read before Cancel(), which kills the worker and drains the same pipe.
      std::string text;
      base::read_all(mr, text);
      set_field(&TaskItem::msg_, text);
      SRVLOG_DEBUGF(" Cancel!");
      Cancel();
      set_status(TaskStatus_FAIL);
      mr.Flush();
      finish();
      return {};
    }
    if (title == "stats") {
      if (Error err = read_stats(mr)) {
        fail("Failed to communicate");
        finish();
        return err;
      }
      continue;
    }
    // A message with another title is skipped to its end, so that the next pass starts at a
    // message boundary.
    mr.Flush();
  }
}

// Takes the load figures from the headers of a "stats" message. An unknown key or a value that is
// not a decimal number is ignored and the earlier figure stays. The relayed solve uses this method
// too.
Error TaskItem::read_stats(msgio::MessageReader &mr) {
  std::string key, value;
  for (bool more = true; more;) {
    if (Error err = mr.NextHeader(key, value, more)) return err;
    if (!more) break;
    int64_t v;
    if (key == "memusekb" && parse_decimal(value, v)) last_memusekb_.store(v);
    // The parsed number has 64 bits, so its range is tested before it is narrowed to int.
    if (key == "cpuloadpct" && parse_decimal(value, v) && v >= INT32_MIN && v <= INT32_MAX)
      last_cpusepct_.store(static_cast<int>(v));
  }
  return mr.Flush();
}

// Runs in its own thread beside startandwait and ends when finish() sets `done` or when the
// context fires, whichever is first; wait_first gives 0 for `done`.
void TaskItem::watchdog(base::Context *ctx, base::Event &done) {
  if (base::wait_first(done, ctx) == 0) {
    SRVLOG_DEBUGF("donechan closed");
  } else {
    SRVLOG_DEBUGF("Task context cancelled - send stop to ZOLMA: %s", ctx->cause().c_str());
    Stop();
    // Stop() merely sends the request. What ends this wait early is the message loop reaching its
    // result and calling finish().
    if (done.wait_until(base::Clock::now() + std::chrono::seconds(2))) {
      SRVLOG_DEBUGF("Optimization stopped voluntarily");
    } else {
      SRVLOG_DEBUGF("Kill process");
      set_status(TaskStatus_FAIL);
      // The lower-case cancel() kills without draining the pipe, which the thread in startandwait
      // is reading. That thread then sees the output end and leaves its loop.
      cancel();
    }
  }
  SRVLOG_DEBUGF("Background thread ended");
}

// Appends the body of a "log" message to the ring; its headers are read and dropped.
// logdata_offset_ counts the bytes logged so far, logdata_len_ those still held.
Error TaskItem::append_log(msgio::MessageReader &mr) {
  std::lock_guard l(logmux_);
  std::string key, value;
  for (bool more = true; more;) {
    if (Error err = mr.NextHeader(key, value, more)) return err;
  }
  for (;;) {
    // A read goes no further than the end of the ring. With 10000 bytes logged, pos is 1808 and at
    // most 6384 bytes are read; if they come, the next read starts at 0.
    size_t pos = static_cast<size_t>(logdata_offset_ % static_cast<int64_t>(kLogRingSize));
    IoResult r = mr.Read(logdata_ + pos, kLogRingSize - pos);
    logdata_offset_ += static_cast<int64_t>(r.n);
    logdata_len_ += static_cast<int64_t>(r.n);
    if (r.err) {
      if (!r.err.eof()) return r.err;
      break;
    }
  }
  if (logdata_len_ > static_cast<int64_t>(kLogRingSize)) logdata_len_ = kLogRingSize;
  return {};
}

// Writes the log from `offset`, counted from the first byte ever logged, to its end. An offset at
// or past the end, or one whose bytes were overwritten, gives an empty result. The lock is held
// during the writes, so append_log waits and cannot overwrite bytes being sent.
base::CopyResult TaskItem::CopyLog(int64_t offset, base::Writer &w, const std::function<void(int64_t)> &) {
  std::lock_guard l(logmux_);
  int64_t total = logdata_offset_;
  // With 10000 bytes logged and 8192 held, the oldest offset that can still be served is 1808.
  int64_t oldest = total - logdata_len_;
  if (offset >= total || offset < oldest) return {};
  const int64_t ring = kLogRingSize;
  int64_t pos = offset % ring;
  int64_t count = total - offset;
  if (pos + count <= ring) {
    IoResult r = w.Write(logdata_ + pos, static_cast<size_t>(count));
    return {static_cast<int64_t>(r.n), r.err};
  }
  // The range wraps. For offset 5000 of 10000, the first write sends 3192 bytes from position 5000
  // and the second the remaining 1808 from the start of the ring.
  IoResult r1 = w.Write(logdata_ + pos, static_cast<size_t>(ring - pos));
  if (r1.err) return {static_cast<int64_t>(r1.n), r1.err};
  IoResult r2 = w.Write(logdata_, static_cast<size_t>(count - (ring - pos)));
  return {static_cast<int64_t>(r1.n + r2.n), r2.err};
}

}  // namespace tasks
