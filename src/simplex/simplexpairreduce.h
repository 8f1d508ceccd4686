// The pair reduction of absolute-value rows, which the classic simplex
// driver offers a problem before it runs the engines. Two rows that
// together say t >= |G - M y|, with t in no other row, t free or at least
// zero with a positive cost and y without cost, are removed with t; y is
// replaced by its positive part f and its negative part g (z = G - M y =
// f + g, t = f - g at the optimum), whose columns carry y's column scaled
// by -1/M over the other rows, whose bounds were shifted by a_i G / M.
// The reduced problem is built in the record; the caller's problem stays
// as it is.
//
// The record keeps, for each pair, the inverse map the reverse step needs
// to give back the whole basic solution: y and t from f and g, the
// activities of the two rows, their duals from t's cost (on the row that
// is tight, shared out between both when z is 0 and y stays basic), and
// the status keys of t (basic), y (f's or g's, exchanged between bounds),
// and of the two rows (one tight at its bound, the other basic; both tight
// when y is basic at z = 0), so that the basis keeps numcon basic items.
//
// Both families of sign patterns are reduced: codes 1 to 4 say t >= |M y -
// G|, codes 5 to 8 (the right-hand sides of the other sign) t >= |M y +
// G|, i.e. the same split with G negated; the two parts, t's cost and the
// reverse step serve both. A pair whose t
// has a cost of 0 or less is left alone: with a negative cost t >= |z| is
// unbounded where f - g is not, and with 0 the split columns may rest at
// opposite bounds, which no basis of the problem matches.
#ifndef ZOLMA_SIMPLEX_SIMPLEXPAIRREDUCE_H
#define ZOLMA_SIMPLEX_SIMPLEXPAIRREDUCE_H

#include <cstdint>
#include <vector>

#include "simplex/dsimplex.h"

struct sysenvt;
struct spmatt;
struct simplexparamt;
struct simplexstatt;

// The inverse map of one pair.
struct pairinverset {
  int32_t t, y, r1, r2;   // removed column, split column, rows
  int32_t f;              // first of y's two new columns
  double g, m;            // G and M
  double p1, b1, p2, b2;  // a(r1, t), a(r1, y), a(r2, t), a(r2, y)
  double ct;              // t's cost
};

struct pairreducet {
  int32_t applied = 0;
  int32_t npairs = 0;
  std::vector<pairinverset> pairs;
  // Per row and column of the unreduced problem its index in the reduced
  // one: a removed row holds -6 or -7, the removed column t the reduced
  // column count, y its first new column.
  std::vector<int32_t> rowmap, colmap;
  int32_t m = 0, n = 0;  // unreduced counts
  // The reduced problem.
  int32_t rm = 0, rn = 0;
  double cfix = 0.0;
  std::vector<double> cc, c, blc, buc, blx, bux;
  std::vector<int32_t> bkc, bkx;
  std::vector<int64_t> cbeg, cend;
  std::vector<int32_t> cidx;
  std::vector<double> cval;
  spmatt *a = nullptr;

  pairreducet() = default;
  pairreducet(const pairreducet &) = delete;
  pairreducet &operator=(const pairreducet &) = delete;
  ~pairreducet();
  simplexprobt problem() const;
};

// The code of a candidate pair (rows r1 and r2, j1 the candidate for t, j2
// for y, coefficients p = a(r1, j1), q = a(r2, j1), b = a(r1, j2), d =
// a(r2, j2)) by signs and bound keys: 1 to 4, or 0 for no match.
int32_t simplex_pairclass1(const int32_t *bkc, const double *blc, const double *buc,
                           const int32_t *bkx, const double *blx, const double *c, int32_t r1,
                           int32_t r2, int32_t j1, int32_t j2, double p, double q, double b,
                           double d);

// The same for the second family (every sign test on a right-hand side
// reversed): 5 to 8, or 0. Where both match (right-hand sides 0) the first
// family is tried first.
int32_t simplex_pairclass2(const int32_t *bkc, const double *blc, const double *buc,
                           const int32_t *bkx, const double *blx, const double *c, int32_t r1,
                           int32_t r2, int32_t j1, int32_t j2, double p, double q, double b,
                           double d);

// Finds the pairs of the problem and builds the reduced problem in rec.
// Returns 1 when at least one pair was applied (rec->applied 1), else 0;
// nothing is done when par->pairreduce_state is 2 or the problem has no
// rows or columns. Throws std::bad_alloc when memory runs out.
int32_t simplex_pairreduce(sysenvt *sys, const simplexparamt *par, const simplexprobt *prob,
                           pairreducet *rec);

// Carries the solution red of the reduced problem into full, the solution
// of the unreduced problem prob (every array of both given; full->basis,
// when given, is left to the caller). Kept items take their values, duals
// and keys; the pairs' rows and columns get them from the inverse maps.
// With a certificate of primal infeasibility (solsta 5) only the dual
// parts are written, with one of dual infeasibility (6) only the primal
// ones, both as directions. Nothing is done when no pair was applied.
void simplex_undo_reduction(const pairreducet *rec, const simplexprobt *prob,
                            const simplexsolt *red, simplexsolt *full);

// The driver's pre-reduction: the pair reduction of the problem it is
// about to solve, with the reduced problem's solution arrays, and where the
// caller's problem and solution are while the reduced ones stand in.
struct simplexprereducet {
  pairreducet pairs;
  const simplexprobt *prob = nullptr;
  simplexsolt *sol = nullptr;
  simplexprobt reduced{};
  std::vector<int32_t> skc, skx, basis;
  std::vector<double> xc, xx, y, slc, suc, slx, sux;
  simplexsolt redsol{};
};

// Offers *prob to the pair reduction. Does nothing (returns 0) when
// par->pairreduce_state is 2 or a solution array is missing; sets it to 2
// and returns 0 when stat->trmcode is set or the problem has no rows or no
// columns. When pairs were reduced, *prob and *sol point to the reduced
// problem and its solution arrays in rec (all zero, the status keys 0),
// pairreduce_state is 2 (a second call leaves them alone) and 1 is
// returned; else 0 with *prob and *sol as they were. Throws std::bad_alloc
// when memory runs out.
int32_t simplex_prereduce(sysenvt *sys, simplexparamt *par, simplexstatt *stat,
                          simplexprereducet *rec, const simplexprobt **prob, simplexsolt **sol);

// Undoes simplex_prereduce after the reduced problem was solved into
// *sol: the caller's arrays receive the solution of the problem as given
// (simplex_undo_reduction) with the reduced run's statuses and objective
// values, *prob and *sol point to the caller's problem and solution again,
// and the record's arrays are freed. The heading of the caller's solution
// is left to the caller. Nothing is done when the record holds no
// reduction.
void simplex_prerestore(const simplexstatt *stat, const simplexparamt *par, simplexprereducet *rec,
                        const simplexprobt **prob, simplexsolt **sol);

#endif
