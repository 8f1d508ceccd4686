// Parsing the rows of the generated methods and building the method tables.
//
// Each row is read once, when the module is first imported: its tokens are
// matched against the code letters of the C function's parameters, its
// expressions are parsed into nodes, and one method is made per form that
// the row asks for. A row that does not agree with its C function (a wrong
// token count, a token of the wrong kind for the parameter, an unknown name)
// makes the import fail with SystemError naming the row, so every row is
// checked whenever the module is loaded. Rows whose C function (or one of
// whose count functions) the library does not declare are left out.
#include "describe.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

namespace zlmpy {
namespace {

const row_table* const all_tables[] = {
    &env_rows,       &size_rows,    &matrix_rows,       &bound_rows,  &quadratic_rows,
    &objective_rows, &parameter_rows, &name_rows,       &afe_rows,    &domain_rows,
    &acc_rows,       &djc_rows,     &cone_rows,         &semidefinite_rows, &sdpterm_rows,
    &barf_rows,      &sdpsolution_rows, &vector_rows,   &solution_rows, &status_rows,
    &optimize_rows,
};

struct description_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The functions of all rows by name, for count functions in expressions.
using function_map = std::map<std::string, const fn_entry*, std::less<>>;

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

node make(node::kind_t kind, int64_t value = 0, int a = -1, int b = -1, int c = -1)
{
    node x;
    x.kind = kind;
    x.value = value;
    x.a = a;
    x.b = b;
    x.c = c;
    return x;
}

class expression_parser {
  public:
    expression_parser(method& m, const function_map& functions, std::string_view text)
        : m_(m), functions_(functions), text_(text)
    {}

    int parse()
    {
        const int n = conditional();
        if (pos_ != text_.size()) fail("unexpected text");
        return n;
    }

    bool missing_function() const { return missing_; }

  private:
    int conditional()
    {
        const int c = sum();
        if (!take('?')) return c;
        const int a = sum();
        expect(':');
        const int b = sum();
        return add(make(node::cond, 0, c, a, b));
    }

    int sum()
    {
        int left = product();
        for (;;) {
            if (take('+')) left = add(make(node::add, 0, left, product()));
            else if (take('-')) left = add(make(node::sub, 0, left, product()));
            else return left;
        }
    }

    int product()
    {
        int left = term();
        while (take('*')) left = add(make(node::mul, 0, left, term()));
        return left;
    }

    int term()
    {
        if (take('(')) {
            const int n = conditional();
            expect(')');
            return n;
        }
        if (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            int64_t v = 0;
            while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])))
                v = v * 10 + (text_[pos_++] - '0');
            return add(make(node::number, v));
        }
        const std::string id = identifier();
        if (!take('(')) return add(make(node::scalar, 0, scalar_param(id)));
        if (id == "len" || id == "sum" || id == "group") {
            const int p = array_param(identifier());
            expect(')');
            return add(make(id == "len" ? node::len : id == "sum" ? node::sum : node::group, 0, p));
        }
        if (id == "max") {
            const int a = conditional();
            expect(',');
            const int b = conditional();
            expect(')');
            return add(make(node::maximum, 0, a, b));
        }
        if (id == "ends" || id == "spans" || id == "visited") {
            node x = make(id == "ends" ? node::ends : id == "spans" ? node::spans : node::visited);
            x.a = array_param(identifier());
            expect(',');
            x.b = array_param(identifier());
            expect(',');
            if (x.kind == node::visited) {
                x.c = array_param(identifier());
                expect(',');
            }
            x.d = conditional();
            expect(')');
            return add(x);
        }
        return call(id);
    }

    int call(const std::string& id)
    {
        node x = make(node::call);
        const auto f = functions_.find(id);
        if (f == functions_.end()) fail("unknown count function " + id);
        x.fn = f->second;
        if (!x.fn->call) missing_ = true;
        if (!take(')')) {
            do x.args.push_back(conditional());
            while (take(','));
            expect(')');
        }
        if (take(':')) {
            const int k = static_cast<int>(m_.nodes[term()].value);
            if (k < 1) fail("bad output number");
            x.value = k - 1;
        }
        if (x.fn->call) check_count_function(x, id);
        return add(x);
    }

    // A count function takes the handle, then as many 32- or 64-bit inputs
    // as the call gives, then only scalar outputs.
    void check_count_function(const node& x, const std::string& id) const
    {
        const char* codes = x.fn->codes;
        if (codes[0] != (m_.on_task ? 'T' : 'E')) fail(id + " takes another handle");
        const std::size_t n = std::strlen(codes);
        const std::size_t inputs = x.args.size();
        if (1 + inputs >= n) fail(id + " has no output");
        if (inputs > 4 || n - 1 - inputs > 6) fail(id + " has too many parameters");
        for (std::size_t k = 1; k <= inputs; ++k)
            if (codes[k] != 'i' && codes[k] != 'L') fail(id + ": argument is not an integer");
        for (std::size_t k = 1 + inputs; k < n; ++k)
            if (codes[k] != 'I' && codes[k] != 'Q' && codes[k] != 'D') fail(id + ": not an output");
        if (static_cast<std::size_t>(x.value) >= n - 1 - inputs) fail(id + ": no such output");
    }

    int scalar_param(const std::string& id) const
    {
        for (std::size_t k = 0; k < m_.params.size(); ++k) {
            const param& p = m_.params[k];
            if (p.name == id && (p.kind == role::scalar || p.kind == role::ignored)) {
                if (p.code != 'i' && p.code != 'L' && p.kind != role::ignored)
                    fail(id + " is not an integer argument");
                return static_cast<int>(k);
            }
        }
        fail("unknown argument " + id);
    }

    int array_param(const std::string& id) const
    {
        for (std::size_t k = 0; k < m_.params.size(); ++k)
            if (m_.params[k].name == id && m_.params[k].kind == role::array)
                return static_cast<int>(k);
        fail("unknown array " + id);
    }

    std::string identifier()
    {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && is_name_char(text_[pos_])) ++pos_;
        if (start == pos_) fail("name expected");
        return std::string(text_.substr(start, pos_ - start));
    }

    bool take(char c)
    {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    void expect(char c)
    {
        if (!take(c)) fail(std::string("'") + c + "' expected");
    }

    int add(node x)
    {
        m_.nodes.push_back(std::move(x));
        return static_cast<int>(m_.nodes.size() - 1);
    }

    [[noreturn]] void fail(const std::string& what) const
    {
        throw description_error(what + " in \"" + std::string(text_) + "\"");
    }

    method& m_;
    const function_map& functions_;
    std::string_view text_;
    std::size_t pos_ = 0;
    bool missing_ = false;
};

std::vector<std::string> split(const char* text)
{
    std::vector<std::string> tokens;
    std::string cur;
    for (const char* p = text; *p; ++p) {
        if (*p == ' ') {
            if (!cur.empty()) tokens.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty()) tokens.push_back(std::move(cur));
    return tokens;
}

bool is_array_code(char c) { return std::strchr("IJQRDC", c) != nullptr && c != 0; }
bool is_output_code(char c) { return c == 'I' || c == 'Q' || c == 'D' || c == 't'; }
bool is_count_code(char c) { return c == 'i' || c == 'L'; }

// Splits "name[expr]flags" into its parts.
void split_array(const std::string& token, std::string& name, std::string& expr, std::string& flags)
{
    const std::size_t open = token.find('[');
    const std::size_t close = token.rfind(']');
    if (open == std::string::npos || close == std::string::npos || close < open)
        throw description_error("bad array token " + token);
    name = token.substr(0, open);
    expr = token.substr(open + 1, close - open - 1);
    flags = token.substr(close + 1);
}

// Whether a C function may change its object. A task is only read by its
// getters, writers, reports and checks; an environment's generated methods
// work on the caller's arrays except when they link a stream.
bool changes_object(const std::string &cname, bool on_task)
{
  if (!on_task) return cname.rfind("link", 0) == 0;
  static const char *const reading_prefixes[] = {"get",     "is",    "write",
                                                 "analyze", "strto", "evaluate"};
  for (const char *prefix : reading_prefixes)
    if (cname.rfind(prefix, 0) == 0) return false;
  static const char *const reading[] = {
      "checkmemtask", "infeasibilityreport", "onesolutionsummary", "optimizersummary",
      "readsummary",  "sensitivityreport",   "solutiondef",        "solutionsummary"};
  for (const char *name : reading)
    if (cname == name) return false;
  return true;
}

class row_parser {
  public:
    row_parser(const row& r, bool bytearray_form, const function_map& functions)
        : r_(r), functions_(functions)
    {
        m_.fn = r.fn;
        m_.bytearray_form = bytearray_form;
    }

    // The method of this form; false when the library lacks one of its
    // functions.
    bool parse(method& out)
    {
        const char* codes = r_.fn.codes;
        m_.on_task = codes[0] == 'T';
        m_.is_static = codes[0] != 'T' && codes[0] != 'E';
        m_.c_count = static_cast<int>(std::strlen(codes));
        int c = m_.is_static ? 0 : 1;
        std::vector<std::pair<int, std::string>> deferred;  // expressions, parsed last
        for (const std::string& token : split(r_.params)) {
            param p;
            const char lead = token[0];
            if (lead == '-') {
                p.kind = role::ignored;
                p.name = token.substr(1);
            } else {
                if (c >= m_.c_count) throw description_error("more tokens than parameters");
                p.c_index = c;
                p.code = codes[c++];
                read_token(token, p, deferred);
            }
            m_.params.push_back(std::move(p));
        }
        if (c != m_.c_count) throw description_error("fewer tokens than parameters");
        link_groups();
        bool missing = false;
        for (auto& [k, text] : deferred) {
            expression_parser ep(m_, functions_, text);
            m_.params[static_cast<std::size_t>(k)].expr = ep.parse();
            missing = missing || ep.missing_function();
        }
        assign_python_arguments();
        check_forms();
        if (missing) return false;
        out = std::move(m_);
        return true;
    }

  private:
    void read_token(const std::string& token, param& p, std::vector<std::pair<int, std::string>>& deferred)
    {
        const int self = static_cast<int>(m_.params.size());
        const char lead = token[0];
        auto need = [&](bool ok) {
            if (!ok) throw description_error("token " + token + " does not fit code " + p.code);
        };
        if (lead == '>') {
            need(is_output_code(p.code));
            p.kind = role::output;
            p.name = token.substr(1);
        } else if (lead == '#') {
            need(is_count_code(p.code));
            p.kind = role::group;
            p.name = token.substr(1);
        } else if (lead == '=') {
            need(is_count_code(p.code));
            p.kind = role::value;
            deferred.emplace_back(self, token.substr(1));
        } else if (lead == '%') {
            need(is_count_code(p.code));
            p.kind = role::text_size;
            p.name = token.substr(1);
        } else if (lead == '*') {
            need(p.code == 'c');
            p.kind = role::text;
            std::string expr, flags;
            split_array(token.substr(1), p.name, expr, flags);
            if (expr.empty() || !flags.empty()) throw description_error("bad text " + token);
            deferred.emplace_back(self, expr);
        } else if (lead == '@') {
            need(p.code == 'N');
            p.kind = role::names;
            p.name = token.substr(1);
        } else if (token.find('[') != std::string::npos) {
            need(is_array_code(p.code));
            p.kind = role::array;
            std::string expr, flags;
            split_array(token, p.name, expr, flags);
            for (const char f : flags) {
                if (f == '!') p.enumeration = true;
                else if (f == '?') p.nullable = true;
                else if (f == '&') p.stays_view = true;
                else if (f == '~') p.input_bytearray = true;
                else throw description_error("bad flag in " + token);
            }
            p.writes = p.code == 'I' || p.code == 'Q' || p.code == 'D';
            p.elem = (p.code == 'I' || p.code == 'J') ? 4 : 8;
            p.bytearray = m_.bytearray_form && ((p.writes && !p.stays_view) || p.input_bytearray);
            if (!expr.empty()) deferred.emplace_back(self, expr);
        } else {
            need(p.code == 'i' || p.code == 'L' || p.code == 'd' || p.code == 's');
            p.kind = role::scalar;
            p.name = token;
        }
    }

    int find(const std::string& name, role kind) const
    {
        for (std::size_t k = 0; k < m_.params.size(); ++k)
            if (m_.params[k].name == name && m_.params[k].kind == kind) return static_cast<int>(k);
        return -1;
    }

    // Resolves the members of the groups and the texts of the sizes.
    void link_groups()
    {
        for (std::size_t k = 0; k < m_.params.size(); ++k) {
            param& g = m_.params[k];
            if (g.kind == role::text_size) {
                const int t = find(g.name, role::text);
                if (t < 0) throw description_error("no text " + g.name);
                g.members.push_back(t);
            }
            if (g.kind != role::group) continue;
            const int names = find(g.name, role::names);
            if (names >= 0) {
                g.members.push_back(names);
                continue;
            }
            std::string list = g.name;
            std::size_t start = 0;
            for (;;) {
                const std::size_t comma = list.find(',', start);
                const std::string member = list.substr(start, comma - start);
                const int a = find(member, role::array);
                if (a < 0) throw description_error("no array " + member + " in group " + g.name);
                if (m_.params[static_cast<std::size_t>(a)].bytearray)
                    throw description_error("bytearray in group " + g.name);
                g.members.push_back(a);
                if (m_.params[static_cast<std::size_t>(a)].group < 0)
                    m_.params[static_cast<std::size_t>(a)].group = static_cast<int>(k);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
    }

    // Python arguments follow the order of the tokens; builds the letters,
    // the name and the parser format.
    void assign_python_arguments()
    {
        int py = 0;
        int bytearrays = 0;
        for (param& p : m_.params) {
            switch (p.kind) {
            case role::scalar:
                p.py = py++;
                m_.letters += p.code;
                break;
            case role::ignored:
                p.py = py++;
                m_.letters += 'i';
                break;
            case role::array:
                p.py = py++;
                m_.letters += 'O';
                if (p.bytearray) ++bytearrays;
                break;
            case role::text:
                p.py = py++;
                m_.letters += 'O';
                ++bytearrays;
                break;
            case role::names:
                p.py = py;
                py += 2;
                m_.letters += "OO";
                ++bytearrays;  // the byte buffer is not counted in the name
                break;
            default:
                break;
            }
        }
        if (py > max_args || m_.c_count > max_params) throw description_error("too many arguments");
        const int n = (m_.is_static ? 0 : 1) + py - bytearrays;
        m_.name = std::string(r_.cname) + "_" + m_.letters + "_" + std::to_string(n);
        m_.changes = !m_.is_static && changes_object(r_.cname, m_.on_task);
        m_.format = m_.letters + ":" + m_.name;
    }

    void check_forms() const
    {
        bool any = false;
        for (const param& p : m_.params) any = any || (p.kind == role::array && p.bytearray);
        if (m_.bytearray_form && !any) throw description_error("bytearray form without bytearray");
        for (const param& p : m_.params) {
            if (p.kind == role::array && p.bytearray && p.expr < 0)
                throw description_error("bytearray " + p.name + " without a size");
        }
    }

    const row& r_;
    const function_map& functions_;
    method m_;
};

struct method_tables {
    std::vector<method> methods;
    std::vector<PyMethodDef> env_defs;
    std::vector<PyMethodDef> task_defs;
    std::vector<std::string> missing;
};

method_tables& tables()
{
    static method_tables t;
    return t;
}

// Every generated method is reached through its own entry point, which knows
// the method by its place in the table.
constexpr std::size_t max_methods = 768;

template <std::size_t I>
PyObject* entry_point(PyObject* self, PyObject* args)
{
    return run_method(tables().methods[I], self, args);
}

template <std::size_t... I>
constexpr std::array<PyCFunction, sizeof...(I)> make_entry_points(std::index_sequence<I...>)
{
    return {&entry_point<I>...};
}

constexpr std::array<PyCFunction, max_methods> entry_points =
    make_entry_points(std::make_index_sequence<max_methods>{});

function_map collect_functions()
{
    function_map functions;
    for (const row_table* t : all_tables)
        for (std::size_t k = 0; k < t->count; ++k) functions.emplace(t->rows[k].cname, &t->rows[k].fn);
    return functions;
}

void parse_rows(method_tables& t)
{
    const function_map functions = collect_functions();
    for (const row_table* table : all_tables) {
        for (std::size_t k = 0; k < table->count; ++k) {
            const row& r = table->rows[k];
            if (!r.fn.call) {
                t.missing.emplace_back(r.cname);
                continue;
            }
            for (const unsigned form : {view_form, bytearray_form}) {
                if (!(r.forms & form)) continue;
                method m;
                try {
                    if (row_parser(r, form == bytearray_form, functions).parse(m))
                        t.methods.push_back(std::move(m));
                } catch (const description_error& e) {
                    throw description_error(std::string("method row ") + r.cname + ": " + e.what());
                }
            }
        }
    }
    std::sort(t.methods.begin(), t.methods.end(),
              [](const method& a, const method& b) { return a.name < b.name; });
    for (std::size_t k = 1; k < t.methods.size(); ++k)
        if (t.methods[k].name == t.methods[k - 1].name)
            throw description_error("method " + t.methods[k].name + " made twice");
    if (t.methods.size() > max_methods) throw description_error("too many methods");
}

void make_definitions(method_tables& t)
{
    for (std::size_t k = 0; k < t.methods.size(); ++k) {
        const method& m = t.methods[k];
        int flags = m.letters.empty() ? METH_NOARGS : METH_VARARGS;
        if (m.is_static) flags |= METH_STATIC;
        const PyMethodDef def{m.name.c_str(), entry_points[k], flags, ""};
        (m.on_task ? t.task_defs : t.env_defs).push_back(def);
    }
}

}  // namespace

bool build_generated_methods()
{
    static bool built = false;
    if (built) return true;
    method_tables& t = tables();
    try {
        parse_rows(t);
    } catch (const description_error& e) {
        t.methods.clear();
        PyErr_SetString(PyExc_SystemError, e.what());
        return false;
    } catch (const std::bad_alloc&) {
        t.methods.clear();
        PyErr_NoMemory();
        return false;
    }
    make_definitions(t);
    built = true;
    return true;
}

const std::vector<PyMethodDef>& generated_env_methods() { return tables().env_defs; }
const std::vector<PyMethodDef>& generated_task_methods() { return tables().task_defs; }
std::vector<std::string> missing_functions() { return tables().missing; }

}  // namespace zlmpy
