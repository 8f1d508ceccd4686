// Written names of the PTF writer: duplicate checks per name space on a
// hash map from names to their first insertion, then one name list per kind
// holding each item's written form (bare, quoted with escapes, and "@",
// prefix and index for empty, generic and duplicated names).
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "zolma/formats/zolmawptf.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmadjc.h"
#include "zolma/zolmanam.h"
#include "zolma/zolmatask.h"

namespace {

// ASCII ranges only, with no locale involved, so a name holding any byte above 0x7F is quoted. A
// digit may follow but not lead: "x1" stays bare, "1x" is quoted.
bool plain_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool plain_char(char c)
{
  return plain_start(c) || (c >= '0' && c <= '9') || c == '!' || c == '-' || c == '.' || c == '|';
}

bool plain(std::string_view name)
{
  if (name.empty() || !plain_start(name[0])) return false;
  for (const char c : name)
    if (!plain_char(c)) return false;
  return true;
}

void append_quoted(wptf_list<char> &pool, std::string_view name)
{
  static const char kHex[] = "0123456789abcdef";
  pool.push_back('\'');
  for (const char c : name) {
    // Where char is signed, a byte such as 0xC3 would be negative, pass the test against 0x20 and
    // index kHex out of range. As unsigned it falls through and is copied unchanged.
    const auto b = static_cast<unsigned char>(c);
    const char *escape = nullptr;
    switch (b) {
    case 0x00: escape = "\\0"; break;
    case 0x08: escape = "\\b"; break;
    case 0x09: escape = "\\t"; break;
    case 0x0A: escape = "\\n"; break;
    case 0x0D: escape = "\\r"; break;
    case '\'': escape = "\\'"; break;
    case '\\': escape = "\\\\"; break;
    default: break;
    }
    if (escape) {
      pool.insert(pool.end(), escape, escape + 2);
    } else if (b < 0x20) {
      // Two digits even for small values: byte 0x1F becomes \x1f and byte 0x01 becomes \x01.
      const char hex[4] = {'\\', 'x', kHex[b >> 4], kHex[b & 15]};
      pool.insert(pool.end(), hex, hex + 4);
    } else {
      pool.push_back(c);
    }
  }
  pool.push_back('\'');
}

}  // namespace

void wptf_name_list_append(wptf_name_list &list, std::string_view name, std::string_view prefix,
                           bool duplicate)
{
  if (plain(name))
    list.pool.insert(list.pool.end(), name.begin(), name.end());
  else if (!name.empty())
    append_quoted(list.pool, name);
  // list.size() is still this item's own zero-based index here, because its end offset is pushed
  // last. With prefix "x" and index 2, an empty name gives @x2, a duplicated a gives a@x2, and a
  // duplicated name with a blank gets the suffix after its closing quote. A bare name cannot hold
  // '@', so it never looks like a suffixed one.
  if (name.empty() || duplicate) {
    list.pool.push_back('@');
    list.pool.insert(list.pool.end(), prefix.begin(), prefix.end());
    fmt::format_to(std::back_inserter(list.pool), "{}", list.size());
  }
  list.offsets.push_back(static_cast<int64_t>(list.pool.size()));
}

// ---- Name map --------------------------------------------------------------------------------

namespace ZLM::ptf {

namespace {

// Smallest number of bits with 2^bits >= x: 128 gives 7, 129 gives 8, and anything up to 1 gives
// 0.
int64_t ceil_log2(double x)
{
  int64_t bits = 0;
  while (static_cast<double>(int64_t{1} << bits) < x) ++bits;
  return bits;
}

}  // namespace

// bits is declared before the tables, so it is already set when they are sized: 128 gives 7 bits
// and 128 chain heads. -1 ends a chain.
base_namemap::base_namemap(sysenvt *env, int64_t initial_size)
    : bits(ceil_log2(static_cast<double>(initial_size))),
      pool(sysenv_allocator<char>(env)),
      offsets(1, 0, sysenv_allocator<int64_t>(env)),
      buckets(size_t{1} << bits, -1, sysenv_allocator<int64_t>(env)),
      next(size_t{1} << bits, -1, sysenv_allocator<int64_t>(env)),
      entry_keys(size_t{1} << bits, -1, sysenv_allocator<int64_t>(env))
{
}

std::string_view base_namemap::key(int64_t k) const
{
  // The last byte of each stored key is its '\0', which the view leaves out. After "ab" and "c"
  // the offsets are 0, 3, 5, and key 1 is the single byte at 3. The view holds only until the pool
  // reallocates.
  return std::string_view(pool.data() + offsets[k],
                          static_cast<size_t>(offsets[k + 1] - offsets[k] - 1));
}

uint64_t base_namemap::bucket(std::string_view name) const
{
  // Unsigned arithmetic wraps by definition, and the int8_t cast gives the same hash whether char
  // is signed or not. With 7 bits, "a" gives (5381 + 97) * 33 = 180774, which masks to bucket 38.
  uint32_t h = 5381;
  for (const char b : name) h = (h + static_cast<uint32_t>(static_cast<int8_t>(b))) * 33u;
  return h & ((uint64_t{1} << bits) - 1);
}

// Puts key k at the head of its chain. Entries are numbered apart from keys, since an empty name
// takes a key but no entry. The caller ensures there is a free entry.
void base_namemap::link(int64_t k)
{
  const uint64_t b = bucket(key(k));
  entry_keys[linked] = k;
  next[linked] = buckets[b];
  buckets[b] = linked;
  ++linked;
}

void base_namemap::grow(int64_t new_bits)
{
  if (new_bits > 40) throw std::length_error("name map too large");
  bits = new_bits;
  buckets.assign(size_t{1} << bits, -1);
  next.assign(static_cast<size_t>(entries_per_bucket << bits), -1);
  entry_keys.assign(static_cast<size_t>(entries_per_bucket << bits), -1);
  // The mask has changed, so every non-empty key is linked afresh. Keys keep their numbers, so
  // values that namemap stores by key stay valid.
  linked = 0;
  for (int64_t k = 0; k + 1 < static_cast<int64_t>(offsets.size()); ++k)
    if (!key(k).empty()) link(k);
}

void base_namemap::reserve(int64_t total_length, int64_t count)
{
  // Returns before the logarithm of zero below.
  if (count == 0) return;
  const auto digits = static_cast<int64_t>(std::ceil(std::log10(static_cast<double>(count))));
  pool.reserve(static_cast<size_t>(total_length + count * (digits + 2)));
  offsets.reserve(static_cast<size_t>(count + 1));
  // Sizes the buckets once for all expected names: 1000 names need 10 bits, while 100 fit in the 7
  // bits of a 128-bucket map. The table never shrinks.
  const int64_t b = ceil_log2(static_cast<double>(count) / static_cast<double>(entries_per_bucket));
  if (b > bits) grow(b);
}

std::pair<bool, int64_t> base_namemap::find(std::string_view name) const
{
  // The index means something only when the flag is true.
  if (name.empty()) return {false, 0};
  for (int64_t e = buckets[bucket(name)]; e != -1; e = next[e])
    if (key(entry_keys[e]) == name) return {true, entry_keys[e]};
  return {false, 0};
}

int64_t base_namemap::insert(std::string_view name, bool &added)
{
  if (!name.empty()) {
    if (const auto [found, k] = find(name); found) {
      added = false;
      return k;
    }
    // Must come before link, which writes at position linked without a check.
    if (linked >= static_cast<int64_t>(entry_keys.size())) grow(bits + 1);
  }
  pool.insert(pool.end(), name.begin(), name.end());
  pool.push_back('\0');
  offsets.push_back(static_cast<int64_t>(pool.size()));
  // offsets holds one element more than there are keys, so after the push the newest key is size -
  // 2. An empty name gets a new key on each call.
  const int64_t k = static_cast<int64_t>(offsets.size()) - 2;
  if (!name.empty()) link(k);
  added = true;
  return k;
}

}  // namespace ZLM::ptf

// ---- The task's names ------------------------------------------------------------------------

namespace {

struct kind {
  int32_t nameclass;
  int64_t count;
  const char *prefix;
  wptf_name_list *list;
};

// Flags every item whose name occurs twice or more among the kinds given.
void mark_duplicates(zlmtaskt *task, const kind *kinds, int nkinds, wptf_list<uint8_t> &flags)
{
  int64_t total = 0, length = 0;
  for (int k = 0; k < nkinds; ++k)
    for (int64_t i = 0; i < kinds[k].count; ++i) {
      length += static_cast<int64_t>(std::string_view(zolmanam_getname(task, kinds[k].nameclass, i)).size());
      ++total;
    }
  ZLM::ptf::namemap<int64_t> map(task->sys, 128, 0);
  map.reserve(length, total);
  // The first pass counts and the second flags, because the first holder of a name is not known to
  // be a duplicate until a later one turns up. For a, b, a the counts are 2 and 1, and items 0 and
  // 2 are flagged. Empty names are never found, so they stay unflagged; the writer gives them a
  // suffix anyway.
  for (int pass = 0; pass < 2; ++pass)
    for (int k = 0, item = 0; k < nkinds; ++k)
      for (int64_t i = 0; i < kinds[k].count; ++i, ++item) {
        const std::string_view name = zolmanam_getname(task, kinds[k].nameclass, i);
        const auto [found, key] = map.find(name);
        if (pass == 0) {
          if (found)
            ++map.values[key];
          else
            map.values[map.insert(name)] = 1;
        } else if (found && map.values[key] >= 2) {
          // item runs on across the kinds in the order given, so the caller must read the flags in
          // that same order.
          flags[item] = 1;
        }
      }
}

}  // namespace

void wptf_make_names(zlmtaskt *task, bool generic, wptf_names &names)
{
  // Prefixes differ within a name space because indexes restart for each kind: @x0 and @X0 stay
  // apart. A variable and a constraint may share a name, as the two spaces are checked separately.
  const kind variables[] = {{ZOLMANAM_VAR, task->numvar, "x", &names.var},
                            {ZOLMANAM_BARVAR, task->numbarvar, "X", &names.barvar}};
  const kind constraints[] = {{ZOLMANAM_CON, task->numcon, "c", &names.con},
                              {ZOLMANAM_CONE, task->numcone, "k", &names.cone},
                              {ZOLMANAM_ACC, zolmaacc_getnumacc(task), "C", &names.acc},
                              {ZOLMANAM_DJC, zolmadjc_getnumdjc(task), "D", &names.djc}};
  for (const auto &[space, n] : {std::pair(variables, 2), std::pair(constraints, 4)}) {
    int64_t total = 0;
    for (int k = 0; k < n; ++k) total += space[k].count;
    wptf_list<uint8_t> flags(static_cast<size_t>(total), 0, sysenv_allocator<uint8_t>(task->sys));
    // All flags of the space must be set before its first name is written, since a duplicate may
    // sit in a later kind.
    mark_duplicates(task, space, n, flags);
    for (int k = 0, item = 0; k < n; ++k)
      for (int64_t i = 0; i < space[k].count; ++i, ++item) {
        // An empty name takes the suffix whatever its flag, so generic mode gives @c0, @c1 and so
        // on. The lists must start empty, as the suffix is taken from their size.
        const std::string_view name = generic ? "" : zolmanam_getname(task, space[k].nameclass, i);
        wptf_name_list_append(*space[k].list, name, space[k].prefix, flags[item] != 0);
      }
  }
}
