// Solution of the reformulated working problem from the optimizer's output:
// status keys, values and bound duals of constraints and variables (member
// variables through their member column x = (m - v)/f, linear ones through
// their column sign), member duals per cone, the duals that constant cone
// members put on fixed variables, and the semidefinite blocks. Constants
// enter multiplied by P = 0 for a certificate and 1 otherwise.
#include <cmath>
#include <cstring>
#include <vector>

#include "math/mosm.h"
#include "optimize/conic/conic_build.h"
#include "zolma.h"

namespace {

// The multipliers of the constraints with the member duals handed back: a
// constraint whose only cone member is a variable m alone in its column
// (coefficient a), held by the cone through the F row f m, takes the
// multiplier under which m's equation holds with its member dual d and its
// bound duals, (P c_m - f d - slx_m + sux_m) / a; the others keep theirs.
// The optimizer's multiplier and member dual meet that equation only within
// its dual tolerance, and a fixed variable's reduced cost formed from the
// multiplier then misses the task's equation, which reads the member dual,
// by its coefficient times that miss: a fixed-integer problem with 7.3e3 in
// the row of a nearly inactive dual exponential cone got the fixed column's
// reduced cost 1.2e-5 off (the multiplier 3.7e-9 against the member dual
// 2.0e-9), and the driver refused the answer (unknown). A certificate
// (P = 0) keeps its multipliers: the mixed-integer search weighs a conic
// node's ray against the sizes of its bounds, and rays of two small conic
// problems whose fixed columns took the member duals failed that test,
// which left their nodes undecided (numerical trouble).
//
// Only a miss within kMemberRowMiss of the equation's terms is the
// optimizer's: m's equation can hold duals that the way back adds only
// later. Without presolve, the lower bound of a member of a primal
// exponential cone whose first member was fixed had its dual 0 here and
// 0.998 after the undos; read without it, m's equation moved the
// multiplier of its row from -0.245 to 0.285, which put a fixed column of
// that row 0.52 off its equation on the task (unknown).
constexpr double kMemberRowMiss = 1e-6;

std::vector<double> memberrowduals(conict *rec, double P)
{
  std::vector<double> y(rec->y, rec->y + rec->numcon);
  if (P == 0.0) return y;
  std::vector<int32_t> count(rec->numcon, 0), from(rec->numcon, -1);
  std::vector<double> value(rec->numcon, 0.0);
  for (int32_t k = 0; k < rec->numcone; ++k) {
    if (conic_bit(rec->coneremoved, k)) continue;
    const conicconet *cone = conic_getcone(rec, k);
    for (int32_t t = 0; t < cone->size; ++t) {
      int32_t len;
      const int32_t *var;
      const double *val;
      double g;
      conic_getfrow(__LINE__, rec, conic_getconemembers(rec, k)[t], &len, &var, &val, &g);
      if (len != 1 || var[0] >= rec->numvar0 || rec->acollen[var[0]] != 1) continue;
      const int32_t m = var[0];
      const int32_t i = rec->arowidx[rec->acolptr[m]];
      const double a = rec->aval[rec->acolptr[m]];
      if (a == 0.0 || conic_isfixed(rec->bkx, m)) continue;
      const double terms[] = {P * rec->c[m], val[0] * rec->memberdual[cone->memberstart + t],
                              rec->slx[m], rec->sux[m]};
      const double miss = terms[0] - terms[1] - terms[2] + terms[3] - a * rec->y[i];
      double size = 1.0 + std::fabs(a * rec->y[i]);
      for (double e : terms) size += std::fabs(e);
      if (!(std::fabs(miss) <= kMemberRowMiss * size)) continue;
      ++count[i];
      value[i] = (terms[0] - terms[1] - terms[2] + terms[3]) / a;
      from[i] = m;
    }
  }
  // A variable the reformulation gave more entries does not stand alone.
  for (int64_t q = 0; q < rec->numextra; ++q) {
    const int32_t i = rec->extracon[q];
    if (from[i] == rec->extravar[q]) count[i] = 0;
  }
  for (int32_t i = 0; i < rec->numcon; ++i)
    if (count[i] == 1) y[i] = value[i];
  return y;
}

}  // namespace

int32_t conic_getsolution(conicoptprobt *op, conict *rec)
{
  rec->prosta = 0;
  rec->solsta = 0;
  if (conic_allocsolution(rec)) return 1;
  rec->prosta = op->prosta;
  rec->solsta = op->solsta;
  double P = (op->solsta == ZLM_SOL_STA_UNKNOWN || op->solsta == ZLM_SOL_STA_OPTIMAL) ? 1.0 : 0.0;
  int32_t m = op->numrow, M = op->numcol - op->numlin1 - op->numlin2, nlin = op->numlin1 + op->numlin2;

  for (int32_t i = 0; i < rec->numcon; ++i) {
    int32_t r = op->conrow[i];
    if (r >= m) {
      rec->skc[i] = ZLM_SK_SUPBAS;
      rec->y[i] = rec->xc[i] = rec->slc[i] = rec->suc[i] = 0.0;
    } else {
      rec->skc[i] = ZLM_SK_FIX;
      rec->xc[i] = P * rec->blc[i];
      rec->y[i] = op->y[r];
      double t = P * rec->cc[i] + rec->y[i];
      rec->slc[i] = t > 0.0 ? t : 0.0;
      rec->suc[i] = -t > 0.0 ? -t : 0.0;
    }
  }

  for (int32_t k = 0; k < rec->numcone; ++k) {
    int32_t p = op->conepos[k];
    if (p >= rec->numcone || conic_bit(rec->coneremoved, k)) {
      rec->conesta[k] = 0;
      continue;
    }
    CONIC_ASSERT(rec, op->conesta[p] >= 0 && op->conesta[p] <= 10);
    rec->conesta[k] = op->conesta[p];
    const conicconet *cone = conic_getcone(rec, k);
    int32_t first = op->conestart[p] - nlin;
    CONIC_ASSERT(rec, first >= 0 && op->conestart[p + 1] - op->conestart[p] == cone->size &&
                          first + cone->size <= M);
    std::memcpy(rec->memberdual + cone->memberstart, op->conedual + first, sizeof(double) * cone->size);
  }

  for (int32_t j = 0; j < rec->numvar; ++j) {
    rec->skx[j] = ZLM_SK_SUPBAS;
    rec->slx[j] = rec->sux[j] = 0.0;
    bool lo = conic_haslo(rec->bkx, j), up = conic_hasup(rec->bkx, j);
    if (op->varmember[j] != M) {
      int32_t col = op->conestart[0] + op->varmember[j];
      CONIC_ASSERT(rec, op->varcol[j] == rec->numvar);
      double f = op->varscale[j], v = op->varshift[j];
      rec->xx[j] = (op->x[col] - P * v) / f;
      if (!lo && !up) continue;
      int32_t e = op->colbnd[col], elo = -1, eup = -1;
      if (f >= 0.0) {
        elo = lo ? e : -1;
        eup = up ? (lo ? e + 1 : e) : -1;
      } else {
        eup = up ? e : -1;
        elo = lo ? (up ? e + 1 : e) : -1;
      }
      double s = f >= 0.0 ? -f : f;
      if (elo >= 0) rec->slx[j] = s * op->bnddual[elo];
      if (eup >= 0) rec->sux[j] = s * op->bnddual[eup];
      if (elo >= 0 && op->bndsta[elo] == 3)
        rec->skx[j] = ZLM_SK_LOW;
      else if (eup >= 0 && op->bndsta[eup] == 3)
        rec->skx[j] = ZLM_SK_UPR;
    } else if (op->varcol[j] >= rec->numvar) {
      rec->skx[j] = ZLM_SK_FIX;
      rec->xx[j] = P * rec->blx[j];
    } else {
      int32_t col = op->varcol[j], e = op->colbnd[col];
      double s = op->colsign[j];
      CONIC_ASSERT(rec, !conic_isfixed(rec->bkx, j));
      rec->xx[j] = s * op->x[col];
      if (s > 0.0) {
        rec->slx[j] = -op->bnddual[e] / s;
        bool ranged = lo && up;
        if (ranged) rec->sux[j] = -op->bnddual[e + 1] / s;
        rec->skx[j] = ranged && op->bndsta[e + 1] == 3 ? ZLM_SK_UPR : op->bndsta[e];
      } else {
        rec->slx[j] = 0.0;
        rec->sux[j] = op->bnddual[e] / s;
        int32_t st = op->bndsta[e];
        rec->skx[j] = st == 3 ? 4 : (st == 4 ? 3 : st);
      }
    }
  }

  std::vector<double> yfixed = memberrowduals(rec, P);

  // Activities of the constraints without a row, from every variable (a
  // member variable counts as well); reduced costs of the fixed variables,
  // from the multipliers that go with the member duals (memberrowduals).
  for (int32_t j = 0; j < rec->numvar0; ++j) {
    bool fixed = op->varmember[j] == M && op->varcol[j] >= rec->numvar;
    double u = P * rec->c[j];
    for (int32_t q = 0; q < rec->acollen[j]; ++q) {
      int32_t i = rec->arowidx[rec->acolptr[j] + q];
      double a = rec->aval[rec->acolptr[j] + q];
      if (op->conrow[i] >= m) rec->xc[i] += a * rec->xx[j];
      if (fixed) u -= a * yfixed[i];
    }
    if (fixed) {
      rec->slx[j] = u > 0.0 ? u : 0.0;
      rec->sux[j] = -u > 0.0 ? -u : 0.0;
    }
  }

  for (int32_t k = 0; k < rec->numcone; ++k) {
    if (conic_bit(rec->coneremoved, k)) continue;
    const conicconet *cone = conic_getcone(rec, k);
    for (int32_t i = 0; i < cone->size; ++i) {
      double d = rec->memberdual[cone->memberstart + i];
      int32_t len;
      const int32_t *var;
      const double *val;
      double g;
      conic_getfrow(__LINE__, rec, conic_getconemembers(rec, k)[i], &len, &var, &val, &g);
      for (int32_t t = 0; t < len; ++t) {
        if (!conic_isfixed(rec->bkx, var[t])) continue;
        double s = val[t] * d;
        if (s < 0.0)
          rec->slx[var[t]] += -s;
        else
          rec->sux[var[t]] += s;
      }
    }
  }

  // Entries the reformulation added (the variables that replaced small
  // semidefinite blocks among them) count in the activities as well.
  for (int64_t q = 0; q < rec->numextra; ++q) {
    int32_t i = rec->extracon[q];
    if (op->conrow[i] >= m) rec->xc[i] += rec->extraval[q] * rec->xx[rec->extravar[q]];
  }

  int64_t offset = 0;
  for (int32_t b = 0; b < rec->numbarvar; ++b) {
    if (op->barmap[b] >= rec->numbarvar) continue;
    int64_t len = static_cast<int64_t>(rec->bardim[b]) * (rec->bardim[b] + 1) / 2;
    std::memcpy(rec->barx + rec->barvarptr[b], op->barx + offset, sizeof(double) * len);
    std::memcpy(rec->bars + rec->barvarptr[b], op->bars + offset, sizeof(double) * len);
    offset += len;
    for (int32_t k = 0; rec->bara && k < mosm_getnummat(rec->bara, b); ++k) {
      int32_t i;
      int64_t nnz;
      mosm_getmat(rec->bara, b, k, &i, &nnz);
      if (op->conrow[i] >= m)
        rec->xc[i] += mosm_dotpacked(rec->mathenv, rec->bara, b, k, rec->barx + rec->barvarptr[b]);
    }
  }
  return 0;
}
