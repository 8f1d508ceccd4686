// The data derived from a task's problem on demand: the row-wise copies of
// its two matrix parts, bound propagation, the singleton values, the mean
// cost step of the terms, the disjoint row sets and the column pattern.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "simng/import/sparsemat.h"
#include "simng/lopro.h"
#include "simng/task.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

void charge(simtask_info *info, int64_t ticks)
{
  if (info) info->ticks += ticks;
}

// One part of the matrix by columns, the columns (terms) back to back:
// ncols columns, column k with count(k) entries from first(k) of the
// problem's entry store.
struct part_columns {
  std::vector<int64_t> beg;
  std::vector<int32_t> idx;
  std::vector<double> val;
};

template <class First, class Count>
part_columns gather_part(const simtask_problem &p, int32_t ncols, First first, Count count)
{
  part_columns pc;
  pc.beg.assign(static_cast<size_t>(ncols) + 1, 0);
  for (int32_t k = 0; k < ncols; ++k) pc.beg[k + 1] = pc.beg[k] + count(k);
  pc.idx.reserve(static_cast<size_t>(pc.beg[ncols]));
  pc.val.reserve(static_cast<size_t>(pc.beg[ncols]));
  for (int32_t k = 0; k < ncols; ++k) {
    const int64_t at = first(k);
    for (int64_t q = at; q < at + count(k); ++q) {
      pc.idx.push_back(p.subi[q]);
      pc.val.push_back(p.val[q]);
    }
  }
  return pc;
}

part_columns trm_part(const simtask_problem &p)
{
  return gather_part(
      p, p.numvar, [&](int32_t j) { return p.colptr[j]; }, [&](int32_t j) { return p.trmnz(j); });
}

part_columns pwl_part(const simtask_problem &p)
{
  return gather_part(
      p, p.numpwl, [&](int32_t t) { return p.pwlptr[t]; }, [&](int32_t t) { return p.pwlnz[t]; });
}

// The row-wise copy of a part; 16 ticks per row, 272 per entry and 24 per
// column scanned.
int64_t transpose_part(const simtask_problem &p, const part_columns &pc, lopro_rowstore &rs)
{
  const int32_t m = p.numcon;
  const int32_t ncols = static_cast<int32_t>(pc.beg.size()) - 1;
  lopro_transpose(m, ncols, pc.beg.data(), pc.idx.data(), pc.val.data(), rs.rowptr, rs.idx, rs.val);
  rs.rownz.assign(static_cast<size_t>(m), 0);
  for (int32_t i = 0; i < m; ++i)
    rs.rownz[i] = static_cast<int32_t>(rs.rowptr[i + 1] - rs.rowptr[i]);
  rs.room = p.maxnumanz - rs.rowptr[m];
  return 16 * static_cast<int64_t>(m) + 272 * rs.rowptr[m] + 24 * static_cast<int64_t>(ncols);
}

bool fixed_column(const simtask_problem &p, int32_t j)
{
  return p.lower_finite(j) && p.upper_finite(j) && p.blx[j] == p.bux[j];
}

}  // namespace

void lopro_bounds::reset(int32_t n)
{
  bkx.assign(n > 0 ? static_cast<size_t>(n) / 16 + 1 : 0, 0u);
  fixx.assign(n > 0 ? static_cast<size_t>(n) / 32 + 1 : 0, 0u);
}

void lopro_bounds::put(int32_t j, bool haslower, double lower, bool hasupper, double upper)
{
  const uint32_t lbit = 1u << (2 * (j % 16)), ubit = lbit << 1, fbit = 1u << (j % 32);
  bkx[j / 16] = (bkx[j / 16] & ~(lbit | ubit)) | (haslower ? lbit : 0u) | (hasupper ? ubit : 0u);
  if (haslower && hasupper && lower == upper)
    fixx[j / 32] |= fbit;
  else
    fixx[j / 32] &= ~fbit;
}

void lopro_bounds::release()
{
  std::vector<uint32_t>().swap(bkx);
  std::vector<uint32_t>().swap(fixx);
  std::vector<double>().swap(lo);
  std::vector<double>().swap(up);
  blx = bux = nullptr;
}

void simtask_problem::make_rowwise(simtask_info *info)
{
  if (rows_state == 2) return;
  int64_t ticks = transpose_part(*this, trm_part(*this), trmrows);
  ticks += transpose_part(*this, pwl_part(*this), pwlrows);
  if (info) siminfo_charge(*info, SIM_TIMING_TRANSPOSE, ticks);
  rows_state = 2;
}

void simtask_problem::release_propagation()
{
  propbnd.release();
  implbnd.release();
  std::vector<int32_t>().swap(prop_list);
  std::vector<int32_t>().swap(prop_list2);
  prop_count = prop_cap = 0;
  prop_result = 0.0;
  prop_result2 = -1;
  prop_result3 = 0;
  prop_state = 0;
}

void simtask_problem::propagate_bounds(double tol_x, simtask_info *info)
{
  if (prop_state == 2) return;
  release_propagation();
  // The engine's propagation on an unscaled view of the problem (the pieces
  // of a term as columns of their own, each with the term's entries).
  lopro lp;
  const bool built = lopro_build(lp, input(), false);
  if (built) lp.make_stages(tol_x, false);
  const lopro_stages &st = lp.stages;
  propbnd.reset(numvar);
  implbnd.reset(numvar);
  implbnd.lo.assign(static_cast<size_t>(numvar), 0.0);
  implbnd.up.assign(static_cast<size_t>(numvar), 0.0);
  for (int32_t j = 0; j < numvar; ++j) {
    const bool lo = lower_finite(j), up = upper_finite(j);
    const uint8_t kept = built ? st.relaxed[j] : 3;
    propbnd.put(j, lo && (kept & 1) != 0, blx[j], up && (kept & 2) != 0, bux[j]);
    const double l = built ? st.lo[j] : blx[j], u = built ? st.up[j] : bux[j];
    implbnd.lo[j] = l;
    implbnd.up[j] = u;
    implbnd.put(j, l > -INF, l, u < INF, u);
  }
  propbnd.blx = blx.data();
  propbnd.bux = bux.data();
  implbnd.blx = implbnd.lo.data();
  implbnd.bux = implbnd.up.data();
  // The tightenings of the problem's columns (those of the engine's unit
  // columns of the rows are not the caller's).
  for (size_t k = 0; k < st.rec_row.size(); ++k) {
    if (static_cast<int64_t>(st.rec_col[k] / 2) >= numvar) continue;
    prop_list.push_back(st.rec_row[k]);
    prop_list2.push_back(static_cast<int32_t>(st.rec_col[k]));
  }
  prop_count = static_cast<int64_t>(prop_list.size());
  prop_cap = std::max(numanz, prop_count);
  prop_result = st.gap;
  prop_result2 = st.conflict_row;
  prop_result3 = static_cast<int32_t>(st.conflict_side);
  charge(info, st.ticks + 64 * static_cast<int64_t>(numvar));
  prop_state = 2;
}

void simtask_problem::make_slackcoef(simtask_info *info)
{
  if (slackcoef_state == 2) return;
  slackcoef.assign(static_cast<size_t>(numcon), 0.0);
  for (int32_t i = 0; i < numcon; ++i) {
    const int32_t j = consingleton[i];
    if (j >= 0) slackcoef[i] = val[colptr[j]];
  }
  charge(info, 332 * static_cast<int64_t>(numcon));
  slackcoef_state = 2;
}

void simtask_problem::make_pwl_meanstep()
{
  if (pwl_meanstep_state == 2) return;
  double sum = 0.0;
  for (int32_t t = 0; t < numpwl; ++t) {
    const int32_t first = pwlfirst[t], last = first + pwlsize[t] - 1;
    sum += (pwlsize[t] - 1) / (c[last] - c[first]);
  }
  pwl_meanstep = numpwl > 0 ? numpwl / sum : 0.0;
  pwl_meanstep_state = 2;
}

void simtask_problem::make_disjointrows(simtask_info *info)
{
  if (disjoint_state == 2) return;
  make_rowwise(info);
  const size_t words = static_cast<size_t>(numcon) / 32 + 1;
  std::vector<int32_t> order(static_cast<size_t>(numcon));
  int64_t ticks = 0;
  auto one = [&](const part_columns &pc, const lopro_rowstore &rs, std::vector<uint32_t> &bits,
                 int32_t &count, int32_t &nz) {
    bits.assign(words, 0u);
    const sparsemat_rows rows{numcon, rs.rowptr.data(), rs.idx.data(), rs.val.data()};
    int64_t total = 0;
    // The row set is kept in unsigned words; the kernel's signed words are
    // the same bits.
    sparsemat_disjoint_rows(numcon, static_cast<int32_t>(pc.beg.size()) - 1, pc.beg.data(),
                            pc.idx.data(), rows, order.data(),
                            reinterpret_cast<int32_t *>(bits.data()), &count, &total, ticks);
    nz = static_cast<int32_t>(total);
  };
  one(trm_part(*this), trmrows, trm_disjoint, trm_disjoint_count, trm_disjoint_nz);
  one(pwl_part(*this), pwlrows, pwl_disjoint, pwl_disjoint_count, pwl_disjoint_nz);
  charge(info, ticks);
  disjoint_state = 2;
}

void simtask_problem::make_colpattern(simtask_info *info)
{
  if (pat_state == 2) return;
  int64_t ticks = 0;
  const int32_t n = numvar;
  auto count = [&](int32_t j) { return trmnz(j); };
  // The leading columns without TRM entries.
  int32_t first = 0;
  while (first < n && count(first) == 0) ++first;
  pat_lead_empty = first;
  // The leading block: fixed one-entry columns of value −1 stored one after
  // another, at most one per constraint; the first pat_ident of them in
  // rows 0, 1, 2, ...
  pat_rowcount.assign(static_cast<size_t>(numcon), 0);
  int32_t block = 0, ident = 0;
  bool inorder = true;
  for (int32_t j = first; j < n && block < numcon; ++j) {
    if (count(j) != 1 || (block > 0 && colptr[j] != colptr[j - 1] + 1) ||
        std::fabs(val[colptr[j]] + 1.0) > 1e-12 || !fixed_column(*this, j))
      break;
    const int32_t row = subi[colptr[j]];
    if (inorder && row == block)
      ++ident;
    else
      inorder = false;
    ++pat_rowcount[row];
    ++block;
    ticks += 64;
  }
  pat_ident = ident;
  pat_negslack = block;
  // Each row's block entries first in its row-wise copy (the block's
  // columns are consecutive, so they come first in increasing order).
  pat_rows_alone = 0;
  if (rows_state == 2) {
    bool alone = true;
    for (int32_t i = 0; i < numcon && alone; ++i)
      for (int32_t g = 0; g < pat_rowcount[i] && alone; ++g) {
        const int32_t j = trmrows.idx[trmrows.rowptr[i] + g];
        alone = j >= first && j < first + block;
      }
    pat_rows_alone = alone ? 1 : 0;
  }
  pat_all_fixed = 1;
  for (int32_t j = first; j < first + block; ++j)
    if (!fixed_column(*this, j)) pat_all_fixed = 0;
  ticks += 64 * static_cast<int64_t>(block);
  int32_t trail = 0;
  while (first + block + trail < n && count(first + block + trail) == 0) ++trail;
  pat_trail_empty = trail;
  // Back-to-back storage of the later columns outside terms, and of the
  // terms.
  bool contiguous = true;
  int64_t next = -1;
  for (int32_t j = first + block; j < n && contiguous; ++j) {
    if (varpwl[j] >= 0) continue;
    if (next >= 0 && colptr[j] != next) contiguous = false;
    next = colptr[j] + count(j);
  }
  for (int32_t t = 1; t < numpwl && contiguous; ++t)
    if (pwlptr[t] != pwlptr[t - 1] + pwlnz[t - 1]) contiguous = false;
  pat_contiguous = contiguous ? 1 : 0;
  // The run codes: an identity-ordered block of at least 8 columns first,
  // then runs from the first column with entries on. A run of columns with
  // equal counts below 3 (stored back to back when they have entries) is
  // homogeneous (flag 1) and continues while that holds; a run of longer
  // columns continues while the columns have more than 2 entries. A run
  // that ends opens a new code when there is none yet, when the last code
  // is homogeneous and above 15, or when it is a homogeneous run of more
  // than 7 columns; otherwise it joins the last code, which becomes mixed.
  pat_run.clear();
  int32_t j = first;
  if (ident >= 8) {
    pat_run.push_back(2u * static_cast<uint32_t>(ident) + 1u);
    j = first + ident;
  }
  auto close = [&](int32_t len, bool shortrun) {
    const uint32_t twice = 2u * static_cast<uint32_t>(len);
    if (pat_run.empty() || ((pat_run.back() & 1u) && pat_run.back() > 15u) || (shortrun && len > 7))
      pat_run.push_back(twice + (shortrun ? 1u : 0u));
    else
      pat_run.back() = (pat_run.back() + twice) & ~1u;
  };
  while (j < n) {
    const int32_t f = count(j);
    const bool shortrun = f < 3;
    int32_t k = j + 1;
    if (shortrun)
      while (k < n && count(k) == f && (f == 0 || colptr[k] == colptr[k - 1] + f)) ++k;
    else
      while (k < n && count(k) > 2) ++k;
    close(k - j, shortrun);
    j = k;
  }
  pat_runs = static_cast<int32_t>(pat_run.size());
  ticks += 4 * static_cast<int64_t>(n);
  charge(info, ticks);
  pat_state = 2;
}

void simtask_problem::invalidate_derived()
{
  rows_state = 0;
  slackcoef_state = 0;
  pwl_meanstep_state = 0;
  disjoint_state = 0;
  pat_state = 0;
  release_propagation();
}
