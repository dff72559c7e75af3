#pragma once
#include <functional>
#include <string>
#include <thread>

namespace platform {

// Starts body on a thread of its own, in *thread (which holds none). The
// C++ runtime ends the program where the system gives no thread (a process
// limit, no memory for its stack); here the program goes on: false, with
// errno the system's reason. What could not be started is then said as
// "<what> could not be started (<reason>)": in *why where the caller tells
// it in a line of its own, else on standard error, "Quarnel: " before it,
// once for the same text (a title that tries again each frame is told
// once).
bool startThread(std::thread* thread, const char* what, std::function<void()> body, std::string* why = nullptr);

} // namespace platform
