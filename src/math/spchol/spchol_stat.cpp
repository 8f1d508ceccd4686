// Statistics of the sparse Cholesky object (integer and 64-bit statistics,
// exact flop counters, profiling timers gated by the profiling level and
// always-on tick counters), their labels and the text report, and the dumps
// of the factor: printed, digested (MD5) or written as a matrix file.
//
// Nothing here fails except the factor file, which reports 1 when memory is
// missing (the matrix file writer reports its own file errors).
#include <cstring>

#include "cpub/md5.h"
#include "math/matrixio.h"
#include "math/spchol/spchol_detail.h"

namespace {

// Indexed by the position in iinf, so a new statistic needs its label at the same place. Too many
// entries fail to compile, but too few leave null pointers at the end, which spchol_summary would
// hand to the string copy. Entry 0 is a placeholder, as the report starts at 1.
const char *const kIinfLabels[SPCHOL_NUMIINF] = {
    "",
    "Dimension",
    "Max degree",
    "# panels w <= 1",
    "# panels w <= 2",
    "# panels w <= 4",
    "# panels w <= 8",
    "# panels w <= 16",
    "# panels w <= 32",
    "# panels w <= 64 ",
    "# panels w <= 128",
    "# panels w <= 256",
    "# panels",
    "# super",
    "# super roots",
    "# super with one child",
    "# super leafs",
    "depth of last super",
    "idx of last super",
    "# groups",
    "# root groups",
    "# leaf groups",
    "# apt",
    "# apt small",
    "# apt roots",
    "# apt leafs",
    "# apt with big num leafs",
    "MT L solve",
    "MT L^T solve",
};

// Same indexing as the iinf labels; the report skips slot 0 here too.
const char *const kLiinfLabels[SPCHOL_NUMLIINF] = {"", "# A nz", "# L nz (no amalmagation)",
                                                   "# L nz"};

// The rate section of spchol_summary picks entries 2, 3 and 6 by number, so reordering this table
// and the counters means changing those numbers as well.
const char *const kFlopLabels[SPCHOL_NUMFLOP] = {"",
                                                 "Factor flops",
                                                 "Update of last super flops",
                                                 "Potrf of last super flops",
                                                 "Solve flops",
                                                 "Solve forward parallel flops",
                                                 "Factor flops total"};

// Timers 23, 48 and 50 have no label; they print as their number.
const char *const kTinfLabels[SPCHOL_NUMTINF] = {
    "",
    "Factor last",
    "Factor all",
    "Analyze",
    " transpose",
    " order",
    " permute and swap",
    " etree",
    " postorder",
    " col counts",
    " panel setup",
    "  find and split",
    "   merge",
    "Setup",
    " symbolic L",
    " sort L sub",
    " init.",
    " pull",
    "  L merge level",
    "  pull list for panels",
    "Update column",
    "Update pull ext",
    "Update pull ext last super",
    nullptr,
    ". col",
    ". panel",
    ".. sparse",
    "... con",
    ".... ws=1 store",
    ".... ws=1 wt=1",
    ".... ws=1 wt>1",
    ".... other",
    "... dcon.",
    ".... setup",
    ".... update",
    "..... ws=1 ",
    "...... wt=1",
    "...... wt>1",
    "..... other",
    ".. dense",
    ".. stair case",
    "Update push",
    ". push syrk",
    ". push store",
    "Solve symbolic sparse matrix",
    "Solve snalayze solve sparse matrix",
    "Solve sparse matrix",
    "Solve sparse matrix pull update for w=1",
    nullptr,
    "Solve sparse matrix block load",
    nullptr,
    "Solve sparse matrix pull block update",
    "Solve sparse matrix trsm",
    "Solve sparse matrix gemm",
    "Solve sparse matrix store",
};

// Tick counter k (1..60) has entry k - 1.
const char *const kPtinfLabels[60] = {
    "Factor",
    "  non final super update",
    "  final super update",
    "",
    "  final super potrf",
    "  finalize",
    "Pull to panel",
    "  w=1",
    "  w>1",
    "    sparse",
    "    staircase",
    "      one stair",
    "        partial syrk",
    "        B",
    "      stairs",
    "        alloc",
    "        partial syrk",
    "        copym",
    "        free",
    "        final partial syrk",
    "        update B",
    "        increase trapzoidal",
    "      free",
    "      add to panel",
    "Super to panel B update",
    "Super B update",
    "  gemm",
    "Add to panel",
    "",
    "potrf",
    "trsm",
    "partial syrk",
    "  >level 1",
    "Solve L",
    "  apt small",
    "  apt large",
    "Solve LT",
    "  apt large",
    "    child",
    "      super",
    "  apt small",
    "Super big pull",
    "Super factor",
    "  potrf",
    "  trsm",
    "  downdate",
    "Sparse pull update",
    "  W1",
    "  WG1",
    "    sparse",
    "    dense",
    "      copy",
    "    staircase",
    "Sparse push update",
    " dense",
    "   copy update",
    "   syrk update",
    " nearly dense",
    "update column",
    "solve dense matrix",
};

}  // namespace

// Hands out the address of the live counter, not a copy, so a caller can add to it in place. The
// index is not range checked, here or in the accessors below.
bigint *spchol_getflopcounter(spcholt *chol, int32_t i) { return &chol->flops[i]; }
int32_t spchol_getiinf(const spcholt *chol, int32_t i) { return chol->iinf[i]; }
int64_t spchol_getliinf(const spcholt *chol, int32_t i) { return chol->liinf[i]; }
systimert *spchol_gettinf(spcholt *chol, int32_t i) { return &chol->tinf[i]; }
int64_t spchol_gettinfcount(const spcholt *chol, int32_t i) { return chol->tinfcount[i]; }
// The value is in raw ticks; spchol_summary turns it into seconds with osutil_tickstosec.
int64_t *spchol_getptinf(spcholt *chol, int32_t i) { return &chol->ptinf[i]; }
int64_t spchol_getptinfcount(const spcholt *chol, int32_t i) { return chol->ptinfcount[i]; }

void spchol_tinfstart(const spcholt *chol, int32_t level, systimert *start)
{
  // The comparison is strict: at profiling level 2, timers of level 0 and 1 run and those of level
  // 2 get a zeroed start. The matching stop must be given the same level, or it would accumulate
  // from a zeroed start.
  if (level < spchol_getintparam(chol, SPCHOL_IPAR_PROFILE))
    sysenv_timerstart(chol->env, start);
  else
    sysenv_timerzero(chol->env, start);
}

void spchol_tinfstop(spcholt *chol, int32_t level, int32_t i, const systimert *start)
{
  // Mirrors the test in spchol_tinfstart, so a timer that was not started leaves both its sum and
  // its count untouched.
  if (level >= spchol_getintparam(chol, SPCHOL_IPAR_PROFILE)) return;
  sysenv_timeraccum(chol->env, &chol->tinf[i], nullptr, start);
  // The count also decides visibility: spchol_summary leaves out timers whose count is 0.
  ++chol->tinfcount[i];
}

// The buffer must hold 256 bytes, the size passed to the copy. Numbers outside 1..60 give an empty
// label instead of reading past the table: k = 60 reads entry 59, k = 61 gives "".
char *spchol_ptinflabel(int32_t k, char *buffer)
{
  return sysenv_strlcpy(256, buffer, (k >= 1 && k <= 60) ? kPtinfLabels[k - 1] : "");
}

int32_t spchol_digest(const spcholt *chol, int32_t *out)
{
  md5t state;
  md5_init(&state);
  // Values are hashed one column at a time from the diagonal down, border rows included, so the
  // digest depends on the order of columns and on every bit of each double. Entries above the
  // diagonal of a panel's top block are left out, so whatever is stored there has no effect.
  for (int32_t p = 0; p < chol->npanels; ++p) {
    const int32_t w = chol->width[p], r = chol->rows[p];
    // Panels are stored by rows of width w: in a panel with w = 3, column 1 at row position 4 is
    // V[4 * 3 + 1] = V[13].
    const double *V = spchol_pvals(chol, p);
    for (int32_t j = 0; j < w; ++j)
      for (int32_t k = j; k < r + chol->nc; ++k)
        md5_update(&state, V + static_cast<int64_t>(k) * w + j, sizeof(double));
  }
  uint8_t digest[16];
  md5_final(&state, digest);
  for (int32_t i = 0; i < 15; ++i) out[i] = digest[i];
  return digest[14];
}

void spchol_print(const spcholt *chol)
{
  sysenvt *env = chol->env;
  sysenv_printf(env, "L. numpanels: %d nc: %d\n", chol->npanels, chol->nc);
  // Runs on across panels, so each printed line starts with the global column number followed by
  // its panel.
  int32_t col = 0;
  for (int32_t p = 0; p < chol->npanels; ++p) {
    const int32_t w = chol->width[p], r = chol->rows[p];
    const int32_t *rl = spchol_prows(chol, p);
    const double *V = spchol_pvals(chol, p);
    for (int32_t j = 0; j < w; ++j, ++col) {
      sysenv_printf(env, "%d,%d:", col, p);
      // Starting at j skips the part above the diagonal. The row list covers the nc border rows
      // too, so rl[k] is valid up to r + nc.
      for (int32_t k = j; k < r + chol->nc; ++k)
        sysenv_printf(env, " %e[%d]", V[static_cast<int64_t>(k) * w + j], rl[k]);
      sysenv_printf(env, "\n");
    }
  }
}

// Works in two passes over the panels: the first counts the kept entries of each column, the
// second fills rows and values at the offsets derived from those counts. The return value is 1
// when a work array could not be allocated, else 0.
int32_t spchol_writefactor(spcholt *chol, int32_t dropzeros, int32_t binary, const char *path)
{
  sysenvt *env = chol->env;
  const int32_t n = chol->n;
  int32_t *counts = SYSENV_CALLOC(env, n, int32_t);
  int64_t *starts = SYSENV_ALLOC(env, n, int64_t);
  // With n = 0 a null result is no failure, hence the size test before the pointer tests; total
  // gets the same treatment below.
  if (n > 0 && (!counts || !starts)) {
    SYSENV_FREE(env, starts);
    SYSENV_FREE(env, counts);
    return 1;
  }
  int32_t col = 0;
  int64_t total = 0;
  // Rows stop at r here, not r + nc: the border rows stay out of the file, which describes an n by
  // n matrix.
  for (int32_t p = 0; p < chol->npanels; ++p) {
    const int32_t w = chol->width[p], r = chol->rows[p];
    const double *V = spchol_pvals(chol, p);
    for (int32_t j = 0; j < w; ++j, ++col)
      for (int32_t k = j; k < r; ++k)
        if (!dropzeros || V[static_cast<int64_t>(k) * w + j] != 0.0) ++counts[col];
  }
  // Prefix sum of the counts: counts 3, 0, 2 give starts 0, 3, 3 and total 5. A column with no
  // kept entry shares its start with the next one.
  for (int32_t j = 0; j < n; ++j) {
    starts[j] = total;
    total += counts[j];
  }
  int32_t *rows = SYSENV_ALLOC(env, total, int32_t);
  double *vals = SYSENV_ALLOC(env, total, double);
  int32_t result = 0;
  if (total > 0 && (!rows || !vals)) {
    result = 1;
  } else {
    col = 0;
    for (int32_t p = 0; p < chol->npanels; ++p) {
      const int32_t w = chol->width[p], r = chol->rows[p];
      const int32_t *rl = spchol_prows(chol, p);
      const double *V = spchol_pvals(chol, p);
      for (int32_t j = 0; j < w; ++j, ++col) {
        // Each column fills its own range from its start, so columns do not depend on each other's
        // position.
        int64_t pos = starts[col];
        for (int32_t k = j; k < r; ++k) {
          const double v = V[static_cast<int64_t>(k) * w + j];
          // Must keep exactly the entries counted in the first pass; a looser test here would
          // write past the column's range. A NaN differs from 0.0 and is kept by both tests.
          if (dropzeros && v == 0.0) continue;
          rows[pos] = rl[k];
          vals[pos++] = v;
        }
      }
    }
    // The writer reports its own file errors; the result does not.
    const uint64_t *beg = reinterpret_cast<const uint64_t *>(starts);
    if (binary)
      matrixio_writebinary(env, path, 0, n, n, counts, beg, rows, vals, nullptr);
    else
      matrixio_writetext(env, path, 0, n, n, counts, beg, rows, vals, nullptr);
  }
  // Reached on success and on failure alike, so the four arrays are released in one place.
  SYSENV_FREE(env, vals);
  SYSENV_FREE(env, rows);
  SYSENV_FREE(env, starts);
  SYSENV_FREE(env, counts);
  return result;
}

void spchol_summary(const spcholt *chol)
{
  sysenvt *env = chol->env;
  // Sized to the 256 bytes that spchol_ptinflabel assumes.
  char label[256];
  sysenv_printf(env, "\n*spchol summary.\n");
  sysenv_printf(env, "\n* iinf summary.\n");
  // Only positive entries are printed, which keeps empty width classes out of the report; the
  // 64-bit and flop sections below print zeros too.
  for (int32_t i = 1; i < SPCHOL_NUMIINF; ++i)
    if (chol->iinf[i] > 0)
      sysenv_printf(env, "%-45s: %-12d\n", sysenv_strlcpy(sizeof label, label, kIinfLabels[i]),
                    chol->iinf[i]);
  sysenv_printf(env, "\n* liinf summary.\n");
  for (int32_t i = 1; i < SPCHOL_NUMLIINF; ++i)
    sysenv_printf(env, "%-45s: %-lld\n", sysenv_strlcpy(sizeof label, label, kLiinfLabels[i]),
                  static_cast<long long>(chol->liinf[i]));
  sysenv_printf(env, "\n* biinf summary.\n");
  for (int32_t i = 1; i < SPCHOL_NUMFLOP; ++i)
    sysenv_printf(env, "%-45s: %-12.2e\n", sysenv_strlcpy(sizeof label, label, kFlopLabels[i]),
                  bigint_todouble(&chol->flops[i]));
  sysenv_printf(env, "\n* tinf summary.\n");
  for (int32_t i = 1; i < SPCHOL_NUMTINF; ++i) {
    if (chol->tinfcount[i] <= 0) continue;
    if (kTinfLabels[i])
      sysenv_strlcpy(sizeof label, label, kTinfLabels[i]);
    else
      sysenv_snprintf(sizeof label, label, "%d", i);
    sysenv_printf(env, "%-45s: %-12.3f (%lld)\n", label, sysenv_timersec(env, &chol->tinf[i]),
                  static_cast<long long>(chol->tinfcount[i]));
  }
  sysenv_printf(env, "\n* ptinf summary.\n");
  // Counter 0 is left to the end of the report, where it appears with an empty label.
  for (int32_t k = 1; k < SPCHOL_NUMPTINF; ++k) {
    if (chol->ptinfcount[k] <= 0) continue;
    sysenv_printf(env, "%-45s: %12.1e (%lld)\n", spchol_ptinflabel(k, label),
                  osutil_tickstosec(chol->ptinf[k]), static_cast<long long>(chol->ptinfcount[k]));
  }
  sysenv_printf(env, "\n* Giga Flops per second summary.\n");
  const double T = osutil_tickstosec(chol->ptinf[1]);
  // Tick counter 3 is paired with flop counter 2 (update of the last supernode) and tick counter 5
  // with flop counter 3 (its potrf).
  const int32_t counters[2] = {3, 5};
  const int32_t flops[2] = {2, 3};
  for (int32_t c = 0; c < 2; ++c) {
    const int32_t k = counters[c];
    const long long calls = chol->ptinfcount[k];
    if (calls <= 0) continue;
    const double secs = osutil_tickstosec(chol->ptinf[k]);
    // The seconds add up over all calls while the flop counter is taken as the work of one call,
    // hence the factor: 2 calls of 3e9 flops in 4 seconds give 1.5 Gflops.
    const double rate = calls * bigint_todouble(&chol->flops[flops[c]]) / secs * 1e-9;
    // Share of the time in tick counter 1, the whole factorization; the test avoids dividing by
    // zero when that counter is empty.
    const double pct = T > 0.0 ? 100.0 * secs / T : 0.0;
    sysenv_printf(env, "%-45s: %-12.2e (#%lld,%.1f pct) [Gflops]\n", spchol_ptinflabel(k, label),
                  rate, calls, pct);
  }
  // Here flop counter 6 is divided by the time as it stands, without the factor for calls used in
  // the loop above.
  if (chol->ptinfcount[0] > 0) {
    const double secs = osutil_tickstosec(chol->ptinf[0]);
    sysenv_printf(env, "%-45s: %-12.2e (#%lld) [Gflops]\n", "",
                  bigint_todouble(&chol->flops[6]) / secs * 1e-9,
                  static_cast<long long>(chol->ptinfcount[0]));
  }
}
