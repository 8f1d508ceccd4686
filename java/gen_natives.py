#!/usr/bin/env python3
"""Generates the thin natives of zolmajava12_0 and their Java declarations.

Reads the table of natives (class, library function, Java type overrides) and
the prototypes of include/zolma.h. Each native takes one Java parameter per C
parameter after the task (or environment); its Java type follows from the C
type unless the table overrides it. Writes:
  natives_gen.cpp            the exported JNI entries, each one call of the
                             call frame in jni_frame.hpp;
  Task.java, Env.java        the Java classes with their native declarations
                             put in place of the line "@NATIVES@".
Before its call, each native checks what the library would otherwise read
or write blindly:
  - every array argument against the count the call needs, taken from the
    method rows of the Python module (PYTHON_ROWS_DIR), which state that
    count per array (for example "c[getnumvar()]"): a shorter array raises
    java.lang.IndexOutOfBoundsException, a null one that the function
    needs raises java.lang.NullPointerException;
  - every enumeration value (scalar or in an input array) against the
    values of its enumeration in zolma.h: another value is refused with the
    code under which the library refuses it (ZLM_RES_ERR_LAU_ARG_TRANSA and
    the like, else ZLM_RES_ERR_IN_ARGUMENT), as a thrown com.zolma.zolma.Error,
    so that no value outside its enumeration reaches the C interface.
Usage: gen_natives.py TABLE HEADER JAVA_TEMPLATE_DIR OUTPUT_DIR [PYTHON_ROWS_DIR]
"""
import os
import re
import sys

JNI = {'I': 'jint', 'J': 'jlong', 'D': 'jdouble', 'Z': 'jboolean', 'S': 'jstring',
       '[B': 'jbyteArray', '[I': 'jintArray', '[J': 'jlongArray', '[D': 'jdoubleArray',
       '[Z': 'jbooleanArray', '[S': 'jobjectArray'}
JAVA = {'I': 'int', 'J': 'long', 'D': 'double', 'Z': 'boolean', 'S': 'String',
        '[B': 'byte[]', '[I': 'int[]', '[J': 'long[]', '[D': 'double[]',
        '[Z': 'boolean[]', '[S': 'String[]'}
INT32 = {'ZLMint32t', 'ZLMrescodee', 'ZLMbooleant', 'int'}


def prototypes(header):
    text = re.sub(r'/\*.*?\*/', ' ', open(header).read(), flags=re.S)
    protos = {}
    for m in re.finditer(r'ZLMAPI\s+[\w ]+?\bZLM_(\w+)\s*\(([^)]*)\)', text):
        params = [' '.join(p.split()) for p in m.group(2).split(',')]
        protos[m.group(1)] = [p for p in params if p and p != 'void']
    return protos


def split_param(p):
    """C parameter text -> (type text, name)."""
    m = re.match(r'(.*?)(\w+)$', p)
    return m.group(1).replace(' *', '*').strip(), m.group(2)


def java_code(ctype, name, fname):
    base = ctype.replace('const', '').replace('*', '').strip()
    stars = ctype.count('*')
    if stars == 0:
        if base == 'ZLMint64t':
            # Capacities of the queries arrive as Java ints.
            if fname.startswith('get') and re.match(r'maxnum|maxlen', name):
                return 'I'
            return 'J'
        if base == 'ZLMrealt' or base == 'double':
            return 'D'
        if base in INT32 or base.endswith('_enum'):
            return 'I'
    elif stars == 1:
        if base == 'char':
            return 'S' if ctype.startswith('const') else '[B'
        if base == 'ZLMint64t':
            return '[J'
        if base == 'ZLMrealt':
            return '[D'
        if base in INT32 or base.endswith('_enum'):
            return '[I'
        if base == 'ZLMtask_t':
            return '[J'
    elif stars == 2 and base == 'char':
        return '[S'
    raise SystemExit('gen_natives: no Java type for "%s %s" of ZLM_%s' % (ctype, name, fname))


def enum_ranges(header):
    """Enumeration type name -> (smallest, largest) declared value."""
    text = re.sub(r'/\*.*?\*/', ' ', open(header).read(), flags=re.S)
    ranges = {}
    for m in re.finditer(r'typedef\s+enum\s+\w*\s*\{([^}]*)\}\s*(\w+)\s*;', text):
        values = [int(v, 0) for v in re.findall(r'=\s*(-?(?:0x[0-9a-fA-F]+|\d+))\s*(?:,|$)', m.group(1))]
        if values:
            ranges[m.group(2)] = (min(values), max(values))
    return ranges


def python_rows(folder):
    """C function name -> the row's parameter tokens, from methods_*.cpp."""
    rows = {}
    if not folder or not os.path.isdir(folder):
        return rows
    for fn in sorted(os.listdir(folder)):
        if not (fn.startswith('methods_') and fn.endswith('.cpp')):
            continue
        text = open(os.path.join(folder, fn)).read()
        text = re.sub(r'//[^\n]*', ' ', text.replace('\\\n', ' '))
        macros = {}
        for m in re.finditer(r'#define\s+(ZLMPY_\w+)\s+((?:"[^"]*"\s*)+)', text):
            macros[m.group(1)] = ''.join(re.findall(r'"([^"]*)"', m.group(2)))
        for m in re.finditer(r'ZLMPY_ROW\(\s*(\w+)\s*,((?:\s*(?:"[^"]*"|ZLMPY_\w+))+)\s*,', text):
            parts = re.findall(r'"([^"]*)"|(ZLMPY_\w+)', m.group(2))
            desc = ''.join(lit if lit else macros.get(mac, '\\0') for lit, mac in parts)
            if '\\0' not in desc:
                rows[m.group(1)] = desc.split()
    return rows


# The codes under which the library itself refuses a bad value of these
# arguments; any other enumeration value is refused as an invalid argument.
ENUM_ERRORS = {'transa': 'ZLM_RES_ERR_LAU_ARG_TRANSA', 'transb': 'ZLM_RES_ERR_LAU_ARG_TRANSB',
               'uplo': 'ZLM_RES_ERR_LAU_ARG_UPLO', 'trans': 'ZLM_RES_ERR_LAU_ARG_TRANS'}


# Natives without a method row in the Python module: the element counts of
# their arrays, by argument (text buffers of names hold ZLM_MAX_STR_LEN
# bytes; scalar outputs one element).
EXTRA_NEEDS = {
    'getinfname': {'infname': 'int64_t(ZLM_MAX_STR_LEN)'},
    'getparamname': {'parname': 'int64_t(ZLM_MAX_STR_LEN)'},
    'getinfindex': {'infindex': 'int64_t(1)'},
    'getinfmax': {'infmax': 'int64_t(1)'},
    'getparammax': {'parammax': 'int64_t(1)'},
}

# Arrays that the library skips when they are null although the Python
# method requires them: a Java caller may leave them out (the status keys of
# a whole solution like its other items, the bound keys of a slice like its
# bounds, the types of a variable list, the index arrays of a block triplet).
NULLABLE_ARRAYS = {
    'getsolution': ('skc', 'skx', 'skn'),
    'getsolutionnew': ('skc', 'skx', 'skn'),
    'getconboundslice': ('bk',),
    'getvarboundslice': ('bk',),
    'getvartypelist': ('vartype',),
    'getbarablocktriplet': ('subi', 'subj'),
    'getbarcblocktriplet': ('subj',),
}


class Unsupported(Exception):
    pass


def translate(expr, names, groups, on_task):
    """A row's count expression as C++ text over the native's arguments.

    names: token name -> (JNI argument, code); groups: array -> its group's
    JNI argument. Raises Unsupported for what the natives do not evaluate."""
    toks = re.findall(r'\d+|\w+|[-+*?:(),]', expr)
    pos = [0]

    def peek():
        return toks[pos[0]] if pos[0] < len(toks) else None

    def take(t=None):
        v = peek()
        if t is not None and v != t:
            raise Unsupported(expr)
        pos[0] += 1
        return v

    def cond():
        a = additive()
        if peek() == '?':
            take('?')
            b = cond()
            take(':')
            c = cond()
            return '((%s) ? (%s) : (%s))' % (a, b, c)
        return a

    def additive():
        a = product()
        while peek() in ('+', '-'):
            op = take()
            a = '(%s %s %s)' % (a, op, product())
        return a

    def product():
        a = atom()
        while peek() == '*':
            take()
            a = '(%s * %s)' % (a, atom())
        return a

    def array_arg():
        name = take()
        if name not in names or not names[name][1].startswith('['):
            raise Unsupported(expr)
        return name, names[name][0]

    def array_function(t):
        # The functions over the contents of the caller's arrays; the count
        # of an array in a length group is the group's argument.
        name, arg = array_arg()
        if t in ('group', 'len'):
            # The count that the call reads: the group's argument when the
            # array is in a length group (its own length is checked apart).
            take(')')
            return 'int64_t(%s)' % groups[name] if name in groups else 'zolmajni::jlen(env, %s)' % arg
        if t == 'sum':
            take(')')
            return 'zolmajni::jsum(env, %s, %s)' % (arg, 'int64_t(%s)' % groups[name] if name in groups else '-1')
        take(',')
        _, arg2 = array_arg()
        take(',')
        if t == 'visited':
            _, arg3 = array_arg()
            take(',')
            n = cond()
            take(')')
            return 'zolmajni::jvisited(env, %s, %s, %s, %s)' % (arg, arg2, arg3, n)
        n = cond()
        take(')')
        return 'zolmajni::jends(env, "%s", %s, %s, %s, %s)' % (name, arg, arg2, n, 'true' if t == 'spans' else 'false')

    def atom():
        t = take()
        if t is None:
            raise Unsupported(expr)
        if t == '(':
            v = cond()
            take(')')
            return v
        if t.isdigit():
            return 'int64_t(%s)' % t
        if peek() == '(':
            take('(')
            if t in ('group', 'len', 'sum', 'ends', 'spans', 'visited'):
                return array_function(t)
            args = []
            while peek() != ')':
                args.append(cond())
                if peek() == ',':
                    take(',')
            take(')')
            k = 0
            if peek() == ':' and pos[0] + 1 < len(toks) and toks[pos[0] + 1].isdigit():
                take(':')
                k = int(take()) - 1
            if t == 'len':
                return 'zolmajni::jlen(env, %s)' % args[0]
            if t == 'max':
                return 'std::max<int64_t>(%s, %s)' % (args[0], args[1])
            if t == 'size':
                raise Unsupported(expr)
            if not on_task:
                raise Unsupported(expr)
            return 'zolmajni::count_of<%d>(T, &ZLM_%s%s)' % (k, t, ''.join(', ' + a for a in args))
        if t in names:
            arg, code = names[t]
            if code in ('I', 'J'):
                return 'int64_t(%s)' % arg
            if code.startswith('['):
                return arg  # an array, for len()
        raise Unsupported(expr)

    v = cond()
    if pos[0] != len(toks):
        raise Unsupported(expr)
    return v


def checks_of(fname, params, codes, row, ranges, on_task):
    """The C++ checks of one native (list of lines) and how many arrays
    they size."""
    needs = {}  # JNI argument -> (count expression, nullable)
    toks = [t for t in row if not t.startswith('-')] if row is not None else []
    if row is not None and len(toks) == len(codes):
        names, sizes, groups = {}, {}, {}
        for t, (code, arg) in zip(toks, codes):
            m = re.match(r'[>*@%#=]?(\w+)', t)
            if t.startswith('%'):
                sizes[t[1:]] = arg
            elif t.startswith('#'):
                for member in t[1:].split(','):
                    groups[member] = arg
            if m and t[0] not in '#=%':
                names.setdefault(m.group(1), (arg, code))
        for t, (code, arg) in zip(toks, codes):
            if code == '[S' and t.startswith('@') and t[1:] in groups:
                # A list of texts: the call reads as many as its count says.
                needs[arg] = ('int64_t(%s)' % groups[t[1:]], False)
                continue
            if not code.startswith('[') or code in ('[Z', '[S'):
                continue
            if t.startswith('>'):
                # A scalar output, received in element 0.
                needs[arg] = ('int64_t(1)', False)
                continue
            if t.startswith('*'):
                # A text output: the byte array must hold the size passed with it.
                m = re.fullmatch(r'\*(\w+)(?:\[([^\]]*)\])?', t)
                if m and m.group(1) in sizes:
                    needs[arg] = ('int64_t(%s)' % sizes[m.group(1)], False)
                elif m and m.group(2):
                    try:
                        needs[arg] = (translate(m.group(2), names, groups, on_task), False)
                    except Unsupported:
                        pass
                continue
            m = re.fullmatch(r'(\w+)\[([^\]]*)\]([!?&~]*)', t)
            if not m:
                continue
            name, req, flags = m.groups()
            if req == '':
                if name not in groups:
                    continue
                need = 'int64_t(%s)' % groups[name]
            else:
                try:
                    need = translate(req, names, groups, on_task)
                except Unsupported:
                    continue
            needs[arg] = (need, '?' in flags or arg in NULLABLE_ARRAYS.get(fname, ()))
    for arg, need in EXTRA_NEEDS.get(fname, {}).items():
        needs.setdefault(arg, (need, False))
    lines = []
    for arg, (need, nullable) in needs.items():
        lines.append('if (!zolmajni::length_ok(env, "%s", %s, %s, %s)) return;'
                     % (arg, arg, need, 'true' if nullable else 'false'))
    # Enumeration values: scalars, and the elements of input arrays that the
    # call reads (all of them when that count is not known here).
    for (ctype, cname), (code, arg) in zip(params, codes):
        base = ctype.replace('const', '').replace('*', '').strip()
        if base not in ranges:
            continue
        lo, hi = ranges[base]
        if code == 'I' and '*' not in ctype:
            lines.append('if (!zolmajni::enum_ok(env, "%s", "%s", %s, %d, %d, %s)) return;'
                         % (arg, base, arg, lo, hi, ENUM_ERRORS.get(arg, 'ZLM_RES_ERR_IN_ARGUMENT')))
        elif code == '[I' and ctype.startswith('const'):
            count = needs[arg][0] if arg in needs else 'int64_t(-1)'
            lines.append('if (!zolmajni::enum_array_ok(env, "%s", "%s", %s, %d, %d, %s)) return;'
                         % (arg, base, arg, lo, hi, count))
    return lines, len(needs)

def mangle(s):
    return s.replace('_', '_1')


def main():
    table, header, templates, outdir = sys.argv[1:5]
    rows = python_rows(sys.argv[5] if len(sys.argv) > 5 else None)
    ranges = enum_ranges(header)
    protos = prototypes(header)
    cpp = ['// Generated by gen_natives.py from natives.tab and zolma.h; do not edit.',
           '#include "jni_frame.hpp"', '', 'using namespace zolmajni;', '']
    decls = {'Task': [], 'Env': []}
    for line in open(table):
        line = line.split('#')[0].split()
        if not line:
            continue
        cls, fname, overrides = line[0], line[1], line[2:]
        if fname not in protos:
            raise SystemExit('gen_natives: ZLM_%s is not in %s' % (fname, header))
        params = protos[fname][1:]
        codes = []
        split = []
        for p in params:
            ctype, name = split_param(p)
            split.append((ctype, name))
            codes.append([java_code(ctype, name, fname), name])
        for o in overrides:
            pos, code = o.split(':')
            codes[int(pos) - 1][0] = code
        args = ''.join(', %s %s' % (JNI[c], n) for c, n in codes)
        names = ''.join(', ' + n for c, n in codes)
        frame = 'task_call' if cls == 'Task' else 'env_call'
        cpp.append('extern "C" JNIEXPORT void JNICALL Java_com_zolma_zolma_%s_p_1%s(JNIEnv* env, jobject obj, jlong h%s) {'
                   % (cls, mangle(fname), args))
        # The 32-bit variants of the list and slice calls read their arrays as
        # the 64-bit ones do.
        row = rows.get(fname, rows.get(fname + '64'))
        checks, _ = checks_of(fname, split, codes, row, ranges, cls == 'Task')
        if checks:
            if cls == 'Task':
                # The task stays held from the checks through the call.
                cpp.append('  zolmajni::TaskGuard G(h);')
                cpp.append('  if (ZLMtask_t T = G.task()) {')
                cpp.append('    (void)T;')
                cpp += ['    ' + c for c in checks]
                cpp.append('  }')
            else:
                cpp += ['  ' + c for c in checks]
        cpp.append('  %s(env, obj, h, &ZLM_%s%s);' % (frame, fname, names))
        cpp.append('}')
        jargs = ''.join(', %s %s' % (JAVA[c], n) for c, n in codes)
        decls[cls].append('  native void p_%s(long h%s);' % (fname, jargs))
    os.makedirs(outdir, exist_ok=True)
    with open(os.path.join(outdir, 'natives_gen.cpp'), 'w') as f:
        f.write('\n'.join(cpp) + '\n')
    for cls in ('Task', 'Env'):
        src = open(os.path.join(templates, cls + '.java')).read()
        jdir = os.path.join(outdir, 'com', 'zolma', 'zolma')
        os.makedirs(jdir, exist_ok=True)
        with open(os.path.join(jdir, cls + '.java'), 'w') as f:
            f.write(src.replace('  // @NATIVES@\n', '\n'.join(decls[cls]) + '\n'))


if __name__ == '__main__':
    main()
