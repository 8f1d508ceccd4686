// The test of a certificate of primal infeasibility on the task's own data,
// shared by the drivers that hand such certificates to the user. In the
// minimization form the duals y (rows), slc, suc, slx, sux must satisfy
// y = slc - suc and Aᵀy + slx - sux = 0 with nonnegative duals, only on
// finite bounds; a negative dual or one on an infinite bound is taken as
// part of the residual. A residual r of an item (a row is a column -e_i
// beside y) is absorbed by that item's own dual on the side r asks for,
// which costs |r| times that side's bound. On a side without a finite
// bound, r is free while it is rounding of the item's products; beyond that
// it costs |r| times the farthest the finite bounds reach, as a point that
// far out could use it. The certificate holds when its objective over the
// finite bounds exceeds the sum of those costs plus a share of the size of
// its terms: each item answers for its own residual at its own bound, so a
// large bound elsewhere in the problem does not drown a small objective.
#ifndef ZOLMA_ZOLMA_DRIVERS_ZOLMAFARKAS_H
#define ZOLMA_ZOLMA_DRIVERS_ZOLMAFARKAS_H

#include <cmath>

class farkasmeasure {
public:
  // rounding: the share of an item's products its residual may be on a
  // side without a finite bound and still count as rounding.
  explicit farkasmeasure(double rounding) : rounding_(rounding) {}

  // One item: its bounds (infinite where it has none), its duals in the
  // minimization form, the value z their difference must match and the
  // size of the products z is formed from.
  void item(double l, double u, double sl, double su, double z, double scale)
  {
    const bool lo = std::isfinite(l), up = std::isfinite(u);
    if (lo) reach_ = std::fmax(reach_, std::fabs(l));
    if (up) reach_ = std::fmax(reach_, std::fabs(u));
    sl = lo ? std::fmax(sl, 0.0) : 0.0;
    su = up ? std::fmax(su, 0.0) : 0.0;
    if (lo) {
      obj_ += l * sl;
      terms_ += std::fabs(l * sl);
    }
    if (up) {
      obj_ -= u * su;
      terms_ += std::fabs(u * su);
    }
    // r > 0 asks for more of the lower bound's dual, r < 0 for more of the
    // upper one's.
    const double r = z - (sl - su);
    if (r == 0.0) return;
    const double at = r > 0.0 ? l : u;
    if (std::isfinite(at))
      cost_ += std::fabs(r * at);
    else if (!(std::fabs(r) <= rounding_ * (scale + sl + su)))
      loose_ += std::fabs(r);
  }

  // The duals of one item (as item takes them) with the residual that the
  // test charges to the item's own bound made part of them: the side with
  // a finite bound that r asks for takes up r, so a certificate handed out
  // after the test satisfies its equations to rounding, with an objective
  // that clears the costs the test charged (a row pair opposite but for an
  // entry of 1e-4 beside 1e8 left that entry on a column with two bounds,
  // its dual 0). A residual on a side without a finite bound stays.
  static void absorb(double l, double u, double z, double *sl, double *su)
  {
    const bool lo = std::isfinite(l), up = std::isfinite(u);
    double a = lo ? std::fmax(*sl, 0.0) : 0.0, b = up ? std::fmax(*su, 0.0) : 0.0;
    const double r = z - (a - b);
    if (r > 0.0 && lo)
      a += r;
    else if (r < 0.0 && up)
      b -= r;
    *sl = a;
    *su = b;
  }

  // Whether the objective clears the costs and tol times the size of its
  // terms.
  bool holds(double tol) const { return obj_ > cost_ + loose_ * reach_ + tol * terms_; }

private:
  double rounding_;
  double obj_ = 0.0, terms_ = 0.0, cost_ = 0.0, loose_ = 0.0, reach_ = 1.0;
};

#endif
