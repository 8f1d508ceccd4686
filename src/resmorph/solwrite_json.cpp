// JSON solution document of a SolutionFile, written as one line without a
// final newline: "$schema", the counts and format version under
// "Task/INFO", the solutions under "Task/solutions" and the information
// items under "Task/information". Numbers are the shortest form that reads
// back to the same double; infinities are written 1e500 and -1e500, and a
// not-a-number NaN, the form the library's JSON reader takes (the default
// format's "nan" is no JSON and was refused on reading back). Text
// goes out in pieces through a small buffer, so memory does not grow with
// the document.
#include <cmath>
#include <cstdint>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "resmorph/solwrite.h"

namespace resmorph {

const char *const json_solution_schema = "https://zolma.example/schemas/json/solution-1.0.json";

std::string_view status_key_word(char key) noexcept
{
  switch (key) {
    case 'b': return "bas";
    case 's': return "supbas";
    case 'l': return "low";
    case 'u': return "upr";
    case 'x': return "fix";
    case '*': return "inf";
    default: return "unk";
  }
}

namespace {

class JsonWriter {
public:
  explicit JsonWriter(std::ostream &os) : os_(os) {}

  void flush()
  {
    os_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    buf_.clear();
  }

  void raw(std::string_view text)
  {
    buf_.append(text);
    spill();
  }

  // A quoted JSON string with the control characters, the double quote and
  // the backslash escaped; other bytes, UTF-8 included, unchanged.
  void write_json_string(std::string_view text)
  {
    buf_.push_back('"');
    for (char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      switch (c) {
        case '\b': buf_.append(std::string_view("\\b")); break;
        case '\t': buf_.append(std::string_view("\\t")); break;
        case '\n': buf_.append(std::string_view("\\n")); break;
        case '\f': buf_.append(std::string_view("\\f")); break;
        case '\r': buf_.append(std::string_view("\\r")); break;
        case '"': buf_.append(std::string_view("\\\"")); break;
        case '\\': buf_.append(std::string_view("\\\\")); break;
        default:
          if (c < 32)
            fmt::format_to(std::back_inserter(buf_), "\\u00{:02x}", c);
          else
            buf_.push_back(ch);
      }
    }
    buf_.push_back('"');
    spill();
  }

  // A status text in lower case (only the letters A to Z change).
  void lower_string(std::string_view text)
  {
    std::string lower(text);
    for (char &c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    write_json_string(lower);
  }

  template <class Int>
  void integer(Int v)
  {
    fmt::format_to(std::back_inserter(buf_), "{}", v);
    spill();
  }

  void number(double v)
  {
    if (std::isinf(v))
      buf_.append(std::string_view(v > 0 ? "1e500" : "-1e500"));
    else if (std::isnan(v))
      buf_.append(std::string_view("NaN"));
    else
      fmt::format_to(std::back_inserter(buf_), "{}", v);
    spill();
  }

  void write_status_list(std::string_view key, const std::vector<char> &keys)
  {
    write_json_string(key);
    raw(" : [");
    for (size_t i = 0; i < keys.size(); ++i) {
      if (i > 0) raw(",");
      write_json_string(status_key_word(keys[i]));
    }
    raw("]");
  }

  void write_number_list(std::string_view key, const std::vector<double> &values)
  {
    write_json_string(key);
    raw(" : [");
    for (size_t i = 0; i < values.size(); ++i) {
      if (i > 0) raw(",");
      number(values[i]);
    }
    raw("]");
  }

  // values split into consecutive groups of the given sizes; the reader
  // guarantees that the sizes add up to the number of values.
  void write_grouped_list(std::string_view key, const std::vector<double> &values,
                          const std::vector<uint64_t> &groups)
  {
    write_json_string(key);
    raw(" : [");
    size_t pos = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
      if (g > 0) raw(",");
      raw("[");
      for (uint64_t j = 0; j < groups[g] && pos < values.size(); ++j, ++pos) {
        if (j > 0) raw(",");
        number(values[pos]);
      }
      raw("]");
    }
    raw("]");
  }

private:
  void spill()
  {
    if (buf_.size() >= 4096) flush();
  }

  std::ostream &os_;
  fmt::memory_buffer buf_;
};

void write_info(JsonWriter &w, const SolutionFile &sf)
{
  w.write_json_string("numvar");
  w.raw(" : ");
  w.integer(sf.numvar);
  w.raw(", ");
  w.write_json_string("numcon");
  w.raw(" : ");
  w.integer(sf.numcon);
  w.raw(", ");
  w.write_json_string("numcone");
  w.raw(" : ");
  w.integer(sf.numcone);
  w.raw(", ");
  w.write_json_string("numbarvar");
  w.raw(" : ");
  w.integer(sf.numbarvar);
  w.raw(", ");
  w.write_json_string("numacc");
  w.raw(" : ");
  w.integer(sf.numacc);
  w.raw(", ");
  w.write_json_string("zolmaver");
  w.raw(":[");
  w.integer(sf.version[0]);
  w.raw(",");
  w.integer(sf.version[1]);
  w.raw(",");
  w.integer(sf.version[2]);
  w.raw("]");
}

void write_solution(JsonWriter &w, const SolutionFile &sf, const Solution &s)
{
  w.write_json_string(s.name);
  w.raw(":{");
  w.write_json_string("prosta");
  w.raw(":");
  w.lower_string(s.prosta);
  w.raw(",");
  w.write_json_string("solsta");
  w.raw(":");
  w.lower_string(s.solsta);
  w.raw(",");
  w.write_status_list("skx", s.skx);
  w.raw(",");
  w.write_status_list("skc", s.skc);
  // The binary file gives the basic and the integer solution the cone keys,
  // the cone duals, the semidefinite values and the duals of the affine
  // conic constraints as placeholders; the library holds them for the
  // interior solution only and its JSON reader refuses them elsewhere, so
  // only the interior solution carries them here. The integer solution has
  // no duals at all.
  const bool interior = s.name == "interior";
  const bool duals = interior || s.name == "basic";
  if (interior && !s.skn.empty()) {
    w.raw(",");
    w.write_status_list("skn", s.skn);
  }
  const std::tuple<std::string_view, const std::vector<double> *, bool> lists[] = {
      {"xx", &s.xx, true},    {"xc", &s.xc, true},       {"slx", &s.slx, duals},
      {"sux", &s.sux, duals}, {"snx", &s.snx, interior}, {"slc", &s.slc, duals},
      {"suc", &s.suc, duals}, {"y", &s.y, duals}};
  for (const auto &[key, values, held] : lists) {
    if (!held || values->empty()) continue;
    w.raw(",");
    w.write_number_list(key, *values);
  }
  if (!interior) {
    w.raw("}");
    return;
  }
  const std::tuple<std::string_view, const std::vector<double> *, const std::vector<uint64_t> *>
      grouped[] = {{"barx", &s.barx, &sf.barvar_pattern},
                   {"bars", &s.bars, &sf.barvar_pattern},
                   {"doty", &s.doty, &sf.acc_pattern}};
  for (const auto &[key, values, groups] : grouped) {
    if (values->empty()) continue;
    w.raw(",");
    w.write_grouped_list(key, *values, *groups);
  }
  w.raw("}");
}

template <class T>
void write_items(JsonWriter &w, std::string_view key, const std::vector<NameRef> &names,
                 const std::vector<T> &values)
{
  w.write_json_string(key);
  w.raw(":{");
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) w.raw(",");
    w.write_json_string(names[i].view());
    w.raw(":");
    if constexpr (std::is_floating_point_v<T>)
      w.number(values[i]);
    else
      w.integer(values[i]);
  }
  w.raw("}");
}

}  // namespace

std::ostream &write_json_solution(std::ostream &os, const SolutionFile &sf)
{
  JsonWriter w(os);
  w.raw("{");
  w.write_json_string("$schema");
  w.raw(" : ");
  w.write_json_string(json_solution_schema);
  w.raw(",");
  w.write_json_string("Task/INFO");
  w.raw(":{");
  write_info(w, sf);
  w.raw("},");
  w.write_json_string("Task/solutions");
  w.raw(":{");
  for (size_t i = 0; i < sf.solutions.size(); ++i) {
    if (i > 0) w.raw(",");
    write_solution(w, sf, sf.solutions[i]);
  }
  w.raw("}");
  w.raw(",");
  w.write_json_string("Task/information");
  w.raw(":{");
  write_items(w, "int32", sf.info_i32_names, sf.info_i32);
  w.raw(",");
  write_items(w, "int64", sf.info_i64_names, sf.info_i64);
  w.raw(",");
  write_items(w, "double", sf.info_f64_names, sf.info_f64);
  w.raw("}}");
  w.flush();
  return os;
}

}  // namespace resmorph
