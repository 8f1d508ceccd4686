// The perspective reformulation of switched rotated quadratic cones.
#include "cmio/include/presol_persp.h"

#include <cstdio>
#include <limits>
#include <new>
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

// A cone that qualifies: its position, the fixed member's slot and value,
// and the switch of its tail.
struct candidate {
  int32_t k = 0, slot = 0, z = 0;
  double c = 0.0;
  int32_t members[3] = {0, 0, 0};
};

int32_t findcandidates(zlmtaskt *task, std::vector<candidate> *out)
{
  int32_t numcone = 0;
  if (int32_t r = ZLM_getnumcone(task, &numcone)) return res(r);
  for (int32_t k = 0; k < numcone; ++k) {
    int32_t ct = 0, nummem = 0;
    double par = 0.0;
    if (int32_t r = ZLM_getconeinfo(task, k, &ct, &par, &nummem)) return res(r);
    if (ct != ZLM_CT_RQUAD || nummem != 3) continue;
    candidate cand;
    cand.k = k;
    if (int32_t r = ZLM_getcone(task, k, &ct, &par, &nummem, cand.members)) return res(r);
    bounds b[3];
    for (int32_t i = 0; i < 3; ++i)
      if (int32_t r = getbounds(task, cand.members[i], &b[i])) return r;
    // The fixed head: x_1 before x_0.
    cand.slot = b[1].lo == b[1].up ? 1 : b[0].lo == b[0].up ? 0 : -1;
    if (cand.slot < 0 || b[2].isint) continue;
    cand.c = b[cand.slot].lo;
    if (!(cand.c > 0.0) || cand.c == inf) continue;
    if (int32_t r = ZLMI_var_getswitch(task, cand.members[2], &cand.z)) return r;
    if (cand.z < 0) continue;
    bounds bz;
    if (int32_t r = getbounds(task, cand.z, &bz)) return r;
    if (bz.lo == bz.up) continue;
    out->push_back(cand);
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
    std::vector<candidate> cands;
    if (int32_t r = findcandidates(task, &cands)) return r;
    if (cands.empty()) return ZLMI_RES_OK;
    int32_t n = 0, m = 0;
    if (int32_t r = ZLM_getnumvar(task, &n)) return res(r);
    if (int32_t r = ZLM_getnumcon(task, &m)) return res(r);
    std::vector<double> x;
    zlmtaskt *clone = nullptr;
    if (int32_t r = ZLMI_reform_clone(task, &clone, &x)) return r;
    const bool defined = !x.empty();
    auto fail = [&](int32_t code) {
      ZLMI_reform_drop(&clone);
      return res(code);
    };
    const auto added = static_cast<int32_t>(cands.size());
    if (int32_t r = ZLM_appendvars(clone, added)) return fail(r);
    if (int32_t r = ZLM_appendcons(clone, added)) return fail(r);
    for (int32_t i = 0; i < added; ++i) {
      const candidate &cand = cands[i];
      const int32_t t = n + i, row = m + i;
      char name[64];
      std::snprintf(name, sizeof name, "perspective_%d", cand.k);
      const int32_t sub[2] = {t, cand.z};
      const double val[2] = {1.0, -cand.c};
      int32_t members[3] = {cand.members[0], cand.members[1], cand.members[2]};
      members[cand.slot] = t;
      if (int32_t r = ZLM_putvarbound(clone, t, ZLM_BK_FR, -inf, inf)) return fail(r);
      if (int32_t r = ZLM_putvarname(clone, t, name)) return fail(r);
      if (int32_t r = ZLM_putarow(clone, row, 2, sub, val)) return fail(r);
      if (int32_t r = ZLM_putconbound(clone, row, ZLM_BK_FX, 0.0, 0.0)) return fail(r);
      if (int32_t r = ZLM_putcone(clone, cand.k, ZLM_CT_RQUAD, 0.0, 3, members)) return fail(r);
      if (defined) x.push_back(cand.c * x[cand.z]);
    }
    if (defined)
      if (int32_t r = ZLM_putxxslice(clone, ZLM_SOL_ITG, 0, n + added, x.data())) return fail(r);
    *out = clone;
    *count = added;
    return ZLMI_RES_OK;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}
