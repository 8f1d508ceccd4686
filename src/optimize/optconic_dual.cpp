// Conic dual of a front end problem and the map of its solution back.
// Primal: min c'x + cfix, blc <= Ax <= buc, blx <= x <= bux, x in cones.
// Dual (solved as a minimization): the row, bound and cone multipliers are
// the dual's columns, A' times them equals c, and the dual objective is the
// negated primal dual objective.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "cpub/sysenv.h"
#include "optimize/optconic_dual.h"
#include "prslv/afcoco.h"
#include "zolma.h"

namespace {

// Zeroed array of n elements. A null result alone is not a failure: n <= 0 gives null and leaves
// ok as it was. Since ok only ever goes from true to false, a long run of calls can share one flag
// and be tested once at the end.
template <class T>
T *alloc(sysenvt *env, int64_t n, bool *ok)
{
  if (n <= 0) return nullptr;
  T *p = SYSENV_CALLOC(env, static_cast<size_t>(n), T);
  if (!p) *ok = false;
  return p;
}

// Swaps each domain for its dual domain; the two quadratic ones are their own dual. The zero
// domain becomes free, but a free entry is not accepted as input and trips the assertion, so
// callers must pass problems without free entries.
int32_t dualcode(sysenvt *env, uint32_t code)
{
  switch (code) {
  case AFCOCO_TYPE_ZERO: return AFCOCO_TYPE_FREE;
  case AFCOCO_TYPE_PINFNORM: return AFCOCO_TYPE_DINFNORM;
  case AFCOCO_TYPE_DINFNORM: return AFCOCO_TYPE_PINFNORM;
  case AFCOCO_TYPE_QUAD: return AFCOCO_TYPE_QUAD;
  case AFCOCO_TYPE_RQUAD: return AFCOCO_TYPE_RQUAD;
  case AFCOCO_TYPE_PEXP: return AFCOCO_TYPE_DEXP;
  case AFCOCO_TYPE_DEXP: return AFCOCO_TYPE_PEXP;
  case AFCOCO_TYPE_PPOW: return AFCOCO_TYPE_DPOW;
  case AFCOCO_TYPE_DPOW: return AFCOCO_TYPE_PPOW;
  case AFCOCO_TYPE_PGM: return AFCOCO_TYPE_DGM;
  case AFCOCO_TYPE_DGM: return AFCOCO_TYPE_PGM;
  case AFCOCO_TYPE_RESERVED0:
  case AFCOCO_TYPE_RESERVED1:
  case AFCOCO_TYPE_FREE: SYSENV_ASSERT(env, false); return -1;
  default: sysenv_fatal(env, __FILE__, __LINE__, "acc type: %d\n", static_cast<int32_t>(code));
  }
}

// A ranged key answers true to both tests and a fixed key to neither, so fixed bounds need their
// own branch wherever these two are used.
bool haslower(int32_t bk) { return bk == ZLM_BK_LO || bk == ZLM_BK_RA; }
bool hasupper(int32_t bk) { return bk == ZLM_BK_UP || bk == ZLM_BK_RA; }

// Appends dual columns one after another to the arrays of d, which must already be large enough:
// nothing here checks capacity. The calls go open, then add for each entry, then close, with one
// column open at a time, because d->nnz is the single write position for all of them.
struct builder {
  optconic_dualt *d;
  int32_t col = 0;
  // Both bound values are 0 for every column, so the key alone tells the cases apart: ZLM_BK_LO
  // means nonnegative, ZLM_BK_FR free and ZLM_BK_FX pinned at zero.
  void open(double obj, int32_t bk)
  {
    // Start and end begin equal, so a column that gets no entries is a valid empty one.
    d->aptrb[col] = d->aptre[col] = d->nnz;
    d->c[col] = obj;
    d->bkx[col] = bk;
    d->blx[col] = 0.0;
    d->bux[col] = 0.0;
  }
  void add(int32_t row, double v)
  {
    d->asub[d->nnz] = row;
    d->aval[d->nnz++] = v;
    d->aptre[col] = d->nnz;
  }
  // Gives the index of the finished column, which the caller stores in the maps that
  // optconic_mapdual reads later.
  int32_t close() { return col++; }
};

}  // namespace

// Transposes A into rows, counts columns and entries exactly, allocates everything, then writes
// the columns in a fixed order: rows, upper sides of ranged rows, bounds, cone members. The
// counting part and the writing part must agree case by case, since the arrays have no slack.
int32_t optconic_builddual(sysenvt *env, mathenvt *mathenv, const optconic_probview *p,
                           optconic_dualt *d)
{
  // Cleared before anything can fail, so optconic_freedual finds null for whatever was not
  // allocated.
  std::memset(d, 0, sizeof(*d));
  d->env = env;
  // A problem without cones still has to bring a cone list, with count 0.
  SYSENV_ASSERT(env, p->cones != nullptr);
  const int32_t m = p->m, n = p->n;
  int64_t nnz = 0, ranged = 0, bounds = 0, conedim = 0;
  bool ok = true;
  // Rows of A from its columns.
  int64_t *rowstart = alloc<int64_t>(env, m + 1, &ok);
  if (!ok) return 1;
  // Counts go one slot up, so that the running sum turns them into row starts. Rows with 2, 0 and
  // 3 entries give 0,2,0,3 and then 0,2,2,5: row 2 occupies positions 2 to 4 and the last value is
  // the entry total.
  for (int32_t j = 0; j < n; ++j)
    for (int64_t k = p->aptrb[j]; k < p->aptre[j]; ++k) ++rowstart[p->asub[k] + 1];
  for (int32_t i = 0; i < m; ++i) rowstart[i + 1] += rowstart[i];
  nnz = rowstart[m];
  int32_t *rowcols = alloc<int32_t>(env, nnz, &ok);
  double *rowvals = alloc<double>(env, nnz, &ok);
  int64_t *fill = alloc<int64_t>(env, m, &ok);
  if (ok) {
    // The write cursors are a copy because rowstart itself is needed again when the columns are
    // written. Scanning j upwards leaves the column indices of each row in ascending order.
    std::copy(rowstart, rowstart + m, fill);
    for (int32_t j = 0; j < n; ++j)
      for (int64_t k = p->aptrb[j]; k < p->aptre[j]; ++k) {
        const int64_t at = fill[p->asub[k]]++;
        rowcols[at] = j;
        rowvals[at] = p->aval[k];
      }
  }
  // A ranged row is written twice, once per side, so its entries count twice.
  int64_t entries = nnz;
  for (int32_t i = 0; i < m; ++i)
    if (p->bkc[i] == ZLM_BK_RA) {
      ++ranged;
      entries += rowstart[i + 1] - rowstart[i];
    }
  // A ranged column adds 2, a column with one bound or a fixed one adds 1, a free one 0. Each of
  // these dual columns has exactly one entry, as has each cone member column, hence the same sums
  // serve for entries and cols.
  for (int32_t j = 0; j < n; ++j)
    bounds += (haslower(p->bkx[j]) ? 1 : 0) + (hasupper(p->bkx[j]) ? 1 : 0) +
              (p->bkx[j] == ZLM_BK_FX ? 1 : 0);
  for (int64_t k = 0; k < p->cones->count; ++k) conedim += p->cones->dim[k];
  entries += bounds + conedim;
  const int64_t cols = m + ranged + bounds + conedim;
  // Column indices are stored as int32_t in the maps and in d->n, so the 64-bit total has to fit.
  SYSENV_ASSERT(env, cols <= INT32_MAX);

  d->m = n;
  d->n = static_cast<int32_t>(cols);
  // The dual is a minimization of the negated objective, so the constant changes sign with it.
  d->cfix = -p->cfix;
  d->c = alloc<double>(env, cols, &ok);
  d->aptrb = alloc<int64_t>(env, cols, &ok);
  d->aptre = alloc<int64_t>(env, cols, &ok);
  d->asub = alloc<int32_t>(env, entries, &ok);
  d->aval = alloc<double>(env, entries, &ok);
  d->bkx = alloc<int32_t>(env, cols, &ok);
  d->blx = alloc<double>(env, cols, &ok);
  d->bux = alloc<double>(env, cols, &ok);
  d->bkc = alloc<int32_t>(env, n, &ok);
  d->blc = alloc<double>(env, n, &ok);
  d->buc = alloc<double>(env, n, &ok);
  d->rowcol = alloc<int32_t>(env, m, &ok);
  d->rangecol = alloc<int32_t>(env, m, &ok);
  d->lowcol = alloc<int32_t>(env, n, &ok);
  d->upcol = alloc<int32_t>(env, n, &ok);
  d->fixcol = alloc<int32_t>(env, n, &ok);
  d->skc = alloc<int32_t>(env, n, &ok);
  d->xc = alloc<double>(env, n, &ok);
  d->y = alloc<double>(env, n, &ok);
  d->slc = alloc<double>(env, n, &ok);
  d->suc = alloc<double>(env, n, &ok);
  d->skx = alloc<int32_t>(env, cols, &ok);
  d->xx = alloc<double>(env, cols, &ok);
  d->slx = alloc<double>(env, cols, &ok);
  d->sux = alloc<double>(env, cols, &ok);
  d->conesta = alloc<int32_t>(env, conedim, &ok);
  d->conestaptr = alloc<int64_t>(env, p->cones->count, &ok);
  d->conedualptr = alloc<int64_t>(env, p->cones->count, &ok);
  d->conedual = alloc<double>(env, conedim, &ok);
  // The cone list is created only after all the arrays succeeded; ok then covers both kinds of
  // shortage.
  if (ok) {
    d->cones = afcoco_create(env, mathenv, cols, p->cones->count, conedim);
    ok = d->cones != nullptr;
  }
  if (ok) {
    builder b{d};
    // Writes row i of A, scaled by sign, into the column that is currently open.
    auto rowcolumn = [&](int32_t i, double sign) {
      for (int64_t k = rowstart[i]; k < rowstart[i + 1]; ++k) b.add(rowcols[k], sign * rowvals[k]);
    };
    for (int32_t i = 0; i < m; ++i) {
      // With a one-sided multiplier the cost is minus the lower or plus the upper bound. For
      // example, x0 + 2 x1 >= 3 becomes a nonnegative column with cost -3 and entries 1 and 2,
      // while x0 + 2 x1 <= 3 has cost 3 and entries -1 and -2.
      switch (p->bkc[i]) {
      case ZLM_BK_LO:
      case ZLM_BK_RA: b.open(-p->blc[i], ZLM_BK_LO); rowcolumn(i, 1.0); break;
      case ZLM_BK_UP: b.open(p->buc[i], ZLM_BK_LO); rowcolumn(i, -1.0); break;
      // One free multiplier covers both signs. The mean of the two bounds equals either one when
      // they agree: 5 and 5 give a cost of -5.
      case ZLM_BK_FX: b.open(-(p->blc[i] + p->buc[i]) / 2, ZLM_BK_FR); rowcolumn(i, 1.0); break;
      // A free row keeps a column pinned at zero. It adds nothing to the dual, but
      // optconic_mapdual needs its entries to compute the activity of the row.
      default: b.open(0.0, ZLM_BK_FX); rowcolumn(i, 1.0); break;
      }
      d->rowcol[i] = b.close();
      d->rangecol[i] = -1;
    }
    // Upper sides come in a loop of their own, which keeps the first m dual columns in row order,
    // one per row.
    for (int32_t i = 0; i < m; ++i)
      if (p->bkc[i] == ZLM_BK_RA) {
        b.open(p->buc[i], ZLM_BK_LO);
        rowcolumn(i, -1.0);
        d->rangecol[i] = b.close();
      }
    // For 1 <= x <= 4 this writes two nonnegative columns, one with cost -1 and entry 1, one with
    // cost 4 and entry -1. A free column writes nothing and keeps -1 in all three maps.
    for (int32_t j = 0; j < n; ++j) {
      d->lowcol[j] = d->upcol[j] = d->fixcol[j] = -1;
      const int32_t bk = p->bkx[j];
      if (haslower(bk)) {
        b.open(-p->blx[j], ZLM_BK_LO);
        b.add(j, 1.0);
        d->lowcol[j] = b.close();
      }
      if (hasupper(bk)) {
        b.open(p->bux[j], ZLM_BK_LO);
        b.add(j, -1.0);
        d->upcol[j] = b.close();
      }
      if (bk == ZLM_BK_FX) {
        b.open(-(p->blx[j] + p->bux[j]) / 2, ZLM_BK_FR);
        b.add(j, 1.0);
        d->fixcol[j] = b.close();
      }
    }
    // From here on the columns are contiguous and follow the cone and member order, so this one
    // index is enough for optconic_mapdual to find them.
    d->conecol = b.col;
    int64_t sta = 0;
    for (int64_t k = 0; k < p->cones->count && ok; ++k) {
      const int64_t *mem = afcoco_getfrows(p->cones, k);
      const int64_t dim = p->cones->dim[k];
      const int32_t first = b.col;
      // The members are free columns because the cone entry appended below is what restricts them.
      // They must be consecutive, as the entry is given as a range starting at first.
      for (int64_t t = 0; t < dim; ++t) {
        b.open(0.0, ZLM_BK_FR);
        b.add(static_cast<int32_t>(mem[t]), 1.0);
        b.close();
      }
      const uint32_t code = p->cones->type[k];
      const int32_t dcode = dualcode(env, code);
      afcocovect *w = nullptr;
      // Only the power domains carry weights; the dual entry gets a vector of its own with the
      // same values.
      if (code == AFCOCO_TYPE_PPOW || code == AFCOCO_TYPE_DPOW) {
        const afcocovect *pw = p->cones->weights[k];
        w = afcoco_newvec(d->cones, pw->n, pw->values);
        if (!w) {
          ok = false;
          break;
        }
      }
      afcoco_appendrange(d->cones, dcode, dim, w, first);
      // Statuses and member duals use the same offsets, the running sum of the dimensions. Cones
      // of dimension 3 and 2 start at 0 and 3.
      d->conestaptr[k] = sta;
      d->conedualptr[k] = sta;
      sta += dim;
    }
    // Each dual row says that the multipliers weighted by column k of the constraints add up to
    // c_k. A null c counts as all zeros.
    for (int32_t k = 0; k < n; ++k) {
      d->bkc[k] = ZLM_BK_FX;
      d->blc[k] = d->buc[k] = p->c ? p->c[k] : 0.0;
    }
  }
  // The work arrays are released on success and failure alike; only d keeps its memory.
  if (rowstart) SYSENV_FREE(env, rowstart);
  if (rowcols) SYSENV_FREE(env, rowcols);
  if (rowvals) SYSENV_FREE(env, rowvals);
  if (fill) SYSENV_FREE(env, fill);
  return ok ? 0 : 1;
}

// Turns the solution held in d into one of p. The record d must have been built from this same p,
// because the bound keys of p decide which map entries are read and an absent one is -1. The
// arrays of out are written without null tests.
void optconic_mapdual(const optconic_probview *p, const optconic_dualt *d,
                      const optconic_solview *out)
{
  // Primal and dual trade places in the statuses. Codes without a primal or dual side, and those
  // not listed, pass through unchanged.
  int32_t prosta = d->prosta;
  if (prosta == ZLM_PRO_STA_PRIM_INFEAS)
    prosta = ZLM_PRO_STA_DUAL_INFEAS;
  else if (prosta == ZLM_PRO_STA_DUAL_INFEAS)
    prosta = ZLM_PRO_STA_PRIM_INFEAS;
  int32_t solsta = d->solsta;
  switch (solsta) {
  case ZLM_SOL_STA_PRIM_FEAS: solsta = ZLM_SOL_STA_DUAL_FEAS; break;
  case ZLM_SOL_STA_DUAL_FEAS: solsta = ZLM_SOL_STA_PRIM_FEAS; break;
  case ZLM_SOL_STA_PRIM_INFEAS_CER: solsta = ZLM_SOL_STA_DUAL_INFEAS_CER; break;
  case ZLM_SOL_STA_DUAL_INFEAS_CER: solsta = ZLM_SOL_STA_PRIM_INFEAS_CER; break;
  case ZLM_SOL_STA_PRIM_ILLPOSED_CER: solsta = ZLM_SOL_STA_DUAL_ILLPOSED_CER; break;
  case ZLM_SOL_STA_DUAL_ILLPOSED_CER: solsta = ZLM_SOL_STA_PRIM_ILLPOSED_CER; break;
  default: break;
  }
  *out->prosta = prosta;
  *out->solsta = solsta;
  // A multiplier resting on its lower bound of zero means that side of the primal bound is not
  // active, which the callers report as ZLM_SK_SUPBAS.
  auto atlow = [d](int32_t j) { return d->skx[j] == ZLM_SK_LOW; };
  // Row i's activity a_i x with x = -y': the row column holds a_i (negated
  // for an upper-bounded row), so the activity is -+ (column . y'). This is
  // exact also where the dual's reduced costs of a fixed column are not.
  auto columndot = [d](int32_t j) {
    double dot = 0.0;
    for (int64_t k = d->aptrb[j]; k < d->aptre[j]; ++k) dot += d->aval[k] * d->y[d->asub[k]];
    return dot;
  };

  for (int32_t i = 0; i < p->m; ++i) {
    const int32_t j = d->rowcol[i];
    double slc = 0.0, suc = 0.0;
    switch (p->bkc[i]) {
    case ZLM_BK_UP:
      out->skc[i] = atlow(j) ? ZLM_SK_SUPBAS : ZLM_SK_UPR;
      out->xc[i] = columndot(j);
      suc = d->xx[j];
      break;
    // The free multiplier is split by sign into two nonnegative parts: -2 gives slc 0, suc 2 and y
    // -2.
    case ZLM_BK_FX: {
      out->skc[i] = ZLM_SK_FIX;
      out->xc[i] = -columndot(j);
      const double v = d->xx[j];
      slc = std::max(v, 0.0);
      suc = std::max(-v, 0.0);
      break;
    }
    // The multiplier is pinned at zero, so slc, suc and y stay 0 and only the activity is of
    // interest.
    case ZLM_BK_FR:
      out->skc[i] = ZLM_SK_SUPBAS;
      out->xc[i] = -columndot(j);
      break;
    default:
      out->skc[i] = atlow(j) ? ZLM_SK_SUPBAS : ZLM_SK_LOW;
      out->xc[i] = -columndot(j);
      slc = d->xx[j];
      if (p->bkc[i] == ZLM_BK_RA) {
        const int32_t j2 = d->rangecol[i];
        out->skc[i] = atlow(j2) ? ZLM_SK_SUPBAS : ZLM_SK_UPR;
        suc = d->xx[j2];
      }
    }
    out->slc[i] = slc;
    out->suc[i] = suc;
    // Holds for every kind of row, since a side without a multiplier has left its part at 0.
    out->y[i] = slc - suc;
  }

  for (int32_t k = 0; k < p->n; ++k) {
    // The primal columns are the dual's row multipliers with the sign reversed, the same x that
    // the row activities above use.
    out->xx[k] = -d->y[k];
    out->slx[k] = out->sux[k] = 0.0;
    out->skx[k] = ZLM_SK_UNK;
    const int32_t bk = p->bkx[k];
    if (haslower(bk)) {
      out->skx[k] = atlow(d->lowcol[k]) ? ZLM_SK_SUPBAS : ZLM_SK_LOW;
      out->slx[k] = d->xx[d->lowcol[k]];
    }
    if (hasupper(bk)) {
      out->skx[k] = atlow(d->upcol[k]) ? ZLM_SK_SUPBAS : ZLM_SK_UPR;
      out->sux[k] = d->xx[d->upcol[k]];
    }
    // Same split by sign as for an equality row; a fixed column has neither lowcol nor upcol.
    if (bk == ZLM_BK_FX) {
      out->skx[k] = ZLM_SK_FIX;
      const double v = d->xx[d->fixcol[k]];
      out->slx[k] = std::max(v, 0.0);
      out->sux[k] = std::max(-v, 0.0);
    } else if (bk == ZLM_BK_FR) {
      out->skx[k] = ZLM_SK_SUPBAS;
    }
  }

  // Walks the cone columns in the order in which they were built. Reading uses this running index,
  // while writing uses the caller's own offsets, which may differ.
  int64_t col = d->conecol;
  for (int64_t i = 0; i < p->cones->count; ++i) {
    const int64_t dim = p->cones->dim[i];
    for (int64_t t = 0; t < dim; ++t) out->conedual[out->conedualptr[i] + t] = d->xx[col + t];
    col += dim;
    // A zero entry gets a status for each of its members, so the caller's conesta needs dim slots
    // there. Other entries get one status, at their first slot.
    if (p->cones->type[i] == AFCOCO_TYPE_ZERO) {
      for (int64_t t = 0; t < dim; ++t) out->conesta[out->conestaptr[i] + t] = 8;
    } else {
      const int32_t s = d->conesta[d->conestaptr[i]];
      // Codes 7 and 8 trade places along with the two sides, 9 and 10 stay as they are, and
      // everything else becomes 0.
      out->conesta[out->conestaptr[i]] = s == 7 ? 8 : s == 8 ? 7 : (s == 9 || s == 10) ? s : 0;
    }
  }
}

// Works on a finished, partly filled or all-zero record. The record is zero afterwards, so a
// second call finds only nulls and frees nothing.
void optconic_freedual(optconic_dualt *d)
{
  sysenvt *env = d->env;
  // Every array that optconic_builddual allocates must be listed here; a new field in the record
  // needs a line in this list too.
  for (void *q : {static_cast<void *>(d->c), static_cast<void *>(d->aptrb),
                  static_cast<void *>(d->aptre), static_cast<void *>(d->asub),
                  static_cast<void *>(d->aval), static_cast<void *>(d->bkc),
                  static_cast<void *>(d->blc), static_cast<void *>(d->buc),
                  static_cast<void *>(d->bkx), static_cast<void *>(d->blx),
                  static_cast<void *>(d->bux), static_cast<void *>(d->rowcol),
                  static_cast<void *>(d->rangecol), static_cast<void *>(d->lowcol),
                  static_cast<void *>(d->upcol), static_cast<void *>(d->fixcol),
                  static_cast<void *>(d->skc), static_cast<void *>(d->skx),
                  static_cast<void *>(d->conesta), static_cast<void *>(d->conestaptr),
                  static_cast<void *>(d->conedualptr), static_cast<void *>(d->xc),
                  static_cast<void *>(d->xx), static_cast<void *>(d->y),
                  static_cast<void *>(d->conedual), static_cast<void *>(d->slc),
                  static_cast<void *>(d->suc), static_cast<void *>(d->slx),
                  static_cast<void *>(d->sux)})
    if (q) SYSENV_FREE(env, q);
  if (d->cones) afcoco_free(&d->cones);
  std::memset(d, 0, sizeof(*d));
}
