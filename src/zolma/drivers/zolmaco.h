// Conic driver: the task turned into the conic front end's problem, the
// front end run, and its answer stored as the task's interior solution.
//
// Numbering of the assembled problem (m rows, n columns, k cones, q
// semidefinite blocks), each in this order:
//   rows     task constraints; one per member of each zero cone; one per
//            affine expression of each ACC (from the ACC row base on);
//   columns  task variables; one slack per dimension of each ACC whose
//            domain is a cone;
//   cones    legacy cones other than zero cones; ACCs with a cone domain;
//   blocks   task semidefinite variables; one per semidefinite ACC.
#ifndef ZOLMA_ZOLMA_ZOLMACO_H
#define ZOLMA_ZOLMA_ZOLMACO_H

#include <cstdint>

struct zlmtaskt;
struct afcocot;
struct afcocovect;
struct mosmt;
struct hyposmt;
struct optconicinfot;
struct prslv_stats;

struct zolmacoprobt {
  int32_t numrow, numcol, numbar;
  int32_t numacc;      // ACCs of the task
  int32_t accrowbase;  // first ACC row
  int64_t conedim;     // sum of the cone dimensions
  int64_t barlen;      // packed length of all blocks
  double *c;
  mosmt *barc;
  double cfix;
  int64_t acap, aextra;
  int64_t *aptrb, *aptre;
  int32_t *asub;
  double *aval;
  mosmt *bara;
  int32_t *bkc;
  double *blc, *buc;
  int32_t *bkx;
  double *blx, *bux;
  afcocot *cones;
  int32_t *bardim;
  int32_t prosta, solsta;
  int32_t *skc, *skx;
  int32_t *conesta;
  int64_t *conestaptr;
  double *xc, *xx, *barx, *y;
  double *conedual;
  int64_t *conedualptr;
  double *slc, *suc, *slx, *sux;
  double *bars;
  // Per ACC, 1 when its cone holds its variables themselves: no rows and no
  // slack columns (see placeable in zolmaco_build.cpp).
  uint8_t *accplaced;
  // Per ACC, the power of two its rows and slack columns were divided by
  // (1 where none; see accfactor in zolmaco_build.cpp): the ACC's duals are
  // the slack columns' cone duals divided by it.
  double *accfactor;
};

// Fills the record from the task; on a non-zero response the record may be
// partly filled and is still freed with zolmaco_freeproblem.
int32_t zolmaco_buildproblem(zlmtaskt *task, zolmacoprobt *prob);
void zolmaco_freeproblem(zlmtaskt *task, zolmacoprobt *prob);

// A weight vector of the cone list from count weights divided by their
// plain sum.
int32_t zolmaco_newpowvec(zlmtaskt *task, afcocot *list, int32_t count, const double *weights,
                          afcocovect **out);

// The task's interior solution from the answer in the record: statuses
// outside their public ranges stored as unknown, slack columns and the
// blocks of semidefinite ACCs dropped, duals multiplied by the objective
// sign, cone and ACC duals placed by the record's numbering.
int32_t zolmaco_storesolution(zlmtaskt *task, const zolmacoprobt *prob);
// Whether the task's interior solution, which the optimizer calls optimal,
// has its objective within the near gap tolerance of the optimum: the gap
// plus what the points' violations can move the two objectives by. A
// stalled answer is held to the near factor as set, with its dual
// residuals bounded term by term; a converged one to at least the default
// factor.
bool zolmaco_gapholds(zlmtaskt *task, bool stalled);
// Whether the way back kept the primal objective of the optimizer's last
// iterate: c'x + cfix of the task's interior solution within the relative
// gap tolerance (times 10, or the near factor for a stalled run) of the
// primal objective that the optimizer reported, relative to 1 + the smaller
// of the two objectives; in the dual form the primal or the dual objective
// so kept. True when the optimizer made no iteration.
bool zolmaco_primalkept(zlmtaskt *task, bool stalled);
// What the violations of the task's interior solution can move its two
// objectives by, to first order: each primal violation times the size of
// the dual item it meets (primal), each dual violation times the size of
// the primal item (dual). A row, a member of a zero cone and a row of an
// ACC on a linear domain count by themselves; a nonlinear cone counts by
// its distance times the Euclidean norm of the other side, a semidefinite
// ACC by its most negative eigenvalue times a bound on the other side's
// nuclear norm, a semidefinite variable by the inner product of the
// matrices' negative parts with the other matrix, and a scalar variable
// by the sign misses of its bound duals times |x_j|. The dual residuals of
// all variables, scalar and semidefinite, count by one inner product with
// the point, <r, x> + <R, barX>; dualterms is dual with that product
// bounded term by term instead, sum |r_j x_j| + sum |R_p barX_p|, which no
// cancellation can hide. With the two objectives and the absolute gap;
// far is the part of dual that directions of descent of the semidefinite
// residuals, which no barS cancels, reach to the answer's size. ok is
// false when the solution's measures are not available.
struct zolmacoobjerrort {
  bool ok = false;
  double pobj = 0.0, dobj = 0.0, gap = 0.0, primal = 0.0, dual = 0.0, dualterms = 0.0, far = 0.0;
};
zolmacoobjerrort zolmaco_objectiveerror(zlmtaskt *task);
// The relative gap tolerance of the checks of an optimal answer: the gap
// tolerance relgap, lifted by the feasibility tolerances up to their default
// 1e-8 at most; factor receives the near factor of the checks, nearrel (at
// least 1) for a stalled run and at least the default 1000 for one that
// converged.
double zolmaco_neargaptol(double relgap, double pfeas, double dfeas, double nearrel, bool stalled,
                          double *factor);
// Whether the task's interior solution, which the optimizer calls a
// certificate of primal (dual) infeasibility, is one on the task's own data:
// a positive dual (negative primal) objective with the dual (primal)
// residuals of the homogeneous problem, and extraviol (a residual the
// caller measures itself, such as Q x of an improving ray), within the
// larger of 1e-6 and tolinfeas of that objective. objpart is a part of the
// reported objective that the homogeneous problem lacks (a quadratic term
// at the certificate's variables), taken off first. A primal certificate's
// objective must also exceed its dual residual times zolmaco_boundscale;
// one that fails either test still holds, without quadratic terms, when
// its cones', ACCs' and semidefinite variables' residuals pass both and its
// rows' and columns' residuals, each absorbed at its own bound, cost at
// most half of its objective. A dual certificate that fails the test still
// holds, without quadratic terms, when its columns', cones', ACCs' and
// semidefinite variables' residuals pass it, each row misses its recession
// cone by at most the larger of 1e-6 (or tolinfeas) of its own terms and
// of the objective, and mending the rows that hold the ray and the
// columns' moves towards finite bounds costs at most half of its
// objective; a dual certificate whose ACCs miss their domains at all is
// held to that charge too, each ACC's miss moving the columns of its rows
// as a row's does. Every certificate's objective must exceed
// 1e-12 of what rounding can give it: the sizes of its terms (each datum
// of the objective times the ray's entry that meets it), the ray's largest
// entry and |objpart|.
// Any other status holds. whichsol names the solution judged (0, the
// default, is ZLM_SOL_ITR).
bool zolmaco_certholds(zlmtaskt *task, double tolinfeas, double extraviol = 0.0,
                       double objpart = 0.0, int32_t whichsol = 0);
// When the task's interior solution is a certificate of primal
// infeasibility that holds (zolmaco_certholds) and the task has no
// quadratic terms, puts into its duals what the test charged them with:
// the duals on the wrong side of a bound or on an infinite one become 0,
// and the residuals of rows and columns are absorbed by their own duals at
// finite bounds, so that the certificate handed back meets its residuals
// itself. The duals stay as they were unless the result holds too.
void zolmaco_absorbfarkas(zlmtaskt *task, double tolinfeas);
// Whether the task's interior solution, when it is a certificate of
// ill-posedness, is a ray at all: nonzero, with the residuals of its
// homogeneous problem (primal for the dual kind, dual for the primal kind)
// within the larger of 1e-6 and tolinfeas of its size, and its objective
// (b'y of the primal kind's duals, c'x of the dual kind's direction, less
// objpart) on the side of a certificate of infeasibility or short of it by
// at most as much of the sizes of its terms and |objpart|; extraviol
// is a residual the solution's measures do not show, held to the residuals'
// test. Any other status holds.
bool zolmaco_illposedholds(zlmtaskt *task, double tolinfeas, double extraviol = 0.0,
                           double objpart = 0.0);
// The size a point of the task can reach through its finite data: 1, the
// largest finite bound of a variable or a row and the largest ACC constant,
// and the least head an exponential ACC must have over the box of the
// bounds (with those that linear ACC rows of one variable give), which
// every point of the task reaches. A dual residual r of a certificate of
// primal infeasibility moves the value it proves at a point x by up to
// |r| |x|, so an objective below r times this size proves nothing. 1 when
// the data cannot be read.
double zolmaco_boundscale(zlmtaskt *task);
// Whether the point of the task's interior solution, which the optimizer
// calls optimal, meets the problem as handed in within 1e-2 of its size;
// a solution that does not is stored as unknown.
bool zolmaco_primalholds(zlmtaskt *task);
// Whether the task's interior solution, which the optimizer calls optimal,
// meets the problem as handed in within 100 times the conic tolerances
// (relative to the largest bound and the largest cost); a solution that
// does not is stored as unknown.
bool zolmaco_nearholds(zlmtaskt *task);
// The front end's information record into the task's information items;
// start is the driver's starting tick count.
void zolmacoutil_storeinfo(zlmtaskt *task, const optconicinfot *info, int64_t start);
// The presolve statistics of the front end's record into the task's items.
void zolmacoutil_storepresolvestats(zlmtaskt *task, const optconicinfot *info);
// A presolve statistics record into the task's presolve items.
void zolmaco_storeprslvstats(zlmtaskt *task, const prslv_stats &stats);

// The task's bound arrays for its current constraints and variables (owned
// by the task; valid until it is resized or its bounds are put).
const int32_t *zolmadat_getbkc(const zlmtaskt *task);
const double *zolmadat_getblc(const zlmtaskt *task);
const double *zolmadat_getbuc(const zlmtaskt *task);
const int32_t *zolmadat_getbkx(const zlmtaskt *task);
const double *zolmadat_getblx(const zlmtaskt *task);
const double *zolmadat_getbux(const zlmtaskt *task);

// ---- Semidefinite data stores --------------------------------------------
// Adds the matrix sum_t weights[t] * M(ids[t]) (lower triangle, equal
// positions merged) at row of the store's open block, when it has a
// position. iscratch holds 5 and dscratch 2 times maxnnz values, maxnnz at
// least the terms' nonzeros.
int32_t zolmaco_addentrymatrix(zlmtaskt *task, mosmt *store, int32_t row, int64_t numterm,
                               const int64_t *ids, const double *weights, int64_t maxnnz,
                               int32_t *iscratch, double *dscratch);
// Store of a barC or barA entry store with extra rows and reserved blocks.
int32_t zolmaco_buildbarstore(zlmtaskt *task, const hyposmt *entries, int32_t extrarows,
                              int32_t extrablocks, mosmt **out);
// The same without extras; no store (and 0) without semidefinite variables.
int32_t zolmaco_barstore(zlmtaskt *task, const hyposmt *entries, mosmt **out);
// Objective store with ACCs: q blocks, empty blocks for semidefinite ACCs.
int32_t zolmaco_buildobjbarstore(zlmtaskt *task, int32_t q, mosmt **out);
// Constraint store with ACCs: barA, barF at ACC rows, and the blocks that
// tie the rows of every semidefinite ACC to its scaled vector.
int32_t zolmaco_buildconbarstore(zlmtaskt *task, int32_t m, int32_t accrowbase, int32_t q,
                                 mosmt **out);
// Order d of a semidefinite ACC of dimension dim = d(d+1)/2 (asserted).
int32_t zolmaco_svecorder(zlmtaskt *task, int64_t dim);

#endif
