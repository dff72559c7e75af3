/*
 * Streams a WAV file through a 1.2-second looping sound buffer that a periodic timer keeps
 * refilling. The CStreamedWAV reader owns both the file and the buffer, so the stream's buffer
 * pointer is valid only while its reader lives. FillDataBuffer writes the whole buffer first. Play
 * then starts the buffer looping and starts a timer whose TimeFunc calls refill, which writes over
 * the part the play cursor has passed since the last refill. A per-stream busy flag keeps the
 * timer's refill and the main thread's setup, stop and close from touching the reader and buffer
 * at the same time. Loop reports pass from the refill to the main thread through a shared counter.
 */
#include "media/SndStream.h"

#include "graphics/Window.h"
#include "media/AnimoEventPlayable.h"
#include "media/Sound4.h"
#include "media/StreamedWAV.h"
#include "platform/Debug.h"
#include "platform/Platform.h"
#include "script/ScriptApplication.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {
// The timer period. At 44100 bytes a second (mono 16-bit at 22050 Hz), a refill finds about 2205
// bytes played, out of a 52920-byte buffer.
const uint32_t REFILL_PERIOD_MS = 50;
const uint32_t REFILL_RESOLUTION_MS = 10;
// How long takeBusy sleeps between tries for the busy flag.
const int BUSY_POLL_MS = 100;

// Set while any stream's refill runs, so that refills never nest.
std::atomic<bool> refillGuard{false};
// Loop reports of the refill thread, waiting for the main thread.
std::atomic<int> pendingLoops{0};
} // namespace

CSndStream::CSndStream(CWindow* w)
    : window(w), opened(false), playing(false), timerRunning(false), busy(0), timerId(0), timers(nullptr),
      primary(nullptr), buffer(nullptr), reader(nullptr), foundEnd(false), donePlaying(false), looped(false),
      progress(0), bufferSize(0), bytesRemaining(0), nextWriteOffset(0)
{
    // Every stream asks for the primary format. It is set only once, and a failure leaves the
    // window's error code set.
    primary = CSound4::CreatePrimarySoundBuffer(window);
}

CSndStream::CSndStream(CWindow* w, const CXString& name, const CXString& shown) : CSndStream(w)
{
    shownName = shown;
    Open(name);
}

// A stream opened again while it played may have lost its buffer, which
// Stop and Close look for: its timer goes all the same.
CSndStream::~CSndStream()
{
    Stop();
    Close();
    killTimer();
    // Close skips streams that have no buffer or are not opened, so the reader is deleted here as
    // well. The flag is held so that a refill which began earlier finishes first.
    takeBusy();
    delete reader;
    reader = nullptr;
    buffer = nullptr;
    releaseBusy();
}

bool CSndStream::Open(const CXString& name)
{
    if (StreamBufferSetup(name)) {
        opened = true;
        if (buffer)
            buffer->setCurrentPosition(0);
    }
    return opened;
}

bool CSndStream::StreamBufferSetup(const CXString& name)
{
    takeBusy();
    // The old reader goes first, and the buffer it owns goes with it. The new reader hands its
    // buffer back through &buffer and reads the file's format into format.
    delete reader;
    buffer = nullptr;
    reader = new CStreamedWAV(window, name, &buffer, &format, shownName);
    // The reader reports failure through LastError. On failure its code becomes the stream's error
    // code, and no reader or buffer is kept.
    bool ok = reader->LastError() == 0;
    if (ok) {
        bufferSize = reader->getBufferSize();
        foundEnd = false;
        donePlaying = false;
        bytesRemaining = 0;
        // Fills the whole buffer before the first play, using the bufferSize taken from the new
        // reader.
        FillDataBuffer();
    } else {
        setErrorCode(reader->LastError());
        delete reader;
        reader = nullptr;
        buffer = nullptr;
    }
    releaseBusy();
    return ok;
}

void CSndStream::silence(uint8_t* part, uint32_t length)
{
    // 8-bit PCM samples are unsigned, with silence at 0x80; wider samples are signed, with silence
    // at 0.
    std::memset(part, format.bitsPerSample == 8 ? 0x80 : 0, length);
}

// Rewinds the reader to the start of its data and reads again until length bytes are in part,
// counting from the have bytes already there; wrapped tells whether any rewind gave data. With
// length 4000, have 1500 and 1000 bytes of data, three rewinds bring have to 2500, then 3500, then
// 4000. An empty data chunk gives nothing and ends the loop at once.
uint32_t CSndStream::readRewinding(uint8_t* part, uint32_t length, uint32_t have, bool* wrapped)
{
    *wrapped = false;
    while (have < length && reader) {
        reader->StartRead();
        int got = reader->Read(int(length - have), part + have);
        if (got <= 0)
            break;
        *wrapped = true;
        have += uint32_t(got);
    }
    return have;
}

void CSndStream::FillDataBuffer()
{
    // Writing starts at offset 0 again, matching Play and Resume, which put the play cursor at 0.
    nextWriteOffset = 0;
    progress = 0;
    void* part = nullptr;
    uint32_t length = 0;
    // The lock from offset 0 with the last flag set reports in length how much to fill. Without a
    // buffer or a lock, only the offsets change.
    if (!buffer || buffer->lock(0, 0, &part, &length, nullptr, nullptr, true) != platform::AUDIO_OK)
        return;
    uint8_t* bytes = static_cast<uint8_t*>(part);
    silence(bytes, length);
    int got = reader ? reader->Read(int(length), bytes) : 0;
    bool wrapped = false;
    // A file shorter than the buffer is repeated to fill it, whether or not the stream will loop.
    if (uint32_t(got) < length)
        readRewinding(bytes, length, uint32_t(got), &wrapped);
    buffer->unlock(part, length, nullptr, 0);
}

void CSndStream::Play(bool loop)
{
    if (!buffer)
        return;
    buffer->setCurrentPosition(0);
    looped = loop;
    if (!timerRunning) {
        platform::Platform* p = platform::currentPlatform();
        timers = p ? &p->timers() : nullptr;
        // The flag is cleared before the timer starts, so that the first refill can take it.
        busy.store(0);
        timerId = timers ? timers->start(REFILL_PERIOD_MS, REFILL_RESOLUTION_MS, &CSndStream::TimeFunc, this) : 0;
        timerRunning = timerId != 0;
    }
    // Without its refill the buffer would repeat its first 1.2 seconds.
    if (!timerRunning) {
        playing = false;
        platform::OutputDebugString("sound stream: no refill timer, the stream does not play");
        return;
    }
    CSound4::hearOnlyWithSoundOn(window, buffer);
    // The buffer itself always loops. A stream that does not loop ends because refill writes
    // silence.
    buffer->play(true);
    playing = true;
}

void CSndStream::killTimer()
{
    if (!timerRunning)
        return;
    if (timers)
        timers->kill(timerId);
    timerRunning = false;
}

// After the timer is killed no new refill starts; one that started before
// holds the flag until it is done.
void CSndStream::takeBusy()
{
    // The exchange takes the flag and also tells whether it was already held. A held flag is tried
    // again every BUSY_POLL_MS.
    while (busy.exchange(1) == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(BUSY_POLL_MS));
}

void CSndStream::Stop()
{
    if (!buffer)
        return;
    donePlaying = true;
    if (timerRunning) {
        // The timer is killed, then the flag is taken and released. This waits out a refill that
        // is already running before the buffer is stopped.
        killTimer();
        takeBusy();
        releaseBusy();
    }
    if (playing) {
        playing = false;
        buffer->stop();
    }
}

void CSndStream::Close()
{
    if (!buffer || !opened)
        return;
    donePlaying = true;
    killTimer();
    takeBusy();
    if (playing) {
        playing = false;
        buffer->stop();
    }
    // The reader is deleted while the flag is held. The buffer it owned goes with it, so the
    // pointer is cleared too.
    delete reader;
    reader = nullptr;
    buffer = nullptr;
    opened = false;
    releaseBusy();
}

void CSndStream::Resume()
{
    if (!reader)
        return;
    takeBusy();
    long position = reader->getPosition();
    foundEnd = false;
    donePlaying = false;
    bytesRemaining = 0;
    bufferSize = reader->getBufferSize();
    // Moves the reader back two buffer lengths, or to the start of the data when it is closer than
    // that. With bufferSize 52920, position 200000 becomes 94160, and 80000 becomes 0.
    reader->setPosition(position > 2L * bufferSize ? position - 2L * bufferSize : 0);
    FillDataBuffer();
    releaseBusy();
    // Play runs after the flag is released. A resumed stream never loops.
    Play(false);
}

void CSndStream::ResetWavePlayer()
{
    if (!buffer)
        return;
    takeBusy();
    if (reader)
        reader->StartRead();
    foundEnd = false;
    bytesRemaining = 0;
    FillDataBuffer();
    donePlaying = false;
    releaseBusy();
}

void CSndStream::setVolume(int v)
{
    if (buffer)
        buffer->setVolume(v);
}

void CSndStream::setPan(int p)
{
    if (buffer)
        buffer->setPan(p);
}

void CSndStream::setFreq(int f)
{
    // Negative frequencies are ignored.
    if (buffer && f >= 0)
        buffer->setFrequency(uint32_t(f));
}

int CSndStream::getVolume()
{
    int v = 0;
    if (buffer)
        buffer->getVolume(&v);
    return v;
}

// Called from the refill. The count is read and cleared only by raiseLoopReports or
// dropLoopReports.
void CSndStream::loopStarted() { pendingLoops.fetch_add(1); }

void CSndStream::SWStartRead()
{
    if (reader)
        reader->StartRead();
}

void CSndStream::SWClose()
{
    if (reader)
        reader->Close();
}

int CSndStream::SWRead(int count, unsigned char* destination)
{
    return reader ? reader->Read(count, destination) : 0;
}

void CSndStream::raiseLoopReports(CWindow* w)
{
    // Takes all pending reports at once and signals ONMUSICLOOPED to the current scene once for
    // each. When there is no scene, the reports are dropped.
    for (int n = pendingLoops.exchange(0); n > 0; --n) {
        CMC_Scene* scene = CSceneAnimoLink::currentScene(w);
        if (scene)
            scene->onSignal(CXString("ONMUSICLOOPED"));
    }
}

void CSndStream::dropLoopReports() { pendingLoops.store(0); }

void CSndStream::TimeFunc(uint32_t, void* user)
{
    // Only one refill runs at a time across all streams. A tick that finds another refill running,
    // or this stream's busy flag taken, does nothing and leaves the work to the next tick.
    if (refillGuard.exchange(true))
        return;
    CSndStream* s = static_cast<CSndStream*>(user);
    if (s->busy.exchange(1) == 0) {
        s->refill();
        s->releaseBusy();
    }
    refillGuard.store(false);
}

void CSndStream::fillPart(uint8_t* part, uint32_t length, uint32_t cursor)
{
    // Once the stream is done, only silence is written.
    if (donePlaying) {
        silence(part, length);
        return;
    }
    int got = reader ? reader->Read(int(length), part) : 0;
    uint32_t have = got > 0 ? uint32_t(got) : 0;
    if (have == length)
        return;
    // When not looping, the rest of the part becomes silence and the end is marked. bytesRemaining
    // becomes the distance from the play cursor forward around the ring to the write offset, which
    // has not yet moved. With bufferSize 52920, cursor 5000 and next 1000, that is 1000 - 5000 +
    // 52920 = 48920.
    if (!looped) {
        silence(part + have, length - have);
        foundEnd = true;
        int next = nextWriteOffset;
        int ahead = next - int(cursor);
        bytesRemaining = int(cursor) > next ? ahead + bufferSize : ahead;
        return;
    }
    bool wrapped = false;
    // When looping, the reader rewinds to fill the rest, and each rewind that gave data counts as
    // one loop report.
    readRewinding(part, length, have, &wrapped);
    if (wrapped)
        loopStarted();
}

// Writes what was played since the last refill: the region from the next
// write offset up to the play cursor.
void CSndStream::refill()
{
    if (!buffer)
        return;
    bool lost = false;
    // A lost buffer is restored and written from the write offset for a third of its length (17640
    // of 52920 bytes), even if the cursor has not moved. A failed restore skips this tick.
    if (buffer->status() & platform::SOUND_LOST) {
        if (buffer->restore() != platform::AUDIO_OK)
            return;
        lost = true;
    }
    uint32_t cursor = 0;
    buffer->getCurrentPosition(&cursor, nullptr);
    const int next = nextWriteOffset;
    if (int(cursor) == next && !lost)
        return;
    // Past the end every refill silences what was played, the last of the
    // file included, so that the buffer loops silence until it is stopped.
    if (foundEnd && bytesRemaining == 0)
        donePlaying = true;
    // The bytes played since the last refill, counted around the ring. With bufferSize 52920, next
    // 50000 and cursor 2000, played is 52920 - 50000 + 2000 = 4920. That is locked in two parts,
    // at 50000 and at 0, and the next offset becomes 2000.
    int played = int(cursor) >= next ? int(cursor) - next : bufferSize - next + int(cursor);
    int toWrite = lost ? bufferSize * 2 / 6 : played;
    progress += played;
    if (foundEnd) {
        int left = bytesRemaining;
        // Counts down and never goes below zero. The refill that finds it at zero marks the stream
        // done.
        bytesRemaining = played > left ? 0 : left - played;
    }
    void* part1 = nullptr;
    void* part2 = nullptr;
    uint32_t length1 = 0, length2 = 0;
    // A failed lock leaves the offsets as they were, so the next tick writes this same region plus
    // whatever was played in the meantime.
    if (buffer->lock(uint32_t(next), uint32_t(toWrite), &part1, &length1, &part2, &length2) != platform::AUDIO_OK) {
        platform::OutputDebugString("TimeFunc() could not lock DirectSoundBuffer");
        return;
    }
    if (foundEnd) {
        silence(static_cast<uint8_t*>(part1), length1);
        if (part2)
            silence(static_cast<uint8_t*>(part2), length2);
    } else {
        fillPart(static_cast<uint8_t*>(part1), length1, cursor);
        if (part2 && length2)
            fillPart(static_cast<uint8_t*>(part2), length2, cursor);
    }
    buffer->unlock(part1, length1, part2, length2);
    int advanced = next + toWrite;
    nextWriteOffset = advanced >= bufferSize ? advanced - bufferSize : advanced;
}
