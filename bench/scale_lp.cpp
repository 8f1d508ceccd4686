// The default optimizer on generated linear problems of growing size:
// transportation problems (S supplies as <= rows, T demands as = rows, S*T
// arcs) and random equality problems (min c'x, Ax = b, x >= 0, K entries per
// column, feasible and bounded by construction). Each problem is generated
// here, written once as an MPS file to a scratch folder, and solved from
// that file in a child process of its own, so that the wall time and the
// peak resident memory are the solve's alone; beside it, when installed,
// Debian's `clp` reads the same file (its own choice of method, and with
// -barrier its interior point).
//
// The table gives per problem: rows, columns, nonzeros, the status of the
// basic solution (the interior one when there is no basis), its objective,
// the interior-point iterations, the seconds of presolve, interior point and
// basis identification, the optimizer's seconds, the child's wall seconds
// (reading included) and peak memory, then each peer's status, objective,
// iterations, seconds and peak memory, the relative difference of the
// objectives and our seconds and peak memory over the peer's, and the
// machine's one-minute load average when the problem started (other work
// on the machine shows in the seconds).
//
// The goals at 10^5 to 10^6 columns: a basic solution, no more time than
// clp -solve, at most twice its peak memory, and time that grows no faster
// than the problem along the ladder.
//
// Problems are named transport:S:T and random:M:N:K; without names the run
// takes the ladder transport 100x1000, 300x300, 500x500, 700x700,
// 1000x1000, 1500x1000 and random 2000x100000x4, 5000x300000x4,
// 5000x1000000x4.
//
// Usage: bench_scale_lp [-t SECONDS] [-nopeer] [-barrier] [-seed N]
//        [-d NAME VALUE]... [-dir FOLDER] [PROBLEM ...]
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "peer.h"
#include "zolma.h"

namespace {

struct Problem {
  std::string name;
  bool transport = true;
  int a = 0, b = 0, k = 0;  // S, T or M, N, K
};

struct Outcome : ChildRun {
  std::string status = "none";
  double objective = NAN;
  long iterations = 0;
  double presolve = 0.0, intpnt = 0.0, bi = 0.0, optimizer = 0.0;
};

bool parseproblem(const std::string &text, Problem *p)
{
  int a = 0, b = 0, k = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "transport:%d:%d%c", &a, &b, &tail) == 2 && a > 0 && b > 0) {
    *p = {text, true, a, b, 0};
    return true;
  }
  if (std::sscanf(text.c_str(), "random:%d:%d:%d%c", &a, &b, &k, &tail) == 3 && a > 0 && b > 0 &&
      k > 0 && k <= a) {
    *p = {text, false, a, b, k};
    return true;
  }
  return false;
}

// The column-wise data of a generated problem.
struct Data {
  int rows = 0, cols = 0;
  std::vector<int64_t> ptr;
  std::vector<int32_t> sub;
  std::vector<double> val, c;
  std::vector<int32_t> bk;
  std::vector<double> bl, bu;
};

void transport(int s, int t, uint64_t seed, Data *d)
{
  std::mt19937_64 rnd(seed);
  std::uniform_int_distribution<int> supply(50, 150), cost(1, 100);
  std::vector<double> sup(s);
  double total = 0.0;
  for (double &v : sup) total += v = supply(rnd);
  d->rows = s + t;
  d->cols = s * t;
  d->ptr.assign(1, 0);
  for (int i = 0; i < s; ++i)
    for (int j = 0; j < t; ++j) {
      d->c.push_back(cost(rnd));
      d->sub.push_back(i);
      d->sub.push_back(s + j);
      d->val.push_back(1.0);
      d->val.push_back(1.0);
      d->ptr.push_back(static_cast<int64_t>(d->sub.size()));
    }
  const double each = std::floor(total / t);
  for (int i = 0; i < s; ++i)
    d->bk.push_back(ZLM_BK_UP), d->bl.push_back(0.0), d->bu.push_back(sup[i]);
  for (int j = 0; j < t; ++j) {
    const double dem = j == 0 ? total - each * (t - 1) : each;
    d->bk.push_back(ZLM_BK_FX), d->bl.push_back(dem), d->bu.push_back(dem);
  }
}

void randomlp(int m, int n, int per, uint64_t seed, Data *d)
{
  std::mt19937_64 rnd(seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), x0(0.5, 2.0), slack(0.1, 1.0);
  std::uniform_int_distribution<int> row(0, m - 1);
  std::vector<double> y0(m), b(m, 0.0);
  for (double &v : y0) v = unit(rnd);
  d->rows = m;
  d->cols = n;
  d->ptr.assign(1, 0);
  std::vector<char> taken(m, 0);
  for (int j = 0; j < n; ++j) {
    const double x = x0(rnd);
    double s = 0.0;
    const size_t first = d->sub.size();
    while (static_cast<int>(d->sub.size() - first) < per) {
      const int i = row(rnd);
      if (taken[i]) continue;
      taken[i] = 1;
      const double v = unit(rnd);
      d->sub.push_back(i);
      d->val.push_back(v);
      b[i] += v * x;
      s += v * y0[i];
    }
    for (size_t q = first; q < d->sub.size(); ++q) taken[d->sub[q]] = 0;
    d->c.push_back(s + slack(rnd));
    d->ptr.push_back(static_cast<int64_t>(d->sub.size()));
  }
  for (int i = 0; i < m; ++i)
    d->bk.push_back(ZLM_BK_FX), d->bl.push_back(b[i]), d->bu.push_back(b[i]);
}

// Generates a problem and writes it as an MPS file; false on failure.
bool writeproblem(const Problem &p, uint64_t seed, const std::string &path, Data *d)
{
  if (p.transport)
    transport(p.a, p.b, seed, d);
  else
    randomlp(p.a, p.b, p.k, seed, d);
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  if (ZLM_makeenv(&env, nullptr) != 0 || ZLM_maketask(env, 0, 0, &task) != 0) return false;
  bool ok = ZLM_appendcons(task, d->rows) == 0 && ZLM_appendvars(task, d->cols) == 0 &&
            ZLM_putcslice(task, 0, d->cols, d->c.data()) == 0 &&
            ZLM_putvarboundsliceconst(task, 0, d->cols, ZLM_BK_LO, 0.0, 0.0) == 0 &&
            ZLM_putconboundslice(task, 0, d->rows, d->bk.data(), d->bl.data(), d->bu.data()) == 0 &&
            ZLM_putacolslice64(task, 0, d->cols, d->ptr.data(), d->ptr.data() + 1, d->sub.data(),
                               d->val.data()) == 0;
  ok = ok && ZLM_writedata(task, path.c_str()) == 0;
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
  return ok;
}

const char *solstaname(int32_t s)
{
  switch (s) {
  case ZLM_SOL_STA_OPTIMAL: return "OPTIMAL";
  case ZLM_SOL_STA_PRIM_INFEAS_CER: return "PRIMAL_INFEASIBLE_CER";
  case ZLM_SOL_STA_DUAL_INFEAS_CER: return "DUAL_INFEASIBLE_CER";
  case ZLM_SOL_STA_PRIM_AND_DUAL_FEAS: return "PRIMAL_AND_DUAL_FEASIBLE";
  default: return "UNKNOWN";
  }
}

std::vector<std::pair<std::string, std::string>> g_params;

// One solve of the file through the library (in the child): "STATUS BASIC
// OBJ ITER PRESOLVE INTPNT BI OPTIMIZER".
std::string solve(const std::string &path, double limit)
{
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  if (ZLM_makeenv(&env, nullptr) != 0 || ZLM_maketask(env, 0, 0, &task) != 0) return "none";
  ZLM_putdouparam(task, ZLM_DPAR_OPTIMIZER_MAX_TIME, limit);
  for (const auto &[name, value] : g_params) ZLM_putparam(task, name.c_str(), value.c_str());
  std::string answer = "none";
  if (ZLM_readdata(task, path.c_str()) == 0) {
    int32_t trm = 0, solsta = ZLM_SOL_STA_UNKNOWN, iters = 0;
    ZLM_optimizetrm(task, &trm);
    ZLMbooleant basic = 0;
    ZLM_solutiondef(task, ZLM_SOL_BAS, &basic);
    const int32_t which = basic ? ZLM_SOL_BAS : ZLM_SOL_ITR;
    double obj = NAN, presolve = 0.0, intpnt = 0.0, bi = 0.0, total = 0.0;
    ZLM_getsolsta(task, which, &solsta);
    ZLM_getprimalobj(task, which, &obj);
    ZLM_getintinf(task, ZLM_IINF_INTPNT_ITER, &iters);
    ZLM_getdouinf(task, ZLM_DINF_PRESOLVE_TIME, &presolve);
    ZLM_getdouinf(task, ZLM_DINF_INTPNT_TIME, &intpnt);
    ZLM_getdouinf(task, ZLM_DINF_BI_TIME, &bi);
    ZLM_getdouinf(task, ZLM_DINF_OPTIMIZER_TIME, &total);
    char line[256];
    std::snprintf(line, sizeof line, "%s %s %.12e %d %.4f %.4f %.4f %.4f", solstaname(solsta),
                  basic ? "bas" : "itr", obj, iters, presolve, intpnt, bi, total);
    answer = line;
  }
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
  return answer;
}

void parse(const std::string &line, Outcome *o)
{
  char status[64] = "none", kind[8] = "";
  if (std::sscanf(line.c_str(), "%63s %7s %lf %ld %lf %lf %lf %lf", status, kind, &o->objective,
                  &o->iterations, &o->presolve, &o->intpnt, &o->bi, &o->optimizer) >= 1) {
    o->status = status;
    if (!std::strcmp(kind, "itr")) o->status += "(itr)";
  }
}

// clp on the file with the given method: "STATUS OBJ ITER".
std::string clpsolve(const std::string &path, const std::string &method)
{
  const std::string text = runpeer("clp " + path + " " + method + " 2>&1");
  double obj = NAN;
  long iters = 0;
  if (clpoptimal(text, &obj, &iters)) {
    char line[128];
    std::snprintf(line, sizeof line, "OPTIMAL x %.12e %ld", obj, iters);
    return line;
  }
  return "UNKNOWN x nan 0";
}

// The peer's figures, the relative difference of the objectives and our
// seconds and peak memory over the peer's (a peer that ran out of time
// has no ratios).
void printpeer(const char *name, const Outcome &p, const Outcome &ours)
{
  const double rel =
      std::fabs(p.objective - ours.objective) / std::max(1.0, std::fabs(p.objective));
  const bool ran = !p.timedout && p.seconds > 0.0 && p.megabytes > 0.0;
  std::printf(" | %-12s %-8s %17.10e %6ld %8.2f %8.1f %8.1e %6.2f %6.2f", name,
              p.timedout ? "time" : p.status.c_str(), p.objective, p.iterations, p.seconds,
              p.megabytes, rel, ran ? ours.seconds / p.seconds : NAN,
              ran ? ours.megabytes / p.megabytes : NAN);
}

}  // namespace

int main(int argc, char **argv)
{
  double limit = 600.0;
  bool peers = true, barrier = false;
  uint64_t seed = 1;
  std::string dir;
  std::vector<Problem> problems;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-t") && i + 1 < argc)
      limit = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "-nopeer"))
      peers = false;
    else if (!std::strcmp(argv[i], "-barrier"))
      barrier = true;
    else if (!std::strcmp(argv[i], "-seed") && i + 1 < argc)
      seed = std::strtoull(argv[++i], nullptr, 10);
    else if (!std::strcmp(argv[i], "-dir") && i + 1 < argc)
      dir = argv[++i];
    else if (!std::strcmp(argv[i], "-d") && i + 2 < argc) {
      g_params.emplace_back(argv[i + 1], argv[i + 2]);
      i += 2;
    } else {
      Problem p;
      if (!parseproblem(argv[i], &p)) {
        std::fprintf(stderr,
                     "usage: %s [-t SECONDS] [-nopeer] [-barrier] [-seed N] [-d NAME VALUE]... "
                     "[-dir FOLDER] [transport:S:T | random:M:N:K ...]\n",
                     argv[0]);
        return 2;
      }
      problems.push_back(p);
    }
  }
  if (problems.empty())
    for (const char *name :
         {"transport:100:1000", "transport:300:300", "transport:500:500", "transport:700:700",
          "transport:1000:1000", "transport:1500:1000", "random:2000:100000:4",
          "random:5000:300000:4", "random:5000:1000000:4"}) {
      Problem p;
      parseproblem(name, &p);
      problems.push_back(p);
    }
  const bool scratch = dir.empty();
  if (scratch) dir = "/tmp/bench_scale_lp_" + std::to_string(getpid());
  mkdir(dir.c_str(), 0755);
  const bool clp = peers && peeronpath("clp");
  std::printf("%-22s %7s %8s %9s %-14s %17s %4s %7s %7s %7s %7s %8s %8s", "problem", "rows", "cols",
              "nonzeros", "status", "objective", "iter", "presol", "intpnt", "basisid", "optim",
              "seconds", "peak MB");
  if (clp)
    for (int k = 0; k < (barrier ? 2 : 1); ++k)
      std::printf(" | %-12s %-8s %17s %6s %8s %8s %8s %6s %6s", "peer", "status", "objective",
                  "iter", "seconds", "peak MB", "rel.diff", "t/peer", "MB/peer");
  std::printf(" | load\n");
  int failed = 0;
  for (const Problem &p : problems) {
    const std::string path = dir + "/scale_lp.mps";
    double load = 0.0;
    if (getloadavg(&load, 1) != 1) load = NAN;
    Data data;
    if (!writeproblem(p, seed, path, &data)) {
      std::printf("%-22s could not be generated\n", p.name.c_str());
      ++failed;
      continue;
    }
    const int rows = data.rows, cols = data.cols;
    const long nnz = static_cast<long>(data.sub.size());
    data = Data();
    std::string line;
    Outcome o = inchild<Outcome>(
        limit + 10.0, [&] { return solve(path, limit); }, &line);
    parse(line, &o);
    if (o.status != "OPTIMAL") ++failed;
    std::printf("%-22s %7d %8d %9ld %-14s %17.10e %4ld %7.2f %7.2f %7.2f %7.2f %8.2f %8.1f",
                p.name.c_str(), rows, cols, nnz, o.timedout ? "time" : o.status.c_str(),
                o.objective, o.iterations, o.presolve, o.intpnt, o.bi, o.optimizer, o.seconds,
                o.megabytes);
    if (clp) {
      for (const char *method : {"-solve", "-barrier"}) {
        if (!barrier && !std::strcmp(method, "-barrier")) continue;
        std::string peerline;
        Outcome c = inchild<Outcome>(
            limit + 10.0, [&] { return clpsolve(path, method); }, &peerline);
        parse(peerline, &c);
        printpeer(!std::strcmp(method, "-solve") ? "clp -solve" : "clp -barrier", c, o);
      }
    }
    std::printf(" | load %.1f\n", load);
    std::fflush(stdout);
    unlink(path.c_str());
  }
  if (scratch) rmdir(dir.c_str());
  return failed > 0 ? 1 : 0;
}
