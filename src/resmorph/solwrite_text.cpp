// Plain-text report of a SolutionFile for people: per solution its statuses
// in words, its objective values, one row per variable and per constraint
// with the status key word and the values, the entries of the matrix
// variables and the duals of the affine conic constraints. Columns have
// fixed widths; numbers show 16 significant digits in 24 characters, right
// aligned (infinities and NaNs too), an absent vector a dot. Items without
// a name are shown by a generated name such as var0007; named items by
// their quoted name.
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "resmorph/solwrite.h"

namespace resmorph {

std::string quote_name(std::string_view name)
{
  std::string q = "\"";
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\b': q += "\\b"; break;
      case '\t': q += "\\t"; break;
      case '\n': q += "\\n"; break;
      case '\r': q += "\\r"; break;
      case '"': q += "\\\""; break;
      case '\\': q += "\\\\"; break;
      default:
        if (c < 32 || c >= 128)
          q += fmt::format("\\x{:02x}", c);
        else
          q += ch;
    }
  }
  q += '"';
  return q;
}

std::pair<std::string_view, std::string_view> solution_status_words(std::string_view solsta)
{
  if (solsta == "OPTIMAL") return {"optimal", "optimal"};
  if (solsta == "INTEGER_OPTIMAL") return {"optimal", "unknown"};
  if (solsta == "PRIM_FEAS") return {"feasible", "unknown"};
  if (solsta == "DUAL_FEAS") return {"unknown", "feasible"};
  if (solsta == "PRIM_AND_DUAL_FEAS") return {"feasible", "feasible"};
  if (solsta == "PRIM_INFEAS_CER") return {"unknown", "infeas_cert"};
  if (solsta == "DUAL_INFEAS_CER") return {"infeas_cert", "unknown"};
  if (solsta == "PRIM_ILLPOSED_CER") return {"unknown", "illposed_cert"};
  if (solsta == "DUAL_ILLPOSED_CER") return {"illposed_cert", "unknown"};
  return {"unknown", "unknown"};
}

std::pair<std::string_view, std::string_view> problem_status_words(std::string_view prosta)
{
  if (prosta == "PRIM_FEAS") return {"feasible", "unknown"};
  if (prosta == "DUAL_FEAS") return {"unknown", "feasible"};
  if (prosta == "PRIM_AND_DUAL_FEAS") return {"feasible", "feasible"};
  if (prosta == "PRIM_INFEAS") return {"infeasible", "unknown"};
  if (prosta == "DUAL_INFEAS") return {"unknown", "infeasible"};
  if (prosta == "PRIM_AND_DUAL_INFEAS") return {"infeasible", "infeasible"};
  if (prosta == "ILL_POSED") return {"illposed", "illposed"};
  if (prosta == "PRIM_INFEAS_OR_UNBOUNDED")
    return {"infeasible_or_unbounded", "infeasible_or_unbounded"};
  return {"unknown", "unknown"};
}

namespace {

// Display names of one kind of item: the quoted names of the named items,
// held in one character vector with offsets; unnamed items get the prefix
// and their index with at least four digits.
class DisplayNames {
public:
  DisplayNames(const NameList &list, const char *prefix) : prefix_(prefix)
  {
    offsets_.reserve(list.refs.size() + 1);
    offsets_.push_back(0);
    for (const NameRef &ref : list.refs) {
      if (ref.len > 0) chars_ += quote_name(ref.view());
      offsets_.push_back(chars_.size());
    }
  }

  // Appends the display name of item i to out.
  void append(fmt::memory_buffer &out, uint64_t i) const
  {
    if (i + 1 < offsets_.size() && offsets_[i + 1] > offsets_[i])
      out.append(std::string_view(chars_).substr(offsets_[i], offsets_[i + 1] - offsets_[i]));
    else
      fmt::format_to(std::back_inserter(out), "{}{:04d}", prefix_, i);
  }

  std::string name(uint64_t i) const
  {
    fmt::memory_buffer out;
    append(out, i);
    return fmt::to_string(out);
  }

private:
  std::string chars_;
  std::vector<size_t> offsets_;
  const char *prefix_;
};

struct Names {
  DisplayNames var, barvar, con, acc;
};

class Lines {
public:
  explicit Lines(std::ostream &os) : os_(os) {}

  template <class... Args>
  void put(fmt::format_string<Args...> f, Args &&...args)
  {
    fmt::format_to(std::back_inserter(buf_), f, std::forward<Args>(args)...);
  }

  // v[i] with 16 significant digits right-aligned in 24 characters after a
  // blank, or a right-aligned dot when v is empty.
  void column(const std::vector<double> &v, uint64_t i)
  {
    if (v.empty())
      put(" {:>24s}", ".");
    else
      put(" {:>24.16g}", v[i]);
  }

  void end_line()
  {
    buf_.push_back('\n');
    os_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    buf_.clear();
  }

private:
  std::ostream &os_;
  fmt::memory_buffer buf_;
};

std::string_view key_word(const std::vector<char> &keys, uint64_t i)
{
  return i < keys.size() ? status_key_word(keys[i]) : "unk";
}

// The dimension d with d(d+1)/2 = P (the largest d with d(d+1)/2 <= P).
uint64_t triangle_side(uint64_t P)
{
  auto triangle = [](uint64_t d) { return static_cast<unsigned __int128>(d) * (d + 1) / 2; };
  auto d = static_cast<uint64_t>((std::sqrt(8.0L * P + 1.0L) - 1.0L) / 2.0L);
  while (d > 0 && triangle(d) > P) --d;
  while (triangle(d + 1) <= P) ++d;
  return d;
}

void write_header(Lines &out, const char *a, const char *b, const char *c, const char *d)
{
  out.put("    # {:<20s}  {:6s} {:>24s} {:>24s} {:>24s} {:>24s}", "name", "sta", a, b, c, d);
  out.end_line();
}

void write_variables(Lines &out, const SolutionFile &sf, const Solution &s, const Names &names)
{
  out.put("    Variables");
  out.end_line();
  write_header(out, "xx", "slx", "sux", "snx");
  for (int64_t i = 0; i < sf.numvar; ++i) {
    out.put("      {:<20}: {:6s}", names.var.name(i), key_word(s.skx, i));
    out.column(s.xx, i);
    out.column(s.slx, i);
    out.column(s.sux, i);
    out.column(s.snx, i);
    out.end_line();
  }
}

void write_bar_variables(Lines &out, const SolutionFile &sf, const Solution &s,
                         const Names &names)
{
  if (sf.numbarvar <= 0) return;
  out.put("    BarVariables");
  out.end_line();
  const uint64_t count =
      std::min<uint64_t>(static_cast<uint64_t>(sf.numbarvar), sf.barvar_pattern.size());
  uint64_t pos = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t P = sf.barvar_pattern[i];
    const uint64_t d = triangle_side(P);
    out.put("      {}({}):", names.barvar.name(i), d);
    out.end_line();
    out.put("        #{:<9s} {:<24s} {:<24s}", "index", "barx", "bars");
    out.end_line();
    uint64_t k = 0;
    for (uint64_t L = 0; L < d; ++L) {
      for (uint64_t j = 0; j <= L; ++j, ++k) {
        out.put("        [{:>4},{:>4}] ", j, L);
        out.column(s.barx, pos + k);
        out.column(s.bars, pos + k);
        out.end_line();
      }
    }
    pos += P;
  }
}

void write_constraints(Lines &out, const SolutionFile &sf, const Solution &s, const Names &names)
{
  out.put("    Constraints");
  out.end_line();
  write_header(out, "xc", "slc", "suc", "y");
  for (int64_t i = 0; i < sf.numcon; ++i) {
    out.put("      {:20s}: {:6s}", names.con.name(i), key_word(s.skc, i));
    out.column(s.xc, i);
    out.column(s.slc, i);
    out.column(s.suc, i);
    out.column(s.y, i);
    out.end_line();
  }
}

// Affine conic constraints have no status keys of their own; the status
// column shows the key of the linear constraint with the same index, or
// "unk" where there is none.
void write_conic_duals(Lines &out, const SolutionFile &sf, const Solution &s, const Names &names)
{
  if (sf.numacc <= 0) return;
  out.put("    AffineConicConstraints");
  out.end_line();
  const uint64_t count =
      std::min<uint64_t>(static_cast<uint64_t>(sf.numacc), sf.acc_pattern.size());
  uint64_t pos = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const std::string name = names.acc.name(i);
    const uint64_t n = sf.acc_pattern[i];
    for (uint64_t j = 0; j < n; ++j) {
      out.put("    {}: {:6s} ", name, key_word(s.skc, i));
      if (s.doty.empty())
        out.put("{:24s}", ".");
      else
        out.put("{:>24.16g}", s.doty[pos + j]);
      out.end_line();
    }
    pos += n;
  }
}

void write_solution(Lines &out, const SolutionFile &sf, const Solution &s, const Names &names)
{
  out.put("  Solution {}", s.name);
  out.end_line();
  const auto sol = solution_status_words(s.solsta);
  out.put("    SolutionStatus {} {}", sol.first, sol.second);
  out.end_line();
  const auto pro = problem_status_words(s.prosta);
  out.put("    ProblemStatus {} {}", pro.first, pro.second);
  out.end_line();
  out.put("    Objective ");
  if (std::isnan(s.pobj))
    out.put(". ");
  else
    out.put("{:.16g} ", s.pobj);
  if (std::isnan(s.dobj))
    out.put(". ");
  else
    out.put("{:.16g}", s.dobj);
  out.end_line();
  write_variables(out, sf, s, names);
  write_bar_variables(out, sf, s, names);
  write_constraints(out, sf, s, names);
  write_conic_duals(out, sf, s, names);
}

}  // namespace

void write_text_report(std::ostream &os, const SolutionFile &sf)
{
  Lines out(os);
  out.put("Solutions");
  out.end_line();
  const Names names{DisplayNames(sf.names_var, "var"), DisplayNames(sf.names_barvar, "barvar"),
                    DisplayNames(sf.names_con, "con"), DisplayNames(sf.names_acc, "acc")};
  for (const Solution &s : sf.solutions) write_solution(out, sf, s, names);
}

}  // namespace resmorph
