// The bound improvement stage: set-up of the work record from the problem,
// the three propagation runs, the relaxation of bounds of ranged variables
// that a row implies, the implied working bounds of unbounded variables, and
// the merge of duplicate singleton columns of a row.
#include "prslv/prslv_improve.h"

#include <cmath>
#include <vector>

#include "cpub/bufenv.h"
#include "cpub/sort.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/checkcon.h"
#include "prslv/prlog_util.h"
#include "prslv/prlogred.h"
#include "prslv/prslv_improve_ctx.h"
#include "prslv/prslv_passutil.h"

namespace {

// Control enters through prslv_improve_bounds, which takes the arrays, fills them in setup and
// hands the record to run. The steps share the working bounds, activities, singleton lists and
// queues of that record, so a step that changes a bound in the problem has to bring the working
// copy along before the next step derives anything from it. The loops that apply reductions stop
// at a nonzero return code, which is passed up, or at a nonzero status, which by itself leaves the
// answer 0.
constexpr int32_t kStageImprove = 13;

// The work arrays of one call, from the first buffer environment, given
// back when the holder goes.
class arrays {
 public:
  explicit arrays(bufenv *buffers) : buffers_(buffers) {}
  ~arrays()
  {
    for (void *b : blocks_) {
      // bufenv_free takes the address of a pointer, so it gets a local copy and blocks_ keeps its
      // entries while the loop runs over it.
      void *raw = b;
      bufenv_free(__FILE__, __LINE__, buffers_, &raw);
    }
  }
  // A copy would hold the same blocks and free them a second time.
  arrays(const arrays &) = delete;
  arrays &operator=(const arrays &) = delete;
  template <class T>
  T *get(int32_t n)
  {
    // At least one element is requested, so a null result means failure even for a problem without
    // rows or columns.
    void *b = bufenv_alloc(__FILE__, __LINE__, buffers_, sizeof(T) * (n > 0 ? n : 1));
    if (!b) {
      // The failure is remembered, so a caller can request many arrays in a row and test once at
      // the end.
      failed_ = true;
      return nullptr;
    }
    blocks_.push_back(b);
    return static_cast<T *>(b);
  }
  bool failed() const { return failed_; }

 private:
  bufenv *buffers_;
  std::vector<void *> blocks_;
  bool failed_ = false;
};

bool take_arrays(prslv_improve_ctx *c, arrays &ar)
{
  // The sizes are those on entry: m for arrays indexed by row, n for arrays indexed by column. The
  // pointers stay valid only while ar lives.
  int32_t m = c->numcon, n = c->numvar;
  c->wxlo = ar.get<double>(n);
  c->wxlo_src = ar.get<int32_t>(n);
  c->wxup = ar.get<double>(n);
  c->wxup_src = ar.get<int32_t>(n);
  c->wactmin = ar.get<double>(m);
  c->wminninf = ar.get<int32_t>(m);
  c->wactmax = ar.get<double>(m);
  c->wmaxninf = ar.get<int32_t>(m);
  c->ylo = ar.get<double>(m);
  c->ylo_src = ar.get<int32_t>(m);
  c->yup = ar.get<double>(m);
  c->yup_src = ar.get<int32_t>(m);
  c->dmin = ar.get<double>(n);
  c->dminninf = ar.get<int32_t>(n);
  c->dmax = ar.get<double>(n);
  c->dmaxninf = ar.get<int32_t>(n);
  c->sgl_head = ar.get<int32_t>(m);
  c->sgl_next = ar.get<int32_t>(n);
  c->sgl_prev = ar.get<int32_t>(n);
  c->sgl_row = ar.get<int32_t>(n);
  c->sgl_val = ar.get<double>(n);
  c->sgl_cnt = ar.get<int32_t>(m);
  int32_t *rf = ar.get<int32_t>(m), *rb = ar.get<int32_t>(m);
  uint8_t *rin = ar.get<uint8_t>(m);
  int32_t *cf = ar.get<int32_t>(n), *cb = ar.get<int32_t>(n);
  uint8_t *cin = ar.get<uint8_t>(n);
  // This must come before the queues are set up, because that writes into the membership bytes.
  if (ar.failed()) return false;
  prslv_impqueue_init(&c->rowq, m, rf, rb, rin);
  prslv_impqueue_init(&c->colq, n, cf, cb, cin);
  return true;
}

// Set-up: singleton lists, working activities, dual bounds by key,
// dual activities, working bounds and the first singleton columns.
void setup(prslv_improve_ctx *c)
{
  prslv *p = c->p;
  const spmatt *a = p->a;
  const prslv_work *w = c->work;
  int32_t m = c->numcon, n = c->numvar, none = prslv_imp_none(c);
  // Column indices end at n - 1, so n serves as the end mark of the singleton lists.
  c->sgl_none = n;
  for (int32_t i = 0; i < m; ++i) {
    c->sgl_head[i] = n;
    c->sgl_cnt[i] = 0;
    c->wactmin[i] = c->wactmax[i] = 0.0;
    c->wminninf[i] = c->wmaxninf[i] = 0;
    c->ylo[i] = -prslv_imp_inf;
    c->yup[i] = prslv_imp_inf;
    c->ylo_src[i] = c->yup_src[i] = none;
    // A row with only a lower bound needs cc + y >= 0, hence y >= -cc: a cost of 2 gives ylo = -2.
    // With only an upper bound the sign turns and -cc bounds y from above. For other keys both
    // sides stay infinite here.
    if (p->bkc[i] == BK_LO) {
      c->ylo[i] = -p->cc[i];
      c->ylo_src[i] = n + i;
    } else if (p->bkc[i] == BK_UP) {
      c->yup[i] = -p->cc[i];
      c->yup_src[i] = n + i;
    }
  }
  for (int32_t j = 0; j < n; ++j) {
    c->sgl_next[j] = c->sgl_prev[j] = n;
    c->sgl_row[j] = m;
    c->sgl_val[j] = 0.0;
    c->wxlo_src[j] = c->wxup_src[j] = m;
    c->dmin[j] = c->dmax[j] = 0.0;
    c->dminninf[j] = c->dmaxninf[j] = 0;
    // The sums read ylo and yup of the rows, so the row loop has to be finished first.
    for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
      int32_t i = a->index[q];
      if (p->bkc[i] == BK_FR) continue;
      double v = a->value[q];
      // A negative coefficient swaps the ends. With v = -2, ylo = 1 and yup infinite, the minimum
      // gets one more infinite term and the maximum gets -2.
      double lo = v >= 0.0 ? c->ylo[i] : c->yup[i], up = v >= 0.0 ? c->yup[i] : c->ylo[i];
      if (std::isinf(lo))
        c->dminninf[j] += 1;
      else
        c->dmin[j] += v * lo;
      if (std::isinf(up))
        c->dmaxninf[j] += 1;
      else
        c->dmax[j] += v * up;
    }
  }
  for (int32_t j = 0; j < n; ++j) {
    // The working bounds must be in place before prslv_imp_act_add, which reads them to form the
    // terms of column j.
    c->wxlo[j] = prslv_imp_keylo(p->bkx[j], p->blx[j]);
    c->wxup[j] = prslv_imp_keyup(p->bkx[j], p->bux[j]);
    if (p->bkx[j] == BK_FX) continue;
    for (int64_t q = a->begin[j]; q < a->end[j]; ++q)
      if (p->bkc[a->index[q]] != BK_FR) prslv_imp_act_add(c, a->index[q], j, a->value[q]);
    if (w->varnz[j] == 1 && w->varok[j]) {
      int32_t i = 0;
      double v = 0.0;
      // The column may still store entries of removed rows, so its one live entry has to be
      // searched for and need not be the first stored.
      prslv_col_first_active(p, j, &i, &v);
      prslv_imp_dual_from_singleton(c, i, j, v);
      prslv_imp_sgl_register(c, i, j, v);
    }
  }
}

void queue_all(prslv_improve_ctx *c)
{
  // Pushing a member that is already queued does nothing, so a refill only adds what is absent and
  // keeps the places of the rest.
  const prslv *p = c->p;
  for (int32_t i = 0; i < c->numcon; ++i)
    if (p->bkc[i] != BK_FR) prslv_impqueue_push_back(&c->rowq, i);
  for (int32_t j = 0; j < c->numvar; ++j)
    if (p->bkx[j] != BK_FX) prslv_impqueue_push_back(&c->colq, j);
}

// A ranged variable loses one bound that one of its rows implies.
int32_t relax_ranged_vars(prslv_improve_ctx *c)
{
  prslv *p = c->p;
  const spmatt *a = p->a;
  for (int32_t j = 0; j < c->numvar && c->stats->status == 0; ++j) {
    if (p->bkx[j] != BK_RA) continue;
    double tolx = prslv_implied_tolx(c->settings, p, j);
    for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
      int32_t i = a->index[q];
      if (p->bkc[i] == BK_FR || !c->work->conok[i]) continue;
      double lo, up;
      prslv_imp_implied_xbounds(c, i, j, a->value[q], &lo, &up);
      // The row's bound is at least as tight as the variable's own, up to tolx, so the own bound
      // is redundant. For x in [0, 10] a row that gives x >= 0.5 lets the lower bound go.
      bool li = !std::isinf(lo) && lo >= p->blx[j] - tolx;
      bool ui = !std::isinf(up) && up <= p->bux[j] + tolx;
      if (!li && !ui) continue;
      // Only one side is given up, and the bound of smaller magnitude stays: [0, 10] loses its 10.
      // On a tie the lower bound goes.
      if (li && ui) {
        bool upper = std::fabs(p->blx[j]) < std::fabs(p->bux[j]);
        li = !upper;
        ui = upper;
      }
      int32_t done = 0;
      // A successful relaxation also makes the working bound infinite and updates the row
      // activities. Later variables are therefore judged without the bound just dropped, and two
      // bounds cannot each be removed on the strength of the other.
      int32_t r = li ? prslv_imp_relax_lower(c, j, &done) : prslv_imp_relax_upper(c, j, &done);
      if (r) return r;
      // One attempt per variable, even if it was refused.
      break;
    }
  }
  return PRSLV_OK;
}

// An infinite working bound takes the tightest
// finite bound that one row implies.
void implied_working_bounds(prslv_improve_ctx *c, double *blo, int32_t *blosrc, double *bup,
                            int32_t *bupsrc)
{
  prslv *p = c->p;
  const spmatt *a = p->a;
  int32_t m = c->numcon, n = c->numvar;
  for (int32_t j = 0; j < n; ++j) {
    // Source m means that no row has given a bound yet. Columns skipped below keep it, and the
    // second loop then leaves them alone.
    blosrc[j] = bupsrc[j] = m;
    blo[j] = -prslv_imp_inf;
    bup[j] = prslv_imp_inf;
    if (p->bkx[j] == BK_FX || c->work->varnz[j] <= 1) continue;
    for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
      int32_t i = a->index[q];
      if (p->bkc[i] == BK_FR || !c->work->conok[i]) continue;
      double lo, up;
      prslv_imp_implied_xbounds(c, i, j, a->value[q], &lo, &up);
      // The largest lower bound wins: rows that give 1 and 3 leave 3 with the second row as its
      // source. For upper bounds the smallest wins.
      if (!std::isinf(lo) && (blosrc[j] == m || lo > blo[j])) {
        blo[j] = lo;
        blosrc[j] = i;
      }
      if (!std::isinf(up) && (bupsrc[j] == m || up < bup[j])) {
        bup[j] = up;
        bupsrc[j] = i;
      }
    }
  }
  // Bounds are installed only after all columns have been scanned. Installing changes the
  // activities, and a bound found later could otherwise rest on one this step had just added.
  for (int32_t j = 0; j < n; ++j) {
    if (p->bkx[j] == BK_FX) continue;
    if (std::isinf(c->wxlo[j]) && blosrc[j] != m) {
      prslv_imp_set_wxbounds(c, j, blo[j], c->wxup[j]);
      // prslv_imp_set_wxbounds leaves the sources alone, so the implying row is noted here.
      c->wxlo_src[j] = blosrc[j];
    }
    if (std::isinf(c->wxup[j]) && bupsrc[j] != m) {
      prslv_imp_set_wxbounds(c, j, c->wxlo[j], bup[j]);
      c->wxup_src[j] = bupsrc[j];
    }
  }
}

int32_t eliminate_if_equality(prslv_improve_ctx *c, int32_t i, int32_t j)
{
  // Rows of any other key are left as they are, and the answer is still 0.
  if (c->p->bkc[i] != BK_FX) return PRSLV_OK;
  return prslv_imp_free_sgl_eliminate(c, j);
}

// Merges the duplicate singleton columns of row i.
int32_t merge_row_singletons(prslv_improve_ctx *c, int32_t i, int32_t *cols, double *keys,
                             int32_t *pos)
{
  prslv *p = c->p;
  sysenvt *env = p->sysenv;
  int32_t n = 0;
  for (int32_t j = c->sgl_head[i]; j != c->sgl_none; j = c->sgl_next[j]) {
    if (p->bkx[j] == BK_FR) return eliminate_if_equality(c, i, j);
    cols[n] = j;
    // The key is cost per unit of row coefficient. Cost 6 with coefficient 2 and cost -3 with
    // coefficient -1 both give 3, so the sort puts such columns side by side.
    keys[n] = p->cx[j] / c->sgl_val[j];
    ++n;
  }
  sort_doublekeys(env, n, keys, cols, 0, n, pos);
  // The caller admits only rows with a singleton count of at least 2, so there is a first column.
  int32_t o = cols[0];
  for (int32_t k = 1; k < n && c->stats->status == 0; ++k) {
    // A merge can make o free: if x_o and x_q both run from 0 to infinity and the factor is -1,
    // x_o - x_q covers the whole line. The test after the loop does the same for the last merge.
    if (p->bkx[o] == BK_FR) return eliminate_if_equality(c, i, o);
    int32_t q = cols[k];
    // The columns were copied out before any merge, so each is checked again for still being a
    // live singleton of this row.
    if (p->bkx[q] == BK_FX || c->sgl_row[q] != i) continue;
    // The comparison is with o, the column that stays, and not with the last neighbour. On a
    // mismatch q starts the next group.
    if (!prslv_ratio_eq(p, c->settings, p->cx[o], c->sgl_val[o], p->cx[q], c->sgl_val[q])) {
      o = q;
      continue;
    }
    // The factor expresses q in units of o: coefficients 2 and 6 give 3, so the pair acts as x_o +
    // 3 x_q.
    int32_t r = prslv_mergedupcols(c->settings, p, c->sol, c->stats, c->work, o, q,
                                   c->sgl_val[q] / c->sgl_val[o]);
    if (r) return r;
    if (c->stats->status) break;
    SYSENV_ASSERT(env, p->bkx[o] != BK_FX);
    // A fixed q has been absorbed. It leaves the singleton list, and o's working bounds are read
    // anew from the problem, since the row activities would otherwise still rest on o's former
    // range.
    if (p->bkx[q] == BK_FX) {
      prslv_imp_sgl_unlink(c, q);
      prslv_imp_forget_col(c, q);
      prslv_imp_set_wxbounds(c, o, prslv_imp_keylo(p->bkx[o], p->blx[o]),
                             prslv_imp_keyup(p->bkx[o], p->bux[o]));
      c->wxlo_src[o] = c->wxup_src[o] = c->numcon;
    }
  }
  if (c->stats->status == 0 && p->bkx[o] == BK_FR) return eliminate_if_equality(c, i, o);
  return PRSLV_OK;
}

int32_t merge_singletons(prslv_improve_ctx *c)
{
  prslv *p = c->p;
  for (int32_t i = 0; i < c->numcon && c->stats->status == 0; ++i) {
    if (p->bkc[i] == BK_FR || c->sgl_cnt[i] < 2 || !c->work->conok[i]) continue;
    prslv_scratch<int32_t> cols(p->bufenv1, c->numvar), pos(p->bufenv1, c->numvar);
    prslv_scratch<double> keys(p->bufenv1, c->numvar);
    // Each array has room for numvar entries, enough even if every column were a singleton of this
    // row.
    if (!cols.ok() || !pos.ok() || !keys.ok()) return PRSLV_SPACE;
    int32_t r = merge_row_singletons(c, i, cols.get(), keys.get(), pos.get());
    if (r) return r;
  }
  return PRSLV_OK;
}

// The stage's runs over a set-up work record.
int32_t run(prslv_improve_ctx *c, int32_t relax_ranged)
{
  prslv *p = c->p;
  queue_all(c);
  int32_t r = prslv_imp_propagate(c);
  // Propagation takes members off the queues, so they are filled again for the second run.
  queue_all(c);
  if (r || c->stats->status) return r;
  const prslv_settings *s = c->settings;
  if (relax_ranged && !s->keep_primal && !s->keep_dual && c->numvar > 0) {
    r = relax_ranged_vars(c);
    if (r || c->stats->status) return r;
  }
  {
    // The block gives these four arrays back before the next propagation.
    prslv_scratch<double> blo(p->bufenv1, c->numvar), bup(p->bufenv1, c->numvar);
    prslv_scratch<int32_t> blosrc(p->bufenv1, c->numvar), bupsrc(p->bufenv1, c->numvar);
    if (blo.ok() && bup.ok() && blosrc.ok() && bupsrc.ok()) {
      implied_working_bounds(c, blo.get(), blosrc.get(), bup.get(), bupsrc.get());
      if (c->stats->status == 0) r = prslv_imp_ybounds_from_cols(c);
      if (r) return r;
    }
  }
  r = prslv_imp_propagate(c);
  if (r) return r;
  if (c->numcon > 0 && c->stats->status == 0) r = merge_singletons(c);
  // There is no refill before this run; it starts from what the queues hold after the merges.
  if (r == PRSLV_OK && c->stats->status == 0) r = prslv_imp_propagate(c);
  return r;
}

}  // namespace

int32_t prslv_improve_bounds(const prslv_settings *settings, int32_t relax_ranged, prslv *p,
                             prslv_sol *sol, prslv_stats *stats, prslv_work *work,
                             const spmatt *acolt, stkbuft *stk)
{
  static const char *const title = "Improve";
  systimert t, stage;
  prslv_log_begin(settings, p, title, &t);
  prslv_stage_begin(p, settings, stats, kStageImprove, &stage);
  prslv_improve_ctx c{};
  c.settings = settings;
  c.p = p;
  c.work = work;
  c.sol = sol;
  c.stats = stats;
  c.acolt = acolt;
  c.stk = stk;
  c.tols = settings->tols;
  c.numcon = p->numcon;
  c.numvar = p->numvar;
  int32_t r = PRSLV_OK;
  r = prslv_guard_space([&] {
    arrays ar(p->bufenv1);
    // The cast gives both returns of the lambda the same type, which the deduction of its return
    // type requires.
    if (!take_arrays(&c, ar)) return static_cast<int32_t>(PRSLV_SPACE);
    setup(&c);
    return run(&c, relax_ranged);
  });
  // The closing calls run whatever r is, so each begin above has its end.
  prslv_stage_end(p, settings, stats, sol, kStageImprove, &stage);
  prslv_log_end(settings, p, stats, title, r, &t);
  return r;
}
