// Settings of the conic front end: defaults, and the conversion into the
// interior-point optimizer's and presolve's own settings records.
#include "intpntlco/intpntco.h"
#include "optimize/optconic.h"

// Fills the front end's settings record with defaults and translates it into the records that the
// interior-point optimizer and presolve read. The defaults replace the whole record, so a caller
// sets its own values afterwards. Both translations first load the target's own defaults and then
// overwrite fields, so a target field with no assignment here keeps its own default. Only the
// optimizer's translation depends on whether the dual is being solved, since primal and dual
// quantities trade places there.
int32_t optconic_setdefaults(optsett *s)
{
  *s = optsett{};
  s->max_iterations = 200;
  s->reserved0 = 0;
  s->reserved1 = 0;
  s->timing_level = 0;
  s->solve_form = 1;
  s->order_method = 0;
  s->order_gp_num_seeds = 0;
  s->fixed_tol_a = 1e-13;
  s->off_col_trh = 30;
  s->scaling = 1;
  s->tol_near_rel = 1.0;
  s->tol_pfeas = 1e-10;
  s->tol_dfeas = 1e-10;
  s->fixed_tol_b = 1e-10;
  s->tol_rel_gap = 1e-8;
  s->tol_mu_red = 1e-8;
  s->tol_infeas = 1e-8;
  s->tol_path = 1e-8;
  s->tol_step_size = 1e-10;
  s->fixed_factor_a = 10.0;
  s->check_flag_a = 0;
  s->check_flag_b = 0;
  s->start_not_constant = 1;
  s->tol_psafe = 1.0;
  s->tol_dsafe = 1.0;
  s->fixed_factor_b = 10.0;
  s->tol_rel_step = 0.9999;
  s->max_num_cor = -1;
  s->presolve_print_level = 0;
  s->presolve_use = 0;
  s->presolve_eliminator_max_num_tries = -1;
  s->presolve_eliminator_max_fill = -1;
  s->presolve_max_num_reductions = -1;
  s->presolve_tol_x = 1e-8;
  s->presolve_tol_primal_infeas_perturbation = 1e-6;
  s->presolve_tol_s = 1e-8;
  s->presolve_tol_aij = 1e-12;
  s->presolve_tol_abs_lindep = 1e-6;
  s->presolve_tol_rel_lindep = 1e-10;
  s->presolve_fixed_tol_a = 1e-8;
  s->presolve_fixed_tol_b = 0.01;
  return 0;
}

void optconic_tooptdat(const optsett *s, int32_t dual_solved, intpntsettingst *o)
{
  optdat_setdefaults(o);
  o->maxiter = s->max_iterations;
  o->loglevel = s->reserved0;
  o->factflag = s->reserved1;
  o->numthreads = s->num_chunks;
  // Values outside 1 to 5 fall back to 0, so both 7 and -1 reach the optimizer as 0.
  o->ordermethod = s->order_method >= 1 && s->order_method <= 5 ? s->order_method : 0;
  o->gpnumseeds = s->order_gp_num_seeds;
  o->dtol1 = s->fixed_tol_a;
  o->offcoltrh = s->off_col_trh;
  o->scaling = s->scaling;
  o->tolnearrel = s->tol_near_rel;
  // The dual's primal residual is the caller's dual residual, so the tolerances cross over. With
  // tol_pfeas 1e-6 and tol_dfeas 1e-9, a dual solve runs with tolpfeas 1e-9 and toldfeas 1e-6.
  o->tolpfeas = dual_solved ? s->tol_dfeas : s->tol_pfeas;
  o->toldfeas = dual_solved ? s->tol_pfeas : s->tol_dfeas;
  o->dtol2 = s->fixed_tol_b;
  o->tolrelgap = s->tol_rel_gap;
  // The dual is solved with its objective negated, so an offset of 5 enters as -5.
  o->objoffset = dual_solved ? -s->obj_offset : s->obj_offset;
  o->tolmured = s->tol_mu_red;
  o->tolinfeas = s->tol_infeas;
  o->tolpath = s->tol_path;
  o->tolstepsize = s->tol_step_size;
  o->dval1 = s->fixed_factor_a;
  o->bflag1 = s->check_flag_a;
  o->bflag2 = s->check_flag_b;
  o->startmode = s->start_not_constant ? 2 : 1;
  // The starting point values cross over for the same reason as the feasibility tolerances, and
  // both pairs must switch together.
  o->startpsafe = dual_solved ? s->tol_dsafe : s->tol_psafe;
  o->startdsafe = dual_solved ? s->tol_psafe : s->tol_dsafe;
  o->dval4 = s->fixed_factor_b;
  o->tolrelstep = s->tol_rel_step;
  o->maxnumcor = s->max_num_cor;
  o->timinglevel = s->timing_level;
  o->blkschur = s->blkschur;
  o->dualsolved = dual_solved != 0;
}

void optconic_topresolve(const optsett *s, prslv_settings *p)
{
  prslv_init_settings(p);
  // Negative levels are clamped to 0 before presolve sees them.
  p->log_level = s->presolve_print_level < 0 ? 0 : s->presolve_print_level;
  p->timing_level = s->timing_level;
  p->lindep_use = s->presolve_lindep_use;
  p->lindep_new = s->presolve_lindep_new;
  p->elim_max_num_tries = s->presolve_eliminator_max_num_tries;
  p->max_stage_passes = s->presolve_max_num_pass;
  p->max_num_reductions = s->presolve_max_num_reductions;
  p->tolx = s->presolve_tol_x;
  p->tols = s->presolve_tol_s;
  p->tol_primal_perturbation = s->presolve_tol_primal_infeas_perturbation;
  p->tolaij = s->presolve_tol_aij;
  p->tol_abs_lindep = s->presolve_tol_abs_lindep;
  p->tol_rel_lindep = s->presolve_tol_rel_lindep;
  p->lindep_tol_abs_pivot = s->presolve_fixed_tol_a;
  p->lindep_tol_rel_pivot = s->presolve_fixed_tol_b;
  p->elim_max_fill = s->presolve_eliminator_max_fill;
  p->lindep_abs_work_trh = s->presolve_lindep_abs_work_trh;
  p->lindep_rel_work_trh = s->presolve_lindep_rel_work_trh;
}
