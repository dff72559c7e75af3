// Releasing the plug-in lets the line list's baresip go as the title's end
// does, and says nothing of its end: baresip dies with the thread that
// started it (the list's builder thread), and that thread ends only once
// the service has let baresip go. Forced: the releasing thread is held
// after each thread it joins until the end has been told, or there is no
// service left to tell it.
#include "BaresipSupport.h"
#include "phone/PhoneLine.h"
#include "platform/telephony/Baresip.h"
#include "support/ChildProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<bool> holding{false};
std::atomic<bool> held{false};
pthread_t releaser;
std::function<bool()> holdEnds;

} // namespace

// Every join of this program comes here; while holding, the releasing
// thread waits after each until holdEnds.
extern "C" int pthread_join(pthread_t thread, void** result)
{
    using Join = int (*)(pthread_t, void**);
    static const Join real = reinterpret_cast<Join>(dlsym(RTLD_NEXT, "pthread_join"));
    const int joined = real(thread, result);
    if (holding && pthread_equal(pthread_self(), releaser)) {
        held = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::PATIENCE_MS);
        while (!holdEnds() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return joined;
}

namespace {

// Standard error into a file while it lives.
class StandardErrorInFile {
public:
    explicit StandardErrorInFile(const std::string& path) : path(path)
    {
        std::fflush(stderr);
        saved = dup(2);
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        dup2(file, 2);
        close(file);
    }
    ~StandardErrorInFile()
    {
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
    }
    std::string text() const { return testsupport::readFile(path); }

private:
    std::string path;
    int saved;
};

TEST(PhoneLineListReleaseTest, TheBaresipOfTheListEndsUntold)
{
    // The list's baresip is given the test's patience to start and answer.
    testsupport::PatientWithOthers patience;
    phonetest::TestBaresip line("title", false);
    line.configure();
    setenv("QUARNEL_PHONE", ("baresip:" + line.folder()).c_str(), 1);
    PhoneLineList::begin();
    ASSERT_EQ(PhoneLineList::getLineCount(), 1) << "baresip did not start with " << line.folder();
    std::weak_ptr<platform::telephony::Telephony> service = PhoneLineList::getService();
    testsupport::TempDir tmp;
    {
        StandardErrorInFile told(tmp.file("stderr.txt"));
        holdEnds = [&] { return service.expired() || !told.text().empty(); };
        releaser = pthread_self();
        holding = true;
        PhoneLineList::release();
        holding = false;
    }
    unsetenv("QUARNEL_PHONE");
    EXPECT_TRUE(held);
    EXPECT_EQ(tmp.read("stderr.txt"), "");
    std::string why;
    EXPECT_EQ(platform::telephony::joinBaresip(line.controlAddress(), &why), nullptr) << "baresip still runs";
}

} // namespace
