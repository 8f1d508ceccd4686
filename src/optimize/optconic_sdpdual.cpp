// Dual solve of a problem whose semidefinite blocks are linear matrix
// inequalities over its columns (see the header for the construction).
#include "optimize/optconic_sdpdual.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "cpub/sysenv.h"
#include "math/mosm.h"
#include "optimize/optconic_dual.h"
#include "optimize/optconic_solve.h"
#include "prslv/afcoco.h"
#include "prslv/optdef.h"
#include "zolma.h"

namespace {

// The row and the value v (with <A, X> = v·X[p]) of every packed position
// of every block, positions in block order and packed order.
struct lmimap {
  // Both arrays are indexed by g = blockstart[j] + p, with p the packed position inside block j. A
  // row of -1 marks a position not yet claimed.
  std::vector<int32_t> row;
  std::vector<double> v;
  // Blocks of dimension 2 and 3 give 0, 3, 9.
  std::vector<int64_t> blockstart;  // q + 1 prefix sums of d(d+1)/2
};

bool objectivefree(const mosmt *barc)
{
  // No store at all counts as no objective, and so does one whose stored values are all zero.
  if (!barc) return true;
  for (int64_t e = 0; e < barc->nz; ++e)
    if (barc->val[e] != 0.0) return false;
  return true;
}

// Fills map when every block is an inequality over rows of its own.
bool lmishape(const optconic_solvet *p, lmimap *map)
{
  const mosmt *a = p->bara;
  // The blocks may not appear in the objective, because widen() gives their columns a cost of
  // zero.
  if (p->q <= 0 || !a || a->nblocks != p->q || !objectivefree(p->barc)) return false;
  map->blockstart.assign(static_cast<size_t>(p->q) + 1, 0);
  for (int32_t j = 0; j < p->q; ++j) {
    const int64_t d = a->dim[j];
    map->blockstart[j + 1] = map->blockstart[j] + d * (d + 1) / 2;
  }
  const int64_t total = map->blockstart[p->q];
  map->row.assign(static_cast<size_t>(total), -1);
  map->v.assign(static_cast<size_t>(total), 0.0);
  std::vector<char> rowused(static_cast<size_t>(p->m), 0);
  for (int32_t j = 0; j < p->q; ++j) {
    const int64_t first = a->blockfirst[j];
    // As many matrices as packed positions, together with the test below that no position is
    // claimed twice, means that every position gets exactly one row.
    if (a->nummat[j] != map->blockstart[j + 1] - map->blockstart[j]) return false;
    for (int64_t k = first; k < first + a->nummat[j]; ++k) {
      const int32_t r = a->matrow[k];
      // Each row must be an equality holding a single block entry and must serve only one
      // position. That is what lets its multiplier be expressed through one entry of the dual
      // block.
      if (a->matnnz[k] != 1 || r < 0 || r >= p->m || rowused[r] || p->bkc[r] != ZLM_BK_FX)
        return false;
      const int64_t g = map->blockstart[j] + a->pos[a->matstart[k]];
      const double v = a->val[a->matstart[k]];
      // A zero coefficient is refused because makesdpdual() and expand() divide by it.
      if (map->row[g] >= 0 || v == 0.0) return false;
      rowused[r] = 1;
      map->row[g] = r;
      map->v[g] = v;
    }
  }
  return true;
}

// Arrays of the problem with the blocks as free columns (borrowed rows).
struct widened {
  // Counts the original columns plus one per packed position of the blocks.
  int32_t n = 0;
  std::vector<double> c, blx, bux;
  std::vector<int64_t> aptrb, aptre;
  std::vector<int32_t> asub, bkx;
  std::vector<double> aval;
};

// The original columns keep their numbers and position g becomes column p->n + g. The later steps
// rely on this: a dual row index of p->n or more always belongs to a block position.
void widen(const optconic_solvet *p, const lmimap &map, widened *w)
{
  const int64_t u = map.blockstart[p->q];
  const size_t cols = static_cast<size_t>(p->n + u);
  w->n = static_cast<int32_t>(cols);
  // These defaults already describe the block columns, with zero cost and no bounds; the loop
  // below overwrites them for the original columns only.
  w->c.assign(cols, 0.0);
  w->blx.assign(cols, 0.0);
  w->bux.assign(cols, 0.0);
  w->bkx.assign(cols, ZLM_BK_FR);
  w->aptrb.resize(cols);
  w->aptre.resize(cols);
  for (int32_t j = 0; j < p->n; ++j) {
    w->c[j] = p->c ? p->c[j] : 0.0;
    w->bkx[j] = p->bkx[j];
    w->blx[j] = p->blx[j];
    w->bux[j] = p->bux[j];
    w->aptrb[j] = static_cast<int64_t>(w->asub.size());
    for (int64_t k = p->aptrb[j]; k < p->aptre[j]; ++k) {
      w->asub.push_back(p->asub[k]);
      w->aval.push_back(p->aval[k]);
    }
    w->aptre[j] = static_cast<int64_t>(w->asub.size());
  }
  for (int64_t g = 0; g < u; ++g) {
    const size_t j = static_cast<size_t>(p->n + g);
    w->aptrb[j] = static_cast<int64_t>(w->asub.size());
    // A block column has one entry, the coefficient in the row of its position.
    w->asub.push_back(map.row[g]);
    w->aval.push_back(map.v[g]);
    w->aptre[j] = static_cast<int64_t>(w->asub.size());
  }
}

// The dual with blocks: the rows of the columns x, every dual column but
// the multipliers of the inequality rows, and the blocks S.
struct sdpdual {
  // Owns its cone list and both stores and frees them when it goes out of scope, also when only
  // some were created. It must not be copied, or they would be freed twice.
  sysenvt *env = nullptr;
  int32_t m = 0, n = 0;
  std::vector<int32_t> colmap;  // dual column -> column here, -1 for a multiplier
  std::vector<double> c, blx, bux, blc, buc, aval;
  std::vector<int64_t> aptrb, aptre;
  std::vector<int32_t> asub, bkx, bkc;
  afcocot *cones = nullptr;
  mosmt *barc = nullptr, *bara = nullptr;
  int32_t prosta = 0, solsta = 0;
  std::vector<int32_t> skc, skx;
  std::vector<double> xc, y, slc, suc, xx, slx, sux, barx, bars;
  ~sdpdual()
  {
    if (cones) afcoco_free(&cones);
    if (barc) mosm_free(&barc);
    if (bara) mosm_free(&bara);
  }
};

// One entry of a block matrix in the lower triangle (k >= l), tagged with the row it belongs to.
struct triplet {
  int32_t row, k, l;
  double value;
};

// One store of q blocks over rows from the triplets of each block (sorted
// by row inside a block; one matrix per row).
mosmt *makestore(const optconic_solvet *p, int32_t rows, std::vector<std::vector<triplet>> &blocks)
{
  int64_t nnz = 0, mats = 0;
  for (auto &b : blocks) {
    // The sort is stable, so entries of the same row keep their packed order. Counting the changes
    // of row then gives the number of matrices: rows 0, 0, 2 make two.
    std::stable_sort(b.begin(), b.end(),
                     [](const triplet &x, const triplet &y) { return x.row < y.row; });
    nnz += static_cast<int64_t>(b.size());
    for (size_t e = 0; e < b.size(); ++e)
      if (e == 0 || b[e].row != b[e - 1].row) ++mats;
  }
  // One more than needed, so that a store without any entries still asks for a positive size.
  mosmt *s = mosm_create(p->env, p->mathenv, rows, p->q, mats + 1, nnz + 1);
  if (!s) return nullptr;
  mosm_addrows(s, rows);
  std::vector<int32_t> r, c;
  std::vector<double> v;
  for (int32_t j = 0; j < p->q; ++j) {
    mosm_beginblock(s, p->bara->dim[j]);
    const auto &b = blocks[j];
    // Each pass takes the run from e to f of entries with the same row and adds it as one matrix.
    for (size_t e = 0; e < b.size();) {
      size_t f = e;
      r.clear();
      c.clear();
      v.clear();
      for (; f < b.size() && b[f].row == b[e].row; ++f) {
        r.push_back(b[f].k);
        c.push_back(b[f].l);
        v.push_back(b[f].value);
      }
      mosm_addmat(s, b[e].row, static_cast<int64_t>(r.size()), r.data(), c.data(), v.data());
      e = f;
    }
    mosm_endblock(s);
  }
  return s;
}

// Builds the dual with blocks from the cone-free dual d of the widened
// problem; 1 when memory runs out.
int32_t makesdpdual(const optconic_solvet *p, const lmimap &map, const optconic_dualt &d,
                    sdpdual *s)
{
  s->env = p->env;
  s->m = p->n;
  const int64_t u = map.blockstart[p->q];
  // Marks the dual columns that are multipliers of the inequality rows. They get no column of
  // their own, since the blocks S stand in for them.
  std::vector<int64_t> posof(static_cast<size_t>(d.n), -1);  // dual column -> position
  for (int64_t g = 0; g < u; ++g) posof[d.rowcol[map.row[g]]] = g;
  s->colmap.assign(static_cast<size_t>(d.n), -1);
  for (int32_t j = 0; j < d.n; ++j) {
    if (posof[j] >= 0) continue;
    // The other columns are numbered without gaps: with 4 dual columns and column 1 a multiplier,
    // colmap is 0, -1, 1, 2.
    s->colmap[j] = s->n++;
    s->c.push_back(d.c[j]);
    s->bkx.push_back(d.bkx[j]);
    s->blx.push_back(d.blx[j]);
    s->bux.push_back(d.bux[j]);
    s->aptrb.push_back(static_cast<int64_t>(s->asub.size()));
    for (int64_t k = d.aptrb[j]; k < d.aptre[j]; ++k) {
      // Holds because a block column has its only entry in an inequality row, is free and belongs
      // to no cone. So only the multipliers left out above reach the dual rows from p->n on.
      SYSENV_ASSERT(p->env, d.asub[k] < p->n);
      s->asub.push_back(d.asub[k]);
      s->aval.push_back(d.aval[k]);
    }
    s->aptre.push_back(static_cast<int64_t>(s->asub.size()));
  }
  // The dual rows of the block columns are dropped; they are used up in expressing the multipliers
  // through S.
  s->bkc.assign(d.bkc, d.bkc + p->n);
  s->blc.assign(d.blc, d.blc + p->n);
  s->buc.assign(d.buc, d.buc + p->n);
  // z_r = -s_p / v_r: each coefficient γ of the multiplier z_r becomes the
  // matrix entry -γ/v_r at the position of row r.
  std::vector<std::vector<triplet>> abl(static_cast<size_t>(p->q)), cbl(static_cast<size_t>(p->q));
  for (int32_t j = 0; j < p->q; ++j) {
    const int32_t dim = p->bara->dim[j];
    int64_t g = map.blockstart[j];
    // Column by column through the lower triangle. For dim 3, g runs over (0,0), (1,0), (2,0),
    // (1,1), (2,1), (2,2), and this numbering must match the positions stored in map.
    for (int32_t l = 0; l < dim; ++l)
      for (int32_t k = l; k < dim; ++k, ++g) {
        const int32_t col = d.rowcol[map.row[g]];
        const double f = -1.0 / map.v[g];
        // With v = 2, a coefficient of 3 becomes the block entry -1.5. The multiplier's entry in
        // its own block row is skipped, as that row is no longer there.
        for (int64_t e = d.aptrb[col]; e < d.aptre[col]; ++e)
          if (d.asub[e] < p->n) abl[j].push_back({d.asub[e], k, l, f * d.aval[e]});
        if (d.c[col] != 0.0) cbl[j].push_back({0, k, l, f * d.c[col]});
      }
  }
  s->bara = makestore(p, p->n, abl);
  s->barc = makestore(p, 1, cbl);
  s->cones = afcoco_copy(d.cones);
  // Whatever was created by then is freed by the destructor of s.
  if (!s->bara || !s->barc || !s->cones) return 1;
  // Moves the members to the new column numbers. Cone columns are never multipliers, so each of
  // them has one.
  for (int64_t i = 0; i < s->cones->count; ++i) {
    int64_t *mem = afcoco_getfrows(s->cones, i);
    for (int64_t t = 0; t < s->cones->dim[i]; ++t) {
      SYSENV_ASSERT(p->env, s->colmap[mem[t]] >= 0);
      mem[t] = s->colmap[mem[t]];
    }
  }
  s->skc.assign(static_cast<size_t>(s->m), 0);
  s->xc.assign(static_cast<size_t>(s->m), 0.0);
  s->y = s->slc = s->suc = s->xc;
  // One spare element, so these arrays have storage even when no column is left.
  s->skx.assign(static_cast<size_t>(s->n) + 1, 0);
  s->xx.assign(static_cast<size_t>(s->n) + 1, 0.0);
  s->slx = s->sux = s->xx;
  s->barx.assign(static_cast<size_t>(u), 0.0);
  s->bars = s->barx;
  return 0;
}

// The cone-free dual's solution from the dual with blocks.
void expand(const optconic_solvet *p, const lmimap &map, const sdpdual &s, optconic_dualt *d)
{
  // Puts every value where optconic_mapdual reads it, as if the cone-free dual itself had been
  // solved.
  d->prosta = s.prosta;
  d->solsta = s.solsta;
  for (int32_t i = 0; i < p->n; ++i) {
    d->skc[i] = s.skc[i];
    d->xc[i] = s.xc[i];
    d->y[i] = s.y[i];
    d->slc[i] = s.slc[i];
    d->suc[i] = s.suc[i];
  }
  for (int32_t j = 0; j < d->n; ++j) {
    const int32_t t = s.colmap[j];
    // Multipliers have no column in s; the loop over the blocks computes them.
    if (t < 0) continue;
    d->skx[j] = s.skx[t];
    d->xx[j] = s.xx[t];
    d->slx[j] = s.slx[t];
    d->sux[j] = s.sux[t];
  }
  // Recovers the multipliers and fills the dual rows of the block columns. Those rows are needed
  // too: the activity of an inequality row is the product of its dual column with y, and without
  // them the block's share would be missing.
  for (int32_t b = 0; b < p->q; ++b) {
    const int32_t dim = p->bara->dim[b];
    int64_t g = map.blockstart[b];
    for (int32_t l = 0; l < dim; ++l)
      for (int32_t k = l; k < dim; ++k, ++g) {
        const int32_t col = d->rowcol[map.row[g]];
        // An entry off the diagonal stands for two equal ones and counts twice. A value of 0.5
        // there with v = 2 gives sp = 1 and a multiplier of -0.5.
        const double sp = (k == l ? 1.0 : 2.0) * s.barx[g];
        d->xx[col] = -sp / map.v[g];
        d->skx[col] = ZLM_SK_SUPBAS;
        d->slx[col] = d->sux[col] = 0.0;
        // The row of u_p: its multiplier is -X[p], X the blocks' value.
        d->y[p->n + g] = -s.bars[g];
      }
  }
}

}  // namespace

// True when this route applies: no form above 0 is set, there are blocks, and there are fewer
// columns than rows. The cone list must exist because optconic_builddual asserts it. The map made
// for the test is discarded and built again by the solve.
bool optconic_sdpdualpays(const optconic_solvet *p)
{
  if (p->sett->solve_form > 0 || p->q <= 0 || p->n <= 0 || p->n >= p->m || !p->cones) return false;
  try {
    lmimap map;
    return lmishape(p, &map);
  } catch (const std::bad_alloc &) {
    return false;  // the problem as it stands then meets the shortage itself
  }
}

namespace {

// Frees the dual on every way out, an exception included.
struct dualguard {
  optconic_dualt *d;
  ~dualguard() { optconic_freedual(d); }
};

// Widens the problem, builds its cone-free dual, turns the multipliers of the inequality rows into
// blocks, solves that, and walks the same steps backwards. Each intermediate record stays alive
// until the end because the later ones borrow its arrays.
int32_t solvesdpdual(const optconic_solvet *p)
{
  lmimap map;
  const bool shaped = lmishape(p, &map);
  // The caller must have had a yes from optconic_sdpdualpays for the same problem.
  SYSENV_ASSERT(p->env, shaped);
  widened w;
  widen(p, map, &w);
  const optconic_probview view{p->m,      w.n, w.c.data(), p->cfix,
                               w.aptrb.data(), w.aptre.data(), w.asub.data(), w.aval.data(),
                               p->bkc,    p->blc,   p->buc,   w.bkx.data(), w.blx.data(),
                               w.bux.data(), p->cones};
  optconic_dualt d;
  // Zeroed before the guard takes over, so the guard never sees undefined pointers.
  std::memset(&d, 0, sizeof(d));
  const dualguard guard{&d};
  int32_t result = optconic_builddual(p->env, p->mathenv, &view, &d);
  sdpdual s;
  if (result == 0) result = makesdpdual(p, map, d, &s);
  if (result == 0) {
    // Set before the solve, so that progress reports already come out in the sense of the original
    // problem.
    p->info->solvedual = 1;
    // Starts as a copy, so settings, environment and information record carry over; the fields
    // that describe the problem and its solution are then replaced.
    optconic_solvet dp = *p;
    dp.dualsolved = 1;
    dp.m = s.m;
    dp.n = s.n;
    dp.c = s.c.data();
    dp.barc = s.barc;
    dp.cfix = d.cfix;
    dp.acap = static_cast<int64_t>(s.asub.size());
    dp.aextra = 0;
    dp.aptrb = s.aptrb.data();
    dp.aptre = s.aptre.data();
    dp.asub = s.asub.data();
    dp.aval = s.aval.data();
    dp.bara = s.bara;
    dp.bkc = s.bkc.data();
    dp.blc = s.blc.data();
    dp.buc = s.buc.data();
    dp.bkx = s.bkx.data();
    dp.blx = s.blx.data();
    dp.bux = s.bux.data();
    dp.cones = s.cones;
    dp.prosta = &s.prosta;
    dp.solsta = &s.solsta;
    dp.skc = s.skc.data();
    dp.skx = s.skx.data();
    // Cone statuses and member duals go straight into d. The renumbering changes the members but
    // neither the order nor the dimensions of the cones, so the offsets of d still fit.
    dp.conesta = d.conesta;
    dp.conestaptr = d.conestaptr;
    dp.xc = s.xc.data();
    dp.xx = s.xx.data();
    dp.barx = s.barx.data();
    dp.y = s.y.data();
    dp.conedual = d.conedual;
    dp.conedualptr = d.conedualptr;
    dp.slc = s.slc.data();
    dp.suc = s.suc.data();
    dp.slx = s.slx.data();
    dp.sux = s.sux.data();
    dp.bars = s.bars.data();
    dp.extra1 = dp.extra2 = nullptr;
    // The mapping below runs whatever the result is. The solution arrays were filled with zeros
    // beforehand, so it never reads undefined values.
    result = optconic_solve(&dp);
    expand(p, map, s, &d);
    // optconic_mapdual writes a value for each widened column, more than the caller's arrays are
    // meant for, so these go to temporaries and only the first p->n are copied. Row results need
    // no detour, as widening adds no rows.
    std::vector<int32_t> skx(static_cast<size_t>(w.n));
    std::vector<double> xx(static_cast<size_t>(w.n)), slx(xx), sux(xx);
    const optconic_solview out{p->prosta, p->solsta,  p->skc,         skx.data(), p->conesta,
                               p->conestaptr, p->xc,  xx.data(),      p->y,       p->conedual,
                               p->conedualptr, p->slc, p->suc,        slx.data(), sux.data()};
    optconic_mapdual(&view, &d, &out);
    for (int32_t j = 0; j < p->n; ++j) {
      p->skx[j] = skx[j];
      p->xx[j] = xx[j];
      p->slx[j] = slx[j];
      p->sux[j] = sux[j];
    }
    // The blocks' values are the dual's semidefinite duals and back.
    const size_t u = s.barx.size();
    // Either block output may be null and is then skipped.
    if (p->barx) std::copy(s.bars.begin(), s.bars.begin() + static_cast<int64_t>(u), p->barx);
    if (p->bars) std::copy(s.barx.begin(), s.barx.begin() + static_cast<int64_t>(u), p->bars);
  }
  return result;
}

}  // namespace

// Keeps exceptions from leaving this call: a failed allocation gives 1, the same code that
// optconic_builddual and makesdpdual() return for it, and the records are released while
// unwinding.
int32_t optconic_solvesdpdual(const optconic_solvet *p)
{
  try {
    return solvesdpdual(p);
  } catch (const std::bad_alloc &) {
    return 1;
  }
}
