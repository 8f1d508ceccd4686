// The HTTP interface: cross-origin headers, preflight replies, routing by
// exact path and method, the access-token check, and the endpoints that
// drive the task store.
#include <cinttypes>
#include <cstring>

#include "base/json.h"
#include "base/secret.h"
#include "quorvane.h"
#include "serverlog/serverlog.h"
#include "version/version.h"

namespace quorvane {

namespace {
using httpd::Request;
using httpd::ResponseWriter;
using tasks::TaskMap;

constexpr const char *kDefaultFormat = "application/x-zolma-b+zstd";
constexpr const char *kMultiplex = "application/x-zolma-multiplex";

TaskMap &store() { return *global_conf->tasks; }

void not_found(ResponseWriter &w) { httpd::Error(w, "Not found", 404); }

std::string first_value(const Request &r, const char *name, const char *dflt) {
  std::vector<std::string> v = r.header.Values(name);
  return v.empty() ? dflt : v.front();
}

// The job token named by the request, -1 for none. The first source present
// wins, even when its value does not parse.
int64_t jobid_from_req(Request &r, bool use_form) {
  if (use_form) {
    r.ParseForm();
    if (r.FormHas("token")) return parse_token(r.FormValue("token"));
  }
  for (const char *h : {"X-Zolma-Job-Token", "X-Zolma-Token"}) {
    std::vector<std::string> v = r.header.Values(h);
    if (!v.empty()) return parse_token(v.front());
  }
  return -1;
}

std::vector<std::string> request_accepts(const Request &r) {
  std::vector<std::string> v = r.header.Values("Accept");
  if (v.empty()) return {kDefaultFormat};
  return accepts_list(v);
}

bool is_multiplex(const std::vector<std::string> &accepts) {
  return !accepts.empty() && accepts.front() == kMultiplex;
}

std::string lower(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

int cbmask(const Request &r) {
  struct Word {
    const char *header, *value;
    int bit;
  };
  static const Word words[] = {
      {"X-Zolma-Stream", "log", tasks::CBFlag_LOG_STREAM},
      {"X-Zolma-Stream", "msg", tasks::CBFlag_MSG_STREAM},
      {"X-Zolma-Stream", "wrn", tasks::CBFlag_WRN_STREAM},
      {"X-Zolma-Stream", "err", tasks::CBFlag_ERR_STREAM},
      {"X-Zolma-Callback", "simple", tasks::CBFlag_CB_SIMPLE},
      {"X-Zolma-Callback", "values", tasks::CBFlag_CB_VALUES},
      {"X-Zolma-Warning-Callback", "yes", tasks::CBFlag_RESPONSE},
  };
  int mask = 0;
  for (auto &word : words) {
    for (const std::string &v : r.header.Values(word.header))
      if (lower(v) == word.value) mask |= word.bit;
  }
  return mask;
}

// The replies to a failed submission or update.
void reply_store_error(ResponseWriter &w, const base::Error &err) {
  if (err.is(tasks::ReadCheckedSizeExceeded) || err.is(httpd::kChunkOverheadTooLarge)) {
    w.WriteHeader(413);
  } else if (err.is(httpd::kReadTimedOut)) {
    w.WriteHeader(408);
  } else if (err.is(tasks::TaskReadError)) {
    std::string msg = err.text();
    w.Header().Set("X-Zolma-Res-Code", err.res());
    w.Header().Set("Content-Length", std::to_string(msg.size()));
    w.WriteHeader(406);
    w.Write(msg);
  } else {
    w.WriteHeader(406);
  }
}

// Relays a solve to the client as framed messages; the task is disposed of
// afterwards, since the stream carried the result.
void relay(ResponseWriter &w, const tasks::TaskPtr &t, const Request &r) {
  base::Error err = store().StartWithCallbacks(t, cbmask(r), w);
  SRVLOG_DEBUGF("solve(id=%lld) -> %s", static_cast<long long>(t->t.id()), err.text().c_str());
  store().DeleteTask(t);
}

// The solve steps that submit-and-solve and update-and-solve share.
void solve_submitted(ResponseWriter &w, Request &r, const tasks::TaskPtr &t,
                     const std::vector<std::string> &accepts) {
  SRVLOG_DEBUGF("Accept: %s", list_text(accepts).c_str());
  if (is_multiplex(accepts)) {
    SRVLOG_DEBUGF("Accepts multiplex");
    w.Header().Set("Content-Type", kMultiplex);
    w.Header().Set("Transfer-Encoding", "chunked");
    w.Header().Set("X-Zolma-Job-Token", token_text(t->token));
    w.WriteHeader(200);
    relay(w, t, r);
    return;
  }
  if (base::Error err = store().CheckinAndSolveForeground(t)) {
    SRVLOG_DEBUGF("InternalError: Failed to solve/foreground: %s", err.text().c_str());
    w.WriteHeader(500);
    return;
  }
  std::string fmt = select_format(accepts, kDefaultFormat);
  SRVLOG_DEBUGF("Use return format: %s", list_text(accepts).c_str());
  solution_from_task(t->token, fmt, w);
}

// True when the request announces a body over a positive size limit; such a
// body is refused before a worker is taken and before any of it is read.
bool announced_too_large(const Request &r)
{
  int64_t limit = global_conf->filesize_limit;
  if (limit <= 0) return false;
  std::vector<std::string> cl = r.header.Values("Content-Length");
  int64_t n;
  return !cl.empty() && tasks::parse_decimal(cl.front(), n) && n > limit;
}

void submit(ResponseWriter &w, Request &r) {
  std::string ct = first_value(r, "Content-Type", "application/x-zolma-task");
  SRVLOG_DEBUGF("submit(), ct = '%s'", ct.c_str());
  if (announced_too_large(r)) {
    w.WriteHeader(413);
    return;
  }
  base::Context never;
  auto [t, err] = store().CreateAndLoadTask(ct, *r.body, &never);
  if (err) {
    SRVLOG_DEBUGF("submit() err: %s", err.text().c_str());
    reply_store_error(w, err);
    return;
  }
  std::string token = token_text(t->token);
  SRVLOG_INFOF("Submitted job, content = %s", ct.c_str());
  SRVLOG_INFOF("               token   = %s", token.c_str());
  httpd::Headers &h = w.Header();
  h.Set("Content-Type", "text/plain");
  h.Set("Content-Length", "32");
  h.Set("X-Zolma-Job-Token", token);
  h.Set("X-Zolma-Token", token);
  h.Add("Set-Cookie", "token=" + token + "; Path=/");
  store().Checkin(t, true);
  SRVLOG_DEBUGF("submit(),response");
  w.WriteHeader(200);
  SRVLOG_DEBUGF("submit(), writing...");
  w.Write(token);
  SRVLOG_DEBUGF("submit(), done writing");
}

void submit_and_solve(ResponseWriter &w, Request &r) {
  SRVLOG_DEBUGF("Submit and solve");
  std::vector<std::string> accepts = request_accepts(r);
  std::string ct = first_value(r, "Content-Type", "application/x-zolma-task");
  if (announced_too_large(r)) {
    w.WriteHeader(413);
    return;
  }
  base::Context never;
  auto [t, err] = store().CreateAndLoadTask(ct, *r.body, &never);
  if (err) {
    SRVLOG_DEBUGF("Message: %s", err.text().c_str());
    reply_store_error(w, err);
    return;
  }
  SRVLOG_INFOF("Submitted job, content = %s", ct.c_str());
  SRVLOG_INFOF("               token   = %s", token_text(t->token).c_str());
  SRVLOG_INFOF("               accepts = %s", list_text(accepts).c_str());
  solve_submitted(w, r, t, accepts);
}

void update_and_solve(ResponseWriter &w, Request &r) {
  int64_t id = jobid_from_req(r, false);
  if (id < 0) {
    w.WriteHeader(404);
    return;
  }
  std::vector<std::string> accepts = request_accepts(r);
  std::string ct = first_value(r, "Content-Type", "application/x-zolma-b");
  SRVLOG_DEBUGF("Update and solve, tid = %lld", static_cast<long long>(id));
  if (announced_too_large(r)) {
    w.WriteHeader(413);
    return;
  }
  auto [t, err] = store().CheckoutAndUpdateTask(id, *r.body, ct);
  if (err) {
    SRVLOG_DEBUGF("Message: %s", err.text().c_str());
    reply_store_error(w, err);
    return;
  }
  SRVLOG_DEBUGF("               status  = %s", tasks::TaskStatus2str(t->t.status()));
  SRVLOG_INFOF("Submitted job, content = %s", ct.c_str());
  SRVLOG_INFOF("               token   = %s", token_text(t->token).c_str());
  SRVLOG_INFOF("               accepts = %s", list_text(accepts).c_str());
  solve_submitted(w, r, t, accepts);
}

void solve(ResponseWriter &w, Request &r, bool background) {
  SRVLOG_DEBUGF("solve() background = %s", background ? "true" : "false");
  int64_t id = jobid_from_req(r, true);
  if (id < 0) {
    not_found(w);
    return;
  }
  auto [t, err] = store().CheckoutAndUpdateStatus(id, tasks::TaskStatus_LOADED, tasks::TaskStatus_STARTED);
  if (err) {
    not_found(w);
    return;
  }
  std::vector<std::string> accepts = request_accepts(r);
  SRVLOG_INFOF("Solve job token   = %s", token_text(id).c_str());
  SRVLOG_INFOF("          accepts = %s", list_text(accepts).c_str());
  bool multiplex = is_multiplex(accepts);
  if (background) {
    if (multiplex) {
      SRVLOG_DEBUGF("solve() background, multiplex");
      w.Header().Set("Content-Type", kMultiplex);
      w.Header().Set("Transfer-Encoding", "chunked");
      w.WriteHeader(200);
      relay(w, t, r);
    } else {
      store().CheckinAndSolveBackground(t);
      w.WriteHeader(204);
    }
    return;
  }
  if (multiplex) {
    w.Header().Set("Content-Type", kMultiplex);
    w.Header().Set("X-Zolma-Job-Token", token_text(id));
    w.Header().Set("X-Zolma-Token", token_text(id));
    w.Header().Set("Transfer-Encoding", "chunked");
    SRVLOG_DEBUGF("solve() -> StartWithCallbacks");
    relay(w, t, r);
    SRVLOG_DEBUGF("solve(id=%lld) DONE", static_cast<long long>(t->t.id()));
    return;
  }
  if (store().CheckinAndSolveForeground(t)) {
    not_found(w);
    return;
  }
  solution_from_task(id, select_format(accepts, kDefaultFormat), w);
}

void solution(ResponseWriter &w, Request &r) {
  r.ParseForm();
  std::vector<std::string> accepts = request_accepts(r);
  int64_t id = jobid_from_req(r, true);
  SRVLOG_INFOF("Solution for job token   = %s", token_text(id).c_str());
  SRVLOG_INFOF("                 accepts = %s", list_text(accepts).c_str());
  if (r.method == "HEAD") {
    auto [st, err] = id < 0 ? std::make_pair(tasks::TaskStatus{}, base::Error(tasks::TaskExistance))
                            : store().Status(id);
    if (err) {
      not_found(w);
      return;
    }
    httpd::Headers &h = w.Header();
    std::string pt = process_time_text(st.ProcessTime);
    switch (st.Status) {
      case tasks::TaskStatus_SOLUTION_ALVL:
        h.Set("X-Zolma-Res-Code", st.Res);
        h.Set("X-Zolma-Trm-Code", st.Trm);
        h.Set("X-Zolma-Process-Time", pt);
        h.Set("Content-Type", st.ContentType);
        break;
      case tasks::TaskStatus_DONE:
        h.Set("X-Zolma-Res-Code", st.Res);
        h.Set("X-Zolma-Trm-Code", st.Trm);
        h.Set("X-Zolma-Process-Time", pt);
        break;
      case tasks::TaskStatus_FAIL:
        h.Set("X-Zolma-Res-Code", st.Res.empty() ? "ZLM_RES_ERR_INTERNAL" : st.Res);
        h.Set("X-Zolma-Process-Time", pt);
        break;
      default:
        break;
    }
    w.WriteHeader(204);
    return;
  }
  if (id < 0) {
    w.WriteHeader(404);
    return;
  }
  solution_from_task(id, select_format(accepts, kDefaultFormat), w);
}

void getlog(ResponseWriter &w, Request &r) {
  int64_t id = jobid_from_req(r, true);
  int64_t offset = 0;
  if (r.FormHas("offset")) {
    int64_t v;
    if (tasks::parse_decimal(r.FormValue("offset"), v) && v >= 1) offset = v;
  }
  auto [t, err] = id < 0 ? std::make_pair(tasks::TaskPtr(), base::Error(tasks::TaskExistance)) : store().GetTask(id);
  if (err) {
    not_found(w);
    return;
  }
  int st = t->t.status();
  bool done = st == tasks::TaskStatus_SOLUTION_ALVL || st == tasks::TaskStatus_DONE || st == tasks::TaskStatus_FAIL;
  w.Header().Set("X-Zolma-Job-State", done ? "done" : "not-done");
  w.Header().Set("Content-Type", "text/plain");
  w.WriteHeader(200);
  store().CopyLog(t, offset, w, [](int64_t) {});
}

// Break: the token is read as by the other job endpoints (query string
// first, then the headers). A request that names no task in the store gets
// the not-found reply, so that a client learns that nothing was stopped; a
// failure to reach the task's worker is not the client's concern.
void stopjob(ResponseWriter &w, Request &r) {
  int64_t id = jobid_from_req(r, true);
  SRVLOG_INFOF("Stop job token   = %s", token_text(id).c_str());
  if (id < 0 || store().Stop(id).is(tasks::TaskExistance)) {
    not_found(w);
    return;
  }
  w.WriteHeader(200);
}

void version_endpoint(ResponseWriter &w, Request &) {
  std::string body = std::string(version::VersionStr) + "-light/" + global_conf->zolmaver;
  w.Header().Set("Content-Length", std::to_string(body.size()));
  w.Header().Set("Content-Type", "text/plain");
  w.WriteHeader(200);
  w.Write(body);
}

void stats(ResponseWriter &w, Request &) {
  auto [cpu, mem] = store().GetStats();
  base::JsonWriter j;
  j.begin_object().key("cpu-use-pct").value(static_cast<int64_t>(cpu)).key("mem-use-kb").value(mem).end_object();
  w.Header().Set("Content-Length", std::to_string(j.str().size()));
  w.Header().Set("Content-Type", "application/json");
  w.WriteHeader(200);
  w.Write(j.str());
}

// When the server has an access token, a routed request must carry it in
// X-Zolma-Access-Token (first value); otherwise it gets 401 with a fixed
// text. The refusal is logged without any token text.
bool access_granted(ResponseWriter &w, const Request &r) {
  const std::string &secret = global_conf->access_token;
  if (secret.empty()) return true;
  std::vector<std::string> v = r.header.Values("X-Zolma-Access-Token");
  if (!v.empty() && base::secret_equal(secret, v.front())) return true;
  SRVLOG_WARNINGF("Access denied: %s %s from %s: %s access token", r.method.c_str(), r.path.c_str(),
                  r.remote_addr.c_str(), v.empty() ? "missing" : "wrong");
  httpd::Error(w, "Unauthorized", 401);
  return false;
}

using Endpoint = void (*)(ResponseWriter &, Request &);

struct Route {
  const char *path;
  std::vector<const char *> methods;
  Endpoint endpoint;
};

const std::vector<Route> &routes() {
  static const std::vector<Route> table = {
      {"/api/v1/submit", {"POST", "PUT"}, submit},
      {"/api/submit", {"POST", "PUT"}, submit},
      {"/api/v1/submit+solve", {"POST", "PUT"}, submit_and_solve},
      {"/api/submit+solve", {"POST", "PUT"}, submit_and_solve},
      {"/api/v2/update+solve", {"POST", "PUT"}, update_and_solve},
      {"/api/v1/solve", {"GET"}, [](ResponseWriter &w, Request &r) { solve(w, r, false); }},
      {"/api/solve", {"GET"}, [](ResponseWriter &w, Request &r) { solve(w, r, false); }},
      {"/api/v1/solve-background", {"GET"}, [](ResponseWriter &w, Request &r) { solve(w, r, true); }},
      {"/api/solve-background", {"GET"}, [](ResponseWriter &w, Request &r) { solve(w, r, true); }},
      {"/api/v1/solution", {"GET", "HEAD"}, solution},
      {"/api/solution", {"GET", "HEAD"}, solution},
      {"/api/v1/log", {"GET"}, getlog},
      {"/api/log", {"GET"}, getlog},
      {"/api/v1/solverlog", {"GET"}, getlog},
      {"/api/solverlog", {"GET"}, getlog},
      {"/api/v1/break", {"GET"}, stopjob},
      {"/api/break", {"GET"}, stopjob},
      {"/api/v1/version", {"GET"}, version_endpoint},
      {"/api/version", {"GET"}, version_endpoint},
      {"/api/v1/stats", {"GET"}, stats},
  };
  return table;
}

struct PreflightGroup {
  std::vector<const char *> paths;
  const char *methods;
  const char *headers;
  bool submit_expose;
};

const std::vector<PreflightGroup> &preflight_groups() {
  static const std::vector<PreflightGroup> groups = {
      {{"/api/v1/submit", "/api/submit"}, "POST, PUT, OPTIONS", "Content-Type, X-Zolma-Access-Token", true},
      {{"/api/v1/submit+solve", "/api/submit+solve", "/api/v2/update+solve"},
       "POST, PUT, OPTIONS",
       "Content-Type, Accept, X-Zolma-Callback, X-Zolma-Warning-Callback, X-Zolma-Stream, X-Zolma-Job-Token, "
       "X-Zolma-Access-Token",
       false},
      {{"/api/v1/solve", "/api/solve"},
       "GET, OPTIONS",
       "Accept, X-Zolma-Token, X-Zolma-Job-Token, X-Zolma-Callback, X-Zolma-Warning-Callback, X-Zolma-Stream, "
       "X-Zolma-Access-Token",
       false},
      {{"/api/v1/solve-background", "/api/solve-background", "/api/v1/solution", "/api/solution", "/api/v1/log",
        "/api/log", "/api/v1/solverlog", "/api/solverlog", "/api/v1/break", "/api/break", "/api/v1/version",
        "/api/version", "/api/v1/stats"},
       "GET, OPTIONS",
       "X-Zolma-Token, X-Zolma-Job-Token, X-Zolma-Log-Offset, X-Zolma-Access-Token",
       false},
  };
  return groups;
}

void preflight(ResponseWriter &w, const std::string &path) {
  httpd::Headers &h = w.Header();
  for (auto &g : preflight_groups()) {
    for (const char *p : g.paths) {
      if (path != p) continue;
      h.Add("Access-Control-Allow-Methods", g.methods);
      h.Add("Access-Control-Allow-Headers", g.headers);
      if (g.submit_expose) h.Add("Access-Control-Expose-Headers", "X-Zolma-Job-Token, X-Zolma-Token");
      h.Add("Vary", "Accept-Encoding, Origin");
      h.Add("Connection", "Keep-Alive");
      w.WriteHeader(204);
      return;
    }
  }
  w.WriteHeader(204);
}
}  // namespace

void req_handler(ResponseWriter &w, Request &r) {
  SRVLOG_INFOF("Request: %s %s", r.method.c_str(), r.path.c_str());
  w.Header().Add("Access-Control-Allow-Origin", "*");
  w.Header().Add("Access-Control-Expose-Headers",
                 "X-Zolma-Job-Token, X-Zolma-Token, X-Zolma-Res-Code, X-Zolma-Trm-Code, X-Zolma-Job-State, "
                 "X-Zolma-Process-Time, Content-Type");
  if (r.method == "OPTIONS") {
    preflight(w, r.path);
    return;
  }
  if (r.path == "/api/v2/update+solve") SRVLOG_DEBUGF("req.URL.Path = %s", r.path.c_str());
  for (const Route &route : routes()) {
    if (r.path != route.path) continue;
    for (const char *m : route.methods) {
      if (r.method == m) {
        global_conf->headers.Apply(w.Header());
        if (access_granted(w, r)) route.endpoint(w, r);
        return;
      }
    }
    w.WriteHeader(405);
    return;
  }
  not_found(w);
}

}  // namespace quorvane
