package com.zolma.zolma;

/** The stream functions of an Env or Task, one per stream type 0 to 3. */
final class Streams {
  private final Stream[] streams = new Stream[4];

  /** Stores s for the type; true when a function is to be attached. */
  boolean set(int type, Stream s) {
    streams[type] = s;
    return s != null;
  }

  void send(int type, String text) {
    Stream s = type >= 0 && type < 4 ? streams[type] : null;
    if (s != null) s.stream(text);
  }
}
