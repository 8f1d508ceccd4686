/*
 * jni_frame.cpp: the hand-written natives of zolmajava12_0 and the relay of
 * the library's callbacks into Java.
 *
 * Handles: createEnv/deleteEnv, p_createTask/p_cloneTask/p_deleteTask make
 * and free the records behind Java Env and Task objects. Callbacks (stream
 * text, progress with information items and new integer solutions, blocks
 * of a data stream) reach Java only while a native call on the same record
 * is in progress in this process, through that call's JNI environment and
 * Java object. Failed library calls become thrown Warning or Error objects.
 */
#include "jni_frame.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace zolmajni {

namespace {
constexpr const char *kSourceFile = "java/src/zolmajnidll";
// Lengths of the three information arrays. The library passes them to the progress callback as
// bare pointers, so these counts are the limit on what fill_array_field may read from them.
constexpr int kNumDouInf = 134;
constexpr int kNumIntInf = 138;
constexpr int kNumLintInf = 28;
}  // namespace

// The id of the calling thread: callbacks reach Java only on the thread of
// the call in progress (not on a worker thread of the library, nor in a
// forked process), whose JNI environment is the one recorded.
int32_t current_pid() { return static_cast<int32_t>(syscall(SYS_gettid)); }

// Leaves a Java exception pending that carries the code and the text. It does nothing for code 0
// or when an exception is already pending, so the first failure is the one Java sees. Throwing
// through JNI does not unwind C++: the caller goes on running and has to return by itself.
void jni_throw_response(JNIEnv *env, ZLMrescodee code, const char *text) {
  if (env->ExceptionCheck() || code == 0) return;
  jstring msg = nullptr;
  if (text) {
    msg = env->NewStringUTF(text);
    if (env->ExceptionCheck()) return;
  }
  // The starting value makes a code an Error if the class lookup writes nothing. Classes 1 and 2
  // become a Warning, 3 and 4 an Error, and for another class the function returns without
  // throwing.
  ZLMint32t cls = 4;
  ZLM_getresponseclass(code, &cls);
  const char *name;
  if (cls == 1 || cls == 2)
    name = "com/zolma/zolma/Warning";
  else if (cls == 3 || cls == 4)
    name = "com/zolma/zolma/Error";
  else
    return;
  jclass c = env->FindClass(name);
  if (env->ExceptionCheck() || !c) return;
  jmethodID init = env->GetMethodID(c, "<init>", "(ILjava/lang/String;)V");
  if (env->ExceptionCheck() || !init) return;
  auto ex = static_cast<jthrowable>(env->NewObject(c, init, static_cast<jint>(code), msg));
  if (env->ExceptionCheck() || !ex) return;
  env->Throw(ex);
}

namespace {
void throw_java(JNIEnv *env, const char *cls, const char *text) {
  if (env->ExceptionCheck()) return;
  jclass c = env->FindClass(cls);
  // If the class is not found, FindClass has already left its own exception pending, so Java still
  // sees a failure.
  if (c) env->ThrowNew(c, text);
}
}  // namespace

void invalid_position(JNIEnv *env, const char *name) {
  char text[256];
  std::snprintf(text, sizeof text, "Invalid position in argument %s", name);
  throw_java(env, "java/lang/IllegalArgumentException", text);
}

// Returns false just when a Java exception is pending, which lets callers chain several checks
// with || and then simply return. With need 3, an array of 2 elements throws
// IndexOutOfBoundsException and one of 3 or more passes. A null array passes if nothing is needed
// or nullable is set.
bool length_ok(JNIEnv *env, const char *name, jarray a, int64_t need, bool nullable) {
  if (env->ExceptionCheck()) return false;
  char text[256];
  if (!a) {
    if (need <= 0 || nullable) return true;
    std::snprintf(text, sizeof text, "Argument %s is null; the call needs %lld elements", name,
                  static_cast<long long>(need));
    throw_java(env, "java/lang/NullPointerException", text);
    return false;
  }
  const int64_t len = env->GetArrayLength(a);
  if (len >= need) return true;
  std::snprintf(text, sizeof text, "Array is too short in argument %s: %lld elements, the call needs %lld", name,
                static_cast<long long>(len), static_cast<long long>(need));
  throw_java(env, "java/lang/IndexOutOfBoundsException", text);
  return false;
}

namespace {
// Goes through jni_throw_response, so the class of the code decides whether Java gets a Warning or
// an Error. Both bounds named in the text belong to the accepted range.
void refuse_enum(JNIEnv *env, const char *name, const char *type, jint value, jint lo, jint hi,
                 ZLMrescodee code = ZLM_RES_ERR_IN_ARGUMENT) {
  char text[256];
  std::snprintf(text, sizeof text, "Argument %s: %d is not a value of %s (%d to %d)", name, static_cast<int>(value),
                type, static_cast<int>(lo), static_cast<int>(hi));
  jni_throw_response(env, code, text);
}
}  // namespace

bool enum_ok(JNIEnv *env, const char *name, const char *type, jint value, jint lo, jint hi, ZLMrescodee code) {
  if (env->ExceptionCheck()) return false;
  if (value >= lo && value <= hi) return true;
  refuse_enum(env, name, type, value, lo, hi, code);
  return false;
}

// Checks the first count entries, or the whole array when count is negative; a count beyond the
// length is cut to the length. A null array passes, as its presence is not judged here. The first
// entry out of range is reported and ends the scan.
bool enum_array_ok(JNIEnv *env, const char *name, const char *type, jintArray a, jint lo, jint hi,
                   int64_t count) {
  if (env->ExceptionCheck()) return false;
  if (!a) return true;
  int64_t n = env->GetArrayLength(a);
  if (count >= 0 && count < n) n = count;
  // Copying through a fixed buffer leaves nothing to release on the early returns. An array of
  // 1200 entries is checked in parts of 512, 512 and 176.
  jint buf[512];
  for (int64_t at = 0; at < n;) {
    const jsize k = static_cast<jsize>(std::min<int64_t>(n - at, 512));
    env->GetIntArrayRegion(a, static_cast<jsize>(at), k, buf);
    if (env->ExceptionCheck()) return false;
    for (jsize i = 0; i < k; ++i) {
      if (buf[i] < lo || buf[i] > hi) {
        refuse_enum(env, name, type, buf[i], lo, hi);
        return false;
      }
    }
    at += k;
  }
  return true;
}

// buf must hold kErrTextLen bytes and holds a terminated string on return. The task's last error
// may stem from an earlier call, so its text is kept only if its code equals the one being
// reported; otherwise the text is empty.
void last_error_text(ZLMtask_t task, ZLMrescodee code, char *buf) {
  buf[0] = 0;
  ZLMrescodee last = 0;
  ZLMint32t len = 0;
  ZLM_getlasterror(task, &last, kErrTextLen, &len, buf);
  buf[kErrTextLen - 1] = 0;
  if (last != code) buf[0] = 0;
}

/* The use of a registered task record: the lock that one thread's calls
 * hold, the calls that hold or wait for it, and whether it was disposed.
 * holders and disposed change under register_lock. */
struct TaskUse {
  // Recursive because a Java callback runs on the thread of the native call that triggered it and
  // may call another native on the same task. A plain mutex would make that thread wait for
  // itself.
  std::recursive_mutex lock;
  // Counts waiting calls as well as the one inside, so that the record outlives a call that is
  // still queued for the lock.
  int holders = 0;
  bool disposed = false;
};

namespace {

/* The register of live task records, by address. */
std::mutex register_lock;
// Made with new on first use and not destroyed at process exit, so a call arriving during shutdown
// does not meet a destroyed map.
std::unordered_map<const jni_taskhandle *, TaskUse *> *live_tasks = nullptr;

// The caller must hold register_lock. The handle serves only as a key to compare, without being
// dereferenced, so a stale address from Java yields null instead of a read of freed memory.
TaskUse *use_of(const jni_taskhandle *h)
{
  if (!live_tasks || !h) return nullptr;
  auto it = live_tasks->find(h);
  return it == live_tasks->end() ? nullptr : it->second;
}

/* Deletes the task and frees the record and its use. */
void free_task_record(jni_taskhandle *h, TaskUse *u)
{
  // By now the record must be out of the register, with no holders and its lock released: deleting
  // u destroys the mutex.
  ZLM_checkmemtask(h->task, kSourceFile, __LINE__);
  if (h->task) ZLM_deletetask(&h->task);
  std::free(h);
  delete u;
}

}  // namespace

// The record starts zeroed, so call_in_progress is false for it until a native call enters. On
// failure the result is null, nothing is left registered, and the task still belongs to the
// caller.
jni_taskhandle *new_task_handle(ZLMtask_t task) {
  auto *h = static_cast<jni_taskhandle *>(std::calloc(1, sizeof(jni_taskhandle)));
  if (!h) return nullptr;
  h->task = task;
  auto *u = new (std::nothrow) TaskUse;
  bool ok = u != nullptr;
  if (ok) {
    std::lock_guard<std::mutex> g(register_lock);
    // Both the new map and the insertion can throw for lack of memory. The exception is turned
    // into a plain failure here because it must not travel through the native method into the Java
    // virtual machine.
    try {
      if (!live_tasks) live_tasks = new std::unordered_map<const jni_taskhandle *, TaskUse *>;
      ok = live_tasks->emplace(h, u).second;
    } catch (...) {
      ok = false;
    }
  }
  if (!ok) {
    delete u;
    std::free(h);
    return nullptr;
  }
  return h;
}

// Takes the record out of the register and frees it now or leaves that to its last holder. A null
// or unknown handle, or a second dispose of the same one, finds no entry and returns.
void dispose_task_handle(jlong handle)
{
  auto *h = reinterpret_cast<jni_taskhandle *>(static_cast<intptr_t>(handle));
  TaskUse *u = nullptr;
  {
    std::lock_guard<std::mutex> g(register_lock);
    u = use_of(h);
    if (!u) return;
    // Once erased, the record cannot be found by a new TaskGuard, so holders can only fall from
    // here on. Doing this and reading holders under one lock leaves no gap in which another call
    // could slip in.
    live_tasks->erase(h);
    u->disposed = true;
    // A call that holds the record (this thread's call whose callback
    // disposes, or another thread's) frees it when it ends.
    if (u->holders > 0) return;
  }
  free_task_record(h, u);
}

// Claims the record in two steps: it is counted as a holder under register_lock, then waits for
// the record's own lock. register_lock is given up before the wait, since a long optimization may
// hold the record and would otherwise block the calls on all other tasks too.
TaskGuard::TaskGuard(jlong handle)
{
  auto *h = reinterpret_cast<jni_taskhandle *>(static_cast<intptr_t>(handle));
  {
    std::lock_guard<std::mutex> g(register_lock);
    u_ = use_of(h);
    if (!u_) return;
    // Counting before the wait is what keeps u_ valid: a dispose that comes in meanwhile sees a
    // holder and leaves the freeing to release().
    ++u_->holders;
  }
  u_->lock.lock();
  h_ = h;
  bool gone = false;
  {
    std::lock_guard<std::mutex> g(register_lock);
    gone = u_->disposed;
  }
  // Disposed while this call waited: the call finds no task.
  if (gone) release();
}

TaskGuard::~TaskGuard() { release(); }

// Clearing u_ at the end makes a second call harmless, which matters because the constructor may
// release early and the destructor then runs as well.
void TaskGuard::release()
{
  if (!u_) return;
  bool last = false;
  {
    std::lock_guard<std::mutex> g(register_lock);
    // Decrement and test share one locked section, so exactly one holder finds itself last. With
    // two holders on a disposed record, the first goes from 2 to 1 and leaves it, the second from
    // 1 to 0 and frees it.
    last = --u_->holders == 0 && u_->disposed;
  }
  // Unlocked before the record is freed, because destroying a locked mutex is undefined. When last
  // is true nobody else can reach u_: it is out of the register and has no other holders.
  u_->lock.unlock();
  if (last) free_task_record(h_, u_);
  h_ = nullptr;
  u_ = nullptr;
}

bool task_disposed(const jni_taskhandle *h)
{
  std::lock_guard<std::mutex> g(register_lock);
  return !use_of(h);
}

namespace {

template <class H> H *from_long(jlong v) { return reinterpret_cast<H *>(static_cast<intptr_t>(v)); }
template <class H> jlong to_long(H *h) { return static_cast<jlong>(reinterpret_cast<intptr_t>(h)); }

// A JNIEnv may be used only on the thread it belongs to, hence the comparison with the calling
// thread. A pid of 0 marks a record with no call inside.
template <class H> bool call_in_progress(const H *h) {
  return h && h->pid != 0 && h->pid == current_pid() && h->jenv && h->jobj;
}

/* Calls obj.stream_func(type, text); a Java exception raised on the way is
 * cleared. */
void relay_stream(JNIEnv *env, jobject obj, int type, const char *text) {
  jclass c = env->GetObjectClass(obj);
  jmethodID m = c ? env->GetMethodID(c, "stream_func", "(ILjava/lang/String;)V") : nullptr;
  if (!env->ExceptionCheck() && m) {
    jstring s = env->NewStringUTF(text);
    if (!env->ExceptionCheck()) env->CallVoidMethod(obj, m, static_cast<jint>(type), s);
    // One native call may relay a great many lines of text. Local references would last until that
    // call returns to Java, so they are dropped after each line.
    if (s) env->DeleteLocalRef(s);
  }
  // The stream callback returns nothing, so it cannot report a failure, and the library carries on
  // after it. An exception left pending would get in the way of the JNI calls that follow.
  if (env->ExceptionCheck()) env->ExceptionClear();
  if (c) env->DeleteLocalRef(c);
}

// The library hands back just the handle and the text. The Java stream type is therefore part of
// the function itself, one instance for each type.
template <int Type> void jni_task_stream_callback(void *handle, const char *text) {
  auto *h = static_cast<jni_taskhandle *>(handle);
  if (call_in_progress(h)) relay_stream(h->jenv, h->jobj, Type, text);
}

template <int Type> void jni_env_stream_callback(void *handle, const char *text) {
  auto *h = static_cast<jni_envhandle *>(handle);
  if (call_in_progress(h)) relay_stream(h->jenv, h->jobj, Type, text);
}

// Linked by the detach natives, so text sent to the stream afterwards is dropped.
void empty_stream(void *, const char *) {}

/* Stream linked for a Java stream type: 1 links the message stream, 0, 2
 * and 3 the log stream (which carries all the others); -1 for no type. */
int linked_stream(jint type) {
  if (type < 0 || type > 3) return -1;
  return type == 1 ? 1 : 0;
}

// Turns the run-time type into the instance compiled for it. The default stands for 3, so callers
// first turn away other numbers with linked_stream.
template <template <int> class F> ZLMstreamfunc stream_func_for(jint type) {
  switch (type) {
    case 0: return &F<0>::fn;
    case 1: return &F<1>::fn;
    case 2: return &F<2>::fn;
    default: return &F<3>::fn;
  }
}
template <int T> struct TaskStream { static void fn(void *h, const char *s) { jni_task_stream_callback<T>(h, s); } };
template <int T> struct EnvStream { static void fn(void *h, const char *s) { jni_env_stream_callback<T>(h, s); } };

jobject field_object(JNIEnv *env, jclass c, jobject obj, const char *name, const char *sig) {
  jfieldID f = env->GetFieldID(c, name, sig);
  if (env->ExceptionCheck() || !f) return nullptr;
  return env->GetObjectField(obj, f);
}

/* Calls obj._callback(code) and returns its result. */
jint call_callback(JNIEnv *env, jobject obj, jint code) {
  // A failed lookup returns 1, which the callers read as a request to stop, and leaves the
  // exception pending.
  jclass c = env->GetObjectClass(obj);
  jmethodID m = env->GetMethodID(c, "_callback", "(I)I");
  if (env->ExceptionCheck() || !m) return 1;
  return env->CallIntMethod(obj, m, code);
}

// The accessor pair passed in must fit A and E, such as GetIntArrayElements with jintArray and
// jint. Nothing is copied if the field or src is null; a failed field lookup leaves an exception
// that relay_progress checks after the three calls.
template <class A, class E>
void fill_array_field(JNIEnv *env, jobject obj, const char *name, const char *sig, const E *src, jsize n,
                      E *(JNIEnv::*get)(A, jboolean *), void (JNIEnv::*rel)(A, E *, jint)) {
  jclass c = env->GetObjectClass(obj);
  auto a = static_cast<A>(field_object(env, c, obj, name, sig));
  if (env->ExceptionCheck() || !a || !src) return;
  jsize len = env->GetArrayLength(a);
  E *e = (env->*get)(a, nullptr);
  if (!e) return;
  // The shorter length wins. For the 134 doubles, a Java array of 100 receives the first 100, and
  // one of 200 keeps its last 66 entries unchanged.
  std::memcpy(e, src, sizeof(E) * static_cast<size_t>(len < n ? len : n));
  (env->*rel)(a, e, 0);
}

/* Hands a new integer solution to obj.callback(double[]); true on success. */
bool relay_integer_solution(JNIEnv *env, ZLMtask_t task, jobject obj) {
  ZLMint32t numvar = 0;
  // Without a variable count there is no solution to hand over. Returning true lets the
  // optimization go on, while false makes relay_progress stop it.
  if (ZLM_getnumvar(task, &numvar) != 0) return true;
  jdoubleArray xx = env->NewDoubleArray(numvar);
  if (env->ExceptionCheck() || !xx) return false;
  jdouble *e = env->GetDoubleArrayElements(xx, nullptr);
  if (env->ExceptionCheck() || !e) return false;
  ZLM_getxx(task, ZLM_SOL_ITG, e);
  // Mode 0 writes the values back to the Java array if e is a copy, so this must come before the
  // array is passed to the callback.
  env->ReleaseDoubleArrayElements(xx, e, 0);
  jclass c = env->GetObjectClass(obj);
  jmethodID m = env->GetMethodID(c, "callback", "([D)V");
  if (env->ExceptionCheck() || !m) return false;
  env->CallVoidMethod(obj, m, xx);
  return !env->ExceptionCheck();
}

/* The steps of the progress callback once a call is known to be in
 * progress: Progress, then DataCallback (items copied, called only while
 * nobody asked to stop), then ItgSolutionCallback for a new integer
 * solution. Returns 1 to stop, also when a Java exception is pending. */
ZLMint32t relay_progress(JNIEnv *env, jobject obj, ZLMtask_t task, ZLMint32t code, const ZLMrealt *dinf,
                         const ZLMint32t *iinf, const ZLMint64t *liinf) {
  // The three callback objects are read from fields of the Java task at each progress call, so
  // replacing one takes effect without attaching again. A null field just skips its step.
  jclass c = env->GetObjectClass(obj);
  jobject progress = field_object(env, c, obj, "progress", "Lcom/zolma/zolma/Progress;");
  if (env->ExceptionCheck()) return 1;
  jobject data = field_object(env, c, obj, "datacallback", "Lcom/zolma/zolma/DataCallback;");
  if (env->ExceptionCheck()) return 1;
  jobject itg = field_object(env, c, obj, "itgsolcallback", "Lcom/zolma/zolma/ItgSolutionCallback;");
  if (env->ExceptionCheck()) return 1;
  int stop = 0;
  if (progress) {
    // A request to stop does not end the function here. The information arrays are still refreshed
    // and a new integer solution is still delivered; only the DataCallback call is skipped.
    stop = call_callback(env, progress, code) != 0;
    if (env->ExceptionCheck()) return 1;
  }
  if (data) {
    fill_array_field<jdoubleArray, jdouble>(env, data, "dinf", "[D", dinf, kNumDouInf, &JNIEnv::GetDoubleArrayElements,
                                            &JNIEnv::ReleaseDoubleArrayElements);
    fill_array_field<jintArray, jint>(env, data, "iinf", "[I", iinf, kNumIntInf, &JNIEnv::GetIntArrayElements,
                                      &JNIEnv::ReleaseIntArrayElements);
    fill_array_field<jlongArray, jlong>(env, data, "liinf", "[J", reinterpret_cast<const jlong *>(liinf), kNumLintInf,
                                        &JNIEnv::GetLongArrayElements, &JNIEnv::ReleaseLongArrayElements);
    if (env->ExceptionCheck()) return 1;
    if (!stop) {
      stop = call_callback(env, data, code) != 0;
      if (env->ExceptionCheck()) return 1;
    }
  }
  if (itg && code == ZLM_CALLBACK_NEW_INT_MIO && !relay_integer_solution(env, task, itg)) stop = 1;
  return stop;
}

ZLMint32t jni_progress_callback(ZLMtask_t task, void *handle, ZLMint32t code, const ZLMrealt *dinf,
                                const ZLMint32t *iinf, const ZLMint64t *liinf) {
  auto *h = static_cast<jni_taskhandle *>(handle);
  if (!h || !h->jenv) return 0;
  JNIEnv *env = h->jenv;
  // A progress call from another thread has no usable JNI environment. It answers 0, so the
  // optimization continues.
  if (env->ExceptionCheck() || h->pid == 0 || h->pid != current_pid() || !h->jobj) return 0;
  // The local references made here go with the frame.
  if (env->PushLocalFrame(32) != 0) return 1;
  ZLMint32t stop = relay_progress(env, h->jobj, task, code, dinf, iinf, liinf);
  // Frees the references made since the push. Null is passed because none of them is needed
  // outside the frame.
  env->PopLocalFrame(nullptr);
  // A task disposed by the callback has no user left for its answer.
  if (task_disposed(h)) stop = 1;
  return stop;
}

// Context of one write, kept on the stack of p_writedatastream and valid until ZLM_writedatahandle
// returns. Both members belong to the thread of that call.
struct DataStream {
  JNIEnv *env;
  jobject stream;
};

size_t jni_writedatastream_callback(void *handle, const void *src, size_t count) {
  auto *ctx = static_cast<DataStream *>(handle);
  JNIEnv *env = ctx->env;
  // After a failed write the remaining blocks are dropped but reported as fully consumed. The
  // failure is not lost: the exception stays pending and reaches Java when the native returns.
  if (env->ExceptionCheck()) return count;
  jclass c = env->GetObjectClass(ctx->stream);
  jmethodID m = env->GetMethodID(c, "write", "([B)V");
  if (env->ExceptionCheck() || !m) return count;
  // A Java array holds at most 2^31-1 bytes: a longer block goes in parts.
  constexpr size_t kPart = size_t(1) << 30;
  // A block of 2.5 GiB becomes arrays of 1, 1 and 0.5 GiB. The exception test in the loop
  // condition stops after the first part that Java refuses.
  for (size_t at = 0; at < count && !env->ExceptionCheck(); at += kPart) {
    const auto n = static_cast<jsize>(std::min(count - at, kPart));
    jbyteArray bytes = env->NewByteArray(n);
    if (!bytes) break;
    env->SetByteArrayRegion(bytes, 0, n, static_cast<const jbyte *>(src) + at);
    if (!env->ExceptionCheck()) env->CallVoidMethod(ctx->stream, m, bytes);
    // Dropping the reference lets the collector reclaim this part before the next one is
    // allocated; otherwise all parts would stay alive until the native returns.
    env->DeleteLocalRef(bytes);
  }
  env->DeleteLocalRef(c);
  return count;
}

/* Removes any function from a new task's log stream; 1051 when the record
 * could not be made. */
ZLMrescodee wrap_new_task(ZLMtask_t task, jni_taskhandle **out) {
  *out = new_task_handle(task);
  if (!*out) return ZLM_RES_ERR_SPACE;
  return ZLM_linkfunctotaskstream(task, ZLM_STREAM_LOG, nullptr, nullptr);
}

}  // namespace
}  // namespace zolmajni

using namespace zolmajni;

// ---- Env -------------------------------------------------------------------

extern "C" JNIEXPORT void JNICALL Java_com_zolma_zolma_Env_initZolmaAPI(JNIEnv *, jobject) {}

// Returns the address of a new record, which Java keeps as its handle until deleteEnv. With noenv
// set, no library environment is made and the record holds a null one, so the code that uses a
// record must allow for that.
extern "C" JNIEXPORT jlong JNICALL Java_com_zolma_zolma_Env_createEnv(JNIEnv *env, jobject, jstring dbgfile,
                                                                      jboolean noenv) {
  ZLMenv_t e = nullptr;
  ZLMrescodee r = 0;
  if (!noenv) {
    const char *name = dbgfile ? env->GetStringUTFChars(dbgfile, nullptr) : nullptr;
    r = ZLM_makeenv(&e, name);
    if (name) env->ReleaseStringUTFChars(dbgfile, name);
    if (r != 0) {
      if (e) ZLM_deleteenv(&e);
      jni_throw_response(env, r, "");
      return 0;
    }
  }
  auto *h = static_cast<jni_envhandle *>(std::calloc(1, sizeof(jni_envhandle)));
  if (!h) r = ZLM_RES_ERR_SPACE;
  if (h) h->env = e;
  if (r == 0 && e) {
    r = ZLM_enablegarcolenv(e);
    if (r == 0) r = ZLM_linkfunctoenvstream(e, ZLM_STREAM_LOG, nullptr, nullptr);
  }
  // Both the record and the environment are given up here, whichever step failed. free accepts the
  // null h left by a failed calloc.
  if (r != 0) {
    std::free(h);
    if (e) ZLM_deleteenv(&e);
    jni_throw_response(env, r, "");
    return 0;
  }
  ZLM_checkmemenv(e, kSourceFile, __LINE__);
  return to_long(h);
}

// Environment records have no register or holder count like tasks have. The handle must come from
// createEnv, be passed here once, and have no call running on it. 0 is ignored.
extern "C" JNIEXPORT void JNICALL Java_com_zolma_zolma_Env_deleteEnv(JNIEnv *, jobject, jlong handle) {
  auto *h = from_long<jni_envhandle>(handle);
  if (!h) return;
  ZLM_checkmemenv(h->env, kSourceFile, __LINE__);
  if (h->env) ZLM_deleteenv(&h->env);
  std::free(h);
}

// The revision is read but not compared: 12.0.2 and 12.0.7 both match, 12.1.0 does not.
extern "C" JNIEXPORT jboolean JNICALL Java_com_zolma_zolma_Env_checkversion(JNIEnv *, jobject) {
  ZLMint32t major = 0, minor = 0, revision = 0;
  ZLM_getversion(&major, &minor, &revision);
  return major == 12 && minor == 0 ? JNI_TRUE : JNI_FALSE;
}

// The record itself is the callback's handle, so it must stay allocated while the stream is
// linked. Type 2, for example, links stream 0 with the function that reports 2 to Java. A type
// outside 0 to 3 is ignored without an exception.
extern "C" JNIEXPORT void JNICALL Java_com_zolma_zolma_Env_attachStream(JNIEnv *, jobject, jlong handle, jint type) {
  auto *h = from_long<jni_envhandle>(handle);
  int stream = linked_stream(type);
  if (stream < 0 || !h || !h->env) return;
  ZLM_linkfunctoenvstream(h->env, stream, h, stream_func_for<EnvStream>(type));
}

extern "C" JNIEXPORT void JNICALL Java_com_zolma_zolma_Env_detachStream(JNIEnv *, jobject, jlong handle, jint type) {
  auto *h = from_long<jni_envhandle>(handle);
  int stream = linked_stream(type);
  if (stream < 0 || !h || !h->env) return;
  ZLM_linkfunctoenvstream(h->env, stream, h, &empty_stream);
}

extern "C" JNIEXPORT void JNICALL Java_com_zolma_zolma_Env_p_1getcodedesc(JNIEnv *env, jclass, jint code,
                                                                         jbyteArray symname, jbyteArray str) {
  // Each text fills up to ZLM_MAX_STR_LEN bytes of its buffer.
  if (!length_ok(env, "symname", symname, ZLM_MAX_STR_LEN, true) ||
      !length_ok(env, "str", str, ZLM_MAX_STR_LEN, true))
    return;
  Conv<jbyteArray, char *> a(env, symname), b(env, str);
  ZLMrescodee r = ZLM_getcodedesc(code, a.get(), b.get());
  a.release(env, r == 0);
  b.release(env, r == 0);
  jni_throw_response(env, r, nullptr);
}

extern "C" JNIEXPORT void JNICALL Java_com_zolma_zolma_Env_p_1getversion(JNIEnv *env, jclass, jintArray major,
                                                                        jintArray minor, jintArray revision) {
  if (!length_ok(env, "major", major, 1, true) || !length_ok(env, "minor", minor, 1, true) ||
      !length_ok(env, "revision", revision, 1, true))
    return;
  Conv<jintArray, ZLMint32t *> a(env, major), b(env, minor), c(env, revision);
  ZLMrescodee r = ZLM_getversion(a.get(), b.get(), c.get());
  a.release(env, r == 0);
  b.release(env, r == 0);
  c.release(env, r == 0);
  jni_throw_response(env, r, nullptr);
}

// ---- Task ------------------------------------------------------------------

extern "C" JNIEXPORT jlong JNICALL Java_com_zolma_zolma_Task_p_1createTask(JNIEnv *env, jobject, jobject envobj,
                                                                          jint maxnumcon, jint maxnumvar) {
  // Stays null when Java passes no Env, and the task is then made with a null environment.
  // Otherwise the handle is fetched by calling the object's get().
  jni_envhandle *eh = nullptr;
  if (envobj) {
    jclass c = env->GetObjectClass(envobj);
    jmethodID get = env->GetMethodID(c, "get", "()J");
    if (!env->ExceptionCheck() && get) eh = from_long<jni_envhandle>(env->CallLongMethod(envobj, get));
  }
  if (env->ExceptionCheck()) return 0;
  ZLMtask_t task = nullptr;
  ZLMrescodee r = ZLM_maketask(eh ? eh->env : nullptr, maxnumcon, maxnumvar, &task);
  jni_taskhandle *h = nullptr;
  if (r == 0) r = wrap_new_task(task, &h);
  if (r != 0) {
    char text[kErrTextLen];
    // The text is read before the task is deleted below, since it is stored with the task. If no
    // task was made, the exception carries no text.
    if (task) last_error_text(task, r, text);
    jni_throw_response(env, r, task ? text : nullptr);
    if (task) ZLM_deletetask(&task);
    std::free(h);
    return 0;
  }
  return to_long(h);
}

extern "C" JNIEXPORT jlong JNICALL Java_com_zolma_zolma_Task_p_1cloneTask(JNIEnv *env, jobject, jlong handle) {
  if (env->ExceptionCheck()) return 0;
  // Holds the source for the whole copy, so another thread can neither dispose it nor run a
  // guarded call on it meanwhile.
  TaskGuard src(handle);
  ZLMtask_t task = nullptr;
  ZLMrescodee r = ZLM_clonetask(src.task(), &task);
  jni_taskhandle *h = nullptr;
  if (r == 0) r = wrap_new_task(task, &h);
  if (r != 0) {
    char text[kErrTextLen];
    if (task && h) last_error_text(task, r, text);
    jni_throw_response(env, r, task && h ? text : nullptr);
    if (task) ZLM_deletetask(&task);
    std::free(h);
    return 0;
  }
  return to_long(h);
}

extern "C" JNIEXPORT void JNICALL Java_com_zolma_zolma_Task_p_1deleteTask(JNIEnv *, jobject, jlong handle) {
  // The task may outlive this call. When a callback disposes its own task, the native call around
  // that callback still holds the record and frees it on the way out.
  dispose_task_handle(handle);
}

extern "C" JNIEXPORT void JNICALL Java_com_zolma_zolma_Task_attachStream(JNIEnv *, jobject, jlong handle, jint type) {
  // Waits while another thread's call holds the task. A callback on the holding thread passes
  // straight through, as the lock is recursive.
  TaskGuard guard(handle);
  jni_taskhandle *h = guard.handle();
  int stream = linked_stream(type);
  if (stream < 0 || !h) return;
  ZLM_linkfunctotaskstream(h->task, stream, h, stream_func_for<TaskStream>(type));
}

extern "C" JNIEXPORT void JNICALL Java_com_zolma_zolma_Task_detachStream(JNIEnv *, jobject, jlong handle, jint type) {
  TaskGuard guard(handle);
  jni_taskhandle *h = guard.handle();
  int stream = linked_stream(type);
  if (stream < 0 || !h) return;
  ZLM_linkfunctotaskstream(h->task, stream, h, &empty_stream);
}

extern "C" JNIEXPORT jint JNICALL Java_com_zolma_zolma_Task_attachProgress(JNIEnv *, jobject, jlong handle) {
  TaskGuard guard(handle);
  jni_taskhandle *h = guard.handle();
  // The code goes back to Java as the return value here, with no exception thrown. Passing h as
  // the handle is how jni_progress_callback finds the record again.
  return h ? ZLM_putcallbackfunc(h->task, &jni_progress_callback, h) : ZLM_RES_ERR_NULL_TASK;
}

extern "C" JNIEXPORT jint JNICALL Java_com_zolma_zolma_Task_detachProgress(JNIEnv *, jobject, jlong handle) {
  TaskGuard guard(handle);
  jni_taskhandle *h = guard.handle();
  return h ? ZLM_putcallbackfunc(h->task, nullptr, nullptr) : ZLM_RES_ERR_NULL_TASK;
}

extern "C" JNIEXPORT void JNICALL Java_com_zolma_zolma_Task_p_1writedatastream(JNIEnv *env, jobject, jlong handle,
                                                                              jint format, jint compress,
                                                                              jobject stream) {
  TaskGuard guard(handle);
  jni_taskhandle *h = guard.handle();
  if (!h) return jni_throw_response(env, ZLM_RES_ERR_NULL_TASK, nullptr);
  if (!stream)
    return jni_throw_response(env, ZLM_RES_ERR_NULL_POINTER, "writedatastream: the stream is null");
  DataStream ctx{env, stream};
  ZLMrescodee r = ZLM_writedatahandle(h->task, &jni_writedatastream_callback, &ctx, format, compress);
  // If the Java stream's write threw, that exception is still pending and jni_throw_response
  // leaves it in place, so Java sees the cause and not the library's code.
  if (r != 0) {
    char text[kErrTextLen];
    last_error_text(h->task, r, text);
    jni_throw_response(env, r, text);
  }
}

extern "C" JNIEXPORT void JNICALL Java_com_zolma_zolma_Task_p_1putvarnamelist(JNIEnv *env, jobject obj, jlong handle,
                                                                             jint num, jobject subj, jobject offsets,
                                                                             jobject names) {
  if (env->ExceptionCheck()) return;
  TaskGuard guard(handle);
  jni_taskhandle *h = guard.handle();
  if (!h) return jni_throw_response(env, ZLM_RES_ERR_NULL_TASK, nullptr);
  ZLMtask_t task = h->task;
  // From here to leave(h, prev) at the end there is no return: errors fall through, so the earlier
  // call state is put back on each path. That matters when this native is called from a callback
  // of an outer call on the same task.
  const CallState prev = enter(h, env, obj);
  char buf_of_names[256];
  auto *idx = static_cast<const int32_t *>(subj ? env->GetDirectBufferAddress(subj) : nullptr);
  auto *off = static_cast<const int64_t *>(offsets ? env->GetDirectBufferAddress(offsets) : nullptr);
  auto *text = static_cast<const char *>(names ? env->GetDirectBufferAddress(names) : nullptr);
  // The divisions take the capacities as bytes: 40 bytes make 10 indexes or 5 offsets, and a
  // partial last element is not counted.
  const int64_t nidx = idx ? env->GetDirectBufferCapacity(subj) / int64_t(sizeof(int32_t)) : 0;
  const int64_t noff = off ? env->GetDirectBufferCapacity(offsets) / int64_t(sizeof(int64_t)) : 0;
  const int64_t ntext = text ? env->GetDirectBufferCapacity(names) : 0;
  if (!env->ExceptionCheck()) {
    ZLMrescodee r = 0;
    // Buffers that are not direct hold nothing the loop could read.
    if (num > 0 && (!idx || !off || !text)) r = ZLM_RES_ERR_NULL_POINTER;
    // The loop reads num indexes and offsets, and from each offset a name
    // that ends within the names.
    if (r == 0 && num > 0 && (nidx < num || noff < num)) {
      std::snprintf(buf_of_names, sizeof buf_of_names,
                    "putvarnamelist: %lld indexes and %lld offsets for %d names",
                    static_cast<long long>(nidx), static_cast<long long>(noff),
                    static_cast<int>(num));
      throw_java(env, "java/lang/IndexOutOfBoundsException", buf_of_names);
      // Skips the loop while r stays 0, so the exception just thrown is the only one and the steps
      // after the loop still run.
      num = 0;
    }
    for (jint i = 0; r == 0 && i < num; ++i) {
      // The range test must come first, as it keeps the length given to memchr positive. If names
      // holds "ab" and "cd", each with its zero byte, ntext is 6: offsets 0 and 3 pass, 6 is
      // refused.
      if (off[i] < 0 || off[i] >= ntext ||
          !std::memchr(text + off[i], 0, static_cast<size_t>(ntext - off[i]))) {
        std::snprintf(
            buf_of_names, sizeof buf_of_names,
            "putvarnamelist: name %d at offset %lld does not end within the %lld bytes of names",
            static_cast<int>(i), static_cast<long long>(off[i]), static_cast<long long>(ntext));
        throw_java(env, "java/lang/IndexOutOfBoundsException", buf_of_names);
        // Names set in earlier rounds remain set; the call is not undone as a whole.
        break;
      }
      r = ZLM_putvarname(task, idx[i], text + off[i]);
    }
    ZLM_checkmemtask(task, kSourceFile, 1440);
    if (r != 0) {
      char buf[kErrTextLen];
      last_error_text(task, r, buf);
      jni_throw_response(env, r, buf);
    }
  }
  leave(h, prev);
}

// ---- Short aliases ---------------------------------------------------------

#define ZOLMAJNI_ALIAS(ret, name, params, args)                                        \
  extern "C" JNIEXPORT ret JNICALL Java_zolma_##name params { return Java_com_zolma_zolma_##name args; }

// Java finds a native by its symbol name, so these make the same code available to classes Env and
// Task in package zolma. In such names _1 stands for an underscore: Task_p_1cloneTask is the
// method p_cloneTask. A change to a native's parameters has to be repeated in its alias.
ZOLMAJNI_ALIAS(void, Env_initZolmaAPI, (JNIEnv * e, jobject o), (e, o))
ZOLMAJNI_ALIAS(jlong, Env_createEnv, (JNIEnv * e, jobject o, jstring f, jboolean n), (e, o, f, n))
ZOLMAJNI_ALIAS(void, Env_deleteEnv, (JNIEnv * e, jobject o, jlong h), (e, o, h))
ZOLMAJNI_ALIAS(jboolean, Env_checkversion, (JNIEnv * e, jobject o), (e, o))
ZOLMAJNI_ALIAS(void, Env_attachStream, (JNIEnv * e, jobject o, jlong h, jint t), (e, o, h, t))
ZOLMAJNI_ALIAS(void, Env_detachStream, (JNIEnv * e, jobject o, jlong h, jint t), (e, o, h, t))
ZOLMAJNI_ALIAS(jlong, Task_p_1createTask, (JNIEnv * e, jobject o, jobject v, jint c, jint n), (e, o, v, c, n))
ZOLMAJNI_ALIAS(jlong, Task_p_1cloneTask, (JNIEnv * e, jobject o, jlong h), (e, o, h))
ZOLMAJNI_ALIAS(void, Task_p_1deleteTask, (JNIEnv * e, jobject o, jlong h), (e, o, h))
ZOLMAJNI_ALIAS(void, Task_p_1writedatastream, (JNIEnv * e, jobject o, jlong h, jint f, jint c, jobject s),
               (e, o, h, f, c, s))
ZOLMAJNI_ALIAS(void, Task_p_1putvarnamelist, (JNIEnv * e, jobject o, jlong h, jint n, jobject a, jobject b, jobject c),
               (e, o, h, n, a, b, c))
