// An ARRAY's LOADINI of a line of one 8,000-character text and 50,000
// fields "1" (108 KB, as SAVEINI writes an array of a long text and many
// numbers), with the long text first and with it last, timed in turns.
// "x_last" is the first's time over the last's: near 1 while reading a line
// costs the same whatever the order of its long and short fields.
#include "PerObject.h"
#include "base/Config.h"
#include "collections/Array.h"
#include "platform/Drives.h"
#include "script/VariableFactory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// Seconds of one LOADINI of the array `name`, in a child forked for it: each
// read starts from the same heap, not from the one the other order left
// (a heap just rid of many large blocks serves small ones faster), and
// pays for the memory it touches first, as a program reading a line does.
double loadINI(benchsupport::Scene& scene, const char* name)
{
    int out[2];
    if (pipe(out) != 0)
        std::abort();
    const pid_t child = fork();
    if (child < 0)
        std::abort();
    if (child == 0) {
        CMC_Array array(&scene, CXString(name));
        auto start = Clock::now();
        array.loadINI();
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (array.getSize() != Fields + 1)
            seconds = -1;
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

} // namespace

BENCHMARK_MAIN();
