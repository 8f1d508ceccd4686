// Building the problem view: checks of the caller's data, the logical
// columns, the row-wise copy and geometric scaling by powers of two.
#include "simng/lopro.h"

#include "simng/import/sparsemat.h"
#include "simng/simcodes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// The power of two nearest v on the log scale, 2^round(log2 v). With
// v = f·2^e, f in [1/2, 1), that is 2^e, or 2^(e-1) when f < √½; the
// library's log2 decides only the values next to that boundary (and those
// that are not positive normal numbers), so the result is the same.
double pow2near(double v)
{
  constexpr double HALFROOT = 0.70710678118654752440;
  if (v >= std::numeric_limits<double>::min() && v <= std::numeric_limits<double>::max()) {
    int e = 0;
    const double f = std::frexp(v, &e);
    if (std::fabs(f - HALFROOT) > 1e-9) return std::ldexp(1.0, f < HALFROOT ? e - 1 : e);
  }
  return std::ldexp(1.0, static_cast<int>(std::lround(std::log2(v))));
}

// 1 / pow2near(v), a column's factor. f, e and the reciprocal 2^-k are
// read and written in the bits of the double; next to the rounding
// boundary, off the positive normal numbers and where 2^-k is not a normal
// number it is the division itself.
double invpow2near(double v)
{
  constexpr double HALFROOT = 0.70710678118654752440;
  constexpr uint64_t MANTISSA = (uint64_t{1} << 52) - 1;
  if (v >= std::numeric_limits<double>::min() && v <= std::numeric_limits<double>::max()) {
    uint64_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    const int32_t e = static_cast<int32_t>(u >> 52) - 1022;
    const uint64_t fu = (u & MANTISSA) | (uint64_t{1022} << 52);
    double f = 0.0;
    std::memcpy(&f, &fu, sizeof f);
    const int32_t k = f < HALFROOT ? e - 1 : e;
    if (std::fabs(f - HALFROOT) > 1e-9 && k >= -1022 && k <= 1022) {
      const uint64_t r = static_cast<uint64_t>(1023 - k) << 52;
      double out = 0.0;
      std::memcpy(&out, &r, sizeof out);
      return out;
    }
  }
  return 1.0 / pow2near(v);
}

// Geometric scaling: alternating row and column passes dividing by the
// square root of the largest times the smallest magnitude, rounded to
// powers of two; then columns equilibrated to largest magnitude about 1.
// A row pass reads the column factors of the pass before, so each column
// pass gathers the next row pass's extremes as soon as a column has its
// factor; the last column pass takes the equilibration's factor directly,
// its largest magnitude being the one the equilibration would find. The
// products and the order in which each row meets its entries are those of
// separate passes.
void geometric(lopro &lp)
{
  constexpr int PASSES = 6;
  const int32_t m = lp.m, n = lp.n;
  std::vector<double> rmin(m, INF), rmax(m, 0.0);
  const auto gather = [&](int32_t j) {
    const double s = lp.cscale[j];
    for (int64_t k = lp.cbeg[j]; k < lp.cbeg[j + 1]; ++k) {
      const int32_t i = lp.cidx[k];
      const double a = std::fabs(lp.cval[k]) * lp.rscale[i] * s;
      rmin[i] = std::min(rmin[i], a);
      rmax[i] = std::max(rmax[i], a);
    }
  };
  for (int32_t j = 0; j < n; ++j) gather(j);
  for (int pass = 0; pass < PASSES; ++pass) {
    for (int32_t i = 0; i < m; ++i)
      if (rmax[i] > 0.0) lp.rscale[i] /= pow2near(std::sqrt(rmin[i] * rmax[i]));
    const bool last = pass == PASSES - 1;
    if (!last) {
      std::fill(rmin.begin(), rmin.end(), INF);
      std::fill(rmax.begin(), rmax.end(), 0.0);
    }
    for (int32_t j = 0; j < n; ++j) {
      double lo = INF, hi = 0.0;
      for (int64_t k = lp.cbeg[j]; k < lp.cbeg[j + 1]; ++k) {
        const double a = std::fabs(lp.cval[k]) * lp.rscale[lp.cidx[k]];
        lo = std::min(lo, a);
        hi = std::max(hi, a);
      }
      if (last) {
        if (hi > 0.0) lp.cscale[j] = invpow2near(hi);
      } else {
        if (hi > 0.0) lp.cscale[j] = invpow2near(std::sqrt(lo * hi));
        gather(j);
      }
    }
  }
}

}  // namespace

bool lopro_build(lopro &lp, const simlp_input &in, bool scale, bool rows)
{
  const int32_t m = in.m, n = in.n;
  // Stages of an earlier build belong to other data.
  lp.release_stages();
  if (m < 0 || n < 0) return false;
  lp.m = m;
  lp.n = n;
  lp.ntot = n + m;
  lp.cbeg.assign(in.colptr, in.colptr + n + 1);
  if (lp.cbeg[0] != 0) return false;
  for (int32_t j = 0; j < n; ++j)
    if (lp.cbeg[j + 1] < lp.cbeg[j]) return false;
  const int64_t nz = lp.cbeg[n];
  lp.cidx.assign(in.sub, in.sub + nz);
  lp.cval.assign(in.val, in.val + nz);
  for (int64_t k = 0; k < nz; ++k)
    if (lp.cidx[k] < 0 || lp.cidx[k] >= m || !std::isfinite(lp.cval[k])) return false;
  lp.c.assign(lp.ntot, 0.0);
  lp.l.assign(lp.ntot, 0.0);
  lp.u.assign(lp.ntot, 0.0);
  lp.b.assign(in.b, in.b + m);
  for (int32_t i = 0; i < m; ++i)
    if (!std::isfinite(lp.b[i])) return false;
  lp.bsize.clear();
  if (in.bsize) lp.bsize.assign(in.bsize, in.bsize + m);
  for (int32_t j = 0; j < n; ++j) {
    lp.c[j] = in.c[j];
    lp.l[j] = in.bl[j];
    lp.u[j] = in.bu[j];
    if (!std::isfinite(lp.c[j]) || std::isnan(lp.l[j]) || std::isnan(lp.u[j]) ||
        lp.l[j] > lp.u[j] || lp.l[j] == INF || lp.u[j] == -INF)
      return false;
  }
  lp.rscale.assign(m, 1.0);
  lp.cscale.assign(n, 1.0);
  // Unscaled, every factor is 1 and the data stand as copied.
  if (scale) {
    geometric(lp);
    for (int32_t j = 0; j < n; ++j) {
      const double s = lp.cscale[j];
      for (int64_t k = lp.cbeg[j]; k < lp.cbeg[j + 1]; ++k) lp.cval[k] *= lp.rscale[lp.cidx[k]] * s;
      lp.c[j] *= s;
      lp.l[j] /= s;
      lp.u[j] /= s;
    }
    for (int32_t i = 0; i < m; ++i) lp.b[i] *= lp.rscale[i];
    for (size_t i = 0; i < lp.bsize.size(); ++i) lp.bsize[i] *= lp.rscale[i];
  }
  lp.room.clear();
  if (in.xroom && in.rroom) {
    lp.room.resize(lp.ntot);
    for (int32_t j = 0; j < n; ++j) lp.room[j] = in.xroom[j] / lp.cscale[j];
    for (int32_t i = 0; i < m; ++i) lp.room[n + i] = in.rroom[i] * lp.rscale[i];
  }
  lp.numanz_col = nz + m;
  lp.numpwl = lp.numpwlcol = 0;
  lp.pwlfirst.clear();
  lp.pwlsize.clear();
  lp.colpwl.assign(lp.ntot, -1);
  lp.rowwise_built = 0;
  lp.grouprows_built = 0;
  lp.colsummary_built = 0;
  lp.rowset_built = 0;
  lp.product_ticks = 0;
  if (!rows) {
    std::vector<int64_t>().swap(lp.rbeg);
    std::vector<int32_t>().swap(lp.ridx);
    std::vector<double>().swap(lp.rval);
    lp.analyse_columns();
    return true;
  }
  lp.make_rowwise();
  lp.analyse_columns();
  lp.rowset_disjoint();
  return true;
}

void lopro_transpose(int32_t m, int32_t n, const int64_t *cbeg, const int32_t *cidx,
                     const double *cval, std::vector<int64_t> &rbeg, std::vector<int32_t> &ridx,
                     std::vector<double> &rval)
{
  const int64_t nz = cbeg[n];
  rbeg.assign(m + 1, 0);
  for (int64_t k = 0; k < nz; ++k) ++rbeg[cidx[k] + 1];
  for (int32_t i = 0; i < m; ++i) rbeg[i + 1] += rbeg[i];
  ridx.assign(nz, 0);
  rval.assign(nz, 0.0);
  std::vector<int64_t> next(rbeg.begin(), rbeg.end() - 1);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t k = cbeg[j]; k < cbeg[j + 1]; ++k) {
      const int64_t p = next[cidx[k]]++;
      ridx[p] = j;
      rval[p] = cval[k];
    }
}

void lopro::make_rowwise()
{
  if (rowwise_built != 2) {
    lopro_transpose(m, n, cbeg.data(), cidx.data(), cval.data(), rbeg, ridx, rval);
    rowwise_built = 2;
    grouprows_built = 0;
  }
  make_group_rows();
}

void lopro::make_group_rows()
{
  if (grouprows_built == 2 || numpwl <= 0 || rowwise_built != 2) return;
  grow_tbeg.assign(1, 0);
  grow_gbeg.assign(1, 0);
  grow_tidx.clear();
  grow_tval.clear();
  grow_gidx.clear();
  grow_gval.clear();
  grow_tcols.clear();
  for (int32_t j = 0; j < n; ++j)
    if (colpwl[j] < 0) grow_tcols.push_back(j);
  for (int32_t i = 0; i < m; ++i) {
    for (int64_t k = rbeg[i]; k < rbeg[i + 1]; ++k) {
      const int32_t j = ridx[k], g = colpwl[j];
      if (g < 0) {
        grow_tidx.push_back(j);
        grow_tval.push_back(rval[k]);
      } else if (j == pwlfirst[g]) {
        grow_gidx.push_back(g);
        grow_gval.push_back(rval[k]);
      }
    }
    grow_tbeg.push_back(static_cast<int64_t>(grow_tidx.size()));
    grow_gbeg.push_back(static_cast<int64_t>(grow_gidx.size()));
  }
  product_ticks += 16 * (rbeg.empty() ? 0 : rbeg.back()) + 8 * static_cast<int64_t>(m);
  grouprows_built = 2;
}

void lopro::analyse_columns()
{
  if (colsummary_built == 2) return;
  snippet.assign(static_cast<size_t>(n) + 1, 0);
  const int32_t k =
      sparsemat_analyse_columns(n, cbeg.data(), cidx.data(), cval.data(), &idslack, snippet.data());
  snippet.resize(static_cast<size_t>(k));
  product_ticks += 4 * static_cast<int64_t>(n);
  colsummary_built = 2;
}

void lopro::rowset_disjoint()
{
  if (rowset_built == 2) return;
  make_rowwise();
  rowset_bits.assign(static_cast<size_t>(m) / 32 + 1, 0);
  std::vector<int32_t> order(static_cast<size_t>(m));
  const sparsemat_rows rows{m, rbeg.data(), ridx.data(), rval.data()};
  sparsemat_disjoint_rows(m, n, cbeg.data(), cidx.data(), rows, order.data(), rowset_bits.data(),
                          &rowset_count, &rowset_total, product_ticks);
  rowset_built = 2;
}

int64_t lopro::make_colnorm(std::vector<double> &colnorm) const
{
  colnorm.assign(ntot, 1.0);
  for (int32_t j = 0; j < n; ++j) {
    double amax = 0.0;
    for (int64_t k = cbeg[j]; k < cbeg[j + 1]; ++k) amax = std::max(amax, std::fabs(cval[k]));
    double sum = 0.0;
    if (amax > 0.0)
      for (int64_t k = cbeg[j]; k < cbeg[j + 1]; ++k) {
        const double v = cval[k] / amax;
        sum += v * v;
      }
    colnorm[j] = amax > 0.0 ? amax * std::sqrt(sum) : 0.0;
  }
  return 16 * cbeg[n] + 20 * static_cast<int64_t>(ntot);
}

int64_t lopro::copy_colnorms(const std::vector<double> &norms, int32_t nsrc, const int32_t *map,
                             std::vector<double> &out) const
{
  out.assign(static_cast<size_t>(ntot), 1.0);
  for (int32_t j = 0; j < n; ++j) out[j] = norms[static_cast<size_t>(map[j])];
  for (int32_t i = 0; i < m; ++i)
    out[static_cast<size_t>(n) + i] = norms[static_cast<size_t>(nsrc) + i];
  return 76 * static_cast<int64_t>(ntot);
}

bool lopro_same_column(const simlp_input &a, int32_t j, const simlp_input &b, int32_t k,
                       int64_t &aticks, int64_t &bticks, int64_t &per_entry)
{
  aticks += 192;
  bticks += 192;
  const int64_t abeg = a.colptr[j], nz = a.colptr[j + 1] - abeg, bbeg = b.colptr[k];
  if (b.colptr[k + 1] - bbeg != nz) return false;
  per_entry += 8 * nz;
  if (!std::equal(a.sub + abeg, a.sub + abeg + nz, b.sub + bbeg)) return false;
  per_entry += 16 * nz;
  // == never holds for a NaN.
  return std::equal(a.val + abeg, a.val + abeg + nz, b.val + bbeg);
}

bool lopro::basis_distance(const simlp_input &src, const uint8_t *srcsta, const int32_t *srchead,
                           const simlp_input &nw, const uint8_t *colsta, const int32_t *head,
                           const int32_t *map, int32_t *src2new, const lopro_colcompare &cmp,
                           int64_t &srcticks, int64_t &newticks, int32_t *distance)
{
  const int32_t m = nw.m, nsrc = src.n, nnew = nw.n;
  if (src.m != m) return false;
  const auto basic = [](uint8_t k) { return k == SIM_BS || k == SIM_BM || k == SIM_BP; };
  int32_t unmatched = 0, changed = 0, empty = 0;
  for (int32_t p = 0; p < m && unmatched < m; ++p) {
    const int32_t j = head[p];
    if (j < 0) {
      ++empty;
      continue;
    }
    // A row's logical pairs with the source's logical of the same row,
    // which is always equal to it.
    const bool logical = j >= nnew;
    const int32_t k = logical ? nsrc + (j - nnew) : map[j];
    if ((!logical && (k < 0 || k >= nsrc)) || !basic(srcsta[k])) {
      ++unmatched;
      continue;
    }
    if (logical) {
      src2new[k] = j;
    } else if (cmp.complete) {
      if (src2new[k] < 0) {
        ++unmatched;
        ++changed;
      }
    } else if (lopro_same_column(src, k, nw, j, srcticks, newticks, srcticks)) {
      src2new[k] = j;
    } else {
      ++unmatched;
      ++changed;
    }
  }
  if (unmatched >= m && m > 0) return false;
  if (empty >= 2) {
    for (int32_t p = 0; p < m && changed < m; ++p) {
      const int32_t c = src2new[srchead[p]];
      if (c < 0 || !basic(colsta[c])) ++changed;
    }
    if (changed >= m) return false;
  }
  *distance = std::max(unmatched, changed);
  return true;
}

bool lopro_set_groups(lopro &lp, int32_t numpwl, const int32_t *first, const int32_t *size,
                      int64_t &ticks)
{
  lp.numpwl = lp.numpwlcol = 0;
  lp.pwlfirst.clear();
  lp.pwlsize.clear();
  lp.colpwl.assign(lp.ntot, -1);
  lp.grouprows_built = 0;
  if (numpwl <= 0) return numpwl == 0;
  ticks += static_cast<int64_t>(lp.ntot);
  int32_t pieces = 0;
  for (int32_t g = 0; g < numpwl; ++g) {
    ticks += 4;
    const int32_t f = first[g], p = size[g];
    bool ok = p > 0 && f >= 0 && f <= lp.n - p;
    for (int32_t j = f; ok && j < f + p; ++j) ok = lp.colpwl[j] < 0;
    if (!ok) {
      lp.colpwl.assign(lp.ntot, -1);
      return false;
    }
    for (int32_t j = f; j < f + p; ++j) lp.colpwl[j] = g;
    pieces += p;
  }
  lp.pwlfirst.assign(first, first + numpwl);
  lp.pwlsize.assign(size, size + numpwl);
  lp.numpwl = numpwl;
  lp.numpwlcol = pieces;
  lp.grouprows_built = 0;
  lp.make_group_rows();
  return true;
}
