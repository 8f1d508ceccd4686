// A factor of part of a basis: k rows R of the engine's view and k basic
// columns H (the heading) with B_RH, the heading's entries in the rows R,
// factored by the engine's lux factor.
//
// Where every other basic column has no entry in R and the basic rows
// outside R do not matter (the solution of interest vanishes on them), the
// solves with B_RH are those of the whole basis restricted to R: a row of
// B⁻¹ for a position of H is zero outside R and equals the row of B_RH⁻¹
// there, and the pivot of a column entering at that position is its entry
// of B_RH⁻¹ a_R. Steps of a part of the basis then cost the part's factor
// rather than the whole one's.
#ifndef ZOLMA_LO_PURIFY_SUBBASIS_H
#define ZOLMA_LO_PURIFY_SUBBASIS_H

#include <cstdint>
#include <vector>

#include "simng/factor.h"
#include "simng/lopro.h"

struct purify_progressstate;

// Factors the columns head of the view into fac (simfactor::factor) with
// the pushes' progress relay (purify_luxprogress) on the lux object while
// it factors; a stop asked for then ends the factorization as a failure of
// the factor (simfactor_error), the stop in prog's status.
void purify_factor(simfactor<double> &fac, const lopro &lp, int32_t *head,
                   std::vector<int32_t> *dropped, purify_progressstate *prog);

struct purify_subbasis {
  const lopro &lp;
  // Row of the view → row of the part (−1 outside); the caller's array of
  // m entries, all −1 on entry, set for R while the part lives and reset
  // when it goes.
  std::vector<int32_t> &rowmap;
  std::vector<int32_t> rows;     // row of the part → row of the view
  std::vector<int32_t> heading;  // position of the part → column of the view
  bool stale = false;            // a replacement was refused: factor again
  // Work units of the last factor(): 68 per stored entry of a heading
  // column (a logical has one), 12 per entry that falls in the rows R, and
  // what the lux object reports.
  int64_t work = 0;

  // rows and heading of equal size k ≥ 1.
  purify_subbasis(sysenvt *sys, const lopro &view, std::vector<int32_t> &map,
                  std::vector<int32_t> partrows, std::vector<int32_t> partheading);
  ~purify_subbasis();
  purify_subbasis(const purify_subbasis &) = delete;
  purify_subbasis &operator=(const purify_subbasis &) = delete;

  // Factors B_RH. A rank-deficient part is repaired: each unpivoted
  // position takes the row logical of an unpivoted row, its old column is
  // appended to dropped and heading is updated. Throws simfactor_error.
  // With prog, a stop asked for while it factors ends the factorization
  // (simfactor_error) with the stop in prog's status.
  void factor(std::vector<int32_t> &dropped, purify_progressstate *prog = nullptr);
  // Row p of B_RH⁻¹, scattered by rows of the view into rho (zero at the
  // listed rows on entry); rlist receives its rows.
  void inverserow(int32_t p, double *rho, std::vector<int32_t> &rlist);
  // Entry p of B_RH⁻¹ a_q (the entries of column q outside R left out),
  // kept for replace.
  double pivot(int32_t q, int32_t p);
  // B_RH⁻¹ a_q (the entries of column q outside R left out) by position
  // of the part into out (zero at the listed positions on entry), its
  // positions in plist; kept for replace.
  void column(int32_t q, double *out, std::vector<int32_t> &plist);
  // Column q takes position p (after pivot(q, p)); false, with stale set,
  // when the factor refused: factor again before the next solve.
  bool replace(int32_t p, int32_t q);
  int32_t replacements() const { return fac.netas(); }

private:
  // Column q in the rows R into vec, its rows in list.
  void load(int32_t q);
  lopro part;  // the heading's columns in the rows R
  simfactor<double> fac;
  std::vector<double> vec;  // by row or position of the part, kept zero
  std::vector<int32_t> list;
};

// Columns with an entry in row r of the view: the caller's columns of the
// row, then its logical.
template <class F>
void purify_forrow(const lopro &lp, int32_t r, F f)
{
  for (int64_t e = lp.rbeg[r]; e < lp.rbeg[r + 1]; ++e) f(lp.ridx[e]);
  f(lp.n + r);
}

// Sets of rows joined by columns, by which the pushes split the basis into
// parts (union-find with path halving).
struct purify_rowsets {
  std::vector<int32_t> up;
  explicit purify_rowsets(int32_t m);
  int32_t root(int32_t i);
  // Joins the rows of column j of the view that are active.
  void join(const lopro &lp, int32_t j, const std::vector<uint8_t> &active);
};

#endif
