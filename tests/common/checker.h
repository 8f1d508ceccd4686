// The one checker of the optimizer tests: a task's data gathered through the
// public interface, a returned solution fetched in the minimization form, and
// the primal and dual residuals, cone memberships and both objectives
// recomputed from the data. Optimal solutions (weight 1) and certificates
// (weight 0: constant terms, c and Q left out) are judged alike, so a test
// never trusts the optimizer's own figures.
#ifndef ZOLMA_TESTS_COMMON_CHECKER_H
#define ZOLMA_TESTS_COMMON_CHECKER_H

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "zolma.h"

namespace zolmatest {

// The task's data, gathered once after reading.
struct Problem {
  int32_t numcon = 0, numvar = 0, numbarvar = 0;
  int32_t sense = ZLM_OBJECTIVE_SENSE_MINIMIZE;
  double cfix = 0.0;
  std::vector<double> c, blc, buc, blx, bux;
  std::vector<int32_t> bkc, bkx;
  std::vector<int32_t> asubi, asubj;
  std::vector<double> aval;
  std::vector<int32_t> bardim;
  // Semidefinite coefficient triplets (lower triangle): objective, rows of A,
  // rows of the conic constraints' F.
  struct Bar {
    int64_t row;
    int32_t j, k, l;
    double v;
  };
  std::vector<Bar> barc, bara, barf;
  // Affine conic constraints, stacked: row by row F x + barF + g - b lies in
  // the ACC's domain, g the constant of the row's affine expression and b
  // the ACC's own constant.
  struct Acc {
    int32_t domtype;
    int64_t first, n, nleft;
    std::vector<double> alpha;
  };
  std::vector<Acc> accs;
  // Cones on the variables themselves, in the same shapes, with members.
  struct Cone {
    Acc shape;
    std::vector<int32_t> members;
  };
  std::vector<Cone> cones;
  std::vector<int64_t> frow;
  std::vector<int32_t> fcol;
  std::vector<double> fval, g;
  std::vector<double> b;  // the ACCs' constants, stacked like g (empty: all 0)
  // Quadratic objective terms (lower triangle): the objective is
  // c'x + x'Qx/2 + cfix.
  std::vector<int32_t> qsubi, qsubj;
  std::vector<double> qval;
  // Disjunctive constraints: per disjunction its terms, each the affine
  // expressions F x + g of its domains with their b and the domain's type.
  struct DjcExpr {
    int32_t domtype;
    std::vector<int32_t> sub;
    std::vector<double> val;
    double g, b;
  };
  std::vector<std::vector<std::vector<DjcExpr>>> djcs;
  // Quadratic terms of the rows (lower triangle), as triplets of row k and
  // entry (i, j): row k's activity is a_k x + x'Q_k x/2.
  std::vector<int32_t> qcsubk, qcsubi, qcsubj;
  std::vector<double> qcval;
  // Whether the rows' quadratic terms are judged: gather sets it when a row
  // has some. A test that judges those rows on its own may clear it; the
  // rows are then judged by their linear parts alone.
  bool qcon = false;
  std::vector<int32_t> vartype;  // ZLM_VAR_TYPE_INT marks the integer variables (empty: none)
};

// A solution as returned, the duals turned to the minimization form (for a
// maximization every dual is negated and c is negated with them).
struct Solution {
  int32_t prosta = -1, solsta = -1;
  std::vector<double> xc, xx, y, slc, suc, slx, sux, snx, doty;
  std::vector<std::vector<double>> barx, bars;
};

// What the checker found: objectives recomputed from the data and the
// largest residuals of each kind.
struct Check {
  double pobj = 0.0, dobj = 0.0;
  double pviol = 0.0, dviol = 0.0;
  bool pcone = true, dcone = true;
  double qxmax = 0.0;  // largest |(Qx)_j| of a quadratic objective
  double qcxmax = 0.0;  // largest |(sum_k y_k Q_k x)_j| of the quadratic rows
  // Largest violation of a row's or a variable's side, each over 1 + |that
  // side|: a small side's violation is not hidden by a large side elsewhere.
  double pviolitem = 0.0;
  double intviol = 0.0;  // largest distance of an integer variable to an integer
  // Largest violation of a disjunction: that of its best term, the largest
  // of its expressions' distances to their linear domains (also in pviol).
  double djcviol = 0.0;
  // The sum of the objectives' linear terms' magnitudes (|c_j x_j|, the
  // bounds times their duals): the objectives are summed exactly, but a
  // solution rounded to double keeps a gap of a few ulps of this.
  double objterms = 0.0;
};

// Gathers the task's data (after reading, before optimizing).
Problem gather(ZLMtask_t task);
// The data of the problem file at path, read into a task of its own.
Problem readproblem(const std::string &path);
// Appends to the task of p the row c'x <= bound - cfix (its objective cut
// at bound), under the given name when there is one. Returns the first
// failing call's code.
ZLMrescodee appendobjectivecut(ZLMtask_t task, const Problem &p, double bound,
                               const char *name = nullptr);
// The objective cut 1 % of max(1, |optimum|) below the optimum of p's task,
// which leaves it primal infeasible.
ZLMrescodee appendcutbelow(ZLMtask_t task, const Problem &p, double optimum);
// A new task of env with the problem file at path, its log off and the cut
// of appendcutbelow appended (null when a call fails).
ZLMtask_t readcutbelow(ZLMenv_t env, const std::string &path, double optimum);
// Appends the quadratic row |x|^2 <= r, a ball around the origin in the
// task's variables. Returns the first failing call's code.
ZLMrescodee appendball(ZLMtask_t task, double r);
// |x|^2 of the task's interior-point solution (0 when it has none).
double squarednorm(ZLMtask_t task);
// The solution of the given kind, duals in the minimization form (an integer
// solution has none: they stay 0).
Solution fetch(ZLMtask_t task, const Problem &p, int32_t whichsol = ZLM_SOL_ITR);
// The rows' activities at xx and barx: A x + (<barA_k, barX>)_k, and
// x'Q_k x/2 of the quadratic rows while p.qcon is set.
std::vector<double> activities(const Problem &p, const std::vector<double> &xx,
                               const std::vector<std::vector<double>> &barx);
// The point x (semidefinite variables at 0) as a solution: its activities
// and every dual 0, its statuses unknown.
Solution atpoint(const Problem &p, const std::vector<double> &x);
// Recomputes primal and dual residuals of an optimal (weight 1) or
// certificate (weight 0) solution; cones are tested within tol.
// A quadratic row's activity a_k x + x'Q_k x/2 meets its sides times the
// weight, the dual residual holds -sum_k y_k Q_k x and the dual objective
// sum_k y_k x'Q_k x/2, with x the solution's own at either weight. For a
// primal infeasibility certificate that x is the point the optimizer
// derives from y (sum_k y_k Q_k x then equals the duals of the rows' conic
// factors), so only its dual residuals and objective mean anything. A ray
// (dual infeasibility certificate) meets each row through its activity
// alone: x'Q_k x/2 is |F_k x|^2/2 of the row's factor, which the cone of
// its conic form bounds by the tolerance, while Q_k x = 0 holds only to
// the root of that; the kernel of Q_k is therefore not judged.
Check check(const Problem &p, const Solution &s, double weight, double tol);
// Judges a basic solution's basis: exactly numcon basic keys, every
// nonbasic key allowed by the bound key and its value at that bound (within
// tol, relative to the bound), and the basis matrix [A_B, -I_B] nonsingular
// (column and row singletons peeled, the rest eliminated densely with
// partial pivoting; a pivot below 1e-11 of its column counts as singular).
// Returns an empty text for a valid basis, else the first fault found.
std::string check_basis(const Problem &p, const std::vector<int32_t> &skc,
                        const std::vector<int32_t> &skx, const Solution &s, double tol);
// The tests' temporary folder (ZOLMA_TEST_TMP, or /tmp), created when
// missing.
std::filesystem::path scratch();
// The largest magnitude of v's finite entries (those below 1e20), 0 for none:
// the size of a problem's bounds or costs in a relative residual.
double finitemax(const std::vector<double> &v);

// A check's residuals relative to the data's size: primal to 1 + the largest
// finite bound or affine constant, dual to 1 + the largest cost (of c or
// barC), |(Qx)_j| and |(sum_k y_k Q_k x)_j|, and the objectives' gap to 1 +
// the smaller of their magnitudes.
struct Relative {
  double primal = 0.0, dual = 0.0, gap = 0.0;
};
Relative relative(const Problem &p, const Check &c);

// A sum of products carried as hi + lo, each product formed exactly: the
// objectives of a solution whose terms of 3.5e12 cancel to about 20 keep
// their digits. The magnitudes of the terms are summed beside.
struct ExactSum {
  double hi = 0.0, lo = 0.0, terms = 0.0;
  void add(double v)
  {
    const double s = hi + v, t = s - hi;
    lo += (hi - (s - t)) + (v - t);
    hi = s;
  }
  void addproduct(double a, double b)
  {
    const double p = a * b;
    add(p);
    lo += std::fma(a, b, -p);
    terms += std::fabs(p);
  }
  double value() const { return std::isfinite(hi) ? hi + lo : hi; }
};

}  // namespace zolmatest

#endif
