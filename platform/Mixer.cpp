/*
 * Mixes PCM sound buffers in software into interleaved 16-bit stereo output. Each SoundBuffer
 * shares a MixerCore with the Mixer that made it, and the core's mutex guards every buffer's state
 * and the core's list of registered buffers: createBuffer adds a buffer to the list and the
 * buffer's destructor removes it. Callers write sample bytes through lock and unlock, which copy
 * the bytes through a staging vector. Mixer::mix walks the registered buffers that are playing,
 * resamples each by linear interpolation at a 16.16 fixed-point frame position, scales it by
 * per-channel gains and sums it into 32-bit accumulators before clamping. AudioDevice keeps the
 * primary format and passes its rate on as the mixer's output rate.
 */
#include "platform/Audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace platform {

namespace {
// 256 MiB is the largest size createBuffer accepts, and it fits the uint32_t byte counts that the
// buffer uses.
constexpr int64_t MAX_BUFFER_BYTES = int64_t(256) << 20;
// These are the bounds for the output rate, a format's rate and a buffer's frequency override.
constexpr uint32_t MIN_RATE = 100, MAX_RATE = 200000;

// Hundredths of a decibel as a Q16 factor; -10000 and below is silence.
int32_t gainOf(int hundredthsDb)
{
    if (hundredthsDb <= -10000)
        return 0;
    if (hundredthsDb >= 0)
        return 65536;
    // Dividing by 2000 turns hundredths of a dB into an amplitude exponent (dB/20). For example,
    // -600 gives 10^-0.3 ≈ 0.5012, and 65536 × 0.5012 rounds to 32846.
    return int32_t(std::lround(65536.0 * std::pow(10.0, hundredthsDb / 2000.0)));
}
} // namespace

// The Mixer and each buffer hold this state through a shared_ptr, so a buffer that outlives its
// Mixer still has the mutex and list it unregisters from. The buffers are not owned here, and sum
// holds left/right pairs, reused on each mix.
class MixerCore {
public:
    std::mutex lock;
    std::vector<SoundBuffer*> buffers;
    uint32_t rate = 22050;
    std::vector<int32_t> sum;

    void mixBuffer(SoundBuffer& b, int frames);
};

// The derived fields are computed from the others. For example, 2 channels of 16 bits give
// blockAlign 4, and at 22050 Hz avgBytesPerSec is 88200.
WaveFormat WaveFormat::pcm(int channels, uint32_t samplesPerSec, int bitsPerSample)
{
    WaveFormat f;
    f.formatTag = 1;
    f.channels = uint16_t(channels);
    f.samplesPerSec = samplesPerSec;
    f.bitsPerSample = uint16_t(bitsPerSample);
    f.blockAlign = uint16_t(channels * (bitsPerSample / 8));
    f.avgBytesPerSec = samplesPerSec * f.blockAlign;
    return f;
}

bool WaveFormat::isValidPcm() const
{
    // createBuffer checks this before it constructs a buffer, so blockAlign is never zero when the
    // constructor divides by it, and mixBuffer can step through frames by blockAlign.
    return formatTag == 1 && (channels == 1 || channels == 2) && (bitsPerSample == 8 || bitsPerSample == 16) &&
           samplesPerSec >= MIN_RATE && samplesPerSec <= MAX_RATE &&
           blockAlign == channels * (bitsPerSample / 8) && avgBytesPerSec == samplesPerSec * blockAlign;
}

// Only whole frames play. A size of 10 with blockAlign 4 gives 2 frames, and its last 2 bytes are
// never mixed.
SoundBuffer::SoundBuffer(std::shared_ptr<MixerCore> mixer, uint32_t size, const WaveFormat& format)
    : core(std::move(mixer)), bytes(size), fmt(format), frames(size / format.blockAlign)
{
}

SoundBuffer::~SoundBuffer()
{
    // Unregistering under the core's lock means a concurrent mix never walks a pointer to a buffer
    // being destroyed.
    std::lock_guard<std::mutex> g(core->lock);
    core->buffers.erase(std::remove(core->buffers.begin(), core->buffers.end(), this), core->buffers.end());
}

// The region may wrap past the end back to the start. With 1000 bytes, offset 900 and count 300,
// part1 is 100 bytes and part2 is the first 200. Only one lock may be outstanding at a time, and
// the caller writes into staging, not into data.
int SoundBuffer::lock(uint32_t offset, uint32_t count, void** part1, uint32_t* bytes1, void** part2,
                      uint32_t* bytes2, bool wholeBuffer)
{
    if (wholeBuffer) {
        offset = 0;
        count = bytes;
    }
    if (!part1 || !bytes1 || offset >= bytes || count > bytes || count == 0)
        return AUDIO_INVALID_PARAMS;
    std::lock_guard<std::mutex> g(core->lock);
    if (lost)
        return AUDIO_BUFFER_LOST;
    if (locked)
        return AUDIO_INVALID_CALL;
    uint32_t first = std::min(count, bytes - offset);
    uint32_t second = count - first;
    if (second && (!part2 || !bytes2))
        return AUDIO_INVALID_PARAMS;
    staging.assign(data.begin() + offset, data.begin() + offset + first);
    // The wrapped part follows the first one in staging, so part2 is staging.data() + first.
    staging.insert(staging.end(), data.begin(), data.begin() + second);
    locked = true;
    lockOffset = offset;
    lockCount1 = first;
    lockCount2 = second;
    *part1 = staging.data();
    *bytes1 = first;
    if (part2)
        *part2 = second ? staging.data() + first : nullptr;
    if (bytes2)
        *bytes2 = second;
    return AUDIO_OK;
}

// Only the exact pointers that lock handed out are accepted. The written counts are clamped to
// what was locked, and locked is cleared before the lost check, so after restore the buffer can be
// locked again.
int SoundBuffer::unlock(void* part1, uint32_t written1, void* part2, uint32_t written2)
{
    std::lock_guard<std::mutex> g(core->lock);
    if (!locked || part1 != staging.data() || (part2 && part2 != staging.data() + lockCount1))
        return AUDIO_INVALID_CALL;
    locked = false;
    uint32_t n1 = std::min(written1, lockCount1);
    uint32_t n2 = part2 ? std::min(written2, lockCount2) : 0;
    // A buffer lost while it was locked keeps what it had.
    if (lost)
        return AUDIO_BUFFER_LOST;
    std::memcpy(data.data() + lockOffset, staging.data(), n1);
    std::memcpy(data.data(), staging.data() + lockCount1, n2);
    return AUDIO_OK;
}

int SoundBuffer::play(bool loop)
{
    std::lock_guard<std::mutex> g(core->lock);
    if (lost)
        return AUDIO_BUFFER_LOST;
    // A buffer with zero frames (a size below blockAlign) is never marked as playing.
    playing = frames > 0;
    looping = loop;
    return AUDIO_OK;
}

int SoundBuffer::stop()
{
    std::lock_guard<std::mutex> g(core->lock);
    playing = false;
    return AUDIO_OK;
}

uint32_t SoundBuffer::status()
{
    std::lock_guard<std::mutex> g(core->lock);
    uint32_t s = 0;
    if (playing)
        s |= SOUND_PLAYING | (looping ? uint32_t(SOUND_LOOPING) : 0u);
    if (lost)
        s |= SOUND_LOST;
    return s;
}

int SoundBuffer::getCurrentPosition(uint32_t* play, uint32_t* write)
{
    std::lock_guard<std::mutex> g(core->lock);
    // position counts frames in 16.16 fixed point, and the byte cursor drops the fraction. The
    // play and write cursors are the same value.
    uint32_t cursor = uint32_t(position >> 16) * fmt.blockAlign;
    if (play)
        *play = cursor;
    if (write)
        *write = cursor;
    return AUDIO_OK;
}

int SoundBuffer::setCurrentPosition(uint32_t offset)
{
    if (offset >= bytes)
        return AUDIO_INVALID_PARAMS;
    std::lock_guard<std::mutex> g(core->lock);
    // The offset rounds down to a frame boundary and the fraction is cleared. For example, offset
    // 7 with blockAlign 4 starts at frame 1, which reports back as cursor 4.
    position = uint64_t(offset / fmt.blockAlign) << 16;
    return AUDIO_OK;
}

// Pan attenuates only the opposite side. For example, pan 600 at volume 0 gives left 32846 and
// right 65536. Muting zeroes both gains but keeps the volume and pan values.
void SoundBuffer::updateGains()
{
    int32_t v = muted ? 0 : gainOf(volume);
    int32_t left = pan > 0 ? gainOf(-pan) : 65536;
    int32_t right = pan < 0 ? gainOf(pan) : 65536;
    gainLeft = int32_t((int64_t(v) * left) >> 16);
    gainRight = int32_t((int64_t(v) * right) >> 16);
}

int SoundBuffer::setVolume(int hundredthsDb)
{
    if (hundredthsDb < -10000 || hundredthsDb > 0)
        return AUDIO_INVALID_PARAMS;
    std::lock_guard<std::mutex> g(core->lock);
    volume = hundredthsDb;
    updateGains();
    return AUDIO_OK;
}

int SoundBuffer::getVolume(int* hundredthsDb)
{
    if (!hundredthsDb)
        return AUDIO_INVALID_PARAMS;
    std::lock_guard<std::mutex> g(core->lock);
    *hundredthsDb = volume;
    return AUDIO_OK;
}

int SoundBuffer::setPan(int value)
{
    if (value < -10000 || value > 10000)
        return AUDIO_INVALID_PARAMS;
    std::lock_guard<std::mutex> g(core->lock);
    pan = value;
    updateGains();
    return AUDIO_OK;
}

int SoundBuffer::getPan(int* value)
{
    if (!value)
        return AUDIO_INVALID_PARAMS;
    std::lock_guard<std::mutex> g(core->lock);
    *value = pan;
    return AUDIO_OK;
}

int SoundBuffer::setFrequency(uint32_t samplesPerSec)
{
    // Zero is allowed and means the format's own rate; getFrequency and mixBuffer both fall back
    // to it.
    if (samplesPerSec != 0 && (samplesPerSec < MIN_RATE || samplesPerSec > MAX_RATE))
        return AUDIO_INVALID_PARAMS;
    std::lock_guard<std::mutex> g(core->lock);
    frequency = samplesPerSec;
    return AUDIO_OK;
}

int SoundBuffer::getFrequency(uint32_t* samplesPerSec)
{
    if (!samplesPerSec)
        return AUDIO_INVALID_PARAMS;
    std::lock_guard<std::mutex> g(core->lock);
    *samplesPerSec = frequency ? frequency : fmt.samplesPerSec;
    return AUDIO_OK;
}

void SoundBuffer::setMuted(bool on)
{
    std::lock_guard<std::mutex> g(core->lock);
    muted = on;
    updateGains();
}

// Only the flag is cleared: data keeps whatever it held when the buffer was lost.
int SoundBuffer::restore()
{
    std::lock_guard<std::mutex> g(core->lock);
    lost = false;
    return AUDIO_OK;
}

void SoundBuffer::markLost()
{
    std::lock_guard<std::mutex> g(core->lock);
    lost = true;
}

namespace {
// Returns a sample on the signed 16-bit scale. An 8-bit sample is unsigned, centred on 128 and
// scaled by 256, so 0 gives -32768 and 255 gives 32512. A 16-bit sample is little-endian.
inline int32_t sampleAt(const uint8_t* frame, int bits, int channel)
{
    if (bits == 8)
        return (int32_t(frame[channel]) - 128) * 256; // a shift of a negative value is undefined
    const uint8_t* p = frame + channel * 2;
    return int16_t(uint16_t(p[0] | p[1] << 8));
}
} // namespace

// Under the core's lock. The position advances by the buffer's frequency
// over the output rate per output frame; a buffer that is not looping stops
// once it has played its last frame.
void MixerCore::mixBuffer(SoundBuffer& b, int count)
{
    const uint32_t freq = b.frequency ? b.frequency : b.fmt.samplesPerSec;
    // For example, freq 11025 at an output rate of 22050 gives a step of 32768, half a source
    // frame per output frame. Integer division truncates the step.
    const uint64_t step = (uint64_t(freq) << 16) / rate;
    const uint64_t end = uint64_t(b.frames) << 16;
    const int bits = b.fmt.bitsPerSample, align = b.fmt.blockAlign;
    const bool stereo = b.fmt.channels == 2;
    const uint8_t* base = b.data.data();
    for (int i = 0; i < count; ++i) {
        uint32_t index = uint32_t(b.position >> 16);
        int32_t frac = int32_t(b.position & 0xFFFF);
        // At the last frame, a non-looping buffer interpolates against the same frame, and a
        // looping one interpolates toward frame 0.
        uint32_t next = index + 1 < b.frames ? index + 1 : (b.looping ? 0 : index);
        const uint8_t* f0 = base + size_t(index) * size_t(align);
        const uint8_t* f1 = base + size_t(next) * size_t(align);
        int32_t l0 = sampleAt(f0, bits, 0), l1 = sampleAt(f1, bits, 0);
        int32_t r0 = stereo ? sampleAt(f0, bits, 1) : l0, r1 = stereo ? sampleAt(f1, bits, 1) : l1;
        // frac/65536 weights the later frame, so a frac of 16384 lies a quarter of the way from l0
        // to l1.
        int32_t l = l0 + int32_t((int64_t(l1 - l0) * frac) >> 16);
        int32_t r = r0 + int32_t((int64_t(r1 - r0) * frac) >> 16);
        // Each buffer adds into the 32-bit sums, so several loud buffers may exceed 16 bits before
        // Mixer::mix clamps them.
        sum[size_t(i) * 2] += int32_t((int64_t(l) * b.gainLeft) >> 16);
        sum[size_t(i) * 2 + 1] += int32_t((int64_t(r) * b.gainRight) >> 16);
        b.position += step;
        if (b.position >= end) {
            if (!b.looping) {
                b.playing = false;
                // The buffer rewinds to the start, and the output frames after this one get
                // nothing from it.
                b.position = 0;
                return;
            }
            // The modulo keeps the fractional overshoot, and it also wraps correctly when step
            // exceeds the buffer's whole length.
            b.position %= end;
        }
    }
}

Mixer::Mixer() : core(std::make_shared<MixerCore>()) {}

Mixer::~Mixer() {}

void Mixer::setOutputRate(uint32_t samplesPerSec)
{
    // A rate out of range is ignored silently, and the previous rate stays.
    if (samplesPerSec < MIN_RATE || samplesPerSec > MAX_RATE)
        return;
    std::lock_guard<std::mutex> g(core->lock);
    core->rate = samplesPerSec;
}

uint32_t Mixer::outputRate()
{
    std::lock_guard<std::mutex> g(core->lock);
    return core->rate;
}

// The error code goes to *error when error is non-null. The buffer is filled with silence and its
// gains are set before it is registered under the lock, so mix never sees a half-made buffer.
std::unique_ptr<SoundBuffer> Mixer::createBuffer(int size, const WaveFormat& format, int* error)
{
    int code = AUDIO_OK;
    std::unique_ptr<SoundBuffer> b;
    if (size <= 0 || size > MAX_BUFFER_BYTES)
        code = AUDIO_INVALID_PARAMS;
    else if (!format.isValidPcm())
        code = AUDIO_BAD_FORMAT;
    else {
        b.reset(new (std::nothrow) SoundBuffer(core, uint32_t(size), format));
        if (!b)
            code = AUDIO_OUT_OF_MEMORY;
        else {
            // 8-bit silence is 0x80, 16-bit silence 0.
            b->data.assign(size_t(size), format.bitsPerSample == 8 ? 0x80 : 0);
            b->updateGains();
            std::lock_guard<std::mutex> g(core->lock);
            core->buffers.push_back(b.get());
        }
    }
    if (error)
        *error = code;
    return b;
}

void Mixer::mix(int16_t* out, int frames)
{
    if (!out || frames <= 0)
        return;
    std::lock_guard<std::mutex> g(core->lock);
    // out must hold frames × 2 samples, left and right interleaved.
    core->sum.assign(size_t(frames) * 2, 0);
    for (SoundBuffer* b : core->buffers)
        if (b->playing && !b->lost && b->frames > 0)
            core->mixBuffer(*b, frames);
    for (size_t i = 0; i < core->sum.size(); ++i)
        out[i] = int16_t(std::min(std::max(core->sum[i], -32768), 32767));
}

int Mixer::playingCount()
{
    std::lock_guard<std::mutex> g(core->lock);
    int n = 0;
    for (SoundBuffer* b : core->buffers)
        n += b->playing ? 1 : 0;
    return n;
}

void Mixer::markAllLost()
{
    std::lock_guard<std::mutex> g(core->lock);
    // mix skips lost buffers. lock and play then report AUDIO_BUFFER_LOST until restore, and
    // unlock does too while the flag is set.
    for (SoundBuffer* b : core->buffers)
        b->lost = true;
}

int AudioDevice::setPrimaryFormat(const WaveFormat& format)
{
    if (!format.isValidPcm())
        return AUDIO_BAD_FORMAT;
    {
        std::lock_guard<std::mutex> g(formatLock);
        primary = format;
    }
    // The mixer's rate is set after formatLock is released, so that lock and the core's lock are
    // never held together here.
    mixer.setOutputRate(format.samplesPerSec);
    return AUDIO_OK;
}

WaveFormat AudioDevice::primaryFormat()
{
    std::lock_guard<std::mutex> g(formatLock);
    return primary;
}

} // namespace platform
