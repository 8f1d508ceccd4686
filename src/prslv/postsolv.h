// Postsolve: the two drivers that turn a solution of the presolved problem
// into a solution of the problem as handed to presolve, by popping the
// reduction records last first and handing each to the undo of its type.
//
// The interior driver serves interior-point and conic solutions (affine
// conic data included) and undoes every produced type; the basic driver
// serves basic solutions and undoes the linear types only (prslv_rtype_basic).
// Both work on copies of the keys, bounds and costs of the reduced problem,
// which each undo puts back as they were before its reduction; bound values
// that become primal values are scaled by the primal factor pf, costs that
// become dual values by the dual factor df (both 0 for a certificate).
//
// Results: 0, 1 out of memory, 24 a record the interior driver cannot undo,
// or the failure an undo reports. A record without a basic undo given to the
// basic driver is fatal ("Unknown rtype: %d").
//
// The dispatch is one table indexed by record type (postsolv_table.cpp); a
// reduction family registers its undo there, for the interior driver, the
// basic driver or both. A type without an entry is refused.
#ifndef ZOLMA_PRSLV_POSTSOLV_H
#define ZOLMA_PRSLV_POSTSOLV_H

#include <cstdint>

#include "prslv/prlog.h"

// Everything an undo step reads and writes.
struct prslv_postctx {
  const prslv_settings *settings;
  prslv *p;
  prslv_stats *stats;
  int32_t mode;  // 0 interior driver, 1 basic driver
  int32_t *prosta;
  int32_t *solsta;
  // Working copies of the reduced problem's data.
  int32_t *bkc;
  double *blc, *buc, *cc;
  int32_t *bkx;
  double *blx, *bux, *cx;
  double pf, df;
  // The caller's solution, in the full problem's index space.
  int32_t *skc, *skx;
  int32_t *statusacc;
  const int64_t *statusacc_p;
  double *xc, *xx, *y;
  double *doty;
  const int64_t *dotystart;
  double *slc, *suc, *slx, *sux;
  // Per column from rowmember_first of the presolve object (interior
  // driver, with row members recorded): 1 when the member's cone dual is to
  // be taken from its row's dual at the end (postsolv_memberrow.cpp).
  uint8_t *membersubst;
  // With membersubst: the entries of the columns fixed in the problem handed
  // to presolve, gathered by the undo of their removal, whose bound duals
  // take the gaps the members' dual equations keep at the end.
  int64_t fixedcount, fixedcap;
  int32_t *fixedcol, *fixedrow;
  double *fixedval;
};

// One undo step: the record's type and its two parts. Answers 0 or a failure.
typedef int32_t (*prslv_undofunc)(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                                  const double *dbls);

struct prslv_undoentry {
  prslv_undofunc itr;  // interior driver (mode 0); null: not undone
  prslv_undofunc bas;  // basic driver (mode 1); null: not undone
};

// The entry of a record type (an empty entry for codes outside 1..80).
prslv_undoentry prslv_undo_lookup(int32_t type);

// Set-up shared by both drivers: the working copies from bufenv1, the
// factors from the solution status, the pop cursor at the top. 0, or 1 when
// a copy cannot be had (prslv_postfree releases those that were had).
int32_t prslv_postsetup(prslv_postctx *ctx, int32_t solsta);
void prslv_postfree(prslv_postctx *ctx);
// With the rows of row members recorded, the interior driver's first step: the sole
// row of each member that stands for a row takes its dual from the member's
// dual equation (postsolv_memberrow.cpp). 0, or 1 out of memory.
int32_t prslv_postmemberrows(prslv_postctx *ctx);
// Marks the members among the columns cols[0..nc-1] of row i whose row is
// i (the undo of a free column substitution through row i).
void prslv_markmembersubst(prslv_postctx *ctx, int32_t i, int32_t nc, const int32_t *cols);
// The interior driver's last step: each member marked in membersubst takes
// its cone dual from its own dual equation (postsolv_memberrow.cpp). 0, or
// 1 out of memory.
int32_t prslv_postmemberduals(prslv_postctx *ctx);
// Keeps column j's entry a in row i for prslv_postfixedduals (j is fixed in
// the problem handed to presolve). 0, or 1 out of memory.
int32_t prslv_keepfixedentry(prslv_postctx *ctx, int32_t j, int32_t i, double a);
// After prslv_postmemberduals: each kept fixed column takes into its bound
// duals the gap its member rows' members leave, so that its dual equation
// holds with the cone duals the caller reports for those rows.
int32_t prslv_postfixedduals(prslv_postctx *ctx);
// Releases membersubst and the kept entries.
void prslv_postmemberfree(prslv_postctx *ctx);

int32_t prslv_postsolve_itr(const prslv_settings *settings, prslv *p, prslv_stats *stats,
                            int32_t *prosta, int32_t *solsta, int32_t *skc, int32_t *skx,
                            int32_t *statusacc, const int64_t *statusacc_p, double *xc, double *xx,
                            double *y, double *doty, const int64_t *dotystart, double *slc,
                            double *suc, double *slx, double *sux);
int32_t prslv_postsolve_bas(const prslv_settings *settings, prslv *p, prslv_stats *stats,
                            int32_t prosta, int32_t solsta, int32_t *skc, int32_t *skx, double *xc,
                            double *xx, double *y, double *slc, double *suc, double *slx,
                            double *sux);

// ---- Undo steps, by family.

// DROPCON, DROPCONLO, DROPCONUP, FIXCONLO, FIXCONUP, FIXCONVAL.
int32_t prslv_undoconbound(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                           const double *dbls);
// FIXVAR, FIXCOLLOWER, FIXCOLUPPER, FIXCOLFREE.
int32_t prslv_undofixcol(prslv_postctx *ctx, int32_t type, const int32_t *ints, const double *dbls);
// RELAXCOLLOWER, RELAXCOLUPPER, RELAXCOLBOUNDS.
int32_t prslv_undorelaxcol(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                           const double *dbls);
// PERTURBCON, PERTURBVAR.
int32_t prslv_undoperturb(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                          const double *dbls);
// SINGLETONCON; 24 in the interior driver when j was fixed before.
int32_t prslv_undosingletoncon(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                               const double *dbls);
// FORCINGCON.
int32_t prslv_undoforcingcon(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                             const double *dbls);
// FORCINGVAR.
int32_t prslv_undoforcingvar(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                             const double *dbls);
// DUPLICATEROWS.
int32_t prslv_undoduplicaterows(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                                const double *dbls);
// DUPLICATECOLS.
int32_t prslv_undoduplicatecols(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                                const double *dbls);
// DUPLICATECONVAR.
int32_t prslv_undoduplicateconvar(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                                  const double *dbls);
// FREECOLSUBST.
int32_t prslv_undofreecolsubst(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                               const double *dbls);
// DOUBLETONCHAIN.
int32_t prslv_undodoubletonchain(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                                 const double *dbls);

// ---- Doubleton, bulk, pair, solved-constraint and affine conic families.

// REMOVEFIXVARS and REMOVEFREECONS.
int32_t prslv_undoremovefixvars(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                                const double *dbls);
// SINGLETONCONS (both drivers) and FIXEMPTYVAR (interior driver).
int32_t prslv_undosingletoncons(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                                const double *dbls);

// DOUBLETONSUBST (both drivers) and DOUBLETONSHARED (interior driver).
int32_t prslv_undodoubletonsubst(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                                 const double *dbls);
// DOUBLETONBLOCK (both drivers) and DOUBLETONBLOCKSIMPL (interior driver).
int32_t prslv_undodoubletonblock(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                                 const double *dbls);
// DUPVARPAIR and PAIRCHAIN (both drivers).
int32_t prslv_undodupvarpair(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                             const double *dbls);
int32_t prslv_undopairchain(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                            const double *dbls);
// SOLVEDCON (both drivers).
int32_t prslv_undosolvedcon(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                            const double *dbls);
// ACCALLFIXED, ACCPRIMALCOMPRESS, ACCZERORIGHT, ACCDUALREDUNDANT,
// ACCPRIMALFORCING, ACCDUALFORCING (interior driver).
int32_t prslv_undoaccremove(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                            const double *dbls);
// ACCQUADZEROLEFT, ACCPOWZEROLEFT, ACCRQUADPRIMALZEROROOT,
// ACCRQUADDUALZEROROOT (interior driver).
int32_t prslv_undoacczero(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                          const double *dbls);
// The exponential-ACC types 49 to 52 and 64 to 67 (interior driver).
int32_t prslv_undoaccexp(prslv_postctx *ctx, int32_t type, const int32_t *ints, const double *dbls);
// ACCSINGLETON (interior driver).
int32_t prslv_undoaccsingleton(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                               const double *dbls);
// ACCPRIMALZERO, ACCPRIMALFIXRQUAD, ACCPRIMALFIXLEFT, ACCPRIMALFIXMERGE,
// ACCDUALFIXRQUAD, ACCDUALFIXLEFT, ACCDUALFIXMERGE (interior driver).
int32_t prslv_undoaccfix(prslv_postctx *ctx, int32_t type, const int32_t *ints, const double *dbls);
// ACCDUALSINGLETON, ACCDUALSINGLETONRQUAD (interior driver).
int32_t prslv_undoaccdualsingleton(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                                   const double *dbls);
// ACCDUPVAR, ACCDOUBLETONNRM2 (interior driver).
int32_t prslv_undoaccrotation(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                              const double *dbls);

#endif
