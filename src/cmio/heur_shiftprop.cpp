// Shift-and-propagate, a pre-root heuristic. Every integer variable starts
// at one of its bounds (the lower one unless fewer rows block moving down
// from the upper one) and can only be shifted away from it; continuous
// variables are left out of the rows, each row keeping room for their most
// favourable contribution. Integer variables are taken one at a time, those
// in the most violated row sides first, shifted by the smallest amount that
// leaves the fewest violated row sides, fixed there and the rows propagated
// on a copy of the bounds (propagation may move the point of other
// variables: an integer variable's value is always the bound it starts
// from). An infeasible fixing first goes to the bounded repair search
// (repair.h) on the box that the failed propagation left, when every
// variable of the rows has a finite domain; when the repaired box
// propagates, the search goes on from it. Otherwise the fixing is undone
// and the fixed value excluded (a value strictly inside the domain is only
// undone); when that too is infeasible and cannot be repaired, the search
// ends. When no violated side is left, the point is offered (its
// continuous part solved with the integer variables fixed) and passed
// through point completion.
//
// It ends without a point at the end of the order, after its work budget
// (10 x nonzeros, at least 5e8 units), when more than three quarters of at
// least 100 fixings failed, after a tenth of the budget without progress,
// when past 5e6 units (with more than 100 violated sides at the start) the
// rate so far would not remove half of the initial violations within the
// budget, or at the time limit.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "cmio/include/heurimpl.h"
#include "cmio/include/miores.h"
#include "cmio/include/repair.h"

namespace {

constexpr double smalltol = 1e-6;

class shiftprop {
public:
  explicit shiftprop(ZLMI_zlmi *o)
      : o_(o),
        p_(o->prob),
        tau_(o->s.feastol),
        lb_(o->glb),
        ub_(o->gub),
        dir_(p_.numvar, 0),
        x_(p_.numvar, 0.0),
        lbslack_(p_.numcon),
        ubslack_(p_.numcon)
  {
    const int64_t nnz = static_cast<int64_t>(p_.rowind.size());
    worklimit_ = std::max<int64_t>(500000000, 10 * nnz);
    ZLMI_auxprob_init(&aux_, o->s);
  }
  ~shiftprop()
  {
    ZLMI_heur_state(o_).h[ZLMI_HEUR_SHIFTPROP].work += work_;
    ZLMI_auxprob_free(&aux_);
  }
  shiftprop(const shiftprop &) = delete;
  shiftprop &operator=(const shiftprop &) = delete;

  int32_t run()
  {
    const ZLMI_heurstate &st = ZLMI_heur_state(o_);
    const int32_t nint = p_.numint();
    if (p_.numvar - nint > 10000 && p_.numvar - nint > 0.9 * p_.numvar) return ZLMI_RES_OK;
    for (int32_t j = 0; j < p_.numvar; ++j) {
      if (!p_.isint[j]) continue;
      if (std::isfinite(lb_[j]) && st.downlocks[j] <= st.uplocks[j])
        dir_[j] = 1;
      else if (std::isfinite(ub_[j]))
        dir_[j] = -1;
      else
        return ZLMI_RES_OK;
      x_[j] = dir_[j] > 0 ? lb_[j] : ub_[j];
    }
    computeslacks();
    std::vector<int32_t> key(p_.numvar, 0);
    for (int32_t i = 0; i < p_.numcon; ++i) {
      const int32_t sides = (lbslack_[i] < -tau_) + (ubslack_[i] < -tau_);
      if (sides)
        for (int64_t k = p_.rowbeg[i]; k < p_.rowbeg[i + 1]; ++k) key[p_.rowind[k]] += sides;
    }
    std::vector<int32_t> order;
    for (int32_t j = 0; j < p_.numvar; ++j)
      if (p_.isint[j]) order.push_back(j);
    auto len = [&](int32_t j) { return p_.colbeg[j + 1] - p_.colbeg[j]; };
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      return key[a] != key[b] ? key[a] > key[b] : len(a) > len(b);
    });
    int32_t best = nviolated();
    const int32_t initial = nviolated();
    int64_t stallwork = 0, fixings = 0, failures = 0;
    // The repair search needs finite domains for every variable of a row.
    repairable_ = true;
    for (int32_t i = 0; i < p_.numcon && repairable_; ++i)
      for (int64_t k = p_.rowbeg[i]; k < p_.rowbeg[i + 1]; ++k)
        if (!std::isfinite(lb_[p_.rowind[k]]) || !std::isfinite(ub_[p_.rowind[k]])) {
          repairable_ = false;
          break;
        }
    if (repairable_) ZLMI_auxprob_attach(&aux_, p_, o_->glb.data(), o_->gub.data());
    for (int32_t j : order) {
      if (nviolated() == 0) break;
      // At the rate so far, would the whole budget remove half of the
      // initial violations?
      const bool hopeless = work_ > 5000000 && initial >= 101 &&
                            initial - static_cast<double>(worklimit_) * (initial - nviolated()) /
                                          static_cast<double>(work_) >
                                0.5 * initial;
      if (work_ > worklimit_ || (fixings >= 100 && failures > 0.75 * fixings) ||
          stallwork > worklimit_ / 10 || hopeless || ZLMI_heur_timeout(o_))
        break;
      if (lb_[j] == ub_[j]) continue;
      const int64_t w0 = work_;
      ++fixings;
      const double v = std::clamp(x_[j] + dir_[j] * shiftvalue(j), lb_[j], ub_[j]);
      const std::vector<double> savelb(lb_), saveub(ub_);
      lb_[j] = ub_[j] = v;
      if (!propagate() && !repair()) {
        ++failures;
        lb_ = savelb;
        ub_ = saveub;
        double l = lb_[j], u = ub_[j];
        if (std::fabs(l - v) <= smalltol)
          l += 1;
        else if (std::fabs(u - v) <= smalltol)
          u -= 1;
        if (l > u) return ZLMI_RES_OK;
        if (l != lb_[j] || u != ub_[j]) {
          lb_[j] = l;
          ub_[j] = u;
          if (!propagate() && !repair()) return ZLMI_RES_OK;
        }
      }
      movepoint();
      const int32_t now = nviolated();
      if (now < best) {
        best = now;
        stallwork = 0;
      } else {
        stallwork += work_ - w0;
      }
    }
    if (nviolated() != 0) return ZLMI_RES_OK;
    // Continuous variables at a bound; the offer solves for them with the
    // integer variables fixed.
    std::vector<double> point(x_);
    for (int32_t j = 0; j < p_.numvar; ++j)
      if (!p_.isint[j])
        point[j] = std::isfinite(lb_[j]) ? lb_[j] : std::isfinite(ub_[j]) ? ub_[j] : 0.0;
    if (int32_t r = ZLMI_heur_offer(o_, ZLMI_HEUR_SHIFTPROP, point)) return r;
    return ZLMI_heur_trypoint(o_, ZLMI_HEUR_SHIFTPROP, point);
  }

private:
  int32_t nviolated() const { return nlb_ + nub_; }

  // Slacks of the integer point with the continuous variables at their most
  // favourable bounds: lbslack = activity range top - lower bound, ubslack =
  // upper bound - activity range bottom.
  void computeslacks()
  {
    nlb_ = nub_ = 0;
    for (int32_t i = 0; i < p_.numcon; ++i) {
      double lo = 0.0, hi = 0.0;
      for (int64_t k = p_.rowbeg[i]; k < p_.rowbeg[i + 1]; ++k) {
        const int32_t j = p_.rowind[k];
        const double a = p_.rowval[k];
        if (p_.isint[j]) {
          lo += a * x_[j];
          hi += a * x_[j];
        } else {
          lo += a > 0 ? a * o_->glb[j] : a * o_->gub[j];
          hi += a > 0 ? a * o_->gub[j] : a * o_->glb[j];
        }
      }
      work_ += p_.rowbeg[i + 1] - p_.rowbeg[i];
      lbslack_[i] = std::isfinite(p_.rlo[i]) && !std::isnan(hi) ? hi - p_.rlo[i] : inf;
      ubslack_[i] = std::isfinite(p_.rup[i]) && !std::isnan(lo) ? p_.rup[i] - lo : inf;
      nlb_ += lbslack_[i] < -tau_;
      nub_ += ubslack_[i] < -tau_;
    }
  }

  void moveslack(int32_t i, double delta)
  {
    if (std::isfinite(lbslack_[i])) {
      const bool was = lbslack_[i] < -tau_;
      lbslack_[i] += delta;
      nlb_ += (lbslack_[i] < -tau_) - was;
    }
    if (std::isfinite(ubslack_[i])) {
      const bool was = ubslack_[i] < -tau_;
      ubslack_[i] -= delta;
      nub_ += (ubslack_[i] < -tau_) - was;
    }
  }

  // Propagation may move the bound an integer variable's value sits on.
  void movepoint()
  {
    for (int32_t j = 0; j < p_.numvar; ++j) {
      if (!p_.isint[j]) continue;
      const double v = dir_[j] > 0 ? lb_[j] : ub_[j];
      if (v == x_[j]) continue;
      for (int64_t k = p_.colbeg[j]; k < p_.colbeg[j + 1]; ++k)
        moveslack(p_.colind[k], p_.colval[k] * (v - x_[j]));
      work_ += p_.colbeg[j + 1] - p_.colbeg[j];
      x_[j] = v;
    }
    work_ += p_.numvar;
  }

  // The repair search on the box that propagation left (when no domain of
  // it is empty); on success the repaired box, propagated, is the new
  // domain.
  bool repair()
  {
    if (!repairable_ || work_ > worklimit_) return false;
    for (int32_t j = 0; j < p_.numvar; ++j)
      if (lb_[j] > ub_[j]) return false;
    std::vector<double> tlb(lb_), tub(ub_);
    bool satisfied = false;
    aux_.work = 0;
    ZLMI_auxprob_repair(&aux_, &tlb, &tub, &satisfied, std::max<int64_t>(0, worklimit_ - work_));
    work_ += aux_.work;
    if (!satisfied) return false;
    lb_ = std::move(tlb);
    ub_ = std::move(tub);
    return propagate();
  }

  bool propagate()
  {
    work_ += static_cast<int64_t>(p_.rowind.size()) + p_.numvar;
    return ZLMI_prob_propagate(p_, o_->s, lb_.data(), ub_.data(), nullptr);
  }

  // The smallest shift away from the starting bound that leaves the fewest
  // violated row sides.
  double shiftvalue(int32_t j)
  {
    std::vector<std::pair<double, int32_t>> pairs;
    const double width = ub_[j] - lb_[j];
    for (int64_t k = p_.colbeg[j]; k < p_.colbeg[j + 1]; ++k) {
      const int32_t i = p_.colind[k];
      const double f = p_.colval[k] * dir_[j];
      const double su = ubslack_[i], sl = lbslack_[i];
      if (std::isfinite(su)) {
        if (su < -tau_ && f < 0) pairs.push_back({std::ceil(su / f - smalltol), -1});
        if (su >= -tau_ && f > 0) pairs.push_back({std::floor(su / f + smalltol) + 1, 1});
      }
      if (std::isfinite(sl)) {
        if (sl < -tau_ && f > 0) pairs.push_back({std::ceil(-sl / f - smalltol), -1});
        if (sl >= -tau_ && f < 0) pairs.push_back({std::floor(smalltol - sl / f) + 1, 1});
      }
    }
    work_ += 2 * (p_.colbeg[j + 1] - p_.colbeg[j]) + static_cast<int64_t>(pairs.size());
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                               [&](const auto &pr) { return pr.first - width > tau_; }),
                pairs.end());
    std::sort(pairs.begin(), pairs.end());
    int32_t c = 0, b = 0;
    double best = 0.0, prev = 0.0;
    for (const auto &[s, d] : pairs) {
      if (s > prev && c < b) {
        b = c;
        best = prev;
      }
      c += d;
      prev = s;
    }
    if (c < b) best = prev;
    return std::max(best, 0.0);
  }

  static constexpr double inf = std::numeric_limits<double>::infinity();
  ZLMI_zlmi *o_;
  const ZLMI_prob &p_;
  double tau_;
  std::vector<double> lb_, ub_;
  std::vector<int32_t> dir_;
  std::vector<double> x_, lbslack_, ubslack_;
  int32_t nlb_ = 0, nub_ = 0;
  int64_t work_ = 0, worklimit_ = 0;
  ZLMI_auxprob aux_;
  bool repairable_ = false;
};

}  // namespace

int32_t ZLMI_heur_shiftprop(ZLMI_zlmi *o)
{
  if (o->hasinc) {
    ZLMI_heur_state(o).declined = true;
    return ZLMI_RES_OK;
  }
  return shiftprop(o).run();
}
