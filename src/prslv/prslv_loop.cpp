// Stage "Check problem": the main loop of presolve. Sweeps of passes
// (bound improvement, doubleton variable chains, the affine conic stage,
// duplicate constraints and variables) repeat while a sweep frees or fixes
// more than 100 constraints or variables; between sweeps the dependency
// check runs once and the eliminator a limited number of times; the loop
// may ask its caller to dualize (37), fold (38) or both (39); a short final
// stage relaxes implied bounds and removes empty constraints and variables.
#include <cstdint>

#include "cpub/sysenv.h"
#include "prslv/afcoco.h"
#include "prslv/checkcon.h"
#include "prslv/prslv_acc.h"
#include "prslv/prslv_passes.h"
#include "prslv/reduce.h"

namespace {

enum : int32_t { STAGE_CHECKPRO = 4 };

// Free constraints and fixed variables at a point of the loop.
struct Snapshot {
  int32_t freed, fixed;
};

Snapshot snap(const prslv_stats *stats)
{
  return {stats->free_con_after, stats->fixed_var_after};
}

// The loop's state for one call.
struct Loop {
  const prslv_settings *settings;
  prslv *p;
  prslv_sol *sol;
  prslv_stats *stats;
  prslv_work *work;
  spmatt *acolt;
  stkbuft *stkbuf;
  void *handle;
  prslv_progressfunc fn;
  int32_t sweep = 0;
  int32_t relax_mode = 0;
  bool elim_ok = true;
  bool dualize_pending = false;
  bool fold_pending = false;
};

bool has_acc(const prslv *p)
{
  return p->acc != nullptr && p->acc->count > 0;
}

// Whether the dual is worth solving: many more active constraints than
// variables that matter.
bool want_dual(const Loop &L)
{
  const prslv *p = L.p;
  int64_t k = 0;
  for (int32_t j = 0; j < p->numvar; ++j) {
    int32_t nz = L.work->varnz[j];
    if (p->bkx[j] == BK_FX || nz <= 0 || (p->bkx[j] == BK_RA && nz == 1)) continue;
    ++k;
  }
  return int64_t{p->numcon} - L.stats->free_con_after > 8 * k;
}

// The dualize and fold decision; 0 when the loop goes on.
int32_t dualize_or_fold(Loop &L)
{
  const prslv_settings *st = L.settings;
  bool dual = false;
  if (L.dualize_pending) {
    L.dualize_pending = false;
    if (st->dualize_mode >= 2) return PRSLV_DUALIZE;
    dual = want_dual(L);
  }
  if (L.fold_pending) {
    L.fold_pending = false;
    if (st->fold_mode >= 2) return dual ? PRSLV_DUALIZE : PRSLV_FOLD;
    int32_t found = 0;
    int32_t space = prslv_pass_fold_check(st, L.p, L.stats, L.work, &found);
    found = found && L.stats->status == 0;
    if (dual && found) return PRSLV_DUALIZE_FOLD;
    if (dual) return PRSLV_DUALIZE;
    if (found) return PRSLV_FOLD;
    return space ? PRSLV_SPACE : 0;
  }
  return dual ? PRSLV_DUALIZE : 0;
}

// One iteration's passes after the bound improvement (steps 3.3 to 3.8);
// leave is set when the iterations end with the answer.
int32_t iteration_passes(Loop &L, const Snapshot &A, Snapshot *B, bool *leave)
{
  const prslv_settings *st = L.settings;
  prslv *p = L.p;
  prslv_stats *stats = L.stats;
#define PASS_ARGS st, p, L.sol, stats, L.work, L.acolt, L.stkbuf, L.handle, L.fn
  int32_t x = 0;
  if (L.sweep > 0) {
    if (!L.dualize_pending && !L.fold_pending) x = prslv_pass_column(PASS_ARGS);
    *B = snap(stats);
    if (B->freed - A.freed < 100 && B->fixed - A.fixed < 100) {
      *leave = true;
      return x;
    }
    if (x) return x;
  } else {
    *B = snap(stats);
  }
  if (stats->status) return 0;
  x = prslv_pass_check_acc(PASS_ARGS);
  if (stats->free_con_after == p->numcon) {
    *leave = true;
    return x;
  }
  if (x || stats->status) return x;
  x = prslv_pass_dupcon(PASS_ARGS);
  if (x || stats->status) return x;
  x = prslv_pass_dupvar(PASS_ARGS);
  if (x || stats->status) return x;
  if (p->numbarvar > 0) return prslv_pass_column(PASS_ARGS);
  if (!has_acc(p)) {
    x = dualize_or_fold(L);
    if (x) return x;
  }
  if (stats->status) return 0;
  return prslv_pass_column(PASS_ARGS);
#undef PASS_ARGS
}

// The iterations of one sweep (step 3); sweep_progress collects whether one
// of them freed or fixed more than 100.
int32_t iterations(Loop &L, bool *sweep_progress)
{
  prslv_stats *stats = L.stats;
  int32_t x = 0;
  for (;;) {
    if (stats->status) return 0;
    Snapshot A = snap(stats), B = A;
    bool leave = false;
    x = prslv_pass_improve_bounds(L.settings, L.relax_mode, L.p, L.sol, stats, L.work, L.acolt,
                                  L.stkbuf, L.handle, L.fn);
    prslv_check_resp(L.p->sysenv, x);
    if (x)
      B = snap(stats);
    else
      x = iteration_passes(L, A, &B, &leave);
    prslv_check_resp(L.p->sysenv, x);
    if (leave) return x;
    Snapshot now = snap(stats);
    bool big = now.freed - B.freed > 100 || now.fixed - B.fixed > 100;
    *sweep_progress = *sweep_progress || big;
    if (x) return x;
    if (stats->status == 0) x = prslv_event(L.p, L.handle, L.fn, PRSLV_EVENT_HEARTBEAT, stats);
    if (!(big && x == 0)) return x;
  }
}

// The eliminator between sweeps (step 4.4).
int32_t eliminator(Loop &L)
{
  const prslv_settings *st = L.settings;
  prslv_stats *stats = L.stats;
  int32_t limit = st->elim_max_num_tries < 0 ? 2 : st->elim_max_num_tries;
  if (stats->status || stats->elim_runs >= limit || !L.elim_ok) {
    L.elim_ok = false;
    return 0;
  }
  int32_t dotry = 0, nd = 0, nf = 0;
  int32_t x = prselim_try(st, L.p, L.work, L.acolt, &dotry, &nd, &nf, L.stkbuf);
  if (x || stats->status || !dotry) {
    L.elim_ok = false;
    return x;
  }
  int32_t f0 = stats->free_con_after;
  x = prslv_eliminate(__FILE__, __LINE__, st, L.p, L.sol, stats, L.work, L.acolt, L.stkbuf,
                      L.handle, L.fn);
  L.elim_ok = x || stats->status ? true : stats->free_con_after - f0 > 100;
  return x;
}

// Step 5: implied bounds relaxed, duplicate variables, empty constraints
// and variables.
int32_t final_stage(Loop &L)
{
  const prslv_settings *st = L.settings;
  prslv *p = L.p;
  prslv_stats *stats = L.stats;
  sysenvt *env = p->sysenv;
  int32_t x = 0;
  // Fixings of the last sweep may have pinned a root of a quadratic or
  // rotated quadratic ACC at zero after the ACC stage ran; the cone goes
  // with its tail.
  if (has_acc(p)) x = prslv_acc_quad_zero_roots(st, p, L.sol, stats, L.work);
  if (x || stats->status) return x;
  if (st->relax_bounds && !st->keep_primal && !st->keep_dual)
    x = prslv_simple_relax(st, p, L.sol, stats, L.work);
  if (x || stats->status) return x;
  x = prslv_pass_dupvar(st, p, L.sol, stats, L.work, L.acolt, L.stkbuf, L.handle, L.fn);
  if (x || stats->status) return x;
  x = prslv_empty_cons(st, p, L.sol, stats, L.work);
  prslv_check_resp(env, x);
  if (x || stats->status) return x;
  x = prslv_empty_vars(st, p, L.sol, stats, L.work);
  prslv_check_resp(env, x);
  return x;
}

// The sweeps (steps 2 to 4); final is set when the final stage follows.
int32_t sweeps(Loop &L, bool *final)
{
  const prslv_settings *st = L.settings;
  prslv_stats *stats = L.stats;
  *final = false;
  for (;;) {
    if (stats->status) return 0;
    bool sweep_progress = false;
    bool lindep_pending = st->lindep_use && stats->num_lindep_checks <= 0;
    int32_t x = iterations(L, &sweep_progress);
    if (L.sweep > 0 && !sweep_progress) {
      if (x) return x;
      x = stats->status == 0 ? prslv_event(L.p, L.handle, L.fn, PRSLV_EVENT_HEARTBEAT, stats) : 0;
      *final = x == 0;
      return x;
    }
    Snapshot C = snap(stats);
    if (x == 0 && stats->status == 0 && lindep_pending &&
        stats->free_con_after < stats->numcon_before) {
      x = prslv_pass_lindep(st, L.p, L.sol, stats, L.work, L.acolt, L.stkbuf, L.handle, L.fn);
      prslv_check_resp(L.p->sysenv, x);
    }
    if (x == 0) x = eliminator(L);
    if (x == 0 && L.relax_mode == 0 && st->relax_bounds) {
      L.relax_mode = 1;
      sweep_progress = true;
    }
    Snapshot now = snap(stats);
    bool progress = now.freed > C.freed || now.fixed - C.fixed > 100 || sweep_progress;
    if (x) return x;
    if (stats->status == 0) x = prslv_event(L.p, L.handle, L.fn, PRSLV_EVENT_HEARTBEAT, stats);
    if (progress) {
      L.sweep += 1;
      if (x == 0) continue;
      return x;
    }
    if (x) return x;
    if (stats->status) return 0;
    *final = true;
    return 0;
  }
}

}  // namespace

int32_t prslv_main_loop(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                        prslv_stats *stats, prslv_work *work, spmatt *acolt, stkbuft *stkbuf,
                        void *handle, prslv_progressfunc fn)
{
  systimert timer{};
  prslv_log_begin(settings, p, "Check problem", &timer);
  prslv_stage_begin(p, settings, stats, STAGE_CHECKPRO, &timer);
  Loop L{settings, p, sol, stats, work, acolt, stkbuf, handle, fn};
  L.dualize_pending = settings->dualize_mode > 0;
  L.fold_pending = settings->fold_mode > 0;
  bool final = false;
  int32_t code = sweeps(L, &final);
  if (final && code == 0 && stats->status == 0) code = final_stage(L);
  prslv_stage_end(p, settings, stats, sol, STAGE_CHECKPRO, &timer);
  prslv_log_end(settings, p, stats, "Check problem", code, &timer);
  return code;
}
