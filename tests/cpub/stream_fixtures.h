// Small streams for the stream-layer tests: a memory source that delivers in
// pieces and can fail, and a memory sink that can take short pieces and fail.
#ifndef ZOLMA_TESTS_CPUB_STREAM_FIXTURES_H
#define ZOLMA_TESTS_CPUB_STREAM_FIXTURES_H

#include "cpub/gio.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace streamtest {

// One system environment for a test.
class Env {
public:
  Env() : env_(sysenv_create(0, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr)) {}
  ~Env() { sysenv_destroy(&env_); }
  operator sysenvt *() const { return env_; }

private:
  sysenvt *env_;
};

// Delivers `data` in pieces of at most `piece` bytes (0: as much as asked).
// With fail_at set, the read that would pass that offset raises instead.
class MemSource : public ZLM::IO::AbstractReader {
public:
  MemSource(sysenvt *env, std::string data, uint64_t piece = 0,
            uint64_t fail_at = UINT64_MAX)
      : AbstractReader(env), data_(std::move(data)), piece_(piece), fail_at_(fail_at)
  {
  }
  void release() override {}
  std::vector<uint64_t> asks;  // n of every read_some call
  uint64_t offset = 0;

protected:
  uint64_t read_some(void *buffer, uint64_t n) override
  {
    asks.push_back(n);
    uint64_t take = std::min<uint64_t>(n, data_.size() - offset);
    if (piece_) take = std::min(take, piece_);
    if (take > 0 && offset + take > fail_at_) throw std::runtime_error("source failed");
    std::copy_n(data_.data() + offset, take, static_cast<char *>(buffer));
    offset += take;
    return take;
  }

private:
  std::string data_;
  uint64_t piece_;
  uint64_t fail_at_;
};

// Collects what it is given. Takes at most `piece` bytes per call (0: all);
// once `limit` bytes are taken it takes nothing (the writer fails) or, with
// `raise` set, raises.
class MemSink : public ZLM::IO::AbstractWriter {
public:
  explicit MemSink(sysenvt *env, uint64_t piece = 0, uint64_t limit = UINT64_MAX,
                   bool raise = false)
      : AbstractWriter(env), piece_(piece), limit_(limit), raise_(raise)
  {
  }
  void release() override {}
  std::string data;
  std::vector<uint64_t> writes;  // bytes taken by every write_some call
  int flushes = 0;
  int closes = 0;

protected:
  uint64_t write_some(const void *p, uint64_t n) override
  {
    uint64_t take = std::min<uint64_t>(n, limit_ - data.size());
    if (piece_) take = std::min(take, piece_);
    if (take == 0 && raise_) throw std::runtime_error("sink failed");
    data.append(static_cast<const char *>(p), take);
    writes.push_back(take);
    return take;
  }
  void do_flush() override { ++flushes; }
  void do_close() override { ++closes; }

private:
  uint64_t piece_;
  uint64_t limit_;
  bool raise_;
};

inline std::string pattern(size_t n, unsigned seed = 1)
{
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 12345u;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    s[i] = static_cast<char>(x >> 24);
  }
  return s;
}

// Text-like data that compresses well.
inline std::string words(size_t n)
{
  static const char *w[] = {"simplex ", "cone ", "barrier ", "dual ", "primal\n", "bound "};
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) s += w[(i * 7 + i / 3) % 6];
  s.resize(n);
  return s;
}

// A directory for temporary files of one test program.
inline std::string tmpdir()
{
  const char *dir = std::getenv("ZOLMA_TEST_TMP");
  if (dir && *dir) return dir;
  static std::string made;
  if (made.empty()) {
    char tmpl[] = "/tmp/zolma_streams_XXXXXX";
    made = mkdtemp(tmpl);
  }
  return made;
}

}  // namespace streamtest

#endif
