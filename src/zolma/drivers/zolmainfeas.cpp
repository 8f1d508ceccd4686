// The infeasibility report: which constraints, affine conic constraints and
// variable bounds take part in the certificate held by one of the task's
// solutions. For a certificate of primal infeasibility the items with a dual
// value above 1e-8 (after the sign of the objective sense) are listed; for a
// certificate of dual infeasibility the items with a primal value of
// magnitude above 1e-8. Lines go to one output channel through ZLM_echotask;
// a failing channel neither stops the report nor changes its result.
// Result: 0, the warning ZLM_RES_WRN_NO_INFEASIBILITY_REPORT_WHEN_MATRIX_
// VARIABLES, ZLM_RES_ERR_NO_PRIMAL_INFEAS_CER / _NO_DUAL_INFEAS_CER when the
// solution holds no certificate of the kind its problem status announces, or
// the code of a failing query.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "zolma.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmabuf.h"
#include "zolma/zolmadiag.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

constexpr double kInvolved = 1e-8;

// A dual as printed: a zero dual has no sign (the duals of a maximization
// come negated, and a zero would print as -0).
double unsigned0(double v) { return v == 0.0 ? 0.0 : v; }

// A bound or number cell, formatted into a fixed buffer.
struct Cell {
  char text[128];
  Cell() : text{} {}
  explicit Cell(const char *word) : text{} { std::snprintf(text, sizeof text, "%s", word); }
  explicit Cell(double v) : text{}
  {
    const auto end = fmt::format_to_n(text, sizeof text - 1, "{:<{}.{}g}", v, 16, 4);
    *end.out = '\0';
  }
};

// A text buffer of the task's scratch allocator with room for size
// characters and a guard byte behind them, checked when the report ends.
class ScratchText {
public:
  ScratchText(zlmtaskt *task, int32_t size, int32_t *result) : task_(task), size_(size)
  {
    data_ = static_cast<char *>(
        zolmabuf_alloc(__FILE__, __LINE__, task, 1, static_cast<int64_t>(size) + 1, result));
    if (data_) {
      std::fill(data_, data_ + size, '\0');
      data_[size] = kGuard;
    }
  }
  ~ScratchText()
  {
    if (data_) zolmabuf_freet(__FILE__, __LINE__, task_, &data_);
  }
  ScratchText(const ScratchText &) = delete;
  ScratchText &operator=(const ScratchText &) = delete;

  char *data() { return data_; }
  const char *data() const { return data_; }
  int32_t size() const { return size_; }
  bool intact() const { return !data_ || data_[size_] == kGuard; }

  // Formats into the buffer, cut to size - 1 characters and terminated.
  template <class... Args>
  void format(fmt::format_string<Args...> format, Args &&...args)
  {
    const auto end = fmt::format_to_n(data_, static_cast<size_t>(size_) - 1, format,
                                      std::forward<Args>(args)...);
    *end.out = '\0';
  }

private:
  static constexpr char kGuard = static_cast<char>(0xFF);
  zlmtaskt *task_;
  char *data_ = nullptr;
  int32_t size_;
};

// Everything the report rows need, read once, and the two buffers every
// line and name cell is formatted into, so that writing a row allocates
// nothing.
struct Report {
  zlmtaskt *task = nullptr;
  int32_t stream = 0;
  int32_t whichsol = 0;
  bool generic = false;
  int32_t w = 0;        // width of the name column
  double sign = 1.0;    // +1 minimize, -1 maximize
  ScratchText *line = nullptr;  // w + 512 characters
  ScratchText *name = nullptr;  // w + 1 characters

  template <class... Args>
  void put(fmt::format_string<Args...> format, Args &&...args)
  {
    line->format(format, std::forward<Args>(args)...);
    ZLM_echotask(task, stream, "%s\n", line->data());
  }
  void empty() { ZLM_echotask(task, stream, "%s\n", ""); }
  const char *namecell() const { return name->data(); }
};

// The name cell of an item: a prefix and the index with generic names on,
// else the item's own name.
int32_t namecell(Report &rep, char prefix, int64_t index, int32_t kind)
{
  if (rep.generic) {
    const char text[2] = {prefix, '\0'};
    rep.name->format("{:<s}{:<d}", text, index);
    return 0;
  }
  // The cell holds w + 1 >= the longest name + 3 characters.
  char *cell = rep.name->data();
  const int32_t size = rep.name->size();
  std::fill(cell, cell + size, '\0');
  if (kind == 0) return ZLM_getconname(rep.task, static_cast<int32_t>(index), size, cell);
  if (kind == 1) return ZLM_getvarname(rep.task, static_cast<int32_t>(index), size, cell);
  return ZLM_getaccname(rep.task, index, size, cell);
}

bool haslower(int32_t bk) { return bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA; }
bool hasupper(int32_t bk) { return bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA; }

void sixheader(Report &rep, const char *a, const char *b, const char *c, const char *d)
{
  rep.put("{:<{}s} {:<{}s} {:<{}s} {:<{}s} {:<{}s} {:<{}s}", "Index", 12, "Name", rep.w, a, 16, b,
          16, c, 16, d, 16);
}

// The bound cells of the primal report: a bound counts only when its dual,
// with the sign of the sense, exceeds the threshold.
Cell primallower(const Report &rep, int32_t bk, double bl, double dual)
{
  switch (bk) {
  case ZLM_BK_FX: return Cell(bl);
  case ZLM_BK_LO:
  case ZLM_BK_RA: return rep.sign * dual > kInvolved ? Cell(bl) : Cell("unimportant");
  default: return Cell("none");
  }
}

Cell primalupper(const Report &rep, int32_t bk, double bu, double dual)
{
  switch (bk) {
  case ZLM_BK_FX: return Cell(bu);
  case ZLM_BK_UP:
  case ZLM_BK_RA: return rep.sign * dual > kInvolved ? Cell(bu) : Cell("unimportant");
  default: return Cell("none");
  }
}

// Rows of the primal report for the items (constraints, kind 0, or variable
// bounds, kind 1) whose scaled duals exceed the threshold.
int32_t primalrows(Report &rep, int32_t kind, int32_t n, const std::vector<int32_t> &bk,
                   const std::vector<double> &bl, const std::vector<double> &bu,
                   const std::vector<double> &sl, const std::vector<double> &su)
{
  const char prefix = kind == 0 ? 'c' : 'x';
  for (int32_t i = 0; i < n; ++i) {
    if (!(rep.sign * sl[i] > kInvolved || rep.sign * su[i] > kInvolved)) continue;
    if (const int32_t r = namecell(rep, prefix, i, kind)) return r;
    const Cell lo = primallower(rep, bk[i], bl[i], sl[i]),
               up = primalupper(rep, bk[i], bu[i], su[i]);
    rep.put("{:<{}d} {:<{}s} {:<{}s} {:<{}s} {:<{}.{}g} {:<{}.{}g}", i, 12, rep.namecell(), rep.w,
            lo.text, 16, up.text, 16, unsigned0(sl[i]), 16, 4, unsigned0(su[i]), 16, 4);
  }
  return 0;
}

int32_t accrows(Report &rep, int64_t numacc)
{
  int64_t offset = 0;
  std::vector<double> doty;
  for (int64_t k = 0; k < numacc; ++k) {
    int64_t n = 0;
    if (const int32_t r = ZLM_getaccn(rep.task, k, &n)) return r;
    doty.assign(static_cast<size_t>(std::max<int64_t>(n, 1)), 0.0);
    if (const int32_t r = ZLM_getaccdoty(rep.task, rep.whichsol, k, doty.data())) return r;
    double largest = 0.0;
    for (int64_t e = 0; e < n; ++e) largest = std::max(largest, std::fabs(doty[e]));
    if (largest > kInvolved) {
      if (const int32_t r = namecell(rep, 'a', k, 2)) return r;
      for (int64_t e = 0; e < n; ++e)
        rep.put("{:<{}d} {:<{}s} {:<{}.{}g}", offset + e, 12, rep.namecell(), rep.w,
                unsigned0(doty[e]), 16, 4);
    }
    offset += n;
  }
  return 0;
}

struct Bounds {
  std::vector<int32_t> bk;
  std::vector<double> bl, bu;
};

int32_t readbounds(zlmtaskt *task, bool constraints, int32_t n, Bounds &b)
{
  b.bk.assign(n + 1, 0);
  b.bl.assign(n + 1, 0.0);
  b.bu.assign(n + 1, 0.0);
  if (n == 0) return 0;
  return constraints ? ZLM_getconboundslice(task, 0, n, b.bk.data(), b.bl.data(), b.bu.data())
                     : ZLM_getvarboundslice(task, 0, n, b.bk.data(), b.bl.data(), b.bu.data());
}

int32_t primalreport(Report &rep)
{
  zlmtaskt *task = rep.task;
  int32_t numbarvar = 0, m = 0, n = 0;
  int64_t numacc = 0;
  if (int32_t r = ZLM_getnumbarvar(task, &numbarvar)) return r;
  if (numbarvar > 0) {
    resreport_wrn_no_infeasibility_report_when_matrix_variables(__FILE__, __LINE__, task);
    return ZLM_RES_WRN_NO_INFEASIBILITY_REPORT_WHEN_MATRIX_VARIABLES;
  }
  rep.empty();
  rep.put("Primal infeasibility report");
  rep.empty();
  rep.put("Problem status: The problem is primal infeasible");
  rep.empty();
  rep.empty();
  int32_t solsta = 0;
  if (int32_t r = ZLM_getsolsta(task, rep.whichsol, &solsta)) return r;
  if (solsta != ZLM_SOL_STA_PRIM_INFEAS_CER)
    return resreport_err_no_primal_infeas_cer(__FILE__, __LINE__, task);
  int32_t r = ZLM_getnumcon(task, &m);
  if (r == 0) r = ZLM_getnumvar(task, &n);
  if (r == 0) r = ZLM_getnumacc(task, &numacc);
  if (r) return r;
  if (m > 0) {
    Bounds c;
    std::vector<double> slc(m), suc(m);
    r = readbounds(task, true, m, c);
    if (r == 0) r = ZLM_getslc(task, rep.whichsol, slc.data());
    if (r == 0) r = ZLM_getsuc(task, rep.whichsol, suc.data());
    if (r) return r;
    rep.put("The following constraints are involved in the primal infeasibility.");
    rep.empty();
    rep.empty();
    sixheader(rep, "Lower bound", "Upper bound", "Dual lower", "Dual upper");
    if ((r = primalrows(rep, 0, m, c.bk, c.bl, c.bu, slc, suc))) return r;
  }
  if (numacc > 0) {
    rep.empty();
    rep.empty();
    rep.put("The following affine conic constraints are involved in the primal infeasibility.");
    rep.empty();
    rep.empty();
    rep.put("{:<{}s} {:<{}s} {:<{}s}", "Index", 12, "Name", rep.w, "Dual", 16);
    if ((r = accrows(rep, numacc))) return r;
  }
  Bounds x;
  std::vector<double> slx(n + 1), sux(n + 1);
  r = readbounds(task, false, n, x);
  if (r == 0 && n > 0) r = ZLM_getslx(task, rep.whichsol, slx.data());
  if (r == 0 && n > 0) r = ZLM_getsux(task, rep.whichsol, sux.data());
  if (r) return r;
  rep.empty();
  rep.empty();
  rep.put("The following bound constraints are involved in the primal infeasibility.");
  rep.empty();
  rep.empty();
  sixheader(rep, "Lower bound", "Upper bound", "Dual lower", "Dual upper");
  return primalrows(rep, 1, n, x.bk, x.bl, x.bu, slx, sux);
}

Cell duallower(int32_t bk, double bl) { return haslower(bk) ? Cell(bl) : Cell("none"); }
Cell dualupper(int32_t bk, double bu) { return hasupper(bk) ? Cell(bu) : Cell("none"); }

int32_t dualreport(Report &rep)
{
  zlmtaskt *task = rep.task;
  int32_t numbarvar = 0, m = 0, n = 0;
  if (int32_t r = ZLM_getnumbarvar(task, &numbarvar)) return r;
  if (numbarvar > 0) {
    resreport_wrn_no_infeasibility_report_when_matrix_variables(__FILE__, __LINE__, task);
    return ZLM_RES_WRN_NO_INFEASIBILITY_REPORT_WHEN_MATRIX_VARIABLES;
  }
  rep.empty();
  rep.put("Dual infeasibility report");
  rep.empty();
  rep.put("Problem status: The problem is dual infeasible");
  rep.empty();
  rep.empty();
  int32_t solsta = 0;
  if (int32_t r = ZLM_getsolsta(task, rep.whichsol, &solsta)) return r;
  if (solsta != ZLM_SOL_STA_DUAL_INFEAS_CER)
    return resreport_err_no_dual_infeas_cer(__FILE__, __LINE__, task);
  int32_t r = ZLM_getnumcon(task, &m);
  if (r == 0) r = ZLM_getnumvar(task, &n);
  Bounds c, x;
  std::vector<double> xc(m + 1), xx(n + 1), cj(n + 1);
  if (r == 0) r = readbounds(task, true, m, c);
  if (r == 0) r = readbounds(task, false, n, x);
  if (r == 0 && m > 0) r = ZLM_getxc(task, rep.whichsol, xc.data());
  if (r == 0 && n > 0) r = ZLM_getxx(task, rep.whichsol, xx.data());
  if (r == 0 && n > 0) r = ZLM_getc(task, cj.data());
  if (r) return r;
  rep.put("The following constraints are involved in the dual infeasibility.");
  rep.empty();
  rep.empty();
  sixheader(rep, "Activity", "Objective", "Lower bound", "Upper bound");
  for (int32_t i = 0; i < m; ++i) {
    if (!(std::fabs(xc[i]) > kInvolved)) continue;
    if ((r = namecell(rep, 'c', i, 0))) return r;
    const Cell lo = duallower(c.bk[i], c.bl[i]), up = dualupper(c.bk[i], c.bu[i]);
    rep.put("{:<{}d} {:<{}s} {:<{}.{}g} {:<{}s} {:<{}s} {:<{}s}", i, 12, rep.namecell(), rep.w,
            xc[i], 16, 4, "", 16, lo.text, 16, up.text, 16);
  }
  rep.empty();
  rep.empty();
  rep.put("The following variables are involved in the dual infeasibility.");
  rep.empty();
  rep.empty();
  sixheader(rep, "Activity", "Objective", "Lower bound", "Upper bound");
  for (int32_t j = 0; j < n; ++j) {
    if (!(std::fabs(xx[j]) > kInvolved)) continue;
    if ((r = namecell(rep, 'x', j, 1))) return r;
    const Cell lo = duallower(x.bk[j], x.bl[j]), up = dualupper(x.bk[j], x.bu[j]);
    rep.put("{:<{}d} {:<{}s} {:<{}.{}g} {:<{}.{}g} {:<{}s} {:<{}s}", j, 12, rep.namecell(), rep.w,
            xx[j], 16, 4, cj[j], 16, 4, lo.text, 16, up.text, 16);
  }
  return 0;
}

int32_t infeasibilityreport(zlmtaskt *task, int32_t whichstream, int32_t whichsol)
{
  Report rep;
  rep.task = task;
  rep.stream = whichstream;
  rep.whichsol = whichsol;
  int32_t maxname = 0;
  if (int32_t r = ZLM_getmaxnamelen(task, &maxname)) return r;
  int32_t level = 0, generic = 0, sense = 0;
  ZLM_getintparam(task, ZLM_IPAR_INFEAS_REPORT_LEVEL, &level);
  if (level <= 0 || whichsol == ZLM_SOL_ITG) return 0;
  // The problem status of a solution that is not defined is unknown.
  ZLMbooleant defined = 0;
  if (int32_t r = ZLM_solutiondef(task, whichsol, &defined)) return r;
  if (!defined) return 0;
  int32_t prosta = ZLM_PRO_STA_UNKNOWN;
  if (int32_t r = ZLM_getprosta(task, whichsol, &prosta)) return r;
  ZLM_getintparam(task, ZLM_IPAR_INFEAS_GENERIC_NAMES, &generic);
  ZLM_getobjsense(task, &sense);
  rep.generic = generic != 0;
  rep.sign = sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  rep.w = rep.generic ? 12 : std::max(maxname, 6) + 2;
  int32_t r = 0;
  ScratchText name(task, rep.w + 1, &r), line(task, rep.w + 512, &r);
  if (r) return r;
  rep.name = &name;
  rep.line = &line;
  if (prosta == ZLM_PRO_STA_PRIM_INFEAS || prosta == ZLM_PRO_STA_PRIM_AND_DUAL_INFEAS)
    r = primalreport(rep);
  if (r == 0 && (prosta == ZLM_PRO_STA_DUAL_INFEAS || prosta == ZLM_PRO_STA_PRIM_AND_DUAL_INFEAS))
    r = dualreport(rep);
  zolmasys_assert(task, __FILE__, __LINE__, name.intact() && line.intact());
  return r;
}

}  // namespace

ZLMrescodee ZLM_infeasibilityreport(ZLMtask_t task, ZLMint32t whichstream, ZLMint32t whichsol)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmasys_checksoltype(task, whichsol)) return r;
  return zolmaerror_guard(task, [&] { return infeasibilityreport(task, whichstream, whichsol); });
}
