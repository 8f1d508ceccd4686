// The dual of a front end problem whose semidefinite blocks are linear
// matrix inequalities over its columns, and the map of its solution back.
// Internal to the conic front end.
//
// Such a problem (every problem read in the form min c'x, Σ F_i x_i - F_0
// positive semidefinite) ties each packed position p of each block to one
// fixed row r by a single-entry data matrix: a_r'x + v_r·X[p] = β_r. Solved
// as it stands, it has one row per position and a dense normal matrix over
// all of them; its dual has one row per column x_j and keeps the blocks, so
// it is the cheaper form whenever the columns are fewer than the rows.
//
// Construction: the blocks are first written as free columns u (u_p = X[p])
// and the cone-free problem is dualized by optconic_builddual; the dual row
// of u_p then reads v_r·z_r = -s_p with s the dual of the packed cone, so
// the multiplier z_r of row r is replaced by the block S ⪰ 0 of the dual,
// z_r = -s_p/v_r (s_p = S_kk, or 2·S_kl below the diagonal), and the rows
// of u are dropped. The blocks' primal values come back as the dual's
// semidefinite duals and their dual values as the dual's blocks.
#ifndef ZOLMA_OPTIMIZE_OPTCONIC_SDPDUAL_H
#define ZOLMA_OPTIMIZE_OPTCONIC_SDPDUAL_H

#include <cstdint>

struct optconic_solvet;

// True when every block of the problem is a linear matrix inequality as
// above (the objective has no block entries) and the dual has fewer rows.
bool optconic_sdpdualpays(const optconic_solvet *p);

// Solves the problem of p through its dual and writes p's outputs as a
// primal solve would. Returns the pipeline's result kind (1 when memory ran
// out before the solve).
int32_t optconic_solvesdpdual(const optconic_solvet *p);

#endif
