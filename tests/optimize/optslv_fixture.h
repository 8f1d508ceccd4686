// Shared pieces of the deprecated interior-point path's tests: the
// environments of one run and a linear problem by columns.
#ifndef ZOLMA_TESTS_OPTIMIZE_OPTSLV_FIXTURE_H
#define ZOLMA_TESTS_OPTIMIZE_OPTSLV_FIXTURE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cpub/bufenv.h"
#include "cpub/cotton.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "math/mathenv.h"
#include "optimize/optslv.h"

namespace optslvtest {

// Builds what a test needs to call the optimizer directly: an environment whose destructor checks
// for leaks, a problem held in plain vectors, and records that point into those vectors. A test
// fills an Lp, usually with dense, lays the column store and the problem record over it, and hands
// both over together with a Solution. The records own nothing, so the Lp, the store and the
// Solution must outlive the call, and the store must be destroyed before its Env.
constexpr double inf = HUGE_VAL;
enum : int32_t { LO = 0, UP = 1, FX = 2, FR = 3, RA = 4 };

struct Env {
  Env()
  {
    sys = sysenv_create(1, 1, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    sysenv_setprintfunc(sys, 0, &printed, collect);
    buf = bufenv_create(sys, 64, 0);
    buf2 = bufenv_create(sys, 64, 0);
    menv = mathenv_create(sys, buf);
    cotton = cotton_create(sys, 1);
  }
  ~Env()
  {
    // Tears down in reverse order of creation: menv was made from buf, and everything was made
    // from sys, whose destroy result is the leak check and so comes last.
    cotton_destroy(&cotton);
    mathenv_free(&menv);
    bufenv_destroy(&buf2);
    bufenv_destroy(&buf);
    EXPECT_EQ(0, sysenv_destroy(&sys)) << "memory left allocated";
  }
  // A copy would destroy the same handles twice, and the print handle would still point at the
  // source's string.
  Env(const Env &) = delete;
  Env &operator=(const Env &) = delete;
  static void collect(void *handle, const char *text)
  {
    static_cast<std::string *>(handle)->append(text);
  }
  std::string printed;  // what the run printed
  sysenvt *sys = nullptr;
  bufenv *buf = nullptr, *buf2 = nullptr;
  mathenvt *menv = nullptr;
  cottont *cotton = nullptr;
};

// A linear problem in minimization form with its matrix by columns.
struct Lp {
  int32_t m = 0, n = 0;
  double cfix = 0.0;
  std::vector<double> c, cc;
  std::vector<int32_t> bkc, bkx;
  std::vector<double> blc, buc, blx, bux;
  // Column j occupies positions begin[j] up to but not including end[j] of index and value.
  std::vector<int64_t> begin, end;
  std::vector<int32_t> index;
  std::vector<double> value;
};

// Scans column by column and drops zeros, so row indices ascend within a column. Rows {1, 1} and
// {1, 0} give index 0, 1, 0 with begin 0, 2 and end 2, 3. Each row needs at least c.size()
// entries; cfix and cc keep their defaults.
inline Lp dense(const std::vector<double> &c, const std::vector<std::vector<double>> &rows,
                const std::vector<int32_t> &bkc, const std::vector<double> &blc,
                const std::vector<double> &buc, const std::vector<int32_t> &bkx,
                const std::vector<double> &blx, const std::vector<double> &bux)
{
  Lp lp;
  lp.m = static_cast<int32_t>(rows.size());
  lp.n = static_cast<int32_t>(c.size());
  lp.c = c;
  lp.bkc = bkc;
  lp.blc = blc;
  lp.buc = buc;
  lp.bkx = bkx;
  lp.blx = blx;
  lp.bux = bux;
  for (int32_t j = 0; j < lp.n; ++j) {
    lp.begin.push_back(static_cast<int64_t>(lp.index.size()));
    for (int32_t i = 0; i < lp.m; ++i)
      if (rows[i][j] != 0.0) {
        lp.index.push_back(i);
        lp.value.push_back(rows[i][j]);
      }
    lp.end.push_back(static_cast<int64_t>(lp.index.size()));
  }
  return lp;
}

// The column store of lp over its own arrays (a spare entry at the end).
inline spmatt *columnstore(const Env &env, Lp &lp)
{
  // The spare entry keeps the arrays non-empty even for a problem without columns or nonzeros.
  // Appending may reallocate them, so a store made earlier from the same lp must no longer be in
  // use.
  lp.index.push_back(0);
  lp.value.push_back(0.0);
  lp.begin.push_back(0);
  lp.end.push_back(0);
  return spmat_createover(env.sys, env.menv, std::max(lp.n, 1), std::max(lp.m, 1), lp.n, lp.m, 0,
                          static_cast<int64_t>(lp.index.size()), lp.begin.data(), lp.end.data(),
                          lp.index.data(), lp.value.data());
}

inline optlpt lprecord(const Env &env, const Lp &lp, const spmatt *A)
{
  optlpt l{lp.m,          lp.n,          lp.cfix,       lp.c.data(),   A,
           lp.bkc.data(), lp.blc.data(), lp.buc.data(), lp.bkx.data(), lp.blx.data(),
           lp.bux.data()};
  // Row costs are optional; an empty cc leaves the field as initialized.
  if (!lp.cc.empty()) l.cc = lp.cc.data();
  l.env = env.sys;
  return l;
}

// Solution vectors of the right sizes and the record pointing into them.
struct Solution {
  Solution(int32_t m, int32_t n)
      : skc(m, 0),
        skx(n, 0),
        xc(m, 0.0),
        y(m, 0.0),
        slc(m, 0.0),
        suc(m, 0.0),
        xx(n, 0.0),
        slx(n, 0.0),
        sux(n, 0.0),
        rec{0,        0,          skc.data(), skx.data(), xc.data(), xx.data(),
            y.data(), slc.data(), suc.data(), slx.data(), sux.data()}
  {}
  std::vector<int32_t> skc, skx;
  std::vector<double> xc, y, slc, suc, xx, slx, sux;
  // Must stay declared after the vectors: members are initialized in declaration order, and rec
  // takes their data pointers.
  optitrsolt rec;
};

}  // namespace optslvtest

#endif
