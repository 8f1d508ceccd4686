// Set-up of the homogeneous conic interior point: records the problem's
// dimensions in the information record, sizes and fills the patterns of the
// low-rank column stores (W with its weights, and the column pairs P, Q) cone
// by cone, scales rows, bounded linear columns and an objective far larger
// than the right-hand sides by powers of two, creates and sets up the
// factorization object, runs the method, maps the iterate back (division by
// tau unless it is a certificate, unscaling) and frees everything it made on
// every path.
#include <cmath>
#include <cstring>
#include <vector>

#include "cpub/bigint.h"
#include "cpub/bufenv.h"
#include "cpub/spm32.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfac.h"
#include "intpntlco/intpntco_setup.h"
#include "math/mathenv.h"
#include "math/mathext.h"
#include "math/mosm.h"

namespace {

// Per-cone shape of the low-rank stores: W columns and nonzeros, pairs and
// their P nonzeros.
struct shape {
  int32_t wcols = 0;
  int64_t wnnz = 0;
  int32_t pairs = 0;
  int64_t pnnz = 0;
};

bool bounded(const int32_t *one, const int32_t *one2, const int32_t *two, const int32_t *skip,
             int32_t k) {
  return one[2 * k] || one[2 * k + 1] || one2[2 * k] || one2[2 * k + 1] || two[2 * k] ||
         two[2 * k + 1] || skip[2 * k + 1];
}

// Pattern of one cone: calls col(rows...) per W column and pair(prows, qrow).
template <class Col, class Pair>
void conepattern(int32_t family, int32_t s, int32_t d, int32_t hs, int32_t ts, bool bnd,
                 const int32_t *special, Col col, Pair pair) {
  std::vector<int32_t> rows;
  auto range = [&](int32_t a, int32_t b) {
    rows.clear();
    for (int32_t i = a; i < b; ++i) rows.push_back(s + i);
    return rows;
  };
  const int32_t r = d - hs - ts;
  if (family == 0) {  // quadratic
    if (hs == 1) {
      col(range(hs, hs + r));
    } else if (bnd) {
      col(range(0, r));
      col(range(0, r));
    } else {
      col(range(0, d));
      col(range(0, 1));
    }
  } else if (family == 1) {  // rotated
    if (hs == 1 && ts == 0 && !bnd) {
      pair(range(1, d), s + 1);
    } else if (hs == 0 && ts == 0 && !bnd) {
      col(range(0, d));
      col(range(0, 2));
    } else {
      col(range(hs, hs + r));
      col(range(hs, hs + r));
    }
  } else if (family == 2 || d == 3) {  // exponential, 3-dimensional power
    for (int32_t e = 0; e < 3; ++e) {
      bool isspecial = false;
      for (int32_t q = 0; q < hs; ++q) isspecial |= special[q] == s + e;
      rows.clear();
      if (isspecial) {
        rows.push_back(s + e);
      } else {
        for (int32_t i = 0; i < 3; ++i) {
          bool sp = false;
          for (int32_t q = 0; q < hs; ++q) sp |= special[q] == s + i;
          if (!sp) rows.push_back(s + i);
        }
      }
      col(rows);
    }
  } else {  // larger power cone
    for (int32_t e = 0; e < 5; ++e) col(range(0, d));
  }
}

// Correspondence of the factorization profile with the information record
// (information item <- profile item, both numbered from 0 in their arrays).
struct copyentry {
  int32_t to, from;
};
constexpr copyentry kIntItems[] = {{18, 2},  {19, 3},  {20, 4},  {21, 5},  {22, 12}, {23, 1},
                                   {24, 6},  {25, 13}, {26, 14}, {27, 15}, {28, 16}, {29, 7},
                                   {31, 8},  {32, 10}, {34, 9},  {35, 11}};
constexpr copyentry kLongItems[] = {{2, 11}, {3, 12}, {4, 4}};
constexpr int32_t kWork[23] = {1,  4,  2,  5,  6,  7,  8,  12, 16, 18, 19, 20,
                               21, 24, 22, 23, 25, 28, 29, 30, 31, 36, 38};
constexpr copyentry kTimers[] = {{4, 58},  {8, 87},  {9, 91},  {10, 92}, {11, 96}, {12, 98},
                                 {25, 3},  {26, 4},  {27, 11}, {28, 9},  {29, 16}, {30, 21},
                                 {31, 22}, {32, 26}, {33, 27}, {34, 28}, {35, 52}, {36, 30},
                                 {37, 31}, {38, 33}, {39, 35}, {41, 48}, {44, 50}, {45, 2},
                                 {46, 130}, {47, 133}};
constexpr copyentry kTicks[] = {{1, 10}, {2, 11}, {4, 16}, {5, 21}, {6, 22},
                                {7, 23}, {8, 28}, {9, 29}, {10, 33}};

}  // namespace

// Copies the fixed selection of the factorization object's profile into the
// information record.
void intpnt_copyprofile(sysenvt *, optinfot *info, const bigint *work, const int32_t *counts,
                        const int64_t *lcounts, const systimert *timers,
                        const int32_t *timercounts, const int64_t *events) {
  for (const copyentry &e : kIntItems) info->intitems[e.to] = counts[e.from];
  info->intitems[37] = timercounts[1];
  info->intitems[38] = timercounts[2];
  for (const copyentry &e : kLongItems) info->lintitems[e.to] = lcounts[e.from];
  for (int32_t i = 0; i < 23; ++i) bigint_copy(&info->work[i + 1], &work[kWork[i]]);
  for (const copyentry &e : kTimers) info->timers[e.to] = timers[e.from];
  info->timercounts[26] = timercounts[4];
  for (const copyentry &e : kTicks) info->ticks[e.to] = events[e.from];
}

void intpnt_profile(sysenvt *env, optinfot *info, ipfact *fac) {
  bigint work[IPFAC_NUMBIGINT];
  int32_t counts[IPFAC_NUMCOUNT], timercounts[IPFAC_NUMTIMER];
  int64_t lcounts[IPFAC_NUMLCOUNT], events[IPFAC_NUMATOMIC], atomictimes[IPFAC_NUMATOMIC];
  systimert timers[IPFAC_NUMTIMER];
  ipfac_getprofile(fac, work, counts, lcounts, timers, timercounts, atomictimes, events);
  intpnt_copyprofile(env, info, work, counts, lcounts, timers, timercounts, events);
}

namespace {

// The scaled problem's data that the unscaling restores.
struct scaleddata {
  spmatt *A, *At;
  double *c, *b, *bz;
  mosmt *bara, *barc;
  int32_t numcon, numvar, nl, numloli, numbarvar;
  const int32_t *bardim;
  const int64_t *barofs, *barpackofs;
  const int32_t *conestart;
  const std::vector<int32_t> *freecones;
};

// The solution vectors that the unscaling maps back.
struct scaledsolution {
  double *x, *xz, *y, *yz, *sz, *s, *barx, *bars;
};

// Maps the solution of the scaled problem to the unscaled one and restores
// the data: the bounded linear columns by colscale (x and the bound slacks
// divided, their duals multiplied), the rows by rowscale (y divided, b and
// A's rows multiplied), the semidefinite blocks by their coordinate factors
// (X = D X' D, S = D^-1 S' D^-1, the stores with the reciprocal factors);
// A's row form is rebuilt.
void intpnt_unscale(scaleddata d, const double *rowscale, const double *colscale, double *barscale,
                    const scaledsolution &v)
{
  spmatt *A = d.A;
  for (int32_t j = 0; j < d.nl; ++j) {
    const double f = colscale[j];
    v.x[j] /= f;
    d.c[j] *= f;
    for (int64_t p = A->begin[j]; p < A->end[j]; ++p) A->value[p] *= f;
    const int32_t a = j < d.numloli ? j : d.numloli + 2 * (j - d.numloli);
    const int32_t cnt = j < d.numloli ? 1 : 2;
    for (int32_t q = a; q < a + cnt; ++q) {
      v.xz[q] /= f;
      d.bz[q] /= f;
      v.yz[q] *= f;
      v.sz[q] *= f;
    }
  }
  // A free-variable cone's members as bounded linear columns; its root's
  // value is divided by the smallest member factor and its dual multiplied
  // by the largest, which keeps both points inside their cones (with
  // x_j = x'_j / f_j, |x| <= |x'| / fmin <= t' / fmin).
  for (int32_t k : *d.freecones) {
    const int32_t head = d.conestart[k], end = d.conestart[k + 1];
    double fmin = HUGE_VAL, fmax = 0.0;
    for (int32_t j = head + 1; j < end; ++j) {
      const double f = colscale[j];
      fmin = std::fmin(fmin, f);
      fmax = std::fmax(fmax, f);
      v.x[j] /= f;
      v.s[j - d.nl] *= f;
      d.c[j] *= f;
      for (int64_t p = A->begin[j]; p < A->end[j]; ++p) A->value[p] *= f;
    }
    v.x[head] /= fmin;
    v.s[head - d.nl] *= fmax;
  }
  for (int32_t i = 0; i < d.numcon; ++i) {
    v.y[i] /= rowscale[i];
    d.b[i] *= rowscale[i];
  }
  for (int32_t j = 0; j < d.numvar; ++j)
    for (int64_t p = A->begin[j]; p < A->end[j]; ++p) A->value[p] *= rowscale[A->index[p]];
  if (d.bara) mosm_scalerows(d.bara, rowscale);
  if (barscale) {
    for (int32_t j = 0; j < d.numbarvar; ++j) {
      const int32_t dim = d.bardim[j];
      double *f = barscale + d.barofs[j];
      int64_t q = d.barpackofs[j];
      for (int32_t c = 0; c < dim; ++c)
        for (int32_t r = c; r < dim; ++r, ++q) {
          v.barx[q] *= f[r] * f[c];
          v.bars[q] /= f[r] * f[c];
        }
      for (int32_t k = 0; k < dim; ++k) f[k] = 1.0 / f[k];
      mosm_scaleblock(d.bara, j, f);
      if (d.barc) mosm_scaleblock(d.barc, j, f);
    }
  }
  if (d.At) spmat_transpose(A, nullptr, 0, 1, &d.At);
}

// The quadratic cones that only make their members free: a root with
// neither entries in A nor cost nor bound, and no bound, fixed or skipped
// entry in the cone (the conic form gathers a problem's free variables into
// one such cone). Since t >= |D x| holds for some t whatever x is, each
// member may carry its own column factor as a bounded linear column does;
// a cone whose members keep their columns as handed in leaves entries of
// 1e8 beside 1 in a row of a badly scaled LP, and its runs stalled with the
// dual residual stuck near 1e-9 while the gap stayed at 1e-5. The cones go
// into *cones, their members (root excluded) into *members.
void intpnt_freecones(int32_t numcone, int32_t nq, const int32_t *conestart,
                      const int32_t *coneonebnd, const int32_t *coneonebnd2,
                      const int32_t *conetwobnd, const int32_t *coneskip, const spmatt *A,
                      const double *c, std::vector<int32_t> *cones, std::vector<int32_t> *members)
{
  for (int32_t k = 0; k < std::min(numcone, nq); ++k) {
    const int32_t head = conestart[k], end = conestart[k + 1];
    if (end - head < 2 || coneskip[2 * k] != 0 ||
        bounded(coneonebnd, coneonebnd2, conetwobnd, coneskip, k))
      continue;
    if (A->end[head] != A->begin[head] || c[head] != 0.0) continue;
    cones->push_back(k);
    for (int32_t j = head + 1; j < end; ++j) members->push_back(j);
  }
}

// The power of two at or below v (1 for v zero, negative or out of range).
double intpnt_pow2below(sysenvt *env, double v)
{
  int32_t e = 0;
  if (!(v > 0.0) || !std::isfinite(v) || mathext_ilog2(env, v, &e) != 0) return 1.0;
  const double f = mathenv_pow2(e);
  return f >= 1e-300 && std::isfinite(f) ? f : 1.0;
}

// Geometric balancing before the maximum scaling: each pass divides every
// row, then every bounded linear column and every column in members (those
// of free-variable cones, see intpnt_freecones), by the power of two at or below
// sqrt(min·max) of its absolute entries, and multiplies the factor into
// rowscale or colscale (both 1 on entry). The maximum pass alone leaves a
// matrix whose rows and columns were scaled by 1e-4 to 1e4 with entries of
// 1e-8 beside 1 in the same row: the dual residual of such an LP stagnated
// near 1e-7 while mu went to 1e-12, and the run stalled where the linear
// interior point and the simplex solve it.
//
// Only a matrix whose spread (largest over smallest absolute entry) is
// beyond kGeometricSpread is balanced; the passes stop when no factor
// moves, after kGeometricPasses, or once the spread stops shrinking by a
// tenth. The balancing is kept only when it shrank the spread by
// kGeometricGain or more, else A goes back exactly (the factors are powers
// of two) and the factors to 1. Badly scaled LPs gain 2e5 and far more; the
// conic form of a QP whose factor of Q has stray entries of 1e-11 gains
// 2 to 1e3, and balanced on those entries it ended unknown where the
// maximum scaling alone solves it. Balancing a matrix of modest spread cost
// exponential-cone problems up to six times the iterations. Rows keep the
// exemption of the maximum pass (a singleton column without cost among the
// first `slacks` columns does not count). lo and hi are scratch of numcon
// doubles; only A, rowscale and colscale are changed here. Returns whether
// the balancing was kept.
//
// The maximum pass then divides row i by the power of two next to
// max_j |a_ij| / c_j, whatever the balancing's factor of the row was: a
// column factor c_j below 1 raises the factor of each row it meets beyond
// that row's largest entry, and the residual of that row in the problem as
// handed in is its factor times the scaled one. Unbounded, the balancing
// of a planted QP's conic form (rows and columns of the task scaled by
// 1e-4 to 1e4) gave column factors of 2^-22 and row factors of 2^24 (one
// row's right-hand side 6e-5 in the scaled problem, 1012 as handed in);
// the scaled residuals stopped near 1e-12 on those rows, 7e-5 on the task,
// and the runs stalled or ended unknown. So no column factor goes below
// its largest entry over the largest entry of its row, divided by
// kGeometricRowGrowth: no row ends with a factor beyond kGeometricRowGrowth
// times the one the maximum pass alone gives it. Of 2 x 2400 planted QP
// runs (presolve on and off, primal and dual form) the bound left 64
// unknown where 75 were, at 6 % fewer iterations; the badly scaled LPs keep
// their answers (their small entries need column factors above the bound).
// Undoes a balancing: A goes back exactly (the factors are powers of two)
// and the factors of the rows and the balanced columns to 1.
void intpnt_unbalance(spmatt *A, int32_t numcon, int32_t numvar, int32_t nl,
                      const std::vector<int32_t> &members, double *rowscale, double *colscale)
{
  for (int32_t j = 0; j < numvar; ++j)
    for (int64_t p = A->begin[j]; p < A->end[j]; ++p)
      A->value[p] *= rowscale[A->index[p]] * colscale[j];
  for (int32_t i = 0; i < numcon; ++i) rowscale[i] = 1.0;
  for (int32_t j = 0; j < nl; ++j) colscale[j] = 1.0;
  for (int32_t j : members) colscale[j] = 1.0;
}

// No balanced column ends with a factor beyond kGeometricColumnLimit or
// below its inverse. A column's dual residual on the problem as handed in
// is its factor times the scaled one, and each of its bound rows' residuals
// the scaled one over its factor; the scaled residuals end near 1e-13 of
// their norms, so a factor of 2^16 (about 6.6e4) leaves them below the
// tolerances of 1e-8. In the dual conic form of a planted QP without
// presolve (rows of the task and its factor of Q scaled by 1e-4 to 1e4) the
// balancing gave columns 2^33 and rows 2^-33: the run converged on the
// scaled problem, its answer left rows of the task 9.4e-3 past their
// bounds, and with the Haswell kernels every form ended unknown 7.4e-8 off
// the optimum. A planted QCQP whose dual form had columns of 2^29 ended
// unknown with the Prescott kernels, its clean-up leaving a ranged row
// 3.5e-7 past its bound (allowance 1.6e-7). With 2^16 five of those six
// runs end optimal; over 6000 more seeds of each kind on four BLAS kernels
// (240000 runs) one run more ends unknown (and none wrong). A bound of 2^20
// mended the same five runs and lost five others. The badly scaled LPs,
// whose columns ended between 2^-21 and 2^17 before the bound (the
// maximum pass's share included), keep their answers.
constexpr double kGeometricColumnLimit = 65536.0;  // 2^16
constexpr int32_t kGeometricPasses = 10;
constexpr double kGeometricSpread = 1e10;
constexpr double kGeometricGain = 1e4;
constexpr double kGeometricRowGrowth = 16.0;

bool intpnt_geometricscale(sysenvt *env, spmatt *A, int32_t numcon, int32_t numvar, int32_t nl,
                           const std::vector<int32_t> &members, int32_t slacks, const double *c,
                           double *rowscale, double *colscale, double *lo, double *hi)
{
  auto counts = [&](int32_t j) {
    return !(j < slacks && A->end[j] - A->begin[j] == 1 && c[j] == 0.0);
  };
  // The entries' spread, with each row's smallest and largest in lo and hi.
  auto measure = [&]() {
    for (int32_t i = 0; i < numcon; ++i) {
      lo[i] = HUGE_VAL;
      hi[i] = 0.0;
    }
    double amin = HUGE_VAL, amax = 0.0;
    for (int32_t j = 0; j < numvar; ++j) {
      if (!counts(j)) continue;
      for (int64_t p = A->begin[j]; p < A->end[j]; ++p) {
        const double a = std::fabs(A->value[p]);
        if (!(a > 0.0)) continue;
        const int32_t i = A->index[p];
        lo[i] = std::fmin(lo[i], a);
        hi[i] = std::fmax(hi[i], a);
        amin = std::fmin(amin, a);
        amax = std::fmax(amax, a);
      }
    }
    return amax > 0.0 ? amax / amin : 1.0;
  };
  const double first = measure();
  if (!(first > kGeometricSpread) || !std::isfinite(first)) return false;
  double spread = first, last = first;
  // The smallest factor of each column (see kGeometricRowGrowth): its
  // largest entry over the largest of its row, hi[i] as measured.
  std::vector<double> lowest(static_cast<size_t>(numvar), 0.0);
  for (int32_t q = 0; q < nl + static_cast<int32_t>(members.size()); ++q) {
    const int32_t j = q < nl ? q : members[q - nl];
    for (int64_t p = A->begin[j]; p < A->end[j]; ++p) {
      const double h = hi[A->index[p]];
      if (h > 0.0) lowest[j] = std::fmax(lowest[j], std::fabs(A->value[p]) / h);
    }
    lowest[j] /= kGeometricRowGrowth;
  }
  for (int32_t pass = 0; pass < kGeometricPasses; ++pass) {
    bool moved = false;
    for (int32_t i = 0; i < numcon; ++i) {
      lo[i] = hi[i] > 0.0 ? intpnt_pow2below(env, std::sqrt(lo[i]) * std::sqrt(hi[i])) : 1.0;
      moved = moved || lo[i] != 1.0;
      rowscale[i] *= lo[i];
    }
    for (int32_t j = 0; j < numvar; ++j)
      for (int64_t p = A->begin[j]; p < A->end[j]; ++p) A->value[p] /= lo[A->index[p]];
    for (int32_t q = 0; q < nl + static_cast<int32_t>(members.size()); ++q) {
      const int32_t j = q < nl ? q : members[q - nl];
      double cmin = HUGE_VAL, cmax = 0.0;
      for (int64_t p = A->begin[j]; p < A->end[j]; ++p) {
        const double a = std::fabs(A->value[p]);
        if (!(a > 0.0)) continue;
        cmin = std::fmin(cmin, a);
        cmax = std::fmax(cmax, a);
      }
      double f = cmax > 0.0 ? intpnt_pow2below(env, std::sqrt(cmin) * std::sqrt(cmax)) : 1.0;
      if (colscale[j] * f < lowest[j]) {
        // The power of two at or above the smallest factor.
        f = intpnt_pow2below(env, lowest[j] / colscale[j]);
        if (colscale[j] * f < lowest[j]) f *= 2.0;
      }
      // Within kGeometricColumnLimit of 1 (all of them powers of two, so
      // the bounds hold exactly).
      f = std::fmin(std::fmax(colscale[j] * f, 1.0 / kGeometricColumnLimit),
                    kGeometricColumnLimit) /
          colscale[j];
      if (f == 1.0) continue;
      moved = true;
      colscale[j] *= f;
      for (int64_t p = A->begin[j]; p < A->end[j]; ++p) A->value[p] /= f;
    }
    last = measure();
    const bool shrank = last < 0.9 * spread;
    spread = std::fmin(spread, last);
    if (!moved || !shrank) break;
  }
  if (last * kGeometricGain <= first) return true;
  intpnt_unbalance(A, numcon, numvar, nl, members, rowscale, colscale);
  return false;
}

// The balancing looks at A alone, and a row whose entries it lifts by
// 2^26 divides its right-hand side by as much: in the dual conic form of a
// planted QCQP without presolve (rows of the factor of Q with entries of
// 1e-6 beside columns of 1e5) the right-hand sides grew from 8e4 to 3e13
// while the objective fell to 1, the start point's dual residual was 5e10,
// and the runs stalled unknown where the presolved problem solves. Over
// the planted QCQPs the balanced data of such stalls stood 2.8e12 to 1e15
// apart (the larger of the right-hand sides, rows and bound rows, over the
// objective or the other way round, each measured against 1), that of runs
// which the balancing serves 8.7e10 apart at most (the badly scaled LPs,
// whose data shrink under it, far less). So a balancing that leaves the
// two sides more than kGeometricImbalance apart, and further apart than
// handed in, is undone.
constexpr double kGeometricImbalance = 5e11;

// A balancing that drives the two sides kGeometricDrift times further
// apart than handed in, to more than kGeometricDriftFloor, is undone too.
// Without presolve the dual conic forms of planted QCQPs whose sides stood
// 1.8 to 15 apart came out of it 5.6e9 to 3.2e11 apart: tau fell to 5e-8
// at the optimum, the scaled residuals to 1e-18 and 1e-10 while the dual
// residual on the data as handed in stayed 1.2 times its allowance, and
// the runs stalled; the point the relaxed test then took missed the
// tolerances on the task 7 to 400 times, and the quadratic driver solved
// them once more without scaling. Unbalanced, they end optimal in 25 to
// 35 iterations. Over 40000 runs (10000 seeds, four forms) the runs of
// the interior point fell from 41843 to 41493 and the unknown answers
// from 6 to 5; a factor of 1e4 over a floor of 1e7 lost two others.
constexpr double kGeometricDrift = 1e7;
constexpr double kGeometricDriftFloor = 1e8;

// Whether the balancing's factors leave b (with the bound rows) and c too
// far apart (see kGeometricImbalance and kGeometricDrift).
bool intpnt_imbalanced(int32_t numcon, int32_t numvar, int32_t nl, int32_t numloli, const double *b,
                       const double *bz, const double *c, const double *rowscale,
                       const double *colscale)
{
  double b0 = 1.0, b1 = 1.0, c0 = 1.0, c1 = 1.0;
  for (int32_t i = 0; i < numcon; ++i) {
    b0 = std::fmax(b0, std::fabs(b[i]));
    b1 = std::fmax(b1, std::fabs(b[i]) / rowscale[i]);
  }
  for (int32_t j = 0; j < nl; ++j) {
    const int32_t first = j < numloli ? j : numloli + 2 * (j - numloli);
    for (int32_t q = first; q < first + (j < numloli ? 1 : 2); ++q) {
      b0 = std::fmax(b0, std::fabs(bz[q]));
      b1 = std::fmax(b1, std::fabs(bz[q]) * colscale[j]);
    }
  }
  for (int32_t j = 0; j < numvar; ++j) {
    c0 = std::fmax(c0, std::fabs(c[j]));
    c1 = std::fmax(c1, std::fabs(c[j]) / colscale[j]);
  }
  const double before = std::fmax(b0 / c0, c0 / b0), after = std::fmax(b1 / c1, c1 / b1);
  if (after > kGeometricDriftFloor && after > kGeometricDrift * before) return true;
  return after > kGeometricImbalance && after > before;
}

// An objective far larger than the right-hand sides (the dual form of a
// problem with huge bounds or row sides) is divided by a power of two that
// brings it to their size; the duals come back multiplied by it. From the
// unit start point the dual slacks had to grow by eight or more orders of
// magnitude while the primal side stayed near 1: the dual side allowed
// steps of a few percent, the affine direction's dx'ds (zero for an exact
// Newton direction of the embedding) came out at -147 beside a gap of 33,
// and the corrector built on it raised the gap at every trial step until
// the run stalled (an LP with bounds of 1e9 in its dual form, whose
// objective was 1e8 times its right-hand sides). The factor is 1 when the
// objective is within kObjectiveExcess times the right-hand sides (or 1).
constexpr double kObjectiveExcess = 1e6;

double intpnt_objectivefactor(sysenvt *env, int32_t numcon, int32_t numvar, int32_t nz, int32_t nfx,
                              const double *c, mosmt *barc, const double *b, const double *bz,
                              const double *bfx)
{
  double nrmc = 0.0, nrmb = 1.0;
  for (int32_t j = 0; j < numvar; ++j) nrmc = std::fmax(nrmc, std::fabs(c[j]));
  if (barc) nrmc = std::fmax(nrmc, mosm_rowmaxabs(barc, 0));
  for (int32_t i = 0; i < numcon; ++i) nrmb = std::fmax(nrmb, std::fabs(b[i]));
  for (int32_t i = 0; i < nz; ++i) nrmb = std::fmax(nrmb, std::fabs(bz[i]));
  for (int32_t i = 0; i < nfx; ++i) nrmb = std::fmax(nrmb, std::fabs(bfx[i]));
  if (!(nrmc > kObjectiveExcess * nrmb) || !std::isfinite(nrmc)) return 1.0;
  int32_t e = 0;
  if (mathext_ilog2(env, nrmc / nrmb, &e) != 0 || e <= 0) return 1.0;
  return mathenv_pow2(e);
}

}  // namespace

int32_t intpnt_rowform(spmatt *A, spmatt **At, spmatt **Atown) {
  *Atown = nullptr;
  if (*At) return 0;
  if (spmat_transpose(A, nullptr, 0, 0, Atown) == 0) return 1;
  *At = *Atown;
  return 0;
}

void intpnt_noprogress(void *, int32_t, bigint *, int32_t *, int64_t *, systimert *, int32_t *,
                       int64_t *, int64_t *, int32_t *stop)
{
  *stop = 0;
}

int32_t intpnt_setupresult(int32_t rs)
{
  if (rs == 0 || rs == 1) return rs;
  return rs == 2 ? 5 : 12;
}

void intpnt_facsettings(ipfact *fac, const intpntsettingst *sett, const char *name,
                        int32_t densecols) {
  ipfac_putname(fac, name);
  ipfac_putintparam(fac, IPFAC_IPAR_DENSECOLS, densecols);
  ipfac_putintparam(fac, IPFAC_IPAR_DUMPFINAL, 0);
  ipfac_putintparam(fac, IPFAC_IPAR_GPSEEDS, sett->gpnumseeds);
  ipfac_putintparam(fac, IPFAC_IPAR_PROFILE, sett->timinglevel);
  ipfac_putintparam(fac, IPFAC_IPAR_BLKSCHUR, sett->blkschur);
  ipfac_putordermethod(fac,
                       sett->ordermethod >= 1 && sett->ordermethod <= 5 ? sett->ordermethod : 0);
}

void intpnt_run(const intpntco_backend *backend, void *backenddata, sysenvt *env, cottont *cotton, bufenv *buf, bufenv *buf2, mathenvt *mathenv,
                  const char *name, intpntsettingst *sett, int32_t numcon, int32_t numcone,
                  int32_t numvar, int32_t numbarvar, int32_t numloli, int32_t numrali,
                  int32_t numloco, int32_t numupco, int32_t numraco, int32_t, int32_t nfx,
                  const int32_t *conecounts, const int32_t *simplecounts,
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
                  optinfot *info, void *cbhandle, intpntco_progressfunc progress) {
  systimert start;
  sysenv_timerstart(env, &start);
  SYSENV_ASSERT(env, cotton != nullptr);
  optinfo_reset(env, info);
  if (numcon == 0 && numcone == 0 && numvar == 0 && numbarvar == 0) {
    *prosta = *solsta = 1;
    info->result = 0;
    return;
  }
  SYSENV_ASSERT(env, numcone >= 0);
  if (numcone > 0)
    SYSENV_ASSERT(env, conestart && coneentryfirst && coneentrylist && powweights &&
                           conecounts[5] == 0 && conecounts[6] == 0);
  if (numcone > 0 && conecounts[4] > 0) SYSENV_ASSERT(env, powalpha != nullptr);
  *prosta = *solsta = 0;
  intpntco_zero(x, numvar);
  intpntco_zero(y, numcon);
  const int32_t nz = numloli + 2 * numrali + numloco + numupco + 2 * numraco;
  if (bndkind)
    for (int32_t i = 0; i < nz; ++i) bndkind[i] = 0;
  if (conekind)
    for (int32_t k = 0; k < numcone; ++k) conekind[k] = 0;
  optinfo_reset(env, info);
  int32_t maxdim = 0;
  int64_t barlen = 0;
  for (int32_t j = 0; j < numbarvar; ++j) {
    maxdim = std::max(maxdim, bardim[j]);
    barlen += static_cast<int64_t>(bardim[j]) * (bardim[j] + 1) / 2;
  }
  const int32_t nq = numcone > 0 ? conecounts[1] : 0, nr = numcone > 0 ? conecounts[2] : 0;
  const int32_t ne = numcone > 0 ? conecounts[3] : 0, np = numcone > 0 ? conecounts[4] : 0;
  if (nq + nr + ne + np != numcone)
    sysenv_fatal(env, __FILE__, __LINE__, "numcone: %d != numcones: %d", numcone,
                 nq + nr + ne + np);
  const int32_t nl = numloli + numrali;
  optinfo_putint(info, 1, numcon);
  optinfo_putint(info, 2, numvar);
  optinfo_putint(info, 3, numbarvar);
  optinfo_putint(info, 4, numloli);
  optinfo_putint(info, 5, nl);
  optinfo_putint(info, 7, nfx);
  optinfo_putint(info, 8, numcone);
  optinfo_putint(info, 9, numcone > 0 ? conestart[numcone] - conestart[0] : 0);
  optinfo_putint(info, 10, numloco + numraco);
  optinfo_putint(info, 11, nq);
  optinfo_putint(info, 12, nr);
  optinfo_putint(info, 13, ne);
  optinfo_putint(info, 14, np);
  optinfo_putint(info, 17, maxdim);
  info->lintitems[1] = barlen;

  // Low-rank stores: sizes, then patterns.
  auto family = [&](int32_t k) { return k < nq ? 0 : (k < nq + nr ? 1 : (k < nq + nr + ne ? 2 : 3)); };
  auto forcones = [&](auto col, auto pair) {
    for (int32_t k = 0; k < numcone; ++k) {
      const int32_t st = conestart[k], d = conestart[k + 1] - st;
      const bool bnd = bounded(coneonebnd, coneonebnd2, conetwobnd, coneskip, k);
      conepattern(family(k), st, d, coneskip[2 * k], coneskip[2 * k + 1], bnd,
                  coneentrylist + coneentryfirst[k], col, pair);
    }
  };
  shape sh;
  forcones([&](const std::vector<int32_t> &rows) { ++sh.wcols; sh.wnnz += static_cast<int64_t>(rows.size()); },
           [&](const std::vector<int32_t> &prows, int32_t) { ++sh.pairs; sh.pnnz += static_cast<int64_t>(prows.size()); });
  int32_t result = 0;
  spm32t *W = nullptr, *P = nullptr, *Q = nullptr;
  double *weight = nullptr;
  if (sh.wcols > 0 || sh.pairs > 0) {
    W = spm32_create(env, mathenv, sh.wcols, numvar, std::max<int64_t>(sh.wnnz, 1));
    P = spm32_create(env, mathenv, sh.pairs, numvar, std::max<int64_t>(sh.pnnz, 1));
    Q = spm32_create(env, mathenv, sh.pairs, numvar, std::max<int32_t>(sh.pairs, 1));
    weight = mathenv->k.calloc(mathenv, __FILE__, __LINE__, std::max(sh.wcols, 1));
    if (!W || !P || !Q || !weight) result = 1;
  }
  // Vectors of the run.
  double *rowscale = nullptr, *colscale = nullptr;
  int64_t *ofs = nullptr;
  int32_t *diag = nullptr, *exempt = nullptr;
  if (result == 0) {
    rowscale = mathenv->k.calloc(mathenv, __FILE__, __LINE__, std::max(numcon, 1));
    colscale = mathenv->k.calloc(mathenv, __FILE__, __LINE__, std::max(numvar, 1));
    ofs = static_cast<int64_t *>(sysenv_calloc(env, __FILE__, __LINE__, 3 * (numbarvar + 1) + 1, sizeof(int64_t)));
    diag = static_cast<int32_t *>(sysenv_calloc(env, __FILE__, __LINE__, 2 * (numvar + 1), sizeof(int32_t)));
    exempt = static_cast<int32_t *>(sysenv_calloc(env, __FILE__, __LINE__, sh.wcols + 1, sizeof(int32_t)));
    if (!rowscale || !colscale || !ofs || !diag || !exempt) result = 1;
  }
  if (result == 0) {
    for (int32_t j = 0; j < numvar; ++j) diag[j] = 1;
    int32_t wc = 0, pc = 0;
    int64_t wp = 0, pp = 0;
    forcones(
        [&](const std::vector<int32_t> &rows) {
          W->colstart[wc] = wp;
          W->colnnz[wc] = static_cast<int32_t>(rows.size());
          for (int32_t r : rows) W->rowidx[wp++] = r;
          ++wc;
        },
        [&](const std::vector<int32_t> &prows, int32_t qrow) {
          P->colstart[pc] = pp;
          P->colnnz[pc] = static_cast<int32_t>(prows.size());
          for (int32_t r : prows) P->rowidx[pp++] = r;
          Q->colstart[pc] = pc;
          Q->colnnz[pc] = 1;
          Q->rowidx[pc] = qrow;
          ++pc;
        });
    SYSENV_ASSERT(env, wc == sh.wcols && pc == sh.pairs && wp == sh.wnnz && pp == sh.pnnz);
    // Exemption flags: 1 for the columns of three-dimensional cones.
    int32_t col = 0;
    for (int32_t k = 0; k < numcone; ++k) {
      const int32_t f = family(k);
      const int32_t d = conestart[k + 1] - conestart[k];
      if (f >= 2) {
        for (int32_t i = conestart[k]; i < conestart[k + 1]; ++i) diag[i] = 0;
        const int32_t n = (f == 3 && d > 3) ? 5 : 3;
        static const int32_t big[5] = {1, -1, 1, -1, -1};
        for (int32_t e = 0; e < n; ++e) exempt[col + e] = n == 5 ? big[e] : 1;
        col += n;
      } else {
        const bool bnd = bounded(coneonebnd, coneonebnd2, conetwobnd, coneskip, k);
        if (f == 0) col += coneskip[2 * k] == 1 ? 1 : 2;
        else if (!(coneskip[2 * k] == 1 && coneskip[2 * k + 1] == 0 && !bnd)) col += 2;
      }
    }
  }
  // Semidefinite offsets.
  int64_t *barofs = ofs, *barpackofs = ofs ? ofs + numbarvar + 1 : nullptr;
  int64_t *barsqofs = ofs ? ofs + 2 * (numbarvar + 1) : nullptr;
  if (result == 0)
    for (int32_t j = 0; j < numbarvar; ++j) {
      const int64_t d = bardim[j];
      barofs[j + 1] = barofs[j] + d;
      barpackofs[j + 1] = barpackofs[j] + d * (d + 1) / 2;
      barsqofs[j + 1] = barsqofs[j] + d * d;
    }

  // Scaling by powers of two (rows, then bounded linear columns).
  const bool scaling = result == 0 && sett->scaling != 0;
  if (result == 0) {
    for (int32_t i = 0; i < numcon; ++i) rowscale[i] = 1.0;
    for (int32_t j = 0; j < numvar; ++j) colscale[j] = 1.0;
  }
  // The members of free-variable cones are scaled like the bounded linear
  // columns when the matrix is balanced (see intpnt_freecones), beside
  // other cones too: the other cones' columns keep their entries. Before
  // the balancing bounded the rows' factors (see kGeometricRowGrowth),
  // rows balanced on the scaled members left the conic forms of quadratic
  // problems (CVXQP2_M in the dual form, planted QCQPs) stalled at a primal
  // residual of 1e-4; with the bound, the planted QPs' conic forms (2 x 2400
  // runs) ended unknown 31 times where 64 were with those members as handed
  // in, at 14 % fewer iterations.
  std::vector<int32_t> freecones, members;
  if (scaling && numbarvar == 0)
    intpnt_freecones(numcone, nq, conestart, coneonebnd, coneonebnd2, conetwobnd, coneskip, A, c,
                     &freecones, &members);
  // Norms of the data as handed in, for the termination test's check of
  // the unscaled residuals.
  double unnrmb = 0.0, unnrmc = 0.0;
  if (scaling) {
    for (int32_t i = 0; i < numcon; ++i) unnrmb = std::fmax(unnrmb, std::fabs(b[i]));
    for (int32_t i = 0; i < nz; ++i) unnrmb = std::fmax(unnrmb, std::fabs(bz[i]));
    for (int32_t i = 0; i < nfx; ++i) unnrmb = std::fmax(unnrmb, std::fabs(bfx[i]));
    for (int32_t j = 0; j < numvar; ++j) unnrmc = std::fmax(unnrmc, std::fabs(c[j]));
  }
  if (scaling) {

    double *mag = mathenv->k.calloc(mathenv, __FILE__, __LINE__, std::max(numcon, 1));
    if (!mag) {
      result = 1;
    } else {
      // A singleton column without cost among the first bound-row count of
      // columns (numloli + 2 numrali, reaching into the cones when there
      // are ranged linear variables) leaves its row's magnitude alone.
      const int32_t slacks = std::min(numvar, numloli + 2 * numrali);
      // Without semidefinite blocks the rows and bounded linear columns are
      // balanced first (kept only when that pays); the maximum pass below
      // multiplies its factors into theirs.
      double *spare = nullptr;
      if (numbarvar == 0) {
        spare = mathenv->k.calloc(mathenv, __FILE__, __LINE__, std::max(numcon, 1));
        if (!spare) result = 1;
      }
      bool balanced = false;
      if (spare) {
        balanced = intpnt_geometricscale(env, A, numcon, numvar, nl, members, slacks, c, rowscale,
                                         colscale, mag, spare);
        if (balanced &&
            intpnt_imbalanced(numcon, numvar, nl, numloli, b, bz, c, rowscale, colscale)) {
          intpnt_unbalance(A, numcon, numvar, nl, members, rowscale, colscale);
          balanced = false;
        }
        mathenv->k.freebuf(mathenv, __FILE__, __LINE__, reinterpret_cast<void **>(&spare));
        for (int32_t i = 0; i < numcon; ++i) mag[i] = 0.0;
      }
      // The members of free-variable cones keep their columns unless the
      // balancing was kept: on matrices of modest spread their factors only
      // moved the end of a run (perold with the dense-column kernel stalled
      // at a primal residual of 4e-7 over tau).
      if (!balanced) {
        freecones.clear();
        members.clear();
      }
      for (int32_t j = 0; j < numvar; ++j) {
        const int64_t cnt = A->end[j] - A->begin[j];
        if (j < slacks && cnt == 1 && c[j] == 0.0) continue;
        for (int64_t p = A->begin[j]; p < A->end[j]; ++p)
          mag[A->index[p]] = std::fmax(mag[A->index[p]], std::fabs(A->value[p]));
      }
      if (bara)
        for (int32_t i = 0; i < numcon; ++i) mag[i] = std::fmax(mag[i], mosm_rowmaxabs(bara, i));
      for (int32_t i = 0; i < numcon; ++i) {
        int32_t e = 0;
        double f = 1.0;
        if (mag[i] > 0.0 && mathext_ilog2(env, mag[i], &e) == 0) f = mathenv_pow2(e);
        if (!(f >= 1e-16)) f = 1.0;
        mag[i] = f;
        rowscale[i] *= f;
        b[i] /= rowscale[i];
      }
      for (int32_t j = 0; j < numvar; ++j)
        for (int64_t p = A->begin[j]; p < A->end[j]; ++p) A->value[p] /= mag[A->index[p]];
      if (bara) {
        for (int32_t i = 0; i < numcon; ++i) mag[i] = 1.0 / rowscale[i];
        mosm_scalerows(bara, mag);
      }
      for (int32_t q = 0; q < nl + static_cast<int32_t>(members.size()); ++q) {
        const int32_t j = q < nl ? q : members[q - nl];
        double m = 0.0;
        for (int64_t p = A->begin[j]; p < A->end[j]; ++p) m = std::fmax(m, std::fabs(A->value[p]));
        int32_t e = 0;
        double f = 1.0;
        if (m > 0.0 && mathext_ilog2(env, m, &e) == 0) f = mathenv_pow2(e);
        for (int64_t p = A->begin[j]; p < A->end[j]; ++p) A->value[p] /= f;
        f = colscale[j] *= f;
        c[j] /= f;
        if (j >= nl) continue;
        if (j < numloli) {
          bz[j] *= f;
        } else {
          bz[numloli + 2 * (j - numloli)] *= f;
          bz[numloli + 2 * (j - numloli) + 1] *= f;
        }
      }
      if (At) spmat_transpose(A, nullptr, 0, 1, &At);
      mathenv->k.freebuf(mathenv, __FILE__, __LINE__, reinterpret_cast<void **>(&mag));
    }
  }
  const double objfactor = scaling && result == 0 ? intpnt_objectivefactor(env, numcon, numvar, nz,
                                                                           nfx, c, barc, b, bz, bfx)
                                                  : 1.0;
  if (objfactor != 1.0) {
    for (int32_t j = 0; j < numvar; ++j) c[j] /= objfactor;
    if (barc) mosm_scale(barc, 1.0 / objfactor);
    sett->objscale *= objfactor;
  }
  // Semidefinite blocks: coordinate k of a block is scaled by
  // 2^ilog2(1/sqrt(v_k)), v_k = max(1, largest |diagonal entry| there).
  double *barscale = nullptr;
  if (scaling && result == 0 && numbarvar > 0 && bara) {
    barscale = mathenv->k.calloc(mathenv, __FILE__, __LINE__, std::max<int64_t>(barofs[numbarvar], 1));
    int32_t *work = static_cast<int32_t *>(
        sysenv_calloc(env, __FILE__, __LINE__, 2 * static_cast<size_t>(maxdim) + 2, sizeof(int32_t)));
    double *diagmax = mathenv->k.calloc(mathenv, __FILE__, __LINE__, std::max(maxdim, 1));
    if (!barscale || !work || !diagmax) {
      result = 1;
      mathenv->k.freebuf(mathenv, __FILE__, __LINE__, reinterpret_cast<void **>(&barscale));
    } else {
      for (int32_t j = 0; j < numbarvar; ++j) {
        int32_t count = 0;
        mosm_blockdiagmax(bara, j, &count, work, diagmax, work + maxdim + 1);
        double *f = barscale + barofs[j];
        for (int32_t k = 0; k < bardim[j]; ++k) {
          int32_t e = 0;
          f[k] = mathext_ilog2(env, 1.0 / std::sqrt(diagmax[k]), &e) == 0 ? mathenv_pow2(e) : 1.0;
        }
        mosm_scaleblock(bara, j, f);
        if (barc) mosm_scaleblock(barc, j, f);
      }
    }
    sysenv_free(env, __FILE__, __LINE__, work);
    mathenv->k.freebuf(mathenv, __FILE__, __LINE__, reinterpret_cast<void **>(&diagmax));
  }

  // The factorization's set-up and products need A by rows: made here when
  // the caller has none.
  spmatt *Atown = nullptr;
  if (result == 0) result = intpnt_rowform(A, &At, &Atown);
  // Factorization object, without a progress function: the caller's is
  // asked from the first iteration on.
  ipfact *fac = nullptr;
  if (result == 0) {
    fac = ipfac_create(env, cotton, buf, buf2, mathenv, sett->numthreads, numcon, numvar,
                       numbarvar, sh.wcols, sh.pairs, 0);
    if (!fac) result = 1;
  }
  if (result == 0) {
    intpnt_facsettings(fac, sett, name, sett->offcoltrh != 0 ? 1 : 0);
    const int32_t r = ipfac_setup(fac, diag, diag + numvar + 1, exempt, W, P, Q, A, At, bara,
                                  barc, nullptr);
    result = intpnt_setupresult(r);
    // The ordering's scratch blocks kept in the pools go back to the system:
    // the iterations reuse few of them.
    bufenv_trim(buf, size_t{1} << 16);
    bufenv_trim(buf2, size_t{1} << 16);
    intpnt_profile(env, info, fac);
  }
  if (result == 0) {
    // The state of the run.
    intpntcot st{};
    st.env = env;
    st.cotton = cotton;
    st.mathenv = mathenv;
    st.numthreads = sett->numthreads;
    st.numcon = numcon;
    st.numcone = numcone;
    st.numvar = numvar;
    st.numsdp = numbarvar;
    st.numbnd1 = numloli;
    st.numbnd2 = numrali;
    st.numbnd3 = numloco;
    st.numbnd4 = numupco;
    st.numbnd5 = numraco;
    st.numfix = nfx;
    st.numquad = nq;
    st.numrot = nr;
    st.numexp = ne;
    st.numpow = np;
    st.densequad = simplecounts ? simplecounts[1] : 0;
    st.denserot = simplecounts ? simplecounts[2] : 0;
    st.conestart = conestart;
    st.conecnt1 = coneonebnd;
    st.conecnt2 = coneonebnd2;
    st.conecnt3 = conetwobnd;
    st.conecnt4 = coneskip;
    st.conefirstslack = conefirstslack;
    st.conefixofs = conefixfirst;
    st.cone3fixofs = coneentryfirst ? coneentryfirst + nq + nr : nullptr;
    st.cone3fixpos = coneentrylist;
    st.fixidx = fixedlist;
    st.powalpha = powalpha;
    st.sdplen = barlen;
    st.sdpmaxdim = maxdim;
    st.sdpdim = bardim;
    st.sdpvecofs = barofs;
    st.sdppackofs = barpackofs;
    st.sdpfullofs = barsqofs;
    st.rowscale = scaling ? rowscale : nullptr;
    st.colscale = scaling ? colscale : nullptr;
    st.unrnrmb = 1.0 / (1.0 + unnrmb);
    st.unrnrmc = 1.0 / (1.0 + unnrmc);
    st.objc = c;
    st.rhsb = b;
    st.bndval = bz;
    st.fixval = bfx;
    st.cfix = cfix / objfactor;
    st.objfactor = objfactor;
    st.sdpobj = barc;
    st.sdpcon = bara;
    st.amat = A;
    st.amat2 = At;
    st.fac = fac;
    st.backend = backend ? backend : intpntco_ipfacbackend();
    st.backenddata = backend ? backenddata : nullptr;
    st.lrcols = W;
    st.lrweight = weight;
    st.pairp = P;
    st.pairq = Q;
    st.xpoint = x;
    st.spoint = s;
    st.xsdp = barx;
    st.ssdp = bars;
    st.y = y;
    st.bndslack = xz;
    st.bnddual = yz;
    st.bndslackdual = sz;
    st.fixdual = yfx;
    st.bndkind = bndkind;
    st.conekind = conekind;
    st.sett = sett;
    st.info = info;
    st.cbhandle = cbhandle;
    st.progress = progress;
    intpntco_optimize(&st);
    *prosta = st.prosta;
    *solsta = st.solsta;
    result = st.runstatus;
    const bool cert = st.prosta >= 4 && st.prosta <= 7;
    const double f = cert ? 1.0 : 1.0 / st.tau;
    auto mul = [](double *v, int64_t n, double g) {
      for (int64_t i = 0; i < n; ++i) v[i] *= g;
    };
    mul(x, numvar, f);
    mul(barx, barlen, f);
    mul(xz, nz, f);
    // The duals of the divided objective, times its factor.
    const double fd = f * objfactor;
    mul(y, numcon, fd);
    mul(yz, nz, fd);
    mul(yfx, nfx, fd);
    mul(s, numvar - nl, fd);
    mul(bars, barlen, fd);
    mul(sz, nz, fd);
  }
  if (objfactor != 1.0) {
    sett->objscale /= objfactor;
    for (int32_t j = 0; j < numvar; ++j) c[j] *= objfactor;
    if (barc) mosm_scale(barc, objfactor);
  }
  // Unscaling: solution and data.
  if (scaling && rowscale && colscale)
    intpnt_unscale({A, At, c, b, bz, bara, barc, numcon, numvar, nl, numloli, numbarvar, bardim,
                    barofs, barpackofs, conestart, &freecones},
                   rowscale, colscale, barscale, {x, xz, y, yz, sz, s, barx, bars});
  mathenv->k.freebuf(mathenv, __FILE__, __LINE__, reinterpret_cast<void **>(&barscale));
  mathenv->k.freebuf(mathenv, __FILE__, __LINE__, reinterpret_cast<void **>(&rowscale));
  mathenv->k.freebuf(mathenv, __FILE__, __LINE__, reinterpret_cast<void **>(&colscale));
  sysenv_free(env, __FILE__, __LINE__, ofs);
  sysenv_free(env, __FILE__, __LINE__, diag);
  sysenv_free(env, __FILE__, __LINE__, exempt);
  ipfac_free(&fac);
  spmat_destroy(&Atown);
  mathenv->k.freebuf(mathenv, __FILE__, __LINE__, reinterpret_cast<void **>(&weight));
  spm32_destroy(&W);
  spm32_destroy(&P);
  spm32_destroy(&Q);
  SYSENV_ASSERT(env, result >= 0);
  info->result = result;
  sysenv_timeraccum(env, &info->timers[0], nullptr, &start);
}

void intpnt_setup(sysenvt *env, cottont *cotton, bufenv *buf, bufenv *buf2, mathenvt *mathenv,
                  const char *name, intpntsettingst *sett, int32_t numcon, int32_t numcone,
                  int32_t numvar, int32_t numbarvar, int32_t numloli, int32_t numrali,
                  int32_t numloco, int32_t numupco, int32_t numraco, int32_t reserved, int32_t nfx,
                  const int32_t *conecounts, const int32_t *simplecounts,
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
                  optinfot *info, void *cbhandle, intpntco_progressfunc progress) {
  intpnt_run(nullptr, nullptr, env, cotton, buf, buf2, mathenv, name, sett, numcon, numcone, numvar, numbarvar, numloli, numrali, numloco, numupco, numraco, reserved, nfx, conecounts, simplecounts, conestart, coneonebnd, coneonebnd2, conetwobnd, coneskip, conefirstslack, conefixfirst, fixedlist, coneentryfirst, coneentrylist, powalpha, powweights, bardim, c, barc, cfix, A, At, bara, b, bz, bfx, prosta, solsta, bndkind, conekind, x, barx, xz, y, yz, yfx, s, bars, sz, info, cbhandle, progress);
}
