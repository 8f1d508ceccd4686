// Sparse products of the simplex engine: the pivot row α = −ρᵀA over the
// nonbasic columns of a view, for a row ρ of the basis inverse.
//
// Two products compute it. The row-wise product visits only the rows listed
// in ρ through the view's row-wise copy; the column-wise product takes a dot
// product with every nonbasic column, with short-cut loops over runs of
// one- and two-entry columns. The switch point between them (the largest
// ρ count for which the row-wise product is cheaper, "maxsparsexnz") comes
// from a cost model evaluated once per state.
//
// Inputs: ρ as a count, a list of rows and a dense value array indexed by
// row (zero where not listed). Outputs: a count, a list of columns and a
// value array; the arrays must hold one entry per column, since the dense
// branch of the row-wise product accumulates in the value array indexed by
// column before it compacts. A value v is output only when |v| ≥ 1e-80 (a
// NaN is output) and its column is not left out (a basic column, status
// bit 4; for the group form a group whose byte is set).
//
// Every kernel adds fixed tick amounts per element it handles to a tick
// counter; they allocate nothing (the position map of the row-wise product
// is the caller's, handed in zero and returned zero).
#ifndef ZOLMA_SIMNG_IMPORT_SPARSEMAT_H
#define ZOLMA_SIMNG_IMPORT_SPARSEMAT_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct sysenvt;

// Values below this magnitude are not output.
constexpr double SPARSEMAT_DROP = 1e-80;

// One part of a row-wise copy: for row i its entries rbeg[i] .. rbeg[i+1]-1
// give the column (or group) index and the value. When given, cols lists
// in increasing order ncols columns that hold every entry of the part (the
// ordinary columns of a copy split by groups), so that a product over the
// columns as a whole sweeps only those.
struct sparsemat_rows {
  int32_t m = 0;
  const int64_t *rbeg = nullptr;
  const int32_t *ridx = nullptr;
  const double *rval = nullptr;
  const int32_t *cols = nullptr;
  int32_t ncols = 0;
};

// A copy of rows of a row-wise copy (row i: the count[i] entries from
// start[i] of idx / val) that keeps in front the entries of the units
// outside a set: row i's entries start at beg[i], and its first front[i]
// entries are those of units outside the set, the others those of its
// members. A unit joins or leaves the set in time linear in its entries:
// each of them trades places with the last entry of its row's front, or
// the first one behind it, so the order within either part is not kept.
// Kept for the basic columns, it lets the dense accumulation of a pivot
// row pass over the entries of columns the row leaves out anyway (on the
// dual of fit2p about half of the entries it summed).
//
// The set is the owner's record, kept through join and leave (exchange
// after a basis exchange): the products that read the copy first let every
// member leave that no longer belongs (settle), so that a unit outside the
// set never lacks entries; a unit that belongs but did not join only costs
// its entries' work. The owner resets the copy when its rows change.
struct sparsemat_splitrows {
  // The products read the copy for a product whose rows' entries of
  // members (estimated by their share of all entries) are at least as many
  // as the members, whose settling costs about as much as passing over an
  // entry saves; they make it once the dense accumulations over at least
  // kMakeAbove entries per row summed kMakeAfter times its entries from the
  // plain rows: a short run would not repay its making.
  static constexpr int64_t kMakeAfter = 8, kMakeAbove = 2;
  bool ready = false;
  int64_t summed = 0;    // entries the dense products summed while not ready
  int64_t entries = -1;  // the rows' entries (-1: not counted yet)
  int64_t behind = 0;    // the members' entries
  int32_t m = 0, units = 0;
  std::vector<int64_t> beg;
  std::vector<int32_t> front;
  std::vector<int32_t> idx;
  std::vector<double> val;
  // Each unit's entries back to back from ubeg[u]: their rows, their
  // positions in idx / val, and per position the place of its entry there
  // (int32: rows of 2^31 entries or more are not copied, and the products
  // read them plain).
  std::vector<int64_t> ubeg;
  std::vector<int32_t> upos, slot, urow;
  // Per unit whether it is a member, and the members with each one's place
  // in the list (-1 for a unit outside).
  std::vector<uint8_t> member;
  std::vector<int32_t> members, place;

  // A copy of the rows over units units with no unit in the set (left not
  // ready for rows of 2^31 entries or more).
  void build(int32_t nrows, int32_t nunits, const int32_t *count, const int64_t *start,
             const int32_t *ridx, const double *rval);
  void build_rows(const sparsemat_rows &rows, int32_t nunits);
  void reset()
  {
    ready = false;
    summed = 0;
    entries = -1;
  }
  // Whether a dense product over touched entries of nrows rows, which hold
  // entries in all, makes the copy now (counting those that do not).
  bool make_now(int64_t touched, int32_t nrows)
  {
    if (touched < kMakeAbove * static_cast<int64_t>(nrows)) return false;
    summed += touched;
    return summed >= kMakeAfter * entries;
  }
  // Whether a dense product over touched entries reads the ready copy.
  bool worth(int64_t touched) const
  {
    const double share =
        entries > 0 ? static_cast<double>(behind) / static_cast<double>(entries) : 0.0;
    return static_cast<double>(touched) * share >= static_cast<double>(members.size());
  }
  // Unit u's entries behind (join) or into (leave) their rows' fronts; a
  // member joining, a unit outside leaving or a unit without entries does
  // nothing (such a unit is never a member).
  void join(int32_t u);
  void leave(int32_t u);
  // After a basis exchange (either index may be -1 or a unit the copy does
  // not hold): the leaving column leaves the set, the entering one joins.
  void exchange(int32_t leaving, int32_t entering)
  {
    if (!ready) return;
    if (leaving >= 0 && leaving < units) leave(leaving);
    if (entering >= 0 && entering < units) join(entering);
  }
  // The set made the units u with belongs(u), by a pass over every unit.
  template <class Belongs>
  void sync(Belongs belongs)
  {
    if (!ready) return;
    for (int32_t u = 0; u < units; ++u) {
      if (belongs(u))
        join(u);
      else
        leave(u);
    }
  }
  // Before a dense product over touched entries of nrows rows: builds the
  // copy once it pays (build(), then the set made by belongs) and says
  // whether the product reads it, settled, this time.
  template <class Build, class Belongs>
  bool take(int64_t touched, int32_t nrows, Build build, Belongs belongs)
  {
    if (!ready && make_now(touched, nrows)) {
      build();
      sync(belongs);
    }
    if (!ready || !worth(touched)) return false;
    settle(belongs);
    return true;
  }
  // Every member u without belongs(u) leaves the set. A settled set is
  // told by one pass without a branch per member.
  template <class Belongs>
  void settle(Belongs belongs)
  {
    const int32_t *list = members.data();
    const size_t count = members.size();
    bool stale = false;
    for (size_t k = 0; k < count; ++k) stale |= !belongs(list[k]);
    if (!stale) return;
    for (size_t k = 0; k < members.size();) {
      const int32_t u = members[k];
      if (belongs(u))
        ++k;
      else
        leave(u);  // the last member takes its place
    }
  }
};

// The column summary of a column-wise store: from firstcol on, the first
// idslack columns have the single entry −1 in rows 0, 1, ...; the snippet
// codes 2·length + flag split the columns from firstcol on into runs:
// flag 1 a run of consecutive columns with the same count below 3, flag 0
// a mixed run. When idslack > 0 the first code is the identity run.
struct sparsemat_colsummary {
  int32_t firstcol = 0;
  int32_t idslack = 0;
  int32_t numsnippet = 0;
  const int32_t *snippet = nullptr;
};

// Switch point of the ordinary product for m rows, n columns and z matrix
// entries, with valuesize bytes per value of ρ (8 for doubles, 16 for
// double-double): with κ(B) = max(B − 262144, 0)/B, u = max((7κ(valuesize·m)
// + 1)·z/n, 1) and the hint ⌊(u(n − m) + m − z/m) / ((7κ(4n) + 1)·2z/m)⌋ + 1;
// m when z ≤ 0. Below 0.1·m it prints the warning line "WARNING: suspicious
// maxsparsexnz: " when debuglog is set.
int64_t sparsemat_maxsparsexnz_trm(sysenvt *sys, bool debuglog, int32_t m, int32_t n, int64_t z,
                                   size_t valuesize);
// Switch point of the group product for p groups over P piece columns:
// as above with the expected nonbasic groups N = (1 − g)·p, g = m/(n + p − P).
int64_t sparsemat_maxsparsexnz_pwl(sysenvt *sys, bool debuglog, int32_t m, int32_t n, int32_t p,
                                   int32_t npwlcol, int64_t z, size_t valuesize);

// Prints label1 i1 label2 i2 label3 i3 label4 and the ratio (as "%.1f%%"
// of 100·ratio when ratio ≥ 0.001, else "%.0fppm" of 1e6·ratio), then
// label5.
void simng_print_ratio_line(sysenvt *sys, const char *label1, int64_t i1, const char *label2,
                            int64_t i2, const char *label3, int64_t i3, const char *label4,
                            double ratio, const char *label5);

// A greedy set of rows no two of which share a column: the rows in order
// of increasing length (the order array, m entries, receives it), each row
// still free is taken and every row that shares a column with it is struck
// out. bits (m/32 + 1 words) gets the selected rows, count their number and
// total their entries. cbeg (ncols + 1 starts) and cidx are the column-wise
// store, rows the row-wise copy of the same matrix.
void sparsemat_disjoint_rows(int32_t m, int32_t ncols, const int64_t *cbeg, const int32_t *cidx,
                             const sparsemat_rows &rows, int32_t *order, int32_t *bits,
                             int32_t *count, int64_t *total, int64_t &ticks);

// Row-wise products over ncols columns (groups). disjoint (or null) are the
// bits of a disjoint row set of rows; colsta the status bytes of the
// columns (a column with bit 4 is left out), grpmark the group bytes (a
// set byte leaves the group out). alist and aval hold ncols entries, map
// ncols int32 zeros, which it is returned with. The output is in
// first-seen order, with removals filled from the end, or in increasing
// column order when the listed rows have more entries than 0.3125·ncols
// (0.5625·ncols for double-double). With split (a copy of rows, its set
// the left-out columns or groups; made from rows once dense products did
// enough work, see sparsemat_splitrows::kMakeAfter), the dense
// accumulation settles the set and sums the rows' fronts only where that
// pays (sparsemat_splitrows::worth): the same output and ticks.
template <class R>
void sparsemat_rowwise_trm(int32_t ncols, const sparsemat_rows &rows, const int32_t *disjoint,
                           int32_t rhonz, const int32_t *rholist, const R *rho,
                           const uint8_t *colsta, int32_t *anz, int32_t *alist, R *aval,
                           int32_t *map, int64_t &ticks, sparsemat_splitrows *split = nullptr);
template <class R>
void sparsemat_rowwise_pwl(int32_t ngroups, const sparsemat_rows &rows, const int32_t *disjoint,
                           int32_t rhonz, const int32_t *rholist, const R *rho,
                           const uint8_t *grpmark, int32_t *anz, int32_t *alist, R *aval,
                           int32_t *map, int64_t &ticks, sparsemat_splitrows *split = nullptr);

// The row-combination kernels of the pivot-row products over len units
// (columns for the TRM form, piecewise-linear terms for the PWL form): for
// every listed row i of ρ (rhonz entries, rows rhoidx, values rhoval
// parallel to them) the entries start[i] .. start[i] + count[i] − 1 of the
// row-wise copy (idx: unit, val: value) contribute val·(−ρ_i) to their
// unit. A unit is output when the magnitude of its sum is at least tolzero
// (a NaN is output), it is not left out (TRM: excl byte with bit 4, a basic
// column; PWL: a nonzero excl byte, a term with a basic piece) and its
// mark byte is set. The forms:
//   - one row: its range in order;
//   - touched entries beyond 0.3125·len (0.5625·len in double-double): a
//     dense accumulation in acc (len values) and the units in increasing
//     index;
//   - all rows in the disjoint row set (bits, may be null): the ranges
//     concatenated; else merged through map (len int32, zero on entry and
//     again on exit), units in order of first appearance.
// The result (count outnz, units outidx, values outval) is written from the
// start of the arrays, which hold len entries (the dense form writes a
// unit's slot before it knows whether the unit passes). sys is not read,
// m only to make a split copy. Adds the form's fixed tick
// amounts per element to ticks. When units (nunits of them, increasing)
// lists every unit the ranges reach and tolzero is positive, the dense
// accumulation clears and reads acc at those units only (the same result
// and ticks; acc is left as it was elsewhere). With split (a copy of the
// ranges, its set the basic columns; made from them as in the row-wise
// product),
// the dense accumulation settles the set and sums the ranges' fronts only
// (the same result and ticks).
template <class R>
void sparsemat_rowcombine_trma(sysenvt *sys, int32_t len, int32_t m, const int32_t *count,
                               const int64_t *start, const int32_t *idx, const double *val,
                               const int32_t *disjoint, int32_t rhonz, const int32_t *rhoidx,
                               const R *rhoval, const uint8_t *excl, const uint8_t *mark,
                               double tolzero, int32_t *outnz, int32_t *outidx, R *outval,
                               int32_t *map, R *acc, int64_t &ticks, const int32_t *units = nullptr,
                               int32_t nunits = 0, sparsemat_splitrows *split = nullptr);
template <class R>
void sparsemat_rowcombine_pwla(sysenvt *sys, int32_t len, int32_t m, const int32_t *count,
                               const int64_t *start, const int32_t *idx, const double *val,
                               const int32_t *disjoint, int32_t rhonz, const int32_t *rhoidx,
                               const R *rhoval, const uint8_t *excl, const uint8_t *mark,
                               double tolzero, int32_t *outnz, int32_t *outidx, R *outval,
                               int32_t *map, R *acc, int64_t &ticks);

// A part of a view as the pivot-row products read it, by units (columns
// for the TRM part, piecewise-linear terms for the PWL part): the store
// (ptr and nz: the start and count of each unit's entries in subi, val),
// the row-wise copy the row ranges point into (ridx, rval), the disjoint
// row set (bits, may be null), the state of the row-wise copy (2 current;
// 1 asks for the column-wise form once and becomes 0), the entry count of
// the part for the hint model, the columns, term columns and entries of the
// whole view (basis_nnz among them) for the hint and the density rule, the
// drop tolerance and, when given, the units (increasing) that hold every
// entry of the row-wise copy, which the row-wise form hands to the kernel.
struct sparsemat_part {
  sysenvt *sys = nullptr;
  int32_t m = 0, n = 0;  // rows, units
  int32_t numvar = 0, numpwlvar = 0;
  int64_t numanz = 0, numanz_part = 0, basis_nnz = 0;
  const int64_t *ptr = nullptr;
  const int32_t *nz = nullptr, *subi = nullptr;
  const double *val = nullptr;
  const int32_t *ridx = nullptr;
  const double *rval = nullptr;
  const int32_t *disjoint = nullptr;
  int32_t rows_state = 0;
  double tolzero = SPARSEMAT_DROP;
  const int32_t *units = nullptr;
  int32_t nunits = 0;
  // A copy of the first ranges split by the basic columns, for the TRM
  // part's row-wise form (null: none; see sparsemat_rowcombine_trma).
  sparsemat_splitrows *split = nullptr;
};

// The pivot-row products −ρᵀa_u over the units of a list that are not left
// out (TRM: colsta with bit 4, a basic column; PWL: a nonzero pwlmark, a
// term with a basic piece): ρ as a sparse list (rhonz, rhoidx, rhoval) and
// dense (rhodense, m values). The list's first part (positions 0 .. l1 − 1)
// begins, in the TRM form, with s slack columns, consecutive from list[0]
// with one entry −1 each (the column of row i at position i when s = m),
// then runs (nruns lengths and kinds: 1 one entry per unit, 2 two, else
// each its own count) of consecutive units stored back to back and then
// single units; positions l1 .. lt − 1 are the tail. The row-wise form
// (while rhonz ≤ hint, the model value when hint is negative) combines the
// ranges 1 and 2 of ρ's rows (counts and starts into the row-wise copy, the
// slack entries left out) over the units whose mark is set; the column-wise
// form takes a dot product per unit (paired sums for the single units when
// they average more than 6 entries). The result, slack columns first, is
// written from the start of outidx / outval. map (n int32 zeros, given back
// zero) and acc (n values) are the row-wise form's scratch.
template <class R>
void sparsemat_vecmatmul_trma(sparsemat_part &part, int64_t &hint, const uint8_t *colsta,
                              int32_t rhonz, const int32_t *rhoidx, const R *rhoval,
                              const R *rhodense, int32_t *outnz, int32_t *outidx, R *outval,
                              int32_t lt, int32_t s, int32_t l1, const int32_t *list,
                              const uint8_t *marks, int32_t nruns, const int32_t *runlen,
                              const uint8_t *runkind, const int32_t *cnt1, const int64_t *start1,
                              const int32_t *cnt2, const int64_t *start2, int32_t *map, R *acc,
                              int64_t &ticks);
template <class R>
void sparsemat_vecmatmul_pwla(sparsemat_part &part, int64_t &hint, const uint8_t *pwlmark,
                              int32_t rhonz, const int32_t *rhoidx, const R *rhoval,
                              const R *rhodense, int32_t *outnz, int32_t *outidx, R *outval,
                              int32_t lt, int32_t l1, const int32_t *list, const uint8_t *marks,
                              int32_t nruns, const int32_t *runlen, const uint8_t *runkind,
                              const int32_t *cnt1, const int64_t *start1, const int32_t *cnt2,
                              const int64_t *start2, int32_t *map, R *acc, int64_t &ticks);

// Column-wise product over ncols columns of the store cbeg, cidx, cval with
// its summary; output in increasing column order.
template <class R>
void sparsemat_colwise_trm(int32_t ncols, const int64_t *cbeg, const int32_t *cidx,
                           const double *cval, const sparsemat_colsummary &sum, int32_t rhonz,
                           const int32_t *rholist, const R *rho, const uint8_t *colsta,
                           int32_t *anz, int32_t *alist, R *aval, int64_t &ticks);

// The column summary of a column-wise store (the snippet codes into
// snippet, at most ncols + 1 entries): identity-ordered slack prefix from
// column 0, then runs of at least 4 columns of equal count below 3 as
// homogeneous runs, the rest as mixed runs. Returns the number of codes.
int32_t sparsemat_analyse_columns(int32_t ncols, const int64_t *cbeg, const int32_t *cidx,
                                  const double *cval, int32_t *idslack, int32_t *snippet);

#endif
