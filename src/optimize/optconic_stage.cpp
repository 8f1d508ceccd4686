// Reformulation stage of the conic front end: the cone list as cone records
// over single-column F rows, the cone reformulation, one interior-point
// optimizer on the reformulated problem, the copy of its solution and the
// undo of every change back to the problem handed in. The working record
// and the optimizer problem are destroyed on every path.
#include <cstring>
#include <initializer_list>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "intpntlco/intpntco.h"
#include "intpntlco/intpntco_setup.h"
#include "optimize/conic/conic.h"
#include "optimize/optconic_solve.h"
#include "prslv/afcoco.h"
#include "zolma.h"

// Turns a problem with a cone list into the form the interior-point optimizer takes, solves it and
// carries the answer back. optconic_conicstage writes the active cones as records, packs the bound
// keys into bits and has conic_reformulate build an undo record and an optimizer problem.
// runoptimizer solves that problem, conic_getsolution moves its answer to the undo record, and
// mapback undoes the changes and spreads the cone results over the list. Cone records match active
// list entries by position, so each loop over the list must skip the same entries. Result 1 covers
// failed allocations, and an unexpected optimizer status becomes 12.
bool optconic_available() { return true; }

namespace {

// Cone type of the reformulation for a cone list code.
uint32_t conetype(sysenvt *env, uint32_t code)
{
  switch (code) {
  case AFCOCO_TYPE_ZERO: return CONIC_ZERO;
  case AFCOCO_TYPE_FREE: return CONIC_FREE;
  case AFCOCO_TYPE_PINFNORM: return CONIC_PINF;
  case AFCOCO_TYPE_DINFNORM: return CONIC_DINF;
  case AFCOCO_TYPE_QUAD: return CONIC_QUAD;
  case AFCOCO_TYPE_RQUAD: return CONIC_RQUAD;
  case AFCOCO_TYPE_PEXP: return CONIC_PEXP;
  case AFCOCO_TYPE_DEXP: return CONIC_DEXP;
  case AFCOCO_TYPE_PPOW: return CONIC_PPOW;
  case AFCOCO_TYPE_DPOW: return CONIC_DPOW;
  case AFCOCO_TYPE_PGM: return CONIC_PGEO;
  case AFCOCO_TYPE_DGM: return CONIC_DGEO;
  default:
    // Only codes past the last known one are printed before the assertion fails.
    if (code > AFCOCO_TYPE_DGM) sysenv_printf(env, "type: %d\n", static_cast<int32_t>(code));
    SYSENV_ASSERT(env, false);
    return 0;
  }
}

// Three bits per item: lower, upper, fixed.
void packbounds(const int32_t *bk, int32_t n, int32_t *bits)
{
  // Bits are only ever set, so the array must arrive zeroed. A triple may straddle two words: item
  // 10 starts at bit 30, which puts its lower and upper bits in word 0 and its fixed bit in bit 0
  // of word 1.
  for (int32_t i = 0; i < n; ++i) {
    const int32_t k = bk[i];
    const bool lo = k == ZLM_BK_LO || k == ZLM_BK_FX || k == ZLM_BK_RA;
    const bool up = k == ZLM_BK_UP || k == ZLM_BK_FX || k == ZLM_BK_RA;
    const int64_t b = 3 * int64_t{i};
    if (lo) bits[b / 32] |= 1 << (b % 32);
    if (up) bits[(b + 1) / 32] |= 1 << ((b + 1) % 32);
    if (k == ZLM_BK_FX) bits[(b + 2) / 32] |= 1 << ((b + 2) % 32);
  }
}

// Input arrays of the reformulation, freed together.
struct stageinput {
  sysenvt *env;
  int32_t *collen = nullptr, *bkcbits = nullptr, *bkxbits = nullptr;
  int64_t *frowptr = nullptr, *members = nullptr;
  int32_t *frowlen = nullptr, *frowvar = nullptr;
  double *frowval = nullptr, *frowconst = nullptr;
  conicconet *cones = nullptr;
  explicit stageinput(sysenvt *e) : env(e) {}
  ~stageinput()
  {
    // Null pointers are skipped, so a partly filled record can be released after a failed
    // allocation. The alpha pointers inside the cone records belong to the cone list and are not
    // freed here.
    for (void *p : {static_cast<void *>(collen), static_cast<void *>(bkcbits),
                    static_cast<void *>(bkxbits), static_cast<void *>(frowptr),
                    static_cast<void *>(members), static_cast<void *>(frowlen),
                    static_cast<void *>(frowvar), static_cast<void *>(frowval),
                    static_cast<void *>(frowconst), static_cast<void *>(cones)})
      if (p) SYSENV_FREE(env, p);
  }
  template <class T>
  T *get(int64_t n)
  {
    // At least one item is requested, so a null result means out of memory even when n is 0. The
    // zero fill is what packbounds relies on.
    return SYSENV_CALLOC(env, static_cast<size_t>(n > 0 ? n : 1), T);
  }
};

// Runs the optimizer on the reformulated problem; the status it leaves.
int32_t runoptimizer(const optconic_solvet *p, conicoptprobt *op, optinfot *info)
{
  sysenvt *env = p->env;
  int64_t *colend = SYSENV_ALLOC(env, op->numcol > 0 ? op->numcol : 1, int64_t);
  if (!colend) return 1;
  // The matrix is described by column ends, while the optimizer problem stores starts and lengths.
  for (int32_t j = 0; j < op->numcol; ++j) colend[j] = op->colstart[j] + op->collen[j];
  spmatt *A = spmat_createover(env, op->mathenv, op->numcol, op->numrow, op->numcol, op->numrow, 0,
                               op->nnz, op->colstart, colend, op->rowidx, op->val);
  spmatt *At = nullptr;
  // Stays 1 when the matrix or its transpose can't be built, which the caller reads as out of
  // memory.
  int32_t status = 1;
  if (A && spmat_transpose(A, nullptr, 0, 0, &At)) {
    SYSENV_ASSERT(env, spmat_transpose(At, nullptr, 0, 1, &A) == 1);
    intpntsettingst sett;
    optconic_tooptdat(p->sett, p->dualsolved, &sett);
    // Both setups take the same arguments, so a single call serves either choice.
    auto run = p->sett->use_linear_optimizer ? intpnt_ipo_setup : intpnt_setup;
    run(env, p->cotton, p->bufenv1, p->bufenv2, p->mathenv, p->probname, &sett, op->numrow,
        op->numcone, op->numcol, op->numbar, op->numlin1, op->numlin2, op->numconelo,
        op->numconeup, op->numconera, op->numconeaux, op->numconefx, op->groupcount,
        op->grouplead, op->conestart, op->conelo, op->coneup, op->conera, op->conefx,
        op->conefirstbnd, op->conefirstfx, op->fxcols, op->boundstart, op->boundcols,
        op->powalpha0, op->powparam, op->bardims, op->c, op->barc, op->cfix, A, At, op->bara,
        op->b, op->bnd, op->fxval, &op->prosta, &op->solsta, op->bndsta, op->conesta, op->x,
        op->barx, op->bndaux, op->y, op->bnddual, op->fxdual, op->conedual, op->bars,
        op->bndaux2, info, p->ctx, optconic_progress);
    status = info->result;
  }
  // A was created over colend, so the array is released only after the matrix.
  spmat_destroy(&At);
  spmat_destroy(&A);
  SYSENV_FREE(env, colend);
  return status;
}

// Undo of the changes and the per-entry results of the active entries.
int32_t mapback(const optconic_solvet *p, conict *rec, int32_t numrec, const conicconet *recs,
                int32_t *stat, const int64_t *stastart, double *duals, const int64_t *dualstart)
{
  sysenvt *env = p->env;
  const afcocot *list = p->cones;
  int32_t *recsta = SYSENV_CALLOC(env, numrec > 0 ? numrec : 1, int32_t);
  int64_t *recptr = SYSENV_CALLOC(env, numrec > 0 ? numrec : 1, int64_t);
  int64_t total = 0;
  // Running offsets into recdual: record sizes 3, 1 and 4 give 0, 3 and 4 with a total of 8. The
  // null test on recptr is needed because the allocations are checked together only further down.
  for (int32_t r = 0; r < numrec; ++r) {
    if (recptr) recptr[r] = total;
    total += recs[r].size;
  }
  double *recdual = SYSENV_CALLOC(env, total > 0 ? total : 1, double);
  // Remains 1 if an allocation failed, so the undo and the copy are both skipped.
  int32_t v = 1;
  if (recsta && recptr && recdual)
    v = conic_undochanges(rec, p->prosta, p->solsta, p->skc, p->xc, p->y, p->slc, p->suc, p->skx,
                          p->xx, p->slx, p->sux, p->barx, p->bars, recsta, recdual, recptr);
  if (v == 0) {
    // r counts records, not list entries. If entry 1 of three is inactive, entries 0 and 2 take
    // records 0 and 1.
    int32_t r = 0;
    for (int64_t i = 0; list && i < list->count; ++i) {
      const int64_t dim = list->dim[i];
      if (!afcoco_isactive(list, i)) {
        // An inactive entry has no record, so its member duals are cleared and its status is left
        // as the caller set it.
        std::memset(duals + dualstart[i], 0, static_cast<size_t>(dim) * sizeof(double));
        continue;
      }
      // These cone types hold one status per member, but a record yields a single status, so the
      // two agree only for dimension 1.
      if (list->type[i] <= AFCOCO_TYPE_FREE) SYSENV_ASSERT(env, dim == 1);
      stat[stastart[i]] = recsta[r];
      std::memcpy(duals + dualstart[i], recdual + recptr[r],
                  static_cast<size_t>(dim) * sizeof(double));
      ++r;
    }
  }
  for (void *a : {static_cast<void *>(recsta), static_cast<void *>(recptr),
                  static_cast<void *>(recdual)})
    if (a) SYSENV_FREE(env, a);
  return v;
}

}  // namespace

int32_t optconic_conicstage(const optconic_solvet *p, const double *cc, int32_t *stat,
                            const int64_t *stastart, double *duals, const int64_t *dualstart)
{
  sysenvt *env = p->env;
  const afcocot *list = p->cones;
  int32_t numrec = 0;
  int64_t dimtot = 0;
  for (int64_t i = 0; list && i < list->count; ++i)
    if (afcoco_isactive(list, i)) {
      // Called just for its check, so an unknown cone code stops the stage before anything is
      // allocated.
      conetype(env, list->type[i]);
      ++numrec;
      dimtot += list->dim[i];
    }
  stageinput in(env);
  in.collen = in.get<int32_t>(p->n);
  // Three bits per row, rounded up to whole words: 40 rows need 120 bits and get 120 / 32 + 1 = 4
  // words.
  in.bkcbits = in.get<int32_t>((3 * int64_t{p->m}) / 32 + 1);
  in.bkxbits = in.get<int32_t>((3 * int64_t{p->n}) / 32 + 1);
  in.frowptr = in.get<int64_t>(dimtot);
  in.frowlen = in.get<int32_t>(dimtot);
  in.frowvar = in.get<int32_t>(dimtot);
  in.frowval = in.get<double>(dimtot);
  in.frowconst = in.get<double>(dimtot);
  in.members = in.get<int64_t>(dimtot);
  in.cones = in.get<conicconet>(numrec);
  if (!in.collen || !in.bkcbits || !in.bkxbits || !in.frowptr || !in.frowlen || !in.frowvar ||
      !in.frowval || !in.frowconst || !in.members || !in.cones)
    return 1;
  packbounds(p->bkc, p->m, in.bkcbits);
  packbounds(p->bkx, p->n, in.bkxbits);
  for (int32_t j = 0; j < p->n; ++j) in.collen[j] = static_cast<int32_t>(p->aptre[j] - p->aptrb[j]);
  // Runs on across all active entries, so every cone member has its own position and its own F
  // row.
  int64_t pos = 0;
  int32_t r = 0;
  for (int64_t i = 0; list && i < list->count; ++i) {
    if (!afcoco_isactive(list, i)) continue;
    conicconet &k = in.cones[r++];
    const uint32_t code = list->type[i];
    k.type = conetype(env, code);
    k.size = static_cast<int32_t>(list->dim[i]);
    k.memberstart = pos;
    k.alpha = nullptr;
    k.nleft = 0;
    if (code == AFCOCO_TYPE_PPOW || code == AFCOCO_TYPE_DPOW) {
      const afcocovect *w = list->weights[i];
      SYSENV_ASSERT(env, w != nullptr);
      k.nleft = static_cast<int32_t>(w->n);
      // Borrowed from the cone list, which must stay unchanged until the undo is done.
      k.alpha = w->values;
    }
    const int64_t *mem = afcoco_getfrows(const_cast<afcocot *>(list), i);
    for (int64_t t = 0; t < list->dim[i]; ++t, ++pos) {
      // Member t becomes a row with one entry: column 7 at position 4 gives F row 4 as 1.0 times
      // x_7 plus 0.
      in.members[pos] = pos;
      in.frowptr[pos] = pos;
      in.frowlen[pos] = 1;
      in.frowvar[pos] = static_cast<int32_t>(mem[t]);
      in.frowval[pos] = 1.0;
      in.frowconst[pos] = 0.0;
    }
  }
  // The filling loop must meet as many active entries as the counting loop, or the records would
  // not fit their array.
  SYSENV_ASSERT(env, r == numrec);

  conict *rec = nullptr;
  conicoptprobt *op = nullptr;
  int32_t result = conic_reformulate(
      env, p->bufenv1, p->mathenv, p->m, p->n, p->q, p->bardim, numrec, cc, p->c, p->barc, p->cfix,
      reinterpret_cast<const uint64_t *>(p->aptrb), in.collen, p->asub, p->aval, p->bara,
      in.bkcbits, p->blc, p->buc, in.bkxbits, p->blx, p->bux, in.cones, in.members, dimtot,
      in.frowptr, in.frowlen, in.frowvar, in.frowval, in.frowconst, &rec, &op);
  // Without an optimizer problem the solve is skipped, yet a result of 0 still reaches the undo
  // below.
  if (result == 0 && op) {
    optinfot *oi = SYSENV_CALLOC(env, 1, optinfot);
    if (!oi) {
      result = 1;
    } else {
      optinfo_reset(env, oi);
      const int32_t s = runoptimizer(p, op, oi);
      switch (s) {
      case 0:
      case 2:
      case 3:
      case 4:
      case 5:
      case 6:
      // These statuses leave a solution worth copying, even where they are not 0. The status is
      // kept as the result unless the copy itself fails.
      case 8: result = conic_getsolution(op, rec) ? 1 : s; break;
      case 1: result = 1; break;
      default: result = 12; break;
      }
      SYSENV_FREE(env, oi);
    }
  }
  // Nonzero results other than 1 and 12 are still mapped back, so a run that stopped early hands
  // over its last point.
  if (result != 1 && result != 12 && rec) {
    const int32_t v = mapback(p, rec, numrec, in.cones, stat, stastart, duals, dualstart);
    // Out of memory in the undo overrides everything, while another undo failure only replaces
    // success: result 3 with v = 5 stays 3, but with v = 1 becomes 1.
    if (v == 1 || (v != 0 && result == 0)) result = v;
  }
  // Reached on success and failure alike, as the one early return comes before either object
  // exists.
  conic_freeoptprob(&op);
  conic_free(&rec);
  return result;
}
