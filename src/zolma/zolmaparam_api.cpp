// The exported parameter functions of a task: after the task guard each
// is the operation of the task's parameter record (zolmaparam.h), whose
// failures reach the reporters of their codes through the record's hook.
#include "zolma.h"
#include "zolma/zolmatask.h"

// Gives each exported parameter call the same two steps: the handle goes to zolmadat_checktask,
// and a nonzero result goes straight back to the caller; otherwise the arguments pass on to the
// matching operation on the record at task->param, whose result becomes the response code.
// Indices, names and limits are not examined at this level. A rejected handle leaves the caller's
// outputs as they were, apart from the two allocating getters, which clear theirs before the
// guard. The calls keep no state of their own; a value set by one is seen by the next through the
// task's record.
ZLMrescodee ZLM_resetparameters(ZLMtask_t task)
{
  // The guard has to come first because the next line forms an address inside the task; any result
  // but 0 ends the call before the record is touched.
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_reset(&task->param);
}

// The two forms that hand out an allocated copy set it to null first, also
// for a null task.
ZLMrescodee ZLM_getstrparamal(ZLMtask_t task, ZLMint32t param, ZLMint32t numaddchr, char **value)
{
  // Clearing comes before the guard, so a caller who tests the pointer without looking at the
  // response code finds null after a rejected handle too. A null value is skipped here and passed
  // on as it is.
  if (value) *value = nullptr;
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_getstrparamal(&task->param, param, numaddchr, value);
}

ZLMrescodee ZLM_getnastrparamal(ZLMtask_t task, const char *paramname, ZLMint32t numaddchr,
                                char **value)
{
  if (value) *value = nullptr;
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // On success the caller owns the copy. numaddchr travels on as the extra argument of the
  // record's operation, just as in the form that takes an index.
  return zolmaparam_getnastrparamal(&task->param, paramname, numaddchr, value);
}

ZLMrescodee ZLM_getdouparam(ZLMtask_t task, ZLMint32t param, ZLMrealt *parvalue)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_getdouparam(&task->param, param, parvalue);
}

ZLMrescodee ZLM_getintparam(ZLMtask_t task, ZLMint32t param, ZLMint32t *parvalue)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_getintparam(&task->param, param, parvalue);
}

ZLMrescodee ZLM_getlintparam(ZLMtask_t task, ZLMint32t param, ZLMint64t *parvalue)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_getlintparam(&task->param, param, parvalue);
}

ZLMrescodee ZLM_putdouparam(ZLMtask_t task, ZLMint32t param, ZLMrealt parvalue)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_putdouparam(&task->param, param, parvalue);
}

ZLMrescodee ZLM_putintparam(ZLMtask_t task, ZLMint32t param, ZLMint32t parvalue)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_putintparam(&task->param, param, parvalue);
}

ZLMrescodee ZLM_putlintparam(ZLMtask_t task, ZLMint32t param, ZLMint64t parvalue)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_putlintparam(&task->param, param, parvalue);
}

ZLMrescodee ZLM_putstrparam(ZLMtask_t task, ZLMint32t param, const char *parvalue)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_putstrparam(&task->param, param, parvalue);
}

ZLMrescodee ZLM_resetdouparam(ZLMtask_t task, ZLMint32t param)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_resetdouparam(&task->param, param);
}

ZLMrescodee ZLM_resetintparam(ZLMtask_t task, ZLMint32t param)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_resetintparam(&task->param, param);
}

ZLMrescodee ZLM_resetstrparam(ZLMtask_t task, ZLMint32t param)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_resetstrparam(&task->param, param);
}

ZLMrescodee ZLM_getstrparamlen(ZLMtask_t task, ZLMint32t param, ZLMint32t *len)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_getstrparamlen(&task->param, param, len);
}

ZLMrescodee ZLM_getstrparam(ZLMtask_t task, ZLMint32t param, ZLMint32t maxlen, ZLMint32t *len, char *parvalue)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_getstrparam(&task->param, param, maxlen, len, parvalue);
}

ZLMrescodee ZLM_isdouparname(ZLMtask_t task, const char *parname, ZLMint32t *param)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_isdouparname(&task->param, parname, param);
}

ZLMrescodee ZLM_isintparname(ZLMtask_t task, const char *parname, ZLMint32t *param)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_isintparname(&task->param, parname, param);
}

ZLMrescodee ZLM_isstrparname(ZLMtask_t task, const char *parname, ZLMint32t *param)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_isstrparname(&task->param, parname, param);
}

ZLMrescodee ZLM_getnadouparam(ZLMtask_t task, const char *paramname, ZLMrealt *parvalue)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_getnadouparam(&task->param, paramname, parvalue);
}

ZLMrescodee ZLM_getnaintparam(ZLMtask_t task, const char *paramname, ZLMint32t *parvalue)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_getnaintparam(&task->param, paramname, parvalue);
}

ZLMrescodee ZLM_getnastrparam(ZLMtask_t task, const char *paramname, ZLMint32t sizeparamname, ZLMint32t *len, char *parvalue)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // Despite its name, sizeparamname does not describe paramname: it lands in the size argument in
  // front of len and the buffer, so it tells the room at parvalue. ZLM_getstrparam calls the same
  // quantity maxlen.
  return zolmaparam_getnastrparam(&task->param, paramname, sizeparamname, len, parvalue);
}

ZLMrescodee ZLM_putnadouparam(ZLMtask_t task, const char *paramname, ZLMrealt parvalue)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_putnadouparam(&task->param, paramname, parvalue);
}

ZLMrescodee ZLM_putnaintparam(ZLMtask_t task, const char *paramname, ZLMint32t parvalue)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_putnaintparam(&task->param, paramname, parvalue);
}

ZLMrescodee ZLM_putnastrparam(ZLMtask_t task, const char *paramname, const char *parvalue)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_putnastrparam(&task->param, paramname, parvalue);
}

ZLMrescodee ZLM_putparam(ZLMtask_t task, const char *parname, const char *parvalue)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_putparam(&task->param, parname, parvalue);
}

// Code 0 does not mean that the name was found: the search itself always returns 0, so only the
// guard can make this call nonzero. Callers tell a miss by partype 0; the index is then 24, one
// past the last string parameter, and must not be used to read a value.
ZLMrescodee ZLM_whichparam(ZLMtask_t task, const char *parname, ZLMint32t *partype, ZLMint32t *param)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_whichparam(&task->param, parname, partype, param);
}

ZLMrescodee ZLM_getparammax(ZLMtask_t task, ZLMint32t partype, ZLMint32t *parammax)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_getparammax(&task->param, partype, parammax);
}

ZLMrescodee ZLM_getnumparam(ZLMtask_t task, ZLMint32t partype, ZLMint32t *numparam)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaparam_getnumparam(&task->param, partype, numparam);
}

ZLMrescodee ZLM_getparamname(ZLMtask_t task, ZLMint32t partype, ZLMint32t param, char *parname)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // No buffer size is passed along, so parname must have room for the longest result: 48
  // characters and the terminator, which makes 49 bytes.
  return zolmaparam_getparamname(&task->param, partype, param, parname);
}
