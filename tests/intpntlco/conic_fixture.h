// Shared set-up of the conic interior-point tests: environments and a state
// record over a described layout (linear variables, cones by family and
// size, semidefinite blocks), with dense references for the checks.
#ifndef ZOLMA_TESTS_INTPNTLCO_CONIC_FIXTURE_H
#define ZOLMA_TESTS_INTPNTLCO_CONIC_FIXTURE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "cpub/bufenv.h"
#include "cpub/cotton.h"
#include "cpub/sysenv.h"
#include "cpub/test_env.h"
#include "intpntlco/intpntco.h"
#include "math/mathenv.h"

using Vec = std::vector<double>;

// A layout: counts of the linear and bound classes, cone sizes per family,
// block orders.
struct Layout {
  int32_t numbnd1 = 0, numbnd2 = 0;
  std::vector<int32_t> quad, rot;
  int32_t numexp = 0;
  std::vector<double> pow;  // exponents
  std::vector<int32_t> sdp;
  int32_t m = 0;
};

struct ConicEnv {
  TestEnv env = make_test_env();
  bufenv *buf = nullptr;
  mathenvt *menv = nullptr;
  cottont *cotton = nullptr;
  intpntsettingst sett{};
  optinfot info{};
  intpntcot st{};
  intpntco_scalingt sc{};
  std::vector<int32_t> conestart, cnt1, cnt2, cnt3, cnt4, firstslack, sdpdim;
  std::vector<int64_t> vecofs, packofs, fullofs;
  std::vector<double> powalpha;
  Vec work;

  explicit ConicEnv(const Layout &l, int32_t threads = 1) {
    sysenvt *sys = env.get();
    buf = bufenv_create(sys, 64, 0);
    menv = mathenv_create(sys, buf);
    cotton = cotton_create(sys, threads);
    intpntco_setdefaults(&sett);
    st.env = sys;
    st.cotton = cotton;
    st.mathenv = menv;
    st.numthreads = threads;
    st.sett = &sett;
    st.info = &info;
    st.numbnd1 = l.numbnd1;
    st.numbnd2 = l.numbnd2;
    st.numquad = static_cast<int32_t>(l.quad.size());
    st.numrot = static_cast<int32_t>(l.rot.size());
    st.numexp = l.numexp;
    st.numpow = static_cast<int32_t>(l.pow.size());
    st.densequad = st.numquad;
    st.denserot = st.numrot;
    st.numcone = st.numquad + st.numrot + st.numexp + st.numpow;
    st.numcon = l.m;
    int32_t pos = l.numbnd1 + l.numbnd2;
    conestart.push_back(pos);
    for (int32_t d : l.quad) conestart.push_back(pos += d);
    for (int32_t d : l.rot) conestart.push_back(pos += d);
    for (int32_t i = 0; i < l.numexp; ++i) conestart.push_back(pos += 3);
    for (size_t i = 0; i < l.pow.size(); ++i) conestart.push_back(pos += 3);
    st.numvar = pos;
    powalpha.assign(st.numcone, 0.0);
    for (size_t i = 0; i < l.pow.size(); ++i)
      powalpha[st.numquad + st.numrot + st.numexp + i] = l.pow[i];
    cnt1.assign(2 * st.numcone + 2, 0);
    cnt2 = cnt3 = cnt4 = cnt1;
    firstslack.assign(st.numcone + 1, l.numbnd1 + 2 * l.numbnd2);
    st.conestart = conestart.data();
    st.conecnt1 = cnt1.data();
    st.conecnt2 = cnt2.data();
    st.conecnt3 = cnt3.data();
    st.conecnt4 = cnt4.data();
    st.conefirstslack = firstslack.data();
    st.powalpha = powalpha.data();
    sdpdim = l.sdp;
    st.numsdp = static_cast<int32_t>(l.sdp.size());
    vecofs.push_back(0);
    packofs.push_back(0);
    fullofs.push_back(0);
    for (int32_t d : l.sdp) {
      vecofs.push_back(vecofs.back() + d);
      packofs.push_back(packofs.back() + d * (d + 1) / 2);
      fullofs.push_back(fullofs.back() + static_cast<int64_t>(d) * d);
      st.sdpmaxdim = std::max(st.sdpmaxdim, d);
    }
    st.sdplen = packofs.back();
    st.sdpdim = sdpdim.data();
    st.sdpvecofs = vecofs.data();
    st.sdppackofs = packofs.data();
    st.sdpfullofs = fullofs.data();
    work.assign(1 << 16, 0.0);
  }
  ~ConicEnv() {
    cotton_destroy(&cotton);
    mathenv_free(&menv);
    bufenv_destroy(&buf);
  }
  intpntco_work w() { return intpntco_work{0, static_cast<int64_t>(work.size()), work.data()}; }
  int32_t nl() const { return intpntco_nlin(&st); }
};

// Dense references.
using Mat = std::vector<double>;  // column-major n x n

inline Mat matmul(const Mat &A, const Mat &B, int32_t n, bool ta = false, bool tb = false) {
  Mat C(static_cast<size_t>(n) * n, 0.0);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      double s = 0.0;
      for (int32_t k = 0; k < n; ++k)
        s += (ta ? A[k + i * n] : A[i + k * n]) * (tb ? B[j + k * n] : B[k + j * n]);
      C[i + j * n] = s;
    }
  return C;
}

inline Mat randsym(std::mt19937 &g, int32_t n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Mat A(static_cast<size_t>(n) * n);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = j; i < n; ++i) A[i + j * n] = A[j + i * n] = u(g);
  return A;
}

inline Vec packed(const Mat &A, int32_t n) {
  Vec p(static_cast<size_t>(n) * (n + 1) / 2);
  intpntco_pack(n, A.data(), p.data());
  return p;
}

inline Mat unpacked(const double *p, int32_t n) {
  Mat A(static_cast<size_t>(n) * n);
  intpntco_unpack(n, p, A.data());
  return A;
}

// A normalized NT vector of a quadratic cone of order n (w'Jw = 1, w0 > 0).
inline Vec hyperpoint(std::mt19937 &g, int32_t n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec w(n, 0.0);
  double r = 0.0;
  for (int32_t i = 1; i < n; ++i) {
    w[i] = u(g);
    r += w[i] * w[i];
  }
  w[0] = std::sqrt(1.0 + r);
  return w;
}

#endif
