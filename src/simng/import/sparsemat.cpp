// Sparse products of the simplex engine: the switch-point model, the
// disjoint row sets, the row-wise and the column-wise pivot-row products.
// Each product is written once over the number type and instantiated for
// R64 and R128; the tick amounts are those of the number type's loops.
#include "simng/import/sparsemat.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cpub/bitvec.h"
#include "cpub/sysenv.h"
#include "simng/import/number.h"

namespace {

// Extra cost of a memory footprint of b bytes beyond the cache.
double cache_factor(double b) { return b > 0.0 ? std::max(b - 262144.0, 0.0) / b : 0.0; }

// Judges the value after rounding to double, so both parts of an R128 count through their sum. A
// magnitude of exactly SPARSEMAT_DROP is kept, since the test rejects strictly smaller ones.
template <class R>
bool sparsemat_keep(const R &v)
{
  const double a = std::fabs(tov(v));
  return !(a < SPARSEMAT_DROP);  // a NaN is kept
}

// Tells the number types apart by size: an R128 is a pair of doubles, so it is larger than one.
// The tick amounts and density limits below choose their values by it.
template <class R>
constexpr bool is_dd()
{
  return sizeof(R) > sizeof(double);
}

// The row-wise product with skip(j) telling which outputs are left out.
template <class R, class Skip>
void rowwise(int32_t ncols, const sparsemat_rows &rows, const int32_t *disjoint, int32_t rhonz,
             const int32_t *rholist, const R *rho, Skip skip, int32_t *anz, int32_t *alist, R *aval,
             int32_t *map, int64_t &ticks, sparsemat_splitrows *split)
{
  const int64_t out_tick = is_dd<R>() ? 20 : 12;
  int32_t cnt = 0;
  // With a single row nothing has to be summed, so the entries are filtered while being written
  // and neither map nor the dense use of aval is needed. The output keeps the order of the row.
  // This relies on the row listing a column at most once.
  if (rhonz == 1) {
    const int32_t i = rholist[0];
    for (int64_t k = rows.rbeg[i]; k < rows.rbeg[i + 1]; ++k) {
      const int32_t j = rows.ridx[k];
      const R v = -(rho[i] * R(rows.rval[k]));
      if (sparsemat_keep(v) && !skip(j)) {
        alist[cnt] = j;
        aval[cnt++] = v;
      }
    }
    ticks += 12 * (rows.rbeg[i + 1] - rows.rbeg[i]) + out_tick * cnt;
    *anz = cnt;
    return;
  }
  // Every entry of ρ dropped as noise: the row is empty.
  if (rhonz == 0) {
    *anz = 0;
    return;
  }
  // The number of entries in the listed rows bounds the number of columns the result can have, so
  // it decides between the sparse and the dense way before any product is formed.
  int64_t touched = 0;
  for (int32_t k = 0; k < rhonz; ++k) touched += rows.rbeg[rholist[k] + 1] - rows.rbeg[rholist[k]];
  ticks += 68 * static_cast<int64_t>(rhonz);
  // Share of ncols up to which the sparse way is taken. With ncols = 1000 an R64 product goes
  // sparse up to 312 touched entries and dense from 313; in R128 the change comes between 562 and
  // 563.
  const double share = is_dd<R>() ? 0.5625 : 0.3125;
  if (share * ncols >= static_cast<double>(touched)) {
    // Sparse accumulation: the leading disjoint rows are copied directly.
    int32_t e = 1;
    // e becomes the number of leading rows of the list that can be copied without looking for
    // duplicate columns. The scan stops at the first row outside the disjoint set, even when later
    // ones belong to it.
    if (disjoint)
      while (e < rhonz && bitvec_get(disjoint, rholist[e])) ++e;
    // The scan above starts at the second row and takes the first for granted. If the first row is
    // outside the set, the following ones may share columns with it, so only that one row is
    // copied. One row alone can be copied whether or not it is in the set.
    if (disjoint && !bitvec_get(disjoint, rholist[0])) e = 1;
    for (int32_t k = 0; k < e && k < rhonz; ++k) {
      const int32_t i = rholist[k];
      // These rows have no column in common, so their entries are appended without a lookup. Noise
      // and skipped columns stay in for now, because a later row may still add to them; the filter
      // comes after all sums are complete.
      for (int64_t p = rows.rbeg[i]; p < rows.rbeg[i + 1]; ++p) {
        alist[cnt] = rows.ridx[p];
        aval[cnt++] = -(rho[i] * R(rows.rval[p]));
      }
      ticks += (is_dd<R>() ? 32 : 24) * (rows.rbeg[i + 1] - rows.rbeg[i]) + 196;
    }
    if (e < rhonz) {
      // map[j] holds the output place of column j plus one, leaving 0 free to mean that the column
      // is not in the list yet: the entry at place 0 is stored as 1. The caller must hand in a map
      // that is zero throughout.
      for (int32_t k = 0; k < cnt; ++k) map[alist[k]] = k + 1;
      ticks += 68 * static_cast<int64_t>(cnt);
      for (int32_t k = e; k < rhonz; ++k) {
        const int32_t i = rholist[k];
        for (int64_t p = rows.rbeg[i]; p < rows.rbeg[i + 1]; ++p) {
          const int32_t j = rows.ridx[p];
          const R v = -(rho[i] * R(rows.rval[p]));
          // A column already listed is added to in place, otherwise it is appended. The count is
          // raised before it is stored in map, which gives the place plus one.
          if (map[j] != 0) {
            aval[map[j] - 1] += v;
          } else {
            alist[cnt] = j;
            aval[cnt++] = v;
            map[j] = cnt;
          }
        }
        ticks += 204 * (rows.rbeg[i + 1] - rows.rbeg[i]) + 196;
      }
      // Only the columns listed are reset, which restores the zero map without a sweep over ncols.
      // It has to happen before the filter below, which drops and moves the indices needed to find
      // the places to clear.
      for (int32_t k = 0; k < cnt; ++k) map[alist[k]] = 0;
      ticks += 68 * static_cast<int64_t>(cnt);
    }
    // Filter from the end: a removed entry takes the current last one.
    ticks += out_tick * cnt;
    // Going downwards means that the entry moved into a gap has been tested already and needs no
    // second look. With four entries and the one at place 1 dropped, the entry at place 3 moves to
    // place 1 and three remain. The order of the output is therefore not that of accumulation.
    for (int32_t k = cnt - 1; k >= 0; --k) {
      if (sparsemat_keep(aval[k]) && !skip(alist[k])) continue;
      --cnt;
      if (k != cnt) {
        alist[k] = alist[cnt];
        aval[k] = aval[cnt];
      }
    }
    *anz = cnt;
    return;
  }
  // Dense accumulation in the value array, then compaction; over the
  // listed columns when the part lists them (the others hold no entry).
  // The work counts the sweep over all columns either way.
  const int64_t col_tick = is_dd<R>() ? 16 : 8;
  // From here aval is indexed by column, so it needs room for ncols values and not just for the
  // entries that survive. Listed columns must cover those the rows reach; any other place would
  // keep an old value and be added to.
  if (rows.cols)
    for (int32_t k = 0; k < rows.ncols; ++k) aval[rows.cols[k]] = R(0.0);
  else
    for (int32_t j = 0; j < ncols; ++j) aval[j] = R(0.0);
  ticks += col_tick * ncols;
  // ρ_i is read once per row: the stores into aval could otherwise alias it.
  // Each column takes its rows' terms in the order of ρ's list either way,
  // so the fronts of a split copy give the same sums; the work counts the
  // whole rows.
  if (split) {
    // A negative count marks the total as not yet known. It is taken once from the row starts and
    // kept in the split object for later calls.
    if (split->entries < 0) split->entries = rows.rbeg[rows.m] - rows.rbeg[0];
    const auto build = [&] { split->build_rows(rows, ncols); };
    // When take declines, the pointer is cleared and the loop over the whole rows runs instead, so
    // both outcomes end in the same accumulation and the same tick count.
    if (!split->take(touched, rows.m, build, skip)) split = nullptr;
  }
  // Only the first front[i] entries of row i are added. Columns moved behind the front get no sum
  // here and keep the zero set above, so they have to be columns that skip leaves out of the
  // result.
  if (split) {
    const int32_t *sidx = split->idx.data();
    const double *sval = split->val.data();
    for (int32_t k = 0; k < rhonz; ++k) {
      const int32_t i = rholist[k];
      const R r = rho[i];
      const int64_t b = split->beg[i], end = b + split->front[i];
      for (int64_t p = b; p < end; ++p) aval[sidx[p]] -= r * R(sval[p]);
      ticks += 76 * (rows.rbeg[i + 1] - rows.rbeg[i]) + 196;
    }
  } else {
    for (int32_t k = 0; k < rhonz; ++k) {
      const int32_t i = rholist[k];
      const R r = rho[i];
      const int64_t end = rows.rbeg[i + 1];
      for (int64_t p = rows.rbeg[i]; p < end; ++p) aval[rows.ridx[p]] -= r * R(rows.rval[p]);
      ticks += 76 * (end - rows.rbeg[i]) + 196;
    }
  }
  // Each column is written in place and kept by moving the count: a dense
  // row keeps an unpredictable share of its columns. The slot written lies
  // at or below the column read and below every column still to be read.
  const auto put = [&](int32_t j) {
    const R v = aval[j];
    alist[cnt] = j;
    aval[cnt] = v;
    cnt += static_cast<int32_t>(sparsemat_keep(v)) & static_cast<int32_t>(!skip(j));
  };
  // The compaction in place needs the listed columns in ascending order without repeats: then the
  // k-th one is at least k, while the place written is at most k. An unsorted list could overwrite
  // a sum that is still to be read.
  if (rows.cols)
    for (int32_t k = 0; k < rows.ncols; ++k) put(rows.cols[k]);
  else
    for (int32_t j = 0; j < ncols; ++j) put(j);
  ticks += col_tick * ncols + 4 * static_cast<int64_t>(cnt);
  *anz = cnt;
}

// |v| ≥ tol, the leading part first and the trailing part deciding a tie
// in double-double; a NaN passes, as in the other products, so that the
// caller sees it.
inline bool sparsemat_atleast(double v, double tol) { return !(std::fabs(v) < tol); }
// The absolute value flips both parts together, as their signs may differ. For v = {1.0, -1e-20}
// and tol = 1.0 the high parts tie and the negative low part puts the value below tol, so it is
// rejected; rounded to double it would have been 1.0 and passed.
inline bool sparsemat_atleast(const R128 &v, double tol)
{
  const bool neg = v.v.hi < 0.0;
  const double hi = neg ? -v.v.hi : v.v.hi, lo = neg ? -v.v.lo : v.v.lo;
  return !(hi < tol || (hi == tol && lo < 0.0));
}

// The row-combination kernel with excluded(u) telling which units are left
// out whatever their value.
template <class R, class Excluded>
void rowcombine(int32_t len, int32_t m, const int32_t *count, const int64_t *start,
                const int32_t *idx, const double *val, const int32_t *disjoint, int32_t rhonz,
                const int32_t *rhoidx, const R *rhoval, Excluded excluded, const uint8_t *mark,
                double tolzero, int32_t *outnz, int32_t *outidx, R *outval, int32_t *map, R *acc,
                int64_t &ticks, const int32_t *units = nullptr, int32_t nunits = 0,
                sparsemat_splitrows *split = nullptr)
{
  const bool dd = is_dd<R>();
  const int64_t out_tick = dd ? 20 : 12, rho_tick = dd ? 148 : 140, len_tick = dd ? 16 : 8;
  // A unit is put out when its value reaches tolzero, it is not excluded and its mark is nonzero.
  // In the sparse ways this is applied to finished sums only, since a term below the tolerance can
  // still belong to a sum above it.
  auto passes = [&](int32_t u, const R &v) {
    return sparsemat_atleast(v, tolzero) && !excluded(u) && mark[u] != 0;
  };
  int32_t cnt = 0;
  *outnz = 0;
  // rhoval runs parallel to rhoidx, so the value is taken at place 0 and not at row i as in the
  // row-wise product above. The sign of the result is put into the factor t once instead of into
  // each product.
  if (rhonz == 1) {
    const int32_t i = rhoidx[0];
    const R t = -rhoval[0];
    for (int64_t k = start[i]; k < start[i] + count[i]; ++k) {
      const R v = R(val[k]) * t;
      if (!passes(idx[k], v)) continue;
      outidx[cnt] = idx[k];
      outval[cnt++] = v;
    }
    ticks += 12 * static_cast<int64_t>(count[i]) + 12 * static_cast<int64_t>(cnt);
    *outnz = cnt;
    return;
  }
  if (rhonz == 0) return;
  // Counted from count and not from differences of start, because a row occupies start[i] to
  // start[i] + count[i] and the next range need not begin where it ends.
  int64_t touched = 0;
  for (int32_t k = 0; k < rhonz; ++k) touched += count[rhoidx[k]];
  ticks += 68 * static_cast<int64_t>(rhonz);
  // The same shares as in the row-wise product: for len = 1000 in R64, 312 touched entries still
  // go the sparse way and 313 the dense one.
  if (static_cast<double>(touched) > (dd ? 0.5625 : 0.3125) * len) {
    // A unit no range reaches sums to zero, which a positive tolzero never
    // passes: with the units listed, only they are cleared and read.
    const bool listed = units != nullptr && tolzero > 0.0;
    // acc is cleared on entry and left as it is on return, so it carries nothing from call to
    // call. If only the listed units are cleared, the others may hold old sums, and the output
    // loop below must then read the same list.
    if (listed)
      for (int32_t k = 0; k < nunits; ++k) acc[units[k]] = R(0.0);
    else
      for (int32_t u = 0; u < len; ++u) acc[u] = R(0.0);
    // A unit's sum takes its terms in the order of ρ's list either way: the
    // fronts of a split copy give the same sums.
    if (split) {
      // The total is summed over the ranges once, while it is still negative. Differences of start
      // would also count gaps between the ranges.
      if (split->entries < 0) {
        split->entries = 0;
        for (int32_t i = 0; i < m; ++i) split->entries += count[i];
      }
      const auto build = [&] { split->build(m, len, count, start, idx, val); };
      if (!split->take(touched, m, build, excluded)) split = nullptr;
    }
    // The front of a row leaves out the units that have joined the split copy's members. Their
    // places in acc stay at zero, which is harmless only as long as they are excluded from the
    // output too.
    if (split) {
      const int32_t *sidx = split->idx.data();
      const double *sval = split->val.data();
      for (int32_t k = 0; k < rhonz; ++k) {
        const int32_t i = rhoidx[k];
        const R t = -rhoval[k];
        const int64_t b = split->beg[i], end = b + split->front[i];
        for (int64_t p = b; p < end; ++p) acc[sidx[p]] += R(sval[p]) * t;
      }
    } else {
      for (int32_t k = 0; k < rhonz; ++k) {
        const int32_t i = rhoidx[k];
        const R t = -rhoval[k];
        for (int64_t p = start[i]; p < start[i] + count[i]; ++p) acc[idx[p]] += R(val[p]) * t;
      }
    }
    ticks += len_tick * len + rho_tick * rhonz + 76 * touched;
    if (touched >= 1) {
      // Each unit is written and kept by moving the count (no branch on a
      // test that a dense row passes about as often as not).
      const auto put = [&](int32_t u) {
        const R v = acc[u];
        outidx[cnt] = u;
        outval[cnt] = v;
        cnt += static_cast<int32_t>(sparsemat_atleast(v, tolzero)) &
               static_cast<int32_t>(!excluded(u)) & static_cast<int32_t>(mark[u] != 0);
      };
      if (listed)
        for (int32_t k = 0; k < nunits; ++k) put(units[k]);
      else
        for (int32_t u = 0; u < len; ++u) put(u);
      ticks += len_tick * len + out_tick * cnt;
    }
    *outnz = cnt;
    return;
  }
  // Plain appending is allowed only if each listed row belongs to the disjoint set; a single one
  // outside sends the whole combination through map. The row-wise product differs in that it also
  // uses a leading part of the list.
  bool concat = disjoint != nullptr;
  for (int32_t k = 0; k < rhonz && concat; ++k) concat = bitvec_get(disjoint, rhoidx[k]) != 0;
  if (concat) {
    for (int32_t k = 0; k < rhonz; ++k) {
      const int32_t i = rhoidx[k];
      const R t = -rhoval[k];
      for (int64_t p = start[i]; p < start[i] + count[i]; ++p) {
        outidx[cnt] = idx[p];
        outval[cnt++] = R(val[p]) * t;
      }
    }
    ticks += rho_tick * rhonz + (dd ? 32 : 24) * static_cast<int64_t>(cnt);
  } else {
    // Same scheme as in the row-wise product: map[u] is the place plus one, and zero means not
    // listed. Units that will fail the test are accumulated too, since their exclusion is looked
    // at afterwards.
    for (int32_t k = 0; k < rhonz; ++k) {
      const int32_t i = rhoidx[k];
      const R t = -rhoval[k];
      for (int64_t p = start[i]; p < start[i] + count[i]; ++p) {
        const int32_t u = idx[p];
        const R v = R(val[p]) * t;
        if (map[u] != 0) {
          outval[map[u] - 1] += v;
        } else {
          outidx[cnt] = u;
          outval[cnt++] = v;
          map[u] = cnt;
        }
      }
    }
    // The indices are still complete here. Compacting first would overwrite some of them and leave
    // nonzero places in map, which the next call would take for entries of its own.
    for (int32_t k = 0; k < cnt; ++k) map[outidx[k]] = 0;
    ticks += 140 * touched + rho_tick * rhonz + 132 * static_cast<int64_t>(cnt);
  }
  // Compaction in order.
  ticks += out_tick * cnt;
  // The place written never lies beyond the place read, so going forwards loses nothing, and the
  // entries keep their order, unlike in the row-wise filter that fills gaps from the end.
  int32_t kept = 0;
  for (int32_t k = 0; k < cnt; ++k) {
    if (!passes(outidx[k], outval[k])) continue;
    outidx[kept] = outidx[k];
    outval[kept++] = outval[k];
  }
  *outnz = kept;
}

}  // namespace

// Leaves out the units whose excl byte has the bit of value 4 set; the other bits have no
// influence. The optional list of units and the split copy are handed through to the kernel, where
// they matter in the dense way only.
template <class R>
void sparsemat_rowcombine_trma(sysenvt *sys, int32_t len, int32_t m, const int32_t *count,
                               const int64_t *start, const int32_t *idx, const double *val,
                               const int32_t *disjoint, int32_t rhonz, const int32_t *rhoidx,
                               const R *rhoval, const uint8_t *excl, const uint8_t *mark,
                               double tolzero, int32_t *outnz, int32_t *outidx, R *outval,
                               int32_t *map, R *acc, int64_t &ticks, const int32_t *units,
                               int32_t nunits, sparsemat_splitrows *split)
{
  (void)sys;
  rowcombine(
      len, m, count, start, idx, val, disjoint, rhonz, rhoidx, rhoval,
      [excl](int32_t j) { return (excl[j] & 4) != 0; }, mark, tolzero, outnz, outidx, outval, map,
      acc, ticks, units, nunits, split);
}

// Here a nonzero excl byte of whatever value leaves the unit out. No unit list or split copy is
// passed, so the dense way clears and reads all len units and walks the whole ranges.
template <class R>
void sparsemat_rowcombine_pwla(sysenvt *sys, int32_t len, int32_t m, const int32_t *count,
                               const int64_t *start, const int32_t *idx, const double *val,
                               const int32_t *disjoint, int32_t rhonz, const int32_t *rhoidx,
                               const R *rhoval, const uint8_t *excl, const uint8_t *mark,
                               double tolzero, int32_t *outnz, int32_t *outidx, R *outval,
                               int32_t *map, R *acc, int64_t &ticks)
{
  (void)sys;
  rowcombine(
      len, m, count, start, idx, val, disjoint, rhonz, rhoidx, rhoval,
      [excl](int32_t g) { return excl[g] != 0; }, mark, tolzero, outnz, outidx, outval, map, acc,
      ticks);
}

namespace {

// Both products: trm tells the part (the exclusion rule, the slack block,
// the kernel, the density rule and the tick amounts).
template <class R>
void vecmatmul(bool trm, sparsemat_part &part, int64_t hint, const uint8_t *colsta, int32_t rhonz,
               const int32_t *rhoidx, const R *rhoval, const R *rhodense, int32_t *outnz,
               int32_t *outidx, R *outval, int32_t lt, int32_t s, int32_t l1, const int32_t *list,
               const uint8_t *marks, int32_t nruns, const int32_t *runlen, const uint8_t *runkind,
               const int32_t *cnt1, const int64_t *start1, const int32_t *cnt2,
               const int64_t *start2, int32_t *map, R *acc, int64_t &ticks)
{
  const bool dd = is_dd<R>();
  const int64_t out_tick = dd ? 20 : 12;
  const int32_t m = part.m;
  // The row copy is used when its state is at least 2 and ρ has no more than hint entries. With
  // hint = 42, a ρ of 42 entries still goes row-wise and one of 43 goes by columns.
  bool rowwise = part.rows_state >= 2 && rhonz <= hint;
  // State 1 is used up by this call: it falls back to 0 and the product is formed by columns.
  // Calls after it stay with the columns until the state is raised to 2 or more elsewhere.
  if (part.rows_state == 1) {
    part.rows_state = 0;
    rowwise = false;
  }
  const double tol = part.tolzero;
  auto basic = [colsta, trm](int32_t j) { return trm ? (colsta[j] & 4) != 0 : colsta[j] != 0; };
  int32_t cnt = 0;
  // Tests the tolerance and nothing else. The callers check basic(j) first, which also saves them
  // the dot product of a column that is left out.
  auto put = [&](int32_t j, const R &v) {
    if (!sparsemat_atleast(v, tol)) return;
    outidx[cnt] = j;
    outval[cnt++] = v;
  };
  // The slack block: column list[0] + k holds −1 in the row of its entry.
  auto slack_block = [&](int64_t id_tick) {
    if (s <= 0) return;
    // With one such column per row, the entry -1 turns the negated product into ρ_i itself, so the
    // block is read off ρ's list. It needs list[i] to be the column of row i. The values are
    // passed on without the tolerance test that the other branch applies.
    if (s == m) {
      for (int32_t k = 0; k < rhonz; ++k) {
        const int32_t j = list[rhoidx[k]];
        if (basic(j)) continue;
        outidx[cnt] = j;
        outval[cnt++] = rhoval[k];
      }
      ticks += id_tick * rhonz;
    } else {
      // The s columns follow each other from list[0] and own one entry each, back to back, so the
      // k-th one finds its row at p0 + k. The row need not equal k; ρ is therefore read from its
      // dense form.
      const int32_t j0 = list[0];
      const int64_t p0 = part.ptr[j0];
      int32_t prev = j0 - 1;
      for (int32_t k = 0; k < s; ++k) {
        const int32_t j = j0 + k;
        if (basic(j)) continue;
        put(j, rhodense[part.subi[p0 + k]]);
        ticks += 68 + (j != prev + 1 ? 64 : 0);
        prev = j;
      }
    }
    ticks += out_tick * cnt;
  };
  // The row-wise way writes the slack block first and then appends two combinations over the same
  // index and value arrays, each with its own counts and starts. Their results are not merged, so
  // a unit must be reached through one of the two sets of ranges and not be part of the slack
  // block.
  if (rowwise) {
    slack_block(dd ? 24 : 16);
    for (int32_t r = 0; r < 2; ++r) {
      int32_t add = 0;
      // The split copy goes with the first set of ranges only, because it is built from one set of
      // counts and starts and would give wrong sums for the other. Both calls write behind the
      // entries already put out.
      if (trm)
        sparsemat_rowcombine_trma<R>(
            part.sys, part.n, m, r == 0 ? cnt1 : cnt2, r == 0 ? start1 : start2, part.ridx,
            part.rval, part.disjoint, rhonz, rhoidx, rhoval, colsta, marks, tol, &add, outidx + cnt,
            outval + cnt, map, acc, ticks, part.units, part.nunits, r == 0 ? part.split : nullptr);
      else
        sparsemat_rowcombine_pwla<R>(part.sys, part.n, m, r == 0 ? cnt1 : cnt2,
                                     r == 0 ? start1 : start2, part.ridx, part.rval, part.disjoint,
                                     rhonz, rhoidx, rhoval, colsta, marks, tol, &add, outidx + cnt,
                                     outval + cnt, map, acc, ticks);
      cnt += add;
    }
    ticks += (trm ? 128 : 64) * static_cast<int64_t>(cnt);
  } else {
    slack_block(dd ? 88 : 80);
    // Remembers how many slack columns were put out, before cnt goes on counting the others. The
    // density rule below needs this number.
    const int32_t nslack = cnt;
    // Dot products in storage order: the single running sum, or the even
    // and odd places summed apart.
    auto single = [&](int32_t j) {
      R sum(0.0);
      const int64_t b = part.ptr[j];
      for (int64_t p = b; p < b + part.nz[j]; ++p) sum -= R(part.val[p]) * rhodense[part.subi[p]];
      return sum;
    };
    // Two independent sums, joined at the end. For five entries, even takes places 0, 2 and 4 and
    // odd takes 1 and 3; the last one goes to even because no partner is left. The rounding can
    // differ from the single sum, so the choice of method may change the last bits of a result.
    auto paired = [&](int32_t j) {
      R even(0.0), odd(0.0);
      const int64_t b = part.ptr[j], e = b + part.nz[j];
      int64_t p = b;
      for (; p + 1 < e; p += 2) {
        even -= R(part.val[p]) * rhodense[part.subi[p]];
        odd -= R(part.val[p + 1]) * rhodense[part.subi[p + 1]];
      }
      if (p < e) even -= R(part.val[p]) * rhodense[part.subi[p]];
      return odd + even;
    };
    int64_t entries = 0, gaps_half = 0, gaps = 0;
    int32_t pos = s;
    int32_t prev = -1;
    // Tells whether a column does not directly follow the one handed in before, and remembers it.
    // It serves the work count alone. Excluded columns do not reach it, so skipping one makes a
    // gap.
    auto gap = [&](int32_t j) {
      const bool g = j != prev + 1;
      prev = j;
      return g;
    };
    // A run is runlen[r] consecutive columns whose entries lie back to back, so only its first
    // list entry and first start are read. The place p must advance over skipped columns too: with
    // kind 2, a start of 40 and the second column excluded, the third one reads places 44 and 45.
    for (int32_t r = 0; r < nruns && pos < l1; ++r) {
      const int32_t j0 = list[pos], len = runlen[r], kind = runkind[r];
      int64_t p = part.ptr[j0];
      for (int32_t j = j0; j < j0 + len; ++j) {
        const int32_t c = kind == 1 ? 1 : kind == 2 ? 2 : part.nz[j];
        if (basic(j) || c == 0) {
          p += c;
          continue;
        }
        entries += c;
        if (kind == 1) {
          gaps_half += gap(j);
          // Starting from zero and subtracting repeats the steps of the single running sum, so the
          // shortcuts for one and two entries round just as the general loop would.
          put(j, R(0.0) - R(part.val[p]) * rhodense[part.subi[p]]);
        } else if (kind == 2) {
          gaps_half += gap(j);
          put(j, (R(0.0) - R(part.val[p]) * rhodense[part.subi[p]]) -
                     R(part.val[p + 1]) * rhodense[part.subi[p + 1]]);
        } else {
          // The single running sum here too: paired sums in these runs cost
          // degen3 5% more primal iterations over netlib and gained nothing
          // elsewhere.
          gaps += gap(j);
          put(j, single(j));
        }
        p += c;
      }
      pos += len;
    }
    // The single columns of the first part, by the density rule.
    const int32_t k = nslack;
    // The density rule estimates the mean number of entries of the columns that remain after
    // taking off a part of the entries and columns. With trm unset, 5000 entries, m = 100 and nv =
    // 800 it gives 4900 / 700 = 7, which is above 6 and selects the paired sums. If no columns
    // remain the density is 0 and the single sum is used.
    const int32_t nv = part.numvar > 0 ? part.numvar : part.n;
    const int64_t gone = trm ? part.basis_nnz + k : m, left = trm ? m + k : m;
    const double density =
        nv - left > 0 ? static_cast<double>(part.numanz - gone) / static_cast<double>(nv - left)
                      : 0.0;
    const bool use_pairs = density > 6.0;
    int64_t single_gaps = 0;
    for (; pos < l1; ++pos) {
      const int32_t j = list[pos];
      if (basic(j)) continue;
      entries += part.nz[j];
      single_gaps += gap(j);
      put(j, use_pairs ? paired(j) : single(j));
    }
    const int64_t positions = l1 - s;
    // The halvings are integer divisions, so an odd number of gaps is rounded down. The gaps of
    // the single columns count in full with paired sums and half otherwise.
    ticks += 17 * positions + 76 * entries + out_tick * cnt +
             256 * (gaps_half / 2 + gaps + (use_pairs ? single_gaps : single_gaps / 2));
  }
  // The tail, one by one with the single running sum.
  int32_t prevpos = -1;
  // This loop runs after the row-wise way as well as after the column way. Its columns must
  // therefore not come out of the row combination too, or they would be listed twice. Unlike
  // above, excluded columns also move prevpos and are charged for their visit.
  for (int32_t t = l1; t < lt; ++t) {
    const int32_t j = list[t];
    ticks += 17 + (j != prevpos + 1 ? 64 : 0);
    prevpos = j;
    if (basic(j)) continue;
    R sum(0.0);
    const int64_t b = part.ptr[j];
    for (int64_t p = b; p < b + part.nz[j]; ++p) sum -= R(part.val[p]) * rhodense[part.subi[p]];
    ticks += 76 * static_cast<int64_t>(part.nz[j]);
    const int32_t before = cnt;
    put(j, sum);
    ticks += out_tick * (cnt - before);
  }
  *outnz = cnt;
}

}  // namespace

// A negative hint asks for the limit to be computed; it is stored through the reference and reused
// by later calls. It depends on the dimensions, the entry count and the size of R, so a caller
// that changes one of these has to make it negative again.
template <class R>
void sparsemat_vecmatmul_trma(sparsemat_part &part, int64_t &hint, const uint8_t *colsta,
                              int32_t rhonz, const int32_t *rhoidx, const R *rhoval,
                              const R *rhodense, int32_t *outnz, int32_t *outidx, R *outval,
                              int32_t lt, int32_t s, int32_t l1, const int32_t *list,
                              const uint8_t *marks, int32_t nruns, const int32_t *runlen,
                              const uint8_t *runkind, const int32_t *cnt1, const int64_t *start1,
                              const int32_t *cnt2, const int64_t *start2, int32_t *map, R *acc,
                              int64_t &ticks)
{
  if (hint < 0)
    hint = sparsemat_maxsparsexnz_trm(part.sys, false, part.m, part.n, part.numanz_part, sizeof(R));
  vecmatmul(true, part, hint, colsta, rhonz, rhoidx, rhoval, rhodense, outnz, outidx, outval, lt, s,
            l1, list, marks, nruns, runlen, runkind, cnt1, start1, cnt2, start2, map, acc, ticks);
}

// Keeps the hint in the same manner, with the estimate made for groups. It passes 0 as the size of
// the slack block, so the runs and single columns begin at the first place of list.
template <class R>
void sparsemat_vecmatmul_pwla(sparsemat_part &part, int64_t &hint, const uint8_t *pwlmark,
                              int32_t rhonz, const int32_t *rhoidx, const R *rhoval,
                              const R *rhodense, int32_t *outnz, int32_t *outidx, R *outval,
                              int32_t lt, int32_t l1, const int32_t *list, const uint8_t *marks,
                              int32_t nruns, const int32_t *runlen, const uint8_t *runkind,
                              const int32_t *cnt1, const int64_t *start1, const int32_t *cnt2,
                              const int64_t *start2, int32_t *map, R *acc, int64_t &ticks)
{
  if (hint < 0)
    hint = sparsemat_maxsparsexnz_pwl(part.sys, false, part.m, part.numvar, part.n, part.numpwlvar,
                                      part.numanz_part, sizeof(R));
  vecmatmul(false, part, hint, pwlmark, rhonz, rhoidx, rhoval, rhodense, outnz, outidx, outval, lt,
            0, l1, list, marks, nruns, runlen, runkind, cnt1, start1, cnt2, start2, map, acc,
            ticks);
}

// Copies the rows into packed storage and links each entry both ways: slot leads from a place in
// the row copy to the unit-ordered list, upos leads back, and urow names the row. With these links
// a unit can be moved out of the row fronts without searching the rows.
void sparsemat_splitrows::build(int32_t nrows, int32_t nunits, const int32_t *count,
                                const int64_t *start, const int32_t *ridx, const double *rval)
{
  // Cleared first and set again at the very end, so an early return leaves the copy marked as not
  // usable.
  ready = false;
  int64_t entries = 0;
  for (int32_t i = 0; i < nrows; ++i) entries += count[i];
  // The links hold places as 32-bit integers. A total that would not fit ends the build before
  // anything is allocated.
  if (entries >= std::numeric_limits<int32_t>::max()) return;
  m = nrows;
  units = nunits;
  beg.resize(static_cast<size_t>(m));
  front.resize(static_cast<size_t>(m));
  int64_t total = 0;
  for (int32_t i = 0; i < m; ++i) {
    beg[i] = total;
    front[i] = count[i];
    total += count[i];
  }
  idx.resize(static_cast<size_t>(total));
  val.resize(static_cast<size_t>(total));
  slot.resize(static_cast<size_t>(total));
  // Counts are placed one position further up so that the running sum turns them into starts:
  // units with 2, 0 and 3 entries give 0, 2, 2, 5. An empty unit has equal start and end.
  ubeg.assign(static_cast<size_t>(units) + 1, 0);
  for (int32_t i = 0; i < m; ++i)
    for (int64_t p = start[i]; p < start[i] + count[i]; ++p) ++ubeg[ridx[p] + 1];
  for (int32_t u = 0; u < units; ++u) ubeg[u + 1] += ubeg[u];
  upos.resize(static_cast<size_t>(total));
  urow.resize(static_cast<size_t>(total));
  // A separate cursor for each unit, because ubeg itself has to stay intact as the table of
  // starts.
  std::vector<int64_t> next(ubeg.begin(), ubeg.end() - 1);
  for (int32_t i = 0; i < m; ++i) {
    for (int64_t k = 0; k < count[i]; ++k) {
      const int64_t p = beg[i] + k, q = start[i] + k;
      // Rows are visited in ascending order, so the entries of a unit are listed by ascending row.
      // slot[p] = e and upos[e] = p are set together and have to stay inverse to each other
      // through later swaps.
      const int64_t e = next[ridx[q]]++;
      idx[p] = ridx[q];
      val[p] = rval[q];
      slot[p] = static_cast<int32_t>(e);
      upos[e] = static_cast<int32_t>(p);
      urow[e] = i;
    }
  }
  // At first no unit is a member: the fronts span the whole rows, and a place of -1 means that the
  // unit is not in the members list.
  member.assign(static_cast<size_t>(units), 0);
  place.assign(static_cast<size_t>(units), -1);
  members.clear();
  behind = 0;
  entries = total;
  ready = true;
}

// Turns row starts into counts, since build expects a start and a count for each row. The
// temporary counts may go afterwards because build copies what it needs from them. A single row
// must have fewer than 2^31 entries for its count to fit.
void sparsemat_splitrows::build_rows(const sparsemat_rows &rows, int32_t nunits)
{
  std::vector<int32_t> count(static_cast<size_t>(rows.m));
  for (int32_t i = 0; i < rows.m; ++i)
    count[i] = static_cast<int32_t>(rows.rbeg[i + 1] - rows.rbeg[i]);
  build(rows.m, nunits, count.data(), rows.rbeg, rows.ridx, rows.rval);
}

namespace {
// Entries p and q of a split copy trade places.
void split_swap(sparsemat_splitrows &c, int32_t p, int32_t q)
{
  // Both places must belong to the same row, because urow is not changed. The back links are
  // written after the slots have traded places, so that each follows the entry that now sits
  // there.
  if (p == q) return;
  std::swap(c.idx[p], c.idx[q]);
  std::swap(c.val[p], c.val[q]);
  std::swap(c.slot[p], c.slot[q]);
  c.upos[c.slot[p]] = p;
  c.upos[c.slot[q]] = q;
}
}  // namespace

// Takes a unit out of the fronts. Each of its entries trades places with the last one of its row's
// front, which then shrinks by one: with beg 10, front 4 and the entry at 11, places 11 and 13 are
// swapped and the front becomes 3. Members and units without entries are left alone, so a repeated
// call does nothing.
void sparsemat_splitrows::join(int32_t u)
{
  if (member[u] || ubeg[u] == ubeg[u + 1]) return;
  for (int64_t e = ubeg[u]; e < ubeg[u + 1]; ++e) {
    const int32_t i = urow[e];
    split_swap(*this, upos[e], static_cast<int32_t>(beg[i] + front[i] - 1));
    --front[i];
  }
  member[u] = 1;
  behind += ubeg[u + 1] - ubeg[u];
  place[u] = static_cast<int32_t>(members.size());
  members.push_back(u);
}

// The reverse of join: the entry trades places with the first one behind the front, which then
// grows over it. The original order within the row is not restored, but the links are. A unit that
// is not a member is ignored.
void sparsemat_splitrows::leave(int32_t u)
{
  if (!member[u]) return;
  for (int64_t e = ubeg[u]; e < ubeg[u + 1]; ++e) {
    const int32_t i = urow[e];
    split_swap(*this, upos[e], static_cast<int32_t>(beg[i] + front[i]));
    ++front[i];
  }
  member[u] = 0;
  behind -= ubeg[u + 1] - ubeg[u];
  // The last member fills the gap, so removal needs no shifting. place[u] is cleared last because
  // u may itself be the last member, in which case the line before has just given it a place
  // again.
  const int32_t k = place[u], last = members.back();
  members[k] = last;
  place[last] = k;
  members.pop_back();
  place[u] = -1;
}

// Estimates up to how many entries of ρ the row-wise way pays, as the cost of the column way
// divided by the row cost of one entry. For m = 100, n = 300, z = 600 and 8-byte values the cache
// terms vanish, u = 2, and q = (400 + 100 - 6) / 12 = 41.2 gives a hint of 42.
int64_t sparsemat_maxsparsexnz_trm(sysenvt *sys, bool debuglog, int32_t m, int32_t n, int64_t z,
                                   size_t valuesize)
{
  // Without entries the divisions by z / m below would have a zero divisor. Returning m admits the
  // row-wise way for a ρ of up to m entries.
  if (z <= 0) return m;
  sysenv_assert(sys, "sparsemat", __LINE__, m > 0 && n > 0);
  const double zd = static_cast<double>(z), md = m, nd = n;
  // The work for one column is its mean number of entries, made dearer when the vector of m values
  // outgrows the cache allowance, and at least 1, so that nearly empty columns still cost a visit.
  const double u =
      std::max((7.0 * cache_factor(static_cast<double>(valuesize) * md) + 1.0) * zd / nd, 1.0);
  const double q =
      (u * (nd - md) + md - zd / md) / ((7.0 * cache_factor(4.0 * nd) + 1.0) * 2.0 * zd / md);
  const int64_t hint = static_cast<int64_t>(q) + 1;
  if (static_cast<double>(hint) < 0.1 * md && debuglog) {
    simng_print_ratio_line(sys, "WARNING: suspicious maxsparsexnz: ", hint, " (m: ", m, " n: ", n,
                           " basprobability: ", md / nd, ")");
    sysenv_printf(sys, "\n");
  }
  return hint;
}

// The same estimate over p groups, with the share g taken from the numbers of columns and groups
// together. For m = 100, n = 300, p = 200, npwlcol = 100 and z = 400, g is 0.25, nb is 150 and u
// is 2, so q = (300 + 50 - 4) / 8 = 43.25 and the hint is 44.
int64_t sparsemat_maxsparsexnz_pwl(sysenvt *sys, bool debuglog, int32_t m, int32_t n, int32_t p,
                                   int32_t npwlcol, int64_t z, size_t valuesize)
{
  if (z <= 0) return m;
  sysenv_assert(sys, "sparsemat", __LINE__, m > 0 && p > 0);
  const double zd = static_cast<double>(z), md = m, pd = p;
  const double g = md / (static_cast<double>(n) + pd - npwlcol);
  const double nb = (1.0 - g) * pd;
  const double u =
      std::max((7.0 * cache_factor(static_cast<double>(valuesize) * md) + 1.0) * zd / pd, 1.0);
  const double q =
      (u * nb + (pd - nb) - zd / md) / ((7.0 * cache_factor(4.0 * pd) + 1.0) * 2.0 * zd / md);
  const int64_t hint = static_cast<int64_t>(q) + 1;
  if (static_cast<double>(hint) < 0.1 * md && debuglog) {
    // The group count follows n with no space before it.
    sysenv_printf(sys, "WARNING: suspicious maxsparsexnz: %i", static_cast<int>(hint));
    simng_print_ratio_line(sys, " (m: ", m, " n: ", n, "numpwl: ", p, " basprobability: ", g, ")");
    sysenv_printf(sys, "\n");
  }
  return hint;
}

void simng_print_ratio_line(sysenvt *sys, const char *label1, int64_t i1, const char *label2,
                            int64_t i2, const char *label3, int64_t i3, const char *label4,
                            double ratio, const char *label5)
{
  sysenv_printf(sys, "%s%i%s%i%s%i%s", label1, static_cast<int>(i1), label2, static_cast<int>(i2),
                label3, static_cast<int>(i3), label4);
  // Small ratios would lose their digits as a percentage with one decimal: 0.25 prints as 25.0%,
  // while 0.0005 prints as 500ppm.
  if (ratio >= 0.001)
    sysenv_printf(sys, "%.1f%%", 100.0 * ratio);
  else
    sysenv_printf(sys, "%.0fppm", 1e6 * ratio);
  sysenv_printf(sys, "%s", label5);
}

// Greedy choice of rows that have no column in common, shortest first, so that many rows fit. For
// rows with columns {0}, {0,1} and {1,2} the first is taken and rules out the second; the third
// stays, giving count 2 and total 3. On return the set bits are the chosen rows and order holds
// the rows by length.
void sparsemat_disjoint_rows(int32_t m, int32_t ncols, const int64_t *cbeg, const int32_t *cidx,
                             const sparsemat_rows &rows, int32_t *order, int32_t *bits,
                             int32_t *count, int64_t *total, int64_t &ticks)
{
  (void)ncols;
  for (int32_t i = 0; i < m; ++i) order[i] = i;
  ticks += 4 * static_cast<int64_t>(m);
  auto len = [&](int32_t i) { return rows.rbeg[i + 1] - rows.rbeg[i]; };
  std::sort(order, order + m, [&](int32_t a, int32_t b) { return len(a) < len(b); });
  ticks += 192 * static_cast<int64_t>(m);
  // All rows start as candidates. A cleared bit means that a row already chosen shares a column
  // with this one.
  bitvec_setall(m, bits);
  ticks += m;
  *count = 0;
  *total = 0;
  for (int32_t k = 0; k < m; ++k) {
    const int32_t d = order[k];
    if (!bitvec_get(bits, d)) continue;
    ++*count;
    *total += len(d);
    // Clears each row that meets row d in some column, found through the column copy. The row and
    // column copies must therefore describe the same matrix; an entry missing in the columns would
    // let an overlapping row stay in the set.
    for (int64_t p = rows.rbeg[d]; p < rows.rbeg[d + 1]; ++p) {
      const int32_t j = rows.ridx[p];
      for (int64_t q = cbeg[j]; q < cbeg[j + 1]; ++q) {
        const int32_t i = cidx[q];
        bits[i >> 5] =
            static_cast<int32_t>(static_cast<uint32_t>(bits[i >> 5]) & ~(1u << (i & 31)));
      }
      ticks += 68 * (cbeg[j + 1] - cbeg[j]);
    }
    ticks += 132 * len(d);
    // Row d appears in its own columns and has just cleared itself, so its bit is set again. Later
    // choices cannot clear it, because a row sharing a column with it is no longer a candidate.
    bits[d >> 5] = static_cast<int32_t>(static_cast<uint32_t>(bits[d >> 5]) | (1u << (d & 31)));
  }
  ticks += 136 * static_cast<int64_t>(m);
}

// Leaves out the columns whose colsta byte has the bit of value 4 set. rho is indexed by row, and
// map must be zero on entry, as it is again on return.
template <class R>
void sparsemat_rowwise_trm(int32_t ncols, const sparsemat_rows &rows, const int32_t *disjoint,
                           int32_t rhonz, const int32_t *rholist, const R *rho,
                           const uint8_t *colsta, int32_t *anz, int32_t *alist, R *aval,
                           int32_t *map, int64_t &ticks, sparsemat_splitrows *split)
{
  rowwise(
      ncols, rows, disjoint, rhonz, rholist, rho,
      [colsta](int32_t j) { return (colsta[j] & 4) != 0; }, anz, alist, aval, map, ticks, split);
}

// The same product over groups; here a nonzero grpmark byte of whatever value leaves the group
// out.
template <class R>
void sparsemat_rowwise_pwl(int32_t ngroups, const sparsemat_rows &rows, const int32_t *disjoint,
                           int32_t rhonz, const int32_t *rholist, const R *rho,
                           const uint8_t *grpmark, int32_t *anz, int32_t *alist, R *aval,
                           int32_t *map, int64_t &ticks, sparsemat_splitrows *split)
{
  rowwise(
      ngroups, rows, disjoint, rhonz, rholist, rho,
      [grpmark](int32_t g) { return grpmark[g] != 0; }, anz, alist, aval, map, ticks, split);
}

// Forms each column's product from the dense rho, walking the columns in the pieces described by
// the summary. rholist is used for the leading slack block alone, so the places of rho outside the
// list must hold zeros.
template <class R>
void sparsemat_colwise_trm(int32_t ncols, const int64_t *cbeg, const int32_t *cidx,
                           const double *cval, const sparsemat_colsummary &sum, int32_t rhonz,
                           const int32_t *rholist, const R *rho, const uint8_t *colsta,
                           int32_t *anz, int32_t *alist, R *aval, int64_t &ticks)
{
  int32_t cnt = 0;
  int32_t j = sum.firstcol;
  int32_t code = 0;
  auto put = [&](int32_t col, const R &v) {
    if (sparsemat_keep(v)) {
      alist[cnt] = col;
      aval[cnt++] = v;
    }
  };
  // The shortcut needs the first piece to be exactly the slack block. A piece holds twice its
  // length plus a flag for equal column counts, so a block of 5 columns is stored as 11 and halves
  // back to 5.
  if (sum.idslack > 0 && sum.numsnippet > 0 && sum.idslack == sum.snippet[0] / 2) {
    // Column firstcol + i is −e_i: α = ρ_i, in the order of ρ's list.
    int32_t nout = 0;
    for (int32_t k = 0; k < rhonz; ++k) {
      const int32_t i = rholist[k];
      // Rows from idslack on have no column in the block and contribute through the later pieces.
      if (i >= sum.idslack) continue;
      const int32_t col = sum.firstcol + i;
      if ((colsta[col] & 4) != 0) continue;
      put(col, rho[i]);
      ++nout;
    }
    ticks += (is_dd<R>() ? 84 : 76) * static_cast<int64_t>(nout) + 68 * static_cast<int64_t>(rhonz);
    // Moves past the block and its piece, which would otherwise be computed a second time by the
    // loop below.
    j += sum.idslack;
    code = 1;
  }
  for (; code < sum.numsnippet; ++code) {
    const int32_t len = sum.snippet[code] / 2;
    const bool homogeneous = (sum.snippet[code] & 1) != 0;
    const int32_t end = j + len;
    // In a piece with equal counts the first column speaks for all. The value -1 sends mixed and
    // empty pieces to the general loop.
    const int32_t c = homogeneous && len > 0 ? static_cast<int32_t>(cbeg[j + 1] - cbeg[j]) : -1;
    if (homogeneous && (c == 1 || c == 2)) {
      // The run's entries lie back to back: the column starts follow from
      // the first, and each value is written in place and kept by moving
      // the count (a dense pivot row keeps about every other one, which a
      // branch per column would guess wrong half the time).
      const int64_t p0 = cbeg[j] - static_cast<int64_t>(c) * j;
      // With j = 7 starting at entry 20 and two entries per column, p0 is 6, and column 8 is found
      // at 6 + 16 = 22. Because p is computed from j, skipped columns need no step of their own.
      for (; j < end; ++j) {
        if ((colsta[j] & 4) != 0) continue;
        const int64_t p = p0 + static_cast<int64_t>(c) * j;
        const R v = c == 2 ? -(R(cval[p]) * rho[cidx[p]] + R(cval[p + 1]) * rho[cidx[p + 1]])
                           : -(R(cval[p]) * rho[cidx[p]]);
        alist[cnt] = j;
        aval[cnt] = v;
        cnt += sparsemat_keep(v) ? 1 : 0;
      }
    } else if (homogeneous && c == 0) {
      // Columns without entries would give zeros, so the whole piece is passed over.
      j = end;
    } else {
      for (; j < end; ++j) {
        if ((colsta[j] & 4) != 0) continue;
        R s = 0.0;
        for (int64_t p = cbeg[j]; p < cbeg[j + 1]; ++p) s += R(cval[p]) * rho[cidx[p]];
        ticks += 76 * (cbeg[j + 1] - cbeg[j]);
        put(j, -s);
      }
    }
  }
  ticks += (is_dd<R>() ? 32 : 24) * static_cast<int64_t>(ncols) + ncols;
  *anz = cnt;
}

// Cuts the columns into pieces stored as twice the length, plus 1 if all columns in the piece have
// the same number of entries. The pieces cover the columns in order without gaps, which the
// column-wise product relies on to find its position. Each holds at least one column, so ncols
// places in snippet are enough.
int32_t sparsemat_analyse_columns(int32_t ncols, const int64_t *cbeg, const int32_t *cidx,
                                  const double *cval, int32_t *idslack, int32_t *snippet)
{
  int32_t id = 0;
  // The slack block is the longest leading stretch in which column i has the single entry -1 in
  // row i. The count is tested first, so the entry is read only where one exists.
  while (id < ncols && cbeg[id + 1] - cbeg[id] == 1 && cidx[cbeg[id]] == id &&
         cval[cbeg[id]] == -1.0)
    ++id;
  *idslack = id;
  int32_t nsnip = 0;
  if (id > 0) snippet[nsnip++] = 2 * id + 1;
  int32_t j = id, mixed = 0;
  // Closes the mixed columns gathered so far. It must run before a run with equal counts is
  // written, otherwise the pieces would stand in the wrong order.
  auto flush_mixed = [&]() {
    if (mixed > 0) snippet[nsnip++] = 2 * mixed;
    mixed = 0;
  };
  while (j < ncols) {
    const int64_t c = cbeg[j + 1] - cbeg[j];
    int32_t e = j + 1;
    // Columns with three or more entries are taken one at a time, as the product has shortcuts for
    // 0, 1 and 2 entries only.
    if (c < 3)
      while (e < ncols && cbeg[e + 1] - cbeg[e] == c) ++e;
    // A run needs at least four columns to get its own piece; a shorter one joins the mixed
    // columns around it. Counts 3, 2, 2 become one piece of value 6, while five columns with two
    // entries each become 11.
    if (c < 3 && e - j >= 4) {
      flush_mixed();
      snippet[nsnip++] = 2 * (e - j) + 1;
    } else {
      mixed += e - j;
    }
    j = e;
  }
  flush_mixed();
  return nsnip;
}

// The templates are defined in this source file, so other units can link only against the types
// instantiated here. The parameter lists must match the definitions exactly.
#define SPARSEMAT_INSTANCE(R)                                                                   \
  template void sparsemat_rowwise_trm<R>(                                                       \
      int32_t, const sparsemat_rows &, const int32_t *, int32_t, const int32_t *, const R *,    \
      const uint8_t *, int32_t *, int32_t *, R *, int32_t *, int64_t &, sparsemat_splitrows *); \
  template void sparsemat_rowwise_pwl<R>(                                                       \
      int32_t, const sparsemat_rows &, const int32_t *, int32_t, const int32_t *, const R *,    \
      const uint8_t *, int32_t *, int32_t *, R *, int32_t *, int64_t &, sparsemat_splitrows *); \
  template void sparsemat_colwise_trm<R>(                                                       \
      int32_t, const int64_t *, const int32_t *, const double *, const sparsemat_colsummary &,  \
      int32_t, const int32_t *, const R *, const uint8_t *, int32_t *, int32_t *, R *, int64_t &);
// The parameters common to both row combinations. The trma form adds the unit list, its length and
// the split copy at the end.
#define SPARSEMAT_ROWCOMBINE_ARGS(R)                                                              \
  sysenvt *, int32_t, int32_t, const int32_t *, const int64_t *, const int32_t *, const double *, \
      const int32_t *, int32_t, const int32_t *, const R *, const uint8_t *, const uint8_t *,     \
      double, int32_t *, int32_t *, R *, int32_t *, R *, int64_t &
template void sparsemat_rowcombine_trma<R64>(SPARSEMAT_ROWCOMBINE_ARGS(R64), const int32_t *,
                                             int32_t, sparsemat_splitrows *);
template void sparsemat_rowcombine_pwla<R64>(SPARSEMAT_ROWCOMBINE_ARGS(R64));
template void sparsemat_rowcombine_trma<R128>(SPARSEMAT_ROWCOMBINE_ARGS(R128), const int32_t *,
                                              int32_t, sparsemat_splitrows *);
template void sparsemat_rowcombine_pwla<R128>(SPARSEMAT_ROWCOMBINE_ARGS(R128));
#define SPARSEMAT_VECMATMUL_INSTANCE(R)                                                         \
  template void sparsemat_vecmatmul_trma<R>(                                                    \
      sparsemat_part &, int64_t &, const uint8_t *, int32_t, const int32_t *, const R *,        \
      const R *, int32_t *, int32_t *, R *, int32_t, int32_t, int32_t, const int32_t *,         \
      const uint8_t *, int32_t, const int32_t *, const uint8_t *, const int32_t *,              \
      const int64_t *, const int32_t *, const int64_t *, int32_t *, R *, int64_t &);            \
  template void sparsemat_vecmatmul_pwla<R>(                                                    \
      sparsemat_part &, int64_t &, const uint8_t *, int32_t, const int32_t *, const R *,        \
      const R *, int32_t *, int32_t *, R *, int32_t, int32_t, const int32_t *, const uint8_t *, \
      int32_t, const int32_t *, const uint8_t *, const int32_t *, const int64_t *,              \
      const int32_t *, const int64_t *, int32_t *, R *, int64_t &);
SPARSEMAT_VECMATMUL_INSTANCE(R64)
SPARSEMAT_VECMATMUL_INSTANCE(R128)
SPARSEMAT_INSTANCE(R64)
SPARSEMAT_INSTANCE(R128)
