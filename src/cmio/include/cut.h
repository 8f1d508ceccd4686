// Cuts and cut pools of the mixed-integer optimizer.
//
// A cut is one inequality sum a_j x_j <= up over the optimizer's variables,
// valid for every integer solution of the problem (never only for a node's
// box). One cut is shared by reference between the separator that found it,
// pools and cut lists; the last release frees it. Counts that several holders
// change are kept under the cut's own lock.
//
// A pool keeps cuts beyond the round that found them. It rejects a cut whose
// row hash (equal for rows that agree up to a positive factor) it or its
// parent already holds, and a pool without a parent ages its cuts: every
// aging step closes a period of checks, and cuts not found violated for more
// than the maximum age, or the lowest-ranked ones while the pool is over its
// size, leave it.
#ifndef ZOLMA_CMIO_CUT_H
#define ZOLMA_CMIO_CUT_H

#include <cstdint>
#include <mutex>
#include <vector>

#include <tsl/hopscotch_map.h>

#include "cmio/include/mioprob.h"
#include "cmio/include/presolve.h"

struct ZLMI_cut {
  std::vector<int32_t> ind;  // variable positions
  std::vector<double> val;   // coefficients
  double up = 0.0;           // right-hand side
  double norm = 0.0;         // Euclidean norm of the coefficients
  uint64_t hash = 0;
  int32_t family = -1;  // the separator family that found it (ZLMI_sepfamily_e)
  // 1 for a cut derived from the problem's rows alone, else one more than
  // the highest rank of the cut rows it was derived from.
  int32_t rank = 1;
  // The cut's row among the rows of the root relaxation (the problem's rows
  // first, then the root cut rows in their order); -1 while it is none.
  int32_t conid = -1;
  int64_t refs = 1;    // holders
  int64_t active = 0;  // holders that took their reference as active
  std::mutex lock;     // guards refs, active, violated and satisfied
  int64_t age = 0;
  int64_t totalchecks = 0;
  int64_t violated = 0;
  int64_t satisfied = 0;
};

// Makes a cut of the row sum val[k] x[ind[k]] <= up, with one reference for
// the caller; a ZLMI_res_e (1 when out of space).
int32_t ZLMI_cut_create(const int32_t *ind, const double *val, int32_t nz, double up,
                        ZLMI_cut **out);
// A new cut of the same row as source, with one reference for the caller
// and fresh counts; 1 when out of space.
int32_t ZLMI_cut_createcopy(const ZLMI_cut *source, ZLMI_cut **out);
void ZLMI_cut_addref(ZLMI_cut *cut, bool active);
// Drops one reference; the last one frees the cut and nulls the pointer.
void ZLMI_cut_release(ZLMI_cut **cut, bool active);
double ZLMI_cut_activity(const ZLMI_cut *cut, const double *x);
// max(a.x - up, 0) / max(|a|, 1e-9).
double ZLMI_cut_efficacy(const ZLMI_cut *cut, const double *x);
void ZLMI_cut_countviolated(ZLMI_cut *cut);
void ZLMI_cut_countsatisfied(ZLMI_cut *cut);
// Closes one aging period: the age counts the satisfied checks since the
// cut was last found violated.
void ZLMI_cut_agestep(ZLMI_cut *cut);
int64_t ZLMI_cut_getnumchecks(const ZLMI_cut *cut);
// The cut's row among the root relaxation's rows, -1 when it is none.
int32_t ZLMI_cut_getconid(const ZLMI_cut *cut);
// Whether the cut's row is basic or superbasic in the relaxation basis
// (statuses of the numvar variables, then of the row and cut slacks, as
// ZLMI_relaxbasis holds them): its slack is then basic or between its
// bounds. False for a cut that is no row or a basis without its slack.
bool ZLMI_cut_isbasic(const ZLMI_cut *cut, const std::vector<uint8_t> &basis, int32_t numvar);
// The hash of a row, equal for rows that agree up to a positive factor.
uint64_t ZLMI_row_hash(const int32_t *ind, const double *val, int32_t nz, double up);
// |a.b| / (|a| |b|) of two cuts, 0 when the product is 0; dense holds the
// coefficients of b by position (zero elsewhere).
double ZLMI_cut_parallelism(const ZLMI_cut *a, const double *dense, double normb);

// Rewrites the cut's row in the variables of the problem that the presolve
// records stack[first..] made of the one it was found in (ZLMI_con_crush):
// substituted variables are replaced by their equations, and the norm and
// hash are recomputed. The cut keeps its counts. expressible turns false,
// the cut unchanged, when the row names a merged variable or comes out
// without coefficients; 1 when out of space. Only for a cut no other holder
// reads meanwhile (a pool's between two searches).
int32_t ZLMI_cut_renewrow(ZLMI_cut *cut, const std::vector<ZLMI_presolve_record> &stack,
                          size_t first, int32_t numvar, ZLMI_presolve_crushwork *work,
                          bool *expressible);

// A list of cut references (a node's cuts, a candidate list).
struct ZLMI_cutlist {
  std::vector<ZLMI_cut *> cuts;
  bool active = false;  // whether the references are active ones
  ZLMI_cutlist() = default;
  explicit ZLMI_cutlist(bool act) : active(act) {}
  ~ZLMI_cutlist();
  ZLMI_cutlist(const ZLMI_cutlist &) = delete;
  ZLMI_cutlist &operator=(const ZLMI_cutlist &) = delete;
  // Appends the cut with a new reference; 1 when out of space.
  int32_t add(ZLMI_cut *cut);
  // Appends the cut, taking over the caller's reference.
  int32_t take(ZLMI_cut *cut);
  void clear();
  int32_t size() const { return static_cast<int32_t>(cuts.size()); }
  int32_t find(const ZLMI_cut *cut) const;
};

// Appends the rows sum a x <= up of the list's cuts, in list order, to the
// problem as linear rows and rebuilds its columns; 0 for an empty list, 1
// when out of space (the problem then holds its former rows). Every cut of
// the list is appended: a cut is never a row of the problem itself, only
// of the root relaxation (its conid numbers it there, after the problem's
// rows), so a test that left out cuts holding a conid would drop exactly
// the root cut rows that a restart hands over to its new problem.
int32_t ZLMI_cutlist_addrows(const ZLMI_cutlist &list, ZLMI_prob *prob);

struct ZLMI_cutpool {
  ZLMI_cutpool *parent = nullptr;
  std::vector<ZLMI_cut *> cuts;
  tsl::hopscotch_map<uint64_t, ZLMI_cut *> map;
  int32_t maxcuts = -1, maxage = -1, minchecks = -1;
  bool duplicates = true;  // duplicate detection on
};

void ZLMI_cutpool_init(ZLMI_cutpool *pool, ZLMI_cutpool *parent, int32_t maxcuts, int32_t maxage,
                       int32_t minchecks, bool duplicates);
void ZLMI_cutpool_destroy(ZLMI_cutpool *pool);
// Own cuts plus the parent's; chain indices count the parent's first.
int32_t ZLMI_cutpool_getsize(const ZLMI_cutpool *pool);
ZLMI_cut *ZLMI_cutpool_get(const ZLMI_cutpool *pool, int32_t i);
// 1 when the cut is no duplicate of the pool or its parent (and is then
// registered in the pool's map), else 0.
int32_t ZLMI_cutpool_accept(ZLMI_cutpool *pool, ZLMI_cut *cut);
// Stores the cut unless it is a duplicate; 1 when out of space.
int32_t ZLMI_cutpool_add(ZLMI_cutpool *pool, ZLMI_cut *cut);
void ZLMI_cutpool_remove(ZLMI_cutpool *pool, int32_t i);
// Appends to the list every cut of the chain whose efficacy at x exceeds e
// and which the node list does not hold, counting checks; 1 when out of space.
int32_t ZLMI_cutpool_getcandidates(ZLMI_cutpool *pool, const double *x, double e,
                                   const ZLMI_cutlist *node, ZLMI_cutlist *list);
// Appends to the list the cuts of the chain that x violates by more than t
// (a.x - up > t) and that the list does not hold yet, the most efficacious
// first, at most limit of them (-1: all); no counts change. 1 when out of
// space.
int32_t ZLMI_cutpool_addviolated(const ZLMI_cutpool *pool, const double *x, double t, int32_t limit,
                                 ZLMI_cutlist *list);
// Moves the pool's own cuts into its parent, those the parent does not hold
// by hash (the others are released); the pool's map is emptied. 1 when out
// of space, with the cuts not yet moved left in the pool.
int32_t ZLMI_cutpool_flush(ZLMI_cutpool *pool);
// Rebuilds the map of a pool's own cuts after a new presolve: each cut is
// rewritten by the records stack[first..] (none when first is at the end)
// into the variables of the presolved problem, with numvar variables, and
// leaves the pool when it cannot be, or when its new hash is one the pool
// (or its parent) already holds. 1 when out of space.
int32_t ZLMI_cutpool_renew(ZLMI_cutpool *pool, const std::vector<ZLMI_presolve_record> &stack,
                           size_t first, int32_t numvar);
// Flushes a pool with a parent into the parent and renews the parent
// (ZLMI_cutpool_renew): afterwards the parent holds each expressible row
// once. 1 when out of space.
int32_t ZLMI_cutpool_maintain(ZLMI_cutpool *pool, const std::vector<ZLMI_presolve_record> &stack,
                              size_t first, int32_t numvar);
// The order of aging: negative when a ranks before b (active cuts first,
// then the younger, then the shorter), positive after, 0 for ties.
int32_t ZLMI_cutpool_agecompare(const ZLMI_cut *a, const ZLMI_cut *b);
// One aging period of a pool without a parent.
void ZLMI_cutpool_age(ZLMI_cutpool *pool);

#endif
