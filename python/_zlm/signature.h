// Calling a C function of the library through a uniform argument array.
//
// Every generated method is a row that names one ZLM_ function. From the
// function's type this header derives a code letter per parameter (what kind
// of value it takes) and an invoker that calls the function with its
// arguments taken from an array of slots. The method frame fills the slots
// from the Python arguments as the row's description says and checks, when
// the module is imported, that the description agrees with the codes.
//
// ZLMPY_FN(name) is the address of ZLM_<name> when the public header declares
// it, else the tag `absent`: rows of functions that the library does not
// offer yet compile and are left out of the method tables.
#pragma once

#include "zolma.h"
#include "zlm_available.h"

#include <cstdint>
#include <type_traits>
#include <utility>

namespace zlmpy {

// One argument of a C call.
union slot {
    int32_t i;
    int64_t l;
    double d;
    const char* s;
    void* p;
};

using invoker = ZLMrescodee (*)(const slot* args);

// The function pointer of a row and the code letters of its parameters, or
// nothing for a function the library does not declare.
struct fn_entry {
    invoker call = nullptr;
    const char* codes = nullptr;
};

struct absent {};

// Code letters:
//   T task handle, E environment handle, t address of a task handle (a new
//   task), i 32-bit integer or enumeration, L 64-bit integer, d double,
//   s text in, c text buffer out, N list of texts, I/J int32 array (out/in),
//   Q/R int64 array (out/in), D/C double array (out/in), ? anything else.
template <class T>
constexpr char code_of()
{
    using P = std::remove_pointer_t<T>;
    if constexpr (std::is_same_v<T, ZLMtask_t>) return 'T';
    else if constexpr (std::is_same_v<T, ZLMenv_t>) return 'E';
    else if constexpr (std::is_same_v<T, ZLMtask_t*>) return 't';
    else if constexpr (std::is_same_v<T, double>) return 'd';
    else if constexpr ((std::is_integral_v<T> || std::is_enum_v<T>) && sizeof(T) == 4) return 'i';
    else if constexpr (std::is_integral_v<T> && sizeof(T) == 8) return 'L';
    else if constexpr (std::is_same_v<T, const char*>) return 's';
    else if constexpr (std::is_same_v<T, char*>) return 'c';
    else if constexpr (std::is_same_v<T, const char* const*>) return 'N';
    else if constexpr (!std::is_pointer_v<T>) return '?';
    else if constexpr (std::is_same_v<std::remove_const_t<P>, double>) return std::is_const_v<P> ? 'C' : 'D';
    else if constexpr ((std::is_integral_v<P> || std::is_enum_v<P>) && sizeof(P) == 4) return std::is_const_v<P> ? 'J' : 'I';
    else if constexpr (std::is_integral_v<P> && sizeof(P) == 8) return std::is_const_v<P> ? 'R' : 'Q';
    else return '?';
}

template <class T>
T slot_value(const slot& s)
{
    if constexpr (std::is_pointer_v<T>) return static_cast<T>(s.p);
    else if constexpr (std::is_same_v<T, double>) return s.d;
    else if constexpr (sizeof(T) == 8) return static_cast<T>(s.l);
    else return static_cast<T>(s.i);
}

template <auto F>
struct signature;

template <class... A, ZLMrescodee (*F)(A...)>
struct signature<F> {
    static constexpr char codes[] = {code_of<A>()..., '\0'};

    static ZLMrescodee invoke(const slot* args)
    {
        return call(args, std::index_sequence_for<A...>{});
    }

  private:
    template <std::size_t... I>
    static ZLMrescodee call(const slot* args, std::index_sequence<I...>)
    {
        return F(slot_value<A>(args[I])...);
    }
};

// Whether ZLMPY_FN gave a function (rather than the tag absent).
template <auto F>
constexpr bool available = !std::is_same_v<std::remove_cvref_t<decltype(F)>, absent>;

template <auto F>
constexpr fn_entry entry_of()
{
    if constexpr (!available<F>) return {};
    else return {&signature<F>::invoke, signature<F>::codes};
}

}  // namespace zlmpy

// Availability probe: zlm_available.h defines ZLMPY_HAVE_<name> as "~," for
// every declared function, which shifts the address into the second place.
#define ZLMPY_SECOND(a, b, ...) b
#define ZLMPY_SECOND_EXPANDED(...) ZLMPY_SECOND(__VA_ARGS__)
#define ZLMPY_FN(name) \
    ZLMPY_SECOND_EXPANDED(ZLMPY_HAVE_##name & ZLM_##name, ::zlmpy::absent{}, ~)
