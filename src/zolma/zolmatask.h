// The task record. A task belongs to one environment for its whole life and
// owns everything else it uses: its system environment (with the
// environment's allocator callbacks and debug mode), scratch allocators, the
// store of symmetric matrices, parameter values, information items, the
// progress callback, the response handler, the last response, the warning
// counters, four output channels and its name. Everything is allocated
// through the task's own system environment and released by ZLM_deletetask
// before that environment is destroyed. One thread uses a task at a time.
#ifndef ZOLMA_ZOLMA_ZOLMATASK_H
#define ZOLMA_ZOLMA_ZOLMATASK_H

#include <cstdint>

#include "cpub/bufenv.h"
#include "cpub/sossm.h"
#include "cpub/sysenv.h"
#include "sprmat/sprmat.h"
#include "zolma.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmabuf.h"
#include "zolma/zolmadjc.h"
#include "zolma/zolmadomain.h"
#include "zolma/zolmainfo.h"
#include "zolma/zolmanam.h"
#include "zolma/zolmaparam.h"
#include "zolma/zolmasol.h"

struct zlmenvt;
struct mathenvt;
struct dtoaenv;
struct zolmastrm_streamset;
struct smovt;
struct hyposmt;
struct cottont;

constexpr int32_t ZOLMA_NUM_DINF = 134;
constexpr int32_t ZOLMA_NUM_IINF = 138;
constexpr int32_t ZOLMA_NUM_LIINF = 28;
constexpr int32_t ZOLMA_NUM_DINF_PRIVATE = 149;
constexpr int32_t ZOLMA_NUM_IINF_PRIVATE = 169;
constexpr int32_t ZOLMA_NUM_LIINF_PRIVATE = 99;
constexpr int32_t ZOLMA_NUM_WARNCODES = 1000;
constexpr int64_t ZOLMA_LASTMSG_CAPACITY = 1025;

// The last response: the code of the last report and its message (length
// counts the terminator; 0 while the code is 0).
struct zolmasys_lastresponse {
  int32_t code;
  int64_t capacity;
  int64_t length;
  char *message;  // capacity bytes, owned
};

struct zlmtaskt {
  zlmenvt *env;  // not owned
  sysenvt *sys;
  mathenvt *math;
  dtoaenv *dtoa;
  bufenv *bufa;  // alignment 64, not zeroed
  bufenv *bufb;  // alignment 64, zeroed
  int64_t serial;
  sossm *symmat;
  double atruncatetol;

  // Capacities and counts.
  int32_t maxnumvar, maxnumbarvar, maxnumcon, maxnumcone;
  int32_t numvar, numbarvar, numcon, numcone;
  int32_t maxnumqnz, numintvar;
  int64_t maxnumanz;

  // ---- The linear constraint matrix, affine expressions, domains, affine
  // conic and disjunctive constraints (zolmaa, zolmaafe, zolmabarf,
  // zolmadomain, zolmaacc, zolmadjc). Every store is null and every count
  // 0 until its first room is set.
  sprmat32t *astore;      // A: maxnumcon rows, maxnumvar columns
  int64_t numafe;
  int64_t maxnumafe;
  double *afeg;           // maxnumafe constants g, from the math environment
  sprmat64t *fstore;      // F: maxnumafe rows, maxnumvar columns
  smovt *barfstore;       // semidefinite terms: AFE rows, matrix-variable columns
  zolmadomain_list domains;
  zolmaacc_list accs;
  zolmadjc_list djcs;

  zolmaparamt param;

  int32_t iinf[ZOLMA_NUM_IINF];
  int64_t liinf[ZOLMA_NUM_LIINF];
  double dinf[ZOLMA_NUM_DINF];
  int32_t iinfprivate[ZOLMA_NUM_IINF_PRIVATE];
  int64_t liinfprivate[ZOLMA_NUM_LIINF_PRIVATE];
  double dinfprivate[ZOLMA_NUM_DINF_PRIVATE];

  int32_t warncount[ZOLMA_NUM_WARNCODES];

  zlmprogressfunc progressfunc;
  void *progresshandle;
  ZLMresponsefunc responsefunc;
  void *responsehandle;
  zolmasys_lastresponse last;

  int32_t logready;
  zolmastrm_streamset *streams;
  char *taskname;  // owned, null for no name

  // State of the optimize runs that the optimizer log reads: the optimizer
  // clock (started by each local run), the number of local runs so far, the
  // problem-header marker (the header is written while it is 0) and the
  // interior-point header flag (1 once the conic setup block is written).
  systimert optclock;
  int64_t numoptimize;
  int32_t headermark;
  int32_t intpntheader;
  // The end of the last local run, the parallel-loop context of the run in
  // progress (null outside a run unless a caller attached one), and the mark
  // of a task that the mixed-integer optimizer made for a relaxation (it
  // suspends the refusals of an optimizer for the problem class).
  systimert optend;
  cottont *cotton;
  int32_t conicallowed;

  // The interior, basic and integer solutions (zolmasol.h).
  zolmasol_solution sol[ZOLMASOL_NUMTYPES];

  // ---- Problem data of the constraints, variables, cones and matrix
  // variables (zolmadat.h). Every per-item array is allocated at its
  // family's capacity; the first count entries are live.
  int32_t *bkc;  // maxnumcon: bound keys and values of the constraints
  double *blc;
  double *buc;
  int32_t *bkx;  // maxnumvar: bound keys and values of the variables
  double *blx;
  double *bux;
  double *c;          // maxnumvar: linear objective
  int32_t *vartype;   // maxnumvar: 0 continuous, 1 integer; null until maxnumvar > 0
  double cfix;        // objective constant
  int32_t objsense;   // 0 minimize, 1 maximize
  // Quadratic terms of the objective and the constraints in shared arrays
  // of maxnumqnz slots; the objective owns [qobjbeg, qobjend), constraint i
  // [qconbeg[i], qconend[i]); the top of the used slots is maxnumqnz - qnzfree.
  int32_t *qsubi;
  int32_t *qsubj;
  double *qval;
  int32_t qnzfree;
  int32_t qobjbeg, qobjend;
  int32_t *qconbeg;  // maxnumcon; null until a constraint gets quadratic terms
  int32_t *qconend;
  // Legacy cones: maxnumcone entries each; members of cone k are
  // conemem[conebeg[k]] .. conemem[coneend[k] - 1].
  int32_t *conetype;
  double *conepar;
  int32_t *conebeg;
  int32_t *coneend;
  int32_t *conemem;   // maxnumvar while maxnumcone > 0
  int32_t *conemark;  // maxnumvar while maxnumcone > 0: 0 or cone index + 1
  int32_t conememfree;
  // Matrix variables: maxnumbarvar entries each.
  int32_t *barvardim;
  int64_t *barvaroffset;  // start in the packed lower triangles
  hyposmt *barc;          // semidefinite objective terms, while maxnumbarvar > 0
  hyposmt *bara;          // semidefinite constraint terms, while maxnumbarvar > 0
  zolmabuf_pool *pool;    // typed work buffers
  // The basis object of the basis solves (ZLM_initbasissolve), made on
  // first use and kept until the task is cleared.
  struct bsimplext *basisobject;
  // The simplex state kept for the next hot start (zolmasimng_keepstate),
  // null when none; released when the task is emptied (zolmasimng_freestate).
  struct simngstatet *simngstate;
  zolmanam_store names;
};

// ---- The task inside its own callbacks -----------------------------------------------------
//
// While a thread runs one of a task's callbacks (the progress callback, the
// response handler, a function linked to one of its channels), the call
// that produced it holds the task's data, counts and scratch space half-way
// through its work (an optimizer in the middle of its run, above all), so
// the task must not change under it. The task guard below is the one place
// where that is enforced: on that thread and for that task it lets through
// only the calls that read the task, and refuses every other call with
// ZLM_RES_ERR_INVALID_TASK (1064, not reported) before it looks at an
// argument. The library's own calls, made outside the callbacks, and calls
// on other tasks are not affected.
//
// A call is told apart by the name of the function that makes the check
// (filled in by the compiler): the getters (names beginning with "ZLM_get",
// and the helpers named "get..." behind them) and the readers listed in
// zolmatask.cpp pass. Anything else, a new function included, is refused
// until it is named or listed as a reader; a helper that only reads on
// behalf of the getters uses zolmadat_checkreadtask.

// The task whose callback the calling thread is running (null when none);
// set for the time of the call where the callbacks are called.
extern constinit thread_local const zlmtaskt *zolmatask_callbacktask;
// Whether a function of this name only reads the task.
bool zolmatask_isreader(const char *function);

// The task guard of every exported function: 1061 for a null task, 1064 for
// a call that may change the task from inside its own callback; no report.
inline int32_t zolmadat_checktask(const zlmtaskt *task, const char *caller = __builtin_FUNCTION())
{
  if (!task) return ZLM_RES_ERR_NULL_TASK;
  if (task == zolmatask_callbacktask && !zolmatask_isreader(caller))
    return ZLM_RES_ERR_INVALID_TASK;
  return 0;
}
// The guard of a helper that only reads the task for the getters: 1061 for
// a null task, never refused inside the callback.
inline int32_t zolmadat_checkreadtask(const zlmtaskt *task)
{
  return task ? 0 : ZLM_RES_ERR_NULL_TASK;
}

// Marks the calling thread as running one of task's callbacks for the
// scope's life (a callback of another task inside it is marked in turn).
class zolmatask_callbackscope {
public:
  explicit zolmatask_callbackscope(const zlmtaskt *task) : outer_(zolmatask_callbacktask)
  {
    zolmatask_callbacktask = task;
  }
  ~zolmatask_callbackscope() { zolmatask_callbacktask = outer_; }
  zolmatask_callbackscope(const zolmatask_callbackscope &) = delete;
  zolmatask_callbackscope &operator=(const zolmatask_callbackscope &) = delete;

private:
  const zlmtaskt *outer_;
};

// Parameter values read where they are used.
inline int32_t zolmatask_getint(const zlmtaskt *task, int32_t i)
{
  return zolmaparam_getint(&task->param, i);
}
inline double zolmatask_getdou(const zlmtaskt *task, int32_t i)
{
  return zolmaparam_getdou(&task->param, i);
}

#endif
