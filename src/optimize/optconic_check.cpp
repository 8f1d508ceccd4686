// Solution checker of the conic front end and the semidefinite violation of
// packed symmetric blocks.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "cpub/bufenv.h"
#include "cpub/sysenv.h"
#include "math/mathenv.h"
#include "optimize/optconic_check.h"
#include "prslv/optdat.h"
#include "zolma.h"

namespace {

// Measures how far a given solution is from feasibility and optimality and prints the findings,
// and separately computes how far packed symmetric blocks are from being positive semidefinite.
// The checker works from the residual A xx - xc to the primal bounds, then forms A'y for the dual
// equations and dual signs, and ends with a summary of the largest violations. A factor tau, 1 for
// solutions and 0 for certificates, scales bounds and costs throughout, so one set of formulas
// serves both. The block routine shares no state with the checker: it tries a Cholesky
// factorization first and computes an eigenvalue where that does not settle the matter.
bool haslower(int32_t bk) { return bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA; }
bool hasupper(int32_t bk) { return bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA; }

bool in(int32_t s, std::initializer_list<int32_t> set)
{
  return std::find(set.begin(), set.end(), s) != set.end();
}

const char *skname(int32_t sk)
{
  switch (sk) {
    case ZLM_SK_UNK: return "UN";
    case ZLM_SK_BAS: return "BS";
    case ZLM_SK_SUPBAS: return "SB";
    case ZLM_SK_LOW: return "LO";
    case ZLM_SK_UPR: return "UP";
    case ZLM_SK_FIX: return "FX";
    case ZLM_SK_INF: return "IF";
    default: return "@@";
  }
}

// "label: index sk: XX sl: <sl> su: <su>".
void printstatus(sysenvt *env, const char *label, uint32_t index, int32_t sk, double sl,
                 double su)
{
  // The empty string argument fills a 14-character blank column between sl and su.
  sysenv_printf(env, "%-8s: %-6u sk: %-2s sl: %-14.6e %-14s su: %-14.6e\n", label, index,
                skname(sk), sl, "", su);
}

// Lets optional arrays be null: a missing cost or dual reads as 0, and a missing status key,
// through keyat, as unknown.
double at(const double *v, int64_t i) { return v ? v[i] : 0.0; }
int32_t keyat(const int32_t *v, int64_t i) { return v ? v[i] : ZLM_SK_UNK; }

double norminf(const double *v, int64_t n)
{
  double m = 0.0;
  for (int64_t i = 0; v && i < n; ++i) m = std::max(m, std::fabs(v[i]));
  return m;
}

}  // namespace

// The tolerances decide which single items are printed; the maxima in the summary are taken before
// or without those tests. Level 2 lists violated items, 6 adds headings, 9 adds complementarity
// for an optimal status, and 10 adds the matrix entries behind a violation. xc and xx are read
// without a null test as soon as there are rows or columns. Unnamed parameters are ignored.
void optconic_checksolution(const char *, sysenvt *env, bufenv *buf, mathenvt *, int32_t pl,
                            double tolp, double, double tolpfeas, double told, double,
                            double toldfeas, double tolcomp, int32_t skmode, int32_t numcon,
                            int32_t numvar, int32_t, const int32_t *, const double *cost,
                            const double *c, const mosmt *, double cfix, const int64_t *ptrb,
                            const int64_t *ptre, const int32_t *sub, const double *val,
                            const mosmt *, const int32_t *bkc, const double *blc,
                            const double *buc, const int32_t *bkx, const double *blx,
                            const double *bux, const afcocot *, int32_t solsta,
                            const int32_t *skc, const int32_t *skx, const double *xc,
                            const double *xx, const double *, const double *y, const double *,
                            const int64_t *, const double *slc, const double *suc,
                            const double *slx, const double *sux, const double *)
{
  // A certificate is a direction, not a point, so it is held against bounds of zero. With blc = 3
  // and xc = 0 the lower violation is 3 for tau = 1 and 0 for tau = 0.
  const double tau = solsta >= ZLM_SOL_STA_PRIM_INFEAS_CER && solsta <= ZLM_SOL_STA_DUAL_ILLPOSED_CER
                         ? 0.0
                         : 1.0;
  const int64_t rn = std::max<int64_t>(numcon, numvar);
  double *r = static_cast<double *>(
      bufenv_alloc(__FILE__, __LINE__, buf, sizeof(double) * static_cast<size_t>(std::max<int64_t>(rn, 1))));
  double *s = static_cast<double *>(
      bufenv_alloc(__FILE__, __LINE__, buf, sizeof(double) * static_cast<size_t>(std::max(numvar, 1))));
  int32_t *len = static_cast<int32_t *>(
      bufenv_alloc(__FILE__, __LINE__, buf, sizeof(int32_t) * static_cast<size_t>(std::max(numvar, 1))));
  // Running out of memory ends the check silently. The release order is the reverse of the
  // allocation order, as at the normal end.
  if (!r || !s || !len) {
    bufenv_free(__FILE__, __LINE__, buf, reinterpret_cast<void **>(&len));
    bufenv_free(__FILE__, __LINE__, buf, reinterpret_cast<void **>(&s));
    bufenv_free(__FILE__, __LINE__, buf, reinterpret_cast<void **>(&r));
    return;
  }
  const bool detail = pl >= 2;
  const bool optimal = solsta == ZLM_SOL_STA_OPTIMAL;
  const bool pfeas = in(solsta, {0, 1, 2, 9});
  // Statuses 6 and 8 are certificates carried by the primal vector, so xx is checked as a ray with
  // tau = 0; 5 and 7 play the same part in the dual set below.
  const bool chkprimal = pfeas || in(solsta, {6, 8});
  const bool dfeas = in(solsta, {0, 1, 3, 4, 5, 7});

  // r = A xx - xc and the primal objective.
  for (int32_t i = 0; i < numcon; ++i) r[i] = -xc[i];
  for (int32_t k = 0; k < numvar; ++k) {
    len[k] = static_cast<int32_t>(ptre[k] - ptrb[k]);
    // A is stored by columns, so the row sums build up across the whole column loop and r is not
    // final until it ends. For xc = 5 and a row 2 xx0 + 3 xx1 at xx = (1, 1), r runs -5, -3, 0.
    for (int64_t e = ptrb[k]; e < ptre[k]; ++e) r[sub[e]] += val[e] * xx[k];
  }
  double pobj = tau * cfix;
  for (int32_t i = 0; i < numcon; ++i) pobj += at(cost, i) * xc[i];
  for (int32_t k = 0; k < numvar; ++k) pobj += c[k] * xx[k];
  double eqicon = 0.0, bip = 0.0;
  for (int32_t i = 0; i < numcon; ++i) eqicon = std::max(eqicon, std::fabs(r[i]));
  if (pl >= 6)
    sysenv_printf(env, "Primal check. pfeas: %d chkprimal: %d chkres: %d solsta: %d (unk=%d)\n",
                  pfeas, chkprimal, chkprimal, solsta, 0);

  if (chkprimal)
    for (int32_t i = 0; i < numcon; ++i) {
      // Positive means the bound is broken, negative is slack: blc = 2 and xc = 1.5 give 0.5.
      // Because bip starts at 0, slack does not lower it. A missing bound gives 0 here, and its
      // stored value is not used.
      const double low = haslower(bkc[i]) ? tau * blc[i] - xc[i] : 0.0;
      const double up = hasupper(bkc[i]) ? xc[i] - tau * buc[i] : 0.0;
      if (haslower(bkc[i])) bip = std::max(bip, low);
      if (hasupper(bkc[i])) bip = std::max(bip, up);
      if (std::fabs(r[i]) > tolpfeas || low > tolp || up > tolp) {
        if (detail) {
          sysenv_printf(env, "Primal viol i: %d in eq: %e\n", i, r[i]);
          sysenv_printf(env, "Primal viol i: %d in low: %e\n", i, std::max(low, 0.0));
          sysenv_printf(env, "Primal viol i: %d in upr: %e\n", i, std::max(up, 0.0));
          optdat_printbound(env, "xc", i, xc[i], bkc[i], blc[i], buc[i]);
        }
        // Finding one row in column storage takes a scan of the whole matrix for each violated
        // row, hence the high print level. The last sum printed is the row's value of A xx.
        if (pl >= 10) {
          double sum = 0.0;
          for (int32_t k = 0; k < numvar; ++k)
            for (int64_t e = ptrb[k]; e < ptre[k]; ++e)
              if (sub[e] == i) {
                sum += val[e] * xx[k];
                sysenv_printf(env, "a[%-5d,%-5d]: %-12.4e  xx: %-12.4e sum: %-24.12e\n", i, k,
                              val[e], xx[k], sum);
              }
        }
      }
      // tau is left out of the products below because it is 1 for an optimal status.
      if (pl >= 9 && optimal) {
        auto lines = [&] {
          optdat_printbound(env, "xc", i, xc[i], bkc[i], blc[i], buc[i]);
          printstatus(env, "sc", i, keyat(skc, i), at(slc, i), at(suc, i));
        };
        // A basic row should carry no dual on either side. Without skc the key reads as unknown
        // and this test is off.
        if (keyat(skc, i) == ZLM_SK_BAS &&
            (std::fabs(at(slc, i)) > told || std::fabs(at(suc, i)) > told)) {
          lines();
          sysenv_printf(env, "Is violating basis complementarity\n");
        }
        // The product of slack and dual should vanish: a slack of 0.5 with slc = 0.001 gives
        // 0.0005. A ranged or fixed row goes through both this test and the upper one, so it can
        // be listed more than once.
        if (haslower(bkc[i]) && slc && std::fabs((xc[i] - blc[i]) * slc[i]) > tolcomp) {
          sysenv_printf(env, "Is violating LO complementarity %e\n",
                        std::fabs((xc[i] - blc[i]) * slc[i]));
          lines();
        }
        if (hasupper(bkc[i]) && suc && std::fabs((buc[i] - xc[i]) * suc[i]) > tolcomp) {
          sysenv_printf(env, "Is violating complementarity UP %e\n",
                        std::fabs((buc[i] - xc[i]) * suc[i]));
          lines();
        }
      }
    }
  for (int32_t k = 0; k < numvar; ++k) {
    if (chkprimal) {
      if (haslower(bkx[k])) {
        const double v = tau * blx[k] - xx[k];
        // The maximum is taken before the tolerance test, so violations too small to be listed
        // still reach the summary.
        bip = std::max(bip, v);
        if (v > tolp && detail) {
          optdat_printbound(env, "blx", k, xx[k], bkx[k], blx[k], bux[k]);
          printstatus(env, "blx", k, keyat(skx, k), at(slx, k), at(sux, k));
        }
      }
      if (hasupper(bkx[k])) {
        const double v = xx[k] - tau * bux[k];
        bip = std::max(bip, v);
        if (v > tolp && detail) optdat_printbound(env, "bux<", k, xx[k], bkx[k], blx[k], bux[k]);
      }
    }
    if (pl >= 9 && optimal) {
      const double lo = haslower(bkx[k]) ? std::fabs((xx[k] - tau * blx[k]) * at(slx, k)) : 0.0;
      const double up = hasupper(bkx[k]) ? std::fabs((tau * bux[k] - xx[k]) * at(sux, k)) : 0.0;
      if (lo > tolcomp || up > tolcomp) {
        optdat_printbound(env, "xx", k, xx[k], bkx[k], blx[k], bux[k]);
        printstatus(env, "sx", k, keyat(skx, k), at(slx, k), at(sux, k));
        sysenv_printf(env, "Is violating complementarity\n");
      }
    }
  }
  const double sdp = 0.0, sdd = 0.0, accp = 0.0, accd = 0.0, eqisd = 0.0;
  sysenv_printf(env, "cfix: %e dobj: %e\n", cfix, tau * cfix);

  // Dual side.
  double dobj = tau * cfix, dcon = 0.0, dvar = 0.0, eqiconD = 0.0, bid = 0.0, eqivar = 0.0;
  // s becomes A'y, one dot product per column; without y it stays zero.
  std::fill(s, s + numvar, 0.0);
  for (int32_t k = 0; y && k < numvar; ++k)
    for (int64_t e = ptrb[k]; e < ptre[k]; ++e) s[k] += val[e] * y[sub[e]];
  // With no rows the loop does not run, so null y, slc and suc are acceptable in that case.
  if (numcon == 0 || (y && slc && suc)) {
    if (pl >= 6) sysenv_printf(env, "Dual check. dfeas: %d toldfeas: %e\n", dfeas, toldfeas);
    for (int32_t i = 0; i < numcon; ++i) {
      // Stationarity in xc, with y as the multiplier of xc = A xx: tau cost + y = slc - suc. With
      // zero cost, y = 2 needs, for example, slc = 2 and suc = 0.
      const double e = std::fabs(tau * at(cost, i) + y[i] - slc[i] + suc[i]);
      // The dual of an existing bound must be nonnegative, and that of a missing bound must be
      // zero. So slc = -0.1 is a violation of 0.1 in both cases, while slc = 0.1 is one only where
      // the row has no lower bound.
      const double b = std::max({haslower(bkc[i]) ? -slc[i] : std::fabs(slc[i]),
                                 hasupper(bkc[i]) ? -suc[i] : std::fabs(suc[i]), 0.0});
      if (dfeas && (b > told || e > toldfeas) && detail) {
        optdat_printbound(env, "con", i, xc[i], bkc[i], blc[i], buc[i]);
        printstatus(env, "sc", i, keyat(skc, i), slc[i], suc[i]);
        sysenv_printf(env, "dual con viol[%d]=%.2e", i, e);
        sysenv_printf(env, " cc=%.2e tau*cci: %.2e y=%.2e\n", at(cost, i), tau * at(cost, i),
                      y[i]);
      }
      eqiconD = std::max(eqiconD, e);
      bid = std::max(bid, b);
      // Bounds that do not exist are skipped, as their stored values carry no meaning. For a
      // certificate cfix drops out through tau, and these bound terms alone form the dual
      // objective.
      if (haslower(bkc[i])) dcon += blc[i] * slc[i];
      if (hasupper(bkc[i])) dcon -= buc[i] * suc[i];
    }
    sysenv_printf(env, "Constraint dobj: %e\n", tau * cfix);
  }
  if (numvar > 0) {
    for (int32_t k = 0; k < numvar; ++k) {
      // slx and sux are indexed directly in this part, so both must be given when there are
      // columns.
      if (haslower(bkx[k])) dvar += blx[k] * slx[k];
      if (hasupper(bkx[k])) dvar -= bux[k] * sux[k];
    }
    dobj += dcon + dvar;
    sysenv_printf(env, "Constraint delta dual obj: %e\n", dcon);
    sysenv_printf(env, "Constraint delta dual obj: %e\n", dvar);
    for (int32_t k = 0; k < numvar; ++k) {
      // Stationarity in xx: tau c - A'y = slx - sux. With c = 3, A'y = 1, slx = 2 and sux = 0 the
      // residual is 0.
      const double e = std::fabs(c[k] * tau - s[k] - slx[k] + sux[k]);
      double b = std::max({haslower(bkx[k]) ? -slx[k] : std::fabs(slx[k]),
                           hasupper(bkx[k]) ? -sux[k] : std::fabs(sux[k]), 0.0});
      // The sign test accepts two positive duals on a ranged column. With status keys in use, the
      // dual of the bound the column does not rest on must vanish as well: slx = 0.3 and sux = 0.1
      // under a lower key give b = 0.1.
      if (skmode && skx) {
        if (skx[k] == ZLM_SK_UPR) b = std::max(b, std::fabs(slx[k]));
        if (skx[k] == ZLM_SK_LOW) b = std::max(b, std::fabs(sux[k]));
      }
      if (dfeas && detail && (b > told || e > toldfeas)) {
        sysenv_printf(env,
                      "%d: DUAL chk tau=%e cx=%-18.12e a'y=%-18.12e eqviol: %.1e bndviol=%-10.1e\n",
                      8538, tau, c[k] * tau, s[k], e, b);
        optdat_printbound(env, "xx", k, xx[k], bkx[k], blx[k], bux[k]);
        printstatus(env, "sx", k, keyat(skx, k), slx[k], sux[k]);
        if (pl >= 10 && y)
          for (int64_t q = ptrb[k]; q < ptre[k]; ++q)
            sysenv_printf(env, "i: %d aij: %e y: %e\n", sub[q], val[q], y[sub[q]]);
      }
      eqivar = std::max(eqivar, e);
      bid = std::max(bid, b);
    }
  }

  if (pl != 0) {
    sysenv_printf(env, "%-16s  %-18s  %-12s  %-12s  %-12s  %-12s  %-12s  %-12s\n", "Problem", "OBJ",
                  "BI", "SD", "ACC", "EQI CON", "EQI VAR", "EQI SD VAR");
    // These are the statuses for which chkprimal holds, so the BI figure in this row was really
    // measured.
    if (in(solsta, {0, 1, 2, 6, 8, 9}))
      sysenv_printf(env, "%-16s  %-18.10e  %-12.2e  %-12.2e  %-12.2e  %-12.2e\n", "primal", pobj,
                    bip, sdp, accp, eqicon);
    if (in(solsta, {0, 1, 3, 5, 7}))
      sysenv_printf(env, "%-16s  %-18.10e  %-12.2e  %-12.2e  %-12.2e  %-12.2e  %-12.2e  %-12.2e\n",
                    "dual", dobj, bid, sdd, accd, eqiconD, eqivar, eqisd);
    if (xc) sysenv_printf(env, "%-16s: %12.6e\n", "||xc||_inf", norminf(xc, numcon));
    if (xx) sysenv_printf(env, "%-16s: %12.6e\n", "||xx||_inf", norminf(xx, numvar));
    if (y) sysenv_printf(env, "%-16s: %12.6e\n", "||y||_inf", norminf(y, numcon));
    sysenv_printf(env, "%-16s: %12.6e\n", "||slx||_inf", norminf(slx, numvar));
    sysenv_printf(env, "%-16s: %12.6e\n", "||sux||_inf", norminf(sux, numvar));
    int32_t nbas = 0, nsup = 0, nunk = 0;
    for (int32_t i = 0; skc && i < numcon; ++i) {
      nbas += skc[i] == ZLM_SK_BAS;
      // A free row has no bound to rest on, so a superbasic key there is not counted; columns are
      // treated alike. Missing key arrays leave the counts at 0.
      nsup += skc[i] == ZLM_SK_SUPBAS && bkc[i] != ZLM_BK_FR;
      nunk += skc[i] == ZLM_SK_UNK;
    }
    for (int32_t k = 0; skx && k < numvar; ++k) {
      nbas += skx[k] == ZLM_SK_BAS;
      nsup += skx[k] == ZLM_SK_SUPBAS && bkx[k] != ZLM_BK_FR;
      nunk += skx[k] == ZLM_SK_UNK;
    }
    sysenv_printf(env, "%-10s: %-6d  %-10s: %-6d  %-10s: %-6d  %-10s: %-6d\n", "Num. con.", numcon,
                  "Num. bas.", nbas, "Num. sup. bas.", nsup, "Num. unk.", nunk);
  }
  bufenv_free(__FILE__, __LINE__, buf, reinterpret_cast<void **>(&len));
  bufenv_free(__FILE__, __LINE__, buf, reinterpret_cast<void **>(&s));
  bufenv_free(__FILE__, __LINE__, buf, reinterpret_cast<void **>(&r));
}

void optconic_checklinearsolution(sysenvt *env, bufenv *buf, mathenvt *menv, int32_t printlevel,
                                  double tolp, double tolpfeas, double told, double toldfeas,
                                  double tolcomp, int32_t skmode, int32_t numcon, int32_t numvar,
                                  const double *cost, const double *c, double cfix,
                                  const int64_t *ptrb, const int64_t *ptre, const int32_t *sub,
                                  const double *val, const int32_t *bkc, const double *blc,
                                  const double *buc, const int32_t *bkx, const double *blx,
                                  const double *bux, int32_t solsta, const int32_t *skc,
                                  const int32_t *skx, const double *xc, const double *xx,
                                  const double *y, const double *slc, const double *suc,
                                  const double *slx, const double *sux)
{
  // tolp and told are passed twice to fill the print tolerances, which the checker ignores; the
  // semidefinite and cone arguments are zero or null.
  optconic_checksolution(nullptr, env, buf, menv, printlevel, tolp, tolp, tolpfeas, told, told,
                         toldfeas, tolcomp, skmode, numcon, numvar, 0, nullptr, cost, c, nullptr,
                         cfix, ptrb, ptre, sub, val, nullptr, bkc, blc, buc, bkx, blx, bux,
                         nullptr, solsta, skc, skx, xc, xx, nullptr, y, nullptr, nullptr, slc, suc,
                         slx, sux, nullptr);
}

int32_t optconic_psdviolation(sysenvt *, bufenv *buf, mathenvt *menv, const int32_t *dims,
                              double s, const double *packed, int32_t count, const int32_t *list,
                              double *out)
{
  int32_t dmax = 0;
  // The largest listed dimension sizes one work matrix that is reused for the blocks in turn.
  for (int32_t i = 0; i < count; ++i) dmax = std::max(dmax, dims[list ? list[i] : i]);
  if (count <= 0 || dmax <= 0) {
    // A negative count is treated as an empty list, while blocks of dimension 0 report no
    // violation.
    std::fill(out, out + std::max(count, 0), 0.0);
    return 0;
  }
  const int32_t ldmax = menv->k.padld(menv, dmax);
  double *A = static_cast<double *>(bufenv_alloc(
      __FILE__, __LINE__, buf, sizeof(double) * (static_cast<size_t>(dmax) * ldmax + 64)));
  if (!A) return 1;
  int32_t result = 0;
  const double *p = packed;
  for (int32_t i = 0; i < count && result == 0; ++i) {
    const int32_t d = dims[list ? list[i] : i];
    const int32_t ld = menv->k.padld(menv, d);
    auto unpack = [&] {
      // The packed lower triangle runs down its columns: for d = 3, q = 0 to 5 are (0,0), (1,0),
      // (2,0), (1,1), (2,1), (2,2). Both triangles are filled, and a negative s tests the negated
      // block.
      for (int32_t j = 0, q = 0; j < d; ++j)
        for (int32_t r = j; r < d; ++r, ++q) {
          A[r + static_cast<int64_t>(j) * ld] = s * p[q];
          A[j + static_cast<int64_t>(r) * ld] = s * p[q];
        }
    };
    int32_t status = 0;
    menv->k.statusinit(menv, 0, &status);
    out[i] = 0.0;
    bool definite = false;
    // A Cholesky factorization that succeeds proves the block positive definite, so its violation
    // is 0 and the costlier eigenvalue is skipped. Blocks of dimension 1 and 2 go straight to the
    // eigenvalue.
    if (d >= 3) {
      unpack();
      menv->k.potrf(menv, MATHENV_LOWER, d, A, ld, &status);
      const int32_t st = menv->k.statustake(menv, &status);
      // Lack of memory is the one failure that counts here; another nonzero status just means that
      // definiteness was not shown.
      if (st == MATHENV_ERR_SPACE) result = 1;
      definite = st == 0;
    }
    if (result == 0 && !definite && d > 0) {
      // The factorization worked in place and overwrote A, so the block is unpacked again.
      unpack();
      double lmin = 0.0;
      menv->k.mineig(menv, MATHENV_LOWER, &lmin, d, A, ld, &status);
      const int32_t st = menv->k.statustake(menv, &status);
      if (st == MATHENV_ERR_SPACE)
        result = 1;
      else if (st != 0)
        result = 12;
      else
        out[i] = std::max(0.0, -lmin);
    }
    // Moves to the next packed block, 6 entries on for d = 3. It follows list order, so a block
    // listed twice must also be stored twice.
    p += static_cast<int64_t>(d) * (d + 1) / 2;
  }
  // Errors end the loop through result instead of returning, so the work matrix is released here
  // on success and failure alike. After an error the entries of out for later blocks are left
  // unwritten.
  bufenv_free(__FILE__, __LINE__, buf, reinterpret_cast<void **>(&A));
  return result;
}
