#include "platform/Thread.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>

namespace platform {

namespace {
std::mutex toldLock;
std::set<std::string> told;
} // namespace

// The one place of the program that catches an exception (this file alone
// is built with them): std::thread tells a thread refused only by throwing.
bool startThread(std::thread* thread, const char* what, std::function<void()> body, std::string* why)
{
    int error;
    try {
        *thread = std::thread(std::move(body));
        return true;
    } catch (const std::system_error& refused) {
        error = refused.code().value();
    }
    const std::string text = std::string(what) + " could not be started (" + std::strerror(error) + ")";
    if (why) {
        *why = text;
    } else {
        std::lock_guard<std::mutex> guard(toldLock);
        if (told.insert(text).second)
            std::fprintf(stderr, "Quarnel: %s\n", text.c_str());
    }
    errno = error;
    return false;
}

} // namespace platform
