// Internal routines of the sensitivity analysis, and the objective cut
// parameters carried over to a problem whose objective was divided by a
// scale factor.
#ifndef ZOLMA_ZOLMA_ZOLMASEN_H
#define ZOLMA_ZOLMA_ZOLMASEN_H

#include <cstdint>

struct zlmtaskt;

// ZLM_optimize, retried once with the interior-point optimizer when it
// returns ZLM_RES_TRM_MAX_NUM_SETBACKS (ZLM_IPAR_OPTIMIZER is restored).
int32_t zolmasen_reoptimize(zlmtaskt *task);
// The core of ZLM_primalsensitivity on validated lists with normalized
// marks (0 lower, 1 upper, 2 fixed).
int32_t zolmasen_primalranges(zlmtaskt *task, int32_t numi, const int32_t *subi,
                              const int32_t *marki, int32_t numj, const int32_t *subj,
                              const int32_t *markj, double *leftpricei, double *rightpricei,
                              double *leftrangei, double *rightrangei, double *leftpricej,
                              double *rightpricej, double *leftrangej, double *rightrangej);
// The moves [left, right] of a nonbasic level for which every basic level
// stays within its bounds, given the solve result w at the listed basis
// positions and the lower and upper rooms of each position.
void zolmasen_ratiotest(zlmtaskt *task, const double *w, const int32_t *positions, int32_t count,
                        double *left, double *right, const double *lower, const double *upper);
// The objective cuts divided by x (a negative x swaps them); true
// infinities where a cut is not finite.
double zolmasen_lowerobjcutscaled(zlmtaskt *task, double x);
double zolmasen_upperobjcutscaled(zlmtaskt *task, double x);

#endif
