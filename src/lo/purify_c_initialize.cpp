// The starting basis of basis identification, read off an interior point.
//
// At an interior point near the optimum every column j has a primal
// distance p_j to its nearest bound and a reduced cost z_j with
// p_j·|z_j| ≈ μ small. Columns of the optimal basis have p_j ≫ |z_j|,
// nonbasic ones p_j ≪ |z_j|; the ratio p_j / |z_j| ranks the columns, and
// the best ranked m of them (fixed columns never, free ones first) are
// proposed basic. A degenerate column (p_j and z_j both tiny) ranks by the
// same ratio and fills the basis only after every clearly interior column.
// Inputs are the problem and the point; the result is a status vector, with
// no failure of its own.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "lo/purify.h"
#include "simng/simtask.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// The nonbasic status of a column: by the sign of its reduced cost when
// that is clear, else by the nearer bound.
uint8_t nonbasicstatus(double l, double u, double x, double z, double tol_s)
{
  if (l == u) return SIM_EQ;
  const bool lo = l > -INF, up = u < INF;
  if (!lo && !up) return SIM_SB;
  if (!up) return SIM_LL;
  if (!lo) return SIM_UL;
  if (z > tol_s) return SIM_LL;
  if (z < -tol_s) return SIM_UL;
  return x - l <= u - x ? SIM_LL : SIM_UL;
}

}  // namespace

template <class I>
void purify_crashstatuses(const purify_problem<I> &p, const purify_point &pt, double tol_x,
                          double tol_s, std::vector<uint8_t> &status, purify_crashinfo &info)
{
  const I m = p.m, n = p.n;
  info = purify_crashinfo{};
  status.assign(static_cast<size_t>(n) + static_cast<size_t>(m), SIM_EQ);
  std::vector<double> score(n, -INF);
  std::vector<I> order;
  order.reserve(n);
  for (I j = 0; j < n; ++j) {
    const double l = p.bl[j], u = p.bu[j], x = pt.x[j];
    const double z = pt.slx[j] - pt.sux[j];
    status[j] = nonbasicstatus(l, u, x, z, tol_s * (1.0 + std::fabs(p.c[j])));
    if (l == u) continue;
    const double dl = l > -INF ? x - l : INF, du = u < INF ? u - x : INF;
    const double dist = std::max(std::min(dl, du), 0.0);
    const double near = std::min(dl, du) == dl ? l : u;
    const double dz = std::fabs(z);
    if (dist == INF)
      score[j] = INF;
    else if (dist > 0.0)
      score[j] = dist / std::max(dz, std::numeric_limits<double>::min());
    else
      continue;
    if (dist > tol_x * (1.0 + (std::isfinite(near) ? std::fabs(near) : 0.0)) &&
        dz <= tol_s * (1.0 + std::fabs(p.c[j])))
      ++info.interior;
    order.push_back(j);
  }
  // Free columns first (by size of value), then by falling ratio; ties by
  // index keep the choice deterministic. Only which columns come first
  // matters, not their order among themselves.
  const auto before = [&](I a, I b) {
    if (score[a] != score[b]) return score[a] > score[b];
    const double xa = std::fabs(pt.x[a]), xb = std::fabs(pt.x[b]);
    if (xa != xb) return xa > xb;
    return a < b;
  };
  const size_t take = std::min(order.size(), static_cast<size_t>(m));
  if (take < order.size())
    std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(take), order.end(),
                     before);
  for (size_t k = 0; k < take; ++k) status[order[k]] = SIM_BS;
  info.basic = static_cast<int64_t>(take);
  for (I j = 0; j < n; ++j) {
    if (status[j] == SIM_BS) continue;
    double target = 0.0;
    switch (status[j]) {
    case SIM_LL:
    case SIM_EQ: target = p.bl[j]; break;
    case SIM_UL: target = p.bu[j]; break;
    default: target = 0.0;
    }
    const double move = std::fabs(pt.x[j] - target);
    if (move > 0.0) {
      ++info.moved;
      info.maxmove = std::max(info.maxmove, move);
    }
  }
}

template void purify_crashstatuses<int32_t>(const purify_problem<int32_t> &, const purify_point &,
                                            double, double, std::vector<uint8_t> &,
                                            purify_crashinfo &);
template void purify_crashstatuses<int64_t>(const purify_problem<int64_t> &, const purify_point &,
                                            double, double, std::vector<uint8_t> &,
                                            purify_crashinfo &);
