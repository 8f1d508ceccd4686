// The dualizer of the classic simplex: the full dual, its shrinking by
// substitution (standard method), the hand-out of the dual and the map of
// the dual's solution and basis back to the primal.
#include "dualize/dualize.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "cpub/osutil.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "zolma.h"

namespace {

// Written as the bound value where a side has none. The code decides whether a bound exists from
// the bound key, through haslo and hasup, and does not compare values with this number.
constexpr double INF = 1e30;
constexpr int32_t SK_BAS = ZLM_SK_BAS, SK_SUPBAS = ZLM_SK_SUPBAS, SK_LOW = ZLM_SK_LOW,
                  SK_UPR = ZLM_SK_UPR, SK_FIX = ZLM_SK_FIX;

// A fixed item counts as having both bounds, so haslo and hasup are both true for it and both
// false for a free one. Branches that must treat fixed items apart have to test ZLM_BK_FX first.
bool haslo(int32_t bk) { return bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA; }
bool hasup(int32_t bk) { return bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA; }

}  // namespace

// The whole state between the calls. The columns of the full dual are numbered y (m), slc (m), suc
// (m), slx (n), sux (n), and its rows are the n variables followed by the m constraints. With m =
// 2 and n = 3, sux of variable 1 is column 3·2 + 3 + 1 = 10. Index arithmetic throughout relies on
// this layout.
struct dualizet {
  sysenvt *sys = nullptr;
  mathenvt *mathenv = nullptr;
  int32_t formed = 0;
  int32_t method = 0;
  int32_t hotstart = 0;
  int32_t statusword = 0;
  int32_t m = 0, n = 0;
  // A copy of the struct but not of the arrays it points to. The bounds and costs are read again
  // when a dual is formed afresh, and dualize_getprimal writes its results through these pointers,
  // so the caller's arrays must outlive the dualizer.
  dualize_primal p;
  // Rows and columns in use, the full counts, and whether the arrays are
  // in the shrunken numbering.
  int32_t numrow = 0, numcol = 0, fullrow = 0, fullcol = 0;
  // Tells which numbering the vectors below are in between calls. The matrix full is in the full
  // numbering throughout; starting_point permutes the vectors back for its own work without
  // touching this flag.
  int32_t shrunk = 0;
  spmatt *full = nullptr, *fullt = nullptr;  // the full dual, never changed
  spmatt *kept = nullptr, *keptt = nullptr;  // the shrunken dual (standard method)
  // These vectors keep their full length even when shrunken; the dropped items then sit behind
  // numrow or numcol.
  std::vector<int32_t> rbk, rsk;
  std::vector<double> rbl, rbu, rcost, ract, ru, rpos, rneg, rspare, rscale;
  std::vector<int32_t> cbk, csk;
  std::vector<double> cbl, cbu, ccost, cval, cpos, cneg, cscale;
  // rperm and cperm map a full number to its present place, rinv and cinv map a place back to the
  // full number. Without shrinking they are identities, so code may go through them in either
  // state.
  std::vector<int32_t> rperm, rinv, cperm, cinv, iwork;
  std::vector<double> dwork;
  // subconst is the part of cfix that the substitutions produced. It is kept apart so that
  // dualize_getprimal can take it out again.
  double cfix = 0.0, subconst = 0.0;
  // The entries shrinking took out (full numbering).
  std::vector<int32_t> outcol, outrow;
  // One value for each pair in outcol and outrow; the three vectors grow together and are replayed
  // by dualize_getprimal.
  std::vector<double> outval;
};

// Moves x[i] to place perm[i]. With perm = {2, 0, 1}, x = {10, 20, 30} becomes {20, 30, 10}. perm
// must hold each of 0 .. n−1 once, or stale entries of work are copied into x; work needs room for
// n values and must not overlap x.
void simplex_scatter32(int32_t n, const int32_t *perm, int32_t *x, int32_t *work)
{
  for (int32_t i = 0; i < n; ++i) work[perm[i]] = x[i];
  std::copy(work, work + n, x);
}

void simplex_scatter64(int32_t n, const int32_t *perm, double *x, double *work)
{
  for (int32_t i = 0; i < n; ++i) work[perm[i]] = x[i];
  std::copy(work, work + n, x);
}

// Predicts the size of the dual without building it. The full dual has m + n rows and 3m + 2n
// columns. Example for method 0: one constraint with a lower bound, one ranged, and variables with
// a lower bound, a range and no bounds give 5 − 1 = 4 rows and 12 − 2 − 2 − 1 − 2 = 5 columns.
int64_t dualize_size(sysenvt *sys, int32_t method, int32_t m, int32_t n, int32_t *numfixedvar,
                     const spmatt *a, const int32_t *bkc, const int32_t *bkx, int32_t *numrow,
                     int32_t *numcol, int64_t *numnz, int64_t *numnzA, int32_t rowsize,
                     int32_t *singletons)
{
  SYSENV_ASSERT(sys, rowsize >= m);
  int32_t rows = m + n, cols = 3 * m + 2 * n;
  for (int32_t i = 0; i < m; ++i) singletons[i] = 0;
  if (method == 0) {
    for (int32_t i = 0; i < m; ++i)
      if (bkc[i] != ZLM_BK_RA) {
        // The substitution removes the row that links y_i to its multipliers together with two
        // columns. A ranged constraint keeps both multipliers, so nothing can be substituted
        // there.
        rows -= 1;
        cols -= 2;
      }
    for (int32_t j = 0; j < n; ++j) {
      if (bkx[j] == ZLM_BK_RA)
        cols -= 1;
      else
        cols -= 2;
      // This adds to the caller's counter and does not reset it, so the starting value is the
      // caller's affair.
      if (bkx[j] == ZLM_BK_FX) *numfixedvar += 1;
    }
  }
  const int64_t nz = spmat_nnz(a);
  // Counts, for each primal row, the columns whose single entry lies in that row. This is why
  // singletons needs at least m places.
  for (int32_t j = 0; j < n; ++j)
    if (a->end[j] - a->begin[j] == 1) singletons[a->index[a->begin[j]]] += 1;
  *numrow = rows;
  *numcol = cols;
  *numnzA = nz;
  *numnz = nz + cols;
  // The return value is the entry count of A alone; *numnz adds one unit entry for each dual
  // column.
  return nz;
}

namespace {

// Keys, bounds and costs of the full dual from the primal's data.
void fill_full(dualizet *d)
{
  // Everything is written from the primal's data, so this also wipes the changes that shrink and
  // dualize_getprimal made to keys, bounds and costs. Row activities, multipliers and column
  // values are left as they were.
  const dualize_primal &p = d->p;
  const int32_t m = d->m, n = d->n;
  auto column = [&](int32_t k, int32_t bk, double bl, double bu, double cost) {
    d->cbk[k] = bk;
    d->cbl[k] = bl;
    d->cbu[k] = bu;
    d->ccost[k] = cost;
    d->csk[k] = 0;
  };
  for (int32_t i = 0; i < m; ++i) {
    column(i, ZLM_BK_FR, -INF, INF, 0.0);
    // The dual is stated as a minimization, so a lower bound enters with a minus and an upper
    // bound with a plus: 2 ≤ a·x ≤ 7 gives the cost −2·slc + 7·suc. A missing bound fixes its
    // multiplier at 0 instead of leaving the column out, which keeps the numbering uniform.
    if (haslo(p.bkc[i]))
      column(m + i, ZLM_BK_LO, 0.0, INF, -p.blc[i]);
    else
      column(m + i, ZLM_BK_FX, 0.0, 0.0, 0.0);
    if (hasup(p.bkc[i]))
      column(2 * m + i, ZLM_BK_LO, 0.0, INF, p.buc[i]);
    else
      column(2 * m + i, ZLM_BK_FX, 0.0, 0.0, 0.0);
  }
  for (int32_t j = 0; j < n; ++j) {
    if (haslo(p.bkx[j]))
      column(3 * m + j, ZLM_BK_LO, 0.0, INF, -p.blx[j]);
    else
      column(3 * m + j, ZLM_BK_FX, 0.0, 0.0, 0.0);
    if (hasup(p.bkx[j]))
      column(3 * m + n + j, ZLM_BK_LO, 0.0, INF, p.bux[j]);
    else
      column(3 * m + n + j, ZLM_BK_FX, 0.0, 0.0, 0.0);
  }
  // Row j demands that column j of A times y, plus slx_j, minus sux_j, equals c_j.
  for (int32_t j = 0; j < n; ++j) {
    d->rbk[j] = ZLM_BK_FX;
    d->rbl[j] = d->rbu[j] = p.c[j];
  }
  // Row n + i reads −y_i + slc_i − suc_i = r_i. The substitutions in shrink all solve this
  // equation. The vector r is optional and counts as zero when absent.
  for (int32_t i = 0; i < m; ++i) {
    d->rbk[n + i] = ZLM_BK_FX;
    d->rbl[n + i] = d->rbu[n + i] = p.r ? p.r[i] : 0.0;
  }
  std::fill(d->rcost.begin(), d->rcost.end(), 0.0);
  std::fill(d->rsk.begin(), d->rsk.end(), 0);
  std::fill(d->rscale.begin(), d->rscale.end(), 1.0);
  std::fill(d->cscale.begin(), d->cscale.end(), 1.0);
  // The sign of the constant turns with the objective, since the dual is minimized.
  d->cfix = -p.cfix;
  d->subconst = 0.0;
}

// The full dual matrix, column by column: y_i is row i of A and −1 in row
// n + i; slc_i +1 and suc_i −1 in row n + i; slx_j +1 and sux_j −1 in row j.
int32_t build_matrix(dualizet *d)
{
  const int32_t m = d->m, n = d->n;
  const spmatt *at = *d->p.at;
  const int64_t nza = spmat_nnz(d->p.a);
  // The loops below store nza entries of A, one −1 for each y and one entry for each of the 2m +
  // 2n multipliers, in total nza + 3m + 2n. The lambda put does no bounds check, so this
  // reservation must cover whatever is added here.
  const int64_t cap = nza + 3 * m + 2 * n + m;
  // The sizes are raised to at least 1 for creation, so an empty problem still gets a matrix; the
  // true sizes are set right after. If a later step fails, the partly built matrix stays in d and
  // dualize_create releases it through dualize_free.
  d->full = spmat_create(d->sys, d->mathenv, std::max(d->fullcol, 1), std::max(d->fullrow, 1));
  if (!d->full) return 1;
  spmat_setnvec(d->full, d->fullcol);
  spmat_setvlen(d->full, d->fullrow);
  if (!spmat_reservennz(__FILE__, __LINE__, d->full, std::max<int64_t>(cap, 1))) return 1;
  spmatt *f = d->full;
  auto put = [&](int32_t row, double v) {
    f->index[f->used] = row;
    f->value[f->used] = v;
    ++f->used;
  };
  int32_t k = 0;
  // Column i of the transpose lists the variables of constraint i, and those variable numbers are
  // already the dual's row numbers.
  for (int32_t i = 0; i < m; ++i, ++k) {
    f->begin[k] = f->used;
    for (int64_t q = at->begin[i]; q < at->end[i]; ++q) put(at->index[q], at->value[q]);
    put(n + i, -1.0);
    f->end[k] = f->used;
  }
  // k runs on through the loops, so the column order y, slc, suc, slx, sux agrees with fill_full.
  // The first pass of s writes the lower multipliers, the second the upper ones.
  for (int32_t s = 0; s < 2; ++s)
    for (int32_t i = 0; i < m; ++i, ++k) {
      f->begin[k] = f->used;
      put(n + i, s == 0 ? 1.0 : -1.0);
      f->end[k] = f->used;
    }
  for (int32_t s = 0; s < 2; ++s)
    for (int32_t j = 0; j < n; ++j, ++k) {
      f->begin[k] = f->used;
      put(j, s == 0 ? 1.0 : -1.0);
      f->end[k] = f->used;
    }
  return spmat_transpose(f, nullptr, 0, 0, &d->fullt) ? 0 : 1;
}

// Reorders the row and column vectors in place: with rperm and cperm from full to shrunken
// numbering, with rinv and cinv back. It does not update d->shrunk, which is left to the caller.
// The two scale vectors are not permuted; fill_full sets them to 1 throughout.
void permute_all(dualizet *d, const int32_t *rp, const int32_t *cp)
{
  const int32_t R = d->fullrow, C = d->fullcol;
  int32_t *iw = d->iwork.data();
  double *dw = d->dwork.data();
  for (std::vector<int32_t> *v : {&d->rbk, &d->rsk}) simplex_scatter32(R, rp, v->data(), iw);
  for (std::vector<double> *v :
       {&d->rbl, &d->rbu, &d->rcost, &d->ract, &d->ru, &d->rpos, &d->rneg, &d->rspare})
    simplex_scatter64(R, rp, v->data(), dw);
  for (std::vector<int32_t> *v : {&d->cbk, &d->csk}) simplex_scatter32(C, cp, v->data(), iw);
  for (std::vector<double> *v : {&d->cbl, &d->cbu, &d->ccost, &d->cval, &d->cpos, &d->cneg})
    simplex_scatter64(C, cp, v->data(), dw);
}

// The standard method's substitutions on the full arrays, then the kept
// rows and columns numbered first and the arrays permuted to that order.
int32_t shrink(dualizet *d)
{
  // Needs the vectors in full numbering as fill_full leaves them. Called on data already shrunken,
  // it would substitute twice and mix up the numbers. A ranged constraint passes the switch
  // untouched and keeps y, slc, suc and its row.
  const dualize_primal &p = d->p;
  const int32_t m = d->m, n = d->n;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t y = i, sl = m + i, su = 2 * m + i, row = n + i;
    const double r = p.r ? p.r[i] : 0.0;
    switch (p.bkc[i]) {
    case ZLM_BK_FR:
      // Both multipliers of a free constraint are already fixed at 0 by fill_full, so here y_i,
      // both multipliers and the row all leave the dual.
      d->cbk[y] = ZLM_BK_FX;
      d->cbl[y] = d->cbu[y] = 0.0;
      d->csk[y] = SK_FIX;
      d->rbk[row] = ZLM_BK_FR;
      d->rsk[row] = SK_SUPBAS;
      break;
    case ZLM_BK_UP:
      // With slc_i = 0 the row gives suc_i = −y_i − r_i, so suc_i ≥ 0 becomes y_i ≤ −r_i. For r =
      // 2 and upper bound 5, y gets the cost −5 and the constant is −10; at y = −3 that yields 15
      // − 10 = 5, the same as 5·suc with suc = 1. The cost of suc stays stored, because
      // dualize_getprimal uses it.
      d->ccost[y] -= d->ccost[su];
      d->cbk[y] = ZLM_BK_UP;
      d->cbu[y] = -r;
      d->subconst += r * d->ccost[y];
      d->cbk[su] = ZLM_BK_FX;
      d->cbl[su] = d->cbu[su] = 0.0;
      d->csk[su] = SK_FIX;
      d->rbk[row] = ZLM_BK_FR;
      break;
    case ZLM_BK_LO:
      // The mirror case: slc_i = y_i + r_i, so y_i ≥ −r_i, and the cost −blc_i moves to y_i. The
      // cost must be updated before subconst, which multiplies r by the new value.
      d->ccost[y] += d->ccost[sl];
      d->cbk[y] = ZLM_BK_LO;
      d->cbl[y] = -r;
      d->subconst += r * d->ccost[y];
      d->cbk[sl] = ZLM_BK_FX;
      d->cbl[sl] = d->cbu[sl] = 0.0;
      d->csk[sl] = SK_FIX;
      d->rbk[row] = ZLM_BK_FR;
      break;
    case ZLM_BK_FX:
      // y_i = slc_i − suc_i − r_i carries the equality's cost −b_i, and
      // its constant −b_i·r_i goes to the substitution constant.
      d->ccost[y] += d->ccost[sl];
      d->subconst += r * d->ccost[y];
      for (int32_t k : {sl, su}) {
        d->cbk[k] = ZLM_BK_FX;
        d->cbl[k] = d->cbu[k] = 0.0;
        d->csk[k] = SK_FIX;
      }
      d->rbk[row] = ZLM_BK_FR;
      break;
    default: break;
    }
  }
  for (int32_t j = 0; j < n; ++j) {
    const int32_t sl = 3 * m + j, su = 3 * m + n + j;
    // Here sux_j is fixed at 0, so slx_j = c_j − activity and the equality becomes activity ≤ c_j.
    // The multiplier's cost turns into a cost on the row's activity. With blx = 2 and c = 5 the
    // row cost is 2 and the constant −10; an activity of 4 gives 8 − 10 = −2, which is −2·slx for
    // slx = 1.
    if (p.bkx[j] == ZLM_BK_LO) {
      d->cbk[sl] = ZLM_BK_FX;
      d->cbl[sl] = d->cbu[sl] = 0.0;
      d->csk[sl] = SK_FIX;
      d->rbk[j] = ZLM_BK_UP;
      d->rcost[j] = -d->ccost[sl];
      d->ccost[sl] = 0.0;
      d->subconst -= d->rcost[j] * p.c[j];
    } else if (hasup(p.bkx[j])) {
      // Covers upper-bounded, fixed and ranged variables. sux_j = activity − c_j is substituted
      // and the row becomes activity ≥ c_j. For fixed and ranged variables slx_j remains as a
      // column and is part of that activity.
      d->cbk[su] = ZLM_BK_FX;
      d->cbl[su] = d->cbu[su] = 0.0;
      d->csk[su] = SK_FIX;
      d->rbk[j] = ZLM_BK_LO;
      d->rcost[j] = d->ccost[su];
      d->ccost[su] = 0.0;
      d->subconst -= d->rcost[j] * p.c[j];
    }
  }
  const int32_t R = d->fullrow, C = d->fullcol;
  // Kept items are numbered from the front in their old order, dropped ones from the back in
  // reverse. With four rows of which 1 and 2 are free, rperm is {0, 3, 2, 1} and kr ends at 2, the
  // number kept. A place below kr or kc therefore means kept.
  int32_t kr = 0, dr = R - 1, kc = 0, dc = C - 1;
  for (int32_t k = 0; k < R; ++k) d->rperm[k] = d->rbk[k] != ZLM_BK_FR ? kr++ : dr--;
  for (int32_t k = 0; k < C; ++k) d->cperm[k] = d->cbk[k] != ZLM_BK_FX ? kc++ : dc--;
  for (int32_t k = 0; k < R; ++k) d->rinv[d->rperm[k]] = k;
  for (int32_t k = 0; k < C; ++k) d->cinv[d->cperm[k]] = k;
  d->cfix += d->subconst;
  // The entries outside the kept part move into the bounds, the constant
  // and the costs.
  d->outcol.clear();
  d->outrow.clear();
  d->outval.clear();
  const spmatt *f = d->full;
  // Still in full numbering. An entry is recorded when its column or its row is dropped, so that
  // dualize_getprimal can undo the shift made for it.
  for (int32_t k = 0; k < C; ++k) {
    const bool fixed = d->cperm[k] >= kc;
    for (int64_t q = f->begin[k]; q < f->end[k]; ++q) {
      const int32_t row = f->index[q];
      const double v = f->value[q];
      if (!fixed && d->rperm[row] < kr) continue;
      d->outcol.push_back(k);
      d->outrow.push_back(row);
      d->outval.push_back(v);
      if (fixed) {
        // A fixed column contributes a constant to each row it meets, and that constant moves to
        // the right-hand side. The columns that fill_full and shrink fix all sit at 0, so the
        // shift is 0 for them.
        const double fx = d->cbl[k];
        if (d->rbk[row] != ZLM_BK_FR) {
          if (haslo(d->rbk[row])) d->rbl[row] -= v * fx;
          if (hasup(d->rbk[row])) d->rbu[row] -= v * fx;
        }
        d->cfix += v * d->rcost[row] * fx;
      } else {
        // The row is dropped but the column stays. Dropped rows are constraint rows, and those
        // carry no row cost, so the cost of column k keeps its value.
        d->ccost[k] += v * d->rcost[row];
      }
    }
  }
  // shrink runs again when a restored dual is formed afresh, so the matrices of an earlier run are
  // released before new ones are made. Pointers handed out for them are dead from here on.
  spmat_destroy(&d->kept);
  spmat_destroy(&d->keptt);
  d->kept = spmat_extract(f, kc, kr, d->cperm.data(), d->rperm.data(), 0);
  if (!d->kept || !spmat_transpose(d->kept, nullptr, 0, 0, &d->keptt)) return 1;
  // This comes last because the loops above index the vectors by full numbers. The matrix full is
  // not permuted.
  permute_all(d, d->rperm.data(), d->cperm.data());
  d->numrow = kr;
  d->numcol = kc;
  d->shrunk = 1;
  return 0;
}

// Splits v so that v = pos − neg with both parts nonnegative: −3 gives pos = 0 and neg = 3.
// Reduced costs are stored in this form, and the lambda rc in dualize_getprimal puts them together
// again.
void parts(double v, double *pos, double *neg)
{
  *pos = std::max(v, 0.0);
  *neg = std::max(-v, 0.0);
}

void timer_add(const dualize_simplexlink *sim, int32_t slot, const systimert *start)
{
  if (sim && sim->timing && sim->timer_add) sim->timer_add(sim->timerhandle, 2, slot, start);
}

// Exchanges the first four tolerances with the last four. dualize_getdual and dualize_getprimal
// each call it once, so a matched pair of calls leaves the caller's array as it was; an unmatched
// call leaves it exchanged.
void swap_tolerances(dualize_simplexlink *sim)
{
  if (!sim || !sim->tol) return;
  std::swap(sim->tol[0], sim->tol[4]);
  std::swap(sim->tol[1], sim->tol[5]);
  std::swap(sim->tol[2], sim->tol[6]);
  std::swap(sim->tol[3], sim->tol[7]);
}

// The status map between a problem and its dual (its own inverse).
void map_status(int32_t *prosta, int32_t *solsta)
{
  switch (*solsta) {
  case ZLM_SOL_STA_PRIM_FEAS:
    *solsta = ZLM_SOL_STA_DUAL_FEAS;
    *prosta = ZLM_PRO_STA_DUAL_FEAS;
    break;
  case ZLM_SOL_STA_DUAL_FEAS:
    *solsta = ZLM_SOL_STA_PRIM_FEAS;
    *prosta = ZLM_PRO_STA_PRIM_FEAS;
    break;
  case ZLM_SOL_STA_PRIM_INFEAS_CER:
    *solsta = ZLM_SOL_STA_DUAL_INFEAS_CER;
    *prosta = ZLM_PRO_STA_DUAL_INFEAS;
    break;
  case ZLM_SOL_STA_DUAL_INFEAS_CER:
    *solsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
    *prosta = ZLM_PRO_STA_PRIM_INFEAS;
    break;
  // Other solution statuses leave both values as they are, the problem status included.
  default: break;
  }
}

}  // namespace

// Builds the full dual and, for method 0, shrinks it at once. Returns 0 on success and 1 when an
// allocation fails, in which case *dualizer stays null. No solution is read here; that happens in
// dualize_getdual.
int32_t dualize_create(sysenvt *sys, mathenvt *mathenv, dualizet **dualizer,
                       dualize_simplexlink *sim, int32_t method, int32_t hotstart,
                       const dualize_primal &primal)
{
  systimert start{};
  if (sim && sim->timing) sysenv_timerstart(sys, &start);
  *dualizer = nullptr;
  if (method != 0 && method != 1)
    sysenv_fatal(sys, __FILE__, __LINE__, "dualmethod not implemented : %d\n", method);
  dualizet *d = new (std::nothrow) dualizet;
  if (!d) return 1;
  d->sys = sys;
  d->mathenv = mathenv;
  d->method = method;
  d->hotstart = hotstart;
  d->m = primal.m;
  d->n = primal.n;
  d->p = primal;
  d->fullrow = d->m + d->n;
  d->fullcol = 3 * d->m + 2 * d->n;
  // The transpose is stored through primal.at and remains the caller's: dualize_free does not
  // release it, and neither do the failure paths here. build_matrix reads it, so it has to exist
  // before that call.
  if (!spmat_transpose(primal.a, nullptr, 0, 0, primal.at)) {
    delete d;
    return 1;
  }
  try {
    const size_t R = d->fullrow, C = d->fullcol;
    for (std::vector<int32_t> *v : {&d->rbk, &d->rsk, &d->rperm, &d->rinv}) v->assign(R, 0);
    for (std::vector<double> *v : {&d->rbl, &d->rbu, &d->rcost, &d->ract, &d->ru, &d->rpos,
                                   &d->rneg, &d->rspare, &d->rscale})
      v->assign(R, 0.0);
    for (std::vector<int32_t> *v : {&d->cbk, &d->csk, &d->cperm, &d->cinv}) v->assign(C, 0);
    for (std::vector<double> *v :
         {&d->cbl, &d->cbu, &d->ccost, &d->cval, &d->cpos, &d->cneg, &d->cscale})
      v->assign(C, 0.0);
    // The work vectors serve both rows and columns, hence the larger of the two sizes.
    d->iwork.assign(std::max(R, C), 0);
    d->dwork.assign(std::max(R, C), 0.0);
  } catch (const std::bad_alloc &) {
    // No matrix belongs to d yet, so a plain delete is enough. From build_matrix on, the failure
    // paths go through dualize_free.
    delete d;
    return 1;
  }
  fill_full(d);
  if (build_matrix(d)) {
    dualize_free(&d);
    return 1;
  }
  d->numrow = d->fullrow;
  d->numcol = d->fullcol;
  // Identity maps, so that method 1, which does not shrink, can use the same indexing as method 0.
  for (int32_t k = 0; k < d->fullrow; ++k) d->rperm[k] = d->rinv[k] = k;
  for (int32_t k = 0; k < d->fullcol; ++k) d->cperm[k] = d->cinv[k] = k;
  if (method == 0 && shrink(d)) {
    dualize_free(&d);
    return 1;
  }
  // Set once everything has succeeded. dualize_getdual and dualize_getprimal raise a fatal error
  // without it.
  d->formed = 1;
  timer_add(sim, 34, &start);
  *dualizer = d;
  return 0;
}

// Accepts a null pointer or an already freed dualizer and clears the caller's pointer. The arrays
// and matrices that dualize_getdual handed out end here, while the primal's arrays and its
// transpose are not touched.
void dualize_free(dualizet **dualizer)
{
  if (!dualizer || !*dualizer) return;
  dualizet *d = *dualizer;
  spmat_destroy(&d->full);
  spmat_destroy(&d->fullt);
  spmat_destroy(&d->kept);
  spmat_destroy(&d->keptt);
  delete d;
  *dualizer = nullptr;
}

// This is 0 or 7: dualize_getprimal resets it at its start, and nonbasic_status sets 7 for certain
// superbasic items.
int32_t dualize_getstatusword(const dualizet *d) { return d->statusword; }
int32_t dualize_gethotstart(const dualizet *d) { return d->hotstart; }

namespace {

// The dual's starting point from the primal's solution by the hot-start
// code: 1 from a basis (at most as many basic dual items as dual rows in
// use), 4 to 6 from a solution with statuses, 7 to 9 from a point without
// a basis (nothing basic). K is the dual tolerance of the run.
void starting_point(sysenvt *sys, dualizet *d, double K)
{
  const bool shrunk = d->shrunk != 0;
  // The work is done in full numbering, where a constraint's or variable's items are found by
  // index arithmetic, and is permuted back at the end. An early return added in between would
  // leave the vectors in the wrong order.
  if (shrunk) permute_all(d, d->rinv.data(), d->cinv.data());
  const dualize_primal &p = d->p;
  const int32_t m = d->m, n = d->n, code = d->hotstart;
  const bool withbasis = code == 1, withstatus = code >= 4 && code <= 6, nobasis = code >= 7;
  auto dropcol = [&](int32_t k) { return shrunk && d->cperm[k] >= d->numcol; };
  auto droprow = [&](int32_t k) { return shrunk && d->rperm[k] >= d->numrow; };
  // Dropped items keep the status they have; the kept ones start without any.
  for (int32_t k = 0; k < d->fullcol; ++k)
    if (!dropcol(k)) d->csk[k] = 0;
  for (int32_t k = 0; k < d->fullrow; ++k)
    if (!droprow(k)) d->rsk[k] = 0;
  int32_t basics = 0;
  // Basic when the start may still hold one more (code 1 counts, codes 4
  // to 6 do not), else the fallback.
  auto basic_or = [&](int32_t fallback) {
    // Example with code 1 and numrow = 2: the first two requests get SK_BAS, the third its
    // fallback. The order of the loops below is thus a priority: variable rows first, then y, then
    // the multipliers of constraints, then those of variables.
    if (withbasis && basics >= d->numrow) return fallback;
    ++basics;
    return SK_BAS;
  };
  auto atlower = [&](int32_t k, int32_t st) {
    d->csk[k] = st;
    d->cval[k] = d->cbl[k];
  };
  auto atupper = [&](int32_t k, int32_t st) {
    d->csk[k] = st;
    d->cval[k] = d->cbu[k];
  };
  auto unknown_key = [&](int32_t st) {
    sysenv_fatal(sys, __FILE__, __LINE__, "dualize_getdual : Unkown status key %d\n", st);
  };
  for (int32_t i = 0; i < m; ++i) d->cval[i] = 0.0;
  // The dual rows of the variables.
  for (int32_t j = 0; j < n; ++j) {
    // The multiplier of a dual row is the negated primal value. dualize_getprimal reads the
    // solution back with the same sign.
    d->ru[j] = -p.xx[j];
    const int32_t sk = p.skx[j];
    // In these cases the dual row is still an equality, so it is fixed at c_j.
    if (d->method == 1 || p.bkx[j] == ZLM_BK_FR) {
      d->rsk[j] = SK_FIX;
      d->ract[j] = p.c[j];
      continue;
    }
    const bool onlylower = p.bkx[j] == ZLM_BK_LO;
    // Restates the substitution of shrink: with c = 5 and slx = 3 a row of the form activity ≤ c
    // has activity 2.
    d->ract[j] = onlylower ? p.c[j] - p.slx[j] : p.c[j] + p.sux[j];
    const bool inside = sk == SK_BAS || sk == SK_SUPBAS;
    const bool lowside = inside || sk == SK_LOW || (sk == SK_FIX && p.slx[j] > K);
    int32_t st;
    if (nobasis) {
      if (onlylower)
        st = sk == SK_SUPBAS ? SK_UPR : SK_SUPBAS;
      else
        st = (sk == SK_SUPBAS || sk == SK_LOW || (sk == SK_FIX && p.slx[j] > K)) && p.sux[j] < K
                 ? SK_LOW
                 : SK_SUPBAS;
    } else if (onlylower) {
      // Complementarity: a variable strictly inside its bounds makes its dual row tight, while a
      // variable at its bound leaves the row slack, hence basic if there is room.
      st = !inside ? basic_or(SK_FIX) : SK_UPR;
    } else {
      st = lowside ? (p.sux[j] < K ? SK_LOW : SK_SUPBAS) : basic_or(SK_FIX);
    }
    d->rsk[j] = st;
    // A row placed at its bound takes that value exactly, so a small leftover multiplier does not
    // show as slack.
    if (st == SK_UPR || st == SK_LOW) d->ract[j] = p.c[j];
  }
  // The dual rows of the constraints.
  for (int32_t i = 0; i < m; ++i) {
    const int32_t row = n + i;
    d->rsk[row] = SK_FIX;
    d->ract[row] = d->rbl[row];
    d->ru[row] = -p.xc[i];
  }
  // The row prices y_i.
  for (int32_t i = 0; i < m; ++i) {
    const int32_t y = i, sk = p.skc[i], bk = p.bkc[i], ybk = d->cbk[y];
    d->cval[y] = p.y[i];
    if (dropcol(y) || d->csk[y] != 0) continue;
    if (nobasis) {
      int32_t st = SK_SUPBAS;
      auto onlyupper = [&]() { return ybk == ZLM_BK_LO ? SK_SUPBAS : SK_UPR; };
      if (sk == SK_SUPBAS) {
        if (bk == ZLM_BK_UP)
          st = onlyupper();
        else if (bk == ZLM_BK_LO || bk == ZLM_BK_FR)
          st = haslo(ybk) ? SK_LOW : bk == ZLM_BK_FR ? onlyupper() : SK_SUPBAS;
      }
      d->csk[y] = st;
      continue;
    }
    // The same complementarity for constraints: a nonbasic one asks for a basic y_i, and a basic
    // one puts y_i on a bound if it lies near enough.
    if (sk != SK_BAS) {
      d->csk[y] = basic_or(SK_SUPBAS);
      continue;
    }
    // K widens the comparison: with a lower bound of 0 and K = 1e−6, y = 4e−7 counts as at the
    // bound, and atlower then sets the value to exactly 0.
    const bool lower = (!hasup(bk) && haslo(ybk)) ||
                       ((ybk == ZLM_BK_RA || ybk == ZLM_BK_LO) && d->cbl[y] > p.y[i] - K);
    if (lower) {
      atlower(y, SK_LOW);
    } else if (withbasis) {
      if ((!haslo(bk) && hasup(ybk)) ||
          (haslo(bk) && (ybk == ZLM_BK_RA || ybk == ZLM_BK_UP) && p.y[i] + K > d->cbu[y]))
        atupper(y, SK_UPR);
      else
        d->csk[y] = SK_SUPBAS;
    } else if (haslo(bk)) {
      if ((ybk == ZLM_BK_UP || ybk == ZLM_BK_RA) && d->cbu[y] < p.y[i] + K)
        atupper(y, SK_UPR);
      else if (ybk == ZLM_BK_FX)
        atupper(y, SK_FIX);
      else
        d->csk[y] = SK_SUPBAS;
    } else if (hasup(ybk)) {
      atupper(y, SK_UPR);
    } else {
      d->csk[y] = SK_SUPBAS;
    }
  }
  // The bound multipliers of a constraint (sl, su) or of a variable, with
  // the dual row that a superbasic item makes basic.
  auto multipliers = [&](int32_t sk, int32_t sl, int32_t su, double vl, double vu, int32_t row) {
    if (nobasis) {
      d->cval[sl] = vl;
      d->cval[su] = vu;
      if (d->cbk[sl] == ZLM_BK_FX)
        atlower(sl, SK_FIX);
      else
        d->csk[sl] = sk == SK_SUPBAS || sk == SK_UPR ? SK_LOW : SK_SUPBAS;
      if (d->cbk[su] == ZLM_BK_FX)
        atlower(su, SK_FIX);
      else
        d->csk[su] = sk == SK_SUPBAS || sk == SK_LOW ? SK_LOW : SK_SUPBAS;
      return;
    }
    if (sk < 0 || sk > 5) unknown_key(sk);
    const bool keepl = !dropcol(sl), keepu = !dropcol(su);
    // A constraint or variable without a status keeps its multiplier values, and the dual row
    // takes the basic place.
    if (sk == 0 && withstatus) {
      if (keepl) d->cval[sl] = vl;
      if (keepu) d->cval[su] = vu;
      d->rsk[row] = SK_BAS;
      return;
    }
    // At the lower bound the lower multiplier carries the value and asks to be basic, and the
    // upper one rests at its bound. A fixed item is assigned to a side by whether vl exceeds K.
    if (sk == SK_LOW || (sk == SK_FIX && vl > K)) {
      if (keepl) {
        d->csk[sl] = basic_or(SK_SUPBAS);
        d->cval[sl] = vl;
      }
      if (keepu) atlower(su, SK_LOW);
    } else if (sk == SK_UPR || sk == SK_FIX) {
      if (keepl) atlower(sl, SK_LOW);
      if (keepu) {
        d->csk[su] = basic_or(SK_SUPBAS);
        d->cval[su] = vu;
      }
    } else {
      // Basic, superbasic (or without a status): each multiplier by its size.
      for (auto [k, v] : {std::pair{sl, vl}, std::pair{su, vu}}) {
        if (dropcol(k)) continue;
        if (std::fabs(v) < K)
          atlower(k, SK_LOW);
        else {
          d->csk[k] = SK_SUPBAS;
          d->cval[k] = v;
        }
      }
      if (sk == SK_SUPBAS) d->rsk[row] = SK_BAS;
    }
  };
  for (int32_t i = 0; i < m; ++i) {
    // With shrinking, slc_i survives just for ranged constraints. For the others the linking row
    // is gone as well, so it must not be given a basic status.
    if (withstatus && dropcol(m + i)) continue;
    multipliers(p.skc[i], m + i, 2 * m + i, p.slc[i], p.suc[i], n + i);
  }
  for (int32_t j = 0; j < n; ++j) {
    const int32_t sl = 3 * m + j, su = 3 * m + n + j, sk = p.skx[j];
    // A variable between its bounds has no active bound, so its multipliers are put at their
    // bounds whatever slx and sux hold.
    if (!nobasis && (sk == SK_BAS || sk == SK_SUPBAS)) {
      for (int32_t k : {sl, su})
        if (!dropcol(k)) atlower(k, d->cbk[k] == ZLM_BK_FX ? SK_FIX : SK_LOW);
      if (sk == SK_SUPBAS) d->rsk[j] = SK_BAS;
      continue;
    }
    multipliers(sk, sl, su, p.slx[j], p.sux[j], j);
  }
  // Row parts and reduced costs of the start.
  for (int32_t k = 0; k < d->fullrow; ++k) parts(d->rcost[k] + d->ru[k], &d->rpos[k], &d->rneg[k]);
  // A reduced cost is the cost minus the column times ru. For slc_i, with +1 in a row whose
  // multiplier is −xc_i, that is xc_i − blc_i; for suc_i it is buc_i − xc_i. Bounds 2 and 7 with
  // xc = 5 give 3 and 2, the distances to the bounds.
  for (int32_t i = 0; i < m; ++i) {
    parts(d->ccost[i] - spmat_dotvec(d->full, i, d->ru.data()), &d->cpos[i], &d->cneg[i]);
    parts(d->ccost[m + i] + p.xc[i], &d->cpos[m + i], &d->cneg[m + i]);
    parts(d->ccost[2 * m + i] - p.xc[i], &d->cpos[2 * m + i], &d->cneg[2 * m + i]);
  }
  for (int32_t j = 0; j < n; ++j) {
    parts(d->ccost[3 * m + j] + p.xx[j], &d->cpos[3 * m + j], &d->cneg[3 * m + j]);
    parts(d->ccost[3 * m + n + j] - p.xx[j], &d->cpos[3 * m + n + j], &d->cneg[3 * m + n + j]);
  }
  if (shrunk) permute_all(d, d->rperm.data(), d->cperm.data());
}

}  // namespace

// Turns the statuses into those of the dual, forms the dual again if it was restored, applies the
// hot start and fills *out. A null out still does the other steps, the exchange of tolerances
// included.
int32_t dualize_getdual(sysenvt *sys, dualizet *d, dualize_simplexlink *sim, int32_t t,
                        int32_t *prosta, int32_t *solsta, dualize_dual *out)
{
  (void)t;
  if (!d || !d->formed) sysenv_fatal(sys, __FILE__, __LINE__, "%s", "dual is not formed");
  systimert start{};
  if (sim && sim->timing) sysenv_timerstart(sys, &start);
  map_status(prosta, solsta);
  // A status the bounds contradict is no status.
  const dualize_primal &p = d->p;
  if (p.skc)
    for (int32_t i = 0; i < d->m; ++i) {
      // A reference into the caller's array: the correction stays visible there. For example
      // SK_LOW on a constraint with an upper bound alone becomes 0.
      int32_t &s = p.skc[i];
      if ((s == SK_LOW && !haslo(p.bkc[i])) || (s == SK_UPR && !hasup(p.bkc[i])) ||
          (s == SK_FIX && p.bkc[i] != ZLM_BK_FX))
        s = 0;
    }
  if (p.skx)
    for (int32_t j = 0; j < d->n; ++j) {
      int32_t &s = p.skx[j];
      if ((s == SK_LOW && !haslo(p.bkx[j])) || (s == SK_UPR && !hasup(p.bkx[j])) ||
          (s == SK_FIX && p.bkx[j] != ZLM_BK_FX))
        s = 0;
    }
  if (d->method == 0 && !d->shrunk) {
    // A dual restored by an earlier dualize_getprimal is formed afresh.
    fill_full(d);
    for (int32_t k = 0; k < d->fullrow; ++k) d->rperm[k] = d->rinv[k] = k;
    for (int32_t k = 0; k < d->fullcol; ++k) d->cperm[k] = d->cinv[k] = k;
    if (shrink(d)) sysenv_fatal(sys, __FILE__, __LINE__, "%s", "dualize_getdual : out of space");
  }
  switch (d->hotstart) {
  case 0: break;
  case 1:
  case 4:
  case 5:
  case 6:
  case 7:
  case 8:
  case 9:
    if (d->hotstart == 4 && sim && sim->hotstartflag) *sim->hotstartflag = 1;
    // Read before swap_tolerances below, while the array is still in the order in which the caller
    // passed it.
    starting_point(sys, d, sim ? sim->tol[4 + t] : 1e-9);
    break;
  default:
    sysenv_fatal(sys, __FILE__, __LINE__, "%s", "dualize_getdual : Hotstart not yet implemented\n");
  }
  // Codes 4 and 5 as well as 7 and 8 alternate, so the next call uses the partner code and
  // dualize_gethotstart reports the new one. Codes 1, 6 and 9 stay.
  switch (d->hotstart) {
  case 2: d->hotstart = 3; break;
  case 3: d->hotstart = 2; break;
  case 4: d->hotstart = 5; break;
  case 5: d->hotstart = 4; break;
  case 7: d->hotstart = 8; break;
  case 8: d->hotstart = 7; break;
  default: break;
  }
  swap_tolerances(sim);
  if (d->method == 0) {
    // In shrunken numbering the dropped items are the tail of each vector. starting_point may have
    // written statuses to some of them, and this overrides those.
    for (int32_t k = d->numrow; k < d->fullrow; ++k) d->rsk[k] = SK_FIX;
    for (int32_t k = d->numcol; k < d->fullcol; ++k) d->csk[k] = SK_FIX;
  }
  // The pointers are borrowed from the dualizer. dualize_getprimal reorders and rewrites these
  // vectors in place, and a newly formed dual replaces the shrunken matrices, so the contents must
  // be used before then; cfix is a plain copy.
  if (out) {
    out->numrow = d->numrow;
    out->numcol = d->numcol;
    out->a = d->method == 0 ? d->kept : d->full;
    out->at = d->method == 0 ? d->keptt : d->fullt;
    out->rowbk = d->rbk.data();
    out->rowsk = d->rsk.data();
    out->rowbl = d->rbl.data();
    out->rowbu = d->rbu.data();
    out->rowcost = d->rcost.data();
    out->colbk = d->cbk.data();
    out->colsk = d->csk.data();
    out->colbl = d->cbl.data();
    out->colbu = d->cbu.data();
    out->colcost = d->ccost.data();
    out->cfix = d->cfix;
    out->rowact = d->ract.data();
    out->rowmult = d->ru.data();
    out->rowpos = d->rpos.data();
    out->rowneg = d->rneg.data();
    out->rowspare = d->rspare.data();
    out->rowscale = d->rscale.data();
    out->colval = d->cval.data();
    out->colpos = d->cpos.data();
    out->colneg = d->cneg.data();
    out->colscale = d->cscale.data();
  }
  timer_add(sim, 34, &start);
  return 0;
}

namespace {

// The status of a nonbasic primal item from its multipliers' statuses and
// its value (which may move onto a bound). Returns the status; sets the
// status word for a superbasic item as the classic simplex asks.
int32_t nonbasic_status(dualizet *d, const dualize_simplexlink *sim, double Z, double ep,
                        int32_t bk, double lb, double ub, bool lobasic, bool upbasic, double *x)
{
  // lobasic and upbasic say that the multiplier of that bound is basic, which points to the primal
  // item lying on the bound. Superbasic is what remains when no branch finds a bound for it, as
  // for a free item.
  int32_t st = SK_SUPBAS;
  if (bk == ZLM_BK_FX) {
    st = SK_FIX;
    *x = ub;
  } else if ((bk == ZLM_BK_LO || bk == ZLM_BK_RA) && lobasic) {
    // With lb = 2 and ep = 1e−6, x = 2.5 stays superbasic, while x = 1.7 becomes SK_LOW and is
    // moved to 2. A value below the bound is moved by any distance, not just within ep.
    if (std::fabs(lb - *x) > ep && *x > lb)
      st = SK_SUPBAS;
    else {
      st = SK_LOW;
      *x = lb;
    }
  } else if ((bk == ZLM_BK_UP || bk == ZLM_BK_RA) && upbasic) {
    if (std::fabs(ub - *x) > ep && *x < ub)
      st = SK_SUPBAS;
    else {
      st = SK_UPR;
      *x = ub;
    }
  } else if (bk == ZLM_BK_UP) {
    if (std::fabs(*x - ub) < ep || *x > ub) {
      st = SK_UPR;
      *x = ub;
    }
  } else if (bk == ZLM_BK_LO || bk == ZLM_BK_RA) {
    // Neither multiplier chose a bound here, so the value alone decides: near or beyond a bound
    // means on it. For a ranged item the lower bound is tried first.
    if (std::fabs(*x - lb) < ep || *x < lb) {
      st = SK_LOW;
      *x = lb;
    } else if (hasup(bk) && (std::fabs(*x - ub) < ep || *x > ub)) {
      st = SK_UPR;
      *x = ub;
    }
  }
  // A free item at about 0 is not reported, nor is anything for a certificate, where Z is 0.
  if (st == SK_SUPBAS && sim && sim->firstword == 0 && Z > 0.0 &&
      (bk != ZLM_BK_FR || std::fabs(*x) > ep))
    d->statusword = 7;
  return st;
}

}  // namespace

// Undoes the shrinking, repairs the reduced costs of y, then writes values and statuses into the
// primal's arrays. Without a solution in sim those arrays are left alone and both statuses become
// 0, but the tolerances are still exchanged so that the calls stay paired.
int32_t dualize_getprimal(sysenvt *sys, dualizet *d, dualize_simplexlink *sim, int32_t t,
                          int32_t *prosta, int32_t *solsta)
{
  if (!d || !d->formed)
    sysenv_fatal(sys, __FILE__, __LINE__, "%s", "dualize_getprimal : dual is not formed");
  const double ep = sim && sim->tol ? sim->tol[t] : 1e-9;
  const double ed = sim && sim->tol ? sim->tol[4 + t] : 1e-9;
  // For an infeasibility certificate the point is a ray, so costs, right-hand sides and bounds are
  // multiplied by 0 where the values are computed; otherwise the factor is 1.
  const double Z =
      *solsta == ZLM_SOL_STA_PRIM_INFEAS_CER || *solsta == ZLM_SOL_STA_DUAL_INFEAS_CER ? 0.0 : 1.0;
  systimert start{};
  if (sim && sim->timing) sysenv_timerstart(sys, &start);
  d->statusword = 0;
  const int32_t m = d->m, n = d->n;
  const dualize_primal &p = d->p;
  const bool solution = sim && sim->solution;
  auto rc = [&](int32_t k) { return d->cpos[k] - d->cneg[k]; };
  if (solution && d->method == 0 && d->shrunk) {
    sysenv_printf(sys, "%s", "dualize method standard\n");
    // The permutation needs the old rinv and cinv, so it must come before the maps are reset to
    // identities.
    permute_all(d, d->rinv.data(), d->cinv.data());
    d->numrow = d->fullrow;
    d->numcol = d->fullcol;
    d->shrunk = 0;
    for (int32_t k = 0; k < d->fullrow; ++k) d->rperm[k] = d->rinv[k] = k;
    for (int32_t k = 0; k < d->fullcol; ++k) d->cperm[k] = d->cinv[k] = k;
    const int32_t K = static_cast<int32_t>(d->outcol.size());
    std::vector<bool> fixedcol(d->fullcol, false), droppedrow(d->fullrow, false);
    // At this point the keys still tell what shrinking dropped: fixed columns and free rows. The
    // loop over the constraints below rewrites them.
    for (int32_t k = 0; k < d->fullcol; ++k) fixedcol[k] = d->cbk[k] == ZLM_BK_FX;
    for (int32_t k = 0; k < d->fullrow; ++k) droppedrow[k] = d->rbk[k] == ZLM_BK_FR;
    for (int32_t e = 0; e < K; ++e) {
      const int32_t k = d->outcol[e], R = d->outrow[e];
      const double a = d->outval[e];
      if (!fixedcol[k]) {
        // Dropped rows carry no row cost: the cost moved there is 0.
        d->ru[R] = 0.0;
        d->ccost[k] -= a * d->rcost[R];
      } else if (d->rbk[R] != ZLM_BK_FR) {
        if (haslo(d->rbk[R])) d->rbl[R] += d->cbl[k] * a;
        if (hasup(d->rbk[R])) d->rbu[R] += d->cbl[k] * a;
      }
    }
    d->cfix -= d->subconst;
    // The solver saw rows without the fixed columns, so their share is added to the activities.
    for (int32_t e = 0; e < K; ++e)
      if (fixedcol[d->outcol[e]]) d->ract[d->outrow[e]] += d->outval[e] * Z * d->cbl[d->outcol[e]];
    for (int32_t k = 0; k < d->fullrow; ++k)
      if (droppedrow[k]) {
        d->ru[k] = -Z * d->rcost[k];
        d->rpos[k] = d->rneg[k] = 0.0;
      }
    // Multipliers of the dropped rows must be set before this loop, since the reduced costs use
    // the whole of ru; the values it sets are in turn needed for the activities that follow.
    for (int32_t k = 0; k < d->fullcol; ++k)
      if (fixedcol[k]) {
        d->cval[k] = Z * d->cbl[k];
        parts(Z * d->ccost[k] - spmat_dotvec(d->full, k, d->ru.data()), &d->cpos[k], &d->cneg[k]);
      }
    for (int32_t k = 0; k < d->fullrow; ++k) {
      parts(Z * d->rcost[k] + d->ru[k], &d->rpos[k], &d->rneg[k]);
      if (droppedrow[k]) d->ract[k] = spmat_dotvec(d->fullt, k, d->cval.data());
    }
    for (int32_t i = 0; i < m; ++i) {
      const int32_t y = i, sl = m + i, su = 2 * m + i, row = n + i;
      const double zr = Z * (p.r ? p.r[i] : 0.0);
      double &u = d->ru[row];
      auto equality_row = [&]() {
        d->rbk[row] = ZLM_BK_FX;
        d->rbl[row] = d->rbu[row] = zr;
        d->ract[row] = zr;
      };
      switch (p.bkc[i]) {
      case ZLM_BK_LO:
        // Undoes the substitution slc_i = y_i + r_i: y becomes free again and slc gets its bound
        // back. For y = 3 and r = 2, slc is 5.
        d->ccost[y] -= Z * d->ccost[sl];
        d->cbk[y] = ZLM_BK_FR;
        d->cbl[y] = -INF;
        d->cbu[y] = INF;
        d->cbk[sl] = ZLM_BK_LO;
        d->cbl[sl] = 0.0;
        d->cbu[sl] = INF;
        equality_row();
        d->cval[sl] = d->cval[y] + zr;
        u += Z * d->ccost[sl];
        // If y_i was basic, slc_i takes over as a basic item, and u is chosen to make its reduced
        // cost 0. With lower bound 4 that is u = −4, hence xc = 4, so the constraint is on its
        // bound.
        if (d->csk[y] == SK_BAS) {
          d->csk[sl] = SK_BAS;
          d->rsk[row] = SK_FIX;
          u = Z * d->ccost[sl];
        } else {
          // Otherwise slc_i lies at 0 and y_i, now free, becomes basic. Its reduced cost must
          // vanish, so it moves into u: with lower bound 4 and rc(y) = 1.5, u = −5.5 and xc = 5.5.
          d->csk[sl] = SK_LOW;
          d->csk[y] = SK_BAS;
          u -= rc(y);
          d->cpos[y] = d->cneg[y] = 0.0;
        }
        parts(Z * d->rcost[row] + u, &d->rpos[row], &d->rneg[row]);
        parts(Z * d->ccost[sl] - u, &d->cpos[sl], &d->cneg[sl]);
        parts(Z * d->ccost[su] + u, &d->cpos[su], &d->cneg[su]);
        break;
      case ZLM_BK_UP:
        // The upper-bound case with signs turned: suc_i = −y_i − r_i, so y = −3 and r = 2 give suc
        // = 1, and a basic suc_i puts xc on the upper bound.
        d->ccost[y] += Z * d->ccost[su];
        d->cbk[y] = ZLM_BK_FR;
        d->cbl[y] = -INF;
        d->cbu[y] = INF;
        d->cbk[su] = ZLM_BK_LO;
        d->cbl[su] = 0.0;
        d->cbu[su] = INF;
        equality_row();
        d->cval[su] = -d->cval[y] - zr;
        u -= Z * d->ccost[su];
        if (d->csk[y] == SK_BAS) {
          d->csk[su] = SK_BAS;
          d->rsk[row] = SK_FIX;
          u = -Z * d->ccost[su];
        } else {
          d->csk[su] = SK_LOW;
          d->csk[y] = SK_BAS;
          u -= rc(y);
          d->cpos[y] = d->cneg[y] = 0.0;
        }
        // suc_i holds −1 in its row: its reduced cost is cost + u.
        parts(Z * d->rcost[row] + u, &d->rpos[row], &d->rneg[row]);
        parts(Z * d->ccost[su] + u, &d->cpos[su], &d->cneg[su]);
        parts(Z * d->ccost[sl] - u, &d->cpos[sl], &d->cneg[sl]);
        break;
      case ZLM_BK_FX: {
        // The cost the substitution gave y_i is that of slc_i in full.
        d->ccost[y] -= d->ccost[sl];
        for (int32_t k : {sl, su}) {
          d->cbk[k] = ZLM_BK_LO;
          d->cbl[k] = 0.0;
          d->cbu[k] = INF;
        }
        equality_row();
        d->rsk[row] = SK_FIX;
        // An equality splits y_i + r_i by sign: −3 gives slc = 0 and suc = 3. The multiplier with
        // the value is made basic, suc_i when the sum is 0, and u puts xc on the right-hand side.
        // A reduced cost left on y_i is dealt with by the loop after the restoration.
        const double v = d->cval[y] + zr;
        d->cval[sl] = std::max(v, 0.0);
        d->cval[su] = std::max(-v, 0.0);
        u = Z * d->ccost[sl];
        d->cpos[sl] = d->cneg[sl] = 0.0;
        parts(Z * d->ccost[su] + u, &d->cpos[su], &d->cneg[su]);
        parts(Z * d->rcost[row] + u, &d->rpos[row], &d->rneg[row]);
        d->csk[sl] = v > 0.0 ? SK_BAS : SK_LOW;
        d->csk[su] = v > 0.0 ? SK_LOW : SK_BAS;
        break;
      }
      case ZLM_BK_FR:
        d->cbk[y] = ZLM_BK_FR;
        d->cbl[y] = -INF;
        d->cbu[y] = INF;
        d->csk[y] = SK_BAS;
        break;
      default: break;
      }
    }
    for (int32_t j = 0; j < n; ++j) {
      if (p.bkx[j] == ZLM_BK_FR) continue;
      const bool lower = p.bkx[j] == ZLM_BK_LO;
      // The column that shrink replaced by an inequality row; the other multiplier needs no
      // restoring.
      const int32_t k = lower ? 3 * m + j : 3 * m + n + j;
      const double zc = Z * p.c[j];
      d->cbk[k] = ZLM_BK_LO;
      d->cbl[k] = 0.0;
      d->cbu[k] = INF;
      // The row's slack was this multiplier, so its status passes over: a basic row means a basic
      // multiplier, a tight one a multiplier at 0.
      d->csk[k] = d->rsk[j] == SK_BAS || d->rsk[j] == SK_SUPBAS ? d->rsk[j] : SK_LOW;
      // Must precede the reset of ract below. For a lower bound with c = 5 and activity 2 this
      // gives slx = 3.
      d->cval[k] = lower ? zc - d->ract[j] : d->ract[j] - zc;
      d->ract[j] = zc;
      if (lower) {
        // slx_j falls as the activity rises, so the two parts of the row's reduced cost change
        // places; for sux_j they keep their sides.
        d->cpos[k] = d->rneg[j];
        d->cneg[k] = d->rpos[j];
        d->ccost[k] = -d->rcost[j];
      } else {
        d->cpos[k] = d->rpos[j];
        d->cneg[k] = d->rneg[j];
        d->ccost[k] = d->rcost[j];
      }
      d->rbk[j] = ZLM_BK_FX;
      d->rsk[j] = SK_FIX;
      d->rcost[j] = 0.0;
    }
  }
  // A y_i with a reduced cost moves it into the multiplier of its row.
  for (int32_t i = 0; i < m; ++i) {
    // Reached in either numbering, which is why places are looked up through rperm and cperm. In a
    // shrunken dual the constraints whose row was dropped are skipped.
    const int32_t y = i, sl = m + i, su = 2 * m + i, row = d->rperm[n + i];
    if (d->shrunk && row >= d->numrow) continue;
    const int32_t yk = d->cperm[y];
    const double dy = d->cpos[yk] - d->cneg[yk];
    if (std::fabs(dy) <= ed) continue;
    // y_i has −1 in this row, so lowering the multiplier by dy takes dy off its reduced cost. With
    // ru = −5 and dy = 0.5 the new value is −5.5, and xc later reads 5.5. The reduced costs of
    // both multipliers depend on ru and are recomputed after it.
    d->ru[row] -= dy;
    parts(Z * d->rcost[row] + d->ru[row], &d->rpos[row], &d->rneg[row]);
    const int32_t slk = d->cperm[sl], suk = d->cperm[su];
    parts(Z * d->ccost[slk] - d->ru[row], &d->cpos[slk], &d->cneg[slk]);
    parts(Z * d->ccost[suk] + d->ru[row], &d->cpos[suk], &d->cneg[suk]);
    d->cpos[yk] = d->cneg[yk] = 0.0;
  }
  if (solution && !d->shrunk) {
    int32_t k = 0;
    for (int32_t i = 0; i < m; ++i) p.skc[i] = 0;
    for (int32_t j = 0; j < n; ++j) p.skx[j] = 0;
    for (int32_t i = 0; i < m; ++i) {
      const int32_t y = i, sl = m + i, su = 2 * m + i, row = n + i;
      // y_i is free in the full dual and belongs in the basis. When it is brought in, one basic
      // item of the same constraint leaves, tried in the order row, slc, suc, so that the count is
      // kept.
      if (d->csk[y] != SK_BAS) {
        if (d->rsk[row] == SK_BAS)
          d->rsk[row] = SK_FIX;
        else if (d->csk[sl] == SK_BAS)
          d->csk[sl] = std::fabs(d->cval[sl] - Z * d->cbl[sl]) < ed ? SK_LOW : SK_SUPBAS;
        else if (d->csk[su] == SK_BAS)
          d->csk[su] = std::fabs(d->cval[su] - Z * d->cbl[su]) < ed ? SK_LOW : SK_SUPBAS;
        d->csk[y] = SK_BAS;
      }
    }
    auto item = [&](int32_t bk, double bl, double bu, int32_t lo, int32_t up, int32_t row,
                    int32_t *sk, double *x) {
      // A primal item is basic when neither its multipliers nor its dual row are, and k limits the
      // basis to m items. Constraints are handled before variables and so take the places first;
      // an item beyond the limit is classified by nonbasic_status.
      const bool lob = d->csk[lo] == SK_BAS, upb = d->csk[up] == SK_BAS;
      if (!lob && !upb && d->rsk[row] != SK_BAS && k < m) {
        *sk = SK_BAS;
        ++k;
        return;
      }
      *sk = nonbasic_status(d, sim, Z, ep, bk, Z * bl, Z * bu, lob, upb, x);
    };
    for (int32_t i = 0; i < m; ++i) {
      const int32_t y = i, sl = m + i, su = 2 * m + i, row = n + i;
      // The values are stored before the call to item, which may then move xc onto a bound.
      p.xc[i] = -d->ru[row];
      p.y[i] = d->cval[y];
      p.slc[i] = d->cval[sl];
      p.suc[i] = d->cval[su];
      item(p.bkc[i], p.blc[i], p.buc[i], sl, su, row, &p.skc[i], &p.xc[i]);
    }
    for (int32_t j = 0; j < n; ++j) {
      const int32_t sl = 3 * m + j, su = 3 * m + n + j;
      p.xx[j] = -d->ru[j];
      p.slx[j] = d->cval[sl];
      p.sux[j] = d->cval[su];
      item(p.bkx[j], p.blx[j], p.bux[j], sl, su, j, &p.skx[j], &p.xx[j]);
    }
    // The same map as in dualize_getdual, applied a second time, turns the dual's statuses into
    // the primal's.
    map_status(prosta, solsta);
  } else {
    *solsta = 0;
    *prosta = 0;
  }
  swap_tolerances(sim);
  timer_add(sim, 33, &start);
  return 0;
}
