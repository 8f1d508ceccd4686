// Affine conic constraints at a solution (activities and duals in dense
// caller arrays, ACC i at the sum of the dimensions of ACCs 0 .. i-1), the
// whole-solution put with ACC duals, the activities of an arbitrary primal
// point, and the refresh of a solution's information items.
#include <algorithm>

#include "zolma/drivers/zolmaco_eval.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaa.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmabuf.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmaframe.h"
#include "zolma/zolmainfo.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Turns an undefined solution into a reported error code, so callers can return it as it stands.
// The file and line handed to the report are those of this helper, not of the calling API
// function.
int32_t checkdefined(zlmtaskt *task, int32_t s)
{
  if (zolmasol_isdefined(task, s)) return ZLM_RES_OK;
  return resreport_err_undef_solution(__FILE__, __LINE__, task, s);
}

// F x + <barF, barX> + w g - w b of ACC i at solution s, w its certificate
// weight; barX is the interior solution's (zero for the other types).
int32_t accactivity(zlmtaskt *task, int32_t s, int64_t i, double *activity)
{
  // w scales g and b but not F x or the barX term, which keep weight 1. With w = 0 both constants
  // drop out and the activity is that of the homogeneous part alone.
  const double w = zolmasol_isprimalfeaslike(task, s);
  // Stays null when the task has no matrix variables; nothing is synced or allocated then.
  const double *barx = nullptr;
  double *zeros = nullptr;
  int32_t r = ZLM_RES_OK;
  if (task->numbarvar > 0) {
    if (zolmasol_hasconic(s)) {
      // The sync comes before the pointer is fetched, and its code is kept in r rather than
      // returned, so that the common exit below still runs.
      r = zolmasol_syncbarx(task, s);
      barx = zolmasol_getbarx(task, s);
    } else {
      // An allocation failure is reported through r and skips the evaluation.
      zeros = ZOLMABUF_ALLOC2(task, zolmadat_getlenbarvartot(task), double, &r);
      barx = zeros;
    }
  }
  // Cleared before r is tested, so a failed sync or allocation leaves zeros in this ACC's block
  // instead of whatever the caller had there.
  std::fill_n(activity, zolmaacc_getdim(task, i), 0.0);
  if (r == ZLM_RES_OK)
    r = zolmaacc_evalactivity(task, i, 1.0, w, w, zolmasol_getxx(task, s), barx,
                              task->barvaroffset, 0.0, activity);
  // Every path reaches this release. An early return added above would have to free the buffer
  // itself.
  ZOLMABUF_FREE2(task, zeros);
  return r;
}

}  // namespace

// Checks run from general to specific: the task before anything reads it, the solution type before
// it selects a solution, the index before the dimension is looked up. activity receives as many
// entries as the ACC has dimensions.
ZLMrescodee ZLM_evaluateacc(ZLMtask_t task, ZLMint32t whichsol, ZLMint64t accidx,
                            ZLMrealt *activity)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmasys_checksoltype(task, whichsol)) return r;
  if (const int32_t r = zolmaacc_checkindex(task, accidx)) return r;
  if (const int32_t r = checkdefined(task, whichsol)) return r;
  return accactivity(task, whichsol, accidx, activity);
}

ZLMrescodee ZLM_evaluateaccs(ZLMtask_t task, ZLMint32t whichsol, ZLMrealt *activity)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmasys_checksoltype(task, whichsol)) return r;
  if (const int32_t r = checkdefined(task, whichsol)) return r;
  // The array is checked against the summed dimension of all ACCs before the first block is
  // written.
  if (const int32_t r =
          zolmaframe_checkarrays(task, zolmaacc_getdimtot(task), {{activity, "activity"}}))
    return r;
  // Running offset of the current block: dimensions 3, 2 and 4 put the blocks at 0, 3 and 5.
  int64_t pos = 0;
  for (int64_t i = 0; i < zolmaacc_getnumacc(task); ++i) {
    // Stops at the first failure. Blocks already written stay in the caller's array, so its
    // content is complete only when the result is ZLM_RES_OK.
    if (const int32_t r = accactivity(task, whichsol, i, activity + pos)) return r;
    pos += zolmaacc_getdim(task, i);
  }
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getaccdotys(ZLMtask_t task, ZLMint32t whichsol, ZLMrealt *doty)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmasys_checksoltype(task, whichsol)) return r;
  if (const int32_t r = checkdefined(task, whichsol)) return r;
  // Types other than the interior one skip the array check and leave the verdict to ZLM_getaccdoty
  // for each ACC. A task without ACCs therefore returns ZLM_RES_OK for them, as the loop does not
  // run.
  if (whichsol == ZLM_SOL_ITR)
    if (const int32_t r = zolmaframe_checkarrays(task, zolmaacc_getdimtot(task), {{doty, "doty"}}))
      return r;
  int64_t pos = 0;
  for (int64_t i = 0; i < zolmaacc_getnumacc(task); ++i) {
    if (const int32_t r = ZLM_getaccdoty(task, whichsol, i, doty + pos)) return r;
    pos += zolmaacc_getdim(task, i);
  }
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_putsolutionnew(ZLMtask_t task, ZLMint32t whichsol, const ZLMint32t *skc,
                               const ZLMint32t *skx, const ZLMint32t *skn, const ZLMrealt *xc,
                               const ZLMrealt *xx, const ZLMrealt *y, const ZLMrealt *slc,
                               const ZLMrealt *suc, const ZLMrealt *slx, const ZLMrealt *sux,
                               const ZLMrealt *snx, const ZLMrealt *doty)
{
  // The ordinary parts go in first, and an error there returns before any ACC dual is touched.
  if (const int32_t r =
          ZLM_putsolution(task, whichsol, skc, skx, skn, xc, xx, y, slc, suc, slx, sux, snx))
    return r;
  // A doty given for a basic or integer solution is ignored without an error. A null doty leaves
  // the stored ACC duals as the call above left them.
  if (!doty || whichsol != ZLM_SOL_ITR) return ZLM_RES_OK;
  int64_t pos = 0;
  for (int64_t i = 0; i < zolmaacc_getnumacc(task); ++i) {
    const int64_t n = zolmaacc_getdim(task, i);
    // Writes straight into the solution's own storage, one ACC block at a time, reading the
    // caller's array in the same dense layout as ZLM_getaccdotys fills.
    std::copy_n(doty + pos, n, zolmasol_getdoty(task, whichsol, i));
    pos += n;
  }
  return ZLM_RES_OK;
}

// Accumulates three contributions into out, which must hold numcon entries: the linear terms by
// column, the quadratic terms by constraint, and the matrix variable terms. No constraint bound or
// stored solution is consulted.
int32_t zolmasol_pointactivities(zlmtaskt *task, const double *x, const double *barx,
                                 double *out)
{
  std::fill_n(out, task->numcon, 0.0);
  if (task->numvar > 0) {
    int64_t total = 0, surplus = 0, *ptrb = nullptr, *ptre = nullptr;
    int32_t *sub = nullptr;
    double *val = nullptr;
    // If the column arrays cannot be fetched, out is left all zero.
    if (const int32_t r = zolmaa_getcolumnarrays(task, task->numvar, 0, &total, &surplus, &ptrb,
                                                 &ptre, &sub, &val))
      return r;
    // Scatters each column into the rows it touches. With x = (2, 3) and row 1 holding 4 in column
    // 0 and 5 in column 1, out[1] grows to 8 and then 23. ptre[j] is one past the last entry of
    // column j, so an empty column adds nothing.
    for (int32_t j = 0; ptrb && j < task->numvar; ++j)
      for (int64_t p = ptrb[j]; p < ptre[j]; ++p) out[sub[p]] += x[j] * val[p];
    zolmaa_releasecolumnarrays(task, &ptrb, &ptre, &sub, &val);
  }
  // A null qconbeg means there are no quadratic terms to add. Otherwise the triplets of constraint
  // i occupy qconbeg[i] up to but excluding qconend[i], and shifting the three arrays by t hands
  // over just that slice.
  for (int32_t i = 0; task->qconbeg && i < task->numcon; ++i) {
    const int32_t t = task->qconbeg[i];
    out[i] += zolmasol_halfquadform(task->qconend[i] - t, task->qsubi + t, task->qsubj + t,
                                    task->qval + t, x);
  }
  // With a null barx the matrix variable terms are left out and the call still succeeds.
  if (task->numbarvar > 0 && barx) return zolmaco_addbarprod(task, 1.0, out, 1.0, barx);
  return ZLM_RES_OK;
}

// ---- Information items of a solution --------------------------------------------------------

namespace {

// The figures of one solution in the order of the information items.
struct figures {
  // Not every solution type fills every figure. The caller zero-initializes the struct, so figures
  // that are not computed read as 0.
  double pobj, pviolcon, pviolvar, pviolbarvar, pviolcone, pviolacc, pvioldjc, pviolitg;
  double dobj, dviolcon, dviolvar, dviolbarvar, dviolcone, dviolacc;
  double nrmxc, nrmxx, nrmbarx, nrmy, nrmslc, nrmsuc, nrmslx, nrmsux, nrmsnx, nrmbars;
};

// Asks for objectives and violations first, then primal norms, then dual norms, returning the
// first error. Null is passed for norms the solution type has no item for.
int32_t gather(zlmtaskt *task, int32_t s, figures &f)
{
  if (const int32_t r = ZLM_getsolutioninfonew(
          task, s, &f.pobj, &f.pviolcon, &f.pviolvar, &f.pviolbarvar, &f.pviolcone, &f.pviolacc,
          &f.pvioldjc, &f.pviolitg, &f.dobj, &f.dviolcon, &f.dviolvar, &f.dviolbarvar,
          &f.dviolcone, &f.dviolacc))
    return r;
  const bool itr = s == ZLM_SOL_ITR, bas = s == ZLM_SOL_BAS;
  // The basic solution has no barx norm item, so that output is suppressed and the field keeps its
  // initial value.
  if (const int32_t r = ZLM_getprimalsolutionnorms(task, s, &f.nrmxc, &f.nrmxx,
                                                   bas ? nullptr : &f.nrmbarx))
    return r;
  // Integer solutions stop here: no dual norms are requested for them, and storeinteger reads
  // none.
  if (s == ZLM_SOL_ITG) return ZLM_RES_OK;
  return ZLM_getdualsolutionnorms(task, s, &f.nrmy, &f.nrmslc, &f.nrmsuc, &f.nrmslx, &f.nrmsux,
                                  itr ? &f.nrmsnx : nullptr, itr ? &f.nrmbars : nullptr);
}

// Pairs an information item with the member of figures that supplies it, so each store function
// below is a plain table. A new item needs one more row, plus a field that gather fills.
struct item {
  int32_t index;
  double figures::*value;
};

void putitems(zlmtaskt *task, const figures &f, std::initializer_list<item> items)
{
  for (const item &it : items) zolmainfo_putdinf(task, it.index, f.*(it.value));
}

void storeinterior(zlmtaskt *task, const figures &f)
{
  putitems(task, f,
           {{ZLM_DINF_SOL_ITR_PRIMAL_OBJ, &figures::pobj},
            {ZLM_DINF_SOL_ITR_PVIOLCON, &figures::pviolcon},
            {ZLM_DINF_SOL_ITR_PVIOLVAR, &figures::pviolvar},
            {ZLM_DINF_SOL_ITR_PVIOLBARVAR, &figures::pviolbarvar},
            {ZLM_DINF_SOL_ITR_PVIOLCONES, &figures::pviolcone},
            {ZLM_DINF_SOL_ITR_PVIOLACC, &figures::pviolacc},
            {ZLM_DINF_SOL_ITR_NRM_XC, &figures::nrmxc},
            {ZLM_DINF_SOL_ITR_NRM_XX, &figures::nrmxx},
            {ZLM_DINF_SOL_ITR_NRM_BARX, &figures::nrmbarx},
            {ZLM_DINF_SOL_ITR_DUAL_OBJ, &figures::dobj},
            {ZLM_DINF_SOL_ITR_DVIOLCON, &figures::dviolcon},
            {ZLM_DINF_SOL_ITR_DVIOLVAR, &figures::dviolvar},
            {ZLM_DINF_SOL_ITR_DVIOLBARVAR, &figures::dviolbarvar},
            {ZLM_DINF_SOL_ITR_DVIOLCONES, &figures::dviolcone},
            {ZLM_DINF_SOL_ITR_DVIOLACC, &figures::dviolacc},
            {ZLM_DINF_SOL_ITR_NRM_Y, &figures::nrmy},
            {ZLM_DINF_SOL_ITR_NRM_SLC, &figures::nrmslc},
            {ZLM_DINF_SOL_ITR_NRM_SUC, &figures::nrmsuc},
            {ZLM_DINF_SOL_ITR_NRM_SLX, &figures::nrmslx},
            {ZLM_DINF_SOL_ITR_NRM_SUX, &figures::nrmsux},
            {ZLM_DINF_SOL_ITR_NRM_SNX, &figures::nrmsnx},
            {ZLM_DINF_SOL_ITR_NRM_BARS, &figures::nrmbars}});
}

// Leaves out the matrix variable, cone and ACC figures, although gather collects those violations
// for this type too.
void storebasic(zlmtaskt *task, const figures &f)
{
  putitems(task, f,
           {{ZLM_DINF_SOL_BAS_PRIMAL_OBJ, &figures::pobj},
            {ZLM_DINF_SOL_BAS_PVIOLCON, &figures::pviolcon},
            {ZLM_DINF_SOL_BAS_PVIOLVAR, &figures::pviolvar},
            {ZLM_DINF_SOL_BAS_NRM_XC, &figures::nrmxc},
            {ZLM_DINF_SOL_BAS_NRM_XX, &figures::nrmxx},
            {ZLM_DINF_SOL_BAS_DUAL_OBJ, &figures::dobj},
            {ZLM_DINF_SOL_BAS_DVIOLCON, &figures::dviolcon},
            {ZLM_DINF_SOL_BAS_DVIOLVAR, &figures::dviolvar},
            {ZLM_DINF_SOL_BAS_NRM_Y, &figures::nrmy},
            {ZLM_DINF_SOL_BAS_NRM_SLC, &figures::nrmslc},
            {ZLM_DINF_SOL_BAS_NRM_SUC, &figures::nrmsuc},
            {ZLM_DINF_SOL_BAS_NRM_SLX, &figures::nrmslx},
            {ZLM_DINF_SOL_BAS_NRM_SUX, &figures::nrmsux}});
}

// Primal items only, with the integrality and disjunctive violations that the other two types do
// not store.
void storeinteger(zlmtaskt *task, const figures &f)
{
  putitems(task, f,
           {{ZLM_DINF_SOL_ITG_PRIMAL_OBJ, &figures::pobj},
            {ZLM_DINF_SOL_ITG_PVIOLCON, &figures::pviolcon},
            {ZLM_DINF_SOL_ITG_PVIOLVAR, &figures::pviolvar},
            {ZLM_DINF_SOL_ITG_PVIOLBARVAR, &figures::pviolbarvar},
            {ZLM_DINF_SOL_ITG_PVIOLCONES, &figures::pviolcone},
            {ZLM_DINF_SOL_ITG_PVIOLACC, &figures::pviolacc},
            {ZLM_DINF_SOL_ITG_PVIOLITG, &figures::pviolitg},
            {ZLM_DINF_SOL_ITG_PVIOLDJC, &figures::pvioldjc},
            {ZLM_DINF_SOL_ITG_NRM_XC, &figures::nrmxc},
            {ZLM_DINF_SOL_ITG_NRM_XX, &figures::nrmxx},
            {ZLM_DINF_SOL_ITG_NRM_BARX, &figures::nrmbarx}});
}

}  // namespace

// Everything is computed into a local struct before the first item is written, so a failure in
// gather leaves the previously stored items unchanged.
ZLMrescodee ZLM_updatesolutioninfo(ZLMtask_t task, ZLMint32t whichsol)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmasys_checksoltype(task, whichsol)) return r;
  if (const int32_t r = checkdefined(task, whichsol)) return r;
  figures f{};
  if (const int32_t r = gather(task, whichsol, f)) return r;
  // Indexed directly by whichsol, so the entries must follow the numeric order of the solution
  // types: interior, basic, integer. The same holds for kSolsta. The type check above keeps the
  // index in range.
  static constexpr int32_t kProsta[] = {ZLM_IINF_SOL_ITR_PROSTA, ZLM_IINF_SOL_BAS_PROSTA,
                                        ZLM_IINF_SOL_ITG_PROSTA};
  static constexpr int32_t kSolsta[] = {ZLM_IINF_SOL_ITR_SOLSTA, ZLM_IINF_SOL_BAS_SOLSTA,
                                        ZLM_IINF_SOL_ITG_SOLSTA};
  zolmainfo_putiinf(task, kProsta[whichsol], zolmasol_getprosta(task, whichsol));
  zolmainfo_putiinf(task, kSolsta[whichsol], zolmasol_getsolsta(task, whichsol));
  // The final branch needs no test of its own, since the type has been validated and the integer
  // solution is what remains.
  if (whichsol == ZLM_SOL_ITR)
    storeinterior(task, f);
  else if (whichsol == ZLM_SOL_BAS)
    storebasic(task, f);
  else
    storeinteger(task, f);
  return ZLM_RES_OK;
}
