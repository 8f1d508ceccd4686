// Strict single-pass reader of binary solution archives.
//
// Archive layer: "ZLMB", then entries of a 1-byte name length, the name, a
// 1-byte signature length, the signature and the items in signature order;
// two zero bytes end the archive. A scalar item is its raw little-endian
// bytes; an array item is a byte-size prefix (first byte F: 0xE0 starts a
// chunked body of 2-byte big-endian chunk lengths ended by 0, otherwise
// F >> 5 more bytes follow and F & 0x1F is the size's top part) and then the
// bytes. Single bytes are taken as their low 8 bits, so the end of the input
// reads as 0xFF, and a file that ends early fails the next section test. An
// item that ends early raises FormatError("Unexpected end of input"):
// elements are only ever made from bytes that were read.
#include "resmorph/solfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <fmt/core.h>

namespace resmorph {

Solution::Solution()
    : pobj(std::numeric_limits<double>::quiet_NaN()),
      dobj(std::numeric_limits<double>::quiet_NaN())
{
}

FormatError::FormatError(std::string msg, const char *where, uint32_t at)
    : message(std::move(msg)), source(where), line(at)
{
  fmt::print(stderr, "{}:{}:{}\n", source, line, message);
  std::fflush(stderr);
}

namespace {

// Size prefix of an array item.
struct ArrayHead {
  uint64_t size;  // bytes; unused when chunked
  bool chunked;
};

class ArchiveReader {
public:
  explicit ArchiveReader(Reader &src) : src_(src) {}

  // Reads the next entry's name and signature.
  void read_item_header()
  {
    name_len_ = byte();
    fill(header_, name_len_);
    sig_len_ = byte();
    fill(header_ + name_len_, sig_len_);
  }

  std::string_view name() const { return {header_, name_len_}; }
  std::string_view sig() const { return {header_ + name_len_, sig_len_}; }
  bool name_is(std::string_view s) const { return name() == s; }
  // Whether the current name is prefix followed by suffix.
  bool name_is(std::string_view prefix, std::string_view suffix) const
  {
    const std::string_view n = name();
    return n.size() == prefix.size() + suffix.size() && n.starts_with(prefix) &&
           n.ends_with(suffix);
  }

  // Exactly sizeof(T) bytes, little-endian, into dst.
  template <class T>
  void scalar(T &dst)
  {
    unsigned char bytes[sizeof(T)];
    if (src_.read(bytes, sizeof(T)) != sizeof(T)) throw FormatError("Unexpected end of input");
    std::memcpy(&dst, bytes, sizeof(T));
  }

  // One array item of bytes appended to a string.
  void read_byte_string(std::string &dst) { array(dst, -1); }

  // Appends one array item's elements to dst, reserving first for at most
  // `hint` elements (a negative hint reserves nothing). Trailing bytes that
  // do not fill an element are dropped.
  template <class V>
  void array(V &dst, int64_t hint)
  {
    using T = typename V::value_type;
    const ArrayHead head = array_head();
    if (hint > 0) {
      uint64_t n = static_cast<uint64_t>(hint);
      if (!head.chunked) n = std::min<uint64_t>(n, head.size / sizeof(T));
      dst.reserve(dst.size() + n);
    }
    unsigned char carry[sizeof(T)];
    size_t have = 0;
    array_body(head, [&](const unsigned char *p, size_t n) {
      if (have > 0) {
        const size_t k = std::min(sizeof(T) - have, n);
        std::memcpy(carry + have, p, k);
        have += k;
        p += k;
        n -= k;
        if (have < sizeof(T)) return;
        T v;
        std::memcpy(&v, carry, sizeof(T));
        dst.push_back(v);
        have = 0;
      }
      const size_t whole = n / sizeof(T);
      if (whole > 0) {
        const size_t old = dst.size();
        dst.resize(old + whole);
        std::memcpy(dst.data() + old, p, whole * sizeof(T));
      }
      have = n - whole * sizeof(T);
      std::memcpy(carry, p + whole * sizeof(T), have);
    });
  }

private:
  int byte() { return src_.get() & 0xFF; }

  // Reads n header bytes; bytes missing at the end of the input are zero,
  // which no expected name or signature contains.
  void fill(char *dst, size_t n)
  {
    const size_t got = src_.read(dst, n);
    std::memset(dst + got, 0, n - got);
  }

  ArrayHead array_head()
  {
    const int f = byte();
    if (f == 0xE0) return {0, true};
    uint64_t size = static_cast<uint64_t>(f & 0x1F);
    for (int k = f >> 5; k > 0; --k) size = (size << 8) | static_cast<uint64_t>(byte());
    return {size, false};
  }

  // Hands the item's bytes to take in pieces of at most 4096 bytes.
  template <class Take>
  void array_body(const ArrayHead &head, Take &&take)
  {
    if (!head.chunked) return pieces(head.size, take);
    for (;;) {
      const int hi = byte();
      const uint64_t len = (static_cast<uint64_t>(hi) << 8) | static_cast<uint64_t>(byte());
      if (len == 0) return;
      pieces(len, take);
    }
  }

  template <class Take>
  void pieces(uint64_t n, Take &take)
  {
    while (n > 0) {
      const size_t k = static_cast<size_t>(std::min<uint64_t>(n, sizeof data_));
      if (src_.read(data_, k) != k) throw FormatError("Unexpected end of input");
      take(data_, k);
      n -= k;
    }
  }

  Reader &src_;
  char header_[512];
  size_t name_len_ = 0;
  size_t sig_len_ = 0;
  unsigned char data_[4096];
};

// Sum of pattern entries; a sum beyond 64 bits is a malformed pattern.
uint64_t pattern_total(const std::vector<uint64_t> &pattern, const char *section)
{
  uint64_t total = 0;
  for (uint64_t p : pattern)
    if (__builtin_add_overflow(total, p, &total))
      throw FormatError(fmt::format("Pattern entries overflow in '{}'", section));
  return total;
}

template <class V>
bool has_count(const V &v, int64_t count)
{
  return static_cast<int64_t>(v.size()) == count && count >= 0;
}

template <class V>
void check_count(const V &v, int64_t count, std::string_view prefix, std::string_view what)
{
  if (!has_count(v, count)) throw InconsistentSolution{fmt::format("{}{}", prefix, what)};
}

template <class V>
void check_total(const V &v, uint64_t total, std::string_view prefix, std::string_view what)
{
  if (v.size() != total) throw InconsistentSolution{fmt::format("{}{}", prefix, what)};
}

struct Totals {
  uint64_t barvar = 0;  // matrix entries over all matrix variables
  uint64_t acc = 0;     // dual values over all affine conic constraints
};

void read_head(ArchiveReader &ar, SolutionFile &sf)
{
  auto expect = [&](std::string_view name, std::string_view sig) {
    ar.read_item_header();
    if (!ar.name_is(name) || ar.sig() != sig)
      throw FormatError(fmt::format("Expected section '{}'", name));
  };
  expect("ZLMSOLN", "[B");
  std::string banner;
  ar.read_byte_string(banner);
  expect("version", "III");
  ar.scalar(sf.version);
  expect("numvar", "I");
  ar.scalar(sf.numvar);
  expect("numbarvar", "I");
  ar.scalar(sf.numbarvar);
  expect("numcon", "I");
  ar.scalar(sf.numcon);
  expect("numcone", "I");
  ar.scalar(sf.numcone);
  expect("numacc", "L");
  ar.scalar(sf.numacc);
}

Totals read_patterns(ArchiveReader &ar, SolutionFile &sf)
{
  Totals totals;
  ar.read_item_header();
  if (ar.name_is("barvar/pattern")) {
    if (ar.sig() != "[L") throw FormatError("Invalid format in 'sol/xxx/barvar/pattern'");
    ar.array(sf.barvar_pattern, sf.numbarvar);
    totals.barvar = pattern_total(sf.barvar_pattern, "barvar/pattern");
    ar.read_item_header();
  }
  if (ar.name_is("acc/pattern")) {
    if (ar.sig() != "[L") throw FormatError("Expected section 'sol/xxx/acc/pattern'");
    ar.array(sf.acc_pattern, sf.numacc);
    totals.acc = pattern_total(sf.acc_pattern, "acc/pattern");
    ar.read_item_header();
  }
  return totals;
}

// The entries of one solution, after its status entry; P is its section
// name. Leaves the first entry after the solution current.
void read_solution(ArchiveReader &ar, const SolutionFile &sf, const Totals &totals,
                   std::string_view P, Solution &s)
{
  if (ar.name_is(P, "/pobj")) {
    if (ar.sig() != "d") throw FormatError("Invalid section 'sol/xxx/pobj'");
    ar.scalar(s.pobj);
    ar.read_item_header();
  }
  if (ar.name_is(P, "/dobj")) {
    if (ar.sig() != "d") throw FormatError("Invalid section 'sol/xxx/dobj'");
    ar.scalar(s.dobj);
    ar.read_item_header();
  }
  if (!ar.name_is(P, "/var/sta") || ar.sig() != "[B")
    throw FormatError("Expected section 'sol/xxx/var/sta'");
  ar.array(s.skx, sf.numvar);
  check_count(s.skx, sf.numvar, P, "/var/sta");
  ar.read_item_header();

  if (ar.name_is(P, "/var/primal")) {
    if (ar.sig() != "[d") throw FormatError("Invalid format in 'sol/xxx/var/primal'");
    ar.array(s.xx, sf.numvar);
    check_count(s.xx, sf.numvar, P, "/var/primal");
    ar.read_item_header();
  }
  if (ar.name_is(P, "/var/dual")) {
    const bool three = ar.sig() == "[d[d[d";
    if (!three && ar.sig() != "[d[d") throw FormatError("Invalid format in 'sol/xxx/var/dual'");
    ar.array(s.slx, sf.numvar);
    check_count(s.slx, sf.numvar, P, "/var/primal - slx");
    ar.array(s.sux, sf.numvar);
    check_count(s.sux, static_cast<int64_t>(s.slx.size()), P, "/var/primal - sux");
    if (three) {
      ar.array(s.snx, sf.numvar);
      check_count(s.snx, sf.numvar, P, "/var/primal - snx");
    }
    ar.read_item_header();
  }
  if (ar.name_is(P, "/barvar/primal")) {
    if (ar.sig() != "[d") throw FormatError("Invalid format in 'sol/xxx/barvar/primal'");
    ar.array(s.barx, static_cast<int64_t>(std::min<uint64_t>(totals.barvar, INT64_MAX)));
    check_total(s.barx, totals.barvar, P, "/barvar/primal");
    ar.read_item_header();
  }
  if (ar.name_is(P, "/barvar/dual")) {
    if (ar.sig() != "[d") throw FormatError("Invalid format in 'sol/xxx/barvar/dual'");
    ar.array(s.bars, static_cast<int64_t>(std::min<uint64_t>(totals.barvar, INT64_MAX)));
    check_total(s.bars, totals.barvar, P, "/barvar/dual");
    ar.read_item_header();
  }
  if (ar.name_is(P, "/con/sta")) {
    if (ar.sig() != "[B") throw FormatError("Expected section 'sol/xxx/con/sta'");
    ar.array(s.skc, sf.numcon);
    check_count(s.skc, sf.numcon, P, "/con/sta");
    ar.read_item_header();
    if (ar.name_is(P, "/con/primal")) {
      if (ar.sig() != "[d") throw FormatError("Invalid format in 'sol/xxx/con/primal'");
      ar.array(s.xc, sf.numcon);
      check_count(s.xc, sf.numcon, P, "/con/primal");
      ar.read_item_header();
    }
    if (ar.name_is(P, "/con/dual")) {
      if (ar.sig() != "[d[d[d") throw FormatError("Invalid format in 'sol/xxx/con/dual'");
      ar.array(s.y, sf.numcon);
      check_count(s.y, sf.numcon, P, "/con/dual - y");
      ar.array(s.slc, sf.numcon);
      check_count(s.slc, static_cast<int64_t>(s.y.size()), P, "/con/dual - slc");
      ar.array(s.suc, sf.numcon);
      check_count(s.suc, static_cast<int64_t>(s.y.size()), P, "/con/dual - sxc");
      ar.read_item_header();
    }
  }
  if (ar.name_is(P, "/cone/sta")) {
    if (ar.sig() != "[B") throw FormatError("Expected section 'sol/xxx/con/sta'");
    ar.array(s.skn, sf.numcone);
    check_count(s.skn, sf.numcone, P, "/cone/sta");
    ar.read_item_header();
  }
  if (ar.name_is(P, "/acc/dual")) {
    if (ar.sig() != "[d") throw FormatError("Invalid format in 'sol/xxx/acc/dual'");
    ar.array(s.doty, static_cast<int64_t>(std::min<uint64_t>(totals.acc, INT64_MAX)));
    check_total(s.doty, totals.acc, P, "/acc/dual");
    ar.read_item_header();
  }
}

// The solutions, each at most once and only in the order interior, basic,
// integer. Leaves the first entry after them current.
void read_solutions(ArchiveReader &ar, SolutionFile &sf, const Totals &totals)
{
  static constexpr std::string_view sections[3] = {"sol/interior", "sol/basic",
                                                   "sol/integer"};
  size_t p = 0;
  for (;;) {
    size_t q = p;
    while (q < 3 && !ar.name_is(sections[q])) ++q;
    if (q == 3) return;
    if (ar.sig() != "[B[B") throw FormatError("Expected section 'sol/xxx'");
    Solution &s = sf.solutions.emplace_back();
    ar.read_byte_string(s.prosta);
    ar.read_byte_string(s.solsta);
    s.name = sections[q].substr(4);
    if (sf.numvar > 0) s.skx.reserve(static_cast<size_t>(sf.numvar));
    if (sf.numcon > 0) s.skc.reserve(static_cast<size_t>(sf.numcon));
    if (sf.numcone > 0) s.skn.reserve(static_cast<size_t>(sf.numcone));
    ar.read_item_header();
    read_solution(ar, sf, totals, sections[q], s);
    p = q + 1;
  }
}

// One "[I[B" name section into list. Lengths that add up to more than the
// bytes read are refused, so that every view lies inside the bytes.
void read_names(ArchiveReader &ar, std::string_view section, NameList &list)
{
  if (ar.sig() != "[I[B") throw FormatError("Expected names section to have format '[I[B'");
  std::vector<uint32_t> lengths;
  ar.array(lengths, -1);
  uint64_t total = 0;
  for (uint32_t len : lengths) total += len;
  ar.array(list.bytes, static_cast<int64_t>(std::min<uint64_t>(total, INT64_MAX)));
  if (total > list.bytes.size())
    throw FormatError(fmt::format("Name lengths exceed the names in '{}'", section));
  list.refs.reserve(lengths.size());
  size_t offset = 0;
  for (uint32_t len : lengths) {
    list.refs.push_back({list.bytes.data() + offset, len});
    offset += len;
  }
  ar.read_item_header();
}

void read_all_names(ArchiveReader &ar, SolutionFile &sf)
{
  const std::pair<std::string_view, NameList *> kinds[5] = {
      {"name/var", &sf.names_var},
      {"name/barvar", &sf.names_barvar},
      {"name/con", &sf.names_con},
      {"name/cone", &sf.names_cone},
      {"name/acc", &sf.names_acc}};
  for (const auto &[section, list] : kinds)
    if (ar.name_is(section)) read_names(ar, section, *list);

  std::string dropped;
  if (ar.name_is("name/problem")) {
    if (ar.sig() != "[B") throw FormatError("Expected problem name to have format '[B'");
    ar.array(dropped, -1);
    ar.read_item_header();
  }
  if (ar.name_is("name/objective")) {
    if (ar.sig() != "[B") throw FormatError("Expected objective name to have format '[B'");
    dropped.clear();
    ar.array(dropped, -1);
    ar.read_item_header();
  }
}

// One information-item section: name lengths, name bytes, values; then the
// views into the names.
template <class T>
void read_info(ArchiveReader &ar, std::string_view section, std::string_view sig,
               std::vector<char> &chars, std::vector<T> &values,
               std::vector<NameRef> &names)
{
  if (!ar.name_is(section) || ar.sig() != sig)
    throw FormatError(fmt::format("Expected '{}'", section));
  std::vector<unsigned char> lengths;
  ar.array(lengths, -1);
  ar.array(chars, -1);
  ar.array(values, static_cast<int64_t>(lengths.size()));
  uint64_t total = 0;
  for (unsigned char len : lengths) total += len;
  if (values.size() != lengths.size() || total > chars.size())
    throw FormatError(fmt::format("Invalid '{}' entry", section));
  ar.read_item_header();
  names.reserve(lengths.size());
  size_t offset = 0;
  for (unsigned char len : lengths) {
    names.push_back({chars.data() + offset, len});
    offset += len;
  }
}

}  // namespace

std::unique_ptr<SolutionFile> read_binary_solution(Reader &source)
{
  auto sf = std::make_unique<SolutionFile>();
  ArchiveReader ar(source);

  unsigned char magic[4] = {0, 0, 0, 0};
  const size_t got = source.read(magic, 4);
  if (got != 4 || std::memcmp(magic, "ZLMB", 4) != 0) {
    uint32_t word;
    std::memcpy(&word, magic, 4);
    fmt::print(stderr, "Got bad BOM {:08x}\n", word);
    std::fflush(stderr);
    throw IncompatibleFileError{__FILE__, static_cast<uint32_t>(__LINE__)};
  }

  read_head(ar, *sf);
  const Totals totals = read_patterns(ar, *sf);
  read_solutions(ar, *sf, totals);
  read_all_names(ar, *sf);
  read_info(ar, "inf/f64", "[B[B[d", sf->info_f64_chars, sf->info_f64, sf->info_f64_names);
  read_info(ar, "inf/i32", "[B[B[i", sf->info_i32_chars, sf->info_i32, sf->info_i32_names);
  read_info(ar, "inf/i64", "[B[B[l", sf->info_i64_chars, sf->info_i64, sf->info_i64_names);
  // The current header is the archive's end mark; nothing after it is read.
  return sf;
}

}  // namespace resmorph
