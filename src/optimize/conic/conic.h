// Cone reformulation module of the conic front end. It copies a presolved
// conic problem (linear part, semidefinite variables, cones over affine rows
// "F rows") into one working record, rewrites every cone into a kind that the
// interior-point optimizers accept, logs each rewrite on a change stack,
// assembles the optimizer's problem record, and afterwards maps the
// optimizer's solution back through the changes in reverse order.
//
// Results: 0 success, 1 memory (or the change stack) ran out. A broken
// invariant is an assertion of the system environment.
#ifndef ZOLMA_OPTIMIZE_CONIC_CONIC_H
#define ZOLMA_OPTIMIZE_CONIC_CONIC_H

#include <cstdint>

struct sysenvt;
struct bufenv;
struct mathenvt;
struct mosmt;
struct stkrect;

// Cone type codes.
enum : uint32_t {
  CONIC_QUAD = 1,     // m_1 >= ||(m_2, ..., m_n)||
  CONIC_RQUAD = 2,    // 2 m_1 m_2 >= ||(m_3, ..., m_n)||^2, m_1, m_2 >= 0
  CONIC_PEXP = 3,     // primal exponential cone
  CONIC_DEXP = 4,     // dual exponential cone
  CONIC_PPOW = 5,     // primal power cone, exponents alpha over the first nleft members
  CONIC_DPOW = 6,     // dual power cone
  CONIC_PGEO = 7,     // primal geometric-mean cone
  CONIC_DGEO = 8,     // dual geometric-mean cone
  CONIC_PINF = 9,     // m_1 >= max_i |m_i|
  CONIC_DINF = 10,    // m_1 >= sum_i |m_i|
  CONIC_ZERO = 11,    // every member zero
  CONIC_FREE = 12,    // members unrestricted
  CONIC_LESS = 13,    // one member <= value
  CONIC_EQZERO = 14,  // one member == 0
  CONIC_GREATER = 15  // one member >= value
};

// Change record types: each record on the change stack starts with one of
// these as a 32-bit word, followed by its packed payload.
enum : int32_t {
  CHG_INEQUALITIES_TO_EQUALITIES = 0,
  CHG_REMOVE_CONE = 1,
  CHG_NORMALIZE_QUADRATIC = 2,
  CHG_NORMALIZE_ROTATED_QUADRATIC = 3,
  CHG_ROOT_LOWER_BOUND = 4,
  CHG_ROTATED_QUADRATIC_TO_QUADRATIC = 5,
  CHG_FREE_VARIABLES_TO_QUADRATIC = 6,
  CHG_QUADRATIC_ROOT_ONLY = 7,
  CHG_QUADRATIC_ONE_NONCONSTANT = 8,
  CHG_ROTATED_QUADRATIC_ZERO_ROOT = 9,
  CHG_ROTATED_QUADRATIC_ONE_NONCONSTANT = 10,
  CHG_ROTATED_QUADRATIC_ZERO_TAIL = 11,
  CHG_ROTATED_QUADRATIC_ONLY_ONE_LOWER = 12,
  CHG_FIX_CONSTRAINT = 13,
  CHG_FIX_VARIABLE = 14,
  CHG_SPLIT_ZERO_DOMAIN = 15,
  CHG_REMOVE_FREE_DOMAIN = 16,
  CHG_DROP_LOWER_BOUND = 17,
  CHG_DROP_UPPER_BOUND = 18,
  CHG_ZERO_CONE_TO_FIXED_VARIABLE = 19,
  CHG_REMOVE_CONSTANT_ZERO_CONE = 20,
  CHG_GREATER_CONE_TO_LOWER_BOUND = 21,
  CHG_REMOVE_CONSTANT_GREATER_CONE = 22,
  CHG_GREATER_CONE_TO_FIXED_VARIABLE = 23,
  CHG_LESS_CONE_TO_UPPER_BOUND = 24,
  CHG_REMOVE_REDUNDANT_BOUND_CONE = 26,
  CHG_DUAL_EXP_TO_PRIMAL_EXP = 28,
  CHG_DUAL_POWER_TO_PRIMAL_POWER = 29,
  CHG_POWER_TO_TWO_LEFT = 30,
  CHG_POWER_SPLIT_RIGHT = 31,
  CHG_PRIMAL_POWER_TO_QUADRATIC = 32,
  CHG_PRIMAL_POWER_TO_ROTATED_QUADRATIC = 33,
  CHG_PRIMAL_POWER_TO_LOWER_ZERO = 34,
  CHG_PRIMAL_POWER_TO_LOWER = 35,
  CHG_PRIMAL_POWER_TO_RANGE = 36,
  CHG_PRIMAL_POWER_TO_BOUNDS = 37,
  CHG_PRIMAL_GEO_MEAN_TO_PRIMAL_POW = 38,
  CHG_DUAL_GEO_MEAN_TO_DUAL_POW = 39,
  CHG_2D_PRIMAL_INF_NORM_TO_QUADRATIC = 40,
  CHG_2D_DUAL_INF_NORM_TO_QUADRATIC = 41,
  CHG_SDP_1X1_TO_VARIABLE = 42,
  CHG_SDP_2X2_TO_ROTATED_QUADRATIC = 43,
  CHG_LOWER_BOUND_TO_GREATER_THAN = 44,
  CHG_UPPER_BOUND_TO_LESS_THAN = 45,
  CHG_MAX = 46
};

// One cone: its members are the F rows listed at member-list positions
// memberstart .. memberstart + size - 1.
struct conicconet {
  uint32_t type;
  int32_t size;
  int64_t memberstart;
  union {
    int32_t nleft;  // power cones: leading members that carry an exponent
    double value;   // one-member bound cones: the bound
  };
  double *alpha;    // power cones: the exponents
};

// Bound keys are packed three bits per item in int32_t words: bit 3i a finite
// lower bound, bit 3i+1 a finite upper bound, bit 3i+2 fixed.
struct conict {
  sysenvt *env;
  bufenv *benv;  // buffer environment for short-lived work arrays
  mathenvt *mathenv;
  double tolcon;   // constraint bound gap merged into a fixing
  double tolvar;   // the same for variables; bound tolerance of the simplifications
  double tolcert;
  double tolzero;
  double toldist;
  int32_t numcon0, numvar0, numbarvar0;
  int64_t numbarent0;
  int32_t numcone0;
  int64_t numfrow0;
  int64_t nummem0;
  // Caller's arrays, never written or freed here.
  mosmt *barc;
  const int32_t *acollen;
  const uint64_t *acolptr;
  const int32_t *arowidx;
  const double *aval;
  mosmt *bara;
  const int32_t *bardim;
  conicconet *cones;
  const int64_t *members;
  const int32_t *frowlen;
  const int64_t *frowptr;
  const int32_t *frowvar;
  const double *frowval;
  const double *frowconst;
  // Current sizes and capacities.
  int32_t numcon, numvar, numbarvar;
  int64_t numbarent;
  int32_t numcone;
  int64_t numfrow;
  int32_t maxnumcon, maxnumvar, maxnumbarvar, maxnumcone;
  int64_t maxnumfrow;
  int64_t nummem;
  int64_t maxnumextra, numextra;
  int32_t *extracon;
  int32_t *extravar;
  double *extraval;
  // Owned copies.
  double cfix;
  double *cc;
  double *c;
  int32_t *bkc;
  double *blc, *buc;
  int32_t *bkx;
  double *blx, *bux;
  int32_t *barvarremoved;
  int32_t *coneremoved;
  conicconet *addcones;
  int64_t maxaddmem;
  int64_t *addmembers;
  int64_t maxaddfnz, numaddfnz;
  int32_t *addfrowlen;
  int64_t *addfrowptr;
  int32_t *addfrowvar;
  double *addfrowval;
  double *addfrowconst;
  stkrect *changes;
  // Solution of the working problem.
  int32_t solallocated;
  int32_t prosta;
  int32_t solsta;
  int32_t *skc;
  double *y, *xc, *slc, *suc;
  int32_t *skx;
  double *xx, *slx, *sux;
  int64_t *barvarptr;
  double *barx, *bars;
  int32_t *conesta;
  double *memberdual;
};

// Exponent record of a power cone in the optimizer's order; alpha is shared
// with the working record.
struct conicpowparamt {
  int32_t nleft;
  double *alpha;
};

// The problem handed to the interior-point optimizer: equality rows, cones as
// blocks of consecutive columns, bounds as bound entries on columns.
struct conicoptprobt {
  sysenvt *env;
  mathenvt *mathenv;
  double *colsign;
  int32_t numrow, numcol, numcone, numbar;
  int32_t numlin1, numlin2;
  int32_t numconelo, numconeup, numconera;
  int32_t numconeaux;
  int32_t numconefx;
  int32_t *groupcount, *grouplead;
  int32_t *conestart;
  int32_t *conelo, *coneup, *conera, *conefx;
  int32_t *conefirstbnd;
  int32_t *conefirstfx;
  int32_t *colbnd;
  int32_t *fxcols;
  int32_t *boundstart, *boundcols;
  double *powalpha0;
  conicpowparamt **powparam;
  int32_t *bardims;
  double *c;
  mosmt *barc;
  double cfix;
  int64_t nnz;
  int32_t *collen;
  int64_t *colstart;
  int32_t *rowidx;
  double *val;
  mosmt *bara;
  double *b;
  double *bnd;
  double *fxval;
  int32_t prosta, solsta;
  int32_t *bndsta;
  int32_t *conesta;
  double *x;
  double *barx;
  double *bndaux;
  double *y;
  double *bnddual;
  double *fxdual;
  double *conedual;
  double *bars;
  double *bndaux2;
  int32_t *conrow, *varcol, *barmap, *conepos, *varmember;
  double *varscale, *varshift;
};

// Reformulates the problem into *record and, unless a status was found, the
// optimizer problem into *optprob. The caller keeps its arrays alive until it
// has destroyed both outputs (conic_free, conic_freeoptprob), also after a
// failure. 0 when the run completed (a status in the record, or the optimizer
// problem built), 1 when memory or the change stack ran out.
int32_t conic_reformulate(sysenvt *env, bufenv *benv, mathenvt *mathenv, int32_t numcon,
                          int32_t numvar, int32_t numbarvar, const int32_t *bardim,
                          int32_t numcone, const double *cc, const double *c, mosmt *barc,
                          double cfix, const uint64_t *acolptr, const int32_t *acollen,
                          const int32_t *arowidx, const double *aval, mosmt *bara,
                          const int32_t *bkc, const double *blc, const double *buc,
                          const int32_t *bkx, const double *blx, const double *bux,
                          conicconet *cones, const int64_t *members, int64_t numfrow,
                          const int64_t *frowptr, const int32_t *frowlen,
                          const int32_t *frowvar, const double *frowval,
                          const double *frowconst, conict **record, conicoptprobt **optprob);

// Copies the optimizer's solution in optprob into the record's solution
// arrays; 0, or 1 when they cannot be allocated.
int32_t conic_getsolution(conicoptprobt *optprob, conict *record);

// Undoes every change, last first, on a copy of the record's solution and
// writes the solution of the problem as handed in: constraint outputs numcon0
// entries, variable outputs numvar0, barx/bars numbarent0, conesta numcone0;
// member duals of cone k go to memberdual[offsets[k] ...]. 0, or 1 when
// memory ran out.
int32_t conic_undochanges(conict *record, int32_t *prosta, int32_t *solsta, int32_t *skc,
                          double *xc, double *y, double *slc, double *suc, int32_t *skx,
                          double *xx, double *slx, double *sux, double *barx, double *bars,
                          int32_t *conesta, double *memberdual, const int64_t *offsets);

// Destroy and null; a null handle does nothing. The caller's arrays are
// never touched.
void conic_free(conict **record);
void conic_freeoptprob(conicoptprobt **optprob);

#endif
