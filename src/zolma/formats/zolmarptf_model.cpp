// The PTF reader's intermediate model: offset-vector stores of expressions,
// the constraint tree (entries, clauses, blocks, rows), variable blocks,
// symmetric matrices and solution tables, filled in text order; items are
// only ever added to the newest item of each level. The end-of-input check
// finds names used but never defined and solution blocks whose number of
// value lines differs from the block's size.
#include "zolma/formats/zolmarptf.h"

#include <algorithm>

// ---- Expressions -----------------------------------------------------------------------------

rptf_expression_store::rptf_expression_store(sysenvt *e) : env(e)
{
  // Only a capacity hint: the vectors stay at their current size and can still grow past 1024.
  linear_start.reserve(1024);
  element_start.reserve(1024);
  element_blocks.reserve(1024);
  element_rows.reserve(1024);
  element_columns.reserve(1024);
  element_coefficients.reserve(1024);
}

// Copying the last offset opens an empty range at the end of each term list; the add functions
// then move that end forward. With linear_start at {0, 3}, the call gives {0, 3, 3}, and two
// linear terms make it {0, 3, 5}, so expression 1 owns terms 3 and 4. back() needs an element, so
// every offset vector must hold its first offset before the first call.
int64_t rptf_expression_store::new_expression()
{
  constants.push_back(0.0);
  linear_start.push_back(linear_start.back());
  element_start.push_back(element_start.back());
  inner_term_start.push_back(inner_term_start.back());
  return expression_count() - 1;
}

void rptf_expression_store::add_linear_term(int64_t variable_name, double coefficient)
{
  linear_variables.push_back(static_cast<int32_t>(variable_name));
  linear_coefficients.push_back(coefficient);
  ++linear_start.back();
}

// Row and column are kept in the order given; unlike add_matrix_entry, nothing is swapped here.
void rptf_expression_store::add_element_term(int64_t block_name, int32_t row, int32_t column,
                                             double coefficient)
{
  element_blocks.push_back(block_name);
  element_rows.push_back(row);
  element_columns.push_back(column);
  element_coefficients.push_back(coefficient);
  ++element_start.back();
}

// Inner terms add a second offset level: an expression owns a range of inner terms, and each of
// those owns a range of weighted matrices. Call this before add_inner_entry, or the matrices join
// the previous inner term, which may belong to an earlier expression.
void rptf_expression_store::new_inner_term()
{
  inner_term_blocks.push_back(0);
  inner_entry_start.push_back(inner_entry_start.back());
  ++inner_term_start.back();
}

void rptf_expression_store::add_inner_entry(int64_t matrix_name, double weight)
{
  inner_entry_matrices.push_back(matrix_name);
  inner_entry_weights.push_back(weight);
  ++inner_entry_start.back();
}

// ---- Constraints -----------------------------------------------------------------------------

void rptf_constraint_store::new_plain_entry(bool linear)
{
  entry_kinds.push_back(linear ? 2 : 1);
  entry_name_indices.push_back(-1);
  entry_clause_start.push_back(entry_clause_start.back());
  // Must come after the push to entry_clause_start, because new_clause counts the clause on the
  // last entry.
  new_clause();
}

// Unlike a plain entry, a disjunction starts with no clause. The caller must call new_clause
// before add_block, or the block is counted in the previous entry's last clause.
int64_t rptf_constraint_store::new_disjunction(int64_t name_index)
{
  entry_kinds.push_back(0);
  entry_name_indices.push_back(name_index);
  entry_clause_start.push_back(entry_clause_start.back());
  return entry_count() - 1;
}

void rptf_constraint_store::new_clause()
{
  clause_block_start.push_back(clause_block_start.back());
  ++entry_clause_start.back();
}

int64_t rptf_constraint_store::add_block(int64_t name_index, int32_t kind, const double *p,
                                         int64_t count)
{
  block_domains.push_back(kind);
  block_name_indices.push_back(name_index);
  parameters.insert(parameters.end(), p, p + count);
  // Parameters arrive complete with the block, so their end offset is final at once, while the row
  // range starts empty and grows with add_row.
  parameter_start.push_back(static_cast<int64_t>(parameters.size()));
  block_row_start.push_back(block_row_start.back());
  ++clause_block_start.back();
  return block_count() - 1;
}

int64_t rptf_constraint_store::add_row(int64_t expression, int64_t name_index)
{
  row_expressions.push_back(expression);
  row_name_indices.push_back(name_index);
  ++block_row_start.back();
  return static_cast<int64_t>(row_expressions.size()) - 1;
}

// ---- Variables -------------------------------------------------------------------------------

int64_t rptf_variable_store::add_block(int64_t name_index, int32_t kind, int64_t size,
                                       const double *p, int64_t count)
{
  block_name_indices.push_back(name_index);
  block_domains.push_back(kind);
  parameters.insert(parameters.end(), p, p + count);
  parameter_start.push_back(static_cast<int64_t>(parameters.size()));
  // The declared size is stored apart from the number of variables, which only add_variable
  // increases.
  block_sizes.push_back(static_cast<int32_t>(size));
  block_variable_start.push_back(block_variable_start.back());
  return block_count() - 1;
}

int64_t rptf_variable_store::add_variable(int64_t name_index, int32_t bound, double first,
                                          double second)
{
  variable_name_indices.push_back(name_index);
  variable_bounds.push_back(bound);
  variable_first_values.push_back(first);
  variable_second_values.push_back(second);
  ++block_variable_start.back();
  return static_cast<int64_t>(variable_bounds.size()) - 1;
}

// ---- Solutions -------------------------------------------------------------------------------

void rptf_solution_table::begin_group(int64_t block_name)
{
  // No earlier group with the same key is looked up, so a repeated block name opens a second
  // group, and check_sizes measures each one separately.
  group_keys.push_back(block_name);
  group_entry_start.push_back(group_entry_start.back());
}

void rptf_solution_table::add_entry(int64_t item, int32_t status, const double values[4])
{
  entry_items.push_back(item);
  entry_statuses.push_back(status);
  // Values lie flat, four per entry: entry n occupies positions 4n to 4n + 3.
  entry_values.insert(entry_values.end(), values, values + 4);
  ++group_entry_start.back();
}

// ---- Model -----------------------------------------------------------------------------------

rptf_model::rptf_model(sysenvt *e) : env(e) {}

rptf_model::~rptf_model()
{
  for (rptf_solution *s : {basic_solution, interior_solution, integer_solution}) {
    if (!s) continue;
    // The object was built by placement new in sysenv_alloc memory, so it is destroyed explicitly
    // and its memory goes back to the same environment.
    s->~rptf_solution();
    sysenv_free(env, "src/zolma/zolmarptf_model", __LINE__, s);
  }
}

// Creates the solution on first use. Kind 0 is basic, 1 is interior, and any other value selects
// the integer slot.
rptf_solution &rptf_model::solution(int32_t kind)
{
  rptf_solution *&slot = kind == 0 ? basic_solution : kind == 1 ? interior_solution : integer_solution;
  if (!slot) {
    void *block = sysenv_alloc(env, "src/zolma/zolmarptf_model", __LINE__, 1, sizeof(rptf_solution));
    if (!block) throw std::bad_alloc();
    try {
      // The slot is set only once the constructor has succeeded. If it throws, the slot stays
      // null, so the destructor won't release the block a second time.
      slot = new (block) rptf_solution(env);
    } catch (...) {
      sysenv_free(env, "src/zolma/zolmarptf_model", __LINE__, block);
      throw;
    }
  }
  return *slot;
}

// Returns the variable's entry index if it lies in a scalar_run block, and -1 if it is undefined
// or belongs to another kind of block.
int64_t rptf_model::scalar_variable(int64_t v) const
{
  if (v < 0 || variable_names.value(v) < 0) return -1;
  const int64_t store = variable_names.value(v);
  const rptf_variable_store &vs = variable_blocks;
  // The block whose variables begin at or before the variable's entry.
  const auto at =
      std::upper_bound(vs.block_variable_start.begin() + 1, vs.block_variable_start.end(), store);
  // Empty blocks are skipped. With starts {0, 3, 3, 5}, entry 3 finds the 5 at index 3 and gives
  // block 2, not the empty block 1. An entry past the last variable gives block_count(), which the
  // next test rejects before indexing.
  const auto b = static_cast<int64_t>(at - vs.block_variable_start.begin()) - 1;
  if (b >= vs.block_count() || vs.block_domains[b] != scalar_run) return -1;
  return store;
}

// Lets a scalar variable's name stand for a block of one. The result is stored in the name map, so
// later lookups return early; if no scalar variable is defined yet, the value stays -1.
int64_t rptf_model::variable_block_index(std::string_view name, std::string_view id)
{
  const int64_t b = variable_block_names.index_of(name, id);
  if (variable_block_names.value(b) != -1 || (name.empty() && id.empty())) return b;
  const auto [v, found] = variable_names.find(name, id);
  if (found) {
    const int64_t entry = scalar_variable(v);
    if (entry >= 0) variable_block_names.value(b) = scalar_value(entry);
  }
  return b;
}

void rptf_model::add_matrix(int64_t number, int32_t order)
{
  matrix_numbers.push_back(number);
  matrix_orders.push_back(order);
  matrix_entry_start.push_back(matrix_entry_start.back());
}

// Stores the entry in the lower triangle: (2, 5) becomes row 5, column 2. Repeated positions are
// kept as separate entries.
void rptf_model::add_matrix_entry(int32_t i, int32_t j, double value)
{
  matrix_entry_rows.push_back(i > j ? i : j);
  matrix_entry_columns.push_back(i > j ? j : i);
  matrix_entry_values.push_back(value);
  ++matrix_entry_start.back();
}

namespace {

// Stops at the first name whose value is exactly -1. The caller passes its own line, so the error
// tells which check failed.
void check_defined(const ZLM::ptf::nameidmap<int64_t> &map, const char *kind, int32_t line)
{
  for (int64_t i = 0; i < map.size(); ++i)
    if (map.value(i) == -1) {
      ZLM::ptf::undefined_problem_item_error e;
      e.item = map.text_of(i);
      e.kind = kind;
      e.source_file = "src/zolma/zolmarptf_model";
      e.source_line = line;
      throw e;
    }
}

// Each listed group must have as many entries as its block has items.
template <class Size>
void check_sizes(const rptf_solution_table &table, const ZLM::ptf::nameidmap<int64_t> &blocks,
                 Size size)
{
  for (int64_t g = 0; g < table.group_count(); ++g) {
    // The key indexes the name map, not the block list; value(key) gives the block.
    const int64_t key = table.group_keys[g];
    const int64_t entries = table.group_entry_start[g + 1] - table.group_entry_start[g];
    if (entries != size(blocks.value(key))) {
      ZLM::ptf::inconsistent_item_error e;
      e.item = blocks.text_of(key);
      throw e;
    }
  }
}

}  // namespace

void rptf_model::check_definitions() const
{
  // These checks must run before the size checks, which use the mapped values as block indices and
  // so cannot take -1.
  check_defined(variable_names, "variable", __LINE__);
  check_defined(variable_block_names, "variable block", __LINE__);
  check_defined(block_names, "constraint block", __LINE__);
  check_defined(matrix_names, "matrix", __LINE__);
  for (const rptf_solution *s : {basic_solution, interior_solution, integer_solution}) {
    if (!s) continue;
    check_sizes(s->variable_values, variable_block_names, [this](int64_t b) {
      // A scalar variable standing in for a block has no block of its own to count, so it must
      // have exactly one value line.
      return is_scalar_value(b) ? 1 : variable_blocks.block_variable_count(b);
    });
    check_sizes(s->constraint_values, block_names,
                [this](int64_t b) { return constraints.block_row_count(b); });
  }
}
