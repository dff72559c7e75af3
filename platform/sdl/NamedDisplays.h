#pragma once
#include <string>

namespace platform {

// How long a display named by the environment may take to answer: its
// name looked up, the program's connection taken and its first request
// answered whole (through patienceMs).
const int DISPLAY_ANSWER_MS = 5000;

// Starts SDL's video on a display that the environment names (DISPLAY an X
// server, WAYLAND_DISPLAY a Wayland compositor, X first as SDL has it),
// never on one that shows nothing, which SDL would fall back to. SDL is
// given one driver at a time, in its order, and each named display is
// probed before SDL's driver for it, within DISPLAY_ANSWER_MS: the name as
// the X library reads it, the user's X authority file (one that the X
// library would wait on, a FIFO, is said), a connection, the protocol's
// first request (X: the connection setup, with the user's cookie for the
// display; Wayland: a sync) and its whole answer. A display that does not
// answer (one that closes or resets the connection first included) is
// passed over; once SDL opens one, those after it are not asked. A
// display that answers with a refusal is SDL's to try, and said with what
// SDL says. The probe's connection is held until SDL has its own: an X server
// with no other client resets when its last client leaves, and one started
// with -terminate ends. An SDL_VIDEODRIVER that names drivers is the
// user's own choice, and its order kept; an empty one counts as unset, and
// one of empty names only ("," or ",,") is refused.
//
// False with *why saying why no window can be made: for each display
// named, where it was looked for and the reason (e.g. ":9 named by DISPLAY
// cannot be opened (/tmp/.X11-unix/X9: No such file or directory)"). False
// with *why empty when `stop`, a descriptor (-1 for none), turned readable
// during a probe: the caller was asked to end. The caller ends SDL after a
// failure too.
bool startVideoOnNamedDisplays(std::string* why, int stop);

} // namespace platform
