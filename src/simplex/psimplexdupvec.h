// The merge and the distribution of the primal simplex's duplicate-vector
// feasibility run. Groups of items with equal (rescaled) columns, such as
// parallel columns or a constraint with its singleton columns, are merged
// into one representative whose bounds are the sums of the members'
// bounds; a feasible point of the merged problem is then spread back over
// the members within their own bounds.
//
// Items are numbered as in the classic simplex: below numcon a constraint,
// numcon + j variable j.
#ifndef ZOLMA_SIMPLEX_PSIMPLEXDUPVEC_H
#define ZOLMA_SIMPLEX_PSIMPLEXDUPVEC_H

#include <cstdint>

struct spmatt;
struct sysenvt;
struct simplexparamt;
struct simplexstatt;
struct simplexprobt;
struct simplexsolt;

// The duplicate-vector groups: group g holds the items
// member[begin[g]] to member[end[g] - 1].
struct simplex_dupgroups {
  int32_t members;
  int32_t groups;
  const int32_t *begin;
  const int32_t *end;
  const int32_t *member;
};

// Merges every group in place. The representative is the group's last
// constraint, else its first member when that is a variable (a group
// without one, or an empty group, is a failed internal check); every other
// variable member is fixed at zero. The representative's key and bounds
// become the sums of the members' finite bounds (RA, LO, UP or FR as both,
// only the lower, only the upper or neither side is finite for every
// member); a variable representative gets repmark 1 and starts at the sum
// of the members' start values (LO its lower bound, UP its upper, FX and RA
// the bound nearer zero, the upper on a tie, FR 0).
void psimplex_dupvecmerge(sysenvt *sys, int32_t numcon, const simplex_dupgroups *g, int32_t *bkc,
                          double *blc, double *buc, int32_t *bkx, double *blx, double *bux,
                          double *xx, double *repmark);

// Spreads the current values of every group (their sum, by the members'
// values in xc and xx) over its members in list order by the saved keys and
// bounds: a member goes to its lower bound while the members after it can
// still absorb the rest (an unbounded upper side among them, or the rest
// within tolx of their upper sum), else to its upper bound on the mirror
// test, else it takes the rest clipped into its bounds. When the
// representative was basic the first member taking the rest (the last one
// at the latest) becomes basic, later ones superbasic.
void psimplex_dupvecdistribute(sysenvt *sys, int32_t numcon, const simplex_dupgroups *g,
                               double tolx, const int32_t *bkc, const double *blc,
                               const double *buc, const int32_t *bkx, const double *blx,
                               const double *bux, int32_t *skc, int32_t *skx, double *xc,
                               double *xx);

// Chains of duplicate vectors of the store a (two or more members, in
// vector order): vectors whose entries, divided by the first one, agree in
// pattern and within tol. The primal simplex passes the matrix by columns,
// so that the vectors are the rows of its transpose, the parallel columns.
// head[0..count - 1] receives the first vector of each chain and next[j]
// the vector after j in its chain (numvar at a chain's end and for vectors
// in no chain); both hold numvar entries. Returns the count.
int32_t simplex_duplicaterows(const spmatt *a, int32_t numvar, double tol, int32_t *head,
                              int32_t *next);

// Rescales the columns (cbeg, cend, cval) so that the members of a group
// have equal columns: every column singleton that is not fixed and whose
// entry exceeds 1e-10 in magnitude gets the entry -1 (the column of a
// logical), and every later member of a chain (not fixed, not a singleton)
// becomes its head's column. Variable j then stands for x_j / g: its cost
// is multiplied by g and its bounds divided by it, a negative g exchanging
// the bounds and the keys LO and UP. list and factor (numvar entries)
// receive each scaled variable once with its whole factor g. Returns the
// number of scaled variables.
int32_t simplex_scale_columns(sysenvt *sys, int32_t numvar, const int64_t *cbeg,
                              const int64_t *cend, double *cval, double *c, int32_t *bkx,
                              double *blx, double *bux, int32_t chains, const int32_t *head,
                              const int32_t *next, int32_t *list, double *factor);

// A point of the rescaled problem in the variables as given: xx of each
// scaled variable times its factor, its status LO and UP exchanged for a
// negative factor.
void simplex_unscale_columns(int32_t count, const int32_t *list, const double *factor, int32_t *skx,
                             double *xx);

// The groups of the rescaled columns: first each constraint that is not an
// equality with its column singletons (not fixed, entry above 1e-10), then
// each chain with at least two members that are not fixed, none of them
// grouped yet (its fixed members left out). begin and end (one entry per
// group) and member (one per item) hold numcon + numvar entries each; g
// receives the counts and points into them.
void simplex_groups_build(int32_t numcon, int32_t numvar, const int64_t *cbeg, const int64_t *cend,
                          const int32_t *cidx, const double *cval, const int32_t *bkc,
                          const int32_t *bkx, int32_t chains, const int32_t *head,
                          const int32_t *next, int32_t *begin, int32_t *end, int32_t *member,
                          simplex_dupgroups *g);

// The duplicate-vector feasibility run of a cold start. On a copy of the
// problem the duplicate columns are found (simplex_duplicaterows), rescaled
// (simplex_scale_columns) and grouped (simplex_groups_build). Every group
// is merged into one item whose bounds are the sums of the members'
// (psimplex_dupvecmerge), and the merged problem without costs is solved
// by the main run. Its point (or, when it found none, the merged start:
// every constraint basic, each variable representative at its members'
// summed start values) is spread back over the members (psimplex_dupvecdistribute), unscaled, and
// written into sol's status keys and values, with the basic list of the keys in sol->basis (when
// given), as the start of a hot start of kind 4 of the main run on the problem as given. Returns 0
// when no group was found (nothing was run), else 2; a termination code of the merged run stays in
// stat->trmcode, and sol's statuses are 0. A shortage of memory sets stat->trmcode to 1.
int32_t psimplex_dupvecfeasible(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                                const simplexprobt *prob, simplexsolt *sol);

// The covered-row relaxation: a variable covers its rows in the increasing
// direction when its key is LO or FR and every entry lies in a free row, an
// UP row with a negative coefficient or a LO row with a positive one (so
// that increasing it only moves each row away from its bound), and in the
// decreasing direction by the mirrored test with key UP or FR. Variables
// are visited in order, each against the row keys as left by those before
// it; a covering variable (with at least one entry) frees its rows and is
// fixed (key FX) at its lower bound for the increasing direction, at its
// upper bound for the decreasing one, at 0 when free. When any variable was
// fixed, every cost is zeroed. Arrays are changed in place; cover[j]
// receives +1 or -1 for a fixed variable's direction, else 0. Returns the
// number of fixed variables.
int32_t simplex_fix_free_columns(int32_t numcon, int32_t numvar, const int64_t *begin,
                                 const int64_t *end, const int32_t *index, const double *value,
                                 int32_t *bkc, double *blc, double *buc, int32_t *bkx, double *blx,
                                 double *bux, double *cc, double *c, int32_t *cover);

// The undo of the relaxation on a point of the relaxed problem (xc = A xx):
// with the problem's own keys and bounds, each fixed variable in list order
// moves in its direction by the largest step that one of its rows needs to
// reach its bound (the row's violation over the coefficient's magnitude,
// over the rows whose coefficient has the helping sign), the activities
// follow, and the variable becomes superbasic.
void simplex_release_free_columns(int32_t numcon, int32_t numvar, const int64_t *begin,
                                  const int64_t *end, const int32_t *index, const double *value,
                                  const int32_t *bkc, const double *blc, const double *buc,
                                  const int32_t *cover, int32_t *skx, double *xc, double *xx);

// The covered-row feasibility run of a cold start: the relaxed problem
// (simplex_fix_free_columns) is solved without costs by the main run, and
// its point, undone by simplex_release_free_columns, is written into sol's
// status keys and values as the start of a hot start of the main run on the
// problem as given. Returns 0 when no variable covers its rows (nothing was
// run), 2 when the start was written, 1 when the relaxed run ended without
// one (its termination code stays in stat->trmcode); sol's statuses are 0.
// A shortage of memory sets stat->trmcode to 1.
int32_t psimplex_coveredrowsfeasible(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                                     const simplexprobt *prob, simplexsolt *sol);

#endif
