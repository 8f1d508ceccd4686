package com.zolma.zolma;

/**
 * A task of the solver library. The natives mirror the library's functions:
 * p_NAME calls ZLM_NAME with the task of this object's handle.
 */
public class Task {
  static {
    System.loadLibrary("zolmajava12_0");
  }

  long handle;
  Progress progress;
  DataCallback datacallback;
  ItgSolutionCallback itgsolcallback;
  private final Streams streams = new Streams();

  public Task(Env env, int maxnumcon, int maxnumvar) {
    handle = p_createTask(env, maxnumcon, maxnumvar);
  }

  private Task(long handle) {
    this.handle = handle;
  }

  /** A copy of this task. */
  public Task cloneTask() {
    return new Task(p_cloneTask(handle));
  }

  /** Wraps a handle returned by a native that derives a task. */
  public static Task fromHandle(long h) {
    return new Task(h);
  }

  public long handle() {
    return handle;
  }

  public void dispose() {
    if (handle != 0) p_deleteTask(handle);
    handle = 0;
  }

  public void set_Stream(int type, Stream s) {
    if (streams.set(type, s)) attachStream(handle, type); else detachStream(handle, type);
  }

  void stream_func(int type, String text) {
    streams.send(type, text);
  }

  public void set_Progress(Progress p) {
    progress = p;
    updateProgress();
  }

  public void set_InfoCallback(DataCallback d) {
    datacallback = d;
    updateProgress();
  }

  public void set_ItgSolutionCallback(ItgSolutionCallback c) {
    itgsolcallback = c;
    updateProgress();
  }

  private void updateProgress() {
    if (progress != null || datacallback != null || itgsolcallback != null) attachProgress(handle);
    else detachProgress(handle);
  }

  native long p_createTask(Env env, int maxnumcon, int maxnumvar);
  native long p_cloneTask(long h);
  native void p_deleteTask(long h);
  native void attachStream(long h, int type);
  native void detachStream(long h, int type);
  native int attachProgress(long h);
  native int detachProgress(long h);
  native void p_writedatastream(long h, int format, int compress, java.io.OutputStream stream);
  native void p_putvarnamelist(long h, int num, java.nio.ByteBuffer subj, java.nio.ByteBuffer offsets,
      java.nio.ByteBuffer names);
  // @NATIVES@
}
