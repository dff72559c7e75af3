// An ARRAY's LOADINI of a line of one 8,000-character text and 50,000
// fields "1" (108 KB, as SAVEINI writes an array of a long text and many
// numbers), with the long text first and with it last, timed in turns.
// "x_last" is the first's time over the last's: near 1 while reading a line
// costs the same whatever the order of its long and short fields.
#include "PerObject.h"
#include "base/Config.h"
#include "collections/Array.h"
#include "platform/Drives.h"
#include "script/String.h"
#include "script/VariableFactory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const int LongText = 8000, Fields = 50000;

using Clock = std::chrono::steady_clock;

// A settings file with the two lines under [ROOM], FIRST and LAST.
struct Settings {
    std::string folder, file;
    Settings()
    {
        const char* base = std::getenv("TMPDIR");
        folder = std::string(base && *base ? base : "/tmp") + "/quarnel-bench-XXXXXX";
        if (!mkdtemp(&folder[0]))
            std::abort();
        file = folder + "/Game.ini";
        const std::string text(LongText, 'x');
        std::string ones;
        for (int i = 0; i < Fields; ++i)
            ones += i ? ",1" : "1";
        const std::string bytes = "[ROOM]\r\nFIRST=" + text + "," + ones + "\r\nLAST=" + ones + "," + text + "\r\n";
        FILE* f = std::fopen(file.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
            std::abort();
    }
    ~Settings()
    {
        for (const char* name : {"/Game.ini", "/Game.ini.lock", "/Game.ini.tmp"})
            std::remove((folder + name).c_str());
        rmdir(folder.c_str());
    }
};

CConfig*& settings()
{
    static CConfig* config = nullptr;
    return config;
}

// What `measure` gives (seconds; negative for a round that went wrong),
// measured in a child forked for it: each measure starts from the same heap,
// not from the one the measure before left (a heap just rid of many large
// blocks serves small ones faster), and pays for the memory it touches
// first, as the program does.
double inChild(const std::function<double()>& measure)
{
    int out[2];
    if (pipe(out) != 0)
        std::abort();
    const pid_t child = fork();
    if (child < 0)
        std::abort();
    if (child == 0) {
        const double seconds = measure();
        _exit(write(out[1], &seconds, sizeof seconds) == sizeof seconds ? 0 : 1);
    }
    close(out[1]);
    double seconds = -1;
    int status = 0;
    if (read(out[0], &seconds, sizeof seconds) != sizeof seconds || waitpid(child, &status, 0) != child ||
        status != 0 || seconds < 0)
        std::abort();
    close(out[0]);
    return seconds;
}

// Seconds of one LOADINI of the array `name`.
double loadINI(benchsupport::Scene& scene, const char* name)
{
    return inChild([&] {
        CMC_Array array(&scene, CXString(name));
        auto start = Clock::now();
        array.loadINI();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return array.getSize() == Fields + 1 ? seconds : -1;
    });
}

void BM_LoadINILongFieldFirstAndLast(benchmark::State& state)
{
    Settings files;
    CMC_VariableFactory::initialize();
    {
        CConfig config(CXString(platform::toEnginePath(files.file).c_str()));
        settings() = &config;
        CMC_Variable::setSettingsSource([](CMC_ObjectsContainer*) { return settings(); });
        benchsupport::Scene scene;
        double bestFirst = 1e300, bestLast = 1e300;
        for (auto _ : state) {
            bestFirst = std::min(bestFirst, loadINI(scene, "FIRST"));
            bestLast = std::min(bestLast, loadINI(scene, "LAST"));
        }
        state.counters["first_ms"] = bestFirst * 1e3;
        state.counters["last_ms"] = bestLast * 1e3;
        state.counters["x_last"] = bestFirst / bestLast;
        CMC_Variable::setSettingsSource(nullptr);
        settings() = nullptr;
    }
    CMC_VariableFactory::done();
}
BENCHMARK(BM_LoadINILongFieldFirstAndLast)->Unit(benchmark::kMillisecond)->Iterations(10);

// Seconds to make the line SAVEINI writes for an array of `fields` texts
// of 40 characters.
double lineOf(benchsupport::Scene& scene, int fields)
{
    return inChild([&] {
        CMC_Array array(&scene, CXString("MANY"));
        CMC_String field(CXString("temp"), CXString(std::string(40, 'f').c_str()));
        for (int i = 0; i < fields; ++i)
            array.add(&field);
        auto start = Clock::now();
        const CXString line = array.toString();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return line.getLength() == fields * 41 - 1 ? seconds : -1;
    });
}

// The line SAVEINI writes for 160,000 fields against the same for 40,000:
// "x_linear" is the first's time per field over the second's, near 1 while
// writing a line costs its length, not its square.
void BM_LineOfFourTimesTheFields(benchmark::State& state)
{
    const int Few = 40000;
    CMC_VariableFactory::initialize();
    {
        benchsupport::Scene scene;
        double bestMany = 1e300, bestFew = 1e300;
        for (auto _ : state) {
            bestMany = std::min(bestMany, lineOf(scene, 4 * Few));
            bestFew = std::min(bestFew, lineOf(scene, Few));
        }
        state.counters["many_ms"] = bestMany * 1e3;
        state.counters["few_ms"] = bestFew * 1e3;
        state.counters["x_linear"] = bestMany / (4 * bestFew);
    }
    CMC_VariableFactory::done();
}
BENCHMARK(BM_LineOfFourTimesTheFields)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
