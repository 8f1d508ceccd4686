// Basis helpers of the purification: status restore, basis reordering,
// stage accounting and the bound tests shared by the checks.
#include "basic/purifext.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"

void purif_restorestatus(int32_t n, const int32_t *saved, int32_t *skx)
{
  // A column saved as BS stays SB: this loop writes statuses alone, so BS here would name a basic
  // column that was given no slot in the basis.
  for (int32_t j = 0; j < n; ++j)
    if (skx[j] == PURIF_SK_SB && saved[j] != PURIF_SK_BS && saved[j] != PURIF_SK_SB)
      skx[j] = saved[j];
}

void purif_sortbasisbyrow(int32_t count, const int32_t *positions, purif_basisentry *basis)
{
  // Each swap brings one slack or artificial to the position of its own row, where it stays, so
  // the inner loop follows a cycle until p holds its own row or a structural column. With rows 2,
  // 0, 1 at positions 0, 1, 2 and p = 0, the first swap gives 1, 0, 2 and the second 0, 1, 2. Two
  // entries naming the same row would be swapped for each other without end. Positions that are
  // not listed can change too, as targets of a swap.
  for (int32_t k = 0; k < count; ++k) {
    const int32_t p = positions[k];
    while (basis[p].vt != PURIF_VT_STRUCT && basis[p].j != p)
      std::swap(basis[p], basis[basis[p].j]);
  }
}

int32_t purif_countactiverows(const spmatt *a, int32_t j, int32_t bound, const int32_t *map)
{
  int32_t count = 0;
  for (int64_t t = a->begin[j]; t < a->end[j]; ++t)
    if (map[a->index[t]] < bound) ++count;
  return count;
}

void purif_countrownnz(int32_t m, const spmatt *arows, const int32_t *skx, int32_t count,
                       const int32_t *rows, int32_t *counts)
{
  const auto countrow = [&](int32_t r) {
    int32_t nz = 0;
    // The test reads the status and not the bound key, so a basic column with equal bounds still
    // counts.
    for (int64_t t = arows->begin[r]; t < arows->end[r]; ++t)
      if (skx[arows->index[t]] != PURIF_SK_FX) ++nz;
    counts[r] = nz;
  };
  // With count < m the counters of unlisted rows keep their old values; otherwise rows is not read
  // at all.
  if (count < m)
    for (int32_t k = 0; k < count; ++k) countrow(rows[k]);
  else
    for (int32_t r = 0; r < m; ++r) countrow(r);
}

void purif_countbasisrows(int32_t m, const spmatt *acols, const purif_basisentry *basis,
                          int32_t nrowc, const int32_t *positions, const int32_t *iinv,
                          int32_t *counts)
{
  sysenvt *sys = acols->sysenv;
  if (nrowc > m) sysenv_fatal(sys, __FILE__, __LINE__, "nrowc>nrow");
  if (nrowc < m) {
    // Clearing needs its own pass: a structural column met early may count in a row whose position
    // comes later in the list, and clearing that row afterwards would lose the count.
    for (int32_t k = 0; k < nrowc; ++k) counts[positions[k]] = 0;
    for (int32_t k = 0; k < nrowc; ++k) {
      const purif_basisentry &e = basis[positions[k]];
      if (e.vt == PURIF_VT_SLACK || e.vt == PURIF_VT_ART) {
        // The row is not tested against iinv, so a slack or artificial at a listed position must
        // belong to an active row; otherwise it adds to a counter that was not cleared above.
        // Running purif_sortbasisbyrow over the same positions first ensures this, since it leaves
        // such an entry at its own row.
        ++counts[e.j];
      } else if (e.vt == PURIF_VT_STRUCT) {
        for (int64_t t = acols->begin[e.j]; t < acols->end[e.j]; ++t)
          if (iinv[acols->index[t]] < nrowc) ++counts[acols->index[t]];
      } else {
        sysenv_printf(sys, "\nk=%d  iinv[k]=%d", k, positions[k]);
        sysenv_fatal(sys, __FILE__, __LINE__, "1. Unknown vt");
      }
    }
    return;
  }
  // From here nrowc equals m, and neither positions nor iinv is read.
  std::fill(counts, counts + m, 0);
  for (int32_t p = 0; p < m; ++p) {
    const purif_basisentry &e = basis[p];
    if (e.vt == PURIF_VT_SLACK || e.vt == PURIF_VT_ART) {
      ++counts[e.j];
    } else if (e.vt == PURIF_VT_STRUCT) {
      for (int64_t t = acols->begin[e.j]; t < acols->end[e.j]; ++t) ++counts[acols->index[t]];
    } else {
      sysenv_fatal(sys, __FILE__, __LINE__, "2. Unknown vt");
    }
  }
}

void purif_printlufactorstats(sysenvt *sys, const purif_settings *param, int32_t level,
                              const lut *lu)
{
  // A level equal to prlev is silent here but prints in purif_printfactorstats: with both at 1,
  // that routine writes its line and this one nothing. The null test must come before the factor
  // is queried.
  if (level >= param->prlev || lu == nullptr || !ludat_isfactored(lu)) return;
  double minpiv = 0.0, maxpiv = 0.0, lmax = 0.0, umax = 0.0;
  // Without this exit a failed query could print the zeros set above as if they were pivots.
  if (lufac_diagstatsfull(lu, &minpiv, &maxpiv, &lmax, &umax) != LU_RES_OK) return;
  sysenv_printf(sys, "%-20s: %-12.1e\n", "min(abs(Dii))", minpiv);
  sysenv_printf(sys, "%-20s: %-12.1e\n", "max(abs(Dii))", maxpiv);
  sysenv_printf(sys, "%-20s: %-12.1e\n", "mmax(abs(l))", lmax);
  sysenv_printf(sys, "%-20s: %-12.1e\n", "max(abs(U))", umax);
}

void purif_printfactorstats(sysenvt *sys, const purif_settings *param, const lut *lu, int32_t level)
{
  if (param->prlev < level || lu == nullptr || !ludat_isfactored(lu)) return;
  double minpiv = 0.0, maxpiv = 0.0, lmax = 0.0, umax = 0.0;
  if (lufac_diagstatsfull(lu, &minpiv, &maxpiv, &lmax, &umax) != LU_RES_OK) return;
  sysenv_printf(sys, "%-8s: %-12.2e %-8s: %-12.2e", "min(|d|)", minpiv, "max(|d|)", maxpiv);
  sysenv_printf(sys, " %-8s: %-12.2e %-8s: %-12.2e\n", "max(|l|)", lmax, "max(|u|)", umax);
}

void purif_addstagetime(purif_info *info, int32_t k, int64_t ticks, int64_t count, int64_t work)
{
  // The figures add up over calls and k is not checked, so the caller keeps it within the stage
  // arrays.
  info->stagetime[k] += ticks;
  info->stagecount[k] += count;
  info->stagework[k] += work;
}

void purif_checktermcode(sysenvt *sys, int32_t termcode)
{
  SYSENV_ASSERT(sys, termcode >= 0 && termcode < 40);
}

bool purif_haslower(int32_t bk)
{
  // Any other key, an unknown one included, reads as having no lower bound.
  return bk == PURIF_BK_LO || bk == PURIF_BK_FX || bk == PURIF_BK_RA;
}

bool purif_hasupper(int32_t bk)
{
  return bk == PURIF_BK_UP || bk == PURIF_BK_FX || bk == PURIF_BK_RA;
}

double purif_boundviolation(int32_t bk, double bl, double bu, double v)
{
  // Starting from 0 keeps the result nonnegative, and a bound the key does not have is never used.
  // For a range of 0 to 10, the value 12.5 gives 0 from the lower test and 2.5 from the upper,
  // while 4 gives 0.
  double viol = 0.0;
  if (purif_haslower(bk)) viol = std::max(viol, bl - v);
  if (purif_hasupper(bk)) viol = std::max(viol, v - bu);
  return viol;
}

double purif_collower(const purif_problem *prob, int32_t j)
{
  return prob->blx ? prob->blx[j] : 0.0;
}

double purif_colupper(const purif_problem *prob, int32_t j)
{
  return prob->bux ? prob->bux[j] : INFINITY;
}

namespace {

const char *prostaname(int32_t k)
{
  static const char *const names[] = {"UNKNOWN", "PDFEAS",  "PFEAS",  "DFEAS",
                                      "PINFEAS", "DINFEAS", "PDINFE", "ILLPOSED"};
  // Null tells purif_printsummary to print the number itself, so an unexpected status stays
  // readable.
  return k >= 0 && k < 8 ? names[k] : nullptr;
}

const char *solstaname(int32_t k)
{
  // The codes do not line up with those of prostaname: 4 has no name here, and the primal
  // infeasibility certificate is 5 while the matching problem status is 4. The null entry falls
  // back to the same text as a code out of range.
  static const char *const names[] = {"UNKNOWN", "OPTIMAL",      "PRIFEAS",     "DUAFEAS",
                                      nullptr,   "PRIINFEASCER", "DUAINFEASCER"};
  return k >= 0 && k < 7 && names[k] ? names[k] : "UNDEFINED";
}

}  // namespace

void purif_printsummary(sysenvt *sys, int32_t level, const purif_info *info)
{
  if (level < 1) return;
  sysenv_printf(sys, "%-16s\n", "Summary");
  if (const char *name = prostaname(info->prosta))
    sysenv_printf(sys, "%-16s: %s\n", "Problem status", name);
  else
    sysenv_printf(sys, "%-16s: UNKNOWN STATUS(%d)\n", "Problem status", info->prosta);
  sysenv_printf(sys, "%-16s: %s\n", "Solution status", solstaname(info->solsta));
  sysenv_printf(sys, "%-10s: %-10s %-10s %-10s %-10s %-10s\n", "Set", "P", "PB", "Z", "ZB", "AB");
  sysenv_printf(sys, "%-10s: ", "Size");
  sysenv_printf(sys, "%-10d %-10d %-10d %-10d %-10d\n", info->numsupbas, info->numsupbas_basic,
                info->numnonbas, info->numnonbas_basic, info->numart_basic);
  // From here on each row starts with its line break instead of ending with one, so a row can be
  // built from several calls; the last call of the function closes the final row.
  sysenv_printf(sys, "\n%-10s: %-10s %-10s %-10s", "Step", "Primal", "Dual", "Clean");
  sysenv_printf(sys, "\n%-10s:", "Time");
  sysenv_printf(sys, "\n%-10s:", "Iter.");
  // The casts make the arguments match %lld on platforms where a 64-bit integer is a plain long.
  sysenv_printf(sys, " %-10lld %-10lld %-10lld", static_cast<long long>(info->primaliter),
                static_cast<long long>(info->dualiter), static_cast<long long>(info->cleaniter));
  sysenv_printf(sys, "\n%-10s:", "Moves");
  sysenv_printf(sys, " %-10lld %-10lld %-10s", static_cast<long long>(info->primalmoves),
                static_cast<long long>(info->dualmoves), "");
  sysenv_printf(sys, "\n\n%-10s: %-18s %-18s", "Infeas.", "Primal", "Dual");
  sysenv_printf(sys, "\n%-10s: %-18d %-18d", "num(bi)", info->pnumviol, info->dnumviol);
  sysenv_printf(sys, "\n%-10s: %-18.1e %-18.1e", "Max(bi)", info->pmaxviol, info->dmaxviol);
  sysenv_printf(sys, "\n%-10s: %-18.1e %-18.1e", "Sum(bi)", info->psumviol, info->dsumviol);
  sysenv_printf(sys, "\n%-10s: %-18.1e %-18.1e", "FeasI(eq)", info->pfeasieq, info->dfeasieq);
  sysenv_printf(sys, "\n%-10s: %-18.10e %-18.10e", "Obj", info->pobj, info->dobj);
  sysenv_printf(sys, "\n");
}

int32_t purif_callhook(sysenvt *sys, void *handle, purif_hookfunc hook, int32_t code,
                       const purif_info *info)
{
  if (!hook) return 0;
  // The answer is checked before it is shifted, so that no stray value can turn into another
  // termcode.
  const int32_t answer = hook(handle, code, info);
  if (answer < 0 || answer > 3)
    sysenv_fatal(sys, __FILE__, __LINE__, "Unknown progress answer: %d", answer);
  // Answers 1 to 3 become 3 to 5, exactly the range purif_isstop tests; a new answer would need
  // the check above and that range changed together.
  return answer == 0 ? 0 : answer + 2;
}
