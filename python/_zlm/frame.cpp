// Running a generated method: the frame's steps over a parsed row.
//
//   1. wait for the object's mutex (static methods skip it);
//   2. parse the positional arguments with the method's format;
//   3. convert the object arguments in order (memory views, bytearrays of
//      enumeration arrays and text outputs, name lists);
//   4. compare the length groups, then check or size each array in argument
//      order, fetching library counts as needed;
//   5. call the C function with the interpreter lock released;
//   6. raise an exception that a callback left during the call;
//   7. answer (code, None) for a non-zero response code;
//   8. else answer (0, result member).
// Argument faults raise TypeError with the frame's messages before the C
// function is called. Buffers taken from the caller's objects are held
// (exported) for the whole call and released on every path.
#include "describe.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

namespace zlmpy {
namespace {

// A Python exception is set; the method returns null.
struct python_error {};
// A library call answered this response code; the method returns it.
struct response {
    int32_t code;
};

[[noreturn]] void raise(PyObject* type, const char* format, const std::string& name)
{
    PyErr_Format(type, format, name.c_str());
    throw python_error{};
}

[[noreturn]] void raise_current() { throw python_error{}; }

// Calls a library function with the interpreter lock released and raises
// what a callback left behind.
int32_t call_released(const fn_entry& fn, const slot* args, PyObject* self)
{
    PyThreadState* ts = PyEval_SaveThread();
    const int32_t code = fn.call(args);
    PyEval_RestoreThread(ts);
    if (self && raise_pending(state_of(self))) raise_current();
    if (PyErr_Occurred()) raise_current();
    return code;
}

struct array_state {
    Py_buffer view{};
    bool held = false;     // view holds a buffer to release
    bool present = false;  // an array was given (or sized)
    int64_t count = 0;     // its number of elements
    // A bytearray of more than direct_bytes that the call fills is sized only
    // after the call succeeds: the call writes into stage (zeroed, the
    // bytearray's old bytes copied in), which then goes to target. A size
    // taken from the caller's arguments (the last index of a slice) is then
    // judged by the library first, so a wrong one costs no memory and leaves
    // the bytearray as it was.
    char* stage = nullptr;
    PyObject* target = nullptr;
    int64_t bytes = 0;
    void* data() const { return stage ? stage : view.buf; }
};

struct memo_entry {
    const fn_entry* fn;
    int nargs;
    int64_t args[4];
    slot out[6];
};

class frame {
  public:
    frame(const method& m, PyObject* self)
        : m_(m), self_(self), handle_(m.is_static ? nullptr : handle_of(self, m.on_task))
    {}

    ~frame()
    {
        for (array_state& a : arrays_) {
            if (a.held) PyBuffer_Release(&a.view);
            std::free(a.stage);
        }
        for (Py_buffer& v : name_views_)
            if (v.obj) PyBuffer_Release(&v);
    }

    frame(const frame&) = delete;
    frame& operator=(const frame&) = delete;

    PyObject* run(PyObject* args)
    {
        parse(args);
        convert();
        check_groups();
        check_lengths();
        slot c[max_params];
        fill(c);
        const int32_t code = call_released(m_.fn, c, m_.is_static ? nullptr : self_);
        if (code != 0) return pair(code, Py_None);
        commit_stages();
        return result();
    }

    static PyObject* pair(int32_t code, PyObject* member) { return Py_BuildValue("(iO)", code, member); }

  private:
    // ---- step 2 ----------------------------------------------------------
    void parse(PyObject* args)
    {
        if (m_.letters.empty()) return;
        void* p[max_args] = {};
        for (std::size_t k = 0; k < m_.letters.size(); ++k) {
            switch (m_.letters[k]) {
            case 'i': p[k] = &py_[k].i; break;
            case 'L': p[k] = &py_[k].l; break;
            case 'd': p[k] = &py_[k].d; break;
            case 's': p[k] = &py_[k].s; break;
            default: p[k] = &objects_[k]; break;
            }
        }
        if (!PyArg_ParseTuple(args, m_.format.c_str(), p[0], p[1], p[2], p[3], p[4], p[5], p[6],
                              p[7], p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]))
            raise_current();
    }

    // ---- step 3 ----------------------------------------------------------
    void convert()
    {
        for (std::size_t k = 0; k < m_.params.size(); ++k) {
            const param& p = m_.params[k];
            PyObject* obj = p.py >= 0 ? objects_[p.py] : nullptr;
            switch (p.kind) {
            case role::array:
                if (!p.bytearray) take_view(p, obj, arrays_[k]);
                else if (p.enumeration) need_bytearray(p, obj);
                break;
            case role::text: need_bytearray(p, obj); break;
            case role::names: take_names(p, k); break;
            default: break;
            }
        }
    }

    static void need_bytearray(const param& p, PyObject* obj)
    {
        if (!PyByteArray_Check(obj)) raise(PyExc_TypeError, "Bytearray object for argument %s", p.name);
    }

    // A memory view whose elements lie one element size apart.
    static void take_view(const param& p, PyObject* obj, array_state& a)
    {
        if (obj == Py_None) return;
        if (!PyMemoryView_Check(obj))
            raise(PyExc_TypeError, "Expected a memoryview object for argument %s", p.name);
        if (PyObject_GetBuffer(obj, &a.view, PyBUF_FULL_RO) != 0) raise_current();
        a.held = true;
        const Py_buffer& v = a.view;
        // The wrong element type is named as such, before the layout.
        if (!element_type_ok(v, p.name.c_str(), p.elem, (p.code == 'D' || p.code == 'C') ? 'f' : 'i'))
            raise_current();
        if (v.ndim < 1 || v.strides[0] != p.elem || v.itemsize != p.elem || v.suboffsets)
            raise(PyExc_TypeError, "Expected a continuous memoryview object for argument %s", p.name);
        if (p.writes && v.readonly)
            raise(PyExc_TypeError, "Expected a writable memoryview object for argument %s", p.name);
        a.present = true;
        a.count = v.shape[0];
    }

    void take_names(const param& p, std::size_t k)
    {
        PyObject* objs[2] = {objects_[p.py], objects_[p.py + 1]};
        const int elem[2] = {8, 1};
        for (int t = 0; t < 2; ++t) {
            if (objs[t] == Py_None) continue;
            if (!PyMemoryView_Check(objs[t]))
                raise(PyExc_TypeError, "Expected a memoryview object for argument %s", p.name);
            if (PyObject_GetBuffer(objs[t], &name_views_[t], PyBUF_FULL_RO) != 0) raise_current();
            const Py_buffer& v = name_views_[t];
            if (v.ndim != 1 || v.strides[0] != elem[t] || v.itemsize != elem[t] || v.suboffsets)
                raise(PyExc_TypeError, "Expected a continuous memoryview object for argument %s", p.name);
        }
        if (name_views_[0].obj && name_views_[1].obj) {
            arrays_[k].present = true;
            arrays_[k].count = name_views_[0].shape[0];
        }
    }

    // ---- step 4 ----------------------------------------------------------
    void check_groups()
    {
        for (std::size_t k = 0; k < m_.params.size(); ++k) {
            const param& g = m_.params[k];
            if (g.kind != role::group) continue;
            int64_t count = -1;
            for (const int member : g.members) {
                const array_state& a = arrays_[member];
                if (!a.present) continue;
                if (count < 0) count = a.count;
                else if (a.count != count)
                    raise(PyExc_TypeError, "Mismatching lengths of arguments %s", g.name);
            }
            derived_[k] = std::max<int64_t>(count, 0);
        }
    }

    void check_lengths()
    {
        for (std::size_t k = 0; k < m_.params.size(); ++k) {
            const param& p = m_.params[k];
            if (p.kind == role::array) {
                if (p.bytearray) size_bytearray(p, arrays_[k]);
                else check_view(p, arrays_[k]);
            } else if (p.kind == role::value) {
                derived_[k] = eval(p.expr);
            } else if (p.kind == role::text) {
                size_text(p, k);
            } else if (p.kind == role::names && arrays_[k].present) {
                make_name_list(p);
            }
        }
    }

    void check_view(const param& p, const array_state& a)
    {
        const bool known = p.expr >= 0 || p.group >= 0;
        const int64_t need = p.expr >= 0 ? eval(p.expr) : (p.group >= 0 ? derived_[p.group] : 0);
        if (!a.present) {
            if (p.enumeration) raise(PyExc_TypeError, "Expected a memoryview object for argument %s", p.name);
            if (!p.nullable && known && need > 0)
                raise(PyExc_TypeError, "Array is too short in argument %s", p.name);
            return;
        }
        if (known && a.count < need) {
            if (p.enumeration) raise(PyExc_TypeError, "Argument %s is too short", p.name);
            raise(PyExc_TypeError, "Array is too short in argument %s", p.name);
        }
    }

    void size_bytearray(const param& p, array_state& a)
    {
        const int64_t count = eval(p.expr);
        PyObject* obj = objects_[p.py];
        if (!p.enumeration) need_bytearray(p, obj);
        if (count < 0) raise(PyExc_ValueError, "Negative size for argument %s", p.name);
        if (p.elem > 0 && count > std::numeric_limits<int64_t>::max() / p.elem)
            raise(PyExc_ValueError, "Invalid size for argument %s", p.name);
        stage(obj, count * p.elem, a);
        a.present = true;
        a.count = count;
    }

    void size_text(const param& p, std::size_t k)
    {
        const int64_t size = eval(p.expr);
        if (size < 1 || size > std::numeric_limits<int32_t>::max())
            raise(PyExc_ValueError, "Invalid size for argument %s", p.name);
        stage(objects_[p.py], size, arrays_[k]);
        arrays_[k].present = true;
        arrays_[k].count = size;
    }

    // Up to this size a bytearray is resized before the call and the call
    // writes straight into it; a larger one is staged.
    static constexpr int64_t direct_bytes = int64_t{256} << 20;

    // The buffer a call fills for bytearray obj, bytes long, new bytes zero:
    // the bytearray itself, resized, up to direct_bytes; beyond, a staged
    // buffer (whose pages are not touched until written) with the
    // bytearray's old bytes copied in.
    static void stage(PyObject* obj, int64_t bytes, array_state& a)
    {
        if (bytes <= direct_bytes) {
            resize(obj, bytes, a);
            return;
        }
        if (bytes > std::numeric_limits<Py_ssize_t>::max()) {
            PyErr_SetString(PyExc_MemoryError, "Failed to allocate memory");
            raise_current();
        }
        a.stage = static_cast<char*>(std::calloc(static_cast<std::size_t>(std::max<int64_t>(bytes, 1)), 1));
        if (!a.stage) {
            PyErr_SetString(PyExc_MemoryError, "Failed to allocate memory");
            raise_current();
        }
        const Py_ssize_t old = PyByteArray_GET_SIZE(obj);
        std::memcpy(a.stage, PyByteArray_AS_STRING(obj), static_cast<std::size_t>(std::min<int64_t>(old, bytes)));
        a.target = obj;
        a.bytes = bytes;
    }

    // Resizes a bytearray (new bytes are zero) and holds its buffer.
    static void resize(PyObject* obj, int64_t bytes, array_state& a)
    {
        const Py_ssize_t old = PyByteArray_GET_SIZE(obj);
        if (PyByteArray_Resize(obj, static_cast<Py_ssize_t>(bytes)) != 0) raise_current();
        if (bytes > old) std::memset(PyByteArray_AS_STRING(obj) + old, 0, static_cast<std::size_t>(bytes - old));
        if (PyObject_GetBuffer(obj, &a.view, PyBUF_WRITABLE) != 0) raise_current();
        a.held = true;
    }

    // After a call that succeeded: each staged buffer becomes its bytearray's
    // content (new bytes are zero).
    void commit_stages()
    {
        for (array_state& a : arrays_) {
            if (!a.stage) continue;
            if (PyByteArray_Resize(a.target, static_cast<Py_ssize_t>(a.bytes)) != 0) raise_current();
            std::memcpy(PyByteArray_AS_STRING(a.target), a.stage, static_cast<std::size_t>(a.bytes));
        }
    }

    // Pointer k of the list is the buffer's start plus offset k; every
    // offset must start a terminated text inside the buffer.
    void make_name_list(const param& p)
    {
        const Py_buffer& offsets = name_views_[0];
        const Py_buffer& buffer = name_views_[1];
        const auto* off = static_cast<const int64_t*>(offsets.buf);
        const char* text = static_cast<const char*>(buffer.buf);
        const Py_ssize_t n = offsets.shape[0];
        try {
            names_.resize(static_cast<std::size_t>(n));
        } catch (const std::bad_alloc&) {
            PyErr_SetString(PyExc_MemoryError, "Failed to allocate memory");
            raise_current();
        }
        for (Py_ssize_t k = 0; k < n; ++k) {
            if (off[k] < 0 || off[k] >= buffer.len ||
                !std::memchr(text + off[k], '\0', static_cast<std::size_t>(buffer.len - off[k])))
                raise(PyExc_ValueError, "Invalid name offset in argument %s", p.name);
            names_[static_cast<std::size_t>(k)] = text + off[k];
        }
    }

    // ---- expressions -------------------------------------------------------
    int64_t eval(int n)
    {
        const node& x = m_.nodes[static_cast<std::size_t>(n)];
        switch (x.kind) {
        case node::number: return x.value;
        case node::scalar: return scalar_value(m_.params[x.a]);
        case node::call: return count(x);
        case node::len: return length(x.a);
        case node::group: return m_.params[x.a].group >= 0 ? derived_[m_.params[x.a].group] : length(x.a);
        case node::sum: {
            // The library takes a negative count as none; a sum beyond the
            // largest count is refused.
            int64_t s = 0;
            for (int64_t k = 0; k < length(x.a); ++k) {
                const int64_t v = std::max<int64_t>(element(x.a, k), 0);
                if (v > std::numeric_limits<int64_t>::max() - s)
                    raise(PyExc_ValueError, "Invalid size for argument %s", m_.params[x.a].name);
                s += v;
            }
            return s;
        }
        case node::maximum: return std::max(eval(x.a), eval(x.b));
        case node::ends: return ends(x.a, x.b, eval(x.d), false);
        case node::spans: return ends(x.a, x.b, eval(x.d), true);
        case node::visited: return visited(x.a, x.b, x.c, eval(x.d));
        case node::add: return eval(x.a) + eval(x.b);
        case node::sub: return eval(x.a) - eval(x.b);
        case node::mul: return eval(x.a) * eval(x.b);
        case node::cond: return eval(x.a) != 0 ? eval(x.b) : eval(x.c);
        }
        return 0;
    }

    int64_t scalar_value(const param& p) const
    {
        return p.code == 'L' ? py_[p.py].l : py_[p.py].i;
    }

    int64_t length(int p) const { return arrays_[p].present ? arrays_[p].count : 0; }

    int64_t element(int p, int64_t k) const
    {
        const char* at = static_cast<const char*>(arrays_[p].data()) + k * m_.params[p].elem;
        if (m_.params[p].elem == 4) {
            int32_t v;
            std::memcpy(&v, at, 4);
            return v;
        }
        int64_t v;
        std::memcpy(&v, at, 8);
        return v;
    }

    // The largest end of the nonempty ranges b[k] .. e[k] - 1 (or of e[k]
    // elements from b[k]), k < n; a nonempty range that starts below 0 is
    // refused.
    int64_t ends(int b, int e, int64_t n, bool counted) const
    {
        n = std::min({n, length(b), length(e)});
        int64_t top = 0;
        for (int64_t k = 0; k < n; ++k) {
            const int64_t lo = element(b, k), hi = counted ? lo + element(e, k) : element(e, k);
            if (hi <= lo) continue;
            if (lo < 0) raise(PyExc_ValueError, "Invalid position in argument %s", m_.params[b].name);
            top = std::max(top, hi);
        }
        return top;
    }

    // The sum of the positive m[p] over the positions p of the ranges.
    int64_t visited(int b, int e, int m, int64_t n) const
    {
        n = std::min({n, length(b), length(e)});
        int64_t total = 0;
        for (int64_t k = 0; k < n; ++k)
            for (int64_t p = std::max<int64_t>(element(b, k), 0); p < element(e, k) && p < length(m); ++p)
                total += std::max<int64_t>(element(m, p), 0);
        return total;
    }

    // A count function of the library, called once per arguments.
    int64_t count(const node& x)
    {
        int64_t args[4] = {};
        const int nargs = static_cast<int>(x.args.size());
        for (int k = 0; k < nargs && k < 4; ++k) args[k] = eval(x.args[static_cast<std::size_t>(k)]);
        const memo_entry* hit = nullptr;
        for (const memo_entry& e : memo_)
            if (e.fn == x.fn && e.nargs == nargs && std::equal(args, args + nargs, e.args)) hit = &e;
        if (!hit) hit = &fetch(*x.fn, args, nargs);
        const char code = x.fn->codes[1 + nargs + x.value];
        const slot& v = hit->out[x.value];
        return code == 'Q' ? v.l : code == 'I' ? v.i : static_cast<int64_t>(v.d);
    }

    const memo_entry& fetch(const fn_entry& fn, const int64_t* args, int nargs)
    {
        memo_entry e{&fn, nargs, {}, {}};
        std::copy(args, args + nargs, e.args);
        slot c[12];
        c[0].p = handle_;
        const char* codes = fn.codes;
        const int n = static_cast<int>(std::strlen(codes));
        for (int k = 1; k < n; ++k) {
            if (k <= nargs) {
                if (codes[k] == 'L') c[k].l = args[k - 1];
                else c[k].i = static_cast<int32_t>(args[k - 1]);
            } else {
                c[k].p = &e.out[k - 1 - nargs];
            }
        }
        const int32_t code = call_released(fn, c, self_);
        if (code != 0) throw response{code};
        memo_.push_back(e);
        return memo_.back();
    }

    // ---- step 5 ----------------------------------------------------------
    void fill(slot* c)
    {
        if (!m_.is_static) c[0].p = handle_;
        for (std::size_t k = 0; k < m_.params.size(); ++k) {
            const param& p = m_.params[k];
            if (p.c_index < 0) continue;
            slot& s = c[p.c_index];
            switch (p.kind) {
            case role::scalar: s = py_[p.py]; break;
            case role::output: s.p = &outputs_[k]; break;
            case role::array:
            case role::text: s.p = arrays_[k].present ? arrays_[k].data() : nullptr; break;
            case role::group: put_count(s, p.code, derived_[k]); break;
            case role::value: put_count(s, p.code, derived_[k]); break;
            case role::text_size: put_count(s, p.code, arrays_[p.members[0]].count); break;
            case role::names: s.p = names_.empty() ? nullptr : names_.data(); break;
            case role::ignored: break;
            }
        }
    }

    static void put_count(slot& s, char code, int64_t value)
    {
        if (code == 'L') s.l = value;
        else s.i = static_cast<int32_t>(value);
    }

    // ---- step 8 ----------------------------------------------------------
    PyObject* result()
    {
        PyObject* items[max_params];
        int n = 0;
        for (std::size_t k = 0; k < m_.params.size(); ++k) {
            const param& p = m_.params[k];
            if (p.kind != role::output) continue;
            PyObject* item = output_object(p.code, outputs_[k]);
            if (!item) {
                for (int t = 0; t < n; ++t) Py_DECREF(items[t]);
                return nullptr;
            }
            items[n++] = item;
        }
        PyObject* member = Py_None;
        Py_INCREF(member);
        if (n == 1) {
            Py_DECREF(member);
            member = items[0];
        } else if (n > 1) {
            Py_DECREF(member);
            member = PyTuple_New(n);
            if (!member) {
                for (int t = 0; t < n; ++t) Py_DECREF(items[t]);
                return nullptr;
            }
            for (int t = 0; t < n; ++t) PyTuple_SET_ITEM(member, t, items[t]);
        }
        PyObject* answer = Py_BuildValue("(iN)", 0, member);
        return answer;
    }

    static PyObject* output_object(char code, const slot& v)
    {
        switch (code) {
        case 'I': return PyLong_FromLong(v.i);
        case 'Q': return PyLong_FromLongLong(v.l);
        case 'D': return PyFloat_FromDouble(v.d);
        default: return wrap_new_task(static_cast<ZLMtask_t>(v.p));
        }
    }

    const method& m_;
    PyObject* self_;
    void* handle_;
    slot py_[max_args] = {};
    PyObject* objects_[max_args] = {};
    array_state arrays_[max_params];
    int64_t derived_[max_params] = {};
    slot outputs_[max_params] = {};
    Py_buffer name_views_[2] = {};
    std::vector<const char*> names_;
    std::vector<memo_entry> memo_;
};

}  // namespace

PyObject* run_method(const method& m, PyObject* self, PyObject* args)
{
    std::optional<call_lock> lock;
    if (!m.is_static) lock.emplace(self);
    // Called from a callback of a library call that still runs on the
    // object (the thread already holds its mutex), a change would pull the
    // data from under that call: a task grown or shrunk in a progress
    // function crashed the optimizer, an environment stream relinked while
    // it writes deadlocked. Reading is allowed.
    if (m.changes && state_of(self)->depth > 1 && handle_of(self, m.on_task)) {
      PyErr_Format(PyExc_RuntimeError,
                   "%s cannot change the %s while one of its library calls runs", m.name.c_str(),
                   m.on_task ? "task" : "environment");
      return nullptr;
    }
    try {
        frame f(m, self);
        try {
            return f.run(args);
        } catch (const response& r) {
            return frame::pair(r.code, Py_None);
        }
    } catch (const python_error&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        PyErr_SetString(PyExc_MemoryError, "Failed to allocate memory");
        return nullptr;
    }
}

}  // namespace zlmpy
