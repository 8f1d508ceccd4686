// The clean phase of the purification: the basis, statuses and values the
// crash left are handed to the classic simplex as a hot start; it finishes
// the job (a singular start basis is completed with logicals by the
// simplex's factorization) and its basis, statuses, values, duals and
// termination code come back into the purification's result.
#include <algorithm>
#include <cmath>
#include <vector>

#include "basic/purif.h"
#include "basic/purifext.h"
#include "cpub/osutil.h"
#include "cpub/sysenv.h"
#include "simplex/dsimplex.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"

namespace {

// The classic simplex's settings for the clean phase.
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
  par->hotstart = 1;
}

// The classic simplex's progress passed on to the purification's hook,
// with the clean iterations so far in info.
struct cleanforward {
  void *handle;
  purif_hookfunc hook;
  purif_info *info;
};

int32_t purif_cleanprogress(void *handle, int32_t code, const simplexstatt *stat)
{
  const cleanforward *f = static_cast<const cleanforward *>(handle);
  int64_t iter = 0;
  for (int32_t k = 0; k < SIMPLEX_SLOTS; ++k) iter += stat->iter[k];
  f->info->cleaniter = iter;
  if (!f->hook) return 0;
  // Every iteration passes as the quiet code 90: the hook's time, ticks and
  // user checks run, and the log keeps to the phase's own lines.
  (void)code;
  return f->hook(f->handle, 90, f->info);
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
    cleanforward forward{hookhandle, hook, info};
    if (hook) {
      stat.progress = purif_cleanprogress;
      stat.progresshandle = &forward;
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
    if (param->prlev > 9) {
      // The simplex's solution through the purification's checks, with
      // the loose tolerance 0.001 (the figures go to a copy).
      sysenv_printf(sys, "%s(%d): Checking solution second time, param->prlev=%d\n",
                    "src\\basic\\purifcle", __LINE__, param->prlev);
      purif_settings check = *param;
      check.tolx = check.tols = 0.001;
      purif_info scratch = *info;
      scratch.prosta = 0;
      purif_primal_check(sys, &check, prob, nullptr, res, &scratch);
      purif_dual_check(sys, &check, prob, res, &scratch);
    }
    int64_t iter = 0;
    for (int32_t k = 0; k < SIMPLEX_SLOTS; ++k) iter += stat.iter[k];
    info->cleaniter = iter;
    info->termcode = stat.trmcode;
    info->prosta = sol.prosta;
    info->solsta = sol.solsta;
  }
  purif_addstagetime(info, PURIF_STAGE_CLEAN, osutil_now() - start, 1, 0);
  sysenv_printend(sys, "Purification clean", 1, param->prlev, nullptr);
}
