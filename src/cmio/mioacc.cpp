#include "cmio/include/mioacc.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "cmio/include/miodjc.h"
#include "cmio/include/miores.h"
#include "cmio/include/quadreform.h"
#include "zolma.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmaafe.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmatask.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

int32_t res(int32_t r) { return ZLMI_res_from_taskres(r, __FILE__, __LINE__); }

// One affine conic constraint as the task holds it.
struct conicrow {
  int64_t domain = 0;
  int32_t type = ZLM_DOMAIN_R;
  std::vector<int64_t> afes;
  std::vector<double> b;
};

int32_t readrow(zlmtaskt *task, int64_t a, conicrow *row)
{
  int64_t n = 0;
  if (int32_t r = ZLM_getaccn(task, a, &n)) return res(r);
  if (int32_t r = ZLM_getaccdomain(task, a, &row->domain)) return res(r);
  if (int32_t r = ZLM_getdomaintype(task, row->domain, &row->type)) return res(r);
  row->afes.resize(static_cast<size_t>(n));
  row->b.resize(static_cast<size_t>(n));
  if (n == 0) return ZLMI_RES_OK;
  if (int32_t r = ZLM_getaccafeidxlist(task, a, row->afes.data())) return res(r);
  if (int32_t r = ZLM_getaccb(task, a, row->b.data())) return res(r);
  return ZLMI_RES_OK;
}

bool islinear(int32_t type)
{
  return type == ZLM_DOMAIN_R || type == ZLM_DOMAIN_RZERO || type == ZLM_DOMAIN_RPLUS ||
         type == ZLM_DOMAIN_RMINUS;
}

// The task's cone kind (*ct) and parameter (*par) that hold the cone
// domain of row; *holds is cleared for a domain that none holds. A
// ZLMI_res_e.
int32_t conekind(zlmtaskt *task, const conicrow &row, bool *holds, int32_t *ct, double *par)
{
  *holds = true;
  *par = 0.0;
  const auto n = static_cast<int64_t>(row.afes.size());
  switch (row.type) {
  case ZLM_DOMAIN_QUADRATIC_CONE: *ct = ZLM_CT_QUAD; break;
  case ZLM_DOMAIN_RQUADRATIC_CONE: *ct = ZLM_CT_RQUAD; break;
  case ZLM_DOMAIN_PRIMAL_EXP_CONE: *ct = ZLM_CT_PEXP; break;
  case ZLM_DOMAIN_DUAL_EXP_CONE: *ct = ZLM_CT_DEXP; break;
  case ZLM_DOMAIN_PRIMAL_POWER_CONE:
  case ZLM_DOMAIN_DUAL_POWER_CONE: {
    int64_t size = 0, nleft = 0;
    if (int32_t r = ZLM_getpowerdomaininfo(task, row.domain, &size, &nleft)) return res(r);
    // One weight: x_1 >= ||x_2..||, the quadratic cone.
    if (nleft == 1) {
      *ct = ZLM_CT_QUAD;
      break;
    }
    double alpha[2] = {0.0, 0.0};
    if (nleft == 2)
      if (int32_t r = ZLM_getpowerdomainalpha(task, row.domain, alpha)) return res(r);
    if (nleft != 2 || !(alpha[0] > 0.0 && alpha[1] > 0.0)) {
      *holds = false;
      break;
    }
    *ct = row.type == ZLM_DOMAIN_PRIMAL_POWER_CONE ? ZLM_CT_PPOW : ZLM_CT_DPOW;
    *par = alpha[0] / (alpha[0] + alpha[1]);
    break;
  }
  // The geometric mean cones of three members are the power cones of equal
  // weights; of two, x_1 >= |x_2|, the quadratic cone.
  case ZLM_DOMAIN_PRIMAL_GEO_MEAN_CONE:
  case ZLM_DOMAIN_DUAL_GEO_MEAN_CONE:
    if (n == 2) {
      *ct = ZLM_CT_QUAD;
    } else if (n == 3) {
      *ct = row.type == ZLM_DOMAIN_PRIMAL_GEO_MEAN_CONE ? ZLM_CT_PPOW : ZLM_CT_DPOW;
      *par = 0.5;
    } else {
      *holds = false;
    }
    break;
  default: *holds = false; break;
  }
  // A cone needs its least number of members (a rotated one two); a
  // constraint with fewer is kept as it stands.
  if (n == 0 || (*holds && *ct == ZLM_CT_RQUAD && n < 2)) *holds = false;
  return ZLMI_RES_OK;
}

// The rows (and for a cone the auxiliaries and the cone) of row on the
// clone. With the task's point x, start receives the auxiliaries' values
// F x + g - b in their order.
int32_t convert(zlmtaskt *clone, const conicrow &row, bool cone, int32_t ct, double par,
                const std::vector<double> *x, std::vector<double> *start)
{
  std::vector<int32_t> sub, members;
  std::vector<double> val;
  for (size_t k = 0; k < row.afes.size(); ++k) {
    const int64_t f = row.afes[k];
    int32_t nz = 0;
    double g = 0.0;
    if (int32_t r = ZLM_getafeg(clone, f, &g)) return res(r);
    if (int32_t r = ZLM_getafefrownumnz(clone, f, &nz)) return res(r);
    sub.resize(nz);
    val.resize(nz);
    if (nz > 0)
      if (int32_t r = ZLM_getafefrow(clone, f, &nz, sub.data(), val.data())) return res(r);
    const double rhs = row.b[k] - g;
    if (!cone) {
      int32_t bk = ZLM_BK_FR;
      double bl = -inf, bu = inf;
      if (row.type == ZLM_DOMAIN_RZERO) bk = ZLM_BK_FX, bl = bu = rhs;
      if (row.type == ZLM_DOMAIN_RPLUS) bk = ZLM_BK_LO, bl = rhs;
      if (row.type == ZLM_DOMAIN_RMINUS) bk = ZLM_BK_UP, bu = rhs;
      if (int32_t r = ZLMI_reform_appendrow(clone, sub, val, bk, bl, bu)) return r;
      continue;
    }
    int32_t y = 0;
    if (int32_t r = ZLMI_reform_appendcol(clone, ZLM_BK_FR, -inf, inf, false, &y)) return r;
    members.push_back(y);
    if (x) {
      double fx = 0.0;
      for (int32_t q = 0; q < nz; ++q) fx += val[q] * (*x)[sub[q]];
      start->push_back(fx - rhs);
    }
    sub.push_back(y);
    val.push_back(-1.0);
    if (int32_t r = ZLMI_reform_appendrow(clone, sub, val, ZLM_BK_FX, rhs, rhs)) return r;
  }
  if (cone)
    if (int32_t r =
            ZLM_appendcone(clone, ct, par, static_cast<int32_t>(members.size()), members.data()))
      return res(r);
  return ZLMI_RES_OK;
}

// The conversion on the clone; *converted tells whether any constraint
// left the affine conic ones.
int32_t reformulate(zlmtaskt *task, zlmtaskt *clone, std::vector<double> *x, bool *converted)
{
  *converted = false;
  const int64_t numacc = zolmaacc_getnumacc(clone);
  const bool defined = !x->empty();
  std::vector<conicrow> kept;
  std::vector<double> start;
  for (int64_t a = 0; a < numacc; ++a) {
    conicrow row;
    if (int32_t r = readrow(clone, a, &row)) return r;
    bool cone = !islinear(row.type), holds = true;
    int32_t ct = 0;
    double par = 0.0;
    if (cone)
      if (int32_t r = conekind(clone, row, &holds, &ct, &par)) return r;
    if (!holds) {
      kept.push_back(std::move(row));
      continue;
    }
    if (int32_t r = convert(clone, row, cone, ct, par, defined ? x : nullptr, &start)) return r;
    *converted = true;
  }
  if (!*converted) return ZLMI_RES_OK;
  // The constraints that stay keep their order and expressions.
  zolmaacc_removelast(clone, numacc);
  for (const conicrow &row : kept)
    if (int32_t r = ZLM_appendacc(clone, row.domain, static_cast<int64_t>(row.afes.size()),
                                  row.afes.data(), row.b.data()))
      return res(r);
  // Expressions that no constraint reads any longer would still mark
  // their variables as conic ones.
  int64_t numdjc = 0;
  if (int32_t r = ZLM_getnumdjc(clone, &numdjc)) return res(r);
  if (kept.empty() && numdjc == 0) zolmaafe_clear(clone);
  int32_t total = 0;
  if (int32_t r = ZLM_getnumvar(clone, &total)) return res(r);
  if (defined && total > zolmadat_getnumvar(task)) {
    x->insert(x->end(), start.begin(), start.end());
    if (int32_t r = ZLM_putxxslice(clone, ZLM_SOL_ITG, 0, total, x->data())) return res(r);
  }
  return ZLMI_RES_OK;
}

}  // namespace

int32_t ZLMI_acc_reformulate(zlmtaskt *task, zlmtaskt **out)
{
  *out = nullptr;
  int32_t numbarvar = 0;
  if (int32_t r = ZLM_getnumbarvar(task, &numbarvar)) return res(r);
  if (zolmaacc_getnumacc(task) == 0 || numbarvar > 0) return ZLMI_RES_OK;
  try {
    std::vector<double> x;
    zlmtaskt *clone = nullptr;
    if (int32_t r = ZLMI_reform_clone(task, &clone, &x)) return r;
    bool converted = false;
    if (int32_t r = reformulate(task, clone, &x, &converted); r != ZLMI_RES_OK || !converted) {
      ZLMI_reform_drop(&clone);
      return r;
    }
    *out = clone;
    return ZLMI_RES_OK;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

int32_t ZLMI_acc_takeback(zlmtaskt *task, zlmtaskt *reformed, const ZLMI_settings &s,
                          int32_t result)
{
  result = ZLMI_quadreform_takeback(task, reformed, s, result);
  // An ACC's violation is judged on the size of its constants and of its
  // terms, |F_l. x| summed term by term plus |g_l| per AFE l: a quadratic
  // cone of 2527 AFEs whose terms reach 1e5 and cancel to activities below 1
  // (sched_50_50_orig) missed its cone by 1.9e-5 with one BLAS kernel and
  // 3.9e-6 with another, both 2e-10 of its terms, and the first was refused.
  std::vector<double> xx, val;
  std::vector<int32_t> var;
  std::vector<int64_t> afe;
  const auto constants = [&](int64_t a, std::vector<double> *b) -> int32_t {
    if (xx.empty()) {
      xx.resize(static_cast<size_t>(zolmadat_getnumvar(task)));
      if (int32_t r = ZLM_getxx(task, ZLM_SOL_ITG, xx.data())) return res(r);
    }
    const double *v = zolmaacc_getb(task, a);
    const size_t dim = static_cast<size_t>(zolmaacc_getdim(task, a));
    b->assign(2 * dim, 0.0);
    if (v) std::copy(v, v + dim, b->begin());
    afe.resize(dim);
    if (int32_t r = ZLM_getaccafeidxlist(task, a, afe.data())) return res(r);
    for (size_t l = 0; l < dim; ++l) {
      int32_t nz = 0;
      double g = 0.0;
      if (int32_t r = ZLM_getafefrownumnz(task, afe[l], &nz)) return res(r);
      var.resize(static_cast<size_t>(nz));
      val.resize(static_cast<size_t>(nz));
      if (int32_t r = ZLM_getafefrow(task, afe[l], &nz, var.data(), val.data())) return res(r);
      if (int32_t r = ZLM_getafeg(task, afe[l], &g)) return res(r);
      double size = std::fabs(g);
      for (int32_t q = 0; q < nz; ++q) size += std::fabs(val[q] * xx[var[q]]);
      (*b)[dim + l] = size;
    }
    return ZLMI_RES_OK;
  };
  return ZLMI_reform_judge(task, s, zolmaacc_getnumacc(task), zolmasol_accviolations, constants,
                           result);
}
