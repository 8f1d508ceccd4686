"""End-to-end checks of the quorvanelight server over loopback HTTP.

The server runs as built, with the stand-in worker (a task file is a list of
directives, see tools/test_worker.cpp) and the stand-in converter.
"""
import http.client
import os
import re
import resource
import shutil
import ssl
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time

import pytest

SERVER = os.environ["QUORVANELIGHT"]
WORKER = os.environ["QVL_TEST_WORKER"]
CONVERTER = os.environ["QVL_TEST_CONVERTER"]
TMP = os.environ.get("ZOLMA_TEST_TMP") or tempfile.gettempdir()
TOKEN_RE = re.compile(r"[0-9a-f]{32}")


def check_token(text):
    """A job token: 32 lower-case hex digits naming a positive signed 64-bit number."""
    assert TOKEN_RE.fullmatch(text), text
    assert 0 < int(text, 16) < 2 ** 63, text
    return text


def payload(n):
    return b"ZLMB" + bytes((i * 7) & 0xFF for i in range(4, n))


class Server:
    def __init__(self, *args, converter=CONVERTER, worker=WORKER, env=None, address_space=None):
        os.makedirs(TMP, exist_ok=True)
        self.dir = tempfile.mkdtemp(dir=TMP, prefix="qvl-")
        self.errpath = os.path.join(self.dir, "stderr")
        self.errfile = open(self.errpath, "wb")
        cmd = [SERVER, "-hostname", "127.0.0.1", "-port", "0", "-zolmapipe", worker,
               "-resmorph", converter, "-debug", *args]
        limit = None
        if address_space:
            def limit():
                resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
        self.proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=self.errfile, env=dict(os.environ, **(env or {})),
                                     preexec_fn=limit)
        deadline = time.time() + 10
        while time.time() < deadline:
            m = re.search(r"Listen to HTTPS? at (\S+)", self.stderr())
            if m:
                self.host, self.port = m.group(1).rsplit(":", 1)
                return
            assert self.proc.poll() is None, self.stderr()
            time.sleep(0.02)
        raise AssertionError("server did not start: " + self.stderr())

    def stderr(self):
        with open(self.errpath, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def connect(self, tls_context=None):
        if tls_context:
            return http.client.HTTPSConnection(self.host, int(self.port), timeout=30, context=tls_context)
        return http.client.HTTPConnection(self.host, int(self.port), timeout=30)

    def request(self, method, path, body=None, headers=None, chunked=False, tls_context=None):
        c = self.connect(tls_context)
        c.request(method, path, body=body, headers=headers or {}, encode_chunked=chunked)
        r = c.getresponse()
        data = r.read()
        c.close()
        return r, data

    def submit(self, task, ct="application/x-zolma-lp", headers=None):
        r, body = self.request("POST", "/api/v1/submit", task.encode(), dict(headers or {}, **{"Content-Type": ct}))
        assert r.status == 200, (r.status, body)
        return check_token(body.decode())

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        rc = self.proc.wait(timeout=60)
        self.errfile.close()
        return rc


@pytest.fixture
def server(request):
    started = []

    def start(*args, **kw):
        s = Server(*args, **kw)
        started.append(s)
        return s

    yield start
    for s in started:
        if s.proc.poll() is None:
            # Serving ends only with an error, so the status is 1.
            assert s.stop() == 1
        shutil.rmtree(s.dir, ignore_errors=True)


@pytest.fixture
def scratch():
    os.makedirs(TMP, exist_ok=True)
    d = tempfile.mkdtemp(dir=TMP, prefix="qvl-")
    yield d
    shutil.rmtree(d, ignore_errors=True)


def frames_to_messages(data):
    """Splits a framed stream into (title, headers, body) messages."""
    msgs, cur, pos = [], b"", 0
    while pos < len(data):
        (hdr,) = struct.unpack(">H", data[pos:pos + 2])
        n = hdr & 0x7FFF
        cur += data[pos + 2:pos + 2 + n]
        pos += 2 + n
        if hdr & 0x8000:
            head, _, body = cur.partition(b"\n\n")
            lines = head.decode().split("\n")
            headers = [tuple(l.split(":", 1)) for l in lines[1:]]
            msgs.append((lines[0], headers, body))
            cur = b""
    assert cur == b""
    return msgs


def test_start_up_version_stats_and_routing(server):
    s = server()
    r, body = s.request("GET", "/api/v1/version")
    assert (r.status, body, r.getheader("Content-Type")) == (200, b"12.0.2.BETA-light/12.0.2", "text/plain")
    assert r.getheader("Access-Control-Allow-Origin") == "*"
    r, body = s.request("GET", "/api/v1/stats")
    assert (r.status, body, r.getheader("Content-Type")) == (200, b'{"cpu-use-pct":0,"mem-use-kb":0}', "application/json")
    assert "Failed" not in s.stderr()

    cases = [
        ("GET", "/api/v1/submit", 405, b""),
        ("POST", "/api/v1/version", 405, b""),
        ("HEAD", "/api/v1/solve", 405, b""),
        ("GET", "/api/v1/solve/", 404, b"Not found\n"),
        ("GET", "/API/v1/solve", 404, b"Not found\n"),
        ("GET", "/api/stats", 404, b"Not found\n"),
        ("GET", "/api/v1/solve", 404, b"Not found\n"),  # no token
        ("GET", "/api/v1/solve?token=zz", 404, b"Not found\n"),
        ("GET", "/api/v1/break", 404, b"Not found\n"),  # no token: nothing to stop
        ("GET", "/api/v1/break?token=1f", 404, b"Not found\n"),  # unknown token
    ]
    for method, path, status, expect in cases:
        r, body = s.request(method, path)
        assert (method, path, r.status, body) == (method, path, status, expect)
        if status == 404:
            assert r.getheader("Content-Type") == "text/plain; charset=utf-8"
            assert r.getheader("X-Content-Type-Options") == "nosniff"

    r, body = s.request("OPTIONS", "/api/v1/submit")
    assert r.status == 204
    assert r.getheader("Access-Control-Allow-Methods") == "POST, PUT, OPTIONS"
    assert "X-Zolma-Job-Token, X-Zolma-Token" in r.headers.get_all("Access-Control-Expose-Headers")
    r, body = s.request("OPTIONS", "/elsewhere")
    assert r.status == 204 and r.getheader("Access-Control-Allow-Methods") is None
    assert r.getheader("Access-Control-Allow-Origin") == "*"
    r, body = s.request("OPTIONS", "*")
    assert (r.status, r.getheader("Content-Length"), r.getheader("Access-Control-Allow-Origin")) == (200, "0", None)


def test_submit_solve_fetch_and_log(server):
    s = server("-solver-threads", "3")
    task = "log 2500\nsolution-bytes 40000\n"
    r, body = s.request("POST", "/api/v1/submit", task.encode(), {"Content-Type": "application/x-zolma-lp"})
    assert r.status == 200
    tok = check_token(body.decode())
    assert r.getheader("X-Zolma-Job-Token") == tok and r.getheader("X-Zolma-Token") == tok
    assert r.getheader("Content-Length") == "32"
    assert r.getheader("Set-Cookie") == "token=%s; Path=/" % tok
    short = tok.lstrip("0")  # tokens are read as numbers: leading zeros do not matter

    # The log of a submitted task is there, and empty, before the solve.
    r, body = s.request("GET", "/api/v1/log?token=" + short)
    assert (r.status, body, r.getheader("X-Zolma-Job-State")) == (200, b"", "not-done")

    r, body = s.request("GET", "/api/v1/solve?token=" + "0" * 8 + tok)
    assert r.status == 200
    assert body == payload(40000)
    assert r.getheader("Content-Type") == "application/x-zolma-b+zstd"
    assert r.getheader("X-Zolma-Res-Code") == "ZLM_RES_OK"
    assert r.getheader("X-Zolma-Trm-Code") == "ZLM_RES_OK"
    assert r.getheader("X-Zolma-Job-Token") == tok
    assert re.fullmatch(r"\d+\.\d{6}", r.getheader("X-Zolma-Process-Time"))

    # A second solve finds no LOADED task.
    r, body = s.request("GET", "/api/v1/solve", headers={"X-Zolma-Job-Token": tok})
    assert (r.status, body) == (404, b"Not found\n")
    # The solution is handed out once.
    r, body = s.request("GET", "/api/v1/solution", headers={"X-Zolma-Token": short})
    assert (r.status, body) == (204, b"")
    assert r.getheader("X-Zolma-Trm-Code") == "ZLM_RES_OK" and r.getheader("X-Zolma-Process-Time")
    r, body = s.request("HEAD", "/api/v1/solution", headers={"X-Zolma-Token": tok})
    assert r.status == 204 and r.getheader("X-Zolma-Res-Code") == "ZLM_RES_OK"

    r, log = s.request("GET", "/api/v1/log", headers={"X-Zolma-Job-Token": tok})
    assert (r.status, r.getheader("X-Zolma-Job-State"), len(log)) == (200, "done", 2500)
    assert log.startswith(b"thread-limit=3\n")
    r, tail = s.request("GET", "/api/v1/log?token=%s&offset=1000" % tok)
    assert tail == log[1000:]
    r, tail = s.request("GET", "/api/v1/log?token=%s&offset=-5" % tok)
    assert tail == log
    r, _ = s.request("GET", "/api/v1/stats")


def test_solution_conversion_by_accept_list(server):
    s = server()
    cases = [
        ("text/plain;q=0.5, application/json", "application/json", b"converted -.b.zst -.jtask 300\n"),
        ("application/json; q=0.9, text/plain;q=0.5", "text/plain", b"converted -.b.zst -.txt 300\n"),
        ("*/*", "application/x-zolma-b+zstd", payload(300)),
        ("application/x-zolma-task+gzip", "application/x-zolma-task+gzip", b"converted -.b.zst -.task.gz 300\n"),
    ]
    for accept, ctype, expect in cases:
        token = s.submit("solution-bytes 300\n")
        r, body = s.request("GET", "/api/v1/solve", headers={"X-Zolma-Token": token, "Accept": accept})
        assert (accept, r.status, r.getheader("Content-Type"), body) == (accept, 200, ctype, expect)
        r, _ = s.request("GET", "/api/v1/solution", headers={"X-Zolma-Token": token})
        assert r.status == 204
    assert "resmorph err> converting -.b.zst to -.jtask" in s.stderr()


def test_missing_converter_delivers_binary(server):
    s = server(converter=os.path.join(TMP, "no-such-converter"))
    token = s.submit("solution-bytes 50\n")
    r, body = s.request("GET", "/api/v1/solve", headers={"X-Zolma-Token": token, "Accept": "application/json"})
    assert (r.status, r.getheader("Content-Type"), body) == (200, "application/x-zolma-b+zstd", payload(50))


def test_refused_submissions(server):
    s = server("-size-limit", "100", "-item-limit", "5")
    r, body = s.request("POST", "/api/v1/submit", b"log 10\n", {"Content-Type": "application/x-zolma-foo"})
    assert (r.status, body) == (406, b"Missing or unrecognized file format")
    assert r.getheader("X-Zolma-Res-Code") == "ZLM_RES_ERR_UNKNOWN"

    r, body = s.request("POST", "/api/v1/submit", b"items 6\n", {"Content-Type": "application/x-zolma-task"})
    assert (r.status, body) == (406, b"Number of problem items exceeds limit")
    assert r.getheader("X-Zolma-Res-Code") == "ZLM_RES_ERR_SERVER_PROBLEM_SIZE"

    exact = b"#" * 99 + b"\n"
    r, _ = s.request("POST", "/api/v1/submit", exact, {"Content-Type": "application/x-zolma-task"})
    assert r.status == 200
    # Over the limit: refused by Content-Length before any worker is taken,
    # and by the store's size check when the length is not announced.
    r, body = s.request("POST", "/api/v1/submit", exact + b"x", {"Content-Type": "application/x-zolma-task"})
    assert (r.status, body) == (413, b"")
    r, body = s.request("POST", "/api/v1/submit", iter([exact, b"x"]),
                        {"Content-Type": "application/x-zolma-task"}, chunked=True)
    assert (r.status, body) == (413, b"")
    # Both refused submissions gave their workers back.
    r, _ = s.request("POST", "/api/v1/submit", exact, {"Content-Type": "application/x-zolma-task"})
    assert r.status == 200



def status_line(c):
    """Reads a reply on the connection up to the end of its status line."""
    reply = b""
    while b"\r\n" not in reply:
        piece = c.recv(65536)
        if not piece:
            break
        reply += piece
    return reply.split(b"\r\n")[0]


def raw_status(s, request):
    """Sends a whole raw request and gives the status line of the reply."""
    with socket.create_connection((s.host, int(s.port)), timeout=30) as c:
        c.sendall(request)
        return status_line(c)


def test_chunk_extensions_and_trailers_are_bounded(server):
    # The size limit counts data bytes only; what a chunked body carries
    # besides them has a bound of its own, or a client could send without end.
    s = server("-size-limit", "100")
    head = b"POST /api/v1/submit HTTP/1.1\r\nContent-Type: application/x-zolma-task\r\nTransfer-Encoding: chunked\r\n\r\n"
    ext = b";x=" + b"e" * 3000
    trailer = b"X-T: " + b"t" * 1000 + b"\r\n"
    cases = [
        (b"5" + ext + b"\r\n#####\r\n" + b"0\r\n" + trailer + b"\r\n", b"200 OK"),
        ((b"1" + ext + b"\r\n#\r\n") * 25 + b"0\r\n\r\n", b"413 Request Entity Too Large"),
        (b"5\r\n#####\r\n0\r\n" + trailer * 70 + b"\r\n", b"413 Request Entity Too Large"),
    ]
    for body, want in cases:
        assert raw_status(s, head + body) == b"HTTP/1.1 " + want, (len(body), want)
    # The refusals gave their workers back.
    r, _ = s.request("POST", "/api/v1/submit", b"#\n", {"Content-Type": "application/x-zolma-task"})
    assert r.status == 200


def make_certificate(scratch):
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                    "-keyout", os.path.join(scratch, "key.pem"), "-out", os.path.join(scratch, "cert.pem"),
                    "-subj", "/CN=127.0.0.1"], check=True, capture_output=True)


def reply_to_partial_body(s, path, head, tls):
    """Sends a request whose body stops short of what it announces, then
    waits for the reply without closing: (status line, seconds taken)."""
    raw = socket.create_connection((s.host, int(s.port)), timeout=30)
    if tls:
        ctx = ssl.create_default_context()
        ctx.check_hostname = False
        ctx.verify_mode = ssl.CERT_NONE
        raw = ctx.wrap_socket(raw)
    with raw as c:
        start = time.time()
        c.sendall(b"POST " + path + b" HTTP/1.1\r\nHost: x\r\n" + head + b"\r\n\r\nitems 1\n")
        line = status_line(c)
    return line, time.time() - start


@pytest.mark.parametrize("tls", [False, True])
def test_overannounced_and_stalled_bodies_are_answered(server, scratch, tls):
    if tls and shutil.which("openssl") is None:
        pytest.skip("needs the openssl program for a certificate")
    args = ["-max-task", "1", "-size-limit", "1000", "-body-timeout", "0.5"]
    if tls:
        make_certificate(scratch)
        args += ["-certdir", scratch]
    s = server(*args)
    ct = b"Content-Type: application/x-zolma-lp"
    # A length over the size limit is refused at once, whatever follows.
    for path in (b"/api/v1/submit", b"/api/v1/submit+solve", b"/api/v2/update+solve"):
        status, took = reply_to_partial_body(s, path, ct + b"\r\nX-Zolma-Job-Token: 1\r\nContent-Length: 99999999999", tls)
        assert status == b"HTTP/1.1 413 Request Entity Too Large" and took < 3, (path, status, took)
    # A body that stalls within the limit is given up after the body timeout
    # and its worker returned: the store of one task still takes work.
    for path in (b"/api/v1/submit", b"/api/v1/submit+solve"):
        status, took = reply_to_partial_body(s, path, ct + b"\r\nContent-Length: 500", tls)
        assert status == b"HTTP/1.1 408 Request Timeout" and 0.4 < took < 10, (path, status, took)
    ctx = None
    if tls:
        ctx = ssl.create_default_context()
        ctx.check_hostname = False
        ctx.verify_mode = ssl.CERT_NONE
    r, body = s.request("POST", "/api/v1/submit+solve", b"solution-bytes 100\n", {"Content-Type": "application/x-zolma-lp"},
                        tls_context=ctx)
    assert (r.status, body) == (200, payload(100))

def test_background_solve_log_and_break(server):
    s = server("-solver-timeout", "0")
    token = s.submit("log 300\nrun-ms 20000\n")
    r, body = s.request("GET", "/api/v1/solve-background", headers={"X-Zolma-Job-Token": token})
    assert (r.status, body) == (204, b"")
    deadline = time.time() + 10
    while True:
        r, log = s.request("GET", "/api/v1/log", headers={"X-Zolma-Job-Token": token})
        if len(log) == 300 or time.time() > deadline:
            break
        time.sleep(0.05)
    assert (r.getheader("X-Zolma-Job-State"), len(log)) == ("not-done", 300)
    r, body = s.request("GET", "/api/v1/solution", headers={"X-Zolma-Job-Token": token})
    assert r.status == 204 and r.getheader("X-Zolma-Res-Code") is None
    r, _ = s.request("GET", "/api/v1/stats")

    # A token that parses but names no task is answered as not found.
    r, body = s.request("GET", "/api/v1/break", headers={"X-Zolma-Job-Token": "%032x" % (int(token, 16) ^ 1)})
    assert (r.status, body) == (404, b"Not found\n")
    r, _ = s.request("HEAD", "/api/v1/solution", headers={"X-Zolma-Job-Token": token})
    assert r.getheader("X-Zolma-Trm-Code") is None
    # The token in the query string stops the job, as for the other endpoints.
    r, body = s.request("GET", "/api/v1/break?token=" + token)
    assert (r.status, body) == (200, b"")
    deadline = time.time() + 10
    while r.getheader("X-Zolma-Trm-Code") is None and time.time() < deadline:
        time.sleep(0.05)
        r, _ = s.request("HEAD", "/api/v1/solution", headers={"X-Zolma-Job-Token": token})
    assert r.getheader("X-Zolma-Trm-Code") == "ZLM_RES_TRM_USER_CALLBACK"
    assert r.getheader("Content-Type") == "application/x-zolma-b+zstd"


def test_solve_timeout_stops_or_kills_the_worker(server):
    s = server("-solver-timeout", "0.5", "-timeout", "30", "-max-task", "3")
    # A worker that stops when asked: the result comes with its termination code.
    token = s.submit("run-ms 20000\nsolution-bytes 10\n")
    r, body = s.request("GET", "/api/v1/solve", headers={"X-Zolma-Job-Token": token})
    assert (r.status, r.getheader("X-Zolma-Trm-Code"), body) == (200, "ZLM_RES_TRM_USER_CALLBACK", payload(10))
    # One that ignores "stop" is killed two seconds later; the task fails.
    token = s.submit("run-ms 20000\nignore-stop\n")
    started = time.time()
    r, body = s.request("GET", "/api/v1/solve", headers={"X-Zolma-Job-Token": token})
    assert (r.status, body) == (404, b"Not found\n")
    assert 2.0 <= time.time() - started < 10
    r, body = s.request("GET", "/api/v1/solution", headers={"X-Zolma-Job-Token": token})
    assert (r.status, r.getheader("Content-Type"), body) == (200, "text/plain", b"Job was cancelled")
    # A failed run is the task's result, not an error of the call.
    r, body = s.request("POST", "/api/v1/submit+solve", b"fail-run\n", {"Content-Type": "application/x-zolma-lp"})
    assert (r.status, body, r.getheader("X-Zolma-Res-Code")) == (200, b"run failed on purpose", "ZLM_RES_ERR_SPACE")


def test_multiplexed_relay(server):
    s = server()
    cases = [
        ({}, ["ok"]),
        ({"X-Zolma-Stream": "log", "X-Zolma-Callback": "values"}, ["cbmap", "cbmap", "cbmap", "cb-info", "log", "ok"]),
        ({"X-Zolma-Callback": ["simple", "VALUES"]}, ["cbmap", "cbmap", "cbmap", "cb-info", "ok"]),
        ({"X-Zolma-Callback": "simple", "X-Zolma-Warning-Callback": "yes"}, ["cb-code", "cb-warn", "ok"]),
        ({"X-Zolma-Stream": "log, msg"}, ["ok"]),
        ({"X-Zolma-Stream": ["LOG", "msg"]}, ["msg", "log", "ok"]),
    ]
    for extra, titles in cases:
        headers = {"Content-Type": "application/x-zolma-lp",
                   "Accept": "application/x-zolma-multiplex, application/x-zolma-b+zstd;q=0.9"}
        c = http.client.HTTPConnection(s.host, int(s.port), timeout=30)
        c.putrequest("POST", "/api/v1/submit+solve")
        body = b"log 900\nsolution-bytes 33000\n"
        for k, v in list(headers.items()) + list(extra.items()):
            for one in (v if isinstance(v, list) else [v]):
                c.putheader(k, one)
        c.putheader("Content-Length", str(len(body)))
        c.endheaders(body)
        r = c.getresponse()
        data = r.read()
        c.close()
        assert r.status == 200 and r.getheader("Content-Type") == "application/x-zolma-multiplex"
        msgs = frames_to_messages(data)
        assert [m[0] for m in msgs] == titles, extra
        title, hdrs, sol = msgs[-1]
        assert dict(hdrs) == {"trm": "ZLM_RES_OK", "content-type": "application/x-zolma-b+zstd"}
        assert sol == payload(33000)
        for t, h, b in msgs:
            if t == "cb-info":
                assert len(b) == 1848
            if t == "log":
                assert b.startswith(b"thread-limit=none")

    # A multiplexed weight behind the binary type does not multiplex.
    token = s.submit("solution-bytes 20\n")
    r, body = s.request("GET", "/api/v1/solve", headers={
        "X-Zolma-Token": token, "Accept": "application/x-zolma-multiplex;q=0.9, application/x-zolma-b+zstd"})
    assert (r.status, r.getheader("Content-Type"), body) == (200, "application/x-zolma-b+zstd", payload(20))


def test_relay_ends_with_a_failure_when_the_worker_dies(server):
    s = server("-max-task", "1")
    r, data = s.request("POST", "/api/v1/submit+solve", b"log 300\ndie-in-run\n",
                        {"Content-Type": "application/x-zolma-lp", "Accept": "application/x-zolma-multiplex",
                         "X-Zolma-Stream": "log"})
    assert r.status == 200
    msgs = frames_to_messages(data)
    title, hdrs, text = msgs[-1]
    assert (title, dict(hdrs)) == ("fail", {"res": "ZLM_RES_ERR_UNKNOWN"}), [m[0] for m in msgs]
    assert b"ended before it delivered a result" in text
    # The lost worker's place in the store of one task is free again.
    r, body = s.request("POST", "/api/v1/submit+solve", b"solution-bytes 10\n", {"Content-Type": "application/x-zolma-lp"})
    assert (r.status, body) == (200, payload(10))

def test_task_limit_and_expiry(server):
    s = server("-max-task", "1", "-timeout", "1")
    first = s.submit("log 10\n")
    started = time.time()
    second = s.submit("log 10\n")  # waits until the first task has expired
    assert second != first
    assert time.time() - started >= 0.9
    r, body = s.request("GET", "/api/v1/solve", headers={"X-Zolma-Job-Token": first})
    assert (r.status, body) == (404, b"Not found\n")


def test_concurrent_submissions_wait_for_a_free_task(server):
    s = server("-max-task", "2", "-timeout", "0.5")
    results = []

    def submit():
        results.append(s.submit("log 10\n"))

    threads = [threading.Thread(target=submit) for _ in range(3)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=30)
    assert len(results) == 3 and len(set(results)) == 3



def test_job_tokens_are_unguessable(server):
    firsts = []
    for _ in range(2):
        s = server("-max-task", "4", "-timeout", "30")
        tokens = [s.submit("log 10\n") for _ in range(4)]
        firsts.append(tokens[0])
        values = sorted(int(t, 16) for t in tokens)
        assert len(set(values)) == 4
        assert all(b - a > 1 for a, b in zip(values, values[1:])), tokens
        # Neighbours of a live token and the serial numbers name nothing.
        guesses = ["%032x" % (int(tokens[0], 16) + d) for d in (-1, 1)] + ["0" * 32, "1", "2"]
        for guess in guesses:
            assert guess not in tokens
            for method, path in [("GET", "/api/v1/solve"), ("HEAD", "/api/v1/solution"), ("GET", "/api/v1/log")]:
                r, body = s.request(method, path, headers={"X-Zolma-Job-Token": guess})
                assert (guess, path, r.status) == (guess, path, 404)
        r, body = s.request("GET", "/api/v1/solve", headers={"X-Zolma-Job-Token": tokens[0]})
        assert (r.status, body) == (200, payload(40000))
        s.stop()
    assert firsts[0] != firsts[1], "tokens differ between runs"


ACCESS = "Zk-7q!access token"


@pytest.fixture
def guarded(server, scratch):
    """A server with an access token, given on the command line or in the
    environment; its worker records whether it inherited the token."""
    marker = os.path.join(scratch, "inherited")
    wrapper = os.path.join(scratch, "worker.sh")
    with open(wrapper, "w") as f:
        f.write('#!/bin/sh\n[ -n "$QUORVANE_ACCESS_TOKEN" ] && echo yes >> "%s"\nexec "%s" "$@"\n'
                % (marker, WORKER))
    os.chmod(wrapper, 0o755)

    def start(how, *args):
        if how == "flag":
            s = server("-accesstoken", ACCESS, *args, worker=wrapper)
        else:
            s = server(*args, worker=wrapper, env={"QUORVANE_ACCESS_TOKEN": ACCESS})
        s.inherited = lambda: os.path.exists(marker)
        return s

    return start


@pytest.mark.parametrize("how", ["flag", "env"])
def test_access_token_guards_every_endpoint(guarded, how):
    s = guarded(how, "-timeout", "30", "-max-task", "4")
    good = {"X-Zolma-Access-Token": ACCESS}
    bad_values = [None, "", "wrong", ACCESS[:-1], ACCESS + "x", ACCESS.upper()]
    tok = s.submit("log 10\n", headers=good)
    requests = [
        ("GET", "/api/v1/version", None, {}),
        ("GET", "/api/version", None, {}),
        ("GET", "/api/v1/stats", None, {}),
        ("POST", "/api/v1/submit", b"log 1\n", {"Content-Type": "application/x-zolma-lp"}),
        ("PUT", "/api/submit+solve", b"log 1\n", {"Content-Type": "application/x-zolma-lp"}),
        ("POST", "/api/v2/update+solve", b"u", {"X-Zolma-Job-Token": tok}),
        ("GET", "/api/v1/solve", None, {"X-Zolma-Job-Token": tok}),
        ("GET", "/api/v1/solve-background", None, {"X-Zolma-Job-Token": tok}),
        ("GET", "/api/v1/solution", None, {"X-Zolma-Job-Token": tok}),
        ("HEAD", "/api/v1/solution", None, {"X-Zolma-Job-Token": tok}),
        ("GET", "/api/v1/log", None, {"X-Zolma-Job-Token": tok}),
        ("GET", "/api/solverlog?token=" + tok, None, {}),
        ("GET", "/api/v1/break", None, {"X-Zolma-Job-Token": tok}),
    ]
    for method, path, body, headers in requests:
        for value in bad_values:
            h = dict(headers)
            if value is not None:
                h["X-Zolma-Access-Token"] = value
            r, data = s.request(method, path, body, h)
            expect = b"" if method == "HEAD" else b"Unauthorized\n"
            assert (method, path, value, r.status, data) == (method, path, value, 401, expect)
            assert r.getheader("Access-Control-Allow-Origin") == "*"
    # Nothing was done on the refused requests: the task is still LOADED.
    r, data = s.request("GET", "/api/v1/log", headers=dict(good, **{"X-Zolma-Job-Token": tok}))
    assert (r.status, r.getheader("X-Zolma-Job-State")) == (200, "not-done")

    # With the token everything works as without the check.
    r, data = s.request("GET", "/api/v1/version", headers=good)
    assert (r.status, data) == (200, b"12.0.2.BETA-light/12.0.2")
    r, data = s.request("GET", "/api/v1/solve", headers=dict(good, **{"X-Zolma-Job-Token": tok}))
    assert (r.status, data) == (200, payload(40000))
    r, data = s.request("POST", "/api/v1/submit+solve", b"solution-bytes 30\n",
                        dict(good, **{"Content-Type": "application/x-zolma-lp",
                                      "Accept": "application/x-zolma-multiplex"}))
    assert r.status == 200 and [m[0] for m in frames_to_messages(data)] == ["ok"]
    r, data = s.request("GET", "/api/v1/break", headers=good)
    assert r.status == 404  # let in, but no job token

    # Preflights, unknown paths and wrong methods need no token.
    r, _ = s.request("OPTIONS", "/api/v1/solve")
    assert r.status == 204 and "X-Zolma-Access-Token" in r.getheader("Access-Control-Allow-Headers")
    r, data = s.request("GET", "/api/v1/nothing")
    assert (r.status, data) == (404, b"Not found\n")
    r, _ = s.request("GET", "/api/v1/submit")
    assert r.status == 405

    log = s.stderr()
    assert "Access denied: GET /api/v1/version from 127.0.0.1:" in log
    assert "missing access token" in log and "wrong access token" in log
    for secret in (ACCESS, ACCESS[:-1], ACCESS.upper()):
        assert secret not in log
    with open("/proc/%d/cmdline" % s.proc.pid, "rb") as f:
        assert ACCESS.encode() not in f.read()
    assert not s.inherited(), "the worker must not inherit the access token"


def test_without_access_token_the_header_is_ignored(server):
    s = server()
    for value in ["", "anything"]:
        r, data = s.request("GET", "/api/v1/version", headers={"X-Zolma-Access-Token": value})
        assert (r.status, data) == (200, b"12.0.2.BETA-light/12.0.2")
    for path in ["/api/v1/submit", "/api/v1/submit+solve", "/api/v1/solve", "/api/v1/log"]:
        r, _ = s.request("OPTIONS", path)
        assert "X-Zolma-Access-Token" in r.getheader("Access-Control-Allow-Headers"), path
    assert "Access denied" not in s.stderr()


def test_invalid_access_token_is_refused_at_start():
    p = subprocess.run([SERVER, "-port", "0", "-hostname", "127.0.0.1", "-zolmapipe", WORKER],
                       capture_output=True, text=True, timeout=20,
                       env=dict(os.environ, QUORVANE_ACCESS_TOKEN=" padded"))
    assert p.returncode == 1
    assert "Invalid access token" in p.stderr and "padded" not in p.stderr

def test_update_and_solve_refusals(server):
    s = server()
    loaded = s.submit("log 10\n")
    cases = [
        ({}, 404),  # no token
        ({"X-Zolma-Job-Token": "7"}, 406),  # no such task
        ({"X-Zolma-Job-Token": loaded}, 406),  # not DONE
    ]
    for headers, status in cases:
        r, body = s.request("POST", "/api/v2/update+solve", b"update", headers)
        assert (headers, r.status, body) == (headers, status, b"")
    # A task whose solution was fetched has no worker left: the update is
    # refused, or, when it still reached the pipe of the ending worker, the
    # solve fails.
    r, _ = s.request("GET", "/api/v1/solve", headers={"X-Zolma-Job-Token": loaded})
    r, body = s.request("POST", "/api/v2/update+solve", b"update",
                        {"X-Zolma-Job-Token": loaded, "Content-Type": "application/x-zolma-b"})
    assert r.status in (406, 500) and body == b""
    # The failed update gave its place in the store back.
    for _ in range(3):
        r, _ = s.request("POST", "/api/v1/submit+solve", b"log 1\n", {"Content-Type": "application/x-zolma-lp"})
        assert r.status == 200


def test_extra_headers_and_log_file(server, scratch):
    logfile = os.path.join(scratch, "server.log")
    s = server("-http-header", "x-extra:  one ", "-http-header", "X-Extra: two",
               "-http-header", "Access-Control-Allow-Origin: https://example.org",
               "-http-header", ":skipped", "-logfile", logfile)
    r, _ = s.request("GET", "/api/v1/version")
    assert r.getheader("X-Extra") == "two"
    assert r.headers.get_all("Access-Control-Allow-Origin") == ["https://example.org"]
    r, _ = s.request("GET", "/api/v1/nothing")
    assert r.getheader("X-Extra") is None
    assert "Listen to HTTP at" in s.stderr()
    with open(logfile) as f:
        assert "Request: GET /api/v1/version" in f.read()
    assert "Request: GET" not in s.stderr()


def test_connections_beyond_the_thread_limit_are_refused_not_fatal(server):
    # Under an address-space limit only some hundred connection threads fit;
    # a peer that opens more must get 503 on the rest, and the server must
    # serve again once they are gone.
    s = server(address_space=1 << 30)
    idle = []
    try:
        for _ in range(600):
            idle.append(socket.create_connection((s.host, int(s.port)), timeout=10))
        probe = socket.create_connection((s.host, int(s.port)), timeout=10)
        probe.sendall(b"GET /api/v1/version HTTP/1.1\r\nHost: x\r\n\r\n")
        assert probe.recv(64).startswith(b"HTTP/1.1 503 Service Unavailable")
        probe.close()
    finally:
        for c in idle:
            c.close()
    assert "http: no thread to serve" in s.stderr()
    deadline = time.time() + 10
    while True:
        try:
            r, body = s.request("GET", "/api/v1/version")
            break
        except (ConnectionError, http.client.HTTPException):
            assert time.time() < deadline
            time.sleep(0.1)
    assert r.status == 200 and body.startswith(b"12.")
    assert s.proc.poll() is None


@pytest.mark.parametrize("tls", [False, True])
def test_idle_and_slow_connections_give_their_threads_back(server, scratch, tls):
    # A peer that sends nothing, or a request head a byte at a time, no
    # longer holds its thread for ever: the first is closed after the idle
    # timeout, the second answered 408. A solve that runs longer than that
    # limit, and a kept-alive connection that asks again in time, are served.
    if tls and shutil.which("openssl") is None:
        pytest.skip("needs the openssl program for a certificate")
    args = ["-idle-timeout", "0.5", "-solver-timeout", "30"]
    ctx = None
    if tls:
        make_certificate(scratch)
        args += ["-certdir", scratch]
        ctx = ssl.create_default_context()
        ctx.check_hostname = False
        ctx.verify_mode = ssl.CERT_NONE

    def connect():
        c = socket.create_connection((s.host, int(s.port)), timeout=30)
        return ctx.wrap_socket(c, do_handshake_on_connect=False) if tls else c

    s = server(*args)
    with connect() as c:
        start = time.time()
        # Over TLS not even the handshake is begun.
        try:
            closed = c.recv(1) == b""
        except (ConnectionError, ssl.SSLError):
            closed = True
        assert closed and 0.4 < time.time() - start < 10
    with connect() as c:
        if tls:
            c.do_handshake()
        start = time.time()
        head = b"GET /api/v1/version HTTP/1.1\r\nHost: x\r\n"
        try:
            for i in range(len(head)):
                c.sendall(head[i:i + 1])
                time.sleep(0.1)
        except (ConnectionError, ssl.SSLError):
            pass
        assert status_line(c) == b"HTTP/1.1 408 Request Timeout" and time.time() - start < 10
    r, body = s.request("POST", "/api/v1/submit+solve", b"run-ms 1500\nsolution-bytes 10\n",
                        {"Content-Type": "application/x-zolma-lp"}, tls_context=ctx)
    assert (r.status, body) == (200, payload(10))
    c = s.connect(ctx)
    for _ in range(3):
        c.request("GET", "/api/v1/version")
        r = c.getresponse()
        assert r.status == 200 and r.read().startswith(b"12.")
        time.sleep(0.2)
    c.close()
    assert s.proc.poll() is None


@pytest.mark.parametrize("freed", [0, 1, 2, 3])
def test_a_job_that_gets_no_thread_fails_and_the_server_goes_on(server, freed):
    # The connection threads are used up by idle connections, then `freed`
    # of them are closed, so that the system refuses a thread at a varying
    # step of the job (the worker's reaper, the background solve, its
    # watchdog) or at none. The job must end in a state a client can read,
    # never stay started for ever, and the server must live on.
    s = server("-solver-timeout", "0", address_space=1 << 30)
    keep = s.connect()
    keep.connect()
    idle = []
    try:
        while True:
            c = socket.create_connection((s.host, int(s.port)), timeout=10)
            c.sendall(b"GET /api/v1/version HTTP/1.1\r\nHost: x\r\n\r\n")
            if c.recv(64).startswith(b"HTTP/1.1 503"):
                c.close()
                break
            idle.append(c)
        for _ in range(freed):
            idle.pop().close()
        time.sleep(0.3)
        keep.request("POST", "/api/v1/submit", body=b"log 10\nrun-ms 100\n",
                     headers={"Content-Type": "application/x-zolma-lp"})
        r = keep.getresponse()
        token = r.read().decode()
        if r.status == 200:
            keep.request("GET", "/api/v1/solve-background", headers={"X-Zolma-Job-Token": token})
            r = keep.getresponse()
            assert (r.status, r.read()) == (204, b"")
        else:
            assert r.status == 406
    finally:
        keep.close()
        for c in idle:
            c.close()
    time.sleep(0.5)
    if r.status == 204:
        deadline = time.time() + 10
        while True:
            r, _ = s.request("HEAD", "/api/v1/solution", headers={"X-Zolma-Job-Token": token})
            if r.getheader("X-Zolma-Res-Code") or time.time() > deadline:
                break
            time.sleep(0.1)
        assert r.getheader("X-Zolma-Res-Code") in ("ZLM_RES_OK", "ZLM_RES_ERR_INTERNAL")
    assert s.proc.poll() is None
    assert "terminate called" not in s.stderr()


def test_termination_signal_ends_serving(server):
    s = server()
    assert s.stop() == 1
    assert "accept tcp %s:%s: use of closed network connection" % (s.host, s.port) in s.stderr()
    assert "TaskMap.Cleanup()" in s.stderr()


@pytest.mark.parametrize("args, message", [
    (["-tls-min-ver", "1.4"], "Invalid TLS verson specified: 1.4"),
    (["-zolmapipe", "/nonexistent/zolmapipe"], "Failed to execute zolmapipe: "),
])
def test_start_up_failures(args, message):
    p = subprocess.run([SERVER, "-port", "0", "-hostname", "127.0.0.1", "-zolmapipe", WORKER, *args],
                       capture_output=True, text=True, timeout=20)
    assert p.returncode == 1
    assert re.match(r"\[QUORVANE\]\d{4}/\d\d/\d\d \d\d:\d\d:\d\d " + re.escape(message), p.stderr)


def test_certdir_without_certificate(scratch):
    p = subprocess.run([SERVER, "-port", "0", "-hostname", "127.0.0.1", "-zolmapipe", WORKER,
                        "-certdir", scratch], capture_output=True, text=True, timeout=20)
    assert p.returncode == 1
    assert "Listen to HTTPS at 127.0.0.1:" in p.stderr
    assert "cert.pem" in p.stderr.splitlines()[-1]


@pytest.mark.skipif(shutil.which("openssl") is None, reason="needs the openssl program for a certificate")
def test_https_with_minimum_version(server, scratch):
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                    "-keyout", os.path.join(scratch, "key.pem"), "-out", os.path.join(scratch, "cert.pem"),
                    "-subj", "/CN=127.0.0.1"], check=True, capture_output=True)
    s = server("-certdir", scratch, "-tls-min-ver", "1.3")
    assert "Listen to HTTPS at 127.0.0.1:" in s.stderr()
    ctx = ssl.create_default_context()
    ctx.check_hostname = False
    ctx.verify_mode = ssl.CERT_NONE
    r, body = s.request("POST", "/api/v1/submit+solve", b"solution-bytes 70000\n",
                        {"Content-Type": "application/x-zolma-lp"}, tls_context=ctx)
    assert (r.status, body) == (200, payload(70000))
    old = ssl.create_default_context()
    old.check_hostname = False
    old.verify_mode = ssl.CERT_NONE
    old.maximum_version = ssl.TLSVersion.TLSv1_2
    with pytest.raises(ssl.SSLError):
        s.request("GET", "/api/v1/version", tls_context=old)
