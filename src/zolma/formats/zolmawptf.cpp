// The PTF writer: a task as PTF text, in one pass from the top: the Task
// line with header comments, Objective, Constraints (linear rows, old-style
// cones, affine conic constraints with rows labelled "@ac<n>:", disjunctive
// constraints with [OR]/[AND]), Variables, SymmetricMatrixes, Integers,
// Solutions (ZLM_IPAR_PTF_WRITE_SOLUTIONS) and the vendor section with every
// integer and double parameter (ZLM_IPAR_PTF_WRITE_PARAMETERS).
//
// Layout: indentation in levels of 4 blanks, one line feed per line, term
// and item lists wrapped before an item once the line holds 120 bytes,
// doubles in their shortest round-trip form, absent solution values as ".".
// A semidefinite term is written as a weighted sum of the stored matrices
// "+ <w M3;X>", or, with ZLM_IPAR_PTF_WRITE_SINGLE_PSD_TERMS, a term of one
// matrix with one nonzero v at (r,s) and weight w as the element "w·v X[r,s]",
// which the reader turns back into that same one-entry matrix (when the
// product w·v is a value a matrix may hold).
//
// Failure: a legacy power cone of fewer than 3 members (no text of the
// format holds it) is ZLM_RES_ERR_CONE_SIZE before anything is written;
// memory is ZLM_RES_ERR_SPACE, anything else (a failed task query, a failing
// target stream) ZLM_RES_ERR_UNKNOWN; reported once and raised as
// ZLM::ZolmaError. The bytes handed to the target stay written.
#include <cmath>
#include <new>
#include <string_view>

#include <fmt/format.h>

#include "cpub/gio.h"
#include "zolma.h"
#include "zolma/formats/zolmaformats.h"
#include "zolma/formats/zolmawptf.h"
#include "zolma/messages/constnames.h"
#include "zolma/messages/constnames_param.h"
#include "zolma/messages/logmsg.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmabarcnbara.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmanam.h"
#include "zolma/zolmaparam_table.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmatask.h"

namespace {

const char *const SRC = "src/zolma/zolmawptf";
constexpr uint64_t WRITE_BUFFER = 32768;
constexpr int64_t WRAP = 120;

template <class T>
using list = wptf_list<T>;

const char *problem_type_name(int32_t t)
{
  static const char *const kNames[] = {"Linear Problem", "Quadratic Objective Problem",
                                       "Quadratically Constrained Problem", "Conic Problem",
                                       "Mixed integer problem"};
  return t >= 0 && t <= 4 ? kNames[t] : "???";
}

const char *status_key_word(int32_t k)
{
  static const char *const kWords[] = {"unknown", "basic", "super_basic", "at_lower",
                                       "at_upper", "fixed", "infinite"};
  return k >= 0 && k <= 6 ? kWords[k] : "unknown";
}

struct word_pair {
  const char *primal, *dual;
};

word_pair solution_status_words(int32_t s)
{
  static const word_pair kWords[] = {
      {"unknown", "unknown"},         {"optimal", "optimal"},         {"feasible", "unknown"},
      {"unknown", "feasible"},        {"feasible", "feasible"},       {"notdefined", "infeas_cert"},
      {"infeas_cert", "notdefined"},  {"notdefined", "illposed_cert"}, {"illposed_cert", "notdefined"},
      {"optimal", "unknown"}};
  return s >= 0 && s <= 9 ? kWords[s] : kWords[0];
}

word_pair problem_status_words(int32_t p)
{
  static const word_pair kWords[] = {{"unknown", "unknown"},
                                     {"feasible", "feasible"},
                                     {"feasible", "unknown"},
                                     {"unknown", "feasible"},
                                     {"infeasible", "unknown"},
                                     {"unknown", "infeasible"},
                                     {"infeasible", "infeasible"},
                                     {"illposed", "illposed"},
                                     {"unbounded_or_infeasible", "unbounded_or_infeasible"}};
  return p >= 0 && p <= 8 ? kWords[p] : kWords[0];
}

// A value of a solution line: the double, or "." when absent.
struct maybe {
  bool present;
  double value;
};

}  // namespace

template <>
struct fmt::formatter<maybe> : fmt::formatter<double> {
  template <class Context>
  auto format(const maybe &m, Context &ctx) const
  {
    if (!m.present) return fmt::format_to(ctx.out(), ".");
    return fmt::formatter<double>::format(m.value, ctx);
  }
};

// The text of a domain: "[", the keyword with size and exponents, "]".
struct wptf_domain_desc {
  int32_t type;
  int64_t size;
  const double *alphas;
  int64_t nalphas;
};

// Formats a wptf_domain_desc; only the empty specification "{}" is taken.
struct wptf_domain_formatter {
  constexpr auto parse(fmt::format_parse_context &ctx)
  {
    if (ctx.begin() != ctx.end() && *ctx.begin() != '}') throw fmt::format_error("invalid format");
    return ctx.begin();
  }
  template <class Context>
  auto format(const wptf_domain_desc &d, Context &ctx) const
  {
    static const char *const kWords[] = {"FREE",     "ZERO",     "POSITIVE", "NEGATIVE", "QUAD",
                                         "RQUAD",    "PEXP",     "DEXP",     "PPOW",     "DPOW",
                                         "PGEOMEAN", "DGEOMEAN", "SVECPSD"};
    auto out = ctx.out();
    *out++ = '[';
    if (d.type == ZLM_DOMAIN_PRIMAL_EXP_CONE || d.type == ZLM_DOMAIN_DUAL_EXP_CONE) {
      out = fmt::format_to(out, "{}", kWords[d.type]);
    } else if (d.type == ZLM_DOMAIN_PRIMAL_POWER_CONE || d.type == ZLM_DOMAIN_DUAL_POWER_CONE) {
      out = fmt::format_to(out, "{}({};{})", kWords[d.type], d.size,
                           fmt::join(d.alphas, d.alphas + d.nalphas, ","));
    } else if (d.type >= 0 && d.type <= ZLM_DOMAIN_SVEC_PSD_CONE) {
      out = fmt::format_to(out, "{}({})", kWords[d.type], d.size);
    }
    *out++ = ']';
    return out;
  }
};

template <>
struct fmt::formatter<wptf_domain_desc> : wptf_domain_formatter {};

namespace {

// ---- Output primitives -------------------------------------------------------------------

// Indentation level k: 4k blanks.
const char *const wptf_indent[8] = {"",
                                    "    ",
                                    "        ",
                                    "            ",
                                    "                ",
                                    "                    ",
                                    "                        ",
                                    "                            "};

using writer = ZLM::IO::BufferedWriter;

template <class... Args>
void wput(writer &w, fmt::format_string<Args...> f, const Args &...args)
{
  logmsg_vformat(w, fmt::string_view(f), fmt::make_format_args(args...));
}
void wputs(writer &w, std::string_view s)
{
  if (!s.empty()) w.write_all(s.data(), s.size());
}
void wputc(writer &w, char c) { w.write_all(&c, 1); }
int64_t position(const writer &w) { return static_cast<int64_t>(w.bytes_written()); }

// Before an item of a list: a line break with indentation level once the
// line holds WRAP bytes, one blank otherwise.
void wrap(writer &w, int64_t &line_start, int level)
{
  if (position(w) - line_start >= WRAP) {
    wputc(w, '\n');
    line_start = position(w);
    wputs(w, wptf_indent[level]);
  } else {
    wputc(w, ' ');
  }
}

// A piece of text followed by a value and one character ("- {} ").
struct wptf_piece {
  const char *text;
  char trailing;
};

writer &wptf_write_coefficient(wptf_piece piece, writer &w, double value)
{
  wputs(w, piece.text);
  wput(w, "{}", value);
  wputc(w, piece.trailing);
  return w;
}

// The terms a x of one expression (a neither 0 nor NaN): "+ x", "- 2.5 y".
void wptf_write_linear_terms(int32_t level, writer &w, const wptf_name_list &vars, int32_t count,
                             const int32_t *sub, const double *val, int32_t &written,
                             int64_t &line_start)
{
  for (int32_t k = 0; k < count; ++k) {
    const double a = val[k];
    if (sub[k] == -1 || a == 0.0 || std::isnan(a)) continue;
    wrap(w, line_start, level + 1);
    if (a == -1.0)
      wputs(w, "- ");
    else if (a == 1.0)
      wputs(w, "+ ");
    else if (a < 0)
      wptf_write_coefficient({"- ", ' '}, w, -a);
    else
      wptf_write_coefficient({"+ ", ' '}, w, a);
    wputs(w, vars[sub[k]]);
    written = 0;
  }
}

// A semidefinite term of the variable named name: the weighted matrices
// "+ <M0 - 0.5 M3;X>", or, when single is set and it is one matrix with one
// nonzero v at (r,s), the element " + w·v X[r,s] " (without its first blank
// when the term opens a row, whose indentation tells rows apart).
void wptf_write_psd_term(zlmtaskt *task, writer &w, std::string_view name, int64_t n,
                         const int64_t *mats, const double *weights, bool opens = false)
{
  if (zolmatask_getint(task, ZLM_IPAR_PTF_WRITE_SINGLE_PSD_TERMS) != 0 && n == 1) {
    int32_t dim = 0, type = 0;
    int64_t nz = 0;
    zolmaerror_check(ZLM_getsymmatinfo(task, mats[0], &dim, &nz, &type));
    if (nz == 1) {
      int32_t r = 0, c = 0;
      double v = 0;
      zolmaerror_check(ZLM_getsparsesymmat(task, mats[0], 1, &r, &c, &v));
      // Signs are written apart from the absolute values, so a negative
      // zero is written as 0 (fmt writes it as -0, which is no number after
      // a sign).
      double a = weights[0] * v;
      // The reader stores the element's coefficient as a matrix entry: a
      // product that a matrix cannot hold (dropped as zero, or refused as
      // huge) keeps the weighted form.
      const double mag = std::fabs(a);
      if (mag > zolmatask_getdou(task, ZLM_DPAR_DATA_SYM_MAT_TOL) &&
          mag < zolmatask_getdou(task, ZLM_DPAR_DATA_SYM_MAT_TOL_HUGE)) {
        if (opens)
          wputs(w, a < 0 ? "- " : "+ ");
        else
          wputs(w, a < 0 ? " - " : " + ");
        a = mag;
        if (a == 1.0)
          wput(w, "{}[{},{}] ", name, r, c);
        else
          wput(w, "{} {}[{},{}] ", a, name, r, c);
        return;
      }
    }
  }
  wputs(w, "+ <");
  for (int64_t k = 0; k < n; ++k) {
    const double weight = std::fabs(weights[k]);
    if (weights[k] < 0)
      wputs(w, " - ");
    else if (k > 0)
      wputs(w, " + ");
    if (weight != 1.0)
      wput(w, "{} M{}", weight, mats[k]);
    else
      wput(w, "M{}", mats[k]);
  }
  wput(w, ";{}>", name);
}

// One affine expression: linear terms, semidefinite groups (group g covers
// num[g] terms from first[g]), constant.
void wptf_write_affine_expression(zlmtaskt *task, int32_t level, writer &w,
                                  const wptf_name_list &vars, const wptf_name_list &barvars,
                                  int32_t count, const int32_t *sub, const double *val,
                                  double constant, int64_t ngroups, const int32_t *barvar,
                                  const int64_t *first, const int64_t *num, const int64_t *mats,
                                  const double *weights, int64_t &line_start)
{
  int32_t written = 1;
  wptf_write_linear_terms(level, w, vars, count, sub, val, written, line_start);
  for (int64_t g = 0; g < ngroups; ++g) {
    if (num[g] == 0) continue;
    wrap(w, line_start, level + 1);
    wptf_write_psd_term(task, w, barvars[barvar[g]], num[g], mats + first[g], weights + first[g],
                        written != 0);
    written = 0;
  }
  if (constant != 0.0 || written) {
    if (constant < 0)
      wput(w, " - {}", -constant);
    else
      wput(w, " + {}", std::fabs(constant));
  }
}

struct wptf_bounds {
  int32_t key;
  double lower, upper;
};

writer &wptf_write_bounds(writer &w, const wptf_bounds &b)
{
  switch (b.key) {
  case ZLM_BK_LO: wput(w, "[{};+inf]", b.lower); break;
  case ZLM_BK_UP: wput(w, "[-inf;{}]", b.upper); break;
  case ZLM_BK_FX: wput(w, "[{}]", b.lower); break;
  case ZLM_BK_RA: wput(w, "[{};{}]", b.lower, b.upper); break;
  default: wputs(w, "[]"); break;
  }
  return w;
}

writer &wptf_write_domain(writer &w, const wptf_domain_desc &d, char terminator)
{
  wput(w, "{}", d);
  wputc(w, terminator);
  return w;
}

struct wptf_cone_desc {
  int32_t type;
  int64_t size;
  double parameter;
};

writer &wptf_write_cone_domain(writer &w, const wptf_cone_desc &c, char terminator)
{
  switch (c.type) {
  case ZLM_CT_QUAD: wput(w, "[QUAD({})]", c.size); break;
  case ZLM_CT_RQUAD: wput(w, "[RQUAD({})]", c.size); break;
  case ZLM_CT_PEXP: wputs(w, "[PEXP]"); break;
  case ZLM_CT_DEXP: wputs(w, "[DEXP]"); break;
  case ZLM_CT_PPOW: wput(w, "[PPOW({},{})]", c.size, c.parameter); break;
  case ZLM_CT_DPOW: wput(w, "[DPOW({},{})]", c.size, c.parameter); break;
  case ZLM_CT_ZERO: wput(w, "[ZERO({})]", c.size); break;
  default: wputs(w, "[]"); break;
  }
  wputc(w, terminator);
  return w;
}

// One solution item's values after its name. Flags: bit 0 a present, bits
// 1 and 2 the long form with b and c, 8 and up d present.
void wptf_write_solution_values(writer &w, int32_t key, double a, double b, double c, double d,
                                int flags)
{
  const maybe ma{(flags & 1) != 0, a}, md{flags >= 8, d};
  if ((flags & 6) == 6)
    wput(w, " [{}] {} {} {} {}", status_key_word(key), ma, b, c, md);
  else
    wput(w, " [{}] {} {}", status_key_word(key), ma, md);
}

class ptfwriter {
public:
  ptfwriter(zlmtaskt *task, ZLM::IO::BufferedWriter &out)
      : task_(task), out_(out), sys_(task->sys), names_(task->sys)
  {
  }

  void write()
  {
    prepare();
    // The solutions are walked once without output first: a value the
    // format cannot hold is refused before the first byte is written, so a
    // caller's stream gets nothing from a refused write.
    if (write_solutions_ == 1) {
      dry_ = true;
      solutions();
      dry_ = false;
    }
    header();
    objective();
    constraints();
    variables();
    matrices();
    integers();
    if (write_solutions_ == 1) solutions();
    if (write_parameters_ == 1) parameters();
  }

private:
  // ---- Output ----
  template <class... Args>
  void put(fmt::format_string<Args...> f, const Args &...args)
  {
    if (!dry_) wput(out_, f, args...);
  }
  void puts(std::string_view s)
  {
    if (!dry_) wputs(out_, s);
  }
  void indent(int level)
  {
    if (!dry_) wputs(out_, wptf_indent[level]);
  }
  int64_t position() const { return ::position(out_); }
  void wrap(int64_t &line_start, int level) { ::wrap(out_, line_start, level); }
  int32_t ipar(int32_t i) const { return zolmatask_getint(task_, i); }

  // ---- Preparation ----
  // A legacy power cone is written as a block of its members whose two
  // exponents p and 1 - p stand on the left; the reader takes at most n - 1
  // exponents for n members, so a cone of one or two members has no text it
  // reads back. Such a cone (which the optimizers refuse as well) refuses
  // the write before anything is written.
  void refuse_short_power_cones() const
  {
    for (int32_t k = 0; k < numcone_; ++k) {
      const int32_t type = zolmadat_getconetype(task_, k);
      if ((type == ZLM_CT_PPOW || type == ZLM_CT_DPOW) && zolmadat_getconesize(task_, k) < 3)
        zolmaerror_raise(resreport_err_cone_size(SRC, __LINE__, task_, "At least", 3,
                                                 constnames_conetype_name(type)));
    }
  }

  void prepare()
  {
    generic_ = ipar(ZLM_IPAR_WRITE_GENERIC_NAMES) == 1;
    write_parameters_ = ipar(ZLM_IPAR_PTF_WRITE_PARAMETERS);
    write_solutions_ = ipar(ZLM_IPAR_PTF_WRITE_SOLUTIONS);
    zolmaerror_check(ZLM_getnumvar(task_, &numvar_));
    zolmaerror_check(ZLM_getnumbarvar(task_, &numbarvar_));
    zolmaerror_check(ZLM_getnumcon(task_, &numcon_));
    zolmaerror_check(ZLM_getnumcone(task_, &numcone_));
    refuse_short_power_cones();
    zolmaerror_check(ZLM_getnumacc(task_, &numacc_));
    zolmaerror_check(ZLM_getnumdjc(task_, &numdjc_));
    zolmaerror_check(ZLM_getnumanz64(task_, &numanz_));
    zolmaerror_check(ZLM_getnumafe(task_, &numafe_));
    zolmaerror_check(ZLM_getafefnumnz(task_, &numfnz_));
    wptf_make_names(task_, generic_, names_);
    // The largest number of weighted matrices in one barC or barA entry.
    const int64_t cap = std::max(zolmabarcnbara_maxbarcterms(task_), zolmabarcnbara_maxbaraterms(task_));
    int64_t nbara = 0;
    if (numbarvar_ > 0) zolmaerror_check(ZLM_getnumbaranz(task_, &nbara));
    term_matrices_.resize(static_cast<size_t>(cap) + 1);
    term_weights_.resize(static_cast<size_t>(cap) + 1);
    // barA entries grouped by row, in the order of the sparsity list.
    bara_start_.assign(static_cast<size_t>(numcon_) + 1, 0);
    if (nbara > 0 && numcon_ > 0) {
      list<int64_t> idx(static_cast<size_t>(nbara), 0, sysenv_allocator<int64_t>(sys_));
      list<int32_t> row(static_cast<size_t>(nbara), 0, sysenv_allocator<int32_t>(sys_));
      int64_t got = 0;
      zolmaerror_check(ZLM_getbarasparsity(task_, nbara, &got, idx.data()));
      for (int64_t k = 0; k < got; ++k) {
        int32_t j = 0;
        zolmaerror_check(ZLM_getbaraidxij(task_, idx[k], &row[k], &j));
        ++bara_start_[row[k] + 1];
      }
      for (int32_t i = 0; i < numcon_; ++i) bara_start_[i + 1] += bara_start_[i];
      bara_entries_.assign(static_cast<size_t>(got), 0);
      list<int64_t> fill(bara_start_.begin(), bara_start_.end() - 1, sysenv_allocator<int64_t>(sys_));
      for (int64_t k = 0; k < got; ++k) bara_entries_[fill[row[k]]++] = idx[k];
    }
  }

  // ---- Header ----
  void header()
  {
    std::string_view taskname = zolmadat_gettaskname(task_);
    if (!generic_ && !taskname.empty()) {
      wptf_name_list l(sys_);
      wptf_name_list_append(l, taskname, "task", false);
      put("Task {}\n", l[0]);
    } else {
      puts("Task\n");
    }
    int32_t major = 0, minor = 0, revision = 0, probtype = -1;
    zolmaerror_check(ZLM_getversion(&major, &minor, &revision));
    zolmaerror_check(ZLM_getprobtype(task_, &probtype));
    int64_t numsymmat = 0;
    zolmaerror_check(ZLM_getnumsymmat(task_, &numsymmat));
    const std::string_view i1 = "    ";
    put("{}# Written by ZOLMA v{}.{}.{}\n", i1, major, minor, revision);
    put("{}# problemtype: {}\n", i1, problem_type_name(probtype));
    put("{}# number of linear variables: {}\n", i1, numvar_);
    put("{}# number of linear constraints: {}\n", i1, numcon_);
    put("{}# number of  old-style cones: {}\n", i1, numcone_);
    put("{}# number of positive semidefinite variables: {}\n", i1, numbarvar_);
    put("{}# number of positive semidefinite matrixes: {}\n", i1, numsymmat);
    put("{}# number of affine conic constraints: {}\n", i1, numacc_);
    put("{}# number of disjunctive constraints: {}\n", i1, numdjc_);
    if (numafe_ > 0)
      put("{}# number scalar affine expressions/nonzeros : {}/{}\n", i1, numafe_, numfnz_);
    put("{}# number of old-style A nonzeros: {}\n", i1, numanz_);
  }

  // ---- Terms ----
  // A row (of A or F) into row_vars_ and row_vals_; returns its length.
  template <class Count, class Get>
  int32_t fetch_row(Count count, Get get)
  {
    int32_t nz = 0;
    zolmaerror_check(count(&nz));
    row_vars_.resize(static_cast<size_t>(nz) + 1);
    row_vals_.resize(static_cast<size_t>(nz) + 1);
    zolmaerror_check(get(&nz, row_vars_.data(), row_vals_.data()));
    return nz;
  }

  // One affine expression: linear terms, semidefinite terms, constant.
  void affine_expression(int level, int64_t afe, double constant, int64_t &line_start)
  {
    const int32_t nz = fetch_row(
        [&](int32_t *n) { return ZLM_getafefrownumnz(task_, afe, n); },
        [&](int32_t *n, int32_t *sub, double *val) { return ZLM_getafefrow(task_, afe, n, sub, val); });
    int32_t nentries = 0;
    int64_t nterms = 0;
    if (numbarvar_ > 0) zolmaerror_check(ZLM_getafebarfrowinfo(task_, afe, &nentries, &nterms));
    barf_vars_.resize(static_cast<size_t>(nentries) + 1);
    barf_ptr_.resize(static_cast<size_t>(nentries) + 1);
    barf_num_.resize(static_cast<size_t>(nentries) + 1);
    barf_mats_.resize(static_cast<size_t>(nterms) + 1);
    barf_weights_.resize(static_cast<size_t>(nterms) + 1);
    if (nentries > 0)
      zolmaerror_check(ZLM_getafebarfrow(task_, afe, barf_vars_.data(), barf_ptr_.data(),
                                         barf_num_.data(), barf_mats_.data(),
                                         barf_weights_.data()));
    wptf_write_affine_expression(task_, level, out_, names_.var, names_.barvar, nz, row_vars_.data(),
                                 row_vals_.data(), constant, nentries, barf_vars_.data(),
                                 barf_ptr_.data(), barf_num_.data(), barf_mats_.data(),
                                 barf_weights_.data(), line_start);
  }

  double afe_g(int64_t afe)
  {
    double g = 0;
    zolmaerror_check(ZLM_getafeg(task_, afe, &g));
    return g;
  }

  // ---- Objective ----
  void objective()
  {
    const char *objname = zolmanam_getobjname(task_);
    if (!generic_ && objname[0] != '\0') {
      wptf_name_list l(sys_);
      wptf_name_list_append(l, objname, "obj", false);
      put("Objective {}\n", l[0]);
    } else {
      puts("Objective\n");
    }
    int64_t line_start = position();
    int32_t sense = 0;
    zolmaerror_check(ZLM_getobjsense(task_, &sense));
    indent(1);
    puts(sense == ZLM_OBJECTIVE_SENSE_MINIMIZE ? "Minimize" : "Maximize");
    int32_t written = 1;
    list<double> c(static_cast<size_t>(numvar_) + 1, 0.0, sysenv_allocator<double>(sys_));
    zolmaerror_check(ZLM_getc(task_, c.data()));
    row_vars_.clear();
    row_vals_.clear();
    for (int32_t j = 0; j < numvar_; ++j)
      if (c[j] != 0.0 && !std::isnan(c[j])) {
        row_vars_.push_back(j);
        row_vals_.push_back(c[j]);
      }
    wptf_write_linear_terms(2, out_, names_.var, static_cast<int32_t>(row_vars_.size()),
                            row_vars_.data(), row_vals_.data(), written, line_start);
    int64_t nbarc = 0;
    if (numbarvar_ > 0) zolmaerror_check(ZLM_getnumbarcnz(task_, &nbarc));
    if (nbarc > 0) {
      list<int64_t> idx(static_cast<size_t>(nbarc), 0, sysenv_allocator<int64_t>(sys_));
      int64_t got = 0;
      zolmaerror_check(ZLM_getbarcsparsity(task_, nbarc, &got, idx.data()));
      for (int64_t k = 0; k < got; ++k) {
        wrap(line_start, 2);
        written = 0;
        int32_t j = 0;
        int64_t n = 0;
        zolmaerror_check(ZLM_getbarcidx(task_, idx[k], static_cast<int64_t>(term_matrices_.size()),
                                        &j, &n, term_matrices_.data(), term_weights_.data()));
        wptf_write_psd_term(task_, out_, names_.barvar[j], n, term_matrices_.data(),
                            term_weights_.data());
      }
    }
    double cfix = 0;
    zolmaerror_check(ZLM_getcfix(task_, &cfix));
    if (cfix != 0.0 || written) {
      if (position() - line_start >= WRAP) {
        puts("\n");
        line_start = position();
        indent(2);
      }
      if (cfix < 0)
        put(" - {}", -cfix);
      else
        put(" + {}", std::fabs(cfix));
    }
    puts("\n");
  }

  // ---- Constraints ----
  // The description of domain d; its exponents go to alphas_.
  wptf_domain_desc domain(int64_t d)
  {
    wptf_domain_desc desc{-1, 0, nullptr, 0};
    zolmaerror_check(ZLM_getdomaintype(task_, d, &desc.type));
    zolmaerror_check(ZLM_getdomainn(task_, d, &desc.size));
    if (desc.type == ZLM_DOMAIN_PRIMAL_POWER_CONE || desc.type == ZLM_DOMAIN_DUAL_POWER_CONE) {
      zolmaerror_check(ZLM_getpowerdomaininfo(task_, d, nullptr, &desc.nalphas));
      alphas_.resize(static_cast<size_t>(desc.nalphas) + 1);
      zolmaerror_check(ZLM_getpowerdomainalpha(task_, d, alphas_.data()));
      desc.alphas = alphas_.data();
    }
    return desc;
  }

  void linear_constraints()
  {
    for (int32_t i = 0; i < numcon_; ++i) {
      int64_t line_start = position();
      indent(1);
      puts(names_.con[i]);
      puts(" ");
      int32_t key = 0;
      double lower = 0, upper = 0;
      zolmaerror_check(ZLM_getconbound(task_, i, &key, &lower, &upper));
      wptf_write_bounds(out_, {key, lower, upper});
      int level = 2;
      if (position() - line_start >= WRAP) {
        puts("\n");
        indent(2);
        line_start = position();
        level = 3;
      }
      const int32_t nz = fetch_row(
          [&](int32_t *n) { return ZLM_getarownumnz(task_, i, n); },
          [&](int32_t *n, int32_t *sub, double *val) { return ZLM_getarow(task_, i, n, sub, val); });
      int32_t written = 1;
      wptf_write_linear_terms(level, out_, names_.var, nz, row_vars_.data(), row_vals_.data(), written,
                              line_start);
      for (int64_t k = bara_start_[i]; k < bara_start_[i + 1]; ++k) {
        wrap(line_start, level);
        int32_t row = 0, j = 0;
        int64_t n = 0;
        zolmaerror_check(ZLM_getbaraidx(task_, bara_entries_[k],
                                        static_cast<int64_t>(term_matrices_.size()), &row, &j, &n,
                                        term_matrices_.data(), term_weights_.data()));
        wptf_write_psd_term(task_, out_, names_.barvar[j], n, term_matrices_.data(),
                            term_weights_.data());
      }
      puts("\n");
    }
  }

  void cones()
  {
    for (int32_t k = 0; k < numcone_; ++k) {
      indent(1);
      puts(names_.cone[k]);
      puts(" ");
      const int32_t size = zolmadat_getconesize(task_, k);
      wptf_write_cone_domain(out_, {zolmadat_getconetype(task_, k), size, zolmadat_getconepar(task_, k)},
                             '\n');
      const int32_t *members = zolmadat_getconemembers(task_, k);
      for (int32_t m = 0; m < size; ++m) {
        indent(2);
        puts("+");
        puts(names_.var[members[m]]);
        puts("\n");
      }
    }
  }

  void accs()
  {
    int64_t r = 0;
    for (int64_t i = 0; i < numacc_; ++i) {
      int64_t n = 0, d = 0;
      zolmaerror_check(ZLM_getaccn(task_, i, &n));
      zolmaerror_check(ZLM_getaccdomain(task_, i, &d));
      list<double> b(static_cast<size_t>(n) + 1, 0.0, sysenv_allocator<double>(sys_));
      list<int64_t> afes(static_cast<size_t>(n) + 1, 0, sysenv_allocator<int64_t>(sys_));
      zolmaerror_check(ZLM_getaccb(task_, i, b.data()));
      zolmaerror_check(ZLM_getaccafeidxlist(task_, i, afes.data()));
      indent(1);
      puts(names_.acc[i]);
      puts(" ");
      wptf_write_domain(out_, domain(d), '\n');
      int64_t line_start = position();
      for (int64_t k = 0; k < n; ++k, ++r) {
        indent(2);
        put("@ac{}:", numcon_ + r);
        affine_expression(2, afes[k], afe_g(afes[k]) - b[k], line_start);
        puts("\n");
        line_start = position();
      }
    }
  }

  void djcs()
  {
    for (int64_t d = 0; d < numdjc_; ++d) {
      int64_t numafe = 0, numterm = 0, numdom = 0;
      zolmaerror_check(ZLM_getdjcnumafe(task_, d, &numafe));
      zolmaerror_check(ZLM_getdjcnumterm(task_, d, &numterm));
      zolmaerror_check(ZLM_getdjcnumdomain(task_, d, &numdom));
      list<int64_t> afes(static_cast<size_t>(numafe) + 1, 0, sysenv_allocator<int64_t>(sys_));
      list<double> b(static_cast<size_t>(numafe) + 1, 0.0, sysenv_allocator<double>(sys_));
      list<int64_t> terms(static_cast<size_t>(numterm) + 1, 0, sysenv_allocator<int64_t>(sys_));
      list<int64_t> doms(static_cast<size_t>(numdom) + 1, 0, sysenv_allocator<int64_t>(sys_));
      zolmaerror_check(ZLM_getdjcafeidxlist(task_, d, afes.data()));
      zolmaerror_check(ZLM_getdjcb(task_, d, b.data()));
      zolmaerror_check(ZLM_getdjctermsizelist(task_, d, terms.data()));
      zolmaerror_check(ZLM_getdjcdomainidxlist(task_, d, doms.data()));
      put("    {} [OR]\n", names_.djc[d]);
      int64_t next_domain = 0, next_afe = 0;
      for (int64_t t = 0; t < numterm; ++t) {
        int level = 2;
        if (terms[t] != 1) {
          puts("        [AND]\n");
          level = 3;
        }
        for (int64_t s = 0; s < terms[t]; ++s) {
          const wptf_domain_desc desc = domain(doms[next_domain++]);
          indent(level);
          wptf_write_domain(out_, desc, '\n');
          for (int64_t k = 0; k < desc.size; ++k, ++next_afe) {
            int64_t line_start = position();
            indent(level + 1);
            affine_expression(level + 1, afes[next_afe], afe_g(afes[next_afe]) - b[next_afe],
                              line_start);
            puts("\n");
          }
        }
      }
    }
  }

  void constraints()
  {
    puts("Constraints\n");
    linear_constraints();
    cones();
    accs();
    djcs();
  }

  // ---- Variables, matrices, integers ----
  void variables()
  {
    puts("Variables\n");
    for (int32_t j = 0; j < numvar_; ++j) {
      indent(1);
      puts(names_.var[j]);
      int32_t key = 0;
      double lower = 0, upper = 0;
      zolmaerror_check(ZLM_getvarbound(task_, j, &key, &lower, &upper));
      if (key != ZLM_BK_FR) {
        puts(" ");
        wptf_write_bounds(out_, {key, lower, upper});
      }
      puts("\n");
    }
    for (int32_t j = 0; j < numbarvar_; ++j) {
      indent(1);
      puts(names_.barvar[j]);
      put(" [PSD({})]\n", zolmadat_getdimbarvar(task_, j));
    }
  }

  void matrices()
  {
    const int64_t num = zolmadat_getnumsymmat(task_);
    if (num == 0) return;
    puts("SymmetricMatrixes\n");
    int64_t most = 0;
    for (int64_t i = 0; i < num; ++i) {
      int64_t nz = 0;
      zolmaerror_check(ZLM_getsymmatinfo(task_, i, nullptr, &nz, nullptr));
      most = std::max(most, nz);
    }
    list<int32_t> rows(static_cast<size_t>(most) + 1, 0, sysenv_allocator<int32_t>(sys_));
    list<int32_t> cols(rows);
    list<double> vals(static_cast<size_t>(most) + 1, 0.0, sysenv_allocator<double>(sys_));
    for (int64_t i = 0; i < num; ++i) {
      int64_t line_start = position();
      int32_t dim = 0, type = 0;
      int64_t nz = 0;
      zolmaerror_check(ZLM_getsymmatinfo(task_, i, &dim, &nz, &type));
      zolmaerror_check(ZLM_getsparsesymmat(task_, i, nz, rows.data(), cols.data(), vals.data()));
      indent(1);
      put("M{} SYMMAT({})", i, dim);
      for (int64_t k = 0; k < nz; ++k) {
        wrap(line_start, 2);
        put("({},{},{})", rows[k], cols[k], vals[k]);
      }
      puts("\n");
    }
  }

  void integers()
  {
    bool first = true;
    int64_t line_start = 0;
    for (int32_t j = 0; j < numvar_; ++j) {
      if (zolmadat_getvartype(task_, j) != ZLM_VAR_TYPE_INT) continue;
      if (first) {
        puts("Integers\n");
        line_start = position();
        indent(1);
        first = false;
      } else {
        wrap(line_start, 1);
      }
      puts(names_.var[j]);
    }
    if (!first) puts("\n");
  }

  // ---- Solutions ----
  // A solution value as written: the PTF grammar has no number for NaN or
  // an infinity, so such a value would make a file that the reader refuses;
  // the write fails with the code of the value instead.
  void finite(double v) const
  {
    if (std::isnan(v))
      zolmaerror_raise(resreport_err_nan_in_double_data(SRC, __LINE__, task_, "solution"));
    if (std::isinf(v))
      zolmaerror_raise(resreport_err_inf_in_double_data(SRC, __LINE__, task_, "solution"));
  }
  maybe val(bool present, double v) const
  {
    if (present) finite(v);
    return maybe{present, v};
  }
  void values(int32_t key, double a, double b, double c, double d, int flags)
  {
    if ((flags & 1) != 0) finite(a);
    if ((flags & 6) == 6) {
      finite(b);
      finite(c);
    }
    if (flags >= 8) finite(d);
    if (!dry_) wptf_write_solution_values(out_, key, a, b, c, d, flags);
  }

  void one_solution(int32_t which)
  {
    static const char *const kNames[] = {"interior", "basic", "integer"};
    const int32_t s = zolmasol_getsolsta(task_, which), p = zolmasol_getprosta(task_, which);
    const bool primal = s != ZLM_SOL_STA_PRIM_INFEAS_CER && s != ZLM_SOL_STA_PRIM_ILLPOSED_CER;
    const bool dual = which != ZLM_SOL_ITG && s >= 0 && s <= 7 && s != ZLM_SOL_STA_DUAL_INFEAS_CER;
    double pobj = 0, dobj = 0;
    if (primal) zolmaerror_check(ZLM_getprimalobj(task_, which, &pobj));
    if (dual) zolmaerror_check(ZLM_getdualobj(task_, which, &dobj));
    const word_pair sw = solution_status_words(s), pw = problem_status_words(p);
    put("    Solution {}\n", kNames[which]);
    put("        SolutionStatus {} {}\n", sw.primal, sw.dual);
    put("        ProblemStatus {} {}\n", pw.primal, pw.dual);
    put("        Objective {} {}\n", val(primal, pobj), val(dual, dobj));
    puts("        Variables\n");
    const double *xx = zolmasol_getxx(task_, which), *slx = zolmasol_getslx(task_, which),
                 *sux = zolmasol_getsux(task_, which), *snx = zolmasol_getsnx(task_, which);
    const int32_t *skx = zolmasol_getskx(task_, which);
    for (int32_t j = 0; j < numvar_; ++j) {
      indent(3);
      puts(names_.var[j]);
      put(" [{}] {} {} {}\n", status_key_word(skx[j]), val(primal, xx[j]),
          val(dual, dual ? slx[j] : 0.0), val(dual, dual ? sux[j] : 0.0));
    }
    if (which == ZLM_SOL_ITR && numbarvar_ > 0) {
      const double *barx = zolmasol_getbarx(task_, which), *bars = zolmasol_getbars(task_, which);
      int64_t offset = 0;
      for (int32_t j = 0; j < numbarvar_; ++j) {
        indent(3);
        puts(names_.barvar[j]);
        puts("\n");
        const int64_t d = zolmadat_getdimbarvar(task_, j);
        for (int64_t k = 0; k < d * (d + 1) / 2; ++k, ++offset) {
          indent(4);
          put("[unknown] {} {}\n", val(primal, primal && barx ? barx[offset] : 0.0),
              val(dual, dual && bars ? bars[offset] : 0.0));
        }
      }
    }
    if (numcon_ + numcone_ + numacc_ == 0) return;
    puts("        Constraints\n");
    const double *xc = zolmasol_getxc(task_, which), *slc = zolmasol_getslc(task_, which),
                 *suc = zolmasol_getsuc(task_, which), *y = zolmasol_gety(task_, which);
    const int32_t *skc = zolmasol_getskc(task_, which);
    const int pflag = primal ? 1 : 0;
    for (int32_t i = 0; i < numcon_; ++i) {
      indent(3);
      puts(names_.con[i]);
      values(skc[i], xc[i], dual ? slc[i] : 0.0, dual ? suc[i] : 0.0, dual ? y[i] : 0.0,
             pflag + (dual ? 14 : 0));
      puts("\n");
    }
    // ACC rows and old-style cone members carry duals only in the interior
    // solution, and the reader takes cone duals only there: neither is
    // written for the basic solution.
    if (which == ZLM_SOL_BAS) return;
    int64_t r = 0;
    for (int64_t i = 0; i < numacc_; ++i) {
      int64_t n = 0;
      zolmaerror_check(ZLM_getaccn(task_, i, &n));
      list<double> act(static_cast<size_t>(n) + 1, 0.0, sysenv_allocator<double>(sys_));
      list<double> doty(act);
      if (primal) zolmaerror_check(ZLM_evaluateacc(task_, which, i, act.data()));
      if (dual) zolmaerror_check(ZLM_getaccdoty(task_, which, i, doty.data()));
      indent(3);
      puts(names_.acc[i]);
      puts("\n");
      for (int64_t k = 0; k < n; ++k, ++r) {
        indent(4);
        put("@ac{} ", numcon_ + r);
        values(0, act[k], 0, 0, doty[k], pflag + (dual ? 8 : 0));
        puts("\n");
      }
    }
    for (int32_t k = 0; k < numcone_; ++k) {
      indent(3);
      puts(names_.cone[k]);
      puts("\n");
      const int32_t *members = zolmadat_getconemembers(task_, k);
      for (int32_t m = 0; m < zolmadat_getconesize(task_, k); ++m) {
        const int32_t j = members[m];
        indent(4);
        values(skx[j], xx[j], 0, 0, dual && snx ? snx[j] : 0.0, pflag + (dual ? 8 : 0));
        puts("\n");
      }
    }
  }

  void solutions()
  {
    const int32_t order[] = {ZLM_SOL_BAS, ZLM_SOL_ITR, ZLM_SOL_ITG};
    bool any = false;
    for (const int32_t s : order) any = any || zolmasol_isdefined(task_, s);
    if (!any) return;
    puts("Solutions\n");
    for (const int32_t s : order)
      if (zolmasol_isdefined(task_, s)) one_solution(s);
  }

  // ---- Parameters ----
  void parameters()
  {
    puts("ZOLMA\n    Parameters\n");
    for (int32_t i = 0; i < ZOLMAPARAM_NUM_INT; ++i) {
      const int64_t value = zolmaparam_getlint(&task_->param, i);
      const char *name = nullptr, *prefix = nullptr, *member = nullptr;
      constnames_iparam_valuename(i, static_cast<int32_t>(value), &name, &prefix, &member);
      put("        ZLM_IPAR_{} = ", name ? name : "");
      if (member)
        put("ZLM_{}{}\n", prefix ? prefix : "", member);
      else
        put("{}\n", value);
    }
    for (int32_t i = 0; i < ZOLMAPARAM_NUM_DOU; ++i) {
      const char *name = constnames_dparam_name(i);
      put("        ZLM_DPAR_{} = {}\n", name ? name : "", zolmaparam_getdou(&task_->param, i));
    }
  }

  zlmtaskt *task_;
  ZLM::IO::BufferedWriter &out_;
  sysenvt *sys_;
  wptf_names names_;
  fmt::memory_buffer buffer_;
  bool generic_ = false;
  bool dry_ = false;  // a checking pass: nothing is written
  int32_t write_parameters_ = 0, write_solutions_ = 0;
  int32_t numvar_ = 0, numbarvar_ = 0, numcon_ = 0, numcone_ = 0;
  int64_t numacc_ = 0, numdjc_ = 0, numanz_ = 0, numafe_ = 0, numfnz_ = 0;
  list<int64_t> term_matrices_{sysenv_allocator<int64_t>(sys_)};
  list<double> term_weights_{sysenv_allocator<double>(sys_)};
  list<int64_t> bara_start_{sysenv_allocator<int64_t>(sys_)};
  list<int64_t> bara_entries_{sysenv_allocator<int64_t>(sys_)};
  list<int32_t> row_vars_{sysenv_allocator<int32_t>(sys_)};
  list<double> row_vals_{sysenv_allocator<double>(sys_)};
  list<int32_t> barf_vars_{sysenv_allocator<int32_t>(sys_)};
  list<int64_t> barf_ptr_{sysenv_allocator<int64_t>(sys_)};
  list<int64_t> barf_num_{sysenv_allocator<int64_t>(sys_)};
  list<int64_t> barf_mats_{sysenv_allocator<int64_t>(sys_)};
  list<double> barf_weights_{sysenv_allocator<double>(sys_)};
  list<double> alphas_{sysenv_allocator<double>(sys_)};
};

// The whole PTF text of the task into the buffered writer.
void wptf_write_task(zlmtaskt *task, writer &w) { ptfwriter(task, w).write(); }

}  // namespace

void wptf_write_stream(zlmtaskt *task, ZLM::IO::AbstractWriter &out)
{
  // A code raised by the writer passes unchanged.
  zolmaerror_guarded(task, [&] {
    ZLM::IO::BufferedWriter buffered(out, WRITE_BUFFER, false);
    wptf_write_task(task, buffered);
    if (!buffered.flush_buffer()) throw ZLM::IO::OutputError(SRC, __LINE__);
  });
}
