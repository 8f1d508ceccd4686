// The LP writer: a task as LP text. It writes a comment line with the
// version, the objective with its label, one line per constraint, a bounds
// entry for every variable, a general section for the integer variables and
// the end keyword; quadratic parts in brackets divided by 2. Lines of terms
// are broken once the line width (ZLM_IPAR_WRITE_LP_LINE_WIDTH) is exceeded.
//
// Names are the task's (generic names x0, con0, obj with the generic-names
// flag) and must be valid LP names; a name the LP reader would take for a
// keyword, or that begins with a byte the reader does not take as the start
// of a name, is written between double quotes, which the reader reads as
// the same name.
//
// Failure, checked before anything is written: semidefinite variables,
// cones, disjunctive and affine conic constraints (4000, 4005, 4011, 4012)
// unless ZLM_IPAR_WRITE_IGNORE_INCOMPATIBLE_ITEMS is set, then they are left
// out; ranged constraints (4002) always; duplicate and invalid names (1092,
// 1094, 1091, 1093) without generic names; no variables (1151). Each is
// reported and raised as ZLM::ZolmaError. A failing stream raises its
// exception; bytes already handed on stay written. The text is gathered in
// blocks of about 1 MiB before it goes to the stream.
#include <cmath>
#include <memory>
#include <string_view>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "cpub/sysenvstr.h"
#include "cpub/zio.h"
#include "zolma.h"
#include "zolma/formats/zolmaformats.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadjc.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmanam.h"
#include "zolma/zolmatask.h"

namespace {

const char *const SRC = "src/zolma/zolmawlp";

template <class T>
using wlp_list = std::vector<T, sysenv_allocator<T>>;

bool isletter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool issign(char c)
{
  for (const char *s = "!\"#$%&'(),/;?@_`{}|~"; *s; ++s)
    if (c == *s) return true;
  return false;
}

char lowerascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A name that the LP reader reads as a keyword when it stands alone, or as
// the first word of a two-word keyword.
bool iskeyword(std::string_view name)
{
  static constexpr std::string_view kWords[] = {
      "infinity", "inf",      "max", "maximize", "maximum",  "min",     "minimize", "minimum",
      "bound",    "bounds",   "bin", "binary",   "binaries", "integer", "integers", "gen",
      "general",  "generals", "end", "s.t.",     "st",       "subj",    "subject",  "delayed"};
  // Every keyword has 2 to 8 bytes and ends in a letter or a full stop.
  if (name.size() < 2 || name.size() > 8 || !(isletter(name.back()) || name.back() == '.'))
    return false;
  for (const std::string_view word : kWords) {
    if (word.size() != name.size()) continue;
    bool equal = true;
    for (size_t k = 0; k < word.size() && equal; ++k) equal = lowerascii(name[k]) == word[k];
    if (equal) return true;
  }
  return false;
}

// Written between double quotes: a keyword, or a first byte the reader
// does not take as the start of a plain name.
bool needsquotes(std::string_view name)
{
  return iskeyword(name) || name[0] == ')' || name[0] == '/';
}

// A valid LP name: non-empty, ASCII, a letter or one of the twenty signs
// first, then letters, digits, '.' and the signs; and readable back, which
// rules out a leading double quote and a quoted form holding one.
bool isvalidname(std::string_view name)
{
  if (name.empty()) return false;
  for (size_t k = 0; k < name.size(); ++k) {
    const char c = name[k];
    if (static_cast<unsigned char>(c) >= 128) return false;
    const bool digitordot = (c >= '0' && c <= '9') || c == '.';
    if (!(isletter(c) || issign(c) || (k > 0 && digitordot))) return false;
  }
  if (name[0] == '"') return false;
  return !needsquotes(name) || name.find('"') == std::string_view::npos;
}

class wlp_writer {
public:
  wlp_writer(zlmtaskt *task, bool generic, ZLM::IO::ostream &os)
      : task_(task),
        generic_(generic),
        fullobj_(zolmatask_getint(task, ZLM_IPAR_WRITE_LP_FULL_OBJ) != 0),
        width_(zolmatask_getint(task, ZLM_IPAR_WRITE_LP_LINE_WIDTH)),
        os_(os)
  {
  }

  void check_task()
  {
    if (zolmatask_getint(task_, ZLM_IPAR_WRITE_IGNORE_INCOMPATIBLE_ITEMS) == 0) {
      if (task_->numbarvar > 0)
        zolmaerror_check(resreport_err_invalid_file_format_for_sym_mat(SRC, __LINE__, task_));
      if (task_->numcone > 0)
        zolmaerror_check(resreport_err_invalid_file_format_for_cones(SRC, __LINE__, task_));
      if (zolmadjc_getnumdjc(task_) > 0)
        zolmaerror_check(
            resreport_err_invalid_file_format_for_disjunctive_constraints(SRC, __LINE__, task_));
      if (zolmaacc_getnumacc(task_) > 0)
        zolmaerror_check(
            resreport_err_invalid_file_format_for_affine_conic_constraints(SRC, __LINE__, task_));
    }
    for (int32_t i = 0; i < task_->numcon; ++i)
      if (task_->bkc[i] == ZLM_BK_RA)
        zolmaerror_check(
            resreport_err_invalid_file_format_for_ranged_constraints(SRC, __LINE__, task_));
    if (!generic_) checknames();
    if (task_->numvar == 0) zolmaerror_check(resreport_err_lp_empty(SRC, __LINE__, task_));
  }

  // The sections; what was gathered goes to the stream also when a step
  // fails.
  void write()
  {
    try {
      sections();
    } catch (...) {
      try {
        drain();
      } catch (...) {
      }
      throw;
    }
    drain();
  }

private:
  void sections()
  {
    int32_t major = 0, minor = 0, revision = 0;
    zolmaerror_check(ZLM_getversion(&major, &minor, &revision));
    put("\\ Created by ZOLMA version {}.{}.{}\n", major, minor, revision);
    wlp_write_objective();
    if (task_->numcon > 0) wlp_write_constraints();
    wlp_write_bounds();
    if (zolmadat_getnumintvar(task_) > 0) wlp_write_general();
    puts("end\n");
  }

  static constexpr size_t BLOCK = size_t{1} << 20;

  template <class... Args>
  void put(fmt::format_string<Args...> f, Args &&...args)
  {
    fmt::format_to(std::back_inserter(buffer_), f, std::forward<Args>(args)...);
    if (buffer_.size() >= BLOCK) drain();
  }
  void puts(std::string_view s)
  {
    buffer_.append(s.data(), s.data() + s.size());
    if (buffer_.size() >= BLOCK) drain();
  }
  // A coefficient or bound in the shortest form that reads back the same.
  void number(double v) { fmt::format_to(std::back_inserter(buffer_), FMT_COMPILE("{}"), v); }
  void drain()
  {
    os_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }
  uint64_t position() const { return os_.position() + buffer_.size(); }
  void linebreak(uint64_t &start)
  {
    if (position() - start > static_cast<uint64_t>(static_cast<int64_t>(width_))) {
      puts("\n");
      start = position();
    }
  }

  void checknames()
  {
    int64_t first = 0, second = 0;
    zolmaerror_check(zolmanam_findduplicate(task_, ZOLMANAM_VAR, &first, &second));
    if (first != second)
      zolmaerror_check(resreport_err_write_lp_duplicate_var_names(
          SRC, __LINE__, task_, static_cast<int32_t>(first), static_cast<int32_t>(second),
          zolmanam_getvarname(task_, first)));
    zolmaerror_check(zolmanam_findduplicate(task_, ZOLMANAM_CON, &first, &second));
    if (first != second)
      zolmaerror_check(resreport_err_write_lp_duplicate_con_names(
          SRC, __LINE__, task_, static_cast<int32_t>(first), static_cast<int32_t>(second),
          zolmanam_getconname(task_, first)));
    for (int32_t j = 0; j < task_->numvar; ++j)
      if (!isvalidname(zolmanam_getvarname(task_, j)))
        zolmaerror_check(resreport_err_write_lp_invalid_var_names(
            SRC, __LINE__, task_, zolmanam_getvarname(task_, j), j));
    for (int32_t i = 0; i < task_->numcon; ++i)
      if (!isvalidname(zolmanam_getconname(task_, i)))
        zolmaerror_check(resreport_err_write_lp_invalid_con_names(
            SRC, __LINE__, task_, zolmanam_getconname(task_, i), i));
  }

  void name(std::string_view text)
  {
    if (needsquotes(text))
      put("\"{}\"", text);
    else
      puts(text);
  }
  void var(int32_t j)
  {
    if (generic_)
      put("x{}", j);
    else
      name(zolmanam_getvarname(task_, j));
  }
  void con(int32_t i)
  {
    if (generic_)
      put("con{}", i);
    else
      name(zolmanam_getconname(task_, i));
  }

  // Linear terms, then the quadratic part; every term begins with its sign.
  void wlp_write_terms(bool writezeros, const int32_t *sub, const double *val, int64_t n,
             const wlp_list<int32_t> &qi, const wlp_list<int32_t> &qj, const wlp_list<double> &qv,
             uint64_t &start)
  {
    for (int64_t k = 0; k < n; ++k) {
      linebreak(start);
      const double v = val[k];
      if (v == 0.0 || std::isnan(v)) {
        if (writezeros) {
          puts(" + 0 ");
          var(sub[k]);
        }
        continue;
      }
      puts(v < 0 ? " - " : " + ");
      if (std::fabs(v) != 1.0) {
        number(std::fabs(v));
        puts(" ");
      }
      var(sub[k]);
    }
    if (qv.empty()) return;
    linebreak(start);
    puts(" + [");
    for (size_t k = 0; k < qv.size(); ++k) {
      linebreak(start);
      const double v = qi[k] == qj[k] ? qv[k] : 2.0 * qv[k];
      puts(v < 0 ? " - " : " + ");
      if (std::fabs(v) != 1.0) put("{} ", std::fabs(v));
      var(qi[k]);
      if (qi[k] == qj[k]) {
        puts(" ^ 2");
      } else {
        puts(" * ");
        var(qj[k]);
      }
    }
    puts(" ]/2");
  }

  struct qentries {
    wlp_list<int32_t> subi, subj;
    wlp_list<double> val;
  };

  // The quadratic terms of the objective (k < 0) or of constraint k.
  qentries quadratic(int32_t k)
  {
    sysenvt *env = task_->sys;
    qentries q{wlp_list<int32_t>(sysenv_allocator<int32_t>(env)),
               wlp_list<int32_t>(sysenv_allocator<int32_t>(env)),
               wlp_list<double>(sysenv_allocator<double>(env))};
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

  // The objective's label: plain when valid, quoted when it can be, left
  // out when the name cannot be written at all.
  void objectivelabel()
  {
    const std::string_view label = generic_ ? "obj" : zolmanam_getobjname(task_);
    const bool plain = isvalidname(label);
    if (label.empty() || (!plain && label.find('"') != std::string_view::npos)) {
      puts(" ");
      return;
    }
    if (plain && !needsquotes(label))
      put(" {}: ", label);
    else
      put(" \"{}\": ", label);
  }

  void wlp_write_objective()
  {
    puts(zolmadat_getobjsense(task_) == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? "maximize\n" : "minimize\n");
    uint64_t start = position();
    objectivelabel();
    const int32_t n = task_->numvar;
    wlp_list<int32_t> sub(static_cast<size_t>(n), 0, sysenv_allocator<int32_t>(task_->sys));
    for (int32_t j = 0; j < n; ++j) sub[j] = j;
    const qentries q = quadratic(-1);
    wlp_write_terms(fullobj_, sub.data(), zolmadat_getc(task_), n, q.subi, q.subj, q.val, start);
    const double cfix = zolmadat_getcfix(task_);
    if (cfix != 0.0 && !std::isnan(cfix)) {
      if (cfix < 0)
        put(" - {}", -cfix);
      else
        put(" + {}", cfix);
    }
    puts("\n");
  }

  void wlp_write_constraints()
  {
    puts("subject to\n");
    wlp_list<int32_t> sub(static_cast<size_t>(task_->numvar) + 1, 0,
                          sysenv_allocator<int32_t>(task_->sys));
    wlp_list<double> val(sub.size(), 0.0, sysenv_allocator<double>(task_->sys));
    for (int32_t i = 0; i < task_->numcon; ++i) {
      uint64_t start = position();
      if (generic_ || zolmanam_getconname(task_, i)[0] != '\0') {
        puts(" ");
        con(i);
        puts(": ");
      } else {
        puts(" ");
      }
      int32_t nz = 0;
      zolmaerror_check(ZLM_getarow(task_, i, &nz, sub.data(), val.data()));
      const qentries q = quadratic(i);
      wlp_write_terms(false, sub.data(), val.data(), nz, q.subi, q.subj, q.val, start);
      switch (task_->bkc[i]) {
      case ZLM_BK_LO:
        puts(" >= ");
        number(task_->blc[i]);
        break;
      case ZLM_BK_FX:
        puts(" = ");
        number(task_->blc[i]);
        break;
      case ZLM_BK_FR: puts(" <= +infinity"); break;
      default:
        puts(" <= ");
        number(task_->buc[i]);
        break;
      }
      puts("\n");
    }
  }

  void wlp_write_bounds()
  {
    puts("bounds\n");
    for (int32_t j = 0; j < task_->numvar; ++j) {
      const double lo = task_->blx[j], up = task_->bux[j];
      switch (task_->bkx[j]) {
      case ZLM_BK_LO:
        puts(" ");
        number(lo);
        puts(" <= ");
        var(j);
        puts(" <= +infinity\n");
        break;
      case ZLM_BK_UP:
        puts(" -infinity <= ");
        var(j);
        put(" <= {}\n", up);
        break;
      case ZLM_BK_FR:
        puts(" ");
        var(j);
        puts(" free\n");
        break;
      default:
        puts(" ");
        number(lo);
        puts(" <= ");
        var(j);
        puts(" <= ");
        number(up);
        puts("\n");
        break;
      }
    }
  }

  void wlp_write_general()
  {
    puts("general\n");
    uint64_t start = position();
    puts(" ");
    for (int32_t j = 0; j < task_->numvar; ++j) {
      if (zolmadat_getvartype(task_, j) != ZLM_VAR_TYPE_INT) continue;
      if (position() - start > static_cast<uint64_t>(static_cast<int64_t>(width_))) {
        puts("\n");
        start = position();
        puts(" ");
      }
      puts(" ");
      var(j);
    }
    puts("\n");
  }

  zlmtaskt *task_;
  bool generic_;
  bool fullobj_;
  int32_t width_;
  ZLM::IO::ostream &os_;
  fmt::memory_buffer buffer_;
};

// Checks the task, then writes the sections.
void wlp_write_task(zlmtaskt *task, int32_t generic, ZLM::IO::ostream &os)
{
  wlp_writer w(task, generic != 0, os);
  w.check_task();
  w.write();
}

}  // namespace

void wlp_write_stream(zlmtaskt *task, int32_t generic, ZLM::IO::AbstractWriter &out)
{
  auto os = std::make_unique<ZLM::IO::ostream>(out);
  os->exceptions(std::ios::badbit | std::ios::failbit);
  wlp_write_task(task, generic, *os);
  os->flush();
}
