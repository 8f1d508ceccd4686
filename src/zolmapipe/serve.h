// The worker's message loop: handshake, loading of the one task, then the
// control messages "start", "update", "stop" and "end".
#pragma once

#include <cstdint>
#include <cstdio>

namespace zolmapipe {

// Serves the task of one server session over the input descriptor and the
// output stream; returns after "end". Limits are 0 when off. Every failure
// leaves as one of the worker's failure records.
void zolmapipe_serve(int input, std::FILE *output, std::uint64_t wall_limit_s,
                     std::uint64_t item_limit, std::uint64_t nonzero_limit);

}  // namespace zolmapipe
