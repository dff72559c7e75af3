// A line of the settings file read into fields by the program itself costs
// the same memory whatever the order of its long and short fields: an
// ARRAY's LOADINI of one 8,000-character text and 50,000 fields "1" (108 KB,
// as SAVEINI writes an array of a long text and many numbers), with the long
// text first and with it last. Each run's peak memory is compared with the
// other's, never with a figure of its own: the checked build and a loaded
// machine change both alike.
#include "support/ChildProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/resource.h>

namespace {

struct Read {
    long peakKb;
    std::string size;
};

// Plays a title whose scene S loads the array A from the line "A=<line>"
// of its settings file and keeps the number of elements in N.
Read loadINI(const std::string& line)
{
    testsupport::TempDir tmp;
    testsupport::writeTitle(tmp, {{"Rara/application.def", testsupport::oneScene()},
                                  {"Rara/S/S.cnv", "OBJECT=A\nA:TYPE=ARRAY\n"
                                                   "OBJECT=N\nN:TYPE=INTEGER\nN:VALUE=0\nN:TOINI=TRUE\n"
                                                   "OBJECT=GO\nGO:TYPE=BEHAVIOUR\n"
                                                   "GO:CODE={A^LOADINI();N^SET(A^GETSIZE());GAME^EXIT();}\n"
                                                   "OBJECT=S\nS:ONINIT=GO\n"}});
    tmp.write("Quarnel.ini", "[S]\r\nA=" + line + "\r\n");
    testsupport::ChildProgram host(QUARNEL_HOST_PROGRAM, {"-path", tmp.path(), "-nogfx"}, tmp.path(),
                                   tmp.file("said.txt"));
    rusage usage{};
    EXPECT_EQ(host.waitStatus(testsupport::PATIENCE_MS, &usage), 0) << tmp.read("said.txt");
    EXPECT_EQ(tmp.read("said.txt"), "");
    const std::string file = tmp.read("Quarnel.ini");
    const size_t at = file.find("\r\nN=");
    const size_t end = at == std::string::npos ? at : file.find("\r\n", at + 4);
    return {usage.ru_maxrss, end == std::string::npos ? std::string() : file.substr(at + 4, end - at - 4)};
}

TEST(ReadingLinesTest, ALineCostsTheSameMemoryWithItsLongFieldFirstOrLast)
{
    const std::string text(8000, 'x');
    std::string ones;
    for (int i = 0; i < 50000; ++i)
        ones += ",1";
    const Read first = loadINI(text + ones);
    const Read last = loadINI(ones.substr(1) + "," + text);
    EXPECT_EQ(first.size, "50001");
    EXPECT_EQ(last.size, "50001");
    EXPECT_LE(first.peakKb, last.peakKb * 3 / 2) << "long text first: " << first.peakKb << " KB, last: " << last.peakKb
                                                  << " KB";
    EXPECT_LE(last.peakKb, first.peakKb * 3 / 2) << "long text first: " << first.peakKb << " KB, last: " << last.peakKb
                                                  << " KB";
}

} // namespace
