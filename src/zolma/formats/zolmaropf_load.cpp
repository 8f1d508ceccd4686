// The OPF loader: the second phase of an OPF read. It puts a parsed model
// into an empty task through the exported task functions and converts to
// the task's conventions on the way: the variables of the last [variables]
// section first, bound keys from the infinity marks, repeated terms summed,
// and quadratic terms in the task's one-half, lower-triangle form (a term v
// on x*y with x != y gives v at (larger, smaller) task index; a term v on
// x^2 gives 2v on the diagonal, so that 1/2 x'Qx is the sum of the terms).
//
// Failure: a count beyond the 32-bit task interface is reported as
// ZLM_RES_ERR_OPF_TOO_LARGE; a task call that fails has reported its code,
// which is raised (ZLM::ZolmaError) and ends the load with what was put
// before it left in the task; parameters the setter rejects are reported by
// it and skipped. Work arrays are lists in the task's environment.
#include <cstring>

#include "zolma.h"
#include "zolma/formats/zolmaropf.h"
#include "zolma/messages/constnames_param.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmatask.h"

namespace {

const char *const SRC = "src/zolma/zolmaropf";
constexpr int64_t MAXCOUNT = 2147483647;

void checkcount(zlmtaskt *task, int64_t count, const char *what)
{
  if (count > MAXCOUNT) zolmaerror_raise(resreport_err_opf_too_large(SRC, __LINE__, task, what));
}

// Lists sized n + 1, so that their data are never null for an empty task.
template <class T>
ropf_list<T> zeros(sysenvt *env, int64_t n)
{
  return ropf_list<T>(static_cast<size_t>(n + 1), T{}, sysenv_allocator<T>(env));
}

class loader {
public:
  loader(const ropf_model &m, zlmtaskt *task)
      : m_(m),
        task_(task),
        env_(m.env),
        n_(m.variable_names.size()),
        numcon_(m.constraint_names.size()),
        numcone_(static_cast<int64_t>(m.cone_ptr.size()) - 1),
        order_(sysenv_allocator<int32_t>(m.env)),
        taskindex_(zeros<int32_t>(m.env, n_)),
        name_(sysenv_makestring(m.env))
  {
  }

  void load()
  {
    checkcount(task_, n_, "variables");
    checkcount(task_, numcon_, "constraints");
    checkcount(task_, numcone_, "cones");
    checkcount(task_, static_cast<int64_t>(m_.qo_subj.size()), "quadratic objective nonzeros");
    checkcount(task_, static_cast<int64_t>(m_.qc_subj.size()), "quadratic constraint nonzeros");
    variableorder();
    zolmaerror_check(ZLM_puttaskname(task_, m_.problem_name.c_str()));
    zolmaerror_check(ZLM_putobjname(task_, m_.objective_name.c_str()));
    zolmaerror_check(ZLM_appendvars(task_, static_cast<int32_t>(n_)));
    zolmaerror_check(ZLM_appendcons(task_, static_cast<int32_t>(numcon_)));
    names();
    zolmaerror_check(ZLM_putobjsense(task_, m_.sense));
    objective();
    quadraticobjective();
    variablebounds();
    constraintbounds();
    cones();
    rows();
    quadraticconstraints();
    parameters();
    for (const ropf_solution &s : m_.solutions) solution(s);
    for (const int64_t j : m_.integer_variables)
      zolmaerror_check(ZLM_putvartype(task_, taskindex_[j], ZLM_VAR_TYPE_INT));
  }

private:
  // The variables of the last [variables] section, each at its first
  // mention, then the others in their order of first occurrence.
  void variableorder()
  {
    ropf_list<uint8_t> placed = zeros<uint8_t>(env_, n_);
    order_.reserve(static_cast<size_t>(n_));
    const auto place = [&](int64_t j) {
      if (placed[j]) return;
      placed[j] = 1;
      taskindex_[j] = static_cast<int32_t>(order_.size());
      order_.push_back(static_cast<int32_t>(j));
    };
    for (const int64_t j : m_.variable_order) place(j);
    for (int64_t j = 0; j < n_; ++j) place(j);
  }

  const char *cstring(std::string_view text)
  {
    name_.assign(text.data(), text.size());
    return name_.c_str();
  }

  void names()
  {
    for (int32_t j = 0; j < n_; ++j) {
      const std::string_view name = m_.variable_names.name(order_[j]);
      if (!name.empty()) zolmaerror_check(ZLM_putvarname(task_, j, cstring(name)));
    }
    for (int32_t i = 0; i < numcon_; ++i) {
      const std::string_view name = m_.constraint_names.name(i);
      if (!name.empty()) zolmaerror_check(ZLM_putconname(task_, i, cstring(name)));
    }
  }

  void objective()
  {
    ropf_list<double> c = zeros<double>(env_, n_);
    for (size_t k = 0; k < m_.c_sub.size(); ++k) c[taskindex_[m_.c_sub[k]]] += m_.c_val[k];
    zolmaerror_check(ZLM_putcslice(task_, 0, static_cast<int32_t>(n_), c.data()));
    zolmaerror_check(ZLM_putcfix(task_, m_.cfix));
  }

  // Lower-triangle entries (optionally per constraint) sorted by
  // (constraint, row, column) with stable counting passes, merged, and with
  // their diagonal doubled.
  struct entries {
    ropf_list<int32_t> con, row, col;
    ropf_list<double> val;
  };

  entries triangle(const ropf_list<int64_t> &subi, const ropf_list<int64_t> &subj,
                   const ropf_list<double> &val, const ropf_list<int64_t> *ptr)
  {
    const size_t nz = subi.size();
    entries e{zeros<int32_t>(env_, nz), zeros<int32_t>(env_, nz), zeros<int32_t>(env_, nz),
              zeros<double>(env_, nz)};
    for (size_t k = 0; k < nz; ++k) {
      const int32_t a = taskindex_[subi[k]], b = taskindex_[subj[k]];
      e.row[k] = a > b ? a : b;
      e.col[k] = a > b ? b : a;
      e.val[k] = val[k];
    }
    if (ptr)
      for (int64_t i = 0; i < numcon_; ++i)
        for (int64_t k = (*ptr)[i]; k < (*ptr)[i + 1]; ++k) e.con[k] = static_cast<int32_t>(i);

    ropf_list<int64_t> perm = zeros<int64_t>(env_, static_cast<int64_t>(nz));
    for (size_t k = 0; k < nz; ++k) perm[k] = static_cast<int64_t>(k);
    countingpass(perm, e.col, n_);
    countingpass(perm, e.row, n_);
    if (ptr) countingpass(perm, e.con, numcon_);

    entries out{zeros<int32_t>(env_, nz), zeros<int32_t>(env_, nz), zeros<int32_t>(env_, nz),
                zeros<double>(env_, nz)};
    size_t count = 0;
    for (size_t p = 0; p < nz; ++p) {
      const int64_t k = perm[p];
      const double v = e.row[k] == e.col[k] ? 2.0 * e.val[k] : e.val[k];
      if (count > 0 && out.con[count - 1] == e.con[k] && out.row[count - 1] == e.row[k] &&
          out.col[count - 1] == e.col[k]) {
        out.val[count - 1] += v;
        continue;
      }
      out.con[count] = e.con[k];
      out.row[count] = e.row[k];
      out.col[count] = e.col[k];
      out.val[count] = v;
      ++count;
    }
    for (ropf_list<int32_t> *l : {&out.con, &out.row, &out.col}) l->resize(count);
    out.val.resize(count);
    return out;
  }

  // Reorders perm stably by key[perm[.]], keys in 0 .. range - 1.
  void countingpass(ropf_list<int64_t> &perm, const ropf_list<int32_t> &key, int64_t range)
  {
    const size_t nz = perm.size() - 1;
    ropf_list<int64_t> start = zeros<int64_t>(env_, range + 1);
    for (size_t p = 0; p < nz; ++p) ++start[key[perm[p]] + 1];
    for (int64_t b = 0; b < range; ++b) start[b + 1] += start[b];
    ropf_list<int64_t> sorted = zeros<int64_t>(env_, static_cast<int64_t>(nz));
    for (size_t p = 0; p < nz; ++p) sorted[start[key[perm[p]]]++] = perm[p];
    perm.swap(sorted);
  }

  void quadraticobjective()
  {
    if (m_.qo_subi.empty()) return;
    const entries q = triangle(m_.qo_subi, m_.qo_subj, m_.qo_val, nullptr);
    zolmaerror_check(ZLM_putqobj(task_, static_cast<int32_t>(q.val.size()), q.row.data(),
                                 q.col.data(), q.val.data()));
  }

  void quadraticconstraints()
  {
    if (m_.qc_subi.empty()) return;
    const entries q = triangle(m_.qc_subi, m_.qc_subj, m_.qc_val, &m_.qc_ptr);
    zolmaerror_check(ZLM_putqcon(task_, static_cast<int32_t>(q.val.size()), q.con.data(),
                                 q.row.data(), q.col.data(), q.val.data()));
  }

  // Equal finite bounds are fixed when "=" gave them, else a range.
  static int32_t boundkey(bool lowerfinite, bool upperfinite, double lower, double upper,
                          bool equal)
  {
    if (!lowerfinite && !upperfinite) return ZLM_BK_FR;
    if (!lowerfinite) return ZLM_BK_UP;
    if (!upperfinite) return ZLM_BK_LO;
    return lower == upper && equal ? ZLM_BK_FX : ZLM_BK_RA;
  }

  void variablebounds()
  {
    ropf_list<int32_t> key = zeros<int32_t>(env_, n_);
    ropf_list<double> lo = zeros<double>(env_, n_), up = zeros<double>(env_, n_);
    for (int64_t j = 0; j < n_; ++j) {
      const int64_t v = order_[j];
      lo[j] = m_.blx[v];
      up[j] = m_.bux[v];
      key[j] = boundkey(!m_.blx_inf[v], !m_.bux_inf[v], lo[j], up[j], m_.bx_equal[v] != 0);
    }
    zolmaerror_check(
        ZLM_putvarboundslice(task_, 0, static_cast<int32_t>(n_), key.data(), lo.data(), up.data()));
  }

  void constraintbounds()
  {
    ropf_list<int32_t> key = zeros<int32_t>(env_, numcon_);
    ropf_list<double> lo = zeros<double>(env_, numcon_), up = zeros<double>(env_, numcon_);
    for (int64_t i = 0; i < numcon_; ++i) {
      lo[i] = m_.blc[i];
      up[i] = m_.buc[i];
      key[i] = boundkey(m_.blc_fin[i] != 0, m_.buc_fin[i] != 0, lo[i], up[i], m_.bc_equal[i] != 0);
    }
    zolmaerror_check(ZLM_putconboundslice(task_, 0, static_cast<int32_t>(numcon_), key.data(),
                                          lo.data(), up.data()));
  }

  void cones()
  {
    ropf_list<int32_t> members{sysenv_allocator<int32_t>(env_)};
    for (int64_t c = 0; c < numcone_; ++c) {
      members.clear();
      for (int64_t k = m_.cone_ptr[c]; k < m_.cone_ptr[c + 1]; ++k)
        members.push_back(taskindex_[m_.cone_sub[k]]);
      members.push_back(0);
      zolmaerror_check(ZLM_appendcone(task_, m_.cone_type[c], m_.cone_par[c],
                                      static_cast<int32_t>(members.size() - 1), members.data()));
      const char *name = m_.cone_names.get(c);
      if (name[0] != '\0') zolmaerror_check(ZLM_putconename(task_, static_cast<int32_t>(c), name));
    }
  }

  // Each row once per variable with its summed coefficient (also when the
  // sum is 0), in the order of first occurrence.
  void rows()
  {
    if (m_.a_sub.empty()) return;
    ropf_list<int64_t> ptr = zeros<int64_t>(env_, numcon_);
    ropf_list<int32_t> sub = zeros<int32_t>(env_, static_cast<int64_t>(m_.a_sub.size()));
    ropf_list<double> val = zeros<double>(env_, static_cast<int64_t>(m_.a_sub.size()));
    ropf_list<double> work = zeros<double>(env_, n_);
    ropf_list<uint8_t> mark = zeros<uint8_t>(env_, n_);
    int64_t out = 0;
    for (int64_t i = 0; i < numcon_; ++i) {
      const int64_t begin = out;
      for (int64_t k = m_.a_ptr[i]; k < m_.a_ptr[i + 1]; ++k) {
        const int32_t j = taskindex_[m_.a_sub[k]];
        if (!mark[j]) {
          mark[j] = 1;
          sub[out++] = j;
        }
        work[j] += m_.a_val[k];
      }
      for (int64_t p = begin; p < out; ++p) {
        val[p] = work[sub[p]];
        work[sub[p]] = 0.0;
        mark[sub[p]] = 0;
      }
      ptr[i + 1] = out;
    }
    zolmaerror_check(ZLM_putarowslice64(task_, 0, static_cast<int32_t>(numcon_), ptr.data(),
                                        ptr.data() + 1, sub.data(), val.data()));
  }

  // String parameters are never taken from a file: they name files and
  // servers.
  void parameters()
  {
    for (int64_t p = 0; p + 1 < m_.params.count(); p += 2) {
      const char *name = m_.params.get(p);
      if (std::strncmp(name, "ZLM_SPAR_", 9) == 0) continue;
      constnames_putparambytext(&task_->param, name, m_.params.get(p + 1));
    }
  }

  void solution(const ropf_solution &s)
  {
    ropf_list<int32_t> skx = zeros<int32_t>(env_, n_), skc = zeros<int32_t>(env_, numcon_);
    ropf_list<double> xx = zeros<double>(env_, n_), slx = zeros<double>(env_, n_),
                      sux = zeros<double>(env_, n_), snx = zeros<double>(env_, n_);
    ropf_list<double> xc = zeros<double>(env_, numcon_), slc = zeros<double>(env_, numcon_),
                      suc = zeros<double>(env_, numcon_), y = zeros<double>(env_, numcon_);
    for (size_t k = 0; k < s.variables.size(); ++k) {
      const int32_t j = taskindex_[s.variables[k]];
      skx[j] = s.skx[k];
      xx[j] = s.xx[k];
      slx[j] = s.slx[k];
      sux[j] = s.sux[k];
      snx[j] = s.snx[k];
    }
    for (size_t k = 0; k < s.constraints.size(); ++k) {
      const int64_t i = s.constraints[k];
      skc[i] = s.skc[k];
      xc[i] = s.xc[k];
      slc[i] = s.slc[k];
      suc[i] = s.suc[k];
      y[i] = s.y[k];
    }
    zolmaerror_check(ZLM_putskx(task_, s.kind, skx.data()));
    zolmaerror_check(ZLM_putskc(task_, s.kind, skc.data()));
    zolmaerror_check(ZLM_putxx(task_, s.kind, xx.data()));
    zolmaerror_check(ZLM_putxc(task_, s.kind, xc.data()));
    if (s.kind == ZLM_SOL_ITG) return;
    zolmaerror_check(ZLM_putslx(task_, s.kind, slx.data()));
    zolmaerror_check(ZLM_putsux(task_, s.kind, sux.data()));
    // Only the interior solution carries conic duals.
    if (s.kind == ZLM_SOL_ITR && numcone_ > 0)
      zolmaerror_check(ZLM_putsnx(task_, s.kind, snx.data()));
    zolmaerror_check(ZLM_putslc(task_, s.kind, slc.data()));
    zolmaerror_check(ZLM_putsuc(task_, s.kind, suc.data()));
    zolmaerror_check(ZLM_puty(task_, s.kind, y.data()));
  }

  const ropf_model &m_;
  zlmtaskt *task_;
  sysenvt *env_;
  int64_t n_, numcon_, numcone_;
  ropf_list<int32_t> order_;      // task index -> model index
  ropf_list<int32_t> taskindex_;  // model index -> task index
  sysenv_string name_;
};

}  // namespace

void ropf_load_task(const ropf_model &m, zlmtaskt *task) { loader(m, task).load(); }
