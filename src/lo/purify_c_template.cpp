// The purification object and its set-up (purify_object.h).
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "cpub/ddnum.h"
#include "cpub/osutil.h"
#include "cpub/sysenv.h"
#include "lo/purify_object.h"
#include "lux/lux.h"
#include "prslv/lo.h"
#include "simng/factor.h"
#include "simng/lopro.h"

namespace {

// Marks an absent bound: a lower bound of −INF or an upper bound of INF limits nothing, and the
// tests below compare against it exactly.
constexpr double INF = std::numeric_limits<double>::infinity();

// The status a column takes off the basis, from its code.
int32_t codestatus(int32_t code)
{
  // Codes 4 and 5 both fall to the default, so a free column and any other one without a bound to
  // rest on get the interior status. The code stays in var_domain, which lets a column that is
  // thrown out of the basis later get its status back from here.
  switch (code) {
  case 0: return LO_ACT_STA_ON_LOW;
  case 1: return LO_ACT_STA_ON_UP;
  case 2: return LO_ACT_STA_FIXED;
  default: return LO_ACT_STA_PRIMAL_INTERIOR;
  }
}

// The response an answer of the progress function asks for.
int32_t answerresponse(sysenvt *sys, int32_t answer)
{
  // Answers 0 to 3 are the whole agreement with the caller's function. Unlike purify_progresscode,
  // which takes every other answer as a stop, this one asserts on it and, should the assertion
  // return, goes on as if the answer were 0.
  switch (answer) {
  case 0: return PURIFY_RES_OK;
  case 1: return PURIFY_RES_TIME_LIMIT;
  case 2: return PURIFY_RES_TICK_LIMIT;
  case 3: return PURIFY_RES_STOPPED;
  default: sysenv_assert(sys, __FILE__, __LINE__, 0); return PURIFY_RES_OK;
  }
}

// Tells the caller's progress function of code and turns its answer into a response. An object
// without a function is never stopped this way. The function gets the object's own dinf, iinf and
// section arrays rather than copies, so it sees the figures as they stand at this moment.
int32_t event(purifyt *obj, int32_t code)
{
  if (!obj->progress_fn) return PURIFY_RES_OK;
  return answerresponse(obj->sys, obj->progress_fn(obj->progress_handle, code, obj->dinf, obj->iinf,
                                                   obj->sec_ticks, obj->sec_calls, obj->sec_work));
}

// Adds one call to a section: the time since t0, which must come from osutil_now, and the work
// units. Sections may overlap, so their sums are not a total.
template <class R>
void charge(purify_object<R> *obj, int32_t section, int64_t t0, int64_t work)
{
  obj->sec_ticks[section] += osutil_elapsed(t0);
  obj->sec_calls[section] += 1;
  obj->sec_work[section] += work;
}

// Runs one factorization of the object's basis in its factor (created on
// first use) with the pivot threshold and tolerance of its settings 7 and 8
// (when positive): factor() does the work and gives a purification
// response. The work goes to sections s1 and s2, and starts the
// refactorization bookkeeping afresh.
template <class R, class F>
int32_t objluxrun(purify_object<R> *obj, int32_t s1, int32_t s2, int64_t *work, F &&factor)
{
  simfactor<R> *lux = obj->lux;
  *work = 0;
  const int64_t t0 = osutil_now();
  int32_t resp = PURIFY_RES_OK;
  // Read here and again after create: the units of creating the factor are then left out of *work,
  // while a create that throws still leaves a valid starting value for the difference taken below.
  int64_t before = lux->work;
  try {
    if (!lux->lu) lux->create(obj->sys, obj->lo->m);
    before = lux->work;
    // A setting of zero or less leaves the factor's own value in force. The settings are written
    // before every factorization, so a change made through purify_putdparam takes effect at the
    // next one.
    if (obj->dparam[7] > 0.0) lux_putdparam(lux->lu, 3, obj->dparam[7]);
    if (obj->dparam[8] > 0.0) lux_putdparam(lux->lu, 2, obj->dparam[8]);
    resp = factor();
  } catch (const simfactor_error &e) {
    // Exceptions end here as responses, so the charging and the bookkeeping below also run after a
    // failed factorization.
    resp = purify_luxresp(obj->sys, e.code);
  } catch (const std::bad_alloc &) {
    resp = PURIFY_RES_SPACE;
  }
  *work = lux->work - before;
  // Both sections get the full amount, not a share. With s1 = 5, s2 = 6 and 1000 units, each of
  // the two grows by 1000 and by one call.
  charge(obj, s1, t0, *work);
  charge(obj, s2, t0, *work);
  purify_factored(&obj->refactor, static_cast<uint64_t>(*work));
  return resp;
}

// Factors the object's basis head. The factor repairs a singular basis by
// row slacks: the columns it replaced come back in dropped (their statuses
// are the caller's to set). A purification response: 0, or the factor's
// failure.
template <class R>
int32_t objfactor(purify_object<R> *obj, int32_t s1, int32_t s2, std::vector<int32_t> *dropped,
                  int64_t *work)
{
  // Emptied before the run, so that a factorization that fails early does not leave the columns of
  // a previous one for the caller to restore.
  dropped->clear();
  return objluxrun(obj, s1, s2, work, [&] {
    obj->lux->factor(*obj->lo, obj->basis.data(), dropped);
    return PURIFY_RES_OK;
  });
}

// The lux object's progress function while the object factors: the
// object's progress function hears the heartbeat; its answers 1 (time
// limit) and 3 (a stop) stop the factorization, 2 (tick limit) waits for
// the next check outside it.
template <class R>
int32_t objluxprogress(void *handle, int32_t, int64_t *)
{
  // The handle is the object that luxfactor registered. The answers 0, 1, 2, 3 go back to the
  // factorization as 0, 1, 0, 3: a tick limit lets it run to its end.
  const auto *obj = static_cast<const purify_object<R> *>(handle);
  if (!obj || !obj->progress_fn) return 0;
  const int32_t answer = obj->progress_fn(obj->progress_handle, PURIFY_EVENT_HEARTBEAT, obj->dinf,
                                          obj->iinf, obj->sec_ticks, obj->sec_calls, obj->sec_work);
  sysenv_assert(obj->sys, __FILE__, __LINE__, answer >= 0 && answer <= 3);
  return answer == 1 || answer == 3 ? answer : 0;
}

// The object's basis factored without a repair (purify_lux_factor): a
// singular basis is response 5, for luxrepair to complete. The factor's
// own progress function is put back however the factorization ends.
template <class R>
int32_t luxfactor(purify_object<R> *obj, int32_t s1, int32_t s2, int64_t *work)
{
  return objluxrun(obj, s1, s2, work, [&] {
    using V = typename simfactor<R>::V;
    luxt<V> *lu = obj->lux->lu;
    lux_progressfunc fn = nullptr;
    void *handle = nullptr;
    lux_getprogressfunc(lu, &fn, &handle);
    // The destructor puts the old function and handle back on a normal return and on an exception
    // alike. Without it the factor would keep a pointer to this object, and a later factorization
    // could call it after the object is gone.
    struct restore {
      luxt<V> *lu;
      lux_progressfunc fn;
      void *handle;
      ~restore() { lux_putprogressfunc(lu, fn, handle); }
    } guard{lu, fn, handle};
    lux_putprogressfunc(lu, objluxprogress<R>, static_cast<void *>(obj));
    // factor_only leaves the basis head as it is, where the factor call in objfactor changes it
    // and lists the dropped columns. A caller of luxfactor must therefore deal with a singular
    // answer itself.
    return purify_luxresp(obj->sys, obj->lux->factor_only(*obj->lo, obj->basis.data()));
  });
}

// After luxfactor answered 5: each unpivoted position of the factor takes
// the unit column of an unpivoted row, the row's slack coefficient its
// pivot (purify_lux_repair). 0, or 2 when the factor refuses.
template <class R>
int32_t luxrepair(purify_object<R> *obj, int32_t *count, int32_t *rows, int32_t *positions,
                  int64_t *work)
{
  using V = typename simfactor<R>::V;
  simfactor<R> *lux = obj->lux;
  *count = 0;
  *work = 0;
  if (!lux || !lux->lu) return 2;
  // The pivots are passed as the factor's value type V, so R and V must share one layout. rows and
  // positions need room for m entries; the first *count of them pair up, position positions[k]
  // taking the slack of row rows[k]. The basis head is not touched here: the caller writes the
  // slacks into it.
  const int32_t r = lux_repairsingular(lux->lu, reinterpret_cast<const V *>(obj->slack_piv.data()),
                                       count, rows, positions, work);
  // The repair runs outside objluxrun, which measures work by the growth of lux->work, so its
  // units are added to the factor's total by hand.
  lux->work += *work;
  if (r != LUX_OK) {
    *count = 0;
    return 2;
  }
  return PURIFY_RES_OK;
}

// The check after a basis update of work w: the object's factor is made
// anew (objfactor) when the refactorization rule or force asks for it.
template <class R>
int32_t objcheckrefactor(purify_object<R> *obj, bool force, int32_t s1, int32_t s2, uint64_t w,
                         int32_t *refactored, std::vector<int32_t> *dropped, int64_t *work)
{
  *refactored = 0;
  *work = 0;
  // Cleared even when nothing is factored, so the caller can go through dropped without first
  // looking at *refactored.
  dropped->clear();
  // w feeds the rule's running record in obj->refactor, so this has to be called once for each
  // basis update, also when a refactorization is unlikely. When one does happen, objluxrun starts
  // that record again.
  if (!purify_checkrefactor(&obj->refactor, force, w)) return PURIFY_RES_OK;
  *refactored = 1;
  return objfactor(obj, s1, s2, dropped, work);
}

// A result of the trial factor: the accepted ones go on, others are fatal.
void trialresult(sysenvt *sys, int32_t r)
{
  // The trial matrix is often singular by construction, as it is padded with empty rows or
  // columns, so more results than a full factorization must be accepted here.
  if ((r >= 0 && r <= 3) || (r >= 6 && r <= 8)) return;
  sysenv_fatal(sys, __FILE__, __LINE__, "lux_resp: %d\n", r);
}

// The crash basis: the candidates the trial factorization pivots on, in
// pivot order, then the slacks of the rows they leave uncovered.
int32_t crashbasis(purifyt *obj, const lopro &lp, const std::vector<int32_t> &cand, int64_t *work)
{
  const int32_t m = lp.m, ncand = static_cast<int32_t>(cand.size());
  // The trial matrix must be square, so the shorter side is padded. With m = 3 and 5 candidates it
  // is 5 by 5 and rows 3 and 4 are empty; with m = 5 and 3 candidates, columns 3 and 4 are empty.
  // Padding holds no entries and so cannot give a pivot, which is what the range assertion on prow
  // and pcol relies on.
  const int32_t dim = std::max(m, ncand);
  if (dim == 0) return PURIFY_RES_OK;
  luxt<double> *trial = nullptr;
  if (lux_create<double>(obj->sys, nullptr, nullptr, dim, &trial) != LUX_OK)
    return PURIFY_RES_SPACE;
  // The same two parameters objluxrun sets from settings 7 and 8. The tolerance 1e-4 is far larger
  // than the default of setting 8, about 1.5e-8, so a candidate that offers only tiny pivots is
  // passed over and a slack takes the row instead.
  lux_putdparam(trial, 3, 0.01);
  lux_putdparam(trial, 2, 1e-4);
  int32_t resp = PURIFY_RES_OK;
  int64_t w = 0;
  const double one = 1.0;
  int32_t r = lux_startinput(trial, dim, int64_t{0}, &w);
  *work += w;
  // Columns go in by their place in cand, so that a pivot column number from the factor is an
  // index into cand. The loop ends at the first column the factor refuses.
  for (int32_t k = 0; r == LUX_OK && k < dim; ++k) {
    w = 0;
    if (k >= ncand) {
      r = lux_putcol<double>(trial, 0, nullptr, nullptr, &w);
    } else if (const int32_t j = cand[k]; j >= lp.n) {
      // A candidate from lp.n on is a slack, entered as a unit column in its own row, since lp's
      // column arrays are not used for it.
      const int32_t row = j - lp.n;
      r = lux_putcol(trial, 1, &row, &one, &w);
    } else {
      const int64_t b = lp.cbeg[j];
      r = lux_putcol(trial, static_cast<int32_t>(lp.cbeg[j + 1] - b), lp.cidx.data() + b,
                     lp.cval.data() + b, &w);
    }
    *work += w;
  }
  if (r == LUX_OK) {
    w = 0;
    r = lux_endinput(trial, &w);
    *work += w;
  }
  if (r != LUX_OK) resp = PURIFY_RES_SPACE;
  std::vector<int32_t> prow, pcol;
  int32_t npiv = 0;
  if (resp == PURIFY_RES_OK) {
    w = 0;
    trialresult(obj->sys, lux_factor(trial, &w));
    *work += w;
    prow.assign(static_cast<size_t>(dim), 0);
    pcol.assign(static_cast<size_t>(dim), 0);
    resp = purify_luxresp(obj->sys, lux_getpivotseq(trial, &npiv, prow.data(), pcol.data()));
  }
  // The pivots already stand in prow and pcol, so the trial factor can go before the response is
  // looked at.
  lux_free(&trial);
  if (resp != PURIFY_RES_OK) return resp;
  std::vector<uint8_t> covered(static_cast<size_t>(m), 0);
  int32_t nb = 0;
  // With lp.n = 10, m = 3, cand = {7, 2} and pivots (row 2, column 0) and (row 0, column 1), the
  // basis starts 7, 2; row 1 is uncovered and adds slack 11. No slack can enter twice: a slack
  // among the candidates has its one entry in its own row, so if it pivots, that row is covered.
  for (int32_t k = 0; k < npiv; ++k) {
    sysenv_assert(obj->sys, __FILE__, __LINE__, prow[k] >= 0 && prow[k] < m && pcol[k] < ncand);
    obj->basis[nb++] = cand[pcol[k]];
    covered[prow[k]] = 1;
  }
  for (int32_t i = 0; i < m; ++i)
    if (!covered[i]) obj->basis[nb++] = lp.n + i;
  sysenv_assert(obj->sys, __FILE__, __LINE__, nb == m);
  return PURIFY_RES_OK;
}

// The largest entry of B⁻¹ the alternating search finds over the basis
// positions that hold no slack (held) and the rows no basic slack covers
// (covered): the largest |w_p| of a column w of B⁻¹ (first B⁻¹·(1/m, …)),
// then the largest entry of row p in an uncovered row r, then column r,
// until neither step grows the entry. *g gets it (−1 when there is no
// position to search), *pos and *row its place.
void searchlarge(simfactor<double> &fac, int32_t m, const std::vector<uint8_t> &held,
                 const std::vector<uint8_t> &covered, double *g, int32_t *pos, int32_t *row,
                 int64_t *work)
{
  *g = -1.0;
  *pos = -1;
  *row = -1;
  // The first w is B⁻¹ times the vector of 1/m, the average of the columns of B⁻¹. It only serves
  // to pick a promising row to start from.
  std::vector<double> w(static_cast<size_t>(m), 1.0 / m), v(static_cast<size_t>(m), 0.0);
  fac.ftran(w.data());
  double q = 0.0;
  int32_t prevp = -1, prevr = -1;
  for (int32_t alt = 0; alt < m; ++alt) {
    int32_t p = -1;
    for (int32_t k = 0; k < m; ++k)
      if (!held[k] && (p < 0 || std::fabs(w[k]) > std::fabs(w[p]))) p = k;
    *work += 64 * int64_t{m};
    // Every position holds a slack, so there is nothing to replace; *pos stays −1, which the
    // caller takes as the end.
    if (p < 0) return;
    const double u = std::fabs(w[p]);
    // In the first round u comes from the averaged column and is not an entry of B⁻¹, so it is not
    // compared with anything. Example: B⁻¹ has rows (1, 0) and (4, 1). The start gives w = (0.5,
    // 2.5), so p = 1; row 1 is (4, 1), so r = 0 and q = 4. Column 0 is (1, 4), whose largest entry
    // is again 4, and the search ends with 4 at position 1, row 0.
    if (alt > 0 && q >= u) {
      *g = q;
      *pos = prevp;
      *row = prevr;
      return;
    }
    std::fill(v.begin(), v.end(), 0.0);
    // btran of the unit vector e_p gives row p of B⁻¹, just as ftran of e_r below gives column r.
    // Each half step costs one solve instead of forming the inverse.
    v[p] = 1.0;
    fac.btran(v.data());
    int32_t r = -1;
    for (int32_t i = 0; i < m; ++i)
      if (!covered[i] && v[i] != 0.0 && (r < 0 || std::fabs(v[i]) > std::fabs(v[r]))) r = i;
    *work += 64 * int64_t{m};
    // Row p has no nonzero in an uncovered row, so no slack could take this position and keep the
    // basis regular; *pos and *row stay −1.
    if (r < 0) return;
    const double qr = std::fabs(v[r]);
    // The row step found nothing above u, so the entry of the column step is the answer, in row
    // prevr, whose column w is. *g keeps its sign here but is a magnitude in the other return, so
    // callers have to compare its absolute value.
    if (alt > 0 && qr <= u) {
      *g = w[p];
      *pos = p;
      *row = prevr;
      return;
    }
    q = qr;
    prevp = p;
    prevr = r;
    std::fill(w.begin(), w.end(), 0.0);
    w[r] = 1.0;
    fac.ftran(w.data());
  }
}

// Steps 4 to 12 of the set-up; work receives its units.
int32_t setup(purifyt *obj, const lopro &lp, const int32_t *codes, const int32_t *cand,
              int32_t ncand, simfactor<double> *lux, int64_t *work)
{
  // n is lp.ntot and counts the slacks too, while lp.n is where they begin: the slack of row i is
  // column lp.n + i. codes must hold n entries.
  const int32_t m = lp.m, n = lp.ntot;
  sysenv_assert(obj->sys, __FILE__, __LINE__, ncand >= 0 && ncand <= n);
  obj->nnz = 0;
  for (int32_t j = 0; j < n; ++j) obj->nnz += lopro_colnnz(lp, j);
  // Checked before the object takes over anything from lp: a run that asks for setting 1 ends with
  // response 1 on a machine without the FMA instruction.
  if (obj->iparam[1] != 0 && !ddnum_hasfma(obj->sys)) return 1;
  // Crossed bounds such as l = 2, u = 1 end the set-up, while l = u = 2 passes and is counted as a
  // fixed column below.
  for (int32_t j = 0; j < n; ++j)
    if (lp.l[j] > -INF && lp.u[j] < lp.l[j]) return PURIFY_RES_INVALID;
  sysenv_assert(obj->sys, __FILE__, __LINE__, obj->maxm >= m && obj->maxn >= n && lux);
  // The object keeps bare pointers to lp and lux and owns neither, so both must stay alive for as
  // long as the object is used.
  obj->lo = &lp;
  obj->lux = lux;
  // A row's logical is its slack, +e_i.
  for (int32_t i = 0; i < m; ++i) obj->slack_piv[i] = 1.0;
  for (int32_t j = 0; j < n; ++j) {
    sysenv_assert(obj->sys, __FILE__, __LINE__, codes[j] >= 0 && codes[j] <= 5);
    obj->var_domain[j] = codes[j];
    // All columns start with the status they have off the basis. The basic ones are marked after
    // the first factorization has settled which columns stay.
    obj->var_act_sta[j] = codestatus(codes[j]);
    obj->iinf[3] += lp.l[j] == lp.u[j];
    obj->iinf[4] += lopro_colnnz(lp, j) == 1;
    obj->iinf[5] += obj->var_act_sta[j] == LO_ACT_STA_PRIMAL_INTERIOR;
  }
  obj->iinf[1] = m;
  obj->iinf[2] = n;
  std::vector<int32_t> list;
  // A list from the caller is taken as it stands and in its order; without one, the columns of
  // code 4 are the candidates.
  if (ncand >= 1) {
    list.assign(cand, cand + ncand);
    *work += 8 * int64_t{ncand};
  } else {
    for (int32_t j = 0; j < n; ++j)
      if (codes[j] == 4) list.push_back(j);
  }
  const int64_t t4 = osutil_now();
  int64_t w4 = 0;
  int32_t resp = crashbasis(obj, lp, list, &w4);
  charge(obj, 4, t4, w4);
  *work += w4;
  if (resp != PURIFY_RES_OK) return resp;
  // The first factorization: positions the repair gives to slacks free
  // their columns with the status of their codes.
  obj->iinf[8] = 0;
  int64_t w5 = 0;
  resp = purify_lux_factor(obj, 5, 6, &w5);
  *work += w5;
  if (resp == PURIFY_RES_SINGULAR) {
    std::vector<int32_t> rows(static_cast<size_t>(m)), positions(static_cast<size_t>(m));
    int32_t count = 0;
    int64_t wr = 0;
    // The plain repair is enough at this point: no column is marked basic yet, so a replaced
    // column still has the status of its code and only the basis head needs changing.
    resp = purify_lux_repair(obj, &count, rows.data(), positions.data(), &wr);
    *work += wr;
    for (int32_t k = 0; resp == PURIFY_RES_OK && k < count; ++k)
      obj->basis[positions[k]] = lp.n + rows[k];
    obj->iinf[8] = count;
  }
  if (resp != PURIFY_RES_OK) return resp;
  for (int32_t k = 0; k < m; ++k) obj->var_act_sta[obj->basis[k]] = LO_ACT_STA_BASIC;
  double est = -1.0;
  int64_t we = 0;
  resp = purify_lux_estcond(*lux, lp, obj->basis.data(), &est, &we);
  *work += we;
  if (resp != PURIFY_RES_OK) return resp;
  // dinf[0] keeps the estimate of the first basis, and dinf[1] is overwritten when the improvement
  // below changes it, so the two show what was gained.
  obj->dinf[0] = obj->dinf[1] = est;
  // Only an estimate above setting 10 (67108864 by default) is worth the extra factorizations; an
  // estimate equal to it is left alone.
  if (est > obj->dparam[10]) {
    const int64_t t7 = osutil_now();
    int64_t w7 = 0;
    purify_improvecond(obj, lux, &w7);
    charge(obj, 7, t7, w7);
    *work += w7;
    int64_t w12 = 0;
    // purify_improvecond may stop with the factor and the basis head out of step, so the basis is
    // factored once more before it is estimated.
    resp = purify_lux_factor(obj, 5, 6, &w12);
    *work += w12;
    if (resp == PURIFY_RES_SINGULAR) {
      int32_t count = 0;
      // The statuses are in use by now, so this repair must also take the replaced columns off the
      // basis, which the one after the first factorization did not need.
      resp = purify_lux_repairbasis(obj, &count, &w12);
      *work += w12;
    }
    if (resp != PURIFY_RES_OK) return resp;
    resp = purify_lux_estcond(*lux, lp, obj->basis.data(), &est, &we);
    *work += we;
    if (resp != PURIFY_RES_OK) return resp;
    obj->dinf[1] = est;
  }
  purify_lux_getnnz(*lux, &obj->iinf[11]);
  obj->iinf[9] = obj->iinf[10] = 0;
  for (int32_t k = 0; k < m; ++k) {
    const int32_t j = obj->basis[k];
    obj->iinf[9] += obj->var_act_sta[j] == LO_ACT_STA_PRIMAL_INTERIOR;
    obj->iinf[10] += lp.l[j] == lp.u[j];
  }
  return PURIFY_RES_OK;
}

}  // namespace

void purify_lux_repairbasis(purifyt *obj, const std::vector<int32_t> &dropped)
{
  // The order matters: the dropped columns get their off-basis status first and the basis is
  // marked second, so that a column found in both ends as basic.
  for (int32_t j : dropped) obj->var_act_sta[j] = codestatus(obj->var_domain[j]);
  for (int32_t p : obj->basis) obj->var_act_sta[p] = LO_ACT_STA_BASIC;
}

int32_t purify_lux_repairbasis(purifyt *obj, int32_t *count, int64_t *work)
{
  const lopro &lp = *obj->lo;
  *count = 0;
  *work = 0;
  std::vector<int32_t> rows, positions, dropped;
  // All memory is taken before the repair. The reserved room covers the at most m dropped columns,
  // so push_back cannot throw while the basis head is half changed.
  try {
    rows.resize(static_cast<size_t>(lp.m));
    positions.resize(static_cast<size_t>(lp.m));
    dropped.reserve(static_cast<size_t>(lp.m));
  } catch (const std::bad_alloc &) {
    return PURIFY_RES_SPACE;
  }
  const int32_t resp = purify_lux_repair(obj, count, rows.data(), positions.data(), work);
  if (resp != PURIFY_RES_OK) return resp;
  for (int32_t k = 0; k < *count; ++k) {
    const int32_t slack = lp.n + rows[k];
    // The statuses still describe the basis from before the repair, as they change only after the
    // loop. A slack already marked basic would thus end up in the basis twice.
    sysenv_assert(obj->sys, __FILE__, __LINE__, obj->var_act_sta[slack] != LO_ACT_STA_BASIC);
    dropped.push_back(obj->basis[positions[k]]);
    obj->basis[positions[k]] = slack;
  }
  purify_lux_repairbasis(obj, dropped);
  return PURIFY_RES_OK;
}

void purify_improvecond(purifyt *obj, simfactor<double> *fac, int64_t *work)
{
  sysenv_assert(obj->sys, __FILE__, __LINE__, fac == obj->lux);
  const lopro &lp = *obj->lo;
  const int32_t m = lp.m;
  // held marks the positions that have a slack, covered the rows whose slack is basic. Both start
  // from the present basis and only gain marks, so a slack put in by one pass is not taken out by
  // a later one.
  std::vector<uint8_t> held(static_cast<size_t>(m), 0), covered(static_cast<size_t>(m), 0);
  for (int32_t k = 0; k < m; ++k) {
    const int32_t j = obj->basis[k];
    if (j >= lp.n) {
      held[k] = 1;
      covered[j - lp.n] = 1;
    }
  }
  try {
    // Putting the unit column of row r at position p multiplies the determinant of B by the entry
    // (p, r) of B⁻¹. A pass with an entry of at least setting 10 therefore moves the basis well
    // away from singular. Each pass marks one more position, so m passes are enough.
    for (int32_t pass = 0; pass < m; ++pass) {
      double g = -1.0;
      int32_t p = -1, r = -1;
      searchlarge(*fac, m, held, covered, &g, &p, &r, work);
      if (p < 0 || r < 0 || std::fabs(g) < obj->dparam[10]) break;
      const int32_t slack = lp.n + r;
      sysenv_assert(obj->sys, __FILE__, __LINE__,
                    !held[p] && !covered[r] && obj->var_act_sta[slack] != LO_ACT_STA_BASIC);
      ++obj->iinf[88];
      const int32_t leaving = obj->basis[p];
      // The leaving column goes back to the status of its code before the slack takes its place,
      // so the number of basic columns is m again after these lines.
      obj->var_act_sta[leaving] = codestatus(obj->var_domain[leaving]);
      obj->basis[p] = slack;
      obj->var_act_sta[slack] = LO_ACT_STA_BASIC;
      held[p] = 1;
      covered[r] = 1;
      // The basis factored anew with the slack in place; positions a
      // repair gives to slacks are marked as well.
      ++obj->iinf[89];
      int64_t w = 0;
      int32_t resp = purify_lux_factor(obj, 5, 6, &w);
      *work += w;
      if (resp == PURIFY_RES_SINGULAR) {
        int32_t count = 0;
        resp = purify_lux_repairbasis(obj, &count, &w);
        *work += w;
      }
      // The factor no longer fits the basis head, so another search through it would give wrong
      // entries.
      if (resp != PURIFY_RES_OK) break;
      for (int32_t k = 0; k < m; ++k) {
        const int32_t j = obj->basis[k];
        if (j >= lp.n) {
          held[k] = 1;
          covered[j - lp.n] = 1;
        }
      }
    }
  } catch (const simfactor_error &e) {
    // The improvement has no response of its own: the set-up factors and
    // estimates again after it. A result the factor never gives is fatal.
    purify_luxresp(obj->sys, e.code);
  }
}

namespace {

template <class R>
purify_object<R> *createobj(sysenvt *sys, int32_t maxm, int32_t maxn)
{
  purify_object<R> *obj = new (std::nothrow) purify_object<R>;
  if (!obj) return nullptr;
  // The arrays get the full capacity maxm and maxn, and setup asserts that its problem fits.
  // slack_piv stays zero until setup or purify_todd fills it, so a repair must not come before
  // them.
  try {
    obj->var_domain.assign(static_cast<size_t>(maxn), 0);
    obj->basis.assign(static_cast<size_t>(maxm), 0);
    obj->var_act_sta.assign(static_cast<size_t>(maxn), 0);
    obj->slack_piv.assign(static_cast<size_t>(maxm), R(0.0));
  } catch (const std::bad_alloc &) {
    delete obj;
    return nullptr;
  }
  obj->sys = sys;
  obj->maxm = maxm;
  obj->maxn = maxn;
  const int64_t ip[PURIFY_NIPARAM] = {0, 0, -1, 1000000, 1000000000};
  const double dp[PURIFY_NDPARAM] = {1e-7,
                                     1e-7,
                                     -INF,
                                     INF,
                                     1e-8,
                                     1e-12,
                                     0.0001220703125,
                                     0.01,
                                     1.4901161193847656e-08,
                                     3.666852862501036e-11,
                                     67108864.0,
                                     4.930380657631324e-32,
                                     27271342415.357616};
  std::copy(ip, ip + PURIFY_NIPARAM, obj->iparam);
  std::copy(dp, dp + PURIFY_NDPARAM, obj->dparam);
  // Tells the two kinds of object apart: 64 for double, 128 for double-double.
  obj->iinf[0] = std::is_same_v<R, double> ? 64 : 128;
  obj->progress_threshold = obj->iparam[4];
  obj->heartbeat_threshold = obj->iparam[3];
  return obj;
}

template <class R>
void freeobj(purify_object<R> **obj)
{
  // A null argument and an object already freed are both accepted, since the caller's pointer is
  // cleared after the delete.
  if (!obj || !*obj) return;
  delete *obj;
  *obj = nullptr;
}

}  // namespace

purifyt *purify_create(sysenvt *sys, int32_t maxm, int32_t maxn)
{
  return createobj<double>(sys, maxm, maxn);
}

purifyt_dd *purify_create_dd(sysenvt *sys, int32_t maxm, int32_t maxn)
{
  return createobj<R128>(sys, maxm, maxn);
}

void purify_free(purifyt_dd **obj) { freeobj(obj); }

void purify_free(purifyt **obj) { freeobj(obj); }

// k is not checked: it must lie from 0 to PURIFY_NIPARAM − 1, and in purify_putdparam from 0 to
// PURIFY_NDPARAM − 1.
void purify_putiparam(purifyt *obj, int32_t k, int64_t value) { obj->iparam[k] = value; }
void purify_putdparam(purifyt *obj, int32_t k, double value) { obj->dparam[k] = value; }

void purify_putcallback(purifyt *obj, purify_objprogressfn fn, void *handle)
{
  obj->progress_fn = fn;
  obj->progress_handle = handle;
}

void purify_getactstatus(const purifyt *obj, int32_t *out)
{
  // Writes lo->ntot entries, slacks included, so out needs that much room. Before the set-up has
  // stored a problem, out is left untouched.
  if (obj->lo) std::copy(obj->var_act_sta.begin(), obj->var_act_sta.begin() + obj->lo->ntot, out);
}

const int64_t *purify_getsectionwork(const purifyt *obj) { return obj->sec_work; }

// Turns the result of an ordering into a response. Any result but 0 and 1 is fatal, and the
// function relies on sysenv_fatal not returning.
int32_t purify_ordresp(purifyt *obj, int32_t ord_resp)
{
  if (ord_resp == 0) return PURIFY_RES_OK;
  if (ord_resp == 1) return PURIFY_RES_SPACE;
  sysenv_fatal(obj->sys, __FILE__, __LINE__, "ord_resp: %d", ord_resp);
}

int32_t purify_initialize(purifyt *obj, const lopro &lp, const int32_t *codes, const int32_t *cand,
                          int32_t ncand, simfactor<double> *lux)
{
  const int64_t t0 = osutil_now();
  int64_t work = 0;
  // An answer other than 0 skips the set-up, but the charge and the end event below still take
  // place, so each begin event has its end event.
  int32_t resp = event(obj, PURIFY_EVENT_BEGIN_INIT);
  if (resp == PURIFY_RES_OK) {
    try {
      resp = setup(obj, lp, codes, cand, ncand, lux, &work);
    } catch (const simfactor_error &e) {
      resp = purify_luxresp(obj->sys, e.code);
    } catch (const std::bad_alloc &) {
      resp = PURIFY_RES_SPACE;
    }
  }
  sysenv_assert(obj->sys, __FILE__, __LINE__, resp < 15);
  // Section 0 spans the whole set-up, so its time and work include what sections 4 to 7 were
  // charged on the way.
  charge(obj, 0, t0, work);
  const int32_t end = event(obj, PURIFY_EVENT_END_INIT);
  // A failure of the set-up wins over the answer to the end event, which counts only when the
  // set-up went well.
  return resp == PURIFY_RES_OK ? end : resp;
}

int32_t purify_todd(const purifyt *obj, const double *x, const double *y, const double *s,
                    purifyt_dd **dd, std::unique_ptr<simfactor<R128>> *lux, std::vector<R128> *xdd,
                    std::vector<R128> *ydd, std::vector<R128> *sdd)
{
  *dd = nullptr;
  // Both results are emptied first, so a failure does not leave the caller with an old object.
  // After a failure *dd may still hold a new one, which is the caller's to free.
  lux->reset();
  const lopro &lp = *obj->lo;
  const int32_t m = lp.m, n = lp.ntot;
  try {
    *lux = std::make_unique<simfactor<R128>>();
    (*lux)->create(obj->sys, m);
    *dd = purify_create_dd(obj->sys, m, n);
    if (!*dd) return PURIFY_RES_SPACE;
    xdd->assign(x, x + n);
    ydd->assign(y, y + m);
    sdd->assign(s, s + n);
  } catch (const std::bad_alloc &) {
    return PURIFY_RES_SPACE;
  } catch (const simfactor_error &e) {
    return purify_luxresp(obj->sys, e.code);
  }
  purifyt_dd *d = *dd;
  d->progress_fn = obj->progress_fn;
  d->progress_handle = obj->progress_handle;
  std::copy(obj->iparam, obj->iparam + PURIFY_NIPARAM, d->iparam);
  std::copy(obj->dparam, obj->dparam + PURIFY_NDPARAM, d->dparam);
  d->lo = obj->lo;
  d->nnz = obj->nnz;
  // The new object borrows the factor that *lux owns, so *lux must outlive its use. The factor is
  // created but not yet factored; purify_rebuildbasis_dd or another factorization has to come
  // before any solve.
  d->lux = lux->get();
  for (int32_t i = 0; i < m; ++i) d->slack_piv[i] = obj->slack_piv[i];
  // Only the first m and n entries are copied: obj may have been created with more room, while the
  // new object has exactly that size.
  std::copy(obj->basis.begin(), obj->basis.begin() + m, d->basis.begin());
  d->refactor = obj->refactor;
  std::copy(obj->var_domain.begin(), obj->var_domain.begin() + n, d->var_domain.begin());
  std::copy(obj->var_act_sta.begin(), obj->var_act_sta.begin() + n, d->var_act_sta.begin());
  return PURIFY_RES_OK;
}

// Makes the basis head afresh from the statuses, in rising column order, so positions held from
// before do not carry over. Exactly m columns must be marked basic. With basic columns 9, 1 and 4
// the head becomes 1, 4, 9.
int32_t purify_rebuildbasis_dd(purifyt_dd *obj)
{
  const lopro &lp = *obj->lo;
  const int32_t m = lp.m;
  int32_t nb = 0;
  for (int32_t j = 0; j < lp.ntot; ++j)
    if (obj->var_act_sta[j] == LO_ACT_STA_BASIC) {
      sysenv_assert(obj->sys, __FILE__, __LINE__, nb < m);
      obj->basis[nb++] = j;
    }
  sysenv_assert(obj->sys, __FILE__, __LINE__, nb == m);
  int64_t work = 0;
  int32_t resp = purify_lux_factor_dd(obj, 5, 6, &work);
  // Success ends here as well as a failure that no repair can mend; only a singular basis goes on.
  if (resp != PURIFY_RES_SINGULAR) return resp;
  // Dependent basic columns give their positions to the slacks of the
  // rows left without a pivot, and go between their bounds.
  std::vector<int32_t> rows, positions;
  try {
    rows.resize(static_cast<size_t>(m));
    positions.resize(static_cast<size_t>(m));
  } catch (const std::bad_alloc &) {
    return PURIFY_RES_SINGULAR;
  }
  int32_t count = 0;
  resp = purify_lux_repair_dd(obj, &count, rows.data(), positions.data(), &work);
  if (resp != PURIFY_RES_OK) return PURIFY_RES_SPACE;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t leaving = obj->basis[positions[k]], slack = lp.n + rows[k];
    // Both assertions look at the statuses while they are being changed, so they also catch a
    // position or a row that the repair names twice.
    sysenv_assert(obj->sys, __FILE__, __LINE__, obj->var_act_sta[leaving] == LO_ACT_STA_BASIC);
    obj->var_act_sta[leaving] = LO_ACT_STA_PRIMAL_INTERIOR;
    sysenv_assert(obj->sys, __FILE__, __LINE__, obj->var_act_sta[slack] != LO_ACT_STA_BASIC);
    obj->basis[positions[k]] = slack;
    obj->var_act_sta[slack] = LO_ACT_STA_BASIC;
  }
  return PURIFY_RES_OK;
}

namespace {

template <class R>
R statabs(const R &a)
{
  return a < R(0.0) ? -a : a;
}

// The larger of the running maximum and v (a maximum that stays a number
// of the object's type, so that double-double keeps its low part).
template <class R>
void statmax(R *best, const R &v)
{
  if (*best < v) *best = v;
}

bool statfree(const lopro &lp, int32_t j) { return lp.l[j] == -INF && lp.u[j] == INF; }

// The stored entries of L and U of the object's factor (−1 each when it
// cannot tell).
template <class R>
void statnnz(const purify_object<R> *obj, int64_t *lnnz, int64_t *unnz)
{
  *lnnz = -1;
  *unnz = -1;
  const simfactor<R> *fac = obj->lux;
  // The counts make sense only for a finished factorization of this problem's size, hence the
  // check of the dimension against lo->m.
  if (!fac || !fac->lu || !lux_isfactored(fac->lu) || lux_getdim(fac->lu) != obj->lo->m) return;
  if (lux_getlnnz(fac->lu, lnnz) != 0) *lnnz = -1;
  if (lux_getunnz(fac->lu, unnz) != 0) *unnz = -1;
}

// The condition estimate of the object's factor, +infinity when there is
// none to be had.
double statcond(purifyt *obj)
{
  // The work of the estimate goes to w and is dropped: the statistics charge no section.
  double est = -1.0;
  int64_t w = 0;
  if (!obj->lux ||
      purify_lux_estcond(*obj->lux, *obj->lo, obj->basis.data(), &est, &w) != PURIFY_RES_OK)
    return INF;
  return est;
}
double statcond(purifyt_dd *obj)
{
  R128 est = -1.0;
  int64_t w = 0;
  if (!obj->lux ||
      purify_condest_dd(*obj->lux, *obj->lo, obj->basis.data(), &est, &w) != PURIFY_RES_OK)
    return INF;
  return tov(est);
}

double statresidual(const lopro &lp, const double *x) { return purify_primalresidual(lp, x); }
double statresidual(const lopro &lp, const R128 *x) { return tov(purify_primalresidual_dd(lp, x)); }

template <class R>
int32_t triangularorder(purify_object<R> *obj, const int32_t *basis, int32_t *front, int32_t *back,
                        int32_t *rows, int32_t *cols, int64_t *work)
{
  // The basis comes as an argument, so an order can be found for a basis other than the object's
  // own. rows and cols need room for m entries.
  const lopro &lp = *obj->lo;
  sysenv_assert(obj->sys, __FILE__, __LINE__, obj->maxm >= lp.m && obj->maxn >= lp.ntot);
  *front = *back = 0;
  *work = 0;
  try {
    *work = purify_triangular(obj->sys, lp, basis, front, back, rows, cols);
  } catch (const std::bad_alloc &) {
    *work = 0;
    return PURIFY_RES_SPACE;
  }
  return PURIFY_RES_OK;
}

// The sizes of the triangular front and back of the present basis.
template <class R>
int32_t basisfrontback(purify_object<R> *obj, int32_t *front, int32_t *back)
{
  const size_t m = static_cast<size_t>(obj->lo->m);
  try {
    std::vector<int32_t> rows(m), cols(m);
    int64_t work = 0;
    return triangularorder(obj, obj->basis.data(), front, back, rows.data(), cols.data(), &work);
  } catch (const std::bad_alloc &) {
    return PURIFY_RES_SPACE;
  }
}

template <class R>
int32_t primalstats(purify_object<R> *obj, const R *x)
{
  const lopro &lp = *obj->lo;
  obj->iinf[15] = 0;
  int32_t front = 0, back = 0;
  // basisfrontback needs only the two sizes; the order itself goes into scratch arrays and is
  // dropped.
  if (const int32_t r = basisfrontback(obj, &front, &back); r != PURIFY_RES_OK) return r;
  obj->iinf[16] = front;
  obj->iinf[17] = back;
  // The nonbasic columns' distance from the bound their status names, and
  // the largest bound violation of any column.
  R distance = 0.0, violation = 0.0;
  for (int32_t j = 0; j < lp.ntot; ++j) {
    const double l = lp.l[j], u = lp.u[j];
    const int32_t st = obj->var_act_sta[j];
    if (st == LO_ACT_STA_BASIC) {
      if (lopro_colnnz(lp, j) == 1) ++obj->iinf[15];
      if (l == u) ++obj->iinf[38];
    } else if (st == LO_ACT_STA_PRIMAL_INTERIOR && !statfree(lp, j)) {
      ++obj->iinf[37];
    }
    // A fixed column is measured from its lower bound, which equals its upper one. The tests
    // against infinity keep a missing bound from making the distance infinite.
    if ((st == LO_ACT_STA_ON_LOW || st == LO_ACT_STA_FIXED) && l > -INF)
      statmax(&distance, statabs(R(l) - x[j]));
    if (st == LO_ACT_STA_ON_UP && u < INF) statmax(&distance, statabs(x[j] - R(u)));
    // The maximum starts at 0, so a bound that is kept adds nothing. With l = 0, x = −2 gives a
    // violation of 2, while x = 5 gives −5 and is passed over.
    if (l > -INF) statmax(&violation, R(l) - x[j]);
    if (u < INF) statmax(&violation, x[j] - R(u));
  }
  obj->dinf[7] = tov(distance);
  obj->dinf[6] = tov(violation);
  try {
    obj->dinf[5] = statresidual(lp, x);
  } catch (const std::bad_alloc &) {
    return PURIFY_RES_SPACE;
  }
  statnnz(obj, &obj->iinf[33], &obj->iinf[34]);
  obj->dinf[9] = statcond(obj);
  return PURIFY_RES_OK;
}

template <class R>
int32_t dualstats(purify_object<R> *obj, const R *y, const R *s)
{
  const lopro &lp = *obj->lo;
  const int32_t m = lp.m;
  const double tol = obj->dparam[1];
  // Infinite until they are computed, so an early return for lack of memory cannot be read as a
  // perfect dual solution.
  obj->dinf[17] = obj->dinf[18] = INF;
  for (int32_t p = 0; p < m; ++p)
    if (lopro_colnnz(lp, obj->basis[p]) == 1) ++obj->iinf[66];
  int32_t front = 0, back = 0;
  if (const int32_t r = basisfrontback(obj, &front, &back); r != PURIFY_RES_OK) return r;
  obj->iinf[65] = front;
  obj->iinf[67] = obj->iinf[68] = obj->iinf[69] = 0;
  R basicmax = 0.0;
  for (int32_t p = 0; p < m; ++p) {
    const int32_t j = obj->basis[p];
    const R a = statabs(s[j]);
    // A basic column's reduced cost ought to be zero. With the default tolerance of 1e-7, a value
    // of 3e-7 is counted and enters the maximum, while 5e-8 does neither, so dinf[19] is 0 when
    // all are within the tolerance.
    if (!(R(tol) < a)) continue;
    statmax(&basicmax, a);
    if (obj->var_act_sta[j] == LO_ACT_STA_BASIC) ++obj->iinf[68];
  }
  obj->dinf[19] = tov(basicmax);
  R infeas = 0.0, resid = 0.0;
  for (int32_t j = 0; j < lp.ntot; ++j) {
    const int32_t st = obj->var_act_sta[j];
    switch (st) {
    case LO_ACT_STA_BASIC:
      // A basic column with equal bounds may have a reduced cost of either sign, so it does not
      // count as infeasible.
      if (!(lp.l[j] == lp.u[j])) statmax(&infeas, statabs(s[j]));
      break;
    // At a lower bound the reduced cost must not be negative: s = −0.3 counts as 0.3, while s =
    // 0.3 gives −0.3 and leaves the maximum alone. At an upper bound the signs are turned round.
    case LO_ACT_STA_ON_LOW: statmax(&infeas, -s[j]); break;
    case LO_ACT_STA_ON_UP: statmax(&infeas, s[j]); break;
    case LO_ACT_STA_FIXED: break;
    case LO_ACT_STA_UNKNOWN:
      ++obj->iinf[69];
      statmax(&infeas, statabs(s[j]));
      break;
    case LO_ACT_STA_PRIMAL_INTERIOR:
      // A free column belongs between its bounds, so only one with a finite bound is counted here;
      // the reduced cost has to be zero for both.
      if (!statfree(lp, j)) ++obj->iinf[67];
      statmax(&infeas, statabs(s[j]));
      break;
    default: sysenv_fatal(obj->sys, __FILE__, __LINE__, "var_act_sta[%d]: %d", j, st);
    }
    // The residual of the dual equation for column j: its product with y, plus s[j], minus its
    // cost. It is taken for slacks as well, and in type R, so that rounding to double happens
    // once, at the end.
    statmax(&resid, statabs(lopro_dot(lp, j, y) + s[j] - R(lp.c[j])));
  }
  obj->dinf[18] = tov(infeas);
  obj->dinf[17] = tov(resid);
  statnnz(obj, &obj->iinf[70], &obj->iinf[71]);
  R ymax = 0.0;
  for (int32_t i = 0; i < m; ++i) statmax(&ymax, statabs(y[i]));
  obj->dinf[13] = tov(ymax);
  obj->dinf[21] = statcond(obj);
  return PURIFY_RES_OK;
}

}  // namespace

// The templates are local to this unit, so these plain functions are the way in for others, one
// for double and one for double-double.
int32_t purify_triangularorder(purifyt *obj, const int32_t *basis, int32_t *front, int32_t *back,
                               int32_t *rows, int32_t *cols, int64_t *work)
{
  return triangularorder(obj, basis, front, back, rows, cols, work);
}
int32_t purify_triangularorder_dd(purifyt_dd *obj, const int32_t *basis, int32_t *front,
                                  int32_t *back, int32_t *rows, int32_t *cols, int64_t *work)
{
  return triangularorder(obj, basis, front, back, rows, cols, work);
}
int32_t purify_primalstats(purifyt *obj, const double *x) { return primalstats(obj, x); }
int32_t purify_primalstats_dd(purifyt_dd *obj, const R128 *x) { return primalstats(obj, x); }
int32_t purify_dualstats(purifyt *obj, const double *y, const double *s)
{
  return dualstats(obj, y, s);
}
int32_t purify_dualstats_dd(purifyt_dd *obj, const R128 *y, const R128 *s)
{
  return dualstats(obj, y, s);
}

// Computes the same figures as purify_dualstats and writes them to the same places in iinf and
// dinf.
int32_t purify_dual_finish(purifyt *obj, const double *y, const double *s)
{
  return dualstats(obj, y, s);
}
int32_t purify_dual_finish_dd(purifyt_dd *obj, const R128 *y, const R128 *s)
{
  return dualstats(obj, y, s);
}

// A singular basis comes back as PURIFY_RES_SINGULAR with the basis head unchanged;
// purify_lux_repair can then be called on the same factor, before anything else is factored in it.
int32_t purify_lux_factor(purifyt *obj, int32_t s1, int32_t s2, int64_t *work)
{
  return luxfactor(obj, s1, s2, work);
}
int32_t purify_lux_factor_dd(purifyt_dd *obj, int32_t s1, int32_t s2, int64_t *work)
{
  return luxfactor(obj, s1, s2, work);
}
int32_t purify_lux_repair(purifyt *obj, int32_t *count, int32_t *rows, int32_t *positions,
                          int64_t *work)
{
  return luxrepair(obj, count, rows, positions, work);
}
int32_t purify_lux_repair_dd(purifyt_dd *obj, int32_t *count, int32_t *rows, int32_t *positions,
                             int64_t *work)
{
  return luxrepair(obj, count, rows, positions, work);
}

// The factor mends a singular basis itself here and changes the basis head. The caller has to
// finish the job by passing dropped to purify_lux_repairbasis, or the statuses will no longer
// match the head.
int32_t purify_factor(purifyt *obj, int32_t s1, int32_t s2, std::vector<int32_t> *dropped,
                      int64_t *work)
{
  return objfactor(obj, s1, s2, dropped, work);
}
int32_t purify_factor_dd(purifyt_dd *obj, int32_t s1, int32_t s2, std::vector<int32_t> *dropped,
                         int64_t *work)
{
  return objfactor(obj, s1, s2, dropped, work);
}
// A response of 0 with *refactored = 0 means the present factor stays in use. With *refactored =
// 1, dropped needs the same handling as after purify_factor.
int32_t purify_checkrefactor(purifyt *obj, bool force, int32_t s1, int32_t s2, uint64_t w,
                             int32_t *refactored, std::vector<int32_t> *dropped, int64_t *work)
{
  return objcheckrefactor(obj, force, s1, s2, w, refactored, dropped, work);
}
int32_t purify_checkrefactor_dd(purifyt_dd *obj, bool force, int32_t s1, int32_t s2, uint64_t w,
                                int32_t *refactored, std::vector<int32_t> *dropped, int64_t *work)
{
  return objcheckrefactor(obj, force, s1, s2, w, refactored, dropped, work);
}
