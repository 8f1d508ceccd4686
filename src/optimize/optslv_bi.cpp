// Basis identification of the deprecated interior-point path (see
// optslv.h): the interior solution of the homogeneous solve, still on the
// record's standard form A′x′ = b, becomes a basic solution of that form.
//
// The form is scaled by powers of two (rows by the root of their largest
// entry, then columns by the root of theirs, upper-bounded columns also by
// their bound's size), so that scaling and unscaling change no mantissa
// bits. A column with one entry stands in for its row's slack: its cost is
// moved into the row's dual (the crash), and the purification runs on the
// form without those columns, each of their rows bounded by the column's
// bounds through its entry (its logical is the column). A dual
// infeasibility gets a second run with both phases when the first finds no
// ray. The purification judges primal feasibility in the record's units
// (its unit factors): a basis within tolx on the scaled form only goes on
// to the clean phase.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "optimize/optdat.h"
#include "optimize/optslv.h"

namespace {

enum : int32_t { BK_LO = 0, BK_FR = 3, BK_RA = 4 };
enum : int32_t { SK_BS = 1, SK_SB = 2, SK_LO = 3, SK_UP = 4 };

constexpr double kInf = 1e30;

// 1 / 2^⌈log₂ g⌉, exact.
double invpow2(double g) { return std::ldexp(1.0, -static_cast<int>(std::ceil(std::log2(g)))); }

// The column factor for the magnitude e: 1 for a negligible one, else the
// power of two that brings e near 1.
double colfactor(double e)
{
  if (e <= 1e-12) return 1.0;
  if (e >= 1.0) return invpow2(e);
  return std::ldexp(1.0, static_cast<int>(std::ceil(-std::log2(e))));
}

// The purification's progress context.
struct bicontext {
  optslv_biprogressfunc progress;
  void *handle;
  int32_t dualform;
};

}  // namespace

int32_t optslv_bi_relay(void *context, int32_t code, const purif_info *info)
{
  auto *ctx = static_cast<bicontext *>(context);
  if (!ctx || code == 9 || code == 27 || !ctx->progress) return 0;
  return ctx->progress(ctx->handle, code, info, ctx->dualform);
}

int32_t optslv_basisident(sysenvt *env, const optslvsettingst *sett, int32_t prosta, optdatt *od,
                          std::vector<int32_t> *rowlist, purif_info *biinfo,
                          optslv_biprogressfunc progress, void *handle)
{
  *biinfo = purif_info{};
  rowlist->clear();
  bicontext ctx{progress, handle, od->dualform};
  if (progress) {
    const int32_t t = optdef_mapcallbackret(env, progress(handle, 9, biinfo, od->dualform));
    if (t != 0) return t;
  }
  purif_settings param;
  optslv_purifsettings(sett, &param);
  param.objsign = od->dualform ? -1.0 : 1.0;
  switch (prosta) {
  case 0:
  case 1: param.mode = 0; break;
  case 5:
  case 6: param.mode = 1; break;
  case 4: param.mode = 2; break;
  default: sysenv_fatal(env, __FILE__, __LINE__, "problem status %d", prosta);
  }
  const int32_t m = od->mc, n = od->nc;
  int32_t term = 0;
  try {
    // Row factors, then column factors over the row-scaled entries.
    std::vector<double> rowmax(m, 0.0), colmax(n, 0.0), t(m), v(n);
    for (int32_t q = 0; q < n; ++q)
      for (int64_t e = od->acbegin[q]; e < od->acbegin[q + 1]; ++e)
        rowmax[od->acindex[e]] = std::max(rowmax[od->acindex[e]], std::fabs(od->acvalue[e]));
    for (int32_t i = 0; i < m; ++i) t[i] = invpow2(std::sqrt(std::max(1.0, rowmax[i])));
    for (int32_t q = 0; q < n; ++q) {
      for (int64_t e = od->acbegin[q]; e < od->acbegin[q + 1]; ++e)
        colmax[q] = std::max(colmax[q], std::fabs(od->acvalue[e]) * t[od->acindex[e]]);
      v[q] = colfactor(std::sqrt(colmax[q]));
    }
    // An upper-bounded column whose bound is large against the primal
    // tolerance's root is scaled by its bound instead: the scaled bound
    // then stays near that root. A bound so large that its magnitude
    // counts as negligible (e at most 1e-12, factor 1) keeps the column's
    // own factor: with 1 the column kept its entries of 5e-9 beside its
    // bound of 2.4e9, its reduced cost of -4.1e-9 passed the dual
    // tolerance of the scaled form, and the basis left it at its lower
    // bound, the objective 0.7% above the optimum.
    const double rtolx = std::sqrt(sett->bitolx);
    for (int32_t k = 0; k < od->nu; ++k) {
      const int32_t q = od->vlist[od->nlow - od->nu + k];
      if (od->uc[k] == 0.0) continue;
      const double e = rtolx / od->uc[k];
      if (rtolx >= std::sqrt(colmax[q]) && e < 1.0 && e > 1e-12) v[q] = colfactor(e);
    }
    // Bounds and statuses of the standard form. On the primal form a column
    // is at a bound when its distance to it is at most the bound's dual
    // (complementarity), as on the problem itself: the iteration's own
    // guesses (the interior solution's statuses) leave crash bases far from
    // feasible there (pilot87: 181 rows violated by up to 6e3 after the
    // phases, none by complementarity; clean-up 202 exchanges instead of
    // 503, greenbea 1525 instead of over 2392). On the dual form the
    // guesses give the shorter clean-ups (25fv47 0 instead of 21, perold 0
    // instead of 32, pilot87 8 instead of 21).
    const bool guessed = od->dualform != 0;
    const auto atlower = [&](int32_t q) {
      return guessed ? od->sk[q] == SK_LO : od->x[q] <= od->s[q];
    };
    const auto atupper = [&](int32_t k) {
      return guessed ? od->sku[k] == SK_LO : od->xu[k] <= od->su[k];
    };
    std::vector<int32_t> bkx(n, BK_LO), skx(n, SK_SB);
    std::vector<double> blx(n, 0.0), bux(n, kInf), bw1(n, 0.0), bw2(n, 0.0);
    const int32_t nlowonly = od->nlow - od->nu;
    for (int32_t k = 0; k < nlowonly; ++k) {
      const int32_t q = od->vlist[k];
      bw1[q] = od->s[q];
      skx[q] = atlower(q) ? SK_LO : SK_SB;
    }
    for (int32_t k = 0; k < od->nu; ++k) {
      const int32_t q = od->vlist[nlowonly + k];
      bkx[q] = BK_RA;
      bux[q] = od->uc[k];
      bw1[q] = od->s[q];
      bw2[q] = od->su[k];
      const bool lo = atlower(q), up = atupper(k);
      if ((od->sk[q] != SK_LO && od->sk[q] != SK_SB) ||
          (od->sku[k] != SK_LO && od->sku[k] != SK_SB))
        sysenv_fatal(env, __FILE__, __LINE__, "%s", "Impossible sk");
      if (lo && up) {
        if (bw1[q] >= bw2[q]) {
          skx[q] = SK_LO;
          bw1[q] -= bw2[q];
          bw2[q] = 0.0;
        } else {
          skx[q] = SK_UP;
          bw2[q] -= bw1[q];
          bw1[q] = 0.0;
        }
      } else {
        skx[q] = lo ? SK_LO : up ? SK_UP : SK_SB;
      }
    }
    for (int32_t k = 0; k < od->nfree; ++k) {
      const int32_t q = od->vlist[od->nlow + k];
      bkx[q] = BK_FR;
      blx[q] = -kInf;
      skx[q] = SK_SB;
    }
    // The scaled form.
    std::vector<double> b(m), y(m), c(n), x(n), value(od->acvalue.size());
    for (int32_t i = 0; i < m; ++i) {
      b[i] = od->bc[i] * t[i];
      y[i] = od->y[i] / t[i];
    }
    std::vector<int32_t> count(m, 0), single(m, n);
    for (int32_t q = 0; q < n; ++q) {
      c[q] = od->cc0[q] * v[q];
      if (bkx[q] == BK_RA) bux[q] /= v[q];
      x[q] = od->x[q] / v[q];
      bw1[q] *= v[q];
      bw2[q] *= v[q];
      for (int64_t e = od->acbegin[q]; e < od->acbegin[q + 1]; ++e)
        value[e] = od->acvalue[e] * v[q] * t[od->acindex[e]];
    }
    // The crash: per row, the column with one entry there of the smallest
    // cost ratio takes the row's part of the costs.
    std::vector<double> w(m, 0.0), ratio(m, kInf), yshift(y), cshift(c);
    std::vector<int64_t> entry(m, -1);
    for (int32_t q = 0; q < n; ++q) {
      if (od->acbegin[q + 1] - od->acbegin[q] != 1) continue;
      const int64_t e = od->acbegin[q];
      const int32_t i = od->acindex[e];
      if (value[e] == 0.0) continue;
      const double r = std::fabs(c[q] / value[e]);
      if (r < ratio[i]) {
        ratio[i] = r;
        single[i] = q;
        entry[i] = e;
      }
    }
    // Rows by entries, for the shift of the costs.
    std::vector<int64_t> rbeg(m + 1, 0);
    for (int64_t e = 0; e < od->acbegin[n]; ++e) ++rbeg[od->acindex[e] + 1];
    for (int32_t i = 0; i < m; ++i) rbeg[i + 1] += rbeg[i];
    std::vector<int32_t> rcol(od->acbegin[n]);
    std::vector<double> rval(od->acbegin[n]);
    {
      std::vector<int64_t> at(rbeg.begin(), rbeg.end() - 1);
      for (int32_t q = 0; q < n; ++q)
        for (int64_t e = od->acbegin[q]; e < od->acbegin[q + 1]; ++e) {
          const int64_t p = at[od->acindex[e]]++;
          rcol[p] = q;
          rval[p] = value[e];
        }
    }
    double cfixshift = od->cfixc;
    for (int32_t i = 0; i < m; ++i) {
      if (single[i] == n) continue;
      const int32_t j = single[i];
      w[i] = cshift[j] / value[entry[i]];
      yshift[i] -= w[i];
      for (int64_t p = rbeg[i]; p < rbeg[i + 1]; ++p) cshift[rcol[p]] -= w[i] * rval[p];
      cshift[j] = 0.0;
      cfixshift += w[i] * b[i];
    }
    // The purification runs on the form without the crash columns: the row
    // of such a column takes the column's bounds through its entry, and its
    // logical stands in for the column (the column's shifted cost is zero).
    // A row keeps a fixed right-hand side otherwise, and so does the row of
    // a free column, which stays in the form with its shifted cost: its row
    // would be free, and a free logical nonbasic at zero is a basic item to
    // the purification while the column it stands for sits at b/a (an
    // equation's multiplier of the dual form came back nonbasic at 68.57,
    // and its row basic with that dual). The shift stays in the duals.
    for (int32_t i = 0; i < m; ++i)
      if (single[i] != n && bkx[single[i]] == BK_FR) single[i] = n;
    std::vector<int32_t> kept;
    kept.reserve(n);
    std::vector<char> crashcol(n, 0);
    for (int32_t i = 0; i < m; ++i)
      if (single[i] != n) crashcol[single[i]] = 1;
    for (int32_t q = 0; q < n; ++q)
      if (!crashcol[q]) kept.push_back(q);
    const int32_t nk = static_cast<int32_t>(kept.size());
    std::vector<int64_t> kbegin(nk + 1, 0), kends(nk);
    std::vector<int32_t> kindex;
    std::vector<double> kvalue, kc(nk), kx(nk), kblx(nk), kbux(nk);
    std::vector<int32_t> kbkx(nk), kskx(nk);
    kindex.reserve(od->acbegin[n] + 1);
    kvalue.reserve(od->acbegin[n] + 1);
    for (int32_t k = 0; k < nk; ++k) {
      const int32_t q = kept[k];
      for (int64_t e = od->acbegin[q]; e < od->acbegin[q + 1]; ++e) {
        kindex.push_back(od->acindex[e]);
        kvalue.push_back(value[e]);
      }
      kends[k] = static_cast<int64_t>(kindex.size());
      kbegin[k + 1] = kends[k];
      kc[k] = cshift[q];
      kx[k] = x[q];
      kblx[k] = blx[q];
      kbux[k] = bux[q];
      kbkx[k] = bkx[q];
      kskx[k] = skx[q];
    }
    kindex.push_back(0);
    kvalue.push_back(0.0);
    std::vector<int32_t> rbkc(m, PURIF_BK_FX), iskc(m, PURIF_SK_FX);
    std::vector<double> rblc(b), rbuc(b);
    for (int32_t i = 0; i < m; ++i) {
      if (single[i] == n) continue;
      const int32_t j = single[i];
      const double a = value[entry[i]];
      const bool haslo = bkx[j] != BK_FR, hasup = bkx[j] == BK_RA;
      // The row's activity without the column is b − a·xⱼ.
      const double atlo = b[i] - a * blx[j], atup = b[i] - a * bux[j];
      const bool rowlo = a > 0.0 ? hasup : haslo, rowup = a > 0.0 ? haslo : hasup;
      rblc[i] = rowlo ? (a > 0.0 ? atup : atlo) : -kInf;
      rbuc[i] = rowup ? (a > 0.0 ? atlo : atup) : kInf;
      rbkc[i] = rowlo && rowup ? PURIF_BK_RA
                : rowlo        ? PURIF_BK_LO
                : rowup        ? PURIF_BK_UP
                               : PURIF_BK_FR;
      // The column at its lower bound puts the row at its upper one when
      // the entry is positive.
      const bool flip = a > 0.0;
      iskc[i] = skx[j] == SK_LO   ? (flip ? PURIF_SK_UP : PURIF_SK_LO)
                : skx[j] == SK_UP ? (flip ? PURIF_SK_LO : PURIF_SK_UP)
                                  : PURIF_SK_SB;
    }
    spmatt *A = spmat_createover(env, nullptr, std::max(nk, 1), std::max(m, 1), nk, m, 0,
                                 static_cast<int64_t>(kindex.size()), kbegin.data(), kends.data(),
                                 kindex.data(), kvalue.data());
    if (!A) return 1;
    std::vector<purif_basisentry> basis(m);
    std::vector<int32_t> rskc(m), rskx(nk);
    std::vector<double> xc(m), xx(nk), xb(m), by(m), slc(m), suc(m), slx(nk), sux(nk);
    purif_result res{basis.data(), rskc.data(), rskx.data(), xc.data(),  xx.data(), xb.data(),
                     by.data(),    slc.data(),  suc.data(),  slx.data(), sux.data()};
    // The record's units: a column's value times its factor; a row's
    // activity over its factor, or for a crash row, whose activity's
    // violation or residual its column takes up at the way back, that of
    // the column through its entry.
    std::vector<double> rowunit(m), colunit(nk);
    for (int32_t i = 0; i < m; ++i)
      rowunit[i] = single[i] == n ? 1.0 / t[i] : v[single[i]] / std::fabs(value[entry[i]]);
    for (int32_t k = 0; k < nk; ++k) colunit[k] = v[kept[k]];
    purif_problem prob{m,           nk,          kc.data(),   cfixshift,   A,          rbkc.data(),
                       rblc.data(), rbuc.data(), kbkx.data(), kblx.data(), kbux.data()};
    prob.rowunit = rowunit.data();
    prob.colunit = colunit.data();
    const purif_interior in{iskc.data(), kskx.data(), kx.data(), yshift.data()};
    purif_optimize(env, &param, &prob, &in, &res, biinfo, &ctx, optslv_bi_relay);
    term = biinfo->termcode;
    // The duals of a certificate are a ray: the crash's shift stays out.
    double h = 1.0;
    if (prosta == 4 || prosta == 6) h = 0.0;
    if (prosta == 5) {
      h = 0.0;
      if (biinfo->prosta != 5 && !optslv_endsrun(term)) {
        // No ray from the primal phase: both phases from the same start,
        // also when its clean phase ended at the iteration limit or in
        // numerical trouble.
        param.mode = 0;
        purif_optimize(env, &param, &prob, &in, &res, biinfo, &ctx, optslv_bi_relay);
        term = biinfo->termcode;
        h = 1.0;
      }
    }
    // So are the duals of a Farkas vector that the clean phase of an
    // optimization found (a stalled point, whose iteration could not move
    // along the difference of two parallel equality rows 2 apart): the
    // vector proves nothing about the costs.
    if (biinfo->solsta == 5 || biinfo->solsta == 6) h = 0.0;
    spmat_destroy(&A);
    const bool ray = biinfo->solsta == 6;
    if (term >= 40) term = 7;
    optslv_checkterm(env, term);
    // Back to the record's form: the crash's shift into the duals, the
    // factors undone, a crash row's logical exchanged for its column.
    od->bsk.assign(n, 0);
    od->bx.assign(n, 0.0);
    od->by.assign(m, 0.0);
    od->bw1.assign(n, 0.0);
    od->bw2.assign(n, 0.0);
    for (int32_t i = 0; i < m; ++i) {
      by[i] += h * w[i];
      od->by[i] = by[i] * t[i];
    }
    for (int32_t k = 0; k < nk; ++k) {
      const int32_t q = kept[k];
      od->bsk[q] = rskx[k];
      od->bx[q] = xx[k] * v[q];
      od->bw1[q] = slx[k] / v[q];
      od->bw2[q] = sux[k] / v[q];
    }
    for (int32_t i = 0; i < m; ++i) {
      if (single[i] == n) {
        if (rskc[i] == SK_BS) rowlist->push_back(i);
        continue;
      }
      const int32_t j = single[i];
      const double a = value[entry[i]];
      const bool flip = a > 0.0;
      const int32_t sk = rskc[i];
      od->bsk[j] = sk == PURIF_SK_LO   ? (flip ? SK_UP : SK_LO)
                   : sk == PURIF_SK_UP ? (flip ? SK_LO : SK_UP)
                   : sk == PURIF_SK_FX ? SK_LO
                                       : sk;
      // A ray's bounds and right-hand sides are zero.
      const double g = ray ? 0.0 : 1.0;
      double xj = (g * b[i] - xc[i]) / a;
      if (od->bsk[j] == SK_LO) xj = g * blx[j];
      if (od->bsk[j] == SK_UP) xj = g * bux[j];
      od->bx[j] = xj * v[j];
      // The column's bound duals are the row's, through its entry.
      const double l = flip ? suc[i] : slc[i], u = flip ? slc[i] : suc[i];
      od->bw1[j] = std::fabs(a) * l / v[j];
      od->bw2[j] = std::fabs(a) * u / v[j];
    }
    // A Farkas vector proves infeasibility with each nonbasic column of
    // two bounds at the one whose dual it uses. The purification's test of
    // infeasibility lets such a column range over both of its bounds, so
    // that the vector may use the upper one of a column whose status says
    // LO; the bound duals follow the vector's signs, but the restore takes
    // them from the statuses (a column at LO with an upper dual of 0.042
    // gave its lower bound a negative dual, and the basic certificate was
    // refused).
    if (biinfo->solsta == 5)
      for (int32_t q = 0; q < n; ++q) {
        if (bkx[q] != BK_RA || (od->bsk[q] != SK_LO && od->bsk[q] != SK_UP)) continue;
        if (od->bw2[q] > od->bw1[q]) od->bsk[q] = SK_UP;
        if (od->bw1[q] > od->bw2[q]) od->bsk[q] = SK_LO;
      }
  } catch (const std::bad_alloc &) {
    term = 1;
  }
  if (progress) {
    const int32_t r = optdef_mapcallbackret(env, progress(handle, 27, biinfo, od->dualform));
    if (term == 0) term = r;
  }
  return term;
}
