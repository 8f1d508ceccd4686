// Reformulation driver: creates the working record, runs the steps in their
// fixed order (power-family pass, bound merging with crossed-bound
// certificates, simplification pass, final passes) while no status is found
// and nothing failed, then assembles the optimizer problem.
#include <new>

#include "optimize/conic/conic_build.h"
#include "zolma.h"

namespace {

bool twobounds(const int32_t *bk, int32_t i)
{
  return !conic_isfixed(bk, i) && conic_haslo(bk, i) && conic_hasup(bk, i);
}

// Primal infeasibility certificate of crossed bounds: the culprit is
// constraint i (isvar false) or variable i.
int32_t crossedbounds(conict *rec, int32_t i, bool isvar)
{
  if (conic_allocsolution(rec)) return 1;
  conic_resetsolution(rec);
  rec->prosta = ZLM_PRO_STA_PRIM_INFEAS;
  rec->solsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
  conic_certsupbas(rec);
  if (isvar) {
    rec->slx[i] = rec->sux[i] = 1.0;
    rec->skx[i] = ZLM_SK_INF;
  } else {
    rec->slc[i] = rec->suc[i] = 1.0;
    rec->skc[i] = ZLM_SK_INF;
  }
  return 0;
}

int32_t checkconstraints(conict *rec)
{
  for (int32_t i = 0; i < rec->numcon; ++i) {
    if (!twobounds(rec->bkc, i)) continue;
    if (rec->blc[i] > rec->buc[i] + rec->tolcon) return crossedbounds(rec, i, false);
    if (rec->buc[i] - rec->blc[i] <= rec->tolcon) {
      conic_chg chg(rec, 24, CHG_FIX_CONSTRAINT);
      chg.put(i);
      chg.put(rec->blc[i]);
      chg.put(rec->buc[i]);
      if (chg.commit()) return 1;
      conic_setbit(rec->bkc, 3 * static_cast<int64_t>(i) + 2);
      double mid = 0.5 * rec->buc[i] + 0.5 * rec->blc[i];
      rec->blc[i] = rec->buc[i] = mid;
    }
  }
  return 0;
}

int32_t checkvariables(conict *rec)
{
  for (int32_t j = 0; j < rec->numvar; ++j) {
    if (!twobounds(rec->bkx, j)) continue;
    if (rec->blx[j] > rec->bux[j] + rec->tolvar) return crossedbounds(rec, j, true);
    if (rec->bux[j] - rec->blx[j] <= rec->tolvar && conic_fixvarmidpoint(rec, j)) return 1;
  }
  return 0;
}

}  // namespace

int32_t conic_reformulate(sysenvt *env, bufenv *benv, mathenvt *mathenv, int32_t numcon,
                          int32_t numvar, int32_t numbarvar, const int32_t *bardim,
                          int32_t numcone, const double *cc, const double *c, mosmt *barc,
                          double cfix, const uint64_t *acolptr, const int32_t *acollen,
                          const int32_t *arowidx, const double *aval, mosmt *bara,
                          const int32_t *bkc, const double *blc, const double *buc,
                          const int32_t *bkx, const double *blx, const double *bux,
                          conicconet *cones, const int64_t *members, int64_t numfrow,
                          const int64_t *frowptr, const int32_t *frowlen,
                          const int32_t *frowvar, const double *frowval,
                          const double *frowconst, conict **record, conicoptprobt **optprob)
{
  *optprob = nullptr;
  // Work lists of the steps come from the standard library: running out of
  // memory there is the same result as anywhere else.
  try {
    if (conic_create(env, benv, mathenv, numcon, numvar, numbarvar, bardim, numcone, cc, c, barc,
                     cfix, acolptr, acollen, arowidx, aval, bara, bkc, blc, buc, bkx, blx, bux,
                     cones, members, numfrow, frowptr, frowlen, frowvar, frowval, frowconst,
                     record))
      return 1;
    conict *rec = *record;
    int32_t (*const steps[])(conict *) = {conic_changecones,
                                          checkconstraints,
                                          checkvariables,
                                          conic_infnormandbounds,
                                          conic_inequalitiestoequalities,
                                          conic_freevarstoquadratic,
                                          conic_smallbarvars};
    for (auto step : steps) {
      if (rec->prosta != 0) return 0;
      if (step(rec)) return 1;
    }
    if (rec->prosta != 0) return 0;
    conicoptprobt *op =
        static_cast<conicoptprobt *>(sysenv_calloc(env, __FILE__, __LINE__, 1, sizeof(conicoptprobt)));
    if (!op) return 1;
    op->env = env;
    *optprob = op;
    return conic_buildoptprob(rec, op);
  } catch (const std::bad_alloc &) {
    return 1;
  }
}
