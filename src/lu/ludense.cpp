// Dense stage of the lu factorization. Once the active submatrix of the
// Markowitz stage has filled in, the sparse search and elimination spend
// most of their time on bookkeeping: a sparse pivot takes longer than a
// dense one on the whole remaining block (ludense_wanted weighs their
// work), and equal Markowitz costs leave the choice of pivot to the order
// of the candidates. The dense stage copies the active rows
// (over every column they touch) into a column-major block held in the
// column file's value array, which carries no values while factoring,
// factors it by a blocked right-looking LU with partial pivoting and writes
// the pivots back as the sparse stage would have left them: each dense pivot
// is a forward pivot with its L column in the L file and its U row in the
// row file.
//
// The pivot of a column is its largest active entry, so it passes the
// threshold test of pivot rule 1 for any relative tolerance; a column whose
// largest entry is below abspivtol is given up (moved behind the other
// candidates) and leaves a row unpivoted, as the sparse search leaves it.
// Columns of back pivots only carry their U entries along.
//
// Failure meaning: 12 when the factor does not fit the storage and the
// storage cannot grow (state 0, resize flag set: enlarge and load again);
// 19 and 20 from the progress callback and the work limit.
#include <algorithm>
#include <cmath>

#include "cpub/ivec.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"

namespace {

constexpr const char *SRC = "src/lu/ludense";

// Panel width of the blocked factorization.
constexpr int32_t kPanel = 32;
// The work charged per entry of the trailing block and pivot by the dense
// factorization (panelwork), and about as much per entry of each row that a
// sparse pivot updates (lupiv_eliminate).
constexpr double kEntryCharge = 3.0;
// A unit of the sparse elimination's work (an update through the row and
// column files, scattered over the storage) takes some ten to twenty times
// as long as one of the blocked dense kernel: 0.4 to 1 ns against 0.04 ns,
// the lower figure on grids, whose fill stays local, the higher on the
// random fill of LP bases. The dense stage is taken once a sparse pivot's
// work, by this factor, reaches the work of a dense pivot on the whole
// active block: from there on each further sparse pivot takes longer than
// what taking the block one pivot later saves, and the work per sparse
// pivot only grows as the active part fills. The factor is the one of the
// bases (a grid then goes dense a few pivots early, at a cost within the
// noise of its time).
constexpr double kSparseUnit = 20.0;
// The block is taken at the latest once this share of it is filled, where
// the sparse pivots, whatever their counts say, take longer than dense ones
// (the random fill of a basis at pivot threshold 0.01 keeps its Markowitz
// counts low, not its time). Where the storage cannot grow and the block
// does not fit, a restart with storage for it repeats the whole run; it is
// made only from this share on, where finishing by the sparse elimination
// costs more than the restart. Below it the sparse elimination goes on,
// and a later, smaller block may fit.
constexpr double kDenseShare = 0.3;
// Below this many active rows the sparse stage finishes on its own: what the
// dense one would save there is a few hundredths of a second at most.
constexpr int32_t kDenseMinRows = 512;

int32_t rowblock2(const lut *o, int64_t count)
{
  if (count <= 0) return 0;
  const int32_t c = count > INT32_MAX / 2 ? INT32_MAX / 2 : static_cast<int32_t>(count);
  const int32_t b = c <= 1 ? 1 : 1 << ivec_log2ceil32(c);
  return b < o->ncol ? b : o->ncol;
}

// C (mm × nn) -= A (mm × kk, packed by blocks of four rows: the four rows of
// one step k side by side) · B (kk × nn, leading dimension ldb). The sums of
// each 4 × 4 block are formed in a fixed order, so the result does not
// depend on the machine. bpack holds 4·kk doubles.
void gemmsub(int32_t mm, int32_t nn, int32_t kk, const double *apack, const double *b, int64_t ldb,
             double *c, int64_t ldc, double *bpack)
{
  const int32_t m4 = mm - mm % 4;
  for (int32_t j = 0; j < nn; j += 4) {
    const int32_t w = std::min(4, nn - j);
    for (int32_t k = 0; k < kk; ++k)
      for (int32_t t = 0; t < 4; ++t) bpack[4 * k + t] = t < w ? b[k + (j + t) * ldb] : 0.0;
    for (int32_t i = 0; i < m4; i += 4) {
      const double *ap = apack + static_cast<int64_t>(i) * kk;
      double s00 = 0, s10 = 0, s20 = 0, s30 = 0, s01 = 0, s11 = 0, s21 = 0, s31 = 0;
      double s02 = 0, s12 = 0, s22 = 0, s32 = 0, s03 = 0, s13 = 0, s23 = 0, s33 = 0;
      for (int32_t k = 0; k < kk; ++k) {
        const double a0 = ap[4 * k], a1 = ap[4 * k + 1], a2 = ap[4 * k + 2], a3 = ap[4 * k + 3];
        const double b0 = bpack[4 * k], b1 = bpack[4 * k + 1], b2 = bpack[4 * k + 2],
                     b3 = bpack[4 * k + 3];
        s00 += a0 * b0, s10 += a1 * b0, s20 += a2 * b0, s30 += a3 * b0;
        s01 += a0 * b1, s11 += a1 * b1, s21 += a2 * b1, s31 += a3 * b1;
        s02 += a0 * b2, s12 += a1 * b2, s22 += a2 * b2, s32 += a3 * b2;
        s03 += a0 * b3, s13 += a1 * b3, s23 += a2 * b3, s33 += a3 * b3;
      }
      const double s[4][4] = {
          {s00, s10, s20, s30}, {s01, s11, s21, s31}, {s02, s12, s22, s32}, {s03, s13, s23, s33}};
      for (int32_t t = 0; t < w; ++t) {
        double *ct = c + i + (j + t) * ldc;
        ct[0] -= s[t][0];
        ct[1] -= s[t][1];
        ct[2] -= s[t][2];
        ct[3] -= s[t][3];
      }
    }
    for (int32_t i = m4; i < mm; ++i) {
      const double *ap = apack + static_cast<int64_t>(m4) * kk + (i - m4);
      const int32_t stride = mm - m4;
      for (int32_t t = 0; t < w; ++t) {
        double sum = 0;
        for (int32_t k = 0; k < kk; ++k) sum += ap[stride * k] * bpack[4 * k + t];
        c[i + (j + t) * ldc] -= sum;
      }
    }
  }
}

// Packs rows [0, mm) of the kk columns of a (leading dimension lda) by
// blocks of four rows for gemmsub; the last rows (mm mod 4) form one block
// of their own width.
void packrows(int32_t mm, int32_t kk, const double *a, int64_t lda, double *apack)
{
  const int32_t m4 = mm - mm % 4;
  double *p = apack;
  for (int32_t i = 0; i < m4; i += 4)
    for (int32_t k = 0; k < kk; ++k)
      for (int32_t t = 0; t < 4; ++t) *p++ = a[i + t + k * lda];
  for (int32_t k = 0; k < kk; ++k)
    for (int32_t i = m4; i < mm; ++i) *p++ = a[i + k * lda];
}

void swapcolumns(double *a, int64_t lda, int32_t m, int32_t x, int32_t y)
{
  double *cx = a + x * lda, *cy = a + y * lda;
  for (int32_t i = 0; i < m; ++i) std::swap(cx[i], cy[i]);
}

// The dense block and its factorization: m rows, n columns of which the
// first ncand may be pivoted, column-major with leading dimension m.
struct denselu {
  double *a = nullptr;
  int32_t m = 0, n = 0, ncand = 0;
  int32_t *rowid = nullptr, *colid = nullptr;  // the sparse row and column at each position
  double *save = nullptr;                      // m doubles: a column before its panel updates
  double *apack = nullptr, *bpack = nullptr;   // m·kPanel and 4·kPanel doubles
  double abstol = 0;
  int32_t npiv = 0;

  double *col(int32_t j) const { return a + static_cast<int64_t>(j) * m; }

  void swaprows(int32_t x, int32_t y)
  {
    for (int32_t j = 0; j < n; ++j) std::swap(col(j)[x], col(j)[y]);
    std::swap(rowid[x], rowid[y]);
  }

  // Factors column j of the panel that starts at p0: the panel's earlier
  // columns are applied to it, then the largest entry of rows j.. is the
  // pivot. False when that entry is below the tolerance: the column is left
  // as the panel found it.
  bool factorcolumn(int32_t p0, int32_t j)
  {
    double *cj = col(j);
    std::copy(cj + p0, cj + m, save + p0);
    for (int32_t q = p0; q < j; ++q) {
      const double x = cj[q];
      if (x == 0.0) continue;
      const double *cq = col(q);
      for (int32_t i = q + 1; i < m; ++i) cj[i] -= cq[i] * x;
    }
    int32_t piv = j;
    double big = 0;
    for (int32_t i = j; i < m; ++i) {
      const double v = std::fabs(cj[i]);
      if (v > big) {
        big = v;
        piv = i;
      }
    }
    if (!(big >= abstol)) {
      std::copy(save + p0, save + m, cj + p0);
      return false;
    }
    if (piv != j) swaprows(j, piv);
    const double d = cj[j];
    for (int32_t i = j + 1; i < m; ++i) cj[i] /= d;
    return true;
  }

  // Columns p0 .. pend-1 as one panel (fewer when columns are given up);
  // returns the end of the panel.
  int32_t panel(int32_t p0)
  {
    int32_t pend = std::min({p0 + kPanel, m, ncand});
    for (int32_t j = p0; j < pend;) {
      if (factorcolumn(p0, j)) {
        ++j;
        continue;
      }
      ncand -= 1;
      swapcolumns(a, m, m, j, ncand);
      std::swap(colid[j], colid[ncand]);
      pend = std::min(pend, ncand);
    }
    return pend;
  }

  // The panel's rows of the later columns (U) and the update of the rest.
  void update(int32_t p0, int32_t pend)
  {
    const int32_t kb = pend - p0;
    if (kb == 0 || pend >= n) return;
    for (int32_t c = pend; c < n; ++c) {
      double *cc = col(c);
      for (int32_t q = p0; q < pend; ++q) {
        const double x = cc[q];
        if (x == 0.0) continue;
        const double *cq = col(q);
        for (int32_t i = q + 1; i < pend; ++i) cc[i] -= cq[i] * x;
      }
    }
    if (pend >= m) return;
    packrows(m - pend, kb, col(p0) + pend, m, apack);
    gemmsub(m - pend, n - pend, kb, apack, col(pend) + p0, m, col(pend) + pend, m, bpack);
  }
};

// The work of one panel in the units of the sparse elimination: three per
// entry of the trailing block per pivot.
uint64_t panelwork(int32_t m, int32_t n, int32_t p0, int32_t pend)
{
  uint64_t w = 0;
  for (int32_t k = p0; k < pend; ++k)
    w += 3 * static_cast<uint64_t>(m - k) * static_cast<uint64_t>(n - k) + 2;
  return w;
}

// The active rows and the columns they touch. Candidates (columns without a
// pivot) come first by increasing count, the columns of back pivots after.
struct activeset {
  int32_t na = 0, nd = 0, ncand = 0;
  int32_t *rows = nullptr, *cols = nullptr;
  int64_t nz = 0;
};

void listactive(lut *o, int32_t *mark, int32_t *rest, activeset *s)
{
  s->na = o->nrow - o->stpf - o->stpb;
  s->rows = rest;
  s->cols = rest + s->na;
  for (int32_t t = 0; t < s->na; ++t) {
    const int32_t i = o->rowperm[o->stpf + t];
    s->rows[t] = i;
    s->nz += o->uuser[i];
    for (int32_t k = o->ufirr[i]; k < o->ufirr[i] + o->uuser[i]; ++k) {
      const int32_t j = o->subj[k];
      if (mark[j]) continue;
      mark[j] = 1;
      s->cols[s->nd++] = j;
    }
  }
  int32_t *const cols = s->cols;
  std::stable_sort(cols, cols + s->nd, [o](int32_t x, int32_t y) {
    const bool cx = o->invq[x] == o->nrow, cy = o->invq[y] == o->nrow;
    if (cx != cy) return cx;
    return cx && o->uusec[x] < o->uusec[y];
  });
  while (s->ncand < s->nd && o->invq[cols[s->ncand]] == o->nrow) ++s->ncand;
  for (int32_t p = 0; p < s->nd; ++p) mark[cols[p]] = p + 1;
}

void clearmarks(const activeset &s, int32_t *mark)
{
  for (int32_t p = 0; p < s.nd; ++p) mark[s.cols[p]] = 0;
}

// Entries of the row file and the L file that a full-rank dense factor of
// s needs at most: U rows by the state-2 block rule and L columns.
int64_t fullrankbound(const lut *o, const activeset &s)
{
  int64_t need = 0;
  const int32_t piv = std::min(s.na, s.ncand);
  for (int32_t k = 0; k < piv; ++k) need += rowblock2(o, s.nd - 1 - k) + (s.na - 1 - k);
  return need;
}

// The row file once the active rows have left it: the other rows packed by
// the state-2 block rule.
int64_t packedrows(const lut *o)
{
  int64_t size = 0;
  for (int32_t t = 0; t < o->stpf; ++t) size += rowblock2(o, o->uuser[o->rowperm[t]]);
  for (int32_t t = o->nrow - o->stpb; t < o->nrow; ++t)
    size += rowblock2(o, o->uuser[o->rowperm[t]]);
  return size;
}

// Packs the rows that still have blocks to the start of the row file, in
// the order of their blocks, so that each moves down (no scratch values are
// needed: the column file's value array holds the dense block). order holds
// nrow entries.
void packrowfile(lut *o, int32_t *order)
{
  int32_t n = 0;
  for (int32_t i = 0; i < o->nrow; ++i)
    if (o->uszer[i] > 0) order[n++] = i;
  std::sort(order, order + n, [o](int32_t x, int32_t y) { return o->ufirr[x] < o->ufirr[y]; });
  int32_t pos = 0;
  for (int32_t t = 0; t < n; ++t) {
    const int32_t i = order[t], f = o->ufirr[i], c = o->uuser[i];
    for (int32_t k = 0; k < c; ++k) {
      o->valr[pos + k] = o->valr[f + k];
      o->subj[pos + k] = o->subj[f + k];
    }
    o->ufirr[i] = pos;
    o->uszer[i] = rowblock2(o, c);
    pos += o->uszer[i];
  }
  o->uendr = pos;
  lusto_clearfree(o, 1);
}

bool nonzero(const lut *o, double v) { return v != 0.0 && std::fabs(v) > o->droptol; }

// Exact entries the write-back of a factored block takes in the row file
// and the L file.
int64_t writebackneed(const lut *o, const denselu &d)
{
  int64_t need = 0;
  for (int32_t k = 0; k < d.m; ++k) {
    const bool pivot = k < d.npiv;
    const int32_t from = pivot ? k + 1 : d.npiv;
    int64_t u = 0;
    for (int32_t q = from; q < d.n; ++q) u += nonzero(o, d.col(q)[k]);
    if (!pivot || !o->dropuwhilefactor) need += rowblock2(o, u);
    if (!pivot || o->droplwhilefactor) continue;
    const double *ck = d.col(k);
    for (int32_t i = k + 1; i < d.m; ++i) need += nonzero(o, ck[i]);
  }
  return need;
}

// Appends the entries of dense row k in columns from.. as row i of the row
// file; returns their number. The room was checked.
int32_t writerow(lut *o, const denselu &d, int32_t k, int32_t from, bool keep)
{
  const int32_t i = d.rowid[k];
  int32_t count = 0;
  for (int32_t q = from; q < d.n; ++q) count += nonzero(o, d.col(q)[k]);
  o->uuser[i] = 0;
  o->uszer[i] = 0;
  if (!keep || count == 0) return count;
  const int32_t block = rowblock2(o, count);
  o->ufirr[i] = o->uendr;
  o->uszer[i] = block;
  int32_t p = o->uendr;
  for (int32_t q = from; q < d.n; ++q) {
    const double v = d.col(q)[k];
    if (!nonzero(o, v)) continue;
    o->subj[p] = d.colid[q];
    o->valr[p] = v;
    ++p;
  }
  o->uuser[i] = count;
  o->uendr += block;
  return count;
}

// Column k of the block as the L column of its pivot row; returns the
// number of its entries.
int32_t writelcolumn(lut *o, const denselu &d, int32_t k)
{
  const double *ck = d.col(k);
  int32_t count = 0;
  for (int32_t i = k + 1; i < d.m; ++i) count += nonzero(o, ck[i]);
  if (o->droplwhilefactor || count == 0) return count;
  const int32_t r = d.rowid[k];
  o->lbeg -= count;
  o->lcolbeg[r] = o->lbeg;
  o->lcolcnt[r] = count;
  o->lupds += 1;
  int32_t p = o->lbeg;
  for (int32_t i = k + 1; i < d.m; ++i) {
    if (!nonzero(o, ck[i])) continue;
    o->subj[p] = d.rowid[i];
    o->valr[p] = -ck[i];
    ++p;
  }
  return count;
}

// The pivots of the factored block become forward pivots in their order;
// the unpivoted rows keep their remaining entries as active rows.
void writeback(lut *o, const denselu &d)
{
  for (int32_t k = 0; k < d.npiv; ++k) {
    const int32_t r = d.rowid[k], c = d.colid[k];
    const int32_t nl = writelcolumn(o, d, k);
    const int32_t nu = writerow(o, d, k, k + 1, !o->dropuwhilefactor);
    o->nzl += nl;
    o->nzu += nu;
    o->stats.markowitz += static_cast<double>(nl) * static_cast<double>(nu);
    lupiv_place(o, d.col(k)[k], r, c, 1);
  }
  for (int32_t k = d.npiv; k < d.m; ++k) writerow(o, d, k, d.npiv, true);
  sysenv_assert(o->env, SRC, __LINE__, o->uendr <= o->lbeg);
}

bool maygrow(const lut *o)
{
  return o->growwhilefactor && !o->droplwhilefactor && !o->dropuwhilefactor;
}

// Storage of at least `valc` entries in the column file's value array and
// `rows` free entries between the row file and the L file, growing where
// allowed. keep entries of the value array survive a growth.
bool makeroom(lut *o, int64_t valc, int64_t rows, int64_t keep)
{
  const int64_t gap = static_cast<int64_t>(o->lbeg) - o->uendr;
  const int64_t need = std::max(valc - o->wsze, rows - gap);
  if (need <= 0) return true;
  if (!maygrow(o)) return false;
  const int32_t uendc = o->uendc;
  o->uendc = static_cast<int32_t>(keep);
  const bool grown = lusto_grow(o, need) == LU_RES_OK;
  o->uendc = uendc;
  return grown;
}

// Where growth is allowed, the column file that finishing builds from the
// row file (every row, by the state-3 block rule) fits below the L file
// with an eighth of the storage to spare, as the elimination leaves it:
// column replacements need that room. count holds ncol zeros (zero again on
// return).
void roomforfinish(lut *o, int32_t *count)
{
  if (!maygrow(o)) return;
  for (int32_t i = 0; i < o->nrow; ++i)
    for (int32_t k = o->ufirr[i]; k < o->ufirr[i] + o->uuser[i]; ++k) count[o->subj[k]] += 1;
  int64_t cols = 0;
  for (int32_t j = 0; j < o->ncol; ++j) {
    cols += lusto_colsize3(o, count[j]);
    count[j] = 0;
  }
  const int64_t short_ = std::max<int64_t>(o->uendr, cols) + o->wsze / 8 - o->lbeg;
  if (short_ > 0) lusto_grow(o, short_);
}

}  // namespace

bool ludense_wanted(const lut *o, double pivotwork)
{
  const int32_t na = o->nrow - o->stpf - o->stpb, nc = o->ncol - o->stpf - o->stpb;
  if (o->pivotrule != 1 || na < kDenseMinRows || nc < 1) return false;
  int32_t rmin = INT32_MAX, cmin = INT32_MAX;
  int64_t nz = 0;
  for (int32_t t = o->stpf; t < o->nrow - o->stpb; ++t) {
    const int32_t c = o->uuser[o->rowperm[t]];
    nz += c;
    if (c > 0) rmin = std::min(rmin, c);
  }
  const double cells = static_cast<double>(na) * nc;
  if (static_cast<double>(nz) >= kDenseShare * cells) return true;
  for (int32_t j = 0; j < o->ncol; ++j)
    if (o->invq[j] == o->nrow && o->uusec[j] > 0) cmin = std::min(cmin, o->uusec[j]);
  if (rmin == INT32_MAX || cmin == INT32_MAX) return false;
  // The next pivot costs the sparse elimination at least its Markowitz
  // count, which the shortest active row and column bound from below.
  const double next = std::max(pivotwork, kEntryCharge * (rmin - 1.0) * (cmin - 1.0));
  return kSparseUnit * next >= kEntryCharge * cells;
}

int32_t ludense_factor(lut *o, int32_t *mark, int64_t restlen, int32_t *rest, int64_t scratchlen,
                       int32_t *scratch, int64_t dlen, double *dwork, bigint *pollmark, bool *taken)
{
  *taken = false;
  sysenv_assert(o->env, SRC, __LINE__,
                restlen >= static_cast<int64_t>(o->nrow) + o->ncol && scratchlen >= o->nrow &&
                    dlen >= o->nrow);
  activeset s;
  listactive(o, mark, rest, &s);
  const int64_t cells = static_cast<int64_t>(s.na) * s.nd;
  const int64_t valcneed = cells + static_cast<int64_t>(s.na) * kPanel + 4 * kPanel;
  // The block (with the packed panel) in the column file's value array and
  // room for the factor behind the packed rows: at most its full-rank bound
  // where the storage cannot grow, exactly what the factor takes (found
  // once it is computed) where it can.
  const bool dense = s.ncand > 0;
  const int64_t rows = maygrow(o) ? 0 : packedrows(o) - o->uendr + fullrankbound(o, s);
  const bool counting = lusto_countingonly(o);
  if (!dense || counting || !makeroom(o, valcneed, rows, o->uendc)) {
    clearmarks(s, mark);
    if (!dense || maygrow(o)) return LU_RES_OK;
    // Where the storage cannot grow, the run ends for a restart whose
    // storage holds the block (ludat_getneededcapacity adds the size of the
    // part not yet factored): at once when the run only counts, else once
    // the block is filled enough to pay for the restart.
    if (!counting && static_cast<double>(s.nz) < kDenseShare * static_cast<double>(cells))
      return LU_RES_OK;
    o->factormode = 0;
    o->resizeflag = 1;
    return LU_RES_STORAGE;
  }
  *taken = true;
  o->stats.densedim = s.na;
  o->stats.denseentries = s.nz;

  systimert t0;
  lu_tick(o, &t0);
  double *a = o->valc;
  std::fill(a, a + cells, 0.0);
  for (int32_t t = 0; t < s.na; ++t) {
    const int32_t i = s.rows[t];
    for (int32_t k = o->ufirr[i]; k < o->ufirr[i] + o->uuser[i]; ++k)
      a[t + static_cast<int64_t>(mark[o->subj[k]] - 1) * s.na] = o->valr[k];
    o->uuser[i] = 0;
    o->uszer[i] = 0;
  }
  clearmarks(s, mark);
  packrowfile(o, scratch);
  // The column file of the active part is given up; a rank-deficient end
  // builds it again.
  o->uendc = 0;
  lusto_clearfree(o, 0);
  lu_charge(o, LUW_FACTORPIVOT, static_cast<uint64_t>(cells + s.nz), &t0);

  denselu d;
  d.a = a;
  d.m = s.na;
  d.n = s.nd;
  d.ncand = s.ncand;
  d.rowid = s.rows;
  d.colid = s.cols;
  d.save = dwork;
  d.apack = a + cells;
  d.bpack = d.apack + static_cast<int64_t>(s.na) * kPanel;
  d.abstol = o->abspivtol;
  int32_t res = LU_RES_OK;
  for (int32_t p0 = 0; p0 < std::min(d.m, d.ncand);) {
    lu_tick(o, &t0);
    const int32_t pend = d.panel(p0);
    d.update(p0, pend);
    d.npiv = pend;
    lu_charge(o, LUW_FACTORPIVOT, panelwork(d.m, d.n, p0, pend), &t0);
    p0 = pend;
    res = lufac_poll(o, pollmark, o->stpf + o->stpb + d.npiv);
    if (res != LU_RES_OK) return res;
  }

  lu_tick(o, &t0);
  const int64_t need = writebackneed(o, d);
  if (!makeroom(o, 0, need, cells)) {
    o->factormode = 0;
    o->resizeflag = 1;
    return LU_RES_STORAGE;
  }
  // A growth moved the block.
  d.a = o->valc;
  writeback(o, d);
  roomforfinish(o, mark);
  lu_charge(o, LUW_FACTORPIVOT, static_cast<uint64_t>(need), &t0);
  if (o->stpf + o->stpb < o->nrow) {
    int64_t w = 0;
    res = lusto_buildcols(SRC, __LINE__, o, &w);
  }
  return res;
}
