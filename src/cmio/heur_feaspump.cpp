// The feasibility pump: looks for a first solution when the root
// relaxation gave none. It alternates between a rounded point xr (the
// relaxation point with its integer variables randomly rounded one at a
// time inside the bounds that propagating the earlier roundings left) and a
// relaxation point x that minimises the distance to xr, mixed with a share
// alpha of the objective that decays by 0.9 per iteration (alpha starts at
// 1 at pump level 1, at 0 above). Binary variables are pumped first; general
// integer variables join in a second stage, their distance |x - xr| carried
// by an auxiliary variable d >= x - xr, d >= xr - x. A rounded point that
// repeats is perturbed by flipping its farthest variables; one seen before
// (a cycle) by a random restart. The pump stops at an integral relaxation
// point, at a rounded point that meets the problem, when the distance has
// not fallen by 30 % in ten iterations, or after 100 iterations.
//
// The distance relaxations are solved on a child task cloned from the
// optimized task with every variable continuous. The final point is
// offered through the checked offer, which completes the continuous part
// with the integer variables fixed.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "cmio/include/heurimpl.h"
#include "cmio/include/miores.h"
#include "zolma.h"

namespace {

constexpr int32_t maxiter = 100;
constexpr int64_t maxipiters = 500;

int32_t res(int32_t r) { return ZLMI_res_from_taskres(r, __FILE__, __LINE__); }

class pump {
public:
  explicit pump(ZLMI_zlmi *o) : o_(o), p_(o->prob), lb_(o->glb), ub_(o->gub)
  {
    seed_ = static_cast<uint32_t>(o->s.seed == -1 ? 0 : o->s.seed) | 1u;
    for (int32_t j = 0; j < p_.numvar; ++j)
      if (p_.isint[j]) (lb_[j] >= 0 && ub_[j] <= 1 ? bin_ : gen_).push_back(j);
  }

  int32_t run()
  {
    if (int32_t r = setup()) return r;
    x_ = o_->rootsol.x;
    alpha_ = o_->s.feaspumplevel == 1 ? 1.0 : 0.0;
    objnorm_ = 0.0;
    for (double c : p_.c) objnorm_ += c * c;
    objnorm_ = std::sqrt(objnorm_);
    if (objnorm_ < 0.01) alpha_ = 0.0;
    // K: iterations before cycles are looked for, so that the objective's
    // share has fallen to 0.005.
    K_ = alpha_ > 0
             ? static_cast<int32_t>(std::ceil(std::log(0.005 / (alpha_ * 0.1)) / std::log(0.9) + 1))
             : 0;
    xr_ = x_;
    int32_t status = 0;
    pumped_ = bin_.empty() ? gen_ : bin_;
    general_ = bin_.empty();
    if (general_ && !gen_.empty())
      if (int32_t r = adddistrows()) return r;
    roundprop(0);
    if (int32_t r = loop(&status)) return r;
    if (status != 1 && status != 6 && !bin_.empty() && !gen_.empty()) {
      pumped_ = bin_;
      pumped_.insert(pumped_.end(), gen_.begin(), gen_.end());
      general_ = true;
      if (int32_t r = adddistrows()) return r;
      roundprop(niter_);
      if (int32_t r = loop(&status)) return r;
    }
    if (status == 1) return ZLMI_RES_OK;
    return ZLMI_heur_offer(o_, ZLMI_HEUR_FEASPUMP, xr_);
  }

  int64_t iterations() const { return ipiters_; }

private:
  double uniform()
  {
    seed_ = ZLMI_rand_next(seed_);
    return static_cast<double>(seed_) / 4294967296.0;
  }

  int32_t setup()
  {
    if (int32_t r = res(ZLM_clonetask(o_->task, &c_.t))) return r;
    ZLMtask_t t = c_.t;
    for (int32_t j = 0; j < p_.numvar; ++j)
      if (p_.isint[j])
        if (int32_t r = res(ZLM_putvartype(t, j, ZLM_VAR_TYPE_CONT))) return r;
    if (int32_t r = res(ZLM_deletesolution(t, ZLM_SOL_ITG))) return r;
    const std::pair<int32_t, int32_t> ints[] = {{ZLM_IPAR_LOG, o_->s.dumplog ? 10 : 0},
                                                {ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT},
                                                {ZLM_IPAR_INTPNT_BASIS, ZLM_BI_NEVER},
                                                {ZLM_IPAR_NUM_THREADS, 1},
                                                {ZLM_IPAR_PRESOLVE_USE, 0}};
    for (auto [k, v] : ints)
      if (int32_t r = res(ZLM_putintparam(t, k, v))) return r;
    if (int32_t r = res(ZLM_putcallbackfunc(t, nullptr, nullptr))) return r;
    if (int32_t r = res(ZLM_putobjsense(t, ZLM_OBJECTIVE_SENSE_MINIMIZE))) return r;
    if (int32_t r = res(ZLM_putcfix(t, 0.0))) return r;
    for (int32_t j = 0; j < p_.numvar; ++j)
      if (int32_t r = res(putbound(t, j, lb_[j], ub_[j]))) return r;
    return ZLMI_RES_OK;
  }

  static int32_t putbound(ZLMtask_t t, int32_t j, double l, double u)
  {
    const bool hl = std::isfinite(l), hu = std::isfinite(u);
    const int32_t bk = hl && hu ? (l == u ? ZLM_BK_FX : ZLM_BK_RA)
                       : hl     ? ZLM_BK_LO
                       : hu     ? ZLM_BK_UP
                                : ZLM_BK_FR;
    return ZLM_putvarbound(t, j, bk, hl ? l : -1e30, hu ? u : 1e30);
  }

  // An auxiliary variable d_J and the rows -x + d_J >= -xr, x + d_J >= xr for
  // every general integer variable.
  int32_t adddistrows()
  {
    ZLMtask_t t = c_.t;
    const int32_t g = static_cast<int32_t>(gen_.size());
    if (g == 0 || distfirst_ >= 0) return ZLMI_RES_OK;
    int32_t nv = 0, nc = 0;
    if (int32_t r = res(ZLM_getnumvar(t, &nv))) return r;
    if (int32_t r = res(ZLM_getnumcon(t, &nc))) return r;
    distfirst_ = nv;
    rowfirst_ = nc;
    if (int32_t r = res(ZLM_appendvars(t, g))) return r;
    if (int32_t r = res(ZLM_appendcons(t, 2 * g))) return r;
    for (int32_t k = 0; k < g; ++k) {
      if (int32_t r = res(ZLM_putvarbound(t, nv + k, ZLM_BK_FR, -1e30, 1e30))) return r;
      const int32_t sub[2] = {gen_[k], nv + k};
      const double lo[2] = {-1.0, 1.0}, hi[2] = {1.0, 1.0};
      if (int32_t r = res(ZLM_putarow(t, nc + k, 2, sub, lo))) return r;
      if (int32_t r = res(ZLM_putarow(t, nc + g + k, 2, sub, hi))) return r;
    }
    return ZLMI_RES_OK;
  }

  // Random rounding of the pumped variables: a value v rounds up when its
  // fraction exceeds a threshold drawn near 1/2.
  void round()
  {
    for (int32_t j = 0; j < p_.numvar; ++j) xr_[j] = std::clamp(x_[j], lb_[j], ub_[j]);
    for (int32_t j : pumped_) {
      const double w = uniform(), pr = 2.0 * w * (1.0 - w);
      const double threshold = w > 0.5 ? 1.0 - pr : pr;
      xr_[j] = std::clamp(std::floor(xr_[j] + threshold), lb_[j], ub_[j]);
    }
  }

  // Rounding with propagation at iteration t: the pumped variables,
  // binaries then general integers, each group nearest to an integer first
  // (every tenth iteration with a twentieth of each group's entries
  // swapped), rounded one at a time inside the bounds that the fixings
  // before them propagated (an infeasible propagation is not acted upon).
  // Propagation stops for the rest of the run once its work (the
  // nonzeros / 1000 of each pass) exceeds 1e6; plain rounding then.
  void roundprop(int32_t t)
  {
    if (!propflag_) {
      round();
      return;
    }
    for (int32_t j = 0; j < p_.numvar; ++j) xr_[j] = std::clamp(x_[j], lb_[j], ub_[j]);
    std::vector<int32_t> order;
    for (const std::vector<int32_t> *group : {&bin_, &gen_}) {
      if (group == &gen_ && !general_) continue;
      std::vector<int32_t> part(*group);
      auto near = [&](int32_t j) { return std::fabs(x_[j] - std::floor(x_[j] + 0.5)); };
      std::stable_sort(part.begin(), part.end(),
                       [&](int32_t a, int32_t b) { return near(a) < near(b); });
      const int32_t count = static_cast<int32_t>(part.size());
      const int32_t B = static_cast<int32_t>(std::floor(count * 0.1 * 0.5 + 0.5));
      if (t > 0 && t % 10 == 0 && B > 0) {
        // A permutation drawn from a copy of the seed (the seed stays).
        std::vector<int32_t> r(count);
        std::iota(r.begin(), r.end(), 0);
        uint32_t s = seed_;
        for (int32_t k = count; k > 1; --k) {
          s = ZLMI_rand_next(s);
          std::swap(r[k - 1], r[s % static_cast<uint32_t>(k)]);
        }
        for (int32_t i = 0; i < B; ++i) std::swap(part[r[i]], part[r[i + B]]);
      }
      order.insert(order.end(), part.begin(), part.end());
    }
    std::vector<double> rl(lb_), ru(ub_);
    const double passwork = static_cast<double>(p_.rowind.size()) / 1000.0;
    for (int32_t j : order) {
      const double lo = std::floor(std::max(lb_[j], std::min(rl[j], ru[j])) + 0.5);
      const double hi = std::floor(std::min(ub_[j], std::max(rl[j], ru[j])) + 0.5);
      const double v = xr_[j];
      if (lo <= v && v <= hi) {
        const double w = uniform(), pr = 2.0 * w * (1.0 - w);
        xr_[j] = std::floor(v + (w > 0.5 ? 1.0 - pr : pr));
      } else {
        xr_[j] = v < lo ? lo : hi;
      }
      rl[j] = ru[j] = xr_[j];
      if (!propflag_) continue;
      ZLMI_prob_propagate(p_, o_->s, rl.data(), ru.data(), nullptr);
      propwork_ += passwork;
      if (propwork_ > 1e6) propflag_ = false;
    }
  }

  bool meetsproblem(const std::vector<double> &x) const
  {
    return ZLMI_prob_maxviol(p_, x.data()) <= o_->s.feastol;
  }

  // Flips the T farthest candidates (T from 10 to 29) towards x.
  void flip(const std::vector<std::pair<double, int32_t>> &cands)
  {
    std::vector<std::pair<double, int32_t>> order(cands);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    seed_ = ZLMI_rand_next(seed_);
    const int32_t T = static_cast<int32_t>(seed_ % 20) + 10;
    const double d = !order.empty() && order[0].first > 0.02 ? 0.02 : o_->s.inttol;
    int32_t flipped = 0;
    for (const auto &[dist, j] : order) {
      if (flipped >= T || dist < d) break;
      flipone(j);
      ++flipped;
    }
  }

  void flipone(int32_t j)
  {
    xr_[j] = std::clamp(xr_[j] > x_[j] ? xr_[j] - 1 : xr_[j] + 1, lb_[j], ub_[j]);
  }

  void restart(const std::vector<std::pair<double, int32_t>> &cands, int32_t v)
  {
    if (!general_) {
      double largest = 0.0;
      for (const auto &c : cands) largest = std::max(largest, c.first);
      const double d = largest > 0.02 ? 0.02 : o_->s.inttol;
      for (const auto &[dist, j] : cands)
        if (std::max(uniform() - 0.3, 0.0) + dist > 0.5 && dist > d) flipone(j);
      return;
    }
    std::vector<int32_t> order(gen_);
    for (size_t k = order.size(); k > 1; --k) {
      seed_ = ZLMI_rand_next(seed_);
      std::swap(order[k - 1], order[seed_ % k]);
    }
    for (int32_t k = 0; k < std::min<int32_t>(v, static_cast<int32_t>(order.size())); ++k) {
      const int32_t j = order[k];
      const double f = xr_[j];
      double lo = std::isfinite(lb_[j]) ? lb_[j] : f - 50,
             top = std::isfinite(ub_[j]) ? ub_[j] : f + 50;
      if (top - lo >= 100) {
        lo = std::floor(f - 50);
        top = std::ceil(f + 50);
      }
      const int64_t width = static_cast<int64_t>(top - lo);
      if (width <= 0) continue;
      seed_ = ZLMI_rand_next(seed_);
      const int64_t kk = seed_ % width;
      double nv = lo + static_cast<double>(kk);
      if (nv == std::floor(f + 0.5)) nv += 1;
      xr_[j] = std::clamp(nv, lb_[j], ub_[j]);
    }
  }

  // The distance objective of xr, mixed with alpha of the objective.
  int32_t putobjective()
  {
    ZLMtask_t t = c_.t;
    const int32_t n = p_.numvar, g = static_cast<int32_t>(gen_.size());
    std::vector<double> c(n, 0.0);
    if (alpha_ > 0)
      for (int32_t j = 0; j < n; ++j)
        c[j] = alpha_ * std::sqrt(static_cast<double>(bin_.size())) / objnorm_ * p_.c[j];
    for (int32_t j : bin_) c[j] += xr_[j] == 0.0 ? 1.0 - alpha_ : alpha_ - 1.0;
    if (int32_t r = res(ZLM_putcslice(t, 0, n, c.data()))) return r;
    if (!general_ || distfirst_ < 0) return ZLMI_RES_OK;
    for (int32_t k = 0; k < g; ++k) {
      const int32_t j = gen_[k];
      double dc = 0.0;
      if (lb_[j] < xr_[j] && xr_[j] < ub_[j]) {
        dc = 1.0;
        if (int32_t r = res(ZLM_putconbound(c_.t, rowfirst_ + k, ZLM_BK_LO, -xr_[j], 1e30)))
          return r;
        if (int32_t r = res(ZLM_putconbound(c_.t, rowfirst_ + g + k, ZLM_BK_LO, xr_[j], 1e30)))
          return r;
      } else {
        if (int32_t r = res(ZLM_putconbound(c_.t, rowfirst_ + k, ZLM_BK_FR, -1e30, 1e30))) return r;
        if (int32_t r = res(ZLM_putconbound(c_.t, rowfirst_ + g + k, ZLM_BK_FR, -1e30, 1e30)))
          return r;
        if (int32_t r =
                res(ZLM_putcj(t, j, c[j] + (xr_[j] == lb_[j] ? 1.0 - alpha_ : alpha_ - 1.0))))
          return r;
      }
      if (int32_t r = res(ZLM_putcj(t, distfirst_ + k, dc))) return r;
    }
    return ZLMI_RES_OK;
  }

  // One distance relaxation; false when it has no usable point.
  int32_t solve(bool *ok)
  {
    *ok = false;
    ZLMtask_t t = c_.t;
    if (int32_t r = res(ZLM_putdouparam(t, ZLM_DPAR_OPTIMIZER_MAX_TIME, ZLMI_heur_timeleft(o_))))
      return r;
    ZLMrescodee trm = ZLM_RES_OK;
    const int32_t r = ZLM_optimizetrm(t, &trm);
    int32_t iter = 0;
    ZLM_getintinf(t, ZLM_IINF_INTPNT_ITER, &iter);
    ipiters_ += iter;
    if (r == ZLM_RES_ERR_SPACE) return ZLMI_RES_ERR_SPACE;
    ZLMbooleant defined = 0;
    if (r != ZLM_RES_OK || ZLM_solutiondef(t, ZLM_SOL_ITR, &defined) != ZLM_RES_OK || !defined)
      return ZLMI_RES_OK;
    int32_t solsta = 0;
    if (int32_t rr = res(ZLM_getsolsta(t, ZLM_SOL_ITR, &solsta))) return rr;
    if (solsta != ZLM_SOL_STA_OPTIMAL && solsta != ZLM_SOL_STA_PRIM_FEAS &&
        solsta != ZLM_SOL_STA_PRIM_AND_DUAL_FEAS)
      return ZLMI_RES_OK;
    if (int32_t rr = res(ZLM_getxxslice(t, ZLM_SOL_ITR, 0, p_.numvar, x_.data()))) return rr;
    *ok = true;
    return ZLMI_RES_OK;
  }

  // The pump loop over the pumped variables; status 1 relaxation failed,
  // 2 stalled, 3 iteration limit, 4 work limit, 5 restarts spent, 6 found.
  int32_t loop(int32_t *status)
  {
    const int32_t g = static_cast<int32_t>(gen_.size());
    int32_t v = static_cast<int32_t>(std::floor(0.25 * g + 0.5));
    const int32_t vmin = static_cast<int32_t>(std::floor(0.1 * g + 0.5));
    double dmin = std::numeric_limits<double>::infinity();
    std::vector<double> best(xr_), prev(xr_), history;
    std::vector<std::pair<double, std::vector<double>>> stored;
    int32_t restarts = 0;
    const int32_t entry = niter_;
    for (int32_t j = niter_;; ++j) {
      std::vector<std::pair<double, int32_t>> cands;
      double dist = 0.0;
      for (int32_t k : pumped_) {
        const double d = std::fabs(xr_[k] - x_[k]);
        dist += d;
        if (d > o_->s.inttol) cands.push_back({d, k});
      }
      if (dist < dmin) {
        best = xr_;
        dmin = dist;
      }
      if (j > entry) {
        history.push_back(dmin);
        const size_t i = history.size() - 1;
        if (i >= 10 && history[i - 10] > 0 && (history[i - 10] - dmin) / history[i - 10] < 0.3) {
          xr_ = best;
          *status = 2;
          return ZLMI_RES_OK;
        }
        if (xr_ == prev) flip(cands);
        if (j >= K_) {
          const bool cycle = std::any_of(stored.begin(), stored.end(), [&](const auto &s) {
            return std::fabs(s.first - alpha_) < 0.005 && s.second == xr_;
          });
          if (cycle) {
            if (general_ && restarts >= 50) {
              *status = 5;
              return ZLMI_RES_OK;
            }
            restart(cands, v);
            if (general_) v = std::min(g, v + 5);
            ++restarts;
          } else if (general_) {
            v = std::max(vmin, static_cast<int32_t>(std::floor(0.9 * v + 0.5)));
          }
        }
      }
      if (meetsproblem(xr_)) {
        *status = 6;
        return ZLMI_RES_OK;
      }
      niter_ = j + 1;
      if (niter_ >= K_) stored.push_back({alpha_, xr_});
      alpha_ = alpha_ * 0.9 < 1e-4 ? 0.0 : alpha_ * 0.9;
      if (j >= maxiter || ZLMI_heur_timeout(o_)) {
        xr_ = best;
        *status = 3;
        return ZLMI_RES_OK;
      }
      if (int32_t r = putobjective()) return r;
      bool ok = false;
      if (int32_t r = solve(&ok)) return r;
      if (ipiters_ > maxipiters * static_cast<int64_t>(1 + pumped_.size() / 100)) {
        xr_ = best;
        *status = 4;
        return ZLMI_RES_OK;
      }
      if (!ok) {
        xr_ = best;
        *status = 1;
        return ZLMI_RES_OK;
      }
      const bool integral = std::all_of(pumped_.begin(), pumped_.end(), [&](int32_t k) {
        return std::fabs(x_[k] - std::floor(x_[k] + 0.5)) <= o_->s.inttol;
      });
      if (integral) {
        xr_ = x_;
        *status = 6;
        return ZLMI_RES_OK;
      }
      prev = xr_;
      roundprop(niter_);
    }
  }

  ZLMI_zlmi *o_;
  const ZLMI_prob &p_;
  std::vector<double> lb_, ub_;
  std::vector<int32_t> bin_, gen_, pumped_;
  std::vector<double> x_, xr_;
  childtask c_;
  uint32_t seed_ = 1;
  double alpha_ = 0.0, objnorm_ = 0.0;
  int32_t K_ = 0, niter_ = 0;
  bool general_ = false;
  bool propflag_ = true;
  double propwork_ = 0.0;
  int32_t distfirst_ = -1, rowfirst_ = -1;
  int64_t ipiters_ = 0;
};

}  // namespace

int32_t ZLMI_heur_feaspump(ZLMI_zlmi *o)
{
  if (o->hasinc || o->rootsol.status != ZLMI_RELAX_OPTIMAL ||
      static_cast<int32_t>(o->rootsol.x.size()) != o->prob.numvar) {
    ZLMI_heur_state(o).declined = true;
    return ZLMI_RES_OK;
  }
  pump pm(o);
  const int32_t r = pm.run();
  ZLMI_heur_state(o).h[ZLMI_HEUR_FEASPUMP].work += pm.iterations();
  return r;
}
