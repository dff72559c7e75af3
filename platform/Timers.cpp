/*
 * Runs periodic callbacks on one timer thread that starts with the first timer, and paces a
 * caller's worker thread; both follow either a manual clock or the current clock. start, kill and
 * count change the shared timer list under one mutex, and run loops on the timer thread, calling
 * fireDue, which releases the mutex around each callback. On a manual clock clockAdvanced hands
 * the timer thread a ticket through asked and waits on settled until answered reaches it.
 * ThreadPacer makes the same handshake between the mover and wait() through granted and inPass.
 */
#include "platform/Timers.h"
#include "platform/Thread.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace platform {

PeriodicTimers::PeriodicTimers(ManualClock& clock) : manual(&clock) { clock.addListener(this); }

PeriodicTimers::PeriodicTimers() : manual(nullptr) {}

PeriodicTimers::~PeriodicTimers()
{
    if (manual)
        manual->removeListener(this);
    {
        std::unique_lock<std::mutex> l(lock);
        timers.clear();
        // Set under the lock so that run leaves its loop on its next check; the join below then
        // also waits for a callback in progress.
        stopping = true;
        wake.notify_all();
    }
    if (thread.joinable())
        thread.join();
}

Clock& PeriodicTimers::clockNow() { return manual ? *static_cast<Clock*>(manual) : *currentClock(); }

uint32_t PeriodicTimers::start(uint32_t periodMs, uint32_t, Callback callback, void* user)
{
    if (periodMs < 1 || periodMs > 1000000 || !callback)
        return 0;
    std::unique_lock<std::mutex> l(lock);
    if (stopping)
        return 0;
    auto inUse = [this](uint32_t id) {
        for (const Timer& t : timers)
            if (t.id == id)
                return true;
        return false;
    };
    // Ids wrap: after 0xFFFFFFFF nextId becomes 0, which is skipped, as is any id a live timer
    // still holds, so the id returned is nonzero and unique among live timers.
    while (nextId == 0 || inUse(nextId))
        ++nextId;
    // A timer started at tick 500 with a period of 50 is first due at 550.
    Timer t{nextId++, periodMs, clockNow().tickCount() + periodMs, callback, user};
    timers.push_back(t);
    changed = true;
    if (!thread.joinable()) {
        // Should the thread not start, the timer just pushed is removed, so the list is as before
        // and 0 is returned.
        if (!startThread(&thread, "the thread of the timers", [this] { run(); })) {
            timers.pop_back();
            return 0;
        }
        // Kept so that kill and clockAdvanced can tell a call made from a callback, where waiting
        // on the timer thread would deadlock.
        threadId = thread.get_id();
    }
    wake.notify_all();
    return t.id;
}

bool PeriodicTimers::kill(uint32_t id)
{
    std::unique_lock<std::mutex> l(lock);
    auto it = std::find_if(timers.begin(), timers.end(), [id](const Timer& t) { return t.id == id; });
    if (it == timers.end())
        return false;
    timers.erase(it);
    changed = true;
    // running keeps this id until the callback returns, so waiting here from that callback would
    // never end.
    if (std::this_thread::get_id() != threadId)
        settled.wait(l, [this, id] { return running != id; });
    return true;
}

int PeriodicTimers::count()
{
    std::lock_guard<std::mutex> l(lock);
    return int(timers.size());
}

// The thread that moved the clock waits until the timer thread has looked
// at the new time (and run what fell due), unless it is the timer thread.
void PeriodicTimers::clockAdvanced(uint32_t, uint32_t)
{
    std::unique_lock<std::mutex> l(lock);
    if (!thread.joinable() || stopping)
        return;
    uint64_t ticket = ++asked;
    wake.notify_all();
    if (std::this_thread::get_id() == threadId)
        return;
    settled.wait(l, [this, ticket] { return answered >= ticket || stopping; });
}

void PeriodicTimers::run()
{
    std::unique_lock<std::mutex> l(lock);
    while (!stopping) {
        // Read before firing: a move made while fireDue had the lock released raises asked past
        // this ticket, so the wait below ends at once and the new time is looked at.
        uint64_t ticket = asked;
        // start or kill during the callbacks sets changed again, so the wait below does not sleep
        // on due times that are out of date.
        changed = false;
        fireDue(l, clockNow().tickCount());
        answered = std::max(answered, ticket);
        settled.notify_all();
        auto woken = [this, ticket] { return stopping || asked != ticket || changed; };
        if (manual) {
            wake.wait(l, woken);
            continue;
        }
        uint32_t now = clockNow().tickCount();
        int32_t wait = -1;
        for (const Timer& t : timers) {
            // The difference is taken in 32 bits, which survives the tick count wrapping: due 10
            // with now 4294967290 leaves 16 ms; an overdue timer gives 0, so the loop fires again
            // at once.
            int32_t left = std::max(int32_t(t.due - now), 0);
            wait = wait < 0 ? left : std::min(wait, left);
        }
        if (wait < 0)
            wake.wait(l, woken);
        else if (wait > 0)
            wake.wait_for(l, std::chrono::milliseconds(wait), woken);
    }
    // Answers every ticket so a mover still waiting in clockAdvanced is released.
    answered = asked;
    settled.notify_all();
}

void PeriodicTimers::fireDue(std::unique_lock<std::mutex>& held, uint32_t now)
{
    std::vector<std::pair<uint32_t, int>> fired;
    while (!stopping) {
        Timer* best = nullptr;
        for (Timer& t : timers) {
            if (int32_t(now - t.due) < 0)
                continue;
            if (!best || int32_t(t.due - best->due) < 0 || (t.due == best->due && t.id < best->id))
                best = &t;
        }
        if (!best)
            return;
        int n = 1;
        for (auto& f : fired)
            if (f.first == best->id)
                n = ++f.second;
        if (n == 1)
            fired.push_back({best->id, 1});
        // Period 50, due 100, now 1000: the firings move due to 150, 200 and so on; the tenth sets
        // due to now + 50 = 1050 instead.
        best->due = n >= MAX_CATCH_UP ? now + best->period : best->due + best->period;
        // Copied because a callback that starts a timer may grow the vector and leave best
        // dangling.
        Timer call = *best;
        running = call.id;
        held.unlock();
        call.callback(call.id, call.user);
        held.lock();
        running = 0;
        settled.notify_all();
    }
}

std::unique_ptr<ThreadPacer> PeriodicTimers::makePacer(uint32_t periodMs)
{
    return std::unique_ptr<ThreadPacer>(manual ? new ThreadPacer(*manual, periodMs) : new ThreadPacer(periodMs));
}

ThreadPacer::ThreadPacer(ManualClock& clock, uint32_t periodMs) : manual(&clock), period(periodMs ? periodMs : 1)
{
    clock.addListener(this);
}

ThreadPacer::ThreadPacer(uint32_t periodMs) : manual(nullptr), period(periodMs ? periodMs : 1) {}

ThreadPacer::~ThreadPacer()
{
    stop();
    if (manual)
        manual->removeListener(this);
}

bool ThreadPacer::wait()
{
    std::unique_lock<std::mutex> l(lock);
    // Cleared and notified so that a mover waiting in clockAdvanced sees the worker back in wait.
    inPass = false;
    wake.notify_all();
    if (manual)
        wake.wait(l, [this] { return stopped || granted; });
    else
        wake.wait_for(l, std::chrono::milliseconds(period), [this] { return stopped; });
    if (stopped)
        return false;
    granted = false;
    inPass = true;
    return true;
}

void ThreadPacer::stop()
{
    std::lock_guard<std::mutex> l(lock);
    stopped = true;
    wake.notify_all();
}

// The mover waits until the worker took the pass and came back to wait, so
// that what the pass did (a frame decoded, sound written) is there when
// advance returns.
void ThreadPacer::clockAdvanced(uint32_t, uint32_t elapsed)
{
    std::unique_lock<std::mutex> l(lock);
    carried += elapsed;
    if (carried < period || stopped)
        return;
    // Period 40: a move of 30 only carries; a second move of 30 makes 60, allows one pass and
    // carries 20; a single move of 100 also allows one pass and carries 20.
    carried %= period;
    granted = true;
    wake.notify_all();
    // Released once wait has taken the grant (granted false) and the worker has come back to wait
    // (inPass false).
    wake.wait(l, [this] { return stopped || (!granted && !inPass); });
}

} // namespace platform
