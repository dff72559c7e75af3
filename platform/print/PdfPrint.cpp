// The PDF print job over cairo, handed to CUPS.
#include "platform/print/PdfPrint.h"
#include "platform/FileIO.h"
#include "platform/print/LeftDocument.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// A print thread may still be at work as the program ends: what it shares
// is never destroyed.
std::mutex& lastFileLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}
std::string& lastFile()
{
    static std::string* path = new std::string;
    return *path;
}

void rememberFile(const std::string& path)
{
    std::lock_guard<std::mutex> guard(lastFileLock());
    lastFile() = path;
}

// The largest picture a page takes, in pixels (the headless sink's limit).
const int64_t MaxPicturePixels = int64_t(1) << 26;

// A file name of the document's name: no folder separators, never empty,
// and short enough for its number, ".pdf" and a temporary's name.
std::string fileStem(const std::string& name)
{
    std::string stem;
    for (char c : name.substr(0, 200))
        stem += c == '/' || c == '\\' || c == '\0' ? '_' : c;
    return stem.empty() ? std::string("document") : stem;
}

// "10 s", "2.5 s".
std::string seconds(int ms)
{
    char text[32];
    std::snprintf(text, sizeof text, ms % 1000 ? "%.1f s" : "%.0f s", ms / 1000.0);
    return text;
}

// Hundredths of a millimetre (CUPS's sizes) in pixels, rounded.
int pixels(int hundredths, int dotsPerInch) { return int((int64_t(hundredths) * dotsPerInch + 1270) / 2540); }

// Milliseconds until the deadline, at least 1.
int msecondsLeft(const PrintDeadline& deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline.until - std::chrono::steady_clock::now());
    return int(std::max<int64_t>(1, std::min<int64_t>(left.count(), 600000)));
}

// The print server's name for the messages: its socket's path, or its host
// and port.
std::string serverName()
{
    const std::string host = cupsServer();
    return !host.empty() && host[0] == '/' ? host : host + ":" + std::to_string(ippPort());
}

// Why no connection could be made to the server's addresses, in the
// system's words: libcups says "Host is down" whatever the cause, so each
// address is tried once more here, until the deadline at most.
std::string whyNoConnection(const PrintDeadline& deadline)
{
    http_addrlist_t* addresses = httpAddrGetList(cupsServer(), AF_UNSPEC, std::to_string(ippPort()).c_str());
    if (!addresses)
        return cupsLastErrorString();
    int error = EHOSTDOWN;
    for (http_addrlist_t* a = addresses; a && error != 0 && !deadline.passed(); a = a->next) {
        const int fd = socket(httpAddrFamily(&a->addr), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            error = errno;
            continue;
        }
        error = connect(fd, &a->addr.addr, socklen_t(httpAddrLength(&a->addr))) == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            pollfd ready{fd, POLLOUT, 0};
            socklen_t size = sizeof error;
            if (poll(&ready, 1, msecondsLeft(deadline)) != 1 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                error = ETIMEDOUT;
        }
        close(fd);
    }
    httpAddrFreeList(addresses);
    // It takes connections now after all.
    if (error == 0)
        return cupsLastErrorString();
    return std::strerror(error);
}

// A connection to the print server that waits for it until the deadline
// and no longer: libcups asks after each second without an answer whether
// to go on waiting. Not sooner: the body of an answer whose head has come
// is waited for one such interval only, without asking, so a server that
// a loaded machine kept from sending it for a tenth of a second would
// have its answer taken for a broken one, and the page for refused. The
// deadline's stop does not wait for that second: it shuts the socket
// (PrintStop). When none could be made before the deadline, `why` tells
// why.
class ServerConnection {
public:
    explicit ServerConnection(const PrintDeadline& limit) : deadline(limit)
    {
        if (deadline.passed())
            return;
        // Made without connecting, so that a failed lookup and a failed
        // connection can be told apart.
        http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr);
        if (!http) {
            why = cupsLastErrorString();
            return;
        }
        if (httpReconnect2(http, msecondsLeft(deadline), nullptr) != 0) {
            httpClose(http);
            http = nullptr;
            if (!deadline.passed())
                why = whyNoConnection(deadline);
            return;
        }
        httpSetTimeout(http, 1.0, &ServerConnection::goOn, this);
        if (deadline.stop)
            watched = deadline.stop->watch(httpGetFd(http));
    }
    ~ServerConnection()
    {
        if (watched >= 0)
            deadline.stop->unwatch(watched);
        if (http)
            httpClose(http);
    }
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    http_t* get() const { return http; }
    const PrintDeadline deadline;
    std::string why;

private:
    static int goOn(http_t*, void* self) { return !static_cast<ServerConnection*>(self)->deadline.passed(); }

    http_t* http = nullptr;
    int watched = -1; // its socket as the stop watches it
};

// The printer as the server described it. The document is handed to it as
// it was found, never looked up again by its name: libcups looks a printer
// that it cannot find that way up once more on a connection of its own,
// whose answers it waits for a minute, past the deadline and the stop.
struct Destination {
    Destination() = default;
    ~Destination()
    {
        if (info)
            cupsFreeDestInfo(info);
        if (dest)
            cupsFreeDests(1, dest);
    }
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;

    cups_dest_t* dest = nullptr;
    cups_dinfo_t* info = nullptr; // null when the server did not describe it
};

class PdfPrintJob : public PrintJob {
public:
    // A page of `paper` pixels at dotsPerInch, portrait, whose pictures
    // keep `margins` pixels from its edges on each side.
    PdfPrintJob(Size paper, Size margins, int dotsPerInch, std::string folder)
        : paper(paper), margins(margins), dpi(dotsPerInch > 0 ? dotsPerInch : int(PRINT_DOTS_PER_INCH)),
          folder(std::move(folder))
    {
    }
    ~PdfPrintJob() override
    {
        if (!pdf)
            return;
        if (inPage)
            endPage();
        endDocument();
    }
    PdfPrintJob(const PdfPrintJob&) = delete;
    PdfPrintJob& operator=(const PdfPrintJob&) = delete;

    // Its documents go to that printer, on that paper when one is named.
    void sendTo(std::unique_ptr<ServerConnection> connection, std::unique_ptr<Destination> found,
                std::string paperName)
    {
        server = std::move(connection);
        destination = std::move(found);
        printer = destination->dest->name;
        media = std::move(paperName);
    }
    // Why no printer takes its documents, said before where they are left.
    void setNote(std::string why) { note = std::move(why); }

    bool setLandscape() override
    {
        if (inPage)
            return false;
        if (!landscape) {
            std::swap(paper.width, paper.height);
            std::swap(margins.width, margins.height);
        }
        landscape = true;
        if (pdf)
            cairo_pdf_surface_set_size(pdf, points(paper.width), points(paper.height));
        return true;
    }
    Size pageSize() override { return Size{paper.width - 2 * margins.width, paper.height - 2 * margins.height}; }
    bool canStretchPictures() override { return true; }

    bool startDocument(const std::string& name) override
    {
        if (pdf || paper.width <= 0 || paper.height <= 0)
            return false;
        documentName = name;
        document.clear();
        spoolError = 0;
        if (server) {
            // libcups takes the document from a file, written as it is made.
            spoolPath = temporaryFolder() + "/quarnel-print-XXXXXX.pdf";
            spoolFd = mkstemps(&spoolPath[0], 4);
            if (spoolFd < 0)
                spoolError = errno;
        }
        pdf = cairo_pdf_surface_create_for_stream(gather, this, points(paper.width), points(paper.height));
        if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(pdf);
            pdf = nullptr;
            dropSpool();
            return false;
        }
        cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, name.c_str());
        context = cairo_create(pdf);
        return true;
    }

    bool startPage() override
    {
        if (!pdf || inPage)
            return false;
        inPage = true;
        return true;
    }

    bool stretchBgr24(const uint8_t* pixels, int width, int height, int stride, bool bottomUp, const Rect& dst,
                      bool halftone) override
    {
        if (!inPage || !pixels || width <= 0 || height <= 0 || stride < width * 3 ||
            int64_t(width) * height > MaxPicturePixels || dst.isEmpty())
            return false;
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image);
            return false;
        }
        cairo_surface_flush(image);
        uint8_t* out = cairo_image_surface_get_data(image);
        const int outStride = cairo_image_surface_get_stride(image);
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = pixels + size_t(bottomUp ? height - 1 - y : y) * size_t(stride);
            uint32_t* to = reinterpret_cast<uint32_t*>(out + size_t(y) * size_t(outStride));
            for (int x = 0; x < width; ++x)
                to[x] = uint32_t(row[x * 3 + 2]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3];
        }
        cairo_surface_mark_dirty(image);

        cairo_save(context);
        // Page pixels to PDF points, past the margins, then the picture onto
        // its rectangle.
        cairo_scale(context, 72.0 / dpi, 72.0 / dpi);
        cairo_translate(context, margins.width + dst.left, margins.height + dst.top);
        cairo_scale(context, double(dst.width()) / width, double(dst.height()) / height);
        cairo_set_source_surface(context, image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(context), halftone ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
        cairo_rectangle(context, 0, 0, width, height);
        cairo_fill(context);
        cairo_restore(context);
        cairo_surface_destroy(image);
        return cairo_status(context) == CAIRO_STATUS_SUCCESS;
    }

    bool endPage() override
    {
        if (!inPage)
            return false;
        cairo_show_page(context);
        inPage = false;
        return true;
    }

    bool endDocument() override
    {
        if (!pdf || inPage)
            return false;
        cairo_destroy(context);
        context = nullptr;
        cairo_surface_finish(pdf);
        const cairo_status_t made = cairo_surface_status(pdf);
        cairo_surface_destroy(pdf);
        pdf = nullptr;
        if (spoolFd >= 0 && close(spoolFd) != 0 && !spoolError)
            spoolError = errno;
        spoolFd = -1;
        if (made != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "Quarnel: the document could not be made: %s\n", cairo_status_to_string(made));
            dropSpool();
            document.clear();
            return false;
        }
        const bool delivered = deliver();
        document.clear();
        return delivered;
    }

private:
    double points(int pixels) const { return pixels * 72.0 / dpi; }

    // cairo's output: gathered, so that it can be left whole where it can
    // be, and written to the print server's file as it comes.
    static cairo_status_t gather(void* closure, const unsigned char* data, unsigned int length)
    {
        PdfPrintJob* job = static_cast<PdfPrintJob*>(closure);
        job->document.append(reinterpret_cast<const char*>(data), length);
        if (job->spoolFd >= 0 && !job->spoolError)
            job->spoolError = writeWhole(job->spoolFd, reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    }

    void dropSpool()
    {
        if (spoolFd >= 0)
            close(spoolFd);
        spoolFd = -1;
        if (!spoolPath.empty())
            unlink(spoolPath.c_str());
        spoolPath.clear();
    }

    // To the printer, or into a folder when there is none or it does not
    // take the document; false when it is lost.
    bool deliver()
    {
        if (!server)
            return leave();
        if (spoolError) {
            dropSpool();
            note = "the printer " + printer + " was not given the document: it cannot be written to " +
                   temporaryFolder() + " (" + fileErrorText(spoolError) + ")";
            return leave();
        }
        cups_option_t* options = nullptr;
        int count = 0;
        if (!media.empty())
            count = cupsAddOption("media", media.c_str(), count, &options);
        // Once the program ends the server is not asked again.
        const int id = server->deadline.stopped() ? 0 : handOver(count, options);
        cupsFreeOptions(count, options);
        dropSpool();
        if (id > 0)
            return true;
        if (server->deadline.stopped())
            note = "the program ended before the printer " + printer + " took the document";
        else if (server->deadline.passed())
            note = "the printer " + printer + " did not take the document within " +
                   seconds(server->deadline.limitMs);
        else
            note = "the printer " + printer + " refused the document: " + refusal;
        return leave();
    }

    // Makes a job of the document on the printer found, sending it the
    // print server's file: the job's number, or 0 with `refusal` saying why.
    int handOver(int count, cups_option_t* options)
    {
        http_t* http = server->get();
        cups_dest_t* dest = destination->dest;
        cups_dinfo_t* info = destination->info;
        int id = 0;
        if (!info) {
            id = cupsPrintFile2(http, printer.c_str(), spoolPath.c_str(), documentName.c_str(), count, options);
            refusal = cupsLastErrorString();
            return id;
        }
        if (cupsCreateDestJob(http, dest, info, &id, documentName.c_str(), count, options) >
                IPP_STATUS_OK_CONFLICTING ||
            id <= 0) {
            refusal = cupsLastErrorString();
            return 0;
        }
        http_status_t status =
            cupsStartDestDocument(http, dest, info, id, documentName.c_str(), CUPS_FORMAT_AUTO, 0, nullptr, 1);
        const int file = open(spoolPath.c_str(), O_RDONLY | O_CLOEXEC);
        int readError = file >= 0 ? 0 : errno;
        char buffer[65536];
        while (!readError && status == HTTP_STATUS_CONTINUE) {
            const ssize_t n = ::read(file, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                readError = errno;
            if (n <= 0)
                break;
            status = cupsWriteRequestData(http, buffer, size_t(n));
        }
        if (file >= 0)
            close(file);
        if (!readError && status == HTTP_STATUS_CONTINUE &&
            cupsFinishDestDocument(http, dest, info) <= IPP_STATUS_OK_CONFLICTING)
            return id;
        refusal = readError ? "its file in " + temporaryFolder() + " could not be read (" + fileErrorText(readError) + ")"
                            : std::string(cupsLastErrorString());
        // A server that answers is told that the job goes.
        if (!server->deadline.passed())
            cupsCancelDestJob(http, dest, id);
        return 0;
    }

    // Leaves the document in the print folder, else in one of the
    // player's own, and says why and where, or why it is lost.
    bool leave()
    {
        const LeftDocument left = leaveDocument(document, leavingFolders(folder), fileStem(documentName));
        rememberFile(left.path);
        std::string lines = note.empty() ? std::string() : "Quarnel: " + note + "\n";
        lines += "Quarnel: " + leftDocumentLine(left) + "\n";
        std::fputs(lines.c_str(), stderr);
        return !left.path.empty();
    }

    Size paper;
    Size margins;
    int dpi;
    std::string folder; // a host path; the current directory when empty
    std::unique_ptr<ServerConnection> server;
    std::unique_ptr<Destination> destination;
    std::string printer;
    std::string media;
    std::string note;
    std::string refusal; // why the printer did not take the document
    bool landscape = false;
    bool inPage = false;
    std::string documentName;
    std::string document; // its bytes, as cairo makes them
    std::string spoolPath; // the print server's file
    int spoolFd = -1;
    int spoolError = 0; // errno of its making or of a write to it
    cairo_surface_t* pdf = nullptr;
    cairo_t* context = nullptr;
};

// The default printer and its paper.
struct Printer {
    std::unique_ptr<Destination> destination;
    std::string media; // as the printer names it; empty when it names none
    Size paper;        // portrait, pixels
    Size margins;      // the widest of left and right, of top and bottom
};

enum class Lookup { FOUND, NO_PRINTER, NO_ANSWER, UNREACHABLE };

// The paper of the printer: the user's own choice for it, else the queue's
// default; A4 when it names none or none that can be measured. The queue
// is asked for the paper's size and margins by its standard (PWG) name,
// then by the name given: libcups knows a queue's papers by the standard
// names only, and users name them the usual way ("A4", "Letter"). A paper
// that a queue listing its papers does not offer gives way to the queue's
// default paper, which the job then asks for too, so that the page is laid
// out on the paper it is printed on; one that a queue listing none does
// not know is measured without margins.
void findPaper(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, int dpi, Printer* printer)
{
    printer->paper = a4PageSize(dpi);
    printer->margins = Size{0, 0};
    const char* media = cupsGetOption("media", dest->num_options, dest->options);
    if ((!media || !*media) && info) {
        ipp_attribute_t* byDefault = cupsFindDestDefault(http, dest, info, "media");
        media = byDefault ? ippGetString(byDefault, 0, nullptr) : nullptr;
    }
    if (!media || !*media)
        return;
    printer->media = media;
    pwg_media_t* known = pwgMediaForPWG(media);
    if (!known)
        known = pwgMediaForLegacy(media);
    if (!known)
        known = pwgMediaForPPD(media);
    auto queueKnows = [&](const char* name, cups_size_t* size) {
        return info && name && cupsGetDestMediaByName(http, dest, info, name, CUPS_MEDIA_FLAGS_DEFAULT, size);
    };
    cups_size_t size{};
    bool offered = (known && queueKnows(known->pwg, &size)) || queueKnows(media, &size);
    if (!offered && info && cupsGetDestMediaCount(http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT) > 0 &&
        cupsGetDestMediaDefault(http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size) && size.media[0]) {
        printer->media = size.media;
        offered = true;
    }
    if (!offered) {
        if (!known)
            return;
        size = cups_size_t{};
        size.width = known->width;
        size.length = known->length;
    }
    // From 1 cm to 10 m a side, margins under half of it.
    const int left = std::max(size.left, size.right), top = std::max(size.top, size.bottom);
    if (size.width < 1000 || size.length < 1000 || size.width > 1000000 || size.length > 1000000 || left < 0 ||
        top < 0 || 2 * left >= size.width || 2 * top >= size.length)
        return;
    printer->paper = Size{pixels(size.width, dpi), pixels(size.length, dpi)};
    printer->margins = Size{pixels(left, dpi), pixels(top, dpi)};
}

Lookup findPrinter(ServerConnection& server, int dpi, Printer* printer)
{
    http_t* http = server.get();
    if (!http)
        return server.deadline.passed() ? Lookup::NO_ANSWER : Lookup::UNREACHABLE;
    std::unique_ptr<Destination> found(new Destination);
    found->dest = cupsGetNamedDest(http, nullptr, nullptr);
    if (!found->dest)
        return server.deadline.passed() ? Lookup::NO_ANSWER : Lookup::NO_PRINTER;
    if (!server.deadline.stopped())
        found->info = cupsCopyDestInfo(http, found->dest);
    findPaper(http, found->dest, found->info, dpi, printer);
    printer->destination = std::move(found);
    return Lookup::FOUND;
}

} // namespace

std::unique_ptr<PrintJob> createPdfPrintJob(Size portrait, int dotsPerInch)
{
    return std::unique_ptr<PrintJob>(new PdfPrintJob(portrait, Size{0, 0}, dotsPerInch, hostPrintFolder()));
}

std::unique_ptr<PrintJob> createSystemPrintJob(const PrintDeadline& deadline, const std::string& folder)
{
    std::unique_ptr<ServerConnection> server(new ServerConnection(deadline));
    Printer printer;
    const Lookup found = findPrinter(*server, PRINT_DOTS_PER_INCH, &printer);
    std::string where = folder;
    if (found == Lookup::FOUND) {
        std::unique_ptr<PdfPrintJob> job(
            new PdfPrintJob(printer.paper, printer.margins, PRINT_DOTS_PER_INCH, std::move(where)));
        job->sendTo(std::move(server), std::move(printer.destination), printer.media);
        return job;
    }
    std::unique_ptr<PdfPrintJob> job(
        new PdfPrintJob(a4PageSize(PRINT_DOTS_PER_INCH), Size{0, 0}, PRINT_DOTS_PER_INCH, std::move(where)));
    if (found == Lookup::NO_ANSWER)
        job->setNote(deadline.stopped() ? std::string("the program ended before the print server answered")
                                        : "the print server did not answer within " + seconds(deadline.limitMs));
    else if (found == Lookup::UNREACHABLE)
        job->setNote("the print server " + serverName() + " cannot be reached: " + server->why);
    return job;
}

std::string lastPrintedFile()
{
    std::lock_guard<std::mutex> guard(lastFileLock());
    return lastFile();
}

} // namespace platform
