// The three solutions of a task (interior 0, basic 1, integer 2): the
// record of one solution, its life cycle inside the task, the maintenance
// that keeps it in step with the task's data, the measures of its quality
// and the unchecked accessors the optimizers and file formats use.
//
// A solution type is defined once something has written into it. A defined
// type owns the vectors the type has (table below), sized by the task's
// capacities; only the first numcon, numvar, numcone entries, the blocks of
// the current ACCs and the first `barlen` packed semidefinite values carry
// meaning. An undefined type has no vectors and both statuses unknown.
//
//   vector                     interior  basic  integer
//   xx xc skx skc                 yes     yes     yes
//   y slc suc slx sux             yes     yes     no
//   snx doty barx bars            yes     no      no
//   skn                           yes     no      yes
//
// The certificate weight of a solution is 0 for the four certificate
// statuses (PRIM_INFEAS_CER, DUAL_INFEAS_CER, PRIM_ILLPOSED_CER,
// DUAL_ILLPOSED_CER) and 1 for every other status; it multiplies the
// constant terms (objective constant, bounds, ACC constants) wherever a
// solution is measured, since a certificate is a ray, not a point.
//
// Functions returning a code report their failures through the reporter of
// the code; the accessors do no checks (the caller guarantees a valid type
// and, where vectors are read, a defined one).
#ifndef ZOLMA_ZOLMA_ZOLMASOL_H
#define ZOLMA_ZOLMA_ZOLMASOL_H

#include <cstdint>

struct zlmtaskt;

struct zolmasol_solution {
  int32_t prosta;   // ZLM_PRO_STA_*
  int32_t solsta;   // ZLM_SOL_STA_*
  int32_t defined;  // 0 or 1
  double *xx;       // maxnumvar
  double *xc;       // maxnumcon
  double *y;        // maxnumcon
  double *doty;     // the ACC element room, laid out like the ACC entry lists
  double *slc;      // maxnumcon
  double *suc;
  double *slx;      // maxnumvar
  double *sux;
  double *snx;
  int32_t *skx;     // maxnumvar
  int32_t *skc;     // maxnumcon
  int32_t *skn;     // maxnumcone
  int64_t barlen;   // packed length held by barx and bars
  double *barx;
  double *bars;
};

constexpr int32_t ZOLMASOL_NUMTYPES = 3;

// Which vectors a type has.
inline bool zolmasol_hasduals(int32_t s) { return s != 2; }   // y slc suc slx sux
inline bool zolmasol_hasconic(int32_t s) { return s == 0; }   // snx doty barx bars
inline bool zolmasol_hasconekeys(int32_t s) { return s != 1; } // skn

// ---- The record ---------------------------------------------------------------------
int32_t zolmasol_isdefined(const zlmtaskt *task, int32_t s);
int32_t zolmasol_getprosta(const zlmtaskt *task, int32_t s);
int32_t zolmasol_getsolsta(const zlmtaskt *task, int32_t s);
void zolmasol_setprosta(zlmtaskt *task, int32_t s, int32_t prosta);
void zolmasol_setsolsta(zlmtaskt *task, int32_t s, int32_t solsta);
double *zolmasol_getxx(const zlmtaskt *task, int32_t s);
double *zolmasol_getxc(const zlmtaskt *task, int32_t s);
double *zolmasol_gety(const zlmtaskt *task, int32_t s);
double *zolmasol_getslc(const zlmtaskt *task, int32_t s);
double *zolmasol_getsuc(const zlmtaskt *task, int32_t s);
double *zolmasol_getslx(const zlmtaskt *task, int32_t s);
double *zolmasol_getsux(const zlmtaskt *task, int32_t s);
double *zolmasol_getsnx(const zlmtaskt *task, int32_t s);
int32_t *zolmasol_getskx(const zlmtaskt *task, int32_t s);
int32_t *zolmasol_getskc(const zlmtaskt *task, int32_t s);
int32_t *zolmasol_getskn(const zlmtaskt *task, int32_t s);
double *zolmasol_getbarx(const zlmtaskt *task, int32_t s);
double *zolmasol_getbars(const zlmtaskt *task, int32_t s);
int64_t zolmasol_getbarlen(const zlmtaskt *task, int32_t s);
double *zolmasol_getdotyall(const zlmtaskt *task, int32_t s);
// ACC acc's block of doty.
double *zolmasol_getdoty(const zlmtaskt *task, int32_t s, int64_t acc);
// ZLM_RES_ERR_INVALID_WHICHSOL for a type above 2, else every non-null
// output receives the status or vector; the defined flag is not tested.
int32_t zolmasol_getvectors(zlmtaskt *task, int32_t s, int32_t *prosta, int32_t *solsta,
                            int32_t **skc, int32_t **skx, int32_t **skn, double **xc,
                            double **xx, double **y, double **slc, double **suc, double **slx,
                            double **sux, double **snx);
// The certificate weight (see above).
double zolmasol_isprimalfeaslike(const zlmtaskt *task, int32_t s);

// Defines type s with zeroed vectors when it is undefined (statuses kept),
// then, for the interior type, brings barx and bars to the current packed
// length. 0 or ZLM_RES_ERR_SPACE (the type then stays as it was).
int32_t zolmasol_alloc(zlmtaskt *task, int32_t s);
// Frees the vectors of type s and sets both statuses unknown (also for an
// undefined type).
void zolmasol_delete(zlmtaskt *task, int32_t s);
void zolmasol_deleteall(zlmtaskt *task);
// barx and bars of the interior solution at packed length n, the common
// prefix kept; true when done (or nothing to do), false when memory is
// short (nothing changed).
bool zolmasol_resizebarx(zlmtaskt *task, int64_t n);
// doty of type s with each ACC's block packed one after another in ACC
// order into out.
void zolmasol_packdoty(const zlmtaskt *task, int32_t s, double *out);

// Copies of the solutions into a cloned task with the source's dimensions.
int32_t zolmasol_clone(zlmtaskt *task, zlmtaskt *source, int32_t s);
int32_t zolmasol_cloneall(zlmtaskt *task, zlmtaskt *source);
int32_t zolmasol_clonesolsta(zlmtaskt *task, zlmtaskt *source);
int32_t zolmasol_cloneprosta(zlmtaskt *task, zlmtaskt *source);

// ---- Maintenance on task changes ---------------------------------------------------------
// Capacity changes: every defined type's vectors of the family at capacity
// n with the live entries kept; false (nothing changed) when memory is
// short. zolmasol_resizedoty is called before the ACC store compacts its own
// lists, with the old ACC offsets still in place.
bool zolmasol_resizecons(zlmtaskt *task, int32_t n);
bool zolmasol_resizevars(zlmtaskt *task, int32_t n);
bool zolmasol_resizecones(zlmtaskt *task, int32_t n);
bool zolmasol_resizedoty(zlmtaskt *task, int64_t n);
// Defaults of the last num items after the counts grew, then the status
// rules of appended constraints / variables.
void zolmasol_appendcons(zlmtaskt *task, int32_t num);
void zolmasol_appendvars(zlmtaskt *task, int32_t num);
// The status rules of a structural change (cones, variable bounds) and of
// an objective change.
void zolmasol_invalidatestructure(zlmtaskt *task);
void zolmasol_invalidateobjective(zlmtaskt *task);
// Both statuses of every defined type unknown (a change of one A element).
void zolmasol_invalidateonaij(zlmtaskt *task);
// All six statuses unknown, defined or not.
void zolmasol_resetstatus(zlmtaskt *task);
// The status rules of a changed bound of constraint i (the new bound is
// stored; the old key and values are given).
void zolmasol_adjustconbound(zlmtaskt *task, int32_t i, int32_t oldbk, double oldbl,
                             double oldbu);
// A removal order over n items (the kept items first in increasing order,
// then the removed ones): entry k of every constraint (variable) vector of
// each defined type takes the old entry perm[k]. The removed entries, which
// the caller drops next, are left undefined. The order covers the n items
// from start on (entry start + k takes the old entry start + perm[k]);
// those before start stay.
void zolmasol_permutecons(zlmtaskt *task, int32_t start, int32_t n, const int32_t *perm);
void zolmasol_permutevars(zlmtaskt *task, int32_t start, int32_t n, const int32_t *perm);
// The same for the packed semidefinite values of the interior solution: the
// blocks of the first `kept` matrix variables of the order, laid out by the
// task's dimensions and offsets before the reordering, are moved to the
// front one after another. The held packed length becomes at most the
// kept blocks' total, so that matrix variables appended later read as 0.
void zolmasol_permutebarvars(zlmtaskt *task, const int32_t *perm, int32_t kept);

// ---- Unchecked copies and entry puts ------------------------------------------------------
void zolmasol_copyskc(const zlmtaskt *task, int32_t s, int32_t *out);
void zolmasol_copyskx(const zlmtaskt *task, int32_t s, int32_t *out);
void zolmasol_copyxc(const zlmtaskt *task, int32_t s, double *out);
void zolmasol_copyxx(const zlmtaskt *task, int32_t s, double *out);
void zolmasol_copyy(const zlmtaskt *task, int32_t s, double *out);
void zolmasol_copyslc(const zlmtaskt *task, int32_t s, double *out);
void zolmasol_copysuc(const zlmtaskt *task, int32_t s, double *out);
void zolmasol_copyslx(const zlmtaskt *task, int32_t s, double *out);
void zolmasol_copysux(const zlmtaskt *task, int32_t s, double *out);
// ZLM_putconsolutioni and ZLM_putvarsolutionj without the task check.
int32_t zolmasol_setconsol(zlmtaskt *task, int32_t i, int32_t s, int32_t sk, double x, double sl,
                           double su);
int32_t zolmasol_setvarsol(zlmtaskt *task, int32_t j, int32_t s, int32_t sk, double x, double sl,
                           double su, double sn);
// The checks of the slice gets of constraint (variable) vectors: type,
// defined, first, last.
int32_t zolmasol_checkconslice(zlmtaskt *task, int32_t s, int32_t first, int32_t last);
int32_t zolmasol_checkvarslice(zlmtaskt *task, int32_t s, int32_t first, int32_t last);
// The packed values of matrix variables [first, last) from source, whose
// first `stored` values are held; places beyond read as 0.
int32_t zolmasol_copybarslice(zlmtaskt *task, int32_t first, int32_t last, const double *source,
                              int64_t stored, double *out);
// Constraint activities of the point (x, packed barx or null): A x, plus
// half x'Q_k x for constraints with quadratic terms, plus <barA_k, barX>.
int32_t zolmasol_pointactivities(zlmtaskt *task, const double *x, const double *barx,
                                 double *out);

// ---- Measures ---------------------------------------------------------------------------
// Activities and dual residuals of type k with the weight w of the
// constants (each output may be null): act = A x + barA(barX) (+ half
// x'Q_i x), ycopy = y, rx = w c - A'y (- the ACC terms for the interior
// type, + w Q0 x - sum y_i Q_i x with quadratic terms, added in extended
// precision and rounded once), rbar = w barC - sum y_i barA_i (- the ACC
// terms for the interior type).
int32_t zolmasol_evalactivities(zlmtaskt *task, int32_t k, double *act, double *ycopy, double w,
                                double *rx, double *rbar);
// Per-item violations of type k (each output optional; numcon, numvar and
// numbarvar entries).
int32_t zolmasol_itemviolations(zlmtaskt *task, int32_t k, double *pcon, double *pvar,
                                double *pbarvar, double *dcon, double *dvar, double *dbarvar);
// Violation of the point t v of domain d's dimension on the primal side of
// the domain, or on its dual side.
int32_t zolmasol_domainviolation(zlmtaskt *task, int64_t d, int32_t primal, double t,
                                 const double *v, double *viol);
// Violation of legacy cone k by t times the members of vector (x for the
// primal side, snx for the dual side).
int32_t zolmasol_coneviolation(zlmtaskt *task, int32_t k, int32_t primal, double t,
                               const double *vector, double *viol);
// Primal violations of the listed ACCs (all ACCs for a null list) at
// solution k, dual violations of the interior solution's doty, primal
// violations of the listed DJCs.
int32_t zolmasol_accviolations(zlmtaskt *task, int32_t k, int64_t num, const int64_t *list,
                               double *viol);
int32_t zolmasol_accdualviolations(zlmtaskt *task, int64_t num, const int64_t *list,
                                   double *viol);
int32_t zolmasol_djcviolations(zlmtaskt *task, int32_t k, int64_t num, const int64_t *list,
                               double *viol);
// max(0, -lambda_min(t M)) for the symmetric d x d matrix M whose lower
// triangle is held column by column in packed, off-diagonal entries
// multiplied by offscale.
int32_t zolmasol_psdviolation(zlmtaskt *task, int32_t d, double t, double offscale,
                              const double *packed, double *viol);
// The interior solution's barx and bars brought to the task's packed
// length when k is the interior type; ZLM_RES_ERR_SPACE when that fails.
int32_t zolmasol_syncbarx(zlmtaskt *task, int32_t k);

// ---- Quadratic forms in extended precision -----------------------------------------------
// Over count lower-triangle triplets (qi, qj, qv) of a symmetric Q. The
// terms are summed in long double: where they cancel (Q nearly annihilates
// x, or x is large against the form), what is left is known to the
// extended unit roundoff times the sum of their magnitudes, not the double
// one. 1/2 x'Qx; terms (when given) receives sum |q_kl x_k x_l| (halved on
// the diagonal).
double zolmasol_halfquadform(int64_t count, const int32_t *qi, const int32_t *qj, const double *qv,
                             const double *x, double *terms = nullptr);
// acc += alpha Q x, each product taken in long double.
void zolmasol_accumqx(int64_t count, const int32_t *qi, const int32_t *qj, const double *qv,
                      double alpha, const double *x, long double *acc);

// ---- Objective values ------------------------------------------------------------------
// The primal and dual objective of a defined solution k (no checks); the
// dual one for the interior and basic types.
int32_t zolmasol_primalobj(zlmtaskt *task, int32_t k, double *pobj);
int32_t zolmasol_dualobj(zlmtaskt *task, int32_t k, double *dobj);

#endif
