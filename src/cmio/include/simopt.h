// The linear relaxation on the simplex engine: the optimizer's problem in
// the engine's equality form, with one slack column per constraint row and
// per cut row,
//
//   row i:  sum_j a_ij x_j - x_{n+i} = 0,   rlo_i <= x_{n+i} <= rup_i,
//
// so that the column of position p (variable, row slack or cut slack, see
// miorelax.h) is engine column p. A solve hands the stored basis to the
// engine as a hot start and reads back values, duals, reduced costs and the
// new basis. The matrix is built once and again only when cut rows change;
// a bound change touches the bound arrays only.
//
// Statuses are the engine's (SIM_SB .. SIM_BS) for the n + m + q columns,
// followed by the m + q row logicals of the engine's view.
//
// Failures: out of memory is the allocator's exception; every other engine
// failure is a simtask_res code of the solve.
#ifndef ZOLMA_CMIO_SIMOPT_H
#define ZOLMA_CMIO_SIMOPT_H

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "cmio/include/mioprob.h"
#include "simng/simtask.h"

struct sysenvt;
struct ZLMI_simfactor;

struct ZLMI_simcut {
  std::vector<int32_t> ind;
  std::vector<double> val;
  double lo = 0.0, up = 0.0;
};

// Termination codes of a solve, as problem files and prints give them.
enum ZLMI_simtrm_e : uint32_t {
  ZLMI_SIMTRM_OK = 0,
  ZLMI_SIMTRM_NUMERICAL_PROBLEM = 1,
  ZLMI_SIMTRM_USER_CALLBACK = 3,
  ZLMI_SIMTRM_MAX_TIME = 4,
  ZLMI_SIMTRM_MAX_ITERATIONS = 6,
  ZLMI_SIMTRM_MAX_SETBACKS = 7,
  // The dual objective passed MAX_DUAL_OBJ (ZLMI_simopt_putdparam 10): the
  // solve ended dual feasible (solsta SIM_SOLSTA_DUAL_FEAS) with a dual
  // objective above the limit, or with no answer when the point it stopped
  // at fails the final check.
  ZLMI_SIMTRM_OBJECTIVE_RANGE = 8,
};

struct ZLMI_simopt {
  sysenvt *sys = nullptr;
  const ZLMI_prob *prob = nullptr;
  int32_t n = 0, m = 0;  // structural variables, constraint rows
  std::vector<ZLMI_simcut> cuts;

  // The engine problem by columns: n structural columns, then m + q slacks.
  bool built = false;  // colptr, sub, val match the rows and cuts
  std::vector<int64_t> colptr;
  std::vector<int32_t> sub;
  std::vector<double> val;
  std::vector<double> c, lb, ub, rhs;
  simtask_settings settings;
  int64_t maxiter = -1;  // iterations a solve may take in all; -1 none

  // Hot-start input, and after a solve the engine's statuses.
  std::vector<uint8_t> varsta;
  bool hotstart_basis = true;
  // With the statuses, also hand the last solve's x, y and s to the engine
  // (when the statuses hold as many basic columns as there are rows).
  bool hotstart_solution = false;
  // With a hot start, structural variables that are fixed (lower bound
  // equal to upper) and nonbasic in it are left out of the engine: their
  // columns move into the right-hand sides and their objective into a
  // constant. fixed lists them with their values; eng2mio gives the column
  // of each engine column, mio2eng the engine column of each column (-1
  // when left out). The results are read back for every column. Off by
  // default: on MIPLIB 3 the relaxations took as many iterations either
  // way, and the search trees came out no smaller (enigma's larger).
  uint8_t elim_fixed = 0;
  std::vector<std::pair<int32_t, double>> fixed;
  std::vector<int32_t> eng2mio, mio2eng;

  // Results of the last solve.
  int32_t res = SIM_RES_OK;  // simtask_res of the last engine run
  int32_t solsta = SIM_SOLSTA_UNKNOWN;
  std::vector<double> x, y, s;  // per column, per engine row, per column
  double pobj = 0.0, dobj = 0.0;
  int64_t iter = 0;
  uint32_t trm = 0;  // termination code of the last solve (ZLMI_simtrm_e)
  int64_t dual_iter = 0, primal_iter = 0;
  bool dump_prob = false;  // each solve first writes its problem to a numbered debug file
  // A solve prints the problem statistics, the engine's progress lines and
  // its result on standard output (the debug token "dumplog").
  uint8_t verbose = 0;
  bool basisvalid = false;  // varsta is the optimal basis of the current problem
  std::shared_ptr<ZLMI_simfactor> factor;  // of that basis, made by the first tableau row
};

// Sets the object up for the linear problem prob (borrowed) with its
// bounds; the engine tolerances follow the settings.
void ZLMI_simopt_init(ZLMI_simopt *so, sysenvt *sys, const ZLMI_prob &prob, const ZLMI_settings &s);
// Loads prob (borrowed) with its bounds, the first m of its constraint rows
// (-1: all), the given cut rows (null: none) and a stored basis (null or
// empty: none); the engine settings stay. False, with no cut loaded, for a
// cut that ZLMI_simopt_addcut refuses or an m out of range.
bool ZLMI_simopt_loadprob(ZLMI_simopt *so, const ZLMI_prob &prob,
                          const std::vector<ZLMI_simcut> *cuts, int32_t m,
                          const std::vector<uint8_t> *basis);
// Loads the relaxation of a job's node (null: the root) on the job's
// problem: the global bounds narrowed by the node's bound changes, every
// constraint row, the root cut rows followed by the node's own cuts, and
// the node's stored basis (none when it has none). False, with nothing
// loaded, for a node whose bounds cross or a cut that cannot be loaded;
// out of memory is the allocator's exception.
struct ZLMI_babjob;
struct ZLMI_node;
bool ZLMI_simopt_load(ZLMI_simopt *so, const ZLMI_babjob &job, const ZLMI_node *node);
// Frees the arrays, the cut rows and the factor; the object can be set up
// again with ZLMI_simopt_init.
void ZLMI_simopt_destroy(ZLMI_simopt *so);
// Bounds of all structural variables (infinite where absent).
void ZLMI_simopt_setbounds(ZLMI_simopt *so, const double *lb, const double *ub);
// The hot start: a stored basis, adapted to the current cut rows (cut
// slacks of a basis made for other cuts become basic); null or empty: none.
void ZLMI_simopt_setbasis(ZLMI_simopt *so, const std::vector<uint8_t> *basis);
int32_t ZLMI_simopt_numcuts(const ZLMI_simopt *so);
// false for an index out of range or a value that is not finite.
bool ZLMI_simopt_addcut(ZLMI_simopt *so, int32_t nz, const int32_t *ind, const double *val,
                        double lo, double up);
bool ZLMI_simopt_removecuts(ZLMI_simopt *so, int32_t num, const int32_t *which);
// Solves within timelimit seconds (negative: none); the engine runs in
// rounds of iterations so that the time is looked at between them. Returns
// the simtask_res of the last round.
int32_t ZLMI_simopt_solve(ZLMI_simopt *so, double timelimit);
// One column's part in the largest value, over a box lb..ub, of a
// combination of rows that is to prove them infeasible: q its combined
// coefficient, mag the sum of the magnitudes of q's terms. Adds q times the
// bound on q's side to *top and its size to *scale. false when that bound
// is infinite and q is more than the rounding of its terms (1e-12 of mag):
// the combination then reaches any value.
bool ZLMI_certificate_addcolumn(long double q, long double mag, double lb, double ub,
                                long double *top, long double *scale);
// The Farkas vector of an infeasible answer is trusted when its
// combination [A -I]ᵀy, formed again from the columns, leaves no term of a
// column without a bound on its side beyond the rounding of that term, and
// its margin over the box, d, is positive, passes the rounding of its sums
// and is not small beside the combined coefficients (tol of the largest).
bool ZLMI_simopt_certificateok(const ZLMI_simopt *so, double tol);
// The ray x of an unbounded answer (its structural part; a fixed column
// left out of the engine moves by 0) is trusted when it lowers the
// objective c beyond what rounding and its residuals make of its slope,
// on the rows with their sides (raydescends of zolmaray.h, tol the share
// of their terms taken for rounding): a column whose only entry is 1e-11,
// in an equation, is no ray, however free, for the row holds it to a
// finite move.
bool ZLMI_simopt_rayok(const ZLMI_simopt *so, double tol);
// The Lagrangian bound of the last solve's row duals y over the current
// bounds: the least of (c - [A -I]ᵀy)ᵀx over the box of the columns and
// row slacks, which bounds every point of the relaxation whatever y is
// (the engine objective, without the constant of the problem). Each dual
// is first given the sign its row's finite sides allow; -inf when a reduced
// cost still rests on an infinite bound or no duals are at hand. Sums in
// twice the working precision: the duals of rows with coefficients of 3e6
// beside 3e-6 give terms of 1e13 that cancel to the objective.
double ZLMI_simopt_lagrangebound(const ZLMI_simopt *so);
// The basis head of the last solve: per engine row its basic column, -1 for
// a logical; false without a valid optimal basis.
bool ZLMI_simopt_getbasis(const ZLMI_simopt *so, std::vector<int32_t> *head);
// Row p of the basis inverse of the last solve, p a position of the basis
// head above: its nonzeros by engine row. False as for tableau rows.
bool ZLMI_simopt_binvrow(ZLMI_simopt *so, int32_t p, std::vector<int32_t> *ind,
                         std::vector<double> *val);
// New bounds of column j (a variable or a slack), infinite where absent; a
// slack's bounds last until the cut rows change. SIM_RES_INVALID_INDEX for
// a j that is no column, SIM_RES_INCONSISTENT_BOUND for finite bounds that
// cross or a NaN; nothing changes then.
int32_t ZLMI_simopt_putbound(ZLMI_simopt *so, int32_t j, double lower, double upper);
// Gathers the per-column values v into engine order (eng2mio of the last
// solve).
void ZLMI_simopt_toengine(const ZLMI_simopt *so, const std::vector<double> &v,
                          std::vector<double> *eng);
// The next solves take at most n iterations each (negative: no limit).
void ZLMI_simopt_putmaxiter(ZLMI_simopt *so, int64_t n);
// Engine double setting i of the list 0 TOL_DSYS, 1 TOL_PSYS, 2 TOL_X,
// 3 TOL_S, 4 TOL_X_RAY, 5 TOL_S_RAY, 6 TOL_INFEAS, 7 TOL_COMP, 8 MAX_TIME,
// 9 MIN_PRIMAL_OBJ, 10 MAX_DUAL_OBJ; another i changes nothing. The
// feasibility tolerances of the engine's run follow TOL_PSYS and TOL_DSYS,
// the final check the larger of TOL_X and TOL_S.
void ZLMI_simopt_putdparam(ZLMI_simopt *so, int32_t i, double value);
// The status key of column j (a variable or a slack) as the library numbers
// them: ZLM_SK_BAS 1 for a basic column, ZLM_SK_SUPBAS 2 for a free
// nonbasic one, ZLM_SK_LOW 3 at the lower bound, ZLM_SK_UPR 4 at the upper
// bound; a fixed column by the sign of its reduced cost (3 when it is not
// negative); 0 without a basis.
int32_t ZLMI_simopt_getvarsta(const ZLMI_simopt *so, int32_t j);
// Print function of the verbose mode's system environment: the text to
// standard output.
void ZLMI_simopt_printfunc(void *handle, const char *text);
// The problem statistics on standard output: columns (structural and
// slack), rows and, with a hot start, its basic columns.
void ZLMI_simopt_printstats(const ZLMI_simopt *so);
// The result of the last solve on standard output: termination, solution
// status, primal and dual objective, iterations.
void ZLMI_simopt_printresult(const ZLMI_simopt *so);
// The primal objective of the last solve over the structural columns, the
// objective constant included (0 in place of it for an unbounded ray).
double ZLMI_simopt_getprimalobj(const ZLMI_simopt *so);
// The last solve's status as the library numbers solution statuses.
int32_t ZLMI_simopt_getsolsta(const ZLMI_simopt *so);
// The dual objective of the last solve, the objective constant included.
double ZLMI_simopt_getdualobj(const ZLMI_simopt *so);
// Tableau row of the basic column pos (see ZLMI_relax_tableaurow); false
// when there is no valid basis, pos is not basic, or the basis is singular.
bool ZLMI_simopt_tableaurow(ZLMI_simopt *so, int32_t pos, std::vector<int32_t> *ind,
                            std::vector<double> *val);

// ---- Problem files ----------------------------------------------------------------------------
//
// A problem file holds the engine problem of a relaxation (columns with the
// slack columns last, rows with their right-hand sides), the hot-start
// statuses and solution, the last solve's results and the engine settings,
// as tagged sections: int32 tag, int64 payload length, payload; arrays are
// an int64 count and the elements; numbers in the machine's little-endian
// order. Tag 1 holds "PZOL" and the version 1, tag 255 ends the file.

// The text of a termination code.
const char *ZLMI_simopt_trmtext(uint32_t trm);
// Writes the loaded problem to path; a file that cannot be opened is left
// unwritten without a report.
void ZLMI_simopt_writetask(ZLMI_simopt *so, const char *path);
// Writes "dump/simopt_debug_N.task" with the process-wide dump number N
// when N is at least threshold, and advances the number.
void ZLMI_simopt_dump(ZLMI_simopt *so, int32_t threshold);

// A problem read from a file, ready for the engine.
struct ZLMI_simfile {
  int32_t nvars = 0, ncons = 0;
  double cfix = 0.0;
  std::vector<double> c, lb, ub, rhs, x, y, s;
  std::vector<int64_t> colptr;
  std::vector<int32_t> rows;
  std::vector<double> vals;
  std::vector<uint8_t> codes;  // hot-start statuses of the columns, or empty
  simtask_settings settings;
  bool hotstart_basis = false, hotstart_solution = false;
};

// Reads a problem file; false after printing what is wrong with it. The
// engine settings are the task's table as the file gives it (numbers
// outside a group are passed over), the engine's knobs follow the table.
bool ZLMI_simopt_readtask(const char *path, ZLMI_simfile *file);
// An engine task on the given environments with the engine's default
// settings; the allocator's exception when it cannot be made. file and
// line tag the allocation in the system environment's debug records.
struct bufenv;
struct simtask;
simtask *ZLMI_simopt_newtask(sysenvt *sys, bufenv *buffers, bufenv *zbuffers, const char *file,
                             int32_t line);
// The file's problem into a new engine task on the given environments,
// its settings and, when the file holds one status per column, its hot
// start (the statuses when the basis flag is on, the point when the
// solution flag is on); null after printing why it could not be made.
simtask *ZLMI_simopt_taskfromfile(const ZLMI_simfile &file, sysenvt *sys, bufenv *buffers,
                                  bufenv *zbuffers);
// Reads the file, optimizes it and prints the outcome; always 0.
int32_t ZLMI_simopt_runfile(const char *path);

#endif
