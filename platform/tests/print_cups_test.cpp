// Printing through CUPS: a private scheduler in a temporary folder with one queue that writes its
// jobs to a file. The test points libcups at that scheduler's socket only; where the scheduler
// cannot start it is skipped.
#include <cups/cups.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "../src/print_internal.h"
#include "vxtest/support.h"
#include "vxwin/printing.h"
#include "win_fixture.h"

// POSIX leaves this declaration to the program. The scheduler is spawned with this environment.
extern char** environ;

using namespace wintest;
namespace fs = std::filesystem;

namespace {

// A PDF printer with two sizes and margins of a quarter and half an inch; its one filter copies
// the job as it is.
const char kPpd[] = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "VXTEST.PPD"
*Manufacturer: "Velmora"
*Product: "(Test Writer)"
*ModelName: "Velmora Test Writer"
*ShortNickName: "Velmora Test Writer"
*NickName: "Velmora Test Writer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/pdf 0 @FILTER@"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 36 577 806"
*ImageableArea Letter/US Letter: "18 36 594 756"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/US Letter: "612 792"
*OpenUI *Resolution/Resolution: PickOne
*OrderDependency: 20 AnySetup *Resolution
*DefaultResolution: 300dpi
*Resolution 150dpi/150 dpi: "<</HWResolution[150 150]>>setpagedevice"
*Resolution 300dpi/300 dpi: "<</HWResolution[300 300]>>setpagedevice"
*CloseUI: *Resolution
*OpenUI *ColorModel/Color Mode: PickOne
*OrderDependency: 10 AnySetup *ColorModel
*DefaultColorModel: RGB
*ColorModel Gray/Grayscale: "<</cupsColorSpace 0>>setpagedevice"
*ColorModel RGB/Color: "<</cupsColorSpace 1>>setpagedevice"
*CloseUI: *ColorModel
)ppd";

// Asks again until the answer is yes or half a minute has gone: the layer waits only a bounded
// time for CUPS and takes a late answer at the next call.
bool eventually(const std::function<bool()>& yes) {
    // The time is checked only after a "no", so yes runs at least once, and a slow call can go
    // past the half minute. The steady clock keeps a change of the system time from cutting the
    // wait short.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!yes()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// Replaces every occurrence and searches from the start each time, so with must not contain what,
// or the loop would not end.
void replace(std::string& s, const std::string& what, const std::string& with) {
    for (size_t at; (at = s.find(what)) != std::string::npos;) s.replace(at, what.size(), with);
}

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts a scheduler of its own for each test, with all its files in dir. The order in SetUp
// matters: write the configuration, start the process, wait for its socket, point libcups there,
// wait for the queue, and only then switch the printing layer to the system's printers. A pid of 0
// means there is no process to stop.
class PrivateCups : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        // After a skip here or further down the test body does not run, but TearDown does. It
        // therefore has to cope with a scheduler that was not started and an env that was not set.
        if (access("/usr/sbin/cupsd", X_OK) != 0) GTEST_SKIP() << "no CUPS scheduler here";
        const fs::path d = dir.path();
        // The scheduler runs filters as another user when it runs as root: they must reach the
        // folder.
        const bool root = geteuid() == 0;
        if (root) {
            chmod(vxtest::scratch_root().c_str(), 0755);
            chmod(d.c_str(), 0755);
        }
        // These folders are the ones cups-files.conf names below, so the two lists must change
        // together.
        for (const char* sub : {"root/ppd", "spool/tmp", "cache", "state", "log", "ssl", "data/mime"})
            fs::create_directories(d / sub);
        // Only the types the scheduler must know; no conversions, so the queue takes PDF alone.
        fs::copy_file("/usr/share/cups/mime/mime.types", d / "data/mime/mime.types");
        // CUPS passes a filter the job's file as its sixth argument, or leaves it out and sends
        // the job on standard input. In that case ${6:--} yields "-", which makes cat read
        // standard input.
        vxtest::write_file(d / "vxcopy", "#!/bin/sh\nexec cat \"${6:--}\"\n");
        chmod((d / "vxcopy").c_str(), 0755);
        socket = (d / "cups.sock").string();
        output = d / "out.pdf";
        // The scheduler listens on the socket file alone, away from any scheduler the machine
        // already runs. The policy asks for no login, so cupsdisable can pause the queue later
        // without a password.
        vxtest::write_file(d / "cupsd.conf", "Listen " + socket +
                                                 "\nLogLevel info\nBrowsing No\nWebInterface No\n"
                                                 "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n"
                                                 "</Location>\n<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                                 "  </Limit>\n</Policy>\n");
        // FileDevice Yes admits file: device URIs, which CUPS turns down by default. The queue
        // needs one to write its jobs to output.
        std::string files = "ServerRoot @D/root\nRequestRoot @D/spool\nTempDir @D/spool/tmp\nCacheDir @D/cache\n"
                            "StateDir @D/state\nDataDir @D/data\nServerBin /usr/lib/cups\nAccessLog @D/log/access_log\n"
                            "ErrorLog @D/log/error_log\nPageLog @D/log/page_log\nPrintcap @D/printcap\n"
                            "ServerKeychain @D/ssl\nCreateSelfSignedCerts no\nFileDevice Yes\n";
        if (root) files += "User lp\nGroup lp\n";
        replace(files, "@D", d.string());
        vxtest::write_file(d / "cups-files.conf", files);
        std::string ppd = kPpd;
        replace(ppd, "@FILTER@", (d / "vxcopy").string());
        // CUPS finds a queue's PPD by the queue's name, so vxq.ppd has to match the vxq in
        // printers.conf.
        vxtest::write_file(d / "root/ppd/vxq.ppd", ppd);
        // The test reads these values back: Info as the comment, Location as the location,
        // MakeModel as the driver name and DeviceURI as the port. DefaultPrinter is what sets the
        // default attribute in the list.
        vxtest::write_file(d / "root/printers.conf",
                           "<DefaultPrinter vxq>\nInfo Test queue\nLocation Next door\nMakeModel Velmora Test Writer\n"
                           "DeviceURI file://" + output.string() + "\nState Idle\nAccepting Yes\nShared No\n"
                           "</DefaultPrinter>\n");

        const std::string conf = (d / "cupsd.conf").string(), fconf = (d / "cups-files.conf").string();
        // With -f the scheduler stays in the foreground, so pid is the scheduler itself and not a
        // parent that exits at once. Both wait_for_socket and TearDown rely on that.
        const char* argv[] = {"/usr/sbin/cupsd", "-f", "-c", conf.c_str(), "-s", fconf.c_str(), nullptr};
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid = 0;
        if (!pid || !wait_for_socket()) GTEST_SKIP() << "the private CUPS scheduler did not start";
        // The variable also reaches programs the test starts, such as cupsdisable. cupsSetServer
        // sets the server for libcups calls made directly from this thread.
        env.emplace("CUPS_SERVER", socket);
        cupsSetServer(socket.c_str());
        // A busy machine may keep the new scheduler from answering within the layer's bound; the
        // test waits until it knows its queue.
        ASSERT_TRUE(eventually([] {
            // cupsGetDest returns a pointer into the dests array, so the answer is taken before
            // the array is freed. The array is fetched anew in each round.
            cups_dest_t* dests = nullptr;
            const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
            const bool known = cupsGetDest("vxq", nullptr, n, dests) != nullptr;
            cupsFreeDests(n, dests);
            return known;
        })) << "the private scheduler never listed its queue";
        // The layer's usual bound would go on without the answer of a scheduler slowed by the
        // tests beside it; this one's answers are what the test checks.
        vxwin_set_cups_wait(30000);
        vxwin_use_system_printers();
    }
    // Undoes SetUp. With a null server libcups goes back to its own choice, so the next test can
    // steer it through CUPS_SERVER. Waiting for the process to end keeps it from still writing
    // into dir when that folder is removed.
    void TearDown() override {
        vxwin_set_cups_wait(0);
        vxwin_set_printers(nullptr, 0, FALSE);
        cupsSetServer(nullptr);
        env.reset();
        // The check matters: kill with a pid of 0 would signal the test's whole process group.
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        WinTest::TearDown();
    }

    // Tries to connect up to 200 times, 50 ms apart, so for about ten seconds. A real connection
    // is the proof, since the socket's file may exist before anyone listens on it.
    bool wait_for_socket() {
        for (int i = 0; i < 200; ++i) {
            // The :: is needed because the member named socket hides the function.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            std::strncpy(a.sun_path, socket.c_str(), sizeof a.sun_path - 1);
            const bool up = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(fd);
            if (up) return true;
            int status = 0;
            // WNOHANG returns at once, and gives pid only if the scheduler has already exited.
            // That call also reaps it, so pid is cleared: the number may be reused, and TearDown
            // must not signal a stranger.
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = 0;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The finished job's file, once the scheduler has written all of it.
    std::string wait_for_output() {
        // A finished PDF ends in %%EOF and perhaps a line end, so the marker must start within the
        // last 8 bytes. The size check comes first because size() - 8 would wrap around on a
        // shorter file. When the time runs out, whatever was read last is returned and the caller
        // has to check it.
        std::string s;
        eventually([&] {
            s = vxtest::read_file(output);
            return s.size() > 8 && s.find("%%EOF", s.size() - 8) != std::string::npos;
        });
        return s;
    }

    vxtest::TempDir dir;
    std::string socket;
    fs::path output;
    pid_t pid = 0;
    // Left empty until the scheduler answers, so a skipped test does not change the environment.
    // Resetting it ends the setting before the fixture is destroyed.
    std::optional<vxtest::ScopedEnv> env;
};

// The attributes CUPS keeps of the last finished job.
std::map<std::string, std::string> last_job(const char* queue) {
    // Puts the attributes of all jobs in the answer into one map, where a later value replaces an
    // earlier one of the same name. That is clear here because the test's queue finishes just one
    // job.
    ipp_t* req = ippNewRequest(IPP_OP_GET_JOBS);
    const std::string uri = std::string("ipp://localhost/printers/") + queue;
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "completed");
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
    std::map<std::string, std::string> out;
    // cupsDoRequest frees the request itself, so only the response is deleted here. If it fails,
    // the response is null, the loop does not run and the map comes back empty.
    ipp_t* resp = cupsDoRequest(CUPS_HTTP_DEFAULT, req, "/");
    for (ipp_attribute_t* a = ippFirstAttribute(resp); a; a = ippNextAttribute(resp)) {
        // Attributes without a name only separate groups, such as one job from the next.
        if (!ippGetName(a)) continue;
        char buf[256];
        ippAttributeString(a, buf, sizeof buf);
        out[ippGetName(a)] = buf;
    }
    ippDelete(resp);
    return out;
}

// Follows one queue from the list through its properties and a printed job to a pause. The steps
// build on each other: the handle h serves the dialog, and the settings chosen there become the
// base of the job's.
TEST_F(PrivateCups, TheQueueIsListedPrintsAndPauses) {
    DWORD needed = 0, n = 0;
    std::vector<BYTE> buf;
    ASSERT_TRUE(eventually([&] {
        // The first call has no buffer and only reports the size needed, the second fills the
        // buffer. If the list grows in between, the second call fails and the next round starts
        // over. Three are expected: the queue and the two printers of our own.
        EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &n);
        buf.assign(needed, 0);
        return EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, buf.data(), needed, &needed,
                             &n) &&
               n == 3;
    }));
    const auto* list = reinterpret_cast<const PRINTER_INFO_4A*>(buf.data());
    EXPECT_STREQ(list[0].pPrinterName, "vxq");
    EXPECT_EQ(list[0].Attributes, DWORD(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DEFAULT));
    EXPECT_STREQ(list[1].pPrinterName, "Print to PDF");
    EXPECT_STREQ(list[2].pPrinterName, "Print to PostScript");

    HANDLE h = nullptr;
    char name[] = "vxq";
    ASSERT_TRUE(OpenPrinterA(name, &h, nullptr));
    std::vector<BYTE> info(4096);
    ASSERT_TRUE(GetPrinterA(h, 2, info.data(), DWORD(info.size()), &needed));
    // The strings and the DEVMODE that p2 points to lie in info as well. The pause check at the
    // end fills info again, so p2's values have to be read before that.
    const auto& p2 = *reinterpret_cast<const PRINTER_INFO_2A*>(info.data());
    EXPECT_STREQ(p2.pDriverName, "Velmora Test Writer");
    EXPECT_STREQ(p2.pComment, "Test queue");
    EXPECT_STREQ(p2.pLocation, "Next door");
    EXPECT_EQ(std::string(p2.pPortName), "file://" + output.string());
    EXPECT_EQ(p2.Status, 0u);
    EXPECT_EQ(p2.pDevMode->dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(p2.pDevMode->dmPrintQuality, 300);

    // Its forms, as the properties dialog lists them; Letter chosen reaches the device caps.
    std::vector<std::string> forms;
    // Stands in for the user while the dialog is open: it notes the paper names, picks the second
    // entry, Letter, and presses OK.
    vxwin_set_dialog_hook(
        [](void* ctx, const VxDialogInfo* i) {
            auto* out = static_cast<std::vector<std::string>*>(ctx);
            const HWND combo = GetDlgItem(i->hwnd, VX_PRN_PAPER);
            for (int k = 0; k < int(SendMessageA(combo, CB_GETCOUNT, 0, 0)); ++k) {
                char t[64];
                SendMessageA(combo, CB_GETLBTEXT, k, reinterpret_cast<LPARAM>(t));
                out->push_back(t);
            }
            SendMessageA(combo, CB_SETCURSEL, 1, 0);
            vxwin_dialog_press(i->hwnd, IDOK);
        },
        &forms);
    DEVMODEA dm{};
    ASSERT_EQ(DocumentPropertiesA(nullptr, h, name, &dm, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER), IDOK);
    vxwin_set_dialog_hook(nullptr, nullptr);
    EXPECT_EQ(forms, (std::vector<std::string>{"A4", "Letter"}));
    EXPECT_EQ(dm.dmPaperSize, DMPAPER_LETTER);
    const HDC ic = CreateICA(nullptr, "vxq", nullptr, &dm);
    // The PPD counts in points of 1/72 inch. At 300 dpi a Letter width of 612 gives 612 / 72 * 300
    // = 2550, the left margin of 18 gives 75, and the top margin of 792 - 756 = 36 gives 150.
    EXPECT_EQ(GetDeviceCaps(ic, PHYSICALWIDTH), 2550);
    EXPECT_EQ(GetDeviceCaps(ic, PHYSICALOFFSETX), 75);
    EXPECT_EQ(GetDeviceCaps(ic, PHYSICALOFFSETY), 150);
    DeleteDC(ic);

    // A two-page job at 150 dpi in A4 reaches the file as the PDF that was sent.
    DEVMODEA a4 = dm;
    // Each of these differs from what the queue or the dialog gave, so finding them in the job's
    // attributes shows that they were sent along.
    a4.dmPaperSize = DMPAPER_A4;
    a4.dmPrintQuality = a4.dmYResolution = 150;
    a4.dmColor = DMCOLOR_MONOCHROME;
    a4.dmCopies = 2;
    const HDC dc = CreateDCA(nullptr, "vxq", nullptr, &a4);
    ASSERT_NE(dc, nullptr);
    // 18 points at 150 dpi are 37.5 pixels, rounded up to 38.
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 38);
    DOCINFOA doc{sizeof doc, "Two pages", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0);
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        // The second page's square lies 100 pixels further right, so swapped or repeated pages
        // would show. Right and bottom are exclusive, which makes each square 200 by 100 pixels.
        const RECT r{10 + 100 * page, 10, 210 + 100 * page, 110};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    const std::string pdf = wait_for_output();
    ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u) << "the job did not reach the file";
    std::map<std::string, std::string> job;
    eventually([&] {
        // The file may be complete before the job is, and a job just completed may be listed
        // before its attributes are.
        job = last_job("vxq");
        return !job["job-id"].empty() && !job["job-name"].empty() && !job["media"].empty();
    });
    EXPECT_EQ(job["job-name"], "Two pages");
    EXPECT_EQ(job["media"], "iso_a4_210x297mm");
    EXPECT_EQ(job["copies"], "2");
    EXPECT_EQ(job["print-color-mode"], "monochrome");
    EXPECT_EQ(job["printer-resolution"], "150dpi");
    EXPECT_EQ(job["document-format"], "application/pdf");
    // Without pdftoppm only this look at the pages is left out; the checks on the job above still
    // count.
    if (have("pdftoppm")) {
        const fs::path pages = dir / "pages";
        fs::create_directories(pages);
        const std::string cmd = "pdftoppm -r 150 -gray '" + output.string() + "' '" + (pages / "p").string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        for (int page = 0; page < 2; ++page) {
            const std::string pgm = vxtest::read_file(pages / ("p-" + std::to_string(page + 1) + ".pgm"));
            // A4 at 150 dpi comes to 1240 by 1754 pixels. After this header follows one byte per
            // pixel, row by row, which is what at() relies on.
            const std::string head = "P5\n1240 1754\n255\n";
            ASSERT_EQ(pgm.substr(0, head.size()), head);
            auto at = [&](int x, int y) { return uint8_t(pgm[head.size() + size_t(y) * 1240 + size_t(x)]); };
            // Device (0, 0) lies 38 and 75 pixels in.
            const int x0 = 38 + 10 + 100 * page, y0 = 75 + 10;
            EXPECT_EQ(at(x0, y0), 0);
            EXPECT_EQ(at(x0 + 199, y0 + 99), 0);
            EXPECT_EQ(at(x0 - 1, y0), 255);
            EXPECT_EQ(at(x0 + 200, y0 + 50), 255);
            EXPECT_EQ(at(x0, y0 + 100), 255);
        }
    }

    // Disabled, the queue reads as paused.
    ASSERT_EQ(std::system("cupsdisable vxq"), 0);
    DWORD status = 0;
    EXPECT_TRUE(eventually([&] {
        // Each round opens a handle of its own and closes it again. The status is kept outside the
        // lambda so that a failure can report the last one seen.
        HANDLE again = nullptr;
        if (!OpenPrinterA(name, &again, nullptr)) return false;
        if (GetPrinterA(again, 2, info.data(), DWORD(info.size()), &needed))
            status = reinterpret_cast<const PRINTER_INFO_2A*>(info.data())->Status;
        ClosePrinter(again);
        return status == PRINTER_STATUS_PAUSED;
    })) << "status " << status;
    ClosePrinter(h);
}

// A scheduler that takes the connection and never answers: the list still comes, with the
// printers of our own, instead of stalling whoever asked.
TEST(CupsLookup, ASilentSchedulerDoesNotStallTheList) {
    vxtest::TempDir dir;
    const std::string path = (dir / "silent.sock").string();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Nothing calls accept: the kernel completes the connection from the backlog, so the client
    // gets through and then waits for an answer that does not come.
    ASSERT_EQ(listen(fd, 4), 0);
    vxtest::ScopedEnv env("CUPS_SERVER", path);
    vxwin_use_system_printers();
    // The clock covers both calls below, so the limit of ten seconds holds for asking the size and
    // fetching the list together.
    const auto start = std::chrono::steady_clock::now();
    DWORD needed = 0, n = 0;
    EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &n);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 4, buf.data(), needed, &needed, &n));
    ASSERT_EQ(n, 2u);
    EXPECT_STREQ(reinterpret_cast<const PRINTER_INFO_4A*>(buf.data())[0].pPrinterName, "Print to PDF");
    // Far above the bound, far below any timeout of the scheduler's own.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    vxwin_set_printers(nullptr, 0, FALSE);
    ::close(fd);
}

// States 3, 4 and 5 are IPP's idle, processing and stopped. A known reason replaces the state's
// own status: 4 with media-jam gives the jam without PRINTING. Several known reasons are combined,
// but paused adds nothing beside an open door. The ending -error, -warning or -report does not
// matter for a known reason. An unknown one counts as ERROR when it ends in -error, while
// toner-low-report leaves the state's status standing.
TEST(CupsStatus, StatesAndReasonsBecomePrinterStatus) {
    struct Case {
        int state;
        const char* reasons;
        DWORD status;
    } const cases[] = {
        {3, "none", 0},
        {4, "none", PRINTER_STATUS_PRINTING},
        {5, "paused", PRINTER_STATUS_PAUSED},
        {5, "media-empty-error", PRINTER_STATUS_PAPER_OUT},
        {4, "media-jam", PRINTER_STATUS_PAPER_JAM},
        {3, "offline-report", PRINTER_STATUS_OFFLINE},
        {3, "toner-empty-warning", PRINTER_STATUS_NO_TONER},
        {5, "door-open-error,paused", PRINTER_STATUS_DOOR_OPEN},
        {5, "fuser-over-temp-error", PRINTER_STATUS_ERROR},
        {4, "toner-low-report,connecting-to-device", PRINTER_STATUS_PRINTING},
        {3, "media-empty-error,media-jam-error", PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_PAPER_JAM},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vxwin::print::status_from_cups(c.state, c.reasons), c.status) << c.state << " " << c.reasons;
}

}  // namespace
