#pragma once
#include <string>

namespace platform {

// How long a display named by the environment may take to answer: to take
// the program's connection and answer its first request.
const int DISPLAY_ANSWER_MS = 5000;

// Starts SDL's video on a display that the environment names (DISPLAY an X
// server, WAYLAND_DISPLAY a Wayland compositor, X first as SDL has it),
// never on one that shows nothing, which SDL would fall back to. Each
// named display is probed first, within DISPLAY_ANSWER_MS: a connection,
// the protocol's first request (X: the connection setup, with the user's
// cookie for the display; Wayland: a sync) and its answer; SDL is given
// only the drivers of those that answer, so that it never waits on a
// display that does not. An SDL_VIDEODRIVER that names drivers is the
// user's own choice, and its order kept: its "x11" or "wayland" is asked
// as above when that display is named, and taken off the list when the
// display does not answer; an empty one counts as unset.
//
// False with *why saying why no window can be made: for each display
// named, where it was looked for and the system's reason (e.g. ":9 named
// by DISPLAY cannot be opened (/tmp/.X11-unix/X9: No such file or
// directory)"). False with *why empty when `stop`, a descriptor (-1 for
// none), turned readable during the probe: the caller was asked to end.
// The caller ends SDL after a failure too.
bool startVideoOnNamedDisplays(std::string* why, int stop);

} // namespace platform
