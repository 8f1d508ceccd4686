/*
 * env_natives.cpp: the Env natives that do more than one library call with
 * converted arguments: the sparse Cholesky factorization, whose results the
 * library allocates and the native copies into new Java arrays, and the
 * batch optimization of a list of Java tasks.
 */
#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "jni_frame.hpp"

using namespace zolmajni;

namespace {

/* The result arrays of ZLM_computesparsecholesky, freed through the
 * environment that allocated them. */
struct CholeskyResult {
  ZLMint32t *perm = nullptr;
  ZLMrealt *diag = nullptr;
  ZLMint32t *lnzc = nullptr;
  ZLMint64t *lptrc = nullptr;
  ZLMint32t *lsubc = nullptr;
  ZLMrealt *lvalc = nullptr;

  void free(ZLMenv_t env) {
    for (void *p : {static_cast<void *>(perm), static_cast<void *>(diag), static_cast<void *>(lnzc),
                    static_cast<void *>(lptrc), static_cast<void *>(lsubc), static_cast<void *>(lvalc)})
      if (p) ZLM_freeenv(env, p);
  }
};

/* Element 0 of box := a new Java array holding n entries of src (an empty
 * array when src is null). */
template <class A, class E>
void store_result(JNIEnv *env, jobjectArray box, const E *src, jsize n, A (JNIEnv::*make)(jsize),
                  void (JNIEnv::*set)(A, jsize, jsize, const E *)) {
  if (env->ExceptionCheck()) return;
  if (!src) n = 0;
  A a = (env->*make)(n);
  if (!a) return;
  if (n > 0) (env->*set)(a, 0, n, src);
  if (box) env->SetObjectArrayElement(box, 0, a);
  env->DeleteLocalRef(a);
}

}  // namespace

extern "C" JNIEXPORT void JNICALL Java_com_zolma_zolma_Env_p_1computesparsecholesky(
    JNIEnv *env, jobject obj, jlong handle, jint numthreads, jint ordermethod, jdouble tolsingular, jint n,
    jintArray anzc, jlongArray aptrc, jintArray asubc, jdoubleArray avalc, jobjectArray perm, jobjectArray diag,
    jobjectArray lnzc, jobjectArray lptrc, jlongArray lensubnval, jobjectArray lsubc, jobjectArray lvalc) {
  auto *h = reinterpret_cast<jni_envhandle *>(static_cast<intptr_t>(handle));
  if (!h) return jni_throw_response(env, ZLM_RES_ERR_NULL_ENV, nullptr);
  // The library reads n column counts and starts, and the entries of each
  // column from its start: shorter arrays are refused before the call.
  const int64_t cols = n > 0 ? n : 0;
  if (!length_ok(env, "anzc", anzc, cols, false) || !length_ok(env, "aptrc", aptrc, cols, false) ||
      !length_ok(env, "asubc", asubc, jends(env, "aptrc", aptrc, anzc, cols, true), false) ||
      !length_ok(env, "avalc", avalc, jends(env, "aptrc", aptrc, anzc, cols, true), false) ||
      !length_ok(env, "lensubnval", lensubnval, 1, false))
    return;
  EnvCall call(h, env, obj);
  Conv<jintArray, const ZLMint32t *> a1(env, anzc);
  Conv<jlongArray, const ZLMint64t *> a2(env, aptrc);
  Conv<jintArray, const ZLMint32t *> a3(env, asubc);
  Conv<jdoubleArray, const ZLMrealt *> a4(env, avalc);
  Conv<jlongArray, ZLMint64t *> len(env, lensubnval);
  CholeskyResult res;
  ZLMrescodee r = ZLM_computesparsecholesky(h->env, numthreads, ordermethod, tolsingular, n, a1.get(), a2.get(),
                                            a3.get(), a4.get(), &res.perm, &res.diag, &res.lnzc, &res.lptrc,
                                            len.get(), &res.lsubc, &res.lvalc);
  if (r == 0) {
    // A factor longer than a Java array can hold cannot be handed back.
    const int64_t nnz = len.get() ? *len.get() : 0;
    if (nnz > INT32_MAX) r = ZLM_RES_ERR_SPACE;
  }
  if (r == 0) {
    const jsize cols = n > 0 ? n : 0;
    const jsize nnz = static_cast<jsize>(len.get() && res.lsubc ? *len.get() : 0);
    store_result(env, perm, res.perm, cols, &JNIEnv::NewIntArray, &JNIEnv::SetIntArrayRegion);
    store_result(env, diag, res.diag, cols, &JNIEnv::NewDoubleArray, &JNIEnv::SetDoubleArrayRegion);
    store_result(env, lnzc, res.lnzc, cols, &JNIEnv::NewIntArray, &JNIEnv::SetIntArrayRegion);
    store_result(env, lptrc, reinterpret_cast<const jlong *>(res.lptrc), cols, &JNIEnv::NewLongArray,
                 &JNIEnv::SetLongArrayRegion);
    store_result(env, lsubc, res.lsubc, nnz, &JNIEnv::NewIntArray, &JNIEnv::SetIntArrayRegion);
    store_result(env, lvalc, res.lvalc, nnz, &JNIEnv::NewDoubleArray, &JNIEnv::SetDoubleArrayRegion);
  }
  a1.release(env, r == 0);
  a2.release(env, r == 0);
  a3.release(env, r == 0);
  a4.release(env, r == 0);
  len.release(env, r == 0);
  res.free(h->env);
  jni_throw_response(env, r, nullptr);
}

extern "C" JNIEXPORT void JNICALL Java_com_zolma_zolma_Env_p_1optimizebatch(JNIEnv *env, jobject obj, jlong handle,
                                                                           jboolean israce, jdouble maxtime,
                                                                           jint numthreads, jint numtask,
                                                                           jlongArray tasks, jintArray trmcode,
                                                                           jintArray rcode) {
  auto *h = reinterpret_cast<jni_envhandle *>(static_cast<intptr_t>(handle));
  if (!h) return jni_throw_response(env, ZLM_RES_ERR_NULL_ENV, nullptr);
  EnvCall call(h, env, obj);
  ZLMrescodee r = 0;
  ZLMtask_t *list = nullptr;
  std::vector<std::unique_ptr<TaskGuard>> guards;
  const jsize ntasks = tasks ? env->GetArrayLength(tasks) : 0;
  if (tasks) {
    list = static_cast<ZLMtask_t *>(std::calloc(ntasks > 0 ? ntasks : 1, sizeof(ZLMtask_t)));
    jlong *e = env->GetLongArrayElements(tasks, nullptr);
    if (list && e) {
      // The tasks are held through the batch, taken in the order of their
      // handles so that two batches over the same tasks cannot wait for each
      // other; a handle that is unknown or gone gives a null task, which the
      // library refuses.
      std::vector<jlong> order(e, e + ntasks);
      std::sort(order.begin(), order.end());
      for (jlong v : order) guards.push_back(std::make_unique<TaskGuard>(v));
      for (jsize i = 0; i < ntasks; ++i) {
        const auto at = std::lower_bound(order.begin(), order.end(), e[i]) - order.begin();
        list[i] = guards[static_cast<size_t>(at)]->task();
      }
    }
    if (e) env->ReleaseLongArrayElements(tasks, e, JNI_ABORT);
  }
  // The library reads numtask tasks and writes numtask codes: lists that are
  // missing or shorter are refused before the call.
  if (numtask > 0) {
    if (!list) r = tasks ? ZLM_RES_ERR_SPACE : ZLM_RES_ERR_NULL_POINTER;
    else if (ntasks < numtask || (trmcode && env->GetArrayLength(trmcode) < numtask) ||
             (rcode && env->GetArrayLength(rcode) < numtask))
      r = ZLM_RES_ERR_ARG_IS_TOO_SMALL;
  }
  if (r == 0) {
    Conv<jintArray, ZLMrescodee *> trm(env, trmcode), rc(env, rcode);
    r = ZLM_optimizebatch(h->env, israce ? 1 : 0, maxtime, numthreads, static_cast<ZLMint64t>(numtask), list,
                          trm.get(), rc.get());
    trm.release(env, r == 0);
    rc.release(env, r == 0);
  }
  std::free(list);
  jni_throw_response(env, r, nullptr);
}
