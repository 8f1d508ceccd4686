// The test of a certificate of dual infeasibility (an improving ray) on the
// task's own data, shared by the drivers that hand such certificates to the
// user. The ray d of the columns lowers the objective beyond what rounding
// and its residuals can make of its slope: the slope c'd (in minimization
// form) is judged against tol times its terms Σ|c_j d_j| plus what the
// error of d itself can add on the columns it moves: |c_j| times the error
// of d_j, which a row i that holds the ray (a row whose bounds leave A_i d
// no room, or that d meets at zero) bounds by that row's violation plus tol
// times its terms Σ_k|a_ik d_k|, over |a_ij|, the largest over such rows; a
// column moved towards a finite bound adds its whole move. Each part is
// measured in its own column's and row's scale, so a costly column the ray
// leaves alone adds nothing, however large its cost.
#ifndef ZOLMA_ZOLMA_DRIVERS_ZOLMARAY_H
#define ZOLMA_ZOLMA_DRIVERS_ZOLMARAY_H

#include <cmath>
#include <cstdint>
#include <vector>

// c: the costs in minimization form. rowbounds(i, &l, &u) and
// colbounds(j, &l, &u) give an item's bounds, infinite where it has none;
// column(j, &cnt, &sub, &val) gives column j's entries and false when it
// cannot be read, which fails the ray.
template <class RowBounds, class ColBounds, class Column>
bool raydescends(int32_t m, int32_t n, const double *c, RowBounds rowbounds, ColBounds colbounds,
                 Column column, const double *d, double tol)
{
  std::vector<double> ad(m, 0.0), size(m, 0.0);
  double cd = 0.0, terms = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    int32_t cnt = 0;
    const int32_t *sub = nullptr;
    const double *val = nullptr;
    if (!column(j, &cnt, &sub, &val)) return false;
    cd += c[j] * d[j];
    terms += std::fabs(c[j] * d[j]);
    for (int32_t k = 0; k < cnt; ++k) {
      ad[sub[k]] += val[k] * d[j];
      size[sub[k]] += std::fabs(val[k] * d[j]);
    }
  }
  // Per row the error bound of its terms; negative for a row that does not
  // hold the ray.
  std::vector<double> err(m, -1.0);
  for (int32_t i = 0; i < m; ++i) {
    double l, u;
    rowbounds(i, &l, &u);
    const double round = tol * size[i];
    const bool holds =
        (std::isfinite(l) && ad[i] <= round) || (std::isfinite(u) && ad[i] >= -round);
    if (!holds) continue;
    double viol = 0.0;
    if (std::isfinite(l)) viol = std::fmax(viol, -ad[i]);
    if (std::isfinite(u)) viol = std::fmax(viol, ad[i]);
    err[i] = viol + round;
  }
  double drift = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    if (d[j] == 0.0 || c[j] == 0.0) continue;
    int32_t cnt = 0;
    const int32_t *sub = nullptr;
    const double *val = nullptr;
    if (!column(j, &cnt, &sub, &val)) return false;
    double l, u;
    colbounds(j, &l, &u);
    double e = (d[j] > 0.0 && std::isfinite(u)) || (d[j] < 0.0 && std::isfinite(l))
                   ? std::fabs(d[j])
                   : 0.0;
    for (int32_t k = 0; k < cnt; ++k)
      if (err[sub[k]] >= 0.0 && val[k] != 0.0) e = std::fmax(e, err[sub[k]] / std::fabs(val[k]));
    drift += std::fabs(c[j]) * e;
  }
  // NaN does not descend.
  return -cd > tol * terms + drift;
}

#endif
