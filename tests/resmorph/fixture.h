// Test helpers of the converter: binary solution archives built byte by
// byte from named entries, a sample file with every kind of section, an
// in-memory Reader, compression round trips and a runner for the built
// program.
#ifndef ZOLMA_TESTS_RESMORPH_FIXTURE_H
#define ZOLMA_TESTS_RESMORPH_FIXTURE_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "resmorph/convstream.h"

namespace resmorph_test {

// Length prefix of an array item of `size` bytes, in its shortest form.
inline std::string size_prefix(uint64_t size)
{
  int extra = 0;
  while ((size >> (8 * extra)) > 31) ++extra;
  std::string p(1, static_cast<char>((extra << 5) | (size >> (8 * extra))));
  for (int k = extra - 1; k >= 0; --k) p += static_cast<char>((size >> (8 * k)) & 0xFF);
  return p;
}

template <class T>
std::string scalar(T v)
{
  std::string s(sizeof(T), '\0');
  std::memcpy(s.data(), &v, sizeof(T));
  return s;
}

template <class T>
std::string array(const std::vector<T> &v)
{
  std::string data(v.size() * sizeof(T), '\0');
  if (!v.empty()) std::memcpy(data.data(), v.data(), data.size());
  return size_prefix(data.size()) + data;
}

inline std::string text(std::string_view s) { return size_prefix(s.size()) + std::string(s); }

// The same bytes in the chunked form, cut at the given chunk lengths.
inline std::string chunked(std::string_view data, const std::vector<size_t> &chunks)
{
  std::string s(1, static_cast<char>(0xE0));
  size_t pos = 0;
  for (size_t len : chunks) {
    s += static_cast<char>(len >> 8);
    s += static_cast<char>(len & 0xFF);
    s += data.substr(pos, len);
    pos += len;
  }
  return s + std::string(2, '\0');
}

inline std::string names(const std::vector<std::string> &list)
{
  std::vector<uint32_t> lengths;
  std::string all;
  for (const std::string &n : list) {
    lengths.push_back(static_cast<uint32_t>(n.size()));
    all += n;
  }
  return array(lengths) + text(all);
}

inline const double inf = std::numeric_limits<double>::infinity();

struct Entry {
  std::string name, sig, data;
};

// An archive as a list of entries, so that a test can damage one.
struct Archive {
  std::vector<Entry> entries;

  Archive &add(std::string name, std::string sig, std::string data)
  {
    entries.push_back({std::move(name), std::move(sig), std::move(data)});
    return *this;
  }
  Entry &at(std::string_view name)
  {
    for (Entry &e : entries)
      if (e.name == name) return e;
    throw std::logic_error("no entry " + std::string(name));
  }
  void remove(std::string_view name) { entries.erase(entries.begin() + index(name)); }
  size_t index(std::string_view name) const
  {
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].name == name) return i;
    throw std::logic_error("no entry " + std::string(name));
  }
  std::string bytes() const
  {
    std::string s = "ZLMB";
    for (const Entry &e : entries) {
      s += static_cast<char>(e.name.size());
      s += e.name;
      s += static_cast<char>(e.sig.size());
      s += e.sig + e.data;
    }
    return s + std::string(2, '\0');
  }
};

// The head of a file with the given counts, as the library writes it.
inline Archive head(uint32_t n, uint32_t p, uint32_t m, uint32_t k, uint64_t a)
{
  Archive ar;
  ar.add("ZLMSOLN", "[B", text("Written by ZOLMA 12.0.2\n"));
  ar.add("version", "III", scalar(uint32_t{10}) + scalar(uint32_t{2}) + scalar(uint32_t{0}));
  ar.add("numvar", "I", scalar(n)).add("numbarvar", "I", scalar(p));
  ar.add("numcon", "I", scalar(m)).add("numcone", "I", scalar(k));
  ar.add("numacc", "L", scalar(a));
  return ar;
}

// Names, problem and objective names and information items.
inline void tail(Archive &ar, std::vector<std::vector<std::string>> item_names)
{
  const char *kinds[5] = {"name/var", "name/barvar", "name/con", "name/cone", "name/acc"};
  for (int i = 0; i < 5; ++i) ar.add(kinds[i], "[I[B", names(item_names[i]));
  ar.add("name/problem", "[B", text("prob")).add("name/objective", "[B", text("obj"));
  ar.add("inf/f64", "[B[B[d",
         array(std::vector<uint8_t>{7, 3}) + text("BI_TIMEOBJ") + array(std::vector<double>{0.5, 1e16}));
  ar.add("inf/i32", "[B[B[i",
         array(std::vector<uint8_t>{4}) + text("ITER") + array(std::vector<int32_t>{7}));
  ar.add("inf/i64", "[B[B[l",
         array(std::vector<uint8_t>{3}) + text("NNZ") + array(std::vector<int64_t>{int64_t{1} << 40}));
}

// Two variables, one matrix variable of dimension 2, one constraint, one
// cone, one affine conic constraint of dimension 2; a complete interior
// solution and a basic one with only status keys and primal values.
inline Archive sample()
{
  Archive ar = head(2, 1, 1, 1, 1);
  ar.add("barvar/pattern", "[L", array(std::vector<uint64_t>{3}));
  ar.add("acc/pattern", "[L", array(std::vector<uint64_t>{2}));
  ar.add("sol/interior", "[B[B", text("PRIM_AND_DUAL_FEAS") + text("OPTIMAL"));
  ar.add("sol/interior/pobj", "d", scalar(1.5)).add("sol/interior/dobj", "d", scalar(1.25));
  ar.add("sol/interior/var/sta", "[B", text("bl"));
  ar.add("sol/interior/var/primal", "[d", array(std::vector<double>{1, 0.1}));
  ar.add("sol/interior/var/dual", "[d[d[d",
         array(std::vector<double>{0, 2}) + array(std::vector<double>{0, 0}) +
             array(std::vector<double>{0.5, -0.5}));
  ar.add("sol/interior/barvar/primal", "[d", array(std::vector<double>{1, 2, 3}));
  ar.add("sol/interior/barvar/dual", "[d", array(std::vector<double>{4, 5, 6}));
  ar.add("sol/interior/con/sta", "[B", text("u"));
  ar.add("sol/interior/con/primal", "[d", array(std::vector<double>{3}));
  ar.add("sol/interior/con/dual", "[d[d[d",
         array(std::vector<double>{-1}) + array(std::vector<double>{0}) +
             array(std::vector<double>{1}));
  ar.add("sol/interior/cone/sta", "[B", text("?"));
  ar.add("sol/interior/acc/dual", "[d", array(std::vector<double>{0.25, 1e-5}));
  ar.add("sol/basic", "[B[B", text("PRIM_FEAS") + text("PRIM_FEAS"));
  ar.add("sol/basic/var/sta", "[B", text("x*"));
  ar.add("sol/basic/var/primal", "[d", array(std::vector<double>{inf, -inf}));
  tail(ar, {{"x", ""}, {""}, {"c\"1"}, {"k"}, {"a"}});
  return ar;
}

// Reader over bytes in memory; `piece` bounds every read (0: no bound).
class StringReader : public resmorph::Reader {
public:
  explicit StringReader(std::string data, size_t piece = 0) : data_(std::move(data)), piece_(piece)
  {
  }
  size_t read(void *buf, size_t n) override
  {
    ++reads;
    if (piece_ > 0) n = std::min(n, piece_);
    n = std::min(n, data_.size() - pos);
    std::memcpy(buf, data_.data() + pos, n);
    pos += n;
    return n;
  }
  int get() override { return pos < data_.size() ? static_cast<unsigned char>(data_[pos++]) : -1; }

  size_t pos = 0;
  size_t reads = 0;

private:
  std::string data_;
  size_t piece_;
};

std::string zstd_compress(std::string_view data);
// Decompresses a whole zstd input; throws std::runtime_error when it is not
// one complete frame.
std::string zstd_decompress(std::string_view data);
std::string gzip_compress(std::string_view data);
// Decompresses one gzip member; throws std::runtime_error when it is
// incomplete or damaged.
std::string gunzip(std::string_view data);

// A fresh directory under the tests' temporary directory.
std::string make_temp_dir();
std::string read_file(const std::string &path);
void write_file(const std::string &path, std::string_view data);
bool file_exists(const std::string &path);

struct RunResult {
  int status;  // exit status, or -1 when the program did not exit normally
  std::string out, err;
};

// Runs the built program with the arguments, standard input from a file
// holding `input`, standard output to `stdout_path` when given, in the
// working directory `cwd` when given.
RunResult run_resmorph(const std::vector<std::string> &args, std::string_view input = {},
                       const std::string &stdout_path = {}, const std::string &cwd = {});

}  // namespace resmorph_test

#endif
