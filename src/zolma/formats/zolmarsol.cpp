// The plain-text solution reader: the status keys and the values of the
// constraints and variables of a solution file (as zolmawsol writes it) into
// one solution of the task. Statuses are not read.
//
// A constraint or variable line holds the index (not used), the name, the
// status key and up to six numbers: activity, lower and upper limit (not
// read), dual of the lower bound, dual of the upper bound, conic dual. The
// item is found by its name. Lines with an unknown name or an unreadable
// number are ignored and counted (warnings), and so are the lines of the
// affine conic constraints and of the semidefinite variables, which follow
// the constraint and the variable lines and are never taken for the lines
// of constraints or variables; a key that is no status key
// ("UN" and "**" among them) ends the reading with ZLM_RES_ERR_INV_SK_STR,
// keeping what was read. At
// the end every bound is put back unchanged, so that the statuses of the
// defined solutions follow the rules of a bound change.
#include <cstring>
#include <string>
#include <vector>

#include "cpub/sysfile.h"
#include "zolma.h"
#include "zolma/messages/logmsg.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

const char *const SRC = "src/zolma/zolmarsol";
const int32_t kFileParam[3] = {ZLM_SPAR_ITR_SOL_FILE_NAME, ZLM_SPAR_BAS_SOL_FILE_NAME,
                               ZLM_SPAR_INT_SOL_FILE_NAME};
const char *const kKeys[] = {"UN", "BS", "SB", "LL", "UL", "EQ", "**"};

// The fields of one line; false when a number does not read.
struct solline {
  std::string name, key;
  double activity = 0, sl = 0, su = 0, sn = 0;
};

bool isend(char c) { return c == ' ' || c == '\0' || c == '\n' || c == '\r'; }

// The next blank-separated field from p.
std::string field(const char *&p)
{
  while (*p == ' ') ++p;
  const char *b = p;
  while (!isend(*p)) ++p;
  return std::string(b, p);
}

bool number(const std::string &text, double *value)
{
  *value = 0.0;
  return text.empty() || sysenv_strtodouble(text.c_str(), value);
}

bool parseline(const char *p, int32_t namewidth, solline *l)
{
  field(p);  // the index
  if (namewidth < 0) {
    l->name = field(p);
  } else {
    while (*p == ' ') ++p;
    int32_t n = 0;
    while (n < namewidth && p[n] != '\0' && p[n] != '\n' && p[n] != '\r') ++n;
    l->name.assign(p, n);
    p += n;
    while (!l->name.empty() && l->name.back() == ' ') l->name.pop_back();
  }
  l->key = field(p);
  const std::string act = field(p);
  field(p);  // lower limit
  field(p);  // upper limit
  const std::string sl = field(p), su = field(p), sn = field(p);
  return number(act, &l->activity) && number(sl, &l->sl) && number(su, &l->su) &&
         number(sn, &l->sn);
}

// The status key of a key text: "BS", "SB", "LL", "UL" or "EQ", compared
// case-sensitively. The writer's "UN" and "**" name no status a solution may
// be given back and are refused, as is any other text.
int32_t keyof(const std::string &text)
{
  for (int32_t k = ZLM_SK_BAS; k <= ZLM_SK_FIX; ++k)
    if (text == kKeys[k]) return k;
  return -1;
}

class solreader {
public:
  solreader(zlmtaskt *task, int32_t s, sysfilet *stream, int32_t width)
      : task_(task), s_(s), stream_(stream), buffer_(width > 1 ? width : 2, '\0')
  {}

  int32_t read();

private:
  // The next line; false at the end of the file (status kept).
  bool nextline()
  {
    if (status_ != 0) return false;
    uint64_t length = 0;
    sysfile_getline(stream_, buffer_.size(), &length, buffer_.data(), &status_);
    ++lineno_;
    // A zero byte is no text: taking it for an empty line would read an
    // endless source such as /dev/zero for ever.
    if (status_ == 0 && std::memchr(buffer_.data(), '\0', length)) status_ = SYSENV_ERR_SHORTREAD;
    return status_ == 0;
  }
  // The failure that ended the lines early, reported; 0 at the end of the file.
  int32_t failure()
  {
    if (status_ == 0 || status_ == SYSENV_ERR_EOF) return ZLM_RES_OK;
    logmsg_erroratlinepos(task_, lineno_, 0);
    return resreport_err_read_write(SRC, __LINE__, task_);
  }
  int32_t section(bool constraints, int32_t *ignored, bool *variables);
  int32_t store(bool constraints, bool others, const solline &l, int32_t *ignored);
  int32_t putbounds();

  zlmtaskt *task_;
  int32_t s_;
  sysfilet *stream_;
  std::vector<char> buffer_;
  int32_t status_ = 0;
  int64_t lineno_ = 0;
};

int32_t solreader::store(bool constraints, bool others, const solline &l, int32_t *ignored)
{
  int32_t found = 0, k = 0;
  if (!l.name.empty()) {
    const int32_t r = constraints ? ZLM_getconnameindex(task_, l.name.c_str(), &found, &k)
                                  : ZLM_getvarnameindex(task_, l.name.c_str(), &found, &k);
    if (r != ZLM_RES_OK) return r;
  }
  // The objective's row, which some files list among the constraints, is
  // passed over; a constraint that bears the objective's name is read.
  if (!found && constraints && l.name == zolmanam_getobjname(task_)) return ZLM_RES_OK;
  // A row of an affine conic constraint or an entry of a semidefinite
  // variable named like a constraint or a variable is no line of that item
  // (its third field is a position, no key).
  if (found && others) {
    ++*ignored;
    return ZLM_RES_OK;
  }
  if (!found) {
    ++*ignored;
    return resreport_wrn_undef_sol_file_name(SRC, __LINE__, task_, l.name.c_str(),
                                             constraints ? "constraint" : "variable");
  }
  const int32_t key = keyof(l.key);
  if (key < 0) return resreport_err_inv_sk_str(SRC, __LINE__, task_, l.key.c_str());
  const bool duals = zolmasol_hasduals(s_);
  if (constraints) {
    zolmasol_getskc(task_, s_)[k] = key;
    zolmasol_getxc(task_, s_)[k] = l.activity;
    if (duals) {
      zolmasol_gety(task_, s_)[k] = l.sl - l.su;
      zolmasol_getslc(task_, s_)[k] = l.sl;
      zolmasol_getsuc(task_, s_)[k] = l.su;
    }
  } else {
    zolmasol_getskx(task_, s_)[k] = key;
    zolmasol_getxx(task_, s_)[k] = l.activity;
    if (duals) {
      zolmasol_getslx(task_, s_)[k] = l.sl;
      zolmasol_getsux(task_, s_)[k] = l.su;
    }
    if (zolmasol_hasconic(s_)) zolmasol_getsnx(task_, s_)[k] = l.sn;
  }
  return ZLM_RES_OK;
}

// The lines of one section up to the next title (the variable section's
// title ends the constraint section) or the end of the file. The lines of
// the affine conic constraints follow the constraints, those of the
// semidefinite variables the variables.
int32_t solreader::section(bool constraints, int32_t *ignored, bool *variables)
{
  const int32_t namewidth = zolmatask_getint(task_, ZLM_IPAR_SOL_READ_NAME_WIDTH);
  const char *const otherstitle =
      constraints ? "AFFINE CONIC CONSTRAINTS" : "SYMMETRIC MATRIX VARIABLES";
  bool others = false;
  while (nextline()) {
    const char *p = buffer_.data();
    if (constraints && std::strncmp(p, "VARIABLES", 9) == 0) {
      *variables = true;
      return ZLM_RES_OK;
    }
    if (std::strncmp(p, otherstitle, std::strlen(otherstitle)) == 0) others = true;
    while (*p == ' ') ++p;
    if (*p == '\0' || *p == '*') continue;
    solline l;
    if (!parseline(p, namewidth, &l)) {
      ++*ignored;
      continue;
    }
    if (const int32_t r = store(constraints, others, l, ignored)) return r;
  }
  return ZLM_RES_OK;
}

int32_t solreader::putbounds()
{
  for (int32_t i = 0; i < task_->numcon; ++i) {
    int32_t bk = 0;
    double bl = 0, bu = 0;
    if (const int32_t r = ZLM_getconbound(task_, i, &bk, &bl, &bu)) return r;
    if (const int32_t r = ZLM_putconbound(task_, i, bk, bl, bu)) return r;
  }
  for (int32_t j = 0; j < task_->numvar; ++j) {
    int32_t bk = 0;
    double bl = 0, bu = 0;
    if (const int32_t r = ZLM_getvarbound(task_, j, &bk, &bl, &bu)) return r;
    if (const int32_t r = ZLM_putvarbound(task_, j, bk, bl, bu)) return r;
  }
  return ZLM_RES_OK;
}

int32_t solreader::read()
{
  if (const int32_t r = zolmasol_alloc(task_, s_)) return r;
  const int32_t m = task_->numcon, n = task_->numvar;
  std::fill_n(zolmasol_getskc(task_, s_), m, 0);
  std::fill_n(zolmasol_getxc(task_, s_), m, 0.0);
  std::fill_n(zolmasol_getskx(task_, s_), n, 0);
  std::fill_n(zolmasol_getxx(task_, s_), n, 0.0);
  if (zolmasol_hasduals(s_)) {
    for (double *v : {zolmasol_gety(task_, s_), zolmasol_getslc(task_, s_),
                      zolmasol_getsuc(task_, s_)})
      std::fill_n(v, m, 0.0);
    for (double *v : {zolmasol_getslx(task_, s_), zolmasol_getsux(task_, s_)})
      std::fill_n(v, n, 0.0);
  }
  if (zolmasol_hasconic(s_)) std::fill_n(zolmasol_getsnx(task_, s_), n, 0.0);

  // The constraint section, or directly the variable section of a file
  // written for a task without constraints.
  bool variables = false;
  while (!variables && nextline()) {
    if (std::strncmp(buffer_.data(), "CONSTRAINTS", 11) == 0) break;
    variables = std::strncmp(buffer_.data(), "VARIABLES", 9) == 0;
  }
  int32_t r = ZLM_RES_OK;
  if (!variables && status_ == 0) {
    nextline();  // the column heads
    int32_t ignored = 0;
    r = section(true, &ignored, &variables);
    if (ignored > 0) {
      const int32_t w = resreport_wrn_sol_file_ignored_con(SRC, __LINE__, task_, ignored);
      if (r == ZLM_RES_OK) r = w;
    }
    if (r != ZLM_RES_OK) return r;
  }
  int32_t ignored = 0;
  if (variables) {
    nextline();
    if ((r = section(false, &ignored, &variables))) return r;
  }
  if ((r = failure())) return r;
  if ((r = putbounds())) return r;
  if (ignored > 0) return resreport_wrn_sol_file_ignored_var(SRC, __LINE__, task_, ignored);
  return ZLM_RES_OK;
}

}  // namespace

ZLMrescodee ZLM_readsolution(ZLMtask_t task, ZLMint32t whichsol, const char *filename)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmasys_checksoltype(task, whichsol)) return r;
  std::string name = filename ? filename : "";
  if (name.empty()) {
    const char *param = zolmaparam_getstr(&task->param, kFileParam[whichsol]);
    name = param ? param : "";
  }
  logmsg_openfile(task, name.c_str());
  sysfilet *stream = nullptr;
  int32_t status = 0;
  sysfile_open(task->sys, name.c_str(), 1, 1, 0, 0, SYSFILE_PLAIN, 0, &stream, &status);
  if (status != 0) {
    const int32_t code = zolmasys_ioerrtores(status);
    if (code == ZLM_RES_ERR_FILE_OPEN)
      return resreport_err_file_open(SRC, __LINE__, task, name.c_str());
    if (code == ZLM_RES_ERR_SPACE) return resreport_err_space(SRC, __LINE__, task);
    return code;
  }
  logmsg_readingstarted(task);
  systimert start;
  sysenv_timerstart(task->sys, &start);
  int32_t r = ZLM_RES_OK;
  try {
    solreader reader(task, whichsol, stream, zolmatask_getint(task, ZLM_IPAR_SOL_READ_WIDTH));
    r = reader.read();
  } catch (const std::bad_alloc &) {
    r = resreport_err_space(SRC, __LINE__, task);
  }
  systimert elapsed;
  sysenv_timerelapsed(task->sys, &elapsed, nullptr, &start);
  logmsg_readingterminated(task, 2, sysenv_timersec(task->sys, &elapsed));
  sysfile_close(&stream);
  return r;
}
