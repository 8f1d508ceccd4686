// Partition refinement of rows and columns: cell lists, the split by values
// under tolerance classes, the split by sums over a cell of the other
// partition, the canonical renumbering and the identical-vector classes.
#include "prslv/foldpart.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "cpub/bufenv.h"
#include "math/mathenv.h"

namespace {

// The pool of the innermost live foldpoolscope of this thread.
thread_local bufenv *currentpool = nullptr;

}  // namespace

foldpoolscope::foldpoolscope(bufenv *pool) : previous_(currentpool) { currentpool = pool; }

foldpoolscope::~foldpoolscope() { currentpool = previous_; }

bufenv *foldpool_current() { return currentpool; }

void *foldpool_alloc(bufenv *pool, size_t bytes)
{
  if (!pool) return ::operator new(bytes);
  void *block = bufenv_alloc(__FILE__, __LINE__, pool, bytes);
  if (!block) throw std::bad_alloc();
  return block;
}

void foldpool_free(bufenv *pool, void *block)
{
  if (!pool) {
    ::operator delete(block);
    return;
  }
  bufenv_free(__FILE__, __LINE__, pool, &block);
}

namespace {

void unlink(foldpartt &P, int32_t e)
{
  const int32_t c = P.cell[e];
  if (P.prev[e] >= 0)
    P.next[P.prev[e]] = P.next[e];
  else
    P.head[c] = P.next[e];
  if (P.next[e] >= 0) P.prev[P.next[e]] = P.prev[e];
  --P.size[c];
}

void pushfront(foldpartt &P, int32_t e, int32_t c)
{
  P.cell[e] = c;
  P.prev[e] = -1;
  P.next[e] = P.head[c];
  if (P.head[c] >= 0) P.prev[P.head[c]] = e;
  P.head[c] = e;
  ++P.size[c];
}

// Exchanges the numbers of cells a and b; answers the work it took.
int64_t swapnumbers(foldpartt &P, int32_t a, int32_t b)
{
  for (int32_t e = P.head[a]; e >= 0; e = P.next[e]) P.cell[e] = b;
  for (int32_t e = P.head[b]; e >= 0; e = P.next[e]) P.cell[e] = a;
  const int64_t work = int64_t{P.size[a]} + P.size[b] + 2;
  std::swap(P.size[a], P.size[b]);
  std::swap(P.head[a], P.head[b]);
  return work;
}

// Room for more classes: the tree grows with the number of classes one
// cell needs, which is mostly far below the number of elements.
void growtree(foldkeytree &T)
{
  const size_t cap = std::max<size_t>(64, T.key.size() + T.key.size() / 2);
  T.key.resize(cap, 0.0);
  T.left.resize(cap, -1);
  T.right.resize(cap, -1);
}

// Starts the classes of one cell with the class of value u.
void keytree_start(foldkeytree &T, double u)
{
  T.key[0] = u;
  T.left[0] = T.right[0] = -1;
  T.root = 0;
  T.nclasses = 1;
}

// Cells below this size always search the key tree; above it the exact
// classes are tried first, up to this many distinct values.
constexpr int32_t kExactMinCell = 1024;
constexpr int32_t kExactMaxClasses = 1 << 15;

// The classes of the k elements of one cell by their exact values, numbered
// in the order of first appearance; -1 when a value is not finite, there are
// too many distinct values, or two of them lie within twice the tolerance.
// Otherwise each value has exactly one class key within the tolerance (its
// own), so the key tree would answer the same classes in the same order.
int32_t exactclasses(foldsplitt &w, int32_t k, const int32_t *elems, const double *values,
                     int32_t *cls)
{
  size_t cap = 2;
  while (cap < 2 * static_cast<size_t>(std::min(k, kExactMaxClasses))) cap <<= 1;
  const uint64_t mask = cap - 1;
  w.exactkey.resize(cap);
  w.exactclass.assign(cap, -1);
  w.exactvalue.clear();
  int32_t q = 0;
  uint64_t lastbits = 0;
  int32_t lastclass = -1;
  for (int32_t t = 0; t < k; ++t) {
    // Adding zero makes -0 and +0 one key, as the tolerance test does.
    const double u = values[elems[t]] + 0.0;
    uint64_t bits = 0;
    std::memcpy(&bits, &u, sizeof bits);
    // Runs of one value skip the hash.
    if (bits == lastbits && lastclass >= 0) {
      cls[t] = lastclass;
      continue;
    }
    if (!std::isfinite(u)) return -1;
    uint64_t h = (bits ^ (bits >> 29)) * 0xbf58476d1ce4e5b9ULL;
    for (h = (h ^ (h >> 32)) & mask;; h = (h + 1) & mask) {
      if (w.exactclass[h] < 0) {
        if (q == kExactMaxClasses) return -1;
        w.exactkey[h] = bits;
        w.exactclass[h] = q++;
        w.exactvalue.push_back(u);
        break;
      }
      if (w.exactkey[h] == bits) break;
    }
    cls[t] = lastclass = w.exactclass[h];
    lastbits = bits;
  }
  std::sort(w.exactvalue.begin(), w.exactvalue.end());
  const double tol = w.tree.tol;
  for (size_t t = 1; t < w.exactvalue.size(); ++t)
    if (!(w.exactvalue[t] - w.exactvalue[t - 1] > 2.0 * tol)) return -1;
  return q;
}

// The tolerance classes of the k elements of one cell (values indexed by
// element): each element's class, the number of classes answered.
int32_t formclasses(foldsplitt &w, int32_t k, const int32_t *elems, const double *values,
                    int32_t *cls)
{
  if (w.exactclasses && k >= kExactMinCell) {
    const int32_t q = exactclasses(w, k, elems, values, cls);
    if (q > 0) return q;
  }
  foldkeytree &T = w.tree;
  if (T.key.empty()) growtree(T);
  keytree_start(T, values[elems[0]]);
  cls[0] = 0;
  for (int32_t t = 1; t < k; ++t) {
    const double u = values[elems[t]];
    cls[t] = std::fabs(u - T.key[T.root]) <= T.tol ? T.root : foldkeytree_find(T, u);
  }
  return T.nclasses;
}

// Moves the touched members of cell c (given with their classes) into the
// new cells L + class and applies the "largest piece keeps the number" rule.
int64_t splitcell(foldpartt &P, int32_t c, int32_t kc, const int32_t *elems, const int32_t *cls,
                  int32_t q)
{
  const int32_t r = P.size[c] - kc, L = P.ncells;
  if (r == 0) {
    // Every member leaves: the unlinks would only change links of members
    // that leave after them, which their moves set anew.
    P.head[c] = -1;
    P.size[c] = 0;
    for (int32_t t = 0; t < kc; ++t) pushfront(P, elems[t], L + cls[t]);
  } else {
    for (int32_t t = 0; t < kc; ++t) {
      unlink(P, elems[t]);
      pushfront(P, elems[t], L + cls[t]);
    }
  }
  P.ncells = L + q;
  int64_t work = 14 * int64_t{kc} + q;
  int32_t largest = L;
  for (int32_t t = L + 1; t < L + q; ++t)
    if (P.size[t] > P.size[largest]) largest = t;
  if (r >= P.size[largest]) return work;
  work += swapnumbers(P, c, largest);
  if (r == 0) {
    const int32_t last = L + q - 1;
    if (largest != last) work += swapnumbers(P, largest, last);
    P.ncells = last;
  }
  return work;
}

}  // namespace

void foldsplit_init(foldsplitt &w, int32_t n)
{
  const size_t cells = static_cast<size_t>(n) + 1;
  w.tree.key.clear();
  w.tree.left.clear();
  w.tree.right.clear();
  w.cellstamp.assign(cells, 0);
  w.touchcount.assign(cells, 0);
  w.stamp = 0;
  w.touchedcells.clear();
  w.touchedcells.reserve(cells);
  w.belem.assign(cells, 0);
  w.bclass.assign(cells, 0);
  w.sumstamp.assign(cells, 0);
  w.sumcounter = 0;
  w.sum.assign(cells, 0.0);
  w.touched.clear();
  w.touched.reserve(cells);
}

int32_t foldkeytree_find(foldkeytree &T, double u)
{
  const double tol = T.tol;
  ++T.steps;
  // Top-down splay towards u: l collects the nodes with smaller keys (its
  // rightmost link open), r those with larger keys; -1 stands for the header.
  int32_t hleft = -1, hright = -1, l = -1, r = -1;
  int32_t t = T.root;
  auto setleft = [&](int32_t node, int32_t v) { (node < 0 ? hleft : T.left[node]) = v; };
  auto setright = [&](int32_t node, int32_t v) { (node < 0 ? hright : T.right[node]) = v; };
  for (;;) {
    if (u < T.key[t] - tol) {
      int32_t y = T.left[t];
      if (y < 0) break;
      if (u < T.key[y] - tol) {
        T.left[t] = T.right[y];
        T.right[y] = t;
        t = y;
        ++T.rotations;
        if (T.left[t] < 0) break;
      }
      setleft(r, t);
      r = t;
      t = T.left[t];
    } else if (u > T.key[t] + tol) {
      int32_t y = T.right[t];
      if (y < 0) break;
      if (u > T.key[y] + tol) {
        T.right[t] = T.left[y];
        T.left[y] = t;
        t = y;
        ++T.rotations;
        if (T.right[t] < 0) break;
      }
      setright(l, t);
      l = t;
      t = T.right[t];
    } else {
      break;
    }
    ++T.steps;
  }
  setright(l, T.left[t]);
  setleft(r, T.right[t]);
  T.left[t] = hright;
  T.right[t] = hleft;
  T.root = t;
  if (std::fabs(u - T.key[t]) <= tol) return t;
  const int32_t z = T.nclasses++;
  if (static_cast<size_t>(z) >= T.key.size()) growtree(T);
  T.key[z] = u;
  if (u < T.key[t] - tol) {
    T.left[z] = T.left[t];
    T.right[z] = t;
    T.left[t] = -1;
  } else {
    T.right[z] = T.right[t];
    T.left[z] = t;
    T.right[t] = -1;
  }
  T.root = z;
  return z;
}

void foldpart_reset(foldpartt &P, int32_t n)
{
  P.n = n;
  P.cell.assign(n, 0);
  P.size.assign(static_cast<size_t>(n) + 1, 0);
  P.head.assign(static_cast<size_t>(n) + 1, -1);
  P.next.resize(n);
  P.prev.resize(n);
  for (int32_t e = 0; e < n; ++e) {
    P.next[e] = e + 1 < n ? e + 1 : -1;
    P.prev[e] = e - 1;
  }
  P.size[0] = n;
  P.head[0] = n > 0 ? 0 : -1;
  P.ncells = n > 0 ? 1 : 0;
}

int32_t foldpart_split(foldpartt &P, foldsplitt &w, int32_t k, const int32_t *elements,
                       const double *values)
{
  const int32_t before = P.ncells;
  int64_t &work = w.work.counter[4];
  ++w.stamp;
  w.touchedcells.clear();
  for (int32_t t = 0; t < k; ++t) {
    const int32_t c = P.cell[elements[t]];
    if (w.cellstamp[c] != w.stamp) {
      w.cellstamp[c] = w.stamp;
      w.touchedcells.push_back(c);
      w.touchcount[c] = 1;
    } else {
      ++w.touchcount[c];
    }
  }
  work += 9 * int64_t{k} + 3 * static_cast<int64_t>(w.touchedcells.size());
  // The buckets lie in the order of the touched cells; the counts become
  // the running offsets and end as each bucket's end.
  int32_t total = 0;
  for (const int32_t c : w.touchedcells) {
    const int32_t kc = w.touchcount[c];
    w.touchcount[c] = total;
    total += kc;
  }
  for (int32_t t = 0; t < k; ++t) {
    const int32_t e = elements[t];
    w.belem[w.touchcount[P.cell[e]]++] = e;
  }
  const int64_t steps = w.tree.steps, rotations = w.tree.rotations;
  int32_t first = 0;
  for (const int32_t c : w.touchedcells) {
    work += 3;
    const int32_t kc = w.touchcount[c] - first, at = first;
    first += kc;
    if (P.size[c] < 2) continue;
    work += 2 * int64_t{kc};
    if (kc == 1) {
      // One touched member of a larger cell is one class that leaves on its
      // own, and the untouched rest keeps the number.
      const int32_t e = w.belem[at];
      unlink(P, e);
      pushfront(P, e, P.ncells++);
      work += 15;
      continue;
    }
    const int32_t q = formclasses(w, kc, &w.belem[at], values, &w.bclass[at]);
    if (P.size[c] == kc && q == 1) continue;
    work += splitcell(P, c, kc, &w.belem[at], &w.bclass[at], q);
  }
  w.work.counter[2] += 2 * (w.tree.steps - steps) + 3 * (w.tree.rotations - rotations);
  return before;
}

int32_t foldpart_splitbysums(foldpartt &P, foldsplitt &w, const foldpartt &other, int32_t X,
                             foldviewt &view)
{
  int64_t &work = w.work.counter[3];
  ++w.sumcounter;
  w.touched.clear();
  for (int32_t v = other.head[X]; v >= 0; v = other.next[v]) {
    work += 3;
    const int64_t s = view.start[v];
    int32_t &cnt = view.count[v];
    for (int64_t k = s; k < s + cnt;) {
      const int32_t j = view.idx[k];
      if (P.size[P.cell[j]] == 1) {
        const int64_t last = s + cnt - 1;
        std::swap(view.idx[k], view.idx[last]);
        std::swap(view.val[k], view.val[last]);
        --cnt;
        work += 7;
        continue;
      }
      if (w.sumstamp[j] != w.sumcounter) {
        w.sumstamp[j] = w.sumcounter;
        w.touched.push_back(j);
        w.sum[j] = view.val[k];
      } else {
        w.sum[j] += view.val[k];
      }
      work += 6;
      ++k;
    }
  }
  return foldpart_split(P, w, static_cast<int32_t>(w.touched.size()), w.touched.data(),
                        w.sum.data());
}

int32_t foldpart_canonical(foldpartt &P)
{
  // The first element of each cell met in index order is its smallest.
  foldvec<uint8_t> seen(static_cast<size_t>(P.ncells), 0);
  int32_t moved = 0;
  for (int32_t e = 0; e < P.n; ++e) {
    const int32_t c = P.cell[e];
    if (seen[c]) continue;
    seen[c] = 1;
    if (P.head[c] == e) continue;
    unlink(P, e);
    pushfront(P, e, c);
    ++moved;
  }
  std::fill(P.size.begin(), P.size.end(), 0);
  std::fill(P.head.begin(), P.head.end(), -1);
  int32_t k = 0;
  for (int32_t e = 0; e < P.n; ++e) {
    if (P.prev[e] >= 0) continue;
    P.head[k] = e;
    for (int32_t f = e; f >= 0; f = P.next[f]) {
      P.cell[f] = k;
      ++P.size[k];
    }
    ++k;
  }
  P.ncells = k;
  return moved;
}

int32_t foldpart_identical(mathenvt *menv, foldpartt &P, foldsplitt &w, int32_t n, int32_t nvec,
                           const foldviewt &view, int32_t *classes)
{
  foldpart_reset(P, n);
  // The split reads only the entries of the vector just scattered.
  double *dense = mathenv_dalloc(menv, __FILE__, __LINE__, P.n);
  if (!dense) return 1;
  for (int32_t v = 0; v < nvec; ++v) {
    const int64_t s = view.start[v];
    const int32_t cnt = view.count[v];
    for (int64_t k = s; k < s + cnt; ++k) dense[view.idx[k]] = view.val[k];
    foldpart_split(P, w, cnt, &view.idx[s], dense);
  }
  mathenv_dfree(menv, __FILE__, __LINE__, &dense);
  std::copy(P.cell.begin(), P.cell.end(), classes);
  return 0;
}

int32_t foldpart_dissolveidentical(foldpartt &P, const int32_t *classes)
{
  foldvec<int32_t> list;
  try {
    for (int32_t c = 0; c < P.ncells; ++c) {
      if (P.size[c] < 2) continue;
      const int32_t h = P.head[c];
      bool same = true;
      for (int32_t e = P.next[h]; e >= 0 && same; e = P.next[e]) same = classes[e] == classes[h];
      if (!same) continue;
      for (int32_t e = P.next[h]; e >= 0; e = P.next[e]) list.push_back(e);
    }
  } catch (const std::bad_alloc &) {
    return 1;
  }
  for (const int32_t e : list) foldpart_isolate(P, e);
  return 0;
}

int32_t foldpart_isolate(foldpartt &P, int32_t e)
{
  if (P.size[P.cell[e]] < 2) return 0;
  unlink(P, e);
  pushfront(P, e, P.ncells++);
  return 1;
}
