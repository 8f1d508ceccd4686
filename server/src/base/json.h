// A small JSON writer: objects, arrays, strings with escaping, integers,
// written compactly (no blanks, no line end).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class JsonWriter {
 public:
  JsonWriter &begin_object();
  JsonWriter &end_object();
  JsonWriter &begin_array();
  JsonWriter &end_array();
  JsonWriter &key(std::string_view k);
  JsonWriter &value(std::string_view s);
  JsonWriter &value(int64_t v);
  const std::string &str() const { return out_; }

 private:
  void separate();
  static void escape(std::string &out, std::string_view s);

  std::string out_;
  std::vector<bool> first_;  // per open container: no member written yet
  bool after_key_ = false;
};

}  // namespace base
