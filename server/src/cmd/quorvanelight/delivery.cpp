// Solution delivery: the Accept list with its weights, the choice of the
// reply format, the status replies of a task without a waiting solution, and
// the copy of the solution, either as the worker delivered it or through the
// converter program.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <thread>

#include "base/process.h"
#include "quorvane.h"
#include "serverlog/serverlog.h"

namespace quorvane {

namespace {
struct wfmt {
  double weight;
  std::string mime;
};

struct ReplyFormat {
  const char *mime;
  const char *converter_arg;
};

const ReplyFormat kReplyFormats[] = {
    {"text/plain", "-.txt"},
    {"application/json", "-.jtask"},
    {"application/json+gzip", "-.jtask.gz"},
    {"application/json+zstd", "-.jtask.zst"},
    {"application/x-zolma-b", "-.b"},
    {"application/x-zolma-b+gzip", "-.b.gz"},
    {"application/x-zolma-b+zstd", "-.b.zst"},
    {"application/x-zolma-task", "-.task"},
    {"application/x-zolma-task+gzip", "-.task.gz"},
    {"application/x-zolma-task+zstd", "-.task.zst"},
    {"application/x-zolma-jtask", "-.jtask"},
    {"application/x-zolma-jtask+gzip", "-.jtask.gz"},
    {"application/x-zolma-jtask+zstd", "-.jtask.zst"},
};

// The converter always reads a zstd-compressed binary solution.
constexpr const char *kConverterInput = "-.b.zst";

std::string trim_blanks(const std::string &s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

double parse_weight(const std::string &params) {
  if (params.size() < 3 || params.compare(0, 2, "q=") != 0) return 0;
  std::string v = trim_blanks(params.substr(2));
  if (v.empty()) return 0;
  char *end = nullptr;
  errno = 0;
  double w = std::strtod(v.c_str(), &end);
  if (end != v.c_str() + v.size() || errno == ERANGE) return 0;
  return w;
}

void set_status_headers(httpd::Headers &h, const tasks::TaskStatus &st, bool res, bool trm) {
  if (res) h.Set("X-Zolma-Res-Code", st.Res);
  if (trm) h.Set("X-Zolma-Trm-Code", st.Trm);
  h.Set("X-Zolma-Process-Time", process_time_text(st.ProcessTime));
}
}  // namespace

std::vector<std::string> accepts_list(const std::vector<std::string> &accept_values) {
  std::vector<wfmt> entries;
  for (const std::string &line : accept_values) {
    size_t pos = 0;
    for (;;) {
      size_t comma = line.find(',', pos);
      std::string entry = line.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
      size_t semi = entry.find(';');
      if (semi == std::string::npos || semi == 0) {
        entries.push_back({1.0, trim_blanks(entry)});
      } else {
        entries.push_back({parse_weight(entry.substr(semi + 1)), trim_blanks(entry.substr(0, semi))});
      }
      if (comma == std::string::npos) break;
      pos = comma + 1;
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [](const wfmt &a, const wfmt &b) { return a.weight > b.weight; });
  std::vector<std::string> out;
  for (auto &e : entries) out.push_back(e.mime);
  return out;
}

std::string converter_output_arg(const std::string &format) {
  for (auto &f : kReplyFormats)
    if (format == f.mime) return f.converter_arg;
  return {};
}

std::string select_format(const std::vector<std::string> &accepts, const std::string &dflt) {
  for (auto &a : accepts)
    if (!converter_output_arg(a).empty()) return a;
  return dflt;
}

void solution_from_task(int64_t token, const std::string &format, httpd::ResponseWriter &w) {
  tasks::TaskMap &store = *global_conf->tasks;
  auto [t, err] = store.CheckoutIfStatus(token, tasks::TaskStatus_SOLUTION_ALVL);
  if (err) {
    auto [st, serr] = store.Status(token);
    if (serr) {
      w.WriteHeader(404);
      return;
    }
    httpd::Headers &h = w.Header();
    if (st.Status == tasks::TaskStatus_DONE) {
      SRVLOG_DEBUGF("solution_from_task status = Done, res = %s", st.Res.c_str());
      set_status_headers(h, st, true, true);
      w.WriteHeader(204);
    } else if (st.Status == tasks::TaskStatus_FAIL) {
      SRVLOG_DEBUGF("solution_from_task status = FAIL, res = %s", st.Res.c_str());
      set_status_headers(h, st, true, false);
      h.Set("Content-Type", "text/plain");
      h.Set("Content-Length", std::to_string(st.Msg.size()));
      w.WriteHeader(200);
      w.Write(st.Msg);
    } else {
      SRVLOG_DEBUGF("solution_from_task status = %d, res = %s", st.Status, st.Res.c_str());
      set_status_headers(h, st, false, false);
      w.WriteHeader(204);
    }
    return;
  }
  auto [st, serr] = store.Status(token);
  SRVLOG_DEBUGF("solution_from_task usefmt = %s", format.c_str());
  httpd::Headers &h = w.Header();
  h.Set("X-Zolma-Job-Token", token_text(token));
  h.Set("X-Zolma-Token", token_text(token));
  set_status_headers(h, st, true, true);
  h.Set("Transfer-Encoding", "chunked");
  copy_or_convert_solution(t, st.ContentType, format, w);
}

namespace {
void deliver_unconverted(const tasks::TaskPtr &t, const std::string &solution_type, httpd::ResponseWriter &w) {
  w.Header().Set("Content-Type", solution_type);
  base::CopyResult c = global_conf->tasks->CheckinAndCopyResult(t, w);
  SRVLOG_DEBUGF("copy_or_convert_solution %s: %lld: %s", solution_type.c_str(), static_cast<long long>(c.n),
                c.err.text().c_str());
}
}  // namespace

void copy_or_convert_solution(const tasks::TaskPtr &t, const std::string &solution_type,
                              const std::string &format, httpd::ResponseWriter &w) {
  SRVLOG_DEBUGF("copy_or_convert_solution: convert %s -> %s", solution_type.c_str(), format.c_str());
  tasks::TaskMap &store = *global_conf->tasks;
  if (solution_type == format) {
    w.Header().Set("Content-Type", format);
    base::CopyResult c = store.CheckinAndCopyResult(t, w);
    if (c.err) SRVLOG_DEBUGF("copy_or_convert_solution: %lld: %s", static_cast<long long>(c.n), c.err.text().c_str());
    return;
  }
  std::string outarg = converter_output_arg(format);
  SRVLOG_DEBUGF("resmorph %s %s", kConverterInput, outarg.c_str());
  base::ChildProcess conv({global_conf->resmorphbin, kConverterInput, outarg});
  if (base::Error err = conv.make_pipe(0)) {
    SRVLOG_DEBUGF("Failed to execute resmorph: %s", err.text().c_str());
    deliver_unconverted(t, solution_type, w);
    return;
  }
  base::Error err = conv.make_pipe(2);
  if (!err) err = conv.make_pipe(1);
  if (!err) err = conv.start();
  if (err) {
    SRVLOG_DEBUGF("Failed to execute resmorph %s: %s", solution_type.c_str(), err.text().c_str());
    deliver_unconverted(t, solution_type, w);
    return;
  }

  w.Header().Set("Content-Type", format);
  w.Header().Set("Transfer-Encoding", "chunked");
  w.WriteHeader(200);
  if (serverlog::enabled(serverlog::LogLevelDebug)) {
    SRVLOG_DEBUGF("copy_or_convert_solution Content-Type: %s", format.c_str());
    SRVLOG_DEBUGF("===Headers:");
    for (auto &[name, value] : w.Header().sorted())
      SRVLOG_DEBUGF("Resp header %s: %s", name.c_str(), list_text(w.Header().Values(name)).c_str());
  }

  // Feed and drain at once so that neither pipe can stall the converter.
  std::thread feeder([&] {
    base::FdWriter in(conv.in_fd());
    base::CopyResult c = store.CheckinAndCopyResult(t, in);
    if (c.err) SRVLOG_DEBUGF("Copy to converter: %lld bytes (%s)", static_cast<long long>(c.n), c.err.text().c_str());
    conv.close_parent_end(0);
  });
  std::thread errlog([&] {
    base::FdReader er(conv.err_fd());
    base::BufReader br(&er, 4096);
    std::string line;
    while (!br.ReadLine(line)) SRVLOG_DEBUGF("resmorph err> %s", line.c_str());
  });
  base::FdReader out(conv.out_fd());
  base::CopyResult c = base::copy(w, out);
  if (c.err) {
    SRVLOG_DEBUGF("Copy output: %lld bytes (%s)", static_cast<long long>(c.n), c.err.text().c_str());
    // Nobody reads the converter's output any more: let its writes fail.
    conv.close_parent_end(1);
  }
  feeder.join();
  errlog.join();
  if (base::Error werr = conv.wait()) SRVLOG_DEBUGF("Resmorph : %s", werr.text().c_str());
}

}  // namespace quorvane
