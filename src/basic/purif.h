// Purification: from an interior solution of a linear problem to a basic one
// ("basis identification"). The problem is
//
//   minimize c'x + cfix  subject to  A x - xc = 0,
//            blc <= xc <= buc,  blx <= x <= bux  (by the bound keys),
//
// with A stored by columns. The interior solution arrives with a status key
// per column (SB strictly inside its bounds, else LO, UP or FX) and its
// values and duals. The driver crashes a basis from the superbasic columns
// and the rows whose activity lies strictly inside their bounds, factors it
// (artificials complete a singular one), and runs two phases on the factor:
// the primal phase moves every superbasic variable to a bound or into the
// basis, the dual phase removes the reduced costs of the basic variables by
// dual steps. The basic solution they reach is measured by the primal and
// dual checks; when both hold within the settings' tolerances and no
// superbasic variable is left it is reported OPTIMAL at once, otherwise the
// basis goes to the classic simplex as a hot start (the clean phase), whose
// OPTIMAL is kept only when the checks agree, and whose certificate of
// primal or dual infeasibility only when it holds on the problem itself.
// Otherwise the statuses stay UNKNOWN and termcode tells why.
//
// Status keys and bound keys are those of the public interface (0 UN, 1 BS,
// 2 SB, 3 LO, 4 UP, 5 FX, 6 IF; 0 LO, 1 UP, 2 FX, 3 FR, 4 RA).
#ifndef ZOLMA_BASIC_PURIF_H
#define ZOLMA_BASIC_PURIF_H

#include <cstdint>

#include "lu/lu.h"  // lustatt

struct sysenvt;
struct spmatt;

enum purif_boundkey : int32_t { PURIF_BK_LO, PURIF_BK_UP, PURIF_BK_FX, PURIF_BK_FR, PURIF_BK_RA };
enum purif_statuskey : int32_t {
  PURIF_SK_UN,
  PURIF_SK_BS,
  PURIF_SK_SB,
  PURIF_SK_LO,
  PURIF_SK_UP,
  PURIF_SK_FX,
  PURIF_SK_IF
};
// Kinds of a basis entry: the slack of row j (column -e_j), the structural
// column j, the artificial of row j (column +e_j).
enum : int32_t { PURIF_VT_SLACK = 0, PURIF_VT_STRUCT = 1, PURIF_VT_ART = 2 };

struct purif_basisentry {
  int32_t vt;
  int32_t j;  // the row for a slack or an artificial, else the column
};

struct purif_settings {
  uint32_t mode;     // 0 primal and dual, 1 primal only, 2 dual only
  double objsign;    // -1.0 when the caller's problem is sign-flipped
  double tolsmall;   // 1e-12
  double tolpiv;     // absolute pivot tolerance
  double tolrelpiv;  // relative pivot tolerance of the basis factor
  double tolx;       // absolute primal feasibility tolerance
  double tols;       // absolute dual feasibility tolerance
  double reltolx, reltols;
  int32_t checkprint;
  int32_t prlev;
  int32_t logfreq;
  uint32_t cleanflag;  // clean simplex: 1 primal, 2 dual, else the driver's choice
  int32_t maxiter;     // iteration limit of the clean phase
  int32_t refactorprint;  // non-zero: the dual iterations log each refactorization
};

// The caller's defaults: those the legacy linear path passes.
void purif_default_settings(purif_settings *param);

enum { PURIF_NUMSTAGES = 11 };
// Stages of the time accounting.
enum {
  PURIF_STAGE_CRASH = 0,
  PURIF_STAGE_PRIMAL = 1,
  PURIF_STAGE_DUAL = 2,
  PURIF_STAGE_CLEAN = 3,
  PURIF_STAGE_RUN = 4,
  // Steps of the primal phase: the column solves of its candidates and its
  // refactorizations after an exchange.
  PURIF_STAGE_PRIMALSOLVE = 5,
  PURIF_STAGE_PRIMALREFACTOR = 7
};

struct purif_info {
  int32_t runs, nrow, ncol;
  int32_t numfixed, numsupbas, numsupbas_basic, numnonbas, numnonbas_basic, numart_basic;
  int32_t rowhist[3];
  int32_t numsupbas_single;
  // Counters of the phases: [0] groups of superbasic columns the primal
  // phase eliminated on leading blocks of the basis, [1] the factorizations
  // of those blocks; [2] the dual sub-problems solved on their own factors,
  // [3] the basis positions their reduction split off.
  int32_t phasecount[4];
  // The crash basis: m minus the rank of its first factorization, its
  // nonzeros and those of its factor.
  int32_t rankdef;
  int64_t basisnnz, factornnz;
  // Columns the dual phase put in the artificials' places without a step:
  // by the null block crash and by the singleton insertion of its
  // sub-problems.
  int64_t dualcrash;
  int64_t primaliter, primalmoves, dualiter, dualmoves, cleaniter;
  int64_t stagetime[PURIF_NUMSTAGES], stagecount[PURIF_NUMSTAGES], stagework[PURIF_NUMSTAGES];
  // Primal check.
  double pobj;
  int32_t pnumviol;
  double pmaxviol, psumviol, presidsum, pfeasieq, pxbsum, prhssum, pnorm;
  // An estimate of the 1-norm of the crash basis's inverse (-1 when there
  // is none).
  double nrminvbasis;
  // Dual check.
  double dobj;
  int32_t dnumviol;
  double dmaxviol, dsumviol, dresidsum, dfeasieq, dysum, dcsum, dnorm;
  // Outcome: termcode 0 normal, 1 out of space, 2 iteration limit, 7
  // numerical trouble (the clean phase's codes); prosta 0 UNKNOWN, 1 PDFEAS, 4 PINFEAS, 5 DINFEAS;
  // solsta 0 UNKNOWN, 1 OPTIMAL, 5 PRIINFEASCER, 6 DUAINFEASCER.
  int32_t termcode, prosta, solsta;
  // The certificate a phase found by itself (certvalid 1): the kind and
  // index of the basis entry that gave it and its sign σ (a Farkas ray
  // y = σ·rho, rho the entry's row of the basis inverse; the basis holds
  // an artificial as the column -e_i).
  int32_t certvalid, certkind, certindex;
  double certsign;
  // The clean phase's progress as its simplex last reported it: the ticks
  // since the phase began, and the primal (objective, infeasibility) or the
  // dual figures of the last primal or dual event, each with its flag (both
  // cleared at every event, so that only the current one is valid).
  int64_t cleantime;
  int32_t cleanprimalvalid;
  double cleanpobj, cleanpinf;
  int32_t cleandualvalid;
  double cleandobj, cleandinf;
  // The work counters of the phases' basis factor as the run left it.
  lustatt luwork;
};

// The problem, borrowed from the caller.
struct purif_problem {
  int32_t m, n;
  const double *c;
  double cfix;
  const spmatt *acols;  // n vectors of length m
  const int32_t *bkc;
  const double *blc, *buc;
  const int32_t *bkx;
  const double *blx, *bux;  // null reads as 0 and +infinity
  // The factors that carry a row's activity and a column's value back to
  // the caller's own units when the form is a scaled one (null reads as 1):
  // the primal check measures bound violations and residuals in those
  // units, so that OPTIMAL means feasible within tolx there.
  const double *rowunit = nullptr, *colunit = nullptr;
};

// The interior solution.
struct purif_interior {
  const int32_t *iskc;  // SB, LO, UP or FX per row; null: by the activity and tolx
  const int32_t *iskx;  // SB, LO, UP or FX per column
  const double *xx_in;  // n
  const double *y_in;   // m, may be null
  // The row activities (m); null: A·xx_in.
  const double *xc_in = nullptr;
};

// The basic solution written by the driver (caller-sized; the bound duals
// may be null).
struct purif_result {
  purif_basisentry *basis;  // m
  int32_t *skc, *skx;
  double *xc, *xx, *xb, *y;
  double *slc, *suc, *slx, *sux;
};

// The factor holder of a caller that keeps the basis factor: an lu object
// for m rows and m columns, created by the caller; every phase factors the
// basis in it and leaves it factored.
struct purif_factor {
  lut *lu;
};

// The progress hook: called with its handle, a code and the statistics so
// far. It answers 0 to go on, 1 when the time limit is exceeded, 2 when the
// ticks limit is, and 3 when the run is to stop; the purification then ends
// with termcode 3, 4 or 5 and the statuses UNKNOWN. Codes: 9 and 27 begin
// and end the run; 10 and 11 frame the crash (the answer at 11 is not
// used); 12, 13 and 14 the primal phase, 15, 16 and 17 the dual phase (13
// and 16 every logfreq iterations); 18 and 24 frame the clean phase.
using purif_hookfunc = int32_t (*)(void *handle, int32_t code, const purif_info *info);

// The work a run takes for m rows and n columns: per kind (int32, double)
// the largest of what the phases' shared state (its flags counted as
// int32), the primal phase, the dual phase and the clean phase report. The
// phases allocate their work themselves; a caller that budgets memory asks
// here.
void purif_work_size(int32_t m, int32_t n, int64_t *isize, int64_t *dsize);

// The primal phase's work: with i_f and d_f the lu factorization's work for
// an m × m basis, 5m + 2n + max(i_f, 7m, n + 2·max(2m, n)) int32 and
// 4m + max(3m, d_f) doubles.
void purif_primal_worksize(int32_t m, int32_t n, int64_t *isize, int64_t *dsize);

// The dual phase's work: with s2 the second work size of the lu's sparse
// solves, 3m + max(s2, n) + max(2m + 3n, g) + 2 int32 (g = 15m when
// 2m + n < 6m, else 11m + n) and 6m + 2n doubles.
void purif_dual_worksize(int32_t m, int32_t n, int64_t *isize, int64_t *dsize);

// The clean phase's work: the classic simplex's two int32 and two double
// areas for (m, n), plus 2m + 2n int32 and 7m + 5n doubles of its own.
void purif_clean_worksize(int32_t m, int32_t n, int64_t *isize, int64_t *dsize);

// Turns the interior solution into a basic one; the outcome is in info and
// res. Returns info->termcode.
int32_t purif_optimize(sysenvt *sys, const purif_settings *param, const purif_problem *prob,
                       const purif_interior *in, purif_result *res, purif_info *info,
                       void *hookhandle = nullptr, purif_hookfunc hook = nullptr);

#endif
