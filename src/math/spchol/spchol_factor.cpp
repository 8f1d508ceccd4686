// Numeric factorization drivers of the sparse Cholesky object: the factor
// pass (diagonals moved into the side slots, child counters set, workers
// run, perturbations copied out), the plain factorization and the bordered
// one with dense border rows and sparse extra columns, and the factorization
// of a range or a list of supernodes, panel by panel with the pass's steps.
//
// Status 0, 1 memory, 3 a pivot not acceptable, 4 a dense kernel failed;
// after a failure the stored values are partly factored and must be loaded
// again. nc above maxnc is fatal.
#include <cstring>

#include "math/spchol/spchol_detail.h"

namespace {

// Does nothing at profile level 0 or below. Callers start the timer under the matching test (level
// 1 or more), so an unstarted timer is not read here. Slot 1 is overwritten with the latest
// elapsed time and its count pinned to 1, while slot 2 accumulates over calls.
void timers_after(spcholt *o, const systimert *timer)
{
  if (o->ipar[SPCHOL_IPAR_PROFILE] <= 0) return;
  systimert elapsed;
  sysenv_timerelapsed(o->env, &elapsed, nullptr, timer);
  sysenv_timercopy(o->env, &o->tinf[1], &elapsed);
  o->tinfcount[1] = 1;
  sysenv_timeradd(o->env, &o->tinf[2], &elapsed);
  ++o->tinfcount[2];
}

}  // namespace

// The panel is stored by rows with stride w, so the diagonal of column j sits at j * w + j; for w
// = 3 these are offsets 0, 4 and 8. Run it once per panel between loading and factoring: a second
// call in a row would replace the saved diagonal with the zeros left by the first.
void spchol_movediagonal(spcholt *chol, int32_t p)
{
  const int32_t w = chol->width[p];
  double *V = spchol_pvals(chol, p), *side = spchol_pside(chol, p);
  for (int32_t j = 0; j < w; ++j) {
    side[j] = V[static_cast<int64_t>(j) * w + j];
    V[static_cast<int64_t>(j) * w + j] = 0.0;
  }
}

// Both outputs may be null, and then the readout is skipped. The side slots serve twice: before
// the run they hold the diagonals, after it they are read as the perturbations, so the readout has
// to wait until the workers are done.
void spchol_runpull(spchol_pass *pass, int32_t *numperturbed, double *perturbation)
{
  spcholt *o = pass->chol;
  spchol_sched *s = o->sched;
  const int32_t np = o->npanels;
  SYSENV_ASSERT(o->env, o->maxnc >= o->nc);
  for (int32_t p = 0; p < np; ++p) spchol_movediagonal(o, p);
  // The counters are refilled for each pass, as in spchol_solveb, so what an earlier pass left in
  // them does not carry over.
  sysatomic_setrange(s->counters, 0, np, s->childcount);
  spcholpull_run(pass);
  if (!numperturbed && !perturbation) return;
  const int64_t t6 = osutil_now();
  int32_t count = 0;
  int64_t k = 0;
  for (int32_t p = 0; p < np; ++p) {
    const double *side = spchol_pside(o, p);
    // k runs on across the panels, so perturbation receives one entry per column in panel order. A
    // nonzero slot counts as one perturbed column. The copy is made whatever the status of the
    // pass.
    for (int32_t j = 0; j < o->width[p]; ++j, ++k) {
      if (perturbation) perturbation[k] = side[j];
      count += side[j] != 0.0;
    }
  }
  if (numperturbed) *numperturbed = count;
  spchol_tick(o, 6, t6);
}

int32_t spchol_factor(spcholt *chol, cottont *cotton, int32_t *numperturbed,
                      double *perturbation)
{
  const int64_t t0 = osutil_now();
  systimert timer;
  if (chol->ipar[SPCHOL_IPAR_PROFILE] >= 1) sysenv_timerstart(chol->env, &timer);
  int32_t status = 0;
  // Set up front because without a schedule spchol_runpull is skipped and would not write it; the
  // call then returns 0.
  if (numperturbed) *numperturbed = 0;
  if (chol->sched) {
    spchol_pass pass{chol, cotton, chol->sched->factorthreads, SPCHOL_ONLY_L, spchol_bstore{},
                     &status};
    spchol_runpull(&pass, numperturbed, perturbation);
  }
  timers_after(chol, &timer);
  bigint_add(&chol->flops[6], &chol->flops[1]);
  spchol_tick(chol, 1, t0);
  return spchol_status(&status);
}

namespace {

// The panels [first, first + count), or list[0 .. count) when list is
// given, factored one after the other with the factor pass's own steps.
int32_t factor_panels(spcholt *chol, cottont *cotton, int32_t first, int32_t count,
                      const int32_t *list, int32_t *numperturbed, double *perturbation)
{
  const int64_t t0 = osutil_now();
  systimert timer;
  if (chol->ipar[SPCHOL_IPAR_PROFILE] >= 1) sysenv_timerstart(chol->env, &timer);
  SYSENV_ASSERT(chol->env, count >= 0);
  SYSENV_ASSERT(chol->env, chol->maxnc >= chol->nc);
  int32_t status = 0, perturbed = 0;
  if (chol->sched) {
    const int32_t threads = chol->sched->factorthreads;
    spchol_pass pass{chol, cotton, threads, SPCHOL_ONLY_L, spchol_bstore{}, &status};
    // The status is tested before each panel, so the first failure ends the loop, yet the failing
    // panel's own side slots have already been copied and counted. No child counters are set here,
    // unlike in spchol_runpull: the order comes from the ascending panel numbers alone.
    for (int32_t k = 0, previous = -1; k < count && spchol_status(&status) == 0; ++k) {
      const int32_t p = list ? list[k] : first + k;
      // Starting from previous = -1, this one test rejects negative, repeated and descending
      // panels: the list 2, 5, 5 stops at its third entry.
      SYSENV_ASSERT(chol->env, p > previous && p < chol->npanels);
      previous = p;
      spchol_movediagonal(chol, p);
      spcholpull_panelstep(&pass, p);
      const double *side = spchol_pside(chol, p);
      const int32_t f = spchol_pfirst(chol, p);
      for (int32_t j = 0; j < chol->width[p]; ++j) {
        // Indexed by column of the whole matrix, so the entries of panels that are not visited
        // keep the caller's values.
        if (perturbation) perturbation[f + j] = side[j];
        perturbed += side[j] != 0.0;
      }
    }
  }
  if (numperturbed) *numperturbed = perturbed;
  timers_after(chol, &timer);
  spchol_tick(chol, 1, t0);
  return spchol_status(&status);
}

}  // namespace

// The range is half open: first = 2, last = 5 factors panels 2, 3 and 4, and first == last factors
// nothing and returns 0.
int32_t spchol_factorrange(spcholt *chol, cottont *cotton, int32_t first, int32_t last,
                           int32_t *numperturbed, double *perturbation)
{
  SYSENV_ASSERT(chol->env, first >= 0 && first <= last && last <= chol->npanels);
  return factor_panels(chol, cotton, first, last - first, nullptr, numperturbed, perturbation);
}

int32_t spchol_factorsupernodes(spcholt *chol, cottont *cotton, int32_t count, const int32_t *list,
                                int32_t *numperturbed, double *perturbation)
{
  // factor_panels takes a null list to mean a range, here one starting at panel 0. The check
  // allows null only with count 0, where that range is empty.
  SYSENV_ASSERT(chol->env, count == 0 || list);
  return factor_panels(chol, cotton, 0, count, list, numperturbed, perturbation);
}

int32_t spchol_factorbordered(spcholt *chol, cottont *cotton, int32_t *numperturbed,
                              double *perturbation, int32_t flag1, int32_t flag2, int32_t c,
                              const int32_t *bcnt, const int64_t *bstart, const int32_t *bidx,
                              double *bval, const bigint *bflops, const int32_t *patoffset,
                              const int32_t *patlist, int32_t dense, int32_t transposed,
                              int32_t nc, int32_t e, double *border, int32_t ld)
{
  sysenvt *env = chol->env;
  const int64_t t0 = osutil_now();
  systimert timer;
  if (chol->ipar[SPCHOL_IPAR_PROFILE] >= 1) sysenv_timerstart(env, &timer);
  SYSENV_ASSERT(env, flag1 == 0 && flag2 == 0 && transposed == 0);
  SYSENV_ASSERT(env, e >= 0 && e <= nc);
  if (numperturbed) *numperturbed = 0;
  if (nc >= 1) {
    SYSENV_ASSERT(env, dense != 0);
    if (nc > chol->maxnc)
      sysenv_fatal(env, __FILE__, __LINE__, "nc: %d maxnc: %d\n", nc, chol->maxnc);
  }
  int32_t status = 0;
  const spchol_bstore B{c, bcnt, bstart, bidx, bval, patoffset, patlist};
  int32_t result = SPCHOL_OK;
  // Done before the border is copied in, so when memory is missing the pass does not start and the
  // border is left as given.
  if (c >= 1 && spchol_loadb(chol, 0, 0, c, bcnt, bstart, bidx, bval, patoffset, patlist) != 0)
    result = SPCHOL_ERR_SPACE;
  const spchol_sched *s = chol->sched;
  if (result == SPCHOL_OK && s) {
    if (nc >= 1) {
      // Set before spchol_runpull, which checks it against maxnc; it stays set on the object after
      // the call.
      chol->nc = nc;
      for (int32_t p = 0; p < chol->npanels; ++p) {
        const int32_t w = chol->width[p], r = chol->rows[p], f = spchol_pfirst(chol, p);
        double *V = spchol_pvals(chol, p);
        // Border row k becomes panel row r + k, right behind the r pattern rows, and the panel
        // takes its columns f .. f + w - 1. With r = 5 and w = 2, row k = 1 starts at offset 12.
        for (int32_t k = 0; k < nc; ++k)
          std::memcpy(V + static_cast<int64_t>(r + k) * w,
                      border + static_cast<int64_t>(k) * ld + f, sizeof(double) * w);
      }
    }
    spchol_pass pass{chol, cotton, s->factorthreads,
                     c >= 1 ? SPCHOL_ONLY_L_AND_B : SPCHOL_ONLY_L, B, &status};
    spchol_runpull(&pass, numperturbed, perturbation);
    result = spchol_status(&status);
    if (result == SPCHOL_OK && c >= 1)
      result = spchol_unloadb(chol, 0, 0, c, bcnt, bstart, bidx, bval, patoffset, patlist);
    // The border is copied back by the same mapping, and timers and flop totals move, only if the
    // pass and the unloading of B both succeeded; after a failure the caller's border still holds
    // its input.
    if (result == SPCHOL_OK) {
      if (nc >= 1)
        for (int32_t p = 0; p < chol->npanels; ++p) {
          const int32_t w = chol->width[p], r = chol->rows[p], f = spchol_pfirst(chol, p);
          const double *V = spchol_pvals(chol, p);
          for (int32_t k = 0; k < nc; ++k)
            std::memcpy(border + static_cast<int64_t>(k) * ld + f,
                        V + static_cast<int64_t>(r + k) * w, sizeof(double) * w);
        }
      timers_after(chol, &timer);
      bigint_add(&chol->flops[6], &chol->flops[1]);
      if (c >= 1 && bflops) bigint_add(&chol->flops[6], bflops);
      if (nc >= 1) {
        // flops[4] is charged once per border row, so nc = 3 adds it three times. The product is
        // formed in a copy to keep the stored count intact.
        bigint extra;
        bigint_copy(&extra, &chol->flops[4]);
        bigint_mulint32(&extra, nc);
        bigint_add(&chol->flops[6], &extra);
      }
    }
  }
  SYSENV_ASSERT(env, e == nc);
  spchol_tick(chol, 1, t0);
  return result;
}
