// The quadratic reformulation driver: implied bounds from the linear rows,
// the product terms of every quadratic row with the row's convexity, size
// statistics, the ordered list of methods to try, the clone and the methods
// on it, and the final linearization of the products the method left.
//
// Method list codes: 3..6 are methods, tried in order until one succeeds; a
// code below 3 ends the list (2: keep the clone with its tightened bounds,
// 1: drop it).
#include "cmio/include/quadreform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "cmio/include/mioprob.h"
#include "cmio/include/miores.h"
#include "cmio/include/presolve.h"
#include "cmio/include/quadterm.h"
#include "zolma.h"
#include "zolma/drivers/zolmaqo.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmainfo.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmatask.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

int32_t res(int32_t r) { return ZLMI_res_from_taskres(r, __FILE__, __LINE__); }

// Step 1: bounds and keys of the task, tightened by propagation over its
// linear rows when that proves nothing infeasible.
int32_t tightenbounds(ZLMI_qrun *run)
{
  zlmtaskt *task = run->task;
  const int32_t n = run->numvar;
  run->types.resize(n);
  run->bk.resize(n);
  run->bl.resize(n);
  run->bu.resize(n);
  if (n == 0) return ZLMI_RES_OK;
  if (int32_t r = ZLM_getvarboundslice(task, 0, n, run->bk.data(), run->bl.data(), run->bu.data()))
    return res(r);
  for (int32_t j = 0; j < n; ++j) {
    if (int32_t r = ZLM_getvartype(task, j, &run->types[j])) return res(r);
    // Absent sides become true infinities, so the finiteness tests and the min and max further
    // down work whatever number the task stored for them.
    if (run->bk[j] == ZLM_BK_UP || run->bk[j] == ZLM_BK_FR) run->bl[j] = -inf;
    if (run->bk[j] == ZLM_BK_LO || run->bk[j] == ZLM_BK_FR) run->bu[j] = inf;
  }
  // The presolve's restricted run on the task's linear rows (the quadratic
  // rows count as free, the objective as zero): what it learns holds at
  // every point of the task. Its reductions tighten integer variables
  // only; the propagation over the linear rows that follows gives the
  // continuous ones their implied bounds.
  ZLMI_prob prob;
  if (int32_t r = miomain_buildfromtask(task, &prob)) return r;
  // The propagation works on copies. The bounds and types in run change only after it has
  // succeeded, so the early returns below leave the task's own data in place.
  std::vector<double> lb(run->bl), ub(run->bu);
  std::vector<char> isint(prob.isint);
  bool infeasible = false;
  if (int32_t r = ZLMI_presolve_tightenbounds(prob, *run->s, &lb, &ub, &isint, &infeasible))
    return r;
  // Infeasibility is not reported from here. The caller gets the OK code and goes on with the
  // untightened bounds, and the two failing calls below leave the same way.
  if (infeasible) return ZLMI_RES_OK;
  prob.isint = isint;
  if (!ZLMI_prob_prepare(prob, *run->s, lb.data(), ub.data()) ||
      !ZLMI_prob_propagate(prob, *run->s, lb.data(), ub.data(), nullptr))
    return ZLMI_RES_OK;
  for (int32_t j = 0; j < n; ++j) {
    // A type only ever changes towards integer. This stands before the test on the bounds because
    // a variable can turn out integer without getting a tighter bound.
    if (isint[j] && run->types[j] != ZLM_VAR_TYPE_INT) run->types[j] = ZLM_VAR_TYPE_INT;
    const bool tighter = (std::isfinite(lb[j]) && lb[j] > run->bl[j]) ||
                         (std::isfinite(ub[j]) && ub[j] < run->bu[j]);
    if (!tighter) continue;
    run->bl[j] = std::max(run->bl[j], lb[j]);
    run->bu[j] = std::min(run->bu[j], ub[j]);
    const bool hl = std::isfinite(run->bl[j]), hu = std::isfinite(run->bu[j]);
    // The key is rebuilt from which sides are finite. With bounds 0 and inf, a new upper bound of
    // 5 turns LO into RA, and a new upper bound of 0 gives FX, by exact equality.
    run->bk[j] = !hl && !hu                 ? ZLM_BK_FR
                 : !hu                      ? ZLM_BK_LO
                 : !hl                      ? ZLM_BK_UP
                 : run->bl[j] == run->bu[j] ? ZLM_BK_FX
                                            : ZLM_BK_RA;
  }
  return ZLMI_RES_OK;
}

// What the term collection learns about the task.
struct collection {
  // These start true and are cleared by the first product that disproves them. A task without
  // products therefore leaves onlyfixed true.
  bool onlyfixed = true, onlybinsquares = true, onlybinary = true;
  bool anyfixed = false;  // a product with a fixed factor, linear for every method
  bool giveup = false;  // a nonconvex row whose kept part is nonconvex too
  int32_t numnonconvex = 0, numeq = 0, maxlocal = 0;
  int64_t occurrences = 0;
};

void adddistinct(ZLMI_qrun *run, int32_t v, char flag)
{
  // dpos is -1 until the variable gets its place in dvars. The first call decides the flag, and
  // later calls for the same variable change nothing.
  if (run->dpos[v] >= 0) return;
  run->dpos[v] = static_cast<int32_t>(run->dvars.size());
  run->dvars.push_back(v);
  run->dflag.push_back(flag);
}

int32_t readrow(zlmtaskt *task, int32_t row, std::vector<int32_t> *si, std::vector<int32_t> *sj,
                std::vector<double> *sv)
{
  int32_t count = 0;
  // Row 0 is the objective and row i + 1 is constraint i, here and in the per-row arrays of run.
  const int32_t r0 =
      row == 0 ? ZLM_getnumqobjnz(task, &count) : ZLM_getnumqconknz(task, row - 1, &count);
  if (r0) return res(r0);
  si->resize(count);
  sj->resize(count);
  sv->resize(count);
  if (count == 0) return ZLMI_RES_OK;
  int32_t got = 0;
  const int32_t r1 =
      row == 0 ? ZLM_getqobj(task, count, &got, si->data(), sj->data(), sv->data())
               : ZLM_getqconk(task, row - 1, count, &got, si->data(), sj->data(), sv->data());
  if (r1) return res(r1);
  si->resize(got);
  sj->resize(got);
  sv->resize(got);
  return ZLMI_RES_OK;
}

void openrow(ZLMI_qtriplist *l, int32_t row)
{
  // With beg equal to end the row is a valid empty range even if collectrow returns early. Rows
  // must be opened in ascending order, with entries appended to the newest row only, so that each
  // row's entries stay contiguous.
  l->beg[row] = l->end[row] = static_cast<int64_t>(l->t.size());
}

void closerow(ZLMI_qtriplist *l, int32_t row) { l->end[row] = static_cast<int64_t>(l->t.size()); }

// Step 2 for one row.
int32_t collectrow(ZLMI_qrun *run, int32_t row, collection *c, std::vector<int32_t> *stamp)
{
  openrow(&run->E, row);
  openrow(&run->L, row);
  openrow(&run->K, row);
  std::vector<int32_t> si, sj;
  std::vector<double> sv;
  if (int32_t r = readrow(run->task, row, &si, &sj, &sv)) return r;
  if (si.empty()) return ZLMI_RES_OK;
  std::vector<ZLMI_qterm *> rowterms;
  int32_t local = 0;
  for (size_t k = 0; k < si.size(); ++k) {
    const int32_t i = si[k], j = sj[k];
    const double v = sv[k];
    // Growth of run->terms shows that the lookup made a new term, so the flags below judge a
    // product once, however many rows it occurs in.
    const size_t before = run->terms.size();
    ZLMI_qterm *t = nullptr;
    if (int32_t r = ZLMI_qrun_term(run, i, j, true, &t)) return r;
    if (run->terms.size() > before && t->kind == ZLMI_QKIND_FIXED) c->anyfixed = true;
    if (run->terms.size() > before && t->kind <= ZLMI_QKIND_BINSQUARE) {
      c->onlyfixed = false;
      c->onlybinsquares = c->onlybinsquares && t->kind == ZLMI_QKIND_BINSQUARE;
      c->onlybinary =
          c->onlybinary && (t->kind == ZLMI_QKIND_BINPAIR || t->kind == ZLMI_QKIND_BINSQUARE);
    }
    rowterms.push_back(t);
    // The task stores the lower triangle of Q in x'Qx / 2. An entry 4 at (1,1) thus means the
    // coefficient 2 on the square, while an entry 4 at (2,1) means 4 on the product. The lists E,
    // L and K keep the raw entry v.
    const double coef = i == j ? v / 2.0 : v;
    if (row == 0)
      t->objcoef += coef;
    else
      ZLMI_qterm_addoccurrence(t, row - 1, coef);
    // A product with a fixed factor enters none of the three lists. Its coefficient lives on in
    // the term alone, from where it can become linear.
    if (t->kind == ZLMI_QKIND_FIXED) continue;
    if (t->kind == ZLMI_QKIND_KEPT) {
      run->K.t.push_back({i, j, v});
      // The semidefinite relaxation puts the objective's kept products on its matrix, so their
      // variables need a place among the distinct ones. Kept products of constraints are not
      // modelled there and add no variables.
      if (row == 0) {
        adddistinct(run, i, 0);
        adddistinct(run, j, 0);
        ++c->occurrences;
      }
      continue;
    }
    // A constraint's product is marked at once. One seen only in the objective stays unmarked
    // here, and the semidefinite method's objective extraction branches on this mark.
    if (row > 0) t->linearize = true;
    if (t->narrow) {
      run->E.t.push_back({i, j, v});
      // The stamp holds the last row that counted the variable, which avoids clearing it between
      // rows. Two narrow products x1*x2 and x1*x3 in one row give local = 3, not 4.
      for (int32_t x : {i, j})
        if ((*stamp)[x] != row) {
          (*stamp)[x] = row;
          ++local;
        }
    } else {
      run->L.t.push_back({i, j, v});
    }
    adddistinct(run, t->first, 1);
    adddistinct(run, t->second, t->narrow ? 1 : 0);
    ++c->occurrences;
  }
  closerow(&run->E, row);
  closerow(&run->L, row);
  closerow(&run->K, row);
  // Convexity of the whole row and of its kept part.
  bool full = false, kept = false;
  // This first call also passes numeq and the row's negate flag. The second call, on the kept
  // part, passes null for both so that the row is not accounted for twice.
  if (int32_t r = ZLMI_quadreform_isconvex(run->task, row, si.data(), sj.data(), sv.data(),
                                           static_cast<int64_t>(si.size()), &c->numeq,
                                           &run->negate[row], &full))
    return r;
  std::vector<int32_t> ki, kj;
  std::vector<double> kv;
  for (int64_t k = run->K.beg[row]; k < run->K.end[row]; ++k) {
    ki.push_back(run->K.t[k].i);
    kj.push_back(run->K.t[k].j);
    kv.push_back(run->K.t[k].v);
  }
  if (int32_t r =
          ZLMI_quadreform_isconvex(run->task, row, ki.data(), kj.data(), kv.data(),
                                   static_cast<int64_t>(ki.size()), nullptr, nullptr, &kept))
    return r;
  // Taking the squares out of x^2 + 2xy + y^2, for example, would leave 2xy, which is indefinite.
  // As this row is the newest one in the lists, truncating them to its beg drops its own entries
  // and no others.
  if (full && !kept) {
    // The row is convex as a whole but not without its products: it stays
    // wholly quadratic and none of its products is linearized.
    run->E.t.resize(run->E.beg[row]);
    run->L.t.resize(run->L.beg[row]);
    run->K.t.resize(run->K.beg[row]);
    for (size_t k = 0; k < si.size(); ++k) run->K.t.push_back({si[k], sj[k], sv[k]});
    closerow(&run->E, row);
    closerow(&run->L, row);
    closerow(&run->K, row);
    // The coefficients recorded above are taken back, also those of products with a fixed factor,
    // since the whole row now sits in K. Zeroing objcoef is enough because row 0 is its single
    // source; the pop relies on this row's occurrence being the last in the term.
    for (ZLMI_qterm *t : rowterms) {
      if (row == 0) {
        t->objcoef = 0.0;
      } else if (!t->occcon.empty()) {
        t->occcon.pop_back();
        t->occval.pop_back();
      }
    }
  } else if (!full) {
    ++c->numnonconvex;
    // Linearization can remove the products in E and L but not those in K, so a nonconvex kept
    // part cannot be mended by it.
    if (!kept) c->giveup = true;
  }
  c->maxlocal = std::max(c->maxlocal, local);
  return ZLMI_RES_OK;
}

int32_t collect(ZLMI_qrun *run, collection *c)
{
  const int32_t rows = run->numcon + 1;
  for (ZLMI_qtriplist *l : {&run->E, &run->L, &run->K}) {
    l->beg.assign(rows, 0);
    l->end.assign(rows, 0);
  }
  run->negate.assign(rows, 0);
  // Infinity stands for a value not computed. Rows without an E part keep it even after
  // roweigenvalues has run.
  run->eig.assign(rows, inf);
  run->dpos.assign(run->numvar, -1);
  std::vector<int32_t> stamp(run->numvar, -1);
  for (int32_t row = 0; row < rows; ++row) {
    if (int32_t r = collectrow(run, row, c, &stamp)) return r;
    // The lists are incomplete at this point. ZLMI_quadreform tests giveup before it reads them.
    if (c->giveup) return ZLMI_RES_OK;
  }
  // Linear entries on the distinct variables count as occurrences too.
  std::vector<int32_t> sub(run->numvar);
  std::vector<double> val(run->numvar);
  for (int32_t i = 0; i < run->numcon && !run->dvars.empty(); ++i) {
    int32_t nz = 0;
    if (int32_t r = ZLM_getarow(run->task, i, &nz, sub.data(), val.data())) return res(r);
    // The comparison adds 0 or 1, so a row with five entries, two of them on distinct variables,
    // adds 2.
    for (int32_t k = 0; k < nz; ++k) c->occurrences += run->dpos[sub[k]] >= 0;
  }
  return ZLMI_RES_OK;
}

// Step 3: sizes of the possible reformulations.
struct statistics {
  int64_t noff = 0, ndiag = 0, voff = 0, vdiag = 0, zoff = 0, zdiag = 0;
  int64_t relaxrows = 0, relaxnz = 0;
  double score = 0.0;
};

statistics measure(const ZLMI_qrun &run, const collection &c)
{
  statistics st;
  for (const auto &t : run.terms) {
    // The range test needs the kinds from EXPANDED to BINSQUARE to stay contiguous in the
    // enumeration.
    if (t->kind < ZLMI_QKIND_EXPANDED || t->kind > ZLMI_QKIND_BINSQUARE) continue;
    if (t->first != t->second) {
      ++st.noff;
      st.voff += t->extravars + 1;
      st.zoff += t->nzest;
      continue;
    }
    if (!t->narrow) continue;
    ++st.ndiag;
    const double l = t->firstlb, u = t->firstub;
    if (l <= 1e6 && u <= 1e6) {
      // A binary needs the single row x^2 - x = 0, with two entries.
      if (l == 0.0 && u == 1.0) {
        st.relaxrows += 1;
        st.relaxnz += 2;
      } else {
        // These flags mirror the square rows that the semidefinite relaxation builds: one secant
        // row with 1 + e entries and a row of two entries for each flag that holds. For l = 0 and
        // u = 5, b, cc and e are 1, which gives 3 rows and 6 entries.
        const int64_t a = std::fabs(l) > 1.0, b = std::fabs(u) > 1.0, cc = l <= 0.0 && 0.0 < u,
                      d = l < 0.0 && 0.0 <= u, e = std::fabs(l + u) > run.s->zerotol;
        st.relaxrows += 1 + a + b + cc + d;
        st.relaxnz += 1 + e + 2 * (a + b + cc + d);
      }
    }
    // The square of a binary equals the binary itself, so it adds no variables or nonzeros.
    if (t->kind != ZLMI_QKIND_BINSQUARE) {
      st.vdiag += t->extravars + 1;
      st.zdiag += t->nzest;
    }
  }
  // The terms are scaled so that 1.0 is a full budget: 50000 occurrences, 200 distinct variables
  // and 1500 rows give 0.5 + 0.2 + 0.3 = 1.0. The semidefinite method weighs its entries,
  // variables and rows by the same divisors.
  st.score = static_cast<double>(c.occurrences) / 1e5 +
             static_cast<double>(run.dvars.size()) / 1e3 +
             static_cast<double>(run.numcon + st.relaxrows) / 5e3;
  return st;
}

// Free mode's extreme eigenvalue of every row's E part; whether some row
// has one of magnitude above 1e-6.
int32_t roweigenvalues(ZLMI_qrun *run, bool *significant)
{
  *significant = false;
  ZLMI_rowmatrix rm;
  for (int32_t row = 0; row <= run->numcon; ++row) {
    const int64_t z = run->E.end[row] - run->E.beg[row];
    if (z == 0) continue;
    double lambda = inf;
    if (int32_t r = ZLMI_quadreform_rowmatrix(run->task, run->E.t.data() + run->E.beg[row], z,
                                              run->negate[row] != 0, true, &rm, &lambda))
      return r;
    run->eig[row] = lambda;
    if (std::fabs(lambda) > 1e-6) *significant = true;
  }
  // Just the free mode gets here. With a method given explicitly, methodlist returns earlier and
  // haseig is not set by it.
  run->haseig = true;
  return ZLMI_RES_OK;
}

// Step 5: the ordered list of method codes.
int32_t methodlist(ZLMI_qrun *run, int32_t method, const collection &c, const statistics &st,
                   std::vector<int32_t> *list)
{
  // The closing code when the methods fail: with a nonconvex row the clone is of no use and is
  // dropped (1), otherwise it is kept for its tighter bounds (2).
  const int32_t t = c.numnonconvex > 0 ? 1 : 2;
  const bool eempty = run->E.t.empty();
  // Nothing to convexify or expand: only the products with a fixed factor
  // change, into linear terms, whatever the method.
  if (c.onlyfixed || (eempty && run->L.t.empty())) {
    *list = {3};
    // A list without a closing code acts as if it ended in 1: if its methods fail, cloneandrun
    // deletes the clone.
    return ZLMI_RES_OK;
  }
  switch (method) {
  // A requested method is still skipped when its matrix would be too large, when E is empty or
  // when numeq is positive. A maxlocal of 900 gives {5, t}, and 901 gives {t}.
  case 5:
    *list = c.maxlocal >= 901 || eempty || c.numeq > 0 ? std::vector<int32_t>{t}
                                                       : std::vector<int32_t>{5, t};
    return ZLMI_RES_OK;
  case 4:
    *list = c.maxlocal > 3000 || eempty || c.numeq > 0 ? std::vector<int32_t>{t}
                                                       : std::vector<int32_t>{4, t};
    return ZLMI_RES_OK;
  case 3: *list = {3, t}; return ZLMI_RES_OK;
  case 6:
    *list = st.score > 1.0 ? std::vector<int32_t>{t} : std::vector<int32_t>{6, t};
    return ZLMI_RES_OK;
  // Codes without a case of their own go on to the free choice below.
  default: break;
  }
  if (c.onlybinsquares) {
    *list = {3};
    return ZLMI_RES_OK;
  }
  const bool nc = c.numnonconvex > 0;
  // The limits are wider with a nonconvex row, where a method is needed to get a usable task at
  // all. For a convex task the reformulation is optional and has to be cheap.
  const bool eigenok = !eempty && c.numeq == 0 && c.maxlocal <= (nc ? 3000 : 2000);
  const bool sdpok = !eempty && c.numeq == 0 && c.maxlocal <= (nc ? 900 : 600);
  const bool relaxok = st.score < (nc ? 1.0 : 0.5);
  bool significant = false;
  if (int32_t r = roweigenvalues(run, &significant)) return r;
  list->clear();
  if (!significant) {
    if (nc && eigenok)
      *list = {4, 3};
    else
      *list = {nc ? 3 : 2};
    return ZLMI_RES_OK;
  }
  if (nc) {
    // Example: 100 products and 10 squares give the ratio 10, so method 3 goes first.
    if (c.onlybinary && st.ndiag > 0 &&
        static_cast<double>(st.noff) / static_cast<double>(st.ndiag) < 50.0)
      list->push_back(3);
    if (relaxok) list->push_back(6);
    if (sdpok) list->push_back(5);
    if (eigenok) list->push_back(4);
    // The list reaches four entries only when 3 already leads it, so 3 is tried in all cases. No
    // closing code follows, hence the clone is dropped if every method fails.
    if (list->size() < 4) list->push_back(3);
    return ZLMI_RES_OK;
  }
  const double n = run->numvar, a = static_cast<double>(run->numanz);
  // Growth of the linear nonzeros: 1000 with 400 more gives 1.4 and passes the limit of 1.5 below.
  // Without linear nonzeros a ratio has no meaning, so additions count as 3.0, which fails, and
  // none as 0.0, which passes.
  auto ratio = [&](double extra) { return a == 0.0 ? (extra > 0.0 ? 3.0 : 0.0) : (extra + a) / a; };
  // Methods 5 and 4 are judged by the cost of the squares alone (g1, h1), method 6 by squares and
  // products together (g2, h2). The division by n is defined because a nonempty E or L implies a
  // variable.
  const double g1 = (st.vdiag + n) / n, g2 = (st.vdiag + st.voff + n) / n;
  const double h1 = ratio(st.zdiag), h2 = ratio(st.zdiag + st.zoff);
  if (sdpok && g1 < 1.5 && h1 < 1.5) list->push_back(5);
  if (relaxok && g2 < 1.5 && h2 < 1.5) list->push_back(6);
  if (eigenok && g1 < 1.5 && h1 < 1.5) list->push_back(4);
  list->push_back(2);
  return ZLMI_RES_OK;
}

void forwardlog(void *handle, const char *text)
{
  // The text goes through a fixed format, so a percent sign in it is not read as a conversion.
  ZLM_echotask(static_cast<zlmtaskt *>(handle), ZLM_STREAM_LOG, "%s", text);
}

// Step 6: the clone with the tightened bounds and types, the methods in
// list order, the linearization after a successful one.
int32_t cloneandrun(ZLMI_qrun *run, const std::vector<int32_t> &list, zlmtaskt **newtask)
{
  zlmtaskt *task = run->task;
  if (int32_t r = ZLM_clonetask(task, newtask)) return res(r);
  zlmtaskt *clone = *newtask;
  clone->cotton = task->cotton;  // shared, not copied
  // The search runs on the clone: its log and progress reach the task's.
  clone->progressfunc = task->progressfunc;
  clone->progresshandle = task->progresshandle;
  if (int32_t r = ZLM_linkfunctotaskstream(clone, ZLM_STREAM_LOG, task, forwardlog)) return res(r);
  const int32_t n = run->numvar;
  if (n > 0) {
    // Copies again, because the call below may rewrite key and bounds through its pointers. The
    // methods go on using the infinities in run.
    std::vector<int32_t> bk(run->bk), idx(n);
    std::vector<double> bl(run->bl), bu(run->bu);
    for (int32_t j = 0; j < n; ++j) {
      idx[j] = j;
      ZLMI_boundkey_frombounds(&bk[j], &bl[j], &bu[j]);
    }
    if (int32_t r = ZLM_putvarboundslice(clone, 0, n, bk.data(), bl.data(), bu.data()))
      return res(r);
    if (int32_t r = ZLM_putvartypelist(clone, n, idx.data(), run->types.data())) return res(r);
  }
  bool success = false;
  size_t k = 0;
  // The increment also runs after a failure, so k then stands on the first code not tried. With
  // {6, 2} a failed 6 leaves k = 1, and the 2 there keeps the clone; with {3} it leaves k = 1 past
  // the end, and the clone is deleted.
  for (; k < list.size() && list[k] >= 3 && !success; ++k)
    if (int32_t r = ZLMI_quadreform_apply(run, list[k], clone, &success)) return r;
  if (success) return ZLMI_quadreform_linearize(run, clone);
  if (k < list.size() && list[k] == 2) return ZLMI_RES_OK;
  // The task owns cotton, so the clone lets go of it before being deleted. A clone that is handed
  // back still carries the shared pointer.
  clone->cotton = nullptr;
  ZLM_deletetask(newtask);
  return ZLMI_RES_OK;
}

}  // namespace

int32_t ZLMI_quadreform_method(int32_t parameter)
{
  static constexpr int32_t codes[] = {0, 1, 3, 4, 5, 6};
  // Parameters 2 to 5 map to methods 3 to 6; a value outside 0 to 5 gives 1.
  return parameter >= 0 && parameter <= 5 ? codes[parameter] : 1;
}

int32_t ZLMI_quadreform(const ZLMI_settings &s, std::chrono::steady_clock::time_point start,
                        zlmtaskt *task, int32_t method, zlmtaskt **newtask)
{
  *newtask = nullptr;
  // An OK return with *newtask still null tells the caller to use the task itself. Running out of
  // memory in the containers becomes an error code here.
  try {
    ZLMI_qrun run;
    run.s = &s;
    run.start = start;
    run.task = task;
    if (int32_t r = ZLM_getnumvar(task, &run.numvar)) return res(r);
    if (int32_t r = ZLM_getnumcon(task, &run.numcon)) return res(r);
    if (int32_t r = ZLM_getnumanz64(task, &run.numanz)) return res(r);
    if (int32_t r = ZLM_getobjsense(task, &run.sense)) return res(r);
    if (int32_t r = ZLMI_hashmap_create(ZLMI_qterm_keyequal, ZLMI_qterm_keyhash, &run.map))
      return r;
    // This must come before collect, because a factor that the linear rows fix changes how its
    // products are treated.
    if (int32_t r = tightenbounds(&run)) return r;
    collection c;
    if (int32_t r = collect(&run, &c)) return r;
    if (c.giveup) return ZLMI_RES_OK;
    // Without a product to linearize the task is used as it is; a product
    // with a fixed factor still becomes a linear term, which may be what
    // makes a row convex (a factor that the linear rows fix).
    if (run.E.t.empty() && run.L.t.empty() && !c.onlyfixed && !c.anyfixed) return ZLMI_RES_OK;
    const statistics st = measure(run, c);
    std::vector<int32_t> list;
    if (int32_t r = methodlist(&run, method, c, st, &list)) return r;
    return cloneandrun(&run, list, newtask);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

int32_t ZLMI_quadreform_checkgiven(zlmtaskt *task)
{
  if (zolmadat_hasnoq(task)) return ZLMI_RES_OK;
  qoconict prob;
  // The conic form is built just to learn whether the build succeeds. It is freed in either case
  // and the code is passed on.
  const int32_t r = zolmaqo_buildconic(task, 1, 0, 0, &prob);
  zolmaqo_freeconic(&prob);
  return res(r);
}

int32_t ZLMI_quadreform_takeback(zlmtaskt *task, zlmtaskt *reformed, const ZLMI_settings &s,
                                 int32_t result)
{
  // The search's information items.
  for (int32_t k = ZLM_DINF_MIO_CLIQUE_SELECTION_TIME; k <= ZLM_DINF_MIO_USER_OBJ_CUT; ++k)
    zolmainfo_putdinf(task, k, zolmainfo_getdinf(reformed, k));
  // The copying walks a contiguous range of item codes, so an item placed outside the two end
  // codes is not carried over.
  for (int32_t k = ZLM_IINF_MIO_ABSGAP_SATISFIED; k <= ZLM_IINF_MIO_USER_OBJ_CUT; ++k)
    zolmainfo_putiinf(task, k, zolmainfo_getiinf(reformed, k));
  for (int32_t k = ZLM_LIINF_MIO_ANZ; k <= ZLM_LIINF_MIO_SIMPLEX_ITER; ++k)
    zolmainfo_putliinf(task, k, zolmainfo_getliinf(reformed, k));
  zolmainfo_putdinf(task, ZLM_DINF_OPTIMIZER_TIME,
                    zolmainfo_getdinf(reformed, ZLM_DINF_OPTIMIZER_TIME));
  if (!zolmasol_isdefined(reformed, ZLM_SOL_ITG) ||
      zolmainfo_getiinf(reformed, ZLM_IINF_MIO_NUM_INT_SOLUTIONS) <= 0)
    return result;
  const int32_t n = zolmadat_getnumvar(task), m = zolmadat_getnumcon(task);
  // The reformed task may have more variables than the task. Its first n are the task's own, and
  // only their values are stored below.
  std::vector<double> xx(zolmadat_getnumvar(reformed));
  if (int32_t r = ZLM_getxx(reformed, ZLM_SOL_ITG, xx.data())) return res(r);
  if (!zolmasol_isdefined(task, ZLM_SOL_ITG))
    if (int32_t r = zolmasol_alloc(task, ZLM_SOL_ITG)) return res(r);
  for (int32_t j = 0; j < n; ++j)
    if (int32_t r = zolmasol_setvarsol(task, j, ZLM_SOL_ITG, ZLM_SK_SUPBAS, xx[j], 0, 0, 0))
      return res(r);
  // Activities are recomputed from the stored point on the task's own rows, since the rows of the
  // reformed task may differ.
  std::vector<double> act(m, 0.0);
  if (m > 0 && n > 0)
    if (int32_t r =
            zolmasol_evalactivities(task, ZLM_SOL_ITG, act.data(), nullptr, 1.0, nullptr, nullptr))
      return res(r);
  for (int32_t i = 0; i < m; ++i)
    if (int32_t r = zolmasol_setconsol(task, i, ZLM_SOL_ITG, ZLM_SK_SUPBAS, act[i], 0, 0))
      return res(r);
  // Judge the solution on the task itself.
  double objtask = 0.0, objreformed = 0.0;
  if (int32_t r = ZLM_getprimalobj(task, ZLM_SOL_ITG, &objtask)) return res(r);
  if (int32_t r = ZLM_getprimalobj(reformed, ZLM_SOL_ITG, &objreformed)) return res(r);
  // Written after the copying loops, so that the objective measured on the task itself is the
  // value that stays.
  zolmainfo_putdinf(task, ZLM_DINF_MIO_OBJ_INT, objtask);
  double worst = 0.0;
  if (m > 0) {
    std::vector<int32_t> sub(m);
    std::vector<double> viol(m);
    for (int32_t i = 0; i < m; ++i) sub[i] = i;
    if (int32_t r = ZLM_getpviolcon(task, ZLM_SOL_ITG, m, sub.data(), viol.data())) return res(r);
    for (int32_t i = 0; i < m; ++i) {
      double bl = 0, bu = 0;
      int32_t key = 0;
      if (int32_t r = ZLM_getconbound(task, i, &key, &bl, &bu)) return res(r);
      // A violation is measured relative to the largest finite bound, but at least 1. For a row in
      // [-50, 200] a violation of 0.001 counts as 0.000005.
      const double scale =
          std::max({1.0, key == ZLM_BK_UP || key == ZLM_BK_FR ? 0.0 : std::fabs(bl),
                    key == ZLM_BK_LO || key == ZLM_BK_FR ? 0.0 : std::fabs(bu)});
      worst = std::max(worst, viol[i] / scale);
    }
  }
  // With a feastol of 1e-6 the limit is 1e-5. The point has already been stored in the task when
  // this status is returned.
  if (worst > 10.0 * s.feastol) return ZLMI_RES_TRM_INTERNAL_STOP;
  const bool optimal = result == ZLMI_RES_TRM_MIO_REL_GAP || result == ZLMI_RES_TRM_MIO_ABS_GAP;
  // A gap proved on the reformed task says nothing about the task if the two objectives disagree
  // at the same point. With an objective of 200, a difference above 0.0002 turns the optimal
  // status into a plain OK.
  if (optimal && std::fabs(objtask - objreformed) > 1e-6 * std::max(1.0, std::fabs(objtask)))
    return ZLMI_RES_OK;
  return result;
}
