// Text forms of enumeration values used by the exported "...tostr"
// functions, the text solution files and the summaries.
#ifndef ZOLMA_ZOLMA_ZOLMAENUMTEXT_H
#define ZOLMA_ZOLMA_ZOLMAENUMTEXT_H

#include <cstdint>

// Descriptive phrase of a problem type ("LO (linear optimization problem)"),
// or "INVALID" for a value outside 0 to 4.
const char *zolmaenum_probtypetext(int32_t probtype);

#endif
