// The name table of the text-format readers (zolmanametable.h). The hash
// mixes the name's length and its bytes, a word of up to eight at a time
// (a name of at most eight bytes is one word; a multiply and a fold per
// word, then a final avalanche), so that names of real models, which
// differ in a few trailing characters, spread over the slots; a lookup
// reads one slot and, for a name longer than eight bytes, the rest of one
// name.
#include <cstring>

#include "zolma/formats/zolmanametable.h"

namespace {

constexpr uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;
constexpr int64_t kMinSlots = 1024;

uint64_t load64(const char *p)
{
  uint64_t w = 0;
  std::memcpy(&w, p, 8);
  return w;
}

uint64_t load32(const char *p)
{
  uint32_t w = 0;
  std::memcpy(&w, p, 4);
  return w;
}

// The bytes of a name of n <= 8 bytes in one word, which with n determines
// the name: two overlapping four-byte loads, or for 1 to 3 bytes the first,
// middle and last byte.
uint64_t shortword(const char *p, size_t n)
{
  if (n >= 4) return load32(p) | load32(p + n - 4) << 32;
  if (n == 0) return 0;
  const auto byte = [p](size_t k) { return static_cast<uint64_t>(static_cast<uint8_t>(p[k])); };
  return byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
}

uint64_t fold(uint64_t h, uint64_t w)
{
  const __uint128_t m = static_cast<__uint128_t>(h ^ w) * kMultiplier;
  return static_cast<uint64_t>(m) ^ static_cast<uint64_t>(m >> 64);
}

}  // namespace

zolmafmt_names::zolmafmt_names(sysenvt *env)
    : slots_(static_cast<size_t>(kMinSlots), slot{kEmpty, 0, 0}, sysenv_allocator<slot>(env)),
      indexed_(sysenv_allocator<uint8_t>(env)),
      mask_(kMinSlots - 1),
      text_(sysenv_allocator<char>(env)),
      at_(1, 0, sysenv_allocator<uint64_t>(env))
{}

uint64_t zolmafmt_names::hash(std::string_view name)
{
  uint64_t h = name.size() * kMultiplier;
  const char *p = name.data();
  size_t n = name.size();
  if (n <= 8) {
    h = fold(h, shortword(p, n));
  } else {
    for (; n > 8; n -= 8, p += 8) h = fold(h, load64(p));
    h = fold(h, load64(p + n - 8));
  }
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  return h ^ (h >> 32);
}

uint32_t zolmafmt_names::tagof(uint64_t h, size_t length)
{
  return (static_cast<uint32_t>(h >> 32) & 0xffffff00u) |
         static_cast<uint32_t>(length < 255 ? length : 255);
}

uint64_t zolmafmt_names::keyof(std::string_view name)
{
  return name.size() <= 8 ? shortword(name.data(), name.size()) : load64(name.data());
}

int32_t zolmafmt_names::find(std::string_view name, uint64_t h) const
{
  // Indexed names are unique, so the item after the last one, when it is
  // indexed and has these bytes, is the one the slots would give.
  if (follows_) {
    const int32_t next = last_ + 1;
    if (next < count() && indexed_[next] != 0 && view(next) == name) return found(next);
  }
  return found(probe(name, h));
}

int32_t zolmafmt_names::probe(std::string_view name, uint64_t h) const
{
  const uint32_t tag = tagof(h, name.size());
  const uint64_t key = keyof(name);
  for (uint64_t k = h & mask_;; k = (k + 1) & mask_) {
    const slot &s = slots_[k];
    if (s.item == kEmpty) return -1;
    if (s.tag != tag || s.key != key) continue;
    if (name.size() <= 8) return static_cast<int32_t>(s.item);
    const uint64_t at = at_[s.item], length = at_[s.item + 1] - at - 1;
    if (length == name.size() &&
        std::memcmp(text_.data() + at + 8, name.data() + 8, length - 8) == 0)
      return static_cast<int32_t>(s.item);
  }
}

int32_t zolmafmt_names::add(std::string_view name, uint64_t h, bool indexed)
{
  const int32_t j = count();
  text_.insert(text_.end(), name.begin(), name.end());
  text_.push_back('\0');
  at_.push_back(text_.size());
  indexed_.push_back(indexed && !name.empty() ? 1 : 0);
  if (indexed && !name.empty()) {
    if (2 * (held_ + 1) > static_cast<int64_t>(slots_.size())) grow();
    place(slot{static_cast<uint32_t>(j), tagof(h, name.size()), keyof(name)}, h);
    ++held_;
  }
  return j;
}

void zolmafmt_names::place(slot s, uint64_t h)
{
  uint64_t k = h & mask_;
  while (slots_[k].item != kEmpty) k = (k + 1) & mask_;
  slots_[k] = s;
}

void zolmafmt_names::grow()
{
  list<slot> old(2 * slots_.size(), slot{kEmpty, 0, 0}, slots_.get_allocator());
  old.swap(slots_);
  mask_ = slots_.size() - 1;
  // A name's hash is read again from its bytes: keeping it per item would
  // cost more memory than the slots.
  for (const slot &s : old)
    if (s.item != kEmpty) place(s, hash(view(static_cast<int32_t>(s.item))));
}

void zolmafmt_names::drop_index()
{
  list<slot>(slots_.get_allocator()).swap(slots_);
  list<uint8_t>(indexed_.get_allocator()).swap(indexed_);
  mask_ = 0;
  held_ = 0;
  follows_ = false;
}

void zolmafmt_names::drop_names()
{
  drop_index();
  list<char>(text_.get_allocator()).swap(text_);
  list<uint64_t>(1, 0, at_.get_allocator()).swap(at_);
}
