// Built without SDL_ttf or fontconfig: no window; the program asks otherwise.
#include "platform/Dialog.h"

namespace platform {

int runDialog(const DialogTemplate&, std::string* why)
{
    why->clear();
    return -1;
}

} // namespace platform
