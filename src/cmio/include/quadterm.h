// The tables of one quadratic reformulation run: one product-term record
// per variable pair with a quadratic coefficient anywhere in the task, the
// task's quadratic triplets sorted per row into three classes, the distinct
// variables of the linearizable products, and the tightened bounds. Also the
// two row tests shared by the reformulation methods: convexity of a row by
// the quadratic path's factorization, and a row's matrix with its extreme
// eigenvalue.
//
// Rows are numbered 0 for the objective and r >= 1 for constraint r - 1.
// A triplet (i, j, v), i >= j, stands for 0.5 v x_i x_i when i = j and for
// v x_i x_j otherwise; a term's coefficient c stands for c x_first x_second.
// Every operation answers a ZLMI_res_e.
#ifndef ZOLMA_CMIO_QUADTERM_H
#define ZOLMA_CMIO_QUADTERM_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "cmio/include/hashmap.h"
#include "cmio/include/miosett.h"

struct zlmtaskt;

// How a product is handled.
enum ZLMI_qkind_e : int32_t {
  ZLMI_QKIND_KEPT = 0,       // stays quadratic
  ZLMI_QKIND_EXPANDED = 1,   // bounded general integer factor: binary expansion
  ZLMI_QKIND_BINTIMES = 2,   // binary times a bounded non-binary factor
  ZLMI_QKIND_BINPAIR = 3,    // two different binaries
  ZLMI_QKIND_BINSQUARE = 4,  // square of a binary: the binary itself
  ZLMI_QKIND_FIXED = 5,      // a factor of (nearly) zero range: linear
};

struct ZLMI_qterm {
  uint32_t index = 0;
  int32_t first = 0, second = 0;  // the factor expanded or fixed, and the other one
  double firstlb = 0, firstub = 0, secondlb = 0, secondub = 0;  // integer bounds rounded inward
  int32_t secondtype = 0;
  bool narrow = false;  // kinds 1..4: the second factor is an integer of range <= 10000
  int32_t kind = ZLMI_QKIND_KEPT;
  double objcoef = 0.0;
  std::vector<int32_t> occcon;  // constraints holding the product, with its coefficients
  std::vector<double> occval;
  // The working copy of the diagonal methods, taken over on success.
  double wobjcoef = 0.0;
  std::vector<int32_t> wcon;
  std::vector<double> wval;
  bool linearize = false;  // occurs in a constraint or is modelled by a relaxation
  uint32_t digits = 0;     // kind 1: binary digits D of the first factor
  int32_t extravars = 0;   // kind 1: 2D
  int32_t rowest = 0;      // linking rows needed
  int32_t nzest = 0;       // linking nonzeros needed
};

struct ZLMI_qtrip {
  int32_t i, j;
  double v;
};

// Triplets appended row by row; row r holds beg[r] .. end[r] - 1.
struct ZLMI_qtriplist {
  std::vector<ZLMI_qtrip> t;
  std::vector<int64_t> beg, end;
};

// The run tables of one reformulation.
struct ZLMI_qrun {
  ZLMI_qrun() = default;
  ~ZLMI_qrun() { ZLMI_hashmap_free(&map); }
  ZLMI_qrun(const ZLMI_qrun &) = delete;
  ZLMI_qrun &operator=(const ZLMI_qrun &) = delete;

  const ZLMI_settings *s = nullptr;
  std::chrono::steady_clock::time_point start;
  zlmtaskt *task = nullptr;  // the input task, only read
  int32_t numvar = 0, numcon = 0;
  int64_t numanz = 0;
  int32_t sense = 0;
  // Tightened bounds (infinite where absent), their keys and the types.
  std::vector<int32_t> types, bk;
  std::vector<double> bl, bu;
  std::vector<std::unique_ptr<ZLMI_qterm>> terms;
  std::vector<std::unique_ptr<ZLMI_pairkey>> keys, dupkeys;
  ZLMI_hashmap *map = nullptr;
  ZLMI_qtriplist E, L, K;            // narrow linearizable, other linearizable, kept
  std::vector<int32_t> dvars, dpos;  // distinct variables and variable -> position (-1)
  std::vector<char> dflag;
  std::vector<char> negate;  // per row: tested negated (must be concave)
  std::vector<double> eig;   // per row: free mode's extreme eigenvalue of the E part
  bool haseig = false;
};

// The term record of pair (i, j) from the tightened tables of run.
// A factor whose range is below zero_tol is fixed (kind 5).
int32_t ZLMI_qterm_create(double zero_tol, uint32_t index, int32_t i, int32_t j,
                          const int32_t *types, const int32_t *bk, const double *bl,
                          const double *bu, std::unique_ptr<ZLMI_qterm> *out);
void ZLMI_qterm_addoccurrence(ZLMI_qterm *term, int32_t con, double coef);
// Frees the term (its working and occurrence arrays with it); nothing for
// none.
void ZLMI_qterm_free(std::unique_ptr<ZLMI_qterm> *term);
// The term of key (i, j), made, listed and mapped when absent and create is
// set; null when absent otherwise.
int32_t ZLMI_qrun_term(ZLMI_qrun *run, int32_t i, int32_t j, bool create, ZLMI_qterm **term);
// Adds delta to the term's working coefficient for row r (created when the
// constraint has none yet).
void ZLMI_qterm_addworking(ZLMI_qterm *term, int32_t row, double delta);

// Whether row's n triplets form a convex row: the objective is tested
// negated when maximized, a constraint by its bound key (lower bound only:
// negated; free: convex; equality and ranged: not convex, counted in
// *eqcount when given). negflag, when given, receives the negation.
int32_t ZLMI_quadreform_isconvex(zlmtaskt *task, int32_t row, const int32_t *subi,
                                 const int32_t *subj, const double *val, int64_t n,
                                 int32_t *eqcount, char *negflag, bool *convex);

// One row's triplets as a local matrix: local numbers in order of first
// appearance (local -> variable in vars), the diagonal entries (variable,
// value) with each local variable's diagonal position (-1 without), the
// off-diagonal triplets. With compute, *eig receives the smallest eigenvalue
// of the (negated when negate) matrix, turned back by the sign: the extreme
// eigenvalue the row's shift needs; +inf without variables.
struct ZLMI_rowmatrix {
  std::vector<int32_t> vars, diagpos;
  std::vector<int32_t> dvar;
  std::vector<double> dval;
  std::vector<ZLMI_qtrip> off;
};
int32_t ZLMI_quadreform_rowmatrix(zlmtaskt *task, const ZLMI_qtrip *trips, int64_t n, bool negate,
                                  bool compute, ZLMI_rowmatrix *out, double *eig);

// Bound key of the bounds, infinite sides turned into +-1e30.
void ZLMI_boundkey_frombounds(int32_t *key, double *lower, double *upper);

// Method codes of the reformulation: 0 free choice, 1 none, 2 keep the
// clone without a method, 3 linearization, 4 eigenvalue shift, 5 diagonal
// SDP, 6 SDP relaxation.
int32_t ZLMI_quadreform_apply(ZLMI_qrun *run, int32_t code, zlmtaskt *clone, bool *success);
// Replaces every remaining product term in the clone by exact linear
// algebra (new variables and rows appended).
int32_t ZLMI_quadreform_linearize(ZLMI_qrun *run, zlmtaskt *clone);
// Method 6 on the run.
int32_t ZLMI_quadreform_relaxsdp(ZLMI_qrun *run, zlmtaskt *clone, bool *success);
// Code 5 on one row's E triplets: the row matrix as ZLMI_quadreform_rowmatrix
// gives it, and the shifts from the dual of min <Q, X> s.t. X_kk = 1, X psd
// (Q negated for a row that must be concave); success when that child
// ended optimal or dual feasible.
int32_t ZLMI_quadreform_diagsdp(ZLMI_qrun *run, zlmtaskt *clone, const ZLMI_qtrip *trips,
                                int64_t count, bool negated, ZLMI_rowmatrix *rm,
                                std::vector<double> *shifts, bool *success);
// Method 6's McCormick cuts on the products that the relaxation relax
// violates, appended from row firstrow on in passes while the bound moves
// by more than 10 % and the projected factorization work (score, flops so
// far) stays below 1e8 flops; the last pass's solution status and dual
// objective.
int32_t ZLMI_quadreform_sdpcuts(ZLMI_qrun *run, zlmtaskt *relax, int32_t firstrow, double score,
                                double flops, int32_t *solsta, double *dualobj);
// Solves a child task within what is left of the run's time limit: its
// termination code, its interior solution status and dual objective.
int32_t ZLMI_quadreform_solvechild(ZLMI_qrun *run, zlmtaskt *child, int32_t *trm, int32_t *solsta,
                                   double *dualobj);
// The safety loop of the diagonal methods: the row's triplets trips (the
// diagonal entries from position diagfirst on) are tested; while not convex,
// up to five growing shifts b = 1e-4 .. 1 raise the diagonal entries by b
// (-b when negated) and take b / 2 from the square terms' working
// coefficients of the row (only flagged terms unless all are adjustable).
int32_t ZLMI_quadreform_perturb(ZLMI_qrun *run, zlmtaskt *clone, int32_t row,
                                std::vector<ZLMI_qtrip> *trips, size_t diagfirst, bool negated,
                                bool alladjustable, bool *convex);

#endif
