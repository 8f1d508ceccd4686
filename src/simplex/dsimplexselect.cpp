// The dual simplex iteration loop over the update routines (see the header).
#include "simplex/dsimplexselect.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cpub/sort.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "simplex/dsimplexpush.h"
#include "simplex/dsimplexratio.h"
#include "simplex/dsimplexrefresh.h"
#include "simplex/dsimplexrow.h"
#include "simplex/dsimplexupdate.h"
#include "simplex/dsimplexworkvec.h"
#include "simplex/simplexartif.h"
#include "simplex/simplexlist.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

// The violation of x against the bounds of the key (zero bounds in the
// auxiliary problem); 0 within tol.
double violation(int32_t bk, double lo, double up, double x, double tol, bool zero)
{
  if (bk == ZLM_BK_FR) return 0.0;
  if (zero) lo = up = 0.0;
  if (simplex_haslower(bk) && lo - x > tol) return lo - x;
  if (simplex_hasupper(bk) && x - up > tol) return x - up;
  return 0.0;
}

// The initial cost perturbation against dual degeneracy: each nonbasic
// item that has a bound moves its cost by a draw of the base unit beta
// (from the size and spread of the costs) into the direction its status
// keeps dual feasible. Columns with cost go by groups of nearly equal cost
// magnitude, longer columns than the group's average by more, so that
// items that tie on cost stop tying; rows move only when some nonbasic row
// has a cost of its own. Returns whether a cost moved.
bool perturb_costs(sysenvt *sys, simplexstatt *stat, const simplexparamt *par, int32_t m, int32_t n,
                   const spmatt *a, const dsimplexboundsett &wb, const dsimplexboundsett &pb,
                   const int32_t *skc, const int32_t *skx, double *cc, double *c)
{
  const int32_t slot = stat->slot;
  const double tols = par->tols[slot];
  auto len = [&](int32_t j) { return static_cast<int32_t>(a->end[j] - a->begin[j]); };
  double cmin = HUGE_VAL, cmax = 0.0;
  bool rows = false;
  for (int32_t i = 0; i < m; ++i)
    if (std::fabs(cc[i]) > 1e-10) {
      cmin = std::min(cmin, std::fabs(cc[i]));
      cmax = std::max(cmax, std::fabs(cc[i]));
      rows = rows || skc[i] != ZLM_SK_BAS;
    }
  int32_t lmin = m;
  double boundsum = 0.0;
  int32_t bounds = 0;
  std::vector<double> mags;
  std::vector<int32_t> cols;
  mags.reserve(n);
  cols.reserve(n);
  for (int32_t j = 0; j < n; ++j) {
    const int32_t bk = wb.bkx[j];
    if (bk == ZLM_BK_FX || bk == ZLM_BK_FR) continue;
    lmin = std::min(lmin, len(j));
    if (simplex_hasupper(pb.bkx[j])) boundsum += std::fabs(pb.bux[j]);
    if (bk == ZLM_BK_LO || bk == ZLM_BK_RA) {
      boundsum += std::fabs(wb.blx[j]);
      ++bounds;
    }
    if (bk == ZLM_BK_UP || bk == ZLM_BK_RA) {
      boundsum += std::fabs(wb.bux[j]);
      ++bounds;
    }
    if (std::fabs(c[j]) > 1e-10) {
      cmin = std::min(cmin, std::fabs(c[j]));
      cmax = std::max(cmax, std::fabs(c[j]));
      mags.push_back(std::fabs(c[j]));
      cols.push_back(j);
    }
  }
  if (!(cmin < HUGE_VAL)) cmin = 0.0;
  const int32_t nc = static_cast<int32_t>(mags.size());
  if (nc > 1) {
    std::vector<int32_t> stack(nc, 0);
    sort_doublekeys(sys, nc, mags.data(), cols.data(), 0, nc, stack.data());
  }
  int32_t nd = 0;
  for (int32_t t = 1; t < nc; ++t) nd += mags[t] - mags[t - 1] > tols;
  const double avgbound = boundsum / std::max(bounds, 1);
  const double cmx = std::max(cmax, 1e-8);
  double beta;
  if (nc <= 0.4 * n) {
    beta = std::min(cmx, (nd >= 0.1 * nc ? 10.0 : 100.0) * tols);
    if (std::isnan(beta)) beta = cmx;
  } else if (nd >= 0.1 * nc) {
    beta = std::min(cmx, 1e-5 * cmin);
  } else {
    beta = std::min(cmx, 0.05 * cmin);
  }
  if (par->perturb_method == 4) beta = std::min(0.01 * beta, 1e-7);
  if (par->perturb_method == 2 || (par->perturb_method == 1 && cmin == cmax))
    beta = std::max(10.0 * beta, 10.0 * tols);
  if (!(beta > 0.0)) return false;
  static const double F[11] = {1e-4, 0.01, 0.5, 1, 2, 5, 10, 20, 30, 40, 100};
  auto factor = [&](int32_t j) {
    const int32_t l = std::max(len(j), 1);
    return l - lmin <= 10 && l >= lmin ? F[l - lmin] : 100.0;
  };
  // A draw that left [lo, hi] is replaced by a draw below the limit it
  // passed.
  auto clamp_draw = [&](double d, double lo, double hi) {
    if (d < lo) return (1.0 - 0.5 * simplex_random(&stat->seed)) * lo;
    if (d > hi) return (1.0 - 0.5 * simplex_random(&stat->seed)) * hi;
    return d;
  };
  auto sign_of = [&](int32_t bk, double lo, double up) {
    if (bk == ZLM_BK_LO) return 1.0;
    if (bk == ZLM_BK_UP) return -1.0;
    return std::fabs(lo) < std::fabs(up) ? 1.0 : -1.0;
  };
  bool moved = false;
  if (rows) {
    for (int32_t i = 0; i < m; ++i) {
      const int32_t bk = wb.bkc[i];
      if (skc[i] == ZLM_SK_BAS || (bk != ZLM_BK_LO && bk != ZLM_BK_UP && bk != ZLM_BK_RA)) continue;
      const double d = (0.5 * simplex_random(&stat->seed) + 0.5) * 0.1 * beta;
      cc[i] += sign_of(bk, wb.blc[i], wb.buc[i]) * d;
      moved = true;
    }
  }
  for (int32_t g0 = 0; g0 < nc;) {
    int32_t g1 = g0 + 1;
    while (g1 < nc && mags[g1] - mags[g1 - 1] <= tols) ++g1;
    const int32_t g = g1 - g0;
    double total = 0.0, rangesum = 0.0;
    for (int32_t t = g0; t < g1; ++t) {
      const int32_t j = cols[t];
      total += len(j);
      if (wb.bkx[j] == ZLM_BK_RA || wb.bkx[j] == ZLM_BK_FX)
        rangesum += std::fabs(wb.bux[j] - wb.blx[j]);
    }
    const double lambda = total > 0.0 ? total / g : 1.0;
    for (int32_t t = g0; t < g1; ++t) {
      const int32_t j = cols[t];
      const int32_t bk = wb.bkx[j];
      SYSENV_ASSERT(sys, c[j] != 0.0);
      if (skx[j] == ZLM_SK_BAS || bk == ZLM_BK_FX || bk == ZLM_BK_FR) continue;
      const double l = std::max(len(j), 1);
      double d = (l / lambda) * factor(j) * (1.0 - 0.5 * simplex_random(&stat->seed)) * 0.05 * beta;
      if (bk == ZLM_BK_RA) {
        const double range = std::fabs(wb.bux[j] - wb.blx[j]);
        d *= std::min(std::max((rangesum / g + 1.0) / (range + 1.0), 3.0), 20.0);
      }
      d = clamp_draw(d, 0.01 * beta, beta);
      c[j] += sign_of(bk, wb.blx[j], wb.bux[j]) * d;
      moved = true;
    }
    g0 = g1;
  }
  for (int32_t j = 0; j < n; ++j) {
    const int32_t bk = wb.bkx[j];
    if (std::fabs(c[j]) > 1e-10 || skx[j] == ZLM_SK_BAS ||
        (bk != ZLM_BK_LO && bk != ZLM_BK_UP && bk != ZLM_BK_RA))
      continue;
    double d = (1.0 - 0.5 * simplex_random(&stat->seed)) * 0.05 * beta * factor(j);
    if (bk == ZLM_BK_RA) {
      const double range = std::fabs(wb.bux[j] - wb.blx[j]);
      d *= std::min(std::max((avgbound + 1.0) / (range + 1.0), 3.0), 10.0);
    }
    d = clamp_draw(d, 0.001 * beta, beta);
    c[j] += sign_of(bk, wb.blx[j], wb.bux[j]) * d;
    moved = true;
  }
  return moved;
}

// The cost shift of the degeneracy levels: nonbasic items whose cost is
// still (nearly) the saved one move their cost, and with it their reduced
// cost, away from zero into the direction their status keeps, by a draw of
// the level's unit (longer columns by more) plus what the reduced cost
// lacks of the right sign.
void shift_costs(simplexstatt *stat, const simplexparamt *par, int32_t level, bool phase1,
                 int32_t m, int32_t n, const spmatt *a, const dsimplexboundsett &wb,
                 const int32_t *skc, const int32_t *skx, const double *savedcc,
                 const double *savedc, double *cc, double *c, double *slc, double *slx)
{
  const double tau = par->tols[stat->slot];
  double mu = level == 1 ? 1e-8 : level == 2 ? 1e-6 : 1e-5;
  if (par->perturb_method == 2) mu *= 5.0;
  const double lo = 0.01 * mu, hi = std::min(10.0 * mu, 1e-4);
  const double lambda = (1.0 + static_cast<double>(spmat_nnz(a))) / std::max(n, 1);
  auto draw = [&](double len, double d) {
    const double v = std::min(std::max(d, 0.0), 100.0 * tau);
    double delta = v + (simplex_random(&stat->seed) + 0.5) * (len / lambda + 1.0) * mu;
    if (delta < lo)
      delta = (simplex_random(&stat->seed) + 0.5) * lo;
    else if (delta > hi)
      delta = (simplex_random(&stat->seed) + 0.5) * hi;
    return delta;
  };
  auto capped = [&](double delta) { return delta > hi || std::isnan(delta) ? hi : delta; };
  for (int32_t i = 0; i < m; ++i) {
    if (skc[i] == ZLM_SK_BAS || skc[i] == ZLM_SK_FIX || std::fabs(cc[i] - savedcc[i]) >= 1e-4)
      continue;
    if (skc[i] == ZLM_SK_LOW) {
      const double delta = capped(draw(1.0, -slc[i]));
      cc[i] += delta;
      slc[i] += delta;
    } else if (skc[i] == ZLM_SK_UPR) {
      const double delta = draw(1.0, slc[i]);
      cc[i] -= delta;
      slc[i] -= delta;
    }
  }
  for (int32_t j = 0; j < n; ++j) {
    if (skx[j] == ZLM_SK_BAS || skx[j] == ZLM_SK_FIX || std::fabs(c[j] - savedc[j]) >= 1e-4)
      continue;
    const double len = std::max(static_cast<double>(a->end[j] - a->begin[j]), 1.0);
    if (phase1) {
      if (skx[j] == ZLM_SK_UPR && slx[j] < tau && std::fabs(wb.bux[j]) < 1e6) {
        const double delta = capped(draw(len, slx[j]));
        c[j] -= delta;
        slx[j] -= delta;
      } else if (skx[j] == ZLM_SK_LOW && slx[j] > -tau) {
        const double delta = draw(len, -slx[j]);
        c[j] += delta;
        slx[j] += delta;
      }
    } else if (skx[j] == ZLM_SK_LOW) {
      const double delta = capped(draw(len, -slx[j]));
      c[j] += delta;
      slx[j] += delta;
    } else if (skx[j] == ZLM_SK_UPR) {
      const double delta = capped(draw(len, slx[j]));
      c[j] -= delta;
      slx[j] -= delta;
    }
  }
}

// The repair record of a pass's factorization (singular positions given
// to logicals) over its problem and solution, with work arrays of its own.
struct passrepair {
  std::vector<int32_t> iw;
  std::vector<double> dw;
  simplexrepairt rep{};
  passrepair(const dsimplexpasst &p, const dsimplexpasssolt &s, lut *lu)
      : iw(8 * std::max(p.m, 1) + 4 * std::max(p.n, 1) + 64, 0), dw(iw.size(), 0.0)
  {
    rep.m = p.m;
    rep.n = p.n;
    rep.a = p.a;
    rep.bkc = p.work.bkc;
    rep.cs = p.cc;
    rep.blc = p.work.blc;
    rep.buc = p.work.buc;
    rep.bkx = p.work.bkx;
    rep.c = p.c;
    rep.blx = p.work.blx;
    rep.bux = p.work.bux;
    rep.skc = s.skc;
    rep.skx = s.skx;
    rep.xc = s.xc;
    rep.xx = s.xx;
    rep.y = s.y;
    rep.heading = s.basis;
    rep.xb = s.xb;
    rep.lu = lu;
    rep.isz = static_cast<int64_t>(iw.size());
    rep.iwork = iw.data();
    rep.dsz = static_cast<int64_t>(dw.size());
    rep.dwork = dw.data();
  }
  passrepair(const passrepair &) = delete;
  passrepair &operator=(const passrepair &) = delete;
};

}  // namespace

void dsimplex_placeleaving(double T, int32_t bk, double lo, double up, double d, int32_t *sk,
                           double *x)
{
  switch (bk) {
  case ZLM_BK_LO:
    *sk = ZLM_SK_LOW;
    *x = lo;
    break;
  case ZLM_BK_UP:
    *sk = ZLM_SK_UPR;
    *x = up;
    break;
  case ZLM_BK_FX:
    *sk = ZLM_SK_FIX;
    *x = lo;
    break;
  case ZLM_BK_RA:
    *sk = d <= -T ? ZLM_SK_UPR : ZLM_SK_LOW;
    *x = d <= -T ? up : lo;
    break;
  default:
    *sk = ZLM_SK_SUPBAS;
    *x = 0.0;
    break;
  }
}

int32_t dsimplex_renew(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                       const dsimplexpasst &p, const dsimplexpasssolt &s, lut *lu, double T,
                       bool *pushed)
{
  const int32_t m = p.m, n = p.n, slot = stat->slot;
  const dsimplexboundsett &wb = p.work;
  *pushed = false;
  passrepair repair(p, s, lu);
  std::vector<int32_t> removed(std::max(m, 1), 0);
  int32_t count = 0;
  repair.rep.removed = removed.data();
  repair.rep.nart = &count;
  int32_t refactored = 0;
  simplex_handle_lresp(sys, par, slot, stat, &repair.rep, 14, &refactored);
  if (stat->trmcode != 0) return count;
  for (int32_t t = 0; t < count; ++t) {
    const int32_t k = removed[t];
    if (k < m) {
      const double d = p.cc[k] + s.y[k];
      dsimplex_placeleaving(T, wb.bkc[k], wb.blc[k], wb.buc[k], d, &s.skc[k], &s.xc[k]);
      s.slc[k] = d;
    } else {
      const int32_t j = k - m;
      const double d = p.c[j] - spmat_dotvec(p.a, j, s.y);
      dsimplex_placeleaving(T, wb.bkx[j], wb.blx[j], wb.bux[j], d, &s.skx[j], &s.xx[j]);
      s.slx[j] = d;
    }
  }
  // The logicals put in keep the reduced costs they had as nonbasic
  // variables; the push loop takes them out of the basis or prices them to
  // zero before the dual steps go on.
  const double limit = std::max(par->tols[slot], 1e-6);
  bool inconsistent = false;
  for (int32_t i = 0; i < m && !inconsistent; ++i) {
    const int32_t k = s.basis[i];
    inconsistent = std::fabs(k < m ? s.slc[k] : s.slx[k - m]) > limit;
  }
  if (!inconsistent) return count;
  const int32_t mm = std::max(m, 1), nn = std::max(n, 1);
  std::vector<int32_t> iwork1(23 * mm + 10 * nn, 0), iwork2(7 * mm + 2 * nn, 0);
  std::vector<double> dwork1(3 * mm + 3 * nn, 0.0), dwork2(8 * mm + nn, 0.0);
  dsimplex_push(sys, par, stat, m, n, p.objscale, p.cfix, p.cc, p.c, p.a, p.acolt, wb.bkc, wb.blc,
                wb.buc, wb.bkx, wb.blx, wb.bux, s.prosta, s.solsta, s.skc, s.skx, s.xc, s.xx, s.y,
                s.slc, s.suc, s.slx, s.sux, s.basis, s.xb, s.weightstate, s.roww, s.colw, lu,
                nullptr, nullptr, &T, 1, static_cast<int32_t>(iwork1.size()), iwork1.data(),
                static_cast<int32_t>(iwork2.size()), iwork2.data(),
                static_cast<int32_t>(dwork1.size()), dwork1.data(),
                static_cast<int32_t>(dwork2.size()), dwork2.data());
  *pushed = true;
  return count;
}

void dsimplex_select(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                     const dsimplexpasst &p, const dsimplexpasssolt &s, lut *lu)
{
  // A copy of the settings: the dual tolerance tightens once the saved
  // costs are back.
  simplexparamt lp = *par;
  if (stat->coldstart) lp.hotstart = 0;
  const int32_t m = p.m, n = p.n, none = m + n, slot = stat->slot;
  SYSENV_ASSERT(sys, m >= 0 && n >= 0);
  const spmatt *a = p.a;
  const dsimplexboundsett &wb = p.work, &pb = p.problem;
  int32_t *skc = s.skc, *skx = s.skx, *basis = s.basis;
  double *xc = s.xc, *xx = s.xx, *y = s.y, *slc = s.slc, *slx = s.slx, *xb = s.xb;
  double *roww = s.roww, *colw = s.colw;
  int32_t *solsta = s.solsta, *prosta = s.prosta;
  const int32_t maxiter = lp.maxiter[slot] > 0 ? lp.maxiter[slot] : 10000000;
  double T = std::min(lp.tols[slot], 1e-6);
  double delta = 0.3 * T;
  double P = lp.pivottol[slot];
  double tolx1 = lp.tolx[slot];
  double tolx2 = std::min(100.0 * lp.tolx[slot], 10.0);
  const int32_t U = std::min(std::max(static_cast<int32_t>(0.3 * m), 300), 20000);
  const int32_t mm = std::max(m, 1), nn = std::max(n, 1);
  // The pricing rule, which is also the kind of weights the updates
  // keep: 1 a short list of the worst violations refilled by partial
  // scans, 2 the largest violation, 3 and 4 the violation over the root
  // of the weight (3 approximate weights, 4 dual steepest edge with exact
  // ones; the loop may go over from 4 to 3 when the exact weights cost too
  // much). A hot start keeps weights of its own and starts from rule 3
  // unless they are exact.
  const int32_t method = lp.select_method[slot];
  int32_t rule = 4;
  if (method == 0 || method == 5)
    rule = lp.hotstart != 0 && (!s.weightstate || *s.weightstate != 4) ? 3 : 4;
  else if (method >= 1 && method <= 3)
    rule = method;
  const int32_t Kswitch = std::min(std::max(static_cast<int32_t>(0.05 * m), 5000), 50000);
  stat->dse_iters = stat->dse_rho = stat->dse_row = stat->dse_col = 0;
  stat->dse_tau = stat->dse_upd = stat->dse_listupd = 0;
  std::vector<int32_t> agemark(mm, -1), walkorder;

  dsimplexworkstore rho(m), prow(n), unit(m), alpha(m), dxb(m), drhs(m), tau(m), flipdir(m);
  // The right-hand side of the forward solves of the entering column and
  // the bound flips, and the running fill of their results: the sparse
  // solve while they stay below a tenth of m (dense until they show it).
  dsimplexworkstore rhs(m);
  double coldensity = 1.0, flipdensity = 1.0;
  auto rhs_add = [&](int32_t i, double v) {
    if (!rhs.marker[i]) {
      rhs.marker[i] = 1;
      rhs.list[rhs.count++] = i;
    }
    rhs.value[i] += v;
  };
  std::vector<int32_t> rowmark(mm, 0), colmark(nn, 0), rowlen(mm, 0);
  std::vector<int32_t> acl(nn + 1, 0), aclpos(nn + 1, 0);
  simplexacoltlistt listed{0, acl.data(), aclpos.data()};
  std::vector<int32_t> items(mm + 1, 0), lmarks(mm + 1, 0);
  std::vector<double> lvalues(mm + 1, 0.0);
  simplexlistt infeas{};
  simplex_list_init(m, n, m, m, items.data(), lmarks.data(), lvalues.data(), &infeas);
  // Rule 1 keeps its short list itself: the updates write their
  // infeasibilities into a list that is emptied after each of them.
  std::vector<int32_t> sitems, smarks;
  std::vector<double> svalues;
  simplexlistt scratch{};
  if (rule == 1) {
    sitems.assign(mm + 1, 0);
    smarks.assign(mm + 1, 0);
    svalues.assign(mm + 1, 0.0);
    simplex_list_init(m, n, m, m, sitems.data(), smarks.data(), svalues.data(), &scratch);
  }
  simplexlistt *const updlist = rule == 1 ? &scratch : &infeas;
  std::vector<double> fixact(mm, 0.0), dense(mm, 0.0), solved(mm, 0.0), spike(mm, 0.0);
  std::vector<int32_t> spikelist(mm + 1, 0);
  std::vector<int32_t> mrindex(nn + 1), mrflips(nn + 1), gstart(nn + 1), gend(nn + 1);
  std::vector<double> harris(nn + 1), exact(nn + 1), slope(nn + 1);
  const int32_t iws = 4 * mm + 2 * nn + 16;
  std::vector<int32_t> iw(iws, 0), marks(iws, 0);
  std::vector<double> dw(4 * mm + 16, 0.0), dw2(4 * mm + 16, 0.0);

  auto solve_rhs = [&](dsimplexworkstore *out, double *density) {
    out->count = dsimplex_solvecolumn(lu, m, *density < 0.1, rhs.value.data(), rhs.list.data(),
                                      rhs.count, rhs.marker.data(), out->value.data(),
                                      out->list.data(), iw.data(), dw.data());
    rhs.count = 0;
    *density = 0.95 * *density + 0.05 * out->count / mm;
  };
  auto rc = [&](int32_t k) -> double & { return k < m ? slc[k] : slx[k - m]; };
  auto wt = [&](int32_t k) -> double & { return k < m ? roww[k] : colw[k - m]; };
  auto wkey = [&](int32_t k) { return k < m ? wb.bkc[k] : wb.bkx[k - m]; };
  auto wlo = [&](int32_t k) { return k < m ? wb.blc[k] : wb.blx[k - m]; };
  auto wup = [&](int32_t k) { return k < m ? wb.buc[k] : wb.bux[k - m]; };
  auto pkey = [&](int32_t k) { return k < m ? pb.bkc[k] : pb.bkx[k - m]; };
  auto plo = [&](int32_t k) { return k < m ? pb.blc[k] : pb.blx[k - m]; };
  auto pup = [&](int32_t k) { return k < m ? pb.buc[k] : pb.bux[k - m]; };
  auto status = [&](int32_t k) -> int32_t & { return k < m ? skc[k] : skx[k - m]; };
  auto value = [&](int32_t k) -> double & { return k < m ? xc[k] : xx[k - m]; };
  auto markof = [&](int32_t k) -> int32_t & { return k < m ? rowmark[k] : colmark[k - m]; };

  // Weights: a unit start (2 = 1 + |e_i|^2 for a basis of logicals; 1
  // for the rules that do not weigh) unless the caller keeps weights, of
  // which those of the basic items stay; exact ones for a cold start of
  // dual steepest edge whose basis holds structurals.
  const bool exactstart = rule == 4;
  const double unitw = rule <= 2 ? 1.0 : 2.0;
  if (!s.weightstate || *s.weightstate == 2) {
    std::fill(roww, roww + m, unitw);
    std::fill(colw, colw + n, unitw);
  } else {
    for (int32_t i = 0; i < m; ++i)
      if (skc[i] != ZLM_SK_BAS) roww[i] = 2.0;
    for (int32_t j = 0; j < n; ++j)
      if (skx[j] != ZLM_SK_BAS) colw[j] = 2.0;
  }
  bool structural = false;
  for (int32_t i = 0; i < m; ++i) structural = structural || basis[i] >= m;
  if (structural && exactstart && lp.hotstart == 0 && (!s.weightstate || *s.weightstate != 4)) {
    for (int32_t i = 0; i < m; ++i) {
      unit.value[i] = 1.0;
      unit.list[0] = i;
      unit.marker[i] = 1;
      unit.count = 1;
      if (dsimplex_btran(sys, &lp, stat, 0, lu, 1, unit.value.data(), unit.list.data(), &rho.count,
                         rho.value.data(), rho.list.data(), rho.marker.data(), iws, iw.data(),
                         static_cast<int32_t>(dw.size()), dw.data()) != 0)
        sysenv_fatal(sys, __FILE__, __LINE__, "LU");
      unit.clearall(m);
      double w = 1.0;
      for (int32_t t = 0; t < rho.count; ++t) w += rho.value[rho.list[t]] * rho.value[rho.list[t]];
      if (w < 1.0) w = 1.0 + 1e-8 * simplex_random(&stat->seed);
      if (w > 1e20) w = 1.0 - 1e-8 * simplex_random(&stat->seed);
      wt(basis[i]) = w;
      rho.clearall(m);
    }
  }
  if (s.weightstate) *s.weightstate = exactstart ? 4 : rule == 3 ? 3 : 2;

  // The activity of the nonbasic fixed columns (they stay out of the
  // pivot row).
  bool fixflag = false;
  auto add_fixed = [&](int32_t j) {
    for (int64_t e = a->begin[j]; e < a->end[j]; ++e) {
      fixact[a->index[e]] += xx[j] * a->value[e];
      fixflag = true;
    }
  };
  auto build_fixed = [&]() {
    std::fill(fixact.begin(), fixact.end(), 0.0);
    fixflag = false;
    for (int32_t j = 0; j < n; ++j)
      if (skx[j] != ZLM_SK_BAS && wb.bkx[j] == ZLM_BK_FX) add_fixed(j);
  };
  build_fixed();

  // The saved costs; the working costs p.cc and p.c may be perturbed.
  const std::vector<double> savedcc(p.cc, p.cc + m), savedc(p.c, p.c + n);
  // (The recompute of the duals clears stat->perturbed; the loop keeps
  // its own flag.)
  systimert t0;
  sysenv_timerstart(sys, &t0);
  bool perturbed = lp.perturb_method != 0 && stat->perturb_allowed && lp.hotstart == 0 &&
                   stat->iter[slot] < maxiter - 40 &&
                   perturb_costs(sys, stat, &lp, m, n, a, wb, pb, skc, skx, p.cc, p.c);
  simplex_timer_add(sys, &lp, stat, slot, SIMPLEX_TIMER_PERTURB, &t0);
  auto restore_costs = [&]() {
    std::copy(savedcc.begin(), savedcc.end(), p.cc);
    std::copy(savedc.begin(), savedc.end(), p.c);
    perturbed = false;
  };
  // The perturbation mode (0 off; 1, 2, 3 the schedules of the shift
  // levels by the share of degenerate iterations), the shift level of the
  // next loop head, the check period and the removals of the perturbation.
  int32_t mode = 0, level = 0, period = 500, removals = 0, lastremoval = -1, limitevent = 0;
  int32_t degmark = stat->degiter[slot];
  bool remove = false;
  if (lp.perturb_method == 0 || !stat->perturb_allowed || stat->iter[slot] >= maxiter - 40)
    stat->perturb_allowed = 0;
  else if (lp.hotstart != 0 || lp.perturb_method == 4)
    mode = stat->subrun == 2 ? 1 : 2;
  else
    mode = 3;
  auto count_removal = [&]() {
    ++removals;
    lastremoval = stat->iter[slot];
    mode = 0;
    level = 0;
  };

  int32_t numdbi = 0, noiter = -1, updates = 0, rejections = 0, cleanups = 0, repeats = 0;
  int32_t lastrefactor = -10, lastrecompute = -1;
  // Renewals made while the lu's refactorization flag read 2.
  int32_t pendingmode = 0;
  double sumdbi = 0.0, objval = 0.0;
  int32_t refcount = 0;
  int64_t acoltnnz = 0;
  bool recompute = true, rebuild = true, prevcleanup = false, iterated = false;

  // The storage of the factorization, for the length of the pricing walk.
  auto store_lucounts = [&]() {
    int32_t lc = 0, uc = 0;
    ludat_getnnz(lu, &lc, &uc);
    stat->lu_nnz = lc + uc;
    stat->lu_free = std::max(ludat_getcapacity(lu) - stat->lu_nnz, 0);
  };
  store_lucounts();
  auto clear_vectors = [&]() {
    rho.clearall(m);
    prow.clearall(n);
    unit.clearall(m);
    alpha.wipe();
    dxb.wipe();
    drhs.wipe();
    tau.wipe();
    flipdir.wipe();
    if (rule == 1) simplex_list_clear(&scratch);
  };

  // A certificate of the push loop after a singular renewal carries its
  // own bound duals.
  bool pushcertificate = false;
  auto refactor = [&]() -> bool {
    if (ludat_getrefactorflag(lu) == 2) ++pendingmode;
    bool pushed = false;
    dsimplex_renew(sys, &lp, stat, p, s, lu, T, &pushed);
    ++stat->refactors[slot];
    if (pushed) {
      clear_vectors();
      simplex_list_clear(&infeas);
      pushcertificate = *solsta == 5;
      // The push loop wrote the basic values of its basis into xc and xx;
      // they are recomputed at the loop head unless it ends here.
      if (pushcertificate)
        for (int32_t i = 0; i < m; ++i) xb[i] = value(basis[i]);
      else
        std::fill(xb, xb + m, 0.0);
    }
    // The stricter mode serves one renewal at a time, until fifteen were
    // made in it.
    if (pendingmode < 15) ludat_putrefactorflag(lu, 1);
    if (stat->trmcode) return false;
    if (stat->iter[slot] - lastrefactor <= 1) {
      ++stat->badevents[slot];
      P = std::min(10.0 * P, 1e-5);
    }
    lastrefactor = stat->iter[slot];
    store_lucounts();
    recompute = true;
    rebuild = true;
    build_fixed();
    return true;
  };

  // The violation of position i in its phase: zero bounds and the primal
  // tolerance of the auxiliary problem, else the problem's bounds.
  auto viol = [&](int32_t i, bool phase1) {
    const int32_t k = basis[i];
    return phase1 ? violation(wkey(k), 0.0, 0.0, xb[i], tolx1, true)
                  : violation(pkey(k), plo(k), pup(k), xb[i], tolx2, false);
  };
  auto score_of = [&](int32_t i, double v) {
    if (rule == 2) return v;
    const double w = wt(basis[i]);
    return w > 0.0 ? v / std::sqrt(w) : v;
  };
  // The values from the factorization: duals and reduced costs, the phase
  // (boxed items put on the bound their reduced cost asks for), the basic
  // values of the phase and the infeasibility list.
  auto recompute_values = [&]() {
    dsimplex_compute_duals(sys, &lp, stat, 0, m, n, basis, lu, p.cc, p.c, p.cc, p.c, a, y, skc, skx,
                           slc, slx, 1, 0, static_cast<int64_t>(dw.size()), dw.data());
    for (int32_t i = 0; i < m; ++i) rc(basis[i]) = 0.0;
    dsimplex_dualinfeas(slot, &lp, solsta, &sumdbi, &numdbi, m, n, wb.bkc, wb.bkx, wb.blc, wb.buc,
                        wb.blx, wb.bux, skc, skx, xc, xx, slc, slx, rowmark.data(), colmark.data(),
                        1);
    build_fixed();
    std::fill(xb, xb + m, 0.0);
    if (*solsta == 0) {
      std::fill(dense.begin(), dense.end(), 0.0);
      for (int32_t i = 0; i < m; ++i)
        if (skc[i] != ZLM_SK_BAS && rowmark[i]) dense[i] += rowmark[i] == 1 ? 1.0 : -1.0;
      for (int32_t j = 0; j < n; ++j) {
        if (skx[j] == ZLM_SK_BAS || !colmark[j]) continue;
        const double f = colmark[j] == 1 ? -1.0 : 1.0;
        for (int64_t e = a->begin[j]; e < a->end[j]; ++e) dense[a->index[e]] += f * a->value[e];
      }
      if (m > 0) lufslv_solvedense(lu, dense.data(), solved.data());
      for (int32_t i = 0; i < m; ++i) xb[i] = solved[i];
    } else {
      dsimplexworkstore rv(m);
      const simplexspvect vec{rv.value.data(), rv.list.data(), rv.marker.data(), &rv.count};
      for (int32_t pass = 0; pass < 2; ++pass)
        dsimplex_refine_xb(sys, &lp, stat, m, n, a, xc, xx, basis, xb, lu, &vec, iws, iw.data(),
                           iws, marks.data(), static_cast<int64_t>(dw.size()), dw.data(),
                           static_cast<int64_t>(dw2.size()), dw2.data());
      usimplex_scatter_xb(sys, m, basis, xc, xx, xb);
      stat->dualobj = 0.0;
      double obj = p.cfix;
      for (int32_t i = 0; i < m; ++i) obj += p.cc[i] * xc[i];
      for (int32_t j = 0; j < n; ++j) obj += p.c[j] * xx[j];
      objval = obj;
      stat->dualobj = (stat->maximize ? -obj : obj) / p.objscale;
    }
    simplex_list_clear(&infeas);
    if (rule != 1)
      for (int32_t i = 0; i < m; ++i) {
        const double v = viol(i, *solsta == 0);
        if (v > 0.0) simplex_list_set(sys, &infeas, i, score_of(i, v));
      }
    updates = 0;
    lastrecompute = stat->iter[slot];
    recompute = false;
  };

  // Candidates examined by the walk grow with the density of the
  // factorization (dearer iterations are worth a longer search).
  auto examine_count = [&](int32_t L) {
    const double dens = (static_cast<double>(stat->lu_free) + stat->lu_nnz) / mm;
    double c;
    if (dens < 1.5)
      c = std::min(std::max(L / 60.0, 2000.0), 0.1 * m);
    else if (dens < 2.0)
      c = std::min(std::max(L / 10.0, 3000.0), 0.2 * m);
    else if (dens < 3.0)
      c = std::min(std::max(L / 6.0, 4000.0), 0.4 * m);
    else if (dens < 5.0)
      c = std::min(std::max(L / 3.0, 5000.0), 0.5 * m);
    else
      c = L;
    return std::max(std::min(static_cast<int32_t>(c), L), 10);
  };
  const int32_t Q = std::min(std::max(static_cast<int32_t>(0.3 * m), 300), 20000);
  // Rule 1: the short list refreshed (entries that no longer violate
  // leave, at most C stay, the largest first), then filled by a cyclic scan
  // from the cursor that stops early once the list is full enough; the
  // largest entry leaves.
  const int32_t C = m < 10000 ? 10 : m < 30000 ? 15 : m < 50000 ? 20 : 25;
  const int32_t a1 = m < 10000 ? m / 50 : m < 30000 ? m / 75 : m < 50000 ? m / 100 : m / 200;
  const int32_t a2 = m < 10000 ? m / 3 : m < 30000 ? m / 4 : m < 50000 ? m / 5 : m / 6;
  auto price_partial = [&](bool phase1) -> int32_t {
    if (m == 0) return m;
    const int32_t start = infeas.cursor % m;
    for (int32_t t = 0; t < infeas.count; ++t) {
      const int32_t i = infeas.items[t];
      const double v = viol(i, phase1);
      infeas.values[i] = v > 0.0 ? v : -1.0;
    }
    simplex_list_sort(&infeas, -0.5);
    while (infeas.count > C) {
      const int32_t i = infeas.items[--infeas.count];
      infeas.marks[i] = 0;
      infeas.values[i] = 0.0;
    }
    const double tol = phase1 ? tolx1 : tolx2;
    int32_t j = 0;
    for (; j < m; ++j) {
      const int32_t i = (start + j) % m;
      if (infeas.marks[i]) continue;
      const double v = viol(i, phase1);
      if (v > 0.0) simplex_list_insert(&infeas, i, v, C, tol);
      if ((j > a1 && infeas.count >= C) || (j > a2 && infeas.count >= 0.5 * C)) break;
    }
    infeas.cursor = (start + j) % m;
    if (infeas.count == 0) return m;
    int32_t r = m;
    double v = 0.0;
    simplex_list_pop(&infeas, &r, &v);
    return r;
  };
  auto price = [&](bool phase1) -> int32_t {
    if (rule == 1) return price_partial(phase1);
    for (int32_t pass = 0; pass < 3; ++pass) {
      if (infeas.count == 0) {
        // A full scan: every violating position listed, the largest first
        // on ties.
        int32_t r = m;
        double best = 0.0;
        for (int32_t i = 0; i < m; ++i) {
          const double v = viol(i, phase1);
          if (!(v > 0.0)) continue;
          const double sc = score_of(i, v);
          simplex_list_set(sys, &infeas, i, sc);
          if (sc > best) {
            best = sc;
            r = i;
          }
        }
        ++stat->quesearch_count[slot];
        stat->quesearch_total[slot] += infeas.count;
        if (r == m) simplex_list_clear(&infeas);
        return r;
      }
      ++stat->quesearch_count[slot];
      stat->quesearch_total[slot] += infeas.count;
      const int32_t L = infeas.count;
      SYSENV_ASSERT(sys, L <= m);
      const int32_t want = examine_count(L);
      const bool backwards = simplex_random(&stat->seed) > 0.5;
      const int32_t itc = std::max(stat->iter[slot], 1);
      int32_t examined = 0, bestpos = m, second = m, best0 = m;
      double best = 0.0, secondv = 0.0, best0v = 0.0;
      auto look = [&](int32_t i, double v) {
        ++examined;
        double sc = v * (1.0 + 0.05 * simplex_random(&stat->seed));
        const int32_t age = itc - agemark[i];
        if (age < 1)
          sc *= (1.0 + 0.001 * simplex_random(&stat->seed)) * 1e-15;
        else if (age > 25 * m)
          sc = (1.0 + 0.05 * simplex_random(&stat->seed)) * std::max(100.0 * best, 1000.0 * v);
        if (sc > best) {
          second = bestpos;
          secondv = best;
          best = sc;
          bestpos = i;
        } else if (sc > secondv) {
          second = i;
          secondv = sc;
        }
        if (agemark[i] == 0 && sc > best0v) {
          best0 = i;
          best0v = sc;
        }
      };
      // Entries that dropped to zero leave the list.
      auto drop_zeros = [&]() {
        for (int32_t t = 0; t < infeas.count;) {
          const int32_t i = infeas.items[t];
          if (infeas.values[i] == 0.0) {
            infeas.marks[i] = 0;
            infeas.items[t] = infeas.items[--infeas.count];
          } else {
            ++t;
          }
        }
      };
      if (want > Q || L > 0.4 * m) {
        // Over the positions, the listed ones only.
        const int32_t s0 = std::min(static_cast<int32_t>(simplex_random(&stat->seed) * m), m - 1);
        int32_t visited = 0, nonzero = 0;
        for (int32_t t = 0; t < m && examined < want; ++t) {
          const int32_t i = backwards ? (s0 - 1 - t + 2 * m) % m : (s0 + t) % m;
          if (!infeas.marks[i]) continue;
          ++visited;
          const double v = infeas.values[i];
          if (v == 0.0) continue;
          ++nonzero;
          look(i, v);
        }
        if (2 * nonzero < visited) drop_zeros();
      } else {
        // Over the list entries; zero entries leave at once.
        const int32_t s1 = std::min(static_cast<int32_t>(simplex_random(&stat->seed) * L), L - 1);
        std::vector<int32_t> &order = walkorder;
        order.assign(infeas.items, infeas.items + infeas.count);
        for (int32_t t = 0; t < L && examined < want; ++t) {
          const int32_t i = order[backwards ? (s1 - 1 - t + 2 * L) % L : (s1 + t) % L];
          const double v = infeas.values[i];
          if (v == 0.0) continue;
          look(i, v);
        }
        drop_zeros();
      }
      int32_t r = bestpos;
      if (examined > 100 && r < m) {
        if (best0 == m || simplex_random(&stat->seed) >= 0.1) {
          if (second < m && simplex_random(&stat->seed) < 0.3) r = second;
          if (best0 == m && (stat->iter[slot] + 1) % std::max(3 * L, m) == 0)
            std::fill(agemark.begin(), agemark.end(), -1);
        } else {
          r = best0;
        }
      }
      if (r < m && viol(r, phase1) > 0.0) return r;
      // A stale entry: it leaves the list and the walk is tried again,
      // at last over a full scan.
      if (r < m) {
        infeas.values[r] = 0.0;
        if (pass == 1) simplex_list_clear(&infeas);
      } else {
        simplex_list_clear(&infeas);
      }
    }
    return m;
  };

  // The cost of the exact weights over the last period: the share of the
  // positions their extra solve touches, and how many of the updates it
  // pays for beyond one per iteration (on any position, on listed ones).
  // Too dear and of too little use, the loop goes over to the
  // approximate weights, once per call.
  auto switch_rule = [&]() {
    const double it = stat->dse_iters, e = stat->dse_tau;
    const double p1 = e / it / mm * 100.0;
    const double p2 = std::max(stat->dse_upd - it, 0.0) / (e + 1.0) * 100.0;
    const double p3 = std::max(stat->dse_listupd - it, 0.0) / (e + 1.0) * 100.0;
    const double A = m < 10000 ? 40.0 : m < 50000 ? 30.0 : m < 200000 ? 20.0 : 15.0;
    const double B = m < 10000 ? 20.0 : m < 50000 ? 20.0 : m < 200000 ? 10.0 : 8.0;
    const bool to3 = (p1 > A && (p2 < 30.0 || p3 < 1.0)) || !(p1 <= B || p2 >= 5.0);
    if (to3) {
      rule = 3;
      for (int32_t i = 0; i < m; ++i) wt(basis[i]) = 2.0;
    }
    stat->dse_iters = stat->dse_rho = stat->dse_row = stat->dse_col = 0;
    stat->dse_tau = stat->dse_upd = stat->dse_listupd = 0;
  };
  // The objective bounds of the caller (a run that cannot end better than
  // a known value stops): the objective of the basic solution, of the
  // problem as the caller states it, below the lower bound of a
  // maximization or above the upper bound of a minimization.
  int32_t objhits = 0;
  // Returns 1 for the lower bound, 2 for the upper one, 0 for none.
  auto objbound_reached = [&]() -> int32_t {
    const double v = (stat->maximize ? -objval : objval) / p.objscale;
    if (lp.objbound_lo_on && stat->maximize && v < lp.objbound_lo) return 1;
    if (lp.objbound_up_on && !stat->maximize && v > lp.objbound_up) return 2;
    return 0;
  };
  // The progress record: a clear step back makes the loop renew the
  // factorization and its values.
  simplextrendt trend{};
  bool trendset = false;
  int32_t prevphase = 0, phasechanges = 0, recomputes = 0;

  while (stat->trmcode == 0 && (*solsta == 0 || *solsta == 3)) {
    // Perturbation again a while after its removal.
    if (mode == 0 && lastremoval > 0 && stat->iter[slot] - lastremoval > 1000) {
      if (removals < 4) {
        mode = removals < 2 ? 2 : 3;
      } else {
        stat->skip_objbounds = 1;
        mode = 2;
      }
    }
    if (rebuild || listed.count > 499) {
      acoltnnz = dsimplex_buildacolt(sys, &lp, stat, m, n, a, p.acolt, rowlen.data(), skx);
      for (int32_t t = 0; t < listed.count; ++t) aclpos[acl[t]] = 0;
      listed.count = 0;
      rebuild = false;
    }
    if (remove) {
      if (perturbed) restore_costs();
      remove = false;
      recompute = true;
    } else if (level != 0) {
      systimert t0;
      sysenv_timerstart(sys, &t0);
      shift_costs(stat, &lp, level, *solsta == 0, m, n, a, wb, skc, skx, savedcc.data(),
                  savedc.data(), p.cc, p.c, slc, slx);
      simplex_timer_add(sys, &lp, stat, slot, SIMPLEX_TIMER_PERTURB, &t0);
      perturbed = true;
    }
    level = 0;
    // Many changes of phase: the pivot tolerance comes down.
    if (*solsta != prevphase) {
      prevphase = *solsta;
      recompute = true;
      if (++phasechanges > 5) {
        P = 0.1 * P > 1e-10 ? 0.1 * P : 1e-10;
        phasechanges = 0;
      }
    }
    const bool recomputed = recompute || updates > U;
    if (recomputed) {
      // The dual tolerance of the settings once the dual infeasibility
      // of the auxiliary problem is below it.
      if (recomputes++ > 0 && *solsta == 0 && T != lp.tols[slot] && sumdbi < T) T = lp.tols[slot];
      recompute_values();
    }
    if (*solsta != 0 && *solsta != 3) break;
    const bool phase1 = *solsta == 0;
    if (!phase1) *prosta = ZLM_PRO_STA_DUAL_FEAS;
    // A run that looks for a dual feasible basis only ends at one, on the
    // costs of the problem.
    if (stat->stop_at_dualfeas && !phase1) {
      if (!perturbed) break;
      remove = true;
      mode = 0;
      continue;
    }
    stat->dualinf = sumdbi;
    dsimplex_progress(sys, &lp, stat, stat->dualinf_preset_on ? stat->dualinf_preset : sumdbi,
                      stat->objcut_on ? stat->objcut : stat->dualobj, iterated ? 1 : 0, &noiter);
    iterated = false;
    if (stat->trmcode) break;
    const int32_t hit =
        !phase1 && !stat->ignore_objbounds && !stat->skip_objbounds ? objbound_reached() : 0;
    if (hit != 0) {
      // The bound counts only on reduced costs of the right signs and,
      // at the second hit, on the saved costs.
      bool wrong = false;
      for (int32_t k = 0; k < m + n && !wrong; ++k) {
        const double d = rc(k);
        const int32_t sk = status(k);
        wrong = (sk == ZLM_SK_BAS && std::fabs(d) > T) || (sk == ZLM_SK_UPR && d > T) ||
                (sk == ZLM_SK_LOW && d < -T);
      }
      if (wrong) {
        recompute = true;
        if (!refactor()) break;
        continue;
      }
      if (objhits++ == 0 || perturbed) {
        if (perturbed) restore_costs();
        count_removal();
        recompute = true;
        continue;
      }
      stat->trmcode = 15;
      (hit == 1 ? stat->objbound_hit_lo : stat->objbound_hit_up) = 1;
      break;
    }

    // Pricing: the leaving position by infeasibility over the root of its
    // weight, from a randomized partial walk over the list that the
    // updates keep (a full scan when it is empty).
    systimert t0;
    sysenv_timerstart(sys, &t0);
    const int32_t r = price(phase1);
    simplex_timer_add(sys, &lp, stat, slot, SIMPLEX_TIMER_SELECTION, &t0);
    const double bestviol = r < m ? viol(r, phase1) : 0.0;

    if (r == m) {
      // No infeasible position. Perturbed costs go back to the saved ones
      // first on the items with one bound or none (boxed items can take
      // the other bound when their sign turns); the recompute then finds
      // the phase of the costs left.
      if (perturbed) {
        bool changed = false;
        for (int32_t k = 0; k < m + n; ++k) {
          const int32_t bk = wkey(k);
          double &cost = k < m ? p.cc[k] : p.c[k - m];
          const double saved = k < m ? savedcc[k] : savedc[k - m];
          if ((bk == ZLM_BK_LO && cost > saved) || (bk == ZLM_BK_UP && cost < saved) ||
              (bk == ZLM_BK_FR && cost != saved)) {
            cost = saved;
            changed = true;
          }
        }
        if (changed) {
          tolx1 = 1e-10;
          recompute = true;
          prevcleanup = false;
        }
      }
      // A cleanup pass first (values recomputed, the fine primal
      // tolerance), then the end of the phase.
      if (!prevcleanup && cleanups < 11) {
        ++cleanups;
        prevcleanup = true;
        tolx2 = lp.tolx[slot];
        recompute = true;
        continue;
      }
      if (perturbed) {
        // The saved costs back. When their reduced costs keep the signs
        // the statuses ask for, the loop goes on to the optimum (a cleanup
        // pass); otherwise the run ends on the primal feasible basis
        // (status PRIM_FEAS) for the caller to finish: pivoting the dual
        // simplex again on the unperturbed costs stalls on degenerate
        // problems.
        restore_costs();
        count_removal();
        dsimplex_compute_duals(sys, &lp, stat, 0, m, n, basis, lu, p.cc, p.c, p.cc, p.c, a, y, skc,
                               skx, slc, slx, 1, 0, static_cast<int64_t>(dw.size()), dw.data());
        for (int32_t i = 0; i < m; ++i) rc(basis[i]) = 0.0;
        bool wrong = false;
        for (int32_t k = 0; k < m + n && !wrong; ++k) {
          const double d = rc(k);
          switch (status(k)) {
          case ZLM_SK_LOW: wrong = d < -T; break;
          case ZLM_SK_UPR: wrong = d > T; break;
          case ZLM_SK_SUPBAS: wrong = std::fabs(d) > T; break;
          default: break;
          }
        }
        if (wrong && !phase1) {
          *prosta = ZLM_PRO_STA_PRIM_FEAS;
          *solsta = ZLM_SOL_STA_PRIM_FEAS;
          break;
        }
        prevcleanup = false;
        cleanups = 0;
        recompute = true;
        continue;
      }
      if (!phase1) {
        *prosta = ZLM_PRO_STA_PRIM_AND_DUAL_FEAS;
        *solsta = ZLM_SOL_STA_OPTIMAL;
        break;
      }
      // The auxiliary problem is optimal with dual infeasibilities left
      // on items without the bound their sign asks for: the problem is
      // dual infeasible, the auxiliary solution its certificate.
      for (int32_t k = 0; k < m + n; ++k) {
        if (status(k) == ZLM_SK_BAS) continue;
        const int32_t mk = markof(k);
        value(k) = mk == 1 ? 1.0 : mk == 2 ? -1.0 : 0.0;
      }
      usimplex_scatter_xb(sys, m, basis, xc, xx, xb);
      *prosta = ZLM_PRO_STA_DUAL_INFEAS;
      *solsta = ZLM_SOL_STA_DUAL_INFEAS_CER;
      break;
    }
    const bool aftercleanup = prevcleanup;
    prevcleanup = false;

    const int32_t k = basis[r];
    int32_t sigma;
    if (phase1)
      sigma = xb[r] < 0.0 && simplex_haslower(wkey(k)) ? 1 : -1;
    else
      sigma = simplex_haslower(pkey(k)) && xb[r] < plo(k) ? 1 : -1;
    // rho = -sigma e_r' B^-1: the leaving variable's reduced cost moves
    // by sigma times the dual step.
    const double orient = -sigma;
    unit.value[r] = orient;
    unit.list[0] = r;
    unit.marker[r] = 1;
    unit.count = 1;
    if (dsimplex_btran(sys, &lp, stat, lp.timing, lu, 1, unit.value.data(), unit.list.data(),
                       &rho.count, rho.value.data(), rho.list.data(), rho.marker.data(), iws,
                       iw.data(), static_cast<int32_t>(dw.size()), dw.data()) != 0)
      sysenv_fatal(sys, __FILE__, __LINE__, "LU");
    unit.clearall(m);
    dsimplex_pivotrow(sys, &lp, stat, m, n, a, p.acolt, skx, rowlen.data(), rho.list.data(),
                      rho.value.data(), &rho.count, prow.list.data(), prow.marker.data(),
                      prow.value.data(), &prow.count, listed.count, acl.data());

    const double lo = simplex_haslower(wkey(k)) ? wlo(k) : -HUGE_VAL;
    const double up = simplex_hasupper(wkey(k)) ? wup(k) : HUGE_VAL;
    dsimplexminratiot mr{};
    mr.mode = phase1 ? 0 : 3;
    mr.tolx = phase1 ? tolx1 : tolx2;
    mr.t = T;
    mr.p = P;
    mr.delta = delta;
    mr.theta0 = 0.0;
    mr.dx = phase1 ? 0.0 : bestviol;
    mr.allowflips = phase1 ? 0 : 1;
    mr.noflip = 0;
    mr.fixedact = fixflag ? 1 : 0;
    mr.fixvec = fixact.data();
    mr.lea_on_low = sigma == 1 ? 1 : 0;
    mr.leavelo = lo;
    mr.leaveup = up;
    mr.rowmark = rowmark.data();
    mr.colmark = colmark.data();
    if (phase1) {
      const int32_t mk = markof(k);
      mr.rate = mr.rate2 = (mk == 2 ? 1.0 : mk == 1 ? -1.0 : 0.0) * orient;
    }
    mr.index = mrindex.data();
    mr.harris = harris.data();
    mr.exact = exact.data();
    mr.slope = slope.data();
    mr.flips = mrflips.data();
    mr.gstart = gstart.data();
    mr.gend = gend.data();
    dsimplex_minratio_init(&mr);
    dsimplex_minratio_con(sys, &lp, stat, m, n, wb.bkc, wb.blc, wb.buc, xc, skc, slc,
                          rho.list.data(), rho.value.data(), rho.count, &mr);
    int32_t q = none;
    double theta = 0.0;
    dsimplex_minratio_var(sys, &lp, stat, m, n, a, wb.bkc, wb.blc, wb.buc, wb.bkx, wb.blx, wb.bux,
                          xx, skx, slx, rho.value.data(), prow.list.data(), prow.value.data(),
                          prow.count, &q, &theta, &mr);

    bool fail = false, due = false;
    if (q != none) agemark[r] = stat->iter[slot];
    if (q == none) {
      if (!phase1 && P > lp.pivottol[slot]) {
        // The ratio test once more with the pivot tolerance of the
        // settings, on the same factorization: a renewal here would raise
        // the tolerance again (two renewals in a row) and the row would
        // never reach the ray check.
        P = lp.pivottol[slot];
        clear_vectors();
        continue;
      } else if (!phase1) {
        const dsimplexspvect rv{rho.list.data(), rho.value.data(), rho.count};
        const dsimplexspvect pv{prow.list.data(), prow.value.data(), prow.count};
        const int32_t rej =
            dsimplex_checkray(m, n, a, wb.bkc, wb.blc, wb.buc, wb.bkx, wb.blx, wb.bux, skc, skx,
                              basis, rv, pv, orient > 0 ? 1 : -1, r, tolx2, fixflag ? 1 : 0);
        if (rej != 0 && rejections < 5) {
          if (perturbed) {
            remove = true;
            count_removal();
          } else {
            ++rejections;
            ++stat->badevents[slot];
          }
          fail = true;
        } else {
          // The row is a certificate of primal infeasibility.
          *prosta = ZLM_PRO_STA_PRIM_INFEAS;
          *solsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
          std::fill(y, y + m, 0.0);
          std::fill(slc, slc + m, 0.0);
          simplex_dual_step(rho.list.data(), rho.marker.data(), rho.value.data(), rho.count, m, 1.0,
                            y, slc);
          for (int32_t j = 0; j < n; ++j)
            slx[j] = skx[j] == ZLM_SK_FIX ? -spmat_dotvec(a, j, y) : -prow.value[j];
          for (int32_t i = 0; i < m; ++i) rc(basis[i]) = 0.0;
          rc(k) = sigma;
          clear_vectors();
          break;
        }
      } else {
        dsimplex_relaxlu(lu);
        ++stat->badevents[slot];
        fail = true;
      }
    }

    // The recomputed leaving value against the updated one: a large
    // difference asks for fresh values or a fresh factorization, the
    // sooner the fewer updates they have had.
    if (q != none && std::fabs(mr.value) > 0.01) {
      const double v = mr.value;
      const double rel = std::max(std::fabs(v - xb[r]) / (std::fabs(v) + 1.0), 1e-15);
      const int32_t lg = static_cast<int32_t>(std::floor(std::log10(rel)));
      const int32_t nupd = ludat_getnumupdates(lu);
      if (lg == -7 || lg == -6) {
        if (updates >= 101) recompute = true;
      } else if (lg == -5 || lg == -4) {
        if (updates < 71)
          due = due || nupd > 30;
        else
          recompute = true;
      } else if (lg == -3) {
        if (updates < 31)
          due = due || nupd > 30;
        else
          recompute = true;
      } else if (lg == -2) {
        if (updates > 15)
          recompute = true;
        else
          due = due || nupd > 15;
      } else if (lg >= -1) {
        if (updates >= 11) {
          recompute = true;
        } else if (nupd > 10) {
          due = true;
          fail = true;
        }
      }
    }
    if (!fail && !phase1) {
      const double v = mr.value;
      const double b = sigma == 1 ? plo(k) : pup(k);
      const double tp = std::min(tolx2, std::fabs(b - xb[r]) / 100.0);
      const bool beyond = sigma == 1 ? v <= b - tp : v >= b + tp;
      const double big = std::max(std::fabs(v), std::fabs(xb[r]));
      const bool close = big == 0.0 || std::fabs(v - xb[r]) / big <= 0.1;
      if (!beyond && !close && repeats < 10) {
        ++repeats;
        if (recomputed) {
          dsimplex_relaxlu(lu);
          tolx2 = std::min(10.0 * tolx2, 10.0);
          if (tolx2 >= 10.0) ++stat->badevents[slot];
          fail = true;
        } else {
          recompute = true;
          clear_vectors();
          continue;
        }
      } else if (!beyond && !close) {
        repeats = 0;
        ++stat->badevents[slot];
        fail = true;
      } else {
        xb[r] = v;
      }
    }

    if (!fail) {
      // The entering column in the old basis, and its agreement with the
      // pivot row.
      if (q < m) {
        rhs_add(q, -1.0);
      } else {
        for (int64_t e = a->begin[q - m]; e < a->end[q - m]; ++e) rhs_add(a->index[e], a->value[e]);
      }
      solve_rhs(&alpha, &coldensity);
      const double arow = orient * (q < m ? -rho.value[q] : prow.value[q - m]);
      const double acol = alpha.value[r];
      const int32_t nupd = ludat_getnumupdates(lu);
      if (std::fabs(acol) > 0.01) {
        const double rel = std::max(std::fabs(acol - arow) / (std::fabs(acol) + 1.0), 1e-15);
        const int32_t lg = static_cast<int32_t>(std::floor(std::log10(rel)));
        if (nupd >= 61 ? lg >= -6 : nupd >= 41 ? lg >= -5 : nupd >= 21 ? lg >= -4 : lg >= -2)
          due = true;
        if (lg >= -1 && nupd > 0) fail = true;
      } else if (std::fabs(acol) < 1e-11 || acol * arow <= 0.0) {
        fail = nupd > 0;
        if (!fail) {
          ++stat->badevents[slot];
          fail = true;
        }
      }
    }

    // Bound flips of boxed nonbasic items passed by the step: their
    // change moves the basic values by B^-1 (their columns times the
    // change), solved before the basis changes.
    int32_t nflips = 0;
    if (!fail && !phase1 && mr.nflips > 0) {
      for (int32_t t = 0; t < mr.nflips; ++t) {
        const int32_t f = mr.flips[t];
        if (f == q) continue;
        int32_t &sk = status(f);
        double old = value(f), nv;
        if (sk == ZLM_SK_LOW) {
          sk = ZLM_SK_UPR;
          nv = wup(f);
        } else if (sk == ZLM_SK_UPR) {
          sk = ZLM_SK_LOW;
          nv = wlo(f);
        } else {
          continue;
        }
        value(f) = nv;
        const double dlt = nv - old;
        ++nflips;
        if (f < m) {
          rhs_add(f, -dlt);
        } else {
          for (int64_t e = a->begin[f - m]; e < a->end[f - m]; ++e)
            rhs_add(a->index[e], dlt * a->value[e]);
        }
      }
      if (nflips > 0) {
        solve_rhs(&flipdir, &flipdensity);
        dsimplex_update_xb(sys, 3, rule, tolx2, m, pb, p.cc, p.c, roww, colw, xb, &objval, basis,
                           -1.0, flipdir.w(), updlist, 4 * m, 2 * m, 2 * m);
        flipdir.wipe();
        stat->boundswaps[slot] += nflips;
      }
    }

    if (!fail) {
      // The basis change in the factorization.
      const int32_t lcode =
          dsimplex_replacecolumn(lu, a, m, q, r, P, spike.data(), spikelist.data(), iws, iw.data(),
                                 marks.data(), static_cast<int64_t>(dw.size()), dw.data());
      if (lcode == 9) {
        stat->trmcode = 1;
        fail = true;
      } else if (lcode == 13) {
        ++stat->badevents[slot];
        wt(k) = 1e15;
        fail = true;
      } else if (lcode == 23) {
        due = true;
      } else if (lcode != 0) {
        fail = true;
      }
      if (fail && lcode != 9) {
        // The factorization may be spoiled; the pivot is not made.
        ludat_invalidate(lu);
      }
    }

    if (!fail) {
      dsimplexupdatat ud{};
      ud.m = m;
      ud.n = n;
      ud.a = a;
      ud.work = wb;
      ud.problem = pb;
      ud.skc = skc;
      ud.skx = skx;
      ud.xc = xc;
      ud.xx = xx;
      ud.basis = basis;
      ud.xb = xb;
      ud.objval = &objval;
      ud.y = y;
      ud.slc = slc;
      ud.slx = slx;
      ud.cc = savedcc.data();
      ud.c = savedc.data();
      ud.wcc = p.cc;
      ud.wc = p.c;
      ud.roww = roww;
      ud.colw = colw;
      ud.refcount = &refcount;
      ud.lu = lu;
      ud.acolt = p.acolt;
      ud.acoltnnz = acoltnnz;
      ud.rowlen = rowlen.data();
      ud.acoltlist = &listed;
      ud.infeas = updlist;
      double td = theta;
      // The leaving row's weight is |rho|^2 itself (rho is at hand): the
      // updated weights of the others rest on it.
      double wr = 0.0;
      if (rho.count == m) {
        for (int32_t i = 0; i < m; ++i) wr += rho.value[i] * rho.value[i];
      } else {
        for (int32_t t = 0; t < rho.count; ++t)
          wr += rho.value[rho.list[t]] * rho.value[rho.list[t]];
      }
      if (!(wr > 0.0)) wr = 1.0;
      wt(k) = wr;
      const double alpharq = alpha.value[r];
      const bool structfx = k >= m && wb.bkx[k - m] == ZLM_BK_FX;
      const dsimplexpivott piv{r,   q,  &td, alpharq, sigma == 1 ? 1 : 0, 1, sigma * theta, 0,
                               0.0, wr, 0,   0};
      const dsimplexupdvecst vecs{rho.w(), prow.w(), alpha.w(), dxb.w(), drhs.w(), tau.w()};
      ++stat->wstat_iters;
      ++stat->dse_iters;
      stat->dse_rho += rho.count;
      stat->dse_row += prow.count;
      stat->dse_col += alpha.count;
      if (phase1) {
        const dsimplexmarkst mk{rowmark.data(), colmark.data(), &numdbi, &sumdbi, 0};
        int32_t out3 = 0;
        dsimplex_update_infeasible(sys, &lp, stat, rule, tolx1, ud, mk, piv, solsta, nullptr,
                                   nullptr, &out3, vecs, iws, iw.data(),
                                   static_cast<int32_t>(dw.size()), dw.data());
        if (out3) recompute = true;
      } else {
        dsimplex_update_feasible(sys, &lp, stat, rule, tolx2, lp.tols[slot], ud, piv, solsta, vecs,
                                 iws, iw.data(), static_cast<int32_t>(dw.size()), dw.data());
      }
      if (structfx) add_fixed(k - m);
      if (lp.select_method[slot] == 0 && rule == 4 && stat->dse_iters >= Kswitch) switch_rule();
      ++updates;
      repeats = 0;
      iterated = true;
      // The shift level of the next head: off near the iteration limit,
      // else by the share of degenerate iterations of the last period.
      const int32_t it = stat->iter[slot];
      if (!phase1 && !stat->ignore_objbounds && it > limitevent + 5 &&
          it >= std::max(100.0, 0.8 * maxiter)) {
        limitevent = it + 1;
        recompute = true;
        if (perturbed) remove = true;
        mode = 0;
        level = 0;
      } else if (!remove && !aftercleanup && mode != 0 && it % period == 0) {
        const double phi = static_cast<double>(stat->degiter[slot] - degmark) / period;
        degmark = stat->degiter[slot];
        const bool pert = perturbed;
        int32_t lv = 0;
        if (phi <= 0.05) {
          lv = 0;
        } else if (mode == 1) {
          if (phi > 0.9 && pert) {
            period += 300;
            lv = 3;
          } else {
            lv = phi > 0.7 && pert ? 2 : phi > 0.4 ? 1 : 0;
          }
        } else if (mode == 2) {
          if (phi > 0.7 && pert) {
            period += 300;
            lv = 3;
          } else {
            lv = phi > 0.4 ? 2 : phi > 0.3 ? 1 : 0;
          }
        } else if (phi > 0.5) {
          period += 300;
          lv = 3;
        } else {
          lv = phi > 0.3 ? 2 : phi > 0.2 ? 1 : 0;
        }
        level = lv;
      }
    }

    // The end of the iteration: the progress record, and a renewal when
    // due or after a failure.
    clear_vectors();
    bool setback = false;
    if (iterated && stat->trmcode == 0) {
      // The dual objective of the working costs: the rows read A x - x_c =
      // 0, so it is the sum of the nonbasic items' reduced costs times
      // their values, in either phase (in the auxiliary one x_B holds the
      // auxiliary values, which say nothing of it). The nonbasic fixed
      // columns stay out of the pivot rows, so their reduced costs come
      // from the duals through their activity.
      // (Items at zero add nothing; most nonbasic columns sit there.)
      double ob = p.cfix;
      for (int32_t i = 0; i < m; ++i)
        if (xc[i] != 0.0 && skc[i] != ZLM_SK_BAS) ob += slc[i] * xc[i];
      for (int32_t j = 0; j < n; ++j) {
        const double x = xx[j];
        if (x == 0.0 || skx[j] == ZLM_SK_BAS) continue;
        ob += skx[j] == ZLM_SK_FIX && wb.bkx[j] == ZLM_BK_FX ? p.c[j] * x : slx[j] * x;
      }
      if (fixflag)
        for (int32_t i = 0; i < m; ++i) ob -= y[i] * fixact[i];
      ob /= p.objscale;
      if (!trendset) {
        simplex_trend_init(sys, &trend, stat->iter[slot], sumdbi, ob);
        trendset = true;
      } else {
        // A clear step back renews the factorization and the values,
        // unless they were renewed at the head of this very iteration:
        // the step back is then the renewal's own correction of values
        // that had drifted (boxed items put on the bound their reduced
        // cost asks for), and renewing again changes nothing.
        if (simplex_trend_update(sys, &trend, stat->iter[slot], sumdbi, ob) < 0 && !recomputed) {
          setback = true;
          recompute = true;
        }
      }
    }
    // The factorization is renewed on evidence: a failed or inaccurate
    // step, a step back, or the update's own request (code 23); a fixed
    // count of updates renews it more often than the values need (netlib
    // 35085 -> 33082 iterations without one).
    if (stat->trmcode == 0 && (fail || due || setback || !ludat_isfactored(lu))) {
      if (!refactor()) break;
    } else if (fail) {
      recompute = true;
    }
    if (stat->trmcode == 0 && fail) recompute = true;
    if (trendset && stat->badevents[slot] > lp.maxbadevents[slot]) {
      stat->trmcode = 27;
      *prosta = *solsta = 0;
      if (lp.deblev) sysenv_printf(sys, "Too many (%d) bad events\n", stat->badevents[slot]);
      break;
    }
    if (*solsta != 1 && *solsta != 5 && *solsta != 6) {
      ++stat->iter[slot];
      if (phase1) ++stat->infiter[slot];
      if (stat->iter[slot] >= maxiter && stat->trmcode == 0) stat->trmcode = 2;
    }
    if (stat->iter[slot] >= maxiter - 100) {
      T = lp.tols[slot];
      delta = 0.01 * T;
    }
  }

  if (perturbed) restore_costs();
  stat->perturbed = 0;
  // After the loop: the full transpose back, the values of the basis and
  // the split of the reduced costs.
  for (int32_t t = 0; t < listed.count; ++t) aclpos[acl[t]] = 0;
  listed.count = 0;
  spmatt *acolt = p.acolt;
  spmat_transpose(a, nullptr, 0, 1, &acolt);
  simplex_list_clear(&infeas);
  if (*solsta != 6) usimplex_scatter_xb(sys, m, basis, xc, xx, xb);
  if (fixflag && *solsta != 5 && *solsta != 6) {
    for (int32_t i = 0; i < m; ++i)
      if (skc[i] != ZLM_SK_BAS && wb.bkc[i] == ZLM_BK_FX) slc[i] = p.cc[i] + y[i];
    for (int32_t j = 0; j < n; ++j)
      if (skx[j] != ZLM_SK_BAS && wb.bkx[j] == ZLM_BK_FX) slx[j] = p.c[j] - spmat_dotvec(a, j, y);
  }
  if (!(pushcertificate && *solsta == 5))
    dsimplex_bound_duals(sys, *solsta, m, n, p.c, a, wb.bkc, wb.bkx, xc, xx, y, skc, skx, slc, slx,
                         s.suc, s.sux, basis, xb);
  stat->dualinf = sumdbi;
  (void)P;
}
