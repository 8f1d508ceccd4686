// The server's own version text, reported with the solver's version by the
// version endpoint.
#pragma once

namespace version {
inline constexpr const char *VersionStr = "12.0.2.BETA";
}  // namespace version
