// A title with SOUND objects played by the host, from the definitions and
// from the scene's snapshot: the events of plays, stops, pauses and
// resumptions of one sound shared by two objects; and what is heard of the
// sounds of SOUND objects, buttons and animations with and without
// -nosound.
#include "HostTitle.h"
#include "media/MediaSupport.h"
#include "objects/AnimoFiles.h"
#include "platform/headless/Headless.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using CMC_SoundTitle = testsupport::HostTitle;

// A and B name one file of the sound-effects folder in two letter cases:
// each play reports to both. C hears the end only in a caret form, which
// a sound never raises; D names no file and never starts. Each turn,
// timers apart: a play to its end; a play stopped without its end; a
// pause and a resumption; a play of a paused sound (which resumes it)
// stopped with its end, reported in the next frame.
TEST_F(CMC_SoundTitle, PlaysStopsAndPausesOfASharedSound)
{
    auto on = [](const char* object, const char* event, const char* text) {
        return std::string(object) + ":" + event + "={LOG^ADD(\"" + text + "\");}\n";
    };
    auto timer = [](const char* name, int elapse, const char* code) {
        return std::string("OBJECT=") + name + "\n" + name + ":TYPE=TIMER\n" + name + ":ELAPSE=" +
               std::to_string(elapse) + "\n" + name + ":TICKS=1\n" + name + ":ONTICK={" + code + "}\n";
    };
    title({{"Rara/application.def", oneScene()},
           {"Rara/S/S.cnv", "OBJECT=LOG\nLOG:TYPE=STRING\nLOG:VALUE=.\nLOG:TOINI=TRUE\n"
                            "OBJECT=A\nA:TYPE=SOUND\nA:FILENAME=tone.wav\n" +
                                on("A", "ONSTARTED", "As") + on("A", "ONFINISHED", "Af") + on("A", "ONRESUMED", "Ar") +
                                "OBJECT=B\nB:TYPE=SOUND\nB:FILENAME=TONE.WAV\n" + on("B", "ONSTARTED", "Bs") +
                                on("B", "ONFINISHED", "Bf") + on("B", "ONRESUMED", "Br") +
                                "OBJECT=C\nC:TYPE=SOUND\nC:FILENAME=tone.wav\n" + on("C", "ONFINISHED^X", "C") +
                                "OBJECT=D\nD:TYPE=SOUND\nD:FILENAME=none.wav\n" + on("D", "ONSTARTED", "D") +
                                timer("T1", 100, "A^PLAY();D^PLAY();D^STOP();LOG^ADD(\"|\");") +
                                timer("T2", 500, "A^PLAY();A^STOP(FALSE);LOG^ADD(\"|\");") +
                                timer("T3", 900, "B^PLAY();B^PAUSE();B^RESUME();LOG^ADD(\"|\");") +
                                timer("T4", 1300, "A^PLAY();A^PAUSE();A^PLAY();A^STOP();LOG^ADD(\"|\");") +
                                timer("QUIT", 1700, "GAME^EXIT();")}});
    tmp.write("Wavs/tone.wav", mediatest::pcmWav(mediatest::ramp(2205))); // 100 ms
    fromDefinitionsThenSnapshot("Rara/S/S.cnv", [this](bool fromSnapshot) {
        tmp.write("Quarnel.ini", "");
        EXPECT_EQ(run("-nogfx -frames 5000"), 0) << "from the snapshot " << fromSnapshot;
        EXPECT_EQ(setting("S", "LOG"), ".AsBs|AfBf" "AsBs|" "AsBsArBr|AfBf" "AsBsArBr|AfBf")
            << "from the snapshot " << fromSnapshot;
    });
}

// Keeps what the title's sounds mixed from the first pass on; with click
// set, the mouse clicks at (50, 30) in passes 20 to 22.
struct Heard {
    bool click = false;
    std::vector<int16_t> samples;
    static void feed(platform::HeadlessPlatform& platform, uint64_t pass, void* data)
    {
        Heard* h = static_cast<Heard*>(data);
        if (pass == 1)
            platform.captureAudio(true);
        std::vector<int16_t> more = platform.takeCapturedAudio();
        h->samples.insert(h->samples.end(), more.begin(), more.end());
        platform::Mouse& mouse = platform.input().mouse();
        if (h->click && pass == 20)
            mouse.moveTo(50, 30);
        else if (h->click && pass == 21)
            mouse.button(0, true);
        else if (h->click && pass == 22)
            mouse.button(0, false);
    }
};

// With -nosound nothing is heard of a SOUND played by a behaviour, of a
// button's sound, nor of an animation's frame sound, loaded or streamed;
// each still starts and ends when it would be heard: the title's events
// come as they do with sound, each end after as many ticks of a 10 ms timer.
TEST_F(CMC_SoundTitle, NoSoundSilencesEverySoundAndKeepsItsEvents)
{
    const std::string common = "OBJECT=LOG\nLOG:TYPE=STRING\nLOG:VALUE=.\nLOG:TOINI=TRUE\n"
                               "OBJECT=N\nN:TYPE=INTEGER\nN:VALUE=0\n"
                               "OBJECT=TICK\nTICK:TYPE=TIMER\nTICK:ELAPSE=10\nTICK:ONTICK={N^ADD(1);}\n"
                               "OBJECT=QUIT\nQUIT:TYPE=TIMER\nQUIT:ELAPSE=900\nQUIT:TICKS=1\nQUIT:ONTICK={GAME^EXIT();}\n";
    const std::string sound = "OBJECT=A\nA:TYPE=SOUND\nA:FILENAME=tone.wav\nA:ONSTARTED={LOG^ADD(\"s\");}\n"
                              "A:ONFINISHED={LOG^ADD(\"f\");LOG^ADD(N);}\n";
    const std::string animation = "OBJECT=M\nM:TYPE=ANIMO\nM:FILENAME=talk.ann\nM:ONSTARTED={LOG^ADD(\"s\");}\n"
                                  "M:ONFINISHED={LOG^ADD(\"f\");LOG^ADD(N);}\n";
    const std::string start = "OBJECT=GO\nGO:TYPE=TIMER\nGO:ELAPSE=200\nGO:TICKS=1\n";
    const struct {
        const char* source;
        std::string scene;
        uint32_t animoFlags;
        bool click;
    } cases[] = {
        {"a SOUND", sound + start + "GO:ONTICK={A^PLAY();}\n", 0, false},
        {"a button's sound", sound + "OBJECT=B\nB:TYPE=BUTTON\nB:RECT=10,10,100,50\nB:ENABLE=TRUE\nB:SNDONCLICK=A\n",
         0, true},
        {"an animation's sound", animation + start + "GO:ONTICK={M^PLAY(\"TALK\");}\n", 0, false},
        {"an animation's streamed sound", animation + start + "GO:ONTICK={M^PLAY(\"TALK\");}\n",
         ANIMO_STREAMED_SOUNDS, false},
    };
    tmp.write("Wavs/tone.wav", mediatest::pcmWav(mediatest::ramp(4410))); // 200 ms
    for (const auto& c : cases) {
        title({{"Rara/application.def", oneScene()}, {"Rara/S/S.cnv", common + c.scene}});
        ASSERT_TRUE(animotest::writeAnimation(nullptr, tmp.file("Rara/S/talk.ann"), {{4, 4, 0, 0, 0xF800}},
                                              {{"TALK", {0, 0, 0}, {}, "tone.wav"}}, c.animoFlags));
        std::string withSound;
        for (const char* switches : {"-nogfx -frames 200", "-nogfx -nosound -frames 200"}) {
            tmp.write("Quarnel.ini", "");
            Heard heard;
            heard.click = c.click;
            testsupport::FeedInUse feed(&Heard::feed, &heard);
            EXPECT_EQ(run(switches), 0) << c.source << ", " << switches;
            const std::string log = setting("S", "LOG");
            const size_t loud = size_t(std::count_if(heard.samples.begin(), heard.samples.end(),
                                                     [](int16_t s) { return s != 0; }));
            EXPECT_GT(heard.samples.size(), 2u * 22050u / 2) << c.source << ", " << switches;
            if (withSound.empty()) {
                withSound = log;
                EXPECT_GT(loud, 4000u) << c.source;
                EXPECT_NE(log.find('f'), std::string::npos) << c.source << ": " << log;
            } else {
                EXPECT_EQ(loud, 0u) << c.source;
                EXPECT_EQ(log, withSound) << c.source;
            }
        }
    }
}

} // namespace
