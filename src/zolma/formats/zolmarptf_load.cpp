// The PTF loader: puts a parsed rptf_model into an empty task through the
// exported task interface. Everything is counted first so that each kind of
// item is appended with one call; then, in order: the symmetric matrices,
// semidefinite variables, variables, constraints, disjunctive constraints,
// sense and names, the affine expressions of conic and disjunctive rows;
// variable bounds and names (a PSD block is a semidefinite variable, a cone
// block a run of variables later bound by an ACC); integrality; the element
// terms checked and a matrix of its own made for every reference to one
// entry of a semidefinite variable, in expression order; the constraint
// entries in file order (linear rows, ACCs, DJCs); the objective; the ACCs
// of the conic variable blocks; the solutions. Each expression is put into
// task indices only when it is loaded.
//
// The model gives up each part once the task holds it: the name lookups
// when loading starts, the variables' bounds and names after the variables,
// the expressions after the objective, so that the model and the task do not
// both hold a large problem whole.
//
// A constant written in a linear row moves its finite bounds (the task's
// rows have no constant). An element term x[k] of a non-semidefinite block
// must name one of the block's own variables, else the read fails with
// ZLM_RES_ERR_PTF_INCONSISTENCY naming the block.
//
// Failure: a task call that returns a non-zero code raises
// ZLM::ptf::zolma_error with that code; what was put into the task stays.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "cpub/sysenv.h"
#include "zolma.h"
#include "zolma/formats/zolmarptf.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmaafe.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmatask.h"

namespace {

const char *const SRC = "src/zolma/zolmarptf";
constexpr double INF = std::numeric_limits<double>::infinity();

template <class T>
using list = rptf_list<T>;

// Gives a list's storage back at once.
template <class T>
void release(list<T> &l)
{
  list<T>(l.get_allocator()).swap(l);
}

void release(rptf_expression_store &x)
{
  release(x.constants);
  for (list<int64_t> *l :
       {&x.linear_start, &x.element_start, &x.element_blocks, &x.inner_term_start,
        &x.inner_term_blocks, &x.inner_entry_start, &x.inner_entry_matrices})
    release(*l);
  x.linear_variables.clear();
  x.linear_coefficients.clear();
  release(x.element_rows);
  release(x.element_columns);
  release(x.element_coefficients);
  release(x.inner_entry_weights);
}

void check(int32_t r, int32_t line)
{
  if (r != ZLM_RES_OK) throw ZLM::ptf::zolma_error{SRC, line, r};
}

struct bound {
  int32_t key;
  double lower, upper;
};

// The bound key and values of a bound domain kind with parameters p.
bound bound_of(int32_t kind, const double *p)
{
  switch (kind) {
  case bound_lower: return {ZLM_BK_LO, p[0], INF};
  case bound_upper: return {ZLM_BK_UP, -INF, p[0]};
  case bound_range: return {ZLM_BK_RA, p[0], p[1]};
  case bound_fixed: return {ZLM_BK_FX, p[0], p[0]};
  default: return {ZLM_BK_FR, 0.0, 0.0};
  }
}

// Status key codes of the file → task status keys.
int32_t status_key(int32_t code)
{
  static const int32_t kKeys[] = {ZLM_SK_UNK, ZLM_SK_LOW, ZLM_SK_UPR, ZLM_SK_FIX,
                                  ZLM_SK_SUPBAS, ZLM_SK_BAS, ZLM_SK_INF};
  return code >= 0 && code <= 6 ? kKeys[code] : ZLM_SK_UNK;
}

struct psd_entry {
  int32_t barvar, row, column;
};

class loader {
public:
  loader(zlmtaskt *task, rptf_model &m) : task_(task), m_(m), env_(m.env) {}

  void run()
  {
    count();
    matrices();
    setup();
    variables();
    release_variables();
    integers();
    release(m_.integer_variables);
    prepare_expressions();
    entries();
    objective();
    // Every expression is in the task.
    release(m_.expressions);
    release(m_.variable_names.values);
    variable_cones();
    solutions();
  }

private:
  // ---- Names ----
  const char *name(const ZLM::ptf::base_nameidmap &map, int64_t item)
  {
    name_buffer.assign(map.name_of(item));
    return name_buffer.c_str();
  }

  // ---- 1. Counting ----
  void count()
  {
    const rptf_variable_store &v = m_.variable_blocks;
    for (int64_t b = 0; b < v.block_count(); ++b) {
      const int32_t kind = v.block_domains[b];
      if (rptf_is_bound_kind(kind))
        ++numvar_;
      else if (kind == domain_psd)
        ++numbarvar_, numpsd_ += v.block_variable_count(b);
      else
        numvar_ += v.block_variable_count(b);
    }
    const rptf_constraint_store &c = m_.constraints;
    for (int64_t e = 0; e < c.entry_count(); ++e) {
      if (c.entry_kinds[e] == 2) {
        ++numcon_;
        continue;
      }
      if (c.entry_kinds[e] == 0) ++numdjc_;
      for (int64_t k = c.entry_clause_start[e]; k < c.entry_clause_start[e + 1]; ++k)
        for (int64_t b = c.clause_block_start[k]; b < c.clause_block_start[k + 1]; ++b)
          numafe_ += c.block_row_count(b);
    }
    block_task_index.assign(static_cast<size_t>(v.block_count()), 0);
    variable_task_index.assign(static_cast<size_t>(v.block_variable_start.back()), 0);
    psd_entries.reserve(static_cast<size_t>(numpsd_));
    barvar_orders.reserve(static_cast<size_t>(numbarvar_));
    block_targets.assign(static_cast<size_t>(c.block_count()), 0);
    linear_sums_.assign(static_cast<size_t>(numvar_), 0.0);
    linear_seen_.assign(static_cast<size_t>(numvar_), 0);
  }

  // ---- 2. Symmetric matrices ----
  void matrices()
  {
    for (size_t k = 0; k < m_.matrix_orders.size(); ++k) {
      const int64_t first = m_.matrix_entry_start[k], end = m_.matrix_entry_start[k + 1];
      int64_t idx = 0;
      check(ZLM_appendsparsesymmat(task_, m_.matrix_orders[k], end - first,
                                   m_.matrix_entry_rows.data() + first,
                                   m_.matrix_entry_columns.data() + first,
                                   m_.matrix_entry_values.data() + first, &idx),
            __LINE__);
      matrix_task_index.push_back(idx);
    }
  }

  // ---- 3. Set-up ----
  void setup()
  {
    const rptf_variable_store &v = m_.variable_blocks;
    for (int64_t b = 0; b < v.block_count(); ++b)
      if (v.block_domains[b] == domain_psd) barvar_orders.push_back(v.block_sizes[b]);
    if (!barvar_orders.empty())
      check(ZLM_appendbarvars(task_, static_cast<int32_t>(barvar_orders.size()), barvar_orders.data()),
            __LINE__);
    check(ZLM_appendvars(task_, static_cast<int32_t>(numvar_)), __LINE__);
    check(ZLM_appendcons(task_, static_cast<int32_t>(numcon_)), __LINE__);
    if (numdjc_ > 0) check(ZLM_appenddjcs(task_, numdjc_), __LINE__);
    check(ZLM_putobjsense(task_, m_.objective_minimize != 0 ? ZLM_OBJECTIVE_SENSE_MINIMIZE
                                                           : ZLM_OBJECTIVE_SENSE_MAXIMIZE),
          __LINE__);
    check(ZLM_puttaskname(task_, m_.task_name.c_str()), __LINE__);
    check(ZLM_putobjname(task_, m_.objective_name.c_str()), __LINE__);
    if (numafe_ != 0) check(ZLM_appendafes(task_, numafe_), __LINE__);
  }

  // ---- 4. Variables ----
  void variables()
  {
    const rptf_variable_store &vs = m_.variable_blocks;
    int32_t j = 0, l = 0;
    int64_t v = 0;
    for (int64_t b = 0; b < vs.block_count(); ++b) {
      const int32_t kind = vs.block_domains[b];
      if (kind == scalar_run) {
        // Each variable is a block of its own name and bound.
        block_task_index[b] = j;
        for (int64_t end = vs.block_variable_start[b + 1]; v < end; ++v, ++j) {
          const double p[2] = {vs.variable_first_values[v], vs.variable_second_values[v]};
          const bound bd = bound_of(vs.variable_bounds[v], p);
          check(ZLM_putvarbound(task_, j, bd.key, bd.lower, bd.upper), __LINE__);
          check(ZLM_putvarname(task_, j, name(m_.variable_names, vs.variable_name_indices[v])),
                __LINE__);
          variable_task_index[v] = j;
        }
      } else if (kind == domain_psd) {
        const int32_t n = vs.block_sizes[b];
        block_task_index[b] = ~int64_t{l};
        check(ZLM_putbarvarname(task_, l, name(m_.variable_block_names, vs.block_name_indices[b])),
              __LINE__);
        for (int32_t col = 0; col < n; ++col)
          for (int32_t row = col; row < n; ++row) {
            variable_task_index[v++] = ~static_cast<int64_t>(psd_entries.size());
            psd_entries.push_back({l, row, col});
          }
        ++l;
      } else {
        block_task_index[b] = j;
        for (int64_t end = vs.block_variable_start[b + 1]; v < end; ++v, ++j) {
          const int32_t vb = vs.variable_bounds[v];
          const double first = vs.variable_first_values[v], second = vs.variable_second_values[v];
          const bool bounded = vb == bound_lower || vb == bound_upper || vb == bound_range ||
                               vb == bound_fixed;
          const int32_t key = vb == bound_lower ? ZLM_BK_LO
                              : vb == bound_upper ? ZLM_BK_UP
                              : vb == bound_range ? ZLM_BK_RA
                              : vb == bound_fixed ? ZLM_BK_FX
                                                  : ZLM_BK_FR;
          check(ZLM_putvarbound(task_, j, key, bounded ? first : 0.0, bounded ? second : 0.0),
                __LINE__);
          check(ZLM_putvarname(task_, j, name(m_.variable_names, vs.variable_name_indices[v])),
                __LINE__);
          variable_task_index[v] = j;
        }
      }
    }
  }

  // The variables' own bounds and names are in the task; what maps names
  // to task indices stays.
  void release_variables()
  {
    rptf_variable_store &vs = m_.variable_blocks;
    release(vs.variable_name_indices);
    release(vs.variable_bounds);
    release(vs.variable_first_values);
    release(vs.variable_second_values);
    m_.variable_names.drop_keys();
  }

  // The block of a variable block name's value: its task index (a
  // semidefinite variable's as ~index), domain and size; a scalar variable
  // is a block of size 1 with a bound domain.
  struct block_view {
    int64_t task_index;
    int32_t domain;
    int64_t size;
  };
  block_view block_of(int64_t value) const
  {
    if (rptf_model::is_scalar_value(value))
      return {variable_task_index[rptf_model::scalar_entry(value)], bound_free, 1};
    const rptf_variable_store &vs = m_.variable_blocks;
    return {block_task_index[value], vs.block_domains[value], vs.block_variable_count(value)};
  }

  // ---- 5. Integers ----
  void integers()
  {
    for (const int64_t x : m_.integer_variables) {
      const int64_t t = variable_task_index[m_.variable_names.value(x)];
      if (t >= 0) check(ZLM_putvartype(task_, static_cast<int32_t>(t), ZLM_VAR_TYPE_INT), __LINE__);
    }
  }

  // ---- 6. Expressions in task indices ----
  struct made_psd {
    int32_t barvar;
    int64_t first, count;  // range of the matrix list
  };

  // A semidefinite entry of one matrix with one element c at (row, column).
  void element_matrix(int32_t l, int32_t row, int32_t column, double c)
  {
    int64_t idx = 0;
    check(ZLM_appendsparsesymmat(task_, barvar_orders[l], 1, &row, &column, &c, &idx), __LINE__);
    element_matrices_.push_back(idx);
  }

  // Before any expression is loaded, in the order of the expressions: the
  // element terms are checked against their blocks, and every reference to
  // one entry of a semidefinite variable gets its matrix, so that the task's
  // matrices are numbered as the expressions list them. Each expression is
  // translated when it is loaded.
  void prepare_expressions()
  {
    const rptf_expression_store &x = m_.expressions;
    const bool semidefinite = !barvar_orders.empty();
    if (semidefinite) element_first_.reserve(static_cast<size_t>(x.expression_count()) + 1);
    for (int64_t e = 0; e < x.expression_count(); ++e) {
      if (semidefinite) {
        element_first_.push_back(static_cast<int64_t>(element_matrices_.size()));
        for (int64_t t = x.linear_start[e]; t < x.linear_start[e + 1]; ++t) {
          const int64_t v = variable_task_index[m_.variable_names.value(x.linear_variables[t])];
          if (v >= 0) continue;
          const psd_entry &p = psd_entries[~v];
          element_matrix(p.barvar, p.row, p.column, x.linear_coefficients[t]);
        }
      }
      for (int64_t t = x.element_start[e]; t < x.element_start[e + 1]; ++t) {
        const block_view b = block_of(m_.variable_block_names.value(x.element_blocks[t]));
        if (b.domain == domain_psd) {
          element_matrix(static_cast<int32_t>(~b.task_index), x.element_rows[t],
                         x.element_columns[t], x.element_coefficients[t]);
        } else if (x.element_rows[t] < 0 || x.element_rows[t] >= b.size) {
          ZLM::ptf::inconsistent_item_error err;
          err.item = m_.variable_block_names.text_of(x.element_blocks[t]);
          throw err;
        }
      }
    }
  }

  // Expression e in task indices: its linear terms summed by variable (the
  // variables listed in run_vars_) and its semidefinite terms ordered by
  // semidefinite variable.
  void translate(int64_t e)
  {
    const rptf_expression_store &x = m_.expressions;
    // The terms before the next expression's may have been given back.
    SYSENV_ASSERT(env_, e == m_.objective_expression || e >= next_expression_);
    if (e != m_.objective_expression) next_expression_ = e + 1;
    run_vars_.clear();
    psd_made_.clear();
    made_matrices_.clear();
    made_weights_.clear();
    size_t element = element_first_.empty() ? 0 : static_cast<size_t>(element_first_[e]);
    const auto entry = [&](int32_t barvar) {
      psd_made_.push_back({barvar, static_cast<int64_t>(made_matrices_.size()), 1});
      made_matrices_.push_back(element_matrices_[element++]);
      made_weights_.push_back(1.0);
    };
    for (int64_t t = x.linear_start[e]; t < x.linear_start[e + 1]; ++t) {
      const int64_t v = variable_task_index[m_.variable_names.value(x.linear_variables[t])];
      if (v >= 0)
        add_linear(static_cast<int32_t>(v), x.linear_coefficients[t]);
      else
        entry(psd_entries[~v].barvar);
    }
    for (int64_t t = x.element_start[e]; t < x.element_start[e + 1]; ++t) {
      const block_view b = block_of(m_.variable_block_names.value(x.element_blocks[t]));
      if (b.domain == domain_psd)
        entry(static_cast<int32_t>(~b.task_index));
      else
        add_linear(static_cast<int32_t>(b.task_index + x.element_rows[t]),
                   x.element_coefficients[t]);
    }
    for (int64_t t = x.inner_term_start[e]; t < x.inner_term_start[e + 1]; ++t) {
      const block_view b = block_of(m_.variable_block_names.value(x.inner_term_blocks[t]));
      psd_made_.push_back({static_cast<int32_t>(~b.task_index),
                           static_cast<int64_t>(made_matrices_.size()),
                           x.inner_entry_start[t + 1] - x.inner_entry_start[t]});
      for (int64_t q = x.inner_entry_start[t]; q < x.inner_entry_start[t + 1]; ++q) {
        made_matrices_.push_back(matrix_task_index[m_.matrix_names.value(x.inner_entry_matrices[q])]);
        made_weights_.push_back(x.inner_entry_weights[q]);
      }
    }
    std::stable_sort(psd_made_.begin(), psd_made_.end(),
                     [](const made_psd &a, const made_psd &b) { return a.barvar < b.barvar; });
  }

  // A linear term into the sums by variable; a variable is listed at its
  // first term.
  void add_linear(int32_t v, double c)
  {
    if (linear_seen_[v] == 0) {
      linear_seen_[v] = 1;
      run_vars_.push_back(v);
    }
    linear_sums_[v] += c;
  }

  // The linear entries of e, one per variable in increasing order, each the
  // sum of its terms in the order written (a sum that cancels stays as 0).
  void linear_runs(int64_t e)
  {
    translate(e);
    std::sort(run_vars_.begin(), run_vars_.end());
    run_vals_.resize(run_vars_.size());
    for (size_t k = 0; k < run_vars_.size(); ++k) {
      const int32_t v = run_vars_[k];
      run_vals_[k] = linear_sums_[v];
      linear_sums_[v] = 0.0;
      linear_seen_[v] = 0;
    }
  }

  // Calls put(j, matrices, weights) for each run of semidefinite entries of
  // the expression translated last with the same semidefinite variable j.
  template <class Put>
  void psd_groups(Put put)
  {
    size_t k = 0;
    while (k < psd_made_.size()) {
      const int32_t j = psd_made_[k].barvar;
      group_mats_.clear();
      group_weights_.clear();
      for (; k < psd_made_.size() && psd_made_[k].barvar == j; ++k)
        for (int64_t q = psd_made_[k].first; q < psd_made_[k].first + psd_made_[k].count; ++q) {
          group_mats_.push_back(made_matrices_[q]);
          group_weights_.push_back(made_weights_[q]);
        }
      put(j, static_cast<int64_t>(group_mats_.size()), group_mats_.data(), group_weights_.data());
    }
  }

  // ---- 7. Constraint entries ----
  void linear_entry(int64_t b)
  {
    const rptf_constraint_store &cs = m_.constraints;
    const int64_t e = cs.row_expression(cs.block_first_row(b));
    bound bd = bound_of(cs.block_domain(b), cs.block_parameters(b));
    const double constant = m_.expressions.constants[e];
    if (bd.key != ZLM_BK_FR) bd.lower -= constant, bd.upper -= constant;
    const auto i = static_cast<int32_t>(numlinear_);
    check(ZLM_putconbound(task_, i, bd.key, bd.lower, bd.upper), __LINE__);
    check(ZLM_putconname(task_, i, name(m_.block_names, cs.block_name(b))), __LINE__);
    linear_runs(e);
    if (!run_vars_.empty())
      check(ZLM_putarow(task_, i, static_cast<int32_t>(run_vars_.size()), run_vars_.data(),
                        run_vals_.data()),
            __LINE__);
    psd_groups([&](int32_t j, int64_t n, const int64_t *sub, const double *w) {
      check(ZLM_putbaraij(task_, i, j, n, sub, w), __LINE__);
    });
    block_targets[b] = ~numlinear_;
    ++numlinear_;
  }

  int64_t append_domain(int32_t kind, int64_t n, const double *p, int64_t np)
  {
    int64_t d = -1;
    switch (kind) {
    case domain_quad: check(ZLM_appendquadraticconedomain(task_, n, &d), __LINE__); break;
    case domain_rquad: check(ZLM_appendrquadraticconedomain(task_, n, &d), __LINE__); break;
    case domain_ppow: check(ZLM_appendprimalpowerconedomain(task_, n, np, p, &d), __LINE__); break;
    case domain_dpow: check(ZLM_appenddualpowerconedomain(task_, n, np, p, &d), __LINE__); break;
    case domain_pexp: check(ZLM_appendprimalexpconedomain(task_, &d), __LINE__); break;
    case domain_dexp: check(ZLM_appenddualexpconedomain(task_, &d), __LINE__); break;
    case domain_zero: check(ZLM_appendrzerodomain(task_, n, &d), __LINE__); break;
    case domain_svecpsd: check(ZLM_appendsvecpsdconedomain(task_, n, &d), __LINE__); break;
    case domain_pgeomean: check(ZLM_appendprimalgeomeanconedomain(task_, n, &d), __LINE__); break;
    case domain_dgeomean: check(ZLM_appenddualgeomeanconedomain(task_, n, &d), __LINE__); break;
    case domain_positive: check(ZLM_appendrplusdomain(task_, n, &d), __LINE__); break;
    case domain_negative: check(ZLM_appendrminusdomain(task_, n, &d), __LINE__); break;
    default: check(ZLM_appendrdomain(task_, n, &d), __LINE__); break;
    }
    return d;
  }

  void load_row(int64_t e, int64_t a)
  {
    linear_runs(e);
    check(ZLM_putafefrow(task_, a, static_cast<int32_t>(run_vars_.size()), run_vars_.data(),
                         run_vals_.data()),
          __LINE__);
    check(ZLM_putafeg(task_, a, m_.expressions.constants[e]), __LINE__);
    psd_groups([&](int32_t j, int64_t n, const int64_t *sub, const double *w) {
      check(ZLM_putafebarfentry(task_, a, j, n, sub, w), __LINE__);
    });
  }

  // Loads block b's rows into consecutive AFEs and appends its domains;
  // returns the number of domains appended.
  int64_t load_block(int64_t b)
  {
    const rptf_constraint_store &cs = m_.constraints;
    const int64_t n = cs.block_row_count(b);
    for (int64_t k = 0; k < n; ++k) load_row(cs.row_expression(cs.block_first_row(b) + k), afe_ + k);
    const int32_t kind = cs.block_domain(b);
    const double *p = cs.block_parameters(b);
    auto one = [&](int32_t domain, double constant) {
      domains_.push_back(append_domain(domain, 1, nullptr, 0));
      afes_.push_back(afe_);
      constants_.push_back(constant);
    };
    int64_t appended = 1;
    switch (kind) {
    case bound_free: one(domain_free, 0.0); break;
    case bound_lower: one(domain_positive, p[0]); break;
    case bound_upper: one(domain_negative, p[0]); break;
    case bound_fixed: one(domain_zero, p[0]); break;
    case bound_range:
      one(domain_positive, p[0]);
      one(domain_negative, p[1]);
      appended = 2;
      break;
    default:
      domains_.push_back(append_domain(kind, n, p, cs.block_parameter_count(b)));
      for (int64_t k = 0; k < n; ++k) {
        afes_.push_back(afe_ + k);
        constants_.push_back(0.0);
      }
    }
    afe_ += n;
    return appended;
  }

  void conic_entry(int64_t b)
  {
    domains_.clear();
    afes_.clear();
    constants_.clear();
    load_block(b);
    check(ZLM_appendacc(task_, domains_[0], static_cast<int64_t>(afes_.size()), afes_.data(),
                        constants_.data()),
          __LINE__);
    check(ZLM_putaccname(task_, acc_, name(m_.block_names, m_.constraints.block_name(b))),
          __LINE__);
    block_targets[b] = acc_ + 1;
    ++acc_;
  }

  void disjunction(int64_t e)
  {
    const rptf_constraint_store &cs = m_.constraints;
    domains_.clear();
    afes_.clear();
    constants_.clear();
    termsizes_.clear();
    for (int64_t k = cs.entry_clause_start[e]; k < cs.entry_clause_start[e] + cs.entry_clause_count(e); ++k) {
      int64_t size = 0;
      for (int64_t b = cs.clause_block_start[k]; b < cs.clause_block_start[k + 1]; ++b) {
        size += load_block(b);
        block_targets[b] = 0;
      }
      termsizes_.push_back(size);
    }
    check(ZLM_putdjc(task_, djc_, static_cast<int64_t>(domains_.size()), domains_.data(),
                     static_cast<int64_t>(afes_.size()), afes_.data(), constants_.data(),
                     static_cast<int64_t>(termsizes_.size()), termsizes_.data()),
          __LINE__);
    check(ZLM_putdjcname(task_, djc_, name(m_.disjunction_names, cs.entry_name_indices[e])), __LINE__);
    ++djc_;
  }

  // The rows' expressions are numbered in file order, as the entries are
  // loaded: once an entry is in the task, the linear terms before the next
  // expression's are given back, but for the objective's.
  void entries()
  {
    const rptf_constraint_store &cs = m_.constraints;
    rptf_expression_store &x = m_.expressions;
    const int64_t o = m_.objective_expression;
    const int64_t keep_first = o >= 0 ? x.linear_start[o] : 0,
                  keep_end = o >= 0 ? x.linear_start[o + 1] : 0;
    for (int64_t e = 0; e < cs.entry_count(); ++e) {
      const int64_t first_block = cs.clause_block_start[cs.entry_clause_start[e]];
      switch (cs.entry_kinds[e]) {
      case 2: linear_entry(first_block); break;
      case 1: conic_entry(first_block); break;
      default: disjunction(e); break;
      }
      const int64_t done = x.linear_start[next_expression_];
      x.linear_variables.release_before(done, keep_first, keep_end);
      x.linear_coefficients.release_before(done, keep_first, keep_end);
    }
  }

  // ---- Objective ----
  void objective()
  {
    const int64_t e = m_.objective_expression;
    if (e < 0) return;
    check(ZLM_putcfix(task_, m_.expressions.constants[e]), __LINE__);
    linear_runs(e);
    for (size_t k = 0; k < run_vars_.size(); ++k)
      check(ZLM_putcj(task_, run_vars_[k], run_vals_[k]), __LINE__);
    psd_groups([&](int32_t j, int64_t n, const int64_t *sub, const double *w) {
      check(ZLM_putbarcj(task_, j, n, sub, w), __LINE__);
    });
  }

  // ---- Conic variable blocks ----
  static bool conic_block(int32_t kind)
  {
    return !rptf_is_bound_kind(kind) && kind != domain_psd && kind != scalar_run;
  }

  void variable_cones()
  {
    const rptf_variable_store &vs = m_.variable_blocks;
    const int64_t a0 = zolmaafe_getnumafe(task_), c0 = zolmaacc_getnumacc(task_);
    block_acc.assign(static_cast<size_t>(vs.block_count()), -1);
    int64_t total = 0, k = 0;
    for (int64_t b = 0; b < vs.block_count(); ++b)
      if (conic_block(vs.block_domains[b])) {
        block_acc[b] = c0 + k++;
        total += vs.block_variable_count(b);
      }
    if (total != 0) check(ZLM_appendafes(task_, total), __LINE__);
    int64_t a = a0;
    for (int64_t b = 0; b < vs.block_count(); ++b) {
      if (!conic_block(vs.block_domains[b])) continue;
      const int64_t d = append_domain(vs.block_domains[b], vs.block_sizes[b],
                                      vs.parameters.data() + vs.parameter_start[b],
                                      vs.parameter_start[b + 1] - vs.parameter_start[b]);
      const int64_t n = vs.block_variable_count(b);
      constants_.assign(static_cast<size_t>(n), 0.0);
      for (int64_t i = 0; i < n; ++i) {
        const auto j = static_cast<int32_t>(block_task_index[b] + i);
        const double one = 1.0;
        check(ZLM_putafefrow(task_, a + i, 1, &j, &one), __LINE__);
      }
      check(ZLM_appendaccseq(task_, d, n, a, constants_.data()), __LINE__);
      check(ZLM_putaccname(task_, block_acc[b], name(m_.variable_block_names, vs.block_name_indices[b])),
            __LINE__);
      a += n;
    }
  }

  // ---- Solutions ----
  void solution(rptf_solution &s, int32_t which);

  void solutions()
  {
    if (!m_.basic_solution && !m_.interior_solution && !m_.integer_solution) return;
    if (m_.basic_solution) solution(*m_.basic_solution, ZLM_SOL_BAS);
    if (m_.interior_solution) solution(*m_.interior_solution, ZLM_SOL_ITR);
    if (m_.integer_solution) solution(*m_.integer_solution, ZLM_SOL_ITG);
  }

  zlmtaskt *task_;
  rptf_model &m_;
  sysenvt *env_;
  sysenv_string name_buffer{sysenv_allocator<char>(env_)};
  int64_t numvar_ = 0, numbarvar_ = 0, numpsd_ = 0, numcon_ = 0, numdjc_ = 0, numafe_ = 0;
  int64_t numlinear_ = 0, afe_ = 0, acc_ = 0, djc_ = 0;
  int64_t next_expression_ = 0;  // the rows' expressions before it are loaded
  list<int64_t> block_task_index{sysenv_allocator<int64_t>(env_)};
  list<int64_t> variable_task_index{sysenv_allocator<int64_t>(env_)};
  list<psd_entry> psd_entries{sysenv_allocator<psd_entry>(env_)};
  list<int32_t> barvar_orders{sysenv_allocator<int32_t>(env_)};
  list<int64_t> matrix_task_index{sysenv_allocator<int64_t>(env_)};
  list<int64_t> block_targets{sysenv_allocator<int64_t>(env_)};
  list<int64_t> block_acc{sysenv_allocator<int64_t>(env_)};
  // The matrices of single semidefinite entries in expression order, and
  // each expression's first one (only when the task has semidefinite
  // variables).
  list<int64_t> element_matrices_{sysenv_allocator<int64_t>(env_)};
  list<int64_t> element_first_{sysenv_allocator<int64_t>(env_)};
  // working lists
  // Per task variable: the sum of the expression being translated, and
  // whether it has a term there (all clear between expressions).
  list<double> linear_sums_{sysenv_allocator<double>(env_)};
  list<uint8_t> linear_seen_{sysenv_allocator<uint8_t>(env_)};
  list<made_psd> psd_made_{sysenv_allocator<made_psd>(env_)};
  list<int64_t> made_matrices_{sysenv_allocator<int64_t>(env_)};
  list<double> made_weights_{sysenv_allocator<double>(env_)};
  list<int32_t> run_vars_{sysenv_allocator<int32_t>(env_)};
  list<double> run_vals_{sysenv_allocator<double>(env_)};
  list<int64_t> group_mats_{sysenv_allocator<int64_t>(env_)};
  list<double> group_weights_{sysenv_allocator<double>(env_)};
  list<int64_t> domains_{sysenv_allocator<int64_t>(env_)};
  list<int64_t> afes_{sysenv_allocator<int64_t>(env_)};
  list<double> constants_{sysenv_allocator<double>(env_)};
  list<int64_t> termsizes_{sysenv_allocator<int64_t>(env_)};
};

// One solution into slot `which`. Every item the file does not list gets
// zeros (the arrays are cleared for each solution). The integer solution
// carries no dual values.
void loader::solution(rptf_solution &s, int32_t which)
{
  const bool dual = which != ZLM_SOL_ITG;
  const auto nv = static_cast<size_t>(zolmadat_getnumvar(task_));
  const auto nc = static_cast<size_t>(zolmadat_getnumcon(task_));
  list<int32_t> skx(nv + 1, 0, sysenv_allocator<int32_t>(env_)), skc(nc + 1, 0, sysenv_allocator<int32_t>(env_));
  list<double> xx(nv + 1, 0.0, sysenv_allocator<double>(env_)), slx(xx), sux(xx);
  list<double> xc(nc + 1, 0.0, sysenv_allocator<double>(env_)), slc(xc), suc(xc), y(xc);
  list<double> primal{sysenv_allocator<double>(env_)}, duals{sysenv_allocator<double>(env_)};

  const rptf_solution_table &vt = s.variable_values;
  for (int64_t g = 0; g < vt.group_count(); ++g) {
    const int64_t value = m_.variable_block_names.value(vt.group_keys[g]);
    const block_view b = block_of(value);
    const int64_t t = b.task_index;
    primal.clear();
    duals.clear();
    for (int64_t k = vt.group_entry_start[g], i = 0; k < vt.group_entry_start[g + 1]; ++k, ++i) {
      const double *v = vt.entry_values.data() + 4 * k;
      primal.push_back(v[0]);
      duals.push_back(v[3]);
      if (t < 0) continue;
      skx[t + i] = status_key(vt.entry_statuses[k]);
      xx[t + i] = v[0];
      slx[t + i] = v[1];
      sux[t + i] = v[2];
    }
    if (t < 0) {
      const auto j = static_cast<int32_t>(~t);
      check(ZLM_putbarxj(task_, which, j, primal.data()), __LINE__);
      if (dual) check(ZLM_putbarsj(task_, which, j, duals.data()), __LINE__);
    } else if (!rptf_is_bound_kind(b.domain) && dual) {
      check(ZLM_putaccdoty(task_, which, block_acc[value], duals.data()), __LINE__);
    }
  }

  const rptf_solution_table &ct = s.constraint_values;
  for (int64_t g = 0; g < ct.group_count(); ++g) {
    const int64_t target = block_targets[m_.block_names.value(ct.group_keys[g])];
    const int64_t first = ct.group_entry_start[g], end = ct.group_entry_start[g + 1];
    if (target < 0 && end > first) {
      const auto i = static_cast<size_t>(~target);
      const double *v = ct.entry_values.data() + 4 * first;
      skc[i] = status_key(ct.entry_statuses[first]);
      xc[i] = v[0];
      slc[i] = v[1];
      suc[i] = v[2];
      y[i] = v[3];
    } else if (target > 0 && dual) {
      duals.clear();
      for (int64_t k = first; k < end; ++k) duals.push_back(ct.entry_values[4 * k + 3]);
      check(ZLM_putaccdoty(task_, which, target - 1, duals.data()), __LINE__);
    }
  }

  check(ZLM_putskx(task_, which, skx.data()), __LINE__);
  check(ZLM_putskc(task_, which, skc.data()), __LINE__);
  check(ZLM_putxx(task_, which, xx.data()), __LINE__);
  check(ZLM_putxc(task_, which, xc.data()), __LINE__);
  if (!dual) return;
  check(ZLM_putslx(task_, which, slx.data()), __LINE__);
  check(ZLM_putsux(task_, which, sux.data()), __LINE__);
  check(ZLM_putslc(task_, which, slc.data()), __LINE__);
  check(ZLM_putsuc(task_, which, suc.data()), __LINE__);
  check(ZLM_puty(task_, which, y.data()), __LINE__);
}

}  // namespace

void rptf_load_model(zlmtaskt *task, rptf_model &m)
{
  // No name is looked up any more.
  for (ZLM::ptf::base_nameidmap *map :
       {&m.disjunction_names, &m.block_names, &m.row_names, &m.variable_block_names,
        &m.variable_names, &m.matrix_names})
    map->drop_lookup();
  for (sysenv_string *s : {&m.pending_names, &m.pending_ids})
    sysenv_string(s->get_allocator()).swap(*s);
  release(m.pending_name_ends);
  release(m.pending_id_ends);
  release(m.pending_hashes);
  release(m.pending_coefficients);
  loader l(task, m);
  l.run();
}
