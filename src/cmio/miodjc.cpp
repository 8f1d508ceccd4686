/*
 * Rewrites the disjunctions of a task as mixed-integer linear rows on a clone, and checks the
 * answer against the disjunctions afterwards. Each term gets a 0-1 column and each of its affine
 * expressions a free column y equal to F x; big-M rows built from the variables' bounds then hold
 * y to its domain when the term's column is 1. ZLMI_djc_reformulate clones the task, converts,
 * removes the clone's disjunctions and extends a known integer point to the new columns.
 * ZLMI_djc_takeback runs once the clone has been solved. The clone shares a pointer with the task,
 * so it must be released through ZLMI_reform_drop.
 */
#include "cmio/include/miodjc.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <vector>

#include "cmio/include/miores.h"
#include "cmio/include/quadreform.h"
#include "zolma.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadjc.h"
#include "zolma/zolmainfo.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmatask.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Translates the return codes of the task interface. The ZLMI_ functions hand back codes that are
// already translated, so callers return those unchanged.
int32_t res(int32_t r) { return ZLMI_res_from_taskres(r, __FILE__, __LINE__); }

void forwardlog(void *handle, const char *text)
{
  // Passed as an argument, not as the format, so that a percent sign in the text is printed as it
  // stands.
  ZLM_echotask(static_cast<zlmtaskt *>(handle), ZLM_STREAM_LOG, "%s", text);
}

// One affine expression of a term: its row, the bound value b - g and the
// domain's type.
struct expression {
  std::vector<int32_t> sub;
  std::vector<double> val;
  double rhs = 0.0;
  int32_t type = ZLM_DOMAIN_R;
};

// The range of F x over the variables' bounds.
void activityrange(const expression &e, const std::vector<double> &lb,
                   const std::vector<double> &ub, double *lo, double *up)
{
  *lo = *up = 0.0;
  for (size_t k = 0; k < e.sub.size(); ++k) {
    const double a = e.val[k], l = lb[e.sub[k]], u = ub[e.sub[k]];
    // The sign of a decides which bound gives which end: a = -2 with x in [1, 3] adds -6 to lo and
    // -2 to up. A zero coefficient is skipped, as 0 times an infinite bound would be NaN.
    if (a > 0) {
      *lo += a * l;
      *up += a * u;
    } else if (a < 0) {
      *lo += a * u;
      *up += a * l;
    }
  }
  // Infinities of both signs add up to NaN. The end then becomes infinite, which claims nothing
  // about the range.
  if (std::isnan(*lo)) *lo = -inf;
  if (std::isnan(*up)) *up = inf;
}

// The expressions of disjunction k, grouped by term.
int32_t readdjc(zlmtaskt *task, int64_t k, std::vector<std::vector<expression>> *terms,
                bool *unsupported)
{
  int64_t numterm = 0, numdom = 0, numafe = 0;
  if (int32_t r = ZLM_getdjcnumterm(task, k, &numterm)) return res(r);
  if (int32_t r = ZLM_getdjcnumdomain(task, k, &numdom)) return res(r);
  if (int32_t r = ZLM_getdjcnumafe(task, k, &numafe)) return res(r);
  std::vector<int64_t> termsize(numterm), dom(numdom), afe(numafe);
  std::vector<double> b(numafe);
  if (int32_t r = ZLM_getdjctermsizelist(task, k, termsize.data())) return res(r);
  if (int32_t r = ZLM_getdjcdomainidxlist(task, k, dom.data())) return res(r);
  if (int32_t r = ZLM_getdjcafeidxlist(task, k, afe.data())) return res(r);
  if (int32_t r = ZLM_getdjcb(task, k, b.data())) return res(r);
  terms->assign(numterm, {});
  // The lists are flat over the whole disjunction: d runs over the domains and e over the affine
  // expressions, and neither starts again at a new term. With term sizes {2, 1} and domain
  // dimensions 1, 2, 1, term 0 takes expressions 0 to 2 and term 1 takes expression 3.
  int64_t d = 0, e = 0;
  for (int64_t l = 0; l < numterm; ++l)
    for (int64_t q = 0; q < termsize[l]; ++q, ++d) {
      int32_t type = 0;
      int64_t dn = 0;
      if (int32_t r = ZLM_getdomaintype(task, dom[d], &type)) return res(r);
      if (int32_t r = ZLM_getdomainn(task, dom[d], &dn)) return res(r);
      // Only linear domains can become big-M rows. Reading goes on after another type is met, so
      // the caller has to look at the flag before it uses the terms.
      if (type != ZLM_DOMAIN_R && type != ZLM_DOMAIN_RZERO && type != ZLM_DOMAIN_RPLUS &&
          type != ZLM_DOMAIN_RMINUS)
        *unsupported = true;
      // A linear domain restricts each component by itself, so one of dimension dn splits into dn
      // scalar expressions of the same type.
      for (int64_t s = 0; s < dn; ++s, ++e) {
        expression x;
        double g = 0.0;
        int32_t nz = 0;
        if (int32_t r = ZLM_getafeg(task, afe[e], &g)) return res(r);
        if (int32_t r = ZLM_getafefrownumnz(task, afe[e], &nz)) return res(r);
        x.sub.resize(nz);
        x.val.resize(nz);
        if (int32_t r = ZLM_getafefrow(task, afe[e], &nz, x.sub.data(), x.val.data()))
          return res(r);
        // F x + g - b in the domain is the same as F x - rhs in it: g = 1 and b = 4 give rhs = 3.
        x.rhs = b[e] - g;
        x.type = type;
        (*terms)[l].push_back(std::move(x));
      }
    }
  return ZLMI_RES_OK;
}

// The rows of one disjunction on the clone; the start values of its new
// columns when the task's point x is given.
int32_t convert(zlmtaskt *clone, const ZLMI_settings &s, double bigmlimit,
                const std::vector<std::vector<expression>> &terms, const std::vector<double> &lb,
                const std::vector<double> &ub, const std::vector<double> *x,
                std::vector<double> *start, bool *unsupported)
{
  const int32_t T = static_cast<int32_t>(terms.size());
  std::vector<int32_t> z(T);
  for (int32_t l = 0; l < T; ++l)
    if (int32_t r = ZLMI_reform_appendcol(clone, ZLM_BK_RA, 0.0, 1.0, true, &z[l])) return r;
  // Exactly one indicator is 1. This loses no point that meets several terms, since an indicator
  // at 0 only leaves its term unenforced.
  if (int32_t r = ZLMI_reform_appendrow(clone, z, std::vector<double>(T, 1.0), ZLM_BK_FX, 1.0, 1.0))
    return r;
  std::vector<double> zstart(T, 0.0);
  bool chosen = false;
  for (int32_t l = 0; l < T; ++l) {
    bool violated = false;
    for (const expression &e : terms[l]) {
      // y stands for F x through the row F x - y = 0, so that the big-M rows below need two
      // entries each, however long F is.
      int32_t y = 0;
      if (int32_t r = ZLMI_reform_appendcol(clone, ZLM_BK_FR, -inf, inf, false, &y)) return r;
      std::vector<int32_t> sub(e.sub);
      std::vector<double> val(e.val);
      sub.push_back(y);
      val.push_back(-1.0);
      if (int32_t r = ZLMI_reform_appendrow(clone, sub, val, ZLM_BK_FX, 0.0, 0.0)) return r;
      if (x) {
        double fx = 0.0;
        for (size_t k = 0; k < e.sub.size(); ++k) fx += e.val[k] * (*x)[e.sub[k]];
        // Pushed for each expression, whatever its domain, because each one has appended a column
        // y and the start values must match the columns in number and order.
        start->push_back(fx);
        if (e.type == ZLM_DOMAIN_RZERO || e.type == ZLM_DOMAIN_RPLUS)
          violated = violated || fx - e.rhs < -s.feastol;
        if (e.type == ZLM_DOMAIN_RZERO || e.type == ZLM_DOMAIN_RMINUS)
          violated = violated || fx - e.rhs > s.feastol;
      }
      double lo = 0.0, up = 0.0;
      activityrange(e, lb, ub, &lo, &up);
      // y >= rhs when z = 1: y + (lo - rhs) z >= lo. The row is left out
      // only when the bound lo meets the term within the feasibility
      // tolerance, however small a big-M it needs otherwise.
      if ((e.type == ZLM_DOMAIN_RZERO || e.type == ZLM_DOMAIN_RPLUS) && lo - e.rhs < -s.feastol) {
        // With lo = -5 and rhs = 3, d is -8 and the row reads y - 8 z >= -5: z = 1 gives y >= 3,
        // and z = 0 gives y >= -5, which the bounds imply anyway.
        const double d = lo - e.rhs;
        if (!std::isfinite(d) || -d > bigmlimit) {
          *unsupported = true;
          // The return code is OK here, with only the flag set, and the clone keeps the rows and
          // columns appended so far; the caller has to discard it.
          return ZLMI_RES_OK;
        }
        if (int32_t r = ZLMI_reform_appendrow(clone, {y, z[l]}, {1.0, d}, ZLM_BK_LO, lo, inf))
          return r;
      }
      // y <= rhs when z = 1: y + (up - rhs) z <= up.
      if ((e.type == ZLM_DOMAIN_RZERO || e.type == ZLM_DOMAIN_RMINUS) && up - e.rhs > s.feastol) {
        // With up = 10 and rhs = 3, d is 7 and the row reads y + 7 z <= 10: z = 1 gives y <= 3, z
        // = 0 only y <= 10. An equality domain can need this row as well as the one above.
        const double d = up - e.rhs;
        if (!std::isfinite(d) || d > bigmlimit) {
          *unsupported = true;
          return ZLMI_RES_OK;
        }
        if (int32_t r = ZLMI_reform_appendrow(clone, {y, z[l]}, {1.0, d}, ZLM_BK_UP, -inf, up))
          return r;
      }
    }
    // Only the first term that holds at x gets its indicator set, as the indicators must sum to 1.
    // If no term holds, they all start at 0.
    if (x && !violated && !chosen) {
      zstart[l] = 1.0;
      chosen = true;
    }
  }
  if (x) {
    // The indicators come before the auxiliaries of their disjunction.
    std::vector<double> aux(*start);
    start->assign(zstart.begin(), zstart.end());
    start->insert(start->end(), aux.begin(), aux.end());
  }
  return ZLMI_RES_OK;
}

}  // namespace

// Appends the rows and columns of the task's disjunctions to the clone, in order, and collects in
// start one value for each new column when x is given. Terms, lb, ub and x are indexed by the
// task's variables, so the clone must hold these at the same positions. An OK return does not mean
// success by itself: *unsupported has to be checked too.
int32_t miomain_convertdjcs(zlmtaskt *task, const ZLMI_settings &s, double bigmlimit,
                            const std::vector<double> &lb, const std::vector<double> &ub,
                            const std::vector<double> *x, zlmtaskt *clone,
                            std::vector<double> *start, bool *unsupported)
{
  *unsupported = false;
  start->clear();
  int64_t numdjc = 0;
  if (int32_t r = ZLM_getnumdjc(task, &numdjc)) return res(r);
  for (int64_t k = 0; k < numdjc && !*unsupported; ++k) {
    std::vector<std::vector<expression>> terms;
    std::vector<double> part;
    if (int32_t r = readdjc(task, k, &terms, unsupported)) return r;
    if (*unsupported) break;
    if (int32_t r = convert(clone, s, bigmlimit, terms, lb, ub, x, &part, unsupported)) return r;
    start->insert(start->end(), part.begin(), part.end());
  }
  return ZLMI_RES_OK;
}

// On success the caller owns *out. When a disjunction cannot be converted, the return is still OK,
// but *out stays null and *unsupported is true.
int32_t ZLMI_djc_reformulate(zlmtaskt *task, const ZLMI_settings &s, double bigmlimit,
                             zlmtaskt **out, bool *unsupported)
{
  *out = nullptr;
  *unsupported = false;
  try {
    int32_t n = 0;
    int64_t numdjc = 0;
    if (int32_t r = ZLM_getnumvar(task, &n)) return res(r);
    if (int32_t r = ZLM_getnumdjc(task, &numdjc)) return res(r);
    std::vector<double> lb(n), ub(n);
    for (int32_t j = 0; j < n; ++j) {
      int32_t bk = 0;
      double bl = 0.0, bu = 0.0;
      if (int32_t r = ZLM_getvarbound(task, j, &bk, &bl, &bu)) return res(r);
      // The bound key decides, not the stored number: a side that the key leaves open becomes
      // infinite, whatever value came with it.
      lb[j] = bk == ZLM_BK_UP || bk == ZLM_BK_FR ? -inf : bl;
      ub[j] = bk == ZLM_BK_LO || bk == ZLM_BK_FR ? inf : bu;
    }
    std::vector<double> x;
    zlmtaskt *clone = nullptr;
    if (int32_t r = ZLMI_reform_clone(task, &clone, &x)) return r;
    // x stays empty when the task has no integer solution defined; the clone then gets no start
    // point.
    const bool defined = !x.empty();
    auto drop = [&] { ZLMI_reform_drop(&clone); };
    std::vector<double> start;
    if (int32_t r = miomain_convertdjcs(task, s, bigmlimit, lb, ub, defined ? &x : nullptr, clone,
                                        &start, unsupported)) {
      drop();
      return r;
    }
    if (*unsupported) {
      drop();
      return ZLMI_RES_OK;
    }
    // The clone came with the task's disjunctions. The new rows now express them, so they are
    // taken off.
    zolmadjc_removelast(clone, numdjc);
    int32_t total = 0;
    if (int32_t r = ZLM_getnumvar(clone, &total)) {
      drop();
      return res(r);
    }
    // The new columns follow the n old ones, so x and start joined give total values. With n = 4
    // and one disjunction of two terms with one expression each, two indicators and two y make
    // total 8.
    if (defined && total > n) {
      x.insert(x.end(), start.begin(), start.end());
      if (int32_t r = ZLM_putxxslice(clone, ZLM_SOL_ITG, 0, total, x.data())) {
        drop();
        return res(r);
      }
    }
    *out = clone;
    return ZLMI_RES_OK;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

// Appends one row to t. The count before the append is the new row's index; sub and val must have
// the same length.
int32_t ZLMI_reform_appendrow(zlmtaskt *t, const std::vector<int32_t> &sub,
                              const std::vector<double> &val, int32_t bk, double bl, double bu)
{
  int32_t i = 0;
  if (int32_t r = ZLM_getnumcon(t, &i)) return res(r);
  if (int32_t r = ZLM_appendcons(t, 1)) return res(r);
  if (int32_t r = ZLM_putarow(t, i, static_cast<int32_t>(sub.size()), sub.data(), val.data()))
    return res(r);
  if (int32_t r = ZLM_putconbound(t, i, bk, bl, bu)) return res(r);
  return ZLMI_RES_OK;
}

// Appends one column and returns its index in *j, which is the number of columns before the
// append.
int32_t ZLMI_reform_appendcol(zlmtaskt *t, int32_t bk, double bl, double bu, bool integer,
                              int32_t *j)
{
  if (int32_t r = ZLM_getnumvar(t, j)) return res(r);
  if (int32_t r = ZLM_appendvars(t, 1)) return res(r);
  if (int32_t r = ZLM_putvarbound(t, *j, bk, bl, bu)) return res(r);
  if (integer)
    if (int32_t r = ZLM_putvartype(t, *j, ZLM_VAR_TYPE_INT)) return res(r);
  return ZLMI_RES_OK;
}

// Copies the task and reads its integer solution into start, which stays empty if none is defined.
// The clone's log is forwarded to the task, which therefore has to outlive the clone.
int32_t ZLMI_reform_clone(zlmtaskt *task, zlmtaskt **out, std::vector<double> *start)
{
  *out = nullptr;
  start->clear();
  ZLMbooleant defined = 0;
  if (int32_t r = ZLM_solutiondef(task, ZLM_SOL_ITG, &defined)) return res(r);
  if (defined) {
    start->resize(static_cast<size_t>(zolmadat_getnumvar(task)));
    if (int32_t r = ZLM_getxx(task, ZLM_SOL_ITG, start->data())) return res(r);
  }
  zlmtaskt *clone = nullptr;
  if (int32_t r = ZLM_clonetask(task, &clone)) return res(r);
  clone->cotton = task->cotton;  // shared, not copied
  clone->progressfunc = task->progressfunc;
  clone->progresshandle = task->progresshandle;
  if (int32_t r = ZLM_linkfunctotaskstream(clone, ZLM_STREAM_LOG, task, forwardlog)) {
    ZLMI_reform_drop(&clone);
    return res(r);
  }
  *out = clone;
  return ZLMI_RES_OK;
}

// Clears the shared pointer before the deletion, so that deleting the clone cannot reach what the
// task still uses. A null clone is left alone.
void ZLMI_reform_drop(zlmtaskt **clone)
{
  if (!*clone) return;
  (*clone)->cotton = nullptr;
  ZLM_deletetask(clone);
}

// Measures the task's integer solution against its num original constraints and replaces result by
// an internal stop when one is violated too far. Without a solution, or with nothing to measure,
// result passes through unchanged. The callback constants must resize b itself, since the same
// vector serves each k.
int32_t ZLMI_reform_judge(zlmtaskt *task, const ZLMI_settings &s, int64_t num,
                          int32_t (*violations)(zlmtaskt *, int32_t, int64_t, const int64_t *,
                                                double *),
                          const std::function<int32_t(int64_t, std::vector<double> *)> &constants,
                          int32_t result)
{
  if (!zolmasol_isdefined(task, ZLM_SOL_ITG) ||
      zolmainfo_getiinf(task, ZLM_IINF_MIO_NUM_INT_SOLUTIONS) <= 0 || num == 0)
    return result;
  try {
    std::vector<int64_t> sub(num);
    std::vector<double> viol(num), b;
    for (int64_t k = 0; k < num; ++k) sub[k] = k;
    if (int32_t r = violations(task, ZLM_SOL_ITG, num, sub.data(), viol.data())) return res(r);
    for (int64_t k = 0; k < num; ++k) {
      if (int32_t r = constants(k, &b)) return r;
      // The allowance grows with the largest constant but never falls below that for 1: with
      // feastol 1e-6 and a largest |b| of 50, a violation up to 5e-4 passes.
      double scale = 1.0;
      for (double v : b) scale = std::max(scale, std::fabs(v));
      if (viol[k] > 10.0 * s.feastol * scale) return ZLMI_RES_TRM_INTERNAL_STOP;
    }
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return result;
}

int32_t ZLMI_djc_takeback(zlmtaskt *task, zlmtaskt *reformed, const ZLMI_settings &s,
                          int32_t result)
{
  // Comes first because the judgement below reads the solution and the solution count from the
  // task, not from the reformed one.
  result = ZLMI_quadreform_takeback(task, reformed, s, result);
  int64_t numdjc = 0;
  if (int32_t r = ZLM_getnumdjc(task, &numdjc)) return res(r);
  // Counted on the task, since the reformed one has had its disjunctions removed.
  zolmainfo_putiinf(task, ZLM_IINF_MIO_NUMDJC, static_cast<int32_t>(numdjc));
  // Only the b of disjunction k set the scale of its violation; the g of its expressions do not
  // enter.
  const auto constants = [task](int64_t k, std::vector<double> *b) -> int32_t {
    int64_t numafe = 0;
    if (int32_t r = ZLM_getdjcnumafe(task, k, &numafe)) return res(r);
    b->resize(static_cast<size_t>(numafe));
    if (int32_t r = ZLM_getdjcb(task, k, b->data())) return res(r);
    return ZLMI_RES_OK;
  };
  return ZLMI_reform_judge(task, s, numdjc, zolmasol_djcviolations, constants, result);
}
