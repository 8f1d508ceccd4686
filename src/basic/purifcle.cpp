// The clean phase of the purification: the basis, statuses and values the
// crash left are handed to the classic simplex as a hot start; it finishes
// the job (a singular start basis is completed with logicals by the
// simplex's factorization) and its basis, statuses, values, duals and
// termination code come back into the purification's result.
#include <algorithm>
#include <cmath>
#include <vector>

#include "basic/purif.h"
#include "basic/purifbas.h"
#include "basic/purifext.h"
#include "cpub/osutil.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "simplex/dsimplex.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"

namespace {

// The classic simplex's settings for the clean phase: the caller's
// algorithm (0 the driver's choice), a hot start from the basis with the
// chosen algorithm's start option, the bound perturbation of its own
// degeneracy mode, and the problem as it is: no scaling, compression,
// dualization or presolve.
void cleansettings(const purif_settings *param, simplexparamt *par)
{
  simplex_default_settings(par);
  for (int32_t k = 0; k < SIMPLEX_SLOTS; ++k) {
    par->maxiter[k] = param->maxiter;
    par->logfreq[k] = param->logfreq;
    par->tolx[k] = param->tolx;
    par->tols[k] = param->tols;
    par->pivottol[k] = param->tolpiv;
  }
  par->optimizer = param->cleanflag == 1 ? 1 : (param->cleanflag == 2 ? 2 : 0);
  par->zeroiter[par->optimizer] = 1;
  par->hotstart = 1;
  par->perturb_method = 4;
  par->scaling = 1;
  par->compress = 0;
  par->driver_compress = 0;
  par->dualize = 1;
  par->presolveuse = 0;
}

// The classic simplex's progress passed on to the purification's hook,
// with the clean phase's figures so far in info.
struct cleanforward {
  double dualshift;  // added to the dual infeasibility reported
  int64_t start;
  const purif_settings *param;
  purif_info *info;
  void *handle;
  purif_hookfunc hook;
  int64_t lastrow;  // the iterations at the last log line passed on (-1: none yet)
};

// The classic simplex's events and the hook codes they pass as: the primal
// and the dual simplex begin (19, 20), report a log line (21, 22) and end
// (25, 26); any other event, and an iteration between log lines, passes as
// the quiet code 90, under which the hook's limits and user checks still
// run.
enum : int32_t {
  kPrimalBegin = 52,
  kPrimalIter = 55,
  kPrimalEnd = 56,
  kDualBegin = 57,
  kDualIter = 60,
  kDualEnd = 61
};

// The simplex's iterations so far. Its primal side counts in the dual
// slot's counter and copies it into the primal one when it ends (a primal
// clean-up after the dual simplex adds its own to the copy): the larger of
// the two is the count, their sum would hold the same iterations twice.
int64_t cleaniterations(const simplexstatt *stat)
{
  return std::max<int64_t>(stat->iter[1], stat->iter[2]);
}

int32_t cleanhookcode(int32_t code, int32_t logfreq, int64_t iter)
{
  switch (code) {
  case kPrimalBegin: return 19;
  case kPrimalIter: return logfreq > 0 && iter % logfreq == 0 ? 21 : 90;
  case kPrimalEnd: return 25;
  case kDualBegin: return 20;
  case kDualIter: return 22;  // the dual simplex sends it at its log lines only
  case kDualEnd: return 26;
  default: return 90;
  }
}

// The progress function given to the classic simplex: the phase's figures
// into info, then the event to the hook (its raw answer; 0 without one).
int32_t purif_cleanprogress(void *handle, int32_t code, const simplexstatt *stat)
{
  cleanforward *f = static_cast<cleanforward *>(handle);
  purif_info *info = f->info;
  info->cleanprimalvalid = 0;
  info->cleandualvalid = 0;
  const int64_t iter = cleaniterations(stat);
  info->cleaniter = iter;
  info->cleantime = osutil_now() - f->start;
  const double objsign = f->param->objsign;
  if (code == kDualIter || code == kDualEnd) {
    info->cleandualvalid = 1;
    info->cleandobj = objsign * stat->dualobj;
    info->cleandinf = stat->dualinf + f->dualshift;
  } else if (code == kPrimalIter || code == kPrimalEnd) {
    info->cleanprimalvalid = 1;
    info->cleanpobj = objsign * stat->primobj;
    info->cleanpinf = stat->priminf;
  }
  if (!f->hook) return 0;
  int32_t hookcode = cleanhookcode(code, f->param->logfreq, iter);
  // The primal and the dual side may both report a log line at one
  // iteration: the hook is told it once.
  if (hookcode == 21 || hookcode == 22) {
    if (iter == f->lastrow) hookcode = 90;
    f->lastrow = iter;
  }
  return f->hook(f->handle, hookcode, info);
}

// The basis the clean phase starts from: its entries and statuses.
struct startbasis {
  std::vector<purif_basisentry> basis;
  std::vector<int32_t> skc, skx;
};

// The classic simplex writes its certificates without a basis: every
// status unknown and its heading untouched. The purification answers with
// one, so the certificate is labelled on the basis the phase started from,
// factored again (a column it finds dependent gives way to its row's
// logical): the basic entries keep their places, a nonbasic item the ray
// moves along (a dual-infeasibility ray's nonzero value) is superbasic, and
// every other one sits at the bound its key has (the ray's problem has its
// finite bounds at zero, where the values are). The values and duals stay
// the simplex's. Nothing is written when the basis cannot be factored or
// leaves a row the ray moves nonbasic.
void labelcertificate(sysenvt *sys, const purif_settings *param, const purif_problem *prob,
                      const startbasis &start, purif_result *res)
{
  const int32_t m = prob->m, n = prob->n;
  std::vector<purif_basisentry> basis(start.basis);
  std::vector<int32_t> skc(start.skc), skx(start.skx);
  std::vector<double> xb(m, 0.0);
  purif_result from{basis.data(), skc.data(), skx.data(), res->xc, res->xx, xb.data(),
                    nullptr,      nullptr,    nullptr,    nullptr, nullptr};
  purif_state st;
  if (!purif_state_init(&st, sys, param, prob, start.skc.data(), start.skx.data(), &from)) return;
  const int32_t code = purif_state_factor(&st);
  if (code != 0 || !ludat_isfactored(st.lu)) {
    ludat_free(&st.lu);
    return;
  }
  std::vector<char> basic(n + m, 0);
  for (basvar &b : st.basis) {
    if (b.kind == BASVAR_ARTIFICIAL) b.kind = BASVAR_SLACK;
    basic[purif_entryvar(st, b)] = 1;
  }
  for (int32_t v = 0; v < n + m; ++v) {
    // The values are the simplex's: a column pushed out of the basis by
    // the factor is judged by its ray value like every nonbasic one.
    st.x[v] = v < n ? res->xx[v] : res->xc[v - n];
    if (basic[v]) {
      st.sk[v] = PURIF_SK_BS;
      continue;
    }
    if (st.x[v] != 0.0) {
      // A row is never superbasic in a ray (its activity is basic or at a
      // bound, zero there): such a basis does not serve.
      if (v >= n && st.bk[v] != PURIF_BK_FR) {
        ludat_free(&st.lu);
        return;
      }
      st.sk[v] = PURIF_SK_SB;
      continue;
    }
    switch (st.bk[v]) {
    case PURIF_BK_UP: st.sk[v] = PURIF_SK_UP; break;
    case PURIF_BK_LO:
    case PURIF_BK_FX:
    case PURIF_BK_RA: st.sk[v] = PURIF_SK_LO; break;
    default: st.sk[v] = PURIF_SK_SB; break;
    }
  }
  for (int32_t p = 0; p < m; ++p) st.xb[p] = st.x[purif_entryvar(st, st.basis[p])];
  purif_state_finish(&st, res);
}

// Whether the simplex left every status unknown.
bool statusesunknown(const purif_problem *prob, const purif_result *res)
{
  for (int32_t i = 0; i < prob->m; ++i)
    if (res->skc[i] != PURIF_SK_UN) return false;
  for (int32_t j = 0; j < prob->n; ++j)
    if (res->skx[j] != PURIF_SK_UN) return false;
  return true;
}

}  // namespace

void purif_clean_worksize(int32_t m, int32_t n, int64_t *isize, int64_t *dsize)
{
  int64_t imain = 0, ifixed = 0, dmain = 0, dfixed = 0;
  simplex_worksizes(nullptr, m, n, &imain, &ifixed, &dmain, &dfixed);
  *isize = 2 * static_cast<int64_t>(m) + 2 * static_cast<int64_t>(n) + imain + ifixed;
  *dsize = 7 * static_cast<int64_t>(m) + 5 * static_cast<int64_t>(n) + dmain + dfixed;
}

void purif_clean(sysenvt *sys, const purif_settings *param, const purif_problem *prob,
                 purif_result *res, purif_info *info, void *hookhandle, purif_hookfunc hook)
{
  const int32_t m = prob->m, n = prob->n;
  const int64_t start = osutil_now();
  sysenv_printbegin(sys, "Purification clean", 1, param->prlev);
  if (param->prlev > 0) {
    // The solution the simplex starts from, as the checks see it (their
    // figures go to a copy: the phase's outcome is the simplex's).
    sysenv_printf(sys, "Checking solution\n");
    purif_settings check = *param;
    check.checkprint = -1;
    purif_info scratch = *info;
    scratch.prosta = 0;
    purif_primal_check(sys, &check, prob, nullptr, res, &scratch);
    purif_dual_check(sys, &check, prob, res, &scratch);
  }
  if (param->maxiter >= 1) {
    // Missing bounds and bound duals are filled in here: the simplex reads
    // every array.
    std::vector<double> blx, bux, slc, suc, slx, sux;
    if (!prob->blx) blx.assign(n, 0.0);
    if (!prob->bux) bux.assign(n, INFINITY);
    auto own = [](double *given, std::vector<double> &local, int32_t size) {
      if (given) return given;
      local.assign(size, 0.0);
      return local.data();
    };
    simplexprobt sp{m,
                    n,
                    prob->acols,
                    nullptr,
                    prob->c,
                    prob->cfix,
                    prob->bkc,
                    prob->blc,
                    prob->buc,
                    prob->bkx,
                    prob->blx ? prob->blx : blx.data(),
                    prob->bux ? prob->bux : bux.data()};
    std::vector<int32_t> heading(m, 0);
    simplexsolt sol{0,
                    0,
                    res->skc,
                    res->skx,
                    res->xc,
                    res->xx,
                    res->y,
                    own(res->slc, slc, m),
                    own(res->suc, suc, m),
                    own(res->slx, slx, n),
                    own(res->sux, sux, n),
                    heading.data(),
                    0.0,
                    0.0};
    simplexparamt par;
    cleansettings(param, &par);
    simplexstatt stat;
    simplex_stat_init(sys, &stat);
    cleanforward forward{0.0, start, param, info, hookhandle, hook, -1};
    stat.progress = purif_cleanprogress;
    stat.progresshandle = &forward;
    // The start, for a certificate that comes back without a basis.
    const startbasis begun{std::vector<purif_basisentry>(res->basis, res->basis + m),
                           std::vector<int32_t>(res->skc, res->skc + m),
                           std::vector<int32_t>(res->skx, res->skx + n)};
    if (param->prlev > 9) {
      // The start once more through the purification's checks, with the
      // loose tolerance 0.001 (the figures go to a copy).
      sysenv_printf(sys, "%s(%d): Checking solution second time, param->prlev=%d\n",
                    "src\\basic\\purifcle", __LINE__, param->prlev);
      purif_settings check = *param;
      check.tolx = check.tols = 0.001;
      check.checkprint = -1;
      purif_info scratch = *info;
      scratch.prosta = 0;
      purif_primal_check(sys, &check, prob, nullptr, res, &scratch);
      purif_dual_check(sys, &check, prob, res, &scratch);
    }
    simplex_optimize(sys, &par, &stat, &sp, 1, &sol);
    // The basis comes back as the simplex's heading: k < m the logical of
    // row k, m + j column j.
    for (int32_t p = 0; p < m; ++p) {
      const int32_t h = heading[p];
      res->basis[p] =
          h < m ? purif_basisentry{PURIF_VT_SLACK, h} : purif_basisentry{PURIF_VT_STRUCT, h - m};
      res->xb[p] = h < m ? res->xc[h] : res->xx[h - m];
    }
    // Without a basis to label it on, the certificate keeps its unknown
    // statuses: the caller sees it has no basis.
    if ((sol.solsta == 5 || sol.solsta == 6) && statusesunknown(prob, res))
      labelcertificate(sys, param, prob, begun, res);
    info->cleaniter = cleaniterations(&stat);
    info->termcode = stat.trmcode;
    info->prosta = sol.prosta;
    info->solsta = sol.solsta;
  }
  purif_addstagetime(info, PURIF_STAGE_CLEAN, osutil_now() - start, 1, 0);
  sysenv_printend(sys, "Purification clean", 1, param->prlev, nullptr);
}
