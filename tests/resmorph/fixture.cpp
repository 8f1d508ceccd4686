/*
 * Implements the test helpers: compression round trips in memory, small file utilities, and a
 * runner that starts the built program as a child process. The runner joins the file helpers
 * together: it takes a fresh temporary directory, writes the input there, ties the child's
 * standard streams to files and reads them back once the child has ended. The two decompressors
 * are strict and throw on incomplete data, so a test that compares their result also checks that
 * the stream was finished.
 */
#include "fixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <zlib.h>
#include <zstd.h>

extern char **environ;

namespace resmorph_test {

std::string zstd_compress(std::string_view data)
{
  // Sized for the worst case, so the single call cannot run out of room; the resize below cuts it
  // to the n bytes written.
  std::string out(ZSTD_compressBound(data.size()), '\0');
  const size_t n = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
  if (ZSTD_isError(n)) throw std::runtime_error("zstd compression failed");
  out.resize(n);
  return out;
}

std::string zstd_decompress(std::string_view data)
{
  ZSTD_DCtx *ctx = ZSTD_createDCtx();
  std::string out;
  std::vector<char> buf(ZSTD_DStreamOutSize());
  ZSTD_inBuffer in = {data.data(), data.size(), 0};
  // ZSTD_decompressStream returns 0 once a frame is fully decoded and flushed. Starting at 1 makes
  // input that never enters the loop count as unfinished.
  size_t r = 1;
  while (in.pos < in.size) {
    ZSTD_outBuffer o = {buf.data(), buf.size(), 0};
    r = ZSTD_decompressStream(ctx, &o, &in);
    // Leaves the loop instead of throwing, so that the context is freed first.
    if (ZSTD_isError(r)) break;
    out.append(buf.data(), o.pos);
  }
  ZSTD_freeDCtx(ctx);
  if (data.empty() || ZSTD_isError(r) || r != 0) throw std::runtime_error("not a complete zstd frame");
  return out;
}

std::string gzip_compress(std::string_view data)
{
  z_stream zs{};
  // Window bits 31 are 15 for the largest window plus 16 for a gzip header and trailer in place of
  // the zlib ones.
  deflateInit2(&zs, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  // The bound depends on the parameters set by deflateInit2, so it is asked for afterwards. With
  // that much room one Z_FINISH call completes the stream.
  std::string out(deflateBound(&zs, data.size()) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef *>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

std::string gunzip(std::string_view data)
{
  z_stream zs{};
  inflateInit2(&zs, 31);
  zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buf[16384];
  int r;
  do {
    zs.next_out = reinterpret_cast<Bytef *>(buf);
    zs.avail_out = sizeof buf;
    r = inflate(&zs, Z_NO_FLUSH);
    out.append(buf, sizeof buf - zs.avail_out);
  } while (r == Z_OK);
  inflateEnd(&zs);
  if (r != Z_STREAM_END) throw std::runtime_error("not a complete gzip member");
  return out;
}

std::string make_temp_dir()
{
  const char *base = std::getenv("ZOLMA_TEST_TMP");
  // An unset and an empty variable both select /tmp. The string must be writable because mkdtemp
  // replaces the X characters in place.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/resmorph-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

std::string read_file(const std::string &path)
{
  // A file that cannot be opened reads as an empty string, so a test for absence needs
  // file_exists.
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_file(const std::string &path, std::string_view data)
{
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

bool file_exists(const std::string &path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

RunResult run_resmorph(const std::vector<std::string> &args, std::string_view input,
                       const std::string &stdout_path, const std::string &cwd)
{
  const std::string dir = make_temp_dir();
  const std::string in_path = dir + "/stdin", out_path = dir + "/stdout",
                    err_path = dir + "/stderr";
  write_file(in_path, input);
  const std::string &out_target = stdout_path.empty() ? out_path : stdout_path;

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out_target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order they were added, so a relative stdout_path is opened from the
  // caller's directory, before the change to cwd.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  std::vector<std::string> argv_s = {RESMORPH_PROGRAM};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char *> argv;
  // The pointers refer into argv_s, which must not grow or change from here until the spawn.
  for (std::string &a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  // posix_spawn returns the error number itself.
  const int rc = posix_spawn(&pid, RESMORPH_PROGRAM, &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw std::runtime_error("cannot start resmorph");
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  RunResult r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  // A target chosen by the caller is not read back; reading /dev/full, for one, would never end.
  r.out = stdout_path.empty() ? read_file(out_path) : std::string();
  r.err = read_file(err_path);
  return r;
}

}  // namespace resmorph_test
