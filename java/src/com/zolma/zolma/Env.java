package com.zolma.zolma;

/** An environment of the solver library; the natives act on its handle. */
public class Env {
  static {
    System.loadLibrary("zolmajava12_0");
  }

  private long handle;
  private final Streams streams = new Streams();

  public Env() {
    handle = createEnv(null, false);
  }

  /** The library's global environment. */
  public static Env global() {
    return new Env(true);
  }

  private Env(boolean noenv) {
    handle = createEnv(null, noenv);
  }

  long get() {
    return handle;
  }

  public void dispose() {
    if (handle != 0) deleteEnv(handle);
    handle = 0;
  }

  public void set_Stream(int type, Stream s) {
    if (streams.set(type, s)) attachStream(handle, type); else detachStream(handle, type);
  }

  void stream_func(int type, String text) {
    streams.send(type, text);
  }

  public static boolean versionOK() {
    return checkversion();
  }

  native void initZolmaAPI();
  native long createEnv(String dbgfile, boolean noenv);
  native void deleteEnv(long h);
  static native boolean checkversion();
  native void attachStream(long h, int type);
  native void detachStream(long h, int type);
  static native void p_getcodedesc(int code, byte[] symname, byte[] str);
  static native void p_getversion(int[] major, int[] minor, int[] revision);
  native void p_computesparsecholesky(long h, int numthreads, int ordermethod, double tolsingular, int n,
      int[] anzc, long[] aptrc, int[] asubc, double[] avalc, int[][] perm, double[][] diag, int[][] lnzc,
      long[][] lptrc, long[] lensubnval, int[][] lsubc, double[][] lvalc);
  native void p_optimizebatch(long h, boolean israce, double maxtime, int numthreads, int numtask, long[] tasks,
      int[] trmcode, int[] rcode);
  // @NATIVES@
}
