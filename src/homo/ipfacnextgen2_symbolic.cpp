// Symbolic set-up of the dense-column Schur complement: the Cholesky object
// of the kept dense-column block (ordered and analysed as a dense matrix),
// the patterns of V (the sparse parts of the G dense vectors over the factor
// rows) and of Y = L⁻¹V with the vectors ranked by ascending nnz(L⁻¹v), the
// solve plan, the scatter map of the single-column vectors, the choice of
// route for YᵀY and the product set-up that forms it in column blocks.
//
// Result codes: 0, 1 (out of memory, also when the product set-up cannot be
// made), 2 and 4 from the Cholesky operations; a single-column entry without
// a slot in Y is the fatal error "i: %d m: %d j: %d\n".
#include <algorithm>
#include <cstring>

#include "cpub/bitvec.h"
#include "cpub/bufenv.h"
#include "cpub/cotton.h"
#include "cpub/dbg.h"
#include "cpub/sort.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfacnextgen2.h"
#include "homo/ipfacsetup.h"
#include "math/mathenv.h"
#include "math/spaat.h"
#include "math/spchol/spchol.h"

// Profile work counters of the dense-column part (indices of the object's
// work-counter array): component work, kept-block factor, mixed and
// low-rank block updates, the product set-up's work, the symbolic solve and
// the solves with V.
enum : int32_t {
  NG2_WORK_COMPONENTS = 25,
  NG2_WORK_PRODUCT2 = 26,
  NG2_WORK_PRODUCT3 = 27,
  NG2_WORK_KEPTFACTOR = 28,
  NG2_WORK_MIXED = 29,
  NG2_WORK_LOWRANK = 30,
  NG2_WORK_PRODUCT = 31,
  NG2_WORK_SOLVE = 32,
  NG2_WORK_VPRODUCT = 33,
  NG2_WORK_YROWS = 24,
};

namespace {

int32_t blocksize(ipfact *f, int32_t count) {
  // Aims at about two blocks per thread, rounded down to a multiple of 64 and kept within 64 to
  // 256. With 1000 columns and 2 threads, 1000 / 4 = 250 becomes 192; with 5000 and 4 threads, 625
  // becomes 576 and is cut to 256.
  int32_t t = cotton_getnumthreads(f->cotton);
  int32_t b = count / (2 * std::max(t, 1)) / 64 * 64;
  if (b < 65) b = 64;
  return std::min(b, 256);
}

// x += a·b exactly.
void addprod(bigint *x, int64_t a, int64_t b) {
  // A product of three sizes can pass the 64-bit range, so the last multiplication is left to big
  // integers; callers form only the smaller products in int64_t.
  bigint t, u;
  bigint_setint64(&t, a);
  bigint_setint64(&u, b);
  bigint_mul(&t, &u);
  bigint_add(x, &t);
}

// The dense item at rank i.
int32_t itemofrank(const ipfacnextgen2t *r, int32_t i) {
  // vecorder turns the rank into the vector's number, and posmap, from sum2 on, turns that number
  // into the item. Valid only once ipfacnextgen2_solvepattern has ranked the vectors.
  return r->posmap[r->sum2 + r->vecorder[i]];
}

}  // namespace

int32_t ipfacnextgen2_keptblocksetup(ipfact *f) {
  // Creates the Cholesky object, orders it and hands the panels and blocks found by the ordering
  // to the analysis. With no kept columns it succeeds without an object. A failed creation gives 1
  // and frees the object; a failed ordering or analysis leaves it in r.
  ipfacnextgen2t *r = f->ng2;
  int32_t total = r->total;
  if (total < 1) return 0;
  int32_t failed = 0;
  int32_t *perm = IPFAC_SCRATCH(f, total, int32_t, &failed);
  int32_t *width = IPFAC_SCRATCH(f, total, int32_t, &failed);
  int32_t *prows = IPFAC_SCRATCH(f, total, int32_t, &failed);
  int32_t *toend = IPFAC_SCRATCH(f, total, int32_t, &failed);
  int32_t *bfirst = IPFAC_SCRATCH(f, total + 1, int32_t, &failed);
  int32_t *bparent = IPFAC_SCRATCH(f, total, int32_t, &failed);
  int32_t status = 0;
  if (!failed)
    r->keptchol = spchol_create(f->env, f->cotton, f->buf, f->buf2, f->mathenv,
                                std::max(f->numthreads, 1), total, 0, &status);
  int32_t result = failed || status != 0 || !r->keptchol ? 1 : 0;
  if (result != 0) spchol_free(&r->keptchol);
  if (result == 0) {
    int32_t b = f->numthreads >= 2 ? blocksize(f, total) : 0;
    int32_t npanels = 0, nblocks = 0;
    result = ipfac_mapspcholresult(
        f->env, spchol_order(r->keptchol, f->cotton, 0, b, total, 0, nullptr, nullptr, nullptr, perm,
                             &npanels, width, prows, toend, &nblocks, bfirst, bparent));
    if (result == 0)
      result = ipfac_mapspcholresult(
          f->env, spchol_analyze(r->keptchol, total, nullptr, nullptr, nullptr, npanels, width,
                                 prows, toend, nblocks, bfirst, bparent));
  }
  if (result == 0) {
    // Work is counted only after a successful analysis. The items read here come after the
    // component's first densecount ones, and the second of their two counts is used. A NODIAG
    // component adds 2·total·colcount², so total 10 and colcount 4 give 320.
    bigint *w = &f->bigints[NG2_WORK_COMPONENTS];
    for (int32_t c = 0; c < r->ncomp; ++c) {
      int32_t nd = r->densecount[c];
      switch (r->type[c]) {
        case IPFACNG2_LOWRANK:
          bigint_addint64(w, 3 * static_cast<int64_t>(r->itemcolcnt[2 * (r->itemstart[c] + nd) + 1]));
          break;
        case IPFACNG2_PAIR:
        case IPFACNG2_TWOLOWRANK:
          for (int32_t t = nd; t < nd + 2; ++t)
            bigint_addint64(w, 6 * static_cast<int64_t>(r->itemcolcnt[2 * (r->itemstart[c] + t) + 1]));
          break;
        case IPFACNG2_NODIAG:
          addprod(w, 2 * static_cast<int64_t>(total), static_cast<int64_t>(r->colcount[c]) * r->colcount[c]);
          break;
        default:
          break;
      }
    }
    bigint_add(&f->bigints[NG2_WORK_KEPTFACTOR], spchol_getflopcounter(r->keptchol, 1));
    f->lcounts[7] = spchol_getliinf(r->keptchol, 3);
    addprod(&f->bigints[NG2_WORK_MIXED], 2 * static_cast<int64_t>(total) * total, r->aa);
    addprod(&f->bigints[NG2_WORK_LOWRANK], 2 * static_cast<int64_t>(total) * r->aa, r->aa);
  }
  for (int32_t **p : {&bparent, &bfirst, &toend, &prows, &width, &perm}) IPFAC_SCRATCHFREE(f, *p);
  return result;
}

namespace {

// Scratch of the solve pattern.
struct solvework {
  ipfact *f;
  int32_t failed = 0;
  int32_t *marks = nullptr, *list = nullptr, *vcnt = nullptr, *vidx = nullptr, *vfill = nullptr,
          *done = nullptr, *keys = nullptr, *sortwork = nullptr, *cursor = nullptr;
  int64_t *vstart = nullptr;
  explicit solvework(ipfact *fac) : f(fac) {}
  // The arrays start as null and belong to this object, so the functions that use it can return at
  // any point without releasing them. What must outlive the set-up is stored in r instead.
  ~solvework() {
    for (int32_t **p : {&cursor, &sortwork, &keys, &done, &vfill, &vidx, &vcnt, &list, &marks})
      SYSENV_FREE(f->env, *p);
    SYSENV_FREE(f->env, vstart);
  }
};

// The distinct factor positions of vector v's sparse part, appended to out.
int32_t vectorpositions(const ipfact *f, const ipfacnextgen2t *r, int32_t item, const spmatt *A,
                        int32_t *marks, int32_t *out) {
  // Several A columns may share a row, so one bit per factor position drops repeats. marks must be
  // all zero on entry and is zero again on return, as the bits set are those listed in out. out
  // needs room for up to m positions.
  int32_t c = 0;
  for (int32_t t = 0; t < r->itemcolcnt[2 * item]; ++t) {
    int32_t j = r->itemcols[r->itemcolstart[item] + t];
    for (int64_t e = A->begin[j]; e < A->end[j]; ++e) {
      int32_t p = f->invperm[A->index[e]];
      if (bitvec_get(marks, p)) continue;
      marks[p >> 5] |= static_cast<int32_t>(1u << (p & 31));
      out[c++] = p;
    }
  }
  bitvec_clearlisted(c, marks, out);
  return c;
}

// Row lists of V (vector indices ascending), rows touched by all remaining
// vectors completed at once.
bool vrows(ipfact *f, const spmatt *A, solvework &w) {
  // Counts the entries of each row, turns the counts into starts and then fills the lists. Vectors
  // carry their original numbers here, not yet their ranks.
  ipfacnextgen2t *r = f->ng2;
  sysenvt *env = f->env;
  int32_t m = f->m, g = r->nvec;
  w.marks = SYSENV_CALLOC(env, bitvec_numwords(m) + 1, int32_t);
  w.list = SYSENV_ALLOC(env, m + 1, int32_t);
  w.vcnt = SYSENV_CALLOC(env, m + 1, int32_t);
  w.vfill = SYSENV_CALLOC(env, m + 1, int32_t);
  w.done = SYSENV_CALLOC(env, m + 1, int32_t);
  w.vstart = SYSENV_ALLOC(env, m + 1, int64_t);
  if (!w.marks || !w.list || !w.vcnt || !w.vfill || !w.done || !w.vstart) return false;
  for (int32_t v = 0; v < g; ++v) {
    int32_t c = vectorpositions(f, r, r->posmap[r->sum2 + v], A, w.marks, w.list);
    for (int32_t t = 0; t < c; ++t) ++w.vcnt[w.list[t]];
  }
  int64_t s = 0;
  for (int32_t p = 0; p < m; ++p) {
    w.vstart[p] = s;
    s += w.vcnt[p];
  }
  r->vnnz = s;
  w.vidx = SYSENV_ALLOC(env, s + 1, int32_t);
  if (!w.vidx) return false;
  for (int32_t v = 0; v < g; ++v) {
    int32_t c = vectorpositions(f, r, r->posmap[r->sum2 + v], A, w.marks, w.list);
    for (int32_t t = 0; t < c; ++t) {
      int32_t p = w.list[t];
      if (w.done[p]) continue;
      int64_t at = w.vstart[p] + w.vfill[p];
      // If the entries stored so far plus the vectors still to come equal the row's count, all
      // those vectors must be in the row. For g = 5 and a row with vectors 1, 3, 4: at v = 1, 0 +
      // 4 is not 3, so only 1 is stored; at v = 3, 1 + 2 = 3, so 3 and 4 are written together and
      // the row is done.
      if (w.vfill[p] + (g - v) == w.vcnt[p]) {
        for (int32_t u = v; u < g; ++u) w.vidx[at++] = u;
        w.vfill[p] = w.vcnt[p];
        w.done[p] = 1;
      } else {
        w.vidx[at] = v;
        ++w.vfill[p];
      }
    }
  }
  return true;
}

// Slots of the single-column vectors' entries in Y's row-wise layout.
bool scattermap(ipfact *f, const spmatt *A, solvework &w) {
  // Needs Y's final row layout with ranks ascending in each row. It stores slots and A values by
  // factor row, which is the order in which ipfacnextgen2_assemblev reads them.
  ipfacnextgen2t *r = f->ng2;
  sysenvt *env = f->env;
  int32_t m = f->m, g = r->nvec;
  r->scatterstart = SYSENV_CALLOC(env, m + 1, int64_t);
  w.cursor = SYSENV_ALLOC(env, m + 1, int32_t);
  if (!r->scatterstart || !w.cursor) return false;
  auto single = [&](int32_t i) {
    int32_t it = itemofrank(r, i);
    return r->itemcolcnt[2 * it] == 1 ? r->itemcols[r->itemcolstart[it]] : -1;
  };
  for (int32_t i = 0; i < g; ++i) {
    int32_t c = single(i);
    if (c < 0) continue;
    SYSENV_ASSERT(env, c < f->n);
    // Counts go one place up so that the running sum below turns them into row starts: counts 2,
    // 0, 3 are stored as 0, 2, 0, 3 and become 0, 2, 2, 5.
    for (int64_t e = A->begin[c]; e < A->end[c]; ++e) ++r->scatterstart[f->invperm[A->index[e]] + 1];
  }
  for (int32_t p = 0; p < m; ++p) r->scatterstart[p + 1] += r->scatterstart[p];
  int64_t total = r->scatterstart[m];
  r->scatterslot = SYSENV_ALLOC(env, total + 1, int32_t);
  r->scatterval = SYSENV_ALLOC(env, total + 1, double);
  if (!r->scatterslot || !r->scatterval) return false;
  int64_t *fill = SYSENV_ALLOC(env, m + 1, int64_t);
  if (!fill) return false;
  for (int32_t p = 0; p < m; ++p) {
    fill[p] = r->scatterstart[p];
    w.cursor[p] = 0;
  }
  for (int32_t i = 0; i < g; ++i) {
    int32_t c = single(i);
    if (c < 0) continue;
    for (int64_t e = A->begin[c]; e < A->end[c]; ++e) {
      int32_t p = f->invperm[A->index[e]];
      // The cursor stays on a match and never moves back within a row, which suffices because i
      // and the ranks both ascend. If the row ends first, Y's pattern does not cover V and the run
      // stops after printing the row's ranks.
      const int32_t *ranks = r->yrowranks + r->yrowstart[p];
      while (w.cursor[p] < r->yrowcnt[p] && ranks[w.cursor[p]] != i) ++w.cursor[p];
      if (w.cursor[p] == r->yrowcnt[p]) {
        dbg_printintarray(env, "", r->yrowcnt[p], ranks);
        sysenv_fatal(env, __FILE__, __LINE__, "i: %d m: %d j: %d\n", p, m, c);
      }
      r->scatterslot[fill[p]] = w.cursor[p];
      r->scatterval[fill[p]++] = A->value[e];
    }
  }
  SYSENV_FREE(env, fill);
  return true;
}

// Route of YᵀY: from Y's rows (1) unless working from the A columns and one
// solve with L is cheaper (0).
int32_t chooseroute(ipfact *f, const spmatt *A) {
  ipfacnextgen2t *r = f->ng2;
  sysenvt *env = f->env;
  int32_t n = f->n, g = r->nvec, t = std::max(f->numthreads, 1);
  int32_t *used = SYSENV_CALLOC(env, n + 1, int32_t);
  if (!used) return 1;
  // sumc counts column uses with repeats, while s adds the entries of each distinct column once,
  // with used as the guard.
  int64_t sumc = 0, s = 0;
  int32_t ncols = 0;
  for (int32_t v = 0; v < g; ++v) {
    int32_t it = r->posmap[r->sum2 + v];
    sumc += r->itemcolcnt[2 * it];
    for (int32_t q = 0; q < r->itemcolcnt[2 * it]; ++q) {
      int32_t j = r->itemcols[r->itemcolstart[it] + q];
      if (used[j]) continue;
      used[j] = 1;
      ++ncols;
      s += ipfacsetup_colnnz(A, j);
    }
  }
  bigint lhs, rhs;
  // Compares 2·nnz(Y) with 2·(2·sumc + s) + 2·t·m plus the solve's work. With nnz(Y) 1000, sumc
  // 10, s 200, t 2 and m 300, that is 2000 against 440 + 1200 plus the solve, so a solve count of
  // 360 or more selects the row route. A tie selects it too.
  bigint_setint64(&lhs, 2 * r->ynnz);
  bigint_setint64(&rhs, 2 * (2 * sumc + s) + 2 * static_cast<int64_t>(t) * f->m);
  bigint_add(&rhs, spchol_getflopcounter(f->chol, 4));
  int32_t result = 0;
  if (bigint_compare(&lhs, &rhs) <= 0) {
    r->route = 1;
    result = f->mathenv->k.productplan(f->mathenv, f->cotton, t, MATHENV_ROWMAJOR, f->m, g,
                                       r->yrowcnt, r->yrowstart, r->yrowranks, &r->prodplan);
  } else {
    r->route = 0;
    r->ncolumns = ncols;
    r->columns = SYSENV_ALLOC(env, ncols + 1, int32_t);
    if (!r->columns) result = 1;
    for (int32_t j = 0, k = 0; j < n && r->columns; ++j)
      if (used[j]) r->columns[k++] = j;
  }
  SYSENV_FREE(env, used);
  return result;
}

}  // namespace

int32_t ipfacnextgen2_solvepattern(ipfact *f, const spmatt *A) {
  // The order of the steps matters: the ranking needs the counts, the pattern needs the ranking,
  // and the solve plan, scatter map and route need the sorted pattern. After a failure midway,
  // arrays already stored in r stay there.
  ipfacnextgen2t *r = f->ng2;
  sysenvt *env = f->env;
  int32_t m = f->m, g = r->nvec;
  if (g < 1) return 0;
  solvework w(f);
  if (!vrows(f, A, w)) return 1;
  // Counts of Y = L⁻¹V by rows and by vectors.
  r->yrowcnt = SYSENV_CALLOC(env, m + 1, int32_t);
  r->ycolcnt = SYSENV_CALLOC(env, g + 1, int32_t);
  r->yrowstart = SYSENV_CALLOC(env, m + 1, int64_t);
  r->ycolstart = SYSENV_CALLOC(env, g + 1, int64_t);
  if (!r->yrowcnt || !r->ycolcnt || !r->yrowstart || !r->ycolstart) return 1;
  // This first solve only counts, as no room for starts or ranks is passed. Its row counts size
  // the index and value arrays, and its counts per vector become the sort keys.
  int32_t result = ipfac_mapspcholresult(
      env, spchol_symbolicsolve(f->chol, 0, g, w.vcnt, w.vstart, w.vidx, r->yrowcnt, r->ycolcnt,
                                nullptr, nullptr, &r->work));
  if (result != 0) return result;
  int64_t ynnz = 0;
  for (int32_t p = 0; p < m; ++p) ynnz += r->yrowcnt[p];
  r->ynnz = ynnz;
  r->yrowranks = SYSENV_ALLOC(env, ynnz + 1, int32_t);
  r->ycolrows = SYSENV_ALLOC(env, ynnz + 1, int32_t);
  r->yval = f->mathenv->k.calloc(f->mathenv, __FILE__, __LINE__, ynnz + 1);
  w.keys = SYSENV_ALLOC(env, g + 1, int32_t);
  w.sortwork = SYSENV_ALLOC(env, g + 1, int32_t);
  if (!r->yrowranks || !r->ycolrows || !r->yval || !w.keys || !w.sortwork) return 1;
  // Vectors ranked by ascending nnz(L⁻¹v).
  for (int32_t v = 0; v < g; ++v) {
    r->vecorder[v] = v;
    w.keys[v] = r->ycolcnt[v];
  }
  sort_intkeys(env, g, w.keys, r->vecorder, 0, g + 1, w.sortwork);
  // vecinv is the inverse of vecorder: {2, 0, 1} gives {1, 2, 0}. V's lists are then renumbered in
  // place, so that the second symbolic solve delivers ranks; the lists themselves need no longer
  // ascend.
  for (int32_t i = 0; i < g; ++i) r->vecinv[r->vecorder[i]] = i;
  for (int64_t e = 0; e < r->vnnz; ++e) w.vidx[e] = r->vecinv[w.vidx[e]];
  result = ipfac_mapspcholresult(
      env, spchol_symbolicsolve(f->chol, 0, g, w.vcnt, w.vstart, w.vidx, r->yrowcnt, r->ycolcnt,
                                r->yrowstart, r->yrowranks, &r->work));
  if (result != 0) return result;
  bigint_add(&f->bigints[NG2_WORK_SOLVE], &r->work);
  bigint_addint64(&f->bigints[NG2_WORK_VPRODUCT], 4 * r->vnnz);
  f->lcounts[8] = r->vnnz;
  f->lcounts[9] = r->ynnz;
  // Y by ranks, and back: every row's ranks ascending.
  ipfacsetup_transposepattern(g, m, r->yrowcnt, r->yrowstart, r->yrowranks, nullptr, r->ycolcnt,
                              r->ycolstart, r->ycolrows);
  // Transposing back sorts each row without a separate sort. The forward-only cursors of
  // scattermap and ipfacnextgen2_assemblev depend on this order.
  ipfacsetup_transposepattern(m, g, r->ycolcnt, r->ycolstart, r->ycolrows, nullptr, r->yrowcnt,
                              r->yrowstart, r->yrowranks);
  result =
      ipfac_mapspcholresult(env, spchol_solvestaircase(f->chol, 0, 0, g, r->yrowcnt, r->yrowstart,
                                                       r->yrowranks, &r->plan1, &r->plan2));
  if (result != 0) return result;
  // With three vectors or fewer no scatter map is built; ipfacnextgen2_solvebody needs none, as it
  // forms its vector from A directly.
  r->separate = g <= 3 ? 1 : 0;
  if (r->separate == 0 && !scattermap(f, A, w)) return 1;
  return chooseroute(f, A);
}

int32_t ipfacnextgen2_productsetup(ipfact *f) {
  ipfacnextgen2t *r = f->ng2;
  sysenvt *env = f->env;
  int32_t g = r->nvec, m = f->m, t = std::max(f->numthreads, 1);
  if (g < 1) return 0;
  for (int32_t p = 0; p < m; ++p) {
    uint64_t c = static_cast<uint64_t>(r->yrowcnt[p]);
    // A row with c entries counts c·(c + 1), twice the size of its lower triangle: 3 entries add
    // 12.
    bigint_adduint64(&f->bigints[NG2_WORK_YROWS], c * (c + 1));
  }
  int32_t b = t < 2 ? 64 : blocksize(f, g);
  int32_t nb = (g + b - 1) / b;
  ipfac_freedenseblocks(f);
  f->ng2blocksize = SYSENV_ALLOC(env, nb, int32_t);
  f->ng2blockremain = SYSENV_ALLOC(env, nb, int32_t);
  f->ng2blockstart = SYSENV_ALLOC(env, nb, int64_t);
  f->ng2identity = SYSENV_ALLOC(env, g, int32_t);
  if (!f->ng2blocksize || !f->ng2blockremain || !f->ng2blockstart || !f->ng2identity) return 1;
  f->ng2nblocks = nb;
  // For g = 150 and b = 64 there are three blocks: sizes 64, 64, 22, starts 0, 64, 128, and 150,
  // 86, 22 ranks from each start to the end.
  for (int32_t k = 0; k < nb; ++k) {
    int32_t s = k * b;
    f->ng2blocksize[k] = std::min(b, g - s);
    f->ng2blockremain[k] = g - s;
    f->ng2blockstart[k] = s;
  }
  // The product kernels look ranks up through this array, but the run case of
  // ipfacnextgen2_blockops also compares plain ranks with the block's end. The two agree only
  // while this is the identity.
  for (int32_t i = 0; i < g; ++i) f->ng2identity[i] = i;
  f->ng2prod = spaat_create(env, f->mathenv, f->buf, f->buf2, 1, t, g, m, r->yrowcnt,
                            r->yrowstart, r->yrowranks, 0, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nb, f->ng2blocksize, f->ng2blockremain, nullptr, nullptr);
  // A missing product set-up is reported: the factorization needs it.
  if (!f->ng2prod) return 1;
  bigint_add(&f->bigints[NG2_WORK_PRODUCT], spaat_getworkcounter(f->ng2prod, 1));
  bigint_add(&f->bigints[NG2_WORK_PRODUCT2], spaat_getworkcounter(f->ng2prod, 2));
  bigint_add(&f->bigints[NG2_WORK_PRODUCT3], spaat_getworkcounter(f->ng2prod, 3));
  return 0;
}

void ipfacnextgen2_solvebody(int32_t rank, void *user) {
  // Forms and solves the vector of one rank. It writes only its own entry of failed and its own
  // range of yval, so calls for different ranks do not share output. failed is set only on
  // trouble, so it must be zero beforehand.
  ipfacnextgen2_solvectx *ctx = static_cast<ipfacnextgen2_solvectx *>(user);
  ipfact *f = ctx->f;
  const ipfacnextgen2t *r = f->ng2;
  const spmatt *A = ctx->A;
  int32_t failed = 0;
  double *work = IPFAC_SCRATCH(f, f->m + 1, double, &failed);
  if (failed) {
    ctx->failed[rank] = 1;
    return;
  }
  int32_t it = itemofrank(r, rank);
  SYSENV_ASSERT(f->env, it >= 0 && it < r->nitem);
  int32_t u = ctx->ycnt[rank];
  const int32_t *rows = ctx->yrows + ctx->ystart[rank];
  // The rows cover the whole pattern of L⁻¹v, so this clears the places of the right-hand side and
  // those that the solve fills in.
  for (int32_t q = 0; q < u; ++q) work[rows[q]] = 0.0;
  for (int32_t t = 0; t < r->itemcolcnt[2 * it]; ++t) {
    int32_t j = r->itemcols[r->itemcolstart[it] + t];
    double x = r->itemcoef[r->itemcolstart[it] + t];
    for (int64_t e = A->begin[j]; e < A->end[j]; ++e) work[f->invperm[A->index[e]]] += x * A->value[e];
  }
  // An empty vector needs no solve. After a failed solve the copy below still runs, so the values
  // count only where failed[rank] is 0.
  if (u > 0) {
    int32_t s = spchol_solvelsparse(f->chol, u, rows, work);
    if (s != 0) ctx->failed[rank] = s;
  }
  for (int32_t q = 0; q < u; ++q) ctx->yval[ctx->ystart[rank] + q] = work[rows[q]];
  IPFAC_SCRATCHFREE(f, work);
}
