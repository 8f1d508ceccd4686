// Product linearization: the last step of a quadratic reformulation. Every
// remaining product term becomes linear algebra in the clone that is exact
// at integer values of its integer factor:
//   - a binary square x x is x, a product with a fixed factor m is m y;
//   - a product with a binary x becomes w with the McCormick rows of
//     x in {0, 1} and y in [L_y, U_y] (three rows for two binaries, one
//     side only when the objective's sign decides it);
//   - a product with a bounded general integer x becomes
//     w = L_x y + sum 2^k u_k, x = L_x + sum 2^k z_k, with binary digits z_k
//     and u_k = z_k y by McCormick rows.
// New variables go after the clone's variables (product variables first,
// then digits and digit products in term order), new rows after its rows.
// A start point of the input task (its integer solution) is carried over.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "cmio/include/miores.h"
#include "cmio/include/quadterm.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double smalltol = 1e-6;  // coefficients and bounds below this count as zero

int32_t res(int32_t r) { return ZLMI_res_from_taskres(r, __FILE__, __LINE__); }

// Rows under construction, each with its lower bound (upper +inf) or a
// fixed value.
struct rowset {
  std::vector<int32_t> ptrb, ptre, sub;
  std::vector<double> val;
  std::vector<int32_t> bk;
  std::vector<double> bl, bu;

  void add(std::initializer_list<std::pair<int32_t, double>> entries, bool fixed, double rhs)
  {
    ptrb.push_back(static_cast<int32_t>(sub.size()));
    for (auto [j, v] : entries)
      if (v != 0.0) {
        sub.push_back(j);
        val.push_back(v);
      }
    ptre.push_back(static_cast<int32_t>(sub.size()));
    bk.push_back(fixed ? ZLM_BK_FX : ZLM_BK_LO);
    bl.push_back(rhs);
    bu.push_back(fixed ? rhs : inf);
  }
};

double nz(double coef, double bound) { return std::fabs(bound) > smalltol ? coef : 0.0; }

// McCormick rows of u = z y, z binary, y in [ly, uy]: the upper block
// u <= uy z, u <= y - ly (1 - z) and the lower block u >= ly z,
// u >= y - uy (1 - z).
void mccormick(rowset *rows, int32_t z, int32_t y, int32_t u, double ly, double uy, bool upper,
               bool lower)
{
  if (upper) {
    if (std::fabs(uy) > smalltol) rows->add({{z, uy}, {u, -1.0}}, false, 0.0);
    rows->add({{z, nz(ly, ly)}, {y, 1.0}, {u, -1.0}}, false, ly);
  }
  if (lower) {
    if (std::fabs(ly) > smalltol) rows->add({{z, -ly}, {u, 1.0}}, false, 0.0);
    rows->add({{z, nz(-uy, uy)}, {y, -1.0}, {u, 1.0}}, false, -uy);
  }
}

// Drops coefficients below the small tolerance and the terms left without
// any (or kept quadratic); the last term moves into a freed place.
void clean(std::vector<std::unique_ptr<ZLMI_qterm>> *terms)
{
  for (size_t k = terms->size(); k-- > 0;) {
    ZLMI_qterm *t = (*terms)[k].get();
    if (std::fabs(t->objcoef) < smalltol) t->objcoef = 0.0;
    for (size_t o = t->occval.size(); o-- > 0;)
      if (std::fabs(t->occval[o]) < smalltol) {
        t->occval[o] = t->occval.back();
        t->occcon[o] = t->occcon.back();
        t->occval.pop_back();
        t->occcon.pop_back();
      }
    if (t->kind == ZLMI_QKIND_KEPT || (t->objcoef == 0.0 && t->occval.empty())) {
      (*terms)[k] = std::move(terms->back());
      terms->pop_back();
    }
  }
}

// The new variables' data.
struct newvars {
  std::vector<double> c, bl, bu, start;
  std::vector<int32_t> type, bk;
  void add(int32_t t, double lo, double up, double obj, double x)
  {
    type.push_back(t);
    bl.push_back(lo);
    bu.push_back(up);
    c.push_back(obj);
    start.push_back(x);
  }
  int32_t size() const { return static_cast<int32_t>(c.size()); }
};

// The state of one linearization: the new variables, their columns and the
// linking rows, built term by term and written at the end.
struct linearizer {
  ZLMI_qrun *run = nullptr;
  zlmtaskt *clone = nullptr;
  int32_t n = 0;           // the clone's variables before the new ones
  int32_t firstdigit = 0;  // index of the first digit variable
  bool maximize = false;
  bool hasstart = false;  // the input task has a start point x0
  std::vector<double> x0;
  newvars products, digits;             // product variables; digits and digit products
  std::map<int32_t, int32_t> digitsof;  // first factor -> its first digit
  rowset rows;
  std::vector<int32_t> colptrb, colptre, colsub;
  std::vector<double> colval;
  std::map<std::pair<int32_t, int32_t>, double> aupdates;  // (row, column) -> new A entry

  double startof(int32_t j) const { return hasstart ? x0[j] : 0.0; }
};

bool isproduct(const ZLMI_qterm &t)
{
  return t.kind == ZLMI_QKIND_EXPANDED || t.kind == ZLMI_QKIND_BINTIMES ||
         t.kind == ZLMI_QKIND_BINPAIR;
}

// A binary square (x x = x) or a product with a fixed factor m (m y):
// linear coefficients of the other factor.
int32_t linearterm(linearizer *lz, const ZLMI_qterm &t)
{
  const double f = t.kind == ZLMI_QKIND_BINSQUARE ? 1.0 : 0.5 * (t.firstlb + t.firstub);
  double cj = 0.0;
  if (int32_t r = ZLM_getcj(lz->clone, t.second, &cj)) return res(r);
  if (int32_t r = ZLM_putcj(lz->clone, t.second, cj + t.objcoef * f)) return res(r);
  for (size_t o = 0; o < t.occcon.size(); ++o) {
    const auto key = std::make_pair(t.occcon[o], t.second);
    auto it = lz->aupdates.find(key);
    if (it == lz->aupdates.end()) {
      double aij = 0.0;
      if (int32_t r = ZLM_getaij(lz->clone, key.first, key.second, &aij)) return res(r);
      it = lz->aupdates.emplace(key, aij).first;
    }
    it->second += t.occval[o] * f;
  }
  return ZLMI_RES_OK;
}

// The digits z_k of x = L_x + sum 2^k z_k, made at the first product of x;
// the index of z_0.
int32_t digitsfor(linearizer *lz, const ZLMI_qterm &t)
{
  const int32_t x = t.first;
  if (auto found = lz->digitsof.find(x); found != lz->digitsof.end()) return found->second;
  const auto d = static_cast<int32_t>(t.digits);
  const int32_t z0 = lz->firstdigit + lz->digits.size();
  lz->digitsof.emplace(x, z0);
  double y0 = t.firstlb;
  for (int32_t b = 0; b < d; ++b) {
    const double weight = std::ldexp(1.0, b);
    const double zb =
        lz->hasstart ? std::min(1.0, std::max(0.0, (lz->startof(x) - y0) / weight)) : 0.0;
    y0 += zb * weight;
    lz->digits.add(ZLM_VAR_TYPE_INT, 0.0, 1.0, 0.0, zb);
  }
  rowset &rs = lz->rows;
  rs.ptrb.push_back(static_cast<int32_t>(rs.sub.size()));
  rs.sub.push_back(x);
  rs.val.push_back(1.0);
  for (int32_t b = 0; b < d; ++b) {
    rs.sub.push_back(z0 + b);
    rs.val.push_back(-std::ldexp(1.0, b));
  }
  rs.ptre.push_back(static_cast<int32_t>(rs.sub.size()));
  rs.bk.push_back(ZLM_BK_FX);
  rs.bl.push_back(t.firstlb);
  rs.bu.push_back(t.firstlb);
  return z0;
}

// A product variable w for x y with its column, and the rows that make it
// exact: McCormick rows for a binary x, the expansion otherwise.
void product(linearizer *lz, const ZLMI_qterm &t)
{
  const double p[4] = {t.firstlb * t.secondlb, t.firstlb * t.secondub, t.firstub * t.secondlb,
                       t.firstub * t.secondub};
  const int32_t x = t.first, y = t.second;
  const double ly = t.secondlb, uy = t.secondub;
  const int32_t w = lz->n + lz->products.size();
  lz->products.add(t.secondtype, std::min({p[0], p[1], p[2], p[3]}),
                   std::max({p[0], p[1], p[2], p[3]}), t.objcoef, lz->startof(x) * lz->startof(y));
  lz->colptrb.push_back(static_cast<int32_t>(lz->colsub.size()));
  lz->colsub.insert(lz->colsub.end(), t.occcon.begin(), t.occcon.end());
  lz->colval.insert(lz->colval.end(), t.occval.begin(), t.occval.end());
  lz->colptre.push_back(static_cast<int32_t>(lz->colsub.size()));
  if (t.kind != ZLMI_QKIND_EXPANDED) {
    // Without constraint occurrences the objective's sign tells which side
    // of w the optimum presses on.
    bool upper = true, lower = true;
    if (t.occcon.empty()) {
      lower = (t.objcoef > 0.0) != lz->maximize;
      upper = !lower;
    }
    mccormick(&lz->rows, x, y, w, ly, uy, upper, lower);
    return;
  }
  const auto d = static_cast<int32_t>(t.digits);
  const int32_t z0 = digitsfor(lz, t);
  const int32_t u0 = lz->firstdigit + lz->digits.size();
  for (int32_t b = 0; b < d; ++b)
    lz->digits.add(t.secondtype, std::min(ly, 0.0), std::max(uy, 0.0), 0.0,
                   lz->digits.start[z0 - lz->firstdigit + b] * lz->startof(y));
  // w - L_x y - sum 2^k u_k = 0
  rowset &rs = lz->rows;
  rs.ptrb.push_back(static_cast<int32_t>(rs.sub.size()));
  rs.sub.push_back(w);
  rs.val.push_back(1.0);
  if (std::fabs(t.firstlb) > smalltol) {
    rs.sub.push_back(y);
    rs.val.push_back(-t.firstlb);
  }
  for (int32_t b = 0; b < d; ++b) {
    rs.sub.push_back(u0 + b);
    rs.val.push_back(-std::ldexp(1.0, b));
  }
  rs.ptre.push_back(static_cast<int32_t>(rs.sub.size()));
  rs.bk.push_back(ZLM_BK_FX);
  rs.bl.push_back(0.0);
  rs.bu.push_back(0.0);
  for (int32_t b = 0; b < d; ++b) mccormick(&rs, z0 + b, y, u0 + b, ly, uy, true, true);
}

int32_t writeaupdates(linearizer *lz)
{
  if (lz->aupdates.empty()) return ZLMI_RES_OK;
  std::vector<int32_t> ai, aj;
  std::vector<double> av;
  for (const auto &[key, v] : lz->aupdates) {
    ai.push_back(key.first);
    aj.push_back(key.second);
    av.push_back(std::fabs(v) <= lz->run->s->zerotol ? 0.0 : v);
  }
  return res(
      ZLM_putaijlist(lz->clone, static_cast<int32_t>(ai.size()), ai.data(), aj.data(), av.data()));
}

// Appends the product variables and the digit blocks with their data and
// the product variables' columns; the start point is extended over them.
int32_t writevars(linearizer *lz)
{
  zlmtaskt *clone = lz->clone;
  const int32_t n = lz->n;
  newvars all = lz->products;
  const newvars &dv = lz->digits;
  for (int32_t k = 0; k < dv.size(); ++k)
    all.add(dv.type[k], dv.bl[k], dv.bu[k], dv.c[k], dv.start[k]);
  const int32_t added = all.size();
  if (added > 0) {
    all.bk.resize(added);
    for (int32_t k = 0; k < added; ++k)
      ZLMI_boundkey_frombounds(&all.bk[k], &all.bl[k], &all.bu[k]);
    std::vector<int32_t> idx(added);
    for (int32_t k = 0; k < added; ++k) idx[k] = n + k;
    if (int32_t r = ZLM_appendvars(clone, added)) return res(r);
    if (int32_t r = ZLM_putcslice(clone, n, n + added, all.c.data())) return res(r);
    if (int32_t r = ZLM_putvartypelist(clone, added, idx.data(), all.type.data())) return res(r);
    if (int32_t r =
            ZLM_putvarboundslice(clone, n, n + added, all.bk.data(), all.bl.data(), all.bu.data()))
      return res(r);
    const int32_t numproducts = lz->products.size();
    if (numproducts > 0)
      if (int32_t r = ZLM_putacolslice(clone, n, n + numproducts, lz->colptrb.data(),
                                       lz->colptre.data(), lz->colsub.data(), lz->colval.data()))
        return res(r);
  }
  if (!lz->hasstart) return ZLMI_RES_OK;
  std::vector<double> xx(lz->x0);
  xx.insert(xx.end(), all.start.begin(), all.start.end());
  return res(ZLM_putxx(clone, ZLM_SOL_ITG, xx.data()));
}

int32_t writerows(linearizer *lz)
{
  rowset &rows = lz->rows;
  const auto numrows = static_cast<int32_t>(rows.bk.size());
  if (numrows == 0) return ZLMI_RES_OK;
  int32_t m = 0;
  if (int32_t r = ZLM_getnumcon(lz->clone, &m)) return res(r);
  if (int32_t r = ZLM_appendcons(lz->clone, numrows)) return res(r);
  if (int32_t r = ZLM_putarowslice(lz->clone, m, m + numrows, rows.ptrb.data(), rows.ptre.data(),
                                   rows.sub.data(), rows.val.data()))
    return res(r);
  for (int32_t k = 0; k < numrows; ++k)
    if (rows.bk[k] == ZLM_BK_LO) rows.bu[k] = 1e30;
  return res(ZLM_putconboundslice(lz->clone, m, m + numrows, rows.bk.data(), rows.bl.data(),
                                  rows.bu.data()));
}

}  // namespace

int32_t ZLMI_quadreform_linearize(ZLMI_qrun *run, zlmtaskt *clone)
{
  clean(&run->terms);
  linearizer lz;
  lz.run = run;
  lz.clone = clone;
  lz.n = run->numvar;
  int32_t sense = 0;
  if (int32_t r = ZLM_getobjsense(clone, &sense)) return res(r);
  lz.maximize = sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  ZLMbooleant hasstart = 0;
  if (int32_t r = ZLM_solutiondef(run->task, ZLM_SOL_ITG, &hasstart)) return res(r);
  lz.hasstart = hasstart != 0;
  if (lz.hasstart) {
    lz.x0.resize(lz.n);
    if (int32_t r = ZLM_getxx(run->task, ZLM_SOL_ITG, lz.x0.data())) return res(r);
  }
  int32_t numproducts = 0;
  for (const auto &t : run->terms) numproducts += isproduct(*t);
  lz.firstdigit = lz.n + numproducts;
  for (const auto &t : run->terms) {
    if (isproduct(*t))
      product(&lz, *t);
    else if (int32_t r = linearterm(&lz, *t))
      return r;
  }
  if (int32_t r = writeaupdates(&lz)) return r;
  if (int32_t r = writevars(&lz)) return r;
  return writerows(&lz);
}
