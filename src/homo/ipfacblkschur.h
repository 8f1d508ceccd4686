// The block-Schur record (`blkschur`) of the factorization object: blocks of
// member columns of A with extra entries that the factorization eliminates
// through a small dense Schur complement instead of the sparse factor.
//
// The record holds two kinds of blocks: a single dense A column (kind 6,
// no partner: the member j = blkmem[b] with one extra entry, the unit column
// of j; the p2 part of `dotx`), and a dense low-rank column alone (kind 1
// here: no member, one extra entry, the extra column n + k; the p3 part).
// With L·Lᵀ = M_s the sparse part of the normal matrix, V the border (the
// member columns a_j and the images A·w_k in factor order), Y = L⁻¹·V (the
// border solves), S = diag(s) the coupling (s = d_j, or the weight of w_k),
// Δ = diag(√|s|) (`dvec`) and E = diag(sign s),
//
//   M = M_s + V·S·Vᵀ = L·(I + Y·S·Yᵀ)·Lᵀ,
//   (I + Y·S·Yᵀ)⁻¹ = I − Y·Δ·K̃⁻¹·Δ·Yᵀ,   K̃ = E + Δ·YᵀY·Δ,
//
// the extended (`dotx`) unknowns ẋ = K̃⁻¹·Δ·Yᵀŷ being eliminated. K̃ has
// the inertia of S (M positive definite): with the positions of sign +1
// sorted first (`dotxorder`, `nneg` the others), its leading block is
// positive definite and the Schur complement of the rest negative
// definite, and both are factored by Cholesky (the split factorization).
// The p1 part (coupled members) and p4 part are empty.
//
// The homogeneous solve (ipfac_solve) takes the dense A columns out of its
// x elimination: their x values go to the extended unknowns (`dotx`, block
// order), the record's stage solves K̃·u = Δ·(Yᵀŷ − x_members), and the
// back-substitution gives each member its scaled x value u. The other
// solves (refinement, callbacks) keep the members in x and let the stage
// correct ŷ alone. The members' scale √d_j is the caller's scaling F of
// those columns (D = F·Fᵀ is what the factor receives).
//
// The set-up fixes counts, lists and indexes; the factor kernel fills the
// values (member scales, dvec, the order and K̃'s split factors); the solves
// read them between the forward and backward halves of the sparse factor.
//
// Route: the set-up makes the record when integer setting 10 asks for it
// and the object has no dense column pair. The record's correction sits
// wholly in the forward half, so the two halves are not transposes of each
// other; the homogeneous tau elimination uses only their product M⁻¹ (its
// quadratic forms go through the back halves), and with its tau columns
// the solve keeps the members in x (no extended unknowns). A
// factorization whose record fails (K̃ of the wrong inertia, a negative
// member scale) or whose record solve fails its accuracy check falls back
// to the dense-column kernel, and so do all later factorizations of the
// object (the scales of an interior-point run only spread further).
//
// Results: 0, 1 out of space, 4 a failed split factorization or a negative
// member scale.
#ifndef ZOLMA_HOMO_IPFACBLKSCHUR_H
#define ZOLMA_HOMO_IPFACBLKSCHUR_H

#include <cstdint>

struct ipfact;
struct spmatt;
struct spm32t;
struct sysenvt;

enum : int32_t {
  BLKSCHUR_KIND_EXTRA = 1,   // a dense low-rank column alone: one extra entry
  BLKSCHUR_KIND_SINGLE = 6,  // one dense A column, its own unit extra entry
};

struct blkschur {
  int32_t nblock;        // number of blocks
  int32_t nxent;         // extra entries over all blocks
  int32_t *blkkind;      // per block: kind
  int32_t *blkcnt;       // per block: members
  int32_t *blkxcnt;      // per block: extra entries
  int32_t *blkfirst;     // per block: leading members coupled to a partner
  int32_t *blklead;      // per block: leading members owning a unit entry
  int32_t *blkmemstart;  // per block: start in blkmem
  int32_t *blkxstart;    // per block: start of its extra entries
  int32_t *xentcol;      // per entry: a member j < n, or n + k for column k of W
  int32_t *blkmem;       // member lists: columns of A
  int32_t *xentcnt;      // per entry: the two part lengths of its value list
  int32_t *xentstart;    // per entry: start of its value list
  int32_t *xentidx;      // value-list columns of A
  double *xentval;       // value-list values (factor kernel)
  int32_t *blkrec;       // per block: start of its record in blkval
  double *blkval;        // block records: √|s| of the block's coupling s
  int32_t *dotxent;      // per extended position: its extra entry
  int32_t *xentpos;      // per entry: its extended position
  int32_t p1, p2, p3, p4;
  int32_t nneg;        // positions of sign −1 (sorted last)
  int32_t *dotxorder;  // p2 + p3: sorted position -> block
  int32_t *dotxinv;    // its inverse
  double *dvec;        // per block: √|s|, the scale of its position
  int32_t ndense;      // dense rows of the Schur matrix (p2 + p3)
  int32_t *densemap1;  // dense row (rank of Y) -> block
  int32_t *densemap2;  // its inverse
  double *blkchol;     // (p2 + p3)²: K̃, then its split factors
  double *work;        // 4·(p2 + p3) doubles of the solves
  int32_t active;      // 1 when the last factorization used the record
  int32_t retired;     // 1 once a factorization fell back: later ones do too
};

// The record for the dense A columns of a set-up (none when the route does
// not apply); 0 or 1 (out of space).
int32_t ipfac_blkschur_setup(ipfact *fac);
void ipfac_blkschur_free(ipfact *fac);

// The border of the record, Y = L⁻¹·V over the dense-column part's pattern
// (its dense vectors are A columns and low-rank columns of xcolmat), by
// parallel sparse solves; 0, 1 or the code of a failed solve.
int32_t ipfac_loadborder(ipfact *fac, const spm32t *xcolmat, const spmatt *Acol);

// Numeric content of the record for the scaling D = colscale and the
// weights of the low-rank columns, and the factorization of the block
// system from YᵀY (the dense-column part's C, by ranks): 0, 1 or 4.
int32_t ipfac_blkschur_factor(ipfact *fac, const double *colscale, const double *xcolweight);

// Status of the math environment's dense kernels as a result: 0, 1 (lack of
// space) and 4 (3, a non-positive pivot); any other status is the fatal
// error "mres: %d\n" at the given source line.
int32_t ipfac_mresmap(int32_t line, ipfact *fac, int32_t status);

// c := Yᵀ·y over the sorted extended positions (y in factor order).
void ipfac_blkschur_coupling(ipfact *fac, int32_t numthreads, const spmatt *Acol, const double *y,
                             double *c);
// y := y − Y·u (u over the sorted extended positions); 0.
int32_t ipfac_blkschur_update(ipfact *fac, const spmatt *Acol, int32_t numthreads, const double *u,
                              double *y);
// The record's stage between the two halves of the sparse factor, for k
// right-hand sides (dotx r at dotx + r·lddotx, y r at y + r·ldy). On entry
// dotx holds, in block order, the x values of the blocks' members (0 at the
// blocks without members: then ŷ simply becomes (I + Y·S·Yᵀ)⁻¹·ŷ) and y
// the forward-solved ŷ in factor order; on return y is ŷ − Y·Δ·u and dotx
// u in block order, u the extended unknowns of
//
//   K̃·u = Δ·(Yᵀŷ − x_members),
//
// that is u = Δ·(Vᵀy − x_members) with y the solution: the scaled x value
// of a member (Δ its scale). dotx may be null (members without x values).
// 0 or 1 (out of space).
int32_t ipfac_blkschur_solve(ipfact *fac, int32_t numthreads, const spmatt *Acol, int32_t k,
                             double *dotx, int32_t lddotx, double *y, int32_t ldy);

// The member operations of the x elimination with a record. The members are
// the A columns of the blocks (the dense columns of kind-6 blocks; the
// blocks of the low-rank columns have none). Members from blkfirst on are
// the scaled members (scale: their slot of the block record, √d_j), members
// from blklead on the non-leading members, which stay in x (the others
// live in dotx).
//   zero:       v[j] := 0 for every member j.
//   copyscaled: out[j] := s·in[j] for every non-leading member j.
//   diagscale:  the scaled members of v divided (divide non-zero) or
//               multiplied by their scale.
//   expand:     dotx := 0, then its block positions (p1 part for coupled
//               kind-6 blocks, else in block order from p1) += s·x of the
//               leading members.
//   contract:   v of the leading members := s·dotx at their positions.
void ipfac_blkschur_zero(const ipfact *fac, double *v);
void ipfac_blkschur_copyscaled(const ipfact *fac, double s, const double *in, double *out);
void ipfac_blkschur_diagscale(const ipfact *fac, int32_t divide, double *v);
void ipfac_blkschur_expand(const ipfact *fac, double s, const double *x, double *dotx);
void ipfac_blkschur_contract(sysenvt *env, const blkschur *record, double s, const double *dotx,
                             double *v);
// Entries of a dotx vector of the record (p1 + p2 + p3 + p4).
int32_t ipfac_blkschur_size(const blkschur *record);

// Largest error of the record's solve against (I + Y·S·Yᵀ) on one fixed
// vector, relative to its largest entry; 0 when scratch is short.
double ipfac_blkschur_check(ipfact *fac);

#endif
