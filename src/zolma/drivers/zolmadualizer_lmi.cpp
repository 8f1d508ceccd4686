// Conversion of linear matrix inequalities over plain variables: an ACC in
// a svec PSD domain whose rows are each f_r·v_r, with v_r free, distinct and
// not used by an ACC converted before, becomes a new d × d semidefinite
// variable X with v_r = x_kl/f_r on the diagonal and v_r = κ/2·x_kl/f_r
// below it (κ = 1.41421356237), so that f_r·v_r is the svec entry of X at
// row r. Every occurrence of v_r in the objective, the constraints and the
// AFEs is carried over to X; the variables are removed and the ACC stays in
// place with an empty zero domain and no name.
#include <cmath>
#include <string>
#include <vector>

#include "zolma.h"
#include "zolma/drivers/zolmadualizer.h"
#include "zolma/zolmadiag.h"
#include "zolma/zolmaerror.h"

namespace {

// What a converted variable becomes: entry (k, l) of semidefinite variable
// t, times scale.
struct Target {
  // A negative t marks a variable that is not converted; the tests on target[v].t below rely on
  // this default.
  int32_t t = -1, k = 0, l = 0;
  double scale = 0.0;
};

// Parallel triplet arrays, one per kind of occurrence. add fills t, k, l and v only; for
// constraints the caller pushes the row into i first, for AFEs into e, and the objective uses
// neither.
struct BarEntries {
  std::vector<int32_t> i, t, k, l;
  std::vector<int64_t> e;
  std::vector<double> v;
  // value is the coefficient the removed variable had, so a coefficient 3 on a target with scale
  // 0.5 is stored as 1.5.
  void add(const Target &x, double value)
  {
    t.push_back(x.t);
    k.push_back(x.k);
    l.push_back(x.l);
    v.push_back(value * x.scale);
  }
};

}  // namespace

// On false the two lists may hold the rows accepted so far, so they are only meaningful after
// true. An ACC without rows gives true with empty lists.
bool zolmadualizer_plainpsdacc(ZLMtask_t task, int64_t accidx, std::vector<int32_t> &vars,
                               std::vector<double> &coefs)
{
  vars.clear();
  coefs.clear();
  int64_t n = 0;
  zolmaerror_check(ZLM_getaccn(task, accidx, &n));
  std::vector<int64_t> afes(static_cast<size_t>(n) + 1);
  std::vector<double> b(static_cast<size_t>(n) + 1, 0.0);
  zolmaerror_check(ZLM_getaccafeidxlist(task, accidx, afes.data()));
  zolmaerror_check(ZLM_getaccb(task, accidx, b.data()));
  for (int64_t r = 0; r < n; ++r) {
    double g = 0.0;
    zolmaerror_check(ZLM_getafeg(task, afes[r], &g));
    // Written as negated equalities so that a NaN constant is rejected too.
    if (!(g == 0.0) || !(b[r] == 0.0)) return false;
    int32_t nnz = 0;
    zolmaerror_check(ZLM_getafefrownumnz(task, afes[r], &nnz));
    // Must come before the row is fetched: var and f below have room for a single entry.
    if (nnz != 1) return false;
    int32_t var = 0;
    double f = 0.0;
    zolmaerror_check(ZLM_getafefrow(task, afes[r], &nnz, &var, &f));
    if (f == 0.0) return false;
    int32_t bk = 0;
    double bl = 0.0, bu = 0.0;
    zolmaerror_check(ZLM_getvarbound(task, var, &bk, &bl, &bu));
    if (bk != ZLM_BK_FR) return false;
    vars.push_back(var);
    coefs.push_back(f);
  }
  return true;
}

// Works in two phases. The first only reads the task, picks the ACCs and fills target; the second
// collects every coefficient of the chosen variables and then changes the task. An early return
// therefore leaves the task as it was.
void zolmadualizer_convertlmis(ZLMtask_t task)
{
  int64_t numacc = 0;
  int32_t numvar = 0, numbarvar0 = 0;
  zolmaerror_check(ZLM_getnumacc(task, &numacc));
  zolmaerror_check(ZLM_getnumvar(task, &numvar));
  zolmaerror_check(ZLM_getnumbarvar(task, &numbarvar0));
  std::vector<int64_t> candidates;
  for (int64_t a = 0; a < numacc; ++a) {
    int64_t dom = 0;
    int32_t type = 0;
    zolmaerror_check(ZLM_getaccdomain(task, a, &dom));
    zolmaerror_check(ZLM_getdomaintype(task, dom, &type));
    if (type == ZLM_DOMAIN_SVEC_PSD_CONE) candidates.push_back(a);
  }
  if (candidates.empty()) return;

  std::vector<Target> target(static_cast<size_t>(numvar));
  std::vector<int32_t> converted, dims;
  std::vector<int64_t> accs;
  std::vector<int32_t> vars;
  std::vector<double> coefs;
  for (const int64_t a : candidates) {
    if (!zolmadualizer_plainpsdacc(task, a, vars, coefs)) continue;
    const auto n = static_cast<int64_t>(vars.size());
    // Solves d(d+1)/2 = n for d. With n = 6 the root is 7 and d = 3; with n = 5 the root truncates
    // to 6, d = 2, and the next test sees 3 != 5 and skips the ACC.
    const auto d = static_cast<int32_t>((static_cast<int64_t>(std::sqrt(8.0 * n + 1.0)) - 1) / 2);
    if (static_cast<int64_t>(d) * (d + 1) / 2 != n) continue;
    bool taken = false;
    // Checked before this ACC claims anything, so that a claimed target met in the loop below can
    // only be a repeat within the same ACC.
    for (const int32_t v : vars) taken = taken || target[v].t >= 0;
    if (taken) continue;
    // The index the variable will get when it is appended later. accs grows only on acceptance, so
    // a rejected candidate uses up no index.
    const int32_t t = numbarvar0 + static_cast<int32_t>(accs.size());
    size_t claimed = 0;
    bool twice = false;
    // Rows run down the columns of the lower triangle: for d = 3 the rows 0 to 5 are (0,0), (1,0),
    // (2,0), (1,1), (2,1), (2,2).
    for (int32_t l = 0, r = 0; l < d && !twice; ++l) {
      for (int32_t k = l; k < d; ++k, ++r) {
        Target &x = target[vars[r]];
        if (x.t >= 0) {
          twice = true;
          break;
        }
        const double inv = 1.0 / coefs[r];
        // For a coefficient 2 the scale is 0.5 on the diagonal and about 0.35355 below it.
        x = {t, k, l, k == l ? inv : inv * ZOLMADUALIZER_KAPPA * 0.5};
        ++claimed;
      }
    }
    if (twice) {
      // Claims were made in row order, so the first claimed rows are exactly the ones to release.
      // Left in place, they would block later ACCs and redirect coefficients to a variable that is
      // never created.
      for (size_t r = 0; r < claimed; ++r) target[vars[r]] = Target{};
      continue;
    }
    for (int32_t l = 0, r = 0; l < d; ++l)
      for (int32_t k = l; k < d; ++k, ++r) converted.push_back(vars[r]);
    accs.push_back(a);
    dims.push_back(d);
  }
  if (accs.empty()) return;

  // Everything is gathered under the old variable numbers, which target is indexed by, so this has
  // to finish before the variables are removed.
  BarEntries obj, con, afe;
  std::vector<double> c(static_cast<size_t>(numvar) + 1);
  if (numvar > 0) zolmaerror_check(ZLM_getc(task, c.data()));
  for (const int32_t v : converted) obj.add(target[v], c[v]);
  int64_t nnz = 0;
  zolmaerror_check(ZLM_getnumanz64(task, &nnz));
  if (nnz > 0) {
    std::vector<int32_t> si(nnz), sj(nnz);
    std::vector<double> sv(nnz);
    zolmaerror_check(ZLM_getatrip(task, nnz, si.data(), sj.data(), sv.data()));
    for (int64_t k = 0; k < nnz; ++k) {
      if (target[sj[k]].t < 0) continue;
      con.i.push_back(si[k]);
      con.add(target[sj[k]], sv[k]);
    }
  }
  zolmaerror_check(ZLM_getafefnumnz(task, &nnz));
  if (nnz > 0) {
    std::vector<int64_t> se(nnz);
    std::vector<int32_t> sj(nnz);
    std::vector<double> sv(nnz);
    zolmaerror_check(ZLM_getafeftrip(task, se.data(), sj.data(), sv.data()));
    for (int64_t k = 0; k < nnz; ++k) {
      // Covers all AFEs, including the rows of the converted ACCs themselves.
      if (target[sj[k]].t < 0) continue;
      afe.e.push_back(se[k]);
      afe.add(target[sj[k]], sv[k]);
    }
  }

  zolmaerror_check(ZLM_removevars(task, static_cast<int32_t>(converted.size()), converted.data()));
  // Appended in the order of accs, which makes the m-th one numbarvar0 + m, the index already
  // stored in the targets.
  zolmaerror_check(ZLM_appendbarvars(task, static_cast<int32_t>(dims.size()), dims.data()));
  int64_t zero = -1;
  zolmaerror_check(ZLM_appendrzerodomain(task, 0, &zero));
  // The ACC is emptied instead of removed, so the numbers in accs stay usable in the loop below.
  for (const int64_t a : accs) zolmaerror_check(ZLM_putacc(task, a, zero, 0, nullptr, nullptr));
  for (size_t m = 0; m < accs.size(); ++m) {
    int32_t len = 0;
    zolmaerror_check(ZLM_getaccnamelen(task, accs[m], &len));
    std::vector<char> name(static_cast<size_t>(len) + 1, '\0');
    zolmaerror_check(ZLM_getaccname(task, accs[m], len + 1, name.data()));
    zolmaerror_check(ZLM_putbarvarname(task, numbarvar0 + static_cast<int32_t>(m), name.data()));
    zolmaerror_check(ZLM_putaccname(task, accs[m], ""));
  }
  // The triplets name the new semidefinite variables, so they can only be written after the append
  // above.
  if (!obj.v.empty())
    zolmaerror_check(ZLM_putbarcblocktriplet(task, static_cast<int64_t>(obj.v.size()), obj.t.data(),
                                             obj.k.data(), obj.l.data(), obj.v.data()));
  if (!con.v.empty())
    zolmaerror_check(ZLM_putbarablocktriplet(task, static_cast<int64_t>(con.v.size()), con.i.data(),
                                             con.t.data(), con.k.data(), con.l.data(),
                                             con.v.data()));
  if (!afe.v.empty())
    zolmaerror_check(ZLM_putafebarfblocktriplet(task, static_cast<int64_t>(afe.v.size()),
                                                afe.e.data(), afe.t.data(), afe.k.data(),
                                                afe.l.data(), afe.v.data()));
}
