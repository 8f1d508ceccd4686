// Consistency check of the lu object's storage (pivot maps, U order, file
// ends, block sizes, counts and the cross links of the row and column files)
// and the printed table of its 53 work counters.
//
// Failure meaning: the check stops the process with a fatal error at the
// first inconsistency, naming the caller's place; it returns only when
// everything holds.
#include "cpub/dbg.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"

namespace {

constexpr const char *SRC = "src/lu/lubas";

// Walks the doubly linked row order forwards, comparing each link with its back link. The value
// nrow is the end marker in both directions, so only 0 to nrow-1 are rows. With nrow 3 and the
// order 2, 0, 1, upermf[2] is 0, upermf[0] is 1 and upermf[1] is 3. Failures here carry SRC and a
// line of this source, not the caller's name and number.
void checkuorder(const lut *o)
{
  const int32_t n = o->nrow;
  if (n <= 0) return;
  if (o->upermb[o->upermfirst] != n)
    sysenv_fatal(o->env, SRC, __LINE__, "Error upermb or upermfirst. upermb[%d]==%d nrow==%d",
                 o->upermfirst, o->upermb[o->upermfirst], n);
  sysenv_assert(o->env, SRC, __LINE__, o->upermf[o->upermlast] == n);
  int32_t count = 0;
  // A cycle in the links would never reach nrow, so the walk gives up once count is nrow+1. The
  // assertion after the loop then fails, as it also does when the chain ends early and leaves rows
  // out.
  for (int32_t r = o->upermfirst; r != n && count <= n; r = o->upermf[r]) {
    ++count;
    const int32_t nx = o->upermf[r];
    if (nx != n && o->upermb[nx] != r)
      sysenv_fatal(o->env, SRC, __LINE__, "upermf[%d]: %d upermb[upermf[%d]]: %d %d %d\n", r, nx,
                   r, o->upermb[nx], o->upermfirst, o->upermlast);
  }
  sysenv_assert(o->env, SRC, __LINE__, count == n);
}

}  // namespace

// Sizes and counts are checked in every state. The row order, the pivot maps, the nzu total and
// the cross links are checked only when factormode is 3.
void lubas_check(const lut *o, const char *name, int32_t number)
{
  sysenvt *env = o->env;
  sysenv_printf(env,
                "Checking U in LU '%s': %d. Factormode: %d stpf: %d stpb: %d droplwhilefactor: "
                "%d dropuwhilefactor: %d\n",
                name, number, o->factormode, o->stpf, o->stpb, o->droplwhilefactor,
                o->dropuwhilefactor);
  const int32_t nrow = o->nrow, ncol = o->ncol;
  if (o->factormode == 3) {
    for (int32_t i = 0; i < nrow; ++i) {
      const int32_t j = o->q[i];
      // A q entry of ncol or more names no real column and has no inverse to compare. Otherwise
      // the maps must agree: q[4] == 2 requires invq[2] == 4.
      if (j < ncol && o->invq[j] != i)
        sysenv_fatal(env, name, number, "invq error. q[%d]: %d invq[%d]: %d", i, j, j,
                     o->invq[j]);
    }
    checkuorder(o);
  }
  if (o->uendc > o->lbeg)
    sysenv_fatal(env, name, number, "lu->uendc>lu->lbeg. %d>%d", o->uendc, o->lbeg);
  if (o->lupds > o->mlu) sysenv_fatal(env, name, number, "lu->lupds>lu->mlu");
  for (int32_t i = 0; i < nrow; ++i) {
    const int32_t use = o->uuser[i], sze = o->uszer[i];
    if (use < 0) sysenv_fatal(env, name, number, "uuser");
    // An odd block size is accepted only if it is 1 or nrow. With nrow 7, the sizes 0, 1, 2, 4, 6
    // and 7 pass while 3 and 5 fail. A negative size is caught by the next test, since use is
    // already known to be at least 0.
    if (sze % 2 == 1 && sze != 1 && sze != nrow) sysenv_fatal(env, name, number, "uszer");
    if (sze < use) sysenv_fatal(env, name, number, "uuser>uszer");
    if (use > ncol) sysenv_fatal(env, name, number, "uuser>nrow");
  }
  // Summed in 64 bits so that adding many column counts cannot wrap before the comparison with
  // nzu.
  int64_t sum = 0;
  for (int32_t j = 0; j < ncol; ++j) {
    const int32_t use = o->uusec[j], sze = o->uszec[j];
    if (use < 0) sysenv_fatal(env, name, number, "uusec");
    if (sze % 2 == 1 && sze != 1 && sze != nrow) sysenv_fatal(env, name, number, "uszec");
    if (sze < use) sysenv_fatal(env, name, number, "uusec>uszec");
    if (use > nrow) sysenv_fatal(env, name, number, "%s", "");
    sum += use;
  }
  if (o->factormode != 3) return;
  if (sum != o->nzu)
    sysenv_fatal(env, name, number, "Error in nzu count. nzu: %d lu->nzu: %d\n",
                 static_cast<int32_t>(sum), o->nzu);
  // Each entry is held twice, by row at l and by column at s, and the two must point at each
  // other. If row k has posc[10] == 25, then posr[25] must be 10 and subi[25] must be k.
  for (int32_t k = 0; k < nrow; ++k) {
    if (o->uszer[k] < o->uuser[k]) sysenv_fatal(env, name, number, "uuser>uusze");
    for (int32_t l = o->ufirr[k]; l < o->ufirr[k] + o->uuser[k]; ++l) {
      const int32_t j = o->subj[l];
      if (j < 0 || j >= ncol) sysenv_fatal(env, name, number, "j: %d ncol: %d", j, ncol);
      const int32_t s = o->posc[l];
      if (s >= o->uendc)
        sysenv_fatal(env, name, number, "posc>=uendc posc: %d uendc: %d i: %d", s, o->uendc, k);
      if (o->posr[s] != l) {
        // The column's row indices are printed first because the fatal call below ends the
        // process.
        dbg_printintarray(env, "subi[j]", o->uusec[j], o->subi + o->ufirc[j]);
        sysenv_printf(env, "  j=%d  subi=%d nrow=%d  stpf=%d  posc=%d  uendr=%d  lbeg=%d\n", j,
                      o->subi[s], nrow, o->stpf, s, o->uendr, o->lbeg);
        sysenv_fatal(env, name, number, "%s(%d) Error in posr or posc.", name, number);
      }
      if (o->subi[s] != k)
        sysenv_fatal(env, name, number, "%s(%d) subi or posc error i: %d ufirr[i]: %d uszer: %d",
                     name, number, k, o->ufirr[k], o->uszer[k]);
    }
  }
}

void lu_printworkstats(const lut *o)
{
  sysenvt *env = o->env;
  sysenv_printf(env, "\nLU work statistics\n\n");
  sysenv_printf(env, "%-20s  %-22s", "", "Total");
  sysenv_printf(env, "\n");
  sysenv_printf(env, "%-20s  %-8s  %-12s  %-12s  %12s", "Task", "count", "work", "time",
                "work(M)/time");
  sysenv_printf(env, "\n");
  char name[32];
  for (int32_t k = 0; k < LU_NUMWORK; ++k) {
    lu_workname(o, k, name);
    double work = bigint_todouble(&o->tot[k].work);
    double time = sysenv_timersec(env, &o->tot[k].time);
    // The floor keeps the division below defined for a task with no measured time, and it shows in
    // the time column too. Work of 5e6 with time 0 prints 0.0001 and a rate of 5e6 / (1e-4 * 1e6)
    // = 50000.0.
    if (time < 1e-4) time = 1e-4;
    sysenv_printf(env, "%-20s  %-8d  %-12.4e  %-12.4f", name,
                  static_cast<int32_t>(o->tot[k].count), work, time);
    sysenv_printf(env, "  %-12.1f", work / (time * 1e6));
    sysenv_printf(env, "\n");
  }
}
