// Names, bound violation and bound lines of the optimizer data module.
#include "prslv/optdat.h"

#include <cstdio>

#include "cpub/sysenv.h"

namespace {

// Turns the numeric keys and codes of the optimizer data into text, measures bound violations and
// prints aligned diagnostic lines. Two predicates decide which bounds a key has, and both the
// violation and the bound line rest on them, so a bound the key lacks is neither read nor shown.
// Codes are unsigned, so a single upper comparison also catches negative values passed in.
bool haslower(uint32_t bk) { return bk == 0 || bk == 2 || bk == 4; }
bool hasupper(uint32_t bk) { return bk == 1 || bk == 2 || bk == 4; }

const char *termtext(uint32_t code)
{
  switch (code) {
    case 0: return "NORMAL";
    case 1: return "OUT OF SPACE";
    case 2: return "MAX ITERATIONS";
    case 3: return "MAX TIME";
    case 5: return "USER BREAK";
    case 6: return "STALLED";
    case 7: return "NUMERICAL INSTABILITY";
    case 8: return "FACTOR ERROR";
    case 12: return "ERROR";
    case 15: return "OPTIMAL OBJECTIVE VALUE IS OUTSIDE ITS RANGE";
    case 18: return "MODEL ERROR";
    case 26: return "SINGULAR BASIS";
    case 33: return "STOPPED BY USER CALLBACK";
    default: return "UNKNOWN ERROR";
  }
}

}  // namespace

void optdat_bkname(uint32_t bk, char *buffer)
{
  static const char *const names[5] = {"LO", "UP", "FX", "FR", "RA"};
  // Two letters and the terminator fill exactly three characters, which is why the small key
  // buffer in optdat_printbound is large enough.
  sysenv_strlcpy(3, buffer, bk < 5 ? names[bk] : "UN");
}

void optdat_solstaname(uint32_t prosta, char *buffer)
{
  static const char *const names[8] = {"UNKNOWN", "PDFEAS",  "PFEAS",  "DFEAS",
                                       "PINFEAS", "DINFEAS", "PDINFE", "ILLPOSED"};
  // The cast back to signed in the fallback makes a status passed as -1 print as -1 and not as a
  // huge unsigned number.
  if (prosta < 8)
    sysenv_strlcpy(OPTDAT_NAMELEN, buffer, names[prosta]);
  else
    sysenv_snprintf(OPTDAT_NAMELEN, buffer, "UNKNOWN STATUS(%d)", static_cast<int32_t>(prosta));
}

void optdat_prostaname(uint32_t solsta, char *buffer)
{
  static const char *const names[7] = {"UNKNOWN",   "OPTIMAL",      "PRIFEAS",     "DUAFEAS",
                                       "UNDEFINED", "PRIINFEASCER", "DUAINFEASCER"};
  sysenv_strlcpy(OPTDAT_NAMELEN, buffer, solsta < 7 ? names[solsta] : "UNDEFINED");
}

char *optdat_termname(uint32_t code, char *buffer)
{
  sysenv_snprintf(OPTDAT_NAMELEN, buffer, "%s [%d]", termtext(code), static_cast<int32_t>(code));
  return buffer;
}

// Takes the larger of the two one-sided violations, not their sum. With key 4, bounds 1 and 3 and
// x = 5, the lower side gives -4 and is ignored, the upper side gives 2, so 2 is returned.
double optdat_boundviolation(double x, uint32_t bk, double bl, double bu)
{
  double v = 0.0;
  if (haslower(bk) && bl - x > 0.0) v = bl - x;
  if (hasupper(bk)) {
    double d = x - bu;
    if (d > v) v = d;
  }
  return v;
}

void optdat_printbound(sysenvt *env, const char *label, uint32_t index, double x, uint32_t bk,
                       double bl, double bu)
{
  char key[3];
  optdat_bkname(bk, key);
  sysenv_printf(env, "%-8s: %-6u ", label, index);
  sysenv_printf(env, "bk: %-2s bl: ", key);
  // The text NONE is padded to the width of a number, so the columns stay aligned when a bound is
  // absent.
  if (haslower(bk))
    sysenv_printf(env, "%-14.6e ", bl);
  else
    sysenv_printf(env, "%-14s ", "NONE");
  sysenv_printf(env, "x: %-14.6e ", x);
  sysenv_printf(env, "bu: ");
  if (hasupper(bk))
    sysenv_printf(env, "%-14.6e ", bu);
  else
    sysenv_printf(env, "%-14s ", "NONE");
  sysenv_printf(env, "\n");
}

void optdat_printstatus(sysenvt *env, const char *label, uint32_t index, uint32_t sk, double sl,
                        double su)
{
  static const char *const names[7] = {"UN", "BS", "SB", "LO", "UP", "FX", "IF"};
  sysenv_printf(env, "%-8s: %-6u ", label, index);
  sysenv_printf(env, "sk: %-2s sl: ", sk < 7 ? names[sk] : "@@");
  sysenv_printf(env, "%-14.6e ", sl);
  // Blanks stand where a bound line has "x: " and its value.
  sysenv_printf(env, "   %-14s ", "");
  sysenv_printf(env, "su: ");
  sysenv_printf(env, "%-14.6e ", su);
  sysenv_printf(env, "\n");
}
