// Presolve reductions: what every reduction and both postsolve drivers share.
//
//  - the catalogue of the 80 reduction record types (sizes, names, which
//    driver undoes them);
//  - the presolve log: stage brackets, dump lines, the infeasible-row report;
//  - the presolve's own solution record prslv_sol, the status-key rules and
//    the certificates with which presolve proves a problem primal
//    infeasible, dual infeasible or ill posed;
//  - the bounds that one constraint implies on one of its variables;
//  - the problem edits that keep bound keys, per-key counts, entry counts,
//    activity bounds and cfix consistent.
//
// The reductions themselves (one family per source, each pushing its records
// through prslvstk.h) are declared in prlogred.h; their undo steps in
// postsolv.h.
//
// Result codes: 0, 1 out of memory, 36 reduction limit (from the push), 24 a
// record that the interior postsolve cannot undo. A broken invariant is a
// fatal consistency failure, never a result.
#ifndef ZOLMA_PRSLV_PRLOG_H
#define ZOLMA_PRSLV_PRLOG_H

#include <cstdint>

#include "prslv/prslv.h"

// Reduction record types. Codes without a name here (7, 20, 21, 24, 26, 27,
// 29, 39, 41, 62, 80) are produced by no reduction; 22, 25, 38, 42 and 48 do
// not exist and cannot be pushed.
enum : int32_t {
  DROPCON = 1,
  DROPCONLO = 2,
  DROPCONUP = 3,
  SINGLETONCON = 4,
  FORCINGCON = 5,
  FIXVAR = 6,
  FREECOLSUBST = 8,
  FIXCONLO = 9,
  FIXCONUP = 10,
  FIXCOLLOWER = 11,
  FIXCOLUPPER = 12,
  RELAXCOLLOWER = 13,
  RELAXCOLUPPER = 14,
  RELAXCOLBOUNDS = 15,
  DUPLICATECOLS = 16,
  FIXCOLFREE = 17,
  DUPLICATEROWS = 18,
  DUPLICATECONVAR = 19,
  FORCINGVAR = 23,
  FIXCONVAL = 28,
  REMOVEFIXVARS = 30,
  SINGLETONCONS = 31,
  REMOVEFREECONS = 32,
  DOUBLETONCHAIN = 33,
  DOUBLETONSUBST = 34,
  DOUBLETONBLOCK = 35,
  FIXEMPTYVAR = 36,
  DOUBLETONBLOCKSIMPL = 37,
  DOUBLETONSHARED = 40,
  ACCPRIMALFORCING = 43,
  ACCALLFIXED = 44,
  ACCRQUADPRIMALZEROROOT = 45,
  ACCQUADZEROLEFT = 46,
  ACCPOWZEROLEFT = 47,
  ACCPRIMALEXPZEROX0 = 49,
  ACCPRIMALEXPZEROX1 = 50,
  ACCPRIMALEXPDUALZEROS0 = 51,
  ACCPRIMALEXPDUALZEROS2 = 52,
  ACCPRIMALZERO = 53,
  ACCSINGLETON = 54,
  ACCPRIMALCOMPRESS = 55,
  ACCZERORIGHT = 56,
  ACCPRIMALFIXLEFT = 57,
  ACCPRIMALFIXMERGE = 58,
  ACCPRIMALFIXRQUAD = 59,
  ACCRQUADDUALZEROROOT = 60,
  ACCDUALFORCING = 61,
  ACCDUALREDUNDANT = 63,
  ACCDUALEXPZEROX0 = 64,
  ACCDUALEXPZEROX2 = 65,
  ACCDUALEXPDUALZEROS0 = 66,
  ACCDUALEXPDUALZEROS1 = 67,
  ACCDUALFIXLEFT = 68,
  ACCDUALFIXRQUAD = 69,
  ACCDUALSINGLETON = 70,
  ACCDUALSINGLETONRQUAD = 71,
  ACCDUALFIXMERGE = 72,
  ACCDUPVAR = 73,
  ACCDOUBLETONNRM2 = 74,
  DUPVARPAIR = 75,
  PAIRCHAIN = 76,
  SOLVEDCON = 77,
  PERTURBCON = 78,
  PERTURBVAR = 79,
};

enum : int32_t { PRSLV_NUMRTYPES = 80 };

// Catalogue queries. fixedsize answers false for a type that does not exist
// (refused or outside 1..80) and otherwise gives the fixed sizes, (0, 0) for
// types whose records carry their sizes.
bool prslv_rtype_fixedsize(int32_t type, int32_t *nint, int32_t *ndbl);
// The type's name; "" for a code that no reduction produces.
const char *prslv_rtype_name(int32_t type);
bool prslv_rtype_produced(int32_t type);
// True for the linear types that the basic postsolve undoes as well.
bool prslv_rtype_basic(int32_t type);

// Scratch-stack bytes of the record-level work of presolve: 44 per
// constraint plus the workspace of the linear-dependency check.
int64_t prslv_stackbytes(int32_t numcon, int32_t numvar);

// ---------------------------------------------------------------- log

// Kind labels of the dump lines.
enum : int32_t {
  PRSLV_DUMP_NONE = 0,
  PRSLV_DUMP_CURRENT = 1,
  PRSLV_DUMP_FIXING = 2,
  PRSLV_DUMP_INFEASIBLE = 3,
  PRSLV_DUMP_MODIFIED = 4,
  PRSLV_DUMP_FREEING = 5,
  PRSLV_DUMP_SINGLETON = 6,
  PRSLV_DUMP_FORCING = 7,
  PRSLV_DUMP_ELIMINATE = 8,
  PRSLV_DUMP_EMPTY = 9,
  PRSLV_DUMP_RELAXING = 10,
  PRSLV_DUMP_CONPIV = 11,
  PRSLV_DUMP_DOMINATED = 12,
  PRSLV_DUMP_UPDATED = 13,
  PRSLV_DUMP_PERTURBED = 14,
};

// Prints when the settings' log_level is greater than the level.
void prslv_printf(const prslv_settings *settings, const prslv *p, int32_t level, const char *format,
                  ...) __attribute__((format(printf, 4, 5)));
// Stage brackets: "--- BEGIN %s\n" and the END line with the statistics and,
// when timed, the stage time, the run time and the share of stages 0..6.
void prslv_log_begin(const prslv_settings *settings, const prslv *p, const char *title,
                     systimert *timer);
void prslv_log_end(const prslv_settings *settings, const prslv *p, const prslv_stats *stats,
                   const char *title, int32_t code, const systimert *timer);
// One dump line of a constraint ("C ...") or variable ("V ...").
void prslv_dumpcon(const prslv_settings *settings, const prslv *p, int32_t level, int32_t withcount,
                   int32_t kind, int32_t i, int32_t bk, double bl, double bu);
void prslv_dumpvar(const prslv_settings *settings, const prslv *p, int32_t level, int32_t withcount,
                   int32_t kind, int32_t j, int32_t bk, double bl, double bu);
// Sets status 4 and reports a constraint whose implied bounds (key, bl, bu)
// show it infeasible, with its non-fixed variables. Answers 0.
int32_t prslv_reportinfeasible(const prslv_settings *settings, const prslv *p, prslv_stats *stats,
                               int32_t i, int32_t bk, double bl, double bu, int32_t n,
                               const int32_t *cols, const double *vals);

// ---------------------------------------------------------------- solution

// The presolve's solution record, filled with the caller's arrays: the
// interior part (with the affine conic parts) and the basic part. Presolve
// writes it when it decides the problem itself and, under the update flags,
// keeps it in step with the reductions.
struct prslv_sol {
  int32_t itrwanted;
  int32_t itrprosta;
  int32_t itrsolsta;
  int32_t *skc, *skx;
  double *xc, *xx;
  double *barx;  // packed lower triangles, d(d+1)/2 per semidefinite variable
  double *y;
  double *slc, *suc, *slx, *sux;
  double *snx;  // may be none
  double *bars;
  int64_t accstartcap;  // capacity of statusacc_p and dotystart, in ACCs
  int64_t accstartnum;  // ACCs whose starts are set
  int32_t *statusacc;
  int64_t statusacclen, statusacccap;
  int64_t *statusacc_p;
  double *doty;  // from the math environment's vector allocator
  int64_t dotylen, dotycap;
  int64_t *dotystart;
  int32_t baswanted;
  int32_t basprosta, bassolsta;
  int32_t *basskc, *basskx;
  double *basxc, *basxx, *basy, *basslc, *bassuc, *basslx, *bassux;
};
// The record is presolve's solution record under either name.
using prslv_solution = prslv_sol;

// Default status of a constraint or variable by its bound key, and the
// status of a constraint that leaves the basis in a basic certificate.
int32_t prslv_keystatus(int32_t bk);
int32_t prslv_keystatusnb(int32_t bk);

// Sizes the affine conic arrays of the interior part to the problem and
// clears the wanted parts for a certificate. 0, or 1 when memory runs out.
int32_t prslv_initsol(const prslv *p, prslv_sol *sol);
// Enlarges the affine conic arrays by a ACC slots, b status entries and c
// dual entries (each only when positive). 0, or 1 when memory runs out (the
// record keeps the arrays it had).
int32_t prslv_growaccsol(sysenvt *sysenv, mathenvt *mathenv, const afcocot *acc, prslv_sol *sol,
                         int64_t a, int64_t b, int64_t c);
// Certificate of a constraint whose activity range misses its lower bound
// (lower set) or its upper bound. Answers the result of prslv_initsol.
int32_t prslv_certrowinfeas(const prslv_settings *settings, const prslv *p, prslv_sol *sol,
                            prslv_stats *stats, const prslv_work *work, int32_t lower, int32_t n,
                            const int32_t *cols, const double *vals, int32_t i);

// ---------------------------------------------------------------- conic and dual certificates

// Evidence on affine conic constraint k: a dual vector v or a primal
// direction x of the constraint's dimension. Only the interior part is
// built; the basic part must not be wanted. Each answers 0 or 1.
int32_t prslv_certaccprimalinfeas(const prslv_settings *settings, const prslv *p, prslv_sol *sol,
                                  prslv_stats *stats, int64_t k, const double *v);
int32_t prslv_certaccprimalillposed(const prslv_settings *settings, const prslv *p, prslv_sol *sol,
                                    prslv_stats *stats, int64_t k, const double *v);
int32_t prslv_certaccdualillposed(const prslv_settings *settings, const prslv *p, prslv_sol *sol,
                                  prslv_stats *stats, int64_t k, const double *x);
int32_t prslv_certaccdualinfeas(const prslv_settings *settings, const prslv *p, prslv_sol *sol,
                                prslv_stats *stats, int64_t k, const double *x);

// A compensating candidate for a constraint touched by a ray: below numcon a
// constraint whose activity absorbs the change, from numcon on the column
// c - numcon (a column with exactly one entry, in that constraint), and
// numcon + numvar for none. upcand serves a direction that raises the
// constraint's activity (a·t > 0), dncand one that lowers it; each comes with
// the candidate's coefficient.
struct prslv_candidate {
  int32_t upcand;
  double upcoef;
  int32_t dncand;
  double dncoef;
};
// Dual infeasibility along column singleton j (entry a in constraint i) with
// direction value t.
int32_t prslv_certsingletondualinfeas(const prslv_settings *settings, const prslv *p,
                                      prslv_sol *sol, prslv_stats *stats, const prslv_work *work,
                                      int32_t j, int32_t i, double a, double t,
                                      const prslv_candidate *cand);
// Dual infeasibility along variable j with entries (rows, vals) and one
// candidate pair per entry; a variable without entries takes n = 0 and
// t = 1 or -1.
int32_t prslv_certvardualinfeas(const prslv_settings *settings, const prslv *p, prslv_sol *sol,
                                prslv_stats *stats, const prslv_work *work, int32_t j, double t,
                                int32_t n, const int32_t *rows, const double *vals,
                                const prslv_candidate *cand);

// ---------------------------------------------------------------- implied bounds

// The bounds that constraint i implies on variable j (coefficient a) from
// the activity bounds of its other entries: key BK_FR, BK_LO, BK_UP, BK_RA,
// or BK_FX when both are found within tolx.
void prslv_impliedbounds(const prslv_settings *settings, const prslv *p, const int32_t *minninf,
                         const int32_t *maxninf, const double *actmin, const double *actmax,
                         int32_t i, int32_t j, double a, int32_t *bk, double *lo, double *up);
void prslv_impliedboundsw(const prslv_settings *settings, const prslv *p, const prslv_work *work,
                          int32_t i, int32_t j, double a, int32_t *bk, double *lo, double *up);
// The tightest implied lower and upper bound over the entries of column j,
// with the constraints giving them (numcon for none; the first wins ties).
void prslv_tightestbounds(const prslv_settings *settings, const prslv *p, const int32_t *active,
                          const int32_t *minninf, const int32_t *maxninf, const double *actmin,
                          const double *actmax, int32_t j, int32_t n, const int32_t *rows,
                          const double *vals, int32_t *losrc, double *lo, int32_t *upsrc,
                          double *up);

// ---------------------------------------------------------------- problem edits

void prslv_putconbound(const prslv_settings *settings, prslv *p, prslv_stats *stats, int32_t i,
                       double cost, int32_t bk, double bl, double bu);
void prslv_freecon(const prslv_settings *settings, prslv *p, prslv_stats *stats, int32_t *conz,
                   double cost, int32_t i);
void prslv_putvarbound(const prslv_settings *settings, prslv *p, prslv_stats *stats, int32_t j,
                       double cost, int32_t bk, double bl, double bu);
void prslv_chgvarbound(const prslv_settings *settings, prslv *p, prslv_stats *stats,
                       prslv_work *work, int32_t j, double cost, int32_t bk, double bl, double bu);
void prslv_updconact(const prslv_settings *settings, const prslv *p, prslv_work *work, int32_t j,
                     int32_t n, const int32_t *rows, const double *vals, int32_t bk, double bl,
                     double bu);
void prslv_fixvar(const prslv_settings *settings, prslv *p, prslv_stats *stats, int32_t *varnz,
                  int32_t j, double cost, double value);
void prslv_elimfixvar(const prslv_settings *settings, prslv *p, prslv_stats *stats,
                      prslv_work *work, int32_t j, int32_t n, const int32_t *rows,
                      const double *vals, double value);
int32_t prslv_keptconatbound(const prslv_settings *settings, const prslv *p, const prslv_sol *sol,
                             int32_t i, int32_t lower);

#endif
