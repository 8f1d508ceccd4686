// zolma: the command-line solver. Reads a problem file, optimizes it and
// writes solutions, summaries and optional extra files, using only the
// library's exported functions: one environment, one task.
//
// The command line is scanned twice before any library call (options that
// act before the environment exists, then the help, version and flag
// options up to "-+"), then applied to the task in a first parser pass
// before reading and, for the options after "-+", in a second pass after
// reading. The program ends by printing "Return code - <code>" and exits
// with the response code modulo 256 (255 for a non-zero code whose low byte
// is zero, so that no failure reads as success), or with -r with -1 for an
// error and 0 otherwise. An argument error is the code ZLM_RES_ERR_IN_ARGUMENT.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/core.h>
#include <mimalloc.h>
#include <tls.h>
#include <zlib.h>
#include <zstd.h>

#include "zolma.h"

namespace {

// ---- Interrupts -------------------------------------------------------------------------

volatile std::sig_atomic_t interrupts = 0;
bool stopped = false;

extern "C" void oninterrupt(int) { interrupts = interrupts + 1; }

void installinterrupt()
{
  struct sigaction action {};
  action.sa_handler = oninterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

// Asks the library to stop once an interrupt has arrived.
ZLMint32t progress(ZLMtask_t, void *, ZLMint32t, const ZLMrealt *, const ZLMint32t *,
                   const ZLMint64t *)
{
  if (interrupts == 0) return 0;
  if (!stopped) {
    stopped = true;
    std::printf("CTRLC-C has been pressed.\n");
    std::fflush(stdout);
  }
  return 1;
}

// ---- Output -------------------------------------------------------------------------------

void toscreen(void *, const char *text)
{
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// The task's log channel: nothing in quiet mode.
void toscreenunlessquiet(void *handle, const char *text)
{
  if (!*static_cast<const bool *>(handle)) toscreen(nullptr, text);
}

// ---- Options -------------------------------------------------------------------------------

const char *const kSolExt[3] = {"sol", "bas", "int"};
const ZLMint32t kSolParam[3] = {ZLM_SPAR_ITR_SOL_FILE_NAME, ZLM_SPAR_BAS_SOL_FILE_NAME,
                                ZLM_SPAR_INT_SOL_FILE_NAME};
const char *const kInfTag[3] = {"itr.inf", "bas.inf", "int.inf"};

struct options {
  std::string dbgmem, dualout, info, infrepo, logfile, rout, sen, jsoli, jsolo, out;
  std::string term, stat, solstat;
  std::string solin[3];  // -itri, -basi, -inti
  bool dbgmemset = false;
  bool anapro = false, anaini[3] = {}, anafin[3] = {};
  bool optimize = true, sensitivity = false, primalrepair = false, writedual = false;
  bool removeitg = false, rmode = false, toconic = false, writesol = true;
  bool version = false, listparams = false, writeparams = false, ignoreerrors = false;
  bool quiet = false, deps = false;
  int sense = 0;  // -1 minimize, 1 maximize
};

const char *const kHelp[] = {
    "-anapro                { Analyze the problem data }",
    "-anasoli name          { Analyze the initial solution name e.g. -anasoli bas }",
    "-anasolo name          { Analyze the final solution name -anasolo itg }",
    "-basi    name          { Input basis solution file name }",
    "-baso    name          { Output basis solution file name }",
    "-d       name  value   { Define a ZOLMA parameter }",
    "-dbgmem  name          { Name of memory debug file }",
    "-deps                  { Print out a list of third party dependencies }",
    "-dualout name          { File name to write the dual problem to }",
    "-h                     { Help }",
    "-inti    name          { Input integer solution file name }",
    "-into    name          { Output integer solution file name }",
    "-itri    name          { Input interior point solution file name }",
    "-itro    name          { Output interior point solution file name }",
    "-info    name          { Infeasible subproblem output file name }",
    "-infrepo name          { Feasibility reparation output file }",
    "-jsoli   name          { Input solutions from a JSON file }",
    "-jsolo   name          { Output solutions to a JSON file }",
    "-max                   { The problem is maximized }",
    "-min                   { The problem is minimized }",
    "-n                     { Ignore errors in subsequent parameter settings }",
    "-quorvane url           { Use a Quorvane specified by an URL }",
    "-out     name          { Write the task to a data file named name }",
    "-p       name          { Same as the -pari option }",
    "-pari    name          { Name of the input parameter filename }",
    "-paro    name          { Name of the output parameter file }",
    "-primalrepair          { Repair a primal infeasible problem }",
    "-r                     { If the option is present, the program returns -1 if an error "
    "occurred otherwise 0. Without it the exit status is the return code modulo 256, or 255 "
    "when that would be 0 for a non-zero return code }",
    "-removeitg             { Removes all integer constraints after reading the problem }",
    "-rout    name          { If the option is present, the program writes the return code to "
    "file 'name' }",
    "-q       name          { Name of a optional log file }",
    "-sen     file          { Perform sensitivity analysis based on file }",
    "-silent                { As little information as possible is send to the terminal }",
    "-toconic               { Translate to conic form after reading }",
    "-v                     { ZOLMA version is printed and no optimization is performed }",
    "-x                     { Do not run the optimizer. Useful for converting between file "
    "formats }",
    "-?                     { Same as -h option }",
    "-=                     { List all possible parameters }",
};

bool is(const std::string &a, const char *b) { return a == b; }
bool startswith(const std::string &a, const char *b) { return a.rfind(b, 0) == 0; }

// Options whose value the scans skip.
bool takesvalue(const std::string &a)
{
  for (const char *o : {"-basi", "-baso", "-brni", "-brno", "-inti", "-into", "-itri", "-itro",
                        "-info", "-infrepo", "-out", "-p", "-pari", "-paro", "-jsoli", "-jsolo",
                        "-quorvane", "-q", "-rout", "-dbgmem", "-dualout", "-anasoli", "-anasolo",
                        "-term", "-stat", "-solstat"})
    if (a == o) return true;
  return false;
}

bool isdoption(const std::string &a)
{
  return startswith(a, "-d") && !is(a, "-dbgmem") && !is(a, "-dualout") && !is(a, "-deps");
}

bool isroption(const std::string &a)
{
  return startswith(a, "-r") && !is(a, "-removeitg") && !is(a, "-rout");
}

// Result of the first scan: go on, or end the run without a library call,
// after the help or after an argument error.
enum class scanresult { go_on, end, error };

int solutiontype(const std::string &t)
{
  if (t == "itr") return 0;
  if (t == "bas") return 1;
  if (t == "itg") return 2;
  return -1;
}

void printhelp(const char *program)
{
  std::printf("\nusage   : %s [options] [filename]\n", program);
  std::printf("options : \n");
  for (const char *line : kHelp) std::printf("\t\t%s\n", line);
  std::printf("\n");
}

// The scans before any library call.
scanresult firstscan(const std::vector<std::string> &args, options &o, bool *help)
{
  const size_t n = args.size();
  for (size_t k = 1; k < n; ++k) {
    const std::string a = args[k].substr(0, 1023);
    const bool hasvalue = k + 1 < n;
    if (is(a, "-anapro")) {
      o.anapro = true;
    } else if (is(a, "-anasoli") || is(a, "-anasolo")) {
      const int t = hasvalue ? solutiontype(args[k + 1]) : -1;
      if (t < 0) {
        std::printf("Error while procssing argument: %s\n", args[k].c_str());
        return scanresult::error;
      }
      (is(a, "-anasoli") ? o.anaini : o.anafin)[t] = true;
      ++k;
      continue;
    } else if (startswith(a, "-a")) {
      std::printf("Error while procssing argument: '%s'\n", a.c_str() + 1);
      return scanresult::error;
    } else if (is(a, "-dbgmem") || is(a, "-dualout") || is(a, "-rout")) {
      if (!hasvalue) {
        std::printf("Error while procssing argument: %s\n", args[k].c_str());
        return scanresult::error;
      }
      std::string &target = is(a, "-dbgmem") ? o.dbgmem : is(a, "-dualout") ? o.dualout : o.rout;
      target = args[k + 1];
      if (is(a, "-dbgmem")) {
        o.dbgmemset = true;
        if (target == "NONE") target.clear();
      }
    } else if (is(a, "-deps")) {
      o.deps = true;
    } else if (is(a, "-primalrepair")) {
      o.primalrepair = true;
    } else if (is(a, "-q")) {
      if (hasvalue) o.logfile = args[k + 1];
    } else if (is(a, "-removeitg")) {
      o.removeitg = true;
    } else if (isroption(a)) {
      o.rmode = true;
    } else if (is(a, "-toconic")) {
      o.toconic = true;
    } else if (is(a, "-x")) {
      o.optimize = !o.optimize;
    } else if (is(a, "-silent")) {
      o.quiet = true;
    }
    if (takesvalue(a)) ++k;
  }
  // The second scan, up to "-+".
  for (size_t k = 1; k < n; ++k) {
    const std::string &a = args[k];
    if (is(a, "-+")) break;
    if (is(a, "-=")) o.listparams = true;
    if (is(a, "-h") || is(a, "-?")) {
      printhelp(args[0].c_str());
      *help = true;
      return scanresult::end;
    }
    if (is(a, "-nowrsol")) o.writesol = false;
    if (is(a, "-v")) o.version = true;
    if (is(a, "-dualout")) o.writedual = true;
    if (takesvalue(a)) ++k;
  }
  return scanresult::go_on;
}

struct run {
  options o;
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ZLMrescodee response = ZLM_RES_OK;
  std::string linkedlog;
  bool read = false;
};

// One parser pass over args[first, last): 0 and ok, or the response and ok
// false when an option fails.
ZLMrescodee applyoptions(run &r, const std::vector<std::string> &args, size_t first, size_t last,
                         bool firstpass, bool *ok)
{
  options &o = r.o;
  ZLMtask_t task = r.task;
  *ok = true;
  const auto fail = [&](const std::string &a) {
    std::printf("Error in argument: %s\n", a.c_str());
    *ok = false;
    r.response = ZLM_RES_ERR_IN_ARGUMENT;
    return r.response;
  };
  if (firstpass) {
    bool ignore = false;
    for (size_t k = first; k < last; ++k) {
      if (is(args[k], "-n")) ignore = true;
      if ((is(args[k], "-p") || is(args[k], "-pari")) && k + 1 < last) {
        // The library only warns about a parameter file it cannot open; for
        // the program a file that was asked for is required.
        if (std::FILE *f = std::fopen(args[k + 1].c_str(), "r")) {
          std::fclose(f);
        } else {
          std::printf("Error: the parameter file '%s' could not be opened.\n",
                      args[k + 1].c_str());
          *ok = false;
          return ZLM_RES_ERR_FILE_OPEN;
        }
        ZLM_putintparam(task, ZLM_IPAR_PARAM_READ_IGN_ERROR, ignore ? 1 : 0);
        if (const ZLMrescodee rc = ZLM_readparamfile(task, args[k + 1].c_str())) {
          *ok = false;
          return rc;
        }
        ++k;
      }
    }
  }
  for (size_t k = first; k < last; ++k) {
    const std::string a = args[k].substr(0, 1023);
    const bool hasvalue = k + 1 < last;
    const std::string value = hasvalue ? args[k + 1] : "";
    if (a.empty() || a[0] != '-') {
      if (const ZLMrescodee rc = ZLM_putstrparam(task, ZLM_SPAR_DATA_FILE_NAME, a.c_str())) {
        *ok = false;
        return rc;
      }
      continue;
    }
    ZLMrescodee rc = ZLM_RES_OK;
    if (is(a, "-+") || is(a, "-anapro") || is(a, "-deps") || is(a, "-primalrepair") ||
        is(a, "-removeitg") || is(a, "-toconic") || is(a, "-x") || is(a, "-silent") ||
        is(a, "-h") || is(a, "-?") || is(a, "-=") || is(a, "-nowrsol") || is(a, "-v") ||
        startswith(a, "-A") || startswith(a, "--") ||
        (startswith(a, "-t") && !is(a, "-term") && !is(a, "-toconic"))) {
      continue;
    }
    if (is(a, "-n")) {
      o.ignoreerrors = true;
      continue;
    }
    if (is(a, "-max") || is(a, "-min")) {
      o.sense = is(a, "-max") ? 1 : -1;
      continue;
    }
    if (is(a, "-sen")) {
      o.sensitivity = true;
      if (hasvalue && value[0] != '-') {
        o.sen = value;
        ++k;
      }
      continue;
    }
    if (isdoption(a)) {
      if (k + 2 >= last) return fail(a);
      const std::string name = args[k + 1].substr(0, 1023), val = args[k + 2].substr(0, 1023);
      rc = ZLM_putparam(task, name.c_str(), val.c_str());
      k += 2;
      if (o.ignoreerrors) continue;
      r.response = rc;
      if (rc != ZLM_RES_OK) {
        *ok = false;
        return rc;
      }
      continue;
    }
    if (is(a, "-brni") || is(a, "-brno")) return fail(a);
    if (!takesvalue(a)) {
      if (isroption(a)) continue;
      return fail(a);
    }
    if (!hasvalue) return fail(a);
    ++k;
    if (is(a, "-basi")) o.solin[1] = value;
    else if (is(a, "-inti")) o.solin[2] = value;
    else if (is(a, "-itri")) o.solin[0] = value;
    else if (is(a, "-baso")) rc = ZLM_putstrparam(task, ZLM_SPAR_BAS_SOL_FILE_NAME, value.c_str());
    else if (is(a, "-into")) rc = ZLM_putstrparam(task, ZLM_SPAR_INT_SOL_FILE_NAME, value.c_str());
    else if (is(a, "-itro")) rc = ZLM_putstrparam(task, ZLM_SPAR_ITR_SOL_FILE_NAME, value.c_str());
    else if (is(a, "-info")) o.info = value;
    else if (is(a, "-infrepo")) o.infrepo = value;
    else if (is(a, "-jsoli")) o.jsoli = value;
    else if (is(a, "-jsolo")) o.jsolo = value;
    else if (is(a, "-out")) o.out = value;
    else if (is(a, "-q")) o.logfile = value;
    else if (is(a, "-quorvane")) rc = ZLM_putquorvanehost(task, value.c_str());
    else if (is(a, "-paro")) {
      o.writeparams = true;
      rc = ZLM_putstrparam(task, ZLM_SPAR_PARAM_WRITE_FILE_NAME, value.c_str());
    } else if (is(a, "-term")) o.term = value;
    else if (is(a, "-stat")) o.stat = value;
    else if (is(a, "-solstat")) o.solstat = value;
    // -p, -pari (read above), -dbgmem, -dualout, -rout, -anasoli, -anasolo:
    // handled before the environment existed.
    if (rc != ZLM_RES_OK) {
      *ok = false;
      return rc;
    }
  }
  return r.response;
}

// ---- File names ------------------------------------------------------------------------

bool isseparator(char c) { return c == '\\' || c == '/'; }

// The name with the extension after its last '.' (in the last path element)
// replaced, or with "." and the extension appended when it has none.
std::string replaceextension(const std::string &name, const char *ext)
{
  for (size_t k = name.size(); k > 0; --k) {
    if (isseparator(name[k - 1])) break;
    if (name[k - 1] == '.') return name.substr(0, k) + ext;
  }
  return name + "." + ext;
}

std::string withoutcompression(const std::string &name)
{
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return name;
  const std::string ext = name.substr(dot);
  return ext == ".gz" || ext == ".zst" ? name.substr(0, dot) : name;
}

std::string getstr(ZLMtask_t task, ZLMint32t param, ZLMrescodee *rc)
{
  char *value = nullptr;
  *rc = ZLM_getstrparamal(task, param, 128, &value);
  std::string s = value ? value : "";
  if (value) ZLM_freetask(task, value);
  return s;
}

ZLMrescodee setsolutionnames(run &r, const std::string &datafile)
{
  const std::string base = withoutcompression(datafile);
  for (int t = 0; t < 3; ++t) {
    ZLMrescodee rc = ZLM_RES_OK;
    const std::string current = getstr(r.task, kSolParam[t], &rc);
    if (rc != ZLM_RES_OK) return rc;
    if (current.empty())
      if ((rc = ZLM_putstrparam(r.task, kSolParam[t], replaceextension(base, kSolExt[t]).c_str())))
        return rc;
  }
  return ZLM_RES_OK;
}

// The -info name with the tag of a solution type inserted before the
// extension (the part after the first '.' of the last path element).
std::string infeasiblename(const std::string &name, const char *tag)
{
  size_t start = 0;
  for (size_t k = name.size(); k > 0; --k)
    if (isseparator(name[k - 1])) {
      start = k;
      break;
    }
  const size_t dot = name.find('.', start);
  if (dot == std::string::npos) return name + "." + tag;
  return name.substr(0, dot + 1) + tag + name.substr(dot);
}

ZLMrescodee writeinfeasible(run &r)
{
  for (ZLMint32t t = 0; t < 3; ++t) {
    ZLMbooleant defined = 0;
    ZLM_solutiondef(r.task, t, &defined);
    if (!defined) continue;
    ZLMint32t solsta = 0;
    if (const ZLMrescodee rc = ZLM_getsolsta(r.task, t, &solsta)) return rc;
    if (solsta != ZLM_SOL_STA_PRIM_INFEAS_CER && solsta != ZLM_SOL_STA_DUAL_INFEAS_CER) continue;
    ZLMtask_t sub = nullptr;
    if (const ZLMrescodee rc = ZLM_getinfeasiblesubproblem(r.task, t, &sub)) return rc;
    const std::string file = infeasiblename(r.o.info, kInfTag[t]);
    ZLM_echotask(r.task, ZLM_STREAM_MSG, "\nWriting infeasible subproblem to file '%s'.\n",
                 file.c_str());
    const ZLMrescodee rc = ZLM_writedata(sub, file.c_str());
    ZLM_deletetask(&sub);
    if (rc != ZLM_RES_OK) return rc;
  }
  return ZLM_RES_OK;
}

void keepfirst(ZLMrescodee &response, ZLMrescodee rc)
{
  if (response == ZLM_RES_OK) response = rc;
}

// ---- Dependencies ------------------------------------------------------------------------

void printdeps()
{
  std::printf("# ZOLMA third-party dependencies\n\n");
  std::printf("- zstd (https://github.com/facebook/zstd) : %s\n", ZSTD_VERSION_STRING);
  std::printf("- zlib (https://zlib.net) : %s\n", ZLIB_VERSION);
  std::printf("- fmt (https://fmt.dev) : %d.%d.%d\n", FMT_VERSION / 10000, FMT_VERSION / 100 % 100,
              FMT_VERSION % 100);
  std::printf("- mimalloc (https://github.com/microsoft/mimalloc) : %d.%d.%d\n",
              MI_MALLOC_VERSION / 100, MI_MALLOC_VERSION / 10 % 10, MI_MALLOC_VERSION % 10);
  std::printf("- fast_float (https://github.com/fastfloat/fast_float) : header library\n");
  std::printf("- LibreSSL libtls (https://www.libressl.org) : API %d\n", TLS_API);
}

// ---- The run ---------------------------------------------------------------------------------

ZLMrescodee createtask(run &r)
{
  options &o = r.o;
  ZLMrescodee rc = ZLM_makeenv(&r.env, o.dbgmemset ? o.dbgmem.c_str() : nullptr);
  if (rc == ZLM_RES_OK) rc = ZLM_linkfunctoenvstream(r.env, ZLM_STREAM_MSG, nullptr, toscreen);
  if (rc == ZLM_RES_OK) rc = ZLM_makeemptytask(r.env, &r.task);
  if (rc == ZLM_RES_OK) rc = ZLM_putcallbackfunc(r.task, progress, nullptr);
  if (rc == ZLM_RES_OK)
    rc = ZLM_linkfunctotaskstream(r.task, ZLM_STREAM_LOG, &o.quiet, toscreenunlessquiet);
  if (rc == ZLM_RES_OK && !o.logfile.empty()) {
    rc = ZLM_linkfiletotaskstream(r.task, ZLM_STREAM_LOG, o.logfile.c_str(), 0);
    r.linkedlog = o.logfile;
  }
  if (rc == ZLM_RES_OK && !o.quiet) rc = ZLM_echointro(r.env, 0);
  return rc;
}

// Reading the problem and the input solutions, then optimizing and writing.
void solve(run &r, const std::vector<std::string> &args)
{
  options &o = r.o;
  ZLMtask_t task = r.task;
  size_t plus = args.size();
  for (size_t k = 1; k < args.size(); ++k)
    if (is(args[k], "-+")) {
      plus = k;
      break;
    }
  bool ok = true;
  r.response = applyoptions(r, args, 1, args.size(), true, &ok);
  if (!ok || r.response != ZLM_RES_OK) return;

  if (!o.logfile.empty() && o.logfile != r.linkedlog) {
    keepfirst(r.response, ZLM_linkfiletotaskstream(task, ZLM_STREAM_LOG, o.logfile.c_str(), 0));
    r.linkedlog = o.logfile;
  }
  if (o.writeparams) keepfirst(r.response, ZLM_writeparamfile(task, nullptr));
  ZLMrescodee rc = ZLM_RES_OK;
  const std::string datafile = getstr(task, ZLM_SPAR_DATA_FILE_NAME, &rc);
  keepfirst(r.response, rc);
  if (r.response != ZLM_RES_OK) return;

  if (!datafile.empty()) {
    r.response = ZLM_readdata(task, nullptr);
    if (r.response != ZLM_RES_OK) {
      // The library has reported why; the task and dual files are not written.
      std::printf("\n*** Error: the problem file '%s' could not be read.\n", datafile.c_str());
      return;
    }
    r.read = true;
    if (o.sense < 0) ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MINIMIZE);
    if (o.sense > 0) ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE);
    ZLM_readsummary(task, ZLM_STREAM_MSG);
  } else {
    std::printf("\n*** No input file specfied. No optimization is performed.\n");
    o.optimize = false;
  }

  if (plus < args.size()) {
    for (size_t k = plus + 1; k < args.size(); ++k)
      if (is(args[k], "-+")) return;  // a second "-+" fails the pass
    r.response = applyoptions(r, args, plus + 1, args.size(), false, &ok);
    if (!ok || r.response != ZLM_RES_OK) return;
  }
  if (o.removeitg) {
    ZLMint32t numvar = 0;
    ZLM_getnumvar(task, &numvar);
    for (ZLMint32t j = 0; j < numvar; ++j) ZLM_putvartype(task, j, ZLM_VAR_TYPE_CONT);
  }
  if (o.toconic) r.response = ZLM_toconic(task);
  if (r.response == ZLM_RES_OK && o.writeparams) r.response = ZLM_writeparamfile(task, nullptr);
  if (r.response != ZLM_RES_OK) return;

  for (ZLMint32t t = 0; t < 3 && r.response == ZLM_RES_OK; ++t)
    if (!o.solin[t].empty()) {
      r.response = ZLM_readsolution(task, t, o.solin[t].c_str());
      if (r.response == ZLM_RES_OK) r.response = ZLM_onesolutionsummary(task, ZLM_STREAM_MSG, t);
    }
  if (!o.jsoli.empty()) keepfirst(r.response, ZLM_readjsonsol(task, o.jsoli.c_str()));
  for (ZLMint32t t = 0; t < 3; ++t)
    if (o.anaini[t]) ZLM_analyzesolution(task, ZLM_STREAM_MSG, t);
  if (r.response != ZLM_RES_OK) return;

  if (o.anapro && (r.response = ZLM_analyzeproblem(task, ZLM_STREAM_MSG))) return;
  if (o.primalrepair) r.response = ZLM_primalrepair(task, nullptr, nullptr, nullptr, nullptr);
  if (r.response != ZLM_RES_OK || !o.optimize) return;

  r.response = ZLM_optimize(task);
  if (!o.term.empty()) ZLM_writetermination(task, o.term.c_str(), r.response);
  if (!o.stat.empty()) ZLM_writestat(task, o.stat.c_str());
  if (!o.solstat.empty()) ZLM_writesolutionstat(task, o.solstat.c_str());
  interrupts = 0;
  stopped = false;
  ZLM_solutionsummary(task, ZLM_STREAM_MSG);
  ZLM_echotask(task, ZLM_STREAM_MSG, "\n");
  ZLM_optimizersummary(task);
  for (ZLMint32t t = 0; t < 3; ++t)
    if (o.anafin[t]) ZLM_analyzesolution(task, ZLM_STREAM_MSG, t);

  if (o.writesol) {
    ZLMrescodee written = setsolutionnames(r, datafile);
    for (ZLMint32t t = 0; t < 3 && written == ZLM_RES_OK; ++t) {
      ZLMbooleant defined = 0;
      ZLM_solutiondef(task, t, &defined);
      if (defined) written = ZLM_writesolution(task, t, nullptr);
    }
    if (written == ZLM_RES_OK && !o.jsolo.empty())
      written = ZLM_writejsonsol(task, o.jsolo.c_str());
    keepfirst(r.response, written);
  }
  ZLMint32t responseclass = 0;
  ZLM_getresponseclass(r.response, &responseclass);
  if (responseclass != ZLM_RESPONSE_ERR) {
    ZLMint32t all = 0;
    ZLM_getintparam(task, ZLM_IPAR_SENSITIVITY_ALL, &all);
    if (o.sensitivity || all != 0) {
      const std::string resfile = getstr(task, ZLM_SPAR_SENSITIVITY_RES_FILE_NAME, &rc);
      if (resfile.empty())
        ZLM_putstrparam(task, ZLM_SPAR_SENSITIVITY_RES_FILE_NAME,
                        replaceextension(datafile, "sen").c_str());
      if (!o.sen.empty() || all == 1) {
        ZLM_putstrparam(task, ZLM_SPAR_SENSITIVITY_FILE_NAME, o.sen.c_str());
        ZLM_sensitivityreport(task, ZLM_STREAM_LOG);
      }
    }
  }
  if (!o.info.empty()) {
    rc = writeinfeasible(r);
    if (rc == ZLM_RES_OK && !o.infrepo.empty())
      ZLM_echotask(task, ZLM_STREAM_MSG,
                   "Writing feasibility analysis problem to file - %s\n"
                   "*** The feasibility analysis problem is not available; no file is written.\n",
                   o.infrepo.c_str());
    keepfirst(r.response, rc);
  }
}

// Writing the task and the dual problem, then releasing everything.
void finish(run &r)
{
  options &o = r.o;
  if (r.read) {
    if (!o.out.empty()) keepfirst(r.response, ZLM_writedata(r.task, o.out.c_str()));
    if (o.writedual && !o.dualout.empty()) {
      ZLMtask_t dual = nullptr;
      ZLMrescodee rc = ZLM_getdualproblem(r.task, &dual);
      if (rc == ZLM_RES_OK)
        rc = ZLM_linkfunctotaskstream(dual, ZLM_STREAM_LOG, &o.quiet, toscreenunlessquiet);
      if (rc == ZLM_RES_OK) rc = ZLM_writedata(dual, o.dualout.c_str());
      if (dual) ZLM_deletetask(&dual);
      keepfirst(r.response, rc);
    }
  }
  if (r.task) {
    if (o.listparams) ZLM_printparam(r.task);
    if (const ZLMrescodee rc = ZLM_deletetask(&r.task)) r.response = rc;
  }
  if (r.env)
    if (const ZLMrescodee rc = ZLM_deleteenv(&r.env)) r.response = rc;
}

// The process status of a response: the code modulo 256, except that a
// non-zero code must never read as success.
int exitstatus(ZLMrescodee response)
{
  const int status = static_cast<int>(response) & 255;
  return response != ZLM_RES_OK && status == 0 ? 255 : status;
}

// Whether a response is an error: its symbolic name is an error name.
bool iserror(const char *symname) { return std::strncmp(symname, "ZLM_RES_ERR_", 12) == 0; }

int conclude(const run &r, bool named)
{
  char symname[ZLM_MAX_STR_LEN + 1] = {0};
  char desc[ZLM_MAX_STR_LEN + 1] = {0};
  if (named) ZLM_getcodedesc(r.response, symname, desc);
  if (!r.o.quiet) {
    std::printf("Return code - %d ", r.response);
    if (symname[0] != '\0') std::printf(" [%s]", symname);
    std::printf("\n");
  }
  if (!r.o.rout.empty())
    if (std::FILE *f = std::fopen(r.o.rout.c_str(), "w")) {
      std::fprintf(f, "%s\n", symname);
      std::fclose(f);
    }
  std::fflush(stdout);
  if (r.o.rmode) return named && iserror(symname) ? -1 : 0;
  return exitstatus(r.response);
}

}  // namespace

int main(int argc, char **argv)
{
  installinterrupt();
  std::vector<std::string> args(argv, argv + argc);
  run r;
  bool help = false;
  switch (firstscan(args, r.o, &help)) {
  case scanresult::end: return conclude(r, false);
  case scanresult::error: r.response = ZLM_RES_ERR_IN_ARGUMENT; return conclude(r, true);
  case scanresult::go_on: break;
  }

  if (r.o.version) {
    ZLMint32t major = 0, minor = 0, revision = 0;
    ZLM_getversion(&major, &minor, &revision);
    std::printf("ZOLMA version %d.%d.%d\n", major, minor, revision);
  }
  if (r.o.deps) {
    printdeps();
    return conclude(r, true);
  }
  r.response = createtask(r);
  if (r.response == ZLM_RES_OK && !r.o.version) solve(r, args);
  finish(r);
  return conclude(r, true);
}
