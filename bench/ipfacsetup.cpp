// Symbolic set-up and numeric factorization of the interior-point
// factorization on generated normal equations: prints, per instance, the
// set-up's status, its time, the dense-part dimension, the factor's
// nonzeros and the predicted flops, then the status and time of one
// numeric factorization and of one normal-equation solve.
//
// Instances: lp:M:N:C:D:SEED — a random M x N constraint matrix with C
// entries per column and D dense columns (3/4 of the rows); band:M:W — a
// banded matrix of width W with one column over every row. Without
// arguments a default set is run.
//
// Usage: bench_ipfacsetup [-threads T] [-order CODE] [instance ...]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cpub/bufenv.h"
#include "cpub/cotton.h"
#include "cpub/spm32.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfac.h"
#include "homo/ipfacops.h"
#include "math/mathenv.h"

namespace {

// Pattern of a constraint matrix with m rows: cols[j] lists the rows of column j, distinct and
// ascending from both generators. It holds no values, as run() makes them from the row numbers.
// The name has the form parse() reads, so a printed name can be given back as an argument to
// rebuild the same instance.
struct Instance {
  std::string name;
  int32_t m = 0;
  std::vector<std::vector<int32_t>> cols;
};

// The seed fixes the generator, so equal arguments give the same pattern on every run. The dense
// columns come first, at indices 0 to d-1.
Instance randomlp(int32_t m, int32_t n, int32_t c, int32_t d, uint64_t seed) {
  std::mt19937_64 gen(seed);
  Instance in;
  in.name = "lp:" + std::to_string(m) + ":" + std::to_string(n) + ":" + std::to_string(c) + ":" +
            std::to_string(d) + ":" + std::to_string(seed);
  in.m = m;
  for (int32_t j = 0; j < n; ++j) {
    // With m = 2000 a dense column gets 1500 rows.
    int32_t len = j < d ? m * 3 / 4 : c;
    std::set<int32_t> rows;
    // The set drops a row drawn twice, so the loop counts distinct rows. Capping at m is what lets
    // it end when more entries are asked for than there are rows.
    while (static_cast<int32_t>(rows.size()) < std::min(len, m))
      rows.insert(static_cast<int32_t>(gen() % static_cast<uint64_t>(m)));
    in.cols.emplace_back(rows.begin(), rows.end());
  }
  return in;
}

// The window slides down one row per column, giving m-w+1 band columns: 19993 for m = 20000 and w
// = 8. The last column, over every row, would alone fill the whole of A·Aᵀ, while the others keep
// it within w-1 of the diagonal. With w > m only that full column is left.
Instance band(int32_t m, int32_t w) {
  Instance in;
  in.name = "band:" + std::to_string(m) + ":" + std::to_string(w);
  in.m = m;
  for (int32_t r = 0; r + w <= m; ++r) {
    std::vector<int32_t> c(w);
    for (int32_t k = 0; k < w; ++k) c[k] = r + k;
    in.cols.push_back(c);
  }
  std::vector<int32_t> all(m);
  for (int32_t r = 0; r < m; ++r) all[r] = r;
  in.cols.push_back(all);
  return in;
}

// Returns false and leaves *in as it was unless every number of one of the two forms is read.
bool parse(const char *arg, Instance *in) {
  int m, n, c, d, w;
  unsigned long long seed;
  if (std::sscanf(arg, "lp:%d:%d:%d:%d:%llu", &m, &n, &c, &d, &seed) == 5) {
    *in = randomlp(m, n, c, d, seed);
    return true;
  }
  if (std::sscanf(arg, "band:%d:%d", &m, &w) == 2) {
    *in = band(m, w);
    return true;
  }
  return false;
}

void run(const Instance &in, int32_t threads, int32_t order) {
  sysenvt *sys = sysenv_create(1, 0, -1, threads, nullptr, nullptr, nullptr, nullptr, nullptr);
  bufenv *buf = bufenv_create(sys, 64, 0), *buf2 = bufenv_create(sys, 64, 0);
  mathenvt *menv = mathenv_create(sys, buf);
  cottont *cotton = cotton_create(sys, threads);
  int32_t n = static_cast<int32_t>(in.cols.size());
  // ends[j] is one past the last entry of column j in idx and val; a column starts where the
  // previous one ends.
  std::vector<int64_t> ends(n);
  std::vector<int32_t> idx;
  std::vector<double> val;
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t r : in.cols[j]) {
      idx.push_back(r);
      // Values depend on the row alone and run from 1.00 to 1.06 (row 9 gives 1.02), so no entry
      // of the pattern is zero.
      val.push_back(1.0 + 0.01 * (r % 7));
    }
    ends[j] = static_cast<int64_t>(idx.size());
  }
  spmatt *A = spmat_create(sys, menv, n, in.m), *At = nullptr;
  spmat_setnvec(A, n);
  spmat_setvlen(A, in.m);
  spmat_alloc(A, static_cast<int64_t>(idx.size()) + 1, 1);
  spmat_load(A, ends.data(), idx.data(), val.data());
  spmat_transpose(A, nullptr, 0, 0, &At);
  spm32t *empty = spm32_create(sys, menv, 0, n, 1);
  ipfact *f = ipfac_create(sys, cotton, buf, buf2, menv, threads, in.m, n, 0, 0, 0, 0);
  ipfac_putordermethod(f, order);
  // The clock starts once the matrices and the factorization object exist, so only the set-up is
  // timed.
  auto t0 = std::chrono::steady_clock::now();
  int32_t r = ipfac_setup(f, nullptr, nullptr, nullptr, empty, empty, empty, A, At, nullptr,
                          nullptr, nullptr);
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%-28s status %d  time %8.3f  dense %4d  factor nnz %12lld  flops %.3e",
              in.name.c_str(), r, secs, ipfac_getcount(f, 13),
              static_cast<long long>(ipfac_getlcount(f, 5)),
              bigint_todouble(ipfac_getworkcounter(f, 2)));
  // After a failed set-up the line ends with the figures above.
  if (r == 0) {
    // One factorization of A·D·Aᵀ and one solve with the identity scaling.
    std::vector<double> d(n), x(n, 0.0), y(in.m, 1.0), xo(n), yo(in.m), bar(1);
    // The weights cycle through 1.0, 1.5, 2.0, 2.5 and 3.0 (j = 7 gives 2.0), all positive.
    for (int32_t j = 0; j < n; ++j) d[j] = 1.0 + 0.5 * (j % 5);
    t0 = std::chrono::steady_clock::now();
    int32_t rf = ipfac_factorkernel(f, d.data(), empty, nullptr, empty, empty, nullptr, A, At,
                                    nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, 0);
    double fsecs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // These values are printed as they are when the factorization fails, so a solve status of -1
    // then means that no solve was tried.
    int32_t rs = -1;
    double ssecs = 0.0;
    if (rf == 0) {
      // The solve takes addresses of pointers, and data() returns a temporary, hence the named
      // copies.
      double *xi = x.data(), *yi = y.data(), *xp = xo.data(), *yp = yo.data(), *b = bar.data();
      // Leaving the vectors untouched is the same as multiplying them by the identity.
      auto unit = [](void *, int32_t, int32_t, int32_t, double **) {};
      t0 = std::chrono::steady_clock::now();
      rs = ipfac_solvewithcallbacks(f, threads, A, At, nullptr, nullptr, unit, nullptr, 1, &xi,
                                    &b, &yi, &xp, &b, &yp, 0, nullptr, nullptr);
      ssecs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    std::printf("  factor %d %8.3f  solve %d %8.3f", rf, fsecs, rs, ssecs);
  }
  std::printf("\n");
  // Released in exact reverse of creation: the factorization was built on the objects below it,
  // and sys underlies them all.
  ipfac_free(&f);
  spm32_destroy(&empty);
  spmat_destroy(&At);
  spmat_destroy(&A);
  cotton_destroy(&cotton);
  mathenv_free(&menv);
  bufenv_destroy(&buf2);
  bufenv_destroy(&buf);
  sysenv_destroy(&sys);
}

}  // namespace

int main(int argc, char **argv) {
  int32_t threads = 1, order = 0;
  std::vector<Instance> instances;
  for (int i = 1; i < argc; ++i) {
    Instance in;
    // An option given last without its value fails this test and ends up reported as an unknown
    // argument.
    if (std::strcmp(argv[i], "-threads") == 0 && i + 1 < argc) {
      threads = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "-order") == 0 && i + 1 < argc) {
      order = std::atoi(argv[++i]);
    } else if (parse(argv[i], &in)) {
      instances.push_back(in);
    } else {
      std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
      return 1;
    }
  }
  if (instances.empty()) {
    instances.push_back(randomlp(2000, 5000, 4, 0, 1));
    instances.push_back(randomlp(2000, 5000, 4, 10, 2));
    instances.push_back(randomlp(20000, 50000, 5, 20, 3));
    instances.push_back(band(20000, 8));
  }
  // Runs start only after all arguments are read, so the options apply to every instance wherever
  // they stand, and a bad argument stops the program before any run.
  for (const Instance &in : instances) run(in, threads, order);
  return 0;
}
