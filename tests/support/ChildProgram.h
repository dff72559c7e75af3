#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>

struct rusage;
#include <utility>
#include <vector>

namespace testsupport {

// How long a test waits for a program it started to show what it waits
// for (a window, a frame, a line, a file) or to end, before it fails: a
// bound for a program that never does it, not a time it is expected to
// take. An idle machine takes a second or a few; one loaded some six times
// over its cores, under the sanitizers and with the X server starved as
// well, took up to 45 s to show the demo's first picture full screen. The
// bound costs time only when a test fails.
constexpr int PATIENCE_SECONDS = 300;
constexpr int PATIENCE_MS = PATIENCE_SECONDS * 1000;

// Environment variables, each back as it was when kept (set or not) once
// this goes.
class KeptVariables {
public:
    KeptVariables() = default;
    ~KeptVariables();
    KeptVariables(const KeptVariables&) = delete;
    KeptVariables& operator=(const KeptVariables&) = delete;
    void keep(const std::string& name);

private:
    struct Saved {
        std::string name;
        bool present;
        std::string value;
    };
    std::vector<Saved> saved;
};

// The environment of the programs started while it exists: no display, no
// phone service, no debugging output and the program's own bounds on other
// processes unless given, and the values given; the old one comes back
// when it goes.
class ChildEnvironment {
public:
    explicit ChildEnvironment(const std::vector<std::pair<std::string, std::string>>& values);

private:
    KeptVariables kept;
};

// The bounds the program gives another process to answer or to let go
// (platform/Patience.h), lengthened to PATIENCE_MS while it exists, for the
// programs started meanwhile and for the engine in this one: for a test
// whose other process (a baresip, an X server, another writer of a file)
// must answer, on a machine that may be loaded; not for a test of a bound
// running out. patientWithOthers() is the same as a variable for
// ChildEnvironment, and patientWithOthers(false) one that keeps the
// program's own bounds.
class PatientWithOthers {
public:
    PatientWithOthers();

private:
    KeptVariables kept;
};
std::pair<std::string, std::string> patientWithOthers(bool patient = true);

// In a child between fork and exec: every signal back to its default
// disposition and none blocked, so that a program started by a test
// behaves the same whether the tests run under nohup, a shell's trap or
// a terminal. Only calls that are safe after fork.
void defaultSignalsInChild();

// std::system for a test: the shell command runs in a child started as
// above; its standard output is appended to *output when given. The wait
// status (sys/wait.h), -1 when no shell could be started.
int shell(const std::string& command, std::string* output = nullptr);

// Makes `program` with its arguments run as another user (user and group
// `user`, no other groups) through setpriv: for a test run as root, which
// may read and write any file, of what a player may not.
void runAsUser(uid_t user, std::string* program, std::vector<std::string>* arguments);

// A program run as a process of its own in a folder, with its standard
// output and error appended to a file, started with default signals (and
// in the PrivateNetwork that lives, if any); killed when it goes.
class ChildProgram {
public:
    ChildProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                 const std::string& output);
    ~ChildProgram() { kill(); }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Above 0 while the process runs or has not been waited for.
    pid_t id() const { return pid; }
    // The exit code once the program ends; -1 when it has not ended in
    // time (it is then killed) or ended by a signal.
    int wait(int timeoutMs = PATIENCE_MS);
    // The wait status (sys/wait.h) once the program ends; -1 when it has
    // not ended in time (it is then killed). With usage, what the program
    // used (wait4), its peak memory and processor time among them.
    int waitStatus(int timeoutMs = PATIENCE_MS, rusage* usage = nullptr);
    void kill();

private:
    pid_t pid;
};

// The time this thread has run and has waited to run, from the
// scheduler's counts (/proc/thread-self/schedstat); none where the kernel
// keeps none.
struct ScheduledTime {
    std::chrono::nanoseconds ran{0}, waited{0};
};
ScheduledTime scheduledTime(const std::string& schedstat = "/proc/thread-self/schedstat");

// What a loaded machine took from a span a test measures against a bound
// of the program's: the time the threads of the given processes, and the
// test's own thread, were ready to run but kept from it (the scheduler's
// run-queue wait), and the time they were seen waiting on the disk (state
// D, sampled), from the object's making to the last sample(). A thread's
// count stays as last sampled once it ends, so a test samples while it
// waits (sampleUntil). `mainThreadsToo` false leaves out each process's
// first thread, one that spins in a script and would count the whole span.
class KeptFromRunning {
public:
    explicit KeptFromRunning(std::vector<pid_t> processes, bool mainThreadsToo = true);
    void sample();
    // Samples every few milliseconds until done() holds, timeoutMs at most;
    // whether it held.
    bool sampleUntil(const std::function<bool()>& done, int timeoutMs = PATIENCE_MS);
    long long ms() const;

private:
    struct Thread {
        std::chrono::nanoseconds firstWaited{0}, lastWaited{0};
        std::chrono::steady_clock::duration onDisk{0};
    };
    void count(const std::string& key, const std::string& taskFolder);

    std::vector<pid_t> processes;
    bool mainThreadsToo;
    std::chrono::steady_clock::time_point lastSample;
    std::map<std::string, Thread> threads;
};

// Whether the process has ended, without reaping it: its main thread's
// counts can still be read.
bool hasEnded(pid_t pid);

// Whether a thread of the process is in poll(2) now with that timeout
// (its /proc/.../syscall): for a test that acts while a library waits,
// such as libcups for a print server's answer a second at a time.
bool aThreadPolls(pid_t pid, int timeoutMs);

} // namespace testsupport
