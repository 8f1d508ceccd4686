// Basis LU benchmark: factors generated simplex-like bases and solves with
// them. One line per instance: the factor time, the fill (entries of L and U
// with the diagonal against the basis), the dense solve time (B and Bᵀ), the
// hypersparse solve time (a unit right-hand side, B and Bᵀ, through the
// simplex-engine solves) and the factor's work estimate.
//
// Instances: random sparse bases with a few entries per structural column
// and a share of slack columns, and staircase (multi-period) bases, from a
// few thousand to a hundred thousand columns, in double and double-double.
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

// Structural columns get `perCol` random entries and a dominant entry in
// the row of a random permutation; a share of the columns are slacks.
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
    int32_t d = perm[j];
    int32_t count = 1;
    if (coin(gen) >= slack) {
      double sum = 0.0;
      for (int32_t k = 0; k < perCol; ++k) {
        int32_t i = row(gen);
        if (i == d) continue;
        double v = val(gen);
        B.rows.push_back(i);
        B.vals.push_back(v);
        sum += std::fabs(v);
        ++count;
      }
      B.rows.push_back(d);
      B.vals.push_back(1.0 + sum);
    } else {
      B.rows.push_back(d);
      B.vals.push_back(1.0);
    }
    B.counts.push_back(count);
  }
  return B;
}

// Periods of k rows; a column of period t has entries in its own period and
// in the next one (inventory carried over), like a staircase or a chain of
// transportation blocks.
basis staircase_basis(int32_t n, int32_t k, uint32_t seed)
{
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> val(0.5, 1.5);
  std::uniform_int_distribution<int32_t> within(0, k - 1);
  basis B;
  B.n = n;
  for (int32_t j = 0; j < n; ++j) {
    int32_t period = j / k;
    int32_t count = 0;
    auto add = [&](int32_t i, double v) {
      B.rows.push_back(i);
      B.vals.push_back(v);
      ++count;
    };
    add(j, 4.0 + val(gen));
    int32_t other = period * k + within(gen);
    if (other != j && other < n) add(other, val(gen));
    int32_t next = j + k;
    if (next < n) add(next, -val(gen));
    B.counts.push_back(count);
  }
  return B;
}

double seconds_since(std::chrono::steady_clock::time_point t0)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

template <class V>
V value(double x);
template <>
double value<double>(double x)
{
  return x;
}
template <>
ddnum value<ddnum>(double x)
{
  return ddnum{x, 0.0};
}

template <class V>
void run(sysenvt *env, const char *name, const basis &B, const char *type)
{
  const int32_t n = B.n;
  luxt<V> *lu = nullptr;
  if (lux_create(env, nullptr, nullptr, n, &lu) != 0) {
    std::printf("%-22s %-6s create failed\n", name, type);
    return;
  }
  // Factor: best of three.
  double tfactor = 1e30;
  int64_t work = 0, fwork = 0;
  int32_t rc = 0;
  for (int32_t rep = 0; rep < 3; ++rep) {
    auto t0 = std::chrono::steady_clock::now();
    lux_startinput(lu, n, static_cast<int64_t>(B.rows.size()) * 4, &work);
    lux_putcolsd(lu, n, B.counts.data(), B.rows.data(), B.vals.data(), &work);
    lux_endinput(lu, &work);
    rc = lux_factor(lu, &fwork);
    tfactor = std::min(tfactor, seconds_since(t0));
  }
  if (rc != 0) {
    std::printf("%-22s %-6s factor result %d\n", name, type, rc);
    lux_free(&lu);
    return;
  }
  int64_t lnnz = 0, unnz = 0;
  lux_getlnnz(lu, &lnnz);
  lux_getunnz(lu, &unnz);
  const double fill = static_cast<double>(lnnz + unnz - n) / static_cast<double>(B.rows.size());

  std::vector<unsigned char> dense(static_cast<size_t>(lux_solvedenseworksize(lu)));
  std::vector<unsigned char> index(static_cast<size_t>(lux_worksize16n128(lu)));
  std::vector<unsigned char> marks(static_cast<size_t>(lux_solveiworksize(lu)), 0);
  std::vector<V> b(n), x(n);
  for (int32_t i = 0; i < n; ++i) b[i] = value<V>(std::sin(1.0 + i));
  const int32_t denseReps = n > 50000 ? 10 : 40;
  auto t0 = std::chrono::steady_clock::now();
  for (int32_t rep = 0; rep < denseReps; ++rep) {
    lux_solvedense(lu, 1, b.data(), x.data(), dense.size(), dense.data(), &work);
    lux_solvedense(lu, 0, b.data(), x.data(), dense.size(), dense.data(), &work);
  }
  const double tdense = seconds_since(t0) / (2.0 * denseReps);

  // Hypersparse: unit right-hand sides through L then U (and Uᵀ then Lᵀ).
  std::vector<V> rhs(n, value<V>(0.0)), mid(n, value<V>(0.0)), out(n, value<V>(0.0));
  std::vector<int32_t> ridx(n), midx(n), oidx(n);
  std::mt19937 gen(5);
  std::uniform_int_distribution<int32_t> pick(0, n - 1);
  const int32_t sparseReps = 2000;
  int64_t reached = 0;
  t0 = std::chrono::steady_clock::now();
  for (int32_t rep = 0; rep < sparseReps; ++rep) {
    int32_t flag = rep & 1;
    int32_t i = pick(gen);
    rhs[i] = value<V>(1.0);
    ridx[0] = i;
    int32_t nb = 1, nm = 0, no = 0;
    if (flag == 1) {
      lux_lsolvecol(lu, 1, 1e-14, &nb, rhs.data(), ridx.data(), &nm, mid.data(), midx.data(),
                    index.size(), index.data(), marks.size(), marks.data(), &work);
      lux_usolvecol(lu, 1, 1e-14, &nm, mid.data(), midx.data(), &no, out.data(), oidx.data(),
                    index.size(), index.data(), marks.size(), marks.data(), &work);
    } else {
      lux_usolvecol(lu, 0, 1e-14, &nb, rhs.data(), ridx.data(), &nm, mid.data(), midx.data(),
                    index.size(), index.data(), marks.size(), marks.data(), &work);
      lux_lsolvecol(lu, 0, 1e-14, &nm, mid.data(), midx.data(), &no, out.data(), oidx.data(),
                    index.size(), index.data(), marks.size(), marks.data(), &work);
    }
    reached += no;
    for (int32_t t = 0; t < no; ++t) out[oidx[t]] = value<V>(0.0);
  }
  const double tsparse = seconds_since(t0) / sparseReps;
  std::printf("%-22s %-6s n=%-7d annz=%-8zu fill=%6.2f dense=%-5lld factor_ms=%9.3f "
              "densesolve_ms=%8.3f sparsesolve_us=%8.2f avgresult=%8.1f work=%lld\n",
              name, type, n, B.rows.size(), fill, static_cast<long long>(lux_getstat(lu, 9)),
              tfactor * 1e3, tdense * 1e3, tsparse * 1e6,
              static_cast<double>(reached) / sparseReps, static_cast<long long>(fwork));
  lux_free(&lu);
}

}  // namespace

int main()
{
  sysenvt *env = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  struct instance {
    const char *name;
    basis B;
    bool dd;
  };
  std::vector<instance> instances;
  instances.push_back({"random-5k-slack50", random_basis(5000, 3, 0.5, 1), true});
  instances.push_back({"random-20k-slack50", random_basis(20000, 3, 0.5, 2), true});
  instances.push_back({"random-100k-slack70", random_basis(100000, 3, 0.7, 3), false});
  instances.push_back({"random-5k-slack20", random_basis(5000, 2, 0.2, 4), false});
  instances.push_back({"staircase-10k", staircase_basis(10000, 50, 5), true});
  instances.push_back({"staircase-100k", staircase_basis(100000, 100, 6), false});
  for (const instance &in : instances) {
    run<double>(env, in.name, in.B, "double");
    if (in.dd) run<ddnum>(env, in.name, in.B, "ddnum");
  }
  sysenv_destroy(&env);
  return 0;
}
