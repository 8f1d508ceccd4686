// The sensitivity report: which bounds and objective coefficients to
// analyse comes from a specification file (ZLM_SPAR_SENSITIVITY_FILE_NAME)
// or, with ZLM_IPAR_SENSITIVITY_ALL, from the whole task; the primal and
// dual analyses run on them and the results are written as fixed-width
// tables to the result file (ZLM_SPAR_SENSITIVITY_RES_FILE_NAME) or to the
// stream the caller names. A result file that does not take the whole
// report gives ZLM_RES_ERR_FILE_WRITE.
//
// The specification file holds sections "BOUNDS CONSTRAINTS", "BOUNDS
// VARIABLES" and "OBJECTIVE VARIABLES"; the lines of a section begin with a
// space (or are comments, starting with '*', or empty). A bound line starts
// with a mark, "L", "U", "LU" or "UL", then items: indexes, quoted names or
// ranges "a-b" of either. Every syntax or lookup error ends the call before
// any analysis with ZLM_RES_ERR_SEN_FORMAT, _SEN_UNDEF_NAME, _SEN_INDEX_RANGE
// or _SEN_INDEX_INVALID and the line of the error.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cpub/sysfile.h"
#include "zolma.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmadiag.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// ReportWriter::value compares with this for exact equality, so a result of 1e30 prints as "+inf"
// and -1e30 as "-inf", while 9e29 prints as a number.
constexpr double kInf = 1e30;

// The request lists and the results of the analyses.
struct zolmasen_boundspec {
  // Entry k of subi goes with entry k of marki, and likewise subj with markj. An item with two
  // bounds to analyse takes two entries, one per mark, so these lists can be longer than the
  // number of distinct items in them.
  std::vector<int32_t> subi, marki, subj, markj;
  // The results are indexed like the request lists: leftpricei[k] belongs to subi[k] with
  // marki[k]. They stay empty until zolmasen_allocspec sizes them.
  std::vector<double> leftpricei, rightpricei, leftrangei, rightrangei;
  std::vector<double> leftpricej, rightpricej, leftrangej, rightrangej;
};

struct zolmasen_objspec {
  std::vector<int32_t> subj;
  std::vector<double> leftprice, rightprice, leftrange, rightrange;
};

// Adds what a mark asks of item q with bound key bk (seen: bit 0 the upper
// side, bit 1 the lower side already added in this section).
void zolmasen_addboundentry(int32_t q, int32_t bk, bool upper, bool lower, uint8_t &seen,
                   std::vector<int32_t> &sub, std::vector<int32_t> &mark)
{
  // Pushes index and mark together, which keeps the two lists the same length.
  const auto add = [&](int32_t m) {
    sub.push_back(q);
    mark.push_back(m);
  };
  if (upper) {
    // A fixed item gets a single entry with mark 2 whichever of L, U or LU asks for it. Setting
    // seen to 3 closes both sides, so under "LU" the lower branch below finds nothing left to add.
    if (bk == ZLM_BK_FX && seen == 0) {
      add(2);
      seen = 3;
    } else if ((bk == ZLM_BK_UP || bk == ZLM_BK_RA) && !(seen & 1)) {
      add(1);
      seen |= 1;
    }
  }
  // The upper side was added first, so a ranged item marked "LU" gives mark 1 and then mark 0. A
  // side the item does not have is passed over without an error: "L" on an item with just an upper
  // bound adds nothing.
  if (lower) {
    if (bk == ZLM_BK_FX && seen == 0) {
      add(2);
      seen = 3;
    } else if ((bk == ZLM_BK_LO || bk == ZLM_BK_RA) && !(seen & 2)) {
      add(0);
      seen |= 2;
    }
  }
}

enum class Section { boundcons, boundvars, objective };

// The parser of a specification text held whole in memory.
class SpecParser {
public:
  // The parser keeps references to bounds and obj and appends to them as it reads, so both must
  // outlive it, and after an error they hold the entries gathered up to that point.
  SpecParser(zlmtaskt *task, std::string text, zolmasen_boundspec &bounds, zolmasen_objspec &obj)
      : task_(task), text_(std::move(text)), bounds_(bounds), obj_(obj)
  {
  }

  // Looks for section keywords between sections and hands the lines below each one to
  // zolmasen_parsesection. Here line_ counts the lines already finished, which is why errors
  // report line_ + 1. Spaces before a keyword are skipped here, but inside a section a line that
  // starts with a space is read as an item line.
  int32_t parse()
  {
    static const struct {
      const char *word;
      Section section;
    } keywords[] = {{"BOUNDS CONSTRAINTS", Section::boundcons},
                    {"BOUNDS VARIABLES", Section::boundvars},
                    {"OBJECTIVE VARIABLES", Section::objective}};
    for (;;) {
      skipspaces();
      if (atend()) return 0;
      const char c = text_[pos_];
      if (c == '\n') {
        ++pos_;
        ++line_;
        continue;
      }
      if (c == '*') {
        skipline();
        ++line_;
        continue;
      }
      bool found = false;
      for (const auto &k : keywords) {
        const size_t len = std::strlen(k.word);
        if (text_.size() - pos_ < len || text_.compare(pos_, len, k.word) != 0) continue;
        pos_ += len;
        // After the keyword the rest of the line may hold just spaces or a comment; the line feed
        // is consumed here, so the section starts at the beginning of its first line.
        skipspaces();
        if (!atend() && text_[pos_] == '*')
          skipline();
        else if (!atend() && text_[pos_] == '\n')
          ++pos_;
        else if (!atend())
          return formaterror(line_ + 1, "\n Whitespace or new section expected.");
        ++line_;
        if (const int32_t r = zolmasen_parsesection(k.section)) return r;
        found = true;
        break;
      }
      if (!found) return formaterror(line_ + 1, "\n Whitespace or new section expected.");
    }
  }

private:
  bool atend() const { return pos_ >= text_.size(); }
  void skipspaces()
  {
    while (!atend() && text_[pos_] == ' ') ++pos_;
  }
  // Skips through the next line feed (or to the end).
  void skipline()
  {
    while (!atend() && text_[pos_] != '\n') ++pos_;
    // The line feed is consumed but not counted. parse counts it after the call, whereas a section
    // counts each line when it begins it.
    if (!atend()) ++pos_;
  }
  int32_t formaterror(int32_t line, const char *text)
  {
    return resreport_err_sen_format(__FILE__, __LINE__, task_, line, text);
  }

  int32_t zolmasen_parsesection(Section kind)
  {
    // False for the objective section as well as for the bounds of variables, since both of them
    // index variables.
    const bool cons = kind == Section::boundcons;
    int32_t count = 0;
    if (cons)
      ZLM_getnumcon(task_, &count);
    else
      ZLM_getnumvar(task_, &count);
    // The spare element keeps the arrays non-empty when the task has no such items. The bound
    // slice is then not fetched, and an index given in the section fails the range check in items.
    std::vector<int32_t> bk(static_cast<size_t>(count) + 1, 0);
    std::vector<double> bl(bk.size()), bu(bk.size());
    if (count > 0) {
      const int32_t r = cons ? ZLM_getconboundslice(task_, 0, count, bk.data(), bl.data(), bu.data())
                             : ZLM_getvarboundslice(task_, 0, count, bk.data(), bl.data(), bu.data());
      if (r) return r;
    }
    // Lives for one section, so repeats are dropped within a section but not between two sections
    // of the same kind.
    std::vector<uint8_t> seen(static_cast<size_t>(count) + 1, 0);
    for (;;) {
      if (atend()) return 0;
      const char c = text_[pos_];
      // A line starting with another character ends the section. pos_ stays on it and line_ is not
      // raised, so parse reads that same line as the next keyword.
      if (c != ' ' && c != '*' && c != '\n') return 0;
      // From here to the end of the line, line_ is the number of the current line, so errors
      // inside a section report it without adding 1.
      ++line_;
      skipspaces();
      if (atend()) return 0;
      if (text_[pos_] == '*') {
        skipline();
        continue;
      }
      if (text_[pos_] == '\n') {
        ++pos_;
        continue;
      }
      bool upper = false, lower = false;
      if (kind != Section::objective) {
        // The two-letter marks are tested first; otherwise "LU" would match as "L" and the
        // leftover "U" would be rejected as an index.
        if (text_.compare(pos_, 2, "LU") == 0 || text_.compare(pos_, 2, "UL") == 0) {
          upper = lower = true;
          pos_ += 2;
        } else if (text_[pos_] == 'U') {
          upper = true;
          ++pos_;
        } else if (text_[pos_] == 'L') {
          lower = true;
          ++pos_;
        } else {
          return formaterror(line_, "\n Mark (L/U/LU) expected.");
        }
      }
      if (const int32_t r = items(kind, count, bk, seen, upper, lower)) return r;
    }
  }

  bool numberstart() const
  {
    // Looks past the blanks and the sign that strtol accepts, without moving pos_, and demands a
    // digit. Without this test strtol would also skip a line feed and could take its number from
    // the next line.
    size_t p = pos_;
    while (p < text_.size() && (text_[p] == '\t' || text_[p] == '\v' || text_[p] == '\f')) ++p;
    if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ++p;
    return p < text_.size() && text_[p] >= '0' && text_[p] <= '9';
  }

  // One index or quoted name at the current position.
  int32_t item(bool cons, int32_t *index, bool rangeend)
  {
    const char c = text_[pos_];
    if (c == '"' || c == '\'') return zolmasen_parsename(cons, index);
    if (numberstart()) {
      const char *start = text_.c_str() + pos_;
      char *end = nullptr;
      // strtol sets errno on overflow but does not clear it, so an old ERANGE would spoil a good
      // number. A value that does not fit 32 bits becomes -1 or INT32_MAX, and both fail the range
      // check in items: 3000000000 is stored as 2147483647.
      errno = 0;
      const long v = std::strtol(start, &end, 10);
      pos_ += static_cast<size_t>(end - start);
      *index = errno == ERANGE || v > INT32_MAX || v < INT32_MIN ? (v < 0 ? -1 : INT32_MAX)
                                                                 : static_cast<int32_t>(v);
      return 0;
    }
    // rangeend affects just the message: a "[" after the dash gets its own text, while elsewhere
    // it is an ordinary missing index.
    if (rangeend && c == '[')
      return formaterror(line_, "\nRegular expression not allowed as part of range.");
    return formaterror(line_, "\nIndex expected.");
  }

  // Reads the items of one line and consumes its line feed. bk must hold the bound keys of the
  // items this section indexes, and seen must have at least count elements.
  int32_t items(Section kind, int32_t count, const std::vector<int32_t> &bk,
                std::vector<uint8_t> &seen, bool upper, bool lower)
  {
    const bool cons = kind == Section::boundcons;
    for (;;) {
      while (!atend() && (text_[pos_] == ' ')) ++pos_;
      if (atend()) return 0;
      if (text_[pos_] == '\n') {
        ++pos_;
        return 0;
      }
      if (text_[pos_] == '*') {
        skipline();
        return 0;
      }
      int32_t first = 0, last = 0;
      if (const int32_t r = item(cons, &first, false)) return r;
      last = first;
      // Spaces around the dash are allowed, so "3 - 5" and "3 -5" both mean the range 3 to 5, not
      // two items. A minus sign directly before an item's first number is part of that number
      // instead.
      skipspaces();
      if (!atend() && text_[pos_] == '-') {
        ++pos_;
        skipspaces();
        if (atend()) return formaterror(line_, "\nIndex expected.");
        if (const int32_t r = item(cons, &last, true)) return r;
        // The ends are compared as indexes, also when they were given as names, so a range of
        // names follows the order of the items in the task. Equal ends give one item.
        if (last < first)
          return resreport_err_sen_index_invalid(__FILE__, __LINE__, task_, first, last, line_);
      }
      for (int64_t q = first; q <= last; ++q) {
        // The check runs item by item, so the error names the first index outside the task. With
        // count 5, "2-9" adds 2, 3 and 4 and then reports 5.
        if (q < 0 || q >= count)
          return resreport_err_sen_index_range(__FILE__, __LINE__, task_, static_cast<int32_t>(q),
                                               line_);
        const auto i = static_cast<int32_t>(q);
        if (kind == Section::objective) {
          // Bit 1 of seen serves as the "already listed" flag here, so " 1-3 2" lists 1, 2 and 3
          // once each.
          if (!(seen[i] & 2)) obj_.subj.push_back(i);
          seen[i] |= 2;
        } else if (cons) {
          zolmasen_addboundentry(i, bk[i], upper, lower, seen[i], bounds_.subi, bounds_.marki);
        } else {
          zolmasen_addboundentry(i, bk[i], upper, lower, seen[i], bounds_.subj, bounds_.markj);
        }
      }
    }
  }

  int32_t zolmasen_parsename(bool cons, int32_t *index)
  {
    const char quote = text_[pos_];
    // The name ends at the same kind of quote that opened it, so a name holding one kind can be
    // written inside the other.
    const size_t close = text_.find(quote, pos_ + 1);
    if (close == std::string::npos) return formaterror(line_, "\n Parse error in string.");
    const std::string name = text_.substr(pos_ + 1, close - pos_ - 1);
    // A name longer than the longest in the task is not looked up; asgn stays 0 and it gets the
    // same undefined-name error as a failed lookup.
    int32_t maxlen = 0;
    if (const int32_t r = ZLM_getmaxnamelen(task_, &maxlen)) return r;
    int32_t asgn = 0;
    // An empty name names nothing; it is reported like any unknown name, with
    // its line, rather than as a blank-name lookup.
    if (!name.empty() && static_cast<int64_t>(name.size()) <= maxlen) {
      const int32_t r = cons ? ZLM_getconnameindex(task_, name.c_str(), &asgn, index)
                             : ZLM_getvarnameindex(task_, name.c_str(), &asgn, index);
      if (r) return r;
    }
    if (!asgn) return resreport_err_sen_undef_name(__FILE__, __LINE__, task_, name.c_str(), line_);
    pos_ = close + 1;
    return 0;
  }

  zlmtaskt *task_;
  std::string text_;
  zolmasen_boundspec &bounds_;
  zolmasen_objspec &obj_;
  size_t pos_ = 0;
  int32_t line_ = 0;
};

int32_t zolmasen_readspecfile(zlmtaskt *task, const std::string &name, zolmasen_boundspec &bounds, zolmasen_objspec &obj)
{
  sysfilet *file = nullptr;
  int32_t status = 0;
  sysfile_open(task->sys, name.c_str(), 0, 1, 0, 0, SYSFILE_PLAIN, 0, &file, &status);
  if (status != 0 || !file) return resreport_err_file_open(__FILE__, __LINE__, task, name.c_str());
  std::string text;
  char chunk[65536];
  for (;;) {
    const uint64_t got = sysfile_readbytes(file, chunk, sizeof chunk, &status);
    // The bytes are appended before the status is tested, so a last, partly filled chunk that
    // arrives together with the end-of-file status is kept.
    text.append(chunk, got);
    if (status != 0 || got == 0) break;
  }
  sysfile_close(&file);
  // The end of the file ends the text; any other failure of the stream is
  // returned as its code.
  if (status != 0 && status != SYSENV_ERR_EOF) return zolmasys_ioerrtores(status);
  // Turns the carriage returns of files with CR LF line ends into spaces, which the parser skips.
  // An empty line becomes a space and a line feed, and still reads as empty.
  for (char &c : text)
    if (c == '\r') c = ' ';
  return SpecParser(task, std::move(text), bounds, obj).parse();
}

// Builds the same lists as the parser, straight from the bound keys. No duplicate check is needed
// because each item is visited once.
int32_t wholetask(zlmtaskt *task, zolmasen_boundspec &bounds, zolmasen_objspec &obj)
{
  int32_t m = 0, n = 0;
  ZLM_getnumcon(task, &m);
  ZLM_getnumvar(task, &n);
  const auto add = [](int32_t q, int32_t bk, std::vector<int32_t> &sub, std::vector<int32_t> &mark) {
    const auto one = [&](int32_t k) {
      sub.push_back(q);
      mark.push_back(k);
    };
    switch (bk) {
      // A ranged item gives two entries, lower before upper, and so two rows in the report; a free
      // item falls to the default and gives none.
      case ZLM_BK_RA: one(0); one(1); break;
      case ZLM_BK_LO: one(0); break;
      case ZLM_BK_UP: one(1); break;
      case ZLM_BK_FX: one(2); break;
      default: break;
    }
  };
  for (int32_t i = 0; i < m; ++i) {
    int32_t bk = 0;
    double bl = 0, bu = 0;
    if (const int32_t r = ZLM_getconbound(task, i, &bk, &bl, &bu)) return r;
    add(i, bk, bounds.subi, bounds.marki);
  }
  for (int32_t j = 0; j < n; ++j) {
    int32_t bk = 0;
    double bl = 0, bu = 0;
    if (const int32_t r = ZLM_getvarbound(task, j, &bk, &bl, &bu)) return r;
    add(j, bk, bounds.subj, bounds.markj);
  }
  for (int32_t j = 0; j < n; ++j) obj.subj.push_back(j);
  return 0;
}

// Formats one piece of at most size - 1 characters and writes it to the
// file or through the channel.
class ReportWriter {
public:
  ReportWriter(zlmtaskt *task, int32_t stream, sysfilet *file) : task_(task), stream_(stream), file_(file) {}

  template <class... Args>
  void zolmasen_printf(size_t size, const char *format, Args... args)
  {
    char buffer[1024];
    // snprintf cuts the text to fit: a size of 512 leaves at most 511 characters, and a larger
    // size than the buffer is held to 1024. The result is then passed on as data, so a percent
    // sign in a name is not read as a format.
    std::snprintf(buffer, std::min(size, sizeof buffer), format, args...);
    if (file_) {
      // Keeps the first failure and stops writing after it; zolmasen_writereport reads it once at
      // the end instead of testing every piece.
      if (status_ == 0) status_ = sysfile_puts(file_, buffer);
    } else
      ZLM_echotask(task_, stream_, "%s", buffer);
  }
  // Each value brings its own leading space and fills 16 columns, which matches the spacing of the
  // heading in writesection.
  void value(double v)
  {
    if (v == -kInf)
      zolmasen_printf(512, " %-16s", "-inf");
    else if (v == kInf)
      zolmasen_printf(512, " %-16s", "+inf");
    else
      zolmasen_printf(512, " %-16.6e", v);
  }
  // The first failure of the writes to the result file; the pieces after it
  // are not written.
  int32_t status() const { return status_; }

private:
  zlmtaskt *task_;
  int32_t stream_;
  sysfilet *file_;
  int32_t status_ = 0;
};

struct Rows {
  const char *title;
  bool cons;
  bool objective;
  size_t cut;  // size of the buffer of the title, heading and row front
  const std::vector<int32_t> &sub;
  // Null for the objective section, whose rows have no bound label; writesection reads it just
  // when objective is false.
  const std::vector<int32_t> *mark;
  // The ranges come before the prices, in the order of the columns. All four have the same type,
  // so an initializer in another order would still compile and put numbers under the wrong
  // headings.
  const std::vector<double> &lr, &rr, &lp, &rp;
};

int32_t writesection(zlmtaskt *task, ReportWriter &out, int32_t width, const Rows &rows)
{
  // An empty list leaves out the title and the heading too.
  if (rows.sub.empty()) return 0;
  out.zolmasen_printf(rows.cut, "%s", rows.title);
  out.zolmasen_printf(rows.cut, "%-*s %-*s %-8s %-16s %-16s %-16s %-16s\n", 8, "INDEX", width, "NAME",
            rows.objective ? "" : "BOUND", "LEFTRANGE", "RIGHTRANGE", "LEFTSHADOW", "RIGHTSHADOW");
  // Room for a name of width characters and its terminator; the same width + 2 is passed as the
  // buffer size below.
  std::vector<char> name(static_cast<size_t>(width) + 2, '\0');
  for (size_t k = 0; k < rows.sub.size(); ++k) {
    const int32_t i = rows.sub[k];
    const int32_t r = rows.cons ? ZLM_getconname(task, i, width + 2, name.data())
                                : ZLM_getvarname(task, i, width + 2, name.data());
    if (r) return r;
    const char *label = "";
    if (!rows.objective) {
      const int32_t m = (*rows.mark)[k];
      label = m == 0 ? "LO" : m == 1 ? "UP" : "FX";
    }
    out.zolmasen_printf(rows.cut, "%-*d %-*s %-8s", 8, i, width, name.data(), label);
    out.value(rows.lr[k]);
    out.value(rows.rr[k]);
    out.value(rows.lp[k]);
    out.value(rows.rp[k]);
    out.zolmasen_printf(512, "%s", "\n");
  }
  return 0;
}

int32_t zolmasen_writereport(zlmtaskt *task, int32_t stream, const zolmasen_boundspec &b, const zolmasen_objspec &o,
                    bool tofile, const std::string &resname)
{
  sysfilet *file = nullptr;
  if (tofile) {
    int32_t status = 0;
    sysfile_open(task->sys, resname.c_str(), 0, 0, 1, 0, SYSFILE_PLAIN, 0, &file, &status);
    if (status != 0 || !file)
      return resreport_err_file_open(__FILE__, __LINE__, task, resname.c_str());
  }
  ZLM_echotask(task, ZLM_STREAM_MSG, "Writing sensitivity result file - %s\n",
               tofile ? resname.c_str() : "");
  int32_t maxlen = 0;
  int32_t r = ZLM_getmaxnamelen(task, &maxlen);
  // The name column is as wide as the longest name in the task, but at least 5, which leaves room
  // for the heading "NAME".
  const int32_t width = std::max(5, maxlen);
  ReportWriter out(task, stream, file);
  if (r == 0)
    r = writesection(task, out, width,
                     {"BOUNDS CONSTRAINTS\n", true, false, 1024, b.subi, &b.marki, b.leftrangei,
                      b.rightrangei, b.leftpricei, b.rightpricei});
  if (r == 0 && !b.subj.empty()) {
    r = writesection(task, out, width,
                     {"BOUNDS VARIABLES\n", false, false, 512, b.subj, &b.markj, b.leftrangej,
                      b.rightrangej, b.leftpricej, b.rightpricej});
    if (r == 0) out.zolmasen_printf(512, "%s", "\n");
  }
  if (r == 0)
    r = writesection(task, out, width,
                     {"OBJECTIVE VARIABLES\n", false, true, 512, o.subj, nullptr, o.leftrange,
                      o.rightrange, o.leftprice, o.rightprice});
  // A result file that did not take the whole report is a write failure.
  if (file) {
    // Closing can fail too, and that counts as a failed write. The file is closed even when a
    // section failed, and that earlier code is the one returned.
    const int32_t closed = sysfile_close(&file);
    if (r == 0 && (out.status() != 0 || closed != 0))
      r = resreport_err_file_write(__FILE__, __LINE__, task, resname.c_str());
  }
  return r;
}

// Sizes the result arrays of the gathered entries, zero-filled.
void zolmasen_allocspec(zolmasen_boundspec &b, zolmasen_objspec &o)
{
  // The analyses write through raw pointers into these arrays, so they must be sized after the
  // lists are complete and before zolmasen_runprimal or ZLM_dualsensitivity is called.
  for (auto *v : {&b.leftpricei, &b.rightpricei, &b.leftrangei, &b.rightrangei})
    v->assign(b.subi.size(), 0.0);
  for (auto *v : {&b.leftpricej, &b.rightpricej, &b.leftrangej, &b.rightrangej})
    v->assign(b.subj.size(), 0.0);
  for (auto *v : {&o.leftprice, &o.rightprice, &o.leftrange, &o.rightrange})
    v->assign(o.subj.size(), 0.0);
}

void zolmasen_freespec(zolmasen_boundspec &b, zolmasen_objspec &o)
{
  b = zolmasen_boundspec{};
  o = zolmasen_objspec{};
}

int32_t zolmasen_runprimal(zlmtaskt *task, zolmasen_boundspec &b)
{
  return ZLM_primalsensitivity(task, static_cast<int32_t>(b.subi.size()), b.subi.data(),
                               b.marki.data(), static_cast<int32_t>(b.subj.size()), b.subj.data(),
                               b.markj.data(), b.leftpricei.data(), b.rightpricei.data(),
                               b.leftrangei.data(), b.rightrangei.data(), b.leftpricej.data(),
                               b.rightpricej.data(), b.leftrangej.data(), b.rightrangej.data());
}

// Runs the steps in order: gather the lists, size the results, analyse, write. Each step after the
// gathering depends on r still being 0, so a bad specification file leads to no analysis and no
// report.
int32_t sensitivityreport(zlmtaskt *task, int32_t stream)
{
  const std::string specname = zolmadiag_strparam(task, ZLM_SPAR_SENSITIVITY_FILE_NAME);
  int32_t all = 0;
  ZLM_getintparam(task, ZLM_IPAR_SENSITIVITY_ALL, &all);
  // With neither a specification file nor the whole-task setting there is nothing to do, and the
  // call succeeds without output.
  if (specname.empty() && all == 0) return 0;
  const std::string resname = zolmadiag_strparam(task, ZLM_SPAR_SENSITIVITY_RES_FILE_NAME);
  zolmasen_boundspec b;
  zolmasen_objspec o;
  // The whole-task setting wins: when it is on, a specification file that is also named is not
  // read.
  int32_t r = all != 0 ? wholetask(task, b, o) : zolmasen_readspecfile(task, specname, b, o);
  zolmasen_allocspec(b, o);
  if (r == 0 && (!b.subi.empty() || !b.subj.empty())) r = zolmasen_runprimal(task, b);
  if (r == 0 && !o.subj.empty())
    r = ZLM_dualsensitivity(task, static_cast<int32_t>(o.subj.size()), o.subj.data(),
                            o.leftprice.data(), o.rightprice.data(), o.leftrange.data(),
                            o.rightrange.data());
  // Also reached when the lists are empty, so a named result file is still created. An empty
  // result name sends the tables to the caller's stream.
  if (r == 0) r = zolmasen_writereport(task, stream, b, o, !resname.empty(), resname);
  zolmasen_freespec(b, o);
  return r;
}

}  // namespace

ZLMrescodee ZLM_sensitivityreport(ZLMtask_t task, ZLMint32t whichstream)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaerror_guard(task, [&] { return sensitivityreport(task, whichstream); });
}
