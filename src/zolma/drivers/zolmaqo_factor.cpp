// Factorization of the quadratic terms of a task: Q = F^T F for a symmetric
// Q given by triplets of one triangle. A diagonal Q is factorized directly;
// any other goes through the supernodal sparse Cholesky object after a
// symmetric scaling that brings its diagonal to at most 1.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "cpub/cotton.h"
#include "cpub/sysenv.h"
#include "math/mathenv.h"
#include "math/spchol/spchol.h"
#include "zolma.h"
#include "zolma/drivers/zolmaqo.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

void free_values(mathenvt *menv, double **values)
{
  if (!*values) return;
  void *block = *values;
  menv->k.freebuf(menv, __FILE__, __LINE__, &block);
  *values = nullptr;
}

// Numbers the distinct variables of the triplets 0..m-1 in order of first
// appearance (the smaller index of a triplet before the larger); the map
// receives position + 1 and var the variable of each position.
int32_t number_variables(qofactort *f, int64_t nnz, const int32_t *subi, const int32_t *subj,
                         std::vector<int32_t> &var)
{
  int32_t m = 0;
  for (int64_t k = 0; k < nnz; ++k) {
    const int32_t a = std::min(subi[k], subj[k]), b = std::max(subi[k], subj[k]);
    for (const int32_t v : {a, b}) {
      if (f->map[v] != 0) continue;
      var.push_back(v);
      f->map[v] = ++m;
    }
  }
  return m;
}

void clear_map(qofactort *f, const std::vector<int32_t> &var)
{
  for (const int32_t v : var) f->map[v] = 0;
}

int32_t factor_diagonal(qofactort *f, double psdtol, int64_t nnz, const int32_t *subi,
                        const double *val, int32_t *ispsd, double *maxpert)
{
  zlmtaskt *task = f->task;
  std::vector<int32_t> var;
  var.reserve(static_cast<size_t>(nnz));
  number_variables(f, nnz, subi, subi, var);
  const int32_t m = static_cast<int32_t>(var.size());
  if (const int32_t r = zolmaqo_reservefactor(task, f, m)) {
    clear_map(f, var);
    return r;
  }
  // The value of a row is that of its first triplet.
  std::vector<double> d(static_cast<size_t>(m), 0.0);
  std::vector<char> seen(static_cast<size_t>(m), 0);
  for (int64_t k = 0; k < nnz; ++k) {
    const int32_t p = f->map[subi[k]] - 1;
    if (seen[p]) continue;
    seen[p] = 1;
    d[p] = val[k];
  }
  clear_map(f, var);
  *ispsd = 1;
  f->numrows = m;
  f->rowptr[0] = 0;
  for (int32_t k = 0; k < m && *ispsd == 1; ++k) {
    f->rowvar[k] = var[k];
    if (d[k] < -psdtol * std::max(std::fabs(d[k]), 1.0)) {
      *ispsd = 0;
      break;
    }
    const double p = d[k] <= 0.0 ? -d[k] : 0.0;
    f->colidx[k] = var[k];
    f->values[k] = std::sqrt(d[k] + p);
    if (std::isnan(*maxpert) || p > *maxpert) *maxpert = p;
    f->rowptr[k + 1] = k + 1;
  }
  return 0;
}

int32_t factor_general(qofactort *f, double psdtol, double droptol, int64_t nnz,
                       const int32_t *subi, const int32_t *subj, const double *val,
                       int32_t *ispsd, double *maxpert)
{
  zlmtaskt *task = f->task;
  spcholt *chol = f->chol;
  const int32_t n = f->n;
  std::vector<int32_t> var;
  var.reserve(static_cast<size_t>(std::min<int64_t>(2 * nnz, n)));
  const int32_t m = number_variables(f, nnz, subi, subj, var);
  if (m > n) zolmasys_fatalstop(task, __FILE__, __LINE__, "numrow: %d maxnumvar: %d", m, n);
  // Positions of the triplets' ends.
  std::vector<int32_t> pi(static_cast<size_t>(nnz)), pj(static_cast<size_t>(nnz));
  for (int64_t k = 0; k < nnz; ++k) {
    pi[k] = f->map[subi[k]] - 1;
    pj[k] = f->map[subj[k]] - 1;
  }
  clear_map(f, var);

  // Full symmetric adjacency with every position in its own list.
  std::vector<int32_t> cnt(static_cast<size_t>(m), 1);
  for (int64_t k = 0; k < nnz; ++k)
    if (pi[k] != pj[k]) {
      ++cnt[pi[k]];
      ++cnt[pj[k]];
    }
  std::vector<int64_t> start(static_cast<size_t>(m) + 1, 0);
  for (int32_t k = 0; k < m; ++k) start[k + 1] = start[k] + cnt[k];
  std::vector<int32_t> adj(static_cast<size_t>(start[m]));
  std::fill(cnt.begin(), cnt.end(), 0);
  for (int32_t k = 0; k < m; ++k) adj[start[k] + cnt[k]++] = k;
  for (int64_t k = 0; k < nnz; ++k)
    if (pi[k] != pj[k]) {
      adj[start[pi[k]] + cnt[pi[k]]++] = pj[k];
      adj[start[pj[k]] + cnt[pj[k]]++] = pi[k];
    }

  std::vector<int32_t> perm(static_cast<size_t>(m)), width(static_cast<size_t>(m)),
      panelrows(static_cast<size_t>(m)), toend(static_cast<size_t>(m)),
      blockfirst(static_cast<size_t>(m) + 1), blockparent(static_cast<size_t>(m));
  int32_t npanels = 0, nblocks = 0;
  int32_t status = chol->ops.order(chol, f->pool, 4, 0, m, 0, cnt.data(), start.data(),
                                   adj.data(), perm.data(), &npanels, width.data(),
                                   panelrows.data(), toend.data(), &nblocks, blockfirst.data(),
                                   blockparent.data());
  if (const int32_t r = zolmaqo_cholresult(task, status)) return r;

  // inv: position -> elimination position.
  std::vector<int32_t> inv(static_cast<size_t>(m));
  for (int32_t k = 0; k < m; ++k) inv[perm[k]] = k;

  // Symbolic analysis on the later neighbours in elimination order.
  {
    std::vector<int32_t> ucnt(static_cast<size_t>(m), 0);
    std::vector<int64_t> ustart(static_cast<size_t>(m), 0);
    std::vector<int32_t> uidx;
    uidx.reserve(static_cast<size_t>(start[m]));
    for (int32_t k = 0; k < m; ++k) {
      const int32_t j = perm[k];
      ustart[k] = static_cast<int64_t>(uidx.size());
      for (int64_t t = start[j]; t < start[j] + cnt[j]; ++t)
        if (inv[adj[t]] > k) uidx.push_back(inv[adj[t]]);
      // Duplicate neighbours would be a malformed input; drop them.
      std::sort(uidx.begin() + ustart[k], uidx.end());
      uidx.erase(std::unique(uidx.begin() + ustart[k], uidx.end()), uidx.end());
      ucnt[k] = static_cast<int32_t>(static_cast<int64_t>(uidx.size()) - ustart[k]);
    }
    if (uidx.empty()) uidx.push_back(0);
    status = chol->ops.analyze(chol, m, ucnt.data(), ustart.data(), uidx.data(), npanels,
                               width.data(), panelrows.data(), toend.data(), nblocks,
                               blockfirst.data(), blockparent.data());
    if (const int32_t r = zolmaqo_cholresult(task, status)) return r;
  }

  // Two scalings by elimination position: s_k = max(sqrt|q_kk|, 1), and
  // the diagonal's own, sqrt|q_kk| (1 without a diagonal entry).
  std::vector<double> s(static_cast<size_t>(m), 1.0), own(static_cast<size_t>(m), 1.0);
  std::vector<char> diagonal(static_cast<size_t>(m), 0);
  for (int64_t k = 0; k < nnz; ++k)
    if (pi[k] == pj[k]) {
      s[inv[pi[k]]] = std::max(std::sqrt(std::fabs(val[k])), 1.0);
      if (val[k] != 0.0) own[inv[pi[k]]] = std::sqrt(std::fabs(val[k]));
      diagonal[inv[pi[k]]] = val[k] != 0.0;
    }

  // Rows of the permuted lower triangle, scaled by the scaling in use.
  std::vector<int32_t> lcnt(static_cast<size_t>(m), 0);
  for (int64_t k = 0; k < nnz; ++k) ++lcnt[std::max(inv[pi[k]], inv[pj[k]])];
  std::vector<int64_t> lstart(static_cast<size_t>(m), 0);
  {
    int64_t at = 0;
    for (int32_t k = 0; k < m; ++k) {
      lstart[k] = at;
      at += lcnt[k];
      lcnt[k] = 0;
    }
  }
  std::vector<int32_t> lidx(static_cast<size_t>(std::max<int64_t>(nnz, 1)));
  std::vector<double> lval(static_cast<size_t>(std::max<int64_t>(nnz, 1)));
  const auto scalevalues = [&](const std::vector<double> &sc) {
    std::fill(lcnt.begin(), lcnt.end(), 0);
    for (int64_t k = 0; k < nnz; ++k) {
      const int32_t a = inv[pi[k]], b = inv[pj[k]];
      const int32_t row = std::max(a, b);
      const int64_t t = lstart[row] + lcnt[row]++;
      lidx[t] = std::min(a, b);
      lval[t] = val[k] / (sc[a] * sc[b]);
    }
  };
  chol->ops.putdouparam(chol, SPCHOL_DPAR_PIVOTTOL, psdtol);

  // A singular positive semidefinite matrix has pivots that are zero in
  // exact arithmetic; after the elimination they are rounding errors of
  // either sign, and accepting the positive ones amplifies the errors of
  // the later pivots, so that such a matrix can fail the test although it
  // is semidefinite. A failed factorization is therefore tried once more
  // on the scaled matrix plus psdtol times the identity: it succeeds for
  // every matrix whose scaled form has no eigenvalue below -psdtol (up to
  // rounding), and F^T F = Q + psdtol S^2 then. A matrix that fails again
  // is not positive semidefinite within the tolerance.
  int32_t npert = 0;
  std::vector<double> pert(static_cast<size_t>(m), 0.0);
  double reg = 0.0;
  const auto factorunder = [&](const std::vector<double> &sc) {
    for (reg = 0.0;; reg = psdtol) {
      scalevalues(sc);
      status = chol->ops.loadvalues(chol, 0, lcnt.data(), lstart.data(), lidx.data(), lval.data());
      if (status != 0) return status;
      chol->ops.putdouparam(chol, SPCHOL_DPAR_ABSREG, reg);
      status = chol->ops.factor(chol, f->pool, &npert, pert.data());
      chol->ops.putdouparam(chol, SPCHOL_DPAR_ABSREG, 0.0);
      if (status != SPCHOL_ERR_PIVOT || reg > 0.0 || !(psdtol > 0.0)) return status;
    }
  };
  // The largest addition to a diagonal entry of Q relative to that entry.
  const auto relativelift = [&](const std::vector<double> &sc) {
    double worst = 0.0;
    if (npert >= 1 || reg > 0.0)
      for (int32_t k = 0; k < m; ++k)
        if (diagonal[k])
          worst = std::max(worst, (pert[k] + reg) * (sc[k] / own[k]) * (sc[k] / own[k]));
    return worst;
  };
  // Under s a lifted pivot (or the retry's addition) is absolute on the
  // entries of a small diagonal: a constraint with q_kk of 3e-6 and 4e-7
  // on variables near 121 and -1757 was tightened by 1.5e-4, two hundred
  // times the tolerance of its bound, and its conic form, all but
  // infeasible, sent both interior-point methods towards a ray. Such a
  // factor is made again under the diagonal's own scaling, where every
  // addition is relative to its diagonal entry (F^T F = Q + psdtol diag(Q)
  // at most, a change of psdtol times the diagonal part of the form at any
  // x), and kept when it succeeds with a smaller relative addition.
  const std::vector<double> *scaling = &s;
  status = factorunder(s);
  if (status == SPCHOL_ERR_PIVOT) return 0;
  if (const int32_t r = zolmaqo_cholresult(task, status)) return r;
  if (const double lift = relativelift(s); lift > psdtol) {
    status = factorunder(own);
    if (status == 0 && relativelift(own) < lift) {
      scaling = &own;
    } else {
      if (status != SPCHOL_ERR_PIVOT)
        if (const int32_t r = zolmaqo_cholresult(task, status)) return r;
      status = factorunder(s);
      if (const int32_t r = zolmaqo_cholresult(task, status)) return r;
    }
  }
  *ispsd = 1;
  const std::vector<double> &sc = *scaling;
  if (npert >= 1 || reg > 0.0) {
    double worst = 0.0;
    for (int32_t k = 0; k < m; ++k) {
      const double p = (pert[k] + reg) * sc[k] * sc[k];
      if (p > worst) worst = p;
    }
    *maxpert = worst;
  }

  int32_t np = 0;
  int32_t *pw = nullptr, *prows = nullptr, *rowidx = nullptr;
  int64_t *rowoff = nullptr, *valoff = nullptr;
  double *values = nullptr;
  chol->ops.getstructure(chol, nullptr, &np, &pw, &prows, nullptr, &rowoff, &rowidx, &valoff,
                         &values);
  int64_t size = 0;
  for (int32_t p = 0; p < np; ++p)
    size += static_cast<int64_t>(pw[p]) * prows[p] -
            static_cast<int64_t>(pw[p]) * (pw[p] - 1) / 2;
  if (const int32_t r = zolmaqo_reservefactor(task, f, size)) return r;
  f->numrows = m;
  f->rowptr[0] = 0;
  int64_t entries = 0;
  int32_t row = 0;
  for (int32_t p = 0; p < np; ++p) {
    const int32_t w = pw[p], h = prows[p];
    const int32_t *R = rowidx + rowoff[p];
    const double *V = values + valoff[p];
    for (int32_t c = 0; c < w; ++c, ++row) {
      f->rowvar[row] = var[perm[R[c]]];
      for (int32_t i = c; i < h; ++i) {
        const double v = sc[R[i]] * V[static_cast<int64_t>(i) * w + c];
        if (std::fabs(v) <= droptol) continue;
        f->colidx[entries] = var[perm[R[i]]];
        f->values[entries] = v;
        ++entries;
      }
      f->rowptr[row + 1] = entries;
    }
  }
  zolmasys_assert(task, __FILE__, __LINE__, row == m);
  return 0;
}

}  // namespace

int32_t zolmaqo_cholresult(zlmtaskt *task, int32_t code)
{
  if (code == SPCHOL_OK) return 0;
  if (code == SPCHOL_ERR_SPACE) return resreport_err_space(__FILE__, __LINE__, task);
  zolmasys_assert(task, __FILE__, __LINE__, 0);
  return ZLM_RES_ERR_INTERNAL;
}

int32_t zolmaqo_makefactor(zlmtaskt *task, int32_t n, int64_t maxnnz, qofactort **factor)
{
  *factor = nullptr;
  sysenvt *sys = task->sys;
  qofactort *f = SYSENV_CALLOC(sys, 1, qofactort);
  if (!f) return resreport_err_space(__FILE__, __LINE__, task);
  f->task = task;
  f->pool = task->cotton;
  f->n = n;
  f->maxnnz = maxnnz;
  int32_t status = 0;
  f->chol = spchol_create(sys, task->cotton, task->bufa, task->bufb, task->math, 1, n, 0, &status);
  const size_t nn = static_cast<size_t>(std::max(n, 0));
  f->rowvar = SYSENV_CALLOC(sys, nn + 1, int32_t);
  f->rowptr = SYSENV_CALLOC(sys, nn + 1, int64_t);
  f->map = SYSENV_CALLOC(sys, nn + 1, int32_t);
  if (!f->chol || !f->rowvar || !f->rowptr || !f->map) {
    zolmaqo_freefactor(task, &f);
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  *factor = f;
  return 0;
}

void zolmaqo_freefactor(zlmtaskt *task, qofactort **factor)
{
  qofactort *f = *factor;
  if (!f) return;
  sysenvt *sys = task->sys;
  spchol_free(&f->chol);
  SYSENV_FREE(sys, f->rowvar);
  SYSENV_FREE(sys, f->rowptr);
  SYSENV_FREE(sys, f->map);
  SYSENV_FREE(sys, f->colidx);
  free_values(task->math, &f->values);
  SYSENV_FREE(sys, f);
  *factor = nullptr;
}

int32_t zolmaqo_reservefactor(zlmtaskt *task, qofactort *factor, int64_t count)
{
  if (factor->capacity >= count) return 0;
  int32_t *col = SYSENV_ALLOC(task->sys, count, int32_t);
  double *val = static_cast<double *>(task->math->k.alloc(task->math, __FILE__, __LINE__, count));
  if (!col || !val) {
    SYSENV_FREE(task->sys, col);
    free_values(task->math, &val);
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  SYSENV_FREE(task->sys, factor->colidx);
  free_values(task->math, &factor->values);
  factor->colidx = col;
  factor->values = val;
  factor->capacity = count;
  return 0;
}

void zolmaqo_buildupper(zlmtaskt *, int64_t nnz, const int32_t *subi, const int32_t *subj,
                        const double *val, int32_t npos, const int32_t *pos, int32_t *count,
                        int64_t *ptr, int32_t *col, double *v)
{
  std::fill(count, count + npos, 0);
  for (int64_t k = 0; k < nnz; ++k) ++count[std::min(pos[subi[k]], pos[subj[k]])];
  ptr[0] = 0;
  for (int32_t r = 0; r < npos; ++r) ptr[r + 1] = ptr[r] + count[r];
  std::fill(count, count + npos, 0);
  for (int64_t k = 0; k < nnz; ++k) {
    const int32_t a = pos[subi[k]], b = pos[subj[k]];
    const int32_t r = std::min(a, b);
    const int64_t at = ptr[r] + count[r]++;
    col[at] = std::max(a, b);
    v[at] = val[k];
  }
}

void zolmaqo_getfactor(qofactort *factor, int32_t *numrows, int32_t **rowvar, int64_t **rowptr,
                       int32_t **colidx, double **values)
{
  *numrows = factor->numrows;
  *rowvar = factor->rowvar;
  *rowptr = factor->rowptr;
  *colidx = factor->colidx;
  *values = factor->values;
}

int32_t zolmaqo_factorq(qofactort *factor, double psdtol, double droptol, int32_t dim,
                        int64_t nnz, const int32_t *subi, const int32_t *subj,
                        const double *val, int32_t *ispsd, double *maxpert)
{
  *ispsd = 0;
  *maxpert = 0.0;
  factor->numrows = 0;
  if (dim < 1) return 0;
  zlmtaskt *task = factor->task;
  zolmasys_assert(task, __FILE__, __LINE__, dim <= factor->n && nnz <= factor->maxnnz);
  for (int64_t k = 0; k < nnz; ++k)
    zolmasys_assert(task, __FILE__, __LINE__,
                    subi[k] >= 0 && subi[k] < factor->n && subj[k] >= 0 && subj[k] < factor->n);
  // Without a parallel-loop context of the task, a single-threaded one
  // serves this call.
  cottont *own = nullptr;
  if (!factor->pool) {
    if (const int32_t r = zolmasys_createcotton(task->env, 1, &own)) return r;
    factor->pool = own;
  }
  bool diagonal = true;
  for (int64_t k = 0; k < nnz && diagonal; ++k) diagonal = subi[k] == subj[k];
  int32_t r = 0;
  try {
    r = diagonal ? factor_diagonal(factor, psdtol, nnz, subi, val, ispsd, maxpert)
                 : factor_general(factor, psdtol, droptol, nnz, subi, subj, val, ispsd, maxpert);
  } catch (const std::bad_alloc &) {
    for (int32_t v = 0; v < factor->n; ++v) factor->map[v] = 0;
    r = resreport_err_space(__FILE__, __LINE__, task);
  }
  if (own) {
    factor->pool = nullptr;
    zolmasys_destroycotton(&own);
  }
  if (r != 0) *ispsd = 0;
  return r;
}
