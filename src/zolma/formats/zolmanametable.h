// A table of item names for the text-format readers: names are numbered in
// the order they are added, and a name added as findable is found again by
// its bytes. Open addressing over slots of 16 bytes (the item, a tag of
// hash bits and length, and the name's first eight bytes), at most half
// full, so that a lookup of a name of up to eight bytes reads one slot and a
// longer one the rest of one name. Storage comes from the environment; a
// failure raises std::bad_alloc.
#ifndef ZOLMA_ZOLMA_ZOLMANAMETABLE_H
#define ZOLMA_ZOLMA_ZOLMANAMETABLE_H

#include <cstdint>
#include <string_view>
#include <vector>

#include "cpub/sysenvstr.h"

class zolmafmt_names {
public:
  explicit zolmafmt_names(sysenvt *env);
  static uint64_t hash(std::string_view name);
  // Asks the processor for the home slot of a hash ahead of its lookup.
  void prefetch(uint64_t h) const { __builtin_prefetch(&slots_[h & mask_]); }
  // The number of the item so named, or -1. Names are mostly met in the
  // order they were added (a row's terms, a section of a file that follows
  // the declarations): after a lookup that found the item one past the
  // previous one, the next lookup first compares the item after it, which
  // lies next to the last name read, and reads no slot when it matches.
  int32_t find(std::string_view name, uint64_t h) const;
  // Appends an item with this name (findable when indexed) and returns its number.
  int32_t add(std::string_view name, uint64_t h, bool indexed);
  int32_t count() const { return static_cast<int32_t>(at_.size()) - 1; }
  // Frees the slots and what only lookups and growth use; the names stay,
  // and neither find nor add may be called again.
  void drop_index();
  // Frees the names too: the table is then empty.
  void drop_names();
  const char *name(int32_t j) const { return text_.data() + at_[j]; }
  std::string_view view(int32_t j) const
  {
    return std::string_view(text_.data() + at_[j], at_[j + 1] - at_[j] - 1);
  }

private:
  template <class T>
  using list = std::vector<T, sysenv_allocator<T>>;
  struct slot {
    uint32_t item;  // kEmpty when free
    uint32_t tag;   // hash bits 32-55 and the length (255 for 255 and more) in bits 0-7
    uint64_t key;   // a short name's bytes, a longer one's first eight
  };
  static constexpr uint32_t kEmpty = 0xffffffffu;
  static uint32_t tagof(uint64_t h, size_t length);
  static uint64_t keyof(std::string_view name);
  void place(slot s, uint64_t h);
  void grow();
  int32_t probe(std::string_view name, uint64_t h) const;
  // The lookup found the item after the one before it.
  int32_t found(int32_t j) const
  {
    follows_ = j >= 0 && j == last_ + 1;
    last_ = j;
    return j;
  }

  list<slot> slots_;
  list<uint8_t> indexed_;  // per item: findable by its name
  uint64_t mask_;
  int64_t held_ = 0;
  list<char> text_;
  list<uint64_t> at_;  // name j at text_[at_[j]], at_[count()] the end
  mutable int32_t last_ = -2;  // the item the last lookup found, or -1
  mutable bool follows_ = false;
};

#endif
