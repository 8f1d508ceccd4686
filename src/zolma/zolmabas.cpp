// Solves with the basis of the task's basic solution: ZLM_initbasissolve
// factors the basis and gives the variable at each basis position,
// ZLM_solvewithbasis solves B x = b or B' x = b for a sparse right-hand
// side, ZLM_basiscond estimates the 1-norms of B and of its inverse. Basis
// position k holds b < numcon for the slack of constraint b and b >= numcon
// for variable b - numcon; internally a slack's column is -e_b, and with
// ZLM_IPAR_BASIS_SOLVE_USE_PLUS_ONE the solves act as if it were +e_b.
// The task keeps one basis object between calls.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "simplex/bsimplex.h"
#include "simplex/simplexparam.h"
#include "zolma.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaa.h"
#include "zolma/zolmabas.h"
#include "zolma/zolmadat_hooks.h"
#include "zolma/zolmadef.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmatask.h"

#define SRC "zolmabas.cpp"

namespace {

// A column copy of A for the duration of a call.
struct columncopy {
  zlmtaskt *task;
  spmatt a{};
  int32_t result;
  explicit columncopy(zlmtaskt *t) : task(t)
  {
    result = zolmaa_makespmat(task, zolmatask_getint(task, ZLM_IPAR_AUTO_SORT_A_BEFORE_OPT) != 0,
                              task->numvar, &a);
  }
  ~columncopy() { zolmaa_freespmat(task, &a); }
};

// The pivot threshold of the basis-solve factor (see zolmabas_getbasisobject).
constexpr double kSolveRelPivTol = 0.5;

bool plusone(const zlmtaskt *task)
{
  return zolmatask_getint(task, ZLM_IPAR_BASIS_SOLVE_USE_PLUS_ONE) != 0;
}

}  // namespace

// The task's basis object, made when absent (or anew when the factorization
// is not to be reused); its LU tolerances are reset on every call.
int32_t zolmabas_getbasisobject(zlmtaskt *task)
{
  if (task->basisobject && zolmatask_getint(task, ZLM_IPAR_SIM_HOTSTART_LU) == 0)
    bsimplex_free(&task->basisobject);
  if (!task->basisobject) {
    simplexparamt settings;
    simplex_default_settings(&settings);
    task->basisobject = bsimplex_create(task->sys, &settings, task->maxnumcon);
    if (!task->basisobject) return resreport_err_space(SRC, __LINE__, task);
  }
  lut *lu = task->basisobject->lu;
  ludat_resettols(lu);
  // The factor serves solves only, never column replacements, so it is made
  // at a threshold that bounds the growth of U: at the default 0.01 the
  // Markowitz stage takes off-diagonal pivots of a hundredth of their
  // column (on a 150 x 150 grid operator U grew to 1e13 times the matrix,
  // and the solves missed by 3e-3 of their size), and a threshold of a half
  // costs no more time on the filling bases than 0.1 does.
  ludat_puttol(lu, LU_TOL_RELPIV, kSolveRelPivTol);
  // A basis whose factor fills far beyond its entries would otherwise be
  // factored once per doubling of the storage.
  ludat_putgrowwhilefactor(lu, 1);
  return ZLM_RES_OK;
}

void zolmabas_free(zlmtaskt *task)
{
  if (task) bsimplex_free(&task->basisobject);
}

void bsimplex_free(zlmtaskt *task) { zolmabas_free(task); }

namespace {

// The backward error of a solve with the factored basis: B x = b for b = B v
// with v of entries between 1 and 2, the largest |b - B x| of a row over
// the sum of |B| |x| and |b| there. Columns as the solves see them (a
// slack's is -e_i, or +e_i with the plus-one switch).
double backwarderror(zlmtaskt *task, const spmatt &a, const int32_t *heading)
{
  const int32_t m = task->numcon;
  const double slack = plusone(task) ? 1.0 : -1.0;
  auto product = [&](const std::vector<double> &v, std::vector<double> &out,
                     std::vector<double> &size) {
    out.assign(static_cast<size_t>(m), 0.0);
    size.assign(static_cast<size_t>(m), 0.0);
    for (int32_t p = 0; p < m; ++p) {
      const int32_t k = heading[p];
      if (k < m) {
        out[k] += slack * v[p];
        size[k] += std::fabs(v[p]);
        continue;
      }
      for (int64_t q = a.begin[k - m]; q < a.end[k - m]; ++q) {
        out[a.index[q]] += a.value[q] * v[p];
        size[a.index[q]] += std::fabs(a.value[q] * v[p]);
      }
    }
  };
  std::vector<double> v(static_cast<size_t>(m)), b, bsize;
  for (int32_t p = 0; p < m; ++p) v[p] = 1.0 + static_cast<double>(p % 7) / 7.0;
  product(v, b, bsize);
  std::vector<double> x(b);
  std::vector<int32_t> sub(static_cast<size_t>(m));
  for (int32_t i = 0; i < m; ++i) sub[i] = i;
  int32_t nz = 0;
  if (ZLM_solvewithbasis(task, 0, m, sub.data(), x.data(), &nz) != ZLM_RES_OK) return 0.0;
  std::vector<double> bx, size;
  product(x, bx, size);
  double error = 0.0;
  for (int32_t i = 0; i < m; ++i) {
    const double scale = size[i] + std::fabs(b[i]);
    if (scale > 0.0) error = std::max(error, std::fabs(b[i] - bx[i]) / scale);
  }
  return error;
}

int32_t initbasissolve(zlmtaskt *task, int32_t *basis)
{
  if (!zolmasol_isdefined(task, ZLM_SOL_BAS)) return resreport_err_no_basis_sol(SRC, __LINE__, task);
  const int32_t m = task->numcon, n = task->numvar;
  std::vector<int32_t> skc(static_cast<size_t>(m)), skx(static_cast<size_t>(n));
  std::copy_n(zolmasol_getskc(task, ZLM_SOL_BAS), m, skc.data());
  std::copy_n(zolmasol_getskx(task, ZLM_SOL_BAS), n, skx.data());
  const int32_t got = zolmabas_getbasisobject(task);
  ZLM_solutionsummary(task, ZLM_STREAM_MSG);
  if (got) return got;
  // Without constraints the basis is empty: nothing to factor.
  if (m == 0) {
    task->basisobject->dim = 0;
    return ZLM_RES_OK;
  }

  columncopy copy(task);
  if (copy.result) return copy.result;
  const int64_t isz = static_cast<int64_t>(m) + n;
  std::vector<int32_t> iwork(static_cast<size_t>(isz), 0);
  std::vector<double> dwork(static_cast<size_t>(std::max(m, 1)), 0.0);
  int32_t bnumcon = 0;
  int32_t *heading = nullptr;
  bsimplex_factorin in;
  in.luverify = 2;
  in.newmaxdim = std::max(task->maxnumcon, m);
  in.m = m;
  in.n = n;
  in.a = &copy.a;
  in.skc = skc.data();
  in.skx = skx.data();
  in.isz = isz;
  in.iwork = iwork.data();
  in.dsz = m;
  in.dwork = dwork.data();
  int32_t r = bsimplex_factor_basis(task->basisobject, &in, &bnumcon, &heading, nullptr);
  // A factor whose test solve still has a backward error above 1e-10 (the
  // pivot threshold bounds the growth of each step, not of their product)
  // is made again with the tightest tolerance, 0.9: in the ill-conditioned
  // optimal basis of pilot87 the default threshold once gave solves that
  // missed their right-hand side by half of it.
  lut *lu = task->basisobject->lu;
  for (double tol = ludat_gettol(lu, LU_TOL_RELPIV); r == 0 && bnumcon == m && tol < 0.9;) {
    const double error = backwarderror(task, copy.a, heading);
    if (!(error > 1e-10)) break;
    tol = 0.9;
    ludat_invalidate(lu);
    ludat_puttol(lu, LU_TOL_RELPIV, tol);
    r = bsimplex_factor_basis(task->basisobject, &in, &bnumcon, &heading, nullptr);
  }
  if (r == BSIMPLEX_SINGULAR) {
    ZLM_echotask(task, ZLM_STREAM_MSG, "%s(%d): Singular basis\n", SRC, __LINE__);
    return resreport_err_basis_singular(SRC, __LINE__, task);
  }
  if (r == BSIMPLEX_SPACE) return resreport_err_space(SRC, __LINE__, task);
  if (r != 0) return resreport_err_internal(SRC, __LINE__, task, "");
  if (bnumcon < m) return resreport_err_basis_singular(SRC, __LINE__, task);
  if (bnumcon > m) {
    char text[128];
    std::snprintf(text, sizeof text, "Unexpected bnumcon. bnumcon: %d numcon: %d", bnumcon, m);
    return resreport_err_internal(SRC, __LINE__, task, text);
  }
  if (basis) std::copy_n(heading, m, basis);
  return ZLM_RES_OK;
}

}  // namespace

ZLMrescodee ZLM_initbasissolve(ZLMtask_t task, ZLMint32t *basis)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int32_t r;
  try {
    r = initbasissolve(task, basis);
  } catch (const std::bad_alloc &) {
    r = resreport_err_space(SRC, __LINE__, task);
  }
  sysenv_printf(task->sys, "r: %d\n", r);
  return r;
}

ZLMrescodee ZLM_solvewithbasis(ZLMtask_t task, ZLMint32t transp, ZLMint32t numnz, ZLMint32t *sub,
                               ZLMrealt *val, ZLMint32t *numnzout)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const int32_t m = task->numcon;
  if (numnz < 0) return resreport_err_arg_is_too_small(SRC, __LINE__, task, numnz, "numnz");
  if (numnz > m) return resreport_err_arg_is_too_large(SRC, __LINE__, task, numnz, "numnz");
  bsimplext *basis = task->basisobject;
  auto fail = [&](int32_t code) {
    if (numnzout) *numnzout = 0;
    return code;
  };
  if (!basis) return fail(resreport_err_basis(SRC, __LINE__, task, 0, m));
  if (basis->dim != m) return fail(resreport_err_basis(SRC, __LINE__, task, basis->dim, m));
  if (m == 0) return fail(ZLM_RES_OK);  // the empty basis: an empty result
  lut *lu = basis->lu;
  if (!ludat_isfactored(lu) || ludat_getnumrow(lu) != m)
    return fail(resreport_err_basis_factor(SRC, __LINE__, task));
  if (numnz > 0 && (!sub || !val))
    return fail(resreport_err_null_pointer(SRC, __LINE__, task, !sub ? "sub" : "val"));

  try {
    const size_t cap = static_cast<size_t>(std::max(task->maxnumcon, m)) + 1;
    std::vector<double> x(cap, 0.0), dwork(cap, 0.0);
    std::vector<int32_t> list(cap), marks(cap, 0), iwork(2 * cap);

    // Positions outside 0..numcon-1 or listed twice are refused before
    // anything is moved.
    for (int32_t k = 0; k < numnz; ++k) {
      const int32_t i = sub[k];
      if (i < 0 || i >= m || marks[static_cast<size_t>(i)]) {
        for (int32_t q = 0; q < k; ++q)
          if (sub[q] >= 0 && sub[q] < m) marks[static_cast<size_t>(sub[q])] = 0;
        if (i < 0) return fail(resreport_err_index_is_too_small(SRC, __LINE__, task, i, "sub"));
        if (i >= m) return fail(resreport_err_index_is_too_large(SRC, __LINE__, task, i, "sub"));
        return fail(resreport_err_index_is_not_unique(SRC, __LINE__, task, i, "sub"));
      }
      marks[static_cast<size_t>(i)] = 1;
    }
    for (int32_t k = 0; k < numnz; ++k) marks[static_cast<size_t>(sub[k])] = 0;

    // The solves drop entries below an absolute tolerance: the right-hand
    // side is solved scaled by a power of two to a largest entry between
    // 1/2 and 1 (exactly), so that the answer for 1e-12 b is 1e-12 times the
    // answer for b.
    double bmax = 0.0;
    for (int32_t k = 0; k < numnz; ++k) bmax = std::max(bmax, std::fabs(val[sub[k]]));
    int32_t exponent = 0;
    if (bmax > 0.0 && std::isfinite(bmax)) std::frexp(bmax, &exponent);
    for (int32_t k = 0; k < numnz; ++k) {
      const int32_t i = sub[k];
      x[static_cast<size_t>(i)] = std::ldexp(val[i], -exponent);
      val[i] = 0.0;
      list[static_cast<size_t>(k)] = i;
    }
    int32_t len = numnz, outlen = 0;
    int64_t work = 0;
    const double droptol = ludat_gettol(lu, LU_TOL_SOLVEDROP);
    const int32_t *heading = basis->heading;
    if (transp) {
      if (plusone(task))
        for (int32_t k = 0; k < len; ++k)
          if (const int32_t i = list[static_cast<size_t>(k)]; heading[i] < m)
            x[static_cast<size_t>(i)] = -x[static_cast<size_t>(i)];
      lubslv_solvesparse(droptol, lu, x.data(), len, list.data(), val, &outlen, sub, marks.data(),
                         static_cast<int32_t>(iwork.size()), iwork.data(),
                         static_cast<int32_t>(dwork.size()), dwork.data(), &work);
      for (int32_t k = 0; k < outlen; ++k) marks[static_cast<size_t>(sub[k])] = 0;
    } else {
      for (int32_t k = 0; k < len; ++k) marks[static_cast<size_t>(list[static_cast<size_t>(k)])] = 1;
      lufslv_solvesparse(lu, x.data(), &len, list.data(), marks.data(),
                         static_cast<int32_t>(iwork.size()), iwork.data(), dwork.data(), &work);
      for (int32_t k = 0; k < len; ++k) marks[static_cast<size_t>(list[static_cast<size_t>(k)])] = 0;
      lufslv_solvegeneral(droptol, lu, x.data(), len, list.data(), val, &outlen, sub,
                          static_cast<int32_t>(iwork.size()), iwork.data(),
                          static_cast<int32_t>(marks.size()), marks.data(), &work);
      if (plusone(task))
        for (int32_t k = 0; k < outlen; ++k)
          if (heading[sub[k]] < m) val[sub[k]] = -val[sub[k]];
    }
    for (int32_t k = 0; k < outlen; ++k) val[sub[k]] = std::ldexp(val[sub[k]], exponent);
    if (numnzout) *numnzout = outlen;
  } catch (const std::bad_alloc &) {
    return fail(resreport_err_space(SRC, __LINE__, task));
  }
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_basiscond(ZLMtask_t task, ZLMrealt *nrmbasis, ZLMrealt *nrminvbasis)
{
  if (nrmbasis) *nrmbasis = -1.0;
  if (nrminvbasis) *nrminvbasis = -1.0;
  if (const int32_t r = zolmadat_checktask(task)) return r;
  try {
    const int32_t m = task->numcon;
    std::vector<int32_t> heading(static_cast<size_t>(std::max(m, 1)));
    if (const ZLMrescodee r = ZLM_initbasissolve(task, heading.data())) return r;
    if (m == 0) {  // both norms of the empty matrix
      if (nrmbasis) *nrmbasis = 0.0;
      if (nrminvbasis) *nrminvbasis = 0.0;
      return ZLM_RES_OK;
    }
    columncopy copy(task);
    if (copy.result) return copy.result;
    std::vector<double> work(3 * static_cast<size_t>(std::max(m, 1)), 0.0);
    double inverse = -1.0, norm = -1.0;
    int32_t r = bsimplex_lu_condition(task->basisobject->lu, &inverse, work.data(),
                                      2 * static_cast<int64_t>(m), work.data() + m);
    if (r == BSIMPLEX_OVERFLOW) return resreport_err_overflow(SRC, __LINE__, task);
    if ((r = zolmadef_coderesponse(SRC, __LINE__, task, r))) return r;
    if (nrminvbasis) *nrminvbasis = inverse;
    r = bsimplex_basis_norm(task->sys, m, &copy.a, task->basisobject->heading, &norm, work.data(),
                            2 * static_cast<int64_t>(m), work.data() + m);
    if (r == BSIMPLEX_OVERFLOW) return resreport_err_overflow(SRC, __LINE__, task);
    if ((r = zolmadef_coderesponse(SRC, __LINE__, task, r))) return r;
    if (nrmbasis) *nrmbasis = norm;
  } catch (const std::bad_alloc &) {
    return resreport_err_space(SRC, __LINE__, task);
  }
  return ZLM_RES_OK;
}
