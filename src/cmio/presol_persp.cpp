// The perspective reformulation of switched rotated quadratic and primal
// exponential cones.
#include "cmio/include/presol_persp.h"

#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "cmio/include/miodjc.h"
#include "cmio/include/miores.h"
#include "zolma.h"
#include "zolma/zolmatask.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

int32_t res(int32_t r) { return ZLMI_res_from_taskres(r, __FILE__, __LINE__); }

struct bounds {
  double lo = -inf, up = inf;
  bool isint = false;
};

int32_t getbounds(zlmtaskt *task, int32_t j, bounds *b)
{
  int32_t bk = 0, type = 0;
  double bl = 0.0, bu = 0.0;
  if (int32_t r = ZLM_getvarbound(task, j, &bk, &bl, &bu)) return res(r);
  if (int32_t r = ZLM_getvartype(task, j, &type)) return res(r);
  b->lo = bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA ? bl : -inf;
  b->up = bk == ZLM_BK_FX ? bl : bk == ZLM_BK_UP || bk == ZLM_BK_RA ? bu : inf;
  b->isint = type == ZLM_VAR_TYPE_INT;
  return ZLMI_RES_OK;
}

bool isfixed(const bounds &b) { return b.lo == b.up; }

// A variable the reformulation adds: t = cst + sum coef var, held by the row
// t - sum coef var = cst (a var at or above the task's count n is an added
// one). Its start value follows from the values it stands for.
struct newvar {
  std::string name;
  double cst = 0.0;
  std::vector<std::pair<int32_t, double>> terms;
};

// A cone written over: at position k of the task, or appended (k < 0).
struct newcone {
  int32_t k = -1, type = ZLM_CT_RQUAD;
  int32_t members[3] = {0, 0, 0};
};

struct plan {
  int32_t n = 0;  // the task's variables
  std::vector<newvar> vars;
  std::vector<newcone> cones;
  int32_t count = 0;  // cones reformulated
  // The next added variable's position.
  int32_t add(std::string name, double cst, std::vector<std::pair<int32_t, double>> terms)
  {
    vars.push_back({std::move(name), cst, std::move(terms)});
    return n + static_cast<int32_t>(vars.size()) - 1;
  }
};

// Equality classes: variables linked by rows a x_1 - a x_2 = 0, directly or
// through a chain of such rows; root[j] < 0 for a variable in no such row.
struct classes {
  std::vector<int32_t> parent;
  int32_t find(int32_t j)
  {
    if (parent[j] < 0) return -1;
    while (parent[j] != j) j = parent[j] = parent[parent[j]];
    return j;
  }
  void join(int32_t a, int32_t b)
  {
    if (parent[a] < 0) parent[a] = a;
    if (parent[b] < 0) parent[b] = b;
    a = find(a);
    b = find(b);
    if (a != b) parent[b] = a;
  }
  bool same(int32_t a, int32_t b) { return find(a) >= 0 && find(a) == find(b); }
};

// The row's entries, and whether both its sides are exactly 0.
int32_t getrow(zlmtaskt *task, int32_t i, std::vector<int32_t> *sub, std::vector<double> *val,
               bool *zero)
{
  int32_t nz = 0, bk = 0;
  double bl = 0.0, bu = 0.0;
  if (int32_t r = ZLM_getarownumnz(task, i, &nz)) return res(r);
  sub->resize(nz);
  val->resize(nz);
  if (int32_t r = ZLM_getarow(task, i, &nz, sub->data(), val->data())) return res(r);
  if (int32_t r = ZLM_getconbound(task, i, &bk, &bl, &bu)) return res(r);
  *zero = (bk == ZLM_BK_FX && bl == 0.0) || (bk == ZLM_BK_RA && bl == 0.0 && bu == 0.0);
  return ZLMI_RES_OK;
}

int32_t buildclasses(zlmtaskt *task, int32_t n, classes *cl)
{
  int32_t m = 0;
  if (int32_t r = ZLM_getnumcon(task, &m)) return res(r);
  cl->parent.assign(n, -1);
  std::vector<int32_t> sub;
  std::vector<double> val;
  for (int32_t i = 0; i < m; ++i) {
    bool zero = false;
    if (int32_t r = getrow(task, i, &sub, &val, &zero)) return r;
    if (zero && sub.size() == 2 && sub[0] != sub[1] && val[0] != 0.0 && val[0] == -val[1])
      cl->join(sub[0], sub[1]);
  }
  return ZLMI_RES_OK;
}

// 2 c x_1 >= x_2^2 (c = x_0 or x_1 fixed at c > 0) with x_2 switched off by
// z becomes 2 t x_1 >= x_2^2 with t = c z.
int32_t rotatedcase(zlmtaskt *task, int32_t k, const int32_t *mem, const bounds *b, plan *pl)
{
  const int32_t slot = isfixed(b[1]) ? 1 : 0;
  const double c = b[slot].lo;
  if (b[2].isint || !(c > 0.0) || c == inf) return ZLMI_RES_OK;
  int32_t z = -1;
  if (int32_t r = ZLMI_var_getswitch(task, mem[2], &z)) return r;
  if (z < 0) return ZLMI_RES_OK;
  bounds bz;
  if (int32_t r = getbounds(task, z, &bz)) return r;
  if (isfixed(bz)) return ZLMI_RES_OK;
  newcone cone{k, ZLM_CT_RQUAD, {mem[0], mem[1], mem[2]}};
  cone.members[slot] = pl->add("perspective_" + std::to_string(k), 0.0, {{z, c}});
  pl->cones.push_back(cone);
  ++pl->count;
  return ZLMI_RES_OK;
}

// w >= v exp(x_2 / v) (members w, v, x_2) where a row a w - a v' + a_O y = 0
// with v' a copy of v (an equality class) says w = v - k y, k = a_O / a,
// and z switches y off. With a lower bound l > 0 of v the cone becomes the
// one over t_1 = v - l (1 - z), t_2 = t_1 - k y: at z = 1 the same, at
// z = 0 (so y = 0) both say x_2 <= 0. With an upper bound u of v the cone
// over s_1 = u z, s_2 = x_2, s_3 = s_1 - k y is added: at z = 1 it follows
// from the cone, as v - v exp(x_2 / v) grows with v, and at z = 0 it says
// x_2 <= 0, as does the cone.
int32_t expcase(zlmtaskt *task, int32_t k, const int32_t *mem, const bounds *b, classes *cl,
                plan *pl)
{
  const int32_t w = mem[0], v = mem[1], x2 = mem[2];
  const bool haslb = b[1].lo > 0.0 && b[1].lo != inf, hasub = b[1].up != inf;
  if ((!haslb && !hasub) || cl->find(v) < 0) return ZLMI_RES_OK;
  int32_t nz = 0;
  if (int32_t r = ZLM_getacolnumnz(task, w, &nz)) return res(r);
  std::vector<int32_t> rows(nz), sub;
  std::vector<double> cv(nz), val;
  if (int32_t r = ZLM_getacol(task, w, &nz, rows.data(), cv.data())) return res(r);
  int32_t y = -1, z = -1;
  double kk = 0.0;
  for (int32_t t = 0; t < nz && y < 0; ++t) {
    bool zero = false;
    if (int32_t r = getrow(task, rows[t], &sub, &val, &zero)) return r;
    if (!zero || sub.size() != 3) continue;
    int32_t in = -1, ix = -1, io = -1;
    for (int32_t e = 0; e < 3; ++e) {
      if (sub[e] == w)
        in = e;
      else if (cl->same(sub[e], v))
        ix = ix < 0 ? e : -2;
      else
        io = e;
    }
    if (in < 0 || ix < 0 || io < 0 || val[in] != -val[ix]) continue;
    int32_t sw = -1;
    if (int32_t r = ZLMI_var_getswitch(task, sub[io], &sw)) return r;
    if (sw < 0 || cl->same(sw, v)) continue;
    y = sub[io];
    z = sw;
    kk = val[io] / val[in];
  }
  if (y < 0) return ZLMI_RES_OK;
  const std::string name = "perspective_" + std::to_string(k) + "_";
  if (haslb) {
    const double l = b[1].lo;
    const int32_t t1 = pl->add(name + "t1", -l, {{v, 1.0}, {z, l}});
    const int32_t t2 = pl->add(name + "t2", 0.0, {{t1, 1.0}, {y, -kk}});
    pl->cones.push_back({k, ZLM_CT_PEXP, {t2, t1, x2}});
  }
  if (hasub) {
    const int32_t s1 = pl->add(name + "s1", 0.0, {{z, b[1].up}});
    const int32_t s2 = pl->add(name + "s2", 0.0, {{x2, 1.0}});
    const int32_t s3 = pl->add(name + "s3", 0.0, {{s1, 1.0}, {y, -kk}});
    pl->cones.push_back({-1, ZLM_CT_PEXP, {s3, s1, s2}});
  }
  ++pl->count;
  return ZLMI_RES_OK;
}

// The reformulations of the task's cones, visited from the last to the
// first; only three-member cones other than quadratic ones qualify.
int32_t makeplan(zlmtaskt *task, plan *pl)
{
  int32_t numcone = 0;
  if (int32_t r = ZLM_getnumcone(task, &numcone)) return res(r);
  if (numcone == 0) return ZLMI_RES_OK;
  if (int32_t r = ZLM_getnumvar(task, &pl->n)) return res(r);
  classes cl;
  if (int32_t r = buildclasses(task, pl->n, &cl)) return r;
  for (int32_t k = numcone - 1; k >= 0; --k) {
    int32_t ct = 0, nummem = 0;
    double par = 0.0;
    if (int32_t r = ZLM_getconeinfo(task, k, &ct, &par, &nummem)) return res(r);
    if (ct == ZLM_CT_QUAD || nummem != 3) continue;
    int32_t mem[3] = {0, 0, 0};
    if (int32_t r = ZLM_getcone(task, k, &ct, &par, &nummem, mem)) return res(r);
    bounds b[3];
    for (int32_t i = 0; i < 3; ++i)
      if (int32_t r = getbounds(task, mem[i], &b[i])) return r;
    const bool fixedhead = isfixed(b[1]) || isfixed(b[0]);
    int32_t r = ZLMI_RES_OK;
    if (fixedhead && ct == ZLM_CT_RQUAD)
      r = rotatedcase(task, k, mem, b, pl);
    else if (!fixedhead && ct == ZLM_CT_PEXP)
      r = expcase(task, k, mem, b, &cl, pl);
    if (r) return r;
  }
  return ZLMI_RES_OK;
}

}  // namespace

int32_t ZLMI_var_getswitch(zlmtaskt *task, int32_t x, int32_t *result)
{
  *result = -1;
  bounds bx;
  if (int32_t r = getbounds(task, x, &bx)) return r;
  if (bx.isint) return ZLMI_RES_OK;
  int32_t nz = 0;
  if (int32_t r = ZLM_getacolnumnz(task, x, &nz)) return res(r);
  std::vector<int32_t> rows(nz), sub(2);
  std::vector<double> val(nz), rv(2);
  if (int32_t r = ZLM_getacol(task, x, &nz, rows.data(), val.data())) return res(r);
  // The switch found for each side of x, -1 when none; a side bounded by 0
  // needs none.
  int32_t lower = -1, upper = -1;
  for (int32_t t = 0; t < nz; ++t) {
    int32_t n = 0;
    if (int32_t r = ZLM_getarownumnz(task, rows[t], &n)) return res(r);
    if (n != 2) continue;
    if (int32_t r = ZLM_getarow(task, rows[t], &n, sub.data(), rv.data())) return res(r);
    const int32_t z = sub[0] == x ? sub[1] : sub[0];
    const double a = sub[0] == x ? rv[0] : rv[1];
    bounds bz;
    if (int32_t r = getbounds(task, z, &bz)) return r;
    if (z == x || a == 0.0 || !bz.isint || bz.lo < 0.0 || bz.up > 1.0) continue;
    int32_t bk = 0;
    double bl = 0.0, bu = 0.0;
    if (int32_t r = ZLM_getconbound(task, rows[t], &bk, &bl, &bu)) return res(r);
    // a x + b z <= 0 bounds x from above for a > 0, from below for a < 0;
    // a x + b z >= 0 the other way round.
    const bool hasup = (bk == ZLM_BK_UP || bk == ZLM_BK_RA || bk == ZLM_BK_FX) && bu == 0.0;
    const bool haslo = (bk == ZLM_BK_LO || bk == ZLM_BK_RA || bk == ZLM_BK_FX) && bl == 0.0;
    if (hasup) (a > 0.0 ? upper : lower) = z;
    if (haslo) (a > 0.0 ? lower : upper) = z;
  }
  const bool lowok = bx.lo == 0.0 || lower >= 0, upok = bx.up == 0.0 || upper >= 0;
  if (!lowok || !upok || (lower >= 0 && upper >= 0 && lower != upper)) return ZLMI_RES_OK;
  *result = upper >= 0 ? upper : lower;
  return ZLMI_RES_OK;
}

int32_t ZLMI_presolve_perspective(zlmtaskt *task, zlmtaskt **out, int32_t *count)
{
  *out = nullptr;
  *count = 0;
  try {
    int32_t numbarvar = 0;
    int64_t numacc = 0;
    if (int32_t r = ZLM_getnumbarvar(task, &numbarvar)) return res(r);
    if (int32_t r = ZLM_getnumacc(task, &numacc)) return res(r);
    if (numbarvar > 0 || numacc > 0) return ZLMI_RES_OK;
    plan pl;
    if (int32_t r = makeplan(task, &pl)) return r;
    if (pl.vars.empty()) return ZLMI_RES_OK;
    const int32_t n = pl.n;
    int32_t m = 0;
    if (int32_t r = ZLM_getnumcon(task, &m)) return res(r);
    std::vector<double> x;
    zlmtaskt *clone = nullptr;
    if (int32_t r = ZLMI_reform_clone(task, &clone, &x)) return r;
    const bool defined = !x.empty();
    auto fail = [&](int32_t code) {
      ZLMI_reform_drop(&clone);
      return res(code);
    };
    const auto added = static_cast<int32_t>(pl.vars.size());
    if (int32_t r = ZLM_appendvars(clone, added)) return fail(r);
    if (int32_t r = ZLM_appendcons(clone, added)) return fail(r);
    std::vector<int32_t> sub;
    std::vector<double> val;
    for (int32_t i = 0; i < added; ++i) {
      const newvar &nv = pl.vars[i];
      const int32_t t = n + i, row = m + i;
      sub.assign(1, t);
      val.assign(1, 1.0);
      double start = nv.cst;
      for (const auto &[j, a] : nv.terms) {
        sub.push_back(j);
        val.push_back(-a);
        if (defined) start += a * x[j];
      }
      if (int32_t r = ZLM_putvarbound(clone, t, ZLM_BK_FR, -inf, inf)) return fail(r);
      if (int32_t r = ZLM_putvarname(clone, t, nv.name.c_str())) return fail(r);
      if (int32_t r =
              ZLM_putarow(clone, row, static_cast<int32_t>(sub.size()), sub.data(), val.data()))
        return fail(r);
      if (int32_t r = ZLM_putconbound(clone, row, ZLM_BK_FX, nv.cst, nv.cst)) return fail(r);
      if (defined) x.push_back(start);
    }
    for (const newcone &c : pl.cones) {
      const int32_t r = c.k >= 0 ? ZLM_putcone(clone, c.k, c.type, 0.0, 3, c.members)
                                 : ZLM_appendcone(clone, c.type, 0.0, 3, c.members);
      if (r) return fail(r);
    }
    if (defined)
      if (int32_t r = ZLM_putxxslice(clone, ZLM_SOL_ITG, 0, n + added, x.data())) return fail(r);
    *out = clone;
    *count = pl.count;
    return ZLMI_RES_OK;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}
