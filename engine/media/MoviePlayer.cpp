/*
 * Plays a video stream into the drawable's own surface, with a worker thread decoding and the
 * window timer reporting on the main thread. play restarts the stream, registers a timer entry and
 * starts the worker. Each pass decodes into decoded, swaps it with ready under readyLock, and sets
 * fresh, ticks and frameReady. onTimer turns those into an invalidation and tick reports, and
 * ended into stop; redraw first copies ready into the drawn surface. close, stop and the
 * destructor end the worker before removing the timer or touching the stream, since pass uses the
 * stream and both frame surfaces.
 */
#include "media/MoviePlayer.h"

#include "base/File.h"
#include "base/FileReport.h"
#include "graphics/Window.h"
#include "media/Sound4.h"
#include "platform/Platform.h"
#include "platform/Thread.h"

namespace {
// The worker's sleep and the window timer's period, in milliseconds.
const uint32_t WORKER_PERIOD_MS = 10;
const unsigned int TIMER_PERIOD_MS = 40;
// Stream time units (100 ns) in a millisecond.
const int64_t UNITS_PER_MS = 10000;
} // namespace

CMoviePlayer::CMoviePlayer(CWindow* w)
    : CDirectDrawSurface(w), CPlayable(w), loopStart(0), loopEnd(0), frameReady(false), ended(false), fresh(false),
      ticks(0), timerId(0)
{
}

CMoviePlayer::CMoviePlayer(CWindow* w, const CXString& fileName) : CMoviePlayer(w) { load(fileName); }

CMoviePlayer::~CMoviePlayer()
{
    ended = false;
    // Ending the worker first keeps pass from using the stream or the frame surfaces that close
    // releases below.
    endWorker();
    removeTimer();
    if (stream)
        stream->setRunning(false);
    close();
}

int CMoviePlayer::screenDepth()
{
    int depth = CPlayable::window ? CPlayable::window->GetBpp() : 0;
    // No window gives a depth of 0, which falls back to 16 bits, as does any depth the platform
    // rejects.
    return platform::Surface::isValidDepth(depth) ? depth : 16;
}

bool CMoviePlayer::createSurface(bool videoMemory)
{
    bpp = screenDepth();
    if (!create_surface(videoMemory))
        return false;
    platform::Platform* p = platform::currentPlatform();
    int error = 0;
    // decoded and ready get the drawn surface's size and depth. On the first failure the error
    // code is set and false returned; a surface made so far stays until close or the next call.
    for (std::unique_ptr<platform::Surface>* s : {&decoded, &ready}) {
        *s = p ? p->display().createSurface(width, height, bpp, false, &error)
               : platform::Surface::create(width, height, bpp, &error);
        if (!*s) {
            setErrorCode(error);
            return false;
        }
    }
    return true;
}

bool CMoviePlayer::openMultimediaStream(const CXString& fileName)
{
    platform::Platform* p = platform::currentPlatform();
    if (!p)
        return false;
    // The sound track plays on the window's device, when there is one.
    stream = p->openVideo(fileName.c_str(), CSound4::CreatePrimarySoundBuffer(CPlayable::window));
    if (!stream) {
        // The file is opened again only to tell a missing or unreadable file apart from one the
        // platform cannot decode.
        CFile file(CPlayable::window, fileName, CFile::MODE_READ | CFile::MODE_BINARY);
        if (file.LastError() == 0)
            CFileReport::failed(CPlayable::window, "video", fileName,
                                "cannot be played: not a video that this build decodes");
        else
            CFileReport::notOpened("video", fileName, file.getFailure(), CFile::getFullName(CPlayable::window, fileName));
    }
    return stream != nullptr;
}

bool CMoviePlayer::prepareSurface()
{
    width = stream->width();
    height = stream->height();
    return createSurface(true);
}

void CMoviePlayer::close()
{
    ended = false;
    endWorker();
    removeTimer();
    stream.reset();
    SetDirectDrawSurfaceInterface(nullptr);
    width = height = 0;
    decoded.reset();
    ready.reset();
    frameReady = false;
    fresh = false;
    ticks = 0;
}

bool CMoviePlayer::load(CXString fileName)
{
    Invalidate();
    close();
    // prepareSurface runs only once a stream is open, because it reads the stream's size. A
    // failure closes again, so no half-made state is left.
    bool ok = openMultimediaStream(fileName) && prepareSurface();
    if (!ok)
        close();
    return ok;
}

void CMoviePlayer::seek(int64_t time)
{
    if (stream)
        stream->seek(time);
}

void CMoviePlayer::setLoop(int64_t startMs, int64_t endMs)
{
    // Example: setLoop(2000, 5000) gives a loopStart of 20,000,000 units and a loopEnd of
    // 50,000,000. An end of 0 stays 0, so the movie plays once.
    loopStart = startMs * UNITS_PER_MS;
    loopEnd = endMs == -1 ? -1 : endMs * UNITS_PER_MS;
}

// A lost surface (a display mode change) is restored; it shows the next
// frame handed over.
void CMoviePlayer::takeNewestFrame()
{
    restoreIfLost();
    // exchange(false) takes the flag, so each handed-over frame is copied only once. Without a
    // fresh frame, the drawn surface keeps its pixels.
    if (!fresh.exchange(false))
        return;
    // The lock keeps the worker from swapping ready away during the copy.
    std::lock_guard<std::mutex> g(readyLock);
    GetDirectDrawSurfaceInterface()->copyFast(0, 0, *ready, nullptr);
}

void CMoviePlayer::redraw(CGraphicsObject* target)
{
    if (!GetDirectDrawSurfaceInterface() || !target)
        return;
    takeNewestFrame();
    CXRect c = GetClippingRect();
    if (c.right <= c.left || c.bottom <= c.top)
        return;
    if (CDirectDrawSurface* surface = asSurface(target))
        surface->Blt(this, x + c.left, y + c.top, &c);
    else
        CGraphicsObject::redraw(target);
}

void CMoviePlayer::Redraw()
{
    if (destiny)
        redraw(destiny);
}

void CMoviePlayer::play()
{
    if (!stream) {
        stop(true);
        return;
    }
    stream->seek(0);
    stream->setRunning(true);
    // play is the only caller of startWorker, so ending any earlier worker here leaves at most one
    // thread passing over the stream.
    endWorker();
    // What the last run left for the timer is not this run's.
    ended = false;
    frameReady = false;
    ticks = 0;
    removeTimer();
    // Without a window timer the worker still decodes, but no invalidation, tick or finished
    // report is ever raised.
    if (CXTimer* timer = CPlayable::window ? CPlayable::window->GetTimerInterface() : nullptr) {
        timerId = CXTimer::freshId();
        timer->add(timerId, TIMER_PERIOD_MS, static_cast<CTimerNotificator*>(this));
    }
    // A movie that cannot run ends as one without a stream does.
    if (!startWorker()) {
        stop(true);
        return;
    }
    notify(NOTIFY_STARTED);
    Invalidate();
}

void CMoviePlayer::stop(bool notifyFinished)
{
    ended = false;
    endWorker();
    removeTimer();
    if (stream)
        stream->setRunning(false);
    if (notifyFinished)
        notify(NOTIFY_FINISHED);
}

void CMoviePlayer::pause()
{
    if (stream)
        stream->setRunning(false);
}

void CMoviePlayer::resume()
{
    if (stream)
        stream->setRunning(true);
}

bool CMoviePlayer::isPlaying() { return stream && stream->isRunning(); }

void CMoviePlayer::onTimer(int id)
{
    if (id != timerId)
        return;
    // Several passes between two timer calls give a single invalidation, but ticks counts each
    // one. For example, four frames within 40 ms raise four tick reports.
    if (frameReady.exchange(false))
        Invalidate();
    for (int n = ticks.exchange(0); n > 0; --n)
        notify(NOTIFY_TICK);
    // stop clears ended and ends the worker from the main thread, so the finished report comes
    // only once.
    if (ended)
        stop(true);
}

void CMoviePlayer::removeTimer()
{
    // A timerId of 0 means no entry is registered.
    if (!timerId)
        return;
    if (CXTimer* timer = CPlayable::window ? CPlayable::window->GetTimerInterface() : nullptr)
        timer->remove(timerId);
    timerId = 0;
}

bool CMoviePlayer::startWorker()
{
    platform::Platform* p = platform::currentPlatform();
    pacer = p ? p->timers().makePacer(WORKER_PERIOD_MS)
              : std::unique_ptr<platform::ThreadPacer>(new platform::ThreadPacer(WORKER_PERIOD_MS));
    if (platform::startThread(&thread, "the thread of a movie", [this] { worker(); }))
        return true;
    // When no thread starts, the pacer goes too, so endWorker finds nothing to stop.
    pacer.reset();
    return false;
}

void CMoviePlayer::endWorker()
{
    // The pacer is stopped before the join because the worker loops for as long as its wait
    // returns true.
    if (pacer)
        pacer->stop();
    if (thread.joinable())
        thread.join();
    pacer.reset();
}

void CMoviePlayer::worker()
{
    // No window counts as active. While the window is inactive, passes are skipped and the stream
    // is not updated.
    while (pacer->wait())
        if (!CPlayable::window || CPlayable::window->isActive())
            pass();
}

// One update of the stream. The end (or a failed update) of a running
// stream starts the movie again when it repeats, else marks it ended for
// the timer.
void CMoviePlayer::pass()
{
    if (decoded->isLost())
        decoded->restore();
    int result = stream->update(decoded.get());
    if (result == platform::VIDEO_END || result == platform::VIDEO_ERROR) {
        // A paused movie stands where it is, at its end too: it ends when
        // it runs on.
        if (!stream->isRunning())
            return;
        // A loop end of -1 restarts the movie; any other end marks it ended. frameReady is still
        // set, so the timer invalidates and then stops.
        if (loopEnd == -1)
            stream->seek(0);
        else
            ended = true;
        frameReady = true;
        return;
    }
    int64_t end = loopEnd;
    // Example: with a loopEnd of 50,000,000, a stream time of 50,400,000 seeks back to loopStart.
    // The frame there is decoded instead, so the frame past the end is never shown.
    if (end > 0 && stream->time() > end) {
        stream->seek(loopStart);
        result = stream->update(decoded.get());
    }
    if (result != platform::VIDEO_FRAME)
        return;
    {
        std::lock_guard<std::mutex> g(readyLock);
        // Swapping pointers rather than pixels keeps the lock short. decoded then holds the older
        // frame, which the next pass overwrites.
        std::swap(decoded, ready);
    }
    // fresh is set only after the swap, so takeNewestFrame never sees it before ready holds the
    // frame.
    fresh = true;
    ++ticks;
    frameReady = true;
}
