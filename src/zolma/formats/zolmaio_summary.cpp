// The introduction banner of an environment and the summaries of a task's
// last read and of its solutions, written in fixed layouts to an output
// channel through ZLM_echoenv and ZLM_echotask (so only when something is
// linked to that channel or to the log channel; a stream type outside 0-3
// writes nothing).
#include <algorithm>
#include <cinttypes>
#include <cmath>

#include "zolma.h"
#include "zolma/formats/zolmaio.h"
#include "zolma/messages/zolmalog_facts.h"
#include "zolma/messages/zolmastrm.h"
#include "zolma/zolmadef.h"
#include "zolma/zolmaenv.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// The value of an environment variable after its name, or nothing when it
// is not set or cannot be read. In a list value each separator starts a new
// indented line.
void envvariable(zlmenvt *env, const char *name, bool list, char separator)
{
  char *value = nullptr;
  // The null initialisation matters here: when the lookup fails without storing a pointer, the
  // free still gets a defined value.
  if (sysenv_getenv(env->sys, name, &value) != 0 || !value) {
    sysenv_free(env->sys, __FILE__, __LINE__, value);
    return;
  }
  if (!list) {
    ZLM_echoenv(env, ZLM_STREAM_MSG, " %-25s: %s\n", name, value);
  } else {
    ZLM_echoenv(env, ZLM_STREAM_MSG, " %-25s:\n", name);
    ZLM_echoenv(env, ZLM_STREAM_MSG, "   ");
    // With ':' as separator, "/a:/b" prints "   /a" and "   /b" on two lines. An empty element, as
    // in "/a::/b", leaves a line of three blanks, and an empty value prints just that one blank
    // line under the heading.
    for (const char *c = value; *c; ++c) {
      if (*c == separator)
        ZLM_echoenv(env, ZLM_STREAM_MSG, "\n   ");
      else
        ZLM_echoenv(env, ZLM_STREAM_MSG, "%c", *c);
    }
    ZLM_echoenv(env, ZLM_STREAM_MSG, "\n");
  }
  sysenv_free(env->sys, __FILE__, __LINE__, value);
}

const char *sensename(const zlmtaskt *task)
{
  // Any sense other than maximize is shown as "minimize".
  return zolmalog_objsense(task) == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? "maximize" : "minimize";
}

// The largest of 0 and the norms; a norm that is not a number is passed over.
double largest(const double *norms, int32_t n)
{
  // Starting from 0 makes the result 0 when n is 0 or when every norm is not a number. An infinite
  // norm is not passed over and becomes the result.
  double m = 0.0;
  for (int32_t k = 0; k < n; ++k)
    if (!std::isnan(norms[k])) m = std::max(m, norms[k]);
  return m;
}

// Appends one fragment to a line that the caller has begun and must end with a newline. The value
// keeps one significant digit: 1.234e-9 under "con" gives "  con: 1e-09" padded to the field's
// width. A part the problem lacks adds nothing.
void violation(zlmtaskt *task, int32_t stream, bool present, const char *part, double value)
{
  if (present) ZLM_echotask(task, stream, "  %s: %-7.0e", part, value);
}

// Indexed directly by the solution type, so the order must follow the type values 0-2: interior,
// basic, integer.
const char *const kTitles[] = {"Interior-point solution summary\n", "Basic solution summary\n",
                               "Integer solution solution summary\n"};

}  // namespace

ZLMrescodee ZLM_echointro(ZLMenv_t env, ZLMint32t longver)
{
  // Takes the address of env and may replace the handle, so everything below must use env as it
  // stands after this call.
  if (const int32_t r = zolmaenv_resolveenv(&env)) return r;
  int32_t major = 0, minor = 0, revision = 0;
  ZLM_getversion(&major, &minor, &revision);
  // platform starts empty so that the "Platform:" line still prints, with nothing after the colon,
  // when the platform is not known.
  char state[ZLM_MAX_STR_LEN], date[ZLM_MAX_STR_LEN], platform[64] = "";
  ZLM_getbuildinfo(state, date);
  const sysenv_platform *record = nullptr;
  // record stays null until this call fills it in, so each use of it below is guarded by known.
  const bool known = sysenv_getplatforminfo(env->sys, &record);
  if (known) sysenv_platformname(record, platform);

  ZLM_echoenv(env, ZLM_STREAM_MSG, "\n");
  // An empty state drops the parentheses as well: state "x" gives "1.2.3(x)", no state gives
  // "1.2.3".
  if (state[0] != '\0')
    ZLM_echoenv(env, ZLM_STREAM_MSG, "%s Version %d.%d.%d(%s) (Build date: %s)\n", "ZOLMA", major,
                minor, revision, state, date);
  else
    ZLM_echoenv(env, ZLM_STREAM_MSG, "%s Version %d.%d.%d (Build date: %s)\n", "ZOLMA", major,
                minor, revision, date);
  ZLM_echoenv(env, ZLM_STREAM_MSG, "Made by the ZOLMA developers, https://www.zolma.org\n");
  ZLM_echoenv(env, ZLM_STREAM_MSG, "Platform: %s\n", platform);
  ZLM_echoenv(env, ZLM_STREAM_MSG, "\n");
  if (longver != 0) {
    ZLM_echoenv(env, ZLM_STREAM_MSG, "\nOperating system variables\n");
    envvariable(env, "ZOLMA_SYS_NUM_CORES", false, '\0');
    // The platform record supplies both the name of the path variable and the character that
    // splits its value, so the two always match.
    if (known) envvariable(env, record->pathvariable, true, record->separator);
  }
  // Flushed last, so that the optional variable list is covered along with the banner.
  zolmastrm_flushenv(env, ZLM_STREAM_MSG);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_readsummary(ZLMtask_t task, ZLMint32t whichstream)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (zolmatask_getint(task, ZLM_IPAR_LOG) <= 0) return ZLM_RES_OK;
  const int32_t c = whichstream;
  // The counts and the time come from the task's information items (iinf, liinf, dinf), not from
  // its dimension fields such as task->numcon, which the solution lines below consult.
  const int32_t *iinf = task->iinf;
  char type[ZLM_MAX_STR_LEN];
  ZLM_probtypetostr(task, iinf[ZLM_IINF_RD_PROTYPE], type);
  ZLM_echotask(task, c, "\nRead summary\n");
  ZLM_echotask(task, c, "  Type                     : %s\n", type);
  ZLM_echotask(task, c, "  Objective sense          : %s\n", sensename(task));
  ZLM_echotask(task, c, "  Scalar variables         : %-12d\n", iinf[ZLM_IINF_RD_NUMVAR]);
  ZLM_echotask(task, c, "  Matrix variables         : %-12d\n", iinf[ZLM_IINF_RD_NUMBARVAR]);
  ZLM_echotask(task, c, "  Scalar constraints       : %-12d\n", iinf[ZLM_IINF_RD_NUMCON]);
  // The counts held in liinf are printed with PRId64 and those in iinf with %d; each format must
  // match its array's element type, since the arguments are variadic.
  ZLM_echotask(task, c, "  Affine conic constraints : %-12" PRId64 "\n",
               task->liinf[ZLM_LIINF_RD_NUMACC]);
  ZLM_echotask(task, c, "  Disjunctive constraints  : %-12" PRId64 "\n",
               task->liinf[ZLM_LIINF_RD_NUMDJC]);
  ZLM_echotask(task, c, "  Cones                    : %-12d\n", iinf[ZLM_IINF_RD_NUMCONE]);
  ZLM_echotask(task, c, "  Integers                 : %-12d\n", iinf[ZLM_IINF_RD_NUMINTVAR]);
  ZLM_echotask(task, c, "  Time                     : %-8.1f\n",
               task->dinf[ZLM_DINF_READ_DATA_TIME]);
  ZLM_echotask(task, c, "\n");
  return ZLM_RES_OK;
}

void zolmaio_solutionlines(zlmtaskt *task, int32_t stream, int32_t whichsol, int32_t solsta,
                           const zolmalog_solinfo &info)
{
  const bool itr = whichsol == ZLM_SOL_ITR, bas = whichsol == ZLM_SOL_BAS;
  const bool itg = whichsol == ZLM_SOL_ITG;
  const bool acc = zolmalog_numacc(task) > 0;
  if (solsta != ZLM_SOL_STA_PRIM_INFEAS_CER && solsta != ZLM_SOL_STA_PRIM_ILLPOSED_CER) {
    // The line is put together from several calls and ended by the newline below, so nothing else
    // may be written to the stream in between. An objective of 12.5 with norms 0.5, 3 and 2 shows
    // "obj: 1.2500000000e+01" and "nrm: 3e+00".
    ZLM_echotask(task, stream, "  %-7s  obj: %-18.10e  nrm: %-7.0e  Viol.", "Primal.", info.pobj,
                 largest(info.pnorms, 3));
    violation(task, stream, task->numcon > 0, "con", info.pviolcon);
    violation(task, stream, task->numvar > 0, "var", info.pviolvar);
    violation(task, stream, task->numbarvar > 0, "barvar", info.pviolbarvar);
    violation(task, stream, task->numcone > 0, "cones", info.pviolcone);
    // Affine conic violations are left out for a basic solution; the disjunctive and integrality
    // ones that follow appear for the integer solution alone.
    violation(task, stream, acc && !bas, "acc", info.pviolacc);
    violation(task, stream, itg && zolmalog_numdjc(task) > 0, "djc", info.pvioldjc);
    violation(task, stream, itg && task->numintvar > 0, "itg", info.pviolitg);
    ZLM_echotask(task, stream, "\n");
  }
  // An integer solution gets no dual line whatever its status, so past this point only the
  // interior and basic types remain.
  if (itg || solsta == ZLM_SOL_STA_DUAL_INFEAS_CER || solsta == ZLM_SOL_STA_DUAL_ILLPOSED_CER)
    return;
  ZLM_echotask(task, stream, "  %-7s  obj: %-18.10e  nrm: %-7.0e  Viol.", "Dual.", info.dobj,
               largest(info.dnorms, 7));
  violation(task, stream, task->numcon > 0, "con", info.dviolcon);
  violation(task, stream, task->numvar > 0, "var", info.dviolvar);
  violation(task, stream, task->numbarvar > 0, "barvar", info.dviolbarvar);
  violation(task, stream, task->numcone > 0, "cones", info.dviolcone);
  violation(task, stream, acc && itr, "acc", info.dviolacc);
  ZLM_echotask(task, stream, "\n");
}

// A solution type outside 0-2 is refused with ZLM_RES_ERR_INVALID_WHICHSOL.
ZLMrescodee ZLM_onesolutionsummary(ZLMtask_t task, ZLMint32t whichstream, ZLMint32t whichsol)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // Must come before kTitles is indexed with whichsol. It also precedes the log test, so a bad
  // type is refused even when logging is off.
  if (const int32_t r = zolmasys_checksoltype(task, whichsol)) return r;
  // A solution that is not defined is no error: nothing is written and the call succeeds.
  if (zolmatask_getint(task, ZLM_IPAR_LOG) == 0 || !zolmalog_soldefined(task, whichsol))
    return ZLM_RES_OK;
  int32_t prosta = 0, solsta = 0;
  zolmalog_solstatus(task, whichsol, &prosta, &solsta);
  char proname[ZLM_MAX_STR_LEN], solname[ZLM_MAX_STR_LEN];
  ZLM_prostatostr(task, prosta, proname);
  ZLM_solstatostr(task, solsta, solname);
  ZLM_echotask(task, whichstream, "%s", kTitles[whichsol]);
  ZLM_echotask(task, whichstream, "  Problem status  : %-s\n", proname);
  ZLM_echotask(task, whichstream, "  Solution status : %-s\n", solname);
  zolmalog_solinfo info{};
  // Fetched after the title and status lines are out, so a failure here returns its code with
  // those three lines already written.
  if (const int32_t r = zolmalog_getsolinfo(task, whichsol, &info)) return r;
  zolmaio_solutionlines(task, whichstream, whichsol, solsta, info);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_solutionsummary(ZLMtask_t task, ZLMint32t whichstream)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (zolmatask_getint(task, ZLM_IPAR_LOG) == 0) return ZLM_RES_OK;
  int32_t result = ZLM_RES_OK;
  for (int32_t s : {ZLM_SOL_ITR, ZLM_SOL_BAS, ZLM_SOL_ITG}) {
    // ZLM_onesolutionsummary makes the same test, but checking here also keeps the blank separator
    // line from appearing for a solution that is not there.
    if (!zolmalog_soldefined(task, s)) continue;
    ZLM_echotask(task, whichstream, "\n");
    // The first failure is kept as the result and no later solution is summarised after it.
    if (result == ZLM_RES_OK) result = ZLM_onesolutionsummary(task, whichstream, s);
  }
  return result;
}
