// The superbasic elimination. One move: the candidate q changes by t in
// direction sigma (+1 up, -1 down), so the basic values change by
// -sigma t d with d = B^-1 a_q. The objective changes at the rate
// rho2 = cost_q - cost_B'd and the sum of the violations of the basic
// values at rho1 = -w'd, where w[p] is -1 for a basic value below its lower
// bound, +1 above its upper one and 0 otherwise. The ratio test is the
// two-pass one: the longest step that keeps every feasible basic value
// within its bounds relaxed by tolx (an infeasible one may move until it
// reaches the bound it approaches), then among the limits below it the
// largest pivot.
#include "simplex/psimplexsb.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>
#include <vector>

#include "cpub/spmat.h"
#include "lu/lu.h"
#include "simplex/bsimplex.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

class sbeliminator {
public:
  sbeliminator(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, const simplexprobt *prob,
               const int32_t *skc, const int32_t *skx, const double *xc, const double *xx,
               const int32_t *head)
      : sys_(sys), stat_(stat), p_(prob), m_(prob->numcon), n_(prob->numvar)
  {
    const int32_t m = m_, nv = m_ + n_;
    lo_.resize(nv);
    up_.resize(nv);
    bk_.resize(nv);
    cost_.assign(nv, 0.0);
    sk_.resize(nv);
    x_.resize(nv);
    for (int32_t k = 0; k < nv; ++k) {
      const bool row = k < m;
      const int32_t i = row ? k : k - m;
      const int32_t bk = row ? p_->bkc[i] : p_->bkx[i];
      bk_[k] = bk;
      lo_[k] = simplex_haslower(bk) ? (row ? p_->blc[i] : p_->blx[i]) : -kInf;
      up_[k] = simplex_hasupper(bk) ? (row ? p_->buc[i] : p_->bux[i]) : kInf;
      cost_[k] = row ? (p_->cc ? p_->cc[i] : 0.0) : p_->c[i];
      sk_[k] = row ? skc[i] : skx[i];
      x_[k] = row ? xc[i] : xx[i];
    }
    head_.assign(head, head + m);
    xb_.assign(std::max(m, 1), 0.0);
    d_.assign(std::max(m, 1), 0.0);
    rhs_.assign(std::max(m, 1), 0.0);
    w_.assign(std::max(m, 1), 0);
    tolx_ = par->tolx[1] > 0.0 ? par->tolx[1] : 1e-6;
    tols_ = par->tols[1] > 0.0 ? par->tols[1] : 1e-6;
    maxiter_ = par->maxiter[1] > 0 ? par->maxiter[1] : 10000000;
  }
  ~sbeliminator() { ludat_free(&lu_); }
  sbeliminator(const sbeliminator &) = delete;
  sbeliminator &operator=(const sbeliminator &) = delete;

  int32_t run()
  {
    if (m_ == 0) {
      settle_nonbasic();
      return 0;
    }
    if (ludat_create(sys_, m_, m_, &lu_) != 0) return 1;
    if (const int32_t code = factor(true); code != 0) return code;
    settle_nonbasic();
    basic_values();
    for (int32_t pass = 0; pass < 2; ++pass) {
      const std::vector<int32_t> cand = candidates();
      if (cand.empty()) break;
      for (int32_t q : cand) {
        if (sk_[q] != ZLM_SK_SUPBAS || free_at_zero(q)) continue;
        if (stat_->iter[2] >= maxiter_) return 0;
        if (const int32_t code = move(q); code != 0) return code;
      }
    }
    return 0;
  }

  void write(int32_t *skc, int32_t *skx, double *xc, double *xx, int32_t *head) const
  {
    for (int32_t k = 0; k < m_ + n_; ++k) {
      (k < m_ ? skc[k] : skx[k - m_]) = sk_[k];
      (k < m_ ? xc[k] : xx[k - m_]) = x_[k];
    }
    std::copy(head_.begin(), head_.end(), head);
  }

private:
  bool free_at_zero(int32_t k) const { return bk_[k] == ZLM_BK_FR && std::fabs(x_[k]) < tolx_; }

  // Factors the heading; with repair a singular one takes the logicals of
  // the rows left over, the displaced items becoming superbasic.
  int32_t factor(bool repair)
  {
    ludat_invalidate(lu_);
    const int32_t code =
        simplex_lufactor(sys_, m_, n_, p_->a, head_.data(), lu_, 0, nullptr, 0, nullptr);
    if (code != BSIMPLEX_SINGULAR || !repair) return code;
    std::vector<int32_t> colmap(m_);
    if (const int32_t c =
            simplex_lufactor_fillsingular(sys_, m_, n_, p_->a, head_.data(), lu_, colmap.data());
        c != 0)
      return c;
    for (int32_t p = 0; p < m_; ++p) {
      if (colmap[p] == m_) continue;
      sk_[head_[p]] = ZLM_SK_SUPBAS;
      head_[p] = colmap[p];
      sk_[colmap[p]] = ZLM_SK_BAS;
    }
    return 0;
  }

  // Nonbasic items at a bound are put on it; a status naming a bound the
  // item lacks makes it superbasic at its value.
  void settle_nonbasic()
  {
    for (int32_t k = 0; k < m_ + n_; ++k) {
      int32_t &sk = sk_[k];
      if (sk == ZLM_SK_BAS || sk == ZLM_SK_SUPBAS) continue;
      const double b = sk == ZLM_SK_UPR ? up_[k] : lo_[k];
      if (std::isfinite(b) && (sk != ZLM_SK_FIX || lo_[k] == up_[k]))
        x_[k] = b;
      else
        sk = ZLM_SK_SUPBAS;
    }
  }

  // B xb = -sum over the nonbasic items of a_k x_k.
  void basic_values()
  {
    std::fill(rhs_.begin(), rhs_.end(), 0.0);
    for (int32_t k = 0; k < m_ + n_; ++k)
      if (sk_[k] != ZLM_SK_BAS && x_[k] != 0.0) add_column(k, -x_[k]);
    lufslv_solvedense(lu_, rhs_.data(), xb_.data());
    for (int32_t p = 0; p < m_; ++p) x_[head_[p]] = xb_[p];
  }

  // rhs += t a_k.
  void add_column(int32_t k, double t)
  {
    if (k < m_) {
      rhs_[k] -= t;
      return;
    }
    const int32_t j = k - m_;
    for (int64_t e = p_->a->begin[j]; e < p_->a->end[j]; ++e)
      rhs_[p_->a->index[e]] += t * p_->a->value[e];
  }

  int64_t count(int32_t k) const { return k < m_ ? 1 : p_->a->end[k - m_] - p_->a->begin[k - m_]; }

  // The superbasic items to move, by increasing column count (variables
  // before constraint activities on ties, each in increasing index).
  std::vector<int32_t> candidates() const
  {
    std::vector<int32_t> c;
    for (int32_t k = m_; k < m_ + n_; ++k)
      if (sk_[k] == ZLM_SK_SUPBAS && !free_at_zero(k)) c.push_back(k);
    for (int32_t k = 0; k < m_; ++k)
      if (sk_[k] == ZLM_SK_SUPBAS && !free_at_zero(k)) c.push_back(k);
    std::stable_sort(c.begin(), c.end(),
                     [this](int32_t u, int32_t v) { return count(u) < count(v); });
    return c;
  }

  // The direction of q from the reduced cost rho of the phase.
  int32_t direction(int32_t q, double rho, bool phase1) const
  {
    const double x = x_[q], l = lo_[q], u = up_[q];
    const double t = 0.01 * tols_;
    const int32_t bk = bk_[q];
    int32_t def = 1;
    double dist = 0.0;
    switch (bk) {
    case ZLM_BK_LO:
      def = -1;
      dist = std::fabs(x - l);
      break;
    case ZLM_BK_UP: dist = std::fabs(x - u); break;
    case ZLM_BK_FR:
      def = x > 0.0 ? -1 : 1;
      dist = std::fabs(x);
      break;
    default:
      def = std::fabs(u - x) > std::fabs(l - x) ? -1 : 1;
      dist = def < 0 ? std::fabs(x - l) : std::fabs(u - x);
      break;
    }
    if (rho < -tols_) {
      if (bk == ZLM_BK_LO) return std::fabs((x - l) * rho) >= t ? 1 : -1;
      if (bk == ZLM_BK_FR) {
        const double tf = phase1 && q < m_ ? 0.01 * tolx_ : t;
        return x <= 0.0 || std::fabs(x * rho) >= tf ? 1 : -1;
      }
      if (std::fabs((u - x) * rho) >= t) return 1;
      if (def < 0) return std::fabs(dist * rho) >= t ? 1 : -1;
      return 1;
    }
    if (rho > tols_) {
      if (bk == ZLM_BK_UP) return std::fabs((x - u) * rho) >= t ? -1 : 1;
      if (bk == ZLM_BK_FR) return x >= 0.0 || std::fabs(x * rho) >= t ? -1 : 1;
      if (std::fabs((l - x) * rho) >= t) return -1;
      if (def > 0) return std::fabs(dist * rho) < (phase1 ? t : tolx_) ? 1 : -1;
      return -1;
    }
    if (!phase1) return def;
    if (bk == ZLM_BK_LO) return -1;
    if (bk == ZLM_BK_UP) return 1;
    if (bk == ZLM_BK_FR) return x <= 0.0 ? 1 : -1;
    return std::fabs(x - u) > std::fabs(x - l) ? 1 : -1;
  }

  // The bound basic position p moves towards at rate delta (the change of
  // its value per unit step), or an infinite one when it has no limit.
  double target(int32_t p, double delta) const
  {
    const int32_t k = head_[p];
    if (delta > 0.0) return w_[p] < 0 ? lo_[k] : (w_[p] == 0 ? up_[k] : kInf);
    return w_[p] > 0 ? up_[k] : (w_[p] == 0 ? lo_[k] : -kInf);
  }

  int32_t move(int32_t q)
  {
    const int32_t m = m_;
    std::fill(rhs_.begin(), rhs_.end(), 0.0);
    add_column(q, 1.0);
    lufslv_solvedense(lu_, rhs_.data(), d_.data());
    const double tolpiv = 1e-9;
    double rho1 = 0.0, rho2 = cost_[q], sviol = 0.0;
    bool infeasible = false;
    for (int32_t p = 0; p < m; ++p) {
      const int32_t k = head_[p];
      const double v = x_[k];
      w_[p] = v < lo_[k] - tolx_ ? -1 : (v > up_[k] + tolx_ ? 1 : 0);
      infeasible = infeasible || w_[p] != 0;
      if (std::fabs(d_[p]) <= 1e-16) d_[p] = 0.0;
      rho2 -= cost_[k] * d_[p];
      rho1 -= w_[p] * d_[p];
      if (std::fabs(d_[p]) > tolpiv) sviol += std::fabs(w_[p] * d_[p]);
    }
    const bool phase1 = infeasible && sviol != 0.0;
    const double sigma = direction(q, phase1 ? rho1 : rho2, phase1);
    // The bound of q itself; a free item stops at zero when it moves there.
    double own = sigma > 0 ? up_[q] - x_[q] : x_[q] - lo_[q];
    if (bk_[q] == ZLM_BK_FR && sigma * x_[q] < 0.0) own = std::fabs(x_[q]);
    // The step at which basic position p reaches its limit relaxed by relax
    // (infinite without a limit).
    auto limit = [&](int32_t p, double relax) {
      const double delta = -sigma * d_[p];
      if (std::fabs(delta) <= tolpiv) return kInf;
      const double b = target(p, delta);
      if (!std::isfinite(b)) return kInf;
      return std::max((b + (delta > 0 ? relax : -relax) - x_[head_[p]]) / delta, 0.0);
    };
    // Pass one: the longest step with the limits relaxed by tolx.
    double tmax = kInf;
    for (int32_t p = 0; p < m; ++p) tmax = std::min(tmax, limit(p, tolx_));
    // Pass two: the largest pivot among the limits within that step.
    int32_t r = -1;
    double tr = kInf;
    for (int32_t p = 0; p < m; ++p) {
      const double t = limit(p, 0.0);
      if (std::isfinite(t) && t <= tmax && (r < 0 || std::fabs(d_[p]) > std::fabs(d_[r]))) {
        r = p;
        tr = t;
      }
    }
    ++stat_->iter[2];
    if (own <= tr) {
      // A bound flip (or the last move of q onto its bound).
      if (!std::isfinite(own)) return 0;  // unbounded: left to the iteration
      step(q, sigma, std::max(own, 0.0));
      if (bk_[q] == ZLM_BK_FR) {
        x_[q] = 0.0;  // superbasic at zero
        return 0;
      }
      x_[q] = sigma > 0 ? up_[q] : lo_[q];
      sk_[q] = at_bound_key(q, sigma > 0);
      return 0;
    }
    const int32_t leave = head_[r];
    const double b = target(r, -sigma * d_[r]);
    step(q, sigma, tr);
    x_[leave] = b;
    sk_[leave] = at_bound_key(leave, b == up_[leave]);
    sk_[q] = ZLM_SK_BAS;
    head_[r] = q;
    if (const int32_t code = factor(false); code != 0) return code;
    basic_values();
    return 0;
  }

  // Moves q by t in direction sigma, with the basic values following.
  void step(int32_t q, double sigma, double t)
  {
    if (t == 0.0) return;
    x_[q] += sigma * t;
    for (int32_t p = 0; p < m_; ++p)
      if (d_[p] != 0.0) x_[head_[p]] -= sigma * t * d_[p];
  }

  int32_t at_bound_key(int32_t k, bool upper) const
  {
    if (bk_[k] == ZLM_BK_FX) return ZLM_SK_FIX;
    return upper ? ZLM_SK_UPR : ZLM_SK_LOW;
  }

  sysenvt *sys_;
  simplexstatt *stat_;
  const simplexprobt *p_;
  int32_t m_, n_;
  std::vector<double> lo_, up_, cost_, x_, xb_, d_, rhs_;
  std::vector<int32_t> bk_, sk_, head_, w_;
  lut *lu_ = nullptr;
  double tolx_ = 1e-6, tols_ = 1e-6;
  int32_t maxiter_ = 0;
};

}  // namespace

int32_t psimplex_removesuperbasics(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                                   const simplexprobt *prob, int32_t *skc, int32_t *skx, double *xc,
                                   double *xx, int32_t *head)
{
  try {
    sbeliminator e(sys, par, stat, prob, skc, skx, xc, xx, head);
    const int32_t code = e.run();
    if (code == 0) e.write(skc, skx, xc, xx, head);
    return code;
  } catch (const std::bad_alloc &) {
    return 1;
  }
}
