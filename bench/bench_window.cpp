// The real window, measured. One program, several figures:
//
//   orvane-bench-window stall ITEMS    event-loop lateness while a snapshot of
//                                      ITEMS entries loads, dashboard and Orders
//   orvane-bench-window scale ITEMS    time to show the Orders screen with 10 and
//                                      with ITEMS entries; memory they take
//   orvane-bench-window startup RUNS   first frame and memory of the application
//                                      (offline demo) next to a bare window
//   orvane-bench-window find ITEMS     finding in Orders over ITEMS entries: from a
//                                      keystroke to the narrowed list, and the
//                                      event loop's lateness while typing
//   orvane-bench-window repeat ITEMS   200 loads of a snapshot of ITEMS entries in
//                                      a row: memory after the first and the last
//   orvane-bench-window reload ITEMS   from F5 on Orders to a new snapshot of ITEMS
//                                      entries shown, next to curl downloading it;
//                                      the peak memory of that reload
//   orvane-bench-window revalidate ITEMS  F5 on Orders when the backend's snapshot
//                                      of ITEMS entries is unchanged (it sends an
//                                      ETag), next to F5 when it changed
//   orvane-bench-window keepplace ITEMS  F5 on Orders with ITEMS entries scrolled
//                                      deep, one current, when an order came at
//                                      the top: the UI thread's longest own work,
//                                      the place kept, the screen's show time
//   orvane-bench-window newentries ITEMS  what is new in ITEMS entries against
//                                      as many known, and the UI thread meanwhile
//   orvane-bench-window keptstart ITEMS  start to the real figures from a kept
//                                      snapshot of ITEMS entries the backend
//                                      confirms with a 304, next to a start that
//                                      downloads them; memory after each
//
// Each prints key=value lines. Documents come from a loopback server on a
// thread of its own; settings live in a temporary directory.

#include "ProcessMemory.h"
#include "SnapshotGenerator.h"
#include "TestHttpServerThread.h"
#include "TestPaths.h"

#include "app/MemoryPolicy.h"
#include "app/OrvaneERPApp.h"
#include "app/WindowState.h"
#include "model/AppSection.h"
#include "model/FeedSearch.h"
#include "net/NetworkSession.h"
#include "state/EntryDiff.h"
#include "state/NewEntries.h"
#include "stores/AppSettings.h"
#include "stores/KeptSnapshot.h"
#include "stores/KnownEntries.h"
#include "ui/screens/Screen.h"
#include "ui/screens/SectionListModel.h"
#include "json/SnapshotJson.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QSplitter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double megabytes(qint64 bytes)
{
    return double(bytes) / 1e6;
}

// Runs the event loop until `done`, at most `limit`; false on time-out. The
// loop sleeps between events: a busy wait would take a core from the work
// being measured.
bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = 300s)
{
    if (done())
        return true;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > limit.count())
            loop.quit();
    });
    poll.start();
    loop.exec();
    return done();
}

void spin(std::chrono::milliseconds duration)
{
    QElapsedTimer clock;
    clock.start();
    waitUntil([&] { return clock.elapsed() >= duration.count(); }, duration + 1s);
}

// How late a 1 ms timer fires: every gap beyond its interval is time in
// which the event loop could not react. The same gaps counted in the UI
// thread's own processor time tell its own work from waiting for a core,
// which on a busy machine can be most of a stall.
class StallMeter : public QObject
{
public:
    struct Figures
    {
        double longestMs = 0;
        double p99Ms = 0;
        size_t samples = 0;
        qint64 longestEndedNs = 0; // on the monotonic clock, to find it in a profile
        double longestBusyMs = 0;  // the UI thread's own processor time in one gap
    };

    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 lateness = std::max<qint64>(0, now - m_last - 1'000'000);
            if (lateness > m_longest) {
                m_longest = lateness;
                m_longestEndedNs = monotonicNs();
            }
            m_lateness.push_back(lateness);
            m_last = now;
            const qint64 cpu = threadCpuNs();
            m_longestBusy = std::max(m_longestBusy, cpu - m_lastCpu);
            m_lastCpu = cpu;
        });
    }

    void start()
    {
        m_lateness.clear();
        m_longest = 0;
        m_longestBusy = 0;
        m_lastCpu = threadCpuNs();
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }

    Figures stop()
    {
        m_timer.stop();
        Figures figures;
        figures.samples = m_lateness.size();
        figures.longestEndedNs = m_longestEndedNs;
        figures.longestBusyMs = double(m_longestBusy) / 1e6;
        if (m_lateness.empty())
            return figures;
        std::sort(m_lateness.begin(), m_lateness.end());
        figures.longestMs = double(m_lateness.back()) / 1e6;
        figures.p99Ms = double(m_lateness[std::min(m_lateness.size() - 1, m_lateness.size() * 99 / 100)]) / 1e6;
        return figures;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_longestEndedNs = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longestBusy = 0;
    std::vector<qint64> m_lateness;
};

AppViewModel::Services services()
{
    // No update check: only the snapshot's load is measured.
    return AppViewModel::Services{NetworkSession::shared(),
                                  std::chrono::milliseconds(300s),
                                  UpdateService::Config{QUrl(), NetworkSession::shared(), 1s},
                                  {}};
}

QListWidget *sidebar(QWidget *window)
{
    return window->findChild<QListWidget *>(u"sidebar"_s);
}

QString shownTitle(RootView *window)
{
    return window->currentScreen() ? window->currentScreen()->navigationTitle() : QString();
}

bool choose(RootView *window, const QString &text)
{
    QListWidget *list = sidebar(window);
    if (!list)
        return false;
    const auto found = list->findItems(text, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    list->setCurrentItem(found.first());
    return true;
}

// Chooses `title` in the sidebar and waits for its screen; says so on the
// error stream when it does not come.
bool open(RootView *window, const QString &title)
{
    if (choose(window, title) && waitUntil([&] { return shownTitle(window) == title; }, 30s))
        return true;
    std::fprintf(stderr, "the %s screen did not open\n", qPrintable(title));
    return false;
}

// Lets the coalesced redraws run, then paints what is on screen.
void settleAndPaint(QWidget *window)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    window->repaint();
}

// Opens Orders and paints it; the model its list shows, or none (said on the
// error stream).
const SectionListModel *openOrdersList(RootView *window)
{
    if (!open(window, u"Orders"_s))
        return nullptr;
    settleAndPaint(window);
    auto *list = window->currentScreen()->findChild<QAbstractItemView *>(u"sectionList"_s);
    auto *shown = list ? qobject_cast<const SectionListModel *>(list->model()) : nullptr;
    if (!shown)
        std::fprintf(stderr, "the Orders screen has no list\n");
    return shown;
}

struct Running
{
    TestHttpServerThread server;
    OrvaneERPApp app{services(), [](const QUrl &) {}};
    qint64 documentSize = 0;

    void serve(const QByteArray &document)
    {
        documentSize = document.size();
        server.route(TestPaths::snapshot, TestHttpServer::Response::json(document));
    }

    bool start(qsizetype items) { return start(SnapshotGenerator::generate(items), items); }

    // Shows the window with `document` loaded; says so on the error stream
    // when it does not load.
    bool start(const QByteArray &document, qsizetype items)
    {
        serve(document);
        app.viewModel()->settings().setBaseURL(server.baseUrl().toString());
        app.show();
        if (waitUntil([&] { return app.viewModel()->didCheckUpdates() && !app.viewModel()->isLoading(); })
            && app.viewModel()->snapshot().items.size() == items)
            return true;
        std::fprintf(stderr, "the window did not load the snapshot\n");
        return false;
    }

    bool reload()
    {
        app.window()->refresh();
        return waitUntil([&] { return !app.window()->isRefreshing(); });
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

constexpr int reloads = 3;

void printStalls(const char *screen, const char *phase, const StallMeter::Figures &figures)
{
    std::printf("r2 screen=%s phase=%s longest_ms=%.2f p99_ms=%.2f busy_ms=%.2f samples=%zu longest_ended_ns=%lld\n",
                screen, phase, figures.longestMs, figures.p99Ms, figures.longestBusyMs, figures.samples,
                (long long)figures.longestEndedNs);
}

int stall(qsizetype items)
{
    Running running;
    if (!running.start(items))
        return 1;
    std::printf("r2 document_mb=%.1f items=%lld\n", megabytes(running.documentSize), (long long)items);

    StallMeter meter;
    for (const char *screen : {"dashboard", "orders"}) {
        if (std::strcmp(screen, "orders") == 0) {
            if (!open(running.app.window(), u"Orders"_s))
                return 1;
        }
        spin(500ms);

        meter.start();
        spin(1500ms);
        printStalls(screen, "idle", meter.stop());

        // The old snapshot is released as part of the load; its retirement
        // and the redraw after it are counted for a while after the answer.
        // A few loads, so that one unlucky moment of a busy machine does not
        // make the figure.
        std::vector<StallMeter::Figures> loads;
        std::vector<double> loadMs;
        for (int i = 0; i < reloads; ++i) {
            meter.start();
            QElapsedTimer clock;
            clock.start();
            if (!running.reload()) {
                std::fprintf(stderr, "the reload did not finish\n");
                return 1;
            }
            loadMs.push_back(double(clock.nsecsElapsed()) / 1e6);
            spin(1000ms);
            loads.push_back(meter.stop());
            printStalls(screen, "load", loads.back());
        }
        std::vector<double> longest, p99, busy;
        for (const auto &figures : loads) {
            longest.push_back(figures.longestMs);
            p99.push_back(figures.p99Ms);
            busy.push_back(figures.longestBusyMs);
        }
        std::printf("r2 screen=%s summary median_longest_ms=%.2f worst_longest_ms=%.2f median_p99_ms=%.2f "
                    "median_busy_ms=%.2f median_load_ms=%.0f\n",
                    screen, median(longest), *std::max_element(longest.begin(), longest.end()), median(p99),
                    median(busy), median(loadMs));
    }
    return 0;
}

// The UI thread's longest work after loading texts no screen can show whole:
// a 5 MB headline, and `longTitles` entries whose titles are 50 KB each, none
// with a space; next to an ordinary snapshot, on the dashboard.
int longText(qsizetype longTitles)
{
    Running running;
    if (!running.start(1000))
        return 1;
    const QByteArray ordinary = SnapshotGenerator::generate(1000);
    QByteArray headline = ordinary;
    headline.replace("Run operations end to end.", QByteArray(5 << 20, 'x'));
    QByteArray titles = "{\"owner_name\":\"Kadrin\",\"headline\":\"Long titles\",\"metrics\":[],\"items\":[";
    const QByteArray title(50'000, 't');
    for (qsizetype i = 0; i < longTitles; ++i) {
        titles += (i ? ",{\"id\":\"i" : "{\"id\":\"i") + QByteArray::number(i) + "\",\"section\":\""
            + (i % 2 ? "Orders" : "Finance") + "\",\"title\":\"" + title + "\",\"subtitle\":\"s\"}";
    }
    titles += "]}";

    StallMeter meter;
    const std::pair<const char *, const QByteArray *> documents[] = {
        {"ordinary", &ordinary}, {"headline_5mb", &headline}, {"titles_50kb", &titles}};
    for (const auto &[kind, document] : documents) {
        std::vector<double> busy, longest;
        for (int i = 0; i < reloads; ++i) {
            running.serve(*document);
            spin(300ms);
            meter.start();
            if (!running.reload()) {
                std::fprintf(stderr, "the reload did not finish\n");
                return 1;
            }
            settleAndPaint(running.app.window());
            spin(1000ms);
            const StallMeter::Figures figures = meter.stop();
            busy.push_back(figures.longestBusyMs);
            longest.push_back(figures.longestMs);
        }
        std::printf("r9 kind=%s document_mb=%.1f items=%lld median_longest_ms=%.2f median_busy_ms=%.2f\n", kind,
                    megabytes(document->size()), (long long)running.app.viewModel()->snapshot().items.size(),
                    median(longest), median(busy));
    }
    return 0;
}

// Typing into the Orders screen's find bar. The first figure is the time from
// one keystroke into the empty field until the narrowed list is painted (the
// median of a few); the second the event loop's lateness while five
// characters are typed at a brisk typist's pace, next to the same while idle.
int find(qsizetype items)
{
    Running running;
    if (!running.start(items))
        return 1;
    RootView *window = running.app.window();
    if (!open(window, u"Orders"_s))
        return 1;
    settleAndPaint(window);
    Screen *screen = window->currentScreen();
    screen->find();
    auto *field = screen->findChild<QLineEdit *>(u"findLineEdit"_s);
    auto *count = screen->findChild<QLabel *>(u"findCountLabel"_s);
    if (!field || !count || !field->isVisible()) {
        std::fprintf(stderr, "the find bar did not open\n");
        return 1;
    }

    const QString typed = u"zuric"_s;
    const AppSnapshot &snapshot = running.app.viewModel()->snapshot();
    const qsizetype expected = FeedSearch::filter(snapshot.items, AppSection(AppSection::orders).positions(snapshot),
                                                  FeedSearch::fold(typed))
                                   ->size();
    std::vector<double> firstResult;
    for (int i = 0; i < 5; ++i) {
        field->clear();
        waitUntil([&] { return count->text().isEmpty(); }, 30s);
        settleAndPaint(window);
        spin(200ms);
        QElapsedTimer clock;
        clock.start();
        field->insert(typed.left(1));
        if (!waitUntil([&] { return !count->text().isEmpty(); }, 60s)) {
            std::fprintf(stderr, "no result for the first keystroke\n");
            return 1;
        }
        settleAndPaint(window);
        firstResult.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    field->clear();
    waitUntil([&] { return count->text().isEmpty(); }, 30s);
    spin(500ms);

    StallMeter meter;
    meter.start();
    spin(1500ms);
    const StallMeter::Figures idle = meter.stop();

    meter.start();
    for (const QChar c : typed) {
        field->insert(QString(c));
        spin(120ms);
    }
    const QAbstractItemModel *shown = screen->findChild<QAbstractItemView *>(u"sectionList"_s)->model();
    if (!waitUntil([&] { return shown->rowCount() == expected; }, 60s)) {
        std::fprintf(stderr, "the list did not narrow to the %lld matches\n", (long long)expected);
        return 1;
    }
    spin(1000ms);
    const StallMeter::Figures typing = meter.stop();
    std::printf("r5 items=%lld first_result_ms=%.2f typing_longest_ms=%.2f typing_p99_ms=%.2f typing_busy_ms=%.2f "
                "idle_longest_ms=%.2f idle_p99_ms=%.2f idle_busy_ms=%.2f matches=%lld\n",
                (long long)items, median(firstResult), typing.longestMs, typing.p99Ms, typing.longestBusyMs,
                idle.longestMs, idle.p99Ms, idle.longestBusyMs, (long long)expected);
    return 0;
}

// The time from choosing Orders in the sidebar until its screen is painted,
// the median of a few tries, each from the dashboard; and the same in the UI
// thread's processor time, which a busy machine does not inflate.
struct ShowTimes
{
    double wallMs = 0;
    double cpuMs = 0;
};

ShowTimes showOrders(RootView *window)
{
    std::vector<double> tries, cpuTries;
    for (int i = 0; i < 5; ++i) {
        choose(window, u"Dashboard"_s);
        waitUntil([&] { return shownTitle(window).isEmpty(); }, 30s);
        settleAndPaint(window);
        spin(200ms);

        QElapsedTimer clock;
        clock.start();
        const qint64 cpu = threadCpuNs();
        choose(window, u"Orders"_s);
        waitUntil([&] { return shownTitle(window) == u"Orders"_s; }, 30s);
        settleAndPaint(window);
        tries.push_back(double(clock.nsecsElapsed()) / 1e6);
        cpuTries.push_back(double(threadCpuNs() - cpu) / 1e6);
    }
    return ShowTimes{median(tries), median(cpuTries)};
}

int scale(qsizetype items)
{
    Running running;
    if (!running.start(10)) {
        std::fprintf(stderr, "the window did not load the small snapshot\n");
        return 1;
    }
    RootView *window = running.app.window();
    const ShowTimes small = showOrders(window);
    choose(window, u"Dashboard"_s);
    spin(500ms);
    ProcessMemory::trim();
    const qint64 idle = ProcessMemory::resident();

    const QByteArray document = SnapshotGenerator::generate(items);
    const qint64 documentSize = document.size();
    running.serve(document);
    if (!running.reload() || running.app.viewModel()->snapshot().items.size() != items) {
        std::fprintf(stderr, "the window did not load the large snapshot\n");
        return 1;
    }
    const ShowTimes large = showOrders(window);
    spin(1000ms);
    // Only what the window holds: not the generated document, nor the server's copy.
    running.serve(QByteArray());
    ProcessMemory::trim();
    const qint64 generated = document.capacity();
    const qint64 loaded = ProcessMemory::resident() - generated;

    std::printf("r4 items=%lld document_mb=%.1f show_small_ms=%.2f show_large_ms=%.2f show_small_cpu_ms=%.2f "
                "show_large_cpu_ms=%.2f idle_mb=%.1f loaded_mb=%.1f above_idle_x_document=%.2f\n",
                (long long)items, megabytes(documentSize), small.wallMs, large.wallMs, small.cpuMs, large.cpuMs,
                megabytes(idle), megabytes(loaded), double(loaded - idle) / double(documentSize));
    return 0;
}

// Loads the same snapshot again and again with Orders on screen, as a user
// refreshing all day would, and compares the memory the process holds after
// the first load with what it holds after the last: the same, unless
// something of the replaced snapshots stays behind.
int repeat(qsizetype items)
{
    constexpr int loads = 200;
    Running running;
    if (!running.start(items))
        return 1;
    RootView *window = running.app.window();
    choose(window, u"Orders"_s);
    waitUntil([&] { return shownTitle(window) == u"Orders"_s; }, 30s);
    settleAndPaint(window);
    // Replaced snapshots are freed on the thread pool; they are given time.
    spin(500ms);
    const qint64 first = ProcessMemory::resident();
    for (int i = 1; i < loads; ++i) {
        if (!running.reload() || running.app.viewModel()->snapshot().items.size() != items) {
            std::fprintf(stderr, "load %d did not finish\n", i + 1);
            return 1;
        }
        settleAndPaint(window);
    }
    spin(500ms);
    const qint64 last = ProcessMemory::resident();
    std::printf("r6 items=%lld document_mb=%.1f loads=%d first_mb=%.1f last_mb=%.1f last_x_first=%.3f\n",
                (long long)items, megabytes(running.documentSize), loads, megabytes(first), megabytes(last),
                double(last) / double(first));
    return 0;
}

// Downloads the snapshot with curl from the same server: the time of the
// transfer alone, as curl measures it, in milliseconds; a negative figure when
// it failed.
double curlDownloadMs(const QString &curl, const QUrl &url, qint64 expectedBytes)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // No configuration file and no proxy: straight to the loopback server.
    child.start(curl,
                {u"-q"_s, u"--silent"_s, u"--show-error"_s, u"--noproxy"_s, u"*"_s, u"--output"_s, u"/dev/null"_s,
                 u"--write-out"_s, u"%{size_download} %{time_total}"_s, url.toString()});
    if (!child.waitForFinished(300'000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    // curl writes its figures with a point whatever the locale; read them so.
    const QByteArray out = child.readAllStandardOutput().trimmed();
    const qsizetype space = out.indexOf(' ');
    long long bytes = 0;
    double seconds = 0;
    const char *const end = out.constData() + out.size();
    if (space < 0 || std::from_chars(out.constData(), out.constData() + space, bytes).ptr != out.constData() + space
        || std::from_chars(out.constData() + space + 1, end, seconds).ptr != end || bytes != expectedBytes)
        return -1;
    return seconds * 1e3;
}

// A user with a large backend presses F5 on the Orders screen: the time until
// Orders shows the new snapshot's entries, next to curl downloading the same
// bytes from the same loopback server in the same run, alternating, median of
// three each. And the process's peak resident memory during the reload above
// what it held with the old snapshot shown, next to the document's size.
int reload(qsizetype items)
{
    const QString curl = QStandardPaths::findExecutable(u"curl"_s);
    if (curl.isEmpty()) {
        std::fprintf(stderr,
                     "skipped: curl, the download's yardstick, is not installed "
                     "(tools/install-deps.sh installs it)\n");
        return 77;
    }
    // Two snapshots of the same size and shape served in turn, so that every
    // reload brings other entries than those shown.
    const std::array<QByteArray, 2> documents{SnapshotGenerator::generate(items, 0x5EED),
                                              SnapshotGenerator::generate(items, 0xF5F5)};
    Running running;
    if (!running.start(documents[0], items))
        return 1;
    RootView *window = running.app.window();
    const SectionListModel *shown = openOrdersList(window);
    if (!shown)
        return 1;
    const QUrl url = running.server.baseUrl().resolved(QUrl(QString::fromLatin1(TestPaths::snapshot)));
    const AppViewModel *state = running.app.viewModel();

    std::vector<double> reloadMs, curlMs, peakMb, sendPeakMb;
    qint64 oldMb = 0;
    for (int i = 0; i < reloads; ++i) {
        const QByteArray &next = documents[size_t(i + 1) % documents.size()];
        running.serve(next);
        spin(300ms);

        // What serving the bytes costs this process, which the reload's
        // peak includes as well.
        ProcessMemory::trim();
        qint64 before = ProcessMemory::resident();
        ProcessMemory::resetPeak();
        const double download = curlDownloadMs(curl, url, next.size());
        if (download < 0) {
            std::fprintf(stderr, "curl did not download the snapshot from %s\n", qPrintable(url.toString()));
            return 1;
        }
        curlMs.push_back(download);
        sendPeakMb.push_back(megabytes(ProcessMemory::peakResident() - before));
        spin(300ms);

        ProcessMemory::trim();
        before = ProcessMemory::resident();
        oldMb = before;
        ProcessMemory::resetPeak();
        QElapsedTimer clock;
        clock.start();
        // What F5 and Ctrl+R do.
        window->refresh();
        const bool loaded = waitUntil(
            [&] { return !window->isRefreshing() && shown->feed().isSharedWith(state->snapshot().items); });
        if (!loaded || state->isOffline() || state->snapshot().items.size() != items) {
            std::fprintf(stderr, "reload %d did not show the new snapshot\n", i + 1);
            return 1;
        }
        settleAndPaint(window);
        reloadMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        // The replaced snapshot is freed on the thread pool; that counts too.
        spin(500ms);
        peakMb.push_back(megabytes(ProcessMemory::peakResident() - before));
        std::printf("r7 reload=%d reload_ms=%.1f curl_ms=%.1f peak_above_mb=%.1f send_peak_mb=%.1f\n", i + 1,
                    reloadMs.back(), curlMs.back(), peakMb.back(), sendPeakMb.back());
    }
    const double documentMb = megabytes(documents[0].size());
    std::printf("r7 items=%lld document_mb=%.1f reload_ms=%.1f curl_ms=%.1f old_shown_mb=%.1f peak_above_mb=%.1f "
                "peak_x_document=%.2f send_peak_mb=%.1f rows=%d\n",
                (long long)items, documentMb, median(reloadMs), median(curlMs), megabytes(oldMb), median(peakMb),
                median(peakMb) / documentMb, median(sendPeakMb), shown->rowCount());
    return 0;
}

// F5 on Orders with the list scrolled near its end and an entry current,
// while the backend's snapshot gains one order at the top and, the next
// time, loses it again: the UI thread's longest own work from F5 until the
// new entries are shown and their place is found (R2's way, median of three),
// whether the current entry stayed current at the same height each time, and
// then the time to show the screen again (R4's way).
int keepPlace(qsizetype items)
{
    const QByteArray base = SnapshotGenerator::generate(items);
    QByteArray added = base;
    const qsizetype feedStart = added.indexOf("\"items\":[");
    if (feedStart < 0) {
        std::fprintf(stderr, "the generated snapshot has no feed\n");
        return 1;
    }
    added.insert(feedStart + qsizetype(std::strlen("\"items\":[")),
                 "{\"id\":\"kept-place-new\",\"section\":\"Orders\",\"title\":\"A new order\","
                 "\"subtitle\":\"Added at the top\"},");
    Running running;
    if (!running.start(base, items))
        return 1;
    RootView *window = running.app.window();
    const SectionListModel *shown = openOrdersList(window);
    if (!shown || shown->rowCount() < 50)
        return 1;
    auto *list = window->currentScreen()->findChild<QAbstractItemView *>(u"sectionList"_s);
    const QModelIndex chosen = shown->index(shown->rowCount() - 40);
    list->setFocus(Qt::OtherFocusReason);
    list->setCurrentIndex(chosen);
    list->scrollTo(chosen, QAbstractItemView::PositionAtCenter);
    settleAndPaint(window);
    const QString id = chosen.data(SectionListModel::idRole).toString();
    const int top = list->visualRect(chosen).top();
    const AppViewModel *state = running.app.viewModel();

    StallMeter meter;
    std::vector<double> busy, longest;
    bool kept = true;
    for (int i = 0; i < reloads; ++i) {
        running.serve(i % 2 == 0 ? added : base);
        spin(300ms);
        meter.start();
        window->refresh();
        const bool loaded = waitUntil(
            [&] { return !window->isRefreshing() && shown->feed().isSharedWith(state->snapshot().items); });
        // The place is found a moment later when a long list is read on the pool.
        waitUntil([&] { return list->currentIndex().data(SectionListModel::idRole).toString() == id; }, 5s);
        settleAndPaint(window);
        spin(200ms);
        const StallMeter::Figures figures = meter.stop();
        if (!loaded || state->isOffline()) {
            std::fprintf(stderr, "reload %d did not show the new snapshot\n", i + 1);
            return 1;
        }
        busy.push_back(figures.longestBusyMs);
        longest.push_back(figures.longestMs);
        kept = kept && list->currentIndex().data(SectionListModel::idRole).toString() == id
            && list->visualRect(list->currentIndex()).top() == top;
        std::printf("r12 reload=%d busy_ms=%.2f longest_ms=%.2f\n", i + 1, busy.back(), longest.back());
    }
    const ShowTimes show = showOrders(window);
    std::printf("r12 items=%lld median_busy_ms=%.2f worst_busy_ms=%.2f median_longest_ms=%.2f kept=%d "
                "show_ms=%.2f show_cpu_ms=%.2f\n",
                (long long)items, median(busy), *std::max_element(busy.begin(), busy.end()), median(longest),
                kept ? 1 : 0, show.wallMs, show.cpuMs);
    return kept ? 0 : 1;
}

// F5 on Orders twice per round: once after the backend's snapshot changed (a
// full reload of ITEMS entries, R7's figure), once with it unchanged, when the
// backend answers the ETag sent with 304. Median of three each; the body bytes
// the server sent for the unchanged ones.
int revalidate(qsizetype items)
{
    const std::array<QByteArray, 2> documents{SnapshotGenerator::generate(items, 0x5EED),
                                              SnapshotGenerator::generate(items, 0xF5F5)};
    Running running;
    running.server.route(TestPaths::snapshot, TestHttpServer::Response::validated(documents[0], "\"d0\""));
    running.app.viewModel()->settings().setBaseURL(running.server.baseUrl().toString());
    running.app.show();
    const AppViewModel *state = running.app.viewModel();
    if (!waitUntil([&] { return state->didCheckUpdates() && !state->isLoading(); })
        || state->snapshot().items.size() != items) {
        std::fprintf(stderr, "the window did not load the snapshot\n");
        return 1;
    }
    RootView *window = running.app.window();
    const SectionListModel *shown = openOrdersList(window);
    if (!shown)
        return 1;

    std::vector<double> fullMs, unchangedMs;
    qint64 unchangedBytes = 0;
    for (int i = 0; i < reloads; ++i) {
        const QByteArray etag = "\"d" + QByteArray::number(i + 1) + '"';
        running.server.route(TestPaths::snapshot,
                             TestHttpServer::Response::validated(documents[size_t(i + 1) % documents.size()], etag));
        spin(300ms);
        QElapsedTimer clock;
        clock.start();
        window->refresh();
        if (!waitUntil([&] { return !window->isRefreshing() && shown->feed().isSharedWith(state->snapshot().items); })
            || state->isOffline() || (state->lastLoad() && state->lastLoad()->changedNothing())) {
            std::fprintf(stderr, "reload %d did not show the new snapshot\n", i + 1);
            return 1;
        }
        settleAndPaint(window);
        fullMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        spin(500ms);

        const qint64 sentBefore = running.server.bodyBytesSent();
        clock.start();
        window->refresh();
        if (!waitUntil([&] { return !window->isRefreshing(); })
            || !(state->lastLoad() && state->lastLoad()->changedNothing()) || state->isOffline()) {
            std::fprintf(stderr, "refresh %d of the unchanged snapshot was not answered 304\n", i + 1);
            return 1;
        }
        settleAndPaint(window);
        unchangedMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        unchangedBytes += running.server.bodyBytesSent() - sentBefore;
        std::printf("r10 round=%d full_ms=%.1f unchanged_ms=%.2f\n", i + 1, fullMs.back(), unchangedMs.back());
        spin(300ms);
    }
    std::printf("r10 items=%lld document_mb=%.1f full_ms=%.1f unchanged_ms=%.2f unchanged_body_bytes=%lld\n",
                (long long)items, megabytes(documents[0].size()), median(fullMs), median(unchangedMs),
                (long long)unchangedBytes);
    return 0;
}

// A start with the kept snapshot of ITEMS entries, which the backend
// confirms with a 304, until the real figures are shown live; next to a start
// that downloads them (and keeps them). Median of three each, alternating;
// the resident memory once each has settled.
int keptStart(qsizetype items)
{
    QTemporaryDir cache;
    if (!cache.isValid() || !qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit()))
        return 2;
    const QByteArray document = SnapshotGenerator::generate(items, 0x5EED);
    TestHttpServerThread server;
    std::vector<double> fullMs, keptMs, fullMb, keptMb;
    for (int i = 0; i < 2 * reloads; ++i) {
        const bool kept = i % 2 == 1;
        // The full start downloads whatever validators the kept file has.
        server.route(TestPaths::snapshot,
                     TestHttpServer::Response::validated(document, "\"k" + QByteArray::number(i / 2) + '"'));
        if (!kept)
            QFile::remove(KeptSnapshot::filePath());
        ProcessMemory::trim();
        const qint64 sentBefore = server.bodyBytesSent();
        QElapsedTimer clock;
        {
            OrvaneERPApp app(services(), [](const QUrl &) {});
            AppSettings &settings = app.viewModel()->settings();
            settings.setBaseURL(server.baseUrl().toString());
            settings.setOfflineFigures(AppSettings::OfflineFigures::lastReceived);
            const AppViewModel *state = app.viewModel();
            clock.start();
            app.show();
            if (!waitUntil([&] {
                    return state->lastLoad().has_value() && !state->isAnyLoadRunning() && !state->isOffline()
                        && state->snapshot().items.size() == items;
                })) {
                std::fprintf(stderr, "start %d did not show the real figures\n", i + 1);
                return 1;
            }
            settleAndPaint(app.window());
            (kept ? keptMs : fullMs).push_back(double(clock.nsecsElapsed()) / 1e6);
            if (kept && server.bodyBytesSent() != sentBefore) {
                std::fprintf(stderr, "the kept start downloaded the snapshot again\n");
                return 1;
            }
            KeptSnapshot::pool()->waitForDone();
            spin(500ms);
            ProcessMemory::trim();
            (kept ? keptMb : fullMb).push_back(megabytes(ProcessMemory::resident()));
        }
        std::printf("r11 start=%d kept=%d ms=%.1f resident_mb=%.1f\n", i + 1, int(kept),
                    (kept ? keptMs : fullMs).back(), (kept ? keptMb : fullMb).back());
        spin(300ms);
    }
    std::printf("r11 items=%lld document_mb=%.1f full_ms=%.1f kept_ms=%.1f full_mb=%.1f kept_mb=%.1f\n",
                (long long)items, megabytes(document.size()), median(fullMs), median(keptMs), median(fullMb),
                median(keptMb));
    return 0;
}

// One child of `startup`: shows a window, reports its first frame on the
// monotonic clock, then its memory once it has settled.
int startupChild(bool application)
{
    qint64 firstFrame = 0;
    std::unique_ptr<OrvaneERPApp> app;
    std::unique_ptr<QWidget> bare;
    QWidget *window = nullptr;

    if (application) {
        // The settings were written by the parent: a start reads them only.
        app = std::make_unique<OrvaneERPApp>(services(), [](const QUrl &) {});
        app->show();
        window = app->window();
    } else {
        bare = std::make_unique<QWidget>();
        // The size the application's first window takes on this screen.
        bare->resize(WindowState::firstSize(OrvaneERPApp::defaultWindowSize));
        auto *splitter = new QSplitter(bare.get());
        auto *list = new QListWidget(splitter);
        for (const QString &place :
             {u"Dashboard"_s, u"Orders"_s, u"Inventory"_s, u"Finance"_s, u"Vendors"_s, u"Settings"_s})
            list->addItem(place);
        splitter->addWidget(list);
        splitter->addWidget(new QWidget(splitter));
        auto *layout = new QHBoxLayout(bare.get());
        layout->addWidget(splitter);
        bare->show();
        window = bare.get();
    }

    struct FirstPaint : QObject
    {
        qint64 *at;
        qint64 cpuNs = 0; // the process's processor time until then
        explicit FirstPaint(qint64 *time)
            : at(time)
        {
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && *at == 0) {
                // The frame is done once this event and its siblings are.
                QTimer::singleShot(0, this, [this] {
                    if (*at == 0) {
                        *at = monotonicNs();
                        timespec cpu{};
                        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
                        cpuNs = qint64(cpu.tv_sec) * 1'000'000'000 + cpu.tv_nsec;
                    }
                });
            }
            return false;
        }
    } probe(&firstFrame);
    window->installEventFilter(&probe);

    if (!waitUntil([&] { return firstFrame != 0; }, 60s))
        return 1;
    if (app)
        waitUntil([&] { return app->viewModel()->isOffline() && !app->viewModel()->isLoading(); }, 60s);
    spin(1000ms);
    std::printf("first_frame_ns=%lld idle_rss=%lld peak_rss=%lld cpu_ns=%lld\n", (long long)firstFrame,
                (long long)ProcessMemory::resident(), (long long)ProcessMemory::peakResident(), (long long)probe.cpuNs);
    return 0;
}

struct StartupFigures
{
    std::vector<double> firstFrameMs;
    std::vector<double> cpuMs;
    std::vector<double> idleMb;
    std::vector<double> peakMb;
};

bool runChild(const QString &mode, StartupFigures &figures)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 started = monotonicNs();
    child.start(QCoreApplication::applicationFilePath(), {u"startup-child"_s, mode});
    if (!child.waitForFinished(120'000) || child.exitCode() != 0)
        return false;
    long long firstFrame = 0, idle = 0, peak = 0, cpu = 0;
    if (std::sscanf(child.readAllStandardOutput().constData(),
                    "first_frame_ns=%lld idle_rss=%lld peak_rss=%lld cpu_ns=%lld", &firstFrame, &idle, &peak, &cpu)
        != 4)
        return false;
    figures.cpuMs.push_back(double(cpu) / 1e6);
    figures.firstFrameMs.push_back(double(firstFrame - started) / 1e6);
    figures.idleMb.push_back(megabytes(idle));
    figures.peakMb.push_back(megabytes(peak));
    return true;
}

int startup(int runs)
{
    // No backend: a closed port, so the children show the offline demo. They
    // share this process's private settings directory.
    AppSettings().setBaseURL(u"http://127.0.0.1:1"_s);

    StartupFigures app, bare;
    // Alternating, so that a busy moment of the machine hits both alike.
    for (int i = 0; i < runs; ++i) {
        if (!runChild(u"bare"_s, bare) || !runChild(u"app"_s, app)) {
            std::fprintf(stderr, "a start-up run failed\n");
            return 1;
        }
    }
    std::printf("r3 runs=%d app_first_frame_ms=%.1f bare_first_frame_ms=%.1f app_cpu_ms=%.1f bare_cpu_ms=%.1f "
                "app_idle_mb=%.1f bare_idle_mb=%.1f app_peak_mb=%.1f bare_peak_mb=%.1f\n",
                runs, median(app.firstFrameMs), median(bare.firstFrameMs), median(app.cpuMs), median(bare.cpuMs),
                median(app.idleMb), median(bare.idleMb), median(app.peakMb), median(bare.peakMb));
    return 0;
}

// What is new in a snapshot of `items` entries against a known set of the
// same entries, as a refresh brings a thousand more: the processor time of
// working it out (on the known set's own thread in the app; here measured on
// this thread alone), the known set's bytes per entry in memory and on disk,
// and in the window the UI thread's longest own work from that load until
// what is new is known.
int newEntries(qsizetype items)
{
    const QByteArray before = SnapshotGenerator::generate(items);
    const QByteArray after = SnapshotGenerator::generate(items + 1000);
    auto first = SnapshotJson::read(before);
    auto second = SnapshotJson::read(after);
    if (!first || !second) {
        std::fprintf(stderr, "the generated snapshots do not read\n");
        return 1;
    }
    const quint32 today = KnownEntries::today();
    const KnownEntries::Set known = diffEntries(first.value().items, {}, today, true).known;
    std::vector<double> cpuMs;
    size_t arrived = 0;
    size_t keptBytes = 0;
    for (int i = 0; i < 5; ++i) {
        KnownEntries::Set input = known;
        const qint64 start = threadCpuNs();
        const EntryDiff diff = diffEntries(second.value().items, std::move(input), today, false);
        cpuMs.push_back(double(threadCpuNs() - start) / 1e6);
        arrived = diff.arrived.size();
        keptBytes = diff.known.capacity() * sizeof(KnownEntries::Record);
    }
    const KnownEntries::Set after2 = diffEntries(second.value().items, known, today, false).known;
    QTemporaryDir state;
    if (!state.isValid() || !qputenv("XDG_STATE_HOME", state.path().toLocal8Bit()))
        return 2;
    QString problem;
    if (!KnownEntries::write(u"http://bench.invalid"_s, after2, &problem)) {
        std::fprintf(stderr, "the known set could not be written: %s\n", qPrintable(problem));
        return 1;
    }
    const qint64 fileBytes = QFileInfo(KnownEntries::filePath(u"http://bench.invalid"_s)).size();
    const double entries = double(after2.size());

    // The same two loads in the window, on Orders.
    Running running;
    if (!running.start(before, items))
        return 1;
    NewEntries *entriesOf = running.app.viewModel()->newEntries();
    if (!waitUntil([&] { return entriesOf->isSettled(); }) || !open(running.app.window(), u"Orders"_s))
        return 1;
    spin(500ms);
    StallMeter meter;
    meter.start();
    spin(1000ms);
    const StallMeter::Figures idle = meter.stop();
    running.serve(after);
    meter.start();
    QCoro::waitFor(running.app.viewModel()->load(LoadOrigin::timer));
    if (!waitUntil([&] { return entriesOf->isSettled() && entriesOf->total() > 0; })) {
        std::fprintf(stderr, "what is new was never known\n");
        return 1;
    }
    spin(500ms);
    const StallMeter::Figures load = meter.stop();

    std::printf("r13 items=%lld known=%zu arrived=%zu diff_cpu_ms=%.2f memory_bytes_per_entry=%.2f "
                "disk_bytes_per_entry=%.2f ui_busy_ms=%.2f idle_busy_ms=%.2f new_shown=%d\n",
                (long long)items, known.size(), arrived, median(cpuMs), double(keptBytes) / entries,
                double(fileBytes) / entries, load.longestBusyMs, idle.longestBusyMs, entriesOf->total());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // As the application's own main does.
    MemoryPolicy::apply();

    // Never the user's settings or state. A start-up child uses its parent's.
    std::optional<QTemporaryDir> configHome;
    if (argc < 2 || std::strcmp(argv[1], "startup-child") != 0) {
        configHome.emplace();
        if (!configHome->isValid() || !qputenv("XDG_CONFIG_HOME", configHome->path().toLocal8Bit()))
            return 2;
        if (!qputenv("XDG_STATE_HOME", (configHome->path() + u"/state"_s).toLocal8Bit()))
            return 2;
    }

    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr,
                     "usage: orvane-bench-window stall|scale|find|repeat|reload|revalidate|keptstart|keepplace|"
                     "newentries ITEMS | longtext TITLES | startup RUNS\n");
        return 2;
    }
    const QString mode = arguments[1];
    const qsizetype count = arguments[2].toLongLong();
    if (mode == u"stall"_s)
        return stall(count);
    if (mode == u"find"_s)
        return find(count);
    if (mode == u"scale"_s)
        return scale(count);
    if (mode == u"repeat"_s)
        return repeat(count);
    if (mode == u"reload"_s)
        return reload(count);
    if (mode == u"revalidate"_s)
        return revalidate(count);
    if (mode == u"keptstart"_s)
        return keptStart(count);
    if (mode == u"keepplace"_s)
        return keepPlace(count);
    if (mode == u"startup"_s)
        return startup(int(count));
    if (mode == u"longtext"_s)
        return longText(count);
    if (mode == u"newentries"_s)
        return newEntries(count);
    if (mode == u"startup-child"_s)
        return startupChild(arguments[2] == u"app"_s);
    std::fprintf(stderr, "unknown mode\n");
    return 2;
}
