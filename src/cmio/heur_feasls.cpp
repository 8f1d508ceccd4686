// The feasibility local search, a pre-root heuristic: from a point made of
// variable bounds it repeatedly moves one variable to its jump value, the
// value that minimises the weighted violation of the rows of its column
// with every other variable held. The variable that moves is the one whose
// jump removes the most weighted violation among a sample of 25 candidates;
// when no move helps, the weights of the violated rows grow by one and a
// variable of a random violated row moves. A point without violation is
// offered and passed through point completion. The search uses no
// objective and ends by success, by its work budget (10 x nonzeros, at
// least 5e8 units), by a tenth of the budget spent without progress, or by
// the time limit.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cmio/include/heurimpl.h"
#include "cmio/include/miores.h"
#include "cmio/include/posset.h"

namespace {

constexpr double smalltol = 1e-6;
constexpr int32_t samplesize = 25;

class feasls {
public:
  explicit feasls(ZLMI_zlmi *o)
      : o_(o),
        p_(o->prob),
        tau_(o->s.feastol),
        values_(p_.numvar),
        jumpvalues_(p_.numvar),
        scores_(p_.numvar),
        weights_(p_.numcon, 1.0),
        act_(p_.numcon, 0.0),
        candidates_(p_.numvar),
        violated_(p_.numcon),
        mark_(p_.numvar, 0)
  {
    rand_ = static_cast<uint64_t>(static_cast<uint32_t>(o->s.seed));
    const int64_t nnz = static_cast<int64_t>(p_.rowind.size());
    worklimit_ = std::max<int64_t>(500000000, 10 * nnz);
  }

  int32_t run()
  {
    for (int32_t j = 0; j < p_.numvar; ++j)
      values_[j] = std::isfinite(o_->glb[j])   ? o_->glb[j]
                   : std::isfinite(o_->gub[j]) ? o_->gub[j]
                                               : 0.0;
    ZLMI_prob_activities(p_, values_.data(), act_.data());
    for (int32_t i = 0; i < p_.numcon; ++i) {
      const double v = rowviol(i);
      if (v > 0) {
        violation_ += v;
        violated_.add(i);
      }
    }
    for (int32_t j = 0; j < p_.numvar; ++j) {
      jumpvalues_[j] = jumpvalue(j);
      updatescore(j);
    }
    double best = violation_;
    int64_t stallwork = 0;
    int32_t checks = 0;
    while (violation_ > tau_ && work_ <= worklimit_) {
      if (stallwork > worklimit_ / 10) break;
      if (++checks % 1000 == 0 && ZLMI_heur_timeout(o_)) break;
      const int64_t w0 = work_;
      const int32_t j = candidates_.items.empty() ? pickviolated() : pickcandidate();
      if (j < 0) break;
      jump(j);
      if (violation_ < best - smalltol) {
        best = violation_;
        stallwork = 0;
      } else {
        stallwork += work_ - w0;
      }
    }
    ZLMI_heur_state(o_).h[ZLMI_HEUR_FEASLS].work += work_;
    if (!(violation_ < smalltol)) return ZLMI_RES_OK;
    std::vector<double> x(values_);
    if (ZLMI_prob_maxviol(p_, x.data()) <= o_->s.feastol)
      if (int32_t r = ZLMI_heur_offer(o_, ZLMI_HEUR_FEASLS, x)) return r;
    return ZLMI_heur_trypoint(o_, ZLMI_HEUR_FEASLS, x);
  }

private:
  // The xorshift64* draw; a seed of 0 makes every draw 0.
  uint64_t next() { return ZLMI_rand_next64(&rand_); }

  double rowviol(int32_t i) const
  {
    if (std::isfinite(p_.rlo[i]) && act_[i] < p_.rlo[i] - tau_) return p_.rlo[i] - act_[i];
    if (std::isfinite(p_.rup[i]) && act_[i] - p_.rup[i] > tau_) return act_[i] - p_.rup[i];
    return 0.0;
  }

  // The value of j at which side (upper when up) of row i is met, rounded
  // inward for an integer variable.
  double sidepoint(int32_t j, int32_t i, double a, bool up) const
  {
    const double b = up ? p_.rup[i] : p_.rlo[i];
    double t = (b - act_[i]) / a + values_[j];
    if (p_.isint[j]) {
      const bool floorit = up ? a > 0 : a < 0;
      t = floorit ? std::floor(t + smalltol) : std::ceil(t - smalltol);
    }
    return t;
  }

  double jumpvalue(int32_t j)
  {
    const double l = o_->glb[j], u = o_->gub[j], x = values_[j];
    std::vector<std::pair<double, double>> points;
    if (std::isfinite(l)) points.push_back({l, 0.0});
    if (std::isfinite(u)) points.push_back({u, 0.0});
    double slope = 0.0;
    const int64_t b = p_.colbeg[j], e = p_.colbeg[j + 1];
    work_ += 2 * (e - b) + 3;
    for (int64_t k = b; k < e; ++k) {
      const int32_t i = p_.colind[k];
      const double a = p_.colval[k];
      if (a == 0.0) continue;
      for (int32_t side = 0; side < 2; ++side) {
        const bool up = side == 0;
        if (!std::isfinite(up ? p_.rup[i] : p_.rlo[i])) continue;
        work_ += 4;
        const double t = sidepoint(j, i, a, up);
        if (l - tau_ <= t && t - u <= tau_) points.push_back({t, weights_[i]});
        const bool opensup = (up && a > 0) || (!up && a < 0);
        if (t >= l - tau_ && !opensup) slope -= weights_[i];
        if (t < l - tau_ && opensup) slope += weights_[i];
      }
    }
    std::sort(points.begin(), points.end());
    work_ += static_cast<int64_t>(points.size());
    double best = l;
    for (const auto &[value, weight] : points) {
      work_ += 2;
      slope += weight;
      if (std::fabs(value - x) <= smalltol && std::isfinite(best)) continue;
      best = value;
      if (slope >= -smalltol) break;
    }
    if (!std::isfinite(best)) best = x;
    return best;
  }

  double score(int32_t j)
  {
    double s = 0.0;
    const double x = values_[j], J = jumpvalues_[j];
    const int64_t b = p_.colbeg[j], e = p_.colbeg[j + 1];
    work_ += 2 * (e - b);
    for (int64_t k = b; k < e; ++k) {
      const int32_t i = p_.colind[k];
      const double a = p_.colval[k], w = weights_[i];
      if (a == 0.0) continue;
      for (int32_t side = 0; side < 2; ++side) {
        const bool up = side == 0;
        if (!std::isfinite(up ? p_.rup[i] : p_.rlo[i])) continue;
        work_ += 6;
        const double t = sidepoint(j, i, a, up);
        const bool opensup = (up && a > 0) || (!up && a < 0);
        s += opensup ? w * std::max(0.0, x - t) - w * std::max(0.0, J - t)
                     : w * std::max(0.0, t - x) - w * std::max(0.0, t - J);
      }
    }
    return s;
  }

  void updatescore(int32_t j)
  {
    work_ += 5;
    scores_[j] = score(j);
    if (scores_[j] <= 0)
      candidates_.remove(j);
    else
      candidates_.add(j);
  }

  int32_t pickcandidate()
  {
    const int32_t c = static_cast<int32_t>(candidates_.items.size());
    const int32_t n = std::min(samplesize, c);
    std::vector<int32_t> idx(c);
    for (int32_t i = 0; i < c; ++i) idx[i] = i;
    if (samplesize < c)
      for (int32_t i = 0; i < n; ++i)
        std::swap(idx[i], idx[i + static_cast<int32_t>(next() % static_cast<uint64_t>(c - i))]);
    int32_t best = -1;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t j = candidates_.items[idx[i]];
      if (best < 0 || scores_[j] > scores_[best]) best = j;
    }
    return best;
  }

  int32_t pickviolated()
  {
    if (violated_.items.empty()) return -1;
    ++stamp_;
    for (int32_t i : violated_.items) {
      weights_[i] += 1.0;
      work_ += 2 * (p_.rowbeg[i + 1] - p_.rowbeg[i]);
      for (int64_t k = p_.rowbeg[i]; k < p_.rowbeg[i + 1]; ++k) {
        const int32_t j = p_.rowind[k];
        if (mark_[j] == stamp_) continue;
        mark_[j] = stamp_;
        updatescore(j);
      }
    }
    const int32_t r = violated_.items[next() % violated_.items.size()];
    int32_t best = -1;
    for (int64_t k = p_.rowbeg[r]; k < p_.rowbeg[r + 1]; ++k) {
      const int32_t j = p_.rowind[k];
      if (best < 0 || scores_[j] > scores_[best]) best = j;
    }
    return best;
  }

  void jump(int32_t j)
  {
    const double old = values_[j];
    values_[j] = jumpvalues_[j];
    work_ += p_.numvar + 6 * (p_.colbeg[j + 1] - p_.colbeg[j]) + 4;
    for (int64_t k = p_.colbeg[j]; k < p_.colbeg[j + 1]; ++k) {
      const int32_t i = p_.colind[k];
      if (violated_.has(i)) violation_ -= rowviol(i);
      act_[i] += p_.colval[k] * (values_[j] - old);
      const double v = rowviol(i);
      violation_ += v;
      if (v == 0.0)
        violated_.remove(i);
      else
        violated_.add(i);
    }
    jumpvalues_[j] = jumpvalue(j);
    ++stamp_;
    for (int64_t k = p_.colbeg[j]; k < p_.colbeg[j + 1]; ++k) {
      const int32_t i = p_.colind[k];
      work_ += 2 * (p_.rowbeg[i + 1] - p_.rowbeg[i]) + 1;
      for (int64_t kk = p_.rowbeg[i]; kk < p_.rowbeg[i + 1]; ++kk) {
        const int32_t y = p_.rowind[kk];
        if (mark_[y] == stamp_) continue;
        mark_[y] = stamp_;
        updatescore(y);
      }
    }
  }

  ZLMI_zlmi *o_;
  const ZLMI_prob &p_;
  double tau_;
  std::vector<double> values_, jumpvalues_, scores_, weights_, act_;
  posset candidates_, violated_;
  std::vector<int64_t> mark_;
  int64_t stamp_ = 0;
  double violation_ = 0.0;
  int64_t work_ = 0, worklimit_ = 0;
  uint64_t rand_ = 0;
};

}  // namespace

int32_t ZLMI_heur_feasls(ZLMI_zlmi *o)
{
  if (o->hasinc) {
    ZLMI_heur_state(o).declined = true;
    return ZLMI_RES_OK;
  }
  return feasls(o).run();
}
