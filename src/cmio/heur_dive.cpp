// The diving heuristics: from a node's relaxation, integer variables are
// fixed one at a time in a direction given by the dive's strategy, with the
// rows propagated after each fixing; a relaxation is solved once the
// candidate list of the last relaxation point is used up. A fixing whose
// consequences are infeasible is undone and tried the other way; when both
// fail the dive ends. An integral relaxation point, or one that lock
// rounding makes integral, is offered. Limits: 100 relaxation solves,
// 10000 relaxation iterations, 4 x (integer variables) fixings and the
// optimizer's time limit; past them the remaining integer variables are
// fixed at their rounded values and one last relaxation decides. With the
// objective cutoff in propagation the dive's propagation also keeps to
// points better than the incumbent.
//
// Strategies (smaller score first; binary variables before general ones):
// - "min var lock diving": fractionality plus the smaller lock count (a
//   variable free to round one way last), towards fewer locks;
// - "near fractional diving": fractionality, to the nearer integer;
// - "up diving": distance to the ceiling, always up;
// - "vector length diving": objective change of rounding against the
//   column length, in the direction the objective rises.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cmio/include/heurimpl.h"
#include "cmio/include/miores.h"

namespace {

constexpr int64_t maxlpsolves = 100, maxlpiters = 10000;

double frac(double v) { return std::min(v - std::floor(v), std::ceil(v) - v); }

struct candidate {
  int32_t j;
  double score;
};

class dive {
public:
  dive(ZLMI_zlmi *o, int32_t kind, const std::vector<double> &lb, const std::vector<double> &ub,
       const std::vector<double> &x)
      : o_(o), p_(o->prob), st_(ZLMI_heur_state(o)), kind_(kind), lb_(lb), ub_(ub), x_(x)
  {
    const int64_t nnz = static_cast<int64_t>(p_.rowind.size());
    maxsteps_ = 4 * static_cast<int64_t>(p_.numint());
    maxpropwork_ = std::max<int64_t>(500000000, 10 * nnz);
  }

  int32_t run()
  {
    bool stop = false, infeasible = false;
    guidedfixing();
    if (outsidebounds()) {
      if (int32_t r = resolve(true, &infeasible, &stop)) return r;
      if (stop || infeasible) return finish();
    }
    std::vector<candidate> list;
    for (;;) {
      if (list.empty() && !buildlist(&list)) return finish();
      if (overlimits() || ZLMI_heur_timeout(o_)) return fixremaining();
      const int32_t j = list.back().j;
      list.pop_back();
      const bool last = list.empty();
      const double v = x_[j];
      if (lb_[j] < ub_[j] && lb_[j] < v && v < ub_[j]) {
        ++steps_;
        const int32_t dir = direction(j);
        const std::vector<double> savelb(lb_), saveub(ub_);
        setbranch(j, v, dir);
        if (int32_t r = resolve(last, &infeasible, &stop)) return r;
        if (stop) return finish();
        if (infeasible) {
          lb_ = savelb;
          ub_ = saveub;
          setbranch(j, v, -dir);
          if (int32_t r = resolve(last, &infeasible, &stop)) return r;
          if (stop || infeasible) return finish();
        }
      } else {
        if (int32_t r = resolve(last, &infeasible, &stop)) return r;
        if (stop || infeasible) return finish();
      }
    }
  }

  int64_t iterations() const { return lpiters_; }

private:
  int32_t finish() const { return ZLMI_RES_OK; }

  bool overlimits() const
  {
    return lpsolves_ > maxlpsolves || steps_ > maxsteps_ || lpiters_ > maxlpiters ||
           propwork_ > maxpropwork_;
  }

  bool outsidebounds() const
  {
    for (int32_t j = 0; j < p_.numvar; ++j)
      if (x_[j] < lb_[j] - o_->s.feastol || x_[j] > ub_[j] + o_->s.feastol) return true;
    return false;
  }

  bool propagate()
  {
    propwork_ += static_cast<int64_t>(p_.rowind.size()) + p_.numvar;
    return zlmi_propagate(o_, lb_.data(), ub_.data(), nullptr, &o_->stats.divecutoffbounds);
  }

  // Integer variables whose relaxation value agrees with the incumbent are
  // fixed there first.
  void guidedfixing()
  {
    if (!o_->hasinc) return;
    for (int32_t j = 0; j < p_.numvar; ++j) {
      if (propwork_ > maxpropwork_) return;
      if (!p_.isint[j] || lb_[j] == ub_[j] || std::fabs(o_->incx[j] - x_[j]) > o_->s.zerotol)
        continue;
      const std::vector<double> savelb(lb_), saveub(ub_);
      const double v = std::clamp(std::round(o_->incx[j]), lb_[j], ub_[j]);
      lb_[j] = ub_[j] = v;
      if (!propagate()) {
        lb_ = savelb;
        ub_ = saveub;
        return;
      }
    }
  }

  double score(int32_t j) const
  {
    const double v = x_[j], f = frac(v), c = p_.c[j];
    switch (kind_) {
    case ZLMI_HEUR_MINLOCKDIVE: {
      const int32_t m = std::min(st_.uplocks[j], st_.downlocks[j]);
      return f + (m == 0 ? 2.0 * p_.numcon : m);
    }
    case ZLMI_HEUR_NEARFRACDIVE: return f;
    case ZLMI_HEUR_UPDIVE: return std::ceil(v) - v;
    default: {
      const double d = c >= 0 ? 1.0 - (v - std::floor(v)) : -(v - std::floor(v));
      const double len = static_cast<double>(p_.colbeg[j + 1] - p_.colbeg[j]);
      return (d * c + 1e-6) / (len + 1.0);
    }
    }
  }

  int32_t nearer(double v) const
  {
    return (v - std::floor(v)) - (std::ceil(v) - v) < -1e-6 ? -1 : 1;
  }

  int32_t direction(int32_t j) const
  {
    switch (kind_) {
    case ZLMI_HEUR_MINLOCKDIVE:
      if (st_.downlocks[j] < st_.uplocks[j]) return -1;
      if (st_.uplocks[j] < st_.downlocks[j]) return 1;
      return nearer(x_[j]);
    case ZLMI_HEUR_NEARFRACDIVE: return nearer(x_[j]);
    case ZLMI_HEUR_UPDIVE: return 1;
    default: return p_.c[j] >= 0 ? 1 : -1;
    }
  }

  bool isbinary(int32_t j) const { return p_.isint[j] && lb_[j] >= 0.0 && ub_[j] <= 1.0; }

  // The fractional integer variables of the current point, the next one
  // last; false when there is none.
  bool buildlist(std::vector<candidate> *list) const
  {
    list->clear();
    for (int32_t j = 0; j < p_.numvar; ++j)
      if (p_.isint[j] && lb_[j] < ub_[j] && frac(x_[j]) >= o_->s.inttol)
        list->push_back({j, score(j)});
    std::sort(list->begin(), list->end(), [&](const candidate &a, const candidate &b) {
      const bool ab = isbinary(a.j), bb = isbinary(b.j);
      if (ab != bb) return !ab;
      if (a.score != b.score) return a.score > b.score;
      return a.j < b.j;
    });
    return !list->empty();
  }

  void setbranch(int32_t j, double v, int32_t dir)
  {
    if (dir < 0)
      ub_[j] = std::max(lb_[j], std::floor(v));
    else
      lb_[j] = std::min(ub_[j], std::ceil(v));
  }

  // Propagation, and with solvelp the relaxation at the current bounds: an
  // integral (or lock-roundable) point is offered and ends the dive (stop),
  // a relaxation at or above the cutoff ends it too.
  int32_t resolve(bool solvelp, bool *infeasible, bool *stop)
  {
    *infeasible = *stop = false;
    if (!propagate()) {
      *infeasible = true;
      return ZLMI_RES_OK;
    }
    if (!solvelp) return ZLMI_RES_OK;
    ZLMI_relaxsol sol;
    if (int32_t r =
            ZLMI_relax_solve(o_->relax, lb_.data(), ub_.data(), ZLMI_heur_timeleft(o_), &sol))
      return r;
    lpiters_ += sol.iterations;
    ++lpsolves_;
    if (sol.status == ZLMI_RELAX_INFEAS) {
      *infeasible = true;
      return ZLMI_RES_OK;
    }
    if (sol.status != ZLMI_RELAX_OPTIMAL || sol.bound >= zlmi_getcutoff(o_)) {
      *stop = true;
      return ZLMI_RES_OK;
    }
    x_ = sol.x;
    bool integral = true;
    for (int32_t j = 0; j < p_.numvar && integral; ++j)
      integral = !p_.isint[j] || frac(x_[j]) < o_->s.inttol;
    std::vector<double> point(x_);
    if (integral || ZLMI_sol_lockround(p_, o_->s, st_, point.data())) {
      bool accepted = false;
      if (integral || ZLMI_prob_maxviol(p_, point.data()) <= o_->s.feastol)
        if (int32_t r = ZLMI_heur_offer(o_, kind_, point, &accepted)) return r;
      if (integral || accepted) {
        *stop = true;
        return ZLMI_RES_OK;
      }
    }
    if (overlimits()) *stop = true;
    return ZLMI_RES_OK;
  }

  // Past the limits: every integer variable fixed at its rounded value, one
  // more relaxation.
  int32_t fixremaining()
  {
    for (int32_t j = 0; j < p_.numvar; ++j) {
      if (!p_.isint[j] || lb_[j] == ub_[j]) continue;
      lb_[j] = ub_[j] = std::clamp(std::round(x_[j]), lb_[j], ub_[j]);
      if (propwork_ < maxpropwork_ && !propagate()) return ZLMI_RES_OK;
    }
    bool infeasible = false, stop = false;
    return resolve(true, &infeasible, &stop);
  }

  ZLMI_zlmi *o_;
  const ZLMI_prob &p_;
  const ZLMI_heurstate &st_;
  int32_t kind_;
  std::vector<double> lb_, ub_, x_;
  int64_t lpsolves_ = 0, lpiters_ = 0, steps_ = 0, propwork_ = 0;
  int64_t maxsteps_ = 0, maxpropwork_ = 0;
};

}  // namespace

int32_t ZLMI_heur_dive(ZLMI_zlmi *o, int32_t kind, const std::vector<double> &lb,
                       const std::vector<double> &ub, const std::vector<double> &x)
{
  dive d(o, kind, lb, ub, x);
  const int32_t r = d.run();
  ZLMI_heur_state(o).h[kind].work += d.iterations();
  return r;
}
