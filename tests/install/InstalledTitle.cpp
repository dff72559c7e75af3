/*
 * Builds a throwaway home folder holding an installed title and runs its uninstaller there as a
 * child process. The constructor writes the title's install.ini, picture, copied uninstaller, key
 * stores, menu entries and a handover stub under tmp. snapshot reads the whole tree into a map
 * from path to content, and changesSince compares a later snapshot with an earlier one. start
 * forks the uninstaller with redirected streams and a rebuilt environment; wait then reaps it, or
 * kills it once time runs out, and run chains the two with given input.
 */
#include "InstalledTitle.h"

#include "platform/Cp1250.h"

#include <gtest/gtest.h>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace installtest {

// Each place gives a text for the trace, a folder under home, whether paths written inside files
// use code page 1250, and whether the uninstaller starts inside the program folder. The last two
// share one folder and differ only in that last choice.
const Place places[4] = {
    {"a plain folder", "Games/Zamek", false, false},
    {"a Polish folder named in code page 1250", "Gry/Zamek g\u0119si", true, false},
    {"a Cyrillic folder", "\u0418\u0433\u0440\u044B/\u0417\u0430\u043C\u043E\u043A", false, false},
    {"a Cyrillic folder, started in it", "\u0418\u0433\u0440\u044B/\u0417\u0430\u043C\u043E\u043A", false, true},
};

// @PROGRAM@ becomes the program folder through setProgramPath; Other_EN belongs to a second title.
const char* const userStoreText = "[Software\\DovirAvura\\Zamek_PL]\n"
                                  "Lang=PL\n"
                                  "ProgramPath=@PROGRAM@\n"
                                  "[Software\\DovirAvura\\Other_EN]\n"
                                  "Lang=EN\n";

// CRLF lines and a leading comment, as the installer wrote them; Zamek_PL's key and its two
// subkeys are the title's, and Other_EN is another title's.
const char* const machineStoreText = "; written by the installer\r\n"
                                     "[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zamek_PL]\r\n"
                                     "DisplayName=Zamek\r\n"
                                     "UninstallString=@PROGRAM@\\Install\r\n"
                                     "[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zamek_PL\\Parts\\Data]\r\n"
                                     "Size=12\r\n"
                                     "[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zamek_PL\\Patch]\r\n"
                                     "[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other_EN]\r\n"
                                     "DisplayName=Other\r\n";

// The store the uninstaller is expected to leave: LF lines, its own header, the installer's
// comment gone, and only Other_EN's key kept.
const char* const machineStoreAfter = "; Quarnel key store: one root of keys, replaced whole on each change\n"
                                      "[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other_EN]\n"
                                      "DisplayName=Other\n";

namespace {

// "install.ini" in code page 1250: the texts in Polish and English, three
// shortcuts each. The picture is named in another case than the file has,
// as a title made on Windows may name it.
const char* const installIni = "[Option]\r\n"
                               "Language=PL\r\n"
                               "PROGRAM_NAME=Zamek\r\n"
                               "\r\n"
                               "[PL]\r\n"
                               "Bitmap=@PROGRAM@\\Uninst.BMP\r\n"
                               "Shortcuts=3\r\n"
                               "Description0=Graj\r\nFile0=@PROGRAM@\\Quarnel\r\nWork0=@PROGRAM@\r\n"
                               "Description1=Pomoc\r\nFile1=@PROGRAM@\\help.html\r\nWork1=@PROGRAM@\r\n"
                               "Description2=Odinstaluj\r\nFile2=@PROGRAM@\\Install\r\nWork2=@PROGRAM@\r\n"
                               "IDS_PROGRAM_NAME=Zamek\r\n"
                               "IDS_COMPANY_NAME=Dovir Avura\r\n"
                               "IDS_WYJSCIE=Wyj\x9C" "cie\r\n"
                               "IDS_ODINSTALUJ=Odinstaluj\r\n"
                               "IDS_NAZWA_GRY2=Zamek - odinstalowanie\r\n"
                               "\r\n"
                               "[EN]\r\n"
                               "Shortcuts=1\r\n"
                               "Description0=Play\r\n"
                               "IDS_PROGRAM_NAME=Castle\r\n"
                               "IDS_COMPANY_NAME=Dovir Avura\r\n"
                               "IDS_WYJSCIE=Exit\r\n"
                               "IDS_ODINSTALUJ=Uninstall\r\n"
                               "IDS_NAZWA_GRY2=Castle\r\n";

// Each pass replaces the first remaining mark, so every @PROGRAM@ in installIni becomes the
// folder.
std::string replaced(std::string text, const std::string& program)
{
    // 9 is the length of "@PROGRAM@".
    for (size_t at; (at = text.find("@PROGRAM@")) != std::string::npos;)
        text.replace(at, 9, program);
    return text;
}

// A 24-bit BMP file of 175x125 pixels: brown (160, 90, 40) on the left,
// blue (32, 128, 240) from x = 87 on.
std::string picture()
{
    // BMP rows are padded to a multiple of 4 bytes: 175 * 3 = 525, rounded up to 528.
    const int w = 175, h = 125, row = (w * 3 + 3) / 4 * 4;
    // 54 bytes of headers (14 for the file, 40 for the info) come before the pixels: 54 + 528 *
    // 125 = 66054 bytes. The zero fill leaves compression and the remaining header fields at 0.
    std::string bytes(54 + size_t(row) * h, '\0');
    auto put = [&bytes](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes[at + size_t(i)] = char(v >> (8 * i));
    };
    bytes[0] = 'B', bytes[1] = 'M';
    // The whole file's size, then the offset of the pixels.
    put(2, uint32_t(bytes.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, w, 4);
    // A positive height makes the rows run bottom-up; the picture is the same on every row, so it
    // does not matter here.
    put(22, h, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            put(54 + size_t(y) * row + size_t(x) * 3, x < w / 2 ? 0xA05A28 : 0x2080F0, 3); // B, G, R
    return bytes;
}

bool copyExecutable(const std::string& from, const std::string& to)
{
    testsupport::writeFile(to, testsupport::readFile(from));
    // Only the result of chmod is reported; 0755 lets the copy be executed.
    return chmod(to.c_str(), 0755) == 0;
}

void list(const std::string& root, const std::string& below, std::map<std::string, std::string>& out)
{
    // A missing folder adds nothing to the map.
    DIR* d = opendir((root + below).c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        // Keys start with "/" and are relative to root, e.g. "/handover.txt".
        std::string path = below + "/" + name;
        struct stat st;
        // lstat keeps a symbolic link to a folder from being descended into as a folder.
        if (lstat((root + path).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            // Folders are recorded too, so an emptied folder that is removed shows up as a change.
            out[path] = "<folder>";
            list(root, path, out);
        } else
            out[path] = testsupport::readFile(root + path);
    }
    closedir(d);
}

} // namespace

InstalledTitle::InstalledTitle(const std::string& folder, bool cp1250)
    : home(tmp.file("home")),
      program(home + "/" + folder),
      menu(home + "/.local/share/applications"),
      userStore(home + "/.config/quarnel/HKEY_CURRENT_USER.keys"),
      machineStore(home + "/.config/quarnel/HKEY_LOCAL_MACHINE.keys"),
      workFolder(home),
      pathsInCp1250(cp1250)
{
    // Only the text written into files is converted; the folders themselves are made under their
    // UTF-8 names.
    const std::string written = cp1250 ? platform::utf8ToCp1250(program) : program;
    tmp.write("home/" + folder + "/install.ini", replaced(installIni, written));
    tmp.write("home/" + folder + "/Rara/application.def", "OBJECT=GAME\n");
    tmp.write("home/" + folder + "/uninst.bmp", picture());
    // The built uninstaller is copied in as Install, the name that UninstallString and the third
    // shortcut point at.
    EXPECT_TRUE(copyExecutable(QUARNEL_INSTALL_PROGRAM, program + "/Install"));
    setProgramPath(program);
    tmp.write("home/.config/quarnel/HKEY_LOCAL_MACHINE.keys", replaced(machineStoreText, written));
    // Three entries in the title's own menu folder, one under another title, and one named Graj
    // outside both. expectUninstalled requires only the first three and their folder to go.
    for (const char* entry : {"Dovir Avura/Zamek/Graj", "Dovir Avura/Zamek/Pomoc", "Dovir Avura/Zamek/Odinstaluj",
                              "Dovir Avura/Other/Play", "Graj"})
        tmp.write("home/.local/share/applications/" + std::string(entry) + ".desktop",
                  "[Desktop Entry]\nType=Application\nName=" + std::string(entry) + "\n");
    testsupport::makeDirs(home + "/.local/share/DovirAvura");
    // Stands in for the shared uninstaller that is handed over to; start points its record at
    // home/handover.txt.
    EXPECT_TRUE(copyExecutable(QUARNEL_HANDOVER_STUB, home + "/.local/share/DovirAvura/globalUninst"));
}

InstalledTitle::InstalledTitle(const Place& place) : InstalledTitle(place.folder, place.pathsInCp1250)
{
    // The uninstaller is then started with the program folder as its working folder instead of
    // home.
    if (place.startInside)
        workFolder = program;
}

void InstalledTitle::setProgramPath(const std::string& folder)
{
    // Rewriting the user store alone lets a test point the title's key at another folder.
    tmp.write("home/.config/quarnel/HKEY_CURRENT_USER.keys",
              replaced(userStoreText, pathsInCp1250 ? platform::utf8ToCp1250(folder) : folder));
}

std::map<std::string, std::string> InstalledTitle::snapshot() const
{
    std::map<std::string, std::string> out;
    list(home, std::string(), out);
    return out;
}

void InstalledTitle::start(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    std::string err = tmp.file("err.txt"), out = tmp.file("out.txt"), in = tmp.file("in.txt");
    // The parent returns at once with the child's pid and collects it later with wait.
    pid = fork();
    if (pid != 0)
        return;
    testsupport::defaultSignalsInChild();
    int input = open(in.c_str(), O_RDONLY);
    // Without an in.txt, standard input reads as empty.
    if (input < 0)
        input = open("/dev/null", O_RDONLY);
    int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int errors = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 126 marks a failure to set up the child, and 127 a failed exec; wait reports either as the
    // exit status.
    if (input < 0 || output < 0 || errors < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(errors, 2) < 0 ||
        chdir(workFolder.c_str()) != 0)
        _exit(126);
    // Dropped from the bounding set, the super-user's power to override file
    // permissions does not come back with exec.
    if (asOrdinaryUser && geteuid() == 0)
        for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
                _exit(cannotRunAsOrdinaryUser);
    // The signal keeps its default: the uninstaller must ignore it itself.
    if (fileSizeLimit > 0) {
        // Soft and hard limit alike, so the child cannot raise it again.
        rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(126);
    }
    // Cleared so the test's own settings reach nothing. env may put them back: an entry
    // "NAME=value" sets a variable, and a bare "NAME" unsets it.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "DISPLAY", "WAYLAND_DISPLAY"})
        unsetenv(name);
    setenv("HOME", home.c_str(), 1);
    setenv("HANDOVER_RECORD", (home + "/handover.txt").c_str(), 1);
    for (const std::string& e : env) {
        size_t equals = e.find('=');
        if (equals == std::string::npos)
            unsetenv(e.c_str());
        else
            setenv(e.substr(0, equals).c_str(), e.substr(equals + 1).c_str(), 1);
    }
    // The program's full path is its argv[0] as well as the file run.
    std::vector<std::string> words{program + "/Install"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    // execv returns only on failure.
    execv(argv[0], argv.data());
    _exit(127);
}

std::string InstalledTitle::changesSince(const std::map<std::string, std::string>& before) const
{
    std::map<std::string, std::string> after = snapshot();
    std::map<std::string, char> marks;
    // Each earlier path is marked '-' if gone, '~' if its content changed, '=' if the same.
    for (const auto& b : before)
        marks[b.first] = after.count(b.first) == 0 ? '-' : after.at(b.first) != b.second ? '~' : '=';
    for (const auto& a : after)
        if (before.count(a.first) == 0)
            marks[a.first] = '+';
    std::string out;
    // The map keeps paths sorted, so the report is too: "/.config" comes before "/.local", which
    // comes before "/handover.txt". Unchanged paths are left out, so no change gives "".
    for (const auto& m : marks)
        if (m.second != '=')
            out += std::string(1, m.second) + " " + m.first + "\n";
    return out;
}

int InstalledTitle::wait(int seconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    // The child is polled every 10 ms. With no child started, or one already collected, -1 comes
    // back straight away.
    while (pid > 0) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            // A child killed by a signal gives 128 plus its number, e.g. SIGKILL (9) gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= end) {
            // On timeout the child is killed and reaped, so no zombie is left, and -1 is returned.
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

int InstalledTitle::run(const std::vector<std::string>& args, const std::string& input,
                        const std::vector<std::string>& env)
{
    // Written before start, whose child opens in.txt as its standard input.
    tmp.write("in.txt", input);
    start(args, env);
    return wait(30);
}

// What the uninstaller takes away from a freshly installed title, the one
// file it changes, and the record of the shared uninstaller it became.
void expectUninstalled(const InstalledTitle& title, const std::map<std::string, std::string>& before)
{
    // Exactly the title's menu folder and its three entries go, the machine store is rewritten,
    // and the handover record appears. Everything else under home, the user store and the program
    // folder included, must stay as it was.
    EXPECT_EQ(title.changesSince(before), "~ /.config/quarnel/HKEY_LOCAL_MACHINE.keys\n"
                                          "- /.local/share/applications/Dovir Avura/Zamek\n"
                                          "- /.local/share/applications/Dovir Avura/Zamek/Graj.desktop\n"
                                          "- /.local/share/applications/Dovir Avura/Zamek/Odinstaluj.desktop\n"
                                          "- /.local/share/applications/Dovir Avura/Zamek/Pomoc.desktop\n"
                                          "+ /handover.txt\n");
    EXPECT_EQ(testsupport::readFile(title.machineStore), machineStoreAfter);
    // The stub writes one line for each handover, so the title's key appears twice.
    EXPECT_EQ(title.handOver(), "Software\\DovirAvura\\Zamek_PL\nSoftware\\DovirAvura\\Zamek_PL\n");
}

} // namespace installtest
