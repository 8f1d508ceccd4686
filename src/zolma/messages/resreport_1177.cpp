// Reporters of the error codes of the JSON task and solution reader, the PTF
// reader and the binary task-update reader (1177-1190). Each reporter is the
// frame of resreport.cpp called with its code, its message template and its
// values.
#include "zolma/messages/resreport.h"

// Reports trouble met while rebuilding a task from JSON, PTF or a serialized update, by pairing
// the caller's values with a fixed code and template and returning what resreport_report gives
// back. Failures tied to a place in the text take a line and a column, while those about content
// name the section, entry or item instead. The functions are independent of one another and keep
// no state.
int32_t resreport_err_json_number_overflow(const char *, int, zlmtaskt *task, int32_t lineno, int32_t colno)
{
  return resreport_report(task, ZLM_RES_ERR_JSON_NUMBER_OVERFLOW, "Invalid number entry at {0}:{1} - wrong type or value overflow.\n", lineno, colno);
}

int32_t resreport_err_json_format(const char *, int, zlmtaskt *task, int32_t lineno, int32_t colno)
{
  return resreport_report(task, ZLM_RES_ERR_JSON_FORMAT, "Error in JSON Task file at {0}:{1}.\n", lineno, colno);
}

int32_t resreport_err_json_data(const char *, int, zlmtaskt *task, const char *section)
{
  // The section name stands in escaped double quotes, as does the entry in the next reporter,
  // whereas the PTF texts use single quotes.
  return resreport_report(task, ZLM_RES_ERR_JSON_DATA, "Inconsistent data in JSON Task in section \"{0}\"\n", section);
}

int32_t resreport_err_json_missing_data(const char *, int, zlmtaskt *task, const char *entry, const char *section)
{
  // The missing entry comes first and its section second; as both are strings, a swapped call
  // compiles.
  return resreport_report(task, ZLM_RES_ERR_JSON_MISSING_DATA, "Missing required entry \"{0}\" in section \"{1}\" in JSON task file.\n", entry, section);
}

int32_t resreport_err_ptf_incompatibility(const char *, int, zlmtaskt *task, const char *item)
{
  return resreport_report(task, ZLM_RES_ERR_PTF_INCOMPATIBILITY, "Incompatible item '{0}' in PTF file.\n", item);
}

int32_t resreport_err_ptf_undefined_item(const char *, int, zlmtaskt *task, const char *symbol)
{
  // The symbol is used but not defined, which differs from an item that is defined and does not
  // fit, the case of the incompatibility reporter above.
  return resreport_report(task, ZLM_RES_ERR_PTF_UNDEFINED_ITEM, "Undefined symbol '{0}' referenced in PTF file.\n", symbol);
}

int32_t resreport_err_ptf_inconsistency(const char *, int, zlmtaskt *task, const char *item)
{
  return resreport_report(task, ZLM_RES_ERR_PTF_INCONSISTENCY, "Inconsistent size of '{0}' in PTF file.\n", item);
}

int32_t resreport_err_ptf_format(const char *, int, zlmtaskt *task, int32_t lineno, int32_t colno, const char *text)
{
  // The template adds the final full stop, so the text should come without one: 12, 5 and "bad
  // token" end the message with "12:5: bad token."
  return resreport_report(task, ZLM_RES_ERR_PTF_FORMAT, "Syntax error in an PTF file: {0}:{1}: {2}.\n", lineno, colno, text);
}

int32_t resreport_err_inconsistent_update(const char *, int, zlmtaskt *task)
{
  // No value is passed, so the code and the fixed sentence are all the caller gets to report.
  return resreport_report(task, ZLM_RES_ERR_INCONSISTENT_UPDATE, "Inconsistency in serialized update.\n");
}

int32_t resreport_err_b_format(const char *, int, zlmtaskt *task, const char *text1, const char *text2)
{
  return resreport_report(task, ZLM_RES_ERR_B_FORMAT, "Syntax error in an B file: '{0}' : '{1}'\n", text1, text2);
}
