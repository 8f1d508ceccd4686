// Factorization cost of the threshold LU (lut) and of the general sparse LU
// (glut) on generated matrices: 5-point grid operators and random sparse
// matrices, and the optimal bases of LPs: random LPs (row i holds x_i and
// four random columns, solved through the interface), whose bases leave a
// nucleus that fills in, and LPs read from files (their optimal bases as the
// dual simplex leaves them). One line per run: instance, factorization,
// status, seconds, fill (entries of L and U), the exact work count and, for
// the lu, the runs (restarts after 12), the row compressions, the final
// storage, the rows of the dense block (0: none) and the share of it that
// was filled when it was taken, the backward error of a solve and the
// largest entries of L and of U (pivots included), which show the growth
// of the factor; for the LP bases also the time of
// ZLM_initbasissolve on the task. The lu runs as loaded with restarts, with
// growth while factoring, and with growth at pivot threshold 0.5, the
// threshold of the factor of ZLM_initbasissolve.
//
// Usage: bench_lu [NAME | ROWS | FILE ...]   (only the generated matrices
// of these names, the LP bases of random LPs of these sizes and of these
// files; default: the matrices and the random LP bases of 2000, 5000 and
// 10000 rows)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "cpub/bufenv.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "math/glu.h"
#include "randomlp.h"
#include "readproblem.h"
#include "zolma.h"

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
    // A row drawn twice in a column is drawn again: the lu takes no
    // duplicate entries.
    while (static_cast<int32_t>(a.cols[j].size()) < percol) {
      const int32_t i = static_cast<int32_t>(rng() % n);
      bool fresh = true;
      for (auto [k, v] : a.cols[j]) fresh = fresh && k != i;
      if (fresh) a.cols[j].push_back({i, val(rng)});
    }
  }
  return a;
}

double seconds(std::chrono::steady_clock::time_point t0)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The backward error max|B x - b| / (max|B| max|x| + max|b|) of a solve
// B x = b for b = B v, v of entries between 1 and 2 (the forward solve takes
// b by row and gives x by column).
double residual(lut *o, const triplets &a)
{
  const int32_t n = a.n;
  std::vector<double> v(n), b(n, 0.0), x(n, 0.0), rowsize(n, 0.0);
  for (int32_t j = 0; j < n; ++j) v[j] = 1.0 + (j % 7) / 7.0;
  for (int32_t j = 0; j < n; ++j)
    for (auto [i, val] : a.cols[j]) {
      b[i] += val * v[j];
      rowsize[i] += std::fabs(val);
    }
  std::vector<double> rhs(b);
  lufslv_solvedense(o, rhs.data(), x.data());
  std::vector<double> bx(n, 0.0);
  for (int32_t j = 0; j < n; ++j)
    for (auto [i, val] : a.cols[j]) bx[i] += val * x[j];
  double err = 0, bmax = 0, amax = 0, xmax = 0;
  for (int32_t i = 0; i < n; ++i) {
    err = std::max(err, std::fabs(bx[i] - b[i]));
    bmax = std::max(bmax, std::fabs(b[i]));
    amax = std::max(amax, rowsize[i]);
    xmax = std::max(xmax, std::fabs(x[i]));
  }
  return err / (amax * xmax + bmax);
}

// Loads and factors a with the lu; 12 enlarges the storage to the size the
// object asks for and starts again. With grow the storage grows while
// factoring instead (as the task's basis object runs it). relpivtol > 0
// replaces the default pivot threshold.
void benchlu(sysenvt *env, const char *name, const triplets &a, bool grow, double relpivtol = 0)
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
  ludat_putgrowwhilefactor(o, grow ? 1 : 0);
  if (relpivtol > 0) ludat_puttol(o, LU_TOL_RELPIV, relpivtol);
  const auto t0 = std::chrono::steady_clock::now();
  int32_t res = LU_RES_STORAGE, runs = 0;
  while (res == LU_RES_STORAGE) {
    ++runs;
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
  const bool factored = res == LU_RES_OK && ludat_isfactored(o);
  const double r = factored ? residual(o, a) : -1;
  double pmin = 0, pmax = 0, lmax = 0, umax = 0;
  if (factored) lufac_diagstats(o, &pmin, &pmax, &lmax, &umax);
  const int32_t dim = o->stats.densedim;
  const double share =
      dim > 0 ? static_cast<double>(o->stats.denseentries) / (static_cast<double>(dim) * dim) : 0;
  char kind[32];
  std::snprintf(kind, sizeof kind, "lu%s u=%g", grow ? "+grow" : "", o->relpivtol);
  std::printf(
      "%-16s %-16s status %2d  time %8.3f  fill %10lld  work %.4e  runs %d  "
      "compressions %4lld  storage %10d  dense %5d  share %.2f  residual %.1e  lmax %.1e  "
      "umax %.1e\n",
      name, kind, res, t, static_cast<long long>(o->nzl) + o->nzu + o->nrow, work, runs,
      static_cast<long long>(o->stats.numrowgctotal), o->wsze, o->stats.densedim, share, r, lmax,
      std::max(umax, pmax));
  std::fflush(stdout);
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
  const int32_t res =
      glu_factor(g, nullptr, n, ccnt.data(), cbeg.data(), crow.data(), cval.data(), rcnt.data(),
                 rbeg.data(), rcol.data(), rval.data(), &rank, piv.data(), &value);
  const double t = seconds(t0);
  std::printf("%-16s glu  status %2d  time %8.3f  fill %10lld  work %.4e  rank %d\n", name, res, t,
              static_cast<long long>(g->lused + g->uused - 1), static_cast<double>(g->work), rank);
  glu_free(&g);
  bufenv_destroy(&s1);
  bufenv_destroy(&s2);
}

void discard(void *, const char *) {}

// The optimal basis of the task's LP, factored by ZLM_initbasissolve on the
// task and by the lu directly (a slack's column is -e_i).
void benchbasis(sysenvt *env, const char *name, ZLMtask_t task)
{
  ZLMrescodee trm = 0;
  ZLMbooleant basic = 0;
  if (ZLM_optimizetrm(task, &trm) != ZLM_RES_OK ||
      ZLM_solutiondef(task, ZLM_SOL_BAS, &basic) != ZLM_RES_OK || !basic) {
    std::printf("%-16s no basic solution\n", name);
    return;
  }
  int32_t m = 0;
  ZLM_getnumcon(task, &m);
  std::vector<int32_t> basis(static_cast<size_t>(std::max(m, 1)));
  const auto t0 = std::chrono::steady_clock::now();
  const ZLMrescodee r = ZLM_initbasissolve(task, basis.data());
  std::printf("%-16s %-16s code %4d  time %8.3f\n", name, "initbasissolve", r, seconds(t0));
  std::fflush(stdout);
  if (r != ZLM_RES_OK || m == 0) return;
  triplets a;
  a.n = m;
  a.cols.resize(m);
  std::vector<int32_t> sub(static_cast<size_t>(m));
  std::vector<double> val(static_cast<size_t>(m));
  for (int32_t k = 0; k < m; ++k) {
    if (basis[k] < m) {
      a.cols[k].push_back({basis[k], -1.0});
      continue;
    }
    int32_t nz = 0;
    ZLM_getacol(task, basis[k] - m, &nz, sub.data(), val.data());
    for (int32_t t = 0; t < nz; ++t)
      if (val[t] != 0.0) a.cols[k].push_back({sub[t], val[t]});
  }
  benchlu(env, name, a, false);
  benchlu(env, name, a, true);
  benchlu(env, name, a, true, 0.5);
}

// A task whose streams go nowhere; null when none can be made.
ZLMtask_t quiettask(ZLMenv_t *zenv)
{
  ZLMtask_t task = nullptr;
  if (ZLM_makeenv(zenv, nullptr) || ZLM_maketask(*zenv, 0, 0, &task)) return nullptr;
  for (int32_t s : {ZLM_STREAM_LOG, ZLM_STREAM_MSG, ZLM_STREAM_WRN})
    ZLM_linkfunctotaskstream(task, s, nullptr, discard);
  return task;
}

// The random LP of m rows and m variables (bench/randomlp.h): row i holds
// x_i and four random other columns.
void benchlpbasis(sysenvt *env, int32_t m)
{
  char name[32];
  std::snprintf(name, sizeof name, "lpbasis-%d", m);
  ZLMenv_t zenv = nullptr;
  ZLMtask_t task = quiettask(&zenv);
  benchlp::xorshift next;
  if (task && benchlp::build(task, m, m, benchlp::columns::random, next) == ZLM_RES_OK)
    benchbasis(env, name, task);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&zenv);
}

// The LP of a file, solved by the dual simplex.
void benchfilebasis(sysenvt *env, const std::string &path)
{
  std::string name = path.substr(path.find_last_of('/') + 1);
  name = name.substr(0, name.find('.'));
  ZLMenv_t zenv = nullptr;
  ZLMtask_t task = quiettask(&zenv);
  if (task && readproblem(task, path)) {
    ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX);
    benchbasis(env, name.c_str(), task);
  } else {
    std::printf("%-16s not read\n", name.c_str());
  }
  ZLM_deletetask(&task);
  ZLM_deleteenv(&zenv);
}

}  // namespace

int main(int argc, char **argv)
{
  sysenvt *env = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  struct instance {
    const char *name;
    triplets (*make)();
  } instances[] = {{"grid-50", [] { return grid(50); }},
                   {"grid-100", [] { return grid(100); }},
                   {"grid-150", [] { return grid(150); }},
                   {"random-2000x3", [] { return randomsparse(2000, 3, 1); }},
                   {"random-5000x3", [] { return randomsparse(5000, 3, 2); }}};
  const auto runmatrix = [env](const instance &in) {
    const triplets a = in.make();
    benchlu(env, in.name, a, false);
    benchlu(env, in.name, a, true);
    benchlu(env, in.name, a, true, 0.5);
    benchglu(env, in.name, a);
  };
  if (argc > 1) {
    for (int k = 1; k < argc; ++k) {
      const std::string arg = argv[k];
      const instance *named = nullptr;
      for (const instance &in : instances)
        if (arg == in.name) named = &in;
      if (named)
        runmatrix(*named);
      else if (arg.find_first_not_of("0123456789") == std::string::npos)
        benchlpbasis(env, std::max(5, std::atoi(argv[k])));
      else
        benchfilebasis(env, arg);
    }
    sysenv_destroy(&env);
    return 0;
  }
  for (const instance &in : instances) runmatrix(in);
  for (int32_t m : {2000, 5000, 10000}) benchlpbasis(env, m);
  sysenv_destroy(&env);
  return 0;
}
