// HTTP header lists: names kept in canonical form (first letter and every
// letter after a hyphen upper-case, the others lower-case), several values
// per name in the order added, case-insensitive lookup.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace httpd {

// The canonical form of a header name; a name holding a character that is
// not allowed in header names is returned unchanged.
std::string canonical_header_key(const std::string &name);

class Headers {
 public:
  void Add(const std::string &name, const std::string &value);
  // Replaces every value of the name.
  void Set(const std::string &name, const std::string &value);
  void Del(const std::string &name);
  // The first value, or "" when absent.
  std::string Get(const std::string &name) const;
  bool Has(const std::string &name) const;
  std::vector<std::string> Values(const std::string &name) const;
  // Entries sorted by name, values of one name in their order.
  std::vector<std::pair<std::string, std::string>> sorted() const;
  const std::vector<std::pair<std::string, std::string>> &entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace httpd
