// The program short of memory. A definition file larger than the memory
// left (a sparse file of 1.8 GB under an address-space limit of 1 GiB) is
// one that cannot be read: its reader goes on without it, and the file is
// named with the reason as any unreadable file is, the program going on as
// it does for one. An object that nothing can go on without ends the
// program with one line and the exit code 1, never by the C++ runtime's
// abort. Neither can be tried in the checked build: its runtime keeps its
// shadow memory in the address space, and its `new` calls no handler.
#include "net/NetTitle.h"
#include "support/ChildProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The size of the file, and the limit on the address space it is read under.
const off_t HUGE_FILE = off_t(1800) << 20;
const char* const ADDRESS_SPACE = "--as=1073741824";

std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// A file of `size` bytes that takes no room on the disk: definition text
// first, then zeros.
void writeSparse(const std::string& path, const std::string& text, off_t size)
{
    testsupport::writeFile(path, text);
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(ftruncate(fd, size), 0) << path;
    close(fd);
}

TEST(OutOfMemoryTest, ADefinitionFileLargerThanTheMemoryLeftIsToldAsOneThatCannotBeRead)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the checked build cannot run under a limit on its address space";
#else
    const std::string endsAfterAClass =
        "OBJECT=AFTER\nAFTER:TYPE=INTEGER\nAFTER:VALUE=0\nAFTER:TOINI=TRUE\nOBJECT=A\nA:TYPE=CLASS\nA:DEF=big.def\n"
        "OBJECT=GO\nGO:TYPE=BEHAVIOUR\nGO:CODE={A^NEW(\"A1\");AFTER^SET(1);GAME^EXIT();}\nOBJECT=S\nS:ONINIT=GO\n";
    const struct {
        const char* what;
        std::string huge; // the file made too large to read
        std::string told;
        int code;
    } cases[] = {
        {"a scene's definitions", "Rara/S/S.cnv",
         "Quarnel: scene definition \"S.cnv\" cannot be read (Cannot allocate memory): %T/Rara/S/S.cnv\n"
         "Quarnel: the title had not ended after 3 frames (-frames)\n",
         2},
        {"a class definition", "COMMON/CLASSES/big.def",
         "Quarnel: class definition \"big.def\" cannot be read (Cannot allocate memory): %T/COMMON/CLASSES/big.def\n",
         0},
        {"the application's definitions", "Rara/application.def",
         "Quarnel: the definitions \"%T/Rara/application.def\" cannot be read (Cannot allocate memory)\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        testsupport::writeTitle(dir, {{"Rara/application.def", testsupport::oneScene()},
                                      {"Rara/S/S.cnv", endsAfterAClass},
                                      {"COMMON/CLASSES/big.def", "OBJECT=N\nN:TYPE=INTEGER\n"}});
        writeSparse(dir.file(c.huge), testsupport::readFile(dir.file(c.huge)), HUGE_FILE);
        testsupport::ChildEnvironment environment({});
        testsupport::ChildProgram host("/usr/bin/prlimit",
                                       {ADDRESS_SPACE, "--", QUARNEL_HOST_PROGRAM, "-path", dir.path(), "-nogfx",
                                        "-frames", "3"},
                                       dir.path(), dir.file("output.txt"));
        const int status = host.waitStatus();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.code)
            << "wait status " << status << ": " << dir.read("output.txt");
        EXPECT_EQ(dir.read("output.txt"), replaced(c.told, "%T", dir.path()));
        if (c.code == 0) {
            EXPECT_EQ(nettest::iniValue(dir.file("Quarnel.ini"), "S", "AFTER"), "1");
        }
    }
#endif
}

// A pattern's table of 24 MB where malloc gives no more than 16 MiB at once
// (the preloaded ScarceMemory.c): the line that the host's handler says.
TEST(OutOfMemoryTest, AnObjectThatCannotBeHadEndsTheProgramWithOneLine)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the checked build's new calls no new handler";
#else
    testsupport::TempDir dir;
    testsupport::writeTitle(dir, {{"Rara/application.def", testsupport::oneScene()},
                                  {"Rara/S/S.cnv", "OBJECT=P\nP:TYPE=PATTERN\nP:WIDTH=3000\nP:HEIGHT=1000\n"
                                                   "OBJECT=GO\nGO:TYPE=BEHAVIOUR\nGO:CODE={GAME^EXIT();}\n"
                                                   "OBJECT=S\nS:ONINIT=GO\n"}});
    testsupport::ChildEnvironment environment(
        {{"LD_PRELOAD", QUARNEL_SCARCE_MEMORY}, {"QUARNEL_TEST_MALLOC_BOUND", std::to_string(16 << 20)}});
    nettest::HostProcess host(dir.path(), "-path " + dir.path() + " -nogfx -frames 3");
    const int status = host.waitStatus();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
        << "wait status " << status << ": " << dir.read("output.txt");
    EXPECT_EQ(dir.read("output.txt"), "Quarnel: out of memory: memory for an object could not be had\n");
#endif
}

} // namespace
