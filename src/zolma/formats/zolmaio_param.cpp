// Parameter files (see zolmaio.h): reading a task's parameters from a file,
// writing them to one, listing them on the message channel, and opening the
// output files of the statistics writers.
//
// Reading stops at the first line that fails (its error reported; the lines
// before it keep their effect) unless ZLM_IPAR_PARAM_READ_IGN_ERROR is set.
// A missing or unreadable file is a warning (ZLM_RES_WRN_OPEN_PARAM_FILE)
// and the call returns 0. Writing reports a file that cannot be opened
// (ZLM_RES_ERR_FILE_OPEN) and any write that fails (ZLM_RES_ERR_FILE_WRITE).
// Doubles are written so that reading them back gives the same value.
#include "zolma/formats/zolmaio.h"

#include <cctype>
#include <cinttypes>
#include <cstring>

#include "cpub/sysfile.h"
#include "zolma.h"
#include "zolma/messages/logmsg.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmadef.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

constexpr int32_t LINE = 1024;

int32_t ipar(const zlmtaskt *task, int32_t param) { return zolmatask_getint(task, param); }

double elapsedseconds(const zlmtaskt *task, const systimert *start)
{
  systimert elapsed;
  sysenv_timerelapsed(task->sys, &elapsed, nullptr, start);
  return sysenv_timersec(task->sys, &elapsed);
}

// The comment sign: the first character of ZLM_SPAR_PARAM_COMMENT_SIGN
// after its blanks are removed, or 0 for none.
char commentsign(zlmtaskt *task)
{
  char *sign = nullptr;
  ZLM_getstrparamal(task, ZLM_SPAR_PARAM_COMMENT_SIGN, 0, &sign);
  char c = '\0';
  if (sign) {
    sysenv_strremovechar(sign, ' ');
    c = sign[0];
    SYSENV_FREE(task->sys, sign);
  }
  return c;
}

// The name to use: the argument when it is not empty, else a copy of the
// string parameter. The copy is owned by the caller (null when out of memory).
char *filename(zlmtaskt *task, const char *given, int32_t param)
{
  const char *name = given && given[0] != '\0' ? given : zolmaparam_getstr(&task->param, param);
  return SYSENV_STRDUP(task->sys, name ? name : "");
}

// Sets an integer parameter from a decimal integer (the empty text is 0) or
// the full name of a symbolic constant.
int32_t putint(zlmtaskt *task, int32_t index, const char *name, const char *value)
{
  int32_t v = 0;
  if (sysenv_strtoint32(value, &v) || zolmadef_symbolvalue(value, &v))
    return ZLM_putintparam(task, index, v);
  return resreport_err_param_value_str(__FILE__, __LINE__, task, value, name);
}

int32_t putdou(zlmtaskt *task, int32_t index, const char *name, const char *value)
{
  double v = 0;
  if (sysenv_strtodouble(value, &v)) return ZLM_putdouparam(task, index, v);
  return resreport_err_param_value_str(__FILE__, __LINE__, task, value, name);
}

// One line inside the block: 0 for a blank or comment line, else the result
// of setting the parameter it names.
int32_t readparamline(zlmtaskt *task, const char *line, char comment)
{
  const auto stops = [comment](char c) {
    return c == '\0' || c == ' ' || (comment && c == comment);
  };
  size_t p = 0;
  while (line[p] == ' ') ++p;
  if (line[p] == '\0' || (comment && line[p] == comment)) return ZLM_RES_OK;

  char name[LINE], value[LINE];
  size_t n = 0;
  while (!stops(line[p])) name[n++] = line[p++];
  name[n] = '\0';
  while (line[p] == ' ') ++p;
  n = 0;
  while (line[p] != '\0' && !(comment && line[p] == comment)) value[n++] = line[p++];
  value[n] = '\0';
  sysenv_strtrimright(value, ' ');
  if (ipar(task, ZLM_IPAR_PARAM_READ_CASE_NAME) == 0)
    for (char *c = name; *c; ++c)
      *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));

  int32_t type = 0, index = 0;
  ZLM_whichparam(task, name, &type, &index);
  switch (type) {
  case ZLM_PAR_STR_TYPE: return ZLM_putstrparam(task, index, value);
  case ZLM_PAR_INT_TYPE: return putint(task, index, name, value);
  case ZLM_PAR_DOU_TYPE: return putdou(task, index, name, value);
  default: {
    const int32_t r = resreport_err_param_name(__FILE__, __LINE__, task, name);
    ZLM_echotask(task, ZLM_STREAM_ERR, "The error occurred in line:\n");
    ZLM_echotask(task, ZLM_STREAM_ERR, "%s\n", line);
    return r;
  }
  }
}

bool endoffile(std::FILE *file, int32_t length)
{
  return length == 0 && (std::feof(file) || std::ferror(file));
}

int32_t notext(zlmtaskt *task, int64_t lineno)
{
  logmsg_erroratlinepos(task, lineno, 0);
  return resreport_err_read_write(__FILE__, __LINE__, task);
}

// The block of a parameter file, from its begin line to its end line.
int32_t readblock(zlmtaskt *task, std::FILE *file, char comment)
{
  char line[LINE];
  int64_t lineno = 0;
  for (;;) {
    const int32_t n = zolmaio_readline(line, LINE, file);
    ++lineno;
    if (n < 0) return notext(task, lineno);
    if (endoffile(file, n)) {
      ZLM_echotask(task, ZLM_STREAM_MSG, "No parameters found\n");
      return ZLM_RES_OK;
    }
    if (std::strncmp(line, "BEGIN ZOLMA", 11) == 0) break;
  }
  int32_t result = ZLM_RES_OK;
  while (result == ZLM_RES_OK) {
    const int32_t n = zolmaio_readline(line, LINE, file);
    ++lineno;
    if (n < 0) return notext(task, lineno);
    if (endoffile(file, n) || std::strncmp(line, "END ZOLMA", 9) == 0) break;
    result = readparamline(task, line, comment);
    if (ipar(task, ZLM_IPAR_PARAM_READ_IGN_ERROR) != 0) result = ZLM_RES_OK;
  }
  return result;
}

// The text of a double that reads back as the same value: the layout's
// 9 significant digits when they suffice, else 17.
void doubletext(double value, char *text, size_t size)
{
  std::snprintf(text, size, "%.8e", value);
  double back = 0;
  if (sysenv_strtodouble(text, &back) && (back == value || (back != back && value != value)))
    return;
  std::snprintf(text, size, "%.16e", value);
}

// The layout of a written file; false when a write failed.
bool writeparams(zlmtaskt *task, std::FILE *file)
{
  const zolmaparam_meta *meta = task->param.meta;
  bool ok = std::fputs("BEGIN ZOLMA\n\n", file) >= 0;
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_INT; ++i)
    ok &= std::fprintf(file, "%-48s %-18d\n", zolmaparam_meta_name(meta, ZLM_PAR_INT_TYPE, i),
                       task->param.ivalues[i]) >= 0;
  ok &= std::fputs("\n", file) >= 0;
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_DOU; ++i) {
    char text[64];
    doubletext(task->param.dvalues[i], text, sizeof text);
    ok &= std::fprintf(file, "%-48s %-18s\n", zolmaparam_meta_name(meta, ZLM_PAR_DOU_TYPE, i),
                       text) >= 0;
  }
  ok &= std::fputs("\n", file) >= 0;
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_STR; ++i) {
    const char *value = task->param.svalues[i];
    ok &= std::fprintf(file, "%-48s %-s\n", zolmaparam_meta_name(meta, ZLM_PAR_STR_TYPE, i),
                       value ? value : "") >= 0;
  }
  ok &= std::fputs("\nEND ZOLMA\n", file) >= 0;
  ok &= std::fflush(file) == 0;
  return ok && !std::ferror(file);
}

// A limit of the listing: the value when the check kind uses it, else NONE.
template <class T>
void printlimit(zlmtaskt *task, bool used, const char *format, T limit)
{
  if (used)
    ZLM_echotask(task, ZLM_STREAM_MSG, format, limit);
  else
    ZLM_echotask(task, ZLM_STREAM_MSG, "   %-18s", "NONE");
}

bool useslower(int32_t check)
{
  return check == ZOLMAPARAM_CHECK_LOWER || check == ZOLMAPARAM_CHECK_BOTH ||
         check == ZOLMAPARAM_CHECK_RANGE;
}

bool usesupper(int32_t check)
{
  return check == ZOLMAPARAM_CHECK_UPPER || check == ZOLMAPARAM_CHECK_BOTH ||
         check == ZOLMAPARAM_CHECK_RANGE;
}

}  // namespace

int32_t zolmaio_readline(char *buffer, int32_t size, std::FILE *file)
{
  buffer[0] = '\0';
  if (size <= 1) return 0;
  // The bytes of fgets, taken one by one so that a zero byte is seen: a
  // file that holds one is not text (and /dev/zero never ends).
  int32_t n = 0;
  bool zero = false;
  while (n < size - 1) {
    const int c = std::getc(file);
    if (c == EOF) break;
    zero = zero || c == 0;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  if (zero) {
    buffer[0] = '\0';
    return -1;
  }
  buffer[std::strcspn(buffer, "\r\n")] = '\0';
  return static_cast<int32_t>(std::strlen(buffer));
}

ZLMrescodee ZLM_readparamfile(ZLMtask_t task, const char *filename_)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  systimert start;
  zolmasys_starttimer(task, &start);
  const char comment = commentsign(task);
  // A copy, since the file may change the parameter that names it.
  char *name = filename(task, filename_, ZLM_SPAR_PARAM_READ_FILE_NAME);
  if (!name) return resreport_err_space(__FILE__, __LINE__, task);
  int32_t result = ZLM_RES_OK;
  std::FILE *file = nullptr;
  if (name[0] == '\0') {
    result = resreport_wrn_open_param_file(__FILE__, __LINE__, task, name);
  } else {
    logmsg_openfile(task, name);
    file = std::fopen(name, "r");
    if (!file) result = resreport_wrn_open_param_file(__FILE__, __LINE__, task, name);
  }
  if (file) {
    logmsg_readingstarted(task);
    result = readblock(task, file, comment);
    logmsg_readingterminated(task, 2, elapsedseconds(task, &start));
    std::fclose(file);
  }
  SYSENV_FREE(task->sys, name);
  return result;
}

ZLMrescodee ZLM_writeparamfile(ZLMtask_t task, const char *filename_)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  systimert start;
  zolmasys_starttimer(task, &start);
  char *name = filename(task, filename_, ZLM_SPAR_PARAM_WRITE_FILE_NAME);
  if (!name) return resreport_err_space(__FILE__, __LINE__, task);
  if (name[0] == '\0') {
    const int32_t r = resreport_err_invalid_file_name(__FILE__, __LINE__, task, name);
    SYSENV_FREE(task->sys, name);
    return r;
  }
  logmsg_openfile(task, name);
  int32_t result = ZLM_RES_OK;
  std::FILE *file = std::fopen(name, "w");
  if (!file) {
    result = resreport_err_file_open(__FILE__, __LINE__, task, name);
  } else {
    const bool written = writeparams(task, file);
    if (std::fclose(file) != 0 || !written)
      result = resreport_err_file_write(__FILE__, __LINE__, task, name);
  }
  logmsg_writingterminated(task, 2, elapsedseconds(task, &start));
  SYSENV_FREE(task->sys, name);
  return result;
}

ZLMrescodee ZLM_printparam(ZLMtask_t task)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const zolmaparam_meta *meta = task->param.meta;
  const zolmaparamt &p = task->param;
  ZLM_echotask(task, ZLM_STREAM_MSG, "Integer parameters\n");
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_INT; ++i) {
    ZLM_echotask(task, ZLM_STREAM_MSG, "%-3d %-48s: %-18d", i,
                 zolmaparam_meta_name(meta, ZLM_PAR_INT_TYPE, i), p.ivalues[i]);
    printlimit(task, useslower(meta->intcheck[i]), "   %-18d", meta->intlower[i]);
    printlimit(task, usesupper(meta->intcheck[i]), "   %-18d", meta->intupper[i]);
    ZLM_echotask(task, ZLM_STREAM_MSG, "\n");
  }
  ZLM_echotask(task, ZLM_STREAM_MSG, "\nDouble parameters\n");
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_DOU; ++i) {
    ZLM_echotask(task, ZLM_STREAM_MSG, "%-3d %-48s: %-18.8e", i,
                 zolmaparam_meta_name(meta, ZLM_PAR_DOU_TYPE, i), p.dvalues[i]);
    printlimit(task, useslower(meta->doucheck[i]), "   %-18.8e", meta->doulower[i]);
    printlimit(task, usesupper(meta->doucheck[i]), "   %-18.8e", meta->douupper[i]);
    ZLM_echotask(task, ZLM_STREAM_MSG, "\n");
  }
  ZLM_echotask(task, ZLM_STREAM_MSG, "\nString parameters\n");
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_STR; ++i)
    ZLM_echotask(task, ZLM_STREAM_MSG, "%-3d %-48s: %-s\n", i,
                 zolmaparam_meta_name(meta, ZLM_PAR_STR_TYPE, i), p.svalues[i] ? p.svalues[i] : "");
  return ZLM_RES_OK;
}

int32_t zolmaio_openoutfile(zlmtaskt *task, const char *name, int32_t text, int32_t read,
                            int32_t write, int32_t append, int32_t compress, int32_t level,
                            sysfilet **stream)
{
  if (!name) return resreport_err_invalid_file_name(__FILE__, __LINE__, task, "");
  if (ipar(task, ZLM_IPAR_LOG_LOCAL_INFO) == 1) logmsg_openfile(task, name);
  const int32_t kind = compress == ZLM_COMPRESS_GZIP   ? SYSFILE_GZIP
                       : compress == ZLM_COMPRESS_ZSTD ? SYSFILE_ZSTD
                                                       : SYSFILE_PLAIN;
  int32_t status = 0;
  sysfile_open(task->sys, name, text, read, write, append, kind, level, stream, &status);
  const int32_t code = zolmasys_ioerrtores(status);
  switch (code) {
  case ZLM_RES_ERR_SPACE: return resreport_err_space(__FILE__, __LINE__, task);
  case ZLM_RES_ERR_FILE_OPEN: return resreport_err_file_open(__FILE__, __LINE__, task, name);
  case ZLM_RES_ERR_INVALID_FILE_NAME:
    return resreport_err_invalid_file_name(__FILE__, __LINE__, task, name);
  default: return code;
  }
}
