// Lift-and-project cuts from the split x_k <= F or x_k >= F + 1 of a
// fractional integer variable (F = floor(x*_k), f = x*_k - F, g = 1 - f).
//
// Membership problem. x* lies in the convex hull of the two sides of the
// split over the relaxation P = {l <= x <= u, L <= A x <= U} exactly when
// x* = y + w with y in f P, y_k >= f (F + 1) and w in g P, w_k <= g F. With
// w = x* - y this asks for y with
//   max(f l, x* - g u) <= y <= min(f u, x* - g l),
//   max(f L, A x* - g U) <= A y <= min(f U, A x* - g L),
// and the problem max y_k tells how far the up part reaches: when
// d = f (F + 1) - max y_k is positive, x* lies outside the hull. Only the
// rows tight at x* are kept, and variables at one of their bounds are left
// out (their y_j is then f times that bound, moved into the rows'
// right-hand sides, and x* taken there);
// the membership problem is one child task for all candidates of an
// execution, whose bounds are set anew per candidate and solved from the
// previous candidate's basis.
//
// Cut. The bound duals of the optimum split into the multipliers of the
// down side (terms of x* - g .) and the up side (terms of f .); with
// lambda = F + 1 + (the up side's right-hand sides) and mu = 1 - lambda the
// down side's combination gamma x >= beta, where the multipliers of integer
// variables and of integral rows are strengthened by rounding (as in
// Gomory's mixed-integer cut, with lambda and mu the weights of the two
// sides), separates x* by d. The combination is taken from rows and bounds
// with the multipliers the duals give (only integral terms take rounded
// ones), every side it uses finite, and a coefficient that is dropped as
// tiny is moved into the right-hand side over the variable's bounds; so
// are the terms whose relaxation costs the least violation, while the
// cut keeps nine tenths of its efficacy, which makes the cut sparser.
// Before that, the cut's left-hand side is minimized over each side of the
// split in a second child task (the relaxation over the global bounds):
// its right-hand side is at most the lesser minimum, so the duals'
// inaccuracy cannot make it cut off a point of either side.
//
// Stopping rules: at most 500 candidates per execution, spread evenly over
// the candidates sorted by fractional part; a variable whose problem
// proved nothing 99 times is no candidate, nor one within 1000 times the
// smaller of the feasibility and integer tolerances of an integer; 500
// simplex iterations per candidate; 10^7 simplex or interior-point
// iterations per execution and over the separator's life; 9999 solves in
// its life; the separator stops for good after an unknown status or an
// infeasibility certificate, or after a fourth candidate in one execution
// that reached the iteration limit.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "cmio/include/separator.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr int32_t maxcandidates = 500, simiterlimit = 500;
constexpr int64_t iterbudget = 10000000;

struct ZLMI_lipro_data {
  double fracmin = 1e-6, fracmax = 0.999999;
  int32_t baserows = -1;
  int32_t attempts = 0;
  int64_t simiters = 0, ipmiters = 0;
  int32_t derived = 0, executions = 0;
  std::vector<int32_t> failures;  // per variable: solves that proved nothing
  bool enabled = true;
};

int32_t ZLMI_lipro_init(ZLMI_separator *sep)
{
  sep->user = new (std::nothrow) ZLMI_lipro_data;
  return sep->user ? 0 : 1;
}

void ZLMI_lipro_free(ZLMI_separator *sep)
{
  delete static_cast<ZLMI_lipro_data *>(sep->user);
  sep->user = nullptr;
}

// |a - b| / max(1, |a|, |b|) within tol.
bool feaseq(double a, double b, double tol)
{
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  return std::fabs(a - b) <= tol * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// A child task, deleted with its owner.
struct ownedtask {
  ZLMtask_t t = nullptr;
  ownedtask() = default;
  ownedtask(const ownedtask &) = delete;
  ownedtask &operator=(const ownedtask &) = delete;
  ~ownedtask()
  {
    if (t) ZLM_deletetask(&t);
  }
};

// The membership problem of one execution and its maps.
struct cglp {
  ownedtask task;
  std::vector<int32_t> rowmap;  // problem row of each child row
  std::vector<double> shift;    // sum of a_rj b_j over the left-out variables at their bounds b
  std::vector<double> moved;    // shift less the sum of a_rj x*_j over them
  std::vector<int32_t> colmap;  // problem variable of each column
  std::vector<int32_t> colpos;  // column of a variable, -2 left out at its lower bound, -1 upper
  std::vector<uint8_t> fa, fb, fc, fd;  // which term gave each bound
  int32_t whichsol = ZLM_SOL_BAS;       // the solution the last solve answered with
};

// Builds the membership problem over the rows tight at x* and the
// variables strictly inside their bounds; false on a failure.
bool ZLMI_lipro_buildcglp(const ZLMI_sepdata &d, const ZLMI_lipro_data &ld, ZLMtask_t t, cglp *c)
{
  const ZLMI_prob &p = *d.prob;
  const double tol = d.s->feastol;
  c->task.t = t;
  c->colpos.assign(p.numvar, 0);
  for (int32_t j = 0; j < p.numvar; ++j) {
    // Of two bounds that both lie within the tolerance the nearer one.
    const bool atlb = feaseq(d.x[j], d.lb[j], tol), atub = feaseq(d.x[j], d.ub[j], tol);
    if (atlb && (!atub || d.x[j] - d.lb[j] <= d.ub[j] - d.x[j])) {
      c->colpos[j] = -2;
    } else if (atub) {
      c->colpos[j] = -1;
    } else {
      c->colpos[j] = static_cast<int32_t>(c->colmap.size());
      c->colmap.push_back(j);
    }
  }
  const int32_t rows = std::min(ld.baserows, p.numcon);
  for (int32_t r = 0; r < rows; ++r)
    if (p.rowlinear[r] && (feaseq(d.act[r], p.rlo[r], tol) || feaseq(d.act[r], p.rup[r], tol)))
      c->rowmap.push_back(r);
  const int32_t nc = static_cast<int32_t>(c->colmap.size());
  const int32_t nr = static_cast<int32_t>(c->rowmap.size());
  if (nc == 0) return false;
  if (ZLM_appendvars(t, nc) || ZLM_appendcons(t, nr)) return false;
  c->shift.assign(nr, 0.0);
  c->moved.assign(nr, 0.0);
  std::vector<int32_t> sub;
  std::vector<double> val;
  for (int32_t i = 0; i < nr; ++i) {
    const int32_t r = c->rowmap[i];
    sub.clear();
    val.clear();
    for (int64_t k = p.rowbeg[r]; k < p.rowbeg[r + 1]; ++k) {
      const int32_t j = p.rowind[k];
      if (c->colpos[j] >= 0) {
        sub.push_back(c->colpos[j]);
        val.push_back(p.rowval[k]);
      } else {
        const double b = c->colpos[j] == -2 ? d.lb[j] : d.ub[j];
        c->shift[i] += p.rowval[k] * b;
        c->moved[i] += p.rowval[k] * (b - d.x[j]);
      }
    }
    if (ZLM_putarow(t, i, static_cast<int32_t>(sub.size()), sub.data(), val.data())) return false;
  }
  c->fa.assign(nc, 0);
  c->fb.assign(nc, 0);
  c->fc.assign(nr, 0);
  c->fd.assign(nr, 0);
  const std::pair<int32_t, int32_t> ipar[] = {{ZLM_IPAR_LOG, 0},
                                              {ZLM_IPAR_AUTO_UPDATE_SOL_INFO, 0},
                                              {ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_STATUS_KEYS},
                                              {ZLM_IPAR_PRESOLVE_USE, 0},
                                              {ZLM_IPAR_SIM_HOTSTART_LU, 1},
                                              {ZLM_IPAR_NUM_THREADS, 1},
                                              {ZLM_IPAR_SIM_SWITCH_OPTIMIZER, 0},
                                              {ZLM_IPAR_INTPNT_BASIS, 1}};
  for (auto [k, v] : ipar)
    if (ZLM_putintparam(t, k, v)) return false;
  const std::pair<int32_t, double> dpar[] = {{ZLM_DPAR_BASIS_TOL_S, 1e-9},
                                             {ZLM_DPAR_BASIS_REL_TOL_S, 0.0},
                                             {ZLM_DPAR_BASIS_TOL_X, std::min(tol, d.s->inttol)}};
  for (auto [k, v] : dpar)
    if (ZLM_putdouparam(t, k, v)) return false;
  return true;
}

int32_t boundkey(double lo, double up)
{
  const bool hl = std::isfinite(lo), hu = std::isfinite(up);
  if (hl && hu) return lo == up ? ZLM_BK_FX : ZLM_BK_RA;
  return hl ? ZLM_BK_LO : hu ? ZLM_BK_UP : ZLM_BK_FR;
}

// An interval emptied by rounding (lo above hi by no more than 1e-9
// relative) becomes the point lo = hi; false for one that is really empty.
bool interval(double *lo, double *hi)
{
  if (*lo <= *hi) return true;
  if (*lo - *hi > 1e-9 * std::max({1.0, std::fabs(*lo), std::fabs(*hi)})) return false;
  *lo = *hi = 0.5 * (*lo + *hi);
  return true;
}

// The relaxation over the global bounds and the rows the membership
// problem takes from, on which each derived cut is measured on both sides
// of its split: the cut comes from the duals of the membership problem,
// whose accuracy its large and tiny coefficients can spoil (1e6 beside
// 1e-5 terms gave 0.00113 x0 - 0.00113 x1 - 1.1e-6 x3 >= 0.00115 where
// the side x1 >= -8 reaches 2.4e-5), and the least value of its left-hand
// side over either side bounds its right-hand side.
bool ZLMI_lipro_buildcheck(const ZLMI_sepdata &d, const ZLMI_lipro_data &ld, ZLMtask_t t)
{
  const ZLMI_prob &p = *d.prob;
  if (ZLM_appendvars(t, p.numvar)) return false;
  for (int32_t j = 0; j < p.numvar; ++j)
    if (ZLM_putvarbound(t, j, boundkey(d.lb[j], d.ub[j]), d.lb[j], d.ub[j])) return false;
  const int32_t rows = std::min(ld.baserows, p.numcon);
  for (int32_t r = 0; r < rows; ++r) {
    if (!p.rowlinear[r]) continue;
    int32_t i = 0;
    if (ZLM_getnumcon(t, &i) || ZLM_appendcons(t, 1)) return false;
    const auto beg = p.rowbeg[r], len = p.rowbeg[r + 1] - beg;
    if (ZLM_putarow(t, i, static_cast<int32_t>(len), p.rowind.data() + beg,
                    p.rowval.data() + beg) ||
        ZLM_putconbound(t, i, boundkey(p.rlo[r], p.rup[r]), p.rlo[r], p.rup[r]))
      return false;
  }
  const std::pair<int32_t, int32_t> ipar[] = {{ZLM_IPAR_LOG, 0},
                                              {ZLM_IPAR_PRESOLVE_USE, 0},
                                              {ZLM_IPAR_NUM_THREADS, 1},
                                              {ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX}};
  for (auto [k, v] : ipar)
    if (ZLM_putintparam(t, k, v)) return false;
  return true;
}

// The least of gamma x over the side x_k <= F (up false) or x_k >= F + 1 of
// the split, lowered by a relative 1e-9 for the solve's accuracy: +inf for
// a side without a point, NaN when the solve tells neither.
double ZLMI_lipro_sidemin(const ZLMI_sepdata &d, ZLMtask_t t, int32_t k, bool up,
                          const std::vector<double> &gamma)
{
  const int32_t n = d.prob->numvar;
  const double fl = std::floor(d.x[k]);
  const double lo = up ? fl + 1.0 : d.lb[k], hi = up ? d.ub[k] : fl;
  if (ZLM_putcslice(t, 0, n, gamma.data()) || ZLM_putvarbound(t, k, boundkey(lo, hi), lo, hi))
    return NAN;
  ZLMrescodee trm = ZLM_RES_OK;
  const bool solved = ZLM_optimizetrm(t, &trm) == 0;
  int32_t solsta = ZLM_SOL_STA_UNKNOWN;
  double pobj = NAN, dobj = NAN;
  if (solved) {
    ZLM_getsolsta(t, ZLM_SOL_BAS, &solsta);
    ZLM_getprimalobj(t, ZLM_SOL_BAS, &pobj);
    ZLM_getdualobj(t, ZLM_SOL_BAS, &dobj);
  }
  if (ZLM_putvarbound(t, k, boundkey(d.lb[k], d.ub[k]), d.lb[k], d.ub[k])) return NAN;
  if (solsta == ZLM_SOL_STA_PRIM_INFEAS_CER) return inf;
  if (solsta != ZLM_SOL_STA_OPTIMAL) return NAN;
  const double z = std::min(pobj, dobj);
  return z - 1e-9 * std::max(1.0, std::fabs(z));
}

// The bounds of candidate k's split and its objective, max y_k written as
// min f (F + 1) - y_k. An empty interval (the point outside its own
// relaxation) gives false.
bool ZLMI_lipro_setdisjunction(const ZLMI_sepdata &d, cglp *c, int32_t k)
{
  const ZLMI_prob &p = *d.prob;
  const double v = d.x[k], f = v - std::floor(v), g = 1.0 - f;
  // f * inf with f > 0 stays inf; x* - g inf likewise.
  const auto scaled = [](double s, double b) { return std::isfinite(b) ? s * b : b; };
  ZLMtask_t t = c->task.t;
  for (size_t i = 0; i < c->colmap.size(); ++i) {
    const int32_t j = c->colmap[i];
    const double up1 = scaled(f, d.lb[j]), dn1 = d.x[j] - scaled(g, d.ub[j]);
    const double up2 = scaled(f, d.ub[j]), dn2 = d.x[j] - scaled(g, d.lb[j]);
    double lo = std::max(up1, dn1), hi = std::min(up2, dn2);
    c->fa[i] = up1 <= dn1;
    c->fb[i] = up2 >= dn2;
    if (!interval(&lo, &hi)) return false;
    if (ZLM_putvarbound(t, static_cast<int32_t>(i), boundkey(lo, hi), lo, hi)) return false;
  }
  for (size_t i = 0; i < c->rowmap.size(); ++i) {
    const int32_t r = c->rowmap[i];
    const double act = d.act[r] + c->moved[i];
    const double up1 = scaled(f, p.rlo[r]), dn1 = act - scaled(g, p.rup[r]);
    const double up2 = scaled(f, p.rup[r]), dn2 = act - scaled(g, p.rlo[r]);
    double lo = std::max(up1, dn1) - f * c->shift[i], hi = std::min(up2, dn2) - f * c->shift[i];
    c->fc[i] = up1 <= dn1;
    c->fd[i] = up2 >= dn2;
    if (!interval(&lo, &hi)) return false;
    if (ZLM_putconbound(t, static_cast<int32_t>(i), boundkey(lo, hi), lo, hi)) return false;
  }
  return ZLM_putcj(t, c->colpos[k], -1.0) == 0 && ZLM_putcfix(t, f * std::ceil(v)) == 0;
}

// The multiplier of an integral term h of the cut with weights lambda,
// mu = 1 - lambda of the two sides, for the two directions of its term.
double strengthendown(double h, double lambda, double mu)
{
  return lambda <= h - std::floor(h) ? lambda * std::ceil(h) : h - mu * std::floor(h);
}
double strengthenup(double h, double lambda, double mu)
{
  return lambda <= std::ceil(h) - h ? -lambda * std::floor(h) : mu * std::ceil(h) - h;
}

// Whether a row is integral: integer variables with integral coefficients
// and integral sides, within tol.
bool integralrow(const ZLMI_prob &p, int32_t r, double tol)
{
  const auto integral = [tol](double x) { return x - std::floor(x + tol) <= tol; };
  if (!std::isfinite(p.rlo[r]) || !std::isfinite(p.rup[r])) return false;
  if (!integral(p.rlo[r]) || !integral(p.rup[r])) return false;
  for (int64_t q = p.rowbeg[r]; q < p.rowbeg[r + 1]; ++q)
    if (!p.isint[p.rowind[q]] || !integral(p.rowval[q])) return false;
  return true;
}

// Turns the duals of candidate k's optimum d into the cut gamma x >= beta;
// false when the duals give none.
bool ZLMI_lipro_derivecut(const ZLMI_sepdata &d, ZLMI_bufferstore *store, const cglp &c, int32_t k,
                          double dobj, std::vector<double> *gamma, double *beta)
{
  const ZLMI_prob &p = *d.prob;
  const int32_t nc = static_cast<int32_t>(c.colmap.size());
  const int32_t nr = static_cast<int32_t>(c.rowmap.size());
  // The duals of the membership problem, in arrays lent by the store.
  ZLMI_separray<double> slc(store), suc(store), slx(store), sux(store);
  slc.assign(nr, 0.0);
  suc.assign(nr, 0.0);
  slx.assign(nc, 0.0);
  sux.assign(nc, 0.0);
  const int32_t w = c.whichsol;
  if (ZLM_getslc(c.task.t, w, slc.data()) || ZLM_getsuc(c.task.t, w, suc.data()) ||
      ZLM_getslx(c.task.t, w, slx.data()) || ZLM_getsux(c.task.t, w, sux.data()))
    return false;
  // A pair of duals is valid when neither is negative and not both are
  // positive; the smaller one (or a tiny one) is cleared.
  const auto clean = [](double *pp, double *qq) {
    if (*pp < -1e-6 || *qq < -1e-6 || (*pp > 1e-6 && *qq > 1e-6)) return false;
    if (std::fabs(*pp) < 1e-12 || *pp < *qq) *pp = 0.0;
    if (std::fabs(*qq) < 1e-12 || *qq < *pp) *qq = 0.0;
    return true;
  };
  const double v = d.x[k], fl = std::floor(v);
  double lambda = std::ceil(v);
  for (int32_t i = 0; i < nr; ++i) {
    if (!clean(&suc[i], &slc[i])) return false;
    const int32_t r = c.rowmap[i];
    if (slc[i] != 0.0) lambda += slc[i] * ((c.fc[i] ? p.rup[r] : p.rlo[r]) - c.shift[i]);
    if (suc[i] != 0.0) lambda -= suc[i] * ((c.fd[i] ? p.rlo[r] : p.rup[r]) - c.shift[i]);
  }
  for (int32_t i = 0; i < nc; ++i) {
    if (!clean(&sux[i], &slx[i])) return false;
    const int32_t j = c.colmap[i];
    if (sux[i] != 0.0) lambda -= sux[i] * (c.fb[i] ? d.lb[j] : d.ub[j]);
    if (slx[i] != 0.0) lambda += slx[i] * (c.fa[i] ? d.ub[j] : d.lb[j]);
  }
  const double mu = 1.0 - lambda;
  if (!std::isfinite(lambda) || lambda < 1e-6 || mu < 1e-6) return false;
  gamma->assign(p.numvar, 0.0);
  double b = 0.0;
  // Adds m (a_r x - side) to the cut: m (a_r x >= side) for m >= 0 and
  // m (-a_r x >= -side) for m <= 0. A multiplier taken from the duals is
  // nonnegative; a strengthened one of an integral term may have either
  // sign, its validity coming from the split. The side must be finite.
  const auto addrow = [&](int32_t r, double m, double side) {
    if (m == 0.0) return true;
    if (!std::isfinite(m) || !std::isfinite(side)) return false;
    for (int64_t q = p.rowbeg[r]; q < p.rowbeg[r + 1]; ++q)
      (*gamma)[p.rowind[q]] += m * p.rowval[q];
    b += m * side;
    return true;
  };
  const auto addvar = [&](int32_t j, double m, double side) {
    if (m == 0.0) return true;
    if (!std::isfinite(m) || !std::isfinite(side)) return false;
    (*gamma)[j] += m;
    b += m * side;
    return true;
  };
  for (int32_t i = 0; i < nr; ++i) {
    const int32_t r = c.rowmap[i];
    if (p.rlo[r] == p.rup[r]) continue;
    const double delta = suc[i] - slc[i];
    if (std::fabs(delta) <= 1e-12) continue;
    const bool strong = integralrow(p, r, d.s->integral_bound_tol);
    if ((delta > 0 && c.fd[i]) || (delta < 0 && !c.fc[i])) {
      const double a = strong ? strengthendown(delta, lambda, mu) : suc[i];
      if (!addrow(r, a, p.rlo[r])) return false;
    } else {
      const double a = strong ? strengthenup(delta, lambda, mu) : slc[i];
      if (!addrow(r, -a, p.rup[r])) return false;
    }
  }
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (d.lb[j] == d.ub[j]) continue;
    double h = 0.0, down = 0.0, upv = 0.0;
    bool fa = false, fb = false;
    if (const int32_t i = c.colpos[j]; i >= 0) {
      h = slx[i] - sux[i];
      down = slx[i];
      upv = sux[i];
      fa = c.fa[i];
      fb = c.fb[i];
    } else {
      // A left-out variable's reduced cost from the row duals.
      for (int32_t ii = 0; ii < nr; ++ii) {
        const int32_t r = c.rowmap[ii];
        for (int64_t q = p.rowbeg[r]; q < p.rowbeg[r + 1]; ++q)
          if (p.rowind[q] == j) h += (suc[ii] - slc[ii]) * p.rowval[q];
      }
      down = std::max(h, 0.0);
      upv = std::max(-h, 0.0);
      fa = c.colpos[j] == -1;
      fb = c.colpos[j] == -2;
    }
    if (std::fabs(h) <= 1e-12) continue;
    const bool strong = p.isint[j] && j != k;
    if ((h < 0 && fb) || (h > 0 && !fa)) {
      if (!addvar(j, strong ? strengthenup(h, lambda, mu) : upv, d.lb[j])) return false;
    } else {
      if (!addvar(j, -(strong ? strengthendown(h, lambda, mu) : down), d.ub[j])) return false;
    }
  }
  b -= lambda * fl;
  (*gamma)[k] -= lambda;
  double act = 0.0;
  for (int32_t j = 0; j < p.numvar; ++j) act += (*gamma)[j] * d.x[j];
  *beta = b;
  return std::isfinite(b) && b - act >= dobj - 1e-8;
}

// Hands over -gamma x <= -beta without its tiny coefficients, each moved
// into the right-hand side over its variable's bounds (cj x_j is at least
// cj times the bound that minimizes it), and sparser: terms are relaxed
// the same way, those that lose the least violation first, while the
// cut's efficacy stays above nine tenths of the full cut's.
int32_t ZLMI_lipro_addcut(ZLMI_separator *sep, const ZLMI_sepdata &d,
                          const std::vector<double> &gamma, double beta)
{
  constexpr double keepshare = 0.9;
  const ZLMI_prob &p = *d.prob;
  std::vector<int32_t> ind;
  std::vector<double> val;
  double up = -beta, full = 0.0, kept = 0.0, sq = 0.0;
  // Relaxable terms with the violation each one's relaxation costs.
  std::vector<std::pair<double, int32_t>> loose;
  for (int32_t j = 0; j < p.numvar; ++j) {
    const double cj = -gamma[j];
    if (cj == 0.0) continue;
    full += cj * d.x[j];
    const double bound = cj > 0 ? d.lb[j] : d.ub[j];
    if (std::fabs(cj) <= 1e-6 && std::isfinite(bound)) {
      up -= cj * bound;
      continue;
    }
    if (std::isfinite(bound)) loose.push_back({cj * (d.x[j] - bound), j});
    kept += cj * d.x[j];
    sq += cj * cj;
  }
  ZLMI_separray<char> relaxed(&sep->store);
  relaxed.assign(p.numvar, 0);
  std::sort(loose.begin(), loose.end());
  const double eff0 = (kept - up) / std::max(std::sqrt(sq), 1e-9);
  double viol = kept - up;
  for (const auto &[loss, j] : loose) {
    const double cj = -gamma[j], sqj = std::max(sq - cj * cj, 0.0);
    if (sqj <= 0.0 || (viol - loss) / std::sqrt(sqj) < keepshare * eff0) break;
    const double bound = cj > 0 ? d.lb[j] : d.ub[j];
    up -= cj * bound;
    kept -= cj * d.x[j];
    full -= cj * (d.x[j] - bound);
    viol -= loss;
    sq = sqj;
    relaxed[j] = 1;
  }
  for (int32_t j = 0; j < p.numvar; ++j) {
    const double cj = -gamma[j];
    if (cj == 0.0 || relaxed[j]) continue;
    const double bound = cj > 0 ? d.lb[j] : d.ub[j];
    if (std::fabs(cj) <= 1e-6 && std::isfinite(bound)) continue;
    ind.push_back(j);
    val.push_back(cj);
  }
  if (ind.empty()) return 0;
  up += 1e-9 * std::max(1.0, std::fabs(up));
  if (std::fabs((kept - up) - (full + beta)) > 1e-4 || !(kept > up)) return 0;
  return ZLMI_separator_addcut(sep, ind.data(), val.data(), static_cast<int32_t>(ind.size()), up);
}

// The outcome of one candidate's solve for the stopping rules.
enum class trial { done, iterlimit, lifebudget, execbudget, badstatus, error };

trial ZLMI_lipro_trycut(ZLMI_separator *sep, const ZLMI_sepdata &d, ZLMI_lipro_data *ld, cglp *c,
                        ZLMtask_t check, int32_t k, bool first, int64_t *execsim, int64_t *execipm)
{
  if (!ZLMI_lipro_setdisjunction(d, c, k)) return trial::error;
  ZLMtask_t t = c->task.t;
  const int32_t optimizer = first ? ZLM_OPTIMIZER_INTPNT : ZLM_OPTIMIZER_PRIMAL_SIMPLEX;
  if (ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, optimizer)) return trial::error;
  if (first) {
    const int64_t left = std::min(iterbudget - ld->ipmiters, iterbudget - *execipm);
    if (ZLM_putintparam(t, ZLM_IPAR_INTPNT_MAX_ITERATIONS, static_cast<int32_t>(left)))
      return trial::error;
  } else {
    const int64_t left =
        std::min<int64_t>({iterbudget - ld->simiters, iterbudget - *execsim, simiterlimit});
    if (ZLM_putintparam(t, ZLM_IPAR_SIM_MAX_ITERATIONS, static_cast<int32_t>(left)))
      return trial::error;
  }
  ZLMrescodee trm = ZLM_RES_OK;
  if (ZLM_optimizetrm(t, &trm)) return trial::error;
  int32_t ipm = 0, sp = 0, sd = 0;
  ZLM_getintinf(t, ZLM_IINF_INTPNT_ITER, &ipm);
  ZLM_getintinf(t, ZLM_IINF_SIM_PRIMAL_ITER, &sp);
  ZLM_getintinf(t, ZLM_IINF_SIM_DUAL_ITER, &sd);
  ld->ipmiters += ipm;
  *execipm += ipm;
  const int64_t n = first ? 0 : sp + sd;
  ld->simiters += sp + sd;
  *execsim += sp + sd;
  // The basic solution, or the interior one when basis identification gave none.
  ZLMbooleant def = 0;
  int32_t solsta = ZLM_SOL_STA_UNKNOWN;
  c->whichsol = ZLM_SOL_BAS;
  if (ZLM_solutiondef(t, ZLM_SOL_BAS, &def) != 0 || !def) c->whichsol = ZLM_SOL_ITR;
  if (ZLM_solutiondef(t, c->whichsol, &def) == 0 && def) ZLM_getsolsta(t, c->whichsol, &solsta);
  const bool answered = solsta == ZLM_SOL_STA_OPTIMAL || solsta == ZLM_SOL_STA_DUAL_FEAS;
  if (answered && n < simiterlimit) {
    double dobj = 0.0;
    if (ZLM_getdualobj(t, c->whichsol, &dobj)) return trial::error;
    if (dobj > 0) {
      std::vector<double> gamma;
      double beta = 0.0;
      if (ZLMI_lipro_derivecut(d, &sep->store, *c, k, dobj, &gamma, &beta)) {
        ++ld->derived;
        const double down = ZLMI_lipro_sidemin(d, check, k, false, gamma);
        const double up = ZLMI_lipro_sidemin(d, check, k, true, gamma);
        if (!std::isnan(down) && !std::isnan(up) &&
            ZLMI_lipro_addcut(sep, d, gamma, std::min({beta, down, up})))
          return trial::error;
      }
    } else {
      ++ld->failures[k];
    }
    return trial::done;
  }
  if (ld->simiters >= iterbudget || ld->ipmiters >= iterbudget) return trial::lifebudget;
  if (*execsim >= iterbudget || *execipm >= iterbudget) return trial::execbudget;
  if (n >= simiterlimit) return trial::iterlimit;
  if (solsta == ZLM_SOL_STA_UNKNOWN || solsta == ZLM_SOL_STA_PRIM_INFEAS_CER)
    return trial::badstatus;
  return trial::done;
}

int32_t ZLMI_lipro_execute(ZLMI_separator *sep, const ZLMI_sepdata &d, bool, int32_t budget,
                           int32_t, int32_t *result)
{
  *result = ZLMI_SEPARATORRES_NO_EXEC;
  ZLMI_lipro_data *ld = static_cast<ZLMI_lipro_data *>(sep->user);
  const ZLMI_prob &p = *d.prob;
  if (!ld || !ld->enabled || !d.task || !d.act || p.nonlinear()) return 0;
  *result = ZLMI_SEPARATORRES_EXEC;
  if (ld->executions++ > 9999999) return 0;
  try {
    if (ld->baserows < 0) ld->baserows = p.numcon;
    if (ld->failures.size() != static_cast<size_t>(p.numvar)) ld->failures.assign(p.numvar, 0);
    ZLMenv_t env = nullptr;
    ZLMtask_t t = nullptr;
    if (ZLM_getenv(d.task, &env) || ZLM_maketask(env, 0, 0, &t)) return 0;
    cglp c;
    if (!ZLMI_lipro_buildcglp(d, *ld, t, &c)) return 0;
    ownedtask check;
    if (ZLM_maketask(env, 0, 0, &check.t) || !ZLMI_lipro_buildcheck(d, *ld, check.t)) return 0;
    // A split within a thousand times the child's absolute tolerance of x*
    // is no candidate: the membership problem's bounds lie f or g times the
    // problem's apart, and its duals keep too little accuracy for a cut
    // (g = 1.8e-6 led to 1.79e-6 x5 - 1e-6 x6 <= -5.4066e-7, which cut off
    // the optimum by 2.3e-9, a part in a thousand of its terms).
    const double near = 1e3 * std::min(d.s->feastol, d.s->inttol);
    std::vector<std::pair<double, int32_t>> cand;
    for (int32_t j = 0; j < p.numvar; ++j) {
      if (!p.isint[j] || ld->failures[j] > 98 || c.colpos[j] < 0) continue;
      const double f = d.x[j] - std::floor(d.x[j]);
      if (f > ld->fracmin && f < ld->fracmax && std::min(f, 1.0 - f) >= near)
        cand.push_back({f, j});
    }
    std::stable_sort(cand.begin(), cand.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    bool first = true;
    int32_t limithits = 0;
    int64_t execsim = 0, execipm = 0;
    for (int32_t j : ZLMI_lipro_positions(static_cast<int32_t>(cand.size()))) {
      if (budget >= 0 && sep->found >= budget) break;
      const int32_t k = cand[j].second;
      const trial tr = ZLMI_lipro_trycut(sep, d, ld, &c, check.t, k, first, &execsim, &execipm);
      if (tr == trial::error) break;
      if (ld->attempts++ > 9998) {
        ld->enabled = false;
        break;
      }
      if (tr == trial::iterlimit && ++limithits > 3) {
        ld->enabled = false;
        break;
      }
      if (tr == trial::lifebudget || tr == trial::badstatus) {
        ld->enabled = false;
        break;
      }
      if (tr == trial::execbudget) break;
      if (ZLM_putcj(c.task.t, c.colpos[k], 0.0)) break;
      first = false;
    }
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

}  // namespace

std::vector<int32_t> ZLMI_lipro_positions(int32_t nc)
{
  std::vector<int32_t> out;
  if (nc <= 0) return out;
  const double step = static_cast<double>(nc) / std::min(nc, maxcandidates);
  double pos = step == 1.0 ? 0.0 : step / 2.0;
  for (int32_t j = 0; j < nc; ++j) {
    if (j != static_cast<int32_t>(std::floor(pos + 0.5))) continue;
    out.push_back(j);
    pos += step;
  }
  return out;
}

ZLMI_separator *ZLMI_separator_lipro_create(const ZLMI_settings &s)
{
  ZLMI_separator *sep = ZLMI_separator_create("SEPARATOR_LIPRO", ZLMI_SEP_LIPRO, ZLMI_lipro_execute,
                                              ZLMI_lipro_free, s, ZLMI_lipro_init);
  if (!sep) return nullptr;
  ZLMI_lipro_data *ld = static_cast<ZLMI_lipro_data *>(sep->user);
  if (s.cut_frac_min != 0.0) ld->fracmin = s.cut_frac_min;
  if (s.cut_frac_max != 0.0) ld->fracmax = s.cut_frac_max;
  return sep;
}
