// Shared set-up of the math tests: a math environment over a fresh system
// environment of a chosen processor class, random data, and plain reference
// loops for the dense kernels.
#ifndef ZOLMA_TESTS_MATH_MATH_FIXTURE_H
#define ZOLMA_TESTS_MATH_MATH_FIXTURE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "cpub/bufenv.h"
#include "cpub/cotton.h"
#include "cpub/sysenv.h"
#include "cpub/test_env.h"
#include "math/mathenv.h"
#include "math/mathenv_kernels.h"

// Processor classes of the two bindings.
constexpr int32_t kDefaultClass = 110;
constexpr int32_t kAlternativeClass = 1000;

// A math environment bound by the given processor class; released at scope end.
class MathEnv {
 public:
  explicit MathEnv(int32_t processorclass = kDefaultClass) : env_(make_test_env())
  {
    env_->platform.processorclass = processorclass;
    buffers_ = bufenv_create(env_.get(), 64, 0);
    menv_ = mathenv_create(env_.get(), buffers_);
  }
  ~MathEnv()
  {
    mathenv_free(&menv_);
    bufenv_destroy(&buffers_);
  }
  MathEnv(const MathEnv &) = delete;
  MathEnv &operator=(const MathEnv &) = delete;

  mathenvt *menv() const { return menv_; }
  sysenvt *env() const { return env_.get(); }
  const mathenv_table &k() const { return menv_->k; }

 private:
  TestEnv env_;
  bufenv *buffers_ = nullptr;
  mathenvt *menv_ = nullptr;
};

// A parallel-loop context of the given thread count over its own system
// environment.
class Cotton {
 public:
  explicit Cotton(int32_t threads) : env_(make_test_env())
  {
    cotton_ = cotton_create(env_.get(), threads);
  }
  ~Cotton() { cotton_destroy(&cotton_); }
  Cotton(const Cotton &) = delete;
  Cotton &operator=(const Cotton &) = delete;
  cottont *get() const { return cotton_; }

 private:
  TestEnv env_;
  cottont *cotton_ = nullptr;
};

inline std::vector<double> random_vector(size_t n, uint64_t seed)
{
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> v(n);
  for (double &x : v) x = dist(gen);
  return v;
}

// Entry (i, j) of a matrix with the given layout code and leading dimension.
inline int64_t at(int32_t layout, int32_t i, int32_t j, int32_t ld)
{
  return layout == MATHENV_COLMAJOR ? i + static_cast<int64_t>(j) * ld
                                    : static_cast<int64_t>(i) * ld + j;
}

// Entry (i, j) of op(A).
inline double op_entry(int32_t layout, int32_t trans, const double *A, int32_t lda, int32_t i,
                       int32_t j)
{
  return trans == MATHENV_TRANS ? A[at(layout, j, i, lda)] : A[at(layout, i, j, lda)];
}

// C := alpha*op(A)*op(B) + beta*C, entry by entry.
inline void ref_gemm(int32_t layout, int32_t ta, int32_t tb, int32_t m, int32_t n, int32_t k,
                     double alpha, const double *A, int32_t lda, const double *B, int32_t ldb,
                     double beta, double *C, int32_t ldc)
{
  for (int32_t i = 0; i < m; ++i)
    for (int32_t j = 0; j < n; ++j) {
      double s = 0.0;
      for (int32_t p = 0; p < k; ++p)
        s += op_entry(layout, ta, A, lda, i, p) * op_entry(layout, tb, B, ldb, p, j);
      double &c = C[at(layout, i, j, ldc)];
      c = alpha * s + beta * c;
    }
}

// Largest difference between two arrays, relative to the larger magnitude
// (at least 1).
inline double maxdiff(const std::vector<double> &a, const std::vector<double> &b)
{
  double d = 0.0;
  for (size_t i = 0; i < a.size(); ++i) {
    double scale = std::fmax(1.0, std::fmax(std::fabs(a[i]), std::fabs(b[i])));
    d = std::fmax(d, std::fabs(a[i] - b[i]) / scale);
  }
  return d;
}

// A symmetric positive definite column-major n x n matrix.
inline std::vector<double> random_spd(int32_t n, uint64_t seed)
{
  std::vector<double> G = random_vector(static_cast<size_t>(n) * n, seed);
  std::vector<double> A(static_cast<size_t>(n) * n, 0.0);
  ref_gemm(MATHENV_COLMAJOR, MATHENV_NOTRANS, MATHENV_TRANS, n, n, n, 1.0, G.data(), n, G.data(),
           n, 0.0, A.data(), n);
  for (int32_t i = 0; i < n; ++i) A[i + static_cast<int64_t>(i) * n] += n;
  return A;
}

#endif
