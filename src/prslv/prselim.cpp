// The stage "Eliminator": its run state (fill budget, short-constraint
// queue, scratch), the frame of one run, the short-constraint pass and the
// pre-check prselim_try.
//
// A run compacts both matrix copies, fills the candidate buckets and then
// alternates between the short constraints (singletons become bounds) and
// one elimination attempt, until the buckets and the queue are empty, a
// recorder answers a code or the problem status is decided. At its end the
// store is folded back, so that a and acolt hold exactly the active entries.
#include <algorithm>
#include <cmath>

#include "cpub/bitvec.h"
#include "cpub/bufenv.h"
#include "cpub/spmat.h"
#include "cpub/stkbuf.h"
#include "cpub/sysenv.h"
#include "prslv/checkcon.h"
#include "prslv/optdef.h"
#include "prslv/prlogred.h"
#include "prslv/prselim.h"
#include "prslv/prslv_passes.h"

namespace {

// Stage codes for the prslv_stage_begin and prslv_stage_end pairs. STAGE_ELIM brackets the whole
// run and the others nest inside it, each with its own timer; STAGE_CONS opens again on each call
// of prselim_short_rows.
enum : int32_t {
  STAGE_ELIM = 32,
  STAGE_SETUP = 33,
  STAGE_INIT = 34,
  STAGE_CONS = 35,
  STAGE_EMPTY = 38,
};

// Bit i sits in word i / 32 at position i % 32, so i = 37 is bit 5 of word 1. The work is done
// unsigned because bit 31 is the sign bit of the int32_t word.
inline void setbit(int32_t *words, int64_t i)
{
  words[i >> 5] = static_cast<int32_t>(static_cast<uint32_t>(words[i >> 5]) | (1u << (i & 31)));
}
inline void clearbit(int32_t *words, int64_t i)
{
  words[i >> 5] = static_cast<int32_t>(static_cast<uint32_t>(words[i >> 5]) & ~(1u << (i & 31)));
}

// One scratch block from the first buffer environment, carved into the
// run's arrays (8-byte aligned pieces).
class Carver {
 public:
  // Rounds up to a multiple of 8 with a minimum of 8: 12 bytes count as 16, and an empty array
  // still takes 8. take() must round the same way, or the pieces would run past total().
  void add(int64_t bytes) { total_ += (std::max<int64_t>(bytes, 8) + 7) / 8 * 8; }
  template <class T>
  T *take(int64_t count)
  {
    int64_t bytes = (std::max<int64_t>(count * static_cast<int64_t>(sizeof(T)), 8) + 7) / 8 * 8;
    T *r = reinterpret_cast<T *>(base_ + pos_);
    pos_ += bytes;
    return r;
  }
  int64_t total() const { return total_; }
  void set_base(char *b) { base_ = b; }

 private:
  int64_t total_ = 0, pos_ = 0;
  char *base_ = nullptr;
};

// The run's arrays: sizes first (pass with take = false), then carving.
void layout(const prslv *p, int32_t nbuckets, Carver &c, prselim_run *run, bool take)
{
  // The scratch lists serve rows and columns alike, so they are sized by the larger dimension mx.
  int64_t m = p->numcon, n = p->numvar, mx = std::max(m, n);
  int64_t wm = bitvec_numwords(m) + 1, wx = bitvec_numwords(mx) + 1;
  if (!take) {
    for (int64_t b : {mx * 4, mx * 8, wx * 4, mx * 4, mx * 8, wx * 4, n * 4, m * 4, m * 8, n * 4,
                      n * 8, m * 4, wm * 4, m * 4, wm * 4, (nbuckets + int64_t{1}) * 4, n * 4})
      c.add(b);
    for (int64_t b : {m * 8, m * 4, m * 4, m * 4, m * 4, m * 4, m * 4, wm * 4, wm * 4, wm * 4,
                      (bitvec_numwords(n) + 1) * 4, n * 4, n * 4, m * 8, m * 8})
      c.add(b);
    return;
  }
  prselim_scratch *sc = &run->scratch;
  sc->list = c.take<int32_t>(mx);
  sc->dense = c.take<double>(mx);
  sc->marks = c.take<int32_t>(wx);
  sc->list2 = c.take<int32_t>(mx);
  sc->dense2 = c.take<double>(mx);
  sc->marks2 = c.take<int32_t>(wx);
  sc->count = c.take<int32_t>(n);
  run->colrows = c.take<int32_t>(m);
  run->colvals = c.take<double>(m);
  run->rowcols = c.take<int32_t>(n);
  run->rowvals = c.take<double>(n);
  run->queue = c.take<int32_t>(m);
  run->queuebits = c.take<int32_t>(wm);
  run->sgl = c.take<int32_t>(m);
  run->sglbits = c.take<int32_t>(wm);
  run->bucket_head = c.take<int32_t>(nbuckets + int64_t{1});
  run->bucket_next = c.take<int32_t>(n);
  run->V = c.take<double>(m);
  run->count = c.take<int32_t>(m);
  run->startrows = c.take<int32_t>(m);
  run->rootrows = c.take<int32_t>(m);
  run->steprows = c.take<int32_t>(m);
  run->stepcols = c.take<int32_t>(m);
  run->stack = c.take<int32_t>(m);
  run->rootbits = c.take<int32_t>(wm);
  run->blockbits = c.take<int32_t>(wm);
  run->seenbits = c.take<int32_t>(wm);
  run->visited = c.take<int32_t>(bitvec_numwords(n) + 1);
  run->heads = c.take<int32_t>(n);
  run->link = c.take<int32_t>(n);
  run->shift = c.take<double>(m);
  run->rowscale = c.take<double>(m);
  // The block is not assumed to be zeroed. The bit arrays must start clear because the queue tests
  // and the merges read them before anything else has written them; the plain lists are left unset
  // and rely on their counters.
  std::fill(run->shift, run->shift + m, 0.0);
  std::fill(run->rowscale, run->rowscale + m, -1.0);
  std::fill(run->rootbits, run->rootbits + wm, 0);
  std::fill(run->blockbits, run->blockbits + wm, 0);
  std::fill(run->seenbits, run->seenbits + wm, 0);
  std::fill(run->visited, run->visited + bitvec_numwords(n) + 1, 0);
  std::fill(sc->marks, sc->marks + wx, 0);
  std::fill(sc->marks2, sc->marks2 + wx, 0);
  std::fill(run->queuebits, run->queuebits + wm, 0);
  std::fill(run->sglbits, run->sglbits + wm, 0);
}

// Keeps in vector k of m the entries whose index passes keep(index).
template <class Keep>
void filter_vector(sysenvt *env, spmatt *m, int32_t k, Keep keep)
{
  int64_t put = m->begin[k];
  for (int64_t q = m->begin[k]; q < m->end[k]; ++q) {
    if (!keep(m->index[q])) continue;
    m->index[put] = m->index[q];
    m->value[put] = m->value[q];
    ++put;
  }
  SYSENV_ASSERT(env, spmat_truncvec(m, k, static_cast<int32_t>(put - m->begin[k])) == 1);
}

// Other rows of V after V was fixed: singletons and short rows are queued.
void requeue_rows(prselim_run *run, int32_t n, const int32_t *rows, int32_t skip)
{
  for (int32_t q = 0; q < n; ++q)
    if (rows[q] != skip) prselim_requeue(run, rows[q]);
}

// The singleton constraint P becomes bounds of its one variable.
int32_t singleton_row(prselim_run *run, int32_t P)
{
  prslv *p = run->p;
  prslv_work *w = run->work;
  prselim_scratch *sc = &run->scratch;
  int32_t n = prselim_row(run, P, 0);
  SYSENV_ASSERT(p->sysenv, n == 1);
  // V has to be read before prselim_col runs, since that call refills the same scratch list.
  int32_t V = sc->list[0];
  n = prselim_col(run, V, 0);
  // Copies the column out of scratch, so it survives later merges. dense is addressed by row
  // index, while colvals is packed to run parallel to colrows.
  for (int32_t q = 0; q < n; ++q) {
    run->colrows[q] = sc->list[q];
    run->colvals[q] = sc->dense[sc->list[q]];
  }
  int32_t res = prslv_singletoncon(run->settings, p, run->sol, run->stats, w, P, V, n,
                                   run->colrows, run->colvals);
  if (res || run->stats->status) return res;
  int32_t k = n;
  // Once P is free, its single entry leaves the nonzero budget and the row is written empty. k
  // then counts what is left of column V, so that entry is not subtracted twice below.
  if (p->bkc[P] == BK_FR) {
    run->budget.nnz -= 1;
    prselim_write_row(p, run->acolt, run->store, P, 0, nullptr, nullptr);
    k = n - 1;
  }
  // A fixed V takes its remaining entries out of the budget. With n = 4 and P freed, 1 was
  // subtracted above and 3 go here, 4 in total. The column's other rows may have become short and
  // are offered to the queues, then the column is emptied.
  if (p->bkx[V] == BK_FX) {
    run->budget.nnz -= k;
    requeue_rows(run, n, run->colrows, P);
    prselim_write_col(p, run->store, V, 0, nullptr, nullptr);
    return 0;
  }
  return prslv_chkcrossvar(run->settings, p, run->sol, run->stats, w, V);
}

}  // namespace

// Merges column j with the store into scratch and returns its entry count. A nonzero second
// selects the other scratch set, so two vectors can be held at once; the result lasts until the
// next prselim_col or prselim_row on the same set.
int32_t prselim_col(prselim_run *run, int32_t j, int32_t second)
{
  prselim_scratch *sc = &run->scratch;
  int32_t *list = second ? sc->list2 : sc->list, *marks = second ? sc->marks2 : sc->marks;
  int32_t n = 0;
  prselim_merge_col(run->p, run->stats, run->store, j, &n, list, second ? sc->dense2 : sc->dense,
                    marks);
  // Only the marks of listed entries are reset, which costs the length of the vector rather than
  // the dimension. The next merge relies on finding all marks clear.
  bitvec_clearlisted(n, marks, list);
  return n;
}

int32_t prselim_row(prselim_run *run, int32_t i, int32_t second)
{
  prselim_scratch *sc = &run->scratch;
  int32_t *list = second ? sc->list2 : sc->list, *marks = second ? sc->marks2 : sc->marks;
  int32_t n = 0;
  prselim_merge_row(run->p, run->stats, run->acolt, run->work->conz, run->store, i, &n, list,
                    second ? sc->dense2 : sc->dense, marks);
  bitvec_clearlisted(n, marks, list);
  return n;
}

// Offers row i to both work lists after its entry count changed. A singleton goes on the sgl stack
// and also passes the test of prselim_queue_short; the copy in the queue is simply discarded when
// popped. The bit keeps a row from being stacked twice, so sgl never needs more than numcon
// places.
void prselim_requeue(prselim_run *run, int32_t i)
{
  const prslv *p = run->p;
  if (p->bkc[i] == BK_FR || !run->work->conok[i]) return;
  if (run->work->conz[i] == 1 && !bitvec_get(run->sglbits, i)) {
    setbit(run->sglbits, i);
    run->sgl[run->nsgl++] = i;
  }
  prselim_queue_short(run, i);
}

// Without a callback the answer is 0, which callers treat as continue. Otherwise the callback's
// return is mapped to a result code, and a nonzero one stops the run.
int32_t prslv_event(const prslv *p, void *handle, prslv_progressfunc fn, int32_t code,
                    prslv_stats *stats)
{
  if (!fn) return 0;
  return optdef_mapcallbackret(p->sysenv, fn(handle, code, stats));
}

void prselim_queue_short(prselim_run *run, int32_t i)
{
  const prslv *p = run->p;
  const prslv_work *w = run->work;
  if (!w->conok[i] || p->bkc[i] == BK_FR || bitvec_get(run->queuebits, i)) return;
  // A constraint that is not an equality counts one entry extra. An equality with 2 entries gives
  // 2 and is queued, an inequality with 2 gives 3 and is not, and an inequality with 1 gives 2 and
  // is.
  if (w->conz[i] + (p->bkc[i] != BK_FX ? 1 : 0) > 2) return;
  setbit(run->queuebits, i);
  run->queue[run->nqueue++] = i;
}

int32_t prselim_short_rows(prselim_run *run)
{
  prslv *p = run->p;
  prslv_work *w = run->work;
  systimert t{};
  prslv_stage_begin(p, run->settings, run->stats, STAGE_CONS, &t);
  // Rows queued by prselim_queue_short alone are not yet on the singleton stack, so they are put
  // there first. Their queue bits are still set, hence nqueue does not grow while this loop walks
  // the queue.
  for (int32_t q = 0; q < run->nqueue; ++q) {
    int32_t i = run->queue[q];
    if (w->conz[i] == 1) prselim_requeue(run, i);
  }
  int32_t res = 0;
  // Singletons go first, because the bounds they give can fix variables and shorten further rows.
  // Both lists are used last in, first out, and can grow while the loop runs.
  while (res == 0 && run->stats->status == 0 && (run->nsgl > 0 || run->nqueue > 0)) {
    if (run->nsgl > 0) {
      int32_t P = run->sgl[--run->nsgl];
      clearbit(run->sglbits, P);
      // The row may have been freed or lost its entry since it was stacked, so its state is tested
      // again before use.
      if (p->bkc[P] == BK_FR || w->conz[P] != 1) continue;
      res = singleton_row(run, P);
      continue;
    }
    int32_t i = run->queue[--run->nqueue];
    // The bit is cleared before the row is handled, so that the row can be queued again if it
    // changes meanwhile. Entries that are not two-entry equalities are dropped here.
    clearbit(run->queuebits, i);
    if (p->bkc[i] == BK_FX && w->conz[i] == 2) res = prselim_doubleton_block(run, i);
  }
  while (run->nsgl > 0) clearbit(run->sglbits, run->sgl[--run->nsgl]);
  prslv_stage_end(p, run->settings, run->stats, run->sol, STAGE_CONS, &t);
  return res;
}

int32_t prslv_eliminate(const char *file, int line, const prslv_settings *settings, prslv *p,
                        prslv_sol *sol, prslv_stats *stats, prslv_work *work, spmatt *acolt,
                        stkbuft *stkbuf, void *handle, prslv_progressfunc fn)
{
  (void)file;
  (void)line;
  (void)stkbuf;
  sysenvt *env = p->sysenv;
  int32_t freed0 = stats->free_con_after;
  int32_t res = prslv_event(p, handle, fn, PRSLV_EVENT_ELIM_BEGIN, stats);
  systimert timer{};
  prslv_log_begin(settings, p, "Eliminator", &timer);
  prslv_stage_begin(p, settings, stats, STAGE_ELIM, &timer);
  if (res == 0 && p->numcon > 0 && p->numvar > 0) {
    prselim_run run{};
    run.settings = settings;
    run.p = p;
    run.sol = sol;
    run.stats = stats;
    run.work = work;
    run.acolt = acolt;
    // A negative setting selects a fill limit of 12, which gives 8 * 12 = 96 buckets. From a limit
    // of 16 on, the count stays at 128. The product is formed in 64 bits so that a large setting
    // cannot overflow.
    run.budget.maxfill = settings->elim_max_fill < 0 ? 12 : settings->elim_max_fill;
    run.nbuckets = static_cast<int32_t>(std::min<int64_t>(8 * int64_t{run.budget.maxfill}, 128));
    Carver c;
    layout(p, run.nbuckets, c, &run, false);
    char *block = static_cast<char *>(
        bufenv_alloc(__FILE__, __LINE__, p->bufenv1, static_cast<size_t>(c.total())));
    if (block) run.store = prselim_store_create(p, p->a->size + 10);
    // Either allocation failing gives PRSLV_SPACE, and control still reaches the release code, the
    // statistics and the end event below.
    if (!block || !run.store) {
      res = PRSLV_SPACE;
    } else {
      c.set_base(block);
      layout(p, run.nbuckets, c, &run, true);
      int32_t ngroups = 0;
      // Fills ngroups, heads and link, which prselim_split_chains reads below. A nonzero res does
      // not leave at once: setup continues, and the later steps that work on the problem are
      // skipped by their own tests.
      res = prslv_pass_dupvar_groups(settings, p, sol, stats, work, acolt, stkbuf, handle, fn,
                                     &ngroups, run.heads, run.link);
      systimert ts{};
      prslv_stage_begin(p, settings, stats, STAGE_SETUP, &ts);
      // Each copy is filtered by its inner index: the columns of a lose entries in free
      // constraints, the rows of acolt lose entries of fixed variables.
      for (int32_t j = 0; j < p->numvar; ++j)
        filter_vector(env, p->a, j, [p](int32_t i) { return p->bkc[i] != BK_FR; });
      for (int32_t i = 0; i < p->numcon; ++i)
        filter_vector(env, acolt, i, [p](int32_t j) { return p->bkx[j] != BK_FX; });
      prslv_stage_end(p, settings, stats, sol, STAGE_SETUP, &ts);
      for (int32_t i = 0; i < p->numcon; ++i) run.budget.nnz += work->conz[i];
      run.budget.maxspace = std::min(p->a->limit, acolt->limit);
      if (res == 0 && stats->status == 0 && !settings->update_primal && !settings->update_dual)
        res = prselim_split_chains(&run, ngroups, run.heads, run.link);
      // Comes after the chain splitting, so the queue is built from the entry counts that step
      // leaves. Rows already queued are skipped by their bit.
      for (int32_t i = 0; i < p->numcon; ++i) prselim_queue_short(&run, i);
      systimert ti{};
      prslv_stage_begin(p, settings, stats, STAGE_INIT, &ti);
      prselim_build_buckets(&run);
      prslv_stage_end(p, settings, stats, sol, STAGE_INIT, &ti);
      int32_t more = 1;
      // With a fill limit of 0 the loop is still entered if short rows are waiting.
      if (res == 0 && (run.budget.maxfill > 0 || run.nqueue > 0)) {
        while (stats->free_con_after < p->numcon && res == 0 && stats->status == 0 &&
               (more || run.nqueue > 0)) {
          // Short rows are drained before each elimination attempt. Once more is 0 no further
          // attempt is made, and the loop goes on only while the queue holds rows.
          if (run.nqueue > 0) res = prselim_short_rows(&run);
          if (res == 0 && stats->status == 0 && more) res = prselim_pivot_step(&run, &more);
        }
      }
      if (res == 0 && stats->status == 0 && run.eliminations % 100 == 0)
        res = prslv_event(p, handle, fn, PRSLV_EVENT_HEARTBEAT, stats);
      systimert te{};
      prslv_stage_begin(p, settings, stats, STAGE_EMPTY, &te);
      // Runs also after an error or a decided status. Changes made during the run live partly in
      // the store, so the matrices must take them over before the store is released.
      prselim_compact(p, stats, work->conz, work->varnz, acolt, run.store, &run.scratch);
      prslv_stage_end(p, settings, stats, sol, STAGE_EMPTY, &te);
    }
    prselim_store_free(p, &run.store);
    if (block) bufenv_free(__FILE__, __LINE__, p->bufenv1, reinterpret_cast<void **>(&block));
  }
  // Constraints freed by this run are the growth of the counter: from 40 to 55 gives 15, which is
  // also added to the running total.
  stats->elim_freed_last = stats->free_con_after - freed0;
  stats->elim_freed_total += stats->elim_freed_last;
  stats->elim_runs += 1;
  prslv_stage_end(p, settings, stats, sol, STAGE_ELIM, &timer);
  prslv_log_end(settings, p, stats, "Eliminator", res, &timer);
  // The end event is sent even when the run failed, but its answer counts only if no earlier code
  // is set.
  int32_t after = prslv_event(p, handle, fn, PRSLV_EVENT_ELIM_END, stats);
  if (res == 0) res = after;
  return res;
}

// Counts two-entry equalities and implied free variables without changing the problem. A variable
// is implied free when the constraints already enforce each finite bound it has, within a
// tolerance.
int32_t prselim_try(const prslv_settings *settings, const prslv *p, const prslv_work *work,
                    const spmatt *acolt, int32_t *dotry, int32_t *ndoubletons,
                    int32_t *nimpliedfree, stkbuft *stkbuf)
{
  int32_t m = p->numcon, n = p->numvar;
  int32_t *lo_src = STKBUF_PUSH(stkbuf, std::max(n, 1), int32_t);
  int32_t *up_src = STKBUF_PUSH(stkbuf, std::max(n, 1), int32_t);
  double *lo_val = STKBUF_PUSH(stkbuf, std::max(n, 1), double);
  double *up_val = STKBUF_PUSH(stkbuf, std::max(n, 1), double);
  prslv_implied_col_bounds(settings, p, acolt, work->conok, work->minninf, work->maxninf,
                           work->actmin, work->actmax, lo_src, up_src, lo_val, up_val);
  *ndoubletons = 0;
  for (int32_t i = 0; i < m; ++i)
    if (work->conok[i] && p->bkc[i] == BK_FX && work->conz[i] == 2) *ndoubletons += 1;
  // Source value that stands for no implied bound; for m = 3 and n = 5 it is 16.
  int32_t none = 2 * (m + n);
  *nimpliedfree = 0;
  const spmatt *a = p->a;
  for (int32_t j = 0; j < n; ++j) {
    int32_t bk = p->bkx[j];
    if (bk == BK_FX || work->varnz[j] <= 0 || !work->varok[j]) continue;
    double tolx = prslv_implied_tolx(settings, p, j);
    // A bound that the variable does not have needs no proof, so a variable without bounds passes
    // both tests. With lower bound 0 and tolerance 1e-6, an implied lower value of -1e-7 passes
    // and -0.1 fails.
    if (prslv_haslower(bk) && !(lo_src[j] != none && lo_val[j] >= p->blx[j] - tolx)) continue;
    if (prslv_hasupper(bk) && !(up_src[j] != none && up_val[j] <= p->bux[j] + tolx)) continue;
    // The variable must also occur in at least one constraint that is not free and still marked in
    // conok; the scan stops at the first one.
    bool inrow = false;
    for (int64_t q = a->begin[j]; q < a->end[j] && !inrow; ++q) {
      int32_t i = a->index[q];
      inrow = p->bkc[i] != BK_FR && work->conok[i];
    }
    if (inrow) *nimpliedfree += 1;
  }
  // Popped in the reverse order of the pushes, as a stack buffer requires.
  STKBUF_POP(stkbuf, up_val);
  STKBUF_POP(stkbuf, lo_val);
  STKBUF_POP(stkbuf, up_src);
  STKBUF_POP(stkbuf, lo_src);
  *dotry = 1;
  prslv_printf(settings, p, 1, "Number of implied free variables: %d\n", *nimpliedfree);
  prslv_printf(settings, p, 1, "Best eliminator score           : %d\n", 0);
  prslv_printf(settings, p, 1, "Try the eliminator              : %d\n", 1);
  return 0;
}
