// The MPS writer: the task's problem as an MPS file for the free form of the
// reader (names padded to eight characters, longer names and numbers in
// full), or in the CPLEX dialect (legacy cones as L rows with QCMATRIX
// sections, integrality by markers around each integer column).
//
// Numbers are written in fmt's shortest round-trip form, so a file read back
// gives the same doubles. Generic names (OBJ, C1, X1, K1, ...) replace the
// task's names for the whole file when asked for or when a name is not fit
// for MPS (each case with its warning).
//
// Failures are reported and raised as response codes; nothing is written
// before the refusals have passed, and what was written before a later
// failure stays in the stream.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "cpub/gio.h"
#include "zolma.h"
#include "zolma/formats/zolmareadwrite.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmatask.h"

namespace {

const char *const SRC = "src/zolma/zolmawmps";
constexpr uint64_t WRITE_BUFFER = uint64_t{1} << 20;
const char *const kConeTypes[] = {"QUAD", "RQUAD", "PEXP", "DEXP", "PPOW", "DPOW", "ZERO"};

struct triplet {
  int32_t i, j;
  double v;
};

class mpswriter {
public:
  mpswriter(zlmtaskt *task, int32_t dialect, bool generic, ZLM::IO::AbstractWriter &out)
      : task_(task), cplex_(dialect == ZLM_MPS_FORMAT_CPLEX), generic_(generic), out_(&out)
  {}

  void write()
  {
    refuse();
    choosenames();
    header();
    rows();
    columns();
    rhs();
    ranges();
    bounds();
    quadobj();
    qconstraints();
    cones();
    put("ENDATA\n");
    flush();
  }

private:
  int32_t ipar(int32_t p) const { return zolmatask_getint(task_, p); }

  template <class... Args>
  void put(fmt::format_string<Args...> f, Args &&...args)
  {
    fmt::format_to(std::back_inserter(buffer_), f, std::forward<Args>(args)...);
    if (buffer_.size() >= WRITE_BUFFER) flush();
  }
  // The common lines are put together by hand: a field padded to eight
  // characters, a number in its shortest round-trip form.
  void text(std::string_view s) { buffer_.append(s.data(), s.data() + s.size()); }
  void field(std::string_view s)
  {
    text(s);
    if (s.size() < 8) text(std::string_view("        ", 8 - s.size()));
  }
  void number(double v) { fmt::format_to(std::back_inserter(buffer_), FMT_COMPILE("{}"), v); }
  // "    first  second  value"
  void entry(std::string_view first, std::string_view second, double value)
  {
    text("    ");
    field(first);
    text("  ");
    field(second);
    text("  ");
    number(value);
    text("\n");
    if (buffer_.size() >= WRITE_BUFFER) flush();
  }
  void flush()
  {
    if (buffer_.size() > 0) out_->write_all(buffer_.data(), buffer_.size());
    buffer_.clear();
  }

  void refuse();
  bool namesfitlines() const;
  bool tasknamefitsline() const;
  bool conerowsclash(const char *obj) const;
  void choosenames();
  std::string name(int32_t nameclass, int64_t k, const char *prefix) const
  {
    if (!generic_) {
      const char *n = zolmanam_getname(task_, nameclass, k);
      return n ? n : "";
    }
    return fmt::format("{}{}", prefix, k + 1);
  }
  std::string conname(int32_t i) const { return name(ZOLMANAM_CON, i, "C"); }
  // A constraint's name without a copy; a generic one is valid until the
  // next call.
  std::string_view conview(int32_t i)
  {
    if (!generic_) {
      const char *n = zolmanam_getname(task_, ZOLMANAM_CON, i);
      return n ? n : "";
    }
    scratch_.clear();
    fmt::format_to(std::back_inserter(scratch_), FMT_COMPILE("C{}"), i + 1);
    return std::string_view(scratch_.data(), scratch_.size());
  }
  std::string varname(int32_t j) const { return name(ZOLMANAM_VAR, j, "X"); }
  std::string conename(int32_t k) const { return name(ZOLMANAM_CONE, k, "K"); }
  std::string padded(std::string s) const
  {
    if (s.size() < 8) s.resize(8, ' ');
    return s;
  }
  bool isinteger(int32_t j) const
  {
    return ipar(ZLM_IPAR_WRITE_MPS_INT) != 0 && zolmadat_getvartype(task_, j) == ZLM_VAR_TYPE_INT;
  }
  bool writtenrow(int32_t i) const
  {
    return task_->bkc[i] != ZLM_BK_FR || ipar(ZLM_IPAR_WRITE_FREE_CON) != 0;
  }
  std::vector<triplet> normalized(int32_t n, const int32_t *qi, const int32_t *qj,
                                  const double *qv) const;

  void header();
  void rows();
  void columns();
  void rhs();
  void ranges();
  void bounds();
  void bound(const char *type, const std::string &var, double value)
  {
    text(" ");
    text(type);
    text(" bound     ");
    field(var);
    text("  ");
    number(value);
    text("\n");
    if (buffer_.size() >= WRITE_BUFFER) flush();
  }
  void bound(const char *type, const std::string &var)
  {
    put(" {} {:<8s}  {:<8s}\n", type, "bound", var);
  }
  void plainbounds(int32_t j, const std::string &v);
  void cplexbounds(int32_t j, const std::string &v, const std::vector<uint8_t> &marked);
  void quadobj();
  void qconstraints();
  void cones();

  zlmtaskt *task_;
  bool cplex_;
  bool generic_;
  ZLM::IO::AbstractWriter *out_;
  fmt::memory_buffer buffer_;
  fmt::memory_buffer scratch_;
  std::string objname_;
};

void mpswriter::refuse()
{
  if (ipar(ZLM_IPAR_WRITE_IGNORE_INCOMPATIBLE_ITEMS) != 0) return;
  if (task_->numbarvar > 0)
    zolmaerror_raise(resreport_err_invalid_file_format_for_sym_mat(SRC, __LINE__, task_));
  if (zolmadat_hasdjc(task_))
    zolmaerror_raise(
        resreport_err_invalid_file_format_for_disjunctive_constraints(SRC, __LINE__, task_));
  if (zolmaacc_getnumacc(task_) > 0)
    zolmaerror_raise(
        resreport_err_invalid_file_format_for_affine_conic_constraints(SRC, __LINE__, task_));
  if (!cplex_) return;
  for (int32_t k = 0; k < task_->numcone; ++k) {
    const int32_t ct = zolmadat_getconetype(task_, k);
    if (ct != ZLM_CT_QUAD && ct != ZLM_CT_RQUAD)
      zolmaerror_raise(resreport_err_mps_write_cplex_invalid_cone_type(SRC, __LINE__, task_, ct));
  }
}

// Whether the longest name leaves every line within the reader's line width
// (ZLM_IPAR_READ_MPS_WIDTH, of which a line holds one character less): a
// data line has two names, a number of at most 24 characters and 8 blanks,
// the NAME line 15 characters before the task's name. The reader cuts a
// longer line in two and then fails on the pieces.
bool mpswriter::namesfitlines() const
{
  int32_t longest = 0;
  zolmaerror_check(ZLM_getmaxnamelen(task_, &longest));
  return 2 * static_cast<int64_t>(longest) + 32 < ipar(ZLM_IPAR_READ_MPS_WIDTH);
}

// Whether the NAME line gives the task's name back: the reader takes the
// rest of that line without its leading blanks, after its line reader has
// cut the trailing blanks and the carriage return of a line end.
bool mpswriter::tasknamefitsline() const
{
  const char *taskname = task_->taskname;
  if (!taskname || taskname[0] == '\0') return true;
  const size_t length = std::strlen(taskname);
  const char last = taskname[length - 1];
  return std::strchr(taskname, '\n') == nullptr && taskname[0] != ' ' && last != ' ' &&
         last != '\r';
}

// In the CPLEX dialect each cone is a row of the cone's name: whether one of
// them is named like a constraint or the objective (the reader refuses the
// second row of a name). Needs names without repeats.
bool mpswriter::conerowsclash(const char *obj) const
{
  if (!cplex_) return false;
  for (int32_t k = 0; k < task_->numcone; ++k) {
    const char *name = zolmanam_getname(task_, ZOLMANAM_CONE, k);
    int32_t found = 0, index = 0;
    zolmaerror_check(ZLM_getconnameindex(task_, name, &found, &index));
    if (found || std::strcmp(name, obj) == 0) return true;
  }
  return false;
}

// Generic names for the whole file when asked for, or when the objective
// name, any name of a written item (the task's name on the NAME line
// included), or a repeated name is unfit.
void mpswriter::choosenames()
{
  if (!generic_) {
    const char *obj = zolmanam_getobjname(task_);
    const int32_t classes[] = {ZOLMANAM_CON, ZOLMANAM_VAR, ZOLMANAM_CONE, ZOLMANAM_NUMCLASSES};
    int32_t warning = ZLM_RES_OK;
    if (!zolmanam_isvalidname(obj)) {
      warning = resreport_wrn_invalid_mps_obj_name(SRC, __LINE__, task_);
      generic_ = true;
    } else if (!zolmanam_allvalid(task_, 0, classes) || !namesfitlines() || !tasknamefitsline()) {
      warning = resreport_wrn_invalid_mps_name(SRC, __LINE__, task_);
      generic_ = true;
    } else {
      // The duplicate scan first: the constraints' name index, which the
      // search for the objective's name builds, refuses repeated names.
      int32_t duplicate = 0;
      zolmaerror_check(zolmanam_checkduplicates(task_, &duplicate));
      int32_t found = 0, index = 0;
      if (!duplicate) zolmaerror_check(ZLM_getconnameindex(task_, obj, &found, &index));
      if (found || duplicate || conerowsclash(obj)) {
        warning = resreport_wrn_using_generic_names(SRC, __LINE__, task_);
        generic_ = true;
      }
    }
    zolmaerror_check(warning);
  }
  if (generic_) {
    objname_ = "OBJ";
  } else {
    objname_ = zolmanam_getobjname(task_);
  }
}

void mpswriter::header()
{
  const char *taskname = task_->taskname;
  if (!generic_ && taskname && taskname[0] != '\0')
    put("{:<14s} {:<s}\n", "NAME", taskname);
  else
    put("NAME\n");
  int32_t major = 0, minor = 0, revision = 0;
  ZLM_getversion(&major, &minor, &revision);
  put("* Written by ZOLMA version {:d}.{:d}.{:d}\n", major, minor, revision);
  put("OBJSENSE\n");
  if (zolmadat_getobjsense(task_) == ZLM_OBJECTIVE_SENSE_MAXIMIZE)
    put("    MAX\n");
  else
    put("    MIN\n");
}

void mpswriter::rows()
{
  put("ROWS\n");
  put(" N  {:s}\n", objname_);
  for (int32_t i = 0; i < task_->numcon; ++i) {
    if (!writtenrow(i)) continue;
    char type = 'G';
    switch (task_->bkc[i]) {
    case ZLM_BK_UP: type = 'L'; break;
    case ZLM_BK_FX: type = 'E'; break;
    case ZLM_BK_FR: type = 'N'; break;
    default: break;
    }
    put(" {:c}  {:s}\n", type, conname(i));
  }
  if (cplex_)
    for (int32_t k = 0; k < task_->numcone; ++k) put(" {:c}  {:s}\n", 'L', conename(k));
}

void mpswriter::columns()
{
  put("COLUMNS\n");
  std::vector<int32_t> rows(task_->numcon > 0 ? task_->numcon : 1);
  std::vector<double> vals(rows.size());
  const bool freecon = ipar(ZLM_IPAR_WRITE_FREE_CON) != 0;
  int32_t marker = 0;
  for (int32_t j = 0; j < task_->numvar; ++j) {
    const std::string col = padded(varname(j));
    const int32_t bk = task_->bkx[j];
    // The keys whose bound lines carry no integrality (FR, MI and UP, FX).
    const bool markers =
        cplex_ && isinteger(j) && (bk == ZLM_BK_FR || bk == ZLM_BK_UP || bk == ZLM_BK_FX);
    if (markers) put("{:<4s}{:<8d}  {:<12s}   'INTORG'\n", "", marker, "'MARKER'");
    entry(col, objname_, task_->c[j]);
    int32_t nz = 0;
    zolmaerror_check(ZLM_getacol(task_, j, &nz, rows.data(), vals.data()));
    for (int32_t k = 0; k < nz; ++k)
      if (freecon || task_->bkc[rows[k]] != ZLM_BK_FR) entry(col, conview(rows[k]), vals[k]);
    if (markers) put("{:<4s}{:<8d}  {:<12s}   'INTEND'\n", "", marker++, "'MARKER'");
  }
}

void mpswriter::rhs()
{
  put("{:<8s}\n", "RHS");
  if (task_->cfix != 0.0) put("    {:<8s}  {:8s}  {:<}\n", "rhs", objname_, -task_->cfix);
  for (int32_t i = 0; i < task_->numcon; ++i) {
    const int32_t bk = task_->bkc[i];
    if (bk == ZLM_BK_FR) continue;
    const double v = bk == ZLM_BK_UP ? task_->buc[i] : task_->blc[i];
    if (v != 0.0) entry("rhs", conview(i), v);
  }
}

void mpswriter::ranges()
{
  put("RANGES\n");
  for (int32_t i = 0; i < task_->numcon; ++i)
    if (task_->bkc[i] == ZLM_BK_RA) entry("ran", conview(i), task_->buc[i] - task_->blc[i]);
}

void mpswriter::plainbounds(int32_t j, const std::string &v)
{
  const int32_t bk = task_->bkx[j];
  const double lo = task_->blx[j], up = task_->bux[j];
  if (isinteger(j)) {
    switch (bk) {
    case ZLM_BK_FR:
      bound("LI", v, 0.0);
      bound("MI", v);
      return;
    case ZLM_BK_UP:
      bound("MI", v);
      bound("UI", v, up);
      return;
    case ZLM_BK_RA:
      if (lo == 0.0 && up == 1.0) {
        put(" BV {:<8s}  {:8s}\n", "bound", v);
        return;
      }
      [[fallthrough]];
    default:
      bound("LI", v, lo);
      if (bk == ZLM_BK_FX || bk == ZLM_BK_RA) bound("UI", v, up);
      return;
    }
  }
  switch (bk) {
  case ZLM_BK_LO:
  case ZLM_BK_RA:
    if (lo != 0.0) bound("LO", v, lo);
    if (bk == ZLM_BK_RA) bound("UP", v, up);
    return;
  case ZLM_BK_FX: bound("FX", v, lo); return;
  case ZLM_BK_FR: bound("FR", v); return;
  default:
    bound("MI", v);
    bound("UP", v, up);
    return;
  }
}

void mpswriter::cplexbounds(int32_t j, const std::string &v, const std::vector<uint8_t> &marked)
{
  const int32_t bk = task_->bkx[j];
  const double lo = task_->blx[j], up = task_->bux[j];
  const bool mark = marked[j] != 0;
  if (bk == ZLM_BK_FX) {
    if (mark && up < 0.0) {
      bound("LO", v, 0.0);
      bound("UP", v, up);
    } else {
      bound("FX", v, lo);
    }
    return;
  }
  if (bk == ZLM_BK_FR) {
    if (!mark) bound("FR", v);
    return;
  }
  if (isinteger(j)) {
    switch (bk) {
    case ZLM_BK_RA:
      if (lo == 0.0 && up == 1.0) {
        put(" BV {:<8s}  {:<8s}\n", "bound", v);
      } else {
        bound("LI", v, lo);
        bound("UI", v, up);
      }
      return;
    case ZLM_BK_LO: bound("LI", v, lo); return;
    default: break;  // the upper key as for any variable; the markers carry the type
    }
  }
  if (bk == ZLM_BK_UP) {
    bound("MI", v);
    bound("UP", v, up);
    return;
  }
  if (lo != 0.0) bound("LO", v, mark && lo < 0.0 ? 0.0 : lo);
  if (bk == ZLM_BK_RA) bound("UP", v, up);
}

void mpswriter::bounds()
{
  put("BOUNDS\n");
  std::vector<uint8_t> marked(task_->numvar, 0);
  if (cplex_)
    for (int32_t k = 0; k < task_->numcone; ++k) {
      const int32_t ct = zolmadat_getconetype(task_, k);
      const int32_t n = zolmadat_getconesize(task_, k);
      const int32_t *m = zolmadat_getconemembers(task_, k);
      const int32_t lead = ct == ZLM_CT_QUAD ? 1 : ct == ZLM_CT_RQUAD ? 2 : 0;
      for (int32_t t = 0; t < lead && t < n; ++t) marked[m[t]] = 1;
    }
  for (int32_t j = 0; j < task_->numvar; ++j) {
    const std::string v = varname(j);
    if (cplex_)
      cplexbounds(j, v, marked);
    else
      plainbounds(j, v);
  }
}

// Entries moved to the lower triangle, sorted by column and row, repeated
// positions summed.
std::vector<triplet> mpswriter::normalized(int32_t n, const int32_t *qi, const int32_t *qj,
                                           const double *qv) const
{
  std::vector<triplet> t;
  t.reserve(n);
  for (int32_t k = 0; k < n; ++k) t.push_back({std::max(qi[k], qj[k]), std::min(qi[k], qj[k]), qv[k]});
  std::sort(t.begin(), t.end(), [](const triplet &a, const triplet &b) {
    return a.j != b.j ? a.j < b.j : a.i < b.i;
  });
  std::vector<triplet> merged;
  for (const triplet &e : t) {
    if (!merged.empty() && merged.back().i == e.i && merged.back().j == e.j)
      merged.back().v += e.v;
    else
      merged.push_back(e);
  }
  return merged;
}

void mpswriter::quadobj()
{
  int32_t n = 0;
  zolmaerror_check(ZLM_getnumqobjnz(task_, &n));
  if (n == 0) return;
  std::vector<int32_t> qi(n), qj(n);
  std::vector<double> qv(n);
  zolmaerror_check(ZLM_getqobj(task_, n, &n, qi.data(), qj.data(), qv.data()));
  if (cplex_)
    put("QUADOBJ\n");
  else
    put("{:<14s}{:<s}\n", "QSECTION", objname_);
  for (const triplet &e : normalized(n, qi.data(), qj.data(), qv.data()))
    put("    {:<8s}  {:<8s}  {:<}\n", varname(e.i), varname(e.j), e.v);
}

void mpswriter::qconstraints()
{
  for (int32_t i = 0; i < task_->numcon; ++i) {
    int32_t n = 0;
    zolmaerror_check(ZLM_getnumqconknz(task_, i, &n));
    if (n == 0 || !writtenrow(i)) continue;
    std::vector<int32_t> qi(n), qj(n);
    std::vector<double> qv(n);
    zolmaerror_check(ZLM_getqconk(task_, i, n, &n, qi.data(), qj.data(), qv.data()));
    put("{:<14s}{:<s}\n", cplex_ ? "QCMATRIX" : "QSECTION", conname(i));
    for (const triplet &e : normalized(n, qi.data(), qj.data(), qv.data())) {
      if (!cplex_) {
        put("    {:<8s}  {:<8s}  {:<}\n", varname(e.i), varname(e.j), e.v);
        continue;
      }
      // The full symmetric matrix without the factor 1/2 of the task's form,
      // in full like every other number: the reader doubles the halves back
      // to the stored values (six digits lost them).
      put("    {:<8s}  {:<8s}  {:<}\n", varname(e.i), varname(e.j), 0.5 * e.v);
      if (e.i != e.j) put("    {:<8s}  {:<8s}  {:<}\n", varname(e.j), varname(e.i), 0.5 * e.v);
    }
  }
}

void mpswriter::cones()
{
  for (int32_t k = 0; k < task_->numcone; ++k) {
    const int32_t ct = zolmadat_getconetype(task_, k);
    const int32_t n = zolmadat_getconesize(task_, k);
    const int32_t *m = zolmadat_getconemembers(task_, k);
    if (!cplex_) {
      put("{:<14s}{:<8s}  {:<}   {:<s}\n", "CSECTION", conename(k), zolmadat_getconepar(task_, k),
          kConeTypes[ct]);
      for (int32_t t = 0; t < n; ++t) put("    {:<s}\n", varname(m[t]));
      continue;
    }
    put("{:<14s}{:<s}\n", "QCMATRIX", conename(k));
    int32_t first = 1;
    if (ct == ZLM_CT_QUAD && n > 0) {
      put("    {:<8s}  {:<8s}  -1\n", varname(m[0]), varname(m[0]));
    } else if (ct == ZLM_CT_RQUAD && n > 1) {
      put("    {:<8s}  {:<8s}  -1\n", varname(m[0]), varname(m[1]));
      put("    {:<8s}  {:<8s}  -1\n", varname(m[1]), varname(m[0]));
      first = 2;
    } else {
      continue;
    }
    for (int32_t t = first; t < n; ++t) put("    {:<8s}  {:<8s}  1\n", varname(m[t]), varname(m[t]));
  }
}

// Writes the file onto the buffered writer; failures are thrown as
// response codes.
void wmps_write_task(zlmtaskt *task, int32_t dialect, int32_t generic,
                     ZLM::IO::BufferedWriter &out)
{
  mpswriter writer(task, dialect, generic != 0, out);
  writer.write();
}

}  // namespace

void wmps_write(zlmtaskt *task, int32_t dialect, int32_t generic, ZLM::IO::AbstractWriter &out)
{
  ZLM::IO::BufferedWriter buffered(out, WRITE_BUFFER, false);
  wmps_write_task(task, dialect, generic, buffered);
  buffered.flush();
}
