// The LP optimizer data of the deprecated interior-point path (see optdat.h).
#include "optimize/optdat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"

namespace {

enum : int32_t { BK_LO = 0, BK_UP = 1, BK_FX = 2, BK_FR = 3, BK_RA = 4 };
enum : int32_t { SK_UN = 0, SK_BS = 1, SK_SB = 2, SK_LO = 3, SK_UP = 4, SK_FX = 5, SK_IF = 6 };

constexpr double kDualTol = 1e-8;

double rowcost(const optlpt *lp, int32_t i) { return lp->cc ? lp->cc[i] : 0.0; }

bool haslower(int32_t bk) { return bk == BK_LO || bk == BK_FX || bk == BK_RA; }
bool hasupper(int32_t bk) { return bk == BK_UP || bk == BK_FX || bk == BK_RA; }

// A column that is flipped in the primal form: x = shift − x′.
bool flipped(int32_t bk, double bl, double bu)
{
  return bk == BK_UP || (bk == BK_RA && std::fabs(bl) > std::fabs(bu));
}

// 0 for a record holding a certificate (bounds and costs vanish), else 1.
double infeasfactor(int32_t prosta)
{
  return prosta == 4 || prosta == 5 || prosta == 6 ? 0.0 : 1.0;
}

template <class F>
void forcolumn(const spmatt *A, int32_t j, F f)
{
  for (int64_t e = A->begin[j]; e < A->end[j]; ++e) f(A->index[e], A->value[e]);
}

// a_jᵀy for column j of the LP.
double coldot(const optlpt *lp, int32_t j, const double *y)
{
  double t = 0.0;
  forcolumn(lp->A, j, [&](int32_t i, double a) { t += a * y[i]; });
  return t;
}

// The status key a certificate gives an item from its bound key.
int32_t keystatus(int32_t bk, bool column)
{
  switch (bk) {
  case BK_LO: return SK_LO;
  case BK_UP: return SK_UP;
  case BK_FX: return column ? SK_FX : SK_LO;
  case BK_FR: return SK_SB;
  case BK_RA: return SK_LO;
  default: return SK_SB;
  }
}

// The warning of a basic record of the dual form whose number of basic
// entries is not the number of rows (its text as one piece, so that a
// search for it finds it).
constexpr const char *kWrongBasicCount =
    "Incorrect number of basis variables. Got %d but expected %d prosta: %d solsta: %d\n";

[[noreturn]] void fail(const optlpt *lp, int line, const char *message)
{
  sysenv_fatal(lp->env, __FILE__, line, "%s", message);
}

// The bound row i sits at by its status key (lower or fixed, upper); any
// other key there is an internal fault.
double rowboundbystatus(const optlpt *lp, const optitrsolt *sol, int32_t i, int line,
                        const char *message = "Unexpected status key")
{
  if (sol->skc[i] == SK_LO || sol->skc[i] == SK_FX) return lp->blc[i];
  if (sol->skc[i] != SK_UP) fail(lp, line, message);
  return lp->buc[i];
}

// The compressed primal form into od (the analysis ran before).
int32_t primalform(const optlpt *lp, optitrsolt *sol, optdatt *od)
{
  const int32_t m = lp->m, n = lp->n;
  int32_t mc = 0, nslack = 0, nrarow = 0;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t bk = lp->bkc[i];
    if (bk == BK_FR) {
      sol->y[i] = -rowcost(lp, i);
      sol->skc[i] = SK_SB;
      continue;
    }
    ++mc;
    if (bk == BK_FX) {
      sol->xc[i] = lp->blc[i];
      sol->skc[i] = SK_FX;
    }
    if (bk == BK_LO || bk == BK_UP || bk == BK_RA) ++nslack;
    if (bk == BK_RA) ++nrarow;
  }
  int32_t nkept = 0, nbounded = 0, nracol = 0, nfree = 0;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t bk = lp->bkx[j];
    if (bk == BK_FX) {
      sol->xx[j] = lp->blx[j];
      sol->skx[j] = SK_FX;
      continue;
    }
    ++nkept;
    if (bk == BK_LO || bk == BK_UP || bk == BK_RA)
      ++nbounded;
    else
      ++nfree;
    if (bk == BK_RA) ++nracol;
  }
  const int32_t nc = nkept + nslack;
  od->dualform = 0;
  od->mc = mc;
  od->nc = nc;
  od->nkept = nkept;
  od->nlow = nslack + nbounded;
  od->nu = nrarow + nracol;
  od->nfree = nfree;
  od->cfixc = lp->cfix;
  od->vlist.assign(nc, 0);
  od->sk.assign(nc, 0);
  od->sku.assign(od->nu, 0);
  od->cc0.assign(nc, 0.0);
  od->bc.assign(mc, 0.0);
  od->uc.assign(od->nu, 0.0);

  // Row map: kept rows in order, then the free rows (those with a cost
  // upwards, the others downwards from m).
  int32_t r = 0;
  for (int32_t i = 0; i < m; ++i)
    if (lp->bkc[i] != BK_FR) od->rowmap[i] = r++;
  if (r != mc) fail(lp, __LINE__, "");
  int32_t up = mc, down = m;
  for (int32_t i = 0; i < m; ++i)
    if (lp->bkc[i] == BK_FR) od->rowmap[i] = rowcost(lp, i) != 0.0 ? up++ : --down;
  if (up != down) fail(lp, __LINE__, "ta!=ti");
  for (int32_t i = 0; i < m; ++i) od->rowinv[od->rowmap[i]] = i;
  int32_t kept = 0, removed = nkept;
  for (int32_t j = 0; j < n; ++j) od->colmap[j] = lp->bkx[j] == BK_FX ? removed++ : kept++;
  for (int32_t j = 0; j < n; ++j) od->colinv[od->colmap[j]] = j;

  // Columns: shifts, costs, right-hand side and the compressed entries.
  int32_t nlowonly = 0, ndouble = 0, nfr = 0;
  const int32_t lowbase = 0, doublebase = od->nlow - od->nu, freebase = od->nlow;
  od->acbegin.assign(nc + 1, 0);
  od->acindex.clear();
  od->acvalue.clear();
  for (int32_t j = 0; j < n; ++j) {
    const int32_t bk = lp->bkx[j];
    const double bl = lp->blx[j], bu = lp->bux[j], cj = lp->c[j];
    const int32_t q = od->colmap[j];
    const bool keep = bk != BK_FX;
    const bool flip = flipped(bk, bl, bu);
    double D = 0.0;
    switch (bk) {
    case BK_LO:
      D = bl;
      od->vlist[lowbase + nlowonly++] = q;
      break;
    case BK_UP:
      D = bu;
      od->vlist[lowbase + nlowonly++] = q;
      break;
    case BK_FX:
      D = bl;
      sol->skx[j] = SK_FX;
      break;
    case BK_RA:
      D = flip ? bu : bl;
      od->uc[ndouble] = bu - bl;
      od->vlist[doublebase + ndouble++] = q;
      break;
    default:
      D = 0.0;
      od->vlist[freebase + nfr++] = q;
      break;
    }
    od->cfixc += cj * D;
    if (keep) od->cc0[q] += cj;
    sol->xx[j] = D;
    if (keep) od->acbegin[q] = static_cast<int64_t>(od->acindex.size());
    forcolumn(lp->A, j, [&](int32_t i, double a) {
      if (lp->bkc[i] == BK_FR) {
        od->cfixc += rowcost(lp, i) * a * D;
        if (keep) od->cc0[q] += a * rowcost(lp, i);
        return;
      }
      od->bc[od->rowmap[i]] -= a * D;
      if (keep && a != 0.0) {
        od->acindex.push_back(od->rowmap[i]);
        od->acvalue.push_back(flip ? -a : a);
      }
    });
    if (keep && flip) od->cc0[q] = -od->cc0[q];
  }
  // Slack columns, one per inequality row: a_i x − s = blc (w = −1) or
  // a_i x + s = buc (w = +1).
  int32_t X = nkept;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t bk = lp->bkc[i];
    if (bk == BK_FR) continue;
    if (bk > BK_RA) fail(lp, __LINE__, "Unknown row bound key");
    const double bl = lp->blc[i], bu = lp->buc[i], cci = rowcost(lp, i);
    double C = bl, w = -1.0;
    if (bk == BK_UP || (bk == BK_RA && std::fabs(bu) < std::fabs(bl))) {
      C = -bu;
      w = 1.0;
    }
    const int32_t rr = od->rowmap[i];
    od->cfixc += cci * (-w) * C;
    od->bc[rr] += C * (-w);
    if (bk == BK_FX) continue;
    if (bk == BK_RA) {
      od->uc[ndouble] = bu - bl;
      od->vlist[doublebase + ndouble++] = X;
    } else {
      od->vlist[lowbase + nlowonly++] = X;
    }
    od->cc0[X] = -w * cci;
    od->acbegin[X] = static_cast<int64_t>(od->acindex.size());
    od->acindex.push_back(rr);
    od->acvalue.push_back(w);
    ++X;
  }
  od->acbegin[nc] = static_cast<int64_t>(od->acindex.size());
  if (X != nc || nlowonly != od->nlow - od->nu || ndouble != od->nu || nfr != od->nfree)
    fail(lp, __LINE__, "Counting error");
  return 0;
}

// ---- The dual form ------------------------------------------------------

// What the analysis hands to the construction of the dual form: the code
// of a missing owner, the reference value of each dual row, and the counts
// of dual rows, dual columns from rows, ranged rows and column bounds.
struct analysis {
  int32_t none = 0;          // m + n: no owner
  std::vector<double> beta;  // reference value per dual row
  int32_t ndrow = 0, ndcol = 0, nrange = 0, nbound = 0;
};

bool fixeddual(const optdatt *od, int32_t i, int32_t none)
{
  return od->lref[i] != none && od->lref[i] == od->uref[i];
}

double reference(int32_t bk, double bl, double bu)
{
  switch (bk) {
  case BK_LO: return bl;
  case BK_UP: return bu;
  case BK_FX:
  case BK_RA: return std::fabs(bl) <= std::fabs(bu) ? bl : bu;
  default: return 0.0;
  }
}

// Builds the dual standard form from the analysis into od.
int32_t dualform(const optlpt *lp, optitrsolt *sol, optdatt *od, const analysis &an)
{
  const int32_t m = lp->m, n = lp->n, none = an.none;
  const int32_t nq = an.ndcol, mc = an.ndrow;
  const int32_t nc = nq + an.nrange + an.nbound;
  // Column numbers: row columns, second columns of ranged rows, bound
  // columns (per dual row its lower, then its upper).
  std::vector<int32_t> second(m, -1), lowcol(n, -1), upcol(n, -1);
  int32_t next = nq;
  for (int32_t i = 0; i < m; ++i)
    if (od->rowmap[i] < nq && lp->bkc[i] == BK_RA) second[i] = next++;
  for (int32_t j = 0; j < n; ++j) {
    if (od->colmap[j] >= mc) continue;
    if (haslower(lp->bkx[j])) lowcol[j] = next++;
    if (hasupper(lp->bkx[j])) upcol[j] = next++;
  }
  if (next != nc) fail(lp, __LINE__, "Counting error");

  // The room of each column of D: a row's column (and a ranged row's
  // second one) the row's entries in columns with a dual row, a bound
  // column its one entry. Every append must find its place.
  std::vector<int32_t> room(nc, 0);
  int32_t handed = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (od->colmap[j] >= mc) continue;
    forcolumn(lp->A, j, [&](int32_t i, double a) {
      if (od->rowmap[i] < nq && a != 0.0) ++room[od->rowmap[i]];
    });
  }
  for (int32_t i = 0; i < m; ++i) {
    const int32_t q = od->rowmap[i];
    if (q >= nq) continue;
    ++handed;
    if (second[i] < 0) continue;
    room[second[i]] = room[q];
    ++handed;
  }
  for (int32_t j = 0; j < n; ++j) {
    if (lowcol[j] >= 0) room[lowcol[j]] = 1, ++handed;
    if (upcol[j] >= 0) room[upcol[j]] = 1, ++handed;
  }
  if (handed != nc) fail(lp, __LINE__, "Counting error");
  std::vector<std::vector<std::pair<int32_t, double>>> cols(nc);
  const auto append = [&](int32_t q, int32_t r, double a, const char *full) {
    if (static_cast<int32_t>(cols[q].size()) >= room[q]) fail(lp, __LINE__, full);
    cols[q].push_back({r, a});
  };
  std::vector<double> c(nc, 0.0), b(mc, 0.0);
  double K = lp->cfix;
  // The objective terms of a singleton column jj that owns a bound on the
  // dual of row i (the lower one when lower): its bounds times its reduced
  // cost r′ − p·y_i. Its only entry outside rows with a fixed dual must be
  // in row i.
  const auto singletonterms = [&](int32_t jj, int32_t i, bool lower, double &cq, double &k) {
    const int32_t bk = lp->bkx[jj];
    if (bk == BK_FX || bk == BK_RA) fail(lp, __LINE__, lower ? "Not a singleton" : "D.");
    double p = 0.0, rr = lp->c[jj];
    bool found = false;
    forcolumn(lp->A, jj, [&](int32_t kk, double a) {
      if (kk == i) {
        p = a;
        found = true;
      } else if (fixeddual(od, kk, none)) {
        rr -= a * od->lbnd[kk];
      } else {
        std::printf(lower ? "\ni=%d subj[p]=%d" : "\ni=%d  subj[p]=%d", i, kk);
        fail(lp, __LINE__, lower ? "Singleton error" : "3. Singleton error");
      }
    });
    if (!found) fail(lp, __LINE__, lower ? "2. Singleton not found" : "3. Singleton not found");
    if (bk == BK_LO) {
      cq -= lp->blx[jj] * p;
      k += lp->blx[jj] * rr;
    } else if (bk == BK_UP) {
      cq -= p * lp->bux[jj];
      k += rr * lp->bux[jj];
    }
  };
  // Objective from the rows' own bounds; fixed duals into the constant.
  for (int32_t i = 0; i < m; ++i) {
    const int32_t q = od->rowmap[i];
    const double cci = rowcost(lp, i);
    if (q < nq) {
      if (od->lref[i] == i) {
        if (lp->bkc[i] != BK_LO) fail(lp, __LINE__, "A.");
        c[q] += lp->blc[i];
        K += cci * lp->blc[i];
      } else if (od->lref[i] != none) {
        singletonterms(od->lref[i] - m, i, true, c[q], K);
      }
      if (od->uref[i] == i) {
        if (lp->bkc[i] != BK_UP) fail(lp, __LINE__, "C.");
        c[q] += lp->buc[i];
        K += cci * lp->buc[i];
      } else if (od->uref[i] != none) {
        singletonterms(od->uref[i] - m, i, false, c[q], K);
      }
      if (sol->skc[i] == SK_LO || sol->skc[i] == SK_FX) {
        c[q] += lp->blc[i];
        K += cci * lp->blc[i];
      } else if (sol->skc[i] == SK_UP) {
        c[q] += lp->buc[i];
        K += cci * lp->buc[i];
      }
    } else {
      if (!fixeddual(od, i, none)) fail(lp, __LINE__, "F.");
      if (od->lref[i] == i) {
        if (lp->bkc[i] != BK_FR) fail(lp, __LINE__, "Not a memman_free row");
      } else {
        // Fixed by a free singleton: the row sits at the bound its status
        // names.
        const double bound = rowboundbystatus(lp, sol, i, __LINE__, "Unexpected skc");
        K += (od->lbnd[i] + cci) * bound;
      }
      sol->y[i] = od->lbnd[i];
    }
  }
  // Dual rows: one per surviving LP column.
  for (int32_t j = 0; j < n; ++j) {
    const int32_t r = od->colmap[j];
    const int32_t bk = lp->bkx[j];
    if (r < mc) {
      const double beta = an.beta[r];
      b[r] = lp->c[j];
      forcolumn(lp->A, j, [&](int32_t i, double a) {
        const int32_t q = od->rowmap[i];
        if (q < nq) {
          if (a != 0.0) append(q, r, a, "1. Out of internal space in dacol");
          c[q] -= a * beta;
          if (lp->bkc[i] == BK_RA || lp->bkc[i] == BK_FX) b[r] += a * rowcost(lp, i);
        } else {
          b[r] -= a * od->lbnd[i];
        }
      });
      if (lowcol[j] >= 0) {
        c[lowcol[j]] = lp->blx[j] - beta;
        append(lowcol[j], r, 1.0, "2. Out of internal space in dacol");
      }
      if (upcol[j] >= 0) {
        c[upcol[j]] = beta - lp->bux[j];
        append(upcol[j], r, -1.0, "4. Out of internal space in dacol");
      }
      K += b[r] * beta;
      continue;
    }
    // A column decided by the analysis: its value is fixed. A singleton
    // that owns a dual bound entered with the rows' objective.
    if (sol->skx[j] == SK_UN) continue;
    double beta = 0.0;
    switch (sol->skx[j]) {
    case SK_SB: beta = 0.0; break;
    case SK_LO:
    case SK_FX:
      if (!haslower(bk)) fail(lp, __LINE__, "");
      if (bk == BK_FX && std::fabs(lp->bux[j] - lp->blx[j]) >= 1e-6) fail(lp, __LINE__, "");
      beta = lp->blx[j];
      break;
    case SK_UP:
      if (!hasupper(bk)) fail(lp, __LINE__, "");
      beta = lp->bux[j];
      break;
    default: fail(lp, __LINE__, "Unexpected status key skx[j]");
    }
    double bj = lp->c[j];
    forcolumn(lp->A, j, [&](int32_t i, double a) {
      const int32_t q = od->rowmap[i];
      if (q < nq)
        c[q] -= a * beta;
      else
        bj -= a * od->lbnd[i];
    });
    K += bj * beta;
  }
  // Ranged rows: the upper multiplier is the negated lower one.
  for (int32_t i = 0; i < m; ++i) {
    if (second[i] < 0) continue;
    const int32_t q = od->rowmap[i], q2 = second[i];
    c[q2] = -c[q] - lp->buc[i];
    c[q] += lp->blc[i];
    for (const auto &e : cols[q])
      append(q2, e.first, -e.second, "5. Out of internal space in dacol");
  }
  // Bounds of the dual columns from rows: shift to zero, negate upper-only
  // and those whose upper bound is the smaller in magnitude.
  od->vlist.assign(nc, 0);
  int32_t nlowonly = 0, nfr = 0;
  std::vector<int32_t> freelist, doublelist;
  std::vector<double> ucl;
  const auto shift = [&](int32_t q, double by, bool negate) {
    for (const auto &e : cols[q]) b[e.first] -= by * e.second;
    K += c[q] * by;
    if (!negate) return;
    c[q] = -c[q];
    for (auto &e : cols[q]) e.second = -e.second;
  };
  for (int32_t i = 0; i < m; ++i) {
    const int32_t q = od->rowmap[i];
    if (q >= nq) continue;
    const bool lo = od->lref[i] != none, upb = od->uref[i] != none;
    if (upb && !lo) {
      shift(q, od->ubnd[i], true);
      od->vlist[nlowonly++] = q;
    } else if (lo && !upb) {
      shift(q, od->lbnd[i], false);
      od->vlist[nlowonly++] = q;
    } else if (lo && upb) {
      const double lb = od->lbnd[i], ub = od->ubnd[i];
      if (std::fabs(ub) >= std::fabs(lb))
        shift(q, lb, false);
      else
        shift(q, ub, true);
      doublelist.push_back(q);
      ucl.push_back(ub - lb);
    } else if (lp->bkc[i] != BK_RA) {
      freelist.push_back(q);
    }
  }
  for (int32_t i = 0; i < m; ++i)
    if (second[i] >= 0) {
      od->vlist[nlowonly++] = od->rowmap[i];
      od->vlist[nlowonly++] = second[i];
    }
  for (int32_t q = nq + an.nrange; q < nc; ++q) od->vlist[nlowonly++] = q;
  const int32_t nu = static_cast<int32_t>(doublelist.size());
  for (int32_t k = 0; k < nu; ++k) od->vlist[nlowonly + k] = doublelist[k];
  for (int32_t q : freelist) od->vlist[nlowonly + nu + nfr++] = q;
  // The solver minimizes the negated dual objective.
  for (double &v : c) v = -v;
  K = -K;

  od->dualform = 1;
  od->mc = mc;
  od->nc = nc;
  od->nlow = nlowonly + nu;
  od->nu = nu;
  od->nfree = nfr;
  if (nlowonly + nu + nfr != nc) {
    sysenv_printf(lp->env, "\ndnblo=%d  drnblo=%d", nlowonly, nc - nu - nfr);
    sysenv_printf(lp->env, "\ndnbup=%d  drnbup=%d", nu, nc - nlowonly - nfr);
    sysenv_printf(lp->env, "\ndrnran=%d", an.nrange);
    fail(lp, __LINE__, "Counting error");
  }
  od->cfixc = K;
  od->cc0 = std::move(c);
  od->bc = std::move(b);
  od->uc = std::move(ucl);
  od->acbegin.assign(nc + 1, 0);
  od->acindex.clear();
  od->acvalue.clear();
  for (int32_t q = 0; q < nc; ++q) {
    od->acbegin[q] = static_cast<int64_t>(od->acindex.size());
    for (const auto &e : cols[q]) {
      od->acindex.push_back(e.first);
      od->acvalue.push_back(e.second);
    }
  }
  od->acbegin[nc] = static_cast<int64_t>(od->acindex.size());
  od->ndrow = mc;
  od->ndcol = nq;
  // The inverse maps: the basic restore finds the LP column of a dual row
  // whose slack the identification left basic through them.
  for (int32_t i = 0; i < m; ++i) od->rowinv[od->rowmap[i]] = i;
  for (int32_t j = 0; j < n; ++j) od->colinv[od->colmap[j]] = j;
  od->sk.assign(nc, 0);
  od->sku.assign(nu, 0);
  return 0;
}

}  // namespace

int32_t optdat_checkbounds(const homoptlp_settings *sett, const optlpt *lp, optitrsolt *sol)
{
  const int32_t m = lp->m, n = lp->n;
  const double tolx = sett->tolx;
  std::fill(sol->skc, sol->skc + m, 0);
  std::fill(sol->skx, sol->skx + n, 0);
  bool found = false;
  const auto certify = [&](int32_t *sk, double *sl, double *su) {
    sol->prosta = 4;
    sol->solsta = 5;
    *sk = SK_IF;
    *sl = *su = 1.0;
    found = true;
  };
  for (int32_t i = 0; i < m; ++i)
    if (lp->bkc[i] == BK_RA && lp->blc[i] - tolx > lp->buc[i])
      certify(&sol->skc[i], &sol->slc[i], &sol->suc[i]);
  for (int32_t j = 0; j < n; ++j)
    if (lp->bkx[j] == BK_RA && lp->blx[j] - tolx > lp->bux[j])
      certify(&sol->skx[j], &sol->slx[j], &sol->sux[j]);
  if (!found) return 0;
  for (int32_t i = 0; i < m; ++i) {
    sol->xc[i] = 0.0;
    if (sol->skc[i] != 0) continue;
    sol->skc[i] = keystatus(lp->bkc[i], false);
    sol->slc[i] = sol->suc[i] = 0.0;
  }
  std::fill(sol->y, sol->y + m, 0.0);
  for (int32_t j = 0; j < n; ++j) {
    sol->xx[j] = 0.0;
    if (sol->skx[j] != 0) continue;
    sol->skx[j] = keystatus(lp->bkx[j], true);
    sol->slx[j] = sol->sux[j] = 0.0;
  }
  return 0;
}

void optdat_choosedual(int32_t m, int32_t n, const spmatt *A, int32_t *dual)
{
  *dual = 0;
  const int32_t nodes = m + n, maxdeg = std::max(m, n);
  std::vector<int32_t> deg, head, link;
  std::vector<std::vector<int32_t>> rows;
  try {
    deg.assign(nodes, 0);
    head.assign(maxdeg + 1, -1);
    link.assign(nodes, -1);
    rows.resize(m);
  } catch (const std::bad_alloc &) {
    return;
  }
  for (int32_t j = 0; j < n; ++j)
    forcolumn(A, j, [&](int32_t i, double) {
      ++deg[i];
      ++deg[m + j];
      rows[i].push_back(j);
    });
  const auto push = [&](int32_t k) {
    link[k] = head[deg[k]];
    head[deg[k]] = k;
  };
  int64_t S = 0, e = nodes;
  for (int32_t k = 0; k < nodes; ++k) {
    push(k);
    S += deg[k];
  }
  std::vector<char> dense(nodes, 0);
  int32_t denserows = 0, densecols = 0;
  bool stop = false;
  for (int32_t d = maxdeg; d >= 2 && !stop; --d) {
    while (head[d] >= 0 && !stop) {
      const int32_t k = head[d];
      head[d] = link[k];
      if (deg[k] != d) {
        push(k);
        continue;
      }
      const int64_t logs =
          e > 1 ? static_cast<int64_t>(std::ceil(std::log2(static_cast<double>(e)))) : 0;
      if (static_cast<int64_t>(d) * e < S + 5 * e * logs) {
        push(k);
        stop = true;
        break;
      }
      dense[k] = 1;
      if (k < m) {
        ++denserows;
        for (int32_t j : rows[k])
          if (!dense[m + j]) --deg[m + j];
      } else {
        ++densecols;
        forcolumn(A, k - m, [&](int32_t i, double) {
          if (!dense[i]) --deg[i];
        });
      }
      deg[k] = 0;
      S -= 2 * d;
      --e;
    }
  }
  int64_t fp = 0, fd = 0;
  for (int32_t k = 0; k < nodes; ++k) {
    if (dense[k] || deg[k] < 2) continue;
    const int64_t t = static_cast<int64_t>(deg[k]) * (deg[k] - 1);
    if (k < m)
      fd += t;
    else
      fp += t;
  }
  if (4 * fd <= 5 * fp && 5 * fp <= 6 * fd && densecols < denserows + 4)
    *dual = 0;
  else if (4 * fp <= 5 * fd && 5 * fd <= 6 * fp && denserows < densecols + 4)
    *dual = 1;
  else if (9 * fd <= 10 * fp && 9 * fp <= 10 * fd)
    *dual = 0;
  else
    *dual = fd <= fp ? 1 : 0;
}

int32_t optdat_dualize(const homoptlp_settings *sett, const optlpt *lp, optitrsolt *sol,
                       optdatt *od)
{
  if (sett->solveform == 1) return 0;
  const int32_t m = lp->m, n = lp->n, none = m + n;
  analysis an;
  an.none = none;
  std::vector<int32_t> colcnt;
  try {
    od->lref.assign(m, none);
    od->uref.assign(m, none);
    od->lbnd.assign(m, -HUGE_VAL);
    od->ubnd.assign(m, HUGE_VAL);
    colcnt.assign(n, 0);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  int32_t primalrows = 0;
  for (int32_t i = 0; i < m; ++i) {
    if (lp->bkc[i] > BK_RA) fail(lp, __LINE__, "1. Unknown bound type");
    if (lp->bkc[i] != BK_FR) ++primalrows;
  }
  for (int32_t j = 0; j < n; ++j) {
    if (lp->bkx[j] == BK_FX) continue;
    forcolumn(lp->A, j, [&](int32_t i, double) {
      if (i >= m) fail(lp, __LINE__, "Index error");
      if (lp->bkc[i] != BK_FR) ++colcnt[j];
    });
  }
  // The bounds of each row's dual.
  for (int32_t i = 0; i < m; ++i) {
    const double cci = rowcost(lp, i);
    sol->skc[i] = 0;
    switch (lp->bkc[i]) {
    case BK_LO:
      od->lref[i] = i;
      od->lbnd[i] = -cci;
      break;
    case BK_UP:
      od->uref[i] = i;
      od->ubnd[i] = -cci;
      break;
    case BK_FX: sol->skc[i] = SK_FX; break;
    case BK_FR:
      od->lref[i] = od->uref[i] = i;
      od->lbnd[i] = od->ubnd[i] = -cci;
      break;
    case BK_RA: break;
    default: fail(lp, __LINE__, "3. Unknown bound type");
    }
  }
  // Columns: removed (fixed, or touching only rows with a fixed dual; their
  // reduced cost decides their bound or proves dual infeasibility), column
  // singletons (turned into a bound on the dual of their row) or dual rows.
  int32_t ndrow = 0, removed = n, ray = -1;
  double direction = 0.0;
  // Marks the owner of a dual bound that a tighter one replaces: its dual
  // value is now strictly inside, so the owner sits at its bound.
  const auto atbound = [&](int32_t owner) {
    if (owner == none) return;
    const int32_t bk = owner < m ? lp->bkc[owner] : lp->bkx[owner - m];
    if (bk == BK_FR) return;
    const int32_t sk = bk == BK_UP ? SK_UP : SK_LO;
    if (owner < m)
      sol->skc[owner] = sk;
    else
      sol->skx[owner - m] = sk;
  };
  const auto infeasible = [&](int32_t j, double u) {
    ray = j;
    direction = u;
    sol->prosta = 5;
  };
  for (int32_t j = 0; j < n && sol->prosta == 0; ++j) {
    sol->skx[j] = 0;
    const int32_t bk = lp->bkx[j];
    double r = lp->c[j];
    int32_t h = 0, g = -1;
    double t = 0.0;
    forcolumn(lp->A, j, [&](int32_t i, double a) {
      if (fixeddual(od, i, none)) {
        r -= a * od->lbnd[i];
      } else {
        ++h;
        g = i;
        t = a;
      }
    });
    if (bk == BK_FX || h == 0) {
      od->colmap[j] = --removed;
      if (bk == BK_FX) {
        sol->skx[j] = SK_FX;
        continue;
      }
      if (r < -kDualTol) {
        if (bk == BK_UP || bk == BK_RA)
          sol->skx[j] = SK_UP;
        else
          infeasible(j, 1.0);
      } else if (r > kDualTol) {
        if (bk == BK_LO || bk == BK_RA)
          sol->skx[j] = SK_LO;
        else
          infeasible(j, -1.0);
      } else {
        sol->skx[j] = bk == BK_FR ? SK_SB : bk == BK_UP ? SK_UP : SK_LO;
      }
      continue;
    }
    if (bk == BK_RA || colcnt[j] > 1 || h > 1 || lp->bkc[g] == BK_RA) {
      od->colmap[j] = ndrow++;
      continue;
    }
    // A column singleton: one entry t in row g.
    od->colmap[j] = --removed;
    if (t == 0.0) {
      sol->skx[j] = bk == BK_UP ? SK_UP : bk == BK_FR ? SK_SB : SK_LO;
      continue;
    }
    // The reduced cost r − t·y_g over the dual's interval of row g.
    const double lb = od->lbnd[g], ub = od->ubnd[g];
    const bool haslb = od->lref[g] != none, hasub = od->uref[g] != none;
    const bool hasmin = t > 0.0 ? hasub : haslb, hasmax = t > 0.0 ? haslb : hasub;
    const double rmin = hasmin ? r - t * (t > 0.0 ? ub : lb) : -HUGE_VAL;
    const double rmax = hasmax ? r - t * (t > 0.0 ? lb : ub) : HUGE_VAL;
    if (rmin > kDualTol && (bk == BK_UP || bk == BK_FR)) {
      infeasible(j, -1.0);
      continue;
    }
    if (rmin >= -kDualTol && bk == BK_LO) {
      sol->skx[j] = SK_LO;
      continue;
    }
    if (rmax < -kDualTol && (bk == BK_LO || bk == BK_FR)) {
      infeasible(j, 1.0);
      continue;
    }
    if (rmax <= kDualTol && bk == BK_UP) {
      sol->skx[j] = SK_UP;
      continue;
    }
    // The bound the column implies on y_g.
    const double v = r / t;
    const bool upperside = bk == BK_FR || (bk == BK_LO && t > 0.0) || (bk == BK_UP && t < 0.0);
    const bool lowerside = bk == BK_FR || (bk == BK_LO && t < 0.0) || (bk == BK_UP && t > 0.0);
    bool owner = false;
    if (upperside) {
      if (od->lref[g] != none && v < od->lbnd[g] - kDualTol) {
        infeasible(j, 1.0);
        continue;
      }
      if (od->uref[g] == none || v < od->ubnd[g] - kDualTol || bk == BK_FR) {
        atbound(od->uref[g]);
        od->ubnd[g] = v;
        od->uref[g] = m + j;
        owner = true;
      }
    }
    if (lowerside) {
      if (od->uref[g] != none && v > od->ubnd[g] + kDualTol) {
        infeasible(j, -1.0);
        continue;
      }
      if (od->lref[g] == none || v > od->lbnd[g] + kDualTol || bk == BK_FR) {
        if (od->lref[g] != m + j) atbound(od->lref[g]);
        od->lbnd[g] = v;
        od->lref[g] = m + j;
        owner = true;
      }
    }
    // A bound no tighter than the one in place: the column stays at its own.
    if (!owner) sol->skx[j] = bk == BK_UP ? SK_UP : SK_LO;
  }
  if (ray >= 0) {
    // A primal ray: the column moves along direction; the owners of the
    // dual bounds it pushes against follow it, and the objective falls
    // without end.
    sol->solsta = 6;
    for (int32_t i = 0; i < m; ++i) {
      sol->skc[i] = keystatus(lp->bkc[i], false);
      sol->xc[i] = 0.0;
    }
    for (int32_t j = 0; j < n; ++j) {
      sol->skx[j] = keystatus(lp->bkx[j], true);
      sol->xx[j] = 0.0;
    }
    sol->xx[ray] = direction;
    sol->skx[ray] = SK_SB;
    forcolumn(lp->A, ray, [&](int32_t i, double a) {
      if (lp->bkc[i] == BK_FR) return;
      const double au = a * direction;
      if (au == 0.0) return;
      const int32_t own = au > 0.0 ? od->lref[i] : od->uref[i];
      if (own == i) {
        sol->xc[i] = au;
        sol->skc[i] = SK_SB;
      } else if (own >= m && own < none) {
        const int32_t jj = own - m;
        double p = 1.0;
        bool first = true;
        forcolumn(lp->A, jj, [&](int32_t k, double b) {
          if (first && lp->bkc[k] != BK_FR) {
            p = b;
            first = false;
          }
        });
        sol->xx[jj] = -au / p;
        sol->skx[jj] = SK_SB;
      }
    });
    // The activities of the ray itself.
    std::fill(sol->xc, sol->xc + m, 0.0);
    for (int32_t j = 0; j < n; ++j)
      if (sol->xx[j] != 0.0)
        forcolumn(lp->A, j, [&](int32_t i, double a) { sol->xc[i] += a * sol->xx[j]; });
    return 0;
  }
  // Rows whose dual bound a singleton owns: at their own bound when that
  // bound is then certainly active.
  for (int32_t i = 0; i < m; ++i) {
    if (sol->skc[i] != 0) continue;
    const int32_t bk = lp->bkc[i];
    const double cci = rowcost(lp, i);
    const bool lsing = od->lref[i] != none && od->lref[i] != i;
    const bool using_ = od->uref[i] != none && od->uref[i] != i;
    if (lsing && cci + od->lbnd[i] >= -kDualTol && (bk == BK_LO || bk == BK_FX || bk == BK_RA))
      sol->skc[i] = SK_LO;
    else if (using_ && cci + od->ubnd[i] <= kDualTol && (bk == BK_UP || bk == BK_FX || bk == BK_RA))
      sol->skc[i] = SK_UP;
  }
  // Dual columns: rows whose dual is not fixed.
  int32_t ndcol = 0, fixedrows = m;
  for (int32_t i = 0; i < m; ++i) {
    if (fixeddual(od, i, none)) {
      od->rowmap[i] = --fixedrows;
      continue;
    }
    od->rowmap[i] = ndcol++;
    if (lp->bkc[i] == BK_RA) ++an.nrange;
  }
  an.ndrow = ndrow;
  an.ndcol = ndcol;
  an.beta.assign(ndrow, 0.0);
  for (int32_t j = 0; j < n; ++j) {
    const int32_t r = od->colmap[j];
    if (r >= ndrow) continue;
    const int32_t bk = lp->bkx[j];
    an.beta[r] = reference(bk, lp->blx[j], lp->bux[j]);
    an.nbound += (haslower(bk) ? 1 : 0) + (hasupper(bk) ? 1 : 0);
  }
  bool dual = false;
  if (sett->solveform == 2)
    dual = true;
  else if (3 * static_cast<int64_t>(ndrow) <= primalrows)
    dual = true;
  else if (3 * static_cast<int64_t>(primalrows) <= ndrow)
    dual = false;
  else {
    int32_t flag = 0;
    optdat_choosedual(m, n, lp->A, &flag);
    dual = flag != 0;
  }
  if (!dual) {
    od->lref.clear();
    od->uref.clear();
    od->lbnd.clear();
    od->ubnd.clear();
    return 0;
  }
  try {
    return dualform(lp, sol, od, an);
  } catch (const std::bad_alloc &) {
    od->dualform = 0;
    return 1;
  }
}

int32_t optdat_create(const homoptlp_settings *sett, const optlpt *lp, optitrsolt *sol,
                      optdatt **out)
{
  *out = nullptr;
  auto *od = new (std::nothrow) optdatt;
  if (!od) return 1;
  *out = od;
  const int32_t m = lp->m, n = lp->n;
  try {
    od->rowmap.assign(m, 0);
    od->rowinv.assign(m, 0);
    od->colmap.assign(n, 0);
    od->colinv.assign(n, 0);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  const int32_t r = optdat_dualize(sett, lp, sol, od);
  if (sol->prosta != 0 || od->dualform || sett->solveform == 2) return r;
  try {
    return primalform(lp, sol, od);
  } catch (const std::bad_alloc &) {
    return 1;
  }
}

namespace {

// The primal form's solution back to the LP.
void restoreprimal(const optlpt *lp, const optdatt *od, optitrsolt *sol)
{
  const int32_t m = lp->m, n = lp->n, nkept = od->nkept;
  const double g = infeasfactor(sol->prosta);
  // yu of the double-bounded variable at standard column q.
  std::vector<int32_t> posk(od->nc, -1);
  for (int32_t k = 0; k < od->nu; ++k) posk[od->vlist[od->nlow - od->nu + k]] = k;
  const auto yu = [&](int32_t q) { return posk[q] >= 0 ? od->yu[posk[q]] : 0.0; };
  const auto swap34 = [](int32_t sk) { return sk == SK_LO ? SK_UP : sk == SK_UP ? SK_LO : sk; };
  for (int32_t j = 0; j < n; ++j) {
    const int32_t q = od->colmap[j], bk = lp->bkx[j];
    const double bl = lp->blx[j], bu = lp->bux[j];
    if (q >= nkept) {
      if (bk != BK_FX) {
        sol->skx[j] = 0;
        fail(lp, __LINE__, "Assigning undefined key");
      }
      sol->skx[j] = SK_FX;
      sol->xx[j] = bl * g;
      continue;
    }
    const int32_t sk = od->sk[q];
    sol->skx[j] = sk;
    const bool flip = flipped(bk, bl, bu);
    switch (bk) {
    case BK_LO:
      sol->xx[j] = bl * g + od->x[q];
      sol->slx[j] = od->s[q];
      sol->sux[j] = 0.0;
      break;
    case BK_UP:
      sol->xx[j] = bu * g - od->x[q];
      sol->slx[j] = 0.0;
      sol->sux[j] = od->s[q];
      sol->skx[j] = swap34(sk);
      break;
    case BK_FX:
    case BK_RA:
      if (!flip) {
        sol->xx[j] = bl * g + od->x[q];
        sol->slx[j] = od->s[q];
        sol->sux[j] = -yu(q);
      } else {
        sol->xx[j] = bu * g - od->x[q];
        sol->slx[j] = -yu(q);
        sol->sux[j] = od->s[q];
        sol->skx[j] = swap34(sk);
      }
      break;
    default:
      sol->xx[j] = od->x[q];
      sol->slx[j] = sol->sux[j] = 0.0;
      break;
    }
  }
  std::fill(sol->xc, sol->xc + m, 0.0);
  std::vector<double> act(m, 0.0);
  for (int32_t j = 0; j < n; ++j)
    forcolumn(lp->A, j, [&](int32_t i, double a) { act[i] += a * sol->xx[j]; });
  int32_t X = nkept;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t bk = lp->bkc[i];
    const double bl = lp->blc[i], bu = lp->buc[i], cci = rowcost(lp, i) * g;
    if (bk == BK_FR) {
      sol->skc[i] = SK_SB;
      sol->xc[i] = act[i];
      sol->y[i] = -cci;
      sol->slc[i] = sol->suc[i] = 0.0;
      continue;
    }
    const int32_t r = od->rowmap[i];
    if (r >= od->mc) fail(lp, __LINE__, "");
    const double y = sol->y[i] = od->y[r];
    if (bk == BK_FX) {
      sol->skc[i] = SK_FX;
      sol->xc[i] = bl * g;
      sol->slc[i] = std::max(cci + y, 0.0);
      sol->suc[i] = std::max(-(cci + y), 0.0);
      continue;
    }
    const int32_t q = X++;
    sol->skc[i] = od->sk[q];
    switch (bk) {
    case BK_LO:
      sol->xc[i] = bl * g + od->x[q];
      sol->slc[i] = cci + y;
      sol->suc[i] = 0.0;
      break;
    case BK_UP:
      sol->xc[i] = bu * g - od->x[q];
      sol->slc[i] = 0.0;
      sol->suc[i] = -(cci + y);
      sol->skc[i] = swap34(od->sk[q]);
      break;
    case BK_RA:
      if (std::fabs(bu) >= std::fabs(bl)) {
        sol->xc[i] = bl * g + od->x[q];
        sol->slc[i] = od->s[q];
        sol->suc[i] = -yu(q);
      } else {
        sol->xc[i] = bu * g - od->x[q];
        sol->slc[i] = -yu(q);
        sol->suc[i] = od->s[q];
        sol->skc[i] = swap34(od->sk[q]);
      }
      break;
    default: fail(lp, __LINE__, "Bound key");
    }
  }
  for (int32_t j = 0; j < n; ++j) {
    if (od->colmap[j] < nkept) continue;
    const double d = lp->c[j] * g - coldot(lp, j, sol->y);
    sol->slx[j] = std::max(d, 0.0);
    sol->sux[j] = std::max(-d, 0.0);
  }
}

// The dual form's solution back to the LP: the solver's primal values are
// the LP's row multipliers, its row duals the LP's column values.
void restoredual(const optlpt *lp, const optdatt *od, optitrsolt *sol)
{
  const int32_t m = lp->m, n = lp->n, none = m + n;
  const int32_t nq = od->ndcol, mc = od->ndrow;
  if (sol->prosta == 4)
    sol->prosta = 5;
  else if (sol->prosta == 5)
    sol->prosta = 4;
  if (sol->solsta == 2)
    sol->solsta = 3;
  else if (sol->solsta == 3)
    sol->solsta = 2;
  else if (sol->solsta == 5)
    sol->solsta = 6;
  else if (sol->solsta == 6)
    sol->solsta = 5;
  const double g = infeasfactor(sol->prosta);
  const auto atlower = [](int32_t sk) { return sk == SK_LO; };
  const auto positive = [](int32_t sk) { return sk == SK_BS || sk == SK_SB; };
  std::fill(sol->slc, sol->slc + m, 0.0);
  std::fill(sol->suc, sol->suc + m, 0.0);
  std::fill(sol->slx, sol->slx + n, 0.0);
  std::fill(sol->sux, sol->sux + n, 0.0);
  // Ranged rows and rows decided by the analysis.
  int32_t q2 = nq;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t q = od->rowmap[i];
    if (q >= nq) continue;
    const int32_t bk = lp->bkc[i];
    const double cci = rowcost(lp, i) * g;
    if (bk == BK_RA) {
      const int32_t p = q2++;
      sol->y[i] = od->x[q] - od->x[p] - cci;
      sol->slc[i] = od->x[q];
      sol->suc[i] = od->x[p];
      sol->xc[i] = lp->blc[i] * g + od->s[q];
      const int32_t a = od->sk[q], b = od->sk[p];
      if (positive(a) && atlower(b))
        sol->skc[i] = SK_LO;
      else if (atlower(a) && positive(b))
        sol->skc[i] = SK_UP;
      else if (atlower(a) && atlower(b))
        sol->skc[i] = SK_SB;
      else if (positive(a) && positive(b))
        sol->skc[i] = sol->slc[i] >= sol->suc[i] ? SK_LO : SK_UP;
      else
        sysenv_fatal(lp->env, __FILE__, __LINE__, "Unexpected status keys. i: %d", i);
      continue;
    }
    if (sol->skc[i] == SK_SB)
      sol->xc[i] = 0.0;
    else if (sol->skc[i] == SK_UP)
      sol->xc[i] = lp->buc[i] * g;
    else if (sol->skc[i] == SK_LO || sol->skc[i] == SK_FX)
      sol->xc[i] = lp->blc[i] * g;
  }
  // Columns with a dual row, and their bound columns.
  int32_t bcol = nq + (q2 - nq);
  for (int32_t j = 0; j < n; ++j) {
    const int32_t r = od->colmap[j], bk = lp->bkx[j];
    const double bl = lp->blx[j], bu = lp->bux[j];
    if (r < mc) {
      const double yr = od->y[r];
      switch (bk) {
      case BK_FR:
        sol->skx[j] = SK_SB;
        sol->xx[j] = -yr;
        break;
      case BK_LO:
      case BK_UP: {
        const int32_t b = bcol++;
        const bool lo = bk == BK_LO;
        sol->xx[j] = (lo ? bl : bu) * g - yr;
        (lo ? sol->slx : sol->sux)[j] = od->x[b];
        if (positive(od->sk[b]))
          sol->skx[j] = lo ? SK_LO : SK_UP;
        else if (atlower(od->sk[b]))
          sol->skx[j] = SK_SB;
        else
          sysenv_fatal(lp->env, __FILE__, __LINE__, "1. Unexpected status key dskx[%d]: %d", b,
                       od->sk[b]);
        break;
      }
      default: {
        const int32_t b = bcol;
        bcol += 2;
        sol->slx[j] = od->x[b];
        sol->sux[j] = od->x[b + 1];
        sol->xx[j] = reference(bk, bl, bu) * g - yr;
        const int32_t a = od->sk[b], c = od->sk[b + 1];
        if (positive(a) && atlower(c))
          sol->skx[j] = SK_LO;
        else if (atlower(a) && positive(c))
          sol->skx[j] = SK_UP;
        else if (atlower(a) && atlower(c))
          sol->skx[j] = SK_SB;
        else if (positive(a) && positive(c))
          sol->skx[j] = bk == BK_FX ? SK_FX : sol->sux[j] <= sol->slx[j] ? SK_LO : SK_UP;
        else {
          // The pair and what it belongs to, for the report of the fault.
          std::printf("\nj=%d", j);
          std::printf("\ncsk[s]=%d  dskx[s+1]=%d", a, c);
          std::printf("\ncbl[j]=%e  bux[j]=%e", bl, bu);
          std::printf("\ns=%d  dcc[s]=%e  dcc[s+1]=%e  xj=%e", b, od->cc0[b], od->cc0[b + 1],
                      sol->xx[j]);
          fail(lp, __LINE__, "Unexpected status keys");
        }
        break;
      }
      }
      continue;
    }
    switch (sol->skx[j]) {
    case SK_UN: break;
    case SK_SB: sol->xx[j] = 0.0; break;
    case SK_LO:
    case SK_FX: sol->xx[j] = bl * g; break;
    case SK_UP: sol->xx[j] = bu * g; break;
    default: fail(lp, __LINE__, "Unexpected status key skx[j]");
    }
  }
  // The coefficient of singleton jj in row i.
  const auto coef = [&](int32_t jj, int32_t i) {
    double p = 0.0;
    bool found = false;
    forcolumn(lp->A, jj, [&](int32_t k, double a) {
      if (k == i && !found) {
        p = a;
        found = true;
      }
    });
    if (!found) fail(lp, __LINE__, "4. t==nzj");
    return p;
  };
  // Rows with a dual column other than ranged ones: y from the shifted
  // multiplier, the owners of its bounds from its reduced cost.
  int32_t kdouble = 0;
  std::vector<int32_t> posk(od->nc, -1);
  for (int32_t k = 0; k < od->nu; ++k) posk[od->vlist[od->nlow - od->nu + k]] = k;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t q = od->rowmap[i], bk = lp->bkc[i];
    if (q >= nq || bk == BK_RA) continue;
    int32_t t = od->sk[q];
    double sigma = od->s[q], tau = 0.0;
    const int32_t lown = od->lref[i], uown = od->uref[i];
    const bool lo = lown != none, upb = uown != none;
    if (upb && !lo) {
      sol->y[i] = od->ubnd[i] * g - od->x[q];
      tau = sigma;
      sigma = 0.0;
      if (t == SK_LO) t = SK_UP;
    } else if (lo && !upb) {
      sol->y[i] = od->lbnd[i] * g + od->x[q];
    } else if (lo && upb) {
      if (lown == uown) fail(lp, __LINE__, "y is fixed");
      const int32_t k = posk[q];
      if (k < 0 || k >= od->nu) fail(lp, __LINE__, "iinv[i]>=odat->nbup");
      ++kdouble;
      tau = od->su[k];
      if (std::fabs(od->ubnd[i]) >= std::fabs(od->lbnd[i])) {
        sol->y[i] = od->lbnd[i] * g + od->x[q];
      } else {
        sol->y[i] = od->ubnd[i] * g - od->x[q];
        std::swap(sigma, tau);
        t = t == SK_LO ? SK_UP : t == SK_UP ? SK_LO : t;
      }
    } else {
      sol->y[i] = od->x[q];
    }
    if (bk == BK_FX) sol->y[i] -= rowcost(lp, i) * g;
    // Values of the owners from the multiplier's distances to its bounds.
    if (lo) {
      if (lown < m) {
        if (!haslower(lp->bkc[lown])) fail(lp, __LINE__, "No lower bound");
        sol->xc[lown] = lp->blc[lown] * g + sigma;
      } else {
        const int32_t jj = lown - m;
        const double p = coef(jj, i);
        sol->xx[jj] = (p >= 0.0 ? lp->bux[jj] : lp->blx[jj]) * g - sigma / p;
      }
    }
    if (upb) {
      if (uown < m) {
        if (!hasupper(lp->bkc[uown])) fail(lp, __LINE__, "Does not has lowwer bound");
        sol->xc[uown] = lp->buc[uown] * g - tau;
      } else {
        const int32_t jj = uown - m;
        const double p = coef(jj, i);
        sol->xx[jj] = (p >= 0.0 ? lp->blx[jj] : lp->bux[jj]) * g + tau / p;
      }
    }
    if (!lo && !upb) continue;
    const auto setsb = [&](int32_t own) {
      if (own < m)
        sol->skc[own] = SK_SB;
      else
        sol->skx[own - m] = SK_SB;
    };
    // An owner at its bound: a row at the side it owns, a singleton at its
    // own bound (a free singleton fixes the dual and owns no single side).
    const auto atbound = [&](int32_t own, int32_t rowkey) {
      if (own < m) {
        sol->skc[own] = rowkey;
        return;
      }
      const int32_t bkj = lp->bkx[own - m];
      if (bkj == BK_FR) fail(lp, __LINE__, "Unexpected free column singleton");
      sol->skx[own - m] = haslower(bkj) ? SK_LO : SK_UP;
    };
    const auto lowerstatus = [&](int32_t own) { atbound(own, SK_LO); };
    const auto upperstatus = [&](int32_t own) { atbound(own, SK_UP); };
    switch (t) {
    case SK_BS:
    case SK_SB:
      if (lo) lowerstatus(lown);
      if (upb) upperstatus(uown);
      break;
    case SK_LO:
      if (!lo) sysenv_fatal(lp->env, __FILE__, __LINE__, "1. k==nil. i: %d", i);
      setsb(lown);
      if (upb) upperstatus(uown);
      break;
    case SK_UP:
      if (!upb) fail(lp, __LINE__, "2. k==nil");
      setsb(uown);
      if (lo) lowerstatus(lown);
      break;
    default: fail(lp, __LINE__, "Unexpected dski");
    }
  }
  if (kdouble != od->nu) fail(lp, __LINE__, "");
  // Row slacks, and the reduced costs of singleton owners.
  for (int32_t i = 0; i < m; ++i) {
    const int32_t bk = lp->bkc[i];
    const double t = rowcost(lp, i) * g + sol->y[i];
    const int32_t q = od->rowmap[i];
    if (q >= nq || bk != BK_RA) {
      if (bk == BK_UP) sol->suc[i] = std::max(-t, 0.0);
      if (bk == BK_LO || bk == BK_FX || bk == BK_RA) sol->slc[i] = std::max(t, 0.0);
      if (bk == BK_FX || bk == BK_RA) sol->suc[i] = std::max(-t, 0.0);
    }
    if (q >= nq) continue;
    for (const int32_t own : {od->lref[i], od->uref[i]}) {
      if (own == none) continue;
      if (own == i) {
        const bool lower = own == od->lref[i];
        sol->slc[i] = lower ? t : 0.0;
        sol->suc[i] = lower ? 0.0 : -t;
        continue;
      }
      const int32_t jj = own - m;
      const double d = lp->c[jj] * g - coldot(lp, jj, sol->y);
      if (haslower(lp->bkx[jj])) {
        sol->slx[jj] = d;
        sol->sux[jj] = 0.0;
      } else {
        sol->slx[jj] = 0.0;
        sol->sux[jj] = -d;
      }
    }
  }
  // Rows with a fixed dual: free rows, and rows a free singleton fixed
  // (the singleton takes up what the row's bound leaves).
  for (int32_t i = 0; i < m; ++i) {
    if (od->rowmap[i] < nq) continue;
    sol->y[i] = od->lbnd[i] * g;
  }
  std::vector<double> act(m, 0.0);
  for (int32_t j = 0; j < n; ++j)
    forcolumn(lp->A, j, [&](int32_t i, double a) { act[i] += a * sol->xx[j]; });
  for (int32_t i = 0; i < m; ++i) {
    if (od->rowmap[i] < nq) continue;
    const int32_t own = od->lref[i];
    if (own == i) {
      if (lp->bkc[i] != BK_FR) fail(lp, __LINE__, "Not a free row");
      sol->skc[i] = SK_SB;
      sol->xc[i] = act[i];
      sol->slc[i] = sol->suc[i] = 0.0;
      continue;
    }
    if (own == none) fail(lp, __LINE__, "gly[i]==nil");
    const int32_t jj = own - m;
    const double p = coef(jj, i);
    sol->skx[jj] = SK_SB;
    const double bound = rowboundbystatus(lp, sol, i, __LINE__, "Unexpexted status key");
    const double rest = act[i] - p * sol->xx[jj];
    sol->xx[jj] = (bound * g - rest) / p;
    act[i] = bound * g;
    const double t = (rowcost(lp, i) + od->lbnd[i]) * g;
    sol->xc[i] = bound * g;
    if (sol->skc[i] == SK_LO) {
      sol->slc[i] = t;
      sol->suc[i] = 0.0;
    } else if (sol->skc[i] == SK_UP) {
      sol->slc[i] = 0.0;
      sol->suc[i] = -t;
    } else if (sol->skc[i] == SK_FX) {
      sol->slc[i] = std::max(t, 0.0);
      sol->suc[i] = std::max(-t, 0.0);
    } else {
      fail(lp, __LINE__, "Undetermined statuskey");
    }
  }
  // Columns without a dual row that own no bound: reduced costs.
  for (int32_t j = 0; j < n; ++j) {
    if (od->colmap[j] < mc) continue;
    const int32_t bk = lp->bkx[j];
    const double d = lp->c[j] * g - coldot(lp, j, sol->y);
    sol->slx[j] = haslower(bk) ? std::max(d, 0.0) : 0.0;
    sol->sux[j] = hasupper(bk) ? std::max(-d, 0.0) : 0.0;
  }
}

// The primal form's basic solution back to the LP: statuses and values
// of the columns and rows through their standard columns, the row duals,
// and the rows of the form whose slack is basic.
void restoreprimalbasic(const optlpt *lp, const optdatt *od, optbassolt *bas, int32_t nrow,
                        const int32_t *rowlist)
{
  const int32_t m = lp->m, n = lp->n, nkept = od->nkept;
  const double g = infeasfactor(bas->prosta);
  const auto swap34 = [](int32_t sk) { return sk == SK_LO ? SK_UP : sk == SK_UP ? SK_LO : sk; };
  for (int32_t j = 0; j < n; ++j) {
    const int32_t q = od->colmap[j], bk = lp->bkx[j];
    const double bl = lp->blx[j], bu = lp->bux[j];
    if (q >= nkept) {
      if (bk != BK_FX) fail(lp, __LINE__, "Variable is not fixed as expected");
      bas->skx[j] = SK_FX;
      bas->xx[j] = bl * g;
      continue;
    }
    const int32_t sk = od->bsk[q];
    bas->skx[j] = sk;
    switch (bk) {
    case BK_LO: bas->xx[j] = bl * g + od->bx[q]; break;
    case BK_UP:
      bas->xx[j] = bu * g - od->bx[q];
      bas->skx[j] = swap34(sk);
      break;
    case BK_FX:
    case BK_RA:
      if (!flipped(bk, bl, bu)) {
        bas->xx[j] = bl * g + od->bx[q];
      } else {
        bas->xx[j] = bu * g - od->bx[q];
        bas->skx[j] = swap34(sk);
      }
      break;
    default: bas->xx[j] = od->bx[q]; break;
    }
    // A fixed column that the form kept sits at its one value.
    if (bk == BK_FX && (bas->skx[j] == SK_LO || bas->skx[j] == SK_UP)) bas->skx[j] = SK_FX;
    // A certificate's nonbasic columns sit at the ray problem's bounds
    // (zero); the form's values are those of its own bounds.
    const int32_t skj = bas->skx[j];
    if (g == 0.0 && (skj == SK_LO || skj == SK_UP || skj == SK_FX)) bas->xx[j] = 0.0;
  }
  std::vector<double> act(m, 0.0);
  for (int32_t j = 0; j < n; ++j)
    forcolumn(lp->A, j, [&](int32_t i, double a) { act[i] += a * bas->xx[j]; });
  int32_t X = nkept;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t bk = lp->bkc[i];
    const double bl = lp->blc[i], bu = lp->buc[i];
    if (bk == BK_FR) {
      bas->skc[i] = SK_BS;
      bas->xc[i] = act[i];
      bas->y[i] = -rowcost(lp, i) * g;
      continue;
    }
    const int32_t r = od->rowmap[i];
    if (r >= od->mc) fail(lp, __LINE__, "");
    bas->y[i] = od->by[r];
    if (bk == BK_FX) {
      bas->skc[i] = SK_FX;
      bas->xc[i] = bl * g;
      continue;
    }
    const int32_t q = X++;
    const int32_t sk = od->bsk[q];
    bas->skc[i] = sk;
    switch (bk) {
    case BK_LO: bas->xc[i] = bl * g + od->bx[q]; break;
    case BK_UP:
      bas->xc[i] = bu * g - od->bx[q];
      bas->skc[i] = swap34(sk);
      break;
    case BK_RA:
      if (std::fabs(bu) >= std::fabs(bl)) {
        bas->xc[i] = bl * g + od->bx[q];
      } else {
        bas->xc[i] = bu * g - od->bx[q];
        bas->skc[i] = swap34(sk);
      }
      break;
    default: fail(lp, __LINE__, "Bound key");
    }
    // A certificate's rows: nonbasic ones at zero, the others at the
    // activity of its columns.
    if (g == 0.0) bas->xc[i] = bas->skc[i] == SK_LO || bas->skc[i] == SK_UP ? 0.0 : act[i];
  }
  for (int32_t k = 0; k < nrow; ++k) {
    const int32_t r = rowlist[k];
    const int32_t i = r >= 0 && r < od->mc ? od->rowinv[r] : -1;
    if (i < 0 || i >= m || bas->skc[i] == SK_BS) fail(lp, __LINE__, "basic row");
    bas->skc[i] = SK_BS;
    bas->xc[i] = act[i];
  }
}

// A basic record of the dual form that does not map: the fault is told in
// the environment's log and the caller drops the basic solution (the
// interior one stands). Returns −1.
int32_t unmapped(const optlpt *lp, const char *why)
{
  sysenv_printf(lp->env, "%s\n", why);
  return -1;
}

// The dual form's basic solution back to the LP. The basis of the dual
// form is the complement of the LP's: a bound multiplier that is basic
// puts its column at that bound, a row multiplier strictly inside its
// bounds puts the owners of those bounds at theirs, and a multiplier at a
// bound of its own makes that bound's owner basic. Values of the nonbasic
// items are their bounds (or the analysis's values), those of the basic
// columns come from the dual rows' duals, and a basic singleton that owns
// a bound takes what its row's equation leaves. bas holds the analysis's
// statuses and values on entry (those of the interior record). Returns 0,
// 12 when both multipliers of a double-bounded column are basic, or −1
// when the basis does not map (statuses that do not fit; the fault is told
// in the log); the caller then drops the basic solution. A certificate
// (problem status 4 to 6) maps with bounds and costs zero: its nonbasic
// values are 0.
int32_t restoredualbasic(const optlpt *lp, const optdatt *od, optbassolt *bas, int32_t nrow,
                         const int32_t *rowlist)
{
  const int32_t m = lp->m, n = lp->n, none = m + n;
  const int32_t nq = od->ndcol, mc = od->ndrow;
  char why[160];
  if (bas->prosta == 4)
    bas->prosta = 5;
  else if (bas->prosta == 5)
    bas->prosta = 4;
  if (bas->solsta > 6) {
    sysenv_snprintf(sizeof why, why, "Invalid solsta: %d", bas->solsta);
    return unmapped(lp, why);
  }
  if (bas->solsta == 2)
    bas->solsta = 3;
  else if (bas->solsta == 3)
    bas->solsta = 2;
  else if (bas->solsta == 5)
    bas->solsta = 6;
  else if (bas->solsta == 6)
    bas->solsta = 5;
  // A certificate maps like an optimum with every bound and cost zero.
  const double g = infeasfactor(bas->prosta);
  // Every column of the dual form but the free ones (the multipliers of
  // rows whose bounds no item owns, an equation's) has the lower bound 0: a
  // superbasic one at zero sits at that bound, in a certificate's basis and
  // in an optimum's. A free one stays superbasic; taken to its lower bound,
  // which its row has no owner of, it left the basis of 7 in 100 random
  // unbounded LPs unmapped. (A form without rows has no basis to move its
  // columns into: its purification left the multiplier of an equation at
  // zero superbasic, and read as strictly inside its bound the equation's
  // logical became basic with the dual 3 that the column singleton owning
  // the bound gave it, the singleton at its bound.)
  std::vector<int32_t> bsk(od->bsk);
  {
    std::vector<char> isfree(bsk.size(), 0);
    for (int32_t k = od->nlow; k < od->nlow + od->nfree; ++k) isfree[od->vlist[k]] = 1;
    for (size_t q = 0; q < bsk.size(); ++q)
      if (bsk[q] == SK_SB && !isfree[q] && std::fabs(od->bx[q]) <= 1e-9) bsk[q] = SK_LO;
  }
  const auto &bx = od->bx;
  const auto &by = od->by;
  // The coefficient of singleton jj in row i (false when it has none).
  const auto coef = [&](int32_t jj, int32_t i, double *p) {
    bool found = false;
    forcolumn(lp->A, jj, [&](int32_t k, double a) {
      if (k == i && !found) {
        *p = a;
        found = true;
      }
    });
    return found && *p != 0.0;
  };
  // Ranged rows with a dual column: both multipliers.
  int32_t q2 = nq;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t q = od->rowmap[i];
    if (q >= nq || lp->bkc[i] != BK_RA) continue;
    const int32_t p = q2++;
    bas->y[i] = bx[q] - bx[p] - rowcost(lp, i) * g;
    if (bsk[q] == SK_LO && bsk[p] == SK_BS)
      bas->skc[i] = SK_UP;
    else if (bsk[q] == SK_BS && bsk[p] == SK_LO)
      bas->skc[i] = SK_LO;
    else
      bas->skc[i] = SK_BS;
  }
  // Columns with a dual row.
  int32_t bcol = q2;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t r = od->colmap[j], bk = lp->bkx[j];
    const double bl = lp->blx[j], bu = lp->bux[j];
    if (r < mc) {
      switch (bk) {
      case BK_FR:
        bas->skx[j] = SK_BS;
        bas->xx[j] = -by[r];
        break;
      case BK_LO:
      case BK_UP: {
        const int32_t b = bcol++;
        const double bound = bk == BK_LO ? bl : bu;
        if (bsk[b] == SK_SB || bsk[b] == SK_LO) {
          bas->skx[j] = SK_BS;
          bas->xx[j] = bound * g - by[r];
        } else if (bsk[b] == SK_BS) {
          bas->skx[j] = bk == BK_LO ? SK_LO : SK_UP;
          bas->xx[j] = bound * g;
          // A ray that moves the column away from its bound keeps it
          // there: the column is superbasic.
          const double v = -by[r];
          if (g == 0.0 && (bk == BK_LO ? v > 1e-9 : v < -1e-9)) {
            bas->skx[j] = SK_SB;
            bas->xx[j] = v;
          }
        } else {
          if (bk == BK_LO)
            sysenv_snprintf(sizeof why, why, "LO: Unexpected status key bskx[%d]=%d", b, bsk[b]);
          else
            sysenv_snprintf(sizeof why, why, "UP: Unexpected status key bskx[%d]=%d", b, bsk[b]);
          return unmapped(lp, why);
        }
        break;
      }
      default: {
        const int32_t b = bcol;
        bcol += 2;
        if (bsk[b] == SK_LO && bsk[b + 1] == SK_BS) {
          bas->skx[j] = bk == BK_FX ? SK_FX : SK_UP;
          bas->xx[j] = bu * g;
        } else if (bsk[b] == SK_BS && bsk[b + 1] == SK_BS) {
          return 12;
        } else if (bsk[b] == SK_BS && bsk[b + 1] == SK_LO) {
          bas->skx[j] = bk == BK_FX ? SK_FX : SK_LO;
          bas->xx[j] = bl * g;
        } else {
          bas->skx[j] = SK_BS;
          bas->xx[j] = reference(bk, bl, bu) * g - by[r];
        }
        break;
      }
      }
      continue;
    }
    switch (bas->skx[j]) {
    case SK_UN: break;
    case SK_SB: bas->xx[j] = 0.0; break;
    case SK_LO:
    case SK_FX: bas->xx[j] = bl * g; break;
    case SK_UP: bas->xx[j] = bu * g; break;
    default: return unmapped(lp, "3. Unexpected status key");
    }
  }
  // Rows with a dual column other than ranged ones: the multiplier, and
  // the statuses of the owners of its bounds.
  std::vector<int32_t> basicsingle(m, -1);
  for (int32_t i = 0; i < m; ++i) {
    const int32_t q = od->rowmap[i], bk = lp->bkc[i];
    if (q >= nq || bk == BK_RA) continue;
    const int32_t lown = od->lref[i], uown = od->uref[i];
    const bool lo = lown != none, upb = uown != none;
    int32_t w = bsk[q];
    if (upb && !lo) {
      bas->y[i] = od->ubnd[i] * g - bx[q];
      if (w == SK_LO) w = SK_UP;
    } else if (lo && !upb) {
      bas->y[i] = od->lbnd[i] * g + bx[q];
    } else if (lo && upb) {
      if (lown == uown) return unmapped(lp, "y is fixed");
      if (std::fabs(od->ubnd[i]) >= std::fabs(od->lbnd[i])) {
        bas->y[i] = od->lbnd[i] * g + bx[q];
      } else {
        bas->y[i] = od->ubnd[i] * g - bx[q];
        w = w == SK_LO ? SK_UP : w == SK_UP ? SK_LO : w;
      }
    } else {
      bas->y[i] = bx[q];
    }
    if (bk == BK_FX) bas->y[i] -= rowcost(lp, i) * g;
    // An owner at its bound, or basic; each gives the fault that keeps it
    // from it, or null.
    const auto atbound = [&](int32_t own, bool lower) -> const char * {
      if (own < m) {
        if (!(lower ? haslower(lp->bkc[own]) : hasupper(lp->bkc[own])))
          return lower ? "No lower bound" : "Does not has lowwer bound";
        bas->skc[own] = lower ? SK_LO : SK_UP;
        bas->xc[own] = (lower ? lp->blc[own] : lp->buc[own]) * g;
        return nullptr;
      }
      const int32_t jj = own - m, bkj = lp->bkx[jj];
      if (bkj == BK_LO) {
        bas->skx[jj] = SK_LO;
        bas->xx[jj] = lp->blx[jj] * g;
      } else if (bkj == BK_UP) {
        bas->skx[jj] = SK_UP;
        bas->xx[jj] = lp->bux[jj] * g;
      } else if (bkj == BK_FR) {
        return lower ? "4. Unexpected free column singleton" : "Unexpected free column singleton";
      } else {
        return "opt_isran(bkx[j])";
      }
      return nullptr;
    };
    const auto basic = [&](int32_t own, bool lower) -> const char * {
      if (own == none) return lower ? "1. k==nil" : "2. k==nil";
      if (own < m) {
        bas->skc[own] = SK_BS;
      } else {
        bas->skx[own - m] = SK_BS;
        basicsingle[i] = own - m;
      }
      return nullptr;
    };
    const char *fault = nullptr;
    switch (w) {
    case SK_BS:
    case SK_SB:
      if (lo) fault = atbound(lown, true);
      if (upb && !fault) fault = atbound(uown, false);
      break;
    case SK_LO:
      fault = basic(lown, true);
      if (upb && !fault) fault = atbound(uown, false);
      break;
    case SK_UP:
      fault = basic(uown, false);
      if (lo && !fault) fault = atbound(lown, true);
      break;
    default:
      sysenv_snprintf(sizeof why, why, "Unexpected dski=%d bassol->solsta: %d bassol->prosta: %d",
                      w, bas->solsta, bas->prosta);
      fault = why;
    }
    if (fault) return unmapped(lp, fault);
  }
  // Rows of the form whose slack is basic: their LP column leaves the
  // basis at a bound.
  for (int32_t k = 0; k < nrow; ++k) {
    const int32_t r = rowlist[k];
    if (r < 0 || r >= mc) return -1;
    const int32_t j = od->colinv[r];
    if (j < 0 || j >= n || bas->skx[j] != SK_BS) return -1;
    const int32_t bk = lp->bkx[j];
    const double bl = lp->blx[j], bu = lp->bux[j];
    if (g == 0.0 && bk != BK_FX && bk != BK_FR) {
      // A ray's column leaves at the side its value points to; one that
      // moves away from its bound stays superbasic with its value.
      const double v = bas->xx[j];
      if (bk == BK_LO && v > 1e-6) {
        bas->skx[j] = SK_SB;
      } else if (bk == BK_UP && v < -1e-6) {
        bas->skx[j] = SK_SB;
      } else {
        const bool lower = bk == BK_LO || (bk == BK_RA && v < -1e-6);
        bas->skx[j] = lower ? SK_LO : SK_UP;
        bas->xx[j] = 0.0;
      }
      continue;
    }
    if (bk == BK_LO || (bk == BK_RA && std::fabs(bu) >= std::fabs(bl))) {
      bas->skx[j] = SK_LO;
      bas->xx[j] = bl * g;
    } else if (bk == BK_UP || bk == BK_RA) {
      bas->skx[j] = SK_UP;
      bas->xx[j] = bu * g;
    } else if (bk == BK_FX) {
      bas->skx[j] = SK_FX;
      bas->xx[j] = bl * g;
    } else {
      bas->skx[j] = SK_SB;
    }
  }
  // A row's bound by its status, for the singletons that take up the rest.
  const auto rowbound = [&](int32_t i, double *v) {
    const int32_t sk = bas->skc[i];
    if (sk == SK_LO || sk == SK_FX || (lp->bkc[i] == BK_FX && sk != SK_BS)) {
      *v = lp->blc[i] * g;
    } else if (sk == SK_UP) {
      *v = lp->buc[i] * g;
    } else {
      return false;
    }
    return true;
  };
  // The rows' activities without the basic singletons, then the singletons
  // from their rows' equations.
  const auto activities = [&](std::vector<double> *act) {
    act->assign(m, 0.0);
    for (int32_t j = 0; j < n; ++j)
      forcolumn(lp->A, j, [&](int32_t i, double a) { (*act)[i] += a * bas->xx[j]; });
  };
  std::vector<double> act;
  for (int32_t i = 0; i < m; ++i)
    if (basicsingle[i] >= 0) bas->xx[basicsingle[i]] = 0.0;
  // Rows with a fixed dual: the row itself (a free row) or the free
  // singleton that fixed it is basic.
  std::vector<int32_t> fixedsingle(m, -1);
  for (int32_t i = 0; i < m; ++i) {
    if (od->rowmap[i] < nq) continue;
    bas->y[i] = od->lbnd[i] * g;
    const int32_t own = od->lref[i];
    if (own == i) {
      if (lp->bkc[i] != BK_FR) return unmapped(lp, "Not a free row");
      bas->skc[i] = SK_BS;
      continue;
    }
    if (own == none || own < m) return unmapped(lp, "gly[i]==nil");
    const int32_t jj = own - m;
    bas->skx[jj] = SK_BS;
    bas->xx[jj] = 0.0;
    fixedsingle[i] = jj;
  }
  activities(&act);
  for (int32_t i = 0; i < m; ++i) {
    const int32_t jj = basicsingle[i] >= 0 ? basicsingle[i] : fixedsingle[i];
    if (jj < 0) continue;
    double p = 0.0, v = 0.0;
    if (!coef(jj, i, &p)) return unmapped(lp, "4. t==nzj");
    if (!rowbound(i, &v)) return unmapped(lp, "Undetermined statuskey");
    bas->xx[jj] = (v - act[i]) / p;
    bas->xc[i] = v;
  }
  // Rows whose multiplier ended between its bounds without being basic.
  for (int32_t i = 0; i < m; ++i) {
    const int32_t q = od->rowmap[i];
    if (q < nq && bsk[q] == SK_SB) bas->skc[i] = SK_BS;
  }
  // Activities: basic rows at theirs, the others at their bounds. A ray
  // moves a row whose multiplier's column the Farkas vector of the dual
  // form leaves with a reduced cost of its own although it is basic (the
  // one it proves infeasible, or each of those a phase-1 simplex priced):
  // such a row leaves its bound into its side and stays superbasic at its
  // activity, as a column the ray moves does.
  const bool ray = bas->solsta == 6;
  activities(&act);
  for (int32_t i = 0; i < m; ++i) {
    double v = 0.0;
    if (bas->skc[i] == SK_BS || bas->skc[i] == SK_SB || !rowbound(i, &v)) {
      bas->xc[i] = act[i];
    } else if (ray && bas->skc[i] == SK_LO && lp->bkc[i] == BK_LO && act[i] > 1e-9) {
      bas->skc[i] = SK_SB;
      bas->xc[i] = act[i];
    } else if (ray && bas->skc[i] == SK_UP && lp->bkc[i] == BK_UP && act[i] < -1e-9) {
      bas->skc[i] = SK_SB;
      bas->xc[i] = act[i];
    } else {
      bas->xc[i] = v;
    }
  }
  return 0;
}

// The basic record's dual slacks from its duals and statuses (both forms).
void basicslacks(const optlpt *lp, optbassolt *bas)
{
  const double g = infeasfactor(bas->prosta);
  for (int32_t i = 0; i < lp->m; ++i) {
    const double t = rowcost(lp, i) * g + bas->y[i];
    switch (bas->skc[i]) {
    case SK_LO:
      bas->slc[i] = t;
      bas->suc[i] = 0.0;
      break;
    case SK_UP:
      bas->slc[i] = 0.0;
      bas->suc[i] = -t;
      break;
    case SK_FX:
    case SK_BS:
    case SK_SB:
      bas->slc[i] = std::max(t, 0.0);
      bas->suc[i] = std::max(-t, 0.0);
      break;
    default: break;
    }
  }
  for (int32_t j = 0; j < lp->n; ++j) {
    const double d = lp->c[j] * g - coldot(lp, j, bas->y);
    switch (bas->skx[j]) {
    case SK_LO:
      bas->slx[j] = d;
      bas->sux[j] = 0.0;
      break;
    case SK_UP:
      bas->slx[j] = 0.0;
      bas->sux[j] = -d;
      break;
    case SK_BS:
      if (g == 1.0) {
        bas->slx[j] = bas->sux[j] = 0.0;
        break;
      }
      [[fallthrough]];
    case SK_SB:
    case SK_FX:
      bas->slx[j] = std::max(d, 0.0);
      bas->sux[j] = std::max(-d, 0.0);
      break;
    default: break;
    }
  }
}

}  // namespace

int32_t optdat_restore(const optlpt *lp, optdatt *od, optitrsolt *sol, optbassolt *bas,
                       int32_t nrow, const int32_t *rowlist)
{
  if (!od) return 0;
  int32_t result = 0;
  // The basic solution; one of the dual form that does not map leaves its
  // statuses unknown. The identification's record has one status per
  // column of the form, also when the form has none: a dual form without
  // rows or columns (an LP whose columns all lie in no row) answers with
  // its empty basis, and every item of the LP takes the bound its
  // statuses give (such an optimum was dropped, and the path answered no
  // basic solution).
  const bool identified = od->bsk.size() == static_cast<size_t>(od->nc);
  if (bas && identified && !od->dualform) {
    restoreprimalbasic(lp, od, bas, nrow, rowlist);
    basicslacks(lp, bas);
  } else if (bas && identified) {
    // The analysis's statuses and values are those of the interior record
    // until its own restore below (without one, bas holds them already).
    const int32_t m = lp->m, n = lp->n;
    if (sol) {
      std::copy(sol->skc, sol->skc + m, bas->skc);
      std::copy(sol->skx, sol->skx + n, bas->skx);
      std::copy(sol->xc, sol->xc + m, bas->xc);
      std::copy(sol->xx, sol->xx + n, bas->xx);
      std::copy(sol->y, sol->y + m, bas->y);
    }
    const int32_t r = restoredualbasic(lp, od, bas, nrow, rowlist);
    if (r == 0) {
      basicslacks(lp, bas);
      // One basic entry per row is told when missed (the driver's checks
      // then decide on the record).
      int32_t nbasic = 0;
      for (int32_t i = 0; i < m; ++i) nbasic += bas->skc[i] == SK_BS;
      for (int32_t j = 0; j < n; ++j) nbasic += bas->skx[j] == SK_BS;
      if (nbasic != m)
        sysenv_printf(lp->env, kWrongBasicCount, nbasic, m, bas->prosta, bas->solsta);
    } else {
      bas->prosta = bas->solsta = 0;
      if (r > 0) result = r;
    }
  } else if (bas) {
    bas->prosta = bas->solsta = 0;
  }
  if (!sol) return result;
  // A double-bounded variable's status from both of its sides.
  for (int32_t k = 0; k < od->nu && !od->sku.empty(); ++k) {
    const int32_t q = od->vlist[od->nlow - od->nu + k];
    const int32_t lo = od->sk[q], up = od->sku[k];
    if (lo == 0) continue;
    if (lo == SK_LO && up == SK_LO)
      od->sk[q] = od->s[q] < od->su[k] ? SK_UP : SK_LO;
    else if (lo == SK_LO && up == SK_SB)
      od->sk[q] = SK_LO;
    else if (lo == SK_SB && up == SK_LO)
      od->sk[q] = SK_UP;
    else if (lo == SK_SB && up == SK_SB)
      od->sk[q] = SK_SB;
    else
      sysenv_fatal(lp->env, __FILE__, __LINE__, "Impossible sk[%d]:  %d", q, lo);
  }
  if (od->dualform)
    restoredual(lp, od, sol);
  else
    restoreprimal(lp, od, sol);
  return result;
}

void optdat_free(optdatt **od)
{
  if (!od) return;
  delete *od;
  *od = nullptr;
}
