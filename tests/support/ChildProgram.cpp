/*
 * Test helpers for running and watching child processes on Linux. KeptVariables records
 * environment variables and restores them when destroyed, and ChildEnvironment and
 * PatientWithOthers use it to change the environment for their own lifetime. shell and
 * ChildProgram fork children with default signal handling; ChildProgram also appends the child's
 * output to a file, changes folder and joins the private network before exec. waitStatus polls for
 * the child's end with a timeout, and kill reaps it. KeptFromRunning samples /proc scheduler
 * statistics to total how long the watched threads waited to run or slept on disk, while hasEnded
 * and aThreadPolls inspect a process without reaping it.
 */
#include "support/ChildProgram.h"
#include "support/PrivateNetwork.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {
const char* const PATIENCE_VARIABLE = "QUARNEL_TEST_PATIENCE_MS";
}

KeptVariables::~KeptVariables()
{
    // Restoring newest first means a name kept twice ends in its earliest saved state, the one
    // from before any change.
    for (auto s = saved.rbegin(); s != saved.rend(); ++s) {
        if (s->present)
            setenv(s->name.c_str(), s->value.c_str(), 1);
        else
            unsetenv(s->name.c_str());
    }
}

void KeptVariables::keep(const std::string& name)
{
    const char* old = std::getenv(name.c_str());
    // Records whether the name was set at all, so that an unset variable is unset again instead of
    // being set to empty.
    saved.push_back(Saved{name, old != nullptr, old ? old : ""});
}

ChildEnvironment::ChildEnvironment(const std::vector<std::pair<std::string, std::string>>& values)
{
    // These names are cleared so that children do not inherit them from the test's own
    // environment; each is kept first so that kept restores it later.
    for (const char* name : {"QUARNEL_PHONE", "QUARNEL_DEBUG", PATIENCE_VARIABLE, "DISPLAY", "WAYLAND_DISPLAY"}) {
        kept.keep(name);
        unsetenv(name);
    }
    // The given values are set after the clearing, so they may set any of the cleared names again.
    for (const auto& v : values) {
        kept.keep(v.first);
        setenv(v.first.c_str(), v.second.c_str(), 1);
    }
}

PatientWithOthers::PatientWithOthers()
{
    kept.keep(PATIENCE_VARIABLE);
    setenv(PATIENCE_VARIABLE, patientWithOthers().second.c_str(), 1);
}

std::pair<std::string, std::string> patientWithOthers(bool patient)
{
    // Patient gives PATIENCE_MS as decimal text, and otherwise the value is empty.
    return {PATIENCE_VARIABLE, patient ? std::to_string(PATIENCE_MS) : std::string()};
}

void defaultSignalsInChild()
{
    // Ignored dispositions survive fork and exec, so the child resets every catchable signal to
    // its default. SIGKILL and SIGSTOP are skipped because their disposition cannot be changed.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int number = 1; number < NSIG; ++number)
        if (number != SIGKILL && number != SIGSTOP)
            sigaction(number, &byDefault, nullptr);
    // The signal mask is inherited across exec as well, so every signal is unblocked.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

int shell(const std::string& command, std::string* output)
{
    // The pipe is O_CLOEXEC so that neither end leaks into the shell; only the stdout copy made by
    // dup2 survives exec.
    int fds[2] = {-1, -1};
    if (output && pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        defaultSignalsInChild();
        if (output && dup2(fds[1], 1) < 0)
            _exit(127);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (output) {
        // The parent closes its write end so that read sees end of file once the shell and its
        // descendants close stdout; a read that fails with EINTR is retried.
        close(fds[1]);
        char buffer[4096];
        ssize_t n;
        // child > 0 skips reading when fork failed, and both pipe ends are still closed.
        while (child > 0 && ((n = read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
            if (n > 0)
                output->append(buffer, size_t(n));
        close(fds[0]);
    }
    if (child < 0)
        return -1;
    int status = 0;
    // Retries on EINTR and returns the raw wait status for the caller to decode, or -1 on any
    // other error.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return status;
}

ChildProgram::ChildProgram(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& folder, const std::string& output)
{
    // argv points into the buffers of words, so words must stay alive and unchanged until execv,
    // and execv needs the null at the end.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
        defaultSignalsInChild();
        // Both stdout and stderr are appended to the output file, which is created with mode 0644
        // if needed. If opening, redirecting, chdir or joining the private network fails, the
        // child exits with 127.
        int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0 || chdir(folder.c_str()) != 0 || !joinPrivateNetwork())
            _exit(127);
        // execv does not search PATH, so program must be a path to the executable.
        execv(argv[0], argv.data());
        _exit(127);
    }
}

int ChildProgram::wait(int timeoutMs)
{
    const int status = waitStatus(timeoutMs);
    // Gives the exit code only after a normal exit; a timeout, a death by signal or a failure
    // gives -1.
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ChildProgram::waitStatus(int timeoutMs, rusage* usage)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    // Polls with WNOHANG about every millisecond, and on timeout kills and reaps the child and
    // returns -1. When usage is given, wait4 fills it with the child's resource use.
    while (pid > 0 && wait4(pid, &status, WNOHANG, usage) != pid) {
        if (std::chrono::steady_clock::now() > end) {
            kill();
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (pid <= 0)
        return -1;
    // pid is reset once the child is reaped, so later calls to kill or wait do nothing.
    pid = -1;
    return status;
}

void ChildProgram::kill()
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGKILL);
    // Reaps the child after SIGKILL so that no zombie is left.
    waitpid(pid, nullptr, 0);
    pid = -1;
}

void runAsUser(uid_t user, std::string* program, std::vector<std::string>* arguments)
{
    const std::string id = std::to_string(user);
    // The arguments become setpriv --reuid=N --regid=N --clear-groups -- program followed by the
    // old arguments, so the program runs with user and group id N and no supplementary groups.
    arguments->insert(arguments->begin(), {"--reuid=" + id, "--regid=" + id, "--clear-groups", "--", *program});
    *program = "/usr/bin/setpriv";
}

ScheduledTime scheduledTime(const std::string& schedstat)
{
    unsigned long long ran = 0, waited = 0;
    // Reads the first two numbers, nanoseconds spent on the CPU and waiting to run; a file that
    // cannot be read or parsed gives zeros.
    FILE* f = std::fopen(schedstat.c_str(), "r");
    if (f) {
        if (std::fscanf(f, "%llu %llu", &ran, &waited) != 2)
            ran = waited = 0;
        std::fclose(f);
    }
    return {std::chrono::nanoseconds(ran), std::chrono::nanoseconds(waited)};
}

namespace {
// The state letter of a thread (/proc/.../stat, after the command's closing
// parenthesis); 0 when it cannot be read.
char threadState(const std::string& taskFolder)
{
    char line[512] = {};
    FILE* f = std::fopen((taskFolder + "/stat").c_str(), "r");
    if (!f)
        return 0;
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = 0;
    // Searches for the last ')', because the command name may itself contain parentheses; the
    // state letter comes after the single space that follows it.
    const char* end = std::strrchr(line, ')');
    return end && end[1] == ' ' ? end[2] : 0;
}
} // namespace

// This first sample sets each thread's baseline wait time, so ms counts only the waiting that
// happens after construction.
KeptFromRunning::KeptFromRunning(std::vector<pid_t> watched, bool mainToo)
    : processes(std::move(watched)), mainThreadsToo(mainToo), lastSample(std::chrono::steady_clock::now())
{
    sample();
}

void KeptFromRunning::count(const std::string& key, const std::string& taskFolder)
{
    const std::chrono::nanoseconds waited = scheduledTime(taskFolder + "/schedstat").waited;
    auto known = threads.find(key);
    // A thread seen for the first time starts with equal first and last wait times, so it adds
    // only later growth.
    if (known == threads.end())
        known = threads.emplace(key, Thread{waited, waited, {}}).first;
    // max keeps a lower reading from shrinking the total, for example the zero that scheduledTime
    // returns for a file it cannot read.
    known->second.lastWaited = std::max(known->second.lastWaited, waited);
    // A thread found in state D is charged the whole time since the previous sample as disk wait.
    if (threadState(taskFolder) == 'D')
        known->second.onDisk += std::chrono::steady_clock::now() - lastSample;
}

void KeptFromRunning::sample()
{
    // By its number, so that it counts once where it is one of the
    // processes' threads as well.
    count(std::to_string(long(::syscall(SYS_gettid))), "/proc/thread-self");
    for (pid_t pid : processes) {
        const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
        DIR* folder = opendir(tasks.c_str());
        if (!folder)
            continue;
        while (dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            // Skips "." and "..", and also the main thread, whose task id equals the pid, unless
            // mainThreadsToo is set.
            if (name[0] == '.' || (!mainThreadsToo && name == std::to_string(pid)))
                continue;
            count(name, tasks + "/" + name);
        }
        closedir(folder);
    }
    // Set after the scan, so the next sample's disk interval starts from here.
    lastSample = std::chrono::steady_clock::now();
}

bool KeptFromRunning::sampleUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        sample();
        // done is checked after each sample, so at least one sample is taken even when done holds
        // at once.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

long long KeptFromRunning::ms() const
{
    std::chrono::steady_clock::duration total{0};
    for (const auto& t : threads)
        total += (t.second.lastWaited - t.second.firstWaited) + t.second.onDisk;
    return std::chrono::duration_cast<std::chrono::milliseconds>(total).count();
}

bool hasEnded(pid_t pid)
{
    siginfo_t info{};
    // WNOWAIT leaves the child unreaped so that a later wait still gets its status, and WNOHANG
    // returns at once, with si_pid still zero while the child runs.
    return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

bool aThreadPolls(pid_t pid, int timeoutMs)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (!folder)
        return false;
    // The call's number, then its arguments: the descriptors, their count
    // and the timeout.
    char expected[32];
    // The syscall file gives the call number in decimal and the arguments in hex, so the timeout
    // is formatted as 0x followed by hex digits and compared as text.
    std::snprintf(expected, sizeof expected, "%d", int(SYS_poll));
    const std::string timeout = [timeoutMs] {
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%x", unsigned(timeoutMs));
        return std::string(hex);
    }();
    bool polls = false;
    while (dirent* entry = readdir(folder)) {
        // Once a polling thread is found, the remaining entries are still read but skipped.
        if (entry->d_name[0] == '.' || polls)
            continue;
        FILE* f = std::fopen((tasks + "/" + entry->d_name + "/syscall").c_str(), "r");
        if (!f)
            continue;
        char number[32] = {}, fds[32] = {}, count[32] = {}, wait[32] = {};
        // A thread counts only when it is blocked in poll with exactly this timeout; a running
        // thread's file has fewer than four fields, so it fails the check.
        polls = std::fscanf(f, "%31s %31s %31s %31s", number, fds, count, wait) == 4 &&
                std::strcmp(number, expected) == 0 && timeout == wait;
        std::fclose(f);
    }
    closedir(folder);
    return polls;
}

} // namespace testsupport
