// Solves of the simplex engine with a factored lux object, written over an
// arithmetic policy A. The right-hand side is the engine's own work vector
// (values indexed by position, zero outside the listed positions): it serves
// as the accumulator, and on return its values are all zero and its count 0.
// Results come scattered (values indexed by position) or packed (the i-th
// value belongs to the i-th listed position). The depth-first search keeps
// positions with empty lines (leaves) out of the stack and finalizes them
// last. Also the partial U solve, which computes only wanted columns of
// U⁻¹y and those they depend on.
//
// Modes that are not provided (packed L with flag 1, packed Uᵀ, partial Uᵀ)
// print "not implemented yet" and return 13 without touching the vectors; a
// wrong state or a short buffer is fatal.
#ifndef ZOLMA_LUX_LUX_SIMPLEX_H
#define ZOLMA_LUX_LUX_SIMPLEX_H

#include "lux/lux_ops.h"
#include "lux/lux_solve.h"

namespace luxk {
namespace {

// A solve mode that is not provided says so on the log, after an empty
// line, and leaves the vectors as they are.
template <class V>
int32_t not_provided(luxt<V> *lu)
{
  sysenv_printf(lu->sys, "\nnot implemented yet\n");
  return LUX_NOTPROVIDED;
}

// Work constants of one simplex-engine solve kind and direction.
struct simplexcost {
  int64_t densekept, denseleaf, densedrop;  // per processed position of the sweep
  int64_t searchkept, searchleaf;           // per kept ordered position / kept leaf
  int64_t ordered, leaf;                    // per ordered position / leaf of the search
};

// Search charges of the simplex-engine kernels (L and U).
struct leafcost {
  int64_t root, leafroot, leafchild, push, end;
};
constexpr leafcost kLeafL{68, 0, 68, 200, 204};
constexpr leafcost kLeafU{64, 12, 76, 144, 148};

template <class A>
struct simplexrun {
  using V = typename A::V;
  luxt<V> *lu;
  double tol;
  bool fwd;        // flag 1
  bool isL;
  bool packed;
  V *b;            // right-hand side, the accumulator
  V *x;            // result values
  int32_t *xidx;   // result positions
  int32_t kept;
  int64_t keptw;   // entry work of kept positions
  int32_t *order, *leaves, *stack, *marks;

  // Line of position p: children, values and count; for U also the pivot
  // row and the result position.
  void line(int32_t p, const int32_t **idx, const V **val, int32_t *count, int32_t *row,
            int32_t *target) const
  {
    if (isL) {
      const int64_t beg = fwd ? lu->lcolbeg[p] : lu->lrowbeg[p];
      *idx = (fwd ? lu->lcolrow : lu->lrowcol) + beg;
      *val = (fwd ? lu->lcolval : lu->lrowval) + beg;
      *count = fwd ? lu->lcolnnz[p] : lu->lrownnz[p];
      *row = p;
      *target = p;
      return;
    }
    const luxt_lineref &ref = fwd ? lu->ucolref[p] : lu->urowref[p];
    *idx = (fwd ? lu->colrow : lu->rowcol) + ref.start;
    *val = (fwd ? lu->colval : lu->rowval) + ref.start;
    *count = ref.count;
    *row = fwd ? p : ref.index;
    *target = ref.index;
  }

  int32_t count_of(int32_t p) const
  {
    if (isL) return fwd ? lu->lcolnnz[p] : lu->lrownnz[p];
    return fwd ? lu->ucolref[p].count : lu->urowref[p].count;
  }

  // Takes position p's value out of the accumulator and finalizes it.
  bool step(int32_t p)
  {
    const int32_t *idx;
    const V *val;
    int32_t k, r, target;
    line(p, &idx, &val, &k, &r, &target);
    V v = b[p];
    b[p] = A::zero();
    if (!isL) v = A::mul(v, lu->invpiv[r]);
    if (!A::passes(v, tol)) return false;
    x[packed ? kept : target] = v;
    xidx[kept++] = target;
    if (isL)
      for (int32_t q = 0; q < k; ++q) b[idx[q]] = A::fma(val[q], v, b[idx[q]]);
    else
      for (int32_t q = 0; q < k; ++q) b[idx[q]] = A::fms(val[q], v, b[idx[q]]);
    keptw += kEntry<A> * k;
    return true;
  }

  // Depth-first search with leaves; false when the budget ran out.
  bool search(int32_t nb, const int32_t *bidx, bool budgeted, int64_t budget, int32_t *nord,
              int32_t *nleaf, int64_t *charge)
  {
    const leafcost &c = isL ? kLeafL : kLeafU;
    int64_t S = 0;
    int32_t no = 0, nl = 0;
    const int32_t n = lu->dim;
    for (int32_t t = 0; t < nb; ++t) {
      int32_t root = bidx[t];
      if (marks[root] != 0) continue;
      S += c.root;
      int32_t cnt = count_of(root);
      if (cnt == 0) {
        marks[root] = 1;
        leaves[nl++] = root;
        S += c.leafroot;
        continue;
      }
      marks[root] = cnt + 1;
      int32_t top = 0;
      stack[0] = root;
      while (top >= 0) {
        if (budgeted && S > budget) {
          for (int32_t i = 0; i < n; ++i) marks[i] = 0;
          *charge = S;
          return false;
        }
        int32_t p = stack[top];
        S += 4;
        if (marks[p] < 2) {
          order[no++] = p;
          --top;
          S += 4;
          continue;
        }
        const int32_t *idx;
        const V *val;
        int32_t k, r, target;
        line(p, &idx, &val, &k, &r, &target);
        while (marks[p] >= 2) {
          int32_t q = idx[marks[p] - 2];
          marks[p] -= 1;
          bool last = marks[p] < 2;
          if (marks[q] != 0) {
            S += last ? c.end : 68;
          } else if (count_of(q) == 0) {
            marks[q] = 1;
            leaves[nl++] = q;
            S += (last ? c.end : 68) + (isL ? 68 : c.leafchild);
          } else {
            marks[q] = count_of(q) + 1;
            stack[++top] = q;
            S += c.push;
            break;
          }
          if (last) {
            order[no++] = p;
            --top;
          }
        }
      }
      if (!isL) S += 4;
    }
    for (int32_t t = 0; t < no; ++t) marks[order[t]] = 0;
    for (int32_t t = 0; t < nl; ++t) marks[leaves[t]] = 0;
    *nord = no;
    *nleaf = nl;
    *charge = S;
    return true;
  }

  const simplexcost &costs() const
  {
    static constexpr simplexcost kLfwd{196, 132, 0, 196, 68, 136, 136};
    static constexpr simplexcost kLcolT{132, 68, 0, 196, 68, 204, 68};
    static constexpr simplexcost kLrow{76, 12, 0, 140, 12, 204, 68};
    static constexpr simplexcost kUcol{208, 200, 64, 80, 68, 264, 204};
    static constexpr simplexcost kUcolT{208, 200, 128, 80, 68, 264, 204};
    static constexpr simplexcost kUrow{152, 144, 64, 24, 12, 264, 204};
    if (isL) return fwd ? kLfwd : (packed ? kLrow : kLcolT);
    if (packed) return kUrow;
    return fwd ? kUcol : kUcolT;
  }

  // The search or the sweep over L or U; returns its work.
  int64_t solve(int32_t nb, const int32_t *bidx)
  {
    const int32_t n = lu->dim;
    const simplexcost &sc = costs();
    int32_t strategy = choose_strategy(lu, isL ? lu->lnnz : lu->unnz, nb);
    int64_t w = 0;
    bool dense = strategy == kDense;
    if (!dense) {
      int64_t budget = isL ? 36 * int64_t{n}
                           : (fwd ? (68 * int64_t{lu->npivextra} + 72 * int64_t{n}) / 2
                                  : 66 * int64_t{n});
      int32_t nord = 0, nleaf = 0;
      int64_t S = 0;
      bool ok = search(nb, bidx, strategy == kSearchBudget, budget, &nord, &nleaf, &S);
      w += S;
      if (ok) {
        int64_t keptleaves = 0;
        for (int32_t t = nord - 1; t >= 0; --t) step(order[t]);
        int32_t keptordered = kept;
        for (int32_t t = nleaf - 1; t >= 0; --t)
          if (step(leaves[t])) ++keptleaves;
        w += 68 * int64_t{nb} + sc.ordered * nord + sc.leaf * nleaf + keptw +
             sc.searchkept * keptordered + sc.searchleaf * keptleaves + (isL && !fwd ? 0 : 256);
        return w;
      }
      w += 4 * int64_t{n};
    }
    int64_t sweep = 0;
    auto visit = [&](int32_t p, bool skipzero) {
      if (skipzero && A::iszero(b[p])) return;
      bool empty = count_of(p) == 0;
      if (step(p))
        sweep += empty ? sc.denseleaf : sc.densekept;
      else
        sweep += sc.densedrop;
    };
    if (isL) {
      if (fwd)
        for (int32_t i = 0; i < n; ++i) visit(lu->pivorder[i], false);
      else
        for (int32_t i = n - 1; i >= 0; --i) visit(lu->pivorder[i], false);
      sweep += 68 * int64_t{n};
    } else if (fwd) {
      for (int32_t k = n + lu->npivextra - 1; k >= 0; --k) visit(lu->pivrow[k], true);
      sweep += 68 * int64_t{n + lu->npivextra};
    } else {
      for (int32_t c = lu->pcolfirst; c != -1; c = lu->pcolnext[c]) visit(c, true);
      sweep += 128 * int64_t{n};
    }
    return w + sweep + keptw + (isL && !fwd ? 0 : 256);
  }

  // Moves the listed values straight to the result (L without entries).
  int64_t copy_through(int32_t nb, const int32_t *bidx)
  {
    for (int32_t t = 0; t < nb; ++t) {
      int32_t p = bidx[t];
      V v = b[p];
      b[p] = A::zero();
      if (!A::passes(v, tol)) continue;
      x[packed ? kept : p] = v;
      xidx[kept++] = p;
    }
    return 72 * int64_t{nb} + (packed ? 12 : 68) * int64_t{kept};
  }
};

// The eta step in place on one listed vector (values x, list xidx, count
// nx), marks at the start of the marks buffer. Flag 1: the etas in creation
// order. Otherwise: the transposed etas from the last to the first; the
// list is taken as it stands and marked here. The charge of a scattered
// access follows the density of the list.
template <class A>
int64_t lux_applyetasinplace(const luxt<typename A::V> *lu, int32_t flag, double tol,
                             typename A::V *x, int32_t *xidx, int32_t *nx, int32_t *marks)
{
  if (flag == 1) return etas_forward<A>(lu, tol, x, xidx, nx, marks, true);
  for (int32_t t = 0; t < *nx; ++t) marks[xidx[t]] = t + 1;
  etacharge ch(true, lu->dim, *nx);
  return 68 * int64_t{*nx} + etas_transposed_marked<A>(lu, tol, x, xidx, nx, marks, ch);
}

// L over the column lines (flag 1, then the etas in place) or, transposed,
// the etas first and then the row lines; the result as the run places it.
template <class A>
int64_t lsolve_simplex(simplexrun<A> &run, int32_t nb0, const int32_t *bidx, int32_t *nx)
{
  luxt<typename A::V> *lu = run.lu;
  int64_t w;
  if (run.fwd) {
    w = lu->lnnzfact == 0 ? 260 + run.copy_through(nb0, bidx) : run.solve(nb0, bidx);
    *nx = run.kept;
    if (lu->netas > 0)
      w += lux_applyetasinplace<A>(lu, 1, run.tol, run.x, run.xidx, nx, run.marks) + 128;
    return w;
  }
  const int32_t *list = bidx;
  int32_t cnt = nb0;
  int64_t T = 256;
  if (lu->netas > 0) {
    for (int32_t t = 0; t < nb0; ++t) run.xidx[t] = bidx[t];
    T = lux_applyetasinplace<A>(lu, 0, run.tol, run.b, run.xidx, &cnt, run.marks) +
        8 * int64_t{nb0} + 384;
    list = run.xidx;
  }
  w = T + (lu->lnnzfact == 0 ? 4 + run.copy_through(cnt, list) : run.solve(cnt, list));
  *nx = run.kept;
  return w;
}

// The kernels of the four simplex-engine solves on the carved buffers.
template <class A>
int64_t lux_lsolvecolkernel(simplexrun<A> &run, int32_t nb, const int32_t *bidx, int32_t *nx)
{
  return lsolve_simplex<A>(run, nb, bidx, nx);
}

template <class A>
int64_t lux_lsolverowkernel(simplexrun<A> &run, int32_t nb, const int32_t *bidx, int32_t *nx)
{
  return lsolve_simplex<A>(run, nb, bidx, nx);
}

template <class A>
int64_t lux_usolvecolkernel(simplexrun<A> &run, int32_t nb, const int32_t *bidx, int32_t *nx)
{
  int64_t w = run.solve(nb, bidx);
  *nx = run.kept;
  run.lu->usolvennz = run.kept;
  return w;
}

template <class A>
int64_t lux_usolverowkernel(simplexrun<A> &run, int32_t nb, const int32_t *bidx, int32_t *nx)
{
  return lux_usolvecolkernel<A>(run, nb, bidx, nx);
}

template <class A>
int32_t simplexsolve(luxt<typename A::V> *lu, int32_t kind, int32_t flag, double tol,
                     int32_t *nb, typename A::V *bval, int32_t *bidx, int32_t *nx,
                     typename A::V *xval, int32_t *xidx, uint64_t isize, void *iwork,
                     uint64_t msize, void *marks, int64_t *work)
{
  int64_t t0 = clock_start(lu);
  SYSENV_ASSERT(lu->sys, lu->state == LUX_FACTORED);
  const bool isL = kind == LUX_LCOL || kind == LUX_LROW;
  const int32_t n = lu->dim;
  *work = 0;
  if (n == 0 && kind != LUX_UROW) {
    *nb = 0;
    return LUX_OK;
  }
  const int64_t m = lu->maxdim;
  const int64_t area = static_cast<int64_t>(isize) - 8 * int64_t{n} - 64;
  SYSENV_ASSERT(lu->sys, area >= (isL ? 4 : 8) * m + 64);
  SYSENV_ASSERT(lu->sys, msize >= static_cast<uint64_t>(4 * m + 64));
  const bool fwd = flag == 1;
  if ((kind == LUX_LROW && fwd) || (kind == LUX_UROW && !fwd)) return not_provided(lu);

  simplexrun<A> run;
  run.lu = lu;
  run.tol = tol;
  run.fwd = fwd;
  run.isL = isL;
  run.packed = kind == LUX_LROW || kind == LUX_UROW;
  run.b = bval;
  run.x = xval;
  run.xidx = xidx;
  run.kept = 0;
  run.keptw = 0;
  run.order = reinterpret_cast<int32_t *>(align64(iwork));
  run.leaves = run.order + n;
  run.stack = reinterpret_cast<int32_t *>(align64(static_cast<char *>(iwork) + 8 * int64_t{n} + 64));
  run.marks = reinterpret_cast<int32_t *>(align64(marks));

  int64_t w = 0;
  switch (kind) {
  case LUX_LCOL: w = lux_lsolvecolkernel<A>(run, *nb, bidx, nx); break;
  case LUX_LROW: w = lux_lsolverowkernel<A>(run, *nb, bidx, nx); break;
  case LUX_UCOL: w = lux_usolvecolkernel<A>(run, *nb, bidx, nx); break;
  default: w = lux_usolverowkernel<A>(run, *nb, bidx, nx); break;
  }
  *nb = 0;
  *work = w;
  clock_stop(lu, isL ? kSlotLKernel : kSlotUKernel, t0, w);
  return LUX_OK;
}

template <class A>
int32_t usolvepartial(luxt<typename A::V> *lu, int32_t flag, double tol, const typename A::V *y,
                      int32_t nwant, const int32_t *want, int32_t *nx, typename A::V *x,
                      int32_t *xidx, uint64_t size1, void *buf1, uint64_t size2, void *buf2,
                      int64_t *work)
{
  using V = typename A::V;
  int64_t t0 = clock_start(lu);
  SYSENV_ASSERT(lu->sys, lu->state == LUX_FACTORED);
  const int32_t n = lu->dim;
  *work = 0;
  if (n == 0) return LUX_OK;
  const int64_t m = lu->maxdim;
  SYSENV_ASSERT(lu->sys, size1 >= static_cast<uint64_t>(8 * m + 64));
  SYSENV_ASSERT(lu->sys, size2 >= static_cast<uint64_t>(sizeof(V) + 4) * m + 64);
  if (flag != 1) return not_provided(lu);
  int32_t *order = reinterpret_cast<int32_t *>(align64(buf1));
  int32_t *stack = order + n;
  int32_t *marks = reinterpret_cast<int32_t *>(align64(buf2));
  int64_t w = 256;
  int32_t no = 0, kept = 0;
  for (int32_t t = 0; t < nwant; ++t) {
    int32_t root = want[t];
    if (marks[root] != 0) continue;
    int32_t top = 0;
    stack[0] = root;
    while (top >= 0) {
      int32_t c = stack[top];
      int32_t r = lu->coltorow[c];
      const int32_t *cols = lu->rowcol + lu->rowbeg[r];
      const V *vals = lu->rowval + lu->rowbeg[r];
      const int32_t k = lu->rownnz[r];
      bool pushed = false;
      int32_t start = marks[c];
      for (int32_t e = start; e < k; ++e) {
        marks[c] = e + 1;
        if (marks[cols[e]] == 0) {
          stack[++top] = cols[e];
          w += 268;
          pushed = true;
          break;
        }
        w += 68;
      }
      if (pushed) continue;
      if (k == 0) marks[c] = 1;
      V s = y[r];
      for (int32_t q = 0; q < k; ++q) s = A::fms(vals[q], x[cols[q]], s);
      V v = A::mul(s, lu->invpiv[r]);
      w += 68 * int64_t{k - start} + (k == 0 ? 392 : kEntry<A> * k + 460);
      if (A::passes(v, tol)) {
        xidx[kept++] = c;
        w += 64;
      } else {
        v = A::zero();
      }
      x[c] = v;
      order[no++] = c;
      --top;
    }
    w += 4;
  }
  for (int32_t t = 0; t < no; ++t) marks[order[t]] = 0;
  w += 68 * int64_t{no} + 68 * int64_t{nwant};
  *nx = kept;
  *work = w;
  clock_stop(lu, kSlotUKernel, t0, w);
  return LUX_OK;
}

}  // namespace
}  // namespace luxk

#endif
