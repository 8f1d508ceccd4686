// The quadratic driver: a task with quadratic terms (and no cones,
// semidefinite variables or affine conic constraints) is written in conic
// form, solved by the conic front end, and the interior solution is mapped
// back onto the task's variables and constraints.
//
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

#include "cpub/cotton.h"
#include "cpub/osutil.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "math/denseqr.h"
#include "optimize/optconic.h"
#include "prslv/afcoco.h"
#include "zolma.h"
#include "zolma/drivers/zolmaco.h"
#include "zolma/drivers/zolmaco_eval.h"
#include "zolma/drivers/zolmacoutil.h"
#include "zolma/drivers/zolmaopt_drivers.h"
#include "zolma/drivers/zolmaqo.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadef.h"
#include "zolma/zolmadiag.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmainfo.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Whether a bound key gives a lower (upper) bound.
bool haslower(int32_t bk) { return bk == ZLM_BK_LO || bk == ZLM_BK_RA || bk == ZLM_BK_FX; }
bool hasupper(int32_t bk) { return bk == ZLM_BK_UP || bk == ZLM_BK_RA || bk == ZLM_BK_FX; }

// The progress handle of one run.
struct qoprogresst {
  zlmtaskt *task;
  int32_t normflag;
  double objscale;
  double objconst;
  int64_t start;
};

// The interior-point information items, with the objective values in the
// task's terms.
void zolmaqo_putinfo(zlmtaskt *task, int32_t normflag, double objscale, double objconst,
                     const optconicinfot *info, int64_t start)
{
  zolmacoutil_storeinfo(task, info, start);
  zolmainfo_putdinf(
      task, ZLM_DINF_INTPNT_PRIMAL_OBJ,
      zolmaqo_objective(task, normflag, objscale, objconst, optconicinfo_getdouble(info, 1)));
  zolmainfo_putdinf(
      task, ZLM_DINF_INTPNT_DUAL_OBJ,
      zolmaqo_objective(task, normflag, objscale, objconst, optconicinfo_getdouble(info, 2)));
}

int32_t zolmaqo_progress(void *handle, int32_t code, optconicinfot *info)
{
  const qoprogresst *h = static_cast<const qoprogresst *>(handle);
  switch (code) {
  case 45:
  case 47:
  case 48:
  case 49: zolmacoutil_storepresolvestats(h->task, info); [[fallthrough]];
  case 3:
  case 6:
  case 8:
  case 89: zolmaqo_putinfo(h->task, h->normflag, h->objscale, h->objconst, info, h->start); break;
  default: break;
  }
  return zolmalog_logcallbackcode_drv(h->task, code);
}

// The scaling of the quadratic rows for the interior-point run. A row
// a'x + 1/2 x'Qx <= b is held as a'x + t = b with 2 u t >= |y|^2, u = 1 and
// y = F x; its bound b enters the norm of the conic form's right-hand side,
// against which the run measures every primal residual. A large b (a ball
// |x|^2 <= 2489 added to LISWET1, whose rows have right-hand sides 0) lets
// the run stop with the task's rows far outside their tolerance. With
// beta = 4^k nearest |b| (|b| >= 2, k >= 1) the row is divided by beta and its rows
// y = F x by sqrt(beta), and the cone's members change to t' = t / beta and
// y' = y / sqrt(beta), which keeps 2 u t' >= |y'|^2 the same cone: the run
// sees the right-hand side b / beta. Only entries of the task's columns
// change (those of t and y are divided and multiplied alike), and the
// factors are powers of two, so the way back is exact.
struct qorowscaling {
  std::vector<double> row, col;  // per conic row and column; empty when none is scaled
};

qorowscaling quadrowscaling(const zlmtaskt *task, const qoconict &p)
{
  qorowscaling s;
  const afcocot *cones = p.cones;
  for (int32_t i = 0; i < task->numcon; ++i) {
    const int32_t k = p.conemap[i + 1] - 1;
    if (k < 0) continue;
    const double b = std::fabs(p.blc[i]);
    if (!std::isfinite(b) || !(b >= 2.0)) continue;
    const int32_t e = std::min(static_cast<int32_t>(std::lround(0.5 * std::log2(b))), 500);
    if (s.row.empty()) {
      s.row.assign(static_cast<size_t>(p.numcon), 1.0);
      s.col.assign(static_cast<size_t>(p.numvar), 1.0);
    }
    const double beta = std::ldexp(1.0, 2 * e), root = std::ldexp(1.0, e);
    s.row[i] = beta;
    for (int32_t q = 0; q < p.rowcount[i]; ++q) s.row[p.firstrow[i] + q] = root;
    const int64_t *mem = cones->members + cones->offset[k];
    s.col[mem[1]] = beta;
    for (int64_t j = 2; j < cones->dim[k]; ++j) s.col[mem[j]] = root;
  }
  return s;
}

// The answer of the scaled run in the terms of the conic form as built:
// x = D x', row activities R xc', duals R^-1 y' and D^-1 s'.
void unscaleanswer(const qorowscaling &s, qosolutiont &sol)
{
  for (size_t r = 0; r < s.row.size(); ++r) {
    sol.xc[r] *= s.row[r];
    sol.y[r] /= s.row[r];
    sol.slc[r] /= s.row[r];
    sol.suc[r] /= s.row[r];
  }
  for (size_t j = 0; j < s.col.size(); ++j) {
    sol.xx[j] *= s.col[j];
    sol.slx[j] /= s.col[j];
    sol.sux[j] /= s.col[j];
  }
}

int32_t solve_conic(zlmtaskt *task, qoconict &p, qosolutiont &sol, int64_t start)
{
  const size_t m = static_cast<size_t>(p.numcon), n = static_cast<size_t>(p.numvar);
  const int64_t k = p.cones ? p.cones->count : 0;
  int64_t dualsize = 0;
  for (int64_t c = 0; c < k; ++c) dualsize += p.cones->dim[c];
  sol.skc.assign(m, 0);
  sol.skx.assign(n, 0);
  sol.xc.assign(m, 0.0);
  sol.y.assign(m, 0.0);
  sol.slc.assign(m, 0.0);
  sol.suc.assign(m, 0.0);
  sol.xx.assign(n, 0.0);
  sol.slx.assign(n, 0.0);
  sol.sux.assign(n, 0.0);
  sol.conestatus.assign(static_cast<size_t>(k) + 1, 0);
  std::vector<double> conedual(static_cast<size_t>(dualsize) + 1, 0.0);
  // The front end works in the entry arrays up to their capacity.
  int64_t nz = 0;
  for (size_t j = 0; j < n; ++j) nz += p.ptre[j] - p.ptrb[j];
  const int64_t cap = std::max(p.capacity, optconic_matrixcapacity(p.numvar, nz) + 1);
  p.sub.resize(static_cast<size_t>(cap), 0);
  p.val.resize(static_cast<size_t>(cap), 0.0);
  p.capacity = cap;
  optconicinfot *info = SYSENV_CALLOC(task->sys, 1, optconicinfot);
  if (!info) return resreport_err_space(__FILE__, __LINE__, task);
  qoprogresst h{task, p.normflag, p.objscale, p.objconst, start};
  const qorowscaling scaling = quadrowscaling(task, p);
  std::vector<double> val0, blc0, buc0;
  if (!scaling.row.empty()) {
    val0 = p.val;
    blc0 = p.blc;
    buc0 = p.buc;
    for (int32_t j = 0; j < p.numvar; ++j)
      for (int64_t e = p.ptrb[j]; e < p.ptre[j]; ++e)
        p.val[e] *= scaling.col[j] / scaling.row[p.sub[e]];
    for (int32_t r = 0; r < p.numcon; ++r) {
      p.blc[r] /= scaling.row[r];
      p.buc[r] /= scaling.row[r];
    }
  }
  int32_t extra1 = 0, extra2 = 0;
  const int32_t kind = optconic_optimize(
      task->sys, task->cotton, task->bufa, task->bufb, task->math,
      task->taskname ? task->taskname : "", &p.sett, p.numcon, p.numvar, 0, p.c.data(), nullptr,
      0.0, p.capacity, 0, p.ptrb.data(), p.ptre.data(), p.sub.data(), p.val.data(), nullptr,
      p.bkc.data(), p.blc.data(), p.buc.data(), p.bkx.data(), p.blx.data(), p.bux.data(), p.cones,
      nullptr, 0, &sol.prosta, &sol.solsta, sol.skc.data(), sol.skx.data(), sol.conestatus.data(),
      p.statoffset.data(), sol.xc.data(), sol.xx.data(), nullptr, sol.y.data(), conedual.data(),
      p.dualoffset.data(), sol.slc.data(), sol.suc.data(), sol.slx.data(), sol.sux.data(), nullptr,
      0, &extra1, &extra2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr, info, &h, zolmaqo_progress);
  if (!scaling.row.empty()) {
    p.val = std::move(val0);
    p.blc = std::move(blc0);
    p.buc = std::move(buc0);
    unscaleanswer(scaling, sol);
  }
  zolmaqo_putinfo(task, p.normflag, p.objscale, p.objconst, info, start);
  sol.solveddual = info->solvedual;
  sol.sett = p.sett;
  sol.iterations = zolmainfo_getiinf(task, ZLM_IINF_INTPNT_ITER);
  // The duals of the task's rows and columns as the run gave them, kept
  // through every change of the answer (see quadrow_newton).
  // A quadratic row's dual is its y, signed as in the held-set test.
  const int32_t tm = task->numcon, tn = task->numvar;
  sol.rundual.assign(2 * static_cast<size_t>(tm) + 2 * static_cast<size_t>(tn), 0.0);
  for (int32_t i = 0; i < tm && p.numcon >= tm; ++i) {
    const bool quad = p.conemap[i + 1] != 0;
    sol.rundual[2 * i] = quad ? std::max(sol.y[i], 0.0) : sol.slc[i];
    sol.rundual[2 * i + 1] = quad ? std::max(-sol.y[i], 0.0) : sol.suc[i];
  }
  for (int32_t j = 0; j < tn && p.numvar >= tn; ++j) {
    sol.rundual[2 * tm + 2 * j] = sol.slx[j];
    sol.rundual[2 * tm + 2 * j + 1] = sol.sux[j];
  }
  SYSENV_FREE(task->sys, info);
  return zolmadef_coderesponse(__FILE__, __LINE__, task, kind);
}

// The triplets (one triangle) with equal positions added up, ordered.
void mergetriplets(const std::vector<int32_t> &hi, const std::vector<int32_t> &hj,
                   const std::vector<double> &hv, std::vector<int32_t> &si,
                   std::vector<int32_t> &sj, std::vector<double> &sv)
{
  std::vector<size_t> order(hv.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return hi[a] != hi[b] ? hi[a] < hi[b] : hj[a] < hj[b]; });
  si.clear();
  sj.clear();
  sv.clear();
  for (const size_t k : order) {
    if (!si.empty() && si.back() == hi[k] && sj.back() == hj[k]) {
      sv.back() += hv[k];
    } else {
      si.push_back(hi[k]);
      sj.push_back(hj[k]);
      sv.push_back(hv[k]);
    }
  }
}

// F^T w = b forward over the factor's rows (each row's pivot is its first
// entry); b is used up.
void forwardsolve(int32_t rows, const int64_t *ptr, const int32_t *col, const double *val,
                  double *b, double *w)
{
  for (int32_t q = 0; q < rows; ++q) {
    if (ptr[q + 1] == ptr[q]) continue;
    const double piv = val[ptr[q]];
    w[q] = piv > 0.0 ? b[col[ptr[q]]] / piv : 0.0;
    for (int64_t e = ptr[q] + 1; e < ptr[q + 1]; ++e) b[col[e]] -= val[e] * w[q];
  }
}

// F z = w backward over the factor's rows (each row's pivot is its first
// entry, and the rows after it hold the other variables it touches): the
// pivot variables solve the rows, the others keep their values in z.
void backsolve(int32_t rows, const int64_t *ptr, const int32_t *col, const double *val,
               const double *w, double *z)
{
  for (int32_t q = rows - 1; q >= 0; --q) {
    if (ptr[q + 1] == ptr[q]) continue;
    double s = w[q];
    for (int64_t e = ptr[q] + 1; e < ptr[q + 1]; ++e) s -= val[e] * z[col[e]];
    const double piv = val[ptr[q]];
    z[col[ptr[q]]] = piv > 0.0 ? s / piv : s;
  }
}

// Variables of a primal infeasibility certificate from the duals of the
// quadratic rows: with H = sum_j (-y_j) Q_j = F^T F, xx = -F^+ A'^T y', where
// y' holds the duals of the terms' new rows.
int32_t certificate_variables(zlmtaskt *task, const qoconict &prob, qosolutiont &sol,
                              std::vector<double> &xx)
{
  const int32_t m = task->numcon, n = task->numvar;
  std::vector<int32_t> hi, hj;
  std::vector<double> hv;
  std::vector<double> yv(static_cast<size_t>(prob.numcon), 0.0);
  for (int32_t j = 0; j < m; ++j) {
    if (sol.y[j] == 0.0) continue;
    int64_t count = 0;
    if (const int32_t r = ZLM_getnumqconknz64(task, j, &count)) return r;
    if (count == 0) continue;
    const size_t at = hv.size();
    hi.resize(at + count);
    hj.resize(at + count);
    hv.resize(at + count);
    int64_t got = 0;
    if (const int32_t r =
            ZLM_getqconk64(task, j, count, &got, hi.data() + at, hj.data() + at, hv.data() + at))
      return r;
    for (size_t k = at; k < hv.size(); ++k) {
      hv[k] *= -sol.y[j];
      if (hi[k] < hj[k]) std::swap(hi[k], hj[k]);
    }
    for (int32_t q = 0; q < prob.rowcount[j]; ++q)
      yv[prob.firstrow[j] + q] = sol.y[prob.firstrow[j] + q];
  }
  std::fill(xx.begin(), xx.begin() + n, 0.0);
  if (hv.empty()) return 0;
  std::vector<int32_t> si, sj;
  std::vector<double> sv;
  mergetriplets(hi, hj, hv, si, sj, sv);
  qofactort *factor = nullptr;
  if (const int32_t r = zolmaqo_makefactor(task, n, static_cast<int64_t>(sv.size()), &factor))
    return r;
  int32_t ispsd = 0;
  double maxpert = 0.0;
  int32_t r = zolmaqo_factorq(factor, 1e-12, 1e-14, n, static_cast<int64_t>(sv.size()), si.data(),
                              sj.data(), sv.data(), &ispsd, &maxpert);
  if (r == 0 && !ispsd) {
    sol.solsta = ZLM_SOL_STA_UNKNOWN;
    r = resreport_err_final_solution(__FILE__, __LINE__, task);
  }
  if (r == 0) {
    for (int32_t k = 0; k < n; ++k)
      for (int64_t e = prob.ptrb[k]; e < prob.ptre[k]; ++e) xx[k] += prob.val[e] * yv[prob.sub[e]];
    int32_t rows = 0;
    int32_t *rowvar = nullptr, *col = nullptr;
    int64_t *ptr = nullptr;
    double *val = nullptr;
    zolmaqo_getfactor(factor, &rows, &rowvar, &ptr, &col, &val);
    std::vector<double> b(xx.begin(), xx.begin() + n), w(static_cast<size_t>(rows), 0.0);
    forwardsolve(rows, ptr, col, val, b.data(), w.data());
    std::vector<double> z(static_cast<size_t>(n), 0.0);
    backsolve(rows, ptr, col, val, w.data(), z.data());
    for (int32_t k = 0; k < n; ++k) xx[k] = -z[k];
  }
  zolmaqo_freefactor(task, &factor);
  return r;
}

double norminf(const double *v, int64_t n)
{
  double m = 0.0;
  for (int64_t i = 0; i < n; ++i) m = std::max(m, std::fabs(v[i]));
  return m;
}

// The measures of an answer on the quadratic problem. The interior-point
// run judges its conic form against that form's own sizes: the primal
// residuals relative to 1 + its largest bound, the dual residuals relative
// to 1 + its largest cost (the task's costs times the objective scale, and
// the epigraph's 1) and the gap relative to 1 + the smaller objective. On
// the task the primal side keeps its norm, 1 + the largest finite bound.
// The dual equations c + Qx - A'y - s of the task have the objective's
// gradient c + Qx where the conic form has its linear cost (Q x enters the
// conic form only through the epigraph's duals), so they are measured
// relative to 1 + |c| + |Qx| (largest entries). The gap is the run's.
//
// After a way back a point the run accepted can miss these on the task: a
// gap that the conic form's objective constant hid, or, after a solve of
// the conic dual, variables that are that run's dual values. Through the
// epigraph cone of a quadratic term these agree with the run's primal
// point only to the square root of the cone's final complementarity: with
// u = 1 and the dual's t entry 1, two boundary points (u, t, y) and
// (s_u, 1, s_y) have the product |y + s_y|^2 / 2, so a product of 4e-12
// leaves y = F x off by 3e-6 from -s_y, and the gap and the dual equations
// on the quadratic problem show it.
// The stored interior solution measured on the quadratic problem: its
// largest primal and dual violations and the relative gap (all infinite
// when the measures are not available).
struct qomeasuret {
  double pviol = HUGE_VAL, dviol = HUGE_VAL, gap = HUGE_VAL;
  double pobj = 0.0, dobj = 0.0;
};

qomeasuret measure(zlmtaskt *task)
{
  double pobj = 0.0, pcon = 0.0, pvar = 0.0, pbar = 0.0, pcone = 0.0, pitg = 0.0;
  double dobj = 0.0, dcon = 0.0, dvar = 0.0, dbar = 0.0, dcone = 0.0;
  qomeasuret got;
  if (ZLM_getsolutioninfo(task, ZLM_SOL_ITR, &pobj, &pcon, &pvar, &pbar, &pcone, &pitg, &dobj,
                          &dcon, &dvar, &dbar, &dcone) != ZLM_RES_OK)
    return got;
  got.pviol = std::max({pcon, pvar, pcone});
  got.dviol = std::max({dcon, dvar, dcone});
  got.gap = std::fabs(pobj - dobj) / std::max(1.0, std::min(std::fabs(pobj), std::fabs(dobj)));
  got.pobj = pobj;
  got.dobj = dobj;
  return got;
}

// out += Q x for the got lower-triangle triplets of a symmetric Q.
void addqx(int64_t got, const int32_t *qi, const int32_t *qj, const double *qv,
           const std::vector<double> &x, std::vector<double> &out)
{
  for (int64_t t = 0; t < got; ++t) {
    out[qi[t]] += qv[t] * x[qj[t]];
    if (qi[t] != qj[t]) out[qj[t]] += qv[t] * x[qi[t]];
  }
}

// The variables x of the stored interior solution and Q0 x of the task's
// objective (n entries each), summed in extended precision (see
// zolmasol_accumqx) and rounded once; terms (when given) receives the sum
// of the magnitudes of the terms of x'Q0 x/2, sum_kl |q_kl x_k x_l|
// (halved on the diagonal), and qxsize (when given) those of each entry of
// Q0 x, sum_l |q_kl x_l|. False when the task's data cannot be read.
bool objectiveqx(zlmtaskt *task, std::vector<double> &x, std::vector<double> &qx,
                 double *terms = nullptr, std::vector<double> *qxsize = nullptr)
{
  const int32_t n = task->numvar;
  x.assign(static_cast<size_t>(n), 0.0);
  qx.assign(static_cast<size_t>(n), 0.0);
  int64_t qnz = 0;
  if (n > 0 && (ZLM_getxx(task, ZLM_SOL_ITR, x.data()) != ZLM_RES_OK ||
                ZLM_getnumqobjnz64(task, &qnz) != ZLM_RES_OK))
    return false;
  std::vector<int32_t> qi(static_cast<size_t>(qnz)), qj(static_cast<size_t>(qnz));
  std::vector<double> qv(static_cast<size_t>(qnz));
  int64_t got = 0;
  if (qnz > 0 && ZLM_getqobj64(task, qnz, &got, qi.data(), qj.data(), qv.data()) != ZLM_RES_OK)
    return false;
  std::vector<long double> acc(static_cast<size_t>(n), 0.0L);
  zolmasol_accumqx(got, qi.data(), qj.data(), qv.data(), 1.0, x.data(), acc.data());
  for (int32_t j = 0; j < n; ++j) qx[j] = static_cast<double>(acc[j]);
  if (terms) {
    *terms = 0.0;
    for (int64_t t = 0; t < got; ++t)
      *terms += (qi[t] == qj[t] ? 0.5 : 1.0) * std::fabs(qv[t] * x[qi[t]] * x[qj[t]]);
  }
  if (qxsize) {
    std::vector<double> ax(x), aq(qv);
    for (double &v : ax) v = std::fabs(v);
    for (double &v : aq) v = std::fabs(v);
    qxsize->assign(static_cast<size_t>(n), 0.0);
    addqx(got, qi.data(), qj.data(), aq.data(), ax, *qxsize);
  }
  return true;
}

// 1 + |c| + |Q x| (largest entries) of the stored interior solution's
// variables: the scale of the reduced-cost equations on the quadratic
// problem; 0 when the task's data cannot be read.
double reducedcostscale(zlmtaskt *task)
{
  const int32_t n = task->numvar;
  std::vector<double> c(static_cast<size_t>(n), 0.0), x, qx;
  if ((n > 0 && ZLM_getc(task, c.data()) != ZLM_RES_OK) || !objectiveqx(task, x, qx)) return 0.0;
  return 1.0 + norminf(c.data(), n) + norminf(qx.data(), n);
}

// The largest of |Q0 x| and of |Q_i x| over the quadratic rows with a
// bound, at the stored variables x: what a ray along x must meet at zero.
// qx holds Q0 x on entry.
double rayquadviol(zlmtaskt *task, const std::vector<double> &x, std::vector<double> &qx)
{
  const int32_t n = task->numvar;
  double qviol = norminf(qx.data(), n);
  std::vector<int32_t> qi, qj;
  std::vector<double> qv;
  for (int32_t i = 0; i < task->numcon; ++i) {
    int64_t count = 0;
    if (task->bkc[i] == ZLM_BK_FR || ZLM_getnumqconknz64(task, i, &count) != ZLM_RES_OK ||
        count == 0)
      continue;
    qi.resize(static_cast<size_t>(count));
    qj.resize(static_cast<size_t>(count));
    qv.resize(static_cast<size_t>(count));
    int64_t got = 0;
    if (ZLM_getqconk64(task, i, count, &got, qi.data(), qj.data(), qv.data()) != ZLM_RES_OK)
      continue;
    std::fill(qx.begin(), qx.end(), 0.0);
    addqx(got, qi.data(), qj.data(), qv.data(), x, qx);
    qviol = std::max(qviol, norminf(qx.data(), n));
  }
  return qviol;
}

// Whether the stored interior solution, when the optimizer calls it a
// certificate of infeasibility or of ill-posedness, is one on the task's
// own data (see zolmaco_certholds and zolmaco_illposedholds) within
// tol_infeas of the quadratic optimizer. The solution's measures hold the
// quadratic terms of a point: the primal objective of an improving ray has
// its 1/2 x'Q0 x, and the dual objective of a certificate of primal
// infeasibility has -1/2 x'Q0 x at the variables recovered from the
// quadratic rows; neither belongs to the homogeneous problem, and both are
// taken off. A ray improves a quadratic objective without end only with
// Q0 x = 0, and stays in a quadratic row (one with a bound) only with
// Q_i x = 0: these residuals, which the primal measures do not show, are
// held to the tolerance as well, for a direction of dual ill-posedness as
// for a ray. A certificate of primal ill-posedness carries no variables
// (see map_solution): its rows' duals must balance the columns on the
// rows' linear parts alone, which proves the linear relaxation, and with
// it the task, without a strictly feasible point.
bool certificateholds(zlmtaskt *task)
{
  const int32_t solsta = zolmasol_getsolsta(task, ZLM_SOL_ITR);
  const double tol = zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_INFEAS);
  if (solsta == ZLM_SOL_STA_PRIM_ILLPOSED_CER) return zolmaco_illposedholds(task, tol);
  const bool primalcer = solsta == ZLM_SOL_STA_PRIM_INFEAS_CER;
  const bool illposed = solsta == ZLM_SOL_STA_DUAL_ILLPOSED_CER;
  if (!primalcer && !illposed && solsta != ZLM_SOL_STA_DUAL_INFEAS_CER) return true;
  std::vector<double> x, qx;
  if (!objectiveqx(task, x, qx))
    return illposed ? zolmaco_illposedholds(task, tol) : zolmaco_certholds(task, tol);
  const int32_t n = task->numvar;
  double half = 0.0;
  for (int32_t j = 0; j < n; ++j) half += 0.5 * x[j] * qx[j];
  if (primalcer) return zolmaco_certholds(task, tol, 0.0, -half);
  const double qviol = rayquadviol(task, x, qx);
  return illposed ? zolmaco_illposedholds(task, tol, qviol, half)
                  : zolmaco_certholds(task, tol, qviol, half);
}

// 1 + the largest finite bound of the task's rows and columns: the scale
// of the primal residuals.
double boundscale(const zlmtaskt *task)
{
  double b = 0.0;
  auto take = [&](int32_t bk, double l, double u) {
    if (haslower(bk) && std::isfinite(l)) b = std::max(b, std::fabs(l));
    if (hasupper(bk) && std::isfinite(u)) b = std::max(b, std::fabs(u));
  };
  for (int32_t i = 0; i < task->numcon; ++i) take(task->bkc[i], task->blc[i], task->buc[i]);
  for (int32_t j = 0; j < task->numvar; ++j) take(task->bkx[j], task->blx[j], task->bux[j]);
  return 1.0 + b;
}

// The largest violation of the task's linear rows and variable bounds by
// the stored interior solution (activities A x from its variables), and in
// scale the norm they are measured by: 1 + the largest finite bound of the
// linear rows and the columns, and of the root of each quadratic row's
// bound. A quadratic row bounds x'Q x, in the square of the variables'
// units: its bound against the linear rows, as boundscale takes it, lets
// them miss by the root of it times more. LISWET1 in the ball
// |x|^2 <= 2489 (half of its optimum's), primal form without presolve, was
// called optimal with its rows (right-hand sides 0, entries 1 and 2) 5.9e-5
// off, within ten times the tolerance of 1 + 2489, and its objective 241.85
// where the optimum is 249.67. Infinite when the data cannot be read.
double linearviolation(zlmtaskt *task, double *scale)
{
  const int32_t n = task->numvar, m = task->numcon;
  std::vector<double> x(static_cast<size_t>(n), 0.0), ax(static_cast<size_t>(m), 0.0);
  *scale = 1.0;
  if (n > 0 && ZLM_getxx(task, ZLM_SOL_ITR, x.data()) != ZLM_RES_OK) return HUGE_VAL;
  std::vector<int32_t> sub(static_cast<size_t>(std::max(m, 1)));
  std::vector<double> val(static_cast<size_t>(std::max(m, 1)));
  for (int32_t j = 0; j < n; ++j) {
    int32_t nz = 0;
    if (ZLM_getacol(task, j, &nz, sub.data(), val.data()) != ZLM_RES_OK) return HUGE_VAL;
    for (int32_t k = 0; k < nz; ++k) ax[sub[k]] += val[k] * x[j];
  }
  double b = 0.0, viol = 0.0;
  auto take = [&](int32_t bk, double l, double u, double v, bool root) {
    if (haslower(bk) && std::isfinite(l)) {
      b = std::max(b, root ? std::sqrt(std::fabs(l)) : std::fabs(l));
      if (!root) viol = std::max(viol, l - v);
    }
    if (hasupper(bk) && std::isfinite(u)) {
      b = std::max(b, root ? std::sqrt(std::fabs(u)) : std::fabs(u));
      if (!root) viol = std::max(viol, v - u);
    }
  };
  for (int32_t i = 0; i < m; ++i) {
    int64_t count = 0;
    if (ZLM_getnumqconknz64(task, i, &count) != ZLM_RES_OK) return HUGE_VAL;
    take(task->bkc[i], task->blc[i], task->buc[i], ax[i], count > 0);
  }
  for (int32_t j = 0; j < n; ++j) take(task->bkx[j], task->blx[j], task->bux[j], x[j], false);
  *scale = 1.0 + b;
  return viol;
}

// The primal violation of the stored interior solution against the
// tolerance tol: the largest of all rows and bounds relative to boundscale,
// and that of the linear rows and bounds relative to their own norm (see
// linearviolation).
double primalratio(zlmtaskt *task, const qomeasuret &got, double tol)
{
  double scale = 1.0;
  const double lin = linearviolation(task, &scale);
  return std::max(got.pviol / (tol * boundscale(task)), lin / (tol * scale));
}

// The relative gap tolerance of the checks of an optimal answer (see
// zolmaco_neargaptol) with the quadratic tolerances; factor receives the
// near factor, the one set for a stalled run and at least the default for
// a converged one.
double gaptolerance(zlmtaskt *task, bool stalled, double *factor)
{
  return zolmaco_neargaptol(zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_REL_GAP),
                            zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_PFEAS),
                            zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_DFEAS),
                            zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_NEAR_REL), stalled,
                            factor);
}

// Whether the stored interior solution meets the quadratic tolerances
// widened by the near-optimality factor, primal violation and gap (the
// dual is judged by the callers, see zolmaqo_optimize). A run that
// converged met the ordinary exit test on the conic form and is held to at
// least the default factor: at a factor of 1 the change of norms alone made
// converged answers of QAFIRO and CVXQP1_S unknown.
bool meetsneartolerances(zlmtaskt *task, bool stalled)
{
  double near = 1.0;
  const double tolg = gaptolerance(task, stalled, &near);
  const double tolp = near * zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_PFEAS);
  const qomeasuret got = measure(task);
  return primalratio(task, got, tolp) <= 1.0 && got.gap <= near * tolg;
}

// The ratios of the stored interior solution's violations and gap to the
// run's own quadratic tolerances: the largest primal violation against
// tol_pfeas (1 + the largest finite bound, see boundscale), the largest
// dual violation against tol_dfeas (1 + |c| + |Q x|, see reducedcostscale)
// and the gap relative to 1 + the smaller objective against tol_rel_gap;
// infinite when a measure is not available.
qomeasuret toleranceratios(zlmtaskt *task)
{
  qomeasuret ratio;
  const double dualscale = reducedcostscale(task);
  if (!(dualscale > 0.0)) return ratio;
  const qomeasuret got = measure(task);
  ratio.pviol = primalratio(task, got, zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_PFEAS));
  ratio.dviol = got.dviol / (zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_DFEAS) * dualscale);
  // The gap as the optimizer's termination test measures it, against the
  // gap tolerance lifted to the feasibility level (see zolmaco_neargaptol):
  // the task's gap moves with the violations the feasibility tolerances
  // allow, so a tightened gap tolerance (1e-12) is asked of the run, not of
  // its answer on the task.
  const double gap =
      std::fabs(got.pobj - got.dobj) / (std::min(std::fabs(got.pobj), std::fabs(got.dobj)) + 1.0);
  double factor = 1.0;
  ratio.gap = gap / gaptolerance(task, false, &factor);
  return ratio;
}

// Whether a solution that a stalled run calls optimal has a dual that holds
// on the quadratic problem itself. Its largest dual violation (the
// reduced-cost equation c + Qx - A'y - s and the signs of the bound duals)
// is compared with what an optimal point can show there: the error of Qx
// through the epigraph cone is of the order of the square root of the final
// complementarity (see above), so sqrt(tol_dfeas) relative to
// 1 + |c| + |Qx| (largest entries); the optimal answer's own test in
// zolmaqo_optimize (maprelax times tol_dfeas) is the tighter one at the
// default tolerances and holds as well. A converged run is not judged here
// unless its answer was changed into one that passes the optimality test
// (see zolmaqo_mapsolution). At a
// stall the conic form met only its widened tolerances, and a dual that is
// off makes the near test's gap meaningless: the two objectives need not
// enclose the optimum, so the primal objective can be far from it while the
// gap is small. An answer of the conic dual is held to tol_dfeas itself:
// its bound and row duals are the run's primal point, and its variables
// have been moved onto the epigraph's duals, so no square-root error is
// left to allow for (CVXQP2_M's stalled dual form, 1e-3 off in its
// equations with a gap of 5e-9, had its objective 1.3e-6 off; CONT-050's,
// 1e-9 off, had it right to 2e-8).
bool stalleddualholds(zlmtaskt *task, bool solveddual)
{
  const qomeasuret got = measure(task);
  const double tol = zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_DFEAS);
  return got.dviol <= (solveddual ? tol : std::sqrt(tol)) * reducedcostscale(task);
}

// The quadratic rows that hold at an answer, each with the curvature part
// Q_i x of its gradient at the answer's x (in the task's terms) by variable.
struct qoquadgrads {
  std::vector<int32_t> rows;
  std::vector<std::vector<int32_t>> var;
  std::vector<std::vector<double>> val;
  std::vector<char> moves;  // per variable (when given): moves whatever its bounds' test says
};

// The subspace in which a move of the task's variables leaves the
// constraints that hold at the answer as they are: a variable at one of its
// bounds (its distance to the bound no larger than the bound's dual) does
// not move, and the others move in the null space of the rows that hold
// (equality rows, and rows at a bound by the same test). With W the moving
// variables and A those rows, multipliers(v) solves (A W A') z = A W v and
// project(v) makes v <- W v - W A' z. The duals are compared in the task's
// terms (the answer's duals times dscale). Without rows that hold, or when
// the product A W A' would be too large to form, the projection only holds
// the variables at their bounds (ready() false).
struct qoprojector {
  zlmtaskt *task = nullptr;
  const qoconict *prob = nullptr;
  std::vector<char> moving;
  std::vector<int32_t> pos;    // per task row: its place among the rows that hold, or -1
  std::vector<double> target;  // per row that holds: the bound it holds at
  std::vector<int32_t> rowat;  // per row that holds: its task row
  int32_t count = 0;
  // A by columns over the rows that hold (their places): a_ij, and for a
  // quadratic row that holds its gradient a_ij + (Q_i x)_j.
  std::vector<int64_t> gptr;
  std::vector<int32_t> grow;
  std::vector<double> gval;
  qofactort *factor = nullptr;
  bool haverows = false;

  ~qoprojector()
  {
    if (factor) zolmaqo_freefactor(task, &factor);
  }
  bool ready() const { return haverows; }

  // Builds the projection once: later calls keep the first one's activity
  // test (made on the run's own answer, whose changes keep the rows and
  // bounds that hold as they are).
  // hold (empty, per task variable, or per task variable and then per task
  // row) adds the variables with a nonzero entry to those that do not move
  // and the rows with one to those that hold, whatever the activity test
  // says (see zolmaqo_mapsolution). quad (when given) adds the quadratic
  // rows that hold with their gradients at the answer's x (see
  // quadraticgradients).
  int32_t build(zlmtaskt *t, const qoconict &p, const qosolutiont &sol, double dscale,
                const std::vector<char> &hold = {}, const qoquadgrads *quad = nullptr)
  {
    if (task) return 0;
    task = t;
    prob = &p;
    const int32_t m = task->numcon, n = task->numvar;
    moving.assign(static_cast<size_t>(n), 0);
    for (int32_t j = 0; j < n; ++j) {
      const int32_t bk = p.bkx[j];
      moving[j] = !((haslower(bk) && sol.xx[j] - p.blx[j] <= dscale * sol.slx[j]) ||
                    (hasupper(bk) && p.bux[j] - sol.xx[j] <= dscale * sol.sux[j]));
      if (quad && !quad->moves.empty() && quad->moves[j]) moving[j] = 1;
      if (!hold.empty() && hold[j]) moving[j] = 0;
    }
    const bool holdrows = hold.size() == static_cast<size_t>(n) + static_cast<size_t>(m);
    pos.assign(static_cast<size_t>(m), -1);
    // A quadratic row's gradient is not its conic row (a_i and the cone's
    // t): such a row moves with neither x nor its dual here.
    for (int32_t i = 0; i < m; ++i) {
      if (p.conemap[i + 1] != 0) continue;
      const int32_t bk = p.bkc[i];
      const bool atlower = haslower(bk) && sol.xc[i] - p.blc[i] <= dscale * sol.slc[i];
      if (bk == ZLM_BK_FX || atlower || (holdrows && hold[n + i]) ||
          (hasupper(bk) && p.buc[i] - sol.xc[i] <= dscale * sol.suc[i])) {
        pos[i] = count++;
        rowat.push_back(i);
        target.push_back(bk == ZLM_BK_FX ? p.blc[i] : HUGE_VAL);
      }
    }
    if (quad)
      for (const int32_t i : quad->rows) {
        pos[i] = count++;
        rowat.push_back(i);
        target.push_back(HUGE_VAL);
      }
    if (count == 0) return 0;
    gradients(quad);
    int64_t pairs = 0, entries = 0;
    for (int32_t j = 0; j < n; ++j) {
      entries += p.ptre[j] - p.ptrb[j];
      if (!moving[j]) continue;
      const int64_t k = gptr[j + 1] - gptr[j];
      pairs += k * (k + 1) / 2;
    }
    if (pairs > 16 * (entries + count) + 1000000) return 0;
    std::vector<int32_t> hi, hj;
    std::vector<double> hv;
    hi.reserve(static_cast<size_t>(pairs));
    hj.reserve(static_cast<size_t>(pairs));
    hv.reserve(static_cast<size_t>(pairs));
    for (int32_t j = 0; j < n; ++j) {
      if (!moving[j]) continue;
      for (int64_t e = gptr[j]; e < gptr[j + 1]; ++e)
        for (int64_t f = gptr[j]; f <= e; ++f) {
          hi.push_back(std::max(grow[e], grow[f]));
          hj.push_back(std::min(grow[e], grow[f]));
          hv.push_back(gval[e] * gval[f]);
        }
    }
    std::vector<int32_t> si, sj;
    std::vector<double> sv;
    mergetriplets(hi, hj, hv, si, sj, sv);
    if (sv.empty()) return 0;
    if (const int32_t r = zolmaqo_makefactor(task, count, static_cast<int64_t>(sv.size()), &factor))
      return r;
    int32_t ispsd = 0;
    double maxpert = 0.0;
    const int32_t r = zolmaqo_factorq(factor, 1e-12, 1e-14, count, static_cast<int64_t>(sv.size()),
                                      si.data(), sj.data(), sv.data(), &ispsd, &maxpert);
    haverows = r == 0 && ispsd;
    return r;
  }

  bool held(int32_t row) const { return row < static_cast<int32_t>(pos.size()) && pos[row] >= 0; }

  // The columns of A over the rows that hold, each in the order of the
  // conic column's entries, a quadratic row's (Q_i x)_j added to its a_ij
  // or after them.
  void gradients(const qoquadgrads *quad)
  {
    const qoconict &p = *prob;
    const int32_t n = task->numvar;
    std::vector<std::vector<std::pair<int32_t, double>>> extra;
    if (quad) {
      extra.resize(static_cast<size_t>(n));
      for (size_t r = 0; r < quad->rows.size(); ++r)
        for (size_t e = 0; e < quad->var[r].size(); ++e)
          extra[quad->var[r][e]].emplace_back(pos[quad->rows[r]], quad->val[r][e]);
    }
    gptr.assign(static_cast<size_t>(n) + 1, 0);
    std::vector<int64_t> at(static_cast<size_t>(count), -1);  // per place: its entry in column j
    for (int32_t j = 0; j < n; ++j) {
      for (int64_t e = p.ptrb[j]; e < p.ptre[j]; ++e)
        if (held(p.sub[e])) {
          at[pos[p.sub[e]]] = static_cast<int64_t>(grow.size());
          grow.push_back(pos[p.sub[e]]);
          gval.push_back(p.val[e]);
        }
      if (quad)
        for (const auto &[r, v] : extra[j]) {
          if (at[r] >= gptr[j]) {
            gval[at[r]] += v;
          } else {
            grow.push_back(r);
            gval.push_back(v);
          }
        }
      gptr[j + 1] = static_cast<int64_t>(grow.size());
    }
  }

  std::vector<double> multipliers(const std::vector<double> &v) const
  {
    std::vector<double> b(static_cast<size_t>(count), 0.0);
    if (!haverows) return b;
    for (size_t j = 0; j < moving.size(); ++j) {
      if (!moving[j]) continue;
      for (int64_t e = gptr[j]; e < gptr[j + 1]; ++e) b[grow[e]] += gval[e] * v[j];
    }
    return solve(b);
  }

  // The least move W A' z of the moving variables that puts the rows that
  // hold at their bounds: (A W A') z = the rows' distances from them at x.
  std::vector<double> ontorows(const std::vector<double> &x) const
  {
    std::vector<double> dx(moving.size(), 0.0);
    if (!haverows) return dx;
    std::vector<double> b(target);
    for (size_t j = 0; j < moving.size(); ++j)
      for (int64_t e = gptr[j]; e < gptr[j + 1]; ++e) b[grow[e]] -= gval[e] * x[j];
    for (double &v : b)
      if (!std::isfinite(v)) v = 0.0;
    const std::vector<double> z = solve(b);
    for (size_t j = 0; j < moving.size(); ++j) {
      if (!moving[j]) continue;
      for (int64_t e = gptr[j]; e < gptr[j + 1]; ++e) dx[j] += gval[e] * z[grow[e]];
    }
    return dx;
  }

  // z with (A W A') z = b.
  std::vector<double> solve(const std::vector<double> &b) const
  {
    std::vector<double> rhs(b), z(static_cast<size_t>(count), 0.0);
    int32_t rows = 0;
    int32_t *rowvar = nullptr, *col = nullptr;
    int64_t *ptr = nullptr;
    double *val = nullptr;
    zolmaqo_getfactor(factor, &rows, &rowvar, &ptr, &col, &val);
    std::vector<double> w(static_cast<size_t>(rows), 0.0);
    forwardsolve(rows, ptr, col, val, rhs.data(), w.data());
    backsolve(rows, ptr, col, val, w.data(), z.data());
    return z;
  }

  void project(std::vector<double> &v) const
  {
    const std::vector<double> z = multipliers(v);
    for (size_t j = 0; j < moving.size(); ++j) {
      if (!moving[j]) {
        v[j] = 0.0;
        continue;
      }
      if (!haverows) continue;
      for (int64_t e = gptr[j]; e < gptr[j + 1]; ++e) v[j] -= gval[e] * z[grow[e]];
    }
  }
};

// Puts a correction d (in the task's terms) of the reduced costs into the
// duals of a bound or row that holds, in the answer's terms (divided by
// dscale), where the signs allow it: into the lower side's dual when that
// one leads, else into the upper side's. The dual of a fixed bound or an
// equality row has no sign: it takes all of d, and its two sides are its
// positive and negative parts again.
void sharedual(double dscale, double l, double u, double d, double &dl, double &du, bool fixed)
{
  if (fixed) {
    const double v = l - u + d / dscale;
    dl = std::max(v, 0.0) - l;
    du = std::max(-v, 0.0) - u;
  } else if (l >= u && l + d / dscale >= 0.0)
    dl = d / dscale;
  else if (u > l && u - d / dscale >= 0.0)
    du = -d / dscale;
}

// A change of the answer: a move dx of the task's variables and the changes
// of the bound duals (dsl, dsu, per variable) and row duals (dslc, dsuc, per
// task row), in the answer's terms.
struct qomovet {
  std::vector<double> dx, dsl, dsu, dslc, dsuc;
};

// Takes a residual r of the reduced costs c + Q x - A'y - s_l + s_u (in the
// task's terms, negated for a maximization as the conic problem is) into the duals of mv: the rows
// that hold take the least-squares part of r on the moving variables (qoprojector's multipliers),
// and each variable takes what is left on it into a bound's dual, where the signs allow it
// (sharedual). mv's dual changes must be zero on entry.
void absorbduals(const zlmtaskt *task, const qoconict &prob, const qosolutiont &sol,
                 const qoprojector &proj, double dscale, std::vector<double> r, qomovet &mv,
                 std::vector<double> *left = nullptr)
{
  const int32_t m = task->numcon, n = task->numvar;
  if (proj.ready()) {
    const std::vector<double> z = proj.multipliers(r);
    // A quadratic row is an equality of the conic form, its dual signed as
    // the task's row asks (see quadraticgradients).
    for (int32_t i = 0; i < m; ++i)
      if (proj.held(i))
        sharedual(dscale, sol.slc[i], sol.suc[i], z[proj.pos[i]], mv.dslc[i], mv.dsuc[i],
                  prob.conemap[i + 1] != 0 ? task->bkc[i] == ZLM_BK_FX : prob.bkc[i] == ZLM_BK_FX);
    // What the rows took, as it was taken (a sign may have refused a share).
    for (int32_t j = 0; j < n; ++j)
      for (int64_t e = proj.gptr[j]; e < proj.gptr[j + 1]; ++e) {
        const int32_t i = proj.rowat[proj.grow[e]];
        r[j] -= proj.gval[e] * dscale * (mv.dslc[i] - mv.dsuc[i]);
      }
  }
  // A side without a bound takes nothing (a free variable none at all).
  for (int32_t j = 0; j < n; ++j) {
    const int32_t bk = prob.bkx[j];
    if (bk == ZLM_BK_FR) continue;
    sharedual(dscale, sol.slx[j], sol.sux[j], r[j], mv.dsl[j], mv.dsu[j], bk == ZLM_BK_FX);
    if (bk == ZLM_BK_UP) mv.dsl[j] = 0.0;
    if (bk == ZLM_BK_LO) mv.dsu[j] = 0.0;
  }
  if (!left) return;
  left->assign(static_cast<size_t>(n), 0.0);
  for (int32_t j = 0; j < n; ++j)
    if (mv.dsl[j] == 0.0 && mv.dsu[j] == 0.0) (*left)[j] = r[j];
}

// The scale e of the objective's cone in an answer whose rows carry no cone
// of their own: 1 in the rotated cone (u = 1 and the dual's t entry 1) and
// t in the norm form's cone (t, y), where the optimum has y = -t s_y; 0
// when the objective has no cone or a row has one.
double epigraphscale(const zlmtaskt *task, const qoconict &prob, const qosolutiont &sol)
{
  if (prob.conemap[0] == 0) return 0.0;
  for (int32_t i = 0; i < task->numcon; ++i)
    if (prob.conemap[i + 1] != 0) return 0.0;
  const afcocot *cones = prob.cones;
  const int32_t k = prob.conemap[0] - 1;
  return prob.normflag ? sol.xx[cones->members[cones->offset[k]]] : 1.0;
}

// The rows F of the objective's epigraph, y = F x, by rows (each row's pivot
// first) with the dual s_y of each row. For a term with its own rows, F is
// the factor of the task's Q that the conic form was built from and s_y the
// rows' duals. For a term whose columns are placed in its cone (the cone
// holds w x_j, w = a f with f the factor's value and a the root of the
// objective scale) F is taken on the conic columns x~ = w x, where it is
// 1/a on each placed column, and s_y is the column's reduced cost on the
// conic problem (its cone dual): the move is then made on the conic
// columns, as the projection that keeps the rows that hold sees them.
struct epigraphrows {
  std::vector<int64_t> ptr{0};
  std::vector<int32_t> col;
  std::vector<double> val, sy;
  bool placed = false;
};

int32_t epigraphrows_get(zlmtaskt *task, const qoconict &prob, const qosolutiont &sol,
                         epigraphrows &f)
{
  const int32_t n = task->numvar;
  if (!prob.colscale.empty()) {
    if (prob.objrowcount != 0) return 0;
    const afcocot *cones = prob.cones;
    const int32_t k = prob.conemap[0] - 1;
    const double inva = 1.0 / std::sqrt(std::fabs(prob.objscale));
    for (int64_t t = 2; t < cones->dim[k]; ++t) {
      const int32_t j = static_cast<int32_t>(cones->members[cones->offset[k] + t]);
      if (j < 0 || j >= n) return 0;
      double z = prob.c[j] - sol.slx[j] + sol.sux[j];
      for (int64_t e = prob.ptrb[j]; e < prob.ptre[j]; ++e) z -= prob.val[e] * sol.y[prob.sub[e]];
      f.col.push_back(j);
      f.val.push_back(inva);
      f.ptr.push_back(static_cast<int64_t>(f.col.size()));
      f.sy.push_back(z);
    }
    f.placed = true;
    return 0;
  }
  if (prob.objrowcount < 1) return 0;
  int64_t nnz = 0;
  if (const int32_t r = ZLM_getnumqobjnz64(task, &nnz)) return r;
  if (nnz < 1) return 0;
  std::vector<int32_t> qi(static_cast<size_t>(nnz)), qj(static_cast<size_t>(nnz));
  std::vector<double> qv(static_cast<size_t>(nnz));
  int64_t got = 0;
  if (const int32_t r = ZLM_getqobj64(task, nnz, &got, qi.data(), qj.data(), qv.data())) return r;
  if (zolmadat_getobjsense(task) == ZLM_OBJECTIVE_SENSE_MAXIMIZE)
    for (double &v : qv) v = -v;
  qofactort *factor = nullptr;
  if (const int32_t r = zolmaqo_makefactor(task, n, got, &factor)) return r;
  int32_t ispsd = 0;
  double maxpert = 0.0;
  const int32_t r = zolmaqo_factorq(
      factor, zolmatask_getdou(task, ZLM_DPAR_SEMIDEFINITE_TOL_APPROX), task->atruncatetol, n, got,
      qi.data(), qj.data(), qv.data(), &ispsd, &maxpert);
  int32_t rows = 0;
  int32_t *rowvar = nullptr, *col = nullptr;
  int64_t *ptr = nullptr;
  double *val = nullptr;
  if (r == 0 && ispsd) zolmaqo_getfactor(factor, &rows, &rowvar, &ptr, &col, &val);
  if (r == 0 && ispsd && rows == prob.objrowcount) {
    f.ptr.assign(ptr, ptr + rows + 1);
    f.col.assign(col, col + ptr[rows]);
    f.val.assign(val, val + ptr[rows]);
    for (int32_t q = 0; q < rows; ++q) f.sy.push_back(sol.y[prob.objfirstrow + q]);
  }
  zolmaqo_freefactor(task, &factor);
  return r;
}

// The move dx of the task's variables towards F x = -s_y, s_y the duals of
// the rows y = F x (see the measures above for why the run's own x misses
// that after a solve of the conic dual; after one of the primal form x and
// s_y both carry an error of that order, and x pays for its error in F's
// range only with its square in the objective), with the
// changes of the bound duals (dsl, dsu, per variable) and row duals (dslc,
// dsuc, per task row) in the answer's terms. dx minimizes |F (x + dx) +
// s_y| within the moves that keep the bounds and rows that hold (see
// qoprojector), from the solution of the triangular system F dx = -s_y - F x
// (where nothing holds, F x = -s_y then holds exactly). The move serves an
// objective term, with its rows or with its columns placed in its cone (the
// move is then made on the conic columns, see epigraphrows), on a task
// without quadratic constraints. Returns 1 when a move is given, 0 when it
// does not apply, or a response code (negated) when a factorization failed.
int32_t dualform_move(zlmtaskt *task, const qoconict &prob, const qosolutiont &sol,
                      qoprojector &proj, qomovet &mv, const std::vector<char> &held = {})
{
  std::vector<double> &dx = mv.dx;
  const int32_t m = task->numcon, n = task->numvar;
  if (prob.conemap[0] == 0 || sol.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER ||
      sol.solsta == ZLM_SOL_STA_DUAL_INFEAS_CER || sol.solsta == ZLM_SOL_STA_PRIM_ILLPOSED_CER ||
      sol.solsta == ZLM_SOL_STA_DUAL_ILLPOSED_CER)
    return 0;
  // The rows hold a F x - y = 0 (a the root of the objective scale), so the
  // target is F x = -e s_y / a.
  const double e = epigraphscale(task, prob, sol);
  if (!(e > 0.0) || !std::isfinite(e)) return 0;
  const double a = std::sqrt(std::fabs(prob.objscale)) / e;
  // F by rows (each row's pivot first) and the epigraph's dual s_y of each.
  epigraphrows f;
  if (const int32_t r = epigraphrows_get(task, prob, sol, f)) return -r;
  const int32_t rows = static_cast<int32_t>(f.sy.size());
  if (rows == 0) return 0;
  const int64_t *ptr = f.ptr.data();
  const int32_t *col = f.col.data();
  const double *val = f.val.data();
  int32_t moved = 0;
  std::vector<double> w(static_cast<size_t>(rows), 0.0);
  for (int32_t q = 0; q < rows; ++q) {
    double fx = 0.0;
    for (int64_t p = ptr[q]; p < ptr[q + 1]; ++p) fx += val[p] * sol.xx[col[p]];
    w[q] = -f.sy[q] / a - fx;
  }
  dx.assign(static_cast<size_t>(n), 0.0);
  backsolve(rows, ptr, col, val, w.data(), dx.data());
  const double dscale = e / std::fabs(prob.objscale);
  if (const int32_t pr = proj.build(task, prob, sol, dscale, held)) return -pr;
  // R(d) = F'(F d - w), the change of the reduced costs c + Q x - A'y - s
  // on the quadratic problem (zero at F x = -s_y); conjugate gradients
  // minimize |F d - w|^2 over the moves the projection allows, from the
  // projected triangular solution, in at most 3n steps (n is the bound in
  // exact arithmetic; 50 steps left DUAL1's dual form short of its gap,
  // and GOULDQP2's needs several hundred), 2000 at most.
  auto residual = [&](const std::vector<double> &d, bool withw) {
    std::vector<double> fd(static_cast<size_t>(rows), 0.0), out(static_cast<size_t>(n), 0.0);
    for (int32_t q = 0; q < rows; ++q) {
      for (int64_t p = ptr[q]; p < ptr[q + 1]; ++p) fd[q] += val[p] * d[col[p]];
      if (withw) fd[q] -= w[q];
    }
    for (int32_t q = 0; q < rows; ++q)
      for (int64_t p = ptr[q]; p < ptr[q + 1]; ++p) out[col[p]] += val[p] * fd[q];
    return out;
  };
  auto dot = [](const std::vector<double> &u, const std::vector<double> &v) {
    double t = 0.0;
    for (size_t j = 0; j < u.size(); ++j) t += u[j] * v[j];
    return t;
  };
  proj.project(dx);
  // The rows that hold are put at their bounds as well (the dual run meets
  // them only to its dual tolerance); the steps below keep them there.
  const std::vector<double> dr = proj.ontorows(sol.xx);
  for (int32_t j = 0; j < n; ++j) dx[j] += dr[j];
  std::vector<double> g = residual(dx, true);
  proj.project(g);
  std::vector<double> dir(g);
  for (double &v : dir) v = -v;
  double gg = dot(g, g);
  const double gg0 = gg;
  // Rounding puts a floor under gg, and there the steps stop paying: the
  // run ends when a hundred steps have not cut the smallest gg by a
  // tenth.
  double best = gg, checkpoint = gg;
  for (int32_t it = 0; it < std::max(50, std::min(2000, 3 * n)) && gg > 1e-24 * gg0 && gg > 0.0;
       ++it) {
    if (it > 0 && it % 100 == 0) {
      if (best > 0.9 * checkpoint) break;
      checkpoint = best;
    }
    std::vector<double> qd = residual(dir, false);
    const double curv = dot(dir, qd);
    if (!(curv > 0.0)) break;
    const double alpha = gg / curv;
    for (int32_t j = 0; j < n; ++j) dx[j] += alpha * dir[j];
    proj.project(qd);
    for (int32_t j = 0; j < n; ++j) g[j] += alpha * qd[j];
    const double ggnew = dot(g, g);
    for (int32_t j = 0; j < n; ++j) dir[j] = -g[j] + (ggnew / gg) * dir[j];
    gg = ggnew;
    best = std::min(best, gg);
  }
  moved = 1;
  for (const double v : dx) moved = moved && std::isfinite(v);
  // What is left of R on the moving variables lies near the span of the
  // rows that hold: their duals take it, and each variable takes what is
  // left on it into a bound's dual, where the signs allow it. R is in the
  // conic problem's sense (the factor is the one of -Q for a maximization),
  // as the answer's duals are.
  mv.dsl.assign(static_cast<size_t>(n), 0.0);
  mv.dsu.assign(static_cast<size_t>(n), 0.0);
  mv.dslc.assign(static_cast<size_t>(m), 0.0);
  mv.dsuc.assign(static_cast<size_t>(m), 0.0);
  if (moved) absorbduals(task, prob, sol, proj, dscale, residual(mv.dx, true), mv);
  return moved;
}

// The answer with the share theta of the move dx: the variables and the
// activities of the task's rows.
qosolutiont movedanswer(zlmtaskt *task, const qoconict &prob, const qosolutiont &sol,
                        const qomovet &mv, double theta)
{
  qosolutiont moved = sol;
  const std::vector<double> &dx = mv.dx;
  for (int32_t j = 0; j < task->numvar; ++j) {
    moved.slx[j] += theta * mv.dsl[j];
    moved.sux[j] += theta * mv.dsu[j];
  }
  for (int32_t i = 0; i < task->numcon; ++i) {
    moved.slc[i] += theta * mv.dslc[i];
    moved.suc[i] += theta * mv.dsuc[i];
    moved.y[i] = moved.slc[i] - moved.suc[i];
  }
  for (int32_t j = 0; j < task->numvar; ++j) {
    if (dx[j] == 0.0) continue;
    moved.xx[j] += theta * dx[j];
    for (int64_t e = prob.ptrb[j]; e < prob.ptre[j]; ++e)
      if (prob.sub[e] < task->numcon) moved.xc[prob.sub[e]] += prob.val[e] * theta * dx[j];
  }
  return moved;
}

// The answer with the task's variables that lie outside their bounds put on
// them, the activities of the task's linear rows following (the conic
// form's own rows y = F x are left: the task does not see them). A point
// the run accepted can leave a variable outside a bound by more than its
// residuals show: presolve's doubleton blocks give the kept variable the
// bounds of the eliminated one scaled by the ratio of their coefficients
// (down to 1e-4), so a bound residual of 1e-10 on the kept one puts the
// eliminated one 1e-6 past its bound (CVXQP1_S, primal form, under the
// Nehalem kernels). Sets moved when a variable moved.
qosolutiont boundedanswer(const zlmtaskt *task, const qoconict &prob, const qosolutiont &sol,
                          bool &moved)
{
  qosolutiont b = sol;
  moved = false;
  for (int32_t j = 0; j < task->numvar; ++j) {
    const int32_t bk = prob.bkx[j];
    double x = sol.xx[j];
    if (haslower(bk) && x < prob.blx[j])
      x = prob.blx[j];
    else if (hasupper(bk) && x > prob.bux[j])
      x = prob.bux[j];
    const double dx = x - sol.xx[j];
    if (dx == 0.0) continue;
    moved = true;
    b.xx[j] = x;
    for (int64_t e = prob.ptrb[j]; e < prob.ptre[j]; ++e)
      if (prob.sub[e] < task->numcon) b.xc[prob.sub[e]] += prob.val[e] * dx;
  }
  return b;
}

// Triplets (row, column, value) of a sparse matrix, repeats allowed.
struct qotriplets {
  std::vector<int32_t> i, j;
  std::vector<double> v;
  void add(int32_t r, int32_t c, double value)
  {
    i.push_back(r);
    j.push_back(c);
    v.push_back(value);
  }
};

// A sparse matrix by rows: row r holds the (col, val) pairs ptr[r] ..
// ptr[r+1]-1, ordered by column, no column twice.
struct qorows {
  std::vector<int64_t> ptr;
  std::vector<int32_t> col;
  std::vector<double> val;
};

// The matrix of nrows rows that the triplets give, repeats summed.
qorows rowsoftriplets(int32_t nrows, const qotriplets &t)
{
  qorows r;
  std::vector<int32_t> si;
  mergetriplets(t.i, t.j, t.v, si, r.col, r.val);
  r.ptr.assign(static_cast<size_t>(nrows) + 1, 0);
  for (const int32_t i : si) ++r.ptr[static_cast<size_t>(i) + 1];
  std::partial_sum(r.ptr.begin(), r.ptr.end(), r.ptr.begin());
  return r;
}

// The lower triangle of one quadratic term of the task (the objective's for
// row -1) read and applied at x: weight * Q added to h (both triangles) and
// weight * Q x into g, each when given; touched (when given) receives the
// variables of Q's entries. g takes Q x in extended precision and is
// rounded once (see zolmasol_accumqx): the clean-up's residuals c + Q x -
// A'y are the right-hand sides of its steps, and where Q nearly
// annihilates x the double sum of Q x carries the rounding of its terms
// into them. A QP with Q = 1e9 B'B (ten variables of order 20, B x nearly
// 0 at the optimum) had terms of Q x of 1.7e11, whose double rounding
// (up to 3.7e-5) is 24 times the allowance of its reduced costs: the
// steps ended on points 1.6e-11 off the optimum whose reduced costs no
// dual met to the tolerances, and it ended unknown in every form.
int32_t addquadratic(zlmtaskt *task, int32_t row, double weight, const std::vector<double> &x,
                     qotriplets *h, std::vector<double> *g, std::vector<int32_t> *touched = nullptr)
{
  int64_t count = 0;
  if (const int32_t r =
          row < 0 ? ZLM_getnumqobjnz64(task, &count) : ZLM_getnumqconknz64(task, row, &count))
    return r;
  if (count < 1) return 0;
  std::vector<int32_t> qi(static_cast<size_t>(count)), qj(static_cast<size_t>(count));
  std::vector<double> qv(static_cast<size_t>(count));
  int64_t got = 0;
  if (const int32_t r =
          row < 0 ? ZLM_getqobj64(task, count, &got, qi.data(), qj.data(), qv.data())
                  : ZLM_getqconk64(task, row, count, &got, qi.data(), qj.data(), qv.data()))
    return r;
  if (g) {
    std::vector<long double> acc(g->begin(), g->end());
    zolmasol_accumqx(got, qi.data(), qj.data(), qv.data(), weight, x.data(), acc.data());
    for (size_t j = 0; j < acc.size(); ++j) (*g)[j] = static_cast<double>(acc[j]);
  }
  for (int64_t t = 0; t < got; ++t) {
    const int32_t i = qi[t], j = qj[t];
    const double v = weight * qv[t];
    if (h) {
      h->add(i, j, v);
      if (i != j) h->add(j, i, v);
    }
    if (touched) {
      touched->push_back(i);
      touched->push_back(j);
    }
  }
  return 0;
}

// The factor e of an answer's duals: the objective cone's t in the norm
// form (outside a primal certificate), else 1; the task's duals are the
// answer's times e / objscale (negated for a maximization).
double answerscale(const qoconict &prob, const qosolutiont &sol)
{
  if (!prob.normflag || sol.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER ||
      sol.solsta == ZLM_SOL_STA_PRIM_ILLPOSED_CER || prob.conemap[0] == 0)
    return 1.0;
  const afcocot *cones = prob.cones;
  return sol.xx[cones->members[cones->offset[prob.conemap[0] - 1]]];
}

bool quadraticgradients(zlmtaskt *task, const qoconict &prob, const qosolutiont &sol, double dscale,
                        qoquadgrads &quad);

// After a solve of the primal form: a correction of the duals (dsl, dsu,
// dslc, dsuc in the answer's terms; dx zero) that takes up the reduced costs
// R = c + Q x - A'y - s_l + s_u left on the quadratic problem. The run's
// duals satisfy their equations with the dual s_y of the epigraph cone in
// place of F x, and the two agree only to the square root of the cone's
// final complementarity (see the measures above), times |F|: Q x = F'F x
// then misses -F's_y by far more than the run's tolerance, also after the
// move of x towards F x = -s_y (dualform_move) where the rows and bounds
// that hold stop it. With Q x from the task's own Q, the rows that hold
// take the least-squares part of R on the moving variables (qoprojector's
// multipliers), and each variable takes what is left of R on it into a
// bound's dual, where the signs allow it. The correction serves an optimal
// answer with an objective term (on a problem with no column placed in the
// cone: see plainconic); with
// quadratic rows R holds their terms -y_i Q_i x as well (y_i their duals,
// Q_i from the task). Without quadrows their duals stay as they are (the
// rows that hold are the linear ones); with it the quadratic rows that
// hold take their share as well, each along its gradient a_i + Q_i x (see
// quadraticgradients), as the Lagrangian's gradient c + Q x - sum_i y_i
// (a_i + Q_i x) - s_l + s_u has it. Generated QCQPs with a planted optimum
// whose runs without presolve ended optimal in the primal form with the
// reduced costs 45 times the allowance off got corrections on the linear
// rows alone that left them further off (up to 1400 times), and ended
// unknown; with the quadratic rows' shares they meet the final test at the
// planted objective. proj serves the correction without quadrows (one
// with them builds its own projections). Returns 1 when a correction is
// given, 0 when it does not apply, or a response code (negated) when a
// factorization failed.
int32_t primalform_duals(zlmtaskt *task, const qoconict &prob, const qosolutiont &sol,
                         qoprojector &proj, qomovet &mv, bool quadrows = false)
{
  const int32_t m = task->numcon, n = task->numvar;
  if (sol.solveddual || sol.solsta != ZLM_SOL_STA_OPTIMAL || prob.conemap[0] == 0 ||
      !prob.colscale.empty())
    return 0;
  // The residual is taken in the conic problem's sense, as the answer's
  // duals are: c + Q x of a maximization enters negated.
  const double sense = zolmadat_getobjsense(task) == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  const double dscale = answerscale(prob, sol) / prob.objscale;  // answer's -> task's duals
  if (!(dscale > 0.0) || !std::isfinite(dscale)) return 0;
  std::vector<double> r(static_cast<size_t>(n), 0.0);
  int64_t nnz = 0;
  if (n > 0 && ZLM_getc(task, r.data()) != ZLM_RES_OK) return 0;
  if (ZLM_getnumqobjnz64(task, &nnz) != ZLM_RES_OK || nnz < 1) return 0;
  std::vector<int32_t> qi(static_cast<size_t>(nnz)), qj(static_cast<size_t>(nnz));
  std::vector<double> qv(static_cast<size_t>(nnz));
  int64_t got = 0;
  if (ZLM_getqobj64(task, nnz, &got, qi.data(), qj.data(), qv.data()) != ZLM_RES_OK) return 0;
  for (int64_t t = 0; t < got; ++t) {
    r[qi[t]] += qv[t] * sol.xx[qj[t]];
    if (qi[t] != qj[t]) r[qj[t]] += qv[t] * sol.xx[qi[t]];
  }
  for (int32_t j = 0; j < n; ++j) {
    r[j] *= sense;
    r[j] -= dscale * (sol.slx[j] - sol.sux[j]);
    for (int64_t p = prob.ptrb[j]; p < prob.ptre[j]; ++p)
      if (prob.sub[p] < m) r[j] -= prob.val[p] * dscale * sol.y[prob.sub[p]];
  }
  const std::vector<double> x(sol.xx.begin(), sol.xx.begin() + n);
  for (int32_t i = 0; i < m; ++i)
    if (prob.conemap[i + 1] != 0 && sol.y[i] != 0.0)
      if (addquadratic(task, i, -dscale * sol.y[i], x, nullptr, &r) != ZLM_RES_OK) return 0;
  qoquadgrads quad;
  if (quadrows && (!quadraticgradients(task, prob, sol, dscale, quad) || quad.rows.empty()))
    return 0;
  // With the quadratic rows the projection is made again, up to three
  // times, with the variables at a bound whose share of r their bound's
  // sign refuses (by more than tol_dfeas) among those that move: their
  // reduced costs are then taken up by the rows as well.
  const double dualtol =
      zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_DFEAS) * reducedcostscale(task);
  for (int32_t round = 0;; ++round) {
    qoprojector own;
    qoprojector &pj = quadrows ? own : proj;
    if (const int32_t pr = pj.build(task, prob, sol, dscale, {}, quadrows ? &quad : nullptr))
      return -pr;
    mv.dx.assign(static_cast<size_t>(n), 0.0);
    mv.dsl.assign(static_cast<size_t>(n), 0.0);
    mv.dsu.assign(static_cast<size_t>(n), 0.0);
    mv.dslc.assign(static_cast<size_t>(m), 0.0);
    mv.dsuc.assign(static_cast<size_t>(m), 0.0);
    std::vector<double> left;
    absorbduals(task, prob, sol, pj, dscale, r, mv, quadrows ? &left : nullptr);
    if (!quadrows || round == 3) break;
    if (quad.moves.empty()) quad.moves.assign(static_cast<size_t>(n), 0);
    bool more = false;
    for (int32_t j = 0; j < n; ++j)
      if (!pj.moving[j] && std::fabs(left[j]) > dualtol) {
        quad.moves[j] = 1;
        more = true;
      }
    if (!more) break;
  }
  for (const double v : mv.dsl)
    if (!std::isfinite(v)) return 0;
  for (const double v : mv.dslc)
    if (!std::isfinite(v)) return 0;
  for (const double v : mv.dsu)
    if (!std::isfinite(v)) return 0;
  for (const double v : mv.dsuc)
    if (!std::isfinite(v)) return 0;
  return 1;
}

// The factor of a Newton system kept for the next step: the steps of one
// answer change K only by the change of x and the duals, and the factor of
// the last K serves the next one as long as the refinement against the new
// K converges with it (see solvesparse). key tells the variables and rows
// of the system: a system over others is factored anew. work counts the
// elimination work of the factorizations made (entries touched by the
// eliminations and the pivot searches); the steps of one answer stop when
// a factorization would take it past 2e9 (about two seconds; CONT-050 in a
// ball, 5000 rows, takes 2.6e8). With equilibrate set, a system whose
// shifted factors stall is factored once more equilibrated (see
// solvesparse); scale, when not empty, is the D of a factor of D K D (see
// equilibration).
struct qonewtonfactor {
  lut *lu = nullptr;
  std::vector<int32_t> key;
  std::vector<double> scale;
  bool equilibrate = false;
  double work = 0.0;
  static constexpr double maxwork = 2e9;
  qonewtonfactor() = default;
  qonewtonfactor(const qonewtonfactor &) = delete;
  qonewtonfactor &operator=(const qonewtonfactor &) = delete;
  ~qonewtonfactor() { ludat_free(&lu); }
};

// The factorization of K + delta I into f (by rows, delta on the diagonal),
// or of D K D + delta I with scale D given: true when done, false when the
// elimination would take f past its work limit (see qonewtonfactor) or its
// storage could not be had. The step is a refinement of an answer the run
// gave: without room for its factor the answer stays as it is.
bool factorshifted(zlmtaskt *task, int32_t dim, const qorows &k, double delta, qonewtonfactor &f,
                   const std::vector<double> &scale = {})
{
  const int64_t nnz = k.ptr[static_cast<size_t>(dim)];
  ludat_free(&f.lu);
  f.key.clear();
  f.scale = scale;
  int32_t res = ludat_create(task->sys, dim, dim, &f.lu);
  if (res != LU_RES_OK) {
    ludat_free(&f.lu);
    return false;
  }
  lut *lu = f.lu;
  ludat_putstatsflag(lu, 0);
  ludat_puttol(lu, LU_TOL_DROP, 0.0);
  ludat_puttol(lu, LU_TOL_ABSPIV, 1e-3 * delta);
  const double allowed = qonewtonfactor::maxwork - f.work;
  if (!(allowed > 0.0)) {
    ludat_free(&f.lu);
    return false;
  }
  ludat_putmaxwork(lu, 1, static_cast<uint64_t>(allowed));
  int64_t ilen = 0, dlen = 0;
  lufac_worksizes64(dim, dim, &ilen, &dlen);
  std::vector<int32_t> iwork(static_cast<size_t>(ilen) + 1);
  std::vector<double> dwork(static_cast<size_t>(dlen) + 1);
  int64_t capacity = 4 * (nnz + dim) + 1;
  res = LU_RES_STORAGE;  // until a factorization ran
  for (int32_t attempt = 0; attempt < 8; ++attempt) {
    if (capacity > std::numeric_limits<int32_t>::max()) break;
    res = ludat_resize(__FILE__, __LINE__, lu, static_cast<int32_t>(capacity));
    if (res == LU_RES_OK) res = ludat_startinput(lu);
    for (int32_t r = 0; r < dim && res == LU_RES_OK; ++r) {
      bool diag = false;
      for (int64_t e = k.ptr[r]; e < k.ptr[r + 1] && res == LU_RES_OK; ++e) {
        const bool onit = k.col[e] == r;
        diag = diag || onit;
        const double v = scale.empty() ? k.val[e] : scale[r] * k.val[e] * scale[k.col[e]];
        res = ludat_putelement(lu, onit ? v + delta : v, r, k.col[e]);
      }
      if (!diag && res == LU_RES_OK) res = ludat_putelement(lu, delta, r, r);
    }
    if (res == LU_RES_OK) res = lufac_factor(lu, nullptr, ilen, iwork.data(), dlen, dwork.data());
    if (res != LU_RES_STORAGE && res != LU_RES_CALLBACKCOUNTS) break;
    int32_t needed = 0;
    ludat_getneededcapacity(lu, &needed);
    capacity = std::max<int64_t>(2 * capacity, needed);
  }
  bigint used;
  bigint_copy(&used, &lu->cur[LUW_FACTORPIVOT].work);
  bigint_add(&used, &lu->cur[LUW_FACTORSEARCH].work);
  f.work += bigint_todouble(&used);
  int32_t rank = 0;
  if (res == LU_RES_OK) ludat_getrank(lu, &rank);
  if (res == LU_RES_OK && rank == dim) return true;
  ludat_free(&f.lu);
  return false;
}

// A symmetric scaling D of K (by rows, of dimension dim) that brings the
// largest entry of each row and column of D K D near 1: ten passes that
// divide row and column r by the root of row r's largest entry (Ruiz's
// equilibration; K's pattern of magnitudes is symmetric).
std::vector<double> equilibration(int32_t dim, const qorows &k)
{
  std::vector<double> d(static_cast<size_t>(dim), 1.0), big(static_cast<size_t>(dim));
  for (int32_t pass = 0; pass < 10; ++pass) {
    for (int32_t r = 0; r < dim; ++r) {
      big[r] = 0.0;
      for (int64_t e = k.ptr[r]; e < k.ptr[r + 1]; ++e)
        big[r] = std::max(big[r], std::fabs(d[r] * k.val[e] * d[k.col[e]]));
    }
    for (int32_t r = 0; r < dim; ++r)
      if (big[r] > 0.0 && std::isfinite(big[r])) d[r] /= std::sqrt(big[r]);
  }
  return d;
}

// Solves K d = b for K = [H -G'; G 0] of dimension dim (by rows, H
// positive semidefinite) by the sparse LU of the basis factorizations. The
// factor is that of K + delta I (delta 1e-10 of K's largest entry), which
// is nonsingular however singular H or dependent the rows G are
// (x'(K + delta I)x = x'Hx + delta |x|^2), and refinement against K itself
// (up to twenty steps, while the residual falls) takes out the shift where
// K d = b has a solution. The refinement cuts the error along an
// eigenvalue sigma of K by delta / (sigma + delta) per step, so where the
// rows that hold leave K eigenvalues far below delta it stalls: then the
// factor is made again with delta 1e-14 of K's largest entry (LISWET1 in
// the ball |x|^2 <= 2489 holds its 10000 rows, whose duals reach 3e5: the
// rows were left 5e-13 off their bounds, which moved the objective by
// 4e-4; now 3e-15). Where that stalls too, the shift was small on K's
// largest entry but not on the rows' part: with rows' duals of 1e8 in H
// (entries 1.2e7) and rows of unit entries, the Schur complement G H^-1 G'
// is far below either shift, and a generated QCQP's equality row stayed
// 1.7e-7 off (the allowance 1.3e-7) whatever the refinement did. With
// f.equilibrate set, the factor is then made of D K D (see equilibration)
// with delta 1e-14, and the refinement runs against K through D (the same
// rows then come to 1e-13 of b). Only the last fits ask for it (see
// independentsteps): the steps of every clean-up taken so left nine
// planted QCQP runs of 120000 unknown that end optimal without it. The
// factor in f is used when its key is key, and made anew (and kept in f)
// when it is not or when the refinement with it stalls above 1e-12 of b.
// With stalled above 1e-12, a refinement with the first shift that stalls
// within stalled of b ends the solve: where the rows that hold are
// dependent, the smaller shift leaves the duals free to move along the
// dependence by the rounding of b over that shift (a generated QP with
// repeated rows: bound duals of -53 taken to +44), and the next Newton
// step takes out the residual left. Returns true with the d of the
// smallest residual (when it is below b's size), false when no factor can
// be made (see factorshifted) or d is not finite.
bool solvesparse(zlmtaskt *task, int32_t dim, const qorows &k, const std::vector<double> &b,
                 const std::vector<int32_t> &key, qonewtonfactor &f, std::vector<double> &d,
                 double stalled = 1e-12)
{
  const int64_t nnz = k.ptr[static_cast<size_t>(dim)];
  const double big = norminf(k.val.data(), nnz);
  if (dim < 1 || !(big > 0.0) || !std::isfinite(big)) return false;
  const double bsize = norminf(b.data(), dim);
  const double shifts[] = {1e-10, 1e-14, 1e-14};
  const size_t shiftcount = f.equilibrate ? std::size(shifts) : 2;
  size_t nextshift = 0;
  std::vector<double> best;
  double bestsize = bsize;
  for (int32_t attempt = 0; attempt < 4; ++attempt) {
    const bool fresh = !f.lu || f.key != key;
    if (fresh) {
      if (nextshift == shiftcount) break;
      const bool scaled = nextshift == 2;
      const double delta = shifts[nextshift++] * (scaled ? 1.0 : big);
      if (!factorshifted(task, dim, k, delta, f,
                         scaled ? equilibration(dim, k) : std::vector<double>()))
        break;
      f.key = key;
    }
    // rhs is b - K d, last its size; a correction that does not shrink it
    // ends the refinement.
    d.assign(static_cast<size_t>(dim), 0.0);
    std::vector<double> rhs(b), corr(static_cast<size_t>(dim), 0.0), trial, next;
    double last = bsize;
    for (int32_t round = 0; round < 20 && last > 0.0; ++round) {
      std::vector<double> in(rhs);
      if (!f.scale.empty())
        for (int32_t r = 0; r < dim; ++r) in[r] *= f.scale[r];
      lufslv_solvedense(f.lu, in.data(), corr.data());
      if (!f.scale.empty())
        for (int32_t r = 0; r < dim; ++r) corr[r] *= f.scale[r];
      trial = d;
      for (int32_t r = 0; r < dim; ++r) trial[r] += corr[r];
      next = b;
      for (int32_t r = 0; r < dim; ++r)
        for (int64_t e = k.ptr[r]; e < k.ptr[r + 1]; ++e) next[r] -= k.val[e] * trial[k.col[e]];
      const double size = norminf(next.data(), dim);
      if (!(size < last)) break;
      d.swap(trial);
      rhs.swap(next);
      last = size;
    }
    bool finite = true;
    for (const double v : d) finite = finite && std::isfinite(v);
    if (finite && last <= (nextshift == 1 ? std::max(stalled, 1e-12) : 1e-12) * bsize) return true;
    if (finite && last < bestsize) {
      best = d;
      bestsize = last;
    }
    ludat_free(&f.lu);
  }
  if (best.empty()) return false;
  d.swap(best);
  return true;
}

// The rows among held whose gradients, restricted to the variables that
// move (posof[j] >= 0 gives a variable's place among the nm movers), are
// independent: keep[c] is 1 for those. A pivoted Gram-Schmidt on the rows
// takes next the row with the largest share of its own norm left outside
// the span of those taken (a share that the row's own scaling leaves as
// it is), and a row whose share is below 1e-12 depends on them (or has no
// entry on the movers) and is dropped. The rows that hold are a guess,
// and more of them than movers make K singular: a generated QCQP of 41
// variables without presolve held 26 rows over 19 movers. With more than
// 2^26 multiply-adds in the selection all rows are kept.
std::vector<char> independentrows(const qorows &grad, const std::vector<int32_t> &held,
                                  const std::vector<int32_t> &posof, int32_t nm)
{
  const size_t k = held.size(), w = static_cast<size_t>(nm);
  std::vector<char> keep(k, 1);
  if (k == 0 || static_cast<double>(k) * static_cast<double>(k) * static_cast<double>(w) >
                    static_cast<double>(1 << 26))
    return keep;
  std::vector<double> rows(k * w, 0.0), left(k, 0.0), size(k, 0.0);
  for (size_t c = 0; c < k; ++c) {
    const int32_t i = held[c];
    for (int64_t e = grad.ptr[i]; e < grad.ptr[i + 1]; ++e)
      if (posof[grad.col[e]] >= 0)
        rows[c * w + static_cast<size_t>(posof[grad.col[e]])] += grad.val[e];
    double sq = 0.0;
    for (size_t a = 0; a < w; ++a) sq += rows[c * w + a] * rows[c * w + a];
    size[c] = std::sqrt(sq);
    left[c] = size[c];
  }
  std::vector<char> done(k, 0);
  for (size_t step = 0; step < k; ++step) {
    size_t pick = k;
    double share = 1e-12;
    for (size_t c = 0; c < k; ++c)
      if (!done[c] && size[c] > 0.0 && left[c] / size[c] > share) {
        pick = c;
        share = left[c] / size[c];
      }
    if (pick == k) break;
    done[pick] = 1;
    double *q = &rows[pick * w];
    double sq = 0.0;
    for (size_t a = 0; a < w; ++a) sq += q[a] * q[a];
    const double norm = std::sqrt(sq);
    for (size_t a = 0; a < w; ++a) q[a] /= norm;
    for (size_t c = 0; c < k; ++c) {
      if (done[c]) continue;
      double *r = &rows[c * w];
      double dot = 0.0;
      for (size_t a = 0; a < w; ++a) dot += q[a] * r[a];
      double rest = 0.0;
      for (size_t a = 0; a < w; ++a) {
        r[a] -= dot * q[a];
        rest += r[a] * r[a];
      }
      left[c] = std::sqrt(rest);
    }
  }
  for (size_t c = 0; c < k; ++c) keep[c] = done[c];
  return keep;
}

// The least-squares solution w of A_P w = b over the columns P of the dense
// matrix A (rows rows, column-major), by Householder QR with column
// pivoting: a column whose pivot falls below 1e-12 of the largest one
// depends on those before it and gets w 0. w has an entry per column of P.
std::vector<double> leastsquares(const std::vector<double> &a, size_t rows,
                                 const std::vector<size_t> &cols, const std::vector<double> &b)
{
  const size_t p = cols.size();
  std::vector<double> r(rows * p);
  for (size_t c = 0; c < p; ++c)
    std::copy_n(a.begin() + static_cast<std::ptrdiff_t>(cols[c] * rows), rows,
                r.begin() + static_cast<std::ptrdiff_t>(c * rows));
  return denseqr<double>(r, rows, p).leastsquares(b);
}

// The solution w of min |A w - b| with w_t >= 0 where bounded[t] is set,
// by the active-set method of Lawson and Hanson (the unbounded columns are
// in its passive set from the start and never leave it). A's columns
// (rows rows, column-major) should be of comparable size; the method adds
// one column at a time, that of the largest gradient A'(b - A w) above the
// tolerance gradtol, and steps back onto the bounds that the least-squares
// solution of the passive set crosses. It stops after at most 3 times the
// column count of least-squares solves, those of the steps back included:
// on a degenerate fit the additions and steps back can go round, and a
// generated QP of 235 columns over 198 rows without presolve took 6000
// solves in 114 additions, minutes of one run (fits that end take about
// half the column count). w is then the last signed point reached.
std::vector<double> signedleastsquares(const std::vector<double> &a, size_t rows,
                                       const std::vector<char> &bounded,
                                       const std::vector<double> &b, double gradtol)
{
  const size_t p = bounded.size();
  std::vector<double> w(p, 0.0);
  std::vector<char> passive(p, 0), refused(p, 0);
  std::vector<size_t> cols;
  for (size_t t = 0; t < p; ++t)
    if (!bounded[t]) passive[t] = 1;
  const auto solvepassive = [&]() {
    cols.clear();
    for (size_t t = 0; t < p; ++t)
      if (passive[t]) cols.push_back(t);
    std::vector<double> z(p, 0.0);
    const std::vector<double> zp = leastsquares(a, rows, cols, b);
    for (size_t c = 0; c < cols.size(); ++c) z[cols[c]] = zp[c];
    return z;
  };
  w = solvepassive();
  const size_t budget = 3 * p + 3;
  size_t solves = 1;
  while (solves < budget) {
    std::vector<double> res(b);
    for (size_t t = 0; t < p; ++t)
      if (w[t] != 0.0)
        for (size_t i = 0; i < rows; ++i) res[i] -= a[t * rows + i] * w[t];
    size_t pick = p;
    double best = gradtol;
    for (size_t t = 0; t < p; ++t) {
      if (passive[t] || refused[t]) continue;
      double g = 0.0;
      for (size_t i = 0; i < rows; ++i) g += a[t * rows + i] * res[i];
      if (g > best) {
        best = g;
        pick = t;
      }
    }
    if (pick == p) break;
    passive[pick] = 1;
    for (size_t inner = 0; inner <= p && solves < budget; ++inner) {
      const std::vector<double> z = solvepassive();
      ++solves;
      // A column that the least squares of its own set refuses at once
      // (rounding of a dependent one) is not tried again.
      if (inner == 0 && !(z[pick] > 0.0)) {
        passive[pick] = 0;
        refused[pick] = 1;
        break;
      }
      double alpha = 1.0;
      for (size_t t = 0; t < p; ++t)
        if (passive[t] && bounded[t] && z[t] <= 0.0) alpha = std::min(alpha, w[t] / (w[t] - z[t]));
      for (size_t t = 0; t < p; ++t)
        if (passive[t]) w[t] += alpha * (z[t] - w[t]);
      if (alpha >= 1.0) break;
      for (size_t t = 0; t < p; ++t)
        if (passive[t] && bounded[t] && w[t] <= 0.0) {
          passive[t] = 0;
          w[t] = 0.0;
        }
    }
  }
  return w;
}

// The change of a row's or variable's bound duals that puts its dual v
// on the side it is held at (at: 1 lower, 2 upper): a held one takes all
// of v on that side, a fixed one splits it by its sign, and the others
// have none; l and u are the duals now.
void putdualchange(char at, bool fixed, double v, double l, double u, double &dl, double &du)
{
  dl = (fixed || at == 1 ? std::max(v, 0.0) : 0.0) - l;
  du = (fixed || at == 2 ? std::max(-v, 0.0) : 0.0) - u;
}

// The dual changes of mv that put the row duals y and the variables'
// duals s on the sides the rows and variables are held at (putdualchange
// for each, from the duals of sol).
void putdualchanges(const zlmtaskt *task, const qosolutiont &sol, const std::vector<char> &rowat,
                    const std::vector<double> &y, const std::vector<char> &varat,
                    const std::vector<double> &s, qomovet &mv)
{
  const int32_t m = task->numcon, n = task->numvar;
  mv.dsl.assign(static_cast<size_t>(n), 0.0);
  mv.dsu.assign(static_cast<size_t>(n), 0.0);
  mv.dslc.assign(static_cast<size_t>(m), 0.0);
  mv.dsuc.assign(static_cast<size_t>(m), 0.0);
  for (int32_t i = 0; i < m; ++i)
    putdualchange(rowat[i], task->bkc[i] == ZLM_BK_FX, y[i], sol.slc[i], sol.suc[i], mv.dslc[i],
                  mv.dsuc[i]);
  for (int32_t j = 0; j < n; ++j)
    putdualchange(varat[j], task->bkx[j] == ZLM_BK_FX, s[j], sol.slx[j], sol.sux[j], mv.dsl[j],
                  mv.dsu[j]);
}

// After an optimal answer: one Newton step on the optimality conditions of
// the quadratic problem, with Q0 and the Q_i from the task and the rows and
// bounds that hold kept as they are,
//   c + Q0 x - sum_i y_i (a_i + Q_i x) - s_l + s_u = 0, the rows that hold
//   at their bounds.
// The run meets the gradient a_i + Q_i x of a quadratic row only through
// the row's cone, whose primal and dual agree to the square root of the
// final complementarity (as for the objective's epigraph, see the measures
// above): the variables along the row's surface and the row's dual both
// carry that error, and a change of the duals alone does not remove it
// (min x + y on the disc x^2 + y^2 - 0.6 y <= 0.91: x 2.7e-6 off along
// the circle, and the best dual for that x leaves 3.8e-6 in the
// equations). An answer of the conic dual carries the same error the other
// way round (its variables are that run's duals of the rows y = F x). The
// step solves, over the variables that move (those not at a bound, by
// qoprojector's test) and the rows that hold (by the same test, quadratic
// rows on their own bound and dual, and equality rows),
//   [ H  -G' ] [dx]   [ -r_d ]
//   [ G   0  ] [dz] = [ -r_p ],   H = Q0 - sum_i y_i Q_i,
// as a sparse system (see solvesparse). The duals of the variables that
// move and of the rows that do not hold go to zero with the step (what the
// run leaves there is the gap of its final complementarity: 5e-7 on
// CONT-050 in a ball), the variables at their bounds take what is left of
// r_d into their bound duals, the guessed sets are corrected in passes
// where a dual takes the wrong sign or a bound is crossed (see below), and
// a quadratic row whose dual would take the wrong sign ends the step.
// With relative set, the rows and bounds that hold are guessed by a test
// that a change of units leaves as it is (see below). With feasibility
// set, the step is the shortest one that puts the rows that hold on their
// bounds (H = I and no r_d: dx = G' dz), and the duals stay as they are:
// the run meets x'Q_i x/2 only through |F_i x|^2/2 of the row's factor,
// whose rounding can leave the run's point past a row that its cone holds
// (F'F - Q with an eigenvalue of -2.9e-11 on a term of norm 1.3e5, at
// |x| = 8e3, put a generated QCQP's row 2e-3 past its bound). once keeps
// free what a pass has freed (see below). With blocking set, a pass holds
// of the variables and rows that its step carries past a bound only those
// that the step reaches first (the smallest share of the step that takes
// one onto its bound, as the ratio test of an active-set method takes
// it): where the guessed sets leave the movers a direction without
// curvature, the step along it is as large as the rounding of the system
// makes it, and the items that such a step crosses say little of the
// sets. A generated QCQP of 53 variables with a linear objective and a
// flat optimal face (a degenerate draw), its run in the dual form
// without presolve stalled with the reduced costs 131 times the allowance
// off under the Prescott BLAS kernels, had passes whose steps grew from
// 0.34 to 3e7 as they held what the steps crossed; the passes that hold
// what blocks first put it on its planted optimum. Such passes add one
// item at a time, and run up to twenty; and a dual whose wrong sign is
// within the rounding of a degenerate bound (below a tenth of the dual
// tolerance) keeps its bound held with the dual at zero, where freeing it
// let the next step cross it again and the passes cycle. With signfit
// set, of a problem without quadratic rows, the passes end on the first
// step that crosses no bound, whose duals are fitted under their signs
// (see signedfit below). Returns 1 when a change is given, 2 when the change given crosses bounds
// at a cost (see below) and serves only as the start of the next step, 0 when it does not apply, or
// a response code (negated) when the task's data cannot be read.
int32_t quadrow_newton(zlmtaskt *task, const qoconict &prob, const qosolutiont &sol,
                       qonewtonfactor &factor, qomovet &mv, bool relative, double stalled,
                       bool independent, bool feasibility = false, bool once = false,
                       bool blocking = false, bool signfit = false)
{
  const int32_t m = task->numcon, n = task->numvar;
  if (sol.solsta != ZLM_SOL_STA_OPTIMAL || !prob.colscale.empty()) return 0;
  const double dscale = answerscale(prob, sol) / prob.objscale;
  if (!(dscale > 0.0) || !std::isfinite(dscale)) return 0;
  const size_t nn = static_cast<size_t>(n), mm = static_cast<size_t>(m);
  // In the conic problem's sense, as the answer's duals are: c + Q0 x of a
  // maximization enters negated. The row duals z are taken in the task's
  // scale, dscale times the answer's.
  const double sense = zolmadat_getobjsense(task) == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  const std::vector<double> x(sol.xx.begin(), sol.xx.begin() + n);
  qotriplets ht;
  std::vector<double> rd(nn, 0.0);
  if (n > 0)
    if (const int32_t r = ZLM_getc(task, rd.data())) return -r;
  for (double &v : rd) v *= sense;
  const double csize = norminf(rd.data(), n);
  // The objective c'x + x'Q0 x/2 at x (negated for a maximization), from
  // c and c + Q0 x.
  double objective = 0.0;
  for (int32_t j = 0; j < n; ++j) objective += 0.5 * rd[j] * x[j];
  if (const int32_t r = addquadratic(task, -1, sense, x, &ht, &rd)) return -r;
  for (int32_t j = 0; j < n; ++j) objective += 0.5 * rd[j] * x[j];
  const double gaptol = zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_REL_GAP);
  // With blocking set, a dual of the wrong sign frees its bound or row only
  // beyond a tenth of the dual tolerance on the reduced costs' size (see
  // reducedcostscale); below it the dual goes to zero with the bound held.
  const double wrongsign = blocking ? 0.1 * zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_DFEAS) *
                                          (1.0 + norminf(rd.data(), n))
                                    : 0.0;
  // The gradients of the task's rows (by row) and their activities.
  qotriplets gt;
  std::vector<double> act(mm, 0.0);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t p = prob.ptrb[j]; p < prob.ptre[j]; ++p)
      if (prob.sub[p] < m) {
        gt.add(prob.sub[p], j, prob.val[p]);
        act[prob.sub[p]] += prob.val[p] * x[j];
      }
  std::vector<double> qx(nn, 0.0);
  std::vector<int32_t> touched;
  for (int32_t i = 0; i < m; ++i) {
    if (prob.conemap[i + 1] == 0) continue;
    const int32_t bk = task->bkc[i];
    if (bk != ZLM_BK_UP && bk != ZLM_BK_LO) return 0;
    touched.clear();
    if (const int32_t r = addquadratic(task, i, 1.0, x, nullptr, &qx, &touched)) return -r;
    for (const int32_t j : touched) {
      if (qx[j] == 0.0) continue;
      act[i] += 0.5 * qx[j] * x[j];
      gt.add(i, j, qx[j]);
      qx[j] = 0.0;
    }
  }
  const qorows grad = rowsoftriplets(m, gt);
  const double ptol = zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_PFEAS);
  // The side of the bounds l, u that a value v of key bk lies past by more
  // than the tolerance of the bound's own size: 1 the lower, 2 the upper, 0
  // none.
  const auto crossed = [ptol](int32_t bk, double l, double u, double v) -> char {
    if (haslower(bk) && v < l - ptol * (1.0 + std::fabs(l))) return 1;
    if (hasupper(bk) && v > u + ptol * (1.0 + std::fabs(u))) return 2;
    return 0;
  };
  // Row i's activity after the move dx, to first order.
  const auto rowafter = [&act, &grad](int32_t i, const std::vector<double> &dx) {
    double to = act[i];
    for (int64_t e = grad.ptr[i]; e < grad.ptr[i + 1]; ++e) to += grad.val[e] * dx[grad.col[e]];
    return to;
  };
  // The rows that hold and the variables at a bound, by qoprojector's
  // test: side 1 at the lower bound (or fixed), 2 at the upper one, 0
  // free. A quadratic row compares its distance from the bound with its
  // dual as a linear row of the same gradient g would after a scaling to a
  // unit gradient: the distance over |g| with the dual times |g| (a ball of
  // radius 54 in CONT-050 is 3e-4 from its bound with a dual of 6.4e-5, yet
  // holds).
  //   The test compares two sizes of different units, and a change of the
  // units of the variables or of the objective changes the guess: with
  // relative set, the distance is taken relative to the size of the answer
  // (1 + |x| + |A x|, largest entries) and the dual to that of the
  // reduced-cost equations (1 + |c| + |Q x|), distance <= ratio * dual. On
  // generated QPs with repeated rows and variables up to 9e2 against
  // reduced costs of 4e1 (ratio 25), the passes from the plain test's set
  // freed and held bounds in turn and the steps ended 1e3 past the rows;
  // the relative test's set put four of ten such runs, that had ended
  // unknown, on their optimum.
  double ratio = 1.0;
  if (relative) {
    std::vector<double> q0x(nn, 0.0);
    if (const int32_t r = addquadratic(task, -1, 1.0, x, nullptr, &q0x)) return -r;
    const double dualsize = 1.0 + csize + norminf(q0x.data(), n);
    ratio = (1.0 + std::max(norminf(x.data(), n), norminf(act.data(), m))) / dualsize;
  }
  std::vector<char> rowside(mm, 0), side(nn, 0);
  for (int32_t i = 0; i < m; ++i) {
    const int32_t bk = task->bkc[i];
    if (bk == ZLM_BK_FR) continue;
    const bool quad = prob.conemap[i + 1] != 0;
    double weight = 1.0;
    if (quad) {
      weight = 0.0;
      for (int64_t e = grad.ptr[i]; e < grad.ptr[i + 1]; ++e) weight += grad.val[e] * grad.val[e];
    }
    const double sl = quad ? std::max(sol.y[i], 0.0) : sol.slc[i];
    const double su = quad ? std::max(-sol.y[i], 0.0) : sol.suc[i];
    if (bk == ZLM_BK_FX || (haslower(bk) && act[i] - task->blc[i] <= ratio * dscale * sl * weight))
      rowside[i] = 1;
    else if (hasupper(bk) && task->buc[i] - act[i] <= ratio * dscale * su * weight)
      rowside[i] = 2;
    // A quadratic row's dual is the cone's t entry s_t = -y (UP) or y
    // (LO): a row that holds with the other sign is no interior-point
    // answer to refine. One that does not hold takes no dual from the step,
    // and its own may come out of the run on either side of zero at the
    // size of the final complementarity (QAFIRO in the ball |x|^2 <= 3968,
    // 1670 from its bound with a dual of 1.3e-11, solved in the dual form).
    if (quad && rowside[i] != 0 && (bk == ZLM_BK_UP ? sol.y[i] > 0.0 : sol.y[i] < 0.0)) return 0;
  }
  for (int32_t j = 0; j < n; ++j) {
    const int32_t bk = task->bkx[j];
    if (bk == ZLM_BK_FX || (haslower(bk) && x[j] - task->blx[j] <= ratio * dscale * sol.slx[j]))
      side[j] = 1;
    else if (hasupper(bk) && task->bux[j] - x[j] <= ratio * dscale * sol.sux[j])
      side[j] = 2;
  }
  // The variables at a bound go onto it (the run leaves them short of it by
  // up to its tolerances) and the rows that hold onto theirs. The tests are
  // a guess: a variable at a bound, or an inequality row that holds, whose
  // dual the step gives the wrong sign is freed in the next pass (CVXQP2_M
  // in a ball, dual form: two variables at their lower bound 1e-6 short of
  // it with duals of 2e-2 that the step makes -36), and a free variable or
  // row that the step carries past a bound is held there, in up to six
  // passes. With once set, a variable or row freed so is not held again,
  // which ends the passes' cycles, in up to twenty: a generated QP of 172
  // variables in the dual form held 117 to 145 rows over about 100 movers
  // in turn, and the last step carried a row that holds at the optimum
  // 0.021 past its bound.
  // With signfit set, a step that crosses no bound ends the passes: its
  // point is the minimum of the objective on the guessed face, and the
  // duals are fitted to the objective's gradient there with their signs as
  // constraints (see signedleastsquares) over the rows that hold and the
  // variables at a bound. Where more rows hold than variables move their
  // duals are not unique, and the step's own duals (of the shifted system)
  // can take any sign, which says nothing of the face: a generated QP of
  // 139 variables and 179 rows without presolve (AVX-512 BLAS kernels)
  // held 105 rows over 80 movers, its first step crossed nothing with
  // duals of the wrong sign up to 2.7e3, and the passes that freed those
  // let the steps cross others and never settled. A step that crosses
  // something holds only what blocks it first (see blocking), and no dual's
  // sign frees anything: the fit decides what is let go (see below). The
  // fit is dense, and it is made only while that stays small. Returns 1
  // with the change in mv, -1 when it let go of rows or bounds and the
  // passes go on, or 0.
  std::vector<char> freed(nn, 0), rowfreed(mm, 0);
  double fitleft = HUGE_VAL;  // what the last fit left of the gradient
  const auto signedfit = [&](const std::vector<double> &dx) -> int32_t {
    for (int32_t i = 0; i < m; ++i)
      if (prob.conemap[i + 1] != 0) return 0;
    for (int32_t j = 0; j < n; ++j)
      if (side[j] == 0 && crossed(task->bkx[j], task->blx[j], task->bux[j], x[j] + dx[j])) return 0;
    for (int32_t i = 0; i < m; ++i)
      if (rowside[i] == 0 && task->bkc[i] != ZLM_BK_FR &&
          crossed(task->bkc[i], task->blc[i], task->buc[i], rowafter(i, dx)))
        return 0;
    // The columns: each row that holds (its gradient) and each variable at
    // a bound (its unit vector), signed so that a dual of the right sign is
    // positive; those of fixed rows and variables are free. A row or
    // variable that the step puts on a bound within the tolerance of the
    // bound's own size may take a dual there as well: the guess of what
    // holds can leave free what the step reaches (a generated QP's first
    // step put two rows it did not hold within 7e-9 of their bounds).
    const auto onbound = [ptol](int32_t bk, double l, double u, double v) -> char {
      if (haslower(bk) && std::fabs(v - l) <= ptol * (1.0 + std::fabs(l))) return 1;
      if (hasupper(bk) && std::fabs(v - u) <= ptol * (1.0 + std::fabs(u))) return 2;
      return 0;
    };
    std::vector<int32_t> items;  // row i as i, variable j as m + j
    std::vector<char> atof;      // the side of each
    for (int32_t i = 0; i < m; ++i) {
      const char at = rowside[i] != 0
                          ? rowside[i]
                          : onbound(task->bkc[i], task->blc[i], task->buc[i], rowafter(i, dx));
      if (at == 0) continue;
      items.push_back(i);
      atof.push_back(at);
    }
    for (int32_t j = 0; j < n; ++j) {
      const char at =
          side[j] != 0 ? side[j] : onbound(task->bkx[j], task->blx[j], task->bux[j], x[j] + dx[j]);
      if (at == 0) continue;
      items.push_back(m + j);
      atof.push_back(at);
    }
    const size_t cols = items.size();
    if (static_cast<double>(nn) * static_cast<double>(cols) * static_cast<double>(cols) *
            static_cast<double>(cols) >
        static_cast<double>(1LL << 32))
      return 0;
    std::vector<double> a(nn * cols, 0.0), colnorm(cols, 0.0), sign(cols, 1.0);
    std::vector<char> bounded(cols, 1);
    for (size_t t = 0; t < cols; ++t) {
      const int32_t it = items[t];
      const bool row = it < m;
      const char at = atof[t];
      bounded[t] = (row ? task->bkc[it] : task->bkx[it - m]) != ZLM_BK_FX;
      sign[t] = at == 2 ? -1.0 : 1.0;
      double *col = &a[t * nn];
      if (row) {
        for (int64_t e = grad.ptr[it]; e < grad.ptr[it + 1]; ++e)
          col[grad.col[e]] += sign[t] * grad.val[e];
      } else {
        col[it - m] = sign[t];
      }
      double sq = 0.0;
      for (size_t j = 0; j < nn; ++j) sq += col[j] * col[j];
      colnorm[t] = std::sqrt(sq);
      if (colnorm[t] > 0.0)
        for (size_t j = 0; j < nn; ++j) col[j] /= colnorm[t];
    }
    // The objective's gradient c + Q0 (x + dx), in the task's scale.
    const qorows h = rowsoftriplets(n, ht);
    std::vector<double> b(rd);
    for (int32_t j = 0; j < n; ++j)
      for (int64_t e = h.ptr[j]; e < h.ptr[j + 1]; ++e) b[j] += h.val[e] * dx[h.col[e]];
    double bsize = 0.0;
    for (const double v : b) bsize += v * v;
    const double gradtol = 1e-13 * (1.0 + std::sqrt(bsize));
    const std::vector<double> w = signedleastsquares(a, nn, bounded, b, gradtol);
    // What the fit leaves of the gradient: where it is not small, the face
    // is not the optimum's. The fit's residual res then gives the direction
    // -res, along which the objective falls and which keeps every column of
    // the fit's passive set on its bound and leaves those whose gradient
    // a_t'res is negative: of what holds, those are let go (as a primal
    // active-set method drops what its multipliers refuse), and the passes
    // go on from the face that is left (-1).
    std::vector<double> res(b);
    for (size_t t = 0; t < cols; ++t)
      if (w[t] != 0.0)
        for (size_t j = 0; j < nn; ++j) res[j] -= a[t * nn + j] * w[t];
    // Each face left must cut what the fit leaves at least by half, else
    // the fit ends there (the faces that the letting go leaves barely move
    // the point where the rows that hold are many and dependent).
    const double leftover = norminf(res.data(), n);
    const bool cut = leftover <= 0.5 * fitleft;
    fitleft = leftover;
    if (leftover > 1e-10 * (1.0 + norminf(b.data(), n)) && cut) {
      bool released = false;
      for (size_t t = 0; t < cols; ++t) {
        if (w[t] != 0.0 || !bounded[t]) continue;
        const int32_t it = items[t];
        char &held = it < m ? rowside[it] : side[it - m];
        if (held == 0) continue;
        double g = 0.0;
        for (size_t j = 0; j < nn; ++j) g += a[t * nn + j] * res[j];
        if (g < -gradtol) {
          held = 0;
          (it < m ? rowfreed[it] : freed[it - m]) = 1;
          released = true;
        }
      }
      if (released) return -1;
    }
    std::vector<double> ydual(mm, 0.0), sdual(nn, 0.0);
    std::vector<char> rowat(mm, 0), varat(nn, 0);
    for (size_t t = 0; t < cols; ++t) {
      const double v = colnorm[t] > 0.0 ? sign[t] * w[t] / colnorm[t] / dscale : 0.0;
      if (items[t] < m) {
        ydual[items[t]] = v;
        rowat[items[t]] = atof[t];
      } else {
        sdual[items[t] - m] = v;
        varat[items[t] - m] = atof[t];
      }
    }
    mv.dx = dx;
    putdualchanges(task, sol, rowat, ydual, varat, sdual, mv);
    return 1;
  };
  const int32_t passes = once || blocking ? 20 : 6;
  for (int32_t pass = 0; pass < passes; ++pass) {
    std::vector<int32_t> movers, held, posof(nn, -1);
    std::vector<double> onto(nn, 0.0), r(rd);
    qotriplets hp = ht;
    for (int32_t i = 0; i < m; ++i) {
      if (rowside[i] == 0) continue;
      held.push_back(i);
      const double zi = dscale * sol.y[i];
      for (int64_t e = grad.ptr[i]; e < grad.ptr[i + 1]; ++e) r[grad.col[e]] -= zi * grad.val[e];
      if (prob.conemap[i + 1] != 0)
        if (const int32_t rr = addquadratic(task, i, -dscale * sol.y[i], x, &hp, nullptr))
          return -rr;
    }
    const qorows h = rowsoftriplets(n, hp);
    // With feasibility set, the variables and rows that hold move only
    // back within their bounds, as far as they are past them: a row the
    // dual test holds can be well inside its side (0.77 away, which the
    // step onto the bound carried through the other rows 6e3 past theirs).
    const auto within = [feasibility](bool fixed, char at, double to) {
      if (!feasibility || fixed) return to;
      return at == 1 ? std::max(to, 0.0) : std::min(to, 0.0);
    };
    for (int32_t j = 0; j < n; ++j) {
      const bool fixed = task->bkx[j] == ZLM_BK_FX;
      if (side[j] == 1) onto[j] = within(fixed, 1, task->blx[j] - x[j]);
      if (side[j] == 2) onto[j] = within(fixed, 2, task->bux[j] - x[j]);
      if (side[j] == 0) {
        posof[j] = static_cast<int32_t>(movers.size());
        movers.push_back(j);
      } else {
        r[j] -= dscale * (sol.slx[j] - sol.sux[j]);
      }
    }
    // H is symmetric: its row j gives its column j.
    for (int32_t j = 0; j < n; ++j)
      if (onto[j] != 0.0)
        for (int64_t e = h.ptr[j]; e < h.ptr[j + 1]; ++e) r[h.col[e]] += h.val[e] * onto[j];
    const int32_t nm = static_cast<int32_t>(movers.size()), k = static_cast<int32_t>(held.size());
    // With independent set, the rows that hold enter the system only with
    // independent gradients on the movers (see independentrows); a row left
    // out keeps its dual, and its place in the system is -1. Without a
    // variable that moves no row has a place (its gradient meets no mover,
    // and K would be zero): the step is the move onto the bounds, the rows
    // keep their duals and the variables' bound duals take what is left of
    // r_d. A generated QCQP of 4 variables, each at a bound, with 8 of its
    // 9 quadratic rows holding, was left with a reduced cost of 2.3e-4 on a
    // fixed variable, 25 times the tolerance, and ended unknown.
    const std::vector<char> keep = nm == 0       ? std::vector<char>(held.size(), 0)
                                   : independent ? independentrows(grad, held, posof, nm)
                                                 : std::vector<char>(held.size(), 1);
    std::vector<int32_t> place(static_cast<size_t>(k), -1), eqrows;
    for (int32_t c = 0; c < k; ++c)
      if (keep[c]) {
        place[c] = nm + static_cast<int32_t>(eqrows.size());
        eqrows.push_back(held[c]);
      }
    const int32_t dim = nm + static_cast<int32_t>(eqrows.size());
    qotriplets kt;
    std::vector<double> rhs(static_cast<size_t>(dim), 0.0);
    for (int32_t a = 0; a < nm; ++a) {
      const int32_t j = movers[a];
      if (feasibility) {
        kt.add(a, a, 1.0);
        continue;
      }
      for (int64_t e = h.ptr[j]; e < h.ptr[j + 1]; ++e)
        if (posof[h.col[e]] >= 0) kt.add(a, posof[h.col[e]], h.val[e]);
      rhs[a] = -r[j];
    }
    for (int32_t c = 0; c < k; ++c) {
      if (place[c] < 0) continue;
      const int32_t i = held[c];
      double move = 0.0;
      for (int64_t e = grad.ptr[i]; e < grad.ptr[i + 1]; ++e) {
        move += grad.val[e] * onto[grad.col[e]];
        const int32_t a = posof[grad.col[e]];
        if (a < 0) continue;
        kt.add(a, place[c], -grad.val[e]);
        kt.add(place[c], a, grad.val[e]);
      }
      const double to = (rowside[i] == 1 ? task->blc[i] : task->buc[i]) - act[i];
      rhs[place[c]] = within(task->bkc[i] == ZLM_BK_FX, rowside[i], to) - move;
    }
    // Where K is zero (the movers meet no curvature and the rows no mover:
    // the optimum is not unique along them) the movers stay where they are
    // and the rows keep their duals. A generated QCQP of 3 variables, one
    // inside its bounds and without curvature, whose three rows that hold
    // meet only the two at a bound, kept a reduced cost of 1.9e-2 on a
    // fixed variable (1900 times the tolerance) and ended unknown.
    double kmax = 0.0;
    for (const double v : kt.v) kmax = std::max(kmax, std::fabs(v));
    std::vector<double> solved(static_cast<size_t>(dim), 0.0);
    std::vector<int32_t> key(movers);
    key.push_back(-1);
    key.insert(key.end(), eqrows.begin(), eqrows.end());
    if (kmax > 0.0 &&
        !solvesparse(task, dim, rowsoftriplets(dim, kt), rhs, key, factor, solved, stalled))
      return 0;
    // The step of the movers, then per held row its change of dual (0 for
    // a row left out).
    std::vector<double> step(solved.begin(), solved.begin() + nm);
    step.resize(static_cast<size_t>(nm + k), 0.0);
    for (int32_t c = 0; c < k; ++c)
      if (place[c] >= 0) step[static_cast<size_t>(nm + c)] = solved[static_cast<size_t>(place[c])];
    std::vector<double> dx(onto);
    for (int32_t a = 0; a < nm; ++a) dx[movers[a]] = step[a];
    // What the step leaves of r_d on the variables at their bounds:
    // r_d + H dx - G' dz there.
    std::vector<double> left(r);
    for (int32_t a = 0; a < nm; ++a) {
      const int32_t j = movers[a];
      for (int64_t e = h.ptr[j]; e < h.ptr[j + 1]; ++e) left[h.col[e]] += h.val[e] * step[a];
    }
    for (int32_t c = 0; c < k; ++c) {
      const int32_t i = held[c];
      for (int64_t e = grad.ptr[i]; e < grad.ptr[i + 1]; ++e)
        left[grad.col[e]] -= step[nm + c] * grad.val[e];
    }
    if (signfit && !feasibility) {
      const int32_t sf = signedfit(dx);
      if (sf == -1) continue;
      if (sf != 0) return sf;
    }
    bool more = false;
    // The share of the step at which an item that crosses a bound reaches
    // it: 0 for one already past it.
    const auto reach = [&crossed](int32_t bk, double l, double u, double v, double to) {
      const char past = crossed(bk, l, u, to);
      if (past == 0) return HUGE_VAL;
      const double room = past == 1 ? v - l : u - v, move = past == 1 ? v - to : to - v;
      return room <= 0.0 ? 0.0 : room / move;
    };
    double first = HUGE_VAL;
    if (blocking) {
      for (int32_t j = 0; j < n; ++j)
        if (side[j] == 0 && !(once && freed[j] != 0))
          first =
              std::min(first, reach(task->bkx[j], task->blx[j], task->bux[j], x[j], x[j] + dx[j]));
      for (int32_t i = 0; i < m; ++i)
        if (rowside[i] == 0 && task->bkc[i] != ZLM_BK_FR && !(once && rowfreed[i] != 0))
          first = std::min(
              first, reach(task->bkc[i], task->blc[i], task->buc[i], act[i], rowafter(i, dx)));
    }
    const auto blocks = [&](int32_t bk, double l, double u, double v, double to) -> char {
      const char past = crossed(bk, l, u, to);
      if (!blocking || past == 0) return past;
      return reach(bk, l, u, v, to) <= first * (1.0 + 1e-9) ? past : 0;
    };
    if (pass < passes - 1) {
      for (int32_t j = 0; j < n; ++j) {
        const int32_t bk = task->bkx[j];
        if (bk == ZLM_BK_FX || bk == ZLM_BK_FR) continue;
        const double to = x[j] + dx[j];
        // The bound's dual in the task's terms after the step.
        const double d = dscale * (sol.slx[j] - sol.sux[j]) + left[j];
        char now = side[j];
        if (!feasibility && !signfit &&
            ((side[j] == 1 && d < -wrongsign) || (side[j] == 2 && d > wrongsign)))
          now = 0;
        else if (side[j] == 0 && once && freed[j] != 0)
          now = 0;
        else if (side[j] == 0)
          now = blocks(bk, task->blx[j], task->bux[j], x[j], to);
        if (side[j] != 0 && now == 0) freed[j] = 1;
        more = more || now != side[j];
        side[j] = now;
      }
      for (int32_t c = 0; c < k; ++c) {
        const int32_t i = held[c];
        const int32_t bk = task->bkc[i];
        if (bk == ZLM_BK_FX || feasibility || signfit) continue;
        const double v = sol.y[i] + step[nm + c] / dscale;
        if ((rowside[i] == 1 && v < -wrongsign / dscale) ||
            (rowside[i] == 2 && v > wrongsign / dscale)) {
          rowside[i] = 0;
          rowfreed[i] = 1;
          more = true;
        }
      }
      for (int32_t i = 0; i < m; ++i) {
        const int32_t bk = task->bkc[i];
        if (rowside[i] != 0 || bk == ZLM_BK_FR || (once && rowfreed[i] != 0)) continue;
        rowside[i] = blocks(bk, task->blc[i], task->buc[i], act[i], rowafter(i, dx));
        more = more || rowside[i] != 0;
      }
    }
    if (more) continue;
    // The sets settle when no pass is left, or when once keeps free what a
    // pass freed, also with a variable or row that moves past its bound.
    // Its dual in the step is zero, the gap closes, and the normwise primal
    // tolerance can hide the crossing, whose cost is the bound's multiplier
    // at the optimum times it. Each crossing is priced at the larger of its
    // dual in the answer and in the run's own answer (a step before may
    // have taken it to zero): when they come to more than the gap tolerance
    // of the objective, the step is no answer (2), though the next step
    // from it, which holds what it crossed, may be. Generated QPs of 57 to
    // 163 variables, their conic duals solved, were cleaned up with a boxed
    // variable 4e-5 to 3.7e-4 past a bound that holds at the optimum (within
    // 2 times the tolerance of norms of 7e3 to 1.8e4), and called optimal
    // 1.1e-7 to 2.1e-6 below the optimum; refused outright, such steps left
    // others of 125 and 126 variables, which the next step puts on their
    // optimum, unknown.
    const auto price = [&sol](double d, size_t at) {
      return std::max(d, at < sol.rundual.size() ? sol.rundual[at] : 0.0);
    };
    double cost = 0.0;
    for (int32_t j = 0; j < n; ++j)
      if (side[j] == 0)
        if (const char past = crossed(task->bkx[j], task->blx[j], task->bux[j], x[j] + dx[j]))
          cost += dscale * (past == 1 ? price(sol.slx[j], 2 * mm + 2 * static_cast<size_t>(j)) *
                                            (task->blx[j] - x[j] - dx[j])
                                      : price(sol.sux[j], 2 * mm + 2 * static_cast<size_t>(j) + 1) *
                                            (x[j] + dx[j] - task->bux[j]));
    for (int32_t i = 0; i < m; ++i)
      if (rowside[i] == 0 && task->bkc[i] != ZLM_BK_FR) {
        const double to = rowafter(i, dx);
        // A quadratic row's dual is its y, signed as in the held-set test.
        const bool quad = prob.conemap[i + 1] != 0;
        const double sl = quad ? std::max(sol.y[i], 0.0) : sol.slc[i];
        const double su = quad ? std::max(-sol.y[i], 0.0) : sol.suc[i];
        if (const char past = crossed(task->bkc[i], task->blc[i], task->buc[i], to))
          cost += dscale * (past == 1
                                ? price(sl, 2 * static_cast<size_t>(i)) * (task->blc[i] - to)
                                : price(su, 2 * static_cast<size_t>(i) + 1) * (to - task->buc[i]));
      }
    const int32_t given = cost > gaptol * std::max(1.0, std::fabs(objective)) ? 2 : 1;
    mv.dx = std::move(dx);
    mv.dsl.assign(nn, 0.0);
    mv.dsu.assign(nn, 0.0);
    mv.dslc.assign(mm, 0.0);
    mv.dsuc.assign(mm, 0.0);
    if (feasibility) return given;
    // The new duals, in the answer's terms: a row or variable at one of its
    // bounds takes all of its dual on that side (the other side's, which
    // the run leaves at the size of its complementarity, goes to zero), a
    // fixed one splits it by its sign, and those that move and the rows
    // that do not hold have none.
    auto put = [](char at, bool fixed, double v, double l, double u, double &dl, double &du) {
      dl = (fixed || at == 1 ? std::max(v, 0.0) : 0.0) - l;
      du = (fixed || at == 2 ? std::max(-v, 0.0) : 0.0) - u;
    };
    for (int32_t c = 0; c < k; ++c) {
      const int32_t i = held[c];
      const double dz = step[nm + c] / dscale;
      const int32_t bk = task->bkc[i];
      const bool quad = prob.conemap[i + 1] != 0;
      const double v = (quad ? sol.y[i] : sol.slc[i] - sol.suc[i]) + dz;
      if (quad && ((bk == ZLM_BK_UP && v > 0.0) || (bk == ZLM_BK_LO && v < 0.0))) return 0;
      put(rowside[i], bk == ZLM_BK_FX, v, sol.slc[i], sol.suc[i], mv.dslc[i], mv.dsuc[i]);
    }
    for (int32_t i = 0; i < m; ++i)
      if (rowside[i] == 0) {
        mv.dslc[i] = -sol.slc[i];
        mv.dsuc[i] = -sol.suc[i];
      }
    for (int32_t j = 0; j < n; ++j) {
      if (side[j] == 0) {
        mv.dsl[j] = -sol.slx[j];
        mv.dsu[j] = -sol.sux[j];
        continue;
      }
      const double v = sol.slx[j] - sol.sux[j] + left[j] / dscale;
      put(side[j], task->bkx[j] == ZLM_BK_FX, v, sol.slx[j], sol.sux[j], mv.dsl[j], mv.dsu[j]);
    }
    return given;
  }
  return 0;
}

// The answer moved by mv, with the cone members y = F x of the quadratic
// rows taken at the moved variables, and the activities of the task's rows
// taken from the columns: a'x, and a'x +- t of a quadratic row
// (map_solution reads the rows' activities from both). The step holds the
// rows at x, while the run's own activities carry its primal residual: a
// generated QP of 174 variables without presolve, cleaned up onto its
// optimum, kept its rows' activities 2e-4 off A x.
qosolutiont rowmovedanswer(zlmtaskt *task, const qoconict &prob, const qosolutiont &sol,
                           const qomovet &mv)
{
  qosolutiont moved = movedanswer(task, prob, sol, mv, 1.0);
  const afcocot *cones = prob.cones;
  std::vector<double> fx(static_cast<size_t>(prob.numcon), 0.0);
  for (int32_t j = 0; j < task->numvar; ++j)
    for (int64_t e = prob.ptrb[j]; e < prob.ptre[j]; ++e)
      if (prob.sub[e] >= task->numcon) fx[prob.sub[e]] += prob.val[e] * moved.xx[j];
  for (int32_t i = 0; i < task->numcon; ++i) {
    moved.xc[i] = 0.0;
    const int32_t k = prob.conemap[i + 1] - 1;
    if (k < 0) continue;
    for (int32_t q = 0; q < prob.rowcount[i] && 2 + q < cones->dim[k]; ++q)
      moved.xx[cones->members[cones->offset[k] + 2 + q]] = fx[prob.firstrow[i] + q];
  }
  for (int32_t j = 0; j < prob.numvar; ++j)
    for (int64_t e = prob.ptrb[j]; e < prob.ptre[j]; ++e) {
      const int32_t i = prob.sub[e];
      if (i < task->numcon) moved.xc[i] += prob.val[e] * moved.xx[j];
    }
  return moved;
}

// The conic problem with the columns placed in the objective's cone (see
// epigraphrows) taken back to the task's variables: each such column's
// entries (the task's rows and the quadratic rows' rows y = F x) and its
// cost times its factor w, and no factor left. It shares prob's cones and
// is not freed. The corrections of the duals from the task's Q (see
// primalform_duals and quadrow_newton) work on it, with the answers taken
// to the task's variables by placedterms.
qoconict plainconic(const qoconict &prob)
{
  qoconict plain = prob;
  for (size_t j = 0; j < prob.colscale.size(); ++j) {
    const double w = prob.colscale[j];
    for (int64_t e = plain.ptrb[j]; e < plain.ptre[j]; ++e) plain.val[e] *= w;
    plain.c[j] *= w;
  }
  plain.colscale.clear();
  return plain;
}

// The answer over prob in the terms of plainconic(prob) (toplain) or back:
// a placed column holds w x_j with the reduced cost d_j / w.
qosolutiont placedterms(const qoconict &prob, qosolutiont sol, bool toplain)
{
  for (size_t j = 0; j < prob.colscale.size(); ++j) {
    const double w = toplain ? prob.colscale[j] : 1.0 / prob.colscale[j];
    sol.xx[j] /= w;
    sol.slx[j] *= w;
    sol.sux[j] *= w;
  }
  return sol;
}

// x'Q_i x/2 of row i of the task at x (0 without a quadratic term), summed
// in extended precision (see zolmasol_halfquadform); NaN when the task's
// data cannot be read. terms (when given) receives the sum of the
// magnitudes of its terms.
double quadraticpart(zlmtaskt *task, int32_t i, const std::vector<double> &x,
                     double *terms = nullptr)
{
  if (terms) *terms = 0.0;
  int64_t count = 0;
  if (ZLM_getnumqconknz64(task, i, &count) != ZLM_RES_OK) return std::nan("");
  if (count == 0) return 0.0;
  std::vector<int32_t> qi(static_cast<size_t>(count)), qj(static_cast<size_t>(count));
  std::vector<double> qv(static_cast<size_t>(count));
  int64_t got = 0;
  if (ZLM_getqconk64(task, i, count, &got, qi.data(), qj.data(), qv.data()) != ZLM_RES_OK)
    return std::nan("");
  return zolmasol_halfquadform(got, qi.data(), qj.data(), qv.data(), x.data(), terms);
}

// The activities a_i'x + x'Q_i x/2 of the task's rows at the variables x,
// recomputed from the task's data, and each row's size 1 + sum_j |a_ij
// x_j| + |x'Q_i x|/2. These are the activities stored with an answer (see
// map_solution). rounding (when given) receives per row how closely its
// activity is known: the double unit roundoff times the magnitudes of its
// linear terms, sum_j |a_ij x_j|, and of the form, which is rounded to
// double once, plus the extended unit roundoff times the magnitudes of the
// terms of the form, sum_kl |q_kl x_k x_l| (halved on the diagonal), which
// are summed in extended precision (see quadraticpart). False when the
// data cannot be read.
bool rowactivities(zlmtaskt *task, const std::vector<double> &x, std::vector<double> &act,
                   std::vector<double> &size, std::vector<double> *rounding = nullptr)
{
  const int32_t m = task->numcon, n = task->numvar;
  act.assign(static_cast<size_t>(m), 0.0);
  size.assign(static_cast<size_t>(m), 1.0);
  std::vector<int32_t> sub(static_cast<size_t>(std::max(m, 1)));
  std::vector<double> val(static_cast<size_t>(std::max(m, 1)));
  for (int32_t j = 0; j < n; ++j) {
    int32_t nz = 0;
    if (ZLM_getacol(task, j, &nz, sub.data(), val.data()) != ZLM_RES_OK) return false;
    for (int32_t t = 0; t < nz; ++t) {
      act[sub[t]] += val[t] * x[j];
      size[sub[t]] += std::fabs(val[t] * x[j]);
    }
  }
  constexpr double eps = std::numeric_limits<double>::epsilon();
  constexpr double exteps = std::numeric_limits<long double>::epsilon();
  if (rounding) rounding->assign(static_cast<size_t>(m), 0.0);
  for (int32_t i = 0; i < m; ++i) {
    double qterms = 0.0;
    const double f = quadraticpart(task, i, x, &qterms);
    if (!std::isfinite(f)) return false;
    const double linear = size[i] - 1.0;
    act[i] += f;
    size[i] += std::fabs(f);
    if (rounding) (*rounding)[i] = eps * (linear + std::fabs(f)) + exteps * qterms;
  }
  return true;
}

// The quadratic rows of the task that hold at the answer sol of the
// primal form, by the test of the linear rows (see qoprojector) on the
// activities at its x (see rowactivities), each with Q_i x there. False
// when the task's data cannot be read.
bool quadraticgradients(zlmtaskt *task, const qoconict &prob, const qosolutiont &sol, double dscale,
                        qoquadgrads &quad)
{
  const int32_t m = task->numcon, n = task->numvar;
  const std::vector<double> x(sol.xx.begin(), sol.xx.begin() + n);
  std::vector<double> act, size;
  if (!rowactivities(task, x, act, size)) return false;
  std::vector<double> g(static_cast<size_t>(n), 0.0);
  std::vector<char> seen(static_cast<size_t>(n), 0);
  for (int32_t i = 0; i < m; ++i) {
    if (prob.conemap[i + 1] == 0) continue;
    const int32_t bk = task->bkc[i];
    const double b = prob.blc[i];  // the bound of the row's side
    const bool holds = (bk == ZLM_BK_UP && b - act[i] <= dscale * sol.suc[i]) ||
                       (bk == ZLM_BK_LO && act[i] - b <= dscale * sol.slc[i]);
    if (!holds) continue;
    std::vector<int32_t> touched;
    if (addquadratic(task, i, 1.0, x, nullptr, &g, &touched) != ZLM_RES_OK) return false;
    std::vector<int32_t> var;
    std::vector<double> val;
    for (const int32_t j : touched) {
      if (seen[j]) continue;
      seen[j] = 1;
      var.push_back(j);
      val.push_back(g[j]);
    }
    for (const int32_t j : var) {
      g[j] = 0.0;
      seen[j] = 0;
    }
    quad.rows.push_back(i);
    quad.var.push_back(std::move(var));
    quad.val.push_back(std::move(val));
  }
  return true;
}

// The bound duals of the stored interior solution take up what its
// reduced costs c + Q0 x - A'y - sum_i y_i Q_i x - s_l + s_u leave at the
// rounding of their terms, as the solution's evaluation sums them (Q x in
// extended precision, see zolmasol_evalactivities): a variable's residual
// e_j goes into the dual of the side it is held at (the dual of that side
// not zero, or x_j on that bound, and the sign kept), when |e_j| is within
// 64 units of the double roundoff of the sum of its terms' magnitudes,
// |c_j| + sum_l |q_jl x_l| + sum_i |a_ij y_i| + sum_i |y_i| sum_l
// |q^i_jl x_l| + |s_lj| + |s_uj| (what objectivebracket allows a
// multiplier to be known to). The clean-up's steps take the bound duals
// from gradients summed in double and carried through their linearised
// updates, and the rounding of those, a few units of terms far larger
// than the gradient where Q nearly annihilates x, enters the dual
// objective times the bound: a bounded QP with a rank-one Q, at its
// optimum with x4 at its bound 1e7 and terms of Q x of 4.5e7 there, kept
// the bound dual 0.0100000016 where c + Q x is exactly -0.01, and its gap
// 1.64e-9 * 1e7 = 1.6e-2 was 16 times the tolerance; which of the steps
// the clean-up ends on, and so that rounding, changes with the BLAS
// kernels of the run. Returns 0, or a response code when the task's data
// cannot be read.
int32_t takeupreducedcosts(zlmtaskt *task)
{
  const int32_t m = task->numcon, n = task->numvar;
  const int32_t k = ZLM_SOL_ITR;
  if (n == 0) return 0;
  std::vector<double> rx(static_cast<size_t>(n), 0.0), x, qx, terms;
  if (const int32_t r = zolmasol_evalactivities(task, k, nullptr, nullptr, 1.0, rx.data(), nullptr))
    return r;
  if (!objectiveqx(task, x, qx, nullptr, &terms)) return ZLM_RES_ERR_SPACE;
  std::vector<double> c(static_cast<size_t>(n), 0.0);
  if (const int32_t r = ZLM_getc(task, c.data())) return r;
  const double *y = zolmasol_gety(task, k);
  double *slx = zolmasol_getslx(task, k), *sux = zolmasol_getsux(task, k);
  if ((m > 0 && !y) || !slx || !sux) return 0;
  std::vector<int32_t> sub(static_cast<size_t>(std::max(m, 1)));
  std::vector<double> val(static_cast<size_t>(std::max(m, 1)));
  for (int32_t j = 0; j < n; ++j) {
    int32_t nz = 0;
    if (const int32_t r = ZLM_getacol(task, j, &nz, sub.data(), val.data())) return r;
    terms[j] += std::fabs(c[j]) + std::fabs(slx[j]) + std::fabs(sux[j]);
    for (int32_t t = 0; t < nz; ++t) terms[j] += std::fabs(val[t] * y[sub[t]]);
  }
  std::vector<int32_t> qi, qj;
  std::vector<double> qv, ax(x);
  for (double &v : ax) v = std::fabs(v);
  for (int32_t i = 0; i < m; ++i) {
    int64_t count = 0;
    if (const int32_t r = ZLM_getnumqconknz64(task, i, &count)) return r;
    if (count == 0 || y[i] == 0.0) continue;
    qi.resize(static_cast<size_t>(count));
    qj.resize(static_cast<size_t>(count));
    qv.resize(static_cast<size_t>(count));
    int64_t got = 0;
    if (const int32_t r = ZLM_getqconk64(task, i, count, &got, qi.data(), qj.data(), qv.data()))
      return r;
    for (double &v : qv) v = std::fabs(y[i] * v);
    addqx(got, qi.data(), qj.data(), qv.data(), ax, terms);
  }
  // The signs of the bound duals: nonnegative when minimizing, nonpositive
  // when maximizing.
  const double sign = zolmadat_getobjsense(task) == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t bk = task->bkx[j];
    const double e = rx[j] - slx[j] + sux[j];
    if (e == 0.0 || bk == ZLM_BK_FR ||
        !(std::fabs(e) <= 64.0 * std::numeric_limits<double>::epsilon() * terms[j]))
      continue;
    const bool atupper =
        hasupper(bk) && (sign * sux[j] > 0.0 || x[j] == task->bux[j] || bk == ZLM_BK_FX);
    const bool atlower =
        haslower(bk) && (sign * slx[j] > 0.0 || x[j] == task->blx[j] || bk == ZLM_BK_FX);
    if (atupper && sign * (sux[j] - e) >= 0.0)
      sux[j] -= e;
    else if (atlower && sign * (slx[j] + e) >= 0.0)
      slx[j] += e;
  }
  return 0;
}

int32_t map_solution(zlmtaskt *task, const qoconict &prob, qosolutiont &sol)
{
  const int32_t m = task->numcon, n = task->numvar;
  const afcocot *cones = prob.cones;
  auto member = [&](int32_t cone, int64_t j) { return cones->members[cones->offset[cone] + j]; };
  const double e = answerscale(prob, sol);
  int32_t r = 0;
  // A column placed in the objective's cone holds w x_j (its reduced cost
  // d_j / w); a certificate's variables come in the task's terms. The
  // answer itself stays in the conic problem's terms (its changes are made
  // there, see dualform_move).
  const bool scaled = !prob.colscale.empty();
  auto colscale = [&](int32_t j) { return scaled && j < n ? prob.colscale[j] : 1.0; };
  // A certificate of primal ill-posedness is the duals alone: the iterate's
  // variables beside them, a point scaled towards 0, are no part of it, and
  // kept they would lend its quadratic rows a curvature its test must not
  // count (see certificateholds).
  const bool dualsonly = sol.solsta == ZLM_SOL_STA_PRIM_ILLPOSED_CER;
  std::vector<double> xx(sol.xx);
  if (sol.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER) {
    r = certificate_variables(task, prob, sol, xx);
  } else if (dualsonly) {
    std::fill(xx.begin(), xx.end(), 0.0);
  } else if (scaled) {
    for (int32_t j = 0; j < n; ++j) xx[j] /= prob.colscale[j];
  }

  // The activities stored are those of the answer's own x, a'x + x'Q_i x/2
  // from the task's data, so that the final test judges the point the user
  // receives. The conic run's activities meet A x only to its primal
  // residual, and the clean-up's moves carry them along without closing
  // that: a generated QP of 121 rows stopped at its best iterate had A x on
  // its rows to 1.2e-5 of 1.45e4 after the clean-up while the activities
  // kept 0.08 away from A x and refused it. Taken from a cone's members
  // (t - |y|^2/2), a quadratic row holds y = F x only to the run's primal
  // tolerance: a generated QCQP (69 variables, eight quadratic rows) had
  // its optimal point's row 2.7e-4 past its bound of 45 that way while x
  // met it to 1e-12. A certificate keeps the members' form (its x is a
  // direction, the row's t a multiple of it).
  const bool certificate =
      sol.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER || sol.solsta == ZLM_SOL_STA_DUAL_INFEAS_CER ||
      sol.solsta == ZLM_SOL_STA_PRIM_ILLPOSED_CER || sol.solsta == ZLM_SOL_STA_DUAL_ILLPOSED_CER;
  std::vector<double> xc(sol.xc.begin(), sol.xc.begin() + m);
  std::vector<int32_t> skc(sol.skc.begin(), sol.skc.begin() + m);
  std::vector<double> y(sol.y.begin(), sol.y.begin() + m),
      slc(sol.slc.begin(), sol.slc.begin() + m), suc(sol.suc.begin(), sol.suc.begin() + m);
  bool anyfree = false;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t bk = task->bkc[i];
    if (bk == ZLM_BK_FR) {
      xc[i] = y[i] = slc[i] = suc[i] = 0.0;
      anyfree = true;
      continue;
    }
    const int32_t k = prob.conemap[i + 1] - 1;
    if (k < 0) continue;
    const int32_t s = sol.conestatus[k];
    zolmasys_assert(task, __FILE__, __LINE__, s >= 0 && s <= 10);
    if (s == 2 || s == 7)
      skc[i] = ZLM_SK_SUPBAS;
    else if (s >= 8)
      skc[i] = bk == ZLM_BK_UP ? ZLM_SK_UPR : ZLM_SK_LOW;
    else
      skc[i] = ZLM_SK_UNK;
    if (!certificate) continue;
    const double t = sol.xx[member(k, 1)];
    double sigma = 0.0;
    for (int64_t j = 2; j < cones->dim[k]; ++j)
      sigma += sol.xx[member(k, j)] * sol.xx[member(k, j)];
    xc[i] += bk == ZLM_BK_UP ? -(t - 0.5 * sigma) : t - 0.5 * sigma;
  }
  if (!certificate) {
    std::vector<double> size;
    if (!rowactivities(task, xx, xc, size)) return resreport_err_space(__FILE__, __LINE__, task);
  } else if (anyfree) {
    for (int32_t l = 0; l < n; ++l)
      for (int64_t q = prob.ptrb[l]; q < prob.ptre[l]; ++q)
        if (prob.sub[q] < m && task->bkc[prob.sub[q]] == ZLM_BK_FR)
          xc[prob.sub[q]] += prob.val[q] * colscale(l) * xx[l];
    for (int32_t i = 0; i < m; ++i)
      if (task->bkc[i] == ZLM_BK_FR) {
        const double f = quadraticpart(task, i, xx);
        if (std::isfinite(f)) xc[i] += f;
      }
  }
  if (dualsonly) std::fill(xc.begin(), xc.end(), 0.0);
  double w = e / prob.objscale;
  if (zolmadat_getobjsense(task) == ZLM_OBJECTIVE_SENSE_MAXIMIZE) w = -w;
  for (int32_t i = 0; i < m; ++i) {
    y[i] *= w;
    slc[i] *= w;
    suc[i] *= w;
  }
  std::vector<double> slx(sol.slx.begin(), sol.slx.begin() + n),
      sux(sol.sux.begin(), sol.sux.begin() + n);
  for (int32_t j = 0; j < n; ++j) {
    slx[j] *= w * colscale(j);
    sux[j] *= w * colscale(j);
  }
  const int32_t put =
      ZLM_putsolution(task, ZLM_SOL_ITR, skc.data(), sol.skx.data(), nullptr, xc.data(), xx.data(),
                      y.data(), slc.data(), suc.data(), slx.data(), sux.data(), nullptr);
  if (r == 0) r = put;
  if (r == 0 && !certificate) r = takeupreducedcosts(task);
  if (r == 0) {
    int32_t prosta = sol.prosta >= 1 && sol.prosta <= 7 ? sol.prosta : 0;
    int32_t solsta = sol.solsta >= 1 && sol.solsta <= 9 ? sol.solsta : 0;
    if (solsta == ZLM_SOL_STA_OPTIMAL && !meetsneartolerances(task, sol.stalled != 0)) {
      prosta = ZLM_PRO_STA_UNKNOWN;
      solsta = ZLM_SOL_STA_UNKNOWN;
    }
    zolmasol_setprosta(task, ZLM_SOL_ITR, prosta);
    zolmasol_setsolsta(task, ZLM_SOL_ITR, solsta);
  }
  return r;
}

}  // namespace

double zolmaqo_objective(const zlmtaskt *task, int32_t normflag, double objscale, double objconst,
                         double v)
{
  const int32_t sense = zolmadat_getobjsense(task);
  zolmasys_assert(const_cast<zlmtaskt *>(task), __FILE__, __LINE__,
                  sense == ZLM_OBJECTIVE_SENSE_MINIMIZE || sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE);
  const double g = normflag ? 0.5 * v * v : v;
  const double value = (objconst + g) / objscale;
  return sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -value : value;
}

// How far the task's measures of an optimal answer may exceed the quadratic
// tolerances before it is refused (see zolmaqo_optimize): on the
// public QPs the converged runs at the default tolerances end within 6 of
// them on the task, while answers at loose tolerances whose duals or gap do
// not hold on the task (the epigraph's duals meet Q x only to the square
// root of the final complementarity) exceed them 12 to 15 times.
constexpr double maprelax = 10.0;

namespace {

// Whether the gap of the stored interior solution plus what its primal
// (primal) or dual violations can move the objective by, see
// zolmaco_objectiveerror, stays within factor times the gap tolerance of
// the primal objective.
bool objectiveerrorwithin(zlmtaskt *task, bool primal, double factor)
{
  const zolmacoobjerrort e = zolmaco_objectiveerror(task);
  if (!e.ok) return false;
  double gapfactor = 1.0;
  const double tol = gaptolerance(task, false, &gapfactor);
  return e.gap + (primal ? e.primal : e.dual) <= factor * tol * std::max(1.0, std::fabs(e.pobj));
}

// Whether the dual objective of the stored interior solution is a bound on
// the optimum as close as the final test asks: the gap plus what the dual
// violations can move the dual objective by (each, a bound or row dual of
// the wrong sign included, times the size of the primal item it meets, see
// zolmaco_objectiveerror) within maprelax^2 times the gap tolerance of the
// primal objective. That part sums the magnitudes of all items, without the
// cancellation of the true error, and so is given maprelax once more. The
// ratios of toleranceratios judge the dual violation against the norm of
// the dual side alone, and a dual within them can leave the dual objective
// far above the optimum of a minimization: a generated QP of 308 variables
// without presolve converged with its row duals 6.9e-6 off (9 times the
// tolerance on 1 + |c| + |Q x| = 77; an inactive row's upper dual at
// -6.9e-6), a gap of 5e-9, and was called optimal 2.3e-6 above the
// optimum; its violations times the variables make 1.4e-5 (2e-6 of the
// objective). The converged dual forms of GOULDQP2 and STCQP1 without
// presolve, at their optima, come to 4e-7 and 1.3e-7 of max(1, |objective|).
bool dualobjectiveholds(zlmtaskt *task)
{
  return objectiveerrorwithin(task, false, maprelax * maprelax);
}

// How far the objective f of the stored interior solution can lie from the
// optimum f*, from the rows and bounds one by one rather than from the
// norms of the violations. With g = grad f(x) = sum_i y_i grad q_i(x) + s
// (q_i the rows, s taken as the rest, so that the reduced-cost residual
// goes into the bound duals), convexity gives f(x) - f* <= -g'(x* - x) =
// sum_i y_i (q_i(x) - q_i(x*)) + sum_j s_j (x_j - x*_j), and each term is
// at most the multiplier times the item's distance from the bound its sign
// points to (an exact bound for a multiplier of the right sign; for one of
// the wrong sign or on a side without a bound the distance to the other
// bound, or the value, stands in for the unknown x*). Below, f(x) < f* only
// through the violations: f* - f(x) is about each multiplier times the
// distance its item is past a bound, plus 1/2 dx'Q dx of the move dx that
// puts the variables past their bounds back onto them. False when the data
// cannot be read.
// A generated QP of 20 variables and 7 rows (scaled rows and columns,
// active bounds with zero duals) was called optimal 2.9e-7 off its
// optimum with a gap of 2e-8 and its violations within the tolerances:
// the gap holds the reduced-cost residual times x, which can cancel the
// complementarity that the terms here keep apart.
struct qobrackett {
  double above = 0.0, below = 0.0, pobj = 0.0;
  double linterms = 0.0;   // sum_j |c_j x_j|
  double quadterms = 0.0;  // sum_kl |q_kl x_k x_l| (halved on the diagonal)
};

// How closely the objective of objectivebracket's point can be known: the
// rounding of its terms, the unit roundoff of each sum times the sum of
// their magnitudes. The objective's linear part is summed in double, and so
// is its cast at the end; 1/2 x'Qx is summed in extended precision (see
// halfquadform), and its terms can be far larger than the form along a
// direction that Q annihilates. A bounded QP with a rank-one Q, a variable
// at its bound 1e7 on that direction with cost -1e-2, ended at its optimum
// -100003 exactly in every form and was left unknown: its terms of 4.5e14
// made 0.1 at the double unit roundoff, against 1e-2 allowed, where the
// extended sum knows the form to 5e-5.
double objectiverounding(const qobrackett &b)
{
  return std::numeric_limits<double>::epsilon() * (b.linterms + std::fabs(b.pobj)) +
         std::numeric_limits<long double>::epsilon() * b.quadterms;
}

bool objectivebracket(zlmtaskt *task, qobrackett &out)
{
  const int32_t n = task->numvar, m = task->numcon;
  const int32_t k = ZLM_SOL_ITR;
  std::vector<double> x, g, gsize;
  qobrackett b;
  if (!objectiveqx(task, x, g, &b.quadterms, &gsize)) return false;
  std::vector<double> c(static_cast<size_t>(n), 0.0);
  if (n > 0 && ZLM_getc(task, c.data()) != ZLM_RES_OK) return false;
  for (int32_t j = 0; j < n; ++j) b.linterms += std::fabs(c[j] * x[j]);
  // gsize: the sum of the magnitudes of the terms of g, whose rounding
  // bounds what a multiplier can be known to.
  for (int32_t j = 0; j < n; ++j) gsize[j] += std::fabs(c[j]);
  double pobj = 0.0;
  if (ZLM_getprimalobj(task, k, &pobj) != ZLM_RES_OK) return false;
  const double *yp = zolmasol_gety(task, k);
  if ((m > 0 && !yp) || (n > 0 && !zolmasol_getxx(task, k))) return false;
  std::vector<double> xc, rowsize;
  if (!rowactivities(task, x, xc, rowsize)) return false;
  // The minimization form: a maximization's gradient and duals negated.
  const double sign = zolmadat_getobjsense(task) == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  std::vector<double> y(yp, yp + m), dx(static_cast<size_t>(n), 0.0);
  for (int32_t j = 0; j < n; ++j) g[j] = sign * (c[j] + g[j]);
  for (double &v : y) v *= sign;
  std::vector<int32_t> sub(static_cast<size_t>(std::max(m, 1)));
  std::vector<double> val(static_cast<size_t>(std::max(m, 1)));
  for (int32_t j = 0; j < n; ++j) {
    int32_t nz = 0;
    if (ZLM_getacol(task, j, &nz, sub.data(), val.data()) != ZLM_RES_OK) return false;
    for (int32_t t = 0; t < nz; ++t) {
      g[j] -= y[sub[t]] * val[t];
      gsize[j] += std::fabs(y[sub[t]] * val[t]);
    }
  }
  // A quadratic row's gradient has Q_i x besides a_i.
  std::vector<int32_t> qi, qj;
  std::vector<double> qv, qx;
  for (int32_t i = 0; i < m; ++i) {
    int64_t count = 0;
    if (ZLM_getnumqconknz64(task, i, &count) != ZLM_RES_OK) return false;
    if (count == 0 || y[i] == 0.0) continue;
    qi.resize(static_cast<size_t>(count));
    qj.resize(static_cast<size_t>(count));
    qv.resize(static_cast<size_t>(count));
    int64_t got = 0;
    if (ZLM_getqconk64(task, i, count, &got, qi.data(), qj.data(), qv.data()) != ZLM_RES_OK)
      return false;
    qx.assign(static_cast<size_t>(n), 0.0);
    addqx(got, qi.data(), qj.data(), qv.data(), x, qx);
    for (int32_t j = 0; j < n; ++j) {
      g[j] -= y[i] * qx[j];
      gsize[j] += std::fabs(y[i] * qx[j]);
    }
  }
  const double largestrow = norminf(xc.data(), m), largestcol = norminf(x.data(), n);
  for (int32_t i = 0; i < m; ++i) {
    const zolmacobracketpartt p =
        zolmaco_bracketpart(task->bkc[i], task->blc[i], task->buc[i], xc[i], y[i], 0.0, largestrow);
    b.above += p.above;
    b.below += p.below;
  }
  for (int32_t j = 0; j < n; ++j) {
    const int32_t bk = task->bkx[j];
    const zolmacobracketpartt p =
        zolmaco_bracketpart(bk, task->blx[j], task->bux[j], x[j], g[j],
                            64.0 * std::numeric_limits<double>::epsilon() * gsize[j], largestcol);
    b.above += p.above;
    b.below += p.below;
    if (haslower(bk) && x[j] < task->blx[j]) dx[j] = task->blx[j] - x[j];
    if (hasupper(bk) && x[j] > task->bux[j]) dx[j] = task->bux[j] - x[j];
  }
  if (std::any_of(dx.begin(), dx.end(), [](double v) { return v != 0.0; })) {
    std::vector<double> qdx(static_cast<size_t>(n), 0.0);
    int64_t qnz = 0;
    if (ZLM_getnumqobjnz64(task, &qnz) != ZLM_RES_OK) return false;
    qi.resize(static_cast<size_t>(qnz));
    qj.resize(static_cast<size_t>(qnz));
    qv.resize(static_cast<size_t>(qnz));
    int64_t got = 0;
    if (qnz > 0 && ZLM_getqobj64(task, qnz, &got, qi.data(), qj.data(), qv.data()) != ZLM_RES_OK)
      return false;
    addqx(got, qi.data(), qj.data(), qv.data(), dx, qdx);
    double half = 0.0;
    for (int32_t j = 0; j < n; ++j) half += 0.5 * dx[j] * qdx[j];
    b.below += std::fabs(half);
  }
  b.pobj = pobj;
  out = b;
  return true;
}

// How far objectivebracket may exceed the gap tolerance. Its terms are
// bounds item by item, without the cancellation of the true error, while
// the answers of generated QPs 1.2e-7 to 2.9e-7 off their optimum came to
// more than four times maprelax. An answer refused here is cleaned up on
// its active set or refined (see cleanup and refine): QAFIRO, presolved at
// 3.7 times maprelax and without presolve at 5.1 (its gap 4e-9 but a bound
// dual 2e-7 off, 2.6e-7 above its optimum -1.59078179), is cleaned up onto
// its optimum. With the rows' activities taken at x (see rowactivities) and
// the clean-up's answers holding them there, the converged answers of the
// Maros-Meszaros QPs pass at maprelax in all forms, with and without
// presolve, where DUAL2, CVXQP1_S and LISWET1 had come to 1.8, 1.8 and 1.7
// times it on the run's activities. Of 2400 runs of generated QPs, at
// twice maprelax 2340 answers passed, the worst 9.1e-8 off; at maprelax
// the same number, the worst 6.6e-8 off (the answers refused at maprelax
// were cleaned up onto their optimum).
constexpr double bracketrelax = maprelax;

// Whether the objective of the stored interior solution lies within
// bracketrelax times the gap tolerance of the optimum by objectivebracket,
// on both sides, and can be known that closely: the rounding of its terms
// (objectiverounding) within the same tolerance. A generated QP of 54
// variables (scaled), dual form without presolve, was called optimal (with
// the Haswell BLAS kernels) with variables that no cost or row that holds
// binds carried to 3e9: the terms c_j x_j came to 1.3e10, and the objective
// summed from them, 5.5e-8 below the optimum 1.579 with its bracket within
// the tolerance, was 6e-7 off the exact sum at the same x, which lies
// 6.5e-7 below the optimum.
bool objectivebracketholds(zlmtaskt *task)
{
  qobrackett b;
  if (!objectivebracket(task, b)) return false;
  double factor = 1.0;
  const double tol =
      bracketrelax * gaptolerance(task, false, &factor) * std::max(1.0, std::fabs(b.pobj));
  if (objectiverounding(b) > tol) return false;
  return b.above <= tol && b.below <= tol;
}

// Whether each row holds at the stored interior solution's x, its
// activity a'x + x'Q_i x/2 recomputed from the task's data, within maprelax
// times tol_pfeas of the row's own size, 1 + |bound| + sum_j |a_ij x_j| +
// |x'Q_i x|/2. The primal measures are normwise (1 + the largest bound),
// and a quadratic row's large bound lets a small row slide past its bound
// where the answer's multiplier is 0, which no term of the objective's
// bracket can see. The test takes the activities at x with each row's size
// (rowactivities), the same activities the stored answer carries. A
// generated QCQP with a row bound of 1.2e5 was called optimal with
// x 1.5e-5 past an active row's bound of 0.21 (its multiplier 1294 at the
// optimum, 0 in the answer; the kept activity at the bound) and its
// objective 2.3e-7 off.
//   Nor does a row whose activity cannot be known to the primal tolerance
// on the task's norm (1 + the largest finite bound, see boundscale): the
// rounding of its terms, the unit roundoff times the sum of their
// magnitudes (see rowactivities; the extended one for the terms of a
// quadratic form), past maprelax times tol_pfeas of that norm. A stalled
// run can carry variables that no cost or row that holds binds far along
// the optimal face: a generated QCQP without presolve was called optimal
// at its planted objective with variables of 1.5e10, where the terms of a
// quadratic row reached 2.6e19 and its activity (3.6e9, against a bound of
// -7.8e3) was known only to 6e3 in double and to 2.8 in extended
// precision, either far past the tolerance of the norm 7.8e3 (an activity
// recomputed in double in another order was 905 off). The run without the
// scaling that comes next puts it on the optimum with variables of at most
// 2.9e2. Where the terms are large only because x is large against a form
// that Q nearly annihilates, the extended sum tells them apart: a QCQP
// whose row 1/2 1e9 |B x|^2 <= 1e3 held at x of order 1e2 had terms of
// 2.4e13, known to 5e-3 in double against 1e-4 allowed, and to 3e-6 in
// extended precision.
bool rowsholdontheirown(zlmtaskt *task)
{
  const int32_t m = task->numcon, n = task->numvar;
  if (m == 0) return true;
  const double *xx = zolmasol_getxx(task, ZLM_SOL_ITR);
  if (n > 0 && !xx) return false;
  const std::vector<double> x(xx, xx + n);
  std::vector<double> act, size, rounding;
  if (!rowactivities(task, x, act, size, &rounding)) return false;
  const double tol = maprelax * zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_PFEAS);
  const double roundingtol = tol * boundscale(task);
  for (int32_t i = 0; i < m; ++i) {
    const int32_t bk = task->bkc[i];
    if (bk == ZLM_BK_FR) continue;
    if (rounding[i] > roundingtol) return false;
    const double v = act[i];
    const double past =
        std::max(haslower(bk) ? task->blc[i] - v : 0.0, hasupper(bk) ? v - task->buc[i] : 0.0);
    const double bound = std::max(haslower(bk) ? std::fabs(task->blc[i]) : 0.0,
                                  hasupper(bk) ? std::fabs(task->buc[i]) : 0.0);
    if (past > tol * (size[i] + bound)) return false;
  }
  return true;
}

// Whether the reduced-cost equations c + Q x - A'y - s_l + s_u of the
// stored interior solution can be told to hold within the dual tolerance:
// each is a sum whose rounding is a multiple of the unit roundoff times the
// sum of its terms' magnitudes, and an answer whose duals make that larger
// than maprelax times tol_dfeas (on 1 + |c| + |Q x|, see
// reducedcostscale) holds its equations only in the order in which one sum
// was taken. Where more rows hold than variables move, the duals are not
// unique, and a shifted solve can put any amount on their null space: a
// generated QP of 190 variables without presolve (AVX-512 BLAS kernels),
// primal form, was called optimal with a fixed variable's bound dual at
// 3.6e13 and row duals to match, its reduced costs 3e-12 off in one order
// and 1.2e-2 in another. The objective's and the linear rows' terms are
// counted. With quadratic rows the duals also enter through the rows'
// gradients, which this sum leaves out, and such answers are judged by
// their violations alone: a planted QCQP of 89 variables and 10 quadratic
// rows, whose answer kept a bound dual of 1.2e14 beside row duals to match
// and met every violation test, was refused by the count of its linear
// terms in one build and not in another.
//   Q x is summed in extended precision and rounded once (see objectiveqx;
// the solution's dual residuals take it so too): its terms, sum_l |q_jl
// x_l|, count at the extended unit roundoff, its entry at the double one.
// A QP with Q = 1e9 B'B, B a few rows of small integers, answered at its
// optimum (1e-16 off) with x of order 10 and B x nearly 0, had terms of
// Q x of 2.7e10: at the double unit roundoff 5.9e-6, against the 1.4e-6
// that its reduced costs were allowed, and 2.9e-9 at the extended one.
bool dualsholdontheirown(zlmtaskt *task)
{
  const int32_t m = task->numcon, n = task->numvar;
  if (n == 0) return true;
  for (int32_t i = 0; i < m; ++i) {
    int64_t count = 0;
    if (ZLM_getnumqconknz64(task, i, &count) != ZLM_RES_OK) return false;
    if (count > 0) return true;
  }
  const double *y = zolmasol_gety(task, ZLM_SOL_ITR);
  const double *slx = zolmasol_getslx(task, ZLM_SOL_ITR);
  const double *sux = zolmasol_getsux(task, ZLM_SOL_ITR);
  if (!slx || !sux || (m > 0 && !y)) return false;
  std::vector<double> c(static_cast<size_t>(n), 0.0), x, qx, qxsize;
  if (ZLM_getc(task, c.data()) != ZLM_RES_OK || !objectiveqx(task, x, qx, nullptr, &qxsize))
    return false;
  const double scale = 1.0 + norminf(c.data(), n) + norminf(qx.data(), n);
  const double tol = maprelax * zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_DFEAS) * scale;
  std::vector<int32_t> sub(static_cast<size_t>(std::max(m, 1)));
  std::vector<double> val(static_cast<size_t>(std::max(m, 1)));
  for (int32_t j = 0; j < n; ++j) {
    int32_t nz = 0;
    if (ZLM_getacol(task, j, &nz, sub.data(), val.data()) != ZLM_RES_OK) return false;
    double terms = std::fabs(c[j]) + std::fabs(qx[j]) + std::fabs(slx[j]) + std::fabs(sux[j]);
    for (int32_t t = 0; t < nz; ++t) terms += std::fabs(val[t] * y[sub[t]]);
    const double rounding = std::numeric_limits<double>::epsilon() * terms +
                            std::numeric_limits<long double>::epsilon() * qxsize[j];
    if (rounding > tol) return false;
  }
  return true;
}

}  // namespace

// Whether the stored interior solution is optimal and meets the final test
// of zolmaqo_optimize: its violations and gap within maprelax times the
// quadratic tolerances on the task, of a run that converged its dual
// objective a bound close to the optimum (see dualobjectiveholds; the dual
// side of a stalled run is judged by stalleddualholds), and its objective
// close to the optimum on both sides by the rows and bounds one by one
// (see objectivebracketholds).
bool meetsfinaltest(zlmtaskt *task, bool stalled)
{
  if (zolmasol_getsolsta(task, ZLM_SOL_ITR) != ZLM_SOL_STA_OPTIMAL) return false;
  const qomeasuret ratio = toleranceratios(task);
  return ratio.pviol <= maprelax && ratio.dviol <= maprelax && ratio.gap <= maprelax &&
         (stalled || dualobjectiveholds(task)) && objectivebracketholds(task) &&
         rowsholdontheirown(task) && dualsholdontheirown(task);
}

namespace {

// Whether the primal point of a solution that a stalled run calls optimal
// leaves its objective as close to the optimum as the final test lets a
// converged answer's be: the gap plus what the primal violations can move
// the objective by (each times the size of the dual it meets, see
// zolmaco_objectiveerror) within maprelax times the gap tolerance of the
// primal objective. The violations' own test measures them against the
// largest bound of the whole problem, and a stalled run can meet it with a
// row far off its own bound: a generated QP of 1000 variables, some of them
// slacks without cost that the run carried to 4.6e7, stalled without
// presolve with a row of bound -17800 missed by 0.16 (its dual 0.54),
// within ten times the tolerance against the largest bound 7e6, and was
// called optimal 3.1e-6 below the optimum (gap and products 3.8e-7 of it;
// the presolved run's 1e-11). The dual side of a stalled answer is judged
// by stalleddualholds.
bool stalledprimalholds(zlmtaskt *task) { return objectiveerrorwithin(task, true, maprelax); }

}  // namespace

// Whether a changed answer of the primal form is closer to the optimum of
// the quadratic problem: a smaller dual violation with a gap no larger than
// before, or a dual violation cut at least tenfold with a gap within the
// run's own gap tolerance (the run's own gap can be far below what its dual
// violation allows, and a change that trades a little of it for the dual
// equations is still kept).
bool closer(const qomeasuret &before, const qomeasuret &after, double gaptol)
{
  if (!(after.dviol < before.dviol)) return false;
  return after.gap <= before.gap || (after.gap <= gaptol && after.dviol <= 0.1 * before.dviol);
}

namespace {

// The move of an answer towards F x = -s_y made again where it carries a
// variable or row past a bound. The activity test can take a variable whose
// bound holds with a small dual for one that moves, and the full move then
// carries it past the bound (GOULDQP2's dual form: 1e-5 past an upper bound
// whose dual is 2e-6). Such variables are held where they are and the move
// is made again without them, until no moving variable crosses a bound;
// what is left of the reduced costs on them goes into their bound duals.
// The same holds for a row whose dual the test found too small to hold it,
// which the move carries past its bound (a row at its bound with a zero
// dual, or one the run left short of it: a generated QP of 1500 variables
// in the primal form ended with a row 3e-4 short of its upper bound -28.39
// with a dual of 7.7e-5, which the full move put 6e-5 past; with one thread
// instead of two the run's rounding left no such row, and only the refused
// move made the answers differ, optimal and unknown). It is held where it
// is as well. Returns 1 with the last move in out when the move was made
// again, 0 when it was not (nothing crossed a bound), or a response code
// (negated) when a factorization failed.
int32_t heldmove(zlmtaskt *task, const qoconict &prob, const qosolutiont &sol, const qomovet &move,
                 qomovet &out)
{
  const int32_t n = task->numvar, m = task->numcon;
  std::vector<char> held(static_cast<size_t>(n) + static_cast<size_t>(m), 0);
  qomovet cur = move;
  bool refined = false;
  for (int32_t round = 0; round < 8; ++round) {
    bool more = false;
    std::vector<double> dax(static_cast<size_t>(m), 0.0);
    for (int32_t j = 0; j < n; ++j) {
      if (cur.dx[j] == 0.0) continue;
      for (int64_t e = prob.ptrb[j]; e < prob.ptre[j]; ++e)
        if (prob.sub[e] < m) dax[prob.sub[e]] += prob.val[e] * cur.dx[j];
      if (held[j]) continue;
      const int32_t bk = prob.bkx[j];
      const double x = sol.xx[j] + cur.dx[j];
      const bool below = haslower(bk) && x < prob.blx[j] && sol.xx[j] >= prob.blx[j];
      const bool above = hasupper(bk) && x > prob.bux[j] && sol.xx[j] <= prob.bux[j];
      if (below || above) held[j] = more = true;
    }
    for (int32_t i = 0; i < m; ++i) {
      if (dax[i] == 0.0 || held[n + i] || prob.conemap[i + 1] != 0) continue;
      const int32_t bk = prob.bkc[i];
      const double v = sol.xc[i] + dax[i];
      const bool below = haslower(bk) && v < prob.blc[i] && sol.xc[i] >= prob.blc[i];
      const bool above = hasupper(bk) && v > prob.buc[i] && sol.xc[i] <= prob.buc[i];
      if (below || above) held[n + i] = more = true;
    }
    if (!more) break;
    qoprojector again;
    qomovet next;
    const int32_t got = dualform_move(task, prob, sol, again, next, held);
    if (got < 0) return got;
    if (got == 0) break;
    cur = std::move(next);
    refined = true;
  }
  if (!refined) return 0;
  out = std::move(cur);
  return 1;
}

}  // namespace

namespace {

// Whether a changed answer keeps the primal side of the one before: its
// primal violation within tol relative to the changed answer's largest
// value primalnorm, or no larger than before. The changes keep the rows and
// bounds that hold, so the violation is compared up to the rounding of the
// activities (a few units in the last place of the largest activity or
// variable): a generated QP of 174 variables without presolve, its rows
// 2e-4 past their bounds within the tolerance of 1 + 2e3, was cleaned up
// onto its optimum with that violation 4.5e-13 larger, and was refused.
bool primalheld(const qomeasuret &before, const qomeasuret &after, double tol, double primalnorm)
{
  const double rounding = 1e-14 * (1.0 + primalnorm);
  return after.pviol <= std::max(before.pviol + rounding, tol * (1.0 + primalnorm));
}

}  // namespace

namespace {

// Whether a row of the task has a quadratic term (a cone of its own in the
// conic form).
bool hasquadraticrows(const zlmtaskt *task, const qoconict &prob)
{
  for (int32_t i = 0; i < task->numcon; ++i)
    if (prob.conemap[i + 1] != 0) return true;
  return false;
}

// Up to three Newton steps on the optimality conditions (see
// quadrow_newton) from the answer sol, each from the one before, appended
// to out in prob's terms. The first one's own error is of the square of
// the run's (2.3e-4 along the circle x^2 + y^2 + x + 2 y <= 3 leaves 5e-8,
// past the final test). The steps share the factor of their system (see
// solvesparse). relative picks the test of the rows and bounds that hold
// (see quadrow_newton). feasibility asks for the steps onto the rows that
// hold with the duals kept, once the passes that keep free what they freed
// (see quadrow_newton), equilibrate the last factor of a system whose
// shifted ones stall (see solvesparse). Returns 0, or a response code when
// the task's data cannot be read.
int32_t newtonanswers(zlmtaskt *task, const qoconict &prob, const qoconict &dprob,
                      const qosolutiont &sol, std::vector<qosolutiont> &out, bool relative = false,
                      double stalled = 1e-12, bool independent = false, bool feasibility = false,
                      bool once = false, bool equilibrate = false, bool blocking = false,
                      bool signfit = false)
{
  qosolutiont cur = placedterms(prob, sol, true);
  qonewtonfactor factor;
  factor.equilibrate = equilibrate;
  for (int32_t round = 0; round < 3; ++round) {
    qomovet step;
    const int32_t qn = quadrow_newton(task, dprob, cur, factor, step, relative, stalled,
                                      independent, feasibility, once, blocking, signfit);
    if (qn < 0) return -qn;
    if (qn == 0) break;
    cur = rowmovedanswer(task, dprob, cur, step);
    // A step that left a costly crossing is no answer, but the next step
    // from it holds what it crossed.
    if (qn == 1) out.push_back(placedterms(prob, cur, false));
  }
  return 0;
}

// Whether the stored interior solution is an optimal answer that
// zolmaqo_optimize keeps: it meets the final test (see meetsfinaltest),
// and the answer of a stalled run also the tests of its dual and of what
// its primal violations do to the objective (see stalleddualholds and
// stalledprimalholds).
bool keptoptimal(zlmtaskt *task, bool stalled, bool solveddual)
{
  return meetsfinaltest(task, stalled) &&
         (!stalled || (stalleddualholds(task, solveddual) && stalledprimalholds(task)));
}

// The rows that hold (held) of an answer as a sparse system over the
// variables that move: K = [I  sG'; G  -E] with s = -1 and E = 0 for the
// shortest move that puts the rows on their bounds (dx - G'z = 0,
// G dx = r), and s = 1 for the least-squares change of the duals on a
// residual r of the movers (e + G'y = r, G e = E y, so
// (G G' + E) y = G r), E = eps times each row's largest entry squared,
// which keeps the duals of rows that the movers cannot tell apart where
// they were. grad holds the task's rows by row, posof a variable's place
// among the nm movers (-1 for one held at a bound). With metric given (n
// rows of a symmetric H over the task's variables) the first block is
// H + tau I on the movers in place of I: the move is then the shortest in
// that metric.
qorows heldsystem(const qorows &grad, const std::vector<int32_t> &held,
                  const std::vector<int32_t> &posof, int32_t nm, double s, double eps = 0.0,
                  const qorows *metric = nullptr, double tau = 1.0)
{
  qotriplets kt;
  for (int32_t a = 0; a < nm; ++a) kt.add(a, a, metric ? tau : 1.0);
  if (metric)
    for (int32_t j = 0; j + 1 < static_cast<int32_t>(metric->ptr.size()); ++j) {
      if (posof[j] < 0) continue;
      for (int64_t e = metric->ptr[j]; e < metric->ptr[j + 1]; ++e)
        if (posof[metric->col[e]] >= 0) kt.add(posof[j], posof[metric->col[e]], metric->val[e]);
    }
  for (size_t c = 0; c < held.size(); ++c) {
    const int32_t i = held[c], place = nm + static_cast<int32_t>(c);
    if (eps != 0.0) {
      double big = 0.0;
      for (int64_t e = grad.ptr[i]; e < grad.ptr[i + 1]; ++e)
        big = std::max(big, std::fabs(grad.val[e]));
      if (big > 0.0) kt.add(place, place, -eps * big * big);
    }
    for (int64_t e = grad.ptr[i]; e < grad.ptr[i + 1]; ++e) {
      const int32_t a = posof[grad.col[e]];
      if (a < 0) continue;
      kt.add(a, place, s * grad.val[e]);
      kt.add(place, a, grad.val[e]);
    }
  }
  return rowsoftriplets(nm + static_cast<int32_t>(held.size()), kt);
}

// The clean-up of an optimal answer in two steps on the rows and bounds
// that hold, each with the other side kept: first the primal side, then
// the dual one. The variables at a bound
// go onto it and the others take the shortest move that puts the rows
// that hold on their bounds; a variable or row that the move carries past
// a bound is held there, in up to six passes. At that point c + Q x is
// fixed, and the duals are fitted to it with their signs as constraints:
// the rows that hold take the least-squares part of it on the moving
// variables, each variable at a bound what is left on it, and a row or
// bound whose dual comes out with the wrong sign is let go (its dual zero,
// its activity where the move put it), until none is left. The duals of
// what does not hold are zero. The answer's x then lies on the rows that
// hold and its duals are signed, and the Newton steps of quadrow_newton
// start from there (see cleanup): from the run's own answer, whose
// activity test took wrong sides and whose x missed the rows, their
// shifted systems carry x far off. A generated QP of 193 variables and 227
// rows without presolve, primal form, converged with its reduced costs 146
// times the allowance off and its gap 65 times the tolerance, x 3.7e-5 off
// its rows and a ranged row taken at the wrong side; the Newton steps put
// it 1e8 times the tolerances off, and those from the fit on the planted
// optimum. With relative set, the distances and duals are compared as
// quadrow_newton's relative test does.
//   A quadratic row (one side only, as quadrow_newton takes it) holds by
// the same test with its dual y, its gradient a_i + Q_i x and activity
// a_i'x + x'Q_i x/2 taken at the point: the move onto the rows that hold
// is made in Newton passes, each on the rows linearised at the point it
// starts from, and the duals are fitted to the gradients at the point
// reached. That move is the shortest in the metric of the Lagrangian's
// Hessian (see below): with the large duals of a QCQP's rows (up to 1e8)
// the shortest move in the variables' own units leaves its change of the
// gradient in the reduced costs. Generated QCQPs without presolve whose
// answers missed a small row by 2e-7 to 7e-7 of its size (against an
// allowance of 1.5e-7), or whose dual residuals were hundreds of times
// the allowance, after every other change and run, are put on their
// planted optimum by the Newton steps from the fit (see
// independentsteps); with the move in the variables' own units three of
// those six stayed unknown. With linearunits set, a column's size is taken
// from the linear rows and Q0 alone: the quadratic rows' gradients at x
// (entries up to 2e6 on a scaled draw) made a variable 4e-8 from its bound
// with a dual of 1.9e3 one that moves, whose reduced cost the fit then
// left on it. equilibrate is that of the Newton factors (see solvesparse).
// With fromzero the duals of the rows that hold are fitted nearest to zero
// instead of to the run's duals, and with sharp E is 1e-14 in place of
// 1e-10 (see below).
// Returns 1 with the change in mv, 0 when it does not apply, or a response
// code (negated) when the task's data cannot be read.
int32_t activesetfit(zlmtaskt *task, const qoconict &prob, const qosolutiont &sol, bool relative,
                     qomovet &mv, bool linearunits = false, bool equilibrate = false,
                     bool fromzero = false, bool sharp = false)
{
  const int32_t m = task->numcon, n = task->numvar;
  if (sol.solsta != ZLM_SOL_STA_OPTIMAL || !prob.colscale.empty() || n == 0) return 0;
  const double dscale = answerscale(prob, sol) / prob.objscale;
  if (!(dscale > 0.0) || !std::isfinite(dscale)) return 0;
  const size_t nn = static_cast<size_t>(n), mm = static_cast<size_t>(m);
  const double sense = zolmadat_getobjsense(task) == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  const std::vector<double> x(sol.xx.begin(), sol.xx.begin() + n);
  std::vector<double> c(nn, 0.0);
  if (const int32_t r = ZLM_getc(task, c.data())) return -r;
  for (double &v : c) v *= sense;
  // The quadratic rows, each with its Q_i (both triangles, by row); a
  // quadratic row holds one side only, as the Newton steps take it.
  std::vector<int32_t> quads;
  std::vector<qorows> qrows;
  for (int32_t i = 0; i < m; ++i) {
    if (prob.conemap[i + 1] == 0) continue;
    if (task->bkc[i] != ZLM_BK_UP && task->bkc[i] != ZLM_BK_LO) return 0;
    qotriplets qt;
    if (const int32_t r = addquadratic(task, i, 1.0, x, &qt, nullptr)) return -r;
    quads.push_back(i);
    qrows.push_back(rowsoftriplets(n, qt));
  }
  // The linear parts of the task's rows by row. The rows' gradients at a
  // point are these with Q_i x added on the quadratic rows, and their
  // activities a_i'x + x'Q_i x/2.
  qotriplets gt;
  for (int32_t j = 0; j < n; ++j)
    for (int64_t p = prob.ptrb[j]; p < prob.ptre[j]; ++p)
      if (prob.sub[p] < m) gt.add(prob.sub[p], j, prob.val[p]);
  const qorows lin = rowsoftriplets(m, gt);
  const auto qxof = [n](const qorows &q, const std::vector<double> &at) {
    std::vector<double> qx(static_cast<size_t>(n), 0.0);
    for (int32_t j = 0; j < n; ++j)
      for (int64_t e = q.ptr[j]; e < q.ptr[j + 1]; ++e) qx[j] += q.val[e] * at[q.col[e]];
    return qx;
  };
  const auto gradat = [&](const std::vector<double> &at) {
    if (quads.empty()) return lin;
    qotriplets t = gt;
    for (size_t q = 0; q < quads.size(); ++q) {
      const std::vector<double> qx = qxof(qrows[q], at);
      for (int32_t j = 0; j < n; ++j)
        if (qx[j] != 0.0) t.add(quads[q], j, qx[j]);
    }
    return rowsoftriplets(m, t);
  };
  std::vector<int32_t> quadof(mm, -1);
  for (size_t q = 0; q < quads.size(); ++q) quadof[quads[q]] = static_cast<int32_t>(q);
  const auto activity = [&](int32_t i, const std::vector<double> &at) {
    double v = 0.0;
    for (int64_t e = lin.ptr[i]; e < lin.ptr[i + 1]; ++e) v += lin.val[e] * at[lin.col[e]];
    if (quadof[i] >= 0) {
      const std::vector<double> qx = qxof(qrows[quadof[i]], at);
      for (int32_t j = 0; j < n; ++j) v += 0.5 * qx[j] * at[j];
    }
    return v;
  };
  qorows grad = gradat(x);
  std::vector<double> act(mm, 0.0);
  for (int32_t i = 0; i < m; ++i) act[i] = activity(i, x);
  const double ptol = zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_PFEAS);
  std::vector<double> g(c);
  if (const int32_t r = addquadratic(task, -1, sense, x, nullptr, &g)) return -r;
  const double dualsize = 1.0 + norminf(g.data(), n);
  double ratio = 1.0;
  if (relative) {
    std::vector<double> q0x(nn, 0.0);
    if (const int32_t r = addquadratic(task, -1, 1.0, x, nullptr, &q0x)) return -r;
    ratio = (1.0 + std::max(norminf(x.data(), n), norminf(act.data(), m))) /
            (1.0 + norminf(c.data(), n) + norminf(q0x.data(), n));
  }
  // The units in which the rows and bounds that hold are told apart: a
  // column's size d_j (its largest entry in A, or the root of its
  // diagonal in Q when larger) and a row's size rho_i (its largest entry
  // over the columns' sizes). With x~ = d x and the rows
  // divided by rho, a bound holds when its distance d_j |x_j - l_j| is no
  // larger than its dual s_j / d_j, and a row when |a_i x - b_i| / rho_i
  // is no larger than rho_i y_i. The test on the task's units took a
  // variable of a scaled draw (bounds 0.033 apart, entries of 1e4) for one
  // at its bound, 2.5e-3 away with a dual of 3.2e-3, and the move onto it
  // put the rows 19 off theirs. Of a ranged row or variable whose two
  // sides both pass, the one with the larger dual holds: a row at its
  // upper bound with a dual of 46 was taken at its lower one, 2e-3 away
  // with a dual of 4e-3.
  std::vector<double> colsize(nn, 0.0), rowsize(mm, 0.0);
  {
    qotriplets qt;
    if (const int32_t r = addquadratic(task, -1, 1.0, x, &qt, nullptr)) return -r;
    for (size_t t = 0; t < qt.v.size(); ++t)
      if (qt.i[t] == qt.j[t]) colsize[qt.i[t]] += std::fabs(qt.v[t]);
    for (double &v : colsize) v = std::sqrt(v);
    const qorows &sized = linearunits ? lin : grad;
    for (int32_t i = 0; i < m; ++i)
      for (int64_t e = sized.ptr[i]; e < sized.ptr[i + 1]; ++e)
        colsize[sized.col[e]] = std::max(colsize[sized.col[e]], std::fabs(sized.val[e]));
    for (double &v : colsize)
      if (!(v > 0.0) || !std::isfinite(v)) v = 1.0;
    for (int32_t i = 0; i < m; ++i) {
      for (int64_t e = grad.ptr[i]; e < grad.ptr[i + 1]; ++e)
        rowsize[i] = std::max(rowsize[i], std::fabs(grad.val[e]) / colsize[grad.col[e]]);
      if (!(rowsize[i] > 0.0) || !std::isfinite(rowsize[i])) rowsize[i] = 1.0;
    }
  }
  // Side 1 at the lower bound (or fixed), 2 at the upper one, 0 free.
  const auto pickside = [ratio, dscale](int32_t bk, double v, double l, double u, double dl,
                                        double du, double unit) -> char {
    if (bk == ZLM_BK_FX) return 1;
    const bool atl = haslower(bk) && (v - l) * unit <= ratio * dscale * dl;
    const bool atu = hasupper(bk) && (u - v) * unit <= ratio * dscale * du;
    if (atl && atu) return dl >= du ? 1 : 2;
    return atl ? 1 : atu ? 2 : 0;
  };
  std::vector<char> rowside(mm, 0), side(nn, 0);
  for (int32_t i = 0; i < m; ++i) {
    if (task->bkc[i] == ZLM_BK_FR) continue;
    // A quadratic row's dual is the answer's y (see quadrow_newton).
    const bool quad = quadof[i] >= 0;
    const double dl = quad ? std::max(sol.y[i], 0.0) : sol.slc[i];
    const double du = quad ? std::max(-sol.y[i], 0.0) : sol.suc[i];
    rowside[i] = pickside(task->bkc[i], act[i], task->blc[i], task->buc[i], dl, du,
                          1.0 / (rowsize[i] * rowsize[i]));
  }
  for (int32_t j = 0; j < n; ++j)
    if (task->bkx[j] != ZLM_BK_FR)
      side[j] = pickside(task->bkx[j], x[j], task->blx[j], task->bux[j], sol.slx[j], sol.sux[j],
                         colsize[j] * colsize[j]);
  const auto rowbound = [&](int32_t i) { return rowside[i] == 1 ? task->blc[i] : task->buc[i]; };
  const auto varbound = [&](int32_t j) { return side[j] == 1 ? task->blx[j] : task->bux[j]; };
  std::vector<int32_t> movers, held, posof;
  const auto places = [&]() {
    movers.clear();
    held.clear();
    posof.assign(nn, -1);
    for (int32_t j = 0; j < n; ++j)
      if (side[j] == 0) {
        posof[j] = static_cast<int32_t>(movers.size());
        movers.push_back(j);
      }
    for (int32_t i = 0; i < m; ++i)
      if (rowside[i] != 0) held.push_back(i);
  };
  // With quadratic rows the move onto the rows that hold is the shortest
  // in the metric of the Lagrangian's Hessian H = Q0 - sum_i y_i Q_i (plus
  // tau I, tau 1e-8 of its largest entry, where H is singular on the
  // movers): the gradient's change H dx is then taken up by the rows'
  // duals, where the shortest move in the variables' own units leaves it
  // in the reduced costs.
  qorows metric;
  double tau = 1.0;
  if (!quads.empty()) {
    qotriplets ht;
    if (const int32_t r = addquadratic(task, -1, sense, x, &ht, nullptr)) return -r;
    for (size_t q = 0; q < quads.size(); ++q) {
      const double yi = dscale * sol.y[quads[q]];
      const qorows &qr = qrows[q];
      for (int32_t j = 0; j < n; ++j)
        for (int64_t e = qr.ptr[j]; e < qr.ptr[j + 1]; ++e) ht.add(j, qr.col[e], -yi * qr.val[e]);
    }
    metric = rowsoftriplets(n, ht);
    double hmax = 0.0;
    for (const double v : metric.val) hmax = std::max(hmax, std::fabs(v));
    tau = hmax > 0.0 && std::isfinite(hmax) ? 1e-8 * hmax : 1.0;
  }
  qonewtonfactor factor;
  factor.equilibrate = equilibrate;
  // The primal step. With the metric, the rows' duals that take up the
  // gradient's change come with it: start is the answer's duals plus them.
  std::vector<double> to(x), start(mm, 0.0);
  for (int32_t i = 0; i < m; ++i) start[i] = dscale * sol.y[i];
  for (int32_t pass = 0;; ++pass) {
    places();
    const int32_t nm = static_cast<int32_t>(movers.size());
    const int32_t k = static_cast<int32_t>(held.size());
    for (int32_t j = 0; j < n; ++j) to[j] = side[j] == 0 ? x[j] : varbound(j);
    // On the linear rows one step is the move; a quadratic row that holds
    // is linearised at the point reached, in up to eight Newton passes
    // while its miss falls.
    bool heldquad = false;
    for (const int32_t i : held) heldquad = heldquad || quadof[i] >= 0;
    double lastmiss = HUGE_VAL;
    for (int32_t newton = 0; nm > 0 && k > 0 && newton < (heldquad ? 8 : 1); ++newton) {
      if (heldquad) grad = gradat(to);
      std::vector<double> rhs(static_cast<size_t>(nm + k), 0.0);
      double miss = 0.0;
      for (int32_t h = 0; h < k; ++h) {
        const double b = rowbound(held[h]);
        rhs[static_cast<size_t>(nm + h)] = b - activity(held[h], to);
        miss = std::max(miss, std::fabs(rhs[static_cast<size_t>(nm + h)]) / (1.0 + std::fabs(b)));
      }
      if (heldquad && (miss <= 1e-15 || !(miss < lastmiss))) break;
      lastmiss = miss;
      // In the Hessian's metric the movers take up H's share of the move
      // so far, that of the variables put onto their bounds included.
      if (!quads.empty())
        for (int32_t j = 0; j < n; ++j) {
          const double dj = to[j] - x[j];
          if (dj == 0.0) continue;
          for (int64_t e = metric.ptr[j]; e < metric.ptr[j + 1]; ++e) {
            const int32_t a = posof[metric.col[e]];
            if (a >= 0) rhs[static_cast<size_t>(a)] -= metric.val[e] * dj;
          }
        }
      std::vector<int32_t> key(movers);
      key.push_back(-2);
      key.insert(key.end(), held.begin(), held.end());
      const qorows kmat =
          heldsystem(grad, held, posof, nm, -1.0, 0.0, quads.empty() ? nullptr : &metric, tau);
      std::vector<double> solved;
      if (!solvesparse(task, nm + k, kmat, rhs, key, factor, solved)) return 0;
      for (int32_t a = 0; a < nm; ++a) to[movers[a]] += solved[a];
      if (!quads.empty())
        for (int32_t h = 0; h < k; ++h)
          start[held[h]] = dscale * sol.y[held[h]] + solved[static_cast<size_t>(nm + h)];
    }
    if (pass == 5) break;
    bool more = false;
    for (const int32_t j : movers) {
      const int32_t bk = task->bkx[j];
      if (haslower(bk) && to[j] < task->blx[j] - ptol * (1.0 + std::fabs(task->blx[j])))
        side[j] = 1;
      else if (hasupper(bk) && to[j] > task->bux[j] + ptol * (1.0 + std::fabs(task->bux[j])))
        side[j] = 2;
      more = more || side[j] != 0;
    }
    for (int32_t i = 0; i < m; ++i) {
      const int32_t bk = task->bkc[i];
      if (rowside[i] != 0 || bk == ZLM_BK_FR) continue;
      const double at = activity(i, to);
      if (haslower(bk) && at < task->blc[i] - ptol * (1.0 + std::fabs(task->blc[i])))
        rowside[i] = 1;
      else if (hasupper(bk) && at > task->buc[i] + ptol * (1.0 + std::fabs(task->buc[i])))
        rowside[i] = 2;
      more = more || rowside[i] != 0;
    }
    if (!more) break;
  }
  // The dual fit at the moved point, r = c + Q x there. The rows that hold
  // take the least-squares part of r on the movers nearest to the run's
  // duals (the rows can be more than the movers: K = [I G'; G -E] for the
  // change of the duals, E = 1e-10 times each row's largest entry squared),
  // and a dual of the wrong sign lets its row or bound go. Where the rows
  // are more than the movers, the run's duals can carry any amount on the
  // directions the movers cannot see, and a fixed variable's bound dual
  // takes it up; nearest to them, the fit keeps it. With fromzero the fit
  // is nearest to zero, and such an amount is dropped. E also keeps near
  // the run's duals what the movers see only faintly: the change along a
  // direction of G G' whose eigenvalue sigma lies near E is cut by
  // sigma / (sigma + E). With sharp, E is 1e-14 times the rows' squares,
  // and only directions that the rounding cannot tell from dependent ones
  // keep the run's duals.
  std::vector<double> r(c);
  if (const int32_t rr = addquadratic(task, -1, sense, to, nullptr, &r)) return -rr;
  if (!quads.empty()) grad = gradat(to);
  std::vector<double> y(mm, 0.0), s(nn, 0.0);
  const double signtol = 1e-12 * dualsize;
  const double eps = sharp ? 1e-14 : 1e-10;
  for (int32_t pass = 0;; ++pass) {
    if (pass == 64) return 0;
    places();
    const int32_t nm = static_cast<int32_t>(movers.size());
    const int32_t k = static_cast<int32_t>(held.size());
    std::fill(y.begin(), y.end(), 0.0);
    if (!fromzero)
      for (const int32_t i : held) y[i] = start[i];
    if (k > 0 && nm > 0) {
      std::vector<double> e0(r);
      for (const int32_t i : held)
        for (int64_t e = grad.ptr[i]; e < grad.ptr[i + 1]; ++e)
          e0[grad.col[e]] -= y[i] * grad.val[e];
      std::vector<double> rhs(static_cast<size_t>(nm + k), 0.0);
      for (int32_t a = 0; a < nm; ++a) rhs[a] = e0[movers[a]];
      std::vector<int32_t> key(movers);
      key.push_back(-3);
      key.insert(key.end(), held.begin(), held.end());
      std::vector<double> solved;
      if (!solvesparse(task, nm + k, heldsystem(grad, held, posof, nm, 1.0, eps), rhs, key, factor,
                       solved))
        return 0;
      for (int32_t h = 0; h < k; ++h) y[held[h]] += solved[static_cast<size_t>(nm + h)];
    }
    s = r;
    for (const int32_t i : held)
      for (int64_t e = grad.ptr[i]; e < grad.ptr[i + 1]; ++e) s[grad.col[e]] -= y[i] * grad.val[e];
    bool more = false;
    for (const int32_t i : held) {
      if (task->bkc[i] == ZLM_BK_FX) continue;
      if ((rowside[i] == 1 && y[i] < -signtol) || (rowside[i] == 2 && y[i] > signtol)) {
        rowside[i] = 0;
        more = true;
      }
    }
    for (int32_t j = 0; j < n; ++j) {
      if (side[j] == 0 || task->bkx[j] == ZLM_BK_FX) continue;
      if ((side[j] == 1 && s[j] < -signtol) || (side[j] == 2 && s[j] > signtol)) {
        side[j] = 0;
        more = true;
      }
    }
    if (!more) break;
  }
  mv.dx.assign(nn, 0.0);
  for (int32_t j = 0; j < n; ++j) mv.dx[j] = to[j] - x[j];
  for (int32_t i = 0; i < m; ++i) y[i] /= dscale;
  for (int32_t j = 0; j < n; ++j) s[j] = side[j] == 0 ? 0.0 : s[j] / dscale;
  putdualchanges(task, sol, rowside, y, side, s, mv);
  return 1;
}

// The clean-up of an answer that the run called optimal, of a problem
// without quadratic rows, that zolmaqo_optimize would not keep (see
// keptoptimal) after the moves of zolmaqo_mapsolution, or whose gap on the
// task exceeds tol_rel_gap (see below): with the rows and
// bounds that hold taken as the active set, the optimality conditions are
// a linear system (see quadrow_newton), and its solution, from the mapped
// answer and from its Newton steps, replaces the answer when it is kept
// then, with a smaller dual violation (or one within tol_dfeas) and no
// larger primal one (up to the tolerance). The answer in the task is
// sol's on return. The run leaves an answer whose bounds hold with duals a
// little off, which the objective's bracket refuses: QAFIRO without
// presolve, its gap 4e-9 and a bound dual 2e-7 off, was 2.6e-7 above its
// optimum; about one in ten of the generated QPs with a planted optimum
// are cleaned up here. The answer is cleaned up also when its gap on the
// task already fails the near test of map_solution, which stores it as
// unknown: after a solve of the conic dual, of a problem whose objective
// scale is small (5.7e-5: costs of 1.8e4 on scaled rows and columns), the
// variables meet Q x through the epigraph's duals to 2.6e-5 of the conic
// form's units (the square root of the final complementarity), and the
// task's gap came to 2e-5 with its dual violation a hundred times the
// allowance; generated QPs of 20 to 200 variables ended unknown so, and
// the step from the active set puts them on the optimum. So is a stalled
// run's answer that meets the final test with a dual violation of five
// times tol_dfeas where the stalled test asks for one. The answer replaced
// is not kept, so a dual violation that grows within the tolerance is no
// loss: a generated QP of 98 variables without presolve, refined, stalled
// with its rows 9e-4 off (15 times the allowance) and its dual violation
// 2.7e-7 of a scale of 3.5e4, and the step that put the rows 3e-9 off
// with the dual violation 3.4e-7 was refused. An answer that is kept
// within tol_rel_gap is not changed: the steps cost up to a factorization
// each, about the time of the run on CONT-050 and AUG3D. Returns 0 or a
// response code.
int32_t cleanup(zlmtaskt *task, const qoconict &prob, const qoconict &dprob, qosolutiont &sol,
                bool rowterms, bool stalled)
{
  const bool solveddual = sol.solveddual != 0;
  if (rowterms || sol.solsta != ZLM_SOL_STA_OPTIMAL) return 0;
  // A kept answer whose gap on the task is past tol_rel_gap itself is
  // cleaned up as well, and a step replaces it only with a smaller gap. The
  // conic form's lifted pivots (F'F = Q + S P S) can carry its tolerance
  // only partly over to the task: a QP with a rank-one Q along which a
  // variable bounded at 1e8 runs, without presolve, converged on its form
  // (lifted by 1.1e6 there) with a gap of 5.8e-9 and ended on the task
  // with one of 3e-8, its variables mid-box with both bound duals near 1,
  // 2.6e-8 above its optimum; the step from its active set puts it there.
  // GOULDQP2 in the dual form without presolve, kept at a gap of 2.2e-8
  // (1.8427479e-4), is put where its objectives meet within 1e-16 with
  // violations of 3e-15, 1.8427450336e-4.
  const bool waskept = keptoptimal(task, stalled, solveddual);
  if (waskept && toleranceratios(task).gap <= 1.0) return 0;
  const qomeasuret before = measure(task);
  const double tol = zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_PFEAS);
  bool mapped = false, found = false;
  // Of the steps, the one kept then with the smallest dual violation below
  // the answer's (or within tol_dfeas) and no larger primal one replaces
  // the answer. Returns 0 or a response code.
  const auto takebest = [&](std::vector<qosolutiont> &steps) -> int32_t {
    size_t best = steps.size();
    double bestdviol = HUGE_VAL;
    for (size_t i = 0; i < steps.size(); ++i) {
      const qosolutiont &c = steps[i];
      const double primalnorm =
          std::max(norminf(c.xx.data(), task->numvar), norminf(c.xc.data(), task->numcon));
      if (const int32_t r = map_solution(task, prob, steps[i])) return r;
      mapped = true;
      const qomeasuret after = measure(task);
      const double dualtol =
          zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_DFEAS) * reducedcostscale(task);
      if ((after.dviol < before.dviol || after.dviol <= dualtol) &&
          (!waskept || after.gap < before.gap) && keptoptimal(task, stalled, solveddual) &&
          primalheld(before, after, tol, primalnorm) && after.dviol < bestdviol) {
        best = i;
        bestdviol = after.dviol;
      }
    }
    if (best < steps.size()) {
      sol = std::move(steps[best]);
      found = true;
    }
    return 0;
  };
  // The steps from the plain test of the rows and bounds that hold, those
  // from the relative one when none of the first is kept (see
  // quadrow_newton), then those from the relative one whose solves end on
  // a refinement with the first shift that stalls within 1e-6 (see
  // solvesparse), then those from the relative one on the held rows of
  // independent gradients only (see independentrows), and last those whose
  // passes hold only what blocks their step first, from the plain and the
  // relative test (see quadrow_newton): generated QPs of 189 and 106
  // variables without presolve (AVX-512 BLAS kernels), whose runs in the
  // dual and the primal form stalled and whose answers the other runs left
  // with the objective's bracket 24 and 28 times the tolerance, ended
  // unknown, and those steps put them on their optimum.
  for (int32_t round = 0; round < 6 && !found; ++round) {
    std::vector<qosolutiont> steps;
    const double stalltol = round == 2 ? 1e-6 : 1e-12;
    if (const int32_t r = round < 4 ? newtonanswers(task, prob, dprob, sol, steps, round > 0,
                                                    stalltol, round == 3)
                                    : newtonanswers(task, prob, dprob, sol, steps, round == 5,
                                                    1e-12, false, false, false, false, true))
      return r;
    if (const int32_t r = takebest(steps)) return r;
  }
  // Then the fit of activesetfit from the plain test of the rows and
  // bounds that hold and from the relative one, each with the Newton steps
  // from where it ends, under the same test; last the same with the steps
  // whose passes keep free what they freed (see quadrow_newton).
  for (int32_t round = 0; round < 4 && !found; ++round) {
    const qosolutiont from = placedterms(prob, sol, true);
    qomovet fit;
    const int32_t got = activesetfit(task, dprob, from, round % 2 != 0, fit);
    if (got < 0) return -got;
    if (got == 0) continue;
    std::vector<qosolutiont> steps;
    steps.push_back(placedterms(prob, rowmovedanswer(task, dprob, from, fit), false));
    if (const int32_t r = newtonanswers(task, prob, dprob, steps[0], steps, round % 2 != 0, 1e-12,
                                        false, false, round >= 2))
      return r;
    if (const int32_t r = takebest(steps)) return r;
  }
  // Last, the steps whose passes end on the first step that crosses no
  // bound, with the duals fitted under their signs there (see
  // quadrow_newton's signfit), from the plain test of the rows and bounds
  // that hold. A generated QP of 197 variables and 250 rows without
  // presolve, primal form (AVX-512 BLAS kernels), was left by every step
  // above with its reduced costs 1.1e3 off and ended unknown; these let go
  // twice what the fit refused (leaving 0.8, then 1.9e-2 of the gradient)
  // and from the third face put it on its planted optimum.
  if (!found) {
    std::vector<qosolutiont> steps;
    if (const int32_t r = newtonanswers(task, prob, dprob, sol, steps, false, 1e-12, false, false,
                                        false, false, true, true))
      return r;
    if (const int32_t r = takebest(steps)) return r;
  }
  if (!mapped) return 0;
  return map_solution(task, prob, sol);
}

// The last clean-up of an answer with quadratic rows that the run called
// optimal and that zolmaqo_optimize would not keep after every other
// change and run: the Newton steps of zolmaqo_mapsolution made again on
// the held rows of independent gradients only (see independentrows), of
// which the first that passes the final test with a smaller dual violation
// and no larger primal one (as a Newton step of the changes is taken)
// replaces the answer. Generated QCQPs with a planted optimum held more
// rows than variables that move: one of 41 variables without presolve
// held 26 rows over 19 movers, its steps on all of them ended 1e2 to 1e5
// times the tolerances off and the run unknown, and the third step on the
// 20 rows of independent gradients meets the final test at the planted
// objective. When none passes, the steps onto the rows that hold with the
// duals kept (see quadrow_newton) come next, then the Newton steps from
// the point they reach: a generated QCQP of 49 variables without presolve
// ended its run 2e-3 past a row, where the Newton steps' guesses of the
// rows that hold went 1e4 off; from the point on the rows they meet the
// final test at the planted objective. Last comes the fit of the active set
// with the quadratic rows (see activesetfit) and the Newton steps from it.
// The answer in the task is sol's on return. Returns 0 or a response code.
int32_t independentsteps(zlmtaskt *task, const qoconict &prob, qosolutiont &sol)
{
  if (sol.solsta != ZLM_SOL_STA_OPTIMAL || !hasquadraticrows(task, prob)) return 0;
  const bool stalled = sol.stalled != 0;
  if (keptoptimal(task, stalled, sol.solveddual != 0)) return 0;
  const bool placed = !prob.colscale.empty();
  const qoconict plain = placed ? plainconic(prob) : qoconict();
  const qoconict &dprob = placed ? plain : prob;
  const qomeasuret before = measure(task);
  const double tol = zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_PFEAS);
  std::vector<qosolutiont> steps;
  if (const int32_t r = newtonanswers(task, prob, dprob, sol, steps, false, 1e-12, true)) return r;
  for (qosolutiont &c : steps) {
    const double primalnorm =
        std::max(norminf(c.xx.data(), task->numvar), norminf(c.xc.data(), task->numcon));
    if (const int32_t r = map_solution(task, prob, c)) return r;
    const qomeasuret after = measure(task);
    if (after.dviol < before.dviol && keptoptimal(task, stalled, sol.solveddual != 0) &&
        primalheld(before, after, tol, primalnorm)) {
      sol = std::move(c);
      return 0;
    }
  }
  // The first answer of cs that passes the final test with a smaller
  // primal or dual violation replaces sol; *taken tells whether one did.
  // Returns 0 or a response code.
  const auto takefirstkept = [&](std::vector<qosolutiont> &cs, bool *taken) -> int32_t {
    *taken = false;
    for (qosolutiont &c : cs) {
      if (const int32_t r = map_solution(task, prob, c)) return r;
      const qomeasuret after = measure(task);
      if ((after.pviol < before.pviol || after.dviol < before.dviol) &&
          keptoptimal(task, stalled, sol.solveddual != 0)) {
        sol = std::move(c);
        *taken = true;
        return 0;
      }
    }
    return 0;
  };
  bool taken = false;
  // The steps onto the rows that hold with the duals kept (see
  // quadrow_newton), and from the last of them the Newton steps of the
  // clean-up's four kinds (see cleanup): the first of these that passes
  // the final test with a smaller primal or dual violation replaces the
  // answer.
  std::vector<qosolutiont> onto;
  if (const int32_t r = newtonanswers(task, prob, dprob, sol, onto, false, 1e-12, false, true))
    return r;
  if (!onto.empty()) {
    std::vector<qosolutiont> fromonto;
    for (int32_t round = 0; round < 4; ++round)
      if (const int32_t r = newtonanswers(task, prob, dprob, onto.back(), fromonto, round > 0,
                                          round == 2 ? 1e-6 : 1e-12, round == 3))
        return r;
    for (qosolutiont &c : fromonto) onto.push_back(std::move(c));
  }
  if (const int32_t r = takefirstkept(onto, &taken); r != 0 || taken) return r;
  // Last, the fit of x onto the rows that hold, quadratic ones included,
  // and of the signed duals (see activesetfit), from the plain test of the
  // rows and bounds that hold and from the relative one, each with the
  // Newton steps from where it ends, then the same with the steps whose
  // passes keep free what they freed, and all four again with the columns'
  // sizes of the linear rows; each fit is made once more from the last of
  // its Newton steps (a generated QCQP with fixed rows' duals of 2e8 to 1e9
  // had its objective's bracket refused from the first fit's steps, and
  // met the final test from the second's). All eight are made once more
  // with the Newton factors equilibrated where the shifted ones stall (see
  // solvesparse), after the plain ones: equilibrated from the start, the
  // fit of a presolved run in the primal form that the plain steps put on
  // its optimum missed the final test. The first answer that passes the
  // final test with a smaller primal or dual violation replaces the one
  // kept.
  bool fitted = false;
  // One fit and the Newton steps from where it ends, made once more from
  // the last of them; returns 0 or a response code, taken set when an
  // answer replaced the one kept.
  const auto fitsteps = [&](bool relative, bool once, bool linearunits, bool equilibrate,
                            bool fromzero, bool sharp = false) -> int32_t {
    qosolutiont from = placedterms(prob, sol, true);
    for (int32_t level = 0; level < 2; ++level) {
      qomovet fit;
      const int32_t got =
          activesetfit(task, dprob, from, relative, fit, linearunits, equilibrate, fromzero, sharp);
      if (got < 0) return -got;
      if (got == 0) break;
      std::vector<qosolutiont> fits;
      fits.push_back(placedterms(prob, rowmovedanswer(task, dprob, from, fit), false));
      if (const int32_t r = newtonanswers(task, prob, dprob, fits[0], fits, relative, 1e-12, false,
                                          false, once, equilibrate))
        return r;
      fitted = true;
      if (const int32_t r = takefirstkept(fits, &taken); r != 0 || taken) return r;
      from = placedterms(prob, fits.back(), true);
    }
    return 0;
  };
  for (int32_t round = 0; round < 16; ++round) {
    const int32_t kind = round % 8;
    if (const int32_t r = fitsteps(kind % 2 != 0, kind % 4 >= 2, kind >= 4, round >= 8, false);
        r != 0 || taken)
      return r;
  }
  // Last, the Newton steps whose passes hold only what blocks their step
  // first (see quadrow_newton), with the plain and the relative test of
  // the rows and bounds that hold, and each again with the passes that
  // keep free what they freed; the first answer that passes the final
  // test with a smaller primal or dual violation replaces the one kept.
  std::vector<qosolutiont> blocked;
  for (int32_t kind = 0; kind < 4; ++kind)
    if (const int32_t r = newtonanswers(task, prob, dprob, sol, blocked, kind % 2 != 0, 1e-12,
                                        false, false, kind >= 2, false, true))
      return r;
  if (const int32_t r = takefirstkept(blocked, &taken); r != 0 || taken) return r;
  // After them, the plain and the relative fit with the duals of the rows that
  // hold fitted nearest to zero (see activesetfit). A generated QCQP of 68
  // variables and 9 quadratic rows without presolve (Haswell BLAS kernels)
  // had its x on the planted optimum after the run in the primal form, with
  // a fixed variable's bound dual of 1.7e14 and row duals of 1.6e10 to
  // match; every fit above kept that amount, its reduced costs held to
  // 3.5e-6 of the allowance, but the rounding of the dual objective's terms
  // left the gap 8 times its tolerance, and the run ended unknown. Fitted
  // nearest to zero, its duals are at most 3.3e3 and it meets the final
  // test at the planted objective.
  for (int32_t kind = 0; kind < 2; ++kind)
    if (const int32_t r = fitsteps(kind != 0, false, false, false, true); r != 0 || taken) return r;
  // Last, the plain and the relative fit with the sharp E (see
  // activesetfit). A generated QCQP of 88 variables and 105 rows without
  // presolve (Haswell BLAS kernels), solved in the dual form, had its x on
  // the optimum after every fit above, its reduced costs 6 times the
  // allowance off and its gap 1.9e3 times its tolerance: the fits kept
  // near the run's duals rows that the movers see faintly (a fixed row's
  // dual at 18 where the optimum's is 0, an upper-bounded row's at 38 for
  // 19), and the Newton step from there gave a quadratic row's dual the
  // wrong sign. The run ended unknown 2.6e-8 below the optimum; from the
  // sharp fit the first Newton step meets the final test at the optimum.
  for (int32_t kind = 0; kind < 2; ++kind)
    if (const int32_t r = fitsteps(kind != 0, false, false, false, false, true); r != 0 || taken)
      return r;
  return steps.empty() && onto.empty() && !fitted && blocked.empty()
             ? 0
             : map_solution(task, prob, sol);
}

}  // namespace

int32_t zolmaqo_mapsolution(zlmtaskt *task, const qoconict &prob, qosolutiont &sol)
{
  return zolmaerror_guard(task, [&] {
    // The answer is mapped as it came, and then changed towards the optimum
    // of the quadratic problem: its variables moved towards F x = -s_y (the
    // full move, a half and a quarter of it: the activity test that picks
    // the rows and bounds that hold is a guess, and a share of a move that
    // leaves some of them still closes most of the gap), and for an answer
    // of the primal form also its duals recomputed from Q x, as it came and
    // after the full move; and the full move made again with the variables
    // and rows it carries past a bound held in place (see heldmove), of the
    // primal form also with its duals recomputed after it. A change is
    // kept only with a primal violation within the tolerance (or no larger
    // than before). Of the conic dual a move with a smaller gap on
    // the quadratic problem (or one that makes the answer pass, see below)
    // and a dual violation no larger than before is kept; of the primal
    // form the change closer to the optimum (see closer) or one that makes
    // an optimal answer that fails the final test pass it (see below); of
    // those the one with the smallest dual violation. An answer with
    // quadratic rows (of either form) also takes up to three Newton steps
    // on the optimality conditions of the quadratic problem (see
    // quadrow_newton), each kept, as a move made again is, only when it
    // makes the answer pass the final test with a smaller dual violation.
    if (sol.solsta == ZLM_SOL_STA_OPTIMAL) {
      // Variables past their bounds go onto them first when that cuts the
      // primal violation on the task and leaves the gap and the dual
      // violation no worse or within what the final test of
      // zolmaqo_optimize allows (maprelax times the tolerances: the move
      // changes the primal objective by the reduced costs times the move,
      // and the duals are taken again below); the changes below start from
      // that answer.
      bool moved = false;
      qosolutiont b = boundedanswer(task, prob, sol, moved);
      if (moved) {
        if (const int32_t r = map_solution(task, prob, sol)) return r;
        const qomeasuret was = measure(task);
        if (const int32_t r = map_solution(task, prob, b)) return r;
        const qomeasuret got = measure(task);
        const double dualtol =
            zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_DFEAS) * reducedcostscale(task);
        const double gaptol = zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_REL_GAP);
        if (got.pviol < was.pviol && got.gap <= std::max(was.gap, maprelax * gaptol) &&
            got.dviol <= std::max(was.dviol, maprelax * dualtol))
          sol = std::move(b);
      }
    }
    qomovet move;
    qoprojector proj;  // shared by the moves and the dual recomputations
    const int32_t mv = dualform_move(task, prob, sol, proj, move);
    if (mv < 0) return -mv;
    if (const int32_t r = map_solution(task, prob, sol)) return r;
    const int32_t asgot = zolmasol_getsolsta(task, ZLM_SOL_ITR);
    const bool stalled = sol.stalled != 0;
    const bool asgotfinal = meetsfinaltest(task, stalled);
    const bool asgotkept = keptoptimal(task, stalled, sol.solveddual != 0);
    std::vector<qosolutiont> changed;
    if (mv == 1)
      for (const double theta : {1.0, 0.5, 0.25})
        changed.push_back(movedanswer(task, prob, sol, move, theta));
    // The corrections from the task's Q see columns placed in the
    // objective's cone in the task's terms (LISWET1 in a ball, primal form:
    // without them the reduced costs were left 3.6e-5 off).
    const bool placed = !prob.colscale.empty();
    const qoconict plain = placed ? plainconic(prob) : qoconict();
    const qoconict &dprob = placed ? plain : prob;
    if (!sol.solveddual) {
      std::vector<qosolutiont> fixed;
      qoprojector plainproj;  // the projection on dprob
      qoprojector &dproj = placed ? plainproj : proj;
      for (size_t i = 0; i < 2; ++i) {
        if (i == 1 && changed.empty()) break;
        const qosolutiont from = placedterms(prob, i == 1 ? changed[0] : sol, true);
        qomovet fix;
        const int32_t pf = primalform_duals(task, dprob, from, dproj, fix);
        if (pf < 0) return -pf;
        if (pf == 1)
          fixed.push_back(placedterms(prob, movedanswer(task, dprob, from, fix, 1.0), false));
        // With quadratic rows also the correction in which they take their
        // share (see primalform_duals).
        if (!hasquadraticrows(task, prob)) continue;
        qoprojector quadproj;
        qomovet quadfix;
        const int32_t qf = primalform_duals(task, dprob, from, quadproj, quadfix, true);
        if (qf < 0) return -qf;
        if (qf == 1)
          fixed.push_back(placedterms(prob, movedanswer(task, dprob, from, quadfix, 1.0), false));
      }
      for (qosolutiont &f : fixed) changed.push_back(std::move(f));
    }
    // The changes of the quadratic rows' duals come last: they are kept
    // only when they make the answer pass the final test (see below). Of a
    // problem without quadratic rows the same steps are the clean-up of an
    // answer that fails the final test after the other changes (see
    // cleanup).
    const size_t firstrowfix = changed.size();
    const bool rowterms = hasquadraticrows(task, prob);
    if (rowterms)
      if (const int32_t r = newtonanswers(task, prob, dprob, sol, changed)) return r;
    if (mv == 1) {
      qomovet again;
      const int32_t hm = heldmove(task, prob, sol, move, again);
      if (hm < 0) return -hm;
      if (hm == 1) {
        qosolutiont moved = movedanswer(task, prob, sol, again, 1.0);
        if (!sol.solveddual) {
          // Of the primal form the duals are taken again from Q x at the
          // moved variables, as after the full move above.
          const qosolutiont from = placedterms(prob, moved, true);
          qoprojector fixproj;
          qomovet fix;
          const int32_t pf = primalform_duals(task, dprob, from, fixproj, fix);
          if (pf < 0) return -pf;
          if (pf == 1)
            changed.push_back(placedterms(prob, movedanswer(task, dprob, from, fix, 1.0), false));
        }
        changed.push_back(std::move(moved));
      }
    }
    if (changed.empty()) return cleanup(task, prob, dprob, sol, rowterms, stalled);
    const qomeasuret before = measure(task);
    const double tol = zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_PFEAS);
    const double gaptol = zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_REL_GAP);
    size_t best = changed.size();
    double bestdviol = HUGE_VAL;
    bool bestkept = false;
    for (size_t i = 0; i < changed.size(); ++i) {
      qosolutiont &c = changed[i];
      const double primalnorm =
          std::max(norminf(c.xx.data(), task->numvar), norminf(c.xc.data(), task->numcon));
      if (map_solution(task, prob, c) != 0) break;
      const qomeasuret after = measure(task);
      // Of the conic dual a change that makes a refused answer pass the
      // near test (primal violation and gap, see meetsneartolerances), or
      // makes one that fails the final test of zolmaqo_optimize pass it
      // (see meetsfinaltest), is kept even when its gap did not shrink: its
      // dual equations hold no worse than before.
      const bool passes = (asgot != ZLM_SOL_STA_OPTIMAL &&
                           zolmasol_getsolsta(task, ZLM_SOL_ITR) == ZLM_SOL_STA_OPTIMAL) ||
                          (sol.solveddual && !asgotfinal && meetsfinaltest(task, stalled));
      // Of the primal form an optimal answer that fails the final test is
      // kept as well when a change with a smaller dual violation passes that
      // test, even at a larger gap: the changes that close the reduced costs
      // on the quadratic problem (the move towards F x = -s_y with its dual
      // corrections) can widen the gap on the task past the run's own
      // tolerance where the run left a variable short of a bound that holds
      // (DTOC3 at the node x2 >= -1, x3 <= -2: x3 1.6e-2 short of its bound
      // with a dual of 1.7e-4, the reduced cost there 3e-6 off; the full
      // move takes the gap from 6.5e-9 to 1.9e-8, within the final test).
      const bool primalpasses = !sol.solveddual && asgot == ZLM_SOL_STA_OPTIMAL && !asgotfinal &&
                                after.dviol < before.dviol && meetsfinaltest(task, stalled);
      // A change of the quadratic rows' duals moves the dual objective by
      // the rows' terms as well: it is kept only with a smaller dual
      // violation on an answer that then passes the final test.
      const bool better = i >= firstrowfix
                              ? after.dviol < before.dviol && meetsfinaltest(task, stalled)
                              : closer(before, after, gaptol) || primalpasses ||
                                    (sol.solveddual && after.dviol <= before.dviol &&
                                     (after.gap < before.gap || passes));
      // A change never leaves the answer worse off than the run's own: of
      // an answer that zolmaqo_optimize would keep (see keptoptimal) only a
      // change that it keeps as well is taken, and of one that the near
      // test of map_solution calls optimal only one that it calls optimal.
      // A generated QP of 108 variables, presolved, primal form, met the
      // final test as it came; the move towards F x = -s_y cut its dual
      // violation a hundredfold and left a row 3e-5 past its bound of 2e3,
      // which the row's own test refuses, and it ended unknown. Another,
      // of 91 variables in the dual form without presolve, was optimal by
      // the near test and took a move that put its primal violation at 4.9
      // (within primalheld's allowance for its largest value), which the
      // near test refuses, and neither the clean-up nor a refined run
      // could start from it.
      const bool kept = keptoptimal(task, stalled, sol.solveddual != 0);
      const bool optimal = zolmasol_getsolsta(task, ZLM_SOL_ITR) == ZLM_SOL_STA_OPTIMAL;
      const bool takes = (!asgotkept || kept) && (asgot != ZLM_SOL_STA_OPTIMAL || optimal);
      // Of the changes taken one that zolmaqo_optimize keeps comes first,
      // then the smallest dual violation: a generated QCQP of 51 variables
      // without presolve, primal form, had a dual correction with the
      // smallest dual violation (2.3e-5 of the allowance) whose x left a
      // row past its bound on its own size, and changes that pass the final
      // test behind it.
      if (better && takes && primalheld(before, after, tol, primalnorm) &&
          ((kept && !bestkept) || (kept == bestkept && after.dviol < bestdviol))) {
        best = i;
        bestdviol = after.dviol;
        bestkept = kept;
      }
    }
    if (best < changed.size()) sol = std::move(changed[best]);
    if (const int32_t r = map_solution(task, prob, sol)) return r;
    if (const int32_t r = cleanup(task, prob, dprob, sol, rowterms, stalled)) return r;
    // A changed answer of the primal form that passes the optimality test
    // where the run's own answer did not is optimal only with a dual that
    // holds on the quadratic problem: its gap alone could come from the
    // changed duals.
    if (!sol.solveddual && asgot != ZLM_SOL_STA_OPTIMAL &&
        zolmasol_getsolsta(task, ZLM_SOL_ITR) == ZLM_SOL_STA_OPTIMAL &&
        !stalleddualholds(task, false)) {
      zolmasol_setprosta(task, ZLM_SOL_ITR, ZLM_PRO_STA_UNKNOWN);
      zolmasol_setsolsta(task, ZLM_SOL_ITR, ZLM_SOL_STA_UNKNOWN);
    }
    return 0;
  });
}

namespace {

// How much tighter the termination tolerances of the conic run are made
// when its answer is refined (see refine).
constexpr double refinefactor = 1e-2;

// The largest of the tolerance ratios of the stored interior solution (see
// toleranceratios) when the near test calls it optimal or stores it as
// unknown; infinite otherwise.
double worstratio(zlmtaskt *task)
{
  const int32_t solsta = zolmasol_getsolsta(task, ZLM_SOL_ITR);
  if (solsta != ZLM_SOL_STA_OPTIMAL && solsta != ZLM_SOL_STA_UNKNOWN) return HUGE_VAL;
  const qomeasuret ratio = toleranceratios(task);
  double worst = 0.0;
  for (const double v : {ratio.pviol, ratio.dviol, ratio.gap})
    worst = std::isfinite(v) ? std::max(worst, v) : HUGE_VAL;
  return worst;
}

// The best answer of a sequence of runs that none passed: the largest
// tolerance ratio of the answer kept (see worstratio), and whether a run's
// answer has replaced the one the sequence started from. With withoptimal
// set, the closest of the answers called optimal that did not replace the
// one kept is held as well (optimal, with its ratio and its run's
// termination code): the answer kept can be one that its run did not call
// optimal, which the last clean-up does not start from (see
// zolmaqo_optimize).
struct qobestrun {
  double worst = HUGE_VAL;
  bool improved = false;
  bool withoptimal = false;
  double optimalworst = HUGE_VAL;
  int32_t optimalcode = 0;
  qosolutiont optimal;
};

// Whether the answer just mapped into the task (r its run's termination
// code, mr its mapping's code, sol the run's own answer) is one to refine
// at the tightened tolerances (see refine): an optimal answer that fails
// the final test (see meetsfinaltest), or the answer of a run that
// converged, called optimal by the interior point, whose gap or primal
// violation on the task the near test of the mapping refused (stored as
// unknown).
bool torefine(zlmtaskt *task, int32_t r, int32_t mr, const qosolutiont &sol)
{
  if ((r != ZLM_RES_OK && r != ZLM_RES_TRM_STALL) || mr != 0) return false;
  const int32_t mapped = zolmasol_getsolsta(task, ZLM_SOL_ITR);
  if (mapped == ZLM_SOL_STA_OPTIMAL) return !meetsfinaltest(task, sol.stalled != 0);
  return r == ZLM_RES_OK && mapped == ZLM_SOL_STA_UNKNOWN && sol.solsta == ZLM_SOL_STA_OPTIMAL;
}

// One more run of the conic problem with the settings sett; its answer,
// mapped as the first one was, replaces sol when it passes the final test
// on the task's own tolerances (and, after a stall, the stalled tests), or
// with certificates set, when it is a certificate of infeasibility that
// holds on the task's data (see certificateholds). With best given, an
// answer that the near test calls optimal and that passes neither replaces
// sol (r receives its code) when its largest tolerance ratio is below
// best's: the answer kept after all runs is the one closest to the
// tolerances, not the first one. With refinable given, it receives
// whether an answer that was not taken is one to refine: one mapped as
// optimal, or one that torefine names.
// The iterations of the runs are added up. Returns 1 when the answer was
// taken (r receives its code), 0 when not, -1 when memory ran out.
int32_t runagain(zlmtaskt *task, qoconict &prob, const optsett &sett, qosolutiont &sol,
                 int64_t start, int32_t &r, bool certificates = false, qobestrun *best = nullptr,
                 bool *refinable = nullptr)
{
  if (refinable) *refinable = false;
  const int32_t iterations = zolmainfo_getiinf(task, ZLM_IINF_INTPNT_ITER);
  const optsett keep = prob.sett;
  prob.sett = sett;
  qosolutiont again;
  const int32_t r2 = zolmaerror_guard(task, [&] { return solve_conic(task, prob, again, start); });
  prob.sett = keep;
  zolmainfo_putiinf(task, ZLM_IINF_INTPNT_ITER,
                    iterations + zolmainfo_getiinf(task, ZLM_IINF_INTPNT_ITER));
  if (r2 == ZLM_RES_ERR_SPACE) {
    r = r2;
    return -1;
  }
  again.stalled = r2 == ZLM_RES_TRM_STALL ? 1 : 0;
  if ((r2 == ZLM_RES_OK || r2 == ZLM_RES_TRM_STALL) &&
      again.xx.size() == static_cast<size_t>(prob.numvar)) {
    const int32_t mr2 = zolmaqo_mapsolution(task, prob, again);
    const int32_t solsta = zolmasol_getsolsta(task, ZLM_SOL_ITR);
    const bool optimal =
        mr2 == 0 && solsta == ZLM_SOL_STA_OPTIMAL && meetsfinaltest(task, again.stalled != 0) &&
        (r2 == ZLM_RES_OK ||
         (stalleddualholds(task, again.solveddual != 0) && stalledprimalholds(task)));
    const bool certified =
        mr2 == 0 && certificates &&
        (solsta == ZLM_SOL_STA_PRIM_INFEAS_CER || solsta == ZLM_SOL_STA_DUAL_INFEAS_CER) &&
        certificateholds(task);
    if (optimal || certified) {
      sol = std::move(again);
      r = r2;
      return 1;
    }
    // Not taken, an answer mapped as optimal failed the final test or the
    // stalled tests.
    if (refinable)
      *refinable = (mr2 == 0 && solsta == ZLM_SOL_STA_OPTIMAL) || torefine(task, r2, mr2, again);
    if (best && mr2 == 0 && solsta == ZLM_SOL_STA_OPTIMAL) {
      const double worst = worstratio(task);
      if (worst < best->worst) {
        best->worst = worst;
        best->improved = true;
        sol = std::move(again);
        r = r2;
      } else if (best->withoptimal && worst < best->optimalworst) {
        best->optimalworst = worst;
        best->optimalcode = r2;
        best->optimal = std::move(again);
      }
    }
  }
  return 0;
}

// The settings sett with the termination tolerances (gap, complementarity
// and both feasibilities) tightened by refinefactor.
optsett tightened(const optsett &sett)
{
  optsett tight = sett;
  tight.tol_rel_gap *= refinefactor;
  tight.tol_pfeas *= refinefactor;
  tight.tol_dfeas *= refinefactor;
  tight.tol_mu_red *= refinefactor;
  return tight;
}

// One more run with the settings sett (see runagain) and, when its answer
// was not taken but is one to refine (see torefine), once more in the same
// form at the tightened tolerances. Returns as runagain does.
int32_t runrefined(zlmtaskt *task, qoconict &prob, const optsett &sett, qosolutiont &sol,
                   int64_t start, int32_t &r, bool certificates, qobestrun *best)
{
  bool refinable = false;
  const int32_t taken = runagain(task, prob, sett, sol, start, r, certificates, best, &refinable);
  if (taken != 0 || !refinable) return taken;
  return runagain(task, prob, tightened(sett), sol, start, r, certificates, best);
}

// An optimal answer that fails the final test (see meetsfinaltest), or of
// a run that converged one that the near test stored as unknown (see
// zolmaqo_optimize): the run is made again with its termination tolerances
// (gap, complementarity and both feasibilities) tightened by refinefactor,
// and that answer replaces the first when it passes the final test (see
// runagain). An answer of the conic dual that still fails is tried once
// more in the primal form at the first run's tolerances: of generated QCQPs
// with a planted optimum, 6.5 % of the dual form's answers (and 1.6 % of
// the primal form's) ended unknown. So is an answer of the primal form in
// the dual form: generated QPs of 152 and 164 variables, presolved, whose
// primal form converged with its duals 7.4e-5 and 6e-8 off (the latter's
// rows 3e-7 off, 31 times the allowance) and whose tightened runs stalled,
// end optimal in the dual form. An answer of the other form that is
// refused as well is refined in that form (see runrefined): a generated QP
// of 150 variables without presolve whose primal form stalled had a dual
// form's answer called optimal and refused (3.7e-8 off, gap 6e-8), which
// ended unknown and is optimal at the tightened tolerances. Otherwise the
// answer closest to the tolerances of all runs is mapped back (see
// runagain). The iterations of
// all runs are counted, and the time limit holds for all. Returns the
// termination code of the answer kept; mr receives its mapping's code.
int32_t refine(zlmtaskt *task, qoconict &prob, qosolutiont &sol, int64_t start, int32_t r,
               int32_t &mr)
{
  int32_t code = r;
  const bool solveddual = sol.solveddual != 0;
  qobestrun best;
  best.worst = worstratio(task);
  int32_t taken = runagain(task, prob, tightened(prob.sett), sol, start, code, false, &best);
  if (taken == 0 && solveddual && prob.sett.solve_form != 1) {
    optsett primal = prob.sett;
    primal.solve_form = 1;
    taken = runrefined(task, prob, primal, sol, start, code, false, &best);
  } else if (taken == 0 && !solveddual && prob.sett.solve_form != -1) {
    optsett dual = prob.sett;
    dual.solve_form = -1;
    taken = runrefined(task, prob, dual, sol, start, code, false, &best);
  }
  if (taken < 0) {
    // The first answer stays, refused as the final test refuses it.
    zolmasol_setprosta(task, ZLM_SOL_ITR, ZLM_PRO_STA_UNKNOWN);
    zolmasol_setsolsta(task, ZLM_SOL_ITR, ZLM_SOL_STA_UNKNOWN);
    return code;
  }
  if (taken > 0) {
    mr = 0;
    return code;
  }
  mr = map_solution(task, prob, sol);
  return best.improved ? code : r;
}

}  // namespace

namespace {

// The run of solveotherform with the presolve mode presolve: 1 when an
// answer was taken (prob then holds its conic form, code its termination
// code), 0 when not, -1 when memory ran out.
int32_t runotherform(zlmtaskt *task, qoconict &prob, qosolutiont &sol, int64_t start,
                     int32_t scaleobj, int32_t presolve, int32_t &code, qobestrun &best)
{
  const bool todual = !sol.solveddual;
  const bool improved = best.improved;
  best.improved = false;
  qoconict other;
  const int32_t built =
      zolmaqo_buildconic(task, task->cotton ? cotton_getnumchunks(task->cotton) : 1, scaleobj, 1,
                         &other, todual ? 1 : 2);
  int32_t taken = 0;
  if (built == 0) {
    other.sett = prob.sett;
    other.sett.solve_form = todual ? -1 : 1;
    other.sett.presolve_use = presolve;
    taken = runrefined(task, other, other.sett, sol, start, code, true, &best);
  }
  // An answer of the other form, taken or the best kept, comes with its
  // conic form.
  if (taken > 0 || best.improved) std::swap(prob, other);
  best.improved = best.improved || improved;
  zolmaqo_freeconic(&other);
  return taken;
}

// A run that stalled without an optimal answer (or a certificate) in one
// form is made once more in the other, on the conic form built for it (the
// objective's variables placed in its cone as zolmaqo_optimize places them
// for that form), and that answer replaces the first when it passes the
// final test or is a certificate that holds (see runagain); prob then
// holds the conic form of the answer kept. Of generated QPs with a planted
// optimum, 11 % of the runs in the dual form stalled far from the optimum
// (primal residuals 1e-5 of a norm of 1e4, duals of 2e8) where the primal
// form converges. Under the Sandybridge kernels a presolved LISWET1 in the
// ball |x|^2 <= 2489 stalled in the primal form at 241.83 (its optimum
// 249.67), which the dual form reaches, and CVXQP1_S in a ball too small
// for its rows stalled in the dual form, where the primal form ends on the
// certificate. An answer of the other form that is refused is refined
// once, at the tightened tolerances (see runrefined): generated QPs of 192 and 198 variables whose
// dual forms without presolve stalled had primal-form answers that the
// final test refused (the first with its dual violation 30 times the
// allowance), which ended unknown, and are now optimal at their planted
// objectives. Otherwise the answer closest to the tolerances is mapped
// back (see runagain). The iterations of all runs are counted, and the
// time limit holds for all. Returns the termination code of the answer
// kept; mr receives its mapping's code.
int32_t solveotherform(zlmtaskt *task, qoconict &prob, qosolutiont &sol, int64_t start, int32_t r,
                       int32_t scaleobj, int32_t &mr)
{
  int32_t code = r;
  qobestrun best;
  best.worst = worstratio(task);
  const int32_t taken =
      runotherform(task, prob, sol, start, scaleobj, prob.sett.presolve_use, code, best);
  if (taken > 0) mr = 0;
  if (taken != 0) return code;  // the answer taken, or memory ran out
  mr = map_solution(task, prob, sol);
  return best.improved ? code : r;
}

// A certificate of infeasibility that does not hold on the task's data
// (see certificateholds) is no answer, and a problem that has one may
// still have an optimum that another run finds: of generated QCQPs with a
// planted optimum, presolve of the conic form called 8 of 14400 runs
// infeasible (one problem at once, before the first iteration, the others
// as the run's certificate), and without presolve the same problems end
// optimal; two more, without presolve, ended on certificates in one form
// that the other form does not give. So is a presolved run that stalled
// without an answer in both forms (see solveotherform): 7 of the generated
// QCQPs' runs did, each optimal without presolve. The run is made again
// without presolve when it had presolve, refined as the first run's answer
// is (see runrefined), then in the other form without presolve; the first
// answer that passes the final test, or a certificate that holds, replaces
// the refused one (see runagain), and otherwise the answer closest to the
// tolerances is mapped back. A generated QCQP of 92 variables and 10
// quadratic rows, presolved, stalled in the dual form (Haswell BLAS
// kernels); its run without presolve converged 139 and 1432 times the
// primal and dual tolerances off, the primal form's stalled 192 times the
// primal one off, and the clean-up from the latter left a row 2.4e-5 past
// its bound (unknown). The refined run without presolve comes 2 and 80
// times off, and the clean-up from it ends on the planted optimum, as the
// run without presolve from the start does. The iterations of all
// runs are counted, and the time limit holds for all. Returns the
// termination code of the answer kept; mr receives its mapping's code.
int32_t solveplain(zlmtaskt *task, qoconict &prob, qosolutiont &sol, int64_t start, int32_t r,
                   int32_t scaleobj, int32_t &mr)
{
  int32_t code = r, taken = 0;
  qobestrun best;
  best.worst = worstratio(task);
  if (prob.sett.presolve_use != ZLM_PRESOLVE_MODE_OFF) {
    optsett plain = prob.sett;
    plain.presolve_use = ZLM_PRESOLVE_MODE_OFF;
    taken = runrefined(task, prob, plain, sol, start, code, true, &best);
  }
  if (taken == 0)
    taken = runotherform(task, prob, sol, start, scaleobj, ZLM_PRESOLVE_MODE_OFF, code, best);
  if (taken > 0) mr = 0;
  if (taken != 0) return code;  // the answer taken, or memory ran out
  mr = map_solution(task, prob, sol);
  return best.improved ? code : r;
}

}  // namespace

namespace {

// An ill-posedness certificate that presolve gives on the conic form
// (a cone's members fixed or free so that no point, or no dual point,
// could meet it strictly) is not one that the task's data can check, and
// generated QCQPs with a planted optimum got such certificates from
// presolve (a linear objective over two quadratic rows of rank one among
// 87 variables, dual ill-posed at once). The run is made again without
// presolve, and its answer, mapped and tested as any, replaces the first
// unless memory ran out or it gave none. The iterations of both runs are
// counted. Returns the termination code of the answer kept.
int32_t solvewithoutpresolve(zlmtaskt *task, qoconict &prob, qosolutiont &sol, int64_t start,
                             int32_t r)
{
  const int32_t iterations = zolmainfo_getiinf(task, ZLM_IINF_INTPNT_ITER);
  const int32_t keep = prob.sett.presolve_use;
  prob.sett.presolve_use = ZLM_PRESOLVE_MODE_OFF;
  qosolutiont again;
  const int32_t r2 = zolmaerror_guard(task, [&] { return solve_conic(task, prob, again, start); });
  prob.sett.presolve_use = keep;
  zolmainfo_putiinf(task, ZLM_IINF_INTPNT_ITER,
                    iterations + zolmainfo_getiinf(task, ZLM_IINF_INTPNT_ITER));
  if (r2 == ZLM_RES_ERR_SPACE || again.xx.size() != static_cast<size_t>(prob.numvar)) return r;
  sol = std::move(again);
  return r2;
}

// The runs of an answer that no change or run above made one that
// zolmaqo_optimize keeps (optimal and passing the final test, or a
// certificate that holds) with the settings plain: as handed in, then at
// the tightened tolerances (see refine), then in the other form, the one
// the first run did not solve (firstdual tells whether that was the conic
// dual), whichever form the answer kept so far comes from. The first
// answer that passes the final test or is a certificate that holds
// replaces the refused one (see runagain); otherwise the answer closest to
// the tolerances is mapped back, and best holds the closest answer called
// optimal that was not kept (see qobestrun). Returns the termination code
// of the answer kept; mr receives its mapping's code.
int32_t solvewith(zlmtaskt *task, qoconict &prob, qosolutiont &sol, int64_t start, int32_t r,
                  int32_t &mr, bool firstdual, qobestrun &best, const optsett &plain)
{
  optsett other = plain;
  other.solve_form = firstdual ? 1 : -1;
  const optsett tries[] = {plain, tightened(plain), other};
  const size_t count = other.solve_form == prob.sett.solve_form ? 2 : 3;
  int32_t code = r, taken = 0;
  best.worst = worstratio(task);
  best.withoptimal = true;
  for (size_t k = 0; k < count && taken == 0; ++k)
    taken = runagain(task, prob, tries[k], sol, start, code, true, &best);
  if (taken > 0) {
    mr = 0;
    return code;
  }
  if (taken < 0) return code;  // memory ran out
  mr = map_solution(task, prob, sol);
  return best.improved ? code : r;
}

// An answer that no change or run above made one that zolmaqo_optimize keeps
// is solved once more without the interior point's scaling of the rows and
// columns (see solvewith). The scaling balances the conic form's entries,
// which the rows y = F x of the quadratic terms and a scaled draw's rows and
// columns (factors up to 10^2.5) spread wide apart, and the scaled run can
// stall with its own residuals far below the tolerances while its answer,
// scaled back, misses them on the task: a generated QCQP of 95 variables
// and 7 quadratic rows without presolve stalled at primal and dual
// residuals of 1.5e-18 and 1e-10 on the scaled form, its answer 7 times the
// primal, 79 times the dual and 60 times the gap tolerance off on the task
// after every change and run above. Of 43200 runs of generated QCQPs with a
// planted optimum, 28 ended unknown (22 of them without presolve), and of
// 14400 runs of generated QPs 2; the runs without the scaling make 17 and 1
// of them optimal at the planted objective, and leave every other answer as
// it was.
int32_t solveunscaled(zlmtaskt *task, qoconict &prob, qosolutiont &sol, int64_t start, int32_t r,
                      int32_t &mr, bool firstdual, qobestrun &best)
{
  optsett plain = prob.sett;
  plain.scaling = 0;
  return solvewith(task, prob, sol, start, r, mr, firstdual, best, plain);
}

// A presolved run whose answer no change or run above made one that
// zolmaqo_optimize keeps is solved once more without presolve (see
// solvewith). Presolve of the
// conic form can give an answer that is no optimum however well its run
// converged: generated QPs of 140, 112 and 125 variables (scaled,
// degenerate) were solved to points that meet the rows but lie 1.5e-5,
// 2.5e-5 and 7.9e-6 above their optimum, with duals of the wrong sign
// whose bracket of the objective is 247 to 277 times the tolerance, and
// ended unknown in every form (the third in the dual form only); without
// presolve they end on their optimum, the third in the primal form.
// Returns the termination code of the answer kept; mr receives its
// mapping's code.
int32_t solveunpresolved(zlmtaskt *task, qoconict &prob, qosolutiont &sol, int64_t start, int32_t r,
                         int32_t &mr, bool firstdual)
{
  optsett plain = prob.sett;
  plain.presolve_use = ZLM_PRESOLVE_MODE_OFF;
  qobestrun best;
  return solvewith(task, prob, sol, start, r, mr, firstdual, best, plain);
}

// Whether the stored interior solution is one that zolmaqo_optimize keeps:
// an optimal answer that passes its tests (see keptoptimal), a certificate
// of infeasibility that holds on the task's data, or a certificate of
// ill-posedness (which the task's data cannot check).
bool keptanswer(zlmtaskt *task, const qosolutiont &sol)
{
  const int32_t solsta = zolmasol_getsolsta(task, ZLM_SOL_ITR);
  if (solsta == ZLM_SOL_STA_OPTIMAL)
    return keptoptimal(task, sol.stalled != 0, sol.solveddual != 0);
  return solsta != ZLM_SOL_STA_UNKNOWN && certificateholds(task);
}

// The rows of the symmetric quadratic terms that a ray must meet at zero:
// those of Q0 and of every quadratic row with a bound, each as a list of
// (column, value) pairs over the full matrix (both triangles). False when
// the task's data cannot be read.
bool quadraticrows(zlmtaskt *task, std::vector<std::vector<std::pair<int32_t, double>>> &rows)
{
  const int32_t n = task->numvar;
  std::vector<std::vector<std::pair<int32_t, double>>> q(static_cast<size_t>(n));
  std::vector<int32_t> qi, qj, touched;
  std::vector<double> qv;
  auto add = [&](int64_t count, bool objective, int32_t row) {
    qi.resize(static_cast<size_t>(count));
    qj.resize(static_cast<size_t>(count));
    qv.resize(static_cast<size_t>(count));
    int64_t got = 0;
    const int32_t rc =
        objective ? ZLM_getqobj64(task, count, &got, qi.data(), qj.data(), qv.data())
                  : ZLM_getqconk64(task, row, count, &got, qi.data(), qj.data(), qv.data());
    if (rc != ZLM_RES_OK) return false;
    touched.clear();
    auto entry = [&](int32_t i, int32_t j, double v) {
      if (q[i].empty()) touched.push_back(i);
      q[i].emplace_back(j, v);
    };
    for (int64_t t = 0; t < got; ++t) {
      entry(qi[t], qj[t], qv[t]);
      if (qi[t] != qj[t]) entry(qj[t], qi[t], qv[t]);
    }
    for (const int32_t i : touched) {
      rows.push_back(std::move(q[i]));
      q[i].clear();
    }
    return true;
  };
  int64_t count = 0;
  if (ZLM_getnumqobjnz64(task, &count) != ZLM_RES_OK) return false;
  if (count > 0 && !add(count, true, 0)) return false;
  for (int32_t i = 0; i < task->numcon; ++i) {
    if (task->bkc[i] == ZLM_BK_FR) continue;
    if (ZLM_getnumqconknz64(task, i, &count) != ZLM_RES_OK) return false;
    if (count > 0 && !add(count, false, i)) return false;
  }
  return true;
}

// The clean-up of a candidate ray d0 (largest entry 1) of a QP: the
// direction that a far point of the conic form points in meets Q d = 0 and
// the rows' recession cones only to the part of the point that is not on
// the ray, its size over the point's (the near optimum of the perturbed
// form, F'F = Q + E, lies where the descent c'd is taken back by d'Ed).
// The entries of d0 at most theta are set to 0, and so are those that move
// against a bound; the rest is projected onto the kernel of the quadratic
// terms' rows and of the linear rows that hold the ray (a side it moves
// towards by at most theta times its terms, or beyond), in the least-squares
// sense, by Householder QR of those rows over the kept entries. A one-sided
// row that the projected d then misses is held as well and the projection
// made again. d receives the cleaned direction over its largest entry;
// false when nothing is left, or when the dense rows would hold more than
// a million entries or their factorizations take the work left in budget
// (counted as entries times the smaller of their dimensions).
bool cleanray(zlmtaskt *task, const std::vector<std::vector<std::pair<int32_t, double>>> &qrows,
              const std::vector<std::vector<std::pair<int32_t, double>>> &arows,
              const std::vector<double> &d0, double theta, std::vector<double> &d, double &budget)
{
  const int32_t n = task->numvar, m = task->numcon;
  d.assign(static_cast<size_t>(n), 0.0);
  for (int32_t j = 0; j < n; ++j) {
    const double v = d0[j];
    if (!(std::fabs(v) > theta)) continue;
    if ((v > 0.0 && hasupper(task->bkx[j])) || (v < 0.0 && haslower(task->bkx[j]))) continue;
    d[j] = v;
  }
  // Each row's move and the sum of its terms' magnitudes at d.
  auto move = [&](const std::vector<std::pair<int32_t, double>> &row, double *terms) {
    double s = 0.0, t = 0.0;
    for (const auto &e : row) {
      s += e.second * d[e.first];
      t += std::fabs(e.second * d[e.first]);
    }
    *terms = t;
    return s;
  };
  std::vector<char> held(static_cast<size_t>(m), 0);
  for (int32_t i = 0; i < m; ++i) {
    const int32_t bk = task->bkc[i];
    if (bk == ZLM_BK_FR) continue;
    double terms = 0.0;
    const double a = move(arows[i], &terms);
    if ((haslower(bk) && a <= theta * terms) || (hasupper(bk) && a >= -theta * terms)) held[i] = 1;
  }
  const size_t limit = 1000000;
  std::vector<int32_t> pos(static_cast<size_t>(n), -1);
  for (int round = 0; round < 8; ++round) {
    // The kept entries: those still moved.
    std::vector<int32_t> keep;
    for (int32_t j = 0; j < n; ++j) {
      pos[j] = -1;
      if (d[j] == 0.0) continue;
      pos[j] = static_cast<int32_t>(keep.size());
      keep.push_back(j);
    }
    const size_t p = keep.size();
    if (p == 0) return false;
    std::vector<double> a;
    size_t cols = 0;
    auto put = [&](const std::vector<std::pair<int32_t, double>> &row) {
      double norm = 0.0;
      for (const auto &e : row)
        if (pos[e.first] >= 0) norm += e.second * e.second;
      if (!(norm > 0.0)) return true;
      if ((cols + 1) * p > limit) return false;
      a.resize((cols + 1) * p, 0.0);
      norm = std::sqrt(norm);
      for (const auto &e : row)
        if (pos[e.first] >= 0) a[cols * p + static_cast<size_t>(pos[e.first])] += e.second / norm;
      ++cols;
      return true;
    };
    for (const auto &row : qrows)
      if (!put(row)) return false;
    for (int32_t i = 0; i < m; ++i)
      if (held[i] && !put(arows[i])) return false;
    if (cols > 0) {
      budget -= 2.0 * static_cast<double>(cols * p) * static_cast<double>(std::min(cols, p));
      if (budget < 0.0) return false;
      std::vector<size_t> all(cols);
      std::iota(all.begin(), all.end(), size_t{0});
      // Twice: the second pass takes off what the rounding of the first
      // left in the rows' span.
      for (int pass = 0; pass < 2; ++pass) {
        std::vector<double> b(p);
        for (size_t t = 0; t < p; ++t) b[t] = d[keep[t]];
        const std::vector<double> w = leastsquares(a, p, all, b);
        for (size_t c = 0; c < cols; ++c)
          if (w[c] != 0.0)
            for (size_t t = 0; t < p; ++t) d[keep[t]] -= a[c * p + t] * w[c];
      }
    }
    // A one-sided row the projection made miss is held from now on, and an
    // entry it moved against a bound is set to 0.
    bool more = false;
    for (int32_t i = 0; i < m; ++i) {
      const int32_t bk = task->bkc[i];
      if (held[i] || bk == ZLM_BK_FR) continue;
      double terms = 0.0;
      const double v = move(arows[i], &terms);
      if ((haslower(bk) && v < -1e-12 * terms) || (hasupper(bk) && v > 1e-12 * terms)) {
        held[i] = 1;
        more = true;
      }
    }
    const double size = norminf(d.data(), n);
    for (const int32_t j : keep)
      if ((d[j] < -1e-12 * size && haslower(task->bkx[j])) ||
          (d[j] > 1e-12 * size && hasupper(task->bkx[j]))) {
        d[j] = 0.0;
        more = true;
      }
    if (!more) break;
  }
  const double size = norminf(d.data(), n);
  if (!(size > 0.0) || !std::isfinite(size)) return false;
  for (double &v : d) v /= size;
  return true;
}

// A run can end on a certificate of infeasibility or of ill-posedness that
// its end test accepts on the conic form and that the task's data refuses
// (see certificateholds), and the interior solution then holds the
// certificate's variables (0 without quadratic rows) where the run had
// come near the optimum: a QP with Q = 1e10 B'B whose optimum (1.207e15)
// needs B x far from 0 stalled in the primal form at a gap of 7e-5, and
// the relaxed test at the stall took its iterate, whose epigraph variable
// t of 1e14 dwarfs the rows, for a certificate of primal infeasibility;
// the dual form converged to one; every other run ended the same way, and
// the answer was x = 0, its rows 9e2 off. The run that gave the answer is
// then made again, with its settings, up to its last iterate before the
// certificate, which ends on the iteration limit with that iterate, and its
// answer replaces the certificate when its primal violation on the task is
// the smaller (of that QP, rows 8 off in the primal form). An unbounded
// QCQP whose row 1e12 x0^2/2 + 2 x0 - x1 + x2 - x3 <= 5e11 - 3 with x0 = -1
// is met with a slack of 1 stalled without presolve on a certificate of
// primal ill-posedness whose duals missed the column of x0 by their own
// size (1.2e7) on the rows' linear parts; its refused answer is the point
// of the last iterate. The iterations of both runs are counted. Returns the termination code of the
// answer kept; mr receives its mapping's code.
int32_t refusedcertificate(zlmtaskt *task, qoconict &prob, qosolutiont &sol, int64_t start,
                           int32_t r, int32_t &mr)
{
  const int32_t solsta = zolmasol_getsolsta(task, ZLM_SOL_ITR);
  // A run that stalled ends at the head of the pass after its last
  // iterate; one that converged found its certificate at the head of its
  // last pass, and its iterate before is the one a pass earlier.
  const int32_t limit = sol.stalled ? sol.iterations : sol.iterations - 1;
  if (mr != 0 || limit < 1 || solsta < ZLM_SOL_STA_PRIM_INFEAS_CER ||
      solsta > ZLM_SOL_STA_DUAL_ILLPOSED_CER || certificateholds(task))
    return r;
  // The certificate's variables measured as a point.
  const int32_t prosta = zolmasol_getprosta(task, ZLM_SOL_ITR);
  zolmasol_setsolsta(task, ZLM_SOL_ITR, ZLM_SOL_STA_UNKNOWN);
  const double was = measure(task).pviol;
  zolmasol_setsolsta(task, ZLM_SOL_ITR, solsta);
  zolmasol_setprosta(task, ZLM_SOL_ITR, prosta);
  const int32_t iterations = zolmainfo_getiinf(task, ZLM_IINF_INTPNT_ITER);
  const optsett keep = prob.sett;
  prob.sett = sol.sett;
  prob.sett.max_iterations = limit;
  qosolutiont again;
  const int32_t r2 = zolmaerror_guard(task, [&] { return solve_conic(task, prob, again, start); });
  prob.sett = keep;
  zolmainfo_putiinf(task, ZLM_IINF_INTPNT_ITER,
                    iterations + zolmainfo_getiinf(task, ZLM_IINF_INTPNT_ITER));
  if (r2 == ZLM_RES_TRM_MAX_ITERATIONS && again.solsta == ZLM_SOL_STA_UNKNOWN &&
      again.xx.size() == static_cast<size_t>(prob.numvar)) {
    const int32_t mr2 = zolmaqo_mapsolution(task, prob, again);
    if (mr2 == 0 && measure(task).pviol < was) {
      sol = std::move(again);
      return r;
    }
  }
  mr = map_solution(task, prob, sol);
  return r;
}

// The factor of a semidefinite Q raises each pivot that elimination leaves
// at zero to the pivot tolerance (see zolmaqo_factorq), so the conic form
// holds F'F = Q + E with E a small diagonal: a direction along which x'Qx
// stays 0 and the objective falls without end meets x'Ex > 0 there, and the
// conic form has an optimum far out where the QP has none. Unbounded QPs
// with a rank-one Q, (3 x0 + 4 x2 - 4 x3 + 1.5 x4)^2 / 2 with x3 free and
// x4 >= 0 and the cost -x4, had their conic forms solved to an optimum of
// -2.2e9 (E of 1.6e-9 on x2) at a point of size 4.4e9, which the tests on
// the QP refused, and ended unknown. When the run ends unknown with a point
// whose perturbation term can carry the objective (half the largest
// perturbation times |x|^2 at least a thousandth of 1 + |objective|), that
// point divided by its largest entry is judged as a certificate of dual
// infeasibility on the task's own data (see certificateholds). Such a
// point holds the ray only up to its part off the ray: generated unbounded
// QPs of 4 to 40 variables with Q = B'B of low rank ended unknown, 185 of
// 500, at points of size 22 to 7e8 whose directions missed Q d = 0 by 4e-8
// to 9e3 (against 1e-6 of their slopes of -0.003 to -6), most with
// perturbation terms far below their objectives, and one, without
// presolve, at a point of size 0.94 on its ray that missed its rows as a
// point. Any nonzero point is therefore also cleaned (see cleanray), with
// the entries below 1e-9, 1e-6, 1e-4, 1e-3 and 1e-2 left out in turn, and
// the first cleaned direction that holds as a certificate is kept;
// otherwise the answer goes back as it was.
void perturbedray(zlmtaskt *task)
{
  const int32_t k = ZLM_SOL_ITR;
  if (zolmasol_getsolsta(task, k) != ZLM_SOL_STA_UNKNOWN) return;
  const double pert = zolmainfo_getdinf(task, ZLM_DINF_QCQO_REFORMULATE_MAX_PERTURBATION);
  if (!(pert > 0.0)) return;
  const qomeasuret got = measure(task);
  const int32_t n = task->numvar;
  double *xx = zolmasol_getxx(task, k), *xc = zolmasol_getxc(task, k);
  double size = 0.0, square = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    size = std::fmax(size, std::fabs(xx[j]));
    square += xx[j] * xx[j];
  }
  if (!(size > 0.0) || !std::isfinite(square) || !std::isfinite(got.pobj)) return;
  const bool carried = size > 1.0 && 0.5 * pert * square >= 1e-3 * (1.0 + std::fabs(got.pobj));
  const int32_t prosta = zolmasol_getprosta(task, k);
  std::vector<double> keptx(xx, xx + n), keptc(xc, xc + task->numcon);
  for (int32_t j = 0; j < n; ++j) xx[j] /= size;
  zolmasol_setprosta(task, k, ZLM_PRO_STA_DUAL_INFEAS);
  zolmasol_setsolsta(task, k, ZLM_SOL_STA_DUAL_INFEAS_CER);
  // The ray's activities are its rows' linear parts: a ray that holds has
  // Q_i x = 0 on every quadratic row.
  if (carried &&
      zolmaco_evalactivities(task, k, xc, 0.0, nullptr, nullptr, nullptr) == ZLM_RES_OK &&
      certificateholds(task))
    return;
  // The point itself points along the ray only to its part off the ray,
  // which the clean-up takes away (see cleanray).
  std::vector<std::vector<std::pair<int32_t, double>>> qrows,
      arows(static_cast<size_t>(task->numcon));
  bool readable = quadraticrows(task, qrows);
  std::vector<int32_t> sub(static_cast<size_t>(std::max(task->numcon, 1)));
  std::vector<double> val(static_cast<size_t>(std::max(task->numcon, 1)));
  for (int32_t j = 0; readable && j < n; ++j) {
    int32_t nz = 0;
    if (ZLM_getacol(task, j, &nz, sub.data(), val.data()) != ZLM_RES_OK) readable = false;
    for (int32_t t = 0; readable && t < nz; ++t) arows[sub[t]].emplace_back(j, val[t]);
  }
  std::vector<double> d0(xx, xx + n), d;
  double budget = 2e9;
  for (const double theta : {1e-9, 1e-6, 1e-4, 1e-3, 1e-2}) {
    if (!readable || !cleanray(task, qrows, arows, d0, theta, d, budget)) continue;
    std::copy(d.begin(), d.end(), xx);
    if (zolmaco_evalactivities(task, k, xc, 0.0, nullptr, nullptr, nullptr) == ZLM_RES_OK &&
        certificateholds(task))
      return;
  }
  std::copy(keptx.begin(), keptx.end(), xx);
  std::copy(keptc.begin(), keptc.end(), xc);
  zolmasol_setprosta(task, k, prosta);
  zolmasol_setsolsta(task, k, ZLM_SOL_STA_UNKNOWN);
}

}  // namespace

int32_t zolmaqo_optimize(zlmtaskt *task)
{
  const int64_t start = osutil_now();
  zolmasys_assert(task, __FILE__, __LINE__,
                  task->numcone == 0 && task->numbarvar == 0 && task->accs.num == 0);
  if (zolmatask_getint(task, ZLM_IPAR_REMOVE_UNUSED_SOLUTIONS) != 0) {
    zolmasol_delete(task, ZLM_SOL_BAS);
    zolmasol_delete(task, ZLM_SOL_ITG);
  }
  zolmainfo_putiinf(task, ZLM_IINF_INTPNT_NUM_THREADS,
                    task->cotton ? cotton_getnumthreads(task->cotton) : 1);
  const int32_t scaleobj =
      zolmatask_getint(task, ZLM_IPAR_INTPNT_SCALING) == ZLM_SCALING_NONE ? 0 : 1;
  // The run of the conic dual keeps the objective's variables in its own
  // rows where a quadratic row's rows touch them as well: placed there, the
  // dual form of LISWET1 in a ball stalls where it converges without.
  const int32_t direct = zolmatask_getint(task, ZLM_IPAR_SOLVE_FORM) == ZLM_SOLVE_DUAL ? 1 : 2;
  qoconict prob;
  int32_t r = zolmaqo_buildconic(task, task->cotton ? cotton_getnumchunks(task->cotton) : 1,
                                 scaleobj, 1, &prob, direct);
  if (r == 0) {
    if (!prob.normflag) prob.sett.obj_offset = prob.objconst;  // the reported objective's constant
    qosolutiont sol;
    r = zolmaerror_guard(task, [&] { return solve_conic(task, prob, sol, start); });
    if ((r == ZLM_RES_OK || r == ZLM_RES_TRM_STALL) &&
        prob.sett.presolve_use != ZLM_PRESOLVE_MODE_OFF &&
        (sol.solsta == ZLM_SOL_STA_PRIM_ILLPOSED_CER ||
         sol.solsta == ZLM_SOL_STA_DUAL_ILLPOSED_CER))
      r = solvewithoutpresolve(task, prob, sol, start, r);
    sol.stalled = r == ZLM_RES_TRM_STALL ? 1 : 0;
    const bool firstdual = sol.solveddual != 0;
    // The mapping runs on every answer of the front end (termination codes
    // included) but not after memory ran out or when no answer was given:
    // the interior solution then stays untouched.
    if (r != ZLM_RES_ERR_SPACE && sol.xx.size() == static_cast<size_t>(prob.numvar)) {
      int32_t mr = zolmaqo_mapsolution(task, prob, sol);
      // An optimal answer that fails the final test is refined, and so is
      // the answer of a run that converged whose gap or primal violation on
      // the task the near test of the mapping refused (stored as unknown)
      // and that the clean-up could not mend: of generated QPs in the dual
      // form without presolve, scaled rows and columns left guesses of the
      // active set that the clean-up's steps could not hold (a variable 1e-2
      // from its bound with a dual of 5e-2, its row held at a fixed value),
      // and their gaps of 2e-6 to 8e-5 ended unknown; the tightened run
      // puts them on the optimum.
      if (torefine(task, r, mr, sol)) r = refine(task, prob, sol, start, r, mr);
      if (r == ZLM_RES_TRM_STALL && mr == 0 &&
          zolmasol_getsolsta(task, ZLM_SOL_ITR) == ZLM_SOL_STA_UNKNOWN)
        r = solveotherform(task, prob, sol, start, r, scaleobj, mr);
      const bool stalledpresolved = r == ZLM_RES_TRM_STALL &&
                                    prob.sett.presolve_use != ZLM_PRESOLVE_MODE_OFF &&
                                    zolmasol_getsolsta(task, ZLM_SOL_ITR) == ZLM_SOL_STA_UNKNOWN;
      if ((r == ZLM_RES_OK || r == ZLM_RES_TRM_STALL) && mr == 0 &&
          (stalledpresolved || !certificateholds(task)))
        r = solveplain(task, prob, sol, start, r, scaleobj, mr);
      // A run that ended on its own termination test met the tolerances on
      // the conic form, whose norms (of its b and c, the epigraph's rows and
      // cone included) are not the task's; its answer is optimal only when
      // it meets them on the task as well, primal, dual and gap, to the
      // factor maprelax that allows for the change of norms. So is the
      // answer of a run that stalled, which the relaxed test at its end
      // accepted within the near-optimality factor on the conic form (its
      // dual, and what its primal violations do to the objective, are judged
      // once more below). An answer that misses them is refined first (see
      // refine); one that still misses them is kept as unknown.
      if ((r == ZLM_RES_OK || r == ZLM_RES_TRM_STALL) && mr == 0)
        mr = zolmaerror_guard(task, [&] { return independentsteps(task, prob, sol); });
      qobestrun unscaled;
      if ((r == ZLM_RES_OK || r == ZLM_RES_TRM_STALL) && mr == 0 && prob.sett.scaling != 0 &&
          !keptanswer(task, sol))
        r = solveunscaled(task, prob, sol, start, r, mr, firstdual, unscaled);
      // The answer kept after the unscaled runs may be another run's, closer
      // to the tolerances (see runagain): the last clean-up is made again
      // from it. Generated QCQPs of 97 and 86 variables without presolve
      // kept unscaled runs' answers of the conic dual (primal violations 2.4
      // and 7.4 times the allowance, dual ones 350 and 2700 times) whose
      // Newton steps put them on the planted optimum.
      if ((r == ZLM_RES_OK || r == ZLM_RES_TRM_STALL) && mr == 0 && !keptanswer(task, sol))
        mr = zolmaerror_guard(task, [&] { return independentsteps(task, prob, sol); });
      // The answer closest to the tolerances can be a stalled run's that
      // the run itself did not call optimal, which the last clean-up does
      // not start from; the closest of the unscaled runs' answers called
      // optimal is cleaned up then, and replaces it only when that makes it
      // one that zolmaqo_optimize keeps. Generated QCQPs of 61 to 82
      // variables without presolve (AVX-512 BLAS kernels) kept their first
      // runs' answers, stalled at dual violations 138 to 378 times the
      // allowance, over unscaled runs' answers called optimal at 357 to
      // 2100 times; from the latter the clean-up meets the final test at
      // the planted objective.
      if ((r == ZLM_RES_OK || r == ZLM_RES_TRM_STALL) && mr == 0 && !keptanswer(task, sol) &&
          sol.solsta != ZLM_SOL_STA_OPTIMAL && std::isfinite(unscaled.optimalworst)) {
        qosolutiont &c = unscaled.optimal;
        mr = map_solution(task, prob, c);
        if (mr == 0) mr = zolmaerror_guard(task, [&] { return independentsteps(task, prob, c); });
        if (mr == 0 && keptanswer(task, c)) {
          sol = std::move(c);
          r = unscaled.optimalcode;
        } else if (mr == 0) {
          mr = map_solution(task, prob, sol);
        }
      }
      // A presolved run whose answer is still not kept is solved without
      // presolve (see solveunpresolved), and the last clean-up is made
      // again from the answer kept then.
      if ((r == ZLM_RES_OK || r == ZLM_RES_TRM_STALL) && mr == 0 &&
          prob.sett.presolve_use != ZLM_PRESOLVE_MODE_OFF && !keptanswer(task, sol)) {
        r = solveunpresolved(task, prob, sol, start, r, mr, firstdual);
        if ((r == ZLM_RES_OK || r == ZLM_RES_TRM_STALL) && mr == 0 && !keptanswer(task, sol))
          mr = zolmaerror_guard(task, [&] { return independentsteps(task, prob, sol); });
      }
      if ((r == ZLM_RES_OK || r == ZLM_RES_TRM_STALL) && mr == 0)
        r = refusedcertificate(task, prob, sol, start, r, mr);
      if ((r == ZLM_RES_OK || r == ZLM_RES_TRM_STALL) && mr == 0 &&
          zolmasol_getsolsta(task, ZLM_SOL_ITR) == ZLM_SOL_STA_OPTIMAL) {
        if (!meetsfinaltest(task, sol.stalled != 0)) {
          zolmasol_setprosta(task, ZLM_SOL_ITR, ZLM_PRO_STA_UNKNOWN);
          zolmasol_setsolsta(task, ZLM_SOL_ITR, ZLM_SOL_STA_UNKNOWN);
        }
      }
      if (r == ZLM_RES_TRM_STALL && mr == 0 &&
          zolmasol_getsolsta(task, ZLM_SOL_ITR) == ZLM_SOL_STA_OPTIMAL &&
          (!stalleddualholds(task, sol.solveddual != 0) || !stalledprimalholds(task))) {
        zolmasol_setprosta(task, ZLM_SOL_ITR, ZLM_PRO_STA_UNKNOWN);
        zolmasol_setsolsta(task, ZLM_SOL_ITR, ZLM_SOL_STA_UNKNOWN);
      }
      // A certificate is a promise as well: a loosened infeasibility
      // tolerance (1e-4) let the optimizer's test pass at early iterates of
      // feasible problems (HS21, QAFIRO, AUG3D).
      if (mr == 0 && !certificateholds(task)) {
        zolmasol_setprosta(task, ZLM_SOL_ITR, ZLM_PRO_STA_UNKNOWN);
        zolmasol_setsolsta(task, ZLM_SOL_ITR, ZLM_SOL_STA_UNKNOWN);
      }
      if ((r == ZLM_RES_OK || r == ZLM_RES_TRM_STALL) && mr == 0) perturbedray(task);
      if (r == 0) r = mr;
    }
  }
  zolmaqo_freeconic(&prob);
  return r;
}
