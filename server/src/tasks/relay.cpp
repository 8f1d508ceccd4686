// The relayed solve: "start" is sent by a thread of its own with the headers
// that the callback mask asks for, a second thread asks the worker to stop
// when the solve timeout fires, and the request's thread re-frames every
// worker message for the HTTP client until the result message.
#include <regex>
#include <thread>

#include "serverlog/serverlog.h"
#include "tasks/taskitem.h"

namespace tasks {

using base::Error;

namespace {
// Start headers by mask bit, in the order they are sent.
std::vector<std::pair<std::string, std::string>> mask_headers(int mask) {
  std::vector<std::pair<std::string, std::string>> h;
  if (mask & CBFlag_LOG_STREAM) h.emplace_back("stream", "LOG");
  if (mask & CBFlag_MSG_STREAM) h.emplace_back("stream", "MSG");
  if (mask & CBFlag_WRN_STREAM) h.emplace_back("stream", "WRN");
  if (mask & CBFlag_ERR_STREAM) h.emplace_back("stream", "ERR");
  if ((mask & CBFlag_CB_SIMPLE) && !(mask & CBFlag_CB_VALUES)) h.emplace_back("callback", "SIMPLE");
  if (mask & CBFlag_CB_VALUES) h.emplace_back("callback", "VALUES");
  if (mask & CBFlag_RESPONSE) h.emplace_back("warning", "YES");
  return h;
}

bool is_relayed_title(const std::string &t) {
  return t == "log" || t == "msg" || t == "wrn" || t == "err" || t == "cbmap" || t == "cb-code" ||
         t == "cb-info" || t == "cb-warn";
}

bool well_formed_title(const std::string &t) {
  static const std::regex re("^[a-z][a-z0-9-]*$");
  return std::regex_match(t, re);
}
}  // namespace

void TaskItem::start_writer(int threads, int mask) {
  std::lock_guard l(msgw_mux_);
  SRVLOG_DEBUGF("TaskItem.StartWithCallbacks() - send 'start'");
  Error err = msgw_->NextMessage();
  std::unique_ptr<msgio::MessageWriter> mw;
  if (!err) mw = msgio::MessageWriter::NewMessageWriter(msgw_.get(), "start", err);
  if (err) {
    SRVLOG_DEBUGF("TaskItem.StartWithCallbacks(), new message: %s", err.text().c_str());
    fail("ZOLMA Communication error");
    return;
  }
  std::vector<std::pair<std::string, std::string>> headers = {{"callback", "STATS"}};
  if (threads > 0) headers.emplace_back("thread-limit", std::to_string(threads));
  for (auto &h : mask_headers(mask)) headers.push_back(h);
  bool failed = false;
  for (auto &[k, v] : headers) {
    if (mw->AddHeader(k, v) && !failed) {
      failed = true;
      fail("ZOLMA Communication error");
    }
  }
  if ((mw->EndMessage() || msgw_->EndMessage()) && !failed) fail("ZOLMA Communication error");
}

Error TaskItem::StartWithCallbacks(base::Writer &w, int mask, base::Context *ctx, int threads) {
  int st = status();
  if (st != TaskStatus_LOADED && st != TaskStatus_STARTED) return TaskStatusError;
  set_status(TaskStatus_STARTED);
  SRVLOG_DEBUGF("Task %lld: TaskItem.StartWithCallbacks()", static_cast<long long>(id()));

  base::Event donechan, started;
  std::thread writer, stopper;
  try {
    writer = std::thread([this, threads, mask, &started] {
      start_writer(threads, mask);
      started.set();
    });
    // The stop goes out only after the start: a worker forgets a stop that
    // comes before its run, so a timeout that fires at once (or before the
    // writer got its turn) would otherwise let the solve run to its end and
    // come back as if finished in time.
    stopper = std::thread([this, ctx, &donechan, &started] {
      if (base::wait_first(donechan, ctx) != 1) return;
      started.wait();
      Stop();
    });
  } catch (const std::exception &e) {
    // A thread the system refuses fails the job: its worker ends (which
    // also ends a writer already started) and the client is told.
    SRVLOG_ERRORF("Task %lld: no thread for the relayed solve: %s", static_cast<long long>(id()),
                  e.what());
    fail("Failed to start the solve");
    if (writer.joinable()) writer.join();
    msgio::BasicMessageStreamWriter cw(&w);
    report_lost_worker(cw);
    return Error::system(std::string("no thread for the relayed solve: ") + e.what());
  }
  struct Join {
    base::Event &done;
    std::thread &a, &b;
    ~Join() {
      done.set();
      a.join();
      b.join();
    }
  } join{donechan, writer, stopper};

  msgio::BasicMessageStreamWriter cw(&w);
  while (!msgr_->NextMessage()) {
    SRVLOG_DEBUGF("TaskItem.StartWithCallbacks(): Next message from ZOLMA");
    msgio::MessageReader mr(msgr_.get());
    std::string title;
    if (Error err = mr.GetTitle(title)) {
      fail("ZOLMA closed communication pipe");
      return err;
    }
    SRVLOG_DEBUGF("TaskItem.StartWithCallbacks(): Got '%s'", title.c_str());
    if (title == "ok" || title == "fail") return relay_result(mr, cw, title);
    if (is_relayed_title(title)) {
      if (Error err = relay_message(mr, cw, title)) return err;
      continue;
    }
    if (title == "stats") {
      if (Error err = read_stats(mr)) {
        fail("Failed to communicate");
        return err;
      }
      continue;
    }
    if (!well_formed_title(title)) return InternalProtocolError;
    mr.Flush();
    SRVLOG_DEBUGF("Unexpected message: '%s'", title.c_str());
  }
  fail("Job was cancelled");
  report_lost_worker(cw);
  return {};
}

// Opens a client message with `title`; on failure the task fails.
static std::unique_ptr<msgio::MessageWriter> open_client_message(msgio::BasicMessageStreamWriter &cw,
                                                                const std::string &title, Error &err) {
  err = cw.NextMessage();
  if (err) return nullptr;
  return msgio::MessageWriter::NewMessageWriter(&cw, title, err);
}

Error TaskItem::relay_message(msgio::MessageReader &mr, msgio::BasicMessageStreamWriter &cw,
                              const std::string &title) {
  Error err;
  auto cm = open_client_message(cw, title, err);
  if (err) {
    fail("Failed to communicate with client");
    return err;
  }
  std::string key, value;
  for (bool more = true; more && !err;) {
    err = mr.NextHeader(key, value, more);
    if (!err && more) err = cm->AddHeader(key, value);
  }
  if (!err) err = cm->EndHeader();
  if (!err) err = base::copy(*cm, mr).err;
  if (err) {
    fail("Failed to communicate");
    return err;
  }
  cm->EndMessage();
  cw.EndMessage();
  return {};
}

Error TaskItem::relay_result(msgio::MessageReader &mr, msgio::BasicMessageStreamWriter &cw,
                             const std::string &title) {
  std::string key, value;
  Error err;
  if (title == "ok") {
    {
      std::lock_guard l(fields_mux_);
      res_ = trm_ = "ZLM_RES_OK";
      content_type_.clear();
    }
    auto cm = open_client_message(cw, "ok", err);
    if (err) {
      fail("Failed to communicate with client");
      return err;
    }
    SRVLOG_DEBUGF("==== send message '%s'", title.c_str());
    for (bool more = true; more;) {
      if ((err = mr.NextHeader(key, value, more))) {
        set_status(TaskStatus_FAIL);
        Cancel();
        set_field(&TaskItem::msg_, "Failed to communicate");
        return err;
      }
      if (!more) break;
      if (key == "trm") set_field(&TaskItem::trm_, value);
      if (key == "content-type") set_field(&TaskItem::content_type_, value);
      SRVLOG_DEBUGF("==== send message, hdr %s=%s", key.c_str(), value.c_str());
      cm->AddHeader(key, value);
    }
    SRVLOG_DEBUGF("Copy solution - then DONE");
    set_status(TaskStatus_DONE);
    SRVLOG_DEBUGF("==== write solution");
    base::CopyResult c = base::copy(*cm, mr);
    SRVLOG_DEBUGF("==== write solution done: %lld bytes", static_cast<long long>(c.n));
    if (c.err) {
      SRVLOG_DEBUGF("==== err = %s", c.err.text().c_str());
      return c.err;
    }
    cm->EndMessage();
    cw.EndMessage();
    return {};
  }

  SRVLOG_DEBUGF("FAIL");
  auto cm = open_client_message(cw, "fail", err);
  if (err) {
    fail("Failed to communicate with client");
    return err;
  }
  set_status(TaskStatus_FAIL);
  for (bool more = true; more;) {
    if ((err = mr.NextHeader(key, value, more))) {
      fail("Failed to communicate");
      return err;
    }
    if (!more) break;
    if (key == "res") set_field(&TaskItem::res_, value);
    cm->AddHeader(key, value);
  }
  std::string text;
  base::read_all(mr, text);
  set_field(&TaskItem::msg_, text);
  if ((err = cm->Write(text).err)) return err;
  cm->EndMessage();
  cw.EndMessage();
  return {};
}

// The worker's output ended between messages, before its result: the
// stream ends with a failure of its own, so that the client learns why no
// result came instead of seeing the reply just stop.
void TaskItem::report_lost_worker(msgio::BasicMessageStreamWriter &cw)
{
  static const char kText[] =
      "The optimizer process on the server ended before it delivered a result.";
  Error err;
  auto cm = open_client_message(cw, "fail", err);
  if (!err) err = cm->AddHeader("res", "ZLM_RES_ERR_UNKNOWN");
  if (!err) err = cm->EndHeader();
  if (!err) err = cm->Write(kText).err;
  if (err) return;
  cm->EndMessage();
  cw.EndMessage();
}

}  // namespace tasks
