// Supernodal sparse Cholesky: prints, per instance and thread count, the
// ordering time, the nonzeros of L (diagonal included), the factorization
// flops, the analysis, factorization and solve (L then L^T) times of the
// library's sparse Cholesky object. When CHOLMOD is available at build time
// its supernodal factorization runs on the same matrix with the same
// permutation (and once with its own ordering), and the ratio of the factor
// times is printed.
//
// Instances: Matrix Market files (coordinate real symmetric, or general
// from which the lower triangle is taken; a pattern file gets values that
// make it diagonally dominant) and generated matrices:
//   grid2d:K          K x K five-point Laplacian
//   grid3d:K          K x K x K seven-point Laplacian
//   aat:M:N:C:SEED    G G^T + I for a random M x N matrix G with C entries
//                     per column
// Without instance arguments a default set is run.
//
// Usage: bench_chol [-threads T[,T...]] [-reps R] [instance ...]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cpub/bufenv.h"
#include "cpub/cotton.h"
#include "cpub/sysenv.h"
#include "math/mathenv.h"
#include "math/spchol/spchol.h"

#if defined(ZOLMA_HAVE_CHOLMOD)
#include <cblas.h>
#include <suitesparse/cholmod.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock cannot jump when the system time is changed, so differences between two
// readings stay meaningful.
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Lower triangle by columns, rows ascending, diagonal first.
struct Matrix {
  std::string name;
  int32_t n = 0;
  std::vector<int32_t> cnt;
  // Holds n offsets with no closing entry, so column j ends at start[j] + cnt[j], not at start[j +
  // 1]. An empty column has count zero and shares its offset with the next one.
  std::vector<int64_t> start;
  std::vector<int32_t> rows;
  std::vector<double> vals;
};

// In a triplet first.first is the row and first.second the column. The caller's vector is changed:
// entries above the diagonal are mirrored below it, then everything is sorted. Callers must give
// each off-diagonal pair once, since (2,0) and (0,2) would land on the same place and be added.
Matrix from_triplets(const std::string &name, int32_t n,
                     std::vector<std::pair<std::pair<int32_t, int32_t>, double>> &t)
{
  // (column, row) keys, lower triangle, duplicates summed.
  for (auto &e : t)
    if (e.first.first < e.first.second) std::swap(e.first.first, e.first.second);
  // Sorting by column, then row, gives the column layout directly and puts equal positions side by
  // side for the merge below. As no row is smaller than its column, a diagonal entry that is
  // present comes first in its column.
  std::sort(t.begin(), t.end(), [](const auto &a, const auto &b) {
    return a.first.second != b.first.second ? a.first.second < b.first.second
                                            : a.first.first < b.first.first;
  });
  Matrix A;
  A.name = name;
  A.n = n;
  A.cnt.assign(n, 0);
  A.start.assign(n, 0);
  for (size_t k = 0; k < t.size(); ++k) {
    const int32_t i = t[k].first.first, j = t[k].first.second;
    // Comparing with the previous triplet is enough even for three or more equal positions,
    // because vals.back() is still the entry that the run started.
    if (!A.rows.empty() && k > 0 && t[k - 1].first == t[k].first) {
      A.vals.back() += t[k].second;
      continue;
    }
    A.rows.push_back(i);
    A.vals.push_back(t[k].second);
    ++A.cnt[j];
  }
  int64_t pos = 0;
  for (int32_t j = 0; j < n; ++j) {
    A.start[j] = pos;
    pos += A.cnt[j];
  }
  return A;
}

// Only the neighbours with a larger number are stored, so each grid edge appears once and already
// below the diagonal. Boundary points keep the full 4 or 6 on the diagonal although they have
// fewer neighbours, which makes the matrix positive definite.
Matrix grid(const std::string &name, int32_t k, bool threed)
{
  const int32_t nz = threed ? k : 1, n = k * k * nz;
  std::vector<std::pair<std::pair<int32_t, int32_t>, double>> t;
  for (int32_t z = 0; z < nz; ++z)
    for (int32_t y = 0; y < k; ++y)
      for (int32_t x = 0; x < k; ++x) {
        // Points are numbered along x, then y, then z. With k = 3, the point x = 1, y = 2, z = 0
        // is 7, and its neighbours further along y and z lie k = 3 and k * k = 9 higher.
        const int32_t v = (z * k + y) * k + x;
        t.push_back({{v, v}, threed ? 6.0 : 4.0});
        if (x + 1 < k) t.push_back({{v + 1, v}, -1.0});
        if (y + 1 < k) t.push_back({{v + k, v}, -1.0});
        if (z + 1 < nz) t.push_back({{v + k * k, v}, -1.0});
      }
  return from_triplets(name, n, t);
}

// Builds the product column by column: every column of G adds the products of its own entries, and
// from_triplets sums what falls on the same place. m and c must be positive, m because rows are
// drawn modulo m.
Matrix aat(const std::string &name, int32_t m, int32_t ncol, int32_t c, uint32_t seed)
{
  // A fixed seed repeats the matrix from run to run. Another standard library may give a different
  // one, since the numbers made by uniform_real_distribution are not fixed by the standard.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  std::vector<std::pair<std::pair<int32_t, int32_t>, double>> t;
  for (int32_t i = 0; i < m; ++i) t.push_back({{i, i}, 1.0});
  std::vector<std::pair<int32_t, double>> col(c);
  for (int32_t j = 0; j < ncol; ++j) {
    for (auto &e : col) e = {static_cast<int32_t>(rng() % m), val(rng)};
    // For two different rows just one of (a, b) and (b, a) passes the test, the one whose row is
    // the larger, so the product enters the lower triangle once.
    for (int32_t a = 0; a < c; ++a)
      for (int32_t b = 0; b < c; ++b)
        if (col[a].first >= col[b].first && (a == b || col[a].first != col[b].first))
          t.push_back({{col[a].first, col[b].first}, col[a].second * col[b].second});
  }
  return from_triplets(name, m, t);
}

// Returns false, leaving *out untouched, if the file cannot be opened, has no readable size line
// or is not square. The entry count in the size line only reserves memory and is not compared with
// the lines read.
bool readmm(const std::string &file, Matrix *out)
{
  FILE *f = std::fopen(file.c_str(), "r");
  if (!f) return false;
  char line[1024];
  bool header = true, pattern = false;
  int64_t rows = 0, cols = 0, nnz = 0;
  std::vector<std::pair<std::pair<int32_t, int32_t>, double>> t;
  while (std::fgets(line, sizeof line, f)) {
    if (line[0] == '%') {
      if (std::strstr(line, "pattern")) pattern = true;
      continue;
    }
    // The first line that does not start with % must be the size line; everything after it is read
    // as entries.
    if (header) {
      if (std::sscanf(line, "%lld %lld %lld", (long long *)&rows, (long long *)&cols,
                      (long long *)&nnz) != 3 ||
          rows != cols) {
        std::fclose(f);
        return false;
      }
      header = false;
      t.reserve(nnz);
      continue;
    }
    long long i, j;
    double v = 1.0;
    const int got = std::sscanf(line, "%lld %lld %lf", &i, &j, &v);
    // Entries above the diagonal are dropped, which is how a general matrix is reduced to its
    // lower triangle. File indices start at 1, so 1 is subtracted. Lines without two integers are
    // skipped.
    if (got >= 2 && (i >= j))
      t.push_back({{static_cast<int32_t>(i - 1), static_cast<int32_t>(j - 1)}, pattern ? -1.0 : v});
  }
  std::fclose(f);
  if (header) return false;
  if (pattern) {
    // Each off-diagonal entry of -1 raises the diagonal of both its row and its column by 1,
    // starting from 1. For a file holding just (2,1) and (3,1) the diagonal becomes 3, 2, 2
    // against off-diagonal sums of 2, 1, 1.
    std::vector<double> deg(rows, 1.0);
    for (auto &e : t)
      if (e.first.first != e.first.second) {
        deg[e.first.first] += 1.0;
        deg[e.first.second] += 1.0;
      }
    for (int64_t i = 0; i < rows; ++i) t.push_back({{(int32_t)i, (int32_t)i}, deg[i]});
  }
  *out = from_triplets(file.substr(file.find_last_of('/') + 1), static_cast<int32_t>(rows), t);
  return true;
}

// A description that matches no generator name with the right number of fields is taken whole as a
// file name, so a path containing colons still works.
bool makeinstance(const std::string &desc, Matrix *A)
{
  std::vector<std::string> f;
  size_t s = 0;
  // Running k one past the last character closes the final field as well, so f has at least one
  // element and f[0] exists even for an empty description.
  for (size_t k = 0; k <= desc.size(); ++k)
    if (k == desc.size() || desc[k] == ':') {
      f.push_back(desc.substr(s, k - s));
      s = k + 1;
    }
  if (f[0] == "grid2d" && f.size() == 2)
    *A = grid(desc, std::atoi(f[1].c_str()), false);
  else if (f[0] == "grid3d" && f.size() == 2)
    *A = grid(desc, std::atoi(f[1].c_str()), true);
  else if (f[0] == "aat" && f.size() == 5)
    *A = aat(desc, std::atoi(f[1].c_str()), std::atoi(f[2].c_str()), std::atoi(f[3].c_str()),
             static_cast<uint32_t>(std::atoi(f[4].c_str())));
  else
    return readmm(desc, A);
  return true;
}

struct Result {
  // factor and solve start at a huge value so that the first measured time replaces it through
  // std::min. They keep 1e300 if no repetition ran.
  double order = 0, analyze = 0, factor = 1e300, solve = 1e300, flops = 0;
  int64_t nnzl = 0;
  std::vector<int32_t> perm;
  int32_t status = 0;
};

// The library's object: order (own ordering), analyse, then load + factor
// and solve reps times, keeping the best times.
Result run_ours(const Matrix &A, int32_t threads, int32_t reps)
{
  Result r;
  const int32_t n = A.n;
  sysenvt *sys = sysenv_create(1, 0, -1, threads, nullptr, nullptr, nullptr, nullptr, nullptr);
  bufenv *bufa = bufenv_create(sys, 64, 0), *bufb = bufenv_create(sys, 64, 1);
  mathenvt *menv = mathenv_create(sys, bufa);
  cottont *cotton = cotton_create(sys, threads);
  int32_t status = 0;
  spcholt *o = spchol_create(sys, cotton, bufa, bufb, menv, cotton_getnumchunks(cotton), n, 0,
                             &status);
  // Full symmetric pattern without the diagonal.
  std::vector<int32_t> fcnt(n, 0);
  // First pass of a count-then-fill build: each stored entry is counted in both its column and its
  // row. With entries (1,0) and (2,0) the counts are 2, 1, 1, the offsets 0, 2, 3 and frows
  // becomes 1, 2, 0, 0.
  for (int32_t j = 0; j < n; ++j)
    for (int64_t p = A.start[j]; p < A.start[j] + A.cnt[j]; ++p)
      if (A.rows[p] != j) {
        ++fcnt[j];
        ++fcnt[A.rows[p]];
      }
  std::vector<int64_t> fstart(n);
  int64_t pos = 0;
  for (int32_t j = 0; j < n; ++j) {
    fstart[j] = pos;
    pos += fcnt[j];
    // The count is reset to serve as the write cursor of the fill pass, after which it equals the
    // column's length again.
    fcnt[j] = 0;
  }
  std::vector<int32_t> frows(pos);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t p = A.start[j]; p < A.start[j] + A.cnt[j]; ++p)
      if (A.rows[p] != j) {
        frows[fstart[j] + fcnt[j]++] = A.rows[p];
        frows[fstart[A.rows[p]] + fcnt[A.rows[p]]++] = j;
      }
  r.perm.resize(n);
  std::vector<int32_t> width(n), prow(n), toend(n), bfirst(n + 1), bparent(n);
  int32_t np = 0, nb = 0;
  auto t0 = Clock::now();
  r.status = o->ops.order(o, cotton, 4, 0, n, 0, fcnt.data(), fstart.data(), frows.data(),
                          r.perm.data(), &np, width.data(), prow.data(), toend.data(), &nb,
                          bfirst.data(), bparent.data());
  r.order = since(t0);
  std::vector<int32_t> inv(n);
  // perm[k] is the original index placed at position k; inv goes the other way, from original
  // index to new position.
  for (int32_t k = 0; k < n; ++k) inv[r.perm[k]] = k;
  // Permuted strict lower pattern and rows of the permuted lower triangle.
  std::vector<int32_t> lcnt(n), lrows;
  std::vector<int64_t> lstart(n);
  // The full pattern is needed here, since an entry stored below the diagonal in the original
  // order may lie above it in the new one. Rows within a column are left unsorted.
  for (int32_t k = 0; k < n; ++k) {
    lstart[k] = static_cast<int64_t>(lrows.size());
    const int32_t j = r.perm[k];
    for (int64_t p = fstart[j]; p < fstart[j] + fcnt[j]; ++p)
      if (inv[frows[p]] > k) lrows.push_back(inv[frows[p]]);
    lcnt[k] = static_cast<int32_t>(lrows.size() - lstart[k]);
  }
  std::vector<int32_t> rcnt(n, 0), ridx(A.rows.size());
  std::vector<int64_t> rstart(n);
  std::vector<double> rval(A.rows.size());
  // Unlike the pattern above, this structure goes by rows and includes the diagonal and the
  // values. The same count, offset and cursor scheme is used.
  for (int32_t j = 0; j < n; ++j)
    for (int64_t p = A.start[j]; p < A.start[j] + A.cnt[j]; ++p)
      ++rcnt[std::max(inv[A.rows[p]], inv[j])];
  pos = 0;
  for (int32_t k = 0; k < n; ++k) {
    rstart[k] = pos;
    pos += rcnt[k];
    rcnt[k] = 0;
  }
  for (int32_t j = 0; j < n; ++j)
    for (int64_t p = A.start[j]; p < A.start[j] + A.cnt[j]; ++p) {
      // The permutation can move an entry above the diagonal, so the larger new index becomes the
      // row. With perm = {2, 0, 1}, inv is {1, 2, 0}, and the original entry (2,0) goes to row 1,
      // column 0.
      const int32_t a = inv[A.rows[p]], b = inv[j], k = std::max(a, b);
      ridx[rstart[k] + rcnt[k]] = std::min(a, b);
      rval[rstart[k] + rcnt[k]++] = A.vals[p];
    }
  // The clock restarts here so that building the permuted arrays counts neither as ordering nor as
  // analysis.
  t0 = Clock::now();
  if (r.status == 0)
    r.status = o->ops.analyze(o, n, lcnt.data(), lstart.data(), lrows.data(), np, width.data(),
                              prow.data(), toend.data(), nb, bfirst.data(), bparent.data());
  r.analyze = since(t0);
  std::vector<double> x(n), b(n);
  for (int32_t i = 0; i < n; ++i) b[i] = std::sin(1.0 + i);
  for (int32_t rep = 0; rep < reps && r.status == 0; ++rep) {
    // Values are loaded anew before each factorization, but outside the timed span.
    r.status = o->ops.loadvalues(o, 0, rcnt.data(), rstart.data(), ridx.data(), rval.data());
    t0 = Clock::now();
    if (r.status == 0) r.status = o->ops.factor(o, cotton, nullptr, nullptr);
    r.factor = std::min(r.factor, since(t0));
    // The solves work on x in place, so it is refilled from b each time. The right-hand side is
    // never permuted and the result not read, as only the time matters.
    x = b;
    t0 = Clock::now();
    o->ops.solvel(o, cotton, threads, x.data());
    o->ops.solvelt(o, cotton, threads, x.data());
    r.solve = std::min(r.solve, since(t0));
  }
  r.nnzl = o->ops.getliinf(o, 3);
  r.flops = bigint_todouble(o->ops.getflopcounter(o, 1));
  // Objects are released in the reverse order of their creation, since the later ones were built
  // from the earlier ones.
  spchol_free(&o);
  cotton_destroy(&cotton);
  mathenv_free(&menv);
  bufenv_destroy(&bufb);
  bufenv_destroy(&bufa);
  sysenv_destroy(&sys);
  return r;
}

#if defined(ZOLMA_HAVE_CHOLMOD)
// CHOLMOD's supernodal factorization with the given permutation (or its own
// ordering when perm is null), OpenBLAS on the given threads.
Result run_cholmod(const Matrix &A, const std::vector<int32_t> *perm, int32_t threads,
                   int32_t reps)
{
  Result r;
  cholmod_common c;
  cholmod_start(&c);
  // Forces the supernodal method; by default CHOLMOD chooses between it and the simplicial one by
  // the estimated work.
  c.supernodal = CHOLMOD_SUPERNODAL;
  if (perm) {
    // Limits the analysis to the given permutation, so that CHOLMOD does not try orderings of its
    // own and pick another.
    c.nmethods = 1;
    c.method[0].ordering = CHOLMOD_GIVEN;
  }
  const int64_t nnz = static_cast<int64_t>(A.rows.size());
  // The arguments after nnz declare sorted rows, packed columns and, with -1, a symmetric matrix
  // of which the lower triangle is stored. The layout made by from_triplets meets all three.
  cholmod_sparse *S = cholmod_allocate_sparse(A.n, A.n, nnz, 1, 1, -1, CHOLMOD_REAL, &c);
  int *p = static_cast<int *>(S->p), *i = static_cast<int *>(S->i);
  double *x = static_cast<double *>(S->x);
  // CHOLMOD wants n + 1 column pointers, so the closing one, absent from A.start, is set to nnz.
  for (int32_t j = 0; j <= A.n; ++j) p[j] = j < A.n ? static_cast<int>(A.start[j]) : static_cast<int>(nnz);
  for (int64_t k = 0; k < nnz; ++k) {
    i[k] = A.rows[k];
    x[k] = A.vals[k];
  }
  openblas_set_num_threads(threads);
  auto t0 = Clock::now();
  cholmod_factor *L = cholmod_analyze_p(S, perm ? const_cast<int *>(perm->data()) : nullptr,
                                        nullptr, 0, &c);
  // This time covers ordering and symbolic analysis together, so it corresponds to order plus
  // analyze in run_ours, not to order alone.
  r.order = since(t0);
  cholmod_dense *b = cholmod_ones(A.n, 1, CHOLMOD_REAL, &c);
  for (int32_t rep = 0; rep < reps && L; ++rep) {
    t0 = Clock::now();
    cholmod_factorize(S, L, &c);
    r.factor = std::min(r.factor, since(t0));
    t0 = Clock::now();
    // Solves the whole system, with the permutation and the allocation of the result inside the
    // timed span; only freeing the result falls outside it.
    cholmod_dense *sol = cholmod_solve(CHOLMOD_A, L, b, &c);
    r.solve = std::min(r.solve, since(t0));
    cholmod_free_dense(&sol, &c);
  }
  // The thread count is a setting of the whole process, so it is put back to one rather than left
  // to affect the runs that follow.
  openblas_set_num_threads(1);
  r.status = c.status;
  r.nnzl = static_cast<int64_t>(c.lnz);
  r.flops = c.fl;
  cholmod_free_dense(&b, &c);
  cholmod_free_factor(&L, &c);
  // Every release needs the common object, so cholmod_finish comes last.
  cholmod_free_sparse(&S, &c);
  cholmod_finish(&c);
  return r;
}
#endif

}  // namespace

int main(int argc, char **argv)
{
  std::vector<int32_t> threads{1};
  int32_t reps = 3;
  std::vector<std::string> instances;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-threads") && i + 1 < argc) {
      // A given list replaces the default of one thread. strtok cuts the argument string in place
      // and passes over empty items, so "1,,4" gives 1 and 4.
      threads.clear();
      for (char *t = std::strtok(argv[++i], ","); t; t = std::strtok(nullptr, ","))
        threads.push_back(std::atoi(t));
    } else if (!std::strcmp(argv[i], "-reps") && i + 1 < argc) {
      reps = std::max(1, std::atoi(argv[++i]));
    } else {
      instances.push_back(argv[i]);
    }
  }
  if (instances.empty())
    instances = {"grid2d:300", "grid2d:1000", "grid3d:30", "grid3d:45",
                 "aat:10000:20000:6:1", "aat:20000:40000:6:1"};
  std::printf("%-24s %8s %4s %8s %9s %9s %8s %8s %8s %8s", "instance", "n", "thr", "order",
              "nnzL", "Gflop", "analyze", "factor", "solve", "GF/s");
#if defined(ZOLMA_HAVE_CHOLMOD)
  std::printf(" | %8s %8s %6s | %8s %9s %8s", "cm-fact", "cm-solve", "ratio", "cm-order",
              "cm-nnzL", "cm-fact");
#endif
  std::printf("\n");
  for (const std::string &desc : instances) {
    Matrix A;
    if (!makeinstance(desc, &A)) {
      std::printf("%-24s cannot be read\n", desc.c_str());
      // An unreadable instance gets a line of its own and the run goes on; the exit code stays 0.
      continue;
    }
    for (int32_t t : threads) {
      // Ordering and analysis are repeated for every thread count, so each output line stands on
      // its own.
      Result ours = run_ours(A, t, reps);
      // The rate divides the flops by the best factor time: 5e9 flops in 0.5 seconds print as
      // 10.00.
      std::printf("%-24s %8d %4d %8.3f %9lld %9.2f %8.3f %8.4f %8.4f %8.2f", A.name.c_str(), A.n,
                  t, ours.order, static_cast<long long>(ours.nnzl), ours.flops * 1e-9,
                  ours.analyze, ours.factor, ours.solve, ours.flops * 1e-9 / ours.factor);
      if (ours.status != 0) std::printf(" status %d", ours.status);
#if defined(ZOLMA_HAVE_CHOLMOD)
      // Reusing the permutation found by run_ours gives both libraries the same elimination order,
      // so the factor times can be compared. The second call shows what CHOLMOD's own ordering
      // achieves.
      Result given = run_cholmod(A, &ours.perm, t, reps);
      Result own = run_cholmod(A, nullptr, t, reps);
      // The ratio is this library's time over CHOLMOD's, so 0.3 s against 0.2 s prints 1.50, and
      // values below 1 mean this library was faster.
      std::printf(" | %8.4f %8.4f %6.2f | %8.3f %9lld %8.4f", given.factor, given.solve,
                  ours.factor / given.factor, own.order, static_cast<long long>(own.nnzl),
                  own.factor);
#endif
      std::printf("\n");
      std::fflush(stdout);
    }
  }
  return 0;
}
