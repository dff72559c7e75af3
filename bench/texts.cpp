// Texts built piece by piece, each at a size and at twice that size, timed
// in turns; "x2" is the second's time over the first's: 2 while building a
// text costs time linear in the text, 4 where it costs its square.
// - AddInALoop: a behaviour's LOOP of S^ADD("abc"), 50,000 passes;
// - EmptiedAndRefilled: S^SET("") then a LOOP of 640 S^ADD of a 40-character
//   text, 300 times (twice: 1,280 ADDs);
// - SaveINI: an ARRAY of 50,000 numbers saved to the settings file with
//   SAVEINI, 20 times;
// - ContinuationLines: a definition line joined from 200,000 lines each
//   ending in "/";
// - Replace: a text of 800,000 pieces "a" and a tab, the tabs replaced by
//   nothing, as the definition reader drops them.
#include "PerObject.h"
#include "base/Config.h"
#include "base/TextFileReader.h"
#include "base/TextLineSource.h"
#include "collections/Array.h"
#include "platform/Drives.h"
#include "script/Behaviour.h"
#include "script/Disposal.h"
#include "script/ElementsLoader.h"
#include "script/RunnerFactory.h"
#include "script/String.h"
#include "script/Values.h"
#include "script/VariableFactory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

template <class Work>
double secondsOf(Work work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs build(1) and build(2) in turns each iteration, keeping each one's
// least time; build gives false when the text it built is not the one
// expected.
template <class Build>
void twice(benchmark::State& state, Build build)
{
    double once = 1e300, doubled = 1e300;
    for (auto _ : state) {
        bool right = true;
        once = std::min(once, secondsOf([&] { right = build(1) && right; }));
        doubled = std::min(doubled, secondsOf([&] { right = build(2) && right; }));
        if (!right) {
            state.SkipWithError("the text built is not the one expected");
            return;
        }
    }
    state.counters["once_ms"] = once * 1e3;
    state.counters["twice_ms"] = doubled * 1e3;
    state.counters["x2"] = doubled / once;
}

// A scene holding the STRING S and the behaviour BENCH, run by the
// interpreter as a title's would be.
class Script {
public:
    Script()
    {
        CMC_VariableFactory::initialize();
        CMC_RunnerFactory::initialize();
        scene = new benchsupport::Scene;
        s = new CMC_String(CXString("S"));
        scene->addObject(s);
        scene->addObject(new CMC_String(CXString("P"), CXString(std::string(40, 'p').c_str())));
    }
    ~Script()
    {
        delete scene;
        CMC_Disposal::freeAll();
        CMC_RunnerFactory::done();
        CMC_VariableFactory::done();
    }
    // Runs code as the behaviour NAME (made on first use) and ends the
    // frame as the program does.
    void run(const std::string& name, const std::string& code)
    {
        CMC_Behaviour* b = static_cast<CMC_Behaviour*>(scene->getObject(CXString(name.c_str())));
        if (!b) {
            b = new CMC_Behaviour(scene, CXString(name.c_str()), CXString(code.c_str()));
            scene->addObject(b);
            b->init();
        }
        b->run(nullptr, nullptr, false);
        CMC_Disposal::freeWaiting();
        CMC_VariableFactory::clearPool();
    }

    CMC_String* s;

private:
    benchsupport::Scene* scene;
};

void BM_AddInALoop(benchmark::State& state)
{
    const int Passes = 50000;
    Script script;
    twice(state, [&](int k) {
        script.s->setValue(CXString());
        const std::string n = std::to_string(k * Passes);
        script.run("ADD" + n, "@LOOP({S^ADD(\"abc\");},0," + n + ",1);");
        return script.s->getText().getLength() == 3 * k * Passes;
    });
}
BENCHMARK(BM_AddInALoop)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_EmptiedAndRefilled(benchmark::State& state)
{
    const int Adds = 640, Times = 300;
    Script script;
    twice(state, [&](int k) {
        const std::string n = std::to_string(k * Adds);
        for (int i = 0; i < Times; ++i)
            script.run("REFILL" + n, "S^SET(\"\");@LOOP({S^ADD(P);},0," + n + ",1);");
        return script.s->getText().getLength() == 40 * k * Adds;
    });
}
BENCHMARK(BM_EmptiedAndRefilled)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveINI(benchmark::State& state)
{
    const int Numbers = 50000, Times = 20;
    const char* base = std::getenv("TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/quarnel-bench-XXXXXX";
    if (!mkdtemp(&folder[0]))
        std::abort();
    const std::string file = folder + "/Game.ini";
    CMC_VariableFactory::initialize();
    {
        static CConfig* settings = nullptr;
        CConfig config(CXString(platform::toEnginePath(file).c_str()));
        settings = &config;
        CMC_Variable::setSettingsSource([](CMC_ObjectsContainer*) { return settings; });
        benchsupport::Scene scene;
        CMC_Array* arrays[2];
        for (int k = 1; k <= 2; ++k) {
            arrays[k - 1] = new CMC_Array(&scene, CXString(k == 1 ? "ONCE" : "TWICE"));
            scene.addObject(arrays[k - 1]);
            for (int i = 0; i < k * Numbers; ++i) {
                CMC_Integer number(CXString("N"));
                number.setValue(i);
                arrays[k - 1]->add(&number);
            }
        }
        twice(state, [&](int k) {
            for (int i = 0; i < Times; ++i)
                arrays[k - 1]->saveINI();
            return config.GetString(CXString("ROOM"), CXString(k == 1 ? "ONCE" : "TWICE")).getLength() > k * Numbers;
        });
        CMC_Variable::setSettingsSource(nullptr);
        settings = nullptr;
    }
    CMC_VariableFactory::done();
    for (const char* name : {"/Game.ini", "/Game.ini.lock"})
        std::remove((folder + name).c_str());
    rmdir(folder.c_str());
}
BENCHMARK(BM_SaveINI)->Unit(benchmark::kMillisecond)->Iterations(5);

// Lines of a text in memory.
class TextLines : public CTextLineSource {
public:
    explicit TextLines(std::string& text) : reader(nullptr, &text[0], int(text.size())) {}
    bool _eof() override { return reader.eof(); }
    CXString getLine() override { return reader.getLine(); }

private:
    CTextFileReader reader;
};

void BM_ContinuationLines(benchmark::State& state)
{
    const int Pieces = 200000;
    std::string texts[2];
    for (int k = 1; k <= 2; ++k) {
        texts[k - 1] = "A:VALUE=";
        for (int i = 0; i < k * Pieces; ++i)
            texts[k - 1] += "ab/\r\n";
        texts[k - 1] += "end\r\n";
    }
    twice(state, [&](int k) {
        TextLines lines(texts[k - 1]);
        const CXString line = CMElementsLoader::getLine(&lines);
        return line.getLength() == 8 + 2 * k * Pieces + 3;
    });
}
BENCHMARK(BM_ContinuationLines)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Replace(benchmark::State& state)
{
    const int Pieces = 800000;
    CXString texts[2];
    for (int k = 1; k <= 2; ++k) {
        std::string text;
        for (int i = 0; i < k * Pieces; ++i)
            text += "a\t";
        texts[k - 1] = CXString(text.c_str());
    }
    twice(state, [&](int k) {
        const CXString replaced = texts[k - 1].replace("\t", "");
        return replaced.getLength() == k * Pieces;
    });
}
BENCHMARK(BM_Replace)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
