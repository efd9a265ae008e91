#pragma once

#include "model/AppSection.h"
#include "model/Feed.h"
#include "ui/wiring/SavePathAsker.h"

#include <QObject>

struct FeedItem;
class StyledLabel;
class QWidget;

// The spreadsheet side of a section list: one entry copied as a row, or the
// listed entries exported as a CSV file. The export asks for a file, writes
// it on the thread pool, and its status line says where the entries went or
// why they could not be saved. The writing is the CSV export's own.
class SectionExporter : public QObject
{
    Q_OBJECT

public:
    // `screen` is where the save dialog opens.
    SectionExporter(AppSection section, QWidget *screen);

    // The line saying how the last export went; hidden until one has ended.
    StyledLabel *statusLine() const { return m_status; }

    // Where exports are asked for a file name; the platform's save dialog
    // unless replaced.
    void setSavePathAsker(AskSavePath askSavePath) { m_askSavePath = std::move(askSavePath); }

    bool isRunning() const { return m_running; }

    // Puts the entry on the clipboard as one line of tab-separated cells.
    static void copyEntry(const FeedItem &item);
    // Asks for a file and writes the entries at `positions` in `feed` to it,
    // off the UI thread. Does nothing while an export runs or with no entries.
    void exportEntries(const Feed &feed, const QList<qsizetype> &positions);

Q_SIGNALS:
    void runningChanged();
    void finished(bool saved);

private:
    void setRunning(bool running);
    void showStatus(const QString &text);

    AppSection m_section;
    QWidget *m_screen;
    StyledLabel *m_status = nullptr;
    AskSavePath m_askSavePath = systemSavePathAsker();
    bool m_running = false;
};
