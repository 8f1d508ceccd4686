// The progress watch of a simplex loop: a value that the iterations should
// drive down (a sum of violations, an objective; a dual objective enters
// negated) must fall by a millionth of itself over a window of many times
// the items' count of iterations, at least 10000. A loop that rounding
// keeps going among values it makes up (an unbounded LP of 41 rows with
// entries from 1e-6 to 1e6 took ten million iterations at an objective
// within 3e-6 of -3.97e10) ends there instead of at its iteration limit.
#ifndef ZOLMA_SIMPLEX_SIMPLEXWATCH_H
#define ZOLMA_SIMPLEX_SIMPLEXWATCH_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

class simplexwatch {
public:
  // items: the count of rows and columns; iter: the iteration the loop
  // starts at.
  simplexwatch(int32_t items, int32_t iter)
      : window_(std::max<int64_t>(10000, 10 * static_cast<int64_t>(items))), since_(iter)
  {}

  // Whether the window that began at the last check has passed.
  bool due(int32_t iter) const { return iter - since_ > window_; }

  // A value the loop reached.
  void note(double value) { least_ = std::min(least_, value); }

  // At a due iteration: true when the least value noted has not fallen by
  // a millionth below the least one of the earlier windows (the first
  // window always passes); a new window begins.
  bool stalled(int32_t iter)
  {
    const bool fell = before_ == kNone || before_ - least_ > 1e-6 * (1.0 + std::fabs(before_));
    since_ = iter;
    before_ = least_;
    return !fell;
  }

private:
  static constexpr double kNone = std::numeric_limits<double>::infinity();
  int64_t window_;
  int32_t since_;
  double least_ = kNone, before_ = kNone;
};

#endif
