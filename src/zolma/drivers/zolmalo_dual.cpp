// The dual path of the LO driver: forming the dual of the top level's
// presolved problem as a new level (loaded as the minimization of the
// negated dual objective and presolved once more), and mapping a level's
// solution to the level below: undualizing through the dualizer, or plain
// postsolve for a re-presolved level.
// With the solve form free the form is chosen on the task's pattern.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "cpub/osutil.h"
#include "cpub/sysenv.h"
#include "lo/dualizelo.h"
#include "lo/presolvedlo.h"
#include "zolma.h"
#include "zolma/drivers/zolmalo.h"
#include "zolma/drivers/zolmalo_private.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/zolmaa.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmatask.h"

namespace {

// Copies the top level's presolved problem into the dual record.
void copyproblem(const presolvedlo *plo, lodual &d)
{
  const int32_t m = presolvedlo_getnumcon(plo), n = presolvedlo_getnumvar(plo);
  const int64_t nnz = presolvedlo_getnumanz(plo);
  d.b.resize(m);
  for (int32_t i = 0; i < m; ++i) d.b[i] = presolvedlo_getb(plo, i);
  d.c.resize(n);
  d.blx.resize(n);
  d.bux.resize(n);
  d.colnz.resize(n);
  d.colptr.resize(n);
  d.sub.resize(nnz + 1);
  d.val.resize(nnz + 1);
  int64_t at = 0;
  for (int32_t j = 0; j < n; ++j) {
    d.c[j] = presolvedlo_getc(plo, j);
    d.blx[j] = presolvedlo_getblx(plo, j);
    d.bux[j] = presolvedlo_getbux(plo, j);
    int32_t cnt = 0;
    presolvedlo_getcol(plo, j, &cnt, d.sub.data() + at, d.val.data() + at);
    d.colnz[j] = cnt;
    d.colptr[j] = at;
    at += cnt;
  }
  dualizelo_problem &p = d.problem;
  p.numcon = m;
  p.numvar = n;
  p.c = d.c.data();
  p.cfix = presolvedlo_getcfix(plo);
  p.acolnz = d.colnz.data();
  p.acolptr = d.colptr.data();
  p.acolsub = d.sub.data();
  p.acolval = d.val.data();
  p.blc = p.buc = d.b.data();
  p.blx = d.blx.data();
  p.bux = d.bux.data();
}

// Loads the dual (rows: the dual constraints, columns: the dual variables)
// into plo as the minimization of the negated dual objective.
int32_t loaddual(sysenvt *sys, const lodual &d, presolvedlo *plo)
{
  const dualizelo *dlo = d.dlo;
  const std::vector<int32_t> &colnz = d.colnz;
  const int32_t rows = dualizelo_getncondual(dlo), cols = dualizelo_getnvardual(dlo);
  int64_t nnz = 0;
  dualizelo_getnumanz(dlo, &nnz);
  std::vector<double> c(cols), bl(cols), bu(cols), rhs(rows);
  dualizelo_getcslice(dlo, 0, cols, c.data());
  dualizelo_getvarboundslice(dlo, 0, cols, bl.data(), bu.data());
  double cfix = 0.0;
  dualizelo_getcfix(dlo, &cfix);
  // Rows to columns, one row at a time through a buffer of its own: a
  // first pass counts each column's entries, a second places them, so
  // that no row-wise copy of the dual's matrix is kept beside the
  // column-wise one. A dual row holds at most two entries per entry of its
  // primal column and one per bound of the primal variable.
  int32_t longest = 0;
  for (int32_t cnt : colnz) longest = std::max(longest, cnt);
  const size_t room = 2 * static_cast<size_t>(longest) + 3;
  std::vector<int32_t> rsub(room);
  std::vector<double> rval(room);
  std::vector<int64_t> colptr(cols + 1, 0);
  for (int32_t r = 0; r < rows; ++r) {
    double lo = 0.0, up = 0.0;
    int32_t nz = 0;
    dualizelo_getrow(dlo, r, &lo, &nz, rsub.data(), rval.data(), &up);
    rhs[r] = lo;
    for (int32_t k = 0; k < nz; ++k) ++colptr[rsub[k] + 1];
  }
  for (int32_t j = 0; j < cols; ++j) colptr[j + 1] += colptr[j];
  const int64_t at = colptr[cols];
  SYSENV_ASSERT(sys, at == nnz);
  std::vector<int32_t> csub(at + 1);
  std::vector<double> cval(at + 1);
  std::vector<int64_t> pos(colptr.begin(), colptr.end() - 1);
  for (int32_t r = 0; r < rows; ++r) {
    double lo = 0.0, up = 0.0;
    int32_t nz = 0;
    dualizelo_getrow(dlo, r, &lo, &nz, rsub.data(), rval.data(), &up);
    for (int32_t k = 0; k < nz; ++k) {
      csub[pos[rsub[k]]] = r;
      cval[pos[rsub[k]]++] = rval[k];
    }
  }
  int32_t res = 0;
  for (int32_t r = 0; r < rows && res == 0; ++r) res = presolvedlo_appendrhs(plo, rhs[r]);
  for (int32_t j = 0; j < cols && res == 0; ++j)
    res = presolvedlo_appendcol(plo, -c[j], static_cast<int32_t>(colptr[j + 1] - colptr[j]),
                                csub.data() + colptr[j], cval.data() + colptr[j], bl[j], bu[j]);
  if (res == 0) res = presolvedlo_putcfix(plo, -cfix);
  return res;
}

// The interior point run on the dual meets its rows, the reduced costs of
// the problem below, to a residual of the size of its tolerance: a column
// j of the problem below leaves c_j − a_jᵀy − slx_j + sux_j of that size.
// On a row's slack that is no longer the column's alone: the row's duals
// go back to the task as the slack's bound duals slx − sux, not as y, and
// the residual enters every column of the row times its entry. A slack
// residual of 7.6e-13 on a row with entries of 3.4e7 grew a column's 1.9e-6
// to 3.5e-5 on the task. Nor is a column of more entries safe: postsolve
// below hands its residual on. The undo of a doubleton block meets the
// substituted column's equation through the block row's dual and leaves
// the residual with the root column, which may be a row's slack that
// carried the substituted column's entries: a residual of 3.7e-9 there
// came back to the task as a reduced cost of 1.05e-4 on a column with an
// entry of 28672 in that row.
//
// So the bound duals of a column absorb its residual: the dual of the
// bound on the wrong side gives way as far as it stays nonnegative, the
// dual on the right side takes the rest. A column of one entry, a slack
// already, takes the rest on an infinite side too (a dual on a missing
// bound is a dual violation of the residual's own size, where the residual
// on the row would have been that size times the row's entries); a longer
// column only on a finite side, the rest staying its residual. A change
// moves the dual objective by the finite bounds: the columns of one entry
// come first, then the others by the complementarity their change adds
// (the dual added times the distance to its bound, next to nothing for a
// column at the bound, less than nothing where a dual gives way), each
// taken while the gap left stays within the gap tolerance, or no wider
// than the gap before. The dual record keeps every column's entries for
// this.
bool fixedcolumn(const lodual &d, int32_t j)
{
  constexpr double inf = std::numeric_limits<double>::infinity();
  return d.blx[j] > -inf && d.bux[j] < inf && d.blx[j] == d.bux[j];
}

struct dualshift {
  int32_t j;
  bool single;
  double dl, du, moved, cost;
};

void balanceresiduals(zlmtaskt *task, const lodual &d, losolt &out)
{
  const dualizelo_problem &p = d.problem;
  double pobj = p.cfix, dobj = p.cfix;
  for (int32_t i = 0; i < p.numcon; ++i) dobj += d.b[i] * out.y[i];
  std::vector<dualshift> shifts;
  for (int32_t j = 0; j < p.numvar; ++j) {
    const double x = out.xx[j], sl = out.slx[j], su = out.sux[j];
    pobj += p.c[j] * x;
    const bool haslo = std::isfinite(d.blx[j]), hasup = std::isfinite(d.bux[j]);
    if (haslo) dobj += d.blx[j] * sl;
    if (hasup) dobj -= d.bux[j] * su;
    const int32_t nz = d.colnz[j];
    if (fixedcolumn(d, j) || nz == 0) continue;
    double r = p.c[j] - sl + su;
    for (int64_t e = d.colptr[j]; e < d.colptr[j] + nz; ++e) r -= d.val[e] * out.y[d.sub[e]];
    const bool anyside = nz == 1;
    dualshift s{j, anyside, 0.0, 0.0, 0.0, 0.0};
    if (r > 0.0) {
      s.du = -std::fmin(std::fmax(su, 0.0), r);
      if (haslo || anyside) s.dl = r + s.du;
    } else if (r < 0.0) {
      s.dl = -std::fmin(std::fmax(sl, 0.0), -r);
      if (hasup || anyside) s.du = s.dl - r;
    }
    if (s.dl == 0.0 && s.du == 0.0) continue;
    if (s.dl != 0.0 && haslo) {
      s.moved += s.dl * d.blx[j];
      s.cost += s.dl * (x - d.blx[j]);
    }
    if (s.du != 0.0 && hasup) {
      s.moved -= s.du * d.bux[j];
      s.cost += s.du * (d.bux[j] - x);
    }
    shifts.push_back(s);
  }
  std::stable_sort(shifts.begin(), shifts.end(), [](const dualshift &a, const dualshift &b) {
    return a.single != b.single ? a.single : a.cost < b.cost;
  });
  const double tolgap = zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_REL_GAP);
  const double limit = std::fmax(std::fabs(pobj - dobj), tolgap * std::fmax(1.0, std::fabs(pobj)));
  double diff = pobj - dobj;
  for (const dualshift &s : shifts) {
    // NaN leaves the column as it is.
    if (!(std::fabs(diff - s.moved) <= limit)) continue;
    diff -= s.moved;
    out.slx[s.j] += s.dl;
    out.sux[s.j] += s.du;
  }
}

int32_t formdual(zlmtaskt *task, lodrivert &ctx)
{
  lolevelt &below = ctx.top();
  auto d = std::make_unique<lodual>();
  copyproblem(below.plo, *d);
  d->dlo = dualizelo_create(task->sys, task->math, &d->problem);
  if (!d->dlo) return resreport_err_space(__FILE__, __LINE__, task);
  int64_t nnz = 0;
  dualizelo_getnumanz(d->dlo, &nnz);
  presolvedlo *plo =
      presolvedlo_create(task->sys, task->bufa, task->bufb, task->math,
                         dualizelo_getncondual(d->dlo), dualizelo_getnvardual(d->dlo), nnz);
  SYSENV_ASSERT(task->sys, ctx.numlevels < LO_MAX_LEVELS);
  lolevelt &level = ctx.levels[ctx.numlevels++];
  level.sign = -below.sign;
  level.dualized = !below.dualized;
  level.solved = 0;
  level.kind = LO_LEVEL_DUAL;
  level.plo = plo;
  level.dual = std::move(d);
  if (!plo) return resreport_err_space(__FILE__, __LINE__, task);
  const int32_t r = lo_presolvedlo_code(__LINE__, task, loaddual(task->sys, *level.dual, plo));
  if (r != ZLM_RES_OK) return r;
  lo_presolve_settings(task, plo, 1, 1);
  if (ctx.noreduce) presolvedlo_putipar(plo, PRESOLVEDLO_IPAR_MAX_NUM_REDUCTIONS, 0);
  int32_t dual = 0, fold = 0;
  const int32_t p = lo_presolve_level(task, level, &dual, &fold);
  SYSENV_ASSERT(task->sys, dual == 0);
  SYSENV_ASSERT(task->sys, fold == 0);
  return p;
}

int32_t undualize(zlmtaskt *task, lolevelt &level, int32_t is_basic, losolt &out)
{
  const int64_t t = osutil_now();
  lo_logcallbackcode(task, ZLM_CALLBACK_BEGIN_UNDUALIZING);
  const dualizelo *dlo = level.dual->dlo;
  const int32_t rows = dualizelo_getncondual(dlo), cols = dualizelo_getnvardual(dlo);
  losolt dual;
  dual.resize(rows, cols);
  const losolt &in = (is_basic ? level.bas : level.itr).sol;
  int32_t r = presolvedlo_postsolve(
      level.plo, is_basic, in.status, in.con_act_sta.data(), in.var_act_sta.data(), in.xx.data(),
      in.y.data(), in.slx.data(), in.sux.data(), &dual.status, dual.con_act_sta.data(),
      dual.var_act_sta.data(), dual.xx.data(), dual.y.data(), dual.slx.data(), dual.sux.data());
  r = lo_presolvedlo_code(__LINE__, task, r);
  if (r == ZLM_RES_OK) {
    // The loaded problem minimized the negated dual objective: its row
    // duals are the negated multipliers of the dual constraints.
    std::vector<double> lower(rows), upper(rows);
    for (int32_t i = 0; i < rows; ++i) {
      lower[i] = -std::max(dual.y[i], 0.0);
      upper[i] = -std::max(-dual.y[i], 0.0);
    }
    // An unfinished solution's statuses may name bounds of the reduced
    // problem only; the dual problem's own bounds decide. A basic
    // certificate's nonbasic multiplier off its bound is the ray's entering
    // one, which moves along the ray from its bound: it is nonbasic at that
    // bound, so that its column or row in the problem below is basic in
    // the certificate's basis (taken as active there, the basis lacked that
    // one basic entry).
    if (dual.status != LO_SOL_STA_OPTIMAL) {
      const bool ray = is_basic && (dual.status == LO_SOL_STA_PRIM_INFEAS_CER ||
                                    dual.status == LO_SOL_STA_DUAL_INFEAS_CER);
      std::vector<double> bl(cols), bu(cols);
      dualizelo_getvarboundslice(dlo, 0, cols, bl.data(), bu.data());
      for (int32_t j = 0; j < cols; ++j) {
        int32_t &st = dual.var_act_sta[j];
        if (st == LO_ACT_STA_BASIC) continue;
        st = lo_boundstatus(bl[j], bu[j],
                            ray && st == LO_ACT_STA_PRIMAL_INTERIOR ? LO_ACT_STA_ON_LOW : st,
                            dual.xx[j]);
      }
    }
    dualizelo_sol sol;
    sol.is_basic = is_basic;
    sol.solsta = dual.status;
    sol.con_act_status = dual.con_act_sta.data();
    sol.var_act_status = dual.var_act_sta.data();
    sol.xx = dual.xx.data();
    sol.slc = lower.data();
    sol.suc = upper.data();
    const int32_t s = dualizelo_soltoprimal(level.dual->dlo, &sol);
    if (s == 1) r = resreport_err_space(__FILE__, __LINE__, task);
    if (r == ZLM_RES_OK) {
      const dualizelo_problem &p = level.dual->problem;
      std::vector<double> slc(p.numcon), suc(p.numcon);
      out.resize(p.numcon, p.numvar);
      dualizelo_sol primal;
      primal.con_act_status = out.con_act_sta.data();
      primal.var_act_status = out.var_act_sta.data();
      primal.xx = out.xx.data();
      primal.slc = slc.data();
      primal.suc = suc.data();
      primal.slx = out.slx.data();
      primal.sux = out.sux.data();
      if (dualizelo_getprimalsol(level.dual->dlo, &primal) != 0)
        sysenv_fatal(task->sys, __FILE__, __LINE__, "No solution to primal\n");
      out.status = primal.solsta;
      for (int32_t i = 0; i < p.numcon; ++i) out.y[i] = slc[i] - suc[i];
      if (!is_basic && out.status == LO_SOL_STA_OPTIMAL) balanceresiduals(task, *level.dual, out);
    }
  }
  task->dinfprivate[ZOLMA_PDINF_CURRENT_UNDUALIZER_TIME] = osutil_tickstosec(osutil_elapsed(t));
  lo_logcallbackcode(task, ZLM_CALLBACK_END_UNDUALIZING);
  return r;
}

// The choice of form for the solve form free, made on the task's own
// pattern: free column singletons and row singletons are eliminated, then
// the shape of what is left decides, or else an estimate of the fill of
// A·Aᵀ (pairs of nonzeros sharing a column) against that of Aᵀ·A (pairs
// sharing a row) after the densest rows and columns are set aside.
struct formpattern {
  int32_t m = 0, n = 0;
  std::vector<int64_t> cptr, rptr;
  std::vector<int32_t> csub, rsub;
  std::vector<int32_t> count;    // columns 0..n−1, rows n..n+m−1
  std::vector<uint8_t> removed;  // same numbering
  std::vector<uint8_t> kind;     // finite bounds of each column
};

int32_t readpattern(zlmtaskt *task, formpattern &f)
{
  const int32_t m = f.m, n = f.n;
  f.cptr.assign(n + 1, 0);
  for (int32_t j = 0; j < n; ++j) {
    int32_t nz = 0;
    if (const int32_t r = zolmaa_getcolnumnz(task, j, &nz)) return r;
    f.cptr[j + 1] = f.cptr[j] + nz;
  }
  // The pattern alone: the values are not read.
  f.csub.assign(f.cptr[n] + 1, 0);
  for (int32_t j = 0; j < n; ++j) {
    int32_t nz = 0;
    if (const int32_t r = zolmaa_getcol(task, j, &nz, f.csub.data() + f.cptr[j], nullptr)) return r;
  }
  f.rptr.assign(m + 1, 0);
  for (int64_t k = 0; k < f.cptr[n]; ++k) ++f.rptr[f.csub[k] + 1];
  for (int32_t i = 0; i < m; ++i) f.rptr[i + 1] += f.rptr[i];
  f.rsub.assign(f.rptr[m] + 1, 0);
  std::vector<int64_t> at(f.rptr.begin(), f.rptr.end() - 1);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t k = f.cptr[j]; k < f.cptr[j + 1]; ++k) f.rsub[at[f.csub[k]]++] = j;
  return ZLM_RES_OK;
}

// Removes free column singletons with their rows and row singletons with
// their columns, repeatedly.
void eliminatesingletons(zlmtaskt *task, formpattern &f)
{
  const int32_t m = f.m, n = f.n;
  std::vector<int32_t> rows, cols;
  for (int32_t i = 0; i < m; ++i)
    if (f.count[n + i] == 1) rows.push_back(i);
  for (int32_t j = 0; j < n; ++j)
    if (!f.removed[j] && f.count[j] == 1 && f.kind[j] == 0) cols.push_back(j);
  while (!rows.empty() || !cols.empty()) {
    while (!cols.empty()) {
      const int32_t j = cols.back();
      cols.pop_back();
      if (f.removed[j] || f.kind[j] != 0 || f.count[j] != 1) continue;
      int32_t i = -1;
      for (int64_t k = f.cptr[j]; k < f.cptr[j + 1] && i < 0; ++k)
        if (!f.removed[n + f.csub[k]]) i = f.csub[k];
      SYSENV_ASSERT(task->sys, i >= 0);
      for (int64_t k = f.rptr[i]; k < f.rptr[i + 1]; ++k) {
        const int32_t q = f.rsub[k];
        if (f.removed[q]) continue;
        --f.count[n + i];
        if (--f.count[q] == 1 && f.kind[q] == 0) cols.push_back(q);
      }
      SYSENV_ASSERT(task->sys, f.count[n + i] == 0 && f.count[j] == 0);
      f.removed[n + i] = f.removed[j] = 1;
    }
    while (!rows.empty()) {
      const int32_t i = rows.back();
      rows.pop_back();
      if (f.removed[n + i]) continue;
      SYSENV_ASSERT(task->sys, f.count[n + i] < 2);
      if (f.count[n + i] == 1) {
        int32_t j = -1;
        for (int64_t k = f.rptr[i]; k < f.rptr[i + 1] && j < 0; ++k)
          if (!f.removed[f.rsub[k]]) j = f.rsub[k];
        SYSENV_ASSERT(task->sys, j >= 0);
        f.removed[j] = 1;
        for (int64_t k = f.cptr[j]; k < f.cptr[j + 1]; ++k) {
          const int32_t q = f.csub[k];
          if (f.removed[n + q]) continue;
          --f.count[j];
          if (--f.count[n + q] == 1) rows.push_back(q);
        }
        if (f.count[j] != 0 || f.count[n + i] != 0)
          sysenv_fatal(task->sys, __FILE__, __LINE__, "nzc[%d]: %d nzr[%d]: %d", j, f.count[j], i,
                       f.count[n + i]);
      }
      f.removed[n + i] = 1;
    }
  }
}

int64_t log2ceil(int64_t x)
{
  int64_t k = 0;
  while ((int64_t{1} << k) < x) ++k;
  return x < 2 ? 0 : k;
}

// The fill decision on what the elimination left.
bool dualbyfill(zlmtaskt *task, formpattern &f, int64_t np, int64_t mp)
{
  const int32_t m = f.m, n = f.n, nodes = m + n;
  std::vector<int32_t> head(nodes + 1, -1), next(nodes, -1), lost(nodes, 0);
  int64_t N = 0, Z = 0;
  auto insert = [&](int32_t v, int32_t k) {
    next[v] = head[k];
    head[k] = v;
  };
  for (int32_t v = 0; v < nodes; ++v) {
    if (f.removed[v]) continue;
    insert(v, f.count[v]);
    ++N;
    if (v < n) Z += f.count[v];
  }
  int64_t g = 0, fr = 0;
  int32_t kept = 1;
  auto partners = [&](int32_t v, auto fn) {
    if (v < n) {
      for (int64_t k = f.cptr[v]; k < f.cptr[v + 1]; ++k) fn(n + f.csub[k]);
    } else {
      for (int64_t k = f.rptr[v - n]; k < f.rptr[v - n + 1]; ++k) fn(f.rsub[k]);
    }
  };
  bool stop = false;
  for (int32_t k = nodes; k >= 2 && !stop; --k) {
    kept = k;
    while (head[k] >= 0) {
      const int32_t v = head[k];
      const int32_t d = f.count[v] - lost[v];
      if (d > k) sysenv_fatal(task->sys, __FILE__, __LINE__, "k: %d d: %d", k, d);
      head[k] = next[v];
      if (d < k) {
        insert(v, d);
        continue;
      }
      const int64_t left = N - g - fr;
      if (int64_t{k} * left >= 5 * left * log2ceil(left) + 2 * Z) {
        f.removed[v] = 2;
        (v < n ? g : fr) += 1;
        partners(v, [&](int32_t q) {
          if (f.removed[q]) return;
          ++lost[q];
          --Z;
        });
        continue;
      }
      insert(v, k);
      stop = true;
      break;
    }
    if (k == 2 && !stop) kept = 1;
  }
  int64_t P = g * (g - 1) / 2, D = fr * (fr - 1) / 2, maxc = 0, maxr = 0;
  for (int32_t i = 0; i < m; ++i)
    if (!f.removed[n + i]) P += lost[n + i];
  for (int32_t j = 0; j < n; ++j)
    if (!f.removed[j]) D += lost[j];
  for (int32_t k = kept; k >= 1; --k) {
    for (int32_t v = head[k]; v >= 0; v = next[v]) {
      const int64_t d = f.count[v] - lost[v];
      if (v < n) {
        P += d * (d - 1) / 2;
        maxc = std::max(maxc, d);
      } else {
        D += d * (d - 1) / 2;
        maxr = std::max(maxr, d);
      }
    }
  }
  if (5 * D < 4 * P) return true;
  if (4 * D < 5 * P && maxr < maxc / 2 && fr <= g) return true;
  return 5 * maxr < 4 * maxc && 5 * np <= 4 * mp;
}

// True when the solve form free chooses the dual; an error code in *r.
bool choosedual(zlmtaskt *task, int32_t *r)
{
  *r = ZLM_RES_OK;
  formpattern f;
  f.m = task->numcon;
  f.n = task->numvar;
  if (f.m == 0 || f.n == 0) return false;
  if ((*r = readpattern(task, f)) != ZLM_RES_OK) return false;
  const int32_t m = f.m, n = f.n;
  f.count.assign(m + n, 0);
  f.removed.assign(m + n, 0);
  f.kind.assign(n, 0);
  for (int32_t j = 0; j < n; ++j) {
    if (f.cptr[j + 1] == f.cptr[j]) f.removed[j] = 1;
    const int32_t bk = task->bkx[j];
    f.kind[j] = bk == ZLM_BK_FR ? 0 : (bk == ZLM_BK_LO || bk == ZLM_BK_UP ? 1 : 2);
  }
  for (int32_t j = 0; j < n; ++j) {
    if (f.removed[j]) continue;
    for (int64_t k = f.cptr[j]; k < f.cptr[j + 1]; ++k) {
      ++f.count[j];
      ++f.count[n + f.csub[k]];
    }
  }
  eliminatesingletons(task, f);
  for (int32_t v = 0; v < m + n; ++v)
    if (f.count[v] == 0) f.removed[v] = 1;
  int64_t mp = 0, np = 0;
  for (int32_t i = 0; i < m; ++i) mp += !f.removed[n + i];
  for (int32_t j = 0; j < n; ++j) np += !f.removed[j] && (f.count[j] > 1 || f.kind[j] == 2);
  if (mp < np / 4) return false;
  if (np < mp / 4) return true;
  return dualbyfill(task, f, np, mp);
}

}  // namespace

void lo_freedual(zlmtaskt *, std::unique_ptr<lodual> &rec) { rec.reset(); }

int32_t lo_dualize(zlmtaskt *task, int32_t solveform, lodrivert &ctx)
{
  SYSENV_ASSERT(task->sys, ctx.numlevels > 0);
  if (ctx.top().solved || solveform == ZLM_SOLVE_PRIMAL) return ZLM_RES_OK;
  const int64_t t = osutil_now();
  lo_logcallbackcode(task, ZLM_CALLBACK_BEGIN_DUALIZER);
  int32_t r = ZLM_RES_OK;
  try {
    bool dual = solveform == ZLM_SOLVE_DUAL;
    if (solveform == ZLM_SOLVE_FREE) dual = choosedual(task, &r);
    if (r == ZLM_RES_OK && dual) r = formdual(task, ctx);
  } catch (const std::bad_alloc &) {
    r = resreport_err_space(__FILE__, __LINE__, task);
  }
  task->dinfprivate[ZOLMA_PDINF_CURRENT_DUALIZER_TIME] = osutil_tickstosec(osutil_elapsed(t));
  lo_logcallbackcode(task, ZLM_CALLBACK_END_DUALIZER);
  return r;
}

int32_t lo_mapsolution(zlmtaskt *task, lolevelt &level, int32_t is_basic, losolt &out)
{
  switch (level.kind) {
  case LO_LEVEL_DUAL: return undualize(task, level, is_basic, out);
  case LO_LEVEL_FOLDED: return lo_unfoldsolution(task, level, is_basic, out);
  case LO_LEVEL_REPRESOLVED: {
    const losolt &in = (is_basic ? level.bas : level.itr).sol;
    out.resize(presolvedlo_getnumappendedcon(level.plo), presolvedlo_getnumappendedvar(level.plo));
    const int32_t r = presolvedlo_postsolve(
        level.plo, is_basic, in.status, in.con_act_sta.data(), in.var_act_sta.data(), in.xx.data(),
        in.y.data(), in.slx.data(), in.sux.data(), &out.status, out.con_act_sta.data(),
        out.var_act_sta.data(), out.xx.data(), out.y.data(), out.slx.data(), out.sux.data());
    return lo_presolvedlo_code(__LINE__, task, r);
  }
  default: SYSENV_ASSERT(task->sys, false); return ZLM_RES_OK;
  }
}
