// Forrest–Tomlin column replacement of the factored lu object. The new
// column, transformed by L and the earlier etas (the spike), takes the place
// of the leaving column in U; the pivot row r of the leaving column moves to
// the end of the U order; the old off-diagonal part of row r is eliminated
// against the rows below it (the rows the unit Uᵀ solve reaches), and the
// multipliers are stored as a row eta at the bottom of the L file. The new
// pivot is spike[r] − Σ µ_H·spike[H].
//
// Result: 0 updated; 13 rejected as unstable (nothing changed); 14 no room
// (state 0, refactor; resizeflag tells whether to enlarge) or eta file full
// (state 3, the update stands); 23 updated, refactorization recommended.
// Short work arrays are fatal space errors naming src/lu/luupdate.
#include <cmath>

#include "cpub/sysenv.h"
#include "lu/lu.h"

namespace {

constexpr const char *SRC = "src/lu/luupdate";
constexpr double TINY = 1e-14;

// Appends (i, entering, v) to row i and column j; both have room.
void appendentry(lut *o, int32_t i, int32_t j, double v)
{
  const int32_t p = o->ufirr[i] + o->uuser[i]++;
  const int32_t s = o->ufirc[j] + o->uusec[j]++;
  o->subj[p] = j;
  o->valr[p] = v;
  o->posc[p] = s;
  o->subi[s] = i;
  o->valc[s] = v;
  o->posr[s] = p;
  o->nzu += 1;
}

// Step 7c: the spike enters U as column j. 0, or the storage result.
int32_t insertspike(lut *o, int32_t r, int32_t j, int32_t spikelen, double *spike,
                    const int32_t *spikelist)
{
  for (int32_t t = 0; t < spikelen; ++t) {
    const int32_t i = spikelist[t];
    const double v = spike[i];
    spike[i] = 0;
    if (i == r || !(std::fabs(v) > o->droptol)) continue;
    int32_t res = LU_RES_OK;
    if (o->uuser[i] == o->uszer[i]) res = lusto_resizerow(o, i, o->uuser[i] + 1);
    if (res == LU_RES_OK && o->uusec[j] == o->uszec[j])
      res = lusto_resizecol(o, j, o->uusec[j] + (spikelen - t));
    if (res != LU_RES_OK) {
      for (int32_t u = t + 1; u < spikelen; ++u) spike[spikelist[u]] = 0;
      return res;
    }
    appendentry(o, i, j, v);
  }
  return LU_RES_OK;
}

// Step 7e: stores the eta (ne entries) below lbeg. 0, or no room.
int32_t storeeta(lut *o, int32_t r, int32_t ne, const int32_t *idx, const double *mult)
{
  if (ne < 1) return LU_RES_OK;
  if (o->uendr + ne > o->lbeg || o->uendc + ne > o->lbeg) {
    int32_t res = lusto_compressrows(o);
    if (res != LU_RES_OK) return res;
    if (o->uendr + ne > o->lbeg || o->uendc + ne > o->lbeg) return LU_RES_STORAGE;
  }
  sysenv_assert(o->env, SRC, __LINE__, o->lupds < o->mlu && o->uendr <= o->wsze - o->lupds);
  o->nzl += ne;
  o->lbeg -= ne;
  o->lupdbeg[o->lupds + 1] = o->lbeg;
  o->lupdrow[o->lupds] = r;
  o->lupds += 1;
  for (int32_t k = 0; k < ne; ++k) {
    o->subj[o->lbeg + k] = idx[k];
    o->valr[o->lbeg + k] = mult[k];
  }
  sysenv_assert(o->env, SRC, __LINE__, o->uendr <= o->lbeg && o->uendc <= o->lbeg);
  return LU_RES_OK;
}

// Step 9: row r moves to the end of the U order.
void moverowtoend(lut *o, int32_t r)
{
  systimert t0;
  lu_tick(o, &t0);
  const int32_t n = o->nrow;
  if (o->upermlast != r) {
    const int32_t f = o->upermf[r], b = o->upermb[r];
    if (b != n)
      o->upermf[b] = f;
    else
      o->upermfirst = f;
    o->upermb[f] = b;
    o->upermf[o->upermlast] = r;
    o->upermb[r] = o->upermlast;
    o->upermf[r] = n;
    o->upermlast = r;
  }
  o->upermdirty = 1;
  sysenv_assert(o->env, SRC, __LINE__, o->uuser[r] == 0);
  lu_charge(o, LUW_UPDP, 1, &t0);
}

}  // namespace

bool luupdate_shouldrefactor(const lut *o)
{
  if (o->refactorfreq > 0) return o->numupd >= o->refactorfreq;
  bigint w, lhs, rhs;
  bigint_zero(&w);
  for (int32_t k = 0; k <= LUW_FACTORFINALIZE; ++k) bigint_add(&w, &o->cur[k].work);
  bigint_setint64(&lhs, 4 * static_cast<int64_t>(o->numupd) - 4);
  bigint_muluint64(&lhs, static_cast<uint64_t>(o->nzl) + static_cast<uint64_t>(o->nzu));
  bigint_copy(&rhs, &o->updwork);
  bigint_muluint64(&rhs, 4);
  bigint_muluint64(&w, 6);
  bigint_add(&rhs, &w);
  return bigint_compare(&lhs, &rhs) >= 0 && o->lupds >= 11;
}

int32_t luupdate_update(lut *o, int32_t leaving, int32_t entering, int32_t rowlen,
                        const int32_t *rowlist, int32_t spikelen, double *spike,
                        int32_t *spikelist, int64_t *work, int64_t etalen, int32_t *etawork,
                        int64_t marklen, int64_t dlen, double *dwork)
{
  systimert tall;
  lu_tick(o, &tall);
  if (work) *work = 0;
  const int32_t nrow = o->nrow, ncol = o->ncol;
  sysenv_checkspace(o->env, SRC, __LINE__, 2 * static_cast<uint64_t>(nrow),
                    static_cast<uint64_t>(etalen));
  sysenv_checkspace(o->env, SRC, __LINE__, nrow + 2 * static_cast<uint64_t>(ncol),
                    static_cast<uint64_t>(marklen));
  sysenv_checkspace(o->env, SRC, __LINE__, 2 * static_cast<uint64_t>(ncol),
                    static_cast<uint64_t>(dlen));
  const int32_t r = o->invq[leaving];
  sysenv_assert(o->env, SRC, __LINE__,
                o->lupds <= o->mlu && nrow == ncol && rowlen > 0 && rowlist[0] == r &&
                    o->q[r] == leaving);

  systimert t0;
  lu_tick(o, &t0);
  int32_t kept = 0;
  for (int32_t t = 0; t < spikelen; ++t) {
    const int32_t i = spikelist[t];
    if (std::fabs(spike[i]) <= TINY)
      spike[i] = 0;
    else
      spikelist[kept++] = i;
  }
  lu_charge(o, LUW_UPDINITSYM, spikelen, &t0);
  spikelen = kept;

  double *w = dwork, *mult = dwork + nrow;
  for (int32_t k = o->ufirr[r]; k < o->ufirr[r] + o->uuser[r]; ++k) w[o->subj[k]] = o->valr[k];
  lu_tick(o, &t0);
  int32_t ne = 0;
  double S = 0, vmax = 0, smax = 0;
  uint64_t work4 = 0;
  for (int32_t t = 1; t < rowlen; ++t) {
    const int32_t h = rowlist[t], c = o->q[h];
    const double mu = w[c] / o->diag[h];
    w[c] = 0;
    if (std::fabs(mu) > TINY) {
      etawork[ne] = h;
      mult[ne++] = -mu;
      S += spike[h] * mu;
      vmax = std::fmax(vmax, std::fabs(mu));
      for (int32_t k = o->ufirr[h]; k < o->ufirr[h] + o->uuser[h]; ++k)
        w[o->subj[k]] -= mu * o->valr[k];
      work4 += o->uuser[h];
    }
    smax = std::fmax(smax, std::fabs(spike[h]));
  }
  lu_charge(o, LUW_UPDNUMERICAL, work4, &t0);
  const double p = spike[r] - S;
  const int32_t leavecount = o->uusec[leaving];
  auto clearwork = [&]() {
    for (int32_t k = 0; k < ne; ++k) mult[k] = 0;
    for (int32_t t = 0; t < spikelen; ++t) spike[spikelist[t]] = 0;
    for (int32_t t = 0; t < rowlen; ++t) w[o->q[rowlist[t]]] = 0;
  };
  if (std::fabs(p) < o->abspivtol || std::fabs(p) <= smax * vmax * o->updtol) {
    clearwork();
    lu_charge(o, LUW_UPDATE, 0, &tall);
    return LU_RES_UNSTABLE;
  }

  systimert t7;
  lu_tick(o, &t7);
  while (o->uusec[leaving] > 0) {
    const int32_t s = o->ufirc[leaving] + o->uusec[leaving] - 1;
    lusto_delentry(o, o->subi[s], o->posr[s]);
  }
  o->nzu -= leavecount;
  o->invq[leaving] = nrow;
  o->q[r] = entering;
  o->invq[entering] = r;
  o->diag[r] = p;
  int32_t res = insertspike(o, r, entering, spikelen, spike, spikelist);
  if (res == LU_RES_OK) {
    sysenv_assert(o->env, SRC, __LINE__, o->uendr <= o->lbeg && o->uendc <= o->lbeg);
    systimert te;
    lu_tick(o, &te);
    res = storeeta(o, r, ne, etawork, mult);
    lu_charge(o, LUW_UPDLCORE, 0, &te);
  }
  if (res == LU_RES_OK) {
    const int32_t old = o->uuser[r];
    while (o->uuser[r] > 0) lusto_delentry(o, r, o->ufirr[r]);
    o->nzu -= old;
  }
  lu_charge(o, LUW_UPDUNONTRI, 0, &t7);
  if (res == LU_RES_OK) {
    moverowtoend(o, r);
  } else {
    o->resizeflag = o->numupd < 101 ? 1 : 0;
    o->factormode = 0;
    res = LU_RES_NOROOM;
  }
  clearwork();
  lu_charge(o, LUW_UPDU, work4 + 6 * static_cast<uint64_t>(leavecount) +
                             6 * static_cast<uint64_t>(spikelen) + ne,
            nullptr);
  if (res == LU_RES_OK) {
    o->numupd += 1;
    if (o->lupds == o->mlu)
      res = LU_RES_NOROOM;
    else if (luupdate_shouldrefactor(o))
      res = LU_RES_REFACTOR;
    bigint_adduint64(&o->updwork, static_cast<uint64_t>(o->nzl) + static_cast<uint64_t>(o->nzu));
  }
  lu_charge(o, LUW_UPDATE, 0, &tall);
  return res;
}
