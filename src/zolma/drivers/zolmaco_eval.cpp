// Evaluation of a stored solution in the conic form of a task (see
// zolmaco_eval.h). The semidefinite terms come from the barC and barA
// stores: every (row, matrix variable) pair contributes its most recent
// entry, a weighted sum of stored symmetric matrices M_t, so that
// <barA_ij, X_j> = sum_t w_t <M_t, X_j>. Inner products and additions work
// on the packed lower triangles (sossm_dotpacked, sossm_axpypacked).
#include "zolma/drivers/zolmaco_eval.h"

#include <algorithm>

#include "cpub/hyposm.h"
#include "cpub/sossm.h"
#include "math/mathenv.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaa.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmabarcnbara.h"
#include "zolma/zolmabuf.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadef.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Success passes through here as well: callers hand over each sossm result unexamined and go on
// only when zero comes back.
int32_t symres(zlmtaskt *task, int32_t result)
{
  if (result == SOSSM_SPACE) return resreport_err_space(__FILE__, __LINE__, task);
  return zolmadef_symmatresult(__FILE__, __LINE__, task, result);
}

// Calls visit(row, column, n, indexes, weights) for the most recent entry of
// every (row, column) pair of the store, stopping at the first non-zero
// result, which is returned.
template <class Visit>
int32_t eachentry(zlmtaskt *task, const hyposmt *store, Visit visit)
{
  // A missing or empty store counts as a sum without terms: visit is never called and the outputs
  // of the callers keep the values they were set to beforehand.
  if (!store || hyposm_getnumentries(store) == 0) return ZLM_RES_OK;
  // The entries of column j are order[starts[j]] up to, but not including, order[starts[j + 1]],
  // so a pair is reached through order and not by its position in the store.
  int64_t *starts = nullptr, *order = nullptr;
  int32_t r = hyposm_buildcolindex(store, &starts, &order) == HYPOSM_OK
                  ? ZLM_RES_OK
                  : resreport_err_space(__FILE__, __LINE__, task);
  // One pair of buffers, sized for the longest entry, serves the whole walk; the floor of 1 keeps
  // the requested length positive.
  const int64_t len = std::max<int64_t>(hyposm_maxlen(store), 1);
  auto *indexes = ZOLMABUF_ALLOC(task, len, int64_t, &r);
  auto *weights = ZOLMABUF_ALLOC(task, len, double, &r);
  for (int32_t j = 0; r == ZLM_RES_OK && j < store->numcols; ++j)
    for (int64_t q = starts[j]; r == ZLM_RES_OK && q < starts[j + 1]; ++q) {
      int32_t row = 0, col = 0;
      int64_t n = 0;
      // This overwrites indexes and weights for each entry, so visit must use them before it
      // returns and must not keep the pointers.
      hyposm_getentry(store, order[q], &row, &col, &n, indexes, weights);
      r = visit(row, col, n, indexes, weights);
    }
  ZOLMABUF_FREE(task, weights);
  ZOLMABUF_FREE(task, indexes);
  // The two index arrays go back to the environment of the store, not to the task's buffers as the
  // two above do.
  SYSENV_FREE(store->env, starts);
  SYSENV_FREE(store->env, order);
  return r;
}

// sum_t w_t <M_t, X> for one entry.
int32_t entrydot(zlmtaskt *task, int64_t n, const int64_t *indexes, const double *weights,
                 const double *x, double *value)
{
  // Weights 2 and -1 with inner products 3 and 4 give 6 - 4 = 2. An entry without matrices gives
  // 0, and after a failure *value is left as it was.
  double sum = 0.0;
  for (int64_t t = 0; t < n; ++t) {
    double dot = 0.0;
    if (const int32_t r = symres(task, sossm_dotpacked(task->symmat, indexes[t], x, &dot)))
      return r;
    sum += weights[t] * dot;
  }
  *value = sum;
  return ZLM_RES_OK;
}

// S += factor sum_t w_t M_t for one entry.
int32_t entryaxpy(zlmtaskt *task, int64_t n, const int64_t *indexes, const double *weights,
                  double factor, double *s)
{
  // The terms are added in place, so a failure at a later matrix leaves the earlier ones in s; the
  // caller has to discard s then.
  for (int64_t t = 0; t < n; ++t)
    if (const int32_t r =
            symres(task, sossm_axpypacked(task->symmat, indexes[t], factor * weights[t], s)))
      return r;
  return ZLM_RES_OK;
}

// act += x_j A_j and, when rx is given, rx_j -= A_j'y for every variable j.
int32_t columnproducts(zlmtaskt *task, const double *x, const double *y, double *act, double *rx)
{
  // x is read only when act is given and y only when rx is, so the unused one may be null. Both
  // outputs are added to, hence the caller must set them first.
  const int32_t n = task->numvar;
  int64_t total = 0, surplus = 0, *ptrb = nullptr, *ptre = nullptr;
  int32_t *sub = nullptr;
  double *val = nullptr;
  if (const int32_t r =
          zolmaa_getcolumnarrays(task, n, 0, &total, &surplus, &ptrb, &ptre, &sub, &val))
    return r;
  // A column with 2 in row 0 and 3 in row 1 and x_j = 4 adds 8 and 12 to act; with y = (1, -1) its
  // dot is 2 - 3 = -1, so rx_j rises by 1.
  for (int32_t j = 0; ptrb && j < n; ++j) {
    double dot = 0.0;
    for (int64_t p = ptrb[j]; p < ptre[j]; ++p) {
      if (act) act[sub[p]] += x[j] * val[p];
      if (rx) dot += val[p] * y[sub[p]];
    }
    if (rx) rx[j] -= dot;
  }
  zolmaa_releasecolumnarrays(task, &ptrb, &ptre, &sub, &val);
  return ZLM_RES_OK;
}

// barS = a barC - sum_i y_i barA_i over the packed length.
int32_t semidefiniteresidual(zlmtaskt *task, double a, const double *y, double *bars)
{
  const int64_t *offset = task->barvaroffset;
  // Both walks below only add, so the array has to start from zero; blocks without any entry then
  // come out as zero.
  task->math->k.zero(zolmadat_getlenbarvartot(task), bars, 1);
  int32_t r = eachentry(task, zolmabarcnbara_getbarcstore(task),
                        [&](int32_t, int32_t j, int64_t n, const int64_t *k, const double *w) {
                          return entryaxpy(task, n, k, w, a, bars + offset[j]);
                        });
  // A null y stops after the objective part and leaves a barC, which is what zolmaco_barcpacked
  // asks for.
  if (r != ZLM_RES_OK || !y) return r;
  return eachentry(task, zolmabarcnbara_getbarastore(task),
                   [&](int32_t i, int32_t j, int64_t n, const int64_t *k, const double *w) {
                     return entryaxpy(task, n, k, w, -y[i], bars + offset[j]);
                   });
}

// rx -= F_i' doty_i and barS -= barF_i' doty_i over every ACC i; scratch
// stands in for an output that was not asked for.
int32_t accterms(zlmtaskt *task, double *rx, double *bars)
{
  const int64_t numacc = zolmaacc_getnumacc(task);
  if (numacc == 0) return ZLM_RES_OK;
  int32_t r = ZLM_RES_OK;
  // zolmaacc_addtransposed takes both destinations in one call, so a missing one is replaced by a
  // buffer whose contents are thrown away. It is not cleared because nothing here reads it.
  double *xs = rx ? nullptr : ZOLMABUF_ALLOC(task, std::max(task->numvar, 1), double, &r);
  const int64_t len = std::max<int64_t>(zolmadat_getlenbarvartot(task), 1);
  double *ss = bars ? nullptr : ZOLMABUF_ALLOC(task, len, double, &r);
  // The duals come from the ZLM_SOL_ITR solution whatever the caller evaluates, so the caller has
  // to check zolmasol_hasconic first.
  for (int64_t i = 0; r == ZLM_RES_OK && i < numacc; ++i)
    r = zolmaacc_addtransposed(task, i, -1.0, zolmasol_getdoty(task, ZLM_SOL_ITR, i),
                               rx ? rx : xs, bars ? bars : ss, task->barvaroffset);
  ZOLMABUF_FREE(task, ss);
  ZOLMABUF_FREE(task, xs);
  return r;
}

}  // namespace

// Computes y = a y + b barA(X). The scaling comes before the walk because several matrix variables
// can add to the same row, and none of their terms may be scaled by a. With a = 2, y_i = 3, b = 1
// and one inner product of 5, y_i becomes 11.
int32_t zolmaco_addbarprod(zlmtaskt *task, double a, double *y, double b, const double *barx)
{
  task->math->k.scal(task->numcon, a, y, 1);
  const int64_t *offset = task->barvaroffset;
  return eachentry(task, zolmabarcnbara_getbarastore(task),
                   [&](int32_t i, int32_t j, int64_t n, const int64_t *k, const double *w) {
                     double dot = 0.0;
                     const int32_t r = entrydot(task, n, k, w, barx + offset[j], &dot);
                     // y has numcon elements, so entries of rows beyond that are passed over.
                     if (r == ZLM_RES_OK && i < task->numcon) y[i] += b * dot;
                     return r;
                   });
}

// Subtracts A'dy from rx and the sum of dy_i barA_i from bars. Either output may be null, and
// neither is cleared, so calls accumulate on what the caller has there.
int32_t zolmaco_subtransposed(zlmtaskt *task, const double *dy, double *rx, double *bars)
{
  if (rx && task->numvar > 0)
    if (const int32_t r = columnproducts(task, nullptr, dy, nullptr, rx)) return r;
  if (!bars || task->numbarvar == 0) return ZLM_RES_OK;
  const int64_t *offset = task->barvaroffset;
  return eachentry(task, zolmabarcnbara_getbarastore(task),
                   [&](int32_t i, int32_t j, int64_t n, const int64_t *k, const double *w) {
                     // The range test must stand first because dy has no element for such a row.
                     // Zero multipliers save the walk through their matrices. The braces give this
                     // return the type of the other one, as a lambda's deduced return type must be
                     // the same in both.
                     if (i >= task->numcon || dy[i] == 0.0) return int32_t{ZLM_RES_OK};
                     return entryaxpy(task, n, k, w, -dy[i], bars + offset[j]);
                   });
}

int32_t zolmaco_barcprod(zlmtaskt *task, const double *barx, double *value)
{
  double sum = 0.0;
  const int64_t *offset = task->barvaroffset;
  const int32_t r = eachentry(task, zolmabarcnbara_getbarcstore(task),
                              [&](int32_t, int32_t j, int64_t n, const int64_t *k,
                                  const double *w) {
                                double dot = 0.0;
                                const int32_t e = entrydot(task, n, k, w, barx + offset[j], &dot);
                                // When entrydot fails, dot is still 0 and the walk stops, so
                                // *value then holds a partial sum and only the returned response
                                // tells.
                                sum += dot;
                                return e;
                              });
  *value = sum;
  return r;
}

// The array is overwritten over the full packed length of all matrix variables, which the caller
// must provide.
int32_t zolmaco_barcpacked(zlmtaskt *task, double *barc)
{
  return semidefiniteresidual(task, 1.0, nullptr, barc);
}

// Every output may be null and is then skipped. First act and rx are set to their starting values,
// then the linear, semidefinite and ACC terms are added or subtracted in place, so the starting
// values must stay ahead of the rest.
int32_t zolmaco_evalactivities(zlmtaskt *task, int32_t k, double *act, double a, double *ycopy,
                               double *rx, double *bars)
{
  zolmasys_assert(task, __FILE__, __LINE__, zolmasol_isdefined(task, k));
  const bool duals = zolmasol_hasduals(k);
  const double *x = zolmasol_getxx(task, k), *y = zolmasol_gety(task, k);
  const int32_t m = task->numcon, n = task->numvar;
  mathenvt *math = task->math;
  if (act) math->k.zero(m, act, 1);
  // For a solution without duals ycopy is left untouched, and rx keeps a c without the A'y term.
  if (ycopy && duals) math->k.copy(m, y, 1, ycopy, 1);
  if (rx) math->k.scalcopy(n, a, task->c, 1, rx, 1);
  if (n > 0)
    if (const int32_t r = columnproducts(task, x, y, act, duals ? rx : nullptr)) return r;
  if (task->numbarvar > 0) {
    if (act && zolmasol_hasconic(k)) {
      // The synchronization has to come before zolmasol_getbarx is read for the product.
      if (const int32_t r = zolmasol_syncbarx(task, k)) return r;
      if (const int32_t r = zolmaco_addbarprod(task, 1.0, act, 1.0, zolmasol_getbarx(task, k)))
        return r;
    }
    if (bars && duals)
      if (const int32_t r = semidefiniteresidual(task, a, y, bars)) return r;
  }
  // This comes last because it subtracts from rx and bars, which semidefiniteresidual would
  // otherwise clear again in the case of bars.
  if (zolmasol_hasconic(k) && (rx || bars)) return accterms(task, rx, bars);
  return ZLM_RES_OK;
}

int32_t zolmaco_primalobj(zlmtaskt *task, int32_t k, double *value)
{
  // w multiplies the fixed term only: with c'x = 10, cfix = 3 and a semidefinite part of 2 the
  // value is 15 for w = 1 and 12 for w = 0.
  const double w = zolmasol_isprimalfeaslike(task, k);
  double obj = task->math->k.dot(task->numvar, task->c, 1, zolmasol_getxx(task, k), 1);
  obj += w * task->cfix;
  if (task->numbarvar > 0 && zolmasol_hasconic(k)) {
    if (const int32_t r = zolmasol_syncbarx(task, k)) return r;
    double bar = 0.0;
    if (const int32_t r = zolmaco_barcprod(task, zolmasol_getbarx(task, k), &bar)) return r;
    obj += bar;
  }
  *value = obj;
  return ZLM_RES_OK;
}

namespace {

// Fixed and ranged items have both sides and free ones neither, so the number stored for an absent
// side never enters a sum.
bool haslower(int32_t bk) { return bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA; }
bool hasupper(int32_t bk) { return bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA; }

// sum over items of bl sl for a lower side and - bu su for an upper side.
double boundterms(int32_t n, const int32_t *bk, const double *bl, const double *bu,
                  const double *sl, const double *su)
{
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    // A ranged item with bounds 1 and 4 and duals sl = 2 and su = 0.5 adds 2 and takes off 2; a
    // fixed one at b contributes b (sl - su).
    if (haslower(bk[i])) sum += bl[i] * sl[i];
    if (hasupper(bk[i])) sum -= bu[i] * su[i];
  }
  return sum;
}

}  // namespace

// The bound duals are read without asking zolmasol_hasduals, so k must be a solution that has
// them.
int32_t zolmaco_dualobj(zlmtaskt *task, int32_t k, double *value)
{
  double obj = zolmasol_isprimalfeaslike(task, k) * task->cfix;
  obj += boundterms(task->numcon, task->bkc, task->blc, task->buc, zolmasol_getslc(task, k),
                    zolmasol_getsuc(task, k));
  obj += boundterms(task->numvar, task->bkx, task->blx, task->bux, zolmasol_getslx(task, k),
                    zolmasol_getsux(task, k));
  if (zolmasol_hasconic(k)) {
    for (int64_t i = 0; i < zolmaacc_getnumacc(task); ++i) {
      const double *doty = zolmasol_getdoty(task, k, i);
      // An ACC contributes (b - g)'doty, in two steps since g belongs to the affine expressions
      // and b to the ACC. With b = 3, g = 1 and doty = 2 in a single row this is 6 - 2 = 4.
      obj += task->math->k.dot64(zolmaacc_getdim(task, i), zolmaacc_getb(task, i), 1, doty, 1);
      obj -= zolmaacc_dotg(task, i, doty);
    }
  }
  *value = obj;
  return ZLM_RES_OK;
}

namespace {

// max(0, -lambda_min(t X_j)) for the listed matrix variables of packed.
int32_t barviolations(zlmtaskt *task, double t, const double *packed, int32_t num,
                      const int32_t *list, double *viol)
{
  // Without a list num is ignored and all matrix variables are taken. Results are stored by
  // position in the list: for the list {4, 1}, viol[0] belongs to variable 4.
  const int32_t count = list ? num : task->numbarvar;
  for (int32_t q = 0; q < count; ++q) {
    const int32_t j = list ? list[q] : q;
    if (const int32_t r = zolmasol_psdviolation(task, task->barvardim[j], t, 1.0,
                                                packed + task->barvaroffset[j], viol + q))
      return r;
  }
  return ZLM_RES_OK;
}

}  // namespace

int32_t zolmaco_pviolbarvar(zlmtaskt *task, int32_t k, int32_t num, const int32_t *list,
                            double *viol)
{
  // For a solution without a conic part viol is not written although the response is OK.
  if (!zolmasol_hasconic(k)) return ZLM_RES_OK;
  if (const int32_t r = zolmasol_syncbarx(task, k)) return r;
  return barviolations(task, 1.0, zolmasol_getbarx(task, k), num, list, viol);
}

int32_t zolmaco_dviolbarvar(zlmtaskt *task, int32_t k, int32_t num, const int32_t *list,
                            double *viol)
{
  if (!zolmasol_hasconic(k)) return ZLM_RES_OK;
  if (const int32_t r = zolmasol_syncbarx(task, k)) return r;
  // Under maximization the dual blocks must be negative semidefinite, so the sign is turned before
  // the test. A block with eigenvalues -3 and -1 has violation 0 when maximizing and 3 when
  // minimizing.
  const double s = zolmadat_getobjsense(task) == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  return barviolations(task, s, zolmasol_getbars(task, k), num, list, viol);
}
