// The OPF reader's model: name tables that number variables and constraints
// in the order of their first occurrence, lists of texts, solution records,
// and the creation of variables and constraints with their initial bounds.
//
// Invariants kept here: every per-variable list has one entry per variable
// name, every per-constraint list one per constraint name, and a_ptr and
// qc_ptr hold one entry more than there are constraints (a new constraint
// starts with an empty row, which a [con] block then fills). All storage comes
// from the task's environment; a failure raises std::bad_alloc.
#include "zolma/formats/zolmaropf.h"

#include "cpub/dtoaenv.h"

// ---- Name tables ----------------------------------------------------------------------------

int64_t ropf_name_table_find(const ropf_name_table &table, std::string_view name)
{
  // An empty name is never looked up, so unnamed entries cannot be found and two [con] blocks
  // without a name do not count as duplicates.
  if (name.empty()) return -1;
  return table.table.find(name, zolmafmt_names::hash(name));
}

// Each call makes a new entry, so two unnamed constraints get two different numbers.
int64_t ropf_name_table_add_unnamed(ropf_name_table &table)
{
  return table.table.add(std::string_view(), 0, false);
}

// Returns the number of the name and adds it at the end when it is missing; *isnew tells the
// caller to extend its parallel lists.
int64_t ropf_name_table_intern(ropf_name_table &table, std::string_view name, bool *isnew)
{
  return ropf_name_table_intern_hashed(table, name, zolmafmt_names::hash(name), isnew);
}

// The hash must come from zolmafmt_names::hash on the same name, because ropf_name_table_find
// computes it that way; with another value an existing name would be missed and entered twice.
int64_t ropf_name_table_intern_hashed(ropf_name_table &table, std::string_view name, uint64_t hash,
                                      bool *isnew)
{
  *isnew = true;
  // This test has to come before the lookup: empty names share one hash but must not share one
  // entry.
  if (name.empty()) return ropf_name_table_add_unnamed(table);
  if (const int32_t found = table.table.find(name, hash); found >= 0) {
    *isnew = false;
    return found;
  }
  return table.table.add(name, hash, true);
}

// ---- Texts and solutions ----------------------------------------------------------------------

ropf_textlist::ropf_textlist(sysenvt *env)
    : bytes(sysenv_makestring(env)), starts(sysenv_allocator<int64_t>(env))
{
}

// Texts lie back to back, each ended by a zero byte. Pushing "ab" and then "c" gives starts 0 and
// 3 and five bytes in all.
void ropf_textlist::push(std::string_view text)
{
  // The start is the size before the append, so it has to be taken first.
  starts.push_back(static_cast<int64_t>(bytes.size()));
  bytes.append(text.data(), text.size());
  bytes.push_back('\0');
}

// The lists start empty and fill in step: one [var] item adds an entry to variables, skx, xx, slx,
// sux and snx, one [con] item to constraints, skc, xc, slc, suc and y. Position k therefore means
// the same item in each list of its group.
ropf_solution::ropf_solution(sysenvt *env, int32_t k)
    : kind(k),
      variables(sysenv_allocator<int64_t>(env)),
      constraints(sysenv_allocator<int64_t>(env)),
      skx(sysenv_allocator<int32_t>(env)),
      skc(sysenv_allocator<int32_t>(env)),
      xx(sysenv_allocator<double>(env)),
      slx(sysenv_allocator<double>(env)),
      sux(sysenv_allocator<double>(env)),
      snx(sysenv_allocator<double>(env)),
      xc(sysenv_allocator<double>(env)),
      slc(sysenv_allocator<double>(env)),
      suc(sysenv_allocator<double>(env)),
      y(sysenv_allocator<double>(env))
{
}

// ---- The model --------------------------------------------------------------------------------

ropf_model::ropf_model(sysenvt *e)
    : env(e),
      problem_name(sysenv_makestring(e)),
      objective_name(sysenv_makestring(e)),
      variable_names(e),
      constraint_names(e),
      cone_names(e),
      cone_member(sysenv_allocator<uint8_t>(e)),
      c_sub(sysenv_allocator<int64_t>(e)),
      c_val(sysenv_allocator<double>(e)),
      a_ptr(1, 0, sysenv_allocator<int64_t>(e)),
      a_sub(sysenv_allocator<int64_t>(e)),
      a_val(sysenv_allocator<double>(e)),
      qc_subi(sysenv_allocator<int64_t>(e)),
      qc_subj(sysenv_allocator<int64_t>(e)),
      qc_val(sysenv_allocator<double>(e)),
      qc_ptr(1, 0, sysenv_allocator<int64_t>(e)),
      qo_subi(sysenv_allocator<int64_t>(e)),
      qo_subj(sysenv_allocator<int64_t>(e)),
      qo_val(sysenv_allocator<double>(e)),
      cone_type(sysenv_allocator<int32_t>(e)),
      cone_par(sysenv_allocator<double>(e)),
      cone_sub(sysenv_allocator<int64_t>(e)),
      cone_ptr(1, 0, sysenv_allocator<int64_t>(e)),
      variable_order(sysenv_allocator<int64_t>(e)),
      blx(sysenv_allocator<double>(e)),
      bux(sysenv_allocator<double>(e)),
      blx_given(sysenv_allocator<uint8_t>(e)),
      bux_given(sysenv_allocator<uint8_t>(e)),
      blx_inf(sysenv_allocator<uint8_t>(e)),
      bux_inf(sysenv_allocator<uint8_t>(e)),
      blc(sysenv_allocator<double>(e)),
      buc(sysenv_allocator<double>(e)),
      blc_fin(sysenv_allocator<uint8_t>(e)),
      buc_fin(sysenv_allocator<uint8_t>(e)),
      bx_equal(sysenv_allocator<uint8_t>(e)),
      bc_equal(sysenv_allocator<uint8_t>(e)),
      integer_variables(sysenv_allocator<int64_t>(e)),
      tag_params(e),
      solutions(sysenv_allocator<ropf_solution>(e)),
      params(e),
      pending_names(sysenv_makestring(e)),
      pending_at(sysenv_allocator<size_t>(e)),
      pending_hash(sysenv_allocator<uint64_t>(e)),
      pending_val(sysenv_allocator<double>(e))
{
  // Acquired last, once the members exist. If building a member throws, the destructor does not
  // run, and there is no parser yet that would need a release.
  number_parser = numparse_acquire(e);
}

ropf_model::~ropf_model() { numparse_release(number_parser); }

int64_t ropf_model_var_index(ropf_model &m, std::string_view name)
{
  return ropf_model_var_index_hashed(m, name, zolmafmt_names::hash(name));
}

// For callers that computed the hash earlier, as the expression parser does when it reads a name.
// A new variable extends the per-variable lists here, so adding to variable_names by another route
// would leave them too short.
int64_t ropf_model_var_index_hashed(ropf_model &m, std::string_view name, uint64_t hash)
{
  bool isnew = false;
  const int64_t j = ropf_name_table_intern_hashed(m.variable_names, name, hash, &isnew);
  if (isnew) {
    // The values come from the current defaults, which a "*" line in [bounds] may have changed,
    // while the flags still say that no bound was given.
    m.blx.push_back(m.default_lower);
    m.bux.push_back(m.default_upper);
    m.blx_given.push_back(0);
    m.bux_given.push_back(0);
    m.blx_inf.push_back(1);
    m.bux_inf.push_back(1);
    m.bx_equal.push_back(0);
    m.cone_member.push_back(0);
  }
  return j;
}

// Also reached from [solutions], where a [con] item may name a constraint that does not exist yet;
// it then gets an empty row and no bounds.
int64_t ropf_model_con_index(ropf_model &m, std::string_view name)
{
  bool isnew = false;
  const int64_t i = ropf_name_table_intern(m.constraint_names, name, &isnew);
  if (isnew) {
    // The zeros mean nothing while blc_fin and buc_fin are 0.
    m.blc.push_back(0.0);
    m.buc.push_back(0.0);
    m.blc_fin.push_back(0);
    m.buc_fin.push_back(0);
    m.bc_equal.push_back(0);
    // The new last entry equals the current list size, so the row is empty. With 5 entries in
    // a_sub the row runs from 5 to 5 until the [con] parser moves the end.
    m.a_ptr.push_back(static_cast<int64_t>(m.a_sub.size()));
    m.qc_ptr.push_back(static_cast<int64_t>(m.qc_subi.size()));
  }
  return i;
}
