// The objects of the module: Env and Task, and the state they share.
//
// Each object owns a recursive mutex that serializes its methods (waited for
// with the interpreter lock released) and the Python functions stored in it.
// The library calls the object's forwarders on any thread; they use only the
// interpreter lock and a small leaf lock (`slots`) that guards the stored
// functions and the exception that a callback left for the calling method.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "zolma.h"

#include <mutex>

namespace zlmpy {

// An exception taken out of the interpreter's thread state, to be raised
// again on another thread (the one whose method made the library call).
class saved_error {
  public:
    // Takes the current exception of this thread, which must exist.
    void capture();
    // Sets it as the current exception of this thread and forgets it.
    void restore();
    void clear();
    bool empty() const { return value_ == nullptr && type_ == nullptr; }

  private:
    PyObject* type_ = nullptr;
    PyObject* value_ = nullptr;
    PyObject* traceback_ = nullptr;
};

enum function_slot { slot_progress = 4, slot_info = 5, slot_intsol = 6, slot_count = 7 };

struct object_state {
    std::recursive_mutex calls;
    // How many methods of the object the thread holding `calls` is in: more
    // than one when a callback of a running library call calls back into the
    // object. A task or environment disposed there is deleted when the
    // outermost returns (the running call still works on it, and an
    // environment's streams cannot be unlinked while it writes to one).
    int depth = 0;
    ZLMtask_t doomed = nullptr;
    ZLMenv_t doomed_env = nullptr;
    std::mutex slots;
    // Stream functions 0-3 (log, message, error, warning), then the progress,
    // information and integer-solution functions of a task. Guarded by slots.
    PyObject* functions[slot_count] = {};
    // The first exception a callback raised during the running library call.
    saved_error pending;
};

// The leading fields common to Env and Task objects.
struct binding_object {
    PyObject_HEAD
    object_state* state;
};

struct env_object {
    PyObject_HEAD
    object_state* state;
    int32_t global;
    ZLMenv_t env;
};

struct task_object {
    PyObject_HEAD
    object_state* state;
    ZLMtask_t task;
};

// Whether a buffer's elements have the size an array argument needs (elem
// bytes: 32-bit or 64-bit integers, kind 'i', or doubles, kind 'f'). When
// not, sets a TypeError naming the needed element type and the given one
// and returns false.
bool element_type_ok(const Py_buffer& v, const char* name, int elem, char kind);

inline object_state* state_of(PyObject* self)
{
    return reinterpret_cast<binding_object*>(self)->state;
}

extern PyTypeObject env_type;
extern PyTypeObject task_type;

// Deletes an environment after unlinking its streams from the object that
// owned it. One whose tasks still live is marked to go with the last of
// them: once the object forgets the handle nothing else could delete it,
// and a refused deletion would keep it for the life of the process.
void release_env_handle(ZLMenv_t *env);

// Takes the object's mutex, waiting without the interpreter lock, and
// counts the method in; leaving the outermost method deletes a task or an
// environment that was disposed meanwhile, then gives the mutex back.
void enter_calls(object_state *state);
void leave_calls(object_state *state);

// Holds the object's mutex (enter_calls) until it goes out of scope.
class call_lock {
  public:
    explicit call_lock(PyObject *self) : state_(state_of(self)) { enter_calls(state_); }
    ~call_lock() { leave_calls(state_); }
    call_lock(const call_lock&) = delete;
    call_lock& operator=(const call_lock&) = delete;

  private:
    object_state *state_;
};

// A new reference to the stored function of a slot, or null.
PyObject* stored_function(object_state* state, int slot);
// Replaces the stored function of a slot by func (a new reference is taken;
// null clears the slot) and releases the one it held.
void store_function(object_state* state, int slot, PyObject* func);
// Releases every stored function.
void clear_functions(object_state* state);

// Keeps the current exception for the calling method; a later one while the
// first waits is dropped.
void keep_pending(object_state* state);
bool has_pending(object_state* state);
// Raises (sets) the exception that a callback left, if any; true when an
// exception is now set on this thread.
bool raise_pending(object_state* state);

// Readies the method tables of the types (after the generated methods are
// built); false with an exception set on failure.
bool prepare_env_type();
bool prepare_task_type();

// Makes a Task object around a task handle that a library call produced,
// with its forwarders linked; deletes the task when that fails.
PyObject* wrap_new_task(ZLMtask_t task);

// The handle passed to the library for a Task or an Env object.
inline void* handle_of(PyObject* self, bool task)
{
    if (task) return reinterpret_cast<task_object*>(self)->task;
    return reinterpret_cast<env_object*>(self)->env;
}

}  // namespace zlmpy
