// State shared by Env and Task objects: the method mutex, the stored Python
// functions and the exception a callback leaves for the calling method.
//
// A callback may run on a thread of the library, whose Python thread state
// is made and dropped around it; an exception set there would be lost with
// it. The forwarders therefore move a raised exception into the object, and
// the method that made the library call raises it on its own thread.
#include "objects.h"


namespace zlmpy {

#if PY_VERSION_HEX >= 0x030C0000
void saved_error::capture() { value_ = PyErr_GetRaisedException(); }

void saved_error::restore()
{
    PyErr_SetRaisedException(value_);
    value_ = nullptr;
}
#else
void saved_error::capture() { PyErr_Fetch(&type_, &value_, &traceback_); }

void saved_error::restore()
{
    PyErr_Restore(type_, value_, traceback_);
    type_ = value_ = traceback_ = nullptr;
}
#endif

void saved_error::clear()
{
    Py_CLEAR(type_);
    Py_CLEAR(value_);
    Py_CLEAR(traceback_);
}

void enter_calls(object_state *state)
{
  if (!state->calls.try_lock()) {
    PyThreadState *ts = PyEval_SaveThread();
    state->calls.lock();
    PyEval_RestoreThread(ts);
  }
  ++state->depth;
}

void release_env_handle(ZLMenv_t *env)
{
  if (!*env) return;
  for (int s = ZLM_STREAM_LOG; s <= ZLM_STREAM_WRN; ++s) ZLM_unlinkfuncfromenvstream(*env, s);
  ZLM_enablegarcolenv(*env);
  ZLM_deleteenv(env);
  *env = nullptr;
}

void leave_calls(object_state *state)
{
  if (--state->depth == 0) {
    if (state->doomed) ZLM_deletetask(&state->doomed);
    release_env_handle(&state->doomed_env);
  }
  state->calls.unlock();
}

PyObject* stored_function(object_state* state, int slot)
{
    std::lock_guard<std::mutex> guard(state->slots);
    PyObject* f = state->functions[slot];
    Py_XINCREF(f);
    return f;
}

void store_function(object_state* state, int slot, PyObject* func)
{
    Py_XINCREF(func);
    PyObject* old;
    {
        std::lock_guard<std::mutex> guard(state->slots);
        old = state->functions[slot];
        state->functions[slot] = func;
    }
    Py_XDECREF(old);
}

void clear_functions(object_state* state)
{
    for (int slot = 0; slot < slot_count; ++slot) store_function(state, slot, nullptr);
}

void keep_pending(object_state* state)
{
    saved_error e;
    e.capture();
    {
        std::lock_guard<std::mutex> guard(state->slots);
        if (state->pending.empty()) std::swap(state->pending, e);
    }
    e.clear();
}

bool has_pending(object_state* state)
{
    std::lock_guard<std::mutex> guard(state->slots);
    return !state->pending.empty();
}

bool raise_pending(object_state* state)
{
    saved_error e;
    {
        std::lock_guard<std::mutex> guard(state->slots);
        std::swap(state->pending, e);
    }
    if (e.empty()) return false;
    if (PyErr_Occurred()) {
        e.clear();
        return true;
    }
    e.restore();
    return true;
}

bool element_type_ok(const Py_buffer& v, const char* name, int elem, char kind)
{
    // Only the element size is judged: elements of the right size pass
    // whatever their format, as the layout check would let them.
    if (v.itemsize == elem) return true;
    const char* wanted = kind == 'f' ? "64-bit floats" : elem == 4 ? "32-bit integers" : "64-bit integers";
    PyErr_Format(PyExc_TypeError,
                 "Expected an array of %s for argument %s, got elements of format '%s' (%zd bytes)", wanted,
                 name, v.format ? v.format : "B", v.itemsize);
    return false;
}

}  // namespace zlmpy
