// Assembly of the optimizer problem from the reformulated working record:
// column signs, objective and its constant, right-hand sides, the
// column-stored matrix with the linking rows (member column = its F row),
// bound entries of linear and member columns, constant members, semidefinite
// stores and the solution arrays that the optimizer fills. Then the copy of
// the optimizer's solution back into the working record, and the
// reformulation driver that runs every step in its fixed order.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "math/mathenv.h"
#include "math/mosm.h"
#include "optimize/conic/conic_build.h"
#include "zolma.h"

namespace {

// Turns the reformulated record into the column-stored problem that the optimizer works on.
// conic_setupcones fixes the numbering first; then one pass counts entries to size the arrays and
// a later pass fills them, and both must skip the same items. A variable ends up as a linear
// column, possibly negated, as a cone member's column, scaled and shifted, or, when fixed, as a
// constant moved into right-hand sides and objective. M, the number of cone member positions,
// doubles as the mark for "none" in varmember and link. A failed build leaves its partial arrays
// in op for conic_freeoptprob.
template <class T> T *opalloc(conicoptprobt *op, int64_t n)
{
  // At least one item is requested, so a null result means that memory ran out even for an empty
  // array. The zeroed block matters as well: collen is counted up straight from it.
  return static_cast<T *>(
      sysenv_calloc(op->env, __FILE__, __LINE__, static_cast<size_t>(n > 0 ? n : 1), sizeof(T)));
}

template <class T> void opfree(conicoptprobt *op, T *&p)
{
  if (p) sysenv_free(op->env, __FILE__, __LINE__, p);
  p = nullptr;
}

// varmember[j] holds the cone member position whose column stands for variable j; the value M
// means that there is none.
bool ismember(const conicoptprobt *op, int32_t M, int32_t j) { return op->varmember[j] != M; }

// Column of variable j: its linear column, its member column, or -1.
int32_t varcolumn(const conict *rec, const conicoptprobt *op, int32_t M, int32_t j)
{
  // Member columns follow one another from the first cone's start: with conestart[0] = 10, member
  // position 4 is column 14.
  if (op->varmember[j] != M) return op->conestart[0] + op->varmember[j];
  if (op->varcol[j] < rec->numvar) return op->varcol[j];
  return -1;
}

// Code by which the bound layout below is chosen: 3 and 4 read their columns from boundcols, 2 has
// two head members, 5 and 6 may hold no constant members.
int32_t family(uint32_t type)
{
  return type == CONIC_QUAD ? 1 : type == CONIC_RQUAD ? 2 : type == CONIC_PEXP ? 3
       : type == CONIC_PPOW ? 4 : type == CONIC_PINF ? 5 : type == CONIC_DINF ? 6 : 0;
}

// Copies matrix k of block b of store `from` into the open block of `to`
// as row r.
void copymatrix(const mosmt *from, int32_t b, int32_t k, mosmt *to, int32_t r)
{
  int32_t row;
  int64_t nnz;
  mosm_getmat(from, b, k, &row, &nnz);
  std::vector<int32_t> rows(nnz), cols(nnz);
  std::vector<double> vals(nnz);
  // An empty matrix has nothing to read but is still added, which keeps the number of matrices
  // equal to the count made when the store was created.
  if (nnz > 0) mosm_getmattriplets(from, b, k, rows.data(), cols.data(), vals.data());
  mosm_addmat(to, r, nnz, rows.data(), cols.data(), vals.data());
}

// Works in two passes, because mosm_create takes the matrix and entry totals up front. The skip
// tests of both passes have to agree, or the totals no longer fit what is added. Returns 1 when a
// store could not be created.
int32_t buildbarstores(conict *rec, conicoptprobt *op)
{
  int64_t cmat = 0, cnz = 0, amat = 0, anz = 0;
  for (int32_t b = 0; b < rec->numbarvar; ++b) {
    // A barmap value of numbarvar or more marks a block that has no place in the optimizer
    // problem.
    if (op->barmap[b] >= rec->numbarvar) continue;
    int32_t row;
    int64_t nnz;
    for (int32_t k = 0; rec->barc && k < mosm_getnummat(rec->barc, b); ++k) {
      mosm_getmat(rec->barc, b, k, &row, &nnz);
      ++cmat;
      cnz += nnz;
    }
    for (int32_t k = 0; rec->bara && k < mosm_getnummat(rec->bara, b); ++k) {
      mosm_getmat(rec->bara, b, k, &row, &nnz);
      // Matrices of a constraint without a row are left out, here and again when the block is
      // filled.
      if (op->conrow[row] >= op->numrow) continue;
      ++amat;
      anz += nnz;
    }
  }
  op->barc = mosm_create(rec->env, rec->mathenv, 1, op->numbar, cmat, cnz);
  op->bara = mosm_create(rec->env, rec->mathenv, op->numrow, op->numbar, amat, anz);
  if (!op->barc || !op->bara) return 1;
  mosm_addrows(op->barc, 1);
  mosm_addrows(op->bara, op->numrow);
  for (int32_t b = 0; b < rec->numbarvar; ++b) {
    if (op->barmap[b] >= rec->numbarvar) continue;
    mosm_beginblock(op->barc, rec->bardim[b]);
    mosm_beginblock(op->bara, rec->bardim[b]);
    for (int32_t k = 0; rec->barc && k < mosm_getnummat(rec->barc, b); ++k)
      copymatrix(rec->barc, b, k, op->barc, 0);
    std::vector<std::pair<int32_t, int32_t>> mats;
    for (int32_t k = 0; rec->bara && k < mosm_getnummat(rec->bara, b); ++k) {
      int32_t row;
      int64_t nnz;
      mosm_getmat(rec->bara, b, k, &row, &nnz);
      if (op->conrow[row] < op->numrow) mats.push_back({op->conrow[row], k});
    }
    // Renumbering can change the order of the rows, so the matrices are sorted by new row: old
    // rows 2 and 5 mapped to 7 and 1 are added as 1, then 7.
    std::sort(mats.begin(), mats.end());
    for (auto &m : mats) copymatrix(rec->bara, b, m.second, op->bara, m.first);
    mosm_endblock(op->barc);
    mosm_endblock(op->bara);
  }
  return 0;
}

}  // namespace

int32_t conic_buildoptprob(conict *rec, conicoptprobt *op)
{
  op->env = rec->env;
  op->mathenv = rec->mathenv;
  int32_t numlink = 0, *link = nullptr;
  int32_t fail = conic_setupcones(rec, op, &numlink, &link);
  // Frees the link array on each way out, including an exception from one of the vectors. It is
  // set up before the test of fail, so a failed set-up is covered too.
  struct linkguard {
    conicoptprobt *op;
    int32_t *&p;
    ~linkguard() { opfree(op, p); }
  } guard{op, link};
  if (fail) return 1;
  // Columns are laid out as numlin1 with one bound, numlin2 with two bounds, then the M cone
  // members.
  int32_t n = op->numcone, M = op->numcol - op->numlin1 - op->numlin2;
  // Linking rows come last: link value 0 is row nfixed.
  int32_t nfixed = op->numrow - numlink, m = op->numrow;
  CONIC_ASSERT(rec, n == 0 || op->powparam);

  // Cone at each position.
  std::vector<int32_t> coneat(n);
  // Inverts conepos. A position of numcone or more marks a cone that was dropped, and it must not
  // be used as an index.
  for (int32_t k = 0; k < rec->numcone; ++k)
    if (op->conepos[k] < rec->numcone) coneat[op->conepos[k]] = k;

  op->colsign = opalloc<double>(op, rec->numvar);
  if (!op->colsign) return 1;
  // A linear variable with only an upper bound is stored negated, which turns that bound into a
  // lower one: x <= 5 becomes x' = -x >= -5. Member columns keep sign 1 because varscale already
  // carries their sign.
  for (int32_t j = 0; j < rec->numvar; ++j)
    op->colsign[j] = (!ismember(op, M, j) && !conic_haslo(rec->bkx, j) && conic_hasup(rec->bkx, j))
                         ? -1.0 : 1.0;

  // Slots 2p and 2p + 1 count two groups of the cone at position p; in the quadratic and
  // infinity-norm families these are the head members and the rest.
  for (int32_t p = 0; p < n; ++p) {
    op->numconelo += op->conelo[2 * p] + op->conelo[2 * p + 1];
    op->numconeup += op->coneup[2 * p] + op->coneup[2 * p + 1];
    op->numconera += op->conera[2 * p] + op->conera[2 * p + 1];
    op->numconefx += op->conefx[2 * p] + op->conefx[2 * p + 1];
  }
  // One-sided bounds take one entry and ranged ones two, for cone members and linear columns
  // alike.
  int64_t nbnd = op->numconelo + op->numconeup + 2 * static_cast<int64_t>(op->numconera) +
                 op->numlin1 + 2 * static_cast<int64_t>(op->numlin2);

  // Entries per column.
  op->collen = opalloc<int32_t>(op, op->numcol);
  if (!op->collen) return 1;
  auto hasrow = [&](int32_t i) { return op->conrow[i] < m; };
  // The stored matrix covers only the first numvar0 variables; entries added later sit in the
  // extra triplets and are counted in the next loop.
  for (int32_t j = 0; j < rec->numvar0; ++j) {
    int32_t col = varcolumn(rec, op, M, j);
    if (col < 0) continue;
    for (int32_t e = 0; e < rec->acollen[j]; ++e)
      if (hasrow(rec->arowidx[rec->acolptr[j] + e])) ++op->collen[col];
  }
  for (int64_t e = 0; e < rec->numextra; ++e) {
    int32_t col = varcolumn(rec, op, M, rec->extravar[e]);
    if (col >= 0 && hasrow(rec->extracon[e])) ++op->collen[col];
  }
  for (int32_t p = 0; p < n; ++p) {
    int32_t k = coneat[p];
    const int64_t *rows = conic_getconemembers(rec, k);
    for (int32_t i = 0; i < conic_getconesize(rec, k); ++i) {
      int32_t q = op->conestart[p] - op->numlin1 - op->numlin2 + i;
      // A member whose link is M needs no linking row; its column stands for the variable directly
      // or holds a constant.
      if (link[q] == M) continue;
      // One entry for the -1 of the member's own column; the loop below adds one for each variable
      // of the F row that has a column. Fixed variables get none, as they only change the
      // right-hand side.
      ++op->collen[op->conestart[p] + i];
      int32_t len;
      const int32_t *var;
      const double *val;
      double g;
      conic_getfrow(__LINE__, rec, rows[i], &len, &var, &val, &g);
      for (int32_t e = 0; e < len; ++e) {
        int32_t col = varcolumn(rec, op, M, var[e]);
        if (col >= 0) ++op->collen[col];
      }
    }
  }
  op->nnz = 0;
  for (int32_t c = 0; c < op->numcol; ++c) op->nnz += op->collen[c];

  int64_t ncone = M, nbar = 0;
  // A block of order d stores one triangle, d(d + 1)/2 values: 6 for d = 3.
  for (int32_t q = 0; q < op->numbar; ++q) nbar += static_cast<int64_t>(op->bardims[q]) * (op->bardims[q] + 1) / 2;
  op->conefirstbnd = opalloc<int32_t>(op, n);
  op->conefirstfx = opalloc<int32_t>(op, n);
  op->colbnd = opalloc<int32_t>(op, op->numcol);
  op->fxcols = opalloc<int32_t>(op, op->numconefx);
  op->c = opalloc<double>(op, op->numcol);
  op->colstart = opalloc<int64_t>(op, op->numcol);
  op->rowidx = opalloc<int32_t>(op, op->nnz);
  op->val = opalloc<double>(op, op->nnz);
  op->b = opalloc<double>(op, m);
  op->bnd = opalloc<double>(op, nbnd);
  op->fxval = opalloc<double>(op, op->numconefx);
  op->bndsta = opalloc<int32_t>(op, nbnd);
  op->conesta = opalloc<int32_t>(op, n);
  op->x = opalloc<double>(op, op->numcol);
  op->barx = opalloc<double>(op, nbar);
  op->bndaux = opalloc<double>(op, nbnd);
  op->y = opalloc<double>(op, m);
  op->bnddual = opalloc<double>(op, nbnd);
  op->fxdual = opalloc<double>(op, op->numconefx);
  op->conedual = opalloc<double>(op, ncone);
  op->bars = opalloc<double>(op, nbar);
  op->bndaux2 = opalloc<double>(op, nbnd);
  // One test serves all the arrays. Those that were obtained stay in op, where conic_freeoptprob
  // finds them.
  if (!op->conefirstbnd || !op->conefirstfx || !op->colbnd || !op->fxcols || !op->c ||
      !op->colstart || !op->rowidx || !op->val || !op->b || !op->bnd || !op->fxval ||
      !op->bndsta || !op->conesta || !op->x || !op->barx || !op->bndaux || !op->y ||
      !op->bnddual || !op->fxdual || !op->conedual || !op->bars || !op->bndaux2)
    return 1;

  // Bound entries and constant members.
  int32_t e = 0, nfx = 0;
  for (int32_t c = 0; c < op->numcol; ++c) op->colbnd[c] = -1;
  // colbnd gives a column's first bound entry, or -1 for none. With numlin1 = 3 and numlin2 = 2
  // the linear columns start at entries 0, 1, 2, 3 and 5, and the cones go on from 7.
  for (int32_t c = 0; c < op->numlin1; ++c) op->colbnd[c] = e++;
  for (int32_t c = 0; c < op->numlin2; ++c, e += 2) op->colbnd[op->numlin1 + c] = e;
  for (int32_t p = 0; p < n; ++p) {
    int32_t k = coneat[p], base = op->conestart[p], d = conic_getconesize(rec, k);
    int32_t fam = family(conic_getcone(rec, k)->type);
    op->conefirstbnd[p] = e;
    op->conefirstfx[p] = nfx;
    const int32_t *lo = op->conelo + 2 * p, *ra = op->conera + 2 * p, *fx = op->conefx + 2 * p,
                  *up = op->coneup + 2 * p;
    if (fam == 3 || fam == 4) {
      // For power and exponential cones the bounded members need not be adjacent, so their columns
      // come from a list ordered as constants, ranged, then one-sided.
      const int32_t *list = op->boundcols + op->boundstart[p];
      int32_t q = 0;
      for (int32_t t = 0; t < fx[0]; ++t) op->fxcols[nfx++] = list[q++];
      for (int32_t t = 0; t < ra[0]; ++t, e += 2) op->colbnd[list[q++]] = e;
      for (int32_t t = 0; t < lo[0] + up[0]; ++t) op->colbnd[list[q++]] = e++;
      continue;
    }
    // Number of head members: two for a rotated quadratic cone, otherwise one. The second group
    // starts at base + h.
    int32_t h = fam == 2 ? 2 : 1;
    for (int32_t t = 0; t < lo[0]; ++t) op->colbnd[base + fx[0] + t] = e++;
    for (int32_t t = 0; t < ra[0]; ++t, e += 2) op->colbnd[base + fx[0] + lo[0] + t] = e;
    for (int32_t t = 0; t < lo[1]; ++t) op->colbnd[base + h + t] = e++;
    for (int32_t t = 0; t < ra[1]; ++t, e += 2) op->colbnd[base + h + lo[1] + t] = e;
    CONIC_ASSERT(rec, fam < 5 || (fx[0] == 0 && fx[1] == 0));
    // A constant head sits first in the cone and a constant of the second group last. For a
    // rotated cone of 5 members at column 10 with both, these are columns 10 and 14.
    if (fx[0]) op->fxcols[nfx++] = base;
    if (fx[1]) op->fxcols[nfx++] = base + d - 1;
  }
  // Ties the layout to the sizes allocated above; a member category counted but not placed by the
  // branches shows up here.
  CONIC_ASSERT(rec, e == nbnd && nfx == op->numconefx);

  // Objective constant and coefficients, right-hand sides.
  op->cfix = rec->cfix;
  for (int32_t i = 0; i < rec->numcon; ++i) {
    if (hasrow(i)) {
      // A constraint that has a row is an equality by now, so its activity is the constant blc and
      // its objective term goes into cfix.
      op->cfix += rec->cc[i] * rec->blc[i];
      op->b[op->conrow[i]] = rec->blc[i];
    } else {
      CONIC_ASSERT(rec, conic_isfree(rec->bkc, i) && rec->cc[i] == 0.0);
    }
  }
  for (int32_t j = 0; j < rec->numvar; ++j) {
    if (ismember(op, M, j)) {
      // The member column is y = f x + v, so x = (y - v) / f. With f = 2, v = 3 and cost 4, the
      // term 4x becomes 2y - 6: cost 2 on the column and -6 in the constant.
      double f = op->varscale[j], v = op->varshift[j];
      op->c[varcolumn(rec, op, M, j)] = rec->c[j] / f;
      op->cfix -= v * rec->c[j] / f;
    } else if (op->varcol[j] < rec->numvar) {
      op->c[op->varcol[j]] = op->colsign[j] * rec->c[j];
    } else {
      CONIC_ASSERT(rec, conic_isfixed(rec->bkx, j));
      op->cfix += rec->c[j] * rec->blx[j];
    }
  }

  // Matrix entries.
  std::vector<int64_t> fill(op->numcol);
  for (int32_t c = 0, s = 0; c < op->numcol; ++c) {
    op->colstart[c] = s;
    fill[c] = s;
    s += op->collen[c];
  }
  // Appends at the column's cursor without merging or sorting, so two entries for the same row and
  // variable stay two. There is no range test; the counts in collen must be exact.
  auto put = [&](int32_t col, int32_t r, double a) {
    op->rowidx[fill[col]] = r;
    op->val[fill[col]++] = a;
  };
  // Writes the term a x_j of row r in terms of the stored column and moves the constant part to
  // the right-hand side. It adds to b[r], so b[r] must have its starting value before the first
  // call.
  auto entry = [&](int32_t j, int32_t r, double a) {
    if (ismember(op, M, j)) {
      double f = op->varscale[j], v = op->varshift[j];
      put(varcolumn(rec, op, M, j), r, a / f);
      op->b[r] += a * v / f;
    } else if (op->varcol[j] < rec->numvar) {
      put(op->varcol[j], r, op->colsign[j] * a);
    } else {
      op->b[r] -= a * rec->blx[j];
    }
  };
  for (int32_t j = 0; j < rec->numvar0; ++j)
    for (int32_t q = 0; q < rec->acollen[j]; ++q) {
      int32_t i = rec->arowidx[rec->acolptr[j] + q];
      if (hasrow(i)) entry(j, op->conrow[i], rec->aval[rec->acolptr[j] + q]);
    }
  for (int64_t q = 0; q < rec->numextra; ++q)
    if (hasrow(rec->extracon[q])) entry(rec->extravar[q], op->conrow[rec->extracon[q]], rec->extraval[q]);

  // Bound values.
  for (int32_t j = 0; j < rec->numvar; ++j) {
    bool lo = conic_haslo(rec->bkx, j), up = conic_hasup(rec->bkx, j);
    if (ismember(op, M, j)) {
      if (!lo && !up) continue;
      double f = op->varscale[j], v = op->varshift[j];
      int32_t pos = op->colbnd[varcolumn(rec, op, M, j)];
      CONIC_ASSERT(rec, pos >= 0);
      // Entries hold the negated lower bound, then the upper bound of the column. With x in [1,
      // 4], f = 2 and v = 3 the column lies in [5, 11], giving -5 and 11.
      if (f >= 0.0) {
        if (lo) op->bnd[pos++] = -(f * rec->blx[j] + v);
        if (up) op->bnd[pos++] = f * rec->bux[j] + v;
      } else {
        // A negative scale swaps the bounds: with f = -2 and v = 3 the same x gives a column in
        // [-5, 1], stored as 5 and 1.
        if (up) op->bnd[pos++] = -(f * rec->bux[j] + v);
        if (lo) op->bnd[pos++] = f * rec->blx[j] + v;
      }
    } else if (op->varcol[j] < rec->numvar) {
      CONIC_ASSERT(rec, !conic_isfixed(rec->bkx, j));
      int32_t pos = op->colbnd[op->varcol[j]];
      if (op->colsign[j] > 0.0) {
        // A linear column needs a bound. Free variables must be cone members by now, which
        // conic_freevarstoquadratic arranges for those that no cone held.
        CONIC_ASSERT(rec, lo);
        op->bnd[pos] = -rec->blx[j];
        if (up) op->bnd[pos + 1] = rec->bux[j];
      } else {
        CONIC_ASSERT(rec, up);
        // The lower bound of the negated column is -bux, and its negated value is bux itself.
        op->bnd[pos] = rec->bux[j];
      }
    }
  }

  // Constant members: value of the F row with every variable fixed.
  for (int32_t p = 0; p < n; ++p) {
    int32_t k = coneat[p];
    for (int32_t q = op->conefirstfx[p]; q < (p + 1 < n ? op->conefirstfx[p + 1] : nfx); ++q) {
      int32_t col = op->fxcols[q], i = col - op->conestart[p];
      int32_t len;
      const int32_t *var;
      const double *val;
      double g;
      conic_getfrow(__LINE__, rec, conic_getconemembers(rec, k)[i], &len, &var, &val, &g);
      for (int32_t t = 0; t < len; ++t) {
        // A zero coefficient adds nothing, so its variable may be non-fixed without breaking the
        // rule that the member is constant.
        if (val[t] == 0.0) continue;
        if (!conic_isfixed(rec->bkx, var[t])) {
          sysenv_printf(rec->env, "k: %d i: %lld j: %d\n", p,
                        static_cast<long long>(conic_getconemembers(rec, k)[i]), col);
          CONIC_ASSERT(rec, false);
        }
        g += val[t] * rec->blx[var[t]];
      }
      op->c[col] = 0.0;
      op->fxval[q] = g;
    }
  }

  // Linking rows: member column = its F row.
  for (int32_t k = 0; k < rec->numcone; ++k) {
    int32_t p = op->conepos[k];
    if (p >= rec->numcone) continue;
    const int64_t *rows = conic_getconemembers(rec, k);
    for (int32_t i = 0; i < conic_getconesize(rec, k); ++i) {
      int32_t col = op->conestart[p] + i, q = col - op->numlin1 - op->numlin2;
      if (link[q] == M) continue;
      // Encodes y = F x + g as F x - y = -g. For the member 2x + 3z + 1 with z fixed at 4, b
      // starts at -1 and entry lowers it to -13, leaving 2x - y = -13.
      int32_t r = nfixed + link[q];
      int32_t len;
      const int32_t *var;
      const double *val;
      double g;
      conic_getfrow(__LINE__, rec, rows[i], &len, &var, &val, &g);
      op->c[col] = 0.0;
      // Must precede the calls of entry below, which add their constant parts to this value.
      op->b[r] = -g;
      put(col, r, -1.0);
      for (int32_t t = 0; t < len; ++t) {
        // A linking row that contained its own member column as a variable would define the column
        // by itself.
        CONIC_ASSERT(rec, varcolumn(rec, op, M, var[t]) != col);
        entry(var[t], r, val[t]);
      }
    }
  }
  return buildbarstores(rec, op);
}

// Accepts null and a partly built problem, since opfree skips null arrays, and nulls the caller's
// pointer at the end.
void conic_freeoptprob(conicoptprobt **optprob)
{
  conicoptprobt *op = optprob ? *optprob : nullptr;
  if (!op) return;
  // The per-cone arrays go first, while the outer array and numcone can still be read.
  if (op->powparam)
    for (int32_t p = 0; p < op->numcone; ++p) opfree(op, op->powparam[p]);
  opfree(op, op->powparam);
  opfree(op, op->colsign);
  opfree(op, op->groupcount);
  opfree(op, op->grouplead);
  opfree(op, op->conestart);
  opfree(op, op->conelo);
  opfree(op, op->coneup);
  opfree(op, op->conera);
  opfree(op, op->conefx);
  opfree(op, op->conefirstbnd);
  opfree(op, op->conefirstfx);
  opfree(op, op->colbnd);
  opfree(op, op->fxcols);
  opfree(op, op->boundstart);
  opfree(op, op->boundcols);
  opfree(op, op->powalpha0);
  opfree(op, op->bardims);
  opfree(op, op->c);
  mosm_free(&op->barc);
  opfree(op, op->collen);
  opfree(op, op->colstart);
  opfree(op, op->rowidx);
  opfree(op, op->val);
  mosm_free(&op->bara);
  opfree(op, op->b);
  opfree(op, op->bnd);
  opfree(op, op->fxval);
  opfree(op, op->bndsta);
  opfree(op, op->conesta);
  opfree(op, op->x);
  opfree(op, op->barx);
  opfree(op, op->bndaux);
  opfree(op, op->y);
  opfree(op, op->bnddual);
  opfree(op, op->fxdual);
  opfree(op, op->conedual);
  opfree(op, op->bars);
  opfree(op, op->bndaux2);
  opfree(op, op->conrow);
  opfree(op, op->varcol);
  opfree(op, op->barmap);
  opfree(op, op->conepos);
  opfree(op, op->varmember);
  opfree(op, op->varscale);
  opfree(op, op->varshift);
  // Comes last because each release above reads op->env.
  sysenv_free(op->env, __FILE__, __LINE__, op);
  *optprob = nullptr;
}
