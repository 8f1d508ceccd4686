// Pure binary knapsack relaxations of linear rows: sum a_j y_j <= beta with
// every a_j > 0 and each y_j a binary x_j or its complement 1 - x_j. The
// non-binary variables of a row are replaced by a variable-bound relation
// with a binary (miorel.h), or by their simple bound, on the side that
// keeps the inequality valid: a lower relation or bound for a positive
// coefficient, an upper one for a negative coefficient.
//
// The knapsack lives in the caller's dense arrays by variable position (the
// coefficients and complement flags) with a list of the positions in use,
// so that the arrays serve call after call; the caller keeps the dense
// entries of unlisted positions zero. Membership flags are scratch arrays
// of the buffer store (miomem.h), given back zeroed on every path. The
// work counter grows by about one unit per array access.
#ifndef ZOLMA_CMIO_KNAPRELAX_H
#define ZOLMA_CMIO_KNAPRELAX_H

#include <cstdint>
#include <limits>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"
#include "cmio/include/miotree.h"

struct ZLMI_relations;
struct ZLMI_bufferstore;

// The order of a knapsack's list: a flagged position (by flags when given,
// else a binary of the bounds lb, ub) counts as smaller than an unflagged
// one, so a descending heap sort (ZLMI_heapsort) puts the unflagged
// positions first and the flagged ones last. -1, 0 or 1.
int ZLMI_con_cmpflaggedlast(const ZLMI_prob &prob, const double *lb, const double *ub,
                            const char *flags, int32_t a, int32_t b);
// Exchanges entries i and k of a list.
inline void ZLMI_con_swapidx(int32_t *list, int64_t i, int64_t k)
{
  const int32_t t = list[i];
  list[i] = list[k];
  list[k] = t;
}

// The binary relaxation of one side of row i for the clique table: side 1
// the upper side sum a x <= U, side -1 the lower side negated, -sum a x <=
// -L. The non-binary variables (all but the integers with bounds exactly
// [0, 1] in lb, ub) go first, each replaced by its first relation with a
// binary z (lower for a > 0, upper for a < 0) or else its simple bound;
// then the binaries with a < 0 are complemented. On success *success is
// set and the list holds the nonzero coefficients; an infinite simple bound
// without a relation (or the side's infinite bound) leaves *success clear
// and a partial knapsack. rels may be null (no relations). 0, or 1 when out
// of space before anything changed.
int32_t ZLMI_con_binaryrelax(const ZLMI_prob &prob, const ZLMI_relations *rels, const double *lb,
                             const double *ub, int32_t i, ZLMI_bufferstore *store, int32_t side,
                             int32_t *list, double *coef, char *complemented, double *beta,
                             int32_t *count, bool *success, int64_t *work);

// An aggregated row sum coef x <= beta over the listed positions, the
// source of a cover separator's knapsack instead of a row.
struct ZLMI_aggrvec {
  double *coef = nullptr;  // dense by position
  int32_t *list = nullptr;
  int32_t count = 0;
  double beta = 0.0;
};

// The knapsack of the cover separator, from row i (negated when negate:
// -sum a x <= -L, else sum a x <= U) or, with i < 0, from agg. A list of at
// most 500 entries is sorted (flagged last, *sorted then set; an aggregated
// vector's own list is sorted in place); a longer one stays unsorted. Each
// non-binary x is replaced by a relation with a binary z (with a point the
// one of the best value there among those within boundlimit, else the
// first) unless its simple bound is tighter at the point or there is no
// relation; a sorted walk ends at the first binary, an unsorted one skips
// the binaries. With scale the coefficients are multiplied by the integral
// scale of them (ZLMI_integralscale with scaletol and scalelimit, 1 when
// none) and rounded down, beta too (within the feasibility tolerance).
// Then negative coefficients are complemented, zero coefficients and
// variables fixed in the knapsack's sense leave, and a binary whose
// coefficient exceeds beta (rounded down) leaves with its fixing appended
// to fixings (x <= 0, or x >= 1 when complemented). flags marks the
// binaries when given (else the bounds lb, ub decide); point may be null.
// *success is clear when a needed bound is infinite. 0, or 1 when out of
// space before anything changed.
int32_t ZLMI_con_knapsackrelax(const ZLMI_settings &s, ZLMI_bufferstore *store,
                               const ZLMI_prob &prob, const ZLMI_relations *rels, const double *lb,
                               const double *ub, int32_t i, bool negate, ZLMI_aggrvec *agg,
                               bool *sorted, const double *point, const char *flags, double *coef,
                               char *complemented, int32_t *list, int32_t *count, double *beta,
                               bool scale, double boundlimit, double scaletol, int64_t scalelimit,
                               std::vector<ZLMI_bndchg> *fixings, int64_t *work, bool *success);

// The caller's scores and marks of an aggregation, persisting from step to
// step; their meaning is the separator's. By variable position (n the
// problem's variables): e and f in three blocks of n (the current score,
// the lower-side and the upper-side one), g, the use counts h, and the
// eliminated and tried marks with their lists and counts. By row side (the
// upper side of row r at r, the lower at r + m, m the rows): o, t, the use
// counts F and the used marks with their list and count; by row u, v and,
// by side, w. The running largest and smallest absolute multipliers.
struct ZLMI_aggrscores {
  double *e = nullptr, *f = nullptr, *g = nullptr;
  int32_t *h = nullptr;
  char *eliminated = nullptr, *tried = nullptr;
  int32_t *eliminatedlist = nullptr, *triedlist = nullptr;
  int32_t neliminated = 0, ntried = 0;
  double *o = nullptr, *t = nullptr, *u = nullptr, *v = nullptr, *w = nullptr;
  int32_t *F = nullptr;
  char *used = nullptr;
  int32_t *usedlist = nullptr;
  int32_t nused = 0;
  double maxmult = 0.0, minmult = std::numeric_limits<double>::infinity();
};

// The modes and limits of an aggregation step: count-based tie-breaks (H),
// candidates only among the unflagged variables (I), scaled elimination
// that cancels the candidate (J); the decay factors K (grows f) and L
// (shrinks the others); at most M attempts, C candidates examined per
// attempt, N rows evaluated per candidate, and the multiplier ratio R.
struct ZLMI_aggrsettings {
  bool H = false, I = false, J = false;
  double K = 1.1, L = 0.9;
  int32_t M = 10, C = 100, N = 500;
  double R = 10000.0;
};

// One step of growing the aggregated row agg (sum coef x <= beta over its
// list, member the caller's flags of the listed positions): with startrow
// >= 0 the row's side is loaded first (negated: -sum a x <= -L). Then up to
// M attempts: a candidate variable is chosen by the scores (among the
// flagged tail the smallest f, else from the start the largest e), and
// among the unused rows of its column the best side by the scores is added
// times a nonnegative multiplier (with J the one that cancels the
// candidate, else 1); the row side is marked used, the candidate
// eliminated, and the scores decay. A candidate without a row is marked
// tried. *aggregated tells whether a row was added. flags as for the
// knapsack (null: the binaries of lb, ub). 0, or 1 when out of space.
int32_t ZLMI_con_aggregatestep(const ZLMI_settings &s, const ZLMI_prob &prob, const double *lb,
                               const double *ub, int32_t startrow, bool negate, ZLMI_aggrvec *agg,
                               int32_t *member, bool *sorted, const char *flags,
                               ZLMI_aggrscores *sc, const ZLMI_aggrsettings &as, bool *aggregated,
                               int64_t *work);

#endif
