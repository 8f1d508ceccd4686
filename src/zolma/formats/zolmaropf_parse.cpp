// The OPF section parsers: [objective] and [constraints] with their
// expressions, [bounds] with bound lines and [cone] blocks, [integer],
// [variables], [solutions], [problemname] and [vendor]. Each parser is
// entered with its start tag current, fills the model and leaves the token
// after its end tag current. A variable exists as soon as any section names
// it.
//
// Expressions are sums of terms: a coefficient written directly before a
// name ("3 x"), a quadratic term ("x ^ 2", "x * y"), a group with a factor
// ("0.5 ( x ^ 2 + 2 x * y )", groups do not nest) or a constant; in
// constraints a bound may stand on either side ("1 <= x + y <= 2"). Every
// malformed piece raises the error class of its rule at the current token.
#include "zolma/formats/zolmaropf.h"

#include "cpub/dtoaenv.h"
#include "zolma.h"

namespace {

using kind = ropf_token_kind;
using ZLM::opf::DualIntegerSolutionError;
using ZLM::opf::DuplicateBoundError;
using ZLM::opf::DuplicateConeEntryError;
using ZLM::opf::DuplicateConstraintNameError;
using ZLM::opf::EOFError;
using ZLM::opf::IncorrectNumberOfParametersError;
using ZLM::opf::MismatchedTagError;
using ZLM::opf::SyntaxError;
using ZLM::opf::UnknownConeTypeError;

// DOT passes wherever a number may stand, and number() hands its text to the same converter as the
// other two kinds.
bool isnumber(kind k) { return k == kind::Integer || k == kind::Float || k == kind::DOT; }
// Quoting makes a difference elsewhere: "free" and "inf" are recognised only as a Word, so a
// quoted 'inf' stays a name.
bool isname(kind k) { return k == kind::Word || k == kind::QString; }
bool isrelation(kind k) { return k == kind::EQ || k == kind::LTEQ || k == kind::GTEQ; }

// Folds only the ASCII letters, by hand and so independent of the locale; other bytes must match
// exactly. The length test comes first because the loop indexes b with the length of a.
bool equalsnocase(std::string_view a, std::string_view b)
{
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Expects a current token that passed isnumber, and does not advance: the caller calls next()
// itself, after taking the value.
double number(const ropf_model &m, const ropf_tokenizer &t)
{
  const std::string_view s = ropf_token_text(t);
  return numparse_todoublevalue(m.number_parser, s.data(), s.size());
}

// The false asks for ordinary tokens; [problemname] passes true to get the raw text instead.
kind next(ropf_tokenizer &t) { return ropf_next_token(t, false); }

// The current token must close the section name without parameters; the
// token after it becomes current.
void expectend(ropf_tokenizer &t, std::string_view name)
{
  if (t.kind != kind::ScopeClose || ropf_token_text(t) != name)
    ropf_raise<SyntaxError>(t, __LINE__);
  next(t);
}

// A start tag that takes no parameters: the next token must be its ']'.
void expectnoparams(ropf_tokenizer &t)
{
  if (next(t) != kind::BRACKETRIGHT) ropf_raise<SyntaxError>(t, __LINE__);
  next(t);
}

// ---- Name lists ----------------------------------------------------------------------------

void ropf_parse_name_list_comma(ropf_model &m, ropf_tokenizer &t, ropf_list<int64_t> &list)
{
  // Needs at least one name, and one after each comma, so "x, y," is refused. The list is emptied
  // first, which lets callers reuse one list for many lines.
  list.clear();
  if (!isname(t.kind)) ropf_raise<SyntaxError>(t, __LINE__);
  list.push_back(ropf_model_var_index(m, ropf_token_text(t)));
  while (next(t) == kind::COMMA) {
    if (!isname(next(t))) ropf_raise<SyntaxError>(t, __LINE__);
    list.push_back(ropf_model_var_index(m, ropf_token_text(t)));
  }
}

// Names follow each other without commas and the list may be empty. The loop stops at the first
// other token without judging it; the caller's expectend then refuses anything but the end tag. A
// repeated name is kept twice.
void ropf_parse_name_list(ropf_model &m, ropf_tokenizer &t, ropf_list<int64_t> &list)
{
  list.clear();
  while (isname(t.kind)) {
    list.push_back(ropf_model_var_index(m, ropf_token_text(t)));
    next(t);
  }
}

// ---- Expressions ---------------------------------------------------------------------------

struct termlists {
  // linsub and linval grow together, one entry per linear term. Terms are not merged: "x + x"
  // leaves two entries with coefficient 1.
  ropf_list<int64_t> *linsub;
  ropf_list<double> *linval;
  // One entry in each of the three lists per quadratic term, with the variables in the order they
  // were written.
  ropf_list<int64_t> *qsubi;
  ropf_list<int64_t> *qsubj;
  ropf_list<double> *qval;
};

// The bounds of one expression as written, before the constraint parser moves the constant terms
// over to them.
struct sidebounds {
  double lower = 0.0, upper = 0.0;
  bool lowergiven = false, uppergiven = false;
  bool equal = false;  // given by "="
};

// The expression grammar as a small state machine over the tokens; the
// states are the steps of the grammar: a term may start, a term starts, a
// number was read, a name was read, and what follows a term.
class ropf_expression {
public:
  // Keeps pointers and references only, so the lists must outlive the object. Sign, multiplier and
  // group state carry over between steps and are not reset by parse(), so one object serves one
  // expression.
  ropf_expression(ropf_model &m, ropf_tokenizer &t, termlists lists, double *constant,
                  sidebounds *bounds)
      : m_(m), t_(t), lists_(lists), constant_(constant), bounds_(bounds)
  {
  }

  void parse()
  {
    // The waiting terms live in the model so that their storage is reused. An expression that
    // ended in an exception may have left some behind, which would otherwise join this one.
    m_.pending_names.clear();
    m_.pending_at.clear();
    m_.pending_hash.clear();
    m_.pending_val.clear();
    // Only a caller that accepts bounds gets the look at the left side; without it a leading
    // number is just a coefficient or a constant.
    step s = bounds_ ? leftbound() : step::termstart;
    while (s != step::done) {
      switch (s) {
      case step::termstart: s = termstart(); break;
      case step::term: s = term(); break;
      case step::afternumber: s = afternumber(); break;
      case step::named: s = named(); break;
      case step::continuation: s = continuation(); break;
      case step::done: break;
      }
    }
    // Up to 64 linear terms can still be waiting when the grammar is done. They must reach the
    // lists before the caller reads the list sizes as the end of its row.
    resolvepending();
  }

private:
  enum class step { termstart, term, afternumber, named, continuation, done };

  // A signed number followed by a relation is a bound on the left side.
  step leftbound()
  {
    // A sign read here is kept in sign_, whether the number after it turns out to be a bound, a
    // coefficient or a constant.
    const bool hassign = t_.kind == kind::PLUS || t_.kind == kind::MINUS;
    if (hassign) {
      sign_ = t_.kind == kind::MINUS ? -1.0 : 1.0;
      next(t_);
    }
    // After a sign a term has to follow, as in "- x", so step::term is next; termstart would reset
    // the sign to plus.
    if (!isnumber(t_.kind)) return hassign ? step::term : step::termstart;
    coefficient_ = number(m_, t_);
    next(t_);
    // The number was no bound but the start of the first term: for "3 x + y" the 3 stays in
    // coefficient_ and afternumber goes on from there.
    if (!isrelation(t_.kind)) return step::afternumber;
    const double v = sign_ * coefficient_;
    if (t_.kind == kind::EQ) bounds_->equal = true;
    // The number stands on the left, so "<=" makes it the lower bound and ">=" the upper one; "="
    // passes both tests and sets both. "-1 <= x" gives lower = -1.
    if (t_.kind != kind::GTEQ) setside(&bounds_->lower, &bounds_->lowergiven, v);
    if (t_.kind != kind::LTEQ) setside(&bounds_->upper, &bounds_->uppergiven, v);
    next(t_);
    return step::termstart;
  }

  static void setside(double *value, bool *given, double v)
  {
    *value = v;
    *given = true;
  }

  step termstart()
  {
    // Not an error by itself: a sign goes on to continuation, which reads it, and an end tag makes
    // an empty expression or an empty group valid.
    if (!isname(t_.kind) && !isnumber(t_.kind) && t_.kind != kind::PARLEFT)
      return step::continuation;
    // Clears the sign left by a left bound or by the factor of a group, which would otherwise turn
    // up again in the first term.
    sign_ = 1.0;
    return step::term;
  }

  step term()
  {
    if (isnumber(t_.kind)) {
      coefficient_ = number(m_, t_);
      next(t_);
      return step::afternumber;
    }
    if (isname(t_.kind)) {
      // A bare name counts as 1 times the name; this also replaces the coefficient left over from
      // the term before.
      coefficient_ = 1.0;
      return step::named;
    }
    if (t_.kind != kind::PARLEFT) ropf_raise<SyntaxError>(t_, __LINE__);
    next(t_);
    // A group without a number takes only the sign as its factor: "- ( x + y )" gives both terms
    // -1.
    opengroup(sign_ < 0 ? -1.0 : 1.0);
    return step::termstart;
  }

  step afternumber()
  {
    if (isname(t_.kind)) return step::named;
    if (t_.kind == kind::PARLEFT) {
      // The sign goes into the factor here, because termstart sets sign_ back to 1 for the first
      // term inside the group.
      opengroup(sign_ * coefficient_);
      next(t_);
      return step::termstart;
    }
    // The number stood alone, so it is a constant; inside a group it is scaled like the other
    // terms. "2 ( x + 3 )" adds 6.
    if (!constant_) ropf_raise<SyntaxError>(t_, __LINE__);
    *constant_ += sign_ * coefficient_ * multiplier_;
    return step::continuation;
  }

  // A linear term waits with its name until the expression ends or a
  // variable is needed at once; the lookups then run in order, so that
  // variables are numbered as their names first appear, and the table
  // slots asked for as the names were read overlap their memory waits.
  // The first variable of a product is created before the second one.
  step named()
  {
    // The view is hashed and copied into pending_names before next() moves the tokenizer on.
    const std::string_view name = ropf_token_text(t_);
    const uint64_t hash = zolmafmt_names::hash(name);
    m_.variable_names.table.prefetch(hash);
    // Caps how many lookups wait at once. It changes only when they run, not their order, so the
    // numbering stays the same.
    if (m_.pending_at.size() >= PENDING_TERMS) resolvepending();
    // Stores an offset and not a pointer, since the append below may move the text buffer.
    m_.pending_at.push_back(m_.pending_names.size());
    m_.pending_names.append(name.data(), name.size());
    m_.pending_hash.push_back(hash);
    // In "- 0.5 ( 2 x )" the group factor is -0.5 and the sign inside is 1, so x gets 2 * 1 * -0.5
    // = -1.
    const double c = coefficient_ * sign_ * multiplier_;
    m_.pending_val.push_back(c);
    next(t_);
    if (t_.kind != kind::MULTIPLY && t_.kind != kind::HAT) return step::continuation;
    // A product: its first variable is the last pending name.
    productpending_ = true;
    resolvepending();
    productpending_ = false;
    // resolvepending() leaves the index of the last name it handled, which is the first factor.
    const int64_t first = lastresolved_;
    if (t_.kind == kind::MULTIPLY) {
      // The second factor is looked up directly, because nothing is waiting any more. It must be a
      // name, so "x * 2" is refused.
      if (!isname(next(t_))) ropf_raise<SyntaxError>(t_, __LINE__);
      quadratic(first, ropf_model_var_index(m_, ropf_token_text(t_)), c);
      next(t_);
    } else {
      next(t_);
      // The exponent is compared as text: only an integer token written exactly "2" passes, not
      // "02".
      if (t_.kind != kind::Integer || ropf_token_text(t_) != "2") ropf_raise<SyntaxError>(t_, __LINE__);
      quadratic(first, first, c);
      next(t_);
    }
    return step::continuation;
  }

  // The waiting linear terms into the lists, in order; a term whose
  // coefficient was taken by a product only creates its variable.
  void resolvepending()
  {
    // The names lie end to end in one buffer, so a name ends where the next begins and the last
    // one at the buffer's end. For "x + yy" the offsets are 0 and 1 and the size is 3, which makes
    // "yy" the bytes 1 to 2.
    const size_t count = m_.pending_at.size();
    for (size_t k = 0; k < count; ++k) {
      const size_t at = m_.pending_at[k];
      const size_t end = k + 1 < count ? m_.pending_at[k + 1] : m_.pending_names.size();
      const std::string_view name(m_.pending_names.data() + at, end - at);
      lastresolved_ = ropf_model_var_index_hashed(m_, name, m_.pending_hash[k]);
      if (k + 1 == count && productpending_) continue;
      lists_.linsub->push_back(lastresolved_);
      lists_.linval->push_back(m_.pending_val[k]);
    }
    // The four buffers describe the same terms and have to be emptied together.
    m_.pending_names.clear();
    m_.pending_at.clear();
    m_.pending_hash.clear();
    m_.pending_val.clear();
  }

  // The factor stays in force for each term and constant until the closing parenthesis sets it
  // back to 1.
  void opengroup(double multiplier)
  {
    multiplier_ = multiplier;
    groupopen_ = true;
  }

  // The coefficient is stored as written, times the group factor: "0.5 ( x ^ 2 + 2 x * y )" stores
  // 0.5 for x, x and 1 for x, y.
  void quadratic(int64_t i, int64_t j, double c)
  {
    lists_.qsubi->push_back(i);
    lists_.qsubj->push_back(j);
    lists_.qval->push_back(c);
  }

  // Decides what follows a complete term. Two terms without a sign between them, as in "x y", fall
  // to the default case and are refused.
  step continuation()
  {
    switch (t_.kind) {
    case kind::PLUS:
    case kind::MINUS:
      sign_ = t_.kind == kind::MINUS ? -1.0 : 1.0;
      next(t_);
      return step::term;
    case kind::PARRIGHT:
      if (!groupopen_) ropf_raise<SyntaxError>(t_, __LINE__);
      next(t_);
      groupopen_ = false;
      // Terms after the group must not inherit its factor: in "2 ( x ) + y" y gets 1.
      multiplier_ = 1.0;
      return step::continuation;
    case kind::EQ:
    case kind::LTEQ:
    case kind::GTEQ:
      // The right bound ends the expression; whatever follows its number is left for the caller,
      // which expects the end tag.
      rightbound();
      return step::done;
    // The end tag stays current, because the caller checks its name.
    case kind::ScopeClose:
    case kind::ScopeCloseParam:
      return step::done;
    case kind::Eof:
      // The end of input gets its own error class only inside a group. Elsewhere the expression
      // ends normally and the caller's expectend raises a syntax error over the missing tag.
      if (groupopen_) ropf_raise<EOFError>(t_, __LINE__);
      return step::done;
    default:
      ropf_raise<SyntaxError>(t_, __LINE__);
    }
  }

  // A bound on the right side: the relation, an optional sign and a number.
  void rightbound()
  {
    // The objective passes no bounds, so a relation in it is refused here.
    if (!bounds_) ropf_raise<SyntaxError>(t_, __LINE__);
    const kind relation = t_.kind;
    double sign = 1.0;
    next(t_);
    if (t_.kind == kind::PLUS || t_.kind == kind::MINUS) {
      sign = t_.kind == kind::MINUS ? -1.0 : 1.0;
      next(t_);
    }
    if (!isnumber(t_.kind)) ropf_raise<SyntaxError>(t_, __LINE__);
    const double v = sign * number(m_, t_);
    // With the number on the right, "<=" sets the upper bound and ">=" the lower one, the reverse
    // of leftbound(); "=" sets both.
    const bool setslower = relation != kind::LTEQ, setsupper = relation != kind::GTEQ;
    // "1 <= x + y <= 2" passes because the sides differ. "1 <= x >= 0" names the lower side twice,
    // and after "1 = x" both sides are taken, so any further relation fails.
    if ((setslower && bounds_->lowergiven) || (setsupper && bounds_->uppergiven))
      ropf_raise<SyntaxError>(t_, __LINE__);
    if (relation == kind::EQ) bounds_->equal = true;
    if (setslower) setside(&bounds_->lower, &bounds_->lowergiven, v);
    if (setsupper) setside(&bounds_->upper, &bounds_->uppergiven, v);
    next(t_);
  }

  ropf_model &m_;
  ropf_tokenizer &t_;
  // The struct of pointers is held by value, so the temporary built at the call can go while the
  // lists it points to stay with the model.
  termlists lists_;
  double *constant_;
  sidebounds *bounds_;
  // sign_, coefficient_ and multiplier_ are the three factors of the term being read: its own
  // sign, its own number, and the factor of the open group or 1.
  double sign_ = 1.0;
  double coefficient_ = 1.0;
  double multiplier_ = 1.0;
  bool groupopen_ = false;
  // Meaningful only after resolvepending() has handled at least one name.
  int64_t lastresolved_ = -1;
  bool productpending_ = false;
  static constexpr size_t PENDING_TERMS = 64;
};

// One expression from the current token on: linear terms to linsub/linval,
// quadratic ones to qsubi/qsubj/qval, constants added to *constant (none:
// a constant is an error), bounds on either side into *bounds (none: a
// relation is an error).
void ropf_parse_expression(ropf_model &m, ropf_tokenizer &t, termlists lists, double *constant,
                           sidebounds *bounds)
{
  ropf_expression(m, t, lists, constant, bounds).parse();
}

// ---- Bound lines ----------------------------------------------------------------------------

struct boundvalue {
  // For an infinite bound only the sign counts, stored as -1.0 or 1.0 next to the flag.
  double value = 0.0;
  bool infinite = false;
  // Tells a bound of 0 from a side the line did not mention; applybounds leaves sides that are not
  // set alone.
  bool set = false;
};

// Matches the bare lower-case word only.
bool isinf(const ropf_tokenizer &t) { return t.kind == kind::Word && ropf_token_text(t) == "inf"; }

// Writes just the sides that are set, so a lower and an upper bound may come from separate lines,
// and a later line replaces the same side of an earlier one.
void applybounds(ropf_model &m, int64_t j, const boundvalue &lo, const boundvalue &up, bool equal)
{
  // Any new bound decides the equality mark afresh: "x = 3" sets it, and a later "x >= 1" clears
  // it.
  if (lo.set || up.set) m.bx_equal[j] = equal ? 1 : 0;
  if (lo.set) {
    m.blx[j] = lo.value;
    m.blx_given[j] = 1;
    m.blx_inf[j] = lo.infinite ? 1 : 0;
  }
  if (up.set) {
    m.bux[j] = up.value;
    m.bux_given[j] = 1;
    m.bux_inf[j] = up.infinite ? 1 : 0;
  }
}

// Reads an optional bound on the left, then "*" or names with commas, then an optional bound on
// the right or the word "free". Both bounds are collected first and stored at the end, so "1 <= x,
// y <= 2" gives x and y the same pair.
void ropf_parse_bound_line(ropf_model &m, ropf_tokenizer &t, ropf_list<int64_t> &list)
{
  boundvalue lo, up;
  bool equal = false;
  double sign = 1.0;
  if (t.kind == kind::PLUS || t.kind == kind::MINUS) {
    sign = t.kind == kind::MINUS ? -1.0 : 1.0;
    next(t);
  }
  // A line that starts with neither a number nor "inf" has no left bound, and its first token must
  // be a name or "*".
  const bool leading = isnumber(t.kind) || isinf(t);
  if (leading) {
    const bool infinite = isinf(t);
    // For "-inf" the stored value is just the sign, -1.
    const double v = infinite ? sign : sign * number(m, t);
    const boundvalue b{v, infinite, true};
    next(t);
    if (t.kind == kind::EQ) {
      if (infinite) ropf_raise<SyntaxError>(t, __LINE__);
      // An equality fills both sides, so any relation after the names is reported as a duplicate
      // bound.
      lo = up = b;
      equal = true;
    } else if (t.kind == kind::LTEQ) {
      // A lower bound of plus infinity is refused, while "-inf <= x" is valid; the ">=" branch
      // mirrors this for the upper bound.
      if (infinite && sign > 0) ropf_raise<SyntaxError>(t, __LINE__);
      lo = b;
    } else if (t.kind == kind::GTEQ) {
      if (infinite && sign < 0) ropf_raise<SyntaxError>(t, __LINE__);
      up = b;
    } else {
      ropf_raise<SyntaxError>(t, __LINE__);
    }
    next(t);
  }

  // "*" stands for all variables; list is then left untouched and not read below.
  const bool all = t.kind == kind::MULTIPLY;
  if (all)
    next(t);
  else
    ropf_parse_name_list_comma(m, t, list);

  if (isrelation(t.kind)) {
    const kind relation = t.kind;
    const bool setslower = relation != kind::LTEQ, setsupper = relation != kind::GTEQ;
    // Checked before the number is read, so the error points at the relation. "1 <= x >= 0" fails
    // because the lower side is already set.
    if ((setslower && lo.set) || (setsupper && up.set)) ropf_raise<DuplicateBoundError>(t, __LINE__);
    next(t);
    double s = 1.0;
    if (t.kind == kind::PLUS || t.kind == kind::MINUS) {
      s = t.kind == kind::MINUS ? -1.0 : 1.0;
      next(t);
    }
    boundvalue b{0.0, false, true};
    if (isinf(t)) {
      if (relation == kind::EQ) ropf_raise<SyntaxError>(t, __LINE__);
      b.infinite = true;
      b.value = relation == kind::LTEQ ? 1.0 : -1.0;
    } else if (isnumber(t.kind)) {
      b.value = s * number(m, t);
    } else {
      ropf_raise<SyntaxError>(t, __LINE__);
    }
    if (setslower) lo = b;
    if (setsupper) up = b;
    if (relation == kind::EQ) equal = true;
    next(t);
  } else if (t.kind == kind::Word && ropf_token_text(t) == "free") {
    // "free" sets both sides itself and cannot be combined with a bound on the left.
    if (leading) ropf_raise<SyntaxError>(t, __LINE__);
    lo = boundvalue{-1.0, true, true};
    up = boundvalue{1.0, true, true};
    next(t);
  }

  if (all) {
    // "*" reaches the variables that exist at this point, including those named by earlier lines.
    for (int64_t j = 0; j < m.variable_names.size(); ++j) applybounds(m, j, lo, up, equal);
    // Variables created after this line start from these values.
    if (lo.set) m.default_lower = lo.value;
    if (up.set) m.default_upper = up.value;
  } else {
    for (const int64_t j : list) applybounds(m, j, lo, up, equal);
  }
}

// Fills the error by hand because it also carries the index of the variable, for which the
// ropf_raise calls have no argument.
[[noreturn]] void duplicateconeentry(const ropf_tokenizer &t, int64_t j, int32_t line)
{
  DuplicateConeEntryError e{};
  e.source_file = "src/zolma/zolmaropf";
  e.source_line = line;
  e.input_line = t.start_line;
  e.input_column = t.start_column;
  e.variable = j;
  throw e;
}

// A [cone type name] block inside [bounds].
void coneblock(ropf_model &m, ropf_tokenizer &t, ropf_list<int64_t> &members)
{
  // The position in this table is the cone type code that gets stored, and it is compared with
  // ZLM_CT_PPOW and ZLM_CT_DPOW below, so the order must match those constants.
  static constexpr const char *kTypes[] = {"quad", "rquad", "pexp", "dexp", "ppow", "dpow", "zero"};
  ropf_parse_tag_params(t, m.tag_params);
  const ropf_tag_params &p = m.tag_params;
  if (p.count() == 0) ropf_raise<IncorrectNumberOfParametersError>(t, __LINE__);
  // The type must be a plain word, not a key with a value.
  if (p.haskey(0)) ropf_raise<SyntaxError>(t, __LINE__);
  int32_t type = -1;
  for (int32_t k = 0; k < 7; ++k)
    if (p.value(0) == kTypes[k]) type = k;
  if (type < 0) ropf_raise<UnknownConeTypeError>(t, __LINE__);
  const bool power = type == ZLM_CT_PPOW || type == ZLM_CT_DPOW;
  double exponent = 0.0;
  // Power cones take their exponent as the second parameter, which moves the optional name to the
  // third place; for the other types the name comes second.
  if (power) {
    if (p.count() < 2) ropf_raise<IncorrectNumberOfParametersError>(t, __LINE__);
    const std::string_view text = p.value(1);
    // A result of 0 means that no number was read.
    if (numparse_todouble(m.number_parser, text.data(), text.size(), &exponent) == 0)
      ropf_raise<SyntaxError>(t, __LINE__);
  }
  const int64_t nameat = power ? 2 : 1;
  sysenv_string name = sysenv_makestring(m.env);
  // Copied now, because an end tag with parameters refills tag_params before the name is stored.
  if (p.count() > nameat) name.assign(p.value(nameat).data(), p.value(nameat).size());

  ropf_parse_name_list_comma(m, t, members);
  if (t.kind == kind::ScopeCloseParam && ropf_token_text(t) == "cone")
    ropf_parse_tag_params(t, m.tag_params);
  else
    expectend(t, "cone");

  for (const int64_t j : members) {
    // The mark is set within the loop, so a variable repeated in the same block is caught as well
    // as one that belongs to an earlier cone.
    if (m.cone_member[j]) duplicateconeentry(t, j, __LINE__);
    m.cone_member[j] = 1;
    m.cone_sub.push_back(j);
  }
  m.cone_names.push(std::string_view(name.data(), name.size()));
  // Closes the member range of this cone and must follow the loop above. Cones of 3 and 2 members
  // give cone_ptr 0, 3, 5.
  m.cone_ptr.push_back(static_cast<int64_t>(m.cone_sub.size()));
  // Types without an exponent store 0.0, so the entry for cone k stays at position k.
  m.cone_par.push_back(exponent);
  m.cone_type.push_back(type);
}

// ---- Solutions ------------------------------------------------------------------------------

constexpr const char *kStatusKeys[] = {"unk", "bas", "supbas", "low", "upr", "fix", "inf"};

// The position in kStatusKeys is the status code, so "low" gives 3. Without allowinf the word
// "inf" is treated like an unknown one, and -1 means no match.
int32_t statuskey(std::string_view word, bool allowinf)
{
  for (int32_t k = 0; k < 7; ++k)
    if (equalsnocase(word, kStatusKeys[k])) return k == ZLM_SK_INF && !allowinf ? -1 : k;
  return -1;
}

struct itemvalues {
  // The zeros are what an item keeps for values it does not give: keys left out in the keyword
  // form, and the three dual values of an integer solution in the positional form.
  int32_t sk = 0;
  double lvl = 0.0, sl = 0.0, su = 0.0, dual = 0.0;  // dual: sn of a variable, y of a constraint
};

// A signed value of the keyword form: a number, or a sign followed by a
// number or '.'.
double keywordvalue(const ropf_model &m, ropf_tokenizer &t)
{
  double sign = 1.0;
  if (t.kind == kind::PLUS || t.kind == kind::MINUS) {
    sign = t.kind == kind::MINUS ? -1.0 : 1.0;
    next(t);
    if (!isnumber(t.kind)) ropf_raise<SyntaxError>(t, __LINE__);
  } else if (!isnumber(t.kind)) {
    ropf_raise<SyntaxError>(t, __LINE__);
  }
  const double v = sign * number(m, t);
  next(t);
  return v;
}

// Reads "key = value" pairs in any order until a token that is not a word. Keys may be missing,
// and for a repeated key the last value counts. isvar decides whether sn or y is accepted.
void keywordform(const ropf_model &m, ropf_tokenizer &t, bool isvar, itemvalues &v)
{
  while (t.kind == kind::Word) {
    // The key is still compared after the tokenizer has moved on to the value, so it needs its own
    // copy.
    const sysenv_string key(ropf_token_text(t).data(), ropf_token_text(t).size(),
                            sysenv_allocator<char>(m.env));
    const std::string_view k(key.data(), key.size());
    // A key the item cannot hold is refused where it stands.
    if (!equalsnocase(k, "sk") && !equalsnocase(k, "lvl") && !equalsnocase(k, "sl") &&
        !equalsnocase(k, "su") && !equalsnocase(k, isvar ? "sn" : "y"))
      ropf_raise<SyntaxError>(t, __LINE__);
    if (next(t) != kind::EQ) ropf_raise<SyntaxError>(t, __LINE__);
    next(t);
    if (equalsnocase(k, "sk")) {
      if (t.kind != kind::Word) ropf_raise<SyntaxError>(t, __LINE__);
      v.sk = statuskey(ropf_token_text(t), true);
      if (v.sk < 0) ropf_raise<SyntaxError>(t, __LINE__);
      next(t);
    } else if (equalsnocase(k, "lvl")) {
      v.lvl = keywordvalue(m, t);
    } else if (equalsnocase(k, "sl")) {
      v.sl = keywordvalue(m, t);
    } else if (equalsnocase(k, "su")) {
      v.su = keywordvalue(m, t);
    } else {
      v.dual = keywordvalue(m, t);
    }
  }
  if (t.kind != kind::ScopeClose) ropf_raise<SyntaxError>(t, __LINE__);
}

double positionalvalue(const ropf_model &m, ropf_tokenizer &t)
{
  if (!isnumber(t.kind)) ropf_raise<SyntaxError>(t, __LINE__);
  const double v = number(m, t);
  next(t);
  return v;
}

// The order is fixed: status, level, lower dual, upper dual, then sn or y. An integer solution
// stops after the level.
void positionalform(const ropf_model &m, ropf_tokenizer &t, bool integer, itemvalues &v)
{
  // Unlike the keyword form, this one does not accept "inf" as a status.
  v.sk = statuskey(ropf_token_text(t), false);
  if (v.sk < 0) ropf_raise<SyntaxError>(t, __LINE__);
  next(t);
  v.lvl = positionalvalue(m, t);
  if (integer) {
    // Anything between the level and the end tag counts as dual values, which an integer solution
    // cannot have, hence the separate error class.
    if (t.kind != kind::ScopeClose) ropf_raise<DualIntegerSolutionError>(t, __LINE__);
    return;
  }
  v.sl = positionalvalue(m, t);
  v.su = positionalvalue(m, t);
  v.dual = positionalvalue(m, t);
  if (t.kind != kind::ScopeClose) ropf_raise<SyntaxError>(t, __LINE__);
}

// None of these words is a status word, so the first word of an item is enough to tell "sk = bas"
// from "bas 1.0".
bool iskeyword(std::string_view w)
{
  return w == "sk" || w == "sl" || w == "su" || w == "sn" || w == "y" || w == "lvl";
}

// One [var name] ... [/var] or [con name] ... [/con] item.
void solutionitem(ropf_model &m, ropf_tokenizer &t, ropf_solution &s)
{
  // Must be read before the parameters, which move the tokenizer past the tag name.
  const bool isvar = ropf_token_text(t) == "var";
  if (!isvar && ropf_token_text(t) != "con") ropf_raise<SyntaxError>(t, __LINE__);
  ropf_parse_tag_params(t, m.tag_params);
  if (m.tag_params.count() != 1) ropf_raise<IncorrectNumberOfParametersError>(t, __LINE__);
  const std::string_view name = m.tag_params.value(0);
  // A name not seen before creates the variable or constraint, so an item can refer to one that no
  // earlier section mentions.
  const int64_t index = isvar ? ropf_model_var_index(m, name) : ropf_model_con_index(m, name);

  if (t.kind != kind::Word) ropf_raise<SyntaxError>(t, __LINE__);
  itemvalues v;
  if (iskeyword(ropf_token_text(t)))
    keywordform(m, t, isvar, v);
  else
    positionalform(m, t, s.kind == ZLM_SOL_ITG, v);
  // Both forms return only with an end tag current, so just its name is left to check: "[var x]
  // ... [/con]" is a mismatch.
  if (ropf_token_text(t) != (isvar ? "var" : "con")) ropf_raise<MismatchedTagError>(t, __LINE__);
  next(t);

  if (isvar) {
    // Each list of the group gets exactly one entry per item, which keeps them parallel; the items
    // stay in file order, not sorted by index.
    s.variables.push_back(index);
    s.skx.push_back(v.sk);
    s.xx.push_back(v.lvl);
    s.slx.push_back(v.sl);
    s.sux.push_back(v.su);
    s.snx.push_back(v.dual);
  } else {
    s.constraints.push_back(index);
    s.skc.push_back(v.sk);
    s.xc.push_back(v.lvl);
    s.slc.push_back(v.sl);
    s.suc.push_back(v.su);
    s.y.push_back(v.dual);
  }
}

// Accepts the long and the short word in any letter case and returns -1 for others. The kind later
// decides whether positional items carry dual values.
int32_t solutionkind(std::string_view w)
{
  if (equalsnocase(w, "interior") || equalsnocase(w, "itr")) return ZLM_SOL_ITR;
  if (equalsnocase(w, "basic") || equalsnocase(w, "bas")) return ZLM_SOL_BAS;
  if (equalsnocase(w, "integer") || equalsnocase(w, "int")) return ZLM_SOL_ITG;
  return -1;
}

// The current token must close the block name: another kind is a syntax
// error, another name a mismatch.
void expectclose(ropf_tokenizer &t, std::string_view name)
{
  if (t.kind != kind::ScopeClose) ropf_raise<SyntaxError>(t, __LINE__);
  if (ropf_token_text(t) != name) ropf_raise<MismatchedTagError>(t, __LINE__);
  next(t);
}

}  // namespace

// ---- Objective and constraints --------------------------------------------------------------

void ropf_parse_objective(ropf_model &m, ropf_tokenizer &t)
{
  ropf_parse_tag_params(t, m.tag_params);
  const ropf_tag_params &p = m.tag_params;
  // Takes the sense and optionally a name, both as plain words; "min" alone is enough.
  if (p.count() == 0 || p.haskey(0) || p.count() > 2) ropf_raise<SyntaxError>(t, __LINE__);
  const std::string_view sense = p.value(0);
  if (equalsnocase(sense, "minimize") || equalsnocase(sense, "min"))
    m.sense = ZLM_OBJECTIVE_SENSE_MINIMIZE;
  else if (equalsnocase(sense, "maximize") || equalsnocase(sense, "max"))
    m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  else
    ropf_raise<SyntaxError>(t, __LINE__);
  if (p.count() == 2) {
    if (p.haskey(1)) ropf_raise<SyntaxError>(t, __LINE__);
    m.objective_name.assign(p.value(1).data(), p.value(1).size());
  }
  // Constants are added to cfix directly, since no bound is there to absorb them; the null bounds
  // make any relation an error.
  ropf_parse_expression(m, t, {&m.c_sub, &m.c_val, &m.qo_subi, &m.qo_subj, &m.qo_val}, &m.cfix,
                        nullptr);
  expectend(t, "objective");
}

void ropf_parse_constraints(ropf_model &m, ropf_tokenizer &t)
{
  expectnoparams(t);
  while (t.kind == kind::ScopeOpen) {
    if (ropf_token_text(t) != "con") ropf_raise<SyntaxError>(t, __LINE__);
    ropf_parse_tag_params(t, m.tag_params);
    const ropf_tag_params &p = m.tag_params;
    // The name is optional, but the single parameter must not be a key with a value.
    if (p.count() > 1 || (p.count() == 1 && p.haskey(0))) ropf_raise<SyntaxError>(t, __LINE__);
    const std::string_view name = p.count() == 1 ? p.value(0) : std::string_view();
    // Also fires for a constraint that an earlier [solutions] section created, because that one
    // already has its number and an empty row.
    if (ropf_name_table_find(m.constraint_names, name) >= 0)
      ropf_raise<DuplicateConstraintNameError>(t, __LINE__);
    const int64_t i = ropf_model_con_index(m, name);

    // The new constraint is the last one, so its terms end the row lists.
    double constant = 0.0;
    // Must be fresh for each constraint: the flags decide which sides exist and which bound counts
    // as a duplicate.
    sidebounds b;
    ropf_parse_expression(m, t, {&m.a_sub, &m.a_val, &m.qc_subi, &m.qc_subj, &m.qc_val},
                          &constant, &b);
    // The last entry held the start of this row as long as it was empty; now it becomes the end,
    // and the next constraint begins there. Terms for any other row appended in between would be
    // counted to this one.
    m.a_ptr.back() = static_cast<int64_t>(m.a_sub.size());
    m.qc_ptr.back() = static_cast<int64_t>(m.qc_subi.size());
    if (b.lowergiven) {
      // The constant moves to the other side: "x + 2 <= 5" is stored as x <= 5 - 2 = 3. A side
      // that was not given keeps its flag at 0.
      m.blc[i] = b.lower - constant;
      m.blc_fin[i] = 1;
    }
    if (b.uppergiven) {
      m.buc[i] = b.upper - constant;
      m.buc_fin[i] = 1;
    }
    m.bc_equal[i] = b.equal ? 1 : 0;

    // The end tag may carry parameters, which are read and not compared with the name in the start
    // tag.
    if (t.kind == kind::ScopeCloseParam && ropf_token_text(t) == "con")
      ropf_parse_tag_params(t, m.tag_params);
    else
      expectend(t, "con");
  }
  expectend(t, "constraints");
}

// ---- Bounds, integer, variables -------------------------------------------------------------

void ropf_parse_bounds(ropf_model &m, ropf_tokenizer &t)
{
  expectnoparams(t);
  // One list serves all lines and cone blocks, which clear it before filling it.
  ropf_list<int64_t> list(sysenv_allocator<int64_t>(m.env));
  for (;;) {
    if (t.kind == kind::ScopeClose) {
      if (ropf_token_text(t) != "bounds") ropf_raise<SyntaxError>(t, __LINE__);
      // Runs only at the end tag, when all lines have been applied: a side that no line set is
      // marked as given and infinite. Variables named only in later sections are not reached and
      // keep "given" at 0.
      for (int64_t j = 0; j < m.variable_names.size(); ++j) {
        if (!m.blx_given[j]) m.blx_given[j] = m.blx_inf[j] = 1;
        if (!m.bux_given[j]) m.bux_given[j] = m.bux_inf[j] = 1;
      }
      next(t);
      return;
    }
    if (t.kind == kind::ScopeCloseParam || t.kind == kind::Eof) ropf_raise<SyntaxError>(t, __LINE__);
    const std::string_view text = ropf_token_text(t);
    if (text == "cone") {
      coneblock(m, t, list);
    } else if (text == "b") {
      // "[b] ... [/b]" wraps the same kind of line that may also stand bare in the section.
      expectnoparams(t);
      ropf_parse_bound_line(m, t, list);
      expectend(t, "b");
    } else {
      ropf_parse_bound_line(m, t, list);
    }
  }
}

void ropf_parse_integer(ropf_model &m, ropf_tokenizer &t)
{
  expectnoparams(t);
  ropf_list<int64_t> list(sysenv_allocator<int64_t>(m.env));
  ropf_parse_name_list(m, t, list);
  expectend(t, "integer");
  // Added only after the end tag was accepted. Several [integer] sections add up, and a variable
  // named twice appears twice.
  m.integer_variables.insert(m.integer_variables.end(), list.begin(), list.end());
}

void ropf_parse_variables(ropf_model &m, ropf_tokenizer &t)
{
  ropf_parse_tag_params(t, m.tag_params);
  // Fills the model's list directly, and the list is cleared first, so a second [variables]
  // section replaces the order. Names not seen before are created here, so a section at the top of
  // the file fixes their numbering.
  ropf_parse_name_list(m, t, m.variable_order);
  expectend(t, "variables");
}

// ---- Solutions, problem name, vendor --------------------------------------------------------

void ropf_parse_solutions(ropf_model &m, ropf_tokenizer &t)
{
  // Parameters on this tag have an error class of their own, so expectnoparams, which raises a
  // syntax error, does not fit.
  if (next(t) != kind::BRACKETRIGHT) ropf_raise<IncorrectNumberOfParametersError>(t, __LINE__);
  next(t);
  while (t.kind == kind::ScopeOpen) {
    if (ropf_token_text(t) != "solution") ropf_raise<SyntaxError>(t, __LINE__);
    ropf_parse_tag_params(t, m.tag_params);
    const int64_t count = m.tag_params.count();
    if (count < 1 || count > 2) ropf_raise<IncorrectNumberOfParametersError>(t, __LINE__);
    const int32_t solkind = solutionkind(m.tag_params.value(0));
    if (solkind < 0) ropf_raise<SyntaxError>(t, __LINE__);
    m.solutions.emplace_back(m.env, solkind);
    // The reference holds while the block is read, since no other solution is added before its end
    // tag.
    ropf_solution &s = m.solutions.back();
    // Only a guess at the size, to save growing; items may still add new names beyond it.
    s.variables.reserve(static_cast<size_t>(m.variable_names.size()));
    s.constraints.reserve(static_cast<size_t>(m.constraint_names.size()));
    while (t.kind == kind::ScopeOpen) solutionitem(m, t, s);
    expectclose(t, "solution");
  }
  expectclose(t, "solutions");
}

// The name is the raw text between the tags. Text that is one quoted
// stretch as a whole (as the OPF writer writes it) loses its enclosing
// quotes; any other text is kept exactly, blanks and quotes included.
void ropf_parse_problemname(ropf_model &m, ropf_tokenizer &t)
{
  if (next(t) != kind::BRACKETRIGHT) ropf_raise<SyntaxError>(t, __LINE__);
  // An empty section thus leaves an empty name, even if an earlier one had set it.
  m.problem_name.clear();
  // Asks for raw text, so the name is not split into tokens. Without any text the end tag is
  // already current, and the block is skipped.
  if (ropf_next_token(t, true) == kind::Text) {
    std::string_view text = ropf_token_text(t);
    // Drops one character at each end: a quoted stretch of 5 characters leaves the 3 inside.
    if (t.wholequoted) text = text.substr(1, text.size() - 2);
    m.problem_name.assign(text.data(), text.size());
    next(t);
  }
  expectend(t, "problemname");
}

void ropf_parse_vendor(ropf_model &m, ropf_tokenizer &t)
{
  // The depth is taken while the start tag is still current, before its parameters are read;
  // ropf_skip_section gets it to know which section to leave.
  const int64_t depth = ropf_tag_depth(t);
  ropf_parse_tag_params(t, m.tag_params);
  if (m.tag_params.count() == 0) ropf_raise<SyntaxError>(t, __LINE__);
  // The contents of other vendors' sections are skipped whole, so their layout need not follow any
  // rule of this parser.
  if (!equalsnocase(m.tag_params.value(0), "zolma")) {
    ropf_skip_section(t, depth);
    return;
  }
  while (t.kind == kind::ScopeOpen) {
    if (ropf_token_text(t) != "parameters") {
      // Sections other than "parameters" are passed over too, again with the depth taken before
      // their parameters.
      const int64_t inner = ropf_tag_depth(t);
      ropf_parse_tag_params(t, m.tag_params);
      ropf_skip_section(t, inner);
      continue;
    }
    ropf_parse_tag_params(t, m.tag_params);
    while (t.kind == kind::ScopeOpen) {
      if (ropf_token_text(t) != "p") ropf_raise<SyntaxError>(t, __LINE__);
      ropf_parse_tag_params(t, m.tag_params);
      if (m.tag_params.count() != 1) ropf_raise<SyntaxError>(t, __LINE__);
      const sysenv_string name(m.tag_params.value(0).data(), m.tag_params.value(0).size(),
                               sysenv_allocator<char>(m.env));
      sysenv_string value = sysenv_makestring(m.env);
      if (t.kind == kind::PLUS || t.kind == kind::MINUS) {
        // The value is kept as text with only a minus: "- 5" becomes "-5" and "+ 5" becomes "5".
        // After a sign only a number or "inf" may follow.
        if (t.kind == kind::MINUS) value.push_back('-');
        next(t);
        if (!isnumber(t.kind) && !isinf(t)) ropf_raise<SyntaxError>(t, __LINE__);
      } else if (!isnumber(t.kind) && !isname(t.kind)) {
        ropf_raise<SyntaxError>(t, __LINE__);
      }
      value.append(t.text);
      // Names and values alternate in one list, so parameter k has its name at 2k and its value at
      // 2k + 1; the two pushes belong together.
      m.params.push(std::string_view(name.data(), name.size()));
      m.params.push(std::string_view(value.data(), value.size()));
      next(t);
      expectend(t, "p");
    }
    expectend(t, "parameters");
  }
  expectend(t, "vendor");
}
