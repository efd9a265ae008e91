/*
 * Copies one feed entry to the clipboard, or saves a list of them as a CSV file. An export runs
 * from the save dialog to a write on the thread pool, then back to this object, which shows the
 * outcome and emits finished(). The running flag spans just the write and turns away a second
 * export meanwhile.
 */
#include "ui/screens/SectionExporter.h"

#include "base/ThreadPoolTask.h"
#include "model/CsvExport.h"
#include "ui/style/StyledLabel.h"

#include <QClipboard>
#include <QCoroTask>
#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

SectionExporter::SectionExporter(AppSection section, QWidget *screen)
    : QObject(screen)
    , m_section(section)
    , m_screen(screen)
{
    // Belongs to the screen, not to this object, and stays hidden until showStatus() has a text
    // for it.
    m_status = new StyledLabel(QString(), TextStyle::subheadline, QFont::Normal, Foreground::secondary, screen);
    m_status->setObjectName(u"exportStatusLabel"_s);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->hide();
}

void SectionExporter::copyEntry(const FeedItem &item)
{
    QGuiApplication::clipboard()->setText(CsvExport::tabSeparatedLine(item));
}

void SectionExporter::exportEntries(const Feed &feed, const QList<qsizetype> &positions)
{
    if (m_running || positions.isEmpty())
        return;
    // The file name stays the same in every language: orvane-orders-2024-06-28.csv.
    const QString fileName = u"orvane-%1-%2.csv"_s.arg(m_section.rawValue().toLower(),
                                                       QDate::currentDate().toString(Qt::ISODate));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Plain UTF-8 first; Excel on Windows reads UTF-8 only behind a byte order mark.
    const QStringList types{tr("CSV, UTF-8 (*.csv)"), tr("CSV for Excel, UTF-8 with byte order mark (*.csv)")};
    const std::optional<SaveChoice> choice = m_askSavePath(m_screen, m_section.exportActionText(),
                                                           QDir(folder).filePath(fileName), types);
    // A cancelled dialog leaves before anything changes: no signal, and the last export's status
    // stays up.
    if (!choice || choice->path.isEmpty())
        return;
    const QString path = choice->path;
    // The type is an index into `types`, so the order there matters: 0 is plain UTF-8, 1 the Excel
    // variant.
    const CsvExport::Encoding encoding = choice->type == 1 ? CsvExport::Encoding::utf8WithByteOrderMark
                                                           : CsvExport::Encoding::utf8;
    setRunning(true);
    m_status->hide();
    // With this object as context, the callback is dropped if the object dies first. The result is
    // an error text, empty when the save succeeded.
    QCoro::connect(onThreadPool(&CsvExport::save, path, feed, positions, encoding), this,
                   [this, path](const std::optional<QString> &error) {
                       // Cleared before finished() goes out, so a slot on that signal can already
                       // start the next export.
                       setRunning(false);
                       if (error)
                           showStatus(tr("Couldn't save the file: %1").arg(*error));
                       else
                           showStatus(tr("Saved to %1.").arg(QDir::toNativeSeparators(path)));
                       Q_EMIT finished(!error);
                   });
}

void SectionExporter::setRunning(bool running)
{
    // Set before the signal, so slots that call isRunning() read the new state.
    m_running = running;
    Q_EMIT runningChanged();
}

void SectionExporter::showStatus(const QString &text)
{
    m_status->setText(text);
    m_status->setAccessibleName(text);
    m_status->show();
}
