// Parallel dense kernels of the math environment against the BLAS library
// called directly with its own threads, on the same data: the symmetric
// rank-k update (psyrk), the rank-k update of a lower trapezoid (psyrktrap)
// and the matrix product (pgemm), column-major, sizes 100 to 5000.
//
// Prints one line per instance: kernel, sizes, threads, GFLOP/s of the
// kernel, GFLOP/s of the BLAS library and their ratio. Usage:
//   bench_mathenv_parallel [threads] [largest size]
#include <cblas.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "cpub/bufenv.h"
#include "cpub/cotton.h"
#include "cpub/sysenv.h"
#include "math/mathenv.h"

namespace {

// Best seconds of one call over repeated calls (at least 3, about 0.5 s).
double best_seconds(const std::function<void()> &call)
{
  using clock = std::chrono::steady_clock;
  double best = 1e30, total = 0.0;
  for (int rep = 0; rep < 3 || (total < 0.5 && rep < 200); ++rep) {
    auto t0 = clock::now();
    call();
    double s = std::chrono::duration<double>(clock::now() - t0).count();
    best = std::min(best, s);
    total += s;
  }
  return best;
}

std::vector<double> random_matrix(size_t n, uint64_t seed)
{
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> v(n);
  for (double &x : v) x = u(gen);
  return v;
}

struct Bench {
  mathenvt *menv;
  cottont *cotton;
  int32_t threads;

  // Times ours with single-threaded BLAS leaves, then the BLAS library alone
  // with its own threads.
  void run(const char *name, int32_t n, int32_t k, int32_t l, double flops,
           const std::function<void()> &ours, const std::function<void()> &blas)
  {
    openblas_set_num_threads(1);
    double t_ours = best_seconds(ours);
    openblas_set_num_threads(threads);
    double t_blas = best_seconds(blas);
    openblas_set_num_threads(1);
    double g_ours = flops / t_ours * 1e-9, g_blas = flops / t_blas * 1e-9;
    std::printf("%-10s n=%-5d k=%-5d l=%-5d threads=%-3d ours=%8.1f GFLOP/s  blas=%8.1f GFLOP/s  "
                "ratio=%.2f\n",
                name, n, k, l, threads, g_ours, g_blas, g_ours / g_blas);
    std::fflush(stdout);
  }
};

}  // namespace

int main(int argc, char **argv)
{
  const int32_t threads = argc > 1 ? std::atoi(argv[1]) : 32;
  const int32_t largest = argc > 2 ? std::atoi(argv[2]) : 5000;
  sysenvt *env = sysenv_create(0, 0, -1, threads, nullptr, nullptr, nullptr, nullptr, nullptr);
  bufenv *buffers = bufenv_create(env, 64, 0);
  mathenvt *menv = mathenv_create(env, buffers);
  cottont *cotton = cotton_create(env, threads);
  if (!menv || !cotton) {
    std::fprintf(stderr, "set-up failed\n");
    return 1;
  }
  Bench bench{menv, cotton, threads};
  const mathenv_table &k = menv->k;
  int32_t status = 0;

  for (int32_t n : {100, 200, 500, 1000, 2000, 3000, 5000}) {
    if (n > largest) break;
    const int32_t depth = n;
    std::vector<double> A = random_matrix(static_cast<size_t>(n) * depth, 1);
    std::vector<double> B = random_matrix(static_cast<size_t>(n) * depth, 2);
    std::vector<double> C = random_matrix(static_cast<size_t>(n) * n, 3);
    const double dn = n, dk = depth;

    bench.run("psyrk", n, depth, n, dn * dn * dk,
              [&] {
                k.psyrk(menv, cotton, threads, MATHENV_COLMAJOR, MATHENV_LOWER, MATHENV_NOTRANS,
                        n, depth, -1.0, A.data(), n, 1.0, C.data(), n, &status);
              },
              [&] {
                cblas_dsyrk(CblasColMajor, CblasLower, CblasNoTrans, n, depth, -1.0, A.data(), n,
                            1.0, C.data(), n);
              });

    // The trapezoid of the first l = n/2 columns, as a supernode update.
    const int32_t l = n / 2;
    const double dl = l;
    bench.run("psyrktrap", n, depth, l, dl * dl * dk + 2.0 * (dn - dl) * dl * dk,
              [&] {
                k.psyrktrap(menv, cotton, threads, MATHENV_COLMAJOR, MATHENV_LOWER,
                            MATHENV_NOTRANS, n, depth, l, -1.0, A.data(), n, 1.0, C.data(), n,
                            &status);
              },
              [&] {
                cblas_dsyrk(CblasColMajor, CblasLower, CblasNoTrans, l, depth, -1.0, A.data(), n,
                            1.0, C.data(), n);
                cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans, n - l, l, depth, -1.0,
                            A.data() + l, n, A.data(), n, 1.0, C.data() + l, n);
              });

    bench.run("pgemm", n, depth, n, 2.0 * dn * dn * dk,
              [&] {
                k.pgemm(menv, cotton, threads, MATHENV_COLMAJOR, MATHENV_NOTRANS, MATHENV_TRANS,
                        n, n, depth, 1.0, A.data(), n, B.data(), n, 0.0, C.data(), n, &status);
              },
              [&] {
                cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans, n, n, depth, 1.0, A.data(),
                            n, B.data(), n, 0.0, C.data(), n);
              });
  }
  if (status != 0) std::printf("status %d\n", status);
  cotton_destroy(&cotton);
  mathenv_free(&menv);
  bufenv_destroy(&buffers);
  sysenv_destroy(&env);
  return 0;
}
