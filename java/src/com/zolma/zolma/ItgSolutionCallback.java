package com.zolma.zolma;

/** Receives the variable values of each new integer solution. */
public interface ItgSolutionCallback {
  void callback(double[] xx);
}
