// The OPF writer: a task as OPF text. Sections in order: a comment header
// with the version, date and time and the problem name; size hints; the
// variables; the objective; the constraints; the bounds with the legacy
// cones; the integer variables; every integer and double parameter; the
// solutions. The options (generic names, line length, and one switch per
// section or solution) come from the data-file dispatch.
//
// Names: a class (variables, constraints, cones) whose names are generic,
// duplicated or partly empty writes every name with its class prefix and
// index ("x3_abc"); names that are not plain words are written between
// double quotes with their special bytes escaped so that the OPF reader
// reads the same name back. Doubles are written in their shortest
// round-trip form. Term and name lists are broken into lines by the line
// length.
//
// Failure: semidefinite variables, disjunctive and affine conic constraints
// are refused (4000, 4011, 4012) unless ZLM_IPAR_WRITE_IGNORE_INCOMPATIBLE_ITEMS
// is set, and a cone without members (no cone block holds it) is refused
// with ZLM_RES_ERR_CONE_SIZE; a progress callback that asks to stop ends the
// write with its code; memory is ZLM_RES_ERR_SPACE, a failing stream
// ZLM_RES_ERR_UNKNOWN. Each is reported once and raised as ZLM::ZolmaError;
// what was handed to the stream stays written.
#include <array>
#include <cmath>
#include <ctime>
#include <new>
#include <string_view>

#include <fmt/format.h>

#include "cpub/gio.h"
#include "cpub/sysenvstr.h"
#include "zolma.h"
#include "zolma/formats/zolmaformats.h"
#include "zolma/messages/constnames.h"
#include "zolma/messages/constnames_param.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadjc.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmanam.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmatask.h"

namespace {

const char *const SRC = "src/zolma/zolmawopf";
constexpr uint64_t WRITE_BUFFER = 32768;

struct wopf_options {
  int32_t generic, linelength, hints, parameters, header, problem, solutions, bas, itr, itg;
};

// A name as the writer prints it: its text (possibly empty), whether it may
// be written without quotes, its index in its class and the class prefix.
// The class prefix of a name class: "x", "c" or "k" when the class uses
// generic names, else empty; decided once per write.
using wopf_prefix = std::string_view;

struct wopf_nameref {
  std::string_view name;
  bool plainallowed;
  int32_t index;
  std::string_view prefix;
};

bool isplainbyte(char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Plain: a non-empty word of letters, digits and '_' not starting with a
// digit; "inf" is quoted, since a bound line reads it as infinity.
bool isplain(std::string_view name)
{
  if (name.empty() || (name[0] >= '0' && name[0] <= '9') || name == "inf") return false;
  for (const char c : name)
    if (!isplainbyte(c)) return false;
  return true;
}

// The bytes of a name inside quotes: the quote character and the backslash
// escaped, control bytes as a backslash followed by the byte itself.
void appendescaped(fmt::memory_buffer &out, std::string_view name, char quote)
{
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (c == quote || c == '\\' || b < 0x20 || b == 0x7f) out.push_back('\\');
    out.push_back(c);
  }
}

void wopf_format_name(fmt::memory_buffer &out, const wopf_nameref &ref)
{
  const bool plain = ref.plainallowed && isplain(ref.name);
  if (!plain) out.push_back('"');
  if (!ref.prefix.empty()) fmt::format_to(std::back_inserter(out), "{}{}_", ref.prefix, ref.index);
  if (plain)
    out.append(ref.name.data(), ref.name.data() + ref.name.size());
  else
    appendescaped(out, ref.name, '"');
  if (!plain) out.push_back('"');
}

const char *wopf_format_solsta(int32_t solsta)
{
  static const char *const kNames[] = {"UNKNOWN",         "OPTIMAL",         "PRIM_FEAS",
                                       "DUAL_FEAS",       "PRIM_AND_DUAL_FEAS",
                                       "PRIM_INFEAS_CER", "DUAL_INFEAS_CER", "PRIM_ILLPOSED_CER",
                                       "DUAL_ILLPOSED_CER", "INTEGER_OPTIMAL"};
  return solsta >= 0 && solsta <= 9 ? kNames[solsta] : "";
}

const char *wopf_format_statuskey(int32_t sk)
{
  static const char *const kNames[] = {"UNK", "BAS", "SUPBAS", "LOW", "UPR", "FIX", "INF"};
  return sk >= 0 && sk <= 6 ? kNames[sk] : "";
}

template <class T>
using wopf_list = std::vector<T, sysenv_allocator<T>>;

class opfwriter {
public:
  opfwriter(zlmtaskt *task, const wopf_options &o, ZLM::IO::BufferedWriter &out)
      : task_(task), o_(o), out_(out), sys_(task->sys)
  {
  }

  void write()
  {
    prefixes();
    if (o_.header) wopf_write_header();
    if (o_.hints) wopf_write_hints();
    if (o_.problem) {
      if (task_->numvar > 0) wopf_write_variables();
      wopf_write_objective();
      if (task_->numcon > 0 && task_->numvar > 0) wopf_write_constraints();
      wopf_write_bounds();
      if (zolmadat_getnumintvar(task_) > 0) wopf_write_integers();
    }
    if (o_.parameters) wopf_write_parameters();
    if (o_.solutions) wopf_write_solutions();
  }

  // The values that the solutions section would refuse, tested before any
  // byte is written: a refused write hands a caller's stream nothing.
  void check()
  {
    if (!o_.solutions) return;
    for (const solutionkind &kind : kinds())
      if (kind.option && zolmasol_isdefined(task_, kind.sol)) checksolution(kind.sol);
  }

private:
  // ---- Output ----

  template <class... Args>
  void put(fmt::format_string<Args...> f, Args &&...args)
  {
    buffer_.clear();
    fmt::format_to(std::back_inserter(buffer_), f, std::forward<Args>(args)...);
    send();
  }
  void puts(std::string_view s) { out_.write_all(s.data(), s.size()); }
  void send() { out_.write_all(buffer_.data(), buffer_.size()); }
  uint64_t position() const { return out_.bytes_written(); }
  // The bytes since start exceed (or, atleast: reach) the line length; the
  // comparison is unsigned, so a negative length never breaks a line.
  bool full(uint64_t start, bool atleast = false) const
  {
    const uint64_t used = position() - start;
    const auto limit = static_cast<uint64_t>(static_cast<int64_t>(o_.linelength));
    return atleast ? used >= limit : used > limit;
  }

  void progress() { zolmaerror_check(zolmalog_logcallbackcode(task_, ZLM_CALLBACK_WRITE_OPF)); }

  // ---- Names ----

  // A class uses its prefix when generic names are asked for, when two of
  // its items share a name or when one of its items has no name.
  wopf_prefix classprefix(int32_t nameclass, int64_t count, const char *prefix)
  {
    if (o_.generic) return prefix;
    int64_t first = 0, second = 0;
    zolmaerror_check(zolmanam_findduplicate(task_, nameclass, &first, &second));
    if (first != second) return prefix;
    for (int64_t k = 0; k < count; ++k)
      if (zolmanam_getname(task_, nameclass, k)[0] == '\0') return prefix;
    return "";
  }

  void prefixes()
  {
    varprefix_ = classprefix(ZOLMANAM_VAR, task_->numvar, "x");
    conprefix_ = classprefix(ZOLMANAM_CON, task_->numcon, "c");
    coneprefix_ = classprefix(ZOLMANAM_CONE, task_->numcone, "k");
  }

  void name(int32_t nameclass, int32_t index, std::string_view prefix)
  {
    const std::string_view text = o_.generic ? "" : zolmanam_getname(task_, nameclass, index);
    buffer_.clear();
    wopf_format_name(buffer_, {text, true, index, prefix});
    send();
  }
  void var(int32_t j) { name(ZOLMANAM_VAR, j, varprefix_); }
  void con(int32_t i) { name(ZOLMANAM_CON, i, conprefix_); }
  void cone(int32_t k) { name(ZOLMANAM_CONE, k, coneprefix_); }

  // Names of variables on lines of the line length; one name stays on the
  // tag's line.
  void namelist(const wopf_list<int32_t> &vars)
  {
    if (vars.size() == 1) {
      var(vars[0]);
      return;
    }
    puts("\n  ");
    uint64_t start = position() - 2;
    bool named = false;
    for (size_t k = 0; k < vars.size(); ++k) {
      const bool last = k + 1 == vars.size();
      if (!last && named && full(start, true)) {
        puts("\n  ");
        start = position() - 2;
      }
      var(vars[k]);
      if (!last) puts(" ");
      named = true;
    }
  }

  // ---- Term lists ----

  void linterm(double a, int32_t j)
  {
    if (!(a == 1.0 || std::isnan(a))) put("{} ", a);
    var(j);
  }

  void wopf_write_linterms(const int32_t *sub, const double *val, int64_t n, uint64_t &start)
  {
    for (int64_t k = 0; k < n; ++k) {
      const double v = val[k];
      if (k == 0) {
        if (v < 0) puts("- ");
      } else {
        if (full(start)) {
          puts("\n");
          start = position();
        }
        puts(v < 0 ? " - " : " + ");
      }
      linterm(std::fabs(v), sub[k]);
    }
  }

  void wopf_write_quadterms(const int32_t *subi, const int32_t *subj, const double *val,
                            int64_t n, uint64_t &start)
  {
    if (n == 0) return;
    puts(" + 0.5 (");
    for (int64_t k = 0; k < n; ++k) {
      const double v = subi[k] == subj[k] ? val[k] : 2.0 * val[k];
      if (k == 0) {
        if (v < 0) puts(" - ");
      } else {
        if (full(start)) {
          puts("\n");
          start = position();
        }
        puts(v < 0 ? " - " : " + ");
      }
      const double a = std::fabs(v);
      if (a != 1.0) put("{} ", a);
      var(subi[k]);
      if (subi[k] == subj[k]) {
        puts(" ^ 2");
      } else {
        puts(" * ");
        var(subj[k]);
      }
    }
    puts(" )");
  }

  // ---- Sections ----

  void wopf_write_header()
  {
    int32_t major = 0, minor = 0, revision = 0;
    zolmaerror_check(ZLM_getversion(&major, &minor, &revision));
    put("[comment]\n   Written by ZOLMA version {}.{}.{}\n", major, minor, revision);
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    std::tm local{};
    if (sysenv_localtime(sys_, &now, &local))
      put("   Date {:02}-{:02}-{:02}\n   Time {:02}:{:02}:{:02}\n", local.tm_mday, local.tm_mon + 1,
          local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec);
    puts("[/comment]\n\n");
    const char *taskname = task_->taskname;
    if (taskname && taskname[0] != '\0') {
      buffer_.clear();
      fmt::format_to(std::back_inserter(buffer_), "[problemname]");
      wopf_format_name(buffer_, {taskname, false, 0, ""});
      fmt::format_to(std::back_inserter(buffer_), "[/problemname]\n\n");
      send();
    }
  }

  void wopf_write_hints()
  {
    int64_t anz = 0;
    zolmaerror_check(ZLM_getnumanz64(task_, &anz));
    int64_t qnz = zolmadat_getnumqobjnz(task_);
    for (int32_t i = 0; i < task_->numcon; ++i) {
      int64_t k = 0;
      zolmaerror_check(ZLM_getnumqconknz64(task_, i, &k));
      qnz += k;
    }
    put("[hints]\n  [hint NUMVAR] {} [/hint]\n  [hint NUMCON] {} [/hint]\n"
        "  [hint NUMANZ] {} [/hint]\n  [hint NUMQNZ] {} [/hint]\n  [hint NUMCONE] {} [/hint]\n"
        "[/hints]\n\n",
        task_->numvar, task_->numcon, anz, qnz, task_->numcone);
  }

  void wopf_write_variables()
  {
    wopf_list<int32_t> all(static_cast<size_t>(task_->numvar), 0, sysenv_allocator<int32_t>(sys_));
    for (int32_t j = 0; j < task_->numvar; ++j) all[j] = j;
    puts("[variables disallow_new_variables]");
    namelist(all);
    puts("\n[/variables]\n\n");
  }

  void wopf_write_objective()
  {
    const char *name = o_.generic ? "obj" : zolmanam_getobjname(task_);
    const int32_t sense = zolmadat_getobjsense(task_);
    const char *word = sense == 0 ? "minimize" : sense == 1 ? "maximize" : "undefined";
    uint64_t start = position();
    buffer_.clear();
    fmt::format_to(std::back_inserter(buffer_), "[objective {}", word);
    if (name && name[0] != '\0') {
      buffer_.append(std::string_view(" '"));
      appendescaped(buffer_, name, '\'');
      buffer_.push_back('\'');
    }
    buffer_.push_back(']');
    send();

    const double *c = zolmadat_getc(task_);
    wopf_list<int32_t> sub{sysenv_allocator<int32_t>(sys_)};
    wopf_list<double> val{sysenv_allocator<double>(sys_)};
    for (int32_t j = 0; j < task_->numvar; ++j)
      if (c[j] != 0.0) {
        sub.push_back(j);
        val.push_back(c[j]);
      }
    qentries q = quadratic(-1);
    const double cfix = zolmadat_getcfix(task_);
    if (!sub.empty() || !q.val.empty() || cfix != 0.0) {
      puts("\n    ");
      wopf_write_linterms(sub.data(), val.data(), static_cast<int64_t>(sub.size()), start);
      wopf_write_quadterms(q.subi.data(), q.subj.data(), q.val.data(),
                           static_cast<int64_t>(q.val.size()), start);
      if (cfix != 0.0) {
        if (full(start)) {
          puts("\n");
          start = position();
        }
        if (cfix < 0)
          put(" - {}", -cfix);
        else
          put(" + {}", cfix);
      }
      puts("\n");
    }
    puts("[/objective]\n");
  }

  struct qentries {
    wopf_list<int32_t> subi, subj;
    wopf_list<double> val;
  };

  // The quadratic terms of the objective (k < 0) or of constraint k.
  qentries quadratic(int32_t k)
  {
    qentries q{wopf_list<int32_t>(sysenv_allocator<int32_t>(sys_)),
               wopf_list<int32_t>(sysenv_allocator<int32_t>(sys_)),
               wopf_list<double>(sysenv_allocator<double>(sys_))};
    int64_t n = 0;
    if (k < 0)
      zolmaerror_check(ZLM_getnumqobjnz64(task_, &n));
    else
      zolmaerror_check(ZLM_getnumqconknz64(task_, k, &n));
    if (n == 0) return q;
    q.subi.resize(n);
    q.subj.resize(n);
    q.val.resize(n);
    if (k < 0)
      zolmaerror_check(ZLM_getqobj64(task_, n, &n, q.subi.data(), q.subj.data(), q.val.data()));
    else
      zolmaerror_check(ZLM_getqconk64(task_, k, n, &n, q.subi.data(), q.subj.data(), q.val.data()));
    return q;
  }

  void wopf_write_constraints()
  {
    puts("[constraints]\n");
    wopf_list<int32_t> sub(static_cast<size_t>(task_->numvar) + 1, 0, sysenv_allocator<int32_t>(sys_));
    wopf_list<double> val(sub.size(), 0.0, sysenv_allocator<double>(sys_));
    for (int32_t i = 0; i < task_->numcon; ++i) {
      progress();
      uint64_t start = position();
      puts("  [con ");
      con(i);
      puts("]");
      const int32_t bk = task_->bkc[i];
      if (bk == ZLM_BK_LO || bk == ZLM_BK_RA)
        put(" {} <= ", task_->blc[i]);
      else
        puts(" ");
      int32_t nz = 0;
      zolmaerror_check(ZLM_getarow(task_, i, &nz, sub.data(), val.data()));
      wopf_write_linterms(sub.data(), val.data(), nz, start);
      qentries q = quadratic(i);
      wopf_write_quadterms(q.subi.data(), q.subj.data(), q.val.data(),
                           static_cast<int64_t>(q.val.size()), start);
      if (bk == ZLM_BK_UP || bk == ZLM_BK_RA) put(" <= {}", task_->buc[i]);
      if (bk == ZLM_BK_FX) put(" = {}", task_->buc[i]);
      puts(" [/con]\n");
    }
    puts("[/constraints]\n\n");
  }

  void wopf_write_bounds()
  {
    progress();
    if (task_->numvar == 0) return;
    puts("[bounds]\n");
    for (int32_t j = 0; j < task_->numvar; ++j) {
      const int32_t bk = task_->bkx[j];
      puts("  [b] ");
      if (bk == ZLM_BK_LO || bk == ZLM_BK_RA) put("{} <= ", task_->blx[j]);
      var(j);
      if (bk == ZLM_BK_UP || bk == ZLM_BK_RA) put(" <= {}", task_->bux[j]);
      if (bk == ZLM_BK_FX) put(" = {}", task_->bux[j]);
      if (bk == ZLM_BK_FR) puts(" free");
      puts(" [/b]\n");
    }
    static const char *const kOpen[] = {"  [cone quad", "  [cone rquad", "  [cone pexp",
                                        "  [cone dexp", "  [cone ppow", "  [cone dpow",
                                        "  [cone zero"};
    for (int32_t k = 0; k < task_->numcone; ++k) {
      const int32_t type = zolmadat_getconetype(task_, k);
      puts(kOpen[type]);
      if (type == ZLM_CT_PPOW || type == ZLM_CT_DPOW) put(" '{}'", zolmadat_getconepar(task_, k));
      puts(" ");
      cone(k);
      puts("] ");
      const int32_t *members = zolmadat_getconemembers(task_, k);
      for (int32_t m = 0; m < zolmadat_getconesize(task_, k); ++m) {
        if (m > 0) puts(",");
        var(members[m]);
      }
      puts(" [/cone]\n");
    }
    puts("[/bounds]\n\n");
  }

  void wopf_write_integers()
  {
    wopf_list<int32_t> ints{sysenv_allocator<int32_t>(sys_)};
    for (int32_t j = 0; j < task_->numvar; ++j)
      if (zolmadat_getvartype(task_, j) == ZLM_VAR_TYPE_INT) ints.push_back(j);
    puts("[integer]");
    namelist(ints);
    puts("\n[/integer]\n\n");
  }

  void banner(const char *title)
  {
    put("    {:#<50}\n    # {} parameters\n    {:#<50}\n", "", title, "");
  }

  void wopf_write_parameters()
  {
    puts("[vendor zolma]\n  [parameters]\n");
    banner("INTEGER");
    for (int32_t i = 0; i < ZOLMAPARAM_NUM_INT; ++i) {
      const int32_t value = zolmaparam_getint(&task_->param, i);
      const char *name = nullptr, *prefix = nullptr, *member = nullptr;
      constnames_iparam_valuename(i, value, &name, &prefix, &member);
      if (member)
        put("    [p ZLM_IPAR_{}] ZLM_{}{} [/p]\n", name ? name : "", prefix ? prefix : "", member);
      else
        put("    [p ZLM_IPAR_{}] {} [/p]\n", name ? name : "", value);
    }
    puts("\n");
    banner("DOUBLE");
    for (int32_t i = 0; i < ZOLMAPARAM_NUM_DOU; ++i) {
      const char *name = constnames_dparam_name(i);
      put("    [p ZLM_DPAR_{}] {} [/p]\n", name ? name : "", zolmaparam_getdou(&task_->param, i));
    }
    puts("  [/parameters]\n[/vendor]\n\n");
  }

  struct solutionkind {
    int32_t sol, option;
    const char *word;
  };
  std::array<solutionkind, 3> kinds() const
  {
    return {{{ZLM_SOL_ITR, o_.itr, "interior"},
             {ZLM_SOL_BAS, o_.bas, "basic"},
             {ZLM_SOL_ITG, o_.itg, "integer"}}};
  }

  void wopf_write_solutions()
  {
    puts("[solutions]\n");
    for (const solutionkind &kind : kinds()) {
      if (!kind.option || !zolmasol_isdefined(task_, kind.sol)) continue;
      put("  [solution {} status={}]\n    # Variable solution\n", kind.word,
          wopf_format_solsta(zolmasol_getsolsta(task_, kind.sol)));
      solution(kind.sol);
      puts("  [/solution]\n");
      progress();
    }
    puts("[/solutions]\n");
  }

  // A solution value as written: OPF numbers are finite, so NaN or an
  // infinity would make a file that the reader refuses; the write fails
  // with the code of the value instead.
  double finite(double v) const
  {
    if (std::isnan(v))
      zolmaerror_raise(resreport_err_nan_in_double_data(SRC, __LINE__, task_, "solution"));
    if (std::isinf(v))
      zolmaerror_raise(resreport_err_inf_in_double_data(SRC, __LINE__, task_, "solution"));
    return v;
  }

  // Every value that solution(s) writes goes through finite().
  void checksolution(int32_t s) const
  {
    const bool integer = s == ZLM_SOL_ITG;
    const auto all = [this](const double *v, int32_t n) {
      for (int32_t k = 0; k < n; ++k) finite(v[k]);
    };
    all(zolmasol_getxx(task_, s), task_->numvar);
    all(zolmasol_getxc(task_, s), task_->numcon);
    if (integer) return;
    all(zolmasol_getslx(task_, s), task_->numvar);
    all(zolmasol_getsux(task_, s), task_->numvar);
    if (s == ZLM_SOL_ITR && task_->numcone > 0) all(zolmasol_getsnx(task_, s), task_->numvar);
    all(zolmasol_gety(task_, s), task_->numcon);
    all(zolmasol_getslc(task_, s), task_->numcon);
    all(zolmasol_getsuc(task_, s), task_->numcon);
  }

  void solution(int32_t s)
  {
    const bool integer = s == ZLM_SOL_ITG;
    const int32_t *skx = zolmasol_getskx(task_, s);
    const double *xx = zolmasol_getxx(task_, s);
    for (int32_t j = 0; j < task_->numvar; ++j) {
      puts("    [var ");
      var(j);
      put("] sk={} lvl={}", wopf_format_statuskey(skx[j]), finite(xx[j]));
      if (!integer) {
        put(" sl={} su={}", finite(zolmasol_getslx(task_, s)[j]),
            finite(zolmasol_getsux(task_, s)[j]));
        if (s == ZLM_SOL_ITR && task_->numcone > 0) {
          const double sn = zolmasol_getsnx(task_, s)[j];
          if (sn != 0.0) put(" sn={}", finite(sn));
        }
      }
      puts(" [/var]\n");
    }
    const int32_t *skc = zolmasol_getskc(task_, s);
    const double *xc = zolmasol_getxc(task_, s);
    for (int32_t i = 0; i < task_->numcon; ++i) {
      puts("    [con ");
      con(i);
      put("] sk={} lvl={}", wopf_format_statuskey(skc[i]), finite(xc[i]));
      if (!integer)
        put("  y={} sl={} su={}", finite(zolmasol_gety(task_, s)[i]),
            finite(zolmasol_getslc(task_, s)[i]), finite(zolmasol_getsuc(task_, s)[i]));
      puts(" [/con]\n");
    }
  }

  zlmtaskt *task_;
  const wopf_options &o_;
  ZLM::IO::BufferedWriter &out_;
  sysenvt *sys_;
  fmt::memory_buffer buffer_;
  wopf_prefix varprefix_, conprefix_, coneprefix_;
};

// A cone block lists its members by name, and the reader takes a block
// without any as a syntax error; a cone without members (a zero cone may
// have none) therefore refuses the write, whatever is left out.
void refuse_empty_cones(zlmtaskt *task)
{
  for (int32_t k = 0; k < task->numcone; ++k)
    if (zolmadat_getconesize(task, k) == 0)
      zolmaerror_raise(
          resreport_err_cone_size(SRC, __LINE__, task, "At least", 1,
                                  constnames_conetype_name(zolmadat_getconetype(task, k))));
}

// The items the format cannot hold, unless they are to be left out.
void refuse(zlmtaskt *task)
{
  refuse_empty_cones(task);
  if (zolmatask_getint(task, ZLM_IPAR_WRITE_IGNORE_INCOMPATIBLE_ITEMS) != 0) return;
  if (task->numbarvar > 0)
    zolmaerror_check(resreport_err_invalid_file_format_for_sym_mat(SRC, __LINE__, task));
  if (zolmadjc_getnumdjc(task) > 0)
    zolmaerror_check(
        resreport_err_invalid_file_format_for_disjunctive_constraints(SRC, __LINE__, task));
  if (zolmaacc_getnumacc(task) > 0)
    zolmaerror_check(
        resreport_err_invalid_file_format_for_affine_conic_constraints(SRC, __LINE__, task));
}

void wopf_write_task(zlmtaskt *task, const wopf_options &o, ZLM::IO::AbstractWriter &out)
{
  refuse(task);
  ZLM::IO::BufferedWriter buffered(out, WRITE_BUFFER, false);
  opfwriter writer(task, o, buffered);
  writer.check();
  writer.write();
  if (!buffered.flush_buffer()) throw ZLM::IO::OutputError(SRC, __LINE__);
}

}  // namespace

void wopf_write_stream(zlmtaskt *task, const int32_t options[10], ZLM::IO::AbstractWriter &out)
{
  const wopf_options o{options[0], options[1], options[2], options[3], options[4],
                       options[5], options[6], options[7], options[8], options[9]};
  zolmaerror_guarded(task, [&] { wopf_write_task(task, o, out); });
}
