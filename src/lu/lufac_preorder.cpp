// Fill estimate of the lu factorization before it runs, for a square matrix
// loaded entry by entry: the column-singleton triangular part is removed, the
// rest is taken as a bipartite row–column graph and ordered by the minimum
// local fill ordering, whose fill count plus the entries of the remaining
// rows gives s. The storage is enlarged in advance to max(4·s, loaded
// entries) when it is smaller, keeping the loaded triplets. Nothing else of
// the object changes.
//
// Failure meaning: none reported. When scratch memory or the larger storage
// cannot be had, the storage stays as it was and the factorization simply
// asks for more room later.
#include <vector>

#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "order/minlocf.h"

namespace {

constexpr const char *SRC = "src/lu/lufac";

struct scratch {
  sysenvt *env;
  std::vector<void *> blocks;
  bool ok = true;
  explicit scratch(sysenvt *e) : env(e) {}
  template <typename T>
  T *get(int64_t n)
  {
    T *p = static_cast<T *>(sysenv_alloc(env, SRC, __LINE__, n > 0 ? n : 1, sizeof(T)));
    if (!p) ok = false;
    blocks.push_back(p);
    return p;
  }
  ~scratch()
  {
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) sysenv_free(env, SRC, __LINE__, *it);
  }
};

// Fill count of the bipartite graph of the remaining part (r rows and r
// columns at positions from first on), or -1 when the ordering could not run.
int64_t bipartitefill(lut *o, int32_t r, int32_t first, const int32_t *rowpos,
                      const int32_t *colpos, const int32_t *rowstart, const int32_t *rowcols)
{
  const int32_t n = o->nrow;
  scratch sc(o->env);
  int32_t *deg = sc.get<int32_t>(2 * static_cast<int64_t>(r));
  int32_t *mark = sc.get<int32_t>(n);
  int32_t *cls = sc.get<int32_t>(2 * static_cast<int64_t>(r));
  int32_t *order = sc.get<int32_t>(2 * static_cast<int64_t>(r));
  int32_t *work = sc.get<int32_t>(44 * static_cast<int64_t>(r));
  if (!sc.ok) return -1;
  for (int32_t v = 0; v < 2 * r; ++v) deg[v] = cls[v] = 0;
  for (int32_t j = 0; j < n; ++j) mark[j] = -1;
  auto foredges = [&](auto &&edge) {
    for (int32_t i = 0; i < n; ++i) {
      if (rowpos[i] < first) continue;
      for (int32_t k = rowstart[i]; k < rowstart[i + 1]; ++k) {
        const int32_t j = rowcols[k];
        if (colpos[j] < first || mark[j] == i) continue;
        mark[j] = i;
        edge(rowpos[i] - first, r + colpos[j] - first);
      }
    }
    for (int32_t j = 0; j < n; ++j) mark[j] = -1;
  };
  int64_t d = 0;
  foredges([&](int32_t a, int32_t b) {
    deg[a] += 1;
    deg[b] += 1;
    d += 2;
  });
  sgrapht *g = sgraph_create(o->env, nullptr, 2 * r, d / 10 + 2 * d);
  if (!g) return -1;
  sgraph_init(g, 2 * r, deg);
  foredges([&](int32_t a, int32_t b) { sgraph_addedge(g, a, b); });
  int64_t nnzl = 0;
  bigint flops;
  int32_t res = minlocf_priorityorder(g, cls, order, &nnzl, &flops, 0,
                                      44 * static_cast<int64_t>(r), work);
  sgraph_free(&g);
  return res == 0 ? nnzl : -1;
}

}  // namespace

void lufac_preorder(lut *o)
{
  const int32_t n = o->nrow;
  if (n != o->ncol || n <= 0 || o->coldatafunc) return;
  systimert t0;
  lu_tick(o, &t0);
  const int32_t nz = o->uendc;
  int64_t s = -1;
  {
    scratch sc(o->env);
    int32_t *rowstart = sc.get<int32_t>(n + 1);
    int32_t *rowcols = sc.get<int32_t>(nz);
    int32_t *colstart = sc.get<int32_t>(n + 1);
    int32_t *colrows = sc.get<int32_t>(nz);
    int32_t *fillr = sc.get<int32_t>(n);
    int32_t *fillc = sc.get<int32_t>(n);
    int32_t *h = sc.get<int32_t>(n);
    int32_t *rowpos = sc.get<int32_t>(n);
    int32_t *colpos = sc.get<int32_t>(n);
    int32_t *stack = sc.get<int32_t>(n);
    if (sc.ok) {
      for (int32_t i = 0; i <= n; ++i) rowstart[i] = colstart[i] = 0;
      for (int32_t k = 0; k < nz; ++k) {
        rowstart[o->subi[k] + 1] += 1;
        colstart[o->subj[k] + 1] += 1;
      }
      for (int32_t i = 0; i < n; ++i) {
        rowstart[i + 1] += rowstart[i];
        colstart[i + 1] += colstart[i];
        fillr[i] = fillc[i] = 0;
        rowpos[i] = colpos[i] = -1;
      }
      for (int32_t k = 0; k < nz; ++k) {
        const int32_t i = o->subi[k], j = o->subj[k];
        rowcols[rowstart[i] + fillr[i]++] = j;
        colrows[colstart[j] + fillc[j]++] = i;
      }
      int32_t next = 0, top = 0;
      for (int32_t j = 0; j < n; ++j) {
        h[j] = colstart[j + 1] - colstart[j];
        if (h[j] == 1) stack[top++] = j;
      }
      while (top > 0) {
        const int32_t j = stack[--top];
        if (colpos[j] >= 0 || h[j] != 1) continue;
        int32_t i = -1;
        for (int32_t k = colstart[j]; k < colstart[j + 1] && i < 0; ++k)
          if (rowpos[colrows[k]] < 0) i = colrows[k];
        sysenv_assert(o->env, SRC, __LINE__, i >= 0);
        colpos[j] = rowpos[i] = next++;
        for (int32_t k = rowstart[i]; k < rowstart[i + 1]; ++k) {
          const int32_t c = rowcols[k];
          if (colpos[c] >= 0) continue;
          if (--h[c] == 1) stack[top++] = c;
        }
      }
      const int32_t first = next;
      if (first < n) {
        int64_t sum = 0;
        int32_t nr = first, nc = first;
        for (int32_t i = 0; i < n; ++i)
          if (rowpos[i] < 0) {
            rowpos[i] = nr++;
            sum += rowstart[i + 1] - rowstart[i];
          }
        for (int32_t j = 0; j < n; ++j)
          if (colpos[j] < 0) colpos[j] = nc++;
        sysenv_assert(o->env, SRC, __LINE__, nr == n && nc == n);
        const int64_t fill = bipartitefill(o, n - first, first, rowpos, colpos, rowstart, rowcols);
        if (fill >= 0) s = sum + fill;
      }
    }
  }
  if (s >= 0) {
    int64_t want = 4 * s > nz ? 4 * s : nz;
    if (want > INT32_MAX) want = INT32_MAX;
    const int32_t cap = static_cast<int32_t>(want);
    if (o->wsze < cap) {
      sysenvt *env = o->env;
      double *valr = SYSENV_CALLOC(env, cap, double), *valc = SYSENV_CALLOC(env, cap, double);
      int32_t *subi = SYSENV_CALLOC(env, cap, int32_t), *subj = SYSENV_CALLOC(env, cap, int32_t);
      int32_t *posr = SYSENV_CALLOC(env, cap, int32_t), *posc = SYSENV_CALLOC(env, cap, int32_t);
      if (valr && valc && subi && subj && posr && posc) {
        for (int32_t k = 0; k < nz; ++k) {
          valc[k] = o->valc[k];
          subi[k] = o->subi[k];
          subj[k] = o->subj[k];
        }
        std::swap(valr, o->valr);
        std::swap(valc, o->valc);
        std::swap(subi, o->subi);
        std::swap(subj, o->subj);
        std::swap(posr, o->posr);
        std::swap(posc, o->posc);
        o->wsze = cap;
      }
      SYSENV_FREE(env, valr);
      SYSENV_FREE(env, valc);
      SYSENV_FREE(env, subi);
      SYSENV_FREE(env, subj);
      SYSENV_FREE(env, posr);
      SYSENV_FREE(env, posc);
    }
  }
  lu_charge(o, LUW_FACTORRESIZE, 0, &t0);
}
