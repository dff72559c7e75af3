/*
 * Runs a CUPS server private to one test. The constructor writes the server's configuration, a PPD
 * and one file-backed queue into a temporary folder. It then starts cupsd in the foreground as a
 * ChildProgram and polls its socket until the queue is reported as the default. startForTest wraps
 * that in gtest's skip and fail handling and points the environment at the socket. The later
 * queries (jobs, refuseJobs) are IPP requests sent over the same socket, and stop, resume and the
 * destructor share the `stopped` flag, so SIGSTOP and SIGCONT are each sent only once per pause.
 */
#include "support/CupsServer.h"

#include "support/PdfPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#ifdef QUARNEL_TEST_CUPS
#include <cups/cups.h>
#endif

namespace testsupport {

namespace {

// The server binary, and the root of the filters its ServerBin points at.
const char* const Daemon = "/usr/sbin/cupsd";
const char* const Filters = "/usr/lib/cups";

// A4 (595 x 842 points) by default with margins of 18 points, A5 (420 x
// 595) with margins of 12, 4x6 (288 x 432) with margins of 9, Letter (612 x
// 792) without; the filters' PDF is the printer's.
const char* const Ppd = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "QUARNEL.PPD"
*Manufacturer: "Quarnel"
*Product: "(Quarnel)"
*ModelName: "Quarnel test printer"
*ShortNickName: "Quarnel test printer"
*NickName: "Quarnel test printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize A5/A5: "<</PageSize[420 595]>>setpagedevice"
*PageSize 4x6/4 x 6: "<</PageSize[288 432]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion A5/A5: "<</PageSize[420 595]>>setpagedevice"
*PageRegion 4x6/4 x 6: "<</PageSize[288 432]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea Letter/US Letter: "0 0 612 792"
*ImageableArea A4/A4: "18 18 577 824"
*ImageableArea A5/A5: "12 12 408 583"
*ImageableArea 4x6/4 x 6: "9 9 279 423"
*DefaultPaperDimension: A4
*PaperDimension Letter/US Letter: "612 792"
*PaperDimension A4/A4: "595 842"
*PaperDimension A5/A5: "420 595"
*PaperDimension 4x6/4 x 6: "288 432"
)ppd";

// Tests only the execute bit for this process (access with X_OK), not whether the file is a
// working program.
bool executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

} // namespace

// Without QUARNEL_TEST_CUPS this always reports false. Otherwise the daemon and the pdftopdf
// filter must both be executable; `why` is written only when the answer is false.
bool CupsServer::available(std::string* why)
{
#ifndef QUARNEL_TEST_CUPS
    *why = "the tests were built without the CUPS library";
    return false;
#else
    // Checked first, so that when both are missing `why` names the daemon.
    if (!executable(Daemon)) {
        *why = "cupsd is not installed (Debian cups-daemon; scripts/deps.sh installs it)";
        return false;
    }
    if (!executable(std::string(Filters) + "/filter/pdftopdf")) {
        *why = "the pdftopdf filter is not installed (Debian cups-filters-core-drivers; scripts/deps.sh installs it)";
        return false;
    }
    return true;
#endif
}

CupsServer::CupsServer()
{
#ifdef QUARNEL_TEST_CUPS
    const std::string root = folder.path();
    // The filters run as another user when the server runs as root.
    chmod(root.c_str(), 0755);
    // The server listens only on the folder's socket path. Browsing and the web interface are off,
    // so it opens no port.
    folder.write("conf/cupsd.conf", "Listen " + socket() +
                                        "\nLogLevel info\nMaxLogSize 0\nBrowsing No\nBrowseLocalProtocols none\n"
                                        "WebInterface No\nDefaultAuthType None\n"
                                        "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                        "<Policy default>\nJobPrivateValues none\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
    folder.write("conf/cups-files.conf",
                 "ServerRoot " + root + "/conf\nRequestRoot " + root + "/spool\nTempDir " + root +
                     "/spool/tmp\nCacheDir " + root + "/cache\nStateDir " + root + "/state\nErrorLog " + root +
                     "/log/error_log\nAccessLog " + root + "/log/access_log\nPageLog " + root +
                     "/log/page_log\nPrintcap " + root + "/printcap\nFileDevice Yes\nServerBin " + Filters +
                     "\nDataDir /usr/share/cups\n");
    folder.write("conf/ppd/Quarnel.ppd", Ppd);
    // The queue's output device is the file printed(), so a job's PDF lands where the test reads
    // it.
    folder.write("conf/printers.conf", "<DefaultPrinter Quarnel>\nInfo Quarnel test printer\nDeviceURI file://" +
                                           printed() +
                                           "\nState Idle\nAccepting Yes\nShared No\n</DefaultPrinter>\n");
    // These folders must exist before cupsd starts, since the configuration names them and nothing
    // here makes them later.
    for (const char* sub : {"spool/tmp", "cache", "state", "log"})
        makeDirs(folder.file(sub));
    // -f keeps cupsd in the foreground, so the ChildProgram's process is the daemon itself and the
    // destructor can signal and wait for it.
    cupsd.reset(new ChildProgram(Daemon,
                                 {"-f", "-c", folder.file("conf/cupsd.conf"), "-s", folder.file("conf/cups-files.conf")},
                                 root, folder.file("log/output")));
    // Ready once it names its queue as the default.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         !started && std::chrono::steady_clock::now() < until;) {
        // Each attempt connects with a 1000 ms timeout. If 30 s pass without the queue named as
        // the default, `started` stays false and ready() reports it.
        if (http_t* http = httpConnect2(socket().c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 1000,
                                        nullptr)) {
            // A null name asks for the default destination; it is null until the server has loaded
            // printers.conf.
            if (cups_dest_t* dest = cupsGetNamedDest(http, nullptr, nullptr)) {
                started = std::string(dest->name) == "Quarnel";
                cupsFreeDests(1, dest);
            }
            httpClose(http);
        }
        // Sleeps only after a failed attempt, so a ready server returns at once.
        if (!started)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
#endif
}

std::unique_ptr<CupsServer> CupsServer::startForTest(const std::string& home)
{
    // A missing poppler is recorded first. available() overwrites `why` only when it fails too,
    // and a non-empty `why` alone still causes a skip.
    std::string why;
    if (!havePdfTools())
        why = "poppler's pdfinfo and pdftoppm are not installed";
    if (!available(&why) || !why.empty()) {
        // GTEST_SKIP and FAIL return from the function they expand in, which must return void. The
        // lambda takes that return, so this function can still hand back nullptr.
        [&why] { GTEST_SKIP() << why; }();
        return nullptr;
    }
    std::unique_ptr<CupsServer> server(new CupsServer);
    if (!server->ready()) {
        // A fatal failure: the test's body is not run.
        [&server] { FAIL() << "cupsd did not start: " << server->log(); }();
        return nullptr;
    }
    // The environment is changed only once the server answers, so a skipped or failed test leaves
    // it as it was.
    setenv("CUPS_SERVER", server->socket().c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    unsetenv("PRINTER");
    unsetenv("LPDEST");
    return server;
}

CupsServer::~CupsServer()
{
    // A stopped cupsd would only hold SIGTERM pending, so it is continued first; otherwise the 10
    // s wait would run out.
    resume();
    if (cupsd && cupsd->id() > 0) {
        ::kill(cupsd->id(), SIGTERM);
        cupsd->wait(10000);
    }
}

std::string CupsServer::log() const
{
    // cupsd's own output first, then its error log, in one string.
    return readFile(folder.file("log/output")) + readFile(folder.file("log/error_log"));
}

void CupsServer::stop()
{
    // `stopped` becomes true only when SIGSTOP was delivered; a second stop() sends nothing.
    if (cupsd && cupsd->id() > 0 && !stopped)
        stopped = ::kill(cupsd->id(), SIGSTOP) == 0;
}

void CupsServer::resume()
{
    // `stopped` stays true when SIGCONT cannot be sent, so a later resume() or the destructor
    // tries again.
    if (cupsd && cupsd->id() > 0 && stopped)
        stopped = ::kill(cupsd->id(), SIGCONT) != 0;
}

#ifdef QUARNEL_TEST_CUPS
namespace {

// A request about the queue: its operation, for the queue's printer.
ipp_t* aboutQueue(ipp_op_t operation)
{
    ipp_t* request = ippNewRequest(operation);
    // The URI's host only names the queue; ask() sends the request over the socket whatever the
    // host says.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/printers/Quarnel");
    return request;
}

// Sends the request (which it frees) to the server at the socket: the
// answer, null when there is none; cupsLastError() then tells its status.
ipp_t* ask(const std::string& socket, ipp_t* request, const char* resource)
{
    // Port 0 with a socket path connects to the local socket. A 5000 ms connect timeout bounds a
    // server that is not there.
    http_t* http = httpConnect2(socket.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    if (!http) {
        ippDelete(request);
        return nullptr;
    }
    // cupsDoRequest frees the request itself, which is why only the failed-connect path deletes it
    // here.
    ipp_t* response = cupsDoRequest(http, request, resource);
    httpClose(http);
    return response;
}

} // namespace
#endif

bool CupsServer::refuseJobs(const std::string& reason)
{
#ifdef QUARNEL_TEST_CUPS
    ipp_t* request = aboutQueue(IPP_OP_CUPS_REJECT_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_TEXT, "printer-state-message", nullptr, reason.c_str());
    ipp_t* response = ask(socket(), request, "/admin/");
    ippDelete(response);
    // The IPP success statuses are those up to IPP_STATUS_OK_CONFLICTING. A missing response
    // counts as a refusal not taken.
    return response && cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
#else
    (void)reason;
    return false;
#endif
}

std::vector<CupsServer::Job> CupsServer::jobs() const
{
    std::vector<Job> found;
#ifdef QUARNEL_TEST_CUPS
    ipp_t* request = aboutQueue(IPP_OP_GET_JOBS);
    // "all" includes jobs that have already ended, which waitForJobs depends on to count them.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    const char* const wanted[] = {"job-id", "job-state", "job-name", "media"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, wanted);
    ipp_t* response = ask(socket(), request, "/");
    Job job;
    // Attributes without a name separate groups. At each separator and at the end, the job
    // gathered so far is kept if it has an id, which drops the operation group that carries no
    // job-id.
    for (ipp_attribute_t* a = response ? ippFirstAttribute(response) : nullptr;; a = ippNextAttribute(response)) {
        // Each job's attributes form a group of their own.
        if (!a || !ippGetName(a)) {
            if (job.id > 0)
                found.push_back(job);
            job = Job();
            if (!a)
                break;
            continue;
        }
        const std::string name = ippGetName(a);
        if (name == "job-id")
            job.id = ippGetInteger(a, 0);
        else if (name == "job-state")
            job.state = ippGetInteger(a, 0);
        else if (name == "job-name")
            job.name = ippGetString(a, 0, nullptr);
        else if (name == "media")
            job.media = ippGetString(a, 0, nullptr);
    }
    ippDelete(response);
    // Ids grow with each job the server takes, so ascending ids give oldest first.
    std::sort(found.begin(), found.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
#endif
    return found;
}

bool CupsServer::waitForJobs(size_t count, int seconds) const
{
    // With `seconds` 0 the jobs are checked once. For example, with count 2 and states 9 and 5
    // only one job has ended, so it polls again every 50 ms.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);;) {
        std::vector<Job> all = jobs();
        size_t ended = 0;
        for (const Job& j : all)
            ended += j.state >= 7;
        if (ended >= count)
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace testsupport
