// The body syntax of PTF sections: bracketed domains (bounds and domain
// keywords with sizes and power-cone parameters), affine expressions (signed
// terms over variables, elements of variable blocks, inner products of
// symmetric matrices with semidefinite blocks, constants), and constraint
// lines with their rows and [OR]/[AND] disjunctions. Layout is syntax: a
// line indented deeper than its owner continues or details the owner.
// Every fault raises ZLM::ptf::syntax_error at the cursor.
#include <cmath>
#include <string_view>

#include "zolma/formats/zolmarptf.h"

namespace {

// Reads one bracketed domain, one affine expression or one whole constraint and stores the result
// in the rptf_model. parse_constraint drives the rest: it lets parse_domain read the bracket,
// opens the entry, clause and block, then opens an expression for each row before parse_expression
// fills it. Control returns through `out`, the indentation of the line that ended the item, which
// callers compare with their own to tell a sibling from the end of the block. Plain linear terms
// wait in the model's pending lists and are flushed before their expression ends.
bool digit(int c) { return c >= '0' && c <= '9'; }
bool starts_name(int c) { return c == '\'' || c == '@' || rptf_is_name_start(c); }

struct domain_word {
  std::string_view word;
  rptf_domain_kind kind;
  int64_t minimum;  // smallest size; -1: the keyword takes no size
};

// Several words may share a kind, and OR and AND sit here as pseudo-domains so that one lookup
// serves them too. A minimum of -1 makes parse_domain skip the common size reading; the
// exponential and power cones then set their size in branches of their own.
constexpr domain_word kDomainWords[] = {
    {"QUAD", domain_quad, 1},         {"SOC", domain_quad, 1},
    {"RQUAD", domain_rquad, 2},       {"RSOC", domain_rquad, 2},
    {"PEXP", domain_pexp, -1},        {"DEXP", domain_dexp, -1},
    {"ZERO", domain_zero, 0},         {"PSD", domain_psd, 1},
    {"SVECPSD", domain_svecpsd, 1},   {"PGEOMEAN", domain_pgeomean, 0},
    {"DGEOMEAN", domain_dgeomean, 0}, {"POSITIVE", domain_positive, 0},
    {"NEGATIVE", domain_negative, 0}, {"FREE", domain_free, 0},
    {"OR", section_or, -1},           {"AND", section_and, -1},
    {"PPOW", domain_ppow, -1},        {"DPOW", domain_dpow, -1},
};

}  // namespace

// ---- Domains ---------------------------------------------------------------------------------

void rptf_tokenizer::parse_domain(sysenv_string &keyword, int32_t &kind,
                                  rptf_list<double> &parameters, int64_t &size)
{
  parameters.clear();
  expect_char('[', __LINE__);
  int c = skip_blanks();
  // An upper-case letter selects the keyword form. The bound form can only start with a sign, a
  // digit, a point, a semicolon, a closing bracket or the lower-case "inf".
  if (c >= 'A' && c <= 'Z') {
    read_keyword(keyword);
    const domain_word *w = nullptr;
    for (const domain_word &d : kDomainWords)
      if (d.word == std::string_view(keyword.data(), keyword.size())) w = &d;
    if (!w) fail(__LINE__, "Expected a domain type keyword");
    kind = w->kind;
    if (kind == domain_pexp || kind == domain_dexp) {
      size = 3;
    } else if (kind == domain_ppow || kind == domain_dpow) {
      expect_char('(', __LINE__);
      skip_blanks();
      // The size is read here and not by read_size, because a parameter list stands between it and
      // the closing parenthesis.
      size = static_cast<int64_t>(read_bounded_integer(INT64_MAX, __LINE__));
      if (skip_blanks() == ',') {
        next();
        skip_blanks();
        // From here on `keyword` is scratch space for the digits of floats and no longer holds the
        // domain word; `kind` was taken before.
        const double alpha = kind == domain_ppow ? read_float(keyword) : read_signed_float(keyword);
        if (kind == domain_ppow && alpha > 1.0) fail(__LINE__, "Invalid cone parameter");
        parameters.push_back(alpha);
        // The comma form gives one exponent and derives the other: "(3,0.4)" stores 0.4 and 0.6.
        // The semicolon form stores its list as written: "(3;1,2)" stores 1 and 2.
        parameters.push_back(1.0 - alpha);
      } else {
        expect_char(';', __LINE__);
        skip_blanks();
        parameters.push_back(read_signed_float(keyword));
        while (skip_blanks() == ',') {
          next();
          skip_blanks();
          parameters.push_back(read_signed_float(keyword));
        }
      }
      skip_blanks();
      expect_char(')', __LINE__);
      if (size >= 1 && static_cast<int64_t>(parameters.size()) > size - 1)
        fail(__LINE__, "Invalid cone parameter list");
    } else if (w->minimum >= 0) {
      // OR and AND reach neither this branch nor the ones above, so `size` keeps the value the
      // caller gave it.
      size = read_size();
      if (size < w->minimum) fail(__LINE__, "Invalid cone size");
    }
    if (peek() != ']') fail(__LINE__, "Invalid bound definition");
    next();
    return;
  }
  size = 1;
  if (c == ']') {
    next();
    kind = bound_free;
    return;
  }
  // A bound: [lower;upper] with either side empty or infinite, or [value].
  double first = 0, second = 0, sign = 1.0;
  // Both sides start as infinite, so an empty side needs no code of its own: "[;5]" leaves the
  // first flag set and reads only the second value.
  int32_t first_infinite = 1, second_infinite = 1;
  if (c != ';') {
    if (c == '+' || c == '-') {
      sign = next() == '-' ? -1.0 : 1.0;
      skip_blanks();
    }
    read_bound_value(keyword, first_infinite, first);
    // For "inf" only the flag counts; the value stays zero, so the sign has no effect on it.
    first *= sign;
    if (peek() == ']') {
      // A single infinite value would fix the bound at nothing.
      if (first_infinite) fail(__LINE__, "Invalid bound definition");
      next();
      kind = bound_fixed;
      parameters.push_back(first);
      return;
    }
    if (peek() != ';') fail(__LINE__, "Invalid bound definition");
  }
  next();
  if (skip_blanks() != ']') {
    sign = 1.0;
    if (peek() == '+' || peek() == '-') {
      sign = next() == '-' ? -1.0 : 1.0;
      skip_blanks();
    }
    read_bound_value(keyword, second_infinite, second);
    second *= sign;
    skip_blanks();
  }
  // The kind fixes how many parameters follow: none for free, one for lower, upper or fixed, two
  // for a range. So "[-inf;4]" becomes an upper bound with 4, and "[1;2]" a range with 1 and 2.
  // The loader indexes the parameters by kind and relies on this.
  if (first_infinite && second_infinite) {
    kind = bound_free;
  } else if (first_infinite) {
    kind = bound_upper;
    parameters.push_back(second);
  } else if (second_infinite) {
    kind = bound_lower;
    parameters.push_back(first);
  } else {
    kind = bound_range;
    parameters.push_back(first);
    parameters.push_back(second);
  }
  if (peek() != ']') fail(__LINE__, "Invalid bound definition");
  next();
}

// ---- Expressions -----------------------------------------------------------------------------

namespace {

constexpr size_t PENDING_TERMS = 64;

// The waiting linear terms of the expression into the store, in the order
// they were read, so that variables are numbered as their names first
// appear.
void resolve_pending(rptf_model &m)
{
  // The texts lie end to end, with the end offsets marking the cuts. For x followed by yy@1 the
  // names are "xyy" with ends 1 and 3, and the ids are "1" with ends 0 and 1.
  size_t name0 = 0, id0 = 0;
  for (size_t k = 0; k < m.pending_hashes.size(); ++k) {
    const size_t name1 = m.pending_name_ends[k], id1 = m.pending_id_ends[k];
    const std::string_view name(m.pending_names.data() + name0, name1 - name0);
    const std::string_view id(m.pending_ids.data() + id0, id1 - id0);
    m.expressions.add_linear_term(m.variable_names.index_of_hashed(name, id, m.pending_hashes[k]),
                                  m.pending_coefficients[k]);
    name0 = name1;
    id0 = id1;
  }
  // The six lists are parallel and must be emptied together, or later offsets would cut the wrong
  // text.
  m.pending_names.clear();
  m.pending_ids.clear();
  m.pending_name_ends.clear();
  m.pending_id_ends.clear();
  m.pending_hashes.clear();
  m.pending_coefficients.clear();
}

// A linear term waits with its name until the expression ends, so that
// the table slots asked for as the names are read overlap their memory
// waits. A term without name and id is anonymous and is put at once
// (after the waiting ones).
void defer_linear_term(rptf_model &m, std::string_view name, std::string_view id,
                       double coefficient)
{
  if (name.empty() && id.empty()) {
    resolve_pending(m);
    m.expressions.add_linear_term(m.variable_names.index_of(name, id), coefficient);
    return;
  }
  // A full batch is flushed before the new term is queued, which bounds the queue and keeps the
  // order of reading.
  if (m.pending_hashes.size() >= PENDING_TERMS) resolve_pending(m);
  const uint64_t hash = m.variable_names.hash_of(name, id);
  m.variable_names.prefetch(hash);
  m.pending_names.append(name.data(), name.size());
  m.pending_ids.append(id.data(), id.size());
  m.pending_name_ends.push_back(m.pending_names.size());
  m.pending_id_ends.push_back(m.pending_ids.size());
  m.pending_hashes.push_back(hash);
  m.pending_coefficients.push_back(coefficient);
}

}  // namespace

// `a` is the owner's indentation. On return `out` is at most `a` if the layout or the end of input
// closed the expression, and greater than `a` if a semicolon did.
void rptf_tokenizer::parse_expression(rptf_model &m, sysenv_string &name, sysenv_string &id,
                                      uint32_t a, uint32_t &out)
{
  rptf_expression_store &x = m.expressions;
  resolve_pending(m);
  // skip_continuation writes `out` only when it crosses a line feed or meets the end. Starting at
  // a + 1 therefore means "still inside" for as long as the text stays on the owner's line.
  out = a + 1;
  skip_continuation(a, out);
  if (out <= a) return;
  double constant = 0.0;
  while (out > a) {
    int c = peek();
    if (c == ';') {
      next();
      break;
    }
    // Each term carries a sign, the first one included, so a sign is also what separates one term
    // from the next.
    if (c != '+' && c != '-') fail(__LINE__, "Expected plus or minus");
    const double sign = next() == '-' ? -1.0 : 1.0;
    skip_continuation(a, out);
    c = peek();
    if (c == '<') {
      next();
      x.new_inner_term();
      double inner = 1.0;
      if (skip_blanks() == '+' || peek() == '-') {
        inner = next() == '-' ? -1.0 : 1.0;
        skip_blanks();
      }
      for (;;) {
        double weight = 1.0;
        if (digit(peek()) || peek() == '.') {
          weight = read_float(name);
          skip_blanks();
        }
        read_name_id(__LINE__, name, id);
        // The term has no coefficient of its own, so the outer sign goes into each weight: "-<2 A
        // - B; X>" stores -2 for A and +1 for B.
        x.add_inner_entry(m.matrix_names.index_of(name, id), sign * inner * weight);
        if (skip_blanks() != '+' && peek() != '-') break;
        inner = next() == '-' ? -1.0 : 1.0;
        skip_blanks();
      }
      skip_blanks();
      expect_char(';', __LINE__);
      skip_blanks();
      read_name_id(__LINE__, name, id);
      x.set_inner_term_block(m.variable_block_index(name, id));
      skip_blanks();
      expect_char('>', __LINE__);
      skip_continuation(a, out);
      continue;
    }
    double coefficient = 1.0;
    // A number is a constant or a coefficient depending on what follows. In "+3 -x" the next sign
    // makes 3 a constant; in "+3 x" the name makes it the coefficient of x.
    if (digit(c) || c == '.') {
      const double value = read_float(name);
      skip_continuation(a, out);
      if (out <= a) {
        constant += sign * value;
        break;
      }
      if (peek() == '+' || peek() == '-') {
        constant += sign * value;
        // The sign is left unread, since the head of the loop takes it as the start of the next
        // term.
        continue;
      }
      coefficient = value;
    }
    read_name_id(__LINE__, name, id);
    if (peek() == '[') {
      next();
      const int32_t row = read_index();
      // A column of -1 records that only one index was written.
      int32_t column = -1;
      if (peek() == ',') {
        next();
        column = read_index();
      }
      if (peek() != ']') fail(__LINE__, "Expected ']'");
      next();
      x.add_element_term(m.variable_block_index(name, id), row, column, sign * coefficient);
    } else {
      defer_linear_term(m, std::string_view(name.data(), name.size()),
                        std::string_view(id.data(), id.size()), sign * coefficient);
    }
    skip_continuation(a, out);
  }
  // add_linear_term is not told which expression it serves, so waiting terms must be stored before
  // the caller opens the next one.
  resolve_pending(m);
  x.set_constant(constant);
}

// ---- Constraint lines ------------------------------------------------------------------------

namespace {

// Tells whether n = k(k+1)/2 for a whole k. The root only proposes k and the integer product
// decides: 6 gives k = 3 and 3*4/2 = 6, while 5 gives k = 2 and 3, which differs.
bool is_triangular(int64_t n)
{
  const auto k = static_cast<int64_t>((std::sqrt(8.0 * static_cast<double>(n) + 1.0) - 1.0) / 2.0);
  return k * (k + 1) / 2 == n;
}

}  // namespace

// `mode` tells where the line stands: 0 at the top level, 1 directly under an OR, 2 inside an AND.
// It recurses for the lines under OR and AND, so nesting ends at those two levels.
void rptf_tokenizer::parse_constraint(rptf_model &m, int32_t mode, sysenv_string &name,
                                      sysenv_string &id, uint32_t a, uint32_t &out)
{
  rptf_constraint_store &cs = m.constraints;
  name.clear();
  id.clear();
  if (starts_name(peek())) read_name_id(__LINE__, name, id);
  skip_blanks();
  sysenv_string keyword(sysenv_allocator<char>(m.env));
  rptf_list<double> parameters{sysenv_allocator<double>(m.env)};
  int32_t kind = bound_free;
  int64_t n = 1;
  parse_domain(keyword, kind, parameters, n);
  if (kind == domain_psd) fail(__LINE__, "Invalid domain for constraints");
  if (kind == domain_svecpsd && !is_triangular(n)) fail(__LINE__, "Invalid variable domain dimension");
  if (kind == section_or && mode != 0) fail(__LINE__, "OR section is not allowed here");
  if (kind == section_and && mode != 1) fail(__LINE__, "AND section is not allowed here");
  skip_blanks();

  if (kind == section_and || kind == section_or) {
    if (kind == section_and) {
      // The clause is opened once here; the blocks below are parsed with mode 2, which opens none,
      // so they all join this clause.
      cs.new_clause();
    } else {
      const int64_t d = m.disjunction_names.index_of(name, id);
      // A value of zero or more marks a name already defined; the same test guards blocks and
      // rows.
      if (m.disjunction_names.value(d) >= 0) fail(__LINE__, "Duplicate constraint block name");
      m.disjunction_names.value(d) = cs.new_disjunction(d);
    }
    if (peek() != '\n')
      fail(__LINE__, kind == section_and ? "Expected a list of affine constraints"
                                         : "Expected a list of disjunction clauses");
    // The first child line sets the indentation that its siblings must match exactly for the loop
    // to go on.
    const uint32_t u = measure_next_line();
    out = u;
    if (u > a)
      while (out == u) parse_constraint(m, kind == section_and ? 2 : 1, name, id, u, out);
    return;
  }

  // A block directly under an OR forms a clause by itself, as if it stood alone inside an AND.
  if (mode == 1)
    cs.new_clause();
  else if (mode == 0)
    cs.new_plain_entry(rptf_is_bound_kind(kind));
  const int64_t bn = m.block_names.index_of(name, id);
  if (m.block_names.value(bn) >= 0) fail(__LINE__, "Duplicate constraint block name");
  m.block_names.value(bn) =
      cs.add_block(bn, kind, parameters.data(), static_cast<int64_t>(parameters.size()));

  // The single row of a block written without row lines bears the block's name.
  auto single_row = [&]() {
    const auto [bname, bid] = m.block_names.key_of(bn);
    const int64_t r = m.row_names.index_of(bname, bid);
    if (m.row_names.value(r) >= 0) fail(__LINE__, "Duplicate constraint name");
    cs.add_row(m.expressions.new_expression(), r);
  };

  if (n == 0) {
    if (peek() != '\n') fail(__LINE__, "Expected empty constraint");
    // Nothing but the line feed is left, so this call only finds the indentation of the next line
    // for the caller.
    out = a + 1;
    skip_continuation(a, out);
    return;
  }
  if (peek() == '\n') {
    const uint32_t u = measure_next_line();
    out = u;
    // With no deeper line below, a block of size 1 still gets its row, with an empty expression.
    if (u <= a) {
      if (n != 1) fail(__LINE__, "Empty constraint block");
      single_row();
      return;
    }
    int64_t rows = 0;
    while (out == u) {
      int64_t r;
      // A row label is written "name:" or "name[]"; a row without one starts with the sign of its
      // first term.
      if (starts_name(peek())) {
        read_name_id(__LINE__, name, id);
        if (skip_blanks() == ':') {
          next();
        } else if (peek() == '[') {
          next();
          if (peek() != ']') fail(__LINE__, "Expected a constraint row");
          next();
        } else {
          fail(__LINE__, "Expected a constraint row");
        }
        r = m.row_names.index_of(name, id);
        if (m.row_names.value(r) >= 0) fail(__LINE__, "Duplicate constraint name");
      } else {
        r = m.row_names.index_of("", "");
      }
      // The row number is stored before the expression is parsed because parse_expression
      // overwrites `name` and `id`; storing it also marks the label as used.
      m.row_names.value(r) = cs.add_row(m.expressions.new_expression(), r);
      // The row's own indentation is the limit here, so deeper lines continue the row and a line
      // level with it starts the next one.
      parse_expression(m, name, id, u, out);
      ++rows;
    }
    // With the block at 0 and its rows at 4, a line at 2 ends the loop but still lies inside the
    // block, and is refused here.
    if (out > a) fail(__LINE__, "Invalid indentation");
    if (rows != n) fail(__LINE__, "Incorrect number of rows in constraint block");
    return;
  }
  if (n != 1) fail(__LINE__, "Expected constraint of size 1");
  single_row();
  parse_expression(m, name, id, a, out);
  // Only a semicolon leaves `out` above `a`. After it nothing may follow on the line or on deeper
  // lines.
  if (out > a) {
    skip_continuation(a, out);
    if (out > a) fail(__LINE__, "Invalid expression");
  }
}
