// The program where the system gives no thread, as at the process limit
// (`ulimit -u`; the preloaded NoThreads.c refuses them, which binds the
// tests' root user too): the start, which cannot go on without its watch
// over the signals that end it, says so in one line and ends with 1, never
// by the C++ runtime's abort; an action that a thread of its own serves (a
// CONNECT, a START, the lookup of a name, a movie, the timers of a scene's
// music, a print in a window)
// fails as it fails for any other reason, says once what could not be
// started and why, and the title goes on with its next statement.
#include "media/MediaSupport.h"
#include "net/NetTitle.h"
#include "platform/ffmpeg/DecodedVideo.h"
#include "script/Object.h"
#include "support/ChildProgram.h"
#include "support/TestSupport.h"
#include "support/VideoWriter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>
#ifdef QUARNEL_TEST_X11
// After GoogleTest, whose names Xlib's macros would change.
#include "HostInWindow.h"
#endif

namespace {

using nettest::iniValue;

const std::string REFUSED = "(Resource temporarily unavailable)";

std::string kept(const std::string& name, const std::string& type, const std::string& value)
{
    return "OBJECT=" + name + "\n" + name + ":TYPE=" + type + "\n" + name + ":VALUE=" + value + "\n" + name +
           ":TOINI=TRUE\n";
}

std::string behaviour(const std::string& name, const std::string& code)
{
    return "OBJECT=" + name + "\n" + name + ":TYPE=BEHAVIOUR\n" + name + ":CODE={" + code + "}\n";
}

// The variables that refuse the threads a function named with `refused`
// starts (every thread for ""), counting them in dir; the checked build's
// options are those of this process and `asan`.
std::vector<std::pair<std::string, std::string>> refusing(const testsupport::TempDir& dir, const std::string& refused,
                                                          const std::string& asan = "")
{
    const char* options = std::getenv("ASAN_OPTIONS");
    return {{"LD_PRELOAD", QUARNEL_NO_THREADS},
            // The checked build's runtime then comes after the preloaded library.
            {"ASAN_OPTIONS", std::string(options ? options : "") + ":verify_asan_link_order=0" + asan},
            {"QUARNEL_TEST_NO_THREADS", refused},
            {"QUARNEL_TEST_REFUSALS_TOLD", dir.file("refusals")}};
}

// The title in dir played with those threads refused, and the variables
// given; its wait status.
int playRefusing(const testsupport::TempDir& dir, const std::string& refused, const std::string& switches = "",
                 const std::vector<std::pair<std::string, std::string>>& more = {})
{
    std::vector<std::pair<std::string, std::string>> variables = refusing(dir, refused);
    variables.insert(variables.end(), more.begin(), more.end());
    testsupport::ChildEnvironment environment(variables);
    nettest::HostProcess host(dir.path(), "-path " + dir.path() + " -nogfx " + switches);
    return host.waitStatus();
}

bool exitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

TEST(ThreadLimitTest, AStartWithoutThreadsSaysSoInOneLineAndEndsWithOne)
{
    testsupport::TempDir dir;
    testsupport::writeTitle(dir, {{"Rara/application.def", testsupport::oneScene()},
                                  {"Rara/S/S.cnv", behaviour("GO", "GAME^EXIT();") + "OBJECT=S\nS:ONINIT=GO\n"}});
    const int status = playRefusing(dir, "");
    EXPECT_TRUE(exitedWith(status, 1)) << "wait status " << status << ": " << dir.read("output.txt");
    EXPECT_EQ(dir.read("output.txt"),
              "Quarnel: the watch over the signals that end the program could not be started " + REFUSED + "\n");
    EXPECT_FALSE(dir.read("refusals").empty());
}

// Each action's thread refused, the title records what it saw and the
// statement after it, and ends.
TEST(ThreadLimitTest, AnActionWhoseThreadCannotStartFailsAndTheTitleGoesOn)
{
    // A server that a client's connection reaches: only its thread fails.
    platform::SocketHandle listener = platform::openTcpSocket();
    ASSERT_TRUE(platform::bindSocket(listener, 0x7F000001, 0));
    ASSERT_TRUE(platform::listenSocket(listener, 4));
    const std::string port = std::to_string(platform::localPort(listener));
    const int freePort = testsupport::freePort();
    ASSERT_GT(freePort, 0);
    const std::string free = std::to_string(freePort);
    struct Case {
        const char* what;
        const char* refused; // a part of the name of the function that starts the thread
        std::string code;    // run when the scene begins, before AFTER^SET(1);GAME^EXIT();
        int networkObject;   // MC_NETCLIENT, MC_NETSERVER or 0
        std::string switches;
        std::string told;
        const char* result;   // what RESULT holds at the end
        const char* music = ""; // the scene's MUSIC
    };
    const std::vector<Case> cases = {
        {"a CONNECT", "CSocketLoop", "NETCLIENT^CONNECT(\"127.0.0.1\");RESULT^SET(NETCLIENT^ISCONNECTED());",
         MC_NETCLIENT, "-port " + port,
         "Quarnel: the thread of a network connection could not be started " + REFUSED + "\n", "FALSE"},
        {"a CONNECT to a name", "lookUpName",
         "NETCLIENT^CONNECT(\"players.quarnel.test\");RESULT^SET(NETCLIENT^ISCONNECTED());", MC_NETCLIENT,
         "-port " + port, "Quarnel: the lookup of a host's name could not be started " + REFUSED + "\n", "FALSE"},
        {"a START", "CXSocket5start", "NETSERVER^START();RESULT^SET(NETSERVER^ISSTARTED());", MC_NETSERVER,
         "-bind 127.0.0.1 -port " + free,
         "Quarnel: NETSERVER cannot listen on port " + free +
             " of 127.0.0.1: the thread that takes its connections could not be started " + REFUSED +
             "; no player can join, and ISSTARTED answers FALSE\n",
         "FALSE"},
        {"a movie's PLAY", "CMoviePlayer",
         "M^LOAD(\"movie.avi\");M^PLAY();RESULT^SET(M^ISPLAYING());", 0, "",
         "Quarnel: the thread of a movie could not be started " + REFUSED + "\n", "FALSE"},
        // Music not refilled would repeat its first moments: it does not play.
        {"a scene's music", "PeriodicTimers", "", 0, "",
         "Quarnel: the thread of the timers could not be started " + REFUSED + "\n", "none", "tune.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool movie = !c.networkObject && !*c.music;
        if (movie && !platform::videoDecoding()) {
            std::printf("no movie's PLAY: built without FFmpeg\n");
            continue;
        }
        testsupport::TempDir dir;
        testsupport::writeTitle(
            dir, {{"Rara/application.def", testsupport::oneScene() + (*c.music ? "S:MUSIC=" + std::string(c.music) + "\n" : "")},
                  {"Rara/S/S.cnv", kept("RESULT", "STRING", "none") + kept("AFTER", "INTEGER", "0") +
                                       kept("LOG", "STRING", ".") +
                                       "OBJECT=M\nM:TYPE=MOVIE\nM:ONSTARTED={LOG^ADD(\"s\");}\n"
                                       "M:ONFINISHED={LOG^ADD(\"f\");}\n" +
                                       behaviour("GO", c.code + "AFTER^SET(1);GAME^EXIT();") +
                                       "OBJECT=S\nS:ONINIT=GO\n"}});
        if (c.networkObject)
            nettest::addNetworkObject(dir.path(), c.networkObject, c.networkObject == MC_NETCLIENT ? "NETCLIENT" : "NETSERVER",
                                      {});
        else if (movie)
            ASSERT_TRUE(testsupport::writeTestVideo(dir.file("Rara/S/movie.avi"),
                                                    testsupport::TestVideo{64, 48, 25, {0xFF0000, 0x00FF00}}));
        else
            dir.write(c.music, mediatest::pcmWav(mediatest::ramp(22050)));
        const int status = playRefusing(dir, c.refused, c.switches);
        EXPECT_TRUE(exitedWith(status, 0)) << "wait status " << status << ": " << dir.read("output.txt");
        EXPECT_EQ(dir.read("output.txt"), c.told);
        const std::string settings = dir.file("Quarnel.ini");
        EXPECT_EQ(iniValue(settings, "S", "RESULT"), c.result);
        EXPECT_EQ(iniValue(settings, "S", "AFTER"), "1");
        // A movie that cannot run reports its end, as one without a file does.
        EXPECT_EQ(iniValue(settings, "S", "LOG"), movie ? ".f" : ".");
    }
    platform::closeSocket(listener);
}

// A server title whose players' thread is refused: a player's connection
// is closed at once, as one past the most players is, and no player
// joins; the server goes on listening until its end.
TEST(ThreadLimitTest, AServerWithoutAThreadForItsPlayersClosesTheirConnections)
{
    const int freePort = testsupport::freePort();
    ASSERT_GT(freePort, 0);
    testsupport::TempDir dir;
    testsupport::writeTitle(dir, {{"Rara/application.def", testsupport::oneScene()},
                                  {"Rara/S/S.cnv", kept("STARTED", "BOOL", "FALSE") + kept("NEWS", "INTEGER", "0") +
                                                       behaviour("GO", "NETSERVER^START();STARTED^SET(NETSERVER^ISSTARTED());") +
                                                       behaviour("NEWP", "NEWS^INC();") + "OBJECT=S\nS:ONINIT=GO\n"}});
    nettest::addNetworkObject(dir.path(), MC_NETSERVER, "NETSERVER", {{"ONNEWPLAYER", "NEWP"}});
    testsupport::ChildEnvironment environment(refusing(dir, "CSocketLoop"));
    nettest::HostProcess server(dir.path(), "-path " + dir.path() + " -nogfx -bind 127.0.0.1 -port " + std::to_string(freePort));
    ASSERT_TRUE(nettest::waitFor([&] { return iniValue(dir.file("Quarnel.ini"), "S", "STARTED") == "TRUE"; },
                                 testsupport::PATIENCE_MS))
        << dir.read("output.txt");
    platform::SocketHandle player = platform::openTcpSocket();
    ASSERT_TRUE(platform::connectSocket(player, 0x7F000001, freePort, testsupport::PATIENCE_MS));
    ASSERT_TRUE(platform::waitReadable(player, testsupport::PATIENCE_MS));
    char byte;
    EXPECT_LE(platform::receiveSome(player, &byte, 1), 0);
    platform::closeSocket(player);
    ::kill(server.id(), SIGTERM);
    const int status = server.waitStatus();
    EXPECT_TRUE(exitedWith(status, 0)) << "wait status " << status << ": " << dir.read("output.txt");
    EXPECT_EQ(dir.read("output.txt"), "Quarnel: the thread of a network connection could not be started " + REFUSED + "\n");
    EXPECT_EQ(iniValue(dir.file("Quarnel.ini"), "S", "NEWS"), "0");
    EXPECT_EQ(dir.read("refusals"), "x");
}

// A phone whose threads are refused, those its line starts (the scripted
// service's timers, as the line opens, and the line's own): the line is
// there but tells nothing (the phone does not look at the results); the
// title goes on.
TEST(ThreadLimitTest, APhoneLineWhoseThreadCannotStartIsToldAndTheTitleGoesOn)
{
    testsupport::TempDir dir;
    testsupport::writeTitle(dir, {{"Rara/application.def", testsupport::oneScene() + "S:DLLS=Phone.dll\n"},
                                  {"Rara/S/S.cnv", kept("MODEM", "STRING", "none") +
                                                       "OBJECT=P\nP:TYPE=PHONEEXT\n"
                                                       "P:ONMODEMFOUND={MODEM^SET(\"found\");GAME^EXIT();}\n"},
                                  {"call.txt", "line Title line\n"}});
    const int status = playRefusing(dir, "Phone.so", "", {{"QUARNEL_PHONE", "script:" + dir.file("call.txt")}});
    EXPECT_TRUE(exitedWith(status, 0)) << "wait status " << status << ": " << dir.read("output.txt");
    EXPECT_EQ(dir.read("output.txt"), "Quarnel: the thread of the timers could not be started " + REFUSED +
                                          "\nQuarnel: the thread of a telephone line could not be started " + REFUSED +
                                          "\n");
    EXPECT_EQ(iniValue(dir.file("Quarnel.ini"), "S", "MODEM"), "found");
}

#ifdef QUARNEL_TEST_X11
using ThreadLimitInWindowTest = testsupport::HostInWindow;

// In a window a print goes to a spooler's thread: refused, the document is
// not printed (nor left as a PDF), as one past the spooler's bound is not;
// the second is refused too, and told no more.
TEST_F(ThreadLimitInWindowTest, APrintWhoseThreadCannotStartIsNotPrintedAndTheTitleGoesOn)
{
    tmp.write("Quarnel.ini", "[MAIN]\r\nTITLE=Quarnel thread test\r\n");
    testsupport::writeTitle(tmp, {{"Rara/application.def", testsupport::oneScene()},
                                  {"Rara/S/S.cnv", kept("P", "INTEGER", "0") +
                                                       "OBJECT=T\nT:TYPE=TIMER\nT:ELAPSE=20\nT:TICKS=2\nT:ENABLED=TRUE\n"
                                                       "T:ONTICK={GAME^PRINT();P^ADD(1);@IF(\"P'2\",{GAME^EXIT();},\"\");}\n"}});
    // The window system's libraries keep memory to the end (HostInWindow).
    start(tmp.path(), {"-window"}, refusing(tmp, "PrintSpooler", ":detect_leaks=0"));
    EXPECT_EQ(waitForExit(), 0) << tmp.read("err.txt");
    EXPECT_EQ(tmp.read("err.txt"), "Quarnel: the thread that prints could not be started " + REFUSED + "\n");
    EXPECT_EQ(iniValue(tmp.file("Quarnel.ini"), "S", "P"), "2");
    EXPECT_EQ(tmp.read("refusals"), "xx");
    for (const std::string& name : testsupport::namesIn(tmp.path()))
        EXPECT_EQ(name.find(".pdf"), std::string::npos) << name;
}
#endif

} // namespace
