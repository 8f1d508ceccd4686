// The transformation of a task-form linear problem into the simplex
// engine's equality form: sorted columns, detection of parallel columns that
// form one convex piecewise-linear variable, classification of fixed rows
// and columns, entry counts, the engine's row and column numbering, scale
// factors and one crash candidate per engine row.
#include "zolma/drivers/zolmasimng_transform.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cpub/bitvec.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "math/mathenv.h"
#include "zolma.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

void setbit(int32_t *words, int64_t i)
{
  words[i >> 5] = static_cast<int32_t>(static_cast<uint32_t>(words[i >> 5]) | (1u << (i & 31)));
}

bool hot(const int32_t *bits, int32_t count, int32_t i)
{
  return bits && count > 0 && bitvec_get(bits, i);
}

// An item whose range is at most tol counts as fixed (FX, or RA within tol).
bool fixedrange(int32_t bk, double bl, double bu, double tol)
{
  return bk == ZLM_BK_FX || (bk == ZLM_BK_RA && bu - bl <= tol);
}

bool columnsorted(const spmatt *a, int32_t j)
{
  for (int64_t p = a->begin[j] + 1; p < a->end[j]; ++p)
    if (a->index[p] <= a->index[p - 1]) return false;
  return true;
}

// The value of row h in column j (sorted), or 0 with *found clear.
double entry(const spmatt *a, int32_t j, int32_t h, bool *found)
{
  const int32_t *first = a->index + a->begin[j], *last = a->index + a->end[j];
  const int32_t *at = std::lower_bound(first, last, h);
  *found = at != last && *at == h;
  return *found ? a->value[at - a->index] : 0.0;
}

int32_t *bits(zlmtaskt *task, int64_t n)
{
  return SYSENV_CALLOC(task->sys, std::max<int64_t>(bitvec_numwords(n), 1), int32_t);
}

// The parallel-column groups of the candidates: chains in next, each ending
// with end (n + m); heads receives the first member of every chain with at
// least two members.
void findchains(zlmtaskt *task, double tol, int32_t m, int32_t n, const spmatt *a,
                const int32_t *bkx, const double *blx, const double *bux, int32_t *next,
                std::vector<int32_t> &heads)
{
  const int32_t end = n + m;
  std::vector<int32_t> list;
  std::vector<int32_t> rowhead(static_cast<size_t>(m), -1);
  for (int32_t j = n - 1; j >= 0; --j) {
    next[j] = end;
    if (fixedrange(bkx[j], blx[j], bux[j], tol)) continue;
    if (a->end[j] - a->begin[j] == 1) {
      // Single-entry candidates of one row form one chain, in column order.
      const int32_t i = a->index[a->begin[j]];
      next[j] = rowhead[i] < 0 ? end : rowhead[i];
      rowhead[i] = j;
    } else {
      list.push_back(j);
    }
  }
  for (int32_t i = 0; i < m; ++i)
    if (rowhead[i] >= 0 && next[rowhead[i]] != end) heads.push_back(rowhead[i]);
  if (list.size() < 2) return;
  std::reverse(list.begin(), list.end());
  int32_t ngroups = static_cast<int32_t>(list.size());
  // The finder works in the list beyond the candidates: room for every vector.
  list.resize(static_cast<size_t>(n) + 1, n);
  std::vector<int32_t> dupnext(static_cast<size_t>(n) + 1, n);
  std::vector<int32_t> pos(3 * static_cast<size_t>(n) + 1, 0);
  std::vector<int32_t> bucket(static_cast<size_t>(m) + 1, 0);
  std::vector<double> scale(2 * static_cast<size_t>(n) + 1, 0.0);
  spmat_duplicates(1e-15, a, nullptr, &ngroups, list.data(), dupnext.data(), pos.data(),
                   3 * static_cast<int64_t>(n), bucket.data(), m, scale.data(),
                   2 * static_cast<int64_t>(n));
  for (int32_t g = 0; g < ngroups; ++g) {
    const int32_t first = list[g];
    if (first >= n || dupnext[first] >= n) continue;
    for (int32_t k = first; k < n; k = dupnext[k]) next[k] = dupnext[k] >= n ? end : dupnext[k];
    heads.push_back(first);
  }
  (void)task;
}

struct pwlstats {
  int32_t used = 0, variables = 0, maxbreak = 0, minbreak = 0, maxnz = 0, nzreduction = 0;
};

// Cuts the chains into piecewise-linear variables: their members chained in
// piece order (next, ending with n + m), their piece positions 1, 2, ...
// (ppos) and the pivot coefficient of each member (piv).
int32_t makepieces(zlmtaskt *task, double tol, int32_t m, int32_t n, const double *c,
                   const spmatt *a, const int32_t *bkc, const int32_t *bkx, const double *blx,
                   const double *bux, int32_t *next, int32_t *ppos, double *piv)
{
  const int32_t end = n + m;
  std::vector<int32_t> heads;
  findchains(task, tol, m, n, a, bkx, blx, bux, next, heads);
  std::vector<std::vector<int32_t>> chains;
  int32_t potential = 0;
  for (int32_t h : heads) {
    std::vector<int32_t> members;
    for (int32_t k = h; k != end; k = next[k]) members.push_back(k);
    potential += static_cast<int32_t>(members.size());
    chains.push_back(std::move(members));
  }
  std::fill(next, next + end, end);
  pwlstats st;
  std::vector<double> unit(static_cast<size_t>(n + m), 0.0);
  for (std::vector<int32_t> &members : chains) {
    // The pivot row: the largest |a| of the first column (first on ties).
    const int32_t first = members[0];
    int32_t h = -1;
    double best = -1.0;
    for (int64_t p = a->begin[first]; p < a->end[first]; ++p)
      if (std::fabs(a->value[p]) > best) {
        best = std::fabs(a->value[p]);
        h = a->index[p];
      }
    for (int32_t k : members) {
      bool found = true;
      piv[k] = h < 0 ? 1.0 : entry(a, k, h, &found);
      zolmasys_assert(task, __FILE__, __LINE__, found && piv[k] != 0.0);
      unit[k] = c[k] / piv[k];
    }
    std::stable_sort(members.begin(), members.end(),
                     [&](int32_t p, int32_t q) { return unit[p] < unit[q]; });
    const int32_t count = static_cast<int32_t>(members.size());
    int32_t s = 0;
    while (s < count) {
      int32_t t = s;
      for (; t < count; ++t) {
        const int32_t k = members[t];
        const double v = piv[k];
        if (std::fabs(v) > 1000.0) break;
        if (bkx[k] == ZLM_BK_FX || bkx[k] == ZLM_BK_RA) continue;
        if (t == 0) {
          // Only the very first piece may be unbounded towards lower values.
          if ((bkx[k] == ZLM_BK_UP && v > 0.0) || (bkx[k] == ZLM_BK_LO && v < 0.0)) continue;
          break;
        }
        // A piece unbounded towards higher values closes the variable.
        if ((bkx[k] == ZLM_BK_LO && v > 0.0) || (bkx[k] == ZLM_BK_UP && v < 0.0)) ++t;
        break;
      }
      const int32_t len = t - s;
      if (len < 2) {
        s += 1;
        continue;
      }
      for (int32_t q = 0; q < len; ++q) {
        const int32_t k = members[s + q];
        ppos[k] = q + 1;
        next[k] = q + 1 < len ? members[s + q + 1] : end;
      }
      const int32_t lead = members[s];
      int32_t nz = 0;
      for (int64_t p = a->begin[lead]; p < a->end[lead]; ++p)
        if (bkc[a->index[p]] != ZLM_BK_FR) ++nz;
      st.used += len;
      st.maxbreak = std::max(st.maxbreak, len - 1);
      st.minbreak = st.variables == 0 ? len - 1 : std::min(st.minbreak, len - 1);
      st.variables += 1;
      st.maxnz = std::max(st.maxnz, nz);
      st.nzreduction += nz * (len - 1);
      s = t;
    }
  }
  task->iinfprivate[ZOLMA_PIINF_SIMPLEX_PWL_NUM_POTENTIAL] = potential;
  task->iinfprivate[ZOLMA_PIINF_SIMPLEX_PWL_NUM_USED] = st.used;
  task->iinfprivate[ZOLMA_PIINF_SIMPLEX_PWL_NUM_VARIABLES] = st.variables;
  task->iinfprivate[ZOLMA_PIINF_SIMPLEX_PWL_MAX_NUM_BREAKPOINTS] = st.maxbreak;
  task->iinfprivate[ZOLMA_PIINF_SIMPLEX_PWL_MIN_NUM_BREAKPOINTS] = st.minbreak;
  task->iinfprivate[ZOLMA_PIINF_SIMPLEX_PWL_MAX_NZ] = st.maxnz;
  task->iinfprivate[ZOLMA_PIINF_SIMPLEX_PWL_NZ_REDUCTION] = st.nzreduction;
  return ZLM_RES_OK;
}

}  // namespace

int32_t zolmasimng_transform(zlmtaskt *task, double tol, int32_t m, int32_t n,
                             const double *rowcost, const double *c, spmatt *a, const int32_t *bkc,
                             const double *blc, const double *buc, const int32_t *bkx,
                             const double *blx, const double *bux, const int32_t *hotcon,
                             const int32_t *hotvar, simngtransformt *rec)
{
  (void)rowcost;
  sysenvt *sys = task->sys;
  const int32_t items = n + m;
  rec->numcon = m;
  rec->numvar = n;

  // 1. Every column sorted: twice transposed when one is not.
  bool sorted = true;
  for (int32_t j = 0; j < n && sorted; ++j) sorted = columnsorted(a, j);
  if (!sorted) {
    spmatt *t = nullptr;
    const bool ok = spmat_transpose(a, nullptr, 0, 0, &t) && spmat_transpose(t, nullptr, 0, 1, &a);
    spmat_destroy(&t);
    if (!ok) return resreport_err_space(__FILE__, __LINE__, task);
  }

  // 2. Work arrays: the chains, the piece positions and pivot coefficients.
  std::vector<int32_t> next, ppos;
  std::vector<double> piv;
  try {
    next.assign(static_cast<size_t>(items) + 1, items);
    ppos.assign(static_cast<size_t>(items) + 1, 0);
    piv.assign(static_cast<size_t>(items) + 1, 1.0);
  } catch (const std::bad_alloc &) {
    return resreport_err_space(__FILE__, __LINE__, task);
  }

  // 3. Piecewise-linear variables.
  if (zolmatask_getint(task, ZLM_IPAR_SIM_DETECT_PWL) != 0) {
    try {
      makepieces(task, tol, m, n, c, a, bkc, bkx, blx, bux, next.data(), ppos.data(), piv.data());
    } catch (const std::bad_alloc &) {
      return resreport_err_space(__FILE__, __LINE__, task);
    }
  }

  rec->fixedrows = bits(task, m);
  rec->slackrows = bits(task, m);
  rec->fixedcols = bits(task, n);
  rec->rowmap = SYSENV_CALLOC(sys, std::max(m, 1), int32_t);
  rec->colmap = SYSENV_CALLOC(sys, std::max(items, 1), int32_t);
  rec->piece = SYSENV_CALLOC(sys, std::max(items, 1), int32_t);
  rec->crash = bits(task, items);
  rec->rowscale = task->math->k.calloc(task->math, __FILE__, __LINE__, std::max(m, 1));
  rec->colscale = task->math->k.calloc(task->math, __FILE__, __LINE__, std::max(items, 1));
  if (!rec->fixedrows || !rec->slackrows || !rec->fixedcols || !rec->rowmap || !rec->colmap ||
      !rec->piece || !rec->crash || !rec->rowscale || !rec->colscale)
    return resreport_err_space(__FILE__, __LINE__, task);

  // 4. Classification and row numbering.
  int32_t numrow = 0, freerow = m - 1;
  for (int32_t i = 0; i < m; ++i) {
    if (fixedrange(bkc[i], blc[i], buc[i], tol) && !hot(hotcon, m, i)) setbit(rec->fixedrows, i);
    rec->rowmap[i] = bkc[i] == ZLM_BK_FR ? freerow-- : numrow++;
  }
  for (int32_t j = 0; j < n; ++j)
    if (fixedrange(bkx[j], blx[j], bux[j], tol) && !hot(hotvar, n, j)) setbit(rec->fixedcols, j);
  rec->numrow = numrow;
  const auto kept = [&](int32_t i) { return bkc[i] != ZLM_BK_FR; };
  const auto fixedvar = [&](int32_t j) { return bitvec_get(rec->fixedcols, j); };

  // 5. Entry counts in kept rows; later pieces carry no entries.
  std::vector<int32_t> count(static_cast<size_t>(items) + 1, 0);
  int64_t numanz = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (fixedvar(j) || ppos[j] >= 2) continue;
    for (int64_t p = a->begin[j]; p < a->end[j]; ++p)
      if (kept(a->index[p])) ++count[j];
    numanz += count[j];
  }
  for (int32_t i = 0; i < m; ++i)
    if (kept(i)) {
      setbit(rec->slackrows, i);
      count[n + i] = 1;
      numanz += 1;
    }
  rec->numanz = numanz;

  // 6. Engine columns: pieces, kept slacks, ordinary variables; then the
  // free rows' slacks and the fixed variables from the top down.
  int32_t col = 0;
  for (int32_t j = 0; j < n; ++j)
    if (ppos[j] == 1)
      for (int32_t k = j; k != items; k = next[k]) {
        rec->colmap[k] = col;
        rec->piece[col++] = ppos[k];
      }
  for (int32_t i = 0; i < m; ++i)
    if (kept(i)) rec->colmap[n + i] = col++;
  for (int32_t j = 0; j < n; ++j)
    if (!fixedvar(j) && ppos[j] == 0) rec->colmap[j] = col++;
  rec->numcol = col;
  int32_t top = items - 1;
  for (int32_t i = 0; i < m; ++i)
    if (!kept(i)) rec->colmap[n + i] = top--;
  for (int32_t j = 0; j < n; ++j)
    if (fixedvar(j)) rec->colmap[j] = top--;
  {
    std::vector<char> used(static_cast<size_t>(items), 0);
    bool once = top == col - 1;
    for (int32_t k = 0; k < items && once; ++k) {
      const int32_t p = rec->colmap[k];
      once = p >= 0 && p < items && !used[p];
      if (once) used[p] = 1;
    }
    zolmasys_assert(task, __FILE__, __LINE__, once);
  }

  // 7. Scale factors.
  double *r = rec->rowscale, *d = rec->colscale;
  std::fill(r, r + m, 1.0);
  std::fill(d, d + items, 1.0);
  if (zolmatask_getint(task, ZLM_IPAR_SIM_SCALING) != ZLM_SCALING_NONE) {
    std::vector<double> rowmax(static_cast<size_t>(m) + 1, 0.0);
    for (int32_t j = 0; j < n; ++j)
      if (a->end[j] - a->begin[j] >= 2)
        for (int64_t p = a->begin[j]; p < a->end[j]; ++p)
          rowmax[a->index[p]] = std::max(rowmax[a->index[p]], std::fabs(a->value[p]));
    for (int32_t i = 0; i < m; ++i) r[i] = rowmax[i] > 0.0 ? 1.0 / std::sqrt(rowmax[i]) : 1.0;
    for (int32_t j = 0; j < n; ++j) {
      double big = 0.0;
      for (int64_t p = a->begin[j]; p < a->end[j]; ++p)
        big = std::max(big, std::fabs(r[a->index[p]] * a->value[p]));
      d[j] = big > 0.0 ? 1.0 / std::sqrt(big) : 1.0;
    }
    for (int32_t i = 0; i < m; ++i) d[n + i] = 1.0 / std::fabs(r[i]);
  }
  // The pieces of one variable share the scaled pivot coefficient of the
  // piece with the smallest |v|.
  for (int32_t j = 0; j < n; ++j) {
    if (ppos[j] != 1) continue;
    int32_t q = j;
    for (int32_t k = j; k != items; k = next[k])
      if (std::fabs(piv[k]) < std::fabs(piv[q])) q = k;
    const double e = d[q];
    for (int32_t k = j; k != items; k = next[k]) d[k] = e / piv[k];
  }

  // 8. Crash candidates: per engine row the single-entry item of largest
  // scaled coefficient, variables before slacks.
  std::vector<double> best(static_cast<size_t>(numrow) + 1, -1.0);
  std::vector<int32_t> cand(static_cast<size_t>(numrow) + 1, -1);
  for (int32_t j = 0; j < n; ++j) {
    if (count[j] != 1 || fixedvar(j)) continue;
    for (int64_t p = a->begin[j]; p < a->end[j]; ++p) {
      const int32_t i = a->index[p];
      if (!kept(i)) continue;
      const double v = std::fabs(a->value[p] * d[j] * r[i]);
      const int32_t row = rec->rowmap[i];
      if (v > best[row]) {
        best[row] = v;
        cand[row] = j;
      }
    }
  }
  for (int32_t i = 0; i < m; ++i) {
    if (!kept(i)) continue;
    const double v = std::fabs(d[n + i] * r[i]);
    if (v < 0.9 || v > 1.1) {
      ZLM_echotask(task, ZLM_STREAM_ERR, "j: %d %e\n", n + i, d[n + i]);
      ZLM_echotask(task, ZLM_STREAM_ERR, "%e\n", r[i]);
      zolmasys_fatalstop(task, __FILE__, __LINE__, "slack scale out of range");
    }
    const int32_t row = rec->rowmap[i];
    if (v > best[row]) {
      best[row] = v;
      cand[row] = n + i;
    }
  }
  for (int32_t row = 0; row < numrow; ++row)
    if (cand[row] >= 0) setbit(rec->crash, rec->colmap[cand[row]]);
  return ZLM_RES_OK;
}

void zolmasimng_freetransform(zlmtaskt *task, simngtransformt **holder)
{
  if (!holder || !*holder) return;
  simngtransformt *rec = *holder;
  sysenvt *sys = task->sys;
  for (int32_t *p : {rec->fixedrows, rec->slackrows, rec->fixedcols, rec->rowmap, rec->colmap,
                     rec->piece, rec->crash})
    if (p) SYSENV_FREE(sys, p);
  for (double **p : {&rec->rowscale, &rec->colscale})
    if (*p) task->math->k.freebuf(task->math, __FILE__, __LINE__, reinterpret_cast<void **>(p));
  SYSENV_FREE(sys, rec);
  *holder = nullptr;
}
