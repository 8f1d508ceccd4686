package com.zolma.zolma;

/** A failed library call of the error or unknown response class. */
public class Error extends RuntimeException {
  public final int code;

  public Error(int code, String msg) {
    super(msg);
    this.code = code;
  }
}
