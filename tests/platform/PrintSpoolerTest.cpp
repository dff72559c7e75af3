// The print spooler with a CUPS server of the test's own: a document
// reaches the queue on the paper the queue defaults to, or the user's own
// where the queue offers it,
// laid out within its margins; a server that answers nothing holds neither the one who prints
// nor the spooler's end, and every document is left in the folder; the
// document being printed counts toward the bound of those pending.
#include "platform/Drives.h"
#include "platform/Patience.h"
#include "platform/print/PdfPrint.h"
#include "platform/print/PrintSpooler.h"
#include "support/ChildProgram.h"
#include "support/CupsServer.h"
#include "support/PdfPages.h"
#include "support/TestSupport.h"
#include "SystemCallSeams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

class PrintSpoolerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = testsupport::CupsServer::startForTest(folder.path());
        if (!server)
            return;
        setPrintFolder(toEnginePath(folder.file("title")));
        testsupport::makeDirs(folder.file("title"));
    }
    void TearDown() override
    {
        setPrintFolder("");
        unsetenv("QUARNEL_PRINT_TIMEOUT_MS");
    }

    // A document of one landscape page with a grey picture on all of it.
    static std::function<void(PrintJob&)> document(const std::string& name, std::atomic<int>* width = nullptr,
                                                   std::atomic<int>* height = nullptr)
    {
        return [name, width, height](PrintJob& job) {
            job.setLandscape();
            const Size page = job.pageSize();
            if (width && height) {
                *width = page.width;
                *height = page.height;
            }
            const std::vector<uint8_t> grey(4 * 3 * 3, 128);
            job.startDocument(name);
            job.startPage();
            job.stretchBgr24(grey.data(), 4, 3, 12, true, Rect(0, 0, page.width, page.height), false);
            job.endPage();
            job.endDocument();
        };
    }
    // Prints the document at once (createSystemPrintJob), leaving it in the
    // title's folder where the printer does not take it, on a thread of its
    // own as the spooler's.
    void printNow(const std::string& name)
    {
        std::thread([&] {
            std::unique_ptr<PrintJob> job = createSystemPrintJob(PrintDeadline::after(30000), folder.file("title"));
            ASSERT_NE(job, nullptr);
            document(name)(*job);
        }).join();
    }
    bool left(const std::string& name) const { return std::filesystem::exists(folder.file("title/" + name + ".pdf")); }
    // The printer's first page is of that size in points, with the picture
    // turned onto it and as large as margins of that many points allow.
    void expectPrintedPage(int width, int height, int margin)
    {
        testsupport::PdfPage page;
        ASSERT_TRUE(testsupport::renderPdfPage(server->printed(), 1, 72, &page));
        EXPECT_EQ(page.width, width);
        EXPECT_EQ(page.height, height);
        const Rect ink = page.inked();
        EXPECT_NEAR(ink.left, margin, 1);
        EXPECT_NEAR(ink.top, margin, 1);
        EXPECT_NEAR(ink.right, width - margin, 1);
        EXPECT_NEAR(ink.bottom, height - margin, 1);
    }

    testsupport::TempDir folder;
    std::unique_ptr<testsupport::CupsServer> server;
};

// So does one for which the user chose a paper the queue does not offer
// (A3): the job asks for the paper the page is laid out on.
TEST_F(PrintSpoolerTest, ADocumentGoesOnTheQueuesDefaultPaperWithinItsMargins)
{
    for (const char* chosen : {"", "A3"}) {
        SCOPED_TRACE(chosen);
        folder.write(".cups/lpoptions", *chosen ? std::string("Dest Quarnel media=") + chosen + "\n" : "");
        const size_t printed = server->jobs().size() + 1;
        std::atomic<int> width{0}, height{0};
        {
            PrintSpooler spooler;
            ASSERT_TRUE(spooler.print(document("Grey", &width, &height)));
            ASSERT_TRUE(server->waitForJobs(printed, 60)) << server->log();
        }
        // A4 at 300 dpi, 2479 x 3508 pixels as the queue measures it, turned,
        // less margins of 18 points (75 pixels) on each side.
        EXPECT_EQ(width, 3508 - 150);
        EXPECT_EQ(height, 2479 - 150);
        const std::vector<testsupport::CupsServer::Job> jobs = server->jobs();
        ASSERT_EQ(jobs.size(), printed);
        EXPECT_EQ(jobs.back().state, 9) << server->log();
        EXPECT_EQ(jobs.back().name, "Grey");
        EXPECT_EQ(jobs.back().media, "iso_a4_210x297mm");
        EXPECT_FALSE(left("Grey"));

        expectPrintedPage(595, 842, 18);
    }
}

// The user's own paper (their ~/.cups/lpoptions), named the usual way or
// by its standard name, is laid out within the margins the queue gives it;
// a document on A5 so reaches the printer within them, written first to a
// temporary file in TMPDIR.
TEST_F(PrintSpoolerTest, TheUsersPaperKeepsTheQueuesMarginsByEitherName)
{
    // The paper and its margins in points, as the queue's driver has them.
    const struct {
        const char* media;
        int width, length, margin;
    } cases[] = {{"A4", 595, 842, 18},     {"iso_a4_210x297mm", 595, 842, 18},  {"A5", 420, 595, 12},
                 {"iso_a5_148x210mm", 420, 595, 12}, {"Letter", 612, 792, 0}, {"na_letter_8.5x11in", 612, 792, 0},
                 // A paper that has no legacy name, only its standard one and the usual one.
                 {"4x6", 288, 432, 9},   {"na_index-4x6_4x6in", 288, 432, 9}};
    auto pixels = [](int points) { return points * int(PRINT_DOTS_PER_INCH) / 72; };
    // libcups reads the user's options once a thread: each look is made on
    // a thread of its own, as the spooler makes it.
    auto landscapePage = [&] {
        Size page{0, 0};
        std::thread([&] {
            std::unique_ptr<PrintJob> job = createSystemPrintJob(PrintDeadline::after(30000), folder.path());
            if (job && job->setLandscape())
                page = job->pageSize();
        }).join();
        return page;
    };
    for (const auto& c : cases) {
        folder.write(".cups/lpoptions", std::string("Dest Quarnel media=") + c.media + "\n");
        const Size page = landscapePage();
        EXPECT_NEAR(page.width, pixels(c.length - 2 * c.margin), 2) << c.media;
        EXPECT_NEAR(page.height, pixels(c.width - 2 * c.margin), 2) << c.media;
    }

    folder.write(".cups/lpoptions", "Dest Quarnel media=A5\n");
    testsupport::TempDir temporary;
    setenv("TMPDIR", temporary.path().c_str(), 1);
    auto temporaries = [&] {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(temporary.path()))
            n += entry.path().filename().string().compare(0, 14, "quarnel-print-") == 0;
        return n;
    };
    int whilePrinting = -1;
    std::thread([&] {
        std::unique_ptr<PrintJob> job = createSystemPrintJob(PrintDeadline::after(30000), folder.path());
        ASSERT_NE(job, nullptr);
        job->setLandscape();
        const Size page = job->pageSize();
        const std::vector<uint8_t> grey(4 * 3 * 3, 128);
        ASSERT_TRUE(job->startDocument("Grey"));
        whilePrinting = temporaries();
        job->startPage();
        job->stretchBgr24(grey.data(), 4, 3, 12, true, Rect(0, 0, page.width, page.height), false);
        job->endPage();
        job->endDocument();
    }).join();
    unsetenv("TMPDIR");
    EXPECT_EQ(whilePrinting, 1);
    EXPECT_EQ(temporaries(), 0);
    ASSERT_TRUE(server->waitForJobs(1, 60)) << server->log();
    EXPECT_FALSE(left("Grey"));
    expectPrintedPage(420, 595, 12);
}

// A TMPDIR that names no folder gives way to /tmp: the document reaches
// the printer all the same.
TEST_F(PrintSpoolerTest, ATemporaryFolderThatIsNotThereGivesWayToTmp)
{
    ASSERT_NE(server, nullptr);
    testsupport::ChildEnvironment environment({{"TMPDIR", folder.file("gone")}});
    {
        PrintSpooler spooler;
        ASSERT_TRUE(spooler.print(document("Grey")));
        ASSERT_TRUE(server->waitForJobs(1, 60)) << server->log();
    }
    EXPECT_EQ(server->jobs().size(), 1u);
    EXPECT_FALSE(left("Grey"));
}

// A server that a loaded machine keeps from sending the body of its
// answers for some tenths of a second after their heads still takes the
// document: the answer is waited for, not taken for a broken one.
TEST_F(PrintSpoolerTest, AServerSlowToSendItsAnswersStillTakesTheDocument)
{
    std::unique_ptr<testsupport::CupsServer> slow;
    {
        testsupport::ChildEnvironment environment({{"LD_PRELOAD", QUARNEL_SLOW_ANSWERS}, {"QUARNEL_TEST_SLOW_MS", "300"}});
        slow = testsupport::CupsServer::startForTest(folder.path());
    }
    ASSERT_TRUE(slow);
    {
        PrintSpooler spooler;
        ASSERT_TRUE(spooler.print(document("Slow")));
        ASSERT_TRUE(slow->waitForJobs(1, 60)) << slow->log();
    }
    ASSERT_EQ(slow->jobs().size(), 1u) << slow->log();
    EXPECT_EQ(slow->jobs().back().state, 9) << slow->log();
    EXPECT_FALSE(left("Slow"));
}

// The spooler's end while its page waits for a server that has stopped
// answering - before its printer was found, or once the page is on its
// way to it - is heard at once, not at libcups' next second: the spooler
// is gone within half a second, besides what the machine's load took, and
// the page is left in the folder.
TEST_F(PrintSpoolerTest, ItsEndWhileAPageWaitsForTheServerIsHeardAtOnce)
{
    ASSERT_NE(server, nullptr);
    for (const bool found : {false, true}) {
        const std::string name = found ? "OnItsWay" : "LookingUp";
        SCOPED_TRACE(name);
        auto stopped = std::make_shared<std::atomic<bool>>(!found);
        if (!found)
            server->stop();
        std::optional<PrintSpooler> spooler(std::in_place);
        const std::function<void(PrintJob&)> draw = document(name);
        ASSERT_TRUE(spooler->print([this, stopped, draw](PrintJob& job) {
            if (!*stopped) {
                server->stop();
                *stopped = true;
            }
            draw(job);
        }));
        // The spooler's thread waits in libcups for the stopped server's
        // answer.
        bool waiting = false;
        for (auto until = Clock::now() + std::chrono::milliseconds(testsupport::PATIENCE_MS);
             !(waiting = *stopped && testsupport::aThreadPolls(getpid(), 1000)) && Clock::now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(waiting);
        EXPECT_EQ(spooler->pending(), 1);
        testsupport::KeptFromRunning kept({getpid()});
        const Clock::time_point ending = Clock::now();
        spooler.reset();
        kept.sample();
        const long long took =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - ending).count();
        EXPECT_LT(took - kept.ms(), 500) << took << " ms, " << kept.ms() << " ms of them kept from running";
        EXPECT_TRUE(left(name));
        server->resume();
    }
}

// A print server whose name's lookup never ends (a wait libcups does not
// bound) holds the spooler's end no longer than its grace: the thread is
// left to end with the program. Let go afterwards, it leaves its page.
TEST_F(PrintSpoolerTest, ItsEndIsBoundedWhileTheServersNameIsNeverFound)
{
    ASSERT_NE(server, nullptr);
    testsupport::KeptVariables kept;
    kept.keep("CUPS_SERVER");
    setenv("CUPS_SERVER", "print.server.invalid", 1);
    struct Lookup {
        std::promise<void> begun, released;
        std::shared_future<void> release = released.get_future().share();
        std::atomic<bool> inside{false};
    };
    auto lookup = std::make_shared<Lookup>();
    std::future<void> begun = lookup->begun.get_future();
    seams::Clear clear;
    seams::onGetaddrinfo = [lookup](const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
        if (!node || std::string(node) != "print.server.invalid")
            return seams::realGetaddrinfo(node, service, hints, result);
        lookup->inside = true;
        lookup->begun.set_value();
        lookup->release.wait();
        lookup->inside = false;
        return EAI_AGAIN;
    };
    auto spooler = std::make_unique<PrintSpooler>();
    ASSERT_TRUE(spooler->print(document("NeverFound")));
    ASSERT_EQ(begun.wait_for(std::chrono::milliseconds(testsupport::PATIENCE_MS)), std::future_status::ready);

    const int grace = patienceMs(PrintSpooler::CLOSING_GRACE_MS);
    testsupport::KeptFromRunning load({getpid()});
    const Clock::time_point ending = Clock::now();
    std::future<void> gone = std::async(std::launch::async, [&spooler] { spooler.reset(); });
    // Well past the grace: the end is only to let go of its thread then.
    const bool bounded = gone.wait_for(std::chrono::milliseconds(grace + 10000)) == std::future_status::ready;
    load.sample();
    const long long took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - ending).count();
    lookup->released.set_value();
    gone.wait();
    EXPECT_TRUE(bounded) << "the end waited for the lookup";
    EXPECT_GE(took, grace);
    EXPECT_LT(took - load.ms(), grace + 500) << took << " ms, " << load.ms() << " ms of them kept from running";
    // Let go, the thread leaves the page and ends.
    for (auto until = Clock::now() + std::chrono::milliseconds(testsupport::PATIENCE_MS);
         (lookup->inside || !left("NeverFound")) && Clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(left("NeverFound"));
    EXPECT_FALSE(lookup->inside);
}

TEST_F(PrintSpoolerTest, AServerThatAnswersNothingHoldsNoOneAndEveryDocumentIsLeft)
{
    setenv("QUARNEL_PRINT_TIMEOUT_MS", "1000", 1);
    server->stop();
    Clock::time_point handedOver, ending;
    // Leaving eight pages on a loaded disk may take the spooler longer than
    // its own grace; the pages' time limit stays the second set above.
    std::optional<testsupport::PatientWithOthers> patience;
    {
        PrintSpooler spooler;
        handedOver = Clock::now();
        ASSERT_TRUE(spooler.print(document("First")));
        EXPECT_EQ(spooler.pending(), 1);
        // Left once the server had its second to answer.
        for (auto until = handedOver + std::chrono::seconds(30); spooler.pending() > 0 && Clock::now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(left("First"));
        EXPECT_GE(Clock::now() - handedOver, std::chrono::milliseconds(900));

        // As many as may wait, and one more that is refused; the spooler
        // then goes with all of them pending.
        for (int i = 0; i < PrintSpooler::MAX_PENDING; ++i)
            EXPECT_TRUE(spooler.print(document("Next" + std::to_string(i)))) << i;
        EXPECT_FALSE(spooler.print(document("Refused")));
        patience.emplace();
        ending = Clock::now();
    }
    // The thread ended within the grace, rather than being left behind.
    EXPECT_LT(Clock::now() - ending, std::chrono::milliseconds(patienceMs(PrintSpooler::CLOSING_GRACE_MS)));
    for (int i = 0; i < PrintSpooler::MAX_PENDING; ++i)
        EXPECT_TRUE(left("Next" + std::to_string(i))) << i;
    EXPECT_FALSE(left("Refused"));
    server->resume();
    EXPECT_TRUE(server->jobs().empty());
}

// The document in the printer's hands counts toward the bound as well as
// those waiting: while the first is being printed, MAX_PENDING - 1 more
// are taken and the next is refused.
TEST_F(PrintSpoolerTest, TheDocumentBeingPrintedCountsTowardTheBound)
{
    // No server to reach: each document is left in the folder at once, in
    // the spooler's grace however loaded the disk.
    setenv("CUPS_SERVER", folder.file("none.sock").c_str(), 1);
    testsupport::PatientWithOthers patience;
    struct Hold {
        std::promise<void> taken, released;
        std::shared_future<void> release = released.get_future().share();
    };
    auto hold = std::make_shared<Hold>();
    std::future<void> taken = hold->taken.get_future();
    {
        PrintSpooler spooler;
        ASSERT_TRUE(spooler.print([hold](PrintJob& job) {
            hold->taken.set_value();
            hold->release.wait_for(std::chrono::seconds(30));
            document("First")(job);
        }));
        ASSERT_EQ(taken.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        for (int i = 1; i < PrintSpooler::MAX_PENDING; ++i)
            EXPECT_TRUE(spooler.print(document("Next" + std::to_string(i)))) << i;
        EXPECT_FALSE(spooler.print(document("Refused")));
        EXPECT_EQ(spooler.pending(), PrintSpooler::MAX_PENDING);
        hold->released.set_value();
    }
    EXPECT_TRUE(left("First"));
    for (int i = 1; i < PrintSpooler::MAX_PENDING; ++i)
        EXPECT_TRUE(left("Next" + std::to_string(i))) << i;
    EXPECT_FALSE(left("Refused"));
}

} // namespace

// A print server's file that cannot be written (here a file-size limit,
// which the folders meet too): the printer is not given a cut document,
// and the line says why, then that the page is lost and why.
TEST_F(PrintSpoolerTest, ADocumentThatCannotBeWrittenForThePrinterIsNotHandedToIt)
{
    ASSERT_NE(server, nullptr);
    testsupport::TempDir temporary;
    testsupport::ChildEnvironment environment({{"TMPDIR", temporary.path()}, {"XDG_DOCUMENTS_DIR", ""}});
    testing::internal::CaptureStderr();
    std::thread([&] {
        std::unique_ptr<PrintJob> job = createSystemPrintJob(PrintDeadline::after(30000), folder.file("title"));
        ASSERT_NE(job, nullptr);
        // Below the page's bytes, above the lines said (which go to a file
        // here).
        testsupport::FileSizeLimit limit(1024);
        document("Grey")(*job);
    }).join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Quarnel: the printer Quarnel was not given the document: it cannot be written to " + temporary.path() +
                  " (File too large)\n"
                  "Quarnel: no printer took the document, and it is lost: " +
                  folder.file("title") + " cannot take it (File too large), nor can " + folder.path() +
                  " (File too large)\n");
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("title")));
    EXPECT_TRUE(server->jobs().empty());
}

// A printer that refuses the document (its queue takes no jobs): the line
// says so with the server's own reason, and the page is left in the
// folder.
TEST_F(PrintSpoolerTest, ADocumentThePrinterRefusesIsLeftWithTheServersReason)
{
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(server->refuseJobs("out of paper for the test")) << server->log();
    testing::internal::CaptureStderr();
    printNow("Grey");
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told.substr(0, told.find('\n') + 1),
              "Quarnel: the printer Quarnel refused the document: Destination \"Quarnel\" is not accepting jobs.\n");
    EXPECT_NE(told.find("it was written to " + folder.file("title/Grey.pdf") + "\n"), std::string::npos) << told;
    EXPECT_TRUE(left("Grey"));
    EXPECT_TRUE(server->jobs().empty());
}

// A print server's file whose close fails (a write that had not reached
// it after all, as on a network file system): the printer is not given
// it, the line says why, and the page is left in the folder.
TEST_F(PrintSpoolerTest, ADocumentWhoseFileFailsAtItsCloseIsNotHandedToThePrinter)
{
    ASSERT_NE(server, nullptr);
    testsupport::TempDir temporary;
    testsupport::ChildEnvironment environment({{"TMPDIR", temporary.path()}, {"XDG_DOCUMENTS_DIR", ""}});
    seams::Clear clear;
    std::atomic<int> failed{0};
    seams::onClose = [&](int fd) {
        const bool spool = seams::pathOf(fd).compare(0, temporary.path().size() + 1, temporary.path() + "/") == 0;
        const int closed = seams::realClose(fd);
        if (!spool || closed != 0)
            return closed;
        ++failed;
        errno = EIO;
        return -1;
    };
    testing::internal::CaptureStderr();
    printNow("Grey");
    seams::onClose = nullptr;
    EXPECT_EQ(failed.load(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Quarnel: the printer Quarnel was not given the document: it cannot be written to " + temporary.path() +
                  " (Input/output error)\n"
                  "Quarnel: no printer took the document; it was written to " +
                  folder.file("title/Grey.pdf") + "\n");
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
    EXPECT_TRUE(left("Grey"));
    EXPECT_TRUE(server->jobs().empty());
}
