/*
 * Accepts player connections on a listening socket and hands each one to the peer's socket loop,
 * with a CNetPlayerInfo record as its sink. Until a connection's first HELLO is let in by greet,
 * its messages are dropped, and the loop closes it once the hello timeout passes. Received
 * messages are stamped with the player's name and then either queued or dispatched at once. The
 * player list is guarded by playersLock and caps open connections, connections yet to say hello,
 * and greeted players. A lost connection is queued as a connectionLost message, and
 * onConnectionLost later removes its record and retires it together with its socket.
 */
#include "net/NetworkServer.h"

#include "net/NetMessage.h"
#include "platform/Debug.h"

#include <vector>

namespace {
std::atomic<CNetworkServer*> instance{nullptr};
} // namespace

CNetPlayerInfo::CNetPlayerInfo(CNetworkServer* s, CXSocket* socket, const CXString& address)
    : server(s), handle(socket), name(address), ip(address), greeted(false), dismissed(false),
      accepted(CSocketLoop::Clock::now())
{
}

// The record owns its socket, so deleting the record also deletes the socket; a record that
// loop.add refused takes its socket with it.
CNetPlayerInfo::~CNetPlayerInfo() { delete handle; }

CXString CNetPlayerInfo::getName() const
{
    std::lock_guard<std::mutex> lock(nameLock);
    return name;
}

void CNetPlayerInfo::setName(const CXString& n)
{
    std::lock_guard<std::mutex> lock(nameLock);
    name = n;
}

void CNetPlayerInfo::stopReceiving() { handle->close(); }

// Once greeted, every message passes. Before that, only a HELLO that greet accepts passes, and
// greet is what sets greeted. Any other message is deleted here and false is returned, so the
// caller must not touch it again.
bool CNetPlayerInfo::admit(CNetMessage* message)
{
    if (greeted)
        return true;
    if (message->getType() != CNetMessage::HELLO || !server->greet(this)) {
        delete message;
        return false;
    }
    return true;
}

// The record stays in the list, and dismissed makes greet refuse it; only its socket is closed
// here.
void CNetPlayerInfo::dismiss(const char* why)
{
    dismissed = true;
    platform::OutputDebugString((CXString("Network: a connection from ") + ip + " " + why + "; it is closed").c_str());
    handle->close();
}

// On receipt each message is dispatched (its hello may rename the player)
// before the next is stamped.
void CNetPlayerInfo::onFrames(CXSocket*, std::vector<CNetMessage*>* frames)
{
    // Immediate mode reads the name afresh for each message, so a hello that renames the player is
    // seen by the messages after it. frames is cleared because each message was either deleted by
    // admit or handed on.
    if (!server->isQueneActive()) {
        for (CNetMessage* m : *frames)
            if (admit(m)) {
                m->setSender(getName());
                server->addMessage(m);
                server->tick();
            }
        frames->clear();
        return;
    }
    // Queued mode moves the admitted messages to the front in order and cuts off the rest. For
    // example, frames A, B, C with only B refused become A, C.
    const CXString name = getName();
    size_t kept = 0;
    for (CNetMessage* m : *frames)
        if (admit(m)) {
            m->setSender(name);
            (*frames)[kept++] = m;
        }
    frames->resize(kept);
    server->addMessages(frames);
}

void CNetPlayerInfo::onEnded(CXSocket*)
{
    // The note names the record's own socket. After stop or removePlayer, findByHandle no longer
    // finds that socket, so the note leads to nothing.
    server->addMessage(CNetMessage::connectionLost(handle));
    if (!server->isQueneActive())
        server->tick();
}

// The loop calls this on each pass. It returns false once greeted; otherwise it returns true when
// getHelloTimeout ms have passed since accepted. For example, with 5000 ms, a silent connection
// accepted 5001 ms ago is overdue.
bool CNetPlayerInfo::isOverdue(CSocketLoop::Clock::time_point now)
{
    if (greeted || now - accepted < std::chrono::milliseconds(server->getHelloTimeout()))
        return false;
    platform::OutputDebugString(
        (CXString("Network: a connection from ") + ip + " sent no hello in time; it is closed").c_str());
    return true;
}

// The server always takes the instance slot; the destructor clears the slot only if it still
// points here.
CNetworkServer::CNetworkServer(CWindow* w, bool immediate, int networkPassMs)
    : CNetworkPeer(w, immediate, networkPassMs), players(new CXVector(101, 0.75f)), started(false),
      helloTimeoutMs(HELLO_TIMEOUT_MS)
{
    instance = this;
}

CNetworkServer::~CNetworkServer()
{
    stop(true);
    flushRetired();
    delete players;
    CNetworkServer* self = this;
    instance.compare_exchange_strong(self, nullptr);
}

CNetworkServer* CNetworkServer::getInstance() { return instance; }

bool CNetworkServer::start(int port, const CXString& bindAddress)
{
    // started and handle are set before the listener starts, because onConnected refuses sockets
    // while started is false. On failure the problem text is kept in startProblem and everything
    // else is undone.
    if (started)
        return true;
    CXSocket* listener = new CXSocket(window);
    handle = listener;
    started = true;
    startProblem = CXString();
    if (!listener->start(port, platform::maxBacklog(), this, bindAddress)) {
        startProblem = listener->getStartProblem();
        started = false;
        handle = nullptr;
        delete listener;
        return false;
    }
    return true;
}

// The accept thread ends before the player list is touched, so that no
// player joins a server that is going.
void CNetworkServer::stop(bool notify)
{
    if (!started)
        return;
    handle->stop();
    started = false;
    std::vector<CNetPlayerInfo*> dropped;
    {
        // Records are taken out of the list under the lock, but they are sent to and closed
        // outside it.
        std::lock_guard<std::mutex> lock(playersLock);
        for (int i = 0; i < players->getSize(); ++i)
            dropped.push_back(static_cast<CNetPlayerInfo*>(players->at(i)));
        players->removeAll();
    }
    if (notify) {
        for (CNetPlayerInfo* player : dropped)
            player->getHandle()->send(new CNetMessage(player->getHandle(), CNetMessage::DISCONNECT));
        // One shared deadline bounds the whole wait to NOTICE_WAIT_MS in total, not NOTICE_WAIT_MS
        // for each player.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(NOTICE_WAIT_MS);
        for (CNetPlayerInfo* player : dropped)
            player->getHandle()->waitSent(deadline);
    }
    for (CNetPlayerInfo* player : dropped) {
        player->stopReceiving();
        retire(player, player->getHandle());
    }
    loop.stop();
    CXSocket* listener = handle;
    handle = nullptr;
    delete listener;
    if (dispatchOnReceipt)
        flushRetired();
}

// The list is in the order of connection: the first waiting record is the
// one that has waited longest.
void CNetworkServer::onConnected(CXSocket* socket, const CXString& ip)
{
    std::lock_guard<std::mutex> lock(playersLock);
    // After stop, or at MAX_CONNECTIONS, the new socket is deleted and no record is made for it.
    if (!started || players->getSize() >= MAX_CONNECTIONS) {
        delete socket;
        return;
    }
    // Counts the records still waiting and keeps the first of them. When MAX_WAITING already wait,
    // that oldest one is dismissed; for example, with a limit of 4 and four waiting, the fifth
    // arrival closes the first.
    CNetPlayerInfo* oldest = nullptr;
    int waiting = 0;
    for (int i = 0; i < players->getSize(); ++i) {
        CNetPlayerInfo* player = static_cast<CNetPlayerInfo*>(players->at(i));
        if (player->isWaiting() && waiting++ == 0)
            oldest = player;
    }
    if (waiting >= MAX_WAITING)
        oldest->dismiss("made way for a newer one before it said hello");
    CNetPlayerInfo* player = new CNetPlayerInfo(this, socket, ip);
    players->add(player);
    // A connection that nothing would read is closed at once.
    if (!loop.add(socket, player)) {
        // The record was never served, so it is unlisted and deleted, and its socket goes with it.
        players->remove(player);
        delete player;
    }
}

// Under the player lock, so that a connection is never let in and made way
// for at once.
bool CNetworkServer::greet(CNetPlayerInfo* player)
{
    std::lock_guard<std::mutex> lock(playersLock);
    // A record that was dismissed or already removed is refused. Greeted records are counted
    // afresh on each hello, and at MAX_PLAYERS the newcomer is dismissed.
    if (player->dismissed || !players->contains(player))
        return false;
    int greeted = 0;
    for (int i = 0; i < players->getSize(); ++i)
        greeted += static_cast<CNetPlayerInfo*>(players->at(i))->greeted;
    if (greeted >= MAX_PLAYERS) {
        player->dismiss("said hello to a server with its most players");
        return false;
    }
    player->greeted = true;
    return true;
}

void CNetworkServer::newPlayer(CNetPlayerInfo* player)
{
    tellListeners([player](CNetListener* l) { l->onNewPlayer(player); });
}

void CNetworkServer::removePlayer(CNetPlayerInfo* player)
{
    {
        std::lock_guard<std::mutex> lock(playersLock);
        // A null record, or one no longer listed, is ignored, so a second removal does nothing.
        // Listeners are told only after the lock is released.
        if (!player || !players->contains(player))
            return;
        players->remove(player);
    }
    tellListeners([player](CNetListener* l) { l->onDestroyPlayer(player); });
    player->stopReceiving();
    retire(player, player->getHandle());
}

CNetPlayerInfo* CNetworkServer::find(const CXString& name)
{
    std::lock_guard<std::mutex> lock(playersLock);
    // When names repeat, the first record in connection order wins.
    for (int i = 0; i < players->getSize(); ++i) {
        CNetPlayerInfo* player = static_cast<CNetPlayerInfo*>(players->at(i));
        if (player->getName() == name)
            return player;
    }
    return nullptr;
}

CNetPlayerInfo* CNetworkServer::findByHandle(CXSocket* socket)
{
    std::lock_guard<std::mutex> lock(playersLock);
    for (int i = 0; socket && i < players->getSize(); ++i) {
        CNetPlayerInfo* player = static_cast<CNetPlayerInfo*>(players->at(i));
        if (player->getHandle() == socket)
            return player;
    }
    return nullptr;
}

bool CNetworkServer::send(const CXString& name, CNetMessage* message)
{
    // Takes ownership of message: it is deleted when no player has that name.
    CNetPlayerInfo* player = find(name);
    if (!player) {
        delete message;
        return false;
    }
    return player->getHandle()->send(message);
}

int CNetworkServer::getPlayersNo()
{
    std::lock_guard<std::mutex> lock(playersLock);
    return players->getSize();
}

CNetPlayerInfo* CNetworkServer::getPlayer(int index)
{
    std::lock_guard<std::mutex> lock(playersLock);
    // An index out of range gives nullptr.
    return index >= 0 && index < players->getSize() ? static_cast<CNetPlayerInfo*>(players->at(index)) : nullptr;
}

CXVector* CNetworkServer::getClients()
{
    std::lock_guard<std::mutex> lock(playersLock);
    return static_cast<CXVector*>(players->clone());
}

// Returns -1 while the server is not started.
int CNetworkServer::getPort() { return started && handle ? handle->getPort() : -1; }

// A connection that never said hello was never announced: it goes without
// a word to the listeners.
void CNetworkServer::onConnectionLost(CXSocket* socket)
{
    CNetPlayerInfo* player = findByHandle(socket);
    // A socket that is no longer listed gives a null player, and removePlayer then returns at
    // once.
    if (!player || player->hasGreeted()) {
        removePlayer(player);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(playersLock);
        players->remove(player);
    }
    retire(player, socket);
}
