// A program that has called failWritesPastFileSizeLimit: a write past its
// file-size limit fails with EFBIG instead of ending it, and a copy of it
// forked (as SDL shows a message box) has SIGXFSZ at its default again.
#include "platform/Signals.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum { WRITE_NOT_CUT = 1, WRITE_PAST_DID_NOT_FAIL, COPY_WITHOUT_DEFAULT };

// In a process of the test's own, whose signals it may change: what went
// wrong, or 0.
int pastTheLimitThenForked(const std::string& file)
{
    platform::failWritesPastFileSizeLimit();
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &limit);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    char bytes[2000] = {};
    if (write(fd, bytes, sizeof bytes) != 1000)
        return WRITE_NOT_CUT;
    if (write(fd, bytes, sizeof bytes) != -1 || errno != EFBIG)
        return WRITE_PAST_DID_NOT_FAIL;
    close(fd);
    const pid_t copy = fork();
    if (copy == 0) {
        struct sigaction now;
        _exit(sigaction(SIGXFSZ, nullptr, &now) == 0 && now.sa_handler == SIG_DFL ? 0 : 1);
    }
    int status = 0;
    if (copy < 0 || waitpid(copy, &status, 0) != copy || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return COPY_WITHOUT_DEFAULT;
    return 0;
}

TEST(FailWritesPastFileSizeLimitTest, AWritePastTheLimitFailsAndAForkedCopyHasTheDefaultBack)
{
    testsupport::TempDir tmp;
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_DFL);
        _exit(pastTheLimitThenForked(tmp.file("written")));
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
