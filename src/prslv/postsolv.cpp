// The two postsolve drivers: set-up, the pop loop with its dispatch, the
// release and the stage bookkeeping (stage 8 interior, 9 basic; the stage
// time is the time of the run whatever the timing level).
#include "prslv/postsolv.h"

#include "cpub/sysenv.h"
#include "prslv/prslvstk.h"
#include "zolma.h"

namespace {

// Runs the undo steps of presolve over a caller's solution in place. Both drivers fill a context,
// set up the working copies, pop records until the stack is empty, and pass through the same
// closing step whether or not they succeeded. The undo steps share all their state through that
// context, and the first nonzero result ends the run and is returned.
bool iscertificate(int32_t solsta)
{
  return solsta >= ZLM_SOL_STA_PRIM_INFEAS_CER && solsta <= ZLM_SOL_STA_DUAL_ILLPOSED_CER;
}

// Fields not assigned here start as null or zero, including the working copies, so the release in
// finish is well defined even when set-up stops halfway.
prslv_postctx context(const prslv_settings *settings, prslv *p, prslv_stats *stats, int32_t mode,
                      int32_t *skc, int32_t *skx, double *xc, double *xx, double *y, double *slc,
                      double *suc, double *slx, double *sux)
{
  prslv_postctx ctx{};
  ctx.settings = settings;
  ctx.p = p;
  ctx.stats = stats;
  ctx.mode = mode;
  ctx.skc = skc;
  ctx.skx = skx;
  ctx.xc = xc;
  ctx.xx = xx;
  ctx.y = y;
  ctx.slc = slc;
  ctx.suc = suc;
  ctx.slx = slx;
  ctx.sux = sux;
  return ctx;
}

// The clock is read after the copies are released, so the stage time includes that release. A
// failed run is counted and logged like a successful one.
void finish(prslv_postctx *ctx, int32_t stage, const char *title, int32_t result,
            const systimert *start)
{
  prslv_postfree(ctx);
  prslv *p = ctx->p;
  sysenv_timerelapsed(p->sysenv, &ctx->stats->stage_time[stage], nullptr, start);
  ctx->stats->stage_count[stage] += 1;
  prslv_log_end(ctx->settings, p, ctx->stats, title, result, start);
}

int32_t loop_itr(prslv_postctx *ctx)
{
  int32_t type = 0;
  const int32_t *ints = nullptr;
  const double *dbls = nullptr;
  while (prslvstk_pop(ctx->p, &type, &ints, &dbls)) {
    // The status is read again before each record, because an undo can change it through the
    // pointer. Once the factors are zeroed, this loop does not restore them.
    if (iscertificate(*ctx->solsta)) ctx->pf = ctx->df = 0.0;
    prslv_undofunc undo = prslv_undo_lookup(type).itr;
    // A type without an interior undo ends the loop with an ordinary result the caller can handle,
    // unlike in the basic loop.
    if (!undo) return PRSLV_CANNOT_UNDO;
    int32_t r = undo(ctx, type, ints, dbls);
    if (r) return r;
  }
  return PRSLV_OK;
}

int32_t loop_bas(prslv_postctx *ctx)
{
  int32_t type = 0;
  const int32_t *ints = nullptr;
  const double *dbls = nullptr;
  while (prslvstk_pop(ctx->p, &type, &ints, &dbls)) {
    prslv_undofunc undo = prslv_undo_lookup(type).bas;
    // The call below relies on this not returning, since undo is null here.
    if (!undo) sysenv_fatal(ctx->p->sysenv, __FILE__, __LINE__, "Unknown rtype: %d", type);
    int32_t r = undo(ctx, type, ints, dbls);
    if (r) return r;
  }
  return PRSLV_OK;
}

}  // namespace

int32_t prslv_postsolve_itr(const prslv_settings *settings, prslv *p, prslv_stats *stats,
                            int32_t *prosta, int32_t *solsta, int32_t *skc, int32_t *skx,
                            int32_t *statusacc, const int64_t *statusacc_p, double *xc, double *xx,
                            double *y, double *doty, const int64_t *dotystart, double *slc,
                            double *suc, double *slx, double *sux)
{
  static const char *const title = "Postsolve";
  systimert start;
  sysenv_timerstart(p->sysenv, &start);
  prslv_log_begin(settings, p, title, nullptr);
  prslv_postctx ctx = context(settings, p, stats, 0, skc, skx, xc, xx, y, slc, suc, slx, sux);
  // These are the caller's own variables, so a status changed by an undo is visible to the caller.
  ctx.prosta = prosta;
  ctx.solsta = solsta;
  ctx.statusacc = statusacc;
  ctx.statusacc_p = statusacc_p;
  ctx.doty = doty;
  ctx.dotystart = dotystart;
  int32_t result = prslv_postsetup(&ctx, *solsta);
  if (result == PRSLV_OK) {
    // The check needs both affine conic data in the problem and a status array from the caller.
    if (p->acc && statusacc)
      prslv_acc_check_status(__FILE__, __LINE__, p, 1, statusacc, statusacc_p);
    result = prslv_postmemberrows(&ctx);
    if (result == PRSLV_OK) result = loop_itr(&ctx);
    if (result == PRSLV_OK) result = prslv_postmemberduals(&ctx);
    if (result == PRSLV_OK) result = prslv_postfixedduals(&ctx);
    // Runs after any failure in the steps above too, so what they allocated is released on each
    // path once set-up has succeeded.
    prslv_postmemberfree(&ctx);
  }
  finish(&ctx, PRSLV_STAGE_POSTSOLVE, title, result, &start);
  return result;
}

int32_t prslv_postsolve_bas(const prslv_settings *settings, prslv *p, prslv_stats *stats,
                            int32_t prosta, int32_t solsta, int32_t *skc, int32_t *skx, double *xc,
                            double *xx, double *y, double *slc, double *suc, double *slx,
                            double *sux)
{
  static const char *const title = "Postsolve basis";
  systimert start;
  sysenv_timerstart(p->sysenv, &start);
  prslv_log_begin(settings, p, title, nullptr);
  prslv_postctx ctx = context(settings, p, stats, 1, skc, skx, xc, xx, y, slc, suc, slx, sux);
  // The statuses came by value, so the context points at local copies and changes made by an undo
  // do not reach the caller.
  ctx.prosta = &prosta;
  ctx.solsta = &solsta;
  int32_t result = prslv_postsetup(&ctx, solsta);
  if (result == PRSLV_OK) result = loop_bas(&ctx);
  finish(&ctx, PRSLV_STAGE_POSTSOLVE_BAS, title, result, &start);
  return result;
}
