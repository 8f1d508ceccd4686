// The LP optimizer data of the deprecated interior-point path: the linear
// problem of optslv.h brought into the one standard form the homogeneous
// LP iteration takes,
//
//   minimize cc0ᵀx′ + cfixc  subject to  A′x′ = bc,
//
// every x′ bounded below by 0, bounded by 0 and uc, or free. Either the
// compressed primal (fixed columns and free rows removed, bounds shifted,
// upper-only columns flipped, one slack column per inequality row) or the
// dual of the problem (one dual row per surviving column, one dual column
// per row whose dual is not fixed, one per bound of every dual row), and
// everything needed to map the solution of the standard form back.
//
// Codes are those of optslv.h.
#ifndef ZOLMA_OPTIMIZE_OPTDAT_H
#define ZOLMA_OPTIMIZE_OPTDAT_H

#include <cstdint>
#include <vector>

#include "optimize/optslv.h"

struct optdatt {
  int32_t dualform = 0;  // nonzero: the record holds the dual problem
  int32_t mc = 0;        // rows of the standard form
  int32_t nc = 0;        // columns of the standard form, slack columns included
  std::vector<double> cc0;
  double cfixc = 0.0;
  // The standard form's matrix, column-wise: column q holds the entries
  // acbegin[q] .. acbegin[q + 1] − 1.
  std::vector<int64_t> acbegin;
  std::vector<int32_t> acindex;
  std::vector<double> acvalue;
  // vlist: bounded below only (nlow − nu), then bounded on both sides (nu),
  // then free (nfree).
  int32_t nlow = 0, nu = 0, nfree = 0;
  std::vector<int32_t> vlist;
  std::vector<double> bc;  // mc
  std::vector<double> uc;  // nu, in vlist order
  // Primal form: LP row → standard row (≥ mc: removed), LP column →
  // standard column (≥ nkept: removed). Dual form: LP row → dual column
  // (≥ ndcol: fixed dual), LP column → dual row (≥ ndrow: removed).
  std::vector<int32_t> rowmap, rowinv, colmap, colinv;
  int32_t nkept = 0;
  int32_t ndrow = 0, ndcol = 0;
  // Dual form: the owners (row i, m + singleton column, m + n none) and
  // values of the bounds on each row's dual.
  std::vector<int32_t> lref, uref;
  std::vector<double> lbnd, ubnd;
  // The solver's results on the standard form: status per column (2 SB,
  // 3 at its lower bound, 4 at its upper bound) and of the upper side of
  // each double-bounded variable (2, or 3 at the bound), primal values,
  // upper slacks, row duals, upper-bound duals, reduced costs.
  std::vector<int32_t> sk, sku;
  std::vector<double> x, xu, y, yu, s, su;
  // The basis identification's basic solution of the standard form:
  // status per column (1 basic), values, row duals, the duals of the
  // lower and of the upper bounds.
  std::vector<int32_t> bsk;
  std::vector<double> bx, by, bw1, bw2;
};

// Ranged rows and columns whose bounds cross (by more than tolx) give a
// primal infeasibility certificate in sol. Returns 0.
int32_t optdat_checkbounds(const homoptlp_settings *sett, const optlpt *lp, optitrsolt *sol);

// Builds the record into *od (also on failure, for the restore and free).
// Returns 0, or 1 when memory ran out. A certificate found on the way is
// left in sol (nonzero problem status) and no form is built.
int32_t optdat_create(const homoptlp_settings *sett, const optlpt *lp, optitrsolt *sol,
                      optdatt **od);

// The analysis of the problem from the side of its dual and the choice of
// the form; builds the dual form when it is chosen. Returns 0, or 1 when
// memory ran out while building the dual.
int32_t optdat_dualize(const homoptlp_settings *sett, const optlpt *lp, optitrsolt *sol,
                       optdatt *od);

// Estimates the fill of A Aᵀ and Aᵀ A after removing dense rows and
// columns; *dual becomes 1 when the dual's system is the cheaper.
void optdat_choosedual(int32_t m, int32_t n, const spmatt *A, int32_t *dual);

// Maps the solver's results in od back to the LP's interior solution (sol
// may be null: then nothing is written) and, when bas is given, the basis
// identification's to its basic solution, with the rows of the form in
// rowlist (nrow of them) basic. Returns 0, or 12 when the dual form's
// basis holds both bound multipliers of a double-bounded column.
int32_t optdat_restore(const optlpt *lp, optdatt *od, optitrsolt *sol, optbassolt *bas = nullptr,
                       int32_t nrow = 0, const int32_t *rowlist = nullptr);

void optdat_free(optdatt **od);

#endif
