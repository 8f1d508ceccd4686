// The exported measures of a stored solution: primal and dual objective
// values, the violations of listed items, the largest violation of each
// kind (ZLM_getsolutioninfo and ZLM_getsolutioninfonew), the infinity norms
// of the solution vectors and the copies of a whole solution.
//
// Every function checks the task, then the solution type, then its other
// arguments in order, and refuses a solution that is not defined with
// ZLM_RES_ERR_UNDEF_SOLUTION. Measures that a failure prevents are set to
// -1 so a caller can tell them from true zeros. Nothing here changes the
// solution, except that the interior solution's barx and bars are brought
// to the task's packed length where they are read.
#include <algorithm>
#include <cmath>

#include "math/mathenv.h"
#include "zolma/drivers/zolmaco_eval.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmabuf.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadjc.h"
#include "zolma/zolmaframe.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Type and defined checks shared by the exported functions.
int32_t checktype(zlmtaskt *task, int32_t whichsol)
{
  return zolmasys_checksoltype(task, whichsol);
}

// The callers run checktype first, so whichsol names a known type by the time it is looked up
// here.
int32_t checkdefined(zlmtaskt *task, int32_t whichsol)
{
  if (zolmasol_isdefined(task, whichsol)) return ZLM_RES_OK;
  return resreport_err_undef_solution(__FILE__, __LINE__, task, whichsol);
}

// The entries of sub in [0, count), stopping at the first bad one.
int32_t checklist(zlmtaskt *task, int32_t num, const int32_t *sub, const double *viol,
                  int32_t count, const char *name)
{
  // The arrays are checked before sub is read in the loop. Any nonzero code counts as a failure in
  // this pattern, here and in the functions below.
  if (const int32_t r = zolmaframe_checkarrays(task, num, {{sub, name}, {viol, "viol"}})) return r;
  for (int32_t t = 0; t < num; ++t) {
    if (sub[t] < 0) return resreport_err_index_is_too_small(__FILE__, __LINE__, task, sub[t], name);
    // The upper bound is exclusive: with count 3 the indices 0 to 2 pass and 3 is refused. With
    // count 0 no index can pass, so only an empty list gets through.
    if (sub[t] >= count)
      return resreport_err_index_is_too_large(__FILE__, __LINE__, task, sub[t], name);
  }
  return ZLM_RES_OK;
}

// The sign passed as t to the dual cone violation: -1 when maximizing, otherwise 1. Primal
// measures do not depend on the sense and use 1 instead.
double sensefactor(const zlmtaskt *task)
{
  return zolmadat_getobjsense(task) == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
}

// An empty vector gives 0 without a read of x, so x may be null when n is 0. The scratch arrays
// below are padded to at least one entry, so callers must pass the real item count here and not
// the padded one.
double largest(const zlmtaskt *task, int64_t n, const double *x)
{
  return n > 0 ? task->math->k.amax64(n, x, 1) : 0.0;
}

}  // namespace

// ---- Objective values -------------------------------------------------------------------

ZLMrescodee ZLM_getprimalobj(ZLMtask_t task, ZLMint32t whichsol, ZLMrealt *primalobj)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = checktype(task, whichsol)) return r;
  if (const int32_t r = zolmadat_checkmixedconicnl(task)) return r;
  if (const int32_t r = checkdefined(task, whichsol)) return r;
  double value = -1e30;
  const int32_t r = zolmasol_primalobj(task, whichsol, &value);
  // On failure the caller gets -1e30 and not whatever the evaluation left in value. The refusals
  // above return earlier and leave *primalobj untouched. The code in r is returned even when no
  // output was asked for.
  if (primalobj) *primalobj = r ? -1e30 : value;
  return r;
}

ZLMrescodee ZLM_getdualobj(ZLMtask_t task, ZLMint32t whichsol, ZLMrealt *dualobj)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = checktype(task, whichsol)) return r;
  if (const int32_t r = zolmadat_checkmixedconicnl(task)) return r;
  // This refusal comes before the defined check, so the integer solution is always answered with
  // the missing dual, whether or not it is defined.
  if (whichsol == ZLM_SOL_ITG) return resreport_err_no_dual_for_itg_sol(__FILE__, __LINE__, task);
  if (const int32_t r = checkdefined(task, whichsol)) return r;
  double value = 1e30;
  const int32_t r = zolmasol_dualobj(task, whichsol, &value);
  // The failure value has the opposite sign to the primal one: 1e30 here, -1e30 in
  // ZLM_getprimalobj.
  if (dualobj) *dualobj = r ? 1e30 : value;
  return r;
}

// ---- Violations of listed items --------------------------------------------------------------

namespace {

// The kinds that go through items(). The first letter separates primal from dual, the rest picks
// the index range. Primal barvar violations have no entry because ZLM_getpviolbarvar evaluates its
// list directly.
enum item { PCON, PVAR, DCON, DVAR, DBARVAR };

// The per-item violation of one kind for all items, gathered at the list.
int32_t gatheritems(zlmtaskt *task, int32_t k, item kind, int32_t num, const int32_t *sub,
                    double *viol)
{
  // The length must be that of the whole item range and not num, because the evaluation fills one
  // entry for each item. It has to agree with the count that itemframe checked sub against.
  const int64_t n = kind == PCON || kind == DCON ? task->numcon
                    : kind == DBARVAR            ? task->numbarvar
                                                 : task->numvar;
  int32_t r = ZLM_RES_OK;
  // Asking for at least one entry avoids a request of size zero when the task has no items of this
  // kind.
  double *all = ZOLMABUF_ALLOC(task, std::max<int64_t>(n, 1), double, &r);
  if (r != ZLM_RES_OK) return r;
  // Exactly one of the six outputs is non-null, the one matching kind. The third slot, for primal
  // barvars, stays null for every kind.
  r = zolmasol_itemviolations(task, k, kind == PCON ? all : nullptr, kind == PVAR ? all : nullptr,
                              nullptr, kind == DCON ? all : nullptr, kind == DVAR ? all : nullptr,
                              kind == DBARVAR ? all : nullptr);
  // The list may repeat items and be in any order: sub = {2, 0, 2} gives viol = {all[2], all[0],
  // all[2]}. When the evaluation fails, viol is left untouched. The indices are not checked again
  // here, so itemframe must have run.
  if (r == ZLM_RES_OK)
    for (int32_t t = 0; t < num; ++t) viol[t] = all[sub[t]];
  // The scratch array is released on success and on failure alike, which is why r is returned only
  // afterwards.
  ZOLMABUF_FREE(task, all);
  return r;
}

// Task, type, list and (for the dual kinds) the type's refusals, then the
// defined check.
int32_t itemframe(zlmtaskt *task, int32_t whichsol, item kind, int32_t num, const int32_t *sub,
                  const double *viol)
{
  if (const int32_t r = zolmadat_checkreadtask(task)) return r;
  if (const int32_t r = checktype(task, whichsol)) return r;
  const int32_t count = kind == PCON || kind == DCON ? task->numcon
                        : kind == DBARVAR            ? task->numbarvar
                                                     : task->numvar;
  // The list is checked before the refusals below, so a bad index is reported first even for a
  // solution type that has no such dual.
  if (const int32_t r =
          checklist(task, num, sub, viol, count, kind == DBARVAR ? "barvaridxlist" : "sub"))
    return r;
  // Every kind other than PCON and PVAR is dual, so a new primal kind added to the enum would have
  // to be excluded here too.
  if (kind != PCON && kind != PVAR && whichsol == ZLM_SOL_ITG)
    return resreport_err_no_dual_for_itg_sol(__FILE__, __LINE__, task);
  // The integer solution has already been refused above, so this only has to turn away the basic
  // one. Constraint and variable duals of the basic solution are still accepted.
  if (kind == DBARVAR && whichsol == ZLM_SOL_BAS)
    return resreport_err_no_bars_for_solution(__FILE__, __LINE__, task, whichsol);
  return checkdefined(task, whichsol);
}

// Shared body of the item functions. The frame must succeed first, because gatheritems uses the
// entries of sub as array positions without a check of its own.
int32_t items(zlmtaskt *task, int32_t whichsol, item kind, int32_t num, const int32_t *sub,
              double *viol)
{
  if (const int32_t r = itemframe(task, whichsol, kind, num, sub, viol)) return r;
  return gatheritems(task, whichsol, kind, num, sub, viol);
}

// Legacy cones of the list: primal on xx with t = 1, dual on snx with t = s.
int32_t cones(zlmtaskt *task, int32_t whichsol, bool primal, int32_t num, const int32_t *sub,
              double *viol)
{
  if (const int32_t r = zolmadat_checkreadtask(task)) return r;
  if (const int32_t r = checktype(task, whichsol)) return r;
  if (const int32_t r = checklist(task, num, sub, viol, task->numcone, "sub")) return r;
  if (!primal && whichsol == ZLM_SOL_ITG)
    return resreport_err_no_dual_for_itg_sol(__FILE__, __LINE__, task);
  // The dual measure reads snx, so the basic solution is refused before that vector is fetched.
  // The primal measure reads xx and accepts every type that passes checktype.
  if (!primal && whichsol == ZLM_SOL_BAS)
    return resreport_err_no_snx_for_bas_sol(__FILE__, __LINE__, task);
  if (const int32_t r = checkdefined(task, whichsol)) return r;
  // The vector is fetched only after the defined check and is then shared by all cones of the
  // list.
  const double *vector = primal ? zolmasol_getxx(task, whichsol) : zolmasol_getsnx(task, whichsol);
  const double t = primal ? 1.0 : sensefactor(task);
  // Results go straight to the caller's array, so when cone q fails the entries before q are
  // already written and the later ones are not.
  for (int32_t q = 0; q < num; ++q)
    if (const int32_t r = zolmasol_coneviolation(task, sub[q], primal, t, vector, viol + q))
      return r;
  return ZLM_RES_OK;
}

}  // namespace

ZLMrescodee ZLM_getpviolcon(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t num,
                            const ZLMint32t *sub, ZLMrealt *viol)
{
  return items(task, whichsol, PCON, num, sub, viol);
}

ZLMrescodee ZLM_getpviolvar(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t num,
                            const ZLMint32t *sub, ZLMrealt *viol)
{
  return items(task, whichsol, PVAR, num, sub, viol);
}

ZLMrescodee ZLM_getdviolcon(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t num,
                            const ZLMint32t *sub, ZLMrealt *viol)
{
  return items(task, whichsol, DCON, num, sub, viol);
}

ZLMrescodee ZLM_getdviolvar(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t num,
                            const ZLMint32t *sub, ZLMrealt *viol)
{
  return items(task, whichsol, DVAR, num, sub, viol);
}

// Refused for both the integer and the basic solution by itemframe, unlike the primal counterpart
// below.
ZLMrescodee ZLM_getdviolbarvar(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t num,
                               const ZLMint32t *sub, ZLMrealt *viol)
{
  return items(task, whichsol, DBARVAR, num, sub, viol);
}

ZLMrescodee ZLM_getpviolbarvar(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t num,
                               const ZLMint32t *sub, ZLMrealt *viol)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = checktype(task, whichsol)) return r;
  if (const int32_t r = checklist(task, num, sub, viol, task->numbarvar, "barvaridxlist")) return r;
  if (const int32_t r = checkdefined(task, whichsol)) return r;
  // An empty list succeeds without an evaluation, but only after all checks, so a wrong type or an
  // undefined solution is still reported.
  if (num <= 0) return ZLM_RES_OK;
  // The violations of the listed items are written directly to viol, with no scratch array over
  // all barvars as in gatheritems.
  return zolmaco_pviolbarvar(task, whichsol, num, sub, viol);
}

ZLMrescodee ZLM_getpviolcones(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t num,
                              const ZLMint32t *sub, ZLMrealt *viol)
{
  return cones(task, whichsol, true, num, sub, viol);
}

ZLMrescodee ZLM_getdviolcones(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t num,
                              const ZLMint32t *sub, ZLMrealt *viol)
{
  return cones(task, whichsol, false, num, sub, viol);
}

ZLMrescodee ZLM_getpviolacc(ZLMtask_t task, ZLMint32t whichsol, ZLMint64t numaccidx,
                            const ZLMint64t *accidxlist, ZLMrealt *viol)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = checktype(task, whichsol)) return r;
  if (const int32_t r = zolmaacc_checkidxlist(task, numaccidx, accidxlist)) return r;
  // The index list has its own check above, so only the output array is left to check here. The
  // count is 64-bit, unlike the item lists of constraints and variables.
  if (const int32_t r = zolmaframe_checkarrays(task, numaccidx, {{viol, "viol"}})) return r;
  if (whichsol != ZLM_SOL_ITR)
    return resreport_err_unallowed_whichsol(__FILE__, __LINE__, task, whichsol);
  // The defined check comes after the type refusal, so an unsuitable type is reported as such even
  // when that solution is undefined.
  if (const int32_t r = checkdefined(task, whichsol)) return r;
  if (numaccidx <= 0) return ZLM_RES_OK;
  return zolmasol_accviolations(task, whichsol, numaccidx, accidxlist, viol);
}

ZLMrescodee ZLM_getpvioldjc(ZLMtask_t task, ZLMint32t whichsol, ZLMint64t numdjcidx,
                            const ZLMint64t *djcidxlist, ZLMrealt *viol)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = checktype(task, whichsol)) return r;
  if (const int32_t r = zolmadjc_checkidxlist(task, numdjcidx, djcidxlist)) return r;
  if (const int32_t r = zolmaframe_checkarrays(task, numdjcidx, {{viol, "viol"}})) return r;
  if (whichsol != ZLM_SOL_ITR)
    return resreport_err_unallowed_whichsol(__FILE__, __LINE__, task, whichsol);
  if (const int32_t r = checkdefined(task, whichsol)) return r;
  if (numdjcidx <= 0) return ZLM_RES_OK;
  return zolmasol_djcviolations(task, whichsol, numdjcidx, djcidxlist, viol);
}

// The dual violation of the listed ACCs: the distance of s doty_i to the
// dual of ACC i's domain, for the interior solution (the only one with
// ACC duals).
ZLMrescodee ZLM_getdviolacc(ZLMtask_t task, ZLMint32t whichsol, ZLMint64t numaccidx,
                            const ZLMint64t *accidxlist, ZLMrealt *viol)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = checktype(task, whichsol)) return r;
  if (const int32_t r = zolmaacc_checkidxlist(task, numaccidx, accidxlist)) return r;
  if (whichsol != ZLM_SOL_ITR)
    return resreport_err_unallowed_whichsol(__FILE__, __LINE__, task, whichsol);
  if (const int32_t r = checkdefined(task, whichsol)) return r;
  if (numaccidx <= 0) return ZLM_RES_OK;
  // The solution type is not passed on, since only ZLM_SOL_ITR gets this far.
  return zolmasol_accdualviolations(task, numaccidx, accidxlist, viol);
}

// ---- Largest violations --------------------------------------------------------------------

namespace {

// The values are positions in the out arrays built by ZLM_getsolutioninfo and
// ZLM_getsolutioninfonew. Those arrays are filled by position, so a measure added, removed or
// moved here needs the same change in both. NUMMEASURES must stay last, as it is the array length.
enum measure {
  POBJ, PVIOLCON, PVIOLVAR, PVIOLBARVAR, PVIOLCONE, PVIOLACC, PVIOLDJC, PVIOLITG,
  DOBJ, DVIOLCON, DVIOLVAR, DVIOLBARVAR, DVIOLCONE, DVIOLACC, NUMMEASURES
};

// One evaluation of the measures asked for (non-null outputs). After the
// first failure every later measure that applies is -1.
class infojob {
public:
  // The job keeps only the pointer to the output array, so that array must outlive it. The task is
  // stored and not used yet, which lets solutioninfo build the job before the task is checked.
  infojob(zlmtaskt *task, int32_t k, double *const *out) : task_(task), k_(k), out_(out)
  {
    // Every output asked for starts at 0. That value remains for measures that do not apply to the
    // solution type, and also when a check in solutioninfo refuses the call.
    for (int32_t m = 0; m < NUMMEASURES; ++m)
      if (out_[m]) *out_[m] = 0.0;
  }

  int32_t result() const { return r_; }
  // A failure of a computation that is not one of the outputs.
  void note(int32_t r)
  {
    // Only the first failure is kept, so the code returned to the caller names the original cause
    // and not a consequence of it.
    if (r_ == ZLM_RES_OK) r_ = r;
  }
  bool asked(measure m) const { return out_[m] != nullptr; }

  // Computes measure m by f when it is asked and applies to the solution.
  template <class F>
  void step(measure m, bool applies, F f)
  {
    // A measure that does not apply is left at 0 even after a failure; -1 is only for measures
    // that would have been computed.
    if (!asked(m) || !applies) return;
    if (r_ != ZLM_RES_OK) {
      *out_[m] = -1.0;
      return;
    }
    // f writes to a local value, so a partial result of a failed computation never reaches the
    // caller. A failure is kept in r_ and turns the later steps to -1.
    double v = 0.0;
    r_ = f(&v);
    *out_[m] = r_ != ZLM_RES_OK ? -1.0 : v;
  }

  // The per-item violations behind the item measures, then their maxima.
  void itemmeasures(bool pbar, bool dcon, bool dbar)
  {
    zlmtaskt *task = task_;
    // The constraint and variable primal measures carry no condition, since they apply to every
    // solution type. The others need both a request and the matching flag from solutioninfo.
    const bool pc = asked(PVIOLCON), pv = asked(PVIOLVAR), pb = pbar && asked(PVIOLBARVAR);
    const bool dc = dcon && asked(DVIOLCON), dv = dcon && asked(DVIOLVAR);
    const bool db = dbar && asked(DVIOLBARVAR);
    // With nothing asked for, the evaluation over all items is skipped entirely.
    if (!(pc || pv || pb || dc || dv || db)) return;
    const int64_t m = std::max(task->numcon, 1), n = std::max(task->numvar, 1);
    const int64_t nb = std::max(task->numbarvar, 1);
    // Starting from the current state means that an earlier failure also skips the evaluation
    // below. The steps then write -1 for the measures asked for.
    int32_t r = r_;
    // Measures that are not asked for keep a null array, which tells the evaluation to leave them
    // out.
    double *pcon = pc ? ZOLMABUF_ALLOC(task, m, double, &r) : nullptr;
    double *pvar = pv ? ZOLMABUF_ALLOC(task, n, double, &r) : nullptr;
    double *pbarvar = pb ? ZOLMABUF_ALLOC(task, nb, double, &r) : nullptr;
    double *dcv = dc ? ZOLMABUF_ALLOC(task, m, double, &r) : nullptr;
    double *dvv = dv ? ZOLMABUF_ALLOC(task, n, double, &r) : nullptr;
    double *dbv = db ? ZOLMABUF_ALLOC(task, nb, double, &r) : nullptr;
    if (r == ZLM_RES_OK) r = zolmasol_itemviolations(task, k_, pcon, pvar, pbarvar, dcv, dvv, dbv);
    note(r);
    // Builds the function that step() calls to reduce one array to its largest entry. After a
    // failure step() does not call it, so arrays that were never allocated or filled are not read.
    auto most = [this](const double *a, int64_t len) {
      return [this, a, len](double *v) {
        *v = largest(task_, len, a);
        return int32_t{ZLM_RES_OK};
      };
    };
    step(PVIOLCON, pc, most(pcon, task->numcon));
    step(PVIOLVAR, pv, most(pvar, task->numvar));
    step(PVIOLBARVAR, pb, most(pbarvar, task->numbarvar));
    step(DVIOLCON, dc, most(dcv, task->numcon));
    step(DVIOLVAR, dv, most(dvv, task->numvar));
    step(DVIOLBARVAR, db, most(dbv, task->numbarvar));
    // Runs on every path past the allocations, after the steps have taken their maxima from the
    // arrays.
    for (double *a : {dbv, dvv, dcv, pbarvar, pvar, pcon}) ZOLMABUF_FREE(task, a);
  }

private:
  zlmtaskt *task_;
  int32_t k_;
  double *const *out_;
  int32_t r_ = ZLM_RES_OK;
};

// The largest of f(i) over n items, computed into a scratch array.
template <class F>
int32_t largestof(zlmtaskt *task, int64_t n, F f, double *v)
{
  // With no items v is not written, so the caller must have set it. It comes from step(), which
  // starts it at 0, and the measure is then 0.
  if (n <= 0) return ZLM_RES_OK;
  int32_t r = ZLM_RES_OK;
  double *all = ZOLMABUF_ALLOC(task, n, double, &r);
  // f must fill all n entries or return a failure; the maximum is only taken when it succeeds.
  if (r == ZLM_RES_OK) r = f(all);
  if (r == ZLM_RES_OK) *v = largest(task, n, all);
  ZOLMABUF_FREE(task, all);
  return r;
}

// The largest distance from an integer variable's value to its nearest integer. For 2.7 the two
// distances are 0.7 and 0.3, so it counts 0.3; for -1.25 they are 0.75 and 0.25, so it counts
// 0.25. An exact integer has equal floor and ceiling and gives 0, as does a task without integer
// variables.
double integrality(const zlmtaskt *task, const double *x)
{
  double most = 0.0;
  for (int32_t j = 0; j < task->numvar; ++j)
    if (zolmadat_getvartype(task, j) == ZLM_VAR_TYPE_INT)
      most = std::fmax(most, std::fmin(x[j] - std::floor(x[j]), std::ceil(x[j]) - x[j]));
  return most;
}

// Runs over every cone of the task, with the same choice of vector and sign as cones() makes for a
// list. The first cone that fails ends the measure.
int32_t conemeasure(zlmtaskt *task, int32_t k, bool primal, double *v)
{
  const double *vector = primal ? zolmasol_getxx(task, k) : zolmasol_getsnx(task, k);
  const double t = primal ? 1.0 : sensefactor(task);
  return largestof(
      task, task->numcone,
      [&](double *all) {
        for (int32_t c = 0; c < task->numcone; ++c)
          if (const int32_t r = zolmasol_coneviolation(task, c, primal, t, vector, all + c))
            return r;
        return int32_t{ZLM_RES_OK};
      },
      v);
}

// Both forms of the solution information; the new one adds the ACC and DJC
// measures, first brings barx and bars of the interior solution to the
// task's packed length, and returns an objective's failure at once.
int32_t solutioninfo(zlmtaskt *task, int32_t k, bool newform, double *const *out)
{
  // Built before the checks so that the outputs are already 0 if one of them refuses the call.
  infojob job(task, k, out);
  if (const int32_t r = zolmadat_checkreadtask(task)) return r;
  if (const int32_t r = checktype(task, k)) return r;
  if (const int32_t r = zolmadat_checkmixedconicnl(task)) return r;
  if (const int32_t r = checkdefined(task, k)) return r;
  // This must come before anything is evaluated, so that the objectives and the measures see barx
  // and bars at the length the task has now.
  if (newform)
    if (const int32_t r = zolmasol_syncbarx(task, k)) return r;
  const bool itr = k == ZLM_SOL_ITR, itg = k == ZLM_SOL_ITG, duals = zolmasol_hasduals(k);
  double pobj = 0.0, dobj = 0.0;
  // Both objectives are evaluated even when neither is asked for, because their failure decides
  // how the call ends.
  const int32_t rp = zolmasol_primalobj(task, k, &pobj);
  const int32_t rd = rp == ZLM_RES_OK && duals ? zolmasol_dualobj(task, k, &dobj) : ZLM_RES_OK;
  // In the new form an objective's failure returns with the outputs still at 0. The old form goes
  // on, so its later measures become -1.
  if (newform && (rp != ZLM_RES_OK || rd != ZLM_RES_OK)) return rp ? rp : rd;
  // The value is already known, so the step only passes on the stored result and code, and gets
  // the -1 on failure from step().
  job.step(POBJ, true, [&](double *v) {
    *v = pobj;
    return rp;
  });
  job.step(DOBJ, duals, [&](double *v) {
    *v = dobj;
    return rd;
  });
  // A step that is not asked for never runs its function, so without this note an objective's
  // failure would be lost when the caller passed null for that objective. It must come before the
  // item measures so that they see the failure.
  job.note(rp ? rp : rd);
  // The flags say, in order, when the primal barvar, the dual constraint and variable, and the
  // dual barvar measures apply.
  job.itemmeasures(itr || itg, duals, itr);
  job.step(PVIOLCONE, itr || itg, [&](double *v) { return conemeasure(task, k, true, v); });
  const int64_t numacc = zolmaacc_getnumacc(task), numdjc = zolmadjc_getnumdjc(task);
  if (newform) {
    // The whole range is requested with a null list and the full count, where ZLM_getpviolacc
    // passes the caller's indices.
    job.step(PVIOLACC, itr || itg, [&](double *v) {
      return largestof(task, numacc,
                       [&](double *all) {
                         return zolmasol_accviolations(task, k, numacc, nullptr, all);
                       },
                       v);
    });
    job.step(PVIOLDJC, itg, [&](double *v) {
      return largestof(task, numdjc,
                       [&](double *all) {
                         return zolmasol_djcviolations(task, k, numdjc, nullptr, all);
                       },
                       v);
    });
  }
  // Only the interior solution is measured, in line with cones(), which refuses the dual violation
  // for the integer and basic solutions.
  job.step(DVIOLCONE, itr, [&](double *v) { return conemeasure(task, k, false, v); });
  if (newform)
    job.step(DVIOLACC, itr, [&](double *v) {
      return largestof(task, numacc,
                       [&](double *all) {
                         return zolmasol_accdualviolations(task, numacc, nullptr, all);
                       },
                       v);
    });
  // This does not go through step(): it needs nothing but xx and cannot fail, so it is given its
  // true value even when an earlier measure failed.
  if (itg && out[PVIOLITG]) *out[PVIOLITG] = integrality(task, zolmasol_getxx(task, k));
  return job.result();
}

}  // namespace

ZLMrescodee ZLM_getsolutioninfo(ZLMtask_t task, ZLMint32t whichsol, ZLMrealt *pobj,
                                ZLMrealt *pviolcon, ZLMrealt *pviolvar, ZLMrealt *pviolbarvar,
                                ZLMrealt *pviolcone, ZLMrealt *pviolitg, ZLMrealt *dobj,
                                ZLMrealt *dviolcon, ZLMrealt *dviolvar, ZLMrealt *dviolbarvar,
                                ZLMrealt *dviolcone)
{
  // The null entries stand for the ACC, DJC and dual ACC measures, which this form has no
  // arguments for. The positions follow the measure enum.
  double *const out[NUMMEASURES] = {pobj, pviolcon, pviolvar, pviolbarvar, pviolcone, nullptr,
                                    nullptr, pviolitg, dobj, dviolcon, dviolvar, dviolbarvar,
                                    dviolcone, nullptr};
  return solutioninfo(task, whichsol, false, out);
}

ZLMrescodee ZLM_getsolutioninfonew(ZLMtask_t task, ZLMint32t whichsol, ZLMrealt *pobj,
                                   ZLMrealt *pviolcon, ZLMrealt *pviolvar, ZLMrealt *pviolbarvar,
                                   ZLMrealt *pviolcone, ZLMrealt *pviolacc, ZLMrealt *pvioldjc,
                                   ZLMrealt *pviolitg, ZLMrealt *dobj, ZLMrealt *dviolcon,
                                   ZLMrealt *dviolvar, ZLMrealt *dviolbarvar,
                                   ZLMrealt *dviolcone, ZLMrealt *dviolacc)
{
  double *const out[NUMMEASURES] = {pobj, pviolcon, pviolvar, pviolbarvar, pviolcone, pviolacc,
                                    pvioldjc, pviolitg, dobj, dviolcon, dviolvar, dviolbarvar,
                                    dviolcone, dviolacc};
  return solutioninfo(task, whichsol, true, out);
}

// ---- Norms --------------------------------------------------------------------------------

namespace {

// Common checks of the norm functions and of getsolution. None of them writes an output before
// this succeeds.
int32_t normframe(zlmtaskt *task, int32_t whichsol)
{
  if (const int32_t r = zolmadat_checkreadtask(task)) return r;
  if (const int32_t r = checktype(task, whichsol)) return r;
  return checkdefined(task, whichsol);
}

// A null vector counts as one with norm 0, so an output asked for is always set.
void setnorm(zlmtaskt *task, double *out, int64_t n, const double *x)
{
  if (out) *out = x ? largest(task, n, x) : 0.0;
}

}  // namespace

ZLMrescodee ZLM_getprimalsolutionnorms(ZLMtask_t task, ZLMint32t whichsol, ZLMrealt *nrmxc,
                                       ZLMrealt *nrmxx, ZLMrealt *nrmbarx)
{
  if (const int32_t r = normframe(task, whichsol)) return r;
  // The barx norm runs over the length reported by zolmasol_getbarlen, so the stored vector is
  // brought to the packed length before it is read.
  if (const int32_t r = zolmasol_syncbarx(task, whichsol)) return r;
  setnorm(task, nrmxc, task->numcon, zolmasol_getxc(task, whichsol));
  setnorm(task, nrmxx, task->numvar, zolmasol_getxx(task, whichsol));
  setnorm(task, nrmbarx, zolmasol_getbarlen(task, whichsol), zolmasol_getbarx(task, whichsol));
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getdualsolutionnorms(ZLMtask_t task, ZLMint32t whichsol, ZLMrealt *nrmy,
                                     ZLMrealt *nrmslc, ZLMrealt *nrmsuc, ZLMrealt *nrmslx,
                                     ZLMrealt *nrmsux, ZLMrealt *nrmsnx, ZLMrealt *nrmbars)
{
  // There is no refusal for a type without duals here, unlike in ZLM_getdualobj.
  if (const int32_t r = normframe(task, whichsol)) return r;
  const int32_t k = whichsol, m = task->numcon, n = task->numvar;
  setnorm(task, nrmy, m, zolmasol_gety(task, k));
  setnorm(task, nrmslc, m, zolmasol_getslc(task, k));
  setnorm(task, nrmsuc, m, zolmasol_getsuc(task, k));
  setnorm(task, nrmslx, n, zolmasol_getslx(task, k));
  setnorm(task, nrmsux, n, zolmasol_getsux(task, k));
  setnorm(task, nrmsnx, n, zolmasol_getsnx(task, k));
  setnorm(task, nrmbars, zolmasol_getbarlen(task, k), zolmasol_getbars(task, k));
  // The ACC duals count towards nrmy: if the largest entry is 2 in y and 5 in the doty of some
  // ACC, nrmy becomes 5. It must follow the setnorm call for y, which would otherwise overwrite
  // the result.
  if (nrmy && zolmasol_hasconic(k))
    for (int64_t i = 0; i < zolmaacc_getnumacc(task); ++i)
      *nrmy = std::fmax(*nrmy, largest(task, zolmaacc_getdim(task, i),
                                       zolmasol_getdoty(task, k, i)));
  return ZLM_RES_OK;
}

// ---- Whole solution ----------------------------------------------------------------------------

namespace {

// Copies nothing when the caller did not ask for the vector, when the source is null or when n is
// 0. In the last two cases dst keeps its old contents, so it is not zeroed.
template <class T>
void copyout(const T *src, int32_t n, T *dst)
{
  if (dst && src && n > 0) std::copy_n(src, n, dst);
}

// No array lengths are passed in, so the caller must provide numcon entries for the constraint
// vectors, numvar for the variable vectors and numcone for skn. Any output may be null.
int32_t getsolution(zlmtaskt *task, int32_t k, int32_t *prosta, int32_t *solsta, int32_t *skc,
                    int32_t *skx, int32_t *skn, double *xc, double *xx, double *y, double *slc,
                    double *suc, double *slx, double *sux, double *snx)
{
  if (const int32_t r = normframe(task, k)) return r;
  const int32_t m = task->numcon, n = task->numvar;
  if (prosta) *prosta = zolmasol_getprosta(task, k);
  if (solsta) *solsta = zolmasol_getsolsta(task, k);
  copyout(zolmasol_getskc(task, k), m, skc);
  copyout(zolmasol_getskx(task, k), n, skx);
  // skn is only fetched for types with conic parts; for the others the caller's array is left as
  // it was.
  if (zolmasol_hasconic(k)) copyout(zolmasol_getskn(task, k), task->numcone, skn);
  copyout(zolmasol_getxc(task, k), m, xc);
  copyout(zolmasol_getxx(task, k), n, xx);
  copyout(zolmasol_gety(task, k), m, y);
  copyout(zolmasol_getslc(task, k), m, slc);
  copyout(zolmasol_getsuc(task, k), m, suc);
  copyout(zolmasol_getslx(task, k), n, slx);
  copyout(zolmasol_getsux(task, k), n, sux);
  copyout(zolmasol_getsnx(task, k), n, snx);
  return ZLM_RES_OK;
}

}  // namespace

ZLMrescodee ZLM_getsolution(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t *problemsta,
                            ZLMint32t *solutionsta, ZLMint32t *skc, ZLMint32t *skx,
                            ZLMint32t *skn, ZLMrealt *xc, ZLMrealt *xx, ZLMrealt *y,
                            ZLMrealt *slc, ZLMrealt *suc, ZLMrealt *slx, ZLMrealt *sux,
                            ZLMrealt *snx)
{
  return getsolution(task, whichsol, problemsta, solutionsta, skc, skx, skn, xc, xx, y, slc, suc,
                     slx, sux, snx);
}

ZLMrescodee ZLM_getsolutionnew(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t *problemsta,
                               ZLMint32t *solutionsta, ZLMint32t *skc, ZLMint32t *skx,
                               ZLMint32t *skn, ZLMrealt *xc, ZLMrealt *xx, ZLMrealt *y,
                               ZLMrealt *slc, ZLMrealt *suc, ZLMrealt *slx, ZLMrealt *sux,
                               ZLMrealt *snx, ZLMrealt *doty)
{
  // The common part runs all the checks, so doty is not touched when the solution is refused.
  if (const int32_t r = getsolution(task, whichsol, problemsta, solutionsta, skc, skx, skn, xc,
                                    xx, y, slc, suc, slx, sux, snx))
    return r;
  // For a type without conic parts the call still succeeds and doty is left unwritten.
  if (doty && zolmasol_hasconic(whichsol)) zolmasol_packdoty(task, whichsol, doty);
  return ZLM_RES_OK;
}
