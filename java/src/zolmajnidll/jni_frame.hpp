/*
 * jni_frame.hpp: the call frame shared by the natives of zolmajava12_0.
 *
 * A Java Task or Env holds the address of a jni_taskhandle or jni_envhandle.
 * Every thin native converts its Java arguments into the C parameters of one
 * ZLM_ function (in parameter order), calls it, releases what it took from
 * the Java virtual machine (read arrays without copy-back, written arrays
 * with copy-back, on both paths) and turns a non-zero response code into a
 * thrown com.zolma.zolma.Warning or com.zolma.zolma.Error. The conversion of
 * each argument follows from the pair (Java type, C parameter type).
 */
#ifndef ZOLMAJNI_JNI_FRAME_HPP
#define ZOLMAJNI_JNI_FRAME_HPP

#include <jni.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <type_traits>
#include <utility>

#include "zolma.h"

struct jni_taskhandle {
  ZLMtask_t task;
  int32_t pid;
  jobject jobj;
  JNIEnv *jenv;
};

struct jni_envhandle {
  ZLMenv_t env;
  int32_t pid;
  JNIEnv *jenv;
  jobject jobj;
};

namespace zolmajni {

constexpr int kErrTextLen = 1024;

/* Throws Warning or Error for a non-zero code (by the code's response class);
 * does nothing while another Java exception is pending or for code 0. */
void jni_throw_response(JNIEnv *env, ZLMrescodee code, const char *text);

/* Reads the task's last error text into buf (1024 bytes); the text is empty
 * when the last recorded code is not code. */
void last_error_text(ZLMtask_t task, ZLMrescodee code, char *buf);

int32_t current_pid();

/* The call in progress on a record, as callbacks see it. */
struct CallState {
  int32_t pid;
  JNIEnv *jenv;
  jobject jobj;
};

/* Marks a call in progress on the record; returns the state that leave()
 * restores, so that a call made from a callback hands the record back to the
 * call around it. */
template <class H>
CallState enter(H *h, JNIEnv *env, jobject obj)
{
  CallState prev{h->pid, h->jenv, h->jobj};
  h->pid = current_pid();
  h->jenv = env;
  h->jobj = obj;
  return prev;
}

template <class H>
void leave(H *h, const CallState &prev = CallState{0, nullptr, nullptr})
{
  h->pid = prev.pid;
  h->jenv = prev.jenv;
  h->jobj = prev.jobj;
}

/* Marks a call in progress on an Env record for its callbacks. Calls on one
 * environment may run at once from several threads: only the first takes the
 * record, and the others run without relaying stream text, so that no call
 * leaves the state of another thread's call behind. */
class EnvCall {
public:
  EnvCall(jni_envhandle *h, JNIEnv *env, jobject obj)
  {
    int32_t none = 0;
    if (!std::atomic_ref<int32_t>(h->pid).compare_exchange_strong(none, current_pid())) return;
    h_ = h;
    h->jenv = env;
    h->jobj = obj;
  }
  ~EnvCall()
  {
    if (!h_) return;
    h_->jenv = nullptr;
    h_->jobj = nullptr;
    std::atomic_ref<int32_t>(h_->pid).store(0);
  }
  EnvCall(const EnvCall &) = delete;
  EnvCall &operator=(const EnvCall &) = delete;

private:
  jni_envhandle *h_ = nullptr;
};

// ---- Checks before a call --------------------------------------------------
// Each returns false with a Java exception thrown; the native then returns
// without calling the library.

/* Holds the record behind a Task handle for one native call: only handles
 * made by this library and not yet disposed are taken, and a call on a task
 * waits for the calls of other threads on the same task to end (calls made
 * from a callback of the same thread go on at once). A record disposed while
 * calls hold it is freed when the last of them ends. Empty (task() null) for
 * a handle that is unknown or gone. */
struct TaskUse;
class TaskGuard {
public:
  explicit TaskGuard(jlong handle);
  ~TaskGuard();
  TaskGuard(const TaskGuard &) = delete;
  TaskGuard &operator=(const TaskGuard &) = delete;
  jni_taskhandle *handle() const { return h_; }
  ZLMtask_t task() const { return h_ ? h_->task : nullptr; }

private:
  void release();
  jni_taskhandle *h_ = nullptr;
  TaskUse *u_ = nullptr;
};

/* Whether the record was disposed (by a callback of the call that holds it). */
bool task_disposed(const jni_taskhandle *h);

/* The length of a Java array; 0 for null. */
inline int64_t jlen(JNIEnv *env, jarray a) { return a ? env->GetArrayLength(a) : 0; }

/* Throws IllegalArgumentException for a range position below 0. */
void invalid_position(JNIEnv *env, const char *name);

/* The element k of an int[] or long[] (both hold positions and counts). */
inline int64_t jelement(JNIEnv *env, jintArray a, jsize k) {
  jint v = 0;
  env->GetIntArrayRegion(a, k, 1, &v);
  return v;
}
inline int64_t jelement(JNIEnv *env, jlongArray a, jsize k) {
  jlong v = 0;
  env->GetLongArrayRegion(a, k, 1, &v);
  return v;
}

/* a + b for b >= 0, held at the largest int64_t instead of wrapping. */
inline int64_t sat_add(int64_t a, int64_t b) { return b > INT64_MAX - a ? INT64_MAX : a + b; }

/* The sum of the positive ones among the first n elements (all of them for
 * n < 0) of an int[] or long[]: the elements that the call may read through
 * those counts (a negative count does not make up for another); 0 for null. */
template <class A> int64_t jsum(JNIEnv *env, A a, int64_t n) {
  const int64_t len = jlen(env, a);
  if (n < 0 || n > len) n = len;
  int64_t s = 0;
  for (jsize k = 0; k < n && !env->ExceptionCheck(); ++k)
    s = sat_add(s, std::max<int64_t>(jelement(env, a, k), 0));
  return s;
}

/* The largest end among the ranges b[k]..e[k] (spans: b[k] and e[k]
 * elements from it) for k < n that hold elements: the count of elements
 * that the call reads through those ranges. A range that starts before 0
 * raises IllegalArgumentException (the check that uses the count then
 * fails). */
template <class B, class E> int64_t jends(JNIEnv *env, const char *name, B b, E e, int64_t n, bool spans) {
  n = std::min({n, jlen(env, b), jlen(env, e)});
  int64_t top = 0;
  for (jsize k = 0; k < n && !env->ExceptionCheck(); ++k) {
    const int64_t lo = jelement(env, b, k), len = jelement(env, e, k);
    const int64_t hi = !spans ? len : len <= 0 ? lo : lo < 0 ? lo + len : sat_add(lo, len);
    if (hi <= lo) continue;
    if (lo < 0) {
      invalid_position(env, name);
      return 0;
    }
    top = std::max(top, hi);
  }
  return top;
}

/* The sum of the positive m[p] over the positions p of the ranges
 * b[k]..e[k] for k < n: the elements that the call reads through m's
 * counts. */
template <class B, class E, class M> int64_t jvisited(JNIEnv *env, B b, E e, M m, int64_t n) {
  n = std::min({n, jlen(env, b), jlen(env, e)});
  const int64_t mlen = jlen(env, m);
  int64_t total = 0;
  for (jsize k = 0; k < n && !env->ExceptionCheck(); ++k)
    for (int64_t p = std::max<int64_t>(jelement(env, b, k), 0); p < jelement(env, e, k) && p < mlen; ++p)
      total = sat_add(total, std::max<int64_t>(jelement(env, m, static_cast<jsize>(p)), 0));
  return total;
}

/* An array argument against the element count that the call reads or
 * writes: null is allowed when the function accepts no array or needs no
 * element (NullPointerException otherwise), a shorter array raises
 * IndexOutOfBoundsException. */
bool length_ok(JNIEnv *env, const char *name, jarray a, int64_t need, bool nullable);

/* An enumeration value from the caller against its enumeration's values;
 * another value is refused with `code`. */
bool enum_ok(JNIEnv *env, const char *name, const char *type, jint value, jint lo, jint hi, ZLMrescodee code);
/* The same for the first `count` elements of an input array (all of them
 * when count is negative). */
bool enum_array_ok(JNIEnv *env, const char *name, const char *type, jintArray a, jint lo, jint hi,
                   int64_t count);

/* The `K`-th output of a library count function called with the task and
 * the given inputs (its remaining parameters are outputs); 0 when the call
 * fails, and the call that follows then reports the failure itself. */
template <class Params, size_t N, class Outs> struct CountCall;
template <class Params, size_t N, size_t... O> struct CountCall<Params, N, std::index_sequence<O...>> {
  using Outputs = std::tuple<std::remove_pointer_t<std::tuple_element_t<N + O, Params>>...>;
  template <class Fn, class Inputs, size_t... I>
  static ZLMrescodee call(Fn fn, ZLMtask_t task, const Inputs &in, Outputs &out, std::index_sequence<I...>) {
    return fn(task, static_cast<std::tuple_element_t<I, Params>>(std::get<I>(in))..., &std::get<O>(out)...);
  }
};

template <size_t K, class... P, class... A>
int64_t count_of(ZLMtask_t task, ZLMrescodee (*fn)(ZLMtask_t, P...), A... in) {
  constexpr size_t N = sizeof...(A);
  using Call = CountCall<std::tuple<P...>, N, std::make_index_sequence<sizeof...(P) - N>>;
  typename Call::Outputs out{};
  if (Call::call(fn, task, std::make_tuple(in...), out, std::make_index_sequence<N>{}) != 0) return 0;
  return static_cast<int64_t>(std::get<K>(out));
}

/* Allocates and registers the record behind a new task; null when out of
 * memory. */
jni_taskhandle *new_task_handle(ZLMtask_t task);

/* Disposes of a registered record: it is taken out of the register at once,
 * and the task is deleted and the record freed once no call holds it. Does
 * nothing for a handle that is unknown or gone. */
void dispose_task_handle(jlong handle);

// ---- Argument conversions -------------------------------------------------
// Conv<J, C> takes the Java argument J for the C parameter C: get() gives
// the C value, release(env, ok) hands back what was taken and returns a
// response code of its own (0 unless the conversion itself failed).

template <class J, class C, class Enable = void> struct Conv;

// Scalars: int (widened with its sign where the C type is 64-bit), long,
// double; a Java boolean becomes 0 or 1.
template <class J, class C>
struct Conv<J, C, std::enable_if_t<std::is_arithmetic_v<J> && !std::is_pointer_v<C>>> {
  C value;
  Conv(JNIEnv *, J v) : value(std::is_same_v<J, jboolean> ? C(v ? 1 : 0) : static_cast<C>(v)) {}
  C get() const { return value; }
  ZLMrescodee release(JNIEnv *, bool) { return 0; }
};

// Input text: modified UTF-8 characters; null stays null.
template <> struct Conv<jstring, const char *> {
  jstring str;
  const char *chars;
  Conv(JNIEnv *env, jstring s) : str(s), chars(s ? env->GetStringUTFChars(s, nullptr) : nullptr) {}
  const char *get() const { return chars; }
  ZLMrescodee release(JNIEnv *env, bool) {
    if (chars) env->ReleaseStringUTFChars(str, chars);
    return 0;
  }
};

// Primitive arrays: the elements are lent to the C function; a C pointer to
// const marks an input (released with JNI_ABORT), any other pointer an
// output or in/out array (copied back).
template <class J> struct ArrayOps;
template <> struct ArrayOps<jintArray> {
  using E = jint;
  static E *get(JNIEnv *e, jintArray a) { return e->GetIntArrayElements(a, nullptr); }
  static void rel(JNIEnv *e, jintArray a, E *p, jint m) { e->ReleaseIntArrayElements(a, p, m); }
};
template <> struct ArrayOps<jlongArray> {
  using E = jlong;
  static E *get(JNIEnv *e, jlongArray a) { return e->GetLongArrayElements(a, nullptr); }
  static void rel(JNIEnv *e, jlongArray a, E *p, jint m) { e->ReleaseLongArrayElements(a, p, m); }
};
template <> struct ArrayOps<jdoubleArray> {
  using E = jdouble;
  static E *get(JNIEnv *e, jdoubleArray a) { return e->GetDoubleArrayElements(a, nullptr); }
  static void rel(JNIEnv *e, jdoubleArray a, E *p, jint m) { e->ReleaseDoubleArrayElements(a, p, m); }
};
template <> struct ArrayOps<jbyteArray> {
  using E = jbyte;
  static E *get(JNIEnv *e, jbyteArray a) { return e->GetByteArrayElements(a, nullptr); }
  static void rel(JNIEnv *e, jbyteArray a, E *p, jint m) { e->ReleaseByteArrayElements(a, p, m); }
};

template <class J, class C>
struct Conv<J, C,
            std::enable_if_t<std::is_pointer_v<C> && !std::is_same_v<C, ZLMtask_t *> &&
                             !std::is_same_v<J, jbooleanArray> && !std::is_same_v<J, jobjectArray> &&
                             !std::is_same_v<J, jstring>>> {
  using E = typename ArrayOps<J>::E;
  using T = std::remove_pointer_t<C>;
  static_assert(sizeof(std::remove_cv_t<T>) == sizeof(E), "Java array of another element size");
  J array;
  E *elems;
  Conv(JNIEnv *env, J a) : array(a), elems(a ? ArrayOps<J>::get(env, a) : nullptr) {}
  C get() const { return reinterpret_cast<C>(elems); }
  ZLMrescodee release(JNIEnv *env, bool) {
    if (elems) ArrayOps<J>::rel(env, array, elems, std::is_const_v<T> ? JNI_ABORT : 0);
    return 0;
  }
};

// Boolean output: received into a 32-bit local and stored into element 0 of
// the boolean[] on success only.
template <> struct Conv<jbooleanArray, ZLMbooleant *> {
  jbooleanArray array;
  ZLMbooleant value = 0;
  Conv(JNIEnv *, jbooleanArray a) : array(a) {}
  ZLMbooleant *get() { return &value; }
  ZLMrescodee release(JNIEnv *env, bool ok) {
    if (!array) return 0;
    jboolean *e = env->GetBooleanArrayElements(array, nullptr);
    if (!e) return 0;
    if (ok && env->GetArrayLength(array) > 0) e[0] = static_cast<jboolean>(value);
    env->ReleaseBooleanArrayElements(array, e, 0);
    return 0;
  }
};

// List of texts (String[]): null or empty gives a null list.
template <> struct Conv<jobjectArray, const char *const *> {
  jobjectArray array;
  jsize n = 0;
  const char **list = nullptr;
  Conv(JNIEnv *env, jobjectArray a) : array(a) {
    if (!a || (n = env->GetArrayLength(a)) == 0) return;
    list = static_cast<const char **>(std::calloc(static_cast<size_t>(n), sizeof(char *)));
    if (!list) return;
    for (jsize i = 0; i < n; ++i) {
      auto s = static_cast<jstring>(env->GetObjectArrayElement(a, i));
      list[i] = s ? env->GetStringUTFChars(s, nullptr) : nullptr;
    }
  }
  const char *const *get() const { return list; }
  ZLMrescodee release(JNIEnv *env, bool) {
    if (!list) return 0;
    for (jsize i = 0; i < n; ++i) {
      auto s = static_cast<jstring>(env->GetObjectArrayElement(array, i));
      if (s && list[i]) env->ReleaseStringUTFChars(s, list[i]);
    }
    std::free(list);
    return 0;
  }
};
// A derived task (dual, fixed, infeasible subproblem): on success the new
// task goes into a fresh jni_taskhandle whose address lands in element 0.
template <> struct Conv<jlongArray, ZLMtask_t *> {
  jlongArray array;
  ZLMtask_t task = nullptr;
  Conv(JNIEnv *, jlongArray a) : array(a) {}
  ZLMtask_t *get() { return &task; }
  ZLMrescodee release(JNIEnv *env, bool ok) {
    if (!ok) return 0;
    jni_taskhandle *nh = new_task_handle(task);
    if (!nh) {
      ZLM_deletetask(&task);
      return ZLM_RES_ERR_SPACE;
    }
    jlong v = static_cast<jlong>(reinterpret_cast<intptr_t>(nh));
    env->SetLongArrayRegion(array, 0, 1, &v);
    return 0;
  }
};

template <class Fn> struct FnArgs;
template <class R, class First, class... Args> struct FnArgs<R (*)(First, Args...)> {
  using Tuple = std::tuple<Args...>;
};

/* Converts jargs for fn's parameters after the first, calls fn(first, ...),
 * releases everything in parameter order and returns the response code. */
template <class Fn, class First, class... JArgs>
ZLMrescodee convert_and_call(JNIEnv *env, Fn fn, First first, JArgs... jargs) {
  using CArgs = typename FnArgs<Fn>::Tuple;
  static_assert(std::tuple_size_v<CArgs> == sizeof...(JArgs), "one Java argument per C parameter");
  return [&]<size_t... I>(std::index_sequence<I...>) {
    std::tuple<Conv<JArgs, std::tuple_element_t<I, CArgs>>...> convs{
        Conv<JArgs, std::tuple_element_t<I, CArgs>>(env, jargs)...};
    ZLMrescodee r = fn(first, std::get<I>(convs).get()...);
    ZLMrescodee own = 0;
    auto release = [&](auto &c) {
      ZLMrescodee x = c.release(env, r == 0);
      if (own == 0) own = x;
    };
    (void)release;
    (release(std::get<I>(convs)), ...);
    return r != 0 ? r : own;
  }(std::index_sequence_for<JArgs...>{});
}

/* The frame of a Task native about its one library call. */
template <class Fn, class... JArgs>
void task_call(JNIEnv *env, jobject obj, jlong handle, Fn fn, JArgs... jargs) {
  TaskGuard guard(handle);
  jni_taskhandle *h = guard.handle();
  // A Task whose handle is gone (creation failed or disposed) has no task.
  if (!h) return jni_throw_response(env, ZLM_RES_ERR_NULL_TASK, nullptr);
  ZLMtask_t task = h->task;
  const CallState prev = enter(h, env, obj);
  ZLMrescodee r = convert_and_call(env, fn, task, jargs...);
  if (r != 0) {
    char text[kErrTextLen];
    last_error_text(task, r, text);
    jni_throw_response(env, r, text);
  }
  leave(h, prev);
}

/* The frame of an Env native: the same, with no error text. */
template <class Fn, class... JArgs>
void env_call(JNIEnv *env, jobject obj, jlong handle, Fn fn, JArgs... jargs) {
  auto *h = reinterpret_cast<jni_envhandle *>(static_cast<intptr_t>(handle));
  if (!h) return jni_throw_response(env, ZLM_RES_ERR_NULL_ENV, nullptr);
  EnvCall call(h, env, obj);
  ZLMrescodee r = convert_and_call(env, fn, h->env, jargs...);
  if (r != 0) jni_throw_response(env, r, nullptr);
}

}  // namespace zolmajni

#endif
