// Numeric semidefinite Schur complement S_j[k, l] = ⟨A_k, W A_l W⟩ of one
// block, by three routes fixed at set-up: a closed formula for single-entry
// matrices, W A_k W evaluated only on the union pattern of the first k + 1
// matrices (from the low-rank form W·L of A_k over its nonempty columns), or
// formed in full by a rank-2k update; chunks of one block and the blocks of
// the parallel list run in parallel loops. Also the union patterns made once
// at set-up, and the addition of S_j into the Cholesky factor's values.
//
// Failure: 1 when scratch cannot be had (through a CAS-set flag in parallel
// bodies); broken indices and a dense-kernel failure are fatal.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "cpub/bufenv.h"
#include "cpub/cotton.h"
#include "cpub/osutil.h"
#include "cpub/sysenv.h"
#include "homo/ipfacbarschur.h"
#include "homo/ipfacsetup.h"
#include "math/mathenv.h"
#include "math/mosm.h"
#include "math/spchol/spchol.h"

namespace {

inline int64_t packedpos(int32_t n, int32_t r, int32_t c) {
  return static_cast<int64_t>(c) * n - static_cast<int64_t>(c) * (c - 1) / 2 + (r - c);
}

inline int64_t tri(int64_t k) { return k * (k + 1) / 2; }

void setflag(int32_t *flag, int32_t value) {
  if (value == 0) return;
  int32_t expected = 0;
  std::atomic_ref<int32_t>(*flag).compare_exchange_strong(expected, value);
}

int32_t readflag(int32_t *flag) { return std::atomic_ref<int32_t>(*flag).load(); }

}  // namespace

int32_t ipfac_setupbarschurpattern(ipfact *f, const mosmt *store, const int32_t *h,
                                   const int64_t *u) {
  sysenvt *env = f->env;
  ipfac_barschur *b = &f->bar;
  int32_t nb = f->nbar;
  int64_t hsum = 0, usum = 0;
  for (int32_t j = 0; j < nb; ++j) {
    hsum += h[j];
    usum += u[j];
  }
  b->patstart = SYSENV_CALLOC(env, nb + 1, int64_t);
  b->patcum = SYSENV_CALLOC(env, hsum + nb + 1, int64_t);
  b->patrow = SYSENV_ALLOC(env, usum + 1, int32_t);
  b->patcol = SYSENV_ALLOC(env, usum + 1, int32_t);
  if (!b->patstart || !b->patcum || !b->patrow || !b->patcol) return 1;
  int64_t running = 0;
  int32_t result = 0;
  for (int32_t j = 0; j < nb; ++j) {
    b->patstart[j + 1] = b->patstart[j] + h[j];
    int32_t d = mosm_getdim(store, j);
    int32_t failed = 0;
    int32_t *marker = IPFAC_SCRATCH(f, tri(d) + 1, int32_t, &failed);
    if (failed) {
      result = 1;
      continue;
    }
    const int32_t *order = b->order + b->matstart[j];
    for (int32_t k = 0; k < h[j]; ++k) mosm_clearpatternmarks(store, j, order[k], marker);
    int64_t first = running;
    b->patcum[b->patstart[j]] = running;
    for (int32_t k = 1; k <= h[j]; ++k) {
      mosm_listnewpattern(store, j, order[k - 1], marker, &running, b->patrow, b->patcol);
      SYSENV_ASSERT(env, b->patstart[j] + k < hsum + nb + 1);
      b->patcum[b->patstart[j] + k] = running;
    }
    SYSENV_ASSERT(env, running - first == u[j]);
    IPFAC_SCRATCHFREE(f, marker);
  }
  if (result == 0) SYSENV_ASSERT(env, running == usum);
  return result;
}

namespace {

// Scratch of one chunk.
struct chunkwork {
  ipfact *f;
  int32_t failed = 0;
  double *r = nullptr, *o = nullptr, *g = nullptr, *vals = nullptr;
  int32_t *colmark = nullptr, *colcount = nullptr, *collist = nullptr, *rows = nullptr;
  int64_t *colstart = nullptr;
  chunkwork(ipfact *fac, int32_t n, int64_t maxnnz) : f(fac) {
    int64_t nn = static_cast<int64_t>(n) * n + 1, t = std::max(tri(n), maxnnz) + 1;
    r = IPFAC_SCRATCH(f, nn, double, &failed);
    o = IPFAC_SCRATCH(f, nn, double, &failed);
    g = IPFAC_SCRATCH(f, nn, double, &failed);
    colstart = IPFAC_SCRATCH(f, n + 1, int64_t, &failed);
    colcount = IPFAC_SCRATCH(f, n + 1, int32_t, &failed);
    collist = IPFAC_SCRATCH(f, n + 1, int32_t, &failed);
    rows = IPFAC_SCRATCH(f, t, int32_t, &failed);
    vals = IPFAC_SCRATCH(f, t, double, &failed);
    if (!failed) {
      colmark = static_cast<int32_t *>(
          bufenv_alloc(__FILE__, __LINE__, f->buf2, sizeof(int32_t) * static_cast<size_t>(n + 1)));
      if (!colmark)
        failed = 1;
      else
        std::memset(colmark, 0, sizeof(int32_t) * static_cast<size_t>(n + 1));
    }
  }
  ~chunkwork() {
    bufenv_free(__FILE__, __LINE__, f->buf2, reinterpret_cast<void **>(&colmark));
    IPFAC_SCRATCHFREE(f, vals);
    IPFAC_SCRATCHFREE(f, rows);
    IPFAC_SCRATCHFREE(f, collist);
    IPFAC_SCRATCHFREE(f, colcount);
    IPFAC_SCRATCHFREE(f, colstart);
    IPFAC_SCRATCHFREE(f, g);
    IPFAC_SCRATCHFREE(f, o);
    IPFAC_SCRATCHFREE(f, r);
  }
};

// O (n x t) = W·L over the t nonempty columns of the stored lower triangle
// L of matrix q (off-diagonal values doubled); returns t.
int32_t lowrankform(const ipfact *f, const mosmt *store, int32_t j, int32_t q, const double *w,
                    chunkwork &cw, int32_t n) {
  int32_t row, dim, t;
  mosm_getmatcolumns(store, j, q, &row, &dim, &t, cw.collist, cw.colstart, cw.colcount, cw.rows,
                     cw.vals, 0, n + 1, cw.colmark);
  const mathenv_table &k = f->mathenv->k;
  for (int32_t c = 0; c < t; ++c) {
    double *x = cw.o + static_cast<int64_t>(c) * n;
    k.zero(n, x, 1);
    for (int64_t e = cw.colstart[c]; e < cw.colstart[c] + cw.colcount[c]; ++e)
      k.axpy(n, cw.vals[e], w + static_cast<int64_t>(cw.rows[e]) * n, 1, x, 1);
  }
  return t;
}

// The place of the pair (k, l) of computing positions in the packed result
// in store order: the pair of store indices order[k], order[l].
inline int64_t storeplace(const int32_t *order, int32_t k, int32_t l) {
  const int32_t x = order[k], y = order[l];
  return tri(std::max(x, y)) + std::min(x, y);
}

// Row k of the block's result: ⟨A_l, R⟩ for l = 0 .. k, written straight
// to the store-order places (rows k of different chunks never share one).
void resultrow(const ipfact *f, const mosmt *store, int32_t j, const int32_t *order, int32_t k,
               const double *r, double *p) {
  for (int32_t l = 0; l <= k; ++l)
    p[storeplace(order, k, l)] = mosm_dotpacked(f->mathenv, store, j, order[l], r);
}

}  // namespace

void ipfac_barschurchunkbody(int32_t c, void *user) {
  ipfac_barchunkrec *rec = static_cast<ipfac_barchunkrec *>(user);
  if (readflag(&rec->failed) != 0) return;
  ipfact *f = rec->f;
  const ipfac_barschur *b = &f->bar;
  const mosmt *store = rec->store;
  int32_t j = rec->block, n = mosm_getdim(store, j), nmat = mosm_getnummat(store, j);
  const int32_t *bound = b->chunkbound + b->chunkstart[j];
  const int32_t *order = b->order + b->matstart[j];
  int32_t g = static_cast<int32_t>(b->singlestart[j + 1] - b->singlestart[j]);
  int32_t h = static_cast<int32_t>(b->patstart[j + 1] - b->patstart[j]);
  int32_t start = bound[c], end = bound[c + 1];
  SYSENV_ASSERT(f->env, start >= g && start < end && end <= nmat);
  int64_t maxnnz = 0;
  for (int32_t q = 0; q < nmat; ++q) {
    int32_t row;
    int64_t nnz;
    mosm_getmat(store, j, q, &row, &nnz);
    maxnnz = std::max(maxnnz, nnz);
  }
  chunkwork cw(f, n, maxnnz);
  if (cw.failed) {
    setflag(&rec->failed, 1);
    return;
  }
  const double *w = rec->w;
  // Pattern route: W A W only on the union pattern of the first k + 1.
  for (int32_t k = start; k < std::min(end, h); ++k) {
    int32_t t = lowrankform(f, store, j, order[k], w, cw, n);
    for (int32_t i = 0; i < n; ++i)
      for (int32_t q = 0; q < t; ++q)
        cw.g[static_cast<int64_t>(i) * t + q] = w[static_cast<int64_t>(cw.collist[q]) * n + i];
    const int64_t *cum = b->patcum + b->patstart[j];
    for (int64_t e = cum[0]; e < cum[k + 1]; ++e) {
      int32_t pr = b->patrow[e], pc = b->patcol[e];
      double v = 0.0;
      const double *gp = cw.g + static_cast<int64_t>(pr) * t, *gq = cw.g + static_cast<int64_t>(pc) * t;
      if (pr == pc) {
        for (int32_t q = 0; q < t; ++q) v += cw.o[static_cast<int64_t>(q) * n + pr] * gp[q];
      } else {
        for (int32_t q = 0; q < t; ++q)
          v += cw.o[static_cast<int64_t>(q) * n + pc] * gp[q] +
               cw.o[static_cast<int64_t>(q) * n + pr] * gq[q];
        v *= 0.5;
      }
      cw.r[packedpos(n, pr, pc)] = v;
    }
    resultrow(f, store, j, order, k, cw.r, rec->p);
  }
  // Dense route: R = ½(O·Gᵀ + G·Oᵀ) = W A W in full, then packed in place.
  const mathenv_table &kt = f->mathenv->k;
  for (int32_t k = std::max(h, start); k < std::min(nmat, end); ++k) {
    int32_t t = lowrankform(f, store, j, order[k], w, cw, n);
    kt.gthrcols(f->mathenv, n, n, 0, t, cw.collist, MATHENV_NOTRANS, w, n, cw.g, n);
    int32_t status = 0;
    kt.syr2k(f->mathenv, MATHENV_COLMAJOR, MATHENV_LOWER, MATHENV_NOTRANS, n, t, 0.5, cw.o, n,
             cw.g, n, 0.0, cw.r, n, &status);
    if (status > 1) sysenv_fatal(f->env, __FILE__, __LINE__, "mres: %d\n", status);
    if (status == 1) {
      setflag(&rec->failed, 1);
      return;
    }
    for (int32_t col = 0; col < n; ++col)
      std::memmove(cw.r + packedpos(n, col, col), cw.r + static_cast<int64_t>(col) * n + col,
                   sizeof(double) * static_cast<size_t>(n - col));
    resultrow(f, store, j, order, k, cw.r, rec->p);
  }
}

int32_t ipfac_computebarschurblock(ipfact *f, const double *w, const int64_t *wstart,
                                   const mosmt *store, int32_t j, double *out)
{
  const ipfac_barschur *b = &f->bar;
  int32_t n = mosm_getdim(store, j), nmat = mosm_getnummat(store, j);
  int32_t failed = 0;
  double *d = IPFAC_SCRATCH(f, static_cast<int64_t>(n) * n + 1, double, &failed);
  if (failed) {
    IPFAC_SCRATCHFREE(f, d);
    return 1;
  }
  // Every pair of computing positions is written once, straight to its
  // place in store order: no second triangle in computing order.
  const int32_t *order = b->order + b->matstart[j];
  double *p = out;
  // The full symmetric W, column-major.
  const double *wj = w + wstart[j];
  for (int32_t i = 0; i < n; ++i) {
    std::memcpy(d + static_cast<int64_t>(i) * n + i, wj + packedpos(n, i, i),
                sizeof(double) * static_cast<size_t>(n - i));
    for (int32_t r = i + 1; r < n; ++r) d[static_cast<int64_t>(r) * n + i] = d[static_cast<int64_t>(i) * n + r];
  }
  auto wat = [&](int32_t x, int32_t y) { return d[static_cast<int64_t>(y) * n + x]; };
  // Single-entry matrices: closed formulas from two columns of W.
  int64_t s0 = b->singlestart[j];
  int32_t g = static_cast<int32_t>(b->singlestart[j + 1] - s0);
  for (int32_t i = 0; i < g; ++i) {
    int32_t wr = b->singlerow[s0 + i], vc = b->singlecol[s0 + i];
    double beta = b->singleval[s0 + i];
    for (int32_t l = 0; l <= i; ++l) {
      int32_t r = b->singlerow[s0 + l], sc = b->singlecol[s0 + l];
      double mu = b->singleval[s0 + l], v;
      if (wr == vc)
        v = r == sc ? mu * beta * wat(wr, r) * wat(wr, r) : 2 * beta * mu * wat(wr, r) * wat(wr, sc);
      else
        v = r == sc ? 2 * beta * mu * wat(r, wr) * wat(r, vc)
                    : 2 * beta * mu * (wat(r, wr) * wat(sc, vc) + wat(sc, wr) * wat(r, vc));
      p[storeplace(order, i, l)] = v;
    }
  }
  int32_t result = 0;
  if (g < nmat) {
    ipfac_barchunkrec rec{f, store, j, d, p, 0};
    cotton_for32(f->cotton, f->numthreads >= 2, 1, b->chunkcount[j], 1, ipfac_barschurchunkbody,
                 &rec);
    result = readflag(&rec.failed) != 0 ? 1 : 0;
  }
  IPFAC_SCRATCHFREE(f, d);
  return result;
}

void ipfac_barschurblockbody(int32_t i, void *user)
{
  ipfac_barblockrec *rec = static_cast<ipfac_barblockrec *>(user);
  if (readflag(&rec->failed) != 0) return;
  int32_t r = ipfac_computebarschurblock(rec->f, rec->w, rec->wstart, rec->store, rec->list[i],
                                         rec->base + rec->offset[i]);
  setflag(&rec->failed, r);
}

int32_t ipfac_addbarschurblock(ipfact *f, const mosmt *store, int32_t j, const double *s)
{
  int64_t t0 = osutil_now();
  int32_t b = mosm_getnummat(store, j), failed = 0;
  int32_t *list = IPFAC_SCRATCH(f, b + 1, int32_t, &failed);
  if (failed) return 1;
  for (int32_t i = 0; i < b; ++i) {
    int32_t row;
    int64_t nnz;
    mosm_getmat(store, j, i, &row, &nnz);
    list[i] = f->invperm[row];
    SYSENV_ASSERT(f->env, i == 0 || list[i] >= list[i - 1]);
  }
  int32_t n = 0, np = 0, *width = nullptr, *prows = nullptr, *colpanel = nullptr, *rowidx = nullptr;
  int64_t *rowoff = nullptr, *valoff = nullptr;
  double *values = nullptr;
  spchol_getstructure(f->chol, &n, &np, &width, &prows, &colpanel, &rowoff, &rowidx, &valoff,
                      &values);
  // Column l of S_j goes into factor column list[l]: the rows list[k],
  // k >= l, are found by one forward walk over the supernode's row list.
  for (int32_t l = 0; l < b; ++l) {
    int32_t c = list[l], sn = colpanel[c];
    const int32_t *rows = rowidx + rowoff[sn];
    int32_t w = width[sn], first = rows[0], place = 0;
    double *v = values + valoff[sn] + (c - first);
    for (int32_t k = l; k < b; ++k) {
      while (place < prows[sn] && rows[place] != list[k]) ++place;
      SYSENV_ASSERT(f->env, place < prows[sn]);
      v[static_cast<int64_t>(place) * w] += s[tri(k) + l];
    }
  }
  IPFAC_SCRATCHFREE(f, list);
  ipfac_ticksadd(f, 10, t0);
  return 0;
}
