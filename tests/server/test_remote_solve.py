"""Remote solving end to end: the built quorvanelight server with the real
worker (zolmapipe) and converter (resmorph), driven by the command-line
solver, by the C API through ctypes, and by plain HTTP.

Every server listens on 127.0.0.1 at a port that the system picks; every
process started here is ended by its fixture.
"""
import concurrent.futures
import ctypes
import http.client
import json
import os
import random
import re
import shutil
import ssl
import subprocess
import tempfile
import time

import pytest

SERVER = os.environ["QUORVANELIGHT"]
ZOLMAPIPE = os.environ["ZOLMAPIPE"]
RESMORPH = os.environ["RESMORPH"]
ZOLMA = os.environ["ZOLMA_PROGRAM"]
LIBRARY = os.environ["ZOLMA_LIBRARY"]
DATA = os.environ["ZOLMA_DATA_DIR"]
TMP = os.environ.get("ZOLMA_TEST_TMP") or tempfile.gettempdir()

# The shipped problems with their optimal objective values.
PROBLEMS = {
    "lp1.mps": ("application/x-zolma-mps", 140.0),
    "cqo1.mps": ("application/x-zolma-mps", None),
    "cqo1.cbf": ("application/x-zolma-cbf", None),
}

MPS_TYPE = "application/x-zolma-mps"
OBJECTIVE_RE = re.compile(r"^\s*Objective (\S+) (\S+)$", re.M)


def close(a, b, tol=1e-6):
    return abs(a - b) <= tol * max(1.0, abs(a), abs(b))


class Server:
    """One quorvanelight process; `args` are its options beyond the address."""

    def __init__(self, *args, programs=True, env=None):
        os.makedirs(TMP, exist_ok=True)
        self.dir = tempfile.mkdtemp(dir=TMP, prefix="qvl-remote-")
        self.errpath = os.path.join(self.dir, "stderr")
        self.errfile = open(self.errpath, "wb")
        cmd = [SERVER, "-hostname", "127.0.0.1", "-port", "0", "-v", *args]
        if programs:
            cmd += ["-zolmapipe", ZOLMAPIPE, "-resmorph", RESMORPH]
        self.proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=self.errfile, env=env)
        self.tls = "-certdir" in args
        deadline = time.time() + 20
        while time.time() < deadline:
            m = re.search(r"Listen to HTTPS? at 127\.0\.0\.1:(\d+)", self.stderr())
            if m:
                self.port = int(m.group(1))
                scheme = "https" if self.tls else "http"
                self.url = "%s://127.0.0.1:%d" % (scheme, self.port)
                return
            if self.proc.poll() is not None:
                raise AssertionError("server ended: " + self.stderr())
            time.sleep(0.02)
        self.stop()
        raise AssertionError("server did not start: " + self.stderr())

    def stderr(self):
        with open(self.errpath, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def request(self, method, path, body=None, headers=None, chunked=False, context=None, timeout=120):
        if context is not None:
            c = http.client.HTTPSConnection("127.0.0.1", self.port, timeout=timeout, context=context)
        else:
            c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            c.request(method, path, body=body, headers=headers or {}, encode_chunked=chunked)
            r = c.getresponse()
            return r, r.read()
        finally:
            c.close()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(10)
        self.errfile.close()
        shutil.rmtree(self.dir, ignore_errors=True)


@pytest.fixture
def server():
    started = []

    def start(*args, **kw):
        s = Server(*args, **kw)
        started.append(s)
        return s

    yield start
    for s in started:
        s.stop()


@pytest.fixture
def workdir():
    os.makedirs(TMP, exist_ok=True)
    d = tempfile.mkdtemp(dir=TMP, prefix="remote-")
    for name in PROBLEMS:
        shutil.copy(os.path.join(DATA, name), d)
    yield d
    shutil.rmtree(d, ignore_errors=True)


@pytest.fixture(scope="module")
def tls_dir():
    """A self-signed certificate for 127.0.0.1, made for this run."""
    os.makedirs(TMP, exist_ok=True)
    d = tempfile.mkdtemp(dir=TMP, prefix="qvl-cert-")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-keyout", os.path.join(d, "key.pem"), "-out", os.path.join(d, "cert.pem"),
                    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, capture_output=True, timeout=60)
    yield d
    shutil.rmtree(d, ignore_errors=True)


# --- The C API through ctypes ------------------------------------------------

ZLM_SOL_ITR = 0


class Library:
    def __init__(self):
        self.lib = ctypes.CDLL(LIBRARY)
        L = self.lib
        vp = ctypes.c_void_p
        for name, args in {
            "ZLM_makeenv": [ctypes.POINTER(vp), ctypes.c_char_p],
            "ZLM_deleteenv": [ctypes.POINTER(vp)],
            "ZLM_maketask": [vp, ctypes.c_int32, ctypes.c_int32, ctypes.POINTER(vp)],
            "ZLM_deletetask": [ctypes.POINTER(vp)],
            "ZLM_readdata": [vp, ctypes.c_char_p],
            "ZLM_optimizetrm": [vp, ctypes.POINTER(ctypes.c_int32)],
            "ZLM_optimizermt": [vp, ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int32)],
            "ZLM_asyncoptimize": [vp, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p],
            "ZLM_asyncpoll": [vp, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p,
                              ctypes.POINTER(ctypes.c_int32), ctypes.POINTER(ctypes.c_int32),
                              ctypes.POINTER(ctypes.c_int32)],
            "ZLM_asyncgetresult": [vp, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p,
                                   ctypes.POINTER(ctypes.c_int32), ctypes.POINTER(ctypes.c_int32),
                                   ctypes.POINTER(ctypes.c_int32)],
            "ZLM_getprimalobj": [vp, ctypes.c_int32, ctypes.POINTER(ctypes.c_double)],
            "ZLM_getsolsta": [vp, ctypes.c_int32, ctypes.POINTER(ctypes.c_int32)],
            "ZLM_solutiondef": [vp, ctypes.c_int32, ctypes.POINTER(ctypes.c_int32)],
            "ZLM_putnastrparam": [vp, ctypes.c_char_p, ctypes.c_char_p],
        }.items():
            getattr(L, name).argtypes = args
            getattr(L, name).restype = ctypes.c_int32
        self.env = vp()
        assert L.ZLM_makeenv(ctypes.byref(self.env), None) == 0

    def task(self, path):
        t = ctypes.c_void_p()
        assert self.lib.ZLM_maketask(self.env, 0, 0, ctypes.byref(t)) == 0
        assert self.lib.ZLM_readdata(t, path.encode()) == 0
        return t

    def delete(self, t):
        self.lib.ZLM_deletetask(ctypes.byref(t))

    def objective(self, t):
        isdef = ctypes.c_int32()
        assert self.lib.ZLM_solutiondef(t, ZLM_SOL_ITR, ctypes.byref(isdef)) == 0
        assert isdef.value, "no interior-point solution"
        v = ctypes.c_double()
        assert self.lib.ZLM_getprimalobj(t, ZLM_SOL_ITR, ctypes.byref(v)) == 0
        return v.value

    def local(self, path):
        t = self.task(path)
        trm = ctypes.c_int32(-1)
        assert self.lib.ZLM_optimizetrm(t, ctypes.byref(trm)) == 0
        obj = self.objective(t)
        self.delete(t)
        return obj

    def close(self):
        self.lib.ZLM_deleteenv(ctypes.byref(self.env))


@pytest.fixture(scope="module")
def capi():
    lib = Library()
    yield lib
    lib.close()


def optimizermt(capi, path, url, access=None, cert=None):
    """(response code, termination code, objective or None)."""
    t = capi.task(path)
    if cert:
        assert capi.lib.ZLM_putnastrparam(t, b"ZLM_SPAR_REMOTE_TLS_CERT_PATH", cert.encode()) == 0
    trm = ctypes.c_int32(-1)
    r = capi.lib.ZLM_optimizermt(t, url.encode(), access.encode() if access else None, ctypes.byref(trm))
    obj = capi.objective(t) if r == 0 else None
    capi.delete(t)
    return r, trm.value, obj


def asyncoptimize(capi, path, url, access=None):
    t = capi.task(path)
    token = ctypes.create_string_buffer(65)
    acc = access.encode() if access else None
    assert capi.lib.ZLM_asyncoptimize(t, url.encode(), acc, token) == 0
    assert re.fullmatch(rb"[0-9a-f]{32}", token.value), token.value
    avail, resp, trm = ctypes.c_int32(0), ctypes.c_int32(-1), ctypes.c_int32(-1)
    deadline = time.time() + 60
    while not avail.value:
        assert time.time() < deadline, "the job did not finish"
        assert capi.lib.ZLM_asyncpoll(t, url.encode(), acc, token.value, ctypes.byref(avail),
                                      ctypes.byref(resp), ctypes.byref(trm)) == 0
        if not avail.value:
            time.sleep(0.02)
    assert capi.lib.ZLM_asyncgetresult(t, url.encode(), acc, token.value, ctypes.byref(avail),
                                       ctypes.byref(resp), ctypes.byref(trm)) == 0
    assert (avail.value, resp.value) == (1, 0)
    obj = capi.objective(t)
    capi.delete(t)
    return obj


# --- The command-line solver -------------------------------------------------

def run_cli(path, *args):
    p = subprocess.run([ZOLMA, path, *args], capture_output=True, text=True, timeout=120)
    out = p.stdout + p.stderr
    rc = re.search(r"Return code - (-?\d+)", out)
    objs = re.findall(r"Primal\.\s+obj:\s+(\S+)", out)
    return (int(rc.group(1)) if rc else None), [float(v) for v in objs], out


def text_objective(body):
    m = OBJECTIVE_RE.search(body.decode())
    assert m, body[:500]
    return float(m.group(1))


# --- Tests --------------------------------------------------------------------

def test_server_finds_its_programs_without_options(server):
    """Started as the README says: no program paths, the build's are found."""
    s = server(programs=False)
    r, body = s.request("GET", "/api/v1/version")
    assert r.status == 200 and body.startswith(b"12.0.2.BETA-light/"), body
    with open(os.path.join(DATA, "lp1.mps"), "rb") as f:
        task = f.read()
    r, body = s.request("POST", "/api/v1/submit+solve", task, {"Content-Type": MPS_TYPE, "Accept": "text/plain"})
    assert r.status == 200 and r.getheader("Content-Type") == "text/plain", (r.status, body[:200])
    assert close(text_objective(body), 140.0)


def test_missing_worker_names_the_option(server):
    p = subprocess.run([SERVER, "-hostname", "127.0.0.1", "-port", "0", "-zolmapipe",
                        os.path.join(TMP, "no-such-zolmapipe")], capture_output=True, text=True, timeout=30)
    assert p.returncode == 1
    assert "Failed to execute zolmapipe: " in p.stderr and "no-such-zolmapipe" in p.stderr


def test_workers_start_without_the_blas_thread_pool(server):
    """The pool's idle threads would spend the CPU time a limit grants a solve."""
    env = {k: v for k, v in os.environ.items() if k != "OPENBLAS_NUM_THREADS"}
    s = server(env=env)
    with open(os.path.join(DATA, "lp1.mps"), "rb") as f:
        r, token = s.request("POST", "/api/v1/submit", f.read(), {"Content-Type": MPS_TYPE})
    assert r.status == 200, token
    # The submitted task's worker waits for its solve; it may start a
    # moment after the submit's reply.
    workers = []
    deadline = time.time() + 10
    while not workers and time.time() < deadline:
        for tid in os.listdir("/proc/%d/task" % s.proc.pid):
            try:
                with open("/proc/%d/task/%s/children" % (s.proc.pid, tid)) as f:
                    workers += [int(p) for p in f.read().split()]
            except FileNotFoundError:
                pass  # a request thread that has ended
        if not workers:
            time.sleep(0.05)
    assert len(workers) == 1, workers
    with open("/proc/%d/status" % workers[0]) as f:
        threads = int(re.search(r"^Threads:\s+(\d+)", f.read(), re.M).group(1))
    assert threads <= 2, threads


def test_cli_solves_the_shipped_problems_remotely(server, workdir):
    s = server()
    for name in PROBLEMS:
        path = os.path.join(workdir, name)
        rc_local, local, out_local = run_cli(path)
        rc_remote, remote, out_remote = run_cli(path, "-quorvane", s.url)
        assert (rc_local, rc_remote) == (0, 0), (name, out_remote[-2000:])
        assert local and remote, (name, out_remote[-2000:])
        assert close(local[-1], remote[-1]), (name, local, remote)
        if PROBLEMS[name][1] is not None:
            assert close(remote[-1], PROBLEMS[name][1])


def test_cli_over_tls_with_a_self_signed_certificate(server, workdir, tls_dir):
    s = server("-certdir", tls_dir)
    path = os.path.join(workdir, "lp1.mps")
    rc, objs, out = run_cli(path, "-d", "ZLM_SPAR_REMOTE_TLS_CERT_PATH", os.path.join(tls_dir, "cert.pem"),
                            "-quorvane", s.url)
    assert rc == 0 and close(objs[-1], 140.0), out[-2000:]
    # Without the certificate the client refuses before connecting.
    rc, _, out = run_cli(path, "-quorvane", s.url)
    assert rc == 8005, out[-2000:]


def test_c_api_optimizermt_and_asyncoptimize(server, workdir, capi):
    s = server()
    for name in PROBLEMS:
        path = os.path.join(workdir, name)
        local = capi.local(path)
        r, trm, remote = optimizermt(capi, path, s.url)
        assert (name, r, trm) == (name, 0, 0)
        assert close(local, remote), (name, local, remote)
        assert close(local, asyncoptimize(capi, path, s.url)), name


def test_access_token_and_tls_through_the_c_api(server, workdir, capi, tls_dir):
    s = server("-certdir", tls_dir, "-accesstoken", "s3cret")
    path = os.path.join(workdir, "lp1.mps")
    cert = os.path.join(tls_dir, "cert.pem")
    r, trm, obj = optimizermt(capi, path, s.url, access="s3cret", cert=cert)
    assert (r, trm) == (0, 0) and close(obj, 140.0)
    assert close(asyncoptimize_tls(capi, path, s.url, "s3cret", cert), 140.0)
    # Refusals: wrong token (the server's 401), no certificate, an unknown
    # certificate authority (the handshake fails).
    assert optimizermt(capi, path, s.url, access="wrong", cert=cert)[0] == 8002
    assert optimizermt(capi, path, s.url, access="s3cret")[0] == 8005
    other = os.path.join(s.dir, "other.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-keyout", os.path.join(s.dir, "otherkey.pem"), "-out", other, "-subj", "/CN=other"],
                   check=True, capture_output=True, timeout=60)
    assert optimizermt(capi, path, s.url, access="s3cret", cert=other)[0] == 8009
    # Plain HTTP against the TLS port is no HTTP reply at all.
    assert optimizermt(capi, path, s.url.replace("https", "http"), access="s3cret")[0] != 0


def asyncoptimize_tls(capi, path, url, access, cert):
    t = capi.task(path)
    assert capi.lib.ZLM_putnastrparam(t, b"ZLM_SPAR_REMOTE_TLS_CERT_PATH", cert.encode()) == 0
    token = ctypes.create_string_buffer(65)
    assert capi.lib.ZLM_asyncoptimize(t, url.encode(), access.encode(), token) == 0
    avail, resp, trm = ctypes.c_int32(0), ctypes.c_int32(-1), ctypes.c_int32(-1)
    deadline = time.time() + 60
    while not avail.value and time.time() < deadline:
        assert capi.lib.ZLM_asyncgetresult(t, url.encode(), access.encode(), token.value, ctypes.byref(avail),
                                           ctypes.byref(resp), ctypes.byref(trm)) == 0
        time.sleep(0.02)
    assert (avail.value, resp.value) == (1, 0)
    obj = capi.objective(t)
    capi.delete(t)
    return obj


def test_plain_http_with_and_without_chunking(server, tls_dir):
    s = server()
    with open(os.path.join(DATA, "lp1.mps"), "rb") as f:
        task = f.read()
    pieces = [task[i:i + 97] for i in range(0, len(task), 97)]
    for chunked in (False, True):
        body = iter(pieces) if chunked else task
        r, data = s.request("POST", "/api/v1/submit+solve", body,
                            {"Content-Type": MPS_TYPE, "Accept": "text/plain"}, chunked=chunked)
        assert (chunked, r.status) == (chunked, 200), data[:300]
        assert close(text_objective(data), 140.0)
        assert r.getheader("X-Zolma-Res-Code") == "ZLM_RES_OK"
        assert r.getheader("X-Zolma-Trm-Code") == "ZLM_RES_OK"

        # Submit, solve and fetch in three steps; JSON through the converter.
        body = iter(pieces) if chunked else task
        r, token = s.request("POST", "/api/v1/submit", body, {"Content-Type": MPS_TYPE}, chunked=chunked)
        assert r.status == 200 and re.fullmatch(rb"[0-9a-f]{32}", token), token
        r, _ = s.request("GET", "/api/v1/solve-background?token=" + token.decode())
        assert r.status == 204
        deadline = time.time() + 60
        while True:
            r, _ = s.request("HEAD", "/api/v1/solution", headers={"X-Zolma-Job-Token": token.decode()})
            if r.getheader("X-Zolma-Res-Code") or time.time() > deadline:
                break
            time.sleep(0.02)
        r, data = s.request("GET", "/api/v1/solution", headers={"X-Zolma-Job-Token": token.decode(),
                                                                 "Accept": "application/json"})
        assert r.status == 200 and r.getheader("Content-Type") == "application/json"
        doc = json.loads(data)
        sol = doc["Task/solutions"]["interior"]
        assert sol["solsta"] == "optimal"
        assert len(sol["xx"]) == 3
        # Delivered once.
        r, _ = s.request("GET", "/api/v1/solution", headers={"X-Zolma-Job-Token": token.decode()})
        assert r.status == 204

    # The same over TLS with plain HTTP requests.
    t = server("-certdir", tls_dir)
    ctx = ssl.create_default_context(cafile=os.path.join(tls_dir, "cert.pem"))
    for chunked in (False, True):
        body = iter(pieces) if chunked else task
        r, data = t.request("POST", "/api/v1/submit+solve", body, {"Content-Type": MPS_TYPE, "Accept": "text/plain"},
                            chunked=chunked, context=ctx)
        assert r.status == 200 and close(text_objective(data), 140.0)


def lp_with_objective(k):
    """An LP whose optimal objective is k: minimize x subject to x >= k."""
    return ("minimize\n obj: x + 0 y\nsubject to\n c1: x - y >= %d\n c2: y = 0\nbounds\n x <= 100000\nend\n"
            % k).encode()


def test_fifty_concurrent_solves_all_correct(server):
    s = server("-max-task", "64", "-timeout", "30", "-solver-timeout", "60")
    ks = list(range(1, 51))
    random.Random(3).shuffle(ks)

    def solve(k):
        r, data = s.request("POST", "/api/v1/submit+solve", lp_with_objective(k),
                            {"Content-Type": "application/x-zolma-lp", "Accept": "text/plain"})
        return k, r.status, data

    started = time.time()
    with concurrent.futures.ThreadPoolExecutor(max_workers=50) as pool:
        results = list(pool.map(solve, ks))
    elapsed = time.time() - started
    for k, status, data in results:
        assert status == 200, (k, data[:300])
        assert close(text_objective(data), float(k)), (k, data[:300])
    assert elapsed < 60, elapsed


def test_malformed_and_oversized_bodies(server):
    s = server("-size-limit", str(16 << 20))
    big = b"*" * (20 << 20)
    # Over the limit, announced or not: 413, and the reply is read in full
    # even by a client that sends everything first.
    r, body = s.request("POST", "/api/v1/submit", big, {"Content-Type": MPS_TYPE})
    assert (r.status, body) == (413, b"")
    r, body = s.request("POST", "/api/v1/submit", iter([big[i:i + (1 << 20)] for i in range(0, len(big), 1 << 20)]),
                        {"Content-Type": MPS_TYPE}, chunked=True)
    assert (r.status, body) == (413, b"")
    r, body = s.request("POST", "/api/v1/submit+solve", iter([big]), {"Content-Type": MPS_TYPE}, chunked=True)
    assert (r.status, body) == (413, b"")

    cases = [
        (b"", MPS_TYPE, "ZLM_RES_ERR_END_OF_FILE", b"The task file is empty: no data was received.\n"),
        (b"", "application/x-zolma-task", "ZLM_RES_ERR_END_OF_FILE",
         b"The task file is empty: no data was received.\n"),
        (b"not a task at all", "application/x-zolma-task", None, None),
        (b"NAME x\nROWS\n garbage\n", MPS_TYPE, None, None),
        (b"x", "application/x-zolma-pdf", "ZLM_RES_ERR_UNKNOWN", b"Missing or unrecognized file format"),
    ]
    for body, ct, res, text in cases:
        r, data = s.request("POST", "/api/v1/submit", body, {"Content-Type": ct})
        assert r.status == 406, (body, ct, r.status, data)
        if res:
            assert r.getheader("X-Zolma-Res-Code") == res, (body, ct, data)
        else:
            assert r.getheader("X-Zolma-Res-Code", "").startswith("ZLM_RES_ERR_"), (body, ct)
        if text:
            assert data == text

    # Broken chunked framing: a clear refusal, never a hang or a crash.
    import socket
    for raw in (b"zz\r\nabc\r\n0\r\n\r\n", b"5\r\nabc", b"3\r\nabcXY0\r\n\r\n"):
        with socket.create_connection(("127.0.0.1", s.port), timeout=30) as c:
            c.sendall(b"POST /api/v1/submit HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-zolma-mps\r\n"
                      b"Transfer-Encoding: chunked\r\n\r\n" + raw)
            c.shutdown(socket.SHUT_WR)
            reply = b""
            while True:
                piece = c.recv(65536)
                if not piece:
                    break
                reply += piece
        assert reply.startswith(b"HTTP/1.1 406"), (raw, reply[:200])

    # Every refused submission gave its worker back: the store still takes
    # and solves work (the default store holds two tasks).
    with open(os.path.join(DATA, "lp1.mps"), "rb") as f:
        task = f.read()
    r, data = s.request("POST", "/api/v1/submit+solve", task, {"Content-Type": MPS_TYPE, "Accept": "text/plain"})
    assert r.status == 200 and close(text_objective(data), 140.0)
    assert s.proc.poll() is None


def slow_lp(n=3000, m=1500, k=200):
    """A random LP that takes the interior-point optimizer a second or more."""
    r = random.Random(7)
    lines = ["maximize", " obj: " + " + ".join("%d x%d" % (r.randint(1, 9), j) for j in range(n)), "subject to"]
    for i in range(m):
        cols = r.sample(range(n), k)
        lines.append(" c%d: " % i + " + ".join("%d x%d" % (r.randint(1, 20), j) for j in cols)
                     + " <= %d" % r.randint(100, 1000))
    lines.append("end")
    return ("\n".join(lines) + "\n").encode()


def test_remote_solve_past_the_solve_timeout_is_not_a_finished_solve(server, workdir, capi):
    # A solve timeout that has passed before the run begins: the server's
    # stop comes right behind its start. The worker once lost such a stop,
    # the solve ran to its end and the call reported it finished
    # (termination 0); now every run ends with the callback's code, in the
    # plain reply and in the multiplexed one (a log function linked).
    s = server("-solver-timeout", "0.000001", "-timeout", "60", "-max-task", "8")
    path = os.path.join(workdir, "slow.lp")
    with open(path, "wb") as f:
        f.write(slow_lp())
    logged = []
    log = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_char_p)(lambda h, text: logged.append(text))
    for multiplexed in (False, True, False, True):
        started = time.time()
        t = capi.task(path)
        if multiplexed:
            assert capi.lib.ZLM_linkfunctotaskstream(t, 0, None, log) == 0
        trm = ctypes.c_int32(-1)
        r = capi.lib.ZLM_optimizermt(t, s.url.encode(), None, ctypes.byref(trm))
        capi.delete(t)
        assert (multiplexed, r, trm.value) == (multiplexed, 0, 100007)  # ZLM_RES_TRM_USER_CALLBACK
        assert time.time() - started < 30
    assert logged, "the multiplexed solves relayed no log"


def test_break_by_token(server):
    s = server("-solver-timeout", "120", "-timeout", "60", "-max-task", "4")
    task = slow_lp()
    for how in ("query", "header"):
        r, token = s.request("POST", "/api/v1/submit", task, {"Content-Type": "application/x-zolma-lp"})
        assert r.status == 200
        token = token.decode()
        # A task that was never started: known, nothing to stop.
        r, body = s.request("GET", "/api/v1/break?token=" + token)
        assert (r.status, body) == (200, b"")
        started = time.time()
        r, _ = s.request("GET", "/api/v1/solve-background", headers={"X-Zolma-Job-Token": token})
        assert r.status == 204
        # The worker drops a stop that comes before its run has begun, so
        # break only once the run writes its log.
        deadline = time.time() + 30
        while time.time() < deadline:
            r, log = s.request("GET", "/api/v1/log", headers={"X-Zolma-Job-Token": token})
            if r.status == 200 and log:
                break
            time.sleep(0.01)
        assert log, "the run wrote no log"
        if how == "query":
            r, body = s.request("GET", "/api/v1/break?token=" + token)
        else:
            r, body = s.request("GET", "/api/v1/break", headers={"X-Zolma-Job-Token": token})
        assert (how, r.status, body) == (how, 200, b"")
        deadline = time.time() + 60
        while True:
            r, _ = s.request("HEAD", "/api/v1/solution", headers={"X-Zolma-Job-Token": token})
            if r.getheader("X-Zolma-Trm-Code") or time.time() > deadline:
                break
            time.sleep(0.02)
        assert (how, r.getheader("X-Zolma-Trm-Code")) == (how, "ZLM_RES_TRM_USER_CALLBACK")
        assert time.time() - started < 30

    # Unknown tokens, and no token at all, are answered as not found.
    for path, headers in (("/api/v1/break?token=" + "7" * 32, {}),
                          ("/api/v1/break", {"X-Zolma-Job-Token": "1" * 32}),
                          ("/api/v1/break", {}),
                          ("/api/v1/break?token=xyz", {})):
        r, body = s.request("GET", path, headers=headers)
        assert (path, r.status, body) == (path, 404, b"Not found\n")
