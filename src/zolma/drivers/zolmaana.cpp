// The problem analyzer: a plain-text report of the structure and data of a
// task on one output channel, and the information items of its size and
// bound structure (the counts of constraint and variable bound keys, of
// binary, general integer and continuous variables, and the size, nonzeros
// and density of the scalarized problem, where every ACC row and every
// matrix-variable entry is a scalar). How much is printed follows
// ZLM_IPAR_LOG_ANA_PRO: 1 the structural report, 2 also the overviews and
// the data analyses, 3 also the frequency tables. A failing query ends the
// report with the closing line and its code; the items already stored stay.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <string>
#include <vector>

#include "math/mathext.h"
#include "zolma.h"
#include "zolma/drivers/zolmaana.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadiag.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmainfo.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Reads the print level afresh on each call. The return code is ignored and v starts at 0, so a
// query that leaves v untouched gives level 0, which opens none of the sections gated on the
// level.
int32_t level(zlmtaskt *task)
{
  int32_t v = 0;
  ZLM_getintparam(task, ZLM_IPAR_LOG_ANA_PRO, &v);
  return v;
}

// Indexed by the cone type code. The seven entries must stay in step with tally[7] and with the
// range check in cones(), or a label would be read past the end.
const char *const kConeLabels[] = {"Quad",       "R. quad",   "Primal exp", "Dual exp",
                                   "Primal pow", "Dual pow",  "Zero"};
// Indexed by the domain type code; the thirteen entries match tally[13] and the range check in
// accs().
const char *const kDomainLabels[] = {"R",           "0",           "R+",        "R-",
                                     "Quadratic",   "R. quadratic", "Primal exp.", "Dual exp.",
                                     "Primal pow.", "Dual pow.",   "Primal GM", "Dual GM",
                                     "SVEC PSD"};

// The problem read once: sizes, bounds, ACC lists.
struct Problem {
  // These counts are set by readproblem() and bound the loops of the steps after it. They start at
  // zero, so a count that could not be read gives empty loops and an omitted section.
  int32_t m = 0, n = 0, numbarvar = 0, numcone = 0;
  int64_t numacc = 0, numdjc = 0;
  std::vector<std::vector<int64_t>> accafes;  // the AFE list of each ACC
  std::vector<int64_t> accdims;
  // The sum of accdims. An AFE that occurs in two ACCs counts as two rows, because each ACC
  // contributes its own rows to the scalarized problem.
  int64_t accrows = 0;
};

// The bound-key tallies in the order FR, LO, UP, RA, FX of the report.
struct Tally {
  int32_t lo = 0, up = 0, fx = 0, fr = 0, ra = 0;
  // Each call raises exactly one counter, so the five tallies add up to the number of items passed
  // in. A key that is none of the four named ones lands in ra.
  void add(int32_t bk)
  {
    switch (bk) {
      case ZLM_BK_LO: ++lo; break;
      case ZLM_BK_UP: ++up; break;
      case ZLM_BK_FX: ++fx; break;
      case ZLM_BK_FR: ++fr; break;
      default: ++ra; break;
    }
  }
};

// The tallies run over the task's own key arrays: the counting needs no
// scratch space.
void storecounts(zlmtaskt *task, const Problem &P)
{
  Tally c, v;
  // Needs P.m and P.n from readproblem(); they must be the sizes of the task's own key arrays,
  // which are indexed here directly.
  for (int32_t i = 0; i < P.m; ++i) c.add(task->bkc[i]);
  int32_t binary = 0, general = 0;
  for (int32_t j = 0; j < P.n; ++j) {
    const int32_t bk = task->bkx[j];
    v.add(bk);
    // Continuous variables leave the loop here, after their bound key was tallied: the bound
    // tallies cover all variables, the binary and general counts only the integer ones.
    if (zolmadat_getvartype(task, j) != ZLM_VAR_TYPE_INT) continue;
    // The comparison with 0 and 1 is exact. An integer variable ranged in [0,1] is binary, while
    // one ranged in [0,2], or one with a lower bound of 0 and no upper bound, is general.
    const bool bin =
        (bk == ZLM_BK_RA || bk == ZLM_BK_FX) && task->blx[j] == 0.0 && task->bux[j] == 1.0;
    ++(bin ? binary : general);
  }
  zolmainfo_putiinf(task, ZLM_IINF_ANA_PRO_NUM_CON, P.m);
  zolmainfo_putiinf(task, ZLM_IINF_ANA_PRO_NUM_CON_LO, c.lo);
  zolmainfo_putiinf(task, ZLM_IINF_ANA_PRO_NUM_CON_UP, c.up);
  zolmainfo_putiinf(task, ZLM_IINF_ANA_PRO_NUM_CON_EQ, c.fx);
  zolmainfo_putiinf(task, ZLM_IINF_ANA_PRO_NUM_CON_FR, c.fr);
  zolmainfo_putiinf(task, ZLM_IINF_ANA_PRO_NUM_CON_RA, c.ra);
  zolmainfo_putiinf(task, ZLM_IINF_ANA_PRO_NUM_VAR, P.n);
  zolmainfo_putiinf(task, ZLM_IINF_ANA_PRO_NUM_VAR_LO, v.lo);
  zolmainfo_putiinf(task, ZLM_IINF_ANA_PRO_NUM_VAR_UP, v.up);
  zolmainfo_putiinf(task, ZLM_IINF_ANA_PRO_NUM_VAR_EQ, v.fx);
  zolmainfo_putiinf(task, ZLM_IINF_ANA_PRO_NUM_VAR_FR, v.fr);
  zolmainfo_putiinf(task, ZLM_IINF_ANA_PRO_NUM_VAR_RA, v.ra);
  zolmainfo_putiinf(task, ZLM_IINF_ANA_PRO_NUM_VAR_BIN, binary);
  zolmainfo_putiinf(task, ZLM_IINF_ANA_PRO_NUM_VAR_INT, general);
  // The continuous count is what remains, so the three classes add up to P.n: with 10 variables, 3
  // binary and 2 general ones, 5 are continuous.
  zolmainfo_putiinf(task, ZLM_IINF_ANA_PRO_NUM_VAR_CONT, P.n - binary - general);
}

// The F row of an AFE: its variables and values.
void afefrow(zlmtaskt *task, int64_t afe, std::vector<int32_t> &vars, std::vector<double> &vals)
{
  // The row length is asked first to size the buffers. vars and vals are passed in by the caller,
  // so one pair serves many rows without a fresh allocation for each.
  int32_t nnz = 0;
  zolmaerror_check(ZLM_getafefrownumnz(task, afe, &nnz));
  // One spare element keeps data() a usable pointer when the row is empty.
  vars.resize(static_cast<size_t>(nnz) + 1);
  vals.resize(static_cast<size_t>(nnz) + 1);
  zolmaerror_check(ZLM_getafefrow(task, afe, &nnz, vars.data(), vals.data()));
  // Cuts the spare element off again. The callers run range loops over both vectors, and a
  // leftover element would be counted as a nonzero of variable 0.
  vars.resize(nnz);
  vals.resize(nnz);
}

// Has to run before the other reading steps, which take their loop limits from P. The first
// failing query throws, and the counts after it stay 0.
void readproblem(zlmtaskt *task, Problem &P)
{
  zolmaerror_check(ZLM_getnumcon(task, &P.m));
  zolmaerror_check(ZLM_getnumvar(task, &P.n));
  zolmaerror_check(ZLM_getnumbarvar(task, &P.numbarvar));
  zolmaerror_check(ZLM_getnumcone(task, &P.numcone));
  zolmaerror_check(ZLM_getnumacc(task, &P.numacc));
  zolmaerror_check(ZLM_getnumdjc(task, &P.numdjc));
}

// Extends accafes, accdims and accrows together, one ACC at a time, so entry a of both lists
// belongs to ACC a. It appends, so it must run only once on a Problem.
void readaccs(zlmtaskt *task, Problem &P)
{
  for (int64_t a = 0; a < P.numacc; ++a) {
    int64_t n = 0;
    zolmaerror_check(ZLM_getaccn(task, a, &n));
    // The spare element gives the query a valid pointer for an ACC of dimension 0; the resize
    // below removes it, since the later loops visit every element.
    std::vector<int64_t> afes(static_cast<size_t>(n) + 1);
    zolmaerror_check(ZLM_getaccafeidxlist(task, a, afes.data()));
    afes.resize(n);
    P.accafes.push_back(std::move(afes));
    P.accdims.push_back(n);
    P.accrows += n;
  }
}

// The size of the scalarized problem, stored only when every query worked.
void storescalarized(zlmtaskt *task, const Problem &P)
{
  // The column count starts with the scalar variables, and each matrix variable then adds its
  // scalar entries.
  int64_t cols = P.n, nnz = 0, bartrip = 0;
  for (int32_t j = 0; j < P.numbarvar; ++j) {
    int32_t d = 0;
    zolmaerror_check(ZLM_getdimbarvarj(task, j, &d));
    // Only the lower triangle of a symmetric matrix counts: dimension 3 gives 3 * 4 / 2 = 6
    // columns. The cast comes first so that the product is formed in 64 bits.
    cols += static_cast<int64_t>(d) * (d + 1) / 2;
  }
  // Sets nnz to the nonzeros of the scalar matrix, so it must come before the loops that add to
  // it.
  zolmaerror_check(ZLM_getnumanz64(task, &nnz));
  // Walks the ACC lists rather than the stored AFEs: an AFE in no ACC adds nothing, and one used
  // by two ACCs adds its row length twice, in line with accrows.
  for (const auto &afes : P.accafes)
    for (const int64_t e : afes) {
      int32_t k = 0;
      zolmaerror_check(ZLM_getafefrownumnz(task, e, &k));
      nnz += k;
    }
  zolmaerror_check(ZLM_getnumbarablocktriplets(task, &bartrip));
  nnz += bartrip;
  const int64_t rows = P.m + P.accrows;
  // An empty matrix is reported as 100 percent dense, which avoids a division by zero. Otherwise 4
  // nonzeros in 2 rows and 5 columns give 100 * 4 / 10 = 40.
  const double density =
      rows == 0 || cols == 0 ? 100.0 : 100.0 * static_cast<double>(nnz) / static_cast<double>(rows * cols);
  // The four items are written together at the end, after the last call that can throw, so they
  // always describe the same state of the task.
  zolmainfo_putliinf(task, ZLM_LIINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_NUM_ROWS, rows);
  zolmainfo_putliinf(task, ZLM_LIINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_NUM_COLUMNS, cols);
  zolmainfo_putliinf(task, ZLM_LIINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_NUM_NZ, nnz);
  zolmainfo_putdinf(task, ZLM_DINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_DENSITY, density);
}

// Prints the sizes from P but takes the tallies and the scalarized sizes back from the information
// items, so storecounts() and storescalarized() have to run first for the figures to belong to
// this task state. s is the output channel.
void structural(zlmtaskt *task, int32_t s, const Problem &P)
{
  // Short form for reading an integer item; it captures task by reference and lives only in this
  // function.
  const auto ii = [&](int32_t k) { return zolmainfo_getiinf(task, k); };
  ZLM_echotask(task, s, "%-s\n", "*** Structural report");
  ZLM_echotask(task, s, "%*s  %-s\n", 20, "", "Dimensions");
  ZLM_echotask(task, s, "%*s  %-12s  %-12s  %-12s  %-12s  %-12s  %-12s\n", 20, "", "Constraints",
               "Variables", "Matrix var.", "Cones", "ACC", "DJC");
  ZLM_echotask(task, s, "%*s  %-12d  %-12d  %-12d  %-12d  %-12lld  %-lld\n", 20, "", P.m, P.n,
               P.numbarvar, P.numcone, static_cast<long long>(P.numacc),
               static_cast<long long>(P.numdjc));
  ZLM_echotask(task, s, "\n");
  ZLM_echotask(task, s, "%*s  %-s\n", 20, "", "Constraint and bound types");
  ZLM_echotask(task, s, "%*s  %-12s  %-12s  %-12s  %-12s  %-12s\n", 20, "", "Free", "Lower", "Upper",
               "Ranged", "Fixed");
  // The label takes 19 columns plus the colon, which lines the row up with the 20 blanks that
  // start the heading line. The row is left out when the problem has no constraints.
  if (P.m > 0)
    ZLM_echotask(task, s, "%*s:  %-12d  %-12d  %-12d  %-12d  %-12d\n", 19, "Constraints",
                 ii(ZLM_IINF_ANA_PRO_NUM_CON_FR), ii(ZLM_IINF_ANA_PRO_NUM_CON_LO),
                 ii(ZLM_IINF_ANA_PRO_NUM_CON_UP), ii(ZLM_IINF_ANA_PRO_NUM_CON_RA),
                 ii(ZLM_IINF_ANA_PRO_NUM_CON_EQ));
  if (P.n > 0)
    ZLM_echotask(task, s, "%*s:  %-12d  %-12d  %-12d  %-12d  %-12d\n", 19, "Variables",
                 ii(ZLM_IINF_ANA_PRO_NUM_VAR_FR), ii(ZLM_IINF_ANA_PRO_NUM_VAR_LO),
                 ii(ZLM_IINF_ANA_PRO_NUM_VAR_UP), ii(ZLM_IINF_ANA_PRO_NUM_VAR_RA),
                 ii(ZLM_IINF_ANA_PRO_NUM_VAR_EQ));
  const int32_t bin = ii(ZLM_IINF_ANA_PRO_NUM_VAR_BIN), gen = ii(ZLM_IINF_ANA_PRO_NUM_VAR_INT);
  // The integer section appears only when the problem has at least one integer variable.
  if (bin > 0 || gen > 0) {
    ZLM_echotask(task, s, "\n");
    ZLM_echotask(task, s, "%*s  %-s\n", 20, "", "Integer constraint types");
    ZLM_echotask(task, s, "%*s  %-12s  %-12s\n", 20, "", "Binary", "General");
    ZLM_echotask(task, s, "%*s  %-12d  %-12d\n", 20, "", bin, gen);
  }
  ZLM_echotask(task, s, "\n");
  ZLM_echotask(task, s, "%*s  %-s\n", 20, "", "Constraint matrix for the scalarized problem");
  ZLM_echotask(task, s, "%*s  %-12s  %-12s  %-12s  %-12s\n", 20, "", "Rows", "Columns", "Nzs",
               "Density(%)");
  ZLM_echotask(
      task, s, "%*s  %-12lld  %-12lld  %-12lld  %-12.2e\n", 20, "",
      static_cast<long long>(
          zolmainfo_getliinf(task, ZLM_LIINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_NUM_ROWS)),
      static_cast<long long>(
          zolmainfo_getliinf(task, ZLM_LIINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_NUM_COLUMNS)),
      static_cast<long long>(
          zolmainfo_getliinf(task, ZLM_LIINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_NUM_NZ)),
      zolmainfo_getdinf(task, ZLM_DINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_DENSITY));
}

// Bins the values and prints the table in one step. n must be at least 1, because the printed
// shares divide by it.
void log2table(zlmtaskt *task, int32_t s, const char *label, const char *countlabel,
               const int64_t *values, int64_t n)
{
  // Left uninitialized because zolmaana_log2histogram() clears all 65 slots before it counts.
  int64_t counts[65];
  zolmaana_log2histogram(n, values, counts);
  zolmaana_printlog2histogram(task, s, label, countlabel, n, counts);
}

void matrixvariables(zlmtaskt *task, int32_t s, const Problem &P, int32_t lev)
{
  // Holds the dimensions as 64-bit values, the element type the power-of-two histogram takes.
  zolmadiag_array<int64_t> dims(task, P.numbarvar);
  int64_t scalarized = 0;
  for (int32_t j = 0; j < P.numbarvar; ++j) {
    int32_t d = 0;
    zolmaerror_check(ZLM_getdimbarvarj(task, j, &d));
    dims[j] = d;
    // The same triangle formula as in storescalarized(), so this sum equals the matrix-variable
    // share of the column count reported there.
    scalarized += static_cast<int64_t>(d) * (d + 1) / 2;
  }
  ZLM_echotask(task, s, "\n");
  ZLM_echotask(task, s, "*** Matrix variables\n");
  ZLM_echotask(task, s, "%*s  %-12s  %-12s\n", 20, "", "Matrix", "Scalarized");
  ZLM_echotask(task, s, "%*s:  %-12d  %-12lld\n", 19, "#", P.numbarvar,
               static_cast<long long>(scalarized));
  if (lev >= 3) {
    ZLM_echotask(task, s, "\n");
    // The caption has no line end because the table printer starts by writing one; adding it here
    // would put a blank line between caption and table.
    ZLM_echotask(task, s, "\n%*s  Frequency analysis of maxtrix variable dimensions", 20, "");
    log2table(task, s, "Dimension", "#", dims.data(), dims.size());
  }
}

// Gathers the cone types and dimensions in one pass and prints afterwards. The par value is
// fetched only because the query returns it.
void cones(zlmtaskt *task, int32_t s, const Problem &P, int32_t lev)
{
  zolmadiag_array<int64_t> dims(task, P.numcone);
  int64_t tally[7] = {0, 0, 0, 0, 0, 0, 0}, sum = 0;
  for (int32_t k = 0; k < P.numcone; ++k) {
    int32_t ct = 0, nummem = 0;
    double par = 0.0;
    zolmaerror_check(ZLM_getconeinfo(task, k, &ct, &par, &nummem));
    // A type code outside 0 to 6 is left out of the type table, yet its dimension still enters the
    // sum and the histogram.
    if (ct >= 0 && ct < 7) ++tally[ct];
    dims[k] = nummem;
    sum += nummem;
  }
  // The queries above run at level 1 as well, so a failing one ends the report there too; only the
  // printing needs level 2.
  if (lev < 2) return;
  ZLM_echotask(task, s, "\n  Cones\n");
  ZLM_echotask(task, s, "\n%*s  Overview\n", 20, "");
  ZLM_echotask(task, s, "%*s  %-12s  %-12s\n", 20, "", "#Cones", "Sum of dimensions");
  ZLM_echotask(task, s, "%*s  %-12d  %-12lld\n", 20, "", P.numcone, static_cast<long long>(sum));
  ZLM_echotask(task, s, "\n\n%*s  Frequency analysis of cone types\n", 20, "");
  ZLM_echotask(task, s, "%*s  %-12s\n", 20, "Cone type ", "#");
  // Types that do not occur get no line.
  for (int32_t t = 0; t < 7; ++t)
    if (tally[t] > 0)
      ZLM_echotask(task, s, "%*s:  %-12lld\n", 19, kConeLabels[t], static_cast<long long>(tally[t]));
  if (lev >= 3) {
    ZLM_echotask(task, s, "\n");
    ZLM_echotask(task, s, "\n%*s  Frequency analysis of cone dimensions", 20, "");
    log2table(task, s, "Dimension", "#", dims.data(), dims.size());
  }
}

// Finds the type of each ACC in two steps, from the ACC to its domain index and from there to the
// domain type. The dimensions need no query, since readaccs() has already stored them in P.
void accs(zlmtaskt *task, int32_t s, const Problem &P, int32_t lev)
{
  int64_t tally[13] = {0};
  for (int64_t a = 0; a < P.numacc; ++a) {
    int64_t dom = 0;
    int32_t type = 0;
    zolmaerror_check(ZLM_getaccdomain(task, a, &dom));
    zolmaerror_check(ZLM_getdomaintype(task, dom, &type));
    // The check keeps the index inside tally. An ACC with another type code still counts in numacc
    // and accrows of the overview.
    if (type >= 0 && type < 13) ++tally[type];
  }
  if (lev < 2) return;
  ZLM_echotask(task, s, "\n  Affine conic constraints\n");
  ZLM_echotask(task, s, "\n%*s  Overview\n", 20, "");
  ZLM_echotask(task, s, "%*s  %-12s  %-12s\n", 20, "", "#ACC", "Sum of dimensions");
  ZLM_echotask(task, s, "%*s  %-12lld  %-12lld\n", 20, "", static_cast<long long>(P.numacc),
               static_cast<long long>(P.accrows));
  ZLM_echotask(task, s, "\n\n%*s  Frequency analysis of ACC domain types\n", 20, "");
  ZLM_echotask(task, s, "%*s  %-12s\n", 20, "Domain type ", "#");
  for (int32_t t = 0; t < 13; ++t)
    if (tally[t] > 0)
      ZLM_echotask(task, s, "%*s:  %-12lld\n", 19, kDomainLabels[t],
                   static_cast<long long>(tally[t]));
  if (lev >= 3) {
    ZLM_echotask(task, s, "\n");
    ZLM_echotask(task, s, "\n%*s  Frequency analysis of ACC dimensions", 20, "");
    log2table(task, s, "Dimension", "#", P.accdims.data(),
              static_cast<int64_t>(P.accdims.size()));
  }
}

// The column statistics of the scalar or of the matrix variables.
void columnstats(zlmtaskt *task, int32_t s, int32_t lev, bool matrix, int64_t rows,
                 const zolmadiag_array<int64_t> &counts)
{
  // Sums the per-column counts, so the total printed here and the table of column entries come
  // from the same data.
  int64_t sum = 0;
  const int64_t ncols = counts.size();
  for (int64_t k = 0; k < ncols; ++k) sum += counts[k];
  if (lev >= 2) {
    ZLM_echotask(task, s, matrix ? "\n%*s  Matrix variables\n\n" : "\n%*s  Scalar variables\n\n",
                 20, "");
    ZLM_echotask(task, s, "%*s  %-12s  %-12s  %-12s  %-12s\n", 20, "", "Rows", "Columns",
                 matrix ? "Entries" : "Nzs", "Density(%)");
    // Both factors of the divisor are nonzero: analyze() asks for rows and constraintmatrix() for
    // columns before this point. The factors are converted to double before the product, so it
    // cannot overflow an integer.
    ZLM_echotask(task, s, "%*s  %-12lld  %-12lld  %-12lld  %-12.2e\n", 20, "",
                 static_cast<long long>(rows), static_cast<long long>(ncols),
                 static_cast<long long>(sum),
                 100.0 * static_cast<double>(sum) / (static_cast<double>(rows) * static_cast<double>(ncols)));
  }
  if (lev >= 3) {
    // lo and hi are pointers into counts, not values. They may be dereferenced because the callers
    // never pass an empty array.
    const auto [lo, hi] = std::minmax_element(counts.data(), counts.data() + ncols);
    ZLM_echotask(task, s, "\n\n%*s  # of column entries\n", 20, "");
    ZLM_echotask(task, s, "%*s  %-12s  %-12s\n", 20, "", "Min", "Max");
    ZLM_echotask(task, s, "%*s  %-12lld  %-12lld\n", 20, "", static_cast<long long>(*lo),
                 static_cast<long long>(*hi));
    ZLM_echotask(task, s,
                 matrix ? "\n\n%*s  Frequency analysis of column entries"
                        : "\n\n%*s  Frequency analysis of column nonzeros",
                 20, "");
    log2table(task, s, matrix ? "#Entries" : "#Nzs", "#Cols", counts.data(), ncols);
  }
}

// Builds one count per column, first for the scalar and then for the matrix variables, and hands
// each array to columnstats(). The queries run at every level, and columnstats() decides from lev
// what is printed.
void constraintmatrix(zlmtaskt *task, int32_t s, const Problem &P, int32_t lev)
{
  const int64_t rows = P.m + P.accrows;
  ZLM_echotask(task, s, "\n*** Constraint matrix\n");
  std::vector<int32_t> vars;
  std::vector<double> vals;
  if (P.n > 0) {
    zolmadiag_array<int64_t> counts(task, P.n);
    // The assignment sets every element to its column length in the scalar matrix, so the loop
    // over the ACC rows must come afterwards and add to it.
    for (int32_t j = 0; j < P.n; ++j) {
      int32_t k = 0;
      zolmaerror_check(ZLM_getacolnumnz(task, j, &k));
      counts[j] = k;
    }
    for (const auto &afes : P.accafes)
      for (const int64_t e : afes) {
        afefrow(task, e, vars, vals);
        // Each stored entry of an ACC row adds one to its column. With 2 entries in the scalar
        // matrix and occurrences in 3 ACC rows, a variable ends at 5.
        for (const int32_t v : vars) ++counts[v];
      }
    columnstats(task, s, lev, false, rows, counts);
  }
  if (P.numbarvar > 0) {
    // From here on the elements are only incremented, so the counts depend on the array starting
    // out with zeros.
    zolmadiag_array<int64_t> counts(task, P.numbarvar);
    std::vector<int32_t> barvars;
    for (const auto &afes : P.accafes)
      for (const int64_t e : afes) {
        int32_t numentr = 0;
        int64_t numterm = 0;
        zolmaerror_check(ZLM_getafebarfrowinfo(task, e, &numentr, &numterm));
        // Most of the work is skipped for a row without matrix variables, which also avoids
        // passing pointers of empty vectors.
        if (numentr == 0) continue;
        barvars.resize(numentr);
        std::vector<int64_t> ptr(numentr), num(numentr), idx(static_cast<size_t>(numterm) + 1);
        std::vector<double> weight(static_cast<size_t>(numterm) + 1);
        zolmaerror_check(ZLM_getafebarfrow(task, e, barvars.data(), ptr.data(), num.data(),
                                           idx.data(), weight.data()));
        // Counts one entry for each matrix variable listed in the row, however many weighted terms
        // it has there. The positions and weights are fetched only because the query returns
        // everything at once.
        for (const int32_t b : barvars) ++counts[b];
      }
    int64_t numbara = 0;
    zolmaerror_check(ZLM_getnumbaranz(task, &numbara));
    // Without matrix entries in the constraints there is no sparsity list to fetch, and idx would
    // have no storage to pass.
    if (numbara > 0) {
      std::vector<int64_t> idx(numbara);
      zolmaerror_check(ZLM_getbarasparsity(task, numbara, &numbara, idx.data()));
      for (int64_t k = 0; k < numbara; ++k) {
        // The list holds packed positions; the query splits each into constraint i and matrix
        // variable j, and only j selects a column.
        int32_t i = 0, j = 0;
        zolmaerror_check(ZLM_getbaraidxij(task, idx[k], &i, &j));
        ++counts[j];
      }
    }
    columnstats(task, s, lev, true, rows, counts);
  }
}

// The accumulators that zolmaana_addcoefficient() works on, kept together so that one object
// describes one data set. smallest and largest mean something only once count is above 0; until
// then they print as 0.
struct Decades {
  int64_t counts[800];
  int64_t count = 0;
  double smallest = 0.0, largest = 0.0;
  // counts has no initializer of its own, so it must be cleared here before the first increment.
  Decades() { std::fill(counts, counts + 800, 0); }
  void add(zlmtaskt *task, double x)
  {
    zolmaana_addcoefficient(task, x, &count, &smallest, &largest, counts);
  }
};

void objectiveanalysis(zlmtaskt *task, int32_t s, const Problem &P)
{
  ZLM_echotask(task, s, "\n*** Objective data analysis\n");
  // Also protects the reads of c[0] below, which need at least one variable.
  if (P.n == 0) return;
  ZLM_echotask(task, s, "\n%*s  Scalar variables\n\n", 20, "");
  zolmadiag_array<double> c(task, P.n);
  zolmaerror_check(ZLM_getc(task, c.data()));
  double lo = c[0], hi = c[0];
  Decades h;
  for (int32_t j = 0; j < P.n; ++j) {
    const double v = c[j];
    if (!std::isnan(v)) {
      lo = std::isnan(lo) ? v : std::min(lo, v);
      hi = std::isnan(hi) ? v : std::max(hi, v);
    }
    // Zeros have no decimal exponent and stay out of the histogram and the magnitudes, but they do
    // take part in the plain minimum and maximum above.
    if (v != 0.0) h.add(task, v);
  }
  ZLM_echotask(task, s, "%*s  Range of objective coefficent\n", 20, "");
  ZLM_echotask(task, s, "%*s  %-12s  %-12s  %-12s  %-12s\n", 20, "", "Min all", "Max all",
               "Min abs nzs", "Max abs nzs");
  // lo and hi are signed, the other two are magnitudes of nonzeros. Coefficients 0, -3 and 200
  // print -3, 200, 3 and 200; an objective of zeros alone prints 0 four times.
  ZLM_echotask(task, s, "%*s  %-12.2e  %-12.2e  %-12.2e  %-12.2e\n", 20, "", lo, hi, h.smallest,
               h.largest);
  ZLM_echotask(task, s, "\n");
  zolmaana_printlog10histogram(task, s, "Frequency of nonzero objective coeficients", h.counts);
}

// Collects the magnitudes of the scalar matrix and of the rows of all ACCs in one histogram. The
// entries of matrix variables are not part of it.
void matrixanalysis(zlmtaskt *task, int32_t s, const Problem &P)
{
  zolmadiag_array<double> val(task, std::max(P.m, P.n));
  zolmadiag_array<int32_t> sub(task, std::max(P.m, P.n));  // a column holds at most m entries
  ZLM_echotask(task, s, "\n*** Constraint matrix data analysis\n");
  if (P.n == 0) return;
  ZLM_echotask(task, s, "\n%*s  Scalar variables\n\n", 20, "");
  Decades h;
  for (int32_t j = 0; j < P.n; ++j) {
    int32_t nz = 0;
    zolmaerror_check(ZLM_getacol(task, j, &nz, sub.data(), val.data()));
    for (int32_t k = 0; k < nz; ++k)
      if (val[k] != 0.0) h.add(task, val[k]);
  }
  std::vector<int32_t> vars;
  std::vector<double> vals;
  // An AFE used by several ACCs adds its values once per use, the same way the row and nonzero
  // counts treat it.
  for (const auto &afes : P.accafes)
    for (const int64_t e : afes) {
      afefrow(task, e, vars, vals);
      for (const double v : vals)
        if (v != 0.0) h.add(task, v);
    }
  ZLM_echotask(task, s, "%*s  Range of matrix coefficents\n", 20, "");
  ZLM_echotask(task, s, "%*s  %-12s  %-12s\n", 20, "", "Min abs nzs", "Max abs nzs");
  ZLM_echotask(task, s, "%*s  %-12.2e  %-12.2e\n", 20, "", h.smallest, h.largest);
  ZLM_echotask(task, s, "\n");
  zolmaana_printlog10histogram(task, s, "Frequency of nonzero matrix coeficients", h.counts);
}

// A list of nonzero bound values with the count of zero ones.
struct BoundList {
  // Room for one value per variable is enough, since boundsanalysis() adds at most one value per
  // variable to each list. add() does not check the limit itself.
  zolmadiag_array<double> values;
  int32_t count = 0, zeros = 0;
  BoundList(zlmtaskt *task, int32_t n) : values(task, n) {}
  void add(double v)
  {
    if (v != 0.0)
      values[count++] = v;
    else
      ++zeros;
  }
};

void boundsanalysis(zlmtaskt *task, int32_t s, const Problem &P)
{
  BoundList lower(task, P.n), upper(task, P.n), fixed(task, P.n);
  ZLM_echotask(task, s, "\n*** Bounds data analysis\n");
  ZLM_echotask(task, s, "\n%*s  Scalar variables\n\n", 20, "");
  // Sorts the finite bounds by key. A ranged variable enters two lists: [0,5] adds one zero to
  // lower and the value 5 to upper. A free variable enters none.
  for (int32_t j = 0; j < P.n; ++j) {
    int32_t bk = 0;
    double bl = 0.0, bu = 0.0;
    zolmaerror_check(ZLM_getvarbound(task, j, &bk, &bl, &bu));
    // The lower bound alone is taken, as both bounds of a fixed variable are the same value.
    if (bk == ZLM_BK_FX) fixed.add(bl);
    if (bk == ZLM_BK_LO || bk == ZLM_BK_RA) lower.add(bl);
    if (bk == ZLM_BK_UP || bk == ZLM_BK_RA) upper.add(bu);
  }
  ZLM_echotask(task, s, "\n%*s  Overview of bounds\n", 20, "");
  ZLM_echotask(task, s, "%*s  %-12s  %-12s\n", 20, "", "# zero", "# non zero");
  ZLM_echotask(task, s, "%*s:  %-12d  %-12d\n", 19, "Lower", lower.zeros, lower.count);
  ZLM_echotask(task, s, "%*s:  %-12d  %-12d\n", 19, "Upper", upper.zeros, upper.count);
  ZLM_echotask(task, s, "%*s:  %-12d  %-12d\n", 19, "Fixed", fixed.zeros, fixed.count);
  // Prints one decade table for a list and skips a list without nonzeros. Each call starts with a
  // fresh Decades, so the lists do not mix.
  const auto table = [&](const BoundList &list, const char *title) {
    if (list.count == 0) return;
    Decades h;
    for (int32_t k = 0; k < list.count; ++k) h.add(task, list.values[k]);
    ZLM_echotask(task, s, "\n");
    zolmaana_printlog10histogram(task, s, title, h.counts);
  };
  table(lower, "Frequency of non zero finite lower bounds");
  table(upper, "Frequency of non zero finite upper bounds");
  table(fixed, "Frequency of non zero fixed bounds");
}

// The report after the opening line; raises the first failure.
void analyze(zlmtaskt *task, int32_t s)
{
  Problem P;
  // Holds the code of a failed reading step until the structural report is out, so that report
  // appears even when the problem could be read only in part.
  int32_t counting = 0;
  try {
    // The order matters: the counts come first, then the items that need nothing else, then the
    // ACC lists that the scalarized size is built from. Items of finished steps stay stored when a
    // later step throws.
    readproblem(task, P);
    storecounts(task, P);
    readaccs(task, P);
    storescalarized(task, P);
  } catch (const ZLM::ZolmaError &e) {
    counting = e.code();
  }
  if (level(task) >= 1) structural(task, s, P);
  // Throws the held code. Nothing below may run with a partly filled P, because the sections take
  // its lists and counts as complete.
  zolmaerror_check(counting);
  if (P.numbarvar > 0 && level(task) >= 2) matrixvariables(task, s, P, level(task));
  if (P.numcone > 0 && level(task) >= 1) cones(task, s, P, level(task));
  if (P.numacc > 0 && level(task) >= 1) accs(task, s, P, level(task));
  // Asks for at least one row, which columnstats() needs for its density.
  if (P.m + P.accrows > 0) constraintmatrix(task, s, P, level(task));
  if (P.m + P.numacc > 0 && level(task) >= 2) objectiveanalysis(task, s, P);
  if (P.m + P.numacc > 0 && level(task) >= 2) matrixanalysis(task, s, P);
  if (P.n > 0 && level(task) >= 2) boundsanalysis(task, s, P);
}

}  // namespace

void zolmaana_log2histogram(int64_t n, const int64_t *values, int64_t *counts)
{
  // The caller's array must have 65 elements; earlier contents are discarded, so counts of several
  // calls do not add up.
  std::fill(counts, counts + 65, 0);
  for (int64_t k = 0; k < n; ++k) {
    const int64_t v = values[k];
    if (v <= 0) {
      ++counts[0];
    } else if (v == 1) {
      ++counts[1];
    } else {
      // Finds the smallest e with 2^e >= v. For v = 5 it stops at e = 3, since 4 < 5 <= 8, and
      // slot 4 is raised; v = 8 falls in the same slot. The limit of 63 keeps the shift below the
      // sign bit, and values above 2^62 end in slot 64, the last one.
      int32_t e = 0;
      while (e < 63 && (int64_t{1} << e) < v) ++e;
      ++counts[e + 1];
    }
  }
}

void zolmaana_printlog2histogram(zlmtaskt *task, int32_t s, const char *label,
                                 const char *countlabel, int64_t n, const int64_t *counts)
{
  ZLM_echotask(task, s, "%s\n", "");
  ZLM_echotask(task, s, "%*s   %-12s  %-12s\n", 19, label, countlabel, "Rel.(%)");
  // Taken as double once for the shares below. n should be the number of binned values, or the
  // shares do not add up to 100.
  const double total = static_cast<double>(n);
  // The first three slots hold single values equal to their index, 0 also taking anything
  // negative, so the index itself is the label.
  for (int32_t i = 0; i < 3; ++i)
    if (counts[i] > 0)
      ZLM_echotask(task, s, "%*d:  %-12lld  %-12.2f\n", 19, i, static_cast<long long>(counts[i]),
                   100.0 * static_cast<double>(counts[i]) / total);
  char text[64];
  for (int32_t i = 3; i < 65; ++i) {
    if (counts[i] <= 0) continue;
    // Slot i covers 2^(i-2)+1 to 2^(i-1). Slot 4 prints [5,8] and slot 15 prints [8193,16384];
    // from slot 16 the limits are written as powers, starting with [2^14+1,2^15].
    if (i <= 15)
      std::snprintf(text, sizeof text, "[%d,%d]", (1 << (i - 2)) + 1, 1 << (i - 1));
    else
      std::snprintf(text, sizeof text, "[2^%d+1,2^%d]", i - 2, i - 1);
    ZLM_echotask(task, s, "%*s:  %-12lld  %-12.2f\n", 19, text, static_cast<long long>(counts[i]),
                 100.0 * static_cast<double>(counts[i]) / total);
  }
  ZLM_echotask(task, s, "%*s:  %-12lld\n", 19, "All", static_cast<long long>(n));
}

void zolmaana_addcoefficient(zlmtaskt *task, double value, int64_t *count, double *smallest,
                             double *largest, int64_t *counts)
{
  const double a = std::fabs(value);
  zolmasys_assert(task, __FILE__, __LINE__, !std::isnan(a));
  int32_t e = 0;
  if (a != 1.0) mathext_ilog10(task->sys, a, &e);
  // The first value sets both extremes. Without this case the initial 0 would stay the smallest
  // magnitude for good.
  if (*count == 0) {
    *smallest = *largest = a;
  } else {
    *smallest = std::min(*smallest, a);
    *largest = std::max(*largest, a);
  }
  ++*count;
  // The offset moves negative exponents into the array: -400 goes to slot 0 and 399 to slot 799.
  const int32_t slot = e + 400;
  // Checked before the increment, because an exponent outside that span would write beyond the
  // array.
  zolmasys_assert(task, __FILE__, __LINE__, slot >= 0 && slot < 800);
  ++counts[slot];
}

void zolmaana_printlog10histogram(zlmtaskt *task, int32_t s, const char *title,
                                  const int64_t *counts)
{
  ZLM_echotask(task, s, "%*s  %s\n", 20, "", title);
  ZLM_echotask(task, s, "%*s   %-12s %-12s\n", 19, "Interval", "#", "Rel.(%)");
  // The total is recounted from the slots, so the shares refer to exactly what the table shows and
  // the caller needs no separate count.
  int64_t total = 0;
  for (int32_t i = 0; i < 800; ++i) total += counts[i];
  char text[64];
  for (int32_t i = 0; i < 800; ++i) {
    if (counts[i] <= 0) continue;
    // Slot i is labelled from 10^(i-401) up to but not including 10^(i-400); slot 403 prints
    // [10^2,10^3[.
    std::snprintf(text, sizeof text, "[10^%d,10^%d[", i - 401, i - 400);
    const double rel = 100.0 * static_cast<double>(counts[i]) / static_cast<double>(total);
    // Very small shares switch to scientific form: 1 value in 100000 is 0.001 percent and prints
    // as 1.00e-03, where two decimals would show 0.00.
    ZLM_echotask(task, s, rel <= 0.01 ? "%+*s:  %-12lld %-12.2e\n" : "%+*s:  %-12lld %-12.2f\n", 19,
                 text, static_cast<long long>(counts[i]), rel);
  }
  ZLM_echotask(task, s, "%*s:  %-12lld\n", 19, "All", static_cast<long long>(total));
}

ZLMrescodee ZLM_analyzeproblem(ZLMtask_t task, ZLMint32t whichstream)
{
  // A task that fails the check returns its code before anything is printed.
  if (const int32_t r = zolmadat_checktask(task)) return r;
  ZLM_echotask(task, whichstream, "\n%-20sAnalyzing the problem\n\n", "");
  // The guard turns a failure raised inside analyze() into a return code, so control comes back
  // here and the closing line is printed in either case.
  const int32_t r = zolmaerror_guard(task, [&] {
    analyze(task, whichstream);
    return 0;
  });
  ZLM_echotask(task, whichstream, "\n*** Done analyzing the problem\n\n");
  return r;
}
