#pragma once
#include "platform/Print.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Printing on Linux, for every backend: a print job renders its pages into
// a PDF document (cairo) and hands it to a CUPS printer, or leaves it in a
// folder when there is no printer. Built when cairo and the CUPS library
// are found; without them every job here is null and no printer is found.
namespace platform {

// The resolution the print jobs give their page sizes in.
enum { PRINT_DOTS_PER_INCH = 300 };

// An A4 page in pixels at that resolution, portrait.
Size a4PageSize(int dotsPerInch);

// How long a print may wait for the print server, from the moment it was
// asked for until the server has taken the document: its printer's lookup
// and the hand-over together. The environment variable
// QUARNEL_PRINT_TIMEOUT_MS sets another (100 to 600000), for tests; any
// other value in it is named on standard error, once, with the limit kept.
// The limit kept goes through patienceMs, so that a test's print server on
// a busy machine is given the test's patience.
enum { PRINT_SERVER_LIMIT_MS = 10000 };
int printServerLimitMs();

// What tells print jobs on other threads that the program ends. Once
// stopped, their waits for the print server end at once: their deadlines
// have passed, and each connection to the server that is watched has its
// socket shut for reading, which wakes the wait libcups is in (it asks
// whether to go on only after each second without an answer, so that the
// body of an answer that comes late is still waited for). Any thread.
class PrintStop {
public:
    PrintStop() = default;
    ~PrintStop();
    PrintStop(const PrintStop&) = delete;
    PrintStop& operator=(const PrintStop&) = delete;

    void stop();
    bool stopped() const { return flag.load(); }
    // Watches a connection's socket until unwatch: a descriptor of its own
    // for it, so that the stop never shuts a number that meanwhile names
    // another file; -1 when it cannot be had. A socket watched after the
    // stop is shut at once.
    int watch(int socket);
    void unwatch(int watched);

private:
    std::atomic<bool> flag{false};
    std::mutex lock;
    std::vector<int> sockets; // the descriptors watch gave
};

// When a job stops waiting for the print server: at `until`, or at once
// once another thread stops `stop`.
struct PrintDeadline {
    std::chrono::steady_clock::time_point until;
    PrintStop* stop = nullptr;
    int limitMs = PRINT_SERVER_LIMIT_MS; // named in the messages

    bool stopped() const { return stop && stop->stopped(); }
    bool passed() const { return stopped() || std::chrono::steady_clock::now() >= until; }
    // From now, limitMs milliseconds.
    static PrintDeadline after(int limitMs, PrintStop* stop = nullptr);
};

// A job whose pages are PDF pages of the portrait size (pixels at
// dotsPerInch; setLandscape turns it), each picture scaled onto its page as
// asked. The document is left in the print folder as it is when the job is
// made (printFolder()) as "<document name>.pdf" ("<name>-2.pdf" and so on
// when that name is taken), else in a folder of the player's own
// (leaveDocument, LeftDocument.h), and standard error tells where, or why
// it is lost; endDocument answers false then. A job that goes with its
// document open ends it first. Null when built without cairo.
std::unique_ptr<PrintJob> createPdfPrintJob(Size portrait, int dotsPerInch);

// A job for the system's default printer (CUPS) at PRINT_DOTS_PER_INCH,
// whose page is the paper the printer is set to print on - the user's own
// choice for it ("lpoptions -o media=..."), else the queue's default - less
// its widest margins, so that all of a page prints. The printer is looked
// up now and takes the document when it ends, both before the deadline:
// the print server's answers are waited for no longer (give or take the
// second libcups waits at most before it asks again). A document that no
// printer took - there is none, it refused the document, or the server did
// not answer in time, or the file it takes the document from could not be
// written - is left as a PDF in `folder`, a host path (the current
// directory when empty), else in a folder of the player's own, and
// standard error says why and where, or why it is lost;
// its page is A4 unless the printer's paper was known. The job reads
// nothing that the engine shares, so that it may run on any thread. Null
// when built without cairo.
std::unique_ptr<PrintJob> createSystemPrintJob(const PrintDeadline& deadline, const std::string& folder);

// The print folder (printFolder()) as a host path; empty for the current
// directory.
std::string hostPrintFolder();

// The file that the last job without a printer left; "" when it left none
// (tests).
std::string lastPrintedFile();

} // namespace platform
