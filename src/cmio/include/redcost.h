// Reduced-cost fixing: bounds that every point of a node's relaxation box
// whose objective lies below the cutoff meets, read off the optimal
// solution of the node's linear relaxation.
//
// With z the relaxation's bound less what its duals fail to prove (the
// answer's dualloss: reduced costs of the wrong sign within the tolerance,
// times how far their positions can move) and d_k the reduced costs of the
// optimal basis (variables and row slacks), every point x of the
// relaxation's box that meets its rows has objective z + sum_k d_k (x_k -
// xbar_k) at least, the sum over the nonbasic positions whose d_k has the
// right sign, each of which can only move away from the bound it sits on.
// Where the loss is infinite, nothing is fixed. Two passes use it:
//
// - the nonbasic pass: a variable at its lower bound with d > 0 moves at
//   most (cutoff - z) / d before the objective reaches the cutoff (at its
//   upper bound likewise);
// - the basic pass, for a basic integer variable w that sits at a bound:
//   its tableau row x_w = xbar_w + sum_k alpha_k (x_k - xbar_k) and a ratio
//   test over the row give the largest H with d_k - H G alpha_k of the
//   sign of the bound each k sits on (G = +1 when w is at its lower bound,
//   -1 at its upper), so that the objective rises at least H per unit that
//   w moves off its bound: H is the implied reduced cost of w. When no
//   column limits the test, w cannot leave its bound at all, nor can the
//   nonbasic variables whose move would push it across.
//
// The passes return bound changes; the caller applies them. Implied reduced
// costs found at the root hold for every node and are kept for later
// cutoffs.
#ifndef ZOLMA_CMIO_REDCOST_H
#define ZOLMA_CMIO_REDCOST_H

#include <cstdint>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miorelax.h"
#include "cmio/include/miosett.h"
#include "cmio/include/miotree.h"

// A sparse accumulator over n positions: the positions touched, in the
// order first touched, and a dense array of their sums. A sum that
// cancels to exactly 0 (or a first value of 0) is kept as the smallest
// positive normal number, so that its position stays marked as present.
struct ZLMI_sparseaccum {
  std::vector<int32_t> ind;
  std::vector<double> val;
};
// Sizes the accumulator to n positions, empty; 1 when out of space.
int32_t ZLMI_sparseaccum_init(ZLMI_sparseaccum *acc, int32_t n);
void ZLMI_sparseaccum_add(ZLMI_sparseaccum *acc, double x, int32_t k);
// Resets the touched entries to 0 and empties the list.
void ZLMI_sparseaccum_clear(ZLMI_sparseaccum *acc);

// The implied reduced cost of a basic integer variable j at value x that
// sits at a bound: a > 0 at its lower bound, a < 0 at its upper.
struct ZLMI_redcostbasic {
  int32_t j = -1;
  double a = 0.0, x = 0.0;
};

// The nonbasic pass over the variables of a relaxation solution with the
// node bounds lb, ub: the tightened bounds are appended to out. Integer
// variables are rounded; a continuous variable's bound moves only by more
// than the settings' minimum bound change relative to its size, and an
// infinite bound only to a finite value below 1e6 in magnitude. Returns the
// number of integer variables tightened.
int32_t ZLMI_redcost_nonbasic(const ZLMI_prob &p, const ZLMI_settings &s, const ZLMI_relaxsol &sol,
                              const double *lb, const double *ub, double cutoff,
                              std::vector<ZLMI_bndchg> *out);

// The basic pass on the relaxation's last solve, whose answer is sol (an
// optimal simplex answer with its basis, over the node bounds lb, ub): for
// every basic integer variable within 1e-6 of one of its bounds, the
// implied reduced cost when it exceeds threshold in magnitude goes to
// implied; a variable no column limits is fixed at its bound, with the
// integer nonbasic variables of its row that cannot move without pushing it
// across, into fixed. Does nothing when the basis is not at hand or its
// reduced costs have the wrong signs beyond the tolerance. A ZLMI_res_e.
int32_t ZLMI_redcost_basic(ZLMI_relax *relax, const ZLMI_prob &p, const ZLMI_settings &s,
                           const ZLMI_relaxsol &sol, const double *lb, const double *ub,
                           double threshold, std::vector<ZLMI_redcostbasic> *implied,
                           std::vector<ZLMI_bndchg> *fixed);

// Applies an implied reduced cost with the relaxation bound z, what its
// duals fail to prove (loss, the answer's dualloss) and the cutoff to the
// bounds lb, ub of its variable: the tightened bound, when there is one, is
// appended to out. Returns whether there was.
bool ZLMI_redcost_fixvar(const ZLMI_redcostbasic &r, double z, double loss, double cutoff,
                         double lb, double ub, std::vector<ZLMI_bndchg> *out);

// The fixings of a node's optimal relaxation sol over its bounds lb, ub
// with the cutoff: the nonbasic pass, then the implied reduced costs of its
// basic pass and that pass's fixings, appended to out. Returns the number
// of bound changes appended.
int32_t ZLMI_redcost_fix(const ZLMI_prob &p, const ZLMI_settings &s, const ZLMI_relaxsol &sol,
                         const double *lb, const double *ub, double cutoff,
                         const std::vector<ZLMI_redcostbasic> &implied,
                         const std::vector<ZLMI_bndchg> &fixed, std::vector<ZLMI_bndchg> *out);

#endif
