// Compression and uncompression of a classic simplex problem (see the
// header for the contract).
#include "simplex/simplexcompress.h"

#include <algorithm>
#include <new>

#include "cpub/spmat.h"
#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

// new[map[k]] = old[k] over n entries, through the work array.
template <typename T>
void permute(int32_t n, const int32_t *map, T *v, std::vector<T> *work)
{
  if (!v) return;
  work->resize(n);
  for (int32_t k = 0; k < n; ++k) (*work)[map[k]] = v[k];
  std::copy(work->begin(), work->end(), v);
}

// Every array of the record's order permuted by the two maps.
void permute_all(int32_t m, int32_t n, const int32_t *cmap, const int32_t *vmap,
                 const simplex_comparrays &arr)
{
  std::vector<int32_t> iw;
  std::vector<double> dw;
  permute(m, cmap, arr.cc, &dw);
  permute(n, vmap, arr.c, &dw);
  permute(m, cmap, arr.bkc, &iw);
  permute(m, cmap, arr.blc, &dw);
  permute(m, cmap, arr.buc, &dw);
  permute(n, vmap, arr.bkx, &iw);
  permute(n, vmap, arr.blx, &dw);
  permute(n, vmap, arr.bux, &dw);
  permute(m, cmap, arr.xc, &dw);
  permute(n, vmap, arr.xx, &dw);
  permute(m, cmap, arr.y, &dw);
  permute(m, cmap, arr.skc, &iw);
  permute(m, cmap, arr.slc, &dw);
  permute(m, cmap, arr.suc, &dw);
  permute(n, vmap, arr.skx, &iw);
  permute(n, vmap, arr.slx, &dw);
  permute(n, vmap, arr.sux, &dw);
}

// Moves the bounds of a constraint with key bk by t (both finite ones).
void shift_bounds(int32_t bk, double t, double *bl, double *bu)
{
  if (bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA) *bl += t;
  if (bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA) *bu += t;
}

// A heading renumbered from (m1, n1) to (m2, n2) by the maps; emptied when
// the number of constraints changes.
void remap_basis(int32_t *basis, int32_t m1, int32_t n1, int32_t m2, int32_t n2,
                 const int32_t *cmap, const int32_t *vmap)
{
  if (!basis) return;
  if (m1 != m2) {
    std::fill(basis, basis + std::min(m1, m2), m2 + n2);
    return;
  }
  for (int32_t p = 0; p < m1; ++p) {
    const int32_t k = basis[p];
    if (k < m1)
      basis[p] = cmap[k];
    else if (k < m1 + n1 && vmap[k - m1] < n2)
      basis[p] = m2 + vmap[k - m1];
    else
      basis[p] = m2 + n2;
  }
}

int32_t compress(int32_t hotstart, int32_t *numcon, int32_t *numvar, int32_t *basis,
                 int32_t allfixed, int32_t freecon, double *cfix, const spmatt *a, const spmatt *at,
                 spmatt **acopy, spmatt **atcopy, const simplex_comparrays &arr,
                 simplex_compression **rec)
{
  const int32_t m = *numcon, n = *numvar;
  auto *r = new simplex_compression;
  *rec = r;
  r->numcon = m;
  r->numvar = n;
  r->conmap.resize(m);
  r->varmap.resize(n);
  int32_t up = 0, down = m - 1;
  for (int32_t i = 0; i < m; ++i) r->conmap[i] = freecon && arr.bkc[i] == ZLM_BK_FR ? down-- : up++;
  const int32_t m2 = up;
  up = 0;
  down = n - 1;
  for (int32_t j = 0; j < n; ++j) {
    bool removed = arr.bkx[j] == ZLM_BK_FX;
    if (removed && !allfixed && arr.skx && hotstart && arr.skx[j] == ZLM_SK_BAS) removed = false;
    r->varmap[j] = removed ? down-- : up++;
  }
  const int32_t n2 = up;

  *acopy = spmat_extract(a, n2, m2, r->varmap.data(), r->conmap.data(), 0);
  if (!*acopy) return 1;
  if (at)
    *atcopy = spmat_extract(at, m2, n2, r->conmap.data(), r->varmap.data(), 0);
  else if (!spmat_transpose(*acopy, nullptr, 0, 0, atcopy))
    *atcopy = nullptr;
  if (!*atcopy) return 1;

  // Save the bounds of every constraint that a removed variable touches,
  // then fold the removed variables into bounds and cfix.
  std::vector<uint8_t> seen(m, 0);
  double s = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    if (r->varmap[j] < n2) continue;
    for (int64_t e = a->begin[j]; e < a->end[j]; ++e) {
      const int32_t i = a->index[e];
      if (seen[i]) continue;
      seen[i] = 1;
      r->savedcon.push_back(i);
      r->savedblc.push_back(arr.blc[i]);
      r->savedbuc.push_back(arr.buc[i]);
    }
  }
  r->numsaved = static_cast<int32_t>(r->savedcon.size());
  for (int32_t j = 0; j < n; ++j) {
    if (r->varmap[j] < n2 || arr.bkx[j] != ZLM_BK_FX) continue;
    const double v = arr.blx[j];
    for (int64_t e = a->begin[j]; e < a->end[j]; ++e) {
      const int32_t i = a->index[e];
      const double av = a->value[e] * v;
      shift_bounds(arr.bkc[i], -av, &arr.blc[i], &arr.buc[i]);
      if (arr.xc && hotstart) arr.xc[i] -= av;
      if (arr.cc) s += av * arr.cc[i];
    }
  }
  *cfix += s;
  for (int32_t j = 0; j < n; ++j)
    if (r->varmap[j] >= n2 && arr.bkx[j] == ZLM_BK_FX) *cfix += arr.c[j] * arr.blx[j];

  permute_all(m, n, r->conmap.data(), r->varmap.data(), arr);
  remap_basis(basis, m, n, m2, n2, r->conmap.data(), r->varmap.data());
  *numcon = m2;
  *numvar = n2;
  return 0;
}

}  // namespace

int32_t simplex_compress(sysenvt *sys, int32_t hotstart, int32_t *numcon, int32_t *numvar,
                         int32_t *basis, int32_t allfixed, int32_t freecon, double *cfix,
                         const spmatt *a, const spmatt *at, spmatt **acopy, spmatt **atcopy,
                         const simplex_comparrays &arr, simplex_compression **rec)
{
  *rec = nullptr;
  *acopy = nullptr;
  *atcopy = nullptr;
  int32_t code = 1;
  try {
    code = compress(hotstart, numcon, numvar, basis, allfixed, freecon, cfix, a, at, acopy, atcopy,
                    arr, rec);
  } catch (const std::bad_alloc &) {
    code = 1;
  }
  if (code != 0) {
    spmat_destroy(acopy);
    spmat_destroy(atcopy);
    simplex_freecompression(sys, rec);
  }
  return code;
}

void simplex_uncompress(sysenvt *sys, simplexstatt *stat, int32_t primunscaled,
                        int32_t dualunscaled, int32_t numvarc, double *cfix, const spmatt *a,
                        const spmatt *at, spmatt **acopy, spmatt **atcopy, int32_t solsta,
                        const simplex_comparrays &arr, int32_t *basis, int32_t *numcon,
                        int32_t *numvar, simplex_compression **rec)
{
  simplex_compression *r = *rec;
  if (!r) return;
  try {
    const int32_t m = r->numcon, n = r->numvar, mc = *numcon;
    std::vector<int32_t> cinv(m), vinv(n);
    for (int32_t i = 0; i < m; ++i) cinv[r->conmap[i]] = i;
    for (int32_t j = 0; j < n; ++j) vinv[r->varmap[j]] = j;
    permute_all(m, n, cinv.data(), vinv.data(), arr);
    remap_basis(basis, mc, numvarc, m, n, cinv.data(), vinv.data());

    auto removedvar = [&](int32_t j) { return r->varmap[j] >= numvarc; };
    auto removedcon = [&](int32_t i) { return r->conmap[i] >= mc; };
    for (int32_t j = 0; j < n; ++j) {
      if (!removedvar(j) || arr.bkx[j] != ZLM_BK_FX) continue;
      const double v = arr.blx[j];
      for (int64_t e = a->begin[j]; e < a->end[j]; ++e) {
        const int32_t i = a->index[e];
        shift_bounds(arr.bkc[i], a->value[e] * v, &arr.blc[i], &arr.buc[i]);
        if (arr.cc) *cfix -= a->value[e] * arr.cc[i] * v;
      }
    }
    for (int32_t t = 0; t < r->numsaved; ++t) {
      arr.blc[r->savedcon[t]] = r->savedblc[t];
      arr.buc[r->savedcon[t]] = r->savedbuc[t];
    }
    for (int32_t j = 0; j < n; ++j)
      if (removedvar(j) && arr.bkx[j] == ZLM_BK_FX) *cfix -= arr.c[j] * arr.blx[j];
    *numcon = m;
    *numvar = n;

    const double d = solsta == 5 || solsta == 6 ? 0.0 : 1.0;
    const double jscale = primunscaled ? 1.0 : d, escale = dualunscaled ? 1.0 : d;
    if (arr.xc) {
      for (int32_t j = 0; j < n; ++j) {
        if (!removedvar(j) || arr.bkx[j] != ZLM_BK_FX) continue;
        for (int64_t e = a->begin[j]; e < a->end[j]; ++e)
          arr.xc[a->index[e]] += a->value[e] * jscale * arr.blx[j];
      }
      if (arr.skc)
        for (int32_t i = 0; i < m; ++i) {
          if (arr.skc[i] == ZLM_SK_LOW || arr.skc[i] == ZLM_SK_FIX)
            arr.xc[i] = arr.blc[i] * jscale;
          else if (arr.skc[i] == ZLM_SK_UPR)
            arr.xc[i] = arr.buc[i] * jscale;
        }
    }
    for (int32_t i = 0; i < m; ++i) {
      if (!removedcon(i)) continue;
      if (arr.skc) arr.skc[i] = ZLM_SK_BAS;
      if (arr.xc && arr.xx) {
        double v = 0.0;
        if (at) {
          for (int64_t e = at->begin[i]; e < at->end[i]; ++e)
            v += at->value[e] * arr.xx[at->index[e]];
        } else {
          for (int32_t j = 0; j < n; ++j)
            for (int64_t e = a->begin[j]; e < a->end[j]; ++e)
              if (a->index[e] == i) v += a->value[e] * arr.xx[j];
        }
        arr.xc[i] = v;
      }
      if (arr.y) arr.y[i] = arr.cc ? -escale * arr.cc[i] : 0.0;
      if (arr.slc) arr.slc[i] = 0.0;
      if (arr.suc) arr.suc[i] = 0.0;
    }
    for (int32_t j = 0; j < n; ++j) {
      if (!removedvar(j)) continue;
      if (arr.skx) arr.skx[j] = ZLM_SK_FIX;
      if (arr.xx) arr.xx[j] = arr.blx[j] * jscale;
      double dj = escale * arr.c[j];
      if (arr.y)
        for (int64_t e = a->begin[j]; e < a->end[j]; ++e) dj -= a->value[e] * arr.y[a->index[e]];
      if (arr.slx) arr.slx[j] = std::max(dj, 0.0);
      if (arr.sux) arr.sux[j] = std::max(-dj, 0.0);
    }
  } catch (const std::bad_alloc &) {
    if (stat && stat->trmcode == 0) stat->trmcode = 1;
  }
  spmat_destroy(acopy);
  spmat_destroy(atcopy);
  simplex_freecompression(sys, rec);
}

void simplex_freecompression(sysenvt *, simplex_compression **rec)
{
  delete *rec;
  *rec = nullptr;
}
