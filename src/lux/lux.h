// Sparse LU factorization of simplex bases (the lux object).
//
// A lux object holds B = L·U of a square matrix loaded column by column:
// column and row singletons first, a Markowitz threshold elimination of the
// nucleus, a dense LU of a dense remainder. It solves with B and Bᵀ on dense
// and sparse vectors (hypersparse by depth-first reach when that is cheaper),
// follows basis changes by Forrest–Tomlin column replacement and estimates
// ‖B⁻¹‖₁. Every operation reports a deterministic work estimate (bytes
// touched) through its last argument.
//
// The object exists for double values (luxt<double>) and for double-double
// values (luxt<ddnum>); options, tolerances, statistics and magnitude maxima
// are doubles in both. Internal result codes (not response codes) are the
// LUX_* values below; consistency violations are fatal errors of the system
// environment.
#ifndef ZOLMA_LUX_LUX_H
#define ZOLMA_LUX_LUX_H

#include <cstdint>

#include "cpub/bufenv.h"
#include "cpub/ddnum.h"
#include "cpub/sysenv.h"

// Result codes of the lux family.
enum {
  LUX_OK = 0,
  LUX_SPACE = 1,          // memory not available
  LUX_RANKDEF = 2,        // fewer pivots than the dimension
  LUX_REFUSED = 3,        // column replacement refused as unstable
  LUX_STOP1 = 6,          // the progress function answered 1
  LUX_STOP3 = 7,          // ... answered 3
  LUX_STOP4 = 8,          // ... answered 4
  LUX_BADOPTION = 9,      // an option is out of range
  LUX_DROPTOL = 10,       // drop tolerance above the absolute pivot tolerance
  LUX_NOTSINGLETON = 11,  // a column given to lux_pivotsingletons is no singleton
  LUX_BADSTATE = 12,      // the object is not in the state the operation needs
  LUX_NOTPROVIDED = 13,   // a solve mode that is not provided
};

// Object states.
enum { LUX_LOADING = 0, LUX_LOADED = 1, LUX_FACTORED = 2, LUX_RUNNING = 4 };

enum { LUX_NIPARAM = 8, LUX_NDPARAM = 11, LUX_NSTAT = 17, LUX_NDSTAT = 5, LUX_NTIMERS = 38 };

// Where a U line lies in its file: start, entry count and the partner index
// (the column for a U column, the row for a U row).
struct luxt_lineref {
  int64_t start;
  int32_t count;
  int32_t index;
};

// Progress function: (handle, pivots made so far, address of the caller's
// work variable holding the work so far). 0 goes on; 1, 3 and 4 stop.
typedef int32_t (*lux_progressfunc)(void *handle, int32_t npiv, int64_t *work);

template <class V>
struct luxops;

template <class V>
struct luxt {
  sysenvt *sys;
  bufenv *bufenv0;
  bufenv *bufenv1;
  const luxops<V> *ops;  // the kernels of this value type and processor

  int32_t state;
  int32_t maxdim;
  int32_t dim;
  int32_t npiv;
  int64_t unnz;  // off-diagonal U entries, current
  int64_t lnnz;  // L entries including the update etas, current
  int64_t annz;  // entries kept from the input
  int64_t unnzfact;
  int64_t lnnzfact;
  double amax;
  double umaxfact;
  double uratiomax;
  double lmaxfact;
  double umax;
  double lmax;
  int32_t usolvennz;

  // Column file: the input columns while loading, U by columns once factored.
  int32_t ncols;
  int64_t colcap, colused;
  int64_t *colbeg;
  int32_t *colnnz, *colsize;
  int32_t *colrow, *colpos;
  V *colval;
  void *colblock;
  int32_t *colnnzin;

  // Row file: U by rows.
  int32_t nrows;
  int64_t rowcap, rowused;
  int64_t *rowbeg;
  int32_t *rownnz, *rowsize;
  int32_t *rowcol, *rowpos;
  V *rowval;
  void *rowblock;

  // L column file: per pivot row the column it eliminated (values negated).
  int32_t nlcols;
  int64_t lcolcap, lcolused;
  int64_t *lcolbeg;
  int32_t *lcolnnz, *lcolsize;
  int32_t *lcolrow;
  V *lcolval;
  void *lcolblock;

  // L row file: L by rows.
  int32_t nlrows;
  int64_t lrowcap, lrowused;
  int64_t *lrowbeg;
  int32_t *lrownnz, *lrowsize;
  int32_t *lrowcol;
  V *lrowval;
  void *lrowblock;

  int32_t colfirst, collast;
  int32_t *colnext, *colprev;
  int32_t rowfirst, rowlast;
  int32_t *rownext, *rowprev;

  // Count lists and touch lists of the elimination.
  int32_t *colhead, *colbnext, *colbprev, *colold, *coltouch;
  int32_t *rowhead, *rowbnext, *rowbprev, *rowold, *rowtouch;

  int32_t *pivrow, *pivcol;  // 2·maxdim + 10 entries
  int32_t npivextra;
  V *invpiv;
  int32_t *rowtocol, *coltorow;
  uint8_t *rowactive, *colactive;
  int32_t *pivorder;
  int32_t prowfirst, prowlast;
  int32_t *prownext, *prowprev;
  int32_t pcolfirst, pcollast;
  int32_t *pcolnext, *pcolprev;
  V *colmax;
  int32_t factready;
  luxt_lineref *ucolref;
  luxt_lineref *urowref;
  int32_t *colsingles;
  int32_t ncolsingles;
  int32_t *rowsingles;
  int32_t nrowsingles;
  V *workval;
  int32_t *workmap;
  int32_t *worklist;
  V *workval2;
  int32_t ncolsingpiv, nrowsingpiv;
  int64_t ndrops, nfills;
  int32_t nupdates;

  // Eta file of the column replacements.
  int32_t etalimit;
  int32_t netas;
  int64_t etacap, etaused;
  int64_t *etabeg;
  int32_t *etannz, *etasize, *etapiv;
  int32_t *etaidx;
  V *etaval;
  void *etablock;

  // Dense tail.
  int64_t densebytes;
  void *denseblock;
  int32_t densecap;
  int32_t *densecols, *denserows;
  int32_t *denserowmap;
  V *densemat, *densediag, *denseinvdiag;
  int32_t *denserowswap, *denserowperm, *densecolswap, *densecolperm;

  int32_t iparam[LUX_NIPARAM];
  double dparam[LUX_NDPARAM];
  double reltol;
  int64_t stat[LUX_NSTAT];
  double dstat[LUX_NDSTAT];
  int64_t timeticks[LUX_NTIMERS];
  int64_t timecalls[LUX_NTIMERS];
  int64_t timework[LUX_NTIMERS];
  lux_progressfunc progressfunc;
  void *progresshandle;
};

// ---- creation, release, loading -------------------------------------------
template <class V>
int32_t lux_create(sysenvt *sys, bufenv *bufenv0, bufenv *bufenv1, int32_t maxdim,
                   luxt<V> **handle);
template <class V>
void lux_free(luxt<V> **handle);
template <class V>
int32_t lux_startinput(luxt<V> *lu, int32_t n, int64_t hint, int64_t *work);
template <class V>
int32_t lux_putcol(luxt<V> *lu, int32_t count, const int32_t *rows, const V *values,
                   int64_t *work);
template <class V>
int32_t lux_putcols(luxt<V> *lu, int32_t ncol, const int32_t *counts, const int32_t *rows,
                    const V *values, int64_t *work);
template <class V>
int32_t lux_putcolsd(luxt<V> *lu, int32_t ncol, const int32_t *counts, const int32_t *rows,
                     const double *values, int64_t *work);
template <class V>
int32_t lux_putcolsidx(luxt<V> *lu, int32_t ncol, const int32_t *counts, const int64_t *starts,
                       const int32_t *rows, const double *values, int64_t *work);
template <class V>
int32_t lux_endinput(luxt<V> *lu, int64_t *work);

// ---- options, statistics, accessors ----------------------------------------
template <class V>
void lux_setdefaults(luxt<V> *lu);
template <class V>
int32_t lux_getiparam(const luxt<V> *lu, int32_t k);
template <class V>
int32_t lux_putiparam(luxt<V> *lu, int32_t k, int32_t value);
template <class V>
double lux_getdparam(const luxt<V> *lu, int32_t k);
template <class V>
int32_t lux_putdparam(luxt<V> *lu, int32_t k, double value);
template <class V>
int64_t lux_getstat(const luxt<V> *lu, int32_t k);
template <class V>
void lux_setstat(luxt<V> *lu, int32_t k, int64_t value);
template <class V>
void lux_addstat(luxt<V> *lu, int32_t k, int64_t value);
template <class V>
double lux_getdstat(const luxt<V> *lu, int32_t k);
template <class V>
void lux_setdstat(luxt<V> *lu, int32_t k, double value);
template <class V>
void lux_resetstats(luxt<V> *lu);

template <class V>
void lux_putprogressfunc(luxt<V> *lu, lux_progressfunc function, void *handle);
template <class V>
void lux_getprogressfunc(const luxt<V> *lu, lux_progressfunc *function, void **handle);
template <class V>
int32_t lux_getdim(const luxt<V> *lu);
template <class V>
bool lux_isfactored(const luxt<V> *lu);
template <class V>
bool lux_lisempty(const luxt<V> *lu);
template <class V>
int32_t lux_getnumpivots(const luxt<V> *lu);
// The getters below return 0, or 12 in a wrong state (outputs untouched).
template <class V>
int32_t lux_getnumupdates(const luxt<V> *lu, int32_t *out);
template <class V>
int32_t lux_getlnnz(const luxt<V> *lu, int64_t *out);
template <class V>
int32_t lux_getunnz(const luxt<V> *lu, int64_t *out);
template <class V>
int32_t lux_getlnnzfact(const luxt<V> *lu, int64_t *out);
template <class V>
int32_t lux_getunnzfact(const luxt<V> *lu, int64_t *out);
template <class V>
int32_t lux_getannz(const luxt<V> *lu, int64_t *out);
template <class V>
int32_t lux_geturatiomax(const luxt<V> *lu, double *out);
template <class V>
int32_t lux_getlmax(const luxt<V> *lu, double *out);
template <class V>
int32_t lux_getmaxabs(const luxt<V> *lu, double *out);
template <class V>
int32_t lux_getminpivot(const luxt<V> *lu, V *out);
template <class V>
int32_t lux_getpivot(const luxt<V> *lu, int32_t column, int32_t *row, V *pivot);
template <class V>
int32_t lux_getpivotseq(const luxt<V> *lu, int32_t *count, int32_t *rows, int32_t *columns);

// ---- factorization ---------------------------------------------------------
template <class V>
int32_t lux_factor(luxt<V> *lu, int64_t *work);
template <class V>
int32_t lux_pivotsingletons(luxt<V> *lu, int32_t count, const int32_t *columns, int64_t *work);
int32_t lux_callprogress(lux_progressfunc function, void *handle, int32_t npiv, int64_t *work,
                         sysenvt *sys);
template <class V>
int32_t lux_buildfactors(luxt<V> *lu, int64_t *work);
// Dense LU with column rejection of an m×m column-major matrix (see the
// kernel for the outputs); workdone is the work before the kernel and
// *lastcall the work at the last progress call (updated).
template <class V>
int32_t lux_densefactor(int32_t m, int32_t n, V *a, int32_t lda, V *diag, V *invdiag,
                        int32_t *rowswap, int32_t *colswap, luxt<V> *lu, int64_t workdone,
                        int64_t *lastcall, int64_t *work, double tol);
// Completes a rank-deficient factor: each unpivoted column becomes
// pivots[row]·e_row for an unpivoted row. rows/columns receive the pairs.
template <class V>
int32_t lux_repairsingular(luxt<V> *lu, const V *pivots, int32_t *count, int32_t *rows,
                           int32_t *columns, int64_t *work);

// ---- file kernels ----------------------------------------------------------
template <class V>
int32_t lux_growcolfile(luxt<V> *lu, int64_t capacity, int64_t *work);
template <class V>
int32_t lux_growrowfile(luxt<V> *lu, int64_t capacity, int64_t *work);
template <class V>
int32_t lux_growlcolfile(luxt<V> *lu, int64_t capacity, int64_t *work);
template <class V>
int32_t lux_growlrowfile(luxt<V> *lu, int64_t capacity, int64_t *work);
template <class V>
int32_t lux_growetafile(luxt<V> *lu, int64_t capacity, int64_t *work);
template <class V>
void lux_movecol(luxt<V> *lu, int32_t j, int32_t space, int64_t *work);
template <class V>
void lux_moverow(luxt<V> *lu, int32_t i, int32_t space, int64_t *work);

// ---- column replacement ----------------------------------------------------
template <class V>
int64_t lux_replacecolworksize(const luxt<V> *lu);
// y: row of U⁻¹ for column k (Uᵀy = e_k), spike: entering column after L and
// the etas. Dense arrays indexed by row (lux_replacecol) or packed in list
// order (lux_replacecolpacked). The value work is zero on entry and on return.
template <class V>
int32_t lux_replacecol(luxt<V> *lu, int32_t k, int32_t t, const V *yval, const int32_t *yrow,
                       int32_t m, const V *sval, const int32_t *srow, uint64_t isize, void *iwork,
                       uint64_t vsize, void *vwork, int64_t *work);
template <class V>
int32_t lux_replacecolpacked(luxt<V> *lu, int32_t k, int32_t t, const V *yval,
                             const int32_t *yrow, int32_t m, const V *sval, const int32_t *srow,
                             uint64_t isize, void *iwork, uint64_t vsize, void *vwork,
                             int64_t *work);

// ---- condition estimate ----------------------------------------------------
template <class V>
int64_t lux_conddworksize(const luxt<V> *lu);
template <class V>
int64_t lux_condiworksize(const luxt<V> *lu);
template <class V>
int32_t lux_estcond(luxt<V> *lu, double *estimate, uint64_t vsize, void *vwork, uint64_t isize,
                    void *iwork, int64_t *work);

// ---- solves ----------------------------------------------------------------
// Flag 1 solves B x = b, any other value Bᵀ x = b.
template <class V>
int32_t lux_solvedense(luxt<V> *lu, int32_t flag, const V *b, V *x, uint64_t size, void *buffer,
                       int64_t *work);
template <class V>
int32_t lux_lsolve(luxt<V> *lu, int32_t flag, double tol, int32_t nb, const V *bval,
                   const int32_t *bidx, int32_t *nx, V *xval, int32_t *xidx, uint64_t isize,
                   void *iwork, uint64_t asize, void *acc, int64_t *work);
template <class V>
int32_t lux_usolve(luxt<V> *lu, int32_t flag, double tol, int32_t nb, const V *bval,
                   const int32_t *bidx, int32_t *nx, V *xval, int32_t *xidx, uint64_t isize,
                   void *iwork, uint64_t asize, void *acc, int64_t *work);
template <class V>
int32_t lux_solvesparse(luxt<V> *lu, int32_t flag, double tol, int32_t nb, const V *bval,
                        const int32_t *bidx, int32_t *nx, V *xval, int32_t *xidx, uint64_t dsize,
                        void *dwork, uint64_t asize, void *acc, int64_t *work);
template <class V>
int64_t lux_worksize8n128(const luxt<V> *lu);
template <class V>
int64_t lux_solveiworksize(const luxt<V> *lu);
template <class V>
int64_t lux_solvedworksize(const luxt<V> *lu);
template <class V>
int64_t lux_solvedenseworksize(const luxt<V> *lu);

// Solves of the simplex engine: the right-hand side (count, values, list) is
// consumed as the accumulator and left empty and all zero.
template <class V>
int32_t lux_lsolvecol(luxt<V> *lu, int32_t flag, double tol, int32_t *nb, V *bval, int32_t *bidx,
                      int32_t *nx, V *xval, int32_t *xidx, uint64_t isize, void *iwork,
                      uint64_t msize, void *marks, int64_t *work);
template <class V>
int32_t lux_lsolverow(luxt<V> *lu, int32_t flag, double tol, int32_t *nb, V *bval, int32_t *bidx,
                      int32_t *nx, V *xval, int32_t *xidx, uint64_t isize, void *iwork,
                      uint64_t msize, void *marks, int64_t *work);
template <class V>
int32_t lux_usolvecol(luxt<V> *lu, int32_t flag, double tol, int32_t *nb, V *bval, int32_t *bidx,
                      int32_t *nx, V *xval, int32_t *xidx, uint64_t isize, void *iwork,
                      uint64_t msize, void *marks, int64_t *work);
template <class V>
int32_t lux_usolverow(luxt<V> *lu, int32_t flag, double tol, int32_t *nb, V *bval, int32_t *bidx,
                      int32_t *nx, V *xval, int32_t *xidx, uint64_t isize, void *iwork,
                      uint64_t msize, void *marks, int64_t *work);
template <class V>
int32_t lux_usolvepartial(luxt<V> *lu, int32_t flag, double tol, int32_t nb, const V *y,
                          const int32_t *bidx, int32_t nwant, const int32_t *want, int32_t *nx,
                          V *xval, int32_t *xidx, uint64_t size1, void *buf1, uint64_t size2,
                          void *buf2, int64_t *work);
int32_t lux_preferpartial(int32_t flag, int32_t nb, const int32_t *bidx, int32_t nwant,
                          const int32_t *want, int64_t *work);
template <class V>
int64_t lux_worksize12n128(const luxt<V> *lu);
template <class V>
int64_t lux_worksize16n128(const luxt<V> *lu);
template <class V>
int64_t lux_worksize4n64(const luxt<V> *lu);
template <class V>
int64_t lux_partialworksize(const luxt<V> *lu);

// ---- timer slots and small array routines -----------------------------------
template <class V>
void lux_resettimers(luxt<V> *lu);
template <class V>
void lux_resettimer(luxt<V> *lu, int32_t k);
template <class V>
void lux_addtimer(luxt<V> *lu, int32_t k, uint64_t ticks, uint64_t calls, uint64_t work);
template <class V>
void lux_copytimer(luxt<V> *lu, int32_t from, int32_t to);
void lux_copyints(const void *lu, int64_t n, const int32_t *src, int32_t *dst);
template <class V>
void lux_copyvalues(const luxt<V> *lu, int64_t n, const V *src, V *dst);
template <class V>
int64_t lux_sumint(const luxt<V> *lu, int32_t n, const int32_t *a);
int32_t lux_nextpow2(const void *lu, int32_t n);

#endif
