// Point completion and the cheapest heuristics. Point completion turns a
// candidate point into an offered solution: the integer variables are
// rounded, violated rows repaired by moving variables to bounds that lower
// the summed violation (at most six sweeps), the objective improved by
// moving variables to bounds that keep the violation (at most six sweeps),
// and the point offered when every row holds within the feasibility
// tolerance. The trivial heuristic completes four points made of bounds
// (closest to zero, lower bounds, upper bounds, bounds chosen by the locks);
// the relaxation trial completes the root relaxation's point.
//
// Bounds are the optimizer's global bounds; a variable only ever moves to
// one of them, so an integer variable stays integral.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "cmio/include/heurimpl.h"
#include "cmio/include/miores.h"

namespace {

constexpr double machineeps = std::numeric_limits<double>::epsilon();
constexpr int32_t maxsweeps = 6;

bool withintol(double act, double lo, double up, double tol)
{
  return act - up <= tol && act - lo >= -tol;
}

bool allrowshold(const ZLMI_prob &p, const std::vector<double> &act, double tol)
{
  for (int32_t i = 0; i < p.numcon; ++i)
    if (!withintol(act[i], p.rlo[i], p.rup[i], tol)) return false;
  return true;
}

// Moves variable j from its value to v, the activities with it.
void move(const ZLMI_prob &p, int32_t j, double v, std::vector<double> &x, std::vector<double> &act)
{
  const double d = v - x[j];
  if (std::fabs(d) > machineeps)
    for (int64_t k = p.colbeg[j]; k < p.colbeg[j + 1]; ++k) act[p.colind[k]] += p.colval[k] * d;
  x[j] = v;
}

}  // namespace

void ZLMI_heur_repair(const ZLMI_zlmi *o, std::vector<double> &x, std::vector<double> &act)
{
  const ZLMI_prob &p = o->prob;
  for (int32_t sweep = 0; sweep < maxsweeps; ++sweep) {
    bool moved = false;
    for (int32_t j = 0; j < p.numvar; ++j) {
      const double v = x[j], l = o->glb[j], u = o->gub[j];
      const double dup = std::isfinite(u) ? ZLMI_var_violationdelta(p, j, act.data(), v, u) : 1.0;
      const double ddown = std::isfinite(l) ? ZLMI_var_violationdelta(p, j, act.data(), v, l) : 1.0;
      double nv = v;
      if (dup < -o->s.zerotol) {
        nv = u;
        moved = true;
      } else if (ddown < -o->s.zerotol) {
        nv = l;
        moved = true;
      }
      if (std::isfinite(nv)) move(p, j, nv, x, act);
    }
    if (!moved) break;
  }
}

void ZLMI_heur_oneopt(const ZLMI_zlmi *o, std::vector<double> &x, std::vector<double> &act)
{
  const ZLMI_prob &p = o->prob;
  constexpr double smalltol = 1e-6;
  std::vector<double> key(p.numvar);
  std::vector<int32_t> order(p.numvar);
  std::iota(order.begin(), order.end(), 0);
  for (int32_t j = 0; j < p.numvar; ++j) {
    const double l = o->glb[j], u = o->gub[j], c = p.c[j];
    key[j] = std::isfinite(l) && std::isfinite(u) ? std::min(c * (l - x[j]), c * (u - x[j]))
                                                  : std::numeric_limits<double>::infinity();
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return key[a] < key[b]; });
  for (int32_t sweep = 0; sweep < maxsweeps; ++sweep) {
    bool moved = false;
    for (int32_t j : order) {
      const double v = x[j], l = o->glb[j], u = o->gub[j], c = p.c[j];
      double target = v;
      if (std::isfinite(u) && c * (u - v) < 0)
        target = u;
      else if (std::isfinite(l) && c * (l - v) < 0)
        target = l;
      else
        continue;
      if (ZLMI_var_violationdelta(p, j, act.data(), v, target) <= smalltol) {
        move(p, j, target, x, act);
        moved = true;
      }
    }
    if (!moved) break;
  }
}

double ZLMI_heur_rowviol(double act, double lo, double up)
{
  return std::max({act - up, lo - act, 0.0});
}

double ZLMI_var_violationdelta(const ZLMI_prob &p, int32_t j, const double *act, double f, double g)
{
  if (std::fabs(f - g) <= machineeps) return 0.0;
  double delta = 0.0;
  for (int64_t k = p.colbeg[j]; k < p.colbeg[j + 1]; ++k) {
    const int32_t i = p.colind[k];
    const double a = act[i];
    delta += ZLMI_heur_rowviol(a + p.colval[k] * (g - f), p.rlo[i], p.rup[i]) -
             ZLMI_heur_rowviol(a, p.rlo[i], p.rup[i]);
  }
  return delta;
}

int32_t ZLMI_heur_trypoint(ZLMI_zlmi *o, int32_t id, std::vector<double> &x, bool polish)
{
  const ZLMI_prob &p = o->prob;
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (std::isnan(x[j])) x[j] = 0.0;
    x[j] = std::clamp(x[j], o->glb[j], o->gub[j]);
    if (p.isint[j] && std::fabs(x[j] - std::nearbyint(x[j])) >= o->s.inttol)
      x[j] = std::floor(x[j] + 0.5);
  }
  std::vector<double> act(p.numcon);
  ZLMI_prob_activities(p, x.data(), act.data());
  if (!allrowshold(p, act, o->s.feastol)) {
    ZLMI_heur_repair(o, x, act);
    if (!allrowshold(p, act, o->s.feastol)) {
      // With conic or quadratic rows the continuous part is the
      // completion's to solve (ZLMI_heur_completionsonly): only the integer
      // values count here.
      if (ZLMI_heur_applies(o)) return ZLMI_RES_OK;
      polish = false;
    }
  }
  if (polish) ZLMI_heur_oneopt(o, x, act);
  return ZLMI_heur_offer(o, id, x);
}

int32_t ZLMI_heur_trivial(ZLMI_zlmi *o)
{
  const ZLMI_prob &p = o->prob;
  const ZLMI_heurstate &st = ZLMI_heur_state(o);
  const std::vector<double> &l = o->glb, &u = o->gub;
  std::vector<double> x(p.numvar);
  for (int32_t point = 0; point < 4; ++point) {
    for (int32_t j = 0; j < p.numvar; ++j) {
      double v = 0.0;
      switch (point) {
      case 0:  // closest to zero
        v = l[j] <= 0 && 0 <= u[j] ? 0.0 : std::isfinite(l[j]) ? l[j] : u[j];
        break;
      case 1: v = std::isfinite(l[j]) ? l[j] : 0.0; break;
      case 2: v = std::isfinite(u[j]) ? u[j] : 0.0; break;
      default: break;  // the locks' point, below
      }
      x[j] = v;
    }
    if (point == 3) ZLMI_prob_setlockpoint(o, st, x);
    if (int32_t r = ZLMI_heur_trypoint(o, ZLMI_HEUR_TRIVIAL, x)) return r;
  }
  return ZLMI_RES_OK;
}

void ZLMI_prob_setlockpoint(const ZLMI_zlmi *o, const ZLMI_heurstate &st, std::vector<double> &x)
{
  for (int32_t j = 0; j < o->prob.numvar; ++j) {
    const double b = st.uplocks[j] < st.downlocks[j] ? o->gub[j] : o->glb[j];
    if (std::isfinite(b)) x[j] = b;
  }
}

int32_t ZLMI_heur_relaxtrial(ZLMI_zlmi *o, const std::vector<double> &x)
{
  std::vector<double> point(x);
  return ZLMI_heur_trypoint(o, ZLMI_HEUR_RELAXTRIAL, point);
}
