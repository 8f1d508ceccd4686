// The purification driver: statistics of the interior solution, the
// starting values, the crash basis, the primal and dual phases, the checks
// that accept their basic solution or hand it to the clean phase, and the
// checks that decide whether the simplex's statuses are kept.
//
// Crash: a row whose interior activity lies strictly inside its bounds (or
// that is free) keeps its logical in the basis. On the other rows the
// superbasic columns are matched to rows (a greedy match grown to a maximum
// transversal), and the matched pairs that no unmatched column reaches, a
// block that is nonsingular by its pattern, become basic first. The rows
// left are taken in order of how few superbasic columns meet them (a bucket
// queue): a row met by none keeps an artificial, any other row takes the
// superbasic column of fewest nonzeros among its entries of magnitude at
// least 1e-6, which then leaves the queue's counts. Superbasic columns left
// over stay superbasic for the primal phase. (The matched block halves the
// clean phase's simplex iterations on greenbea and leaves none on pilot87,
// against the queue alone.)
#include "basic/purif.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "basic/purifbas.h"
#include "basic/purifext.h"
#include "cpub/osutil.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "order/blkord.h"

namespace {

constexpr double kCrashPivot = 1e-6;

void resetinfo(const purif_problem *prob, purif_info *info)
{
  const int32_t runs = info->runs;
  *info = purif_info{};
  info->runs = runs + 1;
  info->nrow = prob->m;
  info->ncol = prob->n;
  info->nrminvbasis = -1.0;
}

// Counts of the interior solution: fixed, superbasic and nonbasic columns and
// the rows met by 0, 1 and 2 superbasic columns.
void countinterior(const purif_problem *prob, const int32_t *iskx, purif_info *info)
{
  const spmatt *a = prob->acols;
  std::vector<int32_t> rowcount(prob->m, 0);
  for (int32_t j = 0; j < prob->n; ++j) {
    if (prob->bkx[j] == PURIF_BK_FX) ++info->numfixed;
    if (iskx[j] != PURIF_SK_SB) {
      ++info->numnonbas;
      continue;
    }
    ++info->numsupbas;
    for (int64_t t = a->begin[j]; t < a->end[j]; ++t) ++rowcount[a->index[t]];
    if (a->end[j] - a->begin[j] == 1) ++info->numsupbas_single;
  }
  for (int32_t c : rowcount)
    if (c <= 2) ++info->rowhist[c];
}

// The nearest bound status of a value of a bounded variable.
int32_t nearestbound(int32_t bk, double bl, double bu, double v)
{
  if (bk == PURIF_BK_FX) return PURIF_SK_FX;
  if (bk == PURIF_BK_LO) return PURIF_SK_LO;
  if (bk == PURIF_BK_UP) return PURIF_SK_UP;
  if (bk == PURIF_BK_RA) return v - bl <= bu - v ? PURIF_SK_LO : PURIF_SK_UP;
  return PURIF_SK_SB;
}

double boundvalue(int32_t sk, double bl, double bu, double v)
{
  if (sk == PURIF_SK_LO || sk == PURIF_SK_FX) return bl;
  if (sk == PURIF_SK_UP) return bu;
  return v;
}

// Starting statuses and values of the columns: superbasic values clipped into
// their bounds (a NaN takes a bound where there is one), the others at their
// bound.
void startcolumns(sysenvt *sys, const purif_problem *prob, const purif_interior *in,
                  purif_result *res)
{
  for (int32_t j = 0; j < prob->n; ++j) {
    const double bl = purif_collower(prob, j), bu = purif_colupper(prob, j);
    const int32_t bk = prob->bkx[j], sk = in->iskx[j];
    res->skx[j] = sk;
    double v = in->xx_in[j];
    switch (sk) {
    case PURIF_SK_SB:
      if (std::isnan(v)) v = purif_haslower(bk) ? bl : (purif_hasupper(bk) ? bu : 0.0);
      if (purif_haslower(bk)) v = std::max(v, bl);
      if (purif_hasupper(bk)) v = std::min(v, bu);
      break;
    case PURIF_SK_LO:
    case PURIF_SK_FX: v = bl; break;
    case PURIF_SK_UP: v = bu; break;
    default: sysenv_fatal(sys, __FILE__, __LINE__, "Unknown iskx[%d]: %d", j, sk);
    }
    res->xx[j] = v;
  }
}

// Starting statuses and activities of the rows: given, or SB when the
// activity (the interior solution's, else that of its column values) lies
// more than tolx inside the bounds; a row at a bound is put there.
void startrows(const purif_settings *param, const purif_problem *prob, const purif_interior *in,
               purif_result *res)
{
  const spmatt *a = prob->acols;
  if (in->xc_in) {
    if (in->xc_in != res->xc) std::copy(in->xc_in, in->xc_in + prob->m, res->xc);
  } else {
    std::fill(res->xc, res->xc + prob->m, 0.0);
    for (int32_t j = 0; j < prob->n; ++j)
      for (int64_t t = a->begin[j]; t < a->end[j]; ++t)
        res->xc[a->index[t]] += a->value[t] * in->xx_in[j];
  }
  for (int32_t i = 0; i < prob->m; ++i) {
    const int32_t bk = prob->bkc[i];
    const double bl = prob->blc[i], bu = prob->buc[i], v = res->xc[i];
    int32_t sk = in->iskc ? in->iskc[i] : PURIF_SK_UN;
    if (!in->iskc) {
      const bool offlower =
          !purif_haslower(bk) || v > bl + param->tolx * std::max(1.0, std::fabs(bl));
      const bool offupper =
          !purif_hasupper(bk) || v < bu - param->tolx * std::max(1.0, std::fabs(bu));
      sk = bk != PURIF_BK_FX && offlower && offupper ? PURIF_SK_SB : nearestbound(bk, bl, bu, v);
    }
    if (sk != PURIF_SK_SB && sk != PURIF_SK_LO && sk != PURIF_SK_UP && sk != PURIF_SK_FX)
      sk = nearestbound(bk, bl, bu, v);
    res->skc[i] = sk;
    res->xc[i] = boundvalue(sk, bl, bu, v);
  }
}

// The crash basis described at the top of this file.
void purif_crashbasis(sysenvt *sys, const purif_settings *param, const purif_problem *prob,
                      purif_result *res, purif_info *info)
{
  const int32_t m = prob->m, n = prob->n;
  const spmatt *a = prob->acols;
  // The rows by entries, from the columns.
  std::vector<int64_t> rbeg(m + 1, 0);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t t = a->begin[j]; t < a->end[j]; ++t) ++rbeg[a->index[t] + 1];
  for (int32_t i = 0; i < m; ++i) rbeg[i + 1] += rbeg[i];
  std::vector<int64_t> fill(rbeg.begin(), rbeg.end() - 1);
  std::vector<int32_t> rcol(rbeg[m]);
  std::vector<double> rval(rbeg[m]);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t t = a->begin[j]; t < a->end[j]; ++t) {
      const int64_t s = fill[a->index[t]]++;
      rcol[s] = j;
      rval[s] = a->value[t];
    }
  std::vector<int32_t> prio(m, -1);
  std::set<std::pair<int32_t, int32_t>> queue;
  std::vector<int32_t> rset(m), invrset(m), cset;
  int32_t nrowc = 0;
  for (int32_t i = 0; i < m; ++i) {
    if (res->skc[i] == PURIF_SK_SB) {
      res->basis[i] = {PURIF_VT_SLACK, i};
      res->skc[i] = PURIF_SK_BS;
      continue;
    }
    res->basis[i] = {PURIF_VT_ART, i};
    rset[nrowc++] = i;
  }
  for (int32_t i = 0, k = nrowc; i < m; ++i)
    if (res->basis[i].vt == PURIF_VT_SLACK) rset[k++] = i;
  for (int32_t t = 0; t < m; ++t) invrset[rset[t]] = t;
  for (int32_t j = 0; j < n; ++j)
    if (res->skx[j] == PURIF_SK_SB) cset.push_back(j);
  const int32_t csze = static_cast<int32_t>(cset.size());
  int32_t blksze = 0;
  if (csze > 0 && nrowc > 0) {
    const int64_t wsize = static_cast<int64_t>(std::max(a->vlen, 1)) + csze + 4 * m + 4;
    std::vector<int32_t> work(wsize);
    blkord_greedymatch(sys, a, nrowc, rset.data(), invrset.data(), csze, cset.data(), nullptr,
                       wsize, work.data());
    int32_t maxtran = 0;
    blksze = blkord_colsplit(sys, a, nrowc, rset.data(), invrset.data(), csze, cset.data(), nullptr,
                             &maxtran, wsize, work.data());
    if (param->prlev > 4) {
      sysenv_printf(sys, "%-*s", -8, "Blkord.");
      const std::pair<const char *, int32_t> figures[] = {
          {"nrowc", nrowc}, {"csze", csze}, {"maxtran", maxtran}, {"blksze", blksze}};
      for (const auto &[label, value] : figures)
        sysenv_printf(sys, "  %-*s:  %-*d", -8, label, -8, value);
      sysenv_printf(sys, "\n");
    }
    for (int32_t t = 0; t < blksze; ++t) {
      res->basis[rset[t]] = {PURIF_VT_STRUCT, cset[t]};
      res->skx[cset[t]] = PURIF_SK_BS;
    }
  }
  // The active rows the ordering left unmatched wait on their artificials,
  // by the number of superbasic columns they hold.
  for (int32_t t = blksze; t < nrowc; ++t) {
    const int32_t i = rset[t];
    if (res->basis[i].vt != PURIF_VT_ART) sysenv_fatal(sys, __FILE__, __LINE__, "basis diff art2");
    prio[i] = 0;
    for (int64_t s = rbeg[i]; s < rbeg[i + 1]; ++s)
      if (res->skx[rcol[s]] == PURIF_SK_SB) ++prio[i];
    queue.insert({prio[i], i});
  }
  while (!queue.empty()) {
    const int32_t r = queue.begin()->second;
    queue.erase(queue.begin());
    prio[r] = -1;
    // A row leaves the queue once, still on its artificial.
    if (res->basis[r].vt != PURIF_VT_ART)
      sysenv_fatal(sys, __FILE__, __LINE__, "Basis variable is not an artificial varaible");
    int32_t best = -1;
    int64_t bestnnz = 0;
    for (int64_t s = rbeg[r]; s < rbeg[r + 1]; ++s) {
      const int32_t k = rcol[s];
      if (res->skx[k] != PURIF_SK_SB || std::fabs(rval[s]) < kCrashPivot) continue;
      const int64_t nnz = a->end[k] - a->begin[k];
      if (best < 0 || nnz < bestnnz) {
        best = k;
        bestnnz = nnz;
      }
    }
    if (best < 0) continue;
    res->basis[r] = {PURIF_VT_STRUCT, best};
    res->skx[best] = PURIF_SK_BS;
    for (int64_t t = a->begin[best]; t < a->end[best]; ++t) {
      const int32_t i = a->index[t];
      if (prio[i] <= 0) continue;
      queue.erase({prio[i], i});
      queue.insert({--prio[i], i});
    }
  }
  // Superbasic columns left over stay where they are: the primal phase
  // moves them.
  for (int32_t p = 0; p < m; ++p) {
    const purif_basisentry &e = res->basis[p];
    res->xb[p] =
        e.vt == PURIF_VT_STRUCT ? res->xx[e.j] : (e.vt == PURIF_VT_SLACK ? res->xc[e.j] : 0.0);
    info->basisnnz += e.vt == PURIF_VT_STRUCT ? a->end[e.j] - a->begin[e.j] : 1;
  }
}

// An artificial left in the basis stands for its row's logical: the row
// becomes basic at its activity.
void artificialstorows(const purif_problem *prob, purif_result *res)
{
  const int32_t m = prob->m;
  const spmatt *a = prob->acols;
  std::vector<double> act(m, 0.0);
  for (int32_t j = 0; j < prob->n; ++j)
    for (int64_t t = a->begin[j]; t < a->end[j]; ++t) act[a->index[t]] += a->value[t] * res->xx[j];
  for (int32_t p = 0; p < m; ++p) {
    purif_basisentry &e = res->basis[p];
    if (e.vt != PURIF_VT_ART) continue;
    e.vt = PURIF_VT_SLACK;
    res->skc[e.j] = PURIF_SK_BS;
    res->xc[e.j] = act[e.j];
    res->xb[p] = act[e.j];
  }
}

// The bound duals from y and the reduced costs (weight 1) or, for a
// Farkas ray (weight 0), from y and -A'y.
void boundduals(const purif_problem *prob, purif_result *res, double weight)
{
  const spmatt *a = prob->acols;
  for (int32_t i = 0; i < prob->m; ++i) {
    if (res->slc) res->slc[i] = std::max(res->y[i], 0.0);
    if (res->suc) res->suc[i] = std::max(-res->y[i], 0.0);
  }
  for (int32_t j = 0; j < prob->n; ++j) {
    double d = weight * prob->c[j];
    for (int64_t t = a->begin[j]; t < a->end[j]; ++t) d -= a->value[t] * res->y[a->index[t]];
    if (res->slx) res->slx[j] = std::max(d, 0.0);
    if (res->sux) res->sux[j] = std::max(-d, 0.0);
  }
}

// Superbasic variables left (a free one at 0 is in its place) and unknown
// statuses.
int32_t leftover(const purif_problem *prob, const purif_result *res)
{
  int32_t count = 0;
  for (int32_t j = 0; j < prob->n; ++j)
    if ((res->skx[j] == PURIF_SK_SB && !(prob->bkx[j] == PURIF_BK_FR && res->xx[j] == 0.0)) ||
        res->skx[j] == PURIF_SK_UN)
      ++count;
  for (int32_t i = 0; i < prob->m; ++i)
    if (res->skc[i] == PURIF_SK_SB || res->skc[i] == PURIF_SK_UN) ++count;
  return count;
}

// What the phases left for the checks: superbasic columns (a free one is
// in its place) and artificials whose row dual is off zero, unknown
// statuses, and artificials.
void printcheckcounts(sysenvt *sys, const purif_settings *param, const purif_problem *prob,
                      const purif_result *res, int32_t k)
{
  int32_t superbasics = 0, unknowns = 0, artificials = 0;
  for (int32_t j = 0; j < prob->n; ++j) {
    superbasics += res->skx[j] == PURIF_SK_SB && prob->bkx[j] != PURIF_BK_FR;
    unknowns += res->skx[j] == PURIF_SK_UN;
  }
  for (int32_t p = 0; p < prob->m; ++p) {
    if (res->basis[p].vt != PURIF_VT_ART) continue;
    ++artificials;
    superbasics += res->y && std::fabs(res->y[res->basis[p].j]) > param->tols;
  }
  sysenv_printf(sys, "Check iteration: %d\n", k);
  sysenv_printf(sys, "  # superbasics: %d\n", superbasics);
  sysenv_printf(sys, "  # unknowns   : %d\n", unknowns);
  sysenv_printf(sys, "  # artificials: %d\n", artificials);
}

// The size of the crash basis's factor and the estimate of the 1-norm of
// its inverse.
void crashstatistics(sysenvt *sys, const purif_settings *param, purif_state *st, purif_info *info)
{
  info->nrminvbasis = -1.0;
  if (st->m > 0 && !ludat_isfactored(st->lu) && param->prlev > 1)
    sysenv_printf(sys, "%s(%d): !!! No factorization is available\n", "src\\basic\\purif",
                  __LINE__);
  if (st->m == 0 || !ludat_isfactored(st->lu)) return;
  int32_t lnnz = 0, unnz = 0;
  ludat_getnnz(st->lu, &lnnz, &unnz);
  info->factornnz = static_cast<int64_t>(lnnz) + unnz;
  std::vector<double> v(st->m), w(2 * static_cast<size_t>(st->m));
  double estimate = -1.0;
  if (lucond_estimate(st->lu, &estimate, v.data(), static_cast<int64_t>(w.size()), w.data()) == 0) {
    info->nrminvbasis = estimate;
    if (param->prlev > 1) sysenv_printf(sys, "nrminvbasis: %e\n", estimate);
  }
  // The factor the phases start from.
  if (param->prlev > 1) purif_printfactorstats(sys, param, st->lu, 0);
}

// The primal and dual phases on the crash basis; the basic solution they
// reach (with artificials turned into basic rows) is in res. With both
// phases, check(0) is the first check iteration on that solution (written
// into res for it; *checked); when it refuses, the polish runs (*polished)
// and the driver's check is the second. Returns a termcode.
template <typename Check>
int32_t phases(sysenvt *sys, const purif_settings *param, const purif_problem *prob,
               const purif_interior *in, purif_result *res, purif_info *info, void *hookhandle,
               purif_hookfunc hook, Check check, bool *checked, bool *polished)
{
  purif_state st;
  if (!purif_state_init(&st, sys, param, prob, in->iskc, in->iskx, res)) return 1;
  st.hookhandle = hookhandle;
  st.hook = hook;
  st.info = info;
  st.yprice = in->y_in;
  // The rank deficiency of the crash basis: the rows the crash left to
  // artificials and the columns its factorization found dependent.
  for (const basvar &b : st.basis) info->rankdef += b.kind == BASVAR_ARTIFICIAL;
  if (param->prlev > 1)
    sysenv_printf(sys, "Factor initial basis guess\n  tolrpiv: %e\n  tolapiv: %e\n",
                  ludat_gettol(st.lu, LU_TOL_RELPIV), ludat_gettol(st.lu, LU_TOL_ABSPIV));
  int32_t termcode = purif_state_factor(&st);
  info->rankdef += st.nart;
  if (param->prlev > 1) {
    // One factorization, with the crash's artificials among the columns:
    // the rank of the other columns (the rows the crash left to
    // artificials and the columns found dependent are missing), then that
    // of the whole basis, whose dependent columns gave way to artificials,
    // with the size of its factor.
    sysenv_printf(sys, "Basis dimmension: %d Rank: %d\n", st.m, st.m - info->rankdef);
    int32_t lnnz = 0, unnz = 0;
    if (ludat_isfactored(st.lu)) ludat_getnnz(st.lu, &lnnz, &unnz);
    sysenv_printf(sys, "Basis dimension: %d Rank: %d\n", st.m, st.m - st.nart);
    sysenv_printf(sys, "nnz(L): %d nnz(U): %d\n", lnnz, unnz);
    if (st.nart > 0)
      sysenv_printf(sys, "Insert %d artificials in the basis. Basis dimmension: %d \n", st.nart,
                    st.m);
    purif_printfactorstats(sys, param, st.lu, 0);
  }
  if (termcode == 0) termcode = purif_state_conditioned(&st);
  crashstatistics(sys, param, &st, info);
  // The basic variables start at their interior values (an artificial at
  // 0), which lie within their bounds: the primal phase's ratio tests see
  // where the interior point put them. Its steps keep the rows' residual as
  // it is, and the fresh factor after the phase refines the basic values
  // once, on the final basis. (The values that the nonbasic ones at their
  // bounds imply on the crash basis are off their bounds by up to 0.17 on
  // pilot87; the ratio tests then let such variables drift to 5.7e3, and
  // the clean phase needed 1812 iterations against none.)
  // The settings' mode: 0 both phases, 1 the primal one only, 2 the dual one
  // only.
  if (termcode == 0 && param->mode != 2) termcode = purif_primal(&st, info);
  // Each phase ends on a fresh factor of its basis; a ray of the primal
  // phase is kept as it was built (its values are no solution of the rows).
  const bool primalray = info->prosta == 5;
  if (termcode == 0 && !primalray) termcode = purif_state_factor(&st);
  std::vector<double> ray;
  if (termcode == 0) {
    if (!primalray) purif_state_basicvalues(&st);
    std::vector<double> y(prob->m, 0.0);
    if (in->y_in) std::copy(in->y_in, in->y_in + prob->m, y.begin());
    if (param->mode != 1) termcode = purif_dual(&st, y.data(), info);
    if (info->prosta == 4) ray = y;
  }
  // The basic solution of the phases: a fresh factor of the basis, the
  // basic values from the nonbasic ones and the duals of the basis, refined
  // once against the basic costs. A certificate found by the dual phase
  // ends the sequence: its ray takes the duals' place.
  const bool certificate = info->prosta != 0;
  const auto solution = [&]() {
    if (termcode == 0 && !primalray) termcode = purif_state_factor(&st);
    if (termcode != 0) return;
    if (!primalray) purif_state_basicvalues(&st);
    if (primalray && res->y)
      std::fill(res->y, res->y + prob->m, 0.0);  // a ray of the primal side alone
    else if (certificate && res->y)
      std::copy(ray.begin(), ray.end(), res->y);
    else if (res->y) {
      purif_state_duals(&st, res->y);
      purif_state_refineduals(&st, res->y);
    }
  };
  solution();
  // Both phases: the first check iteration measures that solution. The
  // dual steps leave the basic values where the nonbasic ones put them;
  // when the checks refuse it, the polish lowers what bound violations and
  // misplaced variables there are, and the driver checks again (the second
  // iteration).
  *checked = false;
  *polished = false;
  if (termcode == 0 && param->mode == 0 && !certificate) {
    purif_state_write(&st, res);
    *checked = true;
    if (!check(0)) {
      *polished = true;
      termcode = purif_primal_polish(&st, info);
      solution();
    }
  }
  purif_state_finish(&st, res);
  return termcode;
}

// Whether both checks accept the basic solution within the settings'
// tolerances (a NaN absolute tolerance leaves the relative one alone).
bool accepted(const purif_settings *param, const purif_info *info)
{
  const double relx = param->reltolx * std::max(1.0, info->pnorm);
  const double rels = param->reltols * std::max(1.0, info->dnorm);
  const double tolx = std::isnan(param->tolx) ? relx : std::max(param->tolx, relx);
  const double tols = std::isnan(param->tols) ? rels : std::max(param->tols, rels);
  return info->pmaxviol <= tolx && info->dmaxviol <= tols;
}

void finalcounts(const purif_problem *prob, const purif_interior *in, const purif_result *res,
                 purif_info *info)
{
  for (int32_t j = 0; j < prob->n; ++j) {
    if (res->skx[j] != PURIF_SK_BS) continue;
    if (in->iskx[j] == PURIF_SK_SB)
      ++info->numsupbas_basic;
    else
      ++info->numnonbas_basic;
  }
  for (int32_t p = 0; p < prob->m; ++p)
    if (res->basis[p].vt == PURIF_VT_ART) ++info->numart_basic;
}

// A form without rows has an empty basis: every column is nonbasic. A
// superbasic column at a bound (within tolx of its size) is put at that
// bound, and one strictly inside whose cost is within tols of zero at the
// nearer bound (a free one at zero); the rest stay for the clean phase.
// (Left superbasic at their bounds, such columns made the basis one that
// the caller refused.)
void emptyform(const purif_settings *param, const purif_problem *prob, purif_result *res)
{
  for (int32_t j = 0; j < prob->n; ++j) {
    if (res->skx[j] != PURIF_SK_SB) continue;
    const int32_t bk = prob->bkx[j];
    const double bl = purif_collower(prob, j), bu = purif_colupper(prob, j), v = res->xx[j];
    const bool zerocost = std::fabs(prob->c[j]) <= param->tols;
    const auto at = [&](double b) {
      return std::fabs(v - b) <= param->tolx * std::max(1.0, std::fabs(b));
    };
    int32_t sk = PURIF_SK_SB;
    if (bk == PURIF_BK_FX)
      sk = PURIF_SK_FX;
    else if (purif_haslower(bk) && at(bl))
      sk = PURIF_SK_LO;
    else if (purif_hasupper(bk) && at(bu))
      sk = PURIF_SK_UP;
    else if (zerocost && bk != PURIF_BK_FR)
      sk = nearestbound(bk, bl, bu, v);
    if (sk != PURIF_SK_SB) {
      res->skx[j] = sk;
      res->xx[j] = boundvalue(sk, bl, bu, v);
    } else if (zerocost && bk == PURIF_BK_FR) {
      res->xx[j] = 0.0;
    }
  }
}

}  // namespace

void purif_default_settings(purif_settings *param)
{
  *param = purif_settings{};
  param->objsign = 1.0;
  param->tolsmall = 1e-12;
  param->tolpiv = 1e-8;
  param->tolrelpiv = 0.01;
  param->tolx = 1e-6;
  param->tols = 1e-6;
  param->reltolx = 1e-12;
  param->reltols = 1e-12;
  param->logfreq = 1000;
  param->maxiter = 1000000;
}

void purif_primal_worksize(int32_t m, int32_t n, int64_t *isize, int64_t *dsize)
{
  int64_t fi = 0, fd = 0;
  lufac_worksizes64(m, m, &fi, &fd);
  const int64_t m64 = m, n64 = n;
  *isize = 3 * m64 + 2 * n64 + 2 * m64 + std::max({fi, 7 * m64, n64 + 2 * std::max(2 * m64, n64)});
  *dsize = 4 * m64 + std::max(3 * m64, fd);
}

void purif_dual_worksize(int32_t m, int32_t n, int64_t *isize, int64_t *dsize)
{
  int64_t s1 = 0, s2 = 0, s3 = 0;
  lu_worksizes64(m, m, &s1, &s2, &s3);
  const int64_t m64 = m, n64 = n;
  const int64_t g = 2 * m64 + n64 < 6 * m64 ? 15 * m64 : 11 * m64 + n64;
  *isize = 3 * m64 + std::max(s2, n64) + std::max(2 * m64 + 3 * n64, g) + 2;
  *dsize = 6 * m64 + 2 * n64;
}

void purif_work_size(int32_t m, int32_t n, int64_t *isize, int64_t *dsize)
{
  const purif_worksizes w = purif_state_worksizes(m, n);
  *isize = w.iwork + w.marks + w.uiwork + w.iscratch + w.flags;
  *dsize = w.dwork + w.udwork + w.dscratch;
  for (const auto phase : {purif_primal_worksize, purif_dual_worksize, purif_clean_worksize}) {
    int64_t i = 0, d = 0;
    phase(m, n, &i, &d);
    *isize = std::max(*isize, i);
    *dsize = std::max(*dsize, d);
  }
}

int32_t purif_optimize(sysenvt *sys, const purif_settings *param, const purif_problem *prob,
                       const purif_interior *in, purif_result *res, purif_info *info,
                       void *hookhandle, purif_hookfunc hook)
{
  const int64_t start = osutil_now();
  sysenv_printbegin(sys, "Basis identification", 1, param->prlev);
  resetinfo(prob, info);
  countinterior(prob, in->iskx, info);
  // A stop asked by the hook ends the run with its termcode and the
  // statuses UNKNOWN; the basis reached so far stays in res.
  int32_t stop = purif_callhook(sys, hookhandle, hook, 9, info);
  startcolumns(sys, prob, in, res);
  startrows(param, prob, in, res);
  // A stop leaves the crash out (the basis stays all artificial); one asked
  // at the start also its two codes.
  for (int32_t p = 0; p < prob->m; ++p) {
    res->basis[p] = {PURIF_VT_ART, p};
    res->xb[p] = 0.0;
  }
  if (stop == 0) {
    stop = purif_callhook(sys, hookhandle, hook, 10, info);
    const int64_t crashstart = osutil_now();
    if (stop == 0) {
      // The crash's section is opened only: its factorization's lines follow.
      sysenv_printbegin(sys, "Crash basis", 2, param->prlev);
      purif_crashbasis(sys, param, prob, res, info);
    }
    purif_addstagetime(info, PURIF_STAGE_CRASH, osutil_now() - crashstart, 1, 0);
    purif_callhook(sys, hookhandle, hook, 11, info);
  }
  if (res->y) std::fill(res->y, res->y + prob->m, 0.0);
  if (in->y_in && res->y) std::copy(in->y_in, in->y_in + prob->m, res->y);
  bool solved = false, certified = false;
  if (stop == 0 && prob->m == 0 && param->mode == 0) {
    emptyform(param, prob, res);
    boundduals(prob, res, 1.0);
    purif_primal_check(sys, param, prob, in->xx_in, res, info);
    purif_dual_check(sys, param, prob, res, info);
    solved = leftover(prob, res) == 0 && accepted(param, info);
  }
  if (stop == 0 && prob->m > 0 && res->y) {
    // A phase that fails (its factor out of space or storage) leaves a
    // consistent basis behind: the clean phase starts from it.
    // The check of a basic solution, at check iteration k: its
    // artificials stand for their rows' logicals, the bound duals follow
    // from y, and both checks must accept it with no superbasic variable
    // left.
    const auto check = [&](int32_t k) {
      if (param->prlev > 0) printcheckcounts(sys, param, prob, res, k);
      artificialstorows(prob, res);
      boundduals(prob, res, 1.0);
      purif_primal_check(sys, param, prob, in->xx_in, res, info);
      purif_dual_check(sys, param, prob, res, info);
      solved = leftover(prob, res) == 0 && accepted(param, info);
      if (param->prlev > 0) purif_printsummary(sys, param->prlev, info);
      return solved;
    };
    bool checked = false, polished = false;
    const int32_t phase =
        phases(sys, param, prob, in, res, info, hookhandle, hook, check, &checked, &polished);
    if (purif_isstop(phase)) stop = phase;
    if (phase == 0 && checked && !polished) {
      // The first check iteration accepted the solution as it stands (the
      // phases wrote it again at their end).
      artificialstorows(prob, res);
      boundduals(prob, res, 1.0);
    } else if (phase == 0 && info->prosta == 0) {
      solved = check(polished ? 1 : 0);
    } else {
      if (param->prlev > 0) printcheckcounts(sys, param, prob, res, 0);
      artificialstorows(prob, res);
      if (phase == 0 && info->prosta == 4) {
        // A Farkas ray of the dual phase is kept when it holds on the
        // problem itself; else the clean phase starts from the basis.
        boundduals(prob, res, 0.0);
        purif_dual_check(sys, param, prob, res, info);
        certified = purif_certificateholds(param, prob, res, 4);
      } else if (phase == 0 && info->prosta == 5) {
        // So is a ray of the primal phase (mode 1).
        boundduals(prob, res, 0.0);
        purif_primal_check(sys, param, prob, in->xx_in, res, info);
        certified = purif_certificateholds(param, prob, res, 5);
      }
    }
    if (!certified) {
      info->prosta = 0;
      info->solsta = 0;
      info->certvalid = 0;
    }
  }
  if (stop == 0 && !solved && !certified && info->termcode == 0)
    stop = purif_callhook(sys, hookhandle, hook, 18, info);
  if (stop != 0) {
    info->termcode = stop;
    info->prosta = 0;
    info->solsta = 0;
  } else if (solved) {
    info->prosta = 1;
    info->solsta = 1;
  } else if (!certified && info->termcode == 0) {
    // The caller's choice of the simplex, or the simplex driver's own (it
    // finishes a primal feasible start with the primal simplex). From
    // print level 3 the figures the clean phase starts from come first.
    if (param->prlev >= 3) purif_printsummary(sys, param->prlev, info);
    purif_clean(sys, param, prob, res, info, hookhandle, hook);
    // The simplex labels its solution after its own check on the problem as
    // given; the purification's checks must agree before OPTIMAL or a
    // certificate is kept.
    purif_primal_check(sys, param, prob, in->xx_in, res, info);
    purif_dual_check(sys, param, prob, res, info);
    const bool certificate = info->solsta == 5 || info->solsta == 6;
    if ((info->solsta == 1 && !accepted(param, info)) ||
        (certificate && !purif_certificateholds(param, prob, res, info->prosta))) {
      info->prosta = 0;
      info->solsta = 0;
      if (info->termcode == 0) info->termcode = 7;
    }
    const int32_t after = purif_callhook(sys, hookhandle, hook, 24, info);
    if (info->termcode == 0) info->termcode = after;
  }
  finalcounts(prob, in, res, info);
  purif_addstagetime(info, PURIF_STAGE_RUN, osutil_now() - start, 1, 0);
  purif_printsummary(sys, param->prlev, info);
  sysenv_printend(sys, "Basis identification", 1, param->prlev, nullptr);
  // The answer at the end counts only when nothing else ended the run; a
  // solution already confirmed keeps its statuses.
  const int32_t last = purif_callhook(sys, hookhandle, hook, 27, info);
  if (info->termcode == 0) info->termcode = last;
  purif_checktermcode(sys, info->termcode);
  return info->termcode;
}
