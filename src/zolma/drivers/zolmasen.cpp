// Sensitivity analysis of a linear problem at its optimal basic solution,
// with one factorization of the basis and one sparse solve per item.
//
// Bounds (ZLM_primalsensitivity): moving the level of a nonbasic column of
// [A, -I] by t moves the basic levels by -t·w with B w = (that column); the
// range of the bound is the set of moves that keep every basic level within
// its bounds (a ratio test over the nonzeros of w). A basic item's bound may
// move until it reaches the item's level. The shadow price is the dual of
// the bound. w gets one step of iterative refinement (a second solve with
// the residual), so that the roundoff of the basis solve does not put
// entries above the ratio test's threshold where w has zeros.
//
// Objective coefficients (ZLM_dualsensitivity): for a basic variable at
// position r, with Bᵀρ = e_r and α = ρᵀ[A, -I], a change t of its cost
// changes the reduced cost of every nonbasic column q by -t·α_q; the range
// keeps every such reduced cost of the right sign. A nonbasic variable's
// range follows from its own reduced cost. The shadow price is the value of
// the variable.
//
// Ranges are changes relative to the current value with -1e30 and +1e30 for
// no limit. A basic solution that is not optimal is first reoptimized with
// the simplex optimizer (and once more with the interior-point optimizer
// when the simplex runs out of setbacks); ZLM_IPAR_OPTIMIZER is restored.
#include <algorithm>
#include <cmath>
#include <vector>

#include "zolma.h"
#include "zolma/drivers/zolmasen.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmatask.h"

namespace {

constexpr double kInf = 1e30;
constexpr double kZero = 1e-10;
constexpr int32_t kMarkFixed = 2;

int32_t ipar(zlmtaskt *task, int32_t k)
{
  int32_t v = 0;
  ZLM_getintparam(task, k, &v);
  return v;
}

// The basic solution and the bounds of every item.
struct Basic {
  int32_t m = 0, n = 0, sense = 0;
  std::vector<int32_t> skc, skx, bkc, bkx, basis;
  std::vector<double> xc, xx, y, slc, suc, slx, sux, blc, buc, blx, bux;
};

int32_t readbasic(zlmtaskt *task, Basic &B)
{
  ZLM_getnumcon(task, &B.m);
  ZLM_getnumvar(task, &B.n);
  ZLM_getobjsense(task, &B.sense);
  const size_t m = static_cast<size_t>(B.m) + 1, n = static_cast<size_t>(B.n) + 1;
  B.skc.assign(m, 0);
  B.bkc.assign(m, 0);
  B.basis.assign(m, 0);
  B.skx.assign(n, 0);
  B.bkx.assign(n, 0);
  for (auto *v : {&B.xc, &B.y, &B.slc, &B.suc, &B.blc, &B.buc}) v->assign(m, 0.0);
  for (auto *v : {&B.xx, &B.slx, &B.sux, &B.blx, &B.bux}) v->assign(n, 0.0);
  int32_t prosta = 0, solsta = 0;
  int32_t r = ZLM_getsolution(task, ZLM_SOL_BAS, &prosta, &solsta, B.skc.data(), B.skx.data(),
                              nullptr, B.xc.data(), B.xx.data(), B.y.data(), B.slc.data(),
                              B.suc.data(), B.slx.data(), B.sux.data(), nullptr);
  if (r == 0 && B.m > 0) r = ZLM_getconboundslice(task, 0, B.m, B.bkc.data(), B.blc.data(), B.buc.data());
  if (r == 0 && B.n > 0) r = ZLM_getvarboundslice(task, 0, B.n, B.bkx.data(), B.blx.data(), B.bux.data());
  return r;
}

// A range end of value zero is +0: a zero change has no sign, and a -0 from
// a quotient 0 / -a would print as a negative zero in the tables.
// A range is a change of the current value, left at most 0 and right at least
// 0: an item a rounding error on the wrong side of its bound, or a reduced cost
// a rounding error of the wrong sign, leaves that side empty. Signed zeros
// come out as 0.
void closerange(double &left, double &right)
{
  left = left < 0.0 ? left : 0.0;
  right = right > 0.0 ? right : 0.0;
}

bool nolower(int32_t bk, double l) { return bk == ZLM_BK_UP || bk == ZLM_BK_FR || l == -kInf; }
bool noupper(int32_t bk, double u) { return bk == ZLM_BK_LO || bk == ZLM_BK_FR || u == kInf; }

void rooms(const Basic &B, std::vector<double> &L, std::vector<double> &U)
{
  L.assign(static_cast<size_t>(B.m) + 1, kInf);
  U.assign(static_cast<size_t>(B.m) + 1, -kInf);
  for (int32_t p = 0; p < B.m; ++p) {
    const int32_t item = B.basis[p];
    const bool con = item < B.m;
    const int32_t k = con ? item : item - B.m;
    const int32_t bk = con ? B.bkc[k] : B.bkx[k];
    const double x = con ? B.xc[k] : B.xx[k], l = con ? B.blc[k] : B.blx[k],
                 u = con ? B.buc[k] : B.bux[k];
    L[p] = nolower(bk, l) ? kInf : std::max(0.0, x - l);
    U[p] = noupper(bk, u) ? -kInf : std::min(0.0, x - u);
  }
}

const char *marklabel(int32_t mark) { return mark == 0 ? "LO" : mark == 1 ? "UP" : "FX"; }

void value(zlmtaskt *task, double v)
{
  if (v == -kInf)
    ZLM_echotask(task, ZLM_STREAM_MSG, " %-16s", "-inf");
  else if (v == kInf)
    ZLM_echotask(task, ZLM_STREAM_MSG, " %-16s", "+inf");
  else
    ZLM_echotask(task, ZLM_STREAM_MSG, " %-16.6e", v);
}

void heading(zlmtaskt *task, bool bounds)
{
  ZLM_echotask(task, ZLM_STREAM_MSG, "%-*s %-*s %-8s %-16s %-16s %-16s %-16s\n", 8, "INDEX", 16,
               "NAME", bounds ? "BOUND" : "", "LEFTRANGE", "RIGHTRANGE", "LEFTSHADOW",
               "RIGHTSHADOW");
}

// A buffer that holds any name of the task. Finding the longest name reads
// every name, so a table sizes its buffer once, not once per row.
int32_t namebuffer(zlmtaskt *task, std::vector<char> &name)
{
  int32_t w = 0;
  if (const int32_t r = ZLM_getmaxnamelen(task, &w)) return r;
  name.assign(static_cast<size_t>(w) + 2, '\0');
  return 0;
}

int32_t logrow(zlmtaskt *task, bool con, int32_t index, const char *label, double lr, double rr,
               double lp, double rp, std::vector<char> &name)
{
  const int32_t size = static_cast<int32_t>(name.size());
  const int32_t r = con ? ZLM_getconname(task, index, size, name.data())
                        : ZLM_getvarname(task, index, size, name.data());
  if (r) return r;
  ZLM_echotask(task, ZLM_STREAM_MSG, "%-*d %-*s %-8s", 8, index, 16, name.data(), label);
  value(task, lr);
  value(task, rr);
  value(task, lp);
  value(task, rp);
  ZLM_echotask(task, ZLM_STREAM_MSG, "\n");
  return 0;
}

// The columns of A, for products with the basis.
struct Columns {
  std::vector<int64_t> start;
  std::vector<int32_t> row;
  std::vector<double> val;
};

int32_t readcolumns(zlmtaskt *task, int32_t n, Columns &A)
{
  A.start.assign(static_cast<size_t>(n) + 1, 0);
  for (int32_t j = 0; j < n; ++j) {
    int32_t nz = 0;
    if (const int32_t r = ZLM_getacolnumnz(task, j, &nz)) return r;
    const size_t at = A.row.size();
    A.row.resize(at + static_cast<size_t>(nz));
    A.val.resize(at + static_cast<size_t>(nz));
    if (nz > 0)
      if (const int32_t r = ZLM_getacol(task, j, &nz, A.row.data() + at, A.val.data() + at))
        return r;
    A.start[j + 1] = static_cast<int64_t>(A.row.size());
  }
  return 0;
}

// Work arrays of the refinement, one entry per constraint.
struct Refine {
  std::vector<double> res;
  std::vector<int32_t> sub;
  std::vector<char> mark, listed;
  explicit Refine(int32_t m)
      : res(static_cast<size_t>(m) + 1, 0.0),
        sub(static_cast<size_t>(m) + 1),
        mark(static_cast<size_t>(m) + 1, 0),
        listed(static_cast<size_t>(m) + 1, 0)
  {}
  void add(int32_t i, double v)
  {
    if (!mark[i]) {
      mark[i] = 1;
      sub[count++] = i;
    }
    res[i] += v;
  }
  int32_t count = 0;
};

// One step of iterative refinement of the solution w of B w = b, with b
// listed by constraint (bsub, bval) and w listed by basis position (sub,
// val, nz). The basis solve leaves errors of the order of the roundoff times
// the growth of its factors; on an ill-conditioned basis (perold) they reach
// 1e-10 where w has a zero, and the ratio test would stop every move of the
// bound at a basic level that sits on its own bound. The residual b - B w is
// solved once more and added to w.
int32_t refine(zlmtaskt *task, const Basic &B, const Columns &A, const int32_t *bsub,
               const double *bval, int32_t nzb, std::vector<double> &val, std::vector<int32_t> &sub,
               int32_t &nz, Refine &R)
{
  R.count = 0;
  for (int32_t t = 0; t < nzb; ++t) R.add(bsub[t], bval[t]);
  for (int32_t t = 0; t < nz; ++t) {
    const int32_t p = sub[t], item = B.basis[p];
    const double v = val[p];
    R.listed[p] = 1;
    if (v == 0.0) continue;
    if (item < B.m) {
      R.add(item, v);  // the column of a constraint's activity is -e(item)
      continue;
    }
    const int32_t j = item - B.m;
    for (int64_t e = A.start[j]; e < A.start[j + 1]; ++e) R.add(A.row[e], -A.val[e] * v);
  }
  for (int32_t t = 0; t < R.count; ++t) R.mark[R.sub[t]] = 0;
  int32_t nzd = 0;
  int32_t r = 0;
  if (R.count > 0) r = ZLM_solvewithbasis(task, 0, R.count, R.sub.data(), R.res.data(), &nzd);
  for (int32_t t = 0; t < nzd && r == 0; ++t) {
    const int32_t p = R.sub[t];
    if (!R.listed[p]) {
      R.listed[p] = 1;
      sub[nz++] = p;
    }
    val[p] += R.res[p];
    R.res[p] = 0.0;
  }
  for (int32_t t = 0; t < nz; ++t) R.listed[sub[t]] = 0;
  return r;
}

// The bound items of one kind (constraints or variables).
struct BoundItems {
  int32_t num;
  const int32_t *sub;
  const int32_t *mark;
  double *leftprice, *rightprice, *leftrange, *rightrange;
};

int32_t boundranges(zlmtaskt *task, const Basic &B, const Columns &A, bool con,
                    const BoundItems &items, const std::vector<double> &L,
                    const std::vector<double> &U)
{
  const bool log = ipar(task, ZLM_IPAR_LOG_SENSITIVITY) >= 2;
  std::vector<char> name;
  if (log && items.num > 0) {
    if (const int32_t r = namebuffer(task, name)) return r;
    ZLM_echotask(task, ZLM_STREAM_MSG, con ? "CONSTRAINTS\n" : "VARIABLES\n");
    heading(task, true);
  }
  std::vector<double> val(static_cast<size_t>(B.m) + 1, 0.0), colval(static_cast<size_t>(B.m) + 1);
  std::vector<int32_t> sub(static_cast<size_t>(B.m) + 1), colsub(static_cast<size_t>(B.m) + 1);
  Refine R(B.m);
  const double minusone = -1.0;
  for (int32_t k = 0; k < items.num; ++k) {
    const int32_t i = items.sub[k], m = items.mark[k];
    const int32_t bk = con ? B.bkc[i] : B.bkx[i];
    const double l = con ? B.blc[i] : B.blx[i], u = con ? B.buc[i] : B.bux[i];
    const double x = con ? B.xc[i] : B.xx[i];
    const int32_t sk = con ? B.skc[i] : B.skx[i];
    double left = -kInf, right = kInf;
    if (sk != ZLM_SK_BAS) {
      int32_t nz = 0;
      if (con) {
        val[i] = -1.0;
        sub[0] = i;
        nz = 1;
      } else {
        if (const int32_t r = ZLM_getacol(task, i, &nz, colsub.data(), colval.data())) return r;
        for (int32_t t = 0; t < nz; ++t) {
          sub[t] = colsub[t];
          val[colsub[t]] = colval[t];
        }
      }
      int32_t nzout = 0;
      if (const int32_t r = ZLM_solvewithbasis(task, 0, nz, sub.data(), val.data(), &nzout)) return r;
      if (const int32_t r =
              con ? refine(task, B, A, &i, &minusone, 1, val, sub, nzout, R)
                  : refine(task, B, A, colsub.data(), colval.data(), nz, val, sub, nzout, R))
        return r;
      zolmasen_ratiotest(task, val.data(), sub.data(), nzout, &left, &right, L.data(), U.data());
      for (int32_t t = 0; t < nzout; ++t) val[sub[t]] = 0.0;
      if (bk == ZLM_BK_RA && l != -kInf && u != kInf) {
        if (m == 0) right = std::min(right, u - l);
        if (m == 1) left = std::max(left, l - u);
      }
    } else {
      switch (bk) {
        case ZLM_BK_LO: right = x - l; break;
        case ZLM_BK_UP: left = x - u; break;
        case ZLM_BK_FX: left = right = 0.0; break;
        case ZLM_BK_RA:
          if (m == 1) left = x - u;
          else right = x - l;
          break;
        default: break;
      }
    }
    closerange(left, right);
    items.leftrange[k] = left;
    items.rightrange[k] = right;
    double price = 0.0;
    bool priced = true;
    const double sl = con ? B.slc[i] : B.slx[i], su = con ? B.suc[i] : B.sux[i];
    switch (bk) {
      case ZLM_BK_LO: price = sl; break;
      case ZLM_BK_UP: price = su; break;
      case ZLM_BK_FX: price = con ? B.y[i] : su - sl; break;
      case ZLM_BK_RA: price = m == 1 ? su : sl; break;
      default: priced = false; break;
    }
    if (priced) items.leftprice[k] = items.rightprice[k] = price == 0.0 ? 0.0 : price;  // no -0
    if (log)
      if (const int32_t r = logrow(task, con, i, marklabel(m), left, right, items.leftprice[k],
                                   items.rightprice[k], name))
        return r;
    if (const int32_t r = zolmalog_logcallbackcode(task, ZLM_CALLBACK_IM_PRIMAL_SENSIVITY)) return r;
  }
  return 0;
}

int32_t primalranges(zlmtaskt *task, const BoundItems &cons, const BoundItems &vars)
{
  Basic B;
  if (const int32_t r = readbasic(task, B)) return r;
  if (const int32_t r = ZLM_initbasissolve(task, B.basis.data())) return r;
  std::vector<double> L, U;
  rooms(B, L, U);
  Columns A;
  if (cons.num + vars.num > 0)
    if (const int32_t r = readcolumns(task, B.n, A)) return r;
  if (const int32_t r = boundranges(task, B, A, true, cons, L, U)) return r;
  return boundranges(task, B, A, false, vars, L, U);
}

int32_t dualranges(zlmtaskt *task, int32_t numj, const int32_t *subj, double *leftprice,
                   double *rightprice, double *leftrange, double *rightrange)
{
  Basic B;
  int32_t nrows = 0;
  ZLM_getnumcon(task, &nrows);
  // Row-wise copy of [A, -I].
  std::vector<std::vector<int32_t>> rowsub(static_cast<size_t>(nrows));
  std::vector<std::vector<double>> rowval(static_cast<size_t>(nrows));
  for (int32_t i = 0; i < nrows; ++i) {
    int32_t nz = 0;
    if (const int32_t r = ZLM_getarownumnz(task, i, &nz)) return r;
    rowsub[i].resize(static_cast<size_t>(nz) + 1);
    rowval[i].resize(static_cast<size_t>(nz) + 1);
    if (const int32_t r = ZLM_getarow(task, i, &nz, rowsub[i].data(), rowval[i].data())) return r;
    rowsub[i].resize(nz);
    rowval[i].resize(nz);
  }
  if (const int32_t r = readbasic(task, B)) return r;
  for (int32_t k = 0; k < numj; ++k) {
    const double x = B.xx[subj[k]];
    leftprice[k] = rightprice[k] = x == 0.0 ? 0.0 : x;  // a value of -0 is priced 0
  }
  for (int32_t i = 0; i < nrows; ++i) {
    rowsub[i].push_back(B.n + i);
    rowval[i].push_back(-1.0);
  }
  if (const int32_t r = ZLM_initbasissolve(task, B.basis.data())) return r;
  std::vector<int32_t> position(static_cast<size_t>(B.n) + 1, -1);
  for (int32_t p = 0; p < B.m; ++p)
    if (B.basis[p] >= B.m) position[B.basis[p] - B.m] = p;
  const bool minimize = B.sense == ZLM_OBJECTIVE_SENSE_MINIMIZE;
  const bool log = ipar(task, ZLM_IPAR_LOG_SENSITIVITY) >= 2;
  std::vector<char> name;
  if (log && numj > 0) {
    if (const int32_t r = namebuffer(task, name)) return r;
    ZLM_echotask(task, ZLM_STREAM_MSG, "DUALSENSITIVITY\n");
    heading(task, false);
  }
  std::vector<double> val(static_cast<size_t>(B.m) + 1, 0.0);
  std::vector<int32_t> sub(static_cast<size_t>(B.m) + 1);
  std::vector<double> alpha(static_cast<size_t>(B.n + B.m) + 1, 0.0);
  std::vector<int32_t> mark(static_cast<size_t>(B.n + B.m) + 1, 0), touched;
  for (int32_t k = 0; k < numj; ++k) {
    const int32_t j = subj[k];
    double left = -kInf, right = kInf;
    if (B.skx[j] != ZLM_SK_BAS) {
      const bool low = B.skx[j] == ZLM_SK_LOW, upr = B.skx[j] == ZLM_SK_UPR;
      const bool off = !low && !upr && B.skx[j] != ZLM_SK_FIX;
      // Nonbasic off its bounds (a free or superbasic variable): its reduced
      // cost must stay zero, so the cost may move only by that reduced cost
      // either way.
      if (minimize && (low || off)) left = -B.slx[j];
      if (minimize && !low) right = B.sux[j];
      if (!minimize && (upr || off)) left = B.sux[j];
      if (!minimize && !upr) right = -B.slx[j];
    } else {
      const int32_t r0 = position[j];
      val[r0] = 1.0;
      sub[0] = r0;
      int32_t nz = 0;
      if (const int32_t r = ZLM_solvewithbasis(task, 1, 1, sub.data(), val.data(), &nz)) return r;
      touched.clear();
      for (int32_t t = 0; t < nz; ++t) {
        const int32_t i = sub[t];
        const double rho = val[i];
        if (std::fabs(rho) <= 1e-12) continue;
        for (size_t e = 0; e < rowsub[i].size(); ++e) {
          const int32_t q = rowsub[i][e];
          if (!mark[q]) {
            mark[q] = 1;
            touched.push_back(q);
            alpha[q] = rho * rowval[i][e];
          } else {
            alpha[q] += rho * rowval[i][e];
          }
        }
      }
      for (int32_t t = 0; t < nz; ++t) val[sub[t]] = 0.0;
      for (const int32_t q : touched) {
        const int32_t status = q < B.n ? B.skx[q] : B.skc[q - B.n];
        if (status == ZLM_SK_BAS || status == ZLM_SK_FIX) continue;
        const double d = q < B.n ? B.slx[q] - B.sux[q] : B.y[q - B.n];
        if (status != ZLM_SK_LOW && status != ZLM_SK_UPR) {
          // A nonbasic column off its bounds keeps a zero reduced cost
          // only while the change leaves it where it is: no room either way.
          if (std::fabs(alpha[q]) > kZero) {
            left = std::max(left, d / alpha[q]);
            right = std::min(right, d / alpha[q]);
          }
          continue;
        }
        const bool plain = (minimize && status == ZLM_SK_UPR) || (!minimize && status == ZLM_SK_LOW);
        const double s = plain ? alpha[q] : -alpha[q];
        if (s > kZero) left = std::max(left, d / alpha[q]);
        if (s < -kZero) right = std::min(right, d / alpha[q]);
      }
      right = std::max(right, 0.0);
      left = std::min(left, 0.0);
      for (const int32_t q : touched) {
        mark[q] = 0;
        alpha[q] = 0.0;
      }
    }
    closerange(left, right);
    leftrange[k] = left;
    rightrange[k] = right;
    if (log)
      if (const int32_t r =
              logrow(task, false, j, "", left, right, leftprice[k], rightprice[k], name))
        return r;
    if (const int32_t r = zolmalog_logcallbackcode(task, ZLM_CALLBACK_IM_DUAL_SENSIVITY)) return r;
  }
  return 0;
}

int32_t checkindexes(zlmtaskt *task, int32_t num, const int32_t *sub, int32_t count, const char *arg)
{
  for (int32_t k = 0; k < num; ++k) {
    if (sub[k] < 0) return resreport_err_index_is_too_small(__FILE__, __LINE__, task, sub[k], arg);
    if (sub[k] >= count)
      return resreport_err_index_is_too_large(__FILE__, __LINE__, task, sub[k], arg);
  }
  return 0;
}

std::vector<int32_t> normalizemarks(int32_t num, const int32_t *sub, const int32_t *mark,
                                    const int32_t *bk)
{
  std::vector<int32_t> out(static_cast<size_t>(num));
  for (int32_t k = 0; k < num; ++k)
    out[k] = bk[sub[k]] == ZLM_BK_FX ? kMarkFixed : (mark[k] == 0 || mark[k] == 1 ? mark[k] : 0);
  return out;
}

}  // namespace

void zolmasen_ratiotest(zlmtaskt *, const double *w, const int32_t *positions, int32_t count,
                        double *left, double *right, const double *lower, const double *upper)
{
  double l = -kInf, r = kInf;
  for (int32_t t = 0; t < count; ++t) {
    const int32_t p = positions[t];
    const double v = w[p];
    if (v < -kZero) {
      if (lower[p] != kInf) l = std::max(l, lower[p] / v);
      if (upper[p] != -kInf) r = std::min(r, upper[p] / v);
    } else if (v > kZero) {
      if (upper[p] != -kInf) l = std::max(l, upper[p] / v);
      if (lower[p] != kInf) r = std::min(r, lower[p] / v);
    }
  }
  *right = std::max(r, 0.0);
  *left = std::min(l, 0.0);
}

int32_t zolmasen_reoptimize(zlmtaskt *task)
{
  const int32_t r = ZLM_optimize(task);
  if (r != ZLM_RES_TRM_MAX_NUM_SETBACKS) return r;
  const int32_t optimizer = ipar(task, ZLM_IPAR_OPTIMIZER);
  if (optimizer == ZLM_OPTIMIZER_INTPNT) return r;
  ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT);
  const int32_t second = ZLM_optimize(task);
  ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, optimizer);
  return second;
}

namespace {

// The objective cuts and whether each counts as finite.
struct Cuts {
  double lower = 0.0, upper = 0.0;
  bool lowerfinite = false, upperfinite = false;
  explicit Cuts(zlmtaskt *task)
  {
    double lowtrh = 0.0, uptrh = 0.0;
    ZLM_getdouparam(task, ZLM_DPAR_LOWER_OBJ_CUT, &lower);
    ZLM_getdouparam(task, ZLM_DPAR_UPPER_OBJ_CUT, &upper);
    ZLM_getdouparam(task, ZLM_DPAR_LOWER_OBJ_CUT_FINITE_TRH, &lowtrh);
    ZLM_getdouparam(task, ZLM_DPAR_UPPER_OBJ_CUT_FINITE_TRH, &uptrh);
    lowerfinite = lower > lowtrh;
    upperfinite = upper < uptrh;
  }
};

}  // namespace

double zolmasen_lowerobjcutscaled(zlmtaskt *task, double x)
{
  const Cuts c(task);
  if (x >= 0.0) return c.lowerfinite ? c.lower / x : -HUGE_VAL;
  return c.upperfinite ? c.upper / x : -HUGE_VAL;
}

double zolmasen_upperobjcutscaled(zlmtaskt *task, double x)
{
  const Cuts c(task);
  if (x >= 0.0) return c.upperfinite ? c.upper / x : HUGE_VAL;
  return c.lowerfinite ? c.lower / x : HUGE_VAL;
}

int32_t zolmasen_primalranges(zlmtaskt *task, int32_t numi, const int32_t *subi,
                              const int32_t *marki, int32_t numj, const int32_t *subj,
                              const int32_t *markj, double *leftpricei, double *rightpricei,
                              double *leftrangei, double *rightrangei, double *leftpricej,
                              double *rightpricej, double *leftrangej, double *rightrangej)
{
  const BoundItems cons{numi, subi, marki, leftpricei, rightpricei, leftrangei, rightrangei};
  const BoundItems vars{numj, subj, markj, leftpricej, rightpricej, leftrangej, rightrangej};
  return primalranges(task, cons, vars);
}

ZLMrescodee ZLM_primalsensitivity(ZLMtask_t task, ZLMint32t numi, const ZLMint32t *subi,
                                  const ZLMint32t *marki, ZLMint32t numj, const ZLMint32t *subj,
                                  const ZLMint32t *markj, ZLMrealt *leftpricei,
                                  ZLMrealt *rightpricei, ZLMrealt *leftrangei,
                                  ZLMrealt *rightrangei, ZLMrealt *leftpricej,
                                  ZLMrealt *rightpricej, ZLMrealt *leftrangej,
                                  ZLMrealt *rightrangej)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (numi < 0) numi = 0;
  if (numj < 0) numj = 0;
  if (numi > 0 && (!subi || !marki || !leftpricei || !rightpricei || !leftrangei || !rightrangei))
    return resreport_err_null_pointer(__FILE__, __LINE__, task, "subi");
  if (numj > 0 && (!subj || !markj || !leftpricej || !rightpricej || !leftrangej || !rightrangej))
    return resreport_err_null_pointer(__FILE__, __LINE__, task, "subj");
  int32_t m = 0, n = 0;
  ZLM_getnumcon(task, &m);
  ZLM_getnumvar(task, &n);
  if (const int32_t r = checkindexes(task, numi, subi, m, "subi")) return r;
  if (const int32_t r = checkindexes(task, numj, subj, n, "subj")) return r;
  try {
    std::vector<int32_t> bkc(static_cast<size_t>(m) + 1), bkx(static_cast<size_t>(n) + 1);
    std::vector<double> lo(static_cast<size_t>(std::max(m, n)) + 1), up(lo.size());
    if (m > 0) ZLM_getconboundslice(task, 0, m, bkc.data(), lo.data(), up.data());
    if (n > 0) ZLM_getvarboundslice(task, 0, n, bkx.data(), lo.data(), up.data());
    const std::vector<int32_t> mi = normalizemarks(numi, subi, marki, bkc.data());
    const std::vector<int32_t> mj = normalizemarks(numj, subj, markj, bkx.data());
    int32_t r = zolmalog_logcallbackcode(task, ZLM_CALLBACK_BEGIN_PRIMAL_SENSITIVITY);
    const int32_t optimizer = ipar(task, ZLM_IPAR_OPTIMIZER);
    int32_t solsta = ZLM_SOL_STA_UNKNOWN;
    if (r == 0) {
      ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_FREE_SIMPLEX);
      r = ZLM_getsolsta(task, ZLM_SOL_BAS, &solsta);
      if (r == 0 && solsta != ZLM_SOL_STA_OPTIMAL) {
        r = zolmasen_reoptimize(task);
        if (r == 0) r = ZLM_getsolsta(task, ZLM_SOL_BAS, &solsta);
      }
    }
    if (r == 0 && solsta != ZLM_SOL_STA_OPTIMAL)
      r = resreport_err_sen_solution_status(__FILE__, __LINE__, task, solsta);
    if (r == 0)
      r = zolmasen_primalranges(task, numi, subi, mi.data(), numj, subj, mj.data(), leftpricei,
                                rightpricei, leftrangei, rightrangei, leftpricej, rightpricej,
                                leftrangej, rightrangej);
    ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, optimizer);
    const int32_t end = zolmalog_logcallbackcode(task, ZLM_CALLBACK_END_PRIMAL_SENSITIVITY);
    return r != 0 ? r : end;
  } catch (const std::bad_alloc &) {
    return resreport_err_space(__FILE__, __LINE__, task);
  }
}

ZLMrescodee ZLM_dualsensitivity(ZLMtask_t task, ZLMint32t numj, const ZLMint32t *subj,
                                ZLMrealt *leftpricej, ZLMrealt *rightpricej, ZLMrealt *leftrangej,
                                ZLMrealt *rightrangej)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (numj < 0) numj = 0;
  if (numj > 0 && (!subj || !leftpricej || !rightpricej || !leftrangej || !rightrangej))
    return resreport_err_null_pointer(__FILE__, __LINE__, task, "subj");
  int32_t n = 0;
  ZLM_getnumvar(task, &n);
  if (const int32_t r = checkindexes(task, numj, subj, n, "subj")) return r;
  try {
    int32_t r = zolmalog_logcallbackcode(task, ZLM_CALLBACK_BEGIN_DUAL_SENSITIVITY);
    if (r == 0 && !(zolmadat_islinear(task) && zolmadat_getnumintvar(task) < 1))
      r = resreport_err_sen_unhandled_problem_type(__FILE__, __LINE__, task);
    const int32_t optimizer = ipar(task, ZLM_IPAR_OPTIMIZER);
    const bool remembered = r == 0;
    if (remembered) ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_FREE_SIMPLEX);
    if (r == 0 && zolmasol_getsolsta(task, ZLM_SOL_BAS) != ZLM_SOL_STA_OPTIMAL)
      r = zolmasen_reoptimize(task);
    if (r == 0) {
      const int32_t solsta = zolmasol_getsolsta(task, ZLM_SOL_BAS);
      if (solsta == ZLM_SOL_STA_OPTIMAL)
        r = dualranges(task, numj, subj, leftpricej, rightpricej, leftrangej, rightrangej);
      else
        r = resreport_err_sen_solution_status(__FILE__, __LINE__, task, solsta);
    }
    if (remembered) ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, optimizer);
    const int32_t end = zolmalog_logcallbackcode(task, ZLM_CALLBACK_END_DUAL_SENSITIVITY);
    return r != 0 ? r : end;
  } catch (const std::bad_alloc &) {
    return resreport_err_space(__FILE__, __LINE__, task);
  }
}
