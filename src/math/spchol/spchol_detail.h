// Inside of the sparse Cholesky object, shared by its source files only: the
// schedule record the symbolic analysis builds and the numeric operations
// walk, the closure of a factor pass, panel accessors, profiling helpers, and
// the workers and kernels of the factorization and the solves.
#ifndef ZOLMA_MATH_SPCHOL_DETAIL_H
#define ZOLMA_MATH_SPCHOL_DETAIL_H

#include <cstdint>

#include "cpub/bufenv.h"
#include "cpub/osutil.h"
#include "cpub/sysatomic.h"
#include "cpub/sysenv.h"
#include "math/mathenv.h"
#include "math/mathenv_kernels.h"
#include "math/spchol/spchol.h"

// Schedule record: one per analysed object, owned by it (spchol_reset frees
// it). Per-panel entries of the supernodal tree are kept at the supernode's
// first panel.
struct spchol_sched {
  int32_t factorthreads;  // threads of the numeric factorization
  int64_t factorentries;  // sum over panels of w r - w (w - 1) / 2
  int64_t valuetotal;     // doubles of panel storage in use
  int32_t maxwidth;
  int64_t maxpanel;  // largest w r
  int32_t maxrows;
  int64_t *pullstart;  // per panel
  int32_t *pull;
  int32_t *toend;     // per panel: panels from it to the end of its supernode
  int32_t *position;  // per panel: 1-based position in its supernode
  sysatomict *counters;
  int32_t *parent;      // first panel of the parent supernode, or n
  int32_t *childcount;  // children of the supernode (the counters' start values)
  int32_t *childstart;
  int32_t *childlist;
  int32_t maxdegree;
  int32_t nroots;
  int32_t nleaves;
  int32_t *leaves;
  int32_t ngroups;  // worker lists
  int32_t *groupstart;
  int32_t *grouplist;
  int32_t nblocks;  // solve blocks c
  int32_t nsmall;   // the first nsmall blocks are solved serially
  int32_t nrootblocks;
  int32_t nleafblocks;
  int32_t *blockfirst;   // c + 1
  int32_t *blockparent;  // c; c for none
  int32_t *blockchildstart;
  int32_t *blockchildlist;
  int32_t nlargeleaves;
  int32_t *largeleaves;
  int32_t parallel;  // the object's thread count is not 1
  // Solve schedule (spchol_buildsolvemaps).
  int64_t *workoffset;   // c + 1: block work areas
  int64_t *extoffset;    // c + 1: prefix sums of the external row counts
  int64_t *rowmapstart;  // per panel; -1 but at a supernode's first panel
  int32_t *rowmap;
  int32_t *parentmap;
};

// Pull modes of a factor pass.
enum : int32_t { SPCHOL_ONLY_L = 0, SPCHOL_ONLY_L_AND_B = 1, SPCHOL_ONLY_B = 2 };

// The sparse extra columns B (rows of the factor, compressed) and the
// pattern lists of the multi-column supernodes.
struct spchol_bstore {
  int32_t c;
  const int32_t *cnt;
  const int64_t *start;
  const int32_t *idx;
  double *val;
  const int32_t *patoffset;
  const int32_t *patlist;
};

// Closure of a factor pass and of the B-only pass.
struct spchol_pass {
  spcholt *chol;
  cottont *cotton;
  int32_t threads;
  int32_t mode;
  spchol_bstore b;
  int32_t *status;
};

// ---- Panel accessors -----------------------------------------------------------------------

inline double *spchol_pvals(const spcholt *o, int32_t p) { return o->values + o->valoffset[p]; }
inline int32_t *spchol_prows(const spcholt *o, int32_t p) { return o->rowidx + o->rowoffset[p]; }
inline int32_t spchol_pfirst(const spcholt *o, int32_t p) { return o->rowidx[o->rowoffset[p]]; }
// The side slots, behind the (r + nc) rows in use.
inline double *spchol_pside(const spcholt *o, int32_t p)
{
  return spchol_pvals(o, p) + static_cast<int64_t>(o->width[p]) * (o->rows[p] + o->nc);
}

inline int32_t spchol_status(int32_t *status) { return __atomic_load_n(status, __ATOMIC_ACQUIRE); }
inline void spchol_fail(int32_t *status, int32_t code) { mathenv_statusset(status, code); }

// Adds the ticks since start to tick counter k and counts the call. The
// workers of a pass tick the same few counters for every pull; one atomic
// add each, rather than a compare-and-swap loop that retries while other
// threads add, keeps those counters from holding the workers up.
inline void spchol_tick(spcholt *o, int32_t k, int64_t start)
{
  __atomic_fetch_add(&o->ptinf[k], osutil_elapsed(start), __ATOMIC_RELAXED);
  __atomic_fetch_add(&o->ptinfcount[k], int64_t{1}, __ATOMIC_RELAXED);
}

// Scratch through the object's allocator.
#define SPCHOL_BUF(o, count, type) \
  static_cast<type *>(bufenv_alloc(__FILE__, __LINE__, (o)->buf, sizeof(type) * (size_t)(count)))
#define SPCHOL_BUFFREE(o, ptr) \
  bufenv_free(__FILE__, __LINE__, (o)->buf, reinterpret_cast<void **>(&(ptr)))

// ---- Panel update kernels (spchol_kernels.cpp) ---------------------------------------------

int32_t spchol_partialsyrk(spcholt *chol, cottont *cotton, int32_t threads, int32_t parallel,
                           int32_t k, int32_t rows, int32_t w, double alpha, const double *A,
                           int32_t lda, double *C, int32_t ldc, int32_t *status);
void spchol_scattercolupdate(spcholt *chol, int32_t count, int32_t m, const double *p,
                             const int32_t *idx, double *T, int32_t ld, int32_t *status);
void spchol_adddenseblock(spcholt *chol, int32_t count, const int32_t *list, const double *P,
                          int32_t ldp);

// ---- Dense factorization of a supernode (spchol_super.cpp) -------------------------------

// Pivot rule of mode 1 on column j of a block: d the updated diagonal, side
// the column's side slot (the matrix diagonal in, the perturbation out).
// Returns L(j, j), or 0 after setting status 3.
double spchol_pivot1(const spcholt *chol, double d, double *side, int32_t *status);
void spcholfactorsuper_potrf(spcholt *chol, int32_t m, double *block, int32_t ld,
                             int32_t firstcol, double *side, int32_t *status);
void spcholfactorsuper_panel(spcholt *chol, int32_t p, int32_t *status);
void spcholfactorsuper_super(spcholt *chol, cottont *cotton, int32_t threads, int32_t F,
                             int32_t a, int32_t b, int32_t *status);
void spcholfactorsuper_solve(spcholt *chol, cottont *cotton, int32_t threads, int32_t F,
                             int32_t a, int32_t c, int32_t ctarget, int32_t e, int32_t *status);
// The sequential factorization of the supernode starting at panel F.
void spcholfactorsuper_sequential(spcholt *chol, cottont *cotton, int32_t threads, int32_t F,
                                  int32_t *status);
// One step of it: panel t of the supernode at F updated by the panels of
// that supernode before t (factored), then factored itself.
void spcholfactorsuper_step(spcholt *chol, cottont *cotton, int32_t threads, int32_t F, int32_t t,
                            int32_t *status);

// ---- Pull workers (spcholpull.cpp, spcholpull_b.cpp) ------------------------------------

void spcholpull_worker_l(int32_t i, void *closure);
void spcholpull_worker_lb(int32_t i, void *closure);
void spcholpull_worker_b(int32_t i, void *closure);
void spcholpull_panel_l(spcholt *chol, cottont *cotton, int32_t threads, int32_t p,
                        int32_t *status);
void spcholpull_panel_l_body(int32_t i, void *closure);
// The pull of L into p with the B work of the pass's mode added (mode
// ONLY_L_AND_B) or alone (ONLY_B).
void spcholpull_panel_lb(spchol_pass *pass, int32_t p);
void spcholpull_panel_b(spchol_pass *pass, int32_t p);
void spcholpull_panel_lb_body(int32_t i, void *closure);
void spcholpull_panel_b_body(int32_t i, void *closure);
void spcholpull_super_b_update(spchol_pass *pass, int32_t s, int32_t q, int32_t m, double *Y);
void spcholpull_super_to_panel_b(spchol_pass *pass, int32_t s, int32_t q, int32_t m,
                                 int32_t patsize, const int32_t *colmap);
// The supernode step of the factor pass (all modes) and the B solve inside a
// supernode after its factorization.
void spcholpull_supernode(spchol_pass *pass, int32_t F);
// The factor pass of one panel p alone (mode ONLY_L): the pulls of the
// earlier supernodes into p, the updates of the earlier panels of its own
// supernode and its dense factorization; every panel before p that reaches
// p must be factored.
void spcholpull_panelstep(spchol_pass *pass, int32_t p);
void spcholpull_super_bsolve(spchol_pass *pass, int32_t F);
// Runs the workers of the pass over the schedule's worker lists.
void spcholpull_run(spchol_pass *pass);

// Helpers of the sparse extra columns.
inline int32_t spchol_superwidth(const spcholt *o, int32_t F)
{
  int32_t w = 0;
  for (int32_t q = F; q < F + o->sched->toend[F]; ++q) w += o->width[q];
  return w;
}

// ---- Factor pass (spchol_factor.cpp) -------------------------------------------------------

void spchol_runpull(spchol_pass *pass, int32_t *numperturbed, double *perturbation);
// Moves the diagonal of panel p into its side slots (the start of its
// factorization: the diagonal positions then collect the updates only).
void spchol_movediagonal(spcholt *chol, int32_t p);

// ---- Parallel solve kernels (spcholsolve.cpp) --------------------------------------------

struct spcholsolve_forward {
  spcholt *chol;
  cottont *cotton;
  int32_t threads;
  sysatomict *counters;
  const int32_t *leaves;
  int32_t nsmall;
  double *work;
  int32_t *failed;
};

struct spcholsolve_backward {
  spcholt *chol;
  cottont *cotton;
  int32_t threads;
  int32_t *failed;
  const int32_t *list;
  int32_t nsmall;
  double *x;
};

void spcholsolve_forward_worker(int32_t i, void *closure);
void spcholsolve_backward_worker(int32_t i, void *closure);
void spcholsolve_backward_super(spcholt *chol, cottont *cotton, int32_t threads, int32_t h,
                                double *u);
void spcholsolve_backward_update(spcholt *chol, cottont *cotton, int32_t threads, int32_t p0,
                                 int32_t p1, int32_t g, int32_t m, const double *y, double *z);
// Forward and backward steps of one panel on a full vector x (work holds r
// doubles).
void spcholsolve_forwardstep(spcholt *chol, int32_t p, double *x, double *work);
void spcholsolve_backwardstep(spcholt *chol, int32_t p, double *x, double *work);
// The backward steps of the panels [p0, p1), last panel first: the same
// values as spcholsolve_backwardstep panel by panel.
void spcholsolve_backwardrange(spcholt *chol, int32_t p0, int32_t p1, double *x, double *work);

#endif
