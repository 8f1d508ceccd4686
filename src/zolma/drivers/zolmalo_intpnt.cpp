// The interior-point run of the linear optimizer: rewrites the standard-form
// problem (A x = b, l ≤ x ≤ u) into the problem record of `ipo` (shifted
// one-sided and boxed columns, bound rows with slack columns for the boxed
// and symmetric columns, the free columns in one quadratic cone behind an
// extra head), scales rows and columns, creates and sets up the
// factorization object, runs the optimizer and maps the iterate back to an
// interior solution with activity statuses.
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "cpub/bigint.h"
#include "cpub/bufenv.h"
#include "cpub/cotton.h"
#include "cpub/ddnum.h"
#include "cpub/mialloc.h"
#include "cpub/osutil.h"
#include "cpub/spm32.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfac.h"
#include "homo/ipfacops.h"
#include "intpntlco/ipo.h"
#include "intpntlco/ipo_build.h"
#include "zolma.h"
#include "zolma/drivers/zolmacoutil.h"
#include "zolma/drivers/zolmalo.h"
#include "zolma/drivers/zolmalo_private.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmatask.h"

namespace {

enum colclass : int32_t { ONESIDED = 0, BOXED = 1, SYMMETRIC = 2, FREE = 3 };

colclass classify(double l, double u)
{
  const bool lf = std::isfinite(l), uf = std::isfinite(u);
  if (lf != uf) return ONESIDED;
  if (!lf) return FREE;
  return u == -l ? SYMMETRIC : BOXED;
}

// Where the columns of p lie in the optimizer's problem: each column's
// class and orientation in one byte (the class in the low two bits,
// FLIPPED when the column is measured down from its upper bound), its
// structural position, and the first position of each class, so that a
// column's number within its class is its position less that first one.
// Kept through the run for the recovery of the solution: five bytes a
// column.
struct colmap {
  static constexpr uint8_t FLIPPED = 4;
  std::vector<uint8_t> kind;
  std::vector<int32_t> perm;
  int32_t first[4] = {0, 0, 0, 0};
  colclass cls(int32_t j) const { return static_cast<colclass>(kind[j] & 3); }
  double sign(int32_t j) const { return (kind[j] & FLIPPED) != 0 ? -1.0 : 1.0; }
  int32_t classno(int32_t j) const { return perm[j] - first[cls(j)]; }
};

// A matrix laid over caller-owned arrays for the optimizer and the
// factorization object. The ends are an array of their own, not the
// begins shifted by one place: the factorization's set-up fails on a
// matrix whose ends and begins share their storage.
struct ownedspmat {
  std::vector<int64_t> begin, end;
  std::vector<int32_t> index;
  std::vector<double> value;
  spmatt *m = nullptr;
  ~ownedspmat() { release(); }
  // Gives the matrix and its arrays back.
  void release()
  {
    spmat_destroy(&m);
    std::vector<int64_t>().swap(begin);
    std::vector<int64_t>().swap(end);
    std::vector<int32_t>().swap(index);
    std::vector<double>().swap(value);
  }
  // Sizes the arrays for nvec vectors of the given lengths, back to back
  // in their order (begin and end set to the vectors' starts, the entries
  // left to the caller).
  void shape(int32_t nvec, const std::vector<int32_t> &len)
  {
    begin.assign(nvec + 1, 0);
    end.assign(nvec + 1, 0);
    int64_t at = 0;
    for (int32_t j = 0; j < nvec; ++j) {
      begin[j] = end[j] = at;
      at += len[j];
    }
    begin[nvec] = end[nvec] = at;
    index.assign(at + 1, 0);
    value.assign(at + 1, 0.0);
  }
  bool make(sysenvt *sys, mathenvt *menv, int32_t nvec, int32_t vlen)
  {
    m = spmat_createover(sys, menv, nvec > 0 ? nvec : 1, vlen > 0 ? vlen : 1, nvec, vlen, 0,
                         static_cast<int64_t>(index.size()), begin.data(), end.data(),
                         index.data(), value.data());
    return m != nullptr;
  }
};

// The scaled A over the structural columns of the optimizer's problem, by
// columns (column cm.perm[j] holds column j of p) filled straight from p's
// columns, entry (i, j) becoming sign_j r_i a_ij s_j, and by rows from A,
// each row's entries in the order of p's columns. The matrix of *release
// (p itself) goes before the form by rows is made.
void buildA(const loproblem &p, loproblem *release, int32_t nmain, const colmap &cm,
            const std::vector<double> &r, const std::vector<double> &sc, ownedspmat &A,
            ownedspmat &At)
{
  const int32_t m = p.m, n = p.n;
  std::vector<int32_t> len(nmain + 1, 0);
  for (int32_t j = 0; j < n; ++j)
    len[cm.perm[j]] = static_cast<int32_t>(p.colptr[j + 1] - p.colptr[j]);
  A.shape(nmain, len);
  len.assign(m + 1, 0);
  for (int64_t k = 0; k < p.colptr[n]; ++k) ++len[p.sub[k]];
  for (int32_t j = 0; j < n; ++j) {
    const double g = cm.sign(j), s = sc[j];
    const int32_t col = cm.perm[j];
    for (int64_t k = p.colptr[j]; k < p.colptr[j + 1]; ++k) {
      const int32_t i = p.sub[k];
      const int64_t e = A.end[col]++;
      A.index[e] = i;
      A.value[e] = g * r[i] * p.val[k] * s;
    }
  }
  if (release) {
    std::vector<int32_t>().swap(release->sub);
    std::vector<double>().swap(release->val);
  }
  At.shape(m, len);
  std::vector<int32_t>().swap(len);
  for (int32_t j = 0; j < n; ++j) {
    const int32_t col = cm.perm[j];
    for (int64_t e = A.begin[col]; e < A.end[col]; ++e) {
      const int64_t t = At.end[A.index[e]]++;
      At.index[t] = col;
      At.value[t] = A.value[e];
    }
  }
}

// Status of a column from the active flags of its lower and upper side and
// their duals.
int32_t sidestatus(int32_t lowflag, int32_t upflag, double slow, double sup)
{
  if (lowflag == 1 && upflag == 1) return slow >= sup ? LO_ACT_STA_ON_LOW : LO_ACT_STA_ON_UP;
  if (lowflag == 1) return LO_ACT_STA_ON_LOW;
  if (upflag == 1) return LO_ACT_STA_ON_UP;
  return LO_ACT_STA_PRIMAL_INTERIOR;
}

// Closure of the optimizer's progress function: the task, the problem's
// form, the last stop answer of the callback router (0 while the run goes
// on), the run's closure when it is a member of a concurrent run, and the
// figures that turn the optimizer's work into the run's.
struct ipoprogress {
  zlmtaskt *task;
  double sign;
  const systimert *start;
  int32_t stop;
  lo_progressctx *pc = nullptr;
  int32_t dualized = 0;
  // The work of one iteration besides its factorization (see
  // lo_intpnt_work).
  int64_t itercost = 0;
};

// The optimizer's factorization work so far: the largest inclusive work
// of its sections.
int64_t ipowork(const int64_t *work)
{
  int64_t w = 0;
  if (work)
    for (int32_t k = 0; k < IPO_NUMSECTIONS; ++k) w = std::max(w, work[k]);
  return w;
}

// The weight of one entry of the factor, of A and of a variable or row in
// an iteration, in the simplex engine's work units: an iteration passes
// over each several times (solves with the factor, products with A and
// Aᵀ, vector updates). Measured on Netlib, one iteration of a problem
// takes about this many units per entry besides its factorization's flops
// (whose count the factorization gives), so that the members of a
// concurrent run compare their work in one unit.
constexpr int64_t LO_INTPNT_ENTRY_WORK = 2000;

}  // namespace

int64_t lo_intpnt_itercost(int64_t numnz, int64_t anz, int32_t m, int32_t n)
{
  return LO_INTPNT_ENTRY_WORK * (numnz + anz + int64_t{m} + int64_t{n});
}

int64_t lo_intpnt_work(int64_t factorwork, int32_t iterations, int64_t itercost)
{
  return factorwork + int64_t{iterations} * itercost;
}

namespace {

// Iterations of the optimizer become ZLM_CALLBACK_INTPNT, its other
// reports heartbeats; a stop answer of the router (1 time, 2 ticks, 3
// user) is kept for the response and ends the run. A member of a
// concurrent run also stops at the stop record's code and once its work
// exceeds the record's limit.
int32_t lo_intpnt_progress(void *handle, int32_t code, const int32_t *counters, const double *info,
                           const int64_t *times, const int64_t *, const int64_t *work)
{
  auto *pr = static_cast<ipoprogress *>(handle);
  lo_progressctx *pc = pr->pc;
  lo_stoprec *rec = pc ? pc->rec : nullptr;
  const auto answer = [](int32_t r) { return r == ZOLMALOG_STOP_TIME ? 1 : 3; };
  if (rec) {
    if (const int32_t s = rec->stop.load()) {
      pr->stop = s;
      return answer(s);
    }
  }
  zlmtaskt *task = pr->task;
  const int32_t iter = counters ? counters[2] : 0;
  const int64_t w = lo_intpnt_work(ipowork(work), iter, pr->itercost);
  if (pc) pc->work = w;
  if (pc && pc->silent) {
    // A silent member only watches the record.
  } else if (code == IPO_CB_ITERATION || code == IPO_CB_END) {
    // info: primal and dual objective, mu, primal, dual and gap violation,
    // the optimality status; a dual form reports its figures as the
    // task's problem sees them.
    const bool d = pr->dualized != 0;
    task->iinf[ZLM_IINF_INTPNT_ITER] = iter;
    task->iinfprivate[ZOLMA_PIINF_INTPNT_MAX_NUM_CORRECTORS] = counters[4];
    task->iinfprivate[ZOLMA_PIINF_INTPNT_NUM_CORRECTORS_COMPUTED] = counters[5];
    task->iinfprivate[ZOLMA_PIINF_INTPNT_NUM_CORRECTORS_EMPLOYED] = counters[6];
    if (times) {
      task->dinfprivate[ZOLMA_PDINF_INTPNT_TIME] = osutil_tickstosec(times[0]);
      task->dinfprivate[ZOLMA_PDINF_INTPNT_FACTOR_TIME] = osutil_tickstosec(times[10]);
      task->dinfprivate[ZOLMA_PDINF_INTPNT_CORRECTOR_TIME] = osutil_tickstosec(times[6]);
    }
    task->dinf[d ? ZLM_DINF_INTPNT_DUAL_OBJ : ZLM_DINF_INTPNT_PRIMAL_OBJ] = pr->sign * info[0];
    task->dinf[d ? ZLM_DINF_INTPNT_PRIMAL_OBJ : ZLM_DINF_INTPNT_DUAL_OBJ] = pr->sign * info[1];
    task->dinfprivate[ZOLMA_PDINF_INTPNT_MU] = info[2];
    task->dinf[d ? ZLM_DINF_INTPNT_DUAL_FEAS : ZLM_DINF_INTPNT_PRIMAL_FEAS] = info[3];
    task->dinf[d ? ZLM_DINF_INTPNT_PRIMAL_FEAS : ZLM_DINF_INTPNT_DUAL_FEAS] = info[4];
    task->dinfprivate[ZOLMA_PDINF_INTPNT_GFEAS] = info[5];
    task->dinf[ZLM_DINF_INTPNT_OPT_STATUS] = info[6];
  }
  if (!(pc && pc->silent)) {
    systimert elapsed;
    sysenv_timerelapsed(task->sys, &elapsed, nullptr, pr->start);
    task->dinf[ZLM_DINF_INTPNT_TIME] = sysenv_timersec(task->sys, &elapsed);
    int32_t r = lo_logcallbackcode(
        task, code == IPO_CB_ITERATION ? ZLM_CALLBACK_INTPNT : ZLM_CALLBACK_HEARTBEAT);
    if (r != ZOLMALOG_GO_ON) {
      if (rec) r = lo_stoprec_setstop(*rec, r);
      pr->stop = r;
      return answer(r);
    }
  }
  if (rec && static_cast<uint64_t>(w) > static_cast<uint64_t>(lo_stoprec_getlimit(*rec))) {
    // Past the winner's work: this member alone stops.
    pr->stop = ZOLMALOG_STOP_CALLBACK;
    return 3;
  }
  return 0;
}

// The factorization's ordering phases (events 2 to 10) become the ordering
// callback codes; the router's time-limit answer asks the ordering to stop
// with 3, the user's with 2, the tick limit with 2 as well.
void lo_order_progress(void *handle, int32_t phase, bigint *, int32_t *, int64_t *, systimert *,
                       int32_t *, int64_t *, int64_t *, int32_t *stop)
{
  static const int32_t codes[9] = {ZLM_CALLBACK_BEGIN_ORDER,       ZLM_CALLBACK_ORDER,
                                   ZLM_CALLBACK_END_ORDER,         ZLM_CALLBACK_BEGIN_LOCAL_ORDER,
                                   ZLM_CALLBACK_LOCAL_ORDER,       ZLM_CALLBACK_END_LOCAL_ORDER,
                                   ZLM_CALLBACK_BEGIN_GP_ORDER,    ZLM_CALLBACK_GP_ORDER,
                                   ZLM_CALLBACK_END_GP_ORDER};
  zlmtaskt *task = *static_cast<zlmtaskt **>(handle);
  *stop = 0;
  const int32_t code = phase >= 2 && phase <= 10 ? codes[phase - 2] : ZLM_CALLBACK_HEARTBEAT;
  const int32_t r = lo_logcallbackcode(task, code);
  if (r == ZOLMALOG_STOP_TIME) *stop = 3;
  else if (r != ZOLMALOG_GO_ON) *stop = 2;
}

int32_t mapresponse(zlmtaskt *task, int32_t r)
{
  switch (r) {
    case IPO_RESP_OK: return ZLM_RES_OK;
    case IPO_RESP_SPACE: return resreport_err_space(__FILE__, __LINE__, task);
    case IPO_RESP_FACTOR:
    case IPO_RESP_STALL:
    case IPO_RESP_NUMERICAL_FAILURE: return ZLM_RES_TRM_STALL;
    case IPO_RESP_CALLBACK_STOP: return ZLM_RES_TRM_MAX_TIME;
    case IPO_RESP_STOP: return ZLM_RES_TRM_USER_CALLBACK;
    case IPO_RESP_MAXITER: return ZLM_RES_TRM_MAX_ITERATIONS;
    default:
      sysenv_printf(task->sys, "ipo_r: %d\n", r);
      return ZLM_RES_OK;
  }
}

}  // namespace

int32_t lo_logcallbackcode(zlmtaskt *task, int32_t code)
{
  zolmalog_updateoptimizertime(task, nullptr);
  return zolmalog_logcallbackcode_lo(task, code);
}

int32_t lo_progress_trmcode(zlmtaskt *task, int32_t r)
{
  switch (r) {
    case ZOLMALOG_STOP_TIME: return ZLM_RES_TRM_MAX_TIME;
    case ZOLMALOG_STOP_TICKS: return ZLM_RES_TRM_MAX_TICKS;
    case ZOLMALOG_STOP_CALLBACK: return ZLM_RES_TRM_USER_CALLBACK;
    default: sysenv_fatal(task->sys, __FILE__, __LINE__, "pr=%d", r);
  }
}

void lo_ipfac_info(zlmtaskt *task, ipfact *fac)
{
  if (!fac) return;
  const auto seconds = [&](int32_t k) {
    return sysenv_timersec(task->sys, ipfac_gettimerval(fac, k));
  };
  task->iinfprivate[ZOLMA_PIINF_INTPNT_FACTOR_DIM] = ipfac_getcount(fac, 1);
  task->iinfprivate[ZOLMA_PIINF_INTPNT_FACTOR_L_DIM] = ipfac_getcount(fac, 6);
  task->iinfprivate[ZOLMA_PIINF_INTPNT_GP_ORDER_EMPLOYED] = ipfac_getcount(fac, 11);
  task->iinf[ZLM_IINF_INTPNT_FACTOR_DIM_DENSE] = ipfac_getcount(fac, 13);
  task->liinfprivate[ZOLMA_PLIINF_INTPNT_FACTOR_NUM_NZ_BEFORE] = ipfac_getlcount(fac, 11);
  task->liinf[ZLM_LIINF_INTPNT_FACTOR_NUM_NZ] = ipfac_getlcount(fac, 12);
  task->liinfprivate[ZOLMA_PLIINF_INTPNT_FACTOR_GP_ORDER_SAVED_NZS] = ipfac_getlcount(fac, 4);
  task->dinfprivate[ZOLMA_PDINF_INTPNT_GP_ORDER_SAVED_FLOPS] =
      bigint_todouble(ipfac_getworkcounter(fac, 38));
  task->dinf[ZLM_DINF_INTPNT_FACTOR_NUM_FLOPS] = bigint_todouble(ipfac_getworkcounter(fac, 2));
  task->dinfprivate[ZOLMA_PDINF_INTPNT_FACTOR_SETUP_TIME] = seconds(58);
  task->dinfprivate[ZOLMA_PDINF_INTPNT_FACTOR_SETUP_DETECT_DENSE_TIME] = seconds(87);
  task->dinfprivate[ZOLMA_PDINF_INTPNT_FACTOR_SETUP_ML_ORDER_TIME] = seconds(92);
  task->dinfprivate[ZOLMA_PDINF_INTPNT_FACTOR_SETUP_GP_ORDER_TIME] = seconds(96);
  task->dinfprivate[ZOLMA_PDINF_INTPNT_FACTOR_TIME] = seconds(1);
  task->dinf[ZLM_DINF_INTPNT_ORDER_TIME] = seconds(91);
}

void lo_intpnt_info(zlmtaskt *task, int32_t solvedual, const ipoprobt &ip)
{
  const auto seconds = [&](int32_t k) { return osutil_tickstosec(ipo_getticks(&ip, k)); };
  task->iinf[ZLM_IINF_INTPNT_SOLVE_DUAL] = solvedual;
  task->iinf[ZLM_IINF_INTPNT_ITER] = ipo_getintstat(&ip, 2);
  task->dinfprivate[ZOLMA_PDINF_INTPNT_TIME] = seconds(0);
  task->dinfprivate[ZOLMA_PDINF_INTPNT_FACTOR_TIME] = seconds(10);
  task->dinfprivate[ZOLMA_PDINF_INTPNT_SOLVE_TIME] = seconds(11);
  task->dinfprivate[ZOLMA_PDINF_INTPNT_CORRECTOR_TIME] = seconds(6);
  if (const ipfact *fac = ip.ipfac) {
    task->iinfprivate[ZOLMA_PIINF_INTPNT_IPFAC_NUM] =
        static_cast<int32_t>(ipfac_getatomiccount(fac, 8));
    task->iinfprivate[ZOLMA_PIINF_INTPNT_IPFAC_NUM_SOLVE] =
        static_cast<int32_t>(ipfac_getatomiccount(fac, 34));
    task->dinfprivate[ZOLMA_PDINF_INTPNT_IPFAC_FACTOR_TIME] =
        osutil_tickstosec(ipfac_getatomicitem(fac, 8));
    task->dinfprivate[ZOLMA_PDINF_INTPNT_IPFAC_SOLVE_TIME] =
        osutil_tickstosec(ipfac_getatomicitem(fac, 34));
  }
}

namespace {

// The interior-point problem of an LO problem: scales, column classes and
// shifts, the optimizer's problem form, A over the structural columns, the
// low-rank stores and the factorization after its symbolic set-up.
struct intpntsetup {
  // shift is left empty when every column's shift is +0 (as with x ≥ 0).
  std::vector<double> r, sc, shift;
  double shiftof(int32_t j) const { return shift.empty() ? 0.0 : shift[j]; }
  colmap cm;
  int32_t nb = 0, K = 0, N = 0;
  ipoform f;
  ownedspmat A1, A1t;
  spm32t *R1 = nullptr, *R2 = nullptr, *R3 = nullptr;
  ipfact *fac = nullptr;
  zlmtaskt *taskref = nullptr;  // the handle of the ordering's progress
  // False while other members of a concurrent run use the task's buffers.
  bool trim = true;
};

// Builds S from p (scaling, classes, groups, bound rows, A, the stores and
// the factorization's set-up); a stop asked before (stop) ends it before A
// is built. The arrays of *release go once the form holds what it needs.
int32_t lo_intpnt_setup(zlmtaskt *task, const loproblem &p, loproblem *release, int32_t stop,
                        intpntsetup &S)
{
  sysenvt *sys = task->sys;
  const int32_t m = p.m, n = p.n;
  std::vector<double> &r = S.r, &sc = S.sc;
  lo_scale(p, LO_SCALE_INTPNT, zolmatask_getint(task, ZLM_IPAR_INTPNT_SCALING) == ZLM_SCALING_NONE,
           r, sc);

  // Classes and structural positions.
  colmap &cm = S.cm;
  cm.kind.resize(n);
  int32_t np = 0, ns = 0, nf = 0;
  int32_t &nb = S.nb;
  for (int32_t j = 0; j < n; ++j) {
    const colclass c = classify(p.bl[j], p.bu[j]);
    cm.kind[j] = static_cast<uint8_t>(c);
    np += c == ONESIDED;
    nb += c == BOXED;
    ns += c == SYMMETRIC;
    nf += c == FREE;
  }
  const int32_t h = nf > 0 ? 1 : 0;
  S.K = nb + 2 * ns;
  S.N = S.K + n + h;
  const int32_t K = S.K, N = S.N;
  cm.perm.resize(n);
  {
    int32_t pos = 0;
    for (int32_t c = 0; c < 4; ++c) {
      if (c == FREE) pos += h;
      cm.first[c] = pos;
      for (int32_t j = 0; j < n; ++j)
        if (cm.cls(j) == c) cm.perm[j] = pos++;
    }
  }

  // Groups: bound slacks, one-sided, boxed, symmetric, the cone.
  ipoform &f = S.f;
  f.size(m, K, 0, N);
  int32_t conegroup = -1;
  f.addgroup(IPO_CONE_LINEAR, K, 1);
  f.g0 = K > 0 ? 1 : 0;
  f.addgroup(IPO_CONE_LINEAR, np, 1);
  f.addgroup(IPO_CONE_LINEAR, nb, 1);
  f.addgroup(IPO_CONE_FREE, ns, 1);
  if (nf > 0) {
    conegroup = static_cast<int32_t>(f.offset.size());
    f.addgroup(IPO_CONE_QUAD, 1, nf + 1);
  }
  const int32_t G = f.closegroups();
  const std::vector<int32_t> &goffset = f.offset;
  SYSENV_ASSERT(sys, goffset[G] == N);

  // Objective, right-hand side, A over the structural columns.
  std::vector<double> &c = f.c, &b1 = f.b1, &b2 = f.b2;
  std::vector<double> &shift = S.shift;
  shift.assign(n, 0.0);
  // b - A shift and the shifts' cost are summed in double-double and
  // rounded once: a row with entries 2e6 and 3e-6 whose small product is
  // taken off first would round at the scale of the large one and move b1 by
  // 2e-10, which a dual of 5e5 turns into 1e-4 of the objective.
  std::vector<ddnum> bsum(m);
  ddnum costsum;
  ddnum_make(&costsum, p.cfix);
  for (int32_t i = 0; i < m; ++i) ddnum_make(&bsum[i], p.b[i]);
  std::vector<int32_t> brow, bcol;
  std::vector<double> bval;
  brow.reserve(2 * static_cast<size_t>(K));
  bcol.reserve(2 * static_cast<size_t>(K));
  bval.reserve(2 * static_cast<size_t>(K));
  for (int32_t k = 0; k < K; ++k) {
    brow.push_back(k);
    bcol.push_back(k);
    bval.push_back(1.0);
  }
  for (int32_t j = 0; j < n; ++j) {
    const double l = p.bl[j], u = p.bu[j], s = sc[j];
    const int32_t col = K + cm.perm[j], q = cm.classno(j);
    const colclass cl = cm.cls(j);
    if (cl == ONESIDED) {
      if (std::isfinite(l)) shift[j] = l;
      else {
        shift[j] = u;
        cm.kind[j] |= colmap::FLIPPED;
      }
    } else if (cl == BOXED) {
      if (std::fabs(l) <= std::fabs(u)) shift[j] = l;
      else {
        shift[j] = u;
        cm.kind[j] |= colmap::FLIPPED;
      }
      b2[q] = (u - l) / s;
      brow.push_back(q);
      bcol.push_back(col);
      bval.push_back(1.0);
    } else if (cl == SYMMETRIC) {
      b2[nb + 2 * q] = -l / s;
      b2[nb + 2 * q + 1] = u / s;
      brow.push_back(nb + 2 * q);
      bcol.push_back(col);
      bval.push_back(-1.0);
      brow.push_back(nb + 2 * q + 1);
      bcol.push_back(col);
      bval.push_back(1.0);
    }
    c[col] = cm.sign(j) * s * p.c[j];
    if (shift[j] == 0.0) continue;
    const ddnum t = {shift[j], 0.0}, cj = {p.c[j], 0.0};
    ddnum_fma(&costsum, &cj, &t, &costsum);
    for (int64_t k = p.colptr[j]; k < p.colptr[j + 1]; ++k) {
      const ddnum a = {-p.val[k], 0.0};
      ddnum_fma(&bsum[p.sub[k]], &a, &t, &bsum[p.sub[k]]);
    }
  }
  f.cfix = costsum.hi + costsum.lo;
  for (int32_t i = 0; i < m; ++i) b1[i] = (bsum[i].hi + bsum[i].lo) * r[i];
  std::vector<ddnum>().swap(bsum);
  SYSENV_ASSERT(sys, static_cast<int32_t>(brow.size()) == 2 * K);
  // Shifts that are all +0 need no array through the run (a -0 is kept: it
  // decides the sign of a zero in the recovered solution).
  if (std::all_of(shift.begin(), shift.end(),
                  [](double v) { return v == 0.0 && !std::signbit(v); }))
    std::vector<double>().swap(shift);

  const int32_t nmain = n + h;
  // Without bound rows their forms are left without arrays too (the
  // column form would hold two arrays over all entries).
  if (K > 0) {
    f.b2col.build(N, bcol, brow, bval);
    f.b2row.build(K, brow, bcol, bval);
  }
  std::vector<int32_t>().swap(brow);
  std::vector<int32_t>().swap(bcol);
  std::vector<double>().swap(bval);
  // No fixed rows: their column and row forms are left without arrays.
  ownedspmat &A1 = S.A1, &A1t = S.A1t;
  int32_t code = stop != ZOLMALOG_GO_ON ? lo_progress_trmcode(task, stop) : ZLM_RES_OK;
  if (code == ZLM_RES_OK) {
    buildA(p, release, nmain, cm, r, sc, A1, A1t);
    if (!A1.make(sys, task->math, nmain, m) || !A1t.make(sys, task->math, m, nmain))
      code = resreport_err_space(__FILE__, __LINE__, task);
  }
  // The optimizer's problem holds all it needs from here on.
  if (release) release->release(true);

  // Entry lists (none) and the low-rank store of the cone: the whole cone
  // and its head.
  std::vector<int32_t> &base = f.base;
  f.coordlist.push_back(0);
  std::vector<std::vector<int32_t>> s1;
  for (int32_t g = 0; g < G; ++g) {
    base[g] = static_cast<int32_t>(s1.size());
    if (g != conegroup) continue;
    const int32_t co = goffset[g] - K;
    std::vector<int32_t> all;
    for (int32_t i = 0; i <= nf; ++i) all.push_back(co + i);
    s1.push_back(all);
    s1.push_back({co});
  }
  base[G] = static_cast<int32_t>(s1.size());
  spm32t *&R1 = S.R1, *&R2 = S.R2, *&R3 = S.R3;
  ipfact *&fac = S.fac;
  S.taskref = task;
  if (code == ZLM_RES_OK) {
    R1 = ipo_makestore(sys, task->math, nmain, s1);
    R2 = ipo_makestore(sys, task->math, nmain, {});
    R3 = ipo_makestore(sys, task->math, nmain, {});
    if (!R1 || !R2 || !R3) code = resreport_err_space(__FILE__, __LINE__, task);
  }
  if (code == ZLM_RES_OK) {
    const int32_t threads = task->cotton ? cotton_getnumthreads(task->cotton) : 1;
    fac = ipfac_create(sys, task->cotton, task->bufa, task->bufb, task->math, threads, m, nmain,
                       0, R1->ncols, R2->ncols, 1);
    if (!fac) code = resreport_err_space(__FILE__, __LINE__, task);
  }
  if (code == ZLM_RES_OK) {
    ipfac_putintparam(fac, IPFAC_IPAR_LOGLEVEL, 0);
    ipfac_putprogressfunc(fac, &S.taskref, lo_order_progress);
    ipfac_putintparam(fac, IPFAC_IPAR_DENSECOLS,
                      zolmatask_getint(task, ZLM_IPAR_INTPNT_OFF_COL_TRH) > 0 ? 1 : 0);
    ipfac_putintparam(fac, IPFAC_IPAR_GPSEEDS,
                      zolmatask_getint(task, ZLM_IPAR_INTPNT_ORDER_GP_NUM_SEEDS));
    ipfac_putordermethod(fac, zolmaco_ordermethod(zolmatask_getint(task, ZLM_IPAR_INTPNT_ORDER_METHOD)));
    std::vector<int32_t> diag(nmain + 1, 1);
    const int32_t rs = ipfac_setup(fac, diag.data(), nullptr, nullptr, R1, R2, R3, A1.m, A1t.m,
                                   nullptr, nullptr, nullptr);
    // The progress function stops the set-up with 3 at the time limit and
    // with 2 otherwise.
    if (rs == 1) code = resreport_err_space(__FILE__, __LINE__, task);
    else if (rs == 2) code = ZLM_RES_TRM_USER_CALLBACK;
    else if (rs == 3)
      code = ZLM_RES_TRM_MAX_TIME;
    else if (rs != 0)
      code = resreport_err_internal(__FILE__, __LINE__, task, "the factorization set-up failed");
    // What the set-up chose, for the log and the information items: the
    // dense vectors kept out of the sparse factor, the normal matrix's
    // size and the factor's, and the predicted work of one factorization.
    if (rs == 0) lo_ipfac_info(task, fac);
    // The ordering's large scratch blocks kept in the pools go back to the
    // system: the iterations reuse few of them.
    if (S.trim) {
      bufenv_trim(task->bufa, size_t{1} << 20);
      bufenv_trim(task->bufb, size_t{1} << 20);
    }
    // So do the blocks that the set-up and the consumed problem freed in
    // the memory manager and in the C library's heap (the arrays of the
    // problem and of A are C++ vectors).
    mialloc().collect();
    malloc_trim(0);
  }
  return code;
}

// The bounds of column j of p, as the optimizer's problem holds them
// (a boxed column's upper bound as its shift plus its bound row's width).
void presolvedbounds(const intpntsetup &S, int32_t j, double *l, double *u)
{
  const colmap &cm = S.cm;
  const std::vector<double> &b2 = S.f.b2;
  const double sj = S.sc[j], sg = cm.sign(j);
  const auto q = static_cast<size_t>(cm.classno(j));
  *l = -std::numeric_limits<double>::infinity();
  *u = -*l;
  switch (cm.cls(j)) {
  case ONESIDED: (sg > 0.0 ? *l : *u) = S.shiftof(j); break;
  case BOXED: {
    const double w = b2[q] * sj;
    *l = sg > 0.0 ? S.shiftof(j) : S.shiftof(j) - w;
    *u = *l + w;
    break;
  }
  case SYMMETRIC:
    *l = -b2[static_cast<size_t>(S.nb) + 2 * q] * sj;
    *u = b2[static_cast<size_t>(S.nb) + 2 * q + 1] * sj;
    break;
  case FREE: break;
  }
}

// The bound duals of column j recovered from the optimizer's slacks s at
// g = 1/τ (zero on a side without a bound).
void boundduals(const intpntsetup &S, int32_t j, const double *s, double g, double *slx,
                double *sux)
{
  const colmap &cm = S.cm;
  const int32_t k = S.K + cm.perm[j], q = cm.classno(j);
  const double sj = S.sc[j];
  const bool low = cm.sign(j) > 0.0;
  *slx = *sux = 0.0;
  switch (cm.cls(j)) {
  case ONESIDED: *(low ? slx : sux) = g * s[k] / sj; break;
  case BOXED:
    *slx = g * s[low ? k : q] / sj;
    *sux = g * s[low ? q : k] / sj;
    break;
  case SYMMETRIC:
    *slx = g * s[S.nb + 2 * q] / sj;
    *sux = g * s[S.nb + 2 * q + 1] / sj;
    break;
  case FREE: break;
  }
}

// The scaled reduced cost c'_k − (A'ᵀy')_k/τ of structural column j.
double scaledreducedcost(const intpntsetup &S, int32_t j, const double *y1, double tau)
{
  const int32_t col = S.cm.perm[j];
  double t = 0.0;
  for (int64_t e = S.A1.begin[col]; e < S.A1.end[col]; ++e) t += S.A1.value[e] * y1[S.A1.index[e]];
  return S.f.c[S.K + col] - t / tau;
}

// The residual c_j − a_jᵀy − slx_j + sux_j of column j of p, from its
// scaled reduced cost rc.
double columnresidual(const intpntsetup &S, int32_t j, double rc, double slx, double sux)
{
  return S.cm.sign(j) * rc / S.sc[j] - slx + sux;
}

// Whether the bound duals may take the residuals at the price of a move
// dobj of the dual objective: a tenth of the gap tolerance at most.
bool dualsharetaken(double dobj, double tolgap, double pobj)
{
  return std::fabs(dobj) <= 0.1 * tolgap * std::fmax(1.0, std::fabs(pobj));
}

// The optimizer judges the dual residual of an optimal point in its own
// scaled norm, so a column with a small scale or a large cost may carry
// a residual c_j − a_jᵀy − slx_j + sux_j that is large on the task's data
// once the scaling and the presolve reductions are undone. The bound duals
// absorb it (sharedual), unless that moves the dual objective by more than
// dualsharetaken allows. Only a point that is the run's answer is cleaned:
// a basis identification that follows takes the point as the optimizer
// left it.
void cleandual(const intpntsetup &S, double cfix, double tolgap, const std::vector<double> &rc,
               losolt &itr)
{
  const colmap &cm = S.cm;
  const auto n = static_cast<int32_t>(rc.size());
  std::vector<double> slx = itr.slx, sux = itr.sux;
  double dobj = 0.0, pobj = cfix;
  for (int32_t j = 0; j < n; ++j) {
    const double sj = S.sc[j], sg = cm.sign(j);
    pobj += S.f.c[S.K + cm.perm[j]] * sg / sj * itr.xx[j];
    if (cm.cls(j) == FREE) continue;
    double l, u;
    presolvedbounds(S, j, &l, &u);
    const dualshare t =
        sharedual(columnresidual(S, j, rc[j], slx[j], sux[j]), slx[j], sux[j], l, u);
    dobj += t.objective(l, u);
    slx[j] += t.dl;
    sux[j] += t.du;
  }
  if (!dualsharetaken(dobj, tolgap, pobj)) return;
  itr.slx.swap(slx);
  itr.sux.swap(sux);
}

// The optimizer's residuals as they hold on the presolved problem before
// its scaling and shifts, as the task's check of the answer measures them:
// a row's residual divided by its row scale, the amount by which a column
// with a bound row leaves its bounds at the value the answer takes from
// it (boundexcess), each column's reduced-cost
// residual c_j − a_jᵀy − slx_j + sux_j as the recovered duals leave it,
// and the gap to the dual objective of the recovered duals, which differs
// from the optimizer's by the dual residuals times the shifts, and as
// their values sum it (judge). When the
// run's answer is cleaned (cleandual), the column residuals and the dual
// objective are those the clean-up leaves: only what a column's bound
// duals cannot take counts, all of it on a free column. The optimizer's own
// test divides by norms of its scaled data, which rows of small scale
// barely enter; an optimum it finds may then miss the unscaled problem far
// beyond the tolerances the task's check holds it to, and the iterations go
// on from it. The measure is relative to the tolerances the task sets (the
// optimizer's own are tighter before a basis identification), to 1 + the
// largest right-hand side or bound, to 1 + the largest cost and to the
// larger of 1 and |primal objective|.
struct unscaledjudge {
  const intpntsetup *S = nullptr;
  std::vector<double> rowdiv;  // m: r_i
  std::vector<double> rowb;    // m: b_i of p
  double cfix = 0.0;           // the constant of p
  // n: the row of column j of p when it is a row's slack (no cost, one
  // entry −1), else −1; empty on a dual form
  std::vector<int32_t> slackrow;
  // Made on the first judge of a ray or a certificate (columnscales):
  // most runs find neither, and coldiv spans all columns. bndmul (K): the
  // scale of the bound row's column; coldiv (N): the scale of a column's
  // presolved column, 0 for the head.
  mutable std::vector<double> bndmul, coldiv;
  // Per shifted presolved column: its structural column, the slack column
  // of its bound row (−1 without one), shift·sign/scale.
  std::vector<int32_t> shcol, shslack;
  std::vector<double> shfac;
  double pnorm = 0.0, dnorm = 0.0, gtol = 0.0;
  // The gap tolerance of cleandual's rule; 0 when the answer is not
  // cleaned (a basis identification follows).
  double cleangap = 0.0;
  // The scaled A by columns (the optimizer's columns from K on), for the
  // rounding allowance of a certificate's column residuals.
  const ownedspmat *A1 = nullptr;
  int64_t K = 0;
  static constexpr double kUnitRoundoff = std::numeric_limits<double>::epsilon() / 2;

  void columnscales() const
  {
    if (coldiv.size() == static_cast<size_t>(S->N) && bndmul.size() == static_cast<size_t>(S->K))
      return;
    const colmap &cm = S->cm;
    bndmul.assign(static_cast<size_t>(S->K), 1.0);
    coldiv.assign(static_cast<size_t>(S->N), 0.0);
    for (int32_t j = 0; j < static_cast<int32_t>(S->sc.size()); ++j) {
      const double sj = S->sc[j];
      coldiv[static_cast<size_t>(S->K + cm.perm[j])] = sj;
      const colclass cl = cm.cls(j);
      const int32_t q = cm.classno(j);
      if (cl == BOXED) {
        bndmul[static_cast<size_t>(q)] = sj;
        coldiv[static_cast<size_t>(q)] = sj;
      } else if (cl == SYMMETRIC) {
        for (int32_t b : {S->nb + 2 * q, S->nb + 2 * q + 1}) {
          bndmul[static_cast<size_t>(b)] = sj;
          coldiv[static_cast<size_t>(b)] = sj;
        }
      }
    }
  }

  // Column j's residual d = c_j − a_jᵀy − slx_j + sux_j and bound duals,
  // recovered from the point as the answer would be, so that the clean-up
  // sees the same.
  struct coldual {
    double d = 0.0, slx = 0.0, sux = 0.0;
  };
  coldual columndual(int32_t j, double tau) const
  {
    coldual t;
    boundduals(*S, j, S->f.s.data(), 1.0 / tau, &t.slx, &t.sux);
    t.d = columnresidual(*S, j, scaledreducedcost(*S, j, S->f.y1.data(), tau), t.slx, t.sux);
    return t;
  }

  // What the task's check will see of the recovered duals: the largest
  // column residual, the move of the dual objective the clean-up and the
  // writing of the rows' duals make, and the objectives' terms' magnitudes
  // the check's margin for the rounding of the gap is taken from: |b_i y_i|,
  // |c_j x_j|, |l_j slx_j| and |u_j sux_j|. The residual of a row's slack
  // column, taken as the answer's row multiplier less its bound duals, goes
  // into those duals when the answer is written, as far as they take it, by
  // the clean-up's rule (bound duals of 8e14 on a ranged row left its slack
  // a residual of -0.25, their rounding).
  struct dualview {
    double residual = 0.0, move = 0.0, terms = 0.0;
    // The objectives of the recovered point and duals on p, before the
    // moves: c'x and b'y + Σ l_j slx_j − u_j sux_j over finite bounds, each
    // with the constant.
    ddnum pobj{0.0, 0.0}, dobj{0.0, 0.0};
  };
  dualview recovereddual(double tau, double pobj) const
  {
    const colmap &cm = S->cm;
    const ipoform &f = S->f;
    const auto n = static_cast<int32_t>(S->sc.size());
    dualview v;
    v.pobj = v.dobj = {cfix, 0.0};
    const auto add = [&v](ddnum &sum, double a, double b) {
      const ddnum p = {a, 0.0}, q = {b, 0.0};
      ddnum_fma(&sum, &p, &q, &sum);
      v.terms += std::fabs(a * b);
    };
    for (size_t i = 0; i < rowb.size(); ++i) add(v.dobj, rowb[i], rowdiv[i] * f.y1[i] / tau);
    // Per column the residual and bound duals the clean-up leaves (it
    // takes all or nothing), the rows' slacks apart. Both are formed again
    // where they are needed rather than held over all columns: two arrays
    // of n triples, fresh at each call, were the largest blocks of the
    // run's end.
    const auto share = [this](int32_t j, const coldual &t) {
      double l, u;
      presolvedbounds(*S, j, &l, &u);
      dualshare c;
      c.left = t.d;
      if (S->cm.cls(j) != FREE) c = sharedual(t.d, t.slx, t.sux, l, u);
      return c;
    };
    // What the answer leaves of column j's residual once its share c is
    // taken: for a row's slack column as the answer is written, the row's
    // multiplier less its bound duals.
    const auto settle = [&](int32_t j, const coldual &t, const dualshare &c) {
      double d = c.left;
      if (!slackrow.empty() && slackrow[j] >= 0) {
        const int32_t i = slackrow[j];
        const double slx = t.slx + c.dl, sux = t.sux + c.du;
        const double y = 1.0 / tau * rowdiv[i] * f.y1[i];
        double l, u;
        presolvedbounds(*S, j, &l, &u);
        const dualshare w = sharedual(y - (slx - sux), slx, sux, l, u);
        v.move += w.objective(l, u);
        d = w.left;
      }
      v.residual = std::fmax(v.residual, std::fabs(d));
    };
    // Without a clean-up (cleangap 0) no column takes its share, and one
    // pass settles them all.
    const bool cleanable = cleangap > 0.0;
    double cleanmove = 0.0;
    for (int32_t j = 0; j < n; ++j) {
      const int32_t k = S->K + cm.perm[j];
      const double x = S->shiftof(j) + cm.sign(j) * S->sc[j] * f.x[k] / tau;
      add(v.pobj, cm.sign(j) * f.c[k] / S->sc[j], x);
      const coldual t = columndual(j, tau);
      double l, u;
      presolvedbounds(*S, j, &l, &u);
      if (std::isfinite(l)) add(v.dobj, l, t.slx);
      if (std::isfinite(u)) add(v.dobj, -u, t.sux);
      if (cleanable)
        cleanmove += share(j, t).objective(l, u);
      else
        settle(j, t, dualshare{0.0, 0.0, t.d});
    }
    if (!cleanable) return v;
    const bool cleaned = dualsharetaken(cleanmove, cleangap, pobj);
    v.move = cleaned ? cleanmove : 0.0;
    for (int32_t j = 0; j < n; ++j) {
      const coldual t = columndual(j, tau);
      settle(j, t, cleaned ? share(j, t) : dualshare{0.0, 0.0, t.d});
    }
    return v;
  }

  // The amount by which column j, boxed or symmetric, leaves its bounds at
  // the value the answer takes from its own entry of the point, times τ:
  // what the task's check sees of it. The recovery reads no bound row, so
  // a bound row's residual counts only where it puts the column beyond a
  // bound. Multiplied by the column's scale, the rounding residual 2.2e-17
  // of the bound row of a column with entries near 1e-10 and a scale of
  // 2.1e9, inside its box [0, 6], weighed 2.9e3 times the tolerance and
  // turned down an optimum that met every tolerance on the task.
  double boundexcess(int32_t j, double tau) const
  {
    const colmap &cm = S->cm;
    const double v = S->sc[j] * S->f.x[static_cast<size_t>(S->K + cm.perm[j])] / tau;
    const double x = cm.cls(j) == BOXED ? S->shiftof(j) + cm.sign(j) * v : v;
    double l, u;
    presolvedbounds(*S, j, &l, &u);
    return tau * std::fmax(std::fmax(l - x, x - u), 0.0);
  }

  static double judge(void *handle, double tau, double pobj, double dobj, const double *rp1,
                      const double *, const double *rd)
  {
    const auto *J = static_cast<const unscaledjudge *>(handle);
    if (!(tau > 0.0)) return 0.0;
    double pv = 0.0;
    for (size_t i = 0; i < J->rowdiv.size(); ++i)
      pv = std::fmax(pv, std::fabs(rp1[i]) / J->rowdiv[i]);
    const colmap &cm = J->S->cm;
    for (int32_t j = 0; j < static_cast<int32_t>(J->S->sc.size()); ++j)
      if (cm.cls(j) == BOXED || cm.cls(j) == SYMMETRIC) pv = std::fmax(pv, J->boundexcess(j, tau));
    const dualview dv = J->recovereddual(tau, pobj);
    // The recovered duals' objective: the optimizer's less Σ shift·d_j,
    // where d_j = −sign·(rd_k − rd_slack)/(τ·s_j), and the clean-up's move.
    double shifted = 0.0;
    for (size_t t = 0; t < J->shcol.size(); ++t) {
      const double e = rd[J->shcol[t]] - (J->shslack[t] >= 0 ? rd[J->shslack[t]] : 0.0);
      shifted -= J->shfac[t] * e / tau;
    }
    // Only the gap beyond the check's margin for the rounding of the
    // solution's values counts (duals of 5e5 beside a reduced cost of 1e12
    // form a dual objective of 20 from products of 3.5e12).
    const double margin = 2.0 * kUnitRoundoff * dv.terms;
    // The same gap summed from the values of the recovered point and duals,
    // as the task's check sums them, holds too: the optimizer's b'y/τ
    // stands for the dual objective only as far as its dual residuals
    // vanish. Beside duals of 2e9 it was 1.2e-5 above the recovered duals'
    // on an objective of 49, and a point whose gap was 5e-9 of it by the
    // optimizer's figures was 2.4e-7 off on the task.
    ddnum recovered;
    ddnum_sub(&recovered, &dv.pobj, &dv.dobj);
    const double gap = std::fmax(std::fmax(std::fabs(pobj - (dobj - shifted + dv.move)),
                                           std::fabs(recovered.hi + recovered.lo - dv.move)) -
                                     margin,
                                 0.0) /
                       std::fmax(1.0, std::fabs(pobj));
    return std::fmax(std::fmax(pv / (tau * J->pnorm), dv.residual / J->dnorm), gap / J->gtol);
  }

  // A ray's products in the same units: a row's divided by its row scale,
  // a bound row's multiplied by its column's scale. A NaN anywhere is the
  // answer.
  static double rayjudge(void *handle, const double *Ax1, const double *Ax2)
  {
    const auto *J = static_cast<const unscaledjudge *>(handle);
    J->columnscales();
    double v = 0.0;
    const auto take = [&v](double a) {
      if (!(a <= v)) v = a;
    };
    for (size_t i = 0; i < J->rowdiv.size(); ++i) take(std::fabs(Ax1[i]) / J->rowdiv[i]);
    for (size_t k = 0; k < J->bndmul.size(); ++k) take(std::fabs(Ax2[k]) * J->bndmul[k]);
    return v;
  }

  // The duals' column residuals |Aᵀy + s| in the same units (divided by the
  // column's scale), each less the rounding its computation can carry: its
  // terms' count times the unit roundoff times the sum of their sizes,
  // |A|ᵀ|y| + |s| (with |Aᵀy| for the bound rows' terms). Duals of 1e8 on
  // entries of 5e7 leave residuals no floating-point sum can bring under
  // tolinfeas·b'y. The scaling by powers of two changes neither side's
  // ratio. A NaN anywhere is the answer.
  static double farkasjudge(void *handle, const double *Aty, const double *s, const double *y1)
  {
    const auto *J = static_cast<const unscaledjudge *>(handle);
    J->columnscales();
    double v = 0.0;
    for (size_t k = 0; k < J->coldiv.size(); ++k) {
      if (!(J->coldiv[k] > 0.0)) continue;
      double size = std::fabs(Aty[k]) + std::fabs(s[k]), count = 3.0;
      const auto c = static_cast<int64_t>(k) - J->K;
      if (c >= 0 && J->A1) {
        for (int64_t e = J->A1->begin[c]; e < J->A1->end[c]; ++e)
          size += std::fabs(J->A1->value[e] * y1[J->A1->index[e]]);
        count += static_cast<double>(J->A1->end[c] - J->A1->begin[c]);
      }
      const double excess = std::fabs(Aty[k] + s[k]) - count * kUnitRoundoff * size;
      if (!(excess / J->coldiv[k] <= v)) v = excess / J->coldiv[k];
    }
    return v;
  }
};

// The largest finite bound of the task's rows and columns and its largest
// cost: the sizes the task's check of the answer takes its residuals
// relative to.
void tasksizes(const zlmtaskt *task, double *bmax, double *cmax)
{
  const auto lower = [](int32_t k) { return k == ZLM_BK_LO || k == ZLM_BK_RA || k == ZLM_BK_FX; };
  const auto upper = [](int32_t k) { return k == ZLM_BK_UP || k == ZLM_BK_RA || k == ZLM_BK_FX; };
  double b = 0.0, c = 0.0;
  const auto take = [&b](bool has, double v) {
    if (has && std::isfinite(v)) b = std::fmax(b, std::fabs(v));
  };
  for (int32_t i = 0; i < task->numcon; ++i) {
    take(lower(task->bkc[i]), task->blc[i]);
    take(upper(task->bkc[i]), task->buc[i]);
  }
  for (int32_t j = 0; j < task->numvar; ++j) {
    take(lower(task->bkx[j]), task->blx[j]);
    take(upper(task->bkx[j]), task->bux[j]);
    c = std::fmax(c, std::fabs(task->c[j]));
  }
  *bmax = b;
  *cmax = c;
}

void makejudge(zlmtaskt *task, const intpntsetup &S, double bmax, double cmax, int32_t dualized,
               double cleangap, std::vector<double> &&rowb, double cfix,
               std::vector<int32_t> &&slackrow, unscaledjudge &J)
{
  J.rowb = std::move(rowb);
  J.cfix = cfix;
  J.slackrow = std::move(slackrow);
  const colmap &cm = S.cm;
  J.S = &S;
  J.cleangap = cleangap;
  const auto n = static_cast<int32_t>(S.sc.size());
  J.rowdiv = S.r;
  J.A1 = &S.A1;
  J.K = S.K;
  for (int32_t j = 0; j < n; ++j) {
    const double sj = S.sc[j];
    const int32_t k = S.K + cm.perm[j];
    const colclass cl = cm.cls(j);
    const int32_t q = cm.classno(j);
    const double shift = S.shiftof(j);
    if ((cl == ONESIDED || cl == BOXED) && shift != 0.0) {
      J.shcol.push_back(k);
      J.shslack.push_back(cl == BOXED ? q : -1);
      J.shfac.push_back(-cm.sign(j) * shift / sj);
    }
  }
  // The rows of a dual form are the task's reduced costs and its reduced
  // costs the task's rows: the task's check holds them to the other
  // tolerance.
  const double pfeas = zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_PFEAS),
               dfeas = zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_DFEAS);
  J.pnorm = (1.0 + bmax) * (dualized ? dfeas : pfeas);
  J.dnorm = (1.0 + cmax) * (dualized ? pfeas : dfeas);
  J.gtol = zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_REL_GAP);
}

// The optimizer's point as it stands, kept while a continuation runs on
// the same record, and put back when the continuation proves nothing.
struct ipopoint {
  std::vector<double> x, s, y1, y2, y3;
  std::vector<int32_t> side;
  double tau = 0.0, kappa = 0.0;
  int32_t solsta = IPO_SOLSTA_NONE;

  void take(const ipoform &f, const ipoprobt &ip)
  {
    x = f.x;
    s = f.s;
    y1 = f.y1;
    y2 = f.y2;
    y3 = f.y3;
    side = f.side;
    tau = ip.tau;
    kappa = ip.kappa;
    solsta = ip.solsta;
  }
  void put(ipoform &f, ipoprobt &ip) const
  {
    std::copy(x.begin(), x.end(), f.x.begin());
    std::copy(s.begin(), s.end(), f.s.begin());
    std::copy(y1.begin(), y1.end(), f.y1.begin());
    std::copy(y2.begin(), y2.end(), f.y2.begin());
    std::copy(y3.begin(), y3.end(), f.y3.begin());
    std::copy(side.begin(), side.end(), f.side.begin());
    ip.tau = tau;
    ip.kappa = kappa;
    ip.solsta = solsta;
  }
};

double dot(const std::vector<double> &a, const std::vector<double> &b, size_t n)
{
  double t = 0.0;
  for (size_t k = 0; k < n; ++k) t += a[k] * b[k];
  return t;
}

// A run that stalls without a status where b'y > 0 stands on a point that
// leans towards a certificate of primal infeasibility it could not sharpen:
// the iterate shrinks with τ, and its dual residual without the τ·c term,
// Aᵀy + s, stays the size of τ·c, as far from the optimizer's certificate
// test as the dual objective is from growing beyond the costs (a problem
// infeasible by 1e-4 stalled at τ = 1e-8 below κ, with |Aᵀy + s| at 2e-3
// of b'y, where the test asks for 1e-8). τ need not have gone below κ: on
// a problem infeasible by 1e-4 in a sum of its rows both went to zero
// together and the run stalled at τ = 7.6e-6 above κ = 2.2e-6, b'y and c'x
// near 8e-5, |Aᵀy + s| 3e10 times the test's bound. Such a certificate
// rests on A, b and the bounds alone: the optimizer goes on from its own
// start with the costs left out, where Aᵀy + s is the dual residual itself
// (there the second run met the test at 21 times its bound, within the
// near factor). Only a certificate counts; it passes the same tests and
// judges, and the task's check after. Otherwise the stalled point is the
// answer as before. (The same with b and the bound rows' sides left out
// for a ray, c'x < 0, did not help: the ray of a problem whose equality
// row kept τ·b converged to the zero point of the cone instead.)
// *iterations adds those of the continuation; log tells whether the run may
// write to the log (not a secondary member of a concurrent run). True when
// a certificate came out.
bool continuefarkas(zlmtaskt *task, ipoform &f, ipoprobt &ip, bool log, int32_t *ipor,
                    int32_t *iterations)
{
  // An optimizer that answered such a stall with a held optimum (one the
  // test at the near factor took) goes on the same way: a certificate
  // proves more of a problem infeasible by a hair, and the held optimum
  // stays the answer otherwise.
  if (!(ip.heldleans && ip.solsta == IPO_SOLSTA_OPTIMAL)) {
    if (ip.solsta != IPO_SOLSTA_NONE ||
        (*ipor != IPO_RESP_STALL && *ipor != IPO_RESP_NUMERICAL_FAILURE))
      return false;
    const double by = dot(f.b1, f.y1, static_cast<size_t>(f.m1)) +
                      dot(f.b2, f.y2, static_cast<size_t>(f.m2)) +
                      dot(f.b3, f.y3, static_cast<size_t>(f.m3));
    if (!(by > 0.0)) return false;
  }
  if (log)
    ZLM_echotask(task, ZLM_STREAM_LOG,
                 "The interior point stalled near a certificate of primal infeasibility: it goes "
                 "on without the costs.\n");
  ipopoint stalled;
  stalled.take(f, ip);
  std::vector<double> costs(f.c.size(), 0.0);
  f.c.swap(costs);
  ip.c = f.c.data();
  ip.tau = 1.0;
  // Without the costs an optimum is only a feasible point: the
  // continuation answers with a certificate or not at all.
  const int32_t hold = ip.holdoptimum;
  ip.holdoptimum = 0;
  const int32_t r = ipo_optimize(&ip);
  ip.holdoptimum = hold;
  *iterations += ipo_getintstat(&ip, 2);
  f.c.swap(costs);
  ip.c = f.c.data();
  // A certificate that the last test at the near factor took when the
  // continuation stalled in its turn counts as the first run's would; a
  // stop asked for meanwhile leaves the stalled point.
  if (ip.solsta == IPO_SOLSTA_PRIMAL_INFEAS && r != IPO_RESP_SPACE && r != IPO_RESP_CALLBACK_STOP &&
      r != IPO_RESP_STOP) {
    *ipor = r;
    return true;
  }
  stalled.put(f, ip);
  return false;
}

// The ray of a run that stalls without a status where τ has shrunk below κ
// and c'x < 0: the iterate x leans towards a ray it could not sharpen, its
// rows keeping τ·b (the rows of an unbounded LP without presolve missed an
// equality row by 7e-8 of c'x at τ = 3e-11, where the test asks for 1e-8,
// and no slack takes that up). The structural part d of x is projected
// onto A d = 0 with the weights d_k², so that an entry near zero stays near
// zero: d − W Aᵀ z with (A W Aᵀ) z = A d, solved by conjugate gradients
// with the diagonal as preconditioner. Boxed and symmetric columns move
// no ray and start at 0; a one-sided entry that the projection takes below
// zero is cut off and the projection made again, a few rounds at most.
// The outcome is the run's certificate only when it meets the optimizer's
// test of a ray at the near factor, against −c'd, in the optimizer's units
// and in those of the problem before its scaling (the rows' residuals
// divided by their scales); the task's check follows. True when the ray
// went into f.x.
bool projectray(const intpntsetup &S, ipoform &f, ipoprobt &ip, int32_t *ipor)
{
  if (ip.solsta != IPO_SOLSTA_NONE || !(ip.tau < ip.kappa) ||
      (*ipor != IPO_RESP_STALL && *ipor != IPO_RESP_NUMERICAL_FAILURE))
    return false;
  const colmap &cm = S.cm;
  const ownedspmat &A = S.A1;
  const auto n = static_cast<int32_t>(S.sc.size());
  const auto m = static_cast<int32_t>(S.r.size());
  const int32_t K = S.K;
  std::vector<double> d(n, 0.0), wt(n, 0.0);
  double cd = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    const colclass cl = cm.cls(j);
    if (cl == BOXED || cl == SYMMETRIC) continue;
    const int32_t k = K + cm.perm[j];
    d[j] = f.x[k];
    cd += f.c[k] * d[j];
  }
  if (!(cd < 0.0)) return false;
  const auto column = [&](int32_t j, auto &&fn) {
    const int32_t col = cm.perm[j];
    for (int64_t e = A.begin[col]; e < A.end[col]; ++e) fn(A.index[e], A.value[e]);
  };
  // A W Aᵀ v into out.
  std::vector<double> t(n);
  const auto normal = [&](const std::vector<double> &v, std::vector<double> &out) {
    std::fill(out.begin(), out.end(), 0.0);
    for (int32_t j = 0; j < n; ++j) {
      double a = 0.0;
      column(j, [&](int32_t i, double v1) { a += v1 * v[i]; });
      t[j] = wt[j] * a;
      if (t[j] != 0.0) column(j, [&](int32_t i, double v1) { out[i] += v1 * t[j]; });
    }
  };
  const double near = ip.param.dpar[IPO_DPAR_TOLINFEAS] * ip.param.dpar[IPO_DPAR_NEARFACTOR];
  std::vector<double> res(m), z(m), g(m), h(m), q(m), diag(m);
  const auto inner = [m](const std::vector<double> &a, const std::vector<double> &b) {
    double v = 0.0;
    for (int32_t i = 0; i < m; ++i) v += a[i] * b[i];
    return v;
  };
  const int32_t maxcg = std::min(1000, 2 * m + 10);
  for (int32_t round = 0; round < 4; ++round) {
    // The residual A d and how far it is from the test.
    std::fill(res.begin(), res.end(), 0.0);
    std::fill(diag.begin(), diag.end(), 0.0);
    cd = 0.0;
    for (int32_t j = 0; j < n; ++j) {
      wt[j] = d[j] * d[j];
      cd += f.c[K + cm.perm[j]] * d[j];
      column(j, [&](int32_t i, double v1) {
        res[i] += v1 * d[j];
        diag[i] += v1 * v1 * wt[j];
      });
    }
    double miss = 0.0;
    for (int32_t i = 0; i < m; ++i)
      miss = std::fmax(miss, std::fabs(res[i]) * std::fmax(1.0, 1.0 / S.r[i]));
    if (!(cd < 0.0)) return false;
    if (miss <= near * -cd) break;
    if (round == 3) return false;
    // Preconditioned conjugate gradients on (A W Aᵀ) z = A d.
    std::fill(z.begin(), z.end(), 0.0);
    g = res;
    for (int32_t i = 0; i < m; ++i) h[i] = diag[i] > 0.0 ? g[i] / diag[i] : 0.0;
    std::vector<double> pdir = h;
    double gh = inner(g, h);
    const double stop = 1e-28 * inner(res, res);
    for (int32_t it = 0; it < maxcg && gh > 0.0; ++it) {
      normal(pdir, q);
      const double pq = inner(pdir, q);
      if (!(pq > 0.0)) break;
      const double alpha = gh / pq;
      for (int32_t i = 0; i < m; ++i) {
        z[i] += alpha * pdir[i];
        g[i] -= alpha * q[i];
      }
      if (!(inner(g, g) > stop)) break;
      for (int32_t i = 0; i < m; ++i) h[i] = diag[i] > 0.0 ? g[i] / diag[i] : 0.0;
      const double next = inner(g, h);
      for (int32_t i = 0; i < m; ++i) pdir[i] = h[i] + next / gh * pdir[i];
      gh = next;
    }
    // d − W Aᵀ z, the one-sided entries cut off at zero.
    for (int32_t j = 0; j < n; ++j) {
      double a = 0.0;
      column(j, [&](int32_t i, double v1) { a += v1 * z[i]; });
      d[j] -= wt[j] * a;
      if (cm.cls(j) == ONESIDED && d[j] < 0.0) d[j] = 0.0;
    }
  }
  for (int32_t k = 0; k < K; ++k) f.x[static_cast<size_t>(k)] = 0.0;
  for (int32_t j = 0; j < n; ++j) f.x[static_cast<size_t>(K + cm.perm[j])] = d[j];
  ip.solsta = IPO_SOLSTA_DUAL_INFEAS;
  *ipor = IPO_RESP_OK;
  return true;
}

int32_t intpntrun(zlmtaskt *task, const loproblem &p, losolt &itr, loproblem *release,
                  lo_progressctx *pc)
{
  sysenvt *sys = task->sys;
  const int32_t m = p.m, n = p.n;
  const int32_t basis = zolmatask_getint(task, ZLM_IPAR_INTPNT_BASIS);
  // A stop asked at the begin codes ends the run before the optimizer
  // iterates; it is not lost.
  int32_t stop = lo_logcallbackcode(task, ZLM_CALLBACK_BEGIN_INTPNT);
  task->iinfprivate[ZOLMA_PIINF_OPTIMIZER] = ZLM_OPTIMIZER_INTPNT;
  task->iinf[ZLM_IINF_INTPNT_NUM_THREADS] = task->cotton ? cotton_getnumthreads(task->cotton) : 1;
  task->iinf[ZLM_IINF_INTPNT_SOLVE_DUAL] = p.dualized;
  const int32_t setupstop = lo_logcallbackcode(task, ZLM_CALLBACK_BEGIN_INTPNT_SETUP);
  if (stop == ZOLMALOG_GO_ON) stop = setupstop;
  systimert clock;
  sysenv_timerstart(sys, &clock);

  // The matrix's size, before the set-up may release it.
  const int64_t anz = p.colptr.empty() ? 0 : p.colptr.back();
  // The sizes of the data the judge of the optimum measures against, also
  // before the set-up may release it.
  double bmax = 0.0, cmax = 0.0;
  std::vector<double> rowb = p.b;
  for (double b : rowb) bmax = std::fmax(bmax, std::fabs(b));
  const double cfix = p.cfix;
  // The rows' slack columns, whose residuals the rows' duals take when the
  // answer is written (a dual form's columns are the task's rows' duals).
  std::vector<int32_t> slackrow;
  if (!p.dualized) {
    slackrow.assign(n, -1);
    for (int32_t j = 0; j < n; ++j)
      if (p.c[j] == 0.0 && p.colptr[j + 1] == p.colptr[j] + 1 && p.val[p.colptr[j]] == -1.0)
        slackrow[j] = p.sub[p.colptr[j]];
  }
  for (int32_t j = 0; j < n; ++j) {
    for (double v : {p.bl[j], p.bu[j]})
      if (std::isfinite(v)) bmax = std::fmax(bmax, std::fabs(v));
    cmax = std::fmax(cmax, std::fabs(p.c[j]));
  }
  // Reductions can make the data far larger than the task's: the dual
  // level's presolve substituted 2100 variables into one row of fit2p's
  // dual, whose right-hand side went from 0 to -1.6e6, and a residual of
  // 2e-5 on it passed as 1e-11 of the data while the task's check takes
  // it, a reduced cost there, against costs of at most 10. The judge takes
  // the smaller sizes. The rows of a dual form are the task's reduced
  // costs.
  {
    double tb = 0.0, tc = 0.0;
    tasksizes(task, &tb, &tc);
    bmax = std::fmin(bmax, p.dualized ? tc : tb);
    cmax = std::fmin(cmax, p.dualized ? tb : tc);
  }
  intpntsetup S;
  S.trim = !(pc && pc->rec);
  int32_t code = lo_intpnt_setup(task, p, release, stop, S);
  const std::vector<double> &r = S.r, &sc = S.sc;
  colmap &cm = S.cm;
  const int32_t nb = S.nb, K = S.K, N = S.N;
  ipoform &f = S.f;
  ownedspmat &A1 = S.A1, &A1t = S.A1t;
  spm32t *&R1 = S.R1, *&R2 = S.R2, *&R3 = S.R3;
  ipfact *&fac = S.fac;
  task->iinfprivate[ZOLMA_PIINF_INTPNT_NUMVAR] = N;
  task->iinfprivate[ZOLMA_PIINF_INTPNT_NUMCON] = K + m;
  {
    systimert setup;
    sysenv_timerelapsed(sys, &setup, nullptr, &clock);
    task->dinf[ZLM_DINF_INTPNT_SETUP_TIME] = sysenv_timersec(sys, &setup);
  }
  lo_logcallbackcode(task, ZLM_CALLBACK_END_INTPNT_SETUP);

  const std::vector<int32_t> &side = f.side;
  const std::vector<double> &x = f.x, &s = f.s, &y1 = f.y1;
  ipoprobt ip;
  std::memset(&ip, 0, sizeof(ip));
  unscaledjudge judge;
  const bool run = code == ZLM_RES_OK;
  if (run) {
    f.A1 = A1.m;
    f.A1t = A1t.m;
    f.R1 = R1;
    f.R2 = R2;
    f.R3 = R3;
    f.fac = fac;
    ipoform_record(&ip, f, sys, task->bufa, task->cotton, task->math);
    ipoparamt &pp = ip.param;
    const double nearrel = zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_NEAR_REL);
    const double tight = basis != ZLM_BI_NEVER ? 0.01 : 1.0;
    ipo_param_putint(sys, &pp, IPO_IPAR_MAXCOR, zolmatask_getint(task, ZLM_IPAR_INTPNT_MAX_NUM_COR));
    ipo_param_putint(sys, &pp, IPO_IPAR_MAXITER,
                     zolmatask_getint(task, ZLM_IPAR_INTPNT_MAX_ITERATIONS));
    ipo_param_putint(sys, &pp, IPO_IPAR_RELAXTERM, basis != ZLM_BI_NEVER ? 1 : 0);
    ipo_param_putint(sys, &pp, IPO_IPAR_STARTKIND,
                     zolmatask_getint(task, ZLM_IPAR_INTPNT_STARTING_POINT) ==
                             ZLM_STARTING_POINT_CONSTANT
                         ? 1
                         : 0);
    ipo_param_putdouble(sys, &pp, IPO_DPAR_NEARFACTOR,
                        basis != ZLM_BI_NEVER ? 100.0 * nearrel : nearrel);
    ipo_param_putdouble(sys, &pp, IPO_DPAR_TOLRELGAP,
                        tight * zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_REL_GAP));
    ipo_param_putdouble(sys, &pp, IPO_DPAR_TOLPFEAS,
                        tight * zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_PFEAS));
    ipo_param_putdouble(sys, &pp, IPO_DPAR_TOLDFEAS,
                        tight * zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_DFEAS));
    ipo_param_putdouble(sys, &pp, IPO_DPAR_TOLINFEAS,
                        tight * zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_INFEAS));
    ipo_param_putdouble(sys, &pp, IPO_DPAR_RELAXSTEP, 0.9);
    if (basis != ZLM_BI_NEVER) ipo_param_putdouble(sys, &pp, IPO_DPAR_RELAXFACTOR, 100.0);
    ip.tau = 1.0;
    ipoprogress progress{task, p.sign, &clock, 0, pc, p.dualized};
    progress.itercost = lo_intpnt_itercost(ipfac_getlcount(fac, 12), anz, m, n);
    ip.cbhandle = &progress;
    ip.callback = lo_intpnt_progress;
    makejudge(task, S, bmax, cmax, p.dualized,
              basis == ZLM_BI_NEVER ? pp.dpar[IPO_DPAR_TOLRELGAP] : 0.0, std::move(rowb), cfix,
              std::move(slackrow), judge);
    ip.judgehandle = &judge;
    ip.judge = unscaledjudge::judge;
    // A held optimum that only the test at the near factor takes stands
    // when it meets the room the task's check of the answer allows.
    ip.holdoptimum = 1;
    ip.judgenear = LO_SUSPECT_FACTOR;
    ip.rayjudge = unscaledjudge::rayjudge;
    ip.farkasjudge = unscaledjudge::farkasjudge;
    int32_t ipor = ipo_optimize(&ip);
    int32_t iterations = ipo_getintstat(&ip, 2);
    if (progress.stop == 0) continuefarkas(task, f, ip, !(pc && pc->silent), &ipor, &iterations);
    if (progress.stop == 0) projectray(S, f, ip, &ipor);
    // A stop asked for by the progress callback ends the run however the
    // optimizer left it: one inside a factorization comes back as a failed
    // factorization, and is the time (or user) limit all the same.
    code = ipor != IPO_RESP_OK && ipor != IPO_RESP_SPACE && progress.stop != 0
               ? lo_progress_trmcode(task, progress.stop)
               : mapresponse(task, ipor);
    if (!(pc && pc->silent)) {
      lo_intpnt_info(task, p.dualized, ip);
      task->iinf[ZLM_IINF_INTPNT_ITER] = iterations;
    }
    // The status as it holds for the task's problem: a certificate of the
    // dual form proves the other infeasibility of the primal.
    task->iinfprivate[ZOLMA_PIINF_INTPNT_SOLUTION_STATUS] =
        lo_solsta_dualmap(task,
                          ip.solsta == IPO_SOLSTA_OPTIMAL         ? ZLM_SOL_STA_OPTIMAL
                          : ip.solsta == IPO_SOLSTA_PRIMAL_INFEAS ? ZLM_SOL_STA_PRIM_INFEAS_CER
                          : ip.solsta == IPO_SOLSTA_DUAL_INFEAS   ? ZLM_SOL_STA_DUAL_INFEAS_CER
                                                                  : ZLM_SOL_STA_UNKNOWN,
                          p.dualized);
  }
  // The factorization, its stores and A are done with: released before the
  // interior solution is made.
  ipfac_free(&fac);
  spm32_destroy(&R1);
  spm32_destroy(&R2);
  spm32_destroy(&R3);
  // The scaled reduced costs c'_k − (A'ᵀy')_k/τ of the structural columns
  // of an optimal point, for the dual clean-up of the recovered solution.
  std::vector<double> rc;
  if (run && basis == ZLM_BI_NEVER && ip.solsta == IPO_SOLSTA_OPTIMAL && ip.tau > 0.0) {
    rc.assign(n, 0.0);
    for (int32_t j = 0; j < n; ++j) rc[j] = scaledreducedcost(S, j, y1.data(), ip.tau);
  }
  A1.release();
  A1t.release();
  const bool failure = code != ZLM_RES_OK && code != ZLM_RES_TRM_MAX_ITERATIONS &&
                       code != ZLM_RES_TRM_MAX_TIME && code != ZLM_RES_TRM_STALL &&
                       code != ZLM_RES_TRM_USER_CALLBACK;
  if (run && !failure) {
    // Recovery of the interior solution.
    itr.resize(m, n);
    double g = 1.0, hh = 1.0;
    switch (ip.solsta) {
      case IPO_SOLSTA_NONE: itr.status = LO_SOL_STA_UNKNOWN; break;
      case IPO_SOLSTA_OPTIMAL: itr.status = LO_SOL_STA_OPTIMAL; break;
      case IPO_SOLSTA_PRIMAL_INFEAS: itr.status = LO_SOL_STA_PRIM_INFEAS_CER; break;
      case IPO_SOLSTA_DUAL_INFEAS: itr.status = LO_SOL_STA_DUAL_INFEAS_CER; break;
      default: sysenv_fatal(sys, __FILE__, __LINE__, "ipo->sol_status=%d", ip.solsta);
    }
    if (itr.status == LO_SOL_STA_UNKNOWN || itr.status == LO_SOL_STA_OPTIMAL) {
      if (ip.tau == 0.0) {
        code = resreport_err_internal(__FILE__, __LINE__, task, "tau==0.0");
      } else {
        g = 1.0 / ip.tau;
      }
    } else {
      hh = 0.0;
    }
    // A ray moves no column with two finite bounds: the optimizer's value
    // there is the residual of its bound row, and once the scaling and the
    // reductions are undone it can stand far outside the column's bounds.
    const double span = itr.status == LO_SOL_STA_DUAL_INFEAS_CER ? 0.0 : 1.0;
    for (int32_t i = 0; i < m; ++i) {
      itr.con_act_sta[i] = LO_ACT_STA_FIXED;
      itr.y[i] = g * r[i] * y1[i];
    }
    for (int32_t j = 0; j < n; ++j) {
      const int32_t k = K + cm.perm[j], q = cm.classno(j);
      const double sj = sc[j], sg = cm.sign(j);
      const colclass cl = cm.cls(j);
      boundduals(S, j, s.data(), g, &itr.slx[j], &itr.sux[j]);
      if (cl == ONESIDED) {
        const bool low = sg > 0.0;
        itr.xx[j] = hh * S.shiftof(j) + sg * g * sj * x[k];
        itr.var_act_sta[j] = side[k] == 1 ? (low ? LO_ACT_STA_ON_LOW : LO_ACT_STA_ON_UP)
                                          : LO_ACT_STA_PRIMAL_INTERIOR;
      } else if (cl == BOXED) {
        const bool low = sg > 0.0;
        itr.xx[j] = span * (hh * S.shiftof(j) + sg * g * sj * x[k]);
        const int32_t lo = low ? k : q, up = low ? q : k;
        itr.var_act_sta[j] = sidestatus(side[lo], side[up], s[lo], s[up]);
      } else if (cl == SYMMETRIC) {
        const int32_t lo = nb + 2 * q, up = nb + 2 * q + 1;
        itr.xx[j] = span * g * sj * x[k];
        itr.var_act_sta[j] = side[lo] == 0 || side[up] == 0
                                 ? LO_ACT_STA_UNKNOWN
                                 : sidestatus(side[lo], side[up], s[lo], s[up]);
      } else {
        itr.xx[j] = g * sj * x[k];
        itr.var_act_sta[j] = LO_ACT_STA_PRIMAL_INTERIOR;
      }
    }
  }
  if (!rc.empty() && itr.status == LO_SOL_STA_OPTIMAL)
    cleandual(S, p.cfix, ip.param.dpar[IPO_DPAR_TOLRELGAP], rc, itr);
  // The optimizer's work vectors kept in the task's buffer pools go back to
  // the system, whatever their size: basis identification and postsolve,
  // which come next, would reuse few of them.
  if (S.trim) {
    bufenv_trim(task->bufa, 0);
    bufenv_trim(task->bufb, 0);
    mialloc().collect();
  }
  systimert elapsed;
  sysenv_timerelapsed(sys, &elapsed, nullptr, &clock);
  task->dinf[ZLM_DINF_INTPNT_TIME] = sysenv_timersec(sys, &elapsed);
  lo_logcallbackcode(task, ZLM_CALLBACK_END_INTPNT);
  return code;
}

}  // namespace

int32_t lo_intpnt_run(zlmtaskt *task, const loproblem &p, losolt &itr, lo_progressctx *pc)
{
  return intpntrun(task, p, itr, nullptr, pc);
}

int32_t lo_intpnt_run_consuming(zlmtaskt *task, loproblem &p, losolt &itr)
{
  return intpntrun(task, p, itr, &p, nullptr);
}
