// The conic form of a task with quadratic terms: every term 1/2 x^T Q x is
// factorized as F^T F and becomes a rotated quadratic cone 2 u t >= |y|^2
// with y = F x and u = 1 (a quadratic cone t >= |y| for an objective without
// a linear part in the norm form); and the new task in that conic form.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "cpub/sysenv.h"
#include "prslv/afcoco.h"
#include "zolma.h"
#include "zolma/drivers/zolmacoutil.h"
#include "zolma/drivers/zolmaqo.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadiag.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmainfo.h"
#include "zolma/zolmanam.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// One accepted term: index 0 for the objective, i + 1 for constraint i.
struct qoterm {
  int32_t index = 0;
  // Set to 1 only for an objective whose linear part is all zero when the norm form is asked for.
  // The cone of such a term has no u member and bounds |y| itself by t.
  int32_t zerolin = 0;
  // Bound key of the constraint, read later to pick the sign of t and the bound that stays; it
  // remains 0 for the objective, where nothing reads it.
  int32_t bk = 0;
  // The rows of F in compressed form, always with one more entry than there are rows: {0, 1, 3}
  // means two rows, of one and two entries.
  std::vector<int64_t> rowptr;
  std::vector<int32_t> colidx;
  std::vector<double> values;
  int32_t rows() const { return static_cast<int32_t>(rowptr.size()) - 1; }
};

double elapsed_since(zlmtaskt *task, const systimert &start)
{
  systimert now, diff;
  sysenv_timerstart(task->sys, &now);
  sysenv_timerelapsed(task->sys, &diff, &now, &start);
  return sysenv_timersec(task->sys, &diff);
}

// Factorizes the terms; fills the stored terms, the per-column factor
// entry counts, the objective scale and the worst (ratio, perturbation).
int32_t factor_terms(zlmtaskt *task, int32_t scaleobj, int32_t normform, int64_t maxnnz,
                     const std::vector<double> &c, std::vector<qoterm> &terms,
                     std::vector<int64_t> &colcount, double &objscale, double &worstratio,
                     double &worstpert)
{
  const int32_t n = task->numvar, m = task->numcon;
  qofactort *factor = nullptr;
  // One factor record, sized for the largest term, serves the whole loop, so its content is valid
  // only until the next call of zolmaqo_factorq.
  if (const int32_t r = zolmaqo_makefactor(task, n, maxnnz, &factor)) return r;
  std::vector<int32_t> subi(static_cast<size_t>(maxnnz)), subj(static_cast<size_t>(maxnnz));
  std::vector<double> val(static_cast<size_t>(maxnnz));
  const bool maximize = zolmadat_getobjsense(task) == ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  // NaN marks that no cost entry has been seen, which happens only for a task without variables;
  // the objective scale then falls back on qmax.
  double cmax = std::numeric_limits<double>::quiet_NaN();
  bool cnonzero = false;
  for (const double v : c) {
    cmax = std::isnan(cmax) ? std::fabs(v) : std::max(cmax, std::fabs(v));
    cnonzero = cnonzero || v != 0.0;
  }
  int32_t r = 0;
  // Index 0 is the objective, so when it has a term that term comes first in terms. The placement
  // of columns in build relies on this order. A continue taken with a nonzero r also leaves the
  // loop, through the loop condition.
  for (int32_t i = 0; i <= m && r == 0; ++i) {
    int64_t nnz = 0;
    bool negate = false;
    int32_t bk = 0;
    if (i == 0) {
      r = ZLM_getqobj64(task, maxnnz, &nnz, subi.data(), subj.data(), val.data());
      negate = maximize;
    } else {
      const int32_t j = i - 1;
      double bl = 0.0, bu = 0.0;
      r = ZLM_getconbound(task, j, &bk, &bl, &bu);
      // A free constraint restricts nothing, so its quadratic part is ignored and may even be
      // indefinite; it gets no cone and its row keeps only the linear part.
      if (r != 0 || bk == ZLM_BK_FR) continue;
      int64_t count = 0;
      r = ZLM_getnumqconknz64(task, j, &count);
      if (r != 0 || count == 0) continue;
      // Equalities and two-sided ranges with a quadratic part do not describe a convex set in
      // general, so they are refused before any factorization.
      if (bk == ZLM_BK_FX) {
        r = resreport_err_nonlinear_equality(__FILE__, __LINE__, task,
                                             zolmanam_getconname(task, j), j);
        break;
      }
      if (bk == ZLM_BK_RA) {
        r = resreport_err_nonlinear_ranged(__FILE__, __LINE__, task,
                                           zolmanam_getconname(task, j), j);
        break;
      }
      r = ZLM_getqconk64(task, j, maxnnz, &nnz, subi.data(), subj.data(), val.data());
      // The factorization needs a positive semidefinite matrix. For a lower bound, a x + 1/2 x^T Q
      // x >= b is the same as a x - b >= 1/2 x^T (-Q) x, so -Q is factorized; a maximized
      // objective is negated for the same reason.
      negate = bk == ZLM_BK_LO;
    }
    if (r != 0 || nnz == 0) continue;
    double qmax = 0.0;
    for (int64_t k = 0; k < nnz; ++k) {
      if (negate) val[k] = -val[k];
      qmax = std::max(qmax, std::fabs(val[k]));
    }
    int32_t ispsd = 0;
    double maxpert = 0.0;
    r = zolmaqo_factorq(factor, zolmatask_getdou(task, ZLM_DPAR_SEMIDEFINITE_TOL_APPROX),
                        task->atruncatetol, n, nnz, subi.data(), subj.data(), val.data(),
                        &ispsd, &maxpert);
    if (r != 0) break;
    if (!ispsd) {
      if (i == 0)
        r = maximize ? resreport_err_obj_q_not_nsd(__FILE__, __LINE__, task)
                     : resreport_err_obj_q_not_psd(__FILE__, __LINE__, task);
      else if (bk == ZLM_BK_UP)
        r = resreport_err_con_q_not_psd(__FILE__, __LINE__, task,
                                        zolmanam_getconname(task, i - 1), i - 1);
      else
        r = resreport_err_con_q_not_nsd(__FILE__, __LINE__, task,
                                        zolmanam_getconname(task, i - 1), i - 1);
      break;
    }
    int32_t numrows = 0;
    int32_t *rowvar = nullptr, *colidx = nullptr;
    int64_t *rowptr = nullptr;
    double *values = nullptr;
    zolmaqo_getfactor(factor, &numrows, &rowvar, &rowptr, &colidx, &values);
    double pmax = 0.0, pmin = std::numeric_limits<double>::infinity();
    // Only a row whose first entry is its pivot variable counts. Pivots 4, 2 and 0.5 give the
    // ratio 8.
    for (int32_t q = 0; q < numrows; ++q)
      if (rowptr[q + 1] > rowptr[q] && colidx[rowptr[q]] == rowvar[q]) {
        pmax = std::max(pmax, std::fabs(values[rowptr[q]]));
        pmin = std::min(pmin, std::fabs(values[rowptr[q]]));
      }
    // A factor without rows gives NaN, which fails the comparison further down and so leaves the
    // worst ratio as it was. The term is still stored and later gets a cone with no y members.
    const double ratio =
        numrows == 0 ? std::numeric_limits<double>::quiet_NaN() : pmax / pmin;
    // The counts run over all terms. build reserves room in the columns from them, and
    // placesdirectly uses them to see whether another term touches a variable, so every term must
    // be factorized before either step.
    for (int64_t k = 0; k < rowptr[numrows]; ++k) ++colcount[colidx[k]];
    // The rows are copied out because the next factorization overwrites the record.
    qoterm term;
    term.index = i;
    term.bk = bk;
    if (i == 0 && normform) term.zerolin = cnonzero ? 0 : 1;
    // The objective is divided by one plus the smaller of the largest cost and the largest Q
    // entry: with cmax 9 and qmax 3 the scale becomes 1 / (3 + 1) = 0.25. Without a linear part
    // the scale stays as it was.
    if (i == 0 && scaleobj && cnonzero)
      objscale = objscale / (std::min(std::isnan(cmax) ? qmax : cmax, qmax) + 1.0);
    term.rowptr.assign(rowptr, rowptr + numrows + 1);
    term.colidx.assign(colidx, colidx + rowptr[numrows]);
    term.values.assign(values, values + rowptr[numrows]);
    terms.push_back(std::move(term));
    // A NaN running value is replaced; a NaN new value changes nothing.
    if (std::isnan(worstratio) || ratio > worstratio) worstratio = ratio;
    if (std::isnan(worstpert) || maxpert > worstpert) worstpert = maxpert;
  }
  // Every exit from the loop passes here, so the record is released on errors too.
  zolmaqo_freefactor(task, &factor);
  return r;
}

// Whether the objective's term t can hold its variables in its cone
// directly: a rotated-cone term whose factor rows are each one entry of the
// same value on a distinct free variable (the objective is a multiple of the
// squared norm of those variables) that no other factor row touches, or with
// shared set, that the factor rows of quadratic rows touch as well when the
// term holds every free variable of the task (with one left outside, the
// conic front end gathers the free variables into a cone of their own
// anyway, and the placed columns change the scale of the quadratic rows'
// rows for nothing: AUG3D in a ball, 9 iterations, took 11). Each
// such column j then stands for y_j = w x_j itself (w the scaled value: its A
// entries, the entries of other terms' rows and its cost divided by w) and
// the cone is (u, t, x_j1, ..., x_jp), without the p rows and columns
// y = F x. Such free variables, kept out of every cone by those rows, would
// otherwise be gathered by the conic front end into a cone of their own, and
// on a problem with very large duals (LISWET1, also in a ball |x|^2 <= r)
// that form stalls far from the optimum.
bool placesdirectly(const qoterm &t, const std::vector<int32_t> &bkx,
                    const std::vector<int64_t> &colcount, bool shared)
{
  // The norm form is left out because its cone has no u member, and a term without rows has
  // nothing to place.
  if (t.index != 0 || t.zerolin || t.rows() < 1) return false;
  const double v = t.values[0];
  // The value becomes a divisor of whole columns in build; the negated test also refuses NaN.
  if (!(v > 0.0)) return false;
  std::vector<char> seen(bkx.size(), 0);
  bool touched = false;
  for (int32_t q = 0; q < t.rows(); ++q) {
    if (t.rowptr[q + 1] - t.rowptr[q] != 1) return false;
    const int32_t j = t.colidx[t.rowptr[q]];
    // The equality is exact, since one common factor must serve all the columns. A count of 1 is
    // this term's own entry, so a larger count means that some quadratic row uses the variable
    // too.
    if (t.values[t.rowptr[q]] != v || bkx[j] != ZLM_BK_FR || seen[j] ||
        (!shared && colcount[j] != 1))
      return false;
    seen[j] = 1;
    touched = touched || colcount[j] != 1;
  }
  // Once a quadratic row shares a placed variable, a single free variable outside the term is
  // enough to refuse the placement.
  if (touched)
    for (size_t j = 0; j < bkx.size(); ++j)
      if (bkx[j] == ZLM_BK_FR && !seen[j]) return false;
  return true;
}

// Works in a fixed order: factorize all terms, decide which are placed, add up the sizes, lay out
// the task's columns with spare room, then append cones, rows and columns term by term. On an
// error prob may be partly filled, and the caller still has to free it.
int32_t build(zlmtaskt *task, int32_t scaleobj, int32_t normform, int32_t direct, qoconict *prob,
              double &worstratio, double &worstpert)
{
  const int32_t m = task->numcon, n = task->numvar;
  int64_t maxnnz = 0;
  if (const int32_t r = ZLM_getnumqobjnz64(task, &maxnnz)) return r;
  for (int32_t i = 0; i < m; ++i) {
    int64_t count = 0;
    if (const int32_t r = ZLM_getnumqconknz64(task, i, &count)) return r;
    maxnnz = std::max(maxnnz, count);
  }
  // Without a quadratic entry nothing is built: the result is 0 and prob keeps its zero sizes and
  // null cones.
  if (maxnnz < 1) return 0;

  std::vector<double> c(static_cast<size_t>(n), 0.0);
  if (n > 0)
    if (const int32_t r = ZLM_getc(task, c.data())) return r;
  std::vector<qoterm> terms;
  std::vector<int64_t> colcount(static_cast<size_t>(n), 0);
  if (const int32_t r = factor_terms(task, scaleobj, normform, maxnnz, c, terms, colcount,
                                     prob->objscale, worstratio, worstpert))
    return r;

  // The bounds are needed here to decide the placement, while the arrays of prob can be sized only
  // once that decision is known.
  std::vector<int32_t> taskbkx(static_cast<size_t>(n), ZLM_BK_FR);
  std::vector<double> taskblx(static_cast<size_t>(n)), taskbux(static_cast<size_t>(n));
  if (n > 0)
    if (const int32_t r =
            ZLM_getvarboundslice(task, 0, n, taskbkx.data(), taskblx.data(), taskbux.data()))
      return r;
  std::vector<char> placed(terms.size(), 0);
  for (size_t k = 0; k < terms.size(); ++k)
    placed[k] = direct && placesdirectly(terms[k], taskbkx, colcount, direct == 2) ? 1 : 0;

  // Sizes.
  int32_t mm = m, nn = n;
  int64_t conemembers = 0, newentries = 0;
  // A term with p = 3 rows normally adds 3 rows and 5 columns (u, t, y_1..y_3). Placed, it adds
  // only u and t, and its cone still has 5 members because three of them are task columns.
  for (size_t k = 0; k < terms.size(); ++k) {
    const qoterm &t = terms[k];
    const int32_t p = t.rows();
    if (placed[k]) {
      nn += 2;
      conemembers += p + 2;
      continue;
    }
    const int32_t v = p + (t.zerolin ? 1 : 2);
    mm += p;
    nn += v;
    conemembers += v;
    // One entry -1 per y column, plus one for the entry of t in its constraint row. The
    // objective's t has no such entry, so its slot stays free.
    newentries += p + 1;
  }
  prob->numcon = mm;
  prob->numvar = nn;
  const bool maximize = zolmadat_getobjsense(task) == ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  const double sign = maximize ? -1.0 : 1.0;
  double cfix = 0.0;
  if (const int32_t r = ZLM_getcfix(task, &cfix)) return r;

  // Task columns with room for their factor entries, then the new columns.
  prob->ptrb.assign(static_cast<size_t>(nn), 0);
  prob->ptre.assign(static_cast<size_t>(nn), 0);
  int64_t offset = 0;
  std::vector<int32_t> acount(static_cast<size_t>(n), 0);
  // Each task column gets room for its linear entries followed by its factor entries. With 3
  // linear and 2 factor entries it owns 5 slots, and ptre starts after the third, so later appends
  // never run into the next column.
  for (int32_t j = 0; j < n; ++j) {
    if (const int32_t r = ZLM_getacolnumnz(task, j, &acount[j])) return r;
    prob->ptrb[j] = offset;
    offset += acount[j] + colcount[j];
  }
  prob->capacity = offset + newentries + 1;
  prob->sub.assign(static_cast<size_t>(prob->capacity), 0);
  prob->val.assign(static_cast<size_t>(prob->capacity), 0.0);
  for (int32_t j = 0; j < n; ++j) {
    int32_t nz = 0;
    if (const int32_t r = ZLM_getacol(task, j, &nz, prob->sub.data() + prob->ptrb[j],
                                      prob->val.data() + prob->ptrb[j]))
      return r;
    prob->ptre[j] = prob->ptrb[j] + nz;
  }
  // These defaults already suit the new rows, F x - y = 0, and the free y columns. The slices read
  // below overwrite only the first m rows and n columns.
  prob->bkc.assign(static_cast<size_t>(mm), ZLM_BK_FX);
  prob->blc.assign(static_cast<size_t>(mm), 0.0);
  prob->buc.assign(static_cast<size_t>(mm), 0.0);
  prob->bkx.assign(static_cast<size_t>(nn), ZLM_BK_FR);
  prob->blx.assign(static_cast<size_t>(nn), 0.0);
  prob->bux.assign(static_cast<size_t>(nn), 0.0);
  if (m > 0)
    if (const int32_t r = ZLM_getconboundslice(task, 0, m, prob->bkc.data(), prob->blc.data(),
                                               prob->buc.data()))
      return r;
  if (n > 0)
    if (const int32_t r = ZLM_getvarboundslice(task, 0, n, prob->bkx.data(), prob->blx.data(),
                                               prob->bux.data()))
      return r;
  prob->c.assign(static_cast<size_t>(nn), 0.0);
  // The conic problem is always a minimization: a cost of 8 in a maximized objective with scale
  // 0.25 becomes -2.
  for (int32_t j = 0; j < n; ++j) prob->c[j] = sign * prob->objscale * c[j];
  prob->objconst = sign * prob->objscale * cfix;
  prob->conemap.assign(static_cast<size_t>(m) + 1, 0);
  prob->firstrow.assign(static_cast<size_t>(m), 0);
  prob->rowcount.assign(static_cast<size_t>(m), 0);

  prob->cones = afcoco_create(task->sys, task->math, nn, static_cast<int64_t>(terms.size()),
                              std::max<int64_t>(conemembers, 1));
  if (!prob->cones) return resreport_err_space(__FILE__, __LINE__, task);

  const double droptol = task->atruncatetol;
  int64_t next = offset;  // entries of the new columns
  int32_t row0 = m, col0 = n;
  // Opens column j at the end of the store. New columns lie one after another, so all entries of
  // one must be added before the next is opened.
  auto newcol = [&](int32_t j, int32_t bk, double bl, double bu, double cj) {
    prob->bkx[j] = bk;
    prob->blx[j] = bl;
    prob->bux[j] = bu;
    prob->c[j] = cj;
    prob->ptrb[j] = prob->ptre[j] = next;
  };
  // Appends to the end of column j. For a task column this uses its reserved room; for a new
  // column it also moves next, the place where the following column starts.
  auto addentry = [&](int32_t j, int32_t row, double v) {
    prob->sub[prob->ptre[j]] = row;
    prob->val[prob->ptre[j]] = v;
    ++prob->ptre[j];
    if (j >= n) next = prob->ptre[j];
  };
  for (size_t k = 0; k < terms.size(); ++k) {
    const qoterm &t = terms[k];
    // The scale multiplies the quadratic form, so the rows of F take its square root: with scale
    // 0.25 the rows are halved and |y|^2 is quartered. Constraint terms are not scaled.
    const double a = t.index == 0 ? std::sqrt(std::fabs(prob->objscale)) : 1.0;
    if (placed[k]) {
      const double w = a * t.values[0];
      std::vector<int64_t> members;
      newcol(col0, ZLM_BK_FX, 1.0, 1.0, 0.0);
      newcol(col0 + 1, ZLM_BK_FR, 0.0, 0.0, 1.0);
      members.push_back(col0);
      members.push_back(col0 + 1);
      // Columns outside the cone keep the factor 1. This must be set before the other terms are
      // written, because their entries are divided by it.
      prob->colscale.assign(static_cast<size_t>(n), 1.0);
      for (int32_t q = 0; q < t.rows(); ++q) {
        const int32_t j = t.colidx[t.rowptr[q]];
        members.push_back(j);
        prob->colscale[j] = w;
        // Only the linear entries are present at this point; factor entries of quadratic rows are
        // divided as they are added, so no entry is scaled twice. The bounds need no change, since
        // a placed column is free.
        for (int64_t e = prob->ptrb[j]; e < prob->ptre[j]; ++e) prob->val[e] /= w;
        prob->c[j] /= w;
      }
      // No rows are made for a placed term, so the count is 0 and row0 does not move.
      prob->objfirstrow = row0;
      prob->objrowcount = 0;
      prob->conemap[0] = static_cast<int32_t>(k) + 1;
      afcoco_append(prob->cones, AFCOCO_TYPE_RQUAD, static_cast<int64_t>(members.size()), nullptr,
                    members.data());
      prob->statoffset.push_back(static_cast<int64_t>(k));
      prob->dualoffset.push_back(
          k == 0 ? 0 : prob->dualoffset.back() + prob->cones->dim[static_cast<int64_t>(k) - 1]);
      col0 += 2;
      continue;
    }
    const int32_t p = t.rows();
    for (int32_t q = 0; q < p; ++q)
      for (int64_t e = t.rowptr[q]; e < t.rowptr[q + 1]; ++e) {
        const int32_t j = t.colidx[e];
        const double v = t.values[e] * a;
        // The drop test looks at the value before the division by the column factor. A dropped
        // entry just leaves one reserved slot unused.
        if (std::fabs(v) > droptol)
          addentry(j, row0 + q, prob->colscale.empty() ? v : v / prob->colscale[j]);
      }
    std::vector<int64_t> members;
    int32_t col = col0;
    if (!t.zerolin) {
      newcol(col, ZLM_BK_FX, 1.0, 1.0, 0.0);  // u
      members.push_back(col++);
    } else {
      prob->normflag = 1;
    }
    const int32_t tcol = col++;
    members.push_back(tcol);
    if (t.index == 0) {
      newcol(tcol, ZLM_BK_FR, 0.0, 0.0, 1.0);
    } else {
      const int32_t i = t.index - 1;
      newcol(tcol, ZLM_BK_FR, 0.0, 0.0, 0.0);
      // t takes the place of the quadratic part and the row becomes an equality. For x^2 + 3x <=
      // 10, Q = 2 and y = sqrt(2) x; the row reads 3x + t = 10 and the cone 2 t >= 2 x^2, hence t
      // >= x^2. A lower bound gets -t instead.
      addentry(tcol, i, t.bk == ZLM_BK_UP ? 1.0 : -1.0);
      // The finite side must be read before both sides are overwritten with it.
      const double b = t.bk == ZLM_BK_UP ? prob->buc[i] : prob->blc[i];
      prob->bkc[i] = ZLM_BK_FX;
      prob->blc[i] = prob->buc[i] = b;
      prob->firstrow[i] = row0;
      prob->rowcount[i] = p;
    }
    if (t.index == 0) {
      prob->objfirstrow = row0;
      prob->objrowcount = p;
    }
    for (int32_t q = 0; q < p; ++q) {
      newcol(col, ZLM_BK_FR, 0.0, 0.0, 0.0);
      // Together with the entries of F in the same row this states F x - y = 0.
      addentry(col, row0 + q, -1.0);
      members.push_back(col++);
    }
    prob->conemap[t.index] = static_cast<int32_t>(k) + 1;
    afcoco_append(prob->cones, t.zerolin ? AFCOCO_TYPE_QUAD : AFCOCO_TYPE_RQUAD,
                  static_cast<int64_t>(members.size()), nullptr, members.data());
    prob->statoffset.push_back(static_cast<int64_t>(k));
    // Running sum of the cone dimensions: cones of size 5, 4 and 6 start at 0, 5 and 9.
    prob->dualoffset.push_back(k == 0 ? 0
                                      : prob->dualoffset.back() +
                                            prob->cones->dim[static_cast<int64_t>(k) - 1]);
    row0 += p;
    col0 = col;
  }
  // Checks that the size pass and the writing pass agree; a change to the shape of a term has to
  // be made in both.
  zolmasys_assert(task, __FILE__, __LINE__, row0 == mm && col0 == nn && next < prob->capacity);
  return 0;
}

}  // namespace

void zolmaqo_freeconic(qoconict *prob)
{
  // The cones are held by a raw pointer, which the reset below would simply forget, so they are
  // released first. A record without cones is just reset.
  if (prob->cones) afcoco_free(&prob->cones);
  *prob = qoconict();
}

int32_t zolmaqo_buildconic(zlmtaskt *task, int32_t workpieces, int32_t scaleobj, int32_t normform,
                           qoconict *prob, int32_t direct)
{
  systimert start;
  sysenv_timerstart(task->sys, &start);
  zolmalog_logcallbackcode(task, ZLM_CALLBACK_BEGIN_QCQO_REFORMULATE);
  zolmainfo_putdinf(task, ZLM_DINF_QCQO_REFORMULATE_MAX_PERTURBATION, 0.0);
  zolmainfo_putdinf(task, ZLM_DINF_QCQO_REFORMULATE_WORST_CHOLESKY_DIAG_SCALING, 1.0);
  zolmainfo_putdinf(task, ZLM_DINF_QCQO_REFORMULATE_WORST_CHOLESKY_COLUMN_SCALING, 0.0);
  // Lets a used record be filled again. It also resets the settings, so they have to be filled
  // after this call.
  zolmaqo_freeconic(prob);
  zolmaqo_fillsettings(task, &prob->sett);
  prob->sett.num_chunks = workpieces;
  double worstratio = 0.0, worstpert = 0.0;
  const int32_t r = zolmaerror_guard(
      task, [&] { return build(task, scaleobj, normform, direct, prob, worstratio, worstpert); });
  // conemap is filled only after the factorizations, the size pass and the reads of the bounds. An
  // earlier failure, such as a matrix that is not semidefinite, therefore leaves the items at the
  // values set above.
  if (!prob->conemap.empty() || r == 0) {
    zolmainfo_putdinf(task, ZLM_DINF_QCQO_REFORMULATE_MAX_PERTURBATION, worstpert);
    zolmainfo_putdinf(task, ZLM_DINF_QCQO_REFORMULATE_WORST_CHOLESKY_DIAG_SCALING, worstratio);
    zolmainfo_putdinf(task, ZLM_DINF_QCQO_REFORMULATE_WORST_CHOLESKY_COLUMN_SCALING, 1.0);
  }
  zolmainfo_putdinf(task, ZLM_DINF_QCQO_REFORMULATE_TIME, elapsed_since(task, start));
  const int32_t end = zolmalog_logcallbackcode(task, ZLM_CALLBACK_END_QCQO_REFORMULATE);
  // An error of the build takes precedence over the code returned by the end callback.
  return r != 0 ? r : end;
}

namespace {

int32_t conic_task(zlmtaskt *task, const qoconict &b, zlmtaskt **newtask)
{
  // The handle is stored in *newtask at once, so the caller can delete the task whichever later
  // step fails.
  if (const int32_t r = ZLM_maketask(task->env, 0, 0, newtask)) return r;
  zlmtaskt *t = *newtask;
  if (const int32_t r = ZLM_inputdata64(t, b.numcon, b.numvar, b.numcon, b.numvar, b.c.data(),
                                        b.objconst, b.ptrb.data(), b.ptre.data(), b.sub.data(),
                                        b.val.data(), b.bkc.data(), b.blc.data(), b.buc.data(),
                                        b.bkx.data(), b.blx.data(), b.bux.data()))
    return r;
  const afcocot *cones = b.cones;
  for (int64_t k = 0; cones && k < cones->count; ++k) {
    zolmasys_assert(task, __FILE__, __LINE__, afcoco_isactive(cones, k) != 0);
    const int64_t d = cones->dim[k];
    int64_t dom = 0, o = 0;
    int32_t r = 0;
    if (cones->type[k] == AFCOCO_TYPE_RQUAD)
      r = ZLM_appendrquadraticconedomain(t, d, &dom);
    else if (cones->type[k] == AFCOCO_TYPE_QUAD)
      r = ZLM_appendquadraticconedomain(t, d, &dom);
    else
      zolmasys_assert(task, __FILE__, __LINE__, 0);
    // The count before the append is the index of the first new affine expression, so the cone
    // owns o to o + d - 1. Each of them is a single member variable with coefficient 1.
    if (r == 0) r = ZLM_getnumafe(t, &o);
    if (r == 0) r = ZLM_appendafes(t, d);
    for (int64_t j = 0; j < d && r == 0; ++j)
      r = ZLM_putafefentry(t, o + j,
                           static_cast<int32_t>(cones->members[cones->offset[k] + j]), 1.0);
    if (r == 0) r = ZLM_appendaccseq(t, dom, d, o, nullptr);
    if (r != 0) return r;
  }
  const int32_t m = task->numcon, n = task->numvar;
  // Integer restrictions stay on the task's own columns, which keep their indices in the new task.
  for (int32_t j = 0; j < n; ++j) {
    int32_t type = 0;
    if (const int32_t r = ZLM_getvartype(task, j, &type)) return r;
    if (const int32_t r = ZLM_putvartype(t, j, type)) return r;
  }

  ZLMbooleant isdef = 0;
  if (const int32_t r = ZLM_solutiondef(task, ZLM_SOL_ITG, &isdef)) return r;
  if (!isdef) return 0;
  // The arrays read from the source have one extra entry, so they are not empty even when m or n
  // is 0.
  std::vector<int32_t> skc(static_cast<size_t>(b.numcon), ZLM_SK_UNK),
      skx(static_cast<size_t>(b.numvar), ZLM_SK_UNK), sskc(static_cast<size_t>(m) + 1),
      sskx(static_cast<size_t>(n) + 1);
  std::vector<double> xc(static_cast<size_t>(b.numcon), 0.0), xx(static_cast<size_t>(b.numvar), 0.0),
      sxc(static_cast<size_t>(m) + 1), sxx(static_cast<size_t>(n) + 1),
      a(static_cast<size_t>(b.numcon), 0.0);
  int32_t prosta = 0, solsta = 0;
  if (const int32_t r = ZLM_getsolution(task, ZLM_SOL_ITG, &prosta, &solsta, sskc.data(),
                                        sskx.data(), nullptr, sxc.data(), sxx.data(), nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr))
    return r;
  for (int32_t j = 0; j < n; ++j) {
    xx[j] = sxx[j];
    skx[j] = sskx[j];
    // Adds up the row activities from the task's columns alone: a[i] becomes the linear part of
    // constraint i, and each factor row receives its entry of F x.
    for (int64_t e = b.ptrb[j]; e < b.ptre[j]; ++e) a[b.sub[e]] += b.val[e] * sxx[j];
  }
  for (int32_t i = 0; i < m; ++i) {
    skc[i] = sskc[i];
    xc[i] = sxc[i];
  }
  // The members of cone k: u (unless norm form), t, y_1..y_p.
  auto fill = [&](int32_t k, int32_t first, int32_t count, int32_t i) {
    const int64_t *mem = b.cones->members + b.cones->offset[k];
    const int64_t d = b.cones->dim[k];
    // A cone of count + 2 members has u in front, which puts t at position 1; with count + 1
    // members t is at position 0.
    const int32_t tpos = static_cast<int32_t>(d) - count - 1;
    if (tpos == 1) {
      xx[mem[0]] = 1.0;
      skx[mem[0]] = ZLM_SK_FIX;
    }
    double ss = 0.0;
    for (int32_t q = 0; q < count; ++q) {
      xx[mem[tpos + 1 + q]] = a[first + q];
      skx[mem[tpos + 1 + q]] = ZLM_SK_SUPBAS;
      ss += a[first + q] * a[first + q];
    }
    // The objective's t is set on the boundary of the cone, where 2 u t = |y|^2 with u = 1.
    double tv = 0.5 * ss;
    if (i >= 0) {
      const double bnd = b.blc[i];
      // For a constraint t is what the equality row leaves over, so the row holds exactly and any
      // slack of the original constraint shows up inside the cone. For x^2 + 3x <= 10 at x = 1,
      // a[i] is 3 and t is 7, while the cone asks for at least 1.
      tv = task->bkc[i] == ZLM_BK_UP ? bnd - a[i] : a[i] - bnd;
      skc[i] = ZLM_SK_FIX;
      xc[i] = bnd;
    }
    xx[mem[tpos]] = tv;
    skx[mem[tpos]] = ZLM_SK_SUPBAS;
  };
  // conemap holds the cone index plus one, with 0 for no term, hence the subtraction.
  if (b.conemap[0] != 0) fill(b.conemap[0] - 1, b.objfirstrow, b.objrowcount, -1);
  for (int32_t i = 0; i < m; ++i)
    if (b.conemap[i + 1] != 0) fill(b.conemap[i + 1] - 1, b.firstrow[i], b.rowcount[i], i);
  for (int32_t r = m; r < b.numcon; ++r) {
    // All rows from m on are the equalities F x - y = 0, so their activity is 0 by construction.
    zolmasys_assert(task, __FILE__, __LINE__, b.bkc[r] == ZLM_BK_FX);
    skc[r] = ZLM_SK_FIX;
    xc[r] = 0.0;
  }
  if (const int32_t r = ZLM_putsolution(t, ZLM_SOL_ITG, skc.data(), skx.data(), nullptr,
                                        xc.data(), xx.data(), nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr))
    return r;
  // ZLM_putsolution is given no statuses, so those of the source are set separately.
  zolmasol_setprosta(t, ZLM_SOL_ITG, prosta);
  zolmasol_setsolsta(t, ZLM_SOL_ITG, solsta);
  return 0;
}

}  // namespace

int32_t zolmaqo_makeconictask(zlmtaskt *task, zlmtaskt **newtask)
{
  *newtask = nullptr;
  // The build reads only linear and quadratic data, so cones, matrix variables or affine conic
  // constraints in the source would not be carried into the new task.
  zolmasys_assert(task, __FILE__, __LINE__,
                  task->numcone == 0 && task->numbarvar == 0 && task->accs.num == 0);
  qoconict prob;
  // Scaling, norm form and direct placement are all off. The transfer of the integer solution
  // depends on this: it takes t as half the squared norm and expects the y columns right after t.
  // A maximized objective is stored negated.
  int32_t r = zolmaqo_buildconic(task, 1, 0, 0, &prob);
  if (r == 0) r = zolmaerror_guard(task, [&] { return conic_task(task, prob, newtask); });
  // The new task was filled from prob through plain pointers, so prob is released only after
  // conic_task has returned, and on errors as well.
  zolmaqo_freeconic(&prob);
  return r;
}
