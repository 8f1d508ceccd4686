// Child tasks of the mixed-integer optimizer: auxiliary problems (and
// relaxations) solved as ordinary tasks of the library in the environment
// of the task being optimized.
//
// ZLMI_optienv lives for one run of the optimizer: the environment the
// child tasks are made in, the run's settings, the start time that every
// child's remaining time is measured from, and the information items of
// all child optimizations, summed under a mutex and written into the
// optimizer's task at the end.
//
// ZLMI_opti wraps one child task: its parameter sets, an optimize within
// the remaining time that checks a simplex answer and solves a doubtful one
// again, and the reads of solution, statuses and basis. Reads use the basic
// solution when it is defined, else the interior one. Every operation
// returns a ZLMI_res_e.
#ifndef ZOLMA_CMIO_OPTI_H
#define ZOLMA_CMIO_OPTI_H

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "cmio/include/miosett.h"
#include "zolma.h"

struct ZLMI_optienv {
  ZLMenv_t env = nullptr;                   // borrowed
  const ZLMI_settings *settings = nullptr;  // borrowed
  std::chrono::steady_clock::time_point start;
  int64_t optimizations = 0;
  std::vector<int32_t> isum;  // per integer information item
  std::vector<double> dsum;   // per double information item
  std::mutex mutex;
};

int32_t ZLMI_optienv_create(ZLMenv_t env, const ZLMI_settings *settings, ZLMI_optienv **out);
void ZLMI_optienv_free(ZLMI_optienv **optienv);
// Seconds since the optienv was made.
double ZLMI_optienv_elapsed(const ZLMI_optienv *optienv);
// Sets, on the optimizer's task, the number of child optimizations and the
// summed simplex and interior-point items (replacing the task's own).
void ZLMI_optienv_writeinfo(ZLMI_optienv *optienv, ZLMtask_t task);

struct ZLMI_opti {
  ZLMI_optienv *optienv = nullptr;
  ZLMtask_t task = nullptr;  // owned
  bool interior = false;     // the optimizer chosen may answer with an interior solution
  bool log = false;          // the child's log goes to standard output
  int32_t trmcode = 0;       // of the last optimize or re-solve
};

int32_t ZLMI_opti_create(ZLMI_optienv *optienv, ZLMI_opti **out);
// Writes the child task to dump/miotaskN.task (N from a counter of the
// process, modulo 10000; the directory is not made), announced on standard
// error; ZLMI_RES_ERR_MIO_INTERNAL when the write fails. Every optimize and
// re-solve dumps first when the settings' dump_prob is set.
int32_t ZLMI_opti_dump(ZLMI_opti *opti);
void ZLMI_opti_free(ZLMI_opti **opti);
// Wraps a task that the caller made (a clone of the optimizer's task):
// the wrapper owns it from then on, also when this fails (out of space).
int32_t ZLMI_opti_adopt(ZLMI_optienv *optienv, ZLMtask_t task, ZLMI_opti **out);

// Bounds with infinities, written with the key of the sides that are finite.
int32_t ZLMI_opti_putvarbound(ZLMI_opti *opti, int32_t j, double lb, double ub);
int32_t ZLMI_opti_putconbound(ZLMI_opti *opti, int32_t i, double lb, double ub);
// Rows n.. removed, or empty rows appended, so that the child has n rows.
int32_t ZLMI_opti_setnumcon(ZLMI_opti *opti, int32_t n);

// Parameter sets: for relaxations (made once with the child), for node
// solves, and the child's log.
int32_t ZLMI_opti_putrelaxparams(ZLMI_opti *opti, bool conic);
int32_t ZLMI_opti_putnodeparams(ZLMI_opti *opti, bool conic);
int32_t ZLMI_opti_putlogparams(ZLMI_opti *opti, bool on);
int32_t ZLMI_opti_putmaxiter(ZLMI_opti *opti, int32_t n);
int32_t ZLMI_opti_putobjcut(ZLMI_opti *opti, double cut);
int32_t ZLMI_opti_clearobjcut(ZLMI_opti *opti);
int32_t ZLMI_opti_puthotstartlu(ZLMI_opti *opti, bool on);

// One optimize within the run's remaining time, with the checks of a
// simplex answer: a primal or dual violation above the tolerances solves
// again with a fresh factor and no scaling, and an infeasibility
// certificate that fails its test solves again with a fresh factor and
// then from scratch. Returns ZLMI_RES_TRM_MAX_TIME or ZLMI_RES_TRM_USER_CB
// for those stops; other stops (iterations, stall) return 0 for the caller
// to read from the statuses.
int32_t ZLMI_opti_optimize(ZLMI_opti *opti);
// The second attempt after an answer without a usable status: a fresh
// factor for the simplex, the other solve form and then no presolve for the
// interior-point optimizer.
int32_t ZLMI_opti_optimize_hotstart(ZLMI_opti *opti);
bool ZLMI_opti_itlimreached(const ZLMI_opti *opti);
// ok: the dual objective of the certificate is positive and large beside
// its violations and its duals.
int32_t ZLMI_opti_certificateok(ZLMI_opti *opti, bool *ok);

// Solution status 1..8 of the library (0 for any other).
int32_t ZLMI_opti_getsolsta(ZLMI_opti *opti, int32_t *solsta);
int32_t ZLMI_opti_getprimalobj(ZLMI_opti *opti, double *obj);
int32_t ZLMI_opti_getdualobj(ZLMI_opti *opti, double *obj);
int32_t ZLMI_opti_getxx(ZLMI_opti *opti, std::vector<double> *xx);
int32_t ZLMI_opti_gety(ZLMI_opti *opti, std::vector<double> *y);
int32_t ZLMI_opti_getslx(ZLMI_opti *opti, std::vector<double> *slx);
int32_t ZLMI_opti_getsux(ZLMI_opti *opti, std::vector<double> *sux);
int32_t ZLMI_opti_hasbasis(ZLMI_opti *opti, bool *has);
// Basis codes 1 basic, 2 superbasic, 3 at lower, 4 at upper of the rows
// and the variables (either may be null); ZLMI_RES_ERR_MIO_INTERNAL
// without a basic solution.
int32_t ZLMI_opti_getbasis(ZLMI_opti *opti, std::vector<int32_t> *con, std::vector<int32_t> *var);
// A basis code from a status key and the duals of the two bounds.
int32_t ZLMI_opti_basiscode(int32_t key, double lowerdual, double upperdual);
// Gives the child a starting basis: status keys of every row and variable.
int32_t ZLMI_opti_putbasis(ZLMI_opti *opti, const std::vector<int32_t> &skc,
                           const std::vector<int32_t> &skx);

#endif
