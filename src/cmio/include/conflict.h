// Learned rows of branch and bound: rows derived from infeasible or cut-off
// nodes that hold for every solution better than the incumbent, kept in a
// conflict store whose rows bound propagation uses at every later node (the
// relaxations leave them out).
//
// Three kinds of rows, each with its own cap:
//  - dual-ray rows (kind 0, cap 100): an infeasible relaxation's dual
//    multipliers aggregate the rows into one that no point within the
//    node's bounds meets;
//  - cutoff rows (kind 1, cap 75): a cut-off relaxation's duals and the
//    objective give a row every improving solution meets;
//  - propagation-conflict rows (kind 2, cap 1000, one per row key): when
//    propagation proves a node infeasible, resolution over the rows that
//    made the bound changes (reasons of integer variables strengthened by
//    mixed-integer rounding) turns the conflicting row into one built from
//    rows and global bounds alone.
// Every derived row is a nonnegative combination of valid rows, rounded
// validly and relaxed with global bounds only, so it cuts off no solution.
//
// A row whose age (nodes since it last tightened a bound) passes the age
// limit leaves the store, and a kind whose rows rarely tighten anything is
// switched off by the strike rule (ZLMI_conflictstore_judge).
#ifndef ZOLMA_CMIO_CONFLICT_H
#define ZOLMA_CMIO_CONFLICT_H

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"

struct ZLMI_cut;

enum ZLMI_conflictkind_e : int32_t {
  ZLMI_CONFLICT_DUALRAY = 0,
  ZLMI_CONFLICT_CUTOFF = 1,
  ZLMI_CONFLICT_PROPAGATION = 2,
};

// A sparse row lo <= sum val[k] x[ind[k]] <= up (either side may be infinite).
struct ZLMI_conflictrow {
  std::vector<int32_t> ind;
  std::vector<double> val;
  double lo, up;
};

// The history of bound changes that conflict analysis walks back through,
// kept from the events of a box (ZLMI_propbox) while attached to it: each
// bound change an entry (ZLMI_conflictentry) with no reason, given its
// reason row by the domain-reduction event that follows it, and the row
// and variable of a propagation conflict. Rows are numbered as in the
// box's own trail (the event's row plus the box's row offset), so the
// history reads as that trail does (ZLMI_conflict_analyze). The handlers
// live in the record: it must stay in place while attached.
using ZLMI_conflictentry = ZLMI_propentry;
struct ZLMI_conflicthist {
  ZLMI_proptrail trail;
  const double *lb = nullptr, *ub = nullptr;  // the box's bounds
  int32_t rowoffset = 0;
  ZLMI_eventdispatcher *dispatcher = nullptr;  // while attached
  ZLMI_eventhandler handlers[3];               // bound change, reduction, conflict
};

// The handlers, with the history as user data: a bound event (types 4, 5)
// appends {variable, old bound, present bound, lower, no reason}; a
// domain reduction (2) gives the newest entry its row; a conflict (3)
// records its row and variable. 0, or 1 when out of space.
int32_t ZLMI_conflict_onboundchange(void *user, const ZLMI_event *ev);
int32_t ZLMI_conflict_onreduction(void *user, const ZLMI_event *ev);
int32_t ZLMI_conflict_onconflict(void *user, const ZLMI_event *ev);
// Subscribes the three handlers, "Var bound modified conflict analysis
// event handler" (types 4 and 5), "Domprop reduction event handler" (2)
// and "Domprop conflict event handler" (3), to the box's dispatcher; the
// history then reads the box's bounds. 1 when out of space, nothing then
// subscribed.
int32_t ZLMI_conflicthist_attach(ZLMI_conflicthist *hist, ZLMI_propbox *box);
// Unsubscribes the handlers; an unattached history changes nothing.
void ZLMI_conflicthist_detach(ZLMI_conflicthist *hist);

struct ZLMI_conflictstore {
  std::vector<ZLMI_conflictrow> rows;
  std::vector<int32_t> kind;
  std::vector<int64_t> age, passes;
  std::vector<double> score;  // reduction score (ZLMI_conflictstore_record)
  std::vector<uint64_t> key;
  std::unordered_map<uint64_t, int32_t> keymap;  // kind 2 rows by key
  // The rows as a problem over the optimizer's variables (for propagation),
  // made by ZLMI_conflictstore_compile; row r of it is rows[r].
  ZLMI_prob compiled;
  bool dirty = true;
  // Passes and scores of the rows removed so far, per kind, and the strikes
  // of the switch-off rule.
  int64_t removedcalls[3] = {0, 0, 0};
  double removedscore[3] = {0.0, 0.0, 0.0};
  int32_t strikes[3] = {0, 0, 0};
  ZLMI_conflicthist history;
};

// Empties the history: no entries, no conflict row or variable.
void ZLMI_conflictstore_resethistory(ZLMI_conflictstore *store);

// A new empty store in *out for a problem's variables, and its end (the
// history detached; a null store is ignored, *store nulled). 1 when out of
// space.
int32_t ZLMI_conflictstore_create(const ZLMI_prob &prob, ZLMI_conflictstore **out);
void ZLMI_conflictstore_free(ZLMI_conflictstore **store);
// Empties the store for a problem's variables.
void ZLMI_conflictstore_init(ZLMI_conflictstore *store, const ZLMI_prob &prob);
int32_t ZLMI_conflictstore_getnumrows(const ZLMI_conflictstore &store);
// Empties the store for a problem's new variables (a restart) and keeps
// the figures of the switch-off rule: the passes and scores of the rows it
// held join the removed figures, and the strikes stay.
void ZLMI_conflictstore_clearrows(ZLMI_conflictstore *store, const ZLMI_prob &prob);
// The row's key: a hash of its sides, indices and coefficients.
uint64_t ZLMI_conflictrow_hash(const ZLMI_conflictrow &row);
// The acceptance test of a new row: rejected when its largest coefficient
// exceeds 1e8 times its smallest; a row of one nonzero is not stored but
// tightens the global bounds glb, gub when it implies a bound better by
// more than the minimum bound change (tightened counts those). An empty
// row is rejected. Answers whether the row goes to the store.
bool ZLMI_conflict_acceptrow(const ZLMI_settings &s, const ZLMI_prob &prob,
                             const ZLMI_conflictrow &row, double *glb, double *gub,
                             int64_t *tightened);
// Adds a row of a kind at age 0; a kind 2 row whose key is present
// replaces nothing and is dropped (answers false).
bool ZLMI_conflictstore_addrow(ZLMI_conflictstore *store, ZLMI_conflictrow row, int32_t kind);
// While the kind holds more than cap rows, removes its oldest row (the
// first on ties), its passes and score going to the removed figures.
void ZLMI_conflictstore_trim(ZLMI_conflictstore *store, int32_t kind, int32_t cap);
// Removes the rows older than their kind's age limit.
void ZLMI_conflictstore_purgeold(ZLMI_conflictstore *store, const ZLMI_settings &s);
// Removes all rows of a kind.
void ZLMI_conflictstore_removekind(ZLMI_conflictstore *store, int32_t kind);
// Removes all propagation-conflict rows (kind 2), their passes and scores
// going to the removed figures.
void ZLMI_conflictstore_removepropagation(ZLMI_conflictstore *store);
// Adds the passes and scores of the rows held, per kind, to calls and
// score.
void ZLMI_conflictstore_sumstats(const ZLMI_conflictstore &store, int64_t calls[3],
                                 double score[3]);
// The order of rows a and b of the store when only the best are kept:
// the younger first, then the higher score per pass (+inf for a row never
// passed); false on a tie.
bool ZLMI_conflict_rowcompare(const ZLMI_conflictstore &store, int32_t a, int32_t b);
// A learned row copied out of a store with its figures, for the optimizer
// to gather the rows worth keeping (a restart's kept rows).
struct ZLMI_conflictexport {
  ZLMI_conflictrow row;
  int64_t age = 0, passes = 0;
  double score = 0.0;
  uint64_t key = 0;
};

// The caps of the three kinds (ZLMI_conflictkind_e): 100, 75 and 1000.
int32_t ZLMI_conflict_cap(int32_t kind);
// Appends copies of the store's rows of each kind whose out[kind] is given
// (null skips the kind), in the store's order. With usefulonly a row is
// copied only when it never took part in a propagation pass or its score
// is not 0. A propagation-conflict row is copied only when its key is not
// yet in keyset (shared by the stores of one gathering; may be null), and
// its key then joins it. A ZLMI_res_e.
int32_t ZLMI_conflictstore_export(const ZLMI_conflictstore &store,
                                  std::vector<ZLMI_conflictexport> *out[3],
                                  std::unordered_set<uint64_t> *keyset, bool usefulonly);
// The order of ZLMI_conflict_rowcompare on exported rows.
bool ZLMI_conflict_exportcompare(const ZLMI_conflictexport &a, const ZLMI_conflictexport &b);
// Each given gathered array above its kind's cap is heap-sorted by the
// order of ZLMI_conflict_exportcompare and cut to the cap.
void ZLMI_conflict_trimexport(std::vector<ZLMI_conflictexport> *out[3]);
// Hands the store a batch of rows with their kinds (kinds[k] for rows[k]),
// each added as by ZLMI_conflictstore_addrow; *added, when given, counts
// the rows the store took. A ZLMI_res_e.
int32_t ZLMI_conflictstore_addrows(ZLMI_conflictstore *store, std::vector<ZLMI_conflictrow> rows,
                                   const std::vector<int32_t> &kinds, int32_t *added);

// Builds the compiled problem when rows changed since.
void ZLMI_conflictstore_compile(ZLMI_conflictstore *store, const ZLMI_prob &prob);
// Counts the propagation passes of nodes for every row; rows listed in
// reduced (rows of the compiled problem, once per node whose propagation
// they tightened a bound in) are young again and score the number of
// variables over their nonzeros for each such node.
void ZLMI_conflictstore_record(ZLMI_conflictstore *store, int64_t nodes,
                               const std::vector<int32_t> &reduced);
// The switch-off rule for the kinds whose analysis is on (on[kind]): with
// more than 1000 passes (held and removed rows), a score per pass below 0.1
// is a strike (two below 0.05, three below 0.025), one of at least 0.1
// clears them; a kind reaching its limit (negative: never) is switched off
// (on[kind] = false) and its rows removed.
void ZLMI_conflictstore_judge(ZLMI_conflictstore *store, const ZLMI_settings &s, bool on[3]);

// Conflict analysis of a propagation conflict recorded in trail (bound
// changes of the node with their reason rows: rows of prob, then rows of
// the compiled store from prob.numcon on). lb, ub are the bounds when
// propagation failed, glb, gub the global bounds. A conflicting row that
// neither of its sides shows violated (it emptied the domain of the
// conflict variable by rounding between its two sides) starts from the
// lower bound it implies for that variable at its upper bound; without a
// conflict variable or both sides there is no row. Answers whether a row
// resulted.
bool ZLMI_conflict_analyze(const ZLMI_prob &prob, const ZLMI_prob &storerows,
                           const ZLMI_settings &s, const double *glb, const double *gub,
                           const double *lb, const double *ub, const ZLMI_proptrail &trail,
                           ZLMI_conflictrow *out);

// Dual-ray analysis: y holds multipliers of prob's rows and then, when
// given, of the cut rows sum a x <= up of the relaxation in its order (cuts
// hold for every integer solution, so they join the sum like rows; entries
// that do not match the cut rows in number are ignored, and so are the cut
// rows then), the certificate of an infeasible relaxation
// (infeasible) or the duals of one whose bound reached cutoff. The row
// sum_i y_i a_i x >= sum_i y_i b_i (b_i the lower bound for y_i > 0, the
// upper for y_i < 0), less the objective in the cutoff case, with small
// terms relaxed by the global bounds and dense rows sparsified by bounds
// the node left at their global values, then strengthened by rounding
// (ZLMI_conflict_strengthen) when that gives a row. Answers whether a row resulted
// that the node's bounds lb, ub violate.
bool ZLMI_conflict_dualray(const ZLMI_prob &prob, const ZLMI_settings &s, const double *glb,
                           const double *gub, const double *lb, const double *ub,
                           const std::vector<double> &y, bool infeasible, double cutoff,
                           ZLMI_conflictrow *out,
                           const std::vector<const ZLMI_cut *> *cuts = nullptr);

// Mixed-integer rounding of a dual-ray row sum val x >= lo over variables
// shifted to or complemented against their global bounds (chosen by the
// node's bounds lb, ub); answers whether it gave a row at least as violated
// at the point of the chosen bounds (in out).
bool ZLMI_conflict_strengthen(const ZLMI_prob &prob, const ZLMI_settings &s, const double *glb,
                              const double *gub, const double *lb, const double *ub,
                              const ZLMI_conflictrow &row, ZLMI_conflictrow *out);

#endif
