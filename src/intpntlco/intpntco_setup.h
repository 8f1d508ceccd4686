// Entry of the homogeneous conic interior point for the conic front end:
// checks and records the problem's dimensions, builds the low-rank column
// stores of the normal equations, scales the problem by powers of two,
// creates and sets up the interior-point factorization object, runs the
// method and maps the solution back. The result code goes into the
// information record (0 normal end, 1 out of space, 2 iteration limit, 3-5
// stop requests, 6 numerical failure, 12 a set-up failure).
#ifndef ZOLMA_INTPNTLCO_INTPNTCO_SETUP_H
#define ZOLMA_INTPNTLCO_INTPNTCO_SETUP_H

#include <cstdint>

#include "intpntlco/intpntco.h"

struct bigint;

// Copies the fixed selection of the factorization object's profile (work
// counters, integer and long counters, timers with their call counts, event
// counters) into the information record.
void intpnt_copyprofile(sysenvt *env, optinfot *info, const bigint *work, const int32_t *counts,
                        const int64_t *lcounts, const systimert *timers,
                        const int32_t *timercounts, const int64_t *events);

// The profile of a factorization object into the information record.
void intpnt_profile(sysenvt *env, optinfot *info, ipfact *fac);
// A by rows for the factorization: *At when the caller has it, else a new
// transpose in *Atown (for the caller to free); 1 when it cannot be made.
int32_t intpnt_rowform(spmatt *A, spmatt **At, spmatt **Atown);
// Name, settings and ordering method of a factorization object from the
// settings record (densecols: dense-column handling on or off).
void intpnt_facsettings(ipfact *fac, const intpntsettingst *sett, const char *name,
                        int32_t densecols);
// The progress function of a factorization set-up that never stops it: it
// answers 0 (go on). A user's stop or a time limit is honoured from the
// optimizer's first iteration on, whose progress report comes before any
// factorization.
void intpnt_noprogress(void *handle, int32_t phase, bigint *bigints, int32_t *counts,
                       int64_t *lcounts, systimert *timers, int32_t *timercounts,
                       int64_t *atomictimes, int64_t *atomiccounts, int32_t *stop);
// The run's result word after a factorization set-up that returned rs: 0; 1
// out of space; 5 for a set-up stopped through its progress function; 12
// for any other failure.
int32_t intpnt_setupresult(int32_t rs);

// The back end of the interior-point factorization object.
const intpntco_backend *intpntco_ipfacbackend();

void intpnt_setup(sysenvt *env, cottont *cotton, bufenv *buf, bufenv *buf2, mathenvt *mathenv,
                  const char *name, intpntsettingst *sett, int32_t numcon, int32_t numcone,
                  int32_t numvar, int32_t numbarvar, int32_t numloli, int32_t numrali,
                  int32_t numloco, int32_t numupco, int32_t numraco, int32_t reserved,
                  int32_t nfx, const int32_t *conecounts, const int32_t *simplecounts,
                  const int32_t *conestart, const int32_t *coneonebnd,
                  const int32_t *coneonebnd2, const int32_t *conetwobnd,
                  const int32_t *coneskip, const int32_t *conefirstslack,
                  const int32_t *conefixfirst, const int32_t *fixedlist,
                  const int32_t *coneentryfirst, const int32_t *coneentrylist,
                  const double *powalpha, const void *powweights, const int32_t *bardim,
                  double *c, mosmt *barc, double cfix, spmatt *A, spmatt *At, mosmt *bara,
                  double *b, double *bz, const double *bfx, int32_t *prosta, int32_t *solsta,
                  int32_t *bndkind, int32_t *conekind, double *x, double *barx, double *xz,
                  double *y, double *yz, double *yfx, double *s, double *bars, double *sz,
                  optinfot *info, void *cbhandle, intpntco_progressfunc progress);
// The same with the normal-equation back end given (the factorization
// object's when none).
void intpnt_run(const intpntco_backend *backend, void *backenddata,
                sysenvt *env, cottont *cotton, bufenv *buf, bufenv *buf2, mathenvt *mathenv,
                  const char *name, intpntsettingst *sett, int32_t numcon, int32_t numcone,
                  int32_t numvar, int32_t numbarvar, int32_t numloli, int32_t numrali,
                  int32_t numloco, int32_t numupco, int32_t numraco, int32_t reserved,
                  int32_t nfx, const int32_t *conecounts, const int32_t *simplecounts,
                  const int32_t *conestart, const int32_t *coneonebnd,
                  const int32_t *coneonebnd2, const int32_t *conetwobnd,
                  const int32_t *coneskip, const int32_t *conefirstslack,
                  const int32_t *conefixfirst, const int32_t *fixedlist,
                  const int32_t *coneentryfirst, const int32_t *coneentrylist,
                  const double *powalpha, const void *powweights, const int32_t *bardim,
                  double *c, mosmt *barc, double cfix, spmatt *A, spmatt *At, mosmt *bara,
                  double *b, double *bz, const double *bfx, int32_t *prosta, int32_t *solsta,
                  int32_t *bndkind, int32_t *conekind, double *x, double *barx, double *xz,
                  double *y, double *yz, double *yfx, double *s, double *bars, double *sz,
                  optinfot *info, void *cbhandle, intpntco_progressfunc progress);

// The same argument list for the linear-conic optimizer: linear variables
// and quadratic and rotated quadratic cones (with bounded and fixed
// members); other cones and semidefinite blocks are refused with the result
// code 12.
void intpnt_ipo_setup(sysenvt *env, cottont *cotton, bufenv *buf, bufenv *buf2, mathenvt *mathenv,
                  const char *name, intpntsettingst *sett, int32_t numcon, int32_t numcone,
                  int32_t numvar, int32_t numbarvar, int32_t numloli, int32_t numrali,
                  int32_t numloco, int32_t numupco, int32_t numraco, int32_t reserved,
                  int32_t nfx, const int32_t *conecounts, const int32_t *simplecounts,
                  const int32_t *conestart, const int32_t *coneonebnd,
                  const int32_t *coneonebnd2, const int32_t *conetwobnd,
                  const int32_t *coneskip, const int32_t *conefirstslack,
                  const int32_t *conefixfirst, const int32_t *fixedlist,
                  const int32_t *coneentryfirst, const int32_t *coneentrylist,
                  const double *powalpha, const void *powweights, const int32_t *bardim,
                  double *c, mosmt *barc, double cfix, spmatt *A, spmatt *At, mosmt *bara,
                  double *b, double *bz, const double *bfx, int32_t *prosta, int32_t *solsta,
                  int32_t *bndkind, int32_t *conekind, double *x, double *barx, double *xz,
                  double *y, double *yz, double *yfx, double *s, double *bars, double *sz,
                  optinfot *info, void *cbhandle, intpntco_progressfunc progress);

#endif
