// The host program, Quarnel-host: `Quarnel [-path <title folder>] [-nogfx]
// ...`, started in the title's folder through the program file Quarnel
// (Start.c), which holds the signals that end a program until runHost's
// handlers take them.
#include "host/Host.h"
#include "platform/Memory.h"
#include "platform/Signals.h"

#include <cstdio>
#include <string>
#include <sys/prctl.h>
#include <vector>

int main(int argc, char** argv)
{
    // A write past a file-size limit fails as on a full disk.
    platform::failWritesPastFileSizeLimit();
    // Memory that cannot be had is said in one line.
    platform::endWhenNewFails();
    // Known by the name people start it by.
    ::prctl(PR_SET_NAME, "Quarnel");
    // Each argument whole: a folder's name may hold blanks.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    // The program ends with its run: once the run is over, a signal
    // repeated while the process exits changes nothing.
    platform::EndSignals::ignoreWhenGone();
    CXString message;
    int code = quarnel::runHost(arguments, &message);
    if (message.IsString())
        std::fprintf(stderr, "Quarnel: %s\n", message.c_str());
    return code;
}
