// The shared working state of the purification's phases (see purifbas.h).
#include "basic/purifbas.h"

#include <algorithm>
#include <cmath>

#include "basic/purifext.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "pivot/pivlpext.h"
#include "simplex/bsimplex.h"

bool purif_varhaslower(const purif_state &s, int32_t k) { return purif_haslower(s.bk[k]); }
bool purif_varhasupper(const purif_state &s, int32_t k) { return purif_hasupper(s.bk[k]); }

// The lu object is asked about at least a 1 by 1 matrix, so m = 0 still yields usable sizes. The
// larger of its demand and the fixed formula is kept, and the formulas run in 64 bits. With m = 3
// and n = 5, marks gets 25, iscratch 7, dscratch 6 and flags 8.
purif_worksizes purif_state_worksizes(int32_t m, int32_t n)
{
  int32_t fi = 0, fd = 0;
  lufac_worksizes(std::max(m, 1), std::max(m, 1), &fi, &fd);
  const int64_t m64 = m;
  purif_worksizes w{};
  w.iwork = std::max<int64_t>(fi, 8 * m64 + 16);
  w.marks = 3 * m64 + 16;
  w.uiwork = 8 * m64 + 16;
  w.iscratch = 2 * m64 + 1;
  w.dwork = std::max<int64_t>(fd, 4 * m64 + 16);
  w.udwork = 4 * m64 + 16;
  w.dscratch = 2 * m64;
  w.flags = static_cast<int64_t>(n) + m64;
  return w;
}

// The sys, param and prob pointers are kept, not copied, and later operations read the columns
// through them, so they must outlive the state. Statuses, values and basis are copied out of res.
// iskc may be null, in which case res->skc takes its place, but iskx is read for every column.
bool purif_state_init(purif_state *s, sysenvt *sys, const purif_settings *param,
                      const purif_problem *prob, const int32_t *iskc, const int32_t *iskx,
                      const purif_result *res)
{
  const int32_t m = prob->m, n = prob->n;
  s->sys = sys;
  s->param = param;
  s->prob = prob;
  s->m = m;
  s->n = n;
  const spmatt *a = prob->acols;
  // Entries of row i are counted one slot ahead, at i + 1, so that the running sum turns counts
  // into starts in place. Rows with 2, 0 and 1 entries give 0 2 0 1, then 0 2 2 3.
  s->rbeg.assign(m + 1, 0);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t t = a->begin[j]; t < a->end[j]; ++t) ++s->rbeg[a->index[t] + 1];
  for (int32_t i = 0; i < m; ++i) s->rbeg[i + 1] += s->rbeg[i];
  // A moving copy of the row starts, so that rbeg itself stays intact. Columns are walked in
  // increasing order, which leaves the column indices within each row increasing too.
  std::vector<int64_t> fill(s->rbeg.begin(), s->rbeg.end() - 1);
  s->rcol.assign(s->rbeg[m], 0);
  s->rval.assign(s->rbeg[m], 0.0);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t t = a->begin[j]; t < a->end[j]; ++t) {
      const int64_t q = fill[a->index[t]]++;
      s->rcol[q] = j;
      s->rval[q] = a->value[t];
    }
  const int32_t nv = n + m;
  s->bk.assign(nv, PURIF_BK_FR);
  s->sk.assign(nv, PURIF_SK_UN);
  s->isk.assign(nv, PURIF_SK_UN);
  s->lo.assign(nv, 0.0);
  s->up.assign(nv, INFINITY);
  s->cost.assign(nv, 0.0);
  s->x.assign(nv, 0.0);
  for (int32_t j = 0; j < n; ++j) {
    s->bk[j] = prob->bkx[j];
    s->lo[j] = purif_collower(prob, j);
    s->up[j] = purif_colupper(prob, j);
    s->cost[j] = prob->c[j];
    s->sk[j] = res->skx[j];
    s->isk[j] = iskx[j];
    s->x[j] = res->xx[j];
  }
  for (int32_t i = 0; i < m; ++i) {
    s->bk[n + i] = prob->bkc[i];
    s->lo[n + i] = prob->blc[i];
    s->up[n + i] = prob->buc[i];
    s->sk[n + i] = res->skc[i];
    // A row the crash made basic lies strictly inside its bounds.
    const int32_t isk = iskc ? iskc[i] : res->skc[i];
    s->isk[n + i] = isk == PURIF_SK_BS ? PURIF_SK_SB : isk;
    s->x[n + i] = res->xc[i];
  }
  s->basis.resize(m);
  s->xb.assign(m, 0.0);
  for (int32_t p = 0; p < m; ++p) {
    s->basis[p] = {res->basis[p].vt, res->basis[p].j};
    // An artificial keeps the value 0 from the assignment above. purif_entryvar would name its
    // row's logical, whose x is a nonbasic value and not the artificial's.
    if (s->basis[p].kind != BASVAR_ARTIFICIAL) s->xb[p] = s->x[purif_entryvar(*s, s->basis[p])];
  }
  const purif_worksizes w = purif_state_worksizes(m, n);
  s->iwork.assign(w.iwork, 0);
  s->marks.assign(w.marks, 0);
  s->uiwork.assign(w.uiwork, 0);
  s->iscratch.assign(w.iscratch, 0);
  s->dwork.assign(w.dwork, 0.0);
  s->udwork.assign(w.udwork, 0.0);
  s->dscratch.assign(w.dscratch, 0.0);
  s->flags.assign(w.flags, 0);
  if (ludat_create(sys, std::max(m, 1), std::max(m, 1), &s->lu) != 0) return false;
  // The caller's relative pivot threshold governs every factor of the basis.
  ludat_puttol(s->lu, LU_TOL_RELPIV, param->tolrelpiv);
  return true;
}

// x and xb are copied as they stand and not reconciled. A phase that changes a basic value has to
// bring both up to date before this runs.
void purif_state_write(const purif_state *s, purif_result *res)
{
  const int32_t m = s->m, n = s->n;
  for (int32_t j = 0; j < n; ++j) {
    res->skx[j] = s->sk[j];
    res->xx[j] = s->x[j];
  }
  for (int32_t i = 0; i < m; ++i) {
    res->skc[i] = s->sk[n + i];
    res->xc[i] = s->x[n + i];
  }
  for (int32_t p = 0; p < m; ++p) {
    res->basis[p] = {s->basis[p].kind, s->basis[p].index};
    res->xb[p] = s->xb[p];
  }
}

void purif_state_finish(purif_state *s, purif_result *res)
{
  purif_state_write(s, res);
  // The counters live in the lu, so they are copied before it is freed.
  if (s->lu && s->info) s->info->luwork = *ludat_getworkcounters(s->lu);
  if (s->lu) ludat_free(&s->lu);
}

namespace {

constexpr int32_t kMaxUpdates = 100;
// The troubled updates after which the next accepted one refactors.
constexpr int32_t kTroubled = 10;

}  // namespace

// With the maps left null, position q and row i are their own places. purif_view_factor takes a
// null local as the sign of the whole basis. The view copies the lu pointer, so it must not be
// kept past purif_state_finish.
purif_view purif_state_view(const purif_state &s)
{
  purif_view v;
  v.d = s.m;
  v.lu = s.lu;
  return v;
}

namespace {

// The columns of a block by its local rows, for the factorization: every
// basis column becomes a column of a d by d matrix.
struct blockcolumns {
  std::vector<int64_t> begin, end;
  std::vector<int32_t> index;
  std::vector<double> value;
  spmatt mat{};
};

// Rows are renumbered through v.local: with block rows 4 and 7, an entry in row 7 gets index 1.
// The matrix in b points into b's own vectors, so b must stay alive, and its vectors unchanged,
// while the matrix is in use.
void buildblock(const purif_state &s, const purif_view &v, blockcolumns *b)
{
  const int32_t d = v.d;
  const spmatt *a = s.prob->acols;
  b->begin.assign(d, 0);
  b->end.assign(d, 0);
  b->index.clear();
  b->value.clear();
  for (int32_t q = 0; q < d; ++q) {
    b->begin[q] = static_cast<int64_t>(b->index.size());
    const basvar &e = s.basis[purif_viewpos(v, q)];
    if (e.kind == BASVAR_VARIABLE) {
      for (int64_t t = a->begin[e.index]; t < a->end[e.index]; ++t) {
        const int32_t r = v.local[a->index[t]];
        // A restricted block drops the entry before the fatal test below can see it. For other
        // blocks an entry outside means that the block cannot be solved alone.
        if ((r < 0 || r >= d) && v.restricted) continue;
        if (r < 0 || r >= d)
          sysenv_fatal(s.sys, __FILE__, __LINE__, "Block column leaves its rows");
        b->index.push_back(r);
        b->value.push_back(a->value[t]);
      }
    } else {
      // The local row of a slack or artificial is used without a range test, so the block must
      // contain the row of each unit column it holds.
      b->index.push_back(v.local[e.index]);
      b->value.push_back(-1.0);
    }
    b->end[q] = static_cast<int64_t>(b->index.size());
  }
  // One spare entry beyond the last column's end keeps the arrays nonempty when no column has
  // entries. It must be added before the data pointers are taken, since growing a vector may move
  // its storage.
  b->index.push_back(0);
  b->value.push_back(0.0);
  b->mat.nvec = d;
  b->mat.vlen = d;
  b->mat.begin = b->begin.data();
  b->mat.end = b->end.data();
  b->mat.index = b->index.data();
  b->mat.value = b->value.data();
}

}  // namespace

int32_t purif_view_factor(purif_state *s, const purif_view &v)
{
  const int32_t m = s->m, n = s->n, d = v.d;
  // The troubled count belongs to the state and not to a view, so factoring any block clears it
  // for the whole basis as well. Both counters change even when the block is empty.
  s->troubled = 0;
  ++s->nrefactor;
  if (d == 0) return 0;
  // The whole basis reads its columns from the problem; a block from a
  // copy by its local rows, each position one of its columns.
  blockcolumns block;
  const bool whole = v.local == nullptr;
  if (!whole) buildblock(*s, v, &block);
  const spmatt *a = whole ? s->prob->acols : &block.mat;
  const int32_t mm = whole ? m : d, nn = whole ? n : d;
  int32_t *heading = s->iscratch.data();
  int32_t *colmap = heading + m;
  // Unit columns come first in the numbering, then the matrix columns. On the whole basis with m =
  // 3, the slack or artificial of row 2 is 2 and structural column 2 is 5. In a block even the
  // units were written out as matrix columns, so position q is simply d + q.
  const auto makeheading = [&] {
    for (int32_t q = 0; q < d; ++q) {
      const basvar &e = s->basis[purif_viewpos(v, q)];
      heading[q] = !whole ? d + q : (e.kind == BASVAR_VARIABLE ? m + e.index : e.index);
    }
  };
  makeheading();
  ludat_invalidate(v.lu);
  // The work vectors are sized in 64 bits while these lengths are 32 bit, so a very large one is
  // reported as INT32_MAX instead of wrapping around.
  const int32_t isz = static_cast<int32_t>(std::min<size_t>(s->iwork.size(), INT32_MAX));
  const int32_t dsz = static_cast<int32_t>(std::min<size_t>(s->dwork.size(), INT32_MAX));
  int32_t code = simplex_lufactor(s->sys, mm, nn, a, heading, v.lu, isz, s->iwork.data(), dsz,
                                  s->dwork.data());
  if (code == BSIMPLEX_SINGULAR) {
    // Dependent columns give way to artificials of the rows left without a
    // pivot; the variables pushed out are superbasic at their values.
    for (;;) {
      code = lufac_fillsingular(v.lu, -1.0, colmap);
      if (code != LU_RES_STORAGE) break;
      // When the fill runs out of storage, the lu grows by 3 * d and the block is factored again
      // from a fresh heading before the fill is retried. If it cannot grow, the result is 1.
      if (ludat_resize(__FILE__, __LINE__, v.lu, ludat_getcapacity(v.lu) + 3 * d) != 0) return 1;
      makeheading();
      code = simplex_lufactor(s->sys, mm, nn, a, heading, v.lu, isz, s->iwork.data(), dsz,
                              s->dwork.data());
      if (code != BSIMPLEX_SINGULAR) break;
    }
    if (code == 0) {
      for (int32_t q = 0; q < d; ++q) {
        const int32_t row = colmap[q];
        // The value mm marks a position that kept its column. Any other value is the local row of
        // the artificial that takes over: with d = 3, a colmap of 3 1 3 replaces only position 1,
        // by the artificial of v.rows[1] in a block.
        if (row == mm) continue;
        const int32_t p = purif_viewpos(v, q);
        const basvar b = s->basis[p];
        if (b.kind != BASVAR_ARTIFICIAL) {
          const int32_t k = purif_entryvar(*s, b);
          s->sk[k] = PURIF_SK_SB;
          // The value must move to x before xb is cleared below, or the variable would lose it and
          // the rows' equations would no longer hold. An artificial that is replaced has no
          // variable to release.
          s->x[k] = s->xb[p];
        }
        s->basis[p] = {BASVAR_ARTIFICIAL, whole ? row : v.rows[row]};
        s->xb[p] = 0.0;
        ++s->nart;
      }
    }
  }
  switch (code) {
  case 0: return 0;
  case BSIMPLEX_SPACE: return 1;
  case 5: return 5;
  default: return 29;
  }
}

int32_t purif_state_factor(purif_state *s) { return purif_view_factor(s, purif_state_view(*s)); }

int32_t purif_state_conditioned(purif_state *s)
{
  if (s->m == 0 || !ludat_isfactored(s->lu)) return 0;
  double minpiv = 0.0, maxpiv = 0.0, umax = 0.0;
  const bool stats = lufac_diagstatsfull(s->lu, &minpiv, &maxpiv, nullptr, &umax) == LU_RES_OK;
  // All three tests must pass, and missing statistics count as a failure. A smallest pivot of 1e-5
  // passes the first, but with a largest of 1e8 the second asks for more than 1e-4, so the basis
  // is factored again.
  if (stats && minpiv > 1e-6 && minpiv > 1e-12 * maxpiv && umax <= 1e6) return 0;
  const bool log = s->param && s->param->prlev > 1;
  if (log) {
    purif_printfactorstats(s->sys, s->param, s->lu, 1);
    sysenv_printf(s->sys, "Basis is ill-conditioned. Increase pivot tolerance and refactor.\n");
  }
  const double abspiv = ludat_gettol(s->lu, LU_TOL_ABSPIV);
  ludat_puttol(s->lu, LU_TOL_ABSPIV, 0.01);
  // The square root raises a threshold below 1 without reaching 1: 0.01 becomes 0.1. Only the
  // absolute tolerance is put back below, whatever the factorization returns, so each further call
  // that gets here raises the relative one again.
  ludat_puttol(s->lu, LU_TOL_RELPIV, std::sqrt(ludat_gettol(s->lu, LU_TOL_RELPIV)));
  if (log)
    sysenv_printf(s->sys, "  tolrpiv: %e\n  tolapiv: %e\n", ludat_gettol(s->lu, LU_TOL_RELPIV),
                  ludat_gettol(s->lu, LU_TOL_ABSPIV));
  // nart only grows over the state's life, so the difference across this factorization gives the
  // artificials it inserted. With m = 50 and 3 inserted, the rank printed is 47.
  const int32_t nart = s->nart;
  const int32_t code = purif_state_factor(s);
  ludat_puttol(s->lu, LU_TOL_ABSPIV, abspiv);
  if (log) {
    const int32_t inserted = s->nart - nart;
    sysenv_printf(s->sys, "Basis dimmension: %d Rank: %d\n", s->m, s->m - inserted);
    if (inserted > 0)
      sysenv_printf(s->sys, "Inserted %d artificials in the basis. Basis dimmension: %d \n",
                    inserted, s->m);
  }
  return code;
}

namespace {

// Every code other than LU_RES_OK leads to a new factorization, which may itself push variables
// out of the basis. The caller learns of that possibility only through *refactored.
int32_t maintain(purif_state *s, const purif_view &v, int32_t code, bool *refactored)
{
  *refactored = false;
  if (code == LU_RES_OK) return 0;
  *refactored = true;
  return purif_view_factor(s, v);
}

}  // namespace

int32_t purif_state_maintain(purif_state *s, int32_t code, bool *refactored)
{
  return maintain(s, purif_state_view(*s), code, refactored);
}

void purif_view_column(const purif_state &s, const purif_view &v, int32_t k, double *dense)
{
  // Gives the place of a row in the view, or -1 for an entry that a restricted block drops. The
  // callers below skip the negative places.
  const auto at = [&](int32_t row) {
    if (!v.local) return row;
    const int32_t r = v.local[row];
    if ((r < 0 || r >= v.d) && v.restricted) return -1;
    if (r < 0 || r >= v.d) sysenv_fatal(s.sys, __FILE__, __LINE__, "Column leaves the block");
    return r;
  };
  if (k >= s.n) {
    const int32_t r = at(k - s.n);
    if (r >= 0) dense[r] = -1.0;
    return;
  }
  const spmatt *a = s.prob->acols;
  for (int64_t t = a->begin[k]; t < a->end[k]; ++t) {
    const int32_t r = at(a->index[t]);
    if (r >= 0) dense[r] = a->value[t];
  }
}

void purif_view_ftran(const purif_view &v, double *a, double *w)
{
  // An empty block leaves both a and w untouched.
  if (v.d > 0) lufslv_solvedense(v.lu, a, w);
}

void purif_state_column(const purif_state &s, int32_t k, double *dense)
{
  purif_view_column(s, purif_state_view(s), k, dense);
}

void purif_state_ftran(purif_state *s, double *a, double *w)
{
  purif_view_ftran(purif_state_view(*s), a, w);
}

void purif_state_btran(purif_state *s, double *e, double *rho) { lubslv_solvedense(s->lu, e, rho); }

// The spike is built from column k, the lu tries the update, and the basis follows only if the
// factor took it. Statuses and values are left to the caller, who should look at *accepted before
// changing them and at *refactored before relying on the other basis entries.
int32_t purif_view_replace(purif_state *s, const purif_view &v, int32_t q, int32_t k,
                           bool *accepted, bool *refactored)
{
  *accepted = false;
  *refactored = false;
  // Only a column or a row's logical takes a basis position.
  if (k < 0 || k >= s->n + s->m)
    sysenv_fatal(s->sys, __FILE__, __LINE__, "Artificial can not be incomming");
  // The spike by the block's rows in the first half of the double scratch
  // (clear on entry and left clear), its pattern in the integer scratch.
  double *spike = s->dscratch.data();
  int32_t *list = s->iscratch.data();
  int32_t len = 0;
  purif_view_column(*s, v, k, spike);
  const auto add = [&](int32_t row) {
    const int32_t r = v.local ? v.local[row] : row;
    if (r >= 0 && r < v.d) list[len++] = r;
  };
  if (k >= s->n) {
    add(k - s->n);
  } else {
    const spmatt *a = s->prob->acols;
    for (int64_t t = a->begin[k]; t < a->end[k]; ++t) add(a->index[t]);
  }
  const int32_t code = luupd_replacecol(v.lu, q, q, &len, spike, list, nullptr,
                                        static_cast<int64_t>(s->uiwork.size()), s->uiwork.data(),
                                        static_cast<int64_t>(s->marks.size()), s->marks.data(),
                                        static_cast<int64_t>(s->udwork.size()), s->udwork.data());
  // The spike and marks are cleared whatever the outcome, because the next replacement expects
  // them at zero and the early return below skips any later cleanup.
  std::fill(spike, spike + v.d, 0.0);
  std::fill(s->marks.begin(), s->marks.end(), 0);
  s->lresp = code;
  // Both conditions matter. An unstable update that also lost the factor cannot keep the old
  // column, so it falls through: the basis takes variable k and is then factored anew.
  if (code == LU_RES_UNSTABLE && ludat_isfactored(v.lu)) {
    // The factor keeps the old column: so does the basis.
    ++s->troubled;
    return 0;
  }
  *accepted = true;
  // The entry must change before maintain runs, since the factorization reads its columns from
  // s->basis. If it pushes this variable out again, the variable's value is taken from xb at this
  // position.
  s->basis[purif_viewpos(v, q)] =
      k >= s->n ? basvar{BASVAR_SLACK, k - s->n} : basvar{BASVAR_VARIABLE, k};
  if (code == LU_RES_OK && s->troubled >= kTroubled) {
    // Many rejected updates: the factor is made anew, by the careful pivot
    // rule when the phase asks for it.
    if (s->troublerule != 0) ludat_putpivotrule(v.lu, s->troublerule);
    return maintain(s, v, LU_RES_REFACTOR, refactored);
  }
  // A long chain of updates costs accuracy: the factor is made anew.
  if (code == LU_RES_OK && ludat_getnumupdates(v.lu) < kMaxUpdates) return 0;
  return maintain(s, v, code == LU_RES_UNSTABLE ? LU_RES_REFACTOR : code, refactored);
}

int32_t purif_state_replace(purif_state *s, int32_t p, int32_t k, bool *accepted, bool *refactored)
{
  return purif_view_replace(s, purif_state_view(*s), p, k, accepted, refactored);
}

void purif_state_basicvalues(purif_state *s)
{
  const int32_t m = s->m, n = s->n;
  if (m == 0 || !ludat_isfactored(s->lu)) return;
  double *r = s->dscratch.data(), *w = r + m;
  char *basic = s->flags.data();
  std::fill(r, r + m, 0.0);
  std::fill(basic, basic + n + m, 0);
  // An artificial does not flag its row's logical, so that logical counts as nonbasic and its
  // value enters the right-hand side.
  for (const basvar &b : s->basis)
    if (b.kind != BASVAR_ARTIFICIAL) basic[purif_entryvar(*s, b)] = 1;
  const spmatt *a = s->prob->acols;
  for (int32_t j = 0; j < n; ++j) {
    // Solving A x - xc = 0 for the basic part moves nonbasic columns over with a minus and
    // nonbasic logicals, being -e, with a plus. For a row 2 x0 + x1 with x0 = 3 nonbasic, x1 basic
    // and xc = 10 nonbasic, r is 10 - 6 = 4, and so x1 = 4.
    if (basic[j] || s->x[j] == 0.0) continue;
    for (int64_t t = a->begin[j]; t < a->end[j]; ++t) r[a->index[t]] -= a->value[t] * s->x[j];
  }
  for (int32_t i = 0; i < m; ++i)
    if (!basic[n + i]) r[i] += s->x[n + i];
  purif_state_ftran(s, r, w);
  // The solve consumes r, and purif_view_replace counts on finding this half of the scratch at
  // zero.
  std::fill(r, r + m, 0.0);
  for (int32_t p = 0; p < m; ++p) {
    s->xb[p] = w[p];
    if (s->basis[p].kind != BASVAR_ARTIFICIAL) s->x[purif_entryvar(*s, s->basis[p])] = w[p];
  }
}

// Only structural columns bring a cost; slacks and artificials count as 0. Without rows or a valid
// factor y is left as it was, so the caller must not take it as computed then.
void purif_state_duals(purif_state *s, double *y)
{
  const int32_t m = s->m;
  if (m == 0 || !ludat_isfactored(s->lu)) return;
  double *cb = s->dscratch.data();
  for (int32_t p = 0; p < m; ++p)
    cb[p] = s->basis[p].kind == BASVAR_VARIABLE ? s->cost[s->basis[p].index] : 0.0;
  purif_state_btran(s, cb, y);
  std::fill(cb, cb + m, 0.0);
}

void purif_state_refineduals(purif_state *s, double *y)
{
  const int32_t m = s->m;
  if (m == 0 || !ludat_isfactored(s->lu)) return;
  // The factor holds an artificial as the unit column -e of its row, like
  // a slack: read as a slack of zero cost, the residual is the same.
  std::vector<basvar> heading(s->basis);
  for (basvar &b : heading)
    if (b.kind == BASVAR_ARTIFICIAL) b.kind = BASVAR_SLACK;
  // The heading is a changed copy, so s->basis still tells artificials from slacks afterwards. y
  // is both the starting point and the result, and the whole double scratch serves as work.
  pivlpext_refinedual(s->sys, s->param->tols, m, s->prob->acols, s->cost.data() + s->n,
                      s->cost.data(), heading.data(), y, s->lu,
                      static_cast<int64_t>(s->dscratch.size()), s->dscratch.data());
}

int32_t purif_state_hook(const purif_state &s, int32_t code)
{
  return purif_callhook(s.sys, s.hookhandle, s.hook, code, s.info);
}

int32_t purif_state_poll(const purif_state &s, int32_t code, int64_t iter)
{
  const int32_t freq = s.param->logfreq;
  // The frequency is tested before the remainder, so a zero never divides. With logfreq 10,
  // iterations 0, 10 and 20 ask the hook, while 15 returns 0.
  if (!s.hook || freq <= 0 || iter % freq != 0) return 0;
  return purif_state_hook(s, code);
}
