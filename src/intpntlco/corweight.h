// The two-variable program that weights an extra centrality corrector,
//
//   maximize α  subject to  α ≤ 1, β ≥ 0  and, per listed entry p,
//   x_p + α·dx_p + β·dxc_p ≥ 0 (violated below −1e-6·x_p),
//
// solved by a dual simplex method in the plane over the vertex
// e = (−α, −β), each constraint written w·e ≤ C. The start is the vertex
// (α, β) = (1, 0) of α ≤ 1 and β ≥ 0; a violated constraint enters in
// place of one of the two active ones (the one its multipliers with
// respect to them make leave), and a constraint no vertex can satisfy
// makes the program infeasible. β ≥ 0 is an active constraint of the start
// only: the walk checks the entries, so once it has left β may end
// negative, which the caller reads as no use for the corrector. The caller
// walks its list of entries until a whole cycle of it makes no exchange
// (satisfied reaches the list's length). Rounding can make a degenerate
// vertex come back: after more exchanges than a finite run can make the
// program gives up like an infeasible one.
#pragma once

#include <cstdint>

struct corweight_plane {
  // constraints: the length of the caller's list (one cycle).
  explicit corweight_plane(int64_t constraints) : cap(2 * constraints + 100) {}

  double r1[2] = {-1.0, 0.0}, v = 1.0;  // first active constraint R₁·e = v (α ≤ 1)
  double r2[2] = {0.0, 1.0}, u = 0.0;   // second active constraint R₂·e = u (β ≥ 0)
  double h1 = 1.0, h2 = 0.0;            // multipliers: h₁R₁ + h₂R₂ = (−1, 0)
  double e[2] = {-1.0, 0.0};
  bool feasible = true;
  // Constraints met since the last exchange.
  int64_t satisfied = 0;
  // Exchanges made, and the most that are allowed.
  int64_t exchanges = 0, cap;

  // Solves the two active equations for the vertex and the multipliers.
  void update()
  {
    double m = r1[0] * r2[1] - r1[1] * r2[0];
    e[0] = (v * r2[1] - u * r1[1]) / m;
    e[1] = (r1[0] * u - r2[0] * v) / m;
    // h₁·r1 + h₂·r2 = (−1, 0).
    h1 = (-1.0 * r2[1]) / m;
    h2 = (r1[1] * 1.0) / m;
  }

  // One constraint w·e ≤ C (violated beyond a relative tolerance).
  void constrain(double w0, double w1, double C)
  {
    if (!(w0 * e[0] + w1 * e[1] > 1.000001 * C)) {
      ++satisfied;
      return;
    }
    double m = r1[0] * r2[1] - r1[1] * r2[0];
    if (m == 0.0) {
      // Parallel active constraints leave no vertex: give up on the corrector.
      feasible = false;
      return;
    }
    if (++exchanges > cap) {
      feasible = false;
      return;
    }
    double D = (r2[1] * w0 - r2[0] * w1) / m;
    double E = (r1[0] * w1 - r1[1] * w0) / m;
    if (D <= 0 && E <= 0) {
      feasible = false;
      return;
    }
    bool first = D > 0 && (E <= 0 || h1 / D <= h2 / E);
    if (first) {
      r1[0] = w0;
      r1[1] = w1;
      v = C;
    } else {
      r2[0] = w0;
      r2[1] = w1;
      u = C;
    }
    update();
    satisfied = 0;
  }

  // The weights (α, β) of the vertex, or (0, 0) when infeasible.
  void weights(double *alpha, double *beta) const
  {
    *alpha = feasible ? -e[0] : 0.0;
    *beta = feasible ? -e[1] : 0.0;
  }
};
