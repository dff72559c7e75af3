/*
 * Runs printing on a thread that starts with the first print. print stamps each document with its
 * deadline and the print folder of the moment it is handed over, then queues it under the shared
 * lock. serve takes documents one at a time and counts each in `printing` while it prints without
 * the lock. The destructor sets `closing` and fires the PrintStop, so the remaining waits end at
 * once. It then joins the thread if the thread reports `finished` within the grace period, or
 * detaches it otherwise.
 */
#include "platform/print/PrintSpooler.h"

#include "platform/Patience.h"
#include "platform/Thread.h"
#include "platform/print/PdfPrint.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

namespace platform {

// Held through a shared_ptr by the spooler and by the thread's lambda, so a detached thread still
// owns this state after the spooler is destroyed.
struct PrintSpooler::State {
    struct Document {
        std::function<void(PrintJob&)> draw;
        PrintDeadline deadline;
        std::string folder; // host path
    };
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Document> waiting;
    int printing = 0;
    bool closing = false;
    bool finished = false; // the thread is past its last document
    PrintStop stop;
};

void PrintSpooler::serve(std::shared_ptr<State> s)
{
    std::unique_lock<std::mutex> guard(s->lock);
    for (;;) {
        // Documents still queued after closing are still served, and the stopped deadline makes
        // them go straight to PDFs; the loop ends only on an empty queue.
        s->changed.wait(guard, [&s] { return s->closing || !s->waiting.empty(); });
        if (s->waiting.empty())
            break;
        {
            State::Document d = std::move(s->waiting.front());
            s->waiting.pop_front();
            // Counted before the lock is released, so pending() and the MAX_PENDING check still
            // see the document while it prints.
            ++s->printing;
            guard.unlock();
            // The braces end the job and the document before the lock is taken again, so whatever
            // the job does when it goes also runs without the lock.
            if (std::unique_ptr<PrintJob> job = createSystemPrintJob(d.deadline, d.folder))
                d.draw(*job);
        }
        guard.lock();
        --s->printing;
    }
    // Set under the lock; it is the predicate the destructor waits on.
    s->finished = true;
    s->changed.notify_all();
}

PrintSpooler::PrintSpooler() : state(std::make_shared<State>()) {}

PrintSpooler::~PrintSpooler()
{
    if (!worker.joinable())
        return;
    bool finished;
    {
        std::unique_lock<std::mutex> guard(state->lock);
        state->closing = true;
        state->stop.stop();
        state->changed.notify_all();
        // Gives false when the grace period passes first; detaching the thread then keeps the
        // destructor from blocking on it.
        finished = state->changed.wait_for(guard, std::chrono::milliseconds(patienceMs(CLOSING_GRACE_MS)),
                                           [this] { return state->finished; });
    }
    if (finished)
        worker.join();
    else
        worker.detach();
}

bool PrintSpooler::print(std::function<void(PrintJob&)> draw)
{
    // Built before the lock is taken, so the deadline counts from the hand-over, not from when the
    // thread reaches the document.
    State::Document d{std::move(draw), PrintDeadline::after(printServerLimitMs(), &state->stop), hostPrintFolder()};
    std::lock_guard<std::mutex> guard(state->lock);
    // For example, 6 waiting plus 2 printing reaches 8, so a ninth document is refused.
    if (int(state->waiting.size()) + state->printing >= MAX_PENDING) {
        std::fprintf(stderr, "Quarnel: %d documents are waiting for the printer; this one is not printed\n",
                     int(MAX_PENDING));
        return false;
    }
    state->waiting.push_back(std::move(d));
    // startThread runs while the lock is held, so serve's first wait blocks until print returns.
    // If the thread cannot start, the document just queued is taken back out.
    if (!worker.joinable() && !startThread(&worker, "the thread that prints", [s = state] { serve(s); })) {
        state->waiting.pop_back();
        return false;
    }
    state->changed.notify_all();
    return true;
}

int PrintSpooler::pending()
{
    std::lock_guard<std::mutex> guard(state->lock);
    return int(state->waiting.size()) + state->printing;
}

} // namespace platform
