/*
 * Drives copying and CSV export on a section screen through its list's context menu. A test serves
 * a snapshot, loads it, shows a SectionView and opens the menu; triggering an action then ends at
 * the clipboard or at a file in a temporary folder. A function that returns a path replaces the
 * save dialog, and the exportFinished signal tells when the file can be read. The menu helper
 * destroys the menus of earlier calls, so a menu pointer holds only until the next call.
 */
#include "model/CsvExport.h"
#include "state/AppViewModel.h"
#include "ui/screens/SectionListModel.h"
#include "ui/screens/SectionListView.h"
#include "ui/screens/SectionView.h"

#include "SectionListTesting.h"
#include "ShowWindow.h"
#include "StateFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace SectionListTesting;
using namespace std::chrono_literals;

namespace {

// The list's context menu, opened by the pointer over `row` or by the Menu
// key (which the platform delivers to the focused list as a keyboard context
// menu event) at the current row.
QMenu *openContextMenu(const SectionView &view, int row, bool byKey)
{
    // A menu left from an earlier call would still be a child of the view, and the search by name
    // at the end could return it instead of the new one.
    qDeleteAll(view.findChildren<QMenu *>());
    SectionListView *list = listOf(view);
    if (byKey) {
        list->setFocus();
        list->setCurrentIndex(list->model()->index(row, 0));
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), list->mapToGlobal(QPoint()));
        QApplication::sendEvent(list, &event);
    } else {
        // The viewport receives a list's pointer events, and visualRect() uses its coordinates, so
        // only the global position has to be mapped.
        const QPoint pos = list->visualRect(list->model()->index(row, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, list->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(list->viewport(), &event);
    }
    return view.findChild<QMenu *>(u"sectionContextMenu"_s);
}

QAction *actionOf(QMenu *menu, const QString &name)
{
    return menu ? menu->findChild<QAction *>(name) : nullptr;
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    // The marker differs from an empty file, so a failed read shows up as such in a comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

class TestSectionExporter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copyEntry_data();
    void copyEntry();
    void exportWritesShownEntries();
    void failedExportSaysWhy();
};

void TestSectionExporter::copyEntry_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("pointer") << false;
    QTest::newRow("Menu key") << true;
}

// Row 1 is neither the first nor the last of three, so copying from either end would not give the
// expected text: the title, subtitle, date and status of o1, joined by tabs.
void TestSectionExporter::copyEntry()
{
    QFETCH(bool, byKey);
    StateFixture backend(snapshotTimeout, appcastTimeout);
    backend.serveSnapshot(
        snapshotWith({feedItem(u"o0"_s, u"Orders"_s), feedItem(u"o1"_s, u"Orders"_s, u"Jun 28"_s, u"Paid"_s),
                      feedItem(u"o2"_s, u"Orders"_s)}));
    backend.load();
    SectionView view(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(view));
    // The first run leaves the expected text on the clipboard; without clearing it, the second run
    // could pass without copying anything.
    QGuiApplication::clipboard()->clear();

    QMenu *menu = openContextMenu(view, 1, byKey);
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QAction *copy = actionOf(menu, u"copyEntryAction"_s);
    QVERIFY(copy && copy->isEnabled());
    QCOMPARE(actionOf(menu, u"exportCsvAction"_s)->text(), u"Export Orders as CSV…"_s);
    copy->trigger();
    menu->close();
    QCOMPARE(QGuiApplication::clipboard()->text(), u"Title o1\tSubtitle of o1\tJun 28\tPaid"_s);
}

void TestSectionExporter::exportWritesShownEntries()
{
    StateFixture backend(snapshotTimeout, appcastTimeout);
    // The Vendors entry sits at feed index 1, so the Orders entries are feed[0], feed[2] and
    // feed[3]. o1 has a formula for a title, a comma and quotes in its subtitle, and no date.
    QList<FeedItem> items{feedItem(u"o0"_s, u"Orders"_s), feedItem(u"v0"_s, u"Vendors"_s),
                          FeedItem{u"o1"_s, u"Orders"_s, u"=1+1"_s, u"Acme, \"Pune\""_s, {}, u"Paid"_s, true},
                          feedItem(u"o2"_s, u"Orders"_s)};
    backend.serveSnapshot(snapshotWith(items));
    backend.load();
    SectionView view(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(view));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"export.csv"_s);
    QString suggested;
    QStringList offered;
    view.setSavePathAsker([&](QWidget *, const QString &, const QString &suggestedPath, const QStringList &types) {
        suggested = suggestedPath;
        offered = types;
        return std::optional(SaveChoice{path});
    });
    QSignalSpy finished(&view, &SectionView::exportFinished);
    QSignalSpy busy(&view, &Screen::busyChanged);

    actionOf(openContextMenu(view, 0, false), u"exportCsvAction"_s)->trigger();
    // The signal may come after trigger() has returned, so the file is read only once it has
    // arrived. Its first argument says whether the export succeeded.
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(QFileInfo(suggested).fileName(),
             u"orvane-orders-%1.csv"_s.arg(QDate::currentDate().toString(Qt::ISODate)));
    const Feed &feed = backend.viewModel()->snapshot().items;
    QCOMPARE(contentsOf(path),
             CsvExport::headerRow() + CsvExport::row(feed[0]) + CsvExport::row(feed[2]) + CsvExport::row(feed[3]));
    // The comparison above builds its expectation with CsvExport too, so this literal pins the
    // format: an apostrophe before = keeps a spreadsheet from taking the title as a formula,
    // quotes inside a field are doubled, the missing date leaves nothing between two commas, and
    // the row ends in CRLF.
    QVERIFY(contentsOf(path).contains("o1,\"'=1+1\",\"Acme, \"\"Pune\"\"\",,Paid,true\r\n"));
    QCOMPARE(busy.size(), 2);
    QVERIFY(!view.isBusy());
    auto *status = view.findChild<QLabel *>(u"exportStatusLabel"_s);
    QVERIFY(status->isVisible());
    QVERIFY(status->text().startsWith(u"Saved to "_s));
    QCOMPARE(status->accessibleName(), status->text());

    // With fewer entries shown, only those are written.
    auto *model = qobject_cast<SectionListModel *>(listOf(view)->model());
    // The list takes indexes into the feed, so its row 0 now shows feed[3], which is o2.
    model->setRows(feed, {3});
    actionOf(openContextMenu(view, 0, true), u"exportCsvAction"_s)->trigger();
    QTRY_COMPARE(finished.size(), 2);
    QCOMPARE(contentsOf(path), CsvExport::headerRow() + CsvExport::row(feed[3]));

    // The second type offered is the CSV for Excel: the same behind a byte order mark.
    QCOMPARE(offered.size(), 2);
    // The type counts from zero, so 1 picks the second one. The path stays the same: the export
    // has to replace the earlier content, not add to it.
    view.setSavePathAsker([&](QWidget *, const QString &, const QString &, const QStringList &) {
        return std::optional(SaveChoice{path, 1});
    });
    actionOf(openContextMenu(view, 0, true), u"exportCsvAction"_s)->trigger();
    QTRY_COMPARE(finished.size(), 3);
    QCOMPARE(contentsOf(path), "\xef\xbb\xbf"_ba + CsvExport::headerRow() + CsvExport::row(feed[3]));

    // Cancelling the dialog writes nothing and says nothing.
    view.setSavePathAsker(
        [](QWidget *, const QString &, const QString &, const QStringList &) { return std::optional<SaveChoice>(); });
    actionOf(openContextMenu(view, 0, false), u"exportCsvAction"_s)->trigger();
    QVERIFY(!view.isBusy());
    QCOMPARE(finished.size(), 3);
}

// The target lies beneath a regular file, so it can't be created whatever rights the test runs
// with; a write-protected folder might not stop an administrator account.
void TestSectionExporter::failedExportSaysWhy()
{
    StateFixture backend(snapshotTimeout, appcastTimeout);
    backend.serveSnapshot(snapshotWith({feedItem(u"o0"_s, u"Orders"_s)}));
    backend.load();
    SectionView view(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(view));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString notADirectory = dir.filePath(u"file"_s);
    {
        // Leaving the block closes the file, so its three bytes are written before the export
        // starts.
        QFile file(notADirectory);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("old") == 3);
    }
    view.setSavePathAsker([&](QWidget *, const QString &, const QString &, const QStringList &) {
        return std::optional(SaveChoice{notADirectory + u"/export.csv"_s});
    });
    QSignalSpy finished(&view, &SectionView::exportFinished);
    actionOf(openContextMenu(view, 0, false), u"exportCsvAction"_s)->trigger();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    auto *status = view.findChild<QLabel *>(u"exportStatusLabel"_s);
    QVERIFY(status->isVisible());
    QVERIFY2(status->text().startsWith(u"Couldn't save the file: "_s), qPrintable(status->text()));
    QVERIFY(status->text().size() > u"Couldn't save the file: "_s.size());
    QCOMPARE(contentsOf(notADirectory), "old"_ba);
}

QTEST_MAIN(TestSectionExporter)
#include "tst_sectionexporter.moc"
