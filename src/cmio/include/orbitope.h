// Orbitopes: matrices of variables inside one symmetry component whose
// columns the component's generators permute. A record holds the matrix in
// component-local variable indices, its kind (how the problem's set-packing
// and set-partitioning rows cover its rows), and for the propagated kinds a
// snapshot of the bounds its variables had when it was classified.
#ifndef ZOLMA_CMIO_ORBITOPE_H
#define ZOLMA_CMIO_ORBITOPE_H

#include <cstdint>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"

struct ZLMI_symmetry;
struct ZLMI_symcomponent;

enum : int32_t {
  ZLMI_ORBITOPE_NONE = 0,
  ZLMI_ORBITOPE_STATIC_PARTITIONING = 1,
  ZLMI_ORBITOPE_STATIC_PACKING = 2,
  ZLMI_ORBITOPE_LEXICOGRAPHIC = 3,
  ZLMI_ORBITOPE_PARTITIONING = 4,
  ZLMI_ORBITOPE_PACKING = 5,
};

struct ZLMI_orbitope {
  int32_t rows = 0;
  int32_t cols = 0;
  // rows*cols component-local variable indices, column-major: entry (i, j)
  // at i + rows*j.
  std::vector<int32_t> matrix;
  int32_t id = -1;  // stamp in the symmetry record's membership arrays
  ZLMI_symmetry *sym = nullptr;
  ZLMI_symcomponent *component = nullptr;
  char registered = 0;
  int32_t kind = ZLMI_ORBITOPE_NONE;
  std::vector<int32_t> partrows;  // rows covered by a set-partitioning row, increasing
  std::vector<int32_t> packrows;  // rows covered by a packing or partitioning row, increasing
  std::vector<double> savedlb, savedub;  // bounds at classification, layout of matrix
};

// The bounds an orbitope reads and tightens: a job's node bounds (or the
// problem's) by variable id, the integrality of each variable id, and a
// hook told of every bound written (the job marks the component touched
// and raises its bound events there). A non-zero ZLMI_res_e from the hook
// ends the operation and is returned.
struct ZLMI_orbitopebounds {
  double *lb = nullptr, *ub = nullptr;
  const char *isint = nullptr;
  int32_t (*changed)(void *data, int32_t var, bool islower, double value) = nullptr;
  void *data = nullptr;
};

// A record of rows x cols with a zero matrix, kind none, unregistered and
// a fresh id (ids count per thread, so the orbitopes one detection makes
// carry distinct stamps).
void ZLMI_orbitope_init(ZLMI_orbitope *o, int32_t rows, int32_t cols);
void ZLMI_orbitope_destroy(ZLMI_orbitope *o);
// Destroys the records [first, last).
void ZLMI_orbitope_destroyrange(ZLMI_orbitope *first, ZLMI_orbitope *last);

bool ZLMI_orbitope_isnone(const ZLMI_orbitope &o);
bool ZLMI_orbitope_isstatic(const ZLMI_orbitope &o);      // kinds 1 and 2, fixed once in presolve
bool ZLMI_orbitope_ispropagated(const ZLMI_orbitope &o);  // kinds 3 to 5, propagated at nodes

// Finds orbitopes among the generators of one component: perms are forward
// permutations of the component's n elements, each an involution with
// exactly r >= 1 two-cycles. Generators that swap adjacent columns of one
// matrix, chained column by column, give an orbitope of r rows; anything
// else (two pairs of one row in a generator, a pair inside one row or one
// chain, a branching chain) ends the detection with nothing found. Found
// records (kind none, unregistered) are appended to list. A ZLMI_res_e: 0,
// also when nothing is found, or ZLMI_RES_ERR_SPACE.
int32_t ZLMI_orbitope_detect(const std::vector<const int32_t *> &perms, int32_t r, int32_t n,
                             std::vector<ZLMI_orbitope> *list);

// Registers the orbitope, classifies its rows by the problem's set-packing
// rows and chooses its kind; kinds 3 to 5 take a snapshot of the problem's
// bounds. rowscollected and collected are shared by the calls of one
// detection run: the set-packing rows (all entries binary with coefficient
// 1, upper side 1) are collected on the first call that needs them.
int32_t ZLMI_orbitope_setup(ZLMI_orbitope *o, const ZLMI_settings &s, const ZLMI_prob &p,
                            bool *rowscollected, std::vector<int32_t> *collected,
                            ZLMI_symmetry *sym, ZLMI_symcomponent *component);

// Writes the orbitope's id and row of each of its variables into the
// record's membership arrays (made, all -1, on the first registration).
int32_t ZLMI_orbitope_register(ZLMI_orbitope *o, ZLMI_symmetry *sym, ZLMI_symcomponent *component);
// Takes the orbitope's entries out of the membership arrays again.
void ZLMI_orbitope_unregister(ZLMI_orbitope *o);

// Fills packrows (orbitope rows whose variables all lie in one set-packing
// or set-partitioning row of the problem) and partrows (rows that are
// exactly the variables of a set-partitioning row), increasing. The
// orbitope must be registered.
void ZLMI_orbitope_classifyrows(ZLMI_orbitope *o, const ZLMI_settings &s, const ZLMI_prob &p,
                                const std::vector<int32_t> &collected);

// Snapshot of the variables' bounds, in the layout of matrix.
void ZLMI_orbitope_savebounds(ZLMI_orbitope *o, const double *lb, const double *ub);
// Writes the snapshot back, row by row, lower bound before upper bound;
// the first error of the hook.
int32_t ZLMI_orbitope_restorebounds(const ZLMI_orbitope &o, const ZLMI_orbitopebounds &b);

// The static fixings of a packing or partitioning orbitope: in packing row
// p (p-th of packrows, or of partrows when there is one) the columns after
// p go to fixzero; with partitioning rows the first one's column 0 goes to
// fixone. Variable ids; ZLMI_RES_ERR_SPACE when the arrays cannot grow.
int32_t ZLMI_orbitope_getfixings(const ZLMI_orbitope &o, std::vector<int32_t> *fixzero,
                                 std::vector<int32_t> *fixone);

// Node propagation of kinds 3 to 5 (any other kind answers
// ZLMI_RES_ERR_MIO_INTERNAL). path holds the variable ids branched on from
// the current node up to the root's child. Tightens bounds so that the
// columns stay in non-increasing lexicographic order (kind 3: over the
// branched rows in branching order; kinds 4 and 5: over the partitioning or
// packing rows, a staircase of their ones), and sets *infeasible when no
// such assignment lies inside the bounds. A ZLMI_res_e: 0 or the hook's.
int32_t ZLMI_orbitope_propagate(const ZLMI_orbitope &o, const ZLMI_settings &s,
                                const ZLMI_orbitopebounds &b, const std::vector<int32_t> &path,
                                char *infeasible);
int32_t ZLMI_orbitope_proplex(const ZLMI_orbitope &o, const ZLMI_settings &s,
                              const ZLMI_orbitopebounds &b, const std::vector<int32_t> &path,
                              char *infeasible);
int32_t ZLMI_orbitope_proppartitioning(const ZLMI_orbitope &o, const ZLMI_orbitopebounds &b,
                                       char *infeasible);
int32_t ZLMI_orbitope_proppacking(const ZLMI_orbitope &o, const ZLMI_orbitopebounds &b,
                                  char *infeasible);
// The lexicographically smallest (largest) column vectors over the rows L
// inside the bounds with every column at least the next (at most the
// previous) one, column-major into out (cols x L.size()); crit receives per
// column the position at which a continuous entry counts as strictly
// larger (smaller) though equal, -1 for none. 1 when no such vectors
// exist, else 0.
int32_t ZLMI_orbitope_lexmin(const ZLMI_orbitope &o, const ZLMI_settings &s,
                             const std::vector<int32_t> &L, const ZLMI_orbitopebounds &b,
                             std::vector<double> *out, std::vector<int32_t> *crit);
int32_t ZLMI_orbitope_lexmax(const ZLMI_orbitope &o, const ZLMI_settings &s,
                             const std::vector<int32_t> &L, const ZLMI_orbitopebounds &b,
                             std::vector<double> *out, std::vector<int32_t> *crit);

// Sets the component reference of each of the component's orbitopes to the
// component, after the component record has moved.
void ZLMI_orbitope_rebind(ZLMI_symcomponent *component);

// Orbitope detection for every component whose generators are involutions
// with one common number of two-cycles, then setup of each found orbitope;
// with drop, orbitopes of kind none are removed. Marks the components that
// keep a propagated orbitope. Nothing when the record's orbitope level is
// not positive. A ZLMI_res_e.
int32_t ZLMI_symmetry_findorbitopes(ZLMI_symmetry *sym, const ZLMI_settings &s, const ZLMI_prob &p,
                                    bool drop);

// Drops component k of the record with its orbitopes (unregistered and
// destroyed) and clears its variables' component entries; the last
// component takes its place.
void ZLMI_symmetry_dropcomponent(ZLMI_symmetry *sym, size_t k);
// Appends the static fixings of every orbitope of kind 1 or 2 (variable
// ids to fix at 1 and at 0) and drops the components that held one, with
// all their orbitopes. A ZLMI_res_e.
int32_t ZLMI_symmetry_getstaticfixings(ZLMI_symmetry *sym, std::vector<int32_t> *fixone,
                                       std::vector<int32_t> *fixzero);

#endif
