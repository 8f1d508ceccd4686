// Building of the conic driver's problem record from a task: zero cones
// become equality rows, every ACC becomes rows of the assembled matrix,
// ACCs with a cone domain get slack columns that the cone list constrains,
// and semidefinite ACCs become equality rows tied to a new block. An ACC
// whose cone holds free variables themselves takes them as its members,
// without rows or slack columns (placeable below). The matrix is built
// column-wise in one pass after a counting pass: every entry goes to its
// column's end pointer, so a column lists its task entries, then its
// zero-cone rows, then its ACC rows.
#include <cmath>
#include <cstring>
#include <vector>

#include "cpub/sysenv.h"
#include "math/mosm.h"
#include "prslv/afcoco.h"
#include "zolma.h"
#include "zolma/drivers/zolmaco.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaa.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmaafe.h"
#include "zolma/zolmabarcnbara.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadomain.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Zeroed array of n values; sets *r to the out-of-memory response when it
// is missing while n > 0.
template <class T>
T *newarray(zlmtaskt *task, int64_t n, int32_t *r)
{
  if (*r != ZLM_RES_OK || n <= 0) return nullptr;
  T *p = SYSENV_CALLOC(task->sys, static_cast<size_t>(n), T);
  if (!p) *r = resreport_err_space(__FILE__, __LINE__, task);
  return p;
}

template <class T>
void freearray(zlmtaskt *task, T *&p)
{
  if (p) SYSENV_FREE(task->sys, p);
  p = nullptr;
}

// Cone list code of a legacy cone type (not the zero cone) and of an ACC
// cone domain type (4 to 11).
int32_t legacycode(int32_t ct) { return AFCOCO_TYPE_QUAD + ct; }
int32_t domaincode(int32_t dt) { return AFCOCO_TYPE_QUAD + dt - ZLM_DOMAIN_QUADRATIC_CONE; }
bool isconedomain(int32_t dt)
{
  return dt >= ZLM_DOMAIN_QUADRATIC_CONE && dt <= ZLM_DOMAIN_DUAL_GEO_MEAN_CONE;
}

struct accview {
  int64_t dim;
  int32_t type;
  int64_t domidx;
  const int64_t *afe;
  const double *b;
};

accview getacc(const zlmtaskt *task, int64_t i)
{
  accview a;
  a.dim = zolmaacc_getdim(task, i);
  a.domidx = zolmaacc_getdomidx(task, i);
  a.type = zolmadomain_gettype(task, a.domidx);
  a.afe = zolmaacc_getafeidx(task, i);
  a.b = zolmaacc_getb(task, i);
  return a;
}

// Whether the cone of ACC a can hold its variables themselves: a cone
// domain whose every expression is one free variable with coefficient 1 and
// nothing added (b_t - g_t = 0), each variable in no other cone (used marks
// the members so far). The ACC then adds no rows and no slack columns. With
// the rows x_j - s_t = 0 instead, the free variables stay out of every cone
// and the conic front end gathers them into a cone of their own; without
// presolve (which removes those rows) that form stalled (cx02-100). Tasks
// with semidefinite data keep the rows: the semidefinite stores number
// every ACC row.
bool placeable(zlmtaskt *task, const accview &a, std::vector<uint8_t> &used,
               std::vector<int32_t> &fvar, std::vector<double> &fval)
{
  if (!isconedomain(a.type) || task->numbarvar > 0) return false;
  const int32_t *bkx = zolmadat_getbkx(task);
  for (int64_t t = 0; t < a.dim; ++t) {
    int32_t nz = 0;
    if (zolmaf_getrow(task, a.afe[t], &nz, fvar.data(), fval.data()) != ZLM_RES_OK || nz != 1)
      return false;
    const int32_t j = fvar[0];
    const double rhs = (a.b ? a.b[t] : 0.0) - zolmaafe_getg(task, a.afe[t]);
    if (fval[0] != 1.0 || rhs != 0.0 || bkx[j] != ZLM_BK_FR || used[j]) return false;
    used[j] = 1;
  }
  return true;
}

// Step 1 and 2: sizes of the assembled problem.
int32_t countproblem(zlmtaskt *task, zolmacoprobt *p, int64_t *numcone)
{
  int64_t m = task->numcon, n = task->numvar, k = 0, q = task->numbarvar, dimtot = 0;
  std::vector<uint8_t> used(static_cast<size_t>(task->numvar), 0);
  bool semidefinite = task->numbarvar > 0;
  for (int32_t c = 0; c < task->numcone; ++c)
    if (zolmadat_getconetype(task, c) != ZLM_CT_ZERO) {
      const int32_t *mem = zolmadat_getconemembers(task, c);
      for (int32_t t = 0; t < zolmadat_getconesize(task, c); ++t) used[mem[t]] = 1;
    }
  for (int32_t c = 0; c < task->numcone; ++c) {
    const int32_t size = zolmadat_getconesize(task, c);
    if (zolmadat_getconetype(task, c) == ZLM_CT_ZERO) {
      m += size;
    } else {
      ++k;
      dimtot += size;
    }
  }
  const int64_t numacc = zolmaacc_getnumacc(task);
  for (int64_t i = 0; i < numacc; ++i)
    if (getacc(task, i).type == ZLM_DOMAIN_SVEC_PSD_CONE) semidefinite = true;
  int32_t r = ZLM_RES_OK;
  p->accplaced = newarray<uint8_t>(task, numacc, &r);
  p->accfactor = newarray<double>(task, numacc, &r);
  if (r) return r;
  for (int64_t i = 0; i < numacc; ++i) p->accfactor[i] = 1.0;
  std::vector<int32_t> fvar(semidefinite ? 0 : static_cast<size_t>(task->numvar));
  std::vector<double> fval(fvar.size());
  for (int64_t i = 0; i < numacc; ++i) {
    const accview a = getacc(task, i);
    if (!semidefinite) {
      std::vector<uint8_t> trial(used);
      if (placeable(task, a, trial, fvar, fval)) {
        used.swap(trial);
        p->accplaced[i] = 1;
        dimtot += a.dim;
        ++k;
        continue;
      }
    }
    m += a.dim;
    if (isconedomain(a.type)) {
      n += a.dim;
      dimtot += a.dim;
      ++k;
    } else if (a.type == ZLM_DOMAIN_SVEC_PSD_CONE) {
      ++q;
    }
  }
  if (m + n > INT32_MAX || k > INT32_MAX || q > INT32_MAX || numacc > INT32_MAX)
    return resreport_err_int64_to_int32_cast(__FILE__, __LINE__, task);
  p->numrow = static_cast<int32_t>(m);
  p->numcol = static_cast<int32_t>(n);
  p->numbar = static_cast<int32_t>(q);
  p->numacc = static_cast<int32_t>(numacc);
  p->conedim = dimtot;
  *numcone = k;
  return ZLM_RES_OK;
}

int32_t allocproblem(zlmtaskt *task, zolmacoprobt *p, int64_t k)
{
  int32_t r = ZLM_RES_OK;
  const int64_t m = p->numrow, n = p->numcol;
  p->c = newarray<double>(task, n, &r);
  p->aptrb = newarray<int64_t>(task, n, &r);
  p->aptre = newarray<int64_t>(task, n, &r);
  p->bkx = newarray<int32_t>(task, n, &r);
  p->blx = newarray<double>(task, n, &r);
  p->bux = newarray<double>(task, n, &r);
  p->skx = newarray<int32_t>(task, n, &r);
  p->xx = newarray<double>(task, n, &r);
  p->slx = newarray<double>(task, n, &r);
  p->sux = newarray<double>(task, n, &r);
  p->bkc = newarray<int32_t>(task, m, &r);
  p->blc = newarray<double>(task, m, &r);
  p->buc = newarray<double>(task, m, &r);
  p->skc = newarray<int32_t>(task, m, &r);
  p->xc = newarray<double>(task, m, &r);
  p->y = newarray<double>(task, m, &r);
  p->slc = newarray<double>(task, m, &r);
  p->suc = newarray<double>(task, m, &r);
  p->conesta = newarray<int32_t>(task, k, &r);
  p->conestaptr = newarray<int64_t>(task, k, &r);
  p->conedualptr = newarray<int64_t>(task, k, &r);
  p->conedual = newarray<double>(task, p->conedim, &r);
  p->bardim = newarray<int32_t>(task, p->numbar, &r);
  if (r == ZLM_RES_OK) {
    p->cones = afcoco_create(task->sys, task->math, n, k, p->conedim);
    if (!p->cones) r = resreport_err_space(__FILE__, __LINE__, task);
  }
  return r;
}

// Step 4: column starts from the column counts; ends equal to the starts.
int32_t layoutcolumns(zlmtaskt *task, zolmacoprobt *p, int32_t *fvar, double *fval)
{
  int64_t *count = p->aptre;  // counts first, then overwritten by the ends
  int64_t nnz = 0;
  for (int32_t j = 0; j < task->numvar; ++j) {
    int32_t nz = 0;
    if (const int32_t r = zolmaa_getcolnumnz(task, j, &nz)) return r;
    count[j] = nz;
  }
  for (int32_t c = 0; c < task->numcone; ++c)
    if (zolmadat_getconetype(task, c) == ZLM_CT_ZERO) {
      const int32_t *mem = zolmadat_getconemembers(task, c);
      for (int32_t t = 0; t < zolmadat_getconesize(task, c); ++t) ++count[mem[t]];
    }
  for (int32_t j = task->numvar; j < p->numcol; ++j) count[j] = 1;
  for (int64_t i = 0; i < p->numacc; ++i) {
    if (p->accplaced[i]) continue;
    const accview a = getacc(task, i);
    for (int64_t t = 0; t < a.dim; ++t) {
      int32_t nz = 0;
      if (const int32_t r = zolmaf_getrow(task, a.afe[t], &nz, fvar, fval)) return r;
      for (int32_t e = 0; e < nz; ++e) ++count[fvar[e]];
    }
  }
  for (int32_t j = 0; j < p->numcol; ++j) {
    p->aptrb[j] = nnz;
    nnz += count[j];
  }
  for (int32_t j = 0; j < p->numcol; ++j) p->aptre[j] = p->aptrb[j];
  p->aextra = p->numrow;
  p->acap = nnz + p->numrow;
  int32_t r = ZLM_RES_OK;
  p->asub = newarray<int32_t>(task, p->acap, &r);
  p->aval = newarray<double>(task, p->acap, &r);
  return r;
}

void addentry(zolmacoprobt *p, int32_t row, int32_t col, double value)
{
  const int64_t at = p->aptre[col]++;
  p->asub[at] = row;
  p->aval[at] = value;
}

void setrow(zolmacoprobt *p, int32_t i, int32_t bk, double bl, double bu)
{
  p->bkc[i] = bk;
  p->blc[i] = bl;
  p->buc[i] = bu;
}

int32_t taskcolumns(zlmtaskt *task, zolmacoprobt *p)
{
  const double s = zolmadat_getobjsense(task) == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  const double *c = zolmadat_getc(task);
  for (int32_t j = 0; j < task->numvar; ++j) {
    int32_t nz = 0;
    const int64_t at = p->aptre[j];
    if (const int32_t r = zolmaa_getcol(task, j, &nz, p->asub + at, p->aval + at)) return r;
    p->aptre[j] += nz;
    p->c[j] = s * c[j];
    p->bkx[j] = zolmadat_getbkx(task)[j];
    p->blx[j] = zolmadat_getblx(task)[j];
    p->bux[j] = zolmadat_getbux(task)[j];
  }
  p->cfix = s * zolmadat_getcfix(task);
  const int32_t *bkc = zolmadat_getbkc(task);
  const double *blc = zolmadat_getblc(task), *buc = zolmadat_getbuc(task);
  for (int32_t i = 0; i < task->numcon; ++i) setrow(p, i, bkc[i], blc[i], buc[i]);
  return ZLM_RES_OK;
}

int32_t legacycones(zlmtaskt *task, zolmacoprobt *p, int32_t *row)
{
  for (int32_t c = 0; c < task->numcone; ++c) {
    const int32_t ct = zolmadat_getconetype(task, c);
    const int32_t size = zolmadat_getconesize(task, c);
    const int32_t *mem = zolmadat_getconemembers(task, c);
    if (ct == ZLM_CT_ZERO) {
      for (int32_t t = 0; t < size; ++t) {
        addentry(p, *row + t, mem[t], 1.0);
        setrow(p, *row + t, ZLM_BK_FX, 0.0, 0.0);
      }
      *row += size;
      continue;
    }
    afcocovect *w = nullptr;
    if (ct == ZLM_CT_PPOW || ct == ZLM_CT_DPOW) {
      const double alpha = zolmadat_getconepar(task, c);
      const double pair[2] = {alpha, 1.0 - alpha};
      if (const int32_t r = zolmaco_newpowvec(task, p->cones, 2, pair, &w)) return r;
    }
    afcoco_append32(p->cones, legacycode(ct), size, w, mem);
  }
  return ZLM_RES_OK;
}

// The factor that ACC a's rows and slack columns are divided by. A cone
// holds s exactly when it holds s / f for any f > 0, so the rows
// F_t x / f - s'_t = (b_t - g_t) / f with s' = s / f state the same ACC,
// and their duals are f times the ACC's. Left as handed in, an ACC whose
// rows are all near 1e-6 keeps the entry -1 of its slacks beside them: the
// optimizer's row scaling leaves such rows alone, its norm-wise tolerances
// then admit a miss of the slacks as large as the slacks themselves, and
// planted problems with ACC rows scaled by 1e-6 to 1e6 ended optimal
// 1.6e-5 to 7 % off their optimum (22 of 1800 runs of a sweep over such
// files, none with the factor; right answers there rose from 1347 to
// 1545, and over 9000 runs of other such files from 7742 to 8319 with
// 14 % fewer iterations). An ACC is divided only when the largest |F_tj|
// of every row with entries lies beyond kAccFactorBand on one side of 1,
// by the power of two at or below the geometric mean of those largest
// entries. An ACC with a row near 1 keeps its rows: divided by the mean of
// rows of 2 to 8.7e3, a rotated ACC of a presolved reproducer (constants
// up to 1.3e4) came back more than 1e-6 outside its cone. Divided by the
// mean wherever it lay beyond 1024, two far answers came back; a band of
// 16 left a badly scaled planted problem optimal 1.5e-6 off its optimum
// under the Haswell kernels. 1 also for an ACC without a cone domain or
// without entries, where the factor would carry an entry beyond the range
// of doubles, and in a task with semidefinite data, whose stores number
// the ACC rows as handed in.
constexpr double kAccFactorBand = 8.0;

int32_t accfactor(zlmtaskt *task, const zolmacoprobt *p, const accview &a, int32_t *fvar,
                  double *fval, double *factor)
{
  *factor = 1.0;
  if (!isconedomain(a.type) || p->numbar > 0) return ZLM_RES_OK;
  double logs = 0.0, top = 0.0, bottom = HUGE_VAL;
  int64_t rows = 0;
  for (int64_t t = 0; t < a.dim; ++t) {
    int32_t nz = 0;
    if (const int32_t r = zolmaf_getrow(task, a.afe[t], &nz, fvar, fval)) return r;
    double most = 0.0;
    for (int32_t e = 0; e < nz; ++e) most = std::fmax(most, std::fabs(fval[e]));
    if (!(most > 0.0) || !std::isfinite(most)) continue;
    logs += std::log2(most);
    top = std::fmax(top, most);
    bottom = std::fmin(bottom, most);
    ++rows;
  }
  if (rows == 0 || (top >= 1.0 / kAccFactorBand && bottom <= kAccFactorBand)) return ZLM_RES_OK;
  const double f = std::exp2(std::floor(logs / static_cast<double>(rows)));
  if (f > 0.0 && std::isfinite(top / f)) *factor = f;
  return ZLM_RES_OK;
}

int32_t accrows(zlmtaskt *task, zolmacoprobt *p, int32_t *row, int32_t *col, int32_t *fvar,
                double *fval)
{
  for (int64_t i = 0; i < p->numacc; ++i) {
    const accview a = getacc(task, i);
    if (p->accplaced[i]) {
      afcocovect *w = nullptr;
      if (a.type == ZLM_DOMAIN_PRIMAL_POWER_CONE || a.type == ZLM_DOMAIN_DUAL_POWER_CONE) {
        const zolmadomain_power *pw = zolmadomain_getparams(task, a.domidx);
        if (const int32_t r = zolmaco_newpowvec(task, p->cones, pw->nleft, pw->alpha, &w)) return r;
      }
      std::vector<int32_t> members(static_cast<size_t>(a.dim));
      for (int64_t t = 0; t < a.dim; ++t) {
        int32_t nz = 0;
        if (const int32_t r = zolmaf_getrow(task, a.afe[t], &nz, fvar, fval)) return r;
        members[t] = fvar[0];
      }
      afcoco_append32(p->cones, domaincode(a.type), a.dim, w, members.data());
      continue;
    }
    double f = 1.0;
    if (const int32_t r = accfactor(task, p, a, fvar, fval, &f)) return r;
    p->accfactor[i] = f;
    for (int64_t t = 0; t < a.dim; ++t) {
      int32_t nz = 0;
      if (const int32_t r = zolmaf_getrow(task, a.afe[t], &nz, fvar, fval)) return r;
      const int32_t ri = *row + static_cast<int32_t>(t);
      for (int32_t e = 0; e < nz; ++e) addentry(p, ri, fvar[e], fval[e] / f);
      const double rhs = ((a.b ? a.b[t] : 0.0) - zolmaafe_getg(task, a.afe[t])) / f;
      switch (a.type) {
      case ZLM_DOMAIN_R: setrow(p, ri, ZLM_BK_FR, 0.0, 0.0); break;
      case ZLM_DOMAIN_RZERO: setrow(p, ri, ZLM_BK_FX, rhs, rhs); break;
      case ZLM_DOMAIN_RPLUS: setrow(p, ri, ZLM_BK_LO, rhs, 0.0); break;
      case ZLM_DOMAIN_RMINUS: setrow(p, ri, ZLM_BK_UP, 0.0, rhs); break;
      case ZLM_DOMAIN_SVEC_PSD_CONE: setrow(p, ri, ZLM_BK_FX, rhs, rhs); break;
      default:
        zolmasys_assert(task, __FILE__, __LINE__, isconedomain(a.type));
        setrow(p, ri, ZLM_BK_FX, rhs, rhs);
        {
          const int32_t j = *col + static_cast<int32_t>(t);
          p->c[j] = 0.0;
          p->bkx[j] = ZLM_BK_FR;
          p->blx[j] = 0.0;
          p->bux[j] = 0.0;
          addentry(p, ri, j, -1.0);
        }
      }
    }
    if (isconedomain(a.type)) {
      afcocovect *w = nullptr;
      if (a.type == ZLM_DOMAIN_PRIMAL_POWER_CONE || a.type == ZLM_DOMAIN_DUAL_POWER_CONE) {
        const zolmadomain_power *pw = zolmadomain_getparams(task, a.domidx);
        if (const int32_t r = zolmaco_newpowvec(task, p->cones, pw->nleft, pw->alpha, &w)) return r;
      }
      afcoco_appendrange(p->cones, domaincode(a.type), a.dim, w, *col);
      *col += static_cast<int32_t>(a.dim);
    }
    *row += static_cast<int32_t>(a.dim);
  }
  return ZLM_RES_OK;
}

// Step 6: status and dual offsets of the cones.
void coneoffsets(zlmtaskt *task, zolmacoprobt *p, int64_t k)
{
  int64_t sta = 0, dual = 0;
  for (int64_t i = 0; i < p->cones->count; ++i) {
    const int64_t dim = p->cones->dim[i];
    zolmasys_assert(task, __FILE__, __LINE__, dim > 0);
    p->conestaptr[i] = sta;
    p->conedualptr[i] = dual;
    sta += p->cones->type[i] < 4 ? dim : 1;
    dual += dim;
  }
  if (sta != k)
    zolmasys_fatalstop(task, __FILE__, __LINE__, "statusacc_p: %lld != %lld\n",
                       static_cast<long long>(sta), static_cast<long long>(k));
  if (dual != p->conedim)
    zolmasys_fatalstop(task, __FILE__, __LINE__, "doty_p: %lld != %lld\n",
                       static_cast<long long>(dual), static_cast<long long>(p->conedim));
}

// Step 7: block orders, packed solution arrays and the data stores.
int32_t semidefinite(zlmtaskt *task, zolmacoprobt *p)
{
  const int32_t *dims = zolmadat_getbarvardims(task);
  int32_t q = 0;
  for (; q < task->numbarvar; ++q) p->bardim[q] = dims[q];
  for (int64_t i = 0; i < p->numacc; ++i) {
    const accview a = getacc(task, i);
    if (a.type == ZLM_DOMAIN_SVEC_PSD_CONE) p->bardim[q++] = zolmaco_svecorder(task, a.dim);
  }
  zolmasys_assert(task, __FILE__, __LINE__, q == p->numbar);
  p->barlen = 0;
  for (int32_t j = 0; j < q; ++j) p->barlen += int64_t{p->bardim[j]} * (p->bardim[j] + 1) / 2;
  int32_t r = ZLM_RES_OK;
  p->barx = newarray<double>(task, p->barlen, &r);
  p->bars = newarray<double>(task, p->barlen, &r);
  if (r) return r;
  if (p->numacc > 0) {
    r = zolmaco_buildobjbarstore(task, q, &p->barc);
    if (!r) r = zolmaco_buildconbarstore(task, p->numrow, p->accrowbase, q, &p->bara);
  } else {
    r = zolmaco_buildbarstore(task, zolmabarcnbara_getbarcstore(task), 0, 0, &p->barc);
    if (!r)
      r = zolmaco_buildbarstore(task, zolmabarcnbara_getbarastore(task),
                                p->numrow - task->numcon, q - task->numbarvar, &p->bara);
  }
  if (!r && zolmadat_getobjsense(task) == ZLM_OBJECTIVE_SENSE_MAXIMIZE && p->barc)
    mosm_scale(p->barc, -1.0);
  return r;
}

}  // namespace

int32_t zolmaco_svecorder(zlmtaskt *task, int64_t dim)
{
  const double root = std::sqrt(8.0 * static_cast<double>(dim) + 1.0);
  const int64_t s = static_cast<int64_t>(std::llround(root));
  zolmasys_assert(task, __FILE__, __LINE__, s * s == 8 * dim + 1 && s > 0 && s % 2 == 1);
  return static_cast<int32_t>((s - 1) / 2);
}

int32_t zolmaco_newpowvec(zlmtaskt *task, afcocot *list, int32_t count, const double *weights,
                          afcocovect **out)
{
  *out = nullptr;
  int32_t r = ZLM_RES_OK;
  double *w = newarray<double>(task, count, &r);
  if (r) return r;
  double sum = 0.0;
  for (int32_t t = 0; t < count; ++t) sum += weights[t];
  for (int32_t t = 0; t < count; ++t) w[t] = weights[t] / sum;
  *out = afcoco_newvec(list, count, w);
  freearray(task, w);
  return *out ? ZLM_RES_OK : resreport_err_space(__FILE__, __LINE__, task);
}

int32_t zolmaco_buildproblem(zlmtaskt *task, zolmacoprobt *p)
{
  std::memset(p, 0, sizeof(*p));
  int64_t k = 0;
  if (int32_t r = zolmaf_commit(task)) return r;
  if (int32_t r = countproblem(task, p, &k)) return r;
  int32_t r = allocproblem(task, p, k);
  int32_t *fvar = newarray<int32_t>(task, task->numvar, &r);
  double *fval = newarray<double>(task, task->numvar, &r);
  if (!r) r = layoutcolumns(task, p, fvar, fval);
  int32_t row = task->numcon, col = task->numvar;
  if (!r) r = taskcolumns(task, p);
  if (!r) r = legacycones(task, p, &row);
  p->accrowbase = row;
  if (!r) r = accrows(task, p, &row, &col, fvar, fval);
  freearray(task, fvar);
  freearray(task, fval);
  if (r) return r;
  zolmasys_assert(task, __FILE__, __LINE__, row == p->numrow && col == p->numcol);
  coneoffsets(task, p, k);
  return p->numbar > 0 ? semidefinite(task, p) : ZLM_RES_OK;
}

void zolmaco_freeproblem(zlmtaskt *task, zolmacoprobt *p)
{
  freearray(task, p->c);
  freearray(task, p->aptrb);
  freearray(task, p->aptre);
  freearray(task, p->asub);
  freearray(task, p->aval);
  freearray(task, p->bkc);
  freearray(task, p->blc);
  freearray(task, p->buc);
  freearray(task, p->bkx);
  freearray(task, p->blx);
  freearray(task, p->bux);
  freearray(task, p->bardim);
  freearray(task, p->skc);
  freearray(task, p->skx);
  freearray(task, p->conesta);
  freearray(task, p->conestaptr);
  freearray(task, p->xc);
  freearray(task, p->xx);
  freearray(task, p->barx);
  freearray(task, p->y);
  freearray(task, p->conedual);
  freearray(task, p->conedualptr);
  freearray(task, p->slc);
  freearray(task, p->suc);
  freearray(task, p->slx);
  freearray(task, p->sux);
  freearray(task, p->bars);
  freearray(task, p->accplaced);
  freearray(task, p->accfactor);
  if (p->cones) afcoco_free(&p->cones);
  if (p->barc) mosm_free(&p->barc);
  if (p->bara) mosm_free(&p->bara);
}
