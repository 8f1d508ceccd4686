// The folding path of the LO driver: the top level's presolved problem
// handed to the folding record; when it folds, the folded problem becomes
// a new level, presolved once more, whose solutions are lifted back by the
// same record. A problem that does not fold is presolved once more as a
// plain copy (the re-presolved level).
#include <vector>

#include "cpub/osutil.h"
#include "cpub/sysenv.h"
#include "lo/presolvedlo.h"
#include "prslv/foldlo.h"
#include "zolma.h"
#include "zolma/drivers/zolmalo.h"
#include "zolma/drivers/zolmalo_private.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmatask.h"

namespace {

// Turns a foldlo result into a task code: 0 is success, 1 is reported as out of space, and
// anything else ends in the fatal handler. Callers pass their own line number so that the report
// names the call that failed, not this helper.
int32_t foldcode(zlmtaskt *task, int line, int32_t r)
{
  if (r == 0) return ZLM_RES_OK;
  if (r == 1) return resreport_err_space(__FILE__, line, task);
  sysenv_fatal(task->sys, __FILE__, line, "line: %d foldlo_resp: %d\n", line, r);
}

// Runs before the result of foldlo_run is checked, so the task gets its statistics even when the
// problem did not fold or the run failed.
void storefoldinfo(zlmtaskt *task, const foldlot *f)
{
  task->dinf[ZLM_DINF_FOLDING_TIME] = foldlo_getdoustat(f, 0);
  task->dinf[ZLM_DINF_FOLDING_FACTOR] = foldlo_getdoustat(f, 9);
  // Reduced to 1 or 0 here; the raw status value is kept separately in iinfprivate.
  task->iinf[ZLM_IINF_FOLDING_APPLIED] = foldlo_getintstat(f, 4) == FOLDLO_STATUS_APPLIED;
  task->dinfprivate[ZOLMA_PDINF_FOLDING_FACTOR_NNZ] = foldlo_getdoustat(f, 10);
  task->iinfprivate[ZOLMA_PIINF_FOLDING_NUMVAR_BEFORE] = foldlo_getintstat(f, 0);
  task->iinfprivate[ZOLMA_PIINF_FOLDING_NUMVAR_AFTER] = foldlo_getintstat(f, 2);
  task->iinfprivate[ZOLMA_PIINF_FOLDING_NUMCON_BEFORE] = foldlo_getintstat(f, 1);
  task->iinfprivate[ZOLMA_PIINF_FOLDING_NUMCON_AFTER] = foldlo_getintstat(f, 3);
  task->iinfprivate[ZOLMA_PIINF_FOLDING_STATUS] = foldlo_getintstat(f, 4);
  task->liinfprivate[ZOLMA_PLIINF_FOLDING_NNZ_BEFORE] = foldlo_getlintstat(f, 0);
  task->liinfprivate[ZOLMA_PLIINF_FOLDING_NNZ_AFTER] = foldlo_getlintstat(f, 1);
  task->liinfprivate[ZOLMA_PLIINF_FOLDING_NNZ_TOUCHED] = foldlo_getlintstat(f, 2);
}

// Pushes a level over a new presolved object of the given capacities.
lolevelt &pushlevel(zlmtaskt *task, lodrivert &ctx, int32_t kind, int32_t m, int32_t n, int64_t nz)
{
  // The bound is checked before the slot is taken, and the level below is fetched before numlevels
  // grows, since its sign and form are still to be copied.
  SYSENV_ASSERT(task->sys, ctx.numlevels < LO_MAX_LEVELS);
  const lolevelt &below = ctx.top();
  lolevelt &level = ctx.levels[ctx.numlevels++];
  level.sign = below.sign;
  // A plain copy stays in the form of the level below, primal or dual, while a folded level starts
  // with the flag cleared.
  level.dualized = kind == LO_LEVEL_REPRESOLVED ? below.dualized : 0;
  level.solved = 0;
  level.kind = kind;
  // The level is already counted when creation fails, so callers must test level.plo for null
  // before loading anything into it.
  level.plo = presolvedlo_create(task->sys, task->bufa, task->bufb, task->math, m, n, nz);
  return level;
}

// Shared last step of both paths, to be called once the level's problem is fully loaded. The zero
// limit on reductions is put after the general settings so that it has the last word.
int32_t presolvenew(zlmtaskt *task, lodrivert &ctx, lolevelt &level, int32_t *dual, int32_t *fold)
{
  lo_presolve_settings(task, level.plo, 1, 1);
  if (ctx.noreduce) presolvedlo_putipar(level.plo, PRESOLVEDLO_IPAR_MAX_NUM_REDUCTIONS, 0);
  return lo_presolve_level(task, level, dual, fold);
}

}  // namespace

void lo_freefold(zlmtaskt *, std::unique_ptr<lofoldt> &rec) { rec.reset(); }

// Copies the top problem into a folding record, runs it, and pushes a level only if it folded.
// With *applied still 0 and an OK code, the levels are unchanged and the caller may take another
// path.
int32_t lo_fold(zlmtaskt *task, lodrivert &ctx, int32_t *applied)
{
  *applied = 0;
  // Kept from before the push: afterwards ctx.top() is the new level, while the objective constant
  // must still be read from this one.
  const presolvedlo *top = ctx.top().plo;
  const int32_t m = presolvedlo_getnumcon(top), n = presolvedlo_getnumvar(top);
  const int64_t nz = presolvedlo_getnumanz(top);
  auto rec = std::make_unique<lofoldt>();
  rec->fold = foldlo_create(task->sys, task->math, m, n, nz + m);
  foldlot *f = rec->fold;
  if (!f) return resreport_err_space(__FILE__, __LINE__, task);
  // A column has at most m entries; the extra slot keeps the buffers nonempty when m is 0.
  std::vector<int32_t> sub(m + 1);
  std::vector<double> val(m + 1);
  int32_t r = 0;
  // Rows go in first because the columns refer to them by index. Both loops stop at the first
  // nonzero code, which foldcode then sees unchanged.
  for (int32_t i = 0; i < m && r == 0; ++i) r = foldlo_addrow(f, presolvedlo_getb(top, i));
  for (int32_t j = 0; j < n && r == 0; ++j) {
    int32_t cnt = 0;
    presolvedlo_getcol(top, j, &cnt, sub.data(), val.data());
    r = foldlo_addcol(f, presolvedlo_getc(top, j), cnt, sub.data(), val.data(),
                      presolvedlo_getblx(top, j), presolvedlo_getbux(top, j));
  }
  if (const int32_t code = foldcode(task, __LINE__, r)) return code;
  // The clock starts after the copy is loaded, so the time covers setting the parameters, the run
  // and storing its statistics.
  const int64_t t = osutil_now();
  lo_logcallbackcode(task, ZLM_CALLBACK_BEGIN_FOLDING);
  foldlo_putdouparam(f, FOLDLO_DPAR_TOL_EQ, zolmatask_getdou(task, ZLM_DPAR_FOLDING_TOL_EQ));
  foldlo_putintparam(f, FOLDLO_IPAR_IGNORE_FACTOR_LIMIT, 1);
  foldlo_putintparam(f, FOLDLO_IPAR_MIRROR_UPPER, 0);
  int32_t folded = 0;
  r = foldlo_run(f, &folded);
  storefoldinfo(task, f);
  task->dinfprivate[ZOLMA_PDINF_CURRENT_FOLDING_TIME] = osutil_tickstosec(osutil_elapsed(t));
  // Sent before the result is examined, so the begin callback gets its matching end on failure
  // too.
  lo_logcallbackcode(task, ZLM_CALLBACK_END_FOLDING);
  if (const int32_t code = foldcode(task, __LINE__, r)) return code;
  // Returning here destroys rec, and the folding record with it, as no level has taken it over.
  if (!folded) return ZLM_RES_OK;
  const int32_t fm = foldlo_getnumfoldedrows(f), fn = foldlo_getnumfoldedcols(f);
  lolevelt &level = pushlevel(task, ctx, LO_LEVEL_FOLDED, fm, fn, foldlo_countfoldednz(f));
  // Moves ownership only: f still points to the same record and stays usable below. Doing this
  // before the null test ties the record to its level even if creation failed.
  level.fold = std::move(rec);
  if (!level.plo) return resreport_err_space(__FILE__, __LINE__, task);
  *applied = 1;
  sub.assign(fm + 1, 0);
  val.assign(fm + 1, 0.0);
  // r is known to be 0 here, since foldcode has returned on any other value, so it can be reused
  // for the presolvedlo calls.
  for (int32_t i = 0; i < fm && r == 0; ++i)
    r = presolvedlo_appendrhs(level.plo, foldlo_getfoldedrhs(f, i));
  for (int32_t j = 0; j < fn && r == 0; ++j) {
    const int32_t cnt = foldlo_getfoldedcol(f, j, sub.data(), val.data());
    r = presolvedlo_appendcol(level.plo, foldlo_getfoldedcost(f, j), cnt, sub.data(), val.data(),
                              foldlo_getfoldedlower(f, j), foldlo_getfoldedupper(f, j));
  }
  // The folded problem carries the constant of the problem below, so that
  // its objective values are those of the task.
  if (r == 0) r = presolvedlo_putcfix(level.plo, presolvedlo_getcfix(top));
  if (const int32_t code = lo_presolvedlo_code(__LINE__, task, r)) return code;
  // Must follow the last read of the folded rows and columns. The record itself lives on in
  // level.fold, because lo_unfoldsolution needs it to lift solutions back.
  foldlo_dropdata(f);
  int32_t dual = 0, fold = 0;
  const int32_t p = presolvenew(task, ctx, level, &dual, &fold);
  // A folded level must not ask to be dualized or folded again; lo_represolve instead hands both
  // answers to its caller.
  SYSENV_ASSERT(task->sys, dual == 0 && fold == 0);
  return p;
}

// Loads an unchanged copy of the top problem into a new level and presolves that. If the top level
// is already solved it returns OK without writing *dual or *fold, so the caller must set them
// beforehand.
int32_t lo_represolve(zlmtaskt *task, lodrivert &ctx, int32_t *dual, int32_t *fold)
{
  SYSENV_ASSERT(task->sys, ctx.numlevels > 0);
  if (ctx.top().solved) return ZLM_RES_OK;
  const presolvedlo *top = ctx.top().plo;
  const int32_t m = presolvedlo_getnumcon(top), n = presolvedlo_getnumvar(top);
  const int64_t nz = presolvedlo_getnumanz(top);
  // Reserves room beyond the copied entries: with m = 100, n = 200 and nz = 800 this gives 800 +
  // 600 + 100 = 1500. Widening m first keeps m + n from overflowing 32 bits.
  lolevelt &level =
      pushlevel(task, ctx, LO_LEVEL_REPRESOLVED, m, n, nz + 2 * (int64_t{m} + n) + nz / 8);
  if (!level.plo) return resreport_err_space(__FILE__, __LINE__, task);
  std::vector<int32_t> sub(m + 1);
  std::vector<double> val(m + 1);
  int32_t r = 0;
  for (int32_t i = 0; i < m && r == 0; ++i)
    r = presolvedlo_appendrhs(level.plo, presolvedlo_getb(top, i));
  for (int32_t j = 0; j < n && r == 0; ++j) {
    int32_t cnt = 0;
    presolvedlo_getcol(top, j, &cnt, sub.data(), val.data());
    r = presolvedlo_appendcol(level.plo, presolvedlo_getc(top, j), cnt, sub.data(), val.data(),
                              presolvedlo_getblx(top, j), presolvedlo_getbux(top, j));
  }
  if (r == 0) r = presolvedlo_putcfix(level.plo, presolvedlo_getcfix(top));
  if (const int32_t code = lo_presolvedlo_code(__LINE__, task, r)) return code;
  return presolvenew(task, ctx, level, dual, fold);
}

// Goes back in two steps: postsolve undoes the presolve of the folded problem, then the folding
// record spreads that solution over the rows and columns of the problem below. If postsolve fails,
// out is left untouched.
int32_t lo_unfoldsolution(zlmtaskt *task, lolevelt &level, int32_t is_basic, losolt &out)
{
  const int64_t t = osutil_now();
  lo_logcallbackcode(task, ZLM_CALLBACK_BEGIN_UNFOLDING);
  const foldlot *f = level.fold->fold;
  losolt folded;
  // Sized by the counts loaded into the level, not by what presolve left, because postsolve writes
  // a solution of the problem as loaded.
  folded.resize(presolvedlo_getnumappendedcon(level.plo), presolvedlo_getnumappendedvar(level.plo));
  const losolt &in = (is_basic ? level.bas : level.itr).sol;
  int32_t r = presolvedlo_postsolve(level.plo, is_basic, in.status, in.con_act_sta.data(),
                                    in.var_act_sta.data(), in.xx.data(), in.y.data(), in.slx.data(),
                                    in.sux.data(), &folded.status, folded.con_act_sta.data(),
                                    folded.var_act_sta.data(), folded.xx.data(), folded.y.data(),
                                    folded.slx.data(), folded.sux.data());
  r = lo_presolvedlo_code(__LINE__, task, r);
  if (r == ZLM_RES_OK) {
    // A basis of the folded problem is none of the given one.
    for (int32_t &s : folded.var_act_sta)
      if (s == LO_ACT_STA_BASIC) s = LO_ACT_STA_PRIMAL_INTERIOR;
    // The record still knows the dimensions from before folding; out must have them before
    // foldlo_unfold writes through its raw pointers.
    out.resize(foldlo_getnumrows(f), foldlo_getnumcols(f));
    foldlo_unfold(f, folded.status, folded.con_act_sta.data(), folded.var_act_sta.data(),
                  folded.xx.data(), folded.y.data(), folded.slx.data(), folded.sux.data(),
                  &out.status, out.con_act_sta.data(), out.var_act_sta.data(), out.xx.data(),
                  out.y.data(), out.slx.data(), out.sux.data());
  }
  // Reached on failure as well, so the time is stored and the end callback sent before the code is
  // returned.
  task->dinfprivate[ZOLMA_PDINF_CURRENT_UNFOLDING_TIME] = osutil_tickstosec(osutil_elapsed(t));
  lo_logcallbackcode(task, ZLM_CALLBACK_END_UNFOLDING);
  return r;
}
