// Reading and writing problem files: generated linear problems of 10^3 to
// 10^6 nonzeros with names like those of real models, written and read back
// in every text and binary format through ZLM_writedata and ZLM_readdata.
//
// One line per (format, size): the file size, the write and read times,
// the read time per nonzero and the read rate in MB/s of uncompressed file
// text, then the processor times of the write and the read and the read
// rate by processor time (steadier than the wall clock on a busy machine). After the table, per
// format, the ratio of the read time per nonzero on the largest size to that on the smallest (flat
// reading keeps it near 1). With --netlib DIR it also reads every DIR/*.mps.gz file and prints the
// time of each and the total. --keep leaves the files of the last size in DIR (one per extension)
// for a closer look.
//
// Generated problems: m rows and n = 2m columns, about five entries per
// column, most of them in rows near the column's own block (a staircase, as
// in multi-period and network models) and one in five in a row anywhere;
// with --scatter every entry is in a row anywhere, the worst case for the
// name lookups' memory traffic; rows are balance, capacity, demand and supply rows (names such as
// "BAL01F3" or "CAP0ZZ1"), columns flows, inventories and purchases
// ("FLO01A2", "INV00K7"), every name at most 8 characters so that the fixed
// MPS form can carry it. Bounds mix [0, inf), [0, u], free and fixed
// variables; rows are equalities and one-sided rows (no ranges, which the
// LP writer refuses); a tenth of the columns are integer.
//
// --only EXT,EXT,... restricts the run to the formats of those extensions
// (e.g. --only mps,lp); --repeat K reads each file K times and reports the
// fastest read and write, which steadies the rates on a busy machine.
//
// Usage: bench_fileio [--dir DIR] [--keep] [--scatter] [--netlib DIR] [--only EXTS]
//                     [--repeat K] [NNZ ...]
//        (default sizes 1000 10000 100000 1000000, DIR /tmp)
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "zolma.h"

namespace {

double now()
{
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// The processor time of the calling thread: on a busy machine it moves far
// less than the wall clock.
double cpunow()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

std::string base36(uint32_t v, int width)
{
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string s(width, '0');
  for (int k = width - 1; k >= 0; --k) {
    s[k] = digits[v % 36];
    v /= 36;
  }
  return s;
}

#define CHECK(call)                                                               \
  do {                                                                            \
    const ZLMrescodee rc_ = (call);                                               \
    if (rc_ != ZLM_RES_OK) {                                                      \
      std::fprintf(stderr, "%s failed with %d at line %d\n", #call, rc_, __LINE__); \
      std::exit(1);                                                               \
    }                                                                             \
  } while (0)

// A linear problem with about nnz nonzeros, built column by column.
void generate(ZLMtask_t task, int64_t nnz, bool scatter)
{
  const auto m = static_cast<int32_t>(std::max<int64_t>(nnz / 10, 10));
  const int32_t n = 2 * m;
  uint32_t s = 12345u + static_cast<uint32_t>(nnz);
  auto next = [&s]() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  };
  static const char *const rowkinds[] = {"BAL", "CAP", "DEM", "SUP"};
  static const char *const colkinds[] = {"FLO", "INV", "BUY"};
  CHECK(ZLM_appendcons(task, m));
  CHECK(ZLM_appendvars(task, n));
  for (int32_t i = 0; i < m; ++i) {
    const std::string name = std::string(rowkinds[i % 4]) + base36(static_cast<uint32_t>(i), 4);
    CHECK(ZLM_putconname(task, i, name.c_str()));
    const double b = 1.0 + next() % 100;
    switch (i % 4) {
    case 0: CHECK(ZLM_putconbound(task, i, ZLM_BK_FX, b, b)); break;
    case 1: CHECK(ZLM_putconbound(task, i, ZLM_BK_UP, -1e30, b)); break;
    case 2: CHECK(ZLM_putconbound(task, i, ZLM_BK_LO, b, 1e30)); break;
    default: CHECK(ZLM_putconbound(task, i, ZLM_BK_LO, -b, 1e30)); break;
    }
  }
  std::vector<int32_t> sub;
  std::vector<double> val;
  for (int32_t j = 0; j < n; ++j) {
    const std::string name = std::string(colkinds[j % 3]) + base36(static_cast<uint32_t>(j), 4);
    CHECK(ZLM_putvarname(task, j, name.c_str()));
    sub.clear();
    val.clear();
    const int count = 3 + static_cast<int>(next() % 5);
    for (int c = 0; c < count; ++c) {
      // Mostly rows near the column's own block, some linking rows anywhere
      // (or every row anywhere with --scatter).
      const bool far = scatter || next() % 5 == 0;
      const auto i = static_cast<int32_t>(
          far ? next() % m : (j / 2 + m + static_cast<int32_t>(next() % 41) - 20) % m);
      bool dup = false;
      for (int32_t k : sub) dup = dup || k == i;
      if (dup) continue;
      sub.push_back(i);
      val.push_back((next() % 2 ? 1.0 : -1.0) * (0.25 * (1 + next() % 40)));
    }
    CHECK(ZLM_putacol(task, j, static_cast<ZLMint32t>(sub.size()), sub.data(), val.data()));
    CHECK(ZLM_putcj(task, j, 0.5 * (next() % 20)));
    switch (j % 5) {
    case 0: CHECK(ZLM_putvarbound(task, j, ZLM_BK_RA, 0.0, 10.0 + next() % 90)); break;
    case 1: CHECK(ZLM_putvarbound(task, j, ZLM_BK_FR, -1e30, 1e30)); break;
    case 2: CHECK(ZLM_putvarbound(task, j, ZLM_BK_FX, 2.0, 2.0)); break;
    default: CHECK(ZLM_putvarbound(task, j, ZLM_BK_LO, 0.0, 1e30)); break;
    }
    if (j % 10 == 3) CHECK(ZLM_putvartype(task, j, ZLM_VAR_TYPE_INT));
  }
  CHECK(ZLM_putobjname(task, "COST"));
}

struct format {
  const char *label;
  const char *extension;
  int32_t mpsform;  // -1: not MPS
};

const format kFormats[] = {
    {"MPS free", "mps", ZLM_MPS_FORMAT_FREE}, {"MPS fixed", "mps", ZLM_MPS_FORMAT_STRICT},
    {"LP", "lp", -1},     {"OPF", "opf", -1},   {"PTF", "ptf", -1},
    {"CBF", "cbf", -1},   {"task", "task", -1}, {"JSON", "jtask", -1},
};

int64_t filesize(const std::string &path)
{
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

void netlib(ZLMenv_t env, const std::string &dir)
{
  DIR *d = opendir(dir.c_str());
  if (!d) {
    std::printf("netlib: cannot open %s\n", dir.c_str());
    return;
  }
  std::vector<std::string> files;
  while (dirent *e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() > 7 && name.compare(name.size() - 7, 7, ".mps.gz") == 0) files.push_back(name);
  }
  closedir(d);
  std::sort(files.begin(), files.end());
  std::printf("\n%-14s %10s %10s %10s\n", "netlib", "rows", "columns", "read s");
  double total = 0.0;
  for (const std::string &name : files) {
    ZLMtask_t task = nullptr;
    CHECK(ZLM_makeemptytask(env, &task));
    ZLM_putintparam(task, ZLM_IPAR_LOG, 0);
    ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED);
    const double t0 = now();
    const ZLMrescodee rc = ZLM_readdata(task, (dir + "/" + name).c_str());
    const double t = now() - t0;
    total += t;
    ZLMint32t m = 0, n = 0;
    ZLM_getnumcon(task, &m);
    ZLM_getnumvar(task, &n);
    std::printf("%-14s %10d %10d %10.4f%s\n", name.c_str(), m, n, t,
                rc == ZLM_RES_OK ? "" : "  (read failed)");
    ZLM_deletetask(&task);
  }
  std::printf("%-14s %10s %10s %10.4f  (%zu files)\n", "total", "", "", total, files.size());
}

}  // namespace

int main(int argc, char **argv)
{
  std::string dir = "/tmp", netlibdir;
  std::string only;
  bool keep = false, scatter = false;
  int repeat = 1;
  std::vector<int64_t> sizes;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--dir") == 0 && k + 1 < argc) {
      dir = argv[++k];
    } else if (std::strcmp(argv[k], "--scatter") == 0) {
      scatter = true;
    } else if (std::strcmp(argv[k], "--keep") == 0) {
      keep = true;
    } else if (std::strcmp(argv[k], "--netlib") == 0 && k + 1 < argc) {
      netlibdir = argv[++k];
    } else if (std::strcmp(argv[k], "--only") == 0 && k + 1 < argc) {
      only = std::string(",") + argv[++k] + ",";
    } else if (std::strcmp(argv[k], "--repeat") == 0 && k + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++k]));
    } else if (argv[k][0] == '-' || std::atoll(argv[k]) <= 0) {
      std::fprintf(stderr,
                   "usage: bench_fileio [--dir DIR] [--keep] [--scatter] [--netlib DIR] "
                   "[--only EXT,...] [--repeat K] [NNZ ...]\n");
      return 2;
    } else {
      sizes.push_back(std::atoll(argv[k]));
    }
  }
  if (sizes.empty()) sizes = {1000, 10000, 100000, 1000000};

  ZLMenv_t env = nullptr;
  CHECK(ZLM_makeenv(&env, nullptr));
  const std::string stem = dir + "/zolma_bench_fileio_" + std::to_string(getpid());
  constexpr size_t numformats = sizeof kFormats / sizeof kFormats[0];
  std::vector<std::vector<double>> perentry(numformats);

  std::printf("%-10s %9s %11s %9s %9s %10s %9s %9s %9s %9s\n", "format", "nonzeros", "bytes",
              "write s", "read s", "read ns/nz", "read MB/s", "wcpu s", "rcpu s", "rcpu MB/s");
  for (int64_t target : sizes) {
    ZLMtask_t task = nullptr;
    CHECK(ZLM_makeemptytask(env, &task));
    CHECK(ZLM_putintparam(task, ZLM_IPAR_LOG, 0));
    generate(task, target, scatter);
    ZLMint64t nnz = 0;
    CHECK(ZLM_getnumanz64(task, &nnz));
    for (size_t f = 0; f < numformats; ++f) {
      const format &fm = kFormats[f];
      if (!only.empty() && only.find(std::string(",") + fm.extension + ",") == std::string::npos)
        continue;
      const std::string path = stem + "." + fm.extension;
      if (fm.mpsform >= 0) CHECK(ZLM_putintparam(task, ZLM_IPAR_WRITE_MPS_FORMAT, fm.mpsform));
      double t0 = 0.0, c0 = 0.0, write = 0.0, writecpu = 0.0;
      ZLMrescodee wrc = ZLM_RES_OK;
      for (int rep = 0; rep < repeat && wrc == ZLM_RES_OK; ++rep) {
        t0 = now();
        c0 = cpunow();
        wrc = ZLM_writedata(task, path.c_str());
        const double t = now() - t0, c = cpunow() - c0;
        write = rep == 0 ? t : std::min(write, t);
        writecpu = rep == 0 ? c : std::min(writecpu, c);
      }
      if (wrc != ZLM_RES_OK) {
        std::printf("%-10s %9lld  write failed with %d\n", fm.label, static_cast<long long>(nnz),
                    wrc);
        continue;
      }
      const int64_t bytes = filesize(path);
      ZLMtask_t back = nullptr;
      ZLMrescodee rrc = ZLM_RES_OK;
      double read = 0.0, readcpu = 0.0;
      for (int rep = 0; rep < repeat && rrc == ZLM_RES_OK; ++rep) {
        if (back) ZLM_deletetask(&back);
        CHECK(ZLM_makeemptytask(env, &back));
        CHECK(ZLM_putintparam(back, ZLM_IPAR_LOG, 0));
        if (fm.mpsform >= 0) CHECK(ZLM_putintparam(back, ZLM_IPAR_READ_MPS_FORMAT, fm.mpsform));
        t0 = now();
        c0 = cpunow();
        rrc = ZLM_readdata(back, path.c_str());
        const double t = now() - t0, c = cpunow() - c0;
        read = rep == 0 ? t : std::min(read, t);
        readcpu = rep == 0 ? c : std::min(readcpu, c);
      }
      // CBF states every row as an affine conic constraint: its nonzeros come
      // back in F, with one more per bound the CBF variables cannot carry.
      ZLMint64t backnnz = 0, fnnz = 0;
      ZLM_getnumanz64(back, &backnnz);
      ZLM_getaccfnumnz(back, &fnnz);
      backnnz += fnnz;
      ZLM_deletetask(&back);
      if (!keep) std::remove(path.c_str());
      const bool cbf = std::strcmp(fm.extension, "cbf") == 0;
      if (rrc != ZLM_RES_OK || (cbf ? backnnz < nnz : backnnz != nnz)) {
        std::printf("%-10s %9lld  read failed with %d (%lld nonzeros back)\n", fm.label,
                    static_cast<long long>(nnz), rrc, static_cast<long long>(backnnz));
        continue;
      }
      const double ns = 1e9 * read / static_cast<double>(nnz);
      perentry[f].push_back(ns);
      std::printf("%-10s %9lld %11lld %9.4f %9.4f %10.1f %9.1f %9.4f %9.4f %9.1f\n", fm.label,
                  static_cast<long long>(nnz), static_cast<long long>(bytes), write, read, ns,
                  static_cast<double>(bytes) / 1e6 / read, writecpu, readcpu,
                  static_cast<double>(bytes) / 1e6 / readcpu);
      std::fflush(stdout);
    }
    ZLM_deletetask(&task);
  }

  std::printf("\n%-10s %22s\n", "format", "read ns/nz largest/smallest");
  for (size_t f = 0; f < numformats; ++f)
    if (perentry[f].size() >= 2)
      std::printf("%-10s %22.2f\n", kFormats[f].label, perentry[f].back() / perentry[f].front());

  if (!netlibdir.empty()) netlib(env, netlibdir);
  if (!keep) std::remove((stem + ".mps").c_str());
  ZLM_deleteenv(&env);
  return 0;
}
