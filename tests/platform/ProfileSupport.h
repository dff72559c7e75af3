#pragma once
// What the tests of settings files share: a mapped folder with a settings
// file, programs forked to share it, another user to be.
#include "platform/Drives.h"
#include "platform/FileIO.h"
#include "platform/Profile.h"
#include "support/ChildProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <functional>
#include <csignal>
#include <grp.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace profiletest {

// The user tests run as when this one may not write (nobody).
const uid_t otherUser = 65534;

// The names in a folder that begin with `prefix`.
inline std::vector<std::string> namesIn(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    for (const std::string& name : testsupport::namesIn(folder))
        if (name.rfind(prefix, 0) == 0)
            names.push_back(name);
    return names;
}

// Runs `check` in a child process (first made `user` of group `group`,
// and of the supplementary groups `more`, when this one is root; or nobody
// when no user is given); what `check` returns is the child's report,
// empty when all is well, or "cannot be <user>" where that user cannot be
// had; "no answer" (the child killed) for a child that has not ended
// within the tests' patience (PATIENCE_MS), so that a call that never
// returns fails the test rather than holding it.
inline std::string inChild(const std::function<std::string()>& check, uid_t user = uid_t(-1), gid_t group = gid_t(-1),
                           const std::vector<gid_t>& more = {})
{
    int report[2];
    if (pipe(report) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return "no child";
    }
    if (child == 0) {
        close(report[0]);
        std::string said;
        if (user != uid_t(-1) && (geteuid() != 0 || setgroups(more.size(), more.data()) != 0 || setgid(group) != 0 ||
                                  setuid(user) != 0))
            said = "cannot be " + std::to_string(user);
        else
            said = check();
        if (!said.empty() && ::write(report[1], said.data(), said.size()) < 0)
            _exit(2);
        _exit(0);
    }
    close(report[1]);
    std::string said;
    char chunk[256];
    bool answered = false;
    for (pollfd p{report[0], POLLIN, 0}; !answered;) {
        const int ready = poll(&p, 1, testsupport::PATIENCE_MS);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        const ssize_t n = read(report[0], chunk, sizeof chunk);
        if (n > 0)
            said.append(chunk, size_t(n));
        else if (n == 0 || errno != EINTR)
            answered = true;
    }
    close(report[0]);
    if (!answered)
        kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (!answered)
        return "no answer";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? said : "the child ended with " + std::to_string(status);
}

// Runs `check` in a child process as another user than the owner of what
// this one makes (nobody, when this one is root); see inChild.
inline std::string asAnotherUser(const std::function<std::string()>& check)
{
    return geteuid() == 0 ? inChild(check, otherUser, otherUser) : inChild(check);
}

// Opens `folder` to every user; the folder above it that another user
// cannot pass, or "" when every one can be passed.
inline std::string openToOthers(const std::string& folder, mode_t mode)
{
    if (chmod(folder.c_str(), mode) != 0)
        return folder;
    for (std::string up = folder.substr(0, folder.rfind('/')); up.size() > 1; up = up.substr(0, up.rfind('/'))) {
        struct stat st;
        if (stat(up.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return up;
    }
    return "";
}

// Forks `count` programs that each run `work` (told which it is) once the
// last has started; each must end well and return true. Each waits for
// another's lock with the test's patience: a holder that a loaded machine
// keeps waiting (its sync among them) is waited for.
inline void allAtOnce(int count, const std::function<bool(int)>& work)
{
    testsupport::PatientWithOthers patience;
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> programs;
    for (int w = 0; w < count; ++w) {
        const pid_t program = fork();
        ASSERT_GE(program, 0);
        if (program == 0) {
            close(gate[1]);
            char c;
            if (read(gate[0], &c, 1) != 0)
                _exit(2);
            _exit(work(w) ? 0 : 1);
        }
        programs.push_back(program);
    }
    close(gate[0]);
    close(gate[1]);
    for (size_t w = 0; w < programs.size(); ++w) {
        int status = 0;
        ASSERT_EQ(waitpid(programs[w], &status, 0), programs[w]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "program " << w << " ended with " << status;
    }
}

// A folder mapped as drive T: with the settings file "game.ini".
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::mapDrive('T', tmp.path(), platform::DriveKind::FixedDisk);
        tmp.write("game.ini", "; settings\r\n[Main]\r\n  Title = \"My Game\" \r\nVolume=12ab\r\n\r\n"
                              "[Other]\r\nTitle=other\r\nnoequals\r\nlast=end");
    }

    testsupport::TempDir tmp;
    platform::ScopedDriveMap drives;
    const std::string ini = "T:\\GAME.INI";
};

} // namespace profiletest
