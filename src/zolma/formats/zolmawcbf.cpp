// The CBF writer: a task as a CBF file (version 3, or 4 when a
// geometric-mean domain exists).
//
// Layout of the file's scalar variables: the task's variables, then one free
// slack per ranged constraint. Rows: the linear constraints; the rows of
// every affine conic constraint that is not semidefinite; two rows per
// ranged constraint (lower - slack <= 0, slack - upper <= 0, while the
// constraint itself reads a'x - slack = 0); then one row per variable bound
// that the variable's domain chunk cannot carry (lower-bound rows,
// upper-bound rows, fixed-bound rows). Semidefinite affine conic constraints
// become PSDCON blocks with their elements in HCOORD and DCOORD.
//
// Names, solutions and parameters have no place in the format. Quadratic
// terms, legacy cones and disjunctive constraints are refused unless
// ZLM_IPAR_WRITE_IGNORE_INCOMPATIBLE_ITEMS is set, and then left out.
// A semidefinite term is written as the block triplets of its weighted sum,
// each value the exact double; the reader stores them as matrix entries, so a
// task with a triplet at or above ZLM_DPAR_DATA_SYM_MAT_TOL_HUGE (which the
// reader refuses) is refused with ZLM_RES_ERR_SYM_MAT_HUGE before anything is
// written, whatever the parameter.
// Result: 0 or the code of the first failure, reported.
#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "cpub/gio.h"
#include "zolma.h"
#include "zolma/formats/zolmareadwrite.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadomain.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmatask.h"

namespace {

const char *const SRC = "src/zolma/zolmawcbf";
// Serves twice: as the fill level at which put and putentry hand their text on, and as the size of
// the BufferedWriter in zolmawcbf_write.
constexpr uint64_t WRITE_BUFFER = 32768;
// Scale between an off-diagonal matrix element and its place in a scaled semidefinite vector;
// hcoord and dcoord divide by it.
constexpr double SQRT2 = 1.4142135623730951;

// The values index kKinds, so both lists must change together.
enum chunkkind : int32_t { KIND_LPLUS = 0, KIND_LMINUS = 1, KIND_LZERO = 2, KIND_FREE = 3 };
const char *const kKinds[] = {"L+", "L-", "L=", "F"};

// A run of neighbouring variables that share one domain. The sizes of all chunks add up to the
// variable count in the VAR header.
struct chunk {
  int32_t kind;
  int64_t size;
};

// One nonzero of the scalar coefficient matrix, in the file's row and column numbers. The row is
// 64 bits wide because constraint rows, ACC rows and extra rows are counted together.
struct entry {
  int64_t row;
  int32_t col;
  double value;
};

// A bound that gets a row of its own, x - value, because the variable's chunk can state bounds at
// zero but no others.
struct boundrow {
  int32_t var;
  double value;
};

// What the writer computes before it writes anything: the ranged rows,
// the semidefinite constraints, the row numbers of the groups, the variable
// chunks, the bound rows and the power-cone numbers of the domains.
struct zolmawcbf_layout {
  std::vector<int32_t> ranged;  // ranged constraints in order
  std::vector<int64_t> svec;    // semidefinite ACCs in order
  std::vector<int64_t> group2;  // first row of each ACC in group 2; -1 for svec ACCs
  int64_t svecdim = 0;
  // Equals the number of linear constraints plus the dimensions of the ACCs that are not
  // semidefinite. The two rows per ranged constraint start here, and the bound rows follow them.
  int64_t firstextra = 0;  // first row of group 3
  std::vector<chunk> varchunks;
  // con, acoord and bcoord each number these rows by walking lower, then upper, then fixed.
  // Changing the order in one of them would attach coefficients or constants to the wrong rows.
  std::vector<boundrow> lower, upper, fixed;
  std::vector<int64_t> powno;  // per domain: power-cone number or -1
};

class cbfwriter {
public:
  cbfwriter(zlmtaskt *task, ZLM::IO::AbstractWriter &out) : task_(task), out_(&out) {}

  // Both refusals come before the first put, so a refused task produces no text. layout must run
  // before the section writers, since they take n_, m_ and lay_ from it. The section order is the
  // order in the file: cone tables and domains precede the coordinates that refer to them.
  int32_t write()
  {
    if (const int32_t r = refuse()) return r;
    if (const int32_t r = refusehuge()) return r;
    layout();
    version();
    powcones(ZLM_DOMAIN_PRIMAL_POWER_CONE, "POWCONES");
    powcones(ZLM_DOMAIN_DUAL_POWER_CONE, "POW*CONES");
    put("OBJSENSE\n{}\n\n", zolmadat_getobjsense(task_) == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? "MAX" : "MIN");
    psdvar();
    var();
    ints();
    psdcon();
    con();
    objfcoord();
    objacoord();
    objbcoord();
    sysenv_checkmemory(task_->sys, SRC, __LINE__, 0);
    fcoord();
    acoord();
    bcoord();
    hcoord();
    dcoord();
    // Hands on what is still below the WRITE_BUFFER level; without it the end of the file would be
    // lost.
    flush();
    return ZLM_RES_OK;
  }

private:
  // Appends to buffer_ and passes the text on once the level is reached, so the buffer may exceed
  // WRITE_BUFFER by the length of the last piece.
  template <class... Args>
  void put(fmt::format_string<Args...> f, Args &&...args)
  {
    fmt::format_to(std::back_inserter(buffer_), f, std::forward<Args>(args)...);
    if (buffer_.size() >= WRITE_BUFFER) flush();
  }
  // The same for the per-entry lines: a compiled format (FMT_COMPILE) writes
  // the same bytes without parsing the format for every entry.
  template <class Compiled, class... Args>
  void putentry(const Compiled &f, const Args &...args)
  {
    fmt::format_to(std::back_inserter(buffer_), f, args...);
    if (buffer_.size() >= WRITE_BUFFER) flush();
  }
  void flush()
  {
    if (buffer_.size() > 0) out_->write_all(buffer_.data(), buffer_.size());
    buffer_.clear();
  }

  int32_t refuse();
  int32_t refusehuge();
  void layout();
  void version();
  void powcones(int32_t type, const char *keyword);
  void psdvar();
  void var();
  void ints();
  void psdcon();
  void con();
  void objfcoord();
  void objacoord();
  void objbcoord();
  void fcoord();
  void acoord();
  void bcoord();
  void hcoord();
  void dcoord();
  // layout, refuse and con must agree on which ACCs are semidefinite, so they all ask here.
  bool issvec(int64_t acc) const
  {
    return zolmadomain_gettype(task_, zolmaacc_getdomidx(task_, acc)) == ZLM_DOMAIN_SVEC_PSD_CONE;
  }
  // Solves d(d+1)/2 = dim for d. For dim 6, the square root of 49 is 7 and (7 - 1) / 2 gives order
  // 3. Rounding to the nearest integer absorbs the error of the square root; dim must be a
  // triangular number.
  static int32_t order(int64_t dim)
  {
    return static_cast<int32_t>((std::llround(std::sqrt(8.0 * dim + 1)) - 1) / 2);
  }
  // Position (k, l), k >= l, of element e of the lower triangle of order d
  // taken column by column.
  static void position(int32_t d, int64_t e, int32_t *k, int32_t *l)
  {
    int32_t col = 0;
    // Column col holds d - col elements, so whole columns are skipped until e falls inside one.
    // With d = 3 and e = 4, column 0 takes 3 elements, leaving e = 1 in column 1, which is
    // position (2, 1). e must be below d(d+1)/2.
    while (e >= d - col) {
      e -= d - col;
      ++col;
    }
    *l = col;
    *k = col + static_cast<int32_t>(e);
  }

  zlmtaskt *task_;
  ZLM::IO::AbstractWriter *out_;
  fmt::memory_buffer buffer_;
  int32_t n_ = 0, m_ = 0;
  bool ignore_ = false;
  zolmawcbf_layout lay_;
};

// With the ignore parameter set, every check here is skipped and the section writers simply have
// no output for such items. refusehuge still runs in that case.
int32_t cbfwriter::refuse()
{
  ignore_ = zolmatask_getint(task_, ZLM_IPAR_WRITE_IGNORE_INCOMPATIBLE_ITEMS) != 0;
  if (ignore_) return ZLM_RES_OK;
  // Tests for quadratic terms in the objective and in the constraints alike; one of either kind is
  // enough to refuse the task.
  if (zolmadat_getnumqobjnz(task_) > 0 || zolmadat_hasqcon(task_))
    return resreport_err_invalid_file_format_for_nonlinear(SRC, __LINE__, task_);
  if (task_->numcone > 0) return resreport_err_invalid_file_format_for_cones(SRC, __LINE__, task_);
  if (zolmadat_hasdjc(task_))
    return resreport_err_invalid_file_format_for_disjunctive_constraints(SRC, __LINE__, task_);
  // Semidefinite terms inside a semidefinite affine conic constraint have no
  // place in the format.
  const int64_t numacc = zolmaacc_getnumacc(task_);
  // Other ACCs are passed over because fcoord can write their semidefinite terms as ordinary rows.
  // Each element of a semidefinite ACC is looked up through its affine expression index.
  for (int64_t a = 0; a < numacc; ++a) {
    if (!issvec(a)) continue;
    const int64_t *afe = zolmaacc_getafeidx(task_, a);
    for (int64_t t = 0; t < zolmaacc_getdim(task_, a); ++t) {
      int32_t numentries = 0;
      zolmaerror_check(ZLM_getafebarfnumrowentries(task_, afe[t], &numentries));
      if (numentries > 0)
        return resreport_err_invalid_file_format_for_sym_mat(SRC, __LINE__, task_);
    }
  }
  return ZLM_RES_OK;
}

// The first block triplet of the objective, the constraints or the ACC rows
// whose value a matrix of the reader cannot hold.
int32_t cbfwriter::refusehuge()
{
  // The test is "at or above" in absolute value, so a triplet equal to the limit is refused too.
  const double huge = zolmatask_getdou(task_, ZLM_DPAR_DATA_SYM_MAT_TOL_HUGE);
  // Stops at the first offending triplet and reports its value with its row k and column l. The
  // three vectors must have equal length.
  auto check = [&](const std::vector<int32_t> &k, const std::vector<int32_t> &l,
                   const std::vector<double> &v) {
    for (size_t t = 0; t < v.size(); ++t)
      if (std::fabs(v[t]) >= huge)
        return resreport_err_sym_mat_huge(SRC, __LINE__, task_, v[t], k[t], l[t]);
    return static_cast<int32_t>(ZLM_RES_OK);
  };
  // The count is fetched first because the arrays must be large enough for all triplets; with
  // none, both the arrays and the second call are skipped.
  int64_t num = 0;
  zolmaerror_check(ZLM_getnumbarcblocktriplets(task_, &num));
  if (num > 0) {
    std::vector<int32_t> j(num), k(num), l(num);
    std::vector<double> v(num);
    zolmaerror_check(
        ZLM_getbarcblocktriplet(task_, num, &num, j.data(), k.data(), l.data(), v.data()));
    if (const int32_t r = check(k, l, v)) return r;
  }
  // The constraint terms are checked apart from the objective, since each source has its own count
  // and its own index arrays.
  zolmaerror_check(ZLM_getnumbarablocktriplets(task_, &num));
  if (num > 0) {
    std::vector<int32_t> i(num), j(num), k(num), l(num);
    std::vector<double> v(num);
    zolmaerror_check(ZLM_getbarablocktriplet(task_, num, &num, i.data(), j.data(), k.data(),
                                             l.data(), v.data()));
    if (const int32_t r = check(k, l, v)) return r;
  }
  // Here the row index is 64 bits wide, as it counts the rows of all ACCs together. Semidefinite
  // ACCs are covered as well.
  zolmaerror_check(ZLM_getaccbarfnumblocktriplets(task_, &num));
  if (num > 0) {
    std::vector<int64_t> i(num);
    std::vector<int32_t> j(num), k(num), l(num);
    std::vector<double> v(num);
    zolmaerror_check(ZLM_getaccbarfblocktriplet(task_, num, &num, i.data(), j.data(), k.data(),
                                                l.data(), v.data()));
    if (const int32_t r = check(k, l, v)) return r;
  }
  return ZLM_RES_OK;
}

// Fixes all row and column numbers once, so that the later sections only look them up. It appends
// to empty vectors and therefore must run once per writer.
void cbfwriter::layout()
{
  n_ = task_->numvar;
  m_ = task_->numcon;
  const int64_t numdomain = zolmadomain_getnumdomain(task_);
  // Primal and dual power cones are numbered separately, because each kind has its own table in
  // the file. Domains of type primal, dual, primal get the numbers 0, 0 and 1; other domains keep
  // -1.
  lay_.powno.assign(numdomain, -1);
  int64_t primal = 0, dual = 0;
  for (int64_t d = 0; d < numdomain; ++d) {
    const int32_t type = zolmadomain_gettype(task_, d);
    if (type == ZLM_DOMAIN_PRIMAL_POWER_CONE) lay_.powno[d] = primal++;
    if (type == ZLM_DOMAIN_DUAL_POWER_CONE) lay_.powno[d] = dual++;
  }
  for (int32_t i = 0; i < m_; ++i)
    if (task_->bkc[i] == ZLM_BK_RA) lay_.ranged.push_back(i);
  const int64_t numacc = zolmaacc_getnumacc(task_);
  // ACC rows follow the linear rows. With 4 linear constraints and ACCs of dimension 2, 3
  // (semidefinite) and 4, group2 becomes 4, -1, 6 and firstextra becomes 10: the semidefinite one
  // takes no scalar row.
  int64_t row = m_;
  lay_.group2.assign(numacc, -1);
  for (int64_t a = 0; a < numacc; ++a) {
    const int64_t dim = zolmaacc_getdim(task_, a);
    if (issvec(a)) {
      lay_.svec.push_back(a);
      lay_.svecdim += dim;
    } else {
      lay_.group2[a] = row;
      row += dim;
    }
  }
  lay_.firstextra = row;

  // Chooses a chunk kind for each variable and records the bounds that the kind cannot state. A
  // variable stays free when its bounds go into rows.
  for (int32_t j = 0; j < n_; ++j) {
    const double lo = task_->blx[j], up = task_->bux[j];
    int32_t kind = KIND_FREE;
    switch (task_->bkx[j]) {
    case ZLM_BK_LO:
      if (lo == 0.0)
        kind = KIND_LPLUS;
      else
        lay_.lower.push_back({j, lo});
      break;
    case ZLM_BK_UP:
      if (up == 0.0)
        kind = KIND_LMINUS;
      else
        lay_.upper.push_back({j, up});
      break;
    case ZLM_BK_FX:
      if (lo == 0.0)
        kind = KIND_LZERO;
      else
        lay_.fixed.push_back({j, lo});
      break;
    case ZLM_BK_RA:
      // Both bounds at zero must be tested first; otherwise the next branch would take the
      // variable as nonnegative and add a needless row for the upper bound.
      if (lo == 0.0 && up == 0.0) {
        kind = KIND_LZERO;
      } else if (lo == 0.0) {
        // For the range 0 to 5 the chunk states x >= 0 and one row states x - 5 <= 0.
        kind = KIND_LPLUS;
        lay_.upper.push_back({j, up});
      } else if (up == 0.0) {
        kind = KIND_LMINUS;
        lay_.lower.push_back({j, lo});
      } else {
        // For the range 2 to 5 the variable stays free and both bounds become rows.
        lay_.lower.push_back({j, lo});
        lay_.upper.push_back({j, up});
      }
      break;
    default: break;
    }
    // Neighbours of equal kind share a chunk. Two nonnegative variables followed by a free one
    // give "L+ 2" and "F 1". Only the last chunk may grow, as the chunks describe the variables in
    // index order.
    if (!lay_.varchunks.empty() && lay_.varchunks.back().kind == kind)
      ++lay_.varchunks.back().size;
    else
      lay_.varchunks.push_back({kind, 1});
  }
  const int64_t slacks = static_cast<int64_t>(lay_.ranged.size());
  // Slacks come after the task's variables, so the slack of the k-th ranged constraint is column
  // n_ + k, which acoord relies on. They are free and join a trailing free chunk if there is one.
  if (slacks > 0) {
    if (!lay_.varchunks.empty() && lay_.varchunks.back().kind == KIND_FREE)
      lay_.varchunks.back().size += slacks;
    else
      lay_.varchunks.push_back({KIND_FREE, slacks});
  }
}

// The version depends on the domains the task holds, whether or not an ACC uses them.
void cbfwriter::version()
{
  const int64_t numdomain = zolmadomain_getnumdomain(task_);
  bool geomean = false;
  for (int64_t d = 0; d < numdomain; ++d) {
    const int32_t type = zolmadomain_gettype(task_, d);
    geomean |= type == ZLM_DOMAIN_PRIMAL_GEO_MEAN_CONE || type == ZLM_DOMAIN_DUAL_GEO_MEAN_CONE;
  }
  put("VER\n{}\n", geomean ? 4 : 3);
  if (geomean) put("#NOTE: V{:d} is experimental.\n", 4);
  put("\n");
}

// Each cone is written as its number of weights followed by the weights, one per line. The header
// gives the cone count and the sum of all weights, which is why the domains are collected before
// anything is put.
void cbfwriter::powcones(int32_t type, const char *keyword)
{
  std::vector<int64_t> cones;
  int64_t weights = 0;
  // Walks the domains in the same order as layout does, so the position of a cone in this table
  // matches its number in powno, which con writes in front of ":POW" or ":POW*".
  for (int64_t d = 0; d < static_cast<int64_t>(lay_.powno.size()); ++d)
    if (zolmadomain_gettype(task_, d) == type) {
      cones.push_back(d);
      weights += zolmadomain_getparams(task_, d)->nleft;
    }
  if (cones.empty()) return;
  put("{}\n{} {}\n", keyword, cones.size(), weights);
  for (int64_t d : cones) {
    const zolmadomain_power *p = zolmadomain_getparams(task_, d);
    put("{}\n", p->nleft);
    for (int64_t k = 0; k < p->nleft; ++k) putentry(FMT_COMPILE("{}\n"), p->alpha[k]);
  }
  put("\n");
}

void cbfwriter::psdvar()
{
  // A section without content is left out entirely, keyword included.
  if (task_->numbarvar == 0) return;
  put("PSDVAR\n{}\n", task_->numbarvar);
  for (int32_t j = 0; j < task_->numbarvar; ++j)
    putentry(FMT_COMPILE("{}\n"), zolmadat_getdimbarvar(task_, j));
  put("\n");
}

// The slacks count as variables here, so the total is n_ plus the number of ranged constraints and
// equals the sum of the chunk sizes.
void cbfwriter::var()
{
  const int64_t total = n_ + static_cast<int64_t>(lay_.ranged.size());
  if (total == 0) return;
  put("VAR\n{} {}\n", total, lay_.varchunks.size());
  for (const chunk &c : lay_.varchunks) putentry(FMT_COMPILE("{} {}\n"), kKinds[c.kind], c.size);
  put("\n");
}

void cbfwriter::ints()
{
  std::vector<int32_t> list;
  // Stops at n_, so the slacks stay continuous.
  for (int32_t j = 0; j < n_; ++j)
    if (zolmadat_getvartype(task_, j) == ZLM_VAR_TYPE_INT) list.push_back(j);
  if (list.empty()) return;
  put("INT\n{}\n", list.size());
  for (int32_t j : list) putentry(FMT_COMPILE("{}\n"), j);
  put("\n");
}

void cbfwriter::psdcon()
{
  if (!lay_.svec.empty()) {
    put("PSDCON\n{}\n", lay_.svec.size());
    // The file wants the order of the matrix, not the length of its vector: an ACC of dimension 6
    // is written as 3. The line's position gives the number that HCOORD and DCOORD use for the
    // constraint.
    for (int64_t a : lay_.svec) putentry(FMT_COMPILE("{}\n"), order(zolmaacc_getdim(task_, a)));
  }
  put("\n");
}

// Lists the row domains in exactly the row order that layout fixed: linear constraints, ACCs,
// ranged pairs, bound rows. A line moved or left out would shift the meaning of every later row.
void cbfwriter::con()
{
  std::vector<std::pair<std::string, int64_t>> lines;
  // Merges neighbouring linear rows of equal kind, so three lower-bounded constraints in a row
  // become "L+ 3". It is meant for the linear rows, where splitting or joining lines does not
  // alter the set.
  const auto add = [&lines](const std::string &kind, int64_t size) {
    if (!lines.empty() && lines.back().first == kind)
      lines.back().second += size;
    else
      lines.emplace_back(kind, size);
  };
  for (int32_t i = 0; i < m_; ++i) {
    switch (task_->bkc[i]) {
    case ZLM_BK_LO: add("L+", 1); break;
    case ZLM_BK_UP: add("L-", 1); break;
    case ZLM_BK_FR: add("F", 1); break;
    // Covers fixed and ranged constraints. A fixed one reads a'x - bound = 0, a ranged one a'x -
    // slack = 0, its limits being stated by the pair of extra rows.
    default: add("L=", 1); break;
    }
  }
  // An ACC without rows constrains nothing and has no CON line: the reader
  // refuses a block of dimension 0 in some domains ("F 0") and adds nothing
  // for the others.
  const int64_t numacc = zolmaacc_getnumacc(task_);
  for (int64_t a = 0; a < numacc; ++a) {
    if (issvec(a) || zolmaacc_getdim(task_, a) == 0) continue;
    const int64_t d = zolmaacc_getdomidx(task_, a);
    std::string kind;
    switch (zolmadomain_gettype(task_, d)) {
    case ZLM_DOMAIN_R: kind = "F"; break;
    case ZLM_DOMAIN_RZERO: kind = "L="; break;
    case ZLM_DOMAIN_RPLUS: kind = "L+"; break;
    case ZLM_DOMAIN_RMINUS: kind = "L-"; break;
    case ZLM_DOMAIN_QUADRATIC_CONE: kind = "Q"; break;
    case ZLM_DOMAIN_RQUADRATIC_CONE: kind = "QR"; break;
    case ZLM_DOMAIN_PRIMAL_EXP_CONE: kind = "EXP"; break;
    case ZLM_DOMAIN_DUAL_EXP_CONE: kind = "EXP*"; break;
    // The number refers to the POWCONES table, and in the dual case to POW*CONES. It counts cones
    // of that kind and is not the domain index.
    case ZLM_DOMAIN_PRIMAL_POWER_CONE: kind = fmt::format("@{}:POW", lay_.powno[d]); break;
    case ZLM_DOMAIN_DUAL_POWER_CONE: kind = fmt::format("@{}:POW*", lay_.powno[d]); break;
    case ZLM_DOMAIN_PRIMAL_GEO_MEAN_CONE: kind = "GMEANABS"; break;
    // Semidefinite domains were skipped above and the other types have their cases, which leaves
    // the dual geometric-mean cone.
    default: kind = "GMEANABS*"; break;
    }
    // Lines of equal kind are not merged here: two quadratic cones of dimension 3 are a different
    // set from one of dimension 6.
    lines.emplace_back(kind, zolmaacc_getdim(task_, a));  // one line per ACC
  }
  const int64_t r = static_cast<int64_t>(lay_.ranged.size());
  // Both rows of a pair have the form "expression <= 0", so all pairs fit in one line of twice
  // their number.
  if (r > 0) lines.emplace_back("L-", 2 * r);
  if (!lay_.lower.empty()) lines.emplace_back("L+", lay_.lower.size());
  if (!lay_.upper.empty()) lines.emplace_back("L-", lay_.upper.size());
  if (!lay_.fixed.empty()) lines.emplace_back("L=", lay_.fixed.size());
  // Must equal the sum of the line sizes. With firstextra 10, one ranged constraint and two
  // lower-bound rows the total is 10 + 2 + 2 = 14.
  const int64_t total =
      lay_.firstextra + 2 * r +
      static_cast<int64_t>(lay_.lower.size() + lay_.upper.size() + lay_.fixed.size());
  if (total > 0) {
    put("CON\n{} {}\n", total, lines.size());
    for (const auto &l : lines) putentry(FMT_COMPILE("{} {}\n"), l.first, l.second);
    put("\n");
  }
}

// Uses the block triplets that refusehuge has already checked against the limit.
void cbfwriter::objfcoord()
{
  int64_t num = 0;
  zolmaerror_check(ZLM_getnumbarcblocktriplets(task_, &num));
  if (num == 0) return;
  std::vector<int32_t> j(num), k(num), l(num);
  std::vector<double> v(num);
  zolmaerror_check(
      ZLM_getbarcblocktriplet(task_, num, &num, j.data(), k.data(), l.data(), v.data()));
  put("OBJFCOORD\n{}\n", num);
  for (int64_t t = 0; t < num; ++t) putentry(FMT_COMPILE("{} {} {} {}\n"), j[t], k[t], l[t], v[t]);
  put("\n");
}

void cbfwriter::objacoord()
{
  std::vector<int32_t> list;
  // Variables with a zero coefficient are left out; the slacks have no cost and so need no entry.
  for (int32_t j = 0; j < n_; ++j)
    if (task_->c[j] != 0.0) list.push_back(j);
  if (list.empty()) return;
  put("OBJACOORD\n{}\n", list.size());
  for (int32_t j : list) putentry(FMT_COMPILE("{} {}\n"), j, task_->c[j]);
  put("\n");
}

void cbfwriter::objbcoord()
{
  // The keyword appears only for a nonzero constant.
  if (task_->cfix != 0.0) put("OBJBCOORD\n{}\n", task_->cfix);
  put("\n");
}

// Joins the semidefinite terms of the linear constraints and of the ACCs in one section. The
// former need no renumbering, because linear constraint i is row i of the file.
void cbfwriter::fcoord()
{
  int64_t numa = 0, numf = 0;
  zolmaerror_check(ZLM_getnumbarablocktriplets(task_, &numa));
  zolmaerror_check(ZLM_getaccbarfnumblocktriplets(task_, &numf));
  std::vector<int32_t> i(numa), j(numa), k(numa), l(numa);
  std::vector<double> v(numa);
  if (numa > 0)
    zolmaerror_check(ZLM_getbarablocktriplet(task_, numa, &numa, i.data(), j.data(), k.data(),
                                             l.data(), v.data()));
  std::vector<int64_t> fr(numf);
  std::vector<int32_t> fj(numf), fk(numf), fl(numf);
  std::vector<double> fv(numf);
  if (numf > 0)
    zolmaerror_check(ZLM_getaccbarfblocktriplet(task_, numf, &numf, fr.data(), fj.data(), fk.data(),
                                                fl.data(), fv.data()));
  // The first index of an ACC triplet counts the rows of all ACCs in order;
  // the file's row is that row's place in group 2.
  const int64_t numacc = zolmaacc_getnumacc(task_);
  // start[a] is the number of ACC rows before ACC a, counting semidefinite ones too, because the
  // triplets count them.
  std::vector<int64_t> start(numacc + 1, 0);
  for (int64_t a = 0; a < numacc; ++a) start[a + 1] = start[a] + zolmaacc_getdim(task_, a);
  std::vector<entry> accrows;
  std::vector<size_t> keep;
  for (int64_t t = 0; t < numf; ++t) {
    // Finds the last ACC that starts at or before the row. With dimensions 2, 0 and 3, start is 0,
    // 2, 2, 5; row 2 belongs to ACC 2, and the empty ACC 1 is passed over as it should be.
    const int64_t a = std::upper_bound(start.begin(), start.end(), fr[t]) - start.begin() - 1;
    // Semidefinite ACCs have no scalar rows. Such terms get this far only when the ignore
    // parameter is set, since refuse rejects them otherwise.
    if (lay_.group2[a] < 0) continue;
    // With 4 linear constraints and ACC dimensions 2, 3 (semidefinite) and 4, triplet row 6 is the
    // second row of ACC 2 and becomes file row 6 + 1 = 7.
    fr[t] = lay_.group2[a] + (fr[t] - start[a]);
    keep.push_back(static_cast<size_t>(t));
  }
  // The header needs the number of lines that follow, so it counts the kept ACC triplets and not
  // numf.
  const int64_t total = numa + static_cast<int64_t>(keep.size());
  if (total == 0) return;
  put("FCOORD\n{}\n", total);
  for (int64_t t = 0; t < numa; ++t)
    putentry(FMT_COMPILE("{} {} {} {} {}\n"), i[t], j[t], k[t], l[t], v[t]);
  for (size_t t : keep)
    putentry(FMT_COMPILE("{} {} {} {} {}\n"), fr[t], fj[t], fk[t], fl[t], fv[t]);
  put("\n");
}

// Gathers every scalar coefficient before writing, because the header states their number. The
// rows must agree with those of con and bcoord.
void cbfwriter::acoord()
{
  std::vector<entry> list;
  int64_t anz = 0;
  zolmaerror_check(ZLM_getnumanz64(task_, &anz));
  if (anz > 0) {
    std::vector<int32_t> si(anz), sj(anz);
    std::vector<double> sv(anz);
    zolmaerror_check(ZLM_getacolslicetrip(task_, 0, n_, anz, si.data(), sj.data(), sv.data()));
    for (int64_t t = 0; t < anz; ++t) list.push_back({si[t], sj[t], sv[t]});
  }
  const int64_t numacc = zolmaacc_getnumacc(task_);
  // One affine expression has at most one coefficient per variable, so n_ places suffice for each
  // row and the buffers can be reused. The minimum of 1 keeps the arrays non-empty for a task
  // without variables.
  std::vector<int32_t> cols(n_ > 0 ? n_ : 1);
  std::vector<double> vals(cols.size());
  for (int64_t a = 0; a < numacc; ++a) {
    if (lay_.group2[a] < 0) continue;
    const int64_t *afe = zolmaacc_getafeidx(task_, a);
    for (int64_t t = 0; t < zolmaacc_getdim(task_, a); ++t) {
      int32_t nz = 0;
      zolmaerror_check(ZLM_getafefrow(task_, afe[t], &nz, cols.data(), vals.data()));
      // An expression used by several ACC rows is written once for each of them, since every such
      // row has its own number.
      for (int32_t e = 0; e < nz; ++e) list.push_back({lay_.group2[a] + t, cols[e], vals[e]});
    }
  }
  // Each ranged constraint gets its slack in three rows. With n_ = 5 and firstextra = 10, the
  // second one (k = 1) uses column 6 and the extra rows 12 and 13.
  for (size_t k = 0; k < lay_.ranged.size(); ++k) {
    const int32_t slack = n_ + static_cast<int32_t>(k);
    const int64_t g = lay_.firstextra + 2 * static_cast<int64_t>(k);
    // Completes the constraint's own row to a'x - slack = 0.
    list.push_back({lay_.ranged[k], slack, -1.0});
    // Row g reads lower - slack <= 0 and row g + 1 reads slack - upper <= 0; bcoord adds the
    // constants lower and -upper to the same two rows.
    list.push_back({g, slack, -1.0});
    list.push_back({g + 1, slack, 1.0});
  }
  // The bound rows start after all pairs. The running number must pass the groups in the order of
  // the CON lines.
  int64_t row = lay_.firstextra + 2 * static_cast<int64_t>(lay_.ranged.size());
  for (const auto *group : {&lay_.lower, &lay_.upper, &lay_.fixed})
    for (const boundrow &b : *group) list.push_back({row++, b.var, 1.0});
  if (list.empty()) return;
  put("ACOORD\n{}\n", list.size());
  for (const entry &e : list) putentry(FMT_COMPILE("{} {} {}\n"), e.row, e.col, e.value);
  put("\n");
}

// In this format a constant is added to its row, so a bound enters with its sign changed: a'x >= 3
// becomes a'x - 3 in L+ with the constant -3.
void cbfwriter::bcoord()
{
  std::vector<std::pair<int64_t, double>> list;
  for (int32_t i = 0; i < m_; ++i) {
    const int32_t bk = task_->bkc[i];
    // Ranged constraints get no constant in their own row, because the slack takes the place of
    // the bound there. Free ones have none either.
    if ((bk == ZLM_BK_LO || bk == ZLM_BK_FX) && task_->blc[i] != 0.0)
      list.emplace_back(i, -task_->blc[i]);
    if (bk == ZLM_BK_UP && task_->buc[i] != 0.0) list.emplace_back(i, -task_->buc[i]);
  }
  const int64_t numacc = zolmaacc_getnumacc(task_);
  for (int64_t a = 0; a < numacc; ++a) {
    if (lay_.group2[a] < 0) continue;
    const int64_t *afe = zolmaacc_getafeidx(task_, a);
    const double *b = zolmaacc_getb(task_, a);
    for (int64_t t = 0; t < zolmaacc_getdim(task_, a); ++t) {
      // The row states that expression plus g minus b lies in the domain. An ACC without a b array
      // counts as b = 0.
      const double v = task_->afeg[afe[t]] - (b ? b[t] : 0.0);
      if (v != 0.0) list.emplace_back(lay_.group2[a] + t, v);
    }
  }
  for (size_t k = 0; k < lay_.ranged.size(); ++k) {
    const int64_t g = lay_.firstextra + 2 * static_cast<int64_t>(k);
    // For 1 <= a'x <= 4 the constants are 1 in row g and -4 in row g + 1. They are written even
    // when zero.
    list.emplace_back(g, task_->blc[lay_.ranged[k]]);
    list.emplace_back(g + 1, -task_->buc[lay_.ranged[k]]);
  }
  int64_t row = lay_.firstextra + 2 * static_cast<int64_t>(lay_.ranged.size());
  // Must number the rows exactly as acoord does; x >= 3 has coefficient 1 there and the constant
  // -3 here.
  for (const auto *group : {&lay_.lower, &lay_.upper, &lay_.fixed})
    for (const boundrow &b : *group) list.emplace_back(row++, -b.value);
  if (list.empty()) return;
  put("BCOORD\n{}\n", list.size());
  for (const auto &e : list) putentry(FMT_COMPILE("{} {}\n"), e.first, e.second);
  put("\n");
}

// Writes the coefficients of the semidefinite constraints, which acoord leaves out. The constraint
// number s is the position in lay_.svec and so matches the PSDCON lines, not the ACC index.
void cbfwriter::hcoord()
{
  if (lay_.svec.empty()) return;
  struct hentry {
    int64_t s;
    int32_t j, k, l;
    double v;
  };
  std::vector<hentry> list;
  std::vector<int32_t> cols(n_ > 0 ? n_ : 1);
  std::vector<double> vals(cols.size());
  for (size_t s = 0; s < lay_.svec.size(); ++s) {
    const int64_t a = lay_.svec[s];
    const int64_t dim = zolmaacc_getdim(task_, a);
    const int32_t d = order(dim);
    const int64_t *afe = zolmaacc_getafeidx(task_, a);
    for (int64_t e = 0; e < dim; ++e) {
      int32_t k = 0, l = 0, nz = 0;
      // Element e of the ACC is the e-th element of the lower triangle by columns, so the matrix
      // position follows from e alone.
      position(d, e, &k, &l);
      zolmaerror_check(ZLM_getafefrow(task_, afe[e], &nz, cols.data(), vals.data()));
      // The scaled vector holds off-diagonal elements multiplied by the square root of 2, while
      // the file wants the matrix elements themselves. Diagonal elements are not scaled and pass
      // unchanged.
      for (int32_t t = 0; t < nz; ++t)
        list.push_back({static_cast<int64_t>(s), cols[t], k, l, k != l ? vals[t] / SQRT2 : vals[t]});
    }
  }
  put("HCOORD\n{}\n", list.size());
  for (const hentry &h : list) putentry(FMT_COMPILE("{} {} {} {} {}\n"), h.s, h.j, h.k, h.l, h.v);
  put("\n");
}

// The constants of the semidefinite constraints' elements: the expression's
// constant minus the constraint's b, so that the file states the same set.
void cbfwriter::dcoord()
{
  struct dentry {
    int64_t s;
    int32_t k, l;
    double v;
  };
  std::vector<dentry> list;
  for (size_t s = 0; s < lay_.svec.size(); ++s) {
    const int64_t a = lay_.svec[s];
    const int64_t dim = zolmaacc_getdim(task_, a);
    const int32_t d = order(dim);
    const int64_t *afe = zolmaacc_getafeidx(task_, a);
    const double *b = zolmaacc_getb(task_, a);
    for (int64_t e = 0; e < dim; ++e) {
      // The difference is formed before scaling, so the expression's constant and b share the same
      // factor.
      const double g = task_->afeg[afe[e]] - (b ? b[e] : 0.0);
      // A zero constant needs no entry, and skipping it early saves the search for its position.
      if (g == 0.0) continue;
      int32_t k = 0, l = 0;
      position(d, e, &k, &l);
      list.push_back({static_cast<int64_t>(s), k, l, k != l ? g / SQRT2 : g});
    }
  }
  if (list.empty()) return;
  put("DCOORD\n{}\n", list.size());
  for (const dentry &e : list) putentry(FMT_COMPILE("{} {} {} {}\n"), e.s, e.k, e.l, e.v);
  put("\n");
}

}  // namespace

int32_t zolmawcbf_write(zlmtaskt *task, ZLM::IO::AbstractWriter &out)
{
  // The work runs inside the guard because the writer calls zolmaerror_check at many points
  // instead of passing codes up by hand.
  return zolmaerror_guard(task, [&]() -> int32_t {
    ZLM::IO::BufferedWriter buffered(out, WRITE_BUFFER, false);
    cbfwriter writer(task, buffered);
    const int32_t r = writer.write();
    // writer.write empties its own buffer into buffered, which may still hold the end of the file.
    // After a refusal there is nothing to pass on.
    buffered.flush();
    return r;
  });
}
