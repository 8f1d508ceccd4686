// The LP reader: the parser of the LP format and its entry points
// ZLM_readlpstring (exported; reads into the task as it is) and
// rlp_read_stream (the data-file dispatch, which has emptied the task).
//
// The task is built while the text is read: variables are numbered when
// their names are first met (the reader keeps its own table of the names)
// and go into the task, fixed at 0 until the bounds step gives every
// variable the text names the bounds of its entries ([0, +inf) without
// any; a variable the task had before that the text does not name keeps
// its bounds), with the next put that needs them; the objective after its expression; constraints
// when they are complete, the common ones (linear, no value or bound that draws a warning) gathered
// and put in batches, any other alone after the batch, so that messages come in the order of the
// text; indicator constraints when complete; the bounds in one slice at the end of the bounds
// section; types and binary bounds after the last general or binary section. An indicator
// constraint "b = v -> a'x + k rel r" becomes a disjunctive constraint of
// two terms, b = 1 - v, or b = v together with a'x + k - r rel 0.
//
// Failure: the first error ends the read, reported by the reporter of its
// code (1157-1165, positions as line:column from 0) and raised as
// ZLM::ZolmaError; a task function that fails has reported its own code.
// What was read before the failure, batched rows included, is in the task.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "cpub/dtoaenv.h"
#include "zolma.h"
#include "zolma/formats/zolmaformats.h"
#include "zolma/formats/zolmarlp.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmatask.h"

namespace {

const char *const SRC = "src/zolma/zolmarlp";
constexpr uint64_t READ_BUFFER = uint64_t{1} << 20;
constexpr double INF = 1e30;
constexpr size_t BATCH = size_t{1} << 16;  // entries of the rows put together
constexpr size_t SHORT_EXPRESSION = 16;    // terms merged without the work array
constexpr size_t PENDING_TERMS = 64;       // terms whose lookups wait together at most

template <class T>
rlp_list<T> list(sysenvt *env)
{
  return rlp_list<T>(sysenv_allocator<T>(env));
}

bool isname(int32_t k) { return k == TOKEN_STRING || k == TOKEN_QSTRING; }
bool isnumber(int32_t k) { return k == TOKEN_INTEGER || k == TOKEN_FLOAT; }
bool isrelation(int32_t k) { return k == TOKEN_EQ || k == TOKEN_LEQ || k == TOKEN_GEQ; }

// A bound value: infinite ones carry their sign in value (-1 or +1).
struct side {
  double value = 0.0;
  bool infinite = false;
};

// The terms of one expression.
struct terms {
  explicit terms(sysenvt *env)
      : sub(list<int32_t>(env)), val(list<double>(env)), qrow(list<int32_t>(env)),
        qcol(list<int32_t>(env)), qval(list<double>(env))
  {
  }
  rlp_list<int32_t> sub;
  rlp_list<double> val;
  rlp_list<int32_t> qrow, qcol;
  rlp_list<double> qval;
  double constant = 0.0;
  bool hasconstant = false;
};

// Bound key and values from the relation, the right-hand side and the front
// part of a ranged constraint; false for the invalid combinations.
bool constraintbound(int32_t front, const side &f, int32_t relation, const side &r, int32_t *key,
                     double *lo, double *up)
{
  *lo = -INF;
  *up = INF;
  if (front == TOKEN_NA) {
    if (relation == TOKEN_EQ) {
      if (r.infinite) return false;
      *key = ZLM_BK_FX;
      *lo = *up = r.value;
    } else if (relation == TOKEN_LEQ) {
      if (r.infinite && r.value < 0) return false;
      *key = r.infinite ? ZLM_BK_FR : ZLM_BK_UP;
      if (!r.infinite) *up = r.value;
    } else {
      if (r.infinite && r.value > 0) return false;
      *key = r.infinite ? ZLM_BK_FR : ZLM_BK_LO;
      if (!r.infinite) *lo = r.value;
    }
    return true;
  }
  if (front == TOKEN_LEQ) {  // lo <= expression <= r
    if (relation != TOKEN_LEQ || (r.infinite && r.value < 0)) return false;
    *lo = f.value;
    *key = r.infinite ? ZLM_BK_LO : ZLM_BK_RA;
    if (!r.infinite) *up = r.value;
    return true;
  }
  if (relation != TOKEN_GEQ || (r.infinite && r.value > 0)) return false;  // up >= expression >= r
  *up = f.value;
  *key = r.infinite ? ZLM_BK_UP : ZLM_BK_RA;
  if (!r.infinite) *lo = r.value;
  return true;
}

int32_t variablekey(bool lowerinf, bool upperinf, double lo, double up)
{
  if (lowerinf && upperinf) return ZLM_BK_FR;
  if (lowerinf) return ZLM_BK_UP;
  if (upperinf) return ZLM_BK_LO;
  return lo == up ? ZLM_BK_FX : ZLM_BK_RA;
}

// Rows read but not yet in the task, in order: row r has the entries
// ptr[r] .. ptr[r + 1] - 1 and the name at names[at[r]] (empty for none).
struct rowbatch {
  explicit rowbatch(sysenvt *env)
      : key(list<int32_t>(env)),
        lo(list<double>(env)),
        up(list<double>(env)),
        ptr(1, 0, sysenv_allocator<int64_t>(env)),
        sub(list<int32_t>(env)),
        val(list<double>(env)),
        names(sysenv_makestring(env)),
        at(list<size_t>(env))
  {}
  void add(const sysenv_string &name, int32_t k, double l, double u, const rlp_list<int32_t> &s,
           const rlp_list<double> &v)
  {
    key.push_back(k);
    lo.push_back(l);
    up.push_back(u);
    sub.insert(sub.end(), s.begin(), s.end());
    val.insert(val.end(), v.begin(), v.end());
    ptr.push_back(static_cast<int64_t>(sub.size()));
    at.push_back(names.size());
    names.append(name.data(), name.size() + 1);
  }
  void clear()
  {
    key.clear();
    lo.clear();
    up.clear();
    ptr.resize(1);
    sub.clear();
    val.clear();
    names.clear();
    at.clear();
  }
  rlp_list<int32_t> key;
  rlp_list<double> lo, up;
  rlp_list<int64_t> ptr;
  rlp_list<int32_t> sub;
  rlp_list<double> val;
  sysenv_string names;
  rlp_list<size_t> at;
};

class lpparser {
public:
  lpparser(zlmtaskt *task, rlp_lexer &lx)
      : task_(task),
        env_(task->sys),
        lx_(lx),
        numbers_(numparse_acquire(task->sys), numparse_release),
        expr_(task->sys),
        work_(list<double>(env_)),
        mark_(list<uint8_t>(env_)),
        touched_(list<int32_t>(env_)),
        msub_(list<int32_t>(env_)),
        mval_(list<double>(env_)),
        name_(sysenv_makestring(env_)),
        pendingnames_(sysenv_makestring(env_)),
        pendingat_(list<size_t>(env_)),
        pendingval_(list<double>(env_)),
        pendinghash_(list<uint64_t>(env_)),
        indicators_(list<int32_t>(env_)),
        names_(env_),
        rows_(env_)
  {
    // The task's own variables are found by their names. Names that two
    // of them hold make the first lookup fail, as the task's own lookup does.
    for (int32_t j = 0; j < task_->numvar; ++j) {
      const char *n = zolmanam_getvarname(task_, j);
      const std::string_view name(n ? n : "");
      const uint64_t h = rlp_names::hash(name);
      const bool fresh = name.empty() || names_.find(name, h) < 0;
      taskduplicates_ = taskduplicates_ || !fresh;
      names_.add(name, h, fresh);
    }
    named_.assign(static_cast<size_t>(firstnew_), 0);
  }
  lpparser(const lpparser &) = delete;
  lpparser &operator=(const lpparser &) = delete;

  // What was read before a failure is put into the task before the
  // failure goes on; the puts of batched rows have no messages of their own.
  void parse()
  {
    try {
      readall();
    } catch (...) {
      try {
        flushrows();
      } catch (...) {  // NOLINT(bugprone-empty-catch): the first failure is the one reported
      }
      throw;
    }
    flushrows();
  }

private:
  void readall()
  {
    next();
    objective();
    if (lx_.kind == TOKEN_KW_SUCHTHAT) {
      next();
      constraints();
    }
    bounds();
    sections();
    if (lx_.kind == TOKEN_KW_DELAYEDROWS)
      zolmaerror_raise(resreport_err_read_lp_delayed_rows_not_supported(
          SRC, __LINE__, task_, lx_.tokline, lx_.tokcolumn));
    if (lx_.kind != TOKEN_KW_END)
      zolmaerror_raise(resreport_err_read_lp_missing_end_tag(SRC, __LINE__, task_,
                                                             static_cast<int32_t>(lx_.tokline)));
  }

  // ---- Tokens and errors ----

  int32_t next() { return rlp_next_token(lx_); }
  const char *tokentext()
  {
    name_.assign(lx_.view.data(), lx_.view.size());
    return name_.c_str();
  }
  [[noreturn]] void fileformat()
  {
    zolmaerror_raise(
        resreport_err_lp_file_format(SRC, __LINE__, task_, lx_.tokline, lx_.tokcolumn));
  }
  [[noreturn]] void expectednumber(int64_t line, int64_t column)
  {
    zolmaerror_raise(
        resreport_err_lp_expected_number(SRC, __LINE__, task_, line, column, tokentext()));
  }
  [[noreturn]] void expectedrelation()
  {
    zolmaerror_raise(resreport_err_lp_expected_constraint_relation(
        SRC, __LINE__, task_, lx_.tokline, lx_.tokcolumn, tokentext()));
  }
  // The value of the current number token. A short decimal (at most 15
  // digits, no exponent) is the quotient of two exact doubles, which the
  // division rounds correctly; the number converter reads the rest.
  double value() const
  {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const std::string_view t = rlp_token_text(lx_);
    if (t.size() <= 16) {
      uint64_t m = 0;
      int digits = 0, fraction = -1;
      bool plain = true;
      for (const char c : t) {
        if (c >= '0' && c <= '9') {
          m = 10 * m + static_cast<uint64_t>(c - '0');
          ++digits;
          if (fraction >= 0) ++fraction;
        } else if (c == '.' && fraction < 0) {
          fraction = 0;
        } else {
          plain = false;
          break;
        }
      }
      if (plain && digits > 0 && digits <= 15)
        return fraction > 0 ? static_cast<double>(m) / kPowers[fraction] : static_cast<double>(m);
    }
    return numparse_todoublevalue(numbers_.get(), t.data(), t.size());
  }

  // An optional sign, then a number or (when allowed) the infinity keyword,
  // which stays the current token. The error stands at the token after a
  // sign, or else just after the offending token.
  side signedvalue(bool allowinfinity)
  {
    double sign = 1.0;
    const bool hassign = lx_.kind == TOKEN_PLUS || lx_.kind == TOKEN_MINUS;
    if (hassign) {
      sign = lx_.kind == TOKEN_MINUS ? -1.0 : 1.0;
      next();
    }
    side s;
    if (isnumber(lx_.kind)) {
      s.value = sign * value();
    } else if (allowinfinity && lx_.kind == TOKEN_KW_INFINITY) {
      s.infinite = true;
      s.value = sign;
    } else if (hassign) {
      expectednumber(lx_.tokline, lx_.tokcolumn);
    } else {
      expectednumber(rlp_read_line(lx_), rlp_read_column(lx_));
    }
    return s;
  }
  // The same, leaving the token after the value current.
  side rlp_parse_bound_value()
  {
    const side s = signedvalue(true);
    next();
    return s;
  }
  side rlp_parse_number()
  {
    const side s = signedvalue(false);
    next();
    return s;
  }

  // ---- Variables ----

  // The variable named by the current token, created when it is new. The
  // linear terms read before it are resolved first, so that variables are
  // numbered in the order their names first appear.
  int32_t variable(bool *created = nullptr)
  {
    resolvepending();
    const std::string_view name = rlp_token_text(lx_);
    return named(name, rlp_names::hash(name), created);
  }

  // A new variable is numbered at once and goes into the task with the
  // next put that needs it (flushvariables).
  int32_t named(std::string_view name, uint64_t h, bool *created)
  {
    if (name.empty()) zolmaerror_raise(resreport_err_blank_name(SRC, __LINE__, task_));
    if (taskduplicates_) zolmaerror_check(zolmanam_buildindex(task_, ZOLMANAM_VAR));
    taskduplicates_ = false;
    const int32_t found = names_.find(name, h);
    if (created) *created = found < 0;
    if (found < 0) return names_.add(name, h, true);
    if (found < firstnew_) named_[found] = 1;
    return found;
  }

  // The variables known to the read, those not yet in the task included.
  int32_t numvars() const { return names_.count(); }

  // The new variables into the task, with their names (unique among the
  // task's by their lookup, so put without the task's own check).
  void flushvariables()
  {
    const int32_t first = task_->numvar, last = names_.count();
    if (first == last) return;
    zolmaerror_check(ZLM_appendvars(task_, last - first));
    for (int32_t j = first; j < last; ++j)
      zolmaerror_check(zolmanam_putnameplain(task_, ZOLMANAM_VAR, j, names_.name(j)));
  }

  // The linear terms of an expression keep their names until the
  // expression ends, a variable is needed at once or PENDING_TERMS of them
  // wait, and are then looked up in order: the slots of all of them are
  // requested as they are read, so that the lookups overlap their memory
  // waits.
  void deferterm(double coefficient)
  {
    if (pendingat_.size() >= PENDING_TERMS) resolvepending();
    const size_t at = pendingnames_.size();
    const std::string_view name = rlp_token_text(lx_);
    pendingnames_.append(name.data(), name.size());
    pendingat_.push_back(at);
    pendingval_.push_back(coefficient);
    const uint64_t h = rlp_names::hash(name);
    pendinghash_.push_back(h);
    names_.prefetch(h);
  }

  void resolvepending()
  {
    const size_t count = pendingat_.size();
    for (size_t k = 0; k < count; ++k) {
      const size_t end = k + 1 < count ? pendingat_[k + 1] : pendingnames_.size();
      const std::string_view name(pendingnames_.data() + pendingat_[k], end - pendingat_[k]);
      const int32_t j = named(name, pendinghash_[k], nullptr);
      if (pendingval_[k] != 0.0) {
        expr_.sub.push_back(j);
        expr_.val.push_back(pendingval_[k]);
      }
    }
    pendingnames_.clear();
    pendingat_.clear();
    pendingval_.clear();
    pendinghash_.clear();
  }

  // ---- Expressions ----

  void rlp_parse_expression(bool forbidquadratic)
  {
    pendingnames_.clear();
    pendingat_.clear();
    pendingval_.clear();
    pendinghash_.clear();
    expression(forbidquadratic);
    resolvepending();
  }

  void expression(bool forbidquadratic)
  {
    terms &e = expr_;
    e.sub.clear();
    e.val.clear();
    e.qrow.clear();
    e.qcol.clear();
    e.qval.clear();
    e.constant = 0.0;
    e.hasconstant = false;
    double sign = 1.0;
    if (lx_.kind == TOKEN_PLUS || lx_.kind == TOKEN_MINUS) {
      sign = lx_.kind == TOKEN_MINUS ? -1.0 : 1.0;
      next();
    } else if (!isname(lx_.kind) && !isnumber(lx_.kind) && lx_.kind != TOKEN_LBRACKET) {
      return;
    }
    for (;;) {
      term(sign, forbidquadratic);
      if (lx_.kind != TOKEN_PLUS && lx_.kind != TOKEN_MINUS) return;
      sign = followingsign();
    }
  }

  // A '+' or '-' and an optional second sign ('-' flips).
  double followingsign()
  {
    double sign = lx_.kind == TOKEN_MINUS ? -1.0 : 1.0;
    next();
    if (lx_.kind == TOKEN_PLUS || lx_.kind == TOKEN_MINUS) {
      if (lx_.kind == TOKEN_MINUS) sign = -sign;
      next();
    }
    return sign;
  }

  void term(double sign, bool forbidquadratic)
  {
    if (isnumber(lx_.kind)) {
      const double v = sign * value();
      next();
      if (isname(lx_.kind)) {
        linear(v);
      } else {
        expr_.constant += v;
        expr_.hasconstant = true;
      }
    } else if (isname(lx_.kind)) {
      linear(sign);
    } else if (lx_.kind == TOKEN_LBRACKET) {
      if (forbidquadratic) fileformat();
      bracket(sign);
    } else {
      fileformat();
    }
  }

  void linear(double coefficient)
  {
    deferterm(coefficient);
    next();
  }

  // "[" quadratic terms "]", optionally "/ 2". Without the divisor every
  // value of the bracket is doubled; a product of two different variables
  // puts half its coefficient into the lower-triangle entry.
  void bracket(double sign)
  {
    const size_t first = expr_.qval.size();
    next();
    if (lx_.kind != TOKEN_RBRACKET) {
      double s = sign;
      if (lx_.kind == TOKEN_PLUS || lx_.kind == TOKEN_MINUS) {
        if (lx_.kind == TOKEN_MINUS) s = -s;
        next();
      }
      for (;;) {
        quadterm(s);
        if (lx_.kind == TOKEN_RBRACKET) break;
        if (lx_.kind != TOKEN_PLUS && lx_.kind != TOKEN_MINUS) fileformat();
        s = sign * followingsign();
      }
    }
    next();
    if (lx_.kind == TOKEN_DIVIDE) {
      next();
      if (lx_.kind != TOKEN_INTEGER || rlp_token_text(lx_) != "2") fileformat();
      next();
    } else {
      for (size_t k = first; k < expr_.qval.size(); ++k) expr_.qval[k] *= 2.0;
    }
  }

  void quadterm(double sign)
  {
    double c = sign;
    if (isnumber(lx_.kind)) {
      c *= value();
      next();
    }
    if (!isname(lx_.kind)) fileformat();
    const int32_t i = variable();
    next();
    int32_t j = i;
    if (lx_.kind == TOKEN_ASTERISK) {
      next();
      if (!isname(lx_.kind)) fileformat();
      j = variable();
    } else if (lx_.kind == TOKEN_HAT) {
      next();
      if (lx_.kind != TOKEN_INTEGER || rlp_token_text(lx_) != "2") fileformat();
    } else {
      fileformat();
    }
    next();
    expr_.qrow.push_back(i > j ? i : j);
    expr_.qcol.push_back(i > j ? j : i);
    expr_.qval.push_back(i == j ? c : 0.5 * c);
  }

  // ---- Merging ----

  // Each variable once with its summed coefficient, in the order of its
  // first term, into sub and val. A short expression is merged in its own
  // lists, a long one through a dense work array over the variables.
  void merge(rlp_list<int32_t> &sub, rlp_list<double> &val)
  {
    sub.clear();
    val.clear();
    sub.push_back(0);  // keeps the data of an empty list non-null
    val.push_back(0.0);
    sub.pop_back();
    val.pop_back();
    if (expr_.sub.size() <= SHORT_EXPRESSION) {
      for (size_t k = 0; k < expr_.sub.size(); ++k) {
        const int32_t j = expr_.sub[k];
        if (expr_.val[k] == 0.0) continue;
        const auto at = std::find(sub.begin(), sub.end(), j);
        if (at == sub.end()) {
          sub.push_back(j);
          val.push_back(expr_.val[k]);
        } else {
          val[static_cast<size_t>(at - sub.begin())] += expr_.val[k];
        }
      }
      return;
    }
    const size_t n = static_cast<size_t>(numvars());
    if (work_.size() < n) {
      work_.resize(n, 0.0);
      mark_.resize(n, 0);
    }
    touched_.clear();
    for (size_t k = 0; k < expr_.sub.size(); ++k) {
      const int32_t j = expr_.sub[k];
      if (expr_.val[k] == 0.0) continue;
      if (!mark_[j]) {
        mark_[j] = 1;
        touched_.push_back(j);
      }
      work_[j] += expr_.val[k];
    }
    for (const int32_t j : touched_) {
      sub.push_back(j);
      val.push_back(work_[j]);
      work_[j] = 0.0;
      mark_[j] = 0;
    }
  }

  // The quadratic entries ordered by (row, column): two stable counting
  // passes over the variable indices.
  void sortquadratic(rlp_list<int32_t> &row, rlp_list<int32_t> &col, rlp_list<double> &val)
  {
    const size_t nz = expr_.qval.size();
    rlp_list<int32_t> perm(nz + 1, 0, sysenv_allocator<int32_t>(env_));
    for (size_t k = 0; k < nz; ++k) perm[k] = static_cast<int32_t>(k);
    countingpass(perm, expr_.qcol, nz);
    countingpass(perm, expr_.qrow, nz);
    row.assign(nz + 1, 0);
    col.assign(nz + 1, 0);
    val.assign(nz + 1, 0.0);
    for (size_t p = 0; p < nz; ++p) {
      row[p] = expr_.qrow[perm[p]];
      col[p] = expr_.qcol[perm[p]];
      val[p] = expr_.qval[perm[p]];
    }
  }

  void countingpass(rlp_list<int32_t> &perm, const rlp_list<int32_t> &key, size_t nz)
  {
    const size_t range = static_cast<size_t>(numvars());
    rlp_list<int64_t> start(range + 1, 0, sysenv_allocator<int64_t>(env_));
    for (size_t p = 0; p < nz; ++p) ++start[key[perm[p]] + 1];
    for (size_t b = 0; b < range; ++b) start[b + 1] += start[b];
    rlp_list<int32_t> sorted(nz + 1, 0, sysenv_allocator<int32_t>(env_));
    for (size_t p = 0; p < nz; ++p) sorted[start[key[perm[p]]]++] = perm[p];
    perm.swap(sorted);
  }

  // ---- Objective ----

  void objective()
  {
    if (lx_.kind == TOKEN_KW_MAXIMIZE)
      zolmaerror_check(ZLM_putobjsense(task_, ZLM_OBJECTIVE_SENSE_MAXIMIZE));
    else if (lx_.kind == TOKEN_KW_MINIMIZE)
      zolmaerror_check(ZLM_putobjsense(task_, ZLM_OBJECTIVE_SENSE_MINIMIZE));
    else
      zolmaerror_raise(resreport_err_lp_expected_objective(SRC, __LINE__, task_, lx_.tokline,
                                                           lx_.tokcolumn, tokentext()));
    next();
    if (lx_.kind == TOKEN_LABEL) {
      zolmaerror_check(ZLM_putobjname(task_, tokentext()));
      next();
    } else {
      zolmaerror_check(ZLM_putobjname(task_, "obj"));
    }
    rlp_parse_expression(false);
    rlp_list<int32_t> &sub = msub_;
    rlp_list<double> &val = mval_;
    merge(sub, val);
    flushvariables();
    zolmaerror_check(ZLM_putclist(task_, static_cast<int32_t>(sub.size()), sub.data(), val.data()));
    zolmaerror_check(ZLM_putcfix(task_, expr_.constant));
    if (!expr_.qval.empty()) {
      rlp_list<int32_t> row = list<int32_t>(env_), col = list<int32_t>(env_);
      sortquadratic(row, col, val);
      zolmaerror_check(ZLM_putqobj(task_, static_cast<int32_t>(expr_.qval.size()), row.data(),
                                   col.data(), val.data()));
    }
  }

  // ---- Constraints ----

  bool startsconstraint() const
  {
    const int32_t k = lx_.kind;
    return k == TOKEN_PLUS || k == TOKEN_MINUS || k == TOKEN_LBRACKET || isname(k) ||
           isnumber(k) || k == TOKEN_LABEL || k == TOKEN_DCLABEL;
  }

  void constraints()
  {
    sysenv_string label = sysenv_makestring(env_);
    while (startsconstraint()) {
      label.clear();
      int32_t front = TOKEN_NA;
      side frontvalue;
      if (lx_.kind == TOKEN_LABEL || lx_.kind == TOKEN_DCLABEL) {
        const bool ranged = lx_.kind == TOKEN_DCLABEL;
        label.assign(lx_.view.data(), lx_.view.size());
        next();
        if (ranged) {
          frontvalue = rlp_parse_number();
          if (lx_.kind != TOKEN_GEQ && lx_.kind != TOKEN_LEQ) expectedrelation();
          front = lx_.kind;
          next();
        }
      }
      rlp_parse_expression(false);
      if (!isrelation(lx_.kind)) expectedrelation();
      const int32_t relation = lx_.kind;
      const int64_t relline = rlp_read_line(lx_), relcolumn = rlp_read_column(lx_);
      next();
      const side rhs = signedvalue(true);
      rlp_skip_line(lx_);
      next();

      int32_t key = 0;
      double lo = 0, up = 0;
      if (!constraintbound(front, frontvalue, relation, rhs, &key, &lo, &up))
        zolmaerror_raise(resreport_err_lp_ambiguous_constraint_bound(SRC, __LINE__, task_, relline,
                                                                     relcolumn, label.c_str()));
      if (lx_.kind == TOKEN_IMPLIES)
        indicator(label, key, rhs);
      else
        ordinary(label, key, lo, up);
    }
    flushrows();
  }

  void ordinary(const sysenv_string &label, int32_t key, double lo, double up)
  {
    const double k = expr_.constant;
    rlp_list<int32_t> &sub = msub_;
    rlp_list<double> &val = mval_;
    merge(sub, val);
    lo = lo > -INF ? lo - k : lo;
    up = up < INF ? up - k : up;
    if (batchable(sub, val, lo, up)) {
      rows_.add(label, key, lo, up, sub, val);
      if (rows_.sub.size() >= BATCH) flushrows();
      return;
    }
    flushrows();
    const int32_t i = task_->numcon;
    zolmaerror_check(ZLM_appendcons(task_, 1));
    zolmaerror_check(ZLM_putconbound(task_, i, key, lo, up));
    zolmaerror_check(ZLM_putconname(task_, i, label.c_str()));
    zolmaerror_check(
        ZLM_putarow(task_, i, static_cast<int32_t>(sub.size()), sub.data(), val.data()));
    if (!expr_.qval.empty()) {
      rlp_list<int32_t> row = list<int32_t>(env_), col = list<int32_t>(env_);
      sortquadratic(row, col, val);
      zolmaerror_check(ZLM_putqconk(task_, i, static_cast<int32_t>(expr_.qval.size()), row.data(),
                                    col.data(), val.data()));
    }
  }

  // Whether the row goes to the task without a message, and so may wait in
  // the batch: a linear row whose values are finite, below the large-value
  // limit and above the truncation tolerance, whose bounds are infinite or
  // below the large-bound limit, and whose name is put without a duplicate
  // check (the constraints have no name index).
  bool batchable(const rlp_list<int32_t> &sub, const rlp_list<double> &val, double lo,
                 double up) const
  {
    if (!expr_.qval.empty() || task_->names.index[ZOLMANAM_CON] != nullptr) return false;
    const auto smallbound = [this](double b) {
      return b == -INF || b == INF || std::fabs(b) < boundlarge_;
    };
    if (!smallbound(lo) || !smallbound(up)) return false;
    for (size_t t = 0; t < sub.size(); ++t) {
      const double a = std::fabs(val[t]);
      if (!(a < aijlarge_) || a <= task_->atruncatetol) return false;
    }
    return true;
  }

  // The batched rows (and before them the new variables) into the task.
  void flushrows()
  {
    flushvariables();
    const auto n = static_cast<int32_t>(rows_.key.size());
    if (n == 0) return;
    const int32_t first = task_->numcon;
    zolmaerror_check(ZLM_appendcons(task_, n));
    zolmaerror_check(ZLM_putconboundslice(task_, first, first + n, rows_.key.data(),
                                          rows_.lo.data(), rows_.up.data()));
    for (int32_t r = 0; r < n; ++r) {
      const char *name = rows_.names.data() + rows_.at[r];
      if (*name) zolmaerror_check(ZLM_putconname(task_, first + r, name));
    }
    if (!rows_.sub.empty())
      zolmaerror_check(ZLM_putarowslice64(task_, first, first + n, rows_.ptr.data(),
                                          rows_.ptr.data() + 1, rows_.sub.data(),
                                          rows_.val.data()));
    rows_.clear();
  }

  // The current token is the arrow after the condition "b = v".
  void indicator(const sysenv_string &label, int32_t key, const side &rhs)
  {
    const bool condition = expr_.sub.size() == 1 && expr_.val[0] == 1.0 && !expr_.hasconstant &&
                           expr_.qval.empty() && key == ZLM_BK_FX &&
                           (rhs.value == 0.0 || rhs.value == 1.0);
    if (!condition) fileformat();
    const int32_t b = expr_.sub[0];
    const double v = rhs.value;
    indicators_.push_back(b);
    next();

    rlp_parse_expression(true);
    if (!isrelation(lx_.kind)) expectedrelation();
    const int32_t relation = lx_.kind;
    next();
    if (!isnumber(lx_.kind)) expectednumber(lx_.tokline, lx_.tokcolumn);
    const double r = value();
    next();

    rlp_list<int32_t> &sub = msub_;
    rlp_list<double> &val = mval_;
    merge(sub, val);
    flushrows();
    int64_t u = 0, d = 0, z = 0, q = 0;
    zolmaerror_check(ZLM_getnumafe(task_, &u));
    zolmaerror_check(ZLM_getnumdjc(task_, &d));
    zolmaerror_check(ZLM_appendafes(task_, 2));
    zolmaerror_check(
        ZLM_putafefrow(task_, u, static_cast<int32_t>(sub.size()), sub.data(), val.data()));
    zolmaerror_check(ZLM_putafeg(task_, u, expr_.constant));
    zolmaerror_check(ZLM_putafefentry(task_, u + 1, b, 1.0));
    zolmaerror_check(ZLM_appendrzerodomain(task_, 1, &z));
    if (relation == TOKEN_EQ)
      zolmaerror_check(ZLM_appendrzerodomain(task_, 1, &q));
    else if (relation == TOKEN_LEQ)
      zolmaerror_check(ZLM_appendrminusdomain(task_, 1, &q));
    else
      zolmaerror_check(ZLM_appendrplusdomain(task_, 1, &q));
    zolmaerror_check(ZLM_appenddjcs(task_, 1));
    const int64_t domains[] = {z, z, q}, afes[] = {u + 1, u + 1, u}, sizes[] = {1, 2};
    const double constants[] = {1.0 - v, v, r};
    zolmaerror_check(ZLM_putdjc(task_, d, 3, domains, 3, afes, constants, 2, sizes));
    zolmaerror_check(ZLM_putdjcname(task_, d, label.c_str()));
  }

  // ---- Bounds ----

  struct boundstate {
    explicit boundstate(sysenvt *env)
        : lo(list<double>(env)), up(list<double>(env)), lgiven(list<uint8_t>(env)),
          ugiven(list<uint8_t>(env)), linf(list<uint8_t>(env)), uinf(list<uint8_t>(env))
    {
    }
    void grow(size_t n)
    {
      if (lo.size() >= n) return;
      lo.resize(n, 0.0);
      up.resize(n, 0.0);
      lgiven.resize(n, 0);
      ugiven.resize(n, 0);
      linf.resize(n, 0);
      uinf.resize(n, 0);
    }
    void setlower(int32_t j, const side &s)
    {
      lo[j] = s.value;
      lgiven[j] = 1;
      linf[j] = s.infinite;
    }
    void setupper(int32_t j, const side &s)
    {
      up[j] = s.value;
      ugiven[j] = 1;
      uinf[j] = s.infinite;
    }
    rlp_list<double> lo, up;
    rlp_list<uint8_t> lgiven, ugiven, linf, uinf;
  };

  [[noreturn]] void ambiguousbound()
  {
    zolmaerror_raise(resreport_err_lp_ambiguous_constraint_bound(SRC, __LINE__, task_, lx_.tokline,
                                                                 lx_.tokcolumn, tokentext()));
  }

  // Every variable of the text gets the bounds of its entries, [0, +inf)
  // for a side without one; a variable the task had before the read and
  // the text does not name keeps its bounds.
  void bounds()
  {
    flushvariables();
    boundstate b(env_);
    b.grow(static_cast<size_t>(numvars()));
    if (lx_.kind == TOKEN_KW_BOUNDS) {
      next();
      while (lx_.kind == TOKEN_PLUS || lx_.kind == TOKEN_MINUS || isnumber(lx_.kind) ||
             isname(lx_.kind))
        boundentry(b);
    }
    flushvariables();
    const int32_t n = task_->numvar;
    b.grow(static_cast<size_t>(n) + 1);
    rlp_list<int32_t> keys(static_cast<size_t>(n) + 1, 0, sysenv_allocator<int32_t>(env_));
    for (int32_t j = 0; j < n; ++j) {
      if (j < firstnew_ && !named_[j]) {
        zolmaerror_check(ZLM_getvarbound(task_, j, &keys[j], &b.lo[j], &b.up[j]));
        continue;
      }
      if (!b.lgiven[j]) b.setlower(j, side{0.0, false});
      if (!b.ugiven[j]) b.setupper(j, side{1.0, true});
      keys[j] = variablekey(b.linf[j], b.uinf[j], b.lo[j], b.up[j]);
      if (b.linf[j]) b.lo[j] = -INF;
      if (b.uinf[j]) b.up[j] = INF;
    }
    zolmaerror_check(ZLM_putvarboundslice(task_, 0, n, keys.data(), b.lo.data(), b.up.data()));
  }

  void boundentry(boundstate &b)
  {
    int32_t front = TOKEN_NA;
    side frontvalue;
    if (!isname(lx_.kind)) {
      frontvalue = rlp_parse_bound_value();
      if (lx_.kind != TOKEN_LEQ && lx_.kind != TOKEN_GEQ) expectedrelation();
      front = lx_.kind;
      next();
    }
    if (!isname(lx_.kind)) expectednumber(lx_.tokline, lx_.tokcolumn);
    const int32_t j = variable();
    b.grow(static_cast<size_t>(numvars()));
    next();
    const int32_t k = lx_.kind;
    if (k == TOKEN_EQ) {
      if (front != TOKEN_NA) ambiguousbound();
      next();
      const side v = rlp_parse_number();
      b.setlower(j, v);
      b.setupper(j, v);
    } else if (k == TOKEN_LEQ || k == TOKEN_GEQ) {
      const bool upper = k == TOKEN_LEQ;
      if (front == (upper ? TOKEN_GEQ : TOKEN_LEQ)) ambiguousbound();
      next();
      const side v = rlp_parse_bound_value();
      if (upper)
        b.setupper(j, v);
      else
        b.setlower(j, v);
      if (front == TOKEN_LEQ) b.setlower(j, frontvalue);
      if (front == TOKEN_GEQ) b.setupper(j, frontvalue);
    } else if (k == TOKEN_STRING && rlp_keyword_equal(rlp_token_text(lx_), "free")) {
      if (front != TOKEN_NA) ambiguousbound();
      b.setlower(j, side{-1.0, true});
      b.setupper(j, side{1.0, true});
      next();
    } else {
      if (front == TOKEN_LEQ) b.setlower(j, frontvalue);
      if (front == TOKEN_GEQ) b.setupper(j, frontvalue);
    }
  }

  // ---- General and binary sections ----

  void sections()
  {
    rlp_list<uint8_t> listed = list<uint8_t>(env_);
    rlp_list<int32_t> general = list<int32_t>(env_), binary = list<int32_t>(env_);
    bool seen[2] = {false, false};
    while (lx_.kind == TOKEN_KW_GENERAL || lx_.kind == TOKEN_KW_BINARY) {
      const int which = lx_.kind == TOKEN_KW_BINARY ? 1 : 0;
      if (seen[which])
        zolmaerror_raise(resreport_err_lp_duplicate_section(SRC, __LINE__, task_, lx_.tokline,
                                                            lx_.tokcolumn, tokentext()));
      seen[which] = true;
      next();
      while (isname(lx_.kind)) {
        bool created = false;
        const int32_t j = variable(&created);
        // A variable first named here gets the bounds of a variable without
        // a bound entry, not the fixed 0 of a new task variable.
        if (created) {
          flushvariables();
          zolmaerror_check(ZLM_putvarbound(task_, j, ZLM_BK_LO, 0.0, INF));
        }
        if (listed.size() < static_cast<size_t>(task_->numvar))
          listed.resize(static_cast<size_t>(task_->numvar), 0);
        if (!listed[j]) {
          listed[j] = 1;
          (which ? binary : general).push_back(j);
        }
        next();
      }
    }
    for (const int32_t j : general) {
      zolmaerror_check(ZLM_putvartype(task_, j, ZLM_VAR_TYPE_INT));
      listed[j] = 0;
    }
    for (const int32_t j : binary) binarybounds(j);
    for (const int32_t j : indicators_) {
      if (static_cast<size_t>(j) < listed.size() && listed[j]) continue;
      sysenv_string name = sysenv_makestring(env_);
      int32_t length = 0;
      zolmaerror_check(ZLM_getvarnamelen(task_, j, &length));
      name.resize(static_cast<size_t>(length) + 1);
      zolmaerror_check(ZLM_getvarname(task_, j, length + 1, name.data()));
      zolmaerror_raise(resreport_err_lp_indicator_var(SRC, __LINE__, task_, name.c_str(),
                                                      static_cast<uint64_t>(j)));
    }
  }

  // Integer, with the bounds cut to [0, 1].
  void binarybounds(int32_t j)
  {
    zolmaerror_check(ZLM_putvartype(task_, j, ZLM_VAR_TYPE_INT));
    int32_t key = 0;
    double l = 0, u = 0;
    zolmaerror_check(ZLM_getvarbound(task_, j, &key, &l, &u));
    const double lo = l > 0.0 ? l : 0.0, up = u < 1.0 ? u : 1.0;
    switch (key) {
    case ZLM_BK_LO: zolmaerror_check(ZLM_putvarbound(task_, j, ZLM_BK_RA, lo, 1.0)); break;
    case ZLM_BK_UP: zolmaerror_check(ZLM_putvarbound(task_, j, ZLM_BK_RA, 0.0, up)); break;
    case ZLM_BK_FR: zolmaerror_check(ZLM_putvarbound(task_, j, ZLM_BK_RA, 0.0, 1.0)); break;
    case ZLM_BK_RA: zolmaerror_check(ZLM_putvarbound(task_, j, ZLM_BK_RA, lo, up)); break;
    case ZLM_BK_FX:
      if (l < 0.0 || l > 1.0) zolmaerror_check(ZLM_putvarbound(task_, j, ZLM_BK_RA, lo, up));
      break;
    default: break;
    }
    zolmaerror_check(ZLM_putvartype(task_, j, ZLM_VAR_TYPE_INT));
  }

  zlmtaskt *task_;
  sysenvt *env_;
  rlp_lexer &lx_;
  std::unique_ptr<dtoaenv, decltype(&numparse_release)> numbers_;
  terms expr_;
  rlp_list<double> work_;  // zero between merges
  rlp_list<uint8_t> mark_;
  rlp_list<int32_t> touched_;
  rlp_list<int32_t> msub_;  // the merged terms, reused for every expression
  rlp_list<double> mval_;
  sysenv_string name_;
  sysenv_string pendingnames_;  // names of deferred linear terms, each zero-terminated
  rlp_list<size_t> pendingat_;
  rlp_list<double> pendingval_;
  rlp_list<uint64_t> pendinghash_;
  rlp_list<int32_t> indicators_;
  rlp_names names_;
  const int32_t firstnew_ = task_->numvar;         // the variables before it were in the task
  rlp_list<uint8_t> named_ = list<uint8_t>(env_);  // per such variable: named by the text
  bool taskduplicates_ = false;                    // two of them have one name
  rowbatch rows_;
  const double aijlarge_ = std::min(zolmatask_getdou(task_, ZLM_DPAR_DATA_TOL_AIJ_LARGE),
                                    zolmatask_getdou(task_, ZLM_DPAR_DATA_TOL_AIJ_HUGE));
  const double boundlarge_ = zolmatask_getdou(task_, ZLM_DPAR_DATA_TOL_BOUND_WRN);
};

// A syntax error of the tokenizer, reported.
int32_t syntaxcode(zlmtaskt *task, const ZLM::lp::SyntaxError &e)
{
  return resreport_err_lp_file_format(SRC, __LINE__, task, static_cast<uint64_t>(e.line),
                                      static_cast<uint64_t>(e.column));
}

}  // namespace

void rlp_parse(zlmtaskt *task, rlp_lexer &lx) { lpparser(task, lx).parse(); }

void rlp_read(zlmtaskt *task, ZLM::IO::BufferedReader &in)
{
  rlp_lexer lx(in, task->sys);
  rlp_parse(task, lx);
}

void rlp_read_stream(zlmtaskt *task, ZLM::IO::AbstractReader &in)
{
  ZLM::IO::BufferedReader buffered(in, READ_BUFFER);
  try {
    rlp_read(task, buffered);
  } catch (const ZLM::lp::SyntaxError &e) {
    zolmaerror_raise(syntaxcode(task, e));
  }
}

ZLMrescodee ZLM_readlpstring(ZLMtask_t task, const char *data)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (!data) return resreport_err_null_pointer(SRC, __LINE__, task, "data");
  try {
    const std::string_view all(data);
    ZLM::IO::StringReader text(all, task->sys);
    // A short text needs no more buffer than its own size.
    ZLM::IO::BufferedReader in(text, std::clamp<uint64_t>(all.size() + 1, 4096, READ_BUFFER));
    rlp_read(task, in);
    return ZLM_RES_OK;
  } catch (const ZLM::ZolmaError &e) {
    return e.code();
  } catch (const ZLM::lp::SyntaxError &e) {
    return syntaxcode(task, e);
  } catch (const std::bad_alloc &) {
    return resreport_err_space(SRC, __LINE__, task);
  } catch (...) {
    return resreport_err_unknown(SRC, __LINE__, task);
  }
}
