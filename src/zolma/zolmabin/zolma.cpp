// zolma: the command-line solver. Reads a problem file, optimizes it and
// writes solutions, summaries and optional extra files, using only the
// library's exported functions: one environment, one task.
//
// The command line is scanned twice before any library call (options that
// act before the environment exists, then the help, version and flag
// options up to "-+"), then applied to the task in a first parser pass
// before reading and, for the options after "-+", in a second pass after
// reading. Each option is one record of the table kOptions (its name,
// whether it takes a value, its help line and its handler for every pass),
// from which the help, the scans and the parser passes are all driven.
// The program ends by printing "Return code - <code>" and exits
// with the response code modulo 256 (255 for a non-zero code whose low byte
// is zero, so that no failure reads as success), or with -r with -1 for an
// error and 0 otherwise. An argument error is the code ZLM_RES_ERR_IN_ARGUMENT.
#include <alloca.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/core.h>
#include <mimalloc.h>
#include <tls.h>
#include <zlib.h>
#include <zstd.h>

#include "zolma.h"

namespace {

// ---- Before the libraries start ----------------------------------------------------------

// The library runs every BLAS call on its caller's thread, so the thread pool
// OpenBLAS starts while the libraries load (a thread with a 128 MiB buffer
// per core) is of no use: it takes address space, and its threads spin for a
// while after they start (about 0.7 s of processor time on 32 cores, more
// than a small problem takes to solve). Under a limit on the address space
// (ulimit -v) the pool alone may not fit, and OpenBLAS then stops the
// process. This runs before any library's initialization; as the environment
// it sees is the one the C library then takes over, the program starts itself
// again with the pool turned off (OPENBLAS_NUM_THREADS=1) when the user has
// not chosen the pool's size. Should that fail, it goes on.
void nopool(int, char **argv, char **envp)
{
  const char name[] = "OPENBLAS_NUM_THREADS=";
  size_t n = 0;
  for (; envp && envp[n]; ++n)
    if (std::strncmp(envp[n], name, sizeof name - 1) == 0) return;
  char **env = static_cast<char **>(alloca((n + 2) * sizeof(char *)));
  static char pool[] = "OPENBLAS_NUM_THREADS=1";
  for (size_t k = 0; k < n; ++k) env[k] = envp[k];
  env[n] = pool;
  env[n + 1] = nullptr;
  execve("/proc/self/exe", argv, env);
}
[[gnu::section(".preinit_array"), gnu::used]] void (*const preinit)(int, char **, char **) = nopool;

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

// The word after which options are applied a second time, after reading.
const std::string kPlus = "-+";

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

struct run {
  options o;
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ZLMrescodee response = ZLM_RES_OK;
  std::string linkedlog;
  bool read = false;
};

// The passes over the command line, in the order of the run: the two scans
// before any library call (the second stops at "-+"), the reading of the
// parameter files that opens the first parser pass, and the parser passes
// that apply the options to the task.
enum class pass { early, flags, paramfiles, apply };

// Where a pass stands: the option word args[k], cut to 1023 characters,
// and the end of the arguments the pass covers.
struct cursor {
  cursor(run &owner, const std::vector<std::string> &arguments, size_t end)
      : r(owner), args(arguments), last(end)
  {}

  run &r;
  const std::vector<std::string> &args;
  size_t k = 0, last = 0;
  std::string word;
  bool ignoreparamerrors = false;  // a "-n" came before, for the parameter files
  bool help = false;               // the help is printed: the run ends

  bool hasvalue() const { return k + 1 < last; }
  const std::string &value() const { return args[k + 1]; }
};

// What an option does in each pass. The value that the table says an
// option takes is skipped by the scans and required by the parser; a
// handler that takes other values moves the cursor past them itself. A
// response other than ZLM_RES_OK ends the pass.
using handler = ZLMrescodee (*)(pass, cursor &);

struct option {
  const char *name;
  bool family;       // also every word beginning with name that names no other option
  bool takesvalue;   // the scans pass over the next argument, the parser requires it
  const char *help;  // the line "-h" prints, or none
  handler act;
};

// The first scan's argument error, with text printed by format.
ZLMrescodee scanerror(const char *format, const char *text)
{
  std::printf(format, text);
  return ZLM_RES_ERR_IN_ARGUMENT;
}

// The parser's argument error: it becomes the run's response.
ZLMrescodee argumenterror(cursor &c)
{
  std::printf("Error in argument: %s\n", c.word.c_str());
  c.r.response = ZLM_RES_ERR_IN_ARGUMENT;
  return c.r.response;
}

// A file name that the first scan takes and requires.
ZLMrescodee takeearly(cursor &c, std::string &target)
{
  if (!c.hasvalue()) return scanerror("Error while procssing argument: %s\n", c.args[c.k].c_str());
  target = c.value();
  return ZLM_RES_OK;
}

int solutiontype(const std::string &t)
{
  if (t == "itr") return 0;
  if (t == "bas") return 1;
  if (t == "itg") return 2;
  return -1;
}

void printhelp(const char *program);

ZLMrescodee nothing(pass, cursor &) { return ZLM_RES_OK; }

// A flag of the option record set by the first scan.
template <bool options::*flag>
ZLMrescodee earlyflag(pass p, cursor &c)
{
  if (p == pass::early) c.r.o.*flag = true;
  return ZLM_RES_OK;
}

// A flag of the option record set by the second scan.
template <bool options::*flag, bool value>
ZLMrescodee scanflag(pass p, cursor &c)
{
  if (p == pass::flags) c.r.o.*flag = value;
  return ZLM_RES_OK;
}

// A file name of the option record set by the parser.
template <std::string options::*field>
ZLMrescodee file(pass p, cursor &c)
{
  if (p == pass::apply) c.r.o.*field = c.value();
  return ZLM_RES_OK;
}

// A string parameter of the task set by the parser.
template <ZLMint32t param>
ZLMrescodee strparam(pass p, cursor &c)
{
  return p == pass::apply ? ZLM_putstrparam(c.r.task, param, c.value().c_str()) : ZLM_RES_OK;
}

// -itri, -basi, -inti: the input solution file of a solution type.
template <int type>
ZLMrescodee solutionin(pass p, cursor &c)
{
  if (p == pass::apply) c.r.o.solin[type] = c.value();
  return ZLM_RES_OK;
}

// -anasoli, -anasolo: a solution type to analyze.
template <bool initial>
ZLMrescodee analyze(pass p, cursor &c)
{
  if (p != pass::early) return ZLM_RES_OK;
  const int t = c.hasvalue() ? solutiontype(c.value()) : -1;
  if (t < 0) return scanerror("Error while procssing argument: %s\n", c.args[c.k].c_str());
  (initial ? c.r.o.anaini : c.r.o.anafin)[t] = true;
  return ZLM_RES_OK;
}

// Any other "-a..." word.
ZLMrescodee unknownanalysis(pass p, cursor &c)
{
  if (p == pass::early)
    return scanerror("Error while procssing argument: '%s'\n", c.word.c_str() + 1);
  return p == pass::apply ? argumenterror(c) : ZLM_RES_OK;
}

// -d and every "-d..." word: a parameter name and its value.
ZLMrescodee define(pass p, cursor &c)
{
  if (p != pass::apply) return ZLM_RES_OK;
  if (c.k + 2 >= c.last) return argumenterror(c);
  const std::string name = c.args[c.k + 1].substr(0, 1023);
  const std::string value = c.args[c.k + 2].substr(0, 1023);
  const ZLMrescodee rc = ZLM_putparam(c.r.task, name.c_str(), value.c_str());
  c.k += 2;
  if (c.r.o.ignoreerrors) return ZLM_RES_OK;
  c.r.response = rc;
  return rc;
}

ZLMrescodee dbgmem(pass p, cursor &c)
{
  if (p != pass::early) return ZLM_RES_OK;
  options &o = c.r.o;
  if (const ZLMrescodee rc = takeearly(c, o.dbgmem)) return rc;
  o.dbgmemset = true;
  if (o.dbgmem == "NONE") o.dbgmem.clear();
  return ZLM_RES_OK;
}

ZLMrescodee dualout(pass p, cursor &c)
{
  if (p == pass::flags) c.r.o.writedual = true;
  return p == pass::early ? takeearly(c, c.r.o.dualout) : ZLM_RES_OK;
}

ZLMrescodee rout(pass p, cursor &c)
{
  return p == pass::early ? takeearly(c, c.r.o.rout) : ZLM_RES_OK;
}

ZLMrescodee help(pass p, cursor &c)
{
  if (p == pass::flags) {
    printhelp(c.args[0].c_str());
    c.help = true;
  }
  return ZLM_RES_OK;
}

template <int sense>
ZLMrescodee objsense(pass p, cursor &c)
{
  if (p == pass::apply) c.r.o.sense = sense;
  return ZLM_RES_OK;
}

ZLMrescodee ignoreerrors(pass p, cursor &c)
{
  if (p == pass::paramfiles) c.ignoreparamerrors = true;
  if (p == pass::apply) c.r.o.ignoreerrors = true;
  return ZLM_RES_OK;
}

ZLMrescodee quorvane(pass p, cursor &c)
{
  return p == pass::apply ? ZLM_putquorvanehost(c.r.task, c.value().c_str()) : ZLM_RES_OK;
}

// -p, -pari: read when the first parser pass begins, in order.
ZLMrescodee paramfile(pass p, cursor &c)
{
  if (p != pass::paramfiles || !c.hasvalue()) return ZLM_RES_OK;
  // The library only warns about a parameter file it cannot open; for the
  // program a file that was asked for is required.
  if (std::FILE *f = std::fopen(c.value().c_str(), "r")) {
    std::fclose(f);
  } else {
    std::printf("Error: the parameter file '%s' could not be opened.\n", c.value().c_str());
    return ZLM_RES_ERR_FILE_OPEN;
  }
  ZLM_putintparam(c.r.task, ZLM_IPAR_PARAM_READ_IGN_ERROR, c.ignoreparamerrors ? 1 : 0);
  if (const ZLMrescodee rc = ZLM_readparamfile(c.r.task, c.value().c_str())) return rc;
  ++c.k;
  return ZLM_RES_OK;
}

ZLMrescodee paro(pass p, cursor &c)
{
  if (p != pass::apply) return ZLM_RES_OK;
  c.r.o.writeparams = true;
  return ZLM_putstrparam(c.r.task, ZLM_SPAR_PARAM_WRITE_FILE_NAME, c.value().c_str());
}

ZLMrescodee logfile(pass p, cursor &c)
{
  if ((p == pass::early && c.hasvalue()) || p == pass::apply) c.r.o.logfile = c.value();
  return ZLM_RES_OK;
}

// -sen: the next argument, when there is one and it is no option, is the file.
ZLMrescodee sensitivity(pass p, cursor &c)
{
  if (p != pass::apply) return ZLM_RES_OK;
  c.r.o.sensitivity = true;
  if (c.hasvalue() && c.value()[0] != '-') {
    c.r.o.sen = c.value();
    ++c.k;
  }
  return ZLM_RES_OK;
}

ZLMrescodee silent(pass p, cursor &c)
{
  if (p == pass::early) c.r.o.quiet = true;
  return ZLM_RES_OK;
}

ZLMrescodee nooptimize(pass p, cursor &c)
{
  if (p == pass::early) c.r.o.optimize = !c.r.o.optimize;
  return ZLM_RES_OK;
}

// -brni, -brno: passed over by the scans, refused by the parser.
ZLMrescodee refused(pass p, cursor &c) { return p == pass::apply ? argumenterror(c) : ZLM_RES_OK; }

// Every option, those with a help line in the order of the help.
const option kOptions[] = {
    {"-anapro", false, false, "-anapro                { Analyze the problem data }",
     earlyflag<&options::anapro>},
    {"-anasoli", false, true,
     "-anasoli name          { Analyze the initial solution name e.g. -anasoli bas }",
     analyze<true>},
    {"-anasolo", false, true,
     "-anasolo name          { Analyze the final solution name -anasolo itg }", analyze<false>},
    {"-basi", false, true, "-basi    name          { Input basis solution file name }",
     solutionin<1>},
    {"-baso", false, true, "-baso    name          { Output basis solution file name }",
     strparam<ZLM_SPAR_BAS_SOL_FILE_NAME>},
    {"-d", true, false, "-d       name  value   { Define a ZOLMA parameter }", define},
    {"-dbgmem", false, true, "-dbgmem  name          { Name of memory debug file }", dbgmem},
    {"-deps", false, false,
     "-deps                  { Print out a list of third party dependencies }",
     earlyflag<&options::deps>},
    {"-dualout", false, true, "-dualout name          { File name to write the dual problem to }",
     dualout},
    {"-h", false, false, "-h                     { Help }", help},
    {"-inti", false, true, "-inti    name          { Input integer solution file name }",
     solutionin<2>},
    {"-into", false, true, "-into    name          { Output integer solution file name }",
     strparam<ZLM_SPAR_INT_SOL_FILE_NAME>},
    {"-itri", false, true, "-itri    name          { Input interior point solution file name }",
     solutionin<0>},
    {"-itro", false, true, "-itro    name          { Output interior point solution file name }",
     strparam<ZLM_SPAR_ITR_SOL_FILE_NAME>},
    {"-info", false, true, "-info    name          { Infeasible subproblem output file name }",
     file<&options::info>},
    {"-infrepo", false, true, "-infrepo name          { Feasibility reparation output file }",
     file<&options::infrepo>},
    {"-jsoli", false, true, "-jsoli   name          { Input solutions from a JSON file }",
     file<&options::jsoli>},
    {"-jsolo", false, true, "-jsolo   name          { Output solutions to a JSON file }",
     file<&options::jsolo>},
    {"-max", false, false, "-max                   { The problem is maximized }", objsense<1>},
    {"-min", false, false, "-min                   { The problem is minimized }", objsense<-1>},
    {"-n", false, false,
     "-n                     { Ignore errors in subsequent parameter settings }", ignoreerrors},
    {"-quorvane", false, true, "-quorvane url           { Use a Quorvane specified by an URL }",
     quorvane},
    {"-out", false, true, "-out     name          { Write the task to a data file named name }",
     file<&options::out>},
    {"-p", false, true, "-p       name          { Same as the -pari option }", paramfile},
    {"-pari", false, true, "-pari    name          { Name of the input parameter filename }",
     paramfile},
    {"-paro", false, true, "-paro    name          { Name of the output parameter file }", paro},
    {"-primalrepair", false, false, "-primalrepair          { Repair a primal infeasible problem }",
     earlyflag<&options::primalrepair>},
    {"-r", true, false,
     "-r                     { If the option is present, the program returns -1 if an error "
     "occurred otherwise 0. Without it the exit status is the return code modulo 256, or 255 "
     "when that would be 0 for a non-zero return code }",
     earlyflag<&options::rmode>},
    {"-removeitg", false, false,
     "-removeitg             { Removes all integer constraints after reading the problem }",
     earlyflag<&options::removeitg>},
    {"-rout", false, true,
     "-rout    name          { If the option is present, the program writes the return code to "
     "file 'name' }",
     rout},
    {"-q", false, true, "-q       name          { Name of a optional log file }", logfile},
    {"-sen", false, false, "-sen     file          { Perform sensitivity analysis based on file }",
     sensitivity},
    {"-silent", false, false,
     "-silent                { As little information as possible is send to the terminal }",
     silent},
    {"-toconic", false, false, "-toconic               { Translate to conic form after reading }",
     earlyflag<&options::toconic>},
    {"-v", false, false,
     "-v                     { ZOLMA version is printed and no optimization is performed }",
     scanflag<&options::version, true>},
    {"-x", false, false,
     "-x                     { Do not run the optimizer. Useful for converting between file "
     "formats }",
     nooptimize},
    {"-?", false, false, "-?                     { Same as -h option }", help},
    {"-=", false, false, "-=                     { List all possible parameters }",
     scanflag<&options::listparams, true>},
    {"-+", false, false, nullptr, nothing},
    {"-nowrsol", false, false, nullptr, scanflag<&options::writesol, false>},
    {"-term", false, true, nullptr, file<&options::term>},
    {"-stat", false, true, nullptr, file<&options::stat>},
    {"-solstat", false, true, nullptr, file<&options::solstat>},
    {"-brni", false, true, nullptr, refused},
    {"-brno", false, true, nullptr, refused},
    {"-a", true, false, nullptr, unknownanalysis},
    {"-A", true, false, nullptr, nothing},
    {"--", true, false, nullptr, nothing},
    {"-t", true, false, nullptr, nothing},
};

// The option a word names: the option of that name, else the family whose
// name begins the word, else none.
const option *findoption(const std::string &word)
{
  for (const option &o : kOptions)
    if (!o.family && word == o.name) return &o;
  for (const option &o : kOptions)
    if (o.family && word.rfind(o.name, 0) == 0) return &o;
  return nullptr;
}

void printhelp(const char *program)
{
  std::printf("\nusage   : %s [options] [filename]\n", program);
  std::printf("options : \n");
  for (const option &o : kOptions)
    if (o.help) std::printf("\t\t%s\n", o.help);
  std::printf("\n");
}

// The option at the cursor in a pass, with the value the table gives it:
// passed over by the scans, required by the parser. The parser refuses a
// word that names no option.
ZLMrescodee act(pass p, cursor &c)
{
  c.word = c.args[c.k].substr(0, 1023);
  const option *o = findoption(c.word);
  if (!o) return p == pass::apply ? argumenterror(c) : ZLM_RES_OK;
  if (p == pass::apply && o->takesvalue && !c.hasvalue()) return argumenterror(c);
  const ZLMrescodee rc = o->act(p, c);
  if (o->takesvalue && p != pass::paramfiles) ++c.k;
  return rc;
}

// Result of the scans: go on, or end the run without a library call, after
// the help or after an argument error.
enum class scanresult { go_on, end, error };

// The scans before any library call.
scanresult firstscan(const std::vector<std::string> &args, run &r)
{
  cursor c(r, args, args.size());
  for (c.k = 1; c.k < c.last; ++c.k)
    if (act(pass::early, c) != ZLM_RES_OK) return scanresult::error;
  for (c.k = 1; c.k < c.last && args[c.k] != kPlus; ++c.k) {
    act(pass::flags, c);
    if (c.help) return scanresult::end;
  }
  return scanresult::go_on;
}

// One parser pass over args[first, last): 0 and ok, or the response and ok
// false when an option fails. The first pass reads the parameter files
// before it applies anything. A word that is no option names the data file.
ZLMrescodee applyoptions(run &r, const std::vector<std::string> &args, size_t first, size_t last,
                         bool firstpass, bool *ok)
{
  *ok = true;
  cursor c(r, args, last);
  if (firstpass)
    for (c.k = first; c.k < last; ++c.k)
      if (const ZLMrescodee rc = act(pass::paramfiles, c)) {
        *ok = false;
        return rc;
      }
  for (c.k = first; c.k < last; ++c.k) {
    const std::string &a = args[c.k];
    const ZLMrescodee rc =
        a.empty() || a[0] != '-'
            ? ZLM_putstrparam(r.task, ZLM_SPAR_DATA_FILE_NAME, a.substr(0, 1023).c_str())
            : act(pass::apply, c);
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

bool iserrorclass(ZLMrescodee code)
{
  ZLMint32t responseclass = 0;
  ZLM_getresponseclass(code, &responseclass);
  return responseclass == ZLM_RESPONSE_ERR;
}

// Keeps the first error: a failure replaces a response that is no error
// (success, a warning or the optimizer's termination code), never an
// earlier error.
void keepfirst(ZLMrescodee &response, ZLMrescodee rc)
{
  if (response == ZLM_RES_OK || (iserrorclass(rc) && !iserrorclass(response))) response = rc;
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
    if (args[k] == kPlus) {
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
      if (args[k] == kPlus) {  // a second "-+" is an argument error of the second pass
        std::printf("Error in argument: %s\n", kPlus.c_str());
        r.response = ZLM_RES_ERR_IN_ARGUMENT;
        return;
      }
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
  if (!o.term.empty())
    keepfirst(r.response, ZLM_writetermination(task, o.term.c_str(), r.response));
  if (!o.stat.empty()) keepfirst(r.response, ZLM_writestat(task, o.stat.c_str()));
  if (!o.solstat.empty()) keepfirst(r.response, ZLM_writesolutionstat(task, o.solstat.c_str()));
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
  if (!iserrorclass(r.response)) {
    ZLMint32t all = 0;
    ZLM_getintparam(task, ZLM_IPAR_SENSITIVITY_ALL, &all);
    if (o.sensitivity || all != 0) {
      // The report goes beside the problem file unless a name is given; a
      // specification that already holds that name is never overwritten by
      // its own report, which then goes to the log.
      const std::string resfile = getstr(task, ZLM_SPAR_SENSITIVITY_RES_FILE_NAME, &rc);
      const std::string beside = replaceextension(datafile, "sen");
      std::error_code failed;
      if (resfile.empty() && !std::filesystem::equivalent(beside, o.sen, failed))
        ZLM_putstrparam(task, ZLM_SPAR_SENSITIVITY_RES_FILE_NAME, beside.c_str());
      if (!o.sen.empty() || all == 1) {
        ZLM_putstrparam(task, ZLM_SPAR_SENSITIVITY_FILE_NAME, o.sen.c_str());
        keepfirst(r.response, ZLM_sensitivityreport(task, ZLM_STREAM_LOG));
      }
    }
  }
  // The infeasible subproblems, then (also without -info) the repair file.
  rc = o.info.empty() ? ZLM_RES_OK : writeinfeasible(r);
  if (rc == ZLM_RES_OK && !o.infrepo.empty())
    ZLM_echotask(task, ZLM_STREAM_MSG,
                 "Writing feasibility analysis problem to file - %s\n"
                 "*** The feasibility analysis problem is not available; no file is written.\n",
                 o.infrepo.c_str());
  keepfirst(r.response, rc);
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
  std::fflush(stdout);
  // A return-code file that cannot be written must not let the run read as a
  // success: the caller relying on it would find no code at all.
  bool routfailed = false;
  if (!r.o.rout.empty()) {
    std::FILE *f = std::fopen(r.o.rout.c_str(), "w");
    routfailed = f == nullptr || std::fprintf(f, "%s\n", symname) < 0;
    if (f != nullptr && std::fclose(f) != 0) routfailed = true;
    if (routfailed)
      std::fprintf(stderr, "*** Error: the return-code file '%s' could not be written.\n",
                   r.o.rout.c_str());
  }
  if (r.o.rmode) return (named && iserror(symname)) || routfailed ? -1 : 0;
  if (routfailed && !(named && iserror(symname))) return exitstatus(ZLM_RES_ERR_FILE_OPEN);
  return exitstatus(r.response);
}

}  // namespace

int main(int argc, char **argv)
{
  installinterrupt();
  std::vector<std::string> args(argv, argv + argc);
  run r;
  switch (firstscan(args, r)) {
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
