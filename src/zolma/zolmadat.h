// Problem data of a task behind the exported data functions: counts and
// capacities, the shared argument checks, the problem-class predicates, the
// bound, objective, quadratic-term, cone and matrix-variable accessors that
// the other subsystems read, and the operations that reshape every store of
// a family at once (quadratic-term packing, removal orders, dropping
// trailing items, emptying a task).
//
// The checks report through the reporter of their code and return it; the
// accessors do no checks (the caller guarantees valid indexes).
#ifndef ZOLMA_ZOLMA_ZOLMADAT_H
#define ZOLMA_ZOLMA_ZOLMADAT_H

#include <cstdint>

struct zlmtaskt;
struct sossm;

// ---- Counts and capacities ----------------------------------------------------------
int32_t zolmadat_getnumcon(const zlmtaskt *task);
int32_t zolmadat_getnumvar(const zlmtaskt *task);
int32_t zolmadat_getnumcone(const zlmtaskt *task);
int32_t zolmadat_getnumbarvar(const zlmtaskt *task);
int32_t zolmadat_getmaxnumcon(const zlmtaskt *task);
int32_t zolmadat_getmaxnumvar(const zlmtaskt *task);
int32_t zolmadat_getmaxnumcone(const zlmtaskt *task);
int32_t zolmadat_getmaxnumbarvar(const zlmtaskt *task);
int32_t zolmadat_getnumintvar(const zlmtaskt *task);
// The task's name; the empty text when none is stored.
const char *zolmadat_gettaskname(const zlmtaskt *task);

// ---- Argument checks (1203 / 1204 unless said otherwise) -------------------------------
int32_t zolmadat_checkvaridx(zlmtaskt *task, const char *name, int64_t j);
int32_t zolmadat_checkconidx(zlmtaskt *task, const char *name, int64_t i);
int32_t zolmadat_checkconeidx(zlmtaskt *task, const char *name, int64_t k);
int32_t zolmadat_checkbarvaridx(zlmtaskt *task, const char *name, int64_t j);
// Reports every bad element; the code of the last report, 0 when none.
int32_t zolmadat_checkconidxlist(zlmtaskt *task, int64_t n, const int32_t *list,
                                 const char *name);
// Stop at the first bad element.
int32_t zolmadat_checkvaridxlist(zlmtaskt *task, int64_t n, const int32_t *list,
                                 const char *name);
int32_t zolmadat_checkconeidxlist(zlmtaskt *task, int64_t n, const int32_t *list,
                                  const char *name);
// Range checks; with unique set also 1205 for an index met a second time.
int32_t zolmadat_checkvaridxset(zlmtaskt *task, int32_t unique, int64_t n, const char *name,
                                const int32_t *list);
int32_t zolmadat_checkbarvaridxset(zlmtaskt *task, int32_t unique, int64_t n, const char *name,
                                   const int32_t *list);
// Positions inside matrix variables: 0 <= sub[t] < barvardim[barvaridx[t]].
int32_t zolmadat_checkbarvarsubs(zlmtaskt *task, int64_t n, const int32_t *barvaridx,
                                 const char *name, const int32_t *sub);
// References to stored symmetric matrices of matrix variable j's dimension
// (3950 for another dimension).
int32_t zolmadat_checksymmatrefs(zlmtaskt *task, int32_t j, const char *name, int64_t n,
                                 const int64_t *refs);
// NaN: 1450, otherwise infinite: 1451; stops at the first.
int32_t zolmadat_checkdoubles(zlmtaskt *task, const char *name, int64_t n, const double *values);
// Matrix references and weights of a matrix-variable coefficient; every fault
// is reported and the last code returned.
int32_t zolmadat_checkbarfterms(zlmtaskt *task, int32_t j, int64_t n, const int64_t *termidx,
                                const double *termweight);
// Row list of the affine-expression matrix (counts, pointers, columns).
int32_t zolmadat_checkafefrowlist(zlmtaskt *task, int32_t unique, int64_t m, int32_t ncol,
                                  const char *countname, const int32_t *counts,
                                  const char *ptrname, const int64_t *ptrs, int64_t total,
                                  const char *colname, const int32_t *cols);

// ---- Predicates ----------------------------------------------------------------------
bool zolmadat_hasnoq(const zlmtaskt *task);
bool zolmadat_hasqcon(const zlmtaskt *task);
int64_t zolmadat_getnumqobjnz(const zlmtaskt *task);
bool zolmadat_hasconic(const zlmtaskt *task);
bool zolmadat_islinear(const zlmtaskt *task);
bool zolmadat_hasdjc(const zlmtaskt *task);
// 1501 reported when quadratic terms meet cones, matrix variables or ACCs.
int32_t zolmadat_checkmixedconicnl(zlmtaskt *task);
int32_t zolmadat_getobjsense(const zlmtaskt *task);
void zolmadat_setobjsense(zlmtaskt *task, int32_t sense);

// ---- Bounds ----------------------------------------------------------------------------
// Bounds as the optimizers see them, with IEEE infinities for missing sides
// and the midpoint for fixed ones; first and last are asserted in range.
void zolmadat_getconboundslice(zlmtaskt *task, int32_t first, int32_t last, double *lo,
                               double *up);
void zolmadat_getvarboundslice(zlmtaskt *task, int32_t first, int32_t last, double *lo,
                               double *up);
// Stores keys and values as given and resets the solution statuses.
int32_t zolmadat_setvarbounds_raw(zlmtaskt *task, int32_t num, const int32_t *sub,
                                  const int32_t *bk, const double *bl, const double *bu);

// ---- Objective and types ------------------------------------------------------------------
int32_t zolmadat_checkcj(zlmtaskt *task, int32_t j, double cj);
void zolmadat_setcj(zlmtaskt *task, int32_t j, double cj);
const double *zolmadat_getc(const zlmtaskt *task);
double zolmadat_getcfix(const zlmtaskt *task);
void zolmadat_getcslice(zlmtaskt *task, int32_t first, int32_t last, double *out);
int32_t zolmadat_getvartype(const zlmtaskt *task, int32_t j);

// ---- Quadratic terms -----------------------------------------------------------------------
// Packs the ranges to the front of the arrays. Grow mode (grow != 0): room
// for n more than the slots in use; exact mode: a capacity of n (1243 below
// the slots in use). 0 or a reported code; a failure changes nothing.
int32_t zolmadat_resizeqnz(zlmtaskt *task, int32_t grow, int64_t n);
int64_t zolmadat_getqnzused(const zlmtaskt *task);

// ---- Legacy cones --------------------------------------------------------------------------
int32_t zolmadat_checkconedef(zlmtaskt *task, int32_t ct, double conepar, int32_t nummem);
// Packs all members to the front of conemem, giving cone skip an empty range.
int32_t zolmadat_packconemembers(zlmtaskt *task, int32_t skip);
int32_t zolmadat_getconetype(const zlmtaskt *task, int32_t k);
int32_t zolmadat_getconesize(const zlmtaskt *task, int32_t k);
double zolmadat_getconepar(const zlmtaskt *task, int32_t k);
const int32_t *zolmadat_getconemembers(const zlmtaskt *task, int32_t k);
const int32_t *zolmadat_getconemembership(const zlmtaskt *task);
// counts[t] = number of cones of type t, t = 0..6.
void zolmadat_countconetypes(const zlmtaskt *task, int32_t counts[7]);

// ---- Matrix variables and symmetric matrices -------------------------------------------------
int32_t zolmadat_getdimbarvar(const zlmtaskt *task, int32_t j);
const int32_t *zolmadat_getbarvardims(const zlmtaskt *task);
int64_t zolmadat_getlenbarvar(const zlmtaskt *task, int32_t j);
int64_t zolmadat_getlenbarvartot(const zlmtaskt *task);
int64_t zolmadat_getbarvaroffset(const zlmtaskt *task, int32_t j);
sossm *zolmadat_getsymmatstore(const zlmtaskt *task);
int64_t zolmadat_getnumsymmat(const zlmtaskt *task);
int32_t zolmadat_getsymmatdim(const zlmtaskt *task, int64_t k);

// ---- Reshaping every store of a family ---------------------------------------------------
// perm: first the indexes of [0, n) not in subset, then those in it, each
// ascending; marks holds n int32, zero on entry and on return.
void zolmadat_removalperm(zlmtaskt *task, int32_t n, int32_t num, const int32_t *subset,
                          int32_t *perm, int32_t *marks);
// Removes the last n variables (constraints) from every store.
void zolmadat_dropvars(zlmtaskt *task, int32_t n);
void zolmadat_dropcons(zlmtaskt *task, int32_t n);
// Empties the task in place: every item, every capacity (parameters, names
// of the task, channels and handlers stay).
void zolmadat_cleartask(zlmtaskt *task);

#endif
