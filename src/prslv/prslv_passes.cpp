// The passes of the initial pass and the main loop under one call form.
#include "prslv/prslv_passes.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "cpub/bufenv.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/foldlo.h"
#include "prslv/foldpart.h"

#include "prslv/checkcon.h"
#include "prslv/prslv_acc.h"
#include "prslv/prslv_colpass.h"
#include "prslv/prslv_dupcon.h"
#include "prslv/prslv_dupvar.h"
#include "prslv/prslv_improve.h"
#include "prslv/prslv_lindep.h"

int32_t prslv_pass_improve_bounds(const prslv_settings *settings, int32_t relax_mode, prslv *p,
                                  prslv_sol *sol, prslv_stats *stats, prslv_work *work,
                                  spmatt *acolt, stkbuft *stkbuf, void *, prslv_progressfunc)
{
  return prslv_improve_bounds(settings, relax_mode, p, sol, stats, work, acolt, stkbuf);
}

int32_t prslv_pass_column(PRSLV_PASS_ARGS)
{
  return prslv_column_pass(settings, p, sol, stats, work, acolt, stkbuf);
}

int32_t prslv_pass_check_acc(PRSLV_PASS_ARGS)
{
  return prslv_check_acc(settings, p, sol, stats, work, acolt, stkbuf);
}

int32_t prslv_pass_dupcon(PRSLV_PASS_ARGS)
{
  return prslv_dupcon(settings, p, sol, stats, work, acolt, stkbuf);
}

int32_t prslv_pass_dupvar(PRSLV_PASS_ARGS)
{
  return prslv_dupvar(settings, p, sol, stats, work, acolt, nullptr, nullptr, nullptr, stkbuf);
}

int32_t prslv_pass_dupvar_groups(PRSLV_PASS_ARGS, int32_t *ngroups, int32_t *heads, int32_t *link)
{
  return prslv_dupvar(settings, p, sol, stats, work, acolt, ngroups, heads, link, stkbuf);
}

int32_t prslv_pass_lindep(PRSLV_PASS_ARGS)
{
  if (settings->lindep_new)
    return prslv_lindep_glu(settings, p, sol, stats, work, acolt, handle, fn);
  return prslv_lindep(settings, p, sol, stats, work, acolt, stkbuf, handle, fn);
}

// Whether the reduced problem folds: its standard form (kept rows as
// equalities, kept columns, a slack column −1 costing the row's dual shift
// for every inequality row, fixed columns moved into the right-hand side)
// handed to the folding record with the fold-factor limit in force. 0, or
// 1 out of space.
int32_t prslv_pass_fold_check(const prslv_settings *, prslv *p, prslv_stats *, prslv_work *,
                              int32_t *found)
{
  *found = 0;
  // The check's copy of the problem and its refinement arrays take the
  // scratch blocks that the passes before left in the buffer pool, and give
  // them back for the passes after: neither adds the other's size to the
  // peak, and none of them touches fresh pages.
  foldpoolscope scope(p->bufenv1);
  const int32_t m = p->numcon, n = p->numvar;
  std::vector<int32_t> row(m, -1);
  std::vector<double> rhs;
  int32_t kept = 0, slacks = 0;
  for (int32_t i = 0; i < m; ++i) {
    if (p->bkc[i] == BK_FR) continue;
    row[i] = kept++;
    rhs.push_back(p->bkc[i] == BK_FX ? p->blc[i] : 0.0);
    slacks += p->bkc[i] != BK_FX;
  }
  const spmatt *a = p->a;
  // Without free rows a column that is not fixed brings all its entries.
  const bool allrows = kept == m;
  int64_t nz = slacks;
  for (int32_t j = 0; j < n; ++j) {
    if (allrows && p->bkx[j] != BK_FX) {
      nz += a->end[j] - a->begin[j];
      continue;
    }
    for (int64_t k = a->begin[j]; k < a->end[j]; ++k) {
      const int32_t r = row[a->index[k]];
      if (r < 0) continue;
      if (p->bkx[j] == BK_FX)
        rhs[r] -= a->value[k] * p->blx[j];
      else
        ++nz;
    }
  }
  foldlot *f = foldlo_create(p->sysenv, p->mathenv, kept, n + slacks, nz);
  if (!f) return 1;
  foldlo_putintparam(f, FOLDLO_IPAR_IGNORE_FACTOR_LIMIT, 0);
  foldlo_putintparam(f, FOLDLO_IPAR_MIRROR_UPPER, 0);
  foldlo_putintparam(f, FOLDLO_IPAR_ANALYZE, 0);
  foldlo_putintparam(f, FOLDLO_IPAR_DISCARD, 1);
  constexpr double inf = std::numeric_limits<double>::infinity();
  int32_t r = 0;
  for (int32_t i = 0; i < kept && r == 0; ++i) r = foldlo_addrow(f, rhs[i]);
  std::vector<int32_t> sub;
  std::vector<double> val;
  // Without free rows every row keeps its number: the columns go in as
  // they are stored.
  for (int32_t j = 0; j < n && r == 0; ++j) {
    if (p->bkx[j] == BK_FX) continue;
    const double lo = prslv_haslower(p->bkx[j]) ? p->blx[j] : -inf,
                 up = prslv_hasupper(p->bkx[j]) ? p->bux[j] : inf;
    if (allrows) {
      const int64_t b = a->begin[j];
      r = foldlo_addcol(f, p->cx[j], static_cast<int32_t>(a->end[j] - b), a->index + b,
                        a->value + b, lo, up);
      continue;
    }
    sub.clear();
    val.clear();
    for (int64_t k = a->begin[j]; k < a->end[j]; ++k) {
      if (row[a->index[k]] < 0) continue;
      sub.push_back(row[a->index[k]]);
      val.push_back(a->value[k]);
    }
    r = foldlo_addcol(f, p->cx[j], static_cast<int32_t>(sub.size()), sub.data(), val.data(), lo,
                      up);
  }
  const double minus1 = -1.0;
  for (int32_t i = 0; i < m && r == 0; ++i) {
    if (row[i] < 0 || p->bkc[i] == BK_FX) continue;
    r = foldlo_addcol(f, p->cc ? p->cc[i] : 0.0, 1, &row[i], &minus1,
                      prslv_haslower(p->bkc[i]) ? p->blc[i] : -inf,
                      prslv_hasupper(p->bkc[i]) ? p->buc[i] : inf);
  }
  if (r == 0) r = foldlo_run(f, found);
  foldlo_free(&f);
  // The blocks larger than one double per constraint or variable, the size
  // of the largest arrays the next passes take, are the check's own (its
  // copy of the matrix): they go back to the system.
  bufenv_trim(p->bufenv1, size_t{16} * static_cast<size_t>(std::max(m, n) + 1));
  if (r > 1) sysenv_fatal(p->sysenv, __FILE__, __LINE__, "line: %d foldlo_resp: %d\n", __LINE__, r);
  return r;
}
