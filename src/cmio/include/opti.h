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

struct ZLMI_prob;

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
// The bounds of every variable of the problem into the child's variable of
// the same position, stopping at the first failure.
int32_t ZLMI_opti_putvarbounds(ZLMI_opti *opti, const ZLMI_prob &prob);
int32_t ZLMI_opti_getvarbound(ZLMI_opti *opti, int32_t j, double *lb, double *ub);
int32_t ZLMI_opti_getconbound(ZLMI_opti *opti, int32_t i, double *lb, double *ub);

// Building the child problem; indices are the child's own. Appending 0
// variables or rows does nothing.
int32_t ZLMI_opti_appendvars(ZLMI_opti *opti, int32_t n);
int32_t ZLMI_opti_removevars(ZLMI_opti *opti, const int32_t *list, int32_t n);
int32_t ZLMI_opti_appendcons(ZLMI_opti *opti, int32_t n);
int32_t ZLMI_opti_removecons(ZLMI_opti *opti, const int32_t *list, int32_t n);
// The counts themselves, -1 when they cannot be read.
int32_t ZLMI_opti_getnumvar(ZLMI_opti *opti);
int32_t ZLMI_opti_getnumcon(ZLMI_opti *opti);
int32_t ZLMI_opti_putvarinteger(ZLMI_opti *opti, int32_t j);
int32_t ZLMI_opti_putvarname(ZLMI_opti *opti, int32_t j, const char *name);
int32_t ZLMI_opti_putconname(ZLMI_opti *opti, int32_t i, const char *name);
int32_t ZLMI_opti_putarow(ZLMI_opti *opti, const double *values, const int32_t *subs, int32_t nz,
                          int32_t i);
int32_t ZLMI_opti_putcj(ZLMI_opti *opti, int32_t j, double c);
int32_t ZLMI_opti_putcfix(ZLMI_opti *opti, double cfix);
// A cone of the given type (quadratic 0 .. dual power 5; a type beyond
// those is appended as rotated quadratic) over count members; the parameter
// only when the type has one.
int32_t ZLMI_opti_appendcone(ZLMI_opti *opti, const int32_t *members, int32_t count, int32_t type,
                             bool hasparameter, double parameter);
// Removes every cone, the last first.
int32_t ZLMI_opti_removecones(ZLMI_opti *opti);
// Room reserved before loading.
int32_t ZLMI_opti_putmaxnumvar(ZLMI_opti *opti, int32_t n);
int32_t ZLMI_opti_putmaxnumcon(ZLMI_opti *opti, int32_t n);
int32_t ZLMI_opti_putmaxnumanz(ZLMI_opti *opti, int64_t n);
// Writes the child with its parameters and solutions (the format follows
// the extension of path), the objective named "OBJ".
int32_t ZLMI_opti_write(ZLMI_opti *opti, const char *path);

// Parameter sets: for relaxations (made once with the child), for node
// solves, and the child's log.
int32_t ZLMI_opti_putrelaxparams(ZLMI_opti *opti, bool conic);
int32_t ZLMI_opti_putnodeparams(ZLMI_opti *opti, bool conic);
int32_t ZLMI_opti_putlogparams(ZLMI_opti *opti, bool on);
int32_t ZLMI_opti_putmaxiter(ZLMI_opti *opti, int32_t n);
int32_t ZLMI_opti_putobjcut(ZLMI_opti *opti, double cut);
int32_t ZLMI_opti_clearobjcut(ZLMI_opti *opti);
int32_t ZLMI_opti_puthotstartlu(ZLMI_opti *opti, bool on);
int32_t ZLMI_opti_putbasistol(ZLMI_opti *opti, double tol);
int32_t ZLMI_opti_putpresolve(ZLMI_opti *opti, bool on);
// Drops any basis factorization the child keeps and makes its basis object
// anew.
int32_t ZLMI_opti_resetbasisfactor(ZLMI_opti *opti);
// Prints child log text to standard output with "> " in front of every
// line (a line continued over several texts gets it once).
void ZLMI_opti_logprinter(void *handle, const char *text);
// Adds the child's simplex and interior-point items of its last optimize to
// the optienv's sums and counts the optimization.
void ZLMI_opti_accumulateinfo(ZLMI_opti *opti);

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
bool ZLMI_opti_isinterior(const ZLMI_opti *opti);
// Iteration counts of the last optimize: dual simplex (122), primal simplex
// (129), interior point (18); the Iter forms return -1 when the item
// cannot be read.
int32_t ZLMI_opti_getintinf122(ZLMI_opti *opti, int32_t *iters);
int32_t ZLMI_opti_getintinf129(ZLMI_opti *opti, int32_t *iters);
int32_t ZLMI_opti_getintinf18(ZLMI_opti *opti, int32_t *iters);
int32_t ZLMI_opti_simdualiter(ZLMI_opti *opti);
int32_t ZLMI_opti_simprimaliter(ZLMI_opti *opti);
int32_t ZLMI_opti_intpntiter(ZLMI_opti *opti);
// ok: the dual objective of the certificate is positive and large beside
// its violations and its duals; weak (when given): positive and large
// beside its violations, and at least ZLMI_WEAKCERTIFICATE times its
// largest dual, above the rounding of its terms.
int32_t ZLMI_opti_certificateok(ZLMI_opti *opti, bool *ok, bool *weak = nullptr);
constexpr double ZLMI_WEAKCERTIFICATE = 1e-9;

// Solution status 1..8 of the library (0 for any other).
int32_t ZLMI_opti_getsolsta(ZLMI_opti *opti, int32_t *solsta);
// Problem status: 0 unknown, 1 primal feasible, 2 dual feasible, 3 primal
// and dual feasible, 4 primal infeasible, 5 dual infeasible, 6 primal and
// dual infeasible, 7 ill-posed.
int32_t ZLMI_opti_getprosta(ZLMI_opti *opti, int32_t *prosta);
int32_t ZLMI_opti_getprimalobj(ZLMI_opti *opti, double *obj);
int32_t ZLMI_opti_getdualobj(ZLMI_opti *opti, double *obj);
// Whole vectors: variable values, row activities, row duals.
int32_t ZLMI_opti_getxxslice(ZLMI_opti *opti, std::vector<double> *xx);
int32_t ZLMI_opti_getxcslice(ZLMI_opti *opti, std::vector<double> *xc);
int32_t ZLMI_opti_getyslice(ZLMI_opti *opti, std::vector<double> *y);
int32_t ZLMI_opti_getslx(ZLMI_opti *opti, std::vector<double> *slx);
int32_t ZLMI_opti_getsux(ZLMI_opti *opti, std::vector<double> *sux);
int32_t ZLMI_opti_getslcvec(ZLMI_opti *opti, std::vector<double> *slc);
int32_t ZLMI_opti_getsucvec(ZLMI_opti *opti, std::vector<double> *suc);
// The conic duals of the interior solution, always.
int32_t ZLMI_opti_getsnx(ZLMI_opti *opti, std::vector<double> *snx);
// One element, unchecked (the index must be in range and a solution
// defined).
double ZLMI_opti_getxxj(ZLMI_opti *opti, int32_t j);
double ZLMI_opti_getslxj(ZLMI_opti *opti, int32_t j);
double ZLMI_opti_getsuxj(ZLMI_opti *opti, int32_t j);
double ZLMI_opti_getslci(ZLMI_opti *opti, int32_t i);
double ZLMI_opti_getsuci(ZLMI_opti *opti, int32_t i);
int32_t ZLMI_opti_hasbasis(ZLMI_opti *opti, bool *has);
// Basis codes 1 basic, 2 superbasic, 3 at lower, 4 at upper of the rows
// and the variables (either may be null); ZLMI_RES_ERR_MIO_INTERNAL
// without a basic solution.
int32_t ZLMI_opti_getbasis(ZLMI_opti *opti, std::vector<int32_t> *con, std::vector<int32_t> *var);
// A basis code from a status key and the duals of the two bounds.
int32_t ZLMI_opti_basiscode(int32_t key, double lowerdual, double upperdual);
// The basis code of one variable or row (unchecked, as the element reads).
int32_t ZLMI_opti_getbasisvar(ZLMI_opti *opti, int32_t j);
int32_t ZLMI_opti_getbasiscon(ZLMI_opti *opti, int32_t i);
// One status key (library numbering) into the child's basic solution,
// which is made when it is not defined.
int32_t ZLMI_opti_putskxj(ZLMI_opti *opti, int32_t key, int32_t j);
int32_t ZLMI_opti_putskci(ZLMI_opti *opti, int32_t key, int32_t i);
// The status keys of the source's basic solution into the destination's
// (nothing when the source has none); dimensions must agree.
int32_t ZLMI_opti_copybasis(ZLMI_opti *dest, ZLMI_opti *source);
// Factors the child's basis (anew when freshlu); a singular basis sets
// singular and is no error.
int32_t ZLMI_opti_initbasissolve(ZLMI_opti *opti, int32_t *basis, bool *singular, bool freshlu);
// Row i of the basis inverse, sparse in work (given zeroed, of at least
// the row count) at the count indices of list.
int32_t ZLMI_opti_solvewithbasis(ZLMI_opti *opti, int32_t i, double *work, int32_t *list,
                                 int32_t *count);
// Gives the child a starting basis: status keys of every row and variable.
int32_t ZLMI_opti_putbasis(ZLMI_opti *opti, const std::vector<int32_t> &skc,
                           const std::vector<int32_t> &skx);

#endif
