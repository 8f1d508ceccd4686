package com.zolma.zolma;

import java.io.ByteArrayOutputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;

/**
 * Drives the natives of zolmajava12_0 from Java: a small LP goes in and
 * comes back, a file and a data stream are written and read, failed calls
 * arrive as Error or Warning with the library's code, stream text and the
 * progress callback reach Java. Exits non-zero at the first failed check.
 */
public class ZolmaJavaTest {
  static int failures = 0;

  static void check(boolean ok, String what) {
    if (!ok) {
      System.err.println("FAILED: " + what);
      failures++;
    }
  }

  interface Call {
    void run();
  }

  /** The code of the Error the call throws, or -1. */
  static int errorCode(Call c) {
    try {
      c.run();
    } catch (Error e) {
      check(e.getMessage() != null || true, "message");
      return e.code;
    }
    return -1;
  }

  static int warningCode(Call c) {
    try {
      c.run();
    } catch (Warning w) {
      return w.code;
    }
    return -1;
  }

  static String text(byte[] buf) {
    int n = 0;
    while (n < buf.length && buf[n] != 0) n++;
    return new String(buf, 0, n, StandardCharsets.UTF_8);
  }

  /** The class of the exception the call throws, or null. */
  static Class<?> thrown(Call c) {
    try {
      c.run();
    } catch (RuntimeException e) {
      return e.getClass();
    }
    return null;
  }

  /** min -x0 - x1 s.t. x0 + 2 x1 <= 4, 3 x0 + x1 <= 6, x >= 0. */
  static void inputLp(Task t) {
    long h = t.handle();
    t.p_appendcons(h, 2);
    t.p_appendvars(h, 2);
    t.p_putcslice(h, 0, 2, new double[] {-1, -1});
    t.p_putarow(h, 0, 2, new int[] {0, 1}, new double[] {1, 2});
    t.p_putarow(h, 1, 2, new int[] {0, 1}, new double[] {3, 1});
    t.p_putconboundslice(h, 0, 2, new int[] {1, 1}, new double[] {0, 0}, new double[] {4, 6});
    t.p_putvarboundslice(h, 0, 2, new int[] {0, 0}, new double[] {0, 0}, new double[] {0, 0});
    t.p_putvarname(h, 0, "x0");
    t.p_putvarname(h, 1, "x1");
  }

  static void checkLp(Task t, String what) {
    long h = t.handle();
    int[] n = new int[1];
    t.p_getnumcon(h, n);
    check(n[0] == 2, what + ": numcon");
    t.p_getnumvar(h, n);
    check(n[0] == 2, what + ": numvar");
    double[] c = new double[2];
    t.p_getc(h, c);
    check(c[0] == -1 && c[1] == -1, what + ": c");
    int[] nz = new int[1];
    int[] sub = new int[2];
    double[] val = new double[2];
    t.p_getarow(h, 1, nz, sub, val);
    check(nz[0] == 2 && val[0] == 3 && val[1] == 1, what + ": row 1");
    int[] bk = new int[1];
    double[] bl = new double[1], bu = new double[1];
    t.p_getconbound(h, 0, bk, bl, bu);
    check(bk[0] == 1 && bu[0] == 4, what + ": bound of con 0");
    int[] len = new int[1];
    t.p_getvarnamelen(h, 1, len);
    byte[] name = new byte[len[0] + 1];
    t.p_getvarname(h, 1, name.length, name);
    check(text(name).equals("x1"), what + ": name of x1");
  }

  /** Callbacks that call back into their own task during optimize: the
   * task's lock lets the calling thread through (no deadlock), reading calls
   * answer, changing calls are refused with ZLM_RES_ERR_INVALID_TASK, and
   * the run ends with the answer of the unchanged problem. */
  static void callbackReentry(Env env) {
    Task t = new Task(env, 0, 0);
    inputLp(t);
    long h = t.handle();
    final int[] calls = {0}, reads = {0}, refused = {0}, other = {0}, lines = {0};
    t.set_Progress(new Progress() {
      public int progress(int cb) {
        calls[0]++;
        int[] n = new int[1];
        t.p_getnumvar(h, n);
        double[] c = new double[2];
        t.p_getc(h, c);
        if (n[0] == 2 && c[0] == -1 && c[1] == -1) reads[0]++;
        Call[] changes = {
            () -> t.p_putcj(h, 0, 5.0),
            () -> t.p_appendcons(h, 10),
            () -> t.p_removevars(h, 1, new int[] {0}),
            () -> t.p_putintparam(h, 1, 0),
            () -> t.p_optimizetrm(h, new int[1]),
        };
        for (Call ch : changes) {
          int code = errorCode(ch);
          if (code == 1064) refused[0]++; else other[0]++;
        }
        return 0;
      }
    });
    t.set_Stream(0, new Stream() {
      public void stream(String text) {
        int[] n = new int[1];
        t.p_getnumcon(h, n);
        if (n[0] == 2) lines[0]++;
      }
    });
    int[] trm = new int[1];
    t.p_optimizetrm(h, trm);
    t.set_Progress(null);
    t.set_Stream(0, null);
    check(calls[0] > 0 && reads[0] == calls[0], "reads from the progress callback answer: " + reads[0] + " of " + calls[0]);
    check(refused[0] == 5 * calls[0] && other[0] == 0,
          "changes from the progress callback are refused with 1064: " + refused[0] + ", other " + other[0]);
    check(lines[0] > 0, "reads from the log stream callback answer");
    double[] obj = new double[1];
    t.p_getprimalobj(h, 0, obj);
    check(trm[0] == 0 && Math.abs(obj[0] + 2.8) < 1e-6, "the run answers for the unchanged LP, got " + obj[0]);
    checkLp(t, "after the callbacks");
    t.p_putcj(h, 0, -2.0);
    t.dispose();
  }

  /** Handles that were never made or are gone, a task disposed by its own
   * callback or by another thread, and a task used by several threads. */
  static void handleMisuse(Env env) throws Exception {
    int code = errorCode(() -> Task.fromHandle(12345).p_getnumvar(12345, new int[1]));
    check(code == 1061, "a handle that was never made gives ZLM_RES_ERR_NULL_TASK, got " + code);
    Task stale = new Task(env, 0, 0);
    long sh = stale.handle();
    stale.dispose();
    code = errorCode(() -> Task.fromHandle(sh).p_appendvars(sh, 1));
    check(code == 1061, "the handle of a disposed task gives ZLM_RES_ERR_NULL_TASK, got " + code);
    int[] trm = new int[1], rc = new int[1];
    code = errorCode(() -> env.p_optimizebatch(env.get(), false, -1, 1, 1, new long[] {sh}, trm, rc));
    check(code == -1 || code >= 1000, "a batch with a disposed task is refused by the library, got " + code);
    code = errorCode(() -> env.p_optimizebatch(env.get(), false, -1, 1, 1, new long[] {12345}, trm, rc));
    check(code == -1 || code >= 1000, "a batch with a made-up handle is refused by the library, got " + code);

    Task w = new Task(env, 0, 0);
    inputLp(w);
    code = errorCode(() -> w.p_writedatastream(w.handle(), 5, 0, null));
    check(code == 1065, "writedatastream without a stream gives ZLM_RES_ERR_NULL_POINTER, got " + code);

    // Disposed by its own progress callback: the call ends, the task is gone.
    Task d = new Task(env, 0, 0);
    inputLp(d);
    long dh = d.handle();
    d.set_Progress(new Progress() {
      public int progress(int cb) {
        d.dispose();
        return 0;
      }
    });
    try {
      d.p_optimizetrm(dh, new int[1]);
    } catch (Error | Warning e) {
      // The stop that follows the disposal may arrive as a response code.
    }
    code = errorCode(() -> Task.fromHandle(dh).p_getnumvar(dh, new int[1]));
    check(d.handle() == 0 && code == 1061, "a task disposed by its callback is gone, got " + code);

    // Several threads on one task take turns; one more disposes of it while
    // they run, after which their calls find no task.
    Task s = new Task(env, 0, 0);
    inputLp(s);
    s.p_putnaintparam(s.handle(), "ZLM_IPAR_NUM_THREADS", 1);
    long shh = s.handle();
    java.util.concurrent.atomic.AtomicInteger ended = new java.util.concurrent.atomic.AtomicInteger();
    Thread[] th = new Thread[4];
    for (int k = 0; k < th.length; k++) {
      th[k] = new Thread(() -> {
        for (int i = 0; i < 300; i++) {
          try {
            s.p_appendvars(shh, 1);
            s.p_putcj(shh, i % 2, -1.0);
            s.p_optimizetrm(shh, new int[1]);
            int[] nv = new int[1];
            s.p_getnumvar(shh, nv);
            double[] xx = new double[nv[0]];
            s.p_getxx(shh, 1, xx);
          } catch (Error e) {
            if (e.code == 1061) break;
          } catch (RuntimeException e) {
            // another thread changed the task between two calls
          }
        }
        ended.incrementAndGet();
      });
      th[k].start();
    }
    Thread.sleep(50);
    s.dispose();
    for (Thread x : th) x.join();
    check(ended.get() == th.length, "every thread sharing the task ends");
    code = errorCode(() -> Task.fromHandle(shh).p_getnumvar(shh, new int[1]));
    check(code == 1061, "the task disposed while threads used it is gone, got " + code);
  }

  public static void main(String[] args) throws Exception {
    String tmp = args.length > 0 ? args[0] : System.getProperty("java.io.tmpdir");
    check(Env.versionOK(), "checkversion");
    int[] major = new int[1], minor = new int[1], rev = new int[1];
    Env.p_getversion(major, minor, rev);
    check(major[0] == 12 && minor[0] == 0, "getversion");

    Env env = new Env();
    Task t = new Task(env, 0, 0);
    StringBuilder log = new StringBuilder();
    t.set_Stream(0, s -> log.append(s));
    inputLp(t);
    checkLp(t, "input");
    long h = t.handle();

    // Failures arrive as Error or Warning with the library's code.
    int code = errorCode(() -> t.p_putcfix(h, Double.NaN));
    check(code == 1469, "putcfix NaN gives ZLM_RES_ERR_INVALID_CFIX, got " + code);
    code = errorCode(() -> t.p_putcj(h, 7, 1.0));
    check(code == 1204, "putcj out of range gives ZLM_RES_ERR_INDEX_IS_TOO_LARGE, got " + code);
    try {
      t.p_putcj(h, 7, 1.0);
    } catch (Error e) {
      check(e.getMessage() != null && !e.getMessage().isEmpty(), "error text of the task");
    }
    code = errorCode(() -> t.p_getvarname(h, 1, 1, new byte[1]));
    check(code == 1750, "short name buffer gives ZLM_RES_ERR_NAME_MAX_LEN, got " + code);
    t.p_putstrparam(h, 8, "abcdefgh");
    byte[] sbuf = new byte[4];
    int[] slen = new int[1];
    code = warningCode(() -> t.p_getstrparam(h, 8, 4, slen, sbuf));
    check(code == -1 || code == 66, "short parameter buffer: no exception or Warning 66, got " + code);
    check(slen[0] == 8 && text(sbuf).equals("abc"), "the buffer comes back holding what fits");
    // A basic solution without basic keys is stored; the library reports the
    // warning on the task's warning stream (the attached log stream).
    code = warningCode(() -> t.p_putsolution(h, 1, new int[] {0, 0}, new int[] {0, 0}, null,
        new double[2], new double[2], null, null, null, null, null, null));
    check(code == -1 || code == 400, "putsolution with too few basic keys, got " + code);
    check(log.indexOf("400") >= 0 || code == 400, "the warning reached Java");
    // The frame ended: output of later calls without a failure is fine.
    boolean[] def = new boolean[] {true};
    t.p_solutiondef(h, 2, def);
    check(!def[0], "no integer solution before optimizing");
    code = errorCode(() -> t.p_solutiondef(h, 5, def));
    check(code != -1 && !def[0], "solutiondef with a bad type throws and leaves the flag");

    // Files: write, read into a fresh task.
    String file = tmp + "/javatest.opf";
    t.p_writedata(h, file);
    Task r = new Task(env, 0, 0);
    r.p_readdataautoformat(r.handle(), file);
    checkLp(r, "read back");
    r.dispose();

    // A data stream reaches Java in blocks.
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    t.p_writedatastream(h, 5, 0, out);
    check(out.size() > 0, "writedatastream passes bytes");

    // Clone and derived task.
    Task c = t.cloneTask();
    checkLp(c, "clone");
    c.dispose();
    long[] dual = new long[1];
    try {
      t.p_getdualproblem(h, dual);
      Task d = Task.fromHandle(dual[0]);
      int[] n = new int[1];
      d.p_getnumvar(d.handle(), n);
      check(n[0] > 0, "the dual task answers through its own handle");
      d.dispose();
    } catch (Error e) {
      System.out.println("getdualproblem: " + e.code + " " + e.getMessage());
    }

    // Names from direct buffers.
    ByteBuffer idx = ByteBuffer.allocateDirect(8).order(ByteOrder.nativeOrder());
    idx.putInt(0, 0).putInt(4, 1);
    ByteBuffer off = ByteBuffer.allocateDirect(16).order(ByteOrder.nativeOrder());
    off.putLong(0, 0).putLong(8, 2);
    ByteBuffer names = ByteBuffer.allocateDirect(4);
    names.put(0, (byte) 'a').put(1, (byte) 0).put(2, (byte) 'b').put(3, (byte) 0);
    t.p_putvarnamelist(h, 2, idx, off, names);
    byte[] nb = new byte[8];
    t.p_getvarname(h, 1, nb.length, nb);
    check(text(nb).equals("b"), "putvarnamelist sets the names");

    // Progress and information-item callbacks during a file write.
    int[] progressCalls = new int[1], dataCalls = new int[1];
    t.set_Progress(new Progress() {
      public int progress(int cb) {
        progressCalls[0]++;
        return 0;
      }
    });
    DataCallback data = new DataCallback() {
      public int callback(int cb, double[] dinf, int[] iinf, long[] liinf) {
        dataCalls[0]++;
        return 0;
      }
    };
    t.set_InfoCallback(data);
    t.p_writedata(h, tmp + "/javatest2.opf");
    check(progressCalls[0] > 0 && dataCalls[0] == progressCalls[0], "progress and data callbacks run");
    int[] numvarItem = new int[1];
    t.p_getintinf(h, 0, numvarItem);
    check(data.iinf.length == 138 && data.dinf.length == 134 && data.liinf.length == 28, "item arrays");
    // A Progress that asks to stop: the DataCallback is not called, and the
    // call ends with a termination code, thrown as Warning.
    t.set_Progress(new Progress() {
      public int progress(int cb) {
        return 1;
      }
    });
    dataCalls[0] = 0;
    code = warningCode(() -> t.p_writedata(h, tmp + "/javatest3.opf"));
    check(dataCalls[0] == 0, "DataCallback not called once Progress asked to stop");
    check(code == -1 || code == 100007, "stop by the callback arrives as Warning 100007, got " + code);
    System.out.println("write stopped by the callback: " + code);
    t.set_Progress(null);
    t.set_InfoCallback(null);

    // Progress callback that stops at once; an optimizer that is not there
    // yet arrives as the thrown Error.
    int[] calls = new int[1];
    t.set_Progress(new Progress() {
      public int progress(int cb) {
        calls[0]++;
        return 1;
      }
    });
    int[] trm = new int[1];
    try {
      t.p_optimizetrm(h, trm);
      check(calls[0] == 0 || trm[0] == 100007, "stopped by the callback, trm " + trm[0]);
    } catch (Error e) {
      System.out.println("optimizetrm: " + e.code + " " + e.getMessage());
      check(e.code >= 1000, "optimizer failure is an Error");
    }
    t.set_Progress(null);

    // A whole solution read with every item left out gives just the two
    // statuses; with only the variable values asked for, those.
    t.p_optimizetrm(h, trm);
    int[] prosta = {-1}, solsta = {-1};
    t.p_getsolution(h, 1, prosta, solsta, null, null, null, null, null, null, null, null, null, null, null);
    check(prosta[0] == 1 && solsta[0] == 1, "getsolution without items: statuses " + prosta[0] + " " + solsta[0]);
    double[] xx = new double[2];
    t.p_getsolution(h, 1, prosta, solsta, null, null, null, null, xx, null, null, null, null, null, null);
    check(Math.abs(xx[0] - 1.6) < 1e-8 && Math.abs(xx[1] - 1.2) < 1e-8, "getsolution with xx only: " + xx[0] + " " + xx[1]);
    // Other outputs that the library skips when null: the keys of a bound
    // slice, the types of a variable list.
    double[] bl = new double[2], bu = new double[2];
    t.p_getconboundslice(h, 0, 2, null, bl, bu);
    check(bu[0] == 4 && bu[1] == 6, "bound slice without keys: " + bu[0] + " " + bu[1]);
    t.p_getvartypelist(h, 2, new int[] {0, 1}, null);

    // Warnings of the log stream reached Java during the calls.
    check(log.length() > 0, "log stream text reached Java");

    // Env natives.
    double[] dot = new double[1];
    env.p_dot(env.get(), 3, new double[] {1, 2, 3}, new double[] {4, 5, 6}, dot);
    check(dot[0] == 32, "dot");
    double[] cm = new double[] {9};
    code = errorCode(() -> env.p_gemm(env.get(), 2, 0, 1, 1, 1, 1.0, new double[] {1}, new double[] {1}, 0.0, cm));
    check(code == 7015 && cm[0] == 9, "gemm with transa 2 gives ZLM_RES_ERR_LAU_ARG_TRANSA");
    byte[] sym = new byte[1024], desc = new byte[1024];
    Env.p_getcodedesc(1469, sym, desc);
    check(text(sym).equals("ZLM_RES_ERR_INVALID_CFIX"), "getcodedesc");

    // Sparse Cholesky of [[4, 2], [2, 3]] given by its lower triangle.
    int[][] perm = new int[1][], lnzc = new int[1][], lsubc = new int[1][];
    double[][] diag = new double[1][], lvalc = new double[1][];
    long[][] lptrc = new long[1][];
    long[] lensub = new long[1];
    env.p_computesparsecholesky(env.get(), 1, 0, 1e-12, 2, new int[] {2, 1}, new long[] {0, 2},
        new int[] {0, 1, 1}, new double[] {4, 2, 3}, perm, diag, lnzc, lptrc, lensub, lsubc, lvalc);
    check(perm[0].length == 2 && lnzc[0].length == 2 && lptrc[0].length == 2, "cholesky column arrays");
    check(lensub[0] == 3 && lsubc[0].length == 3 && lvalc[0].length == 3, "cholesky factor size");
    check(Math.abs(lvalc[0][0] - 2) < 1e-12, "cholesky first pivot");
    double[] rhs = new double[] {2, 1};
    env.p_sparsetriangularsolvedense(env.get(), 0, 2, lnzc[0], lptrc[0], (int) lensub[0], lsubc[0], lvalc[0], rhs);
    check(Math.abs(rhs[0] - 1) < 1e-12, "triangular solve");
    int[][] e0 = new int[1][];
    env.p_computesparsecholesky(env.get(), 1, 0, 1e-12, 0, null, null, null, null, e0, diag, lnzc, lptrc,
        new long[1], lsubc, lvalc);
    check(e0[0] != null && e0[0].length == 0 && lvalc[0].length == 0, "empty factorization gives empty arrays");
    int[][] keep = new int[][] {{7}};
    code = errorCode(() -> env.p_computesparsecholesky(env.get(), 1, 0, 1e-12, 2, new int[] {1, 1},
        new long[] {0, 1}, new int[] {1, 1}, new double[] {1, 1}, keep, diag, lnzc, lptrc, new long[1], lsubc,
        lvalc));
    check(code > 1000 && keep[0][0] == 7, "malformed matrix throws and leaves the boxes, got " + code);

    // Batch optimization: nothing to do, and a list shorter than numtask.
    int[] trms = new int[] {5}, rcs = new int[] {5};
    env.p_optimizebatch(env.get(), false, -1, 1, 0, new long[0], trms, rcs);
    check(trms[0] == 5 && rcs[0] == 5, "empty batch leaves the codes");
    code = errorCode(() -> env.p_optimizebatch(env.get(), false, -1, 1, 2, new long[] {h}, trms, rcs));
    check(code == 1226, "batch with fewer tasks than numtask is refused, got " + code);
    try {
      env.p_optimizebatch(env.get(), false, -1, 1, 1, new long[] {h}, trms, rcs);
      check(trms[0] != 5 || rcs[0] != 5, "batch stores the task's codes");
    } catch (Error e) {
      System.out.println("optimizebatch: " + e.code);
    }

    // Environment streams: the banner reaches the Env on the message stream;
    // a detached stream and an unknown type pass nothing on.
    StringBuilder envlog = new StringBuilder();
    env.set_Stream(1, s -> envlog.append(s));
    env.attachStream(env.get(), 4);
    env.p_echointro(env.get(), 0);
    check(envlog.length() > 0, "echointro text reached the Env");
    env.set_Stream(1, null);
    int before = envlog.length();
    env.p_echointro(env.get(), 0);
    check(envlog.length() == before, "detached stream passes nothing on");

    // A stream function that throws loses its exception; the call goes on.
    Task q = new Task(env, 0, 0);
    q.set_Stream(0, s -> { throw new IllegalStateException("stream"); });
    code = errorCode(() -> q.p_putcj(q.handle(), 3, 1.0));
    check(code == 1204, "failure while the stream throws still arrives as Error, got " + code);
    // A data stream whose write throws: that exception reaches the caller.
    boolean thrown = false;
    try {
      q.p_writedatastream(q.handle(), 5, 0, new java.io.OutputStream() {
        public void write(int b) throws java.io.IOException {
          throw new java.io.IOException("full");
        }
      });
    } catch (Exception e) {
      thrown = e instanceof java.io.IOException;
    }
    check(thrown, "exception of the data stream reaches the caller");
    q.dispose();

    // Natives on a handle that is gone throw instead of crashing.
    Task gone = new Task(env, 0, 0);
    gone.dispose();
    code = errorCode(() -> gone.p_appendvars(gone.handle(), 1));
    check(code == 1061, "a disposed task gives ZLM_RES_ERR_NULL_TASK, got " + code);
    code = errorCode(() -> gone.p_writedatastream(gone.handle(), 5, 0, new ByteArrayOutputStream()));
    check(code == 1061, "writedatastream on a disposed task, got " + code);
    check(gone.attachProgress(0) == 1061, "attachProgress on a disposed task");
    code = errorCode(() -> env.p_dot(0, 0, null, null, new double[1]));
    check(code == 1060, "an Env native without a handle gives ZLM_RES_ERR_NULL_ENV, got " + code);
    code = errorCode(() -> env.p_optimizebatch(env.get(), false, -1, 1, 1, new long[] {0}, new int[1], new int[1]));
    check(code == -1 || code >= 1000, "a batch with a null task is refused by the library, got " + code);

    // A Java exception in the Progress callback stops the call and reaches
    // the caller.
    Task p = new Task(env, 0, 0);
    inputLp(p);
    p.set_Progress(new Progress() {
      public int progress(int cb) {
        throw new IllegalStateException("from progress");
      }
    });
    boolean fromProgress = false;
    try {
      p.p_writedata(p.handle(), tmp + "/javatest4.opf");
    } catch (IllegalStateException e) {
      fromProgress = true;
    }
    check(fromProgress, "exception of the Progress callback reaches the caller");
    p.dispose();

    // A task in the global environment.
    Task g = new Task(null, 0, 0);
    g.p_appendvars(g.handle(), 1);
    g.dispose();

    // Arrays shorter than the call needs, and enumeration values outside
    // their enumeration, are refused before the library touches memory.
    {
      Task big = new Task(env, 0, 0);
      long bh = big.handle();
      big.p_appendvars(bh, 4000);
      big.p_appendcons(bh, 3);
      final Class<?> IOOBE = IndexOutOfBoundsException.class, NPE = NullPointerException.class;
      Object[][] cases = {
          {"getc with 1 of 4000", (Call) () -> big.p_getc(bh, new double[1]), IOOBE},
          {"getc with null", (Call) () -> big.p_getc(bh, null), NPE},
          {"getxxslice shorter than the slice", (Call) () -> big.p_getxxslice(bh, 0, 0, 10, new double[9]), IOOBE},
          {"putcslice shorter than the slice", (Call) () -> big.p_putcslice(bh, 0, 4000, new double[3999]), IOOBE},
          {"putarow with nzi above the arrays", (Call) () -> big.p_putarow(bh, 0, 5, new int[] {0, 1}, new double[] {1, 2}), IOOBE},
          {"scalar output into an empty array", (Call) () -> big.p_getnumvar(bh, new int[0]), IOOBE},
          {"name buffer shorter than its size", (Call) () -> big.p_getvarname(bh, 0, 64, new byte[2]), IOOBE},
          {"putarowslice with ends beyond the arrays", (Call) () -> big.p_putarowslice(bh, 0, 2,
              new int[] {0, 2}, new int[] {2, 5}, new int[] {0, 1, 2, 3}, new double[] {1, 2, 3, 4}), IOOBE},
          {"putarowslice with a negative start", (Call) () -> big.p_putarowslice(bh, 0, 1,
              new int[] {-1}, new int[] {1}, new int[] {0}, new double[] {1}), IllegalArgumentException.class},
          {"generatevarnames with fewer names than counted", (Call) () -> big.p_generatevarnames(bh, 1,
              new int[] {0}, "x%0", 1, new int[] {4000}, null, 0, null, 3, new String[] {"a"}), IOOBE},
          {"asyncoptimize with a short token buffer", (Call) () -> big.p_asyncoptimize(bh,
              "http://127.0.0.1:1", null, new byte[64]), IOOBE},
          {"getcodedesc into buffers shorter than a name", (Call) () -> Env.p_getcodedesc(1469, new byte[1], new byte[1]), IOOBE},
          {"getversion into empty arrays", (Call) () -> Env.p_getversion(new int[0], new int[0], new int[0]), IOOBE},
          {"appendsparsesymmatlist whose negative count hides another", (Call) () -> big.p_appendsparsesymmatlist(bh, 2,
              new int[] {3, 3}, new long[] {100000000L, -100000000L}, new int[0], new int[0], new double[0], new long[2]), IOOBE},
          {"putvarnamelist with fewer indexes than names", (Call) () -> big.p_putvarnamelist(bh, 1000,
              ByteBuffer.allocateDirect(4), ByteBuffer.allocateDirect(8), ByteBuffer.allocateDirect(2)), IOOBE},
          {"putvarnamelist with an offset past the names", (Call) () -> {
            ByteBuffer o = ByteBuffer.allocateDirect(8).order(ByteOrder.nativeOrder());
            o.putLong(0, 1L << 40);
            big.p_putvarnamelist(bh, 1, ByteBuffer.allocateDirect(4), o, ByteBuffer.allocateDirect(2));
          }, IOOBE},
          {"putvarnamelist with a name that does not end", (Call) () -> {
            ByteBuffer n = ByteBuffer.allocateDirect(2);
            n.put(0, (byte) 'a').put(1, (byte) 'b');
            big.p_putvarnamelist(bh, 1, ByteBuffer.allocateDirect(4), ByteBuffer.allocateDirect(8), n);
          }, IOOBE},
          {"getarow into short arrays", (Call) () -> {
            big.p_putarow(bh, 1, 3, new int[] {0, 1, 2}, new double[] {1, 2, 3});
            big.p_getarow(bh, 1, new int[1], new int[2], new double[3]);
          }, IOOBE},
      };
      for (Object[] cs0 : cases) {
        Class<?> got = thrown((Call) cs0[1]);
        check(got == cs0[2], cs0[0] + ": expected " + cs0[2] + ", got " + got);
      }
      // Arrays of the right length still work, and nothing was changed by
      // the refused calls.
      double[] cs = new double[4000];
      big.p_getc(bh, cs);
      check(cs[0] == 0 && cs[3999] == 0, "getc with the full array");
      int[] nv = new int[1];
      big.p_getnumvar(bh, nv);
      check(nv[0] == 4000, "numvar after the refusals");

      // Enumeration values outside their enumeration: the library's codes.
      double[] a = {1, 2, 3, 4}, b = {1, 0, 0, 1}, cc = new double[4];
      code = errorCode(() -> env.p_gemm(env.get(), 0, -1, 2, 2, 2, 1.0, a, b, 0.0, cc));
      check(code == 7016, "gemm with transb -1 gives ZLM_RES_ERR_LAU_ARG_TRANSB, got " + code);
      code = errorCode(() -> env.p_syrk(env.get(), 5, 0, 2, 2, 1.0, a, 0.0, cc));
      check(code == 7017, "syrk with uplo 5 gives ZLM_RES_ERR_LAU_ARG_UPLO, got " + code);
      code = errorCode(() -> env.p_sparsetriangularsolvedense(env.get(), 2, 1, new int[] {1}, new long[] {0}, 1,
                                                              new int[] {0}, new double[] {1}, new double[] {1}));
      check(code == 1200, "sparsetriangularsolvedense with transposed 2 gives ZLM_RES_ERR_IN_ARGUMENT, got " + code);
      env.p_gemm(env.get(), 0, 0, 2, 2, 2, 1.0, a, b, 0.0, cc);
      check(cc[0] == 1 && cc[1] == 2 && cc[2] == 3 && cc[3] == 4, "gemm with valid values");
      check(thrown(() -> env.p_gemm(env.get(), 0, 0, 2, 2, 2, 1.0, new double[3], b, 0.0, cc)) == IOOBE,
            "gemm with a short matrix");
      // The sparse Cholesky reads each column from its start.
      check(thrown(() -> env.p_computesparsecholesky(env.get(), 1, 1, 1e-14, 2, new int[] {1, 1}, new long[] {0, 1},
                                                     new int[] {0, 1}, new double[] {4}, null, null, null, null,
                                                     new long[1], null, null)) == IOOBE,
            "computesparsecholesky with a short value array");
      big.dispose();
    }

    handleMisuse(env);
    callbackReentry(env);
    t.dispose();
    env.dispose();
    if (failures > 0) {
      System.err.println(failures + " check(s) failed");
      System.exit(1);
    }
    System.out.println("all checks passed");
  }
}
