// Debugging aid of the conic front end: how far a solution of a problem in
// the front end's column form is from satisfying its rows, bounds, dual
// equations and complementarity, printed to the environment's print sinks
// with a closing summary table. Nothing is changed and nothing is returned.
//
// The problem: minimize tau cfix + cost^T xc + c^T xx subject to xc = A xx
// and bound keys and values on xc and xx; A by columns (ptrb, ptre, sub,
// val). tau is 0 for a certificate status (5 to 8) and 1 otherwise.
#ifndef ZOLMA_OPTIMIZE_OPTCONIC_CHECK_H
#define ZOLMA_OPTIMIZE_OPTCONIC_CHECK_H

#include <cstdint>

struct sysenvt;
struct bufenv;
struct mathenvt;
struct mosmt;
struct afcocot;

// Semidefinite variables and the cone list are not measured: their columns
// of the summary (SD, ACC, EQI SD VAR) read 0.
void optconic_checksolution(const char *name, sysenvt *env, bufenv *buf, mathenvt *menv,
                            int32_t printlevel, double tolp, double tolpprint, double tolpfeas,
                            double told, double toldprint, double toldfeas, double tolcomp,
                            int32_t skmode, int32_t numcon, int32_t numvar, int32_t numbarvar,
                            const int32_t *barvardims, const double *cost, const double *c,
                            const mosmt *barc, double cfix, const int64_t *ptrb,
                            const int64_t *ptre, const int32_t *sub, const double *val,
                            const mosmt *bara, const int32_t *bkc, const double *blc,
                            const double *buc, const int32_t *bkx, const double *blx,
                            const double *bux, const afcocot *cones, int32_t solsta,
                            const int32_t *skc, const int32_t *skx, const double *xc,
                            const double *xx, const double *barx, const double *y,
                            const double *doty, const int64_t *dotyoffsets, const double *slc,
                            const double *suc, const double *slx, const double *sux,
                            const double *bars);

void optconic_checklinearsolution(sysenvt *env, bufenv *buf, mathenvt *menv, int32_t printlevel,
                                  double tolp, double tolpfeas, double told, double toldfeas,
                                  double tolcomp, int32_t skmode, int32_t numcon, int32_t numvar,
                                  const double *cost, const double *c, double cfix,
                                  const int64_t *ptrb, const int64_t *ptre, const int32_t *sub,
                                  const double *val, const int32_t *bkc, const double *blc,
                                  const double *buc, const int32_t *bkx, const double *blx,
                                  const double *bux, int32_t solsta, const int32_t *skc,
                                  const int32_t *skx, const double *xc, const double *xx,
                                  const double *y, const double *slc, const double *suc,
                                  const double *slx, const double *sux);

// out[i] = max(0, -smallest eigenvalue) of the listed block i (block index
// i, or list[i]) unpacked from its packed lower triangle scaled by s; the
// packed blocks lie one after another in list order. Returns 0, 1 when
// memory ran out, 12 when the eigenvalue routine failed otherwise.
int32_t optconic_psdviolation(sysenvt *env, bufenv *buf, mathenvt *menv, const int32_t *dims,
                              double s, const double *packed, int32_t count,
                              const int32_t *list, double *out);

#endif
