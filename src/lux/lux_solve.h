// Solves with a factored lux object, written over an arithmetic policy A:
// B x = b (flag 1) and Bᵀ x = b (any other flag), B = L·R⁻¹·U where L is the
// unit lower factor in the pivot order of the factorization, R the row etas
// of the column replacements and U upper triangular in the current pivot
// order.
//
// Dense solves work on full vectors. Sparse solves take a listed right-hand
// side, drop results below the caller's tolerance, and per call either find
// the reach of the right-hand side by a depth-first search and visit only it
// (hypersparse), or sweep every position; a budget stops a search that costs
// more than the sweep. The caller's accumulator buffer is all zero on entry
// and is left all zero. Every solve returns 0; a wrong state or a short
// buffer is fatal.
#ifndef ZOLMA_LUX_LUX_SOLVE_H
#define ZOLMA_LUX_LUX_SOLVE_H

#include <cstdint>

#include "lux/lux.h"
#include "lux/lux_arith.h"
#include "lux/lux_frame.h"

namespace luxk {
namespace {

enum {
  kSlotSolveDense = 29,
  kSlotLDense = 30,
  kSlotUDense = 31,
  kSlotSolveSparse = 32,
  kSlotLKernel = 33,
  kSlotUKernel = 34,
};

// Work charged per stored entry used in a multiply-and-add.
template <class A>
constexpr int64_t kEntry = A::dd ? 84 : 76;

// Strategy of a sparse solve: dense sweep, search, or search with budget.
enum { kDense = 0, kSearch = 1, kSearchBudget = 2 };

template <class V>
int32_t choose_strategy(const luxt<V> *lu, int64_t nnz, int32_t nb)
{
  const int32_t n = lu->dim;
  const int32_t mode = lu->iparam[5];
  if (mode == 2) return kDense;
  if (mode == 0) return kSearch;
  if (mode != 1) return (mode & 1) ? kSearchBudget : kSearch;
  double t = n < 2 ? 1.0 : static_cast<double>(nnz) / (static_cast<double>(n) * (n - 1) / 2.0);
  int64_t e = static_cast<int64_t>((static_cast<double>(n) - nb) * (2.0 - t) * t + nb);
  return n / 16 < e ? kDense : kSearchBudget;
}

// Directed graphs over positions: the children of p are the positions of
// p's line, reached by a start and count per position (L) or through the
// line references (U).
struct linegraph {
  const int64_t *beg;
  const int32_t *cnt;
  const int32_t *idx;

  const int32_t *children(int32_t p) const { return idx + beg[p]; }
  int32_t count(int32_t p) const { return cnt[p]; }
};

struct refgraph {
  const luxt_lineref *refs;
  const int32_t *idx;

  const int32_t *children(int32_t p) const { return idx + refs[p].start; }
  int32_t count(int32_t p) const { return refs[p].count; }
};

// Charges of one kind of search (Part of the work estimate).
struct searchcost {
  int64_t root, empty, push, end;
};

constexpr searchcost kCostL{4, 136, 204, 204};
constexpr searchcost kCostLT{4, 264, 268, 332};
constexpr searchcost kCostU{4, 136, 148, 148};

// Depth-first reach of the listed positions in finishing order. Marks are
// zero outside the search; on success every reached position is marked (the
// numeric phase clears them). When the budget runs out the marks are cleared
// and false is returned; the charge of that clearing stays that of the
// whole mark array, while only the visited positions are written.
//
// A visited position's mark counts its examined children. The scan over
// the children writes the mark once, at the child it stops at: before the
// scan the mark already counts the first child, so a line that named its
// own position would see it as visited.
template <class G>
bool reach(const G &g, int32_t nb, const int32_t *bidx, int32_t *marks, int32_t *order,
           int32_t *nord, int32_t *stack, const searchcost &cost, bool budgeted, int64_t budget,
           int64_t *charge)
{
  int64_t S = 0;
  int32_t no = 0;
  for (int32_t b = 0; b < nb; ++b) {
    int32_t root = bidx[b];
    if (marks[root] != 0) continue;
    S += cost.root;
    int32_t top = 0;
    stack[0] = root;
    while (top >= 0) {
      if (budgeted && S > budget) {
        // Every marked position is finished or on the stack.
        for (int32_t t = 0; t < no; ++t) marks[order[t]] = 0;
        for (int32_t t = 0; t <= top; ++t) marks[stack[t]] = 0;
        *charge = S;
        return false;
      }
      const int32_t p = stack[top];
      const int32_t count = g.count(p);
      if (count == 0) {
        marks[p] = 1;
        order[no++] = p;
        --top;
        S += cost.empty;
        continue;
      }
      const int32_t *children = g.children(p);
      const int32_t start = marks[p];
      int32_t e = start;
      if (e < count) {
        marks[p] = e + 1;
        while (e < count && marks[children[e]] != 0) ++e;
      }
      const int64_t passed = e - start;
      if (e < count) {
        marks[p] = e + 1;
        stack[++top] = children[e];
        S += cost.push + 68 * passed;
      } else {
        marks[p] = count;
        order[no++] = p;
        --top;
        S += cost.end + 68 * passed;
      }
    }
  }
  *nord = no;
  *charge = S;
  return true;
}

// acc[idx[q]] += val[q]·v over one line (Sub: −=), in the line's order.
template <class A, bool Sub>
[[gnu::always_inline]] inline void scatter(typename A::V *acc, const int32_t *idx,
                                           const typename A::V *val, int32_t k, typename A::V v)
{
  for (int32_t q = 0; q < k; ++q) {
    typename A::V &a = acc[idx[q]];
    a = Sub ? A::fms(val[q], v, a) : A::fma(val[q], v, a);
  }
}

// ---- eta steps ----

// The two work models of the eta step: fixed charges (the solves of B), or
// charges that follow the density ρ of the vector (the simplex-engine
// solves), where one scattered access costs c = ⌈64 − 60·ρ·(2 − ρ)⌉.
struct etacharge {
  bool density;
  int32_t n;
  double rho;
  int64_t c;

  etacharge(bool bydensity, int32_t dim, int32_t listed) : density(bydensity), n(dim), rho(0.0), c(64)
  {
    if (density) raise(listed);
  }
  void raise(int32_t k)
  {
    double r = n > 0 ? static_cast<double>(k) / n : 0.0;
    if (r < rho) return;
    rho = r;
    c = static_cast<int64_t>(64.0 - 60.0 * rho * (2.0 - rho) + 0.999);
  }
  int64_t scattered(int32_t k) const
  {
    int64_t a = c * k, b = 4 * int64_t{n};
    return 4 * int64_t{k} + (a < b ? a : b);
  }
};

// Forwards, in place on a listed vector: each eta adds its row combination
// to its pivot position; results below the tolerance leave the list.
// marks (zero) map positions to 1 + list place and are left zero.
template <class A>
int64_t etas_forward(const luxt<typename A::V> *lu, double tol, typename A::V *x, int32_t *xidx,
                     int32_t *nx, int32_t *marks, bool bydensity)
{
  using V = typename A::V;
  int32_t cnt = *nx;
  etacharge ch(bydensity, lu->dim, cnt);
  int64_t w = 68 * int64_t{cnt};
  for (int32_t t = 0; t < cnt; ++t) marks[xidx[t]] = t + 1;
  for (int32_t e = 0; e < lu->netas; ++e) {
    int32_t p = lu->etapiv[e];
    bool listed = marks[p] != 0;
    V s = listed ? x[p] : A::zero();
    if (listed) w += 64;
    const int32_t *idx = lu->etaidx + lu->etabeg[e];
    const V *val = lu->etaval + lu->etabeg[e];
    int32_t k = lu->etannz[e];
    for (int32_t q = 0; q < k; ++q)
      if (marks[idx[q]]) {
        s = A::fma(val[q], x[idx[q]], s);
        w += 72;
      }
    if (bydensity) {
      ch.raise(k);
      w += ch.scattered(k);
    } else {
      w += 68 * int64_t{k};
    }
    if (A::passes(s, tol)) {
      x[p] = s;
      if (!listed) {
        xidx[cnt] = p;
        marks[p] = ++cnt;
        w += 68;
      } else {
        w += 64;
      }
    } else if (listed) {
      int32_t place = marks[p] - 1;
      int32_t last = xidx[--cnt];
      xidx[place] = last;
      marks[last] = place + 1;
      marks[p] = 0;
      x[p] = A::zero();
      w += bydensity ? ch.c + 68 : 132;
    }
  }
  for (int32_t t = 0; t < cnt; ++t) marks[xidx[t]] = 0;
  if (bydensity)
    w += ch.scattered(lu->netas) - 4 * int64_t{lu->netas} + 8 * int64_t{cnt} + 16 * int64_t{lu->netas};
  else
    w += 80 * int64_t{lu->netas} + 68 * int64_t{cnt};
  *nx = cnt;
  return w;
}

// Transposed, in place on a listed vector whose positions are marked: from
// the last eta to the first, an eta whose pivot is listed spreads the
// pivot's value over its entries. Clears the marks.
template <class A>
int64_t etas_transposed_marked(const luxt<typename A::V> *lu, double tol, typename A::V *x,
                               int32_t *xidx, int32_t *nx, int32_t *marks, etacharge &ch)
{
  using V = typename A::V;
  const bool bydensity = ch.density;
  int32_t cnt = *nx;
  int64_t w = 0;
  for (int32_t e = lu->netas - 1; e >= 0; --e) {
    int32_t p = lu->etapiv[e];
    if (!marks[p]) continue;
    const V s = x[p];
    const int32_t *idx = lu->etaidx + lu->etabeg[e];
    const V *val = lu->etaval + lu->etabeg[e];
    int32_t k = lu->etannz[e];
    w += 76;
    for (int32_t q = 0; q < k; ++q) {
      int32_t i = idx[q];
      if (marks[i]) {
        V y = A::fma(val[q], s, x[i]);
        if (A::passes(y, tol)) {
          x[i] = y;
          w += 72;
        } else {
          int32_t place = marks[i] - 1;
          int32_t last = xidx[--cnt];
          xidx[place] = last;
          marks[last] = place + 1;
          marks[i] = 0;
          x[i] = A::zero();
          w += bydensity ? ch.c + 140 : 204;
        }
      } else {
        V y = A::mul(val[q], s);
        if (A::passes(y, tol)) {
          x[i] = y;
          xidx[cnt] = i;
          marks[i] = ++cnt;
          w += 76;
        } else {
          w += 8;
        }
      }
    }
    if (bydensity) {
      ch.raise(k);
      w += ch.scattered(k);
    } else {
      w += 68 * int64_t{k};
    }
  }
  for (int32_t t = 0; t < cnt; ++t) marks[xidx[t]] = 0;
  if (bydensity)
    w += ch.scattered(lu->netas) + 8 * int64_t{cnt};
  else
    w += 68 * int64_t{lu->netas} + 68 * int64_t{cnt};
  *nx = cnt;
  return w;
}

// Transposed etas from a right-hand side into the result.
template <class A>
int64_t etas_transposed(const luxt<typename A::V> *lu, double tol, int32_t nb,
                        const typename A::V *b, const int32_t *bidx, typename A::V *x,
                        int32_t *xidx, int32_t *nx, int32_t *marks)
{
  int32_t cnt = 0;
  int64_t w = 68 * int64_t{nb};
  for (int32_t t = 0; t < nb; ++t) {
    int32_t p = bidx[t];
    if (!A::passes(b[p], tol)) continue;
    x[p] = b[p];
    xidx[cnt] = p;
    marks[p] = ++cnt;
    w += 132;
  }
  etacharge ch(false, lu->dim, cnt);
  w += etas_transposed_marked<A>(lu, tol, x, xidx, &cnt, marks, ch);
  *nx = cnt;
  return w;
}

// The eta step of the sparse L solve. Flag 1: the etas in creation order,
// in place on the listed result (x, xidx, nx); b and bidx are not read.
// Otherwise: the transposed etas from the last to the first take the
// right-hand side (nb, b, bidx) into the result. marks (zero) are left zero.
template <class A>
int64_t lux_applyetas(const luxt<typename A::V> *lu, int32_t flag, double tol, int32_t nb,
                      const typename A::V *b, const int32_t *bidx, typename A::V *x, int32_t *xidx,
                      int32_t *nx, int32_t *marks)
{
  if (flag == 1) return etas_forward<A>(lu, tol, x, xidx, nx, marks, false);
  return etas_transposed<A>(lu, tol, nb, b, bidx, x, xidx, nx, marks);
}

// ---- dense solves ----

template <class A>
int64_t lux_lsolvedense(luxt<typename A::V> *lu, int32_t flag, const typename A::V *in,
                        typename A::V *out)
{
  using V = typename A::V;
  int64_t t0 = clock_start(lu);
  const int32_t n = lu->dim;
  const int64_t ke = kEntry<A>;
  int64_t w = 128;
  if (flag == 1) {
    for (int32_t i = 0; i < n; ++i) {
      int32_t p = lu->pivorder[i];
      const int32_t *col = lu->lrowcol + lu->lrowbeg[p];
      const V *val = lu->lrowval + lu->lrowbeg[p];
      int32_t k = lu->lrownnz[p];
      V s = in[p];
      for (int32_t q = 0; q < k; ++q) s = A::fma(val[q], out[col[q]], s);
      out[p] = s;
      w += ke * k;
    }
    w += 264 * int64_t{n};
    for (int32_t e = 0; e < lu->netas; ++e) {
      int32_t p = lu->etapiv[e];
      const int32_t *idx = lu->etaidx + lu->etabeg[e];
      const V *val = lu->etaval + lu->etabeg[e];
      int32_t k = lu->etannz[e];
      V s = out[p];
      for (int32_t q = 0; q < k; ++q) s = A::fma(val[q], out[idx[q]], s);
      out[p] = s;
      w += 68 * int64_t{k} + 88;
    }
  } else {
    if (lu->netas > 0) {
      for (int32_t i = 0; i < n; ++i) out[i] = in[i];
      w += 16 * int64_t{n};
      for (int32_t e = lu->netas - 1; e >= 0; --e) {
        int32_t p = lu->etapiv[e];
        const int32_t *idx = lu->etaidx + lu->etabeg[e];
        const V *val = lu->etaval + lu->etabeg[e];
        int32_t k = lu->etannz[e];
        const V s = out[p];
        for (int32_t q = 0; q < k; ++q) out[idx[q]] = A::fma(val[q], s, out[idx[q]]);
        w += ke * k + 80;
      }
      in = out;
    }
    for (int32_t i = n - 1; i >= 0; --i) {
      int32_t p = lu->pivorder[i];
      const int32_t *row = lu->lcolrow + lu->lcolbeg[p];
      const V *val = lu->lcolval + lu->lcolbeg[p];
      int32_t k = lu->lcolnnz[p];
      V s = in[p];
      for (int32_t q = 0; q < k; ++q) s = A::fma(val[q], out[row[q]], s);
      out[p] = s;
      w += ke * k;
    }
    w += 204 * int64_t{n};
  }
  clock_stop(lu, kSlotLDense, t0, w);
  return w;
}

template <class A>
int64_t lux_usolvedense(luxt<typename A::V> *lu, int32_t flag, const typename A::V *b,
                        typename A::V *x)
{
  using V = typename A::V;
  int64_t t0 = clock_start(lu);
  const int32_t n = lu->dim;
  int64_t entries = 0;
  if (flag == 1) {
    int32_t r = lu->prowlast, c = lu->pcollast;
    for (int32_t t = 0; t < n; ++t) {
      const int32_t *col = lu->rowcol + lu->rowbeg[r];
      const V *val = lu->rowval + lu->rowbeg[r];
      int32_t k = lu->rownnz[r];
      V s = b[r];
      for (int32_t q = 0; q < k; ++q) s = A::fms(val[q], x[col[q]], s);
      x[c] = A::mul(s, lu->invpiv[r]);
      entries += k;
      r = lu->prowprev[r];
      c = lu->pcolprev[c];
    }
  } else {
    int32_t r = lu->prowfirst, c = lu->pcolfirst;
    for (int32_t t = 0; t < n; ++t) {
      const int32_t *row = lu->colrow + lu->colbeg[c];
      const V *val = lu->colval + lu->colbeg[c];
      int32_t k = lu->colnnz[c];
      V s = b[c];
      for (int32_t q = 0; q < k; ++q) s = A::fms(val[q], x[row[q]], s);
      x[r] = A::mul(s, lu->invpiv[r]);
      entries += k;
      r = lu->prownext[r];
      c = lu->pcolnext[c];
    }
  }
  int64_t w = 128 + kEntry<A> * entries + 328 * int64_t{n};
  clock_stop(lu, kSlotUDense, t0, w);
  return w;
}

template <class A>
int32_t solvedense(luxt<typename A::V> *lu, int32_t flag, const typename A::V *b,
                   typename A::V *x, uint64_t size, void *buffer, int64_t *work)
{
  using V = typename A::V;
  int64_t t0 = clock_start(lu);
  SYSENV_ASSERT(lu->sys, lu->state == LUX_FACTORED);
  *work = 0;
  if (lu->dim == 0) return LUX_OK;
  const uint64_t need = 2 * sizeof(V) * static_cast<uint64_t>(lu->maxdim);
  if (size < need)
    sysenv_fatal(lu->sys, __FILE__, __LINE__, "buf_size_ok=%lld buf_size=%lld",
                 static_cast<long long>(need), static_cast<long long>(size));
  V *t = static_cast<V *>(buffer);
  int64_t w;
  if (flag == 1)
    w = lux_lsolvedense<A>(lu, 1, b, t) + lux_usolvedense<A>(lu, 1, t, x);
  else
    w = lux_usolvedense<A>(lu, 0, b, t) + lux_lsolvedense<A>(lu, 0, t, x);
  w += 384;
  *work = w;
  clock_stop(lu, kSlotSolveDense, t0, w);
  return LUX_OK;
}

// ---- sparse solves ----

// Work areas of one sparse L or U step.
template <class V>
struct sparsearea {
  int32_t *order;   // finishing order (dim)
  int32_t *stack;   // search stack (dim)
  V *acc;           // accumulator (dim), zero outside a call
  int32_t *marks;   // search marks (dim), zero outside a call
};

// The numeric step of the sparse L solve at position p: its final value
// leaves the accumulator; a kept value goes to the result and is spread
// along p's line. A dropped value is not spread and writes nothing: the
// result is zero outside what the solve lists (the caller's all-zero array,
// or the eta step's output, cleared once the accumulator holds it).
template <class A>
struct lstep {
  using V = typename A::V;
  V *acc;
  V *x;
  int32_t *xidx;
  const int64_t *beg;
  const int32_t *cnt;
  const int32_t *idx;
  const V *val;
  double tol;
  int32_t kept = 0;
  int32_t keptleaves = 0;  // kept positions with an empty line
  int64_t entries = 0;     // line entries spread by kept positions

  [[gnu::always_inline]] void operator()(int32_t p)
  {
    const V v = acc[p];
    acc[p] = A::zero();
    if (!A::passes(v, tol)) return;
    x[p] = v;
    xidx[kept++] = p;
    const int32_t k = cnt[p];
    if (k == 0) {
      ++keptleaves;
      return;
    }
    scatter<A, false>(acc, idx + beg[p], val + beg[p], k, v);
    entries += k;
  }
};

// L: flag 1 from the L column lines (L⁻¹, then the etas); otherwise the
// transposed etas, then the L row lines (L⁻ᵀ). The result may be the
// right-hand side itself only in the transposed solve with etas.
template <class A>
int64_t lux_lsolvekernel(luxt<typename A::V> *lu, int32_t flag, double tol, int32_t nb,
                         const typename A::V *b, const int32_t *bidx, int32_t *nx, typename A::V *x,
                         int32_t *xidx, const sparsearea<typename A::V> &ar)
{
  int64_t t0 = clock_start(lu);
  const int32_t n = lu->dim;
  int64_t w = 0;
  if (lu->lnnzfact == 0) {
    if (flag == 1 || lu->netas == 0) {
      int32_t cnt = 0;
      for (int32_t t = 0; t < nb; ++t) {
        int32_t p = bidx[t];
        if (!A::passes(b[p], tol)) continue;
        x[p] = b[p];
        xidx[cnt++] = p;
      }
      w = 72 * int64_t{nb} + 260 + 68 * int64_t{cnt};
      *nx = cnt;
      if (flag == 1 && lu->netas > 0)
        w += lux_applyetas<A>(lu, 1, tol, 0, nullptr, nullptr, x, xidx, nx, ar.marks) + 128;
    } else {
      w = lux_applyetas<A>(lu, 0, tol, nb, b, bidx, x, xidx, nx, ar.marks) + 384;
    }
    clock_stop(lu, kSlotLKernel, t0, w);
    return w;
  }
  const bool fwd = flag == 1;
  const int32_t nbgiven = nb;
  if (!fwd) {
    if (lu->netas > 0) {
      w += lux_applyetas<A>(lu, 0, tol, nb, b, bidx, x, xidx, nx, ar.marks) + 384;
      b = x;
      bidx = xidx;
      nb = *nx;
    } else {
      w += 256;
    }
  }
  const linegraph g = fwd ? linegraph{lu->lcolbeg, lu->lcolnnz, lu->lcolrow}
                          : linegraph{lu->lrowbeg, lu->lrownnz, lu->lrowcol};
  lstep<A> step{ar.acc, x, xidx, g.beg, g.cnt, g.idx, fwd ? lu->lcolval : lu->lrowval, tol};
  // The right-hand side goes into the accumulator. When the eta step left
  // it in the result itself, its slots there are cleared.
  auto load = [&] {
    for (int32_t t = 0; t < nb; ++t) ar.acc[bidx[t]] = b[bidx[t]];
    if (b == x)
      for (int32_t t = 0; t < nb; ++t) x[bidx[t]] = A::zero();
  };
  int32_t strategy = choose_strategy(lu, lu->lnnz, nbgiven);
  bool dense = strategy == kDense;
  if (!dense) {
    int64_t budget = 36 * int64_t{n} + 66 * int64_t{nbgiven};
    int32_t nord = 0;
    int64_t S = 0;
    bool ok = reach(g, nb, bidx, ar.marks, ar.order, &nord, ar.stack, fwd ? kCostL : kCostLT,
                    strategy == kSearchBudget, budget, &S);
    w += S;
    if (ok) {
      load();
      for (int32_t t = nord - 1; t >= 0; --t) {
        int32_t p = ar.order[t];
        ar.marks[p] = 0;
        step(p);
      }
      const int64_t keptlines = step.kept - step.keptleaves;
      const int64_t keptw = kEntry<A> * step.entries;
      if (fwd)
        w += 196 * int64_t{nb} + 256 + keptw + 256 * keptlines + 192 * int64_t{step.keptleaves} +
             192 * int64_t{nord};
      else
        w += 260 * int64_t{nb} + keptw + 132 * keptlines + 68 * int64_t{step.keptleaves} +
             196 * int64_t{nord};
    } else {
      w += 4 * int64_t{n} + (fwd ? 256 : 0);
      dense = true;
    }
  }
  if (dense) {
    load();
    const int32_t *order = lu->pivorder;
    if (fwd)
      for (int32_t i = 0; i < n; ++i) step(order[i]);
    else
      for (int32_t i = n - 1; i >= 0; --i) step(order[i]);
    const int64_t keptlines = step.kept - step.keptleaves;
    const int64_t keptw = kEntry<A> * step.entries;
    if (fwd)
      w += (strategy == kDense ? 256 : 0) + 132 * int64_t{nb} + keptw + 196 * keptlines +
           132 * int64_t{step.keptleaves} + 68 * int64_t{n};
    else
      w += 132 * int64_t{nb} + keptw + 132 * keptlines + 68 * int64_t{step.keptleaves} +
           132 * int64_t{n};
  }
  *nx = step.kept;
  if (fwd && lu->netas > 0)
    w += lux_applyetas<A>(lu, 1, tol, 0, nullptr, nullptr, x, xidx, nx, ar.marks) + 128;
  clock_stop(lu, kSlotLKernel, t0, w);
  return w;
}

// The numeric step of the sparse U solve at position p (Fwd: a pivot row,
// the result indexed by the column of its U column; otherwise a column, the
// result indexed by its pivot row). Returns whether the value is kept.
template <class A, bool Fwd>
struct ustep {
  using V = typename A::V;
  V *acc;
  V *x;
  int32_t *xidx;
  const luxt_lineref *refs;
  const int32_t *idx;
  const V *val;
  const V *invpiv;
  double tol;
  int32_t kept = 0;
  int32_t keptleaves = 0;
  int64_t entries = 0;

  [[gnu::always_inline]] bool operator()(int32_t p)
  {
    const luxt_lineref ref = refs[p];
    const int32_t r = Fwd ? p : ref.index;
    const V v = A::mul(acc[p], invpiv[r]);
    acc[p] = A::zero();
    if (!A::passes(v, tol)) return false;
    const int32_t target = Fwd ? ref.index : r;
    x[target] = v;
    xidx[kept++] = target;
    if (ref.count == 0) {
      ++keptleaves;
      return true;
    }
    scatter<A, true>(acc, idx + ref.start, val + ref.start, ref.count, v);
    entries += ref.count;
    return true;
  }
};

// U: flag 1 over pivot rows and the U columns (x indexed by column);
// otherwise over columns and the U rows (x indexed by row).
template <class A, bool Fwd>
int64_t usolve_run(luxt<typename A::V> *lu, double tol, int32_t nb, const typename A::V *b,
                   const int32_t *bidx, int32_t *nx, typename A::V *x, int32_t *xidx,
                   const sparsearea<typename A::V> &ar)
{
  const int32_t n = lu->dim;
  const refgraph g{Fwd ? lu->ucolref : lu->urowref, Fwd ? lu->colrow : lu->rowcol};
  const typename A::V *uval = Fwd ? lu->colval : lu->rowval;
  ustep<A, Fwd> step{ar.acc, x, xidx, g.refs, g.idx, uval, lu->invpiv, tol};
  int64_t w = 0;
  int32_t strategy = choose_strategy(lu, lu->unnz, nb);
  bool dense = strategy == kDense;
  if (!dense) {
    int64_t budget =
        Fwd ? (132 * int64_t{nb} + 68 * int64_t{n + lu->npivextra} + 4 * int64_t{n}) / 2
            : 66 * int64_t{nb + n};
    int32_t nord = 0;
    int64_t S = 0;
    bool ok = reach(g, nb, bidx, ar.marks, ar.order, &nord, ar.stack, kCostU,
                    strategy == kSearchBudget, budget, &S);
    w += S;
    if (ok) {
      for (int32_t t = 0; t < nb; ++t) ar.acc[bidx[t]] = b[bidx[t]];
      for (int32_t t = nord - 1; t >= 0; --t) {
        int32_t p = ar.order[t];
        ar.marks[p] = 0;
        step(p);
      }
      const int64_t keptlines = step.kept - step.keptleaves;
      w += 196 * int64_t{nb} + 256 + kEntry<A> * step.entries + 80 * keptlines +
           72 * int64_t{step.keptleaves} + (Fwd ? 260 : 204) * int64_t{nord};
      *nx = step.kept;
      return w;
    }
    w += 4 * int64_t{n} + 256;
  }
  for (int32_t t = 0; t < nb; ++t) ar.acc[bidx[t]] = b[bidx[t]];
  // Dense sweep, skipping exact zeros: a kept position costs 208 (200 with
  // an empty line), a dropped one 64 (transposed 128).
  int64_t dropped = 0, visited = 0;
  if (Fwd) {
    const int32_t *pivrow = lu->pivrow;
    for (int32_t k = n + lu->npivextra - 1; k >= 0; --k) {
      const int32_t r = pivrow[k];
      if (A::iszero(ar.acc[r])) continue;
      ++visited;
      if (!step(r)) ++dropped;
    }
    w += 68 * int64_t{n + lu->npivextra};
  } else {
    const int32_t *next = lu->pcolnext;
    for (int32_t c = lu->pcolfirst; c != -1; c = next[c]) {
      if (A::iszero(ar.acc[c])) continue;
      ++visited;
      if (!step(c)) ++dropped;
    }
    w += 128 * int64_t{n};
  }
  w += 208 * (visited - dropped) - 8 * int64_t{step.keptleaves} + (Fwd ? 64 : 128) * dropped;
  w += (strategy == kDense ? 256 : 0) + 132 * int64_t{nb} + kEntry<A> * step.entries;
  *nx = step.kept;
  return w;
}

template <class A>
int64_t lux_usolvekernel(luxt<typename A::V> *lu, int32_t flag, double tol, int32_t nb,
                         const typename A::V *b, const int32_t *bidx, int32_t *nx, typename A::V *x,
                         int32_t *xidx, const sparsearea<typename A::V> &ar)
{
  int64_t t0 = clock_start(lu);
  const int64_t w = flag == 1 ? usolve_run<A, true>(lu, tol, nb, b, bidx, nx, x, xidx, ar)
                              : usolve_run<A, false>(lu, tol, nb, b, bidx, nx, x, xidx, ar);
  clock_stop(lu, kSlotUKernel, t0, w);
  return w;
}

template <class A>
void check_sparse_buffers(const luxt<typename A::V> *lu, uint64_t isize, uint64_t asize)
{
  const int64_t m = lu->maxdim, n = lu->dim;
  const int64_t stackarea = static_cast<int64_t>(isize) - 4 * n - 64;
  SYSENV_ASSERT(lu->sys, stackarea >= 4 * m + 64);
  SYSENV_ASSERT(lu->sys, asize >= static_cast<uint64_t>(sizeof(typename A::V) + 4) * m + 64);
}

template <class V>
sparsearea<V> carve(int32_t n, void *iwork, void *acc)
{
  sparsearea<V> ar;
  ar.order = reinterpret_cast<int32_t *>(align64(iwork));
  ar.stack = reinterpret_cast<int32_t *>(align64(static_cast<char *>(iwork) + 4 * int64_t{n} + 64));
  ar.acc = reinterpret_cast<V *>(align64(acc));
  ar.marks = reinterpret_cast<int32_t *>(ar.acc + n);
  return ar;
}

template <class A, bool IsL>
int32_t sparse_step(luxt<typename A::V> *lu, int32_t flag, double tol, int32_t nb,
                    const typename A::V *b, const int32_t *bidx, int32_t *nx, typename A::V *x,
                    int32_t *xidx, uint64_t isize, void *iwork, uint64_t asize, void *acc,
                    int64_t *work)
{
  SYSENV_ASSERT(lu->sys, lu->state == LUX_FACTORED);
  *work = 0;
  if (lu->dim == 0) return LUX_OK;
  check_sparse_buffers<A>(lu, isize, asize);
  auto ar = carve<typename A::V>(lu->dim, iwork, acc);
  *work = IsL ? lux_lsolvekernel<A>(lu, flag, tol, nb, b, bidx, nx, x, xidx, ar)
              : lux_usolvekernel<A>(lu, flag, tol, nb, b, bidx, nx, x, xidx, ar);
  return LUX_OK;
}

template <class A>
int32_t lsolve(luxt<typename A::V> *lu, int32_t flag, double tol, int32_t nb,
               const typename A::V *b, const int32_t *bidx, int32_t *nx, typename A::V *x,
               int32_t *xidx, uint64_t isize, void *iwork, uint64_t asize, void *acc,
               int64_t *work)
{
  return sparse_step<A, true>(lu, flag, tol, nb, b, bidx, nx, x, xidx, isize, iwork, asize, acc,
                              work);
}

template <class A>
int32_t usolve(luxt<typename A::V> *lu, int32_t flag, double tol, int32_t nb,
               const typename A::V *b, const int32_t *bidx, int32_t *nx, typename A::V *x,
               int32_t *xidx, uint64_t isize, void *iwork, uint64_t asize, void *acc,
               int64_t *work)
{
  return sparse_step<A, false>(lu, flag, tol, nb, b, bidx, nx, x, xidx, isize, iwork, asize, acc,
                               work);
}

template <class A>
int32_t solvesparse(luxt<typename A::V> *lu, int32_t flag, double tol, int32_t nb,
                    const typename A::V *b, const int32_t *bidx, int32_t *nx, typename A::V *x,
                    int32_t *xidx, uint64_t dsize, void *dwork, uint64_t asize, void *acc,
                    int64_t *work)
{
  using V = typename A::V;
  int64_t t0 = clock_start(lu);
  SYSENV_ASSERT(lu->sys, lu->state == LUX_FACTORED);
  *work = 0;
  const int32_t n = lu->dim;
  if (n == 0) return LUX_OK;
  const int64_t m = lu->maxdim;
  SYSENV_ASSERT(lu->sys, dsize >= static_cast<uint64_t>((A::dd ? 32 : 24) * m + 192));
  SYSENV_ASSERT(lu->sys, asize >= static_cast<uint64_t>(sizeof(V) + 4) * m + 64);
  V *tval = reinterpret_cast<V *>(align64(dwork));
  int32_t *tidx = reinterpret_cast<int32_t *>(tval + n);
  sparsearea<V> ar;
  ar.order = reinterpret_cast<int32_t *>(align64(tidx + n));
  ar.stack = reinterpret_cast<int32_t *>(align64(ar.order + n));
  ar.acc = reinterpret_cast<V *>(align64(acc));
  ar.marks = reinterpret_cast<int32_t *>(ar.acc + n);
  int32_t nt = 0;
  int64_t w = 512;
  if (flag == 1) {
    w += lux_lsolvekernel<A>(lu, 1, tol, nb, b, bidx, &nt, tval, tidx, ar);
    w += lux_usolvekernel<A>(lu, 1, tol, nt, tval, tidx, nx, x, xidx, ar);
  } else {
    w += lux_usolvekernel<A>(lu, 0, tol, nb, b, bidx, &nt, tval, tidx, ar);
    w += lux_lsolvekernel<A>(lu, 0, tol, nt, tval, tidx, nx, x, xidx, ar);
  }
  *work = w;
  clock_stop(lu, kSlotSolveSparse, t0, w);
  return LUX_OK;
}

}  // namespace
}  // namespace luxk

#endif
