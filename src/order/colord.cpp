// Column ordering of the general sparse LU's kernel (see colord.h).
//
// Dense phase: nodes sit in buckets by degree; from the highest bucket down,
// a node whose current degree t satisfies t·g ≥ o + 40·g·⌈log₂ g⌉ (o the sum
// of the degrees, g the number of nodes) is removed and its neighbours lose
// one degree each; removed rows leave the graph, removed columns stay. The
// graph of kept rows and all columns (each list holding its node) is ordered
// by the symmetric ordering with the row group eliminated first; the column
// nodes in the returned order are the column order.
#include <algorithm>
#include <vector>

#include "cpub/bitvec.h"
#include "cpub/ivec.h"
#include "cpub/sysenv.h"
#include "order/colord.h"
#include "order/symordcore.h"

namespace {

constexpr const char *SRC = "src/order/colord";

#define COLORD_CHECK(sys, cond) sysenv_assert((sys), SRC, __LINE__, (cond) ? 1 : 0)

class scratchset {
 public:
  explicit scratchset(bufenv *buf) : buf_(buf) {}
  scratchset(const scratchset &) = delete;
  scratchset &operator=(const scratchset &) = delete;
  ~scratchset()
  {
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) {
      void *p = *it;
      bufenv_free(SRC, __LINE__, buf_, &p);
    }
  }
  template <typename T>
  T *get(int64_t n)
  {
    void *p = bufenv_alloc(SRC, __LINE__, buf_, static_cast<size_t>(n > 0 ? n : 1) * sizeof(T));
    if (!p) {
      ok_ = false;
      return nullptr;
    }
    blocks_.push_back(p);
    return static_cast<T *>(p);
  }
  bool ok() const { return ok_; }

 private:
  bufenv *buf_;
  std::vector<void *> blocks_;
  bool ok_ = true;
};

}  // namespace

int32_t colord_order(sysenvt *sys, bufenv *scratch, bufenv *scratch2, int32_t m, int32_t n,
                     const int32_t *ccnt, const int64_t *cbeg, const int32_t *crow,
                     const int32_t *rcnt, const int64_t *rbeg, const int32_t *rcol,
                     int32_t *order, int64_t *work)
{
  *work = 0;
  if (n <= 0) return 0;
  const int32_t g = m + n;
  scratchset sc(scratch);
  int32_t *degree = sc.get<int32_t>(g), *bhead = sc.get<int32_t>(g + 1);
  int32_t *bnext = sc.get<int32_t>(g), *removed = sc.get<int32_t>(g);
  int32_t *dense = sc.get<int32_t>(bitvec_numwords(m));
  int32_t *rownum = sc.get<int32_t>(m), *colnum = sc.get<int32_t>(n);
  if (!sc.ok()) return 1;
  // 1. Degrees: rows counted over the column form.
  ivec_zero32(m, degree);
  int64_t o = 0;
  for (int32_t j = 0; j < n; ++j) {
    for (int64_t s = cbeg[j]; s < cbeg[j] + ccnt[j]; ++s) degree[crow[s]] += 1;
    degree[m + j] = ccnt[j];
  }
  for (int32_t v = 0; v < g; ++v) o += degree[v];
  // 2. Buckets by degree, nodes added at the front in increasing order.
  const int32_t maxb = std::max(m, n);
  for (int32_t b = 0; b <= g; ++b) bhead[b] = g;
  for (int32_t v = 0; v < g; ++v) {
    const int32_t d = std::min(degree[v], g);
    bnext[v] = bhead[d];
    bhead[d] = v;
  }
  // 3. Dense nodes from the top bucket down.
  const int64_t lg = ivec_log2ceil32(g) > 0 ? ivec_log2ceil32(g) : 0;
  int32_t nremoved = 0;
  for (int32_t b = std::min(maxb, g); b > 0;) {
    const int32_t v = bhead[b];
    if (v == g) {
      --b;
      continue;
    }
    const int32_t t = degree[v];
    if (t < b) {
      bhead[b] = bnext[v];
      bnext[v] = bhead[t];
      bhead[t] = v;
      continue;
    }
    if (static_cast<int64_t>(t) * g < o + 40 * static_cast<int64_t>(g) * lg) break;
    bhead[b] = bnext[v];
    removed[nremoved++] = v;
    if (v < m) {
      for (int64_t s = rbeg[v]; s < rbeg[v] + rcnt[v]; ++s)
        if (degree[m + rcol[s]] > 0) {
          degree[m + rcol[s]] -= 1;
          o -= 2;
        }
    } else {
      const int32_t j = v - m;
      for (int64_t s = cbeg[j]; s < cbeg[j] + ccnt[j]; ++s)
        if (degree[crow[s]] > 0) {
          degree[crow[s]] -= 1;
          o -= 2;
        }
    }
    degree[v] = 0;
  }
  *work += 4 * static_cast<int64_t>(g) + 2 * o;
  // 4. Kept rows and the node numbers.
  bitvec_zero(m, dense);
  for (int32_t t = 0; t < nremoved; ++t)
    if (removed[t] < m) bitvec_setlisted(1, dense, &removed[t]);
  int32_t c = 0;
  for (int32_t i = 0; i < m; ++i) rownum[i] = bitvec_get(dense, i) ? -1 : c++;
  const int32_t d = c + n;
  for (int32_t j = 0; j < n; ++j) colnum[j] = c + j;
  // 5. The graph.
  int32_t *gcnt = sc.get<int32_t>(d), *weight = sc.get<int32_t>(d), *gorder = sc.get<int32_t>(d);
  int64_t *gbeg = sc.get<int64_t>(d);
  if (!sc.ok()) return 1;
  for (int32_t v = 0; v < d; ++v) gcnt[v] = 1;
  for (int32_t j = 0; j < n; ++j)
    for (int64_t s = cbeg[j]; s < cbeg[j] + ccnt[j]; ++s)
      if (rownum[crow[s]] >= 0) {
        gcnt[rownum[crow[s]]] += 1;
        gcnt[colnum[j]] += 1;
      }
  int64_t total = 0;
  for (int32_t v = 0; v < d; ++v) {
    gbeg[v] = total;
    total += gcnt[v];
  }
  int32_t *adj = sc.get<int32_t>(total);
  if (!sc.ok()) return 1;
  int64_t written = 0;
  for (int32_t i = 0; i < m; ++i) {
    if (rownum[i] < 0) continue;
    int64_t p = gbeg[rownum[i]];
    adj[p++] = rownum[i];
    for (int64_t s = rbeg[i]; s < rbeg[i] + rcnt[i]; ++s) adj[p++] = colnum[rcol[s]];
    written += p - gbeg[rownum[i]];
  }
  for (int32_t j = 0; j < n; ++j) {
    int64_t p = gbeg[colnum[j]];
    for (int64_t s = cbeg[j]; s < cbeg[j] + ccnt[j]; ++s)
      if (rownum[crow[s]] >= 0) adj[p++] = rownum[crow[s]];
    adj[p++] = colnum[j];
    written += p - gbeg[colnum[j]];
  }
  COLORD_CHECK(sys, written == total);
  // The ordering takes every list in ascending order.
  for (int32_t v = 0; v < d; ++v) std::sort(adj + gbeg[v], adj + gbeg[v] + gcnt[v]);
  for (int32_t v = 0; v < d; ++v) weight[v] = 1;
  *work += 8 * total;
  // 6. Symmetric ordering, rows group first.
  symord_iparam iparam;
  symord_initiparam(iparam);
  symord_stat stat;
  symord_initstat(sys, &stat);
  int32_t parts[2] = {c, n};
  const int32_t npar = c > 0 ? 2 : 1;
  const int32_t r = symord_computepermutationcore(sys, scratch, scratch2, iparam, d, d, npar,
                                                  c > 0 ? parts : parts + 1, gcnt, gbeg, adj,
                                                  weight, gorder, &stat);
  if (r == 1) return 1;
  COLORD_CHECK(sys, r == 0);
  // 7. The column nodes in elimination order.
  int32_t k = 0;
  for (int32_t t = 0; t < d; ++t)
    if (gorder[t] >= c) order[k++] = gorder[t] - c;
  COLORD_CHECK(sys, k == n);
  *work += 4 * static_cast<int64_t>(d);
  return 0;
}
