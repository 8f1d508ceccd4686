// Solve pipeline of the conic front end: presolve on working copies of the
// problem (when asked for), per-cone result arrays over the working cone
// list, the reformulation stage, postsolve, and the copy of the per-cone
// results to the caller's offsets. On out of memory or an internal failure
// every output is zeroed, so that no stale values reach the caller. The
// caller's arrays are only read.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "cpub/bufenv.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "math/mathenv.h"
#include "optimize/optconic_solve.h"
#include "prslv/afcoco.h"
#include "prslv/postsolv.h"
#include "prslv/prlog.h"
#include "prslv/reduce.h"

namespace {

// Kept blocks of at least this size are given back between the stages.
constexpr size_t kTrimBytes = size_t{1} << 16;

// Status count of entry i: its dimension for codes 0 to 3, else 1.
int64_t statuscount(const afcocot *cones, int64_t i)
{
  return cones->type[i] <= AFCOCO_TYPE_FREE ? cones->dim[i] : 1;
}

template <class T>
void zero(T *a, int64_t n)
{
  if (a && n > 0) std::memset(a, 0, static_cast<size_t>(n) * sizeof(T));
}

template <class T>
T *copyof(sysenvt *env, const T *from, int64_t n, bool *ok)
{
  T *to = SYSENV_ALLOC(env, static_cast<size_t>(n > 0 ? n : 1), T);
  if (!to) {
    *ok = false;
    return nullptr;
  }
  if (from && n > 0) std::memcpy(to, from, static_cast<size_t>(n) * sizeof(T));
  return to;
}

// Per-cone result arrays over a cone list.
struct coneresults {
  int32_t *stat = nullptr;
  int64_t *stastart = nullptr;
  double *duals = nullptr;
  int64_t *dualstart = nullptr;
  int64_t nstat = 0, ndual = 0;
};

struct rowcosts {
  sysenvt *env;
  double *values;
  ~rowcosts()
  {
    if (values) SYSENV_FREE(env, values);
  }
};

// Presolve's working copies of the problem and its objects.
struct presolvework {
  sysenvt *env;
  mathenvt *menv;
  prslv *obj = nullptr;
  prslv_settings settings{};
  prslv_sol sol{};
  spmatt *a = nullptr;
  afcocot *cones = nullptr;
  double *cx = nullptr, *blc = nullptr, *buc = nullptr, *blx = nullptr, *bux = nullptr;
  int32_t *bkc = nullptr, *bkx = nullptr;
  presolvework(sysenvt *e, mathenvt *m) : env(e), menv(m) {}
  ~presolvework()
  {
    if (obj) {
      prslv_restore_problem(&settings, obj);
      prslv_free(&obj);
    }
    for (void *q : {static_cast<void *>(cx), static_cast<void *>(blc), static_cast<void *>(buc),
                    static_cast<void *>(blx), static_cast<void *>(bux), static_cast<void *>(bkc),
                    static_cast<void *>(bkx), static_cast<void *>(sol.statusacc),
                    static_cast<void *>(sol.statusacc_p), static_cast<void *>(sol.dotystart)})
      if (q) SYSENV_FREE(env, q);
    if (sol.doty) {
      void *d = sol.doty;
      menv->k.freebuf(menv, __FILE__, __LINE__, &d);
    }
    spmat_destroy(&a);
    if (cones) afcoco_free(&cones);
  }

  // Copies of the problem that presolve may reduce; w then points at them.
  bool copy(const optconic_solvet *p, optconic_solvet *w)
  {
    bool ok = true;
    cx = copyof(env, p->c, p->n, &ok);
    bkc = copyof(env, p->bkc, p->m, &ok);
    blc = copyof(env, p->blc, p->m, &ok);
    buc = copyof(env, p->buc, p->m, &ok);
    bkx = copyof(env, p->bkx, p->n, &ok);
    blx = copyof(env, p->blx, p->n, &ok);
    bux = copyof(env, p->bux, p->n, &ok);
    if (ok && p->cones) ok = (cones = afcoco_copy(p->cones)) != nullptr;
    int64_t nnz = 0;
    for (int32_t j = 0; j < p->n; ++j) nnz += p->aptre[j] - p->aptrb[j];
    if (ok) {
      a = spmat_create(env, menv, std::max(p->n, 1), std::max(p->m, 1));
      ok = a != nullptr;
    }
    if (ok) {
      spmat_setnvec(a, p->n);
      spmat_setvlen(a, p->m);
      ok = spmat_reservennz(__FILE__, __LINE__, a,
                            std::max<int64_t>(optconic_matrixcapacity(p->n, nnz) + p->m, 1)) == 1;
    }
    if (!ok) return false;
    int64_t *ends = SYSENV_ALLOC(env, std::max(p->n, 1), int64_t);
    int32_t *idx = SYSENV_ALLOC(env, std::max<int64_t>(nnz, 1), int32_t);
    double *val = SYSENV_ALLOC(env, std::max<int64_t>(nnz, 1), double);
    if (ends && idx && val) {
      int64_t at = 0;
      for (int32_t j = 0; j < p->n; ++j) {
        for (int64_t k = p->aptrb[j]; k < p->aptre[j]; ++k, ++at) {
          idx[at] = p->asub[k];
          val[at] = p->aval[k];
        }
        ends[j] = at;
      }
      if (p->n > 0) spmat_load(a, ends, idx, val);
      // m entry slots stay out of presolve's reach until it has run.
      if (spmat_setlimit(a, a->size - p->m) != 1) sysenv_fatal(env, __FILE__, __LINE__, "%s", "");
    } else {
      ok = false;
    }
    for (void *q : {static_cast<void *>(ends), static_cast<void *>(idx), static_cast<void *>(val)})
      if (q) SYSENV_FREE(env, q);
    if (!ok) return false;
    w->c = cx;
    w->bkc = bkc;
    w->blc = blc;
    w->buc = buc;
    w->bkx = bkx;
    w->blx = blx;
    w->bux = bux;
    w->cones = cones;
    pointatmatrix(w);
    return true;
  }

  void pointatmatrix(optconic_solvet *w) const
  {
    w->aptrb = a->begin;
    w->aptre = a->end;
    w->asub = a->index;
    w->aval = a->value;
  }

  // Runs presolve; true when it decided the problem.
  bool run(const optconic_solvet *p, optconic_solvet *w, double *rowcost, int32_t *result)
  {
    obj = prslv_create(env, p->bufenv1, p->bufenv2, menv, p->m, p->n);
    if (!obj) return false;
    optconic_topresolve(p->sett, &settings);
    // The dual's cone duals map back to no dual of the caller's rows.
    const int32_t rowmembers = p->sett->presolve_row_members;
    if (!p->dualsolved && rowmembers > 0 && rowmembers <= p->n)
      settings.acc_rowmember_first = p->n - rowmembers;
    obj->numcon = p->m;
    obj->numvar = p->n;
    obj->numbarvar = p->q;
    obj->barvardim = const_cast<int32_t *>(p->bardim);
    obj->cc = rowcost;
    obj->cx = cx;
    obj->cfix = p->cfix;
    obj->a = a;
    obj->barmat = p->bara;
    obj->bkc = bkc;
    obj->blc = blc;
    obj->buc = buc;
    obj->bkx = bkx;
    obj->blx = blx;
    obj->bux = bux;
    obj->acc = cones;
    sol.itrwanted = 1;
    sol.skc = p->skc;
    sol.skx = p->skx;
    sol.xc = p->xc;
    sol.xx = p->xx;
    sol.barx = p->barx;
    sol.y = p->y;
    sol.slc = p->slc;
    sol.suc = p->suc;
    sol.slx = p->slx;
    sol.sux = p->sux;
    sol.bars = p->bars;
    int32_t code = prslv_reduce(&settings, obj, &sol, &p->info->prslvstat, p->ctx,
                                optconic_presolveprogress, 0, nullptr, 0, nullptr);
    if (code == PRSLV_MAXREDUCTIONS) code = 0;
    *result = code;
    // Presolve's large scratch blocks, kept in the pools, go back to the
    // system: the optimizer asks for blocks of other sizes.
    bufenv_trim(p->bufenv1, kTrimBytes);
    bufenv_trim(p->bufenv2, kTrimBytes);
    w->cfix = obj->cfix;
    if (spmat_setlimit(a, a->size) != 1) sysenv_fatal(env, __FILE__, __LINE__, "%s", "");
    pointatmatrix(w);
    if (code != 0 || p->info->prslvstat.status == 0) return false;
    *p->prosta = sol.itrprosta;
    *p->solsta = sol.itrsolsta;
    return true;
  }
};

void zerooutputs(const optconic_solvet *p, int64_t barlen, const coneresults &cr)
{
  for (double *v : {p->xc, p->y, p->slc, p->suc}) zero(v, p->m);
  for (double *v : {p->xx, p->slx, p->sux}) zero(v, p->n);
  zero(p->barx, barlen);
  zero(p->bars, barlen);
  zero(p->skc, p->m);
  zero(p->skx, p->n);
  zero(cr.stat, cr.nstat);
  zero(cr.duals, cr.ndual);
}

bool allocresults(sysenvt *env, const afcocot *cones, coneresults *cr)
{
  const int64_t count = cones ? cones->count : 0;
  for (int64_t i = 0; i < count; ++i) {
    cr->nstat += statuscount(cones, i);
    cr->ndual += cones->dim[i];
  }
  cr->stat = SYSENV_CALLOC(env, static_cast<size_t>(std::max<int64_t>(cr->nstat, 1)), int32_t);
  cr->duals = SYSENV_CALLOC(env, static_cast<size_t>(std::max<int64_t>(cr->ndual, 1)), double);
  cr->stastart = SYSENV_CALLOC(env, static_cast<size_t>(std::max<int64_t>(count, 1)), int64_t);
  cr->dualstart = SYSENV_CALLOC(env, static_cast<size_t>(std::max<int64_t>(count, 1)), int64_t);
  if (!cr->stat || !cr->duals || !cr->stastart || !cr->dualstart) return false;
  int64_t s = 0, d = 0;
  for (int64_t i = 0; i < count; ++i) {
    cr->stastart[i] = s;
    cr->dualstart[i] = d;
    s += statuscount(cones, i);
    d += cones->dim[i];
  }
  return true;
}

void freeresults(sysenvt *env, coneresults *cr)
{
  for (void *a : {static_cast<void *>(cr->stat), static_cast<void *>(cr->duals),
                  static_cast<void *>(cr->stastart), static_cast<void *>(cr->dualstart)})
    if (a) SYSENV_FREE(env, a);
  *cr = coneresults{};
}

// Entry i's statuses and member duals to the caller's offsets.
void copyresults(sysenvt *env, const optconic_solvet *p, const int32_t *stat,
                 const int64_t *stastart, const double *duals, const int64_t *dualstart)
{
  const afcocot *cones = p->cones;
  for (int64_t i = 0; cones && i < cones->count; ++i) {
    for (int64_t t = 0; t < statuscount(cones, i); ++t) {
      const int32_t v = stat[stastart[i] + t];
      SYSENV_ASSERT(env, v >= 0 && v <= 10);
      p->conesta[p->conestaptr[i] + t] = v;
    }
    for (int64_t t = 0; t < cones->dim[i]; ++t)
      p->conedual[p->conedualptr[i] + t] = duals[dualstart[i] + t];
  }
}

}  // namespace

int32_t optconic_solve(const optconic_solvet *p)
{
  sysenvt *env = p->env;
  sysenv_timerstart(env, &p->info->marks[0]);
  SYSENV_ASSERT(env, p->c != nullptr || p->n == 0);
  SYSENV_ASSERT(env, p->sett->check_flag_a == 0 && p->sett->check_flag_b == 0);
  int64_t barlen = 0;
  for (int32_t j = 0; j < p->q; ++j) barlen += int64_t{p->bardim[j]} * (p->bardim[j] + 1) / 2;
  *p->prosta = 0;
  *p->solsta = 0;
  if (p->extra1) {
    *p->extra1 = 0;
    if (p->extra2) *p->extra2 = 0;
  }

  optconic_solvet w = *p;
  // The row costs outlive presolve's work record, whose release restores
  // the problem it was handed, these costs included.
  rowcosts costs{env, SYSENV_CALLOC(env, static_cast<size_t>(std::max(p->m, 1)), double)};
  double *cc = costs.values;
  presolvework pw(env, p->mathenv);
  coneresults cr;
  int32_t result = cc ? 0 : 1;
  bool decided = false, staged = false;
  if (result == 0 && p->sett->presolve_use) {
    if (!pw.copy(p, &w))
      result = 1;
    else
      decided = pw.run(p, &w, cc, &result);
  }
  const int32_t *stat = nullptr;
  const int64_t *stastart = nullptr, *dualstart = nullptr;
  const double *duals = nullptr;
  if (decided) {
    stat = pw.sol.statusacc;
    stastart = pw.sol.statusacc_p;
    duals = pw.sol.doty;
    dualstart = pw.sol.dotystart;
  } else if (result == 0) {
    if (!allocresults(env, w.cones, &cr)) result = 1;
    if (result == 0) {
      *p->solsta = 11;
      staged = true;
      result = optconic_conicstage(&w, cc, cr.stat, cr.stastart, cr.duals, cr.dualstart);
    }
    if (result == 1 || result == 12) zerooutputs(p, barlen, cr);
  }
  if (!decided && cr.stat) {
    stat = cr.stat;
    stastart = cr.stastart;
    duals = cr.duals;
    dualstart = cr.dualstart;
  }
  SYSENV_ASSERT(env, *p->solsta >= 0);
  if (pw.obj) {
    // A presolve stopped through its event function (answers 3 to 5) leaves
    // no answer of the reduced problem and no result arrays: there is
    // nothing to map back (the records of removed cones would write their
    // duals through the missing arrays).
    const bool solved =
        (decided || staged) && (result == 0 || result == 2 || result == 3 || result == 5 ||
                                result == 6 || result == 7 || result == 8);
    if (solved) {
      const int32_t r = prslv_postsolve_itr(
          &pw.settings, pw.obj, &p->info->prslvstat, p->prosta, p->solsta, p->skc, p->skx,
          const_cast<int32_t *>(stat), stastart, p->xc, p->xx, p->y, const_cast<double *>(duals),
          dualstart, p->slc, p->suc, p->slx, p->sux);
      if (result == 0) result = r;
    } else {
      *p->solsta = 0;
    }
  }
  if (stat && duals && stastart && dualstart) copyresults(env, p, stat, stastart, duals, dualstart);
  freeresults(env, &cr);
  return result;
}
