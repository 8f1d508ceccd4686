// Benchmark of the classic simplex on a folder of LP files with published
// optima (INDEX.tsv: file, reference, source): each instance is read through
// the library, solved by the classic dual or primal simplex (or both), and
// printed with the verdict (ok within 1e-9 relative of the reference, else
// WRONG or fail; an optimum without m basic status keys fails as
// NO_BASIS), the objective, the iterations, the time and the time per
// iteration. Beside each run Debian's clp (never linked) solves the same
// file with the same simplex variant, timed as a whole program.
//
// The last lines give the shifted geometric mean of the times (shift 1 s)
// of each variant and of clp, over the instances that both solved (with
// -nopeer: that ours solved), and the number of those instances.
//
// Run it with OPENBLAS_NUM_THREADS=1: the simplex uses no BLAS threads, and
// the idle pool that OpenBLAS otherwise starts on every core spins at first
// and takes processor time from the timed runs on a loaded machine.
//
// With -select N the primal simplex prices by select method N (1 to 10)
// in the classic iteration; without, the method is chosen automatically.
// With -feasrun N a cold primal run first looks for a feasible basis (1 or
// 2 on implied bounds, 3 by the dual simplex without costs); with -dupvec
// it first solves the problem with its duplicate columns merged, or, with
// -select N, the classic iteration's phase two takes the long step over
// the groups of duplicate columns. With -crash N the primal simplex's crash
// percentage is N (0: no crash; without it, the library's default).
//
// Usage: bench_classic_simplex FOLDER [-dual|-primal] [-sift|-nosift] [-select N] [-feasrun N]
//        [-crash N] [-dupvec] [-dualloop N] [-compress N] [-nopeer]
//        [NAME ...]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "peer.h"
#include "readproblem.h"
#include "simplex/dsimplex.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

struct Entry {
  std::string file, reference;
};

std::vector<Entry> readindex(const std::string &folder)
{
  std::vector<Entry> out;
  std::ifstream in(folder + "/INDEX.tsv");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Entry e;
    if (std::getline(fields, e.file, '\t') && std::getline(fields, e.reference, '\t'))
      out.push_back(e);
  }
  return out;
}

// The LP of a task: A by columns and the bounds and costs.
struct Lp {
  int32_t m = 0, n = 0, sense = ZLM_OBJECTIVE_SENSE_MINIMIZE;
  double cfix = 0.0;
  std::vector<double> c, blc, buc, blx, bux, value;
  std::vector<int32_t> bkc, bkx, index;
  std::vector<int64_t> begin, end;
};

bool readlp(const std::string &path, Lp *lp)
{
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  if (ZLM_makeenv(&env, nullptr) != 0) return false;
  bool ok = ZLM_maketask(env, 0, 0, &task) == 0 && readproblem(task, path);
  int32_t nnz = 0;
  ok = ok && ZLM_getnumcon(task, &lp->m) == 0 && ZLM_getnumvar(task, &lp->n) == 0 &&
       ZLM_getobjsense(task, &lp->sense) == 0 && ZLM_getcfix(task, &lp->cfix) == 0 &&
       ZLM_getnumanz(task, &nnz) == 0;
  if (ok) {
    const int32_t m = lp->m, n = lp->n;
    lp->c.resize(n);
    lp->blx.resize(n);
    lp->bux.resize(n);
    lp->bkx.resize(n);
    lp->blc.resize(m);
    lp->buc.resize(m);
    lp->bkc.resize(m);
    if (n > 0)
      ok = ZLM_getc(task, lp->c.data()) == 0 &&
           ZLM_getvarboundslice(task, 0, n, lp->bkx.data(), lp->blx.data(), lp->bux.data()) == 0;
    if (ok && m > 0)
      ok = ZLM_getconboundslice(task, 0, m, lp->bkc.data(), lp->blc.data(), lp->buc.data()) == 0;
    std::vector<int32_t> si(nnz), sj(nnz);
    std::vector<double> sv(nnz);
    if (ok && nnz > 0) ok = ZLM_getatrip(task, nnz, si.data(), sj.data(), sv.data()) == 0;
    std::vector<int64_t> count(n + 1, 0);
    for (int32_t t = 0; t < nnz; ++t) ++count[sj[t] + 1];
    for (int32_t j = 0; j < n; ++j) count[j + 1] += count[j];
    lp->begin.assign(count.begin(), count.end() - 1);
    lp->end.assign(count.begin() + 1, count.end());
    lp->index.assign(nnz + 1, 0);
    lp->value.assign(nnz + 1, 0.0);
    std::vector<int64_t> fill(count.begin(), count.end() - 1);
    for (int32_t t = 0; t < nnz; ++t) {
      const int64_t p = fill[sj[t]]++;
      lp->index[p] = si[t];
      lp->value[p] = sv[t];
    }
    lp->begin.push_back(0);
    lp->end.push_back(0);
  }
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
  return ok;
}

struct Result {
  std::string status = "fail";
  double objective = NAN;
  long iterations = 0;
  double seconds = 0.0;
};

// The primal simplex's sifting: 0 by the problem's shape, 1 whenever the
// problem is wider than tall, -1 never.
int32_t siftmode = 0;
// The primal simplex's select method (0 automatic).
int32_t selectmethod = 0;
// The primal simplex's feasibility-first run (-feasrun N): 0 none, 1 or 2
// on implied bounds, 3 the dual simplex without costs.
int32_t feasrun = 0;
// The primal simplex's crash percentage (-crash N; -1 the default).
int32_t crashpct = -1;
// The primal simplex's duplicate-vector run (-dupvec): 0 none, 1 on a cold
// start.
int32_t dupvec = 0;
// The dual simplex's loop (-dualloop N): 0 the engine, 1 the loop over the
// update routines.
int32_t dualloop = 0;
// The dual simplex's compressed start of a cold run (-compress N): 0 none,
// 1 boxed items at zero, 2 random boxes first, 3 one-sided bounds and the
// primal simplex first.
int32_t compress = 0;

Result ours(const Lp &lp, int32_t optimizer)
{
  Result r;
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!sys) return r;
  std::vector<int64_t> begin(lp.begin), end(lp.end);
  std::vector<int32_t> index(lp.index);
  std::vector<double> value(lp.value);
  spmatt *a = spmat_createover(sys, nullptr, std::max(lp.n, 1), std::max(lp.m, 1), lp.n, lp.m, 0,
                               static_cast<int64_t>(index.size()), begin.data(), end.data(),
                               index.data(), value.data());
  const double sgn = lp.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  std::vector<double> c(lp.c);
  for (double &v : c) v *= sgn;
  simplexprobt prob{lp.m,          lp.n,          a,
                    nullptr,       c.data(),      sgn * lp.cfix,
                    lp.bkc.data(), lp.blc.data(), lp.buc.data(),
                    lp.bkx.data(), lp.blx.data(), lp.bux.data()};
  std::vector<int32_t> skc(lp.m), skx(lp.n);
  std::vector<double> xc(lp.m), y(lp.m), slc(lp.m), suc(lp.m), xx(lp.n), slx(lp.n), sux(lp.n);
  simplexsolt sol{0,          0,          skc.data(), skx.data(), xc.data(), xx.data(), y.data(),
                  slc.data(), suc.data(), slx.data(), sux.data(), nullptr,   0.0,       0.0};
  simplexparamt par;
  simplex_default_settings(&par);
  par.optimizer = optimizer;
  par.sift = siftmode;
  par.select_method[1] = selectmethod;
  par.feasrun = feasrun;
  if (crashpct >= 0) par.crash[1] = crashpct;
  par.colprep = dupvec;
  par.dual_loop = dualloop;
  par.compress = compress;
  simplexstatt stat;
  simplex_stat_init(sys, &stat);
  const auto t0 = std::chrono::steady_clock::now();
  simplex_optimize(sys, &par, &stat, &prob, 0, &sol);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.iterations = stat.iter[2];
  // An optimum is reported with a basis: exactly m basic status keys.
  const auto basic = std::count(skc.begin(), skc.end(), ZLM_SK_BAS) +
                     std::count(skx.begin(), skx.end(), ZLM_SK_BAS);
  if (sol.solsta == 1 && basic != lp.m) {
    r.status = "NO_BASIS";
  } else if (sol.solsta == 1) {
    r.status = "OPTIMAL";
    r.objective = sgn * sol.primobj;
  } else if (sol.solsta == 5) {
    r.status = "PRIM_INFEAS_CER";
  } else if (sol.solsta == 6) {
    r.status = "DUAL_INFEAS_CER";
  } else {
    r.status = "trm " + std::to_string(stat.trmcode);
  }
  spmat_destroy(&a);
  sysenv_destroy(&sys);
  return r;
}

Result clp(const std::string &path, int32_t optimizer)
{
  Result r;
  const std::string plain = "/tmp/bench_classic_simplex_" + std::to_string(getpid()) + ".mps";
  runpeer("gzip -dc '" + path + "' > " + plain);
  const auto t0 = std::chrono::steady_clock::now();
  const std::string text =
      runpeer("clp " + plain + (optimizer == 1 ? " -primalsimplex" : " -dualsimplex") + " 2>&1");
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::remove(plain.c_str());
  std::smatch match;
  const std::regex re("Optimal objective ([-+0-9.eE]+) - ([0-9]+) iterations");
  if (std::regex_search(text, match, re)) {
    r.status = "OPTIMAL";
    r.objective = std::atof(match[1].str().c_str());
    r.iterations = std::atol(match[2].str().c_str());
  }
  return r;
}

bool onpath(const char *program)
{
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::string verdict(const Result &r, const std::string &reference)
{
  if (r.status != "OPTIMAL") return "fail";
  const double ref = std::atof(reference.c_str());
  return std::fabs(r.objective - ref) <= 1e-9 * std::max(1.0, std::fabs(ref)) ? "ok" : "WRONG";
}

struct Mean {
  double logsum = 0.0;
  int count = 0;
  void add(double seconds)
  {
    logsum += std::log(seconds + 1.0);
    ++count;
  }
  double value() const { return count ? std::exp(logsum / count) - 1.0 : 0.0; }
};

}  // namespace

int main(int argc, char **argv)
{
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s FOLDER [-dual|-primal] [-sift|-nosift] [-select N] [-feasrun N] "
                 "[-crash N] [-dupvec] [-dualloop N] [-compress N] "
                 "[-nopeer] "
                 "[NAME ...]\n",
                 argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  std::vector<int32_t> variants = {2, 1};
  bool peers = onpath("clp");
  std::vector<std::string> names;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-dual"))
      variants = {2};
    else if (!std::strcmp(argv[i], "-primal"))
      variants = {1};
    else if (!std::strcmp(argv[i], "-sift"))
      siftmode = 1;
    else if (!std::strcmp(argv[i], "-nosift"))
      siftmode = -1;
    else if (!std::strcmp(argv[i], "-select") && i + 1 < argc)
      selectmethod = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "-dualloop") && i + 1 < argc)
      dualloop = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "-compress") && i + 1 < argc)
      compress = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "-feasrun") && i + 1 < argc)
      feasrun = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "-crash") && i + 1 < argc)
      crashpct = std::max(std::atoi(argv[++i]), 0);
    else if (!std::strcmp(argv[i], "-dupvec"))
      dupvec = 1;
    else if (!std::strcmp(argv[i], "-nopeer"))
      peers = false;
    else
      names.push_back(argv[i]);
  }
  std::printf("%-16s %-7s %-6s %-10s %19s %19s %7s %9s %10s\n", "instance", "variant", "verdict",
              "status", "objective", "reference", "iter", "seconds", "us/iter");
  Mean mean[2][2];
  for (const Entry &e : readindex(folder)) {
    if (!names.empty() && std::find(names.begin(), names.end(), e.file) == names.end() &&
        std::find(names.begin(), names.end(), e.file.substr(0, e.file.find('.'))) == names.end())
      continue;
    Lp lp;
    const std::string path = folder + "/" + e.file;
    const bool read = readlp(path, &lp);
    for (int32_t v : variants) {
      const char *vname = v == 1 ? "primal" : "dual";
      const int slot = v == 1 ? 1 : 0;
      const Result r = read ? ours(lp, v) : Result{};
      std::printf("%-16s %-7s %-6s %-10s %19.10e %19s %7ld %9.3f %10.1f\n", e.file.c_str(), vname,
                  verdict(r, e.reference).c_str(), r.status.c_str(), r.objective,
                  e.reference.c_str(), r.iterations, r.seconds,
                  r.iterations ? 1e6 * r.seconds / r.iterations : 0.0);
      if (!peers && r.status == "OPTIMAL") mean[slot][0].add(r.seconds);
      if (peers) {
        const Result p = clp(path, v);
        if (r.status == "OPTIMAL" && p.status == "OPTIMAL") {
          mean[slot][0].add(r.seconds);
          mean[slot][1].add(p.seconds);
        }
        std::printf("%-16s %-7s %-6s %-10s %19.10e %19s %7ld %9.3f %10.1f\n", "  clp", vname,
                    verdict(p, e.reference).c_str(), p.status.c_str(), p.objective,
                    e.reference.c_str(), p.iterations, p.seconds,
                    p.iterations ? 1e6 * p.seconds / p.iterations : 0.0);
      }
      std::fflush(stdout);
    }
  }
  for (int32_t v : variants) {
    const int slot = v == 1 ? 1 : 0;
    std::printf("shifted geometric mean (1 s), %s, %d instances: ours %.3f s",
                v == 1 ? "primal" : "dual", mean[slot][0].count, mean[slot][0].value());
    if (peers) std::printf(", clp %.3f s", mean[slot][1].value());
    std::printf("\n");
  }
  return 0;
}
