// Sound buffers and the mixer, on the headless backend whose devices mix as
// a manual clock advances.
#include "platform/Audio.h"
#include "platform/headless/Headless.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace platform;

// Mono, 22050 Hz, 16-bit: two bytes per frame, so 44100 bytes hold one second and 22050 bytes half
// a second, as the tests below count.
const WaveFormat MONO16 = WaveFormat::pcm(1, 22050, 16);

// Fills a 16-bit buffer with one value in every sample.
void fillConstant(SoundBuffer& b, int16_t value)
{
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // Offset 0 and size 0 with the last argument true lock the whole buffer, which comes back as
    // one part: n1 is the full size and p2 is null. An ASSERT failing here returns from this
    // helper only, not from the calling test.
    ASSERT_EQ(b.lock(0, 0, &p1, &n1, &p2, &n2, true), AUDIO_OK);
    ASSERT_EQ(n1, b.size());
    ASSERT_EQ(p2, nullptr);
    int16_t* s = static_cast<int16_t*>(p1);
    // Two bytes per 16-bit sample, so n1 / 2 samples fill all n1 bytes.
    for (uint32_t i = 0; i < n1 / 2; ++i)
        s[i] = value;
    ASSERT_EQ(b.unlock(p1, n1, p2, n2), AUDIO_OK);
}

class HeadlessAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own device, with the primary format set before any buffer is made
        // from it.
        device = platform.createAudioDevice();
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(device->setPrimaryFormat(MONO16), AUDIO_OK);
    }
    // The error starts at -1, so a call that never writes its out-parameter fails the check
    // instead of passing as AUDIO_OK.
    std::unique_ptr<SoundBuffer> buffer(int bytes, const WaveFormat& format = MONO16)
    {
        int error = -1;
        std::unique_ptr<SoundBuffer> b = device->createBuffer(bytes, format, &error);
        EXPECT_EQ(error, AUDIO_OK);
        return b;
    }
    uint32_t cursor(SoundBuffer& b)
    {
        uint32_t play = 0, write = 0;
        EXPECT_EQ(b.getCurrentPosition(&play, &write), AUDIO_OK);
        // The headless backend reports the play and write cursors as the same value, so either one
        // can be returned.
        EXPECT_EQ(play, write);
        return play;
    }

    // Declared before platform because members are built in declaration order and platform is
    // constructed from this clock.
    ManualClock clock{1000};
    HeadlessPlatform platform{clock};
    std::unique_ptr<AudioDevice> device;
};

TEST_F(HeadlessAudioTest, SoundBufferLocksInTwoPartsAtTheWrap)
{
    auto b = buffer(1000);
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // 900 + 200 runs 100 bytes past the 1000-byte end, so the region splits into 100 bytes at
    // offsets 900..999 and 100 bytes at 0..99.
    ASSERT_EQ(b->lock(900, 200, &p1, &n1, &p2, &n2), AUDIO_OK);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 100u);
    ASSERT_NE(p2, nullptr);
    std::memset(p1, 0x11, n1);
    std::memset(p2, 0x22, n2);
    // A second lock while one is open is refused.
    void* q = nullptr;
    uint32_t m = 0;
    // The second part's out-parameters may be null when the region cannot wrap; the call fails
    // only because the first lock is still open.
    EXPECT_EQ(b->lock(0, 10, &q, &m, nullptr, nullptr), AUDIO_INVALID_CALL);
    // Only the bytes said to be written are written back.
    ASSERT_EQ(b->unlock(p1, n1, p2, 50), AUDIO_OK);

    // The whole-buffer lock reads back what the partial unlock kept: 0x22 in bytes 0..49 only, the
    // untouched zeros of a new buffer in 50..899, and 0x11 in 900..999.
    ASSERT_EQ(b->lock(0, 0, &p1, &n1, &p2, &n2, true), AUDIO_OK);
    ASSERT_EQ(n1, 1000u);
    EXPECT_EQ(n2, 0u);
    const uint8_t* all = static_cast<const uint8_t*>(p1);
    EXPECT_EQ(all[0], 0x22);
    EXPECT_EQ(all[49], 0x22);
    EXPECT_EQ(all[50], 0);
    EXPECT_EQ(all[899], 0);
    EXPECT_EQ(all[900], 0x11);
    EXPECT_EQ(all[999], 0x11);
    // Unlocking with zero bytes written closes the lock without changing any content.
    EXPECT_EQ(b->unlock(p1, 0, p2, 0), AUDIO_OK);

    // A region that ends exactly at the end has no second part.
    ASSERT_EQ(b->lock(600, 400, &p1, &n1, &p2, &n2), AUDIO_OK);
    EXPECT_EQ(n1, 400u);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(n2, 0u);
    EXPECT_EQ(b->unlock(p1, n1, nullptr, 0), AUDIO_OK);
}

TEST_F(HeadlessAudioTest, PlayCursorMovesWithTheClock)
{
    auto b = buffer(44100); // one second
    ASSERT_EQ(b->play(true), AUDIO_OK);
    EXPECT_EQ(b->status(), uint32_t(SOUND_PLAYING | SOUND_LOOPING));
    EXPECT_EQ(cursor(*b), 0u);
    // 100 ms at 22050 Hz is 2205 frames, which is 4410 bytes at two bytes per frame.
    clock.advance(100);
    EXPECT_EQ(cursor(*b), 4410u);
    // Past the end a looping buffer starts again.
    clock.advance(1000);
    // 1000 ms more is 44100 bytes, exactly one lap of this buffer, so the cursor wraps back to the
    // same 4410.
    EXPECT_EQ(cursor(*b), 4410u);
    EXPECT_NE(b->status() & SOUND_PLAYING, 0u);

    // Twice the frequency moves it twice as fast.
    ASSERT_EQ(b->setFrequency(44100), AUDIO_OK);
    clock.advance(100);
    // At 44100 Hz, 100 ms is 4410 frames, or 8820 bytes added to the earlier 4410.
    EXPECT_EQ(cursor(*b), 4410u + 8820u);
    // A frequency of 0 returns the buffer to its format's own rate, which getFrequency then
    // reports as 22050.
    ASSERT_EQ(b->setFrequency(0), AUDIO_OK);
    uint32_t hz = 0;
    ASSERT_EQ(b->getFrequency(&hz), AUDIO_OK);
    EXPECT_EQ(hz, 22050u);

    // A stopped buffer keeps its cursor.
    ASSERT_EQ(b->stop(), AUDIO_OK);
    clock.advance(500);
    EXPECT_EQ(cursor(*b), 4410u + 8820u);
    EXPECT_EQ(b->status(), 0u);
    // Without the clock moving, nothing moves.
    ASSERT_EQ(b->setCurrentPosition(101), AUDIO_OK);
    // 101 is rounded down to the 2-byte frame boundary, giving 100.
    EXPECT_EQ(cursor(*b), 100u); // a whole sample frame
    ASSERT_EQ(b->play(false), AUDIO_OK);
    EXPECT_EQ(cursor(*b), 100u);
}

TEST_F(HeadlessAudioTest, ANonLoopingBufferStopsAtItsEnd)
{
    auto b = buffer(22050); // half a second
    ASSERT_EQ(b->play(false), AUDIO_OK);
    EXPECT_EQ(b->status(), uint32_t(SOUND_PLAYING));
    clock.advance(400);
    EXPECT_EQ(b->status(), uint32_t(SOUND_PLAYING));
    // 400 ms is 8820 frames, or 17640 bytes. At 499 ms the cursor is still short of the 22050-byte
    // end; the 500th millisecond reaches it.
    EXPECT_EQ(cursor(*b), 17640u);
    clock.advance(99);
    EXPECT_EQ(b->status(), uint32_t(SOUND_PLAYING));
    clock.advance(1);
    EXPECT_EQ(b->status(), 0u);
    // On reaching its end, a non-looping buffer clears its status and rewinds its cursor to 0.
    EXPECT_EQ(cursor(*b), 0u);
    // And plays again from the start.
    ASSERT_EQ(b->play(false), AUDIO_OK);
    clock.advance(10);
    EXPECT_EQ(cursor(*b), 440u);
}

TEST_F(HeadlessAudioTest, ALostBufferIsSilentUntilRestored)
{
    auto b = buffer(44100);
    fillConstant(*b, 1000);
    ASSERT_EQ(b->play(true), AUDIO_OK);
    clock.advance(100);
    // Losing the buffer keeps its playing and looping flags and adds SOUND_LOST; lock and play
    // then return AUDIO_BUFFER_LOST.
    platform.loseSoundBuffers();
    EXPECT_EQ(b->status(), uint32_t(SOUND_PLAYING | SOUND_LOOPING | SOUND_LOST));
    void* p = nullptr;
    uint32_t n = 0;
    EXPECT_EQ(b->lock(0, 10, &p, &n, nullptr, nullptr), AUDIO_BUFFER_LOST);
    EXPECT_EQ(b->play(true), AUDIO_BUFFER_LOST);
    platform.captureAudio(true);
    clock.advance(100);
    // The cursor stays at the 4410 it had when the buffer was lost: a lost buffer does not advance
    // with the clock.
    EXPECT_EQ(cursor(*b), 4410u);
    std::vector<int16_t> silent = platform.takeCapturedAudio();
    // Capture is stereo at the 22050 Hz primary rate, so 100 ms is 2205 frames of two samples
    // each, all of them silence here.
    ASSERT_EQ(silent.size(), 2u * 2205u);
    for (int16_t s : silent)
        ASSERT_EQ(s, 0);
    ASSERT_EQ(b->restore(), AUDIO_OK);
    EXPECT_EQ(b->status(), uint32_t(SOUND_PLAYING | SOUND_LOOPING));
    clock.advance(10);
    // After the restore, 10 ms adds 220 frames, 440 bytes: 4410 + 440 = 4850. The captured samples
    // carry the filled value 1000 again.
    EXPECT_EQ(cursor(*b), 4850u);
    std::vector<int16_t> heard = platform.takeCapturedAudio();
    ASSERT_EQ(heard.size(), 2u * 220u);
    EXPECT_EQ(heard[0], 1000);
}

TEST_F(HeadlessAudioTest, NoDeviceAndARefusedPrimaryFormat)
{
    platform.setAudioAvailable(false);
    // With audio marked unavailable, the platform returns no device at all.
    EXPECT_EQ(platform.createAudioDevice(), nullptr);
    platform.setAudioAvailable(true);
    auto other = platform.createAudioDevice();
    ASSERT_NE(other, nullptr);
    platform.refusePrimaryFormat(true);
    EXPECT_EQ(other->setPrimaryFormat(MONO16), AUDIO_BAD_FORMAT);
    platform.refusePrimaryFormat(false);
    EXPECT_EQ(other->setPrimaryFormat(WaveFormat::pcm(2, 44100, 16)), AUDIO_OK);
    EXPECT_EQ(other->primaryFormat().samplesPerSec, 44100u);
    // Setting the primary format also sets the device mixer's output rate to the format's sample
    // rate.
    EXPECT_EQ(other->getMixer().outputRate(), 44100u);
}

TEST_F(HeadlessAudioTest, BadArgumentsGiveTheirErrors)
{
    int error = 0;
    // Negative and zero sizes are both parameter errors.
    EXPECT_EQ(device->createBuffer(-4, MONO16, &error), nullptr);
    EXPECT_EQ(error, AUDIO_INVALID_PARAMS);
    EXPECT_EQ(device->createBuffer(0, MONO16, &error), nullptr);
    EXPECT_EQ(error, AUDIO_INVALID_PARAMS);
    WaveFormat odd = MONO16;
    // A block alignment of 3 does not match mono 16-bit, whose frames are 2 bytes, so the format
    // is refused.
    odd.blockAlign = 3;
    EXPECT_EQ(device->createBuffer(100, odd, &error), nullptr);
    EXPECT_EQ(error, AUDIO_BAD_FORMAT);
    WaveFormat adpcm = MONO16;
    // Format tag 2 is refused with AUDIO_BAD_FORMAT, the same error as the bad alignment.
    adpcm.formatTag = 2;
    EXPECT_EQ(device->createBuffer(100, adpcm, &error), nullptr);
    EXPECT_EQ(error, AUDIO_BAD_FORMAT);
    EXPECT_EQ(device->setPrimaryFormat(odd), AUDIO_BAD_FORMAT);

    auto b = buffer(100);
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // The offset must fall inside the 100 bytes, the size must not exceed 100, a size of 0 needs
    // the whole-buffer flag, and p1 may not be null.
    EXPECT_EQ(b->lock(100, 1, &p1, &n1, &p2, &n2), AUDIO_INVALID_PARAMS);
    EXPECT_EQ(b->lock(0, 101, &p1, &n1, &p2, &n2), AUDIO_INVALID_PARAMS);
    EXPECT_EQ(b->lock(0, 0, &p1, &n1, &p2, &n2), AUDIO_INVALID_PARAMS);
    EXPECT_EQ(b->lock(0, 10, nullptr, &n1, &p2, &n2), AUDIO_INVALID_PARAMS);
    // A wrapping region needs somewhere to put its second part.
    EXPECT_EQ(b->lock(90, 20, &p1, &n1, nullptr, nullptr), AUDIO_INVALID_PARAMS);
    // There is no lock open, so unlock is an invalid call.
    EXPECT_EQ(b->unlock(p1, 1, nullptr, 0), AUDIO_INVALID_CALL);
    EXPECT_EQ(b->setCurrentPosition(100), AUDIO_INVALID_PARAMS);
    // Volume is in hundredths of a decibel: 1 above full and -10001 below -10000 are refused. Pan
    // 10001 and the frequencies 99 and 200001 are refused as well.
    EXPECT_EQ(b->setVolume(1), AUDIO_INVALID_PARAMS);
    EXPECT_EQ(b->setVolume(-10001), AUDIO_INVALID_PARAMS);
    EXPECT_EQ(b->setPan(10001), AUDIO_INVALID_PARAMS);
    EXPECT_EQ(b->setFrequency(99), AUDIO_INVALID_PARAMS);
    EXPECT_EQ(b->setFrequency(200001), AUDIO_INVALID_PARAMS);
    EXPECT_EQ(b->getVolume(nullptr), AUDIO_INVALID_PARAMS);
    int volume = 1;
    ASSERT_EQ(b->getVolume(&volume), AUDIO_OK);
    // A new buffer starts at volume 0, full volume.
    EXPECT_EQ(volume, 0);
}

// The mixer alone, as a backend's audio thread pulls from it.
class MixerTest : public ::testing::Test {
protected:
    // 2000 bytes is 1000 frames of one constant value, played looping so that the mixer never runs
    // out of samples.
    std::unique_ptr<SoundBuffer> constant(int16_t value, int volume, int pan)
    {
        int error = -1;
        std::unique_ptr<SoundBuffer> b = mixer.createBuffer(2000, MONO16, &error);
        EXPECT_EQ(error, AUDIO_OK);
        fillConstant(*b, value);
        EXPECT_EQ(b->setVolume(volume), AUDIO_OK);
        EXPECT_EQ(b->setPan(pan), AUDIO_OK);
        EXPECT_EQ(b->play(true), AUDIO_OK);
        return b;
    }
    // Turns hundredths of a decibel into an amplitude factor: -600 gives 10^-0.3, about 0.501, and
    // -2000 gives 0.1.
    static double gain(int hundredthsDb) { return std::pow(10.0, hundredthsDb / 2000.0); }

    Mixer mixer;
};

TEST_F(MixerTest, TwoBuffersAtDifferentVolumesAndPans)
{
    mixer.setOutputRate(22050);
    // A at -6 dB in the middle; B at full volume, panned right by 20 dB.
    auto a = constant(10000, -600, 0);
    auto b = constant(8000, 0, 2000);
    int16_t out[2 * 64];
    mixer.mix(out, 64);
    const double left = 10000 * gain(-600) + 8000 * gain(-2000);
    // Panning B right by 20 dB cuts only its left side: left is about 5012 + 800 = 5812, right
    // about 5012 + 8000 = 13012.
    const double right = 10000 * gain(-600) + 8000;
    for (int i = 0; i < 64; ++i) {
        EXPECT_NEAR(out[2 * i], left, 2.0) << i;
        EXPECT_NEAR(out[2 * i + 1], right, 2.0) << i;
    }
    // Fully to one side silences the other; -10000 silences the buffer.
    ASSERT_EQ(b->setPan(-10000), AUDIO_OK);
    ASSERT_EQ(a->setVolume(-10000), AUDIO_OK);
    mixer.mix(out, 4);
    EXPECT_EQ(out[0], 8000);
    EXPECT_EQ(out[1], 0);
    // Buffers silenced by volume or pan still count as playing.
    EXPECT_EQ(mixer.playingCount(), 2);
}

// A muted buffer adds nothing, yet plays on as a heard one: its cursor
// moves, it ends in its time, and its volume is kept for when it is
// heard again.
TEST_F(MixerTest, AMutedBufferPlaysOnUnheard)
{
    mixer.setOutputRate(22050);
    auto heard = constant(1000, 0, 0);
    auto muted = constant(8000, -600, 0);
    muted->setMuted(true);
    // Calling play(false) on the muted buffer, already playing, switches it to non-looping so that
    // it ends after its 1000 frames.
    ASSERT_EQ(muted->play(false), AUDIO_OK);
    int16_t out[2 * 600];
    mixer.mix(out, 600);
    for (int16_t s : out)
        ASSERT_EQ(s, 1000);
    uint32_t cursor = 0;
    ASSERT_EQ(muted->getCurrentPosition(&cursor, nullptr), AUDIO_OK);
    // At equal rates, 600 output frames move the cursor 600 frames, which is 1200 bytes.
    EXPECT_EQ(cursor, 1200u);
    mixer.mix(out, 400); // its 1000 samples are over
    EXPECT_EQ(muted->status(), 0u);
    EXPECT_EQ(mixer.playingCount(), 1);

    muted->setMuted(false);
    ASSERT_EQ(muted->play(false), AUDIO_OK);
    mixer.mix(out, 4);
    // Unmuted, the buffer is heard again at its kept -600 volume, about 4009 added to 1000.
    EXPECT_NEAR(out[0], 1000 + 8000 * gain(-600), 2.0);
}

TEST_F(MixerTest, FullScaleClipsInsteadOfWrapping)
{
    auto a = constant(30000, 0, 0);
    auto b = constant(30000, 0, 0);
    int16_t out[8];
    // 30000 + 30000 exceeds the 16-bit range, so every sample saturates at 32767 instead of
    // wrapping negative; two -30000s saturate at -32768.
    mixer.mix(out, 4);
    for (int16_t s : out)
        EXPECT_EQ(s, 32767);
    fillConstant(*a, -30000);
    fillConstant(*b, -30000);
    mixer.mix(out, 4);
    for (int16_t s : out)
        EXPECT_EQ(s, -32768);
}

TEST_F(MixerTest, EightBitStereoAndResampling)
{
    int error = -1;
    // 8 bytes of 8-bit stereo is four frames at 11025 Hz. Mixed out at 22050 Hz, each input frame
    // spans two output frames.
    auto b = mixer.createBuffer(8, WaveFormat::pcm(2, 11025, 8), &error);
    ASSERT_NE(b, nullptr);
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(b->lock(0, 0, &p1, &n1, &p2, &n2, true), AUDIO_OK);
    // Silence is 0x80; frames (left, right): (0x80, 0x90), (0xA0, 0x80), ...
    const uint8_t bytes[8] = {0x80, 0x90, 0xA0, 0x80, 0x80, 0x80, 0x80, 0x80};
    std::memcpy(p1, bytes, 8);
    ASSERT_EQ(b->unlock(p1, 8, p2, 0), AUDIO_OK);
    ASSERT_EQ(b->play(false), AUDIO_OK);
    mixer.setOutputRate(22050);
    int16_t out[2 * 10] = {};
    mixer.mix(out, 10);
    // Half steps: frame 0, then halfway to frame 1, then frame 1.
    EXPECT_EQ(out[0], 0);
    // 8-bit samples are centred on 0x80 and shifted up by 8 bits: 0x90 becomes 0x10 << 8.
    EXPECT_EQ(out[1], 0x10 << 8);
    EXPECT_EQ(out[2], 0x10 << 8);
    // Halfway between right values 0x90 and 0x80 interpolates to 0x08 above centre.
    EXPECT_EQ(out[3], 0x08 << 8);
    EXPECT_EQ(out[4], 0x20 << 8);
    EXPECT_EQ(out[5], 0);
    // Four frames at half speed: eight output frames, then silence.
    EXPECT_EQ(out[16], 0);
    EXPECT_EQ(b->status(), 0u);
    // These calls pass a null output and a negative frame count; the test only requires that they
    // return.
    mixer.mix(nullptr, 5);
    mixer.mix(out, -1);
}

TEST_F(MixerTest, ABufferMayOutliveItsMixer)
{
    std::unique_ptr<Mixer> own(new Mixer);
    int error = -1;
    auto b = own->createBuffer(100, MONO16, &error);
    ASSERT_NE(b, nullptr);
    // The mixer is destroyed while the buffer it made lives on, and the buffer still accepts play
    // and reports its status.
    own.reset();
    EXPECT_EQ(b->play(true), AUDIO_OK);
    EXPECT_EQ(b->status(), uint32_t(SOUND_PLAYING | SOUND_LOOPING));
}

} // namespace
