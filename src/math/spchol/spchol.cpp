// Sparse Cholesky object: creation and release, the operation table, the
// settings, the small operations on the factor storage (clearing, structure
// queries) and the reach of a column set in the elimination tree.
//
// Creation reports status 1 and leaves nothing allocated when memory runs
// out; missing allocators or a math environment are fatal internal checks.
#include "math/spchol/spchol.h"

#include <cstring>

#include "cpub/bitvec.h"
#include "cpub/sysenv.h"
#include "math/mathenv.h"
#include "math/spchol/spchol_detail.h"

namespace {

// Binds each operation slot to its function, so a call through the object's table and a direct
// call run the same code. A new operation needs its slot in the header and its line here.
void fill_ops(spchol_ops &t)
{
  // A slot without an assignment below reads as null instead of stale memory.
  std::memset(&t, 0, sizeof(t));
  t.putowner = spchol_putowner;
  t.putintparam = spchol_putintparam;
  t.getintparam = spchol_getintparam;
  t.putdouparam = spchol_putdouparam;
  t.getdouparam = spchol_getdouparam;
  t.order = spchol_order;
  t.analyze = spchol_analyze;
  t.clearvalues = spchol_clearvalues;
  t.getmaxpanelsize = spchol_getmaxpanelsize;
  t.getstructure = spchol_getstructure;
  t.addpanel = spchol_addpanel;
  t.addcolumn = spchol_addcolumn;
  t.updatesuper = spchol_updatesuper;
  t.loadproduct = spchol_loadproduct;
  t.adddense = spchol_adddense;
  t.loadcolumns = spchol_loadcolumns;
  t.unset16 = nullptr;
  t.reach = spchol_reach;
  t.loadvalues = spchol_loadvalues;
  t.factor = spchol_factor;
  t.factorbordered = spchol_factorbordered;
  t.getflopcounter = spchol_getflopcounter;
  t.getiinf = spchol_getiinf;
  t.getliinf = spchol_getliinf;
  t.gettinf = spchol_gettinf;
  t.gettinfcount = spchol_gettinfcount;
  t.getptinf = spchol_getptinf;
  t.getptinfcount = spchol_getptinfcount;
  t.unsupported = spchol_unsupported;
  t.solvel = spchol_solvel;
  t.solvelt = spchol_solvelt;
  t.solveldense = spchol_solveldense;
  t.solvelsparse = spchol_solvelsparse;
  t.solvespmat = spchol_solvespmat;
  t.symbolicsolve = spchol_symbolicsolve;
  t.solvestaircase = spchol_solvestaircase;
  t.solveb = spchol_solveb;
  t.digest = spchol_digest;
  t.print = spchol_print;
  t.writefactor = spchol_writefactor;
  t.summary = spchol_summary;
}

// Releases the arrays the schedule owns, then the record. It reads through s at once, so s must
// not be null; spchol_reset checks that first.
void free_sched(sysenvt *env, spchol_sched *s)
{
  SYSENV_FREE(env, s->pullstart);
  SYSENV_FREE(env, s->pull);
  SYSENV_FREE(env, s->toend);
  SYSENV_FREE(env, s->position);
  sysatomic_destroy(&s->counters);
  SYSENV_FREE(env, s->parent);
  SYSENV_FREE(env, s->childcount);
  SYSENV_FREE(env, s->childstart);
  SYSENV_FREE(env, s->childlist);
  SYSENV_FREE(env, s->leaves);
  SYSENV_FREE(env, s->groupstart);
  SYSENV_FREE(env, s->grouplist);
  SYSENV_FREE(env, s->blockfirst);
  SYSENV_FREE(env, s->blockparent);
  SYSENV_FREE(env, s->blockchildstart);
  SYSENV_FREE(env, s->blockchildlist);
  SYSENV_FREE(env, s->largeleaves);
  SYSENV_FREE(env, s->workoffset);
  SYSENV_FREE(env, s->extoffset);
  SYSENV_FREE(env, s->rowmapstart);
  SYSENV_FREE(env, s->rowmap);
  SYSENV_FREE(env, s->parentmap);
  // The record goes last because the releases above read their pointers from it.
  sysenv_freealign(env, __FILE__, __LINE__, s);
}

// Needs o->env in place, since the timers are zeroed through it.
void clear_statistics(spcholt *o)
{
  for (bigint &f : o->flops) bigint_zero(&f);
  std::memset(o->iinf, 0, sizeof(o->iinf));
  std::memset(o->liinf, 0, sizeof(o->liinf));
  for (int32_t i = 0; i < SPCHOL_NUMTINF; ++i) {
    sysenv_timerzero(o->env, &o->tinf[i]);
    o->tinfcount[i] = 0;
  }
  for (int32_t i = 0; i < SPCHOL_NUMPTINF; ++i) {
    osutil_zeroticks(&o->ptinf[i]);
    o->ptinfcount[i] = 0;
  }
}

}  // namespace

// Fields are filled in an order that lets spchol_free serve as the failure path: all it reads is
// set before the array check. Row and value storage stays empty here, because its size depends on
// the pattern.
spcholt *spchol_create(sysenvt *env, cottont *cotton, bufenv *buf, bufenv *buf2, mathenvt *menv,
                       int32_t numthreads, int32_t capacity, int32_t maxnc, int32_t *status)
{
  (void)cotton;
  *status = SPCHOL_OK;
  spcholt *o = SYSENV_ALLOC(env, 1, spcholt);
  if (!o) {
    *status = SPCHOL_ERR_SPACE;
    return nullptr;
  }
  SYSENV_ASSERT(env, buf != nullptr && buf2 != nullptr && menv != nullptr);
  SYSENV_ASSERT(env, capacity >= 0 && maxnc >= 0);
  // The sum is formed in 64 bits so it cannot overflow before the test: 2147483647 + 1 gives
  // 2147483648, which the check then rejects. Border rows are numbered from n upwards, so their
  // indices must fit int32 too.
  SYSENV_ASSERT(env, sysenv_fitsint32(env, static_cast<int64_t>(capacity) + maxnc));
  o->env = env;
  o->buf = buf;
  o->buf2 = buf2;
  o->menv = menv;
  o->numthreads = numthreads;
  o->capacity = capacity;
  o->maxnc = maxnc;
  o->n = 0;
  o->nc = 0;
  o->npanels = 0;
  // A panel has at least one column, so capacity entries suffice for the per-panel arrays as well
  // as for colpanel.
  o->width = SYSENV_CALLOC(env, capacity, int32_t);
  o->rows = SYSENV_CALLOC(env, capacity, int32_t);
  o->colpanel = SYSENV_CALLOC(env, capacity, int32_t);
  o->rowoffset = SYSENV_CALLOC(env, capacity, int64_t);
  o->valoffset = SYSENV_CALLOC(env, capacity, int64_t);
  o->rowcap = 0;
  o->valcap = 0;
  o->rowidx = nullptr;
  o->valblock = nullptr;
  o->values = nullptr;
  o->sched = nullptr;
  // Must be set before the failure path below, because spchol_free calls it through this pointer.
  o->reset = spchol_reset;
  o->owner = nullptr;
  o->ownerfunc = nullptr;
  fill_ops(o->ops);
  // With capacity 0 a null array is no sign of failure, so the test applies to positive capacities
  // only.
  if (capacity > 0 && (!o->width || !o->rows || !o->colpanel || !o->rowoffset || !o->valoffset)) {
    spchol_free(&o);
    *status = SPCHOL_ERR_SPACE;
    return nullptr;
  }
  o->ipar[0] = 0;
  o->ipar[SPCHOL_IPAR_PROFILE] = 0;
  o->ipar[SPCHOL_IPAR_PIVOTMODE] = 1;
  o->dpar[SPCHOL_DPAR_PIVOTTOL] = 1e-12;
  o->dpar[SPCHOL_DPAR_ABSREG] = 0.0;
  o->dpar[SPCHOL_DPAR_RELREG] = 0.0;
  clear_statistics(o);
  return o;
}

// Accepts a null object and nulls the caller's pointer. The environments, the math environment and
// the owner are borrowed and stay untouched.
void spchol_free(spcholt **chol)
{
  spcholt *o = *chol;
  if (!o) return;
  o->reset(o);
  // Kept in a local because the last release below takes away the record that holds it.
  sysenvt *env = o->env;
  SYSENV_FREE(env, o->width);
  SYSENV_FREE(env, o->rows);
  SYSENV_FREE(env, o->colpanel);
  SYSENV_FREE(env, o->rowoffset);
  SYSENV_FREE(env, o->valoffset);
  SYSENV_FREE(env, o->rowidx);
  // values points inside this block, so it gets no release of its own.
  SYSENV_FREE(env, o->valblock);
  SYSENV_FREE(env, o);
  *chol = nullptr;
}

// Drops only the schedule; structure arrays and values stay. The null pointer left behind makes a
// second call harmless and tells the other operations that no schedule exists.
void spchol_reset(spcholt *chol)
{
  if (!chol->sched) return;
  free_sched(chol->env, chol->sched);
  chol->sched = nullptr;
}

void spchol_putowner(spcholt *chol, void *owner, spchol_ownerfunc callback)
{
  chol->owner = owner;
  chol->ownerfunc = callback;
}

// Returns the index it was given, not the old value.
int32_t spchol_putintparam(spcholt *chol, int32_t i, int32_t value)
{
  SYSENV_ASSERT(chol->env, i >= 0 && i <= 2);
  chol->ipar[i] = value;
  return i;
}

int32_t spchol_getintparam(const spcholt *chol, int32_t i) { return chol->ipar[i]; }

int32_t spchol_putdouparam(spcholt *chol, int32_t i, double value)
{
  SYSENV_ASSERT(chol->env, i >= 0 && i <= 2);
  chol->dpar[i] = value;
  return i;
}

double spchol_getdouparam(const spcholt *chol, int32_t i) { return chol->dpar[i]; }

void spchol_clearvalues(spcholt *chol)
{
  // The border rows are dropped even when there is no schedule and nothing to zero.
  chol->nc = 0;
  if (!chol->sched || chol->sched->valuetotal <= 0) return;
  chol->menv->k.zero(chol->sched->valuetotal, chol->values, 1);
}

void spchol_getmaxpanelsize(const spcholt *chol, int64_t *size)
{
  *size = chol->sched ? chol->sched->maxpanel : 0;
}

// Hands out the object's own arrays, not copies, so they end with the object. A null output
// argument is skipped.
void spchol_getstructure(const spcholt *chol, int32_t *n, int32_t *npanels, int32_t **width,
                         int32_t **panelrows, int32_t **colpanel, int64_t **rowoffset,
                         int32_t **rowidx, int64_t **valoffset, double **values)
{
  if (n) *n = chol->n;
  if (npanels) *npanels = chol->npanels;
  if (width) *width = chol->width;
  if (panelrows) *panelrows = chol->rows;
  if (colpanel) *colpanel = chol->colpanel;
  if (rowoffset) *rowoffset = chol->rowoffset;
  if (rowidx) *rowidx = chol->rowidx;
  if (valoffset) *valoffset = chol->valoffset;
  if (values) *values = chol->values;
}

// Example with n = 4, panel 0 holding columns 0-1 with rows 0, 1, 3 and panel 1 holding columns
// 2-3: from column 0 the walk lists 0, 1, 3. Their entries are 3 + 2 + 1 = 6, so flops is 12.
int32_t spchol_reach(spcholt *chol, int32_t k, const int32_t *cols, int64_t *flops,
                     int32_t *count, int32_t *list, int32_t *mark)
{
  const int32_t n = chol->n;
  int32_t found = 0;
  // Does not test the mark itself; callers do, which keeps list free of duplicates and within n
  // entries.
  auto take = [&](int32_t c) {
    mark[c >> 5] |= static_cast<int32_t>(1u << (c & 31));
    list[found++] = c;
  };
  for (int32_t g = 0; g < k; ++g) {
    // A marked column ends the walk, since the walk that marked it also took everything above it.
    // Repeated input columns therefore cost nothing more.
    for (int32_t j = cols[g]; !bitvec_get(mark, j);) {
      take(j);
      if (j == n - 1) break;
      const int32_t p = chol->colpanel[j];
      const int32_t first = spchol_pfirst(chol, p), w = chol->width[p];
      // Inside a panel each column's parent is the next one, so the rest of the panel is reached.
      // An earlier walk may have entered further right, hence the test.
      for (int32_t c = j + 1; c < first + w; ++c)
        if (!bitvec_get(mark, c)) take(c);
      // The first row below the panel is the parent of its last column. A panel with no such row
      // is a root.
      if (chol->rows[p] <= w) break;
      j = spchol_prows(chol, p)[w];
    }
  }
  int64_t entries = 0;
  for (int32_t g = 0; g < found; ++g) {
    const int32_t c = list[g], p = chol->colpanel[c];
    // Counts column c of L from its diagonal down, without border rows: in a panel starting at 10
    // with 5 rows, column 12 has 5 + 10 - 12 = 3.
    entries += chol->rows[p] + spchol_pfirst(chol, p) - c;
  }
  // Clears only the bits that were set, so the cost follows the reach and not n.
  bitvec_clearlisted(found, mark, list);
  *flops = 2 * entries;
  *count = found;
  return 0;
}

void spchol_unsupported(spcholt *chol)
{
  SYSENV_ASSERT(chol->env, false);
  // Control must not reach the closing brace, as the header declares this function noreturn.
  sys_exitprocess(-1);
}
