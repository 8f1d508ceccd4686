// Atomic counter arrays over storage of the system environment.
#include "cpub/sysatomic.h"

namespace {

int32_t g_flag;

}  // namespace

sysatomict *sysatomic_create(sysenvt *env, int32_t n)
{
  sysatomict *array = SYSENV_CALLOC(env, 1, sysatomict);
  if (!array) return nullptr;
  array->env = env;
  array->n = n;
  size_t words = n > 0 ? static_cast<size_t>(n) + 1 : 1;
  array->storage = sysenv_allocalign(env, __FILE__, __LINE__, words * sizeof(int32_t), 4);
  if (!array->storage) {
    SYSENV_FREE(env, array);
    return nullptr;
  }
  SYSENV_ASSERT(env, reinterpret_cast<uintptr_t>(array->storage) % 4 == 0);
  array->counters = static_cast<int32_t *>(array->storage);
  for (int32_t i = 0; i < n; ++i) array->counters[i] = 0;
  return array;
}

void sysatomic_destroy(sysatomict **array)
{
  if (!array || !*array) return;
  sysenvt *env = (*array)->env;
  sysenv_freealign(env, __FILE__, __LINE__, (*array)->storage);
  SYSENV_FREE(env, *array);
  *array = nullptr;
}

void sysatomic_setrange(sysatomict *array, int32_t start, int32_t end, const int32_t *values)
{
  for (int32_t i = start; i < end; ++i) array->counters[i] = values[i];
}

int32_t sysatomic_decrement(sysatomict *array, int32_t i)
{
  return __atomic_sub_fetch(&array->counters[i], 1, __ATOMIC_SEQ_CST);
}

int32_t sysatomic_getflag()
{
  __atomic_thread_fence(__ATOMIC_SEQ_CST);
  return __atomic_load_n(&g_flag, __ATOMIC_RELAXED);
}
