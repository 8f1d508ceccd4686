// The top level of a PTF text: the Task line, then sections in any order,
// each a keyword line whose body is the lines indented deeper than it
// (Objective, Constraints, Variables, Integers, SymmetricMatrixes, Solutions
// and the vendor section "ZOLMA"); an unknown section is skipped with
// warning 981. Everything read goes into the model, except the vendor
// section's parameter lines, which are set in the task as they are read
// (string parameters are not taken from a file). At the end of the input
// every used name must be defined and every solution block must list as
// many values as its block has items.
#include <cstdint>
#include <new>
#include <string_view>

#include "cpub/mialloc.h"
#include "zolma.h"
#include "zolma/formats/zolmarptf.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmatask.h"

namespace {

const char *const EOL = "Expected end-of-line";

// What one nameless member of a variable block costs the model: its value in
// the name map and the map's item (name start, flag, terminator), and its
// entry in the variable store (name index, bound kind, two values).
constexpr size_t ANONYMOUS_MEMBER_BYTES =
    sizeof(int64_t) + sizeof(uint64_t) + 2 + sizeof(int64_t) + sizeof(int32_t) + 2 * sizeof(double);

using view = std::string_view;

view text(const sysenv_string &s) { return view(s.data(), s.size()); }
bool starts_name(int c) { return c == '\'' || c == '@' || rptf_is_name_start(c); }

struct section_parser {
  zlmtaskt *task;
  rptf_tokenizer &t;
  rptf_model &m;
  uint32_t indentation = 0;
  sysenv_string name{sysenv_allocator<char>(m.env)};
  sysenv_string id{sysenv_allocator<char>(m.env)};
  sysenv_string word{sysenv_allocator<char>(m.env)};
  rptf_list<double> parameters{sysenv_allocator<double>(m.env)};

  void task_line()
  {
    t.expect_keyword("Task", __LINE__);
    if (t.skip_blanks() != '\n') t.read_name(__LINE__, m.task_name);
    t.expect_end_of_line(EOL, __LINE__);
    t.skip_deeper_lines(0, indentation);
  }

  void objective()
  {
    if (t.skip_blanks() == '\'' || rptf_is_name_start(t.peek())) t.read_name(__LINE__, m.objective_name);
    t.expect_end_of_line("Expected name or end of line", __LINE__);
    indentation = t.measure_next_line();
    if (t.peek() != 'M') t.fail(__LINE__, "Expected char 'M'");
    t.next();
    if (t.peek() == 'i') {
      t.expect_keyword("inimize", __LINE__);
      m.objective_minimize = 1;
    } else if (t.peek() == 'a') {
      t.expect_keyword("aximize", __LINE__);
      m.objective_minimize = 0;
    } else {
      t.fail(__LINE__, "Expected Minimize|Maximize");
    }
    m.objective_expression = m.expressions.new_expression();
    t.parse_expression(m, name, id, indentation, indentation);
  }

  void constraints()
  {
    t.expect_end_of_line(EOL, __LINE__);
    const uint32_t v = indentation;
    const uint32_t i = t.measure_next_line();
    indentation = i;
    if (i <= v) return;
    while (indentation == i) t.parse_constraint(m, 0, name, id, i, indentation);
    if (indentation > v) t.fail(__LINE__, "Invalid section indentation");
  }

  // A member bound: [value], [lower;upper] with open sides, or [].
  void member_bound(int32_t &kind, double &first, double &second)
  {
    kind = bound_free;
    first = second = 0.0;
    if (t.peek() != '[') return;
    t.next();
    double lower = 0, upper = 0;
    int32_t lower_infinite = 1, upper_infinite = 1;
    if (t.skip_blanks() == ']') {
      t.next();
      return;
    }
    if (t.peek() != ';') {
      double sign = 1.0;
      if (t.peek() == '+' || t.peek() == '-') sign = t.next() == '-' ? -1.0 : 1.0;
      t.skip_blanks();
      t.read_bound_value(word, lower_infinite, lower);
      lower *= sign;
      if (t.peek() == ']') {
        if (lower_infinite) t.fail(__LINE__, "Invalid bound definition");
        t.next();
        kind = bound_fixed;
        first = second = lower;
        return;
      }
      if (t.peek() != ';') t.fail(__LINE__, "Invalid bound definition");
    }
    t.next();
    if (t.skip_blanks() != ']') {
      double sign = 1.0;
      if (t.peek() == '+' || t.peek() == '-') sign = t.next() == '-' ? -1.0 : 1.0;
      t.skip_blanks();
      t.read_bound_value(word, upper_infinite, upper);
      upper *= sign;
      t.skip_blanks();
    }
    if (t.peek() != ']') t.fail(__LINE__, "Invalid bound definition");
    t.next();
    if (!lower_infinite && !upper_infinite) {
      kind = bound_range;
      first = lower;
      second = upper;
    } else if (!lower_infinite) {
      kind = bound_lower;
      first = second = lower;
    } else if (!upper_infinite) {
      kind = bound_upper;
      first = second = upper;
    }
  }

  int64_t define_variable(int32_t bound, double first, double second)
  {
    const int64_t v = m.variable_names.index_of(name, id);
    if (m.variable_names.value(v) >= 0) t.fail(__LINE__, "Duplicate variable name");
    m.variable_names.value(v) = m.variable_blocks.add_variable(v, bound, first, second);
    return v;
  }

  // A block with a bound domain and its one variable of the same name,
  // kept as a variable of a scalar run with the block's bound. A block name
  // used before gets the variable's entry as its value; otherwise the name
  // is kept only by the variable (rptf_model::variable_block_index).
  uint32_t scalar_block(uint32_t l, int32_t kind)
  {
    const auto [b, found] = m.variable_block_names.find(name, id);
    bool defined = found && m.variable_block_names.value(b) != -1;
    if (!found) {
      const auto [v, known] = m.variable_names.find(name, id);
      defined = known && m.scalar_variable(v) >= 0;
    }
    if (defined) t.fail(__LINE__, "Duplicate variable block name");
    rptf_variable_store &vs = m.variable_blocks;
    if (vs.block_count() == 0 || vs.block_domains.back() != scalar_run)
      vs.add_block(-1, scalar_run, 0, nullptr, 0);
    // The bound in the variables' form: the value twice, or both sides.
    const double first = parameters.empty() ? 0.0 : parameters[0];
    const double second = parameters.size() > 1 ? parameters[1] : first;
    define_variable(kind, first, second);
    if (found)
      m.variable_block_names.value(b) =
          rptf_model::scalar_value(vs.block_variable_start.back() - 1);
    const int c = t.skip_blanks();
    uint32_t reached = l + 1;
    if (c != '\n' && c >= 0) t.fail(__LINE__, "Invalid variable entry");
    t.skip_continuation(l, reached);
    return reached;
  }

  // One variable block line (and its member lines); at the end the cursor
  // stands on the next line with content, whose indentation is returned.
  uint32_t variable_block(uint32_t l)
  {
    t.read_name_id(__LINE__, name, id);
    t.skip_blanks();
    int32_t kind = bound_free;
    int64_t n = 1;
    if (t.peek() == '[') {
      t.parse_domain(word, kind, parameters, n);
      if (kind == section_or || kind == section_and) t.fail(__LINE__, "Invalid variable domain");
    } else {
      parameters.clear();
    }
    // Members of the block: 1 for a bound, n(n+1)/2 for PSD(n), n otherwise.
    int64_t members = rptf_is_bound_kind(kind) ? 1 : n;
    if (kind == domain_psd) members = n <= 65535 ? n * (n + 1) / 2 : INT64_MAX;
    if (members > INT32_MAX) t.fail(__LINE__, "Invalid cone size");
    if (rptf_is_bound_kind(kind)) return scalar_block(l, kind);
    const int64_t b = m.variable_block_index(name, id);
    if (m.variable_block_names.value(b) != -1) t.fail(__LINE__, "Duplicate variable block name");
    m.variable_block_names.value(b) = m.variable_blocks.add_block(
        b, kind, n, parameters.data(), static_cast<int64_t>(parameters.size()));
    const int c = t.skip_blanks();
    uint32_t reached = l + 1;
    if (c != '\n' && c >= 0) t.fail(__LINE__, "Expected subsection");
    t.skip_continuation(l, reached);
    const uint32_t mline = reached;
    if (mline <= l) {
      // A head line alone declares its members: a size the machine cannot
      // hold is refused before the model grows, not after it has taken the
      // memory piece by piece.
      if (!mialloc_fits(static_cast<size_t>(members), ANONYMOUS_MEMBER_BYTES))
        throw std::bad_alloc();
      const int64_t first = m.variable_names.add_anonymous_values(members);
      for (int64_t k = 0; k < members; ++k)
        m.variable_names.value(first + k) = m.variable_blocks.add_variable(first + k, bound_free, 0, 0);
      return reached;
    }
    int64_t count = 0;
    while (reached == mline) {
      t.read_name_id(__LINE__, name, id);
      t.skip_blanks();
      int32_t bound;
      double first, second;
      member_bound(bound, first, second);
      t.expect_end_of_line(EOL, __LINE__);
      reached = t.measure_next_line();
      define_variable(bound, first, second);
      ++count;
    }
    if (count > members) t.fail(__LINE__, "Too many variables in block");
    if (count < members) t.fail(__LINE__, "Too few variables in block");
    if (reached > l) t.fail(__LINE__, "Expected section end");
    return reached;
  }

  void variables()
  {
    t.expect_end_of_line(EOL, __LINE__);
    const uint32_t a = indentation;
    const uint32_t l = t.measure_next_line();
    indentation = l;
    if (l <= a) return;
    while (indentation == l) indentation = variable_block(l);
    if (indentation > a) t.fail(__LINE__, "Invalid section indentation");
  }

  void integers()
  {
    t.expect_end_of_line(EOL, __LINE__);
    const uint32_t a = indentation;
    indentation = t.measure_next_line();
    while (indentation > a) {
      t.skip_continuation(indentation, indentation);
      if (indentation <= a) break;
      t.read_name_id(__LINE__, name, id);
      m.integer_variables.push_back(m.variable_names.index_of(name, id));
    }
  }

  void matrix_entry()
  {
    t.expect_char('(', __LINE__);
    t.skip_blanks();
    const int32_t i = t.read_index();
    t.skip_blanks();
    t.expect_char(',', __LINE__);
    const int32_t j = t.read_index();
    t.skip_blanks();
    t.expect_char(',', __LINE__);
    const double v = t.read_signed_float(word);
    t.skip_blanks();
    t.expect_char(')', __LINE__);
    m.add_matrix_entry(i, j, v);
  }

  void symmetric_matrixes()
  {
    t.expect_end_of_line(EOL, __LINE__);
    const uint32_t x = indentation;
    const uint32_t h = t.measure_next_line();
    indentation = h;
    if (h <= x) return;
    while (indentation == h) {
      t.read_name_id(__LINE__, name, id);
      const int64_t k = m.matrix_names.index_of(name, id);
      if (m.matrix_names.value(k) >= 0) t.fail(__LINE__, "Duplicate matrix name");
      const auto number = static_cast<int64_t>(m.matrix_orders.size());
      m.matrix_names.value(k) = number;
      t.skip_blanks();
      t.read_keyword(word);
      if (text(word) != "SYMMAT") t.fail(__LINE__, "Unknown matrix type");
      t.expect_char('(', __LINE__);
      t.skip_blanks();
      const auto order = static_cast<int32_t>(t.read_bounded_integer(INT32_MAX, __LINE__));
      t.expect_char(')', __LINE__);
      m.add_matrix(number, order);
      indentation = h + 1;
      t.skip_continuation(h, indentation);
      while (indentation > h) {
        matrix_entry();
        t.skip_continuation(h, indentation);
      }
    }
    if (indentation > x) t.fail(__LINE__, "Invalid end of section");
  }

  // A parameter line's value: the rest of the line less trailing blanks, so
  // that CR LF files and values followed by a comment set the value written.
  void put_parameter()
  {
    t.read_keyword(name);
    t.skip_blanks();
    t.expect_char('=', __LINE__);
    t.skip_blanks();
    word.clear();
    while (t.peek() >= 0 && t.peek() != '\n') word.push_back(static_cast<char>(t.next()));
    while (!word.empty() && rptf_is_blank(word.back())) word.pop_back();
    // A file sets no string parameter: they name hosts and files.
    if (text(name).substr(0, 9) == "ZLM_SPAR_") return;
    ZLM_putparam(task, name.c_str(), word.c_str());
  }

  void vendor()
  {
    t.expect_end_of_line(EOL, __LINE__);
    const uint32_t g = indentation;
    const uint32_t e = t.measure_next_line();
    indentation = e;
    if (e <= g) return;
    t.read_keyword(word);
    if (text(word) != "Parameters") {
      t.skip_deeper_lines(g, indentation);
      return;
    }
    t.expect_end_of_line(EOL, __LINE__);
    const uint32_t d = t.measure_next_line();
    indentation = d;
    if (d <= g) return;
    while (indentation == d) {
      put_parameter();
      indentation = t.measure_next_line();
    }
    if (indentation > g) t.fail(__LINE__, "Invalid end of section");
  }

  void unknown(int32_t line, int32_t column)
  {
    resreport_wrn_ptf_unknown_section("src/zolma/zolmarptf_parse", __LINE__, task, line, column,
                                      word.c_str());
    t.skip_deeper_lines(indentation, indentation);
  }

  void run()
  {
    task_line();
    while (t.peek() >= 0) {
      const int32_t line = t.line, column = t.column();
      t.read_keyword(word);
      const view w = text(word);
      if (w == "Objective")
        objective();
      else if (w == "Constraints")
        constraints();
      else if (w == "Variables")
        variables();
      else if (w == "Integers")
        integers();
      else if (w == "SymmetricMatrixes")
        symmetric_matrixes();
      else if (w == "Solutions")
        rptf_parse_solutions_section(t, m, indentation);
      else if (w == "ZOLMA")
        vendor();
      else
        unknown(line, column);
    }
    m.check_definitions();
  }
};

}  // namespace

void rptf_parse_sections(zlmtaskt *task, rptf_tokenizer &t, rptf_model &m)
{
  section_parser p{task, t, m};
  p.run();
}

// ---- Solutions -------------------------------------------------------------------------------

namespace {

// After an "i": the rest of the word beginning with "l" or with "n"; any
// other letter fails with message at the word's start (l, c).
int32_t word_after_i(rptf_tokenizer &t, int32_t l, int32_t c, std::string_view lrest, int32_t lcode,
                     std::string_view nrest, int32_t ncode, std::string_view message)
{
  t.next();
  if (t.peek() == 'l') {
    t.expect_keyword(lrest, __LINE__);
    return lcode;
  }
  if (t.peek() == 'n') {
    t.expect_keyword(nrest, __LINE__);
    return ncode;
  }
  t.fail_at(__LINE__, l, c, message);
}

}  // namespace

int32_t rptf_tokenizer::read_solution_status()
{
  const int32_t l = line, c = column();
  switch (peek()) {
  case 'f': expect_keyword("feasible", __LINE__); return 4;
  case 'n': expect_keyword("notdefined", __LINE__); return 2;
  case 'o': expect_keyword("optimal", __LINE__); return 3;
  case 'u': expect_keyword("unknown", __LINE__); return 1;
  case 'i': return word_after_i(*this, l, c, "llposed_cert", 6, "nfeas_cert", 5, "Expected ");
  default: fail_at(__LINE__, l, c, "Expected solution status keyword");
  }
}

int32_t rptf_tokenizer::read_problem_status()
{
  const int32_t l = line, c = column();
  const char *const message = "Expected problem status keyword";
  switch (peek()) {
  case 'f': expect_keyword("feasible", __LINE__); return 2;
  case 'i': return word_after_i(*this, l, c, "llposed", 4, "nfeasible", 3, message);
  case 'u':
    next();
    if (peek() != 'n') fail_at(__LINE__, l, c, message);
    next();
    if (peek() == 'b') {
      expect_keyword("bounded_or_infeasible", __LINE__);
      return 5;
    }
    if (peek() == 'k') {
      expect_keyword("known", __LINE__);
      return 1;
    }
    fail_at(__LINE__, l, c, message);
  default: fail_at(__LINE__, l, c, message);
  }
}

int32_t rptf_tokenizer::read_status_key()
{
  const int32_t l = line, c = column();
  const char *const message = "Expected valid status key";
  if (skip_blanks() != '[') fail_at(__LINE__, l, c, "Expected '['");
  next();
  int32_t code = 0;
  switch (skip_blanks()) {
  case 'a':
    next();
    if (peek() != 't') fail_at(__LINE__, l, c, message);
    next();
    if (peek() != '_') fail_at(__LINE__, l, c, message);
    next();
    if (peek() == 'l') {
      expect_keyword("lower", __LINE__);
      code = 1;
    } else if (peek() == 'u') {
      expect_keyword("upper", __LINE__);
      code = 2;
    } else {
      fail_at(__LINE__, l, c, message);
    }
    break;
  case 'b': expect_keyword("basic", __LINE__); code = 5; break;
  case 'f': expect_keyword("fixed", __LINE__); code = 3; break;
  case 'i': expect_keyword("infinite", __LINE__); code = 6; break;
  case 's': expect_keyword("super_basic", __LINE__); code = 4; break;
  case 'u': expect_keyword("unknown", __LINE__); code = 0; break;
  default: fail_at(__LINE__, l, c, message);
  }
  if (skip_blanks() != ']') fail(__LINE__, "Expected ']'");
  next();
  return code;
}

namespace {

// Up to four numbers ("." for an absent one, recorded as 0) into the four
// positions: 4 → 1..4, 3 → 1..3, 2 → 1 and 4, 1 → 1.
void read_values(rptf_tokenizer &t, sysenv_string &text, double values[4])
{
  double got[4] = {0, 0, 0, 0};
  int count = 0;
  while (count < 4 && t.peek() >= 0 && t.peek() != '\n') {
    if (t.peek() == '.') {
      t.next();
    } else {
      got[count] = t.read_signed_float(text);
    }
    ++count;
    t.skip_blanks();
  }
  values[0] = got[0];
  values[1] = count >= 3 ? got[1] : 0.0;
  values[2] = count >= 3 ? got[2] : 0.0;
  values[3] = count == 4 ? got[3] : count == 2 ? got[1] : 0.0;
}

}  // namespace

void rptf_tokenizer::parse_solution_values(sysenv_string &name, sysenv_string &id,
                                           rptf_solution_table &table, rptf_model *variable_blocks,
                                           ZLM::ptf::nameidmap<int64_t> &blocks,
                                           ZLM::ptf::nameidmap<int64_t> &items, uint32_t h,
                                           uint32_t &out)
{
  // The rest of a value line: status key and numbers; gives the next
  // line's indentation.
  auto value_line = [&](int64_t item) {
    double values[4];
    const int32_t key = read_status_key();
    skip_blanks();
    read_values(*this, name, values);
    expect_end_of_line(EOL, __LINE__);
    table.add_entry(item, key, values);
    return measure_next_line();
  };
  const uint32_t b = measure_next_line();
  out = b;
  if (b <= h) return;
  while (out == b) {
    read_name_id(__LINE__, name, id);
    table.begin_group(variable_blocks ? variable_blocks->variable_block_index(name, id)
                                      : blocks.index_of(name, id));
    const int c = skip_blanks();
    if (c != '\n' && c >= 0) {
      out = value_line(items.index_of(name, id));
      continue;
    }
    const uint32_t member = measure_next_line();
    out = member;
    if (member <= b) continue;
    while (out == member) {
      int64_t item = -1;
      if (starts_name(peek())) {
        read_name_id(__LINE__, name, id);
        item = items.index_of(name, id);
      }
      out = value_line(item);
    }
  }
}

void rptf_parse_solutions_section(rptf_tokenizer &t, rptf_model &m, uint32_t &indentation)
{
  sysenv_string name(sysenv_allocator<char>(m.env)), id(sysenv_allocator<char>(m.env)),
      word(sysenv_allocator<char>(m.env));
  t.expect_end_of_line(EOL, __LINE__);
  const uint32_t s = indentation;
  const uint32_t g = t.measure_next_line();
  indentation = g;
  while (indentation > s) {
    t.expect_keyword("Solution", __LINE__);
    t.skip_blanks();
    t.read_keyword(word);
    const view w = text(word);
    const int32_t kind = w == "basic" ? 0 : w == "interior" ? 1 : w == "integer" ? 2 : -1;
    if (kind < 0) t.fail(__LINE__, "Unexpected subsection");
    rptf_solution &sol = m.solution(kind);
    t.expect_end_of_line(EOL, __LINE__);
    const uint32_t ti = t.measure_next_line();
    if (ti <= g) t.fail(__LINE__, "Unexpected section end");
    // A line of a keyword and a primal and a dual status word.
    auto status_pair = [&](std::string_view keyword, int32_t (rptf_tokenizer::*word_of)(),
                           int32_t &primal, int32_t &dual) {
      t.expect_keyword(keyword, __LINE__);
      t.skip_blanks();
      primal = (t.*word_of)();
      t.skip_blanks();
      dual = (t.*word_of)();
      t.expect_end_of_line(EOL, __LINE__);
      if (t.measure_next_line() != ti) t.fail(__LINE__, "Unexpected section end");
    };
    status_pair("SolutionStatus", &rptf_tokenizer::read_solution_status, sol.primal_solution_status,
                sol.dual_solution_status);
    status_pair("ProblemStatus", &rptf_tokenizer::read_problem_status, sol.primal_problem_status,
                sol.dual_problem_status);
    t.expect_keyword("Objective", __LINE__);
    t.skip_blanks();
    sol.primal_objective = t.read_signed_float(word);
    t.skip_blanks();
    sol.dual_objective = t.read_signed_float(word);
    t.expect_end_of_line(EOL, __LINE__);
    indentation = t.measure_next_line();
    bool variables = false, constraints = false;
    // A Variables or Constraints subsection, each at most once.
    auto values = [&](std::string_view keyword, bool &seen, rptf_solution_table &table,
                      rptf_model *variable_blocks, ZLM::ptf::nameidmap<int64_t> &blocks,
                      ZLM::ptf::nameidmap<int64_t> &items) {
      t.expect_keyword(keyword, __LINE__);
      if (seen) t.fail(__LINE__, "Duplicate section");
      seen = true;
      t.expect_end_of_line(EOL, __LINE__);
      t.parse_solution_values(name, id, table, variable_blocks, blocks, items, ti, indentation);
    };
    while (indentation == ti) {
      if (t.peek() == 'V')
        values("Variables", variables, sol.variable_values, &m, m.variable_block_names,
               m.variable_names);
      else if (t.peek() == 'C')
        values("Constraints", constraints, sol.constraint_values, nullptr, m.block_names,
               m.row_names);
      else
        t.fail(__LINE__, "Unexpected section");
    }
  }
}
