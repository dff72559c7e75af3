// The host program in a window with SDL's disk sound driver, which writes
// the stream the program sends to the sound device into a file: what a
// listener would hear of a title's sounds with and without -nosound.
#ifdef QUARNEL_TEST_X11
#include "media/MediaSupport.h"
#include "objects/AnimoFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros would change.
#include "HostInWindow.h"

#include <algorithm>
#include <string>

namespace {

using HostSoundTest = testsupport::HostInWindow;

// A SOUND and an animation's frame sound start together; the SOUND's end
// ends the title. Without -nosound the device is sent both; with it, a
// stream as long of silence only, and the title ends all the same.
TEST_F(HostSoundTest, NoSoundSendsTheDeviceOnlySilence)
{
    testsupport::writeTitle(
        tmp, {{"Quarnel.ini", "[MAIN]\nTITLE=Quarnel sound test\n"},
              {"Rara/application.def", testsupport::oneScene()},
              {"Rara/S/S.cnv", "OBJECT=A\nA:TYPE=SOUND\nA:FILENAME=tone.wav\nA:ONFINISHED={GAME^EXIT();}\n"
                               "OBJECT=M\nM:TYPE=ANIMO\nM:FILENAME=talk.ann\n"
                               "OBJECT=GO\nGO:TYPE=BEHAVIOUR\nGO:CODE={A^PLAY();M^PLAY(\"TALK\");}\n"
                               "OBJECT=S\nS:ONINIT=GO\n"}});
    tmp.write("Wavs/tone.wav", mediatest::pcmWav(mediatest::ramp(6615))); // 300 ms
    ASSERT_TRUE(animotest::writeAnimation(nullptr, tmp.file("Rara/S/talk.ann"), {{4, 4, 0, 0, 0xF800}},
                                          {{"TALK", {0}, {}, "tone.wav"}}));
    for (bool quiet : {false, true}) {
        const std::string stream = tmp.file(quiet ? "quiet.raw" : "heard.raw");
        std::vector<std::string> switches{"-window"};
        if (quiet)
            switches.push_back("-nosound");
        start(tmp.path(), switches, {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", stream}});
        ASSERT_EQ(waitForExit(), 0) << quiet << ": " << testsupport::readFile(tmp.file("err.txt"));
        const std::string bytes = testsupport::readFile(stream);
        const size_t loud = size_t(std::count_if(bytes.begin(), bytes.end(), [](char b) { return b != 0; }));
        // 16-bit stereo at the device's rate, for at least the sound's 300 ms.
        EXPECT_GT(bytes.size(), size_t(4 * 11025 * 3 / 10)) << quiet;
        if (quiet)
            EXPECT_EQ(loud, 0u);
        else
            EXPECT_GT(loud, 10000u);
    }
}

} // namespace
#endif
