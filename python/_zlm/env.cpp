// The Env type: one environment of the library (or the global one), the
// forwarding of its four output streams to Python functions, and its
// hand-written methods. The generated methods come from the rows of
// methods_env.cpp and irregular.cpp.
//
// An Env object is in one of three states: it owns an environment, it
// stands for the global environment, or it was disposed (then, like the
// global one, its methods use the global environment). An environment that
// outlives its object (its deletion refused while tasks live, or postponed
// until the last of them goes) has its stream functions unlinked first, so
// the library never calls the forwarders of a freed object.
#include "frame.h"
#include "irregular.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace zlmpy {
namespace {

// Calls the stored function of a stream with the text; an exception it
// raises is cleared, and the library's call goes on.
void forward_env_stream(int stream, void* handle, const char* text)
{
    object_state* state = static_cast<env_object*>(handle)->state;
    {
        std::lock_guard<std::mutex> guard(state->slots);
        if (!state->functions[stream]) return;
    }
    const PyGILState_STATE gil = PyGILState_Ensure();
    if (PyObject* f = stored_function(state, stream)) {
        PyObject* r = PyObject_CallFunction(f, "N", PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::strlen(text)), "replace"));
        if (r) Py_DECREF(r);
        else PyErr_Clear();
        Py_DECREF(f);
    }
    PyGILState_Release(gil);
}

template <int Stream>
void env_stream(void* handle, const char* text)
{
    forward_env_stream(Stream, handle, text);
}

// Streams are linked in the order log, message, warning, error.
void link_forwarders(env_object* self)
{
    ZLM_linkfunctoenvstream(self->env, ZLM_STREAM_LOG, self, &env_stream<ZLM_STREAM_LOG>);
    ZLM_linkfunctoenvstream(self->env, ZLM_STREAM_MSG, self, &env_stream<ZLM_STREAM_MSG>);
    ZLM_linkfunctoenvstream(self->env, ZLM_STREAM_WRN, self, &env_stream<ZLM_STREAM_WRN>);
    ZLM_linkfunctoenvstream(self->env, ZLM_STREAM_ERR, self, &env_stream<ZLM_STREAM_ERR>);
}

// Lets go of the object's environment (release_env_handle). Called from a
// callback of a running method of the object, the environment goes when
// that method returns: its streams are locked while one of them writes.
void release_environment(env_object* self)
{
  if (self->env && self->state && self->state->depth > 1) {
    self->state->doomed_env = self->env;
    self->env = nullptr;
  }
  release_env_handle(&self->env);
  self->global = 0;
}

PyObject* env_new(PyTypeObject* type, PyObject*, PyObject*)
{
    auto* self = reinterpret_cast<env_object*>(type->tp_alloc(type, 0));
    if (!self) return nullptr;
    self->state = new (std::nothrow) object_state;
    if (!self->state) {
        Py_TYPE(self)->tp_free(self);
        return PyErr_NoMemory();
    }
    self->env = nullptr;
    self->global = 0;
    return reinterpret_cast<PyObject*>(self);
}

int env_init(PyObject* obj, PyObject* args, PyObject* kwargs)
{
    auto* self = reinterpret_cast<env_object*>(obj);
    static const char* keywords[] = {"dbgfile", "globalenv", nullptr};
    const char* dbgfile = nullptr;
    int globalenv = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|sp", const_cast<char**>(keywords), &dbgfile,
                                     &globalenv))
        return -1;
    if (self->env || self->global) {
        PyErr_SetString(PyExc_RuntimeError, "Env object is already initialized");
        return -1;
    }
    if (globalenv) {
        self->global = 1;
    } else {
        if (ZLM_makeenv(&self->env, dbgfile) != 0) {
            self->env = nullptr;
            PyErr_SetString(PyExc_ValueError, "Failed to create Env object");
            return -1;
        }
        link_forwarders(self);
    }
    clear_functions(self->state);
    return 0;
}

void env_dealloc(PyObject* obj)
{
    auto* self = reinterpret_cast<env_object*>(obj);
    release_environment(self);
    if (self->state) {
        clear_functions(self->state);
        self->state->pending.clear();
        delete self->state;
    }
    Py_TYPE(obj)->tp_free(obj);
}

PyObject* env_set_stream(PyObject* self, PyObject* args)
{
    int stream = 0;
    PyObject* func = nullptr;
    if (!PyArg_ParseTuple(args, "iO:set_Stream", &stream, &func)) return nullptr;
    if (stream >= ZLM_STREAM_LOG && stream <= ZLM_STREAM_WRN) {
        call_lock lock(self);
        store_function(state_of(self), stream, func);
    }
    Py_RETURN_NONE;
}

PyObject* env_remove_stream(PyObject* self, PyObject* args)
{
    int stream = 0;
    if (!PyArg_ParseTuple(args, "i:remove_Stream", &stream)) return nullptr;
    if (stream >= ZLM_STREAM_LOG && stream <= ZLM_STREAM_WRN) {
        call_lock lock(self);
        store_function(state_of(self), stream, nullptr);
    }
    Py_RETURN_NONE;
}

PyObject* env_enablegarcolenv(PyObject* obj, PyObject*)
{
    auto* self = reinterpret_cast<env_object*>(obj);
    return PyLong_FromLong(self->env ? ZLM_enablegarcolenv(self->env) : 0);
}

PyObject* env_dispose(PyObject* obj, PyObject*)
{
    auto* self = reinterpret_cast<env_object*>(obj);
    call_lock lock(obj);
    if (!self->env && !self->global) Py_RETURN_NONE;
    release_environment(self);
    for (int s = ZLM_STREAM_LOG; s <= ZLM_STREAM_WRN; ++s) store_function(self->state, s, nullptr);
    Py_RETURN_NONE;
}

std::vector<PyMethodDef>& env_methods()
{
    static std::vector<PyMethodDef> methods;
    return methods;
}

}  // namespace

// The type object starts from the interpreter's static header; the fields
// not named stay zero.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
PyTypeObject env_type = [] {
    PyTypeObject t{PyVarObject_HEAD_INIT(nullptr, 0)};
    t.tp_name = "_zlm.Env";
    t.tp_basicsize = sizeof(env_object);
    t.tp_dealloc = env_dealloc;
    t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
    t.tp_doc = "Env objects";
    t.tp_init = env_init;
    t.tp_new = env_new;
    return t;
}();
#pragma GCC diagnostic pop

// Method order: set_Stream, remove_Stream, enablegarcolenv, the generated
// methods by name, dispose.
bool prepare_env_type()
{
    std::vector<PyMethodDef>& methods = env_methods();
    if (!methods.empty()) return true;
    std::vector<PyMethodDef> generated = generated_env_methods();
    for (const PyMethodDef& d : irregular_env_methods()) generated.push_back(d);
    std::sort(generated.begin(), generated.end(),
              [](const PyMethodDef& a, const PyMethodDef& b) { return std::strcmp(a.ml_name, b.ml_name) < 0; });
    methods.push_back({"set_Stream", env_set_stream, METH_VARARGS, "set_Stream(whichstream,func)"});
    methods.push_back({"remove_Stream", env_remove_stream, METH_VARARGS, "remove_Stream(whichstream)"});
    methods.push_back({"enablegarcolenv", env_enablegarcolenv, METH_NOARGS, "enablegarcolenv()"});
    methods.insert(methods.end(), generated.begin(), generated.end());
    methods.push_back({"dispose", env_dispose, METH_NOARGS, "dispose()"});
    methods.push_back({nullptr, nullptr, 0, nullptr});
    env_type.tp_methods = methods.data();
    return true;
}

}  // namespace zlmpy
