// Parameters as text, for the file formats: setting a parameter from its full
// name and a value text (the OPF reader), parsing a bare name and a value
// text into an index, a value and two flags (the task and JSON readers),
// finding a string parameter by its bare name, and the bare names and
// symbolic value names that the writers print.
#ifndef ZOLMA_ZOLMA_CONSTNAMES_PARAM_H
#define ZOLMA_ZOLMA_CONSTNAMES_PARAM_H

#include "zolma/zolmaparam.h"

#include <cstdint>

// Sets one parameter from "ZLM_IPAR_x", "ZLM_DPAR_x" or "ZLM_SPAR_x" and a
// value text. On/off parameters take "ZLM_ON"/"ZLM_OFF", symbolic ones the
// full name of a member of their value set, number parameters a decimal
// integer (text after it ignored), doubles a decimal number (text after it
// ignored). Returns the response code of the put or of the report (1206
// unknown name, 1217 unusable value text, 1215/1216 from the limits).
int32_t constnames_putparambytext(zolmaparamt *p, const char *name, const char *text);

// Bare integer parameter name and value text ("ON", "BRANCH_DIR_UP",
// "ZLM_BRANCH_DIR_UP", "-12"). known: the name is a parameter's; valid: the
// text gives a value within the parameter's limits. Reports nothing; the
// result is valid.
int32_t constnames_parseintparam(const char *name, const char *text, int32_t *index,
                                 int64_t *value, int32_t *known, int32_t *valid);

// Bare double parameter name and value text: a decimal number (text after it
// ignored) or "[" up to 16 hexadecimal digits "]" giving the IEEE 754 bit
// pattern exactly. Flags as above; a NaN is not valid where the parameter
// has limits. The result is valid.
int32_t constnames_parsedouparam(const char *name, const char *text, int32_t *index,
                                 double *value, int32_t *known, int32_t *valid);

// Index of a bare string parameter name; known 0 when there is none.
void constnames_sparam_index(const char *name, int32_t *index, int32_t *known);

// Bare name of integer parameter index and, for an on/off or symbolic
// parameter, the value's set prefix without "ZLM_" ("" for on/off,
// "OPTIMIZER_") and member name ("ON", "FREE"). 1 when written; 0 for an
// index outside 0-186 or a value outside the parameter's set.
int32_t constnames_iparam_valuename(int32_t index, int32_t value, const char **name,
                                    const char **prefix, const char **member);

// Bare name of double parameter index 0-67; null otherwise.
const char *constnames_dparam_name(int32_t index);

#endif
