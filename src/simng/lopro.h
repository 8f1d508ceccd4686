// The problem view of the simplex engine: a linear problem in equality form
//
//   minimize cᵀx  subject to  A x = b,  l ≤ x ≤ u,
//
// as the caller gives it (n columns, slack columns included), extended by one
// logical column +e_i per row i, fixed at 0, which gives every row a unit
// column for starting and repairing bases. The view is scaled by powers of
// two (geometric row and column scaling), so scaling loses no digits; the
// factors are kept to map values back. Columns are held by columns and by
// rows (the pivot-row products use the row-wise copy).
//
// Problem data are doubles; the products below are templates over the
// engine's number type.
#ifndef ZOLMA_SIMNG_LOPRO_H
#define ZOLMA_SIMNG_LOPRO_H

#include <cstdint>
#include <vector>

#include "simng/import/sparsemat.h"

struct sysenvt;
struct simmarkset;
template <class R>
struct simfactor;

// The caller's problem (borrowed): A by columns, ±infinity for an absent
// bound. bsize (m entries, or null) is the size of the terms the caller
// folded into each right-hand side, Σ |a_ij x_j| over the columns it fixed
// and removed: a certificate's objective is judged against those terms,
// whose rounding b carries although they are gone from A. xroom (n) and
// rroom (m), both or neither, are the widest violation the caller's own
// check of a point allows each column's bounds and each row's equation
// (lopro::room).
struct simlp_input {
  int32_t m = 0, n = 0;
  const int64_t *colptr = nullptr;  // n + 1 starts
  const int32_t *sub = nullptr;
  const double *val = nullptr;
  const double *c = nullptr, *b = nullptr, *bl = nullptr, *bu = nullptr;
  const double *bsize = nullptr;
  const double *xroom = nullptr, *rroom = nullptr;
};

// The bound stages of a view, from bound propagation over its rows: the
// restricted set of column bounds that the rows imply (each tightening
// recorded with the row that implied it) and the largest crossing of
// implied bounds met (a proof of infeasibility through one row).
// A selection of columns for lopro::pivot_row: the identity-ordered slack
// prefix followed by count − prefix further columns (list), their marks
// (one per column) and the entries they hold.
struct lopro_pivot_cols {
  int32_t count = 0;
  const int32_t *list = nullptr;
  const uint8_t *marks = nullptr;
  int64_t nnz = 0;
};

// The work of lopro::pivot_row kept between its calls: the view's columns
// in order with their entry counts and marks, the runs of the column
// summary (length, and kind 1 or 2 for a run of one- or two-entry
// columns, else 3), the row ranges of the row-wise copy past the slack
// prefix and the products' accumulator; made on the first call and again
// once the row-wise copy is built. rhoval holds ρ's kept entries.
//
// With piecewise-linear groups the pieces leave the column list and the
// row-wise copy (trmbeg, trmidx, trmval: the row-wise copy less the piece
// entries), and each group is one unit of its own product over its first
// piece's entries: grpptr / grpnz give them in the column store, grpbeg,
// grpidx, grpval the row-wise copy by groups, grpmark the groups left out
// (none: beside a basic piece the others take the product too), grpon the
// groups with a listed piece; the product's value goes to every nonbasic
// piece of its group.
template <class R>
struct lopro_pivot_work {
  std::vector<int32_t> units, colnz, runlen, cnt1, cnt2;
  std::vector<int64_t> start1, start2;
  std::vector<uint8_t> colmark, runkind;
  std::vector<R> rhoval, rowacc;
  std::vector<int32_t> rowsel;
  bool ranges_on_rows = false;
  std::vector<int64_t> trmbeg, grpbeg, grpptr, gstart1, gstart2;
  std::vector<int32_t> trmidx, grpidx, grpnz, gcnt1, gcnt2;
  std::vector<double> trmval, grpval;
  std::vector<int32_t> grpunits, grplist, grpmap, sellist, selgrp;
  std::vector<uint8_t> grpmark, grpon;
  std::vector<R> grpout, grpacc;
  int64_t grp_entries = 0, hint_pwl = -1;
  int32_t grp_slack = 0;  // the slack prefix the group setup was made for
  int32_t prod_count = 0;
  // The first ranges of the ordinary product split by the basic columns
  // (made once dense products ask for it, see sparsemat_splitrows; reset
  // with the ranges); the loop that owns the work keeps it through its
  // exchanges.
  sparsemat_splitrows split;
};

struct lopro_stages {
  bool built = false;
  std::vector<double> lo, up;  // ntot, the restricted bounds
  // ntot, the relaxed set: the view's own bounds less those the rows
  // already imply (bit 0: the lower bound kept, bit 1: the upper one; a
  // kept bound has its own value).
  std::vector<uint8_t> relaxed;
  std::vector<int32_t> rec_row;   // the row of each tightening
  std::vector<uint32_t> rec_col;  // 2·column + side (1 a lower bound, 0 an upper one)
  double gap = 0.0;               // largest crossing L − U met, 0 when none
  int32_t conflict_row = -1;
  uint32_t conflict_side = 0;  // 2·column + side of the crossing
  int64_t ticks = 0;           // the work of the propagation
};

// What a comparison of the columns of a new problem with those of a source
// problem through a column map found (see simstate_load_source): whether
// it completed, and then the new columns without an equal source column
// (0 or 1: the comparison stops at the first difference, and completes
// only when that is the last column), the source columns without an equal
// new one, and whether the stop was for a column that differs or has no
// counterpart.
struct lopro_colcompare {
  bool complete = false;
  int32_t added = 0, deleted = 0;
  bool changed = false;
};

// Whether column j of a and column k of b hold the same entries in the same
// order (row index and value; a NaN never agrees). Charges 192 ticks to
// each counter, and to per_entry 8 per entry for the row indices and, when
// these agree, 16 per entry for the values.
bool lopro_same_column(const simlp_input &a, int32_t j, const simlp_input &b, int32_t k,
                       int64_t &aticks, int64_t &bticks, int64_t &per_entry);

struct lopro {
  int32_t m = 0, n = 0, ntot = 0;  // rows, caller's columns, columns with logicals
  std::vector<int64_t> cbeg;       // n + 1
  std::vector<int32_t> cidx;
  std::vector<double> cval;
  std::vector<int64_t> rbeg;  // m + 1, the caller's columns only
  std::vector<int32_t> ridx;
  std::vector<double> rval;
  std::vector<double> c, l, u;         // ntot, scaled
  std::vector<double> b;               // m, scaled
  std::vector<double> bsize;           // m, scaled (simlp_input::bsize), or empty
  // ntot, scaled, or empty: the caller's room (simlp_input::xroom, rroom)
  // for each column and, on its logical, for each row's residual. The
  // engine's own tolerances stay far inside it; only a basic column that
  // its rows pin beyond its bound may take up to it
  // (simstate::pinned_width).
  std::vector<double> room;
  std::vector<double> rscale, cscale;  // scaled A = diag(rscale) A diag(cscale)
  int32_t rowwise_built = 0;           // 2 once rbeg, ridx, rval hold the row-wise copy
  int64_t numanz_col = 0;              // entries of the columns, logicals included
  // The piecewise-linear groups: group g holds the pwlsize[g] consecutive
  // columns from pwlfirst[g] (its pieces, each with the group's entries,
  // costs not decreasing from piece to piece); colpwl gives the group of
  // each of the ntot columns, -1 for an ordinary column (the logicals are
  // ordinary). numpwlcol counts the pieces over all groups. A plain
  // problem has no group.
  int32_t numpwl = 0, numpwlcol = 0;
  std::vector<int32_t> pwlfirst, pwlsize;  // numpwl
  std::vector<int32_t> colpwl;             // ntot

  // The product caches, made with the view (built flag 2): the column
  // summary of the caller's columns (identity-ordered slack prefix and run
  // codes) and the disjoint row set of the row-wise copy (bits by row, the
  // number of rows in it and their entries). product_ticks is their work.
  int32_t colsummary_built = 0;
  int32_t idslack = 0;
  std::vector<int32_t> snippet;
  int32_t rowset_built = 0;
  std::vector<int32_t> rowset_bits;
  int32_t rowset_count = 0;
  int64_t rowset_total = 0;
  int64_t product_ticks = 0;
  // The row-wise copy split by groups, for a view with groups (built flag
  // 2 once made from the row-wise copy and the groups): each row's entries
  // of the ordinary columns (grow_tbeg, grow_tidx, grow_tval: the
  // row-wise copy less the pieces, m + 1 starts) and each group's entry
  // once, that of its first piece (grow_gbeg, grow_gidx the group,
  // grow_gval), so that a pivot row touches every piece once; grow_tcols
  // lists the ordinary columns in increasing order.
  int32_t grouprows_built = 0;
  std::vector<int64_t> grow_tbeg, grow_gbeg;
  std::vector<int32_t> grow_tidx, grow_gidx, grow_tcols;
  std::vector<double> grow_tval, grow_gval;
  // The bound stages, made by make_stages on the first request and kept
  // until the view is built again or release_stages frees them.
  lopro_stages stages;

  // Builds the row-wise copy of the caller's columns (once after each
  // build of the view): entries of each row in increasing column order.
  void make_rowwise();
  // With groups, also the row-wise copy split by groups (once per build
  // of the view and of its groups, also when the row-wise copy is there).
  // Builds the split copy when the view has groups and its row-wise copy.
  void make_group_rows();
  // The column summary and the disjoint row set (each once per build of
  // the view; the row set needs the row-wise copy).
  void analyse_columns();
  void rowset_disjoint();
  // Ensures the bound stages: at once when built, nothing when skip is
  // set; otherwise bound propagation with the tightening threshold
  // max(tol_x, 1e-4) relative, at most four sweeps of row activities and
  // one tightening pass each, until a pass records nothing. The relaxed set
  // drops, after the first sweep, every own bound that the rows imply from
  // the own bounds of the other columns (each dropped bound then counts as
  // an infinite contribution to its rows, so that no two bounds are
  // dropped on the strength of each other), and after the last sweep every
  // own bound that the restricted set tightens by more than 1% relative.
  // Its work goes to stages.ticks.
  void make_stages(double tol_x, bool skip);
  // Frees the arrays of the bound stages and marks them not built.
  void release_stages();
  // The pivot row α_j = −ρᵀa_j over the nonbasic columns (colsta bit 4
  // clear) of all ntot columns, the logicals after the caller's columns in
  // the order of ρ's list. The row-wise product runs when the row-wise
  // copy is built and ρ's count is at most the switch point hint (computed
  // into hint when it is negative; debuglog lets its warning through);
  // useset takes the disjoint row set into it. alist and aval hold ntot
  // entries, map n int32 zeros (returned zero). Adds its work to ticks.
  // split, when given, is the row-wise copy's split copy for the
  // row-wise product (see sparsemat_rowwise_trm).
  template <class R>
  void vecmatmul_trm(sysenvt *sys, int64_t &hint, bool debuglog, bool useset, const uint8_t *colsta,
                     int32_t rhonz, const int32_t *rholist, const R *rho, int32_t *anz,
                     int32_t *alist, R *aval, int32_t *map, int64_t &ticks,
                     sparsemat_splitrows *split = nullptr) const;
  // The group part of the pivot row, column-wise: α_g = −ρᵀa_g for every
  // group g whose byte in pwl_basic (one per group: a piece of g is basic)
  // is clear, a_g the column the group's pieces share (its first piece's
  // entries, in storage order), output (g, α_g) in group order when
  // |α_g| ≥ 1e-80 (a NaN is kept). rho is dense by row; *anz is set, not
  // added to; alist and aval hold numpwl entries. Adds its work to ticks:
  // 76 per entry and 25 per group (33 in double-double).
  template <class R>
  void vecmatmul_pwl(const uint8_t *pwl_basic, const R *rho, int32_t *anz, int32_t *alist, R *aval,
                     int64_t &ticks) const;
  // x̂ (one double per column: the bound value of the column's status, the
  // lower bound with status bit 1, else the upper bound with bit 0, else 0)
  // brought up to date for the columns listed in cols, or for every column
  // when cols is "every index changed"; lo and up are the bounds the
  // statuses rest on (the view's own, or a loop's working bounds). cols is
  // emptied. Adds its work to ticks: 25 per column for every column, 196
  // per listed column (the emptying charges cols).
  void refresh_nonbasic_x(const double *lo, const double *up, const uint8_t *colsta,
                          simmarkset &cols, double *xhat, int64_t &ticks) const;
  // The Euclidean norms of the ntot columns of the view into norm
  // (logicals 1): with m = max |a_ij| of column j, m·sqrt(Σ (a_ij/m)²),
  // which cannot overflow; 0 for an empty column. The norms live with the
  // caller, since views are refilled in place. Returns the ticks spent
  // (16 per entry, 20 per column).
  int64_t make_colnorm(std::vector<double> &norm) const;
  // The norms of this view's ntot columns from those of a source view
  // (norms, its ntot entries, nsrc its caller's columns): column j < n
  // takes norms[map[j]], the logical of row i the source's logical of row
  // i. The caller has made sure that every column equals its counterpart
  // (the same rows, values and scales). Returns the ticks spent (76 per
  // column).
  int64_t copy_colnorms(const std::vector<double> &norms, int32_t nsrc, const int32_t *map,
                        std::vector<double> &out) const;
  // How far the basis head (m engine columns of a new problem nw, its
  // statuses colsta) lies from the basis of a source problem src (its
  // engine statuses srcsta and head srchead, nsrc caller's columns) through
  // map (new caller's column → source caller's column; a row's logical
  // pairs with the same row's): the larger of the positions whose column
  // has no equal counterpart that is basic in the source, and of those
  // counted as changed (a counterpart that differs; with two or more empty
  // positions also the source's basic columns that lost theirs). No
  // distance (false) when the row counts differ or nothing matches.
  // src2new (nsrc + m entries, -1 where unknown) gets the new column of
  // each source column found equal; with cmp complete it already holds
  // them for the caller's columns and no column is compared again.
  // Comparisons charge srcticks and newticks (the entries to srcticks).
  static bool basis_distance(const simlp_input &src, const uint8_t *srcsta, const int32_t *srchead,
                             const simlp_input &nw, const uint8_t *colsta, const int32_t *head,
                             const int32_t *map, int32_t *src2new, const lopro_colcompare &cmp,
                             int64_t &srcticks, int64_t &newticks, int32_t *distance);

  // Problem arithmetic over all ntot columns (logicals included).
  // r := A x, each row summed over its entries in storage order of the
  // row-wise copy, the row's logical last.
  template <class R>
  void row_activity(const R *x, R *r) const;
  // The largest |b_i − (A x)_i| over the rows (0 without rows; a NaN
  // residual never becomes the largest).
  template <class R>
  R check_primal(const R *x) const;
  // The signed distance of the value v of basic column j to the bound its
  // status ties it to: B+ l_j − v, B- u_j − v, BS max(l_j − v, 0) +
  // min(u_j − v, 0) (positive below the lower bound, negative above the
  // upper one, 0 inside); a term of an infinite bound is 0. Any other
  // status is an internal error.
  double basic_bound_gap(sysenvt *sys, uint8_t status, double v, int32_t j) const;
  // The nonbasic status the reduced cost s asks of column j, with
  // t = tol_s/2: s is first taken as min(s, 0) without a lower bound and
  // max(s, 0) without an upper one; a fixed column is EQ, one without a
  // lower bound UL (SB when free), one with only a lower bound LL; a boxed
  // one LL for s > t, UL for s < −t, and otherwise the side of the smaller
  // bound in magnitude (LL when u_j > −l_j).
  uint8_t colsta_from_s(double tol_s, int32_t j, double s) const;
  // Moves the count listed columns (cols) to the side their reduced cost
  // s_j asks for, s_j first projected as in colsta_from_s: for s_j > tol_s
  // a column not at its lower bound becomes B+ when basic, else EQ when
  // fixed and otherwise LL (appended to lolist); for s_j < −tol_s a column
  // not at its upper bound becomes B- when basic, else EQ or UL (appended
  // to uplist); any other column keeps its status. The lists are emptied
  // first (*nlo, *nup 0) when given. With objchange given, each moved
  // column adds s_j·(new − old) to it, new the bound the new status rests
  // on (l_j for LL, EQ and B+, u_j for UL and B-) and old the one the old
  // status rested on (the lower one first; 0 for none). Adds its work to
  // ticks.
  template <class R>
  void restatus_by_s(double tol_s, uint8_t *colsta, int32_t count, const int32_t *cols, const R *s,
                     int32_t *nlo, int32_t *lolist, int32_t *nup, int32_t *uplist, R *objchange,
                     int64_t &ticks) const;

  // Problem arithmetic with the basis: head lists the basic column of each
  // row position, colsta has bit 4 set for a basic column; fac is the
  // factor of that basis. Counters given as null are not kept; every
  // routine adds its work to ticks.
  //
  // The costs of the basic columns: mode 0 d_i = c_{head_i} − s_{head_i},
  // mode 1 d_i = c_{head_i}; any other mode is an internal error.
  template <class R>
  void basic_costs(sysenvt *sys, const int32_t *head, int32_t mode, const R *s, R *d,
                   int64_t &ticks) const;
  // w := −Σ_k d_k a_{cols_k} over the rows the columns touch, listed in rows
  // (*nrows of them) in the order first met; w must be zero at those rows
  // on entry. One column copies its row list as it stands.
  template <class R>
  void combine_columns(int32_t count, const int32_t *cols, const R *d, int32_t *nrows,
                       int32_t *rows, R *w, int64_t &ticks) const;
  // A repair of x after drift. With move set, each nonbasic column is first
  // pulled onto its bound (LL and EQ onto the lower one, UL onto the upper
  // one, where that bound is finite) or into its finite bounds (SB); each
  // column moved counts one primal change. Then, when some |b_i − (A x)_i|
  // exceeds tol (a NaN never does), B h = b − A x is solved and h added to
  // the basic values (to xb and through it to x when xb is given), which
  // counts one primal change and sets *changed. The termination code of
  // the solve is returned (x unchanged beyond the moves on a failure).
  template <class R>
  int32_t fresh_primal(simfactor<R> &fac, const int32_t *head, const uint8_t *colsta, R *x, R *xb,
                       double tol, bool move, int64_t *primal_changes, bool *changed,
                       int64_t &ticks) const;
  // A repair of y and s after drift. With zero_basic set, a basic column
  // whose reduced cost has a sign its status does not allow (s > 0 without
  // bit 2, s < 0 without bit 1) gets s = 0, one cost change each. When a
  // residual r_i = c_{head_i} − (a_{head_i}ᵀ y + s_{head_i}) exceeds tol in
  // magnitude, Bᵀ v = r is solved, y += v (one cost change, *changed set).
  // Then the nonbasic reduced costs: mode 2 sets s_j = c_j − a_jᵀ y for
  // each (one cost change); any other mode rewrites only those that moved
  // by more than chtol (one cost change each, *changed set). The
  // termination code of the solve is returned.
  template <class R>
  int32_t fresh_dual(simfactor<R> &fac, const int32_t *head, const uint8_t *colsta, R *y,
                     int32_t mode, R *s, bool zero_basic, double tol, double chtol,
                     int64_t *cost_changes, bool *changed, int64_t &ticks) const;
  // The change of the basic values per unit step of nonbasic column q:
  // B Δx = −a_q (mode 0) or +a_q (mode 1; any other mode solves for 0).
  // dx (m values by position, zero on entry) gets Δx, list its *count
  // nonzero positions. A basic q is an internal error. Returns the
  // termination code of the solve.
  template <class R>
  int32_t delta_x(sysenvt *sys, simfactor<R> &fac, const uint8_t *colsta, int32_t q, int32_t mode,
                  int32_t *count, int32_t *list, R *dx, int64_t &ticks) const;
  // The dual pivot row of the basic column lc at position where[lc]:
  // Bᵀρ = ±e_r (+ with sign set) into rho (m values by row, zero on entry;
  // its nonzeros listed in rholist, *rhonz of them), then α_j = −ρᵀa_j over
  // the nonbasic columns by vecmatmul_trm (hint and map as there). A
  // nonbasic lc is an internal error. Returns the termination code of the
  // solve.
  template <class R>
  int32_t dual_pivot_row(sysenvt *sys, simfactor<R> &fac, const uint8_t *colsta,
                         const int32_t *where, int32_t lc, bool sign, int64_t &hint, int32_t *map,
                         int32_t *rhonz, int32_t *rholist, R *rho, int32_t *anz, int32_t *alist,
                         R *aval, int64_t &ticks) const;
  // The pivot row of the primal loops for ρ (dense over the rows, its
  // nonzeros listed in list, nlist of them; entries within 1e-14, 1e-30
  // in double-double, left out): α_j = ρᵀa_j appended to out (dense over
  // the columns, zero on entry) and outlist for every nonbasic column j
  // (where[j] < 0) with a nonzero product; the logical of row i gives ρ_i
  // (kept from SPARSEMAT_DROP on). The product runs over every column in
  // the view's order (the identity-ordered slack prefix first, then the
  // runs of the column summary; the row ranges leave the slack entries
  // out), or over the columns of sel only; it goes row-wise while ρ's count
  // is at most the switch point hint (lopro_pivot_row_hint over the listed
  // columns, computed first while negative; work.hint_pwl, of the group
  // product, takes the same value while negative). Work goes to ticks (12 per entry
  // of ρ beyond the product's); the product's own work is the result.
  template <class R>
  int64_t pivot_row(sysenvt *sys, int64_t &hint, bool debuglog, bool useset, const uint8_t *colsta,
                    const int32_t *where, int64_t basis_nnz, int32_t nlist, const int32_t *list,
                    R *rho, const lopro_pivot_cols *sel, lopro_pivot_work<R> &work,
                    int32_t *prodlist, R *prodval, int32_t *prodmap, std::vector<int32_t> &outlist,
                    R *out, int64_t &ticks) const;
};

// Row data of dual pricing for a basis head (Bᵀρ_r = e_r gives row r of
// B⁻¹): the weight w_r = ‖ρ_r‖², the nonzeros of ρ_r, and the count c_r,
// an estimate of the nonzeros of the pivot row of row r, min(cap,
// Σ_{k∈ρ_r} (len_k − 1) − |ρ_r| + 1), len_k the entries of row k over all
// columns (its logical included). Outputs given as null are not computed.
//
// For a diagonal basis (every basic column has one entry, a in row k):
// ρ_r = e_k / a, so w_r = 1/a², one nonzero and c_r = min(cap, len_k − 1).
template <class R>
void sim_slack_rowweights(const lopro &lp, const int32_t *head, int64_t *nnz, R *w, int32_t *counts,
                          int32_t cap, int64_t &ticks);
// The same for the count listed rows (rows[0..count-1], no row twice) of
// any basis, through one transposed solve per row with the factor of head;
// the other rows' entries of nnz, w and counts are left as they are. In a
// mode other than 2 a count never grows beyond the one present. Returns the
// termination code of the first failing solve, else OK.
template <class R>
int32_t sim_exact_rowweights(const lopro &lp, simfactor<R> &fac, const int32_t *head, int32_t count,
                             const int32_t *rows, int64_t *nnz, R *w, int32_t mode, int32_t *counts,
                             int32_t cap, int64_t &ticks);
// All rows of any basis, through one transposed solve per row with the
// factor of head;
// in a mode other than 2 a count never grows beyond the one present.
// Returns the termination code of the first failing solve, else OK.
template <class R>
int32_t sim_exact_allrowweights(const lopro &lp, simfactor<R> &fac, const int32_t *head,
                                int64_t *nnz, R *w, int32_t mode, int32_t *counts, int32_t cap,
                                int64_t &ticks);

// The transpose of a column-wise store of n columns over m rows into a
// row-wise one (rbeg with m + 1 starts): each row's entries come in
// increasing column order.
void lopro_transpose(int32_t m, int32_t n, const int64_t *cbeg, const int32_t *cidx,
                     const double *cval, std::vector<int64_t> &rbeg, std::vector<int32_t> &ridx,
                     std::vector<double> &rval);

// Builds the view; scale = false keeps unit factors. Returns false for
// input it cannot hold (a bad index, a NaN, l > u, an infinite cost or
// right-hand side, or a lower bound of +∞ / upper bound of −∞).
// With rows clear the row-wise copy and the disjoint row set are left
// unbuilt, for a caller that takes them from elsewhere (make_rowwise and
// rowset_disjoint build them later).
bool lopro_build(lopro &lp, const simlp_input &in, bool scale, bool rows = true);

// The piecewise-linear groups of a built view: numpwl groups, group g the
// size[g] columns from first[g]. Returns false (the view left without
// groups) when a group is empty, leaves the caller's columns, or overlaps
// another group. Charges 4 ticks per group and, with groups, 1 per column
// to ticks.
bool lopro_set_groups(lopro &lp, int32_t numpwl, const int32_t *first, const int32_t *size,
                      int64_t &ticks);

// v += t · a_j (v indexed by row).
template <class R>
inline void lopro_addcol(const lopro &lp, int32_t j, const R &t, R *v)
{
  if (j >= lp.n) {
    v[j - lp.n] += t;
    return;
  }
  for (int64_t k = lp.cbeg[j]; k < lp.cbeg[j + 1]; ++k) v[lp.cidx[k]] += t * R(lp.cval[k]);
}

// a_jᵀ y.
template <class R>
inline R lopro_dot(const lopro &lp, int32_t j, const R *y)
{
  if (j >= lp.n) return y[j - lp.n];
  R s = 0.0;
  for (int64_t k = lp.cbeg[j]; k < lp.cbeg[j + 1]; ++k) s += R(lp.cval[k]) * y[lp.cidx[k]];
  return s;
}

// Entries of column j into dense-by-row rows/vals lists (for loading a
// factor).
inline int32_t lopro_colnnz(const lopro &lp, int32_t j)
{
  return j >= lp.n ? 1 : static_cast<int32_t>(lp.cbeg[j + 1] - lp.cbeg[j]);
}

// The bounds of the relaxed set of the view's stages (built) into lo and
// up: a dropped bound is ±infinity, a kept one the view's own.
void lopro_relaxed_bounds(const lopro &lp, std::vector<double> &lo, std::vector<double> &up);

// a_rj of the view (0 when absent); logical n + i is +e_i.
double lopro_entry(const lopro &lp, int32_t r, int32_t j);

// The switch point of lopro::pivot_row: the largest ρ count for which its
// products go row-wise, over ncols listed columns (npiece of them pieces)
// of which nbasic are basic. With P the pieces, S the identity columns
// (logicals and slack prefix), nnz the entries of the view, D = ncols +
// npiece − P, G = D − nbasic, E = min(1, 4(ncols − S − P)/(ntot − S − P)),
// c̄ = (nnz − S)/(ntot − S) and r̄ = (nnz − S)/m it is
// ⌊G(1 + (5c̄ + 2)G/D) / (E(2 + 5r̄))⌋, 0 without rows or G ≤ 0.
int64_t lopro_pivot_row_hint(sysenvt *sys, const lopro &lp, int32_t ncols, int32_t npiece,
                             int32_t nbasic);

#endif
