#pragma once
#include <string>
#include <vector>

namespace platform {

// A display that the environment names: DISPLAY an X server, WAYLAND_DISPLAY
// a Wayland compositor, each with SDL's video driver that opens it.
struct NamedDisplay {
    const char* variable; // "DISPLAY" or "WAYLAND_DISPLAY"
    std::string name;     // its value
    const char* driver;   // "x11" or "wayland"
};

// The displays named, X first (SDL's own order); none when neither
// variable is set or both are empty.
std::vector<NamedDisplay> namedDisplays();

// Why a connection to the display cannot be made: where it was looked for
// (a socket, or a host and port) and the system's reason, e.g.
// "/tmp/.X11-unix/X9: No such file or directory". Empty when one can be
// made (its server may still refuse the program).
std::string whyUnreachable(const NamedDisplay& display);

} // namespace platform
