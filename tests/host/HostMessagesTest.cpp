// What the program says about a title that cannot have what it asks for, as
// a person starting it sees it: each case runs the program on a small title
// of its own and checks its whole output (one line per cause, once) and its
// exit code. Then the program plays the demo from a folder whose name has a
// blank and letters with diacritics.
#include "HostTitle.h"
#include "graphics/ImageFileData.h"
#include "support/ChildProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using HostMessagesTest = testsupport::HostTitle;
using Clock = std::chrono::steady_clock;

using Environment = testsupport::ChildEnvironment;

// The value of a key in a settings file's text; empty when missing.
std::string valueIn(const std::string& text, const std::string& key)
{
    const size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + key.size() + 2;
    return text.substr(start, text.find_first_of("\r\n", start) - start);
}

// A WAV file of the format chunk given and a little data.
std::string wav(const std::string& format)
{
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const std::string chunks = "fmt " + le32(uint32_t(format.size())) + format + "data" + le32(8) + std::string(8, '\0');
    return "RIFF" + le32(uint32_t(4 + chunks.size())) + "WAVE" + chunks;
}

// tag, channels, 22050 Hz, bits, then the extra bytes.
std::string fmt(int tag, int channels, int bits, const std::string& extra = std::string())
{
    const int align = channels * bits / 8;
    const uint32_t rate = 22050, bytes = rate * uint32_t(align);
    std::string f{char(tag), char(tag >> 8), char(channels), 0};
    for (uint32_t v : {rate, bytes})
        f += std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    f += std::string{char(align), 0, char(bits), 0};
    return f + extra;
}

std::string zipCodedPsd()
{
    imagedata::PsdLayer layer{0, 0, 2, 2, "Zipped", {}, {}};
    for (int id : {0, 1, 2})
        layer.channels.push_back(imagedata::PsdChannel{id, 3, imagedata::Bytes{1, 2, 3, 4, 5}});
    const imagedata::Bytes b = imagedata::psd({layer}, 1);
    return std::string(b.begin(), b.end());
}

// The title plays S, whose ONINIT runs `code` and ends it.
std::string endsAfter(const std::string& code)
{
    return "OBJECT=GO\nGO:TYPE=BEHAVIOUR\nGO:CODE={" + code + "GAME^EXIT();}\nOBJECT=S\nS:ONINIT=GO\n";
}

// Bytes of no definition text: control bytes among letters.
const std::string binary("OB\x01\x02JE\x03\x04CT\x05\x00\x06=\x07\x08", 15);

// A title with a phone P: it counts its frames in FRAMES, and keeps what the
// phone found in MODEM (kept in its settings file), ending once it is known.
const std::string phoneTitle =
    "OBJECT=FRAMES\nFRAMES:TYPE=INTEGER\nFRAMES:VALUE=0\nFRAMES:TOINI=TRUE\n"
    "OBJECT=MODEM\nMODEM:TYPE=STRING\nMODEM:TOINI=TRUE\n"
    "OBJECT=T\nT:TYPE=TIMER\nT:ELAPSE=1\nT:ENABLED=TRUE\nT:ONTICK={FRAMES^INC();}\n"
    "OBJECT=P\nP:TYPE=PHONEEXT\n"
    "P:ONMODEMFOUND={MODEM^SET(\"found\");GAME^EXIT();}\n"
    "P:ONMODEMNOTFOUND={MODEM^SET(\"none\");GAME^EXIT();}\n";

// A title with a phone P that ends when P's call does and the line then
// places no call; it plays on, to a frame bound, while it does.
const std::string callTitle = "OBJECT=DIALED\nDIALED:TYPE=BOOL\nDIALED:VALUE=TRUE\n"
                              "OBJECT=P\nP:TYPE=PHONEEXT\nP:ONDISCONNECTED={DIALED^SET(P^DIAL(\"1\"));"
                              "@IF(\"DIALED'FALSE\",{GAME^EXIT();},\"\");}\n";

struct Case {
    const char* what;
    // The title's files below its folder; "Rara/S/S.cnv" is S's definition.
    std::vector<std::pair<std::string, std::string>> files;
    // The program's arguments; "%T" stands for the title's folder.
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
    // The whole output; "%T" stands for the title's folder, "%P" for the
    // port of the case, "%X" for a display that never answers and "%D" for
    // its port (here and in the environment).
    std::string told;
    int code;
    // The modes of files and folders below the title's folder ("." the
    // folder itself) while the program runs as an ordinary user (root may
    // read and write anywhere). Every case starts in the title's folder,
    // whose settings it has.
    std::vector<std::pair<std::string, unsigned>> modes = {};
    // A frame counter of the title's settings must rise while it waits for
    // its phone.
    bool framesGoOn = false;
};

using testsupport::filesBelow;

// A display that takes connections and never answers, for the cases that
// name it.
const testsupport::SilentXDisplay& silentDisplay()
{
    static const testsupport::SilentXDisplay display;
    return display;
}

std::string filled(std::string text, const std::string& folder, int port)
{
    const std::pair<const char*, std::string> values[] = {
        {"%T", folder},
        {"%P", std::to_string(port)},
        {"%X", silentDisplay().name()},
        {"%D", std::to_string(silentDisplay().port())}};
    for (const auto& v : values)
        for (size_t at; (at = text.find(v.first)) != std::string::npos;)
            text.replace(at, 2, v.second);
    return text;
}

TEST_F(HostMessagesTest, EachCauseIsToldOnceInOneLine)
{
    const std::string phoneScene = testsupport::oneScene() + "S:DLLS=Phone.dll\n";
    const std::string played = "; only 8- and 16-bit PCM and Microsoft ADPCM, mono or stereo, are played: ";
    // The extensible format: 24 valid bits of 32, the PCM sub-format.
    const std::string extensible =
        fmt(0xFFFE, 2, 32, std::string("\x16\x00\x18\x00\x03\x00\x00\x00\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00"
                                       "\x00\xAA\x00\x38\x9B\x71",
                                       24));
    // A baresip of the test's own (bin/baresip) at the port of the case,
    // which offers the title's line a call and, once it is accepted, does
    // what STANDIN_AFTER says.
    const char* fixtures = std::getenv("QUARNEL_FIXTURES");
    const std::vector<std::pair<std::string, std::string>> standInCall = {
        {"Rara/application.def", phoneScene},
        {"Rara/S/S.cnv", callTitle},
        {"bin/baresip", testsupport::readFile(std::string(fixtures ? fixtures : ".") + "/baresip-stand-in")},
        {"sip/config", "module_path %T/sip\nmodule_app menu.so\nmodule_app ctrl_tcp.so\nctrl_tcp_listen 127.0.0.1:%P\n"},
        {"sip/ctrl_tcp.so", ""},
        {"sip/accounts", "<sip:title@127.0.0.1>\n"}};
    // A title whose snapshot is damaged, beside good definitions.
    const std::vector<std::pair<std::string, std::string>> damagedSnapshot = {
        {"Rara/application.def", testsupport::oneScene()},
        {"Rara/application.bin", binary},
        {"Rara/S/S.cnv", endsAfter("")}};
    const std::vector<std::pair<std::string, unsigned>> readOnlyTitle = {{".", 0555}, {"Quarnel.ini", 0444}};
    const Case cases[] = {
        {"-path naming a file", {{"game.txt", "x"}}, {"-path", "%T/game.txt", "-nogfx"}, {},
         "Quarnel: the title folder \"%T/game.txt\" is a file, not a folder\n", 1},
        {"-path to a folder that is not there, with letters that code page 1250 lacks",
         {},
         {"-path", "%T/\xE6\x97\xA5\xE6\x9C\xAC", "-nogfx"},
         {},
         "Quarnel: the title folder \"%T/\xE6\x97\xA5\xE6\x9C\xAC\" does not exist\n",
         1},
        {"settings file whose name has letters that code page 1250 lacks",
         {{"Quarnel.ini", "[MAIN]\r\nINI=\xE6\x97\xA5\xE6\x9C\xAC.ini\r\n"},
          {"Rara/application.def", testsupport::oneScene()},
          {"Rara/S/S.cnv", endsAfter("")}},
         {"-nogfx"},
         {},
         "Quarnel: the title's settings file \"\xE6\x97\xA5\xE6\x9C\xAC.ini\" (INI in Quarnel.ini) has letters that "
         "the engine's file names cannot hold (code page 1250)\n",
         1},
        // Refused for what the name holds, the name said in UTF-8 however
        // it was given.
        {"settings file whose name has a '?', in code page 1250",
         {{"Quarnel.ini", "[MAIN]\r\nINI=Zapis_g\xEAsi?.ini\r\n"},
          {"Rara/application.def", testsupport::oneScene()},
          {"Rara/S/S.cnv", endsAfter("")}},
         {"-nogfx"},
         {},
         "Quarnel: the title's settings file \"Zapis_g\xC4\x99si?.ini\" (INI in Quarnel.ini) has a '?', which the "
         "engine's file names cannot hold (it is a wildcard)\n",
         1},
        {"settings file whose name has a control character",
         {{"Quarnel.ini", "[MAIN]\r\nINI=Zapis\x01.ini\r\n"},
          {"Rara/application.def", testsupport::oneScene()},
          {"Rara/S/S.cnv", endsAfter("")}},
         {"-nogfx"},
         {},
         "Quarnel: the title's settings file \"Zapis\x01.ini\" (INI in Quarnel.ini) has a control character, which "
         "the engine's file names cannot hold\n",
         1},
        // A window asked for where none can be made (ssh without X
        // forwarding): the title plays headless, and the program says so.
        {"-window without a display",
         {{"Rara/application.def", testsupport::oneScene()}, {"Rara/S/S.cnv", endsAfter("")}},
         {"-window", "-path", "%T"}, {{"DISPLAY", ""}},
         "Quarnel: no window for -window: neither DISPLAY nor WAYLAND_DISPLAY names a display; the title plays "
         "headless\n",
         0},
        // -2bin plays nothing: there is no window to miss.
        {"-window -2bin without a display",
         {{"Rara/application.def", testsupport::oneScene()}, {"Rara/S/S.cnv", endsAfter("")}},
         {"-window", "-2bin", "-path", "%T"}, {}, "", 0},
        {"-window -nogfx without a display",
         {{"Rara/application.def", testsupport::oneScene()}, {"Rara/S/S.cnv", endsAfter("")}},
         {"-window", "-nogfx", "-path", "%T"}, {}, "", 0},
        {"no display",
         {{"Rara/application.def", testsupport::oneScene()}, {"Rara/S/S.cnv", endsAfter("")}},
         {"-path", "%T"}, {}, "", 0},
        {"-path with a blank",
         {{"My Title/Rara/application.def", testsupport::oneScene()}, {"My Title/Rara/S/S.cnv", endsAfter("")}},
         {"-nogfx", "-path", "%T/My Title"}, {}, "", 0},
        {"settings file named by its full path in a folder that is not there",
         {{"Quarnel.ini", "[MAIN]\r\nINI=%T/gone/Game.ini\r\n"},
          {"Rara/application.def", testsupport::oneScene()},
          {"Rara/S/S.cnv", kept("N") + endsAfter("N^SET(1);N^SET(2);")}},
         {"-nogfx", "-path", "%T"}, {},
         "Quarnel: settings file \"Game.ini\" cannot be written (No such file or directory): %T/gone/Game.ini\n", 0},
        {"settings file of a read-only title",
         {{"Quarnel.ini", "[S]\r\nN=0\r\n"},
          {"Rara/application.def", testsupport::oneScene()},
          {"Rara/S/S.cnv", kept("N") + endsAfter("N^SET(1);N^SET(2);")}},
         {"-nogfx", "-path", "%T"}, {},
         "Quarnel: settings file \"Quarnel.ini\" cannot be written (Permission denied): %T/Quarnel.ini\n", 0,
         readOnlyTitle},
        {"ZIP-coded PSD",
         {{"Rara/application.def", testsupport::oneScene()},
          {"Rara/S/S.cnv", "OBJECT=I\nI:TYPE=IMAGE\nI:FILENAME=zip.psd\nI:VISIBLE=TRUE\n" + endsAfter("")},
          {"Rara/S/zip.psd", zipCodedPsd()}},
         {"-nogfx", "-path", "%T"}, {},
         "Quarnel: picture \"zip.psd\" cannot be shown: its channels are ZIP-compressed (only raw and PackBits "
         "channels are read): %T/Rara/S/zip.psd\n",
         0},
        {"WAV files the engine does not play",
         {{"Rara/application.def", testsupport::oneScene()},
          {"Rara/S/S.cnv", "OBJECT=A\nA:TYPE=SOUND\nA:FILENAME=ima.wav\nOBJECT=B\nB:TYPE=SOUND\nB:FILENAME=wide.wav\n" +
                               endsAfter("A^PLAY();A^PLAY();B^PLAY();")},
          {"Wavs/ima.wav", wav(fmt(0x11, 1, 4, std::string("\x02\x00\xF9\x01", 4)))},
          {"Wavs/wide.wav", wav(extensible)}},
         {"-nogfx", "-path", "%T"}, {},
         "Quarnel: sound \"ima.wav\" cannot be played: it holds IMA ADPCM (format 0x11)" + played +
             "%T/Wavs/ima.wav\nQuarnel: sound \"wide.wav\" cannot be played: it holds 24-bit PCM (extensible format)" +
             played + "%T/Wavs/wide.wav\n",
         0},
        {"damaged application definition",
         {{"Rara/application.def", testsupport::oneScene()},
          {"Rara/GAME.cnv", binary},
          {"Rara/S/S.cnv", endsAfter("")}},
         {"-nogfx", "-path", "%T"}, {},
         "Quarnel: application definition \"GAME.cnv\" is damaged (not definition text): %T/Rara/GAME.cnv\n", 0},
        {"damaged episode definition",
         {{"Rara/application.def", testsupport::oneScene()},
          {"Rara/E.cnv", binary},
          {"Rara/S/S.cnv", endsAfter("")}},
         {"-nogfx", "-path", "%T"}, {},
         "Quarnel: episode definition \"E.cnv\" is damaged (not definition text): %T/Rara/E.cnv\n", 0},
        // The snapshot is read whenever it is there; -forceCNV plays the
        // definitions beside it.
        {"damaged application snapshot beside good definitions",
         damagedSnapshot,
         {"-nogfx", "-path", "%T"}, {},
         "Quarnel: the snapshot \"%T/Rara/application.bin\" is damaged; -forceCNV plays the title from its "
         "definitions (\"application.def\") instead\n",
         1},
        {"application snapshot of zeros beside good definitions",
         {{"Rara/application.def", testsupport::oneScene()},
          {"Rara/application.bin", std::string(262, '\0')},
          {"Rara/S/S.cnv", endsAfter("")}},
         {"-nogfx", "-path", "%T"}, {},
         "Quarnel: the snapshot \"%T/Rara/application.bin\" is damaged; -forceCNV plays the title from its "
         "definitions (\"application.def\") instead\n",
         1},
        {"application snapshot that cannot be read beside good definitions",
         damagedSnapshot,
         {"-nogfx", "-path", "%T"}, {},
         "Quarnel: the snapshot \"%T/Rara/application.bin\" cannot be read (Permission denied); -forceCNV plays the "
         "title from its definitions (\"application.def\") instead\n",
         1, {{"Rara/application.bin", 0}}},
        {"application definitions that cannot be read",
         {{"Rara/application.def", testsupport::oneScene()}, {"Rara/S/S.cnv", endsAfter("")}},
         {"-nogfx", "-path", "%T"}, {},
         "Quarnel: the definitions \"%T/Rara/application.def\" cannot be read (Permission denied)\n", 1,
         {{"Rara/application.def", 0}}},
        {"a folder where the application definitions go",
         {{"Rara/application.def/GAME.cnv", ""}, {"Rara/S/S.cnv", endsAfter("")}},
         {"-nogfx", "-path", "%T"}, {},
         "Quarnel: the definitions \"%T/Rara/application.def\" cannot be read (Is a directory)\n", 1},
        {"damaged application snapshot played from the definitions",
         damagedSnapshot,
         {"-nogfx", "-forceCNV", "-path", "%T"}, {}, "", 0},
        {"damaged application snapshot alone",
         {{"Rara/application.bin", binary}}, {"-nogfx", "-path", "%T"}, {},
         "Quarnel: the snapshot \"%T/Rara/application.bin\" is damaged, and there are no definitions "
         "(\"application.def\") beside it to play instead\n",
         1},
#ifdef QUARNEL_TEST_X11
        // A display named (a stale DISPLAY over ssh) that cannot be opened:
        // the title is not played unseen.
        {"a display that cannot be opened",
         {{"Rara/application.def", testsupport::oneScene()}, {"Rara/S/S.cnv", endsAfter("")}},
         {"-window", "-path", "%T"}, {{"DISPLAY", ":9876"}},
         "Quarnel: the display \":9876\" named by DISPLAY cannot be opened (/tmp/.X11-unix/X9876: No such file or "
         "directory); -nogfx plays the title headless\n",
         1},
        // An SDL_VIDEODRIVER that is set but empty chooses no driver of the
        // user's own: SDL would take it as "any", and play the title unseen.
        {"a display that cannot be opened, SDL_VIDEODRIVER empty",
         {{"Rara/application.def", testsupport::oneScene()}, {"Rara/S/S.cnv", endsAfter("")}},
         {"-path", "%T"}, {{"DISPLAY", ":9876"}, {"SDL_VIDEODRIVER", ""}},
         "Quarnel: the display \":9876\" named by DISPLAY cannot be opened (/tmp/.X11-unix/X9876: No such file or "
         "directory); -nogfx plays the title headless\n",
         1},
        // One that names only empty names: SDL would try none, and say
        // nothing of why.
        {"SDL_VIDEODRIVER of empty names",
         {{"Rara/application.def", testsupport::oneScene()}, {"Rara/S/S.cnv", endsAfter("")}},
         {"-path", "%T"}, {{"DISPLAY", ":9876"}, {"SDL_VIDEODRIVER", ","}},
         "Quarnel: no window can be made with SDL_VIDEODRIVER=\",\": it names no video driver; -nogfx plays the "
         "title headless\n",
         1},
        {"SDL_VIDEODRIVER of more empty names",
         {{"Rara/application.def", testsupport::oneScene()}, {"Rara/S/S.cnv", endsAfter("")}},
         {"-path", "%T"}, {{"DISPLAY", ":9876"}, {"SDL_VIDEODRIVER", ",,"}},
         "Quarnel: no window can be made with SDL_VIDEODRIVER=\",,\": it names no video driver; -nogfx plays the "
         "title headless\n",
         1},
        // One that takes the connection and never answers (a hung server, a
        // dead ssh tunnel; %X at port %D): the program's own wait for it is
        // bounded.
        {"a display that never answers",
         {{"Rara/application.def", testsupport::oneScene()}, {"Rara/S/S.cnv", endsAfter("")}},
         {"-window", "-path", "%T"}, {{"DISPLAY", "%X"}},
         "Quarnel: the display \"%X\" named by DISPLAY cannot be opened (127.0.0.1, port %D: it took the connection "
         "but gave no answer within 5 s); -nogfx plays the title headless\n",
         1},
        // The user's own driver for it is asked the same, and passed over.
        {"a display that never answers, SDL_VIDEODRIVER naming its driver",
         {{"Rara/application.def", testsupport::oneScene()}, {"Rara/S/S.cnv", endsAfter("")}},
         {"-window", "-path", "%T"}, {{"DISPLAY", "%X"}, {"SDL_VIDEODRIVER", "X11"}},
         "Quarnel: the display \"%X\" named by DISPLAY cannot be opened (127.0.0.1, port %D: it took the connection "
         "but gave no answer within 5 s); -nogfx plays the title headless\n",
         1},
        // The line is the program's own alone: the Wayland library is not
        // asked, which would say it first.
        {"a Wayland display without the folder of its socket",
         {{"Rara/application.def", testsupport::oneScene()}, {"Rara/S/S.cnv", endsAfter("")}},
         {"-window", "-path", "%T"}, {{"WAYLAND_DISPLAY", "wayland-9876"}, {"XDG_RUNTIME_DIR", ""}},
         "Quarnel: the display \"wayland-9876\" named by WAYLAND_DISPLAY cannot be opened (XDG_RUNTIME_DIR, the folder "
         "of its socket, is not set); -nogfx plays the title headless\n",
         1},
#endif
        // Nothing that the title starts with can be entered: it is not
        // started, and each scene it names but never defines is named once.
        {"a title none of whose scenes is defined",
         {{"Rara/application.def", "OBJECT=GAME\nGAME:TYPE=APPLICATION\nGAME:EPISODES=E\nOBJECT=E\nE:TYPE=EPISODE\n"
                                   "E:SCENES=S\nE:STARTWITH=S\n"}},
         {"-nogfx", "-path", "%T"}, {},
         "Quarnel: the title entered no scene: no definition of the scene \"S\" (named by E)\n", 1},
        // A file that is there but may not be read is told with the
        // system's reason; "not found" only one that is not there.
        {"pictures that cannot be read",
         {{"Rara/application.def", testsupport::oneScene()},
          {"Rara/S/S.cnv", "OBJECT=A\nA:TYPE=IMAGE\nA:FILENAME=locked.img\n"
                           "OBJECT=B\nB:TYPE=IMAGE\nB:FILENAME=shelf.img\n" + endsAfter("")},
          {"Rara/S/locked.img", "x"},
          {"Rara/S/shelf.img/book.img", "x"}},
         {"-nogfx", "-path", "%T"}, {},
         "Quarnel: picture \"locked.img\" cannot be read (Permission denied): %T/Rara/S/locked.img\n"
         "Quarnel: picture \"shelf.img\" cannot be read (Is a directory): %T/Rara/S/shelf.img\n",
         0, {{".", 0777}, {"Rara/S/locked.img", 0}}},
        // Each class file, however often an instance reads it; one of no
        // bytes as one that is damaged, and one of comments alone not.
        {"class definitions that cannot be read",
         {{"Rara/application.def", testsupport::oneScene()},
          {"Rara/S/S.cnv", "OBJECT=A\nA:TYPE=CLASS\nA:DEF=locked.def\nOBJECT=B\nB:TYPE=CLASS\nB:DEF=shelf.def\n"
                           "OBJECT=C\nC:TYPE=CLASS\nC:DEF=gone.def\nOBJECT=D\nD:TYPE=CLASS\nD:DEF=empty.def\n"
                           "OBJECT=E\nE:TYPE=CLASS\nE:DEF=remarks.def\n" +
                               endsAfter("A^NEW(\"A1\");A^NEW(\"A2\");B^NEW(\"B1\");C^NEW(\"C1\");C^NEW(\"C2\");"
                                         "D^NEW(\"D1\");D^NEW(\"D2\");E^NEW(\"E1\");")},
          {"COMMON/CLASSES/locked.def", "OBJECT=N\nN:TYPE=INTEGER\n"},
          {"COMMON/CLASSES/shelf.def/book.def", ""},
          {"COMMON/CLASSES/empty.def", ""},
          {"COMMON/CLASSES/remarks.def", "# no members yet\n"}},
         {"-nogfx", "-path", "%T"}, {},
         "Quarnel: class definition \"locked.def\" cannot be read (Permission denied): %T/COMMON/CLASSES/locked.def\n"
         "Quarnel: class definition \"shelf.def\" cannot be read (Is a directory): %T/COMMON/CLASSES/shelf.def\n"
         "Quarnel: class definition \"gone.def\" not found: %T/COMMON/CLASSES/gone.def\n"
         "Quarnel: class definition \"empty.def\" is empty (0 bytes): %T/COMMON/CLASSES/empty.def\n",
         0, {{".", 0777}, {"COMMON/CLASSES/locked.def", 0}}},
        {"a scene definition that cannot be read",
         {{"Rara/application.def", testsupport::oneScene()}, {"Rara/S/S.cnv", endsAfter("")}},
         {"-nogfx", "-frames", "3", "-path", "%T"}, {},
         "Quarnel: scene definition \"S.cnv\" cannot be read (Permission denied): %T/Rara/S/S.cnv\n"
         "Quarnel: the title had not ended after 3 frames (-frames)\n",
         2, {{".", 0777}, {"Rara/S/S.cnv", 0}}},
        // Read-only: a write to the settings file would be told.
        {"-2bin of a title whose application lists its scenes directly",
         {{"Quarnel.ini", "[S]\r\nN=0\r\n"},
          {"Rara/application.def", "OBJECT=GAME\nGAME:TYPE=APPLICATION\nGAME:SCENES=S\nOBJECT=S\nS:TYPE=SCENE\nS:PATH=\\S\n"},
          {"Rara/S/S.cnv", endsAfter("")}},
         {"-nogfx", "-2bin", "-path", "%T"}, {},
         "Quarnel: \"application.bin\" was not written: the application lists S, which is not an episode: a snapshot "
         "holds episodes only\n",
         1, readOnlyTitle},
        // A snapshot file that cannot be written is named by its path here,
        // with the system's reason, and no file of the snapshot is written.
        {"-2bin into a scene folder that cannot be written",
         {{"Rara/application.def", testsupport::oneScene()}, {"Rara/S/S.cnv", endsAfter("")}},
         {"-nogfx", "-2bin", "-path", "%T"}, {},
         "Quarnel: \"application.bin\" was not written: \"%T/Rara/S/S.bin\" cannot be written (Permission denied)\n", 1,
         {{"Rara", 0777}, {"Rara/S", 0555}}},
        {"-2bin into a data folder that cannot be written",
         {{"Rara/application.def", testsupport::oneScene()}, {"Rara/S/S.cnv", endsAfter("")}},
         {"-nogfx", "-2bin", "-path", "%T"}, {},
         "Quarnel: \"application.bin\" was not written: \"%T/Rara/application.bin\" cannot be written (Permission "
         "denied)\n",
         1, {{"Rara", 0555}}},
        // A file of the snapshot that cannot be put in place takes back
        // those put in place before it (the application's and the episode's).
        {"-2bin with a folder where a scene's snapshot goes",
         {{"Rara/application.def", testsupport::oneScene()},
          {"Rara/S/S.cnv", endsAfter("")},
          {"Rara/S/S.bin/x", ""}},
         {"-nogfx", "-2bin", "-path", "%T"}, {},
         "Quarnel: \"application.bin\" was not written: \"%T/Rara/S/S.bin\" cannot be put in place (Is a directory)\n",
         1},
        // A snapshot of a scene whose definitions cannot be read would hold
        // an empty scene, played without a word.
        {"-2bin of a scene whose definition cannot be read",
         {{"Rara/application.def", testsupport::oneScene()}, {"Rara/S/S.cnv", endsAfter("")}},
         {"-nogfx", "-2bin", "-path", "%T"}, {},
         "Quarnel: scene definition \"S.cnv\" cannot be read (Permission denied): %T/Rara/S/S.cnv\n"
         "Quarnel: \"application.bin\" was not written: the scene definition \"S.cnv\" cannot be read\n",
         1, {{"Rara", 0777}, {"Rara/S", 0777}, {"Rara/S/S.cnv", 0}}},
        {"-2bin of a scene without a definition",
         {{"Rara/application.def", testsupport::oneScene()}, {"Rara/S/hall.img", "x"}},
         {"-nogfx", "-2bin", "-path", "%T"}, {},
         "Quarnel: scene definition \"S.cnv\" not found: %T/Rara/S/S.cnv\n"
         "Quarnel: \"application.bin\" was not written: the scene definition \"S.cnv\" is missing\n",
         1},
        {"phone service mistyped",
         {{"Rara/application.def", phoneScene}, {"Rara/S/S.cnv", phoneTitle}},
         {"-nogfx", "-path", "%T"}, {{"QUARNEL_PHONE", "bogus"}},
         "Quarnel: phone: no telephone line from QUARNEL_PHONE=bogus: no such service (baresip, "
         "baresip:<folder>, baresip@<host>:<port>, script:<file> or none)\n",
         0},
        {"baresip folder without a configuration",
         {{"Rara/application.def", phoneScene}, {"Rara/S/S.cnv", phoneTitle}},
         {"-nogfx", "-path", "%T"}, {{"QUARNEL_PHONE", "baresip:%T/sip"}},
         "Quarnel: phone: no telephone line from QUARNEL_PHONE=baresip:%T/sip: no baresip configuration "
         "\"%T/sip/config\"\n",
         0},
        {"phone index past the lines",
         {{"Rara/application.def", phoneScene},
          {"Rara/S/S.cnv", phoneTitle + "P:INDEX=2\n"},
          {"call.txt", "line Title line\n"}},
         {"-nogfx", "-path", "%T"}, {{"QUARNEL_PHONE", "script:%T/call.txt"}},
         "Quarnel: phone \"P\": INDEX 2 names no line: QUARNEL_PHONE=script:%T/call.txt has 1\n", 0},
        {"phone service chosen but none", {{"Rara/application.def", phoneScene}, {"Rara/S/S.cnv", phoneTitle}},
         {"-nogfx", "-path", "%T"}, {{"QUARNEL_PHONE", "none"}},
         "Quarnel: phone: no telephone line from QUARNEL_PHONE=none: it chooses none\n", 0},
        // A baresip that runs and never opens its control port: frames go
        // on while it is waited for, once, for 5 seconds.
        {"baresip that never answers",
         {{"Rara/application.def", phoneScene},
          {"Rara/S/S.cnv", phoneTitle},
          {"bin/baresip", "#!/bin/sh\nexec sleep 120\n"},
          {"sip/config", "module_path %T/sip\nmodule_app menu.so\nmodule_app ctrl_tcp.so\nctrl_tcp_listen 127.0.0.1:%P\n"},
          {"sip/ctrl_tcp.so", ""}},
         {"-nogfx", "-path", "%T"},
         {{"QUARNEL_PHONE", "baresip:%T/sip"}, {"PATH", "%T/bin:/usr/bin:/bin"}},
         "Quarnel: phone: no telephone line from QUARNEL_PHONE=baresip:%T/sip: baresip runs, but its control module "
         "did not answer at 127.0.0.1:%P within 5 s\n",
         0, {}, true},
        // A baresip that ends by itself during a call: the title hears the
        // call end, and how baresip ended is named. The stand-in is given
        // the test's patience to start and answer; the frames that bound a
        // title that misses the call's end last some 100 s on the real
        // clock.
        {"baresip that exits during a call", standInCall, {"-nogfx", "-frames", "6000", "-path", "%T"},
         {{"QUARNEL_PHONE", "baresip:%T/sip"}, {"PATH", "%T/bin:/usr/bin:/bin"}, {"STANDIN_AFTER", "exit 3"},
          testsupport::patientWithOthers()},
         "Quarnel: phone: baresip ended during the run (exit status 3): its lines are gone for the rest of the run\n",
         0},
        {"baresip killed during a call", standInCall, {"-nogfx", "-frames", "6000", "-path", "%T"},
         {{"QUARNEL_PHONE", "baresip:%T/sip"}, {"PATH", "%T/bin:/usr/bin:/bin"}, {"STANDIN_AFTER", "kill KILL"},
          testsupport::patientWithOthers()},
         "Quarnel: phone: baresip ended during the run (killed by SIGKILL): its lines are gone for the rest of the "
         "run\n",
         0},
    };
    ASSERT_TRUE(silentDisplay().listening());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = tmp.file("case" + std::to_string(n++));
        const int port = testsupport::freePort();
        for (const auto& f : c.files)
            tmp.write(folder.substr(tmp.path().size() + 1) + "/" + f.first, filled(f.second, folder, port));
        testsupport::makeDirs(folder);
        std::vector<std::string> arguments;
        for (const std::string& a : c.arguments)
            arguments.push_back(filled(a, folder, port));
        std::string program = QUARNEL_HOST_PROGRAM;
        if (std::filesystem::exists(folder + "/bin/baresip"))
            chmod((folder + "/bin/baresip").c_str(), 0755);
        if (!c.modes.empty()) {
            if (geteuid() == 0) {
                if (access("/usr/bin/setpriv", X_OK) != 0) {
                    ADD_FAILURE() << "setpriv is needed to run the program as an ordinary user";
                    continue;
                }
                testsupport::runAsUser(65534, &program, &arguments);
            }
            chmod(tmp.path().c_str(), 0755);
            for (const auto& m : c.modes)
                chmod((folder + "/" + m.first).c_str(), mode_t(m.second));
        }
        const std::set<std::string> before = filesBelow(folder);
        std::vector<std::pair<std::string, std::string>> values;
        for (const auto& v : c.environment)
            values.push_back({v.first, filled(v.second, folder, port)});
        const std::string output = tmp.file("output" + std::to_string(n) + ".txt");
        int code;
        int rises = 0;
        {
            Environment environment(values);
            testsupport::ChildProgram host(program, arguments, folder, output);
            // While the phone is not known, the frame counter is read as a
            // second program would.
            long last = 0;
            const auto deadline = Clock::now() + std::chrono::seconds(testsupport::PATIENCE_SECONDS);
            while (c.framesGoOn && Clock::now() < deadline && !testsupport::hasEnded(host.id())) {
                const std::string settings = testsupport::readFile(folder + "/Quarnel.ini");
                if (!valueIn(settings, "MODEM").empty())
                    break;
                const long frames = std::atol(valueIn(settings, "FRAMES").c_str());
                rises += frames > last ? 1 : 0;
                last = std::max(last, frames);
                usleep(100000);
            }
            code = host.wait(testsupport::PATIENCE_MS);
        }
        for (const auto& m : c.modes) {
            const std::string path = folder + "/" + m.first;
            chmod(path.c_str(), std::filesystem::is_directory(path) ? 0755 : 0644);
        }
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(testsupport::readFile(output), filled(c.told, folder, port));
        // A start that fails writes nothing, the settings file included.
        if (c.code == 1) {
            EXPECT_EQ(filesBelow(folder), before);
        }
        if (c.framesGoOn) {
            EXPECT_GE(rises, 3);
            EXPECT_EQ(valueIn(testsupport::readFile(folder + "/Quarnel.ini"), "MODEM"), "none");
        }
    }
}

// A title folder whose name has a blank and letters of code page 1250,
// named by -path as well as started in (its settings file is that of the
// folder the program starts in).
TEST_F(HostMessagesTest, TheDemoPlaysFromAFolderWithABlankInItsName)
{
    const std::string folder = tmp.file("M\xC3\xB3j Zamek");
    std::filesystem::copy(QUARNEL_DEMO_TITLE, folder, std::filesystem::copy_options::recursive);
    std::filesystem::remove(folder + "/Demo.ini");
    Environment environment({});
    testsupport::ChildProgram host(QUARNEL_HOST_PROGRAM, {"-nogfx", "-path", folder}, folder, tmp.file("output.txt"));
    EXPECT_EQ(host.wait(testsupport::PATIENCE_MS), 0);
    EXPECT_EQ(testsupport::readFile(tmp.file("output.txt")), "");
    EXPECT_NE(testsupport::readFile(folder + "/Demo.ini"), "");
}

} // namespace
