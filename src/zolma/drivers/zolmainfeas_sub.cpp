// The infeasible subproblem: a new task holding only what a certificate of
// infeasibility in one of the task's solutions involves. For a primal
// certificate: all variables with zero objective and the constraints whose
// duals (after the sign of the sense) exceed ZLM_DPAR_BASIS_TOL_S/100, each
// bound kept only when its dual takes part (fixed items keep both). For a
// dual certificate: all constraints with zero bounds and the variables of
// the ray above ZLM_DPAR_BASIS_TOL_X/100 or in a legacy cone, with their
// objective coefficients and zero bounds. Legacy cones are copied.
//
// Once the new task exists it belongs to the caller, also when a later step
// fails (it stays in *inftask).
#include <cmath>
#include <vector>

#include "zolma.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadiag.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmanam.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Builds a smaller task from an infeasibility certificate in two stages. The entry point first
// settles which solution to use and rejects unsuitable tasks, without creating anything; then it
// makes an empty task and hands it to one of two constructions, chosen by the solution status. The
// primal construction keeps the column numbering and renumbers rows, while the dual one keeps the
// row numbering and renumbers columns, so the vectors of A can be copied with their subscripts
// unchanged. Cones come last in both, because their members must already exist as variables.
struct Row {
  std::vector<int32_t> sub;
  std::vector<double> val;
};

// Row i (row true) or column i of A.
void getvector(zlmtaskt *task, bool row, int32_t i, Row &out)
{
  int32_t nz = 0;
  zolmaerror_check(row ? ZLM_getarownumnz(task, i, &nz) : ZLM_getacolnumnz(task, i, &nz));
  // The extra element keeps data() pointing at real storage when the vector has no nonzeros.
  out.sub.resize(static_cast<size_t>(nz) + 1);
  out.val.resize(static_cast<size_t>(nz) + 1);
  zolmaerror_check(row ? ZLM_getarow(task, i, &nz, out.sub.data(), out.val.data())
                       : ZLM_getacol(task, i, &nz, out.sub.data(), out.val.data()));
  // Callers take the nonzero count from size(), so the spare element has to go. A Row can be
  // reused across calls, since both lengths are set afresh here.
  out.sub.resize(nz);
  out.val.resize(nz);
}

// Legacy cone k: type, parameter and members.
struct Cone {
  int32_t ct = 0;
  double par = 0.0;
  std::vector<int32_t> members;
};

// The member count is queried first to size the buffer, with one spare element for an empty cone;
// the final resize makes size() the exact count that copycones passes on.
Cone readcone(zlmtaskt *task, int32_t k)
{
  Cone c;
  int32_t nummem = 0;
  zolmaerror_check(ZLM_getnumconemem(task, k, &nummem));
  c.members.resize(static_cast<size_t>(nummem) + 1);
  zolmaerror_check(ZLM_getcone(task, k, &c.ct, &c.par, &nummem, c.members.data()));
  c.members.resize(nummem);
  return c;
}

// The legacy cones with their members mapped by map (identity when empty).
void copycones(zlmtaskt *task, zlmtaskt *sub, const std::vector<int32_t> &map)
{
  int32_t numcone = 0;
  zolmaerror_check(ZLM_getnumcone(task, &numcone));
  for (int32_t k = 0; k < numcone; ++k) {
    Cone c = readcone(task, k);
    std::vector<int32_t> &members = c.members;
    const auto nummem = static_cast<int32_t>(members.size());
    if (!map.empty())
      for (int32_t t = 0; t < nummem; ++t) {
        // A member without a new index would enter the cone as -1. The dual construction prevents
        // this by keeping each cone member, whatever its value in the ray.
        zolmasys_assert(task, __FILE__, __LINE__, map[members[t]] >= 0);
        members[t] = map[members[t]];
      }
    zolmaerror_check(ZLM_appendcone(sub, c.ct, c.par, nummem, members.data()));
    // The same k serves both tasks because sub starts without cones and they are appended in
    // order.
    zolmaerror_check(zolmanam_copyconename(sub, k, task, k));
  }
}

// Drops the bound sides whose duals do not take part (all but fixed keys).
template <class Change>
void dropsides(int32_t bk, bool lower, bool upper, Change change)
{
  // A fixed item has one value for both sides, so it stays whole even if just one dual takes part.
  // For a ranged item with bounds [2, 5] and only the upper dual above the threshold, the single
  // call is change(1, 0, -1e30), aimed at the lower side.
  if (bk == ZLM_BK_FX) return;
  if (!lower) zolmaerror_check(change(1, 0, -1e30));
  if (!upper) zolmaerror_check(change(0, 0, 1e30));
}

void primalconstruction(zlmtaskt *task, int32_t whichsol, zlmtaskt *sub)
{
  int32_t m = 0, n = 0, sense = 0;
  double tol = 0.0;
  zolmaerror_check(ZLM_getnumcon(task, &m));
  zolmaerror_check(ZLM_getnumvar(task, &n));
  zolmaerror_check(ZLM_getobjsense(task, &sense));
  zolmaerror_check(ZLM_getdouparam(task, ZLM_DPAR_BASIS_TOL_S, &tol));
  // With a tolerance of 1e-6 the threshold t is 1e-8. In a maximization s is -1, so a dual of -0.4
  // counts as 0.4 and takes part.
  const double t = tol / 100.0, s = sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  std::vector<double> slc(m + 1), suc(m + 1), slx(n + 1), sux(n + 1);
  if (m > 0) {
    zolmaerror_check(ZLM_getslc(task, whichsol, slc.data()));
    zolmaerror_check(ZLM_getsuc(task, whichsol, suc.data()));
  }
  if (n > 0) {
    zolmaerror_check(ZLM_getslx(task, whichsol, slx.data()));
    zolmaerror_check(ZLM_getsux(task, whichsol, sux.data()));
  }
  zolmaerror_check(ZLM_putobjsense(sub, sense));
  // All variables go in before the first row, since the copied rows refer to them by their
  // original indices.
  zolmaerror_check(ZLM_appendvars(sub, n));
  zolmaerror_check(ZLM_putobjsense(sub, sense));
  zolmaerror_check(zolmanam_copyvarnames(sub, task));
  Row row;
  int32_t k = 0;
  for (int32_t i = 0; i < m; ++i) {
    const bool lower = s * slc[i] > t, upper = s * suc[i] > t;
    if (!lower && !upper) continue;
    int32_t bk = 0;
    double bl = 0.0, bu = 0.0;
    zolmaerror_check(ZLM_getconbound(task, i, &bk, &bl, &bu));
    zolmaerror_check(ZLM_appendcons(sub, 1));
    // The original key and both bounds are set first, then dropsides relaxes the sides not needed.
    // Here k is the index of the row just appended; it advances only after the row is complete.
    zolmaerror_check(ZLM_putconbound(sub, k, bk, bl, bu));
    dropsides(bk, lower, upper, [&](int32_t lo, int32_t fin, double v) {
      return ZLM_chgconbound(sub, k, lo, fin, v);
    });
    zolmaerror_check(zolmanam_copyconname(sub, k, task, i));
    getvector(task, true, i, row);
    zolmaerror_check(
        ZLM_putarow(sub, k, static_cast<int32_t>(row.sub.size()), row.sub.data(), row.val.data()));
    ++k;
  }
  zolmaerror_check(zolmanam_copyobjname(sub, task));
  for (int32_t j = 0; j < n; ++j) {
    int32_t bk = 0;
    double bl = 0.0, bu = 0.0;
    zolmaerror_check(ZLM_putcj(sub, j, 0.0));
    zolmaerror_check(ZLM_getvarbound(task, j, &bk, &bl, &bu));
    zolmaerror_check(ZLM_putvarbound(sub, j, bk, bl, bu));
    // Unlike a constraint, a variable stays even when neither dual takes part; it merely loses its
    // bound sides, as rows and cones may still refer to it.
    dropsides(bk, s * slx[j] > t, s * sux[j] > t, [&](int32_t lo, int32_t fin, double v) {
      return ZLM_chgvarbound(sub, j, lo, fin, v);
    });
  }
  copycones(task, sub, {});
}

void dualconstruction(zlmtaskt *task, int32_t whichsol, zlmtaskt *sub)
{
  int32_t m = 0, n = 0, sense = 0, numcone = 0;
  double tol = 0.0;
  zolmaerror_check(ZLM_getnumcon(task, &m));
  zolmaerror_check(ZLM_getnumvar(task, &n));
  zolmaerror_check(ZLM_getnumcone(task, &numcone));
  zolmaerror_check(ZLM_getobjsense(task, &sense));
  zolmaerror_check(ZLM_getdouparam(task, ZLM_DPAR_BASIS_TOL_X, &tol));
  const double t = tol / 100.0;
  std::vector<double> xx(n + 1);
  if (n > 0) zolmaerror_check(ZLM_getxx(task, whichsol, xx.data()));
  zolmaerror_check(ZLM_putobjsense(sub, sense));
  std::vector<bool> member(static_cast<size_t>(n), false);
  for (int32_t k = 0; k < numcone; ++k)
    for (const int32_t j : readcone(task, k).members) member[j] = true;
  zolmaerror_check(ZLM_appendcons(sub, m));
  for (int32_t i = 0; i < m; ++i) {
    int32_t bk = 0;
    double bl = 0.0, bu = 0.0;
    zolmaerror_check(ZLM_getconbound(task, i, &bk, &bl, &bu));
    // Keeping the key with zero bounds gives the conditions on a ray: a row with activity at least
    // 5 becomes at least 0, and a range [1, 2] becomes equal to 0.
    zolmaerror_check(ZLM_putconbound(sub, i, bk, 0.0, 0.0));
    zolmaerror_check(zolmanam_copyconname(sub, i, task, i));
  }
  std::vector<int32_t> map(static_cast<size_t>(n), -1);
  Row col;
  int32_t k = 0;
  for (int32_t j = 0; j < n; ++j) {
    // The magnitude is tested because a ray may move a variable either way. A value equal to t
    // does not count.
    if (!(std::fabs(xx[j]) > t) && !member[j]) continue;
    zolmaerror_check(ZLM_appendvars(sub, 1));
    getvector(task, false, j, col);
    zolmaerror_check(
        ZLM_putacol(sub, k, static_cast<int32_t>(col.sub.size()), col.sub.data(), col.val.data()));
    double c = 0.0;
    int32_t bk = 0;
    double bl = 0.0, bu = 0.0;
    zolmaerror_check(ZLM_getcj(task, j, &c));
    zolmaerror_check(ZLM_putcj(sub, k, c));
    zolmaerror_check(ZLM_getvarbound(task, j, &bk, &bl, &bu));
    zolmaerror_check(ZLM_putvarbound(sub, k, bk, 0.0, 0.0));
    zolmaerror_check(zolmanam_copyvarname(sub, k, task, j));
    // Skipped columns keep -1. If only columns 1 and 3 of four are kept, map ends as -1, 0, -1, 1.
    map[j] = k++;
  }
  copycones(task, sub, map);
}

}  // namespace

ZLMrescodee ZLM_getinfeasiblesubproblem(ZLMtask_t task, ZLMint32t whichsol, ZLMtask_t *inftask)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (!inftask) return resreport_err_null_pointer(__FILE__, __LINE__, task, "inftask");
  // The handle is read before it is overwritten, so the caller must have initialized it, for
  // example to null.
  if (*inftask == task) return resreport_err_identical_tasks(__FILE__, __LINE__, task);
  int64_t numacc = 0;
  ZLM_getnumacc(task, &numacc);
  // Neither construction copies matrix variables, affine conic constraints or quadratic terms, so
  // a task with any of these is refused instead of being reduced to a different problem.
  if (task->numbarvar > 0 || numacc > 0 || zolmadat_getnumqobjnz(task) > 0 ||
      zolmadat_hasqcon(task))
    return resreport_err_invalid_problem_type(__FILE__, __LINE__, task);
  // The value 3 asks for a choice: the basic solution if defined, else the interior one. With
  // neither defined it stays 3 and fails the range check below.
  if (whichsol == 3) {
    ZLMbooleant bas = 0, itr = 0;
    ZLM_solutiondef(task, ZLM_SOL_BAS, &bas);
    ZLM_solutiondef(task, ZLM_SOL_ITR, &itr);
    if (bas) whichsol = ZLM_SOL_BAS;
    else if (itr) whichsol = ZLM_SOL_ITR;
  }
  if (whichsol < 0 || whichsol > 2)
    return resreport_err_invalid_whichsol(__FILE__, __LINE__, task, whichsol);
  ZLMbooleant defined = 0;
  ZLM_solutiondef(task, whichsol, &defined);
  if (!defined) return resreport_err_undef_solution(__FILE__, __LINE__, task, whichsol);
  const int32_t solsta = zolmasol_getsolsta(task, whichsol);
  if (solsta != ZLM_SOL_STA_PRIM_INFEAS_CER && solsta != ZLM_SOL_STA_DUAL_INFEAS_CER)
    return resreport_err_unhandled_solution_status(__FILE__, __LINE__, task, solsta);
  // The constructions return no codes and rely on zolmaerror_check, so they must run inside this
  // guard.
  return zolmaerror_guard(task, [&] {
    ZLMenv_t env = nullptr;
    zolmaerror_check(ZLM_getenv(task, &env));
    zolmaerror_check(ZLM_makeemptytask(env, inftask));
    if (solsta == ZLM_SOL_STA_DUAL_INFEAS_CER)
      dualconstruction(task, whichsol, *inftask);
    else
      primalconstruction(task, whichsol, *inftask);
    return 0;
  });
}
