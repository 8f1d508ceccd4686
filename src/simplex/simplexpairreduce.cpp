// The pair reduction of absolute-value rows and its reverse step (see the
// header).
#include "simplex/simplexpairreduce.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>
#include <vector>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "simplex/psimplexdupvec.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

constexpr double kTol = 1e-10;
constexpr int32_t kRow1 = -6, kRow2 = -7, kColT = -8, kColY = -9;

bool near_one(double v) { return std::fabs(std::fabs(v) - 1.0) <= kTol; }

// The magnitude of a row's right-hand side: its upper bound for UP, its
// lower bound for LO, FX and RA, 0 for FR.
double rhs_of(const simplexprobt *prob, int32_t i)
{
  const int32_t bk = prob->bkc[i];
  if (bk == ZLM_BK_UP) return std::fabs(prob->buc[i]);
  if (bk == ZLM_BK_FR) return 0.0;
  return std::fabs(prob->blc[i]);
}

// Whether the right-hand sides of the two rows agree in magnitude, for the
// key pairs of the patterns (other keys are left to the classification).
bool rhs_match(const simplexprobt *prob, int32_t r1, int32_t r2)
{
  const int32_t k1 = prob->bkc[r1], k2 = prob->bkc[r2];
  if ((k1 != ZLM_BK_UP && k1 != ZLM_BK_LO) || (k2 != ZLM_BK_UP && k2 != ZLM_BK_LO)) return true;
  const double v1 = std::fabs(k1 == ZLM_BK_UP ? prob->buc[r1] : prob->blc[r1]);
  const double v2 = std::fabs(k2 == ZLM_BK_UP ? prob->buc[r2] : prob->blc[r2]);
  return std::fabs(v1 - v2) <= kTol;
}

// The rows by their nonzero entries in increasing column order, with the
// values' magnitudes beside the signed ones.
struct rowstore {
  std::vector<int64_t> beg, end;
  std::vector<int32_t> idx;
  std::vector<double> absval, val;
  spmatt *at = nullptr;

  rowstore(sysenvt *sys, const spmatt *a, int32_t m, int32_t n)
      : beg(std::max(m, 1), 0), end(std::max(m, 1), 0)
  {
    std::vector<int64_t> count(m + 1, 0);
    for (int32_t j = 0; j < n; ++j)
      for (int64_t e = a->begin[j]; e < a->end[j]; ++e)
        if (a->value[e] != 0.0) ++count[a->index[e] + 1];
    for (int32_t i = 0; i < m; ++i) count[i + 1] += count[i];
    idx.resize(count[m] + 1, 0);
    absval.resize(count[m] + 1, 0.0);
    val.resize(count[m] + 1, 0.0);
    for (int32_t i = 0; i < m; ++i) beg[i] = end[i] = count[i];
    for (int32_t j = 0; j < n; ++j)
      for (int64_t e = a->begin[j]; e < a->end[j]; ++e) {
        if (a->value[e] == 0.0) continue;
        const int64_t q = end[a->index[e]]++;
        idx[q] = j;
        val[q] = a->value[e];
        absval[q] = std::fabs(a->value[e]);
      }
    at = spmat_createover(sys, nullptr, std::max(m, 1), std::max(n, 1), m, n, 0,
                          static_cast<int64_t>(idx.size()), beg.data(), end.data(), idx.data(),
                          absval.data());
    if (!at) throw std::bad_alloc();
  }
  rowstore(const rowstore &) = delete;
  rowstore &operator=(const rowstore &) = delete;
  ~rowstore() { spmat_destroy(&at); }
  int64_t len(int32_t i) const { return end[i] - beg[i]; }
};

// The bounds of y's positive part f and negative part g: with zU = G - M U
// and zL = G - M L (for the bounds y has), f in [max(zU, 0), zL] (fixed at
// 0 when zL <= 0) and g in [zU, min(zL, 0)] (fixed at 0 when zU >= 0).
void split_bounds(int32_t bky, double ly, double uy, double g, double m, int32_t *bkf, double *lf,
                  double *uf, int32_t *bkg, double *lg, double *ug)
{
  const bool hasu = simplex_hasupper(bky), hasl = simplex_haslower(bky);
  const double zu = g - m * uy, zl = g - m * ly;
  const double flow = hasu ? std::max(zu, 0.0) : 0.0;
  if (hasl && zl <= 0.0) {
    *bkf = ZLM_BK_FX, *lf = *uf = 0.0;
  } else if (hasl) {
    *bkf = ZLM_BK_RA, *lf = flow, *uf = zl;
  } else {
    *bkf = ZLM_BK_LO, *lf = flow, *uf = 0.0;
  }
  const double gup = hasl ? std::min(zl, 0.0) : 0.0;
  if (!hasu) {
    *bkg = ZLM_BK_UP, *lg = 0.0, *ug = gup;
  } else if (zu >= 0.0) {
    *bkg = ZLM_BK_FX, *lg = *ug = 0.0;
  } else {
    *bkg = ZLM_BK_RA, *lg = zu, *ug = gup;
  }
}

// The status of y when its positive or negative part rests at a bound: the
// parts grow as y falls, so their lower bound is y's upper one and the
// reverse.
int32_t mirrored(int32_t sk)
{
  if (sk == ZLM_SK_LOW) return ZLM_SK_UPR;
  if (sk == ZLM_SK_UPR || sk == ZLM_SK_FIX) return ZLM_SK_LOW;
  return sk;
}

int32_t bound_status(int32_t bk) { return bk == ZLM_BK_UP ? ZLM_SK_UPR : ZLM_SK_LOW; }

}  // namespace

pairreducet::~pairreducet() { spmat_destroy(&a); }

simplexprobt pairreducet::problem() const
{
  return {rm,         rn,         a,          cc.data(),  c.data(),   cfix,
          bkc.data(), blc.data(), buc.data(), bkx.data(), blx.data(), bux.data()};
}

namespace {

// The classification of both families. The second family (reversed true)
// has every sign test on a right-hand side reversed: its rows say t >=
// |M y + G| where the first family's say t >= |M y - G| (G the magnitude
// of the right-hand sides).
int32_t pair_class(const int32_t *bkc, const double *blc, const double *buc, const int32_t *bkx,
                   const double *blx, const double *c, int32_t r1, int32_t r2, int32_t j1,
                   int32_t j2, double p, double q, double b, double d, bool reversed)
{
  if (!near_one(p) || !near_one(q) || c[j2] != 0.0) return 0;
  if (!(bkx[j1] == ZLM_BK_FR || (bkx[j1] == ZLM_BK_LO && blx[j1] == 0.0))) return 0;
  if (bkx[j2] == ZLM_BK_FX) return 0;
  const int32_t k1 = bkc[r1], k2 = bkc[r2];
  const int32_t LO = ZLM_BK_LO, UP = ZLM_BK_UP;
  const double s = reversed ? -1.0 : 1.0;
  const double l1 = s * blc[r1], u1 = s * buc[r1], l2 = s * blc[r2], u2 = s * buc[r2];
  const int32_t base = reversed ? 4 : 0;
  if (p < 0.0 && q < 0.0 && b * d < 0.0) {
    if (k1 == UP && k2 == UP &&
        ((b > 0.0 && u1 >= 0.0 && u2 <= 0.0) || (b < 0.0 && u1 <= 0.0 && u2 >= 0.0)))
      return base + 1;
    return 0;
  }
  if (p * q < 0.0 && b > 0.0 && d > 0.0) {
    if (p < 0.0 && k1 == UP && k2 == LO && u1 >= 0.0 && l2 >= 0.0) return base + 2;
    if (p > 0.0 && k1 == LO && k2 == UP && l1 >= 0.0 && u2 >= 0.0) return base + 2;
    return 0;
  }
  if (p * q < 0.0 && b < 0.0 && d < 0.0) {
    if (p > 0.0 && k1 == LO && k2 == UP && l1 <= 0.0 && u2 <= 0.0) return base + 3;
    if (p < 0.0 && k1 == UP && k2 == LO && u1 <= 0.0 && l2 <= 0.0) return base + 3;
    return 0;
  }
  if (p > 0.0 && q > 0.0 && b * d < 0.0 && k1 == LO && k2 == LO &&
      ((b < 0.0 && l1 <= 0.0 && l2 >= 0.0) || (b > 0.0 && l1 >= 0.0 && l2 <= 0.0)))
    return base + 4;
  return 0;
}

}  // namespace

int32_t simplex_pairclass1(const int32_t *bkc, const double *blc, const double *buc,
                           const int32_t *bkx, const double *blx, const double *c, int32_t r1,
                           int32_t r2, int32_t j1, int32_t j2, double p, double q, double b,
                           double d)
{
  return pair_class(bkc, blc, buc, bkx, blx, c, r1, r2, j1, j2, p, q, b, d, false);
}

int32_t simplex_pairclass2(const int32_t *bkc, const double *blc, const double *buc,
                           const int32_t *bkx, const double *blx, const double *c, int32_t r1,
                           int32_t r2, int32_t j1, int32_t j2, double p, double q, double b,
                           double d)
{
  return pair_class(bkc, blc, buc, bkx, blx, c, r1, r2, j1, j2, p, q, b, d, true);
}

namespace {

// Appends column j's entries in kept rows, renumbered and scaled.
void append_entries(const spmatt *a, pairreducet *rec, int32_t j, double scale)
{
  for (int64_t e = a->begin[j]; e < a->end[j]; ++e) {
    const int32_t i = a->index[e];
    if (a->value[e] == 0.0 || rec->rowmap[i] < 0) continue;
    rec->cidx.push_back(rec->rowmap[i]);
    rec->cval.push_back(scale * a->value[e]);
  }
}

// Replaces the split column of pair inv by its parts f and f + 1 (z = G -
// M y = f + g): y's entries scaled by -1/M in both, the kept rows shifted
// by a_i G / M, t's cost on f and its negative on g.
void simplex_pairsplit(const simplexprobt *prob, pairreducet *rec, pairinverset *inv, int32_t f)
{
  const spmatt *a = prob->a;
  const int32_t y = inv->y;
  inv->f = f;
  rec->colmap[y] = f;
  for (int64_t e = a->begin[y]; e < a->end[y]; ++e) {
    const int32_t i = a->index[e], r = rec->rowmap[i];
    if (r < 0) continue;
    const int32_t bk = prob->bkc[i];
    const double shift = a->value[e] * inv->g / inv->m;
    if (simplex_haslower(bk)) rec->blc[r] -= shift;
    if (simplex_hasupper(bk)) rec->buc[r] -= shift;
  }
  split_bounds(prob->bkx[y], prob->blx[y], prob->bux[y], inv->g, inv->m, &rec->bkx[f], &rec->blx[f],
               &rec->bux[f], &rec->bkx[f + 1], &rec->blx[f + 1], &rec->bux[f + 1]);
  rec->c[f] = inv->ct;
  rec->c[f + 1] = -inv->ct;
  for (int32_t h = f; h < f + 2; ++h) {
    rec->cbeg[h] = static_cast<int64_t>(rec->cidx.size());
    append_entries(a, rec, y, -1.0 / inv->m);
    rec->cend[h] = static_cast<int64_t>(rec->cidx.size());
  }
}

}  // namespace

int32_t simplex_pairreduce(sysenvt *sys, const simplexparamt *par, const simplexprobt *prob,
                           pairreducet *rec)
{
  rec->applied = 0;
  rec->npairs = 0;
  rec->pairs.clear();
  const int32_t m = prob->numcon, n = prob->numvar;
  if (par->pairreduce_state == 2 || m < 1 || n < 1) return 0;
  const spmatt *a = prob->a;
  rowstore rows(sys, a, m, n);
  // Rows whose magnitudes are proportional, in chains.
  std::vector<int32_t> head(std::max(m, 1)), next(std::max(m, 1));
  const int32_t chains = simplex_duplicaterows(rows.at, m, kTol, head.data(), next.data());
  rec->rowmap.assign(m, 0);
  rec->colmap.assign(n, 0);
  std::vector<int32_t> &rowmap = rec->rowmap, &colmap = rec->colmap;
  auto nocost = [prob](int32_t i) { return !prob->cc || prob->cc[i] == 0.0; };
  for (int32_t g = 0; g < chains; ++g) {
    const int32_t r1 = head[g], r2 = next[r1];
    if (r2 >= m || next[r2] < m || rows.len(r1) != 2) continue;
    if (rowmap[r1] != 0 || rowmap[r2] != 0) continue;
    if (prob->bkc[r1] == ZLM_BK_FR || prob->bkc[r2] == ZLM_BK_FR) continue;
    // Costs on the rows' activities would be lost with the rows.
    if (!nocost(r1) || !nocost(r2)) continue;
    const int64_t e1 = rows.beg[r1], e2 = rows.beg[r2];
    const int32_t j1 = rows.idx[e1], j2 = rows.idx[e1 + 1];
    if (rows.idx[e2] != j1 || rows.idx[e2 + 1] != j2) continue;
    const double p = rows.val[e1], b = rows.val[e1 + 1], q = rows.val[e2], d = rows.val[e2 + 1];
    if (!rhs_match(prob, r1, r2)) continue;
    if (colmap[j1] != 0 || colmap[j2] != 0) continue;
    // Both families, each with either column as t; the first match holds.
    int32_t t = j1, y = j2, code = 0;
    double pt = p, qt = q, by = b, dy = d;
    for (int32_t k = 0; k < 4 && code == 0; ++k) {
      const bool swapped = (k & 1) != 0;
      t = swapped ? j2 : j1, y = swapped ? j1 : j2;
      pt = swapped ? b : p, qt = swapped ? d : q, by = swapped ? p : b, dy = swapped ? q : d;
      code = pair_class(prob->bkc, prob->blc, prob->buc, prob->bkx, prob->blx, prob->c, r1, r2, t,
                        y, pt, qt, by, dy, k >= 2);
    }
    if (code == 0 || prob->c[t] <= 0.0) continue;
    if (a->end[t] - a->begin[t] != 2) continue;
    rowmap[r1] = kRow1;
    rowmap[r2] = kRow2;
    colmap[t] = kColT;
    colmap[y] = kColY;
    pairinverset inv{};
    inv.t = t, inv.y = y, inv.r1 = r1, inv.r2 = r2;
    // z = G - M y with G signed: the magnitude of the right-hand sides for
    // codes 1 to 4, its negative for 5 to 8.
    inv.g = code > 4 ? -rhs_of(prob, r1) : rhs_of(prob, r1);
    inv.m = std::fabs(by);
    inv.p1 = pt, inv.b1 = by, inv.p2 = qt, inv.b2 = dy;
    inv.ct = prob->c[t];
    rec->pairs.push_back(inv);
  }
  rec->npairs = static_cast<int32_t>(rec->pairs.size());
  if (rec->npairs == 0) return 0;

  // The reduced problem: kept rows in order, then the columns in order,
  // t left out and y replaced by its two parts.
  const int32_t rm = m - 2 * rec->npairs, rn = n;
  rec->m = m, rec->n = n, rec->rm = rm, rec->rn = rn;
  rec->cfix = prob->cfix;
  rec->cc.assign(std::max(rm, 1), 0.0);
  rec->blc.assign(std::max(rm, 1), 0.0);
  rec->buc.assign(std::max(rm, 1), 0.0);
  rec->bkc.assign(std::max(rm, 1), ZLM_BK_FR);
  for (int32_t i = 0, k = 0; i < m; ++i) {
    if (rowmap[i] != 0) continue;
    rec->bkc[k] = prob->bkc[i];
    rec->blc[k] = prob->blc[i];
    rec->buc[k] = prob->buc[i];
    if (prob->cc) rec->cc[k] = prob->cc[i];
    rowmap[i] = k++;
  }
  std::vector<int32_t> pairof(n, -1);
  for (int32_t q = 0; q < rec->npairs; ++q) pairof[rec->pairs[q].y] = q;
  rec->c.assign(rn, 0.0);
  rec->blx.assign(rn, 0.0);
  rec->bux.assign(rn, 0.0);
  rec->bkx.assign(rn, ZLM_BK_FR);
  rec->cbeg.assign(std::max(rn, 1), 0);
  rec->cend.assign(std::max(rn, 1), 0);
  rec->cidx.clear();
  rec->cval.clear();
  int32_t k = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (colmap[j] == kColT) {
      colmap[j] = rn;
      continue;
    }
    if (colmap[j] == kColY) {
      simplex_pairsplit(prob, rec, &rec->pairs[pairof[j]], k);
      k += 2;
      continue;
    }
    rec->c[k] = prob->c[j];
    rec->bkx[k] = prob->bkx[j];
    rec->blx[k] = prob->blx[j];
    rec->bux[k] = prob->bux[j];
    rec->cbeg[k] = static_cast<int64_t>(rec->cidx.size());
    append_entries(prob->a, rec, j, 1.0);
    rec->cend[k] = static_cast<int64_t>(rec->cidx.size());
    colmap[j] = k++;
  }
  SYSENV_ASSERT(sys, k == rn);
  rec->cidx.push_back(0);
  rec->cval.push_back(0.0);
  rec->a = spmat_createover(sys, nullptr, std::max(rn, 1), std::max(rm, 1), rn, rm, 0,
                            static_cast<int64_t>(rec->cidx.size()), rec->cbeg.data(),
                            rec->cend.data(), rec->cidx.data(), rec->cval.data());
  if (!rec->a) throw std::bad_alloc();
  rec->applied = 1;
  return 1;
}

void simplex_undo_reduction(const pairreducet *rec, const simplexprobt *prob,
                            const simplexsolt *red, simplexsolt *full)
{
  if (!rec->applied) return;
  const int32_t m = rec->m, n = rec->n, solsta = red->solsta;
  const bool primal = solsta != 5, dual = solsta != 6, ray = solsta == 6;
  const spmatt *a = prob->a;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t k = rec->rowmap[i];
    if (k < 0 || k >= rec->rm) continue;
    if (primal) {
      full->skc[i] = red->skc[k];
      full->xc[i] = red->xc[k];
    }
    if (dual) {
      full->y[i] = red->y[k];
      full->slc[i] = red->slc[k];
      full->suc[i] = red->suc[k];
    }
  }
  // Kept columns; a split column's first part is overwritten below.
  for (int32_t j = 0; j < n; ++j) {
    const int32_t k = rec->colmap[j];
    if (k < 0 || k >= rec->rn) continue;
    if (primal) {
      full->skx[j] = red->skx[k];
      full->xx[j] = red->xx[k];
    }
    if (dual) {
      full->slx[j] = red->slx[k];
      full->sux[j] = red->sux[k];
    }
  }
  enum { TIGHT1, TIGHT2, TIGHTBOTH };
  for (const pairinverset &inv : rec->pairs) {
    const int32_t f = inv.f, t = inv.t, y = inv.y;
    const double xf = red->xx[f], xg = red->xx[f + 1];
    const int32_t sf = red->skx[f], sg = red->skx[f + 1];
    // Row r1 says t >= z when a(r1, t) a(r1, y) > 0, else t >= -z; the
    // other row says the other.
    const bool r1pos = inv.p1 * inv.b1 > 0.0;
    const int32_t bky = prob->bkx[y];
    const double ly = prob->blx[y], uy = prob->bux[y];
    // Which rows are tight, and y's status.
    int32_t tight = TIGHTBOTH, sky = ZLM_SK_BAS;
    auto pos_tight = [&](int32_t sk) {
      tight = r1pos ? TIGHT1 : TIGHT2;
      sky = sk;
    };
    auto neg_tight = [&](int32_t sk) {
      tight = r1pos ? TIGHT2 : TIGHT1;
      sky = sk;
    };
    if (sf == ZLM_SK_BAS) {
      pos_tight(ZLM_SK_BAS);
    } else if (sg == ZLM_SK_BAS) {
      neg_tight(ZLM_SK_BAS);
    } else if (xf != 0.0) {
      pos_tight(mirrored(sf));
    } else if (xg != 0.0) {
      neg_tight(mirrored(sg));
    } else {
      // z = 0 with both parts at zero: y at a bound keeps that bound and
      // the tight row of its side, else y is basic between both rows.
      const double y0 = inv.g / inv.m;
      if (simplex_hasupper(bky) && y0 >= uy - 1e-9 * (1.0 + std::fabs(uy)))
        pos_tight(ZLM_SK_UPR);
      else if (simplex_haslower(bky) && y0 <= ly + 1e-9 * (1.0 + std::fabs(ly)))
        neg_tight(ZLM_SK_LOW);
    }
    if (primal) {
      double yv = 0.0, tv = 0.0;
      if (ray) {
        // A direction: z's part without G, and t = f - g.
        yv = -(xf + xg) / inv.m;
        tv = xf - xg;
      } else {
        yv = (inv.g - (xf + xg)) / inv.m;
        if (sky == ZLM_SK_LOW) yv = ly;
        if (sky == ZLM_SK_UPR) yv = uy;
        // The least t both rows allow (and its own lower bound).
        tv = prob->bkx[t] == ZLM_BK_LO ? prob->blx[t] : -INFINITY;
        for (int32_t r : {inv.r1, inv.r2}) {
          const double pr = r == inv.r1 ? inv.p1 : inv.p2, br = r == inv.r1 ? inv.b1 : inv.b2;
          const double bound = prob->bkc[r] == ZLM_BK_UP ? prob->buc[r] : prob->blc[r];
          tv = std::max(tv, (bound - br * yv) / pr);
        }
        for (int64_t e = a->begin[y]; e < a->end[y]; ++e) {
          const int32_t i = a->index[e];
          if (rec->rowmap[i] >= 0) full->xc[i] += a->value[e] * inv.g / inv.m;
        }
      }
      full->xx[y] = yv;
      full->xx[t] = tv;
      full->skx[y] = sky;
      full->skx[t] = ZLM_SK_BAS;
      full->xc[inv.r1] = inv.p1 * tv + inv.b1 * yv;
      full->xc[inv.r2] = inv.p2 * tv + inv.b2 * yv;
      full->skc[inv.r1] = tight == TIGHT2 ? ZLM_SK_BAS : bound_status(prob->bkc[inv.r1]);
      full->skc[inv.r2] = tight == TIGHT1 ? ZLM_SK_BAS : bound_status(prob->bkc[inv.r2]);
    }
    if (dual) {
      // The rows' multipliers in the form t - (+-z) >= 0: t's cost on the
      // tight row, or with both tight the shares that leave y's reduced
      // cost 0 (from the parts' reduced costs, df - dg = 2 c(t)).
      double l1 = 0.0, l2 = 0.0;
      if (solsta != 5) {
        if (tight == TIGHT1) {
          l1 = inv.ct;
        } else if (tight == TIGHT2) {
          l2 = inv.ct;
        } else {
          const double df = red->slx[f] - red->sux[f], dg = red->slx[f + 1] - red->sux[f + 1];
          const double lpos = -dg / 2.0, lneg = df / 2.0;
          l1 = r1pos ? lpos : lneg;
          l2 = r1pos ? lneg : lpos;
        }
      }
      const double w1 = l1 / inv.p1, w2 = l2 / inv.p2;
      full->y[inv.r1] = w1;
      full->slc[inv.r1] = std::max(w1, 0.0);
      full->suc[inv.r1] = std::max(-w1, 0.0);
      full->y[inv.r2] = w2;
      full->slc[inv.r2] = std::max(w2, 0.0);
      full->suc[inv.r2] = std::max(-w2, 0.0);
      // y's reduced cost (y has no cost) from the duals of its rows.
      double dyv = 0.0;
      for (int64_t e = a->begin[y]; e < a->end[y]; ++e) dyv -= a->value[e] * full->y[a->index[e]];
      full->slx[t] = full->sux[t] = 0.0;
      const bool basic = solsta != 5 && sky == ZLM_SK_BAS;
      full->slx[y] = basic ? 0.0 : std::max(dyv, 0.0);
      full->sux[y] = basic ? 0.0 : std::max(-dyv, 0.0);
    }
  }
}

int32_t simplex_prereduce(sysenvt *sys, simplexparamt *par, simplexstatt *stat,
                          simplexprereducet *rec, const simplexprobt **prob, simplexsolt **sol)
{
  const simplexprobt *p = *prob;
  simplexsolt *s = *sol;
  if (par->pairreduce_state == 2) return 0;
  if (stat->trmcode != 0 || p->numcon < 1 || p->numvar < 1) {
    par->pairreduce_state = 2;
    return 0;
  }
  if (!s->skc || !s->skx || !s->xc || !s->xx || !s->y || !s->slc || !s->suc || !s->slx || !s->sux)
    return 0;
  if (!simplex_pairreduce(sys, par, p, &rec->pairs)) return 0;
  par->pairreduce_state = 2;
  const size_t rm = std::max(rec->pairs.rm, 1), rn = std::max(rec->pairs.rn, 1);
  rec->skc.assign(rm, 0);
  rec->skx.assign(rn, 0);
  rec->basis.assign(rm, 0);
  rec->xc.assign(rm, 0.0);
  rec->xx.assign(rn, 0.0);
  rec->y.assign(rm, 0.0);
  rec->slc.assign(rm, 0.0);
  rec->suc.assign(rm, 0.0);
  rec->slx.assign(rn, 0.0);
  rec->sux.assign(rn, 0.0);
  rec->redsol = simplexsolt{0,
                            0,
                            rec->skc.data(),
                            rec->skx.data(),
                            rec->xc.data(),
                            rec->xx.data(),
                            rec->y.data(),
                            rec->slc.data(),
                            rec->suc.data(),
                            rec->slx.data(),
                            rec->sux.data(),
                            s->basis ? rec->basis.data() : nullptr,
                            0.0,
                            0.0};
  rec->reduced = rec->pairs.problem();
  rec->prob = p;
  rec->sol = s;
  *prob = &rec->reduced;
  *sol = &rec->redsol;
  return 1;
}

void simplex_prerestore(const simplexstatt *, const simplexparamt *, simplexprereducet *rec,
                        const simplexprobt **prob, simplexsolt **sol)
{
  if (!rec->prob || !rec->sol) return;
  const simplexsolt &red = rec->redsol;
  simplexsolt *full = rec->sol;
  simplex_undo_reduction(&rec->pairs, rec->prob, &red, full);
  full->prosta = red.prosta;
  full->solsta = red.solsta;
  full->primobj = red.primobj;
  full->dualobj = red.dualobj;
  *prob = rec->prob;
  *sol = full;
  rec->prob = nullptr;
  rec->sol = nullptr;
  auto release = [](auto &v) { std::decay_t<decltype(v)>().swap(v); };
  release(rec->skc);
  release(rec->skx);
  release(rec->basis);
  release(rec->xc);
  release(rec->xx);
  release(rec->y);
  release(rec->slc);
  release(rec->suc);
  release(rec->slx);
  release(rec->sux);
  rec->redsol = simplexsolt{};
  // The reduced problem itself.
  pairreducet &pr = rec->pairs;
  spmat_destroy(&pr.a);
  release(pr.cc);
  release(pr.c);
  release(pr.blc);
  release(pr.buc);
  release(pr.blx);
  release(pr.bux);
  release(pr.bkc);
  release(pr.bkx);
  release(pr.cbeg);
  release(pr.cend);
  release(pr.cidx);
  release(pr.cval);
  rec->reduced = simplexprobt{};
}
