package com.zolma.zolma;

/** Receives the information items at each progress call. */
public abstract class DataCallback {
  double[] dinf = new double[134];
  int[] iinf = new int[138];
  long[] liinf = new long[28];

  public abstract int callback(int code, double[] dinf, int[] iinf, long[] liinf);

  int _callback(int code) {
    return callback(code, dinf, iinf, liinf);
  }
}
