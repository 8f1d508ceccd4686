// Cone set-up of the optimizer problem: orders the active cones by family
// (quadratic, rotated quadratic, primal exponential, primal power,
// infinity-norm, dual infinity-norm), within a family the cones whose
// members all need their own column first, then by size and index; decides
// for every member whether it is an existing variable's column (the first
// member whose row holds that variable alone), a column fixed at a constant,
// or a new column tied to its F row by a linking row; counts the bounds the
// members carry; and numbers rows, linear columns and semidefinite blocks.
// 0, or 1 when memory ran out.
#include <algorithm>
#include <cstring>
#include <vector>

#include "optimize/conic/conic_build.h"

namespace {

int32_t family(uint32_t type)
{
  switch (type) {
    case CONIC_QUAD: return 1;
    case CONIC_RQUAD: return 2;
    case CONIC_PEXP: return 3;
    case CONIC_PPOW: return 4;
    case CONIC_PINF: return 5;
    case CONIC_DINF: return 6;
    default: return 0;
  }
}

// Bound class of a kind-1 member f x_j + v.
enum { BND_FREE, BND_LOWER, BND_UPPER, BND_RANGED };
int32_t boundclass(conict *rec, int32_t j, double f)
{
  bool lo = conic_haslo(rec->bkx, j), up = conic_hasup(rec->bkx, j);
  if (lo && up) return BND_RANGED;
  if (!lo && !up) return BND_FREE;
  if (lo) return f >= 0.0 ? BND_LOWER : BND_UPPER;
  return f >= 0.0 ? BND_UPPER : BND_LOWER;
}

template <class T> T *newarray(conicoptprobt *op, int64_t n)
{
  int64_t m = n > 0 ? n : 1;
  T *p = static_cast<T *>(sysenv_calloc(op->env, __FILE__, __LINE__, static_cast<size_t>(m), sizeof(T)));
  return p;
}

}  // namespace

int32_t conic_classifymember(conict *rec, int64_t r, int32_t sentinel, const int32_t *varmember,
                             double *value)
{
  int32_t j = -1;
  double a = 0.0;
  int32_t kind = conic_classifyfrow(rec, r, &j, &a, value);
  if (kind == 1 && varmember[j] != sentinel) kind = 2;
  return kind;
}

void conic_getsinglevar(conict *rec, int64_t r, int32_t sentinel, const int32_t *varmember,
                        int32_t *var, double *coef)
{
  double v;
  conic_classifyfrow(rec, r, var, coef, &v);
  CONIC_ASSERT(rec, varmember[*var] == sentinel);
}

int32_t conic_setupcones(conict *rec, conicoptprobt *op, int32_t *numlink, int32_t **memberlink)
{
  *numlink = 0;
  *memberlink = nullptr;
  int32_t nc = rec->numcone;
  // Active cones and their non-plain member counts.
  std::vector<int32_t> marks(conic_bitwords(rec->numvar)), nonplain(nc + 1, 0);
  conic_countconemembers(rec, marks.data(), nonplain.data());
  std::vector<int32_t> active;
  int64_t total = 0;
  for (int32_t k = 0; k < nc; ++k) {
    if (conic_bit(rec->coneremoved, k)) continue;
    const conicconet *cone = conic_getcone(rec, k);
    CONIC_ASSERT(rec, cone->size > 0);
    if (family(cone->type) == 0) {
      sysenv_printf(rec->env, "ct: %d\n", static_cast<int>(cone->type));
      CONIC_ASSERT(rec, false);
    }
    active.push_back(k);
    total += cone->size;
  }
  int32_t n = static_cast<int32_t>(active.size());
  int32_t M = static_cast<int32_t>(total);
  op->numcone = n;
  op->groupcount = newarray<int32_t>(op, 7);
  op->grouplead = newarray<int32_t>(op, 7);
  op->conestart = newarray<int32_t>(op, n + 1);
  op->conelo = newarray<int32_t>(op, 2 * n);
  op->coneup = newarray<int32_t>(op, 2 * n);
  op->conera = newarray<int32_t>(op, 2 * n);
  op->conefx = newarray<int32_t>(op, 2 * n);
  op->boundstart = newarray<int32_t>(op, n);
  op->boundcols = newarray<int32_t>(op, M);
  op->powalpha0 = static_cast<double *>(sysenv_calloc(op->env, __FILE__, __LINE__, n + 1, sizeof(double)));
  op->powparam = newarray<conicpowparamt *>(op, n);
  op->conrow = newarray<int32_t>(op, rec->numcon);
  op->varcol = newarray<int32_t>(op, rec->numvar);
  op->barmap = newarray<int32_t>(op, rec->numbarvar);
  op->conepos = newarray<int32_t>(op, nc);
  op->varmember = newarray<int32_t>(op, rec->numvar);
  op->varscale = static_cast<double *>(sysenv_calloc(op->env, __FILE__, __LINE__, rec->numvar + 1, sizeof(double)));
  op->varshift = static_cast<double *>(sysenv_calloc(op->env, __FILE__, __LINE__, rec->numvar + 1, sizeof(double)));
  op->bardims = newarray<int32_t>(op, rec->numbarvar);
  int32_t *link = newarray<int32_t>(op, M);
  *memberlink = link;
  if (!op->groupcount || !op->grouplead || !op->conestart || !op->conelo || !op->coneup ||
      !op->conera || !op->conefx || !op->boundstart || !op->boundcols || !op->powalpha0 ||
      !op->powparam || !op->conrow || !op->varcol || !op->barmap || !op->conepos ||
      !op->varmember || !op->varscale || !op->varshift || !op->bardims || !link)
    return 1;

  // Order: by family; all-non-plain cones first; then size; then index.
  std::vector<int32_t> order = active;
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    const conicconet *ca = conic_getcone(rec, a), *cb = conic_getcone(rec, b);
    int32_t fa = family(ca->type), fb = family(cb->type);
    if (fa != fb) return fa < fb;
    int32_t la = nonplain[a] == ca->size ? 0 : 1, lb = nonplain[b] == cb->size ? 0 : 1;
    if (la != lb) return la < lb;
    if (ca->size != cb->size) return ca->size < cb->size;
    return a < b;
  });
  for (int32_t k = 0; k < nc; ++k) op->conepos[k] = nc;
  op->conestart[0] = 0;
  for (int32_t p = 0; p < n; ++p) {
    int32_t k = order[p];
    const conicconet *cone = conic_getcone(rec, k);
    op->conepos[k] = p;
    ++op->groupcount[family(cone->type)];
    if (nonplain[k] == cone->size) ++op->grouplead[family(cone->type)];
    op->conestart[p + 1] = op->conestart[p] + cone->size;
  }

  for (int32_t j = 0; j < rec->numvar; ++j) op->varmember[j] = M;
  for (int32_t q = 0; q < M; ++q) link[q] = M;
  int32_t boundoffset = 0;
  for (int32_t k : active) {
    int32_t p = op->conepos[k], s = op->conestart[p];
    const conicconet *cone = conic_getcone(rec, k);
    int32_t d = cone->size, fam = family(cone->type);
    const int64_t *rows = conic_getconemembers(rec, k);
    std::vector<int32_t> kind(d), cls(d, BND_FREE);
    int32_t nconst = 0;
    for (int32_t i = 0; i < d; ++i) {
      double v;
      kind[i] = conic_classifymember(rec, rows[i], M, op->varmember, &v);
      // A power cone holds one constant member of its own; a further one
      // gets a column tied to its F row, as a member in no bound class.
      if (fam == 4 && kind[i] == 0 && nconst++ > 0) kind[i] = 2;
      if (fam >= 5 && kind[i] != 2) {
        // Infinity-norm members carry no bounds or constants of their own:
        // a constant or bounded member gets a column tied to its F row.
        int32_t j = -1;
        double f = 0.0;
        if (kind[i] == 1) conic_getsinglevar(rec, rows[i], M, op->varmember, &j, &f);
        if (kind[i] == 0 || !conic_isfree(rec->bkx, j)) kind[i] = 2;
      }
      if (kind[i] == 2) {
        link[s + i] = (*numlink)++;
      } else if (kind[i] == 1) {
        int32_t j;
        double f;
        conic_getsinglevar(rec, rows[i], M, op->varmember, &j, &f);
        op->varmember[j] = s + i;
        op->varscale[j] = f;
        op->varshift[j] = v;
        cls[i] = boundclass(rec, j, f);
      }
    }
    int32_t *lo = op->conelo + 2 * p, *up = op->coneup + 2 * p, *ra = op->conera + 2 * p,
            *fx = op->conefx + 2 * p;
    op->boundstart[p] = boundoffset;
    if (fam == 3 || fam == 4) {
      CONIC_ASSERT(rec, fam == 4 || d == 3);
      int32_t *list = op->boundcols + boundoffset;
      int32_t len = 0;
      for (int32_t i = 0; i < d; ++i)
        if (kind[i] == 0) list[len++] = i, ++fx[0];
      CONIC_ASSERT(rec, fam == 3 ? fx[0] < 3 : fx[0] <= 1);
      const int32_t wanted[] = {BND_RANGED, BND_LOWER, BND_UPPER};
      for (int32_t w : wanted)
        for (int32_t i = 0; i < d; ++i)
          if (kind[i] == 1 && cls[i] == w) {
            list[len++] = i;
            ++(w == BND_RANGED ? ra[0] : (w == BND_LOWER ? lo[0] : up[0]));
          }
      boundoffset += len;
      if (fam == 4) {
        op->powalpha0[p] = cone->alpha[0];
        op->powparam[p] = static_cast<conicpowparamt *>(
            sysenv_calloc(op->env, __FILE__, __LINE__, 1, sizeof(conicpowparamt)));
        if (!op->powparam[p]) return 1;
        op->powparam[p]->nleft = cone->nleft;
        op->powparam[p]->alpha = cone->alpha;
      }
      continue;
    }
    int32_t h = fam == 2 ? 2 : 1;
    bool headloose = false, tailloose = false;
    for (int32_t i = 0; i < d; ++i) {
      bool head = i < h;
      int32_t part = head ? 0 : 1;
      if (kind[i] == 0) {
        if (head) {
          CONIC_ASSERT(rec, !headloose && lo[0] == 0 && ra[0] == 0 && fx[0] == 0);
        } else {
          CONIC_ASSERT(rec, i == d - 1);
        }
        ++fx[part];
        continue;
      }
      if (kind[i] == 2) {
        (head ? headloose : tailloose) = true;
        continue;
      }
      if (fam >= 5) {
        CONIC_ASSERT(rec, cls[i] == BND_FREE);
        continue;
      }
      int32_t c = cls[i];
      if (c == BND_FREE) {
        (head ? headloose : tailloose) = true;
        continue;
      }
      if (c == BND_UPPER) {
        if (fam == 2 && !head) {
          int32_t j = -1;
          double f = 0.0, v;
          conic_classifyfrow(rec, rows[i], &j, &f, &v);
          if (f >= 0.0)
            sysenv_fatal(rec->env, __FILE__, __LINE__,
                         "Variable: %d has an upper bound only rotated conic k: %d\n", j, k);
        }
        CONIC_ASSERT(rec, false);
      }
      if ((head ? headloose : tailloose) || (c == BND_LOWER && ra[part] > 0)) {
        // Out of the bounded members' order (its variable was claimed after
        // a member of the same part that another cone's variable made
        // linked): the member gets its own column tied to its F row, and the
        // variable keeps its bounds on a linear column.
        int32_t j = -1;
        double f = 0.0, v;
        conic_classifyfrow(rec, rows[i], &j, &f, &v);
        op->varmember[j] = M;
        link[s + i] = (*numlink)++;
        (head ? headloose : tailloose) = true;
        continue;
      }
      if (c == BND_RANGED)
        ++ra[part];
      else
        ++lo[part];
    }
  }

  // Rows: fixed constraints, then linking rows.
  int32_t nfixed = 0;
  for (int32_t i = 0; i < rec->numcon; ++i) {
    bool bounded = conic_haslo(rec->bkc, i) || conic_hasup(rec->bkc, i);
    CONIC_ASSERT(rec, !bounded || conic_isfixed(rec->bkc, i));
    op->conrow[i] = bounded ? nfixed++ : -1;
  }
  op->numrow = nfixed + *numlink;
  for (int32_t i = 0; i < rec->numcon; ++i)
    if (op->conrow[i] < 0) op->conrow[i] = op->numrow;
  // Linear columns: one-sided variables, then ranged ones.
  int32_t n1 = 0, n2 = 0;
  for (int32_t j = 0; j < rec->numvar; ++j) {
    op->varcol[j] = rec->numvar;
    if (conic_isfixed(rec->bkx, j) || op->varmember[j] != M) continue;
    bool lo = conic_haslo(rec->bkx, j), up = conic_hasup(rec->bkx, j);
    if (!lo && !up) {
      sysenv_printf(rec->env, "j: %d %d %d\n", j, 0, 0);
      CONIC_ASSERT(rec, false);
    }
    if (lo != up) op->varcol[j] = n1++;
  }
  for (int32_t j = 0; j < rec->numvar; ++j)
    if (!conic_isfixed(rec->bkx, j) && op->varmember[j] == M && conic_haslo(rec->bkx, j) &&
        conic_hasup(rec->bkx, j))
      op->varcol[j] = n1 + n2++;
  op->numlin1 = n1;
  op->numlin2 = n2;
  for (int32_t p = 0; p <= n; ++p) op->conestart[p] += n1 + n2;
  op->numcol = n1 + n2 + M;
  for (int32_t p = 0; p < n; ++p) {
    int32_t k = order[p];
    int32_t fam = family(conic_getcone(rec, k)->type);
    if (fam != 3 && fam != 4) continue;
    int32_t len = op->conefx[2 * p] + op->conera[2 * p] + op->conelo[2 * p] + op->coneup[2 * p];
    for (int32_t q = 0; q < len; ++q) op->boundcols[op->boundstart[p] + q] += op->conestart[p];
  }
  int32_t nb = 0;
  for (int32_t b = 0; b < rec->numbarvar; ++b) {
    if (conic_bit(rec->barvarremoved, b)) {
      op->barmap[b] = rec->numbarvar;
      continue;
    }
    op->bardims[nb] = rec->bardim[b];
    op->barmap[b] = nb++;
  }
  op->numbar = nb;
  int32_t sum = 0;
  for (int32_t g = 0; g < 7; ++g) sum += op->groupcount[g];
  CONIC_ASSERT(rec, sum == n);
  return 0;
}
