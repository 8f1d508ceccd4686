// Threshold sparse LU factorization of square simplex bases (the `lut`
// object): P·B·Q = L·U computed by a setup stage that removes the triangular
// parts, a Markowitz threshold elimination of the remaining nucleus (its
// remainder, once it has filled in, by a dense LU with partial pivoting),
// dense and sparse forward (B·x = b) and backward (Bᵀ·y = c) solves,
// Forrest–Tomlin column replacement with row etas, a 1-norm condition
// estimate of B⁻¹, a storage consistency check and 53 named work counters.
//
// Storage. Six arrays of `wsze` entries hold everything: the row file
// (valr/subj/posc from 0 up), the L file (valr/subj from wsze down) and the
// column file (valc/subi/posr from 0 up). Blocks of rows and columns come in
// power-of-two size classes with per-class free lists.
//
// Result codes (internal, not response codes): 0 success; 2 a count above the
// object's maximum; 9 out of memory; 10 integer work too short; 11 double work
// too short; 12 nonzero storage too short (enlarge with ludat_resize and load
// again); 13 column replacement rejected as unstable; 14 no room for a column
// replacement or the eta file is full (refactor); 15 not factored; 16 an index
// out of range while loading; 17 a guarded solve met its bound; 18 the
// condition estimate overflowed; 19 stopped by the progress callback; 20 work
// limit reached; 21 callback column counts do not fit; 22 statistics asked of
// a rank-deficient factor; 23 column replaced, refactorization recommended; 24
// a row given twice in one column of the loaded matrix (nothing factored); 25
// condition estimate of a non-square object.
//
// States (`factormode`): 0 no factor; 1 loading; 2 factoring or stopped
// (rank-deficient, or with L or U dropped); 3 factored. Misuse (wrong state,
// short work where the contract asserts) is a fatal error of the system
// environment. One thread per object; nothing is locked.
#ifndef ZOLMA_LU_LU_H
#define ZOLMA_LU_LU_H

#include <cstdint>

#include "cpub/bigint.h"
#include "cpub/osutil.h"
#include "cpub/prque.h"

struct sysenvt;

enum {
  LU_RES_OK = 0,
  LU_RES_MAXDIM = 2,
  LU_RES_SPACE = 9,
  LU_RES_ISIZE = 10,
  LU_RES_DSIZE = 11,
  LU_RES_STORAGE = 12,
  LU_RES_UNSTABLE = 13,
  LU_RES_NOROOM = 14,
  LU_RES_NOTFACTORED = 15,
  LU_RES_INDEX = 16,
  LU_RES_BOUND = 17,
  LU_RES_OVERFLOW = 18,
  LU_RES_STOPPED = 19,
  LU_RES_WORKLIMIT = 20,
  LU_RES_CALLBACKCOUNTS = 21,
  LU_RES_RANKDEFICIENT = 22,
  LU_RES_REFACTOR = 23,
  LU_RES_DUPLICATE = 24,
  LU_RES_NOTSQUARE = 25,
};

// Tolerance indices of ludat_puttol / ludat_gettol.
enum {
  LU_TOL_DROP = 0,
  LU_TOL_ABSPIV = 1,
  LU_TOL_RELPIV = 2,
  LU_TOL_TOL3 = 3,
  LU_TOL_UPD = 4,
  LU_TOL_SOLVEREL = 5,
  LU_TOL_SOLVEDROP = 6,
};

// The 53 work counters (names in lu_workname).
enum {
  LUW_FACTORINPUT = 0, LUW_SETUPINPUT, LUW_SETUPARR, LUW_SETUPTRANSPOSE, LUW_SETUPCOLTRI,
  LUW_SETUPROWTRI, LUW_SETUPCOLTRIEND, LUW_SETUPU, LUW_SETUPL, LUW_FACTORBUILDCOL,
  LUW_FACTORPIVOT, LUW_FACTORSEARCH, LUW_FACTORFINALIZE, LUW_UPDINITSYM, LUW_UPDU,
  LUW_UPDP, LUW_DENSELFW, LUW_SPARSELFW, LUW_DENSELBW, LUW_SPARSELBW, LUW_DENSEUFW,
  LUW_SPARSEUFW, LUW_DENSEUBW, LUW_SPARSEUBW, LUW_TRANSPOSE, LUW_SETUPFIRCOLTRI,
  LUW_BUILDCOLS, LUW_FACTORSETUP, LUW_FACTORRESIZE, LUW_FINALBLDCOL, LUW_FINALIZEL,
  LUW_FACTOR, LUW_FACTORMOVEROW, LUW_FACTORMOVECOL, LUW_UPDNUMERICAL, LUW_UPDMOVEROW,
  LUW_UPDMOVECOL, LUW_UPDLCORE, LUW_UPDUCORE, LUW_UPDUNONTRI, LUW_UNUSED40, LUW_UPDATE,
  LUW_SPARSELFWSYM, LUW_SPARSELFWNUM, LUW_SPARSELUPDFW, LUW_SPARSEUFWSYM, LUW_SPARSEUFWNUM,
  LUW_SPARSELBWSYM, LUW_SPARSELBWNUM, LUW_SPARSELUPDBW, LUW_SPARSEUBWSYM, LUW_SPARSEUBWNUM,
  LUW_CLEANUPERM,
  LU_NUMWORK = 53
};

// One work counter: calls, work in entries touched, time.
struct luworkt {
  int64_t count;
  bigint work;
  systimert time;
};

// Statistics read and copied whole by callers.
struct lustatt {
  int32_t nzbas;            // nonzeros of the loaded matrix, as the last factorization left them
  int32_t nzl;              // L entries
  int32_t nzu;              // off-diagonal U entries
  double markowitz;         // Markowitz sum of the current factorization
  double markowitzearlier;  // Markowitz sums of all earlier factorizations
  int32_t numfactor;        // completed factorizations
  int32_t numtrifactors;    // factorizations finished without a Markowitz stage
  int32_t numrowgctotal;    // row-file compressions since creation
  int32_t numrowgc;         // row-file compressions since the last load
  int32_t trirank;          // pivots of the last factorization without a Markowitz stage
  int32_t densedim;         // rows of the dense block of the last factorization, 0 when none
  int64_t denseentries;     // entries of the active part when that block was taken
};

typedef void (*lu_colcountfunc)(void *handle, int32_t *counts);
typedef void (*lu_coldatafunc)(void *handle, const int32_t *starts, int32_t *rows, double *values);
// Codes: 0 start, 2 progress (count = pivots so far), 3 end. Non-zero stops.
typedef int32_t (*lu_progressfunc)(void *handle, int32_t code, int32_t count, int32_t zero);

enum { LU_NUMCLASSES = 33 };

struct lut {
  sysenvt *env;
  void *colhandle;
  lu_colcountfunc colcountfunc;
  lu_coldatafunc coldatafunc;
  void *progresshandle;
  lu_progressfunc progressfunc;
  int32_t maxnrow, maxncol;
  int32_t nrow, ncol;
  int32_t factormode;
  int32_t stpf, stpb;
  int32_t nzbas, nzl, nzu;
  int32_t wsze;
  int32_t lbeg, lbegfac;
  int32_t uendr, uendc;
  double *valr;
  int32_t *subj;
  int32_t *posc;
  double *valc;
  int32_t *subi;
  int32_t *posr;
  int32_t mlu;
  int32_t *lupdbeg;
  int32_t *lupdrow;
  int32_t *lperm, *linvperm;
  int32_t lnz;
  int32_t *lrowbeg, *lrowcnt;
  int32_t *lcolbeg, *lcolcnt;
  int32_t upermdirty;
  int32_t *uperm;
  int32_t upermfirst, upermlast;
  int32_t *upermf, *upermb;
  double *diag;
  int32_t *ufirr, *uszer, *uuser;
  int32_t *ufirc, *uszec, *uusec;
  int32_t rowfree[LU_NUMCLASSES], colfree[LU_NUMCLASSES];
  prquet *rowqueue, *colqueue;
  int32_t droplwhilefactor, dropuwhilefactor;
  int32_t ordervalid;
  int32_t *rowperm;
  int32_t *q;
  int32_t *invq;
  int32_t numupd;
  int32_t lupds;
  double droptol, relpivtol, abspivtol, tol3, updtol, solvereltol, solvedroptol;
  int32_t searchlimit;
  int32_t refactorfreq;
  int32_t factorlog;
  int32_t usemaxwork;
  bigint maxwork;
  int32_t dropl, dropu;
  // On, a factorization that keeps L and U and runs out of nonzero storage in
  // the nucleus enlarges the storage and goes on with the elimination done;
  // so does one whose compression or column rebuild leaves less than an
  // eighth of the storage free.
  // Off (at creation), or when the larger storage cannot be obtained, it
  // drops L and U, counts the rank only and ends with 12 for the caller to
  // enlarge the storage and start again.
  int32_t growwhilefactor;
  // Entries of the active part still to be factored when a factorization
  // ran out of storage before its last pivot, even with L and U dropped
  // (0 otherwise): its counts of L and U cover only the pivots made, so the
  // capacity asked for a restart (ludat_getneededcapacity) adds this bound
  // on the rest of the factor.
  int64_t restartrest;
  int32_t resizeflag;
  int32_t pivotrule;
  int32_t timing;
  bigint updwork;
  int32_t factpivotrule;
  double factrelpivtol, factabspivtol;
  int32_t rank;
  int64_t numrowgc, numbldcols, numrowresize, numcolresize;
  luworkt cur[LU_NUMWORK];
  luworkt tot[LU_NUMWORK];
  lustatt stats;
};

// ---- object, tolerances and counters (ludat) -------------------------------
int32_t ludat_create(sysenvt *env, int32_t m, int32_t n, lut **obj);
int32_t ludat_resize(const char *file, int line, lut *o, int32_t capacity);
void ludat_free(lut **obj);
int32_t ludat_getneededcapacity(const lut *o, int32_t *capacity);
int32_t ludat_getcapacity(const lut *o);
int32_t ludat_getresizeflag(const lut *o);
void lu_worksizes(int32_t m, int32_t n, int32_t *a, int32_t *b, int32_t *c);
void lu_worksizes64(int32_t m, int32_t n, int64_t *a, int64_t *b, int64_t *c);
int32_t ludat_putnumrow(lut *o, int32_t k);
int32_t ludat_putnumcol(lut *o, int32_t k);
int32_t ludat_getnumrow(const lut *o);
int32_t ludat_getnumcol(const lut *o);
bool ludat_isfactored(const lut *o);
void ludat_invalidate(lut *o);
int32_t ludat_getnumupdates(const lut *o);
int32_t ludat_resetnumupdates(lut *o);
void ludat_getnnz(const lut *o, int32_t *lcount, int32_t *ucount);
int32_t ludat_getfactorsettings(const lut *o, int32_t *rule, double *relpivtol,
                                double *abspivtol);
const lustatt *ludat_getworkcounters(const lut *o);
int32_t ludat_puttol(lut *o, int32_t index, double value);
double ludat_gettol(const lut *o, int32_t index);
void ludat_resettols(lut *o);
int32_t ludat_putthreshold(lut *o, int32_t index, int32_t value);
int32_t ludat_getthreshold(const lut *o, int32_t index, int32_t *value);
int32_t ludat_putpivotrule(lut *o, int32_t rule);
int32_t ludat_getpivotrule(const lut *o);
// The same mode as the simplex loops read it, their refactorization flag:
// 1 normal, 2 a factorization in the stricter mode is pending.
int32_t ludat_putrefactorflag(lut *o, int32_t value);
int32_t ludat_getrefactorflag(const lut *o);
int32_t ludat_putstatsflag(lut *o, int32_t flag);
void ludat_putdroplwhilefactor(lut *o, int32_t flag);
void ludat_putdropuwhilefactor(lut *o, int32_t flag);
void ludat_putgrowwhilefactor(lut *o, int32_t flag);
void ludat_putprogressfunc(lut *o, void *handle, lu_progressfunc function);
// Progress lines and the work limit of the factorization (off at creation).
void ludat_putfactorlog(lut *o, int32_t flag);
void ludat_putmaxwork(lut *o, int32_t use, uint64_t maxwork);

void lu_countcall(lut *o, int32_t k);
void lu_addwork(lut *o, int32_t k, uint64_t amount);
void lu_addtime(lut *o, int32_t k, const systimert *start, const systimert *end);
void lu_addtimer(lut *o, int32_t k, const systimert *t);
// The three charging steps of a kernel: one call, the work, and (with timing
// on) the time since *start.
void lu_charge(lut *o, int32_t k, uint64_t work, const systimert *start);
// Reads the clock into *t when timing is on.
void lu_tick(const lut *o, systimert *t);
void ludat_resetworkstats(lut *o);
void lu_workname(const lut *o, int32_t k, char *text);
int64_t lu_getworkcount(const lut *o, int32_t k, int32_t set);
int32_t lu_getworkstat(const lut *o, int32_t k, int32_t set, bigint *work);
int32_t lu_getworktime(const lut *o, int32_t k, int32_t set, systimert *time);

// ---- storage and pivoting (lusto, lupiv) ------------------------------------
void lupiv_search(lut *o, double *rowmax, double *colmax, int32_t *prow, int32_t *pcol,
                  int32_t *forward);
int32_t lupiv_eliminate(lut *o, double *rowmax, double *colmax, int32_t r, int32_t c,
                        int32_t forward, int32_t *mark, double *dense, int64_t worksize,
                        int32_t *list);
void lupiv_place(lut *o, double value, int32_t r, int32_t c, int32_t forward);
int32_t lupiv_makeroom(lut *o);
int32_t lusto_resizerow(lut *o, int32_t i, int32_t z);
int32_t lusto_resizecol(lut *o, int32_t j, int32_t z);
void lusto_moverow(lut *o, int32_t i, int32_t start, int32_t size);
void lusto_movecol(lut *o, int32_t j, int32_t start, int32_t size);
int32_t lusto_compressrows(lut *o);
int32_t lusto_buildcols(const char *file, int line, lut *o, int64_t *work);
void lusto_clearfree(lut *o, int32_t rows);
// Enlarges the storage while factoring (state 2) so that at least `need` more
// entries fit between the files: the row and column files keep their
// places, the L file moves up to the new top with its column starts.
// 0, or 12 when the larger arrays cannot be obtained (nothing changed).
int32_t lusto_grow(lut *o, int64_t need);
// True once L or U was given up while factoring although the settings keep
// it: the run only counts the rank and the fill and ends with 12.
bool lusto_countingonly(const lut *o);
// Block size by the state-3 rule for a row (count entries) and a column.
int32_t lusto_rowsize3(const lut *o, int32_t count);
int32_t lusto_colsize3(const lut *o, int32_t count);
// Deletes the entry at row-file position p from its row (the row's last entry
// moves in) and from its column (the column's last entry moves in).
void lusto_delentry(lut *o, int32_t row, int32_t p);

// ---- factorization (lufac) ----------------------------------------------------
// The loaded matrix holds each (row, column) at most once: entries are
// appended without a search, and lufac_factor refuses a column that lists a
// row twice with 24 before it factors anything (state 2, rank 0), whichever
// input form gave it. Callers that may hold repeats sum them first.
int32_t ludat_startinput(lut *o);
int32_t ludat_putcallbacks(lut *o, void *handle, lu_colcountfunc count, lu_coldatafunc data);
int32_t ludat_putelement(lut *o, double value, int32_t row, int32_t col);
int32_t ludat_putcolumn(lut *o, int32_t col, int32_t k, const double *values,
                        const int32_t *indices, int32_t limit, const int32_t *rowmap);
void lufac_worksizes(int32_t m, int32_t n, int32_t *iwork, int32_t *dwork);
void lufac_worksizes64(int32_t m, int32_t n, int64_t *iwork, int64_t *dwork);
void lufac_preorder(lut *o);
int32_t lufac_factor(lut *o, int64_t *out, int64_t ilen, int32_t *iwork, int64_t dlen,
                     double *dwork);
int32_t lufac_finish(lut *o);
int32_t lufac_fillsingular(lut *o, double value, int32_t *colmap);
int32_t lufac_completerank(lut *o, int32_t nv, const double *values, int32_t filler,
                           int32_t *colmap);
int32_t ludat_getrank(const lut *o, int32_t *rank);
int32_t lufac_diagstats(const lut *o, double *minpiv, double *maxpiv, double *lmax,
                        double *umax);
int32_t lufac_diagstatsfull(const lut *o, double *minpiv, double *maxpiv, double *lmax,
                            double *umax);
int32_t lufac_getpivot(const lut *o, int32_t row, int32_t *col, double *value);
// The work limit and the progress report of the Markowitz stage: 20 past
// the limit; each time the search and pivot work has grown by 100000 since
// *mark, a progress line (with factorlog) and the progress callback with
// count, 19 when it asks to stop. 0 otherwise.
int32_t lufac_poll(lut *o, bigint *mark, int32_t count);

// ---- dense stage (ludense) --------------------------------------------------
// Whether the active part of the Markowitz stage (pivot rule 1) has filled
// in enough to try the dense stage: whether the work of the next sparse
// pivot, taken as the larger of pivotwork (the mean search and elimination
// work of the latest pivots, 0 when none) and a bound from the active
// counts, has reached a fixed share of the work of a dense pivot on the
// whole active part, or a fixed share of that part is filled. A quick test
// over the active lines.
bool ludense_wanted(const lut *o, double pivotwork);
// Factors the active part as one dense block (called once ludense_wanted
// says so) when it has columns left to pivot and the block fits the storage
// (*taken true; the result is the factorization's: 0 with every pivot
// placed or rank-deficient, 12, 19, 20). A run which only counts
// (lusto_countingonly), or a block that is filled to a fixed share but does
// not fit a storage that cannot grow, ends the run with 12 for a restart
// (*taken false). Otherwise nothing changes and *taken is false (result 0).
// mark holds ncol zeros
// (zero again on return) and rest nrow + ncol entries; scratch (at least
// nrow entries) and dwork (the maxima and elimination arrays, at least nrow)
// are used only once the dense stage is taken; pollmark is the progress mark
// of lufac_poll.
int32_t ludense_factor(lut *o, int32_t *mark, int64_t restlen, int32_t *rest, int64_t scratchlen,
                       int32_t *scratch, int64_t dlen, double *dwork, bigint *pollmark,
                       bool *taken);

// ---- solves (lufslv, lubslv, lugslv) ---------------------------------------
void lufslv_solvedense(lut *o, double *b, double *x);
int32_t lufslv_solvedenseguarded(lut *o, double bound, double *b, double *x);
void lubslv_solvedense(lut *o, double *c, double *y);

// L stage of the sparse forward solve: x by row with its list and marks (1
// exactly on the listed rows, on entry and on return).
void lufslv_solvesparse(lut *o, double *x, int32_t *len, int32_t *list, int32_t *marks,
                        int32_t isize, int32_t *iwork, double *dwork, int64_t *work);
// The same with the object's drop tolerances; the marks are 0 on return.
void lufslv_solvesparsedrop(lut *o, double *x, int32_t *len, int32_t *list, int32_t *marks,
                            int32_t marksize, int32_t isize, int32_t *iwork, int32_t dsize,
                            double *dwork, int64_t *work);
// U stage: x by row (consumed) to y by column; marks by row, 0 on entry and
// on return.
void lufslv_solvegeneral(double droptol, lut *o, double *x, int32_t xlen, const int32_t *xlist,
                         double *y, int32_t *ylen, int32_t *ylist, int32_t isize, int32_t *iwork,
                         int32_t marksize, int32_t *marks, int64_t *work);
void lufslv_solvegeneraldrop(lut *o, double *x, int32_t xlen, const int32_t *xlist, double *y,
                             int32_t *ylen, int32_t *ylist, int32_t isize, int32_t *iwork,
                             int32_t marksize, int32_t *marks, double *acc, int64_t *work);
// Both stages with drops: b by row with its list (consumed) into y by column.
// iwork holds 2·nrow, dwork nrow, marks nrow (0 on entry and return), acc
// nrow zeros.
void lufslv_solvesparsefull(lut *o, double *b, int32_t *blen, int32_t *blist, double *y,
                            int32_t *ylen, int32_t *ylist, int32_t isize, int32_t *iwork,
                            int32_t dsize, double *dwork, int32_t marksize, int32_t *marks,
                            double *acc, int64_t *work);
// Backward: c by column with its list into y by row; marks by row are 0 on
// entry and 1 on the output rows on return.
void lubslv_solvesparse(double droptol, lut *o, double *c, int32_t clen, const int32_t *clist,
                        double *y, int32_t *ylen, int32_t *ylist, int32_t *marks, int32_t isize,
                        int32_t *iwork, int32_t dsize, double *dwork, int64_t *work);
// The same without work counts and with the marks 0 on return: the Uᵀ
// stage keeps every nonzero, the Lᵀ stage and the etas drop results of
// magnitude droptol or less (lubslv_solvesparse drops there by the object's
// solve drop tolerance).
void lubslv_solvesparsenowork(lut *o, double droptol, double *c, int32_t clen, const int32_t *clist,
                              double *y, int32_t *ylen, int32_t *ylist, int32_t *marks,
                              int32_t isize, int32_t *iwork, int32_t dsize, double *dwork);
// Uᵀ stage: marks (square object: one per column) are 0 on entry and return.
void lubslv_usolvesparse(double droptol, lut *o, double *c, int32_t clen, const int32_t *clist,
                         double *y, int32_t *ylen, int32_t *ylist, int32_t *marks,
                         int32_t isize, int32_t *iwork, int64_t *work);
void lubslv_lsolvesparse(lut *o, double *y, int32_t *ylen, int32_t *ylist, int32_t *marks,
                         int32_t isize, int32_t *iwork, int32_t dsize, double *dwork,
                         int64_t *work);
// Uᵀ·y = e_j on its reach. With ylen null only the reach (rows in solve order)
// is computed. stack and marks hold at least max(nrow, ncol) and nrow entries;
// marks are 0 on entry and return; dense (by column) is 0 on entry and return.
void lubslv_unitusolve(lut *o, int32_t j, int32_t *reachlen, int32_t *reach, int32_t *ylen,
                       double *y, int32_t *ylist, int64_t *work, int32_t stacksize,
                       int32_t *stack, int32_t marksize, int32_t *marks, double *dense);
void lubas_cleanuperm(const char *file, int line, lut *o, int32_t force);

// ---- update (luupd, luupdate) ----------------------------------------------
int32_t luupd_replacecol(lut *o, int32_t leaving, int32_t entering, int32_t *k, double *x,
                         int32_t *list, int64_t *worktotal, int64_t ilen, int32_t *iwork,
                         int64_t marklen, int32_t *marks, int64_t dlen, double *dwork);
int32_t luupd_solveandupdate(lut *o, int32_t leaving, int32_t entering, int32_t spikelen,
                             double *spike, int32_t *spikelist, int64_t *worktotal, int64_t ilen,
                             int32_t *iwork, int64_t marklen, int32_t *marks, int64_t dlen,
                             double *dwork);
int32_t luupdate_update(lut *o, int32_t leaving, int32_t entering, int32_t rowlen,
                        const int32_t *rowlist, int32_t spikelen, double *spike,
                        int32_t *spikelist, int64_t *work, int64_t etalen, int32_t *etawork,
                        int64_t marklen, int64_t dlen, double *dwork);
bool luupdate_shouldrefactor(const lut *o);

// ---- condition estimate, check and statistics (lucond, lubas) -------------
int32_t lucond_estimate(lut *o, double *estimate, double *v, int64_t wsize, double *w);
void lubas_check(const lut *o, const char *name, int32_t number);
void lu_printworkstats(const lut *o);

#endif
