// The PTF reader's own types: the exceptions of the reader, the name maps
// that turn (name, id) keys into dense item numbers, the tokenizer over a
// buffered byte reader, and the intermediate model that the parse phase
// fills before anything but vendor parameters reaches the task.
//
// Reading has two phases. rptf_parse_sections reads the whole text into an
// rptf_model and checks at the end of the input that every used name was
// defined; rptf_load_model then puts the model into the task through the
// exported task interface. Inside the reader every failure is an exception:
// ZLM::ptf::syntax_error (with the input position), the two item errors of
// the end-of-input check, ZLM::ptf::zolma_error (a task call of the loader
// failed and has reported its code), std::bad_alloc, or the stream layer's
// exceptions. The entry points (zolmaformats.h, zolma.h) map them.
#ifndef ZOLMA_ZOLMA_ZOLMARPTF_H
#define ZOLMA_ZOLMA_ZOLMARPTF_H

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cpub/gio.h"
#include "cpub/sysenvstr.h"
#include "zolma/formats/zolmanametable.h"

struct zlmtaskt;
struct dtoaenv;

template <class T>
using rptf_list = std::vector<T, sysenv_allocator<T>>;

// ---- Exceptions ------------------------------------------------------------------------------

namespace ZLM::ptf {

// A fault of the text at input line and column (both from 1; the column
// counts bytes since the last line feed and points at the next unread byte).
struct syntax_error {
  const char *source_file;
  int32_t source_line;
  int32_t input_line;
  int32_t input_column;
  std::string message;
};

// The text of an item: its name, then "@" and its id when it has one.
struct item_error {
  std::string item;
};

// A name used but never defined; kind is "variable", "variable block",
// "constraint block" or "matrix".
struct undefined_problem_item_error : item_error {
  std::string kind;
  const char *source_file;
  int32_t source_line;
};

// A block whose listed solution values differ in number from its size.
struct inconsistent_item_error : item_error {};

// A task call of the loader returned the non-zero code, already reported.
struct zolma_error {
  const char *source_file;
  int32_t source_line;
  int32_t code;
};

// ---- Name maps -------------------------------------------------------------------------------

// Keys (name, id) numbered 0, 1, ... in the order first seen, looked up in
// the readers' name table (zolmanametable.h) under one byte string per key,
// from which the name and the id are read back. Items whose name and id are
// both empty are anonymous: each insertion makes a new one and none is ever
// found.
class base_nameidmap {
public:
  base_nameidmap(sysenvt *env, int64_t expected, int64_t entry_factor);
  virtual ~base_nameidmap() = default;
  base_nameidmap(const base_nameidmap &) = delete;
  base_nameidmap &operator=(const base_nameidmap &) = delete;

  // (index, true) when present; (0, false) otherwise.
  std::pair<int64_t, bool> find(std::string_view name, std::string_view id) const;
  // (index, false) for a present key; else adds it and gives (new index, true).
  std::pair<int64_t, bool> insert(std::string_view name, std::string_view id);
  // The same with the key's hash (hash_of) given.
  std::pair<int64_t, bool> insert_hashed(std::string_view name, std::string_view id, uint64_t hash);
  // The hash of a key that is not anonymous.
  uint64_t hash_of(std::string_view name, std::string_view id) const;
  // Asks the processor for the table slot of a hash ahead of its lookup.
  void prefetch(uint64_t hash) const { table_.prefetch(hash); }
  // Adds n anonymous items; returns the first one's index.
  int64_t add_anonymous(int64_t n);
  std::pair<std::string_view, std::string_view> key_of(int64_t i) const;
  std::string_view name_of(int64_t i) const;
  int64_t size() const noexcept { return table_.count(); }
  // The longest name of all items.
  int64_t longest_name() const noexcept { return longest_; }
  // The item's text for messages: name, and "@" with the id when there is one.
  std::string text_of(int64_t i) const;
  // Frees the lookup index once no key will be looked up or added again;
  // the items' keys and values stay.
  void drop_lookup();
  // Frees the keys as well; only the values stay usable.
  void drop_keys();

private:
  // The table's key of (name, id): the name, the id and the id's length (one
  // byte below 255; else eight bytes and 255), so that different pairs have
  // different keys and a key read from its end gives the pair back. Built in
  // key_, which it returns.
  std::string_view tablekey(std::string_view name, std::string_view id) const;

  zolmafmt_names table_;
  mutable rptf_list<char> key_;
  int64_t longest_ = 0;
};

// A name map with one value per item; a new key gets the default value.
template <class V>
class nameidmap : public base_nameidmap {
public:
  nameidmap(sysenvt *env, int64_t expected, int64_t entry_factor, V default_value)
      : base_nameidmap(env, expected, entry_factor), default_(default_value),
        values(sysenv_allocator<V>(env))
  {
  }
  int64_t index_of(std::string_view name, std::string_view id)
  {
    const auto [index, added] = insert(name, id);
    if (added) values.push_back(default_);
    return index;
  }
  int64_t index_of_hashed(std::string_view name, std::string_view id, uint64_t hash)
  {
    const auto [index, added] = insert_hashed(name, id, hash);
    if (added) values.push_back(default_);
    return index;
  }
  // Anonymous items with their values.
  int64_t add_anonymous_values(int64_t n)
  {
    const int64_t first = add_anonymous(n);
    values.resize(static_cast<size_t>(first + n), default_);
    return first;
  }
  V &value(int64_t i) { return values[static_cast<size_t>(i)]; }
  V value(int64_t i) const { return values[static_cast<size_t>(i)]; }

private:
  V default_;

public:
  rptf_list<V> values;
};

}  // namespace ZLM::ptf

// ---- Domain kinds ----------------------------------------------------------------------------

enum rptf_domain_kind : int32_t {
  bound_free = 0,
  bound_lower = 1,
  bound_upper = 2,
  bound_range = 3,
  bound_fixed = 7,
  domain_quad = 256,
  domain_rquad = 257,
  domain_ppow = 258,
  domain_dpow = 259,
  domain_pexp = 260,
  domain_dexp = 261,
  domain_zero = 262,
  domain_psd = 263,
  domain_svecpsd = 264,
  domain_pgeomean = 265,
  domain_dgeomean = 266,
  domain_positive = 267,
  domain_negative = 268,
  domain_free = 269,
  section_or = 1024,
  section_and = 1025,
  // The variables of consecutive blocks with a bound domain (scalar
  // variables), stored as one block of the model without a name.
  scalar_run = 2048,
};

inline bool rptf_is_bound_kind(int32_t kind)
{
  return kind == bound_free || kind == bound_lower || kind == bound_upper || kind == bound_range ||
         kind == bound_fixed;
}

// ---- Model -----------------------------------------------------------------------------------

// An append-only list in blocks of a fixed number of entries: it grows
// without moving what it holds, and the blocks that lie wholly before an
// index can be given back while the rest stays (the loader frees the terms
// of the expressions the task already holds).
template <class T>
class rptf_blocklist {
public:
  explicit rptf_blocklist(sysenvt *env) : env_(env), blocks_(sysenv_allocator<rptf_list<T>>(env)) {}

  void push_back(T value)
  {
    if ((size_ & MASK) == 0) {
      blocks_.emplace_back(sysenv_allocator<T>(env_));
      blocks_.back().reserve(BLOCK);
    }
    blocks_.back().push_back(value);
    ++size_;
  }
  T operator[](int64_t i) const { return blocks_[static_cast<size_t>(i >> SHIFT)][i & MASK]; }
  int64_t size() const { return size_; }
  // Frees every block whose entries all lie before index end, but for the
  // blocks that hold an entry of [keep_first, keep_end), which stay until
  // clear(). The entries before end are not read again.
  void release_before(int64_t end, int64_t keep_first, int64_t keep_end)
  {
    for (; examined_ < (end >> SHIFT); ++examined_) {
      const int64_t first = examined_ << SHIFT, last = first + BLOCK;
      if (first < keep_end && keep_first < last) continue;
      rptf_list<T>(sysenv_allocator<T>(env_)).swap(blocks_[static_cast<size_t>(examined_)]);
    }
  }
  void clear()
  {
    decltype(blocks_)(blocks_.get_allocator()).swap(blocks_);
    size_ = 0;
    examined_ = 0;
  }

private:
  static constexpr int SHIFT = 16;
  static constexpr int64_t BLOCK = int64_t{1} << SHIFT, MASK = BLOCK - 1;
  sysenvt *env_;
  rptf_list<rptf_list<T>> blocks_;
  int64_t size_ = 0;
  int64_t examined_ = 0;  // blocks before it are freed or kept
};

// All affine expressions: the objective and every constraint row.
struct rptf_expression_store {
  explicit rptf_expression_store(sysenvt *e);

  int64_t new_expression();
  void set_constant(double c) { constants.back() = c; }
  void add_linear_term(int64_t variable_name, double coefficient);
  void add_element_term(int64_t block_name, int32_t row, int32_t column, double coefficient);
  void new_inner_term();
  void add_inner_entry(int64_t matrix_name, double weight);
  void set_inner_term_block(int64_t block_name) { inner_term_blocks.back() = block_name; }
  int64_t expression_count() const { return static_cast<int64_t>(constants.size()); }

  sysenvt *env;
  rptf_list<double> constants{sysenv_allocator<double>(env)};
  rptf_list<int64_t> linear_start{1, 0, sysenv_allocator<int64_t>(env)};
  // Items of the variable name map, whose numbers fit 32 bits.
  rptf_blocklist<int32_t> linear_variables{env};
  rptf_blocklist<double> linear_coefficients{env};
  rptf_list<int64_t> element_start{1, 0, sysenv_allocator<int64_t>(env)};
  rptf_list<int64_t> element_blocks{sysenv_allocator<int64_t>(env)};
  rptf_list<int32_t> element_rows{sysenv_allocator<int32_t>(env)};
  rptf_list<int32_t> element_columns{sysenv_allocator<int32_t>(env)};
  rptf_list<double> element_coefficients{sysenv_allocator<double>(env)};
  rptf_list<int64_t> inner_term_start{1, 0, sysenv_allocator<int64_t>(env)};
  rptf_list<int64_t> inner_term_blocks{sysenv_allocator<int64_t>(env)};
  rptf_list<int64_t> inner_entry_start{1, 0, sysenv_allocator<int64_t>(env)};
  rptf_list<int64_t> inner_entry_matrices{sysenv_allocator<int64_t>(env)};
  rptf_list<double> inner_entry_weights{sysenv_allocator<double>(env)};
};

// The Constraints sections as a tree: entries own clauses, clauses own
// blocks, blocks own rows. Entry kinds: 0 disjunction, 1 conic, 2 linear.
struct rptf_constraint_store {
  explicit rptf_constraint_store(sysenvt *e) : env(e) {}

  void new_plain_entry(bool linear);
  int64_t new_disjunction(int64_t name_index);
  void new_clause();
  int64_t add_block(int64_t name_index, int32_t kind, const double *parameters, int64_t count);
  int64_t add_row(int64_t expression, int64_t name_index);

  int64_t block_count() const { return static_cast<int64_t>(block_domains.size()); }
  int64_t entry_count() const { return static_cast<int64_t>(entry_kinds.size()); }
  int64_t entry_clause_count(int64_t e) const
  {
    return entry_clause_start[e + 1] - entry_clause_start[e];
  }
  int32_t block_domain(int64_t b) const { return block_domains[b]; }
  int64_t block_name(int64_t b) const { return block_name_indices[b]; }
  int64_t row_expression(int64_t r) const { return row_expressions[r]; }
  int64_t block_first_row(int64_t b) const { return block_row_start[b]; }
  int64_t block_end_row(int64_t b) const { return block_row_start[b + 1]; }
  int64_t block_row_count(int64_t b) const { return block_end_row(b) - block_first_row(b); }
  const double *block_parameters(int64_t b) const { return parameters.data() + parameter_start[b]; }
  int64_t block_parameter_count(int64_t b) const
  {
    return parameter_start[b + 1] - parameter_start[b];
  }

  sysenvt *env;
  rptf_list<int64_t> block_row_start{1, 0, sysenv_allocator<int64_t>(env)};
  rptf_list<int64_t> row_expressions{sysenv_allocator<int64_t>(env)};
  rptf_list<int64_t> row_name_indices{sysenv_allocator<int64_t>(env)};
  rptf_list<int32_t> block_domains{sysenv_allocator<int32_t>(env)};
  rptf_list<double> parameters{sysenv_allocator<double>(env)};
  rptf_list<int64_t> parameter_start{1, 0, sysenv_allocator<int64_t>(env)};
  rptf_list<int64_t> block_name_indices{sysenv_allocator<int64_t>(env)};
  rptf_list<int64_t> clause_block_start{1, 0, sysenv_allocator<int64_t>(env)};
  rptf_list<int64_t> entry_clause_start{1, 0, sysenv_allocator<int64_t>(env)};
  rptf_list<int64_t> entry_name_indices{sysenv_allocator<int64_t>(env)};
  rptf_list<uint8_t> entry_kinds{sysenv_allocator<uint8_t>(env)};
};

// Variable blocks and their variables; a variable belongs to the block added
// last before it. Blocks with a bound domain (one variable of the block's
// name) are not kept one by one: consecutive ones share a scalar_run block,
// each variable with its own bound (rptf_model::variable_block_index).
// Bound kinds of variables: free (0, 0), lower/upper/fixed (the value
// twice), range (lower, upper).
struct rptf_variable_store {
  explicit rptf_variable_store(sysenvt *e) : env(e) {}

  int64_t add_block(int64_t name_index, int32_t kind, int64_t size, const double *parameters,
                    int64_t count);
  int64_t add_variable(int64_t name_index, int32_t bound, double first, double second);
  int64_t block_count() const { return static_cast<int64_t>(block_domains.size()); }
  int64_t block_variable_count(int64_t b) const
  {
    return block_variable_start[b + 1] - block_variable_start[b];
  }

  sysenvt *env;
  rptf_list<int64_t> block_name_indices{sysenv_allocator<int64_t>(env)};
  rptf_list<int32_t> block_domains{sysenv_allocator<int32_t>(env)};
  rptf_list<double> parameters{sysenv_allocator<double>(env)};
  rptf_list<int64_t> parameter_start{1, 0, sysenv_allocator<int64_t>(env)};
  rptf_list<int32_t> block_sizes{sysenv_allocator<int32_t>(env)};
  rptf_list<int64_t> block_variable_start{1, 0, sysenv_allocator<int64_t>(env)};
  rptf_list<int64_t> variable_name_indices{sysenv_allocator<int64_t>(env)};
  rptf_list<int32_t> variable_bounds{sysenv_allocator<int32_t>(env)};
  rptf_list<double> variable_first_values{sysenv_allocator<double>(env)};
  rptf_list<double> variable_second_values{sysenv_allocator<double>(env)};
};

// Solution values grouped by block; four values per entry (level, dual of
// the lower bound, dual of the upper bound, remaining dual).
struct rptf_solution_table {
  explicit rptf_solution_table(sysenvt *e) : env(e) {}

  void begin_group(int64_t block_name);
  void add_entry(int64_t item, int32_t status, const double values[4]);
  int64_t group_count() const { return static_cast<int64_t>(group_keys.size()); }

  sysenvt *env;
  rptf_list<int64_t> group_keys{sysenv_allocator<int64_t>(env)};
  rptf_list<int64_t> group_entry_start{1, 0, sysenv_allocator<int64_t>(env)};
  rptf_list<int32_t> entry_statuses{sysenv_allocator<int32_t>(env)};
  rptf_list<int64_t> entry_items{sysenv_allocator<int64_t>(env)};
  rptf_list<double> entry_values{sysenv_allocator<double>(env)};
};

struct rptf_solution {
  explicit rptf_solution(sysenvt *e) : env(e), variable_values(e), constraint_values(e) {}

  sysenvt *env;
  double primal_objective = 0;
  double dual_objective = 0;
  int32_t primal_solution_status = 0;
  int32_t dual_solution_status = 0;
  int32_t primal_problem_status = 0;
  int32_t dual_problem_status = 0;
  rptf_solution_table variable_values;
  rptf_solution_table constraint_values;
};

struct rptf_model {
  explicit rptf_model(sysenvt *e);
  ~rptf_model();
  rptf_model(const rptf_model &) = delete;
  rptf_model &operator=(const rptf_model &) = delete;

  // The item of a variable block name, made when absent. Its value is -1
  // while the block is undefined, the block's number, or for a block with
  // a bound domain (a scalar variable, kept under its variable's name alone
  // until a name is looked up as a block) scalar_value of its variable's
  // entry in the variable store.
  int64_t variable_block_index(std::string_view name, std::string_view id);
  // The store entry of the scalar variable of variable item v, or -1.
  int64_t scalar_variable(int64_t v) const;
  static int64_t scalar_value(int64_t entry) { return -2 - entry; }
  static bool is_scalar_value(int64_t value) { return value <= -2; }
  static int64_t scalar_entry(int64_t value) { return -2 - value; }
  void add_matrix(int64_t number, int32_t order);
  void add_matrix_entry(int32_t i, int32_t j, double value);
  // The end-of-input check: undefined names, then solution block sizes.
  void check_definitions() const;
  // The record of a solution kind (0 basic, 1 interior, 2 integer), made on
  // first use.
  rptf_solution &solution(int32_t kind);

  sysenvt *env;
  sysenv_string task_name{sysenv_allocator<char>(env)};
  sysenv_string objective_name{sysenv_allocator<char>(env)};
  ZLM::ptf::nameidmap<int64_t> disjunction_names{env, 128, 1, -1};
  ZLM::ptf::nameidmap<int64_t> block_names{env, 128, 1, -1};
  ZLM::ptf::nameidmap<int64_t> row_names{env, 128, 1, -1};
  ZLM::ptf::nameidmap<int64_t> variable_block_names{env, 128, 1, -1};
  ZLM::ptf::nameidmap<int64_t> variable_names{env, 128, 1, -1};
  ZLM::ptf::nameidmap<int64_t> matrix_names{env, 128, 1, -1};
  // A file without an Objective section minimizes.
  int32_t objective_minimize = 1;
  int64_t objective_expression = -1;
  rptf_expression_store expressions{env};
  rptf_constraint_store constraints{env};
  rptf_variable_store variable_blocks{env};
  rptf_list<int64_t> integer_variables{sysenv_allocator<int64_t>(env)};
  rptf_list<int64_t> matrix_numbers{sysenv_allocator<int64_t>(env)};
  rptf_list<int32_t> matrix_orders{sysenv_allocator<int32_t>(env)};
  rptf_list<int64_t> matrix_entry_start{1, 0, sysenv_allocator<int64_t>(env)};
  rptf_list<int32_t> matrix_entry_rows{sysenv_allocator<int32_t>(env)};
  rptf_list<int32_t> matrix_entry_columns{sysenv_allocator<int32_t>(env)};
  rptf_list<double> matrix_entry_values{sysenv_allocator<double>(env)};
  rptf_solution *basic_solution = nullptr;
  rptf_solution *interior_solution = nullptr;
  rptf_solution *integer_solution = nullptr;
  // Linear terms of the expression being read whose variables are not
  // looked up yet (rptf_tokenizer::parse_expression): names and ids back to
  // back, their ends, the keys' hashes and the coefficients.
  sysenv_string pending_names{sysenv_allocator<char>(env)};
  sysenv_string pending_ids{sysenv_allocator<char>(env)};
  rptf_list<size_t> pending_name_ends{sysenv_allocator<size_t>(env)};
  rptf_list<size_t> pending_id_ends{sysenv_allocator<size_t>(env)};
  rptf_list<uint64_t> pending_hashes{sysenv_allocator<uint64_t>(env)};
  rptf_list<double> pending_coefficients{sysenv_allocator<double>(env)};
};

// ---- Tokenizer -------------------------------------------------------------------------------

// A cursor over the bytes of a buffered reader, driven directly by the
// parsers: comments read as the line feed that ends them, lines and the
// column of the next unread byte are counted, and every lexical fault is a
// syntax_error at the cursor. Characters are 0..255, -1 at the end.
struct rptf_tokenizer {
  rptf_tokenizer(dtoaenv *numbers, ZLM::IO::BufferedReader &reader);

  // Takes one character; a comment reads as the line feed that ends it.
  int next()
  {
    const int c = peek();
    peeked_ = NOPEEK;
    if (c == '\n') {
      ++line;
      line_start = taken();
    }
    return c;
  }
  // The next character, not taken; a comment ahead is taken up to the line
  // feed that ends it.
  int peek()
  {
    if (peeked_ == NOPEEK) {
      int c = reader.get_byte();
      if (c == '#')
        do c = reader.get_byte();
        while (c >= 0 && c != '\n');
      peeked_ = c;
    }
    return peeked_;
  }
  int32_t column() const;
  int skip_blanks();
  [[noreturn]] void fail(int32_t source_line, std::string_view message) const;
  [[noreturn]] void fail_at(int32_t source_line, int32_t line, int32_t column,
                            std::string_view message) const;

  void expect_keyword(std::string_view keyword, int32_t source_line);
  void read_keyword(sysenv_string &text);
  int expect_end_of_line(std::string_view message, int32_t source_line);
  void skip_deeper_lines(uint32_t limit, uint32_t &indentation);
  void skip_continuation(uint32_t limit, uint32_t &indentation);
  // Takes the line feed the cursor stands on (if any) and counts the blanks
  // of the next line with content; the cursor stays on its first character.
  uint32_t measure_next_line();
  void read_name(int32_t source_line, sysenv_string &name);
  void read_name_id(int32_t source_line, sysenv_string &name, sysenv_string &id);
  int expect_char(int c, int32_t source_line);
  int32_t read_index();
  uint64_t read_bounded_integer(uint64_t maximum, int32_t source_line);
  int64_t read_size();
  double read_float(sysenv_string &text);
  double read_signed_float(sysenv_string &text);
  // "inf" sets infinite (value untouched); an unsigned float otherwise.
  void read_bound_value(sysenv_string &text, int32_t &infinite, double &value);

  // Body parsers (expressions, domains, constraint blocks, solutions).
  void parse_domain(sysenv_string &keyword, int32_t &kind, rptf_list<double> &parameters,
                    int64_t &size);
  void parse_expression(rptf_model &m, sysenv_string &name, sysenv_string &id, uint32_t owner,
                        uint32_t &next_indentation);
  void parse_constraint(rptf_model &m, int32_t mode, sysenv_string &name, sysenv_string &id,
                        uint32_t owner, uint32_t &next_indentation);
  int32_t read_solution_status();
  int32_t read_problem_status();
  int32_t read_status_key();
  // Blocks are looked up in blocks, or for variable blocks through
  // variable_blocks->variable_block_index when it is given.
  void parse_solution_values(sysenv_string &name, sysenv_string &id, rptf_solution_table &table,
                             rptf_model *variable_blocks, ZLM::ptf::nameidmap<int64_t> &blocks,
                             ZLM::ptf::nameidmap<int64_t> &items, uint32_t header,
                             uint32_t &next_indentation);

  dtoaenv *numbers;
  ZLM::IO::BufferedReader &reader;
  int32_t line = 1;
  int64_t line_start = 0;

private:
  // Appends the run of characters that keep pred true (no line feed or '#'
  // among them) to text, scanning the reader's buffer without a call per
  // byte.
  template <class Pred>
  void take_run(sysenv_string &text, Pred pred);
  void take_quoted(sysenv_string &name);
  void take_id(sysenv_string &id);
  int raw_next();
  // Bytes taken from the reader, the character looked at not counted.
  int64_t taken() const
  {
    return static_cast<int64_t>(reader.consumed()) - (peeked_ >= 0 ? 1 : 0);
  }
  int peeked_ = NOPEEK;
  static constexpr int NOPEEK = -2;
};

// Character classes of the format (ASCII only; 128 and above in none).
bool rptf_is_delimiter(int c);
bool rptf_is_blank(int c);
bool rptf_is_name_start(int c);
bool rptf_is_name_char(int c);
bool rptf_is_id_char(int c);

// ---- Phases ----------------------------------------------------------------------------------

void rptf_parse_sections(zlmtaskt *task, rptf_tokenizer &t, rptf_model &m);
void rptf_parse_solutions_section(rptf_tokenizer &t, rptf_model &m, uint32_t &indentation);
void rptf_load_model(zlmtaskt *task, rptf_model &m);
void rptf_read_task(zlmtaskt *task, ZLM::IO::BufferedReader &reader);

#endif
