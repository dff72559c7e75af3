// The signals that stop a program (a service manager's SIGTERM, Ctrl+C's
// SIGINT, a closed terminal's SIGHUP) end a headless title as closing its
// window would: its end runs, its peers are told, the baresip it runs is
// ended and its folder removed, and the exit code is 0. The same signal
// again at once is the same request; another signal, or the same one a
// second later, ends the program at once. An end that does not come is
// given up after a bound. Each title is played by the program itself.
#include "HostTitle.h"
#include "host/Host.h"
#include "net/NetTitle.h"
#include "platform/Signals.h"
#include "platform/Socket.h"
#include "script/Object.h"
#include "support/ChildProgram.h"
#include "support/PrivateNetwork.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace nettest;
using Clock = std::chrono::steady_clock;

namespace {

// The bound of a wait for the program to start, write or end; the bounds
// that a test checks are its own.
using testsupport::PATIENCE_MS;

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

using testsupport::hasEnded;

// Whether a process's status (/proc/<pid>/status) has the signal in the
// set of a line such as "SigIgn:" (ignored), "SigCgt:" (caught) or
// "ShdPnd:" (sent to the process and not yet taken by a thread of it).
bool signalInSet(const std::string& status, const std::string& set, int number)
{
    const size_t at = status.find("\n" + set);
    if (at == std::string::npos)
        return false;
    const unsigned long long mask = std::strtoull(status.c_str() + at + 1 + set.size(), nullptr, 16);
    return (mask >> (number - 1)) & 1;
}

std::string statusOf(pid_t pid) { return testsupport::readFile("/proc/" + std::to_string(pid) + "/status"); }

// Whether the signal waits for the process to take it.
bool signalPending(pid_t pid, int number)
{
    const std::string status = statusOf(pid);
    return signalInSet(status, "ShdPnd:", number) || signalInSet(status, "SigPnd:", number);
}

// Sends the signal, and waits until the program has taken it: its handler
// has run (or runs now), so that the time it noted is before the return.
bool sendAndWaitTaken(pid_t pid, int number)
{
    return kill(pid, number) == 0 && waitFor([&] { return !signalPending(pid, number); }, PATIENCE_MS);
}

// A server title that keeps its number of players, played by the program
// (through a launcher such as nohup when one is given) with the tests'
// patience, and a player of the test's own that greets it as the engine's
// clients do. Its scene's statistics are written when the scene ends:
// "Played" tells that the title's end ran.
class GreetedServer {
public:
    ~GreetedServer() { platform::closeSocket(player); }

    void start(std::vector<std::string> launcher = {})
    {
        ASSERT_NO_FATAL_FAILURE(launch(std::move(launcher)));
        ASSERT_NO_FATAL_FAILURE(greet());
    }

    // The title, with its snapshot, into a folder.
    static void writeServerTitle(const testsupport::TempDir& folder)
    {
        writeTitle(folder, {{"Rara/application.def", oneScene()},
                            {"Rara/S/S.cnv", "OBJECT=PLAYERS\nPLAYERS:TYPE=INTEGER\nPLAYERS:VALUE=0\n"
                                             "PLAYERS:TOINI=TRUE\n"
                                             "OBJECT=NEWP\nNEWP:TYPE=BEHAVIOUR\n"
                                             "NEWP:CODE={PLAYERS^SET(NETSERVER^GETPLAYERSNO());}\n"
                                             "OBJECT=S\nS:ONINIT={NETSERVER^START();}\n"}});
        addNetworkObject(folder.path(), MC_NETSERVER, "NETSERVER", {{"ONNEWPLAYER", "NEWP"}});
    }

    // Writes the title (or copies that of a folder written so) and starts
    // the program.
    void launch(std::vector<std::string> launcher = {}, const testsupport::TempDir* titleFrom = nullptr)
    {
        if (titleFrom)
            std::filesystem::copy(titleFrom->file("Rara"), dir.file("Rara"), std::filesystem::copy_options::recursive);
        else
            ASSERT_NO_FATAL_FAILURE(writeServerTitle(dir));
        command = std::move(launcher);
        command.push_back(QUARNEL_HOST_PROGRAM);
        ASSERT_NO_FATAL_FAILURE(startOnAFreePort());
    }

    void startOnAFreePort()
    {
        program.reset();
        std::remove(dir.file("output.txt").c_str());
        port = freePort();
        ASSERT_GT(port, 0);
        std::vector<std::string> arguments(command.begin() + 1, command.end());
        const std::vector<std::string> words = {"-path", dir.path(), "-nogfx", "-bind", "127.0.0.1",
                                                "-port", std::to_string(port)};
        arguments.insert(arguments.end(), words.begin(), words.end());
        // The title's end after a signal is given the tests' patience.
        testsupport::PatientWithOthers patience;
        program.reset(new testsupport::ChildProgram(command[0], arguments, dir.path(), dir.file("output.txt")));
    }

    // The player connects and says hello, and the title counts it.
    void greet()
    {
        // A port taken by another program between its choice and the
        // program's start is said at once; no player comes then, and the
        // program is started again on another port.
        auto counted = [&] { return iniValue(dir.file("Quarnel.ini"), "S", "PLAYERS") == "1"; };
        auto portTaken = [&] { return output().find("cannot listen") != std::string::npos; };
        for (int start = 1;; ++start) {
            platform::closeSocket(player);
            player = platform::openTcpSocket();
            ASSERT_TRUE(
                waitFor([&] { return platform::connectSocket(player, 0x7F000001, port, 1000) || portTaken(); },
                        PATIENCE_MS))
                << output();
            const std::string hello = hex("07000000 0c000000 'raw' 00");
            ASSERT_TRUE(portTaken() || platform::sendAll(player, hello.data(), hello.size()));
            waitFor([&] { return counted() || portTaken(); }, PATIENCE_MS);
            if (counted() || !portTaken() || start == 3)
                break;
            ASSERT_NO_FATAL_FAILURE(startOnAFreePort());
        }
        ASSERT_TRUE(counted()) << output();
    }

    // Once the program ended: the player was told and the title's end ran.
    void expectItsEndRan()
    {
        std::string received;
        char bytes[256];
        long n;
        while (platform::waitReadable(player, 5000) && (n = platform::receiveSome(player, bytes, sizeof bytes)) > 0)
            received.append(bytes, size_t(n));
        EXPECT_NE(received.find(hex("04000000 08000000")), std::string::npos) << "no disconnect notice";
        EXPECT_EQ(iniValue(dir.file("Quarnel.ini"), "S", "Played"), "1");
    }

    std::string output() const { return dir.read("output.txt"); }

    testsupport::TempDir dir;
    std::vector<std::string> command; // the launcher's words and the program
    std::unique_ptr<testsupport::ChildProgram> program;
    int port = 0;
    platform::SocketHandle player = platform::INVALID_SOCKET_HANDLE;
};

// Each signal; and SIGTERM twice, 2 ms apart, as timeout(1) sends it (to
// the program, then to the program's group): however soon after the first
// the program hears the second, it is the same request.
TEST(HostSignalsTest, EachSignalEndsAServerTitleAndTellsItsPlayer)
{
    const std::vector<int> cases[] = {{SIGTERM}, {SIGINT}, {SIGHUP}, {SIGTERM, SIGTERM}};
    for (const std::vector<int>& signals : cases) {
        SCOPED_TRACE(::testing::PrintToString(signals));
        GreetedServer server;
        ASSERT_NO_FATAL_FAILURE(server.start());
        for (int signal : signals) {
            ASSERT_EQ(kill(server.program->id(), signal), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(server.program->wait(PATIENCE_MS), 0) << server.output();
        server.expectItsEndRan();
        EXPECT_EQ(server.output(), "");
    }
}

// The same signal twice, 0 to 50 ms apart (timeout(1), a closed terminal):
// whenever the second comes (while the title ends, while the program tears
// down or exits) it is the first's request, and every run ends through
// the title's end with the exit code 0. Twenty runs a row, a few at a
// time (rows run side by side: a machine starved for a second would stretch
// the time between the two as the program hears them), the three signals
// in turn.
class HostSignalsTwiceTest : public ::testing::TestWithParam<int> {};

TEST_P(HostSignalsTwiceTest, TheSameSignalTwiceIsOneRequest)
{
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    const int runs = 20, atATime = 4;
    testsupport::TempDir title;
    ASSERT_NO_FATAL_FAILURE(GreetedServer::writeServerTitle(title));
    for (int first = 0; first < runs; first += atATime) {
        std::vector<std::unique_ptr<GreetedServer>> servers;
        for (int run = first; run < first + atATime; ++run) {
            servers.emplace_back(new GreetedServer);
            ASSERT_NO_FATAL_FAILURE(servers.back()->launch({}, &title));
        }
        for (auto& server : servers)
            ASSERT_NO_FATAL_FAILURE(server->greet());
        for (int run = first; run < first + atATime; ++run) {
            const pid_t id = servers[size_t(run - first)]->program->id();
            const int signal = signals[run % 3];
            ASSERT_EQ(kill(id, signal), 0);
            if (GetParam() > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
            ASSERT_EQ(kill(id, signal), 0);
        }
        for (int run = first; run < first + atATime; ++run) {
            SCOPED_TRACE("run " + std::to_string(run) + ", " + strsignal(signals[run % 3]));
            GreetedServer& server = *servers[size_t(run - first)];
            EXPECT_EQ(server.program->waitStatus(PATIENCE_MS), 0) << server.output();
            server.expectItsEndRan();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ApartMs, HostSignalsTwiceTest, ::testing::Values(0, 2, 10, 50));

// A signal that comes while the system loads the program and its
// libraries, before any code of the program's own could hear it (a service
// manager stopping a title it has just started), ends the title as any
// other does: its end runs, and the exit code is 0. Forced: the loader's
// audit library sends it as the loader opens an object: the program
// itself, the first it opens, then the engine library and a later one.
TEST(HostSignalsTest, ASignalWhileTheProgramLoadsEndsTheTitle)
{
    const struct {
        int signal;
        const char* at;
    } cases[] = {{SIGTERM, "#1"}, {SIGINT, "libQuarnelDLL.so"}, {SIGHUP, "#40"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + " at " + c.at);
        testsupport::TempDir dir;
        writeTitle(dir, {{"Rara/application.def", oneScene()}, {"Rara/S/S.cnv", "OBJECT=S\n"}});
        testsupport::ChildEnvironment environment({{"LD_AUDIT", QUARNEL_SIGNAL_AT_LOAD},
                                                   {"QUARNEL_TEST_SIGNAL", std::to_string(c.signal)},
                                                   {"QUARNEL_TEST_SIGNAL_AT", c.at},
                                                   {"QUARNEL_TEST_SIGNAL_MARK", dir.file("sent.txt")},
                                                   testsupport::patientWithOthers()});
        HostProcess program(dir.path(), "-path " + dir.path() + " -nogfx");
        EXPECT_EQ(program.waitStatus(PATIENCE_MS), 0) << dir.read("output.txt");
        EXPECT_NE(dir.read("sent.txt"), "") << "the loader opened no such object";
        EXPECT_EQ(iniValue(dir.file("Quarnel.ini"), "S", "Played"), "1");
    }
}

#ifdef QUARNEL_TEST_X11
// An entry of an X authority file: family, address, display number, name
// and data, each of the last four a big-endian length and its bytes.
std::string authorityEntry(int family, const std::string& address, const std::string& number,
                           const std::string& data)
{
    std::string entry{char(family >> 8), char(family)};
    for (const std::string& field : {address, number, std::string("MIT-MAGIC-COOKIE-1"), data})
        entry += std::string{char(field.size() >> 8), char(field.size())} + field;
    return entry;
}

// A signal while the program waits for its display to answer (one that
// takes the connection and never does: a hung X server, a dead ssh tunnel;
// or one that gave a part of its answer and no more) ends it at once with
// 0, and nothing is said of a title: none had started. What it waits on is
// its X connection setup, which carries the user's cookie for the display,
// as the X library's own does: an ssh tunnel reports a setup without it on
// the user's terminal.
TEST(HostSignalsTest, ASignalWhileTheDisplayIsAwaitedEndsTheProgramWithNoTitle)
{
    testsupport::SilentXDisplay display;
    ASSERT_TRUE(display.listening());
    const std::string number = std::to_string(display.port() - 6000);
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const std::string cookie = "0123456789abcdef";
    const struct {
        int signal;
        std::string answer; // the part of an answer the display gives
    } rows[] = {{SIGTERM, ""}, {SIGINT, ""}, {SIGTERM, "\x01"}};
    for (const auto& row : rows) {
        const int signal = row.signal;
        SCOPED_TRACE(std::string(strsignal(signal)) + (row.answer.empty() ? "" : " after a byte of the answer"));
        testsupport::TempDir dir;
        writeTitle(dir, {{"Rara/application.def", oneScene()}, {"Rara/S/S.cnv", "OBJECT=S\n"}});
        // Another display's cookie first, and one for another host.
        dir.write("Xauthority", authorityEntry(256, host, number + "1", "another display!") +
                                    authorityEntry(0, std::string("\x0A\x00\x00\x01", 4), number, "another host....") +
                                    authorityEntry(256, host, number, cookie));
        // The display's bound is the test's patience: the signal comes
        // while the program waits, however slow the test is to send it.
        testsupport::ChildEnvironment environment({{"DISPLAY", display.name()},
                                                   {"XAUTHORITY", dir.file("Xauthority")},
                                                   testsupport::patientWithOthers()});
        HostProcess program(dir.path(), "-path " + dir.path() + " -window");
        const int connection = display.takeConnection(PATIENCE_MS);
        ASSERT_GE(connection, 0) << dir.read("output.txt");
        // Little-endian, protocol 11.0, the name and the cookie, each padded
        // to four bytes.
        const std::string setup = std::string("l\0\x0B\0\0\0\x12\0\x10\0\0\0", 12) + "MIT-MAGIC-COOKIE-1" +
                                  std::string(2, '\0') + cookie;
        std::string received;
        char bytes[64];
        long n;
        while (received.size() < setup.size() && platform::waitReadable(connection, PATIENCE_MS) &&
               (n = platform::receiveSome(connection, bytes, sizeof bytes)) > 0)
            received.append(bytes, size_t(n));
        EXPECT_EQ(received, setup);
        if (!row.answer.empty()) {
            ASSERT_TRUE(platform::sendAll(connection, row.answer.data(), row.answer.size()));
        }
        testsupport::KeptFromRunning kept({program.id()});
        const Clock::time_point asked = Clock::now();
        ASSERT_EQ(kill(program.id(), signal), 0);
        ASSERT_TRUE(kept.sampleUntil([&] { return hasEnded(program.id()); }));
        const long long took = msSince(asked);
        EXPECT_EQ(program.wait(PATIENCE_MS), 0);
        // At once, where the display's bound had minutes left: the end
        // itself may take seconds on a loaded machine under the sanitizers,
        // besides what the machine's other work took.
        EXPECT_LT(took - kept.ms(), 8000) << took << " ms, " << kept.ms() << " ms of them kept from running";
        EXPECT_EQ(dir.read("output.txt"), "");
        EXPECT_FALSE(std::filesystem::exists(dir.file("Quarnel.ini")));
        close(connection);
    }
}
#endif

// Under nohup the terminal's SIGHUP is not the program's to hear: the title
// plays on, and SIGTERM still ends it.
TEST(HostSignalsTest, ASignalIgnoredAtTheStartStaysIgnored)
{
    GreetedServer server;
    ASSERT_NO_FATAL_FAILURE(server.start({"/usr/bin/nohup"}));
    // Ignored, not caught: the system drops it as it is sent.
    const std::string status = statusOf(server.program->id());
    EXPECT_TRUE(signalInSet(status, "SigIgn:", SIGHUP)) << status;
    EXPECT_FALSE(signalInSet(status, "SigCgt:", SIGHUP)) << status;
    ASSERT_EQ(kill(server.program->id(), SIGHUP), 0);
    EXPECT_FALSE(signalPending(server.program->id(), SIGHUP));
    EXPECT_FALSE(hasEnded(server.program->id())) << server.output();
    ASSERT_EQ(kill(server.program->id(), SIGTERM), 0);
    EXPECT_EQ(server.program->wait(PATIENCE_MS), 0) << server.output();
    server.expectItsEndRan();
}

// A script that never gives its frame back keeps the title's end from
// coming: the program gives it up the bound after the signal, says so in
// one line and ends with its own exit code, and the settings file holds
// every change the script made, also those after the last file it wrote.
// The bound is the program's own, or the tests' patience where that is
// longer; what the machine's other work took from the program's threads
// but the stuck one, and from the test's, is allowed for beside it.
TEST(HostSignalsTest, ATitleStuckInAScriptIsGivenUpAfterTheBound)
{
    const struct {
        const char* patience;
        int boundMs;
    } rows[] = {{"", platform::EndSignals::GRACE_MS}, {"8000", 8000}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("patience \"") + row.patience + "\"");
        testsupport::ChildEnvironment environment({{testsupport::patientWithOthers().first, row.patience}});
        testsupport::TempDir dir;
        writeTitle(dir, {{"Rara/application.def", oneScene()},
                         {"Rara/S/S.cnv", "OBJECT=N\nN:TYPE=INTEGER\nN:VALUE=0\n"
                                          "OBJECT=STARTED\nSTARTED:TYPE=INTEGER\nSTARTED:VALUE=0\nSTARTED:TOINI=TRUE\n"
                                          "OBJECT=LATE\nLATE:TYPE=INTEGER\nLATE:VALUE=0\nLATE:TOINI=TRUE\n"
                                          "OBJECT=A\nA:TYPE=ARRAY\n"
                                          "OBJECT=S\nS:ONINIT={STARTED^SET(1);A^SAVE(\"started.arr\");LATE^SET(1);"
                                          "@WHILE(0,<,1,{N^INC();});}\n"}});
        HostProcess program(dir.path(), "-path " + dir.path() + " -nogfx");
        ASSERT_TRUE(waitFor([&] { return iniValue(dir.file("Quarnel.ini"), "S", "STARTED") == "1"; }, PATIENCE_MS))
            << dir.read("output.txt");

        testsupport::KeptFromRunning kept({program.id()}, false);
        const Clock::time_point asked = Clock::now();
        ASSERT_EQ(kill(program.id(), SIGTERM), 0);
        ASSERT_TRUE(kept.sampleUntil([&] { return hasEnded(program.id()); }));
        const long long took = msSince(asked);
        EXPECT_EQ(program.wait(PATIENCE_MS), int(quarnel::EXIT_END_OVERDUE));
        EXPECT_GE(took, row.boundMs);
        EXPECT_LT(took - kept.ms(), row.boundMs + 2000)
            << took << " ms, " << kept.ms() << " ms of them kept from running";
        EXPECT_EQ(dir.read("output.txt"), "Quarnel: the title had not ended " + std::to_string(row.boundMs / 1000) +
                                              " s after SIGTERM; the program ends without it\n");
        EXPECT_EQ(dir.read("Quarnel.ini"), "[S]\r\nSTARTED=1\r\nLATE=1\r\n");
    }
}

// Whether a connection to the port on the loopback is being made (its
// SYN sent and not answered).
bool connectionWaits(int port)
{
    std::istringstream table(testsupport::readFile("/proc/net/tcp"));
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        const size_t colon = remote.find(':');
        if (state == "02" && colon != std::string::npos && std::stoi(remote.substr(colon + 1), nullptr, 16) == port)
            return true;
    }
    return false;
}

// A name server on the loopback that takes queries and never answers: a
// lookup that asks it waits for as long as the resolver waits (10 s). The
// programs started while the object lives ask it (QUARNEL_TEST_NAMESERVER),
// in a network of the test's own where one can be made, so that a lookup
// that passed it by would reach no other name server either.
class SilentNameServer {
public:
    SilentNameServer()
        : server(network.socket(SOCK_DGRAM, INADDR_LOOPBACK, 0, -1)),
          environment({{"QUARNEL_TEST_NAMESERVER", "127.0.0.1:" + std::to_string(port())}})
    {
    }
    ~SilentNameServer() { close(server); }

    // Whether a query has come.
    bool asked() const
    {
        pollfd query = {server, POLLIN, 0};
        return poll(&query, 1, 0) > 0;
    }

private:
    int port() const
    {
        sockaddr_in a{};
        socklen_t size = sizeof a;
        return server >= 0 && getsockname(server, reinterpret_cast<sockaddr*>(&a), &size) == 0 ? ntohs(a.sin_port) : 0;
    }

    testsupport::PrivateNetwork network;
    int server;
    testsupport::ChildEnvironment environment;
};

#ifdef QUARNEL_TEST_X11
// A display named by a host whose address the name service never gives
// (the resolver alone would wait 10 s and more) is said once the display's
// bound has passed; a signal while its name is looked up ends the program
// at once with 0, nothing said, as while any display is awaited.
TEST(HostSignalsTest, ADisplayWhoseNameIsNeverLookedUpIsSaidOrEndedByASignal)
{
    for (int signal : {0, SIGTERM}) {
        SCOPED_TRACE(signal ? strsignal(signal) : "no signal");
        SilentNameServer names;
        testsupport::TempDir dir;
        writeTitle(dir, {{"Rara/application.def", oneScene()}, {"Rara/S/S.cnv", "OBJECT=S\n"}});
        // With a signal, the display's bound is the test's patience: the
        // signal comes while the program waits, however slow the test is.
        testsupport::ChildEnvironment environment({{std::string("DISPLAY"), std::string("remotebox.invalid:0")},
                                                   testsupport::patientWithOthers(signal != 0)});
        HostProcess program(dir.path(), "-path " + dir.path() + " -window");
        if (signal) {
            ASSERT_TRUE(waitFor([&] { return names.asked(); }, PATIENCE_MS)) << dir.read("output.txt");
        }
        testsupport::KeptFromRunning kept({program.id()});
        const Clock::time_point asked = Clock::now();
        if (signal) {
            ASSERT_EQ(kill(program.id(), signal), 0);
        }
        ASSERT_TRUE(kept.sampleUntil([&] { return hasEnded(program.id()); }));
        const long long took = msSince(asked);
        EXPECT_EQ(program.wait(PATIENCE_MS), signal ? 0 : 1);
        // At once, before the lookup would have ended by itself (the
        // resolver gives up after 10 s and more; the display's bound has
        // minutes): the end itself may take seconds on a loaded machine,
        // besides what the machine's other work took.
        if (signal) {
            EXPECT_LT(took - kept.ms(), 8000) << took << " ms, " << kept.ms() << " ms of them kept from running";
        }
        EXPECT_EQ(dir.read("output.txt"),
                  signal ? "" : "Quarnel: the display \"remotebox.invalid:0\" named by DISPLAY cannot be opened "
                                "(remotebox.invalid, port 6000: the name service gave no address within 5 s); -nogfx "
                                "plays the title headless\n");
        EXPECT_TRUE(names.asked());
    }
}
#endif

// A CONNECT waits for the address of a host name, then for the server: a
// server whose queue of connections is full does not answer (5 s at most),
// nor does a name server that never answers (10 s). A signal ends either
// wait at once, CONNECT answering FALSE, and then the program, through the
// title's end (given the tests' patience), before the wait would have
// ended by itself.
TEST(HostSignalsTest, ASignalEndsTheWaitsOfAConnect)
{
    platform::SocketHandle listener = platform::openTcpSocket();
    ASSERT_TRUE(platform::bindSocket(listener, 0x7F000001, 0) && platform::listenSocket(listener, 0));
    const int port = platform::localPort(listener);
    std::vector<platform::SocketHandle> queued;
    for (bool full = false; !full && queued.size() < 8;) {
        platform::SocketHandle s = platform::openTcpSocket();
        full = !platform::connectSocket(s, 0x7F000001, port, 200);
        if (full)
            platform::closeSocket(s);
        else
            queued.push_back(s);
    }
    // The name server, and the network of its own, only while the lookup
    // is waited for: the program must reach the listener of the machine's.
    std::unique_ptr<SilentNameServer> names;
    const struct {
        const char* wait;
        const char* host;
        std::function<bool()> waits;
    } rows[] = {{"the connection", "127.0.0.1", [&] { return connectionWaits(port); }},
                {"the lookup", "nonexistent.invalid", [&] { return names->asked(); }}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.wait);
        if (&row != rows)
            names = std::make_unique<SilentNameServer>();
        testsupport::TempDir dir;
        writeTitle(dir, {{"Rara/application.def", oneScene()},
                         {"Rara/S/S.cnv", std::string("OBJECT=CONNECTED\nCONNECTED:TYPE=BOOL\nCONNECTED:VALUE=TRUE\n"
                                                      "CONNECTED:TOINI=TRUE\n"
                                                      "OBJECT=S\nS:ONINIT={NETCLIENT^CONNECT(\"") +
                                              row.host + "\");CONNECTED^SET(NETCLIENT^ISCONNECTED());}\n"}});
        addNetworkObject(dir.path(), MC_NETCLIENT, "NETCLIENT", {});
        testsupport::PatientWithOthers patience;
        HostProcess program(dir.path(), "-path " + dir.path() + " -nogfx -port " + std::to_string(port));
        ASSERT_TRUE(waitFor(row.waits, PATIENCE_MS)) << dir.read("output.txt");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));

        testsupport::KeptFromRunning kept({program.id()});
        const Clock::time_point asked = Clock::now();
        ASSERT_EQ(kill(program.id(), SIGTERM), 0);
        // The title's end has run within 3 s, where the wait had 4.5 s or
        // more left (less only the time the test took to see it begin): a
        // second or two on a loaded machine under the sanitizers, besides
        // what the machine's other work took, against the rest of the wait
        // when the signal does not end it.
        EXPECT_TRUE(kept.sampleUntil([&] { return iniValue(dir.file("Quarnel.ini"), "S", "Played") == "1"; }));
        const long long took = msSince(asked);
        EXPECT_LT(took - kept.ms(), 3000) << took << " ms, " << kept.ms() << " ms of them kept from running";
        EXPECT_EQ(program.wait(PATIENCE_MS), 0) << dir.read("output.txt");
        EXPECT_EQ(iniValue(dir.file("Quarnel.ini"), "S", "CONNECTED"), "FALSE");
    }
    for (platform::SocketHandle s : queued)
        platform::closeSocket(s);
    platform::closeSocket(listener);
}

// The threads of a running process.
int threadsOf(pid_t pid)
{
    int count = 0;
    std::error_code failed;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/task", failed), end;
         !failed && it != end; it.increment(failed))
        ++count;
    return count;
}

// Once a signal asked the program to end no lookup starts: a title stuck
// in a loop of CONNECTs to a name leaves no thread behind for them (each
// would wait for a name server that never answers). The title's end is
// given the tests' patience, and another signal ends the program. (Saving
// the array after the loop writes the settings that wait, N among them.)
TEST(HostSignalsTest, NoLookupStartsAfterTheEndRequest)
{
    SilentNameServer names;
    testsupport::TempDir dir;
    writeTitle(dir, {{"Rara/application.def", oneScene()},
                     {"Rara/S/S.cnv", "OBJECT=N\nN:TYPE=INTEGER\nN:VALUE=0\nN:TOINI=TRUE\n"
                                      "OBJECT=M\nM:TYPE=INTEGER\nM:VALUE=0\n"
                                      "OBJECT=A\nA:TYPE=ARRAY\n"
                                      "OBJECT=S\nS:ONINIT={@WHILE(N,<,300,{NETCLIENT^CONNECT(\"nonexistent.invalid\");"
                                      "N^INC();});A^SAVE(\"done.arr\");@WHILE(0,<,1,{M^INC();});}\n"}});
    addNetworkObject(dir.path(), MC_NETCLIENT, "NETCLIENT", {});
    testsupport::PatientWithOthers patience;
    HostProcess program(dir.path(), "-path " + dir.path() + " -nogfx");
    ASSERT_TRUE(waitFor([&] { return names.asked(); }, PATIENCE_MS)) << dir.read("output.txt");
    const int threadsBefore = threadsOf(program.id());

    ASSERT_EQ(kill(program.id(), SIGTERM), 0);
    ASSERT_TRUE(waitFor([&] { return iniValue(dir.file("Quarnel.ini"), "S", "N") == "300"; }, PATIENCE_MS))
        << dir.read("output.txt");
    EXPECT_LE(threadsOf(program.id()), threadsBefore);
    EXPECT_EQ(dir.read("output.txt"), "");
    ASSERT_EQ(kill(program.id(), SIGINT), 0);
    const int status = program.waitStatus(PATIENCE_MS);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
}

// A title with a phone over a stand-in baresip on PATH (QUARNEL_PHONE
// unset: the program runs it in a folder of its own in TMPDIR, with the
// account of HOME) that ignores SIGTERM. MODEM is kept once the line is
// found.
class PhoneTitleWithStandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* fixtures = std::getenv("QUARNEL_FIXTURES");
        ASSERT_NE(fixtures, nullptr);
        writeTitle(dir, {{"Rara/application.def", oneScene() + "S:DLLS=Phone.dll\n"},
                         {"Rara/S/S.cnv", "OBJECT=MODEM\nMODEM:TYPE=STRING\nMODEM:TOINI=TRUE\n"
                                          "OBJECT=P\nP:TYPE=PHONEEXT\nP:ONMODEMFOUND={MODEM^SET(\"found\");}\n"}});
        dir.write("bin/baresip", testsupport::readFile(std::string(fixtures) + "/baresip-stand-in"));
        chmod(dir.file("bin/baresip").c_str(), 0755);
        dir.write("lib/baresip/modules/ctrl_tcp.so", "");
        dir.write("home/.baresip/accounts", "<sip:title@127.0.0.1>\n");
        testsupport::makeDirs(dir.file("tmp"));
    }
    void TearDown() override
    {
        // A stand-in left by a program that did not end it.
        const pid_t left = standIn();
        if (left > 0 && testsupport::readFile("/proc/" + std::to_string(left) + "/cmdline").find(dir.path()) !=
                            std::string::npos)
            kill(left, SIGKILL);
    }

    // The stand-in is given the test's patience to start and answer, unless
    // `more` says otherwise.
    void start(std::vector<std::pair<std::string, std::string>> more = {})
    {
        more.insert(more.begin(), testsupport::patientWithOthers());
        more.insert(more.end(), {{"HOME", dir.file("home")},
                                 {"TMPDIR", dir.file("tmp")},
                                 {"PATH", dir.file("bin") + ":/usr/bin:/bin"},
                                 {"STANDIN_PIDFILE", dir.file("stand-in.pid")},
                                 {"STANDIN_TERM", "ignore"}});
        testsupport::ChildEnvironment environment(more);
        host.reset(new HostProcess(dir.path(), "-path " + dir.path() + " -nogfx"));
    }
    // Starts the program; true once the title has found its line.
    bool startUntilTheLineIsFound()
    {
        start();
        return waitFor([&] { return iniValue(dir.file("Quarnel.ini"), "S", "MODEM") == "found"; }, PATIENCE_MS);
    }
    pid_t standIn() const { return pid_t(std::atol(dir.read("stand-in.pid").c_str())); }
    std::string foldersInTmp() const
    {
        std::string names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.file("tmp")))
            names += entry.path().filename().string() + " ";
        return names;
    }

    testsupport::TempDir dir;
    std::unique_ptr<HostProcess> host;
};

TEST_F(PhoneTitleWithStandIn, SigintEndsTheTitleItsLineAndTheBaresipItRan)
{
    ASSERT_TRUE(startUntilTheLineIsFound()) << dir.read("output.txt");
    const pid_t baresip = standIn();
    ASSERT_GT(baresip, 0);
    EXPECT_NE(foldersInTmp().find("quarnel-phone-"), std::string::npos);

    ASSERT_EQ(kill(host->id(), SIGINT), 0);
    EXPECT_EQ(host->wait(PATIENCE_MS), 0);
    EXPECT_EQ(iniValue(dir.file("Quarnel.ini"), "S", "Played"), "1");
    // Asked to end, it did not: it was killed, and nothing of it is left
    // running. A busy machine may leave its end to be reaped by whoever
    // inherits it after the program, so a zombie counts as ended.
    EXPECT_NE(dir.read("stand-in.pid.log").find("TERM"), std::string::npos);
    EXPECT_TRUE(waitFor(
        [&] {
            const std::string stat = testsupport::readFile("/proc/" + std::to_string(baresip) + "/stat");
            const size_t name = stat.rfind(')');
            return stat.empty() || (name != std::string::npos && stat.compare(name + 1, 3, " Z ") == 0);
        },
        PATIENCE_MS));
    EXPECT_EQ(foldersInTmp(), "");
    EXPECT_EQ(dir.read("output.txt"), "");
}

// The program catches SIGXFSZ so that a write past a file-size limit fails
// rather than ends it; the baresip it runs starts with the signal at its
// default, neither ignored nor caught.
TEST_F(PhoneTitleWithStandIn, TheBaresipItRunsHasSigxfszAtItsDefault)
{
    ASSERT_TRUE(startUntilTheLineIsFound()) << dir.read("output.txt");
    const std::string program = testsupport::readFile("/proc/" + std::to_string(host->id()) + "/status");
    EXPECT_TRUE(signalInSet(program, "SigCgt:", SIGXFSZ)) << program;
    ASSERT_GT(standIn(), 0);
    const std::string baresip = testsupport::readFile("/proc/" + std::to_string(standIn()) + "/status");
    ASSERT_NE(baresip.find("SigIgn:"), std::string::npos);
    EXPECT_FALSE(signalInSet(baresip, "SigIgn:", SIGXFSZ)) << baresip;
    EXPECT_FALSE(signalInSet(baresip, "SigCgt:", SIGXFSZ)) << baresip;
    ASSERT_EQ(kill(host->id(), SIGINT), 0);
    EXPECT_EQ(host->wait(PATIENCE_MS), 0);
}

// The bound counts the time up to the title's end only: the teardown after
// it has bounds of its own. The title's end comes 3.2 s after the signal
// (a script that runs once the line is found waits meanwhile at a gate
// that the test holds), and the stand-in it ran then takes its 2 s to end:
// the program still ends with 0, and says nothing of an end that had not
// come. The bound is the program's own (no patience). On a machine so
// loaded that the title's end, the teardown aside, takes more than the
// bound, the program is right to give it up: the fault is a program given
// up while it waited for the stand-in (told to end, and not yet killed,
// when the program ended).
TEST_F(PhoneTitleWithStandIn, TheTeardownAfterTheEndIsNotCountedAgainstTheBound)
{
    const testsupport::TitleGate hold(dir.file("Rara/S"), "hold");
    dir.write("Rara/S/S.cnv", "OBJECT=MODEM\nMODEM:TYPE=STRING\nMODEM:TOINI=TRUE\n" + hold.objects() +
                              "OBJECT=P\nP:TYPE=PHONEEXT\nP:ONMODEMFOUND={MODEM^SET(\"found\");" + hold.code() + "}\n");
    start({testsupport::patientWithOthers(false)});
    ASSERT_TRUE(hold.reached()) << dir.read("output.txt");
    const pid_t baresip = standIn();
    ASSERT_GT(baresip, 0);

    const Clock::time_point asked = Clock::now();
    ASSERT_EQ(kill(host->id(), SIGTERM), 0);
    std::this_thread::sleep_until(asked + std::chrono::milliseconds(3200));
    hold.open();
    ASSERT_TRUE(waitFor([&] { return hasEnded(host->id()); }, PATIENCE_MS));
    const long long took = msSince(asked);
    const std::string status = statusOf(baresip);
    const bool killed = status.empty() || status.find("\nState:\tZ") != std::string::npos ||
                        signalInSet(status, "SigPnd:", SIGKILL) || signalInSet(status, "ShdPnd:", SIGKILL);
    const int code = host->wait(PATIENCE_MS);
    if (code == int(quarnel::EXIT_END_OVERDUE)) {
        // What the stand-in was told is all said once it is asleep again
        // with no signal waiting.
        ASSERT_TRUE(killed || waitFor([&] {
            return !signalPending(baresip, SIGTERM) && statusOf(baresip).find("\nState:\tS") != std::string::npos;
        }, PATIENCE_MS));
        const bool told = dir.read("stand-in.pid.log").find("TERM") != std::string::npos;
        ASSERT_FALSE(told && !killed) << "given up while it waited for the stand-in to end, " << took
                                      << " ms after the signal";
        GTEST_SKIP() << "the machine's load kept the title's end, the teardown aside, past the bound (" << took
                     << " ms): nothing shown";
    }
    EXPECT_EQ(code, 0);
    EXPECT_GE(took, platform::EndSignals::GRACE_MS);
    EXPECT_EQ(iniValue(dir.file("Quarnel.ini"), "S", "Played"), "1");
    EXPECT_NE(dir.read("stand-in.pid.log").find("TERM"), std::string::npos);
    EXPECT_EQ(dir.read("output.txt"), "");
}

// A teardown on another thread is not the title's end: the phone's own
// thread gives up a stand-in whose control module never answers (5 s after
// it started) and waits its 2 s for it to end, while a script that never
// gives its frame back holds the title. The signal came 3.5 s after the
// stand-in started: the title is still given up 5 s after it. The bounds
// are the program's own (no patience); what the machine's other work took
// from the program's threads but the stuck one, and from the test's, is
// allowed for beside the bound.
TEST_F(PhoneTitleWithStandIn, ATeardownOnAnotherThreadCountsAgainstTheBound)
{
    dir.write("Rara/S/S.cnv", "OBJECT=N\nN:TYPE=INTEGER\nN:VALUE=0\nOBJECT=P\nP:TYPE=PHONEEXT\n"
                              "OBJECT=S\nS:ONINIT={@WHILE(0,<,1,{N^INC();});}\n");
    start({{"STANDIN_CONTROL", "none"}, testsupport::patientWithOthers(false)});
    ASSERT_TRUE(waitFor([&] { return standIn() > 0; }, PATIENCE_MS)) << dir.read("output.txt");
    const Clock::time_point started = Clock::now();
    std::this_thread::sleep_until(started + std::chrono::milliseconds(3500));

    testsupport::KeptFromRunning kept({host->id()}, false);
    const Clock::time_point asked = Clock::now();
    ASSERT_EQ(kill(host->id(), SIGTERM), 0);
    ASSERT_TRUE(kept.sampleUntil([&] { return hasEnded(host->id()); }));
    const long long took = msSince(asked);
    EXPECT_EQ(host->wait(PATIENCE_MS), int(quarnel::EXIT_END_OVERDUE)) << dir.read("output.txt");
    // The stand-in was given up, and asked to end, within the bound.
    EXPECT_TRUE(waitFor([&] { return dir.read("stand-in.pid.log").find("TERM") != std::string::npos; }, PATIENCE_MS));
    EXPECT_GE(took, platform::EndSignals::GRACE_MS);
    EXPECT_LT(took - kept.ms(), platform::EndSignals::GRACE_MS + 1000)
        << took << " ms, " << kept.ms() << " ms of them kept from running";
}

// Whether the stand-in has been told to end (the signal waits for it, or it
// said it took it).
bool toldToEnd(pid_t standIn, const testsupport::TempDir& dir)
{
    return signalPending(standIn, SIGTERM) || dir.read("stand-in.pid.log").find("TERM") != std::string::npos;
}

// The second signal comes while the program waits for the stand-in to end.
TEST_F(PhoneTitleWithStandIn, ASecondSignalEndsTheProgramAtOnce)
{
    ASSERT_TRUE(startUntilTheLineIsFound()) << dir.read("output.txt");
    const pid_t baresip = standIn();
    ASSERT_GT(baresip, 0);
    ASSERT_EQ(kill(host->id(), SIGTERM), 0);
    ASSERT_TRUE(waitFor([&] { return toldToEnd(baresip, dir); }, PATIENCE_MS));
    ASSERT_EQ(kill(host->id(), SIGINT), 0);
    const int status = host->waitStatus(PATIENCE_MS);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
}

// The same signal a second after the first, while the program still waits
// for the stand-in, is a new request: it ends the program at once. The
// title's end is held at a gate until a second has passed since the
// program took the first, so that the program waits for the stand-in then.
TEST_F(PhoneTitleWithStandIn, TheSameSignalASecondLaterEndsTheProgramAtOnce)
{
    const testsupport::TitleGate hold(dir.file("Rara/S"), "hold");
    dir.write("Rara/S/S.cnv", "OBJECT=MODEM\nMODEM:TYPE=STRING\nMODEM:TOINI=TRUE\n" + hold.objects() +
                              "OBJECT=P\nP:TYPE=PHONEEXT\nP:ONMODEMFOUND={MODEM^SET(\"found\");" + hold.code() + "}\n");
    start();
    ASSERT_TRUE(hold.reached()) << dir.read("output.txt");
    const pid_t baresip = standIn();
    ASSERT_GT(baresip, 0);
    ASSERT_TRUE(sendAndWaitTaken(host->id(), SIGTERM));
    const Clock::time_point taken = Clock::now();
    std::this_thread::sleep_until(taken + std::chrono::milliseconds(platform::EndSignals::REPEAT_MS + 200));
    hold.open();
    ASSERT_TRUE(waitFor([&] { return toldToEnd(baresip, dir); }, PATIENCE_MS));
    ASSERT_EQ(kill(host->id(), SIGTERM), 0);
    const int status = host->waitStatus(PATIENCE_MS);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

// The program ends with its run: from then on, while it exits, the three
// signals are ignored (a repeat must not change the exit code). Read from
// the ended program before it is reaped.
TEST(HostSignalsTest, TheProgramIgnoresTheSignalsOnceItsRunIsOver)
{
    testsupport::TempDir dir;
    writeTitle(dir, {{"Rara/application.def", oneScene()}, {"Rara/S/S.cnv", "OBJECT=S\nS:ONINIT={GAME^EXIT();}\n"}});
    HostProcess program(dir.path(), "-path " + dir.path() + " -nogfx");
    ASSERT_TRUE(waitFor([&] { return hasEnded(program.id()); }, PATIENCE_MS))
        << dir.read("output.txt");
    std::istringstream status(testsupport::readFile("/proc/" + std::to_string(program.id()) + "/status"));
    unsigned long long ignored = 0;
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 7, "SigIgn:") == 0)
            ignored = std::stoull(line.substr(7), nullptr, 16);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        EXPECT_TRUE(ignored & (1ULL << (signal - 1))) << strsignal(signal);
    EXPECT_EQ(program.wait(PATIENCE_MS), 0) << dir.read("output.txt");
}

// A program that plays a title and goes on, as these tests do, has its own
// handlers of the three signals back once the run is over.
class HostSignalsInProcessTest : public testsupport::HostTitle {};

volatile sig_atomic_t heard = 0;

TEST_F(HostSignalsInProcessTest, TheProgramsOwnHandlersAreBackAfterARun)
{
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction mine = {}, before[3];
    mine.sa_handler = [](int number) { heard = number; };
    sigemptyset(&mine.sa_mask);
    for (int i = 0; i < 3; ++i)
        sigaction(signals[i], &mine, &before[i]);
    title({{"Rara/application.def", oneScene()}, {"Rara/S/S.cnv", "OBJECT=S\nS:ONINIT={GAME^EXIT();}\n"}});
    std::string message;
    EXPECT_EQ(run(("-path " + tmp.path() + " -nogfx").c_str(), &message), 0) << message;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(strsignal(signals[i]));
        struct sigaction now = {};
        sigaction(signals[i], nullptr, &now);
        // Raised only to the handler of the test's own: another might end
        // the test program.
        EXPECT_EQ(now.sa_handler, mine.sa_handler);
        if (now.sa_handler == mine.sa_handler) {
            heard = 0;
            raise(signals[i]);
            EXPECT_EQ(heard, signals[i]);
        }
        sigaction(signals[i], &before[i], nullptr);
    }
}

// A program a test starts has every signal at its default and none
// blocked, however the tests were started (nohup, a shell's trap), so that
// the tests of signals see the same whatever started them.
TEST(ChildProgramTest, ChildrenStartWithDefaultSignals)
{
    struct sigaction ignore = {}, before;
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGHUP, &ignore, &before);
    sigset_t blocked, kept;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, &kept);

    testsupport::TempDir dir;
    const std::string command = "grep -E '^Sig(Blk|Ign)' /proc/self/status";
    {
        testsupport::ChildProgram child("/bin/sh", {"-c", command}, dir.path(), dir.file("output.txt"));
        EXPECT_EQ(child.wait(), 0);
    }
    std::string throughShell;
    EXPECT_EQ(testsupport::shell(command, &throughShell), 0);
    pthread_sigmask(SIG_SETMASK, &kept, nullptr);
    sigaction(SIGHUP, &before, nullptr);

    const std::string none = "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n";
    EXPECT_EQ(dir.read("output.txt"), none);
    EXPECT_EQ(throughShell, none);
}

} // namespace
