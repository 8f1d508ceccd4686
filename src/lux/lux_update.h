// Column replacement and condition estimate of a factored lux object,
// written over an arithmetic policy A.
//
// Replacement (Forrest–Tomlin): column k of U becomes the spike (the new
// column after L and the earlier etas), row r = coltorow[k] is emptied, and
// the pair (r, k) moves to the end of the pivot order; the elimination of
// row r is recorded as a row eta. With y the row of U⁻¹ for column k
// (Uᵀy = e_k, y_r = 1/u_rk) the eta adds Σ (y_ρ/y_r)·x_ρ to x_r and the new
// pivot of row r is yᵀspike / y_r. An update whose pivot entry, new pivot
// or stability ratio is too small is refused (result 3, factors unchanged).
//
// Condition estimate: ‖B⁻¹‖₁ by the Hager–Higham iteration with dense and
// sparse solves, followed by the alternating-vector estimate.
#ifndef ZOLMA_LUX_LUX_UPDATE_H
#define ZOLMA_LUX_LUX_UPDATE_H

#include "lux/lux_solve.h"

namespace luxk {
namespace {

// Exchanges one column of a factored matrix in place and estimates the size of its inverse without
// forming it. U is held twice, by rows and by columns, with each entry knowing its slot in the
// other copy; pivots sit apart in invpiv, and urowref and ucolref mirror the line lengths, so an
// edit has to keep all of these in step. A replacement decides on acceptance before any factor
// entry is touched, then empties the old lines, inserts the spike, reorders the pivots and appends
// the eta. Both entry points check state and workspace, run a body that sums work units, and pass
// the sum to the caller and a clock slot.
enum { kSlotReplace = 35, kSlotCond = 37 };

// Doubles the per-eta arrays; false (nothing changed) when memory is short.
template <class V>
bool grow_etalimit(luxt<V> *lu)
{
  // A limit of 0 becomes 1, since doubling alone would never leave 0.
  int32_t limit = lu->etalimit > 0 ? 2 * lu->etalimit : 1;
  sysenvt *sys = lu->sys;
  size_t nl = static_cast<size_t>(limit);
  auto *beg = static_cast<int64_t *>(sysenv_alloc(sys, __FILE__, __LINE__, nl, sizeof(int64_t)));
  auto *nnz = static_cast<int32_t *>(sysenv_alloc(sys, __FILE__, __LINE__, nl, sizeof(int32_t)));
  auto *size = static_cast<int32_t *>(sysenv_alloc(sys, __FILE__, __LINE__, nl, sizeof(int32_t)));
  auto *piv = static_cast<int32_t *>(sysenv_alloc(sys, __FILE__, __LINE__, nl, sizeof(int32_t)));
  // All four arrays must exist before an old one is released, so a shortage leaves lu with its
  // complete former set.
  if (!beg || !nnz || !size || !piv) {
    sysenv_free(sys, __FILE__, __LINE__, piv);
    sysenv_free(sys, __FILE__, __LINE__, size);
    sysenv_free(sys, __FILE__, __LINE__, nnz);
    sysenv_free(sys, __FILE__, __LINE__, beg);
    return false;
  }
  for (int32_t e = 0; e < lu->netas; ++e) {
    beg[e] = lu->etabeg[e];
    nnz[e] = lu->etannz[e];
    size[e] = lu->etasize[e];
    piv[e] = lu->etapiv[e];
  }
  sysenv_free(sys, __FILE__, __LINE__, lu->etabeg);
  sysenv_free(sys, __FILE__, __LINE__, lu->etannz);
  sysenv_free(sys, __FILE__, __LINE__, lu->etasize);
  sysenv_free(sys, __FILE__, __LINE__, lu->etapiv);
  lu->etabeg = beg;
  lu->etannz = nnz;
  lu->etasize = size;
  lu->etapiv = piv;
  lu->etalimit = limit;
  return true;
}

// New capacity of a file lacking room for a line of s entries.
inline int64_t grown_capacity(int64_t cap, int64_t s) { return s < cap ? 2 * cap : cap + s; }

// Removes column k's U entries from their rows.
template <class V>
int64_t empty_column(luxt<V> *lu, int32_t k)
{
  int64_t w = 0;
  const int32_t cnt = lu->colnnz[k];
  lu->unnz -= cnt;
  const int64_t cb = lu->colbeg[k];
  for (int32_t q = 0; q < cnt; ++q) {
    int32_t i = lu->colrow[cb + q];
    int32_t p = lu->colpos[cb + q];
    if (lu->rownnz[i] <= 0) continue;
    // Order within a row carries no meaning, so the row's last entry fills the hole. In a row of 4
    // with the hole at p = 1, entry 3 moves to slot 1 and the length becomes 3.
    int32_t last = lu->rownnz[i] - 1;
    if (last > 0 && p != last) {
      int64_t rb = lu->rowbeg[i];
      lu->rowcol[rb + p] = lu->rowcol[rb + last];
      lu->rowpos[rb + p] = lu->rowpos[rb + last];
      lu->rowval[rb + p] = lu->rowval[rb + last];
      // The moved entry's column copy still names the old slot; without this repair a later
      // removal through that column would hit the wrong row entry.
      lu->colpos[lu->colbeg[lu->rowcol[rb + p]] + lu->rowpos[rb + p]] = p;
      w += 580;
    }
    lu->rownnz[i] = last;
    // The length mirror is indexed by the column paired with the row, not by the row itself.
    lu->urowref[lu->rowtocol[i]].count = last;
    w += 128;
  }
  lu->colnnz[k] = 0;
  return w;
}

// Removes row r's U entries from their columns.
template <class V>
int64_t empty_row(luxt<V> *lu, int32_t r)
{
  int64_t w = 0;
  const int32_t cnt = lu->rownnz[r];
  lu->unnz -= cnt;
  const int64_t rb = lu->rowbeg[r];
  for (int32_t q = 0; q < cnt; ++q) {
    int32_t j = lu->rowcol[rb + q];
    int32_t p = lu->rowpos[rb + q];
    if (lu->colnnz[j] <= 0) continue;
    int32_t last = lu->colnnz[j] - 1;
    if (last > 0 && p != last) {
      int64_t cb = lu->colbeg[j];
      lu->colrow[cb + p] = lu->colrow[cb + last];
      lu->colpos[cb + p] = lu->colpos[cb + last];
      lu->colval[cb + p] = lu->colval[cb + last];
      // Mirror image of the repair in empty_column: the row copy of the moved entry learns its new
      // slot.
      lu->rowpos[lu->rowbeg[lu->colrow[cb + p]] + lu->colpos[cb + p]] = p;
      w += 580;
    }
    lu->colnnz[j] = last;
    lu->ucolref[lu->coltorow[j]].count = last;
    w += 128;
  }
  lu->rownnz[r] = 0;
  return w;
}

// Moves line v of a pivot list to its end; the work of the move.
inline int64_t to_list_end(int32_t v, int32_t *first, int32_t *last, int32_t *next,
                           int32_t *prev, int64_t wfirst, int64_t wmiddle)
{
  // v must not already be the last line: next[v] would be -1 and then serve as an index into prev.
  // Callers test for this first.
  int64_t w;
  if (*first == v) {
    *first = next[v];
    prev[next[v]] = -1;
    w = wfirst;
  } else {
    next[prev[v]] = next[v];
    prev[next[v]] = prev[v];
    w = wmiddle;
  }
  next[*last] = v;
  prev[v] = *last;
  next[v] = -1;
  *last = v;
  return w + 192;
}

// Tests and then carries out the replacement. With packed set, yval and sval run parallel to yrow
// and srow; otherwise they are indexed by row number. vw must be zero on entry for the rows in
// srow and for r, because it is read there even where y has no entry.
template <class A>
int32_t replace_body(luxt<typename A::V> *lu, int32_t k, int32_t t, const typename A::V *yval,
                     const int32_t *yrow, int32_t m, const typename A::V *sval,
                     const int32_t *srow, typename A::V *vw, bool packed, int64_t *W)
{
  using V = typename A::V;
  const int32_t n = lu->dim;
  const int32_t r = lu->coltorow[k];
  const double droptol = lu->dparam[1];
  // Growing comes before any edit of the factors, so LUX_SPACE from here leaves them as they were.
  if (lu->netas >= lu->etalimit) {
    if (!grow_etalimit(lu)) {
      *W = 18048;
      return LUX_SPACE;
    }
    *W += 40 * int64_t{lu->netas} + 18560;
  }
  auto yat = [&](int32_t i) { return packed ? yval[i] : yval[yrow[i]]; };
  auto sat = [&](int32_t i) { return packed ? sval[i] : sval[srow[i]]; };
  V vmax = A::zero();
  for (int32_t i = 0; i < t; ++i) {
    V y = yat(i);
    vw[yrow[i]] = y;
    if (packed && yrow[i] == r) continue;
    if (A::lt(vmax, A::mag(y))) vmax = A::mag(y);
  }
  const V u = vw[r];
  V alpha = A::zero();
  V wmax = A::zero();
  // Forms alpha = yᵀspike by looking up the scattered y, and the largest spike entry outside row r
  // for the ratio test.
  for (int32_t i = 0; i < m; ++i) {
    V s = sat(i);
    if (!A::iszero(vw[srow[i]])) alpha = A::fma(s, vw[srow[i]], alpha);
    if (srow[i] != r && A::lt(wmax, A::mag(s))) wmax = A::mag(s);
  }
  // Clearing just the touched rows restores the zero state of vw at cost t instead of n, and it
  // precedes the refusals so that they leave vw zero as well.
  for (int32_t i = 0; i < t; ++i) vw[yrow[i]] = A::zero();
  *W += 132 * int64_t{m} + 200 * int64_t{t};

  // Stability tests.
  if (!A::ged(A::mag(u), droptol)) return LUX_REFUSED;
  // c and q carry a minus sign. With u = 0.5 and alpha = 2, c is -2 and q is -4, while the new
  // pivot is alpha/u = 4.
  const V c = A::neg(A::inv(u));
  const V q = A::mul(alpha, c);
  if (!A::ged(A::mag(q), lu->dparam[2])) return LUX_REFUSED;
  // A zero dparam[4] switches this test off. With wmax = 10, dparam[4] = 0.001, vmax = 3 and |c| =
  // 2 the bound is 0.06, and |q| must exceed it.
  if (lu->dparam[4] != 0.0) {
    V lhs = A::mag(q);
    V rhs = A::mul(A::mul(wmax, A::mk(lu->dparam[4])), A::mul(vmax, A::mag(c)));
    if (!A::lt(rhs, lhs)) return LUX_REFUSED;
  }

  // The factors change from here on, so a new refusal test belongs above this line. The old
  // lengths are saved for the work count because both calls reset them to 0.
  const int32_t oldcol = lu->colnnz[k], oldrow = lu->rownnz[r];
  *W += empty_column(lu, k);
  *W += empty_row(lu, r);
  // empty_row clears rownnz[r] but not its mirror, which is found under k because row r is paired
  // with column k.
  lu->urowref[k].count = 0;
  *W += 68 * int64_t{oldcol + oldrow} + 384;

  // Room for the spike in column k.
  if (lu->colsize[k] < m) {
    // At least doubles the room, or takes m if that is more: 6 slots and m = 10 give 12, 3 slots
    // give 10. The insertion loop below then needs no check on the column side.
    int32_t s = 2 * lu->colsize[k] > m ? 2 * lu->colsize[k] : m;
    if (lu->colcap < lu->colused + s) {
      int64_t gw = 0;
      int32_t g = lux_growcolfile(lu, grown_capacity(lu->colcap, s), &gw);
      *W += gw + 320;
      if (g != LUX_OK) return LUX_SPACE;
    }
    int64_t mw = 0;
    lux_movecol(lu, k, s, &mw);
    *W += mw + 128;
  }
  double umax = lu->umax;
  for (int32_t e = 0; e < m; ++e) {
    int32_t i = srow[e];
    V s = sat(e);
    // Row r's spike entry does not go into U; its effect is already in alpha, and the pivot is
    // kept in invpiv.
    if (i == r || !A::ged(A::mag(s), droptol)) continue;
    *W += 192;
    if (lu->rownnz[i] >= lu->rowsize[i]) {
      int32_t reserve = lu->rowsize[i] > 0 ? 2 * lu->rowsize[i] : 1;
      if (lu->rowcap < lu->rowused + reserve) {
        int64_t gw = 0;
        int32_t g = lux_growrowfile(lu, grown_capacity(lu->rowcap, reserve), &gw);
        *W += gw + 320;
        if (g != LUX_OK) return LUX_SPACE;
      }
      int64_t mw = 0;
      lux_moverow(lu, i, reserve, &mw);
      *W += mw + 128;
    }
    int32_t rq = lu->rownnz[i]++;
    int32_t cq = lu->colnnz[k]++;
    // The start offsets are read only now, as moving row i to gain room changes where it begins.
    int64_t ra = lu->rowbeg[i] + rq, ca = lu->colbeg[k] + cq;
    lu->rowcol[ra] = k;
    lu->rowpos[ra] = cq;
    lu->rowval[ra] = s;
    lu->colrow[ca] = i;
    lu->colpos[ca] = rq;
    lu->colval[ca] = s;
    lu->urowref[lu->rowtocol[i]].count = lu->rownnz[i];
    lu->unnz += 1;
    double sm = A::magd(s);
    if (sm > umax) umax = sm;
    *W += 640;
  }
  lu->ucolref[r].count = lu->colnnz[k];
  // The second negation cancels the sign of q: for q = -4 this stores 0.25, the reciprocal of the
  // pivot 4.
  lu->invpiv[r] = A::neg(A::inv(q));
  *W += 68 * int64_t{m};

  // Pivot order: (r, k) moves to the end.
  if (n > 1 && lu->prowlast != r)
    *W += to_list_end(r, &lu->prowfirst, &lu->prowlast, lu->prownext, lu->prowprev,
                      A::dd ? 832 : 448, A::dd ? 960 : 576);
  else
    *W += A::dd ? 704 : 320;
  if (n > 1 && lu->pcollast != k)
    *W += to_list_end(k, &lu->pcolfirst, &lu->pcollast, lu->pcolnext, lu->pcolprev, 128, 256);
  // The pivot arrays take up to J appended pairs after the first n, so most updates avoid a full
  // rewrite. J is 10 for n = 100 and 20 for n = 320. An appended pair also remains at its earlier
  // place, and the later one counts.
  const int32_t J = n / 16 > 10 ? n / 16 : 10;
  SYSENV_ASSERT(lu->sys, lu->maxdim + 10 >= J);
  if (lu->npivextra < J) {
    lu->pivrow[n + lu->npivextra] = r;
    lu->pivcol[n + lu->npivextra] = k;
    lu->npivextra += 1;
    *W += 128;
  } else {
    // The linked lists already contain this move, so rewriting from them includes (r, k) without
    // an append. Both lists are walked in step, which relies on row and column having moved
    // together.
    int32_t pr = lu->prowfirst, pc = lu->pcolfirst;
    for (int32_t i = 0; i < n; ++i) {
      lu->pivrow[i] = pr;
      lu->pivcol[i] = pc;
      pr = lu->prownext[pr];
      pc = lu->pcolnext[pc];
    }
    lu->npivextra = 0;
    *W += 136 * int64_t{n};
  }

  // Row eta of the elimination of row r.
  double lmax = lu->lmax;
  if (t > 1) {
    // One slot for each entry of y except the pivot's. Entries dropped below leave slots unused,
    // so etasize may exceed etannz.
    int64_t need = t - 1;
    if (lu->etacap < lu->etaused + need) {
      int64_t gw = 0;
      int64_t cap = lu->etacap < need ? lu->etacap + need : 2 * lu->etacap;
      int32_t g = lux_growetafile(lu, cap, &gw);
      *W += gw + 128;
      if (g != LUX_OK) return LUX_SPACE;
    }
    const int32_t e = lu->netas;
    lu->etabeg[e] = lu->etaused;
    lu->etasize[e] = static_cast<int32_t>(need);
    lu->etannz[e] = 0;
    lu->etaused += need;
    *W += 192;
    // Taken after any growth of the eta file, since the arrays may have been replaced.
    int32_t *idx = lu->etaidx + lu->etabeg[e];
    V *val = lu->etaval + lu->etabeg[e];
    for (int32_t i = 0; i < t; ++i) {
      int32_t rho = yrow[i];
      if (rho == r) continue;
      *W += 64;
      // g carries the sign of c, and the stored multiplier is its negative: y_ρ = 3 with u = 0.5
      // gives g = -6 and stores 6.
      V g = A::mul(yat(i), c);
      if (!A::ged(A::mag(g), droptol)) continue;
      int32_t at = lu->etannz[e]++;
      idx[at] = rho;
      val[at] = A::neg(g);
      lu->lnnz += 1;
      *W += A::dd ? 20 : 12;
      double gm = A::magd(g);
      if (gm > lmax) lmax = gm;
    }
    lu->etapiv[e] = r;
    lu->netas += 1;
    *W += 4 * int64_t{t};
  }
  double qm = A::magd(q);
  // umax only rises here; removing the largest old entry does not lower it.
  lu->umax = umax > qm ? umax : qm;
  lu->lmax = lmax;
  lu->nupdates += 1;
  *W += 68;
  return LUX_OK;
}

// Checked and timed entry to replace_body. An empty matrix returns LUX_OK with zero work before
// the index and size checks; refusals and shortages still report the work spent.
template <class A>
int32_t replacecol(luxt<typename A::V> *lu, int32_t k, int32_t t, const typename A::V *yval,
                   const int32_t *yrow, int32_t m, const typename A::V *sval, const int32_t *srow,
                   uint64_t vsize, void *vwork, bool packed, int64_t *work)
{
  int64_t t0 = clock_start(lu);
  SYSENV_ASSERT(lu->sys, lu->state == LUX_FACTORED);
  *work = 0;
  if (lu->dim == 0) return LUX_OK;
  SYSENV_ASSERT(lu->sys, k >= 0 && k < lu->dim);
  SYSENV_ASSERT(lu->sys, vsize >= sizeof(typename A::V) * static_cast<uint64_t>(lu->maxdim));
  int64_t W = 0;
  int32_t rc = replace_body<A>(lu, k, t, yval, yrow, m, sval, srow,
                               static_cast<typename A::V *>(vwork), packed, &W);
  *work = W;
  clock_stop(lu, kSlotReplace, t0, W);
  return rc;
}

// ---- condition estimate ----

template <class A>
int32_t estcond_body(luxt<typename A::V> *lu, double *estimate, void *vwork, void *iwork,
                     uint64_t vsize, uint64_t isize, int64_t *W)
{
  using V = typename A::V;
  const int32_t n = lu->dim;
  const size_t nn = static_cast<size_t>(n);
  // vwork is cut into four value arrays, then four index arrays of 4 bytes per entry, hence the 16
  // in restsize; the remainder is scratch for the solves.
  V *Y = static_cast<V *>(vwork);
  V *X = Y + nn;
  V *Z = X + nn;
  V *S = Z + nn;
  int32_t *L2 = reinterpret_cast<int32_t *>(S + nn);
  int32_t *L1 = L2 + nn;
  int32_t *L3 = L1 + nn;
  int32_t *P = L3 + nn;
  void *rest = P + nn;
  const uint64_t restsize = vsize - (4 * sizeof(V) + 16) * nn;
  // mark is read without being initialised, so its n entries must arrive as zero; the pattern test
  // resets what it sets.
  int32_t *mark = static_cast<int32_t *>(iwork);
  void *acc = mark + nn;
  const uint64_t accsize = isize - 4 * nn;
  const double droptol = lu->dparam[9];
  const bool dd = A::dd;
  int64_t sw = 0;

  // The start vector has 1-norm 1, so the 1-norm of its solution cannot exceed ‖B⁻¹‖₁ apart from
  // rounding.
  const V inv_n = A::div(A::mk(1.0), A::mk(static_cast<double>(n)));
  for (int32_t i = 0; i < n; ++i) X[i] = inv_n;
  solvedense<A>(lu, 1, X, Y, restsize, rest, &sw);
  *W += sw + (dd ? 16 * int64_t{n} + 1024 : 8 * int64_t{n} + 640);
  if (n == 1) {
    *estimate = A::dbl(A::mag(Y[0]));
    return LUX_OK;
  }
  V est = A::zero();
  for (int32_t i = 0; i < n; ++i) {
    est = A::add(est, A::mag(Y[i]));
    double h = A::lead(Y[i]);
    double sgn = A::iszero(Y[i]) ? 0.0 : (h > 0.0 || (h == 0.0 && A::dbl(Y[i]) > 0.0) ? 1.0 : -1.0);
    S[i] = A::mk(sgn);
    P[i] = i;
  }
  solvedense<A>(lu, 0, S, Z, restsize, rest, &sw);
  *W += sw + (dd ? 36 * int64_t{n} + 128 : 20 * int64_t{n} + 128);
  int32_t j = 0;
  for (int32_t i = 1; i < n; ++i)
    if (A::lt(A::mag(Z[j]), A::mag(Z[i]))) j = i;
  *W += (dd ? 16 : 8) * int64_t{n};
  int32_t iter = 2;
  int32_t pc = n;
  V estn = est;
  // Each pass solves for unit vector j, making estn the 1-norm of column j of the inverse. iter
  // starts at 2 and stops at 5, so at most four columns are tried.
  for (;;) {
    X[j] = A::mk(1.0);
    L1[0] = j;
    int32_t c = 0;
    solvesparse<A>(lu, 1, droptol, 1, X, L1, &c, Y, L2, restsize, rest, accsize, acc, &sw);
    *W += sw + 196;
    estn = A::zero();
    for (int32_t t = 0; t < c; ++t) estn = A::add(estn, A::mag(Y[L2[t]]));
    *W += 4 * int64_t{c};
    bool same = false;
    // Equal counts plus every new index being marked prove that the two patterns are the same set,
    // whatever their order.
    if (c == pc) {
      for (int32_t t = 0; t < pc; ++t) mark[P[t]] = 1;
      same = true;
      for (int32_t t = 0; t < c; ++t)
        if (!mark[L2[t]]) same = false;
      for (int32_t t = 0; t < pc; ++t) mark[P[t]] = 0;
      *W += 4 * int64_t{c} + 200 * int64_t{pc};
    }
    // A sign vector equal to the previous one or its negative would lead to the same magnitudes in
    // the transposed solve, hence to the same column again.
    bool unchanged = true, flipped = true;
    for (int32_t t = 0; t < c; ++t) {
      int32_t i = L2[t];
      double sgn = A::gtd(Y[i], 0.0) ? 1.0 : -1.0;
      double old = A::lead(S[i]);
      if (sgn != old) unchanged = false;
      if (sgn != -old) flipped = false;
      S[i] = A::mk(sgn);
      P[t] = i;
    }
    *W += 136 * int64_t{c};
    if ((same && (unchanged || flipped)) || A::ge(est, estn)) break;
    pc = c;
    int32_t c3 = 0;
    solvesparse<A>(lu, 0, droptol, c, S, P, &c3, Z, L3, restsize, rest, accsize, acc, &sw);
    *W += sw + 128;
    if (iter == 5 || c3 == 0) break;
    int32_t jn = L3[0];
    bool jlisted = false;
    // Strict comparison keeps the first listed index on ties.
    for (int32_t t = 0; t < c3; ++t) {
      if (L3[t] == j) jlisted = true;
      if (A::lt(A::mag(Z[jn]), A::mag(Z[L3[t]]))) jn = L3[t];
    }
    *W += 68 * int64_t{c3};
    if (jlisted && !A::lt(Z[jn], A::mag(Z[jn])) && !A::lt(A::mag(Z[jn]), Z[jn])) break;
    iter += 1;
    *W += 64;
    est = estn;
    j = jn;
  }
  // Alternating vector.
  const V h = A::div(A::mk(1.0), A::mk(static_cast<double>(n - 1)));
  // For n = 5 the vector is 1, -1.25, 1.5, -1.75, 2. n is at least 2 here, so the division by n -
  // 1 is defined.
  for (int32_t i = 0; i < n; ++i) {
    V s = A::fma(A::mk(static_cast<double>(i)), h, A::mk(1.0));
    S[i] = (i & 1) ? A::neg(s) : s;
  }
  solvedense<A>(lu, 1, S, Z, restsize, rest, &sw);
  // The vector's 1-norm is 3n/2 (7.5 for n = 5), so its estimate is 2·Σ|Z|/(3n). Comparing the
  // multiplied form needs a division only when this estimate wins.
  V tau = A::zero();
  for (int32_t i = 0; i < n; ++i) tau = A::add(tau, A::mag(Z[i]));
  tau = A::mul(A::mk(2.0), tau);
  const V three_n = A::mk(3.0 * n);
  *W += sw + (dd ? 32 * int64_t{n} + 640 : 16 * int64_t{n} + 256);
  if (A::lt(A::mul(three_n, estn), tau)) {
    *estimate = A::dbl(A::div(tau, three_n));
    *W += dd ? 512 : 128;
  } else {
    *estimate = A::dbl(estn);
  }
  return LUX_OK;
}

// Checked and timed entry to estcond_body. The size checks matter because the body subtracts its
// arrays from vsize and isize in unsigned arithmetic, which would wrap if they were too small.
template <class A>
int32_t estcond(luxt<typename A::V> *lu, double *estimate, uint64_t vsize, void *vwork,
                uint64_t isize, void *iwork, int64_t *work)
{
  int64_t t0 = clock_start(lu);
  SYSENV_ASSERT(lu->sys, lu->state == LUX_FACTORED);
  *work = 0;
  if (lu->dim == 0) {
    *estimate = 0.0;
    return LUX_OK;
  }
  SYSENV_ASSERT(lu->sys, vsize >= static_cast<uint64_t>(lux_conddworksize(lu)));
  SYSENV_ASSERT(lu->sys, isize >= static_cast<uint64_t>(lux_condiworksize(lu)));
  int64_t W = 0;
  int32_t rc = estcond_body<A>(lu, estimate, vwork, iwork, vsize, isize, &W);
  *work = W;
  clock_stop(lu, kSlotCond, t0, W);
  return rc;
}

}  // namespace
}  // namespace luxk

#endif
