// Factorization cost of the threshold LU (lut) and of the general sparse LU
// (glut) on generated matrices: 5-point grid operators and random sparse
// matrices. One line per instance: instance, factorization, status, seconds,
// fill (entries of L and U) and the exact work count.
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "cpub/bufenv.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "math/glu.h"

namespace {

struct triplets {
  int32_t n = 0;
  std::vector<std::vector<std::pair<int32_t, double>>> cols;
};

triplets grid(int32_t g)
{
  triplets a;
  a.n = g * g;
  a.cols.resize(a.n);
  for (int32_t x = 0; x < g; ++x)
    for (int32_t y = 0; y < g; ++y) {
      const int32_t j = x * g + y;
      a.cols[j].push_back({j, 4.5});
      if (x > 0) a.cols[j].push_back({j - g, -1.0});
      if (x + 1 < g) a.cols[j].push_back({j + g, -1.1});
      if (y > 0) a.cols[j].push_back({j - 1, -1.0});
      if (y + 1 < g) a.cols[j].push_back({j + 1, -0.9});
    }
  return a;
}

triplets randomsparse(int32_t n, int32_t percol, uint32_t seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  triplets a;
  a.n = n;
  a.cols.resize(n);
  for (int32_t j = 0; j < n; ++j) {
    a.cols[j].push_back({j, 3.0});
    for (int32_t t = 1; t < percol; ++t)
      a.cols[j].push_back({static_cast<int32_t>(rng() % n), val(rng)});
  }
  return a;
}

double seconds(std::chrono::steady_clock::time_point t0)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void benchlu(sysenvt *env, const char *name, const triplets &a)
{
  lut *o = nullptr;
  ludat_create(env, a.n, a.n, &o);
  int64_t iw = 0, dw = 0;
  lufac_worksizes64(a.n, a.n, &iw, &dw);
  std::vector<int32_t> iwork(iw);
  std::vector<double> dwork(dw);
  int64_t nnz = 0;
  for (const auto &c : a.cols) nnz += static_cast<int64_t>(c.size());
  ludat_resize(__FILE__, __LINE__, o, static_cast<int32_t>(4 * nnz));
  const auto t0 = std::chrono::steady_clock::now();
  int32_t res = LU_RES_STORAGE;
  while (res == LU_RES_STORAGE) {
    ludat_startinput(o);
    for (int32_t j = 0; j < a.n; ++j)
      for (auto [i, v] : a.cols[j]) ludat_putelement(o, v, i, j);
    res = lufac_factor(o, nullptr, iw, iwork.data(), dw, dwork.data());
    if (res == LU_RES_STORAGE) {
      int32_t cap = 0;
      ludat_getneededcapacity(o, &cap);
      ludat_resize(__FILE__, __LINE__, o, cap);
    }
  }
  const double t = seconds(t0);
  double work = 0;
  for (int32_t k = 0; k <= LUW_FACTORFINALIZE; ++k) {
    bigint w;
    lu_getworkstat(o, k, 1, &w);
    work += bigint_todouble(&w);
  }
  std::printf("%-16s lu   status %2d  time %8.3f  fill %10lld  work %.4e\n", name, res, t,
              static_cast<long long>(o->nzl) + o->nzu + o->nrow, work);
  ludat_free(&o);
}

void benchglu(sysenvt *env, const char *name, const triplets &a)
{
  const int32_t n = a.n;
  std::vector<int32_t> ccnt(n), crow, rcnt(n), rcol;
  std::vector<int64_t> cbeg(n), rbeg(n);
  std::vector<double> cval, rval;
  for (int32_t j = 0; j < n; ++j) {
    cbeg[j] = static_cast<int64_t>(crow.size());
    ccnt[j] = static_cast<int32_t>(a.cols[j].size());
    for (auto [i, v] : a.cols[j]) {
      crow.push_back(i);
      cval.push_back(v);
      rcnt[i] += 1;
    }
  }
  int64_t p = 0;
  for (int32_t i = 0; i < n; ++i) {
    rbeg[i] = p;
    p += rcnt[i];
  }
  rcol.resize(p);
  rval.resize(p);
  std::vector<int64_t> fill(rbeg);
  for (int32_t j = 0; j < n; ++j)
    for (auto [i, v] : a.cols[j]) {
      rcol[fill[i]] = j;
      rval[fill[i]++] = v;
    }
  bufenv *s1 = bufenv_create(env, 16, 0), *s2 = bufenv_create(env, 16, 1);
  glut *g = glu_create(env, s1, s2, nullptr, n, static_cast<int32_t>(4 * p));
  std::vector<int32_t> piv(n);
  int32_t rank = 0;
  double value = 0;
  const auto t0 = std::chrono::steady_clock::now();
  const int32_t res = glu_factor(g, nullptr, n, ccnt.data(), cbeg.data(), crow.data(), cval.data(),
                                 rcnt.data(), rbeg.data(), rcol.data(), rval.data(), &rank,
                                 piv.data(), &value);
  const double t = seconds(t0);
  std::printf("%-16s glu  status %2d  time %8.3f  fill %10lld  work %.4e  rank %d\n", name, res, t,
              static_cast<long long>(g->lused + g->uused - 1), static_cast<double>(g->work), rank);
  glu_free(&g);
  bufenv_destroy(&s1);
  bufenv_destroy(&s2);
}

}  // namespace

int main()
{
  sysenvt *env = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  struct instance {
    const char *name;
    triplets a;
  } instances[] = {{"grid-50", grid(50)},
                   {"grid-100", grid(100)},
                   {"random-2000x3", randomsparse(2000, 3, 1)},
                   {"random-5000x3", randomsparse(5000, 3, 2)}};
  for (const instance &in : instances) {
    benchlu(env, in.name, in.a);
    benchglu(env, in.name, in.a);
  }
  sysenv_destroy(&env);
  return 0;
}
