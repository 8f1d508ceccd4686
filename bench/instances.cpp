// Whole-solver benchmark on a folder of problem files with published answers:
// each instance is read and optimized with the default settings in a child
// process of its own, and the table gives, per instance, the verdict, the
// solution status, the objective, the reference, the iterations, the wall
// time, the share of the optimizer's time spent in basis identification
// (BI%) and the child's peak resident memory, then the shifted geometric mean
// of the times (shift 1 s, a failure or a time-out counted at the limit).
//
// Beside each run, in the same program, a peer solver runs on the same
// problem when it is installed (never linked): Debian's `clp` on linear MPS
// files (its own choice of method), `clp -barrier` on QPS files, `cbc` on
// MPS files with integer variables, and `csdp` on the SDPA form of an SDPLIB
// problem, found in a sibling folder FOLDER-sdpa as NAME.dat-s.gz. A problem
// with integer variables is judged by its integer solution.
//
// The folder holds the files and INDEX.tsv (file, reference, source); a
// reference is a number, "infeasible" or "unbounded". Verdicts: ok (within
// the reference's printed digits, at least 1e-6 relative, an integer optimum
// within the default relative gap tolerance 1e-4, or the expected
// certificate), WRONG (an optimal or certificate status that disagrees),
// fail (no usable answer), time.
//
// With -mio a second line per instance gives, for a problem with integer
// variables, the root bound before and after the root cuts, the share of the
// root gap (to the reference) the cuts closed, the seconds to the first
// integer solution and the solved nodes, ours (from the optimizer's debug
// output "dumpcuts" and "heurstats") beside cbc's (from its log), and the
// run ends with their means.
//
// Options: -d NAME VALUE sets a parameter of ours by name (repeatable); a
// linear problem is judged by its basic solution when it has one; with a
// simplex optimizer (the primal-dual simplex included) the simplex
// iterations are reported. -clp OPTION gives
// clp's method on linear MPS files (default -solve, its own choice; e.g.
// -dualsimplex, -primalsimplex).
//
// Usage: bench_instances FOLDER [-t SECONDS] [-shift SECONDS] [-nopeer]
//        [-d NAME VALUE]... [-clp OPTION] [-mio] [NAME ...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "peer.h"
#include "readproblem.h"
#include "zolma.h"

namespace {

struct Entry {
  std::string file, reference;
};

struct Outcome : ChildRun {
  std::string status = "none";
  double objective = NAN;
  long iterations = 0;
  double bishare = 0.0;  // percent of the optimizer's time in basis identification
  // -mio: root bound before and after cuts, seconds to the first integer
  // solution, solved nodes (NaN or -1 when unknown).
  double rootlp = NAN, rootcut = NAN, first = NAN;
  long nodes = -1;
};

std::vector<Entry> readindex(const std::string &folder)
{
  std::vector<Entry> out;
  std::ifstream in(folder + "/INDEX.tsv");
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Entry e;
    if (std::getline(fields, e.file, '\t') && std::getline(fields, e.reference, '\t'))
      out.push_back(e);
  }
  return out;
}

bool endswith(const std::string &s, const std::string &tail)
{
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool mpsfile(const std::string &f)
{
  return f.find(".mps") != std::string::npos || f.find(".QPS") != std::string::npos;
}

const char *solstaname(int32_t s)
{
  switch (s) {
    case ZLM_SOL_STA_OPTIMAL: return "OPTIMAL";
    case ZLM_SOL_STA_PRIM_INFEAS_CER: return "PRIMAL_INFEASIBLE_CER";
    case ZLM_SOL_STA_DUAL_INFEAS_CER: return "DUAL_INFEASIBLE_CER";
    case ZLM_SOL_STA_PRIM_FEAS: return "PRIMAL_FEASIBLE";
    case ZLM_SOL_STA_DUAL_FEAS: return "DUAL_FEASIBLE";
    case ZLM_SOL_STA_PRIM_AND_DUAL_FEAS: return "PRIMAL_AND_DUAL_FEASIBLE";
    case ZLM_SOL_STA_INTEGER_OPTIMAL: return "INTEGER_OPTIMAL";
    default: return "UNKNOWN";
  }
}

std::vector<std::pair<std::string, std::string>> g_params;
std::string g_clpoption = "-solve";
bool g_mio = false;

std::string firstmatch(const std::string &text, const std::regex &re)
{
  std::smatch m;
  return std::regex_search(text, m, re) ? std::string(m[1]) : std::string();
}

// Runs optimize with the process's standard output and error going to a
// scratch file, whose text is returned.
std::string optimizecaptured(ZLMtask_t task)
{
  char name[] = "/tmp/bench_instances_mio_XXXXXX";
  const int fd = mkstemp(name);
  int32_t trm = 0;
  if (fd < 0) {
    ZLM_optimizetrm(task, &trm);
    return "";
  }
  std::fflush(stdout);
  std::fflush(stderr);
  const int out = dup(1), err = dup(2);
  dup2(fd, 1);
  dup2(fd, 2);
  ZLM_optimizetrm(task, &trm);
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(out, 1);
  dup2(err, 2);
  close(out);
  close(err);
  close(fd);
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  unlink(name);
  return text.str();
}

// The -mio figures of our debug output: " rootlp rootcut first" (nan when
// absent), the root bounds turned to the task's sense.
std::string miofigures(const std::string &text, double sign)
{
  const std::regex root("root cuts: rounds [0-9]+ bound ([-+0-9.eEinfa]+) -> ([-+0-9.eEinfa]+)");
  std::smatch m;
  double a = NAN, b = NAN, first = NAN;
  if (std::regex_search(text, m, root)) {
    a = sign * std::strtod(std::string(m[1]).c_str(), nullptr);
    b = sign * std::strtod(std::string(m[2]).c_str(), nullptr);
  }
  const std::string t = firstmatch(text, std::regex("heur first incumbent at ([-0-9.eE]+)"));
  if (!t.empty() && std::strtod(t.c_str(), nullptr) >= 0) first = std::strtod(t.c_str(), nullptr);
  char line[128];
  std::snprintf(line, sizeof line, " %.12e %.12e %.6e", a, b, first);
  return line;
}

// One solve through the library (in the child).
std::string solve(const std::string &path, double limit)
{
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  if (ZLM_makeenv(&env, nullptr) != 0 || ZLM_maketask(env, 0, 0, &task) != 0) return "none";
  ZLM_putdouparam(task, ZLM_DPAR_OPTIMIZER_MAX_TIME, limit);
  for (const auto &[name, value] : g_params) ZLM_putparam(task, name.c_str(), value.c_str());
  std::string answer = "none";
  if (readproblem(task, path)) {
    if (g_mio) ZLM_putstrparam(task, ZLM_SPAR_MIO_DEBUG_STRING, "dumpcuts:heurstats");
    int32_t trm = 0;
    std::string captured;
    if (g_mio)
      captured = optimizecaptured(task);
    else
      ZLM_optimizetrm(task, &trm);
    int32_t solsta = ZLM_SOL_STA_UNKNOWN, iters = 0, numint = 0, optimizer = 0;
    double obj = NAN;
    ZLM_getnumintvar(task, &numint);
    ZLM_getintparam(task, ZLM_IPAR_OPTIMIZER, &optimizer);
    const bool simplex =
        numint == 0 &&
        (optimizer == ZLM_OPTIMIZER_DUAL_SIMPLEX || optimizer == ZLM_OPTIMIZER_PRIMAL_SIMPLEX ||
         optimizer == ZLM_OPTIMIZER_FREE_SIMPLEX || optimizer == ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX);
    // A linear problem is judged by its basic solution when it has one (the
    // simplex's, or the interior point's after basis identification).
    ZLMbooleant basic = 0;
    ZLM_solutiondef(task, ZLM_SOL_BAS, &basic);
    const int32_t which = numint > 0 ? ZLM_SOL_ITG : simplex || basic ? ZLM_SOL_BAS : ZLM_SOL_ITR;
    ZLM_getsolsta(task, which, &solsta);
    ZLM_getprimalobj(task, which, &obj);
    if (simplex) {
      int32_t d = 0, p = 0;
      ZLM_getintinf(task, ZLM_IINF_SIM_DUAL_ITER, &d);
      ZLM_getintinf(task, ZLM_IINF_SIM_PRIMAL_ITER, &p);
      iters = d + p;
    } else {
      ZLM_getintinf(task, numint > 0 ? ZLM_IINF_MIO_NUM_RELAX : ZLM_IINF_INTPNT_ITER, &iters);
    }
    double bi = 0.0, total = 0.0;
    ZLM_getdouinf(task, ZLM_DINF_BI_TIME, &bi);
    ZLM_getdouinf(task, ZLM_DINF_OPTIMIZER_TIME, &total);
    char line[256];
    std::snprintf(line, sizeof line, "%s %.12e %d %.4f", solstaname(solsta), obj, iters,
                  total > 0.0 ? 100.0 * bi / total : 0.0);
    answer = line;
    if (g_mio) {
      int32_t sense = ZLM_OBJECTIVE_SENSE_MINIMIZE, nodes = 0;
      ZLM_getobjsense(task, &sense);
      ZLM_getintinf(task, ZLM_IINF_MIO_NUM_SOLVED_NODES, &nodes);
      answer += miofigures(captured, sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0) + " " +
                std::to_string(nodes);
    }
  }
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
  return answer;
}

bool onpath(const char *program)
{
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::string lastmatch(const std::string &text, const std::regex &re)
{
  std::string found;
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it)
    found = (*it)[1];
  return found;
}

// Whether an MPS file marks integer columns.
bool integerfile(const std::string &path)
{
  const std::string command = "gzip -dcf '" + path + "' | grep -q INTORG";
  return std::system(command.c_str()) == 0;
}

// cbc on an MPS file with integer variables, within the time limit.
std::string cbcpeer(const std::string &folder, const std::string &file, double limit)
{
  const std::string plain = "/tmp/bench_instances_" + std::to_string(getpid()) + ".mps";
  const std::string text =
      runpeer("gzip -dc '" + folder + "/" + file + "' > " + plain + " && cbc " + plain + " -sec " +
              std::to_string(limit) + " -solve -quit 2>&1; rm -f " + plain);
  const std::string obj = lastmatch(text, std::regex("Objective value: *([-+0-9.eE]+)"));
  const std::string nodes = lastmatch(text, std::regex("Enumerated nodes: *([0-9]+)"));
  std::string status = "UNKNOWN";
  if (text.find("Result - Optimal solution found") != std::string::npos) status = "INTEGER_OPTIMAL";
  if (text.find("Result - Problem proven infeasible") != std::string::npos)
    status = "PRIMAL_INFEASIBLE_CER";
  std::string answer =
      status + " " + (obj.empty() ? "nan" : obj) + " " + (nodes.empty() ? "0" : nodes) + " 0";
  if (g_mio) {
    const std::regex root(
        "Cuts at root node changed objective from ([-+0-9.eE]+) to ([-+0-9.eE]+)");
    std::smatch m;
    const bool cut = std::regex_search(text, m, root);
    const std::string first =
        firstmatch(text, std::regex("Integer solution of [^\\n]*\\(([0-9.eE]+) seconds\\)"));
    answer += " " + (cut ? std::string(m[1]) : "nan") + " " + (cut ? std::string(m[2]) : "nan") +
              " " + (first.empty() ? "nan" : first) + " " + (nodes.empty() ? "0" : nodes);
  }
  return answer;
}

// clp's method: the chosen one (its own choice by default) on a linear MPS
// file, its barrier on a quadratic one.
std::string clpmethod(const std::string &file)
{
  return file.find(".mps") != std::string::npos ? " " + g_clpoption : " -barrier";
}

// clp on an MPS or QPS file; cbc on one with integer variables; csdp on the
// SDPA form.
std::string peer(const std::string &folder, const std::string &file, double limit)
{
  const std::string tmp = "/tmp/bench_instances_" + std::to_string(getpid());
  if (mpsfile(file) && integerfile(folder + "/" + file))
    return onpath("cbc") ? cbcpeer(folder, file, limit) : "";
  if (mpsfile(file) && onpath("clp")) {
    const std::string method = clpmethod(file);
    const std::string plain = tmp + ".mps";
    const std::string text = runpeer("gzip -dc '" + folder + "/" + file + "' > " + plain +
                                     " && clp " + plain + method + " 2>&1; rm -f " + plain);
    const std::string obj = lastmatch(text, std::regex("[Oo]bjective (?:value )?([-+0-9.eE]+)"));
    const bool optimal = text.find("Optimal objective") != std::string::npos;
    const std::string iters = lastmatch(text, std::regex("- ([0-9]+) iterations"));
    return (optimal ? "OPTIMAL " : "UNKNOWN ") + (obj.empty() ? "nan" : obj) + " " +
           (iters.empty() ? "0" : iters);
  }
  if (endswith(file, ".cbf.gz") && onpath("csdp")) {
    const std::string stem = file.substr(0, file.size() - 7);
    const std::string sdpa = folder + "-sdpa/" + stem + ".dat-s.gz";
    if (access(sdpa.c_str(), R_OK) != 0) return "";
    const std::string plain = tmp + ".dat-s";
    const std::string text = runpeer("gzip -dc '" + sdpa + "' > " + plain + " && csdp " + plain +
                                     " 2>&1; rm -f " + plain);
    const std::string obj = lastmatch(text, std::regex("Primal objective value: ([-+0-9.eE]+)"));
    const std::string iters = lastmatch(text, std::regex("Iter: *([0-9]+)"));
    std::string status = "UNKNOWN";
    if (text.find("Success: SDP solved") != std::string::npos) status = "OPTIMAL";
    if (text.find("primal infeasible") != std::string::npos) status = "PRIMAL_INFEASIBLE_CER";
    if (text.find("dual infeasible") != std::string::npos) status = "DUAL_INFEASIBLE_CER";
    // The SDPA convention maximizes the dual: the published optimum is
    // its objective with the sign of the CBF form.
    return status + " " + (obj.empty() ? "nan" : obj) + " " + (iters.empty() ? "0" : iters);
  }
  return "";
}

void parse(const std::string &line, Outcome *o)
{
  char status[64] = "none";
  double obj = NAN;
  long iters = 0, nodes = -1;
  double share = 0.0, rootlp = NAN, rootcut = NAN, first = NAN;
  if (std::sscanf(line.c_str(), "%63s %lf %ld %lf %lf %lf %lf %ld", status, &obj, &iters, &share,
                  &rootlp, &rootcut, &first, &nodes) >= 1) {
    o->status = status;
    o->objective = obj;
    o->iterations = iters;
    o->bishare = share;
    o->rootlp = rootlp;
    o->rootcut = rootcut;
    o->first = first;
    o->nodes = nodes;
  }
}

// Tolerance from the reference's printed digits (at least 1e-6).
double digitstol(const std::string &ref)
{
  std::string mantissa = ref.substr(0, ref.find_first_of("eE"));
  int digits = 0;
  bool leading = true;
  for (char ch : mantissa) {
    if (ch < '0' || ch > '9') continue;
    if (leading && ch == '0') continue;
    leading = false;
    ++digits;
  }
  return digits > 0 ? std::max(1e-6, 5.0 * std::pow(10.0, -digits)) : 1e-6;
}

std::string verdict(const Outcome &o, const std::string &ref)
{
  if (o.timedout) return "time";
  if (ref == "infeasible" || ref == "unbounded") {
    const std::string want = ref == "infeasible" ? "PRIMAL_INFEASIBLE_CER" : "DUAL_INFEASIBLE_CER";
    if (o.status == want) return "ok";
    return o.status == "OPTIMAL" ? "WRONG" : "fail";
  }
  if (o.status == "OPTIMAL" || o.status == "INTEGER_OPTIMAL") {
    // An integer optimum is promised within the default relative gap
    // tolerance (1e-4), not to the reference's digits.
    const double r = std::strtod(ref.c_str(), nullptr);
    const double tol = o.status == "OPTIMAL" ? digitstol(ref) : std::max(digitstol(ref), 1e-4);
    return std::fabs(o.objective - r) <= tol * std::max(1.0, std::fabs(r)) ? "ok" : "WRONG";
  }
  if (o.status == "PRIMAL_INFEASIBLE_CER" || o.status == "DUAL_INFEASIBLE_CER") return "WRONG";
  return "fail";
}

struct Mean {
  double shift = 1.0;
  double logsum = 0.0;
  int count = 0;
  void add(double seconds) { logsum += std::log(seconds + shift), ++count; }
  double value() const { return count ? std::exp(logsum / count) - shift : 0.0; }
};

// The -mio sums: mean share of the root gap closed, shifted geometric means
// of the first-solution seconds and of the nodes.
struct MioSums {
  double closed = 0.0;
  int closedcount = 0;
  Mean first{1.0}, nodes{10.0};
  int count = 0;
  void print(const Outcome &o, double ref)
  {
    ++count;
    double share = NAN;
    const double gap = ref - o.rootlp;
    if (std::isfinite(o.rootlp) && std::isfinite(o.rootcut) &&
        std::fabs(gap) > 1e-9 * (1.0 + std::fabs(ref)))
      share = std::clamp((o.rootcut - o.rootlp) / gap, 0.0, 1.0);
    if (!std::isnan(share)) closed += share, ++closedcount;
    if (std::isfinite(o.first)) first.add(o.first);
    if (o.nodes >= 0) nodes.add(static_cast<double>(o.nodes));
    std::printf(" root %14.7e -> %14.7e closed %6.1f%% first %8.2f nodes %8ld", o.rootlp, o.rootcut,
                100.0 * share, o.first, o.nodes);
  }
  void summary(const char *who) const
  {
    std::printf("  %-5s closed %.1f%% (mean of %d), first %.3f s (%d), nodes %.0f (%d)\n", who,
                closedcount ? 100.0 * closed / closedcount : 0.0, closedcount, first.value(),
                first.count, nodes.value(), nodes.count);
  }
};

}  // namespace

int main(int argc, char **argv)
{
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s FOLDER [-t SECONDS] [-shift SECONDS] [-nopeer] [-d NAME VALUE]... "
                 "[-clp OPTION] [-mio] [NAME ...]\n",
                 argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  double limit = 60.0, shift = 1.0;
  bool peers = true;
  std::vector<std::string> names;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-t") && i + 1 < argc)
      limit = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "-shift") && i + 1 < argc)
      shift = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "-nopeer"))
      peers = false;
    else if (!std::strcmp(argv[i], "-d") && i + 2 < argc) {
      g_params.emplace_back(argv[i + 1], argv[i + 2]);
      i += 2;
    } else if (!std::strcmp(argv[i], "-clp") && i + 1 < argc)
      g_clpoption = argv[++i];
    else if (!std::strcmp(argv[i], "-mio"))
      g_mio = true;
    else
      names.push_back(argv[i]);
  }
  // A parameter the library does not take would otherwise be dropped in
  // every child without a word: refuse the run instead.
  if (!g_params.empty()) {
    ZLMenv_t env = nullptr;
    ZLMtask_t task = nullptr;
    if (ZLM_makeenv(&env, nullptr) != 0 || ZLM_maketask(env, 0, 0, &task) != 0) return 2;
    int bad = 0;
    for (const auto &[name, value] : g_params) {
      const int32_t r = ZLM_putparam(task, name.c_str(), value.c_str());
      if (r != 0) {
        std::fprintf(stderr, "bench_instances: parameter %s %s is not taken (response code %d)\n",
                     name.c_str(), value.c_str(), static_cast<int>(r));
        ++bad;
      }
    }
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
    if (bad) return 2;
  }
  std::printf("%-26s %-7s %-22s %17s %17s %5s %8s %5s %8s | %-13s %-22s %17s %5s %8s %8s\n",
              "instance", "verdict", "status", "objective", "reference", "iter", "seconds", "BI%",
              "peak MB", "peer", "status", "objective", "iter", "seconds", "peak MB");
  Mean ours{shift}, theirs{shift}, ourspaired{shift};
  MioSums mio[2];  // ours, cbc
  int peerok = 0, peerwrong = 0;
  int ok = 0, wrong = 0, total = 0;
  for (const Entry &e : readindex(folder)) {
    if (!names.empty() && std::find(names.begin(), names.end(), e.file) == names.end()) continue;
    const std::string path = folder + "/" + e.file;
    std::string line;
    Outcome o = inchild<Outcome>(
        limit + 10.0, [&] { return solve(path, limit); }, &line);
    parse(line, &o);
    const std::string v = verdict(o, e.reference);
    ++total;
    ok += v == "ok";
    wrong += v == "WRONG";
    ours.add(v == "ok" ? o.seconds : limit);
    std::printf("%-26s %-7s %-22s %17.10e %17s %5ld %8.2f %5.1f %8.1f |", e.file.c_str(), v.c_str(),
                o.status.c_str(), o.objective, e.reference.c_str(), o.iterations, o.seconds,
                o.bishare, o.megabytes);
    std::string peername;
    std::string peerline;
    Outcome p;
    if (peers)
      p = inchild<Outcome>(
          limit + 10.0, [&] { return peer(folder, e.file, limit); }, &peerline);
    if (!peerline.empty()) {
      peername = !mpsfile(e.file) ? "csdp" : integerfile(path) ? "cbc" : "clp" + clpmethod(e.file);
      parse(peerline, &p);
      const std::string pv = verdict(p, e.reference);
      peerok += pv == "ok";
      peerwrong += pv == "WRONG";
      theirs.add(pv == "ok" ? p.seconds : limit);
      ourspaired.add(v == "ok" ? o.seconds : limit);
      std::printf(" %-13s %-22s %17.10e %5ld %8.2f %8.1f\n", peername.c_str(), p.status.c_str(),
                  p.objective, p.iterations, p.seconds, p.megabytes);
    } else {
      std::printf(" -\n");
    }
    if (g_mio) {
      const double ref = std::strtod(e.reference.c_str(), nullptr);
      std::printf("  %-24s", "");
      mio[0].print(o, ref);
      std::printf(" |");
      if (!peerline.empty()) mio[1].print(p, ref);
      std::printf("\n");
    }
    std::fflush(stdout);
  }
  if (g_mio) {
    std::printf(
        "\nroot gap closed, first-solution seconds (shifted geometric mean, shift 1 s), "
        "nodes (shifted geometric mean, shift 10):\n");
    mio[0].summary("ours");
    if (mio[1].count) mio[1].summary("cbc");
  }
  std::printf(
      "\n%d/%d ok, %d WRONG; shifted geometric mean of seconds (shift %g s, misses at "
      "%.0f s): %.3f",
      ok, total, wrong, shift, limit, ours.value());
  if (theirs.count)
    std::printf("; on the %d with a peer: ours %.3f, peer %.3f (peer %d ok, %d WRONG)",
                theirs.count, ourspaired.value(), theirs.value(), peerok, peerwrong);
  std::printf("\n");
  return wrong > 0 ? 1 : 0;
}
