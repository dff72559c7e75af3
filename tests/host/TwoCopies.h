#pragma once
// Two copies of one title played headless at once from one folder, as a
// network server and its client: the set-up of a title that two players
// play on one machine. Talking to a peer puts each on the real clock, a
// frame every 16 ms, so that the two play side by side, frame for frame,
// rather than one racing through its frames before the other has begun.
#include "net/NetTitle.h"
#include "support/ChildProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace twocopies {

// The objects of scene S that pair the copies. At its start a copy runs
// `prepare`, then tries to connect: the first finds no server, starts one
// and leaves "server.up" in the scene's folder; the second connects. From
// then on, once both are there (the server from its client's joining),
// each runs `round` every frame, `rounds` times, and ends. ROLE holds
// "server" or "client". Behaviour code loses its blanks when it is read,
// so the texts have none.
//
// The network objects come first in the scene's snapshot, which shifts the
// places its trailer gives the state of the objects that keep one there
// (a STRUCT, a DATABASE or a CANVAS among them): such objects belong in a
// definition file that `prepare` loads (CNVLOADER^LOAD).
inline std::string pairedScene(const std::string& prepare, const std::string& round, int rounds)
{
    return "OBJECT=ROLE\nROLE:TYPE=STRING\nROLE:VALUE=none\n"
           "OBJECT=LINKED\nLINKED:TYPE=BOOL\nLINKED:VALUE=FALSE\n"
           "OBJECT=UP\nUP:TYPE=ARRAY\n"
           "OBJECT=ROUNDS\nROUNDS:TYPE=INTEGER\nROUNDS:VALUE=0\n"
           "OBJECT=ROUND\nROUND:TYPE=BEHAVIOUR\nROUND:CODE={" +
           round + "ROUNDS^INC();@IF(ROUNDS,\"_\"," + std::to_string(rounds) +
           ",{GAME^EXIT();},\"\");}\n"
           "OBJECT=EACHFRAME\nEACHFRAME:TYPE=TIMER\nEACHFRAME:ELAPSE=1\nEACHFRAME:ENABLED=FALSE\n"
           "EACHFRAME:ONTICK=ROUND\n"
           "OBJECT=JOINED\nJOINED:TYPE=BEHAVIOUR\nJOINED:CODE={EACHFRAME^ENABLE();}\n"
           "OBJECT=GO\nGO:TYPE=BEHAVIOUR\nGO:CODE={" +
           prepare +
           "NETCLIENT^CONNECT(\"127.0.0.1\");LINKED^SET(NETCLIENT^ISCONNECTED());"
           "@IF(LINKED,\"_\",TRUE,{ROLE^SET(\"client\");EACHFRAME^ENABLE();},"
           "{ROLE^SET(\"server\");NETSERVER^START();UP^SAVE(\"server.up\");});}\n"
           "OBJECT=S\nS:ONINIT=GO\n";
}

// The two copies of the title in `folder`, whose scene S holds
// pairedScene(); each one's output goes to a file of its own.
struct Pair {
    std::unique_ptr<testsupport::ChildProgram> server, client;
    std::string serverOutput, clientOutput;
};

// Writes the title's snapshot with its network objects, which come into a
// scene only from there.
inline void addNetworkObjects(const std::string& folder)
{
    nettest::addNetworkObject(folder, MC_NETCLIENT, "NETCLIENT", {});
    nettest::addNetworkObject(folder, MC_NETSERVER, "NETSERVER", {{"ONNEWPLAYER", "JOINED"}});
}

// Starts the server and, once it listens, the client; the outputs go to
// "server.txt" and "client.txt" in `outputs`.
inline void start(const std::string& folder, const std::string& outputs, Pair* pair)
{
    const int port = testsupport::freePort();
    ASSERT_GT(port, 0);
    const std::vector<std::string> arguments{"-nogfx", "-bind", "127.0.0.1", "-port", std::to_string(port)};
    pair->serverOutput = outputs + "/server.txt";
    pair->clientOutput = outputs + "/client.txt";
    pair->server = std::make_unique<testsupport::ChildProgram>(QUARNEL_HOST_PROGRAM, arguments, folder,
                                                               pair->serverOutput);
    ASSERT_TRUE(nettest::waitFor([&] { return access((folder + "/Rara/S/server.up").c_str(), F_OK) == 0; },
                                 testsupport::PATIENCE_MS))
        << testsupport::readFile(pair->serverOutput);
    pair->client = std::make_unique<testsupport::ChildProgram>(QUARNEL_HOST_PROGRAM, arguments, folder,
                                                               pair->clientOutput);
}

} // namespace twocopies
