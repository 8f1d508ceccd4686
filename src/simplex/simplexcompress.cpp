// Compression and uncompression of a classic simplex problem (see the
// header for the contract).
#include "simplex/simplexcompress.h"

#include <algorithm>
#include <new>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

// Every array of the record's order permuted by the two maps (a missing
// solution array is left out).
void permute_all(int32_t m, int32_t n, const int32_t *cmap, const int32_t *vmap,
                 const simplex_comparrays &arr)
{
  std::vector<int32_t> iw(std::max(m, n));
  std::vector<double> dw(std::max(m, n));
  auto ivec = [&](int32_t len, const int32_t *map, int32_t *v) {
    if (v) simplex_permuteivec(len, map, v, iw.data());
  };
  auto rvec = [&](int32_t len, const int32_t *map, double *v) {
    if (v) simplex_permutervec(len, map, v, dw.data());
  };
  rvec(m, cmap, arr.cc);
  rvec(n, vmap, arr.c);
  ivec(m, cmap, arr.bkc);
  rvec(m, cmap, arr.blc);
  rvec(m, cmap, arr.buc);
  ivec(n, vmap, arr.bkx);
  rvec(n, vmap, arr.blx);
  rvec(n, vmap, arr.bux);
  rvec(m, cmap, arr.xc);
  rvec(n, vmap, arr.xx);
  rvec(m, cmap, arr.y);
  ivec(m, cmap, arr.skc);
  rvec(m, cmap, arr.slc);
  rvec(m, cmap, arr.suc);
  ivec(n, vmap, arr.skx);
  rvec(n, vmap, arr.slx);
  rvec(n, vmap, arr.sux);
}

// Moves the bounds of a constraint with key bk by t (both finite ones).
void shift_bounds(int32_t bk, double t, double *bl, double *bu)
{
  if (bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA) *bl += t;
  if (bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA) *bu += t;
}

// A heading renumbered from (m1, n1) to (m2, n2) by the maps; emptied when
// the number of constraints changes, over the whole array (the larger of
// the two counts), so that no entry of the old numbering stays behind.
void remap_basis(int32_t *basis, int32_t m1, int32_t n1, int32_t m2, int32_t n2,
                 const int32_t *cmap, const int32_t *vmap)
{
  if (!basis) return;
  if (m1 != m2) {
    std::fill(basis, basis + std::max(m1, m2), m2 + n2);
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

// The two maps of a new record (free constraints with freecon, fixed
// variables except basic ones of a hot start without allfixed, counted down
// from the end); returns the record with the kept counts in *m2 and *n2.
simplex_compression *make_record(int32_t hotstart, int32_t m, int32_t n, int32_t allfixed,
                                 int32_t freecon, const simplex_comparrays &arr, int32_t *m2,
                                 int32_t *n2)
{
  auto *r = new simplex_compression;
  r->numcon = m;
  r->numvar = n;
  r->conmap.resize(m);
  r->varmap.resize(n);
  int32_t up = 0, down = m - 1;
  for (int32_t i = 0; i < m; ++i) r->conmap[i] = freecon && arr.bkc[i] == ZLM_BK_FR ? down-- : up++;
  *m2 = up;
  up = 0;
  down = n - 1;
  for (int32_t j = 0; j < n; ++j) {
    bool removed = arr.bkx[j] == ZLM_BK_FX;
    if (removed && !allfixed && arr.skx && hotstart && arr.skx[j] == ZLM_SK_BAS) removed = false;
    r->varmap[j] = removed ? down-- : up++;
  }
  *n2 = up;
  return r;
}

// Saves the bounds of constraint i the first time it is met.
void save_bounds(simplex_compression *r, std::vector<uint8_t> *seen, int32_t i,
                 const simplex_comparrays &arr)
{
  if ((*seen)[i]) return;
  (*seen)[i] = 1;
  r->savedcon.push_back(i);
  r->savedblc.push_back(arr.blc[i]);
  r->savedbuc.push_back(arr.buc[i]);
}

// The fold of one entry (j, i, value) of a removed item: a fixed variable
// moves the bounds (and, in a hot start, the activity) of its constraint and
// adds its share of the constraint cost to *s; a kept variable's entry in a
// removed constraint takes that constraint's cost into the variable's.
void fold(int32_t hotstart, int32_t j, int32_t i, double value, const simplex_comparrays &arr,
          double *s)
{
  const double ci = arr.cc ? arr.cc[i] : 0.0;
  if (arr.bkx[j] == ZLM_BK_FX) {
    const double av = value * arr.blx[j];
    shift_bounds(arr.bkc[i], -av, &arr.blc[i], &arr.buc[i]);
    if (arr.xc && hotstart) arr.xc[i] -= av;
    *s += av * ci;
  } else {
    arr.c[j] += value * ci;
  }
}

// The objective constant of the removed fixed variables.
double removed_fixed_cost(const simplex_compression *r, int32_t n2, const simplex_comparrays &arr)
{
  double s = 0.0;
  for (int32_t j = 0; j < r->numvar; ++j)
    if (r->varmap[j] >= n2 && arr.bkx[j] == ZLM_BK_FX) s += arr.c[j] * arr.blx[j];
  return s;
}

// The common end of both modes: arrays into the new order, the heading
// renumbered, the new counts stored.
void finish_compress(simplex_compression *r, int32_t m2, int32_t n2, int32_t *numcon,
                     int32_t *numvar, int32_t *basis, const simplex_comparrays &arr)
{
  r->numsaved = static_cast<int32_t>(r->savedcon.size());
  permute_all(r->numcon, r->numvar, r->conmap.data(), r->varmap.data(), arr);
  remap_basis(basis, r->numcon, r->numvar, m2, n2, r->conmap.data(), r->varmap.data());
  *numcon = m2;
  *numvar = n2;
}

int32_t compress_copy(int32_t hotstart, int32_t *numcon, int32_t *numvar, int32_t *basis,
                      int32_t allfixed, int32_t freecon, double *cfix, const spmatt *a,
                      const spmatt *at, spmatt **acopy, spmatt **atcopy,
                      const simplex_comparrays &arr, simplex_compression **rec)
{
  const int32_t m = *numcon, n = *numvar;
  int32_t m2 = 0, n2 = 0;
  simplex_compression *r = make_record(hotstart, m, n, allfixed, freecon, arr, &m2, &n2);
  *rec = r;
  *acopy = spmat_extract(a, n2, m2, r->varmap.data(), r->conmap.data(), 0);
  if (!*acopy) return 1;
  if (at)
    *atcopy = spmat_extract(at, m2, n2, r->conmap.data(), r->varmap.data(), 0);
  else if (!spmat_transpose(*acopy, nullptr, 0, 0, atcopy))
    *atcopy = nullptr;
  if (!*atcopy) return 1;

  // Only the removed variables' entries are folded: the constraint costs of
  // removed constraints are not moved (callers use copy mode without
  // free-constraint removal).
  std::vector<uint8_t> seen(m, 0);
  for (int32_t j = 0; j < n; ++j) {
    if (r->varmap[j] < n2) continue;
    for (int64_t e = a->begin[j]; e < a->end[j]; ++e) save_bounds(r, &seen, a->index[e], arr);
  }
  double s = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    if (r->varmap[j] < n2 || arr.bkx[j] != ZLM_BK_FX) continue;
    for (int64_t e = a->begin[j]; e < a->end[j]; ++e)
      fold(hotstart, j, a->index[e], a->value[e], arr, &s);
  }
  *cfix += s;
  *cfix += removed_fixed_cost(r, n2, arr);
  finish_compress(r, m2, n2, numcon, numvar, basis, arr);
  return 0;
}

int32_t compress_inplace(sysenvt *sys, int32_t hotstart, int32_t *numcon, int32_t *numvar,
                         int32_t *basis, int32_t allfixed, int32_t freecon, double *cfix, spmatt *a,
                         spmatt *at, const simplex_comparrays &arr, simplex_compression **rec)
{
  const int32_t m = *numcon, n = *numvar;
  int32_t m2 = 0, n2 = 0;
  simplex_compression *r = make_record(hotstart, m, n, allfixed, freecon, arr, &m2, &n2);
  *rec = r;
  if (m2 == m && n2 == n) {
    simplex_freecompression(sys, rec);
    return 0;
  }
  if (r->method != 0) sysenv_fatal(sys, __FILE__, __LINE__, "simplex_compress key error\n");
  SYSENV_ASSERT(sys, a != nullptr && at != nullptr);
  int64_t count = 0;
  int32_t *vec = nullptr, *idx = nullptr;
  double *val = nullptr;
  if (!spmat_selectsub(sys, a, at, n2, m2, r->varmap.data(), r->conmap.data(), &count, &vec, &idx,
                       &val))
    return 1;
  // The stores are cut down already; a failure from here on leaves them so.
  try {
    r->numrem = count;
    r->remvar.assign(vec, vec + count);
    r->remcon.assign(idx, idx + count);
    r->remval.assign(val, val + count);
  } catch (const std::bad_alloc &) {
    count = -1;
  }
  for (void *p : {static_cast<void *>(vec), static_cast<void *>(idx), static_cast<void *>(val)})
    if (p) SYSENV_FREE(sys, p);
  if (count < 0) return 1;

  std::vector<uint8_t> seen(m, 0);
  for (int64_t k = 0; k < r->numrem; ++k) save_bounds(r, &seen, r->remcon[k], arr);
  double s = 0.0;
  for (int64_t k = 0; k < r->numrem; ++k)
    fold(hotstart, r->remvar[k], r->remcon[k], r->remval[k], arr, &s);
  *cfix += s;
  *cfix += removed_fixed_cost(r, n2, arr);
  finish_compress(r, m2, n2, numcon, numvar, basis, arr);
  return 0;
}

// The fold back of one entry (j, i, value): the bounds of a fixed variable's
// constraint move back and cfix loses its share; otherwise the variable
// gives the constraint cost back.
void unfold(int32_t j, int32_t i, double value, const simplex_comparrays &arr, double *cfix)
{
  const double ci = arr.cc ? arr.cc[i] : 0.0;
  if (arr.bkx[j] == ZLM_BK_FX) {
    const double v = arr.blx[j];
    shift_bounds(arr.bkc[i], value * v, &arr.blc[i], &arr.buc[i]);
    *cfix -= value * ci * v;
  } else {
    arr.c[j] -= value * ci;
  }
}

// The uncompression of a record in either mode. a and at are the
// uncompressed stores in copy mode; in place (ra and rat given, the same
// stores) they are the compressed ones, rebuilt here before they are read.
void uncompress(sysenvt *sys, int32_t primunscaled, int32_t dualunscaled, int32_t numvarc,
                double *cfix, const spmatt *a, const spmatt *at, spmatt *ra, spmatt *rat,
                int32_t solsta, const simplex_comparrays &arr, int32_t *basis, int32_t *numcon,
                int32_t *numvar, simplex_compression *r)
{
  const bool inplace = ra != nullptr;
  const int32_t m = r->numcon, n = r->numvar, mc = *numcon;
  std::vector<int32_t> cinv(m), vinv(n);
  for (int32_t i = 0; i < m; ++i) cinv[r->conmap[i]] = i;
  for (int32_t j = 0; j < n; ++j) vinv[r->varmap[j]] = j;
  permute_all(m, n, cinv.data(), vinv.data(), arr);
  remap_basis(basis, mc, numvarc, m, n, cinv.data(), vinv.data());

  auto removedvar = [&](int32_t j) { return r->varmap[j] >= numvarc; };
  auto removedcon = [&](int32_t i) { return r->conmap[i] >= mc; };
  // Visits the entries that the compression folded: the removed-entry list
  // in place, the removed variables' columns of the whole store otherwise.
  auto visit = [&](auto &&f) {
    if (inplace) {
      for (int64_t k = 0; k < r->numrem; ++k) f(r->remvar[k], r->remcon[k], r->remval[k]);
      return;
    }
    for (int32_t j = 0; j < n; ++j) {
      if (!removedvar(j)) continue;
      for (int64_t e = a->begin[j]; e < a->end[j]; ++e) f(j, a->index[e], a->value[e]);
    }
  };
  visit([&](int32_t j, int32_t i, double v) { unfold(j, i, v, arr, cfix); });
  for (int32_t t = 0; t < r->numsaved; ++t) {
    arr.blc[r->savedcon[t]] = r->savedblc[t];
    arr.buc[r->savedcon[t]] = r->savedbuc[t];
  }
  *cfix -= removed_fixed_cost(r, numvarc, arr);
  if (inplace) {
    if (r->method != 0) sysenv_fatal(sys, __FILE__, __LINE__, "simplex_uncompress key error\n");
    spmat_transposemapped(ra, rat, n, m, vinv.data(), cinv.data(), static_cast<int32_t>(r->numrem),
                          r->remvar.data(), r->remcon.data(), r->remval.data());
  }
  *numcon = m;
  *numvar = n;

  const double d = solsta == 5 || solsta == 6 ? 0.0 : 1.0;
  const double jscale = primunscaled ? 1.0 : d, escale = dualunscaled ? 1.0 : d;
  if (arr.xc) {
    visit([&](int32_t j, int32_t i, double v) {
      if (removedvar(j) && arr.bkx[j] == ZLM_BK_FX) arr.xc[i] += v * jscale * arr.blx[j];
    });
    if (arr.skc)
      for (int32_t i = 0; i < m; ++i) {
        if (arr.skc[i] == ZLM_SK_LOW || arr.skc[i] == ZLM_SK_FIX)
          arr.xc[i] = arr.blc[i] * jscale;
        else if (arr.skc[i] == ZLM_SK_UPR)
          arr.xc[i] = arr.buc[i] * jscale;
      }
  }
  // The removed variables take their values before the removed constraints'
  // activities are summed, so that those activities include them.
  if (arr.xx)
    for (int32_t j = 0; j < n; ++j)
      if (removedvar(j)) arr.xx[j] = arr.blx[j] * jscale;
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
    double dj = escale * arr.c[j];
    if (arr.y)
      for (int64_t e = a->begin[j]; e < a->end[j]; ++e) dj -= a->value[e] * arr.y[a->index[e]];
    if (arr.slx) arr.slx[j] = std::max(dj, 0.0);
    if (arr.sux) arr.sux[j] = std::max(-dj, 0.0);
  }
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
    code = compress_copy(hotstart, numcon, numvar, basis, allfixed, freecon, cfix, a, at, acopy,
                         atcopy, arr, rec);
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

int32_t simplex_compress(sysenvt *sys, int32_t hotstart, int32_t *numcon, int32_t *numvar,
                         int32_t *basis, int32_t allfixed, int32_t freecon, double *cfix, spmatt *a,
                         spmatt *at, const simplex_comparrays &arr, simplex_compression **rec)
{
  *rec = nullptr;
  int32_t code = 1;
  try {
    code = compress_inplace(sys, hotstart, numcon, numvar, basis, allfixed, freecon, cfix, a, at,
                            arr, rec);
  } catch (const std::bad_alloc &) {
    code = 1;
  }
  if (code != 0) simplex_freecompression(sys, rec);
  return code;
}

void simplex_uncompress(sysenvt *sys, simplexstatt *stat, int32_t primunscaled,
                        int32_t dualunscaled, int32_t numvarc, double *cfix, const spmatt *a,
                        const spmatt *at, spmatt **acopy, spmatt **atcopy, int32_t solsta,
                        const simplex_comparrays &arr, int32_t *basis, int32_t *numcon,
                        int32_t *numvar, simplex_compression **rec)
{
  if (!*rec) return;
  try {
    uncompress(sys, primunscaled, dualunscaled, numvarc, cfix, a, at, nullptr, nullptr, solsta, arr,
               basis, numcon, numvar, *rec);
  } catch (const std::bad_alloc &) {
    if (stat && stat->trmcode == 0) stat->trmcode = 1;
  }
  spmat_destroy(acopy);
  spmat_destroy(atcopy);
  simplex_freecompression(sys, rec);
}

void simplex_uncompress(sysenvt *sys, simplexstatt *stat, int32_t primunscaled,
                        int32_t dualunscaled, int32_t numvarc, double *cfix, spmatt *a, spmatt *at,
                        int32_t solsta, const simplex_comparrays &arr, int32_t *basis,
                        int32_t *numcon, int32_t *numvar, simplex_compression **rec)
{
  if (!*rec) return;
  try {
    SYSENV_ASSERT(sys, a != nullptr && at != nullptr);
    uncompress(sys, primunscaled, dualunscaled, numvarc, cfix, a, at, a, at, solsta, arr, basis,
               numcon, numvar, *rec);
  } catch (const std::bad_alloc &) {
    if (stat && stat->trmcode == 0) stat->trmcode = 1;
  }
  simplex_freecompression(sys, rec);
}

void simplex_freecompression(sysenvt *, simplex_compression **rec)
{
  delete *rec;
  *rec = nullptr;
}
