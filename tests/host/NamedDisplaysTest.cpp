// The program's look at a display across the network, through the program
// itself: each address of the display's host is tried in turn, each within
// a bound of its own. The host's name is answered by a name server of the
// test's own, in a network of the test's own where one can be made, so
// that no lookup reaches the machine's name server.
#ifdef QUARNEL_TEST_X11
#include "net/NetTitle.h"
#include "support/ChildProgram.h"
#include "support/PrivateNetwork.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::AnsweringXDisplay;
using testsupport::PrivateNetwork;

// The addresses of the display's host, in the name server's order (the
// resolver may sort them: glibc puts 127.0.0.1 first).
const uint32_t TWO = 0x7F000002, ONE = 0x7F000001;
const char* const HOST = "xhost.quarnel.test";

// What an address of the display's host does with a connection.
enum Role {
    ANSWERS,    // an X server that has screen 0 alone
    REFUSES,    // nothing listens: the connection is refused at once
    NEVER_TAKES // a server whose queue of connections is full: the connection waits
};
const char* const ROLES[] = {"answers", "refuses", "never takes"};

// The sockets that give an address its role while the object lives.
class Address {
public:
    Address(const PrivateNetwork& network, uint32_t address, int number, Role role)
    {
        const int port = 6000 + number;
        if (role == ANSWERS) {
            // The setup's answer: success, 6 words more, one screen (byte 28).
            std::string answer(32, '\0');
            answer[0] = 1, answer[2] = 11, answer[6] = 6, answer[28] = 1;
            const int listener = network.socket(SOCK_STREAM, address, port, 8);
            if (listener >= 0)
                display.reset(new AnsweringXDisplay(answer, AnsweringXDisplay::HOLD, listener, number));
            ready = display && display->listening();
            return;
        }
        // Bound and not listening: a connection is refused.
        held.push_back(network.socket(SOCK_STREAM, address, port, role == REFUSES ? -1 : 0));
        ready = held.back() >= 0;
        // The queue filled by connections of the test's own, until one of
        // them is not taken: the next one waits as well.
        for (bool full = false; ready && role == NEVER_TAKES && !full && held.size() < 16;) {
            const int s = network.socket(SOCK_STREAM, ONE, 0, -1);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_addr.s_addr = htonl(address);
            to.sin_port = htons(uint16_t(port));
            ready = s >= 0 && fcntl(s, F_SETFL, O_NONBLOCK) == 0;
            held.push_back(s);
            if (!ready || connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
                continue;
            pollfd taken = {s, POLLOUT, 0};
            full = errno == EINPROGRESS && poll(&taken, 1, 200) == 0;
        }
    }
    ~Address()
    {
        for (int s : held)
            if (s >= 0)
                close(s);
    }
    bool ready = false;

private:
    std::unique_ptr<AnsweringXDisplay> display;
    std::vector<int> held;
};

// The display's host has two addresses. One that refuses the connection,
// or never takes it, is passed over for the next, which is asked within
// what is left of the display's bound (an address that never takes the
// connection has 2 s of it): the answer that reaches the program is the
// other address's, here that the display lacks the screen named. Each
// address plays each part, whichever order the resolver gives them in. The
// display's bound is the test's patience: the name server and the display
// that answer are the test's own threads, which a loaded machine may keep
// waiting.
TEST(NamedDisplaysTest, EachAddressOfTheDisplaysHostIsTriedInTurn)
{
    PrivateNetwork network;
    testsupport::StandInNameServer names(network, {{HOST, {TWO, ONE}}});
    ASSERT_TRUE(names.listening());
    testsupport::TempDir dir;
    testsupport::writeTitle(dir, {{"Rara/application.def", testsupport::oneScene()},
                                  {"Rara/S/S.cnv", "OBJECT=S\nS:ONINIT={GAME^EXIT();}\n"}});
    const struct {
        Role two, one; // at 127.0.0.2 and 127.0.0.1
    } cases[] = {{REFUSES, ANSWERS}, {ANSWERS, REFUSES}, {NEVER_TAKES, ANSWERS}, {ANSWERS, NEVER_TAKES}};
    // A display number whose port nothing takes at either address.
    int number = 0;
    for (int n = 100 + int(getpid() % 1000); number == 0 && n < 2000; ++n) {
        Address a(network, TWO, n, REFUSES), b(network, ONE, n, REFUSES);
        if (a.ready && b.ready)
            number = n;
    }
    ASSERT_NE(number, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("127.0.0.2 ") + ROLES[c.two] + ", 127.0.0.1 " + ROLES[c.one]);
        Address two(network, TWO, number, c.two), one(network, ONE, number, c.one);
        ASSERT_TRUE(two.ready && one.ready);
        const std::string display = std::string(HOST) + ":" + std::to_string(number) + ".1";
        testsupport::ChildEnvironment environment({{"DISPLAY", display}, testsupport::patientWithOthers()});
        nettest::HostProcess program(dir.path(), "-path " + dir.path());
        EXPECT_EQ(program.wait(testsupport::PATIENCE_MS), 1);
        EXPECT_EQ(dir.read("output.txt"), "Quarnel: the display \"" + display +
                                              "\" named by DISPLAY cannot be opened (it has no screen 1 (its screens "
                                              "are 0 to 0)); -nogfx plays the title headless\n");
        remove(dir.file("output.txt").c_str());
    }
    EXPECT_GE(names.asked(), 4);
}

} // namespace
#endif
