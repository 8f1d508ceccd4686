// Lift-and-project cuts from the split x_k <= p or x_k >= p + 1 of a
// fractional integer variable (p = floor(x*_k)).
//
// The constraints tight at x* (row sides and variable bounds), written as
// g_r x >= h_r, describe a relaxation of the problem near x*. The
// cut-generating problem, solved on a task of its own,
//   min alpha x* - beta
//   alpha = sum_r u_r g_r - u0 e_k,   beta <= sum_r u_r h_r - u0 p,
//   alpha = sum_r v_r g_r + v0 e_k,   beta <= sum_r v_r h_r + v0 (p + 1),
//   sum u + sum v + u0 + v0 = 1,  u, v, u0, v0 >= 0,
// gives alpha x >= beta valid on both sides of the split; a negative
// optimum means x* violates it. The cut is rebuilt from the multipliers
// u, v alone: each side's combination alpha_s x >= beta_s holds on its
// side, and alpha x >= beta_s + min over the box of (alpha - alpha_s) x,
// so beta is the smaller of the two; the rounding of the solve cannot make
// the cut invalid.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "cmio/include/separator.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

struct constraint {
  std::vector<int32_t> ind;
  std::vector<double> val;
  double rhs;  // val . x >= rhs
};

// The constraints tight at x within the feasibility tolerance.
void tightconstraints(const ZLMI_sepdata &d, std::vector<constraint> *out)
{
  const ZLMI_prob &p = *d.prob;
  const double tol = d.s->feastol;
  out->clear();
  for (int32_t i = 0; i < p.numcon; ++i) {
    if (!p.rowlinear[i]) continue;
    const auto close = [&](double b) {
      return std::isfinite(b) && std::fabs(d.act[i] - b) <= tol * std::max(1.0, std::fabs(b));
    };
    for (int side = 0; side < 2; ++side) {
      const double b = side == 0 ? p.rlo[i] : p.rup[i];
      if (!close(b)) continue;
      const double sg = side == 0 ? 1.0 : -1.0;
      constraint c;
      for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
        c.ind.push_back(p.rowind[k]);
        c.val.push_back(sg * p.rowval[k]);
      }
      c.rhs = sg * b;
      out->push_back(std::move(c));
    }
  }
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (std::isfinite(d.lb[j]) && d.x[j] - d.lb[j] <= tol) out->push_back({{j}, {1.0}, d.lb[j]});
    if (std::isfinite(d.ub[j]) && d.ub[j] - d.x[j] <= tol) out->push_back({{j}, {-1.0}, -d.ub[j]});
  }
}

// Builds the cut-generating problem for variable k; false on a failure of
// the library.
bool build(ZLMtask_t t, const ZLMI_sepdata &d, const std::vector<constraint> &cons, int32_t k)
{
  const int32_t n = d.prob->numvar, R = static_cast<int32_t>(cons.size());
  const double p = std::floor(d.x[k]);
  const int32_t numcol = n + 1 + 2 * R + 2, numrow = 2 * n + 3;
  if (ZLM_appendvars(t, numcol) || ZLM_appendcons(t, numrow)) return false;
  for (int32_t i = 0; i < 2 * n; ++i)
    if (ZLM_putconbound(t, i, ZLM_BK_FX, 0.0, 0.0)) return false;
  if (ZLM_putconbound(t, 2 * n, ZLM_BK_UP, -inf, 0.0) ||
      ZLM_putconbound(t, 2 * n + 1, ZLM_BK_UP, -inf, 0.0) ||
      ZLM_putconbound(t, 2 * n + 2, ZLM_BK_FX, 1.0, 1.0))
    return false;
  std::vector<int32_t> sub;
  std::vector<double> val;
  const auto col = [&](int32_t j, int32_t bk, double c) {
    return ZLM_putacol(t, j, static_cast<int32_t>(sub.size()), sub.data(), val.data()) == 0 &&
           ZLM_putvarbound(t, j, bk, bk == ZLM_BK_FR ? -inf : 0.0, inf) == 0 &&
           ZLM_putcj(t, j, c) == 0;
  };
  for (int32_t j = 0; j < n; ++j) {
    sub = {j, n + j};
    val = {1.0, 1.0};
    if (!col(j, ZLM_BK_FR, d.x[j])) return false;
  }
  sub = {2 * n, 2 * n + 1};
  val = {1.0, 1.0};
  if (!col(n, ZLM_BK_FR, -1.0)) return false;
  for (int32_t side = 0; side < 2; ++side)
    for (int32_t r = 0; r < R; ++r) {
      sub.clear();
      val.clear();
      for (size_t q = 0; q < cons[r].ind.size(); ++q) {
        sub.push_back(side * n + cons[r].ind[q]);
        val.push_back(-cons[r].val[q]);
      }
      sub.push_back(2 * n + side);
      val.push_back(-cons[r].rhs);
      sub.push_back(2 * n + 2);
      val.push_back(1.0);
      if (!col(n + 1 + side * R + r, ZLM_BK_LO, 0.0)) return false;
    }
  sub = {k, 2 * n, 2 * n + 2};
  val = {1.0, p, 1.0};
  if (!col(n + 1 + 2 * R, ZLM_BK_LO, 0.0)) return false;
  sub = {n + k, 2 * n + 1, 2 * n + 2};
  val = {-1.0, -(p + 1.0), 1.0};
  return col(n + 2 + 2 * R, ZLM_BK_LO, 0.0);
}

// Reads the multipliers and rebuilds a valid cut; false when none.
bool derivecut(ZLMtask_t t, const ZLMI_sepdata &d, const std::vector<constraint> &cons, int32_t k,
               std::vector<int32_t> *ind, std::vector<double> *val, double *up)
{
  const int32_t n = d.prob->numvar, R = static_cast<int32_t>(cons.size());
  const int32_t numcol = n + 1 + 2 * R + 2;
  int32_t whichsol = ZLM_SOL_BAS;
  ZLMbooleant def = 0;
  if (ZLM_solutiondef(t, ZLM_SOL_BAS, &def) || !def) {
    whichsol = ZLM_SOL_ITR;
    if (ZLM_solutiondef(t, ZLM_SOL_ITR, &def) || !def) return false;
  }
  int32_t solsta = 0;
  if (ZLM_getsolsta(t, whichsol, &solsta) || solsta != ZLM_SOL_STA_OPTIMAL) return false;
  std::vector<double> y(numcol);
  if (ZLM_getxx(t, whichsol, y.data())) return false;
  double obj = 0.0;
  if (ZLM_getprimalobj(t, whichsol, &obj) || !(obj < -1e-6)) return false;
  const double p = std::floor(d.x[k]);
  // The two sides' combinations.
  std::vector<double> a[2] = {std::vector<double>(n, 0.0), std::vector<double>(n, 0.0)};
  double b[2] = {0.0, 0.0};
  for (int32_t side = 0; side < 2; ++side)
    for (int32_t r = 0; r < R; ++r) {
      const double m = std::max(0.0, y[n + 1 + side * R + r]);
      if (m == 0.0) continue;
      for (size_t q = 0; q < cons[r].ind.size(); ++q) a[side][cons[r].ind[q]] += m * cons[r].val[q];
      b[side] += m * cons[r].rhs;
    }
  const double u0 = std::max(0.0, y[n + 1 + 2 * R]), v0 = std::max(0.0, y[n + 2 + 2 * R]);
  a[0][k] -= u0;
  b[0] -= u0 * p;
  a[1][k] += v0;
  b[1] += v0 * (p + 1.0);
  // alpha_j the larger side's coefficient where x_j has a lower bound, the
  // smaller where it has only an upper bound; each side's right-hand side
  // then moves by its difference times that bound.
  std::vector<double> alpha(n, 0.0);
  double beta = inf, bs[2] = {b[0], b[1]};
  for (int32_t j = 0; j < n; ++j) {
    const double a0 = a[0][j], a1 = a[1][j];
    if (a0 == a1) {
      alpha[j] = a0;
      continue;
    }
    const bool lower = std::isfinite(d.lb[j]);
    if (!lower && !std::isfinite(d.ub[j])) return false;
    alpha[j] = lower ? std::max(a0, a1) : std::min(a0, a1);
    const double bd = lower ? d.lb[j] : d.ub[j];
    bs[0] += (alpha[j] - a0) * bd;
    bs[1] += (alpha[j] - a1) * bd;
  }
  beta = std::min(bs[0], bs[1]);
  if (!std::isfinite(beta)) return false;
  // alpha x >= beta as -alpha x <= -beta, with a margin for the arithmetic.
  ind->clear();
  val->clear();
  double act = 0.0, maxabs = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    if (alpha[j] == 0.0) continue;
    ind->push_back(j);
    val->push_back(-alpha[j]);
    act -= alpha[j] * d.x[j];
    maxabs = std::max(maxabs, std::fabs(alpha[j]));
  }
  *up = -beta + 1e-9 * std::max(1.0, std::fabs(beta));
  return !ind->empty() && act > *up + 1e-6 * std::max(1.0, maxabs);
}

int32_t execute(ZLMI_separator *sep, const ZLMI_sepdata &d, bool, int32_t budget, int32_t,
                int32_t *result)
{
  *result = ZLMI_SEPARATORRES_NO_EXEC;
  const ZLMI_prob &p = *d.prob;
  if (budget == 0 || !d.task || p.nonlinear() || p.numvar > 5000) return 0;
  *result = ZLMI_SEPARATORRES_EXEC;
  try {
    std::vector<constraint> cons;
    tightconstraints(d, &cons);
    std::vector<std::pair<double, int32_t>> cand;
    for (int32_t j = 0; j < p.numvar; ++j) {
      if (!p.isint[j]) continue;
      const double f = d.x[j] - std::floor(d.x[j]);
      if (f > 1e-6 && f < 0.999999) cand.push_back({-std::min(f, 1.0 - f), j});
    }
    std::sort(cand.begin(), cand.end());
    if (cand.size() > 20) cand.resize(20);
    ZLMenv_t env = nullptr;
    if (ZLM_getenv(d.task, &env)) return 0;
    std::vector<int32_t> ind;
    std::vector<double> val;
    for (const auto &[score, k] : cand) {
      if (budget >= 0 && sep->found >= budget) break;
      ZLMtask_t t = nullptr;
      if (ZLM_maketask(env, 0, 0, &t)) return 0;
      bool ok = ZLM_putintparam(t, ZLM_IPAR_LOG, 0) == 0 &&
                ZLM_putintparam(t, ZLM_IPAR_NUM_THREADS, 1) == 0 && build(t, d, cons, k);
      ZLMrescodee trm = ZLM_RES_OK;
      ok = ok && ZLM_optimizetrm(t, &trm) == 0;
      double up = 0.0;
      ok = ok && derivecut(t, d, cons, k, &ind, &val, &up);
      ZLM_deletetask(&t);
      if (ok)
        if (int32_t r = ZLMI_separator_addcut(sep, ind.data(), val.data(),
                                              static_cast<int32_t>(ind.size()), up))
          return r;
    }
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

}  // namespace

ZLMI_separator *ZLMI_separator_lipro_create(const ZLMI_settings &s)
{
  return ZLMI_separator_create("SEPARATOR_LIPRO", ZLMI_SEP_LIPRO, execute, nullptr, s);
}
