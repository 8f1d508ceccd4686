// Random conic problems with a planted answer, built from the optimality
// conditions: a primal point x* in the cones, a dual point in the dual
// cones, complementary block by block, and then c, C and the bounds made to
// fit. The same build yields the infeasible twin (a Farkas ray planted in
// one row) and the unbounded twin (an improving direction planted in the
// data), and each can be rescaled by rows, columns and objective. The
// problems use every cone a user can state: cones on the variables, affine
// conic constraints on any domain, semidefinite variables, bounded
// variables and ranged rows.
#ifndef ZOLMA_TESTS_OPTIMIZE_CONIC_PLANTED_H
#define ZOLMA_TESTS_OPTIMIZE_CONIC_PLANTED_H

#include <cstdint>
#include <string>
#include <vector>

#include "zolma.h"

namespace planted {

enum class Twin { optimal, infeasible, unbounded };

// The family a block is drawn from; the pair of a block is the primal part
// and the dual part of its optimality condition.
enum class Pair {
  strict,  // both on the boundary, both nonzero
  primal,  // primal interior, dual zero
  dual,    // primal zero, dual interior
  zero,    // both zero: strict complementarity fails
  face     // on the exponential cone's non-smooth face
};

struct Options {
  uint64_t seed = 1;
  Twin twin = Twin::optimal;
  // Which cone kinds to draw, as ZLM_DOMAIN_* values (the semidefinite one
  // stands for bar variables as well as ACCs on the svec domain); empty for
  // all.
  std::vector<int32_t> domains = {};
  bool conevars = true;  // cones on the variables
  bool accs = true;      // affine conic constraints
  int32_t barvars = -1;  // semidefinite variables (-1: random 0 to 2)
  int32_t maxbardim = 12;
  bool degenerate = false;  // draw the zero and one-sided pairs often
  double scale = 0.0;       // log10 spread of row, column and objective factors
  bool maximize = false;
  double conebounds = 0.0;  // chance of a bound (or a fixing) on a cone's member
  double barf = 0.0;        // chance of a semidefinite term in an ACC row
  bool accextras = false;   // ACC constants b and ACCs stated twice
  int32_t size = 1;         // a factor on the numbers of blocks and rows
  bool edges = false;       // the smallest cones and geometric mean cones
  bool faces = false;       // exponential pairs on the non-smooth face, half of them
};

// The problem as dense data and the answer it was built for.
struct Instance {
  std::string label;
  Twin twin = Twin::optimal;
  double optimum = 0.0;  // in the task's own sense
};

// Builds the problem into the empty task; returns what was planted.
Instance build(ZLMtask_t task, const Options &o);

}  // namespace planted

#endif
