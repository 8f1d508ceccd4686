// Seeded random sparse vector sets with gaps in their storage, and plain
// references to compare them with: the set of (vector, index, value)
// entries and the dense matrix.
#ifndef ZOLMA_TESTS_CPUB_SPMAT_FIXTURE_H
#define ZOLMA_TESTS_CPUB_SPMAT_FIXTURE_H

#include "cpub/spmat.h"
#include "cpub/sysenv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <tuple>
#include <vector>

struct SpmatDeleter {
  void operator()(spmatt *m) const { spmat_destroy(&m); }
};
using SpmatPtr = std::unique_ptr<spmatt, SpmatDeleter>;

using Entry = std::tuple<int32_t, int32_t, double>;  // vector, index, value

// The entries of m, sorted.
inline std::vector<Entry> entries_of(const spmatt *m)
{
  std::vector<Entry> e;
  for (int32_t j = 0; j < m->nvec; ++j)
    for (int64_t p = m->begin[j]; p < m->end[j]; ++p) e.emplace_back(j, m->index[p], m->value[p]);
  std::sort(e.begin(), e.end());
  return e;
}

// The entries with vector and index exchanged, sorted.
inline std::vector<Entry> transposed(std::vector<Entry> e)
{
  for (Entry &x : e) std::swap(std::get<0>(x), std::get<1>(x));
  std::sort(e.begin(), e.end());
  return e;
}

// Row-major dense matrix of nvec rows and vlen columns.
inline std::vector<double> dense_of(const spmatt *m)
{
  std::vector<double> d(static_cast<size_t>(m->nvec) * m->vlen, 0.0);
  for (int32_t j = 0; j < m->nvec; ++j)
    for (int64_t p = m->begin[j]; p < m->end[j]; ++p)
      d[static_cast<size_t>(j) * m->vlen + m->index[p]] += m->value[p];
  return d;
}

inline bool ascending(const spmatt *m)
{
  for (int32_t j = 0; j < m->nvec; ++j)
    for (int64_t p = m->begin[j] + 1; p < m->end[j]; ++p)
      if (m->index[p] <= m->index[p - 1]) return false;
  return true;
}

// Ranges inside [0, used), used <= limit <= size, no two ranges overlap.
inline void expect_valid(const spmatt *m)
{
  ASSERT_LE(m->used, m->limit);
  ASSERT_LE(m->limit, m->size);
  std::vector<std::pair<int64_t, int64_t>> r;
  for (int32_t j = 0; j < m->nvec; ++j) {
    ASSERT_LE(m->begin[j], m->end[j]) << j;
    ASSERT_LE(m->end[j], m->used) << j;
    for (int64_t p = m->begin[j]; p < m->end[j]; ++p) {
      ASSERT_GE(m->index[p], 0);
      ASSERT_LT(m->index[p], m->vlen);
    }
    if (m->end[j] > m->begin[j]) r.emplace_back(m->begin[j], m->end[j]);
  }
  std::sort(r.begin(), r.end());
  for (size_t k = 1; k < r.size(); ++k) ASSERT_LE(r[k - 1].second, r[k].first);
}

// A matrix of nvec vectors of dimension vlen with about density * nvec *
// vlen entries in shuffled index order and nonzero values; vectors are
// built in random order, and some grow after others, leaving gaps. The
// storage has room for spare more entries; the maxima exceed the shape by
// margin.
inline SpmatPtr random_spmat(sysenvt *env, std::mt19937 &rng, int32_t nvec, int32_t vlen,
                             double density, int64_t spare = 0, int32_t margin = 2)
{
  std::vector<std::vector<int32_t>> pattern(nvec);
  std::bernoulli_distribution take(density);
  int64_t total = 0;
  for (auto &p : pattern) {
    for (int32_t i = 0; i < vlen; ++i)
      if (take(rng)) p.push_back(i);
    std::shuffle(p.begin(), p.end(), rng);
    total += static_cast<int64_t>(p.size());
  }
  SpmatPtr m(spmat_create(env, nullptr, nvec + margin, vlen + margin));
  EXPECT_TRUE(m);
  spmat_setnvec(m.get(), nvec);
  spmat_setvlen(m.get(), vlen);
  EXPECT_EQ(spmat_reservennz(__FILE__, __LINE__, m.get(), 2 * total + spare), 1);
  std::uniform_real_distribution<double> value(0.5, 4.0);
  std::bernoulli_distribution negative(0.5);
  std::vector<int32_t> order(nvec);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), rng);
  auto fill = [&](int32_t j, int32_t upto) {
    EXPECT_EQ(spmat_reservevec(m.get(), j, upto), 1);
    for (int32_t k = 0; k < upto; ++k) {
      m->index[m->begin[j] + k] = pattern[j][k];
      m->value[m->begin[j] + k] = negative(rng) ? -value(rng) : value(rng);
    }
  };
  for (int32_t j : order) fill(j, static_cast<int32_t>(pattern[j].size() / 2));
  for (int32_t j : order) {
    int32_t half = static_cast<int32_t>(pattern[j].size() / 2);
    int32_t len = static_cast<int32_t>(pattern[j].size());
    EXPECT_EQ(spmat_reservevec(m.get(), j, len), 1);
    for (int32_t k = half; k < len; ++k) {
      m->index[m->begin[j] + k] = pattern[j][k];
      m->value[m->begin[j] + k] = negative(rng) ? -value(rng) : value(rng);
    }
  }
  return m;
}

// A map of n numbers keeping about keep of them, renumbered in increasing
// order (0, 1, ...) or, when shuffled, in random order; removed ones map to
// the new count plus a random offset. *kept receives the new count.
inline std::vector<int32_t> random_map(std::mt19937 &rng, int32_t n, double keep, bool shuffled,
                                       int32_t *kept)
{
  std::bernoulli_distribution k(keep);
  std::vector<int32_t> chosen;
  for (int32_t i = 0; i < n; ++i)
    if (k(rng)) chosen.push_back(i);
  std::vector<int32_t> numbers(chosen.size());
  std::iota(numbers.begin(), numbers.end(), 0);
  if (shuffled) std::shuffle(numbers.begin(), numbers.end(), rng);
  *kept = static_cast<int32_t>(chosen.size());
  std::vector<int32_t> map(n);
  std::uniform_int_distribution<int32_t> off(0, 3);
  for (int32_t i = 0; i < n; ++i) map[i] = *kept + off(rng);
  for (size_t c = 0; c < chosen.size(); ++c) map[chosen[c]] = numbers[c];
  return map;
}

// The inverse of the kept part of a map: new number -> old number.
inline std::vector<int32_t> back_map(const std::vector<int32_t> &map, int32_t kept)
{
  std::vector<int32_t> back(kept, -1);
  for (int32_t i = 0; i < static_cast<int32_t>(map.size()); ++i)
    if (map[i] < kept) back[map[i]] = i;
  return back;
}

// The entries kept by the maps, renumbered.
inline std::vector<Entry> selected(const std::vector<Entry> &e, const std::vector<int32_t> &vmap,
                                   int32_t nvec2, const std::vector<int32_t> &imap, int32_t vlen2)
{
  std::vector<Entry> s;
  for (const auto &[v, i, x] : e)
    if (vmap[v] < nvec2 && imap[i] < vlen2) s.emplace_back(vmap[v], imap[i], x);
  std::sort(s.begin(), s.end());
  return s;
}

#endif
