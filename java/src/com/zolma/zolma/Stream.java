package com.zolma.zolma;

/** Receives the text of an output stream. */
public interface Stream {
  void stream(String text);
}
