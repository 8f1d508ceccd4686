// The presolve driver and its two phases. prslv_reduce is the only entry
// into presolve: it saves the problem, builds the work record, runs the
// stage "Initialize" (counts, flags, initial checks), the initial pass, the
// main loop of sweeps and the stage "Finalize", and leaves the reduced
// problem in the caller's arrays and the records on the stack.
//
// Answers (all below 40): 0 normal, 1 out of space, 3/4/5 stopped through
// the progress function, 36 reduction limit (a success: the problem reduced
// so far is valid), 37/38/39 the caller is asked to dualize, fold or both.
// When presolve decides the problem itself the statistics' status is set
// and the wanted parts of the solution record hold the answer.
#ifndef ZOLMA_PRSLV_REDUCE_H
#define ZOLMA_PRSLV_REDUCE_H

#include <cstdint>

#include "prslv/prselim.h"

struct spmatt;
struct stkbuft;

int32_t prslv_reduce(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                     void *handle, prslv_progressfunc fn, int64_t auxval, void *auxptr,
                     int64_t namehandle, prslv_namefunc namefunc);
// Asserts that a presolve code lies in 0..39.
void prslv_check_resp(sysenvt *env, int32_t code);
// The summary of a run (log_level > 0).
void prslv_report(const prslv_settings *settings, const prslv *p, prslv_stats *stats, int32_t code);

// Stage "Check initial": one sweep over the constraints, the doubleton
// blocks, and the first dependency, bound and eliminator runs.
int32_t prslv_initial_pass(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work, spmatt *acolt, stkbuft *stkbuf,
                           void *handle, prslv_progressfunc fn);
// Stage "Check problem": sweeps of passes until they stop paying.
int32_t prslv_main_loop(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                        prslv_stats *stats, prslv_work *work, spmatt *acolt, stkbuft *stkbuf,
                        void *handle, prslv_progressfunc fn);

#endif
