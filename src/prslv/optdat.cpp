// Names, bound violation and bound lines of the optimizer data module.
#include "prslv/optdat.h"

#include <cstdio>

#include "cpub/sysenv.h"

namespace {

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
  sysenv_strlcpy(3, buffer, bk < 5 ? names[bk] : "UN");
}

void optdat_solstaname(uint32_t prosta, char *buffer)
{
  static const char *const names[8] = {"UNKNOWN", "PDFEAS",  "PFEAS",  "DFEAS",
                                       "PINFEAS", "DINFEAS", "PDINFE", "ILLPOSED"};
  if (prosta < 8)
    sysenv_strlcpy(OPTDAT_NAMELEN, buffer, names[prosta]);
  else
    sysenv_snprintf(OPTDAT_NAMELEN, buffer, "UNKNOWN STATUS(%d)", static_cast<int32_t>(prosta));
}

char *optdat_termname(uint32_t code, char *buffer)
{
  sysenv_snprintf(OPTDAT_NAMELEN, buffer, "%s [%d]", termtext(code), static_cast<int32_t>(code));
  return buffer;
}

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
