package com.zolma.zolma;

/** A library call that ended with a warning or termination code. */
public class Warning extends RuntimeException {
  public final int code;

  public Warning(int code, String msg) {
    super(msg);
    this.code = code;
  }
}
