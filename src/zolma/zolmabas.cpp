// Solves with the basis of the task's basic solution. The basis B has one
// column per position k < numcon: the column of A of a basic variable, or
// -e_i for the basic slack of constraint i (+e_i in the solves when
// ZLM_IPAR_BASIS_SOLVE_USE_PLUS_ONE is set). ZLM_initbasissolve factors B
// with the threshold sparse LU and keeps the factor in the task;
// ZLM_solvewithbasis solves B x = b or Bᵀ x = b for a right-hand side given
// by its listed positions in a dense array (read and cleared) and returns
// the nonzeros of x listed the same way; ZLM_basiscond estimates the
// 1-norms of B (Hager's estimator, at most five rounds with products by B
// and Bᵀ) and of B⁻¹ (the LU's own estimator).
#include <algorithm>
#include <cmath>
#include <vector>

#include "lu/lu.h"
#include "zolma.h"
#include "zolma/resreport.h"
#include "zolma/zolmabas.h"
#include "zolma/zolmadef.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

// The factor of the last ZLM_initbasissolve with its basis index list.
struct zolmabas_object {
  lut *lu;
  int32_t m;
  int32_t *basis;  // m entries: < m a slack, >= m the variable minus m
};

void zolmabas_free(zlmtaskt *task)
{
  zolmabas_object *o = task->basis;
  if (!o) return;
  if (o->lu) ludat_free(&o->lu);
  if (o->basis) SYSENV_FREE(task->sys, o->basis);
  SYSENV_FREE(task->sys, o);
  task->basis = nullptr;
}

namespace {

int32_t plusone(zlmtaskt *task)
{
  int32_t v = 0;
  ZLM_getintparam(task, ZLM_IPAR_BASIS_SOLVE_USE_PLUS_ONE, &v);
  return v;
}

// The columns of B, position by position (slacks as -e_i).
struct Columns {
  std::vector<std::vector<int32_t>> rows;
  std::vector<std::vector<double>> vals;
};

int32_t basiscolumns(zlmtaskt *task, int32_t m, const int32_t *basis, Columns &cols)
{
  cols.rows.assign(m, {});
  cols.vals.assign(m, {});
  for (int32_t k = 0; k < m; ++k) {
    if (basis[k] < m) {
      cols.rows[k] = {basis[k]};
      cols.vals[k] = {-1.0};
      continue;
    }
    const int32_t j = basis[k] - m;
    int32_t nz = 0;
    if (const int32_t r = ZLM_getacolnumnz(task, j, &nz)) return r;
    cols.rows[k].resize(nz);
    cols.vals[k].resize(nz);
    if (nz > 0)
      if (const int32_t r = ZLM_getacol(task, j, &nz, cols.rows[k].data(), cols.vals[k].data()))
        return r;
  }
  return 0;
}

// Loads and factors the columns, enlarging the storage as the LU asks.
int32_t factor(lut *lu, const Columns &cols, int32_t m)
{
  int64_t iw = 0, dw = 0;
  lufac_worksizes64(m, m, &iw, &dw);
  std::vector<int32_t> iwork(static_cast<size_t>(iw + 3 * static_cast<int64_t>(m) + 16));
  std::vector<double> dwork(static_cast<size_t>(dw + 2 * static_cast<int64_t>(m) + 16));
  int64_t nnz = 0;
  for (const auto &c : cols.rows) nnz += static_cast<int64_t>(c.size());
  int32_t res = LU_RES_STORAGE;
  for (int32_t tries = 0; tries < 12 && res == LU_RES_STORAGE; ++tries) {
    int32_t cap = 0;
    ludat_getneededcapacity(lu, &cap);
    cap = static_cast<int32_t>(std::max<int64_t>({cap, 3 * nnz + 1, 2 * static_cast<int64_t>(ludat_getcapacity(lu))}));
    if (tries > 0 || ludat_getcapacity(lu) < cap)
      if (ludat_resize(__FILE__, __LINE__, lu, cap) != LU_RES_OK) return LU_RES_SPACE;
    res = ludat_startinput(lu);
    for (int32_t k = 0; k < m && res == LU_RES_OK; ++k)
      for (size_t t = 0; t < cols.rows[k].size() && res == LU_RES_OK; ++t)
        res = ludat_putelement(lu, cols.vals[k][t], cols.rows[k][t], k);
    if (res != LU_RES_OK) continue;
    res = lufac_factor(lu, nullptr, static_cast<int64_t>(iwork.size()), iwork.data(),
                       static_cast<int64_t>(dwork.size()), dwork.data());
  }
  return res;
}

int32_t initbasis(zlmtaskt *task, int32_t *out)
{
  ZLMbooleant defined = 0;
  ZLM_solutiondef(task, ZLM_SOL_BAS, &defined);
  if (!defined) return resreport_err_no_basis_sol(__FILE__, __LINE__, task);
  int32_t m = 0, n = 0;
  ZLM_getnumcon(task, &m);
  ZLM_getnumvar(task, &n);
  std::vector<int32_t> skc(static_cast<size_t>(m) + 1), skx(static_cast<size_t>(n) + 1);
  if (m > 0)
    if (const int32_t r = ZLM_getskc(task, ZLM_SOL_BAS, skc.data())) return r;
  if (n > 0)
    if (const int32_t r = ZLM_getskx(task, ZLM_SOL_BAS, skx.data())) return r;
  ZLM_solutionsummary(task, ZLM_STREAM_MSG);
  int32_t hotstart = 0;
  ZLM_getintparam(task, ZLM_IPAR_SIM_HOTSTART_LU, &hotstart);
  if (task->basis && (hotstart == 0 || task->basis->m != m)) zolmabas_free(task);
  if (!task->basis) {
    auto *o = static_cast<zolmabas_object *>(
        sysenv_calloc(task->sys, __FILE__, __LINE__, 1, sizeof(zolmabas_object)));
    if (!o) return resreport_err_space(__FILE__, __LINE__, task);
    task->basis = o;
    o->m = m;
    o->basis = static_cast<int32_t *>(
        sysenv_calloc(task->sys, __FILE__, __LINE__, static_cast<size_t>(m) + 1, sizeof(int32_t)));
    if (!o->basis || ludat_create(task->sys, std::max(m, 1), std::max(m, 1), &o->lu) != LU_RES_OK) {
      zolmabas_free(task);
      return resreport_err_space(__FILE__, __LINE__, task);
    }
  }
  zolmabas_object *o = task->basis;
  ludat_resettols(o->lu);
  ludat_invalidate(o->lu);
  int32_t count = 0;
  for (int32_t i = 0; i < m; ++i)
    if (skc[i] == ZLM_SK_BAS) {
      if (count < m) o->basis[count] = i;
      ++count;
    }
  for (int32_t j = 0; j < n; ++j)
    if (skx[j] == ZLM_SK_BAS) {
      if (count < m) o->basis[count] = m + j;
      ++count;
    }
  if (count != m) return resreport_err_basis(__FILE__, __LINE__, task, count, m);
  if (m == 0) return 0;
  Columns cols;
  if (const int32_t r = basiscolumns(task, m, o->basis, cols)) return r;
  ludat_putnumrow(o->lu, m);
  ludat_putnumcol(o->lu, m);
  const int32_t res = factor(o->lu, cols, m);
  int32_t rank = m;
  if (res == LU_RES_OK) ludat_getrank(o->lu, &rank);
  if (res == LU_RES_SPACE) return resreport_err_space(__FILE__, __LINE__, task);
  if (res == LU_RES_RANKDEFICIENT || (res == LU_RES_OK && rank < m)) {
    ludat_invalidate(o->lu);
    ZLM_echotask(task, ZLM_STREAM_MSG, "%s(%d): Singular basis\n", "src/zolma/zolmabas", __LINE__);
    return resreport_err_basis_singular(__FILE__, __LINE__, task);
  }
  if (res != LU_RES_OK) return resreport_err_internal(__FILE__, __LINE__, task, "");
  if (out) std::copy(o->basis, o->basis + m, out);
  return 0;
}

}  // namespace

ZLMrescodee ZLM_initbasissolve(ZLMtask_t task, ZLMint32t *basis)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  try {
    return initbasis(task, basis);
  } catch (const std::bad_alloc &) {
    return resreport_err_space(__FILE__, __LINE__, task);
  }
}

ZLMrescodee ZLM_solvewithbasis(ZLMtask_t task, ZLMint32t transp, ZLMint32t numnz, ZLMint32t *sub,
                               ZLMrealt *val, ZLMint32t *numnzout)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int32_t m = 0;
  ZLM_getnumcon(task, &m);
  zolmabas_object *o = task->basis;
  if (!o) return resreport_err_basis(__FILE__, __LINE__, task, 0, m);
  if (numnzout) *numnzout = 0;
  if (o->m != m) return resreport_err_basis(__FILE__, __LINE__, task, o->m, m);
  if (m > 0 && (!ludat_isfactored(o->lu) || ludat_getnumrow(o->lu) != m))
    return resreport_err_basis_factor(__FILE__, __LINE__, task);
  if (numnz < 0 || numnz > m) return resreport_err_basis_factor(__FILE__, __LINE__, task);
  if (m == 0) return 0;
  if (!sub || !val) return resreport_err_null_pointer(__FILE__, __LINE__, task, !sub ? "sub" : "val");
  try {
    const bool plus = plusone(task) != 0;
    std::vector<double> b(static_cast<size_t>(m), 0.0), x(static_cast<size_t>(m), 0.0);
    for (int32_t t = 0; t < numnz; ++t) {
      const int32_t i = sub[t];
      if (i < 0 || i >= m) return resreport_err_basis_factor(__FILE__, __LINE__, task);
      b[i] += val[i];
      val[i] = 0.0;
    }
    if (transp) {
      // Bᵀ x = b: b by basis position, x by constraint.
      if (plus)
        for (int32_t k = 0; k < m; ++k)
          if (o->basis[k] < m) b[k] = -b[k];
      lubslv_solvedense(o->lu, b.data(), x.data());
    } else {
      lufslv_solvedense(o->lu, b.data(), x.data());
      if (plus)
        for (int32_t k = 0; k < m; ++k)
          if (o->basis[k] < m) x[k] = -x[k];
    }
    int32_t count = 0;
    for (int32_t i = 0; i < m; ++i)
      if (x[i] != 0.0) {
        sub[count++] = i;
        val[i] = x[i];
      }
    if (numnzout) *numnzout = count;
    return 0;
  } catch (const std::bad_alloc &) {
    return resreport_err_space(__FILE__, __LINE__, task);
  }
}

namespace {

// y = B x (transp 0) or y = Bᵀ x over the basis columns.
void multiply(const Columns &cols, bool transp, const std::vector<double> &x, std::vector<double> &y)
{
  std::fill(y.begin(), y.end(), 0.0);
  for (size_t k = 0; k < cols.rows.size(); ++k)
    for (size_t t = 0; t < cols.rows[k].size(); ++t) {
      if (transp)
        y[k] += cols.vals[k][t] * x[cols.rows[k][t]];
      else
        y[cols.rows[k][t]] += cols.vals[k][t] * x[k];
    }
}

double basisnorm(const Columns &cols, int32_t m)
{
  std::vector<double> x(m, 1.0 / m), y(m), xi(m), z(m);
  double estimate = 0.0;
  for (int32_t round = 0; round < 5; ++round) {
    multiply(cols, false, x, y);
    estimate = 0.0;
    for (int32_t i = 0; i < m; ++i) {
      estimate += std::fabs(y[i]);
      xi[i] = y[i] >= 0.0 ? 1.0 : -1.0;
    }
    multiply(cols, true, xi, z);
    int32_t best = 0;
    double ztx = 0.0;
    for (int32_t k = 0; k < m; ++k) {
      ztx += z[k] * x[k];
      if (std::fabs(z[k]) > std::fabs(z[best])) best = k;
    }
    if (std::fabs(z[best]) <= ztx) break;
    std::fill(x.begin(), x.end(), 0.0);
    x[best] = 1.0;
  }
  return estimate;
}

}  // namespace

ZLMrescodee ZLM_basiscond(ZLMtask_t task, ZLMrealt *nrmbasis, ZLMrealt *nrminvbasis)
{
  if (nrmbasis) *nrmbasis = -1.0;
  if (nrminvbasis) *nrminvbasis = -1.0;
  if (const int32_t r = zolmadat_checktask(task)) return r;
  try {
    int32_t m = 0;
    ZLM_getnumcon(task, &m);
    std::vector<int32_t> basis(static_cast<size_t>(m) + 1);
    if (const int32_t r = ZLM_initbasissolve(task, basis.data())) return r;
    if (m == 0) return 0;
    Columns cols;
    if (const int32_t r = basiscolumns(task, m, basis.data(), cols)) return r;
    std::vector<double> v(static_cast<size_t>(m)), w(2 * static_cast<size_t>(m));
    double inv = -1.0;
    const int32_t res = lucond_estimate(task->basis->lu, &inv, v.data(),
                                        static_cast<int64_t>(w.size()), w.data());
    if (res == LU_RES_OVERFLOW) return resreport_err_overflow(__FILE__, __LINE__, task);
    if (res != LU_RES_OK) return resreport_err_internal(__FILE__, __LINE__, task, "");
    if (nrminvbasis) *nrminvbasis = inv;
    if (nrmbasis) *nrmbasis = basisnorm(cols, m);
    return 0;
  } catch (const std::bad_alloc &) {
    return resreport_err_space(__FILE__, __LINE__, task);
  }
}
