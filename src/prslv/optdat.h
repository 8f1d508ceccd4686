// Small helpers of the optimizer data module shared by the linear optimizers
// and presolve: short names of bound keys, problem and solution statuses and
// termination codes, the violation of a bound, and the bound and status
// lines printed before an internal error. Name writers fill a caller buffer
// of at least OPTDAT_NAMELEN characters with a terminated ASCII text.
// Nothing here fails. It lives with presolve, the lowest of the folders that use it (the
// simplex and the conic front end build on presolve).
#ifndef ZOLMA_PRSLV_OPTDAT_H
#define ZOLMA_PRSLV_OPTDAT_H

#include <cstdint>

struct sysenvt;

enum { OPTDAT_NAMELEN = 64 };

// 0 "LO", 1 "UP", 2 "FX", 3 "FR", 4 "RA", any other key "UN".
void optdat_bkname(uint32_t bk, char *buffer);
// 0 "UNKNOWN" ... 7 "ILLPOSED"; any other value "UNKNOWN STATUS(%d)".
void optdat_solstaname(uint32_t prosta, char *buffer);
// The solution status: 0 "UNKNOWN", 1 "OPTIMAL", 2 "PRIFEAS", 3 "DUAFEAS",
// 5 "PRIINFEASCER", 6 "DUAINFEASCER"; 4 and every value above 6
// "UNDEFINED".
void optdat_prostaname(uint32_t solsta, char *buffer);
// The code's name followed by " [%d]"; unnamed codes read "UNKNOWN ERROR".
char *optdat_termname(uint32_t code, char *buffer);
// The amount by which x violates the bounds its key has (0 when none).
double optdat_boundviolation(double x, uint32_t bk, double bl, double bu);
// "%-8s: %-6u bk: %-2s bl: <bl> x: <x> bu: <bu>\n" through the environment.
void optdat_printbound(sysenvt *env, const char *label, uint32_t index, double x, uint32_t bk,
                       double bl, double bu);
// "%-8s: %-6u sk: %-2s sl: <sl>    <blank> su: <su>\n" through the
// environment, su under bu of a bound line; status keys 0 "UN", 1 "BS",
// 2 "SB", 3 "LO", 4 "UP", 5 "FX", 6 "IF", any other "@@".
void optdat_printstatus(sysenvt *env, const char *label, uint32_t index, uint32_t sk, double sl,
                        double su);

#endif
