// The rounding heuristics, run on the relaxation point of every node whose
// point is fractional; none solves a relaxation.
//
// - "simple round": each fractional integer variable is rounded in a
//   direction in which no row blocks it (lock rounding);
// - "zi round": fractional variables are shifted within the slack of their
//   rows towards an integer, in passes while their number falls fast enough;
// - "round": violated rows and fractional variables are repaired one at a
//   time, rounding the variable with the fewest locks against the repair;
// - "shift": the same, and a violated row without such a rounding has one of
//   its variables shifted, penalised by its recent moves the other way.
//
// Rows that a restart made from cuts hold at every solution of the other
// rows: the slack-based roundings leave them out and only the final test
// reads them. A rounded point is completed (polished) before the search has
// branched, and in every case offered when it meets the problem.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "cmio/include/heurimpl.h"
#include "cmio/include/miores.h"
#include "cmio/include/posset.h"

namespace {

double frac(double v) { return std::min(v - std::floor(v), std::ceil(v) - v); }

// Rows made from cuts hold at every solution of the problem's own rows, so
// the roundings leave them to the final feasibility test.
bool isderived(const std::vector<char> &derived, int32_t i)
{
  return static_cast<size_t>(i) < derived.size() && derived[i];
}

// Up-slack U = upper bound - activity and down-slack D = activity - lower,
// 0 for a derived row.
struct slacks {
  std::vector<double> up, down;
  slacks(const ZLMI_prob &p, const std::vector<char> &derived, const double *x)
      : up(p.numcon), down(p.numcon)
  {
    std::vector<double> act(p.numcon);
    ZLMI_prob_activities(p, x, act.data());
    for (int32_t i = 0; i < p.numcon; ++i) {
      if (isderived(derived, i)) continue;
      up[i] = p.rup[i] - act[i];
      down[i] = act[i] - p.rlo[i];
    }
  }
};

}  // namespace

void ZLMI_ziround_shift(const ZLMI_prob &p, const std::vector<char> &derived, int32_t j, double *x,
                        double value, double delta, double *up, double *down)
{
  x[j] = value + delta;
  for (int64_t k = p.colbeg[j]; k < p.colbeg[j + 1]; ++k) {
    if (isderived(derived, p.colind[k])) continue;
    up[p.colind[k]] -= p.colval[k] * delta;
    down[p.colind[k]] += p.colval[k] * delta;
  }
}

void ZLMI_roundrepair_setvalue(const ZLMI_settings &s, const ZLMI_prob &p,
                               const std::vector<char> &derived, int32_t j, double v, double *x,
                               double *up, double *down, posset *violated, posset *fractional)
{
  const double delta = v - x[j];
  x[j] = v;
  for (int64_t k = p.colbeg[j]; k < p.colbeg[j + 1]; ++k) {
    const int32_t i = p.colind[k];
    if (isderived(derived, i)) continue;
    up[i] -= p.colval[k] * delta;
    down[i] += p.colval[k] * delta;
    if (up[i] < -s.feastol || down[i] < -s.feastol)
      violated->add(i);
    else
      violated->remove(i);
  }
  if (p.isint[j] && frac(v) < s.inttol) fractional->remove(j);
}

bool ZLMI_sol_ziround(const ZLMI_zlmi *o, std::vector<double> &x)
{
  const ZLMI_prob &p = o->prob;
  const double inttol = o->s.inttol;
  slacks sl(p, o->rowderived, x.data());
  int64_t previous = std::numeric_limits<int32_t>::max();
  for (int32_t pass = 0; pass < 11; ++pass) {
    int64_t met = 0, fixed = 0;
    bool shifted = false;
    for (int32_t j = 0; j < p.numvar; ++j) {
      if (!p.isint[j] || frac(x[j]) < inttol) continue;
      ++met;
      const double v = x[j];
      double up = std::ceil(v) - v, dn = v - std::floor(v);
      for (int64_t k = p.colbeg[j]; k < p.colbeg[j + 1] && (up > 1e-5 || dn > 1e-5); ++k) {
        const int32_t i = p.colind[k];
        const double a = p.colval[k];
        if (isderived(o->rowderived, i)) continue;
        if (a > 0) {
          up = std::min(up, sl.up[i] / a);
          dn = std::min(dn, sl.down[i] / a);
        } else if (a < 0) {
          up = std::min(up, -sl.down[i] / a);
          dn = std::min(dn, -sl.up[i] / a);
        }
        up = std::max(up, 0.0);
        dn = std::max(dn, 0.0);
      }
      up = std::min(up, o->gub[j] - v);
      dn = std::min(dn, v - o->glb[j]);
      if (up < 1e-5 && dn < 1e-5) continue;
      const double f0 = frac(v), fu = frac(v + up), fd = frac(v - dn);
      if (!(fu < f0 - 1e-5 || fd < f0 - 1e-5)) continue;
      double delta = up;
      if (fd <= fu && fd < f0 - 1e-5 && dn >= 1e-5 &&
          (std::fabs(fu - fd) > o->s.smalltol || p.c[j] <= 0))
        delta = -dn;
      ZLMI_ziround_shift(p, o->rowderived, j, x.data(), v, delta, sl.up.data(), sl.down.data());
      if (frac(x[j]) < inttol) ++fixed;
      shifted = true;
    }
    const int64_t left = met - fixed;
    if (left <= 0) return true;
    if (!shifted || static_cast<double>(previous - left) / static_cast<double>(previous) < 0.3)
      return false;
    previous = met;
  }
  return false;
}

namespace {

// The row-repair rounding of "round" (shift false) and "shift".
class roundrepair {
public:
  roundrepair(const ZLMI_zlmi *o, const ZLMI_heurstate &st, std::vector<double> &x, bool shift)
      : o_(o),
        p_(o->prob),
        st_(st),
        x_(x),
        shift_(shift),
        sl_(p_, o->rowderived, x.data()),
        violated_(p_.numcon),
        fractional_(p_.numvar),
        uphist_(p_.numvar),
        downhist_(p_.numvar),
        seed_(static_cast<uint32_t>(o->s.seed == -1 ? 0 : o->s.seed)),
        smalltol_(o->s.smalltol)
  {
    double largest = 0.0;
    for (double v : x_) largest = std::max(largest, std::fabs(v));
    cap_ = std::max(1e10, 1.05 * largest);
    for (int32_t i = 0; i < p_.numcon; ++i)
      if (!isderived(o_->rowderived, i) && isviolated(i)) violated_.add(i);
    for (int32_t j = 0; j < p_.numvar; ++j)
      if (p_.isint[j] && frac(x_[j]) >= o_->s.inttol) fractional_.add(j);
    nint_.assign(p_.numcon, 0);
    for (int32_t i = 0; i < p_.numcon; ++i)
      for (int64_t k = p_.rowbeg[i]; k < p_.rowbeg[i + 1]; ++k) nint_[i] += p_.isint[p_.rowind[k]];
  }

  bool run()
  {
    int32_t iter = 0, stall = 0, nostep = 0;
    std::vector<int32_t> fraccount(100), violcount(100);
    for (;;) {
      if (fractional_.empty() && (!shift_ || violated_.empty())) break;
      fraccount[iter % 100] = static_cast<int32_t>(fractional_.items.size());
      violcount[iter % 100] = static_cast<int32_t>(violated_.items.size());
      ++iter;
      if (violated_.empty()) {
        roundbylocks();
      } else {
        const int32_t b = pickrow();
        if (!roundforrow(b) && (!shift_ || !shiftforrow(b, iter))) break;
      }
      const int32_t n = std::min(iter, 100);
      double fmean = 0.0, vmean = 0.0;
      for (int32_t k = 0; k < n; ++k) {
        fmean += fraccount[(iter - 1 - k) % 100];
        vmean += violcount[(iter - 1 - k) % 100];
      }
      if (static_cast<double>(violated_.items.size()) < std::floor(vmean / n) ||
          static_cast<double>(fractional_.items.size()) < std::floor(fmean / n)) {
        stall = 0;
        continue;
      }
      if (nostep > 498) break;
      ++nostep;
      if (stall >= 49) break;
      ++stall;
    }
    return fractional_.empty() && violated_.empty();
  }

private:
  bool isviolated(int32_t i) const
  {
    return sl_.up[i] < -o_->s.feastol || sl_.down[i] < -o_->s.feastol;
  }

  void setvalue(int32_t j, double v)
  {
    ZLMI_roundrepair_setvalue(o_->s, p_, o_->rowderived, j, v, x_.data(), sl_.up.data(),
                              sl_.down.data(), &violated_, &fractional_);
  }

  // The fractional variable with the most locks in one direction, rounded
  // away from them.
  void roundbylocks()
  {
    int32_t best = -1, pick = -1;
    bool down = true;
    double change = 0.0;
    for (int32_t j : fractional_.items) {
      const double v = x_[j];
      const double cd = (std::floor(v) - v) * p_.c[j], cu = (std::ceil(v) - v) * p_.c[j];
      if (st_.uplocks[j] > best || (st_.uplocks[j] == best && cd < change - smalltol_)) {
        best = st_.uplocks[j];
        pick = j;
        down = true;
        change = cd;
      }
      if (st_.downlocks[j] > best || (st_.downlocks[j] == best && cu < change - smalltol_)) {
        best = st_.downlocks[j];
        pick = j;
        down = false;
        change = cu;
      }
    }
    setvalue(pick, down ? std::floor(x_[pick]) : std::ceil(x_[pick]));
  }

  int32_t pickrow()
  {
    const std::vector<int32_t> &rows = violated_.items;
    if (shift_) {
      seed_ = ZLMI_rand_next(seed_);
      return rows[seed_ % rows.size()];
    }
    int32_t best = -1;
    bool besteq = false;
    for (int32_t i : rows) {
      const bool eq = p_.rlo[i] == p_.rup[i];
      if (best < 0 || (eq && !besteq) || (eq == besteq && nint_[i] < nint_[best])) {
        best = i;
        besteq = eq;
      }
    }
    return best;
  }

  // Rounds a fractional variable of row b in the direction that helps it,
  // the one with the fewest locks against that direction.
  bool roundforrow(int32_t b)
  {
    const bool above = sl_.up[b] < -o_->s.feastol;
    int32_t pick = -1, fewest = 0;
    bool down = true;
    double change = 0.0;
    for (int64_t k = p_.rowbeg[b]; k < p_.rowbeg[b + 1]; ++k) {
      const int32_t j = p_.rowind[k];
      if (fractional_.where[j] < 0) continue;
      const double a = p_.rowval[k], v = x_[j];
      const bool d = above ? a > 0 : a <= 0;
      const int32_t locks = d ? st_.downlocks[j] : st_.uplocks[j];
      const double ch = ((d ? std::floor(v) : std::ceil(v)) - v) * p_.c[j];
      if (pick < 0 || locks < fewest || (locks == fewest && ch < change - smalltol_)) {
        pick = j;
        fewest = locks;
        down = d;
        change = ch;
      }
    }
    if (pick < 0) return false;
    setvalue(pick, down ? std::floor(x_[pick]) : std::ceil(x_[pick]));
    return true;
  }

  double penalty(const std::vector<int32_t> &hist, int32_t iter) const
  {
    double s = 0.0;
    for (int32_t h : hist) s += std::pow(1.1, h - iter);
    return s;
  }

  // Shifts a variable of row b towards the row's bounds.
  bool shiftforrow(int32_t b, int32_t iter)
  {
    const bool above = sl_.up[b] < -o_->s.feastol;
    int32_t pick = -1;
    double amount = 0.0, best = std::numeric_limits<double>::max();
    bool increase = false;
    for (int64_t k = p_.rowbeg[b]; k < p_.rowbeg[b + 1]; ++k) {
      const int32_t j = p_.rowind[k];
      const double a = p_.rowval[k], v = x_[j];
      if (a == 0.0) continue;
      const bool candec =
          v - o_->glb[j] > 0.1 && v > -cap_ && ((above && a > 0) || (!above && a < 0));
      const bool caninc =
          !candec && v - o_->gub[j] < -0.1 && v < cap_ && ((!above && a > 0) || (above && a < 0));
      if (!candec && !caninc) continue;
      const double pen =
          (p_.isint[j] ? 1.0 : 0.0) + penalty(candec ? uphist_[j] : downhist_[j], iter);
      if (pen < best - smalltol_) {
        best = pen;
        pick = j;
        increase = caninc;
        if (caninc) {
          double d = (a > 0 ? -sl_.down[b] : sl_.up[b]) / a;
          if (p_.isint[j]) d = std::ceil(d);
          amount = std::min(d, std::min(cap_, o_->gub[j]) - v);
        } else {
          double d = (a > 0 ? sl_.up[b] : -sl_.down[b]) / a;
          if (p_.isint[j]) d = std::floor(d);
          amount = std::max(d, std::max(-cap_, o_->glb[j]) - v);
        }
      }
    }
    if (pick < 0) return false;
    (increase ? uphist_ : downhist_)[pick].push_back(iter);
    setvalue(pick, x_[pick] + amount);
    return true;
  }

  const ZLMI_zlmi *o_;
  const ZLMI_prob &p_;
  const ZLMI_heurstate &st_;
  std::vector<double> &x_;
  bool shift_;
  slacks sl_;
  posset violated_, fractional_;
  std::vector<std::vector<int32_t>> uphist_, downhist_;
  std::vector<int32_t> nint_;
  uint32_t seed_;
  double smalltol_;
  double cap_ = 1e10;
};

}  // namespace

bool ZLMI_sol_lockround(const ZLMI_prob &p, const ZLMI_settings &s, const ZLMI_heurstate &st,
                        double *x)
{
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (!p.isint[j] || frac(x[j]) <= s.inttol) continue;
    if (st.uplocks[j] > 0) {
      if (st.downlocks[j] > 0) return false;
      x[j] = std::floor(x[j]);
    } else {
      x[j] = std::ceil(x[j]);
    }
  }
  return true;
}

bool ZLMI_sol_roundrepair(const ZLMI_zlmi *o, const ZLMI_heurstate &st, std::vector<double> &x,
                          bool shift)
{
  return roundrepair(o, st, x, shift).run();
}

int32_t ZLMI_heur_rounding(ZLMI_zlmi *o, int32_t kind, const std::vector<double> &relaxx,
                           bool polish)
{
  try {
    const ZLMI_heurstate &st = ZLMI_heur_state(o);
    std::vector<double> x(relaxx);
    bool rounded = false;
    switch (kind) {
    case ZLMI_HEUR_SIMPLEROUND: rounded = ZLMI_sol_lockround(o->prob, o->s, st, x.data()); break;
    case ZLMI_HEUR_ZIROUND: rounded = ZLMI_sol_ziround(o, x); break;
    default: rounded = ZLMI_sol_roundrepair(o, st, x, kind == ZLMI_HEUR_SHIFT); break;
    }
    if (rounded && polish) {
      std::vector<double> y(x);
      if (int32_t r = ZLMI_heur_trypoint(o, kind, y)) return r;
    }
    // Integer values within the integrality tolerance count as integral.
    for (int32_t j = 0; j < o->prob.numvar; ++j)
      if (o->prob.isint[j] && frac(x[j]) < o->s.inttol) x[j] = std::nearbyint(x[j]);
    if (ZLMI_prob_maxviol(o->prob, x.data()) > o->s.feastol) return ZLMI_RES_OK;
    return ZLMI_heur_offer(o, kind, x);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

namespace {

// Polishing belongs to the search before it branches: a root that a
// restart brings after branching has started is not polished.
bool polishing(const ZLMI_zlmi *o, bool polish) { return polish && !o->stats.babstarted; }

// The slack-based roundings read only the linear rows: conic constraints
// or implications of the model keep them off, since the points they make
// would miss those.
bool linearonly(const ZLMI_zlmi *o)
{
  return !o->prob.conic && ZLMI_prob_getnumimpls(o->prob, o->rels) == 0;
}

}  // namespace

int32_t ZLMI_heur_simpleround(ZLMI_zlmi *o, const std::vector<double> &x, bool polish)
{
  return ZLMI_heur_rounding(o, ZLMI_HEUR_SIMPLEROUND, x, polishing(o, polish));
}

int32_t ZLMI_heur_ziround(ZLMI_zlmi *o, const std::vector<double> &x, bool polish)
{
  return linearonly(o) ? ZLMI_heur_rounding(o, ZLMI_HEUR_ZIROUND, x, polishing(o, polish))
                       : ZLMI_RES_OK;
}

int32_t ZLMI_heur_roundrows(ZLMI_zlmi *o, const std::vector<double> &x, bool polish)
{
  return linearonly(o) ? ZLMI_heur_rounding(o, ZLMI_HEUR_ROUNDROWS, x, polishing(o, polish))
                       : ZLMI_RES_OK;
}

int32_t ZLMI_heur_shift(ZLMI_zlmi *o, const std::vector<double> &x, bool polish)
{
  return linearonly(o) ? ZLMI_heur_rounding(o, ZLMI_HEUR_SHIFT, x, polishing(o, polish))
                       : ZLMI_RES_OK;
}
