// Dominated columns of the mixed-integer presolve.
//
// A variable x moving one unit in a direction s_x (+1 up, -1 down) and a
// partner y moving lambda units in a direction s_y, for some lambda >= 0,
// may keep every row feasible and not worsen the objective: every row that
// blocks x's move holds y, and in each row the two moves together change
// the activity away from the row's finite sides. Then moving both along
// this line from any optimal solution keeps it optimal until x reaches its
// bound in s_x or y its bound in s_y, so some optimum has one of them
// there. When x's bound in its direction is absent, or implied by a row, y
// is fixed at its bound; in the mirror case x is fixed at its. Integrality
// limits the line: an integer x needs a continuous y or lambda = 1 with y
// integer, and the other way round. Otherwise the moves go in steps and y
// only gets within one step of its bound: with an integer x and a
// continuous y, x moves by 1 and y by a ratio in [lo, hi] each time, which
// brings y within lo, and y's other bound moves there; with both integer,
// x moves p units and y q units, q / p an admissible ratio with the least
// q, and y's other bound comes within q - 1 units (q = 1 fixes y). The
// mirror case moves x's other bound within 1 / hi (y integer, x
// continuous; an infinite hi fixes x) or q - 1 units of x's bound (both
// integer, q / p in [1 / hi, 1 / lo]). A pair with both bounds finite ends
// with x within its last step of its bound or y within its own: with y
// there, the rows holding both imply a bound of x (their residual
// activities with y at its bound, less the part of y's last step), so
// x's other bound moves there or to the edge of x's last step, whichever
// is further out, and likewise for y; the same rows give each a true
// implied bound on the side of its move. When x's cost lets it move alone
// in its direction, it does so in that optimum until a row stops it
// (every row that blocks it holds y), so its other bound moves up to that
// point as well; likewise for y.
//
// Each variable is examined once per direction, at the shortest row that
// blocks it there, and is not taken as a partner moving in a direction it
// was examined in. Two 32-bit masks per variable (a hashed bit for each
// row that blocks decreasing it, and increasing it) and the numbers of
// such rows reject most pairs before a coefficient is read. Whether a
// bound is implied by the rows is found once per run over the bounds at
// its start; a bound the run moves is no longer taken as implied.
//
// The pass only fixes variables at bounds and moves bounds inwards, so
// every solution of the reduced problem is one of the original and no
// postsolve is needed. Each step is checked on the bounds current at that
// time, so a chain of them keeps some optimum of the problem it started
// from.
#ifndef ZOLMA_CMIO_PRESOL_DOMCOLS_H
#define ZOLMA_CMIO_PRESOL_DOMCOLS_H

#include <cstdint>
#include <vector>

#include "cmio/include/miorel.h"
#include "cmio/include/miosett.h"

// The presolve's working problem as the pass sees it: rows as index and
// value lists, each column's rows (rows no longer alive may remain there),
// and the bounds the pass tightens; the two-row follow-up also changes the
// rows' coefficients and sides (presol_pairwise.h).
struct ZLMI_domcols_problem {
  int32_t n = 0;
  const std::vector<std::vector<int32_t>> *rind = nullptr;
  std::vector<std::vector<double>> *rval = nullptr;
  const std::vector<std::vector<int32_t>> *colrows = nullptr;
  const std::vector<char> *rowalive = nullptr, *colalive = nullptr;
  std::vector<double> *rlo = nullptr, *rup = nullptr;
  const std::vector<double> *c = nullptr;  // minimized
  const std::vector<char> *isint = nullptr;
  std::vector<double> *lb = nullptr, *ub = nullptr;
  // The cliques of the rows' binaries at the start of the pass, as each
  // variable's lists of clique indices (ascending), or null: a pair at the
  // ratio 1 whose move would bring one of them to its bound while the
  // other is still at its start, two literals that no solution takes
  // together, ends with the partner at its bound.
  const ZLMI_relations *cliques = nullptr;
};

// Whether the literals of x and y (literal 0: the value 1, literal 1: the
// value 0) lie in a common clique of the relations' lists.
bool ZLMI_var_shareclique(const ZLMI_relations &rels, int32_t x, int32_t litx, int32_t y,
                          int32_t lity);

// The pass's state across the rounds of one presolve: the work done (one
// unit per partner examined), the variables fixed, the bounds moved
// without fixing, and whether the pass still pays off.
struct ZLMI_domcols_state {
  int64_t work = 0;
  int64_t fixed = 0;
  int64_t moved = 0;
  bool enabled = true;
};

// Runs the pass once. The variables it fixes are appended to fixed; the
// bounds it moves otherwise count in state->moved.
void ZLMI_presolve_domcols(const ZLMI_domcols_problem &p, const ZLMI_settings &s,
                           ZLMI_domcols_state *state, std::vector<int32_t> *fixed);

#endif
