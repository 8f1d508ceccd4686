// The PTF writer's written names. Every item is written under a name that
// the PTF reader reads back as one identifier no other item of its name
// space has: a plain name as it is, any other name quoted with escapes, and
// an empty, generic or duplicated name followed by "@", the kind's prefix
// and the item's index. Duplicates are found per name space: variables with
// semidefinite variables; linear constraints with old-style cones, affine
// conic and disjunctive constraints.
#ifndef ZOLMA_ZOLMA_ZOLMAWPTF_H
#define ZOLMA_ZOLMA_ZOLMAWPTF_H

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "cpub/sysenvstr.h"

struct zlmtaskt;

template <class T>
using wptf_list = std::vector<T, sysenv_allocator<T>>;

// The written names of one kind of item, in item order.
struct wptf_name_list {
  explicit wptf_name_list(sysenvt *env)
      : pool(sysenv_allocator<char>(env)), offsets(1, 0, sysenv_allocator<int64_t>(env))
  {
  }
  std::string_view operator[](int64_t i) const
  {
    return std::string_view(pool.data() + offsets[i], static_cast<size_t>(offsets[i + 1] - offsets[i]));
  }
  int64_t size() const { return static_cast<int64_t>(offsets.size()) - 1; }

  wptf_list<char> pool;
  wptf_list<int64_t> offsets;
};

// Appends the written form of name (prefix never empty).
void wptf_name_list_append(wptf_name_list &list, std::string_view name, std::string_view prefix,
                           bool duplicate);

namespace ZLM::ptf {

// A hash map from names to the index of their first insertion; empty names
// are stored but never found.
class base_namemap {
public:
  base_namemap(sysenvt *env, int64_t initial_size);
  virtual ~base_namemap() = default;
  base_namemap(const base_namemap &) = delete;
  base_namemap &operator=(const base_namemap &) = delete;

  void reserve(int64_t total_length, int64_t count);
  std::pair<bool, int64_t> find(std::string_view name) const;
  int64_t insert(std::string_view name, bool &added);

private:
  void grow(int64_t new_bits);
  void link(int64_t key);
  std::string_view key(int64_t k) const;
  uint64_t bucket(std::string_view name) const;

  int64_t bits;
  int64_t entries_per_bucket = 1;
  wptf_list<char> pool;
  wptf_list<int64_t> offsets;
  int64_t linked = 0;
  wptf_list<int64_t> buckets;
  wptf_list<int64_t> next;
  wptf_list<int64_t> entry_keys;
};

template <class V>
class namemap : public base_namemap {
public:
  namemap(sysenvt *env, int64_t initial_size, V default_value)
      : base_namemap(env, initial_size), default_value_(default_value), values(sysenv_allocator<V>(env))
  {
  }
  int64_t insert(std::string_view name)
  {
    bool added = false;
    const int64_t k = base_namemap::insert(name, added);
    if (added) values.push_back(default_value_);
    return k;
  }

private:
  V default_value_;

public:
  wptf_list<V> values;
};

}  // namespace ZLM::ptf

// The six name lists of a task, in the order variables, semidefinite
// variables, linear constraints, old-style cones, affine conic and
// disjunctive constraints; generic set: every item under its generic name.
struct wptf_names {
  explicit wptf_names(sysenvt *env)
      : var(env), barvar(env), con(env), cone(env), acc(env), djc(env)
  {
  }
  wptf_name_list var, barvar, con, cone, acc, djc;
};
void wptf_make_names(zlmtaskt *task, bool generic, wptf_names &names);

#endif
