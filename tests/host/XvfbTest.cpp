// The tests' own X server (tests/support/Xvfb.h): two never share a display
// number, even where one does not see the other's abstract socket, which is
// all that keeps apart the numbers servers choose for themselves. A server
// that takes a number in use removes the other's socket file, and the
// programs of the other's test are cut off.
#ifdef QUARNEL_TEST_X11
#include <gtest/gtest.h>
// After GoogleTest (Xvfb.h says why).
#include "support/Xvfb.h"

#include <sched.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A socket that listens where an X server at display `number` does.
bool listenAsDisplay(int number)
{
    sockaddr_un a;
    const socklen_t size = testsupport::displaySocket(number, &a);
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    return s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), size) == 0 && listen(s, 1) == 0;
}

// Started in a network namespace of its own, where every number below
// `taken` is in use: the server started there says its display name on
// `report` ("-" and why when there is none) and lives until `hold` closes.
void secondServer(int taken, int report, int hold)
{
    std::string said;
    if (unshare(CLONE_NEWNET) != 0) {
        said = std::string("-no network namespace of its own: ") + std::strerror(errno);
    } else {
        for (int number = 0; number < taken && said.empty(); ++number)
            if (!listenAsDisplay(number))
                said = "-display " + std::to_string(number) + " could not be held";
    }
    if (!said.empty()) {
        said += "\n";
        (void)!write(report, said.data(), said.size());
        return;
    }
    testsupport::Xvfb second;
    said = (second.display ? second.name : "-" + second.failure) + "\n";
    (void)!write(report, said.data(), said.size());
    char c;
    (void)!read(hold, &c, 1);
}

TEST(XvfbTest, ServersUnseenToEachOtherNeverShareADisplayNumber)
{
    if (!testsupport::haveXvfb())
        GTEST_SKIP() << "Xvfb is not installed (scripts/deps.sh installs it)";
    testsupport::Xvfb first;
    ASSERT_NE(first.display, nullptr) << "Xvfb did not start: " << first.failure;
    int report[2], hold[2];
    ASSERT_EQ(pipe(report), 0);
    ASSERT_EQ(pipe(hold), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        close(hold[1]);
        secondServer(std::atoi(first.name.c_str() + 1), report[1], hold[0]);
        _exit(0);
    }
    close(report[1]);
    close(hold[0]);
    std::string said;
    char c;
    while (read(report[0], &c, 1) == 1 && c != '\n')
        said += c;
    close(report[0]);
    close(hold[1]);
    waitpid(child, nullptr, 0);
    if (said.rfind("-no network namespace", 0) == 0)
        GTEST_SKIP() << said.substr(1);
    ASSERT_FALSE(said.empty() || said[0] == '-') << "the second server did not start: " << said;
    EXPECT_NE(said, first.name);
}

} // namespace
#endif
