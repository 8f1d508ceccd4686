// The `quorvanelight` program: options, the worker and converter paths, the
// worker's version, the worker command line with its limits, the task store,
// the access token, the listener (HTTP or HTTPS), the log file, and the end
// of serving on the termination signal.
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/flags.h"
#include "base/process.h"
#include "httpd/server.h"
#include "quorvane.h"
#include "serverlog/serverlog.h"

namespace {

struct Options {
  std::string hostname;
  int port = 0;
  int max_task = 2;
  std::string certdir;
  std::string zolmapipe;
  std::string resmorph;
  std::string logfile;
  int64_t item_limit = 0;
  int64_t nonzero_limit = 0;
  std::string tls_min_ver = "1.2";
  int64_t size_limit = 16777216;
  int64_t mem_limit = 0;
  int64_t time_limit = 0;
  int64_t cputime_limit = 0;
  int64_t tick_limit = 0;
  int solver_threads = 0;
  quorvane::HTTPHeaders headers;
  double timeout = 1;
  double solver_timeout = 5;
  double body_timeout = 60;
  double idle_timeout = 60;
  bool debug = false;
  bool verbose = false;
  std::string access_token;
};

// The environment variable that may hold the access token, so that the
// secret need not stand on the command line.
constexpr const char *kAccessTokenEnv = "QUORVANE_ACCESS_TOKEN";

// Takes the access token out of the environment, so that the worker and
// converter processes do not inherit it.
std::string take_access_token_from_env() {
  const char *v = std::getenv(kAccessTokenEnv);
  std::string token = v ? v : "";
  unsetenv(kAccessTokenEnv);
  return token;
}

// Blanks out the value of -accesstoken in the program's arguments, so that
// the process list no longer shows it once the options have been read.
void scrub_access_token_args(int argc, char **argv) {
  static const char kName[] = "accesstoken";
  const size_t len = sizeof kName - 1;
  for (int i = 1; i < argc; ++i) {
    char *a = argv[i];
    if (a[0] != '-') continue;
    a += a[1] == '-' ? 2 : 1;
    if (std::strncmp(a, kName, len) != 0) continue;
    char *value = nullptr;
    if (a[len] == '\0' && i + 1 < argc) {
      value = argv[++i];
    } else if (a[len] == '=') {
      value = a + len + 1;
    }
    if (value) std::memset(value, 'x', std::strlen(value));
  }
}

// A token that a request header can carry unchanged: printable ASCII, no
// blank at either end (header values lose those).
bool valid_access_token(const std::string &t) {
  for (char c : t)
    if (c < 0x20 || c > 0x7e) return false;
  return t.empty() || (t.front() != ' ' && t.back() != ' ');
}

std::string dir_of(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool is_executable(const std::string &path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0; }

// Where the build put the worker and the converter; an installed server
// finds them beside itself instead.
#ifdef QUORVANE_BUILD_ZOLMAPIPE
constexpr const char *kBuildZolmapipe = QUORVANE_BUILD_ZOLMAPIPE;
constexpr const char *kBuildResmorph = QUORVANE_BUILD_RESMORPH;
#else
constexpr const char *kBuildZolmapipe = "";
constexpr const char *kBuildResmorph = "";
#endif

// A program that was not given by its option: the default path when an
// executable is there, else the build's copy when that one is, else the
// default path (whose start then fails with a message naming the option).
std::string located(const std::string &dflt, const char *built) {
  if (is_executable(dflt) || !is_executable(built)) return dflt;
  return built;
}

// The default program paths: beside the server's own executable.
void default_paths(Options &o) {
  o.zolmapipe = "zolmapipe";
  o.resmorph = "resmorph";
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n < 0) {
    SRVLOG_WARNINGF("Failed to get executable path: %s", base::Error::from_errno("", errno).text().c_str());
    return;
  }
  std::string exe(buf, static_cast<size_t>(n));
  if (exe.empty() || exe[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) {
      exe = std::string(cwd) + "/" + exe;
    } else {
      SRVLOG_WARNINGF("Failed to get working dir: %s", base::Error::from_errno("", errno).text().c_str());
    }
  }
  std::string dir = dir_of(exe);
  o.zolmapipe = dir + "/zolmapipe";
  o.resmorph = dir + "/resmorph";
}

void define_flags(base::FlagSet &fs, Options &o) {
  fs.add_string("hostname", &o.hostname, "Server host name");
  fs.add_int("port", &o.port, "Port to listen to");
  fs.add_int("max-task", &o.max_task, "Maximum number of tasks to store");
  fs.add_string("certdir", &o.certdir, "Enable SSL, cert.pem and key.pem in this dir");
  fs.add_string("zolmapipe", &o.zolmapipe, "zolmapipe binary");
  fs.add_string("resmorph", &o.resmorph, "resmorph binary");
  fs.add_string("logfile", &o.logfile, "Server log file");
  fs.add_int64("item-limit", &o.item_limit, "Maximum number of 'items' in the task (vars+cons+acc elements+...)");
  fs.add_int64("nonzero-limit", &o.nonzero_limit, "Maximum number of nonzeros in the task (anz+baranz+fnz+...)");
  fs.add_string("tls-min-ver", &o.tls_min_ver, "Minimum TLS server version, currently 1.0, 1.1, 1.2 or 1.3");
  fs.add_int64("size-limit", &o.size_limit, "Maximum task file size in bytes to accept");
  fs.add_int64("mem-limit", &o.mem_limit, "Maximum amount of memory the solver process is allowed");
  fs.add_int64("time-limit", &o.time_limit, "Maximum wall-clock time the solver process is allowed");
  fs.add_int64("cputime-limit", &o.cputime_limit, "Maximum total cpu-time the solver process is allowed");
  fs.add_int64("tick-limit", &o.tick_limit, "Maximum number of ticks allowed for solving");
  fs.add_int("solver-threads", &o.solver_threads, "Maximum number of threads used by the solver");
  fs.add_repeated(
      "http-header", [&o](const std::string &v) { o.headers.Set(v); },
      "HTTP server headers. Example: -http-header 'Server-Header: some-value'. May be used any number of times.");
  fs.add_double("timeout", &o.timeout, "Default timeout in seconds for submitted and solved tasks until they are deleted");
  fs.add_double("solver-timeout", &o.solver_timeout, "Default timeout in seconds for solving a job");
  fs.add_double("body-timeout", &o.body_timeout,
                "Seconds a request body may stall before the request is refused; 0: no limit");
  fs.add_double("idle-timeout", &o.idle_timeout,
                "Seconds a connection may wait for the head of its next request before it is "
                "closed; 0: no limit");
  fs.add_bool("debug", &o.debug, "Turn on debugging");
  fs.add_bool("v", &o.verbose, "Turn up log verbosity");
  fs.add_string("accesstoken", &o.access_token,
                std::string("Access token that every request must carry in the header X-Zolma-Access-Token; "
                            "when not given, the environment variable ") +
                    kAccessTokenEnv + "; empty: no check");
}

// The worker's answer to "--version", unchanged.
base::Error worker_version(const std::string &path, std::string &out) {
  base::ChildProcess p({path, "--version"});
  if (base::Error err = p.make_pipe(1)) return err;
  if (base::Error err = p.start()) return err;
  base::FdReader r(p.out_fd());
  base::read_all(r, out);
  return p.wait();
}

base::Duration seconds(double s) {
  return base::Duration(static_cast<int64_t>(s * 1e9));
}

}  // namespace

int main(int argc, char **argv) {
  std::signal(SIGPIPE, SIG_IGN);
  // The termination signal is taken by the watcher thread alone.
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &term, nullptr);

  // Before any thread or child process exists.
  std::string env_access_token = take_access_token_from_env();
  // The solver runs every BLAS call on the thread that makes it, so the
  // thread pool that OpenBLAS starts in each worker only spins, and what it
  // spins counts against the worker's CPU-time limit. The workers start
  // without it unless the operator chose its size.
  setenv("OPENBLAS_NUM_THREADS", "1", 0);

  serverlog::SetLogLevel(serverlog::LogLevelInfo);
  Options o;
  default_paths(o);
  const std::string default_zolmapipe = o.zolmapipe, default_resmorph = o.resmorph;
  base::FlagSet fs("quorvanelight");
  define_flags(fs, o);
  std::string msg;
  int rc = fs.parse(std::vector<std::string>(argv + 1, argv + argc), msg);
  if (rc >= 0) {
    std::fputs(msg.c_str(), stderr);
    return rc;
  }
  scrub_access_token_args(argc, argv);
  const bool zolmapipe_given = o.zolmapipe != default_zolmapipe;
  if (!zolmapipe_given) o.zolmapipe = located(o.zolmapipe, kBuildZolmapipe);
  if (o.resmorph == default_resmorph) o.resmorph = located(o.resmorph, kBuildResmorph);

  static const char *const versions[] = {"1.0", "1.1", "1.2", "1.3"};
  int tls_minor = -1;
  for (int i = 0; i < 4; ++i)
    if (o.tls_min_ver == versions[i]) tls_minor = i;
  if (tls_minor < 0) SRVLOG_FATALF("Invalid TLS verson specified: %s", o.tls_min_ver.c_str());
  if (o.access_token.empty()) o.access_token = env_access_token;
  if (!valid_access_token(o.access_token))
    SRVLOG_FATALF("Invalid access token: only printable ASCII characters, no blank at either end");

  serverlog::SetLogLevel(o.debug ? serverlog::LogLevelDebug
                                 : o.verbose ? serverlog::LogLevelInfo : serverlog::LogLevelWarning);
  SRVLOG_INFOF("--- ZOLMA Minimal Quorvane ---");
  std::string address = o.hostname + ":" + std::to_string(o.port);

  std::string zolmaver;
  if (base::Error err = worker_version(o.zolmapipe, zolmaver)) {
    if (zolmapipe_given)
      SRVLOG_FATALF("Failed to execute zolmapipe: %s", err.text().c_str());
    SRVLOG_FATALF("Failed to execute zolmapipe: %s (the worker program is looked for beside the server, at %s; "
                  "give its path with the option -zolmapipe PATH)",
                  err.text().c_str(), default_zolmapipe.c_str());
  }
  if (!is_executable(o.resmorph))
    SRVLOG_WARNINGF("The converter program %s is not there: solutions are delivered unconverted (give its path "
                    "with the option -resmorph PATH)",
                    o.resmorph.c_str());

  std::vector<std::string> cmd = {o.zolmapipe};
  const std::pair<const char *, int64_t> limits[] = {
      {"--limit-items", o.item_limit},     {"--limit-nonzeros", o.nonzero_limit}, {"--limit-filesize", o.size_limit},
      {"--limit-mem", o.mem_limit},        {"--limit-time", o.time_limit},       {"--limit-cpu-time", o.cputime_limit},
      {"--limit-ticks", o.tick_limit},
  };
  for (auto &[name, value] : limits) {
    if (value > 0) {
      cmd.push_back(name);
      cmd.push_back(std::to_string(value));
    }
  }

  static quorvane::State state;
  state.tasks = tasks::TaskMap::NewTaskMap(o.max_task, o.size_limit, seconds(o.timeout), seconds(o.solver_timeout),
                                           cmd, o.solver_threads);
  state.zolmaver = zolmaver;
  state.resmorphbin = o.resmorph;
  state.headers = o.headers;
  state.filesize_limit = o.size_limit;
  state.access_token = o.access_token;
  quorvane::global_conf = &state;
  if (!state.access_token.empty()) SRVLOG_INFOF("Requests must carry the access token");

  auto [listener, lerr] = httpd::Listener::Listen(address);
  if (lerr) SRVLOG_FATALF("Failed to create listener: %s", lerr.text().c_str());
  httpd::Listener *l = listener.get();
  std::thread([l, term] {
    int sig;
    while (sigwait(&term, &sig) != 0) {
    }
    l->Close();
  }).detach();

  httpd::Server server(quorvane::req_handler, [](const std::string &line) { SRVLOG_PRINTF("%s", line.c_str()); });
  if (o.body_timeout > 0)
    server.set_body_timeout(static_cast<int>(std::min(o.body_timeout * 1000, 2e9)));
  if (o.idle_timeout > 0)
    server.set_idle_timeout(static_cast<int>(std::min(std::max(o.idle_timeout * 1000, 1.0), 2e9)));
  int logfd = -1;
  auto open_log = [&] {
    if (o.logfile.empty() || o.logfile == "-") return;
    logfd = ::open(o.logfile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (logfd >= 0) serverlog::SetOutput(logfd);
  };
  base::Error err;
  if (!o.certdir.empty()) {
    SRVLOG_PRINTF("Listen to HTTPS at %s\n", l->Addr().c_str());
    open_log();
    err = server.ServeTLS(*l, o.certdir + "/cert.pem", o.certdir + "/key.pem", httpd::tls_protocols_from(tls_minor));
  } else {
    SRVLOG_PRINTF("Listen to HTTP at %s\n", l->Addr().c_str());
    open_log();
    err = server.Serve(*l);
  }

  // Serving ends only with an error: report it, then end every worker.
  SRVLOG_PRINTF("%s", err.text().c_str());
  if (logfd >= 0) {
    serverlog::SetOutput(2);
    ::close(logfd);
  }
  l->Close();
  state.tasks->Cleanup();
  _exit(1);
}
