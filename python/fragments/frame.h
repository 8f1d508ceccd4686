// The kernel frame of the `fragments` module: argument parsing, array views,
// checked element access, results and failures, shared by every kernel.
//
// A kernel is one compiled loop over arrays that the Python caller owns. The
// frame parses the positional arguments, views each array argument in place
// (no copy), runs the kernel body, releases the views and turns the body's
// return value into a Python object. Failures: the parser's own exceptions;
// ValueError "Invalid array shape or type for argument 'x'" for an array of
// the wrong dimension or element type, or a read-only buffer passed for an
// array the kernel writes (and for an indirect buffer, or one whose strides
// are not whole elements); ValueError naming the argument for a buffer too
// short for the counts given, an index outside a buffer, or a zero divisor;
// MemoryError when scratch memory cannot be had. No caller input can make a
// kernel touch memory outside the buffers it was given.
//
// ---------------------------------------------------------------------------
// How to add a kernel
// ---------------------------------------------------------------------------
// 1. Write the kernel as a plain function in the family's .cpp file. Its
//    parameters are the kernel's positional arguments in call order; their
//    types fix the parse format and the array rules:
//      int32_t, int64_t, double    parsed as "i", "L", "d"
//      bool                        a flag: the truth value of any object ("p")
//      in_i32<"name">, in_i64<"name">, in_f64<"name">
//                                  1-D arrays the kernel only reads
//      out_i32<"name">, out_i64<"name">, out_f64<"name">
//                                  1-D arrays the kernel writes (and may read);
//                                  read-only buffers are refused
//      in_i32_2d, out_i32_2d, in_f64_2d, out_f64_2d
//                                  2-D arrays, element x(r, c)
//      in_i32_list<"name">         1-D object array (format "O") whose entries
//                                  are None or 1-D int32 arrays
//    The name in quotes is the argument's name in error messages. Arrays
//    accept None as an empty array; give `required` as the second template
//    argument (in_i32<"rshape", required>) where None must be refused like
//    any object without a buffer. Buffer formats are classified by their
//    first letter and item size together: int32 is "i", or "l" of 4 bytes;
//    int64 is "q", or "l" of 8 bytes; double is "d".
//    The return type is the result: void (None), int32_t, int64_t, bool, or
//    std::tuple of int32_t, int64_t and bool items.
// 2. Read and write elements with x[k] (x(r, c) for 2-D arrays). Every access
//    is checked: an index outside the array raises ValueError "Index out of
//    range in argument 'x'"; an absent (None) array has no elements.
// 3. Before touching arrays, check them against the counts the kernel is
//    given: x.need(n) asks for elements 0 .. n-1, x.need(first, n) for
//    first .. first+n-1, x.check_index(k) for one element (raising "Array is
//    too short in argument 'x'" or the index message). Where a check up
//    front is possible, nothing is written when it fails.
// 4. Integer arithmetic: the module is compiled with -fwrapv, so int32_t and
//    int64_t sums and products wrap in two's complement as the kernels
//    state; index arithmetic is done in int64_t. Divide with quotient() and
//    remainder() below, which raise "Division by zero in argument 'x'".
// 5. Scratch memory: scratch<T> s(n, "name") is zero-filled, checked like an
//    array, and freed when the kernel returns.
// 6. Register the kernel in its family's table (bottom of the family file):
//        {method<chain_range>, {656}},
//        {method<largest_indices>, {642, 641}},   // one kernel, two names
//    The numbers are the N of its "_c_closure_N" names. A new family file
//    also declares its table in families.h and lists it in module.cpp; the
//    module refuses to load when two kernels claim one name.
// 7. Test it with NumPy arrays in tests/ beside this file (pytest, run by
//    `ctest -R python.fragments`); a frame form that no kernel uses yet is
//    tested through the probe module in tests/probe.
// ---------------------------------------------------------------------------
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace fragments {

// ----- failures -------------------------------------------------------------

// What went wrong with an argument; each kind has its own ValueError text.
enum class fault { shape_or_type, too_short, index, zero_divisor };

// Thrown by the frame and the kernels; the frame turns it into ValueError.
struct kernel_error {
    fault kind;
    const char* argument;
};

// Thrown when a Python exception is already set (by the parser or the
// interpreter's buffer machinery).
struct python_error {};

[[noreturn]] inline void fail(fault kind, const char* argument)
{
    throw kernel_error{kind, argument};
}

// Drops one reference to an interpreter object; null is ignored. The
// interpreter's own release handles immortal objects and free-threaded
// reference counts.
inline void fragments_xdecref(PyObject* object)
{
    Py_XDECREF(object);
}

// ----- argument names -------------------------------------------------------

// A string literal usable as a template argument: the name of an array
// argument as it appears in error messages.
template <std::size_t N>
struct arg_name {
    char text[N];
    constexpr arg_name(const char (&s)[N]) { std::copy_n(s, N, text); }
};

enum class access { read, write };
enum class presence { optional, required };
inline constexpr presence required = presence::required;

// ----- the views a call holds -------------------------------------------------

// The memory views taken by one kernel call, released (last first) when the
// call ends, on every path.
class view_set {
public:
    view_set() = default;
    view_set(const view_set&) = delete;
    view_set& operator=(const view_set&) = delete;
    ~view_set() { release(); }

    // Views `object`; throws python_error when it exports no buffer.
    const Py_buffer& open(PyObject* object)
    {
        PyObject* view = PyMemoryView_FromObject(object);
        if (view == nullptr) {
            throw python_error{};
        }
        views_.push_back(view);
        return *PyMemoryView_GET_BUFFER(view);
    }

    void release()
    {
        while (!views_.empty()) {
            fragments_xdecref(views_.back());
            views_.pop_back();
        }
    }

private:
    std::vector<PyObject*> views_;
};

// Whether a buffer's format letter and item size give elements of type T.
template <class T>
bool format_holds(const Py_buffer& b)
{
    const char letter = b.format != nullptr ? b.format[0] : 'B';
    if constexpr (std::is_same_v<T, std::int32_t>) {
        return (letter == 'i' || letter == 'l') && b.itemsize == 4;
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return (letter == 'q' || letter == 'l') && b.itemsize == 8;
    } else {
        static_assert(std::is_same_v<T, double>);
        return letter == 'd' && b.itemsize == 8;
    }
}

// Whether the buffer's elements are addressed directly from its start (no
// indirect dimension) through strides that are whole multiples of the item
// size.
inline bool directly_addressed(const Py_buffer& b)
{
    for (int d = 0; d < b.ndim; ++d) {
        if (b.suboffsets != nullptr && b.suboffsets[d] >= 0) {
            return false;
        }
        if (b.strides != nullptr && b.strides[d] % b.itemsize != 0) {
            return false;
        }
    }
    return true;
}

// The array rules: dimension count, element type, writability, and direct
// addressing.
template <class T>
void check_form(const Py_buffer& b, int ndim, access mode, const char* name)
{
    const bool ok = b.ndim == ndim && format_holds<T>(b) && b.shape != nullptr &&
                    !(mode == access::write && b.readonly) && directly_addressed(b);
    if (!ok) {
        fail(fault::shape_or_type, name);
    }
}

inline Py_ssize_t byte_stride(const Py_buffer& b, int d)
{
    if (b.strides != nullptr) {
        return b.strides[d];
    }
    Py_ssize_t s = b.itemsize;
    for (int e = b.ndim - 1; e > d; --e) {
        s *= b.shape[e];
    }
    return s;
}

// ----- 1-D arrays -------------------------------------------------------------

// A 1-D array argument: its first element, byte stride (negative for a
// reversed view) and element count. Absent (None): no elements.
template <class T, arg_name Name, access Mode = access::read,
          presence Presence = presence::optional>
class array1 {
public:
    using value_type = T;
    using element = std::conditional_t<Mode == access::write, T, const T>;
    static constexpr const char* name = Name.text;
    static constexpr access mode = Mode;
    static constexpr presence presence_rule = Presence;

    array1() = default;
    array1(char* base, Py_ssize_t stride, std::int64_t size)
        : base_(base), stride_(stride), size_(size), present_(true)
    {
    }

    std::int64_t size() const { return size_; }
    bool present() const { return present_; }

    element& operator[](std::int64_t k) const
    {
        check_index(k);
        return *reinterpret_cast<element*>(base_ + k * stride_);
    }

    void check_index(std::int64_t k) const
    {
        if (k < 0 || k >= size_) {
            fail(fault::index, name);
        }
    }

    // Elements 0 .. n-1 exist (nothing asked when n <= 0).
    void need(std::int64_t n) const
    {
        if (n > size_) {
            fail(fault::too_short, name);
        }
    }

    // Elements first .. first+n-1 exist (nothing asked when n <= 0).
    void need(std::int64_t first, std::int64_t n) const
    {
        if (n <= 0) {
            return;
        }
        if (first < 0) {
            fail(fault::index, name);
        }
        if (n > size_ - first) {
            fail(fault::too_short, name);
        }
    }

private:
    char* base_ = nullptr;
    Py_ssize_t stride_ = 0;
    std::int64_t size_ = 0;
    bool present_ = false;
};

template <arg_name N, presence P = presence::optional>
using in_i32 = array1<std::int32_t, N, access::read, P>;
template <arg_name N, presence P = presence::optional>
using in_i64 = array1<std::int64_t, N, access::read, P>;
template <arg_name N, presence P = presence::optional>
using in_f64 = array1<double, N, access::read, P>;
template <arg_name N, presence P = presence::optional>
using out_i32 = array1<std::int32_t, N, access::write, P>;
template <arg_name N, presence P = presence::optional>
using out_i64 = array1<std::int64_t, N, access::write, P>;
template <arg_name N, presence P = presence::optional>
using out_f64 = array1<double, N, access::write, P>;

// ----- 2-D arrays -------------------------------------------------------------

// A 2-D array argument: element (r, c) at r x row stride + c x column stride
// bytes from the first element. Absent (None): 0 rows and 0 columns.
template <class T, arg_name Name, access Mode = access::read,
          presence Presence = presence::optional>
class array2 {
public:
    using value_type = T;
    using element = std::conditional_t<Mode == access::write, T, const T>;
    static constexpr const char* name = Name.text;
    static constexpr access mode = Mode;
    static constexpr presence presence_rule = Presence;

    array2() = default;
    array2(char* base, Py_ssize_t row_stride, Py_ssize_t col_stride,
           std::int64_t rows, std::int64_t cols)
        : base_(base), row_stride_(row_stride), col_stride_(col_stride),
          rows_(rows), cols_(cols), present_(true)
    {
    }

    std::int64_t rows() const { return rows_; }
    std::int64_t cols() const { return cols_; }
    // The distances in bytes between neighbouring rows and columns.
    Py_ssize_t row_stride() const { return row_stride_; }
    Py_ssize_t col_stride() const { return col_stride_; }
    bool present() const { return present_; }

    element& operator()(std::int64_t r, std::int64_t c) const
    {
        if (r < 0 || r >= rows_ || c < 0 || c >= cols_) {
            fail(fault::index, name);
        }
        return *reinterpret_cast<element*>(base_ + r * row_stride_ + c * col_stride_);
    }

    // At least `rows` rows and `cols` columns (a count <= 0 asks nothing).
    void need(std::int64_t rows, std::int64_t cols) const
    {
        if (rows > rows_ || cols > cols_) {
            fail(fault::too_short, name);
        }
    }

private:
    char* base_ = nullptr;
    Py_ssize_t row_stride_ = 0;
    Py_ssize_t col_stride_ = 0;
    std::int64_t rows_ = 0;
    std::int64_t cols_ = 0;
    bool present_ = false;
};

template <arg_name N, presence P = presence::optional>
using in_i32_2d = array2<std::int32_t, N, access::read, P>;
template <arg_name N, presence P = presence::optional>
using out_i32_2d = array2<std::int32_t, N, access::write, P>;
template <arg_name N, presence P = presence::optional>
using in_f64_2d = array2<double, N, access::read, P>;
template <arg_name N, presence P = presence::optional>
using out_f64_2d = array2<double, N, access::write, P>;

// ----- sequences of int32 arrays ---------------------------------------------

// A 1-D object array (format exactly "O") whose entries are None or 1-D int32
// arrays; entry k is viewed like an int32 array argument of the same name.
template <arg_name Name, access Mode = access::read>
class array_list {
public:
    using entry = array1<std::int32_t, Name, Mode>;
    static constexpr const char* name = Name.text;

    array_list() = default;
    explicit array_list(const std::vector<entry>* entries) : entries_(entries) {}

    std::int64_t size() const
    {
        return entries_ != nullptr ? static_cast<std::int64_t>(entries_->size()) : 0;
    }

    const entry& operator[](std::int64_t k) const
    {
        if (k < 0 || k >= size()) {
            fail(fault::index, name);
        }
        return (*entries_)[static_cast<std::size_t>(k)];
    }

private:
    const std::vector<entry>* entries_ = nullptr;
};

template <arg_name N>
using in_i32_list = array_list<N, access::read>;

// ----- scratch memory ---------------------------------------------------------

// A zero-filled scratch block of n elements, freed when the kernel returns;
// indexed like an array argument (errors name `name`).
template <class T>
class scratch {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    scratch(std::int64_t n, const char* name) : size_(n > 0 ? n : 0), name_(name)
    {
        if (size_ > 0) {
            data_ = static_cast<T*>(std::calloc(static_cast<std::size_t>(size_), sizeof(T)));
            if (data_ == nullptr) {
                throw std::bad_alloc();
            }
        }
    }
    scratch(const scratch&) = delete;
    scratch& operator=(const scratch&) = delete;
    ~scratch() { std::free(data_); }

    std::int64_t size() const { return size_; }

    T& operator[](std::int64_t k)
    {
        if (k < 0 || k >= size_) {
            fail(fault::index, name_);
        }
        return data_[k];
    }

private:
    T* data_ = nullptr;
    std::int64_t size_;
    const char* name_;
};

// ----- division ---------------------------------------------------------------

// Truncating integer division and its remainder (sign of the dividend), in
// two's complement: the most negative value divided by -1 wraps to itself.
// A zero divisor raises the error naming `divisor_name`.
template <class I>
I quotient(I a, I b, const char* divisor_name)
{
    static_assert(std::is_integral_v<I> && std::is_signed_v<I>);
    if (b == 0) {
        fail(fault::zero_divisor, divisor_name);
    }
    if (b == -1) {
        return static_cast<I>(0 - static_cast<std::make_unsigned_t<I>>(a));
    }
    return a / b;
}

template <class I>
I remainder(I a, I b, const char* divisor_name)
{
    static_assert(std::is_integral_v<I> && std::is_signed_v<I>);
    if (b == 0) {
        fail(fault::zero_divisor, divisor_name);
    }
    if (b == -1) {
        return 0;
    }
    return a % b;
}

// ----- argument parsing -------------------------------------------------------

// param<T> gives, for one kernel parameter type, its parse letter, the slot
// the parser fills, and the conversion of that slot into the kernel's value.
template <class T>
struct param;

template <>
struct param<std::int32_t> {
    static constexpr char letter = 'i';
    using slot = int;
    static std::int32_t take(slot v, view_set&) { return v; }
};

template <>
struct param<std::int64_t> {
    static constexpr char letter = 'L';
    using slot = long long;
    static std::int64_t take(slot v, view_set&) { return v; }
};

template <>
struct param<double> {
    static constexpr char letter = 'd';
    using slot = double;
    static double take(slot v, view_set&) { return v; }
};

template <>
struct param<bool> {
    static constexpr char letter = 'p';
    using slot = int;
    static bool take(slot v, view_set&) { return v != 0; }
};

template <class T, arg_name N, access A, presence P>
struct param<array1<T, N, A, P>> {
    using array = array1<T, N, A, P>;
    static constexpr char letter = 'O';
    using slot = PyObject*;

    static array take(PyObject* object, view_set& views)
    {
        if (object == Py_None && P == presence::optional) {
            return array();
        }
        const Py_buffer& b = views.open(object);
        check_form<T>(b, 1, A, array::name);
        return array(static_cast<char*>(b.buf), byte_stride(b, 0), b.shape[0]);
    }
};

template <class T, arg_name N, access A, presence P>
struct param<array2<T, N, A, P>> {
    using array = array2<T, N, A, P>;
    static constexpr char letter = 'O';
    using slot = PyObject*;

    static array take(PyObject* object, view_set& views)
    {
        if (object == Py_None && P == presence::optional) {
            return array();
        }
        const Py_buffer& b = views.open(object);
        check_form<T>(b, 2, A, array::name);
        return array(static_cast<char*>(b.buf), byte_stride(b, 0), byte_stride(b, 1),
                     b.shape[0], b.shape[1]);
    }
};

// The entry tables of the sequence arguments of one call live as long as the
// call's views; the view_set is declared first, so it outlives them.
template <arg_name N, access A>
struct param<array_list<N, A>> {
    using list = array_list<N, A>;
    using entry = typename list::entry;
    static constexpr char letter = 'O';
    using slot = PyObject*;

    // Per-call storage for the entries (one table per sequence argument).
    struct holder {
        std::vector<entry> entries;
    };

    static list take(PyObject* object, view_set& views, holder& h)
    {
        if (object == Py_None) {
            return list(&h.entries);
        }
        const Py_buffer& b = views.open(object);
        const bool ok = b.ndim == 1 && b.format != nullptr && b.format[0] == 'O' &&
                        b.format[1] == '\0' && b.itemsize == sizeof(PyObject*) &&
                        b.shape != nullptr && directly_addressed(b);
        if (!ok) {
            fail(fault::shape_or_type, list::name);
        }
        const Py_ssize_t stride = byte_stride(b, 0);
        h.entries.reserve(static_cast<std::size_t>(b.shape[0]));
        for (Py_ssize_t k = 0; k < b.shape[0]; ++k) {
            PyObject* item = *reinterpret_cast<PyObject**>(static_cast<char*>(b.buf) + k * stride);
            if (item == nullptr || item == Py_None) {
                h.entries.emplace_back();
                continue;
            }
            const Py_buffer& e = views.open(item);
            check_form<std::int32_t>(e, 1, A, list::name);
            h.entries.emplace_back(static_cast<char*>(e.buf), byte_stride(e, 0), e.shape[0]);
        }
        return list(&h.entries);
    }
};

// ----- results ----------------------------------------------------------------

inline PyObject* result_item(std::int32_t v) { return PyLong_FromLong(v); }
inline PyObject* result_item(std::int64_t v) { return PyLong_FromLongLong(v); }
inline PyObject* result_item(bool v) { return PyBool_FromLong(v ? 1 : 0); }

template <class T>
PyObject* make_result(const T& value)
{
    return result_item(value);
}

template <class... T>
PyObject* make_result(const std::tuple<T...>& values)
{
    PyObject* tuple = PyTuple_New(sizeof...(T));
    if (tuple == nullptr) {
        return nullptr;
    }
    bool ok = true;
    Py_ssize_t slot = 0;
    std::apply(
        [&](const T&... v) {
            ((ok = ok && [&] {
                  PyObject* item = result_item(v);
                  if (item == nullptr) {
                      return false;
                  }
                  PyTuple_SET_ITEM(tuple, slot++, item);
                  return true;
              }()),
             ...);
        },
        values);
    if (!ok) {
        fragments_xdecref(tuple);
        return nullptr;
    }
    return tuple;
}

// ----- the frame ----------------------------------------------------------------

namespace detail {

template <class T>
struct is_list : std::false_type {};
template <arg_name N, access A>
struct is_list<array_list<N, A>> : std::true_type {};

// Extra per-call storage a parameter needs (only sequence arguments).
template <class T>
struct holder_of {
    using type = std::monostate;
};
template <arg_name N, access A>
struct holder_of<array_list<N, A>> {
    using type = typename param<array_list<N, A>>::holder;
};

template <class T>
T take(typename param<T>::slot s, view_set& views, typename holder_of<T>::type& h)
{
    if constexpr (is_list<T>::value) {
        return param<T>::take(s, views, h);
    } else {
        return param<T>::take(s, views);
    }
}

template <class... A>
constexpr std::array<char, sizeof...(A) + 1> format_of()
{
    return {param<A>::letter..., '\0'};
}

inline void set_value_error(const kernel_error& e)
{
    const char* text = "Invalid array shape or type for argument '%s'";
    switch (e.kind) {
    case fault::shape_or_type:
        break;
    case fault::too_short:
        text = "Array is too short in argument '%s'";
        break;
    case fault::index:
        text = "Index out of range in argument '%s'";
        break;
    case fault::zero_divisor:
        text = "Division by zero in argument '%s'";
        break;
    }
    PyErr_Format(PyExc_ValueError, text, e.argument);
}

template <class R, class... A, std::size_t... I>
PyObject* run(R (*body)(A...), PyObject* args, std::index_sequence<I...>)
{
    static constexpr auto format = format_of<A...>();
    std::tuple<typename param<A>::slot...> slots{};
    if (!PyArg_ParseTuple(args, format.data(), &std::get<I>(slots)...)) {
        return nullptr;
    }
    try {
        view_set views;
        std::tuple<typename holder_of<A>::type...> holders{};
        // Braced initialization takes the arrays strictly in argument order.
        std::tuple<A...> values{take<A>(std::get<I>(slots), views, std::get<I>(holders))...};
        if constexpr (std::is_void_v<R>) {
            std::apply(body, values);
            views.release();
            Py_RETURN_NONE;
        } else {
            const R result = std::apply(body, values);
            views.release();
            return make_result(result);
        }
    } catch (const kernel_error& e) {
        set_value_error(e);
    } catch (const python_error&) {
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    }
    return nullptr;
}

}  // namespace detail

// The Python-callable entry of kernel `Body`: the frame around its body.
template <auto Body>
PyObject* method(PyObject* /*module*/, PyObject* args)
{
    return [&]<class R, class... A>(R (*body)(A...)) {
        return detail::run(body, args, std::index_sequence_for<A...>{});
    }(+Body);
}

// ----- registration ---------------------------------------------------------

// The "_c_closure_N" numbers one kernel is registered under.
struct name_list {
    template <class... N>
    constexpr name_list(N... numbers) : count(sizeof...(N)), number{static_cast<int>(numbers)...}
    {
        static_assert(sizeof...(N) >= 1 && sizeof...(N) <= 16);
    }
    int count;
    std::array<int, 16> number;
};

struct kernel_entry {
    PyCFunction function;
    name_list names;
};

using kernel_family = std::span<const kernel_entry>;

}  // namespace fragments
