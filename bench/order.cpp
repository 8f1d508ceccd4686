// Fill-reducing orderings on sparse symmetric patterns: prints, per instance
// and ordering, the ordering time and the nonzeros of the Cholesky factor L
// (diagonal included) computed from the column counts.
//
// Instances: Matrix Market files (coordinate, symmetric or general; the
// pattern of A + A^T is ordered) and generated patterns:
//   grid2d:K          K x K five-point Laplacian
//   grid3d:K          K x K x K seven-point Laplacian
//   aat:M:N:C:SEED    A A^T of a random M x N matrix with C entries per column
// Without arguments a default set is run. When METIS is available at build
// time its nested dissection is run on the same patterns for comparison.
//
// Usage: bench_order [-threads T] [-only ORDER] [instance ...]
// -only runs one ordering (amf, mlf, nd or metis). The last column is a
// 64-bit FNV-1a hash of the order, so that runs of two builds can be
// compared for identical results.
// Environment overrides of the nested-dissection parameters, for
// experiments: ND_VERBOSE (print the dissection and its timing),
// ND_BALANCE, ND_MINCOMP, ND_COARSE, ND_PASSES.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "order/graph.h"
#include "order/minlocf.h"
#include "order/symord.h"
#include "order/symordcore.h"

#if defined(ZOLMA_HAVE_METIS)
#include <metis.h>
#endif

namespace {

// Symmetric pattern without diagonal: adjacency lists, sorted and unique.
struct Pattern {
  std::string name;
  int32_t n = 0;
  std::vector<int64_t> start;  // n + 1
  std::vector<int32_t> adj;
};

Pattern frompairs(const std::string &name, int32_t n, std::vector<std::pair<int32_t, int32_t>> &e) {
  std::vector<std::pair<int32_t, int32_t>> all;
  all.reserve(2 * e.size());
  for (auto [a, b] : e)
    if (a != b) {
      all.push_back({a, b});
      all.push_back({b, a});
    }
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  Pattern p;
  p.name = name;
  p.n = n;
  p.start.assign(n + 1, 0);
  for (auto [a, b] : all) ++p.start[a + 1];
  for (int32_t i = 0; i < n; ++i) p.start[i + 1] += p.start[i];
  p.adj.resize(all.size());
  for (size_t k = 0; k < all.size(); ++k) p.adj[k] = all[k].second;
  return p;
}

Pattern grid(const std::string &name, int32_t k, bool threed) {
  int32_t nz = threed ? k : 1, n = k * k * nz;
  std::vector<std::pair<int32_t, int32_t>> e;
  for (int32_t z = 0; z < nz; ++z)
    for (int32_t y = 0; y < k; ++y)
      for (int32_t x = 0; x < k; ++x) {
        int32_t v = (z * k + y) * k + x;
        if (x + 1 < k) e.push_back({v, v + 1});
        if (y + 1 < k) e.push_back({v, v + k});
        if (z + 1 < nz) e.push_back({v, v + k * k});
      }
  return frompairs(name, n, e);
}

Pattern aat(const std::string &name, int32_t m, int32_t ncol, int32_t c, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::pair<int32_t, int32_t>> e;
  std::vector<int32_t> rows(c);
  for (int32_t j = 0; j < ncol; ++j) {
    for (int32_t &r : rows) r = static_cast<int32_t>(rng() % m);
    for (int32_t a = 0; a < c; ++a)
      for (int32_t b = 0; b < a; ++b) e.push_back({rows[a], rows[b]});
  }
  return frompairs(name, m, e);
}

bool readmm(const std::string &file, Pattern *out) {
  FILE *f = std::fopen(file.c_str(), "r");
  if (!f) return false;
  char line[1024];
  bool header = true;
  int64_t rows = 0, cols = 0, nnz = 0;
  std::vector<std::pair<int32_t, int32_t>> e;
  while (std::fgets(line, sizeof line, f)) {
    if (line[0] == '%') continue;
    if (header) {
      if (std::sscanf(line, "%lld %lld %lld", (long long *)&rows, (long long *)&cols,
                      (long long *)&nnz) != 3 || rows != cols) {
        std::fclose(f);
        return false;
      }
      header = false;
      e.reserve(nnz);
      continue;
    }
    long long i, j;
    if (std::sscanf(line, "%lld %lld", &i, &j) == 2) e.push_back({(int32_t)(i - 1), (int32_t)(j - 1)});
  }
  std::fclose(f);
  if (header) return false;
  std::string base = file.substr(file.find_last_of('/') + 1);
  *out = frompairs(base, static_cast<int32_t>(rows), e);
  return true;
}

bool makeinstance(const std::string &desc, Pattern *p) {
  std::vector<std::string> f;
  size_t s = 0;
  for (size_t k = 0; k <= desc.size(); ++k)
    if (k == desc.size() || desc[k] == ':') {
      f.push_back(desc.substr(s, k - s));
      s = k + 1;
    }
  if (f[0] == "grid2d" && f.size() == 2) *p = grid(desc, std::atoi(f[1].c_str()), false);
  else if (f[0] == "grid3d" && f.size() == 2) *p = grid(desc, std::atoi(f[1].c_str()), true);
  else if (f[0] == "aat" && f.size() == 5)
    *p = aat(desc, std::atoi(f[1].c_str()), std::atoi(f[2].c_str()), std::atoi(f[3].c_str()),
             static_cast<uint32_t>(std::atoi(f[4].c_str())));
  else return readmm(desc, p);
  return true;
}

struct Context {
  sysenvt *sys;
  bufenv *buf, *buf2;
  cottont *cotton;
  int32_t threads;
};

// nnz(L) with the diagonal, for perm[k] = the k-th eliminated node.
int64_t factornnz(Context &c, const Pattern &p, const std::vector<int32_t> &perm) {
  std::vector<int32_t> cnt(p.n), inv(p.n), work(8 * static_cast<size_t>(p.n) + 1);
  for (int32_t i = 0; i < p.n; ++i) {
    cnt[i] = static_cast<int32_t>(p.start[i + 1] - p.start[i]);
    inv[perm[i]] = i;
  }
  int64_t nnzl = 0;
  bigint flops;
  if (symord_symbolicinvperm(c.sys, p.n, cnt.data(), p.start.data(), p.adj.data(), inv.data(),
                             nullptr, &nnzl, &flops, 0, work.size(), work.data()) != 0)
    return -1;
  return nnzl + p.n;
}

int32_t orderamf(Context &c, const Pattern &p, std::vector<int32_t> &perm) {
  std::vector<int32_t> len(p.n), adj, w(p.n, 1);
  std::vector<int64_t> start(p.n);
  for (int32_t i = 0; i < p.n; ++i) {
    start[i] = static_cast<int64_t>(adj.size());
    bool self = false;
    for (int64_t q = p.start[i]; q < p.start[i + 1]; ++q) {
      if (!self && p.adj[q] > i) {
        adj.push_back(i);
        self = true;
      }
      adj.push_back(p.adj[q]);
    }
    if (!self) adj.push_back(i);
    len[i] = static_cast<int32_t>(adj.size() - start[i]);
  }
  symord_iparam ip;
  symord_initiparam(ip);
  symord_stat stat;
  return symord_computepermutation(c.sys, c.buf, c.buf2, ip, p.n, len.data(), start.data(),
                                   adj.data(), w.data(), perm.data(), &stat);
}

int32_t ordermlf(Context &c, const Pattern &p, std::vector<int32_t> &perm) {
  std::vector<int32_t> deg(p.n);
  for (int32_t i = 0; i < p.n; ++i) deg[i] = static_cast<int32_t>(p.start[i + 1] - p.start[i]);
  sgrapht *g = sgraph_create(c.sys, c.buf, p.n, static_cast<int64_t>(p.adj.size()) * 2);
  if (!g) return 1;
  sgraph_init(g, p.n, deg.data());
  for (int32_t i = 0; i < p.n; ++i)
    for (int64_t q = p.start[i]; q < p.start[i + 1]; ++q)
      if (p.adj[q] < i) sgraph_addedge(g, i, p.adj[q]);
  std::vector<int32_t> work(sgraph_worksize_unconstrained(g));
  int32_t r = minlocf_densefirst(g, perm.data(), 0, work.size(), work.data());
  sgraph_free(&g);
  return r;
}

int32_t ordernd(Context &c, const Pattern &p, std::vector<int32_t> &perm) {
  std::vector<int32_t> cap(p.n);
  for (int32_t i = 0; i < p.n; ++i) cap[i] = static_cast<int32_t>(p.start[i + 1] - p.start[i]);
  grapht *g = graph_create(c.sys, c.buf, p.n, cap.data());
  if (!g) return 1;
  for (int32_t i = 0; i < p.n; ++i)
    for (int64_t q = p.start[i]; q < p.start[i + 1]; ++q) graph_addedge(g, i, p.adj[q], 1);
  graphparamt param;
  graph_setdefaultparams(&param);
  param.parallel = c.threads > 1;
  param.numtries = std::min(c.threads, 4);
  if (std::getenv("ND_VERBOSE")) param.verbose = 1;
  if (std::getenv("ND_BALANCE")) param.balancetol = std::atof(std::getenv("ND_BALANCE"));
  if (std::getenv("ND_MINCOMP")) param.minndcomp = std::atoi(std::getenv("ND_MINCOMP"));
  if (std::getenv("ND_COARSE")) param.coarsento = std::atoi(std::getenv("ND_COARSE"));
  if (std::getenv("ND_PASSES")) param.numpasses = std::atoi(std::getenv("ND_PASSES"));
  graphstatt stat;
  graph_initstats(c.sys, &stat);
  int32_t r = graphpar_nesteddissection(c.cotton, g, &stat, &param, perm.data());
  graph_free(&g);
  return r;
}

#if defined(ZOLMA_HAVE_METIS)
int32_t ordermetis(Context &, const Pattern &p, std::vector<int32_t> &perm) {
  idx_t n = p.n;
  std::vector<idx_t> xadj(p.start.begin(), p.start.end()), adj(p.adj.begin(), p.adj.end());
  std::vector<idx_t> mperm(p.n), iperm(p.n);
  idx_t options[METIS_NOPTIONS];
  METIS_SetDefaultOptions(options);
  if (METIS_NodeND(&n, xadj.data(), adj.data(), nullptr, options, mperm.data(), iperm.data()) !=
      METIS_OK)
    return 1;
  for (int32_t i = 0; i < p.n; ++i) perm[i] = static_cast<int32_t>(mperm[i]);
  return 0;
}
#endif

uint64_t orderhash(const std::vector<int32_t> &perm) {
  uint64_t h = 1469598103934665603ull;
  for (int32_t x : perm)
    for (int k = 0; k < 4; ++k) {
      h ^= (static_cast<uint32_t>(x) >> (8 * k)) & 0xffu;
      h *= 1099511628211ull;
    }
  return h;
}

struct Method {
  const char *name;
  int32_t (*run)(Context &, const Pattern &, std::vector<int32_t> &);
};

}  // namespace

int main(int argc, char **argv) {
  int32_t threads = 1;
  std::vector<std::string> instances;
  const char *only = nullptr;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "-threads") == 0 && k + 1 < argc)
      threads = std::atoi(argv[++k]);
    else if (std::strcmp(argv[k], "-only") == 0 && k + 1 < argc)
      only = argv[++k];
    else
      instances.push_back(argv[k]);
  }
  if (instances.empty())
    instances = {"grid2d:100", "grid2d:300", "grid3d:20", "grid3d:35", "aat:20000:40000:4:1",
             "aat:50000:60000:3:2"};
  Context c;
  c.sys = sysenv_create(1, 0, -1, threads, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (std::getenv("ND_VERBOSE"))
    sysenv_setprintfunc(c.sys, 0, nullptr, [](void *, const char *text) { std::fputs(text, stdout); });
  c.buf = bufenv_create(c.sys, 8, 0);
  c.buf2 = bufenv_create(c.sys, 8, 1);
  c.cotton = cotton_create(c.sys, threads);
  c.threads = threads;
  std::vector<Method> methods = {{"amf", orderamf}, {"mlf", ordermlf}, {"nd", ordernd}};
#if defined(ZOLMA_HAVE_METIS)
  methods.push_back({"metis", ordermetis});
#endif
  std::printf("%-28s %9s %11s %-6s %10s %14s %16s\n", "instance", "n", "nnz(A)", "order",
              "time(s)", "nnz(L)", "hash");
  for (const std::string &desc : instances) {
    Pattern p;
    if (!makeinstance(desc, &p)) {
      std::printf("%-28s cannot read\n", desc.c_str());
      continue;
    }
    int64_t nd = -1, metis = -1;
    for (const Method &m : methods) {
      if (only && std::strcmp(only, m.name) != 0) continue;
      std::vector<int32_t> perm(p.n, -1);
      auto t0 = std::chrono::steady_clock::now();
      int32_t r = m.run(c, p, perm);
      double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      int64_t nnzl = r == 0 ? factornnz(c, p, perm) : -1;
      if (std::strcmp(m.name, "nd") == 0) nd = nnzl;
      if (std::strcmp(m.name, "metis") == 0) metis = nnzl;
      std::printf("%-28s %9d %11lld %-6s %10.3f %14lld %016llx%s\n", p.name.c_str(), p.n,
                  (long long)(p.adj.size() + p.n), m.name, sec, (long long)nnzl,
                  (unsigned long long)orderhash(perm), r == 0 ? "" : "  failed");
    }
    if (nd > 0 && metis > 0)
      std::printf("%-28s nd/metis fill ratio %.3f\n", p.name.c_str(),
                  static_cast<double>(nd) / static_cast<double>(metis));
  }
  cotton_destroy(&c.cotton);
  bufenv_destroy(&c.buf2);
  bufenv_destroy(&c.buf);
  sysenv_destroy(&c.sys);
  return 0;
}
