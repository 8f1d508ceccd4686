// Header lists with canonical names.
#include "httpd/headers.h"

#include <algorithm>
#include <string_view>

namespace httpd {

namespace {
// Keeps headers as one flat list of name and value pairs in the order added. Names are put in
// canonical form both when stored and when looked up, so a plain string comparison ignores case. A
// name with a character refused here keeps its spelling and matches only exactly.
bool token_char(unsigned char c) {
  if (c >= 'a' && c <= 'z') return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}
}  // namespace

std::string canonical_header_key(const std::string &name) {
  for (unsigned char c : name)
    if (!token_char(c)) return name;
  std::string out = name;
  bool upper = true;
  for (char &c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Only a hyphen makes the next letter upper-case: "x_ab-cD" becomes "X_ab-Cd".
    upper = c == '-';
  }
  return out;
}

void Headers::Add(const std::string &name, const std::string &value) {
  entries_.emplace_back(canonical_header_key(name), value);
}

void Headers::Set(const std::string &name, const std::string &value) {
  // Deleting first leaves one entry for the name, and it moves to the end of the list.
  Del(name);
  Add(name, value);
}

void Headers::Del(const std::string &name) {
  std::string key = canonical_header_key(name);
  std::erase_if(entries_, [&](const auto &e) { return e.first == key; });
}

// An empty result can also mean a stored empty value; Has tells the two apart.
std::string Headers::Get(const std::string &name) const {
  std::string key = canonical_header_key(name);
  for (auto &e : entries_)
    if (e.first == key) return e.second;
  return {};
}

bool Headers::Has(const std::string &name) const {
  std::string key = canonical_header_key(name);
  return std::any_of(entries_.begin(), entries_.end(), [&](const auto &e) { return e.first == key; });
}

std::vector<std::string> Headers::Values(const std::string &name) const {
  std::string key = canonical_header_key(name);
  std::vector<std::string> out;
  for (auto &e : entries_)
    if (e.first == key) out.push_back(e.second);
  return out;
}

std::vector<std::pair<std::string, std::string>> Headers::sorted() const {
  auto out = entries_;
  // A plain sort could swap repeated names, whose order must hold.
  std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  return out;
}

}  // namespace httpd
