// The irregular Env methods: the sparse Cholesky factorization, whose
// outputs the library allocates (they are copied into the caller's
// bytearrays and given back), and the batch optimization of a list of tasks
// in its two forms. They follow the frame's rules and messages; each is
// registered only when the library declares its C function.
//
// The batch holds a reference to every listed task and the mutex of each
// (in address order, once per task) while it runs, so that no other thread
// can dispose of or change a task that the library is optimizing.
#include "irregular.h"
#include "signature.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

namespace zlmpy {
namespace {

// Buffers taken from arguments, released on every path.
class held_buffers {
  public:
    held_buffers() = default;
    held_buffers(const held_buffers&) = delete;
    held_buffers& operator=(const held_buffers&) = delete;
    ~held_buffers()
    {
        for (Py_buffer& b : views_) PyBuffer_Release(&b);
    }

    // A memory view of elements elem bytes apart, or null for None.
    bool view(PyObject* obj, const char* name, int elem, bool writes, Py_buffer** out, char kind = 'i')
    {
        *out = nullptr;
        if (obj == Py_None) return true;
        if (!PyMemoryView_Check(obj)) {
            PyErr_Format(PyExc_TypeError, "Expected a memoryview object for argument %s", name);
            return false;
        }
        Py_buffer b;
        if (PyObject_GetBuffer(obj, &b, PyBUF_FULL_RO) != 0) return false;
        views_.push_back(b);
        Py_buffer& v = views_.back();
        if (!element_type_ok(v, name, elem, kind)) return false;
        if (v.ndim < 1 || v.strides[0] != elem || v.itemsize != elem || v.suboffsets) {
            PyErr_Format(PyExc_TypeError, "Expected a continuous memoryview object for argument %s", name);
            return false;
        }
        if (writes && v.readonly) {
            PyErr_Format(PyExc_TypeError, "Expected a writable memoryview object for argument %s", name);
            return false;
        }
        *out = &v;
        return true;
    }

    // A bytearray resized to bytes (new bytes zero), held for writing.
    bool bytearray(PyObject* obj, const char* name, int64_t bytes, char** data)
    {
        if (!PyByteArray_Check(obj)) {
            PyErr_Format(PyExc_TypeError, "Bytearray object for argument %s", name);
            return false;
        }
        const Py_ssize_t old = PyByteArray_GET_SIZE(obj);
        if (PyByteArray_Resize(obj, static_cast<Py_ssize_t>(bytes)) != 0) return false;
        if (bytes > old) std::memset(PyByteArray_AS_STRING(obj) + old, 0, static_cast<std::size_t>(bytes - old));
        Py_buffer b;
        if (PyObject_GetBuffer(obj, &b, PyBUF_WRITABLE) != 0) return false;
        views_.push_back(b);
        *data = static_cast<char*>(b.buf);
        return true;
    }

  private:
    std::deque<Py_buffer> views_;  // stable addresses
};

int64_t count_of(const Py_buffer* v) { return v ? v->shape[0] : 0; }

int64_t element(const Py_buffer* v, int64_t k)
{
    const char* at = static_cast<const char*>(v->buf) + k * v->itemsize;
    if (v->itemsize == 4) {
        int32_t x;
        std::memcpy(&x, at, 4);
        return x;
    }
    int64_t x;
    std::memcpy(&x, at, 8);
    return x;
}

PyObject* pair_none(int32_t code) { return Py_BuildValue("(iO)", code, Py_None); }

// ---- computesparsecholesky -------------------------------------------------

// Library blocks given back to the environment on every path.
struct library_blocks {
    ZLMenv_t env;
    void* blocks[6] = {};
    ~library_blocks()
    {
        for (void* b : blocks)
            if (b) ZLM_freeenv(env, b);
    }
};

template <auto ComputeSparseCholesky>
PyObject* computesparsecholesky(PyObject* self, PyObject* args)
{
    int multithread = 0, ordermethod = 0;
    double tolsingular = 0;
    PyObject* in[4];
    PyObject* out[6];
    static const char* const out_names[6] = {"perm", "diag", "lnzc", "lptrc", "lsubc", "lvalc"};
    if (!PyArg_ParseTuple(args, "iidOOOOOOOOOO:computesparsecholesky_iidOOOOOOOOOO_8", &multithread,
                          &ordermethod, &tolsingular, &in[0], &in[1], &in[2], &in[3], &out[0], &out[1],
                          &out[2], &out[3], &out[4], &out[5]))
        return nullptr;
    call_lock lock(self);
    held_buffers held;
    Py_buffer *anzc, *aptrc, *asubc, *avalc;
    if (!held.view(in[0], "anzc", 4, false, &anzc) || !held.view(in[1], "aptrc", 8, false, &aptrc) ||
        !held.view(in[2], "asubc", 4, false, &asubc) || !held.view(in[3], "avalc", 8, false, &avalc, 'f'))
        return nullptr;
    const int64_t n = anzc ? count_of(anzc) : count_of(aptrc);
    if (anzc && aptrc && count_of(aptrc) != n) {
        PyErr_SetString(PyExc_TypeError, "Mismatching lengths of arguments anzc,aptrc");
        return nullptr;
    }
    if (n > 0 && (!anzc || !aptrc)) {
        PyErr_Format(PyExc_TypeError, "Array is too short in argument %s", anzc ? "aptrc" : "anzc");
        return nullptr;
    }
    // Column j lies at aptrc[j] .. aptrc[j] + anzc[j] - 1 of asubc and avalc.
    int64_t extent = 0;
    for (int64_t j = 0; j < n; ++j) {
        const int64_t start = element(aptrc, j), len = element(anzc, j);
        if (len <= 0) continue;
        if (start < 0) {
            PyErr_SetString(PyExc_ValueError, "Invalid position in argument aptrc");
            return nullptr;
        }
        extent = std::max(extent, start + len);
    }
    for (const auto& [v, name] : {std::pair{asubc, "asubc"}, std::pair{avalc, "avalc"}})
        if (count_of(v) < extent) {
            PyErr_Format(PyExc_TypeError, "Array is too short in argument %s", name);
            return nullptr;
        }
    for (int k = 0; k < 6; ++k)
        if (!PyByteArray_Check(out[k])) {
            PyErr_Format(PyExc_TypeError, "Bytearray object for argument %s", out_names[k]);
            return nullptr;
        }
    ZLMenv_t env = reinterpret_cast<env_object*>(self)->env;
    library_blocks blocks{env};
    ZLMint32t *perm = nullptr, *lnzc = nullptr, *lsubc = nullptr;
    ZLMrealt *diag = nullptr, *lvalc = nullptr;
    ZLMint64t* lptrc = nullptr;
    ZLMint64t nnz = 0;
    auto data = [](Py_buffer* v) { return v ? v->buf : nullptr; };
    const auto* anzc_data = static_cast<const ZLMint32t*>(data(anzc));
    const auto* aptrc_data = static_cast<const ZLMint64t*>(data(aptrc));
    const auto* asubc_data = static_cast<const ZLMint32t*>(data(asubc));
    const auto* avalc_data = static_cast<const ZLMrealt*>(data(avalc));
    int32_t code;
    Py_BEGIN_ALLOW_THREADS
    code = ComputeSparseCholesky(env, multithread, ordermethod, tolsingular, static_cast<ZLMint32t>(n),
                                 anzc_data, aptrc_data, asubc_data, avalc_data, &perm, &diag, &lnzc,
                                 &lptrc, &nnz, &lsubc, &lvalc);
    Py_END_ALLOW_THREADS
    blocks.blocks[0] = perm;
    blocks.blocks[1] = diag;
    blocks.blocks[2] = lnzc;
    blocks.blocks[3] = lptrc;
    blocks.blocks[4] = lsubc;
    blocks.blocks[5] = lvalc;
    if (PyErr_Occurred()) return nullptr;
    if (code != 0) return pair_none(code);
    const void* sources[6] = {perm, diag, lnzc, lptrc, lsubc, lvalc};
    const int64_t counts[6] = {n, n, n, n, nnz, nnz};
    const int sizes[6] = {4, 8, 4, 8, 4, 8};
    for (int k = 0; k < 6; ++k) {
        char* dest = nullptr;
        const int64_t bytes = counts[k] * sizes[k];
        if (!held.bytearray(out[k], out_names[k], bytes, &dest)) return nullptr;
        if (bytes > 0 && sources[k]) std::memcpy(dest, sources[k], static_cast<std::size_t>(bytes));
    }
    return Py_BuildValue("(iL)", 0, static_cast<long long>(nnz));
}

// ---- optimizebatch ---------------------------------------------------------

// The listed tasks with a reference to each and, while held, their mutexes.
class task_list {
  public:
    task_list() = default;
    task_list(const task_list&) = delete;
    task_list& operator=(const task_list&) = delete;
    ~task_list()
    {
      for (object_state *state : locked_) leave_calls(state);
      for (PyObject *t : objects_) Py_DECREF(t);
    }

    bool collect(PyObject* list)
    {
        if (list == Py_None) return true;
        if (!PyList_Check(list)) {
            PyErr_SetString(PyExc_ValueError, "Expected a list object for argument task");
            return false;
        }
        // A snapshot of the list holds its elements while they are checked.
        PyObject* items = PyList_AsTuple(list);
        if (!items) return false;
        const Py_ssize_t n = PyTuple_GET_SIZE(items);
        bool ok = true;
        for (Py_ssize_t k = 0; k < n && ok; ++k) {
            PyObject* t = PyTuple_GET_ITEM(items, k);
            ok = Py_IS_TYPE(t, &task_type);
            if (ok) {
                Py_INCREF(t);
                objects_.push_back(t);
            }
        }
        Py_DECREF(items);
        if (!ok) PyErr_SetString(PyExc_ValueError, "Expected a list of Tasks for argument task");
        return ok;
    }

    // Takes each task's mutex once, in address order, without the
    // interpreter lock; then reads the handles.
    void lock()
    {
        std::vector<PyObject*> order = objects_;
        std::sort(order.begin(), order.end());
        order.erase(std::unique(order.begin(), order.end()), order.end());
        for (PyObject* t : order) {
          enter_calls(state_of(t));
          locked_.push_back(state_of(t));
        }
        for (PyObject* t : objects_) handles_.push_back(reinterpret_cast<task_object*>(t)->task);
    }

    // The first exception a task's callback left; the others are dropped.
    bool raise_pending()
    {
        bool raised = false;
        for (PyObject* t : objects_) {
            if (zlmpy::raise_pending(state_of(t))) {
                if (raised) PyErr_Clear();
                raised = true;
            }
        }
        return raised;
    }

    int64_t size() const { return static_cast<int64_t>(objects_.size()); }
    ZLMtask_t* handles() { return handles_.empty() ? nullptr : handles_.data(); }

  private:
    std::vector<PyObject*> objects_;
    std::vector<object_state *> locked_;
    std::vector<ZLMtask_t> handles_;
};

template <auto OptimizeBatch, bool Bytearrays>
PyObject* optimizebatch(PyObject* self, PyObject* args)
{
    int israce = 0, numthreads = 0;
    double maxtime = 0;
    PyObject *list, *trm, *res;
    const char* format = Bytearrays ? "idiOOO:optimizebatch_idiOOO_5" : "idiOOO:optimizebatch_idiOOO_7";
    if (!PyArg_ParseTuple(args, format, &israce, &maxtime, &numthreads, &list, &trm, &res)) return nullptr;
    call_lock lock(self);
    task_list tasks;
    if (!tasks.collect(list)) return nullptr;
    const int64_t k = tasks.size();
    held_buffers held;
    char* codes[2] = {};
    PyObject* objs[2] = {trm, res};
    const char* names[2] = {"trmcode", "rcode"};
    if (Bytearrays) {
        for (int t = 0; t < 2; ++t)
            if (!held.bytearray(objs[t], names[t], k * 4, &codes[t])) return nullptr;
    } else {
        Py_buffer* views[2];
        for (int t = 0; t < 2; ++t) {
            if (objs[t] == Py_None) {
                PyErr_Format(PyExc_TypeError, "Expected a memoryview object for argument %s", names[t]);
                return nullptr;
            }
            if (!held.view(objs[t], names[t], 4, true, &views[t])) return nullptr;
        }
        for (int t = 0; t < 2; ++t) {
            if (count_of(views[t]) < k) {
                PyErr_Format(PyExc_TypeError, "Argument %s is too short", names[t]);
                return nullptr;
            }
            codes[t] = static_cast<char*>(views[t]->buf);
        }
    }
    tasks.lock();
    ZLMenv_t env = reinterpret_cast<env_object*>(self)->env;
    int32_t code;
    Py_BEGIN_ALLOW_THREADS
    code = OptimizeBatch(env, israce, maxtime, numthreads, k, tasks.handles(),
                         reinterpret_cast<ZLMrescodee*>(codes[0]), reinterpret_cast<ZLMrescodee*>(codes[1]));
    Py_END_ALLOW_THREADS
    if (tasks.raise_pending() || PyErr_Occurred()) return nullptr;
    return pair_none(code);
}

template <auto F>
void add_cholesky(std::vector<PyMethodDef>& methods)
{
    if constexpr (available<F>)
        methods.push_back({"computesparsecholesky_iidOOOOOOOOOO_8", computesparsecholesky<F>, METH_VARARGS, ""});
}

template <auto F>
void add_batch(std::vector<PyMethodDef>& methods)
{
    if constexpr (available<F>) {
        methods.push_back({"optimizebatch_idiOOO_5", optimizebatch<F, true>, METH_VARARGS, ""});
        methods.push_back({"optimizebatch_idiOOO_7", optimizebatch<F, false>, METH_VARARGS, ""});
    }
}

}  // namespace

std::vector<PyMethodDef> irregular_env_methods()
{
    std::vector<PyMethodDef> methods;
    add_cholesky<ZLMPY_FN(computesparsecholesky)>(methods);
    add_batch<ZLMPY_FN(optimizebatch)>(methods);
    return methods;
}

}  // namespace zlmpy
