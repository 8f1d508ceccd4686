// The quadratic driver: a task with quadratic terms (and no cones,
// semidefinite variables or affine conic constraints) is written in conic
// form, solved by the conic front end, and the interior solution is mapped
// back onto the task's variables and constraints.
//
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "cpub/cotton.h"
#include "cpub/osutil.h"
#include "cpub/sysenv.h"
#include "optimize/optconic.h"
#include "prslv/afcoco.h"
#include "zolma.h"
#include "zolma/drivers/zolmaco.h"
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
void putinfo(zlmtaskt *task, int32_t normflag, double objscale, double objconst,
             const optconicinfot *info, int64_t start)
{
  zolmacoutil_storeinfo(task, info, start);
  zolmainfo_putdinf(task, ZLM_DINF_INTPNT_PRIMAL_OBJ,
                    zolmaqo_objective(task, normflag, objscale, objconst,
                                      optconicinfo_getdouble(info, 1)));
  zolmainfo_putdinf(task, ZLM_DINF_INTPNT_DUAL_OBJ,
                    zolmaqo_objective(task, normflag, objscale, objconst,
                                      optconicinfo_getdouble(info, 2)));
}

int32_t progress(void *handle, int32_t code, optconicinfot *info)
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
    case 89: putinfo(h->task, h->normflag, h->objscale, h->objconst, info, h->start); break;
    default: break;
  }
  return zolmalog_logcallbackcode_drv(h->task, code);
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
  int32_t extra1 = 0, extra2 = 0;
  const int32_t kind = optconic_optimize(
      task->sys, task->cotton, task->bufa, task->bufb, task->math,
      task->taskname ? task->taskname : "", &p.sett, p.numcon, p.numvar, 0, p.c.data(), nullptr,
      0.0, p.capacity, 0, p.ptrb.data(), p.ptre.data(), p.sub.data(), p.val.data(), nullptr,
      p.bkc.data(), p.blc.data(), p.buc.data(), p.bkx.data(), p.blx.data(), p.bux.data(),
      p.cones, nullptr, 0, &sol.prosta, &sol.solsta, sol.skc.data(), sol.skx.data(),
      sol.conestatus.data(), p.statoffset.data(), sol.xc.data(), sol.xx.data(), nullptr,
      sol.y.data(), conedual.data(), p.dualoffset.data(), sol.slc.data(), sol.suc.data(),
      sol.slx.data(), sol.sux.data(), nullptr, 0, &extra1, &extra2, nullptr, nullptr, nullptr,
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, info, &h, progress);
  putinfo(task, p.normflag, p.objscale, p.objconst, info, start);
  sol.solveddual = info->solvedual;
  SYSENV_FREE(task->sys, info);
  return zolmadef_coderesponse(__FILE__, __LINE__, task, kind);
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
  // Equal positions added up.
  std::vector<size_t> order(hv.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return hi[a] != hi[b] ? hi[a] < hi[b] : hj[a] < hj[b]; });
  std::vector<int32_t> si, sj;
  std::vector<double> sv;
  for (const size_t k : order) {
    if (!si.empty() && si.back() == hi[k] && sj.back() == hj[k]) {
      sv.back() += hv[k];
    } else {
      si.push_back(hi[k]);
      sj.push_back(hj[k]);
      sv.push_back(hv[k]);
    }
  }
  qofactort *factor = nullptr;
  if (const int32_t r =
          zolmaqo_makefactor(task, n, static_cast<int64_t>(sv.size()), &factor))
    return r;
  int32_t ispsd = 0;
  double maxpert = 0.0;
  int32_t r = zolmaqo_factorq(factor, 1e-12, 1e-14, n, static_cast<int64_t>(sv.size()),
                              si.data(), sj.data(), sv.data(), &ispsd, &maxpert);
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
    // F^T w = xx, forward over the rows; each row's pivot is its first entry.
    std::vector<double> b(xx.begin(), xx.begin() + n), w(static_cast<size_t>(rows), 0.0);
    for (int32_t q = 0; q < rows; ++q) {
      if (ptr[q + 1] == ptr[q]) continue;
      const double piv = val[ptr[q]];
      w[q] = piv > 0.0 ? b[col[ptr[q]]] / piv : 0.0;
      for (int64_t e = ptr[q] + 1; e < ptr[q + 1]; ++e) b[col[e]] -= val[e] * w[q];
    }
    // F z = w, backward over the rows.
    std::vector<double> z(static_cast<size_t>(n), 0.0);
    for (int32_t q = rows - 1; q >= 0; --q) {
      if (ptr[q + 1] == ptr[q]) continue;
      double s = w[q];
      for (int64_t e = ptr[q] + 1; e < ptr[q + 1]; ++e) s -= val[e] * z[col[e]];
      const double piv = val[ptr[q]];
      z[col[ptr[q]]] = piv > 0.0 ? s / piv : s;
    }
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

// Whether the solution written to the task, measured on the quadratic
// problem itself, meets the optimizer's tolerances widened by the
// near-optimality factor: the primal violation relative to the solution's
// size and the relative gap between the primal and dual objectives. The
// interior-point run judges its conic form; after the way back a point it
// accepted can still be far from optimal for the quadratic problem (a gap
// that the conic form's objective constant hid), and such a point is not
// called optimal. The dual violation is not judged here: on the quadratic
// form it carries Qx, whose error in the flat directions of Q is of the
// order of the square root of the final complementarity even at an optimal
// point; the gap bounds what a loose dual could hide.
//
// After a solve of the conic dual the task's variables are that run's dual
// values. Through the epigraph cone of a quadratic term they agree with the
// run's primal point (the duals of the task) only to the square root of the
// cone's final complementarity: with u = 1 and the dual's t entry 1, two
// boundary points (u, t, y) and (s_u, 1, s_y) have the product
// |y + s_y|^2 / 2, so a product of 4e-12 leaves y = F x off by 3e-6 from
// -s_y. The variables then carry that error (F x away from the term's dual
// in F's range), and the gap on the quadratic problem, where the dual
// objective holds x'Qx, shows it. Such an answer is held to the run's own
// gap tolerance (widen false), not the widened one.
bool meetsneartolerances(zlmtaskt *task, double primalnorm, bool widen)
{
  double pobj = 0.0, pcon = 0.0, pvar = 0.0, pbar = 0.0, pcone = 0.0, pitg = 0.0;
  double dobj = 0.0, dcon = 0.0, dvar = 0.0, dbar = 0.0, dcone = 0.0;
  if (ZLM_getsolutioninfo(task, ZLM_SOL_ITR, &pobj, &pcon, &pvar, &pbar, &pcone, &pitg, &dobj,
                          &dcon, &dvar, &dbar, &dcone) != ZLM_RES_OK)
    return false;
  const double near = std::max(1.0, zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_NEAR_REL));
  const double tolp = near * zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_PFEAS);
  const double tolg = (widen ? near : 1.0) * zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_REL_GAP);
  const double pviol = std::max({pcon, pvar, pcone});
  const double gap =
      std::fabs(pobj - dobj) / std::max(1.0, std::min(std::fabs(pobj), std::fabs(dobj)));
  return pviol <= tolp * (1.0 + primalnorm) && gap <= tolg;
}

// Whether a solution that a stalled run calls optimal has a dual that holds
// on the quadratic problem itself. Its largest dual violation (the
// reduced-cost equation c + Qx - A'y - s and the signs of the bound duals)
// is compared with what an optimal point can show there: the error of Qx
// through the epigraph cone is of the order of the square root of the final
// complementarity (see above), so sqrt(tol_dfeas) relative to
// 1 + |c| + |Qx| (largest entries). A converged run is not judged here. At a
// stall the conic form met only its widened tolerances, and a dual that is
// off makes the near test's gap meaningless: the two objectives need not
// enclose the optimum, so the primal objective can be far from it while the
// gap is small.
bool stalleddualholds(zlmtaskt *task)
{
  double pobj = 0.0, pcon = 0.0, pvar = 0.0, pbar = 0.0, pcone = 0.0, pitg = 0.0;
  double dobj = 0.0, dcon = 0.0, dvar = 0.0, dbar = 0.0, dcone = 0.0;
  if (ZLM_getsolutioninfo(task, ZLM_SOL_ITR, &pobj, &pcon, &pvar, &pbar, &pcone, &pitg, &dobj,
                          &dcon, &dvar, &dbar, &dcone) != ZLM_RES_OK)
    return false;
  const int32_t n = task->numvar;
  std::vector<double> c(static_cast<size_t>(n), 0.0), x(c), qx(c);
  int64_t qnz = 0;
  if (n > 0 && (ZLM_getc(task, c.data()) != ZLM_RES_OK ||
                ZLM_getxx(task, ZLM_SOL_ITR, x.data()) != ZLM_RES_OK ||
                ZLM_getnumqobjnz64(task, &qnz) != ZLM_RES_OK))
    return false;
  std::vector<int32_t> qi(static_cast<size_t>(qnz)), qj(static_cast<size_t>(qnz));
  std::vector<double> qv(static_cast<size_t>(qnz));
  int64_t got = 0;
  if (qnz > 0 && ZLM_getqobj64(task, qnz, &got, qi.data(), qj.data(), qv.data()) != ZLM_RES_OK)
    return false;
  for (int64_t t = 0; t < got; ++t) {
    qx[qi[t]] += qv[t] * x[qj[t]];
    if (qi[t] != qj[t]) qx[qj[t]] += qv[t] * x[qi[t]];
  }
  const double tol = std::sqrt(zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_DFEAS));
  const double scale = 1.0 + norminf(c.data(), n) + norminf(qx.data(), n);
  return std::max({dcon, dvar, dcone}) <= tol * scale;
}

int32_t map_solution(zlmtaskt *task, const qoconict &prob, qosolutiont &sol)
{
  const int32_t m = task->numcon, n = task->numvar;
  const afcocot *cones = prob.cones;
  auto member = [&](int32_t cone, int64_t j) { return cones->members[cones->offset[cone] + j]; };
  double e = 1.0;
  if (prob.normflag && sol.solsta != ZLM_SOL_STA_PRIM_INFEAS_CER &&
      sol.solsta != ZLM_SOL_STA_PRIM_ILLPOSED_CER && prob.conemap[0] != 0)
    e = sol.xx[member(prob.conemap[0] - 1, 0)];
  int32_t r = 0;
  // A column placed in the objective's cone holds w x_j (its reduced cost
  // d_j / w); a certificate's variables come in the task's terms.
  const bool scaled = !prob.colscale.empty();
  auto colscale = [&](int32_t j) { return scaled && j < n ? prob.colscale[j] : 1.0; };
  if (sol.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER) {
    r = certificate_variables(task, prob, sol, sol.xx);
  } else if (scaled) {
    for (int32_t j = 0; j < n; ++j) sol.xx[j] /= prob.colscale[j];
  }
  if (scaled)
    for (int32_t j = 0; j < n; ++j) {
      sol.slx[j] *= prob.colscale[j];
      sol.sux[j] *= prob.colscale[j];
    }

  std::vector<double> xc(sol.xc.begin(), sol.xc.begin() + m);
  std::vector<int32_t> skc(sol.skc.begin(), sol.skc.begin() + m);
  std::vector<double> y(sol.y.begin(), sol.y.begin() + m), slc(sol.slc.begin(), sol.slc.begin() + m),
      suc(sol.suc.begin(), sol.suc.begin() + m);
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
    const double t = sol.xx[member(k, 1)];
    double sigma = 0.0;
    for (int64_t j = 2; j < cones->dim[k]; ++j) sigma += sol.xx[member(k, j)] * sol.xx[member(k, j)];
    xc[i] += bk == ZLM_BK_UP ? -(t - 0.5 * sigma) : t - 0.5 * sigma;
  }
  if (anyfree) {
    for (int32_t l = 0; l < n; ++l)
      for (int64_t q = prob.ptrb[l]; q < prob.ptre[l]; ++q)
        if (prob.sub[q] < m && task->bkc[prob.sub[q]] == ZLM_BK_FR)
          xc[prob.sub[q]] += prob.val[q] * colscale(l) * sol.xx[l];
    for (int32_t i = 0; i < m; ++i) {
      if (task->bkc[i] != ZLM_BK_FR) continue;
      int64_t count = 0;
      if (ZLM_getnumqconknz64(task, i, &count) != 0 || count == 0) continue;
      std::vector<int32_t> qi(count), qj(count);
      std::vector<double> qv(count);
      int64_t got = 0;
      if (ZLM_getqconk64(task, i, count, &got, qi.data(), qj.data(), qv.data()) != 0) continue;
      double f = 0.0;
      for (int64_t k = 0; k < got; ++k)
        f += (qi[k] == qj[k] ? 0.5 : 1.0) * qv[k] * sol.xx[qi[k]] * sol.xx[qj[k]];
      xc[i] += f;
    }
  }
  double w = e / prob.objscale;
  if (zolmadat_getobjsense(task) == ZLM_OBJECTIVE_SENSE_MAXIMIZE) w = -w;
  for (int32_t i = 0; i < m; ++i) {
    y[i] *= w;
    slc[i] *= w;
    suc[i] *= w;
  }
  std::vector<double> slx(sol.slx.begin(), sol.slx.begin() + n), sux(sol.sux.begin(), sol.sux.begin() + n);
  for (int32_t j = 0; j < n; ++j) {
    slx[j] *= w;
    sux[j] *= w;
  }
  const int32_t put = ZLM_putsolution(task, ZLM_SOL_ITR, skc.data(), sol.skx.data(), nullptr,
                                      xc.data(), sol.xx.data(), y.data(), slc.data(), suc.data(),
                                      slx.data(), sux.data(), nullptr);
  if (r == 0) r = put;
  if (r == 0) {
    int32_t prosta = sol.prosta >= 1 && sol.prosta <= 7 ? sol.prosta : 0;
    int32_t solsta = sol.solsta >= 1 && sol.solsta <= 9 ? sol.solsta : 0;
    const double primalnorm = std::max(norminf(sol.xx.data(), n), norminf(xc.data(), m));
    if (solsta == ZLM_SOL_STA_OPTIMAL &&
        !meetsneartolerances(task, primalnorm, sol.solveddual == 0)) {
      prosta = ZLM_PRO_STA_UNKNOWN;
      solsta = ZLM_SOL_STA_UNKNOWN;
    }
    zolmasol_setprosta(task, ZLM_SOL_ITR, prosta);
    zolmasol_setsolsta(task, ZLM_SOL_ITR, solsta);
  }
  return r;
}

}  // namespace

double zolmaqo_objective(const zlmtaskt *task, int32_t normflag, double objscale,
                         double objconst, double v)
{
  const int32_t sense = zolmadat_getobjsense(task);
  zolmasys_assert(const_cast<zlmtaskt *>(task), __FILE__, __LINE__,
                  sense == ZLM_OBJECTIVE_SENSE_MINIMIZE || sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE);
  const double g = normflag ? 0.5 * v * v : v;
  const double value = (objconst + g) / objscale;
  return sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -value : value;
}

int32_t zolmaqo_mapsolution(zlmtaskt *task, const qoconict &prob, qosolutiont &sol)
{
  return zolmaerror_guard(task, [&] { return map_solution(task, prob, sol); });
}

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
  // The front end's tolerances hold for the conic form. On a problem with
  // very large duals a conic point that meets them can still miss the task's
  // own feasibility and gap test, and is then reported as unknown. Such an
  // answer is solved again with the feasibility and gap tolerances a hundred
  // times tighter, at most twice and never below 1e-14; the iterations of
  // all runs are counted.
  //
  // An answer of the conic dual that is neither accepted as optimal nor a
  // certificate (a stall, or variables that missed the task's gap, see
  // meetsneartolerances) is solved again in the primal form first: there
  // the variables are the run's primal point, and tighter tolerances would
  // not help the dual form, whose answer is already at the end of what the
  // run can reach.
  int32_t r = 0, iterations = 0;
  double tighten = 1.0;
  bool primalform = false;
  for (int32_t attempt = 0;; ++attempt) {
    qoconict prob;
    r = zolmaqo_buildconic(task, task->cotton ? cotton_getnumchunks(task->cotton) : 1, scaleobj, 1,
                           &prob, 1);
    bool again = false;
    if (r == 0) {
      prob.sett.tol_pfeas = std::max(prob.sett.tol_pfeas * tighten, 1e-14);
      prob.sett.tol_dfeas = std::max(prob.sett.tol_dfeas * tighten, 1e-14);
      prob.sett.tol_rel_gap = std::max(prob.sett.tol_rel_gap * tighten, 1e-14);
      if (primalform) prob.sett.solve_form = 1;
      if (!prob.normflag)
        prob.sett.obj_offset = prob.objconst;  // the reported objective's constant
      qosolutiont sol;
      r = zolmaerror_guard(task, [&] { return solve_conic(task, prob, sol, start); });
      iterations += zolmainfo_getiinf(task, ZLM_IINF_INTPNT_ITER);
      zolmainfo_putiinf(task, ZLM_IINF_INTPNT_ITER, iterations);
      // The mapping runs on every answer of the front end (termination codes
      // included) but not after memory ran out or when no answer was given:
      // the interior solution then stays untouched.
      if (r != ZLM_RES_ERR_SPACE && sol.xx.size() == static_cast<size_t>(prob.numvar)) {
        const int32_t mr = zolmaqo_mapsolution(task, prob, sol);
        if (r == ZLM_RES_TRM_STALL && mr == 0 &&
            zolmasol_getsolsta(task, ZLM_SOL_ITR) == ZLM_SOL_STA_OPTIMAL &&
            (sol.solveddual || !stalleddualholds(task))) {
          zolmasol_setprosta(task, ZLM_SOL_ITR, ZLM_PRO_STA_UNKNOWN);
          zolmasol_setsolsta(task, ZLM_SOL_ITR, ZLM_SOL_STA_UNKNOWN);
        }
        const int32_t got = zolmasol_getsolsta(task, ZLM_SOL_ITR);
        const bool settled = got == ZLM_SOL_STA_OPTIMAL || got == ZLM_SOL_STA_PRIM_INFEAS_CER ||
                             got == ZLM_SOL_STA_DUAL_INFEAS_CER ||
                             got == ZLM_SOL_STA_PRIM_ILLPOSED_CER ||
                             got == ZLM_SOL_STA_DUAL_ILLPOSED_CER;
        if (sol.solveddual && !primalform && mr == 0 && !settled &&
            (r == ZLM_RES_OK || r == ZLM_RES_TRM_STALL)) {
          primalform = again = true;
          attempt = -1;
          tighten = 1.0;
        } else {
          if (r == 0) r = mr;
          again = r == 0 && sol.solsta == ZLM_SOL_STA_OPTIMAL && attempt < 2 &&
                  got == ZLM_SOL_STA_UNKNOWN && prob.sett.tol_rel_gap > 1e-14;
          if (again) tighten *= 0.01;
        }
      }
    }
    zolmaqo_freeconic(&prob);
    if (!again) break;
  }
  return r;
}
