// Writes the seed inputs of the fuzz targets: every problem file given on
// the command line (any format the library reads, compressed or not) is
// read and written in each text and binary format into the folder of the
// target that reads it; a small solved problem gives the seeds of the
// solution and parameter readers, and a few messages and requests those of
// the worker's and the server's streams.
//
//   fuzz_seeds OUTDIR FILE...
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzzread.h"

namespace fs = std::filesystem;

namespace {

// Outputs larger than this are removed: small seeds mutate faster.
constexpr uintmax_t MAX_SEED_BYTES = 256 * 1024;

void keep(const fs::path &file)
{
  std::error_code ec;
  const uintmax_t n = fs::file_size(file, ec);
  if (ec || n == 0 || n > MAX_SEED_BYTES) fs::remove(file, ec);
}

void write(ZLMtask_t task, const fs::path &out, const char *target, const std::string &stem,
           const char *extension)
{
  const fs::path dir = out / target;
  fs::create_directories(dir);
  const fs::path file = dir / (stem + extension);
  if (ZLM_writedata(task, file.c_str()) != ZLM_RES_OK) {
    std::error_code ec;
    fs::remove(file, ec);
    return;
  }
  keep(file);
}

void problemseeds(const fs::path &out, const char *input)
{
  fuzzread::reset();
  ZLMtask_t task = fuzzread::task();
  if (ZLM_readdata(task, input) != ZLM_RES_OK) {
    std::fprintf(stderr, "fuzz_seeds: %s not read\n", input);
    return;
  }
  std::string stem = fs::path(input).filename().string();
  stem = stem.substr(0, stem.find('.'));
  write(task, out, "mps_fixed", stem, ".mps");
  write(task, out, "mps_free", stem, ".mps");
  write(task, out, "lp", stem, ".lp");
  write(task, out, "opf", stem, ".opf");
  write(task, out, "ptf", stem, ".ptf");
  write(task, out, "cbf", stem, ".cbf");
  write(task, out, "task", stem, ".task");
  write(task, out, "json", stem, ".jtask");
  const fs::path binary = out / "binary";
  fs::create_directories(binary);
  const fs::path b = binary / (stem + ".b");
  if (ZLM_writeb(task, b.c_str(), ZLM_COMPRESS_NONE) == ZLM_RES_OK) keep(b);
}

void solutionseeds(const fs::path &out)
{
  fuzzread::smallproblem();
  ZLMtask_t task = fuzzread::task();
  for (int32_t j = 0; j < 3; ++j) {
    ZLM_putvarbound(task, j, ZLM_BK_RA, 0.0, 4.0);
    ZLM_putcj(task, j, j == 1 ? -2.0 : -1.0);
  }
  ZLM_putconbound(task, 0, ZLM_BK_UP, -1e30, 3.0);
  ZLM_putconbound(task, 1, ZLM_BK_RA, 1.0, 5.0);
  ZLMrescodee trm;
  if (ZLM_optimizetrm(task, &trm) != ZLM_RES_OK) std::fprintf(stderr, "fuzz_seeds: not solved\n");
  for (const char *dir : {"solution", "bsolution", "param"}) fs::create_directories(out / dir);
  ZLM_writesolution(task, ZLM_SOL_ITR, (out / "solution" / "small.sol").c_str());
  ZLM_writesolution(task, ZLM_SOL_BAS, (out / "solution" / "small.bas").c_str());
  ZLM_writebsolution(task, (out / "bsolution" / "small.bsol").c_str(), ZLM_COMPRESS_NONE);
  ZLM_writeparamfile(task, (out / "param" / "all.par").c_str());
}

void writebytes(const fs::path &file, const std::string &bytes)
{
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// A message cut into frames of at most `payload` bytes, the last one marked.
std::string framed(const std::string &message, size_t payload)
{
  std::string out;
  size_t at = 0;
  do {
    const size_t n = std::min(payload, message.size() - at);
    const bool last = at + n == message.size();
    out += static_cast<char>((last ? 0x80 : 0) | (n >> 8));
    out += static_cast<char>(n & 0xFF);
    out.append(message, at, n);
    at += n;
  } while (at < message.size());
  return out;
}

void streamseeds(const fs::path &out)
{
  const std::string start = "start\nstream:LOG\ncallback:STATS\n\n";
  const std::string update = "update\ncontent-type:application/x-zolma-b\n\nZOLMA-B body";
  for (const char *target : {"pipe", "msgio"}) {
    writebytes(out / target / "messages", framed(start, 32767) + framed(update, 7) + framed("end\n\n", 32767));
    writebytes(out / target / "stop", framed("stop\n\n", 32767));
  }
  const fs::path http = out / "http";
  writebytes(http / "get", "GET /api/solve?x=1&y=%41+b HTTP/1.1\r\nHost: a\r\n\r\n");
  writebytes(http / "post",
             "POST /api/submit HTTP/1.1\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\nhello"
             "GET http://h/x HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
  writebytes(http / "chunked",
             "POST /t HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
             "4;ext=1\r\nabcd\r\n0\r\nTrailer: v\r\n\r\nOPTIONS * HTTP/1.1\r\n\r\n");
}

}  // namespace

int main(int argc, char **argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_seeds OUTDIR FILE...\n");
    return 2;
  }
  const fs::path out = argv[1];
  fs::create_directories(out);
  for (int i = 2; i < argc; ++i) problemseeds(out, argv[i]);
  solutionseeds(out);
  streamseeds(out);
  return 0;
}
