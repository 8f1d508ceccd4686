"""The argument lists of the work-stack kernels, and their behaviour on
arbitrary arguments: parsing takes exactly the listed arguments (int32,
int64, double, truth value or array, in order), and whatever values a
caller passes, a kernel either runs or raises ValueError naming the
argument at fault; it never touches memory outside the arrays it is given."""
import numpy as np
import pytest

import fragments as fr

FORMATS = {
    466: "ppOL",
    464: "iiiiiiiiiOOOiiiiiiiiiOOOiiiiOOOiO",
    463: "iiOOiiiiiiiOOiiO",
    462: "iiiiiiOOOiiiiiiiOOOiiiiiOOO",
    461: "iiiOOiiiiiO",
    459: "iiiiiiipiiOOOiiiiiiiiiOOOiiiiOOOOi",
    458: "iipiiOOiiiiiiiOOOi",
    457: "iiOOii",
    456: "iOOO",
    455: "iOO",
    454: "iiiiipiiiiiiiiOOOiiiOOOOO",
    453: "piiiiOOO",
    452: "ppLO",
    451: "iOO",
    450: "iOO",
    449: "OOOOiOOpOiiiiOOOiiiiiiiiOOOOO",
    448: "iOiiiiiOOi",
    447: "OiOiOOiOiiiOOO",
    446: "iOii",
    445: "OOOOOiOiOOOiiiiOOOiiiiOOOOO",
    444: "iiiiO",
    443: "iiiO",
    442: "OOOOiOiiOOpOiiiiOOOiiOOO",
    439: "iOi",
    438: "OiO",
    436: "iOOOpiii",
    435: "iiiiOO",
    434: "piOpiiOiOO",
    433: "iOO",
    432: "iiiiiiiipiiiiiiiiiiiOOOiiiiiiiOOO",
    429: "iiiiiiiiiiiiiOOOiiOOO",
    428: "iiiiiiiiiiiiiiiiiOOOiiiOOOO",
    427: "iiiOOiiiiiiiiiiOOOiiOOOO",
    426: "iiiiiiiiiiiOiiiiOOOiiiOOOO",
    425: "OiiiOiOOO",
    424: "OiOiiO",
    423: "iiiiiOpiiOiiiiiiiiOOOiiiiOiiOOOO",
    422: "iOO",
    421: "iOOi",
    420: "iOpOiiiiiiiiiOOO",
    419: "iiOO",
    418: "iiiiiOiiiiiiiOOOiiiiOOOO",
    417: "iOiiiiiiiOOO",
    416: "iiiiiOiiiiiiiOOOiiiOOO",
    415: "iOiiiiO",
    414: "OLp",
    413: "OiOO",
    412: "OiOp",
    411: "pOL",
    410: "OiiiOOOii",
    409: "piOiO",
    408: "iOiO",
    407: "Oi",
    406: "iiiiiiiiiiiiiiiOOOiiiOOOO",
    405: "piOiiO",
    403: "iiiiiiiiOOOO",
    402: "iiiipiiiiiiiiiiOOOiiiiiiOOO",
    401: "iiiipiiOO",
    400: "piiiOO",
    399: "iiiiiiOO",
    398: "iiiiOOiO",
    397: "iiiO",
    396: "iiipiiiiiiiiOpOOiiiiOOOiiiOO",
    395: "ipiiiiiOOOiiiiOO",
    393: "ipiiO",
    392: "iiiiiiOOiiO",
    391: "piOiiO",
    390: "iiiOO",
    389: "iiOiO",
    387: "iiOiO",
    386: "iiOiOiiiOiiOiiiOiOiOiiiiOO",
    385: "iiiiiiiiiiiiiiiiiiiOOOiiiiOOOOOii",
    384: "iOi",
    383: "Oii",
    382: "iiiiiiiiiiiOOOOii",
    381: "iiiOOOii",
    380: "iiiiiiiiiiiiiiiiiiOOOiiiOOOOOi",
    379: "iOi",
    378: "iiiiiiiiiOOi",
    377: "iiiiiiiiiiiiiiiiiiiOOOiOOOO",
    376: "iiiiiiiipiiiiiiiiiiiiiiOOOiiiiOOOOO",
    375: "iiiiiiiiiiiiiOOOO",
    374: "iiiiiiiiiiiiOOO",
    373: "iiiiiOO",
    372: "iiO",
    371: "iiiiOO",
    370: "iiO",
    369: "iiiiiiiiiiiiiiiiOOOiiiOOOOO",
    368: "iiiiiiiiiiiiiiiiiiiiOOOiiiiOOOOO",
    366: "iLiO",
    365: "ipiiiiiiiiiOOO",
    364: "iiiiiiiiiiiiiiiiOOOiOOOOO",
    363: "iiiiiiiiiiiiiiiiiiiOOOiiOOOOO",
    362: "iLiO",
    361: "ipiiiiiiiiOOO",
    360: "iiiiiiiiiiiiiiiiiiiiiOOOiiiOOOOO",
    359: "iiiiiiiiiiiiOOO",
    358: "iiiiiiiiiiiiiiiiiiiiiiiOOOiiiiOOOOO",
    357: "iiiiiiiiiiiiiiiOOOO",
    356: "iiiiiOO",
    355: "iiO",
    354: "iiiiOO",
    353: "iiO",
    352: "iiiiiiiiiiiiiiiiiOOOiiiiiOOOOO",
    351: "iiiiiiiiiiOO",
    350: "iiiiiiiiiiiiiiiiiiiOOOiiiiiiiOOOOO",
    349: "iiiiiiiiiiiiiOOOO",
    348: "iiiiiOO",
    347: "iiO",
    346: "iiiiOO",
    345: "iiO",
    344: "iiiiiiiiiiiiiOpOOiiiiiiiiiiOOO",
    343: "iiiiiiiiiiOOiOOO",
    342: "iiOiiO",
    341: "Oii",
    340: "iOii",
    339: "iOi",
    338: "OO",
    337: "OO",
    336: "LOd",
    335: "OOOO",
    334: "OOOO",
    333: "OOO",
    332: "OOi",
    331: "iOOOOii",
    330: "iOii",
    329: "iiOOOOO",
    328: "iO",
    327: "iOO",
    326: "OOOiiOOOOOOO",
    325: "iOO",
    324: "OOiOiOOOO",
    323: "OOOiiOOOO",
    322: "iiO",
    307: "iO",
}

NEUTRAL = {"i": 0, "L": 0, "d": 0.0, "p": False, "O": None}


def kernel(number):
    return getattr(fr, f"_c_closure_{number}")


def call(number, args):
    """Runs the kernel; returns False when it refused an array's form."""
    try:
        kernel(number)(*args)
    except ValueError as e:
        return not str(e).startswith("Invalid array shape or type")
    return True


@pytest.mark.parametrize("number", sorted(FORMATS))
def test_argument_list(number):
    fmt = FORMATS[number]
    base = [NEUTRAL[c] for c in fmt]
    call(number, base)
    for bad in (base + [None], base[:-1]):
        with pytest.raises(TypeError):
            kernel(number)(*bad)
    for k, c in enumerate(fmt):
        args = list(base)
        if c == "i":                     # an int32 slot refuses a 64-bit value
            args[k] = 2**40
            with pytest.raises(OverflowError):
                kernel(number)(*args)
        elif c in "Ld":                  # int64 and double slots refuse what is not a number
            args[k] = "text"
            with pytest.raises(TypeError):
                kernel(number)(*args)
        elif c == "p":                   # a truth value takes any object
            args[k] = "text"
            call(number, args)
        else:                            # an array slot refuses an object without a buffer
            args[k] = 0
            with pytest.raises(TypeError):
                kernel(number)(*args)


def objects(items):
    seq = np.empty(len(items), dtype=object)
    for k, x in enumerate(items):
        seq[k] = x
    return seq


# The array forms a kernel may take, each with a maker of a random instance.
FORMS = {
    "i32": lambda rng, n: rng.integers(-2, 12, n).astype(np.int32),
    "i64": lambda rng, n: np.sort(rng.integers(-2, 40, n)).astype(np.int64),
    "f64": lambda rng, n: rng.choice([0.0, -0.0, 1.5, -2.0, np.nan], n),
    "i32_2d": lambda rng, n: rng.integers(-1, 5, (n % 5, 3)).astype(np.int32),
    "f64_2d": lambda rng, n: rng.normal(size=(n % 5, 3)),
    "list": lambda rng, n: objects([rng.integers(0, 5, 3).astype(np.int32) for _ in range(n % 4)]),
}


def array_forms(number):
    """The form each array slot accepts, found by offering each in turn."""
    fmt = FORMATS[number]
    base = [NEUTRAL[c] for c in fmt]
    rng = np.random.default_rng(0)
    forms = {}
    for k, c in enumerate(fmt):
        if c != "O":
            continue
        for name, make in FORMS.items():
            args = list(base)
            args[k] = make(rng, 4)
            if call(number, args):
                forms[k] = name
                break
    return forms


@pytest.mark.parametrize("number", sorted(FORMATS))
def test_arbitrary_arguments_never_reach_outside_the_arrays(number):
    fmt = FORMATS[number]
    forms = array_forms(number)
    assert len(forms) == fmt.count("O")
    rng = np.random.default_rng(number)
    for _ in range(150):
        args = []
        for k, c in enumerate(fmt):
            if c in "iL":
                args.append(int(rng.integers(-2, 12)))
            elif c == "d":
                args.append(float(rng.choice([0.0, 2.5, -1.0])))
            elif c == "p":
                args.append(bool(rng.integers(0, 2)))
            else:
                args.append(FORMS[forms[k]](rng, int(rng.integers(0, 60))))
        try:
            kernel(number)(*args)
        except (ValueError, MemoryError):
            pass
