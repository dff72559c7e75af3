/*
 * Serves a set of sockets from one background thread. Each pass copies the open entries under the
 * lock and polls them, together with a wakeup handle, for at most passMs. It then reads, writes
 * and checks time limits under the lock, and only afterwards calls each sink's onFrames and
 * onEnded without it. serving holds the generation that may run: stop sets it to zero, and a
 * thread whose generation no longer matches returns at its next check. passes counts passes still
 * delivering, and remove waits on it, so that a removed sink is not called after remove returns.
 */
#include "net/SocketLoop.h"

#include "net/XSocket.h"
#include "platform/Thread.h"

#include <algorithm>

namespace {
// The loop whose thread this is, if any.
thread_local const CSocketLoop* currentLoop = nullptr;
} // namespace

CSocketLoop::CSocketLoop(int pass)
    : serving(0), generations(0), threadGeneration(0), passes(0), nextSerial(0), passMs(pass)
{
    wakeup = platform::openWakeup();
}

CSocketLoop::~CSocketLoop()
{
    stop();
    if (thread.joinable())
        thread.join();
    // Sockets still registered are told that nothing serves them any more.
    for (const Entry& e : entries)
        e.socket->servedBy(nullptr);
    platform::closeSocket(wakeup);
}

bool CSocketLoop::add(CXSocket* socket, Sink* sink)
{
    if (!socket || !sink)
        return false;
    std::thread ended;
    {
        std::lock_guard<std::mutex> l(lock);
        entries.push_back(Entry{socket, sink, ++nextSerial, false});
        socket->servedBy(this);
        // On the loop's own thread there is no joining, since the thread would wait for itself.
        if (currentLoop == this) {
            // Told to end by what it delivers, and given work again.
            serving = threadGeneration;
            return true;
        }
        // A thread still serving its generation only needs waking, so that the new entry is
        // polled. A stopped thread is taken and joined outside the lock, because its last pass
        // takes the lock.
        if (thread.joinable() && serving == threadGeneration) {
            platform::signalWakeup(wakeup);
            return true;
        }
        if (thread.joinable())
            ended = std::move(thread);
    }
    if (ended.joinable())
        ended.join();
    std::lock_guard<std::mutex> l(lock);
    // Another add may have started a thread during the join.
    if (thread.joinable())
        return true;
    // Each new thread runs under a fresh number, which is held by both serving and
    // threadGeneration.
    serving = threadGeneration = ++generations;
    const unsigned generation = threadGeneration;
    if (platform::startThread(&thread, "the thread of a network connection", [this, generation] { run(generation); }))
        return true;
    // Nothing serves the connection: the loop lets go of it.
    serving = 0;
    forget(socket);
    return false;
}

void CSocketLoop::forget(CXSocket* socket)
{
    // Callers hold lock; every entry for the socket is erased.
    entries.erase(std::remove_if(entries.begin(), entries.end(), [socket](const Entry& e) { return e.socket == socket; }),
                  entries.end());
    socket->servedBy(nullptr);
}

void CSocketLoop::remove(CXSocket* socket)
{
    std::unique_lock<std::mutex> l(lock);
    forget(socket);
    // The wait is skipped on the loop's own thread, because its own pass is counted in passes and
    // would never end.
    if (currentLoop != this)
        passDone.wait(l, [this] { return passes == 0; });
}

void CSocketLoop::stop()
{
    std::thread ending;
    {
        std::lock_guard<std::mutex> l(lock);
        serving = 0;
        platform::signalWakeup(wakeup);
        // From the loop's own thread, or with no thread running, stop only clears serving and
        // signals the wakeup. Otherwise the thread is joined outside the lock, because its pass
        // takes the lock.
        if (currentLoop == this || !thread.joinable())
            return;
        ending = std::move(thread);
    }
    ending.join();
}

void CSocketLoop::wake() { platform::signalWakeup(wakeup); }

void CSocketLoop::run(unsigned generation)
{
    currentLoop = this;
    std::vector<platform::PollItem> items;
    std::vector<uint64_t> polled;
    std::vector<Delivery> deliveries;
    for (;;) {
        items.clear();
        polled.clear();
        {
            std::lock_guard<std::mutex> l(lock);
            if (serving != generation)
                return;
            for (const Entry& e : entries) {
                // Ended entries are never polled again.
                if (e.ended)
                    continue;
                platform::PollItem item = {e.socket->getHandle(), e.socket->readWanted(), e.socket->hasQueued(),
                                           false, false, false};
                items.push_back(item);
                polled.push_back(e.serial);
            }
        }
        // The wakeup goes last, so once it is popped, items lines up index for index with polled.
        platform::PollItem wake = {wakeup, true, false, false, false, false};
        items.push_back(wake);
        platform::pollSockets(items.data(), int(items.size()), passMs);
        if (items.back().readable)
            platform::clearWakeup(wakeup);
        items.pop_back();

        deliveries.clear();
        {
            std::lock_guard<std::mutex> l(lock);
            // serving is checked again because stop may have come during poll; in that case
            // nothing polled is served.
            if (serving != generation)
                return;
            // passes is raised under the same lock as serve, so remove waits until these
            // deliveries are made.
            ++passes;
            serve(items, polled, &deliveries);
        }
        // Sinks are called without the lock, so they may call add, remove or stop.
        for (Delivery& d : deliveries) {
            if (!d.frames.empty())
                d.sink->onFrames(d.socket, &d.frames);
            if (d.ended)
                d.sink->onEnded(d.socket);
        }
        {
            std::lock_guard<std::mutex> l(lock);
            --passes;
        }
        passDone.notify_all();
    }
}

// Entries added while poll waited were not polled: they are served from the
// next pass, but their time limits are looked at now. Entries keep the
// order they were added in, so their serials rise, as the polled ones do.
void CSocketLoop::serve(const std::vector<platform::PollItem>& items, const std::vector<uint64_t>& polled,
                        std::vector<Delivery>* deliveries)
{
    const Clock::time_point now = Clock::now();
    size_t next = 0;
    for (Entry& e : entries) {
        // Entries are matched to polled items by serial. For example, entries 3 and 8 with polled
        // 3 and 5 (5 removed meanwhile): 3 matches items[0], while for 8 next runs past the end,
        // so 8 gets only the time checks.
        while (next < polled.size() && polled[next] < e.serial)
            ++next;
        if (e.ended)
            continue;
        CXSocket* s = e.socket;
        Delivery d = {e.sink, s, {}, false};
        if (next < polled.size() && polled[next] == e.serial) {
            const platform::PollItem& item = items[next];
            // Queued data is written when the socket is writable, or when it was waiting to write
            // and polling reported a failure.
            if (item.writable || (item.write && item.failed))
                s->writeQueued();
            if (item.read && (item.readable || item.failed))
                s->readAvailable(&d.frames, e.sink->nameLength());
            else if (item.failed)
                // Hung up while not read: nothing more can come.
                s->close();
        }
        // A stalled socket is failed, and the socket of an overdue sink is closed.
        if (s->isOpen() && s->isStalled(now))
            s->fail("a peer has taken nothing sent to it for too long");
        if (s->isOpen() && e.sink->isOverdue(now))
            s->close();
        // ended is set once and the entry is skipped after that, so each entry's sink gets onEnded
        // only once, together with any last frames.
        d.ended = e.ended = !s->isOpen();
        if (d.ended || !d.frames.empty())
            deliveries->push_back(std::move(d));
    }
}
