// The deprecated interior-point path for linear problems (see optslv.h).
//
// Items k < n are the columns, items n + i the row activities xc_i, whose
// column in A x − xc = 0 is −e_i. Every item that is not fixed becomes one
// standard column p (two for a free item) with item = shift + σ·p.
#include "optimize/optslv.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "cpub/spmat.h"

namespace {

enum : int32_t { BK_LO = 0, BK_UP = 1, BK_FX = 2, BK_FR = 3, BK_RA = 4 };
enum : int32_t { SK_BS = 1, SK_LO = 3, SK_UP = 4, SK_FX = 5 };
constexpr double kInf = 1e30;

struct stdcol {
  int32_t item;
  double sign;
};

struct form {
  int32_t m = 0, n = 0;  // of the original problem
  std::vector<stdcol> cols;
  std::vector<double> shift;  // per item
  std::vector<double> b, c, u;
  double cfix = 0.0;
  std::vector<int64_t> begin, end;
  std::vector<int32_t> index;
  std::vector<double> value;
};

int32_t itemkey(const optlpt *lp, int32_t k) { return k < lp->n ? lp->bkx[k] : lp->bkc[k - lp->n]; }
double itemlo(const optlpt *lp, int32_t k) { return k < lp->n ? lp->blx[k] : lp->blc[k - lp->n]; }
double itemup(const optlpt *lp, int32_t k) { return k < lp->n ? lp->bux[k] : lp->buc[k - lp->n]; }
double itemcost(const optlpt *lp, int32_t k) { return k < lp->n ? lp->c[k] : 0.0; }

// Calls f(row, value) for the entries of the item's column in A x − xc = 0.
template <class F>
void itemcolumn(const optlpt *lp, int32_t k, F f)
{
  if (k >= lp->n) {
    f(k - lp->n, -1.0);
    return;
  }
  const spmatt *A = lp->A;
  for (int64_t e = A->begin[k]; e < A->end[k]; ++e) f(A->index[e], A->value[e]);
}

void build(const optlpt *lp, form *fm)
{
  const int32_t m = fm->m = lp->m, n = fm->n = lp->n;
  fm->shift.assign(n + m, 0.0);
  fm->b.assign(m, 0.0);
  fm->cfix = lp->cfix;
  for (int32_t k = 0; k < n + m; ++k) {
    const int32_t bk = itemkey(lp, k);
    const double lo = itemlo(lp, k), up = itemup(lp, k), ck = itemcost(lp, k);
    double shift = 0.0;
    switch (bk) {
    case BK_FX: shift = lo; break;
    case BK_LO:
    case BK_RA:
      shift = lo;
      fm->cols.push_back({k, 1.0});
      fm->u.push_back(bk == BK_RA ? up - lo : kInf);
      break;
    case BK_UP:
      shift = up;
      fm->cols.push_back({k, -1.0});
      fm->u.push_back(kInf);
      break;
    default:
      fm->cols.push_back({k, 1.0});
      fm->cols.push_back({k, -1.0});
      fm->u.push_back(kInf);
      fm->u.push_back(kInf);
      break;
    }
    fm->shift[k] = shift;
    fm->cfix += ck * shift;
    if (shift != 0.0) itemcolumn(lp, k, [&](int32_t i, double a) { fm->b[i] -= a * shift; });
  }
  const size_t ns = fm->cols.size();
  fm->c.resize(ns);
  fm->begin.resize(ns);
  fm->end.resize(ns);
  for (size_t q = 0; q < ns; ++q) {
    const stdcol &sc = fm->cols[q];
    fm->c[q] = sc.sign * itemcost(lp, sc.item);
    fm->begin[q] = static_cast<int64_t>(fm->index.size());
    itemcolumn(lp, sc.item, [&](int32_t i, double a) {
      if (a == 0.0) return;
      fm->index.push_back(i);
      fm->value.push_back(sc.sign * a);
    });
    fm->end[q] = static_cast<int64_t>(fm->index.size());
  }
  fm->index.push_back(0);
  fm->value.push_back(0.0);
}

// The status key of an item at value x with bound duals sl, su.
int32_t statuskey(int32_t bk, double lo, double up, double x, double sl, double su)
{
  if (bk == BK_FX) return SK_FX;
  const bool haslo = bk == BK_LO || bk == BK_RA, hasup = bk == BK_UP || bk == BK_RA;
  if (haslo && x - lo <= sl && (!hasup || x - lo <= up - x)) return SK_LO;
  if (hasup && up - x <= su) return SK_UP;
  return SK_BS;
}

// Bounds that cross: the certificate y = 0 with both bound duals 1 on the
// item proves infeasibility (bl − bu > 0).
bool crossing(const optlpt *lp, optitrsolt *sol)
{
  const int32_t m = lp->m, n = lp->n;
  for (int32_t k = 0; k < n + m; ++k) {
    const int32_t bk = itemkey(lp, k);
    if (bk != BK_RA && bk != BK_FX) continue;
    if (!(itemlo(lp, k) > itemup(lp, k))) continue;
    std::fill(sol->y, sol->y + m, 0.0);
    std::fill(sol->slc, sol->slc + m, 0.0);
    std::fill(sol->suc, sol->suc + m, 0.0);
    std::fill(sol->slx, sol->slx + n, 0.0);
    std::fill(sol->sux, sol->sux + n, 0.0);
    std::fill(sol->xc, sol->xc + m, 0.0);
    std::fill(sol->xx, sol->xx + n, 0.0);
    std::fill(sol->skc, sol->skc + m, 0);
    std::fill(sol->skx, sol->skx + n, 0);
    if (k < n)
      sol->slx[k] = sol->sux[k] = 1.0;
    else
      sol->slc[k - n] = sol->suc[k - n] = 1.0;
    sol->prosta = 4;
    sol->solsta = 5;
    return true;
  }
  return false;
}

// An optimal solution measured on the caller's problem itself: bound and
// row violations against the primal tolerance relative to the solution's
// size, the dual equations and the bound duals' signs against the dual
// tolerance relative to the duals' size, and the duality gap. The iteration
// judged its own scaled standard form; this is what the status promises.
bool verified(const optlpt *lp, const homoptlp_settings *sett, const optitrsolt *sol)
{
  const int32_t m = lp->m, n = lp->n;
  const double slack = 100.0;
  double xmax = 1.0, ymax = 1.0, pviol = 0.0, dviol = 0.0;
  for (int32_t j = 0; j < n; ++j) xmax = std::max(xmax, std::fabs(sol->xx[j]));
  for (int32_t i = 0; i < m; ++i) xmax = std::max(xmax, std::fabs(sol->xc[i]));
  const auto bound = [&](int32_t bk, double lo, double up, double x) {
    if (bk == BK_LO || bk == BK_RA || bk == BK_FX) pviol = std::max(pviol, lo - x);
    if (bk == BK_UP || bk == BK_RA || bk == BK_FX) pviol = std::max(pviol, x - up);
  };
  for (int32_t j = 0; j < n; ++j) bound(lp->bkx[j], lp->blx[j], lp->bux[j], sol->xx[j]);
  for (int32_t i = 0; i < m; ++i) bound(lp->bkc[i], lp->blc[i], lp->buc[i], sol->xc[i]);
  // Dual: c − Aᵀy − slx + sux = 0, y − slc + suc = 0, bound duals of
  // missing bounds zero.
  std::vector<double> d(lp->c, lp->c + n);
  for (int32_t j = 0; j < n; ++j) {
    for (int64_t e = lp->A->begin[j]; e < lp->A->end[j]; ++e)
      d[j] -= lp->A->value[e] * sol->y[lp->A->index[e]];
    d[j] -= sol->slx[j] - sol->sux[j];
  }
  for (int32_t j = 0; j < n; ++j)
    ymax = std::max({ymax, std::fabs(sol->slx[j]), std::fabs(sol->sux[j])});
  for (int32_t i = 0; i < m; ++i) ymax = std::max(ymax, std::fabs(sol->y[i]));
  for (int32_t j = 0; j < n; ++j) dviol = std::max(dviol, std::fabs(d[j]));
  for (int32_t i = 0; i < m; ++i)
    dviol = std::max(dviol, std::fabs(sol->y[i] - sol->slc[i] + sol->suc[i]));
  const auto sides = [&](int32_t bk, double sl, double su) {
    const bool lo = bk == BK_LO || bk == BK_RA || bk == BK_FX;
    const bool up = bk == BK_UP || bk == BK_RA || bk == BK_FX;
    dviol = std::max({dviol, -sl, -su});
    if (!lo) dviol = std::max(dviol, std::fabs(sl));
    if (!up) dviol = std::max(dviol, std::fabs(su));
  };
  for (int32_t j = 0; j < n; ++j) sides(lp->bkx[j], sol->slx[j], sol->sux[j]);
  for (int32_t i = 0; i < m; ++i) sides(lp->bkc[i], sol->slc[i], sol->suc[i]);
  // Objectives.
  double pobj = lp->cfix, dobj = lp->cfix;
  for (int32_t j = 0; j < n; ++j) pobj += lp->c[j] * sol->xx[j];
  const auto dualpart = [&](int32_t bk, double lo, double up, double sl, double su) {
    double t = 0.0;
    if (bk == BK_LO || bk == BK_RA || bk == BK_FX) t += sl * lo;
    if (bk == BK_UP || bk == BK_RA || bk == BK_FX) t -= su * up;
    return t;
  };
  for (int32_t j = 0; j < n; ++j)
    dobj += dualpart(lp->bkx[j], lp->blx[j], lp->bux[j], sol->slx[j], sol->sux[j]);
  for (int32_t i = 0; i < m; ++i)
    dobj += dualpart(lp->bkc[i], lp->blc[i], lp->buc[i], sol->slc[i], sol->suc[i]);
  const double ptol = slack * std::max(sett->tolpfeas, 1e-10) * xmax;
  const double dtol = slack * std::max(sett->toldfeas, 1e-10) * ymax;
  const double gtol = slack * std::max(sett->tolrelgap, 1e-10) * std::max(1.0, std::fabs(pobj));
  return pviol <= ptol && dviol <= dtol && std::fabs(pobj - dobj) <= gtol;
}

}  // namespace

int32_t optslv_optimize(const homoptlp_env *env, const homoptlp_settings *sett, const optlpt *lp,
                        optitrsolt *sol, optslvinfot *info)
{
  *info = optslvinfot{};
  sol->prosta = sol->solsta = 0;
  if (crossing(lp, sol)) return 0;
  const int32_t m = lp->m, n = lp->n;
  form fm;
  try {
    build(lp, &fm);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  const int32_t ns = static_cast<int32_t>(fm.cols.size());
  // Rows left without entries and with a zero right-hand side (all their
  // items fixed) constrain nothing: they leave the standard form with a zero
  // dual. An empty row with a right-hand side stays, for the iteration to
  // prove the infeasibility.
  std::vector<int32_t> rowmap(m, -1);
  int32_t ms = 0;
  {
    std::vector<int32_t> count(m, 0);
    for (size_t e = 0; e + 1 < fm.index.size(); ++e) ++count[fm.index[e]];
    std::vector<double> b;
    for (int32_t i = 0; i < m; ++i)
      if (count[i] > 0 || fm.b[i] != 0.0) {
        rowmap[i] = ms++;
        b.push_back(fm.b[i]);
      }
    for (size_t e = 0; e + 1 < fm.index.size(); ++e) fm.index[e] = rowmap[fm.index[e]];
    fm.b.swap(b);
  }
  spmatt *A = spmat_createover(env->sys, env->mathenv, std::max(ns, 1), std::max(ms, 1), ns, ms, 0,
                               static_cast<int64_t>(fm.index.size()), fm.begin.data(),
                               fm.end.data(), fm.index.data(), fm.value.data());
  if (!A) return 1;
  const homoptlp_problem prob{ms, ns, A, fm.b.data(), fm.c.data(), fm.u.data()};
  homoptlp_result res;
  int32_t term = 0;
  try {
    term = homoptlp_optimize(env, sett, &prob, &res);
  } catch (const std::bad_alloc &) {
    term = 1;
  }
  spmat_destroy(&A);
  info->term = term;
  info->iter = res.iter;
  info->pobj = res.pobj + fm.cfix;
  info->dobj = res.dobj + fm.cfix;
  if (res.x.size() != static_cast<size_t>(ns)) return term;

  // Back to the items. A dual infeasibility certificate is a ray: no shifts.
  const bool ray = res.solsta == 6, dualray = res.solsta == 5;
  std::vector<double> val(n + m), sl(n + m, 0.0), su(n + m, 0.0);
  for (int32_t k = 0; k < n + m; ++k) val[k] = ray ? 0.0 : fm.shift[k];
  for (int32_t q = 0; q < ns; ++q) {
    const stdcol &sc = fm.cols[q];
    val[sc.item] += sc.sign * res.x[q];
    if (sc.sign > 0.0) {
      sl[sc.item] += res.s[q];
      su[sc.item] += res.v[q];
    } else {
      su[sc.item] += res.s[q];
      sl[sc.item] += res.v[q];
    }
  }
  // Fixed items: their reduced cost split by sign.
  for (int32_t k = 0; k < n + m; ++k) {
    if (itemkey(lp, k) != BK_FX) continue;
    double d = dualray ? 0.0 : itemcost(lp, k);
    itemcolumn(lp, k,
               [&](int32_t i, double a) { d -= rowmap[i] >= 0 ? a * res.y[rowmap[i]] : 0.0; });
    sl[k] = std::max(d, 0.0);
    su[k] = std::max(-d, 0.0);
  }
  for (int32_t j = 0; j < n; ++j) {
    sol->xx[j] = val[j];
    sol->slx[j] = sl[j];
    sol->sux[j] = su[j];
    sol->skx[j] = statuskey(lp->bkx[j], lp->blx[j], lp->bux[j], val[j], sl[j], su[j]);
  }
  for (int32_t i = 0; i < m; ++i) {
    sol->y[i] = rowmap[i] >= 0 ? res.y[rowmap[i]] : 0.0;
    sol->slc[i] = sl[n + i];
    sol->suc[i] = su[n + i];
    sol->xc[i] = val[n + i];
  }
  // The activities from the columns themselves.
  std::fill(sol->xc, sol->xc + m, 0.0);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t e = lp->A->begin[j]; e < lp->A->end[j]; ++e)
      sol->xc[lp->A->index[e]] += lp->A->value[e] * sol->xx[j];
  for (int32_t i = 0; i < m; ++i)
    sol->skc[i] = statuskey(lp->bkc[i], lp->blc[i], lp->buc[i], sol->xc[i], sl[n + i], su[n + i]);
  sol->prosta = res.prosta;
  sol->solsta = res.solsta;
  if (sol->solsta == 1 && !verified(lp, sett, sol)) sol->prosta = sol->solsta = 0;
  return term;
}
