// The deprecated interior-point path for linear problems (see optslv.h):
// the crossing-bound check, presolve (when asked), the optimizer data in
// primal or dual standard form (optdat.h), the homogeneous LP iteration on
// it, the restore of the interior solution and its postsolve; its optimal
// status is confirmed on the caller's problem itself.
#include "optimize/optslv.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "optimize/optdat.h"
#include "prslv/linearcopy.h"
#include "prslv/postsolv.h"
#include "prslv/prselim.h"
#include "prslv/prslv.h"
#include "prslv/reduce.h"
#include "simplex/bsimplex.h"
#include "simplex/simplexexactsum.h"
#include "simplex/simplexparam.h"

namespace {

enum : int32_t { BK_LO = 0, BK_UP = 1, BK_FX = 2, BK_FR = 3, BK_RA = 4 };
constexpr double kInf = 1e30;

// Certificates' residuals and objectives are summed in twice the working
// precision (exactsum): a Farkas vector of size 8.6e13 on entries of 2e6
// proved infeasibility exactly with the value 348, where its dual
// equations, summed in doubles, missed by 92 and the certificate was
// refused.

// Column j's product with the row vector y, (Aᵀy)ⱼ, in twice the working
// precision.
exactsum columnproduct(const optlpt *lp, int32_t j, const double *y)
{
  exactsum t;
  for (int64_t e = lp->A->begin[j]; e < lp->A->end[j]; ++e)
    t.addproduct(lp->A->value[e], y[lp->A->index[e]]);
  return t;
}

// The activities A x in twice the working precision.
std::vector<exactsum> rowproducts(const optlpt *lp, const double *x)
{
  std::vector<exactsum> act(lp->m);
  for (int32_t j = 0; j < lp->n; ++j)
    for (int64_t e = lp->A->begin[j]; e < lp->A->end[j]; ++e)
      act[lp->A->index[e]].addproduct(lp->A->value[e], x[j]);
  return act;
}

// An optimal solution measured on the caller's problem itself, by the
// iteration's own measures: bound and row violations relative to
// 1 + max(1, |A|max, the largest finite bound), the dual equations and the
// bound duals' signs relative to 1 + max(1, |A|max, |c|max), and the
// duality gap relative to max(1, min(|P|, |D|)), against the feasibility
// and gap tolerances. The iteration judged its own scaled standard form,
// whose row and column factors move the feasibility residuals on the
// problem itself (greenbea's dual residual is 15 times the tolerance here
// after a strict end there): an answer of its strict test is allowed a
// hundred times the feasibility tolerances. The scaling leaves the
// objective values alone, so the gap must meet its tolerance itself: a
// random LP of 60 rows ended its strict test with the gap 4.3 and the
// primal residual 28 times the tolerances on the problem, its objective
// off by 3e-7. An answer of its relaxed test (near: a hundred times the
// feasibility tolerances and the gap's) is only near optimal and must meet
// the tolerances themselves: p2064's primal form ended so with its primal
// residual 5 and its gap 6.5 times the tolerances on the problem and its
// objective off by 7.6e-6. So must an answer that presolve settled: no
// scaled form stood between it and the problem (two wide random LPs, |A|
// up to 1.8e6, came back from presolve with duals of 7.7e15 and 4.9e16 and
// their dual equations off by 0.30 and 0.87, 16 and 28 times the dual
// tolerance of their scale).
//
// A basic solution's basic items also carry no bound dual: on a problem
// whose only entry was a column singleton in an equality row, the path's
// identification left that row's logical basic with the row's dual 3
// kept, beside the column at its bound with its dual 0.
bool verified(const optlpt *lp, const homoptlp_settings *sett, const optitrsolt *sol, bool near,
              bool basic = false)
{
  const int32_t m = lp->m, n = lp->n;
  const double slack = near ? 1.0 : 100.0;
  double pviol = 0.0, dviol = 0.0;
  const auto bound = [&](int32_t bk, double lo, double up, double x) {
    if (bk == BK_LO || bk == BK_RA || bk == BK_FX) pviol = std::max(pviol, lo - x);
    if (bk == BK_UP || bk == BK_RA || bk == BK_FX) pviol = std::max(pviol, x - up);
  };
  for (int32_t j = 0; j < n; ++j) bound(lp->bkx[j], lp->blx[j], lp->bux[j], sol->xx[j]);
  // The activities must be those of the columns.
  {
    std::vector<exactsum> act = rowproducts(lp, sol->xx);
    for (int32_t i = 0; i < m; ++i) {
      act[i].add(-sol->xc[i]);
      pviol = std::max(pviol, std::fabs(act[i].value()));
    }
  }
  for (int32_t i = 0; i < m; ++i) bound(lp->bkc[i], lp->blc[i], lp->buc[i], sol->xc[i]);
  // Dual: c − Aᵀy − slx + sux = 0, cc + y − slc + suc = 0, bound duals of
  // missing bounds zero. The dual equations are summed in twice the
  // working precision: with duals of 1e15 and more, a residual of 0.3
  // summed in doubles came out as zero.
  for (int32_t j = 0; j < n; ++j) {
    exactsum d = columnproduct(lp, j, sol->y);
    d.hi = -d.hi;
    d.lo = -d.lo;
    d.add(lp->c[j]);
    d.add(-sol->slx[j]);
    d.add(sol->sux[j]);
    dviol = std::max(dviol, std::fabs(d.value()));
  }
  for (int32_t i = 0; i < m; ++i)
    dviol = std::max(dviol,
                     std::fabs((lp->cc ? lp->cc[i] : 0.0) + sol->y[i] - sol->slc[i] + sol->suc[i]));
  const auto sides = [&](int32_t bk, double sl, double su) {
    const bool lo = bk == BK_LO || bk == BK_RA || bk == BK_FX;
    const bool up = bk == BK_UP || bk == BK_RA || bk == BK_FX;
    dviol = std::max({dviol, -sl, -su});
    if (!lo) dviol = std::max(dviol, std::fabs(sl));
    if (!up) dviol = std::max(dviol, std::fabs(su));
  };
  for (int32_t j = 0; j < n; ++j) sides(lp->bkx[j], sol->slx[j], sol->sux[j]);
  for (int32_t i = 0; i < m; ++i) sides(lp->bkc[i], sol->slc[i], sol->suc[i]);
  // The basic items' bound duals, judged against the dual tolerance itself.
  double bviol = 0.0;
  if (basic) {
    for (int32_t i = 0; i < m; ++i)
      if (sol->skc[i] == 1)
        bviol = std::max({bviol, std::fabs(sol->slc[i]), std::fabs(sol->suc[i])});
    for (int32_t j = 0; j < n; ++j)
      if (sol->skx[j] == 1)
        bviol = std::max({bviol, std::fabs(sol->slx[j]), std::fabs(sol->sux[j])});
  }
  // Objectives.
  double pobj = lp->cfix, dobj = lp->cfix;
  for (int32_t j = 0; j < n; ++j) pobj += lp->c[j] * sol->xx[j];
  for (int32_t i = 0; i < m && lp->cc; ++i) pobj += lp->cc[i] * sol->xc[i];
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
  // The scales of the iteration's own tests, taken on this problem: the
  // primal residuals relative to 1 + max(1, |A|max, the largest finite
  // bound), the dual ones relative to 1 + max(1, |c|max), and the gap
  // relative to max(1, min(|P|, |D|)). The dual scale leaves |A|max out:
  // a dual residual is a cost's error, and duals that grow along an
  // unbounded dual face make it large beside small costs (a random LP with
  // costs up to 5 and an entry of 4000 in a row that forces its column to
  // zero ended optimal with duals of 1e3 and that column's dual equation
  // off by 3e-5, 5e-6 of its costs, within 100 times 1e-8 of 4001).
  double amax = 0.0, bmax = 0.0, cmax = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    for (int64_t e = lp->A->begin[j]; e < lp->A->end[j]; ++e)
      amax = std::max(amax, std::fabs(lp->A->value[e]));
    cmax = std::max(cmax, std::fabs(lp->c[j]));
  }
  for (int32_t i = 0; i < m && lp->cc; ++i) cmax = std::max(cmax, std::fabs(lp->cc[i]));
  const auto finite = [&](int32_t bk, double lo, double up) {
    if ((bk == BK_LO || bk == BK_RA || bk == BK_FX) && std::fabs(lo) < kInf)
      bmax = std::max(bmax, std::fabs(lo));
    if ((bk == BK_UP || bk == BK_RA || bk == BK_FX) && std::fabs(up) < kInf)
      bmax = std::max(bmax, std::fabs(up));
  };
  for (int32_t j = 0; j < n; ++j) finite(lp->bkx[j], lp->blx[j], lp->bux[j]);
  for (int32_t i = 0; i < m; ++i) finite(lp->bkc[i], lp->blc[i], lp->buc[i]);
  const double pscale = std::max({1.0, amax, bmax}), dscale = std::max(1.0, cmax);
  const double prel = pviol / (1.0 + pscale), drel = dviol / (1.0 + dscale);
  const double grel =
      std::fabs(pobj - dobj) / std::max(1.0, std::min(std::fabs(pobj), std::fabs(dobj)));
  return prel <= slack * std::max(sett->tolpfeas, 1e-10) &&
         drel <= slack * std::max(sett->toldfeas, 1e-10) &&
         bviol / (1.0 + dscale) <= std::max(sett->toldfeas, 1e-10) &&
         grel <= std::max(sett->tolrelgap, 1e-10);
}

// Whether every nonbasic entry of a basic solution has a status its bound
// key allows and sits at that bound (relative to the bound's size), and a
// superbasic one is a free column at zero. A certificate's bounds are all
// zero (those of the ray's problem).
bool atbounds(const optlpt *lp, const optitrsolt *bas)
{
  const double g = bas->solsta == 5 || bas->solsta == 6 ? 0.0 : 1.0;
  // The columns a ray moves along without being basic are superbasic, and
  // so are the rows whose logical it moves along.
  const bool ray = bas->solsta == 6;
  const auto fits = [g](int32_t sk, int32_t bk, double lo, double up, double v) {
    const auto near = [v, g](double b) {
      return std::fabs(v - g * b) <= 1e-9 * (1.0 + std::fabs(g * b));
    };
    switch (sk) {
    case 1: return true;
    case 2: return bk == BK_FR && v == 0.0;
    case 3: return (bk == BK_LO || bk == BK_RA || bk == BK_FX) && near(lo);
    case 4: return (bk == BK_UP || bk == BK_RA || bk == BK_FX) && near(up);
    case 5: return bk == BK_FX && near(lo);
    default: return false;
    }
  };
  for (int32_t i = 0; i < lp->m; ++i)
    if (!(ray && bas->skc[i] == 2) &&
        !fits(bas->skc[i], lp->bkc[i], lp->blc[i], lp->buc[i], bas->xc[i]))
      return false;
  for (int32_t j = 0; j < lp->n; ++j)
    if (!(ray && bas->skx[j] == 2) &&
        !fits(bas->skx[j], lp->bkx[j], lp->blx[j], lp->bux[j], bas->xx[j]))
      return false;
  return true;
}

// A certificate measured on the caller's problem itself. Primal
// infeasibility (solution status 5): the row duals y = slc − suc with
// their signs and no dual on a missing side, and the column duals that y
// calls for, −(Aᵀy)ⱼ on the bound of its sign (where that bound is missing
// it is a residual): y proves infeasibility when the dual objective over
// the bounds is positive (the bound duals of the record are those, see
// farkasduals, up to their rounding). Dual infeasibility (status 6): a ray
// x with activities xc = A x inside every bound's recession cone and
// cᵀx + ccᵀxc negative. Violations are judged relative to the
// certificate's objective alone, as the iteration's own test judges its
// residuals: the size of the duals widens nothing (a Farkas vector of size
// 1e6 whose objective was 1 and whose dual equations missed by 3.3e-7
// proved infeasibility only for points of size below 3e6; it passed when
// large duals widened the tolerance a hundredfold). Every sum is carried
// in twice the working precision. A Farkas vector's objective must be
// positive both with its column duals as summed and with them as the
// record reports them, rounded to doubles: on an LP with bounds of 1e6
// and sides of 8e12, column duals of 5e10 made terms of 5e16 that summed
// exactly to 1.00007 and, with the reported duals, to -1.009. The dual
// equations must hold as the record reports them, Aᵀy + slx − sux = 0,
// relative to that objective: its bound duals are doubles, and a vector
// whose objective is below what their rounding leaves of those equations
// is not one in the working precision: a vector of size 1.2e10 with the
// objective 2.2 missed them by 3.2e-5, on a problem whose optimum the
// same path finds in its other runs.
bool certified(const optlpt *lp, const homoptlp_settings *sett, const optitrsolt *sol)
{
  const int32_t m = lp->m, n = lp->n;
  const double tol = 100.0 * std::max(sett->tolinfeas, 1e-10);
  double viol = 0.0;
  const auto haslo = [](int32_t bk) { return bk == BK_LO || bk == BK_RA || bk == BK_FX; };
  const auto hasup = [](int32_t bk) { return bk == BK_UP || bk == BK_RA || bk == BK_FX; };
  if (sol->solsta == 5) {
    exactsum obj;
    // The vector is the row duals' y = slc − suc; the record's y must be it.
    std::vector<double> y(m);
    for (int32_t i = 0; i < m; ++i) {
      const int32_t bk = lp->bkc[i];
      const double sl = sol->slc[i], su = sol->suc[i];
      y[i] = sl - su;
      viol = std::max({viol, std::fabs(sol->y[i] - y[i]), -sl, -su});
      if (haslo(bk))
        obj.addproduct(sl, lp->blc[i]);
      else
        viol = std::max(viol, std::fabs(sl));
      if (hasup(bk))
        obj.addproduct(-su, lp->buc[i]);
      else
        viol = std::max(viol, std::fabs(su));
    }
    exactsum reported = obj;
    for (int32_t j = 0; j < n; ++j) {
      // The column's dual d = −(Aᵀy)ⱼ on the bound of its sign.
      const exactsum g = columnproduct(lp, j, y.data());
      const double d = -g.value();
      // The dual equation as the record reports it, Aᵀy + slx − sux = 0.
      exactsum e = g;
      e.add(sol->slx[j]);
      e.add(-sol->sux[j]);
      viol = std::max(viol, std::fabs(e.value()));
      const int32_t bk = lp->bkx[j];
      const bool bounded = d > 0.0 ? haslo(bk) : d < 0.0 ? hasup(bk) : true;
      if (!bounded) {
        viol = std::max(viol, std::fabs(d));
        continue;
      }
      if (d == 0.0) continue;
      const double bound = d > 0.0 ? lp->blx[j] : lp->bux[j];
      obj.addproduct(-g.hi, bound);
      obj.addproduct(-g.lo, bound);
      reported.addproduct(d, bound);
    }
    const double f = std::min(obj.value(), reported.value());
    return f > 0.0 && viol <= tol * f;
  }
  if (sol->solsta == 6) {
    exactsum obj;
    for (int32_t j = 0; j < n; ++j) obj.addproduct(lp->c[j], sol->xx[j]);
    const std::vector<exactsum> act = rowproducts(lp, sol->xx);
    const auto cone = [&](int32_t bk, double x) {
      if (haslo(bk)) viol = std::max(viol, -x);
      if (hasup(bk)) viol = std::max(viol, x);
    };
    for (int32_t j = 0; j < n; ++j) cone(lp->bkx[j], sol->xx[j]);
    for (int32_t i = 0; i < m; ++i) {
      if (lp->cc) obj.addproduct(lp->cc[i], sol->xc[i]);
      exactsum r = act[i];
      r.add(-sol->xc[i]);
      viol = std::max(viol, std::fabs(r.value()));
      cone(lp->bkc[i], act[i].value());
    }
    const double f = obj.value();
    return f < 0.0 && viol <= tol * -f;
  }
  return true;
}

// A ray's activities are those of its columns: xc = A xx (each the
// rounding of its sum in twice the working precision). The slacks the
// iteration carries along miss them by its residual, which on rows with
// large entries (1e7 beside a column of 1e-13) exceeds the certificate's
// tolerance although the ray itself holds.
void rayactivities(const optlpt *lp, optitrsolt *sol)
{
  const std::vector<exactsum> act = rowproducts(lp, sol->xx);
  for (int32_t i = 0; i < lp->m; ++i) sol->xc[i] = act[i].value();
}

// A Farkas vector's duals are those its row duals y call for: each row's
// y_i on the side of its sign and each column's net bound dual −(Aᵀy)ⱼ on
// the side of its sign, also where that side has no bound (the check sees
// such a dual as a violation), so that y = slc − suc and the dual
// equations hold to rounding. The iteration carries its bound duals along
// with a residual of the size of its last step: a vector of size 1e6 whose
// objective was 1 left Aᵀy + slx − sux off by 3.3e-7; the objective over
// the bounds says whether y proves infeasibility. Row duals dropped where
// their side has no bound would leave y a different vector: one of 1.2e-9
// on the missing side of a row with entries of 1e6 carried the proof.
void farkasduals(const optlpt *lp, optitrsolt *sol)
{
  const auto split = [](double d, double *sl, double *su) {
    *sl = d > 0.0 ? d : 0.0;
    *su = d < 0.0 ? -d : 0.0;
  };
  for (int32_t i = 0; i < lp->m; ++i) split(sol->y[i], &sol->slc[i], &sol->suc[i]);
  for (int32_t j = 0; j < lp->n; ++j)
    split(-columnproduct(lp, j, sol->y).value(), &sol->slx[j], &sol->sux[j]);
}

// Whether the certificate that change makes of a copy of the record holds
// on the problem (certified); the record takes the copy only then. change
// returns false where it could not be made.
template <class Change>
bool certifiedcopy(const optlpt *lp, const homoptlp_settings *judge, optitrsolt *sol, Change change)
{
  const int32_t m = lp->m, n = lp->n;
  std::vector<double> y(sol->y, sol->y + m), slc(sol->slc, sol->slc + m),
      suc(sol->suc, sol->suc + m), slx(sol->slx, sol->slx + n), sux(sol->sux, sol->sux + n), xc;
  if (sol->xc) xc.assign(sol->xc, sol->xc + m);
  optitrsolt t = *sol;
  t.y = y.data();
  t.slc = slc.data();
  t.suc = suc.data();
  t.slx = slx.data();
  t.sux = sux.data();
  if (sol->xc) t.xc = xc.data();
  if (!change(&t) || !certified(lp, judge, &t)) return false;
  std::copy(y.begin(), y.end(), sol->y);
  std::copy(slc.begin(), slc.end(), sol->slc);
  std::copy(suc.begin(), suc.end(), sol->suc);
  std::copy(slx.begin(), slx.end(), sol->slx);
  std::copy(sux.begin(), sux.end(), sol->sux);
  std::copy(xc.begin(), xc.end(), sol->xc);
  return true;
}

// Whether a certificate of the iteration holds on the problem (certified)
// with the duals or the activities it calls for (farkasduals,
// rayactivities), which replace the record's only when it does: a refused
// one leaves the iteration's point, from which the identification on the
// task starts (given the duals of a refused Farkas vector instead, it
// classified the columns of an optimal problem otherwise and ended
// without a basis).
bool certify(const optlpt *lp, const homoptlp_settings *judge, optitrsolt *sol)
{
  return certifiedcopy(lp, judge, sol, [&](optitrsolt *t) {
    if (sol->solsta == 5) farkasduals(lp, t);
    if (sol->solsta == 6) rayactivities(lp, t);
    return true;
  });
}

// A basic Farkas vector is its row duals y = slc − suc, with the bound
// duals they call for (farkasduals).
void basicfarkasduals(const optlpt *lp, optitrsolt *sol)
{
  for (int32_t i = 0; i < lp->m; ++i) sol->y[i] = sol->slc[i] - sol->suc[i];
  farkasduals(lp, sol);
}

// A basic Farkas vector y solves Bᵀy = σ·e on its basis B (the logical of
// row i the column −e_i): it vanishes on every basic item but the one whose
// infeasibility it proves. Its solve leaves rounding errors on the others,
// which are residuals of the certificate where such an item has no bound
// on the side of its sign: on a basic column of 1.18 per unit of y, 2.3e-14,
// a hundred times its rounding, made 1.1e-7 of a value of 2.1e-7 and the
// vector was refused. Two steps of refinement on the basis, with the
// residuals in twice the working precision, bring y to the rounding of its
// terms; the dominant item keeps its value. Returns false when the basis
// does not factor (y is then unchanged).
bool refinefarkas(const optlpt *lp, optitrsolt *sol)
{
  const int32_t m = lp->m, n = lp->n;
  if (!lp->env || m == 0) return false;
  simplexparamt par;
  simplex_default_settings(&par);
  bsimplext *object = bsimplex_create(lp->env, &par, m);
  if (!object) return false;
  std::vector<int32_t> skc(sol->skc, sol->skc + m), skx(sol->skx, sol->skx + n),
      iwork(static_cast<size_t>(m) + n);
  std::vector<double> dwork(m), r(m), d(m);
  bsimplex_factorin in;
  in.luverify = 2;
  in.newmaxdim = m;
  in.m = m;
  in.n = n;
  in.a = lp->A;
  in.skc = skc.data();
  in.skx = skx.data();
  in.isz = static_cast<int64_t>(iwork.size());
  in.iwork = iwork.data();
  in.dsz = m;
  in.dwork = dwork.data();
  int32_t bnumcon = 0, *heading = nullptr;
  lut *lu = nullptr;
  const bool factored = bsimplex_factor_basis(object, &in, &bnumcon, &heading, &lu) == 0 &&
                        bnumcon == m && lu && ludat_isfactored(lu);
  for (int32_t step = 0; factored && step < 2; ++step) {
    // The residuals of the basic items against zero, the dominant one's
    // against itself.
    int32_t dominant = 0;
    for (int32_t p = 0; p < m; ++p) {
      const int32_t h = heading[p];
      r[p] = h < m ? sol->y[h] : -columnproduct(lp, h - m, sol->y).value();
      if (std::fabs(r[p]) > std::fabs(r[dominant])) dominant = p;
    }
    r[dominant] = 0.0;
    lubslv_solvedense(lu, r.data(), d.data());
    for (int32_t i = 0; i < m; ++i) sol->y[i] += d[i];
  }
  bsimplex_free(&object);
  return factored;
}

// Whether a basic Farkas vector (the row duals y = slc − suc with the
// bound duals they call for) holds on the problem; one that misses the
// check is refined on its basis (refinefarkas) and judged once more, the
// record taking the refined vector only when that one holds.
bool basicfarkasheld(const optlpt *lp, const homoptlp_settings *judge, optitrsolt *sol)
{
  basicfarkasduals(lp, sol);
  if (certified(lp, judge, sol)) return true;
  return certifiedcopy(lp, judge, sol, [&](optitrsolt *t) {
    if (!refinefarkas(lp, t)) return false;
    farkasduals(lp, t);
    return true;
  });
}

// The standard form of the record as the iteration takes it: the columns
// bounded below first, then the free columns in one quadratic cone with a
// new, empty root column last; upper bounds +infinity where there are
// none, and rows left without entries and right-hand side dropped (they
// constrain nothing; their dual is zero).
struct iterform {
  std::vector<int32_t> rowmap;  // record row → iteration row, −1 dropped
  std::vector<int32_t> colmap;  // record column → iteration column
  std::vector<double> b, c, u;
  std::vector<int64_t> begin, end;
  std::vector<int32_t> index;
  std::vector<double> value;
  int32_t m = 0, n = 0, conedim = 0;
};

void buildform(const optdatt *od, iterform *f)
{
  const int32_t mc = od->mc, nc = od->nc;
  std::vector<double> upper(nc, kInf);
  std::vector<char> isfree(nc, 0);
  for (int32_t k = 0; k < od->nu; ++k) upper[od->vlist[od->nlow - od->nu + k]] = od->uc[k];
  for (int32_t k = 0; k < od->nfree; ++k) isfree[od->vlist[od->nlow + k]] = 1;
  std::vector<int32_t> count(mc, 0);
  for (int64_t e = 0; e < od->acbegin[nc]; ++e) ++count[od->acindex[e]];
  f->rowmap.assign(mc, -1);
  for (int32_t r = 0; r < mc; ++r)
    if (count[r] > 0 || od->bc[r] != 0.0) {
      f->rowmap[r] = f->m++;
      f->b.push_back(od->bc[r]);
    }
  f->colmap.assign(nc, -1);
  const auto column = [&](int32_t q) {
    f->colmap[q] = static_cast<int32_t>(f->c.size());
    f->begin.push_back(static_cast<int64_t>(f->index.size()));
    for (int64_t e = od->acbegin[q]; e < od->acbegin[q + 1]; ++e) {
      f->index.push_back(f->rowmap[od->acindex[e]]);
      f->value.push_back(od->acvalue[e]);
    }
    f->end.push_back(static_cast<int64_t>(f->index.size()));
    f->c.push_back(od->cc0[q]);
    f->u.push_back(upper[q]);
  };
  for (int32_t q = 0; q < nc; ++q)
    if (!isfree[q]) column(q);
  if (od->nfree > 0) {
    for (int32_t q = 0; q < nc; ++q)
      if (isfree[q]) column(q);
    // The root: no entries, no cost, no upper bound.
    f->begin.push_back(static_cast<int64_t>(f->index.size()));
    f->end.push_back(static_cast<int64_t>(f->index.size()));
    f->c.push_back(0.0);
    f->u.push_back(kInf);
    f->conedim = od->nfree + 1;
  }
  f->n = static_cast<int32_t>(f->c.size());
  f->index.push_back(0);
  f->value.push_back(0.0);
  f->begin.push_back(0);
  f->end.push_back(0);
}

// The iteration's result into the record: values, duals and the status of
// each column, the iteration's basis guess (2 between its bounds, 3 at its
// bound) or, where it made none, by complementarity (at the bound when the
// distance to it is below its dual).
void putresult(const iterform &f, const homoptlp_result &res, optdatt *od)
{
  const int32_t mc = od->mc, nc = od->nc;
  od->x.assign(nc, 0.0);
  od->s.assign(nc, 0.0);
  od->y.assign(mc, 0.0);
  od->xu.assign(od->nu, 0.0);
  od->su.assign(od->nu, 0.0);
  od->yu.assign(od->nu, 0.0);
  od->sk.assign(nc, 0);
  od->sku.assign(od->nu, 0);
  for (int32_t q = 0; q < nc; ++q) {
    od->x[q] = res.x[f.colmap[q]];
    od->s[q] = res.s[f.colmap[q]];
  }
  for (int32_t r = 0; r < mc; ++r)
    if (f.rowmap[r] >= 0) od->y[r] = res.y[f.rowmap[r]];
  for (int32_t k = 0; k < od->nu; ++k) {
    const int32_t q = od->vlist[od->nlow - od->nu + k];
    od->xu[k] = od->uc[k] - od->x[q];
    od->su[k] = res.v[f.colmap[q]];
    od->yu[k] = -res.v[f.colmap[q]];
    const int32_t guess = res.ustatus.empty() ? 0 : res.ustatus[f.colmap[q]];
    od->sku[k] = guess != 0 ? guess : od->xu[k] <= od->su[k] ? 3 : 2;
  }
  for (int32_t k = 0; k < od->nlow; ++k) {
    const int32_t q = od->vlist[k];
    const int32_t guess = res.xstatus.empty() ? 0 : res.xstatus[f.colmap[q]];
    od->sk[q] = guess != 0 ? guess : od->x[q] <= od->s[q] ? 3 : 2;
  }
  for (int32_t k = 0; k < od->nfree; ++k) od->sk[od->vlist[od->nlow + k]] = 2;
}

// The relay of one run between the progress of its stages and the caller's.
struct relay {
  sysenvt *env;
  optslvinfot *info;
  optslv_progressfunc progress;
  void *handle;
};

// The homogeneous solve's progress: its statistics, when it passes them,
// into the run's before the caller sees them.
int32_t optslv_homslv_relay(void *data, int32_t code, const homoptlp_result *hinfo)
{
  auto *r = static_cast<relay *>(data);
  if (!r || !r->progress) return 0;
  if (hinfo) optslv_copyhomslvinfo(r->env, r->info, hinfo);
  return r->progress(r->handle, code, hinfo ? r->info : nullptr);
}

// Presolve's events pass through with their own codes; the ends of the
// elimination, of the dependency check and of presolve (codes 45, 47, 49)
// carry the run's statistics when presolve passes its own. The caller's
// answer is presolve's progress answer (0 go on, 1 time, 2 ticks, 3 user
// stop); any other answer reads as going on.
int32_t optslv_presolve_relay(void *data, int32_t code, prslv_stats *stats)
{
  auto *r = static_cast<relay *>(data);
  if (!r || !r->progress) return 0;
  const bool withinfo = stats && (code == PRSLV_EVENT_ELIM_END || code == PRSLV_EVENT_LINDEP_END ||
                                  code == PRSLV_EVENT_END);
  const int32_t answer = r->progress(r->handle, code, withinfo ? r->info : nullptr);
  return answer >= 0 && answer <= 3 ? answer : 0;
}

}  // namespace

bool optslv_certified(const optlpt *lp, const homoptlp_settings *sett, optitrsolt *sol)
{
  // An optimal basic solution is judged as the path's identification
  // judges its own: the purification's simplex clean-up on a badly scaled
  // LP (columns of 2e11 beside dual residuals of 4e-12) ended optimal with
  // its objective 560.11 beside its dual objective 560.94, the optimum
  // being 557.06.
  if (sol->solsta == 1) return atbounds(lp, sol) && verified(lp, sett, sol, false, true);
  if (sol->solsta == 5) return basicfarkasheld(lp, sett, sol);
  if (sol->solsta != 6) return certified(lp, sett, sol);
  std::vector<double> xc(lp->m);
  optitrsolt ray = *sol;
  ray.xc = xc.data();
  rayactivities(lp, &ray);
  return certified(lp, sett, &ray);
}

void optslv_checkterm(sysenvt *env, int32_t code)
{
  if (code < 0 || code >= 40) sysenv_fatal(env, __FILE__, __LINE__, "termination code %d", code);
}

int32_t optslv_checkspace(sysenvt *env, int32_t code)
{
  if (code == 0 || code == 1) return code;
  sysenv_fatal(env, __FILE__, __LINE__, "unexpected result %d", code);
}

void optslv_copyhomslvinfo(sysenvt *env, optslvinfot *info, const homoptlp_result *hinfo)
{
  if (!hinfo) return;
  optslv_checkterm(env, hinfo->term);
  info->term = info->hterm = hinfo->term;
  info->iter = hinfo->iter;
  info->cgap = hinfo->cgap;
  info->mu = hinfo->mu;
  info->gfeas = hinfo->gfeas;
  info->numcor = hinfo->numcor;
  info->factdense = hinfo->factdense;
  info->factnzbefore = hinfo->factnzbefore;
  info->factnz = hinfo->factnz;
  info->factflops = hinfo->factflops;
  info->relaxed = hinfo->relaxed;
  if (info->dualform) {
    info->pobj = hinfo->dobj;
    info->dobj = hinfo->pobj;
    info->pfeas = hinfo->dfeas;
    info->dfeas = hinfo->pfeas;
  } else {
    info->pobj = hinfo->pobj;
    info->dobj = hinfo->dobj;
    info->pfeas = hinfo->pfeas;
    info->dfeas = hinfo->dfeas;
  }
}

void optslv_initsettings(purif_settings *param)
{
  *param = purif_settings{};
  param->mode = 0;
  param->objsign = 1.0;
  param->tolsmall = 1e-8;
  param->tolpiv = 1e-8;
  param->tolrelpiv = 0.1;
  param->tolx = 1e-8;
  param->tols = 1e-8;
  param->reltolx = 1e-12;
  param->reltols = 1e-12;
  param->cleanflag = 0;
  param->maxiter = 1000;
}

void optslv_homsettings(const optslvsettingst *sett, homoptlp_settings *hsett)
{
  hsett->tolpfeas = sett->tolpfeas;
  hsett->toldfeas = sett->toldfeas;
  hsett->tolrelgap = sett->tolrelgap;
  hsett->tolinfeas = sett->tolinfeas;
  hsett->tolstepsize = sett->tolstepsize;
  hsett->tolrelstep = sett->tolrelstep;
  hsett->maxiter = sett->maxiter;
  hsett->solveform = sett->solveform;
  hsett->loglevel = sett->hloglevel;
  hsett->tolx = sett->presolvetolx;
  hsett->gammabase = sett->gammabase;
  hsett->corband = sett->corband;
  hsett->betal = sett->tolpath;
  hsett->ordermethod = sett->ordermethod;
  hsett->scaling = sett->scaling;
  // The record's constant start (2) is the iteration's plain one; every
  // other choice takes the least-squares start.
  hsett->startingpoint = sett->startingpoint == 2 ? 1 : 0;
  hsett->allowregu = sett->reguuse;
  // Centrality correctors per attempt (negative: the iteration chooses).
  hsett->maxncorset = sett->maxnumcor;
  // The fast termination is allowed exactly when a basis will be
  // identified: its guess then decides the basis, not the last digits.
  hsett->usefast = sett->basis != 0 ? 1 : 0;
  hsett->fastaalp = sett->fastaalp;
  hsett->presolveuse = sett->presolveuse != 0;
}

void optslv_purifsettings(const optslvsettingst *sett, purif_settings *param)
{
  optslv_initsettings(param);
  param->tolsmall = sett->bitol5;
  param->tolpiv = 1e-8;
  param->tolrelpiv = std::max(sett->bireltolpiv, 0.01);
  param->tolx = sett->bitolx;
  param->tols = sett->bitols;
  param->reltolx = sett->bitol3;
  param->reltols = sett->bitol4;
  param->cleanflag = static_cast<uint32_t>(std::max(sett->biflag, 0));
  param->logfreq = sett->bilogfreq;
  param->maxiter = sett->bimaxiter;
}

namespace {

// The homogeneous solve of the record's standard form: the form as the
// iteration takes it (free columns in one cone with its root), the
// iteration with its progress through the run's relay, and its results in
// the record with their statuses in sol. *result tells whether the record
// holds results (not after a failed allocation or a run that left no
// point). Returns the termination code.
int32_t homslv_solve(const homoptlp_env *env, const homoptlp_settings *sett, optdatt *od,
                     optslvinfot *info, optslv_progressfunc progress, void *handle, optitrsolt *sol,
                     bool *result)
{
  *result = false;
  iterform f;
  homoptlp_result res;
  try {
    buildform(od, &f);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  spmatt *A = spmat_createover(env->sys, env->mathenv, std::max(f.n, 1), std::max(f.m, 1), f.n, f.m,
                               0, static_cast<int64_t>(f.index.size()), f.begin.data(),
                               f.end.data(), f.index.data(), f.value.data());
  if (!A) return 1;
  // The dual form minimizes the negated dual objective: its values are
  // reported with the sign turned, and exchanged.
  const homoptlp_problem prob{f.m,        f.n,        A,         f.b.data(),
                              f.c.data(), f.u.data(), od->cfixc, od->dualform ? -1.0 : 1.0,
                              f.conedim};
  info->hsizes[0] = f.m;
  info->hsizes[1] = f.n;
  info->hsizes[2] = od->nlow;
  info->hsizes[3] = od->nu;
  info->hsizes[4] = od->nfree;
  relay rel{env->sys, info, progress, handle};
  homoptlp_settings hsett = *sett;
  if (od->dualform) hsett.conerefine = 1;
  int32_t term = 0;
  try {
    term =
        homoptlp_optimize(env, &hsett, &prob, &res, progress ? optslv_homslv_relay : nullptr, &rel);
  } catch (const std::bad_alloc &) {
    term = 1;
    res.term = 1;
  }
  spmat_destroy(&A);
  info->solved = 1;
  optslv_copyhomslvinfo(env->sys, info, &res);
  if (res.x.size() != static_cast<size_t>(f.n)) return term;
  putresult(f, res, od);
  sol->prosta = res.prosta;
  sol->solsta = res.solsta;
  *result = true;
  return term;
}

// The run after the entry: bound check, optimizer data, homogeneous solve,
// restore and the checks of what is reported.
// Whether the basis identification follows the homogeneous solve, by the
// basis switch (0 never, 1 always, 2 no error, 3 if feasible), the solve's
// termination code and its solution status: never after running out of
// space or a stop; after the iteration limit or a stall with no error only
// when those are to be ignored; if feasible not from a certificate.
bool identifies(const optslvsettingst *bs, int32_t term, int32_t solsta)
{
  if (optslv_endsrun(term)) return false;
  switch (bs->basis) {
  case 0: return false;
  case 2:
    if (term == 0) return true;
    if (term == 2) return bs->biignoremaxiter != 0;
    if (term == 6) return bs->biignorenumerror != 0;
    return false;
  case 3: return term != 0 || (solsta != 5 && solsta != 6);
  default: return true;
  }
}

// What the run hands to the basis identification.
struct bicall {
  optbassolt *bas;
  const optslvsettingst *sett;
  optslv_biprogressfunc progress;
  void *handle;
};

int32_t solve(const homoptlp_env *env, const homoptlp_settings *sett, const optlpt *lpin,
              optitrsolt *sol, optslvinfot *info, optslv_progressfunc progress, void *handle,
              bool *rejected, const bicall &bi, const homoptlp_settings *judge, bool reduced)
{
  *rejected = false;
  optlpt lp = *lpin;
  if (!lp.env) lp.env = env->sys;
  optdat_checkbounds(sett, &lp, sol);
  if (sol->prosta != 0) return 0;
  optdatt *od = nullptr;
  int32_t term = optdat_create(sett, &lp, sol, &od);
  info->dualform = od ? od->dualform : 0;
  if (sol->prosta != 0 || term != 0 || !od) {
    optdat_free(&od);
    return term;
  }
  bool result = false;
  term = homslv_solve(env, sett, od, info, progress, handle, sol, &result);
  if (!result) {
    optdat_free(&od);
    return term;
  }
  // The interior solution first: the basis identification follows only
  // from one that holds on this problem (a run whose answer is rejected is
  // followed by another one, or by the caller's own identification). The
  // analysis's statuses and values, which the dual form's basic solution
  // starts from, and the solver's statuses, which the identification
  // reads, are kept from before the restore.
  const int32_t p = sol->prosta, solsta = sol->solsta;
  const bool wanted = bi.bas && bi.sett && (p == 0 || p == 1 || p == 4 || p == 5 || p == 6) &&
                      identifies(bi.sett, term, solsta);
  std::vector<int32_t> sk;
  if (wanted) {
    std::copy(sol->skc, sol->skc + lp.m, bi.bas->skc);
    std::copy(sol->skx, sol->skx + lp.n, bi.bas->skx);
    std::copy(sol->xc, sol->xc + lp.m, bi.bas->xc);
    std::copy(sol->xx, sol->xx + lp.n, bi.bas->xx);
    std::copy(sol->y, sol->y + lp.m, bi.bas->y);
    sk = od->sk;
  }
  optdat_restore(&lp, od, sol);
  const bool holds = sol->solsta == 1 ? verified(&lp, judge, sol, info->relaxed != 0)
                     : sol->solsta == 5 || sol->solsta == 6 ? certify(&lp, judge, sol)
                                                            : true;
  std::vector<int32_t> rows;
  bool bidone = false;
  // On presolve's reduced problem an optimum is judged by the scales of
  // what is left, which can be tighter than the problem's own, and its
  // verdict comes after the postsolve, on the caller's problem: the
  // identification follows there too, and its basis is judged after the
  // postsolve as well. (A wide LP of 114 rows and 4320 columns had its
  // optimum refused here and kept on the problem itself, the path
  // identified nothing, and the identification on the task found no
  // basis.)
  const bool judgedlater = reduced && sol->solsta == 1;
  if (wanted && (holds || judgedlater)) {
    od->sk = sk;
    const int32_t r =
        optslv_basisident(lp.env, bi.sett, p, od, &rows, &info->biinfo, bi.progress, bi.handle);
    bidone = r == 0;
    info->biresult = r;
    if (bidone) {
      bi.bas->prosta = info->biinfo.prosta;
      bi.bas->solsta = info->biinfo.solsta;
    }
    // Running out of space and a stop end the run; an identification that
    // ended without a basis (its iteration limit, numerical trouble) leaves
    // the interior solution's code alone.
    if (term == 0 && optslv_endsrun(r)) term = r;
  }
  info->bidone = bidone ? 1 : 0;
  if (bidone)
    optdat_restore(&lp, od, nullptr, bi.bas, static_cast<int32_t>(rows.size()), rows.data());
  optdat_free(&od);
  return term;
}

// Presolve's working copy of the linear problem, reduced in place (the
// sizes stay; removed items are emptied or fixed), and the object whose
// records the postsolve undoes. Its release hands the problem back.
struct presolvestage : prslv_linearcopy {
  explicit presolvestage(sysenvt *e) : prslv_linearcopy(e) {}

  static prslv_linearinput input_of(const optlpt *lp)
  {
    prslv_linearinput in;
    in.numcon = lp->m;
    in.numvar = lp->n;
    in.cfix = lp->cfix;
    in.cc = lp->cc;
    in.c = lp->c;
    in.bkc = lp->bkc;
    in.blc = lp->blc;
    in.buc = lp->buc;
    in.bkx = lp->bkx;
    in.blx = lp->blx;
    in.bux = lp->bux;
    in.a = lp->A;
    return in;
  }

  // The copy. False when memory ran out.
  bool copy(const homoptlp_env *henv, const optlpt *lp)
  {
    return prslv_linearcopy::copy(henv->mathenv, input_of(lp));
  }

  // Runs presolve with its defaults under the driver's presolve settings
  // (when given) and the interior solution as the place of an answer it
  // finds itself. Returns its code (the reduction limit counts as success).
  // Presolve works with the driver's primal and dual tolerances (1e-8 by
  // default), not its own 1e-6: under those it took a row dual of 3.2e-10
  // that a singleton column of cost -5e-4 called for as the row's cost 0,
  // merged the column into its row and lost the ray of an unbounded
  // problem along it. (pilot87 then takes 39 iterations instead of 37.)
  int32_t reduce(const homoptlp_env *henv, const optlpt *lp, optitrsolt *sol, optbassolt *bas,
                 relay *rel, const optslvsettingst *ds)
  {
    prslv_init_settings(&settings);
    settings.log_level = 0;
    if (ds) {
      settings.log_level = ds->presolveloglevel;
      settings.timing_level = ds->timinglevel;
      settings.max_num_reductions = ds->maxnumreductions;
      settings.lindep_use = ds->lindepuse;
      settings.lindep_new = ds->lindepnew;
      settings.lindep_abs_work_trh = ds->lindepabsworktrh;
      settings.lindep_rel_work_trh = ds->lindeprelworktrh;
      settings.elim_max_num_tries = ds->elimmaxnumtries;
      settings.elim_max_fill = ds->elimmaxfill;
      settings.tolx = ds->presolvetolx;
      settings.tols = ds->presolvetols;
      settings.tol_primal_perturbation = ds->presolvetolprimalinfeas;
      settings.tolaij = ds->atruncatetol;
      settings.tol_abs_lindep = ds->tolabslindep;
      settings.tol_rel_lindep = ds->tolrellindep;
    }
    link.itrwanted = 1;
    link.skc = sol->skc;
    link.skx = sol->skx;
    link.xc = sol->xc;
    link.xx = sol->xx;
    link.y = sol->y;
    link.slc = sol->slc;
    link.suc = sol->suc;
    link.slx = sol->slx;
    link.sux = sol->sux;
    if (bas) {
      link.baswanted = 1;
      link.basskc = bas->skc;
      link.basskx = bas->skx;
      link.basxc = bas->xc;
      link.basxx = bas->xx;
      link.basy = bas->y;
      link.basslc = bas->slc;
      link.bassuc = bas->suc;
      link.basslx = bas->slx;
      link.bassux = bas->sux;
    }
    return prslv_linearcopy::reduce(henv->buf, henv->buf2, henv->mathenv, input_of(lp), rel,
                                    rel->progress ? optslv_presolve_relay : nullptr);
  }

  // The reduced problem over the copies.
  optlpt reduced(const optlpt *lp) const
  {
    optlpt r{lp->m,      lp->n,      obj->cfix,  c.data(),   a,         bkc.data(),
             blc.data(), buc.data(), bkx.data(), blx.data(), bux.data()};
    r.cc = cc.data();
    r.env = lp->env;
    return r;
  }
};

// One run: presolve (when asked), the solve of what it left, the interior
// postsolve, and the check on the caller's problem of the status reported,
// against the tolerances of judge (those of sett when null).
int32_t run(const homoptlp_env *env, const homoptlp_settings *sett, const optlpt *lpin,
            optitrsolt *sol, optslvinfot *info, optslv_progressfunc progress, void *handle,
            const bicall &bi, const homoptlp_settings *judge = nullptr)
{
  if (!judge) judge = sett;
  *info = optslvinfot{};
  info->cgap = info->mu = info->pfeas = info->dfeas = info->gfeas = -1.0;
  sol->prosta = sol->solsta = 0;
  optbassolt *bas = bi.bas;
  if (bas) bas->prosta = bas->solsta = 0;
  optlpt lp = *lpin;
  if (!lp.env) lp.env = env->sys;
  // Crossing bounds are answered before any presolve.
  optdat_checkbounds(sett, &lp, sol);
  if (sol->prosta != 0) return 0;
  presolvestage pre(lp.env);
  int32_t term = 0;
  bool decided = false;
  optlpt work = lp;
  if (sett->presolveuse) {
    bool copied = false;
    try {
      copied = pre.copy(env, &lp);
    } catch (const std::bad_alloc &) {
      copied = false;
    }
    relay rel{lp.env, info, progress, handle};
    if (copied) term = pre.reduce(env, &lp, sol, bas, &rel, bi.sett);
    if (!copied || !pre.obj) {
      term = 1;  // out of space: the problem is solved without presolve
    } else {
      info->presolved = 1;
      if (term != 0 && term != 1) return term;
      decided = pre.stats.status != 0;
      info->settled = decided ? 1 : 0;
      if (decided) {
        sol->prosta = pre.link.itrprosta;
        sol->solsta = pre.link.itrsolsta;
        // Presolve's own basic answer, when the basis switch would have
        // identified one after such an end.
        if (bas && bi.sett && identifies(bi.sett, 0, sol->solsta)) {
          bas->prosta = pre.link.basprosta;
          bas->solsta = pre.link.bassolsta;
          info->bidone = 1;
        }
      }
      work = pre.reduced(&lp);
    }
  }
  bool rejected = false;
  if (!decided)
    term = solve(env, sett, &work, sol, info, progress, handle, &rejected, bi, judge,
                 info->presolved != 0);
  // The solve may answer the reduced problem before any iteration: crossing
  // bounds, or a ray along a column whose rows presolve freed, which the
  // analysis finds. Like the iteration's, that answer is the reduced
  // problem's and goes through the postsolve (unmapped, a ray of an LP
  // whose eliminator had freed the column's rows was judged on the problem
  // itself with its objective +190 and a row off by 308).
  const bool answered = decided || info->solved || sol->prosta != 0;
  if (pre.obj && answered) {
    const int32_t r =
        prslv_postsolve_itr(&pre.settings, pre.obj, &pre.stats, &sol->prosta, &sol->solsta,
                            sol->skc, sol->skx, nullptr, nullptr, sol->xc, sol->xx, sol->y, nullptr,
                            nullptr, sol->slc, sol->suc, sol->slx, sol->sux);
    if (r != 0) sol->prosta = sol->solsta = 0;
    if (term == 0) term = r;
    if (bas && info->bidone &&
        prslv_postsolve_bas(&pre.settings, pre.obj, &pre.stats, bas->prosta, bas->solsta, bas->skc,
                            bas->skx, bas->xc, bas->xx, bas->y, bas->slc, bas->suc, bas->slx,
                            bas->sux) != 0)
      bas->solsta = 0;
  }
  if (bas && info->bidone) {
    // The basic solution, like the interior one, keeps a status only when
    // it holds on the problem itself, with one basic entry per row.
    int32_t nbasic = 0;
    for (int32_t i = 0; i < lp.m; ++i) nbasic += bas->skc[i] == 1;
    for (int32_t j = 0; j < lp.n; ++j) nbasic += bas->skx[j] == 1;
    // A Farkas vector's duals are the ones its row duals call for, on its
    // basis refined where its solve left more than rounding
    // (basicfarkasheld).
    const bool statuses = atbounds(&lp, bas);
    const bool kept = nbasic == lp.m && statuses &&
                      ((bas->solsta == 1 && verified(&lp, judge, bas, decided, true)) ||
                       (bas->solsta == 5 && basicfarkasheld(&lp, judge, bas)) ||
                       (bas->solsta == 6 && certified(&lp, judge, bas)));
    if (!kept) bas->prosta = bas->solsta = 0;
  }
  if (sol->solsta == 1 && !verified(&lp, judge, sol, decided || info->relaxed != 0)) {
    // Not optimal on the problem itself: the run did not finish.
    sol->prosta = sol->solsta = 0;
    info->rejected = 1;
    if (term == 0) term = 6;
  }
  if ((sol->solsta == 5 || sol->solsta == 6) && !certify(&lp, judge, sol)) {
    // Not a certificate of the problem itself: the run did not finish.
    sol->prosta = sol->solsta = 0;
    info->certrejected = 1;
    if (term == 0) term = 6;
  }
  return term;
}

}  // namespace

int32_t optslv_optimize(const homoptlp_env *env, const homoptlp_settings *sett, const optlpt *lpin,
                        optitrsolt *sol, optslvinfot *info, optslv_progressfunc progress,
                        void *handle, optbassolt *bassol, const optslvsettingst *bsett,
                        optslv_biprogressfunc biprogress, void *bihandle)
{
  if (progress) progress(handle, 0, nullptr);
  const bicall bi{bsett ? bassol : nullptr, bsett, biprogress, bihandle};
  int32_t term = run(env, sett, lpin, sol, info, progress, handle, bi);
  bool dualtried = info->dualform != 0;
  // The fast-convergence end stops at a test relaxed a hundredfold, which
  // the check on the problem itself then refuses as only near optimal; a
  // run that follows a refused optimum iterates to the tolerances proper.
  // (Of 1000 random LPs of 5 to 60 rows, 17 ended unknown so: each of their
  // runs stopped again after 4 or 5 iterations with residuals near 1e-6.)
  homoptlp_settings base = *sett;
  if (info->rejected && info->relaxed) base.usefast = 0;
  if (info->settled && info->rejected) {
    // Presolve's own optimum missed the check on the problem itself; every
    // run with presolve would settle the same way, so the problem is
    // solved without it (the two wide LPs whose settled optima were
    // refused end optimal so, their dual equations off by 1.1e-6 and 2e-7
    // beside costs up to 6.5e4 and 3.1e6). A refused certificate of
    // presolve is not: on wide random LPs that are exactly infeasible, the
    // runs without presolve then ended optimal with rows off by 1e-6 to
    // 0.16 of their own bounds, within the tolerances of the bound scale
    // only.
    base.presolveuse = 0;
    const int32_t before = info->iter;
    term = run(env, &base, lpin, sol, info, progress, handle, bi);
    info->iter += before;
  }
  const bool certrefused = info->certrejected != 0;
  if (certrefused) {
    // A certificate that the problem refused: the iteration's test of a
    // small τ, which does not bound the residuals, ended it (random
    // infeasible LPs ended so with their free columns' A'y off by 3e-8 to
    // 2e-4 of the objective). The same form is solved once more taking
    // certificates by their residuals alone, so that its iteration goes on
    // to reduce them; one such LP then ends off by 1e-10.
    homoptlp_settings residual = base;
    residual.residualcert = 1;
    const int32_t before = info->iter;
    term = run(env, &residual, lpin, sol, info, progress, handle, bi);
    info->iter += before;
  }
  homoptlp_settings again = base;
  if (info->rejected && info->dualform && sett->solveform == 0) {
    // The dual form's optimum maps to a primal point that misses the
    // tolerances on the problem itself (its primal feasibility was only the
    // dual form's dual feasibility): the primal form is solved instead.
    again.solveform = 1;
    const int32_t before = info->iter;
    term = run(env, &again, lpin, sol, info, progress, handle, bi);
    info->iter += before;
  }
  bool tightened = false;
  if (info->rejected) {
    tightened = true;
    // Still an optimum that misses the tolerances on the problem itself:
    // the iteration's own test measures the residuals of the scaled form
    // against its data's norms, which on data with large entries (or on
    // the dual form, whose residuals are the problem's other side) is
    // looser than the check on the problem. The same form is solved once
    // more with feasibility tolerances a hundred times tighter, and judged
    // by the caller's tolerances. It ends at those tolerances: its
    // fast-convergence end, relaxed a hundredfold, would stop it at the
    // refused point again (a random LP whose strict end left its gap at
    // 1.8e-7 on the problem ended unknown so).
    again.tolpfeas *= 0.01;
    again.toldfeas *= 0.01;
    again.usefast = 0;
    const int32_t before = info->iter;
    term = run(env, &again, lpin, sol, info, progress, handle, bi, sett);
    info->iter += before;
  }
  dualtried = dualtried || info->dualform != 0;
  if (info->dualform && (info->rejected || info->certrejected || (term == 6 && sol->solsta == 0))) {
    // The dual form that was asked for ended without an answer: rejected
    // also with the tighter tolerances, a certificate that missed the check
    // on the problem itself, or stalled. The primal form is
    // solved as the last resort, with the caller's tolerances. (greenbea's
    // dual form stalls with its own primal residual stuck at 4e-3 while its
    // gap closes, whatever its tolerances.)
    homoptlp_settings primal = base;
    primal.solveform = 1;
    const int32_t before = info->iter;
    term = run(env, &primal, lpin, sol, info, progress, handle, bi);
    info->iter += before;
  }
  if (!dualtried && tightened && (info->rejected || sol->solsta == 0)) {
    // The primal form's optimum missed the tolerances on the problem itself
    // also with the tighter ones: p2064's primal form (entries from 1e-7
    // to 1e7, right-hand sides up to 4.9e6) ends its first run near optimal
    // under a large regularization with its primal residual 5 times the
    // tolerance, and the tighter run stalls with it larger still. Its dual
    // form meets the tolerances with residuals of 1e-14 and the objective
    // within 1e-10. The dual form is solved as the last resort, with the
    // caller's tolerances.
    homoptlp_settings dual = base;
    dual.solveform = 2;
    const int32_t before = info->iter;
    term = run(env, &dual, lpin, sol, info, progress, handle, bi);
    info->iter += before;
    dualtried = true;
  }
  if ((info->certrejected || (certrefused && sol->solsta == 0)) && !dualtried) {
    // The primal form's certificate missed the check on the problem
    // itself: its iteration stopped on a direction that is a ray only to
    // about 1e-7, short of the check's 100 times the infeasibility
    // tolerance (of 600 random LPs with rows scaled by 1e-4 to 1e4, 64
    // ended unknown so in the primal form without presolve; the dual form
    // answers 59 of them). The dual form is solved as the last resort,
    // with the caller's tolerances.
    homoptlp_settings dual = base;
    dual.solveform = 2;
    const int32_t before = info->iter;
    term = run(env, &dual, lpin, sol, info, progress, handle, bi);
    info->iter += before;
  }
  info->term = term;
  optslv_checkterm(env->sys, term);
  if (progress) progress(handle, 4, info);
  return term;
}
