// The classic simplex driver's own steps around the engines (see the header):
// the problem without constraints, the progress codes of the driver, ranged
// items with equal bounds solved as fixed, and the compression of fixed
// variables and free constraints.
#include "simplex/simplexdriver.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "cpub/bufenv.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "dualize/dualize.h"
#include "lu/lu.h"
#include "math/mathenv.h"
#include "prslv/linearcopy.h"
#include "prslv/postsolv.h"
#include "prslv/prslv.h"
#include "prslv/reduce.h"
#include "simplex/bsimplex.h"
#include "simplex/dsimplex.h"
#include "simplex/psimplexiter.h"
#include "simplex/simplexartif.h"
#include "simplex/simplexcompress.h"
#include "simplex/simplexpairreduce.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexrules.h"
#include "simplex/simplexscale.h"
#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

// The hot-start kind the compression reads: the settings' kind when a hot
// start is given, else none.
int32_t start_kind(const simplexparamt *par, int32_t hotstart)
{
  return hotstart ? (par->hotstart ? par->hotstart : 1) : 0;
}

void run_reduced(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                 const simplexprobt *prob, int32_t hotstart, simplexsolt *sol);

// The engines on the problem scaled by the driver (driverscaling set,
// scaling not 1, every solution array given): a copy of the problem is scaled with the
// scaling's own choice of row, column and objective factors, a start
// with it, and the solution is mapped back. Without factors that change
// anything the engines run on the problem as it is.
void run_scaled(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                const simplexprobt *prob, int32_t hotstart, simplexsolt *sol)
{
  const int32_t m = prob->numcon, n = prob->numvar;
  if (!par->driverscaling || par->scaling == 1 || m < 1 || n < 1 || !sol->xc || !sol->xx ||
      !sol->y || !sol->slc || !sol->suc || !sol->slx || !sol->sux) {
    simplex_runengines(sys, par, stat, prob, hotstart, sol);
    return;
  }
  psimplex_workproblem w(sys, prob);
  simplexscaleprobt sp = w.scaleproblem();
  std::vector<double> r(m, 1.0), s(n, 1.0), work(3 * static_cast<size_t>(m) + 2 * n + 1);
  int32_t scaled = 0;
  double sigma = 1.0;
  simplex_computescaling(sys, par, stat, &sp, &scaled, &sigma, r.data(), s.data(),
                         static_cast<int64_t>(work.size()), work.data());
  if (!scaled) {
    simplex_runengines(sys, par, stat, prob, hotstart, sol);
    return;
  }
  const simplexscalesolt ss{sol->xc, sol->xx, sol->y, sol->slc, sol->suc, sol->slx, sol->sux};
  simplex_scale(sys, par, stat, &sp, &ss, scaled, hotstart, sigma, r.data(), s.data());
  const simplexprobt scaledprob = w.problem();
  simplex_runengines(sys, par, stat, &scaledprob, hotstart, sol);
  simplex_unscale(sys, par, stat, &sp, &ss, scaled, sigma, r.data(), s.data());
  sol->primobj /= sigma;
  sol->dualobj /= sigma;
}

// The heading of a run with constraints taken out, in the numbering of the
// whole problem: the run's positions mapped back through the record's maps
// (an empty position stays empty), then the constraints taken out, which
// come back basic, in index order.
std::vector<int32_t> heading_back(const simplex_compression &rec, int32_t mc, int32_t nc,
                                  const int32_t *head)
{
  const int32_t m = rec.numcon, n = rec.numvar;
  std::vector<int32_t> cinv(mc), vinv(nc), back;
  back.reserve(m);
  for (int32_t i = 0; i < m; ++i)
    if (rec.conmap[i] < mc) cinv[rec.conmap[i]] = i;
  for (int32_t j = 0; j < n; ++j)
    if (rec.varmap[j] < nc) vinv[rec.varmap[j]] = j;
  for (int32_t p = 0; p < mc; ++p) {
    const int32_t h = head[p];
    back.push_back(h < mc ? cinv[h] : (h < mc + nc ? m + vinv[h - mc] : m + n));
  }
  for (int32_t i = 0; i < m; ++i)
    if (rec.conmap[i] >= mc) back.push_back(i);
  return back;
}

// The run on a working copy of the problem with its fixed variables and
// free constraints taken out (as the compression rule says, which takes
// a start through the presolve as no start), and the solution put back
// into the numbering of the problem.
void run_compressed(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                    const simplexprobt *prob, int32_t hotstart, int32_t presolved, simplexsolt *sol)
{
  const int32_t m = prob->numcon, n = prob->numvar;
  int32_t compress = 1, allfixed = 0, freecon = 0;
  simplex_compressrule(hotstart, presolved, par->maxiter[0], par->recompute_duals, m, n, prob->a,
                       prob->bkc, sol->skc, prob->bkx, sol->skx, &compress, &allfixed, &freecon);
  if (!compress || !sol->skc || !sol->skx || !sol->xc || !sol->xx || !sol->y || !sol->slc ||
      !sol->suc || !sol->slx || !sol->sux) {
    simplex_runengines(sys, par, stat, prob, hotstart, sol);
    return;
  }
  std::vector<double> cc(m, 0.0), c(prob->c, prob->c + n), blc(prob->blc, prob->blc + m),
      buc(prob->buc, prob->buc + m), blx(prob->blx, prob->blx + n), bux(prob->bux, prob->bux + n);
  if (prob->cc) cc.assign(prob->cc, prob->cc + m);
  std::vector<int32_t> bkc(prob->bkc, prob->bkc + m), bkx(prob->bkx, prob->bkx + n);
  spmatt *a = spmat_copy(prob->a, spmat_nnz(prob->a) + 1);
  spmatt *at = nullptr;
  if (!a || !spmat_transpose(a, nullptr, 0, 0, &at)) {
    spmat_destroy(&a);
    stat->trmcode = 1;
    return;
  }
  const simplex_comparrays arr{cc.data(),  c.data(),   bkc.data(), blc.data(), buc.data(),
                               bkx.data(), blx.data(), bux.data(), sol->skc,   sol->skx,
                               sol->xc,    sol->xx,    sol->y,     sol->slc,   sol->suc,
                               sol->slx,   sol->sux};
  int32_t mc = m, nc = n;
  double cfix = prob->cfix;
  simplex_compression *rec = nullptr;
  if (simplex_compress(sys, start_kind(par, hotstart), &mc, &nc, sol->basis, allfixed, freecon,
                       &cfix, a, at, arr, &rec) != 0) {
    stat->trmcode = 1;
  } else if (!rec) {
    simplex_runengines(sys, par, stat, prob, hotstart, sol);
  } else {
    const simplexprobt sub{mc,         nc,         a,          cc.data(),  c.data(),   cfix,
                           bkc.data(), blc.data(), buc.data(), bkx.data(), blx.data(), bux.data()};
    if (mc < 1) {
      stat->trmcode = 0;
      simplex_solvenoconstraints(&sub, sol);
    } else {
      run_reduced(sys, par, stat, &sub, hotstart, sol);
    }
    // Without constraints taken out the uncompression renumbers the
    // heading; with them it empties it, and it is mapped back here.
    std::vector<int32_t> head;
    if (mc < m && sol->basis) head = heading_back(*rec, mc, nc, sol->basis);
    const int32_t trmcode = stat->trmcode;
    simplex_uncompress(sys, stat, 0, 0, nc, &cfix, a, at, sol->solsta, arr, sol->basis, &mc, &nc,
                       &rec);
    // A solution left in the compressed order is no answer.
    if (trmcode == 0 && stat->trmcode != 0) sol->prosta = sol->solsta = 0;
    if (!head.empty()) std::copy(head.begin(), head.end(), sol->basis);
  }
  spmat_destroy(&at);
  spmat_destroy(&a);
}

// The heading of a basis by its status keys: the basic constraints, then
// the basic variables, up to numcon positions; positions left over are
// empty (numcon + numvar).
void heading_of_keys(int32_t m, int32_t n, const int32_t *skc, const int32_t *skx, int32_t *head)
{
  int32_t p = 0;
  for (int32_t i = 0; i < m && p < m; ++i)
    if (skc[i] == ZLM_SK_BAS) head[p++] = i;
  for (int32_t j = 0; j < n && p < m; ++j)
    if (skx[j] == ZLM_SK_BAS) head[p++] = m + j;
  while (p < m) head[p++] = m + n;
}

// The run on the dual of the problem (simplex_dualizedecision): the dualizer
// forms the dual and its start from the given point, the engines solve it
// with the primal and dual tolerances exchanged, and the solution and basis
// are mapped back. Costs on the row activities are carried by the columns
// for the dual (cc'xc = (A'cc)'x) and taken off y again. A basis mapped
// back with superbasic items is finished by the primal simplex.
void run_dualized(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                  const simplexprobt *prob, int32_t hotstart, int32_t optimizer, simplexsolt *sol)
{
  const int32_t m = prob->numcon, n = prob->numvar;
  std::vector<double> c(prob->c, prob->c + n);
  bool withcc = false;
  for (int32_t i = 0; i < m && prob->cc; ++i) withcc = withcc || prob->cc[i] != 0.0;
  if (withcc) {
    const spmatt *a = prob->a;
    for (int32_t j = 0; j < n; ++j)
      for (int64_t e = a->begin[j]; e < a->end[j]; ++e) c[j] += a->value[e] * prob->cc[a->index[e]];
    for (int32_t i = 0; i < m; ++i) sol->y[i] += prob->cc[i];
  }
  dualize_primal pr;
  spmatt *at = nullptr;
  pr.m = m;
  pr.n = n;
  pr.a = const_cast<spmatt *>(prob->a);
  pr.at = &at;
  pr.bkc = prob->bkc;
  pr.blc = prob->blc;
  pr.buc = prob->buc;
  pr.bkx = prob->bkx;
  pr.blx = prob->blx;
  pr.bux = prob->bux;
  pr.c = c.data();
  pr.cfix = prob->cfix;
  pr.skc = sol->skc;
  pr.skx = sol->skx;
  pr.xc = sol->xc;
  pr.xx = sol->xx;
  pr.y = sol->y;
  pr.slc = sol->slc;
  pr.suc = sol->suc;
  pr.slx = sol->slx;
  pr.sux = sol->sux;
  simplexparamt cp = *par;
  cp.optimizer = optimizer;
  double tol[8];
  std::copy(par->tolx, par->tolx + 4, tol);
  std::copy(par->tols, par->tols + 4, tol + 4);
  // First word 0: a superbasic item left in the primal raises the word.
  dualize_simplexlink link{tol, 0, nullptr, 0, 0, nullptr, nullptr};
  dualizet *d = nullptr;
  if (dualize_formdual(sys, nullptr, &d, &link, 0, start_kind(par, hotstart), pr) != 0 || !d) {
    spmat_destroy(&at);
    stat->trmcode = 1;
    return;
  }
  int32_t prosta = sol->prosta, solsta = sol->solsta;
  dualize_dual du{};
  dualize_getdual(sys, d, &link, 0, &prosta, &solsta, &du);
  std::copy(tol, tol + 4, cp.tolx);
  std::copy(tol + 4, tol + 8, cp.tols);
  cp.hotstart = dualize_gethotstart(d);
  const simplexprobt dprob{du.numrow, du.numcol, du.a,     du.rowcost, du.colcost, du.cfix,
                           du.rowbk,  du.rowbl,  du.rowbu, du.colbk,   du.colbl,   du.colbu};
  std::vector<int32_t> dhead(std::max(du.numrow, 1), 0);
  simplexsolt dsol{prosta,    solsta,    du.rowsk,  du.colsk,  du.rowact,    du.colval, du.rowmult,
                   du.rowpos, du.rowneg, du.colpos, du.colneg, dhead.data(), 0.0,       0.0};
  stat->dualized = 1;
  if (du.numrow < 1) {
    stat->trmcode = 0;
    simplex_solvenoconstraints(&dprob, &dsol);
  } else {
    run_scaled(sys, &cp, stat, &dprob, cp.hotstart != 0 ? 1 : 0, &dsol);
  }
  stat->dualized = 0;
  link.solution = 1;
  prosta = dsol.prosta;
  solsta = dsol.solsta;
  dualize_getprimal(sys, d, &link, 0, &prosta, &solsta);
  const int32_t word = dualize_getstatusword(d);
  dualize_freedual(&d);
  spmat_destroy(&at);
  sol->prosta = prosta;
  sol->solsta = solsta;
  sol->primobj = -dsol.dualobj;
  sol->dualobj = -dsol.primobj;
  // A certificate's y is a direction, on which the row costs have no part.
  if (withcc && solsta != 5 && solsta != 6)
    for (int32_t i = 0; i < m; ++i) sol->y[i] -= prob->cc[i];
  if (sol->basis) heading_of_keys(m, n, sol->skc, sol->skx, sol->basis);
  if (stat->trmcode == 0 && solsta != 0 && solsta != 5 && solsta != 6 &&
      (word == 7 || simplex_superbasicleft(m, n, prob->bkc, prob->bkx, sol->skc, sol->skx, sol->xc,
                                           sol->xx, par->tolx[1]) != 0)) {
    const int32_t iter1 = stat->iter[1], iter2 = stat->iter[2];
    simplexparamt pp = *par;
    pp.hotstart = 1;
    psimplex_optimize(sys, &pp, stat, prob, 1, sol);
    stat->iter[1] += iter1;
    stat->iter[2] = iter2;
  }
}

// The problem as it stands after the driver's reductions, through its
// dual when simplex_dualizedecision says so (which needs every solution
// array), else by the engines.
void run_reduced(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                 const simplexprobt *prob, int32_t hotstart, simplexsolt *sol)
{
  const bool full = sol->skc && sol->skx && sol->xc && sol->xx && sol->y && sol->slc && sol->suc &&
                    sol->slx && sol->sux;
  int32_t optimizer = par->optimizer;
  if (full && simplex_dualizedecision(sys, par, stat, prob, start_kind(par, hotstart), &optimizer))
    run_dualized(sys, par, stat, prob, hotstart, optimizer, sol);
  else
    run_scaled(sys, par, stat, prob, hotstart, sol);
}

// Factors the basis of the status keys (the slack basis without them) on
// copies of the keys, surplus basic keys left out as the engines' own start
// does. Returns the factorization's code; *factored tells whether the LU
// then holds the basis (a singular basis does not).
int32_t factor_keys(sysenvt *sys, const simplexparamt *par, const simplexprobt *prob,
                    const int32_t *keyc, const int32_t *keyx, int32_t deblev, bool *factored)
{
  const int32_t m = prob->numcon, n = prob->numvar;
  std::vector<int32_t> skc(m, ZLM_SK_BAS), skx(n, ZLM_SK_LOW), iwork(m + static_cast<size_t>(n));
  std::vector<double> dwork(std::max(m, 1));
  if (keyc && keyx) {
    std::copy(keyc, keyc + m, skc.begin());
    std::copy(keyx, keyx + n, skx.begin());
  }
  *factored = false;
  bsimplext *object = bsimplex_create(sys, par, m);
  if (!object) return BSIMPLEX_SPACE;
  bsimplex_factorin in;
  in.deblev = deblev;
  in.luverify = 2;
  in.demote = 1;
  in.newmaxdim = m;
  in.m = m;
  in.n = n;
  in.a = prob->a;
  in.skc = skc.data();
  in.skx = skx.data();
  in.isz = static_cast<int64_t>(iwork.size());
  in.iwork = iwork.data();
  in.dsz = static_cast<int64_t>(dwork.size());
  in.dwork = dwork.data();
  int32_t bnumcon = 0;
  const int32_t resp = bsimplex_factor_basis(object, &in, &bnumcon, nullptr, nullptr);
  *factored = resp == BSIMPLEX_OK;
  bsimplex_free(&object);
  return resp;
}

// The verification of the starting basis (see factor_keys). A singular
// basis passes (the engines repair it with logicals); any other failure of
// the factorization is returned. A factored basis is recorded in the
// driver's slot as a full one.
int32_t verify_basis(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                     const simplexprobt *prob, int32_t hotstart, const simplexsolt *sol,
                     int32_t deblev)
{
  const int32_t m = prob->numcon;
  if (deblev >= 1)
    sysenv_printf(sys, "Verify the basis. hotstart: %d\n", start_kind(par, hotstart));
  bool factored = false;
  int32_t resp = factor_keys(sys, par, prob, hotstart ? sol->skc : nullptr,
                             hotstart ? sol->skx : nullptr, deblev, &factored);
  if (resp == BSIMPLEX_SINGULAR) resp = 0;
  if (factored) {
    stat->initbas_number[0] = m;
    stat->initbas_rank[0] = m;
    stat->initbas_factored[0] = 1;
  }
  if (deblev >= 1) {
    sysenv_printf(sys, "done verifying basis\n");
    sysenv_printf(sys, factored ? "LU is factored.\n" : "LU is ***NOT*** factored.\n");
    sysenv_printf(sys, "simplex_verifybasis resp: %d\n", resp);
  }
  return resp;
}

// The problem after the presolve (what is left of it; no solution part
// yet) by compression when asked, or else through its dual or the engines.
void run_after_presolve(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                        const simplexprobt *prob, int32_t hotstart, int32_t presolved,
                        simplexsolt *sol)
{
  if (par->compress || par->driver_compress)
    run_compressed(sys, par, stat, prob, hotstart, presolved, sol);
  else
    run_reduced(sys, par, stat, prob, hotstart, sol);
}

// The presolve of the driver over copies of the problem (the caller's
// arrays stay as they are), with buffers and a math environment of its
// own. Presolve keeps the dimensions: what it removes stays as a free
// constraint or a fixed variable. The release hands the copies back to
// their state before the presolve and frees everything.
// The environments outlive the presolve's object and copies: as the first
// base they are released last.
struct driverpresolveenvs {
  bufenv *buf1 = nullptr, *buf2 = nullptr;
  mathenvt *menv = nullptr;
  driverpresolveenvs() = default;
  driverpresolveenvs(const driverpresolveenvs &) = delete;
  driverpresolveenvs &operator=(const driverpresolveenvs &) = delete;
  ~driverpresolveenvs()
  {
    mathenv_free(&menv);
    bufenv_destroy(&buf2);
    bufenv_destroy(&buf1);
  }
};

struct driverpresolve : driverpresolveenvs, prslv_linearcopy {
  explicit driverpresolve(sysenvt *s) : prslv_linearcopy(s) {}

  static prslv_linearinput input_of(const simplexprobt *prob)
  {
    prslv_linearinput in;
    in.numcon = prob->numcon;
    in.numvar = prob->numvar;
    in.cfix = prob->cfix;
    in.cc = prob->cc;
    in.c = prob->c;
    in.bkc = prob->bkc;
    in.blc = prob->blc;
    in.buc = prob->buc;
    in.bkx = prob->bkx;
    in.blx = prob->blx;
    in.bux = prob->bux;
    in.a = prob->a;
    return in;
  }

  // The environments and the copies. False when memory ran out.
  bool copy(const simplexprobt *prob)
  {
    buf1 = bufenv_create(sys, 64, 0);
    buf2 = bufenv_create(sys, 64, 0);
    if (!buf1 || !buf2) return false;
    menv = mathenv_create(sys, buf1);
    if (!menv) return false;
    return prslv_linearcopy::copy(menv, input_of(prob));
  }

  // The reduction with the solution arrays as the place of a basic answer
  // presolve finds itself and, when part of a start is kept, as the start
  // presolve keeps in step with its reductions. Returns its code (a
  // reduction limit and the requests to dualize or fold count as success).
  int32_t reduce(const simplexparamt *par, simplexstatt *stat, const simplexprobt *prob,
                 int32_t hotstart, const simplexkeept &keep, simplexsolt *sol)
  {
    simplex_presolvesettings(par, hotstart, &keep, &settings);
    if (keep.primal || keep.dual) {
      link.skc = sol->skc;
      link.skx = sol->skx;
      link.xc = sol->xc;
      link.xx = sol->xx;
      link.y = sol->y;
      link.slc = sol->slc;
      link.suc = sol->suc;
      link.slx = sol->slx;
      link.sux = sol->sux;
    }
    link.baswanted = 1;
    link.basskc = sol->skc;
    link.basskx = sol->skx;
    link.basxc = sol->xc;
    link.basxx = sol->xx;
    link.basy = sol->y;
    link.basslc = sol->slc;
    link.bassuc = sol->suc;
    link.basslx = sol->slx;
    link.bassux = sol->sux;
    simplex_presolverecord rec{sys, stat};
    return prslv_linearcopy::reduce(buf1, buf2, menv, input_of(prob), &rec,
                                    stat->progress ? simplex_presolveprogress : nullptr);
  }
};

// The primal and dual objective of a basic solution of the problem: the
// costs at the point, and the bound duals against the bounds.
void objectives_of(const simplexprobt *prob, simplexsolt *sol)
{
  const int32_t m = prob->numcon, n = prob->numvar;
  double pobj = prob->cfix, dobj = prob->cfix;
  for (int32_t i = 0; i < m; ++i) {
    if (prob->cc) pobj += prob->cc[i] * sol->xc[i];
    if (simplex_haslower(prob->bkc[i])) dobj += sol->slc[i] * prob->blc[i];
    if (simplex_hasupper(prob->bkc[i])) dobj -= sol->suc[i] * prob->buc[i];
  }
  for (int32_t j = 0; j < n; ++j) {
    pobj += prob->c[j] * sol->xx[j];
    if (simplex_haslower(prob->bkx[j])) dobj += sol->slx[j] * prob->blx[j];
    if (simplex_hasupper(prob->bkx[j])) dobj -= sol->sux[j] * prob->bux[j];
  }
  sol->primobj = pobj;
  sol->dualobj = dobj;
}

// A final answer no engine factored (the presolve's own): its heading is
// the basic constraints, then the basic variables, up to numcon entries
// (surplus basic items become superbasic), or every constraint's logical
// when fewer than numcon items are basic (basic variables then become
// superbasic); the basis is factored and repaired with logicals, and an
// inserted logical leaves the answer without a status.
void finish_unfactored(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                       const simplexprobt *prob, simplexsolt *sol)
{
  const int32_t m = prob->numcon, n = prob->numvar;
  int32_t basic = 0;
  for (int32_t i = 0; i < m; ++i) basic += sol->skc[i] == ZLM_SK_BAS;
  for (int32_t j = 0; j < n; ++j) basic += sol->skx[j] == ZLM_SK_BAS;
  std::vector<int32_t> head(m);
  if (basic < m) {
    for (int32_t i = 0; i < m; ++i) {
      sol->skc[i] = ZLM_SK_BAS;
      head[i] = i;
    }
    for (int32_t j = 0; j < n; ++j)
      if (sol->skx[j] == ZLM_SK_BAS) sol->skx[j] = ZLM_SK_SUPBAS;
  } else {
    int32_t p = 0;
    for (int32_t i = 0; i < m; ++i)
      if (sol->skc[i] == ZLM_SK_BAS) {
        if (p < m)
          head[p++] = i;
        else
          sol->skc[i] = ZLM_SK_SUPBAS;
      }
    for (int32_t j = 0; j < n; ++j)
      if (sol->skx[j] == ZLM_SK_BAS) {
        if (p < m)
          head[p++] = m + j;
        else
          sol->skx[j] = ZLM_SK_SUPBAS;
      }
  }
  bsimplext *object = bsimplex_create(sys, par, m);
  if (!object) {
    stat->trmcode = 1;
    return;
  }
  int64_t fi = 0, fd = 0;
  lufac_worksizes64(m, m, &fi, &fd);
  std::vector<int32_t> iwork(std::max<int64_t>({fi, 2 * static_cast<int64_t>(m) + 2, 1}));
  std::vector<double> dwork(std::max<int64_t>({fd, static_cast<int64_t>(m), 1}));
  int32_t nart = 0;
  const simplexrepairt rep{m,
                           n,
                           prob->a,
                           prob->bkc,
                           prob->cc,
                           prob->blc,
                           prob->buc,
                           prob->bkx,
                           prob->c,
                           prob->blx,
                           prob->bux,
                           sol->skc,
                           sol->skx,
                           sol->xc,
                           sol->xx,
                           sol->y,
                           head.data(),
                           nullptr,
                           0,
                           0,
                           object->lu,
                           &nart,
                           nullptr,
                           nullptr,
                           nullptr,
                           static_cast<int64_t>(iwork.size()),
                           iwork.data(),
                           static_cast<int64_t>(dwork.size()),
                           dwork.data()};
  simplex_insert_artificials(sys, par, 0, stat, &rep);
  bsimplex_free(&object);
  if (nart > 0) sol->prosta = sol->solsta = 0;
  if (sol->basis) std::copy(head.begin(), head.end(), sol->basis);
}

// Presolve, the run on what it leaves (from the start as presolve kept
// it, when it kept a part), and the basic postsolve. When the presolve
// decides the problem itself its basic answer is postsolved in the same
// way. A failed postsolve leaves no status. The heading follows the
// status keys of the postsolved basis.
void run_presolved(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                   const simplexprobt *prob, int32_t hotstart, const simplexkeept &keep,
                   simplexsolt *sol)
{
  const int32_t m = prob->numcon, n = prob->numvar;
  driverpresolve pre(sys);
  if (!pre.copy(prob)) {
    stat->trmcode = 1;
    return;
  }
  const int32_t code = pre.reduce(par, stat, prob, hotstart, keep, sol);
  if (code != 0) {
    stat->trmcode = code;
    return;
  }
  const bool decided = pre.stats.status != 0;
  if (decided) {
    sol->prosta = pre.link.basprosta;
    sol->solsta = pre.link.bassolsta;
  } else {
    const simplexprobt reduced{m,
                               n,
                               pre.a,
                               pre.cc.data(),
                               pre.c.data(),
                               pre.obj->cfix,
                               pre.bkc.data(),
                               pre.blc.data(),
                               pre.buc.data(),
                               pre.bkx.data(),
                               pre.blx.data(),
                               pre.bux.data()};
    // Presolve leaves what it removed in place, as free constraints and
    // fixed variables; the compression takes them out for the engines
    // whatever the compress switch says (measured on netlib: without it
    // the primal simplex needs 65856 iterations instead of 49732).
    simplexparamt cpar = *par;
    cpar.driver_compress = 1;
    run_after_presolve(sys, &cpar, stat, &reduced, keep.primal || keep.dual ? hotstart : 0, 1, sol);
  }
  // A run stopped by a limit or by the progress function leaves a point
  // of the reduced problem, which is postsolved too; after any other
  // failure the arrays hold nothing to map.
  const int32_t term = stat->trmcode;
  if (!decided && term != 0 && term != 2 && term != 3 && term != 4 && term != 5) {
    sol->prosta = sol->solsta = 0;
    if (sol->basis) heading_of_keys(m, n, sol->skc, sol->skx, sol->basis);
    return;
  }
  const int32_t r = prslv_postsolve_bas(&pre.settings, pre.obj, &pre.stats, sol->prosta,
                                        sol->solsta, sol->skc, sol->skx, sol->xc, sol->xx, sol->y,
                                        sol->slc, sol->suc, sol->slx, sol->sux);
  if (r != 0) {
    sol->prosta = sol->solsta = 0;
    if (stat->trmcode == 0) stat->trmcode = r;
  }
  if (decided && r == 0 && (sol->solsta == 1 || sol->solsta == 5 || sol->solsta == 6))
    finish_unfactored(sys, par, stat, prob, sol);
  else if (sol->basis)
    heading_of_keys(m, n, sol->skc, sol->skx, sol->basis);
  if (sol->solsta == 1) objectives_of(prob, sol);
}

// Whether the driver presolves (the clean-up kinds 7 to 9 never reach
// here): never without every solution array; presolveuse 0 never, 2 from
// a maxiter of slot 0 of 51 on, any other value always.
bool presolve_on(const simplexparamt *par, const simplexsolt *sol)
{
  if (!sol->skc || !sol->skx || !sol->xc || !sol->xx || !sol->y || !sol->slc || !sol->suc ||
      !sol->slx || !sol->sux)
    return false;
  if (par->presolveuse == 0) return false;
  return par->presolveuse != 2 || par->maxiter[0] >= 51;
}

// The analysis of a start that goes through the presolve (its statuses
// made consistent with the bounds unless the free choice of the engines
// or a dual-feasible start without a dual run is asked for), and what the
// presolve keeps of it.
simplexkeept analyse_start(const simplexparamt *par, const simplexprobt *prob, int32_t hotstart,
                           simplexsolt *sol)
{
  const int32_t kind = start_kind(par, hotstart);
  const int32_t repair = par->optimizer == 3 || (kind == 5 && par->recompute_duals == 0) ? 0 : 1;
  std::vector<double> r(std::max(prob->numcon, 1));
  simplexanalysist st{};
  simplex_analyzesolution(par->tolx[0], par->tols[0], prob->numcon, prob->numvar, prob->cfix,
                          prob->cc, prob->c, prob->a, prob->bkc, prob->blc, prob->buc, prob->bkx,
                          prob->blx, prob->bux, sol->skc, sol->skx, sol->xc, sol->xx, sol->y,
                          sol->slc, sol->suc, sol->slx, sol->sux, r.data(), repair, &st);
  return simplex_keeprule(kind, par->optimizer, par->tolx[0], &st);
}

void run(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, const simplexprobt *prob,
         int32_t hotstart, simplexsolt *sol);

// The run on the problem with its pairs of absolute-value rows reduced
// (simplex_prereduce; never with a start, which switches it off, and once
// per call), and the reverse step into the caller's arrays
// (simplex_prerestore). False when no pair was reduced and nothing ran.
bool run_pairreduced(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                     const simplexprobt *prob, int32_t hotstart, simplexsolt *sol)
{
  simplexparamt rp = *par;
  if (hotstart) rp.pairreduce_state = 2;
  simplexprereducet rec;
  const simplexprobt *p = prob;
  simplexsolt *s = sol;
  if (!simplex_prereduce(sys, &rp, stat, &rec, &p, &s)) return false;
  if (std::max(par->deblev, 0) >= 1)
    sysenv_printf(sys, "Pair reduction: %d pairs, %d rows and %d columns left.\n", rec.pairs.npairs,
                  p->numcon, p->numvar);
  if (p->numcon < 1)
    simplex_solvenoconstraints(p, s);
  else
    run(sys, &rp, stat, p, 0, s);
  simplex_prerestore(stat, &rp, &rec, &p, &s);
  if (sol->basis) heading_of_keys(prob->numcon, prob->numvar, sol->skc, sol->skx, sol->basis);
  if (sol->solsta == 1) objectives_of(prob, sol);
  return true;
}

// The run after the progress code 50: kinds 7 to 9 go to the engines as
// they are; a run without a start is presolved when the settings say so;
// otherwise ranged items with equal bounds are fixed on copies of the
// bound keys for the run.
void run(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, const simplexprobt *prob,
         int32_t hotstart, simplexsolt *sol)
{
  const int32_t m = prob->numcon, n = prob->numvar;
  if (par->optimizer > 3) sysenv_fatal(sys, __FILE__, __LINE__, "Optimizer : %d", par->optimizer);
  if (hotstart && par->hotstart >= 7 && par->hotstart <= 9) {
    simplex_runengines(sys, par, stat, prob, hotstart, sol);
    return;
  }
  // The free choice between the two engines (3) belongs to the clean-up run.
  SYSENV_ASSERT(sys, par->optimizer != 3);
  if (run_pairreduced(sys, par, stat, prob, hotstart, sol)) return;
  const int32_t resp = verify_basis(sys, par, stat, prob, hotstart, sol, std::max(par->deblev, 0));
  if (resp != 0) {
    stat->trmcode = resp;
    return;
  }
  if (presolve_on(par, sol)) {
    simplexkeept keep{};
    if (hotstart) keep = analyse_start(par, prob, hotstart, sol);
    run_presolved(sys, par, stat, prob, hotstart, keep, sol);
    // The postsolved optimum is judged on the problem itself: one of a
    // reduced problem solved in two iterations came back with a basic
    // column carrying a dual of 7.07 and the objective 42% off, another
    // with a row 25 past its bound. One that fails is solved once more
    // without presolve, from no start.
    if (sol->solsta != 1 || simplex_optimumholds(sys, prob, sol, par->tolx[0], par->tols[0]))
      return;
    if (par->deblev >= 1)
      sysenv_printf(sys, "Presolved optimum refused; solving without presolve.\n");
    sol->prosta = sol->solsta = 0;
    stat->trmcode = 0;
    hotstart = 0;
  }
  std::vector<int32_t> fixed;
  for (int32_t i = 0; i < m; ++i)
    if (prob->bkc[i] == ZLM_BK_RA && prob->blc[i] == prob->buc[i]) fixed.push_back(i);
  for (int32_t j = 0; j < n; ++j)
    if (prob->bkx[j] == ZLM_BK_RA && prob->blx[j] == prob->bux[j]) fixed.push_back(m + j);
  simplexprobt work = *prob;
  std::vector<int32_t> bkc, bkx;
  if (!fixed.empty()) {
    bkc.assign(prob->bkc, prob->bkc + m);
    bkx.assign(prob->bkx, prob->bkx + n);
    for (int32_t k : fixed) (k < m ? bkc[k] : bkx[k - m]) = ZLM_BK_FX;
    work.bkc = bkc.data();
    work.bkx = bkx.data();
  }
  run_after_presolve(sys, par, stat, &work, hotstart, 0, sol);
  // A fixed status goes back to the bound whose dual is the larger.
  for (int32_t k : fixed) {
    if (k < m) {
      if (sol->skc && sol->skc[k] == ZLM_SK_FIX && sol->slc && sol->suc)
        sol->skc[k] = sol->slc[k] <= sol->suc[k] ? ZLM_SK_UPR : ZLM_SK_LOW;
    } else {
      const int32_t j = k - m;
      if (sol->skx && sol->skx[j] == ZLM_SK_FIX && sol->slx && sol->sux)
        sol->skx[j] = sol->slx[j] <= sol->sux[j] ? ZLM_SK_UPR : ZLM_SK_LOW;
    }
  }
}

}  // namespace

// The presolve's settings from the driver's: print level, timing, use,
// the integer options, the most reductions and the tolerances; what is
// kept of a start (the point updated through every reduction, and
// reductions that would lose a feasible start's values not made); and
// the records a basic postsolve needs.
void simplex_presolvesettings(const simplexparamt *par, int32_t hotstart, const simplexkeept *keepp,
                              prslv_settings *out)
{
  const simplexkeept &keep = *keepp;
  prslv_settings &settings = *out;
  prslv_init_settings(&settings);
  settings.log_level = std::max(par->presolvelevel, 0);
  settings.timing_level = par->timing ? 2 : 0;
  settings.initial_checks = par->presolveuse;
  // The doubleton-column pass runs for the primal simplex only: for the
  // driver's choice and the dual it is left out.
  if (par->optimizer != 1) settings.doubleton_vars = 0;
  settings.dualize_mode = par->presolveopt[0];
  settings.fold_mode = par->presolveopt[1];
  if (par->presolveopt[2] > 0) settings.lindep_abs_work_trh = par->presolveopt[2];
  if (par->presolveopt[3] > 0) settings.lindep_rel_work_trh = par->presolveopt[3];
  // The mode bounds the passes of the repeated stages: a negative one
  // means once, except for a start of which nothing is kept, where it
  // leaves them unbounded.
  const bool kept = keep.primal || keep.dual;
  const int32_t mode = par->presolvemode;
  settings.max_stage_passes = mode < 0 && (kept || hotstart == 0) ? 1 : mode;
  settings.max_num_reductions = par->presolvemaxred < 0 ? -1 : par->presolvemaxred;
  const double *tol = par->presolvetol;
  settings.tolx = tol[0];
  settings.tols = tol[1];
  if (tol[2] > 0.0) settings.tolaij = tol[2];
  settings.tol_abs_lindep = tol[3];
  settings.tol_rel_lindep = tol[4];
  if (tol[5] > 0.0) settings.tol_primal_perturbation = settings.tol_dual_perturbation = tol[5];
  // The pivot tolerances of the dependency check on the sparse LU: a
  // fixed absolute one and the fill setting as the relative threshold.
  settings.lindep_tol_abs_pivot = 1e-8;
  settings.lindep_tol_rel_pivot = par->presolvefill;
  settings.keep_primal = keep.primal && keep.primalfeasible;
  settings.keep_dual = keep.dual && keep.dualfeasible;
  settings.update_primal = keep.primal;
  settings.update_dual = keep.dual;
  settings.basis_records = 1;
  settings.removedconbasic = keep.primal || keep.dual;
}

int32_t simplex_presolveprogress(void *record, int32_t code, prslv_stats *)
{
  const auto *rec = static_cast<const simplex_presolverecord *>(record);
  const simplexstatt *stat = rec->stat;
  if (!stat->progress) return 0;
  return stat->progress(stat->progresshandle, code, stat);
}

int32_t simplex_dualizedecision(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                                const simplexprobt *prob, int32_t kind, int32_t *optimizer)
{
  const int32_t m = prob->numcon, n = prob->numvar;
  int32_t opt = par->optimizer;
  if (optimizer) *optimizer = opt;
  if (par->dualize == 1 || m == 0 || n == 0) return 0;
  const bool fewiter = par->maxiter[0] < 1000;
  if (par->dualswap) {
    opt = opt == 1 ? 2 : (opt == 2 ? 1 : opt);
    if (optimizer) *optimizer = opt;
    if (fewiter) return par->dualize == 2;
  } else {
    if (par->dualize == 2) return 1;
    if ((par->objbound_lo_on && opt == 2) || fewiter || (par->objbound_up_on && opt == 1)) return 0;
  }
  if (par->dualize != 0) return par->dualize == 2;
  // The dual's rows (n + ranged constraints) and columns (m + 2 ranged
  // constraints + ranged variables), and the fixed variables.
  std::vector<int32_t> marks(m);
  int32_t fixedvars = 0, rows = 0, cols = 0;
  int64_t nnz = 0, nnza = 0;
  dualize_size(sys, 0, m, n, &fixedvars, prob->a, prob->bkc, prob->bkx, &rows, &cols, &nnz, &nnza,
               m, marks.data());
  const int32_t rangedcons = rows - n, rangedvars = cols - m - 2 * rangedcons;
  return simplex_dualizerule(kind, opt, m, n, rangedcons, rangedvars, fixedvars,
                             &stat->dualdecision);
}

int32_t simplex_superbasicleft(int32_t numcon, int32_t numvar, const int32_t *bkc,
                               const int32_t *bkx, const int32_t *skc, const int32_t *skx,
                               const double *xc, const double *xx, double tolx)
{
  auto left = [tolx](int32_t sk, int32_t bk, const double *x, int32_t i) {
    return sk == ZLM_SK_SUPBAS && !(bk == ZLM_BK_FR && x && std::fabs(x[i]) < tolx);
  };
  for (int32_t i = 0; i < numcon && skc; ++i)
    if (left(skc[i], bkc[i], xc, i)) return 1;
  for (int32_t j = 0; j < numvar && skx; ++j)
    if (left(skx[j], bkx[j], xx, j)) return 1;
  return 0;
}

void simplex_solvenoconstraints(const simplexprobt *prob, simplexsolt *sol)
{
  const int32_t n = prob->numvar;
  int32_t ray = -1;
  double obj = prob->cfix;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t bk = prob->bkx[j];
    const double cj = prob->c ? prob->c[j] : 0.0;
    double x = 0.0, lo = 0.0, up = 0.0;
    int32_t sk = ZLM_SK_SUPBAS;
    if (cj > 0.0 && simplex_haslower(bk)) {
      x = prob->blx[j];
      sk = ZLM_SK_LOW;
      lo = cj;
    } else if (cj < 0.0 && simplex_hasupper(bk)) {
      x = prob->bux[j];
      sk = ZLM_SK_UPR;
      up = -cj;
    } else if (cj == 0.0) {
      x = bk == ZLM_BK_LO ? prob->blx[j] : (bk == ZLM_BK_FR ? 0.0 : prob->bux[j]);
    } else {
      ray = j;
    }
    if (sol->xx) sol->xx[j] = x;
    if (sol->skx) sol->skx[j] = sk;
    if (sol->slx) sol->slx[j] = lo;
    if (sol->sux) sol->sux[j] = up;
    obj += cj * x;
  }
  sol->prosta = 1;
  sol->solsta = 1;
  sol->primobj = sol->dualobj = obj;
  if (ray < 0) return;
  sol->prosta = 5;
  sol->solsta = 6;
  sol->primobj = sol->dualobj = 0.0;
  if (sol->xx) {
    for (int32_t j = 0; j < n; ++j) sol->xx[j] = 0.0;
    sol->xx[ray] = prob->c[ray] > 0.0 ? -1.0 : 1.0;
  }
  if (sol->skx) sol->skx[ray] = ZLM_SK_SUPBAS;
}

void simplex_optimize(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                      const simplexprobt *prob, int32_t hotstart, simplexsolt *sol)
{
  const int32_t deblev = par->deblev > 0 ? par->deblev : 0;
  sysenv_printbegin(sys, "simplex", 1, deblev);
  stat->trmcode = 0;
  sol->prosta = sol->solsta = 0;
  sol->primobj = sol->dualobj = 0.0;
  if (prob->numcon < 1) {
    simplex_solvenoconstraints(prob, sol);
  } else {
    const int32_t stop = simplex_progress(sys, stat, 50);
    if (stop != 0) {
      stat->trmcode = stop;
    } else {
      try {
        run(sys, par, stat, prob, hotstart, sol);
        // A certificate that came through the driver's scaling, reductions
        // or the dual is judged once more on the problem as given: the
        // engines' test on the scaled copy let through a direction that
        // moved a row of the problem towards its bound by 1.48 times its
        // slope, and presolve's postsolved Farkas vectors had values over
        // the bounds down to -7e9. One that fails leaves no answer.
        if (!simplex_certificateholds(sys, prob, sol)) {
          sol->prosta = sol->solsta = 0;
          if (stat->trmcode == 0) stat->trmcode = 7;
        }
      } catch (const std::bad_alloc &) {
        sol->prosta = sol->solsta = 0;
        stat->trmcode = 1;
      }
      if (deblev >= 1) {
        sysenv_printf(sys, "%d: Back from simplex resp: %d prosta: %d solsta: %d\n", __LINE__,
                      stat->trmcode, sol->prosta, sol->solsta);
        // Whether the basis handed back factors (its keys, quietly).
        bool factored = false;
        if (sol->skc && sol->skx) factor_keys(sys, par, prob, sol->skc, sol->skx, 0, &factored);
        sysenv_printf(sys, "%d: LU isfactored: %s\n", __LINE__, factored ? "YES" : "NO");
      }
    }
  }
  const int32_t last = simplex_progress(sys, stat, 51);
  if (stat->trmcode == 0) stat->trmcode = last;
  sysenv_printend(sys, "simplex", 1, deblev, nullptr);
}
