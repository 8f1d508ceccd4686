// Entry of the conic front end: the information record and progress
// context, the choice between the problem and its conic dual, one run of
// the solve pipeline, and the map of a dual solve back to the problem.
#include "optimize/optconic.h"

#include "cpub/sysenv.h"
#include "optimize/optconic_dual.h"
#include "optimize/optconic_sdpdual.h"
#include "optimize/optconic_solve.h"
#include "prslv/afcoco.h"
#include "prslv/optdef.h"

// Runs one conic solve from start to finish: it decides whether the problem or its conic dual goes
// to the pipeline, and hands the work over in a single argument record. A primal run passes the
// caller's output arrays straight through. A dual run copies that record, swaps in the dual's data
// and its own solution arrays, solves, and then maps the answer back to the caller. The later
// steps depend on the result code still being 0, while the end mark and the end callback are
// reached on failure too.
int64_t optconic_matrixcapacity(int64_t n, int64_t nz) { return nz + n + nz / 3; }

namespace {

// -1 dual, 1 primal; 1 (out of memory) in *result when the analysis fails.
int32_t chooseform(sysenvt *env, const optsett *sett, int32_t m, int32_t n, int32_t q,
                   const int64_t *aptrb, const int64_t *aptre, const int32_t *asub,
                   const int32_t *bkc, const int32_t *bkx, const afcocot *cones, int32_t *result)
{
  const int32_t f = sett->solve_form;
  // Semidefinite blocks override a requested dual: with f = -1 and q = 2 this branch is taken, the
  // analysis is skipped and 1 comes back.
  if (f == 0 || q > 0) {
    if (m > 0 && n > 0 && q == 0) {
      int32_t answer = 1;
      if (optconic_chooseform(env, m, n, aptrb, aptre, asub, bkc, bkx, cones, &answer)) {
        *result = 1;
        // The form returned here has no effect, because the caller tests *result before it looks
        // at the form.
        return 1;
      }
      // An answer of 0, meaning no preference, counts as primal.
      return answer < 0 ? -1 : 1;
    }
    return 1;
  }
  if (f < 0) {
    sysenv_printflevel(env, 0, 1, "dualize\n");
    return -1;
  }
  return 1;
}

}  // namespace

int32_t optconic_optimize(
    sysenvt *env, cottont *cotton, bufenv *bufenv1, bufenv *bufenv2, mathenvt *mathenv,
    const char *probname, const optsett *sett, int32_t m, int32_t n, int32_t q, const double *c,
    mosmt *barc, double cfix, int64_t acap, int64_t aextra, const int64_t *aptrb,
    const int64_t *aptre, const int32_t *asub, const double *aval, mosmt *bara,
    const int32_t *bkc, const double *blc, const double *buc, const int32_t *bkx,
    const double *blx, const double *bux, afcocot *cones, const int32_t *bardim, int32_t,
    int32_t *prosta, int32_t *solsta, int32_t *skc, int32_t *skx, int32_t *conesta,
    const int64_t *conestaptr, double *xc, double *xx, double *barx, double *y, double *conedual,
    const int64_t *conedualptr, double *slc, double *suc, double *slx, double *sux, double *bars,
    int32_t, int32_t *extra1, int32_t *extra2, void *, void *, void *, void *, void *, void *,
    void *, void *, void *, optconicinfot *info, void *handle, optconic_callbackfunc callback)
{
  // Lives on this stack frame and is passed on by address, so nothing may keep the pointer after
  // the call returns.
  optconic_progressctx ctx{env, info, handle, callback};
  optconicinfo_clear(env, info);
  if (callback) optdef_mapcallbackret(env, callback(handle, OPTCONIC_PROGRESS_BEGIN, info));
  sysenv_timerstart(env, &info->marks[0]);

  int32_t result = 0;
  const int32_t form =
      chooseform(env, sett, m, n, q, aptrb, aptre, asub, bkc, bkx, cones, &result);
  optconic_solvet p{env,   cotton, bufenv1, bufenv2, mathenv, probname, sett, 0,   m,    n,
                    q,     c,      barc,    cfix,    acap,    aextra,   aptrb, aptre, asub, aval,
                    bara,  bkc,    blc,     buc,     bkx,     blx,      bux,  cones, bardim,
                    prosta, solsta, skc,    skx,     conesta, conestaptr, xc, xx,  barx, y,
                    conedual, conedualptr, slc, suc, slx,     sux,      bars, extra1, extra2,
                    info,  &ctx};
  if (result == 0 && form > 0) {
    // Blocks that are inequalities over the columns are solved in the
    // dual, whose rows are the columns.
    result = optconic_sdpdualpays(&p) ? optconic_solvesdpdual(&p) : optconic_solve(&p);
  } else if (result == 0) {
    // Borrows the caller's problem unchanged; both the construction of the dual and the mapping
    // back read it.
    const optconic_probview view{m,   n,   c,   cfix, aptrb, aptre, asub, aval,
                                 bkc, blc, buc, bkx,  blx,   bux,   cones};
    optconic_dualt d;
    result = optconic_builddual(env, mathenv, &view, &d);
    if (result == 0) {
      info->solvedual = 1;
      // The copy shares buffers, settings, information record and progress context with p. No
      // block data needs replacing, since the dual form is chosen only when q is 0.
      optconic_solvet dp = p;
      dp.dualsolved = 1;
      dp.m = d.m;
      dp.n = d.n;
      dp.c = d.c;
      dp.cfix = d.cfix;
      dp.acap = d.nnz;
      dp.aextra = 0;
      dp.aptrb = d.aptrb;
      dp.aptre = d.aptre;
      dp.asub = d.asub;
      dp.aval = d.aval;
      dp.bkc = d.bkc;
      dp.blc = d.blc;
      dp.buc = d.buc;
      dp.bkx = d.bkx;
      dp.blx = d.blx;
      dp.bux = d.bux;
      dp.cones = d.cones;
      // Statuses and solution go to the dual's own storage, so the caller's arrays are filled by
      // the mapping and not with values in dual terms.
      dp.prosta = &d.prosta;
      dp.solsta = &d.solsta;
      dp.skc = d.skc;
      dp.skx = d.skx;
      dp.conesta = d.conesta;
      dp.conestaptr = d.conestaptr;
      dp.xc = d.xc;
      dp.xx = d.xx;
      dp.y = d.y;
      dp.conedual = d.conedual;
      dp.conedualptr = d.conedualptr;
      dp.slc = d.slc;
      dp.suc = d.suc;
      dp.slx = d.slx;
      dp.sux = d.sux;
      dp.extra1 = dp.extra2 = nullptr;
      result = optconic_solve(&dp);
      const optconic_solview out{prosta, solsta, skc, skx, conesta, conestaptr, xc, xx,
                                 y,      conedual, conedualptr, slc, suc, slx, sux};
      // Runs whatever the solve returned, so a run that stopped early is mapped too; the solve's
      // code remains the result.
      optconic_mapdual(&view, &d, &out);
    }
    // Must follow the mapping, which reads the dual's solution, and also runs after a failed
    // construction.
    optconic_freedual(&d);
  }
  sysenv_timerstart(env, &info->marks[1]);
  // The end mark is set first so that the callback can read it; its answer is not used.
  if (callback) callback(handle, OPTCONIC_PROGRESS_END, info);
  return result;
}
