// The presolve driver prslv_reduce: saves the problem, builds the row copy
// acolt, the work record and the scratch stack, runs "Initialize" (counts,
// flags, initial checks: crossing bounds, nearly fixed ranged rows, free
// rows, fixed columns, singleton rows), the initial pass, the main loop and
// "Finalize" (matrix cleaned, counts, the trivial solution when every
// column is fixed and every row free), and reports.
#include "prslv/reduce.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cpub/bitvec.h"
#include "cpub/spmat.h"
#include "cpub/stkbuf.h"
#include "cpub/sysenv.h"
#include "math/mosm.h"
#include "prslv/afcoco.h"
#include "prslv/checkcon.h"
#include "prslv/optdat.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "zolma.h"

namespace {

// The values index stage_time, stage_count and kStageLabel alike, so a stage number and the
// position of its label must change together: STAGE_INIFIX is 11, and entry 11 of the table is
// "Ini. var. fix.".
enum : int32_t {
  STAGE_SETUP = 2,
  STAGE_FINALIZE = 5,
  STAGE_SUMMARY = 6,
  STAGE_TOTAL = 7,
  STAGE_INIFIX = 11,
  STAGE_INISGL = 12,
};

// Entry k is printed beside stage_time[k]. The empty strings hold the places of numbers without a
// label; taking one out would shift the labels behind it.
const char *const kStageLabel[PRSLV_NUMSTAGES] = {
    "",          "Acolt",          "Setup",          "Check initial",  "Check pro",
    "Finalize",  "Summary",        "Total",          "Postsolve.",     "Bas. post.",
    "Ini. free con.", "Ini. var. fix.", "Ini. sin. con.", "Improve",   "Simple relax",
    "Relaxing",  "Dom. var",       "Setup clean A",  "Check cones",    "",
    "",          "",               "Doubleton var",  "Doubleton vars.", "Dup. con. sort",
    "Dup. var",  "Dup. var. sort", "Dup. con",       "Chk. var. sin",  "Chk. con. list",
    "Simple lin. dep", "",         "Elim.",          "Elim. setup",    "Elim. init",
    "Elim. do cons.", "Elim. search", "Elim. pivot", "Elim. empty",    "Lin. dep.",
    "",          "",               "",               "",               "",
    "End push stk."};

// Everything one call builds and releases.
struct Build {
  // Owned by the call and freed by release. The arrays of prslv_work are slices of iblock, dblock
  // and varacc, so the work record is usable only while these blocks live. Everything starts as
  // null because release also runs when build stopped halfway or was never reached.
  spmatt *acolt = nullptr;
  int32_t *iblock = nullptr;
  double *dblock = nullptr;
  int64_t *varacc = nullptr;
  stkbuft *stkbuf = nullptr;
  // Not allocations of their own: prslv_reduce pushes these four on stkbuf, hands them to the
  // marks and pops them before stkbuf is destroyed.
  int32_t *connext = nullptr, *conbits = nullptr, *varnext = nullptr, *varbits = nullptr;
};

int64_t words(int32_t n)
{
  // Rounds up generously: 31 gives 1, but 32 already gives 2, so indices 0 to n fit and not just 0
  // to n - 1.
  return n > 0 ? n / 32 + 1 : 0;
}

// Bytes of the scratch stack (the largest need of the passes, twice, and
// the queues' arrays).
int64_t stack_bytes(int32_t numcon, int32_t numvar)
{
  // Widened before multiplying: 80 * m passes the int32 range once m exceeds about 26.8 million.
  int64_t m = numcon, n = numvar;
  int64_t a = 4 * std::max(5 * m + 3 * n + words(numcon) + words(numvar) + 3, 7 * m + 4 * n) +
              8 * std::max(4 * m + n, 2 * n) + 8;
  int64_t b = 64 * n + 40 * m + 176;
  int64_t c = std::max(76 * m + 32 * n, 80 * m + 24 * n + 12 * std::max(m, n));
  int64_t d = prslv_stackbytes(numcon, numvar);
  // The four figures are alternative demands, so the largest one counts and not their sum.
  int64_t need = std::max({a, b, c, d});
  // The second term covers the four arrays that prslv_reduce keeps pushed during all passes, at 8
  // bytes for each 4-byte element. With 100 rows and 200 columns it is 8 * (100 + 200 + 4 + 7) =
  // 2488 bytes; the constant leaves room for the extra words and the small pushes of at least one
  // element.
  return 2 * need + 8 * (m + n + words(numcon) + words(numvar)) + 4096;
}

// Returns false at the first allocation that fails and leaves what was already built in b; the
// caller answers PRSLV_SPACE and still calls release. Sizes of zero are skipped, so a null block
// is a failure only when its size is positive.
bool build(prslv *p, prslv_work *work, Build *b)
{
  sysenvt *env = p->sysenv;
  int32_t m = p->numcon, n = p->numvar;
  if (!spmat_transpose(p->a, nullptr, 0, 0, &b->acolt)) return false;
  // Four int arrays of row length and two of column length share this block; the offsets below
  // must add up to the same 4m + 2n. With m = 3 and n = 5 the slices start at 0, 3, 8, 11, 16 and
  // 19, and the last ends at 22.
  int64_t ni = 4 * int64_t{m} + 2 * int64_t{n};
  if (ni > 0 && !(b->iblock = SYSENV_CALLOC(env, ni, int32_t))) return false;
  if (m > 0 && !(b->dblock = SYSENV_CALLOC(env, 2 * int64_t{m}, double))) return false;
  if (n > 0 && !(b->varacc = SYSENV_CALLOC(env, n, int64_t))) return false;
  b->stkbuf = stkbuf_create(env, 100, stack_bytes(m, n), 8, 4, 0, 0, 0, 0);
  if (!b->stkbuf) return false;
  int32_t *q = b->iblock;
  work->conok = q;
  work->varok = q + m;
  work->conz = q + m + n;
  work->varnz = q + 2 * m + n;
  work->minninf = q + 2 * m + 2 * n;
  work->maxninf = q + 3 * m + 2 * n;
  work->actmin = b->dblock;
  work->actmax = b->dblock ? b->dblock + m : nullptr;
  work->varacc = b->varacc;
  return true;
}

// Must come after finalize, which still reads work->varnz out of iblock.
void release(prslv *p, Build *b)
{
  sysenvt *env = p->sysenv;
  spmat_destroy(&b->acolt);
  SYSENV_FREE(env, b->iblock);
  SYSENV_FREE(env, b->dblock);
  SYSENV_FREE(env, b->varacc);
  stkbuf_destroy(&b->stkbuf);
}

// Counts, flags and the membership of the affine conic constraints.
void setup_counts(prslv *p, prslv_stats *stats, prslv_work *work, const spmatt *acolt)
{
  int32_t m = p->numcon, n = p->numvar;
  prslv_count_keys(p, stats, 0);
  prslv_count_keys(p, stats, 1);
  stats->numbarvar_before = stats->numbarvar_after = p->numbarvar;
  // Copied only after the key counts: prslv_reduce has just reset the statistics, so nnz_after has
  // no useful value before them.
  stats->nnz_before = stats->nnz_after;
  for (int32_t j = 0; j < n; ++j) {
    // Starts as the stored length of the column. The initial checks then lower it as rows leave,
    // so from there on it can be smaller than end - begin; the same goes for conz.
    work->varnz[j] = static_cast<int32_t>(p->a->end[j] - p->a->begin[j]);
    work->varok[j] = 1;
  }
  for (int32_t i = 0; i < m; ++i) {
    work->conz[i] = static_cast<int32_t>(acolt->end[i] - acolt->begin[i]);
    work->conok[i] = 1;
  }
  // A row that also has a matrix term is more than its linear entries. Clearing conok keeps
  // singleton() from turning it into a column bound when just one linear entry is left.
  for (int32_t j = 0; j < p->numbarvar && p->barmat; ++j)
    for (int32_t k = 0; k < mosm_getnummat(p->barmat, j); ++k) {
      int32_t row = 0;
      int64_t nnz = 0;
      mosm_getmat(p->barmat, j, k, &row, &nnz);
      if (row >= 0 && row < m) work->conok[row] = 0;
    }
  if (!p->acc) return;
  for (int64_t k = 0; k < p->acc->count; ++k) {
    if (!afcoco_isactive(p->acc, k)) continue;
    // varacc counts memberships, so a column listed by two active constraints ends at 2. Inactive
    // constraints are not counted and leave varok alone.
    const int64_t *mem = afcoco_getfrows(p->acc, k);
    for (int64_t t = 0; t < p->acc->dim[k]; ++t) work->varacc[mem[t]] += 1;
  }
  for (int32_t j = 0; j < n; ++j)
    if (work->varacc[j] > 0) work->varok[j] = 0;
}

// The certificate of primal infeasibility found by the bound checks.
void bound_certificate(const prslv_settings *settings, prslv *p, prslv_sol *sol)
{
  double tolx = settings->tolx;
  int32_t m = p->numcon, n = p->numvar;
  // Only ranged keys can cross, and only by more than tolx: with tolx = 1e-6, bounds [3, 1] are
  // crossed, while [1.0000005, 1] are not.
  auto crossed = [tolx](int32_t bk, double l, double u) { return bk == BK_RA && l - tolx > u; };
  // Expects the solution record to be initialised by prslv_initsol, since entries that are not
  // crossed keep their multipliers from there.
  if (sol->itrwanted) {
    sol->itrprosta = ZLM_PRO_STA_PRIM_INFEAS;
    sol->itrsolsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
    for (int32_t i = 0; i < m; ++i) {
      sol->skc[i] = 0;
      if (crossed(p->bkc[i], p->blc[i], p->buc[i])) {
        sol->skc[i] = ZLM_SK_INF;
        // Equal multipliers on both sides cancel in the row's dual value, yet their bound term is
        // positive: for [3, 1] it is 1 * 3 - 1 * 1 = 2. That positive value is what proves
        // infeasibility.
        sol->slc[i] = sol->suc[i] = 1.0;
      }
    }
    for (int32_t j = 0; j < n; ++j) {
      sol->skx[j] = 0;
      if (crossed(p->bkx[j], p->blx[j], p->bux[j])) {
        sol->skx[j] = ZLM_SK_INF;
        sol->slx[j] = sol->sux[j] = 1.0;
        if (sol->snx) sol->snx[j] = 0.0;
      }
    }
    // Status 0 served as the mark for "not crossed" in the loops above; these loops replace it by
    // the status that belongs to the bound key, so no zero remains from the marking.
    for (int32_t i = 0; i < m; ++i)
      if (sol->skc[i] == 0) sol->skc[i] = prslv_keystatus(p->bkc[i]);
    for (int32_t j = 0; j < n; ++j)
      if (sol->skx[j] == 0) sol->skx[j] = prslv_keystatus(p->bkx[j]);
  }
  if (sol->baswanted) {
    sol->basprosta = ZLM_PRO_STA_PRIM_INFEAS;
    sol->bassolsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
    for (int32_t i = 0; i < m; ++i) {
      if (crossed(p->bkc[i], p->blc[i], p->buc[i])) sol->basslc[i] = sol->bassuc[i] = 1.0;
      // Each row is made basic, crossed or not, so a crossed row shows only in its multipliers.
      // Crossed columns, in contrast, get the status ZLM_SK_INF.
      sol->basskc[i] = ZLM_SK_BAS;
      sol->basy[i] = 0.0;
    }
    for (int32_t j = 0; j < n; ++j) {
      if (crossed(p->bkx[j], p->blx[j], p->bux[j])) {
        sol->basskx[j] = ZLM_SK_INF;
        sol->basslx[j] = sol->bassux[j] = 1.0;
      } else {
        sol->basskx[j] = prslv_keystatus(p->bkx[j]);
        sol->basslx[j] = sol->bassux[j] = 0.0;
      }
    }
  }
}

// Initial checks 1 to 3: crossing variable bounds, crossed or nearly
// fixed ranged rows, the certificate.
int32_t bound_checks(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                     prslv_work *work, const spmatt *acolt)
{
  sysenvt *env = p->sysenv;
  int32_t r = 0;
  // Both loops stop at the first error code or decided status, so the rows are not looked at once
  // a column has settled the problem.
  for (int32_t j = 0; j < p->numvar && r == 0 && stats->status == 0; ++j) {
    r = prslv_chkcrossvar(settings, p, sol, stats, work, j);
    // When the check returns without a verdict, the bounds of this column must be in order; later
    // steps rely on that.
    if (r == 0 && stats->status == 0 && (p->bkx[j] == BK_RA || p->bkx[j] == BK_FX))
      SYSENV_ASSERT(env, p->bux[j] >= p->blx[j]);
  }
  for (int32_t i = 0; i < p->numcon && r == 0 && stats->status == 0; ++i) {
    if (p->bkc[i] != BK_RA) continue;
    if (p->blc[i] > p->buc[i] + settings->tolx) {
      int32_t n = static_cast<int32_t>(acolt->end[i] - acolt->begin[i]);
      r = prslv_reportinfeasible(settings, p, stats, i, p->bkc[i], p->blc[i], p->buc[i], n,
                                 acolt->index + acolt->begin[i], acolt->value + acolt->begin[i]);
    } else if (std::fabs(p->buc[i] - p->blc[i]) <= settings->tolx) {
      // The midpoint splits the gap evenly, also when the bounds cross by no more than tolx: with
      // tolx = 1e-6, [2, 2.0000004] is fixed at 2.0000002, at most tolx / 2 from either end.
      r = prslv_fixconval(settings, p, sol, stats, work, i, (p->blc[i] + p->buc[i]) / 2.0);
    }
  }
  if (r == 0 && stats->status == ZLM_PRO_STA_PRIM_INFEAS) {
    // The record must be initialised before the certificate is written, as the certificate sets
    // only part of it.
    r = prslv_initsol(p, sol);
    if (r == 0) bound_certificate(settings, p, sol);
  }
  return r;
}

// Initial checks 4 and 5: free rows and fixed columns leave the counts. A
// ranged column is fixed where its box is narrow in the units of its cost
// and rows as well as in its own.
int32_t remove_free_and_fixed(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                              prslv_stats *stats, prslv_work *work, const spmatt *acolt,
                              stkbuft *stkbuf)
{
  int32_t m = p->numcon, n = p->numvar;
  // One list serves both steps, hence the larger of the two lengths; the row numbers are spent
  // when the column numbers overwrite them. The minimum of 1 avoids a push of zero elements.
  int32_t *list = STKBUF_PUSH(stkbuf, std::max(std::max(m, n), 1), int32_t);
  int32_t q = 0;
  for (int32_t i = 0; i < m; ++i)
    if (p->bkc[i] == BK_FR) list[q++] = i;
  int32_t r = prslv_removefreecons(settings, p, sol, stats, acolt, work->conz, work->varnz, q,
                                   list, &work->marks);
  if (r == 0 && stats->status == 0) {
    // This stage times the columns only; the free rows above count just for the enclosing setup
    // stage.
    systimert t{};
    prslv_stage_begin(p, settings, stats, STAGE_INIFIX, &t);
    q = 0;
    for (int32_t j = 0; j < n; ++j)
      if (p->bkx[j] == BK_FX ||
          (p->bkx[j] == BK_RA && prslv_narrowbox(p, settings, j, p->blx[j], p->bux[j])))
        list[q++] = j;
    r = prslv_removefixvars(settings, p, sol, stats, work->conz, work->varnz, q, list);
    prslv_stage_end(p, settings, stats, sol, STAGE_INIFIX, &t);
  }
  // Reached on errors and decided problems too, so the scratch stack is balanced on every path.
  STKBUF_POP(stkbuf, list);
  return r;
}

bool singleton(const prslv *p, const prslv_work *work, int32_t i)
{
  // conz counts active entries, not stored ones: a row with three entries, two of them in removed
  // fixed columns, qualifies.
  return work->conz[i] == 1 && work->conok[i] && p->bkc[i] != BK_FR;
}

// Initial check 6: the tightest singleton row of each side becomes a bound
// of its column; the other singleton rows of the column are redundant.
// A row a x_j >= b holds within tolx of its own units, so its bound b/a
// holds within tolx/|a| of the column's (the column's own bounds within
// tolx): the tightest bound is the one whose end, moved out by its
// tolerance, lies furthest in. Of x4 = 0 from 240000 x4 = 0 and
// x4 = 2.05e-7 from -4.87e-5 x4 = -1e-11 the first is kept, which meets the
// second row to 1e-11; fixing x4 at 2.05e-7 left the first off by 0.049.
int32_t singleton_rows(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                       prslv_stats *stats, prslv_work *work, const spmatt *acolt, stkbuft *stkbuf)
{
  // A source number tells where a side's best bound comes from: below m it is that row, m + j is
  // the column's own bound, and m + n means no bound yet. The test i >= m further down thus skips
  // the last two together.
  int32_t m = p->numcon, n = p->numvar, none = m + n;
  double tolaij = settings->tolaij, tolx = settings->tolx;
  int32_t *lo_src = STKBUF_PUSH(stkbuf, std::max(n, 1), int32_t);
  int32_t *up_src = STKBUF_PUSH(stkbuf, std::max(n, 1), int32_t);
  double *lo_val = STKBUF_PUSH(stkbuf, std::max(n, 1), double);
  double *up_val = STKBUF_PUSH(stkbuf, std::max(n, 1), double);
  // The bounds moved out by their tolerances.
  double *lo_far = STKBUF_PUSH(stkbuf, std::max(n, 1), double);
  double *up_far = STKBUF_PUSH(stkbuf, std::max(n, 1), double);
  int32_t *cons = STKBUF_PUSH(stkbuf, std::max(n, 1), int32_t);
  int32_t *vars = STKBUF_PUSH(stkbuf, std::max(n, 1), int32_t);
  double *vals = STKBUF_PUSH(stkbuf, std::max(n, 1), double);
  for (int32_t j = 0; j < n; ++j) {
    lo_src[j] = up_src[j] = none;
    // Fixed columns keep the source none on both sides and are passed over by the later loops, so
    // no row can move their value.
    if (p->bkx[j] == BK_FX) continue;
    if (prslv_haslower(p->bkx[j]))
      lo_src[j] = m + j, lo_val[j] = p->blx[j], lo_far[j] = p->blx[j] - tolx;
    if (prslv_hasupper(p->bkx[j]))
      up_src[j] = m + j, up_val[j] = p->bux[j], up_far[j] = p->bux[j] + tolx;
  }
  // With the strict comparisons below, a tie keeps the candidate seen first: the column's own
  // bound beats an equal row whose tolerance is the same, and among equal rows the one with the
  // highest index wins.
  for (int32_t i = m - 1; i >= 0; --i) {
    if (!singleton(p, work, i)) continue;
    int32_t j = 0;
    double a = 0.0;
    // The row may still store entries of removed columns, so its one active entry has to be looked
    // up.
    prslv_con_singleton_entry(p, acolt, i, &j, &a);
    bool haslo = prslv_haslower(p->bkc[i]), hasup = prslv_hasupper(p->bkc[i]);
    bool glo = false, gup = false;
    double clo = 0.0, cup = 0.0;
    if (a > tolaij) {
      if (haslo) glo = true, clo = p->blc[i] / a;
      if (hasup) gup = true, cup = p->buc[i] / a;
    } else if (a < -tolaij) {
      // Dividing by a negative coefficient swaps the sides: -2 x >= 4 has its lower bound become
      // the upper bound 4 / -2 = -2 of x.
      if (hasup) glo = true, clo = p->buc[i] / a;
      if (haslo) gup = true, cup = p->blc[i] / a;
    }
    // For a coefficient within tolaij both flags are still false, so the large or infinite t of
    // such a row is never used and the row gives no bound.
    double t = tolx / std::fabs(a);
    // The comparison can prefer the smaller value: with tolx = 1e-6, 0.001 x >= 0.005 gives 5 with
    // reach 5 - 0.001 = 4.999, while an own bound of 4.9995 reaches 4.999499 and stays.
    if (glo && (lo_src[j] == none || clo - t > lo_far[j]))
      lo_src[j] = i, lo_val[j] = clo, lo_far[j] = clo - t;
    if (gup && (up_src[j] == none || cup + t < up_far[j]))
      up_src[j] = i, up_val[j] = cup, up_far[j] = cup + t;
  }
  int32_t r = 0;
  const spmatt *a = p->a;
  // Drops the losing rows before the winners are converted. Take 2 x >= 6 as row 0, x >= 1 as row
  // 1 and an own bound of 0: row 1 first replaces the own bound, row 0 with 3 then replaces row 1,
  // so row 1 is dropped here and row 0 is handed over below.
  for (int32_t j = 0; j < n && r == 0 && stats->status == 0; ++j) {
    if (p->bkx[j] == BK_FX || (lo_src[j] == none && up_src[j] == none)) continue;
    for (int64_t e = a->begin[j]; e < a->end[j] && r == 0 && stats->status == 0; ++e) {
      int32_t i = a->index[e];
      double aij = a->value[e];
      // Tested again for each entry, since a drop can change rows during the loop. Rows with a
      // tiny coefficient stay, because they never competed for a bound.
      if (!(std::fabs(aij) > tolaij) || !singleton(p, work, i)) continue;
      bool lo = prslv_haslower(p->bkc[i]), up = prslv_hasupper(p->bkc[i]);
      bool givelo = aij > 0.0 ? lo : up, giveup = aij > 0.0 ? up : lo;
      // Winning one side is enough to be kept: a ranged row that supplies only the lower bound
      // must survive until that bound has been transferred.
      if ((givelo && lo_src[j] == i) || (giveup && up_src[j] == i)) continue;
      int32_t nr = static_cast<int32_t>(acolt->end[i] - acolt->begin[i]), refused = 0;
      r = prslv_dropconbound(settings, p, sol, stats, work, i, nr, acolt->index + acolt->begin[i],
                             acolt->value + acolt->begin[i], 1, 1, &refused);
    }
  }
  // Lower sides go first, and the list for the upper sides is collected afresh from the current
  // keys. A row that supplies both sides is therefore not handed over again if the first call has
  // freed it or fixed its column. Each column adds at most one row per side, so n places suffice.
  for (int32_t side = 0; side < 2 && r == 0 && stats->status == 0; ++side) {
    const int32_t *src = side == 0 ? lo_src : up_src;
    int32_t q = 0;
    for (int32_t j = 0; j < n; ++j) {
      int32_t i = src[j];
      if (p->bkx[j] == BK_FX || i >= m || p->bkc[i] == BK_FR) continue;
      SYSENV_ASSERT(p->sysenv, singleton(p, work, i));
      int32_t jj = 0;
      double aij = 0.0;
      prslv_con_singleton_entry(p, acolt, i, &jj, &aij);
      SYSENV_ASSERT(p->sysenv, jj == j);
      cons[q] = i, vars[q] = j, vals[q] = aij;
      ++q;
    }
    if (q > 0) r = prslv_singletoncons(settings, p, sol, stats, work, q, cons, vars, vals);
  }
  // Popped in the reverse order of the pushes, as the buffer is a stack.
  STKBUF_POP(stkbuf, vals);
  STKBUF_POP(stkbuf, vars);
  STKBUF_POP(stkbuf, cons);
  STKBUF_POP(stkbuf, up_far);
  STKBUF_POP(stkbuf, lo_far);
  STKBUF_POP(stkbuf, up_val);
  STKBUF_POP(stkbuf, lo_val);
  STKBUF_POP(stkbuf, up_src);
  STKBUF_POP(stkbuf, lo_src);
  return r;
}

void activity_bounds(prslv *p, prslv_work *work)
{
  int32_t m = p->numcon;
  // Built from zero, so anything the checks left in these arrays is discarded. Fixed columns are
  // skipped to match conz and varnz, which no longer count them.
  std::fill(work->minninf, work->minninf + m, 0);
  std::fill(work->maxninf, work->maxninf + m, 0);
  std::fill(work->actmin, work->actmin + m, 0.0);
  std::fill(work->actmax, work->actmax + m, 0.0);
  const spmatt *a = p->a;
  for (int32_t j = 0; j < p->numvar; ++j) {
    if (p->bkx[j] == BK_FX) continue;
    for (int64_t q = a->begin[j]; q < a->end[j]; ++q)
      prslv_act_add(p, work->minninf, work->maxninf, work->actmin, work->actmax, a->index[q],
                    p->bkx[j], p->blx[j], p->bux[j], a->value[q]);
  }
}

// Stage "Initialize".
int32_t initialize(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                   prslv_work *work, const spmatt *acolt, stkbuft *stkbuf)
{
  sysenvt *env = p->sysenv;
  systimert timer{};
  prslv_log_begin(settings, p, "Initialize", &timer);
  prslv_stage_begin(p, settings, stats, STAGE_SETUP, &timer);
  // A kept dual solution can contradict its status: a column said to sit at its upper bound whose
  // lower multiplier exceeds tols. Such a status is set to unknown; the multipliers themselves are
  // not changed.
  if (settings->keep_dual && settings->update_dual && p->numvar > 0) {
    SYSENV_ASSERT(env, sol->skx && sol->slx && sol->sux);
    for (int32_t j = 0; j < p->numvar; ++j)
      if ((sol->skx[j] == ZLM_SK_UPR && sol->slx[j] > settings->tols) ||
          (sol->skx[j] == ZLM_SK_LOW && sol->sux[j] > settings->tols))
        sol->skx[j] = ZLM_SK_UNK;
  }
  SYSENV_ASSERT(env, settings->tolaij > 0.0);
  // A zero status means undecided, and the steps from here on run only while it stays zero. The
  // problem statuses of the solution are cleared as well because trivial_solution fills only parts
  // that are still at 0.
  stats->status = 0;
  if (sol->itrwanted) sol->itrprosta = 0;
  if (sol->baswanted) sol->basprosta = 0;
  setup_counts(p, stats, work, acolt);
  int32_t r = 0;
  if (settings->initial_checks) r = bound_checks(settings, p, sol, stats, work, acolt);
  // The passes read conz and varnz as counts of active entries, so the
  // entries of free rows and fixed columns leave the counts in every case.
  if (r == 0 && stats->status == 0)
    r = remove_free_and_fixed(settings, p, sol, stats, work, acolt, stkbuf);
  if (settings->initial_checks) {
    if (r == 0 && stats->status == 0) {
      systimert t{};
      prslv_stage_begin(p, settings, stats, STAGE_INISGL, &t);
      r = singleton_rows(settings, p, sol, stats, work, acolt, stkbuf);
      prslv_stage_end(p, settings, stats, sol, STAGE_INISGL, &t);
    }
  }
  // The activity bounds are built in every case: the passes read them.
  activity_bounds(p, work);
  prslv_stage_end(p, settings, stats, sol, STAGE_SETUP, &timer);
  prslv_log_end(settings, p, stats, "Initialize", r, &timer);
  prslv_check_resp(env, r);
  return r;
}

bool has_active_acc(const prslv *p)
{
  if (!p->acc) return false;
  for (int64_t k = 0; k < p->acc->count; ++k)
    if (afcoco_isactive(p->acc, k)) return true;
  return false;
}

// The solution of a problem whose columns are all fixed and rows all free.
void trivial_solution(prslv *p, prslv_sol *sol)
{
  sysenvt *env = p->sysenv;
  int32_t m = p->numcon, n = p->numvar;
  // Shared by the interior and the basic part, which differ in the row status and in snx, null for
  // the basis. A part whose problem status is already set is not overwritten.
  auto fill = [&](int32_t *prosta, int32_t *solsta, int32_t rowkey, int32_t *skc, int32_t *skx,
                  double *xc, double *xx, double *y, double *slc, double *suc, double *slx,
                  double *sux, double *snx) {
    *prosta = *solsta = 1;
    for (int32_t i = 0; i < m; ++i) {
      y[i] = -p->cc[i];
      skc[i] = rowkey;
      slc[i] = suc[i] = 0.0;
    }
    for (int32_t j = 0; j < n; ++j) {
      if (p->bkx[j] != BK_FX) sysenv_fatal(env, __FILE__, __LINE__, "Not a fixed variable");
      xx[j] = p->blx[j];
      skx[j] = ZLM_SK_FIX;
      // Splits the cost by sign so that slx - sux equals cx and neither is negative: a cost of -3
      // gives slx = 0 and sux = 3.
      slx[j] = std::max(p->cx[j], 0.0);
      sux[j] = std::max(-p->cx[j], 0.0);
      if (snx) snx[j] = 0.0;
    }
    // Row activities follow from the column values, so this has to come after the loop that fills
    // xx.
    if (m > 0) spmat_mulvec(0, 1.0, p->a, nullptr, xx, 0.0, xc);
  };
  if (sol->itrwanted && sol->itrprosta == 0)
    fill(&sol->itrprosta, &sol->itrsolsta, ZLM_SK_SUPBAS, sol->skc, sol->skx, sol->xc, sol->xx,
         sol->y, sol->slc, sol->suc, sol->slx, sol->sux, sol->snx);
  if (sol->baswanted && sol->basprosta == 0) {
    if (m > 0 && !sol->basy) sysenv_fatal(env, __FILE__, __LINE__, "sol->by==NULL");
    fill(&sol->basprosta, &sol->bassolsta, ZLM_SK_BAS, sol->basskc, sol->basskx, sol->basxc,
         sol->basxx, sol->basy, sol->basslc, sol->bassuc, sol->basslx, sol->bassux, nullptr);
  }
}

// Stage "Finalize".
void finalize(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
              prslv_work *work)
{
  systimert timer{};
  prslv_log_begin(settings, p, "Finalize", &timer);
  prslv_stage_begin(p, settings, stats, STAGE_FINALIZE, &timer);
  prslv_print_counts(__FILE__, __LINE__, settings, p, stats, sol, 2);
  int64_t nnz = 0;
  if (p->numvar > 0) prslv_clean_a(p, 0, work->varnz, &nnz, nullptr);
  stats->stack_bytes = stats->stack_bytes_end = prslvstk_bytes(p);
  // Recounted after the cleaning and before the test below, which compares these counts.
  prslv_count_keys(p, stats, 1);
  stats->numbarvar_after = p->numbarvar;
  int32_t r = 0;
  // Nothing is left to optimise only if no column can move, no row restricts, and neither matrix
  // variables nor active conic constraints remain. An empty problem passes too, since 0 equals 0.
  if (stats->status == 0 && stats->fixed_var_after == p->numvar &&
      stats->free_con_after == stats->numcon_after && p->numbarvar == 0 && !has_active_acc(p)) {
    stats->status = 1;
    r = prslv_initsol(p, sol);
    if (r == 0) trivial_solution(p, sol);
  }
  prslv_stage_end(p, settings, stats, sol, STAGE_FINALIZE, &timer);
  prslv_log_end(settings, p, stats, "Finalize", r, &timer);
}

void print_settings(const prslv_settings *s, const prslv *p)
{
  prslv_printf(s, p, 0, "Timing level               : %d\n", s->timing_level);
  prslv_printf(s, p, 0, "Update primal              : %d\n", s->update_primal);
  prslv_printf(s, p, 0, "Update dual                : %d\n", s->update_dual);
  prslv_printf(s, p, 0, "Keep primal                : %d\n", s->keep_primal);
  prslv_printf(s, p, 0, "Keep dual                  : %d\n", s->keep_dual);
  prslv_printf(s, p, 0, "Max num. reductions        : %d\n",
               static_cast<int32_t>(s->max_num_reductions));
  prslv_printf(s, p, 0, "tolx                       : %.2e\n", s->tolx);
}

}  // namespace

void prslv_check_resp(sysenvt *env, int32_t code)
{
  SYSENV_ASSERT(env, code >= 0 && code < 40);
}

void prslv_report(const prslv_settings *settings, const prslv *p, prslv_stats *stats, int32_t code)
{
  sysenvt *env = p->sysenv;
  systimert begin{};
  sysenv_timerstart(env, &begin);
  if (settings->log_level <= 0) {
    // A silent run still gets its total time, the one thing written to the statistics on this
    // path.
    sysenv_timerelapsed(env, &stats->stage_time[STAGE_TOTAL], nullptr, &stats->start);
    return;
  }
  systimert summary{};
  prslv_log_begin(settings, p, "Reduce summary", &summary);
  sysenv_printf(env, "          Constraints         Variables\n");
  sysenv_printf(env, "%12s %12s %12s %12s\n", "Before", "After", "Before", "After");
  const prslv_stats &s = *stats;
  prslv_count_row rows[6];
  prslv_count_rows(stats, rows);
  for (const prslv_count_row &r : rows)
    sysenv_printf(env, "%-12s %12d %12d %12d %12d\n", r.label, r.cb, r.ca, r.vb, r.va);
  char name[OPTDAT_NAMELEN];
  optdat_termname(static_cast<uint32_t>(code), name);
  sysenv_printf(env, "%-14s: %-s\n", "Reduce status", name);
  optdat_solstaname(static_cast<uint32_t>(stats->status), name);
  sysenv_printf(env, "%-14s: %-s\n", "Problem status", name);
  sysenv_printf(env, "Reductions\n");
  const struct {
    const char *label;
    int64_t value;
  } counts[] = {
      {"Number of constraint singletons", s.con_singletons},
      {"Number of relaxed lower bounds", s.relaxed_lower},
      {"Number of relaxed upper bounds", s.relaxed_upper},
      {"Number of relaxed ranged bounds", s.relaxed_ranged},
      {"Number of forcing constraints", s.forcing_cons},
      {"Number of duplicate cons.", s.dup_cons},
      {"  dropped.", s.dup_cons_dropped},
      {"  eliminations", s.dup_cons_eliminated},
      {"Number of duplicate vars.", s.dup_vars},
      {"Number of cons. rem. by dou.", s.doubleton_cons_removed},
      {"  dou. blocks", s.doubleton_blocks},
      {"Number of eliminations", s.eliminations},
      {"Total", p->stk_num},
  };
  for (const auto &c : counts)
    sysenv_printf(env, "%-40s: %-8d\n", c.label, static_cast<int32_t>(c.value));
  if (settings->timing_level) {
    // Taken before the table is printed, so the summary's own time is part of the accounted share.
    sysenv_timerelapsed(env, &stats->stage_time[STAGE_SUMMARY], nullptr, &begin);
    sysenv_timerelapsed(env, &stats->stage_time[STAGE_TOTAL], nullptr, &stats->start);
    // The floor keeps the percentages finite when the clock shows no elapsed time.
    double total = std::max(sysenv_timersec(env, &stats->stage_time[STAGE_TOTAL]), 1e-4);
    sysenv_printf(env, "Timing results\n");
    double accounted = 0.0;
    // Only stages up to the summary enter the accounted sum. Later numbers are printed without a
    // share because some run inside these, as STAGE_INISGL does inside STAGE_SETUP, and would be
    // counted twice. Stages of 2 s and 1 s in a total of 4 s give 75% accounted.
    for (int32_t k = 0; k <= STAGE_SUMMARY; ++k) {
      double sec = sysenv_timersec(env, &stats->stage_time[k]);
      accounted += sec;
      sysenv_printf(env, "%-16s : ", kStageLabel[k]);
      sysenv_printf(env, "%-12d   ", stats->stage_count[k]);
      sysenv_printf(env, "%-8.4f  (%.1f%%)\n", sec, 100.0 * sec / total);
    }
    sysenv_printf(env, "%-16s : ", kStageLabel[STAGE_TOTAL]);
    sysenv_printf(env, "%-12d   ", stats->stage_count[STAGE_TOTAL]);
    sysenv_printf(env, "%-8.4f  (Accounted=%.1f%%)\n", total, 100.0 * accounted / total);
    for (int32_t k = 8; k < PRSLV_NUMSTAGES; ++k) {
      sysenv_printf(env, "%-16s : ", kStageLabel[k]);
      sysenv_printf(env, "%-12d   ", stats->stage_count[k]);
      sysenv_printf(env, "%-.4f\n", sysenv_timersec(env, &stats->stage_time[k]));
    }
  }
  prslv_log_end(settings, p, stats, "Reduce summary", code, &summary);
}

int32_t prslv_reduce(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                     void *handle, prslv_progressfunc fn, int64_t auxval, void *auxptr,
                     int64_t namehandle, prslv_namefunc namefunc)
{
  (void)auxval;
  (void)auxptr;
  sysenvt *env = p->sysenv;
  // The two stack sizes outlive the reset of the statistics; they keep the caller's values until
  // finalize replaces them, or for good when the build fails.
  int64_t sb = stats->stack_bytes, sbe = stats->stack_bytes_end;
  *stats = prslv_stats();
  bigint_zero(&stats->work);
  stats->stack_bytes = sb;
  stats->stack_bytes_end = sbe;
  // Started after the reset, which would otherwise wipe the start time.
  sysenv_timerstart(env, &stats->start);
  systimert timer{};
  prslv_log_begin(settings, p, "Reduce", &timer);
  p->namehandle = namehandle;
  p->namefunc = namefunc;
  if (fn) fn(handle, PRSLV_EVENT_BEGIN, nullptr);
  if (settings->log_level >= 2) print_settings(settings, p);

  // The original must be saved before initialize, whose checks already change bounds and keys in
  // place.
  int32_t code = prslv_save_problem(p);
  if (code == 0) code = prslv_save_rowmembers(settings, p);
  Build b;
  prslv_work work{};
  if (code == 0 && !build(p, &work, &b)) code = PRSLV_SPACE;
  if (code == 0) {
    int32_t m = p->numcon, n = p->numvar;
    b.connext = STKBUF_PUSH(b.stkbuf, std::max(m, 1), int32_t);
    // One word more than words() asks for, so that the push is never empty: no rows give 0 + 1.
    // The fill below must cover the same length.
    b.conbits = STKBUF_PUSH(b.stkbuf, words(m) + 1, int32_t);
    b.varnext = STKBUF_PUSH(b.stkbuf, std::max(n, 1), int32_t);
    b.varbits = STKBUF_PUSH(b.stkbuf, words(n) + 1, int32_t);
    std::fill(b.conbits, b.conbits + words(m) + 1, 0);
    std::fill(b.varbits, b.varbits + words(n) + 1, 0);
    prslv_marks_init(p, &work.marks, b.connext, b.conbits, b.varnext, b.varbits);
    code = initialize(settings, p, sol, stats, &work, b.acolt, b.stkbuf);
    // Each phase needs code 0 and an undecided status, so the reduction limit (36) or a stop in
    // the initial pass skips the main loop but not finalize.
    if (code == 0 && stats->status == 0) {
      code = prslv_initial_pass(settings, p, sol, stats, &work, b.acolt, b.stkbuf, handle, fn);
      prslv_check_resp(env, code);
    }
    if (code == 0 && stats->status == 0) {
      code = prslv_main_loop(settings, p, sol, stats, &work, b.acolt, b.stkbuf, handle, fn);
      prslv_check_resp(env, code);
    }
    SYSENV_ASSERT(env, code >= 0);
    // The reverse of the push order; the marks in the work record point into these arrays and must
    // not be used afterwards.
    STKBUF_POP(b.stkbuf, b.varbits);
    STKBUF_POP(b.stkbuf, b.varnext);
    STKBUF_POP(b.stkbuf, b.conbits);
    STKBUF_POP(b.stkbuf, b.connext);
    finalize(settings, p, sol, stats, &work);
  }
  // From here on the steps run for every outcome, also when saving or building failed.
  release(p, &b);
  prslv_compact_saved(p);
  sysenv_timerelapsed(env, &stats->stage_time[STAGE_TOTAL], nullptr, &stats->start);
  prslv_report(settings, p, stats, code);
  SYSENV_ASSERT(env, code >= 0);
  if (fn) {
    int32_t answer = prslv_event(p, handle, fn, PRSLV_EVENT_END, stats);
    // The answer of the progress function counts only if the run itself ended normally; an earlier
    // code takes precedence.
    if (code == 0) code = answer;
  }
  if (code == PRSLV_SPACE) stats->out_of_space = 1;
  prslv_log_end(settings, p, stats, "Reduce", code, &timer);
  return code;
}
