// The Task type: one task of the library, the forwarding of its four output
// streams and of its progress callback to Python functions, and its
// hand-written methods (storing and removing those functions, writing the
// task to a Python stream object, the last error, dispose).
//
// The forwarders run on whatever thread the library calls them from, while
// the method that made the library call holds the object's mutex; they take
// only the interpreter lock. An exception raised by a stream, progress or
// information function is kept for that method, which raises it after its
// call returns (further callbacks are skipped meanwhile, and a progress
// callback then asks the run to stop).
#include "frame.h"

#include <cstring>
#include <new>
#include <vector>

namespace zlmpy {
namespace {

constexpr int num_dinf = ZLM_DINF_WRITE_DATA_TIME + 1;
constexpr int num_iinf = ZLM_IINF_STO_NUM_A_REALLOC + 1;
constexpr int num_liinf = ZLM_LIINF_UNFOLD_BI_PRIMAL_ITER + 1;

object_state* state_of_handle(void* handle) { return static_cast<task_object*>(handle)->state; }

bool any_stored(object_state* state, int first, int last)
{
    std::lock_guard<std::mutex> guard(state->slots);
    for (int s = first; s <= last; ++s)
        if (state->functions[s]) return true;
    return false;
}

PyObject* text_object(const char* text)
{
    return PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::strlen(text)), "replace");
}

void forward_task_stream(int stream, void* handle, const char* text)
{
    object_state* state = state_of_handle(handle);
    if (!any_stored(state, stream, stream)) return;
    const PyGILState_STATE gil = PyGILState_Ensure();
    PyObject* f = has_pending(state) ? nullptr : stored_function(state, stream);
    if (f) {
        PyObject* r = PyObject_CallFunction(f, "N", text_object(text));
        if (r) Py_DECREF(r);
        else keep_pending(state);
        Py_DECREF(f);
    }
    PyGILState_Release(gil);
}

template <int Stream>
void task_stream(void* handle, const char* text)
{
    forward_task_stream(Stream, handle, text);
}

// The truth value of a callback's result; a raised exception (from the
// call or from the truth test) is kept and asks to stop.
bool stop_requested(object_state* state, PyObject* result)
{
    if (!result) {
        keep_pending(state);
        return true;
    }
    const int truth = PyObject_IsTrue(result);
    Py_DECREF(result);
    if (truth < 0) {
        keep_pending(state);
        return true;
    }
    return truth != 0;
}

template <class T>
PyObject* list_of(const T* values, int n, PyObject* (*make)(T))
{
    PyObject* list = PyList_New(n);
    if (!list) return nullptr;
    for (int k = 0; k < n; ++k) {
        PyObject* item = make(values[k]);
        if (!item) {
            Py_DECREF(list);
            return nullptr;
        }
        PyList_SET_ITEM(list, k, item);
    }
    return list;
}

PyObject* float_of(double v) { return PyFloat_FromDouble(v); }
PyObject* int_of(int32_t v) { return PyLong_FromLong(v); }
PyObject* long_of(int64_t v) { return PyLong_FromLongLong(v); }

bool call_info(object_state* state, int32_t code, const double* dinf, const int32_t* iinf,
               const int64_t* liinf)
{
    PyObject* f = stored_function(state, slot_info);
    if (!f) return false;
    PyObject* d = list_of(dinf, num_dinf, float_of);
    PyObject* i = d ? list_of(iinf, num_iinf, int_of) : nullptr;
    PyObject* l = i ? list_of(liinf, num_liinf, long_of) : nullptr;
    bool stop = false;
    if (l) stop = stop_requested(state, PyObject_CallFunction(f, "iOOO", code, d, i, l));
    else PyErr_Clear();
    Py_XDECREF(d);
    Py_XDECREF(i);
    Py_XDECREF(l);
    Py_DECREF(f);
    return stop;
}

template <auto GetPrimalObj, auto GetXX>
void call_intsol_with(object_state* state, ZLMtask_t task)
{
    PyObject* f = stored_function(state, slot_intsol);
    if (!f) return;
    ZLMint32t numvar = 0;
    ZLMrealt obj = 0;
    std::vector<double> xx;
    if (ZLM_getnumvar(task, &numvar) == 0 && GetPrimalObj(task, ZLM_SOL_ITG, &obj) == 0) {
        try {
            xx.resize(static_cast<std::size_t>(numvar));
        } catch (const std::bad_alloc&) {
            Py_DECREF(f);
            return;
        }
        if (GetXX(task, ZLM_SOL_ITG, xx.data()) == 0) {
            PyObject* list = list_of(xx.data(), numvar, float_of);
            PyObject* r = list ? PyObject_CallFunction(f, "dN", obj, list) : nullptr;
            if (r) Py_DECREF(r);
            else PyErr_Clear();
        }
    }
    Py_DECREF(f);
}

// The integer-solution function receives the objective value and the
// variable values of the new integer solution; its exceptions are cleared.
// (Left out while the library lacks the solution functions.)
template <auto GetPrimalObj, auto GetXX>
void call_intsol(object_state* state, ZLMtask_t task)
{
    if constexpr (available<GetPrimalObj> && available<GetXX>) call_intsol_with<GetPrimalObj, GetXX>(state, task);
}

ZLMint32t forward_progress(ZLMtask_t task, void* handle, ZLMint32t code, const ZLMrealt* dinf,
                           const ZLMint32t* iinf, const ZLMint64t* liinf)
{
    object_state* state = state_of_handle(handle);
    if (!any_stored(state, slot_progress, slot_intsol)) return 0;
    const PyGILState_STATE gil = PyGILState_Ensure();
    bool stop = has_pending(state);
    if (!stop) {
        if (PyObject* f = stored_function(state, slot_progress)) {
            stop = stop_requested(state, PyObject_CallFunction(f, "i", code));
            Py_DECREF(f);
        }
    }
    if (!stop && dinf && iinf && liinf) stop = call_info(state, code, dinf, iinf, liinf);
    if (code == ZLM_CALLBACK_NEW_INT_MIO) call_intsol<ZLMPY_FN(getprimalobj), ZLMPY_FN(getxx)>(state, task);
    PyGILState_Release(gil);
    return stop ? 1 : 0;
}

void link_forwarders(task_object* self)
{
    ZLM_linkfunctotaskstream(self->task, ZLM_STREAM_LOG, self, &task_stream<ZLM_STREAM_LOG>);
    ZLM_linkfunctotaskstream(self->task, ZLM_STREAM_MSG, self, &task_stream<ZLM_STREAM_MSG>);
    ZLM_linkfunctotaskstream(self->task, ZLM_STREAM_WRN, self, &task_stream<ZLM_STREAM_WRN>);
    ZLM_linkfunctotaskstream(self->task, ZLM_STREAM_ERR, self, &task_stream<ZLM_STREAM_ERR>);
    ZLM_putcallbackfunc(self->task, &forward_progress, self);
}

PyObject* task_new(PyTypeObject* type, PyObject*, PyObject*)
{
    auto* self = reinterpret_cast<task_object*>(type->tp_alloc(type, 0));
    if (!self) return nullptr;
    self->state = new (std::nothrow) object_state;
    if (!self->state) {
        Py_TYPE(self)->tp_free(self);
        return PyErr_NoMemory();
    }
    self->task = nullptr;
    return reinterpret_cast<PyObject*>(self);
}

// A copy of another Task's task, taken under that object's mutex.
int clone_from(task_object* self, PyObject* other)
{
    if (!PyObject_TypeCheck(other, &task_type)) {
        PyErr_SetString(PyExc_TypeError, "Expected a zolma.Task value for argument other");
        return -1;
    }
    int32_t r;
    {
        call_lock lock(other);
        ZLMtask_t source = reinterpret_cast<task_object*>(other)->task;
        Py_BEGIN_ALLOW_THREADS
        r = ZLM_clonetask(source, &self->task);
        Py_END_ALLOW_THREADS
    }
    if (r != 0) {
        self->task = nullptr;
        PyErr_SetString(PyExc_ValueError, "Failed to create Task object");
        return -1;
    }
    return 0;
}

int make_in_env(task_object* self, PyObject* env)
{
    if (!env || (env != Py_None && !Py_IS_TYPE(env, &env_type))) {
        PyErr_SetString(PyExc_TypeError, "Expected a zolma.Env value or None");
        return -1;
    }
    int32_t r;
    if (env == Py_None) {
        r = ZLM_makeemptytask(nullptr, &self->task);
    } else {
        call_lock lock(env);
        r = ZLM_makeemptytask(reinterpret_cast<env_object*>(env)->env, &self->task);
    }
    if (r != 0) {
        self->task = nullptr;
        PyErr_SetString(PyExc_ValueError, "Failed to create Task object");
        return -1;
    }
    return 0;
}

int task_init(PyObject* obj, PyObject* args, PyObject* kwargs)
{
    auto* self = reinterpret_cast<task_object*>(obj);
    static const char* keywords[] = {"env", "numcon", "numvar", "other", nullptr};
    PyObject* env = nullptr;
    PyObject* other = nullptr;
    int numcon = 0, numvar = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|OiiO", const_cast<char**>(keywords), &env,
                                     &numcon, &numvar, &other))
        return -1;
    if (self->task) {
        PyErr_SetString(PyExc_RuntimeError, "Task object is already initialized");
        return -1;
    }
    const int r = (other && other != Py_None) ? clone_from(self, other) : make_in_env(self, env);
    if (r != 0) return r;
    link_forwarders(self);
    clear_functions(self->state);
    return 0;
}

void task_dealloc(PyObject* obj)
{
    auto* self = reinterpret_cast<task_object*>(obj);
    if (self->task) ZLM_deletetask(&self->task);
    if (self->state) {
        clear_functions(self->state);
        self->state->pending.clear();
        delete self->state;
    }
    Py_TYPE(obj)->tp_free(obj);
}

PyObject* set_slot(PyObject* self, int slot, PyObject* func)
{
    call_lock lock(self);
    store_function(state_of(self), slot, func);
    Py_RETURN_NONE;
}

PyObject* task_set_stream(PyObject* self, PyObject* args)
{
    int stream = 0;
    PyObject* func = nullptr;
    if (!PyArg_ParseTuple(args, "iO:set_Stream", &stream, &func)) return nullptr;
    if (stream < ZLM_STREAM_LOG || stream > ZLM_STREAM_WRN) Py_RETURN_NONE;
    return set_slot(self, stream, func);
}

PyObject* task_remove_stream(PyObject* self, PyObject* args)
{
    int stream = 0;
    if (!PyArg_ParseTuple(args, "i:remove_Stream", &stream)) return nullptr;
    if (stream < ZLM_STREAM_LOG || stream > ZLM_STREAM_WRN) Py_RETURN_NONE;
    return set_slot(self, stream, nullptr);
}

template <int Slot>
PyObject* task_set_function(PyObject* self, PyObject* args)
{
    PyObject* func = nullptr;
    if (!PyArg_ParseTuple(args, "O", &func)) return nullptr;
    return set_slot(self, Slot, func);
}

template <int Slot>
PyObject* task_remove_function(PyObject* self, PyObject*)
{
    return set_slot(self, Slot, nullptr);
}

// writedatastream: the library hands the task file to the stream writer in
// pieces; each piece is copied into a bytes object and passed to
// stream.write as a read-only memory view of it, released when write
// returns. A view that write derived from it (memoryview(v), a slice) holds
// the bytes object and stays valid. After write raised, the writer takes
// nothing more and the method raises the exception.
struct stream_target {
    PyObject* stream;
    saved_error error;
    bool failed = false;
};

[[maybe_unused]] int64_t write_to_stream(void* handle, const void* bytes, int64_t count)
{
    auto* target = static_cast<stream_target*>(handle);
    if (!target || count <= 0) return 0;
    const PyGILState_STATE gil = PyGILState_Ensure();
    int64_t taken = 0;
    if (!target->failed) {
      PyObject *copy = PyBytes_FromStringAndSize(static_cast<const char *>(bytes),
                                                 static_cast<Py_ssize_t>(count));
      PyObject *view = copy ? PyMemoryView_FromObject(copy) : nullptr;
      PyObject *r = view ? PyObject_CallMethod(target->stream, "write", "O", view) : nullptr;
      if (r) {
        Py_DECREF(r);
        taken = count;
      } else if (copy && view) {
        target->error.capture();
        target->failed = true;
      } else {
        // No memory for the copy: the piece is not taken and the
        // library reports the short write.
        PyErr_Clear();
      }
      if (view) {
        PyObject *rel = PyObject_CallMethod(view, "release", nullptr);
        if (rel)
          Py_DECREF(rel);
        else
          PyErr_Clear();
        Py_DECREF(view);
      }
      Py_XDECREF(copy);
    }
    PyGILState_Release(gil);
    return taken;
}

template <class W>
struct writer_of;

template <class R, class H, class B, class N>
struct writer_of<R (*)(H, B, N)> {
    static R write(H handle, B bytes, N count)
    {
        return static_cast<R>(write_to_stream(handle, bytes, static_cast<int64_t>(count)));
    }
};

template <class F>
struct second_parameter;

template <class R, class A, class W, class... Rest>
struct second_parameter<R (*)(A, W, Rest...)> {
    using type = W;
};

template <auto WriteDataHandle>
PyObject* task_writedatastream(PyObject* obj, PyObject* args)
{
    int format = 0, compress = 0;
    PyObject* stream = nullptr;
    if (!PyArg_ParseTuple(args, "iiO:writedatastream", &format, &compress, &stream)) return nullptr;
    call_lock lock(obj);
    using writer = typename second_parameter<decltype(WriteDataHandle)>::type;
    stream_target target{stream, {}, false};
    ZLMtask_t task = reinterpret_cast<task_object*>(obj)->task;
    int32_t r;
    Py_BEGIN_ALLOW_THREADS
    r = WriteDataHandle(task, &writer_of<writer>::write, &target, format, compress);
    Py_END_ALLOW_THREADS
    if (target.failed) {
        raise_pending(state_of(obj));
        PyErr_Clear();
        target.error.restore();
        return nullptr;
    }
    if (raise_pending(state_of(obj))) return nullptr;
    return PyLong_FromLong(r);
}

template <auto WriteDataHandle>
void add_writedatastream(std::vector<PyMethodDef>& methods)
{
    if constexpr (available<WriteDataHandle>)
        methods.push_back({"writedatastream", task_writedatastream<WriteDataHandle>, METH_VARARGS,
                           "writedatastream(dformat,compress,stream)"});
}

PyObject* task_getlasterror(PyObject* obj, PyObject*)
{
    call_lock lock(obj);
    ZLMtask_t task = reinterpret_cast<task_object*>(obj)->task;
    ZLMrescodee code = 0;
    ZLMint32t length = 0;
    if (ZLM_getlasterror(task, &code, 0, &length, nullptr) != 0) return Py_BuildValue("(is)", 0, "");
    if (length <= 0) return Py_BuildValue("(is)", code, "");
    std::vector<char> text;
    try {
        text.resize(static_cast<std::size_t>(length) + 1);
    } catch (const std::bad_alloc&) {
        return PyErr_NoMemory();
    }
    if (ZLM_getlasterror(task, &code, length + 1, &length, text.data()) != 0)
        return Py_BuildValue("(is)", 0, "");
    text.back() = '\0';
    PyObject* message = text_object(text.data());
    if (!message) return nullptr;
    return Py_BuildValue("(iN)", code, message);
}

PyObject* task_dispose(PyObject* obj, PyObject*)
{
    auto* self = reinterpret_cast<task_object*>(obj);
    call_lock lock(obj);
    // Called from a callback, a library call on the task is still running:
    // the task goes when that call's method returns, and this object stops
    // using it now.
    if (self->task && self->state->depth > 1)
      self->state->doomed = self->task;
    else if (self->task)
      ZLM_deletetask(&self->task);
    self->task = nullptr;
    clear_functions(self->state);
    Py_RETURN_NONE;
}

std::vector<PyMethodDef>& task_methods()
{
    static std::vector<PyMethodDef> methods;
    return methods;
}

}  // namespace

// The type object starts from the interpreter's static header; the fields
// not named stay zero.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
PyTypeObject task_type = [] {
    PyTypeObject t{PyVarObject_HEAD_INIT(nullptr, 0)};
    t.tp_name = "_zlm.Task";
    t.tp_basicsize = sizeof(task_object);
    t.tp_dealloc = task_dealloc;
    t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
    t.tp_doc = "Task objects";
    t.tp_init = task_init;
    t.tp_new = task_new;
    return t;
}();
#pragma GCC diagnostic pop

PyObject* wrap_new_task(ZLMtask_t task)
{
    auto* self = reinterpret_cast<task_object*>(task_new(&task_type, nullptr, nullptr));
    if (!self) {
        ZLM_deletetask(&task);
        return nullptr;
    }
    self->task = task;
    link_forwarders(self);
    return reinterpret_cast<PyObject*>(self);
}

// Method order: the generated methods by name, then the hand-written ones.
bool prepare_task_type()
{
    std::vector<PyMethodDef>& methods = task_methods();
    if (!methods.empty()) return true;
    methods = generated_task_methods();
    methods.push_back({"set_Stream", task_set_stream, METH_VARARGS, "set_Stream(whichstream,func)"});
    methods.push_back({"set_Progress", task_set_function<slot_progress>, METH_VARARGS, "set_Progress(func)"});
    methods.push_back({"set_InfoCallback", task_set_function<slot_info>, METH_VARARGS, "set_InfoCallback(func)"});
    methods.push_back({"set_IntSolCallback", task_set_function<slot_intsol>, METH_VARARGS,
                       "set_IntSolCallback(func)"});
    methods.push_back({"remove_Stream", task_remove_stream, METH_VARARGS, "remove_Stream(whichstream)"});
    methods.push_back({"remove_Progress", task_remove_function<slot_progress>, METH_NOARGS, "remove_Progress()"});
    methods.push_back({"remove_InfoCallback", task_remove_function<slot_info>, METH_NOARGS,
                       "remove_InfoCallback()"});
    methods.push_back({"remove_IntSolCallback", task_remove_function<slot_intsol>, METH_NOARGS,
                       "remove_IntSolCallback()"});
    add_writedatastream<ZLMPY_FN(writedatahandle)>(methods);
    methods.push_back({"getlasterror", task_getlasterror, METH_NOARGS, "getlasterror(lastmsg)"});
    methods.push_back({"dispose", task_dispose, METH_NOARGS, "dispose()"});
    methods.push_back({nullptr, nullptr, 0, nullptr});
    task_type.tp_methods = methods.data();
    return true;
}

}  // namespace zlmpy
