// Saving a picture of 64x48 as a title's IMAGE or CANVAS SAVE does, through
// the engine's writer (a temporary beside the file, put in its place once
// whole), over a file in a folder where it is alone and over one in a
// folder beside 5,000 other files. Each figure is the CPU time of a save,
// the system's work for it included and the disk's waits left out, so that
// the sync each save asks for weighs on neither; the folders are on a
// memory file system where there is one (/dev/shm) unless TMPDIR names
// another. "beside_x_alone" is the second figure over the first, both
// measured in the same run: near 1 while a save costs the same whatever
// lies beside it.
#include "graphics/GraphicsObject.h"
#include "platform/Drives.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const int Beside = 5000;
const int Batch = 20;

// The folder for the benchmark's files: TMPDIR when set, else /dev/shm
// when this user may make files there, else /tmp.
std::string baseFolder()
{
    const char* named = std::getenv("TMPDIR");
    if (named && *named)
        return named;
    return access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
}

// Two folders side by side: "alone" and "crowded", the second with Beside
// other files in it; each gets the saved picture.
class Folders {
public:
    Folders()
    {
        root = baseFolder() + "/quarnel-bench-XXXXXX";
        if (!mkdtemp(&root[0]) || mkdir((root + "/alone").c_str(), 0700) != 0 ||
            mkdir((root + "/crowded").c_str(), 0700) != 0)
            std::abort();
        for (int i = 0; i < Beside; ++i) {
            const std::string name = root + "/crowded/other" + std::to_string(i) + ".img";
            FILE* f = std::fopen(name.c_str(), "wb");
            if (!f)
                std::abort();
            std::fclose(f);
        }
    }
    ~Folders()
    {
        for (int i = 0; i < Beside; ++i)
            std::remove((root + "/crowded/other" + std::to_string(i) + ".img").c_str());
        for (const char* folder : {"/alone", "/crowded"}) {
            std::remove((root + folder + "/shot.img").c_str());
            rmdir((root + folder).c_str());
        }
        rmdir(root.c_str());
    }
    // The engine's name of the picture in one of the folders.
    CXString picture(const char* folder) const
    {
        return CXString(platform::toEnginePath(root + "/" + folder + "/shot.img").c_str());
    }

private:
    std::string root;
};

double threadNanoseconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// The CPU time of one save, the mean of a batch.
double saveBatch(CGraphicsObject& picture, const CXString& name)
{
    const double start = threadNanoseconds();
    for (int i = 0; i < Batch; ++i)
        if (picture.Save(name, COMPRESSION_NONE) != 0)
            std::abort();
    return (threadNanoseconds() - start) / Batch;
}

void BM_SavePicture(benchmark::State& state)
{
    Folders folders;
    CGraphicsObject picture(nullptr, CXSize(64, 48), 16);
    for (int i = 0; i < 64 * 48; ++i) {
        const uint16_t word = uint16_t(i * 37);
        std::memcpy(picture.GetDataPtr() + 2 * i, &word, 2);
    }
    const CXString alone = folders.picture("alone"), crowded = folders.picture("crowded");
    // The files are there before the first batch: each save replaces one.
    saveBatch(picture, alone);
    saveBatch(picture, crowded);
    double bestAlone = 1e300, bestCrowded = 1e300;
    // The two alternate, so that a busy moment of the machine weighs on both.
    for (auto _ : state) {
        bestAlone = std::min(bestAlone, saveBatch(picture, alone));
        bestCrowded = std::min(bestCrowded, saveBatch(picture, crowded));
    }
    state.counters["alone_us"] = bestAlone / 1000;
    state.counters["beside_us"] = bestCrowded / 1000;
    state.counters["beside_x_alone"] = bestCrowded / bestAlone;
    std::printf("A save of 64x48 beside %d files costs %.2fx one alone (%.1f us against %.1f us of CPU)\n", Beside,
                bestCrowded / bestAlone, bestCrowded / 1000, bestAlone / 1000);
}
BENCHMARK(BM_SavePicture)->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
