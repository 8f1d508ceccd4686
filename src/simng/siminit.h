// Start statuses and start bases of the simplex engine: the status a
// nonbasic column takes from its bounds alone or from a primal value, the
// basic status a reduced cost gives, the random basis, the candidates of
// the dual and the primal crash (one singleton column per row) and the
// installation of a basis from one candidate per row. The status rules
// read only bounds, values and tolerances, so the basis set-up, the hot
// start and the transforms share them.
//
// Statuses are the engine's bytes (SIM_SB .. SIM_BP, SIM_COLSTA_NONE for a
// status not given); an infinite bound is ±∞.
#ifndef ZOLMA_SIMNG_SIMINIT_H
#define ZOLMA_SIMNG_SIMINIT_H

#include <cmath>
#include <cstdint>
#include <limits>

#include "simng/simcodes.h"

struct lopro;
struct sysenvt;
template <class R>
struct simfactor;

// The counts of a hot start, in the order the information items
// HOTSTART_NUM_COLSTA_INPUT .. HOTSTART_NUM_BAS_ACCEPTED publish them:
// columns whose status was given, given statuses kept (a basic variant as
// BS), given basic statuses, and of those the columns the factored basis
// holds.
struct siminit_stats {
  int64_t examined = 0, accepted = 0, basic = 0, placed = 0;
};

// A nonbasic column's status by its bounds: fixed EQ; only a lower bound
// LL, only an upper bound UL, none SB; both bounds finite: the bound of
// smaller magnitude (LL when u > −l, so a tie u = −l gives UL).
inline uint8_t siminit_colsta_by_bounds(double l, double u)
{
  const bool hl = l > -std::numeric_limits<double>::infinity();
  const bool hu = u < std::numeric_limits<double>::infinity();
  if (hl && hu) {
    if (l == u) return SIM_EQ;
    return u > -l ? SIM_LL : SIM_UL;
  }
  if (hl) return SIM_LL;
  return hu ? SIM_UL : SIM_SB;
}

// A nonbasic column's status from a reduced cost s: a boxed column that is
// not fixed follows a clear sign of s (LL when s > tol_s/2, UL when
// s < −tol_s/2); every other case, and an s within half the tolerance,
// takes the status by bounds.
inline uint8_t siminit_colsta_from_s(double l, double u, double s, double tol_s)
{
  if (l > -std::numeric_limits<double>::infinity() && u < std::numeric_limits<double>::infinity() &&
      l != u) {
    const double t = 0.5 * tol_s;
    if (s > t) return SIM_LL;
    if (s < -t) return SIM_UL;
  }
  return siminit_colsta_by_bounds(l, u);
}

// The status by bounds of every column 0..nt−1 into sta; with basic (m
// columns, one per row, or null) those columns then get BS.
void siminit_colsta_by_bounds(int32_t nt, const double *lo, const double *up, const int32_t *basic,
                              int32_t m, uint8_t *sta);

// The status of column j from a point: the given status sta[j] when sta is
// not null and it is not SIM_COLSTA_NONE; else, with a finite x_j (x not
// null), x_j clipped into the bounds and compared with each finite bound
// within tol_x: at neither SB, at one that bound, at both the nearer (the
// lower on a tie), a fixed column EQ; else the status by bounds.
uint8_t siminit_colsta_from_point(int32_t j, const uint8_t *sta, const double *x, double l,
                                  double u, double tol_x);

// The basic status a reduced cost d gives a basic column with bounds l, u:
// a sign the column's bounds cannot carry is taken as 0 (d ≥ 0 without a
// lower bound, d ≤ 0 without an upper bound); then BP (it belongs at its
// lower bound) when d > tol_s, BM when d < −tol_s, else BS. A d that is not
// finite gives BS.
inline uint8_t siminit_basic_status(double l, double u, double d, double tol_s)
{
  if (!(std::fabs(d) <= std::numeric_limits<double>::max())) return SIM_BS;
  if (!(l > -std::numeric_limits<double>::infinity()) && d >= 0.0) d = 0.0;
  if (!(u < std::numeric_limits<double>::infinity()) && d <= 0.0) d = 0.0;
  if (d > tol_s) return SIM_BP;
  if (d < -tol_s) return SIM_BM;
  return SIM_BS;
}

// A uniformly random set of m of the columns 0..nt−1 (m ≤ nt) as basis
// heads: the heads start as 0..m−1; each later column i draws r from the
// 32-bit xorshift generator (shifts 13, 17, 5; seeded with the low 32 bits
// of seed, all bits set for a seed of 0) and takes position r mod (i + 1)
// when that is below m.
void siminit_random_heads(int32_t m, int32_t nt, int64_t seed, int32_t *head);

// The dual crash: each row's candidate is a column with exactly one entry
// a_rj in that row (the caller's columns, then the logicals, which compete
// as the rows' slack columns), the one of smallest |c_j|, ties to the
// larger width (min(u_j, 1e6) − max(l_j, −1e6) + 1e-12)·|a_rj|, then to
// the earlier column. c, l, u are the working costs and bounds of the ntot
// columns. rows gets m entries (every row has its logical, so none stays
// −1). Adds 640 ticks per singleton column, 4 per column and 4 per row.
void siminit_dual_crash_rows(const lopro &lp, const double *c, const double *l, const double *u,
                             int32_t *rows, int64_t *ticks);

// The primal crash: each row's candidate is the caller's column of index
// at least the slack block length L (the identity-ordered slack prefix of
// the view) with exactly one entry in that row and the largest |a_rj|,
// ties to the first; a row without one takes its slack column (the
// prefix's column of the row when i < L, else the row's logical). Adds 320
// ticks per singleton column, 4 per column scanned and 4 per row without
// a candidate.
void siminit_primal_crash_rows(const lopro &lp, int32_t *rows, int64_t *ticks);

// The first-singleton crash: each row's candidate is the first caller
// column with exactly one entry, in that row, and a range (l_j < u_j);
// a row without one gets −1 (its logical). 4 ticks per column scanned.
void siminit_singleton_rows(const lopro &lp, const double *l, const double *u, int32_t *rows,
                            int64_t *ticks);

// The piece of k's piecewise-linear group the crash makes basic in place
// of candidate k (k itself for an ordinary column or an empty group). With
// f the group's first piece and p its count, S the sum of the lower bounds
// of pieces f+1..f+p−1 and U the sum of the upper bounds of the pieces
// before j, piece j puts the group's value in [L, V] = [U + l_j + S,
// U + u_j + S] when the earlier pieces sit at their upper bounds and the
// later ones at their lower bounds; its score is |c_j|·1e6 + h, h the
// distance of 0 from that range (L for a finite l_j and L > 0, |V| for a
// finite u_j and V < 0, else 0). The scan goes through the pieces in
// order and stops at the first whose score does not improve on the one
// before: that one before is chosen (k at the first piece), else the last
// piece. Adds 8 ticks per piece and 192 per piece scored.
int32_t siminit_pwl_piece(const lopro &lp, const double *c, const double *l, const double *u,
                          int32_t k, int64_t *ticks);

// Candidates of a crash (m entries, −1 for a row's logical) whose column
// belongs to a piecewise-linear group replaced by the piece that
// siminit_pwl_piece chooses; ticks as there.
void siminit_pwl_candidates(const lopro &lp, const double *c, const double *l, const double *u,
                            int32_t *rows, int64_t *ticks);

// The has-a-basic-piece byte of each of the view's groups (numpwl bytes):
// 1 when some column of head (m columns) is a piece of the group. One tick
// per group.
void siminit_pwl_basic(const lopro &lp, const int32_t *head, uint8_t *pwlbasic, int64_t *ticks);

// The basis of one candidate per row: head[i] := cand[i] (the row's
// logical when cand[i] is −1, which no view of the task layer gives),
// where[j] its position (−1 for every nonbasic column of the ntot), the
// statuses by mode, and *nnz the entries of the basic columns.
//   mode 0, 2: statuses by bounds, the candidates BS;
//   mode 1: EQ for a fixed column, SB for any other, the candidates BS;
//   mode 3 (crash): statuses by bounds, then the candidates BS, a piece
//     of a piecewise-linear group replaced by the one siminit_pwl_piece
//     chooses (c the costs of the ntot columns, needed then);
//   mode 4: SIM_RES_INTERNAL;
//   mode 5 (random): the candidates are ignored; the heads are the random
//     set of siminit_random_heads with seed, statuses by bounds with them
//     basic (a singular choice is repaired by the factorization);
//   a mode above 5 changes nothing.
// l, u are the bounds of the ntot columns. pwlbasic (numpwl bytes, or
// null) gets the has-a-basic-piece byte of each group. Adds 264 ticks per
// row, one per group, plus the ticks of the status rules.
void siminit_basis(sysenvt *sys, const lopro &lp, const double *l, const double *u, int32_t mode,
                   const int32_t *cand, int64_t seed, int32_t *head, int32_t *where,
                   uint8_t *colsta, int64_t *nnz, int64_t *ticks, const double *c = nullptr,
                   uint8_t *pwlbasic = nullptr);

// The inputs of a hot start: the requested statuses (nt, 255 for none; read
// and rewritten), the primal values x, a second status array that the
// status from a point prefers, the reduced costs s and the basic statuses
// for basic columns (each null when not given); l, u the bounds of the nt
// columns.
template <class R>
struct siminit_hotstart_input {
  const lopro *lp = nullptr;
  const double *l = nullptr, *u = nullptr;
  double tol_x = 0.0, tol_s = 0.0;
  uint8_t *sta = nullptr;
  const R *x = nullptr;
  const uint8_t *sta2 = nullptr;
  const R *s = nullptr;
  const uint8_t *bsta = nullptr;
};

// The hot-start basis: each requested status is tested against the
// column's bounds (UL and LL need that bound and a column not fixed, EQ a
// fixed column, SB one not fixed, B- an upper and B+ a lower bound, BS
// always); a rejected one takes the status from the point, a rejected or
// unsupported B-/B+ the basic status array's entry, else the basic status
// of s_j, else BS. The first m basic columns in column order fill head
// (m entries or null; unfilled positions −1), later ones take the status
// from the point. With head and fac given, siminit_complete_basis
// follows. stats (or null) gets the four counts.
template <class R>
void siminit_hotstart_basis(sysenvt *sys, const siminit_hotstart_input<R> &in, int32_t *head,
                            simfactor<R> *fac, siminit_stats *stats, int64_t *ticks);

// Factors the hot-start basis head (complete: as it is; with −1 entries:
// strictly) and repairs a singular one: each unpivoted position takes the
// logical of an unpivoted row, which gets the basic status (array entry,
// else from s, else BS); the column it replaces takes the status from the
// point, and stats->placed drops by one per replacement. A failing repair,
// or one that names the column already at its position, raises
// SIM_RES_INVALID_SINGLETON.
template <class R>
void siminit_complete_basis(sysenvt *sys, const siminit_hotstart_input<R> &in, int32_t *head,
                            simfactor<R> &fac, siminit_stats *stats, int64_t *ticks);

#endif
