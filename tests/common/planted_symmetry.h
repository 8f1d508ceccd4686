// Linear problems with a planted symmetry for the folding tests: rows (i, s)
// and columns (j, s'), i < m0, j < n0, s, s' < t, with coefficient
// W[i][j][(s' - s) mod t], so that the cyclic shift s -> s + 1 of rows and
// columns together maps the matrix onto itself. Rows and columns are
// shuffled to hide the structure; data given per orbit (costs, bounds,
// right-hand sides) keeps the symmetry.
#ifndef ZOLMA_TESTS_COMMON_PLANTED_SYMMETRY_H
#define ZOLMA_TESTS_COMMON_PLANTED_SYMMETRY_H

#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace zolmatest {

struct CyclicProblem {
  int32_t m0 = 0, n0 = 0, t = 0, m = 0, n = 0;
  std::vector<int32_t> row, col;       // row[i * t + s], col[j * t + s]: the shuffled indexes
  std::vector<std::vector<double>> a;  // m x n, dense
};

// The matrix with entries drawn by entry() in the order i, j, offset.
template <class Entry>
CyclicProblem cyclic_problem(std::mt19937 &rng, int32_t m0, int32_t n0, int32_t t, Entry entry)
{
  CyclicProblem p;
  p.m0 = m0;
  p.n0 = n0;
  p.t = t;
  p.m = m0 * t;
  p.n = n0 * t;
  p.row.resize(p.m);
  p.col.resize(p.n);
  std::iota(p.row.begin(), p.row.end(), 0);
  std::iota(p.col.begin(), p.col.end(), 0);
  std::shuffle(p.row.begin(), p.row.end(), rng);
  std::shuffle(p.col.begin(), p.col.end(), rng);
  p.a.assign(p.m, std::vector<double>(p.n, 0.0));
  std::vector<double> w(static_cast<size_t>(n0) * t);
  for (int32_t i = 0; i < m0; ++i) {
    for (double &x : w) x = entry();
    for (int32_t s = 0; s < t; ++s)
      for (int32_t j = 0; j < n0; ++j)
        for (int32_t s2 = 0; s2 < t; ++s2)
          p.a[p.row[i * t + s]][p.col[j * t + s2]] = w[j * t + (s2 - s + t) % t];
  }
  return p;
}

}  // namespace zolmatest

#endif
