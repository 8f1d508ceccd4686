// The bound-flipping selection of the classic simplex: how far a ratio test
// may go past the breakpoints of its candidates by flipping the variables
// behind them to their other bound, while the slope of the objective along
// the ray stays above the tolerance.
//
// The candidates (count of them; ratio the Harris ratio, exact the exact
// ratio, index the variable, slopes the drop of the slope when the candidate
// is passed) are permuted together in place and split, by bisection on a
// ratio threshold instead of a sort, into consecutive groups. A group is
// passed (flipped) entirely while the remaining slope stays above the
// tolerance b; the first entry of every group is its chosen candidate: the
// largest pivot magnitude while the chosen one is below the pivot threshold
// c, then the largest randomized score |a| (1 + u / 0.3), u drawn from
// stat->seed.
//
// In: *slope the slope at the start, *step the first trial threshold (raised
// to at least lower). Candidates with a ratio above hard never enter a
// group. Out: the remaining slope, the largest chosen pivot, the step (the
// smallest ratio of the last group, which is not passed; the largest double
// when every group was passed), the number of candidates in passed groups
// and the groups [gstart[g], gend[g]). No failure.
#ifndef ZOLMA_SIMPLEX_SIMPLEXFLIP_H
#define ZOLMA_SIMPLEX_SIMPLEXFLIP_H

#include <cstdint>

struct sysenvt;
struct simplexstatt;

// The dual ratio test's form: the pivot entry of a candidate is rows[index]
// for a logical (index below m) and cols[index - m] for a structural. The
// trial threshold is first lowered to at most 1e15.
void simplex_flipselect(sysenvt *sys, simplexstatt *stat, int32_t m, int32_t n, int32_t count,
                        double *ratio, double *exact, const double *rows, const double *cols,
                        int32_t *index, double *slopes, double *slope, double b, double c,
                        double lower, double upper, double hard, double *maxpivot, double *step,
                        int32_t *flipped, int32_t *ngroups, int32_t *gstart, int32_t *gend);

// The primal ratio test's form: the pivot entry of a candidate is
// entries[index].
void simplex_flipselect_vec(sysenvt *sys, simplexstatt *stat, int32_t count, double *ratio,
                            double *exact, const double *entries, int32_t *index, double *slopes,
                            double *slope, double b, double c, double lower, double upper,
                            double hard, double *maxpivot, double *step, int32_t *flipped,
                            int32_t *ngroups, int32_t *gstart, int32_t *gend);

#endif
