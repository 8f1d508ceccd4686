package com.zolma.zolma;

/** Progress callback: a non-zero result asks the optimizer to stop. */
public abstract class Progress {
  public abstract int progress(int code);

  int _callback(int code) {
    return progress(code);
  }
}
