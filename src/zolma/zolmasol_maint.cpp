// Solutions following the changes of their task (see zolmasol.h): the
// vectors move with the task's capacities, appended constraints and
// variables get default entries, removals reorder the entries, and the
// stored statuses are weakened to what still holds after each kind of
// change. Values are never recomputed here.
//
// The status rules answer "what can still be claimed": a new constraint may
// cut off the primal point but leaves the dual point feasible (its dual is
// 0); a new variable keeps the primal point but may make the duals
// infeasible (its reduced cost is unknown); a changed objective keeps
// primal feasibility; a structural change (cones, variable bounds) keeps
// dual feasibility only where a feasible primal half was not claimed.
#include <algorithm>

#include "cpub/sysenv.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmasol_vectors.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

// ---- Replacing vectors all at once -------------------------------------------------------

zolmasol_regrow::~zolmasol_regrow()
{
  if (done_) return;
  for (int32_t k = 0; k < nd_; ++k) SYSENV_FREE(task_->sys, dfresh_[k]);
  for (int32_t k = 0; k < ni_; ++k) SYSENV_FREE(task_->sys, ifresh_[k]);
}

namespace {

template <class T>
T *fresh(zlmtaskt *task, const T *old, int64_t len, int64_t keep, bool *ok)
{
  if (len <= 0) return nullptr;
  T *p = SYSENV_CALLOC(task->sys, len, T);
  if (!p) {
    *ok = false;
    return nullptr;
  }
  if (old && keep > 0) std::copy_n(old, std::min(keep, len), p);
  return p;
}

}  // namespace

double *zolmasol_regrow::add(double *&field, int64_t len, int64_t keep)
{
  SYSENV_ASSERT(task_->sys, nd_ < kMax);
  dfield_[nd_] = &field;
  dfresh_[nd_] = fresh(task_, field, len, keep, &ok_);
  return dfresh_[nd_++];
}

int32_t *zolmasol_regrow::add(int32_t *&field, int64_t len, int64_t keep)
{
  SYSENV_ASSERT(task_->sys, ni_ < kMax);
  ifield_[ni_] = &field;
  ifresh_[ni_] = fresh(task_, field, len, keep, &ok_);
  return ifresh_[ni_++];
}

bool zolmasol_regrow::commit()
{
  if (!ok_) return false;
  for (int32_t k = 0; k < nd_; ++k) {
    SYSENV_FREE(task_->sys, *dfield_[k]);
    *dfield_[k] = dfresh_[k];
  }
  for (int32_t k = 0; k < ni_; ++k) {
    SYSENV_FREE(task_->sys, *ifield_[k]);
    *ifield_[k] = ifresh_[k];
  }
  done_ = true;
  return true;
}

zolmasol_sizes zolmasol_capacities(const zlmtaskt *task)
{
  return {task->maxnumcon, task->maxnumvar, task->maxnumcone, task->accs.room};
}

void zolmasol_addvectors(zolmasol_regrow &grow, zlmtaskt *task, int32_t s, uint32_t families,
                         const zolmasol_sizes &length, const zolmasol_sizes &keep)
{
  zolmasol_solution &v = task->sol[s];
  const bool duals = zolmasol_hasduals(s), conic = zolmasol_hasconic(s);
  if (families & ZOLMASOL_CONS) {
    grow.add(v.xc, length.cons, keep.cons);
    grow.add(v.skc, length.cons, keep.cons);
    if (duals)
      for (double **f : {&v.y, &v.slc, &v.suc}) grow.add(*f, length.cons, keep.cons);
  }
  if (families & ZOLMASOL_VARS) {
    grow.add(v.xx, length.vars, keep.vars);
    grow.add(v.skx, length.vars, keep.vars);
    if (duals)
      for (double **f : {&v.slx, &v.sux}) grow.add(*f, length.vars, keep.vars);
    if (conic) grow.add(v.snx, length.vars, keep.vars);
  }
  if ((families & ZOLMASOL_CONES) && zolmasol_hasconekeys(s))
    grow.add(v.skn, length.cones, keep.cones);
  if ((families & ZOLMASOL_DOTY) && conic) grow.add(v.doty, length.doty, keep.doty);
}

// ---- Capacity changes -------------------------------------------------------------------------

namespace {

bool resize(zlmtaskt *task, uint32_t family, const zolmasol_sizes &length)
{
  const zolmasol_sizes keep{task->numcon, task->numvar, task->numcone, 0};
  zolmasol_regrow grow(task);
  for (int32_t s = 0; s < ZOLMASOL_NUMTYPES; ++s)
    if (zolmasol_isdefined(task, s)) zolmasol_addvectors(grow, task, s, family, length, keep);
  return grow.commit();
}

}  // namespace

bool zolmasol_resizecons(zlmtaskt *task, int32_t n)
{
  return resize(task, ZOLMASOL_CONS, {n, 0, 0, 0});
}

bool zolmasol_resizevars(zlmtaskt *task, int32_t n)
{
  return resize(task, ZOLMASOL_VARS, {0, n, 0, 0});
}

bool zolmasol_resizecones(zlmtaskt *task, int32_t n)
{
  return resize(task, ZOLMASOL_CONES, {0, 0, n, 0});
}

bool zolmasol_resizedoty(zlmtaskt *task, int64_t n)
{
  if (!zolmasol_isdefined(task, ZLM_SOL_ITR)) return true;
  zolmasol_regrow grow(task);
  double *doty = grow.add(task->sol[ZLM_SOL_ITR].doty, n, 0);
  if (doty) zolmasol_packdoty(task, ZLM_SOL_ITR, doty);
  return grow.commit();
}

// ---- Status rules ------------------------------------------------------------------------------

namespace {

enum rule { APPENDCONS = 0, APPENDVARS = 1, STRUCTURE = 2, OBJECTIVE = 3 };

constexpr int32_t U = -1;  // unchanged

// Problem status after each kind of change, by the status before.
constexpr int32_t kProsta[9][4] = {
    {U, U, U, U},                                                      // UNKNOWN
    {ZLM_PRO_STA_DUAL_FEAS, ZLM_PRO_STA_PRIM_FEAS, ZLM_PRO_STA_DUAL_FEAS,
     ZLM_PRO_STA_PRIM_FEAS},                                           // PRIM_AND_DUAL_FEAS
    {ZLM_PRO_STA_UNKNOWN, U, ZLM_PRO_STA_UNKNOWN, U},                  // PRIM_FEAS
    {U, ZLM_PRO_STA_UNKNOWN, U, ZLM_PRO_STA_UNKNOWN},                  // DUAL_FEAS
    {U, U, ZLM_PRO_STA_UNKNOWN, U},                                    // PRIM_INFEAS
    {ZLM_PRO_STA_UNKNOWN, ZLM_PRO_STA_UNKNOWN, U, ZLM_PRO_STA_UNKNOWN},  // DUAL_INFEAS
    {ZLM_PRO_STA_PRIM_INFEAS, ZLM_PRO_STA_PRIM_INFEAS, ZLM_PRO_STA_DUAL_INFEAS,
     ZLM_PRO_STA_PRIM_INFEAS},                                         // PRIM_AND_DUAL_INFEAS
    {ZLM_PRO_STA_UNKNOWN, ZLM_PRO_STA_UNKNOWN, ZLM_PRO_STA_UNKNOWN,
     ZLM_PRO_STA_UNKNOWN},                                             // ILL_POSED
    {ZLM_PRO_STA_UNKNOWN, ZLM_PRO_STA_UNKNOWN, ZLM_PRO_STA_UNKNOWN,
     ZLM_PRO_STA_UNKNOWN},                                             // PRIM_INFEAS_OR_UNBOUNDED
};

// Solution status after each kind of change, by the status before.
constexpr int32_t kSolsta[10][4] = {
    {U, U, U, U},                                                            // UNKNOWN
    {ZLM_SOL_STA_DUAL_FEAS, ZLM_SOL_STA_UNKNOWN, ZLM_SOL_STA_UNKNOWN,
     ZLM_SOL_STA_UNKNOWN},                                                   // OPTIMAL
    {ZLM_SOL_STA_UNKNOWN, U, ZLM_SOL_STA_UNKNOWN, U},                        // PRIM_FEAS
    {U, ZLM_SOL_STA_UNKNOWN, U, ZLM_SOL_STA_UNKNOWN},                        // DUAL_FEAS
    {ZLM_SOL_STA_DUAL_FEAS, ZLM_SOL_STA_PRIM_FEAS, ZLM_SOL_STA_DUAL_FEAS,
     ZLM_SOL_STA_PRIM_FEAS},                                                 // PRIM_AND_DUAL_FEAS
    {U, U, ZLM_SOL_STA_UNKNOWN, U},                                          // PRIM_INFEAS_CER
    {ZLM_SOL_STA_UNKNOWN, ZLM_SOL_STA_UNKNOWN, ZLM_SOL_STA_UNKNOWN,
     ZLM_SOL_STA_UNKNOWN},                                                   // DUAL_INFEAS_CER
    {ZLM_SOL_STA_UNKNOWN, ZLM_SOL_STA_UNKNOWN, ZLM_SOL_STA_UNKNOWN,
     ZLM_SOL_STA_UNKNOWN},                                                   // PRIM_ILLPOSED_CER
    {ZLM_SOL_STA_UNKNOWN, ZLM_SOL_STA_UNKNOWN, ZLM_SOL_STA_UNKNOWN,
     ZLM_SOL_STA_UNKNOWN},                                                   // DUAL_ILLPOSED_CER
    {ZLM_SOL_STA_UNKNOWN, ZLM_SOL_STA_UNKNOWN, ZLM_SOL_STA_UNKNOWN,
     ZLM_SOL_STA_PRIM_FEAS},                                                 // INTEGER_OPTIMAL
};

template <size_t N>
void map(int32_t &status, const int32_t (&table)[N][4], rule r)
{
  if (status < 0 || static_cast<size_t>(status) >= N) return;
  if (table[status][r] != U) status = table[status][r];
}

void applyrule(zlmtaskt *task, rule r)
{
  for (int32_t s = 0; s < ZOLMASOL_NUMTYPES; ++s) {
    zolmasol_solution &v = task->sol[s];
    if (!v.defined) continue;
    map(v.prosta, kProsta, r);
    map(v.solsta, kSolsta, r);
  }
}

}  // namespace

void zolmasol_invalidatestructure(zlmtaskt *task) { applyrule(task, STRUCTURE); }

void zolmasol_invalidateobjective(zlmtaskt *task)
{
  if (task) applyrule(task, OBJECTIVE);
}

void zolmasol_invalidateonaij(zlmtaskt *task)
{
  for (zolmasol_solution &v : task->sol)
    if (v.defined) {
      v.prosta = ZLM_PRO_STA_UNKNOWN;
      v.solsta = ZLM_SOL_STA_UNKNOWN;
    }
}

void zolmasol_resetstatus(zlmtaskt *task)
{
  for (zolmasol_solution &v : task->sol) {
    v.prosta = ZLM_PRO_STA_UNKNOWN;
    v.solsta = ZLM_SOL_STA_UNKNOWN;
  }
}

// ---- Appended items ------------------------------------------------------------------------------

void zolmasol_appendcons(zlmtaskt *task, int32_t num)
{
  const int32_t m = task->numcon;
  for (int32_t s = 0; s < ZOLMASOL_NUMTYPES; ++s) {
    zolmasol_solution &v = task->sol[s];
    if (!v.defined) continue;
    const int32_t key = s == ZLM_SOL_BAS ? ZLM_SK_BAS : ZLM_SK_UNK;
    for (int32_t i = m - num; i < m; ++i) {
      v.skc[i] = key;
      v.xc[i] = 0.0;
      if (zolmasol_hasduals(s)) v.y[i] = v.slc[i] = v.suc[i] = 0.0;
    }
  }
  applyrule(task, APPENDCONS);
}

void zolmasol_appendvars(zlmtaskt *task, int32_t num)
{
  const int32_t n = task->numvar;
  for (int32_t s = 0; s < ZOLMASOL_NUMTYPES; ++s) {
    zolmasol_solution &v = task->sol[s];
    if (!v.defined) continue;
    zolmasys_assert(task, __FILE__, __LINE__, num <= 0 || (v.xx && v.skx));
    for (int32_t j = n - num; j < n; ++j) {
      const bool fixed = task->bkx[j] == ZLM_BK_FX;
      v.skx[j] = fixed ? ZLM_SK_FIX : ZLM_SK_UNK;
      v.xx[j] = fixed ? task->blx[j] : 0.0;
      if (zolmasol_hasduals(s)) v.slx[j] = v.sux[j] = 0.0;
      if (zolmasol_hasconic(s)) v.snx[j] = 0.0;
    }
  }
  applyrule(task, APPENDVARS);
}

// ---- A changed constraint bound ---------------------------------------------------------------

namespace {

bool haslower(int32_t bk) { return bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA; }
bool hasupper(int32_t bk) { return bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA; }

// A side was tightened: infeasibility claims of the dual side no longer hold.
void tightened(int32_t &p)
{
  if (p == ZLM_PRO_STA_DUAL_INFEAS || p == ZLM_PRO_STA_ILL_POSED) p = ZLM_PRO_STA_UNKNOWN;
  if (p == ZLM_PRO_STA_PRIM_AND_DUAL_INFEAS) p = ZLM_PRO_STA_PRIM_INFEAS;
}

// The stored activity now violates the tightened side.
void violated(int32_t &p, int32_t &s)
{
  if (p == ZLM_PRO_STA_PRIM_AND_DUAL_FEAS)
    p = ZLM_PRO_STA_DUAL_FEAS;
  else if (p == ZLM_PRO_STA_PRIM_FEAS)
    p = ZLM_PRO_STA_UNKNOWN;
  if (s == ZLM_SOL_STA_OPTIMAL || s == ZLM_SOL_STA_PRIM_AND_DUAL_FEAS)
    s = ZLM_SOL_STA_DUAL_FEAS;
  else if (s == ZLM_SOL_STA_PRIM_FEAS || s == ZLM_SOL_STA_DUAL_INFEAS_CER ||
           s == ZLM_SOL_STA_INTEGER_OPTIMAL)
    s = ZLM_SOL_STA_UNKNOWN;
}

// A side was removed: dual feasibility claims no longer hold.
void removed(int32_t &p, int32_t &s)
{
  if (p == ZLM_PRO_STA_PRIM_AND_DUAL_FEAS)
    p = ZLM_PRO_STA_PRIM_FEAS;
  else if (p == ZLM_PRO_STA_DUAL_FEAS)
    p = ZLM_PRO_STA_UNKNOWN;
  if (s == ZLM_SOL_STA_OPTIMAL || s == ZLM_SOL_STA_PRIM_AND_DUAL_FEAS ||
      s == ZLM_SOL_STA_INTEGER_OPTIMAL)
    s = ZLM_SOL_STA_PRIM_FEAS;
  else if (s == ZLM_SOL_STA_DUAL_FEAS)
    s = ZLM_SOL_STA_UNKNOWN;
}

// A side may have been relaxed: optimality and primal infeasibility claims
// no longer hold.
void relaxed(int32_t &p, int32_t &s)
{
  if (p == ZLM_PRO_STA_PRIM_INFEAS || p == ZLM_PRO_STA_ILL_POSED)
    p = ZLM_PRO_STA_UNKNOWN;
  else if (p == ZLM_PRO_STA_PRIM_AND_DUAL_INFEAS)
    p = ZLM_PRO_STA_DUAL_INFEAS;
  if (s == ZLM_SOL_STA_OPTIMAL)
    s = ZLM_SOL_STA_PRIM_AND_DUAL_FEAS;
  else if (s == ZLM_SOL_STA_INTEGER_OPTIMAL)
    s = ZLM_SOL_STA_PRIM_FEAS;
  else if (s == ZLM_SOL_STA_PRIM_INFEAS_CER)
    s = ZLM_SOL_STA_UNKNOWN;
}

}  // namespace

void zolmasol_adjustconbound(zlmtaskt *task, int32_t i, int32_t oldbk, double oldbl,
                             double oldbu)
{
  const int32_t bk = task->bkc[i];
  const double bl = task->blc[i], bu = task->buc[i];
  for (int32_t s = 0; s < ZOLMASOL_NUMTYPES; ++s) {
    zolmasol_solution &v = task->sol[s];
    if (!v.defined) continue;
    const double xc = v.xc[i];
    const double t = zolmatask_getdou(
        task, s == ZLM_SOL_BAS ? ZLM_DPAR_BASIS_TOL_X : ZLM_DPAR_DATA_TOL_X);
    int32_t &p = v.prosta, &st = v.solsta;
    if (haslower(bk) && (!haslower(oldbk) || bl > oldbl + t)) {
      tightened(p);
      if (xc < bl - t) violated(p, st);
    }
    if (hasupper(bk) && (!hasupper(oldbk) || bu < oldbu - t)) {
      tightened(p);
      if (xc > bu + t) violated(p, st);
    }
    if ((haslower(oldbk) && !haslower(bk)) || (hasupper(oldbk) && !hasupper(bk))) removed(p, st);
    if (!haslower(bk) || haslower(oldbk) || bl < oldbl - t) relaxed(p, st);
    if (!hasupper(bk) || hasupper(oldbk) || bu > oldbu + t) relaxed(p, st);
  }
}

// ---- Removals ---------------------------------------------------------------------------------

namespace {

// a[k] = old a[perm[k]] wherever perm[k] >= k: every kept entry, since the
// k-th kept item has an index of at least k and is read before its place is
// written.
template <class T>
void moveforward(int32_t n, T *a, const int32_t *perm)
{
  if (!a) return;
  for (int32_t k = 0; k < n; ++k)
    if (perm[k] >= k) a[k] = a[perm[k]];
}

}  // namespace

void zolmasol_permutecons(zlmtaskt *task, int32_t start, int32_t n, const int32_t *perm)
{
  const auto from = [start](auto *a) { return a ? a + start : a; };
  for (zolmasol_solution &v : task->sol) {
    if (!v.defined) continue;
    moveforward(n, from(v.skc), perm);
    for (double *a : {v.xc, v.y, v.slc, v.suc}) moveforward(n, from(a), perm);
  }
}

void zolmasol_permutevars(zlmtaskt *task, int32_t start, int32_t n, const int32_t *perm)
{
  const auto from = [start](auto *a) { return a ? a + start : a; };
  for (zolmasol_solution &v : task->sol) {
    if (!v.defined) continue;
    moveforward(n, from(v.skx), perm);
    for (double *a : {v.xx, v.slx, v.sux, v.snx}) moveforward(n, from(a), perm);
  }
}

void zolmasol_permutebarvars(zlmtaskt *task, const int32_t *perm, int32_t kept)
{
  zolmasol_solution &v = task->sol[ZLM_SOL_ITR];
  if (!v.defined || v.barlen <= 0) return;
  // A kept block never moves up: its new offset is the sum of the kept
  // blocks before it, at most its old offset. Values the solution does not
  // hold (it predates the variable) read as 0 and stay 0.
  const int64_t held = v.barlen;
  int64_t at = 0;
  for (int32_t k = 0; k < kept; ++k) {
    const int32_t j = perm[k];
    const int64_t from = task->barvaroffset[j], len = zolmadat_getlenbarvar(task, j);
    const int64_t avail = std::clamp<int64_t>(held - from, 0, len);
    const int64_t end = std::min(at + len, held);
    for (double *a : {v.barx, v.bars}) {
      if (at < from) std::copy(a + from, a + from + avail, a + at);
      if (at + avail < end) std::fill(a + at + avail, a + end, 0.0);
    }
    at += len;
  }
  v.barlen = std::min(held, at);
}
