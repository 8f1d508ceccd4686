// The ratio test of the primal simplex step (see psim_step.h).
#include "simng/psim_step.h"

#include <algorithm>
#include <cmath>

#include "simng/import/number.h"

namespace {
constexpr double INF = std::numeric_limits<double>::infinity();
}  // namespace

void psim_step_result::count_ties(double &ties_avg, double &tiefrac_avg) const
{
  if (!pass2) return;
  ties_avg = 0.99 * ties_avg + 0.01 * nties;
  tiefrac_avg = 0.99 * tiefrac_avg + 0.01 * (ncand > 0 ? double(nties) / ncand : 0.0);
}

template <class R>
double psim_step<R>::rate(const psim_step_input<R> &in, int32_t i)
{
  return -in.dir * tov(in.col[i]);
}

// The Harris bound over the blocking basic columns, and in phase 1 the
// breakpoints of the infeasible ones. A column counts as infeasible beyond
// its feasibility tolerance; the relaxation is the Harris share of it. A
// column beyond its bound by more than its relaxation (but within its
// tolerance) blocks at once.
template <class R>
void psim_step<R>::pass1()
{
  bound = INF;
  w.bps.clear();
  w.watch.clear();
  for (int32_t k = 0; k < in.nlist; ++k) {
    const int32_t i = in.list[k];
    const double a = rate(in, i);
    if (std::fabs(a) < in.piv) {
      if (a != 0.0) w.watch.push_back(i);
      continue;
    }
    const int32_t h = in.head[i];
    const double v = tov(in.x[h]), l = in.lo[h], u = in.up[h], tf = tolerance(h),
                 t = tf * in.harris_share;
    if (v < l - tf) {  // below its lower bound (phase 1)
      if (a > 0.0) {
        w.bps.push_back({(l - v) / a, a, i});
        if (u < INF) bound = std::min(bound, (u - v + t) / a);
      }
    } else if (v > u + tf) {  // above its upper bound (phase 1)
      if (a < 0.0) {
        w.bps.push_back({(v - u) / -a, -a, i});
        if (l > -INF) bound = std::min(bound, (v - l + t) / -a);
      }
    } else if (a < 0.0 && l > -INF) {
      bound = std::min(bound, (v - l + t) / -a);
    } else if (a > 0.0 && u < INF) {
      bound = std::min(bound, (u - v + t) / a);
    }
  }
  bound = std::max(bound, 0.0);
}

// Long step: the breakpoints within the Harris bound are passed while the
// phase-1 slope stays below −slope_tol; the row whose breakpoint ends it leaves,
// or a larger pivot among the breakpoints passed before it (the latest
// one of at least 1% of the largest). Without a turn the last breakpoint
// counts only when nothing else bounds the step. False when no breakpoint
// decides.
template <class R>
bool psim_step<R>::long_step(psim_step_result &res)
{
  std::sort(w.bps.begin(), w.bps.end(),
            [](const psim_breakpoint &a, const psim_breakpoint &b) { return a.ratio < b.ratio; });
  int32_t lg = 0;
  while ((size_t{1} << lg) < w.bps.size() + 1) ++lg;
  res.work += 8 * static_cast<int64_t>(lg) * static_cast<int64_t>(w.bps.size());
  double slope = -std::fabs(in.dj), bigmag = 0.0;
  int32_t stop = -1;
  for (size_t k = 0; k < w.bps.size() && w.bps[k].ratio <= bound; ++k) {
    // The first breakpoint is always looked at; passing on stops with the
    // budget.
    if (stop >= 0 && in.budget >= 0 && res.work >= in.budget) {
      res.out_of_budget = true;
      break;
    }
    res.work += 12;
    slope += w.bps[k].mag;
    bigmag = std::max(bigmag, w.bps[k].mag);
    stop = static_cast<int32_t>(k);
    if (slope >= -in.slope_tol) break;
  }
  if (stop < 0 || !(res.out_of_budget || slope >= -in.slope_tol ||
                    (bound == INF && stop + 1 == static_cast<int32_t>(w.bps.size()))))
    return false;
  int32_t k = stop;
  while (w.bps[k].mag < 1e-2 * bigmag && k > 0) --k;
  const psim_breakpoint &b = w.bps[k];
  if (in.delta <= b.ratio) {  // the entering column reaches its bound first
    res.kind = psim_step_result::FLIP;
    return true;
  }
  res.kind = psim_step_result::EXCHANGE;
  res.pos = b.pos;
  res.theta = b.ratio;
  const int32_t h = in.head[b.pos];
  res.target = tov(in.x[h]) < in.lo[h] ? in.lo[h] : in.up[h];
  return true;
}

// The largest pivot among the rows that block within the Harris bound at
// their exact ratio (an infeasible column at its far bound; a column that
// moves away from its target by more than its tolerance does not block).
template <class R>
void psim_step<R>::pass2(psim_step_result &res)
{
  res.pass2 = true;
  res.work += 16 * static_cast<int64_t>(in.nlist);
  res.kind = psim_step_result::NO_ROW;
  double bestmag = 0.0;
  for (int32_t k = 0; k < in.nlist; ++k) {
    const int32_t i = in.list[k];
    const double a = rate(in, i);
    if (std::fabs(a) < in.piv) continue;
    const int32_t h = in.head[i];
    const double v = tov(in.x[h]), l = in.lo[h], u = in.up[h], tf = tolerance(h);
    double target;
    if (v < l - tf)
      target = u;
    else if (v > u + tf)
      target = l;
    else
      target = a < 0.0 ? l : u;
    if (std::fabs(target) == INF) continue;
    if ((target - v) * a < 0.0 && std::fabs(target - v) > tf) continue;  // moves away
    ++res.ncand;
    const double ratio = std::max(0.0, (target - v) / a);
    if (ratio <= bound) {
      ++res.nties;
      if (std::fabs(a) > bestmag) {
        bestmag = std::fabs(a);
        res.kind = psim_step_result::EXCHANGE;
        res.pos = i;
        res.theta = ratio;
        res.target = target;
      }
    }
  }
}

template <class R>
void psim_step<R>::select(const psim_step_input<R> &in, psim_step_work &work, psim_step_result &res)
{
  res = psim_step_result{};
  psim_step t(in, work);
  t.pass1();
  res.work += 16 * static_cast<int64_t>(in.nlist);
  res.bound = t.bound;
  if (!work.bps.empty() && t.long_step(res)) return;
  if (in.delta < INF && in.delta <= t.bound) {
    res.kind = psim_step_result::FLIP;
  } else if (t.bound == INF) {
    res.kind = psim_step_result::UNBOUNDED;
  } else {
    t.pass2(res);
  }
}

// A column counts as beyond a bound by more than its tolerance; the step
// matters for it when it ends on another side than it starts (an
// unbounded one ends beyond the bound it moves toward, when finite).
template <class R>
bool psim_step<R>::small_entry_blocks(const psim_step_input<R> &in, double theta, double least)
{
  for (int32_t k = 0; k < in.nlist; ++k) {
    const int32_t i = in.list[k];
    const double e = rate(in, i);
    if (e == 0.0 || std::fabs(e) < least || std::fabs(e) >= in.piv) continue;
    const int32_t h = in.head[i];
    const double v = tov(in.x[h]), l = in.lo[h], u = in.up[h], tf = tolerance(in, h);
    auto side = [&](double z) { return z < l - tf ? -1 : (z > u + tf ? 1 : 0); };
    if (side(v + e * theta) != side(v)) return true;
  }
  return false;
}

template <class R>
double psim_step<R>::infeas_change(const psim_step_input<R> &in, double theta)
{
  auto viol = [&](double z, double l, double u) { return z < l ? l - z : (z > u ? z - u : 0.0); };
  double change = 0.0;
  for (int32_t k = 0; k < in.nlist; ++k) {
    const int32_t i = in.list[k];
    const double e = rate(in, i);
    if (e == 0.0) continue;
    const int32_t h = in.head[i];
    const double v = tov(in.x[h]), l = in.lo[h], u = in.up[h];
    change += viol(v + e * theta, l, u) - viol(v, l, u);
  }
  return change;
}

template struct psim_step<R64>;
template struct psim_step<R128>;
