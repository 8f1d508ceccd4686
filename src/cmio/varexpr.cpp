// Aggregation, merging and definition records of variables, and the
// substitution of an aggregated variable in the rows and the objective.
#include "cmio/include/varexpr.h"

#include <cmath>
#include <new>

#include "cmio/include/miorel.h"
#include "cmio/include/presolve.h"

namespace {

// Compares sign classes, with zero as a class of its own: 2 and 5 match, 0 and 5 do not.
bool samesign(double a, double b) { return (a > 0.0) == (b > 0.0) && (a < 0.0) == (b < 0.0); }

// Sets flags and never clears them, so the marks of several calls add up in one array.
void markcolumn(const ZLMI_prob &prob, int32_t j, char *modified)
{
  if (!modified) return;
  for (int64_t k = 0; k < ZLMI_var_getnumnz(prob, j); ++k)
    modified[ZLMI_var_getcon(prob, j, k)] = 1;
}

}  // namespace

void ZLMI_varrecords_reset(ZLMI_varrecords *recs, int32_t n)
{
  const size_t m = static_cast<size_t>(n);
  recs->status.assign(m, ZLMI_VARSTA_ACTIVE);
  // Clearing before the resize frees the old records; resize alone would keep the entries below n
  // from the previous use.
  recs->aggr.clear();
  recs->def.clear();
  recs->merge.clear();
  recs->aggr.resize(m);
  recs->def.resize(m);
  recs->merge.resize(m);
}

// A null coefs or vars gives zero-filled arrays of length n for the caller to fill, as
// ZLMI_var_aggregatefromrow does. On failure *out stays null, because it is reset first and set
// only once everything is built.
int32_t ZLMI_varexpr_create(const double *coefs, const int32_t *vars, int32_t n, double constant,
                            std::unique_ptr<ZLMI_varexpr> *out)
{
  out->reset();
  try {
    auto e = std::make_unique<ZLMI_varexpr>();
    if (n > 0) {
      const size_t m = static_cast<size_t>(n);
      if (coefs)
        e->coefs.assign(coefs, coefs + m);
      else
        e->coefs.assign(m, 0.0);
      if (vars)
        e->vars.assign(vars, vars + m);
      else
        e->vars.assign(m, 0);
    }
    e->count = n;
    e->constant = constant;
    *out = std::move(e);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

// x is indexed by variable, not by position in the expression. With constant 1, coefs {2, -1} and
// variable values 3 and 4 the result is 1 + 6 - 4 = 3.
double ZLMI_varexpr_eval(const ZLMI_varexpr &e, const double *x)
{
  double v = e.constant;
  for (int32_t k = 0; k < e.count; ++k) v += e.coefs[k] * x[e.vars[k]];
  return v;
}

int32_t ZLMI_var_setaggrexpr(ZLMI_varrecords *recs, int32_t x, const double *coefs,
                             const int32_t *vars, int32_t n, double constant)
{
  std::unique_ptr<ZLMI_varexpr> e;
  // The new expression is complete before the old record is replaced, so a failed allocation
  // leaves record and status as they were.
  if (ZLMI_varexpr_create(coefs, vars, n, constant, &e)) return 1;
  recs->aggr[x] = std::move(e);
  recs->status[x] = ZLMI_VARSTA_AGGREGATED;
  return 0;
}

// Solves row i for the variable at position k of the row, taking the row's lower bound as its
// right-hand side; the coefficient there must not be zero. From 2x + 4y - 6z = 8 with k at x it
// records x = 4 - 2y + 3z. Only the records change, the rows of prob stay as they are.
int32_t ZLMI_var_aggregatefromrow(ZLMI_varrecords *recs, const ZLMI_prob &prob, int32_t i,
                                  int64_t k)
{
  const int32_t x = ZLMI_con_getvarpos(prob, i, k);
  const double a = ZLMI_con_getcoef(prob, i, k);
  const int32_t n = ZLMI_con_getnumnz(prob, i) - 1;
  std::unique_ptr<ZLMI_varexpr> e;
  if (ZLMI_varexpr_create(nullptr, nullptr, n, ZLMI_con_getlb(prob, i) / a, &e)) return 1;
  int32_t q = 0;
  // The row has n + 1 entries, hence p <= n; q trails p by one once the entry of x is skipped.
  for (int64_t p = 0; p <= n; ++p) {
    if (p == k) continue;
    e->coefs[q] = -ZLMI_con_getcoef(prob, i, p) / a;
    e->vars[q] = ZLMI_con_getvarpos(prob, i, p);
    ++q;
  }
  recs->aggr[x] = std::move(e);
  recs->status[x] = ZLMI_VARSTA_AGGREGATED;
  return 0;
}

// Unlike ZLMI_var_setaggrexpr this leaves the status alone: a definition does not take the
// variable out of the active ones.
int32_t ZLMI_var_setdefexpr(ZLMI_varrecords *recs, int32_t x, const double *coefs,
                            const int32_t *vars, int32_t n, double constant)
{
  std::unique_ptr<ZLMI_varexpr> e;
  if (ZLMI_varexpr_create(coefs, vars, n, constant, &e)) return 1;
  recs->def[x] = std::move(e);
  return 0;
}

int32_t ZLMI_var_merge(ZLMI_varrecords *recs, int32_t z, int32_t w, int32_t t, double g)
{
  try {
    for (int32_t v : {w, t}) {
      // w and t each own a separate copy of the same record, so the merge can be looked up from
      // either; the status of z is not touched.
      recs->merge[v] = std::make_unique<ZLMI_varmerge>(ZLMI_varmerge{z, w, t, g});
      recs->status[v] = ZLMI_VARSTA_MERGED;
    }
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

bool ZLMI_var_getmerge(const ZLMI_varrecords &recs, int32_t x, int32_t *z, int32_t *w, int32_t *t,
                       double *g)
{
  const ZLMI_varmerge *m = recs.merge[x].get();
  // Without a merge record the four outputs are left unwritten, so callers must test the result
  // first.
  if (!m) return false;
  *z = m->z;
  *w = m->w;
  *t = m->t;
  *g = m->g;
  return true;
}

// Replaces x by constant + sum of coefs[i] * vars[i] in the objective. With c[x] = 3, x = 2y + 1
// and c[y] = -6, cfix grows by 3 and c[y] becomes 0; the sign class of y changes, so the rows of y
// are marked. x itself must not occur in vars, since its entry is zeroed at the end.
void ZLMI_var_substobj(ZLMI_prob *prob, const ZLMI_settings &s, int32_t x, const double *coefs,
                       const int32_t *vars, int32_t n, double constant, char *modified)
{
  const double o = prob->c[x];
  prob->cfix += o * constant;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t y = vars[i];
    const double old = prob->c[y];
    double e = o * coefs[i] + old;
    // Rounding residue is cut to zero before the sign test, otherwise a cancelled coefficient
    // would count as positive or negative.
    if (std::fabs(e) < s.zerotol) e = 0.0;
    if (!samesign(e, old)) markcolumn(*prob, y, modified);
    prob->c[y] = e;
  }
  if (o != 0.0) markcolumn(*prob, x, modified);
  prob->c[x] = 0.0;
}

int32_t ZLMI_var_copyimpllist(ZLMI_relations *rels, int32_t x, int32_t y, int32_t l, int32_t r,
                              bool flip)
{
  const int32_t n = ZLMI_var_getnumimpls(*rels, x, l, r, 1);
  for (int32_t i = 0; i < n; ++i) {
    const ZLMI_implentry e = ZLMI_var_getimpl(*rels, x, i, l, r, 1);
    // With flip, x = 1 - y, so x at 0 means y at 1 and the entry moves to the opposite side l.
    if (ZLMI_var_addimpl(rels, y, e.var, l ^ (flip ? 1 : 0), e.bound, r, 1)) return 1;
  }
  return 0;
}

void ZLMI_var_removeimpls(ZLMI_relations *rels, int32_t x, int32_t l, int32_t r)
{
  // Runs from the back so that a removal does not shift the positions still to be visited.
  for (int32_t i = ZLMI_var_getnumimpls(*rels, x, l, r, 1) - 1; i >= 0; --i)
    ZLMI_var_removeimpl(rels, x, i, l, r, 1);
}

// Puts constant + sum of coefs[i] * vars[i] in place of x in rows, bounds, objective and, for a
// single variable, the implication lists. With x = 3z + 1 the row 2x + y <= 10 becomes 6z + y <=
// 8. Returns 1 when memory runs out or an implication cannot be added.
int32_t ZLMI_var_substitute(ZLMI_prob *prob, const ZLMI_settings &s, ZLMI_relations *rels,
                            int32_t x, const double *coefs, const int32_t *vars, int32_t n,
                            double constant, int32_t mode, char *modified)
{
  try {
    // x's column, taken before the rows change.
    const int32_t m = ZLMI_var_getnumnz(*prob, x);
    std::vector<int32_t> rows(static_cast<size_t>(m));
    std::vector<double> a(static_cast<size_t>(m));
    for (int32_t j = 0; j < m; ++j) {
      rows[j] = ZLMI_var_getcon(*prob, x, j);
      a[j] = ZLMI_var_getcoef(*prob, x, j);
    }
    // Working by row takes m vector additions and by column n, so mode 2 picks rows only when m is
    // the smaller; any mode other than 0 and 2 goes by column.
    const bool byrow = mode == 0 || (mode == 2 && m < n);
    if (byrow) {
      std::vector<double> dense(static_cast<size_t>(prob->numvar), 0.0);
      std::vector<int32_t> list(static_cast<size_t>(n));
      for (int32_t j = m - 1; j >= 0; --j) {
        for (int32_t i = 0; i < n; ++i) {
          // dense needs no clearing between rows, because every round overwrites the same
          // positions. This relies on vars having no repeated index.
          dense[vars[i]] = a[j] * coefs[i];
          list[i] = vars[i];
        }
        ZLMI_con_addvec(prob, rows[j], dense.data(), list.data(), n, s);
      }
    } else {
      std::vector<double> dense(static_cast<size_t>(prob->numcon), 0.0);
      for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < m; ++j) dense[rows[j]] = a[j] * coefs[i];
        ZLMI_var_addcolvec(prob, vars[i], dense.data(), rows.data(), m, s);
      }
    }
    for (int32_t j = m - 1; j >= 0; --j) {
      const int32_t r = rows[j];
      // The term a[j] * constant moves to the other side of the row, and only bounds that exist
      // are shifted. The saved a[j] is used, as the coefficient in the row is about to be zeroed.
      if (ZLMI_con_haslb(*prob, r)) ZLMI_con_addtolb(prob, r, -a[j] * constant);
      if (ZLMI_con_hasub(*prob, r)) ZLMI_con_addtoub(prob, r, -a[j] * constant);
      // The position of x is searched in the row as it stands after the additions, not taken from
      // before them.
      for (int64_t k = 0; k < ZLMI_con_getnumnz(*prob, r); ++k)
        if (ZLMI_con_getvarpos(*prob, r, k) == x) {
          ZLMI_con_setcoef(prob, r, k, 0.0, s);
          break;
        }
      if (modified) modified[r] = 1;
    }
    ZLMI_var_substobj(prob, s, x, coefs, vars, n, constant, modified);
    if (rels && n == 1) {
      const bool flip =
          std::fabs(coefs[0] + 1.0) <= s.zerotol && std::fabs(constant - 1.0) <= s.zerotol;
      for (int32_t l = 0; l < 2; ++l)
        for (int32_t r = 0; r < 2; ++r)
          if (ZLMI_var_copyimpllist(rels, x, vars[0], l, r, flip)) return 1;
      // Removal waits until all four lists are copied, so a failed copy leaves the lists of x
      // complete.
      for (int32_t l = 0; l < 2; ++l)
        for (int32_t r = 0; r < 2; ++r) ZLMI_var_removeimpls(rels, x, l, r);
    }
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

int32_t ZLMI_var_aggregate(ZLMI_prob *prob, const ZLMI_settings &s, ZLMI_varrecords *recs,
                           ZLMI_relations *rels, int32_t x, const double *coefs,
                           const int32_t *vars, int32_t n, double constant, int32_t mode,
                           char *modified)
{
  // Recording comes first: if it fails, the problem has not been touched.
  if (ZLMI_var_setaggrexpr(recs, x, coefs, vars, n, constant)) return 1;
  return ZLMI_var_substitute(prob, s, rels, x, coefs, vars, n, constant, mode, modified);
}
