// The working state that the primal and dual phases of the purification
// share: one view of the columns and the row logicals as variables, the
// basis with its values, and its factor in an lu object with updates.
//
// Variables are indexed k < n for the structural columns and n + i for the
// logical of row i (the column -e_i of A x - xc = 0, with the row's key and
// bounds). A basis entry is a variable or the artificial of a row: the
// column -e_i like the row's logical, but fixed at 0 while the logical stays
// nonbasic at its value, so that it measures the row's deviation.
#ifndef ZOLMA_BASIC_PURIFBAS_H
#define ZOLMA_BASIC_PURIFBAS_H

#include <cstdint>
#include <vector>

#include "basic/purif.h"
#include "pivot/pivlpext.h"  // basvar

struct lut;

struct purif_state {
  sysenvt *sys = nullptr;
  const purif_settings *param = nullptr;
  const purif_problem *prob = nullptr;
  int32_t m = 0, n = 0;
  // The rows by entries.
  std::vector<int64_t> rbeg;
  std::vector<int32_t> rcol;
  std::vector<double> rval;
  // Per variable (n + m): key, bounds, cost, status, value and the status
  // of the interior solution.
  std::vector<int32_t> bk, sk, isk;
  std::vector<double> lo, up, cost, x;
  // The basis by position with the value of each basic variable.
  std::vector<basvar> basis;
  std::vector<double> xb;
  // The factor and its work.
  lut *lu = nullptr;
  std::vector<int32_t> iwork, marks;
  std::vector<double> dwork;
  // The work of the column replacement, kept apart: the update expects it
  // as it left it.
  std::vector<int32_t> uiwork;
  std::vector<double> udwork;
  // Scratch of the basis operations below (the heading and the rows left
  // without a pivot, or the pattern of a replacing column; two vectors of
  // values; a flag per variable), sized once: the operations allocate
  // nothing per call.
  std::vector<int32_t> iscratch;
  std::vector<double> dscratch;
  std::vector<char> flags;
  // Counters of the phases: iterations and moves (steps without a basis
  // change).
  int64_t primaliter = 0, primalmoves = 0, dualiter = 0, dualmoves = 0;
  // Column replacements that the factor rejected as unstable since the last
  // factorization, the result code of the last replacement, and the pivot
  // rule of the factorization that follows ten or more of them (0 keeps the
  // rule; the dual phase asks for the lu's careful rule 2).
  int32_t troubled = 0;
  int32_t lresp = 0;
  int32_t troublerule = 0;
  int32_t nart = 0;       // artificials inserted by the factorizations
  int32_t nrefactor = 0;  // factorizations so far
  // Groups of superbasic columns eliminated on leading blocks, and the
  // factorizations of their blocks.
  int32_t groups = 0, blockfactors = 0;
  // The progress hook (may be absent) and the statistics it is shown.
  void *hookhandle = nullptr;
  purif_hookfunc hook = nullptr;
  purif_info *info = nullptr;
  // The interior duals (m, may be null): they price the direction of a
  // superbasic variable in the primal phase.
  const double *yprice = nullptr;
};

// The variable of a basis entry (an artificial stands for its row's
// logical).
inline int32_t purif_entryvar(const purif_state &s, const basvar &b)
{
  if (b.kind == BASVAR_VARIABLE) return b.index;
  return s.n + b.index;
}
bool purif_varhaslower(const purif_state &s, int32_t k);
bool purif_varhasupper(const purif_state &s, int32_t k);

// The work of one purification state for m rows and n columns, in the
// order of the fields above: the factor's int32 work, marks and the
// update's int32 work, the scratch; the factor's double work, the
// update's and the scratch; the flags.
struct purif_worksizes {
  int64_t iwork, marks, uiwork, iscratch;
  int64_t dwork, udwork, dscratch;
  int64_t flags;
};
purif_worksizes purif_state_worksizes(int32_t m, int32_t n);

// Builds the view from the problem and the driver's current solution (res:
// statuses, values, basis). Returns false when the lu object cannot be had.
bool purif_state_init(purif_state *s, sysenvt *sys, const purif_settings *param,
                      const purif_problem *prob, const int32_t *iskc, const int32_t *iskx,
                      const purif_result *res);
// Writes statuses, values and the basis back into res.
void purif_state_write(const purif_state *s, purif_result *res);
// Writes statuses, values and the basis back into res, the lu's work
// counters into the statistics (when the state has them), and frees the lu.
void purif_state_finish(purif_state *s, purif_result *res);

// A square block of the basis: the basis positions pos[0..d) are its
// columns and the rows rows[0..d) its rows, local[i] being the place of
// row i among them (a value outside [0, d) for the other rows); lu holds
// its factor. The whole basis is the view with null maps and the state's
// lu. A block serves alone for a column with entries only in its rows when
// no column of the block has an entry in a row outside it: the basic
// values outside do not move. A restricted block reads every column by its
// rows alone and drops the entries elsewhere: it serves the dual side,
// whose steps at a position of the block move only the duals of its rows
// when no column outside the block has an entry in them.
struct purif_view {
  int32_t d = 0;
  const int32_t *pos = nullptr;
  const int32_t *rows = nullptr;
  const int32_t *local = nullptr;
  lut *lu = nullptr;
  bool restricted = false;
};
purif_view purif_state_view(const purif_state &s);
inline int32_t purif_viewpos(const purif_view &v, int32_t q) { return v.pos ? v.pos[q] : q; }

// Factors the block, replacing dependent columns by artificials of the
// rows left without a pivot; a variable pushed out becomes superbasic at
// its basic value (the rows' equations hold as before). Returns a
// termcode.
int32_t purif_view_factor(purif_state *s, const purif_view &v);
// Column k of [A -I] by the block's rows into dense (cleared by the
// caller); an entry outside the block's rows is fatal unless the block is
// restricted.
void purif_view_column(const purif_state &s, const purif_view &v, int32_t k, double *dense);
// w = B⁻¹ a by the block's positions (a by the block's rows is consumed).
void purif_view_ftran(const purif_view &v, double *a, double *w);
// Replaces the block's column at place q by variable k, as
// purif_state_replace does for the whole basis. The lu's result code stays
// in s->lresp.
int32_t purif_view_replace(purif_state *s, const purif_view &v, int32_t q, int32_t k,
                           bool *accepted, bool *refactored);

// Factors the basis, replacing dependent columns by artificials; a variable
// pushed out becomes superbasic at its basic value. Returns a termcode.
int32_t purif_state_factor(purif_state *s);
// The crash basis's factor judged by its pivots: accepted when the smallest
// pivot magnitude exceeds 1e-6 and 1e-12 times the largest and no entry of
// U, relative to its row's pivot, exceeds 1e6 (growth beyond that costs the
// basic values their accuracy). Otherwise the basis is factored again with
// the relative pivot threshold raised to its square root (kept for the
// later factors) and the absolute one at 0.01 (for this factorization
// only), so that the columns behind tiny pivots give way to artificials.
// Returns a termcode as purif_state_factor does.
int32_t purif_state_conditioned(purif_state *s);
// Refactors after a column replacement whose result code asks for it.
// Returns a termcode; *refactored tells whether it did.
int32_t purif_state_maintain(purif_state *s, int32_t code, bool *refactored);
// Column k of [A -I] by row into dense (cleared by the caller).
void purif_state_column(const purif_state &s, int32_t k, double *dense);
// w = B⁻¹ a by position (a by row is consumed).
void purif_state_ftran(purif_state *s, double *a, double *w);
// rho = B⁻ᵀ e by row (e by position is consumed).
void purif_state_btran(purif_state *s, double *e, double *rho);
// Replaces the basis column at position p by variable k in the factor and
// in the basis, refactoring when the update asks for it. An update that the
// factor rejects as unstable while it stays factored leaves the basis as it
// was (*accepted false) and counts as troubled; the first exchange accepted
// after ten or more troubled ones refactors (with the pivot rule
// s->troublerule when set), since the factor has grown unreliable. Returns
// a termcode; *refactored tells whether the basis was factored anew
// (artificials may have pushed variables out).
int32_t purif_state_replace(purif_state *s, int32_t p, int32_t k, bool *accepted, bool *refactored);
// The basic values from the nonbasic ones: B xb = xc_N - A_N x_N.
void purif_state_basicvalues(purif_state *s);
// The duals from the basic costs: Bᵀ y = c_B (an artificial costs 0).
void purif_state_duals(purif_state *s, double *y);
// One refinement step of the duals y on the factored basis: with the
// residual r = c_B - B'y (a unit column of the basis, slack or artificial,
// is -e of its row), y += B'⁻¹r when max|r| exceeds the settings' tols.
void purif_state_refineduals(purif_state *s, double *y);

// The hook's termcode at code (0 without a hook).
int32_t purif_state_hook(const purif_state &s, int32_t code);
// The hook's termcode at code after iter iterations of a phase: asked every
// logfreq iterations, else 0.
int32_t purif_state_poll(const purif_state &s, int32_t code, int64_t iter);

// The primal phase: eliminates the superbasic variables of s by moving each
// to a bound or into the basis. Returns a termcode.
int32_t purif_primal(purif_state *s, purif_info *info);
// Eliminates the superbasic ones among the candidates (from the last to
// the first) on the block v, whose columns must have entries only in the
// block's rows. Returns a termcode.
int32_t purif_primal_block(purif_state *s, const purif_view &v, int32_t count,
                           const int32_t *cands);
// The primal polish: lowers the bound violations of the basic values by
// moving nonbasic variables priced by the violation signs, exchanging them
// with the basic variables that reach a bound first. Returns a termcode.
int32_t purif_primal_polish(purif_state *s, purif_info *info);
// The dual phase: from the duals y (m), removes the reduced costs of the
// basic variables by dual steps that exchange blocking nonbasic variables
// into the basis. In mode 2 a null row, or a basic variable of the
// iterations on the whole basis, that proves primal infeasibility by
// itself leaves its Farkas ray in y with info's prosta 4 and solsta 5.
// Returns a termcode: 7 or 26 when the null block or a sub-problem meets an
// inconsistent (singular) basis, else a factor's or the hook's.
int32_t purif_dual(purif_state *s, double *y, purif_info *info);

// The ratio test of a dual step at a basis position whose basic variable
// has reduced cost d: the step t (d moves to d + t, the nonbasic reduced
// costs s_k to s_k + t·alpha_k) is -d unless a nonbasic variable's reduced
// cost would leave its sign first. Two-sided (side 0) the sign of the step
// is that of -d. One-sided (side +1 or -1, the sign of the step given) the
// step is 0 when -d has the other sign, unless the basic variable violates
// its bound (violated): then the step has no target and the first nonbasic
// variable to block on that side ends it. Returns the blocking variable or
// -1 (the basic variable moves alone, possibly by 0), with the step in *t.
int32_t purif_dual_ratiotest(const purif_state &s, const double *dk, int32_t ntouched,
                             const int32_t *touched, const double *alpha, double d, int32_t side,
                             bool violated, double *t);

#endif
