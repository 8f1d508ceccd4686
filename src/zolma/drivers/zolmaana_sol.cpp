// The solution analyzer: a plain-text report on one of the task's
// solutions: statuses, objective values and duality gap, the largest and
// the summed violations of the primal and the dual side, the statistics of
// the status keys, for the basic solution the condition estimate of its
// basis, and on request the items whose violation exceeds a tolerance.
// Certificates skip the side they do not have (a primal infeasibility
// certificate has no primal side, a dual one no dual side), and so does the
// integer solution for the dual side. The first failing query or write
// becomes the result; the steps that depend on it are skipped.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

#include "cpub/sort.h"
#include "math/mathenv.h"
#include "zolma.h"
#include "zolma/drivers/zolmaana.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmadiag.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Indexed by the solution type, so the order must follow the type codes. ZLM_analyzesolution()
// checks the type before the index is used.
const char *const kCaptions[] = {"Interior-point solution", "Basic solution", "Integer solution"};

// The violations of the four kinds of items of one side, in arrays of the
// task's buffer pool: an index list 0 .. n-1 and one violation per item.
struct Side {
  // The arrays are optional because each needs the task and its size when it is built; fetch()
  // fills all eight. Slot k stands for the same kind as position k of the tables below.
  std::optional<zolmadiag_array<int32_t>> index[4];
  std::optional<zolmadiag_array<double>> viol[4];
};

using ViolFunc = ZLMrescodee (*)(ZLMtask_t, ZLMint32t, ZLMint32t, const ZLMint32t *, ZLMrealt *);

// The order of constraints, variables, matrix variables and cones is shared with kDual, both label
// tables, kNameClass and counts in fetch(). A change in one of them has to be made in all.
const ViolFunc kPrimal[] = {ZLM_getpviolcon, ZLM_getpviolvar, ZLM_getpviolbarvar, ZLM_getpviolcones};
const ViolFunc kDual[] = {ZLM_getdviolcon, ZLM_getdviolvar, ZLM_getdviolbarvar, ZLM_getdviolcones};
const char *const kKindLabels[] = {"Constraints", "Variables", "Symmetric matrix variables",
                                   "Cones"};
const char *const kListLabels[] = {"Constraints", "Scalar variables", "Symmetric matrix variables",
                                   "Cones"};
// Turns the position of a kind into the name class of zolmaana_printlargeviolations(): matrix
// variables are third in the tables but have class 3, cones are fourth and have class 2.
const int32_t kNameClass[] = {0, 1, 3, 2};

// Fills side with the violations of every item. All arrays are built before the first query, so
// after a return of 0 each optional holds a value, even for a kind without items.
int32_t fetch(zlmtaskt *task, int32_t whichsol, const ViolFunc *funcs, Side &side)
{
  int32_t counts[4] = {0, 0, 0, 0};
  ZLM_getnumcon(task, &counts[0]);
  ZLM_getnumvar(task, &counts[1]);
  ZLM_getnumbarvar(task, &counts[2]);
  ZLM_getnumcone(task, &counts[3]);
  try {
    for (int32_t k = 0; k < 4; ++k) {
      side.index[k].emplace(task, counts[k]);
      side.viol[k].emplace(task, counts[k]);
      // The queries take a list of item indices; 0 to n-1 asks for all of them. The list later
      // tells which item a violation belongs to once the values are sorted.
      std::iota(side.index[k]->data(), side.index[k]->data() + counts[k], 0);
    }
  } catch (const ZLM::ZolmaError &e) {
    return e.code();
  }
  // A kind without items has nothing to fetch (the basic solution has no
  // semidefinite part to query at all).
  for (int32_t k = 0; k < 4; ++k)
    if (counts[k] > 0)
      if (const int32_t r = funcs[k](task, whichsol, counts[k], side.index[k]->data(),
                                     side.viol[k]->data()))
        return r;
  return 0;
}

// Needs a side that fetch() filled without an error, since the optionals are dereferenced
// unchecked. A kind without items still gets its row.
void sidetable(zlmtaskt *task, int32_t s, const Side &side)
{
  ZLM_echotask(task, s, "  %-30s  %-16s  %-16s\n", "", "Max viol's", "Sum viol's");
  const mathenv_table &kernels = task->math->k;
  for (int32_t k = 0; k < 4; ++k) {
    const zolmadiag_array<double> &viol = *side.viol[k];
    ZLM_echotask(task, s, "  %-30s: %-16.2e  %-16.2e\n", kKindLabels[k],
                 kernels.amax64(viol.size(), viol.data(), 1),
                 kernels.asum64(viol.size(), viol.data(), 1));
  }
}

// Changes side: the printing helper reorders violations and indices in place, so afterwards
// position k no longer means item k.
int32_t lists(zlmtaskt *task, int32_t s, Side &side, double tol)
{
  for (int32_t k = 0; k < 4; ++k)
    if (const int32_t r = zolmaana_printlargeviolations(
            task, s, kNameClass[k], static_cast<int32_t>(side.viol[k]->size()),
            side.viol[k]->data(), side.index[k]->data(), tol, kListLabels[k]))
      return r;
  return 0;
}

void keytable(zlmtaskt *task, int32_t s, int32_t whichsol)
{
  int32_t m = 0, n = 0;
  ZLM_getnumcon(task, &m);
  ZLM_getnumvar(task, &n);
  // The spare element keeps the pointers valid for a size of 0. It holds 0, and the counts below
  // stop at m and n so that it is never taken for a status key.
  std::vector<int32_t> skc(static_cast<size_t>(m) + 1), skx(static_cast<size_t>(n) + 1);
  if (m > 0) ZLM_getskc(task, whichsol, skc.data());
  if (n > 0) ZLM_getskx(task, whichsol, skx.data());
  ZLM_echotask(task, s, "\n  Solution status key statistics.\n");
  ZLM_echotask(task, s, "%2s%-30s  %-12s  %-12s  %-12s\n", "", "Type", "#Constraints",
               "#Variables", "Total");
  // One row per listed key; an item whose key is not among them shows up in no row.
  const struct {
    int32_t key;
    const char *label;
  } rows[] = {{ZLM_SK_BAS, "Basic"}, {ZLM_SK_SUPBAS, "Super basic"}, {ZLM_SK_LOW, "At lower"},
              {ZLM_SK_UPR, "At upper"}, {ZLM_SK_FIX, "Fixed"}, {ZLM_SK_UNK, "Unknown"}};
  for (const auto &row : rows) {
    const auto cc = static_cast<int32_t>(std::count(skc.begin(), skc.begin() + m, row.key));
    const auto cx = static_cast<int32_t>(std::count(skx.begin(), skx.begin() + n, row.key));
    ZLM_echotask(task, s, "%2s%-30s  %-12d  %-12d  %-12d\n", "", row.label, cc, cx, cc + cx);
  }
}

// A kept step: runs only while r is 0 and stores its code.
template <class Step>
void kept(int32_t &r, Step &&step)
{
  // r keeps the first nonzero code, and every later step wrapped this way is passed over without
  // being called.
  if (r == 0) r = step();
}

int32_t analyzesolution(zlmtaskt *task, int32_t s, int32_t whichsol)
{
  int32_t prosta = 0, solsta = 0;
  ZLM_getprosta(task, whichsol, &prosta);
  ZLM_getsolsta(task, whichsol, &solsta);
  // The two certificate flags steer the whole report: primalcer drops the primal side and the
  // objective lines, dualcer the dual side.
  const bool primalcer = solsta == ZLM_SOL_STA_PRIM_INFEAS_CER;
  const bool dualcer = solsta == ZLM_SOL_STA_DUAL_INFEAS_CER;
  const bool hasdual = whichsol != ZLM_SOL_ITG && !dualcer;
  char pname[ZLM_MAX_STR_LEN] = "", sname[ZLM_MAX_STR_LEN] = "";
  ZLM_prostatostr(task, prosta, pname);
  ZLM_solstatostr(task, solsta, sname);
  ZLM_echotask(task, s, "\n\nSolution analyser (%s)\n", kCaptions[whichsol]);
  ZLM_echotask(task, s, "  %-30s: %-s\n", "Problem status", pname);
  ZLM_echotask(task, s, "  %-30s: %-s\n", "Solution status", sname);
  int32_t r = 0;
  double p = 0.0, d = 0.0;
  // From here on r carries the result. Calls that are not wrapped in kept() do not affect it.
  kept(r, [&] { return ZLM_getprimalobj(task, whichsol, &p); });
  kept(r, [&] { return ZLM_echotask(task, s, "\n"); });
  if (!primalcer)
    kept(r, [&] { return ZLM_echotask(task, s, "  %-30s: %-18.10e\n", "Primal objective", p); });
  if (hasdual) {
    kept(r, [&] { return ZLM_getdualobj(task, whichsol, &d); });
    if (!primalcer) {
      // Computed even when a query has failed and p or d is still 0; the wrapped prints below keep
      // such numbers out of the report.
      const double gap = std::fabs(d - p);
      // The relative gap divides by the smaller objective magnitude, but by no less than 1. With
      // 100 and 101 the gap 1 is divided by 100, giving 0.01; with 0.5 and 0.25 the gap stays
      // 0.25. If one value is NaN the other is used, and 1 if both are.
      double smaller = std::min(std::fabs(p), std::fabs(d));
      if (std::isnan(std::fabs(p))) smaller = std::fabs(d);
      if (std::isnan(std::fabs(d))) smaller = std::fabs(p);
      const double divisor = std::isnan(smaller) ? 1.0 : std::max(1.0, smaller);
      kept(r, [&] { return ZLM_echotask(task, s, "  %-30s: %-18.10e\n", "Dual objective", d); });
      kept(r, [&] { return ZLM_echotask(task, s, "  %-30s: %-18.2e\n", "Absolute duality gap", gap); });
      kept(r, [&] {
        return ZLM_echotask(task, s, "  %-30s: %-18.2e\n", "Relative duality gap", gap / divisor);
      });
    }
  }
  kept(r, [&] { return ZLM_echotask(task, s, "\n"); });
  if (!primalcer) {
    // Lives only in this block, so the primal arrays are gone before those of the dual side are
    // built.
    Side side;
    kept(r, [&] { return fetch(task, whichsol, kPrimal, side); });
    if (r == 0) {
      // When the solution is a dual infeasibility certificate, it is the primal side that carries
      // it, hence the other title here.
      ZLM_echotask(task, s, "%-2s%s", "",
                   dualcer ? "Dual infeasibility certificate analysis.\n"
                           : "Primal solution analysis.\n");
      sidetable(task, s, side);
    }
  }
  if (hasdual) {
    Side side;
    kept(r, [&] { return fetch(task, whichsol, kDual, side); });
    if (r == 0) {
      ZLM_echotask(task, s, "\n");
      ZLM_echotask(task, s, "%-2s%s", "", "Dual solution analysis.\n");
      sidetable(task, s, side);
    }
  }
  if (r == 0) keytable(task, s, whichsol);
  // Both switches start at 0, which means off, because the return codes of the parameter queries
  // are not looked at.
  int32_t basis = 0, printviolated = 0;
  ZLM_getintparam(task, ZLM_IPAR_ANA_SOL_BASIS, &basis);
  ZLM_getintparam(task, ZLM_IPAR_ANA_SOL_PRINT_VIOLATED, &printviolated);
  // Only the basic solution has a basis to estimate. A failing estimate becomes the result and
  // also suppresses the violation lists below.
  if (whichsol == ZLM_SOL_BAS && basis != 0)
    kept(r, [&] { return zolmaana_basiscondreport(task, s); });
  if (printviolated != 0) {
    double tol = 0.0;
    ZLM_getdouparam(task, ZLM_DPAR_ANA_SOL_INFEAS_TOL, &tol);
    ZLM_echotask(task, s, "\n%2s%-30s: %-12.2e\n", "", "Violations tolerance", tol);
    if (!primalcer) {
      // The violations are fetched again, as the earlier Side went out of scope with its block.
      Side side;
      kept(r, [&] { return fetch(task, whichsol, kPrimal, side); });
      if (r == 0) {
        ZLM_echotask(task, s, "\n");
        ZLM_echotask(task, s, "%-2s%s", "", "Large primal solution violations.\n");
        kept(r, [&] { return lists(task, s, side, tol); });
      }
    }
    if (hasdual) {
      Side side;
      kept(r, [&] { return fetch(task, whichsol, kDual, side); });
      if (r == 0) {
        ZLM_echotask(task, s, "\n");
        // The dual side carries a primal infeasibility certificate, so the title follows primalcer
        // here, the mirror image of the primal block.
        ZLM_echotask(task, s, "%-2s%s", "",
                     primalcer ? "Large primal infeasibility certificate violations.\n"
                               : "Large dual solution violations.\n");
        kept(r, [&] { return lists(task, s, side, tol); });
      }
    }
  }
  // Printed whatever r is, so the report ends the same way after a failure.
  ZLM_echotask(task, s, "\n");
  return r;
}

}  // namespace

int32_t zolmaana_basiscondreport(zlmtaskt *task, int32_t s)
{
  ZLM_echotask(task, s, "\n  Basis matrix condition number.\n");
  // The starting values never reach the report: the numbers are printed only when the estimate
  // returned 0.
  double nrm = -1.0, nrminv = -1.0;
  const int32_t r = ZLM_basiscond(task, &nrm, &nrminv);
  if (r == 0) {
    ZLM_echotask(task, s, "    Estimated 1 norm            : %-12.2e\n", nrm);
    ZLM_echotask(task, s, "    Estimated 1 norm of inverse : %-12.2e\n", nrminv);
    // The condition number is the product of the two norms: 1e3 and 1e2 give 1e5.
    ZLM_echotask(task, s, "    Estimated condition number  : %-12.2e\n", nrm * nrminv);
  }
  ZLM_echotask(task, s, "\n");
  ZLM_echotask(task, s, "\n");
  return r;
}

int32_t zolmaana_printlargeviolations(zlmtaskt *task, int32_t s, int32_t nameclass, int32_t n,
                                      double *violations, int32_t *indices, double tol,
                                      const char *title)
{
  int32_t w = 0;
  std::optional<zolmadiag_array<int32_t>> work;
  try {
    // Scratch space for the sort, as long as the full list. Its constructor reports a failure by
    // throwing, which is turned into a return code here.
    work.emplace(task, n);
  } catch (const ZLM::ZolmaError &e) {
    return e.code();
  }
  if (const int32_t r = ZLM_getmaxnamelen(task, &w)) return r;
  // A NaN is never listed; it goes in front of the sorted part so that the
  // sort compares numbers only.
  int32_t nan = 0;
  // nan is both the number of NaNs found and the next free front position. From {3, NaN, 1} the
  // swap makes {NaN, 3, 1} with nan = 1. The indices are swapped alongside so that each stays with
  // its violation.
  for (int32_t k = 0; k < n; ++k)
    if (std::isnan(violations[k])) {
      std::swap(violations[k], violations[nan]);
      std::swap(indices[k], indices[nan]);
      ++nan;
    }
  // Sorts the part behind the NaNs and carries the indices along; the loop below relies on
  // ascending order when it starts at the back to list the largest first.
  sort_doublekeys(task->sys, n - nan, violations + nan, indices + nan, 0, n, work->data());
  // Sized for the longest name in the task plus the terminating zero; the name queries below get
  // the same length w + 1.
  std::vector<char> name(static_cast<size_t>(w) + 1, '\0');
  bool first = true;
  for (int32_t k = n - 1; k >= 0; --k) {
    // Written as a negation so that a NaN is skipped too, as every comparison with it is false. A
    // violation equal to tol is not listed.
    if (!(violations[k] > tol)) continue;
    // The title and column heads wait for the first listed item, so a kind without large
    // violations prints nothing.
    if (first) {
      ZLM_echotask(task, s, "\n%4s%s\n", "", title);
      ZLM_echotask(task, s, "%4s%-*s  %-8s  %-12s\n", "", w, "Name", "Index", "Violation");
      first = false;
    }
    int32_t r = 0;
    const int32_t i = indices[k];
    // Picks the name query by class; matrix variables, class 3, take the default branch.
    switch (nameclass) {
      case 0: r = ZLM_getconname(task, i, w + 1, name.data()); break;
      case 1: r = ZLM_getvarname(task, i, w + 1, name.data()); break;
      case 2: r = ZLM_getconename(task, i, w + 1, name.data()); break;
      default: r = ZLM_getbarvarname(task, i, w + 1, name.data()); break;
    }
    // A failing name query ends the listing; the lines already written stay in the output.
    if (r) return r;
    ZLM_echotask(task, s, "%4s%-*s", "", w, name.data());
    ZLM_echotask(task, s, "  %-8d", i);
    ZLM_echotask(task, s, "  %-12.2e\n", violations[k]);
  }
  return 0;
}

ZLMrescodee ZLM_analyzesolution(ZLMtask_t task, ZLMint32t whichstream, ZLMint32t whichsol)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // Must precede the analysis, because whichsol later indexes kCaptions.
  if (const int32_t r = zolmasys_checksoltype(task, whichsol)) return r;
  ZLMbooleant defined = 0;
  if (const int32_t r = ZLM_solutiondef(task, whichsol, &defined)) return r;
  // An undefined solution is reported as an error before any output is written.
  if (!defined) return resreport_err_undef_solution(__FILE__, __LINE__, task, whichsol);
  // The vectors of keytable() and the name buffer can throw bad_alloc; it is turned into a result
  // code here instead of leaving the C interface.
  try {
    return analyzesolution(task, whichstream, whichsol);
  } catch (const std::bad_alloc &) {
    return resreport_err_space(__FILE__, __LINE__, task);
  }
}
