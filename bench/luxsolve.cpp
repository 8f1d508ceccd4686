// Sparse solve benchmark of the lux object: the solves the simplex engine
// makes through lux_lsolve and lux_usolve (L with its etas, then U, and the
// transposed pair). One line per instance and kind of right-hand side: the
// best time per solve pair over several rounds, the mean result count, the
// total work estimate and a checksum of the results (both stay the same
// when only the speed of the solves changes).
//
// Instances: random sparse bases with a share of slack columns and
// staircase bases (as in the LU benchmark), a few of their columns replaced
// so that the eta file is not empty. Right-hand sides: unit vectors (the
// btran of a row), short columns of a few entries (the ftran of an entering
// column) and dense vectors.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "lux/lux.h"

namespace {

struct basis {
  int32_t n = 0;
  std::vector<int32_t> counts, rows;
  std::vector<double> vals;
};

basis random_basis(int32_t n, int32_t perCol, double slack, uint32_t seed)
{
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0), coin(0.0, 1.0);
  std::uniform_int_distribution<int32_t> row(0, n - 1);
  std::vector<int32_t> perm(n);
  for (int32_t i = 0; i < n; ++i) perm[i] = i;
  std::shuffle(perm.begin(), perm.end(), gen);
  basis B;
  B.n = n;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t d = perm[j];
    std::vector<int32_t> seen{d};
    int32_t count = 1;
    double sum = 0.0;
    if (coin(gen) >= slack) {
      for (int32_t k = 0; k < perCol; ++k) {
        const int32_t i = row(gen);
        if (std::find(seen.begin(), seen.end(), i) != seen.end()) continue;
        seen.push_back(i);
        const double v = val(gen);
        B.rows.push_back(i);
        B.vals.push_back(v);
        sum += std::fabs(v);
        ++count;
      }
    }
    B.rows.push_back(d);
    B.vals.push_back(1.0 + sum);
    B.counts.push_back(count);
  }
  return B;
}

basis staircase_basis(int32_t n, int32_t k, uint32_t seed)
{
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> val(0.5, 1.5);
  std::uniform_int_distribution<int32_t> within(0, k - 1);
  basis B;
  B.n = n;
  for (int32_t j = 0; j < n; ++j) {
    int32_t count = 0;
    auto add = [&](int32_t i, double v) {
      B.rows.push_back(i);
      B.vals.push_back(v);
      ++count;
    };
    add(j, 4.0 + val(gen));
    const int32_t other = (j / k) * k + within(gen);
    if (other != j && other < n) add(other, val(gen));
    if (j + k < n) add(j + k, -val(gen));
    B.counts.push_back(count);
  }
  return B;
}

// The solve pair B⁻¹b (flag 1: L then U) or B⁻ᵀb (Uᵀ then Lᵀ) on a listed
// right-hand side, as the simplex engine's factor makes it.
struct solver {
  luxt<double> *lu;
  std::vector<unsigned char> iwork, acc;
  std::vector<double> mid, out;
  std::vector<int32_t> midx, oidx;

  explicit solver(luxt<double> *f, int32_t n)
      : lu(f),
        iwork(static_cast<size_t>(std::max(lux_worksize8n128(f), lux_worksize16n128(f)))),
        acc(static_cast<size_t>(lux_solveiworksize(f)), 0),
        mid(n, 0.0),
        out(n, 0.0),
        midx(n),
        oidx(n)
  {}

  // Returns the result count; adds the work and a checksum of the result.
  int32_t pair(int32_t flag, int32_t nb, const double *b, const int32_t *bidx, int64_t *work,
               double *sum)
  {
    const double tol = 1e-14;
    int32_t nm = 0, no = 0;
    int64_t w1 = 0, w2 = 0;
    if (flag == 1) {
      lux_lsolve(lu, 1, tol, nb, b, bidx, &nm, mid.data(), midx.data(), iwork.size(), iwork.data(),
                 acc.size(), acc.data(), &w1);
      lux_usolve(lu, 1, tol, nm, mid.data(), midx.data(), &no, out.data(), oidx.data(),
                 iwork.size(), iwork.data(), acc.size(), acc.data(), &w2);
    } else {
      lux_usolve(lu, 0, tol, nb, b, bidx, &nm, mid.data(), midx.data(), iwork.size(), iwork.data(),
                 acc.size(), acc.data(), &w1);
      lux_lsolve(lu, 0, tol, nm, mid.data(), midx.data(), &no, out.data(), oidx.data(),
                 iwork.size(), iwork.data(), acc.size(), acc.data(), &w2);
    }
    for (int32_t t = 0; t < nm; ++t) mid[midx[t]] = 0.0;
    for (int32_t t = 0; t < no; ++t) {
      *sum += std::fabs(out[oidx[t]]);
      out[oidx[t]] = 0.0;
    }
    *work += w1 + w2;
    return no;
  }
};

// Replaces `count` columns by random short columns, each solved as the
// simplex engine does (the spike from L, the row of U⁻¹ from Uᵀ).
void replace_columns(luxt<double> *lu, int32_t n, int32_t count, uint32_t seed)
{
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int32_t> pick(0, n - 1);
  std::uniform_real_distribution<double> val(0.5, 1.5);
  std::vector<unsigned char> iwork(static_cast<size_t>(lux_worksize16n128(lu)));
  std::vector<unsigned char> acc(static_cast<size_t>(lux_solveiworksize(lu)), 0);
  std::vector<unsigned char> vwork(static_cast<size_t>(lux_replacecolworksize(lu)));
  std::vector<double> b(n, 0.0), spike(n, 0.0), urow(n, 0.0), unit(n, 0.0);
  std::vector<int32_t> bidx(n), sidx(n), uidx(n);
  for (int32_t done = 0; done < count;) {
    const int32_t r = pick(gen);
    int32_t nb = 0;
    for (int32_t i : {r, pick(gen), pick(gen)})
      if (b[i] == 0.0) {
        b[i] = val(gen);
        bidx[nb++] = i;
      }
    int32_t ns = 0, nu = 0;
    int64_t w = 0;
    lux_lsolve(lu, 1, 1e-14, nb, b.data(), bidx.data(), &ns, spike.data(), sidx.data(),
               iwork.size(), iwork.data(), acc.size(), acc.data(), &w);
    unit[r] = 1.0;
    lux_usolve(lu, 0, 1e-14, 1, unit.data(), &r, &nu, urow.data(), uidx.data(), iwork.size(),
               iwork.data(), acc.size(), acc.data(), &w);
    unit[r] = 0.0;
    const int32_t rc = lux_replacecol(lu, r, nu, urow.data(), uidx.data(), ns, spike.data(),
                                      sidx.data(), 0, iwork.data(), vwork.size(), vwork.data(), &w);
    for (int32_t t = 0; t < nb; ++t) b[bidx[t]] = 0.0;
    for (int32_t t = 0; t < ns; ++t) spike[sidx[t]] = 0.0;
    for (int32_t t = 0; t < nu; ++t) urow[uidx[t]] = 0.0;
    if (rc != 0) break;
    ++done;
  }
}

double seconds_since(std::chrono::steady_clock::time_point t0)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void run(sysenvt *env, const char *name, const basis &B)
{
  const int32_t n = B.n;
  luxt<double> *lu = nullptr;
  if (lux_create(env, nullptr, nullptr, n, &lu) != 0) return;
  int64_t work = 0;
  lux_startinput(lu, n, static_cast<int64_t>(B.rows.size()) * 4, &work);
  lux_putcolsd(lu, n, B.counts.data(), B.rows.data(), B.vals.data(), &work);
  lux_endinput(lu, &work);
  if (lux_factor(lu, &work) != 0) {
    std::printf("%-20s factor failed\n", name);
    lux_free(&lu);
    return;
  }
  replace_columns(lu, n, 40, 11);
  solver s(lu, n);

  // Right-hand sides of each kind, drawn once.
  std::mt19937 gen(7);
  std::uniform_int_distribution<int32_t> pick(0, n - 1);
  const int32_t count = 200;
  struct kind {
    const char *name;
    int32_t entries;
  };
  for (const kind k : {kind{"unit", 1}, kind{"column5", 5}, kind{"dense", n}}) {
    std::vector<std::vector<int32_t>> lists(count);
    std::vector<double> b(n, 0.0);
    for (auto &list : lists) {
      if (k.entries == n) {
        for (int32_t i = 0; i < n; ++i) list.push_back(i);
      } else {
        while (static_cast<int32_t>(list.size()) < k.entries) {
          const int32_t i = pick(gen);
          if (std::find(list.begin(), list.end(), i) == list.end()) list.push_back(i);
        }
      }
    }
    const int32_t used = k.entries == n ? 20 : count;
    for (int32_t flag : {1, 0}) {
      double best = 1e30, sum = 0.0;
      int64_t w = 0, results = 0;
      for (int32_t round = 0; round < 7; ++round) {
        w = 0;
        sum = 0.0;
        results = 0;
        auto t0 = std::chrono::steady_clock::now();
        for (int32_t c = 0; c < used; ++c) {
          const std::vector<int32_t> &list = lists[c];
          for (size_t t = 0; t < list.size(); ++t) b[list[t]] = 1.0 + 0.25 * static_cast<double>(t);
          results +=
              s.pair(flag, static_cast<int32_t>(list.size()), b.data(), list.data(), &w, &sum);
          for (int32_t i : list) b[i] = 0.0;
        }
        best = std::min(best, seconds_since(t0) / used);
      }
      std::printf("%-20s %-8s %-5s n=%-6d solve_us=%9.2f avgresult=%8.1f work=%lld sum=%.12e\n",
                  name, k.name, flag == 1 ? "B" : "Bt", n, best * 1e6,
                  static_cast<double>(results) / used, static_cast<long long>(w), sum);
    }
  }
  lux_free(&lu);
}

}  // namespace

int main()
{
  sysenvt *env = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  run(env, "random-2k-slack50", random_basis(2000, 3, 0.5, 1));
  run(env, "random-10k-slack50", random_basis(10000, 3, 0.5, 2));
  run(env, "random-5k-slack20", random_basis(5000, 2, 0.2, 4));
  run(env, "random-10k-slack80", random_basis(10000, 2, 0.8, 8));
  run(env, "random-10k-slack60", random_basis(10000, 2, 0.6, 12));
  run(env, "random-10k-slack55", random_basis(10000, 2, 0.55, 13));
  run(env, "random-20k-slack90", random_basis(20000, 2, 0.9, 9));
  run(env, "staircase-10k", staircase_basis(10000, 50, 5));
  sysenv_destroy(&env);
  return 0;
}
