// Command-line option parsing and the usage text.
#include "base/flags.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace base {

// Reads an optional sign, an optional base prefix, then digits that must run to the end of the
// text. A bare leading zero means octal: "010" gives 8, "-0x10" gives -16, and "08" fails because
// 8 is not below the base. A lone "0" has nothing after it and stays decimal. `out` is written
// only on success.
bool parse_int64(const std::string &text, int64_t &out) {
  if (text.empty()) return false;
  size_t i = 0;
  bool neg = false;
  if (text[0] == '+' || text[0] == '-') {
    neg = text[0] == '-';
    i = 1;
  }
  int base = 10;
  if (text.size() > i + 1 && text[i] == '0') {
    // Setting bit 0x20 folds upper case to lower, so "0X", "0B" and "0O" work too.
    char c = static_cast<char>(text[i + 1] | 0x20);
    if (c == 'x') {
      base = 16;
      i += 2;
    } else if (c == 'b') {
      base = 2;
      i += 2;
    } else if (c == 'o') {
      base = 8;
      i += 2;
    } else {
      base = 8;
      i += 1;
    }
  }
  // Catches a sign or prefix with no digits after it, such as "-" or "0x".
  if (i >= text.size()) return false;
  unsigned __int128 v = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
      d = (c | 0x20) - 'a' + 10;
    } else {
      return false;
    }
    if (d >= base) return false;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    // Checked after each digit, so v never exceeds 2^63 before the next multiplication and cannot
    // wrap in 128 bits. The extra 1 admits the magnitude of INT64_MIN, which the check after the
    // loop refuses when there is no minus sign.
    if (v > static_cast<unsigned __int128>(INT64_MAX) + 1) return false;
  }
  if (!neg && v > static_cast<unsigned __int128>(INT64_MAX)) return false;
  out = neg ? static_cast<int64_t>(-static_cast<__int128>(v)) : static_cast<int64_t>(v);
  return true;
}

namespace {
// Succeeds only if strtod consumed the whole text without a range error. Unlike parse_int64, it
// may write `out` on failure, so set_value passes a local.
bool parse_double(const std::string &text, double &out) {
  if (text.empty()) return false;
  errno = 0;
  char *end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && errno != ERANGE;
}
}  // namespace

// The target must already hold its default: the text for usage() is taken here and does not follow
// later changes. The pointer is kept and written during parse(), so the target must live until
// then.
void FlagSet::add_string(const std::string &name, std::string *target, const std::string &usage) {
  flags_.push_back({name, Kind::String, target, {}, usage, *target});
}
void FlagSet::add_int64(const std::string &name, int64_t *target, const std::string &usage) {
  flags_.push_back({name, Kind::Int64, target, {}, usage, std::to_string(*target)});
}
void FlagSet::add_int(const std::string &name, int *target, const std::string &usage) {
  flags_.push_back({name, Kind::Int, target, {}, usage, std::to_string(*target)});
}
void FlagSet::add_double(const std::string &name, double *target, const std::string &usage) {
  char buf[64];
  snprintf(buf, sizeof buf, "%g", *target);
  flags_.push_back({name, Kind::Double, target, {}, usage, buf});
}
void FlagSet::add_bool(const std::string &name, bool *target, const std::string &usage) {
  flags_.push_back({name, Kind::Bool, target, {}, usage, *target ? "true" : "false"});
}
// No target or default is kept; `set` runs once per occurrence, in command-line order.
void FlagSet::add_repeated(const std::string &name, std::function<void(const std::string &)> set,
                           const std::string &usage) {
  flags_.push_back({name, Kind::Repeated, nullptr, std::move(set), usage, ""});
}

// With duplicate names the first one registered wins.
FlagSet::Flag *FlagSet::find(const std::string &name) {
  for (auto &f : flags_)
    if (f.name == name) return &f;
  return nullptr;
}

// Numbers are parsed into a local first, so a refused value leaves the target unchanged. The casts
// rely on each add_ method pairing its kind with the matching pointer type.
bool FlagSet::set_value(Flag &f, const std::string &value) {
  switch (f.kind) {
    case Kind::String:
      *static_cast<std::string *>(f.target) = value;
      return true;
    case Kind::Int64: {
      int64_t v;
      if (!parse_int64(value, v)) return false;
      *static_cast<int64_t *>(f.target) = v;
      return true;
    }
    case Kind::Int: {
      int64_t v;
      if (!parse_int64(value, v) || v < INT_MIN || v > INT_MAX) return false;
      *static_cast<int *>(f.target) = static_cast<int>(v);
      return true;
    }
    case Kind::Double: {
      double v;
      if (!parse_double(value, v)) return false;
      *static_cast<double *>(f.target) = v;
      return true;
    }
    case Kind::Bool: {
      static const char *yes[] = {"1", "t", "T", "TRUE", "true", "True"};
      static const char *no[] = {"0", "f", "F", "FALSE", "false", "False"};
      bool *target = static_cast<bool *>(f.target);
      for (auto y : yes) {
        if (value == y) {
          *target = true;
          return true;
        }
      }
      for (auto n : no) {
        if (value == n) {
          *target = false;
          return true;
        }
      }
      return false;
    }
    case Kind::Repeated:
      f.repeated(value);
      return true;
  }
  return false;
}

// Returns -1 when parsing finished, 0 after a help request and 2 on an error, with `err` filled in
// the last two cases. Flags handled before an error keep their new values, and rest_ is set only
// on -1.
int FlagSet::parse(const std::vector<std::string> &args, std::string &err) {
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string &a = args[i];
    // The first argument that is not a flag, including a lone "-", ends parsing and stays in
    // rest_; a "--" is skipped first.
    if (a.size() < 2 || a[0] != '-') break;
    size_t dashes = a[1] == '-' ? 2 : 1;
    if (dashes == 2 && a.size() == 2) {
      ++i;
      break;
    }
    std::string name = a.substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      err = "bad flag syntax: " + a + "\n" + usage();
      return 2;
    }
    bool has_value = false;
    std::string value;
    // Only the first '=' splits: "-o=a=b" sets o to "a=b".
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      has_value = true;
    }
    Flag *f = find(name);
    if (!f) {
      // Reached only when no such flag is registered, so a program can define its own "h" or
      // "help".
      if (name == "h" || name == "help") {
        err = usage();
        return 0;
      }
      err = "flag provided but not defined: -" + name + "\n" + usage();
      return 2;
    }
    // A bool never takes the next argument: "-v false" sets v to true and leaves "false" in rest_,
    // so turning it off needs "-v=false".
    if (f->kind == Kind::Bool) {
      if (!has_value) value = "true";
    } else if (!has_value) {
      if (i + 1 >= args.size()) {
        err = "flag needs an argument: -" + name + "\n" + usage();
        return 2;
      }
      // Taken even if it starts with a dash, so "-n -5" passes "-5".
      value = args[++i];
    }
    if (!set_value(*f, value)) {
      err = "invalid value \"" + value + "\" for flag -" + name + "\n" + usage();
      return 2;
    }
  }
  rest_.assign(args.begin() + static_cast<std::ptrdiff_t>(std::min(i, args.size())), args.end());
  return -1;
}

std::string FlagSet::usage() const {
  // Sorts pointers, leaving the registration order that find() relies on untouched.
  std::vector<const Flag *> sorted;
  for (auto &f : flags_) sorted.push_back(&f);
  std::sort(sorted.begin(), sorted.end(), [](auto a, auto b) { return a->name < b->name; });
  std::string s = "Usage of " + program_ + ":\n";
  for (auto f : sorted) {
    s += "  -" + f->name;
    switch (f->kind) {
      case Kind::String:
      case Kind::Repeated:
        s += " string";
        break;
      case Kind::Int64:
      case Kind::Int:
        s += " int";
        break;
      case Kind::Double:
        s += " float";
        break;
      case Kind::Bool:
        break;
    }
    s += "\n    \t" + f->usage;
    bool zero = f->default_text.empty() || f->default_text == "0" || f->default_text == "false";
    if (!zero) {
      if (f->kind == Kind::String)
        s += " (default \"" + f->default_text + "\")";
      else
        s += " (default " + f->default_text + ")";
    }
    s += "\n";
  }
  return s;
}

}  // namespace base
