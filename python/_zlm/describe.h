// The parsed form of a row (see frame.h): one method per form, with its
// parameters, their roles and the expressions of their counts. Parsing and
// checking happen once, when the module is first imported; the frame runs a
// method by walking its parameter list.
#pragma once

#include "frame.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zlmpy {

constexpr int max_args = 16;    // Python arguments of one method
constexpr int max_params = 24;  // C parameters of one function

enum class role : uint8_t {
    scalar,     // a Python scalar passed to the C function
    ignored,    // a Python int the C function does not take
    output,     // a scalar output (the result member)
    array,      // an array argument
    group,      // the count of a length group
    value,      // a value computed from other arguments
    text_size,  // the buffer size of a text output
    text,       // a text output into a bytearray
    names,      // a list of texts as offsets and a byte buffer
};

struct node {
    enum kind_t : uint8_t { number, scalar, call, len, sum, group, maximum, ends, spans, visited, add, sub, mul, cond };
    kind_t kind = number;
    int64_t value = 0;    // the number; for a call the output taken (0-based)
    int a = -1, b = -1, c = -1, d = -1;  // operands (nodes) or parameters
    const fn_entry* fn = nullptr;        // the count function of a call
    std::vector<int> args;               // the argument nodes of a call
};

struct param {
    role kind = role::scalar;
    char code = 0;      // the C code letter (0 for an ignored argument)
    int c_index = -1;   // the position in the C call, handle included
    int py = -1;        // the Python argument (the first of two for names)
    std::string name;
    int expr = -1;      // requirement, value or text size (a node)
    bool enumeration = false;
    bool nullable = false;
    bool stays_view = false;
    bool input_bytearray = false;
    bool bytearray = false;  // a bytearray in this method's form
    bool writes = false;     // the C function writes the array
    int elem = 0;            // element size in bytes
    std::vector<int> members;  // group members; the text of a size
    int group = -1;            // the group that sizes an array
};

struct method {
    std::string name;
    fn_entry fn;
    bool on_task = false;
    bool is_static = false;
    bool bytearray_form = false;
    // The C function may change the object (a task's data, an environment's
    // streams): refused from a callback of a running call on the object.
    bool changes = false;
    std::vector<param> params;
    std::vector<node> nodes;
    std::string letters;  // the parser format, one letter per Python argument
    std::string format;   // letters + ":" + name
    int c_count = 0;      // C parameters, handle included
};

// Runs a generated method (the frame's eight steps).
PyObject* run_method(const method& m, PyObject* self, PyObject* args);

}  // namespace zlmpy
